// The name of a symbol-table record (a layer, a linetype) given by its id.
#pragma once

#include <DbObjectId.h>

// The record's name when the id opens (erased records included) and names a
// symbol-table record; an empty text otherwise.
OdString symbolRecordName(const OdDbObjectId &id);
