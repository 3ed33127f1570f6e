// Special-type records, attribute descriptors and label-set maps.
#include "../../support/NodeTestSupport.h"

#include "model/vkSpecialType.h"

#include <gtest/gtest.h>

using namespace qnode;

TEST(SpecialType, SelectionKeepsEachPairOnce)
{
    tcDTD dtd;
    tcElement* E = AddType(dtd, L"E", 4);
    tcElement* F = AddType(dtd, L"F", 5);
    tcAttribute* a = AddAttr(E, 1, ATTR_CDATA);
    tcAttribute* b = AddAttr(E, 2, ATTR_CDATA);
    tcAttribute* c = AddAttr(F, 1, ATTR_CDATA);
    tcSpecialType st;
    EXPECT_EQ(st.eID, SPECIAL_UNDEFINED);
    st.Select(a);
    // The repeat and the later null add nothing, so four calls leave just the pairs (4,1) and
    // (4,2).
    st.Select(a);
    st.Select(b);
    st.Select(nullptr);
    ASSERT_EQ(st.aDesc.size(), 2u);
    EXPECT_TRUE(st.IsSelected(a));
    EXPECT_TRUE(st.IsSelected(4, 2));
    EXPECT_FALSE(st.IsSelected(c));
    st.Unselect(5, 1); // never selected
    EXPECT_EQ(st.aDesc.size(), 2u);
    // Starts with a pair no type here has, so a change proves that FindElement wrote it. On a miss
    // the caller's value must stay as it was.
    tcAttributeDesc d(9, 9);
    EXPECT_TRUE(st.FindElement(E, d));
    EXPECT_EQ(d, tcAttributeDesc(4, 1)); // the first pair of the type
    tcAttributeDesc untouched(9, 9);
    EXPECT_FALSE(st.FindElement(F, untouched));
    EXPECT_EQ(untouched, tcAttributeDesc(9, 9));
    st.Unselect(a);
    EXPECT_EQ(st.aDesc, std::vector<tcAttributeDesc>{tcAttributeDesc(4, 2)});
    EXPECT_TRUE(tcAttributeDesc(4, 2).Matches(b));
    EXPECT_FALSE(tcAttributeDesc(5, 2).Matches(b));
    EXPECT_FALSE(tcAttributeDesc(4, 2).Matches(nullptr));
}

TEST(LabelSetMap, TextFormRoundTrips)
{
    tcLSMap m;
    EXPECT_EQ(m.GetConfigString(), L"");
    m.Set(3, 0);
    m.Set(7, 5);
    // Set on a present key overwrites its value: 7:5 becomes 7:2 and the text still has two parts.
    m.Set(7, 2);
    EXPECT_EQ(m.GetConfigString(), L"3:0|7:2");
    EXPECT_EQ(m.Get(7), 2);
    // An absent key reads as -1 while key 3 holds a real 0, so a zero result does not mean unset.
    EXPECT_EQ(m.Get(8), -1);
    EXPECT_TRUE(m.IsSet(3));
    EXPECT_FALSE(m.IsSet(8));
    tcLSMap n;
    n.SetFromString(m.GetConfigString().wc_str());
    EXPECT_EQ(n.m_aKeys, m.m_aKeys);
    EXPECT_EQ(n.m_aValues, m.m_aValues);
    n.Clear();
    EXPECT_EQ(n.GetConfigString(), L"");
}

TEST(LabelSetMap, ReadingSkipsBadPartsAndStopsAtAnEmptyOne)
{
    // A part needs one colon between two numbers, with spaces allowed around them. "x:1" is
    // skipped and reading goes on to 7:2, but the empty part in "3:0||7:2" ends the reading with
    // one pair.
    struct
    {
        const wchar_t* sText;
        std::vector<int> aKeys;
        std::vector<int> aValues;
    } rows[] = {
        {L" 3 : 0 |x:1| 7:2 ", {3, 7}, {0, 2}},
        {L"3:0||7:2", {3}, {0}},
        {L"|3:0", {}, {}},
        {L"1:2:3", {}, {}},
        {L"5", {}, {}},
        {L"3:0|3:1", {3, 3}, {0, 1}}, // a repeated key is appended
        {L"-1:-2|", {-1}, {-2}},
        {nullptr, {}, {}},
    };
    for (auto& r : rows)
    {
        tcLSMap m;
        // This pair must be gone in every row, even after null text.
        m.Set(99, 99); // replaced
        m.SetFromString(r.sText);
        EXPECT_EQ(m.m_aKeys, r.aKeys) << (r.sText ? r.sText : L"(null)");
        EXPECT_EQ(m.m_aValues, r.aValues);
    }
}

TEST(LabelSetMap, SortKeysMovesValuesWithTheirKeys)
{
    tcLSMap m;
    m.Set(5, 50);
    m.Set(-1, 10);
    m.Set(3, 30);
    // Keys and values are parallel vectors. Sorting the keys alone would pair -1 with 50.
    m.SortKeys();
    EXPECT_EQ(m.m_aKeys, (std::vector<int>{-1, 3, 5}));
    EXPECT_EQ(m.m_aValues, (std::vector<int>{10, 30, 50}));
}
