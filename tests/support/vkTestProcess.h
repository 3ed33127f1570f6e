// Programs and ports for tests that start servers of their own: a free
// loopback port, and a program run from its argument list (no shell) with
// its output captured.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qtest
{
// A port nobody listened on a moment ago; 0 when none could be had.
inline int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof addr;
    int nPort = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &n) == 0)
        nPort = ntohs(addr.sin_port);
    close(fd);
    return nPort;
}

// Starts the program: stdin from sStdin (or /dev/null), stdout and stderr
// into a pipe whose read end goes to *pOutFd, or to /dev/null without one.
// With a user id the child drops to it first, since some servers refuse to
// run as root. The child's pid, or -1.
inline pid_t SpawnProgram(const std::vector<std::string>& aArgs, const std::string& sStdin, int* pOutFd,
                          uid_t nUid = 0, gid_t nGid = 0)
{
    int aPipe[2] = {-1, -1};
    if (pOutFd && pipe(aPipe) != 0)
        return -1;
    // Made before the fork: the child of a threaded process must not
    // allocate (another thread may have held the allocator's lock).
    std::vector<char*> argv;
    for (const std::string& s : aArgs)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int fdIn = open(sStdin.empty() ? "/dev/null" : sStdin.c_str(), O_RDONLY);
        if (fdIn >= 0)
            dup2(fdIn, 0);
        const int fdOut = pOutFd ? aPipe[1] : open("/dev/null", O_WRONLY);
        dup2(fdOut, 1);
        dup2(fdOut, 2);
        // A server the program leaves running must not hold the pipe open.
        if (pOutFd)
        {
            close(aPipe[0]);
            close(aPipe[1]);
        }
        if (nUid != 0 && (setgroups(0, nullptr) != 0 || setgid(nGid) != 0 || setuid(nUid) != 0))
            _exit(126);
        // The other user may not enter the caller's folder (a clone in a
        // private temporary folder), and its programs take full paths.
        if (nUid != 0 && chdir("/") != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pOutFd)
    {
        close(aPipe[1]);
        if (pid < 0)
            close(aPipe[0]);
        else
            *pOutFd = aPipe[0];
    }
    return pid;
}

// Whether the process of that number runs with sText in its command line.
// A process that is not this one's child is reaped by another: once it has
// ended, its number may be another program's.
inline bool ProcessRunsWith(pid_t pid, const std::string& sText)
{
    if (pid <= 0)
        return false;
    std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str().find(sText) != std::string::npos;
}

// Runs the program to its end; its output into *pOutput; the exit status,
// or -1 when it could not run or was killed.
inline int RunProgram(const std::vector<std::string>& aArgs, const std::string& sStdin, std::string* pOutput,
                      uid_t nUid = 0, gid_t nGid = 0)
{
    int fd = -1;
    const pid_t pid = SpawnProgram(aArgs, sStdin, &fd, nUid, nGid);
    if (pid <= 0)
        return -1;
    std::string s;
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<size_t>(n));
    close(fd);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    if (pOutput)
        *pOutput = s;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// True when xmllint reads the file as well-formed XML (no network, no DTD
// validation); its messages into *pOutput.
inline bool XMLWellFormed(const std::string& sPath, std::string* pOutput = nullptr)
{
    return RunProgram({"/usr/bin/xmllint", "--noout", "--nonet", sPath}, std::string(), pOutput) == 0;
}

// Ends a started program: SIGTERM, then SIGKILL once nMs have passed. True
// when it ended within that time; its wait status into *pStatus.
inline bool EndProgram(pid_t pid, int nMs, int* pStatus = nullptr)
{
    kill(pid, SIGTERM);
    int nStatus = 0;
    bool bEnded = true;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (waitpid(pid, &nStatus, WNOHANG) != pid)
    {
        if (std::chrono::steady_clock::now() > tEnd)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &nStatus, 0);
            bEnded = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (pStatus)
        *pStatus = nStatus;
    return bEnded;
}

// A window manager on this process's display: stacking, focus and placement
// behave as on a user's desktop only under one. Stopped when it goes.
class tcWindowManager
{
public:
    tcWindowManager() = default;
    ~tcWindowManager() { Stop(); }
    tcWindowManager(const tcWindowManager&) = delete;
    tcWindowManager& operator=(const tcWindowManager&) = delete;

    static bool Installed() { return access(kProgram, X_OK) == 0; }
    bool Start()
    {
        m_nPid = SpawnProgram({kProgram}, std::string(), nullptr);
        return m_nPid > 0;
    }
    // Started, and waited for (up to 20 s) until it has taken the display:
    // it names its check window on the root window then.
    bool StartAndWaitForTheDisplay()
    {
        if (!Start())
            return false;
        for (int i = 0; i < 400; ++i)
        {
            if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    void Stop()
    {
        if (m_nPid <= 0)
            return;
        kill(m_nPid, SIGTERM);
        waitpid(m_nPid, nullptr, 0);
        m_nPid = -1;
    }
    bool IsRunning() const { return m_nPid > 0; }

private:
    static constexpr const char* kProgram = "/usr/bin/openbox";
    pid_t m_nPid = -1;
};

// Keeps a server from outliving the test process, however that ends (a
// failed assertion, exit without destructors, SIGKILL at a time-out). A
// watcher in a session of its own reads a pipe whose write end only this
// process holds: a line means the server was stopped in order; end of
// file without one means this process is gone, and the watcher runs the
// stop script. The watcher execs the shell at once, since after a fork of
// a threaded process only plain system calls are safe.
class tcServerGuard
{
public:
    tcServerGuard() = default;
    ~tcServerGuard() { Disarm(); }
    tcServerGuard(const tcServerGuard&) = delete;
    tcServerGuard& operator=(const tcServerGuard&) = delete;

    // sScript runs in sh with aArgs as $1...; with a user id it runs as
    // that user, as the server does.
    bool Arm(const std::string& sScript, const std::vector<std::string>& aArgs, uid_t nUid = 0, gid_t nGid = 0)
    {
        Disarm();
        int aPipe[2];
        if (pipe2(aPipe, O_CLOEXEC) != 0)
            return false;
        std::vector<std::string> a = {"/bin/sh", "-c", "read -r sDone && exit 0\n" + sScript, "sh"};
        a.insert(a.end(), aArgs.begin(), aArgs.end());
        std::vector<char*> argv;
        for (const std::string& s : a)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0)
        {
            // Out of the test's process group, so that a signal to the group
            // leaves the watcher to clean up.
            setsid();
            signal(SIGINT, SIG_IGN);
            signal(SIGHUP, SIG_IGN);
            dup2(aPipe[0], 0);
            const int fdNull = open("/dev/null", O_WRONLY);
            dup2(fdNull, 1);
            dup2(fdNull, 2);
            // Nothing else stays open: a test's output pipe held here would
            // keep its runner waiting, another guard's write end would keep
            // that guard from firing.
            close_range(3, ~0U, 0);
            if (nUid != 0 && (setgroups(0, nullptr) != 0 || setgid(nGid) != 0 || setuid(nUid) != 0))
                _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(aPipe[0]);
        if (pid < 0)
        {
            close(aPipe[1]);
            return false;
        }
        m_nPid = pid;
        m_fdWrite = aPipe[1];
        return true;
    }

    // The server was stopped in order: the watcher ends without acting.
    void Disarm()
    {
        if (m_fdWrite < 0)
            return;
        ssize_t n;
        do
            n = write(m_fdWrite, "done\n", 5);
        while (n < 0 && errno == EINTR);
        close(m_fdWrite);
        m_fdWrite = -1;
        int nStatus = 0;
        waitpid(m_nPid, &nStatus, 0);
        m_nPid = -1;
    }

    pid_t WatcherPid() const { return m_nPid; }

private:
    int m_fdWrite = -1;
    pid_t m_nPid = -1;
};
}
