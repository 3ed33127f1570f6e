/*
 * Checks tDoReplaceNode, which swaps a node for one of another element type, along with the
 * neighbouring services that read attributes by name and set visibility in a style set. The
 * fixture adds two element types, Note and Gloss, to the shared export document, and the tests
 * hang Note nodes under the entry "apple" or its first sense and replace them. Besides the
 * resulting tree they watch side effects: the document's dirty flag, the section's
 * m_bRebuildRefCache and the Evt_OutputOrderChanged events. The style tests work on the document's
 * current style set, so its index decides whether anything happens.
 */
#include "vkEventRecorder.h"

#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "services/vkNodeReplace.h"
#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include <gtest/gtest.h>

namespace
{
// An IO that loads nothing but counts the requests and reports success with the entry not deleted,
// so callers carry on with the node as it is.
struct tcCountingIO : tcIO
{
    int nLoads = 0;
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return L"counting"; }
    bool LoadEntry(tcNode*, bool& bDeleted, bool) override
    {
        ++nLoads;
        bDeleted = false;
        return true;
    }
};

class NodeReplace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_App.AppSetDoc(&f.doc);
        tcDTD& dtd = *f.doc.GetDTD();
        // Note and Gloss share the attribute Name and differ in the second one, Note against
        // Comment. That gives one value that can move by name and one that has to find a free
        // place.
        pNote = qtest::AddType(dtd, L"Note", 200, NODE_NODE);
        qtest::AddAttr(pNote, 210, ATTR_CDATA, L"Name");
        qtest::AddAttr(pNote, 211, ATTR_CDATA, L"Note");
        pGloss = qtest::AddType(dtd, L"Gloss", 201, NODE_NODE);
        qtest::AddAttr(pGloss, 212, ATTR_CDATA, L"Name");
        qtest::AddAttr(pGloss, 213, ATTR_CDATA, L"Comment");
        // Gloss goes to the front of the entry's allowed children and Note to the end, so the
        // schema order of a replacement differs from the place where the old node stood.
        f.pEntryElement->AddChildElementAt(0, pGloss, CHILD_ZEROORMORE, 0);
        f.pEntryElement->AddChildElement(pNote, CHILD_ZEROORMORE, 0);
        pApple = f.Find(f.pSection1, L"apple");
    }
    void TearDown() override
    {
        g_App.AppSetIO(nullptr);
        g_App.AppDeleteDoc();
    }
    // Returns a node that has no parent yet; the caller adds it to the tree before replacing it.
    tcNode* NewNote(const wchar_t* sName, const wchar_t* sNote)
    {
        tcNode* p = f.doc.AllocateElement(pNote, true, false);
        p->SetAttributeS(pNote->GetAttribute(0), sName);
        p->SetAttributeS(pNote->GetAttribute(1), sNote);
        return p;
    }
    qtest::tcExportFixture f;
    tcElement *pNote = nullptr, *pGloss = nullptr;
    tcEntry* pApple = nullptr;
};
}

// Name exists in both types and keeps "n1". Note has no namesake in Gloss, so "remark" goes to
// Comment, the attribute still free.
TEST_F(NodeReplace, ValuesGoOverByNameAndTheRestToFreeAttributes)
{
    tcNode* pOld = NewNote(L"n1", L"remark");
    pApple->AddChildLast(pOld);
    tcNode* pNew = tDoReplaceNode(&f.doc, pOld, pGloss);
    ASSERT_TRUE(pNew);
    EXPECT_STREQ(L"n1", pNew->GetAttributeSByName(L"Name"));
    EXPECT_STREQ(L"remark", pNew->GetAttributeSByName(L"Comment"));
    // The parent holds no text, so the schema order puts Gloss first.
    EXPECT_EQ(0, pNew->FindOurIndex());
    EXPECT_EQ(pApple, pNew->GetParent());
    EXPECT_NE(0u, pNew->GetID());
    EXPECT_TRUE(f.doc.IsDirty());
    // The old node, of type 200, must be gone from the parent and not merely have a new sibling.
    EXPECT_EQ(0, pApple->GetNumChildrenOfElementType(200));
}

TEST_F(NodeReplace, UnmatchedValuesPairWithFreeAttributesInSchemaOrder)
{
    // B's definition is made before A's, so that pointer order and schema
    // order differ.
    tcDTD& dtd = *f.doc.GetDTD();
    tcElement* pTwo = qtest::AddType(dtd, L"Two", 202, NODE_NODE);
    auto* pB = new tcAttribute(pTwo);
    pB->SetName(L"B");
    pB->SetID(221);
    auto* pA = new tcAttribute(pTwo);
    pA->SetName(L"A");
    pA->SetID(220);
    // B is appended and A is then inserted at index 0, so the schema order is A, B although B was
    // created first.
    pTwo->AddAttribute(pB);
    pTwo->InsertAttribute(0, pA);
    tcElement* pOne = qtest::AddType(dtd, L"One", 203, NODE_NODE);
    // With a single free attribute just one of the two values can win. Schema order gives "from
    // A"; going by creation would give "from B".
    qtest::AddAttr(pOne, 230, ATTR_CDATA, L"C");
    for (int nRun = 0; nRun < 3; ++nRun)
    {
        tcNode* pOld = f.doc.AllocateElement(pTwo, true, false);
        pOld->SetAttributeS(pA, L"from A");
        pOld->SetAttributeS(pB, L"from B");
        pApple->AddChildLast(pOld);
        tcNode* pNew = tDoReplaceNode(&f.doc, pOld, pOne);
        ASSERT_TRUE(pNew);
        EXPECT_STREQ(L"from A", pNew->GetAttributeSByName(L"C"));
    }
}

// In a parent that allows text, position carries meaning, so the new node must take the old index
// instead of its place in the schema. The sense starts with one child, the old node lands at 1 and
// the text at 2, and after the replacement the count is still 3.
TEST_F(NodeReplace, InATextParentTheNewNodeTakesTheOldIndexAndKeepsEveryChild)
{
    tcNode* pSense = pApple->GetChild(0);
    ASSERT_TRUE(pSense->GetElement()->AllowsPCDATA());
    tcNode* pOld = NewNote(L"x", L"");
    pSense->AddChildLast(pOld);
    tcNode* pTail = f.doc.AllocateTextNode();
    static_cast<tcText*>(pTail)->SetText(L"tail");
    pSense->AddChildLast(pTail);
    // A child the new type does not allow still moves over.
    tcNode* pSub = f.AddSubentry(pOld, L"sub");
    // Cleared just before the call so that the last check sees what the replacement itself did:
    // swapping a Note doesn't touch the cross-reference cache.
    f.pSection1->m_bRebuildRefCache = false;

    tcNode* pNew = tDoReplaceNode(&f.doc, pOld, pGloss);
    ASSERT_TRUE(pNew);
    EXPECT_EQ(1, pNew->FindOurIndex());
    EXPECT_EQ(pTail, pSense->GetChild(2));
    EXPECT_EQ(3u, pSense->GetNumChildren());
    ASSERT_EQ(1u, pNew->GetNumChildren());
    EXPECT_EQ(pSub, pNew->GetChild(0));
    EXPECT_FALSE(f.pSection1->m_bRebuildRefCache);
}

TEST_F(NodeReplace, ReplacingASenseMarksTheCrossReferenceCache)
{
    // Starts from a cleared flag, as in the test above, but here the replaced node is a sense, and
    // that alone has to set it.
    f.pSection1->m_bRebuildRefCache = false;
    tcNode* pSense = pApple->GetChild(0);
    ASSERT_EQ(5u, pSense->GetElementTypeID());
    ASSERT_TRUE(tDoReplaceNode(&f.doc, pSense, pNote));
    EXPECT_TRUE(f.pSection1->m_bRebuildRefCache);
}

TEST_F(NodeReplace, NullArgumentsAndARootChangeNothing)
{
    tcNode* pSense = pApple->GetChild(0);
    EXPECT_EQ(nullptr, tDoReplaceNode(nullptr, pSense, pNote));
    EXPECT_EQ(nullptr, tDoReplaceNode(&f.doc, nullptr, pNote));
    EXPECT_EQ(nullptr, tDoReplaceNode(&f.doc, pSense, nullptr));
    // The root has no parent in which a new node could take its place, so it is turned down like a
    // null argument.
    EXPECT_EQ(nullptr, tDoReplaceNode(&f.doc, f.pRoot, pNote));
    EXPECT_EQ(pApple, pSense->GetParent());
    EXPECT_FALSE(f.doc.IsDirty());
}

// The first read by name must ask the IO for the entry once. The three reads after it add two
// loads, not three, which gives the total of 3. An unknown name and a null name both yield an
// empty string.
TEST_F(NodeReplace, AttributesByNameLoadAnEntryFirst)
{
    tcCountingIO io;
    io.SetDoc(&f.doc);
    g_App.AppSetIO(&io);
    EXPECT_EQ(L"apple", tGetAttributeAsStringByName(pApple, L"LemmaSign").ToStdWstring());
    EXPECT_EQ(1, io.nLoads);
    EXPECT_EQ(L"", tGetAttributeAsStringByName(pApple, L"NoSuchAttribute").ToStdWstring());
    EXPECT_EQ(L"", tGetAttributeAsStringByName(pApple, nullptr).ToStdWstring());
    tcNode* pNote1 = NewNote(L"nm", L"nt");
    pApple->AddChildLast(pNote1);
    EXPECT_EQ(L"nt", tGetAttributeAsStringByName(pNote1, L"Note").ToStdWstring());
    EXPECT_EQ(3, io.nLoads);
}

TEST_F(NodeReplace, VisibilitySettersChangeOnlyTheCurrentStyleSet)
{
    auto* pSecond = new tcStyles(L"Second");
    // The second set gets one visible sense item of its own, which must survive each change made
    // to the current set.
    pSecond->GetOrder()->AddElementOrderChild(f.pEntryElement, f.pSenseElement, true);
    f.doc.AddStyleSet(pSecond);
    ASSERT_EQ(0, f.doc.GetCurrentStyleSet());
    tcOrder* pOrder = f.pStyles->GetOrder();
    // Collects the visibility of the sense element wherever it occurs in the order lists of one
    // style set, so a single comparison covers the lists of all parent types.
    auto senseItems = [&](tcOrder* o) {
        std::vector<bool> a;
        for (unsigned i = 0; i < o->GetNumElements(); ++i)
        {
            tcElementOrderItems* pList = o->GetOrderElementByIndex(i);
            for (unsigned k = 0; k < pList->GetNumOrderItems(); ++k)
            {
                tcOrderItem* pItem = pList->GetOrderItem(k);
                if (pItem->GetType() == ORDER_ELEMENT &&
                    static_cast<tcOrderElement*>(pItem)->GetElement() == f.pSenseElement)
                    a.push_back(pItem->IsVisible());
            }
        }
        return a;
    };
    const size_t nSenseItems = senseItems(pOrder).size();
    ASSERT_GE(nSenseItems, 2u);
    // Serves as an identity alone: its address is passed as the sender and must turn up as p1 of
    // the event.
    int nSender = 0;
    tcEventRecorder rec({&Evt_OutputOrderChanged});

    tToggleElementStyleVisibility(f.pSenseElement, &f.doc, &nSender);
    EXPECT_EQ(std::vector<bool>(nSenseItems, false), senseItems(pOrder));
    EXPECT_EQ(std::vector<bool>{true}, senseItems(pSecond->GetOrder()));
    ASSERT_EQ(1u, rec.aTriggers.size());
    EXPECT_EQ(&nSender, rec.aTriggers[0].p1);
    // Toggling back without a sender changes the items but raises no event, so the recorder stays
    // at one trigger.
    tToggleElementStyleVisibility(f.pSenseElement, &f.doc, nullptr);
    EXPECT_EQ(std::vector<bool>(nSenseItems, true), senseItems(pOrder));
    EXPECT_EQ(1u, rec.aTriggers.size());
    EXPECT_TRUE(f.doc.IsDirty());

    // Only the subentry's list.
    tSetElementStyleVisibility(f.pSubentryElement, f.pSenseElement, &f.doc, false, nullptr);
    const std::vector<bool> a = senseItems(pOrder);
    // Naming a parent limits the change to that parent's list: one sense item is hidden and the
    // remaining nSenseItems - 1 stay visible.
    EXPECT_EQ(nSenseItems - 1, static_cast<size_t>(std::count(a.begin(), a.end(), true)));
    // Without a parent argument the value is set in all lists, including the one already hidden,
    // so it is a plain set and not a toggle.
    tSetElementStyleVisibility(f.pSenseElement, &f.doc, false, nullptr);
    EXPECT_EQ(std::vector<bool>(nSenseItems, false), senseItems(pOrder));

    tSetAttributeStyleVisibility(f.pEntryElement, f.pHom, &f.doc, false, &nSender);
    tcElementOrderItems* pEntryList = pOrder->GetOrderElement(f.pEntryElement);
    tcOrderItem* pHomItem = pEntryList->GetOrderItem(static_cast<unsigned>(pEntryList->FindIndexAttribute(6)));
    EXPECT_FALSE(pHomItem->IsVisible());
    EXPECT_TRUE(pEntryList->GetOrderItem(static_cast<unsigned>(pEntryList->FindIndexAttribute(1)))->IsVisible());
    // The first toggle and this attribute change passed a sender; the calls between them passed
    // null and added nothing.
    EXPECT_EQ(2u, rec.aTriggers.size());
}

TEST_F(NodeReplace, WithoutACurrentStyleSetNothingHappens)
{
    // An index with no style set behind it, like the -1 and the null document further down, must
    // end the call before an event is raised or the document is marked dirty.
    f.doc.SetCurrentStyleSet(5);
    tcEventRecorder rec({&Evt_OutputOrderChanged});
    int nSender = 0;
    tToggleElementStyleVisibility(f.pSenseElement, &f.doc, &nSender);
    tSetAttributeStyleVisibility(f.pEntryElement, f.pHom, &f.doc, false, &nSender);
    EXPECT_TRUE(rec.aTriggers.empty());
    EXPECT_FALSE(f.doc.IsDirty());
    f.doc.SetCurrentStyleSet(-1);
    tToggleElementStyleVisibility(f.pSenseElement, &f.doc, &nSender);
    tToggleElementStyleVisibility(f.pSenseElement, nullptr, &nSender);
    EXPECT_TRUE(rec.aTriggers.empty());
    EXPECT_FALSE(f.doc.IsDirty());
}
