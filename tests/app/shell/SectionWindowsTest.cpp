// Section windows and the tab strip under a real frame: which arrangement a
// document gets, the labels, the side-by-side geometry, clicks on the
// strip and the expanded view.
#include "../../support/vkFrameFixture.h"

#include "../../support/DocTestSupport.h"

#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "export/vkSortedEntry.h"
#include "model/vkDictionary.h"
#include "model/vkLanguage.h"
#include "model/vkSchemaEdit.h"
#include "preview/vkHtmlProvider.h"
#include "section/Section.h"
#include "section/vkEntryRows.h"
#include "services/vkTabs.h"
#include "services/vkNativeWidget.h"
#include "services/vkWindowList.h"
#include "vkScreenshot.h"

#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/utils.h>
#include <wx/webview.h>

namespace
{
// Holds one current document at a time. A test calls OpenFrame first, then MakeDoc, then Show,
// because Show uses the frame and hands it the document.
class SectionWindows : public tcFrameTest
{
protected:
    void TearDown() override
    {
        // The frame lets go of the document and the global pointer and window list are emptied
        // before m_pDoc is destroyed, so nothing is left pointing into a dead document. The base
        // class takes its turn last.
        if (m_pFrame)
            m_pFrame->OnDocumentChanged(nullptr);
        g_App.AppSetDoc(nullptr);
        g_App.aSections.clear();
        m_pDoc.reset();
        tcFrameTest::TearDown();
    }
    // A current document with n sections: English [en], French [fr] and
    // German without a tag.
    tcDocument* MakeDoc(int n)
    {
        // Assigning here destroys the previous document. A test that calls this more than once
        // must first detach the frame from the old one. The name and tag arrays below hold three
        // entries, so n may be at most 3.
        m_pDoc = std::make_unique<qdoc::tcTestDoc>(true);
        tcDocument* pDoc = &m_pDoc->doc;
        tcAttribute* pLang = tCreateAttribute(pDoc, pDoc->GetDTD()->GetElementByID(2), L"xml:lang", ATTRDEF_IMPLIED,
                                              ATTR_CDATA, false, 30);
        const wchar_t* aNames[] = {L"English", L"French", L"German"};
        const wchar_t* aLangs[] = {L"en", L"fr", L""};
        for (int i = 0; i < n; ++i)
        {
            tcLanguage* pSection = m_pDoc->pRoot->AddLanguage(aNames[i], 0);
            // German has an empty tag and gets no attribute at all, which is why its tab label
            // later reads "3. German" without brackets.
            if (*aLangs[i])
                pSection->SetAttributeS(pLang, aLangs[i]);
            // One entry per section from the start; tests that count rows have to add it to their
            // own.
            pSection->AddChildLast(m_pDoc->Entry(L"word"));
        }
        g_App.AppSetDoc(pDoc);
        return pDoc;
    }
    void Show(tcDocument* pDoc)
    {
        g_App.aSections.clear();
        m_pFrame->OnDocumentChanged(pDoc);
        qtest::PumpEvents(5);
    }
    std::unique_ptr<qdoc::tcTestDoc> m_pDoc;
};
}

TEST_F(SectionWindows, ArrangementFollowsSectionCountAndTabbedMode)
{
    OpenFrame();
    // Each row gives the section count and the mode, then the strip and the number of visible
    // windows expected. Only two sections without tabbed mode stand side by side; one section
    // never gets a strip, and three get it in either mode.
    struct tsCase
    {
        int nSections;
        bool bTabbed;
        bool bStrip;
        int nVisible;
    } aCases[] = {{1, true, false, 1}, {1, false, false, 1}, {2, true, true, 1},
                  {2, false, false, 2}, {3, true, true, 1},  {3, false, true, 1}};
    for (const auto& c : aCases)
    {
        // MakeDoc destroys the document of the previous round, so the frame has to drop it first.
        m_pFrame->OnDocumentChanged(nullptr);
        tcDocument* pDoc = MakeDoc(c.nSections);
        m_pFrame->m_bTabbedMode = c.bTabbed;
        Show(pDoc);
        ASSERT_EQ(tGetNumWQWindows(), static_cast<uint32_t>(c.nSections)) << c.nSections << c.bTabbed;
        EXPECT_EQ(m_pFrame->m_pTabs != nullptr, c.bStrip) << c.nSections << c.bTabbed;
        int nVisible = 0;
        for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
        {
            // Window ids run on from 15999 in section order, so the second section's window has
            // 16000.
            EXPECT_EQ(tGetWQWindow(i)->GetId(), 15999 + static_cast<int>(i));
            nVisible += tGetWQWindow(i)->IsShown() ? 1 : 0;
        }
        EXPECT_EQ(nVisible, c.nVisible) << c.nSections << c.bTabbed;
        if (c.bStrip)
        {
            std::vector<std::wstring> asWant = {L"1. English [en]", L"2. French [fr]", L"3. German"};
            // Cuts the list to the sections present: with two, "3. German" falls away.
            asWant.resize(static_cast<size_t>(c.nSections));
            EXPECT_EQ(m_pFrame->m_pTabs->GetLabels(), asWant);
        }
        // A three-section document never leaves the tabs.
        if (c.nSections == 3)
        {
            m_pFrame->ToggleExpandedView();
            EXPECT_NE(m_pFrame->m_pTabs, nullptr);
            EXPECT_EQ(tGetNumWQWindows(), 3u);
        }
    }
    EXPECT_NE(Log().find("Tab title: 1. English [en]"), std::string::npos);
}

TEST_F(SectionWindows, SideBySideSplitsTheWidthAndTheLastTakesTheRest)
{
    OpenFrame();
    m_pFrame->m_bTabbedMode = false;
    Show(MakeDoc(2));
    ASSERT_EQ(tGetNumWQWindows(), 2u);
    m_pFrame->PositionWindows(1001, 600);
    // 1001 halves to 500, and each window keeps 2 pixels free on every side. The first spans 2 to
    // 498, which is 496 wide; the second starts at 502 and ends at 999, which is 497, so the odd
    // pixel goes to the last. The height is 600 - 4 = 596.
    EXPECT_EQ(tGetWQWindow(0)->GetRect(), wxRect(2, 2, 496, 596));
    EXPECT_EQ(tGetWQWindow(1)->GetRect(), wxRect(502, 2, 497, 596));
    // One window fills the area; with tabs the windows lie under the strip.
    m_pFrame->ToggleExpandedView();
    ASSERT_EQ(tGetNumWQWindows(), 1u);
    m_pFrame->PositionWindows(1001, 600);
    EXPECT_EQ(tGetWQWindow(0)->GetRect(), wxRect(0, 0, 1001, 600));
    m_pFrame->ToggleExpandedView();
    ASSERT_EQ(tGetNumWQWindows(), 2u);
    // The window that comes back after the expanded view must not share an id with the one that
    // stayed.
    EXPECT_NE(tGetWQWindow(1)->GetId(), tGetWQWindow(0)->GetId());
    m_pFrame->SetUseTabbedView();
    ASSERT_NE(m_pFrame->m_pTabs, nullptr);
    m_pFrame->PositionWindows(1001, 600);
    // The strip's height is measured, since only its minimum of 28 is fixed. At exactly 28 the
    // window below would be 572 high.
    const int h = m_pFrame->m_pTabs->GetSize().y;
    EXPECT_GE(h, 28);
    EXPECT_EQ(m_pFrame->m_pTabs->GetSize().x, 1001);
    EXPECT_EQ(tGetWQWindow(0)->GetRect(), wxRect(0, h, 1001, 600 - h));
}

TEST_F(SectionWindows, ClickOnATabShowsItsSectionWindow)
{
    OpenFrame();
    m_pFrame->m_bTabbedMode = true;
    Show(MakeDoc(3));
    CTabs* pTabs = m_pFrame->m_pTabs;
    ASSERT_NE(pTabs, nullptr);
    m_pFrame->PositionWindows(800, 500);
    pTabs->Update();
    qtest::PumpEvents(5);
    wxClientDC dc(pTabs);
    // Drawn directly, so that the hit rectangles read below do not depend on a paint event having
    // arrived.
    pTabs->DrawTabs(dc);
    // e is the step from one tab to the next. A hit rectangle is one pixel narrower, so tab 1
    // covers e to 2e - 2.
    const int e = CTabs::TabWidth(pTabs->GetClientSize().x, 3);
    ASSERT_EQ(pTabs->GetHitRects().size(), 3u);
    EXPECT_EQ(pTabs->GetHitRects().at(1), wxRect(e, 0, e - 1, pTabs->GetClientSize().y - 1));
    // The right edge of tab 1 still belongs to it.
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    // 2e - 1 lies one pixel past the rectangle of tab 1 and one before tab 2 begins at 2e.
    click.SetPosition(wxPoint(2 * e - 1, 5));
    click.SetEventObject(pTabs);
    // The event is handled before this call returns, so the selection can be checked without
    // pumping events.
    pTabs->ProcessWindowEvent(click);
    EXPECT_EQ(pTabs->GetSelection(), 1);
    EXPECT_EQ(g_App.nSelectedSection, 1);
    EXPECT_TRUE(tGetWQWindow(1)->IsShown());
    EXPECT_FALSE(tGetWQWindow(0)->IsShown());
    EXPECT_FALSE(tGetWQWindow(2)->IsShown());
    // A click outside every tab changes nothing.
    click.SetPosition(wxPoint(3 * e + 5, 5));
    pTabs->ProcessWindowEvent(click);
    EXPECT_EQ(pTabs->GetSelection(), 1);
}

TEST(TabStrip, WidthsSelectionAndRelabelling)
{
    // The widths expected here stay between 40 and 300. Four tabs on 420 pixels get 100 each, a
    // single tab stops at 300 and twenty stop at 40. A strip of only 10 pixels gives the upper
    // value, not the lower.
    EXPECT_EQ(CTabs::TabWidth(420, 4), 100);
    EXPECT_EQ(CTabs::TabWidth(420, 1), 300);
    EXPECT_EQ(CTabs::TabWidth(420, 20), 40);
    EXPECT_EQ(CTabs::TabWidth(120, 5), 40);
    EXPECT_EQ(CTabs::TabWidth(10, 2), 300);
    // The widths above are plain arithmetic and are checked even without a display; the rest needs
    // real windows.
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "tabs");
    auto* pTabs = new CTabs(pFrame, wxPoint(0, 0), wxSize(420, 28));
    std::vector<std::pair<int, int>> aNotified;
    auto handle = pTabs->AddListener([&](int a, int b) { aNotified.push_back({a, b}); });
    // 7 is no valid index for three tabs, so the selection starts at the first.
    pTabs->InitTabs({L"a", L"b", L"c"}, 7);
    EXPECT_EQ(pTabs->GetSelection(), 0);
    // Neither choosing the tab already selected nor an index past the last one, here 3 where 2 is
    // the highest, may reach the listener.
    pTabs->SetSelection(0, true);
    pTabs->SetSelection(3, true);
    EXPECT_TRUE(aNotified.empty());
    pTabs->SetSelection(2, true);
    // The pair holds the old index, then the new one.
    EXPECT_EQ(aNotified, (std::vector<std::pair<int, int>>{{0, 2}}));
    // With two labels left, the selected index 2 no longer exists. The selection falls back to 0
    // and the listener is not told, so the count stays at 1.
    pTabs->UpdateTabLabels({L"x", L"y"});
    EXPECT_EQ(pTabs->GetSelection(), 0);
    EXPECT_EQ(aNotified.size(), 1u);
    pTabs->RemoveListener(handle);
    pTabs->SetSelection(1, true);
    EXPECT_EQ(aNotified.size(), 1u);
    // A frame is deleted later, from the event loop, and takes the strip with it; the pumping
    // gives it that chance.
    pFrame->Destroy();
    qtest::PumpEvents(5);
}

namespace
{
// Searches the window itself and then its children, depth first. Null means that no web view has
// been made below it yet, which the tests use to tell a prepared preview from a live one.
wxWebView* WebViewIn(wxWindow* pWindow)
{
    if (!pWindow)
        return nullptr;
    if (auto* pView = dynamic_cast<wxWebView*>(pWindow))
        return pView;
    for (wxWindow* pChild : pWindow->GetChildren())
        if (wxWebView* pView = WebViewIn(pChild))
            return pView;
    return nullptr;
}

// Null when the window is not a CSection. Asking for a window this way also builds its controls,
// so a test that needs an unbuilt one has to peek instead.
CSection* SectionWindow(uint32_t n) { return dynamic_cast<CSection*>(tGetWQWindow(n)); }

// The text of the page the view shows once it holds sWanted, or what it
// holds when waiting gave up.
std::string PageTextWith(CHtmlProvider* pHtml, const std::string& sWanted)
{
    std::string sText;
    qtest::PumpUntil([&] {
        // The script yields an empty string while the page has no body yet, so an early call just
        // leads to another round.
        sText = pHtml->RunScriptWithResult("document.body ? document.body.innerText : ''");
        return sText.find(sWanted) != std::string::npos;
    });
    // Returned whether or not the wait succeeded. The caller searches the text again, and that is
    // the real check.
    return sText;
}
}

TEST_F(SectionWindows, AnUnselectedTabGetsItsWebViewAndPreviewWhenFirstSelected)
{
    OpenFrame();
    m_pFrame->m_bTabbedMode = true;
    Show(MakeDoc(2));
    // The idle handlers build the previews of both windows.
    for (int i = 0; i < 3; ++i)
        wxTheApp->ProcessIdle();
    CSection* pFirst = SectionWindow(0);
    // Looked at as it is: reaching it through the window list builds it.
    CSection* pSecond = dynamic_cast<CSection*>(tPeekWQWindow(1));
    ASSERT_TRUE(pFirst && pSecond && pFirst->m_pHtml);
    if (!pFirst->m_pHtml->SupportsScripts())
        GTEST_SKIP() << "the plain HTML view is configured";
    EXPECT_TRUE(pFirst->IsShown());
    EXPECT_FALSE(pSecond->IsShown());
    EXPECT_NE(WebViewIn(pFirst->m_pHtml->GetWindow()), nullptr);
    // The hidden tab has no controls yet, no view and no native window.
    EXPECT_FALSE(pSecond->IsBuilt());
    EXPECT_EQ(pSecond->m_pHtml, nullptr);
    EXPECT_EQ(pSecond->m_pEntryList, nullptr);
    // A loaded display maps the frame in its own time.
    qtest::PumpUntil([&] { return tIsNativeWidgetRealized(pFirst->m_pEntryList); });
    EXPECT_TRUE(tIsNativeWidgetRealized(pFirst->m_pEntryList));
    EXPECT_FALSE(tIsNativeWidgetRealized(pSecond));

    // The second argument asks for listeners to be notified, and through them the frame shows the
    // window and builds its controls.
    m_pFrame->m_pTabs->SetSelection(1, true);
    ASSERT_TRUE(pSecond->IsBuilt());
    ASSERT_NE(pSecond->m_pHtml, nullptr);
    // The toolkit lays the newly shown window out in its own time.
    qtest::PumpUntil([&] {
        return pSecond->m_pEntryList->GetClientSize().y > 20 && tIsNativeWidgetRealized(pSecond->m_pEntryList) &&
               tIsNativeWidgetRealized(pSecond->m_pNotebook);
    });
    EXPECT_TRUE(pSecond->IsShown());
    EXPECT_TRUE(tIsNativeWidgetRealized(pSecond->m_pEntryList));
    EXPECT_TRUE(tIsNativeWidgetRealized(pSecond->m_pNotebook));
    EXPECT_TRUE(pSecond->m_pEntryList->IsShownOnScreen());
    EXPECT_GT(pSecond->m_pEntryList->GetClientSize().y, 20);
    // Its view makes the web view when its pane first shows.
    qtest::PumpUntil([&] { return WebViewIn(pSecond->m_pHtml->GetWindow()) != nullptr; });
    EXPECT_NE(WebViewIn(pSecond->m_pHtml->GetWindow()), nullptr);
    // Each shows its own section's page.
    EXPECT_NE(PageTextWith(pSecond->m_pHtml, "French -> English").find("French -> English"), std::string::npos);
    // The first window is hidden by now, yet its view must still hold its own page and not the one
    // loaded last.
    EXPECT_NE(PageTextWith(pFirst->m_pHtml, "English -> French").find("English -> French"), std::string::npos);
    // A picture is saved only when the variable names a file; the checks do not depend on it.
    if (const char* sShot = std::getenv("QUARN_TABS_SHOT"))
    {
        qtest::PumpEvents(300);
        qtest::SaveScreenshot(sShot);
    }
}

TEST_F(SectionWindows, AScriptForAnUnselectedTabMakesItsWebViewAtOnce)
{
    OpenFrame();
    m_pFrame->m_bTabbedMode = true;
    Show(MakeDoc(2));
    // This builds the hidden window's controls, so m_pHtml exists while its web view does not. The
    // test needs exactly that state.
    CSection* pSecond = SectionWindow(1);
    ASSERT_TRUE(pSecond && pSecond->m_pHtml);
    if (!pSecond->m_pHtml->SupportsScripts())
        GTEST_SKIP() << "the plain HTML view is configured";
    ASSERT_EQ(WebViewIn(pSecond->m_pHtml->GetWindow()), nullptr);
    // A script cannot wait for the tab to be selected, so the call makes the web view itself and
    // returns the result as text. The window stays hidden all the same.
    EXPECT_EQ(pSecond->m_pHtml->RunScriptWithResult("6 * 7"), "42");
    EXPECT_NE(WebViewIn(pSecond->m_pHtml->GetWindow()), nullptr);
    EXPECT_FALSE(pSecond->IsShown());
}

TEST_F(SectionWindows, RowsAndReferenceCachesMadeWithTheWindowsMatchFreshOnes)
{
    OpenFrame();
    m_pFrame->m_bTabbedMode = true;
    tcDocument* pDoc = MakeDoc(2);
    // The words are added out of alphabetical order, so that rows left in document order would not
    // pass for sorted ones. With the entry from MakeDoc each section has four.
    for (int s = 0; s < 2; ++s)
        for (const wchar_t* sLemma : {L"kiwi", L"apple", L"mango"})
            static_cast<tcLanguage*>(pDoc->GetSection(s))->AddChildLast(m_pDoc->Entry(sLemma));
    // Shown only after all entries are in, so the rows under test are those made together with the
    // windows.
    Show(pDoc);
    ASSERT_EQ(tGetNumWQWindows(), 2u);
    for (uint32_t n = 0; n < 2; ++n)
    {
        CSection* pWindow = SectionWindow(n);
        ASSERT_NE(pWindow, nullptr);
        // Builds the rows a second time from the same document and section, independent of what
        // the window keeps.
        tsEntryRowsInput in;
        in.pDoc = pDoc;
        in.pSection = pDoc->GetSection(static_cast<int>(n));
        tcEntryRows fresh = tBuildEntryRows(in);
        // Checked before the loop, which indexes both lists with the same i.
        ASSERT_EQ(pWindow->m_apSorted.size(), fresh.m_apRows.size()) << n;
        // The two lists hold separate row objects, so the entries they point to are compared,
        // position by position.
        for (size_t i = 0; i < fresh.m_apRows.size(); ++i)
            EXPECT_EQ(pWindow->m_apSorted[i]->GetEntry(), fresh.m_apRows[i]->GetEntry()) << n << " row " << i;
        EXPECT_EQ(pWindow->m_nListEntries, 4u);
        EXPECT_EQ(pWindow->m_pEntryList->GetItemCount(), 4);
        auto* pLanguage = static_cast<tcLanguage*>(pDoc->GetSection(static_cast<int>(n)));
        // A cleared flag means the reference cache was already made along with the window, with no
        // rebuild left for its first use.
        EXPECT_FALSE(pLanguage->m_bRebuildRefCache) << n;
    }
}

TEST_F(SectionWindows, AnUnselectedTabShowsItsPageEvenWhenItsFileWasPrunedMeanwhile)
{
    OpenFrame();
    m_pFrame->m_bTabbedMode = true;
    Show(MakeDoc(2));
    // Lets the idle handlers prepare the previews before the other pages are written.
    for (int i = 0; i < 3; ++i)
        wxTheApp->ProcessIdle();
    CSection* pSecond = SectionWindow(1);
    ASSERT_TRUE(pSecond && pSecond->m_pHtml);
    if (!pSecond->m_pHtml->SupportsScripts())
        GTEST_SKIP() << "the plain HTML view is configured";
    // The page must not be loaded yet. A web view that already held it would show it whatever
    // happened to the file.
    ASSERT_EQ(WebViewIn(pSecond->m_pHtml->GetWindow()), nullptr);
    // Other views show more pages than are kept on disk.
    for (int i = 0; i < 40; ++i)
        tWriteTempHTMLPage("<p>other</p>", L".html");
    // Only now does the view need its page, after forty newer ones have been written.
    m_pFrame->m_pTabs->SetSelection(1, true);
    qtest::PumpEvents(50);
    EXPECT_NE(PageTextWith(pSecond->m_pHtml, "French -> English").find("French -> English"), std::string::npos);
}
