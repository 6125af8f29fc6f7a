// The identity of a database record: the database that holds it and the
// record's handle. An id is a plain value; it stays valid while its database lives.
#pragma once

#include "DbObject.h"

namespace OdDb {
// How a record is opened. The stand-in keeps every record in memory and
// changes it in place, so the mode only states the caller's intent.
enum OpenMode { kNotOpen = -1, kForRead = 0, kForWrite = 1, kForNotify = 2 };
} // namespace OdDb

class ODSDK_EXPORT OdDbObjectId
{
public:
    OdDbObjectId() = default;
    OdDbObjectId(OdDbDatabase *database, const OdString &handle) : m_database(database), m_handle(handle) {}

    // True without a database or without a handle.
    bool isNull() const { return !m_database || m_handle.isEmpty(); }
    OdDbDatabase *database() const { return m_database; }
    const OdString &getHandle() const { return m_handle; }

    // The record of that handle (compared without case), or null when the id is
    // null or the database has no such record. The stand-in keeps no erased
    // records, so every record the database holds opens, the made-up model
    // space and layout included (DbDatabase.h).
    OdDbObjectPtr openObject(OdDb::OpenMode mode = OdDb::kForRead) const;

    friend bool operator==(const OdDbObjectId &a, const OdDbObjectId &b)
    {
        return a.m_database == b.m_database && a.m_handle.iCompare(b.m_handle.c_str()) == 0;
    }
    friend bool operator!=(const OdDbObjectId &a, const OdDbObjectId &b) { return !(a == b); }

private:
    OdDbDatabase *m_database = nullptr;
    OdString m_handle;
};
