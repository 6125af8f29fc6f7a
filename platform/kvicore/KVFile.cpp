#include "KVFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString refusal(const QString &path, const QString &reason)
{
    return QStringLiteral("%1: %2").arg(path, reason);
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device, not a file");
    return QStringLiteral("is not a regular file");
}

QString tooLarge(const QString &path, qint64 maxSize)
{
    const qint64 mib = 1024 * 1024;
    return refusal(path, maxSize % mib == 0 ? QStringLiteral("is larger than %1 MiB").arg(maxSize / mib)
                                            : QStringLiteral("is larger than %1 bytes").arg(maxSize));
}

// Marks `result` refused for `reason`, with the message the platform words for it.
KVFileRead &refuse(KVFileRead &result, const QString &path, KVFileRead::Reason reason, qint64 maxSize,
                   int systemError = 0, mode_t mode = 0)
{
    result.status = KVFileRead::Refused;
    result.reason = reason;
    result.systemError = systemError;
    result.fileMode = mode;
    switch (reason) {
    case KVFileRead::NotRegular:
        result.error = refusal(path, kindOf(mode));
        break;
    case KVFileRead::TooLarge:
        result.error = tooLarge(path, maxSize);
        break;
    case KVFileRead::Unreadable:
    case KVFileRead::NoReason:
        result.error = systemError == ELOOP
                           ? refusal(path, QStringLiteral("is a loop of symbolic links"))
                           : refusal(path, QStringLiteral("cannot be read: %1").arg(qt_error_string(systemError)));
        break;
    }
    return result;
}

std::atomic<int> g_syncFailure{0};
std::atomic<int> g_renameFailure{0};

// Writes the file's content to the disk; 0 or the errno.
int syncFile(int fd)
{
    if (const int failure = g_syncFailure.load())
        return failure;
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

// Renames `from` to `to` unless `to` exists; false with errno set otherwise.
// (The drawing platform's odPublishNoReplace does the same for the files it
// writes; this library does not link it.)
bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    const int failure = g_renameFailure.load();
    if (failure == 0 && ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (failure)
        errno = failure;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a second name fails when the
    // name is taken, in one step, where a test and then a rename would leave a
    // moment in which a file made at the name meanwhile is replaced.
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0) {
        ::unlink(from.constData());
        return true;
    }
    const int linkError = errno;
    struct stat info;
    if (linkError != EPERM || ::lstat(from.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        errno = linkError;
        return false;
    }
    // A folder has no second name: it is renamed to a name checked free. Nothing but a move
    // aside like this one makes a folder at such a name, and a rename never puts a folder in
    // the place of a file or of a folder that holds anything.
    if (::lstat(to.constData(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT)
        return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

// Whether the link `link` leads, along a chain of links, back to the name `name` (both
// paths as given, relative ones to the current folder).
bool linkLeadsTo(const QByteArray &link, const QByteArray &name)
{
    QByteArray current = link;
    for (int depth = 0; depth < 40; ++depth) { // the system's own limit of links in a row
        QByteArray text(4096, '\0');
        const ssize_t n = ::readlink(current.constData(), text.data(), size_t(text.size()));
        if (n <= 0 || n >= text.size())
            return false;
        text.truncate(int(n));
        const int slash = current.lastIndexOf('/');
        current = text.startsWith('/') || slash < 0 ? text : current.left(slash + 1) + text;
        if (QFileInfo(QFile::decodeName(current)).absoluteFilePath() == QFileInfo(QFile::decodeName(name)).absoluteFilePath())
            return true;
    }
    return false;
}

// Closes a descriptor on every way out.
struct Descriptor
{
    int fd;
    ~Descriptor() { if (fd >= 0) ::close(fd); }
};

// Makes the link `link` (just moved aside, so no other program writes it) a link to itself:
// a new link under a hidden name beside it, renamed over it.
void pointAtItself(const QByteArray &link)
{
    const int slash = link.lastIndexOf('/');
    const QByteArray base = link.mid(slash + 1);
    const QByteArray fresh = link.left(slash + 1) + '.' + base + ".loop";
    ::unlink(fresh.constData());
    if (::symlink(base.constData(), fresh.constData()) == 0 && ::rename(fresh.constData(), link.constData()) != 0)
        ::unlink(fresh.constData());
}

} // namespace

KVFileRead kvReadRegularFile(const QString &path, qint64 maxSize)
{
    KVFileRead result;
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    // Checked before opening, so that no device is ever opened ...
    if (::stat(native.constData(), &info) != 0) {
        if (errno == ENOENT) {
            result.systemError = ENOENT;
            return result;
        }
        return refuse(result, path, KVFileRead::Unreadable, maxSize, errno);
    }
    if (!S_ISREG(info.st_mode))
        return refuse(result, path, KVFileRead::NotRegular, maxSize, 0, info.st_mode);
    if (info.st_size > maxSize)
        return refuse(result, path, KVFileRead::TooLarge, maxSize);
    // ... and checked again on what was opened: the name may have been replaced meanwhile.
    // Opening without blocking keeps a pipe put there in between from holding us.
    Descriptor file{::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0)
        return refuse(result, path, KVFileRead::Unreadable, maxSize, errno);
    if (!S_ISREG(info.st_mode))
        return refuse(result, path, KVFileRead::NotRegular, maxSize, 0, info.st_mode);
    QByteArray bytes;
    bytes.resize(int(std::min<qint64>(info.st_size, maxSize)) + 1);
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file grew since it was measured; read on up to one byte past the limit.
            if (filled > maxSize)
                return refuse(result, path, KVFileRead::TooLarge, maxSize);
            bytes.resize(int(std::min<qint64>(filled * 2, maxSize + 1)));
        }
        const ssize_t n = ::read(file.fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refuse(result, path, KVFileRead::Unreadable, maxSize, errno);
        if (n == 0)
            break;
        filled += n;
    }
    bytes.resize(int(filled));
    result.status = KVFileRead::Read;
    result.bytes = bytes;
    return result;
}

bool kvWriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    // Unbuffered, so that every byte the system does not take is seen here: QSaveFile renames
    // its temporary file at commit even when its own buffer could not be written out, and a
    // write that reaches the end of free space returns a short count without an error.
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = file.errorString();
    } else {
        const qint64 written = file.write(bytes);
        if (written != bytes.size()) {
            reason = file.error() != QFileDevice::NoError
                         ? file.errorString()
                         : QStringLiteral("only %1 of %2 bytes could be written").arg(std::max<qint64>(written, 0)).arg(bytes.size());
            file.cancelWriting(); // the temporary file goes with `file`
        } else if (const int syncError = syncFile(file.handle())) {
            // QSaveFile's commit does not report a failed flush to the disk: checked here.
            reason = qt_error_string(syncError);
            file.cancelWriting();
        } else if (!file.commit()) {
            reason = file.errorString();
        }
    }
    if (reason.isEmpty())
        return true;
    if (error)
        *error = reason;
    return false;
}

QString kvMoveAside(const QString &path, QString *error)
{
    // Enough names for every broken file a user could collect; past them the file stays put.
    const int maxCandidates = 100;
    const QByteArray from = QFile::encodeName(path);
    struct stat info;
    // A link in a loop that passes through its own name would lead, once moved, to the file
    // made at that name later: it is kept as the loop it was, a link to itself.
    const bool loop = ::lstat(from.constData(), &info) == 0 && S_ISLNK(info.st_mode) && linkLeadsTo(from, from);
    for (int i = 1; i <= maxCandidates; ++i) {
        const QString candidate = i == 1 ? path + QStringLiteral(".bad") : path + QStringLiteral(".bad.%1").arg(i);
        if (renameNoReplace(from, QFile::encodeName(candidate))) {
            if (loop)
                pointAtItself(QFile::encodeName(candidate));
            return candidate;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) {
            *error = QStringLiteral("%1 cannot be moved to %2: %3").arg(path, candidate, qt_error_string(errno));
            return QString();
        }
    }
    *error = QStringLiteral("%1 cannot be moved aside: the names %1.bad to %1.bad.%2 are all taken")
                 .arg(path, QString::number(maxCandidates));
    return QString();
}

void kvSetSyncFailureForTests(int errnoValue)
{
    g_syncFailure = errnoValue;
}

void kvSetNoReplaceRenameFailureForTests(int errnoValue)
{
    g_renameFailure = errnoValue;
}
