// The node sort tool's re-sort: 100,000 entries with five senses each,
// sorted by the senses' Label attribute with the section's sort method, a
// dry run and then the apply run, as the tool does them. Baseline: a
// std::stable_sort of the same groups over keys computed beforehand, with
// the same comparer. Target: both runs under 1 s and at most 3 times the
// baseline.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "languages/vkSort.h"
#include "model/vkNodeCmp.h"

#include <cstdio>
#include <set>

using namespace qbench;

namespace
{
double Median(std::vector<double> a)
{
    std::sort(a.begin(), a.end());
    return a[a.size() / 2];
}

// The same groups the re-sort visits: senses below each entry.
double BaselineMs(tcDocument& doc, tcAttribute* pLabel)
{
    const auto t0 = std::chrono::steady_clock::now();
    size_t nChanged = 0;
    for (int s = 0; s < doc.GetNumSections(); ++s)
    {
        auto* pSection = static_cast<tcLanguage*>(doc.GetSection(s));
        tcStrCmp* pCmp = pSection->GetSectionSort();
        for (tcNode* pEntry : pSection->GetChildren())
        {
            std::vector<std::pair<std::wstring, tcNode*>> aKeys;
            for (tcNode* pChild : pEntry->GetChildren())
                if (pChild && pChild->GetElementTypeID() == ID_SENSE)
                    aKeys.emplace_back(pChild->GetAttributeDisplayAsString(pLabel, nullptr), pChild);
            std::vector<std::pair<std::wstring, tcNode*>> aSorted = aKeys;
            std::stable_sort(aSorted.begin(), aSorted.end(), [&](const auto& a, const auto& b) {
                return pCmp->Cmp(a.first.c_str(), b.first.c_str()) < 0;
            });
            for (size_t i = 0; i < aSorted.size(); ++i)
                if (aSorted[i].second != aKeys[i].second)
                {
                    ++nChanged;
                    break;
                }
        }
    }
    const double ms = tMs(t0);
    std::printf("baseline: %zu groups would change\n", nChanged);
    return ms;
}

double ResortMs(tcDocument& doc, tcAttribute* pLabel, bool bDry, size_t& nChanged)
{
    tcAutoSortManager manager;
    tcElement* pSense = doc.GetDTD()->GetElementByID(ID_SENSE);
    for (int s = 0; s < doc.GetNumSections(); ++s)
    {
        auto* pSection = static_cast<tcLanguage*>(doc.GetSection(s));
        auto* pConfig = new tcNodeAutoSortConfig;
        manager.m_mapConfigs[pSection] = pConfig;
        auto* pCmp = new tcNodeCmpAttr;
        pCmp->Init(pLabel, pSection->GetSectionSort());
        pConfig->AddElementCmp(pSense, pCmp);
    }
    std::set<tcEntry*> aChanged;
    tcAutoSortContext context;
    context.InitSortContext(&aChanged, bDry);
    const auto t0 = std::chrono::steady_clock::now();
    tAutoResortAll(&doc, &manager, &context);
    const double ms = tMs(t0);
    nChanged = aChanged.size();
    return ms;
}
}  // namespace

int main()
{
    std::vector<double> aBase, aDry, aApply, aBoth;
    // Runs, each on a new termbase, until the median of their ratio holds
    // still (three or more).
    const qbench::tsStableMedian ratio = qbench::tStableMedian(
        [&] {
            const int run = static_cast<int>(aBase.size());
            tcDocument doc;
            BuildTermbase(doc);
            tcAttribute* pLabel = doc.GetDTD()->GetElementByID(ID_SENSE)->FindAttributeByID(ATTR_SENSE_LABEL);
            aBase.push_back(BaselineMs(doc, pLabel));
            size_t nDry = 0, nApplied = 0, nAfter = 0;
            aDry.push_back(ResortMs(doc, pLabel, true, nDry));
            aApply.push_back(ResortMs(doc, pLabel, false, nApplied));
            ResortMs(doc, pLabel, true, nAfter);
            aBoth.push_back(aDry.back() + aApply.back());
            std::printf("run %d: dry run %zu entries, applied %zu, left after apply %zu\n", run, nDry, nApplied,
                        nAfter);
            doc.DeleteDoc();
            doc.ClearDeleted();
            return aBase.back() > 0 ? aBoth.back() / aBase.back() : 0.0;
        },
        3, 9);
    const double base = Median(aBase), both = Median(aBoth);
    std::printf("node sort, 100000 entries x 5 senses (%s)\n", ratio.Said().c_str());
    std::printf("  baseline stable_sort of precomputed keys: %.1f ms\n", base);
    std::printf("  dry run: %.1f ms  apply: %.1f ms  together: %.1f ms\n", Median(aDry), Median(aApply), both);
    std::printf("  ratio together/baseline: %.2f (target <= 3.00: %s); together < 1000 ms: %s\n", both / base,
                qbench::Verdict(both / base <= 3.0), qbench::Verdict(both < 1000.0));

    return 0;
}
