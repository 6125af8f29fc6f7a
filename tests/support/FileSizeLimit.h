// A full disk, made on demand: while a FileSizeLimit lives, writes past `limit` bytes into any
// file of this process fail with EFBIG (SIGXFSZ is ignored meanwhile instead of ending the test).
#pragma once

#include <csignal>
#include <sys/resource.h>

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
