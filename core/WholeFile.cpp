/*
 * Reads and writes whole files for the program and words every refusal as "<path>: <reason>".
 * Resource paths go through QFile, with the size checked after opening. Other paths go to the
 * platform's checked reader, whose status and reason pick the message. A write is handed whole to
 * the platform's atomic writer.
 */
#include "WholeFile.h"

#include <KVFile.h>

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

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

// Resources are part of the program: read through Qt, still bounded.
bool readResource(const QString &path, QByteArray *bytes, QString *error, qint64 maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = unreadable(path, file.errorString());
        return false;
    }
    // The size is known only after opening, so an oversized resource is opened and then refused
    // without being read.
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
    // A null error pointer is allowed: messages go to a local and are dropped.
    QString ignored;
    if (!error)
        error = &ignored;
    // Cleared first, so every false return leaves bytes empty.
    bytes->clear();
    if (path.startsWith(QLatin1Char(':')))
        return readResource(path, bytes, error, maxSize);

    // The platform's checked reader does the reading; the messages are the application's own.
    const KVFileRead read = kvReadRegularFile(path, maxSize);
    if (read.status == KVFileRead::Read) {
        *bytes = read.bytes;
        return true;
    }
    // Only a file that is not regular and one that is too large get their own wording; any other
    // reason uses the system's text for systemError.
    if (read.reason == KVFileRead::NotRegular)
        *error = refusal(path, kindOf(read.fileMode));
    else if (read.reason == KVFileRead::TooLarge)
        *error = tooLarge(path, maxSize);
    else // missing or failed
        *error = unreadable(path, qt_error_string(read.systemError));
    return false;
}

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    return kvWriteFileAtomically(path, bytes, error);
}
