/*
 * Builds a file's identity (device, inode, size, times, mode, owner, group, links, optional
 * checksum) from a path, a descriptor or a stat record. Records are then compared to tell the same
 * file, an unchanged file and the same bytes apart, and their differences are worded for the user.
 * Paths are resolved by following links with readlink, so a dangling last link still yields a
 * path. Capability checks through capget decide which owner and group changes are reported and
 * whether a sticky folder blocks replacing another user's file.
 */
#include "ConsoleFileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <OdPublishWatch.h>

#include <algorithm>
#include <climits>
#include <vector>
#include <linux/capability.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Links followed before a chain is taken for a loop (the system's own limit).
constexpr int kMaxLinkHops = 40;

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the capability `capability` is in this process's effective set (root has them all).
bool hasCapability(int capability)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // If capget fails, only an effective uid of 0 counts as holding the capability.
    if (::syscall(SYS_capget, &header, data) != 0)
        return ::geteuid() == 0;
    // CAP_TO_INDEX picks the 32-bit word of the version-3 data that holds the bit, and CAP_TO_MASK
    // picks the bit in it.
    return (data[CAP_TO_INDEX(capability)].effective & CAP_TO_MASK(capability)) != 0;
}

// Whether this process may replace and remove other users' files in sticky folders.
bool overridesStickyFolders()
{
    return hasCapability(CAP_FOWNER);
}

// Whether this process may give a file to another user.
bool mayGiveFilesAway()
{
    return hasCapability(CAP_CHOWN);
}

// Whether `gid` is a group of this process, which the owner of a file may give it.
bool isOwnGroup(gid_t gid)
{
    if (gid == ::getegid())
        return true;
    // The first call only counts the supplementary groups. A count of 0 or an error, or a second
    // call that returns another count, gives false.
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(count > 0 ? count : 0));
    return count > 0 && ::getgroups(count, groups.data()) == count
           && std::find(groups.begin(), groups.end(), gid) != groups.end();
}

QString userName(uid_t uid)
{
    struct passwd entry;
    struct passwd *found = nullptr;
    char buffer[4096];
    // With no entry, or a buffer too small, the numeric id is used, so the name is never empty.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid)
{
    struct group entry;
    struct group *found = nullptr;
    char buffer[16384];
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

FileIdentity identityOf(const struct stat &status)
{
    FileIdentity identity;
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modified = status.st_mtim;
    identity.changed = status.st_ctim;
    identity.mode = status.st_mode;
    identity.owner = status.st_uid;
    identity.group = status.st_gid;
    identity.links = status.st_nlink;
    return identity;
}

} // namespace

FileIdentity fileIdentity(const QString &path)
{
    // An empty path gives a non-existing identity without touching the file system.
    return path.isEmpty() ? FileIdentity() : fileIdentityAt(QFile::encodeName(path).toStdString());
}

FileIdentity fileIdentityAt(const std::string &path, off_t checksumSize)
{
    const OdFileState state = odFileStateAt(path, checksumSize);
    if (!state.exists)
        return FileIdentity();
    FileIdentity identity = identityOf(state.status);
    identity.checksum = state.checksum;
    return identity;
}

FileIdentity fileIdentity(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 ? identityOf(status) : FileIdentity();
}

FileIdentity fileIdentity(const struct stat &status)
{
    return identityOf(status);
}

bool sameFile(const FileIdentity &a, const FileIdentity &b)
{
    // Two non-existing identities are never the same file, although their zero device and inode
    // match.
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

bool unchangedFile(const FileIdentity &recorded, const FileIdentity &now)
{
    // The change time also moves on chmod, chown or a new link, which leave the size and mtime as
    // they were.
    return sameFile(recorded, now) && recorded.size == now.size && sameTime(recorded.modified, now.modified)
           && sameTime(recorded.changed, now.changed);
}

bool sameContent(const FileIdentity &recorded, const FileIdentity &now)
{
    // Without a recorded checksum, content is never judged the same. Inode and times are not
    // compared.
    return recorded.exists && now.exists && recorded.size == now.size && !recorded.checksum.empty()
           && recorded.checksum == now.checksum;
}

QString describeKind(const FileIdentity &now)
{
    if (!now.exists || S_ISREG(now.mode))
        return QString();
    if (S_ISFIFO(now.mode))
        return QObject::tr("a pipe (FIFO)");
    if (S_ISDIR(now.mode))
        return QObject::tr("a folder");
    if (S_ISCHR(now.mode) || S_ISBLK(now.mode))
        return QObject::tr("a device");
    if (S_ISSOCK(now.mode))
        return QObject::tr("a socket");
    return QObject::tr("something that is no file");
}

QString describeChange(const FileIdentity &recorded, const FileIdentity &now)
{
    if (!now.exists)
        return QObject::tr("nothing is at its name");
    // Told whatever its inode number: a freed number is given to a pipe as well.
    const QString kind = describeKind(now);
    if (!kind.isEmpty())
        return QObject::tr("%1 is at its name").arg(kind);
    // The caller is taken to have found the file changed already: a regular file on the same inode
    // is reported as rewritten.
    if (!sameFile(recorded, now))
        return QObject::tr("another file is at its name");
    return QObject::tr("its content was rewritten");
}

QString describeMetadataChange(const FileIdentity &recorded, const FileIdentity &now)
{
    QStringList changes;
    if (!recorded.exists || !now.exists)
        return QString();
    // Only the permission, setuid, setgid and sticky bits are compared. For example, 0100644
    // against 0100664 gives "its mode is 0664 (it was 0644)".
    if ((recorded.mode & 07777) != (now.mode & 07777))
        changes << QObject::tr("its mode is %1 (it was %2)")
                       .arg(QString::number(now.mode & 07777, 8).rightJustified(4, QLatin1Char('0')),
                            QString::number(recorded.mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
    // The saved file is this user's own unless this process may give files away.
    const bool givesAway = mayGiveFilesAway();
    // Without CAP_CHOWN, an owner change is reported only when the new owner is this process's
    // effective user, and a group change only when the new group is one of its groups.
    if (recorded.owner != now.owner && (givesAway || now.owner == ::geteuid()))
        changes << QObject::tr("its owner is %1 (it was %2)").arg(userName(now.owner), userName(recorded.owner));
    if (recorded.group != now.group && (givesAway || isOwnGroup(now.group)))
        changes << QObject::tr("its group is %1 (it was %2)").arg(groupName(now.group), groupName(recorded.group));
    return changes.join(QStringLiteral(", "));
}

bool nameIsTaken(const QString &path)
{
    struct stat status;
    // lstat does not follow a last link, so a dangling link still counts as taken.
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QString linkDestination(const QString &path)
{
    struct stat status;
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return QString();
    return resolvedPath(path);
}

QString resolvedPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // Each round makes the folder part canonical and then reads the last name as a link. After
    // kMaxLinkHops + 1 rounds, the current path is returned as it stands.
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
        // readlink fails on a non-link or a missing name, which ends the walk at that name. A
        // result that fills the whole buffer may be cut short, so it ends the walk too.
        if (length < 0 || length >= target.size())
            return current;
        target.truncate(int(length));
        // A relative target is taken from the link's own folder: /d/a leading to ../b gives /b.
        current = QDir::cleanPath(QDir(QFileInfo(current).path()).absoluteFilePath(QFile::decodeName(target)));
    }
    return current;
}

bool othersFileInStickyFolder(const QString &path, QString *folder, QString *owner)
{
    // The file a save replaces is the one the links lead to, in its own folder.
    const QString target = resolvedPath(path);
    const QString parent = QFileInfo(target).path();
    struct stat file;
    struct stat directory;
    if (target.isEmpty() || ::lstat(QFile::encodeName(target).constData(), &file) != 0
        || ::stat(QFile::encodeName(parent).constData(), &directory) != 0)
        return false;
    const uid_t self = ::geteuid();
    // The sticky bit blocks only when the file's owner, the folder's owner and a CAP_FOWNER holder
    // are all someone else. Any one of these makes the answer false.
    if (!(directory.st_mode & S_ISVTX) || file.st_uid == self || directory.st_uid == self || overridesStickyFolders())
        return false;
    if (folder)
        *folder = parent;
    if (owner)
        *owner = userName(file.st_uid);
    return true;
}
