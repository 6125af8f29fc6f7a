#include "DbDatabase.h"

#include <algorithm>

OD_RX_DEFINE_MEMBERS(OdDbDatabase, OdRxObject, L"OdDbDatabase")

OdDbDatabase::OdDbDatabase() = default;

OdDbDatabase::~OdDbDatabase()
{
    clear();
}

void OdDbDatabase::clear()
{
    // Records held elsewhere outlive the database: they must not point at it.
    for (const OdDbObjectPtr &record : m_records)
        record->m_database = nullptr;
    m_records.clear();
    m_header = nullptr;
    m_layers.clear();
    m_linetypes.clear();
    m_entities.clear();
    m_modified = false;
}

void OdDbDatabase::writeFile(OdStreamBuf *stream)
{
    if (!stream)
        throw OdError(eNullObjectPointer);
    std::string block;
    const size_t blockBytes = size_t(1) << 20;
    block.reserve(blockBytes + 2 * kMaxValueBytes);
    for (const OdDbObjectPtr &record : m_records) {
        odDxfWriteTags(record->tags(), block);
        if (block.size() >= blockBytes) {
            stream->putBytes(block.data(), OdUInt32(block.size()));
            block.clear();
        }
    }
    if (!block.empty())
        stream->putBytes(block.data(), OdUInt32(block.size()));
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
        if (tags[i].code != 9 || tags[i].value != wanted)
            continue;
        for (size_t j = i + 1; j < tags.size() && tags[j].code != 9; ++j)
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
    return value.empty() ? OdString(L"0") : odDxfToString(value.front().value);
}

bool OdDbDatabase::extents(OdGePoint3d &minPoint, OdGePoint3d &maxPoint) const
{
    const OdDxfTagList low = headerVariable(OdString(L"$EXTMIN"));
    const OdDxfTagList high = headerVariable(OdString(L"$EXTMAX"));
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

OdDbEntityPtr OdDbDatabase::entityAt(int index) const
{
    return OdDbEntityPtr(itemAt(m_entities, index));
}

OdDbObjectPtr OdDbDatabase::recordAt(int index) const
{
    if (index < 0 || size_t(index) >= m_records.size())
        throw OdError(eInvalidInput);
    return m_records[size_t(index)];
}
