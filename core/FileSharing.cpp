#include "FileSharing.h"

#include <OdStreamBuf.h>

#include <cerrno>
#include <fcntl.h>

namespace {

// The marks live on bytes far beyond any real file content; a lock there does
// not keep anyone from reading or writing the data. Each mark has a region of
// kSlots bytes: a descriptor open for reading marks it with a shared lock on
// the first byte; a write-only descriptor, which can only take exclusive locks,
// takes one free byte of the rest, so that any number of openers can mark it.
constexpr off_t kBase = 0x7fffffff00000000LL;
constexpr off_t kSlots = 4096;

enum Mark { Reading, Writing, DenyingRead, DenyingWrite };

off_t regionOf(Mark mark)
{
    return kBase + off_t(mark) * kSlots;
}

int lock(int fd, int command, short type, off_t start, off_t length, struct flock *answer = nullptr)
{
    struct flock request = {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = start;
    request.l_len = length;
    request.l_pid = 0; // required by the open-file-description commands
    const int result = ::fcntl(fd, command, &request);
    if (answer)
        *answer = request;
    return result == 0 ? 0 : errno;
}

bool lockedByOthers(int error)
{
    return error == EAGAIN || error == EACCES;
}

int setMark(int fd, Mark mark, bool fdReads)
{
    const off_t region = regionOf(mark);
    if (fdReads)
        return lock(fd, F_OFD_SETLK, F_RDLCK, region, 1);
    for (off_t slot = 1; slot < kSlots; ++slot) {
        const int error = lock(fd, F_OFD_SETLK, F_WRLCK, region + slot, 1);
        if (!lockedByOthers(error))
            return error;
    }
    return EBUSY;
}

// 1 when another open file description holds `mark`, 0 when none does, or -errno.
int markHeldByOthers(int fd, Mark mark)
{
    struct flock answer;
    const int error = lock(fd, F_OFD_GETLK, F_WRLCK, regionOf(mark), kSlots, &answer);
    if (error)
        return -error;
    return answer.l_type != F_UNLCK ? 1 : 0;
}

bool unsupported(int error)
{
    return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EBADF;
}

} // namespace

int acquireFileSharing(int fd, const FileSharingRequest &request)
{
    const int share = request.shareMode;
    const bool deniesRead = share == OdFile::kShareDenyReadWrite || share == OdFile::kShareDenyRead;
    const bool deniesWrite = share == OdFile::kShareDenyReadWrite || share == OdFile::kShareDenyWrite;
    const struct
    {
        bool wanted;
        Mark mark;
        Mark conflicting; // the mark of others that forbids this one
    } marks[] = {
        {request.reads, Reading, DenyingRead},
        {request.writes, Writing, DenyingWrite},
        {deniesRead, DenyingRead, Reading},
        {deniesWrite, DenyingWrite, Writing},
    };
    // All marks are set before any is checked: of two openers that race, at
    // least one sees the other.
    for (const auto &m : marks) {
        if (!m.wanted)
            continue;
        const int error = setMark(fd, m.mark, request.fdReads);
        if (error == EBUSY || lockedByOthers(error))
            return EBUSY;
        if (error)
            return unsupported(error) ? 0 : error;
    }
    for (const auto &m : marks) {
        if (!m.wanted)
            continue;
        const int held = markHeldByOthers(fd, m.conflicting);
        if (held > 0)
            return EBUSY;
        if (held < 0)
            return unsupported(-held) ? 0 : -held;
    }
    return 0;
}
