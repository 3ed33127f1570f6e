// The tree edit commands run without a tree (as the document controller and
// the preview run them): deletes with their cross-reference check, delete
// this only, the clipboard rules, new senses and the rug-style insert.
#include "vkEditFixture.h"

#include "services/vkServiceHooks.h"
#include "foundation/vkPrompt.h"
#include "model/vkRefCache.h"
#include "tree/Edit.h"
#include "model/vkAutoNumber.h"

#include <memory>

namespace qedit
{
namespace
{
class EditCommands : public ::testing::Test
{
protected:
    CEdit* Edit(tcNode* pNode)
    {
        m_apEdits.emplace_back(tCreateEditForNode(&t.doc, pNode));
        return m_apEdits.back().get();
    }
    void Run(tcNode* pNode, int nCmd) { Edit(pNode)->HandleCmd(nullptr, nCmd, &t.doc); }

    // apple has sense S1 (with sub-sense S2) and sense S3; pear refers to
    // S1, plum to S1 and S2 and to pear as a whole.
    void MakeReferences()
    {
        pS1 = t.AddSense(t.pApple, L"one");
        pS2 = t.AddSense(pS1, L"two");
        pS3 = t.AddSense(t.pApple, L"three");
        pPearRefs = t.AddRefs(t.pPear);
        pPearRefs->AddRefSense(t.pApple->GetID(), pS1->GetID(), 0);
        pPlumRefs = t.AddRefs(t.pPlum);
        pPlumRefs->AddRefSense(t.pApple->GetID(), pS1->GetID(), 0);
        pPlumRefs->AddRefSense(t.pApple->GetID(), pS2->GetID(), 0);
        pPlumRefs->AddRefEntry(t.pPear->GetID(), 0);
        for (tcEntry* e : {t.pApple, t.pPear, t.pPlum})
            e->SetChanged(false, false);
        t.doc.ClearDirty();
    }

    tcEditDoc t;
    std::vector<std::unique_ptr<CEdit>> m_apEdits;
    tcNode *pS1 = nullptr, *pS2 = nullptr, *pS3 = nullptr;
    tcReferences *pPearRefs = nullptr, *pPlumRefs = nullptr;
};
}

TEST_F(EditCommands, FactoryPicksTheItemKindInItsOrder)
{
    tcNode* pSense = t.AddSense(t.pApple, L"x");
    tcNode* pTE = pSense->GetChild(0);
    tcNode* pText = t.AddText(t.Add(t.pApple, ID_NOTE), L"n");
    tcNode* pError = t.AddError(t.pApple);
    tcNode* pRefs = t.AddRefs(t.pApple);
    EXPECT_EQ(nullptr, tCreateEditForNode(&t.doc, nullptr));
    EXPECT_EQ(nullptr, tCreateEditForNode(&t.doc, pError));
    EXPECT_NE(nullptr, dynamic_cast<CEditText*>(Edit(pText)));
    EXPECT_NE(nullptr, dynamic_cast<CEditTE*>(Edit(pTE)));
    EXPECT_NE(nullptr, dynamic_cast<CEditEntry*>(Edit(t.pApple)));
    EXPECT_NE(nullptr, dynamic_cast<CEditElement*>(Edit(pSense)));
    CEdit* pRefEdit = Edit(pRefs);
    ASSERT_NE(nullptr, dynamic_cast<CEditRef*>(pRefEdit));
    EXPECT_EQ(ID_Ref_Edit, pRefEdit->GetDCCmd());
    EXPECT_EQ(-1, Edit(pSense)->GetDCCmd());
    // An entry type listed as a translation equivalent is one first.
    t.pLang->m_aTEDesc.back().idElement = ID_ENTRY;
    EXPECT_NE(nullptr, dynamic_cast<CEditTE*>(Edit(t.pApple)));

    EXPECT_STREQ("Node_AddElement", tGetEditCommandName(10137));
    EXPECT_STREQ("Custom", tGetEditCommandName(10500));
    EXPECT_STREQ("?", tGetEditCommandName(10006));
    EXPECT_STREQ("?", tGetEditCommandName(10266));
    EXPECT_STREQ("?", tGetEditCommandName(9999));
    EXPECT_STREQ("TE_MakeSense", tGetEditCommandName(10801));
    EXPECT_EQ(L"(Null)", tGetNodeTypeName(nullptr));
    EXPECT_EQ(L"Text", tGetNodeTypeName(pText));
    EXPECT_EQ(L"ErrorNode", tGetNodeTypeName(pError));
    EXPECT_EQ(L"Sense", tGetNodeTypeName(pSense));
}

TEST_F(EditCommands, EmptyNodeGoesAndItsSiblingsAreRenumbered)
{
    tcNode* a = t.AddSense(t.pApple, L"a");
    tcNode* b = t.AddSense(t.pApple, L"b");
    CalculateAutoNumberingForElement(t.pApple, ID_SENSE);
    tcNode* pNote = t.Add(t.pApple, ID_NOTE);
    Run(pNote, ID_Node_Delete);
    EXPECT_EQ("Sense,Sense", ChildNames(t.pApple));
    // A sense with a child is not empty; without a user it goes unasked.
    Run(a, ID_Node_Delete);
    ASSERT_EQ(1u, t.pApple->GetNumChildren());
    EXPECT_EQ(b, t.pApple->GetChild(0));
    EXPECT_EQ(1, b->GetAttributeIByID(20));
    // An entry is never deleted from its own tree.
    Run(t.pApple, ID_Node_Delete);
    EXPECT_EQ(3, t.pLang->GetNumEntries());
}

TEST_F(EditCommands, DeletingAReferencedSenseCleansAndMarksEveryReferrer)
{
    MakeReferences();
    Run(pS1, ID_Node_Delete);
    EXPECT_EQ("Sense", ChildNames(t.pApple));
    EXPECT_EQ(pS3, t.pApple->GetChild(0));
    // pear named only S1: its whole reference to apple goes.
    EXPECT_FALSE(pPearRefs->HasRefEntry(t.pApple->GetID()));
    // plum named S1 and S2 (both below the deleted node); its reference to
    // pear stays.
    EXPECT_FALSE(pPlumRefs->HasRefEntry(t.pApple->GetID()));
    EXPECT_TRUE(pPlumRefs->HasRefEntry(t.pPear->GetID()));
    EXPECT_TRUE(t.pPear->HasChanged());
    EXPECT_TRUE(t.pPlum->HasChanged());
    EXPECT_TRUE(t.doc.IsDirty());
    std::vector<tcReferences*> apLeft;
    SenseFindReferrers(pS3, apLeft);
    EXPECT_TRUE(apLeft.empty());
}

TEST_F(EditCommands, OneRefusedReferrerDeletesNothing)
{
    MakeReferences();
    t.controller.refused.insert(t.pPlum);
    t.controller.nCalls = 0;
    Run(pS1, ID_Node_Delete);
    EXPECT_EQ("Sense,Sense", ChildNames(t.pApple));
    EXPECT_TRUE(pPearRefs->HasRefSense(t.pApple->GetID(), pS1->GetID()));
    EXPECT_TRUE(pPlumRefs->HasRefSense(t.pApple->GetID(), pS2->GetID()));
    EXPECT_FALSE(t.pPear->HasChanged());
    // The entry itself, then every referrer: pear once, plum twice (two
    // senses), all of them tried.
    EXPECT_EQ(4, t.controller.nCalls);
    // A refused gate on the entry itself stops before the check.
    t.controller.refused = {t.pApple};
    t.controller.nCalls = 0;
    Run(pS3, ID_Node_Delete);
    EXPECT_EQ(1, t.controller.nCalls);
    EXPECT_EQ(2u, t.pApple->GetNumChildren());
}

TEST_F(EditCommands, DeletingNextToAnErrorNodeReadsTheTextAgain)
{
    tcNode* pMixed = t.Add(t.pApple, ID_MIXED);
    t.AddText(pMixed, L"ab");
    tcNode* pNote = t.Add(pMixed, ID_NOTE);
    t.AddText(pNote, L"n");
    t.AddError(pMixed);
    t.AddText(pMixed, L"cd");
    Run(pNote, ID_Node_Delete);
    // The error and the texts around it were parsed afresh: no element is
    // left, and no error node stands between the runs of text any more.
    EXPECT_EQ(std::string::npos, ChildNames(pMixed).find("Note"));
    EXPECT_EQ(std::string::npos, ChildNames(pMixed).find("!"));
}

TEST_F(EditCommands, DeleteThisOnlyLiftsTheChildrenAndChecksReferrers)
{
    t.Add(t.pApple, ID_NOTE);
    t.Add(t.pApple, ID_NOTE);
    tcNode* pBlock = t.Add(t.pApple, ID_BLOCK);
    tcNode* a = t.Add(pBlock, ID_A);
    tcNode* b = t.Add(pBlock, ID_B);
    t.Add(t.pApple, ID_NOTE);
    // Without a user the command asks nothing and does nothing.
    Run(pBlock, ID_Node_DeleteThisOnly);
    EXPECT_EQ("Note,Note,Block,Note", ChildNames(t.pApple));

    // With a user who switched the question off, it goes ahead unasked.
    g_App.SetNoUserInteraction(false);
    tGetOptions()->AddProperty(tTYPE_STRING, L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", L"0");
    tGetOptions()->SetStringW(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", L"1");
    Run(pBlock, ID_Node_DeleteThisOnly);
    EXPECT_EQ("Note,Note,A,B,Note", ChildNames(t.pApple));
    EXPECT_EQ(2, a->FindOurIndex());
    EXPECT_EQ(3, b->FindOurIndex());
    EXPECT_TRUE(t.pApple->HasChanged());

    // A sense that goes alone leaves no reference to itself behind; its
    // sub-sense stays, and so does plum's reference to it.
    MakeReferences();
    int nAsked = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) {
        ++nAsked;
        return int(wxYES);
    });
    Run(pS1, ID_Node_DeleteThisOnly);
    tPromptSetAnswerer(nullptr);
    EXPECT_EQ(1, nAsked);
    EXPECT_EQ(pS2->GetParent(), t.pApple);
    EXPECT_FALSE(pPearRefs->HasRefEntry(t.pApple->GetID()));
    EXPECT_TRUE(pPlumRefs->HasRefSense(t.pApple->GetID(), pS2->GetID()));
    EXPECT_TRUE(t.pPear->HasChanged());
    tGetOptions()->SetStringW(L"/UserInterface/TreeView", L"DontShowNodeDeleteWarning", L"0");
    g_App.SetNoUserInteraction(true);
}

TEST_F(EditCommands, TextChildDeleteTakesTheFirstTextOnly)
{
    tcNode* pNote = t.Add(t.pApple, ID_NOTE);
    t.AddText(pNote, L"gone");
    Run(pNote, ID_Node_DeleteTextChild);
    EXPECT_EQ(0u, pNote->GetNumChildren());
    // A first child that is no text leaves the node alone.
    tcNode* pMixed = t.Add(t.pApple, ID_MIXED);
    t.Add(pMixed, ID_A);
    t.AddText(pMixed, L"kept");
    Run(pMixed, ID_Node_DeleteCDATAChild);
    EXPECT_EQ("A,'kept'", ChildNames(pMixed));
}

TEST_F(EditCommands, ClipboardRulesFollowNodeKindsAndTheClipboard)
{
    tcNode* pSense = t.AddSense(t.pApple, L"s");
    tcNode* pSub = t.AddSense(pSense, L"sub");
    tcNode* pOther = t.AddSense(t.pPear, L"o");
    tcNode* pText = t.AddText(t.Add(t.pApple, ID_NOTE), L"x");
    struct tsCase
    {
        const char* sWhat;
        tcNode* pNode;
        tcNode* pClip;
        bool bCut, bCopy, bPaste;
    };
    const tsCase aCases[] = {
        {"entry", t.pApple, pOther, false, false, true},
        {"sense, empty clipboard", pSense, nullptr, true, true, false},
        {"sense, clipboard elsewhere", pSense, pOther, true, true, true},
        {"sense onto itself", pSense, pSense, true, true, false},
        {"below the clipboard node", pSub, pSense, true, true, false},
        {"text node", pText, pOther, true, true, false},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        t.doc.CopyNode(c.pClip);
        CEdit* pEdit = Edit(c.pNode);
        EXPECT_EQ(c.bCut, pEdit->MayCut());
        EXPECT_EQ(c.bCopy, pEdit->MayCopy());
        EXPECT_EQ(c.bPaste, pEdit->MayPaste());
    }
}

TEST_F(EditCommands, ReadOnlyUserCopiesButCannotCutPasteOrDelete)
{
    tcNode* pSense = t.AddSense(t.pApple, L"s");
    tcNode* pNote = t.Add(t.pApple, ID_NOTE);
    t.MakeReadOnlyUser();
    CEdit* pEdit = Edit(pSense);
    EXPECT_FALSE(pEdit->MayCut());
    EXPECT_TRUE(pEdit->MayCopy());
    pEdit->HandleCmd(nullptr, ID_Node_Cut, &t.doc);
    EXPECT_EQ(nullptr, t.doc.GetClipboard());
    pEdit->HandleCmd(nullptr, ID_Node_Copy, &t.doc);
    EXPECT_EQ(pSense, t.doc.GetClipboard());
    EXPECT_EQ(1u, t.doc.GetClipType());
    EXPECT_FALSE(Edit(pNote)->MayPaste());
    Run(pNote, ID_Node_Paste);
    Run(pNote, ID_Node_Delete);
    EXPECT_EQ("Sense,Note", ChildNames(t.pApple));
}

TEST_F(EditCommands, NewSenseTakesTheEquivalentAndLeavesARequiredOne)
{
    tcNode* pSense = t.AddSense(t.pApple, L"first");
    tcNode* pTE = pSense->GetChild(0);
    Run(pTE, ID_TE_MakeSense);
    ASSERT_EQ(2u, t.pApple->GetNumChildren());
    tcNode* pNew = t.pApple->GetChild(1);
    EXPECT_EQ(pNew, pTE->GetParent());
    EXPECT_EQ(1u, pNew->GetNumChildren());
    // The old sense needs one equivalent and gets an empty new one.
    ASSERT_EQ(1u, pSense->GetNumChildren());
    EXPECT_NE(pTE, pSense->GetChild(0));
    EXPECT_EQ(ID_TE, pSense->GetChild(0)->GetElementTypeID());

    // A sense outside any entry keeps its equivalent.
    tcNode* pLoose = t.doc.AllocateElementByID(ID_SENSE, true, false);
    tcNode* pLooseTE = t.doc.AllocateElementByID(ID_TE, true, false);
    pLoose->AddChildLast(pLooseTE);
    EXPECT_EQ(nullptr, MakeNewSense(&t.doc, pLoose, pLooseTE));
    EXPECT_EQ(pLoose, pLooseTE->GetParent());
    t.doc.DeleteTreeFromMem(pLoose);
}

TEST_F(EditCommands, NewSenseThatCannotBeMadeLeavesTheOldSenseAsItWas)
{
    tcNode* pSense = t.AddSense(t.pApple, L"only");
    tcNode* pTE = pSense->GetChild(0);
    // No element type of the sense's ID: no new sense can be made.
    t.pSenseType->SetID(55);
    EXPECT_EQ(nullptr, MakeNewSense(&t.doc, pSense, pTE));
    t.pSenseType->SetID(ID_SENSE);
    ASSERT_EQ(1u, pSense->GetNumChildren());
    EXPECT_EQ(pTE, pSense->GetChild(0));
    EXPECT_EQ(1u, t.pApple->GetNumChildren());
}

TEST_F(EditCommands, RugInsertWrapsTheChildrenAndMarksTheEntry)
{
    tcNode* pBlock = t.Add(t.pApple, ID_BLOCK);
    t.Add(pBlock, ID_A);
    t.Add(pBlock, ID_B);
    t.pApple->SetChanged(false, false);
    t.doc.ClearDirty();
    tNodeAddChildRugInsert(pBlock, &t.doc, t.pNoteType);
    ASSERT_EQ("Note", ChildNames(pBlock));
    EXPECT_EQ("A,B", ChildNames(pBlock->GetChild(0)));
    EXPECT_TRUE(t.pApple->HasChanged());
    EXPECT_TRUE(t.doc.IsDirty());
    // Refused by the gate: nothing changes.
    t.controller.refused = {t.pApple};
    tNodeAddChildRugInsert(pBlock, &t.doc, t.pNoteType);
    EXPECT_EQ("Note", ChildNames(pBlock));
}

TEST_F(EditCommands, UnknownIdsAreOnlyLogged)
{
    tcNode* pSense = t.AddSense(t.pApple, L"s");
    Run(pSense, 10266);
    Run(pSense, 10900);
    // A references item without a user opens nothing.
    tcNode* pRefs = t.AddRefs(t.pApple);
    Run(pRefs, ID_Ref_Edit);
    EXPECT_EQ("Sense,References", ChildNames(t.pApple));
}
}

namespace qedit
{
TEST_F(EditCommands, TheDocumentControllersItemCallsReachTheEditItem)
{
    tcNode* pSense = t.AddSense(t.pApple, L"s");
    tInstallEditItemHook();
    CEdit* pEdit = Edit(pSense);
    const tsCommandHooks& hooks = tServiceHooks().Commands;
    ASSERT_TRUE(hooks.fEditItemNode);
    EXPECT_EQ(pSense, hooks.fEditItemNode(pEdit));
    EXPECT_EQ(nullptr, hooks.fEditItemNode(nullptr));
    // Without a section window the command runs without a tree.
    pEdit->HandleCmd(nullptr, ID_Node_Copy, &t.doc);
    EXPECT_EQ(pSense, t.doc.GetClipboard());
    // Only a references item has a double-click command; without a
    // document controller it is not taken.
    EXPECT_FALSE(pEdit->DoDCCmd());
    EXPECT_FALSE(Edit(t.AddRefs(t.pApple))->DoDCCmd());
}
}
