/*
 * Supplies the checksums and file snapshots that a save compares. OdChecksum hashes bytes with
 * 128-bit XXH3, keyed by a per-process secret. odFileChecksum and odFileStateAt take a file's
 * state on disk, and odUnchangedFile and odSameContent compare two states. OdPublishWatch and
 * OdReadChecksum each form a per-thread stack: the constructor pushes the object and the
 * destructor restores the outer one. Objects must therefore die in reverse order, on the thread
 * that made them. Test seams are held under a mutex and copied out before they are called.
 */
#include "OdPublishWatch.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <time.h>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace {

thread_local OdPublishWatch *t_watch = nullptr;
thread_local OdReadChecksum *t_readChecksum = nullptr;

// Checked before the lock: a save that runs while the program ends finds no seams without waiting.
std::atomic<bool> g_seamsSet{false};
// Guards the three seams. odRunPublishSeam copies one out under the lock and calls it after
// unlocking, so a seam may set the seams itself without deadlock.
std::mutex g_seamMutex;
OdPublishSeam g_beforeCheck;
OdPublishSeam g_afterNaming;
OdPublishSeam g_renamed;

// Bytes read at a time for a checksum.
constexpr size_t kChecksumBlock = 1u << 20;

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

namespace {

// The secret of this process's checksums, drawn once.
const unsigned char *checksumSecret()
{
    // 192 bytes, the size handed to XXH3_128bits_reset_withSecret.
    static unsigned char secret[192];
    static std::once_flag drawn;
    std::call_once(drawn, [] {
        size_t got = 0;
        while (got < sizeof secret) {
            const ssize_t n = ::getrandom(secret + got, sizeof secret - got, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // A failing or empty read ends the loop. The fallback below then overwrites the whole
            // secret.
            if (n <= 0)
                break;
            got += size_t(n);
        }
        // Without the system's random bytes, the clock and the process id serve: still no fixed secret.
        if (got < sizeof secret) {
            timespec now = {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            const XXH64_hash_t seed = XXH64_hash_t(now.tv_nsec) ^ (XXH64_hash_t(now.tv_sec) << 20) ^ XXH64_hash_t(::getpid());
            XXH3_generateSecret_fromSeed(secret, seed);
        }
    });
    return secret;
}

} // namespace

struct OdChecksum::State
{
    XXH3_state_t *hash = XXH3_createState();
    ~State() { XXH3_freeState(hash); }
};

OdChecksum::OdChecksum()
    : m_state(new State)
{
    reset();
}

OdChecksum::~OdChecksum() = default;

void OdChecksum::add(const void *data, size_t count)
{
    // m_size counts every byte added. OdPendingFile compares it with the file's size before
    // trusting the checksum.
    m_size += count;
    XXH3_128bits_update(m_state->hash, data, count);
}

void OdChecksum::reset()
{
    // Every checksum in the process starts from the same secret, so equal bytes give equal results
    // within one run but not across runs.
    XXH3_128bits_reset_withSecret(m_state->hash, checksumSecret(), 192);
    m_size = 0;
}

std::string OdChecksum::result() const
{
    const XXH128_hash_t hash = XXH3_128bits_digest(m_state->hash);
    char text[33];
    // High half first, 32 hex digits in all: high 0x1 and low 0x2 give fifteen zeros, 1, fifteen
    // zeros, 2.
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(hash.high64),
                  static_cast<unsigned long long>(hash.low64));
    return text;
}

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

OdReadChecksum::OdReadChecksum()
    : m_outer(t_readChecksum)
{
    t_readChecksum = this;
}

OdReadChecksum::~OdReadChecksum()
{
    t_readChecksum = m_outer;
}

OdReadChecksum *OdReadChecksum::current()
{
    return t_readChecksum;
}

void OdReadChecksum::begin(bool fromStart)
{
    // The checksum stands only for a single stream read from its start. A second stream, or a
    // start elsewhere, makes result() empty.
    ++m_streams;
    m_fromStart = fromStart;
}

void OdReadChecksum::add(const void *data, size_t count)
{
    if (m_streams == 1 && m_fromStart)
        m_checksum.add(data, count);
}

std::string OdReadChecksum::result() const
{
    return m_streams == 1 && m_fromStart ? m_checksum.result() : std::string();
}

std::string odFileChecksum(int fd, off_t size)
{
    if (size < 0)
        return std::string();
    OdChecksum checksum;
    // The buffer is the file's size up to 1 MiB. A size of 0 skips the loop and gives the checksum
    // of no bytes.
    std::vector<char> block(size_t(std::min<off_t>(size, off_t(kChecksumBlock))));
    for (off_t at = 0; at < size;) {
        const ssize_t n = ::pread(fd, block.data(), size_t(std::min<off_t>(size - at, off_t(block.size()))), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::string(); // unreadable, or shorter than it was
        checksum.add(block.data(), size_t(n));
        at += n;
    }
    return checksum.result();
}

OdFileState odFileStateAt(const std::string &path, off_t checksumSize)
{
    OdFileState state;
    if (path.empty())
        return state;
    state.exists = ::stat(path.c_str(), &state.status) == 0;
    // Only a regular file of the size compared with is opened: never a pipe, a
    // device or a file of another size, which differ from the record anyway.
    if (!state.exists || checksumSize < 0 || !S_ISREG(state.status.st_mode) || state.status.st_size != checksumSize)
        return state;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return state; // a file without the right to read it: its state without a checksum
    OdFileState opened;
    opened.exists = ::fstat(fd, &opened.status) == 0;
    // Checked again after opening, since the name may have passed to another file between stat and
    // open.
    if (opened.exists && S_ISREG(opened.status.st_mode) && opened.status.st_size == checksumSize) {
        state = opened;
        state.checksum = odFileChecksum(fd, checksumSize);
        // A file written while it was read has no checksum of one content.
        OdFileState later;
        later.exists = ::fstat(fd, &later.status) == 0;
        // A file written during the read changes its size, mtime or ctime, and then its checksum
        // is dropped.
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
    // An empty checksum never matches, so states taken without one never count as the same
    // content: unreadable, of another size, or changed while read.
    return then.exists && now.exists && then.status.st_size == now.status.st_size && !then.checksum.empty()
           && then.checksum == now.checksum;
}

void odSetPublishSeamsForTests(OdPublishSeam beforeCheck, OdPublishSeam afterNaming, OdPublishSeam renamed)
{
    std::lock_guard<std::mutex> lock(g_seamMutex);
    g_beforeCheck = std::move(beforeCheck);
    g_afterNaming = std::move(afterNaming);
    g_renamed = std::move(renamed);
    // Lets odRunPublishSeam return without locking while no seam is set.
    g_seamsSet = g_beforeCheck || g_afterNaming || g_renamed;
}

void odRunPublishSeam(OdPublishMoment moment, const std::string &target)
{
    if (!g_seamsSet)
        return;
    OdPublishSeam seam;
    {
        std::lock_guard<std::mutex> lock(g_seamMutex);
        seam = moment == OdPublishMoment::BeforeCheck ? g_beforeCheck
               : moment == OdPublishMoment::Renamed   ? g_renamed
                                                      : g_afterNaming;
    }
    if (seam)
        seam(target);
}
