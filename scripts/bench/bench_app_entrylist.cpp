// The entry list of a section window on one section of 100,000 generated
// entries: (a) an ordinary rebuild (target 30 ms); (b) the rows sorted by
// the entries' integer Frequency and (c) by the senses' Label (500,000
// rows, collation): (b) against the best sort of those integers, each text
// read once and the (value, row) pairs sorted (target 1.5x, the median of
// interleaved rounds until it holds still), with std::sort converting the
// texts in every comparison beside it; (c) against std::sort of the same
// sort texts with the sort's comparison (target 1.5x; the whole rebuild of
// (c) under 2 s); and the quick-search positioning of 10,000 typed texts
// against std::lower_bound on the same shown texts (target 3x).
#include "export/vkSortedEntry.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkURL.h"
#include "languages/vkSort.h"
#include "section/vkEntryRows.h"
#include "section/vkQuickSearch.h"
#include "vkBenchTermbase.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include <wx/init.h>
#include <wx/string.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

using namespace qbench;

namespace
{
void Report(const char* sWhat, double dValue, const char* sBase, double dBase, double dTargetRatio)
{
    const double dRatio = dBase > 0 ? dValue / dBase : 0.0;
    std::printf("%-46s %10.2f ms   baseline %10.2f ms   ratio %5.2f   target %.1fx %s: %s\n", sWhat, dValue, dBase,
                dRatio, dTargetRatio, sBase, qbench::Verdict(dRatio <= dTargetRatio));
}

void ReportAbsolute(const char* sWhat, double dValue, double dTarget)
{
    std::printf("%-46s %10.2f ms   target %.0f ms %s\n", sWhat, dValue, dTarget, qbench::Verdict(dValue <= dTarget));
}

// The sort texts of the rows, in built order.
std::vector<const wchar_t*> Texts(const std::vector<tcSortedEntry*>& apRows)
{
    std::vector<const wchar_t*> as;
    as.reserve(apRows.size());
    for (tcSortedEntry* p : apRows)
        as.push_back(p->szCachedVal ? p->szCachedVal : L"");
    return as;
}

volatile long g_nSink = 0;
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";

    // Two sections of 100,000 entries; the first is listed.
    tcDocument doc;
    tsTermbaseOptions o;
    o.nEntries = 200000;
    BuildTermbase(doc, o);
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    tcAttribute* pFrequency = doc.GetDTD()->GetElementByID(ID_ENTRY)->FindAttributeByID(tcEntry::ATTRID_FREQUENCY);
    tcAttribute* pLabel = doc.GetDTD()->GetElementByID(ID_SENSE)->FindAttributeByID(ATTR_SENSE_LABEL);
    tcSort* pSort = pSection->GetSectionSort();
    std::printf("section entries: %d\n", pSection->GetNumEntries());

    tsEntryRowsInput in;
    in.pDoc = &doc;
    in.pSection = pSection;

    // (a) Ordinary rebuild.
    size_t nRows = 0;
    const double dOrdinary = tBestMs(5, [&] { nRows = tBuildEntryRows(in).m_apRows.size(); });
    std::printf("ordinary rows: %zu\n", nRows);
    ReportAbsolute("(a) rebuild, ordinary", dOrdinary, 30);

    // (b) and (c): the sort step of a rebuild against std::sort of the texts.
    struct
    {
        const char* sSort;
        const char* sRebuild;
        tcAttribute* pAttr;
    } aCases[] = {
        {"(b) sort by Frequency (integer)", "(b) rebuild by Frequency", pFrequency},
        {"(c) sort by sense Label (collation)", "(c) rebuild by sense Label", pLabel},
    };
    for (const auto& c : aCases)
    {
        in.pSortBy = c.pAttr;
        const bool bIntegers = tEntryRowsSortAsIntegers(c.pAttr);
        const double dRebuild = tBestMs(2, [&] { nRows = tBuildEntryRows(in).m_apRows.size(); });
        tcEntryRows built = tBuildEntryRows(in);
        // The rows in built order again (node IDs follow document order),
        // so both sorts start from the same sequence of texts.
        std::vector<tcSortedEntry*> apBuiltOrder = built.m_apRows;
        std::sort(apBuiltOrder.begin(), apBuiltOrder.end(), [](const tcSortedEntry* a, const tcSortedEntry* b) {
            return a->idValNode < b->idValNode;
        });
        const std::vector<const wchar_t*> asTexts = Texts(apBuiltOrder);
        double dSort = 1e300, dBase = 1e300;
        for (int r = 0; r < 3; ++r)
        {
            std::vector<tcSortedEntry*> apRows = apBuiltOrder;
            dSort = std::min(dSort, tTimeMs([&] { tSortEntryRows(pSection, c.pAttr, apRows); }));
            std::vector<const wchar_t*> as = asTexts;
            if (bIntegers)
                dBase = std::min(dBase, tTimeMs([&] {
                                          std::sort(as.begin(), as.end(), [](const wchar_t* a, const wchar_t* b) {
                                              return _wtoi(a) < _wtoi(b);
                                          });
                                      }));
            else
                dBase = std::min(dBase, tTimeMs([&] {
                                          std::sort(as.begin(), as.end(), [pSort](const wchar_t* a, const wchar_t* b) {
                                              return pSort->Cmp(a, b) < 0;
                                          });
                                      }));
            g_nSink += static_cast<long>(as.size() + apRows.size());
        }
        std::printf("rows: %zu\n", nRows);
        if (!bIntegers)
            Report(c.sSort, dSort, "of std::sort with the sort's Cmp", dBase, 1.5);
        else
        {
            // The best sort of the same integers: each text read once, the
            // (value, row) pairs sorted, the rows put in that order.
            std::vector<double> adSort, adBest;
            const tsStableMedian ratio = tStableMedian([&] {
                std::vector<tcSortedEntry*> apRows = apBuiltOrder;
                const double d = tTimeMs([&] { tSortEntryRows(pSection, c.pAttr, apRows); });
                std::vector<tcSortedEntry*> apBest = apBuiltOrder;
                const double dBest = tTimeMs([&] {
                    std::vector<std::pair<int, uint32_t>> a(asTexts.size());
                    for (size_t i = 0; i < asTexts.size(); ++i)
                        a[i] = {_wtoi(asTexts[i]), static_cast<uint32_t>(i)};
                    std::sort(a.begin(), a.end());
                    for (size_t i = 0; i < a.size(); ++i)
                        apBest[i] = apBuiltOrder[a[i].second];
                });
                adSort.push_back(d);
                adBest.push_back(dBest);
                g_nSink += static_cast<long>(apRows.size() + (apBest.empty() ? 0 : apBest[0]->idValNode));
                return dBest > 0 ? d / dBest : 0.0;
            });
            std::printf("%-46s %10.2f ms   best: (value, row) pairs sorted %6.2f ms   ratio %5.2f (%s)   target "
                        "1.5x: %s\n",
                        c.sSort, tMedianOf(adSort), tMedianOf(adBest), ratio.dMedian, ratio.Said().c_str(),
                        qbench::Verdict(ratio.dMedian > 0 && ratio.dMedian <= 1.5));
            std::printf("%-46s %10.2f ms   std::sort with _wtoi per comparison %6.2f ms   ratio %5.2f\n", "",
                        dSort, dBase, dBase > 0 ? dSort / dBase : 0.0);
        }
        if (c.pAttr == pLabel)
            ReportAbsolute(c.sRebuild, dRebuild, 2000);
        else
            std::printf("%-46s %10.2f ms\n", c.sRebuild, dRebuild);
    }

    // Quick search: 10,000 typed prefixes against std::lower_bound on the
    // shown texts with the same comparison.
    in.pSortBy = nullptr;
    tcEntryRows rows = tBuildEntryRows(in);
    std::vector<std::wstring> asShown;
    asShown.reserve(rows.m_apRows.size());
    for (tcSortedEntry* p : rows.m_apRows)
    {
        wxString s;
        p->GetVal(s);
        asShown.push_back(s.ToStdWstring());
    }
    std::mt19937 rng(7);
    std::vector<std::wstring> asKeys;
    for (int i = 0; i < 10000; ++i)
        asKeys.push_back(Word(rng, 1, 6));
    long nSum = 0;
    const double dSearch = tBestMs(3, [&] {
        for (const std::wstring& s : asKeys)
            nSum += tQuickSearchRow(pSection, rows.m_apRows, s.c_str());
    });
    long nBaseSum = 0;
    const double dLower = tBestMs(3, [&] {
        for (const std::wstring& s : asKeys)
            nBaseSum += std::lower_bound(asShown.begin(), asShown.end(), s,
                                         [pSection](const std::wstring& a, const std::wstring& b) {
                                             return pSection->CmpLemmaSignsSS(a.c_str(), b.c_str()) < 0;
                                         }) -
                        asShown.begin();
    });
    g_nSink += nSum + nBaseSum;
    Report("quick search, 10,000 keystrokes", dSearch, "of std::lower_bound", dLower, 3.0);
    return 0;
}
