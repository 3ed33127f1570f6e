/*
 * Holds the navigation, dialog and tree actions of the stress test, and the switch that starts an
 * action by its number. Several of them call the handlers that a user's click or choice would
 * reach, such as OnLinkClicked and OnSortBy. The search dialog actions also push a tester on
 * g_StackModalSubStressTests, which must be empty beforehand. The hook set by
 * tInstallSelfTestEditActions takes that tester back when the dialog closes.
 */
#include "selftest/vkSelfTestActions.h"
#include "selftest/vkStressTestSystem.h"

#include "corpus/CorpusManager.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkLog.h"
#include "model/vkSortMethod.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkSpecialType.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "panels/Section_Format.h"
#include "preview/vkHtmlProvider.h"
#include "search/DlgSearchAndReplace.h"
#include "search/vkStressTestDlgReplace.h"
#include "section/Section.h"
#include "section/vkSectionHandlers.h"
#include "services/vkServiceHooks.h"
#include "services/vkTestData.h"
#include "services/vkFrameFace.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"
#include "tree/vkStressTestStack.h"

#include <wx/choice.h>

#include <cstdlib>

namespace
{
// Null when the window or its format page is missing, so a caller that finds a chooser may use w
// without a further test.
wxChoice* tSortByChooser(CSection* w) { return w && w->FormatPage() ? w->FormatPage()->m_pSortBy : nullptr; }

CDlgSearchAndReplace* tOpenFindDialog(tiFrameFace* pFrame)
{
    // The cast gives null both when there is no dialog and when the dialog is of another class.
    return pFrame ? dynamic_cast<CDlgSearchAndReplace*>(pFrame->GetFindDialog()) : nullptr;
}

// The dialog's tester, bound to it, on the sub-tester stack; the dialog
// hands it back through tStressTestPop when it closes.
void tPushDialogTester(CDlgSearchAndReplace* pDlg)
{
    vkLog(L"Create tester");
    auto* pTester = new tcStressTestDlgReplace();
    // The link is made in both directions before the push: the tester needs the dialog to drive
    // it, and the dialog needs the tester to hand it back on closing.
    pTester->InitTester(pDlg);
    pDlg->m_pStressTester = pTester;
    vkLog(L"Add tester to stack");
    g_StackModalSubStressTests.push_back(pTester);
}

void tOpenDialogWithTester(bool bReplace)
{
    tiFrameFace* pFrame = tFrameFace();
    // A tester on the stack means that a dialog is already under test, so no second one is opened.
    if (!pFrame || !g_StackModalSubStressTests.empty())
        return;
    tcLog::LogStr(std::string(bReplace ? "OpenFindDialog(replace)" : "OpenFindDialog(find)"), true);
    pFrame->OpenFindDialog(bReplace);
    // The dialog is fetched only after OpenFindDialog, as it may not exist before. If there is
    // none, nothing is pushed and the stack stays empty for the next attempt.
    if (CDlgSearchAndReplace* pDlg = tOpenFindDialog(pFrame))
        tPushDialogTester(pDlg);
    vkLog(bReplace ? L"DlgReplace:Done" : L"DlgFind:Done");
}
}

void SectionCmd(tcMonkey& monkey)
{
    tcDebugInfo di("SectionCmd");
    CSection* w = GetSectionWindowForAction();
    if (!w || monkey.m_asCommands.empty())
        return;
    const std::wstring& c = monkey.m_asCommands[tMonkeyRandIndex(monkey.m_asCommands.size())];
    vkLog(L"SectionCmd:%s", c.c_str());
    // The tester speaks for this process, so its links carry the token as
    // the program's own pages do.
    const std::wstring sLink = tAddLinkToken(tStrFormat(L"vantor://%s/", c.c_str()));
    // The command travels as the host part of an internal link, so it takes the same route as a
    // click in the preview.
    w->OnLinkClicked(sLink.c_str());
}

void PreviewClick()
{
    tcDebugInfo di("PreviewClick");
    tcLog::LogStr(std::string("PreviewClick"), true);
    CSection* w = GetSectionWindowForAction();
    if (!w)
        return;
    // A page still to be built is built first, as the next idle moment
    // would: on a slow machine the ticks can follow each other with no idle
    // moment between them, and the click would meet an empty page. Not
    // inside an idle moment, whose page scripts turn the event loop.
    if (w->m_pHtml && w->m_nDebugInOnIdle == 0 && (w->m_bRefreshPreview || w->m_sPreviewHTML.empty()))
    {
        vkLog(L"PreviewClick: page built first");
        w->CreatePreviewHtml();
        // The control gets the same bytes that are searched for links below, so the link drawn is
        // one that the displayed page holds.
        w->m_pHtml->SetPage8(w->m_sPreviewHTML);
        // Cleared once the page is set, so that the next idle moment does not build it again.
        w->m_bRefreshPreview = false;
    }
    // The page is UTF-8, while the parser takes wide text. FromUTF8 yields an empty string for
    // invalid bytes, which then gives no links and ends the action quietly.
    const std::wstring sPage = wxString::FromUTF8(w->m_sPreviewHTML.data(), w->m_sPreviewHTML.size()).ToStdWstring();
    tcLinkParser parser;
    parser.Reset();
    // The length counts the wide characters of sPage, not the bytes of the UTF-8 page; the two
    // differ as soon as the page holds a non-ASCII character.
    parser.Parse(sPage.data(), static_cast<unsigned>(sPage.size()));
    parser.Finish();
    vkLog(L"LINKS:%d", static_cast<int>(parser.m_asLinks.size()));
    if (parser.m_asLinks.empty())
        return;
    const std::wstring sLink = parser.m_asLinks[tMonkeyRandIndex(parser.m_asLinks.size())];
    vkLog(L"CLICK_LINK:%s", sLink.c_str());
    w->OnLinkClicked(sLink.c_str());
}

// Entry 0 of the chooser stands for no index attribute, and an entry b above 0 for aDesc[b - 1] of
// the special type. The chooser and that list must therefore keep the same order.
void IndexBy(void* pSender)
{
    tcDebugInfo di("IndexBy");
    tiFrameFace* pFrame = tFrameFace();
    tcDocument* pDoc = g_App.GetCurrentDoc();
    wxChoice* pChooser = pFrame ? pFrame->GetIndexByChooser() : nullptr;
    if (!pDoc || !pChooser || pChooser->GetCount() == 0)
        return;
    const int b = static_cast<int>(tMonkeyRandIndex(pChooser->GetCount()));
    vkLog(L"Monkey:SetIndexBy %d", b);
    pChooser->SetSelection(b);
    // The old attribute is dropped first, so that a lookup that finds nothing below does not leave
    // the previous choice in force.
    tSetIndexByAttribute(nullptr);
    // Choice 1 gives k = 0, the first descriptor. For choice 0 k is -1 and appears only in the
    // closing log line.
    const int k = b - 1;
    if (b == 0)
        Evt_IndexBy.Trigger(pSender, nullptr);
    else
    {
        tcSpecialType* pSpecial = pDoc->FindSpecial(SPECIAL_TERM_TERM, false);
        tcElement* pElement = nullptr;
        if (pSpecial)
        {
            if (tSoftAssert(static_cast<size_t>(k) < pSpecial->aDesc.size(), __FILE__, __LINE__,
                            "nIndex < pSpecial->aDesc.size()"))
                return;
            const tcAttributeDesc& desc = pSpecial->aDesc[static_cast<size_t>(k)];
            // A descriptor holds IDs, not pointers: the element is looked up in the DTD, then the
            // attribute within that element. With no DTD or no such element, pElement stays null
            // and the attribute is not set.
            pElement = pDoc->GetDTD() ? pDoc->GetDTD()->GetElementByID(desc.idElement) : nullptr;
            if (pElement)
                tSetIndexByAttribute(pElement->FindAttributeByID(desc.idAttribute));
        }
        if (g_pIndexByAttribute && pElement)
            vkLog(L"Monkey:IndexBy: %s::%s", pElement->GetName() ? pElement->GetName() : L"",
                  g_pIndexByAttribute->GetName() ? g_pIndexByAttribute->GetName() : L"");
        else
            vkLog(L"Monkey:IndexBy: NOT FOUND (Index %d)", k);
        // Sent even when the attribute was not found, so listeners still hear that the choice has
        // changed.
        Evt_IndexBy.Trigger(pSender, g_pIndexByAttribute);
    }
    vkLog(L"Monkey:SetIndexBy %d: Done", k);
}

void SortBy()
{
    tcDebugInfo di("SortBy");
    CSection* w = GetSectionWindowForAction();
    wxChoice* c = tSortByChooser(w);
    if (!c || c->GetCount() <= 1)
        return;
    // Entry 0 is left to SortByClear. With 4 entries the draw gives 0 to 2, and adding 1 makes it
    // 1 to 3; the count test above guarantees at least one entry to draw.
    const int s = static_cast<int>(tMonkeyRandIndex(c->GetCount() - 1)) + 1;
    vkLog(L"SORTBY:%d (Count:%d)", s, static_cast<int>(c->GetCount()));
    // wxChoice sends no event for SetSelection, so OnSortBy is called directly below with the
    // chosen text.
    c->SetSelection(s);
    const std::wstring sText = c->GetStringSelection().ToStdWstring();
    vkLog(L"SORTBY:%s", sText.c_str());
    w->OnSortBy(sText);
}

void SortByClear()
{
    tcDebugInfo di("SortByClear");
    CSection* w = GetSectionWindowForAction();
    wxChoice* c = tSortByChooser(w);
    if (!c || c->GetCount() == 0)
        return;
    c->SetSelection(0);
    w->OnSortBy(c->GetStringSelection().ToStdWstring());
}

void ChangeOption()
{
    tcDebugInfo di("ChangeOption");
    tcLog::LogStr(std::string("ChangeOption"), true);
    // Out-of-range values are meant: the section windows clamp what they
    // read, and the end of a run puts the stored values back.
    tcOptions* pOptions = tGetOptions();
    const wchar_t* sPath = L"/UserInterface/Section";
    switch (std::rand() % 3)
    {
    case 0:
        // The draw runs from -100 to 399, and the cast makes a negative one wrap: with a 32-bit
        // unsigned, -1 is passed as 4294967295.
        pOptions->SetInt(sPath, L"SidePanelWidth", static_cast<unsigned>(std::rand() % 500 - 100));
        break;
    case 1:
        // The fraction runs from 0 to 1 inclusive, since 999 / 999.0 is 1, and scales to -0.2 up
        // to 1.3. Values below 0 and above 1 are thus both tried.
        pOptions->SetDouble(sPath, L"PreviewWidth", (std::rand() % 1000) / 999.0 * 1.5 - 0.2);
        break;
    default:
        pOptions->SetDouble(sPath, L"EditPanelsHeight", (std::rand() % 1000) / 999.0 * 1.5 - 0.2);
        break;
    }
}

void DlgFind()
{
    tcDebugInfo di("DlgFind");
    tcLog::LogStr(std::string("DlgFind"), true);
    tOpenDialogWithTester(false);
}

void DlgReplace()
{
    tcDebugInfo di("DlgReplace");
    tcLog::LogStr(std::string("DlgReplace"), true);
    tOpenDialogWithTester(true);
}

// Opens nothing, unlike DlgFind and DlgReplace: it gives a tester to a dialog that is already on
// screen. One that exists but is hidden gets none, and neither does one met while another tester
// is on the stack.
void DlgReplaceAttachOnly()
{
    tcDebugInfo di("DlgReplaceAttachOnly");
    tcLog::LogStr(std::string("DlgReplaceAttachOnly"), true);
    tiFrameFace* pFrame = tFrameFace();
    if (!pFrame)
        return;
    CDlgSearchAndReplace* pDlg = tOpenFindDialog(pFrame);
    if (g_StackModalSubStressTests.empty() && pDlg && pDlg->IsShown())
        tPushDialogTester(pDlg);
    vkLog(L"DlgReplaceAttachOnly:Done");
}

// Appends in pre-order, an item before its children's subtrees, and does not clear aItems, which
// is what lets the recursion collect into one list.
void GetTreeItems(CLemmaTree* pTree, const wxTreeItemId& item, std::vector<wxTreeItemId>& aItems)
{
    tcDebugInfo di("GetTreeItems");
    if (!pTree || !item.IsOk())
        return;
    aItems.push_back(item);
    if (!pTree->ItemHasChildren(item))
        return;
    // The cookie holds the position of one enumeration, so each level of the recursion needs its
    // own; a shared one would upset the parent's walk.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = pTree->GetFirstChild(item, cookie); child.IsOk();
         child = pTree->GetNextChild(item, cookie))
        GetTreeItems(pTree, child, aItems);
}

void TreeViewDragAndDrop()
{
    tcDebugInfo di("TreeViewDragAndDrop");
    CSection* w = GetSectionWindowForAction();
    CLemmaTree* pTree = w ? w->m_pTree : nullptr;
    if (!pTree)
        return;
    std::vector<wxTreeItemId> aItems;
    GetTreeItems(pTree, pTree->GetRootItem(), aItems);
    // With fewer than two items, the loop that draws b could never find an index other than a and
    // would not end.
    if (aItems.size() < 2)
        return;
    const unsigned a = tMonkeyRandIndex(aItems.size());
    unsigned b = a;
    while (b == a)
        b = tMonkeyRandIndex(aItems.size());
    // An item whose data is not a CEdit, or whose CEdit has no node, ends the action without a
    // drag; no second pair is drawn.
    auto* pEditA = dynamic_cast<CEdit*>(pTree->GetItemData(aItems[a]));
    auto* pEditB = dynamic_cast<CEdit*>(pTree->GetItemData(aItems[b]));
    tcNode* pSource = pEditA ? pEditA->GetNode() : nullptr;
    tcNode* pTarget = pEditB ? pEditB->GetNode() : nullptr;
    if (!pSource || !pTarget)
        return;
    vkLog(L"DoDragDropHelper(%d->%d)", static_cast<int>(pSource->GetID()), static_cast<int>(pTarget->GetID()));
    pTree->DoDragDropHelper(pSource, pTarget);
    tcLog::LogStr(std::string("DoDragDropHelper:DONE"), true);
}

void tTest_SortFuzztest(tcDocument* pDoc)
{
    tcDebugInfo di("tTest_SortFuzztest");
    tcLog::LogStr(std::string("tTest_SortFuzztest"), true);
    if (!pDoc)
        return;
    // Sort methods without a sort object are passed over, so a document with none of them does
    // nothing here.
    for (int i = 0; i < pDoc->GetNumSortMethods(); ++i)
        if (tcSortMethod* p = pDoc->GetSortMethod(i))
            if (p->GetSort())
                tSortFuzzTest(p->GetSort(), 200, true);
}

// True means that the number is known, not that anything was done: 42 returns true even when
// SortBy finds no chooser and leaves at once. False tells the caller that the number does not
// belong to this switch.
bool tPerformSelfTestEditAction(int nId)
{
    switch (nId)
    {
    case 15:
        Test_AddRef(0);
        return true;
    case 16:
        Test_AddRef(1);
        return true;
    case 17:
        DeleteReferenced(true);
        return true;
    case 18:
        DeleteReferenced(false);
        return true;
    case 21:
        DoSetAttr(g_Monkey);
        return true;
    case 22:
        DoF1Attr(g_Monkey);
        return true;
    case 24:
        TrimLongLemmaSigns();
        return true;
    case 42:
        SortBy();
        return true;
    case 43:
        SortByClear();
        return true;
    case 44:
        DlgFind();
        return true;
    case 45:
        DlgReplace();
        return true;
    case 46:
        DlgReplaceAttachOnly();
        return true;
    case 48:
        F6CreateFile();
        return true;
    case 52:
        SectionCmd(g_Monkey);
        return true;
    case 53:
        PreviewClick();
        return true;
    case 54:
        // The address of g_Monkey serves only as the sender passed on with Evt_IndexBy; IndexBy
        // does not read from it.
        IndexBy(&g_Monkey);
        return true;
    case 55:
        ChangeOption();
        return true;
    case 61:
        ExportXML();
        return true;
    case 62:
        ExportHTML(false);
        return true;
    case 63:
        ExportHTML(true);
        return true;
    case 64:
        ExportText();
        return true;
    case 65:
        ExportIndex();
        return true;
    case 66:
        ExportLemmaSigns();
        return true;
    case 69:
        TreeViewDragAndDrop();
        return true;
    case 73:
        tTest_SortFuzztest(g_App.GetCurrentDoc());
        return true;
    case 77:
        Test_F1XML();
        return true;
    case 78:
        Test_AddTextNode();
        return true;
    default:
        return false;
    }
}

// Has to run before a dialog with a tester closes, since the hook is what carries the tester to
// tStressTestPop. The lambda captures nothing, so a second call sets the same hook again.
void tInstallSelfTestEditActions()
{
    // A find dialog that closes hands its tester back; the tester forgets
    // the dialog first, so that nothing reaches the closing dialog through
    // a tester that the stack did not take back.
    tServiceHooks().fStressTestPop = [](tcStressTest* p) {
        // The cast fails for other kinds of tester, which go to the pop unchanged. The pointer is
        // cleared before the pop, and p is not touched afterwards.
        if (auto* pTester = dynamic_cast<tcStressTestDlgReplace*>(p))
            pTester->m_pDlg = nullptr;
        tStressTestPop(p);
    };
}
