#include "FileReplacement.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string FileReplacement::folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

FileReplacement::~FileReplacement()
{
    abandon();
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

int FileReplacement::startNew(const std::string &target)
{
    finish();
    return m_file.create(target, 0666);
}

int FileReplacement::start(const std::string &target, int original, uid_t owner, gid_t group, mode_t mode)
{
    finish();
    const int fd = m_file.create(target, 0600);
    if (fd < 0)
        return -1;
    // The owner can be kept only with the right to give files away; the mode
    // goes after it, since changing the owner clears set-user-ID bits.
    if (::fchown(fd, owner, group) != 0) {
        // Kept the creator as owner: then the set-ID bits are not carried over.
        mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    if (::fchmod(fd, mode & 07777) != 0) {
        const int saved = errno;
        m_file.discard();
        errno = saved;
        return -1;
    }
    m_original = original;
    return fd;
}

int FileReplacement::commit(bool sync)
{
    const int error = m_original >= 0 ? m_file.replace(sync) : m_file.publish(sync);
    finish();
    return error;
}

void FileReplacement::abandon()
{
    m_file.discard();
    finish();
}

void FileReplacement::finish()
{
    if (m_original >= 0)
        ::close(m_original);
    m_original = -1;
}
