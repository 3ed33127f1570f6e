// Pastes in a real section window: after the paste the tree and the
// attribute rows show the entry as it now is.
#include "../../support/vkSectionFixture.h"

#include "model/vkTextNode.h"
#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditor.h"
#include "tree/Edit.h"
#include "tree/LemmaTree.h"

#include <memory>

namespace
{
std::wstring TextOf(tcNode* pNode)
{
    return pNode && pNode->IsClass(NODE_TEXTNODE) ? static_cast<tcText*>(pNode)->GetTextStr() : std::wstring();
}

// The senses of the entry, in order.
std::vector<tcNode*> Senses(qtest::tcExportFixture& f, tcNode* pEntry)
{
    std::vector<tcNode*> a;
    for (tcNode* c : pEntry->GetChildren())
        if (c->GetElement() == f.pSenseElement)
            a.push_back(c);
    return a;
}

// The attribute row showing the node in an XML editor, or null.
const tsF1Control* XMLRowOf(CAttributes1* p1, tcNode* pNode)
{
    for (int i = 0; i < p1->m_nNumUsedControls; ++i)
    {
        const tsF1Control& row = p1->m_aControls[static_cast<size_t>(i)];
        if (row.pXMLEditor && row.pNode == pNode)
            return &row;
    }
    return nullptr;
}
}

TEST_F(tcSectionTest, PastedTextShowsInTheTreeAndTheAttributeRows)
{
    qtest::tcExportFixture& f = Doc();
    g_App.AppSetDoc(&f.doc);
    const bool bOldNoUser = g_App.GetNoUserInteraction();
    g_App.SetNoUserInteraction(true);
    OpenFrame(std::string(), wxSize(1200, 800));
    CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(1100, 700));
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    f.AddSense(pApple, L" and ripe");
    p->SetSelectedEntry(pApple->GetID(), true);
    p->SetSelectedNode(pApple, false);
    p->RecreateLemmaTree();
    p->RebuildAttributes(false);
    qtest::PumpEvents(50);
    CLemmaTree* pTree = p->m_pTree;
    CAttributes1* p1 = p->m_pAttributes1;
    ASSERT_NE(nullptr, pTree);
    ASSERT_NE(nullptr, p1);

    // The second sense's text goes behind the first one's: the two texts
    // are read back as one, and the first sense is a new node then.
    std::vector<tcNode*> aSenses = Senses(f, pApple);
    ASSERT_EQ(2u, aSenses.size());
    tcNode* pMoved = aSenses[1]->GetChild(0);
    tcNode* pStays = aSenses[0]->GetChild(0);
    std::unique_ptr<CEdit> pCut(tCreateEditForNode(&f.doc, pMoved));
    std::unique_ptr<CEdit> pAt(tCreateEditForNode(&f.doc, pStays));
    pCut->HandleCmd(pTree, ID_Node_Cut, &f.doc);
    pAt->HandleCmd(pTree, ID_Node_PasteAfter, &f.doc);
    qtest::PumpUntil([&] { return !pTree->m_RefreshTimer.IsRunning() && !pTree->IsFrozen(); });
    qtest::PumpEvents(20);

    aSenses = Senses(f, pApple);
    ASSERT_EQ(2u, aSenses.size());
    ASSERT_EQ(1u, aSenses[0]->GetNumChildren());
    EXPECT_EQ(L"a round fruit and ripe", TextOf(aSenses[0]->GetChild(0)));
    EXPECT_EQ(0u, aSenses[1]->GetNumChildren());

    // The tree: one item per sense, the first labelled with the joined text.
    const wxTreeItemId idFirst = pTree->FindItemForNode(aSenses[0]);
    ASSERT_TRUE(idFirst.IsOk());
    EXPECT_NE(wxNOT_FOUND, pTree->GetItemText(idFirst).Find(L"a round fruit and ripe"));
    EXPECT_TRUE(pTree->FindItemForNode(aSenses[1]).IsOk());

    // The attribute rows: the first sense's editor shows the joined text,
    // and no row is left on a node that went away.
    const tsF1Control* pRow = XMLRowOf(p1, aSenses[0]);
    ASSERT_NE(nullptr, pRow);
    EXPECT_TRUE(pRow->pXMLEditor->IsEnabled());
    EXPECT_EQ(L"a round fruit and ripe", pRow->pXMLEditor->GetValue());
    for (int i = 0; i < p1->m_nNumUsedControls; ++i)
    {
        const tsF1Control& row = p1->m_aControls[static_cast<size_t>(i)];
        if (row.pNode)
        {
            EXPECT_TRUE(row.pNode == pApple || pApple->FindDescendant(row.pNode)) << "row " << i;
        }
    }
    CloseSections();
    g_App.AppSetDoc(nullptr);
    g_App.SetNoUserInteraction(bOldNoUser);
}
