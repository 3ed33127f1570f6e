// Times the replace-as-you-type matcher: 5,000 rules (character and word
// rules of 1 to 6 characters) against 200 characters before the caret, per
// typed key, against a bare loop that compares the same rule tails with the
// same text in the same run. Target: under 20 microseconds per call.
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include "settings/vkRAYT.h"
#include "options/vkRAYTMatch.h"

#include <wx/init.h>

#include <clocale>
#include <random>
#include <string>
#include <vector>

namespace
{
using qbench::Out;

constexpr int kRules = 5000;
constexpr int kCalls = 20000;

std::vector<tsRAYTRule> MakeRules()
{
    std::mt19937 rng(4711);
    const std::wstring sAlphabet = L"abcdefghijklmnopqrstuvwxyz';";
    std::vector<tsRAYTRule> aRules(kRules);
    for (int i = 0; i < kRules; ++i)
    {
        tsRAYTRule& r = aRules[static_cast<size_t>(i)];
        const int nLen = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < nLen; ++k)
            r.m_sFrom += sAlphabet[rng() % sAlphabet.size()];
        // Every other rule ends in a key that is no letter, as most
        // character rules do.
        if (i % 2)
            r.m_sFrom += L"/\\^~`"[rng() % 5];
        r.m_sTo = std::wstring(1, static_cast<wchar_t>(0xe0 + i % 32));
        r.m_bWordRule = tIsRAYTWordRule(r.m_sFrom);
    }
    return aRules;
}

// The tail comparison alone: the longest rule of either kind that ends the
// text with the key, without the matcher's copies and rule kinds.
size_t BareLongest(const std::vector<tsRAYTRule>& aRules, const std::wstring& sText)
{
    size_t nBest = 0;
    for (const tsRAYTRule& r : aRules)
    {
        const size_t n = r.m_sFrom.size();
        if (n == 0 || n > sText.size() || n <= nBest)
            continue;
        if (sText.compare(sText.size() - n, n, r.m_sFrom) == 0)
            nBest = n;
    }
    return nBest;
}
}

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init(argc, argv);
    qbench::tQuietLog();
    const std::vector<tsRAYTRule> aRules = MakeRules();
    std::mt19937 rng(99);
    const std::wstring sLetters = L"abcdefghijklmnopqrstuvwxyz ";
    std::vector<std::wstring> asBefore(64);
    for (std::wstring& s : asBefore)
        for (int k = 0; k < 200; ++k)
            s += sLetters[rng() % sLetters.size()];
    const std::wstring sKeys = L"ae/^ ;x";
    std::vector<wxString> asBeforeWx(asBefore.begin(), asBefore.end());

    size_t nBareSum = 0;
    const double dBare = qbench::tBestMs(5, [&] {
        for (int i = 0; i < kCalls; ++i)
        {
            const std::wstring& s = asBefore[static_cast<size_t>(i) % asBefore.size()];
            nBareSum += BareLongest(aRules, s + sKeys[static_cast<size_t>(i) % sKeys.size()]);
        }
    });
    int nMatches = 0;
    const double dRAYT = qbench::tBestMs(5, [&] {
        for (int i = 0; i < kCalls; ++i)
        {
            int nPos = 200;
            wxString sReplacement;
            const int nKey = sKeys[static_cast<size_t>(i) % sKeys.size()];
            nMatches += tRAYTWithRules(aRules, asBeforeWx[static_cast<size_t>(i) % asBeforeWx.size()], nKey, nPos,
                                       sReplacement)
                            ? 1
                            : 0;
        }
    });
    const double dPerCallUs = dRAYT * 1000.0 / kCalls;
    Out("tRAYT, %d rules, 200 characters before the caret: %.2f us per call (bare tail loop %.2f us), "
        "ratio %.2fx; target < 20 us: %s (matches %d, bare %zu)\n",
        kRules, dPerCallUs, dBare * 1000.0 / kCalls, dRAYT / dBare, dPerCallUs < 20.0 ? "met" : "MISSED", nMatches,
        nBareSum);
    return 0;
}
