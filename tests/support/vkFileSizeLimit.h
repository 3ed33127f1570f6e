// A lowered file-size limit, so that writes fail as they do on a full disk.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace qtest
{
// While it lives, writes past nBytes fail with an error instead of ending
// the process (its file-size signal is ignored); the old limit and signal
// handler come back when it goes.
class tcFileSizeLimit
{
public:
    explicit tcFileSizeLimit(rlim_t nBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_Old);
        m_pOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = m_Old;
        limited.rlim_cur = nBytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~tcFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_Old);
        std::signal(SIGXFSZ, m_pOldHandler);
    }
    tcFileSizeLimit(const tcFileSizeLimit&) = delete;
    tcFileSizeLimit& operator=(const tcFileSizeLimit&) = delete;

private:
    struct rlimit m_Old;
    void (*m_pOldHandler)(int) = nullptr;
};
}
