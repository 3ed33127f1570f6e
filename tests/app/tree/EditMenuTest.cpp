// The context menu of a real entry tree: which items a node kind gets and
// when they are enabled, and the chosen item carried out through the tree.
#include "vkEditFixture.h"
#include "vkTestSupport.h"

#include "tree/Edit.h"
#include "tree/LemmaTree.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <map>

namespace qedit
{
namespace
{
// Drives the real tree without a user: Show builds it for an entry, Menu opens a node's menu and
// records it, Item reads the record and Choose sends a command. They are meant to be called in
// that order.
class EditMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        pFrame = new wxFrame(nullptr, wxID_ANY, "edit", wxDefaultPosition, wxSize(400, 300));
        pTree = new CLemmaTree(nullptr, pFrame, t.pLang);
        tsLemmaTreeSectionCalls calls;
        calls.fnGetSelectedEntry = [this] { return pShown; };
        pTree->SetSectionCalls(calls);
        pFrame->Show();
        // Takes the place of the real popup, which would wait for a user. It records the top level
        // only, so an item inside a submenu counts as absent for Item().
        CLemmaTree::s_fnPopupMenu = [this](CLemmaTree*, wxMenu* pMenu) {
            mapItems.clear();
            for (wxMenuItem* p : pMenu->GetMenuItems())
                if (!p->IsSeparator())
                    mapItems[p->GetId()] = p->IsEnabled();
        };
    }
    void TearDown() override
    {
        // The hook is static and captures this fixture, so it must not outlive it.
        CLemmaTree::s_fnPopupMenu = nullptr;
        if (pFrame)
            pFrame->Destroy();
        qtest::PumpEvents(10);
    }
    void Show(tcNode* pEntry)
    {
        // Set before the build because the tree asks for the selected entry through the callback
        // that returns pShown.
        pShown = pEntry;
        pTree->BuildTree(pEntry);
        // Waits until the refresh timer has stopped and the tree is thawed, so that later lookups
        // find finished items.
        qtest::PumpUntil([&] { return !pTree->m_RefreshTimer.IsRunning() && !pTree->IsFrozen(); });
    }
    void Menu(tcNode* pNode)
    {
        // The node needs an item in the tree, so the entry must have been shown since the node was
        // added or moved.
        wxTreeEvent e(wxEVT_TREE_ITEM_MENU, pTree, pTree->FindItemForNode(pNode));
        pTree->OnItemMenu(e);
    }
    void Choose(int nID)
    {
        // The event names no node: the command applies to the one whose menu was opened last.
        wxCommandEvent e(wxEVT_MENU, nID);
        pTree->ProcessWindowEvent(e);
        qtest::PumpEvents(40);
    }
    // -1 absent, 0 disabled, 1 enabled.
    int Item(int nID) const
    {
        auto it = mapItems.find(nID);
        return it == mapItems.end() ? -1 : (it->second ? 1 : 0);
    }

    tcEditDoc t;
    wxFrame* pFrame = nullptr;
    CLemmaTree* pTree = nullptr;
    tcNode* pShown = nullptr;
    std::map<int, bool> mapItems;
};
}

TEST_F(EditMenu, ASensesMenuCutsCopiesPastesAndDeletes)
{
    tcNode* a = t.AddSense(t.pApple, L"a");
    tcNode* b = t.AddSense(t.pApple, L"b");
    Show(t.pApple);
    Menu(a);
    EXPECT_EQ(1, Item(ID_Node_Cut));
    EXPECT_EQ(1, Item(ID_Node_Copy));
    EXPECT_EQ(0, Item(ID_Node_Paste));
    EXPECT_EQ(1, Item(ID_Node_PasteAfter));
    EXPECT_EQ(1, Item(ID_Node_Delete));
    EXPECT_EQ(-1, Item(ID_Node_AssignNewID));
    Choose(ID_Node_Cut);
    // Cutting only notes the node. It stays in the entry until it is pasted, and clip type 0 marks
    // a cut where a copy has 1.
    EXPECT_EQ(a, t.doc.GetClipboard());
    EXPECT_EQ(0u, t.doc.GetClipType());

    Menu(b);
    EXPECT_EQ(1, Item(ID_Node_Paste));
    // Pasting after b moves a from index 0 to index 1.
    Choose(ID_Node_PasteAfter);
    EXPECT_EQ(b, t.pApple->GetChild(0));
    EXPECT_EQ(a, t.pApple->GetChild(1));
    // The moved node's item went; the section's refresh shows it again.
    EXPECT_FALSE(pTree->FindItemForNode(a).IsOk());
    Show(t.pApple);
    Menu(a);
    // Paste is off for an empty clipboard and also for a node that is itself on the clipboard.
    EXPECT_EQ(0, Item(ID_Node_Paste));
    Choose(ID_Node_Delete);
    EXPECT_EQ(1u, t.pApple->GetNumChildren());
    EXPECT_FALSE(pTree->FindItemForNode(a).IsOk());
    // The clipboard must not keep pointing to a node that was deleted.
    EXPECT_EQ(nullptr, t.doc.GetClipboard());
}

TEST_F(EditMenu, EntriesReferencesAndAdministrationItems)
{
    tcNode* pRefs = t.AddRefs(t.pApple);
    // Sorted section, no homonym number: no move items; no Delete.
    t.pLang->SetSortMethod(t.doc.GetSortMethod(0));
    Show(t.pApple);
    Menu(t.pApple);
    // For an entry, cut and copy are present but disabled (0), while delete and the move items are
    // missing altogether (-1).
    EXPECT_EQ(0, Item(ID_Node_Cut));
    EXPECT_EQ(0, Item(ID_Node_Copy));
    EXPECT_EQ(-1, Item(ID_Node_Delete));
    EXPECT_EQ(-1, Item(ID_Node_MoveUp));
    // Homonyms: up from 2, down below the count.
    tcEntry* pApple2 = t.NewEntry(L"apple");
    t.pLang->InsertEntries({pApple2});
    // With two homonyms, number 1 cannot go up but can go down, since 1 is below the count of 2.
    t.pApple->SetHomNum(1);
    pApple2->SetHomNum(2);
    Menu(t.pApple);
    EXPECT_EQ(0, Item(ID_Node_MoveUp));
    EXPECT_EQ(1, Item(ID_Node_MoveDn));
    // Manual order: both always enabled.
    t.pLang->SetSortMethod(nullptr);
    Menu(t.pApple);
    EXPECT_EQ(1, Item(ID_Node_MoveUp));
    EXPECT_EQ(1, Item(ID_Node_MoveDn));

    Menu(pRefs);
    EXPECT_EQ(1, Item(ID_Ref_Edit));
    // The flag matters while the menu is built, so it is put back before the checks, which read
    // the recorded items.
    g_bAdminAdvanced = true;
    Menu(pRefs);
    g_bAdminAdvanced = false;
    EXPECT_EQ(1, Item(ID_Node_AssignNewID));
    EXPECT_EQ(1, Item(ID_Node_FixDuplicateIDsWithinEntry));
    // The images are loaded once for all items.
    const int nCut = tGetEditImage(EDITIMG_CUT);
    EXPECT_LT(0, nCut);
    Menu(pRefs);
    // Opening another menu must not load the images again, which would give the same picture a new
    // index.
    EXPECT_EQ(nCut, tGetEditImage(EDITIMG_CUT));
}
}
