#include "DbObjectId.h"
#include "DbDatabase.h"

OdDbObjectPtr OdDbObjectId::openObject(OdDb::OpenMode) const
{
    return isNull() ? OdDbObjectPtr() : m_database->objectByHandle(m_handle);
}

OdDbObjectId OdDbObject::objectId() const
{
    return OdDbObjectId(m_database, handle());
}
