// Schema edits of the structure page in the real editor dialog, on the
// 100,000-entry termbase with terms plus an inline element type used once in
// the mixed text of every entry's first sense (100,000 uses):
// 1. adding an attribute to the term type, swapping it with the first one and
//    deleting it again;
// 2. moving a child relation of the entry type, with the entries' children
//    following;
// 3. removing the inline type, each use's texts joined.
// Baseline: a bare FindDescendantsOfElementType walk over the same type
// touching every value slot, measured in the same run. Targets: at most 3
// times the walk and under 1 s each (the removal under 2 s).
#include "vkBenchOut.h"
#include "vkBenchGui.h"
#include "vkBenchTermbase.h"
#include "vkBenchTiming.h"

#include "dtdeditor/DlgDTD.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "library/vkLibInit.h"
#include "model/vkTextNode.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
const unsigned ID_INLINE = 60;

// The walk every figure is measured against: every node of the type, every
// value slot read.
double Walk(tcDocument& doc, unsigned uType, size_t& nTouched)
{
    return qbench::tBestMs(3, [&] {
        std::vector<tcNode*> aNodes;
        doc.GetDictionary()->FindDescendantsOfElementType(uType, aNodes);
        size_t n = 0;
        for (tcNode* p : aNodes)
            for (unsigned i = 0; i < p->GetNumAttributes(); ++i)
                n += p->GetAttributeSByIndex(i) ? 1 : 0;
        nTouched = n + aNodes.size();
    });
}

void Report(const char* sWhat, double dMs, double dWalk, double dTarget)
{
    std::printf("%-34s %9.2f ms (target %.0f ms)  walk %8.2f ms  ratio %.2f (target 3): %s\n", sWhat, dMs, dTarget,
                dWalk, dWalk > 0 ? dMs / dWalk : 0.0, qbench::Verdict(dMs <= dTarget && dWalk > 0 && dMs / dWalk <= 3));

}

void Click(wxWindow* pWindow, int nID)
{
    wxCommandEvent event(wxEVT_BUTTON, nID);
    pWindow->GetEventHandler()->ProcessEvent(event);
}

void SelectRow(wxListCtrl* pList, long nRow)
{
    pList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

int RowOf(tcDTD& dtd, unsigned uID)
{
    for (unsigned i = 0; i < dtd.GetNumElements(); ++i)
        if (dtd.GetElement(static_cast<int>(i))->GetID() == uID)
            return static_cast<int>(i);
    return -1;
}
}

wxIMPLEMENT_APP_NO_MAIN(qbench::tcBenchApp);

int main(int argc, char** argv)
{
    if (!qbench::tStartToolkit("bench_app_schemaedit", argc, argv))
        return 0;
    tLibInit();
    g_sDataPath = ".";
    // Every question is answered Yes and every name prompt with "Extra".
    tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int) { return wxYES; });
    tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                              std::vector<std::wstring>& asTexts) {
        if (!asTexts.empty())
            asTexts[0] = L"Extra";
        return true;
    });

    tcDocument doc;
    qbench::tsTermbaseOptions o;
    o.bTerms = true;
    qbench::BuildTermbase(doc, o);
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pInline = qbench::AddType(dtd, L"Em", ID_INLINE, NODE_NODE);
    dtd.GetElementByID(qbench::ID_SENSE)->AddChildElement(pInline, CHILD_ZEROORMORE, 0);
    size_t nUses = 0;
    for (int s = 0; s < doc.GetDictionary()->GetNumLanguages(); ++s)
    {
        tcLanguage* pLang = doc.GetDictionary()->GetLanguage(s);
        for (int i = 0; i < pLang->GetNumEntries(); ++i)
        {
            tcEntry* pEntry = pLang->GetEntry(i);
            tcNode* pSense = pEntry->GetNthChildOfElementType(qbench::ID_SENSE, 0);
            if (!pSense)
                continue;
            auto* pBefore = static_cast<tcText*>(doc.AllocateTextNode());
            pBefore->SetText(L"see <");
            pSense->AddChildLast(pBefore);
            tcNode* pEm = doc.AllocateElement(pInline, true, false);
            auto* pInner = static_cast<tcText*>(doc.AllocateTextNode());
            pInner->SetText(L"this");
            pEm->AddChildLast(pInner);
            pSense->AddChildLast(pEm);
            auto* pAfter = static_cast<tcText*>(doc.AllocateTextNode());
            pAfter->SetText(L"& more");
            pSense->AddChildLast(pAfter);
            ++nUses;
        }
    }
    g_App.AppSetDoc(&doc);
    std::printf("termbase: %d entries, %zu uses of the inline type\n", o.nEntries, nUses);

    CDlgDTD* pDlg = new CDlgDTD(nullptr, &doc, wxSize(900, 640), 0, nullptr);
    pDlg->Show();
    wxTheApp->ProcessIdle();
    CStructure* pPage = pDlg->m_pStructure;

    size_t nTouched = 0;
    const double dWalkTerm = Walk(doc, qbench::ID_TERM, nTouched);
    SelectRow(pDlg->m_pElementList, RowOf(dtd, qbench::ID_TERM));
    const double dAdd = qbench::tTimeMs([&] { Click(pPage, ID_DTD_ATTRIBUTE_ADD); });
    tcElement* pTerm = dtd.GetElementByID(qbench::ID_TERM);
    const bool bAdded = pTerm->GetNumAttributes() == 2;
    const double dSwap = qbench::tTimeMs([&] { Click(pPage, ID_DTD_ATTRIBUTE_MOVEUP); });
    const bool bSwapped = std::wstring(pTerm->GetAttribute(0)->GetName()) == L"Extra";
    const double dDelete = qbench::tTimeMs([&] { Click(pPage, ID_DTD_ATTRIBUTE_DELETE); });
    const bool bDeleted = pTerm->GetNumAttributes() == 1;

    const double dWalkEntry = Walk(doc, qbench::ID_ENTRY, nTouched);
    SelectRow(pDlg->m_pElementList, RowOf(dtd, qbench::ID_ENTRY));
    SelectRow(pPage->m_pChildList, 1);
    wxTheApp->ProcessIdle();
    tcElement* pEntryType = dtd.GetElementByID(qbench::ID_ENTRY);
    tcElement* pFirstChild = pEntryType->GetChildElement(0);
    const double dReorder = qbench::tTimeMs([&] { Click(pPage, ID_DTD_CHILD_MOVEUP); });
    const bool bReordered = pEntryType->GetChildElement(1) == pFirstChild;

    const double dWalkInline = Walk(doc, ID_INLINE, nTouched);
    SelectRow(pDlg->m_pElementList, RowOf(dtd, ID_INLINE));
    wxTheApp->ProcessIdle();
    const double dRemove = qbench::tTimeMs([&] { Click(pDlg, ID_DTD_ELEMENT_REMOVE); });
    const bool bRemoved = dtd.GetElementByID(ID_INLINE) == nullptr;
    tcNode* pSense = doc.GetDictionary()->GetLanguage(0)->GetEntry(0)->GetNthChildOfElementType(qbench::ID_SENSE, 0);
    const tcNode* pLast = pSense ? pSense->GetChild(static_cast<int>(pSense->GetNumChildren()) - 1) : nullptr;
    const bool bJoined = pLast && pLast->IsKindOfClass(NODE_TEXTNODE) &&
                         static_cast<const tcText*>(pLast)->GetTextStr() == L"see <& more";

    Report("attribute add (term type)", dAdd, dWalkTerm, 1000);
    Report("attribute swap (term type)", dSwap, dWalkTerm, 1000);
    Report("attribute delete (term type)", dDelete, dWalkTerm, 1000);
    Report("child reorder (entry type)", dReorder, dWalkEntry, 1000);
    Report("inline type removal with joins", dRemove, dWalkInline, 2000);
    std::printf("checks: added %d swapped %d deleted %d reordered %d removed %d joined %d\n", bAdded, bSwapped,
                bDeleted, bReordered, bRemoved, bJoined);

    pDlg->Destroy();
    wxTheApp->ProcessIdle();
    g_App.AppSetDoc(nullptr);
    tPromptSetAnswerer(nullptr);
    tPromptSetTextAnswerer(nullptr);
    wxEntryCleanup();
    return 0;
}
