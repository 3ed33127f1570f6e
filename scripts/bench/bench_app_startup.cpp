// Start-up and idle cost of wqTerm against a plain toolkit program measured
// in the same run: plainframe, a frame of some twenty lines built apart from
// the library and linked with the toolkit alone. Five starts of wqTerm or
// more, each followed by one of the plain frame, until the median of their
// painted ratio holds still (at most 11; fresh home folder each), each timed from exec to what a user meets: the
// first paint of the main window and the first moment after it at which
// the program has nothing left to do (its "<App:FirstPaint>" and
// "<App:StartIdle>" lines), with the median of every InitTime line and the
// time the start page's web view took to be made after that paint; against the plain program, whose frame marks the same two
// moments. Then three starts with a generated 100,000-entry document named
// on the command line, to the same two moments. Then the CPU used over 10 s
// by an idle wqTerm against a plain frame with a 100 ms timer
// (/proc/PID/stat), with the wake-ups of all its threads
// (/proc/PID/task/*/status), and the same with the sample glossary open,
// thread by thread. Every home folder is removed at the end, also when a
// start fails.
// Targets: InitTime[AppOnInit] under 1 s; the painted window within 2x the
// plain frame's (the median of the starts' ratios); idle under 0.5 % of a core and within 4x of the plain
// frame; with the sample open under 0.5 % and at most 2 wake-ups a
// second.
// Runs on the current display, or on a display of its own (xvfb-run) with a
// window manager (openbox) as a user has: without one a window is drawn the
// moment it is shown, before the program's queued work, which flatters a
// start.
#include "vkBenchOut.h"
#include "vkBenchTiming.h"
#include "vkBenchStop.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "vkBenchTermbase.h"

#include <wx/init.h>

#include <dirent.h>
#include <ftw.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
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
// Starts of wqTerm and the plain frame taking turns: at least kRuns, more
// until the median of their painted ratio holds still, at most kMaxRuns.
const int kRuns = 5;
const int kMaxRuns = 11;
const int kDocumentRuns = 3;
const int kDocumentEntries = 100000;
const int kIdleSeconds = 10;
using tClock = std::chrono::steady_clock;

std::string g_sSelf;
std::string g_sBinDir;

std::string tReadAll(const std::string& sPath)
{
    std::ifstream in(sPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The home folders made so far; removed when the run ends, however it ends.
struct tsTempDirs
{
    std::vector<std::string> aDirs;
    ~tsTempDirs()
    {
        // The web engine's helpers of a stopped program may still write in
        // its home for a moment: a second pass takes what they left.
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            bool bLeft = false;
            for (const std::string& s : aDirs)
            {
                nftw(
                    s.c_str(), [](const char* sPath, const struct stat*, int, struct FTW*) { return ::remove(sPath); },
                    16, FTW_DEPTH | FTW_PHYS);
                bLeft = bLeft || access(s.c_str(), F_OK) == 0;
            }
            if (!bLeft)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    }
};
tsTempDirs* g_pTempDirs = nullptr;

// A fresh folder; empty when none could be made.
std::string tMakeTempDir()
{
    char s[] = "/tmp/bench-startup-XXXXXX";
    if (!mkdtemp(s))
        return std::string();
    if (g_pTempDirs)
        g_pTempDirs->aDirs.push_back(s);
    return s;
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
        // With the helpers it starts (the web engine's) in a group of its own,
        // so that none of them outlives the start it belongs to.
        setpgid(0, 0);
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
    if (pid > 0)
    {
        setpgid(pid, pid);
        qbench::tStopWithUs(pid);
    }
    return pid;
}

void tStop(pid_t pid)
{
    // Never kill(-1): a start that did not fork has nothing to stop.
    if (pid <= 0)
        return;
    // Closed as a user closes it, the program removes its temporary pages;
    // what is left after 5 s is killed.
    kill(pid, SIGTERM);
    int nStatus = 0;
    for (int i = 0; i < 500 && waitpid(pid, &nStatus, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(-pid, SIGKILL);
    waitpid(pid, &nStatus, 0);
    qbench::tStoppedByUs(pid);
    // The group's other members are not this process's children: they are
    // gone once no member is left to signal.
    for (int i = 0; i < 200 && kill(-pid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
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

// Saves a generated termbase of nEntries entries to sPath, in a child
// process so that this one never starts the toolkit; false when it failed.
bool tMakeDocument(const std::string& sPath, int nEntries)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0)
    {
        // The document's own log lines are not the bench's.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(126);
        std::setlocale(LC_CTYPE, "C.UTF-8");
        wxInitializer init;
        tPromptSetNoUserInteraction(true);
        g_sDataPath = ".";
        tcDocument doc;
        qbench::tsTermbaseOptions o;
        o.nEntries = nEntries;
        o.bTerms = true;
        qbench::BuildTermbase(doc, o);
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        const int n = file.SaveAs(wxString::FromUTF8(sPath).wc_str(), nullptr);
        file.DetachDoc();
        _exit(n < 0 ? 1 : 0);
    }
    int nStatus = 0;
    return pid > 0 && waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

// The window manager of a display of the bench's own; stopped when the run
// ends.
struct tsWindowManager
{
    pid_t pid = -1;
    ~tsWindowManager() { tStop(pid); }
};

// Starts openbox on the current display and waits until it has taken it
// (it names its check window on the root window); false when it could not.
bool tStartWindowManager(tsWindowManager& wm)
{
    if (access("/usr/bin/openbox", X_OK) != 0)
        return false;
    const std::string sHome = tMakeTempDir();
    if (sHome.empty())
        return false;
    wm.pid = tSpawn({"/usr/bin/openbox"}, sHome, false, sHome + "/shown");
    for (int i = 0; i < 400 && wm.pid > 0; ++i)
    {
        if (std::system("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'") == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int tBench()
{
    const std::string sProgram = g_sBinDir + "/wqTerm";
    std::map<std::string, std::vector<double>> mapInit;
    std::vector<double> aPainted, aIdle, aView, aBarePainted, aBareIdle;
    const std::regex re("InitTime\\[([A-Za-z_]+)\\]:([0-9]+)ms");
    pid_t idlePid = -1;
    std::vector<double> aRatio;
    qbench::tsStableMedian settled;
    for (int nRun = 0; nRun < kMaxRuns; ++nRun)
    {
        // The last start is kept running for the idle measure.
        if (idlePid > 0)
            tStop(idlePid);
        idlePid = -1;
        const std::string sHome = tMakeTempDir();
        const std::string sBareHome = tMakeTempDir();
        if (sHome.empty() || sBareHome.empty())
        {
            std::printf("no folder for a start could be made in /tmp\n");
            return 1;
        }
        const std::string sLog = sHome + "/state/wqTerm/wqTerm.log";
        const auto t0 = tClock::now();
        pid_t pid = tSpawn({sProgram, "--nouserinteraction"}, sHome, false, sHome + "/shown");
        const double fToPainted = tWaitFor(sLog, "<App:FirstPaint>", t0);
        const double fToView = tWaitFor(sLog, "CREATE_BROWSER: WEBKIT: web view made", t0);
        const double fToIdle = tWaitFor(sLog, "<App:StartIdle>", t0);
        if (fToPainted < 0 || fToIdle < 0 || tReadAll(sLog).find("InitTime[AppOnInit]") == std::string::npos)
        {
            std::printf("wqTerm did not finish its start-up\n");
            tStop(pid);
            return 1;
        }
        const std::string sText = tReadAll(sLog);
        for (std::sregex_iterator it(sText.begin(), sText.end(), re), end; it != end; ++it)
            mapInit[(*it)[1]].push_back(std::atof((*it)[2].str().c_str()));
        aPainted.push_back(fToPainted);
        aIdle.push_back(fToIdle);
        if (fToView >= 0)
            aView.push_back(fToView - fToPainted);
        idlePid = pid;

        const auto tb = tClock::now();
        pid_t bare = tSpawn({g_sBinDir + "/plainframe"}, sBareHome, false, sBareHome + "/shown");
        aBarePainted.push_back(tWaitFor(sBareHome + "/shown", "PAINTED", tb));
        aBareIdle.push_back(tWaitFor(sBareHome + "/shown", "IDLE", tb));
        tStop(bare);
        if (aBarePainted.back() < 0 || aBareIdle.back() < 0)
        {
            std::printf("the plain frame was not painted\n");
            tStop(idlePid);
            return 1;
        }
        aRatio.push_back(fToPainted / aBarePainted.back());
        settled = qbench::tSettledOf(aRatio);
        if (nRun + 1 >= kRuns && settled.bStable)
            break;
    }
    qbench::tCountSettled(settled.bStable);

    std::printf("Start-up, %s (ms):\n", settled.Said().c_str());
    for (const auto& p : mapInit)
        std::printf("  InitTime[%s]: %.0f\n", p.first.c_str(), tMedian(p.second));
    const double fInit = tMedian(mapInit["AppOnInit"]);
    std::printf("InitTime[AppOnInit] median: %.0f ms (target < 1000 ms): %s\n", fInit,
                qbench::Verdict(fInit < 1000));
    const double fPainted = tMedian(aPainted), fBarePainted = tMedian(aBarePainted);
    std::printf("exec to the first paint of the main window: wqTerm %.1f ms, plain frame %.1f ms, ratio %.2fx; "
                "median of the starts' ratios %.2fx (target <= 2x): %s\n",
                fPainted, fBarePainted, fBarePainted > 0 ? fPainted / fBarePainted : 0.0, settled.dMedian,
                qbench::Verdict(settled.dMedian > 0 && settled.dMedian <= 2));
    const double fIdle = tMedian(aIdle), fBareIdle = tMedian(aBareIdle);
    std::printf("exec to idle after that paint: wqTerm %.1f ms, plain frame %.1f ms, ratio %.2fx\n", fIdle, fBareIdle,
                fBareIdle > 0 ? fIdle / fBareIdle : 0.0);
    if (aView.size() == aPainted.size())
        std::printf("  of which from the paint to the start page's web view made (the web engine's libraries and "
                    "view): %.1f ms\n",
                    tMedian(aView));
    else
        std::printf("  the start page's web view was not made in every start\n");

    // A start with a large document named on the command line: it opens
    // before the window is first drawn.
    {
        const std::string sDocHome = tMakeTempDir();
        const std::string sDocument = sDocHome + "/large.wqdict";
        if (sDocHome.empty() || !tMakeDocument(sDocument, kDocumentEntries))
            std::printf("with a %d-entry document: it could not be made\n", kDocumentEntries);
        else
        {
            std::vector<double> aDocPainted, aDocIdle, aDocOpen;
            for (int nRun = 0; nRun < kDocumentRuns; ++nRun)
            {
                const std::string sHome = tMakeTempDir();
                if (sHome.empty())
                    break;
                const std::string sLog = sHome + "/state/wqTerm/wqTerm.log";
                const auto t0 = tClock::now();
                const pid_t pid = tSpawn({sProgram, "--nouserinteraction", sDocument}, sHome, false, sHome + "/shown");
                const double fToPainted = tWaitFor(sLog, "<App:FirstPaint>", t0);
                const double fToIdle = tWaitFor(sLog, "<App:StartIdle>", t0);
                std::smatch m;
                const std::string sText = tReadAll(sLog);
                if (std::regex_search(sText, m, std::regex("InitTime\\[OpenDocument\\]:([0-9]+)ms")))
                    aDocOpen.push_back(std::atof(m[1].str().c_str()));
                tStop(pid);
                if (fToPainted < 0 || fToIdle < 0)
                    break;
                aDocPainted.push_back(fToPainted);
                aDocIdle.push_back(fToIdle);
            }
            if (aDocPainted.size() == size_t(kDocumentRuns))
                std::printf("with a %d-entry document, median of %d: exec to the first paint %.1f ms (%.2fx the plain "
                            "frame), to idle %.1f ms (%.2fx); InitTime[OpenDocument] %.0f ms\n",
                            kDocumentEntries, kDocumentRuns, tMedian(aDocPainted),
                            fBarePainted > 0 ? tMedian(aDocPainted) / fBarePainted : 0.0, tMedian(aDocIdle),
                            fBareIdle > 0 ? tMedian(aDocIdle) / fBareIdle : 0.0, tMedian(aDocOpen));
            else
                std::printf("with a %d-entry document: wqTerm did not finish its start-up\n", kDocumentEntries);
        }
    }

    // Idle: the last wqTerm, which is still running, against a plain frame
    // with a 100 ms timer; then wqTerm with the sample glossary open.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const tsIdle idle = tIdle(idlePid);
    tStop(idlePid);
    const std::string sBareHome = tMakeTempDir();
    pid_t bare = tSpawn({g_sBinDir + "/plainframe"}, sBareHome, true, sBareHome + "/shown");
    tWaitFor(sBareHome + "/shown", "IDLE", tClock::now());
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
        if (tWaitFor(sLog, "<App:StartIdle>", tClock::now()) >= 0)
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
    std::printf("idle CPU over %d s: wqTerm %.3f %% of a core, plain frame with 100 ms timer %.3f %%, ratio %.2fx "
                "(resolution %.3f %%; target < 0.5 %% and <= 4x): %s\n",
                kIdleSeconds, idle.fCpu, bareIdle.fCpu, fRatio, fTick, qbench::Verdict(idle.fCpu < 0.5 && fRatio <= 4));
    std::printf("idle wake-ups: wqTerm %.1f/s, plain frame with 100 ms timer %.1f/s\n", idle.fWakeUps,
                bareIdle.fWakeUps);
    if (bSample)
    {
        std::printf("idle with the sample open: %.3f %% of a core, %.1f wake-ups/s (target < 0.5 %% and <= 2/s): %s\n",
                    sampleIdle.fCpu, sampleIdle.fWakeUps,
                    qbench::Verdict(sampleIdle.fCpu < 0.5 && sampleIdle.fWakeUps <= 2));

        for (const auto& t : sampleIdle.aThreads)
            std::printf("  thread %s: %.2f wake-ups/s\n", t.first.c_str(), t.second);
    }
    else
        std::printf("idle with the sample open: the sample did not open\n");
    return 0;
}
}

int main(int, char** argv)
{
    char sSelf[4096];
    const ssize_t n = readlink("/proc/self/exe", sSelf, sizeof(sSelf) - 1);
    g_sSelf = n > 0 ? std::string(sSelf, static_cast<size_t>(n)) : std::string(argv[0]);
    g_sBinDir = g_sSelf.substr(0, g_sSelf.rfind('/'));
    if (!std::getenv("DISPLAY"))
    {
        setenv("BENCH_OWN_DISPLAY", "1", 1);
        execlp("xvfb-run", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", g_sSelf.c_str(), nullptr);
        std::printf("No display and no xvfb-run: nothing measured\n");
        return 1;
    }
    tsTempDirs dirs;
    g_pTempDirs = &dirs;
    tsWindowManager wm;
    if (std::getenv("BENCH_OWN_DISPLAY"))
    {
        if (!tStartWindowManager(wm))
        {
            std::printf("No window manager (openbox) on the bench's display: nothing measured\n");
            return 1;
        }
        std::printf("On a display of its own with a window manager (openbox)\n");
    }
    else
        std::printf("On the current display %s\n", std::getenv("DISPLAY"));
    const int nStatus = tBench();
    std::fflush(stdout);
    return nStatus;
}
