// The statistics page in a real section window: the view state the window
// owns, the page in its preview (plain view), once in the web view, and the
// frame's tab strip after its labels shrink.
#include "../../support/vkTenRowFixture.h"

#include "services/vkTabs.h"
#include "foundation/vkAppContext.h"
#include "statistics/vkStatsCommands.h"
#include "statistics/vkStatsPages.h"
#include "statistics/vkStatsView.h"
#include "vkScreenshot.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace
{
// Tests the condition before the time, so one that already holds succeeds at once. Events are
// pumped between tries; without that the windows could make no progress while the test waits. A
// condition that is always false turns the call into a plain delay, which the tests use before a
// screenshot, and there the result is ignored.
bool WaitFor(const std::function<bool()>& fDone, int nMs = 20000)
{
    wxStopWatch watch;
    while (!fDone())
    {
        if (watch.Time() > nMs)
            return false;
        qtest::PumpEvents(20);
    }
    return true;
}

void Shot(const char* sName)
{
    // Without the environment variable nothing is written, so a normal run leaves no files and
    // needs no folder.
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/" + sName).c_str());
}

class StatsWindow : public tcSectionTest
{
};
} // namespace

TEST_F(StatsWindow, SectionShowsTheFullStatisticsOfItsSectionAndKeepsTheResults)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame(std::string(), wxSize(1100, 760));
    CSection* p = OpenSection(&f.doc, f.pSection1, m_pFrame->GetClientSize());
    ASSERT_NE(p->m_pStatsView, nullptr);
    EXPECT_EQ(p->m_pStatsView->m_pDoc, &f.doc);
    // The view writes to the window's own HTML provider, which is why the provider is swapped in
    // the view and not in the window further down.
    EXPECT_EQ(p->m_pStatsView->m_pHTML, p->m_pHtml);
    p->UpdateLayout();
    p->ShowStatistics(true);
    // Gives the page 300 ms to be laid out and painted; nothing is tested here.
    WaitFor([] { return false; }, 300);
    Shot("statistics-plain.png");
    const std::string& s = p->m_sPreviewHTML;
    for (const char* sPart : {"class=\"tCmdBar\"", "<a name=\"elem\"></a>", "<a name=\"list\"></a>",
                              "<a name=\"pare\"></a>", "<a name=\"pach\"></a>", "Number of nodes (Total)",
                              "Preview/stats.css"})
        EXPECT_NE(s.find(sPart), std::string::npos) << sPart;
    // The counts are the first section's; the totals cover both.
    EXPECT_GT(p->m_pStatsView->m_nScopeNodes, 0u);
    EXPECT_GT(p->m_pStatsView->m_nDocNodes, p->m_pStatsView->m_nScopeNodes);
    EXPECT_FALSE(p->m_pStatsView->m_aElementStats.empty());
    // The element page again, through the view's own provider.
    tcRecordingProvider recording(false);
    // From here until the old pointer is restored the view uses a provider that lives on this
    // function's stack. No ASSERT may come in between, since it would leave the function at once
    // and the window would keep a pointer to a destroyed object.
    CHtmlProvider* pOld = p->m_pStatsView->m_pHTML;
    p->m_pStatsView->m_pHTML = &recording;
    std::string sPage;
    // The first flag asks for the element page, so the element table must be there and the
    // parent/child tables must not.
    StatsViewAppendMain(p->m_pStatsView, sPage, false, true, f.pSection1, f.pSection1);
    p->m_pStatsView->ShowPage(sPage);
    p->m_pStatsView->m_pHTML = pOld;
    // Guards the index 0 used below, and also shows that ShowPage hands the page over once.
    ASSERT_EQ(recording.asPages.size(), 1u);
    EXPECT_EQ(recording.asPages[0].find("<a name=\"pare\"></a>"), std::string::npos);
    EXPECT_NE(recording.asPages[0].find("<a name=\"elem\"></a>"), std::string::npos);
}

TEST_F(StatsWindow, WebViewShowsTheStatisticsPage)
{
    // Chosen before the section is opened, because the window has its provider from then on.
    g_nHTMLProvider = 2;
    qtest::tcExportFixture& f = Doc();
    OpenFrame(std::string(), wxSize(1100, 760));
    CSection* p = OpenSection(&f.doc, f.pSection1, m_pFrame->GetClientSize());
    p->UpdateLayout();
    // Everything after this reads the page through scripts, so a provider without them ends the
    // test here.
    ASSERT_TRUE(p->m_pHtml && p->m_pHtml->SupportsScripts());
    // Reads the text as the browser shows it, which proves that the page was loaded and not merely
    // handed over.
    auto Body = [&] { return p->m_pHtml->RunScriptWithResult("document.body.innerText"); };
    // The window's own first page comes from its idle handler.
    EXPECT_TRUE(WaitFor([&] { return !Body().empty(); }));
    qtest::PumpEvents(100);
    // Asked for after the first page has arrived, which could otherwise replace the statistics.
    p->ShowStatistics(true);
    // The web view loads on its own time, so the text is polled for instead of read once.
    EXPECT_TRUE(WaitFor([&] { return Body().find("Number of nodes (Total)") != std::string::npos; })) << Body();
    // Script results come back as strings, hence "1" and not a number.
    EXPECT_EQ("1", p->m_pHtml->RunScriptWithResult("document.getElementsByName('pare').length"));
    // Nine of the bar's ten links lead to statistics pages.
    EXPECT_EQ("9", p->m_pHtml->RunScriptWithResult(
                       "document.querySelectorAll('a.tCmd[href^=\"vantor://STATS\"]').length"));
    WaitFor([] { return false; }, 1500);
    Shot("statistics-web.png");
    // Scrolled to the parent/child tables.
    p->m_pHtml->RunScript("document.getElementsByName('pare')[0].scrollIntoView();", "Test");
    WaitFor([] { return false; }, 1000);
    Shot("statistics-web-parentchild.png");
}

TEST_F(StatsWindow, TabClickInAVanishedTabSelectsNothing)
{
    OpenFrame();
    // 1000 wide: tabs of 300 (the upper bound) for three and for two, so
    // the third tab's old rectangle lies beyond both new ones.
    CTabs* pTabs = new CTabs(m_pFrame, wxPoint(0, 0), wxSize(1000, 30));
    pTabs->SetSize(1000, 30);
    // Draws into a memory bitmap, so that the test need not wait for a paint event. It is called
    // after each change of the labels, before the hit rectangles are read.
    auto Draw = [&] {
        wxBitmap bmp(1000, 30);
        wxMemoryDC dc(bmp);
        pTabs->DrawTabs(dc);
    };
    pTabs->InitTabs({L"one", L"two", L"three"}, 0);
    Draw();
    ASSERT_EQ(pTabs->GetHitRects().size(), 3u);
    // The third tab starts after two of 300 each.
    EXPECT_EQ(pTabs->GetHitRects().at(2).GetLeft(), 600);
    std::vector<std::pair<int, int>> aNotified;
    pTabs->AddListener([&](int nOld, int nNew) { aNotified.emplace_back(nOld, nNew); });
    pTabs->UpdateTabLabels({L"one", L"two"});
    Draw();
    qtest::PumpEvents(20);
    // The second tab now ends at 598. The click at 700 is past it but inside the place of the old
    // third tab, which began at 600.
    EXPECT_EQ(pTabs->GetHitRects().at(1).GetRight(), 598);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(pTabs);
    click.SetPosition(wxPoint(700, 10));
    // ProcessEvent runs the handlers before it returns, so the selection and the listener can be
    // checked right away.
    pTabs->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(pTabs->GetSelection(), 0);
    EXPECT_TRUE(aNotified.empty());
    // A click in the second tab still selects it.
    click.SetPosition(wxPoint(400, 10));
    pTabs->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(pTabs->GetSelection(), 1);
    // One pair in the whole list: the click beside the tabs sent no notification, and this one
    // reports the change from 0 to 1.
    EXPECT_EQ(aNotified, (std::vector<std::pair<int, int>>{{0, 1}}));
    pTabs->Destroy();
}

namespace
{
class TaggedWordCount : public tcTagTest
{
protected:
    void TearDown() override
    {
        // Cleared before the base class takes its fixture down, so that g_App does not go on
        // pointing to that fixture's document.
        g_App.AppSetDoc(nullptr);
        tcTagTest::TearDown();
    }
};

// The numbers of the report's rows, in order, the total last.
std::vector<std::string> ReportRows(const std::string& s)
{
    std::vector<std::string> a;
    for (size_t i = s.find("<tr><td align=right>"); i != std::string::npos; i = s.find("<tr><td align=right>", i + 1))
    {
        // The searched tag pair has 20 characters, so the row's text starts with the number
        // itself. The text runs to the end of the row and still contains the tags between the
        // cells.
        const size_t nStart = i + 20;
        const size_t nEnd = s.find("</tr>", nStart);
        a.push_back(s.substr(nStart, nEnd - nStart));
    }
    return a;
}
} // namespace

TEST_F(TaggedWordCount, ReportListsTheTaggedEntriesInHeadwordOrderWithTheirTotal)
{
    CSection* p = OpenTen();
    // The report function takes no argument and works on the application's current document, so
    // this has to come first.
    g_App.AppSetDoc(p->m_pDoc);
    const std::string sNone = tBuildTaggedWordCountReport();
    EXPECT_NE(sNone.find("<div><b>Tagged Entry Word Counts:</b></div></body></html>"), std::string::npos) << sNone;
    // Tagged out of order on purpose: the rows must come as e0, e2, e7, not in the order of
    // tagging.
    TagRows(p, {7, 2, 0});
    const std::string s = tBuildTaggedWordCountReport();
    const std::vector<std::string> asRows = ReportRows(s);
    // Three entries and the total. The assertion also protects the indexes up to 3 used below.
    ASSERT_EQ(asRows.size(), 4u) << s;
    const size_t n0 = s.find("<td>e0</td>"), n2 = s.find("<td>e2</td>"), n7 = s.find("<td>e7</td>");
    EXPECT_LT(n0, n2);
    EXPECT_LT(n2, n7);
    int nSum = 0;
    // std::stoi stops at the first character that is not a digit, so the markup after the number
    // does no harm.
    for (size_t i = 0; i < 3; ++i)
        nSum += std::stoi(asRows[i]);
    // Keeps a report full of zeros from passing, since its total would match as well.
    EXPECT_GT(nSum, 0);
    EXPECT_EQ(asRows[3], std::to_string(nSum) + "</td><td><b>Total</b></td>");
    // The first and the last occurrence are the same, so the section heading is not repeated for
    // each entry.
    EXPECT_EQ(s.find("<div><b>Section:</b></div>"), s.rfind("<div><b>Section:</b></div>"));
}

TEST_F(TaggedWordCount, ATaggedIDWithoutAnEntryIsLeftOutAndTheOthersKeepHeadwordOrder)
{
    CSection* p = OpenTen();
    g_App.AppSetDoc(p->m_pDoc);
    TagRows(p, {9, 4, 1});
    p->m_anTagged.push_back(987654); // an entry deleted since it was tagged
    // The ID was appended directly, so the list is sorted again to stay in ascending order.
    std::sort(p->m_anTagged.begin(), p->m_anTagged.end());
    const std::string s = tBuildTaggedWordCountReport();
    // Three entries and the total; the ID without an entry adds no row, not even an empty one.
    ASSERT_EQ(ReportRows(s).size(), 4u) << s;
    const size_t n1 = s.find("<td>e1</td>"), n4 = s.find("<td>e4</td>"), n9 = s.find("<td>e9</td>");
    // A failed find gives npos, the largest size_t. With n9 known to be found, the two comparisons
    // below also prove that e1 and e4 are there.
    ASSERT_NE(n9, std::string::npos) << s;
    EXPECT_LT(n1, n4);
    EXPECT_LT(n4, n9);
}
