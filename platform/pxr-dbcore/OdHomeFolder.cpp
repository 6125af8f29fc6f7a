#include "OdHomeFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

bool odIsHomeFolder(const char *path)
{
    struct stat folder;
    struct stat root;
    return path && path[0] == '/' && ::stat(path, &folder) == 0 && S_ISDIR(folder.st_mode) && ::stat("/", &root) == 0
           && (folder.st_dev != root.st_dev || folder.st_ino != root.st_ino);
}

bool odSettleHomeFolder()
{
    if (odIsHomeFolder(std::getenv("HOME")))
        return true;
    const struct passwd *entry = ::getpwuid(::getuid());
    if (!entry || !odIsHomeFolder(entry->pw_dir))
        return false;
    ::setenv("HOME", entry->pw_dir, 1);
    return true;
}
