// The stress tester's per-action checks: the cross-reference check of a
// termbase of 2 x 100,000 entries (five senses each) with 50,000
// references, every fourth entry of each section referring to another entry
// of its own section. Measured: DoRefCacheConsistencyChecks without a
// rebuild first (median of 9 runs or more, until it holds still), and its
// per-reference target test (the same) against the
// form that looks each target up with FindIndex among the section's
// children (one run; quadratic). Then the thread tests that every tick runs
// on the GUI thread: blocks of 100 ticks until the median of their mean
// holds still (at most 1,000 ticks). Targets: the check below 50 ms,
// the tick-side tests below 20 ms.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "model/vkRefCache.h"
#include "selftest/vkStressTestSystem.h"

#include <wx/init.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <vector>

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    qbench::tQuietLog();
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 200000;
    qbench::BuildTermbase(doc, o);
    // Only the generated references of the shared generator cross sections;
    // these replace them with 50,000 references inside each section.
    int nRefs = 0;
    for (int s = 0; s < doc.GetNumSections(); ++s)
    {
        tcLanguage* pLang = dynamic_cast<tcLanguage*>(doc.GetSection(s));
        std::vector<tcNode*> apOld;
        pLang->FindDescendantsOfClassKind(NODE_REFERENCES, apOld);
        for (tcNode* p : apOld)
        {
            p->GetParent()->RemoveChild(p);
            delete p;
        }
        const unsigned n = pLang->GetNumChildren();
        for (unsigned i = 0; i < n; i += 4)
        {
            auto* pR = static_cast<tcReferences*>(doc.AllocateElementByID(qbench::ID_REFS, true, false));
            pR->AddRefEntry(pLang->GetChild(static_cast<int>((i * 7919 + 13) % n))->GetID(), 1);
            pLang->GetChild(static_cast<int>(i))->AddChildLast(pR);
            ++nRefs;
        }
        tRebuildRefCache(pLang, true);
    }

    const qbench::tsStableMedian check =
        qbench::tStableMedianMs([&] { DoRefCacheConsistencyChecks(&doc, false); }, 9, 27);
    const double dCheck = check.dMedian;
    int nFast = 0, nSlow = 0;
    const double dTargetFast = qbench::tStableMedianMs(
                                   [&] {
                                       nFast = 0;
                                       for (int s = 0; s < doc.GetNumSections(); ++s)
                                           nFast += tRefTargetCheck(doc.GetSection(s));
                                   },
                                   9, 27)
                                   .dMedian;
    const double dTargetSlow = qbench::tTimeMs([&] {
        for (int s = 0; s < doc.GetNumSections(); ++s)
            nSlow += tRefTargetCheckByFindIndex(doc.GetSection(s));
    });
    qbench::Out("refcheck: %d entries, %d references, findings %d/%d\n", o.nEntries, nRefs, nFast, nSlow);
    qbench::Out("DoRefCacheConsistencyChecks %.2f ms, %s (target < 50 ms: %s)\n", dCheck, check.Said().c_str(),
                qbench::Verdict(dCheck < 50));
    qbench::Out("target test: parent pointers %.2f ms, FindIndex form %.2f ms, ratio %.1fx\n", dTargetFast,
                dTargetSlow, dTargetSlow / std::max(dTargetFast, 0.001));

    std::srand(1);
    tiStressTestTickEnv env;
    // Blocks of 100 ticks, until the median of their mean holds still (at
    // most 1,000 ticks).
    const int nBlock = 100;
    int nTicks = 0;
    const qbench::tsStableMedian tick = qbench::tStableMedian(
        [&] {
            nTicks += nBlock;
            return qbench::tTimeMs([&] {
                       for (int i = 0; i < nBlock; ++i)
                           env.RunThreadTests(std::rand() % 100 <= 9);
                   }) /
                   nBlock;
        },
        5, 10);
    qbench::Out("tick-side thread tests: mean %.3f ms over %d ticks, %s of 100 (target < 20 ms: %s)\n", tick.dMedian,
                nTicks, tick.Said().c_str(), qbench::Verdict(tick.dMedian < 20));

    return 0;
}
