#include "FileReplacement.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

// The name of user `uid` ("1234" when it has none).
std::string userName(uid_t uid)
{
    struct passwd entry;
    struct passwd *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

// The name of group `gid` ("1234" when it has none).
std::string groupName(gid_t gid)
{
    struct group entry;
    struct group *found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

// Reads a list or value of extended attributes through `read` (called with a
// buffer and its size, answering the size taken or -1): sized by a first call
// and tried again while the attribute grows meanwhile. False with errno set.
template <typename Read>
bool readAttributeBytes(std::vector<char> *bytes, Read read)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        bytes->resize(size_t(size));
        const ssize_t taken = read(bytes->data(), bytes->size());
        if (taken >= 0) {
            bytes->resize(size_t(taken));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

// Copies every extended attribute of the file open as `from` (the access control
// list, system.posix_acl_access, is one) to the file open as `to`. Answers the
// names of those that could not be copied, comma-separated; empty when all were.
std::string copyExtendedAttributes(int from, int to)
{
    std::vector<char> names;
    if (!readAttributeBytes(&names, [from](char *buffer, size_t size) { return ::flistxattr(from, buffer, size); }))
        return errno == ENOTSUP ? std::string() : std::string("(their list cannot be read)");
    names.push_back('\0'); // each name ends with one; the last surely does
    std::string failed;
    std::vector<char> value;
    std::vector<char> made;
    for (size_t at = 0; at + 1 < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (name.empty())
            continue;
        const auto reader = [&name](int fd) {
            return [fd, &name](char *buffer, size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); };
        };
        if (!readAttributeBytes(&value, reader(from))) {
            failed += (failed.empty() ? "" : ", ") + name;
            continue;
        }
        // One the new file was given as it was made (a security label, say) is not set again:
        // setting it may need a right that having it does not.
        if (readAttributeBytes(&made, reader(to)) && made == value)
            continue;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            failed += (failed.empty() ? "" : ", ") + name;
    }
    return failed;
}

} // namespace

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
    m_notKept.clear();
    const int fd = m_file.create(target, 0600);
    if (fd < 0)
        return -1;
    // The owner can be kept only with the right to give files away; the group
    // also by a member of it (the owner of the new file). The mode goes after
    // them, since changing the owner clears set-user-ID bits.
    std::string lost;
    if (::fchown(fd, owner, group) != 0) {
        // Kept the creator as owner: then the set-ID bits are not carried over.
        mode &= ~mode_t(S_ISUID | S_ISGID);
        if (owner != ::geteuid())
            lost = "its owner was " + userName(owner) + ", now it is " + userName(::geteuid());
        if (::fchown(fd, uid_t(-1), group) != 0)
            lost += (lost.empty() ? "" : "; ") + std::string("its group was ") + groupName(group) + ", now it is "
                    + groupName(::getegid());
    }
    // The access control list is among the attributes; the mode set after it
    // agrees with it (the group bits of a file with such a list are its mask).
    const std::string attributes = copyExtendedAttributes(original, fd);
    if (!attributes.empty())
        lost += (lost.empty() ? "" : "; ") + std::string("its extended attributes ") + attributes + " could not be copied";
    if (!lost.empty())
        m_notKept = "\"" + target + "\" is saved, but not all it was is kept: " + lost + ".";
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
