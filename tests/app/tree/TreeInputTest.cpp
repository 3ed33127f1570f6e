// The entry tree's keys, drag and drop and named-interface commands, on a
// real tree under the display.
#include "vkEditFixture.h"
#include "vkTestSupport.h"

#include "model/vkNodeSet.h"
#include "model/vkEvent.h"
#include "settings/vkOptions.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"

#include <wx/frame.h>
#include <wx/uiaction.h>

namespace qedit
{
namespace
{
class TreeInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        pFrame = new wxFrame(nullptr, wxID_ANY, "tree", wxDefaultPosition, wxSize(400, 300));
        pTree = new CLemmaTree(nullptr, pFrame, t.pLang);
        tsLemmaTreeSectionCalls calls;
        calls.fnGetSelectedEntry = [this] { return pShown; };
        pTree->SetSectionCalls(calls);
        pFrame->Show();
        tGetOptions()->AddProperty(tTYPE_BOOL, L"/UserInterface", L"TreeViewDragAndDrop", L"0", L"");
        tGetOptions()->SetBool(L"/UserInterface", L"TreeViewDragAndDrop", true);
        // The tagged moves ask the document's own controller.
        t.doc.SetCheckoutController(&t.controller);
    }
    void TearDown() override
    {
        tGetOptions()->SetBool(L"/UserInterface", L"TreeViewDragAndDrop", false);
        t.doc.SetCheckoutController(nullptr);
        // The frame goes at the next idle time, after the document: nothing
        // of the tree may run then.
        if (pTree)
        {
            pTree->m_RefreshTimer.Stop();
            pTree->SetSectionCalls(tsLemmaTreeSectionCalls());
        }
        if (pFrame)
            pFrame->Destroy();
        qtest::PumpEvents(10);
    }
    void Show(tcNode* pEntry)
    {
        pShown = pEntry;
        pTree->BuildTree(pEntry);
        Settle();
    }
    void Settle()
    {
        qtest::PumpUntil([&] { return !pTree->m_RefreshTimer.IsRunning() && !pTree->IsFrozen(); });
    }
    void Select(tcNode* p)
    {
        pTree->SelectNode(p);
        Settle();
    }
    // Runs a named-interface command on the node's item.
    void Call(tcNode* pOn, const char* sMethod, std::vector<std::wstring> asArgs = {})
    {
        pTree->m_idMenuItem = pTree->FindItemForNode(pOn);
        EXPECT_TRUE(pTree->ICallMethod(sMethod, asArgs));
    }
    void Key(int nKey, int nModifiers)
    {
        pTree->SetFocus();
        qtest::PumpEvents(20);
        wxUIActionSimulator sim;
        sim.Char(nKey, nModifiers);
        qtest::PumpEvents(60);
        Settle();
    }

    tcEditDoc t;
    wxFrame* pFrame = nullptr;
    CLemmaTree* pTree = nullptr;
    tcNode* pShown = nullptr;
};
}

TEST_F(TreeInput, KeysDeleteMoveAndExpandOnlyOneLevel)
{
    tcNode* a = t.AddSense(t.pApple, L"a");
    tcNode* b = t.AddSense(t.pApple, L"b");
    tcNode* c = t.AddSense(t.pApple, L"c");
    tcNode* bInner = t.AddSense(b, L"b1");
    t.AddSense(bInner, L"b11");
    Show(t.pApple);

    Select(c);
    Key(WXK_UP, wxMOD_CONTROL);
    EXPECT_EQ("Sense,Sense,Sense", ChildNames(t.pApple));
    EXPECT_EQ(c, t.pApple->GetChild(1));

    // Ctrl+Shift+Right expands the item and its children, not deeper.
    Show(t.pApple);
    wxTreeItemId idB = pTree->FindItemForNode(b);
    pTree->CollapseAllChildren(idB);
    Select(b);
    Key(WXK_RIGHT, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(pTree->IsExpanded(idB));
    const wxTreeItemId idInner = pTree->FindItemForNode(bInner);
    EXPECT_TRUE(pTree->IsExpanded(idInner));
    const wxTreeItemId idDeep = pTree->FindItemForNode(bInner->GetChild(1));
    ASSERT_TRUE(idDeep.IsOk());
    EXPECT_FALSE(pTree->IsExpanded(idDeep));
    Key(WXK_LEFT, wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_TRUE(pTree->IsExpanded(idB));
    EXPECT_FALSE(pTree->IsExpanded(idInner));

    // Delete removes the selected node (no question without a user).
    Select(a);
    Key(WXK_DELETE, 0);
    EXPECT_EQ(2u, t.pApple->GetNumChildren());
    EXPECT_NE(a, t.pApple->GetChild(0));
}

TEST_F(TreeInput, CtrlXOnTheEntryIsConsumedAndCutsNothing)
{
    t.AddSense(t.pApple, L"a");
    Show(t.pApple);
    Select(t.pApple);
    Key('X', wxMOD_CONTROL);
    EXPECT_EQ(nullptr, t.doc.GetClipboard());
    EXPECT_EQ(1u, t.pApple->GetNumChildren());
}

TEST_F(TreeInput, DropPlacesTheNodeWhereTheSchemaAllows)
{
    // Block holds A and B, in that schema order; each case starts from
    // A1, B, A2 and drops child nSource on child nTarget.
    struct tsCase
    {
        const char* sName;
        int nSource, nTarget;
        const char* sOrder;
    };
    const tsCase aCases[] = {
        {"same type, later sibling: lands after it", 0, 2, "B,A2,A1"},
        {"same type, earlier sibling: lands before it", 2, 0, "A2,A1,B"},
        {"other type: its schema place under the parent", 2, 1, "A1,A2,B"},
        {"onto the parent: its schema place", 1, -1, "A1,A2,B"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        t.pApple->SetChanged(false, false);
        tcNode* pBlock = t.Add(t.pApple, ID_BLOCK);
        tcNode* ap[] = {t.Add(pBlock, ID_A), t.Add(pBlock, ID_B), t.Add(pBlock, ID_A)};
        Show(t.pApple);
        pTree->DoDragDropHelper(ap[c.nSource], c.nTarget < 0 ? pBlock : ap[c.nTarget]);
        std::string sOrder;
        for (tcNode* p : pBlock->GetChildren())
        {
            if (!sOrder.empty())
                sOrder += ",";
            sOrder += p == ap[0] ? "A1" : p == ap[2] ? "A2" : "B";
        }
        EXPECT_EQ(c.sOrder, sOrder);
        EXPECT_TRUE(t.pApple->HasChanged());
        pBlock->RemoveNode();
    }
}

TEST_F(TreeInput, DropOfTextMergesAndRefusalsChangeNothing)
{
    tcNode* pMixed = t.Add(t.pApple, ID_MIXED);
    t.AddText(pMixed, L"one ");
    tcNode* pNote = t.Add(pMixed, ID_NOTE);
    t.AddText(pNote, L"two");
    tcNode* pA = t.Add(pMixed, ID_A);
    tcNode* pSense = t.AddSense(t.pApple, L"x");
    Show(t.pApple);

    // Self, own descendant, onto the entry that may not hold it: nothing.
    pTree->DoDragDropHelper(pSense, pSense);
    pTree->DoDragDropHelper(pSense, pSense->GetChild(0));
    pTree->DoDragDropHelper(pA, t.pApple);
    EXPECT_EQ("'one ',Note,A", ChildNames(pMixed));
    EXPECT_FALSE(t.pApple->HasChanged());

    // A text dropped on an element that cannot hold text goes before it; the
    // entry is regenerated from its XML.
    pTree->DoDragDropHelper(pNote->GetChild(0), pA);
    tcNode* pMixedNow = t.pApple->GetChild(0);
    EXPECT_EQ("'one ',Note,'two',A", ChildNames(pMixedNow));
    Show(t.pApple);
    // A text dropped on a text goes before it, and the two become one.
    pTree->DoDragDropHelper(pMixedNow->GetChild(2), pMixedNow->GetChild(0));
    pMixedNow = t.pApple->GetChild(0);
    EXPECT_EQ("'twoone ',Note,A", ChildNames(pMixedNow));
}

TEST_F(TreeInput, DropGatesBothEntriesAndMarksTheRefCache)
{
    tcNode* pSense = t.AddSense(t.pApple, L"a");
    t.AddRefs(pSense);
    tcNode* pOther = t.AddSense(t.pPear, L"b");
    Show(t.pApple);
    t.pLang->m_bRebuildRefCache = false;

    t.controller.refused.insert(t.pPear);
    pTree->DoDragDropHelper(pSense, pOther);
    EXPECT_EQ(1u, t.pApple->GetNumChildren());
    EXPECT_EQ(1u, pOther->GetNumChildren());
    t.controller.refused.clear();

    int nChanged = 0;
    struct tsCounter
    {
        static void On(tcEvent*, void* p, void*, void*) { ++*static_cast<int*>(p); }
    };
    Evt_EntryChanged.AddHandler(&nChanged, &tsCounter::On);
    pTree->DoDragDropHelper(pSense, pOther);
    Evt_EntryChanged.RemoveHandler(&nChanged);
    EXPECT_EQ(0u, t.pApple->GetNumChildren());
    EXPECT_EQ(pOther, pSense->GetParent());
    EXPECT_TRUE(t.pApple->HasChanged());
    EXPECT_TRUE(t.pPear->HasChanged());
    EXPECT_GE(nChanged, 2);
    EXPECT_TRUE(t.pLang->m_bRebuildRefCache);
}

TEST_F(TreeInput, DragEventsRootSwitchCancelAndDeletedSource)
{
    tcNode* a = t.AddSense(t.pApple, L"a");
    tcNode* b = t.AddSense(t.pApple, L"b");
    Show(t.pApple);
    auto begin = [&](tcNode* p) {
        wxTreeEvent e(wxEVT_TREE_BEGIN_DRAG, pTree, pTree->FindItemForNode(p));
        // The control vetoes a drag unless a handler allows it.
        e.Veto();
        pTree->GetEventHandler()->ProcessEvent(e);
        return e.IsAllowed();
    };
    auto end = [&](tcNode* p) {
        wxTreeEvent e(wxEVT_TREE_END_DRAG, pTree, pTree->FindItemForNode(p));
        pTree->GetEventHandler()->ProcessEvent(e);
    };
    EXPECT_FALSE(begin(t.pApple));
    EXPECT_EQ(nullptr, pTree->m_pDragNodes);
    tGetOptions()->SetBool(L"/UserInterface", L"TreeViewDragAndDrop", false);
    EXPECT_FALSE(begin(a));
    tGetOptions()->SetBool(L"/UserInterface", L"TreeViewDragAndDrop", true);

    ASSERT_TRUE(begin(b));
    ASSERT_NE(nullptr, pTree->m_pDragNodes);
    pTree->CancelDrag();
    end(a);
    EXPECT_EQ(a, t.pApple->GetChild(0));

    // Switched off during the drag: the message (none without a user) and no
    // move.
    ASSERT_TRUE(begin(b));
    tGetOptions()->SetBool(L"/UserInterface", L"TreeViewDragAndDrop", false);
    end(a);
    EXPECT_EQ(a, t.pApple->GetChild(0));
    EXPECT_EQ(nullptr, pTree->m_pDragNodes);
    tGetOptions()->SetBool(L"/UserInterface", L"TreeViewDragAndDrop", true);

    // A sense dropped on a sense becomes its child.
    ASSERT_TRUE(begin(b));
    end(a);
    EXPECT_EQ(a, b->GetParent());

    // The source left the document during the drag: the drop does nothing.
    Show(t.pApple);
    ASSERT_TRUE(begin(a));
    t.pApple->RemoveChild(a);
    t.doc.DeleteTreeFromMem(a);
    EXPECT_EQ(0u, pTree->m_pDragNodes->GetNumNodes());
    end(t.pApple);
    EXPECT_EQ(nullptr, pTree->m_pDragNodes);
    EXPECT_EQ(0u, t.pApple->GetNumChildren());
}

TEST_F(TreeInput, DragAutoScrollSpeedFollowsTheDistance)
{
    for (int i = 0; i < 80; ++i)
        t.AddSense(t.pApple, L"s");
    Show(t.pApple);
    pTree->ExpandAll();
    Settle();
    pTree->Scroll(-1, 20);
    qtest::PumpEvents(20);
    pTree->m_pDragNodes = new tcNodeSet;
    long nElapsed = 0;
    pTree->m_fnDragScrollElapsed = [&] { return nElapsed; };
    auto move = [&](int y) {
        wxMouseEvent e(wxEVT_MOTION);
        e.m_x = 10;
        e.m_y = y;
        e.m_leftDown = true;
        e.SetEventObject(pTree);
        pTree->OnDragMotion(e);
        int x = 0, v = 0;
        pTree->GetViewStart(&x, &v);
        return v;
    };
    int x = 0, v0 = 0;
    pTree->GetViewStart(&x, &v0);
    ASSERT_GT(v0, 0);
    nElapsed = 17;
    EXPECT_EQ(v0 - 1, move(-100));
    nElapsed = 16;
    EXPECT_EQ(v0 - 1, move(-100));
    nElapsed = 150;
    EXPECT_EQ(v0 - 1, move(-3));
    nElapsed = 201;
    EXPECT_EQ(v0 - 2, move(-3));
    pTree->CancelDrag();
}

TEST_F(TreeInput, TagCommandsAndTaggedMoves)
{
    tcNode* a = t.AddSense(t.pApple, L"a");
    tcNode* b = t.AddSense(t.pApple, L"b");
    tcNode* c = t.AddSense(t.pApple, L"c");
    tcNode* d = t.AddSense(t.pApple, L"d");
    Show(t.pApple);

    Call(b, "TagToEndOfRow");
    EXPECT_FALSE(pTree->m_Tags.IsTagged(a));
    EXPECT_TRUE(pTree->m_Tags.IsTagged(b) && pTree->m_Tags.IsTagged(d));
    Call(nullptr, "ClearNodeTags");
    Call(c, "TagToHere");
    EXPECT_TRUE(pTree->m_Tags.IsTagged(a) && pTree->m_Tags.IsTagged(c));
    EXPECT_FALSE(pTree->m_Tags.IsTagged(d));
    Call(c, "UntagNode");
    EXPECT_FALSE(pTree->m_Tags.IsTagged(c));
    Call(a, "NoSuchMethod");

    // After d in tagging order, tags kept without the argument.
    Call(d, "MoveTaggedAfter");
    EXPECT_EQ(c, t.pApple->GetChild(0));
    EXPECT_EQ(d, t.pApple->GetChild(1));
    EXPECT_EQ(a, t.pApple->GetChild(2));
    EXPECT_EQ(b, t.pApple->GetChild(3));
    EXPECT_TRUE(pTree->m_Tags.IsTagged(a));
    Show(t.pApple);
    EXPECT_EQ(0, pTree->GetItemText(pTree->FindItemForNode(a)).Find("[tag] "));

    // As children of c with "true": moved and every tag cleared.
    Call(c, "MoveTaggedAsChildren", {L"true"});
    EXPECT_EQ(c, a->GetParent());
    EXPECT_EQ(c, b->GetParent());
    EXPECT_FALSE(pTree->m_Tags.IsTagged(a));
    EXPECT_TRUE(t.pApple->HasChanged());
}

TEST_F(TreeInput, TaggedMovesSkipEntriesForbiddenNodesAndRefusedEntries)
{
    tcNode* a = t.AddSense(t.pApple, L"a");
    tcNode* pNote = t.Add(t.pApple, ID_NOTE);
    tcNode* pPearSense = t.AddSense(t.pPear, L"p");
    Show(t.pApple);
    // On the root item the siblings are the section's entries.
    Call(t.pApple, "TagAllSiblings");
    EXPECT_TRUE(pTree->m_Tags.IsTagged(t.pPear));
    pTree->m_Tags.Add(pNote);
    pTree->m_Tags.Add(pPearSense);
    t.controller.refused.insert(t.pPear);
    Call(a, "MoveTaggedAsChildren");
    // Entries never go under a node; a note is allowed under a sense; the
    // sense of the refused entry stays.
    EXPECT_EQ(t.pLang, t.pPear->GetParent());
    EXPECT_EQ(a, pNote->GetParent());
    EXPECT_EQ(t.pPear, pPearSense->GetParent());

    // A refused target: nothing moves.
    t.controller.refused.insert(t.pApple);
    pTree->m_Tags.Add(pNote);
    Call(t.pApple, "MoveTaggedAsChildren");
    EXPECT_EQ(a, pNote->GetParent());
}
}
