// The platform's own file search of the application services.
#include "DbHostAppServices.h"
#include "FileNameBytes.h"

#include <sys/stat.h>

OdString OdDbBaseHostAppServices::findFile(const OdString &fileName, OdRxObject *, FindFileHint)
{
    // Only an absolute path is taken; a relative name is never looked up, so the working folder
    // plays no part.
    if (fileName.isEmpty() || fileName[0] != L'/')
        return OdString();
    struct stat st;
    // A directory, a device or a name stat cannot reach counts as not found.
    if (::stat(fileNameBytes(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return OdString();
    return fileName;
}

bool OdDbBaseHostAppServices::getSystemFontFolders(OdArray<OdString> &)
{
    return false;
}
