// The word search filter and the text search base: pattern conversion,
// entry lists, exclusion, the tree search and the search marks with their
// positions in the prepared texts.
#include "MarkTestSupport.h"
#include "vkExportFixture.h"

#include "filters/vkFilterSearch.h"
#include "foundation/vkGUID.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using qfilter::ScanText;
using qtest::tcExportFixture;

namespace
{
// Members initialise in declaration order, so f must stay first: tAddSearchFixtureParts fills it,
// and the Find calls below then look in the completed section. The entry pointers lead into f's
// document and are of no use after it is gone.
struct tcSearchDoc
{
    tcExportFixture f;
    qtest::tsSearchFixtureParts parts = qtest::tAddSearchFixtureParts(f);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pBank1 = f.Find(f.pSection1, L"bank", 1);
    tcEntry* pBank2 = f.Find(f.pSection1, L"bank", 2);
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");

    // The text node of the entry's first sense.
    tcNode* SenseText(tcEntry* e) const
    {
        // Null children, other elements and senses without children are passed over, so the result
        // may come from a later sense than the first. With no match it is null, which callers must
        // check before they cast or dereference it.
        for (tcNode* p : e->GetChildren())
            if (p && p->GetElement() == f.pSenseElement && !p->GetChildren().empty())
                return p->GetChildren().front();
        return nullptr;
    }
};

// The part of a tsHighlight that says where a mark lies. Style is left out, so position tests do
// not depend on colours or borders. A null pAttribute means the mark counts in the node's own
// text, otherwise in that attribute's value.
struct tsMark
{
    tcNode* pNode;
    tcAttribute* pAttribute;
    int nStart;
    int nLength;
    bool operator==(const tsMark& o) const
    {
        return pNode == o.pNode && pAttribute == o.pAttribute && nStart == o.nStart && nLength == o.nLength;
    }
};

// GoogleTest finds this operator by argument-dependent lookup, so it must stay in the namespace of
// tsMark. Without it a failed comparison would print raw bytes.
std::ostream& operator<<(std::ostream& os, const tsMark& m)
{
    return os << "{" << m.pNode << ", " << m.pAttribute << ", " << m.nStart << ", " << m.nLength << "}";
}

// Keeps the order of the highlights, so comparing the result with a literal vector checks the
// sequence and the number of marks too.
std::vector<tsMark> SpanMarks(const std::vector<tsHighlight>& v)
{
    std::vector<tsMark> a;
    for (const tsHighlight& h : v)
        a.push_back({h.pNode, h.pAttribute, h.nStart, h.nLength});
    return a;
}
}

TEST(FilterSearch, ConstructionConvertsTheTextIntoItsPattern)
{
    struct tsCase
    {
        const wchar_t* sText;
        bool bWildcards;
        const wchar_t* sPattern;
        bool bConverted;
    };
    // The first row shows that diacritics go even when no wildcards are asked for. In the second,
    // "*" becomes a group that needs at least one non-space character, so "ab*" does not match a
    // bare "ab".
    const tsCase aCases[] = {
        {L"Café", false, L"Cafe", false},
        {L"ab*", true, L"ab([^[:space:]]+)", true},
        {L"a.c", true, L"a[^[:space:][:punct:]]c", true},
        // With a star only the star converts; the dot stays a dot.
        {L"a.b*", true, L"a\\.b([^[:space:]]+)", true},
        {L"f(x*", true, L"f\\(x([^[:space:]]+)", true},
        // Nothing to convert: the text stays plain.
        {L"f(x", true, L"f(x", false},
        {L"a.c", false, L"a.c", false},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::wstring(c.sText)));
        tcFilterSearch filter(c.sText, false, false, c.bWildcards);
        EXPECT_EQ(filter.m_sPattern, c.sPattern);
        // The flag ends up saying whether something was converted, not what was asked for: "f(x"
        // is built with wildcards on, yet the flag is false and the parenthesis stays unescaped.
        EXPECT_EQ(filter.m_bWildcards, c.bConverted);
        // The display string keeps the text as typed, "Search: Café", while the pattern has
        // already lost its accent.
        EXPECT_EQ(filter.GetFilterString(), std::wstring(L"Search: ") + c.sText);
        // A converted pattern is compiled, so that the filter finds what it
        // shows; a plain one is not.
        EXPECT_EQ(filter.m_SearchContext.m_bUseRegEx, c.bConverted);
        EXPECT_EQ(filter.m_SearchContext.m_pRegEx != nullptr, c.bConverted);
        if (filter.m_SearchContext.m_pRegEx)
        {
            EXPECT_TRUE(filter.m_SearchContext.m_pRegEx->IsValid());
        }
        EXPECT_FALSE(filter.m_bExclude);
        EXPECT_TRUE(filter.m_SearchContext.m_bFindAll);
    }
    // After the text the arguments are whole word, case sensitive and wildcards, in that order;
    // three bools in a row are easy to swap unnoticed.
    tcFilterSearch options(L"x", true, true, false);
    EXPECT_TRUE(options.m_SearchContext.m_bWholeWord);
    EXPECT_TRUE(options.m_SearchContext.m_bCaseSensitive);
    EXPECT_FALSE(options.m_SearchContext.m_bSearchListValues);
    tcFilterSearch empty;
    EXPECT_EQ(empty.m_sPattern, L"");
    EXPECT_FALSE(empty.m_SearchContext.m_bCaseSensitive);
    EXPECT_TRUE(tCmpGUID(empty.GetFilterTypeGUID(), g_GUID_tcFilterSearch));
    tcFilterSearchBase base;
    EXPECT_TRUE(tCmpGUID(base.GetFilterTypeGUID(), g_GUID_tcFilterSearchBase));
    EXPECT_EQ(base.GetFilterString(), L"-");
    // The base answers yes without looking at its arguments, which is why null will do here.
    EXPECT_TRUE(base.GenerateIncludeNode(nullptr));
    EXPECT_TRUE(base.GenerateIncludeAttr(nullptr, nullptr));
}

TEST(FilterSearch, InitDerivesThePatternAgainAndDropsTheExpression)
{
    // Starts with all three options on and a compiled expression, so each false or null below must
    // come from Init and not from a default.
    tcFilterSearch filter(L"fru*", true, true, true);
    ASSERT_NE(filter.m_SearchContext.m_pRegEx, nullptr);
    filter.m_sSearchText = L"Crème";
    filter.m_bExclude = true;
    // Assigning m_sSearchText does not touch m_sPattern; Init carries it over. It also clears the
    // exclusion and the word option, so a caller who wants them has to set them after this call.
    filter.Init();
    EXPECT_EQ(filter.m_sPattern, L"Creme");
    EXPECT_EQ(filter.m_SearchContext.m_pRegEx, nullptr);
    EXPECT_FALSE(filter.m_SearchContext.m_bUseRegEx);
    EXPECT_FALSE(filter.m_bWildcards);
    EXPECT_FALSE(filter.m_bExclude);
    EXPECT_FALSE(filter.m_SearchContext.m_bWholeWord);
}

TEST(FilterSearch, ExpressionThatDoesNotCompileFallsBackToPlainText)
{
    tcSearchDoc s;
    tcFilterSearch filter(L"round", false, false, false);
    // The parenthesis is never closed, so compiling fails. The pattern is set directly because a
    // converted text would have had it escaped.
    filter.m_sPattern = L"a (round";
    filter.m_SearchContext.m_bUseRegEx = true;
    filter.ApplySearchSettings();
    EXPECT_FALSE(filter.m_SearchContext.m_bUseRegEx);
    EXPECT_EQ(filter.m_SearchContext.m_pRegEx, nullptr);
    // The pattern is now looked for literally, parenthesis included, and the entry has no "a
    // (round".
    EXPECT_FALSE(filter.Pass(s.pApple, nullptr));
    // A plain search reads m_sPattern at each pass, so no new ApplySearchSettings is needed here,
    // unlike for an expression.
    filter.m_sPattern = L"a round";
    EXPECT_TRUE(filter.Pass(s.pApple, nullptr));
    // Switching the option on and compiling again finds by expression.
    filter.m_sPattern = L"r[aeiou]und";
    // The failed compile switched this flag off, so it has to be set again before
    // ApplySearchSettings will build an expression.
    filter.m_SearchContext.m_bUseRegEx = true;
    filter.ApplySearchSettings();
    ASSERT_NE(filter.m_SearchContext.m_pRegEx, nullptr);
    EXPECT_TRUE(filter.Pass(s.pApple, nullptr));
}

TEST(FilterSearch, EntryListDecidesWithoutSearching)
{
    tcSearchDoc s;
    tcFilterSearch filter(L"fruit", false, false, false);
    EXPECT_TRUE(filter.Pass(s.pApple, nullptr));
    EXPECT_FALSE(filter.Pass(s.pBank1, nullptr));

    // Once the list holds an ID, membership alone decides the result and the search no longer
    // counts.
    filter.m_anEntries = {static_cast<int>(s.pBank1->GetID())};
    EXPECT_TRUE(filter.Pass(s.pBank1, nullptr)) << "listed: passes without any hit";
    EXPECT_FALSE(filter.Pass(s.pApple, nullptr)) << "not listed: fails although its text holds the word";
    std::vector<tsHighlight> v;
    // With a vector the listed entry is still scanned for marks, but finding none does not change
    // the answer.
    EXPECT_TRUE(filter.Pass(s.pBank1, &v));
    EXPECT_TRUE(v.empty()) << "bank 1 holds no fruit to mark";

    // A long ascending list, as a section's entry list filter holds it.
    std::vector<int> aLong;
    // Fills in 2, 4, up to 100000, so 99998 is in the list and its neighbour 99999 is not. Both
    // lie near the end, where a lookup that stops early would miss them.
    for (int i = 1; i <= 50000; ++i)
        aLong.push_back(i * 2);
    filter.m_anEntries = aLong;
    // Bare text nodes without parent or document are enough, because the list check needs nothing
    // but the ID.
    tcText odd, even;
    odd.SetID(99999);
    even.SetID(99998);
    EXPECT_FALSE(filter.Pass(&odd, nullptr));
    EXPECT_TRUE(filter.Pass(&even, nullptr));
    EXPECT_FALSE(filter.Pass(nullptr, nullptr));

    // A child makes the (empty) entry list decide as well.
    tcFilterSearch withChild(L"fruit", false, false, false);
    tcFilter child;
    // An empty list means "search the text" for a filter without children, but "no entry passed"
    // for one with children. That is why apple fails here although it holds the word.
    withChild.m_apFilters.push_back(&child);
    EXPECT_FALSE(withChild.Pass(s.pApple, nullptr));
}

TEST(FilterSearch, ExcludePassesTheEntriesWithoutAHitAndMarksNothing)
{
    tcSearchDoc s;
    tcFilterSearch filter(L"fruit", false, false, false);
    // Set after construction, since the constructor has no argument for it and leaves it false.
    filter.m_bExclude = true;
    std::vector<tsHighlight> v;
    EXPECT_TRUE(filter.Pass(s.pBank1, &v));
    EXPECT_FALSE(filter.Pass(s.pApple, &v));
    // One vector served both calls, so this covers the entry that passed and also the one that was
    // rejected because of its hit.
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(filter.m_SearchContext.m_bFindAll) << "the option is restored after the pass";
}

TEST(FilterSearch, MarksHaveTheSearchStyle)
{
    tcSearchDoc s;
    tcFilterSearch filter(L"fruit", false, false, false);
    std::vector<tsHighlight> v;
    ASSERT_TRUE(filter.Pass(s.pApple, &v));
    // Checked with ASSERT because v[0] is read next: "fruit" starts at index 8 of the sense text
    // and is 5 long.
    ASSERT_EQ(SpanMarks(v), (std::vector<tsMark>{{s.SenseText(s.pApple), nullptr, 8, 5}}));
    const tcStyle& st = v[0].Style;
    EXPECT_EQ(std::wstring(st.GetColourF()), L"3C331C");
    EXPECT_EQ(std::wstring(st.GetColourB()), L"73D69B");
    EXPECT_FLOAT_EQ(st.BorderB.GetWidth(), 1.0f);
    EXPECT_EQ(std::wstring(st.BorderB.GetColour()), L"73D69B");
    EXPECT_EQ(st.BorderB.GetBorderStyle(), BORDER_DOTTED);
    // A default style is the reference for what a mark must leave alone: the other three borders
    // and the font size. Comparing with it avoids repeating the defaults here.
    const tcStyle plain;
    for (const tcBorder* b : {&st.BorderT, &st.BorderL, &st.BorderR})
    {
        EXPECT_EQ(b->GetBorderStyle(), plain.BorderT.GetBorderStyle());
        EXPECT_FLOAT_EQ(b->GetWidth(), plain.BorderT.GetWidth());
    }
    EXPECT_EQ(st.nB, plain.nB);
    EXPECT_FLOAT_EQ(st.fSize, plain.fSize);
}

TEST(FilterSearch, ScanOfOneTextCountsCodesInPositionsNotInLengths)
{
    struct tsCase
    {
        const wchar_t* sPattern;
        bool bWholeWord;
        bool bCaseSensitive;
        bool bWildcards;
        const wchar_t* sText;
        // Start and length of each expected hit, in text order. The start counts in the text as
        // passed in, codes included.
        std::vector<std::pair<int, int>> aExpected;
    };
    // In "%bapple%b pie" the two codes take 4 places, "apple" 5 and the space 1, so "pie" starts
    // at 10. In "abc a-c a.c adc" the converted dot refuses punctuation, which skips the words at
    // 4 and 8 and leaves those at 0 and 12. An empty pattern gives no hit instead of one at every
    // position.
    const tsCase aCases[] = {
        // The first b belongs to the code "%b".
        {L"b", false, true, false, L"%bcat b", {{6, 1}}},
        {L"cat", true, false, false, L"Cat cats", {{0, 3}}},
        {L"cat", false, false, false, L"Cat cats", {{0, 3}, {4, 3}}},
        {L"cat", false, true, false, L"Cat cats", {{4, 3}}},
        {L"pie", false, true, false, L"%bapple%b pie", {{10, 3}}},
        // The match runs over a code: its start counts the code, its length not.
        {L"red*", false, true, true, L"x %bred%b car", {{4, 3}}},
        // Diacritics go before the scan, in the text and in the pattern.
        {L"Café", false, false, false, L"un café noir", {{3, 4}}},
        {L"a.c", false, true, true, L"abc a-c a.c adc", {{0, 3}, {12, 3}}},
        // A word inside a longer word is no whole word.
        {L"ana", true, true, false, L"banana ana", {{7, 3}}},
        {L"", false, true, false, L"anything", {}},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "pattern " << testing::PrintToString(std::wstring(c.sPattern))
                                        << " in " << testing::PrintToString(std::wstring(c.sText)));
        tcFilterSearch filter(c.sPattern, c.bWholeWord, c.bCaseSensitive, c.bWildcards);
        EXPECT_EQ(ScanText(filter, c.sText), c.aExpected);
    }
}

TEST(FilterSearch, WildcardWordFindsAndMarksWhatItShows)
{
    tcSearchDoc s;
    // Becomes "fru" plus a run of non-space characters, so the mark covers the whole word: 5
    // characters from index 8, the same as for a plain "fruit".
    tcFilterSearch filter(L"fru*", false, false, true);
    std::vector<tsHighlight> v;
    ASSERT_TRUE(filter.Pass(s.pApple, &v));
    EXPECT_EQ(SpanMarks(v), (std::vector<tsMark>{{s.SenseText(s.pApple), nullptr, 8, 5}}));
    EXPECT_FALSE(filter.Pass(s.pBank1, nullptr));
    // The dot of a starred text is a dot, not any character.
    tcFilterSearch dotted(L"a.b*", false, true, true);
    EXPECT_EQ(ScanText(dotted, L"axbc a.bc"), (std::vector<std::pair<int, int>>{{5, 4}}));
}

TEST(FilterSearch, TwoValuesAtTheSamePositionGiveOneMark)
{
    tcSearchDoc s;
    // Headword and note now both match at index 0 of the same entry node, so their marks compete
    // for one place.
    s.pApple->SetAttributeS(s.parts.pNote, L"applesauce");
    // Equal lengths: the first value (the headword) keeps the place.
    tcFilterSearch plain(L"apple", false, false, false);
    std::vector<tsHighlight> v;
    ASSERT_TRUE(plain.Pass(s.pApple, &v));
    EXPECT_EQ(SpanMarks(v), (std::vector<tsMark>{{s.pApple, s.f.pLemma, 0, 5}}));
    // A longer match of a later value takes it.
    tcFilterSearch wild(L"appl*", false, false, true);
    v.clear();
    ASSERT_TRUE(wild.Pass(s.pApple, &v));
    EXPECT_EQ(SpanMarks(v), (std::vector<tsMark>{{s.pApple, s.parts.pNote, 0, 10}}));
}

TEST(FilterSearch, ValuesThatAreNotShownAreNotMarked)
{
    tcSearchDoc s;
    // The user stamp, the notes field, the homonym number and the
    // incomplete flag hold a 1 too; only the note is marked.
    s.pBank1->SetAttributeI(s.parts.pChangedBy, 1);
    s.pBank1->SetAttributeS(s.parts.pRemark, L"1");
    // The digit stands at index 4 of "no. 1", which tells this mark apart from the remark, whose 1
    // would be at index 0.
    s.pBank1->SetAttributeS(s.parts.pNote, L"no. 1");
    s.pBank1->SetIncomplete(true);
    tcFilterSearch filter(L"1", false, false, false);
    std::vector<tsHighlight> v;
    ASSERT_TRUE(filter.Pass(s.pBank1, &v));
    EXPECT_EQ(SpanMarks(v), (std::vector<tsMark>{{s.pBank1, s.parts.pNote, 4, 1}}));

    // A masked entry (a verb) passes by its text but gets no mark.
    tcFilterSearch bank(L"bank", false, false, false);
    v.clear();
    // Passing and marking are separate answers: a caller must not take an empty vector to mean
    // that the entry failed.
    EXPECT_TRUE(bank.Pass(s.pBank2, &v));
    EXPECT_TRUE(v.empty());
}

TEST(FilterSearch, ErrorNodeIsNotScannedButItsChildrenAre)
{
    tcSearchDoc s;
    // The fixture's error node must exist, or the test would say nothing about how one is treated.
    ASSERT_NE(s.parts.pErrorNode, nullptr);
    tcFilterSearch filter(L"broken", false, false, false);
    std::vector<tsHighlight> v;
    ASSERT_TRUE(filter.Pass(s.pCherry, &v));
    // Exactly one mark, on the child text: "broken" is 6 long from index 0. A scan of the error
    // node itself would add another.
    EXPECT_EQ(SpanMarks(v), (std::vector<tsMark>{{s.parts.pErrorText, nullptr, 0, 6}}));
}

TEST(FilterSearch, ListValuesAreMarkedInTheirDisplayText)
{
    tcSearchDoc s;
    tcFilterSearch filter(L"noun", false, false, false);
    std::vector<tsHighlight> v;
    // Listing the entry settles the pass in advance, so this test is about the marks alone and not
    // about whether list values count as hits.
    filter.m_anEntries = {static_cast<int>(s.pApple->GetID())};
    ASSERT_TRUE(filter.Pass(s.pApple, &v));
    EXPECT_EQ(SpanMarks(v), (std::vector<tsMark>{{s.pApple, s.f.pPOS, 0, 4}}));
}

TEST(FilterSearch, TildeIsExpandedBeforeTheScan)
{
    tcSearchDoc s;
    tcNode* pSense = s.SenseText(s.pApple)->GetParent();
    pSense->SetAttributeS(s.parts.pDefinition, L"a ~ pie");
    // The document is set globally just for the pass. It has to be reset before the first ASSERT,
    // because a failing ASSERT returns at once and would leave g_App pointing at a destroyed
    // document.
    g_App.AppSetDoc(&s.f.doc);
    tcFilterSearch filter(L"pie", false, false, false);
    std::vector<tsHighlight> v;
    const bool bPassed = filter.Pass(s.pApple, &v);
    g_App.AppSetDoc(nullptr);
    ASSERT_TRUE(bPassed);
    ASSERT_EQ(v.size(), 1u);
    // "~" became the headword (with its style code), so "pie" moved right.
    EXPECT_GT(v[0].nStart, 4);
    EXPECT_EQ(v[0].nLength, 3);
}

TEST(FilterSearch, WholeSectionWalkWithoutVector)
{
    tcSearchDoc s;
    tcFilterSearch filter(L"BANK", true, false, false);
    int nPassed = 0;
    // Each bool counts as 0 or 1. Upper-case "BANK" finds both bank entries while case is ignored.
    for (tcNode* e : s.f.pSection1->GetChildren())
        nPassed += filter.Pass(e, nullptr);
    EXPECT_EQ(nPassed, 2);
    // Changed directly between two walks, without ApplySearchSettings, so the plain searcher must
    // notice the new value by itself.
    filter.m_SearchContext.m_bCaseSensitive = true;
    nPassed = 0;
    for (tcNode* e : s.f.pSection1->GetChildren())
        nPassed += filter.Pass(e, nullptr);
    EXPECT_EQ(nPassed, 0) << "a changed option reaches the prepared searcher";
}

TEST(FilterSearch, ExpressionsFoldCaseAndKnowTheLettersOfEveryScript)
{
    struct tsCase
    {
        const wchar_t* sText;
        const wchar_t* sPattern;
        bool bCaseSensitive;
        bool bPasses;
    };
    // The Greek row ends in a final sigma, which has to match the ordinary capital sigma. The two
    // "na" rows belong together: ï must count as a letter, so there is no word boundary after
    // "na", while the full word is still found between boundaries.
    const tsCase aCases[] = {
        {L"das ist \u00FCber", L"\u00DCBER", false, true},
        {L"das ist \u00FCber", L"\u00DCBER", true, false},
        {L"un \u00E9clair", L"\u00C9clair", false, true},
        {L"\u0434\u043E\u043C", L"\u0414\u041E\u041C", false, true},
        {L"\u03BB\u03BF\u03B3\u03BF\u03C2", L"\u039B\u039F\u0393\u039F\u03A3", false, true},
        {L"caf\u00E9", L"^caf\\w$", true, true},
        {L"na\u00EFve", L"\\bna\\b", true, false},
        {L"a na\u00EFve idea", L"\\bna\u00EFve\\b", true, true},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.sPattern)));
        // A new document for each case, because the sense text is overwritten below.
        tcSearchDoc s;
        tcNode* pText = s.SenseText(s.pApple);
        ASSERT_NE(pText, nullptr);
        static_cast<tcText*>(pText)->SetText(c.sText);
        // The text "x" is a mere filler. Case sensitivity goes in here so that it is set before
        // the expression is compiled; the real pattern must also be in place before
        // ApplySearchSettings.
        tcFilterSearch filter(L"x", false, c.bCaseSensitive, false);
        filter.m_sPattern = c.sPattern;
        filter.m_SearchContext.m_bUseRegEx = true;
        filter.ApplySearchSettings();
        ASSERT_NE(filter.m_SearchContext.m_pRegEx, nullptr);
        EXPECT_EQ(filter.Pass(s.pApple, nullptr), c.bPasses);
    }
}
