#include "FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// A parent element node with the given children; IDs of element children
// come from the list, 0 in the list makes a text node.
struct tcSiblings
{
    qfilter::tcFilterFixture& f;
    tcNode* pParent;
    std::vector<tcNode*> aKids;

    tcSiblings(qfilter::tcFilterFixture& fx, tcNode* pUnder, const std::vector<unsigned>& aIDs) : f(fx)
    {
        pParent = f.Node(5, 100);
        pUnder->AddChildLast(pParent);
        for (unsigned u : aIDs)
        {
            tcNode* p = u ? f.Node(8, u) : new tcText;
            pParent->AddChildLast(p);
            aKids.push_back(p);
        }
    }
};

tsHighlight Record(tcNode* p, tcAttribute* a, int nStart, int nLength)
{
    tsHighlight h;
    h.pNode = p;
    h.pAttribute = a;
    h.nStart = nStart;
    h.nLength = nLength;
    return h;
}
}

TEST(Highlight, NodeKeyPlacesNodesOnTheNodeIDScale)
{
    qfilter::tcFilterFixture f;
    EXPECT_EQ(tHighlightNodeKey(nullptr), 0);
    EXPECT_EQ(tHighlightNodeKey(f.pSense2), 4);
    // entry(1) { sense(2), text, sense(4) }: the previous sibling wins.
    EXPECT_EQ(tHighlightNodeKey(f.pText), 3);

    struct tsCase
    {
        std::vector<unsigned> aIDs; // 0: a text node
        size_t nWhich;
        int nKey;
    };
    const tsCase aCases[] = {
        {{7, 0}, 1, 8},        // previous element + 1
        {{0, 9}, 0, 9},        // first child, next element
        {{7, 0, 0}, 2, 8},     // the sibling before the previous one
        {{0, 0, 9}, 0, 9},     // the sibling after the next one
        {{6, 0, 9}, 1, 7},     // previous beats next
        {{0, 0, 0, 9}, 0, -1}, // too far away; no ancestor has a next element
    };
    for (const tsCase& c : aCases)
    {
        qfilter::tcFilterFixture g;
        tcNode* pHolder = g.Node(5, 50);
        g.pEntry->AddChildLast(pHolder);
        tcSiblings s(g, pHolder, c.aIDs);
        EXPECT_EQ(tHighlightNodeKey(s.aKids[c.nWhich]), c.nKey) << c.nWhich;
    }
}

TEST(Highlight, NodeKeyOfTextAmongTextsComesFromAnAncestorsNextSibling)
{
    qfilter::tcFilterFixture f;
    // sense1 { te(3) { holder(100) { text, text } } }, then entry's next
    // children: the holder's parent te(3) has no next sibling, sense1's next
    // sibling is a text node, so the walk goes on to no element: -1 ...
    tcSiblings s(f, f.pTE1, {0, 0});
    EXPECT_EQ(tHighlightNodeKey(s.aKids[0]), -1);
    // ... until te(3) gets a next sibling element with ID 12.
    f.pSense1->AddChildLast(f.Node(8, 12));
    EXPECT_EQ(tHighlightNodeKey(s.aKids[0]), 12);
    EXPECT_EQ(tHighlightNodeKey(s.aKids[1]), 12);
}

TEST(Highlight, StandardMarksSetOnlyTheFourBorders)
{
    qfilter::tcFilterFixture f;
    std::vector<tsHighlight> h;
    tAddNodeHighlight(h, f.pEntry);
    tAddAttributeHighlight(h, f.pEntry, f.pLemma);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].pNode, f.pEntry);
    EXPECT_EQ(h[0].pAttribute, nullptr);
    EXPECT_EQ(h[1].pAttribute, f.pLemma);
    const int aStyles[] = {BORDER_DOUBLE, BORDER_DASHED};
    const tcStyle plain;
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(h[i].nStart, -1);
        EXPECT_EQ(h[i].nLength, -1);
        EXPECT_EQ(h[i].pReserved1, nullptr);
        EXPECT_EQ(h[i].pReserved2, nullptr);
        tcStyle s = h[i].Style;
        for (tcBorder* b : {&s.BorderT, &s.BorderB, &s.BorderL, &s.BorderR})
        {
            EXPECT_FLOAT_EQ(b->GetWidth(), 2.0f);
            EXPECT_STREQ(b->GetColour(), L"404090");
            EXPECT_EQ(b->GetBorderStyle(), aStyles[i]);
            EXPECT_FLOAT_EQ(b->GetPadding(), 0.0f);
            *b = tcBorder();
        }
        EXPECT_EQ(s.GetStyleAsCSVString(), plain.GetStyleAsCSVString());
    }
}

TEST(Highlight, SortOrdersByNodeKeyThenAttributeThenStart)
{
    qfilter::tcFilterFixture f;
    tcNode* p3 = f.pTE1;
    tcNode* p5 = f.pTE2;
    std::vector<tsHighlight> h;
    tAddAttributeHighlight(h, p5, f.pTEText);
    tAddNodeHighlight(h, p5);
    tAddNodeHighlight(h, p3);
    tSortHighlights(h);
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].pNode, p3);
    EXPECT_EQ(h[1].pNode, p5);
    EXPECT_EQ(h[1].pAttribute, nullptr);
    EXPECT_EQ(h[2].pNode, p5);
    EXPECT_EQ(h[2].pAttribute, f.pTEText);
    EXPECT_EQ(h[2].Style.BorderT.GetBorderStyle(), BORDER_DASHED);

    // Ranges of one value: ascending start, equal starts keep their order.
    h.clear();
    h.push_back(Record(p3, f.pTEText, 10, 1));
    h.push_back(Record(p3, f.pTEText, 2, 1));
    h.push_back(Record(p3, f.pTEText, 10, 2));
    h.push_back(Record(p3, f.pTEText, 2, 2));
    tSortHighlights(h);
    std::vector<std::pair<int, int>> aGot;
    for (const tsHighlight& r : h)
        aGot.emplace_back(r.nStart, r.nLength);
    EXPECT_EQ(aGot, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {10, 1}, {10, 2}}));
}

TEST(Highlight, SortKeepsEqualRecordsInOrderAndCarriesWholeRecords)
{
    qfilter::tcFilterFixture f;
    // The text node between sense(2) and sense(4) has key 3, as te(3) has:
    // different nodes with one key are equal and keep their order.
    std::vector<tsHighlight> h;
    h.push_back(Record(f.pSense2, nullptr, -1, -1));
    h.push_back(Record(f.pText, nullptr, 5, 1));
    h.push_back(Record(f.pTE1, nullptr, 1, 1));
    h.push_back(Record(f.pEntry, nullptr, -1, -1));
    h.push_back(Record(f.pText, nullptr, 5, 2));
    for (size_t i = 0; i < h.size(); ++i)
    {
        h[i].pReserved1 = reinterpret_cast<void*>(uintptr_t(0x1000 + i));
        h[i].Style.SetFont((L"font" + std::to_wstring(i)).c_str());
    }
    tSortHighlights(h);
    std::vector<std::wstring> aFonts;
    for (const tsHighlight& r : h)
        aFonts.push_back(r.Style.GetFont());
    // entry(1); then the key-3 records in their first order; then sense(4).
    EXPECT_EQ(aFonts, (std::vector<std::wstring>{L"font3", L"font1", L"font2", L"font4", L"font0"}));
    EXPECT_EQ(h[0].pReserved1, reinterpret_cast<void*>(uintptr_t(0x1003)));
    EXPECT_EQ(h[4].pReserved1, reinterpret_cast<void*>(uintptr_t(0x1000)));
}

TEST(Highlight, SortLeavesEmptyAndSingleVectorsAlone)
{
    qfilter::tcFilterFixture f;
    std::vector<tsHighlight> h;
    tSortHighlights(h);
    EXPECT_TRUE(h.empty());
    tAddAttributeHighlight(h, f.pEntry, f.pLemma);
    tSortHighlights(h);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].pAttribute, f.pLemma);
}

TEST(Highlight, SortOfALargeVectorIsStableAndComplete)
{
    qfilter::tcFilterFixture f;
    tcNode* aNodes[] = {f.pTE2, f.pEntry, f.pSense1, f.pTE1, f.pSense2};
    std::vector<tsHighlight> h;
    for (int i = 0; i < 500; ++i)
        h.push_back(Record(aNodes[(i * 7) % 5], nullptr, (i * 13) % 4, i));
    tSortHighlights(h);
    ASSERT_EQ(h.size(), 500u);
    for (size_t i = 1; i < h.size(); ++i)
    {
        ASSERT_FALSE(tHighlightLess(h[i], h[i - 1])) << i;
        if (!tHighlightLess(h[i - 1], h[i]))
        {
            ASSERT_LT(h[i - 1].nLength, h[i].nLength) << i;
        }
    }
}
