// Starting, waiting for and stopping the server processes of the benchmarks
// that load a served document, each pinned to cores the clients keep off.
#pragma once

#include "vkBenchHTTP.h"
#include "vkBenchStop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Runs the command pinned to sCores in a process group of its own, its
// output to sLog.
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
        std::vector<std::string> a = {"taskset", "-c", sCores};
        a.insert(a.end(), aArgs.begin(), aArgs.end());
        std::vector<char*> argv;
        for (std::string& s : a)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        execvp("taskset", argv.data());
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
