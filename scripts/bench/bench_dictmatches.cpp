// One word searched in a whole document as a user waits for it: the whole
// run of `wqdictinfo FILE --matches WORD` (start-up and load included)
// against `grep -oF WORD | wc -l` over the same document's texts exported
// one a line, in the same run, interleaved. Both count the same thing: the
// hits of the word, every one (the tool's report lines say how many times
// each matched text occurs; a text holding the word twice counts twice, as
// grep -o prints both), so grep's count is checked against the sum of the
// report's counts (a line of the export is one text the search looks at;
// over the XML export grep would also count markup, such as the attribute
// name "Label" for "ab"). Also printed: the count alone, timed in this
// process on the loaded document (tCountDocumentSearchMatches, on up to 8
// threads), and what the case-folded copy of the texts that the server
// keeps (and its index) costs to make. Medians over the rounds of the
// per-round ratios, per word and over all words; the rounds go on past
// those asked, up to three more, until the median of each word's ratios
// holds still; no verdict on a median that did not. Up to 200,000 entries
// the tool runs. Given another build's wqdictinfo (today's main, say), that
// one runs too in every round, the two taking turns first, and its figures
// are printed beside this build's.
// Target: the tool's run at most 0.8x grep -o | wc -l.
//
// Usage: bench_dictmatches [entries, default 100000] [rounds, default 9]
//                          [another wqdictinfo to set beside this one]
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkParallel.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "model/vkEvent.h"
#include "model/vkFoldedTexts.h"
#include "model/vkSearch.h"
#include "model/vkSearchMatchCount.h"
#include "model/vkTextNode.h"
#include "vkBenchStop.h"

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
    // grep exits 1 when it found nothing.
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

// Every text the count searches under the default options, one a line; a
// line break inside a text becomes a byte no searched word holds.
void tAppendTexts(tcNode* pNode, std::string& s)
{
    auto Line = [&s](const std::wstring& sText) {
        std::string sLine = wxString(sText).utf8_string();
        std::replace(sLine.begin(), sLine.end(), '\n', '\x01');
        s += sLine;
        s += '\n';
    };
    if (pNode->GetClassType() == NODE_TEXTNODE)
        if (const wchar_t* sText = static_cast<const tcText*>(pNode)->GetText())
            Line(sText);
    if (pNode->GetElement())
        for (int i = 0; i < static_cast<int>(pNode->GetNumAttributes()); ++i)
        {
            tcAttribute* pAttr = pNode->GetAttrDesc(i);
            if (!pAttr)
                continue;
            if (pAttr->GetType() == ATTR_CDATA)
            {
                if (const wchar_t* sValue = pNode->GetAttributePStrValue(pAttr))
                    Line(sValue);
            }
            else if (pAttr->GetType() == ATTR_NDATA)
                Line(std::to_wstring(pNode->GetAttributeIIntValue(pAttr)));
            else if (pAttr->GetType() == ATTR_LUASCRIPT && pAttr->GetDefaultType() != ATTRDEF_FIXED)
                Line(pNode->GetAttributeLuaStrValue(pAttr));
        }
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild)
            tAppendTexts(pChild, s);
}

// The hits the report's lines ("count,text") add up to.
size_t tReportHits(const std::string& sReport)
{
    size_t n = 0;
    for (size_t i = 0; i < sReport.size();)
    {
        n += std::strtoull(sReport.c_str() + i, nullptr, 10);
        const size_t nEnd = sReport.find('\n', i);
        if (nEnd == std::string::npos)
            break;
        i = nEnd + 1;
    }
    return n;
}

// grep's count of the word's hits in the texts, into sOut; negative when
// grep failed.
double tGrepHits(const std::string& sWord, const std::string& sTexts, const std::string& sOut)
{
    return tRun({"/bin/sh", "-c", "/usr/bin/grep -oF -e \"$0\" \"$1\" | /usr/bin/wc -l", sWord, sTexts}, sOut);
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
    const std::string sOther = argc > 3 ? argv[3] : "";
    for (const std::string& s : {sTool, sOther})
        if (!s.empty() && access(s.c_str(), X_OK) != 0)
        {
            std::printf("bench_dictmatches: %s is not built\n", s.c_str());
            return 1;
        }
    char sDir[] = "/tmp/bench_dictmatches_XXXXXX";
    if (!mkdtemp(sDir))
        return 1;
    // A Ctrl-C or a SIGTERM removes it too.
    qbench::tRemoveOnStop(sDir);
    const std::string sFile = std::string(sDir) + "/doc.wqtbase", sXML = std::string(sDir) + "/texts.txt",
                      sOut = std::string(sDir) + "/out.txt";
    // The library's log echoes to the standard output: keep it apart. The
    // figures, and the timing's closing line, go to the output as it was.
    qbench::tQuietLog();
    FILE* pOut = qbench::tOutStream();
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
    {
        std::string sTexts;
        for (int sec = 0; sec < doc.GetNumSections(); ++sec)
            for (unsigned i = 0; i < doc.GetSection(sec)->GetNumChildren(); ++i)
                tAppendTexts(doc.GetSection(sec)->GetChild(static_cast<int>(i)), sTexts);
        FILE* p = std::fopen(sXML.c_str(), "wb");
        if (!p || std::fwrite(sTexts.data(), 1, sTexts.size(), p) != sTexts.size() || std::fclose(p) != 0)
        {
            std::fprintf(pOut, "bench_dictmatches: the texts could not be exported\n");
            return 1;
        }
    }
    // A common, a rarer and an absent word of the generated texts (random
    // lower-case letters), and one across a word's end.
    const std::vector<std::string> aWords = {"ab", "abc", "qzxj", "c d"};
    std::fprintf(pOut,
                 "One word searched in %d entries, %d rounds or more, the count on up to %u threads, medians:\n",
                 nEntries, nRounds, tParallelThreads(8));
    std::vector<double> aAllRatios, aAllCountRatios, aAllOtherRatios, aAllPaired;
    bool bFailed = false, bStable = true;
    for (const std::string& sWord : aWords)
    {
        const std::wstring sWide(sWord.begin(), sWord.end());
        // Both sides count the word's hits.
        size_t nHits = 0;
        {
            tsSearchContext context;
            std::map<std::wstring, int> aCounts;
            tCountDocumentSearchMatches(&doc, sWide.c_str(), &context, false, aCounts);
            nHits = tReportHits(tSearchMatchesReport(aCounts));
            const double fGrep = tGrepHits(sWord, sXML, sOut);
            const size_t nGrep = static_cast<size_t>(std::strtoull(tRead(sOut).c_str(), nullptr, 10));
            if (fGrep < 0 || nGrep != nHits)
            {
                std::fprintf(pOut, "FAIL: grep -o counts %zu hits of \"%s\", the search %zu\n", nGrep,
                             sWord.c_str(), nHits);
                bFailed = true;
                break;
            }
        }
        std::vector<double> aSearch, aGrep, aRatio, aTool, aLoad, aToolRatio, aOther, aOtherRatio, aPaired;
        int nRound = 0;
        std::string sReport;
        // Rounds until the median of the rounds' ratio holds still: the rounds
        // asked or more, at most three more.
        const qbench::tsStableMedian settled = qbench::tStableMedian(
            [&] {
                if (bFailed)
                    return 0.0;
                tsSearchContext context;
                std::map<std::wstring, int> aCounts;
                const auto t0 = std::chrono::steady_clock::now();
                tCountDocumentSearchMatches(&doc, sWide.c_str(), &context, false, aCounts);
                const double fSearch =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                sReport = tSearchMatchesReport(aCounts);
                const double fGrep = tGrepHits(sWord, sXML, sOut);
                if (fGrep < 0)
                    bFailed = true;
                aSearch.push_back(fSearch);
                aGrep.push_back(fGrep);
                aRatio.push_back(fSearch / fGrep);
                if (!bTool)
                    return fSearch / fGrep;
                const double fLoad = tRun({sTool, sFile}, sOut);
                // The run of one tool, its report checked against this
                // process's; negative when either failed.
                const auto Matches = [&](const std::string& sWhich) {
                    const double fMs = tRun({sWhich, sFile, "--matches", sWord}, sOut);
                    const std::string sToolOut = tRead(sOut);
                    const size_t nAt = sToolOut.find("matches: ");
                    const size_t nLines = nAt == std::string::npos ? nAt : sToolOut.find('\n', nAt);
                    if (fMs < 0 || nLines == std::string::npos || sToolOut.substr(nLines + 1) != sReport)
                    {
                        std::fprintf(pOut, "FAIL: the report of %s for \"%s\" is not this process's\n",
                                     sWhich.c_str(), sWord.c_str());
                        bFailed = true;
                    }
                    return fMs;
                };
                // With another tool the two take turns at going first.
                const bool bOtherFirst = !sOther.empty() && nRound++ % 2 == 1;
                const double fOtherFirst = bOtherFirst ? Matches(sOther) : 0;
                const double fMatches = Matches(sTool);
                const double fOther = sOther.empty() ? 0 : bOtherFirst ? fOtherFirst : Matches(sOther);
                if (fLoad < 0)
                {
                    std::fprintf(pOut, "FAIL: %s %s did not load the file\n", sTool.c_str(), sFile.c_str());
                    bFailed = true;
                }
                aLoad.push_back(fLoad);
                aTool.push_back(fMatches);
                aToolRatio.push_back(fMatches / fGrep);
                if (!sOther.empty())
                {
                    aOther.push_back(fOther);
                    aOtherRatio.push_back(fOther / fGrep);
                    aPaired.push_back(fMatches / fOther);
                }
                return fMatches / fGrep;
            },
            nRounds, nRounds + 3);
        if (bFailed)
            break;
        bStable = bStable && settled.bStable;
        std::fprintf(pOut,
                     "  \"%s\": %zu hits; grep -o | wc -l %.1f ms; the count in this process %.1f ms (%zu report "
                     "lines): ratio %.2f\n",
                     sWord.c_str(), nHits, tMedian(aGrep), tMedian(aSearch),
                     static_cast<size_t>(std::count(sReport.begin(), sReport.end(), '\n')), tMedian(aRatio));
        if (bTool)
            std::fprintf(pOut,
                         "      wqdictinfo --matches: %.1f ms, %.2f x grep -o | wc -l (the tool without it %.1f ms); "
                         "%s\n",
                         tMedian(aTool), tMedian(aToolRatio), tMedian(aLoad), settled.Said().c_str());
        if (bTool && !sOther.empty())
            std::fprintf(pOut, "      %s --matches: %.1f ms, %.2f x grep -o | wc -l; this build / it: %.2f\n",
                         sOther.c_str(), tMedian(aOther), tMedian(aOtherRatio), tMedian(aPaired));
        aAllRatios.insert(aAllRatios.end(), aToolRatio.begin(), aToolRatio.end());
        aAllOtherRatios.insert(aAllOtherRatios.end(), aOtherRatio.begin(), aOtherRatio.end());
        aAllPaired.insert(aAllPaired.end(), aPaired.begin(), aPaired.end());
        aAllCountRatios.insert(aAllCountRatios.end(), aRatio.begin(), aRatio.end());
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
    std::fprintf(pOut, "The count in this process / grep -o | wc -l: %.2f\n", tMedian(aAllCountRatios));
    if (!bTool)
        std::fprintf(pOut, "the tool runs up to 200,000 entries: no figure against the target\n");
    else
    {
        const double fRatio = tMedian(aAllRatios);
        if (!sOther.empty())
            std::fprintf(pOut, "%s: %.2f x grep -o | wc -l in the same rounds; this build / it: %.2f\n", sOther.c_str(),
                         tMedian(aAllOtherRatios), tMedian(aAllPaired));
        std::fprintf(pOut, "Ratio %.2f (wqdictinfo --matches / grep -o | wc -l, target <= 0.8): %s\n", fRatio,
                     qbench::Verdict(fRatio <= 0.8, bStable));
    }

    return 0;
}
