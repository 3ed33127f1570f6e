// The tree view of a real section window: selecting an entry shows its
// tree, selections travel between tree and section, and the tree calls of
// the document-event handlers keep it current.
#include "../../support/vkSectionFixture.h"

#include "commands/vkController.h"
#include "commands/vkDocController.h"
#include "panels/Section_Attributes.h"
#include "model/vkTextNode.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"
#include "tree/vkToolTipDismiss.h"
#include "vkScreenshot.h"

#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <memory>
#include <string>

TEST_F(tcSectionTest, SelectingAnEntryShowsItsTree)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    p->UpdateLayout();
    ASSERT_NE(nullptr, p->m_pTree);
    EXPECT_EQ(p->m_pTree, p->TreeWindow());
    EXPECT_FALSE(p->m_pTree->GetRootItem().IsOk());

    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    p->SetSelectedEntry(pApple->GetID(), true);
    p->SetSelectedNode(pApple, false);
    p->RecreateLemmaTree();
    // The tree selects once it thaws, shortly after the last change.
    qtest::PumpUntil([&] { return !p->m_pTree->m_RefreshTimer.IsRunning() && !p->m_pTree->IsFrozen(); });
    qtest::PumpEvents(10);
    const wxTreeItemId idRoot = p->m_pTree->GetRootItem();
    ASSERT_TRUE(idRoot.IsOk());
    EXPECT_EQ(0u, p->m_pTree->GetItemText(idRoot).find("Entry: apple"));
    // The entry was the section's choice: selected, and not reported back.
    EXPECT_EQ(idRoot, p->m_pTree->GetSelection());
    EXPECT_EQ(static_cast<tcNode*>(pApple), p->m_pSelectedNode);
    // The sense shows its lone text inline.
    tcNode* pSense = pApple->GetNthChildOfClassType(NODE_NODE, 0);
    ASSERT_NE(nullptr, pSense);
    EXPECT_EQ(0u, p->m_pTree->GetChildrenCount(p->m_pTree->FindItemForNode(pSense)));
    if (const char* sShot = std::getenv("QUARN_TREE_SHOT"))
        qtest::SaveScreenshot(sShot);

    // A selection in the tree becomes the section's selected node.
    tcNode* pChild = pApple->GetChild(0);
    ASSERT_NE(nullptr, pChild);
    p->m_pTree->SelectNode(pChild);
    qtest::PumpUntil([&] { return p->m_pSelectedNode == pChild; });
    EXPECT_EQ(pChild, p->m_pSelectedNode);
    // One the section makes itself is not reported back.
    p->m_pSelectedNode = nullptr;
    p->TreeSelectNodeHeld(pApple);
    EXPECT_EQ(nullptr, p->m_pSelectedNode);
    EXPECT_EQ(idRoot, p->m_pTree->GetSelection());
}

// A tooltip of the tree view shown when a dialog opens goes with it rather
// than staying above the dialog.
TEST_F(tcSectionTest, TreeToolTipGoesWhenADialogOpens)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    p->UpdateLayout();
    ASSERT_NE(nullptr, p->m_pTreeTitle);
    ASSERT_NE(nullptr, p->m_pTree);
    qtest::PumpUntil([&] { return p->m_pTreeTitle->IsShownOnScreen(); }, 3000);
    wxUIActionSimulator sim;
    const wxRect rc = p->m_pTreeTitle->GetScreenRect();
    sim.MouseMove(rc.GetLeft() + 20, rc.GetTop() + rc.GetHeight() / 2);
    qtest::PumpEvents(5);
    sim.MouseMove(rc.GetLeft() + 24, rc.GetTop() + rc.GetHeight() / 2);
    ASSERT_TRUE(qtest::PumpUntil([] { return tIsNativeToolTipShown(); }, 5000));

    bool bShownInDialog = true;
    bool bDialogRan = false;
    wxDialog dlg(p, wxID_ANY, "Dialog", wxDefaultPosition, wxSize(300, 150));
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        bDialogRan = true;
        bShownInDialog = tIsNativeToolTipShown();
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sDir) + "/tree-tooltip-dialog.png").c_str());
        dlg.EndModal(wxID_OK);
    });
    timer.StartOnce(500);
    dlg.ShowModal();
    EXPECT_TRUE(bDialogRan);
    EXPECT_FALSE(bShownInDialog);
}

// An entry-tree item's command that the document controller is given runs
// in the section window holding the item's node, with that window's tree.
TEST_F(tcSectionTest, ItemCommandsOfTheDocumentControllerRunInTheSectionWindow)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    OpenSection(&f.doc, f.pSection1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    tcNode* pSense = pApple->GetNthChildOfClassType(NODE_NODE, 0);
    ASSERT_NE(nullptr, pSense);
    std::unique_ptr<CEdit> pEdit(tCreateEditForNode(&f.doc, pSense));
    CDocController dc;
    dc.Init(nullptr, &f.doc);
    dc.DoNodeCommand(pEdit.get(), ID_Node_Copy);
    EXPECT_EQ(pSense, f.doc.GetClipboard());
    dc.Cleanup();
}

TEST_F(tcSectionTest, DocumentEventTreeCallsKeepTheTreeCurrent)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    p->SetSelectedEntry(pApple->GetID(), true);
    p->RecreateLemmaTree();

    // The section's document-event handling adds the new node's item.
    tcNode* pSense = f.AddSense(pApple, L"new sense");
    ASSERT_TRUE(p->TreeHasItemForNode(pSense));
    p->TreeDeleteNodeItem(pSense);
    EXPECT_FALSE(p->TreeHasItemForNode(pSense));
    // An error node in front has no item and does not count.
    tcNode* pError = f.doc.AllocateErrorNode();
    pApple->InsertChild(0, pError);
    EXPECT_FALSE(p->TreeHasItemForNode(pError));
    p->TreeAddNodeItem(pSense);
    ASSERT_TRUE(p->TreeHasItemForNode(pSense));
    const wxTreeItemId idRoot = p->m_pTree->GetRootItem();
    int nExpected = 0;
    for (tcNode* c : pApple->GetChildren())
    {
        if (c == pSense)
            break;
        nExpected += c->IsKindOfClass(NODE_ERROR) ? 0 : 1;
    }
    wxTreeItemIdValue cookie;
    wxTreeItemId id = p->m_pTree->GetFirstChild(idRoot, cookie);
    for (int i = 0; i < nExpected && id.IsOk(); ++i)
        id = p->m_pTree->GetNextChild(idRoot, cookie);
    EXPECT_EQ(p->m_pTree->FindItemForNode(pSense), id);
    EXPECT_EQ(0u, p->m_pTree->GetChildrenCount(id));

    p->TreeDeleteNodeItem(pSense);
    p->TreeRebuildChildItems(pApple);
    EXPECT_TRUE(p->TreeHasItemForNode(pSense));
    EXPECT_FALSE(p->TreeHasItemForNode(pError));
    p->TreeReinit();
    p->TreeRefreshNodeLabel(pSense);

    p->TreeDestroy();
    EXPECT_EQ(nullptr, p->m_pTree);
    EXPECT_EQ(nullptr, p->TreeWindow());
    // Hidden, the calls do nothing.
    p->TreeRefreshNodeLabel(pSense);
    p->TreeAddNodeItem(pSense);
    p->TreeRebuildChildItems(pApple);
    p->TreeSelectNodeHeld(pSense);
    p->RecreateLemmaTree();
    EXPECT_FALSE(p->TreeHasItemForNode(pSense));
    p->TreeCreate();
    p->RecreateLemmaTree();
    EXPECT_TRUE(p->TreeHasItemForNode(pSense));
}

// The alternative field names of the document (the property the user
// writes) reach the tree's labels and the attribute page's headings through
// the document's controller, as the program opens a document.
TEST_F(tcSectionTest, AlternativeFieldNamesShowInTreeLabelsAndAttributeHeadings)
{
    qtest::tcExportFixture& f = Doc();
    const std::wstring sEntry = f.pEntryElement->GetName();
    const std::wstring sSense = f.pSenseElement->GetName();
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"DTD", L"AlternativeFieldNames",
                                       sEntry + L":Headword\n" + sSense + L":Meaning\n");
    CController controller;
    struct tsRestore
    {
        CController* p;
        tcDocument* pDoc;
        ~tsRestore()
        {
            p->OnDocumentDeleted(pDoc);
            tSetController(nullptr);
        }
    } restore{&controller, &f.doc};
    tSetController(&controller);
    controller.OnDocumentCreated(&f.doc);
    ASSERT_NE(nullptr, controller.GetDocController(&f.doc));
    controller.GetDocController(&f.doc)->OnDocumentLoaded();

    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    p->SetSelectedEntry(pApple->GetID(), true);
    p->SetSelectedNode(pApple, false);
    p->RecreateLemmaTree();
    qtest::PumpUntil([&] { return !p->m_pTree->m_RefreshTimer.IsRunning() && !p->m_pTree->IsFrozen(); });
    const wxString sRoot = p->m_pTree->GetItemText(p->m_pTree->GetRootItem());
    EXPECT_EQ(0u, sRoot.find(sEntry + L" (Headword): apple")) << sRoot;
    tcNode* pSense = pApple->GetNthChildOfClassType(NODE_NODE, 0);
    ASSERT_NE(nullptr, pSense);
    const wxString sSenseLabel = p->m_pTree->GetItemText(p->m_pTree->FindItemForNode(pSense));
    EXPECT_EQ(0u, sSenseLabel.find(sSense + L" (Meaning) -> ")) << sSenseLabel;

    p->RebuildAttributes(false);
    qtest::PumpEvents(20);
    ASSERT_FALSE(p->m_pAttributes1->m_aControls.empty());
    const tsF1Control& heading = p->m_pAttributes1->m_aControls[0];
    ASSERT_NE(nullptr, heading.pHeading);
    EXPECT_NE(wxNOT_FOUND, heading.pHeading->GetLabel().Find(L" (Headword)")) << heading.pHeading->GetLabel();
}
