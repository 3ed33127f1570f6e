// The node part of the tree's context menu, built for small schemas and read
// back as a menu: ids, labels, enabled flags, submenus and their nesting.
#include "vkEditFixture.h"
#include "vkTestSupport.h"

#include "settings/vkOptions.h"
#include "services/vkCommandDescMenus.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"

#include <wx/frame.h>
#include <wx/menu.h>

namespace qedit
{
namespace
{
// One row of a walked menu.
struct tsRow
{
    // Command id, or -2 for a separator. The tests use it to tell rows apart, since a label can
    // depend on the loaded texts.
    int nID;
    std::string sLabel;
    bool bEnabled;
    // 0 in the menu itself, 1 in a submenu of it, ...
    int nDepth;
    bool bSubmenu;
};

// Flattens the menu in display order, depth first: a submenu's own row comes first, then its rows
// at nDepth + 1, then the rest of the parent. The rows are value copies, so they stay usable after
// the menu is destroyed.
void Walk(wxMenu* pMenu, int nDepth, std::vector<tsRow>& aOut)
{
    for (wxMenuItem* p : pMenu->GetMenuItems())
    {
        if (p->IsSeparator())
        {
            // A separator has no label of its own, so it gets a fixed one that a test can compare
            // with.
            aOut.push_back({-2, "---", true, nDepth, false});
            continue;
        }
        // GetItemLabelText drops mnemonic marks and accelerators and turns "&&" into "&", so the
        // labels compared below are the ones a user would see.
        aOut.push_back({p->GetId(), p->GetItemLabelText().ToStdString(), p->IsEnabled(), nDepth, p->IsSubMenu()});
        if (p->IsSubMenu())
            Walk(p->GetSubMenu(), nDepth + 1, aOut);
    }
}

class ContextMenu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, but googletest still runs TearDown, which is why pFrame
        // starts as null and is tested there.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        pFrame = new wxFrame(nullptr, wxID_ANY, "menu", wxDefaultPosition, wxSize(400, 300));
        pTree = new CLemmaTree(nullptr, pFrame, t.pLang);
        // A fixed budget keeps the nesting independent of the screen the test runs on. It is a
        // global hook, so TearDown clears it again.
        g_fnEditMenuRowBudget = [] { return 40.0; };
    }
    void TearDown() override
    {
        g_fnEditMenuRowBudget = nullptr;
        if (pFrame)
            pFrame->Destroy();
        // Destroy only schedules a frame for deletion. Pumping events lets that happen while the
        // document in t, whose language the tree was given, still exists.
        qtest::PumpEvents(10);
    }
    // The menu of the node as the tree builds it (bTree) or the preview.
    std::vector<tsRow> Build(tcNode* pNode, bool bTree = true)
    {
        // The item is kept in a member so that a test can ask it for its text candidates after the
        // menu is gone. The next Build replaces it, so such checks must come before that.
        pEdit.reset(tCreateEditForNode(&t.doc, pNode));
        // The tree pointer and the flag passed to PrepareMenu must agree: the preview has neither.
        pEdit->SetTree(bTree ? pTree : nullptr);
        wxMenu menu;
        tcEvtHandlerTest handler;
        pEdit->PrepareMenu(&menu, bTree, &handler);
        std::vector<tsRow> a;
        // Has to run before the return, because the menu is a local and takes its items and
        // submenus with it.
        Walk(&menu, 0, a);
        return a;
    }
    // Searches every depth and returns the first match, or null. The pointer leads into the
    // caller's vector and is valid only as long as that vector is unchanged.
    static const tsRow* Find(const std::vector<tsRow>& a, int nID)
    {
        for (const tsRow& r : a)
            if (r.nID == nID)
                return &r;
        return nullptr;
    }
    // For rows that are recognised by their text. The match is exact, so prefixes such as "[beta]
    // " and the double blank in "Replace with  [" count.
    static const tsRow* FindLabel(const std::vector<tsRow>& a, const std::string& sLabel)
    {
        for (const tsRow& r : a)
            if (r.sLabel == sLabel)
                return &r;
        return nullptr;
    }

    tcEditDoc t;
    wxFrame* pFrame = nullptr;
    CLemmaTree* pTree = nullptr;
    std::unique_ptr<CEdit> pEdit;
};
}

TEST_F(ContextMenu, ASenseOffersItsChildrenReplaceMergeMoveAndTags)
{
    tcNode* pSense = t.AddSense(t.pApple, L"x");
    // The second sense gives the first one a sibling below it, so that moving down is possible and
    // moving up is not.
    t.AddSense(t.pApple, L"y");
    const std::vector<tsRow> a = Build(pSense);
    const std::string sAdd = wxString(tLocText("TREEVIEW_MENU_ADD")).ToStdString();
    // Direct children in schema order with digits.
    ASSERT_NE(nullptr, Find(a, 10010));
    // The id is 10010 plus the position of the child type, and the digit is that position plus
    // one: TE at 0 has 10010 and "1", Note at 2 has 10012 and "3".
    EXPECT_EQ("1 " + sAdd + ": TE", Find(a, 10010)->sLabel);
    EXPECT_EQ("2 " + sAdd + ": Sense", Find(a, 10011)->sLabel);
    EXPECT_EQ("3 " + sAdd + ": Note", Find(a, 10012)->sLabel);
    EXPECT_TRUE(Find(a, 10011)->bEnabled);
    EXPECT_EQ(nullptr, Find(a, ID_Node_AddText));
    // Replace with: the entry's other child types that it may hold.
    const tsRow* pReplace = FindLabel(a, "Replace with  [try to keep attributes] [ADVANCED]");
    ASSERT_NE(nullptr, pReplace);
    EXPECT_TRUE(pReplace->bSubmenu);
    EXPECT_NE(nullptr, FindLabel(a, "References"));
    EXPECT_NE(nullptr, Find(a, ID_Node_DeleteThisOnly));
    EXPECT_NE(nullptr, FindLabel(a, "[Edit actions]"));
    EXPECT_NE(nullptr, FindLabel(a, "Cancel"));
    EXPECT_NE(nullptr, FindLabel(a, "[beta] Add new child (rug-style insert under existing children)"));
    // Sense holds itself: make sub-element.
    EXPECT_NE(nullptr, Find(a, ID_Node_MakeSubElement));
    EXPECT_FALSE(Find(a, ID_Node_MoveUp)->bEnabled);
    EXPECT_TRUE(Find(a, ID_Node_MoveDn)->bEnabled);
    EXPECT_NE(nullptr, FindLabel(a, "NODE COMMANDS, STATS ETC."));
    ASSERT_NE(nullptr, Find(a, 10276));
    // These two ids differ in nesting: 10276 sits in the menu itself, 10286 one submenu down.
    EXPECT_EQ(0, Find(a, 10276)->nDepth);
    EXPECT_EQ(1, Find(a, 10286)->nDepth);
    EXPECT_NE(nullptr, FindLabel(a, "Collapse all children"));
    EXPECT_NE(nullptr, FindLabel(a, "NodeTag Commands"));
    EXPECT_NE(nullptr, FindLabel(a, "Paste tagged nodes (after) and clear tagged"));
}

TEST_F(ContextMenu, ThePreviewMenuHasNoTreeItems)
{
    tcNode* pSense = t.AddSense(t.pApple, L"x");
    const std::vector<tsRow> a = Build(pSense, false);
    EXPECT_EQ(nullptr, FindLabel(a, "Replace with  [try to keep attributes] [ADVANCED]"));
    EXPECT_EQ(nullptr, Find(a, ID_Node_DeleteThisOnly));
    EXPECT_EQ(nullptr, Find(a, 10276));
    EXPECT_EQ(nullptr, FindLabel(a, "NodeTag Commands"));
    EXPECT_NE(nullptr, FindLabel(a, "NODE COMMANDS, STATS ETC."));
    // Without the tree's items the menu ends in a separator.
    EXPECT_EQ("---", a.back().sLabel);
}

TEST_F(ContextMenu, LeafTypesTextNodesAndEntries)
{
    // No children, no text: one disabled placeholder.
    tcNode* pBlock = t.Add(t.pApple, ID_BLOCK);
    tcNode* pA = t.Add(pBlock, ID_A);
    std::vector<tsRow> a = Build(pA);
    ASSERT_NE(nullptr, Find(a, 10010));
    EXPECT_FALSE(Find(a, 10010)->bEnabled);
    // The placeholder borrows the id of the first child type, but its label is the bare add text
    // without a digit or an element name.
    EXPECT_EQ(wxString(tLocText("TREEVIEW_MENU_ADD")).ToStdString(), Find(a, 10010)->sLabel);

    // Text allowed, one text child: text items and "Delete text child".
    tcNode* pNote = t.Add(t.pApple, ID_NOTE);
    t.AddText(pNote, L"hello");
    a = Build(pNote);
    EXPECT_NE(nullptr, Find(a, ID_Node_AddText));
    EXPECT_NE(nullptr, Find(a, ID_Node_AddOrEditTextDlg));
    EXPECT_NE(nullptr, Find(a, ID_Node_DeleteTextChild));
    EXPECT_EQ(nullptr, Find(a, 10010));
    // pEdit is still the item of the Build just above, so the candidates belong to the note and
    // include its present text.
    EXPECT_NE(pEdit->GetTextCandidates().end(),
              std::find(pEdit->GetTextCandidates().begin(), pEdit->GetTextCandidates().end(), L"hello"));

    // Two texts in a row: only the first offers auto-combine.
    tcNode* pMixed = t.Add(t.pApple, ID_MIXED);
    tcNode* pT1 = t.AddText(pMixed, L"a");
    tcNode* pT2 = t.AddText(pMixed, L"b");
    a = Build(pT1);
    // A text node can have no children, so it shows the same disabled placeholder as an empty leaf
    // type.
    EXPECT_FALSE(Find(a, 10010)->bEnabled);
    EXPECT_NE(nullptr, FindLabel(a, "[beta] Auto-combine following adjacent text node"));
    EXPECT_NE(nullptr, FindLabel(a, "[beta][NEW!] Insert parent ..."));
    // Nothing follows the second text, so there is nothing it could be combined with.
    a = Build(pT2);
    EXPECT_EQ(nullptr, FindLabel(a, "[beta] Auto-combine following adjacent text node"));

    // The entry: no replace, no edit actions, no move; rug-style insert and
    // the headword as candidate.
    a = Build(t.pApple);
    EXPECT_EQ(nullptr, FindLabel(a, "[Edit actions]"));
    EXPECT_EQ(nullptr, Find(a, ID_Node_DeleteThisOnly));
    EXPECT_NE(nullptr, FindLabel(a, "[beta] Add new child (rug-style insert under existing children)"));
    ASSERT_FALSE(pEdit->GetTextCandidates().empty());
    EXPECT_EQ(L"apple", pEdit->GetTextCandidates()[0]);
}

TEST_F(ContextMenu, ManyChildTypesAreCappedAndNestInOverflowMenus)
{
    tcDTD& dtd = *t.doc.GetDTD();
    tcElement* pWide = qtest::AddType(dtd, L"Wi&de", 100, NODE_NODE);
    t.pEntryType->AddChildElement(pWide, CHILD_ZEROORMORE, 0);
    // 300 child types are more than the menu has ids for. Their names carry their position, so T9
    // belongs to command id 10019.
    for (unsigned i = 0; i < 300; ++i)
        pWide->AddChildElement(qtest::AddType(dtd, (L"T" + std::to_wstring(i)).c_str(), 200 + i, NODE_NODE),
                               CHILD_ZEROORMORE, 0);
    tcNode* pNode = t.Add(t.pApple, 100);
    // Replaces the 40 rows from SetUp and must be set before Build, which lays out the menu.
    g_fnEditMenuRowBudget = [] { return 20.0; };
    tGetOptions()->AddProperty(tTYPE_BOOL, L"/TreeView", L"LetterShortcuts", L"false", L"");
    tGetOptions()->SetBool(L"/TreeView", L"LetterShortcuts", true);
    const std::vector<tsRow> a = Build(pNode);
    // Switched back straight after the build, so a failing ASSERT further down cannot leave the
    // option on for other tests.
    tGetOptions()->SetBool(L"/TreeView", L"LetterShortcuts", false);
    // T = 14, 20 rows per overflow menu.
    for (int i : {0, 13})
        EXPECT_EQ(0, Find(a, 10010 + i)->nDepth) << i;
    // The first 14 rows (0 to 13) stay in the menu itself. The next 20 (14 to 33) go one level
    // down and the 20 after those (34 to 53) two levels down, as each overflow menu hangs in the
    // one before it.
    for (int i : {14, 33})
        EXPECT_EQ(1, Find(a, 10010 + i)->nDepth) << i;
    for (int i : {34, 53})
        EXPECT_EQ(2, Find(a, 10010 + i)->nDepth) << i;
    // The ids end at 10265, which is 10010 + 255, so 256 types are offered and T256 to T299 get no
    // row.
    EXPECT_NE(nullptr, Find(a, 10265));
    EXPECT_EQ(nullptr, Find(a, 10266));
    const std::string sAdd = wxString(tLocText("TREEVIEW_MENU_ADD")).ToStdString();
    // The digits 1 to 9 serve positions 0 to 8, so position 9 is the first with a letter. T14 is
    // already in an overflow menu and has no shortcut.
    EXPECT_EQ("A " + sAdd + ": T9", Find(a, 10019)->sLabel);
    EXPECT_EQ(sAdd + ": T14", Find(a, 10024)->sLabel);
    // The element name with an ampersand shows one.
    const tsRow* pDeleteOnly = Find(a, ID_Node_DeleteThisOnly);
    ASSERT_NE(nullptr, pDeleteOnly);
    // A single ampersand survives the label stripping only if the menu text held it doubled:
    // "Wi&&de" reads back as "Wi&de", while "Wi&de" would read back as "Wide".
    EXPECT_NE(std::string::npos, pDeleteOnly->sLabel.find("[Wi&de]"));
}

TEST_F(ContextMenu, RowBudgetFromScreenAndMenuBar)
{
    // Three quarters of the screen height divided by the row height. A height of -1 means unknown
    // and 22 is used: 768 / 22 is about 34.9 rows, 768 / 24 is 32.
    EXPECT_DOUBLE_EQ(1024 * 0.75 / 22, tMenuRowBudget(1024, -1));
    EXPECT_DOUBLE_EQ(1024 * 0.75 / 24, tMenuRowBudget(1024, 24));
}
}
