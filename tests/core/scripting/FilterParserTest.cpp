// The parser filter: entries pass when "root" matches a run of siblings
// that starts at any node of their tree; the element form restricts the
// start nodes to one type and can invert the test.
#include "ParserRulesTestSupport.h"

#include "model/vkHighlight.h"
#include "filters/vkFilterParser.h"

#include <gtest/gtest.h>

using qparser::tcFixture;

namespace
{
// Loads and prepares the rules into the filter's parser; the result of the
// preparation.
bool Load(tcFixture& f, tcFilterParser& filter, const wchar_t* sRules)
{
    tcParserRulesLoader loader;
    // The loader's own result is dropped here, because PrepParseGraph decides whether the rules
    // are usable: "other=Sense" loads without trouble and fails only there, for want of a root.
    loader.LoadRulesFromMultiLineString(&filter.m_Parser.m_Rules, sRules, &f.doc);
    std::vector<std::wstring> asErrors;
    const bool bPrepared = filter.m_Parser.PrepParseGraph(asErrors);
    // The call makes the filter drop its cached root rule, so that the next match looks it up in
    // the new rules. After a failed preparation it is not made.
    if (bPrepared)
        filter.IMPORTANTOnRulesLoaded();
    return bPrepared;
}

// The marked nodes of one pass with a highlight vector, "-" when the entry
// did not pass; the nodes alone (PassNodes) must say the same.
std::wstring Marks(tcFixture& f, tcFilterParser& filter, tcNode* pEntry)
{
    std::vector<tsHighlight> a;
    const bool bPass = filter.Pass(pEntry, &a);
    // The leading nullptr shows that PassNodes appends to the vector instead of clearing it, hence
    // the + 1 in the size check and in the index below.
    std::vector<tcNode*> apNodes{nullptr};
    EXPECT_EQ(bPass, filter.PassNodes(pEntry, apNodes));
    EXPECT_EQ(a.size() + 1, apNodes.size());
    // Bounded by both sizes, since a failed EXPECT above does not leave the function.
    for (size_t i = 0; i < a.size() && i + 1 < apNodes.size(); ++i)
        EXPECT_EQ(a[i].pNode, apNodes[i + 1]) << i;
    // Marks left behind by an entry that did not pass give a text no table row expects, so the
    // caller's comparison fails.
    if (!bPass)
        return a.empty() ? L"-" : L"- but marked";
    std::wstring s;
    for (const tsHighlight& h : a)
        s += (s.empty() ? L"" : L" ") + f.Name(h.pNode);
    return s;
}
} // namespace

TEST(FilterParser, EntriesPassWhereRootMatchesAtAnyDepth)
{
    tcFixture f;
    tcFilterParser filter;
    ASSERT_TRUE(Load(f, filter, L"root=Sense,Example"));
    // Only the first node of a matching run is marked. In "Sense(Sense Example) Note" the outer
    // Sense1 is followed by Note and fails, while the inner Sense2 has Example as its next sibling
    // and is marked. In "Sense Note Example" the gap breaks the run.
    const struct
    {
        const wchar_t* sEntry;
        const wchar_t* sMarks;
    } aCases[] = {
        {L"Example Sense", L"-"},
        {L"Sense Example", L"Sense1"},
        {L"Note(TE(Sense Example)) TE", L"Sense1"},
        {L"Sense(Sense Example) Note", L"Sense2"},
        {L"Sense Example Sense Example", L"Sense1 Sense2"},
        {L"Sense Note Example", L"-"},
    };
    for (const auto& c : aCases)
    {
        tcNode* pEntry = f.Run(c.sEntry);
        EXPECT_EQ(c.sMarks, Marks(f, filter, pEntry)) << c.sEntry;
        // Without a highlight vector the verdict must stay the same.
        EXPECT_EQ(std::wstring(c.sMarks) != L"-", filter.Pass(pEntry, nullptr)) << c.sEntry;
    }
}

TEST(FilterParser, ElementFormRestrictsAndNegates)
{
    tcFixture f;
    tcFilterParserNode plain, negated;
    // The rule itself accepts any element before Example, so the restriction to Sense can come
    // only from m_pElement.
    ASSERT_TRUE(Load(f, plain, L"root=anyelem,Example"));
    ASSERT_TRUE(Load(f, negated, L"root=anyelem,Example"));
    plain.m_pElement = f.pSense;
    negated.m_pElement = f.pSense;
    negated.m_bNegate = true;
    // Negation inverts the test of each Sense node, not the verdict on the entry. In "Sense
    // Example Sense" the plain form marks Sense1, the negated one Sense2, which has no Example
    // after it, and so both pass the entry. "Example TE" has no Sense to test and passes neither.
    const struct
    {
        const wchar_t* sEntry;
        const wchar_t* sPlain;
        const wchar_t* sNegated;
    } aCases[] = {
        // Note starts a match too, but is not of the restricted type.
        {L"Note Example", L"-", L"-"},
        {L"Sense Example", L"Sense1", L"-"},
        {L"Sense Example Sense", L"Sense1", L"Sense2"},
        {L"TE(Sense Note)", L"-", L"Sense1"},
        {L"Example TE", L"-", L"-"},
    };
    for (const auto& c : aCases)
    {
        tcNode* pEntry = f.Run(c.sEntry);
        EXPECT_EQ(c.sPlain, Marks(f, plain, pEntry)) << c.sEntry;
        EXPECT_EQ(c.sNegated, Marks(f, negated, pEntry)) << c.sEntry;
    }
}

TEST(FilterParser, WithoutRootNoEntryPassesAlsoNegated)
{
    tcFixture f;
    tcFilterParser plain;
    tcFilterParserNode negated;
    EXPECT_FALSE(Load(f, plain, L"other=Sense"));
    EXPECT_FALSE(Load(f, negated, L"other=Sense"));
    // With negation, "no match" would count as a pass for every node; a missing root has to reject
    // the entry before the result is inverted.
    negated.m_bNegate = true;
    for (const wchar_t* s : {L"Sense", L"Example Note", L"Sense(Sense)"})
    {
        tcNode* pEntry = f.Run(s);
        EXPECT_FALSE(plain.Pass(pEntry, nullptr)) << s;
        EXPECT_FALSE(negated.Pass(pEntry, nullptr)) << s;
        // The same check with a restricted type; it is taken back below so that the next entry
        // starts unrestricted again.
        negated.m_pElement = f.pSense;
        EXPECT_FALSE(negated.Pass(pEntry, nullptr)) << s;
        negated.m_pElement = nullptr;
    }
}

TEST(FilterParser, ReloadWithoutRootMatchesNothingOnceTheRulesAreLookedUpAgain)
{
    tcFixture f;
    tcFilterParser filter;
    tcParserRulesLoader loader;
    // Load is not used here, because it would call IMPORTANTOnRulesLoaded and the lookup by the
    // first match is what is being tested.
    ASSERT_TRUE(loader.LoadRulesFromMultiLineString(&filter.m_Parser.m_Rules, L"root=Sense", &f.doc));
    std::vector<std::wstring> asErrors;
    ASSERT_TRUE(filter.m_Parser.PrepParseGraph(asErrors));
    tcNode* pEntry = f.Run(L"Sense");
    // The first match looks the root rule up by itself.
    EXPECT_EQ(nullptr, filter.m_pRootRule);
    EXPECT_TRUE(filter.NodeMatch(pEntry->GetChild(0)));
    EXPECT_NE(nullptr, filter.m_pRootRule);

    // The cached root rule came from the rules just cleared, so it has to be dropped before the
    // next match uses it.
    filter.m_Parser.m_Rules.ClearRules();
    filter.IMPORTANTOnRulesLoaded();
    EXPECT_EQ(nullptr, filter.m_pRootRule);
    tcParserRulesLoader reload;
    ASSERT_TRUE(reload.LoadRulesFromMultiLineString(&filter.m_Parser.m_Rules, L"other=Sense", &f.doc));
    EXPECT_FALSE(filter.m_Parser.PrepParseGraph(asErrors));
    EXPECT_FALSE(filter.NodeMatch(pEntry->GetChild(0)));
    EXPECT_FALSE(filter.Pass(pEntry, nullptr));

    // Load does not clear the old rules, so this is done by hand. A filter that had no root works
    // again once one is loaded.
    filter.m_Parser.m_Rules.ClearRules();
    filter.IMPORTANTOnRulesLoaded();
    ASSERT_TRUE(Load(f, filter, L"root=Sense"));
    EXPECT_TRUE(filter.Pass(pEntry, nullptr));
}

TEST(FilterParser, DisplayTextAndTypeOfBothForms)
{
    tcFilterParser plain;
    tcFilterParserNode node;
    tcFilterNode base;
    EXPECT_EQ(L"Parser", plain.GetFilterString());
    EXPECT_EQ(L"Parser", node.GetFilterString());
    // Addresses are compared: both forms must return the very GUID object of the base class, not
    // an equal copy.
    EXPECT_EQ(&base.GetFilterTypeGUID(), &plain.GetFilterTypeGUID());
    EXPECT_EQ(&base.GetFilterTypeGUID(), &node.GetFilterTypeGUID());
    EXPECT_TRUE(plain.RequiresLoadedEntries());
    // A new element filter has no type restriction and is not inverted.
    EXPECT_EQ(nullptr, node.m_pElement);
    EXPECT_FALSE(node.m_bNegate);
}
