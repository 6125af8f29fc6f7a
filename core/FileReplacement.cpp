#include "FileReplacement.h"

#include <cerrno>
#include <climits>
#include <algorithm>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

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

// Whether the extended attribute `name` is the system's to give a file: a
// security label, a file capability, an integrity hash of the old content.
bool isSystemsAttribute(const std::string &name)
{
    return name.compare(0, 9, "security.") == 0;
}

// Whether the new file must have the extended attribute `name` exactly as the old
// one had it, or not at all: the access control list and the user's own attributes.
// (A new file in a folder with a default access control list inherits that list.)
bool isKeptExactly(const std::string &name)
{
    return name == "system.posix_acl_access" || name.compare(0, 5, "user.") == 0;
}

// The names of the extended attributes of the file open as `fd`, or false with errno set.
bool attributeNames(int fd, std::vector<std::string> *names)
{
    std::vector<char> bytes;
    if (!readAttributeBytes(&bytes, [fd](char *buffer, size_t size) { return ::flistxattr(fd, buffer, size); }))
        return false;
    bytes.push_back('\0'); // each name ends with one; the last surely does
    names->clear();
    for (size_t at = 0; at + 1 < bytes.size();) {
        const std::string name(bytes.data() + at);
        at += name.size() + 1;
        if (!name.empty())
            names->push_back(name);
    }
    return true;
}

// Copies every extended attribute of the file open as `from` (the access control
// list, system.posix_acl_access, is one) to the file open as `to`, those the system
// gives aside, and removes from `to` the access control list and user attributes
// that `from` lacks. Answers the names of those that could not be copied,
// comma-separated; empty when all were. False with errno set when an access
// control list or user attribute the old file lacked cannot be removed: the new
// file would grant more than the old one did.
bool copyExtendedAttributes(int from, int to, std::string *failed)
{
    std::vector<std::string> names;
    if (!attributeNames(from, &names)) {
        if (errno != ENOTSUP)
            *failed = "(their list cannot be read)";
        return true;
    }
    std::vector<char> value;
    std::vector<char> made;
    for (const std::string &name : names) {
        if (isSystemsAttribute(name))
            continue;
        const auto reader = [&name](int fd) {
            return [fd, &name](char *buffer, size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); };
        };
        if (!readAttributeBytes(&value, reader(from))) {
            *failed += (failed->empty() ? "" : ", ") + name;
            continue;
        }
        // One the new file was given as it was made is not set again: setting it
        // may need a right that having it does not.
        if (readAttributeBytes(&made, reader(to)) && made == value)
            continue;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            *failed += (failed->empty() ? "" : ", ") + name;
    }
    std::vector<std::string> given;
    if (!attributeNames(to, &given))
        return errno == ENOTSUP;
    for (const std::string &name : given) {
        if (isKeptExactly(name) && std::find(names.begin(), names.end(), name) == names.end()
            && ::fremovexattr(to, name.c_str()) != 0 && errno != ENODATA)
            return false;
    }
    return true;
}

// The inode flags (chattr) a save carries over, each with its letter: those that
// say how the file is kept, none that the system manages itself. Immutable and
// append-only files cannot be replaced at all.
struct InodeFlag
{
    int flag;
    char letter;
};
const InodeFlag kKeptInodeFlags[] = {{FS_SECRM_FL, 's'},   {FS_UNRM_FL, 'u'},   {FS_COMPR_FL, 'c'},
                                     {FS_SYNC_FL, 'S'},    {FS_NODUMP_FL, 'd'}, {FS_NOATIME_FL, 'A'},
                                     {FS_JOURNAL_DATA_FL, 'j'}, {FS_NOTAIL_FL, 't'}, {FS_NOCOW_FL, 'C'},
                                     {FS_NOCOMP_FL, 'm'}};

// Gives the file open as `to` the inode flags of the file open as `from` that it
// lacks and the user may set. Answers the letters of those it could not set; empty
// when all were set (or the file system has no such flags).
std::string copyInodeFlags(int from, int to)
{
    int old = 0;
    int made = 0;
    if (::ioctl(from, FS_IOC_GETFLAGS, &old) != 0 || ::ioctl(to, FS_IOC_GETFLAGS, &made) != 0)
        return std::string();
    int wanted = made;
    for (const InodeFlag &kept : kKeptInodeFlags)
        wanted |= old & kept.flag;
    if (wanted == made || ::ioctl(to, FS_IOC_SETFLAGS, &wanted) == 0)
        return std::string();
    // One at a time: keep those that can be set.
    std::string failed;
    for (const InodeFlag &kept : kKeptInodeFlags) {
        if (!(old & kept.flag) || (made & kept.flag))
            continue;
        int more = made | kept.flag;
        if (::ioctl(to, FS_IOC_SETFLAGS, &more) == 0)
            made = more;
        else
            failed += kept.letter;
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
        if (mode & (S_ISUID | S_ISGID))
            lost = "its set-ID bits are cleared";
        mode &= ~mode_t(S_ISUID | S_ISGID);
        ::fchown(fd, uid_t(-1), group);
        // Named as the new file has them: in a set-group-ID folder it has the folder's group.
        struct stat made;
        if (::fstat(fd, &made) == 0) {
            if (made.st_uid != owner)
                lost = "its owner was " + odUserName(owner) + ", now it is " + odUserName(made.st_uid)
                       + (lost.empty() ? "" : "; ") + lost;
            if (made.st_gid != group)
                lost += (lost.empty() ? "" : "; ") + std::string("its group was ") + groupName(group) + ", now it is "
                        + groupName(made.st_gid);
        }
    }
    // The access control list is among the attributes; the mode set after it
    // agrees with it (the group bits of a file with such a list are its mask).
    std::string attributes;
    if (!copyExtendedAttributes(original, fd, &attributes)) {
        const int saved = errno;
        m_file.discard();
        errno = saved;
        return -1;
    }
    if (!attributes.empty())
        lost += (lost.empty() ? "" : "; ") + std::string("its extended attributes ") + attributes + " could not be copied";
    const std::string flags = copyInodeFlags(original, fd);
    if (!flags.empty())
        lost += (lost.empty() ? "" : "; ") + std::string("its inode flags ") + flags + " could not be set";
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
