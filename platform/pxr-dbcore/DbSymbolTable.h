// The symbol tables of a drawing database (the TABLE records of the file) and
// the walk over their records.
#pragma once

#include "DbObjectId.h"
#include "RxIterator.h"

// The names of the linetypes that stand for the layer's and the block's linetype.
ODSDK_EXPORT extern const OdString byLayerNameStr;
ODSDK_EXPORT extern const OdString byBlockNameStr;

class OdDbSymbolTableIterator;
typedef OdSmartPtr<OdDbSymbolTableIterator> OdDbSymbolTableIteratorPtr;

// A TABLE record: its name (group 2) says which table it is; its records
// follow it in the file up to the ENDTAB record.
class ODSDK_EXPORT OdDbSymbolTable : public OdDbObject
{
    OD_RX_DECLARE_MEMBERS(OdDbSymbolTable)
public:
    // "LTYPE", "LAYER", ...
    OdString tableName() const;
    // The ids of the table's records in file order, erased ones included.
    OdArray<OdDbObjectId> recordIds() const;
    // The record of that name (compared without case, erased ones skipped unless
    // asked for); the null id when there is none.
    OdDbObjectId getAt(const OdString &name, bool getErasedRecord = false) const;
    // A walk over the records, standing on the first one that is not erased.
    OdDbSymbolTableIteratorPtr newIterator(bool atBeginning = true, bool skipDeleted = true) const;
};
typedef OdSmartPtr<OdDbSymbolTable> OdDbSymbolTablePtr;

class ODSDK_EXPORT OdDbSymbolTableIterator : public OdRxObject
{
    OD_RX_DECLARE_MEMBERS(OdDbSymbolTableIterator)
public:
    // Goes to the first (or last) record, skipping erased ones when asked.
    void start(bool atBeginning = true, bool skipDeleted = true);
    bool done() const;
    void step(bool forward = true, bool skipDeleted = true);
    OdDbObjectId getRecordId() const;
    OdDbObjectPtr getRecord(OdDb::OpenMode mode = OdDb::kForRead, bool openErasedRecord = false) const;

private:
    friend class OdDbSymbolTable;
    void skip(bool forward, bool skipDeleted);
    OdArray<OdDbObjectId> m_ids;
    int m_index = 0;
};
