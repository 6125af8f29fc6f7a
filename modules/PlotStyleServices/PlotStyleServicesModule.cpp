// The "PlotStyleServices" module: reads plot style tables of the stand-in's
// text format. A table is UTF-8 text, one entry a line:
//   QDPLOTSTYLES 1            first line: the format and its version
//   kind=ctb | kind=stb       colour-dependent or named (ctb when missing)
//   description=<text>
//   style=<name>              one line per style, in order
// Blank lines and lines starting with '#' are skipped; any other line is an error.
#include <OdError.h>
#include <PsPlotStyleServices.h>

#include <string>
#include <vector>

namespace {

const std::string kMagic = "QDPLOTSTYLES 1";
const OdUInt64 kMaxTableBytes = OdUInt64(1) << 20;

[[noreturn]] void fail(int line, const std::string &why)
{
    throw OdError(eInvalidInput, OdString(("Plot style table, line " + std::to_string(line) + ": " + why).c_str()));
}

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

class PlotStyleServicesModule : public OdPsPlotStyleServices
{
public:
    OdPsPlotStyleTablePtr loadPlotStyleTable(OdStreamBuf *stream) override
    {
        if (!stream)
            throw OdError(eNullObjectPointer);
        const OdUInt64 size = stream->length() - stream->tell();
        if (size > kMaxTableBytes)
            fail(1, "the table is too large");
        std::string text(size_t(size), '\0');
        if (size)
            stream->getBytes(&text[0], OdUInt32(size));
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text.erase(0, 3);

        OdPsPlotStyleTablePtr table = OdPsPlotStyleTable::createObject();
        size_t start = 0;
        int line = 0;
        bool headerSeen = false;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string entry = trimmed(text.substr(start, end - start));
            start = end + 1;
            ++line;
            if (!headerSeen) {
                if (entry != kMagic)
                    fail(line, "\"" + kMagic + "\" expected");
                headerSeen = true;
                continue;
            }
            if (entry.empty() || entry[0] == '#')
                continue;
            const size_t equals = entry.find('=');
            if (equals == std::string::npos)
                fail(line, "key=value expected");
            const std::string key = trimmed(entry.substr(0, equals));
            const std::string value = trimmed(entry.substr(equals + 1));
            if (key == "kind" && (value == "ctb" || value == "stb"))
                table->setNamed(value == "stb");
            else if (key == "description")
                table->setDescription(OdString(value.c_str()));
            else if (key == "style" && !value.empty())
                table->addPlotStyle(OdString(value.c_str()));
            else
                fail(line, "unknown entry \"" + key + "\"");
        }
        if (!headerSeen)
            fail(1, "\"" + kMagic + "\" expected");
        return table;
    }
};

} // namespace

OD_IMPLEMENT_MODULE(PlotStyleServicesModule)
