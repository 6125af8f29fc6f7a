/*
 * Holds a drawing as records of DXF groups and exposes its tables, entities and header variables
 * by reading those groups. Records can be pushed to and restored from the undo controller that the
 * host services supply. The records are written back out in the line form they were read with.
 * clear detaches the records so that any still held elsewhere stay readable after the database is
 * gone.
 */
#include "DbDatabase.h"
#include "DbHostAppServices.h"
#include "OdMemoryStream.h"

#include <algorithm>

OD_RX_DEFINE_MEMBERS(OdDbDatabase, OdRxObject, L"OdDbDatabase")

OdDbDatabase::OdDbDatabase() = default;

OdDbDatabase::~OdDbDatabase()
{
    clear();
}

void OdDbDatabase::clear()
{
    // Records held elsewhere outlive the database: they must not point at it,
    // and they keep reading their texts in its code page.
    for (const auto *records : {&m_records, &m_madeUp})
        for (const OdDbObjectPtr &record : *records) {
            // A record kept alive elsewhere keeps the code page it needs, because the database's
            // own code page is reset below.
            record->m_database = nullptr;
            record->m_ownCodePage = m_codePage;
        }
    m_records.clear();
    m_madeUp.clear();
    m_modelSpace = nullptr;
    m_header = nullptr;
    m_layers.clear();
    m_linetypes.clear();
    m_textStyles.clear();
    m_entities.clear();
    m_modified = false;
    m_lineForm = OdDxfLineForm();
    m_codePage = OdDxfCodePage();
    // Undo records point at records by index, so they are dropped together with the records.
    if (!m_undo.isNull())
        m_undo->clearRecords();
}

// An undo record of a group change: the options word kUndoTags, then the
// record's index among the database's records and its groups, each number
// 32-bit little-endian: index, group count, and per group its code, its
// line layout, the length of its value and the value's bytes.
namespace {
const OdUInt32 kUndoTags = 1;

// Little-endian: 0x01020304 is appended as the bytes 04 03 02 01.
void putUInt32(std::string &out, OdUInt32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

OdUInt32 getUInt32(OdStreamBuf &in)
{
    OdUInt8 bytes[4];
    in.getBytes(bytes, 4);
    return OdUInt32(bytes[0]) | OdUInt32(bytes[1]) << 8 | OdUInt32(bytes[2]) << 16 | OdUInt32(bytes[3]) << 24;
}
} // namespace

void OdDbDatabase::setAppServices(OdDbHostAppServices *services)
{
    m_services = services;
    // Every change of services replaces the undo controller, so any earlier undo history is lost.
    m_undo = services ? services->newUndoController() : OdDbUndoControllerPtr();
}

void OdDbDatabase::recordUndo(const OdDbObject &record)
{
    if (m_undo.isNull())
        return;
    const auto it = std::find_if(m_records.begin(), m_records.end(),
                                 [&record](const OdDbObjectPtr &r) { return r.get() == &record; });
    // Only records in m_records can be undone; other records are silently skipped.
    if (it == m_records.end())
        return;
    std::string bytes;
    putUInt32(bytes, OdUInt32(it - m_records.begin()));
    putUInt32(bytes, OdUInt32(record.m_tags.size()));
    for (const OdDxfTag &tag : record.m_tags) {
        putUInt32(bytes, OdUInt32(tag.code));
        putUInt32(bytes, tag.layout);
        putUInt32(bytes, OdUInt32(tag.value.size()));
        bytes += tag.value;
    }
    const OdUInt64 length = bytes.size();
    OdSmartPtr<OdMemoryStream> data = OdRxObjectImpl<OdMemoryStream>::createObject(std::move(bytes));
    m_undo->pushRecord(data.get(), length, kUndoTags);
}

bool OdDbDatabase::undo()
{
    if (m_undo.isNull() || !m_undo->hasRecords())
        return false;
    OdSmartPtr<OdMemoryStream> data = OdRxObjectImpl<OdMemoryStream>::createObject();
    // The options word read back must be kUndoTags, or the record is of another kind.
    if (m_undo->popRecord(data.get()) != kUndoTags)
        throw OdError(eInvalidInput, OdString(L"The undo record is not a group change."));
    data->rewind();
    const OdUInt32 index = getUInt32(*data);
    if (index >= m_records.size())
        throw OdError(eInvalidInput, OdString(L"The undo record names no record of the database."));
    const OdUInt32 count = getUInt32(*data);
    // Each group takes at least 12 bytes for its code, layout and length, so a count of 1000 in a
    // 100-byte record (limit 8) is refused before it sizes the list.
    if (count > data->length() / 12)
        throw OdError(eInvalidInput, OdString(L"The undo record is damaged."));
    OdDxfTagList tags(count);
    for (OdDxfTag &tag : tags) {
        tag.code = int(getUInt32(*data));
        tag.layout = getUInt32(*data);
        tag.value.resize(getUInt32(*data));
        if (!tag.value.empty())
            data->getBytes(&tag.value[0], OdUInt32(tag.value.size()));
    }
    // The record's whole group list is replaced, not merged.
    m_records[index]->m_tags = std::move(tags);
    m_modified = true;
    return true;
}

void OdDbDatabase::writeFile(OdStreamBuf *stream, OdUInt32 maxValueBytes)
{
    if (!stream)
        throw OdError(eNullObjectPointer);
    std::string block;
    const size_t blockBytes = size_t(1) << 20;
    block.reserve(blockBytes + 2 * kMaxValueBytes);
    // The byte order mark is written only when the file was read with one.
    if (m_lineForm.byteOrderMark)
        block += "\xEF\xBB\xBF";
    for (const OdDbObjectPtr &record : m_records) {
        // A limit of zero turns the size check off.
        if (maxValueBytes)
            for (const OdDxfTag &tag : record->tags())
                if (tag.value.size() > maxValueBytes) {
                    OdString reason;
                    reason.format(L"group %d of a %ls record holds %llu bytes, more than the %u of a line that can be"
                                  L" opened again",
                                  tag.code, record->dxfName().c_str(), static_cast<unsigned long long>(tag.value.size()),
                                  unsigned(maxValueBytes));
                    // A throw here leaves blocks already written in the stream and m_modified
                    // unchanged.
                    throw OdError(eInvalidInput, reason);
                }
        odDxfWriteTags(record->tags(), block, m_lineForm);
        // Output is flushed in blocks of about 1 MiB, so the whole file is never held in memory.
        if (block.size() >= blockBytes) {
            stream->putBytes(block.data(), OdUInt32(block.size()));
            block.clear();
        }
    }
    if (!block.empty())
        stream->putBytes(block.data(), OdUInt32(block.size()));
    if (!m_lineForm.trailer.empty())
        stream->putBytes(m_lineForm.trailer.data(), OdUInt32(m_lineForm.trailer.size()));
    m_modified = false;
}

OdDxfTagList OdDbDatabase::headerVariable(const OdString &name) const
{
    OdDxfTagList result;
    if (!m_header)
        return result;
    const OdDxfTagList &tags = m_header->tags();
    const std::string wanted = name.toUtf8();
    for (size_t i = 0; i < tags.size(); ++i) {
        // Trailing carriage returns are ignored when comparing, so a name read from a CRLF file
        // still matches.
        if (tags[i].code != 9 || odDxfWithoutEndCrs(tags[i].value) != wanted)
            continue;
        // The value is every group up to the next variable (9) or section marker (0); for 9
        // $INSUNITS, 70 4, 9 $CLAYER, the result is the single group 70 4.
        for (size_t j = i + 1; j < tags.size() && tags[j].code != 9 && tags[j].code != 0; ++j)
            result.push_back(tags[j]);
        break;
    }
    return result;
}

OdString OdDbDatabase::acadVersion() const
{
    const OdDxfTagList value = headerVariable(OdString(L"$ACADVER"));
    return value.empty() ? OdString() : odDxfToString(value.front().value);
}

int OdDbDatabase::insUnits() const
{
    const OdDxfTagList value = headerVariable(OdString(L"$INSUNITS"));
    return value.empty() ? 0 : odDxfToInt(value.front().value);
}

OdString OdDbDatabase::currentLayer() const
{
    const OdDxfTagList value = headerVariable(OdString(L"$CLAYER"));
    // When $CLAYER is missing, layer "0" is answered.
    return value.empty() ? OdString(L"0") : odDxfToString(value.front().value, m_codePage);
}

bool OdDbDatabase::extents(OdGePoint3d &minPoint, OdGePoint3d &maxPoint) const
{
    const OdDxfTagList low = headerVariable(OdString(L"$EXTMIN"));
    const OdDxfTagList high = headerVariable(OdString(L"$EXTMAX"));
    // Both points need a group 10; otherwise the output points are left untouched.
    if (odDxfFind(low, 10) < 0 || odDxfFind(high, 10) < 0)
        return false;
    minPoint = odDxfPoint(low, 10);
    maxPoint = odDxfPoint(high, 10);
    return true;
}

namespace {

template <class T>
T *itemAt(const std::vector<T *> &items, int index)
{
    // An out-of-range index throws eInvalidInput rather than answering null.
    if (index < 0 || size_t(index) >= items.size())
        throw OdError(eInvalidInput);
    return items[size_t(index)];
}

} // namespace

OdDbLayerTableRecordPtr OdDbDatabase::layerAt(int index) const
{
    return OdDbLayerTableRecordPtr(itemAt(m_layers, index));
}

OdDbLayerTableRecordPtr OdDbDatabase::findLayer(const OdString &name) const
{
    for (OdDbLayerTableRecord *layer : m_layers)
        if (layer->getName().iCompare(name.c_str()) == 0)
            return OdDbLayerTableRecordPtr(layer);
    return OdDbLayerTableRecordPtr();
}

OdDbLinetypeTableRecordPtr OdDbDatabase::linetypeAt(int index) const
{
    return OdDbLinetypeTableRecordPtr(itemAt(m_linetypes, index));
}

OdDbTextStyleTableRecordPtr OdDbDatabase::textStyleAt(int index) const
{
    return OdDbTextStyleTableRecordPtr(itemAt(m_textStyles, index));
}

OdDbEntityPtr OdDbDatabase::entityAt(int index) const
{
    return OdDbEntityPtr(itemAt(m_entities, index));
}

OdDbObjectPtr OdDbDatabase::recordAt(int index) const
{
    // recordAt follows the same rule as itemAt and throws on an index outside the records.
    if (index < 0 || size_t(index) >= m_records.size())
        throw OdError(eInvalidInput);
    return m_records[size_t(index)];
}
