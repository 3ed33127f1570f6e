// One word searched in a whole document by the command-line tool
// (wqdictinfo FILE --matches WORD), its start-up and load subtracted,
// against `grep -c WORD` over the document's own XML export (wqdictinfo
// --xml), the same text, in the same run. Each round runs, in turn, the
// tool's summary alone, the tool with the search and grep; the search is the
// difference of the first two. Every process writes into a file (grep stops
// at its first hit when it writes to /dev/null). Medians over the rounds of
// the per-round figures, per word and over all words.
// Target: the search at most 1x grep -c.
//
// Usage: bench_dictmatches [entries, default 100000] [rounds, default 9]
#include "vkBenchTermbase.h"

#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"

#include <wx/init.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace
{
// The wall time of one run in milliseconds, its standard output and error
// into sOut; negative when it failed.
double tRun(const std::vector<std::string>& aArgs, const std::string& sOut)
{
    std::vector<char*> aArgv;
    for (const std::string& s : aArgs)
        aArgv.push_back(const_cast<char*>(s.c_str()));
    aArgv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, sOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int nErr = posix_spawn(&pid, aArgv[0], &actions, nullptr, aArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (nErr != 0)
        return -1;
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    const double fMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // grep -c exits 1 when it counted 0 lines.
    if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) > 1)
        return -1;
    return fMs;
}

double tMedian(std::vector<double> a)
{
    if (a.empty())
        return 0;
    std::sort(a.begin(), a.end());
    const size_t n = a.size();
    return n % 2 ? a[n / 2] : (a[n / 2 - 1] + a[n / 2]) / 2;
}

std::string tRead(const std::string& sPath)
{
    std::string s;
    if (FILE* p = std::fopen(sPath.c_str(), "rb"))
    {
        char a[4096];
        size_t n;
        while ((n = std::fread(a, 1, sizeof a, p)) > 0)
            s.append(a, n);
        std::fclose(p);
    }
    return s;
}
} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const int nEntries = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int nRounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 9;
    char sSelf[4096];
    const ssize_t n = readlink("/proc/self/exe", sSelf, sizeof sSelf - 1);
    const std::string sMe = n > 0 ? std::string(sSelf, static_cast<size_t>(n)) : std::string(argv[0]);
    const std::string sTool = sMe.substr(0, sMe.rfind('/')) + "/wqdictinfo";
    if (access(sTool.c_str(), X_OK) != 0)
    {
        std::printf("bench_dictmatches: %s is not built\n", sTool.c_str());
        return 1;
    }
    char sDir[] = "/tmp/bench_dictmatches_XXXXXX";
    if (!mkdtemp(sDir))
        return 1;
    const std::string sFile = std::string(sDir) + "/doc.wqtbase", sXML = std::string(sDir) + "/doc.xml",
                      sOut = std::string(sDir) + "/out.txt";
    {
        wxInitializer init;
        tPromptSetNoUserInteraction(true);
        if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
            tRegisterKelvoniFile(g_pIORegistry, nullptr);
        // The generator's log echoes to the standard output: keep it apart.
        std::fflush(stdout);
        const int nSaved = dup(1), nNull = open("/dev/null", O_WRONLY);
        dup2(nNull, 1);
        tcDocument doc;
        qbench::tsTermbaseOptions options;
        options.nEntries = nEntries;
        qbench::BuildTermbase(doc, options);
        const bool bSaved = qbench::SaveAndFreeTermbase(doc, std::wstring(sFile.begin(), sFile.end()));
        std::fflush(stdout);
        dup2(nSaved, 1);
        close(nSaved);
        close(nNull);
        if (!bSaved)
        {
            std::printf("bench_dictmatches: save failed\n");
            return 1;
        }
    }
    if (tRun({sTool, sFile, "--xml", sXML}, sOut) < 0)
    {
        std::printf("bench_dictmatches: wqdictinfo --xml failed\n");
        return 1;
    }
    // A common, a rarer and an absent word of the generated texts (random
    // lower-case letters), and one across a word's end.
    const std::vector<std::string> aWords = {"ab", "abc", "qzxj", "c d"};
    std::printf("One word searched in %d entries (%s), %d rounds, median of the per-round figures:\n", nEntries,
                sFile.c_str(), nRounds);
    std::vector<double> aAllRatios;
    bool bFailed = false;
    for (const std::string& sWord : aWords)
    {
        std::vector<double> aSearch, aGrep, aRatio, aLoad;
        for (int r = 0; r < nRounds; ++r)
        {
            const double fLoad = tRun({sTool, sFile}, sOut);
            const double fMatches = tRun({sTool, sFile, "--matches", sWord}, sOut);
            const std::string sReport = tRead(sOut);
            const double fGrep = tRun({"/usr/bin/grep", "-c", sWord, sXML}, sOut);
            if (fLoad < 0 || fMatches < 0 || fGrep < 0 || sReport.find("matches: ") == std::string::npos)
            {
                std::printf("FAIL: a run for \"%s\" failed\n", sWord.c_str());
                bFailed = true;
                break;
            }
            const double fSearch = std::max(0.0, fMatches - fLoad);
            aLoad.push_back(fLoad);
            aSearch.push_back(fSearch);
            aGrep.push_back(fGrep);
            aRatio.push_back(fSearch / fGrep);
        }
        if (bFailed)
            break;
        const std::string sCounts = tRead(sOut);
        std::printf("  \"%s\": search %.1f ms (tool with the search minus the tool alone, %.1f ms), grep -c %.1f ms "
                    "(%s lines): ratio %.2f\n",
                    sWord.c_str(), tMedian(aSearch), tMedian(aLoad), tMedian(aGrep),
                    sCounts.substr(0, sCounts.find('\n')).c_str(), tMedian(aRatio));
        aAllRatios.insert(aAllRatios.end(), aRatio.begin(), aRatio.end());
    }
    std::remove(sFile.c_str());
    std::remove(sXML.c_str());
    std::remove(sOut.c_str());
    rmdir(sDir);
    if (bFailed)
        return 1;
    const double fRatio = tMedian(aAllRatios);
    std::printf("Ratio %.2f (search / grep -c, target <= 1.00): %s\n", fRatio, fRatio <= 1.0 ? "OK" : "SLOW");
    return 0;
}
