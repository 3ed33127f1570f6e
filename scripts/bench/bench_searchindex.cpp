// Search index and multi-document search on the shared 100,000-entry
// termbase (term attributes as the term role): index generation, the update
// after 100 edits, indexed single- and two-word termbase searches against
// the plain scan of the same entries in this run, the loose headword scan
// with and without subentries, and the word counter over 100 MB of text
// against a loop that only classifies the characters.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "filters/vkDocSearch.h"
#include "filters/vkSearchIndex.h"
#include "filters/vkWordParser.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "model/vkNodeHelpers.h"

#include <wx/init.h>

#include <algorithm>
#include <cstdio>

namespace
{
using qbench::Out;

using qbench::tBestMs;

// The result is only printed as text. A missed goal changes neither the flow nor the exit code,
// which stays 0.
const char* Verdict(bool b) { return b ? "ok" : "MISSED"; }

// Entry i must exist and have the term node as its first child, since neither pointer is checked.
std::wstring TermOf(tcLanguage* pSection, int i)
{
    tcNode* pTerm = pSection->GetEntry(i)->GetChild(0);
    return pTerm->GetAttributeSByID(qbench::ATTR_TERM_TERM);
}

// Searches every section with the current index setting.
size_t Search(tcDocument& doc, const std::wstring& sText)
{
    // A fresh result object for each call makes the returned count that of one search, however
    // often the timing repeats it.
    tsResultsTest r;
    DoSearchwqTerm(&doc, nullptr, sText.c_str(), r, nullptr, CSearchOptions(), tcSearchContextTest(sText), nullptr);
    return r.aMatches.size();
}

void BenchIndexAndSearch()
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.bTerms = true;
    qbench::BuildTermbase(doc, o);
    g_SearchIndexManager.InitSearchIndexManager();
    g_bUseSearchIndex = true;
    // Building the termbase and setting up the manager stay outside the clock; only the building
    // of the indexes is timed.
    const auto t0 = std::chrono::steady_clock::now();
    g_SearchIndexManager.InitSearchIndexes(&doc);
    const double dGen = qbench::tMs(t0);
    size_t uMem = 0, uKeys = 0;
    // A key found in two indexes of the document counts twice in uKeys.
    for (unsigned i = 0; i < g_SearchIndexManager.GetNumSearchIndexesForDocument(&doc); ++i)
    {
        uMem += g_SearchIndexManager.GetSearchIndex(&doc, i)->GetMemoryUsage();
        uKeys += g_SearchIndexManager.GetSearchIndex(&doc, i)->GetNumKeys();
    }
    Out("GenerateIndex, %d entries: %.0f ms (goal <= 2000 ms) %s\n", o.nEntries, dGen,
        Verdict(dGen <= 2000));
    Out("index memory: %.1f MiB for %zu keys (peak RSS %ld MiB)\n", uMem / 1048576.0, uKeys,
        qbench::PeakKiB() / 1024);

    auto* pFirst = static_cast<tcLanguage*>(doc.GetSection(0));
    tcSearchIndex* pIndex = g_SearchIndexManager.GetSearchIndex(&doc, 0);
    // Touches entries 0, 37, 74 and so on up to 3663, so 100 different entries of the first
    // section change.
    for (int i = 0; i < 100; ++i)
    {
        tcNode* pTerm = pFirst->GetEntry(i * 37)->GetChild(0);
        pTerm->SetAttributeSByID(qbench::ATTR_TERM_TERM, (L"edited" + std::to_wstring(i) + L" term").c_str());
    }
    // The edits are made once, outside the timing, so a further call would not repeat this work.
    // The count is therefore 1 where other figures use 3 or 5.
    const double dUpdate = tBestMs(1, [&] { pIndex->UpdateDirties(); });
    Out("UpdateDirties after 100 edits: %.2f ms (goal <= 5 ms) %s\n", dUpdate, Verdict(dUpdate <= 5));

    // None of the entries 20011, 301 and 40007 was edited above: two lie beyond 3663, and 301 is
    // not a multiple of 37.
    const std::wstring sOne = TermOf(pFirst, 20011);
    const std::wstring sTwo = TermOf(pFirst, 301) + L" " + TermOf(pFirst, 40007);
    for (const std::wstring* pText : {&sOne, &sTwo})
    {
        g_bUseSearchIndex = true;
        size_t uHits = 0;
        const double dIndexed = tBestMs(5, [&] { uHits = Search(doc, *pText); });
        g_bUseSearchIndex = false;
        size_t uPlainHits = 0;
        const double dPlain = tBestMs(3, [&] { uPlainHits = Search(doc, *pText); });
        // The floor of 0.001 ms keeps the division defined when the clock reads zero. Both goals
        // must hold: 4 ms against a plain 40 ms is fast enough but only 10x, so it counts as
        // missed.
        const double dRatio = dPlain / std::max(dIndexed, 1e-3);
        Out(
            "termbase search \"%s\": indexed %.3f ms, plain scan %.1f ms, %.0fx (goal <= 5 ms, >= 30x) %s%s\n",
            tToUTF8(*pText).c_str(), dIndexed, dPlain, dRatio, Verdict(dIndexed <= 5 && dRatio >= 30),
            uHits == uPlainHits ? "" : " RESULTS DIFFER");
    }
    // The indexes go before the document they were built from, and the flag is cleared so that the
    // later benches start without it.
    g_SearchIndexManager.DoneSearchIndexManager();
    g_bUseSearchIndex = false;
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// nSubentries decides the data built, whether the scan looks into subentries, and the goal: 30 ms
// for 0, 100 ms otherwise.
void BenchHeadwords(int nSubentries)
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nSubentries = nSubentries;
    qbench::BuildTermbase(doc, o);
    // Taking the text from an entry of the second section means the scan has to get past the first
    // one to reach it.
    const std::wstring sText = static_cast<tcLanguage*>(doc.GetSection(1))->GetEntry(777)->GetLemmaSign();
    size_t uHits = 0;
    const double dMs = tBestMs(3, [&] {
        std::vector<tsMatchInfo> a;
        for (int i = 0; i < doc.GetNumSections(); ++i)
            DoSearchVantor(&doc, static_cast<tcLanguage*>(doc.GetSection(i)), sText.c_str(), a, nullptr, true,
                           nSubentries > 0);
        uHits = a.size();
    });
    const double dGoal = nSubentries > 0 ? 100 : 30;
    Out("headword scan, %d entries%s: %.1f ms, %zu results (goal <= %.0f ms) %s\n", o.nEntries,
        nSubentries > 0 ? " with subentries" : "", dMs, uHits, dGoal, Verdict(dMs <= dGoal));
    doc.DeleteDoc();
    doc.ClearDeleted();
}

void BenchWordCounter()
{
    // 4 M characters of words from a vocabulary of 20,000 (blanks and some
    // punctuation), fed 25 times: 100 M characters of ASCII text, 100 MB.
    std::mt19937 rng(7);
    std::vector<std::wstring> aVocabulary;
    for (int i = 0; i < 20000; ++i)
        aVocabulary.push_back(qbench::Word(rng, 2, 10));
    std::wstring sChunk;
    // The extra 100 characters leave room for the last word and separator, which may run past
    // 4,000,000.
    sChunk.reserve(4000100);
    while (sChunk.size() < 4000000)
    {
        sChunk += aVocabulary[rng() % aVocabulary.size()];
        sChunk += (rng() % 10 == 0) ? L", " : L" ";
    }
    // Trims that overshoot to an exact size, which may cut the last word short.
    sChunk.resize(4000000);
    const unsigned uChunk = static_cast<unsigned>(sChunk.size());
    constexpr int kChunks = 25;
    // Counts one byte per character, as in ASCII text: 4,000,000 x 25 / 1e6 = 100 MB. The wide
    // characters in memory take more.
    const double dMB = double(uChunk) * kChunks / 1e6;
    // Writing the sum to a volatile keeps the compiler from dropping the classifying loop as
    // unused work.
    volatile unsigned uSink = 0;
    const double dClassify = tBestMs(3, [&] {
        unsigned n = 0;
        for (int k = 0; k < kChunks; ++k)
            for (wchar_t c : sChunk)
                n += tIsWordSeparator(c);
        uSink = n;
    });
    tcWordCounter counter;
    const double dCount = tBestMs(3, [&] {
        // Without the reset the totals printed below would add up over the repeated runs.
        counter.Reset();
        counter.CountWordsStart(true);
        for (int k = 0; k < kChunks; ++k)
            counter.CountWordsNext(sChunk.c_str(), uChunk);
        counter.CountWordsEnd();
    });
    // dCount is in milliseconds, so 100 MB in 500 ms gives 200 MB/s; the goal of 50 allows 2000
    // ms.
    const double dRate = dMB / (dCount / 1000);
    Out(
        "tcWordCounter, %.0f MB: %.0f ms, %.0f MB/s (%llu words, %zu distinct); classify-only loop %.0f ms, "
        "%.0f MB/s; counter/classify %.1fx (goal >= 50 MB/s) %s\n",
        dMB, dCount, dRate, static_cast<unsigned long long>(counter.m_uTotalWords), counter.m_Words.size(),
        dClassify, dMB / (dClassify / 1000), dCount / dClassify, Verdict(dRate >= 50));
    (void)uSink;
}
}

int main()
{
    qbench::tQuietLog();
    wxInitializer init;
    g_sDataPath = ".";
    // Runs first, so the peak memory it prints is not raised by the benches after it.
    BenchIndexAndSearch();
    BenchHeadwords(0);
    BenchHeadwords(2);
    BenchWordCounter();
    return 0;
}
