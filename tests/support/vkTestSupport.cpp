/*
 * Backs the test helpers with a per-process temporary root, file access, event pumping, time
 * scaling and environment changes that are undone on destruction. The root and the GUI flag are
 * plain globals that main sets before tests run; folders made here all lie below that root. Both
 * pump functions go through one shared step that handles pending events and then sleeps briefly. A
 * fake program is a shell script in a fresh folder that is put at the front of PATH.
 */
#include "vkTestSupport.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace qtest
{
std::string g_sTempRoot;
bool g_bHaveGui = false;

const std::string& TempRoot() { return g_sTempRoot; }

std::string MakeTempDir(const std::string& sTag)
{
    // One counter serves all tags, so two calls with the same tag still get different folders:
    // "settings-1", then "settings-2".
    static std::atomic<int> nNext{0};
    std::string s = g_sTempRoot + "/" + sTag + "-" + std::to_string(++nNext);
    mkdir(s.c_str(), 0700);
    return s;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::string& sPath)
{
    std::ifstream f(sPath, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& sPath, const std::string& sBytes)
{
    std::ofstream f(sPath, std::ios::binary | std::ios::trunc);
    f << sBytes;
}

bool HaveGui() { return g_bHaveGui; }

namespace
{
// A count rather than a flag, so that an inner guard's end leaves an outer one in force.
int g_nSizeComplaintsExpected = 0;
}

tcToolkitSizeComplaintsExpected::tcToolkitSizeComplaintsExpected() { ++g_nSizeComplaintsExpected; }
tcToolkitSizeComplaintsExpected::~tcToolkitSizeComplaintsExpected() { --g_nSizeComplaintsExpected; }
bool ToolkitSizeComplaintsExpected() { return g_nSizeComplaintsExpected > 0; }

int RunTestWithoutDisplay(const std::string& sTest)
{
    // Without the sharding variables too: the child runs its one test.
    std::vector<std::string> aEnv;
    for (char** p = environ; *p; ++p)
        if (std::strncmp(*p, "DISPLAY=", 8) != 0 && std::strncmp(*p, "WAYLAND_DISPLAY=", 16) != 0 &&
            std::strncmp(*p, "GTEST_", 6) != 0)
            aEnv.emplace_back(*p);
    std::vector<char*> apEnv;
    // Pointers are taken only once aEnv is complete, since growing the vector could move the
    // strings.
    for (std::string& s : aEnv)
        apEnv.push_back(s.data());
    apEnv.push_back(nullptr);
    std::string sExe = "/proc/self/exe";
    std::string sFilter = "--gtest_filter=" + sTest;
    char* apArgv[] = {sExe.data(), sFilter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, sExe.c_str(), nullptr, nullptr, apArgv, apEnv.data()) != 0)
        return -1;
    int nStatus = 0;
    // A child ended by a signal has no exit status and gives -1, as a failed spawn does.
    if (waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus))
        return -1;
    return WEXITSTATUS(nStatus);
}

namespace
{
void tPumpOnce()
{
    if (wxTheApp)
    {
        wxTheApp->ProcessPendingEvents();
        if (wxEventLoopBase* pLoop = wxEventLoopBase::GetActive())
            while (pLoop->Pending())
                pLoop->Dispatch();
        else
            wxYield();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
}

void PumpEvents(int nMs)
{
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    // Pumps at least once, even for 0 ms.
    do
        tPumpOnce();
    while (std::chrono::steady_clock::now() < tEnd);
}

int TimeScale()
{
#ifdef QUARN_SANITIZED
    return 5;
#else
    return 1;
#endif
}

int LoadScale()
{
    double fLoad = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r"))
    {
        if (std::fscanf(f, "%lf", &fLoad) != 1)
            fLoad = 0;
        std::fclose(f);
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int nCores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    // Load 10 on 4 usable cores gives 2.5, rounded up to 3; an idle machine gives 0, raised to 1,
    // and load 40 is held at 4.
    const int nScale = static_cast<int>(std::ceil(fLoad / std::max(1, nCores)));
    return std::clamp(nScale, 1, 4);
}

bool PumpUntil(const std::function<bool()>& fDone, int nTimeoutMs)
{
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(BoundMs(nTimeoutMs));
    while (!fDone())
    {
        // Asks once more at the deadline, as the condition may have come true since the last
        // check.
        if (std::chrono::steady_clock::now() >= tEnd)
            return fDone();
        tPumpOnce();
    }
    return true;
}

tcEnvGuard::tcEnvGuard(const char* sName, const char* sValue) : m_sName(sName)
{
    const char* s = std::getenv(sName);
    // Kept apart from the value, so that a variable set to empty is restored as empty and not
    // removed.
    m_bHad = s != nullptr;
    if (s)
        m_sOld = s;
    if (sValue)
        setenv(sName, sValue, 1);
    else
        unsetenv(sName);
}

tcEnvGuard::~tcEnvGuard()
{
    if (m_bHad)
        setenv(m_sName.c_str(), m_sOld.c_str(), 1);
    else
        unsetenv(m_sName.c_str());
}

namespace
{
std::string tNewFakeProgramDir(const std::string& sName, const std::string& sBody)
{
    const std::string sDir = MakeTempDir("fake-" + sName);
    const std::string sScript = sDir + "/" + sName;
    WriteFile(sScript, "#!/bin/sh\n" + sBody);
    chmod(sScript.c_str(), 0755);
    return sDir;
}

std::string tPathWithFirst(const std::string& sDir)
{
    const char* s = std::getenv("PATH");
    // With PATH unset or empty no colon is added, because an empty PATH element means the current
    // folder.
    return s && *s ? sDir + ":" + s : sDir;
}
}

tcFakeProgram::tcFakeProgram(const std::string& sName, const std::string& sBody)
    : m_sDir(tNewFakeProgramDir(sName, sBody)), m_Path("PATH", tPathWithFirst(m_sDir).c_str())
{
}
}
