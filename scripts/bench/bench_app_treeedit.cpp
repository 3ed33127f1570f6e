// Two entry-tree edit commands on generated data.
// 1. Deleting a sense of the 100,000-entry termbase that 1,000 entries refer
//    to (the referrer check, the check-outs and the clean-up included),
//    against finding those referrers alone in the same run. Targets: at
//    most 2 times the baseline and under 200 ms.
// 2. Pasting a cut text node after its sibling in an entry of about 5,000
//    nodes, with a section window and its tree showing the entry (the paste
//    reads the entry's children again), against parsing the same XML into a
//    detached node. Targets: at most 3 times the baseline and under 1 s.
#include "vkBenchOut.h"
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "foundation/vkAppContext.h"
#include "model/vkRefCache.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkWindowList.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"

#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
template <class F> double Ms(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return qbench::tMs(t0);
}

void BenchDelete()
{
    tcDocument doc;
    qbench::BuildTermbase(doc);
    g_App.AppSetDoc(&doc);
    tcLanguage* pLang = doc.GetDictionary()->GetLanguage(0);
    tcEntry* pTarget = pLang->GetEntry(0);
    std::vector<tcNode*> apSenses;
    for (tcNode* c : pTarget->GetChildren())
        if (c->GetElementTypeID() == qbench::ID_SENSE)
            apSenses.push_back(c);
    // 1,000 entries spread over the section refer to every sense.
    const int nStep = pLang->GetNumEntries() / 1000;
    for (int i = 1; i <= 1000; ++i)
    {
        tcEntry* pEntry = pLang->GetEntry(i * nStep - 1);
        auto* pRefs = static_cast<tcReferences*>(doc.AllocateElementByID(qbench::ID_REFS, true, false));
        pEntry->AddChildLast(pRefs);
        for (tcNode* pSense : apSenses)
            pRefs->AddRefSense(pTarget->GetID(), pSense->GetID(), 0);
    }
    double dDelete = 1e300, dFind = 1e300;
    size_t nFound = 0;
    // One round per sense the entry has: whether the median of their ratios
    // held still is said, as no more rounds can follow.
    std::vector<double> aRatios;
    for (tcNode* pSense : apSenses)
    {
        std::vector<tcReferences*> apReferrers;
        const double dRoundFind = Ms([&] { SenseFindReferrers(pSense, apReferrers); });
        dFind = std::min(dFind, dRoundFind);
        nFound = apReferrers.size();
        std::unique_ptr<CEdit> pEdit(tCreateEditForNode(&doc, pSense));
        const double dRoundDelete = Ms([&] { pEdit->HandleCmd(nullptr, ID_Node_Delete, &doc); });
        dDelete = std::min(dDelete, dRoundDelete);
        aRatios.push_back(dRoundFind > 0 ? dRoundDelete / dRoundFind : 0.0);
    }
    qbench::tCountSettled(qbench::tSettledOf(aRatios).bStable);
    std::vector<tcReferences*> apLeft;
    SenseFindReferrers(pTarget, apLeft);
    std::printf("delete: %zu referrers per sense, %zu senses deleted, %u left under the entry\n", nFound,
                apSenses.size(), pTarget->GetNumChildren());
    std::printf("Node_Delete of a referenced sense:   %.2f ms (target 200 ms): %s\n", dDelete,
                qbench::Verdict(dDelete <= 200));
    std::printf("SenseFindReferrers alone:            %.2f ms\n", dFind);
    std::printf("ratio Node_Delete / find referrers:  %.2f (target 2): %s\n", dFind > 0 ? dDelete / dFind : 0.0,
                qbench::Verdict(dFind > 0 && dDelete / dFind <= 2));
    g_App.AppSetDoc(nullptr);
}

void BenchPaste()
{
    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.nEntries = 2;
    o.nSenses = 1250;
    qbench::BuildTermbase(doc, o);
    doc.SetCurrentStyleSet(0);
    tcLanguage* pLang = doc.GetDictionary()->GetLanguage(0);
    tcEntry* pEntry = pLang->GetEntry(0);

    CFrameWindow* pFrame = new CFrameWindow("bench", wxDefaultPosition, wxSize(1000, 700));
    CSection* pWindow = new CSection(pFrame, wxID_ANY, &doc, pLang);
    tAddWQWindow(pWindow);
    pWindow->SetSize(0, 0, 1000, 700);
    pWindow->SetSelectedEntry(pEntry->GetID(), true);
    pWindow->SetSelectedNode(pEntry, false);
    pWindow->RecreateLemmaTree();
    wxTheApp->ProcessIdle();
    CLemmaTree* pTree = pWindow->m_pTree;
    std::vector<tcNode*> apAll;
    pEntry->GetAllDescendants(apAll);

    double dPaste = 1e300, dParse = 1e300, dRefresh = 1e300, dInPlace = 1e300;
    int nRound = -1;
    // Rounds until the median of the rounds' ratio of the paste to the parse
    // holds still: eight or more, at most sixteen.
    qbench::tStableMedian(
        [&] {
            ++nRound;
            // A fresh sense each round: the text before its note moves behind it.
            tcNode* pSense = pEntry->GetChild(nRound * 7 + 3);
            tcNode* pText = pSense ? pSense->GetChild(0) : nullptr;
            tcNode* pNote = pSense ? pSense->GetChild(1) : nullptr;
            if (!pText || pText->GetClassType() != NODE_TEXTNODE || !pNote)
                return 0.0;
            const std::wstring sXML = pEntry->GenerateXMLChildren(true, true);
            const double dRoundParse = Ms([&] {
                tcNode* pDetached = doc.AllocateElementByID(qbench::ID_ENTRY, true, false);
                pDetached->ParseXML(wxString(sXML), &doc, -1, nullptr);
                doc.DeleteTreeFromMem(pDetached);
            });
            dParse = std::min(dParse, dRoundParse);
            // For the report: the parts the paste is made of.
            dInPlace = std::min(dInPlace, Ms([&] { pEntry->ParseXML(wxString(sXML), &doc, 0, nullptr); }));
            dRefresh = std::min(dRefresh, Ms([&] {
                pWindow->SelectedEntryHasChanged(true);
                pWindow->RebuildAttributes(false);
            }));
            wxTheApp->ProcessIdle();
            pSense = pEntry->GetChild(nRound * 7 + 3);
            pText = pSense ? pSense->GetChild(0) : nullptr;
            pNote = pSense ? pSense->GetChild(1) : nullptr;
            if (!pText || !pNote)
                return 0.0;
            std::unique_ptr<CEdit> pEdit(tCreateEditForNode(&doc, pNote));
            doc.Cut(pText);
            const double dRoundPaste = Ms([&] { pEdit->HandleCmd(pTree, ID_Node_PasteAfter, &doc); });
            dPaste = std::min(dPaste, dRoundPaste);
            wxTheApp->ProcessIdle();
            return dRoundParse > 0 ? dRoundPaste / dRoundParse : 0.0;
        },
        8, 16);
    std::printf("paste: entry of %zu nodes, tree %s\n", apAll.size(), pTree ? "up" : "missing");
    std::printf("paste of a text node (re-parse):     %.2f ms (target 1000 ms): %s\n", dPaste,
                qbench::Verdict(dPaste <= 1000));
    std::printf("ParseXML into a detached node:       %.2f ms\n", dParse);
    std::printf("ratio paste / ParseXML:              %.2f (target 3): %s\n", dParse > 0 ? dPaste / dParse : 0.0,
                qbench::Verdict(dParse > 0 && dPaste / dParse <= 3));

    std::printf("  of which: re-parse in place         %.2f ms\n", dInPlace);
    std::printf("            section refresh            %.2f ms\n", dRefresh);

    tRemoveWQWindow(pWindow);
    pWindow->OnWindowClosing();
    delete pWindow;
    delete pFrame;
    wxTheApp->ProcessIdle();
    doc.DeleteDoc();
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartToolkit("bench_app_treeedit", argc, argv))
        return 0;
    g_App.SetNoUserInteraction(true);
    // "delete" or "paste" runs one half alone.
    const std::string sOnly = argc > 1 ? argv[1] : "";
    if (sOnly != "paste")
        BenchDelete();
    if (sOnly != "delete")
        BenchPaste();
    wxEntryCleanup();
    return 0;
}
