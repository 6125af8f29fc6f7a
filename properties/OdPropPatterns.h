// Properties of objects that no registered source describes: class property patterns (XML
// documents under ":/prop-patterns") filled from the object's DXF data list, and edits written back.
#pragma once

#include "ResBufCursor.h"

#include <QHash>
#include <QString>

#include <memory>

class OdqXmlUtils;

// The pattern file of a class: "AcDb" at its start becomes "OdDb" and ".xml"
// is added unless it ends so (any case). Empty for a name that could leave the
// pattern folders ("/", "\\" or "..") or is empty.
QString propPatternFileName(const QString &className);
// The pattern of a class through `cache` (file name -> document; a null entry
// remembers a class without pattern): the folders of "Vars/proppatternpaths",
// then ":/prop-patterns". A file that does not load is reported on the status
// line for 4000 ms and the next folder is tried.
std::shared_ptr<OdqXmlUtils> loadPropPatternFile(QHash<QString, std::shared_ptr<OdqXmlUtils>> &cache,
                                                 const QString &className);

// The data list of the object, when it belongs to a drawing database and is
// not erased; null otherwise.
OdResBufPtr entGetByStub(OdDbStub *objectId);
// Writes the whole list back into the object; an empty text on success, else
// the (translated) "setResBuf error" text.
QString entModByStub(OdDbStub *objectId, const OdResBuf *list);

// The Property elements of one class, filled from the cursor's data list, as
// "<Property ... />" lines; paths are rebased under `rootPath`.
QString patternPropXml(const OdString &rootPath, OdqXmlUtils &pattern, ResBufCursor &cursor);
// Checks `value` for the pattern element at `path` and writes it into the
// data list. False when the path is not one of the pattern's; otherwise
// true with `error` empty on success or the reason nothing was written.
bool applyPatternValue(OdqXmlUtils &pattern, ResBufCursor &cursor, const QString &path, const QString &value,
                       const QString &selectedCode, QString &error);
