// Helpers of the SDK stand-in's tests: text conversions and drawings read
// from and written to bytes in memory.
#pragma once

#include <DbDatabase.h>
#include <OdMemoryStream.h>

#include <QByteArray>
#include <QString>

inline QString qs(const OdString &text)
{
    return QString::fromStdWString(text.str());
}

inline OdString od(const QString &text)
{
    return OdString(text.toStdWString());
}

inline OdDbDatabasePtr readBytes(const QByteArray &bytes)
{
    OdStreamBufPtr stream = OdRxObjectImpl<OdMemoryStream>::createObject(bytes.toStdString());
    OdDbDatabasePtr database = OdDbDatabase::createObject();
    database->readFile(stream.get());
    return database;
}

inline QByteArray writeBytes(OdDbDatabase *database)
{
    OdSmartPtr<OdMemoryStream> stream = OdRxObjectImpl<OdMemoryStream>::createObject();
    database->writeFile(stream.get());
    return QByteArray::fromStdString(stream->bytes());
}
