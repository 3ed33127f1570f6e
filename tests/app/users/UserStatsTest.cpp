/*
 * Checks the statistics of entries changed per day: the HTML bar charts, the dialog that shows
 * them and the export as text. The fixture makes a termbase, stamps entries with chosen dates and
 * users, and gets a chart from a newly built dialog. Tests then search the HTML for cell heights,
 * bar widths, image names and alt texts such as 3 2024-03-05. The engine number is a global that
 * decides whether label rows appear, so SetUp starts from 0 and the tests that want labels or a
 * web view raise it to 2.
 */
#include "users/DlgUserStats.h"

#include "users/DlgKelvoniTerm.h"
#include "users/DlgUsers.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkSpecialType.h"
#include "model/vkUser.h"
#include "model/vkValueHelpers.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkDefaultDTDs.h"
#include "vkNewTermbase.h"
#include "vkEnglishCatalogue.h"
#include "vkFileSizeLimit.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/filefn.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Finds a stamp attribute by its default type instead of its name; the first match wins, and null
// means that the element has none.
tcAttribute* OfKind(tcElement* pElement, teDefaultType e)
{
    for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
        if (pElement->GetAttribute(static_cast<int>(i))->GetDefaultType() == e)
            return pElement->GetAttribute(static_cast<int>(i));
    return nullptr;
}

// Searches on from the next character, not from the end of the match, so overlapping hits count
// separately: aa is found twice in aaa.
size_t Count(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
        ++n;
    return n;
}

// Depends on g_sDataPath, so it matches the addresses in a page only while the data path is the
// one the page was built with.
std::string Url(const wchar_t* sImage)
{
    return wxString(tPathToHTMLFileURL(tPathCombineW(g_sDataPath.ToStdWstring(), sImage))).ToStdString(wxConvUTF8);
}

// A termbase whose entries carry a change stamp and the ID of who made it.
class UserStats : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        m_nEngine = g_nHTMLProvider;
        g_nHTMLProvider = 0;
        m_sOldDataPath = g_sDataPath;
        g_sDataPath = QUARN_BIN_DIR;
        qtest::MakeNewTermbase(doc, {{L"English", L"en"}}, L"T", L"test", true);
        tcElement* pEntry = doc.GetDTD()->GetElementByID(4);
        pDate = OfKind(pEntry, ATTRDEF_DATECHANGED);
        pUser = OfKind(pEntry, ATTRDEF_USERCHANGED);
        // A fatal failure in SetUp keeps the test body from running, so the tests use both
        // attributes without a check.
        ASSERT_TRUE(pDate && pUser);
    }
    void TearDown() override
    {
        // The dialog was given the address of doc, so it goes before the document is emptied.
        pDlg.reset();
        g_nHTMLProvider = m_nEngine;
        g_sDataPath = m_sOldDataPath;
        tPromptSetFileAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcNode* Section() { return doc.GetDictionary()->GetLanguage(0); }
    // nCount entries last changed at the text by the user.
    void Add(const wchar_t* sStamp, int nUser = 0, int nCount = 1)
    {
        for (int i = 0; i < nCount; ++i)
        {
            tcNode* p = doc.AllocateElementByID(4, true, false);
            p->SetAttributeS(pDate, sStamp);
            // User 0 stands for nobody, and the attribute is then left unset. In Chart the same 0
            // asks for the total over everyone.
            if (nUser)
                p->SetAttributeI(pUser, nUser);
            Section()->AddChildLast(p);
        }
    }
    // Entries changed on consecutive days from 1 January 2024: the counts.
    void AddDays(const std::vector<int>& aCounts)
    {
        // A count of 0 adds no entry but still moves the day on, so the counts 2, 0, 1 stamp two
        // entries on 1 January and one on 3 January.
        wxDateTime day(1, wxDateTime::Jan, 2024, 9, 30, 0);
        for (int n : aCounts)
        {
            // The formatted string is a temporary that lives until the end of the statement, so
            // its buffer is valid for the whole call of Add.
            Add(day.Format("%Y-%m-%d %H:%M:%S").wc_str(), 0, n);
            day += wxDateSpan::Day();
        }
    }
    // Replaces the dialog of the previous call, so a reference from an earlier call is dead
    // afterwards. Chart goes through here too and has the same effect.
    CDlgUserStats& Dialog(int nWidth = 620)
    {
        pDlg.reset(new CDlgUserStats(nullptr, &doc, wxSize(nWidth, 440)));
        return *pDlg;
    }
    // Draws one chart of the first section with a new dialog. nDays limits the days shown, counted
    // back from the last change; -1 shows the whole range.
    std::string Chart(int nUser, int nCap, int nDays, int nWidth = 620)
    {
        std::string s;
        Dialog(nWidth).AppendChartHTML(Section(), s, nUser, nCap, nDays);
        return s;
    }
    // SetStringSelection sends no event, so without the hand-made one the dialog would not notice
    // the choice.
    void Choose(wxChoice* p, const wchar_t* sItem)
    {
        p->SetStringSelection(sItem);
        wxCommandEvent event(wxEVT_CHOICE, p->GetId());
        event.SetString(sItem);
        event.SetInt(p->GetSelection());
        event.SetEventObject(p);
        p->GetEventHandler()->ProcessEvent(event);
    }

    tcDocument doc;
    tcAttribute* pDate = nullptr;
    tcAttribute* pUser = nullptr;
    std::unique_ptr<CDlgUserStats> pDlg;
    int64_t m_nEngine = 0;
    wxString m_sOldDataPath;
};
}  // namespace

TEST_F(UserStats, OneDayGivesOneCellWithABarAsHighAsItsEntries)
{
    // Stamps at 10:00:00 and 23:59:59 belong to the same day, so the bar is 3 high. The cell adds
    // 20 to the tallest bar, which gives 23.
    Add(L"2024-03-05 10:00:00", 0, 2);
    Add(L"2024-03-05 23:59:59");
    const std::string sExpected =
        "<table border=0 cellpadding=0 cellspacing=0 style=\"border:1px solid grey\">\n<tr>"
        "<td height=23 valign=bottom><img border=0 width=18 height=3 src=\"" +
        Url(L"Images/Bar.png") + "\" alt=\"3 2024-03-05\"></td></tr></table>\n";
    EXPECT_EQ(sExpected, Chart(0, 120, 180));
}

TEST_F(UserStats, CountsAtTheCapAreClippedAndOneBelowIsNot)
{
    Add(L"2024-03-05 10:00:00", 0, 3);
    // Three entries against three caps. At cap 3 the count reaches the cap and the clipped image
    // is used, at 4 it is not, and at 2 the bar is cut to height 2. The cell measures the cap plus
    // 2, so 5, 6 and 4, because that is less than the 23 that the tallest bar plus 20 would need.
    struct
    {
        int nCap;
        const char* sCell;
        const wchar_t* sImage;
        int nHeight;
    } aCases[] = {{3, "height=5 ", L"Images/BarClipped.png", 3}, {4, "height=6 ", L"Images/Bar.png", 3},
                  {2, "height=4 ", L"Images/BarClipped.png", 2}};
    for (const auto& c : aCases)
    {
        const std::string s = Chart(0, c.nCap, 180);
        EXPECT_NE(std::string::npos, s.find(std::string("<td ") + c.sCell)) << c.nCap << s;
        EXPECT_NE(std::string::npos,
                  s.find("height=" + std::to_string(c.nHeight) + " src=\"" + Url(c.sImage) + "\""))
            << c.nCap << s;
    }
}

TEST_F(UserStats, FourteenOfAHundredDaysEndAtTheLastChangeWithTheWholeRangesHeight)
{
    std::vector<int> aCounts(100, 0);
    aCounts[0] = 30;  // only outside the shown days
    aCounts[90] = 2;
    aCounts[99] = 1;
    AddDays(aCounts);
    // The shown days run from 27 March to 9 April. The tallest day, 1 January with 30 entries,
    // lies outside them and still sets the cell height of 30 + 20 = 50, so the height does not
    // change with the number of days chosen.
    const std::string s = Chart(0, 120, 14);
    EXPECT_EQ(14u, Count(s, "<td "));
    EXPECT_EQ(14u, Count(s, "<td height=50 "));
    // 9 April 2024 is day 100.
    EXPECT_NE(std::string::npos, s.find("alt=\"1 2024-04-09\"></td></tr>"));
    EXPECT_NE(std::string::npos, s.find("alt=\"0 2024-03-27\">"));
    EXPECT_EQ(std::string::npos, s.find("2024-03-26"));
    // 620 pixels would leave 44 for each of the 14 days, but the bars stop at 18.
    EXPECT_EQ(14u, Count(s, "width=18 "));
    // All days: a hundred cells.
    EXPECT_EQ(100u, Count(Chart(0, 120, -1), "<td "));
}

TEST_F(UserStats, WeekendsAreShadedAndBarWidthsFollowTheDays)
{
    // Friday 8 to Monday 11 March 2024.
    Add(L"2024-03-08 12:00:00");
    Add(L"2024-03-11 12:00:00");
    const std::string s = Chart(0, 120, 180);
    const std::string sGrey = " style=\"background-color:#F4F4F4;\">";
    // Saturday and Sunday have no entries, yet each gets a cell with a bar of height 0, so the
    // days stay in step with the calendar.
    EXPECT_EQ(2u, Count(s, sGrey));
    EXPECT_NE(std::string::npos, s.find(sGrey + "<img border=0 width=18 height=0 src=\"" + Url(L"Images/Bar.png") +
                                        "\" alt=\"0 2024-03-09\">"));
    EXPECT_NE(std::string::npos, s.find("<td height=21 valign=bottom><img border=0 width=18 height=1"));

    // 365 days shown in 620 pixels: one pixel each, no labels even with the
    // web engine.
    AddDays(std::vector<int>(400, 1));
    g_nHTMLProvider = 2;
    // The entries now cover 400 days, so the limit of 365 applies. 620 pixels over 365 cells leave
    // one whole pixel each, too narrow for a label.
    const std::string sYear = Chart(0, 120, 365);
    // Guards the arithmetic: the expected widths hold for a dialog that really got its 620 pixels.
    EXPECT_EQ(620, pDlg->GetSize().x);
    EXPECT_EQ(365u, Count(sYear, "<td "));
    EXPECT_EQ(365u, Count(sYear, "width=1 "));
    EXPECT_EQ(std::string::npos, sYear.find("font-size:9pt"));
}

TEST_F(UserStats, MoreDaysThanPixelsStillDrawOnePixelBars)
{
    AddDays(std::vector<int>(700, 1));
    // 620 pixels over 700 days come to 0 in whole numbers; the width is raised to 1, or the bars
    // would vanish.
    const std::string s = Chart(0, 120, -1);
    EXPECT_EQ(700u, Count(s, "width=1 "));
    EXPECT_EQ(std::string::npos, s.find("width=0 "));
}

TEST_F(UserStats, LabelRowsComeOnlyWithTheWebEngine)
{
    Add(L"2024-03-05 10:00:00", 0, 2);
    Add(L"2024-03-06 10:00:00");
    // Engine 0 from SetUp gives no label rows, even though two wide bars leave room for them.
    EXPECT_EQ(std::string::npos, Chart(0, 120, 14).find("font-size:9pt"));
    g_nHTMLProvider = 2;
    // Two more rows follow the bars: first the counts, then the dates split into year, month and
    // day, so 5 March 2024 reads '24, 03, 05 from top to bottom.
    const std::string s = Chart(0, 120, 14);
    EXPECT_NE(std::string::npos, s.find("</tr><tr><td align=center style=\"font-size:9pt\">2</td>"
                                        "<td align=center style=\"font-size:9pt\">1</td></tr>"));
    EXPECT_NE(std::string::npos,
              s.find("<td align=center style=\"font-size:7pt;border-top:1px dotted #808080\">'24<br>03<br>05</td>"));
    // Seven-pixel bars carry no labels.
    std::vector<int> aCounts(80, 1);
    // Eighty days from 1 January end on 20 March and take in the two days stamped above, so the
    // range is exactly 80 days, and 620 pixels give 7 whole ones to each.
    AddDays(aCounts);
    EXPECT_EQ(std::string::npos, Chart(0, 120, 80, 620).find("font-size:9pt"));
}

TEST_F(UserStats, UserChartsCountOnlyTheirStampsAndTheTotalCountsEveryone)
{
    Add(L"2024-03-05 10:00:00", 1, 2);
    Add(L"2024-03-05 11:00:00", 2);
    Add(L"2024-03-05 12:00:00", 7);  // a user no longer in the list
    // The total is 2 + 1 + 1 = 4 and includes the entry of user 7, while the charts of users 1 and
    // 2 show 2 and 1.
    EXPECT_NE(std::string::npos, Chart(0, 120, 180).find("alt=\"4 2024-03-05\""));
    EXPECT_NE(std::string::npos, Chart(1, 120, 180).find("alt=\"2 2024-03-05\""));
    EXPECT_NE(std::string::npos, Chart(2, 120, 180).find("alt=\"1 2024-03-05\""));
    // Nobody else changed anything: no table.
    EXPECT_EQ("", Chart(3, 120, 180));
}

TEST_F(UserStats, UnreadableStampsMoveNoRangeAndCountOnlyOnTheirDay)
{
    Add(L"2024-03-05 10:00:00");
    Add(L"2024-03-07 10:00:00");
    Add(L"2024-03-06 soon");  // no valid time, but its day is in range
    Add(L"garbage");
    Add(L"");
    Add(L"2024-02-30 10:00:00");
    // Three cells, for 5 to 7 March. The stamp ending in soon counts on the 6th because its date
    // part names a day inside the range. The stamp for 30 February, a day that does not exist,
    // does not stretch the range back.
    const std::string s = Chart(0, 120, 180);
    EXPECT_EQ(3u, Count(s, "<td "));
    EXPECT_NE(std::string::npos, s.find("alt=\"1 2024-03-06\""));

    // The range agrees with the parser used everywhere else.
    const wchar_t* aTexts[] = {L"2024-03-05 10:00:00", L"2024-3-5 1:2:3", L"2024-13-01 10:00:00",
                               L"2023-02-29 00:00:00", L"2024-02-29 23:59:59", L"1999-12-31 24:00:00",
                               L"2024-03-05 10:00:00 and more", L"0999-01-01 00:00:00", L"x"};
    for (const wchar_t* sText : aTexts)
    {
        tcNode* p = doc.AllocateElementByID(4, true, false);
        p->SetAttributeS(pDate, sText);
        // A section outside the document's tree with this single entry, so the text under test
        // alone decides the range.
        tcNode* pOther = doc.AllocateElementByID(2, true, false);
        pOther->AddChildLast(p);
        CDlgUserStats& dlg = Dialog();
        // Appends its result to aSectionStats, so the record just made is the last one; the check
        // of pSection confirms it.
        dlg.CollectSectionStats(pOther);
        const wxDateTime dt = tStrToDateTime(sText);
        ASSERT_EQ(pOther, dlg.aSectionStats.back()->pSection);
        const wxDateTime& dtRead = dlg.aSectionStats.back()->dtFirst;
        EXPECT_EQ(dt.IsValid(), dtRead.IsValid()) << wxString(sText);
        if (dt.IsValid())
        {
            EXPECT_EQ(dt.Format("%Y-%m-%d %H:%M:%S"), dtRead.Format("%Y-%m-%d %H:%M:%S")) << wxString(sText);
        }
        // The record points to the section, so the dialog has to go before the tree is deleted. As
        // the section was not put into the document, the test frees it itself.
        pDlg.reset();
        doc.DeleteTreeFromMem(pOther);
    }
}

TEST_F(UserStats, TheDialogStartsAt180DaysAndCap120AndRebuildsOnlyOnAChange)
{
    Add(L"2024-03-05 10:00:00", 0, 200);
    for (const wchar_t* s : {L"a", L"b", L"c"})
        doc.GetUserManager()->AddUser(s, L"", L"", L"", nullptr);
    // Three users make four charts, the total and one for each user, and 500 / 4 = 125. The larger
    // of this share and the chosen cap applies, so 50, 100 and 120 end at 125 and 150 stays 150.
    CDlgUserStats& dlg = Dialog();
    EXPECT_EQ(L"180", dlg.m_pDays->GetStringSelection());
    EXPECT_EQ(L"120", dlg.m_pCap->GetStringSelection());
    // Three users: an equal share of 500 pixels is 125, which 150 raises.
    const std::string sShare = "height=125 src=\"" + Url(L"Images/BarClipped.png");
    EXPECT_NE(std::string::npos, dlg.m_sHTML.find(sShare));
    EXPECT_EQ(4u, Count(dlg.m_sHTML, "<p align=center style=\"font-size:1em\">"));
    EXPECT_NE(std::string::npos, dlg.m_sHTML.find("<b>[1] TOTAL:</b>\n"));
    // No entry carries a user, so the three user charts stay empty and the total has the one
    // table.
    EXPECT_EQ(1u, Count(dlg.m_sHTML, "<table "));
    for (const wchar_t* sCap : {L"50", L"100"})
    {
        Choose(dlg.m_pCap, sCap);
        EXPECT_NE(std::string::npos, dlg.m_sHTML.find(sShare)) << wxString(sCap);
    }
    Choose(dlg.m_pCap, L"150");
    EXPECT_NE(std::string::npos, dlg.m_sHTML.find("height=150 src=\"" + Url(L"Images/BarClipped.png")));
    // A marker text in place of the page: choosing a value that is already set must leave it
    // there, as a rebuild would overwrite it.
    dlg.m_sHTML = "untouched";
    Choose(dlg.m_pCap, L"150");
    Choose(dlg.m_pDays, L"180");
    EXPECT_EQ("untouched", dlg.m_sHTML);
    Choose(dlg.m_pDays, L"*");
    EXPECT_EQ(-1, dlg.m_nDays);
    EXPECT_NE("untouched", dlg.m_sHTML);
    // Still one record after several rebuilds: a new choice redraws from the collected statistics
    // and does not append the section again.
    EXPECT_EQ(1u, dlg.aSectionStats.size());
}

TEST_F(UserStats, WithoutUsersTheCapIsFiveHundredUnlessRaised)
{
    Add(L"2024-03-05 10:00:00", 0, 800);
    // Without users the total has all 500 pixels to itself. The 800 entries exceed both caps, so
    // the bar's height shows the cap in force: 500 at first, 700 when chosen, and 500 again for
    // the star.
    CDlgUserStats& dlg = Dialog();
    EXPECT_NE(std::string::npos, dlg.m_sHTML.find("height=500 src="));
    Choose(dlg.m_pCap, L"700");
    EXPECT_NE(std::string::npos, dlg.m_sHTML.find("height=700 src="));
    Choose(dlg.m_pCap, L"*");
    EXPECT_NE(std::string::npos, dlg.m_sHTML.find("height=500 src="));
}

TEST_F(UserStats, ExportWritesOneLinePerDayOfSectionsWithTwoEntriesOrMore)
{
    struct
    {
        std::vector<const wchar_t*> aStamps;
        std::string sExpected;
    } aCases[] = {
        {{L"2024-03-05 08:00:00", L"2024-03-05 18:00:00"}, "2024-03-05,2\n"},
        {{L"2024-03-07 08:00:00", L"2024-03-05 18:00:00", L"none"}, "2024-03-05,1\n2024-03-06,0\n2024-03-07,1\n"},
        {{L"bad", L"worse"}, ""},
        {{L"2024-03-05 08:00:00"}, ""},
    };
    for (const auto& c : aCases)
    {
        // Empties the section between cases. A node is taken out of its parent before it is freed,
        // and the taking out is also what lets the loop end.
        while (Section()->GetNumChildren() > 0)
        {
            tcNode* p = Section()->GetChildren().back();
            p->RemoveNode();
            doc.DeleteTreeFromMem(p);
        }
        for (const wchar_t* s : c.aStamps)
            Add(s);
        // Days between the first and the last readable stamp get a line even with 0 entries, and
        // the order of the entries does not matter. In the second case the unreadable stamp is in
        // no line.
        EXPECT_EQ(c.sExpected, tUserStatsExportText(&doc)) << c.aStamps.size();
    }
    // A single entry exports nothing, while the page shows its day.
    EXPECT_NE(std::string::npos, Chart(0, 120, 180).find("<table "));
}

TEST_F(UserStats, ExportGoesThroughTheChooserAndReportsAFailedWrite)
{
    Add(L"2024-03-05 08:00:00");
    Add(L"2026-12-01 08:00:00");  // about a thousand lines
    const std::string sDir = qtest::MakeTempDir("userstats");
    const std::string sTarget = sDir + "/stats.csv";
    qtest::WriteFile(sTarget, "old\n");
    std::string sAnswer;
    // An empty sAnswer plays the user who cancels. Both lambdas hold references to locals, so the
    // steps below steer the chooser by assigning sAnswer and read the messages from aTold.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& a) {
        EXPECT_EQ(tePromptFileKind::Save, r.eKind);
        EXPECT_NE(std::wstring::npos, r.sWildcard.find(L"(*.csv)|*.csv|"));
        if (sAnswer.empty())
            return false;
        // Moves the working folder, as a file chooser can, so that the comparison with sCwd below
        // proves that the export puts it back.
        wxSetWorkingDirectory("/");
        a.assign(1, wxString::FromUTF8(sAnswer).ToStdWstring());
        return true;
    });
    std::vector<std::wstring> aTold;
    tPromptSetAnswerer([&](const std::wstring& s, const std::wstring&, long, int) {
        aTold.push_back(s);
        return wxOK;
    });
    CDlgUserStats& dlg = Dialog();
    const wxString sCwd = wxGetCwd();
    // Cancel: nothing written, the folder kept.
    qtest::PressButton(&dlg, 11101);
    EXPECT_EQ("old\n", qtest::ReadFile(sTarget));
    // A failed write keeps the old file and says so.
    sAnswer = sTarget;
    {
        // From 5 March 2024 to 1 December 2026 is 1002 days. At 13 characters a line that makes
        // 13026 bytes, well over 4096, so the write breaks off partway. The block lifts the limit
        // again before the later exports.
        qtest::tcFileSizeLimit limit(4096);
        qtest::PressButton(&dlg, 11101);
    }
    EXPECT_EQ(sCwd, wxGetCwd());
    EXPECT_EQ("old\n", qtest::ReadFile(sTarget));
    ASSERT_EQ(1u, aTold.size());
    EXPECT_EQ(std::wstring(g_LocEngine.FindTranslation("FILE_COULD_NOT_SAVE")), aTold[0]);
    // A folder that does not exist is another way for the write to fail, and it must be reported
    // as well.
    sAnswer = sDir + "/missing/stats.csv";
    qtest::PressButton(&dlg, 11101);
    EXPECT_EQ(2u, aTold.size());
    // Written in full.
    sAnswer = sTarget;
    qtest::PressButton(&dlg, 11101);
    const std::string s = qtest::ReadFile(sTarget);
    EXPECT_EQ(0u, s.find("2024-03-05,1\n2024-03-06,0\n"));
    // 13 is the length of the last line with its line end, so the file must stop right after it.
    EXPECT_EQ(s.size() - 13, s.rfind("2026-12-01,1\n"));
    EXPECT_EQ(2u, aTold.size());
}

TEST_F(UserStats, FrameCommandShowsTheChartsAndLooksRight)
{
    std::vector<int> aCounts;
    // 1 January 2024 is a Monday, so i % 7 == 5 is a Saturday, which does not get the extra 3. Day
    // 0 has 0 + 3 entries, day 5 has 35 % 23 = 12.
    for (int i = 0; i < 40; ++i)
        aCounts.push_back((i * 7) % 23 + (i % 7 == 5 ? 0 : 3));
    AddDays(aCounts);
    doc.GetUserManager()->AddUser(L"alice", L"", L"", L"", nullptr);
    Add(L"2024-02-09 10:00:00", 1, 12);
    bool bSeen = false;
    // Receives the dialog while it runs modally and has to end it, otherwise tShowUserStatsDialog
    // would not return. Dialogs of another type are left alone.
    tPromptSetDialogDriver([&](wxDialog* p) {
        auto* pStats = dynamic_cast<CDlgUserStats*>(p);
        if (!pStats)
            return;
        bSeen = true;
        qtest::PumpEvents(600);
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sDir) + "/user_statistics.png").c_str());
        // One table for the total and one for alice, whose 12 entries of 9 February carry user ID
        // 1.
        EXPECT_EQ(2u, Count(pStats->m_sHTML, "<table "));
        pStats->EndModal(wxID_OK);
    });
    EXPECT_TRUE(tShowUserStatsDialog(&doc, nullptr, 900, 600));
    tPromptSetDialogDriver(nullptr);
    // The checks on the page sit inside the driver, so a dialog that did not open would skip them
    // unnoticed without this line.
    EXPECT_TRUE(bSeen);
}

TEST_F(UserStats, TheWebViewShowsBarsWithTheirLabelRows)
{
    // The counts run 1, 6, 2, 7, 3, 8, 4, 9, 5, 1 over ten days. The 9 occurs once, which the
    // search for a single label 9 relies on.
    for (int i = 0; i < 10; ++i)
        Add(wxString::Format(L"2024-03-%02d 10:00:00", i + 1).wc_str(), 0, (i * 5) % 9 + 1);
    g_nHTMLProvider = 2;
    pDlg.reset(new CDlgUserStats(nullptr, &doc, wxSize(700, 420)));
    pDlg->Show();
    bool bLoaded = false;
    // Connected before the choice, which goes from 180 days to 14 and so loads a new page whose
    // signal must not be missed. The slot refers to the local bLoaded, hence the disconnect
    // afterwards.
    auto id = pDlg->m_pHtmlProvider->m_PageLoaded.Connect([&bLoaded] { bLoaded = true; });
    Choose(pDlg->m_pDays, L"14");
    ASSERT_TRUE(qtest::PumpUntil([&] { return bLoaded; }, 30000));
    pDlg->m_pHtmlProvider->m_PageLoaded.Disconnect(id);
    EXPECT_EQ(1u, Count(pDlg->m_sHTML, "font-size:9pt\">9</td>"));
    // The page in the view has one bar per day, and every bar's image came.
    EXPECT_EQ("10", pDlg->m_pHtmlProvider->RunScriptWithResult("document.images.length"));
    // Images can still arrive after the page has reported itself loaded, so this polls for up to
    // 10 seconds. A broken image also counts as complete, which is why naturalWidth is tested too.
    // The outcome of the wait is not used; the same script runs again below and decides.
    qtest::PumpUntil([&] {
        return pDlg->m_pHtmlProvider->RunScriptWithResult(
                   "Array.from(document.images).every(function(i){return i.complete && i.naturalWidth>0;})") ==
               "true";
    }, 10000);
    EXPECT_EQ("true", pDlg->m_pHtmlProvider->RunScriptWithResult(
                          "Array.from(document.images).every(function(i){return i.complete && i.naturalWidth>0;})"));
    qtest::PumpEvents(300);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/user_statistics_web.png").c_str());
}
