// The moment a file written out of sight (OdPendingFile) takes its name, seen by
// its writer: just before, to check that the name still holds the file it agreed
// to replace, and just after, to learn what took the name from the file itself.
// Also checksums of a file's bytes, taken as a writer writes them or a reader
// reads them, which tell a change of a file's content from a change of its
// metadata (mode, owner, attributes, times, links) alone.
#pragma once

#include "OdPlatform.h"

#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>

// A checksum of bytes handed to it in order: 128 bits of a fast hash keyed
// with a secret this process draws at random, so that nobody outside it can
// make other bytes of the same checksum on purpose. Checksums are compared
// within one process only.
class ODSDK_EXPORT OdChecksum
{
public:
    OdChecksum();
    ~OdChecksum();
    OdChecksum(const OdChecksum &) = delete;
    OdChecksum &operator=(const OdChecksum &) = delete;
    void add(const void *data, size_t count);
    // Starts again with no bytes.
    void reset();
    // The checksum of the bytes added so far, as text.
    std::string result() const;
    // How many bytes were added.
    unsigned long long size() const { return m_size; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    unsigned long long m_size = 0;
};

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
    // `checksum` is that of the bytes as they were written, empty when they
    // were not all written in order (the file is never read for it).
    // Answers 0 to go on, or an errno that gives the file up: it is removed,
    // and the name stays as it is.
    virtual int beforePublish(const std::string &target, int fd, bool replacing, const std::string &checksum) = 0;
    // Called right after the file open as `fd` took the name `target`, with
    // the state the file had the moment it took the name (its change time
    // is the rename's): a later state of `fd` that differs in size or times
    // was written by another program since.
    virtual void published(const std::string &target, int fd, const struct stat &named) = 0;

private:
    OdPublishWatch *m_outer;
};

// Takes, on the thread that made it and while it lives, the checksum of the
// bytes a drawing reader reads from a stream, as it reads them; a recorder made
// inside another hides it meanwhile. Only a single stream read whole from its
// start counts.
class ODSDK_EXPORT OdReadChecksum
{
public:
    OdReadChecksum();
    ~OdReadChecksum();
    OdReadChecksum(const OdReadChecksum &) = delete;
    OdReadChecksum &operator=(const OdReadChecksum &) = delete;

    // The thread's innermost recorder; null for none.
    static OdReadChecksum *current();

    // A reader starts reading a stream: from its start, or not.
    void begin(bool fromStart);
    // The next bytes the reader read, in order.
    void add(const void *data, size_t count);
    // The checksum of the bytes of the one stream read from its start; empty
    // when none was read, when another was read too, or when it was not read from its start.
    std::string result() const;
    // How many bytes were read.
    unsigned long long size() const { return m_checksum.size(); }

private:
    OdReadChecksum *m_outer;
    OdChecksum m_checksum;
    int m_streams = 0;
    bool m_fromStart = false;
};

// A checksum of the first `size` bytes of the file open as `fd`; the
// descriptor's position stays. Empty when they cannot be read (the file is
// shorter); nothing past them is read.
ODSDK_EXPORT std::string odFileChecksum(int fd, off_t size);

// What a writer knows of a file: which it is, its inode's state and, when
// taken, a checksum of its bytes.
struct OdFileState
{
    bool exists = false; // false: nothing reached (no file, a dangling link)
    struct stat status = {};
    std::string checksum; // empty when not taken
};
// The state of the file `path` leads to (links followed). With a
// `checksumSize` of 0 or more, also a checksum of its bytes, taken only when
// it is a regular file of exactly that size that did not change while it was
// read: a file of another size or kind is told apart by its inode alone, and
// no more than that many bytes are ever read of it.
ODSDK_EXPORT OdFileState odFileStateAt(const std::string &path, off_t checksumSize = -1);
// True when `now` is the file `then` was taken of and its inode is as it was:
// the same size, modification and change time to the nanosecond.
ODSDK_EXPORT bool odUnchangedFile(const OdFileState &then, const OdFileState &now);
// True when both hold the same bytes: the same size and checksum (both taken).
ODSDK_EXPORT bool odSameContent(const OdFileState &then, const OdFileState &now);

// Moments the tests act at, with the target's name: `beforeCheck` right before
// the watch checks what has the name, `renamed` right after the file took it,
// before its state there is taken, `afterNaming` once that state is taken,
// before the watch learns what became of it. Empty functions for none.
enum class OdPublishMoment { BeforeCheck, Renamed, AfterNaming };
using OdPublishSeam = std::function<void(const std::string &target)>;
ODSDK_EXPORT void odSetPublishSeamsForTests(OdPublishSeam beforeCheck, OdPublishSeam afterNaming,
                                            OdPublishSeam renamed = OdPublishSeam());
// Runs the seam of `moment`; used by the pending file.
ODSDK_EXPORT void odRunPublishSeam(OdPublishMoment moment, const std::string &target);

