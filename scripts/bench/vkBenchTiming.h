// Timing of benchmark steps in milliseconds. The fastest of a few runs is
// the figure reported where one step is timed alone: it is the one least
// disturbed by the rest of the machine; its runs go on past the number asked
// until their median holds still (or a bound is reached). A figure of rounds
// (a ratio of two steps taking turns, or a time) is the median of rounds
// repeated until it holds still. At its end the program says how many of
// its timed steps settled.
#pragma once

#include "vkBenchOut.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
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

// How the repeated steps of this program settled; said once at its end by
// the process that timed them (not by a child that forked from it).
struct tsTimingTally
{
    int nSteps = 0;
    int nUnstable = 0;
    pid_t nOwner = 0;
};

inline void tSayTimingTally();

inline tsTimingTally& tTimingTally()
{
    static tsTimingTally t;
    if (!t.nOwner)
    {
        t.nOwner = getpid();
        std::atexit(tSayTimingTally);
    }
    return t;
}

inline void tSayTimingTally()
{
    const tsTimingTally& t = tTimingTally();
    if (t.nOwner != getpid() || t.nSteps == 0)
        return;
    if (t.nUnstable == 0)
        Out("timing: %d repeated steps, each until its median held still\n", t.nSteps);
    else
        Out("timing: %d repeated steps, %d of them NOT stable within their bound (a busy machine)\n", t.nSteps,
            t.nUnstable);
}

inline void tCountSettled(bool bStable)
{
    tsTimingTally& t = tTimingTally();
    ++t.nSteps;
    t.nUnstable += bStable ? 0 : 1;
    tUnsettledSteps() += bStable ? 0 : 1;
}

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
    tCountSettled(r.bStable);
    return r;
}

// Rounds of fRound, each adding one figure to every series of aSeries (a
// ratio of two steps taking turns, say) or, for a round it does not count,
// none, until the median of every series held still over its last two
// figures (tSettledOf): at least nMin figures, at most nMax rounds. Each
// series' settling is counted at the end.
template <class F>
std::vector<tsStableMedian> tStableMedians(std::vector<std::vector<double>>& aSeries, F&& fRound, int nMin = 5,
                                           int nMax = 21, double dTolerance = 0.03)
{
    std::vector<tsStableMedian> a(aSeries.size());
    nMin = std::max(nMin, 3);
    for (int n = 1; n <= nMax; ++n)
    {
        fRound();
        bool bAll = true;
        for (size_t i = 0; i < aSeries.size(); ++i)
        {
            a[i] = tSettledOf(aSeries[i], dTolerance);
            bAll = bAll && a[i].bStable;
        }
        if (bAll && !aSeries.empty() && static_cast<int>(aSeries.front().size()) >= nMin)
            break;
    }
    for (const tsStableMedian& r : a)
        tCountSettled(r.bStable);
    return a;
}

// The median time of calls of f, repeated until it holds still.
template <class F> tsStableMedian tStableMedianMs(F&& f, int nMin = 5, int nMax = 21, double dTolerance = 0.03)
{
    return tStableMedian([&] { return tTimeMs(f); }, nMin, nMax, dTolerance);
}

// A subject against its baseline: rounds of one call of each taking turns,
// until the median of their ratio holds still; the median times beside it.
struct tsStableRatio
{
    tsStableMedian ratio;
    double dBaseMs = 0;
    double dMs = 0;
};

template <class B, class S>
tsStableRatio tStableRatio(B&& fBase, S&& fSubject, int nMin = 5, int nMax = 21, double dTolerance = 0.03)
{
    std::vector<double> aBase, aSubject;
    tsStableRatio r;
    r.ratio = tStableMedian(
        [&] {
            aBase.push_back(tTimeMs(fBase));
            aSubject.push_back(tTimeMs(fSubject));
            return aBase.back() > 0 ? aSubject.back() / aBase.back() : 0.0;
        },
        nMin, nMax, dTolerance);
    r.dBaseMs = tMedianOf(aBase);
    r.dMs = tMedianOf(aSubject);
    return r;
}

// Whether the median of rounds held still as tSettledOf judges it; of two
// rounds, when it moved by at most dTolerance from the first.
inline tsStableMedian tSettledOfRounds(const std::vector<double>& a, double dTolerance)
{
    tsStableMedian r = tSettledOf(a, dTolerance);
    if (a.size() == 2)
        r.bStable = std::fabs(r.dMedian - a[0]) <= dTolerance * std::fabs(r.dMedian);
    return r;
}

// Rounds of fRound (each gives one figure, such as a ratio of two steps it
// times; the caller keeps its own times beside it) until their median held
// still (tSettledOfRounds): at least nMin rounds, at most nMax, and a round
// past the first nMin only while it would end, lasting as long as the last
// one, within the time the first nMin took and within 2 s beyond them, so
// that rounds of seconds stay within the run's time. Counted at the end.
template <class F> tsStableMedian tBoundedRounds(F&& fRound, int nMin, int nMax, double dTolerance = 0.05)
{
    std::vector<double> a;
    tsStableMedian r;
    double dSpent = 0, dFirst = 0, dLast = 0;
    nMin = std::max(nMin, 1);
    nMax = std::max(nMax, nMin);
    while (static_cast<int>(a.size()) < nMax)
    {
        const auto t0 = std::chrono::steady_clock::now();
        a.push_back(fRound());
        dLast = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        dSpent += dLast;
        const int n = static_cast<int>(a.size());
        if (n == nMin)
            dFirst = dSpent;
        if (n < nMin)
            continue;
        r = tSettledOfRounds(a, dTolerance);
        if (r.bStable)
            break;
        // The next round is taken to last as long as the last one did.
        if (dSpent - dFirst + dLast > std::min(dFirst, 2000.0))
            break;
    }
    r = tSettledOfRounds(a, dTolerance);
    tCountSettled(r.bStable);
    return r;
}

// Rounds of a baseline and its subject (each giving its time) taking
// turns, until the median of their ratio holds still; the best of each goes
// to rdBase and rdSubject.
template <class B, class S>
tsStableMedian tBestInTurns(B&& fBaseMs, S&& fSubjectMs, double& rdBase, double& rdSubject, int nMin = 5,
                            int nMax = 15)
{
    rdBase = rdSubject = 1e300;
    return tStableMedian(
        [&] {
            const double dBase = fBaseMs(), dSubject = fSubjectMs();
            rdBase = std::min(rdBase, dBase);
            rdSubject = std::min(rdSubject, dSubject);
            return dBase > 0 ? dSubject / dBase : 0.0;
        },
        nMin, nMax);
}

// fn as a round that also keeps the fastest of the times it returns.
template <class F> auto tKeepingBest(double& rdBest, F& fn)
{
    return [&rdBest, &fn] {
        const double d = fn();
        rdBest = std::min(rdBest, d);
        return d;
    };
}

// The fastest of the times fn measures itself, as tBestOfMeasured, but its
// calls past nRuns only while they fit the time bound of tBoundedRounds:
// for steps of seconds.
template <class F> double tBestOfMeasuredBounded(int nRuns, F&& fn)
{
    double dBest = 1e300;
    tBoundedRounds(tKeepingBest(dBest, fn), nRuns, 3 * nRuns);
    return dBest;
}

// The fastest of the times fn measures itself (a step inside its set-up),
// over nRuns calls or more until their median holds still.
template <class F> double tBestOfMeasured(int nRuns, F&& fn)
{
    double dBest = 1e300;
    tStableMedian(tKeepingBest(dBest, fn), nRuns, 3 * nRuns, 0.05);
    return dBest;
}

// The fastest of at least nRuns calls of f. More calls follow until the
// median of all calls moved by at most 5 % over the last two, up to three
// times nRuns calls, and only while the calls beyond nRuns are likely to
// take no longer than the first nRuns did, nor 2 s: a slow step stays
// within the run's time. One run asked is one call.
template <class F> double tBestMs(int nRuns, F&& f)
{
    double dBest = 1e300;
    if (nRuns <= 1)
        return tTimeMs(f);
    std::vector<double> a, aMedians;
    double dSpent = 0, dFirst = 0;
    bool bStable = false;
    const int nMax = std::max(3 * nRuns, nRuns + 4);
    while (static_cast<int>(a.size()) < nMax)
    {
        const double d = tTimeMs(f);
        dBest = std::min(dBest, d);
        dSpent += d;
        a.push_back(d);
        aMedians.push_back(tMedianOf(a));
        const size_t n = a.size();
        if (static_cast<int>(n) == nRuns)
            dFirst = dSpent;
        if (static_cast<int>(n) < nRuns)
            continue;
        const double m = aMedians.back();
        if (n >= 3 && std::fabs(m - aMedians[n - 2]) <= 0.05 * m && std::fabs(m - aMedians[n - 3]) <= 0.05 * m)
        {
            bStable = true;
            break;
        }
        // No call is begun that would likely pass the bound.
        if (dSpent - dFirst + m > std::min(dFirst, 2000.0))
            break;
    }
    tCountSettled(bStable);
    return dBest;
}
}
