/*
 * Opens the id for read, erased objects included, and answers a name only when the object casts to
 * a symbol-table record.
 */
#include "SymbolRecordName.h"

OdString symbolRecordName(const OdDbObjectId &id)
{
    const OdDbObjectPtr object = id.openObject(OdDb::kForRead, true);
    const OdSmartPtr<OdDbSymbolTableRecord> record = OdDbSymbolTableRecord::cast(object.get());
    return record.isNull() ? OdString() : record->getName();
}
