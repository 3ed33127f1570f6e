/*
 * Compares pairs of nodes and checks the returned verdict together with what a tsCompareContext
 * collects: counters, difference records and highlights. The two can disagree, as a comparison
 * told to continue may return true and still count a change. Counters add up over calls, so a test
 * starts a new context where it needs counts from zero. tcCompareSchema supplies plain element
 * types, while tcRefsDoc supplies a document with the cross-reference types that references nodes
 * are compared by.
 */
#include "model/vkNodeCompare.h"
#include "model/vkDTD.h"
#include "model/vkEntity.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"

#include "../../support/DocTestSupport.h"
#include "../../support/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <vector>
#include <utility>

namespace
{
using namespace qnode;

struct tcCompareSchema
{
    tcDTD dtd;
    tcElement* pA;
    tcElement* pB;
    tcAttribute* pText;
    tcAttribute* pNum;
    tcAttribute* pStamp;
    tcCompareSchema()
    {
        pA = AddType(dtd, L"A", 1);
        pText = AddAttr(pA, 1, ATTR_CDATA);
        pNum = AddAttr(pA, 2, ATTR_NDATA);
        // Its definition makes this text attribute a change date, which the timestamp test depends
        // on.
        pStamp = AddAttr(pA, 3, ATTR_CDATA, ATTRDEF_DATECHANGED);
        // Has no attributes, so a comparison of two B nodes depends on their children alone.
        pB = AddType(dtd, L"B", 2);
    }
};

TEST(NodeCompare, TimestampsDifferOnlyWhenAskedButAreHighlighted)
{
    tcCompareSchema s;
    tcElementNode* l = Make(s.pA);
    tcElementNode* r = Make(s.pA);
    l->SetAttributeS(s.pStamp, L"2020-01-01 00:00:00");
    r->SetAttributeS(s.pStamp, L"2021-01-01 00:00:00");
    tsCompareContext ctx;
    ctx.bHighlights = true;
    // By default the two dates don't count as a difference, yet the left node still gets a
    // highlight.
    EXPECT_TRUE(l->CompareTree(r, ctx));
    EXPECT_EQ(0, ctx.nDiffs);
    EXPECT_EQ(1u, ctx.aHighlightsL.size());
    // A separate context, because the highlight setting and results of the first one would carry
    // over.
    tsCompareContext strict;
    strict.bCompareTimestamps = true;
    EXPECT_FALSE(l->CompareTree(r, strict));
    EXPECT_EQ(1, strict.nDiffsChanged);
    delete l;
    delete r;
}

TEST(NodeCompare, OtherElementTypeCountsOneChangeEvenWhenContinuing)
{
    tcCompareSchema s;
    tcElementNode* l = Make(s.pA);
    tcElementNode* r = Make(s.pB);
    tsCompareContext ctx;
    // Asking to continue doesn't turn this verdict into true, unlike with a differing attribute:
    // nodes of different types are unequal either way.
    ctx.bContinueAfterDiff = true;
    EXPECT_FALSE(l->CompareNode(r, ctx));
    EXPECT_EQ(1, ctx.nDiffs);
    EXPECT_EQ(1, ctx.nDiffsChanged);
    delete l;
    delete r;
}

TEST(NodeCompare, SurplusChildrenCountOnceWithARecordEach)
{
    tcCompareSchema s;
    tcElementNode* l = Make(s.pB);
    tcElementNode* r = Make(s.pB);
    // Three equal texts face five, so the right side has two too many, at positions 3 and 4. That
    // counts as one difference but gives two records and two highlights.
    for (int i = 0; i < 3; ++i)
        l->AddChildLast(new tcText(L"x", 1));
    for (int i = 0; i < 5; ++i)
        r->AddChildLast(new tcText(L"x", 1));
    tsCompareContext ctx;
    ctx.bHighlights = true;
    ctx.bCollectDiffs = true;
    EXPECT_FALSE(l->CompareTree(r, ctx));
    EXPECT_EQ(1, ctx.nDiffs);
    EXPECT_EQ(1, ctx.nDiffsOnlyRight);
    // Stops here if records are missing, since the first one is read next.
    ASSERT_EQ(2u, ctx.aDiffs.size());
    EXPECT_EQ(DIFF_ONLYRIGHT, ctx.aDiffs[0].nType);
    EXPECT_EQ(r->GetChild(3), ctx.aDiffs[0].pNodeR);
    EXPECT_EQ(2u, ctx.aHighlightsR.size());
    // An earlier difference makes equal trees compare unequal.
    EXPECT_FALSE(l->CompareTree(l, ctx));
    delete l;
    delete r;
}

TEST(NodeCompare, TextNodesByEmptinessAndContent)
{
    tcText a(L"", 0), b(L"b", 1), b2(L"b", 1), c(L"c", 1);
    tcCDATA cd;
    cd.SetText(L"b");
    // One context serves the whole test, so the expected counters are running totals.
    tsCompareContext ctx;
    // Text against an empty node counts for the side that has it. Swapping the two nodes moves the
    // count from right to left.
    EXPECT_FALSE(a.CompareNode(&b, ctx));
    EXPECT_EQ(1, ctx.nDiffsOnlyRight);
    EXPECT_FALSE(b.CompareNode(&a, ctx));
    EXPECT_EQ(1, ctx.nDiffsOnlyLeft);
    EXPECT_FALSE(b.CompareNode(&c, ctx));
    // Holds the same "b" but is another class of node, so it counts as a change, the second after
    // "b" against "c".
    EXPECT_FALSE(b.CompareNode(&cd, ctx));
    EXPECT_EQ(2, ctx.nDiffsChanged);
    // The differences counted so far don't affect CompareNode, whereas CompareTree returned false
    // for equal trees in the test above.
    EXPECT_TRUE(b.CompareNode(&b2, ctx));
    tcErrorNode e1, e2, e3;
    e1.SetErrorType(4);
    e2.SetErrorType(4);
    e3.SetErrorType(5);
    EXPECT_TRUE(e1.CompareNode(&e2, ctx));
    EXPECT_FALSE(e1.CompareNode(&e3, ctx));
}

TEST(NodeCompare, AttributesByPositionAndByName)
{
    tcCompareSchema s;
    tcElementNode* l = Make(s.pA);
    tcElementNode* r = Make(s.pA);
    l->SetAttributeS(s.pText, L"x");
    r->SetAttributeS(s.pText, L"x");
    // The right node never gets a number and reads as 0, which the two ways of comparing judge
    // differently.
    l->SetAttributeI(s.pNum, 5);
    tsCompareContext ctx;
    ctx.bContinueAfterDiff = true;
    ctx.bCollectDiffs = true;
    // Returns true despite 5 against 0, because the context asks to continue. Here the difference
    // shows in the counter and not in the verdict.
    EXPECT_TRUE(l->CompareNode(r, ctx));
    EXPECT_EQ(1, ctx.nDiffsChanged); // by position an integer change is "changed"
    tsCompareContext byName;
    byName.bCompareAttributesByName = true;
    EXPECT_FALSE(l->CompareNode(r, byName));
    EXPECT_EQ(1, byName.nDiffsOnlyLeft); // by name a zero on the right is "only left"
    delete l;
    delete r;
}
}

namespace
{
// Two documents' worth of schema: a references type (class 6) and two
// cross-reference types.
struct tcRefsDoc : qdoc::tcTestDoc
{
    tcElement* pRefsType;
    tcRefsDoc()
    {
        // The class passed here makes the document allocate a tcReferences, which the cast in Refs
        // relies on.
        pRefsType = AddType(*doc.GetDTD(), L"References", 6, NODE_REFERENCES);
        // Types 1 and 2 are the ones the document knows. The table also uses 0 and 9, which have
        // no name here.
        doc.GetDTD()->AddCrossRefType(new tcRefType(1, L"see"));
        doc.GetDTD()->AddCrossRefType(new tcRefType(2, L"cf"));
    }
    // Builds a loose node from pairs of entry ID and cross-reference type. The caller has to
    // delete it.
    tcReferences* Refs(const std::vector<std::pair<unsigned, unsigned>>& aRecords)
    {
        tcNode* p = doc.AllocateElement(pRefsType, true, false);
        EXPECT_TRUE(p && p->IsClass(NODE_REFERENCES));
        tcReferences* pRefs = static_cast<tcReferences*>(p);
        for (const auto& r : aRecords)
            pRefs->AddRefEntry(r.first, r.second);
        return pRefs;
    }
};
} // namespace

TEST(NodeCompare, ReferencesNodesCompareRecordsAndTypeNames)
{
    tcRefsDoc d;
    // Different entry IDs, 10 and 11, matter only when comparing by ID. One record against two is
    // a single change, but a record against none counts for the side that has it. A type without a
    // name works like an empty value: 1 against 0 is "only left", and 9 against 2 is "only right".
    const struct
    {
        std::vector<std::pair<unsigned, unsigned>> aL, aR;
        bool bByID, bEqual;
        int nChanged, nOnlyLeft, nOnlyRight;
    } aCases[] = {
        {{{10, 1}}, {{10, 1}}, false, true, 0, 0, 0},
        {{{10, 1}}, {{11, 1}}, false, true, 0, 0, 0},
        {{{10, 1}}, {{11, 1}}, true, false, 1, 0, 0},
        {{{10, 1}}, {}, false, false, 0, 1, 0},
        {{}, {{10, 1}}, false, false, 0, 0, 1},
        {{{10, 1}}, {{10, 1}, {12, 1}}, false, false, 1, 0, 0},
        {{{10, 1}}, {{10, 2}}, false, false, 1, 0, 0},
        {{{10, 1}}, {{10, 0}}, false, false, 0, 1, 0},
        {{{10, 9}}, {{10, 2}}, false, false, 0, 0, 1},
    };
    int nCase = 0;
    for (const auto& c : aCases)
    {
        tcReferences* pL = d.Refs(c.aL);
        tcReferences* pR = d.Refs(c.aR);
        // New for each case, so that the counters start at zero.
        tsCompareContext ctx;
        ctx.bCompareRefsByID = c.bByID;
        EXPECT_EQ(c.bEqual, pL->CompareNode(pR, ctx)) << nCase;
        EXPECT_EQ(c.nChanged, ctx.nDiffsChanged) << nCase;
        EXPECT_EQ(c.nOnlyLeft, ctx.nDiffsOnlyLeft) << nCase;
        EXPECT_EQ(c.nOnlyRight, ctx.nDiffsOnlyRight) << nCase;
        delete pL;
        delete pR;
        ++nCase;
    }
}

TEST(NodeCompare, ReferencesNodesWithDifferentSenseCountsDiffer)
{
    tcRefsDoc d;
    tcReferences* pL = d.Refs({{10, 1}});
    tcReferences* pR = d.Refs({{10, 1}});
    // Gives the left record of entry 10 one sense. Entry and type still match, so the number of
    // senses is the sole difference.
    pL->AddRefSense(10, 100, 1);
    tsCompareContext ctx;
    EXPECT_FALSE(pL->CompareNode(pR, ctx));
    EXPECT_EQ(1, ctx.nDiffsChanged);
    delete pL;
    delete pR;
}
