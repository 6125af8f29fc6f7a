// The identity of a database record: the database that holds it and the
// record's handle. An id is a plain value; it stays valid while its database lives.
#pragma once

#include "DbObject.h"

namespace OdDb {
// How a record is opened. The stand-in keeps every record in memory and
// changes it in place, so the mode only states the caller's intent.
enum OpenMode { kNotOpen = -1, kForRead = 0, kForWrite = 1, kForNotify = 2 };
} // namespace OdDb

// What an object id stands for inside the platform: one per record handle of a
// database, owned by that database and valid while it lives. Outside modules
// receive objects as OdDbStub pointers; OdDbObjectId converts both ways.
class ODSDK_EXPORT OdDbStub
{
public:
    OdDbStub(const OdDbStub &) = delete;
    OdDbStub &operator=(const OdDbStub &) = delete;

    // The database of the record (a drawing database or a database of another kind).
    OdRxObject *database() const { return m_database; }
    const OdString &handle() const { return m_handle; }

private:
    friend class OdDbDatabase;
    OdDbStub(OdRxObject *database, const OdString &handle) : m_database(database), m_handle(handle) {}

    OdRxObject *m_database;
    OdString m_handle;
};

// The database of the object `id` stands for; null for a null stub.
ODSDK_EXPORT OdRxObject *baseDatabaseBy(const OdDbStub *id);

class ODSDK_EXPORT OdDbObjectId
{
public:
    OdDbObjectId() = default;
    OdDbObjectId(OdDbDatabase *database, const OdString &handle) : m_database(database), m_handle(handle) {}
    // The id of the record the stub stands for; null for a null stub and for a
    // stub of a database that is not a drawing database.
    OdDbObjectId(const OdDbStub *stub);

    // True without a database or without a handle.
    bool isNull() const { return !m_database || m_handle.isEmpty(); }
    OdDbDatabase *database() const { return m_database; }
    const OdString &getHandle() const { return m_handle; }

    // The stub of the id, made by its database on first use; null for a null id.
    OdDbStub *stub() const;

    // The record of that handle (compared without case), or null when the id is
    // null or the database has no such record. An erased record opens only with
    // `openErasedOne`; the made-up model space and layout open like the others
    // (DbDatabase.h).
    OdDbObjectPtr openObject(OdDb::OpenMode mode = OdDb::kForRead, bool openErasedOne = false) const;
    // As openObject, but raises OdError: eNullObjectId for a null id or a handle
    // without a record, eWasErased for an erased record.
    OdDbObjectPtr safeOpenObject(OdDb::OpenMode mode = OdDb::kForRead, bool openErasedOne = false) const;
    // Whether the record exists and is erased.
    bool isErased() const;

    friend bool operator==(const OdDbObjectId &a, const OdDbObjectId &b)
    {
        return a.m_database == b.m_database && a.m_handle.iCompare(b.m_handle.c_str()) == 0;
    }
    friend bool operator!=(const OdDbObjectId &a, const OdDbObjectId &b) { return !(a == b); }

private:
    OdDbDatabase *m_database = nullptr;
    OdString m_handle;
};
