// Pastes of the tree clipboard and the commands that add and move nodes,
// run without a tree.
#include "vkEditFixture.h"

#include "model/vkAutoNumber.h"
#include "options/vkFieldLists.h"
#include "tree/Edit.h"

#include <memory>

namespace qedit
{
namespace
{
class EditPasteMove : public ::testing::Test
{
protected:
    CEdit* Edit(tcNode* pNode)
    {
        m_apEdits.emplace_back(tCreateEditForNode(&t.doc, pNode));
        return m_apEdits.back().get();
    }
    void Run(tcNode* pNode, int nCmd) { Edit(pNode)->HandleCmd(nullptr, nCmd, &t.doc); }
    // Notes under apple named by their text.
    tcNode* Note(tcNode* pParent, const wchar_t* sText)
    {
        tcNode* p = t.Add(pParent, ID_NOTE);
        t.AddText(p, sText);
        return p;
    }
    static std::string Texts(tcNode* pParent)
    {
        std::string s;
        for (tcNode* c : pParent->GetChildren())
        {
            if (!s.empty())
                s += ",";
            if (c->GetClassType() == NODE_ERROR)
                s += "!";
            else if (c->GetNumChildren() && c->GetChild(0)->GetClassType() == NODE_TEXTNODE)
                s += wxString(static_cast<tcText*>(c->GetChild(0))->GetText()).ToStdString();
            else
                s += wxString(c->GetElementName()).ToStdString();
        }
        return s;
    }

    tcEditDoc t;
    std::vector<std::unique_ptr<CEdit>> m_apEdits;
};
}

TEST_F(EditPasteMove, CutNodesMoveWhereTheyArePasted)
{
    tcNode* a = Note(t.pApple, L"A");
    tcNode* b = Note(t.pApple, L"B");
    Note(t.pApple, L"C");
    Run(a, ID_Node_Cut);
    ASSERT_EQ(a, t.doc.GetClipboard());
    Run(b, ID_Node_PasteAfter);
    EXPECT_EQ("B,A,C", Texts(t.pApple));
    // After itself: one place down, behind its former next sibling.
    Run(a, ID_Node_PasteAfter);
    EXPECT_EQ("B,C,A", Texts(t.pApple));
    EXPECT_EQ(a, t.doc.GetClipboard());
    // Onto its own parent: added again in DTD order (notes go last).
    tcNode* pSense = t.AddSense(t.pApple, L"s");
    Run(t.pApple, ID_Node_Paste);
    EXPECT_EQ(a, t.pApple->GetChildren().back());
    EXPECT_EQ(pSense->GetParent(), a->GetParent());
    // Under another entry of the same section; both entries change.
    t.pPear->SetChanged(false, false);
    t.pApple->SetChanged(false, false);
    Run(t.pPear, ID_Node_Paste);
    EXPECT_EQ(t.pPear, a->GetParent());
    EXPECT_TRUE(t.pApple->HasChanged());
}

TEST_F(EditPasteMove, PastesThatWouldNestTheNodeInItselfAreRefused)
{
    tcNode* pSense = t.AddSense(t.pApple, L"outer");
    tcNode* pInner = t.AddSense(pSense, L"inner");
    tcNode* pDeep = t.AddSense(pInner, L"deep");
    Run(pSense, ID_Node_Cut);
    EXPECT_FALSE(Edit(pInner)->OnPaste(nullptr, pSense, false));
    EXPECT_FALSE(Edit(pDeep)->OnPaste(nullptr, pSense, true));
    // No child relation: a note cannot take a sense.
    tcNode* pNote = Note(t.pApple, L"n");
    EXPECT_FALSE(Edit(pNote)->OnPaste(nullptr, pSense, false));
    EXPECT_EQ(t.pApple, pSense->GetParent());
    // The source entry's gate refuses: nothing moves.
    t.controller.refused = {t.pApple};
    EXPECT_FALSE(Edit(t.pPear)->OnPaste(nullptr, pSense, false));
    EXPECT_EQ(t.pApple, pSense->GetParent());
}

TEST_F(EditPasteMove, CopiesGetNewIDsAndCrossSectionCutsAreCopied)
{
    tcNode* pSense = t.AddSense(t.pApple, L"s");
    tcNode* pSub = t.AddSense(pSense, L"sub");
    Run(pSense, ID_Node_Copy);
    Run(t.pPear, ID_Node_Paste);
    ASSERT_EQ(1u, t.pPear->GetNumChildren());
    tcNode* pCopy = t.pPear->GetChild(0);
    EXPECT_EQ(t.pApple, pSense->GetParent());
    EXPECT_NE(pSense->GetID(), pCopy->GetID());
    ASSERT_EQ(2u, pCopy->GetNumChildren());
    EXPECT_NE(pSub->GetID(), pCopy->GetChild(1)->GetID());
    EXPECT_NE(0u, pCopy->GetChild(1)->GetID());
    EXPECT_STREQ(L"s", pCopy->GetChild(0)->GetAttributeSByID(1));
    // A cut node pasted into another section is copied and stays put.
    tcLanguage* pSecond = t.pDict->AddLanguage(L"Second", 0);
    tcEntry* pFig = t.NewEntry(L"fig");
    pSecond->InsertEntries({pFig});
    Run(pSense, ID_Node_Cut);
    Run(pFig, ID_Node_Paste);
    EXPECT_EQ(t.pApple, pSense->GetParent());
    EXPECT_EQ(1u, pFig->GetNumChildren());
    EXPECT_EQ(pSense, t.doc.GetClipboard());
}

TEST_F(EditPasteMove, PastedTextIsReadAgainWithItsNeighbours)
{
    tcNode* pMixed = t.Add(t.pApple, ID_MIXED);
    t.AddText(pMixed, L"ab");
    t.Add(pMixed, ID_A);
    tcNode* pText = t.AddText(pMixed, L"cd");
    Run(pText, ID_Node_Cut);
    // After the leading text: the two runs join into one text node.
    Edit(pMixed->GetChild(0))->HandleCmd(nullptr, ID_Node_PasteAfter, &t.doc);
    // The entry's children were made again from their XML.
    pMixed = t.pApple->GetNthChildOfElementType(ID_MIXED, 0);
    ASSERT_NE(nullptr, pMixed);
    EXPECT_EQ("'abcd',A", ChildNames(pMixed));
}

TEST_F(EditPasteMove, MoveTargetsFollowTheDTDOrderAndSkipErrors)
{
    tcNode* pBlock = t.Add(t.pApple, ID_BLOCK);
    tcNode* a1 = t.Add(pBlock, ID_A);
    tcNode* a2 = t.Add(pBlock, ID_A);
    tcNode* b = t.Add(pBlock, ID_B);
    struct tsCase
    {
        const char* sWhat;
        tcNode* pNode;
        int nUp, nDown;
    };
    const tsCase aCases[] = {
        {"first A", a1, -1, 1},
        {"second A: no later place keeps the order", a2, 0, -1},
        {"B cannot go before an A", b, -1, -1},
        {"an entry never moves", t.pApple, -1, -1},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        EXPECT_EQ(c.nUp, tGetNodeMoveUpTarget(c.pNode));
        EXPECT_EQ(c.nDown, tGetNodeMoveDownTarget(c.pNode));
    }
    Run(a1, ID_Node_MoveDn);
    EXPECT_EQ(a2, pBlock->GetChild(0));
    EXPECT_EQ(a1, pBlock->GetChild(1));

    // Mixed content moves one place at a time, over an error in one step.
    tcNode* pMixed = t.Add(t.pApple, ID_MIXED);
    tcNode* x = t.Add(pMixed, ID_B);
    t.AddError(pMixed);
    tcNode* y = t.Add(pMixed, ID_A);
    EXPECT_EQ(0, tGetNodeMoveUpTarget(y));
    EXPECT_EQ(2, tGetNodeMoveDownTarget(x));
    Run(y, ID_Node_MoveUp);
    // Passing the error made the children be read again.
    EXPECT_EQ(0u, ChildNames(pMixed).find("A,B"));
}

TEST_F(EditPasteMove, HomonymsExchangeNumbersWhenMoved)
{
    t.pLang->SetSortMethod(t.doc.GetSortMethod(0));
    tcEntry* pBank1 = t.NewEntry(L"bank");
    tcEntry* pBank2 = t.NewEntry(L"bank");
    t.pLang->InsertEntries({pBank1, pBank2});
    pBank1->SetHomNum(1);
    pBank2->SetHomNum(2);
    ASSERT_EQ(pBank2, pBank1->GetNext());
    Run(pBank1, ID_Node_MoveUp);
    EXPECT_EQ(1, pBank1->GetHomNum());
    Run(pBank2, ID_Node_MoveUp);
    EXPECT_EQ(1, pBank2->GetHomNum());
    EXPECT_EQ(2, pBank1->GetHomNum());
    EXPECT_EQ(pBank1, pBank2->GetNext());
    EXPECT_TRUE(pBank1->HasChanged());
    Run(pBank2, ID_Node_MoveDn);
    EXPECT_EQ(2, pBank2->GetHomNum());
    EXPECT_EQ(pBank2, pBank1->GetNext());
}

TEST_F(EditPasteMove, ManualMovesGateAndMarkBothEntries)
{
    t.pLang->SetSortMethod(nullptr);
    t.controller.nCalls = 0;
    t.doc.ClearDirty();
    Run(t.pPear, ID_Node_MoveUp);
    EXPECT_EQ(t.pPear, t.pLang->GetEntry(0));
    EXPECT_EQ(2, t.controller.nCalls);
    EXPECT_TRUE(t.pApple->HasChanged());
    EXPECT_TRUE(t.pPear->HasChanged());
    EXPECT_TRUE(t.doc.IsDirty());
    // A refused neighbour stops the move.
    t.controller.refused = {t.pApple};
    Run(t.pPear, ID_Node_MoveDn);
    EXPECT_EQ(t.pPear, t.pLang->GetEntry(0));
    t.controller.refused.clear();
    Run(t.pPear, ID_Node_MoveDn);
    EXPECT_EQ(t.pApple, t.pLang->GetEntry(0));
}

TEST_F(EditPasteMove, TextAndElementsAreAddedWhereTheCommandsSay)
{
    tcNode* pNote = t.Add(t.pApple, ID_NOTE);
    tcNode* pText = t.AddText(pNote, L"old");
    // One text child: edited in place (without a user, unchanged).
    Run(pNote, ID_Node_AddOrEditTextDlg);
    EXPECT_EQ(1u, pNote->GetNumChildren());
    EXPECT_EQ(pText, pNote->GetChild(0));
    Run(pNote, ID_Node_AddText);
    EXPECT_EQ(2u, pNote->GetNumChildren());
    // Insert after the last child of a mixed parent appends; under a
    // parent without text nothing happens.
    tcNode* pMixed = t.Add(t.pApple, ID_MIXED);
    tcNode* a = t.Add(pMixed, ID_A);
    Run(a, ID_Node_InsertTextAfter);
    EXPECT_EQ("A,''", ChildNames(pMixed));
    tcNode* pBlock = t.Add(t.pApple, ID_BLOCK);
    tcNode* b = t.Add(pBlock, ID_B);
    Run(b, ID_Node_InsertTextAfter);
    EXPECT_EQ("B", ChildNames(pBlock));

    // The fields list: direct children first, the element itself gone.
    std::vector<tcFieldsList> aLists;
    tBuildFieldsList_TempWrapper(&t.doc, aLists, t.pBlockType);
    tOrderFieldsListsForMenu(aLists);
    ASSERT_EQ(2u, aLists.size());
    EXPECT_EQ(t.pAType, aLists[0].aFields.back().pElement);
    Run(pBlock, ID_Node_AddElementFirst);
    EXPECT_EQ("A,B", ChildNames(pBlock));
    // An id past the list adds nothing.
    Run(pBlock, ID_Node_AddElementFirst + 5);
    EXPECT_EQ("A,B", ChildNames(pBlock));

    // A node wrapped in a new element of its own type.
    Run(b, ID_Node_MakeSubElement);
    ASSERT_EQ(2u, pBlock->GetNumChildren());
    EXPECT_EQ(pBlock->GetChild(1), b->GetParent());
    EXPECT_EQ(ID_B, b->GetParent()->GetElementTypeID());
}

TEST_F(EditPasteMove, FieldsListPresetLeavesOutItsElements)
{
    // Paths to A below a child (Entry, Mixed, A) exist without the preset.
    auto PathsThroughMixed = [&] {
        std::vector<tcFieldsList> aLists;
        tBuildFieldsList_TempWrapper(&t.doc, aLists, t.pEntryType);
        tOrderFieldsListsForMenu(aLists);
        int n = 0;
        for (const tcFieldsList& l : aLists)
            if (l.aFields.size() > 2 && l.aFields.back().pElement == t.pAType)
                ++n;
        return n;
    };
    EXPECT_LT(0, PathsThroughMixed());
    tGetFieldsListPresetTitle();
    t.pDict->SetAttributeSByID(1, L"Preset termbase");
    tGetOptions()->SetStringW(L"/TreeView", L"FieldsListPresetTitle", L"Preset termbase");
    tGetOptions()->SetStringW(L"/TreeView", L"FieldsListPresetElements", L"A, Nothing");
    const int nWithPreset = PathsThroughMixed();
    tGetOptions()->SetStringW(L"/TreeView", L"FieldsListPresetTitle", L"");
    tGetOptions()->SetStringW(L"/TreeView", L"FieldsListPresetElements", L"");
    EXPECT_EQ(0, nWithPreset);
}
}
