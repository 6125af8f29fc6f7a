/*
 * Finds a symbol table's records by where they sit in the database's flat record list: the records
 * after the TABLE record, up to ENDTAB or ENDSEC, belong to it. recordIds() builds that list anew
 * on each call. getAt() searches it by name. newIterator() hands a copy of it to an iterator that
 * walks it by index and skips erased ids. The database's linetype lookups go through the LTYPE
 * table's getAt(), and getOdDbObjectId() turns a handle into an id only when the object opens.
 */
#include "DbSymbolTable.h"
#include "DbDatabase.h"

OD_RX_DEFINE_MEMBERS(OdDbSymbolTable, OdDbObject, L"OdDbSymbolTable")
OD_RX_DEFINE_MEMBERS(OdDbSymbolTableIterator, OdRxObject, L"OdDbSymbolTableIterator")

const OdString byLayerNameStr(L"ByLayer");
const OdString byBlockNameStr(L"ByBlock");

OdString OdDbSymbolTable::tableName() const
{
    return stringValue(2);
}

OdArray<OdDbObjectId> OdDbSymbolTable::recordIds() const
{
    OdArray<OdDbObjectId> ids;
    OdDbDatabase *db = database();
    if (!db)
        return ids;
    int i = 0;
    // Finds this table's own position. When the table is not in the list, i ends at numRecords()
    // and the loop below collects nothing.
    while (i < db->numRecords() && db->recordAt(i).get() != this)
        ++i;
    // Starts one past the table record, so the TABLE record itself is not among the ids.
    for (++i; i < db->numRecords(); ++i) {
        const OdDbObjectPtr record = db->recordAt(i);
        if (record->dxfName() == OdString(L"ENDTAB") || record->dxfName() == OdString(L"ENDSEC"))
            break;
        ids.append(record->objectId());
    }
    return ids;
}

OdDbObjectId OdDbSymbolTable::getAt(const OdString &name, bool getErasedRecord) const
{
    // Walks the records in file order, so the first record whose name matches wins. recordIds()
    // rescans the database from the start on every call.
    for (const OdDbObjectId &id : recordIds()) {
        const OdDbObjectPtr record = id.openObject(OdDb::kForRead, getErasedRecord);
        const OdSmartPtr<OdDbSymbolTableRecord> named = OdDbSymbolTableRecord::cast(record.get());
        if (!named.isNull() && named->getName().iCompare(name.c_str()) == 0)
            return id;
    }
    return OdDbObjectId();
}

OdDbSymbolTableIteratorPtr OdDbSymbolTable::newIterator(bool atBeginning, bool skipDeleted) const
{
    OdDbSymbolTableIteratorPtr it = OdDbSymbolTableIterator::createObject();
    // The iterator keeps its own copy of the ids as they are now, so records added to the table
    // afterwards are not part of its walk.
    it->m_ids = recordIds();
    it->start(atBeginning, skipDeleted);
    return it;
}

void OdDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted)
{
    m_index = atBeginning ? 0 : m_ids.size() - 1;
    // With skipDeleted, moves past erased records in the walking direction, so the first id shown
    // is not erased.
    skip(atBeginning, skipDeleted);
}

bool OdDbSymbolTableIterator::done() const
{
    return m_index < 0 || m_index >= m_ids.size();
}

void OdDbSymbolTableIterator::step(bool forward, bool skipDeleted)
{
    // Stepping once done() is true does nothing, so the index never moves further past either end.
    if (done())
        return;
    m_index += forward ? 1 : -1;
    skip(forward, skipDeleted);
}

void OdDbSymbolTableIterator::skip(bool forward, bool skipDeleted)
{
    // Stops at the first id that is not erased, or at either end of the list.
    while (skipDeleted && !done() && m_ids[m_index].isErased())
        m_index += forward ? 1 : -1;
}

OdDbObjectId OdDbSymbolTableIterator::getRecordId() const
{
    return done() ? OdDbObjectId() : m_ids[m_index];
}

OdDbObjectPtr OdDbSymbolTableIterator::getRecord(OdDb::OpenMode mode, bool openErasedRecord) const
{
    return getRecordId().safeOpenObject(mode, openErasedRecord);
}

OdDbObjectId OdDbDatabase::getLinetypeTableId() const
{
    for (const OdDbObjectPtr &record : m_records) {
        const OdDbSymbolTablePtr table = OdDbSymbolTable::cast(record.get());
        // Takes the first table named LTYPE, compared without case. The result is the null id when
        // the database has none.
        if (!table.isNull() && table->tableName().iCompare(L"LTYPE") == 0)
            return table->objectId();
    }
    return OdDbObjectId();
}

namespace {
OdDbObjectId linetypeNamed(const OdDbDatabase &db, const OdString &name)
{
    const OdDbSymbolTablePtr table = OdDbSymbolTable::cast(db.getLinetypeTableId().openObject().get());
    // Gives the null id when there is no linetype table or the record found is not a symbol table.
    return table.isNull() ? OdDbObjectId() : table->getAt(name);
}
} // namespace

OdDbObjectId OdDbDatabase::getLinetypeByLayerId() const
{
    return linetypeNamed(*this, byLayerNameStr);
}

OdDbObjectId OdDbDatabase::getLinetypeByBlockId() const
{
    return linetypeNamed(*this, byBlockNameStr);
}

OdDbObjectId OdDbDatabase::getOdDbObjectId(const OdDbHandle &handle) const
{
    const OdDbObjectId id(const_cast<OdDbDatabase *>(this), handle.ascii());
    // The id is returned only when the handle is not null and the object opens for read, erased
    // objects included. Otherwise the result is the null id.
    return handle.isNull() || id.openObject(OdDb::kForRead, true).isNull() ? OdDbObjectId() : id;
}
