// The tests' drawing (drawings/sample.dxf) and the radius of its first circle
// (its fifth entity), which the tests change and look for after a save.
#pragma once

#include <DbDatabase.h>
#include <DbDxfTags.h>
#include <DbHostAppServices.h>
#include <FileNameBytes.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

inline QString samplePath()
{
    return qEnvironmentVariable("QD_SOURCE_DIR") + QStringLiteral("/drawings/sample.dxf");
}

// The radius of the first circle of a drawing file; -1 when it cannot be read.
inline double fileRadius(const QString &path)
{
    OdStaticRxObject<OdDbHostAppServices> services;
    try {
        OdDbDatabasePtr database = services.readFile(fileNameToOd(path));
        return OdDbCircle::cast(database->entityAt(4).get())->radius();
    } catch (const OdError &) {
        return -1;
    }
}

// The radius of the first circle of an open drawing.
inline double drawingRadius(OdRxObject *database)
{
    return OdDbCircle::cast(OdDbDatabase::cast(database)->entityAt(4).get())->radius();
}

// Changes the radius of the first circle as the palette does.
inline void setRadius(OdRxObject *database, double radius)
{
    OdDbEntityPtr circle = OdDbDatabase::cast(database)->entityAt(4);
    OdDxfTagList tags = circle->tags();
    tags[size_t(odDxfFind(tags, 40))].value = QByteArray::number(radius).toStdString();
    circle->setTags(tags);
}
