// Background web jobs against their bare baselines, measured in the same run:
// 2,000 URL fetch jobs of a 20 KB page with meta tags, saved in folder mode,
// on a 4-worker queue, against the same fetches by bare tGetURL on 4 threads
// (target: at most 1.3x, at least 1,000 pages/s); and the usage log's Log
// from 8 threads, 1,000,000 lines, against an unlocked buffered write loop
// of the same lines (target: under 2 us per line). Each pair takes turns,
// three rounds or more (up to six) until the median of their ratio holds
// within 5 %; the best of each is the figure.
#include "vkBenchOut.h"
#include "vkBenchReplyServer.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkWorkQueue.h"
#include "services/vkHTTPAccess.h"
#include "services/vkUsageLog.h"
#include "services/vkWorkGetURL.h"

#include <wx/init.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
using qbench::Out;
const int kPages = 2000;
const int kWorkers = 4;
const int kLogThreads = 8;
const int kLogLines = 1000000;
const int kRuns = 3;

// The page every fetch gets: 20 KB of HTML with the meta tags a fetch job
// reads.
std::string tPage()
{
    std::string s = "<html><head><title>Bench page</title>"
                    "<meta name=\"description\" content=\"A page for the fetch benchmark\">"
                    "<meta name=\"keywords\" content=\"bench,fetch,page\">"
                    "<meta name=\"viewport\" content=\"width=device-width\"></head><body>";
    while (s.size() < 20 * 1024 - 20)
        s += "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\n";
    s += "</body></html>";
    return s;
}

// A loopback server answering every request with the page.
class tcPageServer
{
public:
    tcPageServer() : m_Server(Head(tPage()), tPage(), 256) {}
    std::wstring URL(int i) const
    {
        const std::string s = m_Server.Origin() + "/pages/p" + std::to_string(i);
        return std::wstring(s.begin(), s.end());
    }

private:
    static std::string Head(const std::string& sBody)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
               std::to_string(sBody.size()) + "\r\nConnection: close\r\n\r\n";
    }
    qbench::tcReplyServer m_Server;
};

template <class F> double Seconds(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// All pages by tcWorkGetURL jobs on a queue, saved below sFolder; the number
// saved. fDone is the time from the queue's start until the last job was
// back, fTeardown that of Destroy, which waits for idle workers to wake from
// their 50 ms sleep.
int RunJobs(const tcPageServer& server, const std::wstring& sFolder, double& fDone, double& fTeardown)
{
    tcWorkQueue queue;
    std::vector<tcWorkGetURL*> aJobs;
    for (int i = 0; i < kPages; ++i)
    {
        aJobs.push_back(new tcWorkGetURL(server.URL(i), sFolder, 0, true, 30));
        queue.EnqueueWork(aJobs.back());
    }
    const auto t0 = std::chrono::steady_clock::now();
    queue.Start(kWorkers, 50);
    int nBack = 0, nSaved = 0;
    while (nBack < kPages)
    {
        tcWork* p = queue.PopResult();
        if (!p)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        ++nBack;
        nSaved += !static_cast<tcWorkGetURL*>(p)->m_sSavedPath.empty();
    }
    const auto t1 = std::chrono::steady_clock::now();
    queue.Destroy();
    fDone = std::chrono::duration<double>(t1 - t0).count();
    fTeardown = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    for (tcWorkGetURL* p : aJobs)
        delete p;
    return nSaved;
}

// The same pages by bare tGetURL on as many threads; the number received.
int RunBare(const tcPageServer& server)
{
    std::atomic<int> nNext{0}, nGot{0};
    std::vector<std::thread> a;
    for (int t = 0; t < kWorkers; ++t)
        a.emplace_back([&] {
            for (int i = nNext++; i < kPages; i = nNext++)
                nGot += !tGetURL(server.URL(i), nullptr, 30).empty();
        });
    for (std::thread& t : a)
        t.join();
    return nGot;
}

// Every line through the usage log, from kLogThreads threads, each its own
// share in order; then the log is done.
void LogFromThreads(tcImprovementProgram& usage, const std::vector<std::string>& aLines)
{
    const int nPerThread = static_cast<int>(aLines.size()) / kLogThreads;
    std::vector<std::thread> a;
    for (int t = 0; t < kLogThreads; ++t)
        a.emplace_back([&, t] {
            for (int i = 0; i < nPerThread; ++i)
                usage.Log(aLines[static_cast<size_t>(t * nPerThread + i)].c_str());
        });
    for (std::thread& t : a)
        t.join();
    usage.Done(false);
}

std::string Line(int t, int i) { return "cmd,Thread" + std::to_string(t) + "_" + std::to_string(i) + "_EntryNew"; }
}

int main(int argc, char** argv)
{
    // "fetch" or "log" runs one half.
    const std::string sOnly = argc > 1 ? argv[1] : "";
    const std::string sRoot = std::filesystem::temp_directory_path().string() + "/bench_webjobs_" +
                              std::to_string(static_cast<long>(getpid()));
    std::filesystem::create_directories(sRoot);
    setenv("HOME", sRoot.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (sRoot + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (sRoot + "/state").c_str(), 1);
    // Results on the terminal, the program log's echo nowhere.
    qbench::tQuietLog();

    // As the program runs.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    if (!tCURLInit())
    {
        Out("tCURLInit failed\n");
        return 1;
    }
    const std::wstring sLog = std::filesystem::path(sRoot + "/bench.log").wstring();
    vkLogInit(sLog.c_str());
    Out("%u processors\n", std::thread::hardware_concurrency());

    if (sOnly != "log")
    {
        tcPageServer server;
        RunBare(server);
        double fJobs = 1e300, fBare = 1e300, fTeardown = 1e300;
        int nSaved = 0, nGot = 0, nRun = 0;
        const qbench::tsStableMedian fetchRatio = qbench::tStableMedian(
            [&] {
                const std::string sFolder = sRoot + "/pages" + std::to_string(nRun++);
                const double fOneBare = Seconds([&] { nGot = RunBare(server); });
                double fDone = 0, fDown = 0;
                nSaved = RunJobs(server, std::filesystem::path(sFolder).wstring(), fDone, fDown);
                fBare = std::min(fBare, fOneBare);
                if (fDone < fJobs)
                {
                    fJobs = fDone;
                    fTeardown = fDown;
                }
                std::filesystem::remove_all(sFolder);
                return fOneBare > 0 ? fDone / fOneBare : 0.0;
            },
            kRuns, 2 * kRuns, 0.05);
        const double fRatio = fJobs / fBare;
        const double fPagesPerSecond = kPages / fJobs;
        Out(
            "tcWorkGetURL, %d pages of 20 KB, folder mode, %d workers: %.3f s until the last job is back "
            "(%.0f pages/s, %d saved); the queue's Destroy after it %.3f s\n"
            "  bare tGetURL on %d threads: %.3f s (%d received)\n"
            "  time ratio %.2f (rounds' %.2f, %s)   target <= 1.3x and >= 1,000 pages/s: %s\n",
            kPages, kWorkers, fJobs, fPagesPerSecond, nSaved, fTeardown, kWorkers, fBare, nGot, fRatio,
            fetchRatio.dMedian, fetchRatio.Said().c_str(), fRatio <= 1.3 && fPagesPerSecond >= 1000 ? "met" : "MISSED");
    }

    if (sOnly != "fetch")
    {
        const std::string sSettings = sRoot + "/config/Kelvora/Common.conf";
        std::filesystem::create_directories(sRoot + "/config/Kelvora");
        if (FILE* p = std::fopen(sSettings.c_str(), "w"))
        {
            std::fputs("[ImprovementProgram]\nAlreadyAsked=1\nParticipate=1\n", p);
            std::fclose(p);
        }
        const int nPerThread = kLogLines / kLogThreads;
        std::vector<std::string> aLines;
        aLines.reserve(kLogLines);
        for (int t = 0; t < kLogThreads; ++t)
            for (int i = 0; i < nPerThread; ++i)
                aLines.push_back(Line(t, i));

        double fLog = 1e300, fBase = 1e300;
        bool bParticipating = true;
        const qbench::tsStableMedian logRatio = qbench::tStableMedian(
            [&] {
                const std::string sBase = sRoot + "/baseline.log";
                const double fOneBase = Seconds([&] {
                    FILE* p = std::fopen(sBase.c_str(), "w");
                    for (const std::string& s : aLines)
                    {
                        fputs_unlocked(s.c_str(), p);
                        fputc_unlocked('\n', p);
                    }
                    std::fclose(p);
                });
                std::filesystem::remove(sBase);

                tcImprovementProgram usage;
                usage.Init(L"Kelvora", L"Common", std::filesystem::path(sRoot + "/usage.log").wstring());
                bParticipating = bParticipating && usage.IsParticipating();
                const double fOneLog = Seconds([&] { LogFromThreads(usage, aLines); });
                // The main log grows by a line per usage line; start each run
                // afresh.
                vkLogDone();
                vkLogInit(sLog.c_str());
                fBase = std::min(fBase, fOneBase);
                fLog = std::min(fLog, fOneLog);
                return fOneBase > 0 ? fOneLog / fOneBase : 0.0;
            },
            kRuns, 2 * kRuns, 0.05);
        if (!bParticipating)
        {
            Out("usage log not participating\n");
            return 1;
        }
        // The same without the main log file: what the usage log itself
        // costs, apart from the main log's flush of every line.
        vkLogDone();
        const double fNoMain = qbench::tBestOfMeasured(kRuns, [&] {
            tcImprovementProgram usage;
            usage.Init(L"Kelvora", L"Common", std::filesystem::path(sRoot + "/usage.log").wstring());
            return Seconds([&] { LogFromThreads(usage, aLines); });
        });
        vkLogInit(sLog.c_str());
        const double fPerLine = fLog * 1e6 / kLogLines;
        Out(
            "tcImprovementProgram::Log, %d threads, %d lines (usage file and main log): %.3f s, %.2f us "
            "per line\n"
            "  unlocked buffered write loop: %.3f s, %.3f us per line\n"
            "  time ratio %.1f (rounds' %.1f, %s)   target < 2 us per line: %s\n",
            kLogThreads, kLogLines, fLog, fPerLine, fBase, fBase * 1e6 / kLogLines, fLog / fBase, logRatio.dMedian,
            logRatio.Said().c_str(), fPerLine < 2.0 ? "met" : "MISSED");
        Out("  the same with no main log file open: %.3f s, %.2f us per line\n", fNoMain,
            fNoMain * 1e6 / kLogLines);
    }
    vkLogDone();
    tCURLDone();
    std::filesystem::remove_all(sRoot);
    return 0;
}
