// "ReplaceWith" of the "NodeAction" interface with real section windows: only
// the tree that shows the node selects its replacement. And the node
// commands' insert of a parent element with the program's own start-up.
#include "../../support/vkFrameFixture.h"

#include "../../support/DocTestSupport.h"

#include "commands/vkController.h"
#include "commands/vkNodeCommands.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkHelpers.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"
#include "section/Section.h"
#include "services/vkServiceHooks.h"
#include "tree/LemmaTree.h"

#include <memory>

namespace
{
// Opens a real frame on a document owned by the fixture and compares the node a section window
// reports as selected with the one its tree shows. TearDown goes from users to owner: the frame
// lets go of the document, the global pointer and section list are cleared, and only then is the
// document destroyed. The base class cleans up last, because the frame is still needed for the
// first step.
class ReplaceWithWindow : public tcFrameTest
{
protected:
    void TearDown() override
    {
        if (m_pFrame)
            m_pFrame->OnDocumentChanged(nullptr);
        g_App.AppSetDoc(nullptr);
        g_App.aSections.clear();
        m_pDoc.reset();
        tcFrameTest::TearDown();
    }
    // Asks the tree control itself, since the window's own selected node can already be set while
    // the tree still lags behind. Null means that there is no tree or that nothing is selected in
    // it.
    static tcNode* TreeSelection(CSection* p)
    {
        const wxTreeItemId id = p->m_pTree ? p->m_pTree->GetSelection() : wxTreeItemId();
        return id.IsOk() ? p->m_pTree->GetNodeOfItem(id) : nullptr;
    }
    std::unique_ptr<qdoc::tcTestDoc> m_pDoc;
};
}

TEST_F(ReplaceWithWindow, OnlyTheTreeShowingTheNodeSelectsTheNewOne)
{
    CFrameWindow* pFrame = OpenFrame();
    m_pDoc = std::make_unique<qdoc::tcTestDoc>(true);
    tcDocument* pDoc = &m_pDoc->doc;
    tcEntry* apEntries[2] = {};
    tcNode* apSenses[2] = {};
    const wchar_t* asNames[] = {L"English", L"French"};
    // Both sections get the same shape, one entry with one Sense, so the windows differ only in
    // which nodes they show.
    for (int i = 0; i < 2; ++i)
    {
        tcLanguage* pSection = m_pDoc->pRoot->AddLanguage(asNames[i], 0);
        apEntries[i] = m_pDoc->Entry(i ? L"mot" : L"word");
        apSenses[i] = pDoc->AllocateElementByID(5, true, false);
        apEntries[i]->AddChildLast(apSenses[i]);
        pSection->AddChildLast(apEntries[i]);
    }
    g_App.AppSetDoc(pDoc);
    g_App.aSections.clear();
    pFrame->OnDocumentChanged(pDoc);
    qtest::PumpEvents(20);
    std::vector<CSection*> apWindows;
    for (tiSectionFace* p : CController::GetAllSectionWindows())
        apWindows.push_back(static_cast<CSection*>(p));
    // The loop below indexes the windows like the entries: window 0 must show the English section
    // and window 1 the French one.
    ASSERT_EQ(apWindows.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        CSection* p = apWindows[static_cast<size_t>(i)];
        p->SetSelectedEntry(apEntries[i]->GetID(), true);
        qtest::PumpEvents(50);
        // The tree rebuilds on idle; select once it shows the sense.
        EXPECT_TRUE(qtest::PumpUntil(
            [&] {
                // Selects again on each poll, because a selection made before the tree has been
                // rebuilt does not find the item or is lost with the old ones.
                p->SetSelectedNode(apSenses[i], true);
                p->m_pTree->SelectNode(apSenses[i]);
                return TreeSelection(p) == apSenses[i];
            },
            5000));
    }
    qtest::PumpEvents(50);
    // Window and tree must agree on the old node in both sections first, or the later checks would
    // say nothing about the replacement.
    ASSERT_EQ(apWindows[0]->GetSelectedNode(), apSenses[0]);
    ASSERT_EQ(apWindows[1]->GetSelectedNode(), apSenses[1]);
    EXPECT_EQ(TreeSelection(apWindows[0]), apSenses[0]);
    EXPECT_EQ(TreeSelection(apWindows[1]), apSenses[1]);

    tcInterfaceNodeAction action;
    // The arguments are the node to replace and the DTD element to replace it with, both as raw
    // pointers. The answer is a pointer to the new node, and apSenses[0] is not used after this.
    const tcVariant r = action.ICallMethodNew(
        "ReplaceWith", {tcVariant(static_cast<void*>(apSenses[0])),
                        tcVariant(static_cast<void*>(pDoc->GetDTD()->GetElementByID(8)))});
    ASSERT_EQ(r.GetKind(), tcVariant::KIND_POINTER);
    auto* pNew = static_cast<tcNode*>(r.GetPointer());
    // The tree rebuilds on idle.
    qtest::PumpUntil([&] { return TreeSelection(apWindows[0]) == pNew; }, 5000);
    EXPECT_EQ(apEntries[0]->GetChild(0), pNew);
    EXPECT_EQ(TreeSelection(apWindows[0]), pNew);
    // The second window shows another entry, so its selection has to stay as it was, and its entry
    // must not count as changed.
    EXPECT_EQ(TreeSelection(apWindows[1]), apSenses[1]);
    EXPECT_EQ(apWindows[1]->GetSelectedNode(), apSenses[1]);
    EXPECT_TRUE(apEntries[0]->HasChanged());
    EXPECT_FALSE(apEntries[1]->HasChanged());
}

TEST_F(ReplaceWithWindow, RugInsertWrapsTheChildrenAfterTheFramesStartUp)
{
    // Cleared before the frame opens, so the command can only work if the start-up installs the
    // hook itself; one left by an earlier test would hide its absence.
    tServiceHooks().Commands.fAddChildRugInsert = nullptr;
    CFrameWindow* pFrame = OpenFrame();
    m_pDoc = std::make_unique<qdoc::tcTestDoc>(true);
    tcDocument* pDoc = &m_pDoc->doc;
    tcLanguage* pSection = m_pDoc->pRoot->AddLanguage(L"English", 0);
    tcEntry* pEntry = m_pDoc->Entry(L"word");
    tcNode* apSenses[2] = {pDoc->AllocateElementByID(5, true, false), pDoc->AllocateElementByID(5, true, false)};
    for (tcNode* p : apSenses)
        pEntry->AddChildLast(p);
    pSection->AddChildLast(pEntry);
    g_App.AppSetDoc(pDoc);
    g_App.aSections.clear();
    pFrame->OnDocumentChanged(pDoc);
    qtest::PumpEvents(20);
    // Building the entry may have marked it as changed. The flag is reset so that the last check
    // sees only what the command did.
    pEntry->SetChanged(false, false);

    tcInterfaceNodeCommand commands;
    // This call takes strings: the entry travels as its address in decimal, and the new element is
    // given by name.
    EXPECT_TRUE(commands.ICallMethod("AddChildRugInsert", {tPointerToStringDec(pEntry), L"Sense"}));
    // The entry's two children become one new Sense that holds them in their old order. The
    // pointers compared below show that the nodes themselves were moved and not copied.
    ASSERT_EQ(pEntry->GetNumChildren(), 1u);
    tcNode* pWrap = pEntry->GetChild(0);
    ASSERT_EQ(pWrap->GetNumChildren(), 2u);
    EXPECT_EQ(pWrap->GetChild(0), apSenses[0]);
    EXPECT_EQ(pWrap->GetChild(1), apSenses[1]);
    EXPECT_TRUE(pEntry->HasChanged());
}
