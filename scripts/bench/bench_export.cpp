// Formatted-export speed, each against a baseline measured in the same run:
//  1. a section of 100,000 entries sorted by an attribute every entry
//     carries twice (200,000 records), against std::stable_sort of the
//     precomputed keys with the same comparison;
//  2. Outs over 10 MB of text without "&", against plain WriteStr calls;
//  3. two script texts alternating through tLuaExecuteScriptFromString,
//     against one text repeated.
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "export/vkExportFormatted.h"
#include "export/vkOutputGenerator.h"
#include "foundation/vkPaths.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaExecute.h"

#include <wx/mstream.h>

#include <algorithm>
#include <cstdio>

namespace
{
// Copies what it is given into a buffer, as a generator that writes does.
class tcCountingGenerator : public tcOutputGenerator
{
public:
    void WriteStr(const wchar_t* s, unsigned n) override
    {
        if (m_sBuffer.size() > 65536)
            m_sBuffer.clear();
        m_sBuffer.append(s, n);
        m_nChars += n;
    }
    std::wstring m_sBuffer;
    void ParagraphBegin(tcStyleElement*) override { ++m_nParagraphs; }
    unsigned long long m_nChars = 0;
    unsigned long long m_nParagraphs = 0;
};

void BenchSortByAttribute()
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 200000; // two sections of 100,000
    o.nSenses = 2;
    qbench::BuildTermbase(doc, o);
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    tcAttribute* pLabel = doc.GetDTD()->GetElementByID(qbench::ID_SENSE)->FindAttributeByID(qbench::ATTR_SENSE_LABEL);

    // Baseline: one key per record, computed beforehand.
    struct tsKey
    {
        std::wstring s;
        tcEntry* e;
    };
    std::vector<tsKey> aKeys;
    for (tcNode* pEntry : pSection->GetChildren())
    {
        std::vector<tcNode*> aSenses;
        pEntry->FindDescendantsOfElementType(qbench::ID_SENSE, aSenses);
        for (tcNode* p : aSenses)
            aKeys.push_back({p->GetAttributeDisplayAsString(pLabel, nullptr), static_cast<tcEntry*>(pEntry)});
    }
    // Rounds of both, taking turns, until the median of their ratio holds
    // still (three or more, at most four); the best of each is the figure.
    // Each sort is of the keys in their first order, each export afresh.
    unsigned long long nWritten = 0;
    double fBase = 1e300, fWalk = 1e300;
    qbench::tStableMedian(
        [&] {
            std::vector<tsKey> aSorted = aKeys;
            auto t0 = std::chrono::steady_clock::now();
            std::stable_sort(aSorted.begin(), aSorted.end(), [&](const tsKey& a, const tsKey& b) {
                return pSection->CmpLemmaSignsSS(a.s.c_str(), b.s.c_str()) < 0;
            });
            const double fRoundBase = qbench::tMs(t0);

            tcCountingGenerator g;
            wxMemoryOutputStream out;
            tcExportFormatted e;
            SExportOptions options;
            options.pAttrSortBy = pLabel;
            e.Init(&out, &options, &g);
            t0 = std::chrono::steady_clock::now();
            e.Export(pSection);
            const double fRoundWalk = qbench::tMs(t0);
            e.Done();
            nWritten = g.m_nParagraphs;
            fBase = std::min(fBase, fRoundBase);
            fWalk = std::min(fWalk, fRoundWalk);
            return fRoundBase > 0 ? fRoundWalk / fRoundBase : 0.0;
        },
        3, 4);
    std::printf("sort by attribute: %zu records (%llu written): walk %.0f ms, stable_sort of keys %.0f ms, ratio %.2f\n",
                aKeys.size(), nWritten, fWalk, fBase, fWalk / fBase);
    doc.DeleteDoc();
    doc.ClearDeleted();
}

void BenchOuts()
{
    // 10 MB of text in lines of 80 characters.
    std::vector<std::wstring> aLines;
    size_t nTotal = 0;
    for (unsigned i = 0; nTotal < 10u * 1024 * 1024; ++i)
    {
        std::wstring s(80, L'a');
        for (size_t k = 0; k < s.size(); k += 7)
            s[k] = wchar_t(L'a' + (i + k) % 26);
        nTotal += s.size();
        aLines.push_back(s);
    }
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    tcCountingGenerator g;
    wxMemoryOutputStream out;
    tcExportFormatted e;
    e.Init(&out, nullptr, &g);
    e.InitFormattedExporter(&doc);
    double fBest = 1e30, fBestBase = 1e30;
    // Rounds of both, taking turns, until the median of their ratio holds
    // still (five or more); the best of each is the figure.
    qbench::tStableMedian(
        [&] {
            auto t0 = std::chrono::steady_clock::now();
            for (const std::wstring& s : aLines)
                g.WriteStr(s.c_str(), unsigned(s.size()));
            const double fRoundBase = qbench::tMs(t0);
            fBestBase = std::min(fBestBase, fRoundBase);
            t0 = std::chrono::steady_clock::now();
            for (const std::wstring& s : aLines)
                e.Outs(s.c_str(), unsigned(s.size()), false);
            const double fRound = qbench::tMs(t0);
            fBest = std::min(fBest, fRound);
            return fRoundBase > 0 ? fRound / fRoundBase : 0.0;
        },
        5, 15);
    e.Done();
    std::printf("Outs over %zu characters without \"&\": %.1f ms, WriteStr %.1f ms, ratio %.2f (%llu)\n", nTotal,
                fBest, fBestBase, fBest / fBestBase, g.m_nChars);
}

void BenchLua()
{
    if (!g_pLua)
        Lua_Init();
    const int nRuns = 400000;
    wxString sResult;
    const wxString sA = L"function f(a) return a + 1 end";
    const wxString sB = L"function f(a) return a + 2 end";
    long nSum = 0;
    // Rounds of both, taking turns, until the median of their ratio holds
    // still (three or more, at most four); the best of each is the figure.
    double fSame = 1e300, fAlternating = 1e300;
    qbench::tStableMedian(
        [&] {
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < nRuns; ++i)
            {
                tLuaExecuteScriptFromString(sA, sResult, "f", 1, L"int", i);
                nSum += sResult.size();
            }
            const double fRoundSame = qbench::tMs(t0);
            t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < nRuns; ++i)
            {
                tLuaExecuteScriptFromString(i & 1 ? sB : sA, sResult, "f", 1, L"int", i);
                nSum += sResult.size();
            }
            const double fRoundAlternating = qbench::tMs(t0);
            fSame = std::min(fSame, fRoundSame);
            fAlternating = std::min(fAlternating, fRoundAlternating);
            return fRoundSame > 0 ? fRoundAlternating / fRoundSame : 0.0;
        },
        3, 4);
    std::printf("Lua: one text %.0f runs/s, two alternating %.0f runs/s, ratio %.2f (%ld)\n", nRuns / fSame * 1000,
                nRuns / fAlternating * 1000, fAlternating / fSame, nSum);
}
}

int main()
{
    g_sDataPath = wxT(".");
    BenchOuts();
    BenchLua();
    BenchSortByAttribute();
    return 0;
}
