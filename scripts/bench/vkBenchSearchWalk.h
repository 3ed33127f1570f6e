// The search benchmarks' shared baseline: the library's tSearch run on
// every entry of every section, with the settings the find dialog starts
// with, so that a dialog's cost is read against the search it is built on.
#pragma once

#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "model/vkDictionary.h"
#include "model/vkSearch.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace qbench
{
// Best of three walks or more (until their median holds still), in
// milliseconds; the hit count goes to rnSink so the walk cannot be
// optimised away.
inline double tBareSearchWalkMs(tcDictionary* pDict, int nSections, volatile long& rnSink)
{
    return tBestMs(3, [&] {
        tsSearchContext context;
        context.m_bCaseSensitive = false;
        context.m_bSearchListValues = true;
        for (int s = 0; s < nSections; ++s)
        {
            tcNode* pSection = pDict->GetSection(s);
            for (unsigned i = 0; i < pSection->GetNumChildren(); ++i)
            {
                std::vector<tsSearchResult> a;
                rnSink += tSearch(L"zqxwv", pSection->GetChild(static_cast<int>(i)), a, context) ? 1 : 0;
            }
        }
    });
}
} // namespace qbench
