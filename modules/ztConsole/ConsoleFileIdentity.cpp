#include "ConsoleFileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Links followed before a chain is taken for a loop (the system's own limit).
constexpr int kMaxLinkHops = 40;

} // namespace

FileIdentity fileIdentity(const QString &path)
{
    FileIdentity identity;
    struct stat status;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return identity;
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    return identity;
}

bool sameFile(const FileIdentity &a, const FileIdentity &b)
{
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

bool nameIsTaken(const QString &path)
{
    struct stat status;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QString resolvedPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        const QFileInfo info(current);
        // The folder with the links on its own way followed.
        const QString folder = QFileInfo(info.path()).canonicalFilePath();
        if (!folder.isEmpty())
            current = QDir(folder).filePath(info.fileName());
        const QByteArray encoded = QFile::encodeName(current);
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(encoded.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size())
            return current;
        target.truncate(int(length));
        current = QDir::cleanPath(QDir(QFileInfo(current).path()).absoluteFilePath(QFile::decodeName(target)));
    }
    return current;
}
