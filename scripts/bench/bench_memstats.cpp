// Memory statistics of the generated termbase (100,000 entries, about 2
// million nodes) against, as the baseline, a plain walk that counts the
// nodes of the same tree, both measured in this run.
// Targets: 0.6 s or better, at most 4 times the counting walk.
#include "vkBenchOut.h"
#include "model/vkMemStats.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include <wx/init.h>

#include <clocale>
#include <cstdio>
#include <vector>

using namespace qbench;

namespace
{
constexpr int kRepeats = 5; // best of

// The baseline walk: every node once, children in order.
size_t CountNodes(const tcNode* pRoot)
{
    size_t n = 0;
    std::vector<const tcNode*> apStack{pRoot};
    while (!apStack.empty())
    {
        const tcNode* p = apStack.back();
        apStack.pop_back();
        ++n;
        for (const tcNode* c : p->GetChildren())
            if (c)
                apStack.push_back(c);
    }
    return n;
}
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    tcDocument doc;
    BuildTermbase(doc);
    tcNode* pRoot = doc.GetDictionary();

    size_t nNodes = 0;
    const double dCount = tBestMs(kRepeats, [&] { nNodes = CountNodes(pRoot); });
    tsMemStats stats;
    const double dStats = tBestMs(kRepeats, [&] {
        stats = tsMemStats();
        tcMemStats::GenerateDocumentStatistics(stats, pRoot);
    });

    std::printf("%zu nodes, best of %d\n", nNodes, kRepeats);
    std::printf("node-counting walk (baseline)   %9.3f ms\n", dCount);
    std::printf("memory statistics               %9.3f ms  (%.2fx baseline; target 600 ms, 4x): %s\n", dStats,
                dStats / dCount, qbench::Verdict(dStats <= 600 && dStats / dCount <= 4));

    std::printf("approximate minimum usage       %9.1f MiB, %u element nodes, %u text nodes\n",
                double(stats.aBytes[L"/total(approx-min-usage)"]) / (1024.0 * 1024.0),
                stats.aCounts[L"/num_element_nodes"], stats.aCounts[L"text"]);
    doc.DeleteDoc();
    doc.ClearDeleted();
    return 0;
}
