// The user's home folder as a program of the platform takes it from the system: HOME when it
// names one, else the password database's. A HOME that is unset, relative, the root folder or
// missing counts as none; a missing folder is never made.
#pragma once

#include "OdPlatform.h"

// Whether `path` names a home folder: an absolute path of an existing folder that is not the
// root folder (by any spelling).
ODSDK_EXPORT bool odIsHomeFolder(const char *path);

// Leaves HOME when it names a home folder, else sets it to the password database's home folder
// when that is one. False when neither is: no home folder is known.
ODSDK_EXPORT bool odSettleHomeFolder();
