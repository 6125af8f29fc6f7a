#include "WholeFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WholeFile", text);
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return tr("is a folder, not a file");
    if (S_ISFIFO(mode))
        return tr("is a pipe, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return tr("is a device, not a file");
    return tr("is not a regular file");
}

QString refusal(const QString &path, const QString &reason)
{
    return QStringLiteral("%1: %2").arg(path, reason);
}

QString tooLarge(const QString &path, qint64 maxSize)
{
    return refusal(path, tr("is larger than %1 bytes").arg(maxSize));
}

QString unreadable(const QString &path, const QString &reason)
{
    return refusal(path, tr("cannot be read: %1").arg(reason));
}

// Closes a descriptor on every way out.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Resources are part of the program: read through Qt, still bounded.
bool readResource(const QString &path, QByteArray *bytes, QString *error, qint64 maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = unreadable(path, file.errorString());
        return false;
    }
    if (file.size() > maxSize) {
        *error = tooLarge(path, maxSize);
        return false;
    }
    *bytes = file.readAll();
    return true;
}

} // namespace

bool readWholeFile(const QString &path, QByteArray *bytes, QString *error, qint64 maxSize)
{
    QString ignored;
    if (!error)
        error = &ignored;
    bytes->clear();
    if (path.startsWith(QLatin1Char(':')))
        return readResource(path, bytes, error, maxSize);

    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    // Checked before opening, so that no device is ever opened ...
    if (::stat(native.constData(), &info) != 0) {
        *error = unreadable(path, qt_error_string(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = refusal(path, kindOf(info.st_mode));
        return false;
    }
    if (info.st_size > maxSize) {
        *error = tooLarge(path, maxSize);
        return false;
    }
    // ... and again on what was opened, since the name may have been replaced meanwhile;
    // opening without blocking keeps a pipe put there in between from holding the program.
    Descriptor file{::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0) {
        *error = unreadable(path, qt_error_string(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = refusal(path, kindOf(info.st_mode));
        return false;
    }
    // Read up to one byte past the limit, so that a file grown since it was measured is seen.
    QByteArray content(int(std::min<qint64>(info.st_size, maxSize) + 1), Qt::Uninitialized);
    qint64 filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (filled > maxSize) {
                *error = tooLarge(path, maxSize);
                return false;
            }
            content.resize(int(std::min<qint64>(filled * 2, maxSize + 1)));
        }
        const ssize_t n = ::read(file.fd, content.data() + filled, size_t(content.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = unreadable(path, qt_error_string(errno));
            return false;
        }
        if (n == 0)
            break;
        filled += n;
    }
    content.resize(int(filled));
    *bytes = content;
    return true;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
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
                         : tr("only %1 of %2 bytes could be written").arg(std::max<qint64>(written, 0)).arg(bytes.size());
            file.cancelWriting(); // the temporary file goes with `file`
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
