// Things that can stand where the program or the platform expects its own file (a profile, a
// world file, a settings copy, a pattern): made on demand, and described by a fingerprint that
// tells whether one survived unchanged.
#pragma once

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace kvfixtures {

enum Occupant { Malformed, Unreadable, Folder, Pipe, LinkToZero, Oversized };

// The bytes of the file at `path`, or "<unreadable>".
inline QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Writes `bytes` as the whole file at `path`, its folder made first. False when that fails.
inline bool putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline bool putOccupant(const QString &path, Occupant occupant)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    switch (occupant) {
    case Malformed:
    case Unreadable: {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write("this line is not well formed\n") < 0)
            return false;
        f.close();
        return occupant == Malformed || f.setPermissions(QFileDevice::WriteOwner);
    }
    case Folder:
        return QDir().mkpath(path + QStringLiteral("/inside")) && QFile(path + QStringLiteral("/note")).open(QIODevice::WriteOnly);
    case Pipe:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case LinkToZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Oversized: {
        // Sparse: 17 MiB on paper, a few bytes on disk.
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("[sysvars]\n") > 0 && f.resize(17 * 1024 * 1024);
    }
    }
    return false;
}

// The kind of what stands at `path` and, for a file, a hash of its bytes (read even when
// its permissions forbid it); "nothing" when nothing is there.
inline QString fingerprint(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QStringLiteral("link to ") + info.symLinkTarget();
    if (info.isDir())
        return QStringLiteral("folder of ") + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(QLatin1Char(','));
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("pipe");
    QFile f(path);
    const QFileDevice::Permissions permissions = f.permissions();
    f.setPermissions(permissions | QFileDevice::ReadOwner);
    const bool opened = f.open(QIODevice::ReadOnly);
    const QByteArray hash = QCryptographicHash::hash(opened ? f.readAll() : QByteArray(), QCryptographicHash::Sha1);
    f.close();
    f.setPermissions(permissions);
    return opened ? QStringLiteral("file %1 %2").arg(st.st_size).arg(QString::fromLatin1(hash.toHex()))
                  : QStringLiteral("unreadable file");
}

} // namespace kvfixtures
