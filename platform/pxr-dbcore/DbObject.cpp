/*
 * Gives DXF-backed drawing objects their common behaviour. Each object holds its groups in m_tags,
 * reads values from the first group of a code, and replaces the whole list through setTags.
 * setTags validates the list, records undo with the database and marks the database modified. The
 * entity and table-record getters below are thin readers over those groups with DXF-style
 * defaults, such as layer "0" and linetype BYLAYER. Objects in a database use its code page, while
 * detached ones use their own.
 */
#include "DbObject.h"
#include "DbDatabase.h"
#include "ResBuf.h"

#include <climits>
#include <cstdlib>

OD_RX_DEFINE_MEMBERS(OdDbObject, OdRxObject, L"OdDbObject")
OD_RX_DEFINE_MEMBERS(OdDbEntity, OdDbObject, L"OdDbEntity")
OD_RX_DEFINE_MEMBERS(OdDbLine, OdDbEntity, L"OdDbLine")
OD_RX_DEFINE_MEMBERS(OdDbCircle, OdDbEntity, L"OdDbCircle")
OD_RX_DEFINE_MEMBERS(OdDbArc, OdDbCircle, L"OdDbArc")
OD_RX_DEFINE_MEMBERS(OdDbText, OdDbEntity, L"OdDbText")
OD_RX_DEFINE_MEMBERS(OdDbPolyline, OdDbEntity, L"OdDbPolyline")
OD_RX_DEFINE_MEMBERS(OdDbSymbolTableRecord, OdDbObject, L"OdDbSymbolTableRecord")
OD_RX_DEFINE_MEMBERS(OdDbLayerTableRecord, OdDbSymbolTableRecord, L"OdDbLayerTableRecord")
OD_RX_DEFINE_MEMBERS(OdDbLinetypeTableRecord, OdDbSymbolTableRecord, L"OdDbLinetypeTableRecord")
OD_RX_DEFINE_MEMBERS(OdDbTextStyleTableRecord, OdDbSymbolTableRecord, L"OdDbTextStyleTableRecord")

OdString OdDbObject::dxfName() const
{
    // The record's kind is the value of a leading group 0. A list that starts with any other group
    // has no kind.
    if (m_tags.empty() || m_tags.front().code != 0)
        return OdString();
    return odDxfToString(m_tags.front().value);
}

OdString OdDbObject::handle() const
{
    // Group 5 is the usual handle; group 105 is tried only when there is no group 5.
    int i = odDxfFind(m_tags, 5);
    if (i < 0)
        i = odDxfFind(m_tags, 105);
    return i < 0 ? OdString() : odDxfToString(m_tags[size_t(i)].value);
}

void OdDbObject::setTags(const OdDxfTagList &tags)
{
    // An empty record may take any list. Otherwise the new list must start with the identical
    // group 0, so a record never changes kind or loses its first group.
    const bool keepsKind = m_tags.empty() ? true : (!tags.empty() && tags.front() == m_tags.front());
    if (!keepsKind)
        throw OdError(eInvalidInput, OdString(L"A record keeps its group 0 as its first group."));
    // DXF writes values one per line, so a line end would split a group. Every group is checked
    // before anything changes.
    for (const OdDxfTag &tag : tags)
        if (tag.value.find_first_of(std::string("\n\0", 2)) != std::string::npos)
            throw OdError(eInvalidInput, OdString(L"A value cannot hold a line end or a zero byte."));
    // Undo is recorded while m_tags still holds the old groups. A detached object gets neither an
    // undo step nor a modified flag.
    if (m_database)
        m_database->recordUndo(*this);
    m_tags = tags;
    if (m_database)
        m_database->setModified(true);
}

void OdDbObject::erase(bool erasing)
{
    // Setting the state it already has changes nothing and does not mark the drawing modified.
    if (m_erased == erasing)
        return;
    m_erased = erasing;
    if (m_database)
        m_database->setModified(true);
}

OdDxfCodePage OdDbObject::codePage() const
{
    return m_database ? m_database->codePage() : m_ownCodePage;
}

void OdDbObject::recodeTexts(OdDxfTagList &tags, const OdDxfCodePage &from, const OdDxfCodePage &to)
{
    // Only string, name and layer-name groups are recoded; numeric groups keep their bytes.
    if (from == to)
        return;
    for (OdDxfTag &tag : tags) {
        const OdDxfCode::Type type = OdDxfCode::_getType(tag.code);
        if (type != OdDxfCode::String && type != OdDxfCode::Name && type != OdDxfCode::LayerName)
            continue;
        // A value with bytes its code page leaves undefined (read as U+FFFD)
        // moves as it is: nothing of it is lost when it comes back unchanged.
        const OdString text = from.decode(tag.value);
        // find returns -1 when the decoded text holds no U+FFFD.
        if (text.find(L'\xFFFD') < 0)
            tag.value = to.encode(text);
    }
}

OdString OdDbObject::stringValue(int code, const OdString &fallback) const
{
    const int i = odDxfFind(m_tags, code);
    return i < 0 ? fallback : odDxfToString(m_tags[size_t(i)].value, codePage());
}

double OdDbObject::doubleValue(int code, double fallback) const
{
    const int i = odDxfFind(m_tags, code);
    return i < 0 ? fallback : odDxfToDouble(m_tags[size_t(i)].value, fallback);
}

int OdDbObject::intValue(int code, int fallback) const
{
    const int i = odDxfFind(m_tags, code);
    return i < 0 ? fallback : odDxfToInt(m_tags[size_t(i)].value, fallback);
}

OdString OdDbEntity::layer() const { return stringValue(8, OdString(L"0")); }
int OdDbEntity::colorIndex() const { return intValue(62, kColorByLayer); }
int OdDbEntity::trueColor() const
{
    const int i = odDxfFind(m_tags, 420);
    // Group 420 is masked to its low 24 bits, the RGB part. -1 means the entity has no true
    // colour.
    return i < 0 ? -1 : odDxfToInt(m_tags[size_t(i)].value) & 0xFFFFFF;
}
OdString OdDbEntity::linetype() const { return stringValue(6, OdString(L"BYLAYER")); }
int OdDbEntity::lineWeight() const { return intValue(370, kLineWeightByLayer); }

OdGePoint3d OdDbLine::startPoint() const { return odDxfPoint(m_tags, 10); }
OdGePoint3d OdDbLine::endPoint() const { return odDxfPoint(m_tags, 11); }

OdGePoint3d OdDbCircle::center() const { return odDxfPoint(m_tags, 10); }
double OdDbCircle::radius() const { return doubleValue(40); }

double OdDbArc::startAngle() const { return doubleValue(50); }
double OdDbArc::endAngle() const { return doubleValue(51); }

OdGePoint3d OdDbText::position() const { return odDxfPoint(m_tags, 10); }
double OdDbText::height() const { return doubleValue(40); }
OdString OdDbText::textString() const { return stringValue(1); }
double OdDbText::rotation() const { return doubleValue(50); }

int OdDbPolyline::numVerts() const
{
    int n = 0;
    for (const OdDxfTag &tag : m_tags)
        n += tag.code == 10;
    return n;
}

OdGePoint3d OdDbPolyline::vertexAt(int index) const
{
    int i = -1;
    // Walks the occurrences of group 10, so index 2 stops at the third one. A negative index skips
    // the loop and leaves i at -1, so it throws just as an index past the last vertex does.
    for (int n = 0; n <= index; ++n) {
        i = odDxfFind(m_tags, 10, i + 1);
        if (i < 0)
            break;
    }
    if (index < 0 || i < 0)
        throw OdError(eInvalidInput);
    OdGePoint3d vertex = odDxfPoint(m_tags, 10, i);
    // The vertex takes the polyline's elevation, group 38, as its z.
    vertex.z = doubleValue(38);
    return vertex;
}

bool OdDbPolyline::isClosed() const { return (intValue(70) & 1) != 0; }

OdString OdDbSymbolTableRecord::getName() const { return stringValue(2); }

int OdDbLayerTableRecord::colorIndex() const
{
    const int color = intValue(62, 7);
    // A negative colour marks a layer that is off, so the absolute value is the colour. INT_MIN,
    // whose absolute value does not fit in an int, reads as 7.
    return color == INT_MIN ? 7 : std::abs(color);
}
// The layer is off when group 62 is negative. Without the group, the fallback 7 makes it on.
bool OdDbLayerTableRecord::isOff() const { return intValue(62, 7) < 0; }
OdString OdDbLayerTableRecord::linetype() const { return stringValue(6, OdString(L"CONTINUOUS")); }
int OdDbLayerTableRecord::lineWeight() const { return intValue(370, -3); }

OdString OdDbLinetypeTableRecord::description() const { return stringValue(3); }

double OdDbTextStyleTableRecord::xScale() const { return doubleValue(41, 1.0); }
