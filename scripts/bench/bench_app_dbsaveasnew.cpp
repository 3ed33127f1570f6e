// Save As of a generated termbase into a new SQLite file, set against the
// system's sqlite3 shell loading the same rows into a new file from a dump
// of the file the program wrote (the shell's dump makes every index after
// all rows, in one transaction: the database's own pace for these rows).
// Both in the same run, one after the other in each round; the entry counts
// are the first argument (100,000 and 1,000,000), the least rounds the
// second (5; up to two more follow until the median ratio holds still),
// all within the runner's time limit: rounds that would not end in it are
// not begun, and a size whose rounds did not settle gets no verdict.
// The ratio is the median of the rounds' ratios. Target at each size: the
// Save As within 0.45 x the load. A new file's rows go through SQLite's own library
// (the driver parses every row's statement again).
#include "database/vkODBC.h"
#include "foundation/vkPrompt.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"

#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"
#include "vkBenchStop.h"

#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
double tMedian(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a.empty() ? 0 : a[a.size() / 2];
}

// sqlite3 with its standard input and output from and to the files given;
// false when it could not run or failed.
bool tRunShell(const std::vector<std::string>& aArgs, const std::string& sIn, const std::string& sOut)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, sIn.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, sOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& s : aArgs)
        argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int nError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int nStatus = 0;
    return nError == 0 && waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}
}

int main(int argc, char** argv)
{
    wxInitializer init(argc, argv);
    qbench::tQuietLog();
    tPromptSetNoUserInteraction(true);
    if (access("/usr/bin/sqlite3", X_OK) != 0)
    {
        qbench::Out("the sqlite3 shell is not installed: no baseline\n");
        return 1;
    }
    char sTemplate[] = "/tmp/quarn_dbsaveasnew_XXXXXX";
    if (!mkdtemp(sTemplate))
        return 1;
    // A Ctrl-C or a SIGTERM removes it too.
    qbench::tRemoveOnStop(sTemplate);
    const std::string sDir = sTemplate;
    struct tsRemove
    {
        std::string s;
        ~tsRemove() { std::filesystem::remove_all(s); }
    } remove{sDir};

    // The sizes, "100000,1000000" by default; the whole run keeps within
    // the runner's time limit (QUARN_BENCH_TIMEOUT, 300 s) with a margin: a
    // round that would not end in time is not begun, and a size whose
    // rounds could not settle gets no verdict.
    std::vector<int> aSizes;
    for (const char* p = argc > 1 ? argv[1] : "100000,1000000"; *p;)
    {
        char* pEnd = nullptr;
        const long n = std::strtol(p, &pEnd, 10);
        if (pEnd == p)
            break;
        aSizes.push_back(static_cast<int>(std::max(1L, n)));
        p = *pEnd == ',' ? pEnd + 1 : pEnd;
    }
    const int nRounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const char* sLimit = std::getenv("QUARN_BENCH_TIMEOUT");
    const double dBudgetMs = 0.85 * 1000.0 * (sLimit && std::atof(sLimit) > 0 ? std::atof(sLimit) : 300.0);
    const auto tStart = std::chrono::steady_clock::now();
    double dRoundMsPerEntry = 0;
    for (const int nEntries : aSizes)
    {
        // A size none of whose rounds would end in the time left is not
        // built either.
        if (dRoundMsPerEntry * nEntries > dBudgetMs - qbench::tMs(tStart))
        {
            qbench::Out("Save As of a %d-entry termbase: not measured, a round would not end in the time limit\n"
                        "target at %d entries: within 0.45 x the shell: no verdict (not measured)\n",
                        nEntries, nEntries);
            continue;
        }
        qbench::tsTermbaseOptions options;
        options.nEntries = nEntries;
        tcDocument doc;
        qbench::BuildTermbase(doc, options);
        doc.GetUserManager()->AddUser(L"bench", L"bench-pass", L"Bench", L"admin", nullptr);
        doc.GetUserManager()->Logon(L"bench", L"bench-pass");

        // At least nRounds rounds, more until the median of their ratio
        // holds still (at most two more), as the time left allows.
        std::vector<double> aSaveAs, aShell, aRatios;
        qbench::tsStableMedian settled;
        bool bOutOfTime = false;
        for (int r = 0; r < nRounds + 2; ++r)
        {
            const double dLeft = dBudgetMs - qbench::tMs(tStart);
            if (dRoundMsPerEntry * nEntries > dLeft)
            {
                bOutOfTime = true;
                break;
            }
            const auto tRound = std::chrono::steady_clock::now();
            const std::string sTarget = sDir + "/saved" + std::to_string(r) + ".sqlite";
            {
                tcODBC s;
                s.SetDoc(&doc);
                s.m_nNumThreads = 0;
                const std::wstring sSource = std::wstring(sTarget.begin(), sTarget.end()) + L"|bn_";
                const auto t0 = std::chrono::steady_clock::now();
                const int n = s.SaveAs(sSource.c_str(), nullptr);
                aSaveAs.push_back(qbench::tMs(t0));
                s.DetachDoc();
                if (n != 1)
                {
                    std::string sErrors;
                    for (const auto& e : s.GetSaveErrors())
                        sErrors += wxString(e).utf8_string() + "; ";
                    qbench::Out("the Save As failed: %s\n", sErrors.c_str());
                    return 1;
                }
            }
            const std::string sDump = sDir + "/dump" + std::to_string(r) + ".sql";
            if (!tRunShell({"sqlite3", sTarget, ".dump"}, "/dev/null", sDump))
            {
                qbench::Out("the sqlite3 shell could not dump the file\n");
                return 1;
            }
            const std::string sLoaded = sDir + "/loaded" + std::to_string(r) + ".sqlite";
            const auto t0 = std::chrono::steady_clock::now();
            if (!tRunShell({"sqlite3", sLoaded}, sDump, "/dev/null"))
            {
                qbench::Out("the sqlite3 shell could not load the dump\n");
                return 1;
            }
            aShell.push_back(qbench::tMs(t0));
            std::filesystem::remove(sDump);
            std::filesystem::remove(sTarget);
            std::filesystem::remove(sLoaded);
            aRatios.push_back(aShell.back() > 0 ? aSaveAs.back() / aShell.back() : 0);
            qbench::Out("  %d entries, round %d: Save As %9.1f ms, shell %9.1f ms, %.2f x\n", nEntries, r + 1,
                        aSaveAs.back(), aShell.back(), aRatios.back());
            dRoundMsPerEntry = std::max(dRoundMsPerEntry, qbench::tMs(tRound) / nEntries);
            settled = qbench::tSettledOf(aRatios);
            if (r + 1 >= nRounds && settled.bStable)
                break;
        }
        qbench::tCountSettled(settled.bStable);
        doc.GetUserManager()->Logoff(true);
        const double dSaveAs = tMedian(aSaveAs), dShell = tMedian(aShell);
        const double dRatio = tMedian(aRatios);
        qbench::Out("Save As of a %d-entry termbase into a new SQLite file, %s%s\n", nEntries,
                    settled.Said().c_str(), bOutOfTime ? " (no more rounds in the time limit)" : "");
        qbench::Out("  Save As:                                   %9.1f ms\n", dSaveAs);
        qbench::Out("  sqlite3 loading the dump of that file:     %9.1f ms (indexes after the rows)\n", dShell);
        qbench::Out("  ratio: %.2f x the shell (median of the rounds' ratios)\n", dRatio);
        qbench::Out("target at %d entries: within 0.45 x the shell: %s\n", nEntries,
                    qbench::Verdict(dRatio > 0 && dRatio <= 0.45, settled.bStable));
    }

    return 0;
}
