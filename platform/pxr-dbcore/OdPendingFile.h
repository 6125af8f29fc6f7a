// A file written out of sight and given its name only once it is complete, so
// that no failure and no kill during the write ever leaves a half-written file
// under the name (nor, where the file system has unnamed files, any file at all).
// Every writer of the user's files (drawings, plots, recovery copies) goes this way.
#pragma once

#include "OdPlatform.h"
#include "OdPublishWatch.h"

#include <functional>
#include <string>

#include <sys/types.h>

// Gives the file `from` the name `to` unless something has that name: one
// rename that never replaces, or, on a file system without that rename, a hard
// link under the new name and the removal of the old one (both fail at once
// when the name is taken). Answers 0, or the errno (EEXIST when the name is taken).
ODSDK_EXPORT int odPublishNoReplace(const std::string &from, const std::string &to);

// The name of user `uid` ("1234" when it has none).
ODSDK_EXPORT std::string odUserName(uid_t uid);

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
    // `randomName`: every hidden name of the unpredictable kind.
    int randomName = 0;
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
    // id>-<n>", n the first of 16 places that is free. A place taken by another
    // user's file is none of this user's: when no place is free and another user
    // holds one, the file gets an unpredictable hidden name of this user,
    // ".<target's name>.~quadrel-<user id>-r<random>", made only where nothing
    // has it. The file is locked (flock) while the object holds it. Files of this
    // user under those names that no living writer holds (left by a write that
    // was killed) are removed first, while this process holds their lock; no
    // other file is touched. Answers the descriptor, which stays the object's,
    // or -1 with errno set (EBUSY when all 16 places are this user's and taken)
    // and failure() telling why where the errno does not.
    int create(const std::string &target, mode_t mode);
    int handle() const { return m_fd; }
    // Tells the object that `count` bytes, `data`, were just written through
    // handle() and end at its position: the checksum of the file is taken of
    // the bytes as they are written, while they are written in order from its start.
    void noteWritten(const void *data, size_t count);
    // Why the last create, publish or replace failed, for the user, when its
    // errno alone does not say it (every hidden name taken); empty otherwise.
    const std::string &failure() const { return m_failure; }
    bool isActive() const { return m_fd >= 0; }
    const std::string &target() const { return m_target; }

    // Writes the file to the disk when `sync`, checks what closing it reports,
    // lets the thread's OdPublishWatch look at it (with the checksum of what
    // was written, noteWritten) and at the name, gives it the target's name
    // unless something has that name (EEXIST then) and closes it. Answers 0 or
    // the errno; on failure the file is gone and the name as it was.
    int publish(bool sync);
    // The same, replacing what has the target's name.
    int replace(bool sync);
    // Closes and removes the file.
    void discard();

private:
    int finish(bool sync, bool replacing);
    // Gives the file a hidden name beside the target with `make` (which makes
    // the name's file, or links this one there, and answers 0 or the errno):
    // the first free place, else, where another user's files are in the way,
    // an unpredictable name. Answers 0 with m_hidden set, or the errno.
    int takeHiddenName(const std::function<int(const std::string &name)> &make);
    std::string writtenChecksum() const;
    void clear();

    std::string m_target;
    std::string m_hidden; // empty while the file has no name
    int m_fd = -1;
    std::string m_failure;
    OdChecksum m_written;
    bool m_writtenInOrder = true;
};
