/*
 * Checks that a node set follows the removal of nodes from a tree through the Evt_NodePostRemove
 * event. A set listens from its construction until Done, and in that time removing a node drops it
 * and its marked descendants. After Done, or while events are suppressed, the set keeps its marks.
 * Each test detaches pEntry, which the fixture then deletes separately.
 */
#include "model/vkNodeSet.h"
#include "model/vkEvent.h"

#include "../../support/NodeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// parent > entry > (sense > grandchild), other
struct tsSetTree
{
    tcDTD dtd;
    tcElement* e = qnode::AddType(dtd, L"n", 100);
    tcNode* pParent = qnode::Make(e);
    tcNode* pEntry = qnode::Make(e);
    tcNode* pSense = qnode::Make(e);
    tcNode* pGrand = qnode::Make(e);
    tcNode* pOther = qnode::Make(e);
    tsSetTree()
    {
        pParent->AddChildLast(pEntry);
        pParent->AddChildLast(pOther);
        pEntry->AddChildLast(pSense);
        pSense->AddChildLast(pGrand);
    }
    // Once detached, pEntry is no longer freed with pParent. A test that left it attached would
    // have it deleted twice.
    ~tsSetTree()
    {
        delete pParent;
        delete pEntry; // detached by the tests
    }
};

TEST(NodeSetTest, RemovingANodeDropsItAndEverythingBelowIt)
{
    tsSetTree t;
    tcNodeSet set;
    EXPECT_TRUE(set.IsListening());
    set.AddNode(t.pEntry);
    set.AddNode(t.pSense);
    set.AddNode(t.pOther);
    t.pEntry->RemoveNode();
    EXPECT_FALSE(set.NodeInSet(t.pEntry));
    EXPECT_FALSE(set.NodeInSet(t.pSense));
    EXPECT_TRUE(set.NodeInSet(t.pOther));
    EXPECT_EQ(1u, set.GetNumNodes());
}

TEST(NodeSetTest, UnmarkedRemovedNodeStillTakesItsMarkedGrandchild)
{
    tsSetTree t;
    tcNodeSet set;
    set.AddNode(t.pGrand);
    t.pEntry->RemoveNode();
    EXPECT_FALSE(set.NodeInSet(t.pGrand));
}

TEST(NodeSetTest, AfterDoneRemovalsNoLongerReachTheSet)
{
    tsSetTree t;
    // The event is shared by the whole process, so handlers are compared with this starting count
    // and not with zero.
    unsigned nHandlers = Evt_NodePostRemove.GetNumHandlers();
    {
        tcNodeSet set;
        EXPECT_EQ(nHandlers + 1, Evt_NodePostRemove.GetNumHandlers());
        set.AddNode(t.pEntry);
        set.AddNode(t.pEntry);
        EXPECT_EQ(1u, set.GetNumNodes());
        EXPECT_FALSE(set.NodeInSet(t.pOther));
        set.Done();
        // A second Done must not take away another handler, just as the second InitNodeList below
        // must not add one.
        set.Done();
        EXPECT_EQ(nHandlers, Evt_NodePostRemove.GetNumHandlers());
        t.pEntry->RemoveNode();
        EXPECT_TRUE(set.NodeInSet(t.pEntry));
        set.InitNodeList();
        set.InitNodeList();
        EXPECT_EQ(nHandlers + 1, Evt_NodePostRemove.GetNumHandlers());
        set.Done();
        // Called directly on a set that has stopped listening, with null and with a real node;
        // neither may disturb the marks.
        set.OnEvent(nullptr);
        set.OnEvent(t.pSense);
        EXPECT_TRUE(set.NodeInSet(t.pEntry));
        set.ClearNodes();
        EXPECT_EQ(0u, set.GetNumNodes());
    }
    // Destroyed after Done: the event was not touched again.
    EXPECT_EQ(nHandlers, Evt_NodePostRemove.GetNumHandlers());
}

TEST(NodeSetTest, SuppressedRemovalsDoNotReachTheSet)
{
    tsSetTree t;
    tcNodeSet set;
    set.AddNode(t.pEntry);
    tDocLoadEventsSuppress();
    t.pEntry->RemoveNode();
    tDocLoadEventsAllow();
    EXPECT_TRUE(set.NodeInSet(t.pEntry));
}
}
