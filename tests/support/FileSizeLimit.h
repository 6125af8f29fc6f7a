// A full disk, made on demand: while a FileSizeLimit lives, writes past `limit` bytes into any
// file of this process fail with EFBIG (SIGXFSZ is ignored meanwhile instead of ending the test).
// Also a writer killed mid-write by the same limit, and whether a folder takes unnamed files.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        const bool read = getrlimit(RLIMIT_FSIZE, &m_saved) == 0;
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit reduced = m_saved;
        reduced.rlim_cur = limit;
        m_set = read && setrlimit(RLIMIT_FSIZE, &reduced) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Whether the limit holds (the system took it).
    bool isSet() const { return m_set; }

private:
    rlimit m_saved;
    void (*m_handler)(int);
    bool m_set = false;
};

// A writer killed in the middle of its write: runs `work` in a child process that the system
// ends on the spot at its first write past `limit` bytes (SIGXFSZ, whose default action ends the
// process without any clean-up, as a kill does). Answers the child's wait status, -1 when no
// child could be made.
inline int runKilledPastFileSize(rlim_t limit, const std::function<void()> &work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit small = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &small);
        work();
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child ? status : -1;
}

// Whether the file system of `folder` makes unnamed files, without which a killed writer
// leaves its hidden temporary file behind.
inline bool makesUnnamedFiles(const char *folder)
{
    const int fd = ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
