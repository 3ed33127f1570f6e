// Start-up and idle cost of wqTerm against a bare toolkit program measured in
// the same run. Five starts of wqTerm (fresh home folder each) to its
// "InitTime[AppOnInit]" line, with the median of every InitTime line; the
// time from exec to the shown frame, less the character and language loads,
// against a bare program showing a frame. Then the CPU used over 10 s by an
// idle wqTerm against a bare frame with a 100 ms timer (/proc/PID/stat),
// with the wake-ups of all its threads (/proc/PID/task/*/status), and the
// same with the sample glossary open, thread by thread.
// Targets: InitTime[AppOnInit] under 1 s; start within 2x, idle under 0.5 %
// of a core and within 4x of the bare programs; with the sample open under
// 0.5 % and at most 2 wake-ups a second.
// Runs on the current display, or under xvfb-run when there is none.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
const int kRuns = 5;
const int kIdleSeconds = 10;
using tClock = std::chrono::steady_clock;

// The bare program: a frame, shown, that writes one line to the file named
// by BENCH_SHOWN_FILE once it is shown; with a 100 ms timer when asked.
class tcBareApp : public wxApp
{
public:
    bool OnInit() override
    {
        wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, L"bare", wxDefaultPosition, wxSize(780, 585));
        pFrame->Show(true);
        if (const char* s = std::getenv("BENCH_SHOWN_FILE"))
        {
            std::ofstream out(s, std::ios::app);
            out << "SHOWN\n";
        }
        if (std::getenv("BENCH_TIMER"))
        {
            m_timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {});
            m_timer.Start(100);
        }
        return true;
    }

private:
    wxTimer m_timer;
};

std::string g_sSelf;
std::string g_sBinDir;

std::string tReadAll(const std::string& sPath)
{
    std::ifstream in(sPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string tMakeTempDir()
{
    char s[] = "/tmp/bench-startup-XXXXXX";
    return mkdtemp(s) ? s : "/tmp";
}

// Starts the program with its own home folder; the caller stops it.
pid_t tSpawn(const std::vector<std::string>& aArgs, const std::string& sHome, bool bBareTimer,
             const std::string& sShownFile)
{
    // The child must not write out what this process has buffered.
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0)
    {
        setenv("HOME", sHome.c_str(), 1);
        setenv("XDG_STATE_HOME", (sHome + "/state").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (sHome + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (sHome + "/data").c_str(), 1);
        setenv("BENCH_SHOWN_FILE", sShownFile.c_str(), 1);
        if (bBareTimer)
            setenv("BENCH_TIMER", "1", 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(126);
        std::vector<char*> argv;
        for (const std::string& s : aArgs)
            argv.push_back(const_cast<char*>(s.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void tStop(pid_t pid)
{
    kill(pid, SIGKILL);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
}

// Waits until the file holds sMarker; the milliseconds since t0, or -1
// after 30 s.
double tWaitFor(const std::string& sFile, const std::string& sMarker, tClock::time_point t0)
{
    while (tClock::now() - t0 < std::chrono::seconds(30))
    {
        if (tReadAll(sFile).find(sMarker) != std::string::npos)
            return std::chrono::duration<double, std::milli>(tClock::now() - t0).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

double tMedian(std::vector<double> a)
{
    if (a.empty())
        return 0;
    std::sort(a.begin(), a.end());
    return a[a.size() / 2];
}

// User plus system clock ticks of the process.
long long tCpuTicks(pid_t pid)
{
    std::string s = tReadAll("/proc/" + std::to_string(pid) + "/stat");
    size_t n = s.rfind(')');
    if (n == std::string::npos)
        return -1;
    std::istringstream in(s.substr(n + 2));
    std::string sField;
    long long nUser = 0, nSystem = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && in >> sField; ++i)
    {
        if (i == 14)
            nUser = std::atoll(sField.c_str());
        if (i == 15)
            nSystem = std::atoll(sField.c_str());
    }
    return nUser + nSystem;
}

// Context switches (voluntary and not) of each thread of the process, by
// thread id, with the thread's name: each is a wake-up.
struct tsThread
{
    std::string sName;
    long long nSwitches = 0;
};
std::map<std::string, tsThread> tThreadSwitches(pid_t pid)
{
    std::map<std::string, tsThread> mapThreads;
    const std::string sTasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* pDir = opendir(sTasks.c_str()))
    {
        while (dirent* p = readdir(pDir))
        {
            if (p->d_name[0] == '.')
                continue;
            tsThread& t = mapThreads[p->d_name];
            std::string sName = tReadAll(sTasks + "/" + p->d_name + "/comm");
            t.sName = sName.substr(0, sName.find('\n'));
            std::istringstream in(tReadAll(sTasks + "/" + p->d_name + "/status"));
            std::string sLine;
            while (std::getline(in, sLine))
                if (sLine.rfind("voluntary_ctxt_switches:", 0) == 0 || sLine.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                    t.nSwitches += std::atoll(sLine.substr(sLine.find(':') + 1).c_str());
        }
        closedir(pDir);
    }
    return mapThreads;
}

struct tsIdle
{
    double fCpu = 0;       // percent of one core
    double fWakeUps = 0;   // per second, all threads
    // Per second, for each thread that woke: "name (id)", the main thread
    // as "name (main)".
    std::vector<std::pair<std::string, double>> aThreads;
};

// CPU and wake-ups over kIdleSeconds, once the program is up.
tsIdle tIdle(pid_t pid)
{
    const long long n0 = tCpuTicks(pid);
    const std::map<std::string, tsThread> map0 = tThreadSwitches(pid);
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    const long long n1 = tCpuTicks(pid);
    const std::map<std::string, tsThread> map1 = tThreadSwitches(pid);
    tsIdle idle;
    idle.fCpu = 100.0 * static_cast<double>(n1 - n0) / static_cast<double>(sysconf(_SC_CLK_TCK)) / kIdleSeconds;
    long long nTotal = 0;
    for (const auto& p : map1)
    {
        auto it = map0.find(p.first);
        // A thread that came during the window counts from zero.
        const long long n = p.second.nSwitches - (it == map0.end() ? 0 : it->second.nSwitches);
        nTotal += n;
        if (n > 0)
            idle.aThreads.push_back({p.second.sName + " (" + (p.first == std::to_string(pid) ? "main" : p.first) + ")",
                                     static_cast<double>(n) / kIdleSeconds});
    }
    std::sort(idle.aThreads.begin(), idle.aThreads.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    idle.fWakeUps = static_cast<double>(nTotal) / kIdleSeconds;
    return idle;
}

int tBench()
{
    const std::string sProgram = g_sBinDir + "/wqTerm";
    std::map<std::string, std::vector<double>> mapInit;
    std::vector<double> aShown, aShownLessLoads, aBare;
    const std::regex re("InitTime\\[([A-Za-z_]+)\\]:([0-9]+)ms");
    pid_t idlePid = -1;
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        const std::string sHome = tMakeTempDir();
        const std::string sLog = sHome + "/state/wqTerm/wqTerm.log";
        const auto t0 = tClock::now();
        pid_t pid = tSpawn({sProgram, "--nouserinteraction"}, sHome, false, sHome + "/shown");
        const double fToInit = tWaitFor(sLog, "InitTime[AppOnInit]", t0);
        const double fToShown = tWaitFor(sLog, "<App:FrameShown>", t0);
        if (fToInit < 0 || fToShown < 0)
        {
            std::printf("wqTerm did not finish its start-up\n");
            tStop(pid);
            return 1;
        }
        const std::string sText = tReadAll(sLog);
        double fLoads = 0;
        for (std::sregex_iterator it(sText.begin(), sText.end(), re), end; it != end; ++it)
        {
            const std::string sStep = (*it)[1];
            const double f = std::atof((*it)[2].str().c_str());
            mapInit[sStep].push_back(f);
            if (sStep == "LoadUnihanDB" || sStep == "LoadUnicodeBlocks" || sStep == "LoadUnicodeDB" ||
                sStep == "LangDB")
                fLoads += f;
        }
        aShown.push_back(fToShown);
        aShownLessLoads.push_back(fToShown - fLoads);
        if (nRun == kRuns - 1)
            idlePid = pid;
        else
            tStop(pid);

        const std::string sBareHome = tMakeTempDir();
        const auto tb = tClock::now();
        pid_t bare = tSpawn({g_sSelf, "--bare"}, sBareHome, false, sBareHome + "/shown");
        aBare.push_back(tWaitFor(sBareHome + "/shown", "SHOWN", tb));
        tStop(bare);
    }

    std::printf("Start-up, median of %d runs (ms):\n", kRuns);
    for (const auto& p : mapInit)
        std::printf("  InitTime[%s]: %.0f\n", p.first.c_str(), tMedian(p.second));
    const double fInit = tMedian(mapInit["AppOnInit"]);
    std::printf("InitTime[AppOnInit] median: %.0f ms (target < 1000 ms): %s\n", fInit, fInit < 1000 ? "OK" : "SLOW");
    const double fShown = tMedian(aShownLessLoads), fBare = tMedian(aBare);
    std::printf("exec to shown frame: wqTerm %.1f ms (%.1f ms less character and language loads), bare frame %.1f ms, "
                "ratio %.2fx (target <= 2x): %s\n",
                tMedian(aShown), fShown, fBare, fBare > 0 ? fShown / fBare : 0.0,
                fBare > 0 && fShown / fBare <= 2 ? "OK" : "SLOW");

    // Idle: the last wqTerm, which is still running, against a bare frame
    // with a 100 ms timer; then wqTerm with the sample glossary open.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const tsIdle idle = tIdle(idlePid);
    tStop(idlePid);
    const std::string sBareHome = tMakeTempDir();
    pid_t bare = tSpawn({g_sSelf, "--bare"}, sBareHome, true, sBareHome + "/shown");
    tWaitFor(sBareHome + "/shown", "SHOWN", tClock::now());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const tsIdle bareIdle = tIdle(bare);
    tStop(bare);
    const std::string sSample = g_sBinDir + "/Samples/Sample glossary.wqdict";
    tsIdle sampleIdle;
    bool bSample = false;
    {
        const std::string sHome = tMakeTempDir();
        const std::string sLog = sHome + "/state/wqTerm/wqTerm.log";
        pid_t pid = tSpawn({sProgram, "--nouserinteraction", sSample}, sHome, false, sHome + "/shown");
        if (tWaitFor(sLog, "<App:FrameShown>", tClock::now()) >= 0)
        {
            // The document and its preview settle first.
            std::this_thread::sleep_for(std::chrono::seconds(3));
            sampleIdle = tIdle(pid);
            bSample = true;
        }
        tStop(pid);
    }
    // A tick is 10 ms: below one tick over the window both read 0.
    const double fTick = 100.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) / kIdleSeconds;
    const double fRatio = idle.fCpu / std::max(bareIdle.fCpu, fTick);
    std::printf("idle CPU over %d s: wqTerm %.3f %% of a core, bare frame with 100 ms timer %.3f %%, ratio %.2fx "
                "(resolution %.3f %%; target < 0.5 %% and <= 4x): %s\n",
                kIdleSeconds, idle.fCpu, bareIdle.fCpu, fRatio, fTick, idle.fCpu < 0.5 && fRatio <= 4 ? "OK" : "HIGH");
    std::printf("idle wake-ups: wqTerm %.1f/s, bare frame with 100 ms timer %.1f/s\n", idle.fWakeUps,
                bareIdle.fWakeUps);
    if (bSample)
    {
        std::printf("idle with the sample open: %.3f %% of a core, %.1f wake-ups/s (target < 0.5 %% and <= 2/s): %s\n",
                    sampleIdle.fCpu, sampleIdle.fWakeUps,
                    sampleIdle.fCpu < 0.5 && sampleIdle.fWakeUps <= 2 ? "OK" : "HIGH");
        for (const auto& t : sampleIdle.aThreads)
            std::printf("  thread %s: %.2f wake-ups/s\n", t.first.c_str(), t.second);
    }
    else
        std::printf("idle with the sample open: the sample did not open\n");
    return 0;
}
}

wxIMPLEMENT_APP_NO_MAIN(tcBareApp);

int main(int argc, char** argv)
{
    char sSelf[4096];
    const ssize_t n = readlink("/proc/self/exe", sSelf, sizeof(sSelf) - 1);
    g_sSelf = n > 0 ? std::string(sSelf, static_cast<size_t>(n)) : std::string(argv[0]);
    g_sBinDir = g_sSelf.substr(0, g_sSelf.rfind('/'));
    if (argc > 1 && std::string(argv[1]) == "--bare")
        return wxEntry(argc, argv);
    if (!std::getenv("DISPLAY"))
    {
        execlp("xvfb-run", "xvfb-run", "-a", g_sSelf.c_str(), nullptr);
        std::printf("No display and no xvfb-run: nothing measured\n");
        return 1;
    }
    return tBench();
}
