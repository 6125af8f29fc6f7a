// The DXF group lists of the drawing's records: each tag is a group code and
// the value's text exactly as the file holds it (bytes, not decoded), so a
// list written back gives the same lines.
#pragma once

#include "DbDxfCodePage.h"
#include "GePoint3d.h"
#include "OdString.h"

#include <string>
#include <string_view>
#include <vector>

struct OdDxfTag
{
    int code = 0;
    std::string value;

    bool operator==(const OdDxfTag &o) const { return code == o.code && value == o.value; }
    bool operator!=(const OdDxfTag &o) const { return !(*this == o); }
};
typedef std::vector<OdDxfTag> OdDxfTagList;

// Group codes run from -5 (the list-only codes of an entity query) to 1071.
constexpr int kOdDxfMinGroupCode = -5;
constexpr int kOdDxfMaxGroupCode = 1071;

// The form of a drawing's lines: how each line ends, whether the group codes
// are right-aligned in three columns ("  0", " 10") or stand alone ("0",
// "10"), and whether the file starts with a UTF-8 byte-order mark. The
// default is the form this program writes new drawings in.
struct OdDxfLineForm
{
    bool crLf = true;
    bool paddedCodes = true;
    bool byteOrderMark = false;

    bool operator==(const OdDxfLineForm &o) const
    {
        return crLf == o.crLf && paddedCodes == o.paddedCodes && byteOrderMark == o.byteOrderMark;
    }
};

// Appends the tags as DXF lines in `form` (its byte-order mark is the
// caller's): the code, then the value as it stands.
ODSDK_EXPORT void odDxfWriteTags(const OdDxfTagList &tags, std::string &out,
                                 const OdDxfLineForm &form = OdDxfLineForm());

// Typed reading of the value texts. Numbers use the C conventions whatever
// the locale; a value that is no number gives the fallback.
ODSDK_EXPORT double odDxfToDouble(std::string_view value, double fallback = 0.0);
ODSDK_EXPORT int odDxfToInt(std::string_view value, int fallback = 0);
// The value as text in the drawing's code page (UTF-8 by default: an invalid
// byte becomes U+FFFD), its "\U+XXXX" escapes replaced (DbDxfCodePage.h).
ODSDK_EXPORT OdString odDxfToString(std::string_view value, const OdDxfCodePage &codePage = OdDxfCodePage());
// Shortest text that reads back as the same double.
ODSDK_EXPORT std::string odDxfFromDouble(double value);

// Look-ups in a list: the first tag of `code` at or after `start`, or -1.
ODSDK_EXPORT int odDxfFind(const OdDxfTagList &tags, int code, int start = 0);
// The point of the codes `xCode`, `xCode + 10` and `xCode + 20` found first
// after `start` (missing coordinates are 0).
ODSDK_EXPORT OdGePoint3d odDxfPoint(const OdDxfTagList &tags, int xCode, int start = 0);
