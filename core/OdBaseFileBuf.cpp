#include "OdBaseFileBuf.h"
#include "StatusJournal.h"
#include "SystemErrorText.h"

#include <FileNameBytes.h>
#include <OdError.h>

#include <algorithm>
#include <cerrno>
#include <exception>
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

// Checks a file opened without blocking before a stream uses it: a regular
// file, read and written in the blocking way from now on, and its share marks
// taken. Fills `st`; answers 0, or the error after closing `fd`.
int takeOpenedFile(int fd, const FileSharingRequest &sharing, struct stat *st)
{
    if (::fstat(fd, st) != 0)
        return -closeWithError(fd, errno);
    if (const int refused = refusedKind(*st))
        return -closeWithError(fd, refused);
    if (const int error = clearNonBlocking(fd))
        return -closeWithError(fd, error);
    if (const int error = acquireFileSharing(fd, sharing))
        return -closeWithError(fd, error);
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
    if (unwoundByException()) {
        abandon();
        return;
    }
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
    const std::string path = fileNameBytes(fileName).toStdString();
    // No bytes name it: whatever stands at another name is never opened for it.
    if (path.empty())
        raiseOpenError(fileName, EILSEQ);
    int fd;
    switch (disposition) {
    case OdFile::kCreateNew:
        // A file deleted at close is never seen complete: it may be written in place.
        fd = writes && !deletes ? openNew(path) : openInPlace(path, flags | O_CREAT | O_EXCL, false, sharing);
        break;
    case OdFile::kCreateAlways:
        // A file deleted at close has no old content worth keeping.
        fd = deletes ? openInPlace(path, flags | O_CREAT, true, sharing) : openForRewrite(fileName, path, flags, sharing);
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
    m_exceptionsAtOpen = std::uncaught_exceptions();
}

int OdBaseFileBuf::openInPlace(const std::string &path, int flags, bool emptyIt, const FileSharingRequest &sharing)
{
    const int fd = openNonBlocking(path, flags);
    if (fd < 0)
        return -openFailure(path, errno);
    struct stat st;
    // The share check comes first: a file someone else holds is not emptied.
    if (const int error = takeOpenedFile(fd, sharing, &st))
        return -error;
    if (emptyIt && S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(fd, 0) != 0)
        return closeWithError(fd, errno);
    return fd;
}

int OdBaseFileBuf::openNew(const std::string &path)
{
    // Whatever stands at the name, a dangling link included, keeps it.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0)
        return -EEXIST;
    if (errno != ENOENT)
        return -errno;
    // Nobody sees the file before the close gives it its name: no share marks are needed.
    const int fd = m_replacement.startNew(path);
    if (fd < 0 && !m_replacement.failure().empty())
        throw OdError_FileException(eCantOpenFile, OdString(path.c_str()), OdString(m_replacement.failure().c_str()));
    return fd >= 0 ? fd : -errno;
}

int OdBaseFileBuf::openForRewrite(const OdString &fileName, const std::string &path, int flags,
                                  const FileSharingRequest &sharing)
{
    const std::string target = FileReplacement::resolveLinks(path);
    const int original = openNonBlocking(target, flags);
    if (original < 0) {
        if (errno != ENOENT)
            return -openFailure(target, errno);
        // A new file has no old content to keep, but a file that someone else
        // makes at the name meanwhile is not replaced: it fails the close.
        return openNew(target);
    }
    struct stat st;
    if (const int error = takeOpenedFile(original, sharing, &st))
        return -error;
    const int fd = m_replacement.start(target, original, st.st_uid, st.st_gid, st.st_mode);
    if (fd >= 0)
        return fd;
    // No new file beside it (a folder the user may not write to, for one):
    // rewriting the file in place would lose it to a full disk or a kill.
    const int error = errno;
    ::close(original);
    const std::string &why = m_replacement.failure();
    const OdString cause = why.empty() ? systemErrorText(error) : OdString(why.c_str());
    const OdString reason = OdString(L"cannot write in the folder \"") + OdString(FileReplacement::folderOf(target).c_str()) + L"\" ("
                            + cause + L"); the file is left as it was: save it elsewhere with saveas";
    throw OdError_FileException(eCantOpenFile, fileName, reason);
}

void OdBaseFileBuf::close()
{
    if (m_fd < 0)
        return;
    const bool writes = m_accessMode & OdFile::kFileWrite;
    const bool sync = m_written && !(m_accessMode & OdFile::kFileNoFlush);
    int error = 0;
    OdString why; // what the errno alone does not say
    if (m_replacement.isActive()) {
        if (m_failed)
            m_replacement.abandon();
        else
            error = m_replacement.commit(sync);
        if (error)
            why = OdString(m_replacement.failure().c_str());
        // Saved, but as another user's file, say: the user learns what changed.
        if (!error && !m_replacement.notKept().empty())
            reportFileFailure(QString::fromStdString(m_replacement.notKept()));
    } else {
        // Devices and pipes cannot be synchronised (EINVAL); that is no failure.
        if (sync) {
            error = odSyncFile(m_fd);
            if (error == EINVAL)
                error = 0;
        }
        if (::close(m_fd) != 0 && !error && errno != EINTR)
            error = errno;
        if (m_accessMode & OdFile::kFileDelete)
            ::unlink(fileNameBytes(m_fileName).constData());
    }
    const OdString name = m_fileName;
    if (!error)
        error = m_writeError;
    const bool failed = m_failed || error;
    forget();
    if (!writes || !failed)
        return;
    if (!why.isEmpty())
        throw OdError_FileException(eFileWriteError, name, why + L"; the file is left as it was");
    // A new file whose name another file took meanwhile fails as its open would have.
    throw OdError_FileException(error == EEXIST ? eCantOpenFile : eFileWriteError, name,
                                error ? systemErrorText(error) : OdString());
}

bool OdBaseFileBuf::unwoundByException() const
{
    return std::uncaught_exceptions() > m_exceptionsAtOpen;
}

void OdBaseFileBuf::abandon()
{
    if (m_replacement.isActive()) {
        m_replacement.abandon();
        forget();
        return;
    }
    // A file written in place is as far as it got; it is only closed.
    m_failed = false;
    m_writeError = 0;
    try {
        OdBaseFileBuf::close();
    } catch (...) {
        // Abandoned on purpose: the writer reports its own failure.
    }
}

void OdBaseFileBuf::forget()
{
    m_fd = -1;
    m_fileName = OdString();
    m_shareMode = 0;
    m_accessMode = 0;
    m_written = false;
    m_failed = false;
    m_writeError = 0;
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
            // A write that takes nothing is a full disk that says nothing.
            m_writeError = n < 0 ? errno : ENOSPC;
            m_failed = true;
            throw OdError_FileException(eFileWriteError, m_fileName, systemErrorText(m_writeError));
        }
        done += OdUInt32(n);
    }
    if (m_replacement.isActive())
        m_replacement.noteWritten(buffer, count);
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
