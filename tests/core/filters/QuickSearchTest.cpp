// The quick search of a section: which entries pass under each option, the
// marks it leaves, the display text, and an expression that does not
// compile.
#include "NodeFilterSupport.h"

#include "filters/vkFilterNode.h"
#include "foundation/vkGUID.h"
#include "model/vkStyle.h"

#include <gtest/gtest.h>

using qfnode::tcFixture;

namespace
{
struct tsOptions
{
    bool bCase = false;
    bool bWord = false;
    bool bLists = false;
    bool bRegEx = false;
    bool bExclude = false;
};

void Configure(tcFilterSearchSection& s, const wchar_t* sText, const tsOptions& o)
{
    s.m_sSearchText = sText;
    s.m_SearchContext.m_bCaseSensitive = o.bCase;
    s.m_SearchContext.m_bWholeWord = o.bWord;
    s.m_SearchContext.m_bSearchListValues = o.bLists;
    s.m_SearchContext.m_bUseRegEx = o.bRegEx;
    s.m_bExclude = o.bExclude;
    s.ApplySearchSettings();
}
}

TEST(QuickSearch, ConstructedWithOptionsOffAndItsGUID)
{
    tcFilterSearchSection s;
    EXPECT_TRUE(s.m_sSearchText.empty());
    EXPECT_FALSE(s.m_SearchContext.m_bCaseSensitive);
    EXPECT_FALSE(s.m_SearchContext.m_bWholeWord);
    EXPECT_FALSE(s.m_SearchContext.m_bSearchListValues);
    EXPECT_FALSE(s.m_SearchContext.m_bUseRegEx);
    EXPECT_EQ(nullptr, s.m_SearchContext.m_pRegEx);
    EXPECT_FALSE(s.m_bExclude);
    EXPECT_EQ(L"75872D02AEBFC24396203D5A773DE337", tGUIDToString(s.GetFilterTypeGUID()));
}

// Which entries of section A pass, and the marks on the first that does.
TEST(QuickSearch, OptionsTable)
{
    tcFixture f;
    f.mouse->SetAttributeS(f.pNotes, L"a (b) c");
    const struct
    {
        const char* sWhat;
        const wchar_t* sText;
        tsOptions o;
        const wchar_t* sPassing;
        const wchar_t* sFirstMarks;
    } aCases[] = {
        {"plain, ignoring case", L"BANK", {}, L"bank Bank", L"bank@LemmaSign[0+4]"},
        {"case-sensitive", L"Bank", {true}, L"Bank", L"Bank@LemmaSign[0+4]"},
        {"attribute value and text node", L"river", {}, L"bank", L"te1@a1[0+5] text1[5+5]"},
        {"any value: house has the label verb", L"b", {}, L"bank Bank house mouse", L"bank@LemmaSign[0+1]"},
        {"whole word only", L"ban", {false, true}, L"", L""},
        {"whole word matches a word", L"side", {false, true}, L"bank", L"te1@a1[6+4]"},
        {"markup codes are searched as stored", L"%b", {}, L"Bank", L"s3@def[0+2] s3@def[7+2]"},
        {"list values off", L"noun", {}, L"", L""},
        {"list values on", L"noun", {false, false, true}, L"house", L"house@pos[0+4]"},
        {"numbers as decimals", L"42", {}, L"house", L"s6@num[0+2]"},
        {"regular expression", L"m.ney", {false, false, false, true}, L"Bank", L"s3@def[2+5]"},
        {"expression ignoring case", L"^B", {false, false, false, true}, L"bank Bank", L"bank@LemmaSign[0+1]"},
        {"expression with case", L"^B", {true, false, false, true}, L"Bank", L"Bank@LemmaSign[0+1]"},
        {"bad expression: plain text", L"(", {false, false, false, true}, L"mouse", L"mouse@Notes[2+1]"},
        {"exclusion: no hit passes, unmarked", L"river", {false, false, false, false, true}, L"Bank house mouse",
         L""},
        {"empty text passes nothing", L"", {}, L"", L""},
        {"empty text excluded passes all", L"", {false, false, false, false, true}, L"bank Bank house mouse", L""},
    };
    for (const auto& c : aCases)
    {
        tcFilterSearchSection s;
        Configure(s, c.sText, c.o);
        EXPECT_EQ(c.sPassing, f.Passing(s, f.A)) << c.sWhat;
        // The marks of the first passing entry, and the same answer with a
        // vector.
        for (int i = 0; i < f.A->GetNumEntries(); ++i)
        {
            tcEntry* e = f.A->GetEntry(i);
            const bool bPasses = s.Pass(e, nullptr);
            bool bWithVector = false;
            const std::wstring sMarks = f.MarksOf(s, e, &bWithVector);
            EXPECT_EQ(bPasses, bWithVector) << c.sWhat << " entry " << i;
            if (bPasses)
            {
                EXPECT_EQ(c.sFirstMarks, sMarks) << c.sWhat;
                break;
            }
        }
    }
}

TEST(QuickSearch, HitsInValuesAreDashedAndHitsInTextNodesDouble)
{
    tcFixture f;
    tcFilterSearchSection s;
    Configure(s, L"river", {});
    std::vector<tsHighlight> a;
    ASSERT_TRUE(s.Pass(f.bank, &a));
    ASSERT_EQ(2u, a.size());
    EXPECT_EQ(f.pTEText, a[0].pAttribute);
    EXPECT_EQ(BORDER_DASHED, a[0].Style.BorderL.GetBorderStyle());
    EXPECT_EQ(nullptr, a[1].pAttribute);
    EXPECT_EQ(BORDER_DOUBLE, a[1].Style.BorderL.GetBorderStyle());
    EXPECT_EQ(5, a[1].nStart);
    EXPECT_EQ(5, a[1].nLength);
}

TEST(QuickSearch, BadExpressionSwitchesTheOptionOff)
{
    tcFilterSearchSection s;
    Configure(s, L"(", {true, false, false, true});
    EXPECT_FALSE(s.m_SearchContext.m_bUseRegEx);
    EXPECT_EQ(nullptr, s.m_SearchContext.m_pRegEx);
    EXPECT_EQ(L"Search: ( [c]", s.GetFilterString());

    // A good expression is compiled and kept until the next apply.
    Configure(s, L"a+", {false, false, false, true});
    ASSERT_NE(nullptr, s.m_SearchContext.m_pRegEx);
    EXPECT_TRUE(s.m_SearchContext.m_pRegEx->IsValid());
    s.m_SearchContext.m_bUseRegEx = false;
    s.ApplySearchSettings();
    EXPECT_EQ(nullptr, s.m_SearchContext.m_pRegEx);
}

TEST(QuickSearch, DisplayTextTable)
{
    const struct
    {
        const wchar_t* sText;
        tsOptions o;
        const wchar_t* sShown;
    } aCases[] = {
        {L"abc", {}, L"Search: abc "},
        {L"abc", {true, false, false, true, true}, L"Search: abc - [c][r]"},
        {L"abc", {false, true, true}, L"Search: abc [w]"},
        {L"abc", {true, true, false, true}, L"Search: abc [c][w][r]"},
    };
    for (const auto& c : aCases)
    {
        tcFilterSearchSection s;
        Configure(s, c.sText, c.o);
        EXPECT_EQ(c.sShown, s.GetFilterString());
    }
}

TEST(QuickSearch, TextAndOptionsChangedBetweenEntriesTakeEffect)
{
    tcFixture f;
    tcFilterSearchSection s;
    Configure(s, L"house", {});
    EXPECT_EQ(L"house", f.Passing(s, f.A));
    s.m_sSearchText = L"MOUSE";
    EXPECT_EQ(L"mouse", f.Passing(s, f.A));
    s.m_SearchContext.m_bCaseSensitive = true;
    EXPECT_EQ(L"", f.Passing(s, f.A));
    s.m_SearchContext.m_bCaseSensitive = false;
    s.m_sSearchText = L"A";
    EXPECT_EQ(L"bank@LemmaSign[1+1] text1[3+1]", f.MarksOf(s, f.bank));
    s.m_SearchContext.m_bFindAll = false;
    // The creator's "first hit only" still holds with a vector.
    EXPECT_EQ(L"bank@LemmaSign[1+1]", f.MarksOf(s, f.bank));
    EXPECT_FALSE(s.m_SearchContext.m_bFindAll);
}

TEST(QuickSearch, NullNodeFailsOrPassesWhenExcluding)
{
    tcFilterSearchSection s;
    Configure(s, L"a", {});
    EXPECT_FALSE(s.Pass(nullptr, nullptr));
    s.m_bExclude = true;
    EXPECT_TRUE(s.Pass(nullptr, nullptr));
}
