// A benchmark stopped by a signal (the runner's Ctrl-C or SIGTERM) stops the
// servers it started as well: they run in process groups of their own,
// which a signal to the benchmark's group does not reach. The run's folder
// goes too. Everything here is safe in a signal handler.
#pragma once

#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qbench
{
struct tsStopWithUs
{
    static constexpr int kMax = 32;
    static constexpr int kFolders = 4;
    volatile pid_t aGroups[kMax] = {};
    char aFolders[kFolders][1024] = {};
};

inline tsStopWithUs& StopWithUs()
{
    static tsStopWithUs s;
    return s;
}

inline void tOnStopSignal(int nSignal)
{
    tsStopWithUs& s = StopWithUs();
    for (int i = 0; i < tsStopWithUs::kMax; ++i)
        if (s.aGroups[i] > 0)
            kill(-s.aGroups[i], SIGTERM);
    // Up to 3 s for them to end, then they are killed.
    for (int i = 0; i < tsStopWithUs::kMax; ++i)
        if (const pid_t pid = s.aGroups[i]; pid > 0)
        {
            for (int k = 0; k < 30 && waitpid(pid, nullptr, WNOHANG) == 0; ++k)
            {
                const timespec t{0, 100000000};
                nanosleep(&t, nullptr);
            }
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, WNOHANG);
        }
    // A killed process may still write its last files: the folders go once
    // the groups have ended (up to 2 s more).
    for (int i = 0; i < tsStopWithUs::kMax; ++i)
        if (const pid_t pid = s.aGroups[i]; pid > 0)
            for (int k = 0; k < 20 && kill(-pid, 0) == 0; ++k)
            {
                const timespec t{0, 100000000};
                nanosleep(&t, nullptr);
            }
    for (const char* sFolder : s.aFolders)
        if (sFolder[0] == '/')
        {
            if (const pid_t pid = fork(); pid == 0)
            {
                execl("/bin/rm", "rm", "-rf", sFolder, static_cast<char*>(nullptr));
                _exit(127);
            }
            else if (pid > 0)
                waitpid(pid, nullptr, 0);
        }
    signal(nSignal, SIG_DFL);
    raise(nSignal);
}

// A stop signal ends what was registered here, then this process.
inline void tStopOnSignal()
{
    static const bool bInstalled = [] {
        struct sigaction a{};
        a.sa_handler = tOnStopSignal;
        sigemptyset(&a.sa_mask);
        for (int n : {SIGTERM, SIGINT, SIGHUP})
            sigaction(n, &a, nullptr);
        return true;
    }();
    (void)bInstalled;
}

// The group of pid (a child that leads its own) is ended with this process.
inline void tStopWithUs(pid_t pid)
{
    tStopOnSignal();
    tsStopWithUs& s = StopWithUs();
    for (int i = 0; i < tsStopWithUs::kMax; ++i)
        if (s.aGroups[i] <= 0)
        {
            s.aGroups[i] = pid;
            return;
        }
}

// The group was stopped by its owner: nothing is left to end.
inline void tStoppedByUs(pid_t pid)
{
    tsStopWithUs& s = StopWithUs();
    for (int i = 0; i < tsStopWithUs::kMax; ++i)
        if (s.aGroups[i] == pid)
            s.aGroups[i] = 0;
}

// The folder (one of up to four) is removed when a signal stops this
// process.
inline void tRemoveOnStop(const std::string& sFolder)
{
    tStopOnSignal();
    tsStopWithUs& s = StopWithUs();
    for (char* sSlot : s.aFolders)
        if (!sSlot[0] || sFolder == sSlot)
        {
            std::strncpy(sSlot, sFolder.c_str(), sizeof s.aFolders[0] - 1);
            return;
        }
}
} // namespace qbench
