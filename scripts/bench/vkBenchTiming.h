// Timing of benchmark steps in milliseconds. The fastest of a few runs is
// the figure reported where one step is timed alone: it is the one least
// disturbed by the rest of the machine. A figure of rounds (a ratio of two
// steps taking turns, or a time) is the median of rounds repeated until it
// holds still.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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

inline double tMedianOf(std::vector<double> a)
{
    if (a.empty())
        return 0;
    std::sort(a.begin(), a.end());
    const size_t n = a.size();
    return n % 2 ? a[n / 2] : (a[n / 2 - 1] + a[n / 2]) / 2;
}

// The median of the rounds, how many there were, and whether it held still.
struct tsStableMedian
{
    double dMedian = 0;
    int nRounds = 0;
    bool bStable = false;
    // "median of 7 rounds", or that it did not settle.
    std::string Said() const
    {
        char s[120];
        std::snprintf(s, sizeof s, bStable ? "median of %d rounds" : "median of %d rounds, NOT stable: a busy machine",
                      nRounds);
        return s;
    }
};

// Whether the median of rounds already run held still over the last two, as
// tStableMedian judges it.
inline tsStableMedian tSettledOf(const std::vector<double>& a, double dTolerance = 0.03)
{
    tsStableMedian r;
    r.nRounds = static_cast<int>(a.size());
    r.dMedian = tMedianOf(a);
    if (a.size() >= 3)
    {
        const double m = r.dMedian;
        const double m1 = tMedianOf(std::vector<double>(a.begin(), a.end() - 1));
        const double m2 = tMedianOf(std::vector<double>(a.begin(), a.end() - 2));
        r.bStable = std::fabs(m - m1) <= dTolerance * std::fabs(m) && std::fabs(m - m2) <= dTolerance * std::fabs(m);
    }
    return r;
}

// Rounds of fRound (each gives one figure) until the median of all rounds
// moved by at most dTolerance (a fraction of it) over the last two, at least
// nMin and at most nMax rounds.
template <class F>
tsStableMedian tStableMedian(F&& fRound, int nMin = 5, int nMax = 21, double dTolerance = 0.03)
{
    std::vector<double> a, aMedians;
    tsStableMedian r;
    nMin = std::max(nMin, 3);
    while (static_cast<int>(a.size()) < nMax)
    {
        a.push_back(fRound());
        aMedians.push_back(tMedianOf(a));
        const size_t n = aMedians.size();
        const double m = aMedians.back();
        if (static_cast<int>(n) >= nMin && std::fabs(m - aMedians[n - 2]) <= dTolerance * std::fabs(m) &&
            std::fabs(m - aMedians[n - 3]) <= dTolerance * std::fabs(m))
        {
            r.bStable = true;
            break;
        }
    }
    r.dMedian = aMedians.empty() ? 0 : aMedians.back();
    r.nRounds = static_cast<int>(a.size());
    return r;
}
}
