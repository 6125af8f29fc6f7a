#include "OdPendingFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> g_syncFault{0};
std::atomic<int> g_temporaryFault{0};
std::atomic<int> g_unnamedFault{0};
std::atomic<int> g_renameFault{0};

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside `target` that is new with high likelihood:
// ".<target's name>.XXXXXX", the name cut to 200 bytes (on a character's
// boundary) to keep within the system's limit of a name.
std::string hiddenName(const std::string &target)
{
    const size_t slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.size() > 200) {
        size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xc0) == 0x80)
            --cut;
        base.resize(cut);
    }
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        static std::atomic<unsigned> counter{0};
        unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761u ^ static_cast<unsigned long>(std::time(nullptr))
                             ^ (counter++ * 40503u);
        for (unsigned char &byte : random) {
            byte = static_cast<unsigned char>(seed);
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            byte ^= static_cast<unsigned char>(seed >> 33);
        }
    }
    std::string name = prefix + "." + base + ".";
    for (unsigned char byte : random)
        name += letters[byte % (sizeof letters - 1)];
    return name;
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
    if (unnamedFilesCanBeNamed()) {
        const int unnamedFault = g_unnamedFault.load();
        const int fd = unnamedFault ? (errno = unnamedFault, -1)
                                    : ::open(folderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_fd = fd;
            m_target = target;
            return fd;
        }
        // Refused by file systems without unnamed files (and by old systems as a folder opened for writing).
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = hiddenName(target);
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            m_fd = fd;
            m_target = target;
            m_hidden = std::move(name);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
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
    bool published = false;
    struct stat own = {};
    if (!error && m_hidden.empty()) {
        // Named only now that it is complete: straight under the target's name
        // where nothing may be replaced, else under a hidden name for the rename.
        if (!replacing) {
            ::fstat(m_fd, &own);
            error = linkUnnamed(m_fd, m_target);
            published = error == 0;
        } else {
            for (int attempt = 0; attempt < 100; ++attempt) {
                std::string name = hiddenName(m_target);
                error = linkUnnamed(m_fd, name);
                if (error == 0)
                    m_hidden = std::move(name);
                if (error != EEXIST)
                    break;
            }
        }
    }
    if (::close(m_fd) != 0 && !error && errno != EINTR)
        error = errno;
    m_fd = -1;
    if (published && error) {
        // The name was given, but the file did not close well: take it back
        // while it is still this write's file.
        struct stat now;
        if (::lstat(m_target.c_str(), &now) == 0 && now.st_dev == own.st_dev && now.st_ino == own.st_ino)
            ::unlink(m_target.c_str());
    }
    if (!error && !published && !m_hidden.empty()) {
        if (replacing)
            error = ::rename(m_hidden.c_str(), m_target.c_str()) == 0 ? 0 : errno;
        else
            error = odPublishNoReplace(m_hidden, m_target);
    }
    if (error) {
        if (!m_hidden.empty())
            ::unlink(m_hidden.c_str());
    } else if (sync) {
        syncFolder(folderOf(m_target));
    }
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
