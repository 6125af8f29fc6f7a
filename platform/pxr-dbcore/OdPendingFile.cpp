#include "OdPendingFile.h"
#include "OdPublishWatch.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<int> g_syncFault{0};
std::atomic<int> g_temporaryFault{0};
std::atomic<int> g_unnamedFault{0};
std::atomic<int> g_renameFault{0};
std::atomic<int> g_closeFault{0};
std::atomic<int> g_randomFault{0};

constexpr size_t kHiddenBaseBytes = 200;
// How many hidden files of one name one user's writers may have at once: each takes the first
// free place, so that what a killed writer left is found again by its name alone.
constexpr int kHiddenPlaces = 16;
// Unpredictable names tried before a save gives up, where other users' files take the places.
constexpr int kRandomNameTries = 8;

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The start of the hidden names beside `target`, without the folder:
// ".<target's name>.~quadrel-<user id>-", the name cut to 200 bytes (on a
// character's boundary) to keep within the system's limit of a name. The mark
// "~quadrel-" is this program's alone: no file of another program (a backup's
// ".plan.dxf.before", a sync tool's ".plan.dxf.A6sTVV") ever has such a name.
std::string hiddenStem(const std::string &target)
{
    const size_t slash = target.rfind('/');
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > kHiddenBaseBytes) {
        size_t cut = kHiddenBaseBytes;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xc0) == 0x80)
            --cut;
        base.resize(cut);
    }
    return "." + base + ".~quadrel-" + std::to_string(::geteuid()) + "-";
}

// The hidden name of place `place` beside `target`, without the folder.
std::string hiddenBaseName(const std::string &target, int place)
{
    return hiddenStem(target) + std::to_string(place);
}

// An unpredictable hidden name beside `target`, without the folder: the stem,
// "r" and 16 random hexadecimal digits, so that another user cannot take it beforehand.
std::string randomBaseName(const std::string &target)
{
    unsigned char bytes[8] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    char digits[2 * sizeof bytes + 1];
    for (size_t i = 0; i < sizeof bytes; ++i)
        std::snprintf(digits + 2 * i, 3, "%02x", bytes[i]);
    return hiddenStem(target) + "r" + digits;
}

// A hidden name, without the folder, with the target's folder.
std::string inFolderOf(const std::string &target, const std::string &baseName)
{
    const size_t slash = target.rfind('/');
    return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + baseName;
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

// Removes the file `name` in the folder open as `folderFd` when it is a hidden
// file a writer of this user left: a regular file of this user that nobody
// holds. It is removed while this process holds its lock.
void removeIfLeft(int folderFd, const std::string &name)
{
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened;
    struct stat named;
    // Checked while locked: the very file opened still has the name.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlinkat(folderFd, name.c_str(), 0);
    ::close(fd);
}

// Removes the hidden files of `target`'s name that no living writer holds: each
// left by a write killed before the file took its name. Only the places of this
// user's names are looked at (never a listing of the folder, so that a save costs
// the same in a folder of any size).
void removeLeftHiddenFiles(const std::string &target)
{
    const int folderFd = ::open(folderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    for (int place = 0; place < kHiddenPlaces; ++place)
        removeIfLeft(folderFd, hiddenBaseName(target, place));
    ::close(folderFd);
}

// The same for the unpredictable names of `target`, which only a listing of
// the folder finds: looked for only where other users' files take the places.
void removeLeftRandomFiles(const std::string &target)
{
    const int folderFd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    const int listed = ::dup(folderFd);
    DIR *folder = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!folder) {
        if (listed >= 0)
            ::close(listed);
        ::close(folderFd);
        return;
    }
    const std::string prefix = hiddenStem(target) + "r";
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(folder)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    for (const std::string &name : names)
        removeIfLeft(folderFd, name);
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

std::string odUserName(uid_t uid)
{
    struct passwd entry;
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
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
    g_randomFault = faults.randomName;
}

OdPendingFile::~OdPendingFile()
{
    discard();
}

int OdPendingFile::create(const std::string &target, mode_t mode)
{
    discard();
    m_failure.clear();
    m_written.reset();
    m_writtenInOrder = true;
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
    m_target = target;
    int made = -1;
    const int error = takeHiddenName([&made, mode](const std::string &name) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0)
            return errno;
        // Another writer's clean-up may have taken the new file for a left one
        // between its making and its lock: then the next name is tried.
        struct stat opened;
        struct stat named;
        if (holdAsPending(fd) && ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0
            && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
            made = fd;
            return 0;
        }
        ::close(fd);
        return EEXIST;
    });
    if (error != 0 || made < 0) {
        clear();
        errno = error ? error : EBUSY;
        return -1;
    }
    m_fd = made;
    return made;
}

int OdPendingFile::takeHiddenName(const std::function<int(const std::string &name)> &make)
{
    // The first of another user's files at this user's places, with its owner.
    std::string othersFile;
    uid_t othersOwner = 0;
    for (int place = 0; place < kHiddenPlaces; ++place) {
        std::string name = inFolderOf(m_target, hiddenBaseName(m_target, place));
        const int error = make(name);
        if (error == 0) {
            m_hidden = std::move(name);
            return 0;
        }
        if (error != EEXIST)
            return error;
        struct stat taken;
        if (othersFile.empty() && ::lstat(name.c_str(), &taken) == 0 && taken.st_uid != ::geteuid()) {
            othersFile = name;
            othersOwner = taken.st_uid;
        }
    }
    const std::string first = inFolderOf(m_target, hiddenBaseName(m_target, 0));
    if (othersFile.empty()) {
        // Every place is this user's and taken: by writers of this name that still run.
        m_failure = "all " + std::to_string(kHiddenPlaces) + " hidden names a save of it is written under (\"" + first
                    + "\" to \"-" + std::to_string(kHiddenPlaces - 1)
                    + "\") are taken, by other saves of it that still run or by other files of this user";
        return EBUSY;
    }
    // Another user's files are no places of this user's: a name nobody can
    // take beforehand serves instead.
    removeLeftRandomFiles(m_target);
    int error = EEXIST;
    for (int attempt = 0; attempt < kRandomNameTries && error == EEXIST; ++attempt) {
        std::string name = inFolderOf(m_target, randomBaseName(m_target));
        const int fault = g_randomFault.load();
        error = fault ? fault : make(name);
        if (error == 0) {
            m_hidden = std::move(name);
            return 0;
        }
    }
    m_failure = "another user (" + odUserName(othersOwner) + ") has put files at the hidden names a save of it is written under, such as \""
                + othersFile + "\", and no other hidden name could be made beside it (" + std::strerror(error) + ")";
    return error;
}

int OdPendingFile::publish(bool sync)
{
    return finish(sync, false);
}

int OdPendingFile::replace(bool sync)
{
    return finish(sync, true);
}

void OdPendingFile::noteWritten(const void *data, size_t count)
{
    if (m_fd < 0 || !m_writtenInOrder)
        return;
    const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
    if (end < 0 || static_cast<unsigned long long>(end) != m_written.size() + count) {
        m_writtenInOrder = false; // written elsewhere than at its end: no checksum of the whole
        return;
    }
    m_written.add(data, count);
}

std::string OdPendingFile::writtenChecksum() const
{
    struct stat status;
    if (!m_writtenInOrder || ::fstat(m_fd, &status) != 0 || static_cast<unsigned long long>(status.st_size) != m_written.size())
        return std::string();
    return m_written.result();
}

int OdPendingFile::finish(bool sync, bool replacing)
{
    m_failure.clear();
    if (m_fd < 0)
        return EBADF;
    int error = sync ? odSyncFile(m_fd) : 0;
    if (!error)
        error = checkClose(m_fd);
    // The writer's last look at the name before the file takes it.
    OdPublishWatch *watch = OdPublishWatch::current();
    if (!error) {
        odRunPublishSeam(OdPublishMoment::BeforeCheck, m_target);
        if (watch)
            error = watch->beforePublish(m_target, m_fd, replacing, writtenChecksum());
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
            const int fd = m_fd;
            error = takeHiddenName([fd](const std::string &name) { return linkUnnamed(fd, name); });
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
        odRunPublishSeam(OdPublishMoment::Renamed, m_target);
        // The file as it took the name (its change time is the rename's).
        struct stat named = {};
        ::fstat(m_fd, &named);
        odRunPublishSeam(OdPublishMoment::AfterNaming, m_target);
        if (watch)
            watch->published(m_target, m_fd, named);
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
