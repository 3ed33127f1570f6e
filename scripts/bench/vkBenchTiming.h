// Timing of benchmark steps in milliseconds. The fastest of a few runs is
// the figure reported: it is the one least disturbed by the rest of the
// machine.
#pragma once

#include <algorithm>
#include <chrono>

namespace qbench
{
// The time one call of f takes.
template <class F> double tTimeMs(F&& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The fastest of nRuns calls of f.
template <class F> double tBestMs(int nRuns, F&& f)
{
    double dBest = 1e300;
    for (int i = 0; i < nRuns; ++i)
        dBest = std::min(dBest, tTimeMs(f));
    return dBest;
}
}
