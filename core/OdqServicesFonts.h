// The TrueType font look-up of the application services: a process-wide cache
// from face and style to font file, filled by scanning each font folder once.
#pragma once

#include "qd_global.h"

#include <QString>

// The cache key of a face in a style: the lower-cased face, prefixed by
// "<>/" (regular), "<b>/", "<i>/" or "<bi>/"; empty for an empty face.
QString fontCacheKey(const QString &face, bool bold, bool italic);
