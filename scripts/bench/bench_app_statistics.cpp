// Times the main statistics page of the first section of the shared
// 100,000-entry termbase (two sections, about 2 million nodes), full and
// element-only, against a plain pre-order walk over the same document that
// counts nodes per element type, in the same run. Targets: full under 1.5 s
// and at most 5 times the walk; element-only under 0.3 s and at most 1.5
// times the walk.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "statistics/vkStatsPages.h"
#include "statistics/vkStatsView.h"

#include <wx/init.h>

#include <algorithm>
#include <clocale>
#include <vector>

namespace
{
using qbench::Out;

void tWalk(tcNode* pNode, std::vector<unsigned>& anCounts)
{
    const unsigned uID = pNode->GetElementTypeID();
    if (uID >= anCounts.size())
        anCounts.resize(uID + 1, 0);
    ++anCounts[uID];
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild)
            tWalk(pChild, anCounts);
}
} // namespace

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    qbench::tQuietLog();
    vkLogInit(L"/dev/null");
    tcDocument doc;
    qbench::BuildTermbase(doc);
    g_App.AppSetDoc(&doc);
    tcDictionary* pRoot = doc.GetDictionary();
    tcNode* pSection = pRoot->GetLanguage(0);

    // Alternating runs, the fastest of each kind kept: the machine's other
    // load then weighs on all three alike. Five runs or more, until the
    // median of the runs' ratio of the full page to the walk holds still.
    std::vector<unsigned> anCounts;
    tcStatsView view(&doc, nullptr);
    size_t nFullBytes = 0, nElementBytes = 0;
    double dWalk = 1e300, dFull = 1e300, dElement = 1e300;
    qbench::tStableMedian(
        [&] {
            const double dRoundWalk = qbench::tTimeMs([&] {
                anCounts.clear();
                tWalk(pRoot, anCounts);
            });
            dWalk = std::min(dWalk, dRoundWalk);
            const double dRoundFull = qbench::tTimeMs([&] {
                std::string s;
                StatsViewAppendMain(&view, s, true, true, pSection, pSection);
                nFullBytes = s.size();
            });
            dFull = std::min(dFull, dRoundFull);
            dElement = std::min(dElement, qbench::tTimeMs([&] {
                std::string s;
                StatsViewAppendMain(&view, s, false, true, pSection, pSection);
                nElementBytes = s.size();
            }));
            return dRoundWalk > 0 ? dRoundFull / dRoundWalk : 0.0;
        },
        5, 15);
    unsigned nNodes = 0;
    for (unsigned n : anCounts)
        nNodes += n;
    const double rFull = dFull / dWalk;
    const double rElement = dElement / dWalk;
    Out("Statistics page, %u nodes (section %u): pre-order walk %.0f ms\n", nNodes, view.m_nScopeNodes, dWalk);
    Out("  full: %.0f ms, ratio %.2fx; targets < 1500 ms: %s, <= 5x: %s (%zu bytes)\n", dFull, rFull,
        dFull < 1500 ? "met" : "MISSED", rFull <= 5.0 ? "met" : "MISSED", nFullBytes);
    Out("  element-only: %.0f ms, ratio %.2fx; targets < 300 ms: %s, <= 1.5x: %s (%zu bytes)\n", dElement,
        rElement, dElement < 300 ? "met" : "MISSED", rElement <= 1.5 ? "met" : "MISSED", nElementBytes);

    g_App.AppSetDoc(nullptr);
    doc.DeleteDoc();
    doc.ClearDeleted();
    return 0;
}
