#include "FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

} // namespace

FileReplacement::~FileReplacement()
{
    if (isActive()) {
        ::unlink(m_temporary.c_str());
        finish();
    }
}

std::string FileReplacement::resolveLinks(const std::string &path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) { // the kernel's own limit of links in a row
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), &link[0], link.size());
        if (n <= 0 || size_t(n) >= link.size())
            return current;
        link.resize(size_t(n));
        current = link[0] == '/' ? link : folderOf(current) + "/" + link;
    }
    return current;
}

int FileReplacement::start(const std::string &target, int original, uid_t owner, gid_t group, mode_t mode)
{
    // A hidden name beside the target, on the same file system so that the
    // rename is atomic; the base name is shortened to keep within NAME_MAX.
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = prefix + "." + base.substr(0, 200) + ".XXXXXX";
    const int fd = ::mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The owner can be kept only with the right to give files away; the mode
    // goes after it, since changing the owner clears set-user-ID bits.
    if (::fchown(fd, owner, group) != 0) {
        // Kept the creator as owner: then the set-ID bits are not carried over.
        mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    if (::fchmod(fd, mode & 07777) != 0) {
        closeKeepingErrno(fd);
        const int saved = errno;
        ::unlink(name.c_str());
        errno = saved;
        return -1;
    }
    m_target = target;
    m_temporary = name;
    m_original = original;
    return fd;
}

int FileReplacement::commit(int fd, bool sync)
{
    int error = 0;
    if (sync && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = errno;
    if (!error && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(m_temporary.c_str());
    } else if (sync) {
        // The rename itself reaches the disk with its folder.
        const int folder = ::open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    finish();
    return error;
}

void FileReplacement::abandon(int fd)
{
    ::close(fd);
    ::unlink(m_temporary.c_str());
    finish();
}

void FileReplacement::finish()
{
    ::close(m_original);
    m_original = -1;
    m_target.clear();
    m_temporary.clear();
}
