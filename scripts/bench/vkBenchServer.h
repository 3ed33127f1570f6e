// Starting, waiting for and stopping the server processes of the benchmarks
// that load a served document, each pinned to cores the clients keep off.
#pragma once

#include "vkBenchHTTP.h"
#include "vkBenchStop.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace qbench
{
inline unsigned FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// Runs the command pinned to sCores (empty: on every core) in a process
// group of its own, its output to sLog.
inline pid_t Spawn(const std::string& sCores, const std::vector<std::string>& aArgs, const std::string& sHome,
                   const std::string& sLog)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0)
    {
        setpgid(0, 0);
        setenv("HOME", sHome.c_str(), 1);
        setenv("XDG_STATE_HOME", (sHome + "/state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (sHome + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (sHome + "/data").c_str(), 1);
        // A program run under xvfb-run, which leaves its folder behind when
        // it is killed: the folder goes with the home.
        setenv("TMPDIR", sHome.c_str(), 1);
        if (!std::freopen(sLog.c_str(), "w", stdout) || !std::freopen(sLog.c_str(), "a", stderr))
            _exit(126);
        std::vector<std::string> a;
        if (!sCores.empty())
            a = {"taskset", "-c", sCores};
        a.insert(a.end(), aArgs.begin(), aArgs.end());
        std::vector<char*> argv;
        for (std::string& s : a)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0)
    {
        setpgid(pid, pid);
        tStopWithUs(pid);
    }
    return pid;
}

inline void Stop(pid_t pid)
{
    kill(-pid, SIGTERM);
    for (int i = 0; i < 30 && waitpid(pid, nullptr, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    tStoppedByUs(pid);
}

// The process named sName (as /proc names it, "wqTerm") in the process
// group nGroup; 0 when none.
inline pid_t ProgramPid(pid_t nGroup, const std::string& sName = "wqTerm")
{
    pid_t nFound = 0;
    if (DIR* d = opendir("/proc"))
    {
        while (dirent* e = readdir(d))
        {
            if (!std::isdigit(static_cast<unsigned char>(e->d_name[0])))
                continue;
            std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
            std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const size_t nClose = s.rfind(')');
            if (nClose == std::string::npos || s.find("(" + sName + ")") == std::string::npos)
                continue;
            // Fields after the name: state, ppid, pgrp.
            char cState = 0;
            int nParent = 0, nPgrp = 0;
            if (std::sscanf(s.c_str() + nClose + 1, " %c %d %d", &cState, &nParent, &nPgrp) == 3 && nPgrp == nGroup)
                nFound = static_cast<pid_t>(std::atoi(e->d_name));
        }
        closedir(d);
    }
    return nFound;
}

// The CPU time the process used so far (all its threads), in ms; -1 when
// it is gone.
inline double CpuMs(pid_t nPid)
{
    std::ifstream in("/proc/" + std::to_string(nPid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t nClose = s.rfind(')');
    unsigned long nUser = 0, nSystem = 0;
    // utime and stime are the 12th and 13th fields after the name.
    if (nClose == std::string::npos ||
        std::sscanf(s.c_str() + nClose + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &nUser,
                    &nSystem) != 2)
        return -1;
    return 1000.0 * static_cast<double>(nUser + nSystem) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Waits until the process has used under a twentieth of a core over a
// second (its background work after a start done); false when it still
// worked after nSeconds, or is gone.
inline bool WaitUntilIdle(pid_t nPid, int nSeconds)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    double dBefore = CpuMs(nPid);
    while (dBefore >= 0 && std::chrono::steady_clock::now() < tEnd)
    {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double dNow = CpuMs(nPid);
        if (dNow >= 0 && dNow - dBefore < 50)
            return true;
        dBefore = dNow;
    }
    return false;
}

inline bool WaitFor(unsigned nPort, const std::string& sURI, const std::string& sPart, int nSeconds)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    while (std::chrono::steady_clock::now() < tEnd)
    {
        if (tGetBody(nPort, sURI, 10L).find(sPart) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The core that was idlest over nMs (by /proc/stat), other than nExcept; 0
// when none can be told.
inline int IdlestCore(int nMs, int nExcept = -1)
{
    auto Idle = [] {
        std::vector<unsigned long long> a;
        std::ifstream in("/proc/stat");
        for (std::string s; std::getline(in, s);)
        {
            unsigned nCore = 0;
            unsigned long long aField[5] = {};
            // "cpu0 ...", not the first line's sum "cpu ...".
            if (s.size() > 3 && std::isdigit(static_cast<unsigned char>(s[3])) &&
                std::sscanf(s.c_str(), "cpu%u %llu %llu %llu %llu %llu", &nCore, &aField[0], &aField[1], &aField[2],
                            &aField[3], &aField[4]) == 6)
            {
                a.resize(std::max<size_t>(a.size(), nCore + 1));
                // idle and iowait
                a[nCore] = aField[3] + aField[4];
            }
        }
        return a;
    };
    const std::vector<unsigned long long> aBefore = Idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
    const std::vector<unsigned long long> aAfter = Idle();
    int nBest = 0;
    unsigned long long nMost = 0;
    for (size_t i = 0; i < aBefore.size() && i < aAfter.size(); ++i)
        if (static_cast<int>(i) != nExcept && aAfter[i] - aBefore[i] > nMost)
        {
            nMost = aAfter[i] - aBefore[i];
            nBest = static_cast<int>(i);
        }
    return nBest;
}

// This process and what it starts from now on run on the one core.
inline bool PinToCore(int nCore)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(nCore, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

// A run kept to one core (PinToCore) and the processes that are its own:
// this one, those of the process groups it started, and those working in
// the folders it names (a database server's). Tells how much of the core
// other work took over a stretch of time, and moves the run to another
// core.
class tcCoreWatch
{
public:
    explicit tcCoreWatch(int nCore) : m_nCore(nCore) {}
    void AddGroup(pid_t nGroup) { m_aGroups.push_back(nGroup); }
    void AddFolder(const std::string& sFolder) { m_aFolders.push_back(sFolder); }
    int Core() const { return m_nCore; }

    void Begin()
    {
        m_dCoreBusy = CoreBusyMs();
        m_dOwn = OwnMs();
        m_t0 = std::chrono::steady_clock::now();
    }
    // The share of the core's time since Begin that went to other work.
    double OthersShare() const
    {
        const double dWall =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_t0).count();
        const double dOthers = (CoreBusyMs() - m_dCoreBusy) - (OwnMs() - m_dOwn);
        return dWall > 0 ? std::max(0.0, dOthers) / dWall : 0.0;
    }
    // Every thread of the run to the core, which this process keeps to from
    // now on too.
    void MoveTo(int nCore)
    {
        m_nCore = nCore;
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(nCore, &set);
        for (pid_t pid : OwnProcesses())
            if (DIR* d = opendir(("/proc/" + std::to_string(pid) + "/task").c_str()))
            {
                while (dirent* e = readdir(d))
                    if (std::isdigit(static_cast<unsigned char>(e->d_name[0])))
                        sched_setaffinity(static_cast<pid_t>(std::atoi(e->d_name)), sizeof set, &set);
                closedir(d);
            }
    }

private:
    // The core's busy time so far (all but idle and waiting for the disk).
    double CoreBusyMs() const
    {
        std::ifstream in("/proc/stat");
        const std::string sKey = "cpu" + std::to_string(m_nCore) + " ";
        for (std::string s; std::getline(in, s);)
            if (s.compare(0, sKey.size(), sKey) == 0)
            {
                unsigned long long a[8] = {};
                std::sscanf(s.c_str() + sKey.size(), "%llu %llu %llu %llu %llu %llu %llu %llu", &a[0], &a[1], &a[2],
                            &a[3], &a[4], &a[5], &a[6], &a[7]);
                return 1000.0 * static_cast<double>(a[0] + a[1] + a[2] + a[5] + a[6] + a[7]) /
                       static_cast<double>(sysconf(_SC_CLK_TCK));
            }
        return 0;
    }
    std::vector<pid_t> OwnProcesses() const
    {
        std::vector<pid_t> a = {getpid()};
        DIR* d = opendir("/proc");
        while (dirent* e = d ? readdir(d) : nullptr)
        {
            if (!std::isdigit(static_cast<unsigned char>(e->d_name[0])))
                continue;
            const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
            if (pid == getpid())
                continue;
            const pid_t nGroup = getpgid(pid);
            bool bOwn = std::find(m_aGroups.begin(), m_aGroups.end(), nGroup) != m_aGroups.end();
            if (!bOwn && !m_aFolders.empty())
            {
                char sCwd[4096];
                const ssize_t n = readlink(("/proc/" + std::string(e->d_name) + "/cwd").c_str(), sCwd, sizeof sCwd);
                const std::string s = n > 0 ? std::string(sCwd, static_cast<size_t>(n)) : std::string();
                for (const std::string& sFolder : m_aFolders)
                    bOwn = bOwn || (!s.empty() && s.compare(0, sFolder.size(), sFolder) == 0);
            }
            if (bOwn)
                a.push_back(pid);
        }
        if (d)
            closedir(d);
        return a;
    }
    double OwnMs() const
    {
        double d = 0;
        for (pid_t pid : OwnProcesses())
            d += std::max(0.0, CpuMs(pid));
        return d;
    }

    int m_nCore;
    std::vector<pid_t> m_aGroups;
    std::vector<std::string> m_aFolders;
    double m_dCoreBusy = 0, m_dOwn = 0;
    std::chrono::steady_clock::time_point m_t0;
};

// The clients stay off the servers' cores; the number of cores left to them.
inline int KeepOffCores(const std::string& sCores)
{
    int nFirst = 0, nLast = 0;
    if (std::sscanf(sCores.c_str(), "%d-%d", &nFirst, &nLast) < 2)
        nLast = nFirst;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int nCPUs = int(std::thread::hardware_concurrency());
    for (int i = 0; i < nCPUs; ++i)
        if (i < nFirst || i > nLast)
            CPU_SET(i, &set);
    if (CPU_COUNT(&set) == 0)
        return nCPUs;
    sched_setaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

// The clients on the cores sClients names ("6-14", "6,8-9"), when it names
// any: on a shared machine the cores outside the servers' are not all free.
// Otherwise as KeepOffCores. The number of cores the clients have.
inline int ClientCores(const std::string& sServers, const std::string& sClients)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int nCPUs = int(std::thread::hardware_concurrency());
    for (size_t i = 0; i < sClients.size();)
    {
        int nFirst = 0, nLast = 0, nUsed = 0;
        if (std::sscanf(sClients.c_str() + i, "%d-%d%n", &nFirst, &nLast, &nUsed) == 2 ||
            std::sscanf(sClients.c_str() + i, "%d%n", &nFirst, &nUsed) == 1)
        {
            if (nLast < nFirst)
                nLast = nFirst;
            for (int c = nFirst; c <= nLast && c < nCPUs; ++c)
                CPU_SET(c, &set);
            i += static_cast<size_t>(nUsed);
        }
        else
            break;
        if (i < sClients.size() && sClients[i] == ',')
            ++i;
        nLast = 0;
    }
    if (CPU_COUNT(&set) == 0)
        return KeepOffCores(sServers);
    sched_setaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}
} // namespace qbench
