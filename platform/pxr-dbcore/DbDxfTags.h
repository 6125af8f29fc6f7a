// The DXF group lists of the drawing's records: each tag is a group code and
// the value's text exactly as the file holds it (bytes, not decoded), so a
// list written back gives the same lines.
#pragma once

#include "DbDxfCodePage.h"
#include "GePoint3d.h"
#include "OdString.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How the two lines of a tag stand in the file, where they differ from the
// drawing's common form (OdDxfLineForm): the end of the code line (bits 0-1)
// and of the value line (bits 2-3), each kOdDxfCommonEnd or one of the
// others; and in bits 8-31 the place plus one of the code line's own text
// among the form's codeLines (0: the code as the form writes it). A tag made
// by the program has 0, the common form.
enum OdDxfLineEnd : unsigned { kOdDxfCommonEnd = 0, kOdDxfLf = 1, kOdDxfCrLf = 2, kOdDxfNoEnd = 3 };

struct OdDxfTag
{
    int code = 0;
    // The tag's line layout as described above; it sits where the alignment
    // of `value` leaves room, so it costs no memory.
    OdUInt32 layout = 0;
    std::string value;

    OdDxfTag() = default;
    OdDxfTag(int tagCode, std::string tagValue)
        : code(tagCode)
        , value(std::move(tagValue))
    {
    }
    OdDxfTag(int tagCode, OdUInt32 tagLayout, std::string_view tagValue)
        : code(tagCode)
        , layout(tagLayout)
        , value(tagValue)
    {
    }

    // Tags are equal by code and value; their layout is how they were written.
    bool operator==(const OdDxfTag &o) const { return code == o.code && value == o.value; }
    bool operator!=(const OdDxfTag &o) const { return !(*this == o); }
};
typedef std::vector<OdDxfTag> OdDxfTagList;

// Group codes run from -5 (the list-only codes of an entity query) to 1071.
constexpr int kOdDxfMinGroupCode = -5;
constexpr int kOdDxfMaxGroupCode = 1071;

// The form of a drawing's lines: how most lines end, whether the group codes
// are right-aligned in three columns ("  0", " 10") or stand alone ("0",
// "10"), whether the file starts with a UTF-8 byte-order mark, and the bytes
// after its 0/EOF line. The lines that differ from it keep their own form in
// their tag's layout: their line ends, and their code line's text among
// codeLines (each different text once). The default is the form this program
// writes new drawings in.
struct OdDxfLineForm
{
    bool crLf = true;
    bool paddedCodes = true;
    bool byteOrderMark = false;
    // Code lines as the file wrote them where they differ from the common
    // padding (a tab, other blanks, a CR of their own), with their codes.
    std::vector<std::pair<int, std::string>> codeLines;
    // What followed the line of 0/EOF (a DOS end-of-file mark, anything).
    std::string trailer;

    bool operator==(const OdDxfLineForm &o) const
    {
        return crLf == o.crLf && paddedCodes == o.paddedCodes && byteOrderMark == o.byteOrderMark
            && codeLines == o.codeLines && trailer == o.trailer;
    }
};

// Appends the tags as DXF lines in `form` (its byte-order mark and trailer
// are the caller's): the code, then the value as it stands, each line ending
// and the code written as the tag's layout says.
ODSDK_EXPORT void odDxfWriteTags(const OdDxfTagList &tags, std::string &out,
                                 const OdDxfLineForm &form = OdDxfLineForm());

// Typed reading of the value texts. Numbers use the C conventions whatever
// the locale; a value that is no number gives the fallback.
ODSDK_EXPORT double odDxfToDouble(std::string_view value, double fallback = 0.0);
ODSDK_EXPORT int odDxfToInt(std::string_view value, int fallback = 0);
// The value as text in the drawing's code page (UTF-8 by default: an invalid
// byte becomes U+FFFD), its "\U+XXXX" escapes replaced (DbDxfCodePage.h).
ODSDK_EXPORT OdString odDxfToString(std::string_view value, const OdDxfCodePage &codePage = OdDxfCodePage());
// The value without the CRs a line ending in CR CR LF leaves at its end (the
// tag keeps them, so that the line is written back as it was): how texts and
// names are read and the names the drawing's structure hangs on (header
// variables, subclass markers, record kinds, section names) are matched.
ODSDK_EXPORT std::string_view odDxfWithoutEndCrs(std::string_view value);
// Shortest text that reads back as the same double.
ODSDK_EXPORT std::string odDxfFromDouble(double value);

// Look-ups in a list: the first tag of `code` at or after `start`, or -1.
ODSDK_EXPORT int odDxfFind(const OdDxfTagList &tags, int code, int start = 0);
// The point of the codes `xCode`, `xCode + 10` and `xCode + 20` found first
// after `start` (missing coordinates are 0).
ODSDK_EXPORT OdGePoint3d odDxfPoint(const OdDxfTagList &tags, int xCode, int start = 0);
