// The node tree: class information, child operations, ordered insertion and
// its event order, moves, index look-ups, entries.
#include "../../support/NodeTestSupport.h"

#include "foundation/vkPaths.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace qnode;

namespace
{
// A parent type P with child relations A, B, C (IDs 1 to 3); D has no
// relation under P.
struct tsSchema
{
    // dtd must stay the first member: the initialisers below run in declaration order, and each
    // AddType call registers its type with dtd, so dtd has to be constructed by then.
    tcDTD dtd;
    tcElement* P = AddType(dtd, L"P", 100);
    tcElement* A = AddType(dtd, L"A", 1);
    tcElement* B = AddType(dtd, L"B", 2);
    tcElement* C = AddType(dtd, L"C", 3);
    tcElement* D = AddType(dtd, L"D", 4);
    tsSchema()
    {
        // The order of these three calls is the order that ordered insertion enforces: A is
        // relation 0, B is relation 1, C is relation 2. Swapping two of them would change most
        // expected strings below.
        P->AddChildElement(A, CHILD_ZEROORMORE, 0);
        P->AddChildElement(B, CHILD_ZEROORMORE, 0);
        P->AddChildElement(C, CHILD_ZEROORMORE, 0);
    }
    tcElement* Type(char c)
    {
        switch (c)
        {
        case 'A': return A;
        case 'B': return B;
        case 'C': return C;
        case 'D': return D;
        default: return nullptr;
        }
    }
    // Children from letters; 't' is a text node.
    tcNode* Parent(const std::string& sChildren)
    {
        // Children go in with AddChildLast, which does not look at the relations, so a test can
        // start from a list the schema would not produce, such as "CA" or "AtC". The caller owns
        // the returned parent and deletes just that; the children go with it.
        tcNode* p = Make(P);
        for (char c : sChildren)
            p->AddChildLast(c == 't' ? static_cast<tcNode*>(new tcText(L"x", 1)) : Make(Type(c)));
        return p;
    }
};

// Gives one character per place, so a whole child list can be compared as a string: '_' for an
// empty place, 't' for a child without element type, otherwise the first letter of the type name.
// The null test has to come first, as SetChildAt can leave empty places in the list.
std::string Letters(const tcNode* p)
{
    std::string s;
    for (const tcNode* c : p->GetChildren())
        s += !c ? '_' : c->GetElement() ? static_cast<char>(c->GetElementName()[0]) : 't';
    return s;
}

// The placement as the definition states it: the new type first, moved
// one place at a time until the whole sequence conforms.
int tReferencePlace(const tcElement* pParent, const std::vector<tcElement*>& aChildren, tcElement* pNew)
{
    std::vector<tcElement*> a;
    a.push_back(pNew);
    a.insert(a.end(), aChildren.begin(), aChildren.end());
    const int n = static_cast<int>(a.size());
    const int k = static_cast<int>(pParent->GetNumChildren());
    for (int p = 0; p < n; ++p)
    {
        // A place conforms when the count of leading children in order reaches the full length n.
        // For AAC and a new B the tries are BAAC (count 1), ABAC (count 2) and AABC (count 4 = n),
        // so p is 2. A null entry, which stands for a text child, matches no relation, so the
        // count stops there and the loop ends with -1.
        if (FindChildElementInChildNodes(k, pParent, &a) == n)
        {
            // The first conforming place may lie before children of the same type, and the new
            // node belongs after that run. For ABC and a new B, ABBC already conforms at p = 1;
            // aChildren[1] is a B, so p moves on to 2.
            while (p < static_cast<int>(aChildren.size()) && aChildren[p] == pNew)
                ++p;
            return p;
        }
        // The swap carries the new type one place to the right and leaves the order of the
        // existing children among themselves as it was. In the last round there is no neighbour
        // left to swap with.
        if (p + 1 < n)
            std::swap(a[p], a[p + 1]);
    }
    return -1;
}
}

// IsClass asks for the exact number, IsKindOfClass also accepts the numbers of base classes.
// tcElementNode answers just like tcNode, and tcCDATA is no kind of 13, the number of tcText.
TEST(NodeClass, EachClassAnswersItsNumberKindsAndName)
{
    struct tsRow
    {
        tcNode* pNode;
        int nType;
        std::vector<int> aKinds;
        const wchar_t* sName;
    } rows[] = {
        {new tcNode, 0, {0}, L"NODE_NODE"},
        {new tcElementNode, 0, {0}, L"NODE_NODE"},
        {new tcEntry, 4, {0, 4}, L"NODE_ENTRY"},
        {new tcSubentry, 7, {0, 4, 7}, L"NODE_SUBENTRY"},
        {new tcText, 13, {0, 13}, L"NODE_TEXTNODE"},
        {new tcErrorNode, 14, {0, 14}, L"NODE_ERROR"},
        {new tcCDATA, 15, {0, 15}, L"NODE_CDATA"},
    };
    for (tsRow& r : rows)
    {
        SCOPED_TRACE(r.sName);
        EXPECT_EQ(r.pNode->GetClassType(), r.nType);
        EXPECT_TRUE(r.pNode->IsClass(r.nType));
        EXPECT_STREQ(r.pNode->GetClassName(), r.sName);
        // The loop runs over all numbers from 0 to 16, not just those listed, so a class that
        // claims a kind too many fails as well. For tcSubentry, 0, 4 and 7 must answer true and
        // the other 14 numbers false.
        for (int k = 0; k <= 16; ++k)
            EXPECT_EQ(r.pNode->IsKindOfClass(k), std::find(r.aKinds.begin(), r.aKinds.end(), k) != r.aKinds.end())
                << k;
        delete r.pNode;
    }
}

TEST(NodeClass, NamesComeFromTheElementTypeOrSayNoType)
{
    tsSchema s;
    tcNode* p = Make(s.A);
    EXPECT_STREQ(p->GetElementName(), L"A");
    EXPECT_EQ(p->GetName8(), "A");
    EXPECT_EQ(p->GetElementTypeID(), 1u);
    // A node without element type still answers each question: a placeholder name, ID 0 and no
    // DTD. Callers can therefore print or compare the name without testing for a type first.
    tcNode bare;
    EXPECT_STREQ(bare.GetElementName(), L"(NO_TYPE)");
    EXPECT_EQ(bare.GetElementTypeID(), 0u);
    EXPECT_EQ(bare.GetDTD(), nullptr);
    p->AddChildLast(new tcText(L"t", 1));
    EXPECT_EQ(p->GetChild(0)->GetDTD(), &s.dtd); // through the parent
    delete p;
}

TEST(NodeChildren, OrderedInsertionTable)
{
    struct tsRow
    {
        const char* sChildren;
        char cNew;
        bool bPCDATA;
        int nPos;
        const char* sAfter;
        // The event order shows which path was taken. When a conforming place is found,
        // renumbering is requested before NodeInserted fires; when the node is merely appended,
        // NodeInserted comes first; when the parent allows text, no renumbering is requested at
        // all.
        std::vector<std::wstring> aEvents;
    } rows[] = {
        // into an empty node the first place conforms
        {"", 'A', false, 0, "A", {L"Renumber", L"NodeInserted"}},
        // places 0 and 1 fail (an A would follow the B)
        {"AAC", 'B', false, 2, "AABC", {L"Renumber", L"NodeInserted"}},
        // the new B goes after the run of Bs
        {"ABC", 'B', false, 2, "ABBC", {L"Renumber", L"NodeInserted"}},
        {"ABBBC", 'B', false, 4, "ABBBBC", {L"Renumber", L"NodeInserted"}},
        {"C", 'A', false, 0, "AC", {L"Renumber", L"NodeInserted"}},
        {"AB", 'C', false, 2, "ABC", {L"Renumber", L"NodeInserted"}},
        // a text child matches no relation: no place conforms, append
        {"AtC", 'B', false, 3, "AtCB", {L"NodeInserted", L"Renumber"}},
        // out of order already: no place conforms
        {"CA", 'B', false, 2, "CAB", {L"NodeInserted", L"Renumber"}},
        // a type without relation is appended and renumbered
        {"AB", 'D', false, 2, "ABD", {L"NodeInserted", L"Renumber"}},
        // a parent that allows text appends and does not renumber
        {"C", 'A', true, 1, "CA", {L"NodeInserted"}},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(std::string(r.sChildren) + " + " + r.cNew);
        tsSchema s;
        s.P->SetAllowPCDATA(r.bPCDATA);
        tcNode* p = s.Parent(r.sChildren);
        tcNode* c = Make(s.Type(r.cNew));
        // The log starts after the parent has been built, otherwise the NodeInserted events of the
        // starting children would be in the list that is compared below.
        tcNodeEventLog log;
        EXPECT_EQ(p->AddChildOrdered(c), r.nPos);
        EXPECT_EQ(Letters(p), r.sAfter);
        EXPECT_EQ(log.Names(), r.aEvents);
        EXPECT_EQ(c->GetParent(), p);
        // The returned position has to be usable as an index at once, also when the node was
        // appended because no place conformed.
        EXPECT_EQ(p->GetChild(r.nPos), c);
        delete p;
    }
}

TEST(NodeChildren, OrderedInsertionFindsTheSamePlaceAsTryingEveryPosition)
{
    // Random schemas (relations may repeat a type) and random children.
    std::mt19937 rng(7);
    // The generator has a fixed seed, so each run draws the same schemas and children, and the
    // round number printed on a failure is enough to find the case again.
    for (int round = 0; round < 3000; ++round)
    {
        tcDTD dtd;
        tcElement* P = AddType(dtd, L"P", 100);
        std::vector<tcElement*> types;
        for (unsigned int i = 0; i < 4; ++i)
            types.push_back(AddType(dtd, L"T", i + 1));
        // One to five relations are drawn over four types. With five of them at least one type
        // must occur twice, and then a child of that type can match an earlier or a later
        // relation, which the plain A, B, C schema never shows.
        const int m = 1 + static_cast<int>(rng() % 5);
        for (int r = 0; r < m; ++r)
            P->AddChildElement(types[rng() % 4], CHILD_ZEROORMORE, 0);
        tcNode* parent = Make(P);
        std::vector<tcElement*> kids;
        const int n = static_cast<int>(rng() % 10);
        for (int i = 0; i < n; ++i)
        {
            // About one child in eight becomes a text node. kids records it as null, so that kids
            // and the real child list stay parallel, place by place, for the reference
            // calculation.
            tcElement* t = (rng() % 8 == 0) ? nullptr : types[rng() % 4];
            kids.push_back(t);
            parent->AddChildLast(t ? static_cast<tcNode*>(Make(t)) : new tcText(L"x", 1));
        }
        tcElement* x = types[rng() % 4];
        // A type that was not drawn into any relation has no ordered place, and the table above
        // covers that case with D. The round is dropped, and the parent has to be deleted here
        // since the end of the loop body is not reached.
        if (P->GetChildIndexByID(x->GetID()) < 0)
        {
            delete parent;
            continue;
        }
        int nExpected = tReferencePlace(P, kids, x);
        // When no place conforms the node is expected at the end, and its index there is the
        // number of children before the insertion.
        if (nExpected < 0)
            nExpected = n;
        ASSERT_EQ(parent->AddChildOrdered(Make(x)), nExpected) << "round " << round;
        delete parent;
    }
}

// The count stops at the first child that cannot follow the ones before it. In ACB the B at index
// 2 comes after relation C, so the result is 2; in AtC the text child at index 1 matches nothing,
// so it is 1. The argument limits how many of the parent's relations are considered.
TEST(NodeChildren, ConformanceCountIsTheFirstChildOutOfOrder)
{
    tsSchema s;
    struct
    {
        const char* sChildren;
        int nCount;
    } rows[] = {{"", 0}, {"ABC", 3}, {"AABBC", 5}, {"ACB", 2}, {"AtC", 1}, {"D", 0}, {"BA", 1}};
    for (auto& r : rows)
    {
        tcNode* p = s.Parent(r.sChildren);
        EXPECT_EQ(p->FindChildElementInChildNodes(3), r.nCount) << r.sChildren;
        delete p;
    }
    tcNode* p = s.Parent("AB");
    EXPECT_EQ(p->FindChildElementInChildNodes(0), 0);
    EXPECT_EQ(p->FindChildElementInChildNodes(1), 1); // only relation A counts
    delete p;
}

TEST(NodeChildren, InsertChildOutsideTheListAppends)
{
    tsSchema s;
    tcNode* p = s.Parent("AB");
    // Position -1 appends, giving ABC. Position 3 then equals the number of children and gives
    // ABCD, and position 0 puts the B in front. InsertChild ignores the relations, so D is
    // accepted too.
    p->InsertChild(-1, Make(s.C));
    p->InsertChild(3, Make(s.D));
    p->InsertChild(0, Make(s.B));
    EXPECT_EQ(Letters(p), "BABCD");
    delete p;
}

TEST(NodeChildren, MoveChildFiresRemovalThenInsertion)
{
    tsSchema s;
    tcNode* p = s.Parent("ABC");
    tcNode* a = p->GetChild(0);
    tcNodeEventLog log;
    // Refused moves return false before any event fires: the same place twice, a negative source,
    // and a source or target equal to the number of children, as valid places here run from 0 to
    // 2.
    EXPECT_FALSE(p->MoveChild(1, 1));
    EXPECT_FALSE(p->MoveChild(-1, 1));
    EXPECT_FALSE(p->MoveChild(0, 3));
    EXPECT_FALSE(p->MoveChild(3, 0));
    EXPECT_TRUE(log.m_aCalls.empty());
    EXPECT_EQ(Letters(p), "ABC");
    // The target index counts in the list after the node has been taken out. From ABC, removing
    // place 0 leaves BC, and inserting at 2 gives BCA.
    EXPECT_TRUE(p->MoveChild(0, 2));
    EXPECT_EQ(Letters(p), "BCA");
    EXPECT_EQ(log.Names(), (std::vector<std::wstring>{L"NodeRemoved", L"NodePostRemove", L"NodeInserted"}));
    EXPECT_EQ(a->GetParent(), p);
    delete p;
}

TEST(NodeChildren, RemovalEventsSeeTheChildBeforeAndAfter)
{
    tsSchema s;
    tcNode* p = s.Parent("AB");
    tcNode* b = p->GetChild(1);
    // The event log keeps only names and pointers, not the state of the tree at the moment of the
    // event. This handler therefore looks up the child's index and parent while each event is
    // being delivered.
    struct tsSeen
    {
        tcNode* pChild;
        std::vector<std::pair<int, tcNode*>> a; // index in parent, parent
    } seen{b, {}};
    // The lambda captures nothing, so it can be passed as a plain function pointer. Its state
    // arrives through ctx, and p1 is the parent that the child is leaving.
    auto h = [](tcEvent*, void* ctx, void* p1, void*) {
        auto* s = static_cast<tsSeen*>(ctx);
        s->a.push_back({static_cast<tcNode*>(p1)->FindIndex(s->pChild), s->pChild->GetParent()});
    };
    Evt_NodeRemoved.AddHandler(&seen, h);
    Evt_NodePostRemove.AddHandler(&seen, h);
    p->RemoveChild(b);
    // The events are global while seen is a local variable, so both handlers must go before the
    // function can return. That is why this stands ahead of the ASSERT below, which leaves the
    // function when it fails.
    Evt_NodeRemoved.RemoveHandler(&seen);
    Evt_NodePostRemove.RemoveHandler(&seen);
    ASSERT_EQ(seen.a.size(), 2u);
    // At NodeRemoved the child is still at index 1 with its parent set, so a handler can see where
    // it was. At NodePostRemove it has left the list and has no parent.
    EXPECT_EQ(seen.a[0], std::make_pair(1, p));
    EXPECT_EQ(seen.a[1], std::make_pair(-1, static_cast<tcNode*>(nullptr)));
    // RemoveChild only detaches: the node now belongs to the caller, and deleting p would no
    // longer free it.
    delete b;
    tcNodeEventLog log;
    p->RemoveChild(nullptr);
    p->RemoveChildByIndex(5);
    tcNode other;
    p->RemoveChild(&other);
    EXPECT_TRUE(log.m_aCalls.empty());
    delete p;
}

TEST(NodeChildren, ReorderKeepsAnOrderedListAndFiresOneInsertionPerChild)
{
    tsSchema s;
    tcNode* p = s.Parent("AABC");
    tcNodeEventLog log;
    p->ReorderChildren();
    EXPECT_EQ(Letters(p), "AABC");
    // Reordering puts the children back one by one and announces each as inserted, even if the
    // order was already right, but it announces no removal. A listener that counts insertions
    // against removals would drift here.
    EXPECT_EQ(log.Count(L"NodeInserted"), 4);
    EXPECT_EQ(log.Count(L"NodeRemoved"), 0);
    EXPECT_EQ(log.Count(L"NodePostRemove"), 0);
    delete p;
    tcNode* q = s.Parent("CBAB");
    q->ReorderChildren();
    EXPECT_EQ(Letters(q), "ABBC");
    for (tcNode* c : q->GetChildren())
        EXPECT_EQ(c->GetParent(), q);
    delete q;
}

TEST(NodeChildren, DestroyingDetachesFromTheParentButDeletingChildrenIsSilent)
{
    tsSchema s;
    tcNode* p = s.Parent("ABC");
    tcNode* b = p->GetChild(1);
    tcNodeEventLog log;
    // A child deleted directly takes itself out of its parent, with both removal events, so the
    // parent keeps no pointer to freed memory and the list closes up to AC.
    delete b;
    EXPECT_EQ(log.Names(), (std::vector<std::wstring>{L"NodeRemoved", L"NodePostRemove"}));
    EXPECT_EQ(Letters(p), "AC");
    log.Clear();
    // A grandchild makes DeleteAllChildren go two levels deep. Adding it fires an event of its
    // own, hence the second Clear before the silent deletion is checked.
    p->GetChild(0)->AddChildLast(Make(s.B));
    log.Clear();
    p->DeleteAllChildren();
    EXPECT_TRUE(log.m_aCalls.empty());
    EXPECT_EQ(p->GetNumChildren(), 0u);
    delete p;
}

TEST(NodeChildren, MovesAmongSiblings)
{
    tsSchema s;
    tcNode* p = s.Parent("AAB");
    tcNode* b = p->GetChild(2);
    // The moves ending in Rel only pass a sibling of the same element type, while MoveNodeUp and
    // MoveNodeDown pass any sibling. All of them return the new index, or -1 when nothing moved.
    EXPECT_EQ(b->MoveUpRel(), -1); // the previous sibling has another type
    EXPECT_EQ(Letters(p), "AAB");
    tcNodeEventLog log;
    EXPECT_EQ(b->MoveNodeUp(), 1);
    EXPECT_EQ(Letters(p), "ABA");
    // A move by one place is not reported as a removal and an insertion; a single renumbering
    // request is what it leaves in the log.
    EXPECT_EQ(log.Names(), std::vector<std::wstring>{L"Renumber"});
    EXPECT_EQ(p->GetChild(0)->MoveNodeUp(), -1);
    EXPECT_EQ(p->GetChild(2)->MoveNodeDown(), -1);
    EXPECT_EQ(p->GetChild(0)->MoveNodeDown(), 1);
    EXPECT_EQ(Letters(p), "BAA");
    // In BAA the node at 1 is an A with another A after it, so it moves to 2. The A now at 1 has a
    // B before it and cannot move up.
    EXPECT_EQ(p->GetChild(1)->MoveDownRel(), 2);
    EXPECT_EQ(p->GetChild(1)->MoveUpRel(), -1);
    tcNode loose;
    EXPECT_EQ(loose.MoveNodeUp(), -1);
    EXPECT_EQ(loose.MoveDownRel(), -1);
    delete p;
}

TEST(NodeChildren, IndexLookUps)
{
    tsSchema s;
    tcNode* p = s.Parent("AABA");
    // FindOurIndexOfSameType counts only the unbroken run of equal types directly before the node.
    // The last A in AABA follows a B, so its answer is 0 although two more As stand earlier.
    EXPECT_EQ(p->GetChild(3)->FindOurIndexOfSameType(), 0);
    EXPECT_EQ(p->GetChild(1)->FindOurIndexOfSameType(), 1);
    EXPECT_EQ(p->GetChild(2)->FindOurIndex(), 2);
    EXPECT_EQ(p->GetChild(0)->GetPrevious(), nullptr);
    EXPECT_EQ(p->GetChild(3)->GetNext(), nullptr);
    EXPECT_EQ(p->GetChild(1)->GetNext(), p->GetChild(2));
    EXPECT_EQ(p->FindIndex(nullptr), -1);
    tcNode loose;
    EXPECT_EQ(loose.FindOurIndex(), -1);
    // A node without parent gives 0 here and not -1, unlike FindOurIndex, so this result cannot be
    // used to test whether a node is attached.
    EXPECT_EQ(loose.FindOurIndexOfSameType(), 0);
    EXPECT_EQ(tFindNodeIndexOfSameClassType(&loose), -1);
    EXPECT_EQ(tFindNodeIndexOfSameClassType(nullptr), -1);
    p->InsertChild(1, new tcText(L"x", 1));
    p->AddChildLast(new tcText(L"y", 1));
    // The list is now A, text, A, B, A, text. This look-up goes by node class over the whole list:
    // one text stands before the text at 5, and three element nodes stand before the A at 4, the B
    // among them.
    EXPECT_EQ(tFindNodeIndexOfSameClassType(p->GetChild(5)), 1);
    EXPECT_EQ(tFindNodeIndexOfSameClassType(p->GetChild(4)), 3);
    delete p;
}

TEST(NodeChildren, ReplaceChildSwapsInPlaceWithEvents)
{
    tsSchema s;
    tcNode* p = s.Parent("AB");
    tcNode* a = p->GetChild(0);
    tcNode* c = Make(s.C);
    tcNodeEventLog log;
    p->ReplaceChild(a, c);
    EXPECT_EQ(Letters(p), "CB");
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(c->GetParent(), p);
    EXPECT_EQ(log.Names(), (std::vector<std::wstring>{L"NodeRemoved", L"NodePostRemove", L"NodeInserted"}));
    EXPECT_EQ(log.m_aCalls[2].p2, c);
    // ReplaceChild hands the old node back to the caller, without a parent, so it needs its own
    // delete.
    delete a;
    delete p;
}

TEST(NodeChildren, SetChildAtFillsKnownPlacesAndWalkersSkipEmptyOnes)
{
    tsSchema s;
    tcNode* p = s.Parent("AB");
    tcNode* c = Make(s.C);
    tcNodeEventLog log;
    // Place 5 lies beyond the two children, so the list grows to six places and 2 to 4 stay empty.
    // No event fires, which means listeners do not hear of a node set in this way.
    p->SetChildAt(5, c);
    EXPECT_TRUE(log.m_aCalls.empty());
    EXPECT_EQ(Letters(p), "AB___C");
    EXPECT_EQ(c->GetParent(), p);
    // Until the places are filled, walkers and look-ups pass over them.
    EXPECT_EQ(p->GetNumChildrenOfElementType(3), 1);
    EXPECT_EQ(p->GetNumDescendants(), 3);
    // GetPrevious looks at the place directly before, which is empty, and does not search on to
    // the B at place 1.
    EXPECT_EQ(c->GetPrevious(), nullptr);
    EXPECT_EQ(c->FindOurIndexOfSameType(), 0);
    // Reordering also drops the empty places, so the list shrinks from six places to three.
    p->ReorderChildren();
    EXPECT_EQ(Letters(p), "ABC");
    delete p; // and destruction skips them too
}

// Script-reachable operations given bad positions or nodes log and change
// nothing instead of crashing.
TEST(NodeChildren, BadPositionsAndNodesAreRefused)
{
    tsSchema s;
    tcNode* p = s.Parent("AB");
    EXPECT_EQ(p->GetChild(2), nullptr);
    EXPECT_EQ(p->GetChild(-1), nullptr);
    p->SwopChildren(0, 2);
    p->SwopChildren(-1, 0);
    EXPECT_EQ(Letters(p), "AB");
    p->SwopChildren(0, 1);
    EXPECT_EQ(Letters(p), "BA");
    tcNode* c = Make(s.C);
    p->SetChildAt(-1, c);
    EXPECT_EQ(c->GetParent(), nullptr);
    // A null node is refused rather than taken as a request to empty the place, so the B at 0
    // stays.
    p->SetChildAt(0, nullptr);
    EXPECT_EQ(Letters(p), "BA");

    // A node listed by a parent cannot be attached a second time.
    tcNode* q = s.Parent("");
    tcNode* a = p->GetChild(1);
    tcNodeEventLog log;
    // a is still listed by p, so each way of attaching it has to refuse, p itself included, since
    // a node listed twice would be deleted twice. A null node and a node as its own child are
    // refused as well, all without an event.
    q->AddChildLast(a);
    q->InsertChild(0, a);
    EXPECT_EQ(q->AddChildOrdered(a), -1);
    q->SetChildAt(0, a);
    p->AddChildLast(a);
    q->AddChildLast(nullptr);
    q->AddChildLast(q);
    EXPECT_EQ(q->GetNumChildren(), 0u);
    EXPECT_EQ(a->GetParent(), p);
    EXPECT_TRUE(log.m_aCalls.empty());
    // MoveNode detaches first, so it is the way to move it.
    EXPECT_EQ(q->MoveNode(a), 0);
    EXPECT_EQ(Letters(p), "B");
    EXPECT_EQ(Letters(q), "A");

    // Replacing a node that is not a child reports and changes nothing.
    tcNode* d = Make(s.D);
    p->ReplaceChild(d, c);
    EXPECT_EQ(Letters(p), "B");
    EXPECT_EQ(c->GetParent(), nullptr);
    // The refused replacement attached neither node, so both still belong to the test.
    delete c;
    delete d;
    delete p;
    delete q;
}

TEST(NodeChildren, PreDeleteFromDocAnnouncesTheNode)
{
    tcNode n;
    tcNodeEventLog log;
    n.PreDeleteFromDoc();
    ASSERT_EQ(log.Names(), std::vector<std::wstring>{L"NodeDeleteFromDoc"});
    EXPECT_EQ(log.m_aCalls[0].p1, &n);
    EXPECT_EQ(log.m_aCalls[0].p2, &n);
}

TEST(NodeSpecialType, MatchesByElementIDOnly)
{
    tsSchema s;
    tcNode* b = Make(s.B);
    // Only the first number of a pair is compared, with the ID of the element type. B has ID 2, so
    // the pair {2, 9} matches whatever its second number is.
    EXPECT_TRUE(b->IsSpecialType({{1, 5}, {2, 9}}));
    EXPECT_FALSE(b->IsSpecialType({{1, 0}}));
    EXPECT_FALSE(b->IsSpecialType({}));
    tcText t;
    // A text node reports type ID 0, yet the pair {0, 0} does not match it: without an element
    // type the answer is false.
    EXPECT_FALSE(t.IsSpecialType({{0, 0}}));
    delete b;
}

namespace
{
struct tsEntrySchema
{
    tcDTD dtd;
    tcElement* E = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    tcAttrList* pList = new tcAttrList(L"Words");
    tsEntrySchema() { dtd.AddAttrListLoad(pList); }
};
}

TEST(Entry, EditFlagsAndTimeStamps)
{
    tsEntrySchema s;
    tcAttribute* changed = AddAttr(s.E, 20, ATTR_CDATA, ATTRDEF_DATECHANGED);
    tcEntry* e = Make<tcEntry>(s.E);
    EXPECT_FALSE(e->IsNew());
    EXPECT_FALSE(e->HasChanged());

    // Only setting the changed flag can write the time. Clearing it leaves the text empty even
    // with the stamp argument true.
    e->SetChanged(false, true); // clearing with a stamp writes no time
    EXPECT_STREQ(e->GetAttributeS(changed), L"");
    e->SetNew(false, true); // but the new flag stamps either way
    const std::wstring sTime = e->GetAttributeS(changed);
    // The date takes the first 10 characters with a dash at index 4, the space is at index 10, the
    // hour fills 11 and 12, and the first colon is at 13. With seconds that makes 19.
    ASSERT_EQ(sTime.size(), 19u);
    EXPECT_EQ(sTime[4], L'-');
    EXPECT_EQ(sTime[10], L' ');
    EXPECT_EQ(sTime[13], L':');

    e->SetAttributeS(changed, nullptr);
    e->SetNew(true, false);
    e->SetChanged(true, false);
    EXPECT_TRUE(e->IsNew());
    EXPECT_TRUE(e->HasChanged());
    EXPECT_STREQ(e->GetAttributeS(changed), L"");
    // This switch is global and overrides the stamp argument. It is set back right after the one
    // call, as it would otherwise keep later entries from being stamped.
    g_bAdminNoUpdateTimestamps = true;
    e->SetChanged(true, true);
    g_bAdminNoUpdateTimestamps = false;
    EXPECT_STREQ(e->GetAttributeS(changed), L"");
    // The changed flag is already set at this point, and the stamp is still written: each call
    // renews the time, not just the first change.
    e->SetChanged(true, true);
    EXPECT_STRNE(e->GetAttributeS(changed), L"");
    e->ClearEditedFlags();
    EXPECT_FALSE(e->IsNew() || e->HasChanged());
    delete e;
}

TEST(Entry, HeadwordOfTextAndListTypes)
{
    tsEntrySchema s;
    tcAttribute* lemma = AddAttr(s.E, tcEntry::ATTRID_LEMMASIGN, ATTR_CDATA);
    AddAttr(s.E, tcEntry::ATTRID_HOMNUM, ATTR_NDATA);
    AddAttr(s.E, tcEntry::ATTRID_INCOMPLETE, ATTR_NDATA);
    // The attributes have to be defined before the entry is made, because a node gets its value
    // slots when its element type is set.
    tcEntry* e = Make<tcEntry>(s.E);
    e->SetLemmaSign(L"house");
    EXPECT_STREQ(e->GetLemmaSign(), L"house");
    EXPECT_EQ(e->GetLemmaSignL(), L"house");
    e->SetLemmaSign(nullptr);
    EXPECT_STREQ(e->GetLemmaSign(), L"");
    EXPECT_TRUE(e->HasHomNumAttribute());
    e->SetHomNum(2);
    EXPECT_EQ(e->GetHomNum(), 2);
    e->SetIncomplete(true);
    EXPECT_TRUE(e->IsIncomplete());
    (void)lemma;
    delete e;

    // A list-typed headword: set and shown by item text.
    tsEntrySchema t;
    t.pList->AddListItem(5, L"dog", true);
    AddAttr(t.E, tcEntry::ATTRID_LEMMASIGN, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, t.pList);
    tcEntry* f = Make<tcEntry>(t.E);
    f->SetLemmaSign(L"dog");
    // GetLemmaSign reads text values only, so a list-typed headword gives an empty string there.
    // GetLemmaSignL also resolves the stored item ID 5 to its text and is the call that works for
    // both kinds.
    EXPECT_STREQ(f->GetLemmaSign(), L"");
    EXPECT_EQ(f->GetLemmaSignL(), L"dog");
    EXPECT_FALSE(f->HasHomNumAttribute());
    f->SetHomNum(3); // no such attribute: nothing
    EXPECT_EQ(f->GetHomNum(), 0);
    delete f;

    tcEntry bare;
    bare.SetLemmaSign(L"x");
    EXPECT_STREQ(bare.GetLemmaSign(), L"");
    EXPECT_EQ(bare.GetLemmaSignL(), L"");
}

TEST(Entry, EntryChangedIsAnnouncedWithTheEntry)
{
    tcEntry e;
    tcNodeEventLog log;
    // The entry is passed as the second argument and the first is null, unlike the other node
    // events in this file, where p1 carries a node.
    tEntryHasChanged(&e);
    ASSERT_EQ(log.Names(), std::vector<std::wstring>{L"EntryChanged"});
    EXPECT_EQ(log.m_aCalls[0].p1, nullptr);
    EXPECT_EQ(log.m_aCalls[0].p2, &e);
    tCHECK_ENTRYISENTRY(nullptr);
    tCHECK_ENTRYISENTRY(&e);
}

// Random edits of lists of every length (none, one child held in the node,
// several in a block, a few in a fitted list) leave the children, their
// order and their parents as the same edits of a plain vector would. Every
// other run keeps its list short, where lists are fitted.
TEST(NodeChildren, EveryEditKeepsTheListAsAVectorWould)
{
    std::mt19937 rng(7);
    for (int nRun = 0; nRun < 40; ++nRun)
    {
        std::unique_ptr<tcNode> p(new tcNode);
        std::vector<tcNode*> aModel;
        std::string sLog;
        for (int nStep = 0; nStep < 60; ++nStep)
        {
            const unsigned n = static_cast<unsigned>(aModel.size());
            int nOp = static_cast<int>(rng() % 12);
            // In odd runs, growing operations become removals from seven children on. Operation 11
            // adds two, so a list of six can still reach eight but never more.
            if (nRun % 2 == 1 && n >= 7 && (nOp <= 2 || nOp == 11))
                nOp = 3;
            // The indexes are drawn only when there are children, since the remainder by zero is
            // undefined.
            const unsigned k = n ? static_cast<unsigned>(rng() % n) : 0;
            const unsigned k2 = n ? static_cast<unsigned>(rng() % n) : 0;
            sLog += std::to_string(nOp) + ":" + std::to_string(k) + " ";
            switch (nOp)
            {
            case 0:
            case 1:
            {
                tcNode* c = new tcNode;
                p->AddChildLast(c);
                aModel.push_back(c);
                break;
            }
            case 2:
            {
                tcNode* c = new tcNode;
                p->InsertChild(static_cast<int>(k), c);
                aModel.insert(aModel.begin() + (n ? k : 0), c);
                break;
            }
            case 3:
                if (n)
                {
                    tcNode* c = aModel[k];
                    // Removing by index frees nothing, so the node can still be asked for its
                    // parent and must then be deleted here.
                    p->RemoveChildByIndex(k);
                    aModel.erase(aModel.begin() + k);
                    EXPECT_EQ(nullptr, c->GetParent());
                    delete c;
                }
                break;
            case 4:
                if (n)
                {
                    p->SwopChildren(static_cast<int>(k), static_cast<int>(k2));
                    std::swap(aModel[k], aModel[k2]);
                }
                break;
            case 5:
                if (n)
                {
                    tcNode* c = new tcNode;
                    p->ReplaceChild(aModel[k], c);
                    delete aModel[k];
                    aModel[k] = c;
                }
                break;
            case 6:
                if (n > 1 && k != k2)
                {
                    p->MoveChild(static_cast<int>(k), static_cast<int>(k2));
                    tcNode* c = aModel[k];
                    // The model takes the node out first and then inserts at k2, the same reading
                    // of the target index as in MoveChild. Equal indexes are left out above
                    // because MoveChild refuses them.
                    aModel.erase(aModel.begin() + k);
                    aModel.insert(aModel.begin() + k2, c);
                }
                break;
            // The requested room runs from n - 2 to n + 1, so it can be below the current size
            // and, for an empty list, negative.
            case 7:
                // Also less room than the children take, which changes nothing.
                p->ReserveSpaceForChildren(static_cast<int>(n + rng() % 4) - 2);
                break;
            case 8:
                if (rng() % 4 == 0)
                {
                    p->DeleteAllChildren();
                    aModel.clear();
                }
                break;
            case 9:
            case 10:
                // A reader's fitted list, which the next edit works on.
                p->FitChildList();
                break;
            case 11:
            {
                // One place beyond the end, which the list grows to, left
                // empty, then filled.
                tcNode* c = new tcNode;
                tcNode* pLast = new tcNode;
                // The higher place is set first, so the list grows over an empty place n that the
                // next call fills. Both calls belong to one step, so the comparison below never
                // meets an empty place.
                p->SetChildAt(static_cast<int>(n + 1), pLast);
                p->SetChildAt(static_cast<int>(n), c);
                aModel.push_back(c);
                aModel.push_back(pLast);
                break;
            }
            }
            const tcNodeChildren a = p->GetChildren();
            ASSERT_EQ(aModel, a.ToVector()) << sLog;
            ASSERT_EQ(aModel.size(), p->GetNumChildren()) << sLog;
            ASSERT_GE(a.capacity(), a.size()) << sLog;
            for (size_t i = 0; i < aModel.size(); ++i)
            {
                ASSERT_EQ(p.get(), aModel[i]->GetParent()) << sLog;
                ASSERT_EQ(static_cast<int>(i), p->FindIndex(aModel[i])) << sLog;
            }
        }
    }
}

// What GetChildren gave reads the list as it is at each use, as a reference
// to the list did, also when the list changes between its forms.
TEST(NodeChildren, TheListGivenOutFollowsLaterChanges)
{
    tsSchema s;
    tcNode* p = s.Parent("");
    // The object is fetched once and kept, while the list goes from none to one, two, one and back
    // to none. Code that holds such an object across edits relies on it never keeping a copy or an
    // old address.
    const tcNodeChildren a = p->GetChildren();
    EXPECT_TRUE(a.empty());
    tcNode* pA = Make(s.A);
    p->AddChildLast(pA);
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(pA, a.front());
    tcNode* pB = Make(s.B);
    p->AddChildLast(pB);
    ASSERT_EQ(2u, a.size());
    EXPECT_EQ(pA, a[0]);
    EXPECT_EQ(pB, a.back());
    EXPECT_EQ(pB, *a.rbegin());
    p->RemoveChild(pA);
    ASSERT_EQ(1u, a.size());
    EXPECT_EQ(pB, a[0]);
    delete pA;
    p->DeleteAllChildren();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.begin(), a.end());
    delete p;
}

// A node object is five words: the list of children, and the element type
// with the values, are held in node storage. Text nodes add nothing.
TEST(NodeChildren, NodeObjectsStayFiveWords)
{
    // With 8-byte pointers this is 40 bytes. A new data member in tcNode, or any in tcText, breaks
    // one of the two checks, so further data has to go into the node storage instead.
    EXPECT_EQ(5 * sizeof(void*), sizeof(tcNode));
    EXPECT_EQ(sizeof(tcNode), sizeof(tcText));
}
