// Times the parent-child statistics page of the whole shared 100,000-entry
// termbase against a bare recursive walk that only counts the nodes, in the
// same run (target: under 3 s and at most 3 times the walk). Medians of five
// runs or more (up to fifteen) until they hold still, with the fastest run
// beside them.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "commands/vkNodeStats.h"
#include "foundation/vkLog.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"

#include <wx/init.h>

#include <algorithm>
#include <clocale>
#include <vector>

namespace
{
using qbench::Out;

struct tsTimes
{
    double dMedian;
    double dBest;
};

template <class F> tsTimes tRuns(int nRuns, F&& f)
{
    double dBest = 1e300;
    const qbench::tsStableMedian runs = qbench::tStableMedian(
        [&] {
            const double d = qbench::tTimeMs(f);
            dBest = std::min(dBest, d);
            return d;
        },
        nRuns, 3 * nRuns);
    return {runs.dMedian, dBest};
}

long tCount(tcNode* p)
{
    long n = 1;
    for (tcNode* c : p->GetChildren())
        if (c)
            n += tCount(c);
    return n;
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    qbench::tQuietLog();
    vkLogInit(L"/dev/null");

    tcDocument doc;
    qbench::BuildTermbase(doc);
    tcNode* pRoot = doc.GetDictionary();
    long nNodes = 0;
    const tsTimes walk = tRuns(5, [&] { nNodes = tCount(pRoot); });
    size_t nBytes = 0;
    const tsTimes stats = tRuns(5, [&] { nBytes = tBuildOccurringParentChildPage(&doc, {pRoot}).size(); });
    Out("Counting walk over %ld nodes: median %.0f ms (fastest %.0f ms)\n", nNodes, walk.dMedian, walk.dBest);
    Out("Parent-child statistics of the full document (%zu page bytes): median %.0f ms (fastest %.0f ms), "
        "ratio %.2f (target <= 3, under 3000 ms): %s\n",
        nBytes, stats.dMedian, stats.dBest, stats.dMedian / walk.dMedian,
        qbench::Verdict(stats.dMedian / walk.dMedian <= 3 && stats.dMedian < 3000));

    return 0;
}
