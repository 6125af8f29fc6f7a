// The moment a file written out of sight (OdPendingFile) takes its name, seen by
// its writer: just before, to check that the name still holds the file it agreed
// to replace, and just after, to learn what took the name from the file itself.
// Also a checksum of a file's bytes, which tells a change of a file's content
// from a change of its metadata (mode, owner, attributes, times, links) alone.
#pragma once

#include "OdPlatform.h"

#include <functional>
#include <string>

#include <sys/stat.h>

// Watches every pending file that takes a name on the thread that made the
// watch, while it lives; a watch made inside another hides it meanwhile.
class ODSDK_EXPORT OdPublishWatch
{
public:
    OdPublishWatch();
    virtual ~OdPublishWatch();
    OdPublishWatch(const OdPublishWatch &) = delete;
    OdPublishWatch &operator=(const OdPublishWatch &) = delete;

    // The thread's innermost watch; null for none.
    static OdPublishWatch *current();

    // Called once the file open as `fd` is complete (and on the disk when it
    // was to be), right before it takes the name `target` (links resolved):
    // over what has the name when `replacing`, else only where nothing has it.
    // Answers 0 to go on, or an errno that gives the file up: it is removed,
    // and the name stays as it is.
    virtual int beforePublish(const std::string &target, int fd, bool replacing) = 0;
    // Called right after the file open as `fd` took the name `target`.
    virtual void published(const std::string &target, int fd) = 0;

private:
    OdPublishWatch *m_outer;
};

// A checksum of the bytes of the file open as `fd`, read from its start; the
// descriptor's position stays. Empty when they cannot be read.
ODSDK_EXPORT std::string odFileChecksum(int fd);

// What a writer knows of a file: which it is, its inode's state and, when
// taken, a checksum of its bytes.
struct OdFileState
{
    bool exists = false; // false: nothing reached (no file, a dangling link)
    struct stat status = {};
    std::string checksum; // empty when not taken
};
// The state of the file `path` leads to (links followed), with a checksum of
// its bytes for `withChecksum` when it is a regular file that did not change
// while it was read.
ODSDK_EXPORT OdFileState odFileStateAt(const std::string &path, bool withChecksum);
// True when `now` is the file `then` was taken of and its inode is as it was:
// the same size, modification and change time to the nanosecond.
ODSDK_EXPORT bool odUnchangedFile(const OdFileState &then, const OdFileState &now);
// True when both hold the same bytes: the same size and checksum (both taken).
ODSDK_EXPORT bool odSameContent(const OdFileState &then, const OdFileState &now);

// Moments the tests act at, with the target's name: `beforeCheck` right before
// the watch checks what has the name, `afterNaming` right after the file took
// it, before the watch learns what it wrote. Empty functions for none.
using OdPublishSeam = std::function<void(const std::string &target)>;
ODSDK_EXPORT void odSetPublishSeamsForTests(OdPublishSeam beforeCheck, OdPublishSeam afterNaming);
// Runs the seams; used by the pending file.
ODSDK_EXPORT void odRunPublishSeam(bool afterNaming, const std::string &target);
