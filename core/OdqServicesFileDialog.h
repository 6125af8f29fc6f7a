// The file dialog of the application services: how the caption of a dialog
// becomes the key of the folders and filters remembered for it.
#pragma once

#include "qd_global.h"

#include <QString>

// `caption` without its blanks, ":", "[", "]", "<", ">", double quotes, "'",
// backslashes and "/": captions that differ only in those share their values.
QString fileDialogCaptionKey(const QString &caption);
