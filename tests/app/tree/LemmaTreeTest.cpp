/*
 * Drives a CLemmaTree in a real frame and reads back its items, labels, selection and scroll
 * position. The fixture plays the section window: its callbacks give the tree a selected entry and
 * record what the tree reports, so tests compare aReports and nRefreshes. Building leaves the tree
 * frozen, with selections held back until a timer thaws it. Tests that need the selection or the
 * scroll position therefore call Settle first, while labels and items can be read straight after
 * the build.
 */
#include "vkTreeFixture.h"
#include "vkTestSupport.h"

#include "section/vkSectionHandlers.h"
#include "model/vkEvent.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"
#include "tree/vkTreeLabels.h"

#include <wx/menu.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <cstdio>
#include <vector>

using namespace qtree;

namespace
{
// Counts the commands that reach it, so that a command on a deleted item
// can be told from one that was dropped.
class tcRecordingEdit : public CEditElement
{
public:
    // The count is borrowed from the test, so it must outlive the tree item that comes to own this
    // object.
    explicit tcRecordingEdit(tcNode* pNode, int* pCount) : CEditElement(pNode), m_pCount(pCount) {}
    // Does not pass the command on to CEditElement, so counting it has no effect on the document.
    void HandleCmd(CLemmaTree*, int, tcDocument*) override { ++*m_pCount; }
    int* m_pCount;
};

class LemmaTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        pFrame = new wxFrame(nullptr, wxID_ANY, "tree", wxDefaultPosition, wxSize(400, 300));
        pTree = MakeTree();
        // A skipped SetUp returns before this point, so pFrame and pTree are still null when
        // TearDown runs.
        pFrame->Show();
        // Context menus are read, not popped up (a pop-up waits for a user).
        CLemmaTree::s_fnPopupMenu = [this](CLemmaTree*, wxMenu* pMenu) {
            ++nPopups;
            nLastMenuItems = static_cast<int>(pMenu->GetMenuItemCount());
        };
    }
    void TearDown() override
    {
        // The hook is static and its lambda holds this fixture's address; left set, it would be
        // called on a dead fixture by the next test.
        CLemmaTree::s_fnPopupMenu = nullptr;
        if (pFrame)
            pFrame->Destroy();
        // wx deletes a top-level window only once events are handled again. Pumping here lets the
        // frame and its trees go while the document t still exists.
        qtest::PumpEvents(10);
    }
    // The frame is the parent and deletes the tree. A second tree made here shares the callbacks,
    // so its reports land in the same aReports and nRefreshes.
    CLemmaTree* MakeTree()
    {
        CLemmaTree* p = new CLemmaTree(nullptr, pFrame, t.pLang);
        tsLemmaTreeSectionCalls calls;
        calls.fnGetSelectedEntry = [this] { return pSelectedEntry; };
        calls.fnSetSelectedNode = [this](tcNode* pNode, bool) { aReports.push_back(pNode); };
        calls.fnRefreshControls = [this](bool, bool, bool, bool) { ++nRefreshes; };
        p->SetSectionCalls(calls);
        return p;
    }
    // Until the thaw 30 ms after the last change has run, then its events.
    void Settle()
    {
        // Watches pTree only; a second tree from MakeTree is not waited for.
        qtest::PumpUntil([&] { return !pTree->m_RefreshTimer.IsRunning() && !pTree->IsFrozen(); });
        qtest::PumpEvents(10);
    }
    // Counts the item itself and everything below it, collapsed or not: a root with two childless
    // notes gives 1 + 1 + 1 = 3. An invalid id gives 0.
    size_t CountItems(const wxTreeItemId& id)
    {
        if (!id.IsOk())
            return 0;
        size_t n = 1;
        // Each level of the recursion needs its own cookie, as it holds the place in that level's
        // walk.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = pTree->GetFirstChild(id, cookie); c.IsOk(); c = pTree->GetNextChild(id, cookie))
            n += CountItems(c);
        return n;
    }
    // The tests hand this event to OnItemMenu directly, so the outcome can be checked on the next
    // line without pumping.
    wxTreeEvent MenuEvent(const wxTreeItemId& id)
    {
        wxTreeEvent e(wxEVT_TREE_ITEM_MENU, pTree, id);
        return e;
    }

    tcTreeDoc t;
    wxFrame* pFrame = nullptr;
    CLemmaTree* pTree = nullptr;
    int nPopups = 0;
    int nLastMenuItems = 0;
    // While this is null the selections in these tests pass through as they are; set to another
    // entry than the one shown, it makes the tree repair itself.
    tcNode* pSelectedEntry = nullptr;
    // Nodes in the order reported, not owned; compared whole, so that an extra report fails as
    // well as a missing one.
    std::vector<tcNode*> aReports;
    int nRefreshes = 0;
};
}

// A text that is the sole child is shown in its parent's label and gets no item. A second text
// gives both their own items, and removing it brings the inline form back.
TEST_F(LemmaTree, InlineTextRuleHoldsBothWaysThroughAddChildItems)
{
    tcNode* pSense = t.Add(t.pEntry, ID_SENSE);
    t.AddText(pSense, L"red");
    pTree->BuildTree(t.pEntry);
    wxTreeItemId idSense = pTree->FindItemForNode(pSense);
    ASSERT_TRUE(idSense.IsOk());
    EXPECT_EQ(0u, pTree->GetChildrenCount(idSense));
    EXPECT_EQ("Sense -> Text: 'red'", pTree->GetItemText(idSense));

    tcNode* pSecond = t.AddText(pSense, L"ripe");
    pTree->AddChildItems(pSense, idSense);
    EXPECT_EQ(2u, pTree->GetChildrenCount(idSense));
    EXPECT_EQ("Sense", pTree->GetItemText(idSense));
    EXPECT_TRUE(pTree->FindItemForNode(pSecond).IsOk());

    delete pSecond;
    // The item of the deleted text still stands here. AddChildItems has to clear the old child
    // items before it reads the children, or the count below would not drop from 2 to 0.
    pTree->AddChildItems(pSense, idSense);
    EXPECT_EQ(0u, pTree->GetChildrenCount(idSense));
    EXPECT_EQ("Sense -> Text: 'red'", pTree->GetItemText(idSense));
    Settle();
    EXPECT_FALSE(pTree->IsFrozen());
}

TEST_F(LemmaTree, ErrorNodesGetNoItemsAndLongLabelsAreCut)
{
    // One note before the error and one after it, so that the gap in the child order is tested
    // too: root and two notes make the 3 items counted below.
    t.Add(t.pEntry, ID_NOTE);
    t.AddError(t.pEntry);
    tcNode* pNote = t.Add(t.pEntry, ID_NOTE);
    t.pEntry->SetLemmaSign(std::wstring(2000, L'x').c_str());
    pTree->BuildTree(t.pEntry);
    EXPECT_EQ(3u, CountItems(pTree->GetRootItem()));
    EXPECT_EQ(2, pTree->GetNodeOfItem(pTree->FindItemForNode(pNote)) == pNote ? 2 : 0);
    // The lemma sign of 2000 characters is longer than the limit, so the label must end at exactly
    // the limit.
    EXPECT_EQ(tTREE_LABEL_MAX, pTree->GetItemText(pTree->GetRootItem()).size());
}

TEST_F(LemmaTree, AutoCollapseLeavesConfiguredItemsCollapsedUnlessSwitchedOff)
{
    tcNode* pSense = t.Add(t.pEntry, ID_SENSE);
    // The senses need children with items of their own; an item without children could not be told
    // apart as expanded or collapsed.
    t.Add(pSense, ID_NOTE);
    t.Add(pSense, ID_NOTE);
    tcNode* pOther = t.Add(t.pEntry, ID_SENSE);
    t.Add(pOther, ID_SENSE);
    pTree->m_TreeConfig.m_setAutoCollapse.insert(t.pSenseType);
    pTree->BuildTree(t.pEntry);
    EXPECT_TRUE(pTree->IsExpanded(pTree->GetRootItem()));
    EXPECT_FALSE(pTree->IsExpanded(pTree->FindItemForNode(pSense)));
    EXPECT_FALSE(pTree->IsExpanded(pTree->FindItemForNode(pOther)));

    // The switch wins over the set: Sense is still listed in m_setAutoCollapse, yet both senses
    // open on the next build.
    pTree->m_TreeConfig.m_bNoIntelliCollapse = true;
    pTree->BuildTree(t.pEntry);
    EXPECT_TRUE(pTree->IsExpanded(pTree->FindItemForNode(pSense)));
    EXPECT_TRUE(pTree->IsExpanded(pTree->FindItemForNode(pOther)));
}

TEST_F(LemmaTree, SelectionsWhileFrozenWaitForTheThawAndTheLastWins)
{
    tcNode* a = t.Add(t.pEntry, ID_NOTE);
    tcNode* b = t.Add(t.pEntry, ID_NOTE);
    pTree->BuildTree(t.pEntry);
    EXPECT_TRUE(pTree->IsFrozen());
    EXPECT_FALSE(pTree->GetSelection().IsOk());
    EXPECT_TRUE(pTree->SelectNode(a));
    EXPECT_TRUE(pTree->SelectNode(b));
    // A null node is refused and must not clear the selection already waiting, which is why b is
    // still reported after the thaw.
    EXPECT_FALSE(pTree->SelectNode(nullptr));
    EXPECT_TRUE(aReports.empty());
    Settle();
    EXPECT_FALSE(pTree->IsFrozen());
    // A single report: the waiting selection of a was replaced by b, not carried out first.
    EXPECT_EQ(std::vector<tcNode*>({b}), aReports);
    EXPECT_EQ(b, pTree->GetNodeOfItem(pTree->GetSelection()));

    // The entry itself selects the root item.
    aReports.clear();
    pTree->BuildTree(t.pEntry);
    pTree->SelectNode(t.pEntry);
    Settle();
    EXPECT_EQ(pTree->GetRootItem(), pTree->GetSelection());
    EXPECT_EQ(std::vector<tcNode*>({t.pEntry}), aReports);
}

TEST_F(LemmaTree, APendingItemDeletedBeforeTheThawIsDropped)
{
    tcNode* a = t.Add(t.pEntry, ID_NOTE);
    pTree->BuildTree(t.pEntry);
    pTree->SelectNode(a);
    // Sets the second waiting id as well, so that the deletion has both to clear.
    pTree->EnsureNodeVisible(a);
    pTree->DeleteNodeItem(a);
    EXPECT_FALSE(pTree->m_idPendingSelection.IsOk());
    EXPECT_FALSE(pTree->m_idPendingEnsureVisible.IsOk());
    // A new item may take the deleted item's address; it must not be selected.
    tcNode* b = t.Add(t.pEntry, ID_NOTE);
    pTree->AddNodeItem(-1, b, pTree->GetRootItem(), true);
    Settle();
    EXPECT_TRUE(aReports.empty());
    EXPECT_FALSE(pTree->GetSelection().IsOk());
}

TEST_F(LemmaTree, RebuildKeepsTheSelectedNodeAndTheFirstVisibleItem)
{
    std::vector<tcNode*> apNotes;
    for (int i = 0; i < 200; ++i)
        apNotes.push_back(t.Add(t.pEntry, ID_NOTE));
    pTree->BuildTree(t.pEntry);
    Settle();
    // The list is much taller than the 300 pixel frame, so selecting note 150 forces the tree to
    // scroll.
    pTree->SelectNode(apNotes[150]);
    Settle();
    const wxTreeItemId idFirst = pTree->GetFirstVisibleItem();
    ASSERT_TRUE(idFirst.IsOk());
    tcNode* pFirst = pTree->GetNodeOfItem(idFirst);
    // Guards the test itself: with the root still at the top, a rebuild that lost the scroll
    // position would pass unnoticed.
    ASSERT_NE(t.pEntry, pFirst);
    const int nScroll = pTree->GetScrollPos(wxVERTICAL);
    EXPECT_GT(nScroll, 0);

    aReports.clear();
    pTree->RebuildTree(t.pEntry);
    Settle();
    EXPECT_EQ(apNotes[150], pTree->GetNodeOfItem(pTree->GetSelection()));
    EXPECT_EQ(pFirst, pTree->GetNodeOfItem(pTree->GetFirstVisibleItem()));
    EXPECT_EQ(nScroll, pTree->GetScrollPos(wxVERTICAL));

    // A selected node that is gone leaves nothing selected.
    delete apNotes[150];
    // The selected item was made for the node just deleted. No new item matches it, and the
    // rebuild does not pick a neighbour instead.
    pTree->RebuildTree(t.pEntry);
    Settle();
    EXPECT_FALSE(pTree->GetSelection().IsOk());
}

TEST_F(LemmaTree, HeldSelectionEventsDoNotReachTheSection)
{
    tcNode* a = t.Add(t.pEntry, ID_NOTE);
    pTree->BuildTree(t.pEntry);
    // Without this the selection below would wait for the thaw and be reported after the hold had
    // ended.
    Settle();
    ++pTree->m_nHoldSelectionEvents;
    pTree->SelectNode(a);
    --pTree->m_nHoldSelectionEvents;
    EXPECT_TRUE(aReports.empty());
    EXPECT_EQ(a, pTree->GetNodeOfItem(pTree->GetSelection()));
    pTree->SelectNode(t.pEntry);
    // The tree is no longer frozen, so the report comes at once. The held selection of a is
    // dropped for good, not delivered late.
    EXPECT_EQ(std::vector<tcNode*>({t.pEntry}), aReports);
}

TEST_F(LemmaTree, MaskedItemsAreBoldOnlyWithTheSetting)
{
    t.MaskSlang();
    tcNode* pSense = t.Add(t.pEntry, ID_SENSE);
    pSense->SetAttributeListID(t.pRegister, t.uSlang);
    pTree->BuildTree(t.pEntry);
    EXPECT_TRUE(pTree->IsBold(pTree->FindItemForNode(pSense)));
    // Masking the sense does not make its parent bold.
    EXPECT_FALSE(pTree->IsBold(pTree->GetRootItem()));

    pTree->m_TreeConfig.m_bShowMaskedItemsBold = false;
    pTree->BuildTree(t.pEntry);
    EXPECT_FALSE(pTree->IsBold(pTree->FindItemForNode(pSense)));
    // Labels are set on two paths, the build and the single refresh; both have to follow the
    // setting.
    pTree->RefreshNodeLabel(pSense);
    EXPECT_FALSE(pTree->IsBold(pTree->FindItemForNode(pSense)));
}

TEST_F(LemmaTree, FontChangeReachesEveryTree)
{
    // The options are global and may not have been filled in yet; the tree's font entry must exist
    // before it is read and changed.
    if (g_Options.m_aUIConfig.empty())
        AddDefaultUIItems(g_Options);
    CLemmaTree* pSecond = MakeTree();
    const tsUIConfig before = GetUIConfig(g_Options, g_guidUIItemTree);
    SetUIItem(g_Options, g_guidUIItemTree, before.m_sFont, 17);
    Evt_OptionsFontsChanged.Trigger(nullptr, nullptr);
    EXPECT_EQ(17, pTree->GetFont().GetPointSize());
    EXPECT_EQ(17, pSecond->GetFont().GetPointSize());
    SetUIItem(g_Options, g_guidUIItemTree, before.m_sFont, before.m_fSize);
    // A child window is deleted at once, so the next trigger also shows that the event no longer
    // calls the deleted tree.
    pSecond->Destroy();
    Evt_OptionsFontsChanged.Trigger(nullptr, nullptr);
    EXPECT_EQ(int(before.m_fSize), pTree->GetFont().GetPointSize());
}

TEST_F(LemmaTree, MenusOnErrorItemsAndOnNoItemShowNothing)
{
    tcNode* pError = t.AddError(t.pEntry);
    pTree->BuildTree(pError);
    ASSERT_TRUE(pTree->GetRootItem().IsOk());
    // An error node as root does get an item, but one without an edit object, which is what the
    // menu handler has to cope with.
    EXPECT_EQ(nullptr, pTree->GetItemData(pTree->GetRootItem()));
    wxTreeEvent e = MenuEvent(pTree->GetRootItem());
    pTree->OnItemMenu(e);
    EXPECT_EQ(nullptr, pTree->m_pEdit);
    EXPECT_FALSE(pTree->m_bLastMenuEmpty);

    ::testing::internal::CaptureStdout();
    wxTreeEvent none = MenuEvent(wxTreeItemId());
    pTree->OnItemMenu(none);
    const std::string sOut = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, sOut.find("OnContextMenu: Not OK"));
    EXPECT_EQ(nullptr, pTree->m_pEdit);

    // An entry item offers at least its clipboard items.
    pTree->BuildTree(t.pEntry);
    wxTreeEvent entry = MenuEvent(pTree->GetRootItem());
    pTree->OnItemMenu(entry);
    EXPECT_NE(nullptr, pTree->m_pEdit);
    EXPECT_FALSE(pTree->m_bLastMenuEmpty);
    // Three menu events were sent, but only the one on the entry got as far as a pop-up.
    EXPECT_EQ(1, nPopups);
    EXPECT_LT(0, nLastMenuItems);
}

TEST_F(LemmaTree, StaleSelectionIsRepairedAndReported)
{
    tcEntry* pOther = static_cast<tcEntry*>(t.doc.AllocateElementByID(ID_ENTRY, true, false));
    pOther->SetLemmaSign(L"pear");
    t.pLang->InsertEntries({pOther});
    tcNode* pStale = t.Add(pOther, ID_NOTE);
    pTree->BuildTree(pOther);
    Settle();
    // The section now says apart from the tree which entry is selected: the tree shows pOther, the
    // section t.pEntry.
    pSelectedEntry = t.pEntry;
    pTree->SelectNode(pStale);
    EXPECT_FALSE(pTree->FindItemForNode(pStale).IsOk());
    EXPECT_EQ(pTree->GetRootItem(), pTree->GetSelection());
    // The stale node is never reported. The tree is built again for the section's entry, its root
    // is selected, and that entry is the one report.
    EXPECT_EQ(std::vector<tcNode*>({t.pEntry}), aReports);
    EXPECT_EQ(1, nRefreshes);

    // The same check guards the context menu.
    tcNode* pStale2 = t.Add(pOther, ID_NOTE);
    pTree->AddNodeItem(-1, pStale2, pTree->GetRootItem(), true);
    wxTreeEvent e = MenuEvent(pTree->FindItemForNode(pStale2));
    pTree->OnItemMenu(e);
    EXPECT_EQ(2, nRefreshes);
    EXPECT_FALSE(pTree->m_bLastMenuEmpty);
}

TEST_F(LemmaTree, CommandsNeverReachTheEditItemOfADeletedItem)
{
    tcNode* a = t.Add(t.pEntry, ID_NOTE);
    pTree->BuildTree(t.pEntry);
    int nCommands = 0;
    const wxTreeItemId id = pTree->FindItemForNode(a);
    // SetItemData does not free the data it replaces, so the old edit object is deleted by hand
    // first; the new one then belongs to the tree.
    delete pTree->GetItemData(id);
    pTree->SetItemData(id, new tcRecordingEdit(a, &nCommands));

    wxTreeEvent e = MenuEvent(id);
    pTree->OnItemMenu(e);
    wxCommandEvent cmd(wxEVT_MENU, tEDIT_CMD_FIRST + 2);
    pTree->ProcessWindowEvent(cmd);
    EXPECT_EQ(1, nCommands);

    // The item goes while its menu is still up; the command that follows
    // finds no edit item.
    pTree->DeleteNodeItem(a);
    // Deleting the item frees its edit object, so the tree must forget the pointer in the same
    // step; the command sent next would otherwise run on freed memory.
    EXPECT_EQ(nullptr, pTree->m_pEdit);
    EXPECT_FALSE(pTree->m_idMenuItem.IsOk());
    pTree->ProcessWindowEvent(cmd);
    EXPECT_EQ(1, nCommands);

    // A rebuild forgets the menu item too.
    tcNode* b = t.Add(t.pEntry, ID_NOTE);
    pTree->BuildTree(t.pEntry);
    wxTreeEvent eb = MenuEvent(pTree->FindItemForNode(b));
    pTree->OnItemMenu(eb);
    EXPECT_NE(nullptr, pTree->m_pEdit);
    pTree->BuildTree(t.pEntry);
    EXPECT_EQ(nullptr, pTree->m_pEdit);
    EXPECT_FALSE(pTree->m_idMenuItem.IsOk());
}

TEST_F(LemmaTree, TagsMarkAndUnmarkTheLabel)
{
    tcNode* a = t.Add(t.pEntry, ID_NOTE);
    pTree->BuildTree(t.pEntry);
    pTree->TagNode(a);
    EXPECT_EQ("[tag] Note", pTree->GetItemText(pTree->FindItemForNode(a)));
    pTree->UntagNode(a);
    EXPECT_EQ("Note", pTree->GetItemText(pTree->FindItemForNode(a)));
    // The named-interface command tags the node of the menu's item.
    pTree->m_idMenuItem = pTree->FindItemForNode(a);
    EXPECT_TRUE(pTree->ICallMethod("TagNode", {}));
    EXPECT_EQ("[tag] Note", pTree->GetItemText(pTree->FindItemForNode(a)));
}

TEST_F(LemmaTree, RelabellingAnInlineTextRelabelsItsParent)
{
    tcNode* pSense = t.Add(t.pEntry, ID_SENSE);
    tcText* pText = static_cast<tcText*>(t.AddText(pSense, L"red"));
    tcNode* pAuto = t.Add(t.pEntry, ID_AUTO);
    pTree->BuildTree(t.pEntry);
    // The text has no item of its own, so its refresh must find the parent's item and write the
    // label there.
    pText->SetText(L"green");
    pTree->RefreshNodeLabel(pText);
    EXPECT_EQ("Sense -> Text: 'green'", pTree->GetItemText(pTree->FindItemForNode(pSense)));

    // A text without parent is refused, not followed.
    tcText* pLoose = static_cast<tcText*>(t.doc.AllocateTextNode());
    pTree->RefreshNodeLabel(pLoose);
    delete pLoose;

    // Nodes with automatic numbers are relabelled after a renumbering.
    pTree->SetItemText(pTree->FindItemForNode(pAuto), "stale");
    pTree->SetItemText(pTree->FindItemForNode(pSense), "stale");
    pTree->RefreshNumberedLabels(t.pEntry);
    EXPECT_NE("stale", pTree->GetItemText(pTree->FindItemForNode(pAuto)));
    EXPECT_EQ("stale", pTree->GetItemText(pTree->FindItemForNode(pSense)));
}

TEST_F(LemmaTree, ReinitReadsTheDocumentsAutoCollapseElements)
{
    t.doc.GetProperties()->SetProperty(tTYPE_STRING, L"TreeView", L"AutoCollapseElements", L"Note;Sense");
    // Put in by hand to show that ReinitTreeView starts the sets afresh instead of adding to them.
    pTree->m_TreeConfig.m_setHideChildren.insert(t.pSenseType);
    pTree->ReinitTreeView();
    EXPECT_EQ(std::unordered_set<tcElement*>({t.pSenseType, t.pNoteType}), pTree->m_TreeConfig.m_setAutoCollapse);
    EXPECT_TRUE(pTree->m_TreeConfig.m_setHideChildren.empty());
}
