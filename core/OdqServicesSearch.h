// Free helpers of the file search and module loading of the services: the
// command line's support folders, the module-name synonyms, database-module files.
#pragma once

#include "qd_global.h"

#include <OdString.h>

#include <QByteArray>
#include <QMap>
#include <QStringList>

class OdRxObject;

// The folders given after "/s" or "-s" (any case) in `arguments`, in order:
// the next argument is a ";"-separated list; one pair of enclosing double
// quotes is taken off the list and off each folder; empty folders are dropped.
QStringList supportPathsFromArguments(const QStringList &arguments);

// Unscrambles `scrambled` (the synonym resource's bytes) and adds each element
// "file" with its attributes "in" and "out" as in -> out, unless "in" is
// already there. Reading stops at the first XML error; pairs read so far stay.
void readModuleSynonyms(QByteArray scrambled, QMap<QString, QString> &synonyms);
// The same transformation scrambles a plain document for the resource.
QByteArray scrambleModuleSynonyms(QByteArray plain);
// Reads the synonym resource ":/synonym/pxr_naming.scr" into `synonyms`;
// false when the resource cannot be opened.
bool loadModuleSynonyms(QMap<QString, QString> &synonyms);

// Whether `path` is a database-module file ("TD_IfcDb_kvd.tx"); `name` gets its
// module name ("TD_IfcDb.tx") and `modulePath` the path.
bool isDatabaseModuleFile(const QString &path, OdString &name, OdString &modulePath);

// The folder of the drawing being written, of `database` (its name from the
// console, else from its OdDbBaseDatabasePE) or of the drawing being read, in
// that order; absolute, native separators; empty when none.
QString drawingFolder(OdRxObject *database);
// Appends the platform's system font folders, skipping empty ones.
void systemFontFolders(QStringList &folders);
