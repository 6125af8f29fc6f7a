/*
 * Converts between a record's stored DXF tags and a chain of typed OdResBuf groups, in both
 * directions. kCodeTypes maps each range of group codes to a value type; _getType searches it, and
 * valueKind folds the id types together. oddbEntGet walks the object's tags and turns each tag, or
 * a point's two or three coordinate tags, into a group through groupOf. It keeps the source tags
 * in m_raw and links the groups behind an entity-name head. oddbEntMod walks such a chain, writing
 * each group back as its raw tags while m_raw is non-empty, or as freshly formatted text
 * otherwise, and replaces the object's tags only when every group and the kind and handle checks
 * pass. Every value setter, and setRestype, clears m_raw, which is what marks a group as changed.
 */
#include "ResBuf.h"
#include "DbDatabase.h"

#include <algorithm>
#include <charconv>
#include <cmath>

OD_RX_DEFINE_MEMBERS(OdResBuf, OdRxObject, L"OdResBuf")

namespace {

// An inclusive range of group codes that share one value type; a code matches when first <= code
// <= last.
struct CodeRange
{
    int first;
    int last;
    OdDxfCode::Type type;
};

// The value types of the group codes in use.
const CodeRange kCodeTypes[] = {
    {-5, -5, OdDxfCode::ObjectId},        // persistent reactor
    {-4, -3, OdDxfCode::String},          // conditional operator, start of extended data
    {-2, -1, OdDxfCode::ObjectId},        // entity name
    {0, 0, OdDxfCode::Name},              // record kind
    {1, 1, OdDxfCode::String},
    {2, 2, OdDxfCode::Name},
    {3, 4, OdDxfCode::String},
    {5, 5, OdDxfCode::Handle},
    {6, 7, OdDxfCode::String},            // linetype, text style
    {8, 8, OdDxfCode::LayerName},
    {9, 9, OdDxfCode::String},
    {10, 18, OdDxfCode::Point},
    {19, 49, OdDxfCode::Double},
    {50, 58, OdDxfCode::Angle},
    {59, 59, OdDxfCode::Double},
    {60, 79, OdDxfCode::Integer16},
    {90, 99, OdDxfCode::Integer32},
    {100, 102, OdDxfCode::String},        // subclass marker, embedded object, control string
    {105, 105, OdDxfCode::Handle},
    {110, 112, OdDxfCode::Point},
    {113, 149, OdDxfCode::Double},
    {160, 169, OdDxfCode::Integer64},
    {170, 179, OdDxfCode::Integer16},
    {210, 210, OdDxfCode::Point},         // extrusion direction
    {211, 239, OdDxfCode::Double},
    {270, 279, OdDxfCode::Integer16},
    {280, 289, OdDxfCode::Integer8},
    {290, 299, OdDxfCode::Bool},
    {300, 309, OdDxfCode::String},
    {310, 319, OdDxfCode::BinaryChunk},
    {320, 329, OdDxfCode::Handle},
    {330, 339, OdDxfCode::SoftPointerId},
    {340, 349, OdDxfCode::HardPointerId},
    {350, 359, OdDxfCode::SoftOwnershipId},
    {360, 369, OdDxfCode::HardOwnershipId},
    {370, 389, OdDxfCode::Integer16},     // lineweight, plot style kind
    {390, 399, OdDxfCode::HardPointerId}, // plot style
    {400, 409, OdDxfCode::Integer16},
    {410, 419, OdDxfCode::String},
    {420, 429, OdDxfCode::Integer32},     // true colour
    {430, 439, OdDxfCode::String},        // colour name
    {440, 459, OdDxfCode::Integer32},     // transparency
    {460, 469, OdDxfCode::Double},
    {470, 479, OdDxfCode::String},
    {480, 481, OdDxfCode::HardPointerId},
    {999, 999, OdDxfCode::String},
    {1000, 1003, OdDxfCode::String},
    {1004, 1004, OdDxfCode::BinaryChunk},
    {1005, 1005, OdDxfCode::Handle},
    {1010, 1013, OdDxfCode::Point},
    {1014, 1042, OdDxfCode::Double},
    {1070, 1070, OdDxfCode::Integer16},
    {1071, 1071, OdDxfCode::Integer32},
};

// Uses the unfolded type, so only the Point ranges 10-18, 110-112, 210 and 1010-1013 match.
bool isPointCode(int code)
{
    return OdDxfCode::_getType(code) == OdDxfCode::Point;
}

// Parses an integer text leniently at the edges and strictly inside. Spaces and tabs at both ends
// and one leading plus are dropped, and the rest must parse completely as a base-10 OdInt64.
// Anything else gives 0: an empty text, an out-of-range number or trailing characters. For example
// " +42\t" gives 42, while "42x" and "1.5" give 0.
OdInt64 toInt64(const std::string &text)
{
    std::string_view value(text);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    // std::from_chars accepts a leading minus but not a plus, so one plus sign is removed here;
    // "++5" still fails and gives 0.
    if (!value.empty() && value.front() == '+')
        value.remove_prefix(1);
    OdInt64 result = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), result);
    // Success needs both no error and every character consumed; an out-of-range value reports an
    // error and so also gives 0.
    return r.ec == std::errc() && r.ptr == value.data() + value.size() ? result : 0;
}

// The group made from the tag at `i` (and, for a point, the coordinates that
// follow it); `i` moves to the last tag used.
OdResBufPtr groupOf(const OdDxfTagList &tags, size_t &i, OdDbDatabase *database, const OdDxfCodePage &codePage)
{
    const OdDxfTag &tag = tags[i];
    OdResBufPtr group = OdResBuf::newRb(tag.code);
    // valueKind folds the five id types into ObjectId. Name, String, LayerName, Handle,
    // BinaryChunk and Unknown codes fall to the default case and are kept as decoded text.
    switch (OdDxfCode::valueKind(tag.code)) {
    case OdDxfCode::Point: {
        OdGePoint3d point;
        point.x = odDxfToDouble(tag.value);
        // y is taken only from the very next tag, and only if its code is this code plus 10; z is
        // taken only after y, with code plus 20. Tags 10, 20, 30 make one point and leave i on the
        // 30. A 10 followed directly by a 30 gives a point with only x and leaves the 30 to become
        // its own Double group.
        if (i + 1 < tags.size() && tags[i + 1].code == tag.code + 10) {
            point.y = odDxfToDouble(tags[++i].value);
            if (i + 1 < tags.size() && tags[i + 1].code == tag.code + 20)
                point.z = odDxfToDouble(tags[++i].value);
        }
        group->setPoint3d(point);
        break;
    }
    case OdDxfCode::Bool:
    case OdDxfCode::Integer8:
    case OdDxfCode::Integer16:
    case OdDxfCode::Integer32:
    case OdDxfCode::Integer64:
        // All integer widths and Bool share one 64-bit field; a text that toInt64 rejects is
        // stored as 0.
        group->setInt64(toInt64(tag.value));
        break;
    case OdDxfCode::Double:
    case OdDxfCode::Angle:
        group->setDouble(odDxfToDouble(tag.value));
        break;
    case OdDxfCode::ObjectId:
        // The value text is read as a handle and resolved in the object's database, so the group
        // records both the database and the handle.
        group->setObjectId(OdDbObjectId(database, OdDbHandle(odDxfToString(tag.value)).ascii()));
        break;
    default:
        // Only this text case is decoded with the record's code page.
        group->setString(odDxfToString(tag.value, codePage));
        break;
    }
    return group;
}

} // namespace

// A linear scan of kCodeTypes. The ranges are disjoint, so the first match is the only one. Codes
// in the gaps, such as 80-89 or 1043-1069, and codes outside the table give Unknown.
OdDxfCode::Type OdDxfCode::_getType(int code)
{
    for (const CodeRange &range : kCodeTypes)
        if (code >= range.first && code <= range.last)
            return range.type;
    return Unknown;
}

// Only the code is set. m_raw starts empty, so oddbEntMod formats such a group from its value.
OdResBufPtr OdResBuf::newRb(int code)
{
    OdResBufPtr group = createObject();
    group->m_code = code;
    return group;
}

// Clearing m_raw matters here: the raw tags carry the old code, and oddbEntMod would otherwise
// write them back under that code.
void OdResBuf::setRestype(int code)
{
    m_code = code;
    m_raw.clear();
}

// Returns its argument so callers can append in one step, as oddbEntGet does with tail =
// tail->setNext(group). m_next is a smart pointer, so the chain holds each following group.
OdResBuf *OdResBuf::setNext(OdResBuf *next)
{
    m_next = next;
    return next;
}

// Walks m_next from this group; a list of one group answers itself.
OdResBufPtr OdResBuf::last() const
{
    OdResBufPtr group(this);
    // A list is a chain, not a ring; the walk stops at its end.
    while (!group->m_next.isNull())
        group = group->m_next;
    return group;
}

void OdResBuf::setString(const OdString &text)
{
    m_string = text;
    m_raw.clear();
}

// Shared by every integer setter and by setBool. Values are widened to 64 bits, and the narrow
// getters cast back down without any range check.
void OdResBuf::setInteger(OdInt64 value)
{
    m_integer = value;
    m_raw.clear();
}

void OdResBuf::setDouble(double value)
{
    m_double = value;
    m_raw.clear();
}

// m_pointDims is left as it is, and only m_raw is cleared, so oddbEntMod then formats coordinates
// up to that count.
void OdResBuf::setPoint3d(const OdGePoint3d &point)
{
    m_point = point;
    m_raw.clear();
}

// The group's own database takes precedence over the argument; a null handle gives a null id
// whatever the database.
OdDbObjectId OdResBuf::getObjectId(OdDbDatabase *database) const
{
    OdDbDatabase *db = m_database ? m_database : database;
    return m_handle.isNull() ? OdDbObjectId() : OdDbObjectId(db, m_handle.ascii());
}

// Keeps the id as a database plus a handle rather than as the id itself; getObjectId rebuilds the
// id from these two.
void OdResBuf::setObjectId(const OdDbObjectId &id)
{
    m_database = id.database();
    m_handle = OdDbHandle(id.getHandle());
    m_raw.clear();
}

void OdResBuf::setHandle(const OdDbHandle &handle)
{
    m_handle = handle;
    m_raw.clear();
}

OdResBufPtr oddbEntGet(const OdDbObject *object, const OdString &appName)
{
    if (!object)
        return OdResBufPtr();
    OdDbDatabase *database = object->database();
    const OdDxfCodePage codePage = object->codePage();
    // The head is the entity-name group -1, carrying the object's own id. It has no raw tags, and
    // oddbEntMod skips it as a negative code.
    OdResBufPtr head = OdResBuf::newRb(-1);
    head->setObjectId(object->objectId());
    OdResBuf *tail = head.get();
    const OdDxfTagList &tags = object->tags();
    // Extended data runs from the first 1001 group to the end of the record.
    bool inExtendedData = false;
    bool takeApplication = false;
    for (size_t i = 0; i < tags.size(); ++i) {
        // Each 1001 group starts one application's extended data, and takeApplication is decided
        // afresh at every such group. Names compare case-insensitively, "*" takes every
        // application, and an empty appName takes none.
        if (tags[i].code == 1001) {
            inExtendedData = true;
            const OdString name = odDxfToString(tags[i].value, codePage);
            takeApplication = !appName.isEmpty() && (appName == OdString(L"*") || name.iCompare(appName.c_str()) == 0);
        }
        // Skipped groups include the 1001 marker itself, so an application that is left out leaves
        // no trace in the list.
        if (inExtendedData && !takeApplication)
            continue;
        const size_t first = i;
        // groupOf may advance i past a point's y and z tags; the loop's ++i then starts after
        // them.
        OdResBufPtr group = groupOf(tags, i, database, codePage);
        // Keep the texts the group was read from, so an unchanged group writes back unchanged.
        group->m_raw.assign(tags.begin() + long(first), tags.begin() + long(i) + 1);
        // For a point, this is the number of coordinate tags read: 10, 20, 30 give 3, and 10, 20
        // give 2. Every other group keeps 3.
        group->m_pointDims = isPointCode(group->restype()) ? int(i - first + 1) : 3;
        // tail only borrows the pointer; the previous group's m_next keeps the new group alive
        // once group goes out of scope.
        tail = tail->setNext(group.get());
    }
    return head;
}

OdResult oddbEntMod(OdDbObject *object, const OdResBuf *list)
{
    if (!object || !list)
        return eNullObjectPointer;
    // The new tag list is built separately and handed to setTags only at the end, so any early
    // return leaves the object untouched.
    OdDxfTagList tags;
    const OdDxfCodePage codePage = object->codePage();
    bool listHasExtendedData = false;
    for (OdResBufPtr group(list); !group.isNull(); group = group->next()) {
        const int code = group->restype();
        // Codes below 0, such as the -1 entity name, belong only to the list and are never
        // written.
        if (code < 0)
            continue;
        const OdDxfCode::Type kind = OdDxfCode::valueKind(code);
        // A non-empty m_raw means no setter has run since oddbEntGet. In that case tagOf returns
        // the read tag for that part; otherwise it makes a new tag from the fresh text.
        const bool unchanged = !group->m_raw.empty();
        auto tagOf = [&](size_t part, int tagCode, std::string fresh) {
            return unchanged && part < group->m_raw.size() ? group->m_raw[part] : OdDxfTag(tagCode, std::move(fresh));
        };
        listHasExtendedData = listHasExtendedData || code == 1001;
        switch (kind) {
        // A code that falls in no range of kCodeTypes makes the whole call fail.
        case OdDxfCode::Unknown:
            return eInvalidInput;
        case OdDxfCode::Point: {
            const OdGePoint3d p = group->getPoint3d();
            // Non-finite coordinates are refused before anything is formatted.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                return eInvalidInput;
            // An unchanged point writes exactly its raw tags. A changed or new point writes
            // m_pointDims coordinates, but never fewer than 2, each at code plus 10 times d; for
            // example, code 10 with 3 dimensions writes 10, 20, 30.
            const int dims = unchanged ? int(group->m_raw.size()) : std::max(group->m_pointDims, 2);
            const double coords[] = {p.x, p.y, p.z};
            for (int d = 0; d < dims; ++d)
                tags.push_back(tagOf(size_t(d), code + 10 * d, odDxfFromDouble(coords[d])));
            break;
        }
        case OdDxfCode::Bool:
            tags.push_back(tagOf(0, code, group->getBool() ? "1" : "0"));
            break;
        case OdDxfCode::Integer8:
        case OdDxfCode::Integer16:
        case OdDxfCode::Integer32:
        case OdDxfCode::Integer64:
            tags.push_back(tagOf(0, code, std::to_string(group->getInt64())));
            break;
        case OdDxfCode::Double:
        case OdDxfCode::Angle:
            // A non-finite double is refused, in the same way as a non-finite point.
            if (!std::isfinite(group->getDouble()))
                return eInvalidInput;
            tags.push_back(tagOf(0, code, odDxfFromDouble(group->getDouble())));
            break;
        case OdDxfCode::ObjectId:
            // Only the handle is written; the group's database plays no part here.
            tags.push_back(tagOf(0, code, group->getHandle().ascii().toUtf8()));
            break;
        default:
            // Every default kind goes through encode as a string, including Name, Handle and
            // BinaryChunk groups.
            tags.push_back(tagOf(0, code, codePage.encode(group->getString())));
            break;
        }
        // A line end in a text is written as its escape (OdDxfCodePage::encode);
        // a value read from a line ending in CR CR LF keeps its CR, as read.
        if (tags.back().value.size() > size_t(OdDbDatabase::kMaxValueBytes))
            return eInvalidInput;
    }
    // The object's tags are read only now, after every group has passed, for the extended-data and
    // identity checks.
    const OdDxfTagList &old = object->tags();
    // When the list has no 1001 group, the object's extended data, from its first 1001 onward, is
    // copied after the new groups. A list that brings any 1001 group replaces all of the old
    // extended data.
    if (!listHasExtendedData) {
        // A negative result means the object has no extended data to carry over.
        const int start = odDxfFind(old, 1001);
        if (start >= 0)
            tags.insert(tags.end(), old.begin() + start, old.end());
    }
    // The record keeps its kind and its handle: ids and stubs name it by them.
    if (tags.empty() || old.empty() || tags.front() != old.front())
        return eInvalidInput;
    // The handle comes from the first group 5, or else the first group 105, and is compared
    // case-insensitively; when neither list has one, the two empty texts match.
    const auto handleOf = [](const OdDxfTagList &list) {
        int i = odDxfFind(list, 5);
        if (i < 0)
            i = odDxfFind(list, 105);
        return i < 0 ? OdString() : odDxfToString(list[size_t(i)].value);
    };
    if (handleOf(tags).iCompare(handleOf(old).c_str()) != 0)
        return eInvalidInput;
    // Reached only after every check; the written list includes any extended data carried over
    // from the object.
    object->setTags(tags);
    return eOk;
}
