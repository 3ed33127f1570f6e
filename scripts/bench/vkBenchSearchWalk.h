// The search benchmarks' shared baseline: the library's tSearch run on
// every entry of every section, with the settings the find dialog starts
// with, so that a dialog's cost is read against the search it is built on.
#pragma once

#include "vkBenchTermbase.h"

#include "model/vkDictionary.h"
#include "model/vkSearch.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace qbench
{
// Best of three walks, in milliseconds; the hit count goes to rnSink so the
// walk cannot be optimised away.
inline double tBareSearchWalkMs(tcDictionary* pDict, int nSections, volatile long& rnSink)
{
    double dBest = 1e300;
    for (int r = 0; r < 3; ++r)
    {
        tsSearchContext context;
        context.m_bCaseSensitive = false;
        context.m_bSearchListValues = true;
        const auto t0 = std::chrono::steady_clock::now();
        for (int s = 0; s < nSections; ++s)
        {
            tcNode* pSection = pDict->GetSection(s);
            for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
            {
                std::vector<tsSearchResult> a;
                rnSink += tSearch(L"zqxwv", pSection->GetChild(static_cast<int>(i)), a, context) ? 1 : 0;
            }
        }
        dBest = std::min(dBest, tMs(t0));
    }
    return dBest;
}
} // namespace qbench
