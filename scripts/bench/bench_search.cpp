// Node-tree text search: a case-insensitive search for every "a" over
// 100,000 entries of 10 text attributes each (about 24 characters, mixed
// case), against a plain wcsstr walk over the same texts that records the
// same hits (case-sensitive, so it finds fewer) and against the same walk over
// a lower-cased copy of each text (the same hits), measured in this run.
#include "model/vkDTD.h"
#include "model/vkNode.h"
#include "model/vkSearch.h"
#include "vkBenchTiming.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kEntries = 100000;
constexpr int kAttributes = 10;
constexpr int kRepeats = 3; // best of at least

double tMs(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The fastest of the times fn measures, over kRepeats runs or more until
// their median holds still.
template <typename F>
double tBestMs(F&& fn)
{
    return qbench::tBestOfMeasured(kRepeats, fn);
}

// Words of a fixed pseudo-random sequence, so every run searches the same.
std::wstring tText(unsigned int& uSeed)
{
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::wstring s;
    while (s.size() < 24)
    {
        if (!s.empty())
            s += L' ';
        const unsigned int uLen = 3 + (uSeed >> 7) % 6;
        for (unsigned int i = 0; i < uLen; ++i)
        {
            uSeed = uSeed * 1103515245u + 12345u;
            s += kLetters[(uSeed >> 16) % 52];
        }
    }
    return s;
}
}

int main()
{
    tcDTD dtd;
    tcElement* pRootType = new tcElement(&dtd);
    pRootType->SetID(10001);
    dtd.AddElementLoad(pRootType);
    tcElement* pEntryType = new tcElement(&dtd);
    pEntryType->SetID(4);
    pEntryType->SetClass(NODE_ENTRY);
    dtd.AddElementLoad(pEntryType);
    std::vector<tcAttribute*> attrs;
    for (int i = 0; i < kAttributes; ++i)
    {
        tcAttribute* a = new tcAttribute(pEntryType);
        a->SetID(static_cast<unsigned int>(10010 + i));
        a->SetType(ATTR_CDATA);
        pEntryType->AddAttribute(a);
        attrs.push_back(a);
    }

    std::unique_ptr<tcNode> root(new tcElementNode);
    root->SetElement(pRootType, true);
    root->ReserveSpaceForChildren(kEntries);
    unsigned int uSeed = 42;
    size_t nChars = 0;
    for (int e = 0; e < kEntries; ++e)
    {
        tcEntry* p = new tcEntry;
        p->SetElement(pEntryType, true);
        for (tcAttribute* a : attrs)
        {
            const std::wstring s = tText(uSeed);
            nChars += s.size();
            p->SetAttributeS(a, s.c_str());
        }
        root->AddChildLast(p);
    }

    // The baseline walks the same stored texts with wcsstr.
    size_t nBaseHits = 0;
    const double dBase = tBestMs([&] {
        std::vector<std::pair<const void*, size_t>> hits;
        const auto t0 = std::chrono::steady_clock::now();
        for (tcNode* pEntry : root->GetChildren())
            for (tcAttribute* a : attrs)
            {
                const wchar_t* s = pEntry->GetAttributePStrValue(a);
                for (const wchar_t* p = std::wcsstr(s, L"a"); p; p = std::wcsstr(p + 1, L"a"))
                    hits.emplace_back(a, static_cast<size_t>(p - s));
            }
        const double d = tMs(t0);
        nBaseHits = hits.size();
        return d;
    });

    size_t nLowHits = 0;
    const double dLow = tBestMs([&] {
        std::vector<std::pair<const void*, size_t>> hits;
        std::wstring sLow;
        const auto t0 = std::chrono::steady_clock::now();
        for (tcNode* pEntry : root->GetChildren())
            for (tcAttribute* a : attrs)
            {
                sLow = pEntry->GetAttributePStrValue(a);
                for (wchar_t& c : sLow)
                    if (c >= 0 && c < 256)
                        c = static_cast<wchar_t>(std::tolower(static_cast<int>(c)));
                const wchar_t* s = sLow.c_str();
                for (const wchar_t* p = std::wcsstr(s, L"a"); p; p = std::wcsstr(p + 1, L"a"))
                    hits.emplace_back(a, static_cast<size_t>(p - s));
            }
        const double d = tMs(t0);
        nLowHits = hits.size();
        return d;
    });

    size_t nHits = 0;
    const double dSearch = tBestMs([&] {
        tsSearchContext ctx;
        ctx.m_bCaseSensitive = false;
        std::vector<tsSearchResult> results;
        const auto t0 = std::chrono::steady_clock::now();
        tSearch(L"a", root.get(), results, ctx);
        const double d = tMs(t0);
        nHits = results.size();
        return d;
    });

    std::printf("%d entries x %d text attributes, %zu characters, best of %d\n", kEntries, kAttributes, nChars,
                kRepeats);
    std::printf("wcsstr walk, case-sensitive (baseline)   %9.3f ms  %zu hits\n", dBase, nBaseHits);
    std::printf("lower-cased copy + wcsstr walk           %9.3f ms  %zu hits  (%.1fx baseline)\n", dLow, nLowHits,
                dLow / dBase);
    std::printf("tSearch \"a\", ignoring case, find all     %9.3f ms  %zu hits  (%.1fx baseline, %.2fx lowered walk)\n",
                dSearch, nHits, dSearch / dBase, dSearch / dLow);
    return 0;
}
