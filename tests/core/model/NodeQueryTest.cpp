// Node queries and traversals over one fixture tree.
#include "../../support/NodeTestSupport.h"

#include "model/vkTextNode.h"

#include <gtest/gtest.h>

using namespace qnode;

namespace
{
// root (R 2)
//   e1 (entry, E 4)
//     s1 (S 5)
//       t1 (text)
//     sub (subentry, U 7)
//       s2 (S 5)
//   e2 (entry, E 4)
//     t2 (text)
//     c1 (CDATA)
//     x1 (error)
struct tsQueryTree
{
    // Members are initialised in declaration order, so the DTD has to stay first: AddType fills it
    // while the members below are being built. For the same reason it is destroyed last, after the
    // destructor body has deleted the nodes that use its types.
    tcDTD dtd;
    tcElement* R = AddType(dtd, L"R", 2);
    tcElement* E = AddType(dtd, L"E", 4, NODE_ENTRY);
    tcElement* S = AddType(dtd, L"S", 5);
    tcElement* U = AddType(dtd, L"U", 7, NODE_SUBENTRY);
    tcNode* root = Make(R);
    tcEntry* e1 = Make<tcEntry>(E);
    tcNode* s1 = Make(S);
    tcText* t1 = new tcText(L"one", 3);
    tcSubentry* sub = Make<tcSubentry>(U);
    tcNode* s2 = Make(S);
    tcEntry* e2 = Make<tcEntry>(E);
    tcText* t2 = new tcText(L"two", 3);
    tcCDATA* c1 = new tcCDATA;
    tcErrorNode* x1 = new tcErrorNode;
    tsQueryTree()
    {
        // IDs run in document order: root 1, e1 2, s1 3, sub 4, s2 5, e2 6. The text, CDATA and
        // error nodes get none, which the look-up of ID 0 relies on.
        unsigned int id = 1;
        for (tcNode* p : std::vector<tcNode*>{root, e1, s1, sub, s2, e2})
            p->SetID(id++);
        root->AddChildLast(e1);
        e1->AddChildLast(s1);
        s1->AddChildLast(t1);
        e1->AddChildLast(sub);
        sub->AddChildLast(s2);
        root->AddChildLast(e2);
        e2->AddChildLast(t2);
        e2->AddChildLast(c1);
        e2->AddChildLast(x1);
    }
    // Only root is deleted, since the constructor hung the other nodes below it. A test that
    // detached a node would have to delete it itself.
    ~tsQueryTree() { delete root; }
};

// Counts its calls through the pointer handed to the traversal. Returning true keeps the walk
// going; false would end it.
bool tCountVisit(tcNode*, void* p)
{
    ++*static_cast<int*>(p);
    return true;
}
}

TEST(NodeQuery, ChildQueriesByTypeClassAndKind)
{
    tsQueryTree t;
    EXPECT_EQ(t.e2->GetNumChildrenOfElementType(0), 3); // text, CDATA, error count as ID 0
    EXPECT_TRUE(t.e2->HaveChildrenOfElementType(0));
    EXPECT_FALSE(t.e1->HaveChildrenOfElementType(0));
    // A class type has to match exactly, while a class kind also takes in derived classes. So sub
    // counts as NODE_ENTRY by kind but not by type, and NODE_NODE as a kind fits any node here.
    EXPECT_EQ(t.root->GetNumChildrenOfClassType(NODE_ENTRY), 2);
    EXPECT_EQ(t.e1->GetNumChildrenOfClassKind(NODE_ENTRY), 1); // the subentry
    EXPECT_EQ(t.e1->GetNumChildrenOfClassType(NODE_ENTRY), 0);
    EXPECT_TRUE(t.e1->HaveChildrenOfClassType(NODE_SUBENTRY));
    EXPECT_TRUE(t.e1->HaveChildrenOfClassKind(NODE_NODE));
    // Child indexes count from 0 among the matches only: e1 is match 0 and e2 match 1, so index 2
    // is past the end.
    EXPECT_EQ(t.root->GetNthChildOfElementType(4, 1), t.e2);
    EXPECT_EQ(t.root->GetNthChildOfElementType(4, 2), nullptr);
    EXPECT_EQ(t.root->GetNthChildOfClassType(NODE_ENTRY, -1), nullptr);
    EXPECT_EQ(t.e2->GetNthChildOfClassKind(NODE_NODE, 2), t.x1);
    EXPECT_EQ(t.e2->FindNodeOfClassType(NODE_CDATA), t.c1);
    EXPECT_EQ(t.root->FindNodeOfClassType(NODE_SUBENTRY), nullptr); // children only
}

TEST(NodeQuery, SubtreeQueries)
{
    tsQueryTree t;
    EXPECT_EQ(t.root->GetNumDescendantsOfElementType(0), 0); // typeless nodes never count here
    EXPECT_EQ(t.root->GetNumDescendantsOfElementType(5), 2);
    // By kind these are e1, sub and e2; by exact type sub would drop out.
    EXPECT_EQ(t.root->GetNumDescendantsOfClassKind(NODE_ENTRY), 3);
    // t1 and t2 only: the CDATA node has a class type of its own.
    EXPECT_EQ(t.root->GetNumDescendantsOfClassType(NODE_TEXTNODE), 2);
    // The tree has ten nodes and the start node is not counted.
    EXPECT_EQ(t.root->GetNumDescendants(), 9);
    EXPECT_EQ(t.t1->GetNumDescendants(), 0);
    EXPECT_FALSE(t.t1->HasDescendantsOfElementType(0));
    EXPECT_TRUE(t.s2->HasDescendantsOfElementType(5)); // its own type, no children
    EXPECT_TRUE(t.root->HasDescendantsOfElementType(7));
    EXPECT_FALSE(t.e2->HasDescendantsOfElementType(5));
    EXPECT_TRUE(t.root->HasDescendantsOfClassType(NODE_ERROR));
    EXPECT_TRUE(t.e1->HasDescendantsOfClassKind(NODE_ENTRY));
    EXPECT_FALSE(t.e2->HasDescendantsOfClassKind(NODE_SUBENTRY));
}

TEST(NodeQuery, NthDescendants)
{
    tsQueryTree t;
    // The search by element type includes the start node, so s1 is its own match 0.
    EXPECT_EQ(t.s1->GetNthDescendantOfElementType(5, 0), t.s1);
    EXPECT_EQ(t.root->GetNthDescendantOfElementType(5, 1), t.s2);
    EXPECT_EQ(t.root->GetNthDescendantOfElementType(5, 2), nullptr);
    // A negative index gives the first match here, whereas GetNthChildOfClassType answers null for
    // it.
    EXPECT_EQ(t.root->GetNthDescendantOfClassType(NODE_ENTRY, -1), t.e1);
    EXPECT_EQ(t.root->GetNthDescendantOfClassType(NODE_ENTRY, 1), t.e2);
    // In document order the matches by kind are e1, sub, e2, so index 1 is sub; by type they are
    // e1, e2, so the same index gives e2.
    EXPECT_EQ(t.root->GetNthDescendantOfClassKind(NODE_ENTRY, 1), t.sub);
    const std::vector<tcAttributeDesc> senses{{5, 0}};
    // This query counts matches from 1, unlike its neighbours: s1 is 1 and s2 is 2. Index 0 gives
    // back the start node when that is not itself a match, as for root, and null when it is, as
    // for s1.
    EXPECT_EQ(t.root->GetNthDescendantOfSpecialType(senses, 1), t.s1);
    EXPECT_EQ(t.root->GetNthDescendantOfSpecialType(senses, 2), t.s2);
    EXPECT_EQ(t.root->GetNthDescendantOfSpecialType(senses, 3), nullptr);
    EXPECT_EQ(t.root->GetNthDescendantOfSpecialType(senses, 0), t.root);
    EXPECT_EQ(t.s1->GetNthDescendantOfSpecialType(senses, 0), nullptr);
    EXPECT_EQ(t.root->GetNthDescendantOfSpecialType(senses, -1), nullptr);
    // Here the start node is left out and index 0 is the first node below it. Depth first the
    // order is e1, s1, t1, sub, s2, e2, t2, c1, x1, so sub is 3 and x1 is 8.
    EXPECT_EQ(t.root->GetNthDescendant(0), t.e1);
    EXPECT_EQ(t.root->GetNthDescendant(3), t.sub);
    EXPECT_EQ(t.root->GetNthDescendant(8), t.x1);
    EXPECT_EQ(t.root->GetNthDescendant(9), nullptr);
    EXPECT_EQ(t.t1->GetNthDescendant(0), nullptr);
}

TEST(NodeQuery, AncestryAndLookUps)
{
    tsQueryTree t;
    // A node counts as its own descendant, here and in FindDescendant below.
    EXPECT_TRUE(t.s2->IsDescendantOf(t.s2));
    EXPECT_TRUE(t.s2->IsDescendantOf(t.root));
    EXPECT_FALSE(t.s2->IsDescendantOf(t.e2));
    EXPECT_FALSE(t.s2->IsDescendantOf(nullptr));
    EXPECT_TRUE(t.root->FindDescendant(t.root));
    EXPECT_TRUE(t.root->FindDescendant(t.x1));
    EXPECT_FALSE(t.e1->FindDescendant(t.x1));
    EXPECT_EQ(t.root->FindDescendantByID(5), t.s2);
    EXPECT_EQ(t.root->FindDescendantByID(0), t.t1); // the first node without ID
    EXPECT_EQ(t.root->FindDescendantByID(77), nullptr);
    EXPECT_EQ(t.root->FindDescendantByMemoryAddress(static_cast<long>(reinterpret_cast<intptr_t>(t.c1))), t.c1);
    // A live node outside the tree: its address is valid but belongs to nothing below root, so the
    // look-up must answer null.
    tcNode stranger;
    EXPECT_EQ(t.root->FindDescendantByMemoryAddress(static_cast<long>(reinterpret_cast<intptr_t>(&stranger))),
              nullptr);
}

TEST(NodeQuery, TraversalsAndCollectors)
{
    tsQueryTree t;
    std::vector<tcNode*> a;
    EXPECT_TRUE(t.root->FindDescendantsOfClassKind(NODE_ENTRY, a));
    EXPECT_EQ(a, (std::vector<tcNode*>{t.e1, t.sub, t.e2}));
    a.clear();
    t.root->FindDescendantsOfElementType(0, a); // typeless nodes count as ID 0 here
    EXPECT_EQ(a, (std::vector<tcNode*>{t.t1, t.t2, t.c1, t.x1}));
    // The null entry stands for earlier results, which the collector must keep in front of its
    // own.
    a.assign(1, nullptr);
    t.root->FindDescendantsOfClassType(NODE_TEXTNODE, a); // appends
    EXPECT_EQ(a, (std::vector<tcNode*>{nullptr, t.t1, t.t2}));
    a.clear();
    // The start node is part of the result, although GetNumDescendants answers 0 for the same
    // node.
    t.t1->GetAllDescendants(a);
    EXPECT_EQ(a, std::vector<tcNode*>{t.t1});
    a.clear();
    t.e1->GetAllDescendants(a);
    EXPECT_EQ(a, (std::vector<tcNode*>{t.e1, t.s1, t.t1, t.sub, t.s2}));

    int n = 0;
    EXPECT_TRUE(t.root->ForAllNodes(tCountVisit, &n));
    EXPECT_EQ(n, 10);
    n = 0;
    // The first call returns 1 > 100, which is false, so the walk ends there and reports false.
    EXPECT_FALSE(t.root->ForAllNodes([](tcNode*, void* p) { return ++*static_cast<int*>(p) > 100; }, &n));
    EXPECT_EQ(n, 1); // stopped at the first node, children not visited
    n = 0;
    t.root->ForAllNodesOfElementType(5, tCountVisit, &n);
    EXPECT_EQ(n, 2);
    int m = 0;
    // Both user pointers reach the visitor. n goes on from 2 to 5, and m counts e1, sub and e2.
    // The counters are never 0 after the increment, so the visitor keeps returning true.
    t.root->ForAllNodesOfClassKind(
        NODE_ENTRY, [](tcNode*, void* p1, void* p2) { return ++*static_cast<int*>(p1) && ++*static_cast<int*>(p2); },
        &n, &m);
    EXPECT_EQ(m, 3);
    n = 0;
    t.root->ForAllNodesOfClassType(NODE_CDATA, tCountVisit, &n);
    EXPECT_EQ(n, 1);
}

TEST(NodeQuery, VisitorsMayAppendChildrenThatAreThenVisited)
{
    tsQueryTree t;
    struct tsCtx
    {
        tcElement* S;
        int nVisits = 0;
    } ctx{t.S};
    // The first visit, at s1, appends a new S below it. The walk then meets that child and later
    // s2, which makes three visits. Only the first visit appends; if each one did, every new node
    // would bring another and the walk would not end.
    t.root->ForAllNodesOfElementType(
        5,
        [](tcNode* p, void* c) {
            auto* x = static_cast<tsCtx*>(c);
            if (++x->nVisits == 1)
                p->AddChildLast(Make(x->S));
            return true;
        },
        &ctx);
    EXPECT_EQ(ctx.nVisits, 3);
}
