/*
 * Checks the filters that combine other filters (conjunction, disjunction, negation and node
 * intersection) by their answers, the highlight records they leave and the way they rebuild their
 * trees. Stub operands with a fixed answer and preset marks stand at most leaves, so a test can
 * predict both the result of Pass and the records appended to its vector. Pass is tried with a
 * vector and with null, because without one a combination may stop as soon as its answer is
 * settled. CalcAllPasses is tested separately on lists of entry numbers that the leaves already
 * hold. Combinations keep plain pointers to their operands, so the test or its builder owns the
 * operands and may share one between several combinations.
 */
#include "FilterTestSupport.h"

#include "filters/vkFilterLogical.h"
#include "filters/vkFilterNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <tuple>

using qfilter::tcStubFilter;

namespace
{
// Keeps vector order and repeated nodes, so comparing the result also shows whether the marks were
// sorted.
std::vector<tcNode*> MarkedNodes(const std::vector<tsHighlight>& h)
{
    std::vector<tcNode*> a;
    for (const tsHighlight& r : h)
        a.push_back(r.pNode);
    return a;
}
}

TEST(LogicalFilter, CombinationsWithoutOperandsFailAndAnEmptyNegationPasses)
{
    qfilter::tcFilterFixture f;
    std::vector<tcFilter*> aNone;
    tcFilterAnd fAnd(&aNone);
    tcFilterOr fOr(&aNone);
    tcFilterNodeIntersection fInt(&aNone);
    tcFilterNot fNot;
    std::vector<tsHighlight> h;
    // The cast gives both elements of the braced list one type; a bare nullptr beside &h would
    // leave the loop's list type undeducible.
    for (std::vector<tsHighlight>* p : {static_cast<std::vector<tsHighlight>*>(nullptr), &h})
    {
        EXPECT_FALSE(fAnd.Pass(f.pEntry, p));
        EXPECT_FALSE(fOr.Pass(f.pEntry, p));
        EXPECT_FALSE(fInt.Pass(f.pEntry, p));
        // With no operand to invert, negation answers true, while the three combinations with an
        // empty list answer false.
        EXPECT_TRUE(fNot.Pass(f.pEntry, p));
    }
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(fNot.GetFilter(), nullptr);
    // The list has one slot even without an operand, so its size cannot tell whether a filter is
    // set; GetFilter can.
    EXPECT_EQ(fNot.m_apFilters.size(), 1u);
}

TEST(LogicalFilter, DisplayTextsAndTypeGUIDs)
{
    // All four combinations share these two operands, which works because none of them takes
    // ownership.
    tcStubFilter a(true), b(true);
    tcFilterAnd fAnd(&a, &b);
    tcFilterOr fOr(&a, &b);
    tcFilterNodeIntersection fInt(&a, &b);
    tcFilterNot fNot(&a);
    const std::tuple<tcFilter*, const wchar_t*, const _tGUID*> aCases[] = {
        {&fAnd, L"AND", &g_GUID_tcFilterAnd},
        {&fOr, L"OR", &g_GUID_tcFilterOr},
        {&fInt, L"INTERSECTION", &g_GUID_tcFilterNodeIntersection},
        {&fNot, L"NOT", &g_GUID_tcFilterNot},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(std::get<0>(c)->GetFilterString(), std::get<1>(c));
        EXPECT_TRUE(tCmpGUID(std::get<0>(c)->GetFilterTypeGUID(), *std::get<2>(c))) << std::get<1>(c);
    }
    EXPECT_EQ(fAnd.m_apFilters, (std::vector<tcFilter*>{&a, &b}));
    // The list constructors keep order and repetition: {b, a, b} comes back as three operands.
    std::vector<tcFilter*> aThree = {&b, &a, &b};
    EXPECT_EQ(tcFilterOr(&aThree).m_apFilters, aThree);
    EXPECT_EQ(tcFilterNodeIntersection(&aThree).m_apFilters, aThree);
}

TEST(LogicalFilter, ConjunctionStopsAtFirstFailureAndSortsOnlyWhenAllPass)
{
    qfilter::tcFilterFixture f;
    tcStubFilter a(true), b(false), c(true);
    // Marked in the order TE2, Sense1 on purpose, the reverse of the sorted order, so that a
    // missing or an unwanted sort shows up below.
    a.Mark(f.pTE2);
    a.Mark(f.pSense1);
    c.Mark(f.pEntry);
    std::vector<tsHighlight> h;
    tcFilterAnd failing(&a, &b);
    // The failing operand stands in the middle, so c must never be asked; its call count of 0
    // proves the early stop even with a vector.
    std::vector<tcFilter*> aThree = {&a, &b, &c};
    tcFilterAnd failingEarly(&aThree);
    EXPECT_FALSE(failing.Pass(f.pEntry, &h));
    // A's marks stay, unsorted.
    EXPECT_EQ(MarkedNodes(h), (std::vector<tcNode*>{f.pTE2, f.pSense1}));
    h.clear();
    EXPECT_FALSE(failingEarly.Pass(f.pEntry, &h));
    EXPECT_EQ(c.m_nCalls, 0);

    tcFilterAnd passing(&a, &c);
    h.clear();
    EXPECT_TRUE(passing.Pass(f.pEntry, &h));
    // The marks arrive as TE2, Sense1, Entry and come out as Entry, Sense1, TE2, because this time
    // every operand passed.
    EXPECT_EQ(MarkedNodes(h), (std::vector<tcNode*>{f.pEntry, f.pSense1, f.pTE2}));
    EXPECT_TRUE(passing.Pass(f.pEntry, nullptr));
}

TEST(LogicalFilter, DisjunctionAsksEveryOperandOnlyWhenMarking)
{
    qfilter::tcFilterFixture f;
    tcStubFilter a(false), b(true), c(true);
    a.Mark(f.pTE2);
    b.Mark(f.pTE1);
    c.Mark(f.pEntry);
    std::vector<tcFilter*> aThree = {&a, &b, &c};
    tcFilterOr fOr(&aThree);

    // Without a vector a fails, b passes and settles the answer, so c is not called.
    EXPECT_TRUE(fOr.Pass(f.pEntry, nullptr));
    EXPECT_EQ(a.m_nCalls, 1);
    EXPECT_EQ(b.m_nCalls, 1);
    EXPECT_EQ(c.m_nCalls, 0);

    std::vector<tsHighlight> h;
    EXPECT_TRUE(fOr.Pass(f.pEntry, &h));
    // The counter runs on from the call without a vector: c goes from 0 to 1 because marking needs
    // the records of operands after the first success too.
    EXPECT_EQ(c.m_nCalls, 1);
    // Every operand's marks, the failing one's too, sorted.
    EXPECT_EQ(MarkedNodes(h), (std::vector<tcNode*>{f.pEntry, f.pTE1, f.pTE2}));

    // None passes: false and the vector is left unsorted.
    tcStubFilter d(false), e(false);
    d.Mark(f.pTE2);
    e.Mark(f.pEntry);
    tcFilterOr none(&d, &e);
    // Pass appends, so records of the earlier call would mix with the new ones if the vector were
    // not cleared.
    h.clear();
    EXPECT_FALSE(none.Pass(f.pEntry, &h));
    EXPECT_EQ(MarkedNodes(h), (std::vector<tcNode*>{f.pTE2, f.pEntry}));
    EXPECT_FALSE(none.Pass(f.pEntry, nullptr));
}

TEST(LogicalFilter, NegationInvertsWithoutMarkingOrHandingOnTheVector)
{
    qfilter::tcFilterFixture f;
    // A stub that remembers whether any call handed it a vector. The flag is only ever set, so one
    // check at the end covers all calls.
    struct tcVectorSeen : tcStubFilter
    {
        using tcStubFilter::tcStubFilter;
        bool bSawVector = false;
        bool Pass(tcNode* p, std::vector<tsHighlight>* h) override
        {
            bSawVector |= h != nullptr;
            return tcStubFilter::Pass(p, h);
        }
    } yes(true), no(false);
    // The operand has a mark ready, so a vector passed on to it would also show as a record in h.
    yes.Mark(f.pEntry);
    tcFilterNot fNot(&yes);
    std::vector<tsHighlight> h;
    EXPECT_FALSE(fNot.Pass(f.pEntry, &h));
    // Swaps the operand in place: yes made the negation fail, no makes it pass.
    fNot.SetFilter(&no);
    EXPECT_TRUE(fNot.Pass(f.pEntry, &h));
    EXPECT_EQ(fNot.GetFilter(), &no);
    EXPECT_TRUE(h.empty());
    EXPECT_FALSE(yes.bSawVector || no.bSawVector);
    // The replaced operand is still usable: it was not deleted.
    EXPECT_TRUE(yes.Pass(f.pEntry, nullptr));

    // A list emptied from outside reads as an empty slot.
    fNot.m_apFilters.clear();
    EXPECT_EQ(fNot.GetFilter(), nullptr);
    EXPECT_TRUE(fNot.Pass(f.pEntry, nullptr));
    std::set<int> all = {1};
    // Only shows that a negation with an empty list gets through this call; the numbers it yields
    // are not checked here.
    fNot.CalcAllPasses(all);
    // The slot is gone after the clear, so SetFilter has to create it again; the list must then
    // hold exactly the one operand.
    fNot.SetFilter(&yes);
    EXPECT_EQ(fNot.m_apFilters, (std::vector<tcFilter*>{&yes}));
    EXPECT_FALSE(fNot.Pass(f.pEntry, nullptr));
}

TEST(LogicalFilter, NodeIntersectionMarksTheNodesAllOperandsMarked)
{
    qfilter::tcFilterFixture f;
    tcNode* P = f.pSense1;
    tcNode* Q = f.pTE1;
    tcNode* R = f.pTE2;
    // One row describes each operand as its answer plus the marks it leaves, then the expected
    // answer and the nodes that end up marked.
    struct tsCase
    {
        const char* sWhat;
        std::vector<std::pair<bool, std::vector<std::pair<tcNode*, tcAttribute*>>>> aOperands;
        bool bPass;
        std::vector<tcNode*> aMarked;
    };
    // Operands are matched by node alone: in the first row Q without an attribute meets Q with
    // one. Three operands narrow step by step, {P,Q,R} to {R,Q} to {Q}. A single operand keeps its
    // own order R, P. A node the later operand marked twice comes out twice. An operand that
    // fails, or passes without marks, makes the whole intersection fail.
    const tsCase aCases[] = {
        {"common node Q", {{true, {{P, nullptr}, {Q, nullptr}}}, {true, {{Q, f.pTEText}, {R, nullptr}}}}, true, {Q}},
        {"second marks nothing", {{true, {{P, nullptr}}}, {true, {}}}, false, {}},
        {"second fails", {{true, {{P, nullptr}}}, {false, {{P, nullptr}}}}, false, {}},
        {"first fails", {{false, {{P, nullptr}}}, {true, {{P, nullptr}}}}, false, {}},
        {"no common node", {{true, {{P, nullptr}}}, {true, {{Q, nullptr}}}}, false, {}},
        {"single operand marking", {{true, {{R, nullptr}, {P, nullptr}}}}, true, {R, P}},
        {"single operand without marks", {{true, {}}}, false, {}},
        {"node held twice", {{true, {{Q, nullptr}}}, {true, {{Q, nullptr}, {Q, f.pTEText}}}}, true, {Q, Q}},
        {"three operands narrow down",
         {{true, {{P, nullptr}, {Q, nullptr}, {R, nullptr}}}, {true, {{R, nullptr}, {Q, nullptr}}}, {true, {{Q, nullptr}}}},
         true,
         {Q}},
    };
    for (const tsCase& c : aCases)
    {
        // Owns the stubs for one row. It is declared before the intersection, so the operands
        // outlive the filter that points to them.
        std::vector<std::unique_ptr<tcStubFilter>> aStubs;
        std::vector<tcFilter*> aOps;
        for (const auto& op : c.aOperands)
        {
            aStubs.push_back(std::make_unique<tcStubFilter>(op.first));
            for (const auto& m : op.second)
                aStubs.back()->Mark(m.first, m.second);
            aOps.push_back(aStubs.back().get());
        }
        tcFilterNodeIntersection fInt(&aOps);
        // Even without a vector the operands' marks must be gathered, since the answer depends on
        // them: in "second marks nothing" both operands answer true, yet the result is false.
        EXPECT_EQ(fInt.Pass(f.pEntry, nullptr), c.bPass) << c.sWhat;
        std::vector<tsHighlight> h;
        tAddAttributeHighlight(h, f.pEntry, f.pLemma); // the caller's own record stays
        EXPECT_EQ(fInt.Pass(f.pEntry, &h), c.bPass) << c.sWhat;
        // The caller's record sits at index 0, so results start at index 1. In the failing rows
        // the size must stay 1, which shows that no operand's marks leak out.
        ASSERT_EQ(h.size(), 1 + c.aMarked.size()) << c.sWhat;
        for (size_t i = 0; i < c.aMarked.size(); ++i)
        {
            EXPECT_EQ(h[1 + i].pNode, c.aMarked[i]) << c.sWhat;
            // The appended records are fresh node marks, not copies of the operands' records: Q
            // has no attribute here even where an operand marked it with one.
            EXPECT_EQ(h[1 + i].pAttribute, nullptr) << c.sWhat;
            EXPECT_EQ(h[1 + i].Style.BorderL.GetBorderStyle(), BORDER_DOUBLE) << c.sWhat;
        }
    }
}

TEST(LogicalFilter, NodeIntersectionsInsideIntersectionsKeepTheirOwnWorkingSets)
{
    qfilter::tcFilterFixture f;
    tcNode* P = f.pSense1;
    tcNode* Q = f.pTE1;
    tcNode* R = f.pTE2;
    tcStubFilter pq(true), qr(true), pqr(true), none(false);
    pq.Mark(P);
    pq.Mark(Q);
    qr.Mark(Q);
    qr.Mark(R);
    pqr.Mark(P);
    pqr.Mark(Q);
    pqr.Mark(R);
    none.Mark(P);
    // {P,Q} and {Q,R} share only Q.
    tcFilterNodeIntersection innerQ(&pq, &qr);
    // Both operands mark P, but the second one answers false, so this inner intersection fails.
    tcFilterNodeIntersection innerNone(&pqr, &none);
    // Passes on Q from innerQ and P and Q from pq. Intersected with {Q,R} that leaves a single Q:
    // the repetition in the first operand does not multiply the result.
    tcFilterOr orOfInner(&innerQ, &pq);
    struct tsCase
    {
        const char* sWhat;
        std::vector<tcFilter*> aOperands;
        bool bPass;
        std::vector<tcNode*> aMarked;
    };
    // The inner intersection is placed first, last and between plain operands, since marks
    // gathered by the outer one must survive while the inner one collects its own. The last row
    // has no nesting and would show anything left behind by the rows before it.
    const tsCase aCases[] = {
        {"inner first", {&innerQ, &pqr}, true, {Q}},
        {"inner last", {&pqr, &innerQ}, true, {Q}},
        {"inner between", {&pqr, &innerQ, &qr}, true, {Q}},
        {"failing inner last", {&pqr, &innerNone}, false, {}},
        {"inner under a disjunction", {&orOfInner, &qr}, true, {Q}},
        {"flat after nested", {&pqr, &qr}, true, {Q, R}},
    };
    for (const tsCase& c : aCases)
    {
        tcFilterNodeIntersection outer(&c.aOperands);
        // Each twice: nothing of one call may reach the next.
        for (int n = 0; n < 2; ++n)
        {
            EXPECT_EQ(outer.Pass(f.pEntry, nullptr), c.bPass) << c.sWhat;
            std::vector<tsHighlight> h;
            EXPECT_EQ(outer.Pass(f.pEntry, &h), c.bPass) << c.sWhat;
            EXPECT_EQ(MarkedNodes(h), c.aMarked) << c.sWhat;
        }
    }
}

TEST(LogicalFilter, CountingAnswersAsMarkingAndCountsEveryRecordMarkingAppends)
{
    qfilter::tcFilterFixture f;
    // Passing and failing stubs, each with and without marks, cover the four cases a combination
    // can meet.
    tcStubFilter passTwo(true), failOne(false), passNone(true), failNone(false);
    passTwo.Mark(f.pTE1);
    passTwo.Mark(f.pSense2, f.pLemma);
    failOne.Mark(f.pTE2);
    tcFilterText texts;
    std::vector<tcFilter*> aNone;
    // A list may hold a null operand; counting and marking must treat it alike.
    std::vector<tcFilter*> aWithNull = {&passTwo, nullptr};
    tcFilterOr orAll(&passTwo, &failOne);
    tcFilterOr orNoneMarking(&failOne, &failNone);
    tcFilterOr orEmpty(&aNone);
    tcFilterOr orWithNull(&aWithNull);
    tcFilterAnd andAll(&passTwo, &passNone);
    tcFilterAnd andFailsLate(&passTwo, &failOne);
    tcFilterAnd andEmpty(&aNone);
    tcFilterAnd andWithNull(&aWithNull);
    tcFilterNot notPassing(&failOne);
    tcFilterNot notFailing(&passTwo);
    tcFilterNot notEmpty;
    // The same operand twice: everything it marks is common to both sides.
    tcFilterNodeIntersection inter(&passTwo, &passTwo);
    tcFilterOr orOfAnds(&andFailsLate, &andAll);
    // The first operand fails after leaving a mark, so the conjunction fails with a record already
    // appended, and counting has to include that record.
    tcFilterAnd andOfOrs(&orNoneMarking, &orAll);
    tcFilterOr orOfNodes(&texts, &orAll);
    tcFilter* aFilters[] = {&orAll,       &orNoneMarking, &orEmpty,    &orWithNull, &andAll,   &andFailsLate,
                            &andEmpty,    &andWithNull,   &notPassing, &notFailing, &notEmpty, &inter,
                            &orOfAnds,    &andOfOrs,      &orOfNodes,  &texts};
    // The nodes matter to the text filter, which really walks the tree, and the null pointer
    // checks that both calls agree there as well.
    tcNode* aNodes[] = {f.pEntry, f.pSense1, f.pTE1, f.pText, f.pSense2, nullptr};
    for (size_t i = 0; i < std::size(aFilters); ++i)
        for (tcNode* pNode : aNodes)
        {
            std::vector<tsHighlight> h;
            const bool bMarked = aFilters[i]->Pass(pNode, &h);
            // The scratch vector starts with one record, which must still be its size afterwards:
            // whatever the count appends has to be removed again.
            std::vector<tsHighlight> aScratch(1);
            // A start value other than 0 shows that CountMarks adds to the number instead of
            // setting it: 2 records must give 9.
            int nMarks = 7;
            EXPECT_EQ(aFilters[i]->CountMarks(pNode, nMarks, aScratch), bMarked) << i;
            EXPECT_EQ(nMarks, 7 + static_cast<int>(h.size())) << i;
            EXPECT_EQ(aScratch.size(), 1u) << i;
        }
}

TEST(LogicalFilter, RequiresLoadedEntriesWhenAnyOperandDoes)
{
    tcStubFilter light(true), heavy(true);
    // One operand that needs loaded entries is enough to make a conjunction, disjunction or
    // negation need them, whatever its place in the list.
    heavy.m_bLoaded = true;
    std::vector<tcFilter*> aNone;
    EXPECT_FALSE(tcFilterAnd(&light, &light).RequiresLoadedEntries());
    EXPECT_TRUE(tcFilterAnd(&light, &heavy).RequiresLoadedEntries());
    EXPECT_FALSE(tcFilterOr(&light, &light).RequiresLoadedEntries());
    EXPECT_TRUE(tcFilterOr(&heavy, &light).RequiresLoadedEntries());
    EXPECT_FALSE(tcFilterAnd(&aNone).RequiresLoadedEntries());
    EXPECT_FALSE(tcFilterNot().RequiresLoadedEntries());
    EXPECT_FALSE(tcFilterNot(&light).RequiresLoadedEntries());
    EXPECT_TRUE(tcFilterNot(&heavy).RequiresLoadedEntries());
    // The intersection keeps the base answer.
    EXPECT_TRUE(tcFilterNodeIntersection(&light, &light).RequiresLoadedEntries());
}

// The builder owns every filter it made, in a flat list, and deletes each
// one once: flattening must leave them all to it.
struct tcBuilder
{
    std::vector<std::unique_ptr<tcFilter>> aAll;
    template <typename T, typename... A>
    T* Make(A&&... a)
    {
        // Each filter has its own allocation, so the pointer returned here stays valid when the
        // vector grows.
        aAll.push_back(std::make_unique<T>(std::forward<A>(a)...));
        return static_cast<T*>(aAll.back().get());
    }
    // The text becomes the leaf's name in the shape strings below.
    tcFilter* Leaf(const wchar_t* s) { return Make<tcStubFilter>(true, s); }
};

namespace
{
// Writes a filter tree as text, operands in brackets after the name, as in AND(A,OR(B,C)). A
// combination without operands appears as its bare name, and a null operand as null.
std::wstring Shape(tcFilter* p)
{
    if (!p)
        return L"null";
    std::wstring s = p->GetFilterString();
    if (p->m_apFilters.empty())
        return s;
    s += L"(";
    for (size_t i = 0; i < p->m_apFilters.size(); ++i)
        s += (i ? L"," : L"") + Shape(p->m_apFilters[i]);
    return s + L")";
}
}

TEST(LogicalFilter, OptimiseFlattensWithoutDeletingAndReportsWhatItDetached)
{
    struct tsCase
    {
        const char* sWhat;
        // Builds the tree in a builder handed in by the loop, so every row works on filters of its
        // own.
        std::function<tcFilter*(tcBuilder&)> build;
        std::wstring sShape;
        size_t nDetached;
    };
    const tsCase aCases[] = {
        {"and in last place",
         [](tcBuilder& b) { return b.Make<tcFilterAnd>(b.Leaf(L"A"), b.Make<tcFilterAnd>(b.Leaf(L"B"), b.Leaf(L"C"))); },
         L"AND(A,B,C)", 1},
        {"and in first place stays",
         [](tcBuilder& b) { return b.Make<tcFilterAnd>(b.Make<tcFilterAnd>(b.Leaf(L"A"), b.Leaf(L"B")), b.Leaf(L"C")); },
         L"AND(AND(A,B),C)", 0},
        {"chain of ands",
         [](tcBuilder& b) {
             // Both inner conjunctions are dissolved, which gives four leaves on one level and two
             // detached filters.
             return b.Make<tcFilterAnd>(b.Leaf(L"A"),
                                        b.Make<tcFilterAnd>(b.Leaf(L"B"), b.Make<tcFilterAnd>(b.Leaf(L"C"), b.Leaf(L"D"))));
         },
         L"AND(A,B,C,D)", 2},
        {"or at front and back",
         [](tcBuilder& b) {
             // The leading OR(A,B) is detached and its leaves go to the back, behind C and
             // OR(D,E). OR(D,E) stays nested, so only one filter is reported.
             std::vector<tcFilter*> a = {b.Make<tcFilterOr>(b.Leaf(L"A"), b.Leaf(L"B")), b.Leaf(L"C"),
                                         b.Make<tcFilterOr>(b.Leaf(L"D"), b.Leaf(L"E"))};
             return b.Make<tcFilterOr>(&a);
         },
         L"OR(C,OR(D,E),A,B)", 1},
        {"or inside and is optimised too",
         [](tcBuilder& b) {
             // The disjunction cannot merge into a conjunction, but it is still flattened itself:
             // OR(OR(B,C),D) becomes OR(D,B,C).
             return b.Make<tcFilterAnd>(b.Leaf(L"A"),
                                        b.Make<tcFilterOr>(b.Make<tcFilterOr>(b.Leaf(L"B"), b.Leaf(L"C")), b.Leaf(L"D")));
         },
         L"AND(A,OR(D,B,C))", 1},
        {"negation after the flattened and stays",
         [](tcBuilder& b) {
             // The inner conjunction dissolves, and the negation that was its last operand moves
             // up unchanged.
             return b.Make<tcFilterAnd>(b.Leaf(L"A"), b.Make<tcFilterAnd>(b.Leaf(L"B"), b.Make<tcFilterNot>(b.Leaf(L"C"))));
         },
         L"AND(A,B,NOT(C))", 1},
        {"empty and", [](tcBuilder& b) { std::vector<tcFilter*> a; return b.Make<tcFilterAnd>(&a); }, L"AND", 0},
        {"empty or", [](tcBuilder& b) { std::vector<tcFilter*> a; return b.Make<tcFilterOr>(&a); }, L"OR", 0},
    };
    for (const tsCase& c : aCases)
    {
        tcBuilder b;
        tcFilter* pRoot = c.build(b);
        std::vector<tcFilter*> aDetached;
        // Filters taken out of the tree are reported in the list, not deleted, because the builder
        // still owns them.
        pRoot->Optimise(&aDetached);
        EXPECT_EQ(Shape(pRoot), c.sShape) << c.sWhat;
        EXPECT_EQ(aDetached.size(), c.nDetached) << c.sWhat;
        for (tcFilter* p : aDetached)
        {
            // Detached, emptied and still one of the builder's.
            EXPECT_TRUE(p->m_apFilters.empty()) << c.sWhat;
            bool bOwned = false;
            for (auto& u : b.aAll)
                bOwned |= u.get() == p;
            EXPECT_TRUE(bOwned) << c.sWhat;
            std::vector<tcFilter*> aIn;
            // Collects the filters of the same type that the tree still holds; a detached one
            // among them would still be in use.
            tFindAllFiltersOfType(pRoot, aIn, p->GetFilterTypeGUID());
            for (tcFilter* q : aIn)
                EXPECT_NE(q, p) << c.sWhat;
        }
        // Optimising again without a list changes nothing further.
        pRoot->Optimise();
        // Holds even where a nested filter remains: OR(C,OR(D,E),A,B) is not flattened any further
        // by the second run.
        EXPECT_EQ(Shape(pRoot), c.sShape) << c.sWhat;
    } // the builder deletes every filter exactly once here
}

TEST(LogicalFilter, DeletingACombinationLeavesItsOperandsAlive)
{
    qfilter::tcFilterFixture f;
    tcStubFilter a(true), b(false);
    // The operands live on the stack, so a destructor that deleted them would be an error at once;
    // the calls below show that they still answer.
    delete new tcFilterAnd(&a, &b);
    delete new tcFilterOr(&a, &b);
    delete new tcFilterNot(&a);
    delete new tcFilterNodeIntersection(&a, &b);
    EXPECT_TRUE(a.Pass(f.pEntry, nullptr));
    EXPECT_FALSE(b.Pass(f.pEntry, nullptr));
}

TEST(LogicalFilter, CalcAllPassesCombinesTheLeafListsUpTheTree)
{
    // Plain filters serve as leaves: their number lists are filled by hand and the run reads them
    // as they are.
    tcFilter x, y, z;
    x.m_anEntries = {1, 3, 5};
    y.m_anEntries = {3, 4, 5};
    z.m_anEntries = {2, 4};
    std::set<int> all = {1, 2, 3, 4, 5, 6};

    tcFilterAnd fAnd(&x, &y);
    fAnd.CalcAllPasses(all);
    // {1,3,5} and {3,4,5} have 3 and 5 in common.
    EXPECT_EQ(fAnd.m_anEntries, (std::vector<int>{3, 5}));

    tcFilterOr fOr(&x, &y);
    fOr.CalcAllPasses(all);
    // Numbers found in both lists, 3 and 5, appear once, in ascending order.
    EXPECT_EQ(fOr.m_anEntries, (std::vector<int>{1, 3, 4, 5}));

    tcFilterNot fNot(&z);
    fNot.CalcAllPasses(all);
    // The set passed in is what negation is measured against: 1 to 6 without 2 and 4.
    EXPECT_EQ(fNot.m_anEntries, (std::vector<int>{1, 3, 5, 6}));

    // OR(AND(x, y), NOT(z), z) = {3,5} | {1,3,5,6} | {2,4}
    tcFilterAnd inner(&x, &y);
    tcFilterNot neg(&z);
    std::vector<tcFilter*> aOps = {&inner, &neg, &z};
    tcFilterOr top(&aOps);
    // Only the top is called; that inner has its numbers afterwards shows that the operands are
    // calculated first.
    top.CalcAllPasses(all);
    EXPECT_EQ(inner.m_anEntries, (std::vector<int>{3, 5}));
    EXPECT_EQ(top.m_anEntries, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // The intersection only visits its operands.
    tcFilterNodeIntersection fInt(&inner, &y);
    // Emptied so that the numbers seen afterwards must come from this run.
    inner.m_anEntries.clear();
    fInt.CalcAllPasses(all);
    EXPECT_EQ(inner.m_anEntries, (std::vector<int>{3, 5}));
    // The node intersection leaves its own list empty, so this list does not say which entries
    // pass it.
    EXPECT_TRUE(fInt.m_anEntries.empty());
}

TEST(LogicalFilter, CalcAllPassesKeepsEarlierNumbersAndToleratesMissingOperands)
{
    tcFilter x, y;
    x.m_anEntries = {1, 3};
    y.m_anEntries = {3, 4};
    std::set<int> all = {1, 2, 3, 4};

    // Not cleared: a second run puts the first operand's list in front
    // again, and the intersection keeps what both runs agree on.
    tcFilterAnd fAnd(&x, &y);
    fAnd.CalcAllPasses(all);
    fAnd.CalcAllPasses(all);
    EXPECT_EQ(fAnd.m_anEntries, (std::vector<int>{3}));
    tcFilterNot fNot(&x);
    fNot.m_anEntries = {9};
    fNot.CalcAllPasses(all);
    // The complement of {1,3} is {2,4}; the 9 from before stays and the result is sorted.
    EXPECT_EQ(fNot.m_anEntries, (std::vector<int>{2, 4, 9}));

    std::vector<tcFilter*> aNone;
    // A null in first place leaves the conjunction without numbers, although x after it has some.
    std::vector<tcFilter*> aNullFirst = {nullptr, &x};
    tcFilterAnd empty(&aNone), nullFirst(&aNullFirst);
    tcFilterOr emptyOr(&aNone);
    tcFilterNot emptyNot;
    // The element type is spelled out because the pointers have different types and could not be
    // deduced as one list.
    for (tcFilter* p : std::initializer_list<tcFilter*>{&empty, &nullFirst, &emptyOr, &emptyNot})
    {
        p->CalcAllPasses(all);
        // The empty negation yields no numbers here, unlike Pass, where it answers true.
        EXPECT_TRUE(p->m_anEntries.empty());
    }
}
