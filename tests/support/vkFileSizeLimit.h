// A lowered file-size limit, so that writes fail as they do on a full disk.
#pragma once

#include <csignal>
#include <sys/resource.h>
#include <sys/types.h>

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

// While it lives, the file-size signal is ignored here and in every program
// started meanwhile (an ignored signal stays ignored across exec), so that
// such a program can be given a limit of its own.
class tcFileSizeSignalIgnored
{
public:
    tcFileSizeSignalIgnored() : m_pOldHandler(std::signal(SIGXFSZ, SIG_IGN)) {}
    ~tcFileSizeSignalIgnored() { std::signal(SIGXFSZ, m_pOldHandler); }
    tcFileSizeSignalIgnored(const tcFileSizeSignalIgnored&) = delete;
    tcFileSizeSignalIgnored& operator=(const tcFileSizeSignalIgnored&) = delete;

private:
    void (*m_pOldHandler)(int);
};

// The file-size limit of another process (started under
// tcFileSizeSignalIgnored), lowered while it lives; false from Set when the
// process could not be given it.
class tcProgramFileSizeLimit
{
public:
    explicit tcProgramFileSizeLimit(pid_t nPid) : m_nPid(nPid)
    {
        m_bGot = nPid > 0 && prlimit(nPid, RLIMIT_FSIZE, nullptr, &m_Old) == 0;
    }
    bool Set(rlim_t nBytes)
    {
        struct rlimit limited = m_Old;
        limited.rlim_cur = nBytes;
        return m_bGot && prlimit(m_nPid, RLIMIT_FSIZE, &limited, nullptr) == 0;
    }
    void Lift()
    {
        if (m_bGot)
            prlimit(m_nPid, RLIMIT_FSIZE, &m_Old, nullptr);
    }
    ~tcProgramFileSizeLimit() { Lift(); }
    tcProgramFileSizeLimit(const tcProgramFileSizeLimit&) = delete;
    tcProgramFileSizeLimit& operator=(const tcProgramFileSizeLimit&) = delete;

private:
    pid_t m_nPid;
    struct rlimit m_Old = {};
    bool m_bGot = false;
};
}
