#include "DbDxfTags.h"

#include <charconv>

namespace {

void appendLineEnd(unsigned end, const char *commonEnd, std::string &out)
{
    switch (end) {
    case kOdDxfLf: out += '\n'; break;
    case kOdDxfCrLf: out += "\r\n"; break;
    case kOdDxfNoEnd: break;
    default: out += commonEnd;
    }
}

} // namespace

void odDxfWriteTags(const OdDxfTagList &tags, std::string &out, const OdDxfLineForm &form)
{
    const char *const lineEnd = form.crLf ? "\r\n" : "\n";
    char code[16];
    for (const OdDxfTag &tag : tags) {
        const OdUInt32 codeLine = tag.layout >> 8;
        // A code line of its own is written only for the code it was read with.
        if (codeLine && codeLine <= form.codeLines.size() && form.codeLines[codeLine - 1].first == tag.code) {
            out += form.codeLines[codeLine - 1].second;
        } else {
            // A padded code is right-aligned in three columns, as std::snprintf("%3d") would.
            const auto r = std::to_chars(code, code + sizeof code, tag.code);
            const size_t digits = size_t(r.ptr - code);
            if (form.paddedCodes && digits < 3)
                out.append(3 - digits, ' ');
            out.append(code, digits);
        }
        if (tag.layout == 0) {
            out += lineEnd;
            out += tag.value;
            out += lineEnd;
            continue;
        }
        appendLineEnd(tag.layout & 3, lineEnd, out);
        out += tag.value;
        appendLineEnd((tag.layout >> 2) & 3, lineEnd, out);
    }
}

namespace {

// A number's value without the blanks around it; a CR that a line ending in
// CR CR LF leaves in the value counts as one.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

double odDxfToDouble(std::string_view value, double fallback)
{
    value = trimmed(value);
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    double result = fallback;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), result);
    if (r.ec != std::errc() || r.ptr != value.data() + value.size())
        return fallback;
    return result;
}

int odDxfToInt(std::string_view value, int fallback)
{
    value = trimmed(value);
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    int result = fallback;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), result);
    if (r.ec != std::errc() || r.ptr != value.data() + value.size())
        return fallback;
    return result;
}

std::string_view odDxfWithoutEndCrs(std::string_view value)
{
    while (!value.empty() && value.back() == '\r')
        value.remove_suffix(1);
    return value;
}

OdString odDxfToString(std::string_view value, const OdDxfCodePage &codePage)
{
    return codePage.decode(value);
}

std::string odDxfFromDouble(double value)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, r.ptr);
    // A DXF real always shows its point, so that it is not taken for an integer.
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

int odDxfFind(const OdDxfTagList &tags, int code, int start)
{
    for (size_t i = size_t(start < 0 ? 0 : start); i < tags.size(); ++i)
        if (tags[i].code == code)
            return int(i);
    return -1;
}

OdGePoint3d odDxfPoint(const OdDxfTagList &tags, int xCode, int start)
{
    OdGePoint3d point;
    const int i = odDxfFind(tags, xCode, start);
    if (i < 0)
        return point;
    point.x = odDxfToDouble(tags[size_t(i)].value);
    // The other coordinates follow the first one directly.
    for (size_t j = size_t(i) + 1; j < tags.size() && j <= size_t(i) + 2; ++j) {
        if (tags[j].code == xCode + 10)
            point.y = odDxfToDouble(tags[j].value);
        else if (tags[j].code == xCode + 20)
            point.z = odDxfToDouble(tags[j].value);
        else
            break;
    }
    return point;
}
