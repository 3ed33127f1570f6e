// Fresh-process start-up of the command-line tool and of the program in a
// batch run, each against its baseline in the same run: wqdictinfo on a
// missing file (start, initialisation, the failed open) against starting
// /bin/true; wqdictinfo loading the 100,000-entry termbase; wqTerm
// --nouserinteraction --autoexit without a document against wqdictinfo's
// start, and with the termbase against wqdictinfo's load of it, the two
// taking turns and compared by the median of the paired ratios. Medians of
// kRuns, wall time and peak resident set of the child (its high-water mark,
// read every 2 ms while it runs). For the program's runs the phases follow:
// the time until its log appears (and the part of it before the toolkit's
// start, which the log's InitTime[ToolkitStart] gives), the log's InitTime
// lines (the open of the document, the batch run's closing and the
// shut-down among them) and the time from the log to the process's end,
// with the part after the log's last line (the process's own end).
// The batch run with the termbase also takes turns with the same run in which
// the frame reads the document itself (WQTERM_EARLY_READ=0), so that the gain
// of reading it while the program starts is set against the old way.
// The tool's load is also set against this process reading the same file:
// a plain read into one buffer, and a load into a new document after the
// memory of the generated one went back to the system (so that neither comes from memory an earlier document warmed),
// which also gives the resident bytes a loaded node takes.
// Targets: the tool starts in 50 ms or less; its load within 2.5x the
// in-process load; the batch run without a document in 0.5 s or less; with
// the termbase within 1.5x the tool's load.
// Runs on the current display, or under xvfb-run when there is none.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkNodeStore.h"
#include "library/vkLibInit.h"

#include <wx/init.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace
{
// This machine's memory makes single loads swing by a third: nine pairs
// give a median that holds from one run to the next.
const int kRuns = 9;
// Runs go on past kRuns, up to this many, until their median holds still.
const int kMaxRuns = kRuns + 6;
using tClock = std::chrono::steady_clock;

struct tsRun
{
    double fMs = 0;
    long nPeakKiB = 0;
    int nStatus = -1;
    // The program's log, and when it appeared (-1: never).
    std::string sLog;
    double fToLogMs = -1;
    // From the log's last write (its shut-down line) to the process's end:
    // static destructors, the toolkit's and libraries' clean-up, the exit.
    double fLogEndToExitMs = -1;
};

std::string g_sBinDir;

// Runs the command with its own home folder, output discarded.
tsRun tRun(const std::vector<std::string>& aArgs)
{
    // Without a folder of its own there is no run: the folder is removed
    // whole afterwards.
    char sHome[] = "/tmp/bench-batchstart-XXXXXX";
    if (!mkdtemp(sHome))
        return tsRun();
    const std::string sHomeDir = sHome;
    // Spawned without copying this process (which holds the termbase it
    // wrote), so that the child's peak is its own.
    std::vector<std::string> aEnv;
    for (char** p = environ; *p; ++p)
    {
        const std::string s(*p);
        if (s.rfind("HOME=", 0) != 0 && s.rfind("XDG_", 0) != 0)
            aEnv.push_back(s);
    }
    aEnv.push_back("HOME=" + sHomeDir);
    aEnv.push_back("XDG_STATE_HOME=" + sHomeDir + "/state");
    aEnv.push_back("XDG_CONFIG_HOME=" + sHomeDir + "/config");
    aEnv.push_back("XDG_DATA_HOME=" + sHomeDir + "/data");
    std::vector<char*> envp, argv;
    for (std::string& s : aEnv)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    for (const std::string& s : aArgs)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::fflush(stdout);
    const auto t0 = tClock::now();
    pid_t pid = -1;
    const int nSpawn = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (nSpawn != 0)
    {
        rmdir(sHomeDir.c_str());
        return tsRun();
    }
    // The peak is the child's own high-water mark, read while it runs: the
    // kernel's figure for a finished child starts from this process's.
    tsRun run;
    long nPeak = 0;
    const std::string sStatus = "/proc/" + std::to_string(pid) + "/status";
    const std::string sLog = sHomeDir + "/state/wqTerm/wqTerm.log";
    for (;;)
    {
        // The log opens first thing in the program's start-up: what came
        // before is loading the libraries and starting the toolkit.
        struct stat st;
        if (run.fToLogMs < 0 && stat(sLog.c_str(), &st) == 0)
            run.fToLogMs = std::chrono::duration<double, std::milli>(tClock::now() - t0).count();
        if (FILE* pFile = std::fopen(sStatus.c_str(), "r"))
        {
            char sLine[256];
            while (std::fgets(sLine, sizeof(sLine), pFile))
                if (std::strncmp(sLine, "VmHWM:", 6) == 0)
                    nPeak = std::max(nPeak, std::atol(sLine + 6));
            std::fclose(pFile);
        }
        const pid_t nDone = waitpid(pid, &run.nStatus, WNOHANG);
        if (nDone == pid || nDone < 0)
            break;
        usleep(2000);
    }
    run.fMs = std::chrono::duration<double, std::milli>(tClock::now() - t0).count();
    run.nPeakKiB = nPeak;
    struct stat stLog;
    if (stat(sLog.c_str(), &stLog) == 0)
    {
        const double fNowNs = static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                      std::chrono::system_clock::now().time_since_epoch())
                                                      .count());
        const double fLogNs = static_cast<double>(stLog.st_mtim.tv_sec) * 1e9 + static_cast<double>(stLog.st_mtim.tv_nsec);
        run.fLogEndToExitMs = (fNowNs - fLogNs) / 1e6;
    }
    if (FILE* pFile = std::fopen(sLog.c_str(), "r"))
    {
        char sBuf[65536];
        for (size_t n; (n = std::fread(sBuf, 1, sizeof(sBuf), pFile)) > 0;)
            run.sLog.append(sBuf, n);
        std::fclose(pFile);
    }
    const std::string sRemove = "rm -rf '" + sHomeDir + "'";
    if (std::system(sRemove.c_str()) != 0)
        std::printf("(could not remove %s)\n", sHomeDir.c_str());
    return run;
}

double tMedian(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a.empty() ? 0 : a[a.size() / 2];
}

struct tsFigure
{
    double fMs = 0;
    double fMiB = 0;
    bool bOk = true;
    // The program's phases, median of the runs, in the order of the log:
    // its InitTime lines, with the time before the log and after start-up.
    std::vector<std::pair<std::string, double>> aPhases;
    int nRuns = 0;
};

// The median of kRuns runs or more, until the median of the runs' times (or
// with pBefore of their paired ratios) holds still; bOk when every run ended
// with nExpected. With pBefore, each run follows one of that command, so
// that a change in the machine's load meets both alike; the median of the
// paired ratios (this run's time over that one's) goes to pRatio.
tsFigure tMeasure(const std::vector<std::string>& aArgs, int nExpected,
                  const std::vector<std::string>* pBefore = nullptr, double* pRatio = nullptr,
                  tsFigure* pBeforeFigure = nullptr)
{
    std::vector<double> aMs, aKiB, aBeforeMs, aBeforeKiB, aRatios;
    std::vector<std::string> asOrder;
    std::map<std::string, std::vector<double>> mapPhases;
    auto add = [&](const std::string& sName, double f) {
        if (!mapPhases.count(sName))
            asOrder.push_back(sName);
        mapPhases[sName].push_back(f);
    };
    const std::regex re("InitTime\\[([A-Za-z_]+)\\]:([0-9]+)ms");
    tsFigure f;
    qbench::tStableMedian(
        [&] {
            double fBeforeMs = 0;
            if (pBefore)
            {
                const tsRun b = tRun(*pBefore);
                fBeforeMs = b.fMs;
                aBeforeMs.push_back(b.fMs);
                aBeforeKiB.push_back(static_cast<double>(b.nPeakKiB));
                if (pBeforeFigure && (!WIFEXITED(b.nStatus) || WEXITSTATUS(b.nStatus) != 0))
                    pBeforeFigure->bOk = false;
            }
            const tsRun r = tRun(aArgs);
            if (fBeforeMs > 0)
                aRatios.push_back(r.fMs / fBeforeMs);
            aMs.push_back(r.fMs);
            aKiB.push_back(static_cast<double>(r.nPeakKiB));
            if (!WIFEXITED(r.nStatus) || WEXITSTATUS(r.nStatus) != nExpected)
                f.bOk = false;
            const double dFigure = fBeforeMs > 0 ? r.fMs / fBeforeMs : r.fMs;
            if (r.fToLogMs < 0)
                return dFigure;
            add("exec to the log (libraries, toolkit)", r.fToLogMs);
            // The toolkit's start is logged once the log is open; what came
            // before it is the loader and the static initialisers.
            std::smatch toolkit;
            if (std::regex_search(r.sLog, toolkit, std::regex("InitTime\\[ToolkitStart\\]:([0-9]+)ms")))
                add("  of which before the toolkit (loader, static init)",
                    r.fToLogMs - std::atof(toolkit[1].str().c_str()));
            for (std::sregex_iterator it(r.sLog.begin(), r.sLog.end(), re), end; it != end; ++it)
                add("InitTime[" + (*it)[1].str() + "]", std::atof((*it)[2].str().c_str()));
            add("the log to the process's end", r.fMs - r.fToLogMs);
            if (r.fLogEndToExitMs >= 0)
                add("  of which the log's last line to the process's end", r.fLogEndToExitMs);
            return dFigure;
        },
        kRuns, kMaxRuns);
    f.nRuns = static_cast<int>(aMs.size());
    f.fMs = tMedian(aMs);
    f.fMiB = tMedian(aKiB) / 1024.0;
    if (pBeforeFigure)
    {
        pBeforeFigure->fMs = tMedian(aBeforeMs);
        pBeforeFigure->fMiB = tMedian(aBeforeKiB) / 1024.0;
    }
    if (pRatio)
        *pRatio = tMedian(aRatios);
    for (const std::string& sName : asOrder)
        f.aPhases.emplace_back(sName, tMedian(mapPhases[sName]));
    return f;
}

void tPrintPhases(const char* sWhat, const tsFigure& f)
{
    if (f.aPhases.empty())
        return;
    std::printf("Phases of the %s, median of %d runs (ms; InitTime lines as the log writes them, steps nested in "
                "the one that follows):\n",
                sWhat, f.nRuns);
    for (const auto& p : f.aPhases)
        std::printf("  %-44s %8.0f\n", p.first.c_str(), p.second);
}

// The resident set of this process in KiB.
long tResidentKiB()
{
    long nPages = 0, nResident = 0;
    if (FILE* pFile = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(pFile, "%ld %ld", &nPages, &nResident) != 2)
            nResident = 0;
        std::fclose(pFile);
    }
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct tsInProcess
{
    double fReadMs = 0;
    double fLoadMs = 0;
    double fFreeMs = 0;
    double fBytesPerNode = 0;
    size_t nNodes = 0;
    bool bOk = false;
};

// The best of kRuns plain reads and loads of the file in this process or
// more, until the median of the loads holds still, each load into memory
// handed back to the system before it.
tsInProcess tMeasureInProcess(const std::string& sFile)
{
    tsInProcess r;
    std::vector<double> aRead, aLoad, aFree, aBytes;
    const std::wstring sPath(sFile.begin(), sFile.end());
    qbench::tStableMedian(
        [&] {
            auto t0 = tClock::now();
            if (FILE* f = std::fopen(sFile.c_str(), "rb"))
            {
                std::fseek(f, 0, SEEK_END);
                std::vector<char> a(static_cast<size_t>(std::ftell(f)));
                std::fseek(f, 0, SEEK_SET);
                if (std::fread(a.data(), 1, a.size(), f) != a.size())
                    a.clear();
                std::fclose(f);
            }
            aRead.push_back(std::chrono::duration<double, std::milli>(tClock::now() - t0).count());

            tNodeStoreTrim();
            malloc_trim(0);
            const long nBefore = tResidentKiB();
            tcDocument doc;
            doc.CreateDoc(L"");
            tcKelvoniFile file;
            file.AttachDoc(&doc);
            std::vector<wchar_t> aMessage(8192, 0);
            int nPercent = 0, nResult = 0;
            g_EvtGroupDocLoad.SuppressAll();
            t0 = tClock::now();
            file.OpenDatasource(sPath.c_str());
            do
                nResult = file.LoadDictionary(nPercent, aMessage.data());
            while (nResult >= 1);
            aLoad.push_back(std::chrono::duration<double, std::milli>(tClock::now() - t0).count());
            g_EvtGroupDocLoad.AllowAll();
            r.bOk = nResult == 0 && doc.GetDictionary();
            r.nNodes = r.bOk ? static_cast<size_t>(doc.GetDictionary()->GetNumDescendants()) + 1 : 0;
            if (r.nNodes)
                aBytes.push_back(double(tResidentKiB() - nBefore) * 1024.0 / double(r.nNodes));
            file.DetachDoc();
            t0 = tClock::now();
            doc.DeleteDoc();
            doc.ClearDeleted();
            aFree.push_back(std::chrono::duration<double, std::milli>(tClock::now() - t0).count());
            return aLoad.back();
        },
        kRuns, kMaxRuns);
    tNodeStoreTrim();
    malloc_trim(0);
    r.fReadMs = *std::min_element(aRead.begin(), aRead.end());
    r.fLoadMs = *std::min_element(aLoad.begin(), aLoad.end());
    r.fFreeMs = *std::min_element(aFree.begin(), aFree.end());
    r.fBytesPerNode = aBytes.empty() ? 0 : tMedian(aBytes);
    return r;
}

void tPrint(const char* sWhat, const tsFigure& f)
{
    std::printf("  %-52s %8.1f ms  peak %6.1f MiB%s\n", sWhat, f.fMs, f.fMiB, f.bOk ? "" : "  (unexpected exit)");
}
}

int main(int argc, char** argv)
{
    char sSelf[4096];
    const ssize_t n = readlink("/proc/self/exe", sSelf, sizeof(sSelf) - 1);
    const std::string sMe = n > 0 ? std::string(sSelf, static_cast<size_t>(n)) : std::string(argv[0]);
    g_sBinDir = sMe.substr(0, sMe.rfind('/'));
    // "--write FILE" only writes the termbase there, for profiling the tool.
    const bool bWriteOnly = argc == 3 && std::strcmp(argv[1], "--write") == 0;
    // "--tool" measures the tool alone.
    const bool bToolOnly = argc == 2 && std::strcmp(argv[1], "--tool") == 0;
    if (!std::getenv("DISPLAY") && argc < 2)
    {
        execlp("xvfb-run", "xvfb-run", "-a", sMe.c_str(), "--under-xvfb", nullptr);
        std::printf("No display and no xvfb-run: nothing measured\n");
        return 1;
    }
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
    const std::string sFile =
        bWriteOnly ? std::string(argv[2]) : "/tmp/bench_batchstart_" + std::to_string(getpid()) + ".wqtbase";
    {
        tcDocument doc;
        qbench::BuildTermbase(doc);
        if (!qbench::SaveAndFreeTermbase(doc, std::wstring(sFile.begin(), sFile.end())))
        {
            std::printf("bench_batchstart: save failed\n");
            return 1;
        }
    }
    if (bWriteOnly)
        return 0;
    const tsInProcess inProcess = tMeasureInProcess(sFile);
    const std::string sTool = g_sBinDir + "/wqdictinfo", sProgram = g_sBinDir + "/wqTerm";
    const tsFigure fTrue = tMeasure({"/bin/true"}, 0);
    const tsFigure fToolStart = tMeasure({sTool, "/tmp/bench-batchstart-no-such-file.wqdict"}, 1);
    const std::vector<std::string> aToolLoad = {sTool, sFile};
    const tsFigure fBatch = bToolOnly ? tsFigure() : tMeasure({sProgram, "--nouserinteraction", "--autoexit"}, 0);
    // The tool's load and the batch run with the termbase take turns.
    tsFigure fToolLoad;
    double fPairedRatio = 0;
    const tsFigure fBatchDoc =
        bToolOnly ? tsFigure()
                  : tMeasure({sProgram, "--nouserinteraction", "--autoexit", sFile}, 0, &aToolLoad, &fPairedRatio,
                             &fToolLoad);
    if (bToolOnly)
        fToolLoad = tMeasure(aToolLoad, 0);
    tsFigure fFrameRead;
    double fEarlyRatio = 0;
    const std::vector<std::string> aFrameRead = {"/usr/bin/env",         "WQTERM_EARLY_READ=0", sProgram,
                                                 "--nouserinteraction", "--autoexit",          sFile};
    const tsFigure fEarlyRead =
        bToolOnly ? tsFigure()
                  : tMeasure({sProgram, "--nouserinteraction", "--autoexit", sFile}, 0, &aFrameRead, &fEarlyRatio,
                             &fFrameRead);
    std::remove(sFile.c_str());

    std::printf("Fresh-process starts, median of %d runs or more, until it held still:\n", kRuns);
    tPrint("baseline /bin/true", fTrue);
    tPrint("wqdictinfo start (missing file)", fToolStart);
    tPrint("wqdictinfo load of the 100,000-entry termbase", fToolLoad);
    if (!bToolOnly)
    {
        tPrint("wqTerm batch run, no document", fBatch);
        tPrint("wqTerm batch run, the termbase", fBatchDoc);
        tPrint("wqTerm batch run, the termbase read by the frame", fFrameRead);
        tPrint("wqTerm batch run, the termbase, taking turns with it", fEarlyRead);
        tPrintPhases("batch run without a document", fBatch);
        tPrintPhases("batch run with the termbase", fBatchDoc);
    }
    std::printf("wqdictinfo start: %.1f ms, %.1f ms over /bin/true (target <= 50 ms): %s\n", fToolStart.fMs,
                fToolStart.fMs - fTrue.fMs, qbench::Verdict(fToolStart.fMs <= 50));
    std::printf("In this process, best of %d or more: plain read of the file %.1f ms; load %.1f ms (%zu nodes, %.1f "
                "resident bytes a node), closing the document %.1f ms%s\n",
                kRuns, inProcess.fReadMs, inProcess.fLoadMs, inProcess.nNodes, inProcess.fBytesPerNode,
                inProcess.fFreeMs, inProcess.bOk ? "" : "  (load failed)");
    std::printf("wqdictinfo load: %.0f ms, %.2fx the in-process load (target <= 2.5x): %s; %.1fx the plain read\n",
                fToolLoad.fMs, inProcess.fLoadMs > 0 ? fToolLoad.fMs / inProcess.fLoadMs : 0.0,
                qbench::Verdict(inProcess.fLoadMs > 0 && fToolLoad.fMs / inProcess.fLoadMs <= 2.5),
                inProcess.fReadMs > 0 ? fToolLoad.fMs / inProcess.fReadMs : 0.0);
    if (!bToolOnly)
    {
        std::printf("batch run without a document: %.0f ms, %.2fx wqdictinfo's start (target <= 500 ms): %s\n",
                    fBatch.fMs, fToolStart.fMs > 0 ? fBatch.fMs / fToolStart.fMs : 0.0,
                    qbench::Verdict(fBatch.fMs <= 500));
        std::printf("batch run with the termbase: %.0f ms, %.2fx wqdictinfo's load of %.0f ms; median of the %d "
                    "paired ratios (each run after a load of the tool) %.2fx (target <= 1.5x): %s\n",
                    fBatchDoc.fMs, fToolLoad.fMs > 0 ? fBatchDoc.fMs / fToolLoad.fMs : 0.0, fToolLoad.fMs,
                    fBatchDoc.nRuns, fPairedRatio, qbench::Verdict(fPairedRatio > 0 && fPairedRatio <= 1.5));

        std::printf("batch run with the termbase read while the program starts: %.0f ms against %.0f ms with the "
                    "frame reading it; median of the %d paired ratios %.2fx\n",
                    fEarlyRead.fMs, fFrameRead.fMs, fEarlyRead.nRuns, fEarlyRatio);
    }
    return 0;
}
