#include "OdPublishWatch.h"

#include <QCryptographicHash>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

thread_local OdPublishWatch *t_watch = nullptr;

// Checked before the lock: a save that runs while the program ends finds no seams without waiting.
std::atomic<bool> g_seamsSet{false};
std::mutex g_seamMutex;
OdPublishSeam g_beforeCheck;
OdPublishSeam g_afterNaming;

// Bytes read at a time for a checksum.
constexpr size_t kChecksumBlock = 1u << 20;

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

OdPublishWatch::OdPublishWatch()
    : m_outer(t_watch)
{
    t_watch = this;
}

OdPublishWatch::~OdPublishWatch()
{
    t_watch = m_outer;
}

OdPublishWatch *OdPublishWatch::current()
{
    return t_watch;
}

std::string odFileChecksum(int fd)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    std::vector<char> block(kChecksumBlock);
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::string();
        if (n == 0)
            break;
        hash.addData(block.data(), int(n));
        at += n;
    }
    return hash.result().toHex().toStdString();
}

OdFileState odFileStateAt(const std::string &path, bool withChecksum)
{
    OdFileState state;
    if (!withChecksum) {
        state.exists = !path.empty() && ::stat(path.c_str(), &state.status) == 0;
        return state;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A file without the right to read it: its state without a checksum.
        state.exists = ::stat(path.c_str(), &state.status) == 0;
        return state;
    }
    struct stat after;
    state.exists = ::fstat(fd, &state.status) == 0;
    if (state.exists && S_ISREG(state.status.st_mode)) {
        state.checksum = odFileChecksum(fd);
        // A file written while it was read has no checksum of one content.
        OdFileState later;
        later.exists = ::fstat(fd, &after) == 0;
        later.status = after;
        if (!odUnchangedFile(state, later))
            state.checksum.clear();
    }
    ::close(fd);
    return state;
}

bool odUnchangedFile(const OdFileState &then, const OdFileState &now)
{
    const struct stat &a = then.status;
    const struct stat &b = now.status;
    return then.exists && now.exists && a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && sameTime(a.st_mtim, b.st_mtim) && sameTime(a.st_ctim, b.st_ctim);
}

bool odSameContent(const OdFileState &then, const OdFileState &now)
{
    return then.exists && now.exists && then.status.st_size == now.status.st_size && !then.checksum.empty()
           && then.checksum == now.checksum;
}

void odSetPublishSeamsForTests(OdPublishSeam beforeCheck, OdPublishSeam afterNaming)
{
    std::lock_guard<std::mutex> lock(g_seamMutex);
    g_beforeCheck = std::move(beforeCheck);
    g_afterNaming = std::move(afterNaming);
    g_seamsSet = g_beforeCheck || g_afterNaming;
}

void odRunPublishSeam(bool afterNaming, const std::string &target)
{
    if (!g_seamsSet)
        return;
    OdPublishSeam seam;
    {
        std::lock_guard<std::mutex> lock(g_seamMutex);
        seam = afterNaming ? g_afterNaming : g_beforeCheck;
    }
    if (seam)
        seam(target);
}
