#include "DbObjectId.h"
#include "DbDatabase.h"

OdDbObjectPtr OdDbObjectId::openObject() const
{
    if (isNull())
        return OdDbObjectPtr();
    // A linear search: the stand-in's database keeps no index by handle.
    const int count = m_database->numRecords();
    for (int i = 0; i < count; ++i) {
        OdDbObjectPtr record = m_database->recordAt(i);
        if (record->handle().iCompare(m_handle.c_str()) == 0)
            return record;
    }
    return OdDbObjectPtr();
}

OdDbObjectId OdDbObject::objectId() const
{
    return OdDbObjectId(m_database, handle());
}
