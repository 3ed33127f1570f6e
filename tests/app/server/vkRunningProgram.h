// The real program started by a test: in a process group of its own under
// its own display, with its home, state, settings and data in a folder of
// the test.
#pragma once

#include "../../support/vkTestProcess.h"
#include "../../support/vkTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace qserver
{
// The program in a process group of its own, so that its display goes too.
// A watcher ends the group when the test's process ends without the
// destructor (a failed assertion that exits, a crash, a time-out's kill).
class tcRunningProgram
{
public:
    tcRunningProgram(const std::string& sHome, const std::vector<std::string>& aArgs) : m_sHome(sHome)
    {
        // Everything the child needs is made before the fork: the child of a
        // threaded process must not allocate (the allocator's lock may be
        // held by another thread at the fork).
        std::vector<std::string> aAll = {"/bin/bash", std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb",
                                         std::string(QUARN_BIN_DIR) + "/wqTerm", "--nouserinteraction"};
        aAll.insert(aAll.end(), aArgs.begin(), aArgs.end());
        std::vector<char*> argv;
        for (std::string& s : aAll)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<std::string> aEnv = {"HOME=" + sHome, "XDG_STATE_HOME=" + sHome + "/state",
                                         "XDG_CONFIG_HOME=" + sHome + "/config", "XDG_DATA_HOME=" + sHome + "/data"};
        for (char** pp = environ; pp && *pp; ++pp)
        {
            const std::string sVar = *pp;
            const std::string sName = sVar.substr(0, sVar.find('='));
            if (sName != "HOME" && sName != "XDG_STATE_HOME" && sName != "XDG_CONFIG_HOME" && sName != "XDG_DATA_HOME")
                aEnv.push_back(sVar);
        }
        std::vector<char*> envp;
        for (std::string& s : aEnv)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        const std::string sOut = sHome + "/stdout.txt";
        m_nPid = fork();
        if (m_nPid == 0)
        {
            setpgid(0, 0);
            const int fd = open(sOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
            if (fd >= 0)
            {
                dup2(fd, 1);
                dup2(fd, 2);
                if (fd > 2)
                    close(fd);
            }
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        if (m_nPid < 0)
            return;
        // Set here too, so that the group exists before the watcher can
        // need it, whichever process runs first.
        setpgid(m_nPid, m_nPid);
        m_Guard.Arm("kill -TERM -\"$1\" 2>/dev/null\n"
                    "i=0\n"
                    "while [ $i -lt 50 ] && kill -0 -\"$1\" 2>/dev/null; do sleep 0.1; i=$((i + 1)); done\n"
                    "kill -KILL -\"$1\" 2>/dev/null\n",
                    {std::to_string(m_nPid)});
    }
    ~tcRunningProgram()
    {
        if (m_nPid < 0)
            return;
        kill(-m_nPid, SIGTERM);
        for (int i = 0; i < 50 && !m_bReaped && waitpid(m_nPid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(-m_nPid, SIGKILL);
        if (!m_bReaped)
            waitpid(m_nPid, nullptr, 0);
        m_Guard.Disarm();
    }
    tcRunningProgram(const tcRunningProgram&) = delete;
    tcRunningProgram& operator=(const tcRunningProgram&) = delete;
    // The process group the program and its display run in.
    pid_t Group() const { return m_nPid; }
    // Sends the signal to the program alone (its display stays), as a
    // desktop's log-out or a kill does; false when it was not found.
    bool SignalProgram(int nSignal) const
    {
        const pid_t nPid = ProgramPid();
        return nPid > 0 && kill(nPid, nSignal) == 0;
    }
    // Waits until the program's process has ended; false after nMs.
    bool WaitForProgramEnd(int nMs) const
    {
        for (int i = 0; i < nMs / 100 && ProgramPid() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return ProgramPid() <= 0;
    }
    std::string Log() const { return qtest::ReadFile(m_sHome + "/state/wqTerm/wqTerm.log"); }
    // Empty while the program runs; else how it ended, with the end of its
    // log and of its output, so that a failure after its end says why.
    std::string HowItEnded()
    {
        if (ProgramPid() > 0)
            return std::string();
        std::string s = "the program has ended";
        if (m_nPid > 0 && !m_bReaped && waitpid(m_nPid, &m_nStatus, WNOHANG) == m_nPid)
            m_bReaped = true;
        // The display's script ends as the program did: 128 + N for signal N.
        if (m_bReaped && WIFEXITED(m_nStatus))
            s += WEXITSTATUS(m_nStatus) > 128 ? " by signal " + std::to_string(WEXITSTATUS(m_nStatus) - 128)
                                              : " with status " + std::to_string(WEXITSTATUS(m_nStatus));
        // The display's script still runs: the program ended without it, or
        // has not been started yet (the display is still starting).
        else if (!m_bReaped)
            s = "the program is not running, while the script that starts it on its display still runs";
        const auto Tail = [](const std::string& sText) {
            return sText.substr(sText.size() > 6000 ? sText.size() - 6000 : 0);
        };
        return s + "\n--- the end of its log:\n" + Tail(Log()) + "\n--- the end of its output:\n" +
               Tail(qtest::ReadFile(m_sHome + "/stdout.txt"));
    }
    // The home folder the program runs with.
    const std::string& Home() const { return m_sHome; }
    // The program's own process (not the display's); 0 when none.
    pid_t Pid() const { return ProgramPid(); }
    std::string ServerLog() const { return qtest::ReadFile(m_sHome + "/state/wqTerm/Kelvora/wqTermServer.log"); }
    // The program's resident memory in KiB (its own process in the group,
    // not the display's); 0 when it cannot be read.
    long ResidentKiB() const { return StatusKiB("VmRSS:"); }
    // The resident memory the program allocated itself (its heap, its
    // threads' stacks), without the mapped files the page cache shares.
    long AnonymousKiB() const { return StatusKiB("RssAnon:"); }
    long StatusKiB(const std::string& sField) const
    {
        const pid_t nPid = ProgramPid();
        if (nPid <= 0)
            return 0;
        const std::string sStatus = qtest::ReadFile("/proc/" + std::to_string(nPid) + "/status");
        const size_t n = sStatus.find(sField);
        return n == std::string::npos ? 0 : std::atol(sStatus.c_str() + n + sField.size());
    }

private:
    // The wqTerm process of the group (not the display's); 0 when none.
    pid_t ProgramPid() const
    {
        DIR* pDir = opendir("/proc");
        pid_t nFound = 0;
        while (dirent* p = pDir ? readdir(pDir) : nullptr)
        {
            const std::string sStat = qtest::ReadFile(std::string("/proc/") + p->d_name + "/stat");
            const size_t nClose = sStat.rfind(')');
            if (nClose == std::string::npos || sStat.find("(wqTerm)") == std::string::npos)
                continue;
            int nParent = 0, nGroup = 0;
            char cState = 0;
            // The display's script started it: a child the program forks is
            // named as it is until it runs its own program, and a signal
            // meant for the program must not go there.
            if (std::sscanf(sStat.c_str() + nClose + 1, " %c %d %d", &cState, &nParent, &nGroup) == 3 &&
                nGroup == m_nPid && nParent == m_nPid && cState != 'Z')
                nFound = static_cast<pid_t>(std::atol(p->d_name));
        }
        if (pDir)
            closedir(pDir);
        return nFound;
    }

    std::string m_sHome;
    pid_t m_nPid;
    bool m_bReaped = false;
    int m_nStatus = 0;
    qtest::tcServerGuard m_Guard;
};
}
