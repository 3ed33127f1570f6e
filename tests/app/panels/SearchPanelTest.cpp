// The search panel (F3) in a real section window: its layout, options and
// quick-sets, the section search with its limits and field breakdown, and
// the paged results page.
#include "../../support/vkSectionFixture.h"

#include "export/vkSortedEntry.h"
#include "foundation/vkSearchShortcut.h"
#include "model/vkLanguage.h"
#include "options/vkCheckList.h"
#include "options/vkFieldEditControl.h"
#include "options/vkFieldList.h"
#include "options/vkSearchBox.h"
#include "panels/Section_Filter.h"
#include "panels/Section_Search.h"
#include "search/DlgSearchAndReplace.h"
#include "vkDisplayInputLock.h"
#include "vkScreenshot.h"

#include <wx/button.h>
#include <wx/html/htmlwin.h>
#include <wx/uiaction.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include <ctime>
#include <regex>
#include <set>

namespace
{
// Counts hits that don't overlap, since the search resumes behind the hit just found: "aa" in
// "aaaa" gives 2. sPart must not be empty, because an empty part is found at the same place again
// and the loop would never end.
int Count(const std::string& s, const std::string& sPart)
{
    int n = 0;
    for (size_t at = s.find(sPart); at != std::string::npos; at = s.find(sPart, at + sPart.size()))
        ++n;
    return n;
}

// The page numbers of a navigation, in order ("1 2 [3]" style: the current
// page in brackets).
std::string PageNumbers(const std::string& sNav)
{
    // Works on the first cell that is centred both ways and returns an empty string when there is
    // none. The lazy group stops at the first closing td, so the arrow cells behind the numbers
    // are not read in.
    std::string sOut;
    const std::regex re("<td valign=center align=center>(.*?)</td>");
    std::smatch m;
    if (!std::regex_search(sNav, m, re))
        return sOut;
    const std::string sCell = m[1];
    // One item is a blank, an optional opening link, and the number with or without &nbsp; around
    // it. The leading blank is part of the pattern, so the digits inside an href are not taken for
    // page numbers. Group 1 matches only for a linked number, and a number without a link is taken
    // as the current page.
    const std::regex reItem(R"( (<a href="vantor://SEARCH_RESULTS_PAGE_wqcmdsep_\d+">)?(?:&nbsp;)?(\d+)(?:&nbsp;)?(</a>)?)");
    for (auto it = std::sregex_iterator(sCell.begin(), sCell.end(), reItem); it != std::sregex_iterator(); ++it)
    {
        if (!sOut.empty())
            sOut += " ";
        const bool bLink = (*it)[1].matched;
        sOut += bLink ? (*it)[2].str() : "[" + (*it)[2].str() + "]";
    }
    return sOut;
}

// Noon keeps the date clear of clock changes around midnight, and tm_isdst = -1 lets mktime find
// out whether summer time applies. Months count from 1 here but from 0 in std::tm, and years there
// count from 1900: 2024, 2, 29 becomes 124, 1, 29.
std::time_t LocalNoon(int y, int m, int d)
{
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The laid-out cell of the plain view that links to sHref.
wxHtmlCell* LinkCell(wxHtmlCell* pCell, const wxString& sHref)
{
    // Walks the siblings and goes down into each one's children before moving on, so the first
    // match in document order wins. A null cell, as for a container without children, ends the
    // recursion with nullptr. Cells of zero width are passed over because there is nothing to
    // click on.
    for (; pCell; pCell = pCell->GetNext())
    {
        if (pCell->GetLink() && pCell->GetLink()->GetHref() == sHref && pCell->GetWidth() > 0)
            return pCell;
        if (wxHtmlCell* p = LinkCell(pCell->GetFirstChild(), sHref))
            return p;
    }
    return nullptr;
}

// Scrolls the link into view and clicks it with the mouse until fDone
// holds; a click can get lost on a loaded display, and a user would click
// again too. False when the page has no such link or nothing happened.
bool ClickLink(wxHtmlWindow* pView, const wxString& sHref, const std::function<bool()>& fDone)
{
    // Each try looks the link up from the start, because an earlier click may have replaced the
    // page and with it all its cells.
    for (int nTry = 0; nTry < 3; ++nTry)
    {
        wxHtmlCell* pCell = LinkCell(pView->GetInternalRepresentation(), sHref);
        if (!pCell)
            return false;
        const wxPoint abs = pCell->GetAbsPos();
        int nUnitX = 0, nUnitY = 0;
        pView->GetScrollPixelsPerUnit(&nUnitX, &nUnitY);
        // Scroll() counts in scroll units, not pixels. The link is left about 20 pixels below the
        // top edge: at y = 220 with units of 10 pixels the view scrolls to unit 20. A unit of 0
        // means the view doesn't scroll vertically, and the test also avoids a division by zero.
        if (nUnitY > 0)
            pView->Scroll(0, std::max(0, abs.y - 20) / nUnitY);
        qtest::PumpEvents(50);
        // The events just handled may have rebuilt the page, which would leave the earlier cell
        // pointer dangling, so the cell is fetched again before its position is used.
        pCell = LinkCell(pView->GetInternalRepresentation(), sHref);
        if (!pCell)
            return false;
        // GetAbsPos() counts from the top of the page, so the scroll offset has to be taken off
        // before the point is turned into screen coordinates. The point lies at most 6 pixels in
        // from the left edge and at half height, so it stays inside narrow cells too.
        const wxPoint at = pView->CalcScrolledPosition(
            pCell->GetAbsPos() + wxPoint(std::min(pCell->GetWidth() / 2, 6), pCell->GetHeight() / 2));
        const wxPoint screen = pView->ClientToScreen(at);
        wxUIActionSimulator sim;
        sim.MouseMove(screen);
        // The pointer moves asynchronously on some displays; a click sent before it has arrived
        // would land on the old position.
        qtest::PumpUntil([&] { return wxGetMousePosition() == screen; }, 2000);
        sim.MouseClick();
        if (qtest::PumpUntil(fDone, 5000))
            return true;
    }
    return false;
}

// Fixture for the tests that need a real section window. It opens a section at a fixed size and
// puts back the global settings that single tests change.
class tcSearchPanelTest : public tcSectionTest
{
protected:
    // These settings are global and would carry over into later tests of the same process. They
    // are reset after every test, whether it changed them or not, so a test that stops at a failed
    // assertion leaves nothing behind either.
    void TearDown() override
    {
        g_App.SetNoUserInteraction(false);
        tSetSectionSearchUseFilters(true);
        tGetOptions()->SetStringW(g_sSectionSearchPath, L"ResultsPerPage", L"200");
        tcSectionTest::TearDown();
    }
    // The document comes first, then the frame, then the section window inside it. Entries that a
    // test adds through Doc() before this call are kept, which the test with 1000 words relies on.
    // The events pumped at the end let the new window settle before a test looks at it.
    CSection* Open(const qtest::tsExportFixtureOptions& o = qtest::tsExportFixtureOptions())
    {
        Doc(o);
        OpenFrame(std::string(), wxSize(1200, 800));
        CSection* p = OpenSection(&Doc().doc, Doc().pSection1, wxSize(1100, 700));
        qtest::PumpEvents(50);
        return p;
    }
    // Returns a copy of the HTML the section has built, so the checks don't depend on which web
    // view shows it. A copy taken before a change doesn't follow it; call Page() again after each
    // step.
    static std::string Page(CSection* p) { return p->m_sSearchResultsHTML; }
};
} // namespace

// Checks the layout as plain arithmetic on the input sizes, without a window. Each case states
// every rectangle, so a change to one size shows up in all the places it affects.
TEST(SearchPanelLayout, RowsColumnsAndTheResultsSplitFollowTheBestSizes)
{
    struct tsCase
    {
        const char* sName;
        tsSearchPanelLayoutInput in;
        tsSearchPanelLayout want;
    };
    // Text and search button are both lower than 32, so the minimum row height decides in the base
    // case.
    tsSearchPanelLayoutInput base;
    base.nWidth = 600;
    base.nHeight = 400;
    base.nTextHeight = 28;
    base.nSearchButtonWidth = 80;
    base.nSearchButtonHeight = 30;
    base.nFieldsButtonWidth = 120;
    base.nCheckHeight = 20;
    base.nQuickSetsWidth = 90;
    tsSearchPanelLayout l;
    // R = 32; y2 = 33; h = (600 - 44 - 90 - 3) / 2 = 231; T = 76.
    l.rcSearchBox = {0, 0, 400, 32};
    // Both buttons keep their best width and the search box gets the rest: 600 - 80 - 120 = 400.
    // Below, the second row of boxes starts at 33 + 20 + 2 = 55, the quick-sets button spans both
    // rows with 20 + 2 + 20 = 42, and the results begin one pixel lower at 33 + 42 + 1 = 76.
    l.rcSearchButton = {400, 0, 80, 32};
    l.rcFieldsButton = {480, 0, 120, 32};
    l.rcCase = {0, 33, 231, 20};
    l.rcWholeWord = {0, 55, 231, 20};
    l.rcRegEx = {231, 33, 231, 20};
    l.rcUseFilters = {231, 55, 231, 20};
    l.rcQuickSets = {463, 33, 90, 42};
    l.rcHelp = {553, 33, 47, 42};
    l.rcResults = {0, 76, 600, 324};
    // With the field list shown, the results keep 600 * 9 / 16 = 337 pixels, rounded down, and the
    // list takes the remaining 263. Nothing above y = 76 changes.
    tsSearchPanelLayout lShown = l;
    lShown.rcResults = {0, 76, 337, 324};
    lShown.rcFieldList = {337, 76, 263, 324};
    tsSearchPanelLayoutInput tall = base;
    // A button 40 high raises the first row from 32 to 40. Everything below moves down by those 8
    // pixels, and the results lose 8 in height so that they still end at the bottom edge.
    tall.nSearchButtonHeight = 40;
    tsSearchPanelLayout lTall = l;
    lTall.rcSearchBox.h = lTall.rcSearchButton.h = lTall.rcFieldsButton.h = 40;
    for (tsSearchPanelRect* r : {&lTall.rcCase, &lTall.rcWholeWord, &lTall.rcRegEx, &lTall.rcUseFilters,
                                 &lTall.rcQuickSets, &lTall.rcHelp, &lTall.rcResults})
        r->y += 8;
    lTall.rcResults.h -= 8;
    tsSearchPanelLayoutInput shown = base;
    shown.bFieldListShown = true;
    const tsCase aCases[] = {
        {"row height at least 32", base, l},
        {"a taller button sets the row height", tall, lTall},
        {"the field list takes 7/16 on the right", shown, lShown},
    };
    // The rectangles are compared one at a time with the case name attached, so a failure tells
    // which control is wrong in which case.
    for (const tsCase& c : aCases)
    {
        const tsSearchPanelLayout got = tComputeSearchPanelLayout(c.in);
        EXPECT_EQ(got.rcSearchBox, c.want.rcSearchBox) << c.sName;
        EXPECT_EQ(got.rcSearchButton, c.want.rcSearchButton) << c.sName;
        EXPECT_EQ(got.rcFieldsButton, c.want.rcFieldsButton) << c.sName;
        EXPECT_EQ(got.rcCase, c.want.rcCase) << c.sName;
        EXPECT_EQ(got.rcWholeWord, c.want.rcWholeWord) << c.sName;
        EXPECT_EQ(got.rcRegEx, c.want.rcRegEx) << c.sName;
        EXPECT_EQ(got.rcUseFilters, c.want.rcUseFilters) << c.sName;
        EXPECT_EQ(got.rcQuickSets, c.want.rcQuickSets) << c.sName;
        EXPECT_EQ(got.rcHelp, c.want.rcHelp) << c.sName;
        EXPECT_EQ(got.rcResults, c.want.rcResults) << c.sName;
        EXPECT_EQ(got.rcFieldList, c.want.rcFieldList) << c.sName;
    }
}

// Passes the time in, so the results don't depend on the day the test runs. The dates sit on the
// edges where simple arithmetic goes wrong: the end of February with and without a leap day, and
// the 31st of a month.
TEST(SearchQuicksetDates, DayAndMonthListsCountCalendarDaysAndMonths)
{
    struct tsCase
    {
        // One month back from 31 March would be 31 February, which mktime turns into 3 March, so
        // March would be listed twice; the month lists must step by month alone. LAST_MONTH names
        // just the previous month, while the LAST_MONTHS lists begin with the current one. The
        // dates are joined with "|", newest first.
        std::time_t t;
        int nKind;
        const wchar_t* sWant;
    } aCases[] = {
        {LocalNoon(2023, 3, 1), tSEARCH_SHORTCUT_LAST_3_DAYS, L"2023-03-01|2023-02-28|2023-02-27"},
        {LocalNoon(2023, 3, 31), tSEARCH_SHORTCUT_LAST_MONTHS_2, L"2023-03|2023-02"},
        {LocalNoon(2023, 3, 31), tSEARCH_SHORTCUT_LAST_MONTHS_3, L"2023-03|2023-02|2023-01"},
        {LocalNoon(2024, 2, 29), tSEARCH_SHORTCUT_TODAY, L"2024-02-29"},
        {LocalNoon(2024, 2, 29), tSEARCH_SHORTCUT_LAST_2_DAYS, L"2024-02-29|2024-02-28"},
        {LocalNoon(2024, 3, 1), tSEARCH_SHORTCUT_YESTERDAY, L"2024-02-29"},
        {LocalNoon(2024, 2, 29), tSEARCH_SHORTCUT_LAST_MONTH, L"2024-01"},
        {LocalNoon(2024, 3, 29), tSEARCH_SHORTCUT_LAST_MONTHS_2, L"2024-03|2024-02"},
    };
    for (const auto& c : aCases)
    {
        wxString s;
        int nRegEx = 0, nWhole = 0, nCase = 0;
        tGetSearchShortcutAt(c.t, c.nKind, s, nRegEx, nWhole, nCase);
        EXPECT_EQ(s, wxString(c.sWant)) << c.nKind;
        EXPECT_EQ(nWhole, 0);
        EXPECT_EQ(nCase, 0);
    }
}

// The arguments are the start offset, the results per page and the total count. The links carry
// start offsets too, not page numbers: with 200 per page, page 2 is 200 and page 3 is 400.
TEST(SearchResultsNavigation, PagesArrowsAndNumbersFollowStartAndCount)
{
    std::string s;
    CSection::RefreshSearchResultsHTML_ShowMultiPageNav(s, 0, 200, 200);
    EXPECT_EQ(s, "") << "one page needs no navigation";

    s.clear();
    // 450 results at 200 per page make three pages, the last one partly filled. The checks for the
    // arrows include the "<img" behind the link, because the page numbers link to the same offsets
    // with text instead of an image.
    CSection::RefreshSearchResultsHTML_ShowMultiPageNav(s, 0, 200, 450);
    EXPECT_NE(s.find("<b>Showing 1 - 200</b>"), std::string::npos);
    EXPECT_EQ(PageNumbers(s), "[1] 2 3");
    EXPECT_NE(s.find(" &nbsp;1&nbsp;"), std::string::npos) << "blanks around numbers for few pages";
    EXPECT_EQ(Count(s, "SEARCH_RESULTS_PAGE_wqcmdsep_0\""), 0) << "no first or previous link on the first page";
    EXPECT_NE(s.find("SEARCH_RESULTS_PAGE_wqcmdsep_200\"><img"), std::string::npos) << "next";
    EXPECT_NE(s.find("SEARCH_RESULTS_PAGE_wqcmdsep_400\"><img"), std::string::npos) << "last";
    EXPECT_EQ(Count(s, "width:18px\">&nbsp;</td>"), 2) << "two arrow cells without links";

    s.clear();
    // Starting at 400 is page 3, and the range shown ends at the count, 450, not at 600.
    CSection::RefreshSearchResultsHTML_ShowMultiPageNav(s, 400, 200, 450);
    EXPECT_NE(s.find("<b>Showing 401 - 450</b>"), std::string::npos);
    EXPECT_EQ(PageNumbers(s), "1 2 [3]");
    EXPECT_NE(s.find("SEARCH_RESULTS_PAGE_wqcmdsep_0\"><img"), std::string::npos) << "first";
    EXPECT_NE(s.find("SEARCH_RESULTS_PAGE_wqcmdsep_200\"><img"), std::string::npos) << "previous";
    EXPECT_EQ(Count(s, "width:18px\">&nbsp;</td>"), 2) << "no next or last on the last page";

    s.clear();
    // 2000 results at 10 per page make 200 pages, too many to list. From page 1 the numbers run to
    // 16, then in tens to 60, then in hundreds to 200.
    CSection::RefreshSearchResultsHTML_ShowMultiPageNav(s, 0, 10, 2000);
    EXPECT_EQ(PageNumbers(s), "[1] 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 20 30 40 50 60 100 200");
    EXPECT_EQ(s.find("&nbsp;1"), std::string::npos) << "no blanks around numbers for many pages";

    s.clear();
    // The offset need not be a multiple of the page size: 1234 / 10 is 123, so the current page is
    // 124. It is listed in its place between the hundreds although it is no round number.
    CSection::RefreshSearchResultsHTML_ShowMultiPageNav(s, 1234, 10, 2000);
    EXPECT_NE(PageNumbers(s).find(" 100 [124] 200"), std::string::npos) << PageNumbers(s);
}

// The option is stored as text and read again on each call, so a changed value counts at once.
// Numbers outside the range go to the nearest limit, and text that is no number gives the default
// of 200.
TEST_F(tcSearchPanelTest, ResultsPerPageIsClampedToOneAndFiftyThousand)
{
    Open();
    struct
    {
        const wchar_t* sValue;
        unsigned nWant;
    } aCases[] = {{L"0", 1}, {L"-5", 1}, {L"60000", 50000}, {L"200", 200}, {L"nonsense", 200}};
    for (const auto& c : aCases)
    {
        tGetOptions()->SetStringW(g_sSectionSearchPath, L"ResultsPerPage", c.sValue);
        EXPECT_EQ(tSectionSearchResultsPerPage(), c.nWant) << c.sValue;
    }
}

TEST_F(tcSearchPanelTest, TheF3PageIsTheSearchPanelWithItsControls)
{
    CSection* p = Open();
    ASSERT_TRUE(p->SearchPage());
    CSearch* s = p->SearchPage();
    EXPECT_EQ(p->m_pNotebook->GetPage(2), s);
    ASSERT_TRUE(s->m_pSearchText && s->m_pResults && s->m_pFieldList);
    EXPECT_FALSE(s->m_pFieldList->IsShown());
    EXPECT_TRUE(s->m_pUseFilters->GetValue()) << "UseFilters defaults on";
    EXPECT_EQ(s->m_pQuickSetsButton->GetLabel(), "Quick-sets >>");
    // Before any search: the action line, an empty table, no navigation.
    const std::string sPage = Page(p);
    EXPECT_NE(sPage.find("vantor://SEARCH_TAG_ALL/"), std::string::npos);
    EXPECT_EQ(sPage.find("Showing"), std::string::npos);
    // The rows of the field breakdown start with a bare "<tr>", so its absence shows that no
    // counts are listed yet.
    EXPECT_EQ(sPage.find("<tr>"), std::string::npos);
    EXPECT_EQ(sPage.find("<b>"), std::string::npos) << "no summary without a search";

    p->m_pNotebook->SetSelection(2);
    // A fixed size for the panel, so that the width checks below have a known base whatever the
    // notebook gave it.
    s->SetSize(600, 400);
    // The same event is sent twice and works as a switch: the first shows the field list, the
    // second hides it and gives the results the full width again. Sending it to the handler
    // directly needs no mouse.
    wxCommandEvent fields(wxEVT_BUTTON, ID_SEARCH_FIELDS);
    s->GetEventHandler()->ProcessEvent(fields);
    EXPECT_TRUE(s->m_pFieldList->IsShown());
    EXPECT_EQ(s->m_pFieldsButton->GetLabel(), "Fie&ld restriction >");
    // The real panel has to agree with the computed layout, where the results keep 9/16 of the
    // width beside the field list.
    EXPECT_EQ(s->m_pResults->GetWindow()->GetSize().GetWidth(), s->GetClientSize().GetWidth() * 9 / 16);
    qtest::PumpEvents(100);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/search_panel_fields.png").c_str());
    s->GetEventHandler()->ProcessEvent(fields);
    EXPECT_FALSE(s->m_pFieldList->IsShown());
    EXPECT_EQ(s->m_pResults->GetWindow()->GetSize().GetWidth(), s->GetClientSize().GetWidth());
}

TEST_F(tcSearchPanelTest, QuicksetsFillTheFieldAndSwitchOptionsWithoutSearching)
{
    CSection* p = Open();
    CSearch* s = p->SearchPage();
    wxMenu menu;
    s->BuildQuicksetsMenu(menu);
    EXPECT_EQ(menu.FindItem(ID_SEARCH_QUICKSET_FIRST + 23)->GetItemLabelText(), "Starts with uppercase");
    EXPECT_TRUE(menu.FindItem(ID_SEARCH_QUICKSET_RESET));
    EXPECT_EQ(menu.GetMenuItemCount(), 27u + 3u + 4u) << "27 quick-sets, three separators, reset and cancel";

    // SetValue() on a check box sends no event, so the search context doesn't follow by itself.
    // Both are set by hand to start from a consistent state.
    s->m_pWholeWord->SetValue(true);
    p->m_SearchContext.m_bWholeWord = true;
    // "^[A-Z]" makes sense only as a regular expression that respects case, so this quick-set
    // switches both options on. Whole word doesn't matter to it and keeps the value set above.
    wxCommandEvent upper(wxEVT_MENU, ID_SEARCH_QUICKSET_FIRST + 23);
    s->GetEventHandler()->ProcessEvent(upper);
    EXPECT_EQ(s->GetSearchText(), L"^[A-Z]");
    EXPECT_TRUE(s->m_pRegEx->GetValue());
    EXPECT_TRUE(s->m_pCaseSensitive->GetValue());
    EXPECT_TRUE(s->m_pWholeWord->GetValue()) << "left as it was";
    EXPECT_TRUE(p->m_SearchContext.m_bUseRegEx && p->m_SearchContext.m_bCaseSensitive);
    EXPECT_TRUE(p->m_SearchResults.m_sSearchText.empty()) << "no search started";

    // Unlike a quick-set, the reset also clears whole word, and it has to do so in the boxes and
    // in the search context alike.
    wxCommandEvent reset(wxEVT_MENU, ID_SEARCH_QUICKSET_RESET);
    s->GetEventHandler()->ProcessEvent(reset);
    EXPECT_EQ(s->GetSearchText(), L"");
    EXPECT_FALSE(s->m_pRegEx->GetValue() || s->m_pCaseSensitive->GetValue() || s->m_pWholeWord->GetValue());
    EXPECT_FALSE(p->m_SearchContext.m_bUseRegEx || p->m_SearchContext.m_bCaseSensitive ||
                 p->m_SearchContext.m_bWholeWord);
}

TEST_F(tcSearchPanelTest, EnterAndBothButtonsRunTheSameSearchWithHighlights)
{
    CSection* p = Open();
    CSearch* s = p->SearchPage();
    s->m_pSearchText->SetValue(L"bank");
    // -1 stands for the Enter key in the search field, the other two values for the buttons.
    for (int nID : {static_cast<int>(ID_SEARCH_BUTTON), static_cast<int>(ID_SEARCH_ICONBUTTON), -1})
    {
        // Without this the results of the previous pass would satisfy the checks even if the
        // current button did nothing.
        p->m_SearchResults.Clear();
        if (nID < 0)
        {
            // Sent to the text field itself; as a command event it travels up to the panel that
            // handles it, as a real key press would.
            wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_SEARCH_TEXT);
            enter.SetEventObject(s->m_pSearchText);
            s->m_pSearchText->GetEventHandler()->ProcessEvent(enter);
        }
        else
        {
            wxCommandEvent click(wxEVT_BUTTON, nID);
            s->GetEventHandler()->ProcessEvent(click);
        }
        EXPECT_EQ(p->m_SearchResults.m_sSearchText, L"bank") << nID;
        EXPECT_EQ(p->m_SearchResults.m_nEntries, 2u) << nID;
        EXPECT_EQ(p->m_SearchResults.m_aEntries.size(), 2u) << nID;
    }
    const std::string sPage = Page(p);
    EXPECT_NE(sPage.find("bank</span>"), std::string::npos) << "hit text inside a highlight span";
    EXPECT_NE(sPage.find("73D69B"), std::string::npos) << "the highlight background";
    // The link text gives the hits first and then the number of entries they are in. They are
    // equal here because each of the two entries has one hit.
    EXPECT_NE(sPage.find(": <a href=\"vantor://SEARCH_SHOW_FIELDS/\">2 [in 2 entry/ies]</a>."), std::string::npos);
    EXPECT_EQ(Count(sPage, "vantor://SEARCH_TAG_ENTRY_wqcmdsep_"), 2);
    p->m_pNotebook->SetSelection(2);
    qtest::PumpEvents(150);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/search_results.png").c_str());
}

TEST_F(tcSearchPanelTest, NoHitShowsTheCountsWithoutALinkAndTheFilterLine)
{
    CSection* p = Open();
    // The test creates the filter but doesn't delete it: the section gets it through
    // AddTemporaryUserFilter before it is applied.
    tcFilterEntrySetID* pFilter = new tcFilterEntrySetID();
    pFilter->m_setIDs.insert(Doc().Find(Doc().pSection1, L"apple")->GetID());
    p->AddTemporaryUserFilter(pFilter);
    p->ApplySpecialFilter(pFilter);
    p->DoSearch(L"zebra", false);
    const std::string sPage = Page(p);
    // With no hits the counts are plain text, so the "entry/ies" wording of the link must be
    // missing. The note about the filter still appears, as the filter may be why nothing was
    // found.
    EXPECT_NE(sPage.find(": zebra<br>"), std::string::npos);
    EXPECT_NE(sPage.find("<i>(Filter on)</i><br>"), std::string::npos);
    EXPECT_NE(sPage.find(": 0 [0].</b>"), std::string::npos);
    EXPECT_EQ(sPage.find("entry/ies"), std::string::npos);
}

TEST_F(tcSearchPanelTest, AnEntryInThreeRowsIsSearchedCountedAndRecordedOnce)
{
    CSection* p = Open();
    tcEntry* pApple = Doc().Find(Doc().pSection1, L"apple");
    // Two more sorted rows for the same entry, as if it were listed under several sort keys. The
    // search walks rows but must count entries, so one headword hit stays one hit and isn't
    // counted three times.
    p->m_apSorted.push_back(new tcSortedEntry(pApple));
    p->m_apSorted.push_back(new tcSortedEntry(pApple));
    p->DoSearch(L"apple", false);
    EXPECT_EQ(p->m_SearchResults.m_nEntries, 1u);
    EXPECT_EQ(p->m_SearchResults.m_aEntries.size(), 1u);
    EXPECT_EQ(p->m_SearchResults.m_nHits, 1u);
}

TEST_F(tcSearchPanelTest, UseFiltersSearchesOnlyTheShownEntries)
{
    // No entries from the fixture, so the counts below come only from the words added here.
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    o.bSorting = false;
    Doc(o);
    std::set<unsigned> setShown;
    for (int i = 0; i < 1000; ++i)
    {
        tcEntry* e = Doc().AddEntry(Doc().pSection1, (L"word" + std::to_wstring(i)).c_str());
        // Picks 7, 107, 207 and so on up to 907, ten entries spread over the whole list.
        if (i % 100 == 7)
            setShown.insert(e->GetID());
    }
    CSection* p = Open(o);
    tcFilterEntrySetID* pFilter = new tcFilterEntrySetID();
    pFilter->m_setIDs = setShown;
    p->AddTemporaryUserFilter(pFilter);
    p->ApplySpecialFilter(pFilter);
    // Makes sure that the filter really is in force; otherwise the count of the first search would
    // prove nothing.
    ASSERT_EQ(p->m_apSorted.size(), 10u);
    p->DoSearch(L"word", false);
    EXPECT_EQ(p->m_SearchResults.m_nEntries, 10u);
    // The box is set by hand, and as that sends no event, the event follows with 0 for "not
    // ticked". The handler stores the option, which TearDown switches on again.
    p->SearchPage()->m_pUseFilters->SetValue(false);
    wxCommandEvent off(wxEVT_CHECKBOX, ID_SEARCH_USEFILTERS);
    off.SetInt(0);
    p->SearchPage()->GetEventHandler()->ProcessEvent(off);
    EXPECT_FALSE(tSectionSearchUseFilters()) << "written at once";
    // The filter is still applied and the list still shows ten rows, yet the search now goes
    // through all 1000 entries.
    p->DoSearch(L"word", false);
    EXPECT_EQ(p->m_SearchResults.m_nEntries, 1000u);
}

TEST_F(tcSearchPanelTest, ABadExpressionIsReportedSwitchedOffAndSearchedLiterally)
{
    CSection* p = Open();
    Doc().AddSense(Doc().Find(Doc().pSection1, L"cherry"), L"a(b inside");
    // With user interaction off, the report can be read from the log. TearDown switches it on
    // again.
    g_App.SetNoUserInteraction(true);
    p->m_SearchContext.m_bUseRegEx = true;
    p->SearchPage()->m_pRegEx->SetValue(true);
    // The open bracket is never closed, so the text doesn't compile as an expression. The search
    // then drops the option and looks for the same characters as plain text, which occur only in
    // the sense added to "cherry".
    p->DoSearch(L"a(b", false);
    EXPECT_FALSE(p->m_SearchContext.m_bUseRegEx);
    EXPECT_EQ(p->m_SearchResults.m_nEntries, 1u) << "found as plain text";
    const std::string sLog = Log();
    EXPECT_NE(sLog.find("Bad expression: "), std::string::npos);
    // A line break straight after the colon would mean that the message was written without the
    // reason.
    EXPECT_EQ(sLog.find("Bad expression: \n"), std::string::npos) << "the compile error is filled in";
}

TEST_F(tcSearchPanelTest, ABreakdownCountsAttributeAndTextHitsPerField)
{
    CSection* p = Open();
    // "bank" is a headword twice; "money" is sense text once.
    Doc().AddSense(Doc().Find(Doc().pSection1, L"bank", 2), L"bank of a river");
    // The second argument asks for the counts per field. The hits add up from both kinds: two in
    // headwords and one in sense text make three.
    p->DoSearch(L"bank", true);
    const tsSectionSearchResults& r = p->m_SearchResults;
    EXPECT_EQ(r.m_AttributeHits.at(Doc().pLemma), 2u);
    // at() throws for a missing key, so this also checks that an attribute without hits has an
    // entry in the map.
    EXPECT_EQ(r.m_AttributeHits.at(Doc().pPOS), 0u) << "every attribute listed, unhit ones with 0";
    EXPECT_EQ(r.m_nTextHits, 1u);
    EXPECT_EQ(r.m_ElementTextHits.at(Doc().pSenseElement), 1u);
    EXPECT_EQ(r.m_nHits, 3u);
    const std::string sPage = Page(p);
    EXPECT_NE(sPage.find("<tr><td>[text]</td><td align=\"right\">1</td>"), std::string::npos);
    // The two numbers in the link are the element and the attribute, 4,1 being the headword of
    // entries. The page leaves out fields with no hits although the map keeps them.
    EXPECT_NE(sPage.find("SEARCH_AS_FILTER_wqcmdsep_4,1/"), std::string::npos);
    EXPECT_EQ(sPage.find("SEARCH_AS_FILTER_wqcmdsep_4,20/"), std::string::npos) << "no row for zero counts";
}

TEST_F(tcSearchPanelTest, ManyMatchesAreCountedBeyondTheRecordAndHitLimits)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    o.bSorting = false;
    CSection* p = Open(o);
    for (int i = 0; i < 120000; ++i)
        Doc().AddEntry(Doc().pSection1, L"same");
    // The search is to cover the whole section, whatever rows the window shows at this point.
    tSetSectionSearchUseFilters(false);
    p->DoSearch(L"same", false);
    const tsSectionSearchResults& r = p->m_SearchResults;
    // Three limits apply separately: all 120000 matches are counted, the first 100000 are
    // recorded, and the hit positions are kept for the first 50000 of those. Code that reads aHits
    // must therefore expect it to be empty.
    EXPECT_EQ(r.m_nEntries, 120000u);
    ASSERT_EQ(r.m_aEntries.size(), 100000u);
    EXPECT_EQ(r.m_aEntries[49999].aHits.size(), 1u);
    EXPECT_TRUE(r.m_aEntries[50000].aHits.empty());
    EXPECT_TRUE(r.m_aEntries[99999].aHits.empty());
    // The navigation counts 600 pages; a page past the records holds no rows.
    p->SetSearchResultsPage(119800);
    // 119800 / 200 is 599, so this is page 600. Its entries would have indexes from 119800 on,
    // beyond the 100000 records, so the heading shows a range but there are no rows.
    EXPECT_NE(Page(p).find("Showing 119801 - 120000"), std::string::npos);
    EXPECT_NE(Page(p).find(" 600</td>"), std::string::npos) << "page 600 is the current and last";
    EXPECT_EQ(Count(Page(p), "SEARCH_TAG_ENTRY"), 0);
    p->SetSearchResultsPage(200000);
    EXPECT_EQ(p->m_nSearchResultsPage, 0u) << "beyond the count falls back to the first page";
}

TEST_F(tcSearchPanelTest, TaggedAndDeletedEntriesOnThePage)
{
    CSection* p = Open();
    tcEntry* pBank1 = Doc().Find(Doc().pSection1, L"bank", 1);
    tcEntry* pBank2 = Doc().Find(Doc().pSection1, L"bank", 2);
    p->Tag(pBank1);
    p->DoSearch(L"bank", false);
    // The cell id is "srs" followed by the entry ID, which ties each row to its entry; the class
    // is there only for tagged ones.
    EXPECT_NE(Page(p).find("<td class=\"tagged\" valign=center id=\"srs" + std::to_string(pBank1->GetID()) + "\">"),
              std::string::npos);
    EXPECT_NE(Page(p).find("<td valign=center id=\"srs" + std::to_string(pBank2->GetID()) + "\">"), std::string::npos);
    EXPECT_NE(Page(p).find("td.tagged{border-right:2px solid red}"), std::string::npos);
    // The tag link toggles the tag.
    p->ToggleSearchResultTag(pBank2->GetID());
    EXPECT_TRUE(p->IsTagged(pBank2));
    // A recorded entry deleted since: a thin spacer row.
    Doc().pSection1->RemoveChild(pBank2);
    // The results hold entry IDs rather than pointers, so a rebuilt page can find out that an
    // entry has gone. Its row becomes two narrow cells without a tag link, which leaves the link
    // of the first "bank" as the only one.
    p->RefreshSearchResultsHTML();
    EXPECT_EQ(Count(Page(p), "<td style=\"font-size:3pt\">&nbsp;</td>"), 2);
    EXPECT_EQ(Count(Page(p), "SEARCH_TAG_ENTRY"), 1);
    // RemoveChild only takes the entry out of the section, so the pointer is still valid and the
    // entry can be put back.
    Doc().pSection1->AddChildLast(pBank2);
}

TEST_F(tcSearchPanelTest, TagBySearchAndTheSearchFilters)
{
    CSection* p = Open();
    p->SearchPage()->m_pSearchText->SetValue(L"bank");
    // Takes the text from the search field; true tags every entry found, false removes the tags
    // from them.
    p->DoSearchTag(true);
    std::vector<tcEntry*> apTagged;
    p->GetTaggedEntries(apTagged);
    EXPECT_EQ(apTagged.size(), 2u);
    p->DoSearchTag(false);
    // Emptied first, so that entries from the first call can't remain in the list.
    apTagged.clear();
    p->GetTaggedEntries(apTagged);
    EXPECT_TRUE(apTagged.empty());

    const size_t nRows = p->m_apSorted.size();
    // false hides the matching entries and true shows nothing else. The second call replaces the
    // first filter instead of adding to it: with both in force no row would be left.
    p->ApplySearchResultsFilter(false);
    EXPECT_EQ(p->m_apSorted.size(), nRows - 2) << "hides the matches";
    p->ApplySearchResultsFilter(true);
    EXPECT_EQ(p->m_apSorted.size(), 2u) << "shows the matches";
    EXPECT_EQ(p->m_SpecialFilters.apInclude.size(), 1u);
    // One field: the headword attribute of entries finds both; sense text none.
    p->ApplySearchResultsFilter(true, CSection::SEARCHFIELDS_ONE, 4, 1);
    EXPECT_EQ(p->m_apSorted.size(), 2u);
    // Attribute 0 means the text of the element itself. No sense contains "bank" here, so the
    // filter leaves an empty list, which is a valid result.
    p->ApplySearchResultsFilter(true, CSection::SEARCHFIELDS_ONE, 5, 0);
    EXPECT_EQ(p->m_apSorted.size(), 0u);
}

// The filter links of the results page, clicked as links: the plain form
// searches the fields ticked in the panel, the breakdown's form with two
// numbers one field, and a colon with any other count every field.
TEST_F(tcSearchPanelTest, SearchAsFilterLinksSearchTheFieldsTheirNumbersName)
{
    CSection* p = Open();
    Doc().AddSense(Doc().Find(Doc().pSection1, L"cherry"), L"not a bank");
    // With all attributes unticked, a search in the ticked fields can only find text. That makes
    // the plain link find "cherry" alone and tells it apart from the links that name a field.
    for (tsFieldListItem& item : p->SearchPage()->m_pFieldList->m_aItems)
        if (item.nKind == tsFieldListItem::KIND_ATTRIBUTE)
            item.bTicked = false;
    p->SearchPage()->m_pSearchText->SetValue(L"bank");
    const unsigned nEntry = Doc().pEntryElement->GetID();
    const unsigned nLemma = Doc().pLemma->GetID();
    const unsigned nSense = Doc().pSenseElement->GetID();
    struct
    {
        std::wstring sLink;
        size_t nRows; // bank 1 and 2 by headword, cherry by its sense text
    } aCases[] = {
        {L"vantor://SEARCH_AS_FILTER/", 1},
        {wxString::Format(L"vantor://SEARCH_AS_FILTER_wqcmdsep_%u,%u/", nEntry, nLemma).ToStdWstring(), 2},
        {wxString::Format(L"vantor://SEARCH_AS_FILTER_wqcmdsep_%u,0/", nSense).ToStdWstring(), 1},
        {L"vantor://SEARCH_AS_FILTER_wqcmdsep_0,0/", 1},
        {L"vantor://SEARCH_AS_FILTER_wqcmdsep_9999,1/", 1},
        {wxString::Format(L"vantor://SEARCH_AS_FILTER_wqcmdsep_%u,999/", nEntry).ToStdWstring(), 3},
        {wxString::Format(L"vantor://SEARCH_AS_FILTER_wqcmdsep_%u/", nEntry).ToStdWstring(), 3},
        {wxString::Format(L"vantor://SEARCH_AS_FILTER_wqcmdsep_%u,%u,1/", nEntry, nLemma).ToStdWstring(), 3},
        {L"vantor://SEARCH_AS_FILTER_wqcmdsep_/", 3},
    };
    for (const auto& c : aCases)
    {
        // Each link replaces the filter of the one before; otherwise the row count could not rise
        // again from 1 to 3.
        EXPECT_TRUE(p->OnLinkClicked(c.sLink.c_str())) << wxString(c.sLink);
        EXPECT_EQ(p->m_apSorted.size(), c.nRows) << wxString(c.sLink);
    }
}

TEST_F(tcSearchPanelTest, UntickedAttributesLeaveOnlyTextHits)
{
    CSection* p = Open();
    CFieldList* pList = p->SearchPage()->m_pFieldList;
    // The ticks are read when the search runs, so changing the items directly is enough. The two
    // "bank" headwords then drop out, and the sense added below is the one match.
    for (tsFieldListItem& item : pList->m_aItems)
        if (item.nKind == tsFieldListItem::KIND_ATTRIBUTE)
            item.bTicked = false;
    Doc().AddSense(Doc().Find(Doc().pSection1, L"cherry"), L"not a bank");
    p->DoSearch(L"bank", false);
    EXPECT_EQ(p->m_SearchResults.m_nEntries, 1u) << "only the sense text";
}

TEST_F(tcSearchPanelTest, TheSearchDialogsFilterAndQuicksetsReachTheSection)
{
    CSection* p = Open();
    tsSearchContext context;
    // Called through the interface rather than through CSection, so the test covers the call as
    // code sees it that knows only the interface.
    static_cast<tiSectionFace*>(p)->ApplySearchFilter(L"cherry", context, true);
    EXPECT_EQ(p->m_apSorted.size(), 1u);
    wxMenu menu;
    // The items get consecutive IDs from the given start, so with 27 quick-sets the last one is
    // 500 + 26 = 526.
    FillInSearchQuicksetsMenu(&menu, 500);
    EXPECT_EQ(menu.FindItem(500)->GetItemLabelText(), "Today");
    EXPECT_EQ(menu.FindItem(526)->GetItemLabelText(), "Ends not with fullstop");
}

// The results page's links, clicked with the mouse in the plain view: each
// reaches the section through its link handler and does what it says.
TEST_F(tcSearchPanelTest, TheResultsPageLinksTagUntagFilterAndPageWhenClicked)
{
    CSection* p = Open();
    // One result per page, so that the two hits already make two pages and the page links appear.
    tGetOptions()->SetStringW(g_sSectionSearchPath, L"ResultsPerPage", L"1");
    tcEntry* pBank1 = Doc().Find(Doc().pSection1, L"bank", 1);
    tcEntry* pBank2 = Doc().Find(Doc().pSection1, L"bank", 2);
    p->m_pNotebook->SetSelection(2);
    p->SearchPage()->m_pSearchText->SetValue(L"bank");
    p->DoSearch(L"bank", false);
    ASSERT_EQ(p->m_SearchResults.m_nEntries, 2u);
    // Finding and clicking cells needs the plain HTML view; with any other view the test stops
    // here.
    auto* pView = dynamic_cast<wxHtmlWindow*>(p->SearchPage()->GetResultsView()->GetWindow());
    ASSERT_NE(pView, nullptr);
    // Held until the test ends, because every ClickLink moves the one real mouse pointer of the
    // display.
    tcDisplayInputLock input;
    // A simulated click goes to whatever window lies under the pointer, so the frame has to be on
    // top and the page laid out before the first one.
    wxGetTopLevelParent(p)->Raise();
    ASSERT_TRUE(qtest::PumpUntil([&] {
        return pView->IsShownOnScreen() && LinkCell(pView->GetInternalRepresentation(), "vantor://SEARCH_TAG_ALL/");
    }));

    // Both entries are tagged although the page shows only one of them: the link works on all
    // results, not on the current page.
    EXPECT_TRUE(ClickLink(pView, "vantor://SEARCH_TAG_ALL/", [&] { return p->IsTagged(pBank1) && p->IsTagged(pBank2); }));
    EXPECT_TRUE(
        ClickLink(pView, "vantor://SEARCH_UNTAG_ALL/", [&] { return !p->IsTagged(pBank1) && !p->IsTagged(pBank2); }));
    // The tag image of the one row the first page shows.
    const unsigned nFirst = p->m_SearchResults.m_aEntries[0].nEntryID;
    tcEntry* pFirst = nFirst == pBank1->GetID() ? pBank1 : pBank2;
    EXPECT_TRUE(ClickLink(pView, wxString::Format("vantor://SEARCH_TAG_ENTRY_wqcmdsep_%u/", nFirst),
                          [&] { return p->IsTagged(pFirst); }));
    EXPECT_FALSE(p->IsTagged(pFirst == pBank1 ? pBank2 : pBank1));
    // The second page, and from there back to the first.
    EXPECT_TRUE(ClickLink(pView, "vantor://SEARCH_RESULTS_PAGE_wqcmdsep_1", [&] { return p->m_nSearchResultsPage == 1; }));
    EXPECT_NE(Page(p).find("Showing 2 - 2"), std::string::npos);
    EXPECT_TRUE(ClickLink(pView, "vantor://SEARCH_RESULTS_PAGE_wqcmdsep_0", [&] { return p->m_nSearchResultsPage == 0; }));
    // The filters: hide the matches, then show only them.
    auto fBanksShown = [&] {
        int n = 0;
        for (unsigned i = 0; i < p->m_apSorted.size(); ++i)
            n += p->GetSortedEntryAt(i) == pBank1 || p->GetSortedEntryAt(i) == pBank2;
        return n;
    };
    // Taken before the first filter, as the number of rows that hiding the two matches is measured
    // against.
    const size_t nRows = p->m_apSorted.size();
    EXPECT_TRUE(ClickLink(pView, "vantor://SEARCH_AS_FILTER_HIDE/",
                          [&] { return p->m_apSorted.size() == nRows - 2 && fBanksShown() == 0; }));
    EXPECT_TRUE(ClickLink(pView, "vantor://SEARCH_AS_FILTER/",
                          [&] { return p->m_apSorted.size() == 2u && fBanksShown() == 2; }));
    qtest::PumpEvents(300);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/search_results_links.png").c_str());
}

// Ignoring case, the F3 search and the search that tags its hits fold every
// cased letter, not only A to Z.
TEST_F(tcSearchPanelTest, IgnoringCaseFindsAccentedGermanAndCyrillicCapitals)
{
    Doc();
    tcLanguage* pSection = Doc().pSection1;
    struct tsWord
    {
        const wchar_t* sLemma;
        tcEntry* pEntry;
    };
    std::vector<tsWord> aWords = {{L"CAF\u00C9", nullptr}, {L"caf\u00E9", nullptr}, {L"\u00FCber", nullptr},
                                  {L"\u00DCBERALL", nullptr}, {L"\u041C\u043E\u0441\u043A\u0432\u0430", nullptr},
                                  {L"\u041C\u041E\u0421\u041A\u0412\u0410", nullptr}};
    // The words go into the document before the section opens, so its list includes them from the
    // start.
    for (tsWord& w : aWords)
        w.pEntry = Doc().AddEntry(pSection, w.sLemma);
    OpenFrame(std::string(), wxSize(1200, 800));
    CSection* p = OpenSection(&Doc().doc, pSection, wxSize(1100, 700));
    qtest::PumpEvents(50);
    CSearch* s = p->SearchPage();
    ASSERT_TRUE(s);
    // The box and the event are both needed, since setting the box alone doesn't reach the search
    // context. The assertion after it matters because a search that respects case would make every
    // row below fail for the wrong reason.
    s->m_pCaseSensitive->SetValue(false);
    wxCommandEvent box(wxEVT_CHECKBOX, ID_SEARCH_CASESENSITIVE);
    box.SetEventObject(s->m_pCaseSensitive);
    box.SetInt(0);
    s->GetEventHandler()->ProcessEvent(box);
    ASSERT_FALSE(p->m_SearchContext.m_bCaseSensitive);
    struct tsRow
    {
        const wchar_t* sQuery;
        std::set<std::wstring> found;
    };
    const tsRow kRows[] = {
        {L"caf\u00C9", {L"CAF\u00C9", L"caf\u00E9"}},
        {L"CAF\u00C9", {L"CAF\u00C9", L"caf\u00E9"}},
        {L"\u00DCBER", {L"\u00FCber", L"\u00DCBERALL"}},
        {L"\u00FCber", {L"\u00FCber", L"\u00DCBERALL"}},
        {L"\u041C\u041E\u0421\u041A\u0412\u0410",
         {L"\u041C\u043E\u0441\u043A\u0432\u0430", L"\u041C\u041E\u0421\u041A\u0412\u0410"}},
        {L"\u041C\u043E\u0441\u043A\u0432\u0430",
         {L"\u041C\u043E\u0441\u043A\u0432\u0430", L"\u041C\u041E\u0421\u041A\u0412\u0410"}},
    };
    for (const tsRow& r : kRows)
    {
        SCOPED_TRACE(wxString(r.sQuery).utf8_string());
        p->m_SearchResults.Clear();
        s->m_pSearchText->SetValue(r.sQuery);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, ID_SEARCH_TEXT);
        enter.SetEventObject(s->m_pSearchText);
        s->m_pSearchText->GetEventHandler()->ProcessEvent(enter);
        std::set<std::wstring> found;
        // The records hold only IDs, so they are turned back into words. Comparing sets leaves the
        // order of the results out of it.
        for (const tsSectionSearchEntry& e : p->m_SearchResults.m_aEntries)
            for (const tsWord& w : aWords)
                if (w.pEntry->GetID() == e.nEntryID)
                    found.insert(w.sLemma);
        EXPECT_EQ(found, r.found);
        // The search that tags every entry it finds.
        p->DoSearchTag(true);
        std::set<std::wstring> tagged;
        for (const tsWord& w : aWords)
            if (p->IsTagged(w.pEntry))
                tagged.insert(w.sLemma);
        EXPECT_EQ(tagged, r.found);
        // Removes the tags again, so that the next row starts with none and its set can't contain
        // words from this one.
        p->DoSearchTag(false);
        for (const tsWord& w : aWords)
            EXPECT_FALSE(p->IsTagged(w.pEntry));
    }
}
