// Tells files apart as the system does: by device and inode, whatever name,
// link or spelling reaches them, not by the text of their names.
#pragma once

#include <QString>

#include <sys/types.h>

struct FileIdentity
{
    bool exists = false; // false: no file was reached (nothing at the name, a dangling link)
    dev_t device = 0;
    ino_t inode = 0;
};

// The identity of the file `path` reaches, links followed.
FileIdentity fileIdentity(const QString &path);

// True when both name an existing file and it is the same one.
bool sameFile(const FileIdentity &a, const FileIdentity &b);

// True when something is at the name `path` itself: a file, a folder, or a
// link (also one that leads nowhere).
bool nameIsTaken(const QString &path);

// The absolute, clean path that `path` leads to once the links on its way
// are followed, the last one also when it leads to a name that does not exist
// (so that a dangling link to a drawing's file, once deleted, is known as that file).
QString resolvedPath(const QString &path);
