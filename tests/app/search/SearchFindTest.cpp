// The find engine of the search-and-replace dialog: the search context, the
// walk from match to match, the highlights and the recent texts.
#include "vkSearchFixture.h"
#include "vkUnicodePatterns.h"

#include <wx/checkbox.h>

namespace
{
// Each test drives the dialog through its own members or through control events and then reads the
// match state back. The usual order is to add entries, open the dialog, set the find text and call
// DoFind, which leaves its result in m_pMatchEntry, m_nMatchSection, m_nMatchPos and the global
// g_aSearchHighlights. Tests of the search context alone write m_sSearchText and call
// InitSearchContext without searching.
class SearchFind : public tcSearchTest
{
};

TEST_F(SearchFind, WholeWordWrapsOnlyAnUnwrappedExpression)
{
    OpenDialog();
    struct
    {
        const wchar_t* sFind;
        bool bWholeWord;
        const wchar_t* sSearched;
    } aCases[] = {
        {L"ab", true, L"\\bab\\b"},
        {L"\\bab\\b", true, L"\\bab\\b"},
        {L"ab", false, L"ab"},
    };
    for (const auto& c : aCases)
    {
        m_pDlg->m_SearchContext.m_bUseRegEx = true;
        m_pDlg->m_SearchContext.m_bWholeWord = c.bWholeWord;
        m_pDlg->m_sSearchText = c.sFind;
        // Rewrites m_sSearchText in place, which is why every turn sets the text anew. With whole
        // word on, "ab" gains a \b at both ends, while a text that already has them is not wrapped
        // twice.
        m_pDlg->InitSearchContext();
        EXPECT_EQ(m_pDlg->m_sSearchText, c.sSearched) << c.sFind;
        ASSERT_NE(m_pDlg->m_SearchContext.m_pRegEx, nullptr);
        EXPECT_TRUE(m_pDlg->m_SearchContext.m_pRegEx->IsValid());
    }
}

TEST_F(SearchFind, BulkTextsPairByLinePosition)
{
    OpenDialog();
    using tvPairs = std::vector<std::pair<std::wstring, std::wstring>>;
    struct
    {
        const wchar_t* sFind;
        const wchar_t* sReplace;
        tvPairs aPairs;
    } aCases[] = {
        {L"a%nb%nc", L"x%ny", {{L"a", L"x"}, {L"b", L"y"}, {L"c", L""}}},
        {L"a%n%nc", L"x%ny%nz", {{L"a", L"x"}, {L"c", L"z"}}},
    };
    Check(9353, true);
    // Lines pair by index. "a%nb%nc" against "x%ny" leaves c with an empty replacement. In the
    // second case the empty middle find line is dropped together with its partner y, so c still
    // pairs with z.
    for (const auto& c : aCases)
    {
        m_pDlg->m_sSearchText = c.sFind;
        m_pDlg->m_sReplace = c.sReplace;
        m_pDlg->InitSearchContext();
        EXPECT_EQ(m_pDlg->m_aBulkPairs, c.aPairs) << c.sFind;
    }
    // A pattern that does not compile keeps its place as null.
    m_pDlg->m_SearchContext.m_bUseRegEx = true;
    m_pDlg->m_sSearchText = L"x%n(y%nz)";
    m_pDlg->m_sReplace = L"";
    m_pDlg->InitSearchContext();
    // The text splits into "x", "(y" and "z)", and the last two have unbalanced parentheses.
    // Expressions and pairs must keep the same length, since an index into one is an index into
    // the other.
    ASSERT_EQ(m_pDlg->m_aBulkRegEx.size(), 3u);
    EXPECT_NE(m_pDlg->m_aBulkRegEx[0], nullptr);
    EXPECT_EQ(m_pDlg->m_aBulkRegEx[1], nullptr);
    EXPECT_EQ(m_pDlg->m_aBulkRegEx[2], nullptr);
    EXPECT_EQ(m_pDlg->m_aBulkPairs.size(), 3u);
}

TEST_F(SearchFind, InvalidExpressionIsReportedAndSearchedAsPlainText)
{
    // The headword equals the broken expression, so only a plain text search can find it.
    tcEntry* p = Add(0, L"x(y");
    OpenDialog();
    Check(9302, true);
    SetFind(L"x(y");
    m_pDlg->DoFind();
    EXPECT_EQ(m_aMessages.size(), 1u);
    EXPECT_FALSE(m_pDlg->m_SearchContext.m_bUseRegEx);
    EXPECT_EQ(m_pDlg->m_pMatchEntry, p);
    // The box and the setting stay as the user left them.
    EXPECT_TRUE(m_pDlg->m_pRegularExpression->GetValue());
    EXPECT_TRUE(tGetOptions()->GetBool(L"/Find", L"RegularExpression", false));
}

TEST_F(SearchFind, TwoFindsStepThroughThreeMatchesOfOneEntry)
{
    Add(0, L"apple");
    tcEntry* p = Add(1, L"cat and cat and cat");
    OpenDialog();
    SetFind(L"cat");
    m_pDlg->DoFind();
    ASSERT_EQ(m_pDlg->m_pMatchEntry, p);
    EXPECT_EQ(m_pDlg->m_nMatchSection, 1);
    EXPECT_EQ(m_pDlg->m_nMatchPos, 0);
    // Highlights start at the current match and cover those still ahead, here at 0, 8 and 16. The
    // current one is filled, the others are checked for their dotted frame.
    ASSERT_EQ(g_aSearchHighlights.size(), 3u);
    EXPECT_STREQ(g_aSearchHighlights[0].Style.GetColourB(), L"FF9473");
    EXPECT_STREQ(g_aSearchHighlights[0].Style.GetColourF(), L"3C331C");
    EXPECT_STREQ(g_aSearchHighlights[0].Style.BorderB.GetColour(), L"FFFF00");
    EXPECT_EQ(g_aSearchHighlights[0].Style.BorderB.GetBorderStyle(), BORDER_DOTTED);
    for (size_t i : {1u, 2u})
    {
        EXPECT_STREQ(g_aSearchHighlights[i].Style.BorderL.GetColour(), L"70B020");
        EXPECT_EQ(g_aSearchHighlights[i].Style.BorderT.GetBorderStyle(), BORDER_DOTTED);
        EXPECT_EQ(g_aSearchHighlights[i].Style.GetIndentL(), -1.0f);
    }
    EXPECT_EQ(g_aSearchHighlights[1].nStart, 8);

    m_pDlg->DoFind();
    EXPECT_EQ(m_pDlg->m_pMatchEntry, p);
    EXPECT_EQ(m_pDlg->m_nMatchPos, 8);
    // The match at 0 now lies behind, so only those at 8 and 16 stay marked.
    ASSERT_EQ(g_aSearchHighlights.size(), 2u);
    EXPECT_STREQ(g_aSearchHighlights[0].Style.GetColourB(), L"FF9473");
}

TEST_F(SearchFind, EnterInTheFindBoxStepsLikeFindNext)
{
    tcEntry* p1 = Add(0, L"dog");
    tcEntry* p2 = Add(2, L"dog");
    OpenDialog();
    SetFind(L"dog");
    // Sending the event through the box's own handler runs the bound code without real keyboard
    // input.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, 9299);
    enter.SetEventObject(m_pDlg->m_pFindText);
    m_pDlg->m_pFindText->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(m_pDlg->m_pMatchEntry, p1);
    // Continues from the match Enter left behind, so both ways of finding share one position.
    Press(9311);
    EXPECT_EQ(m_pDlg->m_pMatchEntry, p2);
}

TEST_F(SearchFind, EmptyMatchingExpressionAdvancesEveryFind)
{
    Add(0, L"abc");
    OpenDialog();
    Check(9302, true);
    // x* matches the empty string anywhere in "abc". A find that resumed at the end of such a
    // match would return the same position for ever, so each step has to move forward.
    SetFind(L"x*");
    std::vector<int> aPos;
    for (int i = 0; i < 3; ++i)
    {
        m_pDlg->DoFind();
        aPos.push_back(m_pDlg->m_nMatchPos);
    }
    EXPECT_LT(aPos[0], aPos[1]);
    EXPECT_LT(aPos[1], aPos[2]);
}

TEST_F(SearchFind, AfterTheLastMatchTheNextFindStartsOver)
{
    tcEntry* p1 = Add(0, L"dog");
    tcEntry* p2 = Add(2, L"dog");
    OpenDialog();
    SetFind(L"dog");
    m_pDlg->DoFind();
    EXPECT_EQ(m_pDlg->m_pMatchEntry, p1);
    m_pDlg->DoFind();
    EXPECT_EQ(m_pDlg->m_pMatchEntry, p2);
    // Running out of matches takes a find of its own: it clears the match and the highlights, and
    // only the next one begins again at the first entry.
    m_pDlg->DoFind();
    EXPECT_EQ(m_pDlg->m_pMatchEntry, nullptr);
    EXPECT_TRUE(g_aSearchHighlights.empty());
    m_pDlg->DoFind();
    EXPECT_EQ(m_pDlg->m_pMatchEntry, p1);
}

TEST_F(SearchFind, CompareModeStepsEntryByEntry)
{
    tcEntry* p1 = Add(0, L"same");
    tcEntry* p2 = Add(0, L"same");
    OpenDialog();
    m_pDlg->m_nSearchMode = 3;
    m_pDlg->m_CompareConfig.m_Config.m_Operand1.m_pAttribute = Doc().pLemma;
    m_pDlg->m_CompareConfig.m_Config.m_Operand2.m_sValue = L"same";
    m_pDlg->m_CompareConfig.m_Config.m_nCompareType = OPERAND_EQUALS;
    // The comparison was written straight into the dialog's members, so the change flag is raised
    // by hand as well.
    m_pDlg->m_bCompareConfigChanged = true;
    // Neither headword contains "x", so a hit can only come from the comparison.
    SetFind(L"x");
    m_pDlg->DoFind();
    EXPECT_EQ(m_pDlg->m_pMatchEntry, p1);
    m_pDlg->DoFind();
    EXPECT_EQ(m_pDlg->m_pMatchEntry, p2);
}

TEST_F(SearchFind, RecentTextsKeepTwentyNewestFirstWithoutDuplicates)
{
    OpenDialog();
    // t0 to t20 are 21 texts for 20 places, so t0 drops out and t1 becomes the last.
    for (int i = 0; i < 21; ++i)
    {
        m_pDlg->m_sSearchText = L"t" + std::to_wstring(i);
        m_pDlg->AddRecentFindText(m_pDlg->m_sSearchText);
    }
    ASSERT_EQ(m_pDlg->m_aRecentFinds.size(), 20u);
    EXPECT_EQ(m_pDlg->m_aRecentFinds.front(), L"t20");
    EXPECT_EQ(m_pDlg->m_aRecentFinds.back(), L"t1");
    // A text already in the list moves to the front instead of being added again.
    m_pDlg->m_sSearchText = L"t5";
    m_pDlg->AddRecentFindText(L"t5");
    EXPECT_EQ(m_pDlg->m_aRecentFinds.size(), 20u);
    EXPECT_EQ(m_pDlg->m_aRecentFinds.front(), L"t5");
    EXPECT_EQ(std::count(m_pDlg->m_aRecentFinds.begin(), m_pDlg->m_aRecentFinds.end(), L"t5"), 1);

    // Closing writes all twenty keys, empty ones included.
    m_pDlg->m_aRecentFinds.resize(2);
    m_pDlg->OnClosing();
    wxString s;
    // The keys count from zero: with t5 and t20 left, Recent1 holds t20.
    EXPECT_TRUE(wxConfigBase::Get()->Read("/Find/Recent1", &s));
    EXPECT_EQ(s, "t20");
    // Read returns true only for a key that exists, which tells an empty value from a missing one.
    EXPECT_TRUE(wxConfigBase::Get()->Read("/Find/Recent19", &s));
    EXPECT_EQ(s, "");
}

TEST_F(SearchFind, ClosingKeepsTheStoredPlaceOfAWindowPartlyOffTheDisplay)
{
    OpenDialog();
    wxConfigBase* pConfig = wxConfigBase::Get();
    // A value the window never takes, so overwriting it would show.
    pConfig->Write("/Find/WindowSize/x", 100);
    m_pDlg->SetSize(-40, 30, 600, 470);
    qtest::PumpEvents(20);
    // Without a negative position the rest would prove nothing, as the stored x is kept only for a
    // window off the display.
    ASSERT_LT(m_pDlg->GetRect().x, 0);
    m_pDlg->OnClosing();
    EXPECT_EQ(pConfig->ReadLong("/Find/WindowSize/x", -1), 100);
    EXPECT_EQ(pConfig->ReadLong("/Find/WindowSize/y", -1), m_pDlg->GetRect().y);
    EXPECT_EQ(pConfig->ReadLong("/Find/WindowSize/w", -1), m_pDlg->GetRect().width);
}

TEST_F(SearchFind, AForeignEntryEventResetsTheMatchButTheDialogsOwnDoesNot)
{
    tcEntry* p = Add(0, L"dog");
    OpenDialog();
    SetFind(L"dog");
    m_pDlg->DoFind();
    ASSERT_EQ(m_pDlg->m_pMatchEntry, p);
    // The first argument names the sender. The dialog skips its own events, or each change it made
    // would lose the current match; a null sender counts as foreign.
    Evt_EntryChanged.Trigger(m_pDlg, p);
    EXPECT_EQ(m_pDlg->m_pMatchEntry, p);
    Evt_EntryChanged.Trigger(nullptr, p);
    EXPECT_EQ(m_pDlg->m_pMatchEntry, nullptr);
    EXPECT_EQ(m_pDlg->m_nMatchSection, -1);
}
} // namespace

// The dialog's find and replace take the same expressions as every other
// place: ignoring case folds the letters of every script, and the classes
// know them.
TEST_F(SearchFind, ExpressionsFoldCaseAndKnowTheLettersOfEveryScript)
{
    tcEntry* p = Add(0, L"-", L"x");
    tcText* pText = static_cast<tcText*>(p->GetChild(0)->GetChild(0));
    OpenDialog();
    Check(9302, true);
    for (const qtest::tsUnicodePattern& r : qtest::UnicodePatterns())
    {
        SCOPED_TRACE(tToUTF8(r.sPattern) + " in " + tToUTF8(r.sText));
        pText->SetText(r.sText);
        Check(9304, r.bCaseSensitive);
        SetFind(r.sPattern);
        // The same text node gets new content every turn, so the walk must not resume from the
        // position of the previous pattern.
        m_pDlg->ResetMatch();
        m_pDlg->DoFind();
        // The entry's other fields (numbers) may match too: the first hit in
        // the sense's text is the one of interest.
        const tsHighlight* pHit = nullptr;
        for (const tsHighlight& h : g_aSearchHighlights)
            if (h.pNode == pText)
            {
                pHit = &h;
                break;
            }
        if (!r.sMatch)
        {
            EXPECT_EQ(pHit, nullptr);
            continue;
        }
        ASSERT_NE(pHit, nullptr);
        EXPECT_EQ(std::wstring(r.sText).substr(pHit->nStart, pHit->nLength), r.sMatch);

        m_pDlg->m_sReplace = L"<$&>";
        // The find may have stopped in another field, so the position is set back for
        // ReplaceInText to start at the beginning of this text.
        m_pDlg->m_nMatchPos = 0;
        std::wstring s = r.sText;
        EXPECT_TRUE(m_pDlg->ReplaceInText(s, false));
        std::wstring sWant = r.sText;
        // Wraps the first occurrence of sMatch, so a pattern's text must not hold the same letters
        // earlier outside a match.
        sWant.replace(sWant.find(r.sMatch), std::wcslen(r.sMatch), L"<" + std::wstring(r.sMatch) + L">");
        EXPECT_EQ(s, sWant);
    }
}
