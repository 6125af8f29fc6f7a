#include "OdBaseFileBuf.h"
#include "SystemErrorText.h"

#include <OdError.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Blocks in which copyDataTo moves data between streams.
constexpr OdUInt64 kCopyBlock = 1u << 20;

// Open errors of our own beside the errno values (above them all): what stands at the name is
// no regular file.
constexpr int kIsPipe = 100001;
constexpr int kIsDevice = 100002;
constexpr int kIsOther = 100003;

[[noreturn]] void raiseOpenError(const OdString &name, int error)
{
    switch (error) {
    case kIsPipe:
        throw OdError_FileException(eCantOpenFile, name, OdString(L"it is a pipe, not a file"));
    case kIsDevice:
        throw OdError_FileException(eCantOpenFile, name, OdString(L"it is a device, not a file"));
    case kIsOther:
        throw OdError_FileException(eCantOpenFile, name, OdString(L"it is not a regular file"));
    case ENOENT:
        throw OdError_FileNotFound(name);
    case EACCES:
    case EPERM:
    case EISDIR:
        throw OdError_FileException(eFileAccessErr, name, systemErrorText(error));
    case EBUSY:
        throw OdError_FileException(eSharingViolation, name, sharingViolationText());
    default:
        throw OdError_FileException(eCantOpenFile, name, systemErrorText(error));
    }
}

int closeWithError(int fd, int error)
{
    ::close(fd);
    return -error;
}

// A file that can be opened but not used as a stream's file: only regular files are drawings.
int refusedKind(const struct stat &st)
{
    if (S_ISREG(st.st_mode))
        return 0;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (S_ISFIFO(st.st_mode))
        return kIsPipe;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return kIsDevice;
    return kIsOther;
}

// Opens without waiting: a pipe opened for reading would wait for a writer, and one opened for
// writing fails without a reader (ENXIO). What was opened is checked with fstat before use.
int openNonBlocking(const std::string &path, int flags)
{
    return ::open(path.c_str(), flags | O_NONBLOCK, 0666);
}

// The stream reads and writes in the blocking way once the file is known to be a regular one.
int clearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    return 0;
}

// The refusal of a file that is not regular, taken from what stands at the name when the open
// itself failed for a pipe without a reader.
int openFailure(const std::string &path, int error)
{
    struct stat st;
    if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return refusedKind(st);
    return error;
}

} // namespace

OdBaseFileBuf::OdBaseFileBuf() = default;

OdBaseFileBuf::~OdBaseFileBuf()
{
    try {
        OdBaseFileBuf::close();
    } catch (...) {
        // A destructor reports nothing; close explicitly to learn of failures.
    }
}

void OdBaseFileBuf::open(const OdString &fileName, OdFile::FileShareMode shareMode, OdUInt32 accessMode,
                         OdFile::FileCreationDisposition disposition)
{
    close();
    if (fileName.isEmpty())
        throw OdError(eNoFileName);
    const bool reads = accessMode & OdFile::kFileRead;
    const bool writes = accessMode & OdFile::kFileWrite;
    const bool deletes = accessMode & OdFile::kFileDelete;
    // Only a stream that may write may empty a file.
    if (!writes && (disposition == OdFile::kCreateAlways || disposition == OdFile::kTruncateExisting))
        raiseOpenError(fileName, EACCES);

    FileSharingRequest sharing;
    sharing.fdReads = reads || !writes;
    sharing.fdWrites = writes;
    sharing.reads = reads;
    sharing.writes = writes;
    sharing.shareMode = shareMode;
    int flags = O_CLOEXEC | O_NOCTTY | (!writes ? O_RDONLY : reads ? O_RDWR : O_WRONLY);
    const std::string path = fileName.toUtf8();
    int fd;
    switch (disposition) {
    case OdFile::kCreateNew:
        fd = openInPlace(path, flags | O_CREAT | O_EXCL, false, sharing);
        break;
    case OdFile::kCreateAlways:
        // A file deleted at close has no old content worth keeping.
        fd = deletes ? openInPlace(path, flags | O_CREAT, true, sharing) : openForRewrite(path, flags, sharing);
        break;
    case OdFile::kOpenExisting:
        fd = openInPlace(path, flags, false, sharing);
        break;
    case OdFile::kOpenAlways:
        fd = openInPlace(path, flags | O_CREAT, false, sharing);
        break;
    case OdFile::kTruncateExisting:
        fd = openInPlace(path, flags, true, sharing);
        break;
    default:
        fd = -EINVAL;
        break;
    }
    if (fd < 0)
        raiseOpenError(fileName, -fd);
    m_fd = fd;
    m_fileName = fileName;
    m_shareMode = shareMode;
    m_accessMode = accessMode;
}

int OdBaseFileBuf::openInPlace(const std::string &path, int flags, bool emptyIt, const FileSharingRequest &sharing)
{
    const int fd = openNonBlocking(path, flags);
    if (fd < 0)
        return -openFailure(path, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return closeWithError(fd, errno);
    if (const int refused = refusedKind(st))
        return closeWithError(fd, refused);
    if (const int error = clearNonBlocking(fd))
        return closeWithError(fd, error);
    // The share check comes first: a file someone else holds is not emptied.
    if (const int error = acquireFileSharing(fd, sharing))
        return closeWithError(fd, error);
    if (emptyIt && S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0)
        return closeWithError(fd, errno);
    return fd;
}

int OdBaseFileBuf::openForRewrite(const std::string &path, int flags, const FileSharingRequest &sharing)
{
    const std::string target = FileReplacement::resolveLinks(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int original = openNonBlocking(target, flags);
        if (original < 0) {
            if (errno != ENOENT)
                return -openFailure(target, errno);
            // A new file has no old content to keep: it is written in place.
            const int fd = openInPlace(target, flags | O_CREAT | O_EXCL, false, sharing);
            if (fd != -EEXIST)
                return fd;
            continue; // made by someone else meanwhile
        }
        struct stat st;
        if (::fstat(original, &st) != 0)
            return closeWithError(original, errno);
        if (const int refused = refusedKind(st))
            return closeWithError(original, refused);
        if (const int error = clearNonBlocking(original))
            return closeWithError(original, error);
        if (const int error = acquireFileSharing(original, sharing))
            return closeWithError(original, error);
        const int fd = m_replacement.start(target, original, st.st_uid, st.st_gid, st.st_mode);
        if (fd >= 0)
            return fd;
        // No temporary file beside it (a folder the user may not write to, for
        // one): the file is rewritten in place, as its own rights allow.
        if (st.st_size > 0 && ::ftruncate(original, 0) != 0)
            return closeWithError(original, errno);
        return original;
    }
    return -EEXIST;
}

void OdBaseFileBuf::close()
{
    if (m_fd < 0)
        return;
    const bool writes = m_accessMode & OdFile::kFileWrite;
    const bool sync = m_written && !(m_accessMode & OdFile::kFileNoFlush);
    int error = 0;
    if (m_replacement.isActive()) {
        if (m_failed)
            m_replacement.abandon(m_fd);
        else
            error = m_replacement.commit(m_fd, sync);
    } else {
        // Devices and pipes cannot be synchronised (EINVAL); that is no failure.
        if (sync && ::fsync(m_fd) != 0 && errno != EINVAL)
            error = errno;
        if (::close(m_fd) != 0 && !error && errno != EINTR)
            error = errno;
        if (m_accessMode & OdFile::kFileDelete)
            ::unlink(m_fileName.toUtf8().c_str());
    }
    const OdString name = m_fileName;
    const bool failed = m_failed || error;
    m_fd = -1;
    m_fileName = OdString();
    m_shareMode = 0;
    m_accessMode = 0;
    m_written = false;
    m_failed = false;
    if (writes && failed)
        throw OdError_FileException(eFileWriteError, name, error ? systemErrorText(error) : OdString());
}

void OdBaseFileBuf::raise(OdResult code) const
{
    throw OdError_FileException(code, m_fileName);
}

OdString OdBaseFileBuf::fileName()
{
    return m_fileName;
}

int OdBaseFileBuf::getShareMode()
{
    return m_shareMode;
}

OdUInt64 OdBaseFileBuf::length()
{
    struct stat st;
    if (::fstat(m_fd, &st) != 0)
        raise(eFileInternalErr);
    return OdUInt64(st.st_size);
}

OdUInt64 OdBaseFileBuf::tell()
{
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0)
        raise(eFileInternalErr);
    return OdUInt64(position);
}

bool OdBaseFileBuf::isEof()
{
    return tell() >= OdBaseFileBuf::length();
}

OdUInt64 OdBaseFileBuf::seek(OdInt64 offset, OdDb::FilerSeekType from)
{
    const int whence = from == OdDb::kSeekFromCurrent ? SEEK_CUR : from == OdDb::kSeekFromEnd ? SEEK_END : SEEK_SET;
    const off_t position = ::lseek(m_fd, off_t(offset), whence);
    if (position < 0)
        raise(eFileInternalErr);
    return OdUInt64(position);
}

void OdBaseFileBuf::truncate()
{
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(m_fd, position) != 0)
        raise(eFileInternalErr);
}

OdUInt8 OdBaseFileBuf::getByte()
{
    OdUInt8 value;
    getBytes(&value, 1);
    return value;
}

void OdBaseFileBuf::getBytes(void *buffer, OdUInt32 count)
{
    auto *out = static_cast<char *>(buffer);
    OdUInt32 done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            raise(eFileInternalErr);
        }
        if (n == 0)
            raise(eEndOfFile);
        done += OdUInt32(n);
    }
}

void OdBaseFileBuf::putByte(OdUInt8 value)
{
    OdBaseFileBuf::putBytes(&value, 1);
}

void OdBaseFileBuf::putBytes(const void *buffer, OdUInt32 count)
{
    const auto *in = static_cast<const char *>(buffer);
    OdUInt32 done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, in + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            raise(eFileWriteError);
        }
        done += OdUInt32(n);
    }
    m_written = true;
}

void OdBaseFileBuf::copyDataTo(OdStreamBuf *target, OdUInt64 from, OdUInt64 to)
{
    if (!target)
        raise(eNullObjectPointer);
    if (from == 0 && to == 0) {
        from = tell();
        to = length();
    }
    if (from >= to)
        return;
    if (to > length())
        raise(eEndOfFile);
    const OdUInt64 start = tell();
    try {
        seek(OdInt64(from), OdDb::kSeekFromStart);
    } catch (const OdError &) {
        raise(eEndOfFile);
    }
    std::vector<OdUInt8> block;
    try {
        block.resize(size_t(std::min(to - from, kCopyBlock)));
    } catch (const std::bad_alloc &) {
        seek(OdInt64(start), OdDb::kSeekFromStart);
        raise(eOutOfMemory);
    }
    for (OdUInt64 left = to - from; left > 0;) {
        const OdUInt32 n = OdUInt32(std::min<OdUInt64>(left, block.size()));
        getBytes(block.data(), n);
        target->putBytes(block.data(), n);
        left -= n;
    }
}
