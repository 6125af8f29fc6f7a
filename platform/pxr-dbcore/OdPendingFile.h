// A file written out of sight and given its name only once it is complete, so
// that no failure and no kill during the write ever leaves a half-written file
// under the name (nor, where the file system has unnamed files, any file at all).
// Every writer of the user's files (drawings, plots, recovery copies) goes this way.
#pragma once

#include "OdPlatform.h"

#include <string>

#include <sys/types.h>

// Gives the file `from` the name `to` unless something has that name: one
// rename that never replaces, or, on a file system without that rename, a hard
// link under the new name and the removal of the old one (both fail at once
// when the name is taken). Answers 0, or the errno (EEXIST when the name is taken).
ODSDK_EXPORT int odPublishNoReplace(const std::string &from, const std::string &to);

// Writes the content of the file open as `fd` to the disk (fdatasync). Answers 0 or the errno.
ODSDK_EXPORT int odSyncFile(int fd);

// Faults the tests make happen: each is the errno the operation answers instead
// of doing its work, 0 for none. `sync`: odSyncFile; `temporaryFile`: every
// OdPendingFile::create; `unnamedFile`: the unnamed file only (the hidden name
// is used instead); `noReplaceRename`: the rename that never replaces (the link
// is used instead); `close`: the check of what closing the file reports.
struct OdFileFaults
{
    int sync = 0;
    int temporaryFile = 0;
    int unnamedFile = 0;
    int noReplaceRename = 0;
    int close = 0;
};
ODSDK_EXPORT void odSetFileFaultsForTests(const OdFileFaults &faults);

class ODSDK_EXPORT OdPendingFile
{
public:
    OdPendingFile() = default;
    // Removes a file that was not published.
    ~OdPendingFile();
    OdPendingFile(const OdPendingFile &) = delete;
    OdPendingFile &operator=(const OdPendingFile &) = delete;

    // Makes the file, open for reading and writing, in the folder of `target`
    // (the name it is to get) with `mode` less the umask: unnamed where the file
    // system allows, else under a hidden name ".<target's name>.~quadrel-<user
    // id>-<n>", n the first of 16 places that is free. The file is locked (flock)
    // while the object holds it. Files of this user under those names that no
    // living writer holds (left by a write that was killed) are removed first;
    // no other file is touched. Answers the descriptor, which stays the object's,
    // or -1 with errno set (EBUSY when 16 writers of the name run at once).
    int create(const std::string &target, mode_t mode);
    int handle() const { return m_fd; }
    bool isActive() const { return m_fd >= 0; }
    const std::string &target() const { return m_target; }

    // Writes the file to the disk when `sync`, checks what closing it reports,
    // lets the thread's OdPublishWatch look at it and at the name, gives it the target's name unless something has that name (EEXIST then)
    // and closes it. Answers 0 or the errno; on failure the file is gone and
    // the name as it was.
    int publish(bool sync);
    // The same, replacing what has the target's name.
    int replace(bool sync);
    // Closes and removes the file.
    void discard();

private:
    int finish(bool sync, bool replacing);
    void clear();

    std::string m_target;
    std::string m_hidden; // empty while the file has no name
    int m_fd = -1;
};
