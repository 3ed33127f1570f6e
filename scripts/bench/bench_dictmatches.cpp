// One word searched in a whole document, against `grep -c WORD` over the
// document's own XML export (wqdictinfo --xml), the same text, in the same
// run. The search is the count the command-line tool runs for
// `wqdictinfo FILE --matches WORD` (tCountDocumentSearchMatches), timed in
// this process on the loaded document: the start-up and load subtracted
// exactly. Up to 200,000 entries the tool itself runs too, in turn with and
// without the search (the difference of the two is printed; under load it
// is noisy), and its report must be this process's. grep writes into a
// file: to /dev/null it stops at its first hit. Medians over the rounds of
// the per-round ratios, per word and over all words. Also printed: what the
// case-folded copy of the texts that the server keeps (and its index) costs
// to make, which a count made once would pay before it could narrow.
// The count shares a big document's entries out over the cores the process
// may use (at most 8; `taskset` narrows them), grep runs on one: the
// number of threads is printed.
// Target: the search at most 1x grep -c.
//
// Usage: bench_dictmatches [entries, default 100000] [rounds, default 9]
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"

#include "foundation/vkParallel.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "model/vkEvent.h"
#include "model/vkFoldedTexts.h"
#include "model/vkSearch.h"
#include "model/vkSearchMatchCount.h"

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
#include <map>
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
    // The library's log echoes to the standard output: keep it apart.
    std::fflush(stdout);
    const int nNull = open("/dev/null", O_WRONLY);
    FILE* pOut = fdopen(dup(1), "w");
    dup2(nNull, 1);
    close(nNull);
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
    {
        tcDocument doc;
        qbench::tsTermbaseOptions options;
        options.nEntries = nEntries;
        qbench::BuildTermbase(doc, options);
        if (!qbench::SaveAndFreeTermbase(doc, std::wstring(sFile.begin(), sFile.end())))
        {
            std::fprintf(pOut, "bench_dictmatches: save failed\n");
            return 1;
        }
    }
    // The document as the tool loads it.
    tcDocument doc;
    doc.CreateDoc(L"");
    tcKelvoniFile file;
    file.AttachDoc(&doc);
    {
        const std::wstring sPath(sFile.begin(), sFile.end());
        std::vector<wchar_t> aMessage(8192, 0);
        int nPercent = 0;
        file.OpenDatasource(sPath.c_str());
        tDocLoadEventsSuppress();
        while (file.LoadDictionary(nPercent, aMessage.data()) >= 1)
            ;
        tDocLoadEventsAllow();
    }
    const bool bTool = nEntries <= 200000;
    if (tRun({sTool, sFile, "--xml", sXML}, sOut) < 0)
    {
        std::fprintf(pOut, "bench_dictmatches: wqdictinfo --xml failed\n");
        return 1;
    }
    // A common, a rarer and an absent word of the generated texts (random
    // lower-case letters), and one across a word's end.
    const std::vector<std::string> aWords = {"ab", "abc", "qzxj", "c d"};
    std::fprintf(pOut, "One word searched in %d entries, %d rounds, the count on up to %u threads, medians:\n",
                 nEntries, nRounds, tParallelThreads(8));
    std::vector<double> aAllRatios;
    bool bFailed = false;
    for (const std::string& sWord : aWords)
    {
        const std::wstring sWide(sWord.begin(), sWord.end());
        std::vector<double> aSearch, aGrep, aRatio, aTool, aLoad;
        std::string sReport;
        for (int r = 0; r < nRounds && !bFailed; ++r)
        {
            tsSearchContext context;
            std::map<std::wstring, int> aCounts;
            const auto t0 = std::chrono::steady_clock::now();
            tCountDocumentSearchMatches(&doc, sWide.c_str(), &context, false, aCounts);
            const double fSearch =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            sReport = tSearchMatchesReport(aCounts);
            const double fGrep = tRun({"/usr/bin/grep", "-c", sWord, sXML}, sOut);
            if (fGrep < 0)
                bFailed = true;
            aSearch.push_back(fSearch);
            aGrep.push_back(fGrep);
            aRatio.push_back(fSearch / fGrep);
            if (!bTool)
                continue;
            const double fLoad = tRun({sTool, sFile}, sOut);
            const double fMatches = tRun({sTool, sFile, "--matches", sWord}, sOut);
            const std::string sToolOut = tRead(sOut);
            const size_t nAt = sToolOut.find("matches: ");
            const size_t nLines = nAt == std::string::npos ? nAt : sToolOut.find('\n', nAt);
            if (fLoad < 0 || fMatches < 0 || nLines == std::string::npos || sToolOut.substr(nLines + 1) != sReport)
            {
                std::fprintf(pOut, "FAIL: the tool's report for \"%s\" is not this process's\n", sWord.c_str());
                bFailed = true;
            }
            aLoad.push_back(fLoad);
            aTool.push_back(std::max(0.0, fMatches - fLoad));
        }
        if (bFailed)
            break;
        std::fprintf(pOut, "  \"%s\": search %.1f ms (%zu report lines), grep -c %.1f ms: ratio %.2f\n",
                     sWord.c_str(), tMedian(aSearch), static_cast<size_t>(std::count(sReport.begin(), sReport.end(), '\n')),
                     tMedian(aGrep), tMedian(aRatio));
        if (bTool)
            std::fprintf(pOut, "      the tool: alone %.1f ms, with the search %.1f ms more (%.2f x grep -c)\n",
                         tMedian(aLoad), tMedian(aTool), tMedian(aTool) / tMedian(aGrep));
        aAllRatios.insert(aAllRatios.end(), aRatio.begin(), aRatio.end());
    }
    // What a narrowing copy of the texts costs to make, which a count made
    // once would pay before its first candidate: the case-folded copy the
    // server keeps, and its index.
    {
        const auto t0 = std::chrono::steady_clock::now();
        tcFoldedTexts texts;
        for (int sec = 0; sec < doc.GetNumSections(); ++sec)
            for (unsigned i = 0; i < doc.GetSection(sec)->GetNumChildren(); ++i)
                texts.Add(doc.GetSection(sec)->GetChild(static_cast<int>(i)));
        const auto t1 = std::chrono::steady_clock::now();
        texts.Index();
        const auto t2 = std::chrono::steady_clock::now();
        std::fprintf(pOut, "  making the folded copy of the texts: %.1f ms, its index %.1f ms more\n",
                     std::chrono::duration<double, std::milli>(t1 - t0).count(),
                     std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    file.DetachDoc();
    std::remove(sFile.c_str());
    std::remove(sXML.c_str());
    std::remove(sOut.c_str());
    rmdir(sDir);
    if (bFailed)
        return 1;
    const double fRatio = tMedian(aAllRatios);
    std::fprintf(pOut, "Ratio %.2f (search / grep -c, target <= 1.00): %s\n", fRatio, qbench::Verdict(fRatio <= 1.0));

    return 0;
}
