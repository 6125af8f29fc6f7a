// Tells files apart as the system does: by device and inode, whatever name,
// link or spelling reaches them, not by the text of their names; and tells
// whether a file is still as it was when the console last read or wrote it.
#pragma once

#include <QString>

#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

struct FileIdentity
{
    bool exists = false; // false: no file was reached (nothing at the name, a dangling link)
    dev_t device = 0;
    ino_t inode = 0;
    // What changes when the file is written or its inode changed, also in
    // place: a rewrite by another program, or a new file that got a freed inode number.
    off_t size = 0;
    timespec modified = {};
    timespec changed = {};
    // What another program may change without touching the content.
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 0;
    // A checksum of the content (OdPublishWatch.h); empty when not taken.
    std::string checksum;
};

// The identity of the file `path` reaches, links followed.
FileIdentity fileIdentity(const QString &path);
// The identity of the file open as `fd`, without a checksum.
FileIdentity fileIdentity(int fd);
// The identity a file's status gives, without a checksum.
FileIdentity fileIdentity(const struct stat &status);
// fileIdentity of a path in the system's encoding, with the checksum of its
// content when `checksumSize` is 0 or more and the file is a regular file of
// that size that did not change while it was read; no more than that many
// bytes are read.
FileIdentity fileIdentityAt(const std::string &path, off_t checksumSize = -1);

// True when both name an existing file and it is the same one.
bool sameFile(const FileIdentity &a, const FileIdentity &b);

// True when `now` is the file `recorded` was taken of and it is as it was
// then: the same size, modification and change time to the nanosecond.
bool unchangedFile(const FileIdentity &recorded, const FileIdentity &now);

// True when `now` holds the bytes `recorded` held (the same size and checksum,
// both taken), whatever became of its inode, its metadata or its name.
bool sameContent(const FileIdentity &recorded, const FileIdentity &now);

// What differs between the file as it was recorded and the file at its name
// now, for a question: "its content was rewritten", "another file is at its
// name", "a pipe (FIFO) is at its name", ...
QString describeChange(const FileIdentity &recorded, const FileIdentity &now);
// What stands at a name when it is no regular file ("a pipe (FIFO)", "a
// folder", ...); empty for a regular file or nothing.
QString describeKind(const FileIdentity &now);

// The changes of mode, owner and group from `recorded` to `now` that a save
// keeps, e.g. "its mode is 0664 (it was 0644)"; empty for none. An owner or
// group this process cannot give a file is left out: the save tells itself
// what it could not keep.
QString describeMetadataChange(const FileIdentity &recorded, const FileIdentity &now);

// True when something is at the name `path` itself: a file, a folder, or a
// link (also one that leads nowhere).
bool nameIsTaken(const QString &path);

// Where `path` leads (resolvedPath) when it is a symbolic link itself; empty when it is none.
QString linkDestination(const QString &path);

// The absolute, clean path that `path` leads to once the links on its way
// are followed, the last one also when it leads to a name that does not exist
// (so that a dangling link to a drawing's file, once deleted, is known as that file).
QString resolvedPath(const QString &path);

// Whether the file at `path` (links followed) is another user's in a sticky
// folder that is not ours either, so that the system refuses to replace or
// remove it (and this process lacks the right to override that). Gives the
// folder and the file's owner (a user name, else the number).
bool othersFileInStickyFolder(const QString &path, QString *folder, QString *owner);
