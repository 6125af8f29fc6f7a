// For the tests that change the sample drawing (drawings/sample.dxf): the radius of its first
// circle, its fifth entity, as a drawing file holds it.
#pragma once

#include <DbDatabase.h>
#include <DbHostAppServices.h>

#include <QString>

// The radius of the first circle of the drawing file `path`; -1 when it cannot be read.
inline double fileRadius(const QString &path)
{
    OdStaticRxObject<OdDbHostAppServices> services;
    try {
        OdDbDatabasePtr database = services.readFile(OdString(path.toStdWString()));
        return OdDbCircle::cast(database->entityAt(4).get())->radius();
    } catch (const OdError &) {
        return -1;
    }
}
