// The platform's own file search of the application services.
#include "DbHostAppServices.h"

#include <sys/stat.h>

OdString OdDbBaseHostAppServices::findFile(const OdString &fileName, OdRxObject *, FindFileHint)
{
    if (fileName.isEmpty() || fileName[0] != L'/')
        return OdString();
    struct stat st;
    if (::stat(fileName.toUtf8().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return OdString();
    return fileName;
}

bool OdDbBaseHostAppServices::getSystemFontFolders(OdArray<OdString> &)
{
    return false;
}
