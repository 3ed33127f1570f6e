/*
 * Checks how new nodes get the children their schema requires, how empty branches are pruned, how
 * an element type is added by name, and which attribute counts as a headword. The tests run on a
 * fixture document made the application's current one, extended with a few types whose relations
 * give predictable child counts. Creation is tested from two sides: allocating a whole node from
 * its type, and filling up a node that already exists. Events, edit flags and ID counters show
 * what else a call has touched.
 */
#include "vkEventRecorder.h"

#include "model/vkIDAssigner.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "services/vkElementCreation.h"
#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Types added to a fixture's schema: the sense now needs one or more
// examples; Pair needs X and Y, which both need Z; Loop needs a Loop.
struct tsRequiredTypes
{
    // Plain pointers to types created in the fixture's schema; this struct frees none of them.
    tcElement *pExample, *pPair, *pX, *pY, *pZ, *pLoop;

    explicit tsRequiredTypes(qtest::tcExportFixture& f)
    {
        tcDTD& dtd = *f.doc.GetDTD();
        pExample = qtest::AddType(dtd, L"Example", 101, NODE_NODE);
        pPair = qtest::AddType(dtd, L"Pair", 102, NODE_NODE);
        pX = qtest::AddType(dtd, L"X", 103, NODE_NODE);
        pY = qtest::AddType(dtd, L"Y", 104, NODE_NODE);
        pZ = qtest::AddType(dtd, L"Z", 105, NODE_NODE);
        pLoop = qtest::AddType(dtd, L"Loop", 106, NODE_NODE);
        // Relations are added in the order the tests rely on: X before Y under Pair decides which
        // of the two receives the Z.
        f.pSenseElement->AddChildElement(pExample, CHILD_ONEORMORE, 0);
        // Type 5 is the sense, which the entry already relates to, so that relation is tightened
        // instead of a second one being added. Left optional, it would create no sense in a new
        // entry.
        f.pEntryElement->SetChildRelationship(f.pEntryElement->GetChildIndexByID(5), CHILD_ONE);
        pPair->AddChildElement(pX, CHILD_ONE, 0);
        pPair->AddChildElement(pY, CHILD_ONE, 0);
        // Z is optional directly under Pair but required under X and Y, so one type serves both
        // kinds of check.
        pPair->AddChildElement(pZ, CHILD_ZEROORMORE, 0);
        pX->AddChildElement(pZ, CHILD_ONE, 0);
        pY->AddChildElement(pZ, CHILD_ONE, 0);
        // A type that requires itself would be created without end if creation did not remember
        // the types it has handled.
        pLoop->AddChildElement(pLoop, CHILD_ONE, 0);
        f.pEntryElement->AddChildElement(pPair, CHILD_ZEROORMORE, 0);
    }
};

class ElementCreation : public ::testing::Test
{
protected:
    void SetUp() override { g_App.AppSetDoc(&f.doc); }
    void TearDown() override { g_App.AppDeleteDoc(); }
    qtest::tcExportFixture f;
    // Members are built in declaration order, so f has to stay above t, whose constructor changes
    // the schema of f.
    tsRequiredTypes t{f};
};

// Counts direct children only: a Z below X does not show up in the count for the Pair above it.
int Count(tcNode* p, unsigned id) { return p->GetNumChildrenOfElementType(id); }
}

TEST_F(ElementCreation, ANewEntryGetsOneSenseHoldingOneExample)
{
    // The node is never attached to a tree, so the test owns it and has to free it.
    std::unique_ptr<tcNode> pEntry(AllocateElementHelper(f.pEntryElement, &f.doc));
    ASSERT_TRUE(pEntry);
    ASSERT_EQ(1u, pEntry->GetNumChildren());
    tcNode* pSense = pEntry->GetChild(0);
    EXPECT_EQ(5u, pSense->GetElementTypeID());
    ASSERT_EQ(1u, pSense->GetNumChildren());
    EXPECT_EQ(101u, pSense->GetChild(0)->GetElementTypeID());
    EXPECT_NE(0u, pSense->GetID());
    // Parent and child each draw an ID of their own.
    EXPECT_NE(pSense->GetID(), pSense->GetChild(0)->GetID());
    // Optional relations never create children.
    EXPECT_EQ(0, Count(pEntry.get(), 9));
    EXPECT_EQ(0, Count(pEntry.get(), 102));

    // Allocation by type ID fills in required children as well: the sense, type 5, comes with its
    // example, type 101.
    std::unique_ptr<tcNode> pByID(AllocateElementByIDHelper(5, &f.doc));
    ASSERT_TRUE(pByID);
    EXPECT_EQ(1, Count(pByID.get(), 101));
    // An unknown type ID, a null type and a null document all give null.
    EXPECT_EQ(nullptr, AllocateElementByIDHelper(9999, &f.doc));
    EXPECT_EQ(nullptr, AllocateElementHelper(nullptr, &f.doc));
    EXPECT_EQ(nullptr, AllocateElementHelper(f.pEntryElement, nullptr));
}

TEST_F(ElementCreation, ATypeIsAddedOncePerOperation)
{
    std::unique_ptr<tcNode> pPair(AllocateElementHelper(t.pPair, &f.doc));
    ASSERT_TRUE(pPair);
    // X and Y are required and Pair's own Z is optional, hence two children and not three.
    ASSERT_EQ(2u, pPair->GetNumChildren());
    tcNode* pX = pPair->GetNthChildOfElementType(103, 0);
    tcNode* pY = pPair->GetNthChildOfElementType(104, 0);
    ASSERT_TRUE(pX && pY);
    // X, first in schema order, takes Z; Z is then handled for Y.
    EXPECT_EQ(1, Count(pX, 105));
    EXPECT_EQ(0, Count(pY, 105));
    EXPECT_EQ(0, Count(pPair.get(), 105));

    std::unique_ptr<tcNode> pLoop(AllocateElementHelper(t.pLoop, &f.doc));
    ASSERT_EQ(1u, pLoop->GetNumChildren());
    // The outer Loop gets one inner Loop. The type then counts as handled, so the inner one stays
    // empty and the recursion ends.
    EXPECT_EQ(0u, pLoop->GetChild(0)->GetNumChildren());
}

TEST_F(ElementCreation, AnExistingChildPreventsASecondAndMarkingAnnouncesTheEntry)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // AllocateElement does not add required children, so this Pair starts out with just the X
    // added by hand below.
    tcNode* pPair = f.doc.AllocateElement(t.pPair, true, false);
    pApple->AddChildLast(pPair);
    pPair->AddChildLast(f.doc.AllocateElement(t.pX, true, false));
    // Building the tree by hand may set edit flags; clearing them ties the later HasChanged check
    // to the call under test.
    pApple->ClearEditedFlags();
    tcEventRecorder rec({&Evt_EntryChanged});
    AutoAddRequiredChildren(pPair, true);
    EXPECT_EQ(1, Count(pPair, 103));
    EXPECT_EQ(1, Count(pPair, 104));
    // The existing X is not on the handled list, so the new Y gets its Z.
    EXPECT_EQ(1, Count(pPair->GetNthChildOfElementType(104, 0), 105));
    EXPECT_EQ(0, Count(pPair->GetNthChildOfElementType(103, 0), 105));
    EXPECT_TRUE(pApple->HasChanged());
    // Two nodes were added, Y and its Z, and two events are expected; the first carries the entry,
    // not the Pair, in p2.
    ASSERT_EQ(2u, rec.aTriggers.size());
    EXPECT_EQ(pApple, rec.aTriggers[0].p2);

    // X and Y are now both present, so nothing is added or announced. The older X still lacks its
    // Z: a child that was already there is not filled in.
    AutoAddRequiredChildren(pPair, true);
    EXPECT_EQ(2u, rec.aTriggers.size());
}

TEST_F(ElementCreation, OneRequiredChildFollowsTheRelationOfTheNodesType)
{
    tcNode* pPair = f.doc.AllocateElement(t.pPair, true, false);
    f.Find(f.pSection1, L"apple")->AddChildLast(pPair);
    // No relation from Pair to Loop: nothing.
    AutoAddRequiredChild(pPair, t.pLoop);
    EXPECT_EQ(0u, pPair->GetNumChildren());
    // Optional relation: nothing.
    AutoAddRequiredChild(pPair, t.pZ);
    EXPECT_EQ(0u, pPair->GetNumChildren());
    // Only the requested type is created, together with its own required Z. X stays absent
    // although Pair requires it too.
    AutoAddRequiredChild(pPair, t.pY);
    ASSERT_EQ(1u, pPair->GetNumChildren());
    EXPECT_EQ(1, Count(pPair->GetChild(0), 105));
    EXPECT_EQ(0, Count(pPair, 103));
}

TEST_F(ElementCreation, ChildrenTakeTheirIDsFromTheNodesOwnDocument)
{
    // The current document is another one with the same numbering, as in
    // compare and merge.
    qtest::tcExportFixture other;
    tsRequiredTypes otherTypes(other);
    tcEntry* pOtherApple = other.Find(other.pSection1, L"apple");
    tcNode* pPair = other.doc.AllocateElement(otherTypes.pPair, true, false);
    pOtherApple->AddChildLast(pPair);
    const unsigned nCurrentNext = f.doc.GetIDAssigner()->GetNextID();
    const unsigned nOtherNext = other.doc.GetIDAssigner()->GetNextID();
    AutoAddRequiredChildren(pPair);
    ASSERT_EQ(2u, pPair->GetNumChildren());
    EXPECT_EQ(nCurrentNext, f.doc.GetIDAssigner()->GetNextID());
    // Three IDs are used, for X, Y and the single Z. X is created first and so takes the first
    // free one.
    EXPECT_EQ(nOtherNext + 3, other.doc.GetIDAssigner()->GetNextID());
    EXPECT_EQ(nOtherNext, pPair->GetChild(0)->GetID());

    // A detached node of another schema gets nothing from the current
    // document.
    std::unique_ptr<tcNode> pLoose(other.doc.AllocateElement(otherTypes.pPair, true, false));
    AutoAddRequiredChildren(pLoose.get());
    EXPECT_EQ(0u, pLoose->GetNumChildren());
    EXPECT_EQ(nCurrentNext, f.doc.GetIDAssigner()->GetNextID());
}

TEST_F(ElementCreation, PruningRemovesEmptyLeavesAndTheParentsThatBecomeEmpty)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcNode* pPair = f.doc.AllocateElement(t.pPair, true, false);
    pApple->AddChildLast(pPair);
    tcNode* pX = f.doc.AllocateElement(t.pX, true, false);
    pPair->AddChildLast(pX);
    pX->AddChildLast(f.doc.AllocateElement(t.pZ, true, false));
    tcNode* pY = f.doc.AllocateElement(t.pY, true, false);
    pPair->AddChildLast(pY);
    tcNode* pText = f.doc.AllocateTextNode();
    static_cast<tcText*>(pText)->SetText(L"kept");
    pY->AddChildLast(pText);

    // Z is an empty leaf and goes; that leaves X empty, so X goes too. Y stays because it holds
    // text, and so does the Pair above it.
    tPruneEmptyNodeBranches(&f.doc, pPair);
    ASSERT_EQ(1u, pPair->GetNumChildren());
    EXPECT_EQ(pY, pPair->GetChild(0));
    EXPECT_EQ(pPair, pApple->GetChild(pApple->FindIndex(pPair))) ;

    pY->RemoveChild(pText);
    // RemoveChild only detaches the node, so the test has to free it.
    delete pText;
    const unsigned nBefore = pApple->GetNumChildren();
    // Without its text Y is empty, and then so is the Pair. The starting node itself can therefore
    // be removed from its parent.
    tPruneEmptyNodeBranches(&f.doc, pPair);
    EXPECT_EQ(nBefore - 1, pApple->GetNumChildren());
    // After the pruning pPair serves only as a pointer value to search for; it must not be read.
    EXPECT_EQ(-1, pApple->FindIndex(pPair));
}

TEST_F(ElementCreation, AddingAnElementTypeByName)
{
    tcEventRecorder rec({&Evt_DTDStructureHasChanged, &Evt_ElementAdded});
    // An existing name returns the existing type. Nothing is announced and the document stays
    // clean, even with true as the last argument.
    EXPECT_EQ(f.pSenseElement, tAddElement(&f.doc, L"Sense", true));
    EXPECT_TRUE(rec.aTriggers.empty());
    EXPECT_FALSE(f.doc.IsDirty());

    const unsigned nNextID = f.doc.GetDTD()->GetNextTypeID();
    // With false the new type is announced but the document is not marked dirty; the call with
    // true further down does mark it.
    tcElement* pNew = tAddElement(&f.doc, L"Etymology", false);
    ASSERT_TRUE(pNew);
    EXPECT_EQ(nNextID, pNew->GetID());
    EXPECT_EQ(nNextID + 1, f.doc.GetDTD()->GetNextTypeID());
    EXPECT_EQ(NODE_NODE, pNew->GetClass());
    EXPECT_EQ(0u, pNew->GetFlags());
    EXPECT_EQ(1u, rec.Count(&Evt_DTDStructureHasChanged));
    EXPECT_FALSE(f.doc.IsDirty());
    // A new type gets its style entry at once, with a comma as the text between items and no font
    // name.
    tcStyleElement* pStyle = f.pStyles->FindElementStyle(pNew);
    ASSERT_TRUE(pStyle);
    EXPECT_EQ(L",", pStyle->sBetween);
    EXPECT_EQ(L"", pStyle->sFont);
    EXPECT_EQ(-1.0f, pStyle->fSize);
    EXPECT_EQ(-1, pStyle->nB);

    tAddElement(&f.doc, L"Usage", true);
    EXPECT_TRUE(f.doc.IsDirty());
    EXPECT_EQ(nullptr, tAddElement(nullptr, L"X", true));
}

TEST_F(ElementCreation, TheHeadwordIsAttributeOneOfAnEntry)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    EXPECT_TRUE(tIsHeadword(pApple, f.pLemma));
    EXPECT_FALSE(tIsHeadword(pApple, f.pHom));
    tcAttribute* pSubHead = f.pSubHeadword;
    tcNode* pSub = f.AddSubentry(pApple, L"apple pie");
    // The subentry's own head attribute does not count, since the node is not an entry.
    EXPECT_FALSE(tIsHeadword(pSub, pSubHead));
    EXPECT_FALSE(tIsHeadword(nullptr, f.pLemma));
}
