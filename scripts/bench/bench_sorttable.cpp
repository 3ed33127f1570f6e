// Table-sort comparison speed on synthetic Latin headwords, against wcscmp
// on the same pairs in the same run, and the digraph procedure (the same
// table with "ch" and "ll" as letters) against the plain one.
//   bench_sorttable [path/to/SortTables.txt] [headwords]
#include "languages/vkSortTable.h"
#include "vkBenchTiming.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
std::vector<std::wstring> MakeHeadwords(size_t n)
{
    const std::wstring sLetters = L"aaaabcdeeeefghiiijklmnoooprsssttuuvwyz";
    const std::wstring sAccented = L"\u00e1\u00e0\u00e2\u00e4\u00e9\u00e8\u00ea\u00eb\u00ed\u00ef\u00f3\u00f4"
                                   L"\u00f6\u00fa\u00fc\u00e7\u00f1";
    std::mt19937 rng(12345);
    std::vector<std::wstring> a;
    a.reserve(n);
    for (size_t i = 0; i < n; ++i)
    {
        size_t nLen = 3 + rng() % 10;
        std::wstring s;
        for (size_t k = 0; k < nLen; ++k)
        {
            unsigned r = rng() % 100;
            if (r < 6)
                s += sAccented[rng() % sAccented.size()];
            else if (r < 8 && k > 0)
                s += L'-';
            else
                s += sLetters[rng() % sLetters.size()];
        }
        if (rng() % 10 == 0)
            s[0] = static_cast<wchar_t>(std::towupper(s[0]));
        a.push_back(s);
    }
    return a;
}

template <class F> double NsPerCall(const std::vector<std::pair<const wchar_t*, const wchar_t*>>& aPairs, F f, long& nSink)
{
    auto t0 = std::chrono::steady_clock::now();
    for (const auto& p : aPairs)
        nSink += f(p.first, p.second);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / aPairs.size();
}

// Nanoseconds per comparison: random pairs, sorted neighbours, std::sort.
struct tsTimes
{
    double dRandom, dNear, dSort;
};

tsTimes Run(const char* sTitle, tcSortTable& sort, const std::vector<std::wstring>& aWords)
{
    tsTimes times{};
    // Random pairs, and neighbours in sorted order (long shared prefixes).
    std::vector<std::wstring> aSorted(aWords);
    std::sort(aSorted.begin(), aSorted.end());
    std::mt19937 rng(7);
    std::vector<std::pair<const wchar_t*, const wchar_t*>> aRandom, aNear;
    for (size_t i = 0; i < 2000000; ++i)
        aRandom.push_back({aWords[rng() % aWords.size()].c_str(), aWords[rng() % aWords.size()].c_str()});
    for (size_t i = 0; i + 1 < aSorted.size(); ++i)
        aNear.push_back({aSorted[i].c_str(), aSorted[i + 1].c_str()});
    long nSink = 0;
    auto fTable = [&](const wchar_t* a, const wchar_t* b) { return sort.Cmp(a, b); };
    auto fBase = [](const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b); };
    // One round warms the caches; then rounds of the four, taking turns,
    // until the median of the random pairs' ratio holds still (three or
    // more, at most six); the best of each is the figure.
    NsPerCall(aRandom, fTable, nSink);
    NsPerCall(aRandom, fBase, nSink);
    NsPerCall(aNear, fTable, nSink);
    NsPerCall(aNear, fBase, nSink);
    double dT1 = 1e300, dB1 = 1e300, dT2 = 1e300, dB2 = 1e300;
    qbench::tStableMedian(
        [&] {
            const double dRoundT1 = NsPerCall(aRandom, fTable, nSink), dRoundB1 = NsPerCall(aRandom, fBase, nSink);
            dT1 = std::min(dT1, dRoundT1);
            dB1 = std::min(dB1, dRoundB1);
            dT2 = std::min(dT2, NsPerCall(aNear, fTable, nSink));
            dB2 = std::min(dB2, NsPerCall(aNear, fBase, nSink));
            return dRoundB1 > 0 ? dRoundT1 / dRoundB1 : 0.0;
        },
        3, 6);
    times.dRandom = dT1;
    times.dNear = dT2;
    std::printf("%s\n", sTitle);
    std::printf("  random pairs:     Cmp %7.1f ns   wcscmp %6.1f ns   ratio %5.1f\n", dT1, dB1, dT1 / dB1);
    std::printf("  sorted neighbours: Cmp %7.1f ns   wcscmp %6.1f ns   ratio %5.1f\n", dT2, dB2, dT2 / dB2);
    // A whole sort with the comparer, from the words' own order each time:
    // the best of three or more, until their median holds still.
    long nCalls = 0;
    const double dNs = qbench::tBestOfMeasured(3, [&] {
        std::vector<const wchar_t*> aPtr;
        for (const std::wstring& s : aWords)
            aPtr.push_back(s.c_str());
        nCalls = 0;
        auto t0 = std::chrono::steady_clock::now();
        std::sort(aPtr.begin(), aPtr.end(), [&](const wchar_t* a, const wchar_t* b) {
            ++nCalls;
            return sort.Cmp(a, b) == -1;
        });
        auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::nano>(t1 - t0).count();
    });
    times.dSort = dNs / nCalls;
    std::printf("  std::sort of %zu headwords: %ld comparisons, %.1f ns each (sink %ld)\n", aWords.size(), nCalls,
                times.dSort, nSink & 1);
    return times;
}

// The loader logs every line it reads, and the log echoes to standard output.
int LoadQuietly(tcSortTable& sort, const std::wstring& sPath)
{
    std::fflush(stdout);
    int nSaved = dup(1), nNull = open("/dev/null", O_WRONLY);
    if (nSaved >= 0 && nNull >= 0)
        dup2(nNull, 1);
    int r = sort.LoadDefaultSortTables(sPath.c_str());
    std::fflush(stdout);
    if (nSaved >= 0 && nNull >= 0)
        dup2(nSaved, 1);
    if (nNull >= 0)
        close(nNull);
    if (nSaved >= 0)
        close(nSaved);
    return r;
}
}

int main(int argc, char** argv)
{
    std::string sPath = argc > 1 ? argv[1] : "SortTables.txt";
    size_t nWords = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200000;
    std::wstring wPath(sPath.begin(), sPath.end());
    tcSortTable sort;
    if (LoadQuietly(sort, wPath) != 0)
    {
        std::fprintf(stderr, "cannot read %s\n", sPath.c_str());
        return 1;
    }
    std::vector<std::wstring> aWords = MakeHeadwords(nWords);
    std::printf("%zu synthetic Latin headwords, %zu passes\n", aWords.size(), sort.m_aPasses.size());
    const tsTimes plain = Run("4-pass table", sort, aWords);
    // Digraph procedure: the same table with "ch" and "ll" as letters.
    tcSortTable::SSortTable& first = sort.m_aPasses[0];
    unsigned nC = static_cast<unsigned>(first.m_sLetterInitials.find(L'c'));
    unsigned nL = static_cast<unsigned>(first.m_sLetterInitials.find(L'l'));
    InsertLetter(first, nL + 1, L"ll", {L"ll", L"Ll", L"LL"});
    InsertLetter(first, nC + 1, L"ch", {L"ch", L"Ch", L"CH"});
    sort.UpdateCachedInfoMain();
    const tsTimes digraph = Run("4-pass table with digraphs ch and ll", sort, aWords);
    std::printf("digraphs against the plain table: random pairs %.2fx, sorted neighbours %.2fx, std::sort %.2fx\n",
                digraph.dRandom / plain.dRandom, digraph.dNear / plain.dNear, digraph.dSort / plain.dSort);
    return 0;
}
