/*
 * Links object ids to stubs and opens records through them. An id holds only a database and a
 * handle, and each database makes one stub per handle when first asked for it. Opening looks the
 * handle up in the database on every call, so an id holds no pointer to the record.
 */
#include "DbObjectId.h"
#include "DbDatabase.h"

OdRxObject *baseDatabaseBy(const OdDbStub *id)
{
    return id ? id->database() : nullptr;
}

OdDbStub *OdDbDatabase::stubOf(const OdString &handle) const
{
    OdString key(handle);
    key.makeUpper();
    // Keys are upper-cased, so "1a" and "1A" share one stub, which keeps the spelling of the first
    // request. The map owns every stub.
    std::unique_ptr<OdDbStub> &stub = m_stubs[key.str()];
    if (!stub)
        stub.reset(new OdDbStub(const_cast<OdDbDatabase *>(this), handle));
    return stub.get();
}

OdDbObjectId::OdDbObjectId(const OdDbStub *stub)
{
    OdRxObject *database = baseDatabaseBy(stub);
    // A stub of any other kind of database leaves the id null.
    if (database && database->isKindOf(OdDbDatabase::desc())) {
        m_database = static_cast<OdDbDatabase *>(database);
        m_handle = stub->handle();
    }
}

OdDbStub *OdDbObjectId::stub() const
{
    return isNull() ? nullptr : m_database->stubOf(m_handle);
}

OdDbObjectPtr OdDbObjectId::openObject(OdDb::OpenMode, bool openErasedOne) const
{
    if (isNull())
        return OdDbObjectPtr();
    OdDbObjectPtr object = m_database->objectByHandle(m_handle);
    if (!object.isNull() && object->isErased() && !openErasedOne)
        return OdDbObjectPtr();
    return object;
}

OdDbObjectPtr OdDbObjectId::safeOpenObject(OdDb::OpenMode mode, bool openErasedOne) const
{
    if (isNull())
        throw OdError(eNullObjectId);
    OdDbObjectPtr object = m_database->objectByHandle(m_handle);
    if (object.isNull())
        throw OdError(eNullObjectId);
    if (object->isErased() && !openErasedOne)
        throw OdError(eWasErased);
    (void)mode;
    return object;
}

bool OdDbObjectId::isErased() const
{
    // Erased records must be allowed here, or an erased one would come back null and read as not
    // erased.
    const OdDbObjectPtr object = openObject(OdDb::kForRead, true);
    return !object.isNull() && object->isErased();
}

OdDbObjectId OdDbObject::objectId() const
{
    return OdDbObjectId(m_database, handle());
}
