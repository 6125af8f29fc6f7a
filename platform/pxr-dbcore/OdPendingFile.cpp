#include "OdPendingFile.h"
#include "OdPublishWatch.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> g_syncFault{0};
std::atomic<int> g_temporaryFault{0};
std::atomic<int> g_unnamedFault{0};
std::atomic<int> g_renameFault{0};
std::atomic<int> g_closeFault{0};

constexpr size_t kHiddenBaseBytes = 200;
// How many hidden files of one name one user's writers may have at once: each takes the first
// free place, so that what a killed writer left is found again by its name alone.
constexpr int kHiddenPlaces = 16;

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The hidden name of place `place` beside `target`, without the folder:
// ".<target's name>.~quadrel-<user id>-<place>", the name cut to 200 bytes (on a
// character's boundary) to keep within the system's limit of a name. The mark
// "~quadrel-" is this program's alone: no file of another program (a backup's
// ".plan.dxf.before", a sync tool's ".plan.dxf.A6sTVV") ever has such a name.
std::string hiddenBaseName(const std::string &target, int place)
{
    const size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > kHiddenBaseBytes) {
        size_t cut = kHiddenBaseBytes;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xc0) == 0x80)
            --cut;
        base.resize(cut);
    }
    return "." + base + ".~quadrel-" + std::to_string(::geteuid()) + "-" + std::to_string(place);
}

// The same with the target's folder.
std::string hiddenName(const std::string &target, int place)
{
    const size_t slash = target.rfind('/');
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + hiddenBaseName(target, place);
}

// The file a pending file holds is locked (flock) while it lives: a hidden file
// of a target's name that nobody holds was left by a writer that was killed.
// Takes the lock of the file open as `fd`; false when another holds it.
bool holdAsPending(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            return errno != EWOULDBLOCK && errno != EAGAIN; // a file system without locks: nothing to tell
    }
    return true;
}

// Removes the hidden files of `target`'s name that no living writer holds: each
// left by a write killed before the file took its name. Only the places of this
// user's names are looked at (never a listing of the folder, so that a save costs
// the same in a folder of any size), and only regular files of this user are
// removed, while this process holds their lock.
void removeLeftHiddenFiles(const std::string &target)
{
    const int folderFd = ::open(folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    for (int place = 0; place < kHiddenPlaces; ++place) {
        const std::string name = hiddenBaseName(target, place);
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        struct stat named;
        // Checked while locked: the very file opened still has the name.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            ::unlinkat(folderFd, name.c_str(), 0);
        ::close(fd);
    }
    ::close(folderFd);
}

// The check of a close: closing a second descriptor of the file reports what
// the file system could not write, as closing the last one would, while the
// file stays open (and held) until it has its name. Answers 0 or the errno.
int checkClose(int fd)
{
    if (const int fault = g_closeFault.load())
        return fault;
    const int second = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (second < 0)
        return errno;
    return ::close(second) == 0 || errno == EINTR ? 0 : errno;
}

// Whether an unnamed file can be given a name later: through /proc/self/fd.
bool unnamedFilesCanBeNamed()
{
    return ::access("/proc/self/fd", X_OK) == 0;
}

// Gives the unnamed file open as `fd` the name `to`; fails with EEXIST when the name is taken.
int linkUnnamed(int fd, const std::string &to)
{
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
    if (error == EEXIST)
        return error;
    // Without /proc the descriptor itself serves (a right that not every process has).
    if (::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    return error;
}

// Makes a rename or link of a name in `folder` last through a crash.
void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

int odPublishNoReplace(const std::string &from, const std::string &to)
{
    const int fault = g_renameFault.load();
    if (fault == 0 && ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = fault ? fault : errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    // A file system without that rename: a second name fails when the name is
    // taken, in one step, where a test followed by a rename would leave a moment
    // in which another file could take the name and then be replaced.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

int odSyncFile(int fd)
{
    if (const int fault = g_syncFault.load())
        return fault;
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

void odSetFileFaultsForTests(const OdFileFaults &faults)
{
    g_syncFault = faults.sync;
    g_temporaryFault = faults.temporaryFile;
    g_unnamedFault = faults.unnamedFile;
    g_renameFault = faults.noReplaceRename;
    g_closeFault = faults.close;
}

OdPendingFile::~OdPendingFile()
{
    discard();
}

int OdPendingFile::create(const std::string &target, mode_t mode)
{
    discard();
    if (const int fault = g_temporaryFault.load()) {
        errno = fault;
        return -1;
    }
    // What a killed write of this name left is removed first.
    removeLeftHiddenFiles(target);
    if (unnamedFilesCanBeNamed()) {
        const int unnamedFault = g_unnamedFault.load();
        const int fd = unnamedFault ? (errno = unnamedFault, -1)
                                    : ::open(folderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Held from the start: it may get a hidden name before it gets the target's.
            holdAsPending(fd);
            m_fd = fd;
            m_target = target;
            return fd;
        }
        // Refused by file systems without unnamed files (and by old systems as a folder opened for writing).
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return -1;
    }
    for (int place = 0; place < kHiddenPlaces; ++place) {
        std::string name = hiddenName(target, place);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return -1;
        if (fd < 0)
            continue;
        // Another writer's clean-up may have taken the new file for a left one
        // between its making and its lock: then it is made again.
        struct stat opened;
        struct stat named;
        if (holdAsPending(fd) && ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0
            && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
            m_fd = fd;
            m_target = target;
            m_hidden = std::move(name);
            return fd;
        }
        ::close(fd);
    }
    // Every place is taken by a writer of this name that still runs.
    errno = EBUSY;
    return -1;
}

int OdPendingFile::publish(bool sync)
{
    return finish(sync, false);
}

int OdPendingFile::replace(bool sync)
{
    return finish(sync, true);
}

int OdPendingFile::finish(bool sync, bool replacing)
{
    if (m_fd < 0)
        return EBADF;
    int error = sync ? odSyncFile(m_fd) : 0;
    if (!error)
        error = checkClose(m_fd);
    // The writer's last look at the name before the file takes it.
    OdPublishWatch *watch = OdPublishWatch::current();
    if (!error) {
        odRunPublishSeam(false, m_target);
        if (watch)
            error = watch->beforePublish(m_target, m_fd, replacing);
    }
    bool published = false;
    if (!error && m_hidden.empty()) {
        // Named only now that it is complete: straight under the target's name
        // where nothing may be replaced, else under a hidden name for the rename,
        // which follows at once.
        if (!replacing) {
            error = linkUnnamed(m_fd, m_target);
            published = error == 0;
        } else {
            for (int place = 0; place < kHiddenPlaces; ++place) {
                std::string name = hiddenName(m_target, place);
                error = linkUnnamed(m_fd, name);
                if (error == 0)
                    m_hidden = std::move(name);
                if (error != EEXIST)
                    break;
            }
            if (error == EEXIST)
                error = EBUSY; // every place is taken by a writer of this name that still runs
        }
    }
    if (!error && !published && !m_hidden.empty()) {
        if (replacing)
            error = ::rename(m_hidden.c_str(), m_target.c_str()) == 0 ? 0 : errno;
        else
            error = odPublishNoReplace(m_hidden, m_target);
        if (!error)
            m_hidden.clear(); // it is the target now
    }
    if (error && !m_hidden.empty())
        ::unlink(m_hidden.c_str());
    if (!error) {
        odRunPublishSeam(true, m_target);
        if (watch)
            watch->published(m_target, m_fd);
    }
    // The file was checked as closing would check it; the lock goes with it.
    ::close(m_fd);
    m_fd = -1;
    if (!error && sync)
        syncFolder(folderOf(m_target));
    clear();
    return error;
}

void OdPendingFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_hidden.empty())
        ::unlink(m_hidden.c_str());
    m_fd = -1;
    clear();
}

void OdPendingFile::clear()
{
    m_target.clear();
    m_hidden.clear();
}
