// Holds this whole test process up now and then, as a machine under heavy
// load does: a child process of its own stops it (SIGSTOP) and lets it go
// on (SIGCONT) in a fixed rhythm.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace qtest
{
class tcProcessPause
{
public:
    // Stopped nStoppedMs in every nPeriodMs until Stop or the destructor.
    tcProcessPause(int nStoppedMs, int nPeriodMs)
    {
        int aPipe[2];
        if (pipe2(aPipe, O_CLOEXEC) != 0)
            return;
        const pid_t nParent = getpid();
        m_nChild = fork();
        if (m_nChild == 0)
        {
            // Only calls safe in the child of a threaded process. The child
            // ends with this process, and always after a SIGCONT: the
            // process is never left stopped.
            close(aPipe[1]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;)
            {
                pollfd p{aPipe[0], POLLIN, 0};
                if (poll(&p, 1, 0) != 0 || getppid() != nParent)
                    _exit(0);
                kill(nParent, SIGSTOP);
                Sleep(nStoppedMs);
                kill(nParent, SIGCONT);
                Sleep(nPeriodMs - nStoppedMs);
            }
        }
        close(aPipe[0]);
        if (m_nChild > 0)
            m_nStop = aPipe[1];
        else
            close(aPipe[1]);
    }
    ~tcProcessPause() { Stop(); }
    tcProcessPause(const tcProcessPause&) = delete;
    tcProcessPause& operator=(const tcProcessPause&) = delete;

    bool Running() const { return m_nChild > 0; }
    void Stop()
    {
        if (m_nChild <= 0)
            return;
        close(m_nStop);
        waitpid(m_nChild, nullptr, 0);
        m_nChild = -1;
    }

private:
    static void Sleep(int nMs)
    {
        timespec t{nMs / 1000, (nMs % 1000) * 1000000L};
        while (nanosleep(&t, &t) != 0)
        {
        }
    }
    pid_t m_nChild = -1;
    int m_nStop = -1;
};
} // namespace qtest
