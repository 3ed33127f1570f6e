// Element output speed of the formatted exporter, against baselines
// measured in the same run:
//  1. one section of 50,000 entries (the shared termbase with two masks)
//     into a byte-counting generator, against a plain pre-order walk that
//     reads the same texts (headwords, sense labels, text nodes);
//  2. the same section with a sense-style modifier, and the modifier runs
//     per second.
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "export/vkExportFormatted.h"
#include "export/vkOutputGenerator.h"
#include "export/vkStyleModifier.h"
#include "foundation/vkPaths.h"
#include "model/vkMasking.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkScriptTrust.h"

#include <wx/mstream.h>

#include <algorithm>
#include <cstdio>

namespace
{
// Counts what it is given, as a generator that writes would see it.
class tcByteCounter : public tcOutputGenerator
{
public:
    void WriteStr(const wchar_t* s, unsigned n) override
    {
        for (unsigned i = 0; i < n; ++i)
            m_nBytes += s[i] < 0x80 ? 1 : s[i] < 0x800 ? 2 : s[i] < 0x10000 ? 3 : 4;
    }
    unsigned long long m_nBytes = 0;
};

// The baseline: every node of the section in pre-order, with the same texts
// read (headword, sense labels, text nodes) and the masks asked.
unsigned long long PlainWalk(tcNode* pNode, tcStyles* pStyles, tcAttribute* pLemma, tcAttribute* pLabel)
{
    unsigned long long n = 0;
    if (pNode->IsClass(NODE_TEXTNODE))
        return std::wcslen(static_cast<tcText*>(pNode)->GetText());
    if (tIsMasked(pNode, pStyles))
        return 0;
    if (pNode->GetElement() == pLemma->GetOwnerElement())
        n += std::wcslen(pNode->GetAttributePStrValue(pLemma));
    else if (pNode->GetElement() == pLabel->GetOwnerElement())
        n += std::wcslen(pNode->GetAttributePStrValue(pLabel));
    for (tcNode* p : pNode->GetChildren())
        n += PlainWalk(p, pStyles, pLemma, pLabel);
    return n;
}

struct tsRun
{
    double fMs;
    unsigned long long nBytes;
};

tsRun ExportSection(tcLanguage* pSection)
{
    tcByteCounter g;
    wxMemoryOutputStream out;
    tcExportFormatted e;
    SExportOptions options;
    e.Init(&out, &options, &g);
    const auto t0 = std::chrono::steady_clock::now();
    e.Export(pSection);
    const double f = qbench::tMs(t0);
    e.Done();
    return {f, g.m_nBytes};
}

void BenchSection(const wchar_t* sModifier)
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 100000; // two sections of 50,000
    o.nMasks = 2;
    o.sSenseModifier = sModifier ? sModifier : L"";
    qbench::BuildTermbase(doc, o);
    tcLanguage* pSection = doc.GetDictionary()->GetLanguage(0);
    tcStyles* pStyles = doc.GetCurrentStyles();
    tcAttribute* pLemma = doc.GetDTD()->GetElementByID(qbench::ID_ENTRY)->FindAttributeByID(1);
    tcAttribute* pLabel =
        doc.GetDTD()->GetElementByID(qbench::ID_SENSE)->FindAttributeByID(qbench::ATTR_SENSE_LABEL);
    const int nEntries = static_cast<int>(pSection->GetNumChildren());

    double fBase = 1e30, fWalk = 1e30;
    unsigned long long nBaseChars = 0, nBytes = 0;
    // Rounds of the two, taking turns, until the median of their ratio
    // holds still (three or more); the best of each is the figure.
    qbench::tStableMedian(
        [&] {
            const auto t0 = std::chrono::steady_clock::now();
            nBaseChars = PlainWalk(pSection, pStyles, pLemma, pLabel);
            const double fRoundBase = qbench::tMs(t0);
            fBase = std::min(fBase, fRoundBase);
            const tsRun r = ExportSection(pSection);
            fWalk = std::min(fWalk, r.fMs);
            nBytes = r.nBytes;
            return fRoundBase > 0 ? r.fMs / fRoundBase : 0.0;
        },
        3, 9);
    // The modifier runs once per block of shown senses and once per shown
    // sense.
    long nRuns = 0;
    for (tcNode* pEntry : pSection->GetChildren())
    {
        long nShown = 0;
        for (tcNode* p : pEntry->GetChildren())
            if (p->GetElementTypeID() == qbench::ID_SENSE && !tIsMasked(p, pStyles))
                ++nShown;
        nRuns += nShown ? nShown + 1 : 0;
    }
    std::printf("%s: %d entries, %llu bytes out (%llu characters read by the walk): export %.0f ms "
                "(%.0f entries/s), plain walk %.0f ms, ratio %.2f\n",
                sModifier ? "with a sense modifier" : "two masks", nEntries, nBytes, nBaseChars, fWalk,
                nEntries / (fWalk / 1000.0), fBase, fWalk / fBase);
    if (sModifier)
        std::printf("  %ld modifier runs within the export: %.0f runs/s counting the whole export\n", nRuns,
                    nRuns / (fWalk / 1000.0));
    doc.DeleteDoc();
    doc.ClearDeleted();
}

// The modifier procedure alone, against running an empty script the same
// way.
void BenchModifierRuns(const wchar_t* sModifier)
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 2;
    qbench::BuildTermbase(doc, o);
    tcStyleElement style;
    style.m_sLuaModifier = sModifier;
    tcStyleElement empty;
    empty.m_sLuaModifier = L"local x = 1";
    tStyleModifierCompile(&style);
    tStyleModifierCompile(&empty);
    tcNode* pNode = doc.GetDictionary()->GetLanguage(0)->GetChild(0);
    const int n = 200000;
    auto run = [&](tcStyleElement& s) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i)
        {
            tcStyleElement copy(s);
            gCurrentNode = pNode;
            gCurrentStyle = &copy;
            tStyleModifierRun(&doc, &copy);
        }
        gCurrentNode = nullptr;
        gCurrentStyle = nullptr;
        return qbench::tMs(t0);
    };
    const double fEmpty = run(empty);
    const double fModifier = run(style);
    std::printf("modifier procedure: %d runs in %.0f ms (%.0f runs/s), a trivial script %.0f ms, ratio %.2f\n", n,
                fModifier, n / (fModifier / 1000.0), fEmpty, fModifier / fEmpty);
    doc.DeleteDoc();
    doc.ClearDeleted();
}
}

int main()
{
    g_sDataPath = wxT(".");
    tScriptTrustSetAllowWithoutUser(true);
    const wchar_t* sModifier = L"if gCurrentNode.ID % 2 == 0 then gCurrentStyle.nB = 1 end";
    BenchSection(nullptr);
    BenchSection(sModifier);
    BenchModifierRuns(sModifier);
    return 0;
}
