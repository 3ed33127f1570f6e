// tExecute of /bin/true 1,000 times against a plain posix_spawn and waitpid
// loop over the same program in the same run (the best of three rounds
// each or more, interleaved, until the median of their ratio holds still).
// Target: at most 1.2 times the plain loop.
#include "foundation/vkPrompt.h"
#include "scripting/vkExternalPrograms.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/init.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace qbench;

namespace
{
const int kRuns = 1000;

double PlainLoop()
{
    char sProgram[] = "/bin/true";
    char* apArgv[] = {sProgram, nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i)
    {
        pid_t pid = 0;
        if (posix_spawn(&pid, sProgram, nullptr, nullptr, apArgv, environ) != 0)
            return -1;
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
    }
    return tMs(t0);
}

double ExecuteLoop(int& nFailed)
{
    const std::vector<std::wstring> asProgram = {L"/bin/true"};
    std::vector<std::wstring> asOut, asErr;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i)
        if (tExecute(asProgram, asOut, asErr) != 0)
            ++nFailed;
    return tMs(t0);
}
}  // namespace

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    double dPlain = 1e300, dExec = 1e300;
    int nFailed = 0;
    // Rounds of both, taking turns, until the median of their ratio holds
    // still (three or more, at most six); the best of each is the figure.
    qbench::tStableMedian(
        [&] {
            const double dRoundPlain = PlainLoop();
            const double dRoundExec = ExecuteLoop(nFailed);
            dPlain = std::min(dPlain, dRoundPlain);
            dExec = std::min(dExec, dRoundExec);
            return dRoundPlain > 0 ? dRoundExec / dRoundPlain : 0.0;
        },
        3, 6);
    const double dRatio = dExec / dPlain;
    std::printf("plain posix_spawn+waitpid: %d runs in %.1f ms (%.3f ms each)\n", kRuns, dPlain, dPlain / kRuns);
    std::printf("tExecute:                  %d runs in %.1f ms (%.3f ms each), %d failed\n", kRuns, dExec,
                dExec / kRuns, nFailed);
    std::printf("ratio tExecute / plain: %.2f (target <= 1.20) %s\n", dRatio,
                dRatio <= 1.2 && nFailed == 0 ? "OK" : "MISSED");
    return 0;
}
