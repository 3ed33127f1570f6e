// Text helper speed on generated data, each against a plain baseline in the
// same run: loose headword comparison against wcscmp over 10^6 headwords,
// tMakeLower against a plain copy with towlower over 10^6 strings of 30
// characters, and case-insensitive find-all of "a" through the per-text
// search core against a case-sensitive wmemchr count over 10^6 texts.
// Each figure is the best of three runs or more, until their median holds
// still.
#include "foundation/vkCase.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkURL.h"
#include "vkBenchTiming.h"

#include <wx/string.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <random>
#include <string>
#include <vector>

namespace
{
const size_t kCount = 1000000;

std::vector<std::wstring> MakeTexts(size_t n, size_t nMin, size_t nSpread, unsigned nSeed)
{
    const std::wstring sLetters = L"aaaabcdeeeefghiiijklmnoooprsssttuuvwyzABCDEFGHIJKLMNOPRSTUVWZ";
    const std::wstring sOther = L"\u00e1\u00c0\u00e2\u00c4\u00e9\u00c8\u00ea\u00eb\u00ed\u00ef\u00f3\u00d4"
                                L"\u00f6\u00fa\u00dc\u00e7\u00f1\u0160-' ";
    std::mt19937 rng(nSeed);
    std::vector<std::wstring> a;
    a.reserve(n);
    for (size_t i = 0; i < n; ++i)
    {
        size_t nLen = nMin + (nSpread ? rng() % nSpread : 0);
        std::wstring s;
        s.reserve(nLen);
        for (size_t k = 0; k < nLen; ++k)
            s += (rng() % 100 < 10) ? sOther[rng() % sOther.size()] : sLetters[rng() % sLetters.size()];
        a.push_back(s);
    }
    return a;
}

// The best of three runs or more, until their median holds still.
template <class F> double Ms(F f)
{
    return qbench::tBestMs(3, f);
}

void Report(const char* sWhat, double dMs, const char* sBase, double dBaseMs)
{
    std::printf("%-46s %8.1f ms   baseline %-28s %8.1f ms   ratio %5.2f\n", sWhat, dMs, sBase, dBaseMs,
                dBaseMs > 0 ? dMs / dBaseMs : 0.0);
}
} // namespace

int main()
{
    long nSink = 0;

    // Loose comparison of one query with every headword.
    {
        std::vector<std::wstring> aWords = MakeTexts(kCount, 3, 12, 1);
        const wchar_t* sQuery = L"Ecole-Normale";
        double dBase = Ms([&] {
            for (const std::wstring& s : aWords)
                nSink += std::wcscmp(sQuery, s.c_str());
        });
        double d = Ms([&] {
            for (const std::wstring& s : aWords)
                nSink += StrCmpLemmaInexactU(sQuery, s.c_str());
        });
        Report("StrCmpLemmaInexactU, 10^6 headwords", d, "wcscmp", dBase);
        // Headwords that share most of the query, so each comparison walks far.
        std::vector<std::wstring> aNear(kCount, L"\u00c9cole-normal");
        for (size_t i = 0; i < aNear.size(); ++i)
            aNear[i] += static_cast<wchar_t>(L'a' + i % 26);
        dBase = Ms([&] {
            for (const std::wstring& s : aNear)
                nSink += std::wcscmp(sQuery, s.c_str());
        });
        d = Ms([&] {
            for (const std::wstring& s : aNear)
                nSink += StrCmpLemmaInexactU(sQuery, s.c_str());
        });
        Report("StrCmpLemmaInexactU, 10^6 near headwords", d, "wcscmp", dBase);
    }

    // Lower-casing 10^6 toolkit strings of 30 characters.
    {
        std::vector<std::wstring> aStd = MakeTexts(kCount, 30, 0, 2);
        std::vector<wxString> aTexts(aStd.begin(), aStd.end());
        aStd.clear();
        double dBase = Ms([&] {
            for (const wxString& s : aTexts)
            {
                std::wstring w(s.wc_str(), s.length());
                for (wchar_t& c : w)
                    c = static_cast<wchar_t>(std::towlower(c));
                wxString r(w);
                nSink += r.length();
            }
        });
        double d = Ms([&] {
            for (const wxString& s : aTexts)
                nSink += tMakeLower(s).length();
        });
        Report("tMakeLower, 10^6 x 30 characters", d, "copy + towlower", dBase);
        double dWx = Ms([&] {
            for (const wxString& s : aTexts)
                nSink += s.Lower().length();
        });
        Report("wxString::Lower (for comparison)", dWx, "copy + towlower", dBase);
    }

    // Case-insensitive find-all of "a", one text at a time.
    {
        std::vector<std::wstring> aTexts = MakeTexts(kCount, 15, 11, 3);
        size_t nBaseHits = 0;
        double dBase = Ms([&] {
            nBaseHits = 0;
            for (const std::wstring& s : aTexts)
            {
                const wchar_t* p = s.c_str();
                const wchar_t* pEnd = p + s.size();
                while ((p = std::wmemchr(p, L'a', pEnd - p)) != nullptr)
                {
                    ++nBaseHits;
                    ++p;
                }
            }
        });
        tsSearchContext c;
        c.m_bCaseSensitive = false;
        std::vector<tsSearchResult> v;
        v.reserve(2 * kCount);
        // The records of an earlier run are dropped outside the clock.
        double d = qbench::tBestOfMeasured(3, [&] {
            v.clear();
            const auto t0 = std::chrono::steady_clock::now();
            tcTextSearcher searcher(L"a", c);
            for (const std::wstring& s : aTexts)
                searcher.SearchText(s.data(), s.size(), nullptr, nullptr, 0, v);
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        });
        Report("find all \"a\" ignoring case, 10^6 texts", d, "wmemchr count, with case", dBase);
        // The same with the hit records dropped after each text: the matching
        // alone, without the growing result vector.
        std::vector<tsSearchResult> vOne;
        size_t nHits = 0;
        double dOne = Ms([&] {
            nHits = 0;
            tcTextSearcher searcher(L"a", c);
            for (const std::wstring& s : aTexts)
            {
                searcher.SearchText(s.data(), s.size(), nullptr, nullptr, 0, vOne);
                nHits += vOne.size();
                vOne.clear();
            }
        });
        Report("  the same, hits dropped per text", dOne, "wmemchr count, with case", dBase);
        std::printf("  hits: %zu ignoring case, %zu with case\n", v.size(), nBaseHits);
        nSink += static_cast<long>(v.size());
    }
    std::printf("(checksum %ld)\n", nSink);
    return 0;
}
