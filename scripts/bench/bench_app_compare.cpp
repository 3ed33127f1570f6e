// The compare engine on two generated termbases of 100,000 entries each (the
// shared generator, same seed; every tenth entry of the second changed in
// one sense text), against baselines measured in the same run:
//  1. tree mode: CompareDatabases over both sections, against a loop of
//     tcNode::CompareTree over the same entries paired beforehand (target
//     <= 1.5x, and under 3 s);
//  2. output-text mode on 10,000-entry termbases: microseconds per pair
//     against two tExportNodeAsText calls per pair (target <= 1.2x).
// Each pair of subject and baseline takes turns in rounds until the median
// of their ratio holds still.
#include "vkBenchOut.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "compare/vkCompareEngine.h"
#include "compare/vkCompareText.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "model/vkNodeHelpers.h"
#include "services/vkEntryHelpers.h"

#include <wx/init.h>

#include <clocale>
#include <vector>

using namespace qbench;

namespace
{
void MakeTermbase(tcDocument& doc, int nEntries, bool bChange)
{
    tsTermbaseOptions o;
    o.nEntries = nEntries;
    o.bTerms = true;
    BuildTermbase(doc, o);
    doc.FindSpecial(SPECIAL_TERM_LANGUAGE, true);
    if (!bChange)
        return;
    for (int s = 0; s < doc.GetDictionary()->GetNumLanguages(); ++s)
    {
        tcLanguage* pSection = doc.GetDictionary()->GetLanguage(s);
        for (int i = 0; i < pSection->GetNumEntries(); i += 10)
            if (tcNode* pSense = pSection->GetEntry(i)->GetNthDescendantOfElementType(ID_SENSE, 0))
                if (pSense->GetNumChildren() > 0 && pSense->GetChild(0)->IsClass(NODE_TEXTNODE))
                    static_cast<tcText*>(pSense->GetChild(0))->SetText(L"changed text");
    }
}

int Sections(tcDocument& doc) { return doc.GetDictionary()->GetNumLanguages(); }
}

int main()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tPromptSetNoUserInteraction(true);
    g_sDataPath = ".";
    tQuietLog();

    tcDocument docL, docR;
    MakeTermbase(docL, 100000, false);
    MakeTermbase(docR, 100000, true);

    // Baseline: the same pairs, found beforehand, compared with the
    // engine's options.
    std::vector<std::pair<tcNode*, tcNode*>> aPairs;
    for (int s = 0; s < Sections(docL); ++s)
    {
        tcLanguage* a = docL.GetDictionary()->GetLanguage(s);
        tcLanguage* b = docR.GetDictionary()->GetLanguage(s);
        for (int i = 0; i < a->GetNumEntries() && i < b->GetNumEntries(); ++i)
            aPairs.emplace_back(a->GetEntry(i), b->GetEntry(i));
    }
    tsCompareState state;
    int nDiffBase = 0;
    int nDiff = 0;
    size_t nItems = 0;
    // The loop and the engine take turns until the median of their ratio
    // holds still.
    const tsStableRatio tree = tStableRatio(
        [&] {
            nDiffBase = 0;
            for (auto& p : aPairs)
            {
                tsCompareContext ctx = state.Context;
                ctx.bContinueAfterDiff = true;
                nDiffBase += !p.first->CompareTree(p.second, ctx);
            }
        },
        [&] {
            nDiff = 0;
            nItems = 0;
            for (int s = 0; s < Sections(docL); ++s)
            {
                tcCompareEngine e;
                e.m_pDocLeft = &docL;
                e.m_pDocRight = &docR;
                e.m_nSectionLeft = e.m_nSectionRight = s;
                e.m_nNewSectionLeft = e.m_nNewSectionRight = s;
                e.CleanExistingCompare();
                e.CompareDatabases();
                nDiff += e.m_nDifferent;
                nItems += e.m_apCompareItems.size();
            }
        },
        5, 11);
    const double dBase = tree.dBaseMs, dEngine = tree.dMs;
    Out("compare tree mode: %zu pairs, %zu items, %d different (baseline %d)\n", aPairs.size(), nItems, nDiff,
        nDiffBase);
    Out("  CompareDatabases %.1f ms, CompareTree loop %.1f ms, ratio %.2f, %s (target <= 1.5, and < 3000 ms): %s\n",
        dEngine, dBase, tree.ratio.dMedian, tree.ratio.Said().c_str(),
        qbench::Verdict(dBase > 0 && tree.ratio.dMedian <= 1.5 && dEngine < 3000));

    // What the walk needs beyond the pair comparisons: the term key of
    // every entry and one order check of each list with the section's sort.
    const double dKeys = tBestMs(3, [&] {
        tsCompareState st;
        st.pDocLeft = &docL;
        st.pDocRight = &docR;
        InitCompare(st);
        for (int s = 0; s < Sections(docL); ++s)
        {
            tcLanguage* a = docL.GetDictionary()->GetLanguage(s);
            std::wstring sPrev;
            for (int i = 0; i < a->GetNumEntries(); ++i)
            {
                std::wstring k = GetTermCompareString(a->GetEntry(i), nullptr, st.pTermTypeLeft);
                if (i)
                    a->CmpLemmaSignsSS(sPrev.c_str(), k.c_str());
                sPrev.swap(k);
            }
        }
    });
    Out("  of which keys and one order check of the left lists: %.1f ms (both sides: about twice that)\n", dKeys);

    // Output-text mode on a smaller pair of documents.
    tcDocument smallL, smallR;
    MakeTermbase(smallL, 10000, false);
    MakeTermbase(smallR, 10000, true);
    std::vector<std::pair<tcNode*, tcNode*>> aSmall;
    tcLanguage* sa = smallL.GetDictionary()->GetLanguage(0);
    tcLanguage* sb = smallR.GetDictionary()->GetLanguage(0);
    for (int i = 0; i < sa->GetNumEntries() && i < sb->GetNumEntries(); ++i)
        aSmall.emplace_back(sa->GetEntry(i), sb->GetEntry(i));
    size_t nChars = 0;
    int nTextDiff = 0;
    const tsStableRatio text = tStableRatio(
        [&] {
            nChars = 0;
            for (auto& p : aSmall)
                nChars += tExportNodeAsText(sa, p.first).size() + tExportNodeAsText(sb, p.second).size();
        },
        [&] {
            tcCompareEngine e;
            e.m_pDocLeft = &smallL;
            e.m_pDocRight = &smallR;
            e.m_bCompareOutputText = true;
            e.CompareDatabases();
            nTextDiff = e.m_nDifferent;
        },
        5, 11);
    const double dTextBase = text.dBaseMs, dText = text.dMs;
    const double uBase = dTextBase * 1000.0 / double(aSmall.size());
    const double uText = dText * 1000.0 / double(aSmall.size());
    Out("compare output-text mode: %zu pairs, %d different\n", aSmall.size(), nTextDiff);
    Out("  %.1f us per pair, two tExportNodeAsText %.1f us, ratio %.2f, %s (target <= 1.2): %s\n", uText, uBase,
        text.ratio.dMedian, text.ratio.Said().c_str(), qbench::Verdict(uBase > 0 && text.ratio.dMedian <= 1.2));


    for (tcDocument* d : {&docL, &docR, &smallL, &smallR})
    {
        d->DeleteDoc();
        d->ClearDeleted();
    }
    return 0;
}
