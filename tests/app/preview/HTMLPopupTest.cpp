/*
 * Drives the HTML popup as a real window: its placement, its reuse by a second call, the ways to
 * close it and what a click on a web link does. At most one popup is current, held with its view
 * in the globals g_pHTMLPopup and g_pHTMLPopupProvider. Closing clears both at once, but wxWidgets
 * deletes the window later, in idle time, so the tests pump events or wait on weak references. The
 * fixture selects the plain HTML window, whose text can be read back, and cleans up after each
 * test. Links are caught by a fake xdg-open that records its arguments.
 */
#include "../../support/CommandDescTestSupport.h"

#include "foundation/vkPrompt.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkHTMLPopup.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
class Popup : public ::testing::Test
{
protected:
    // TearDown runs after a skipped SetUp too and then writes this value to the global, so it
    // needs one from the start.
    int64_t m_nEngine = 2;
    void SetUp() override
    {
        // GTEST_SKIP returns from here, so without a display the provider is neither saved nor
        // changed.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        // These tests read the page back from the plain HTML window.
        m_nEngine = g_nHTMLProvider;
        g_nHTMLProvider = 0;
    }
    void TearDown() override
    {
        // Goes first, because the popup may be a child of a frame destroyed below and would
        // otherwise be deleted along with it.
        tHTMLPopupClose();
        g_nHTMLProvider = m_nEngine;
        // Destroy only queues a top-level window; pumping events afterwards lets the deletion
        // happen before the next test.
        for (wxFrame* p : m_apFrames)
            p->Destroy();
        qtest::PumpEvents(30);
    }
    // The frame belongs to wxWidgets; the list only remembers it for TearDown. It stays hidden
    // unless the test shows it.
    wxFrame* Parent(int x, int y, int nWidth, int nHeight)
    {
        wxFrame* p = new wxFrame(nullptr, wxID_ANY, "Parent", wxPoint(x, y), wxSize(nWidth, nHeight));
        m_apFrames.push_back(p);
        return p;
    }
    std::vector<wxFrame*> m_apFrames;
};

wxHtmlWindow* tPopupView()
{
    // Null when there is no popup or when another kind of view is in use, so the tests assert on
    // it before reading text. It is looked up anew each time, as a new popup brings a new view.
    return g_pHTMLPopupProvider ? dynamic_cast<wxHtmlWindow*>(g_pHTMLPopupProvider->GetWindow()) : nullptr;
}
}

TEST_F(Popup, PlaceAndSizeFollowTheParentOrTheDefaults)
{
    wxFrame* pWide = Parent(100, 50, 30, 40);
    wxFrame* pNarrow = Parent(200, 70, 19, 19);
    struct
    {
        wxWindow* pParent;
        int x, y, w, h;
        // With a parent, the default is 10 pixels in from its corner at half its size: 100,50 with
        // 30 x 40 gives 110,60 with 15 x 20, while 19 x 19 gives 10 x 10. Any negative coordinate
        // falls back to that. Without a parent, negative coordinates pass through unchanged and a
        // missing size becomes 400 x 300.
        wxRect expected;
    } aCases[] = {
        {pWide, -1, -1, -1, -1, wxRect(110, 60, 15, 20)},
        {pNarrow, -1, -1, -1, -1, wxRect(210, 80, 10, 10)},
        // 0 is a position; a size must be above 0.
        {pWide, 0, 0, 0, 0, wxRect(0, 0, 15, 20)},
        {pWide, 5, -7, 300, -1, wxRect(5, 60, 300, 20)},
        {nullptr, -1, -1, -1, -1, wxRect(-1, -1, 400, 300)},
        {nullptr, 12, 34, 0, 0, wxRect(12, 34, 400, 300)},
        {nullptr, -5, 3, 250, 120, wxRect(-5, 3, 250, 120)},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tChooseHTMLPopupRect(c.pParent, c.x, c.y, c.w, c.h), c.expected)
            << c.x << "," << c.y << "," << c.w << "," << c.h;
}

TEST_F(Popup, ThePopupOpensThereAndASecondCallChangesOnlyTitleAndPage)
{
    wxFrame* pParent = Parent(100, 80, 600, 400);
    tHTMLPopup(pParent, "First", "<html><body><p>Alpha page</p></body></html>");
    ASSERT_NE(g_pHTMLPopup, nullptr);
    tcPopup* pPopup = g_pHTMLPopup;
    // The parent's 100,80 plus 10 each way; the size below is half of 600 x 400.
    EXPECT_EQ(pPopup->GetPosition(), wxPoint(110, 90));
    EXPECT_EQ(pPopup->GetSize(), wxSize(300, 200));
    EXPECT_TRUE(pPopup->IsShown());
    EXPECT_EQ(pPopup->GetTitle(), "First");
    EXPECT_NE(pPopup->FindWindow(wxID_CLOSE), nullptr);
    ASSERT_NE(tPopupView(), nullptr);
    EXPECT_EQ(tPopupView()->GetParent(), pPopup);
    EXPECT_NE(tPopupView()->ToText().Find("Alpha page"), wxNOT_FOUND);
    wxHtmlWindow* pView = tPopupView();
    // Lets the window manager finish placing the window, so that the values recorded next are the
    // settled ones.
    qtest::PumpEvents(50);
    const wxPoint pos = pPopup->GetPosition();
    const wxSize size = pPopup->GetSize();

    // Asks for another place and size, which must be ignored while a popup is open, so that a
    // window the user has moved stays put.
    tHTMLPopup(pParent, "Second", "<p>Beta page \xc3\xa9</p>", 0, 0, 50, 50);
    EXPECT_EQ(g_pHTMLPopup, pPopup);
    // The same view is kept and only its page is replaced.
    EXPECT_EQ(tPopupView(), pView);
    EXPECT_EQ(pPopup->GetTitle(), "Second");
    EXPECT_EQ(pPopup->GetPosition(), pos);
    EXPECT_EQ(pPopup->GetSize(), size);
    EXPECT_NE(tPopupView()->ToText().Find(wxString::FromUTF8("Beta page \xc3\xa9")), wxNOT_FOUND);
    // The old text must be gone, as the new page replaces the first instead of being added to it.
    EXPECT_EQ(tPopupView()->ToText().Find("Alpha"), wxNOT_FOUND);
}

TEST_F(Popup, WithoutParentItOpensAtTheDefaultSizeAlsoWithoutAUser)
{
    // Nothing waits for the user, so the popup opens as usual.
    tPromptSetNoUserInteraction(true);
    tHTMLPopup(nullptr, "Alone", "<p>x</p>");
    // Reset before the first ASSERT, which could return and leave the flag set for later tests.
    tPromptSetNoUserInteraction(false);
    ASSERT_NE(g_pHTMLPopup, nullptr);
    EXPECT_TRUE(g_pHTMLPopup->IsShown());
    EXPECT_EQ(g_pHTMLPopup->GetSize(), wxSize(400, 300));
    // No parent means an independent window, which is not deleted along with another one.
    EXPECT_EQ(g_pHTMLPopup->GetParent(), nullptr);
}

TEST_F(Popup, AfterTheUserClosesItTheNextCallMakesANewPopupAndView)
{
    wxFrame* pParent = Parent(50, 50, 400, 300);
    for (bool bCloseButton : {false, true})
    {
        SCOPED_TRACE(bCloseButton ? "Close button" : "close box");
        tHTMLPopup(pParent, "One", "<p>one</p>");
        ASSERT_NE(g_pHTMLPopup, nullptr);
        // A weak reference turns null when the window is really deleted, which tells that apart
        // from merely being closed or hidden.
        wxWeakRef<wxWindow> pOld = g_pHTMLPopup;
        wxWeakRef<wxWindow> pOldView = tPopupView();
        if (bCloseButton)
        {
            wxWindow* pButton = g_pHTMLPopup->FindWindow(wxID_CLOSE);
            ASSERT_NE(pButton, nullptr);
            wxCommandEvent click(wxEVT_BUTTON, wxID_CLOSE);
            click.SetEventObject(pButton);
            // Posted rather than processed here, so the handler runs from the event loop, as it
            // does for a real click.
            wxPostEvent(pButton->GetEventHandler(), click);
        }
        else
            g_pHTMLPopup->Close();
        ASSERT_TRUE(tWaitFor([&] { return !pOld; }));
        EXPECT_EQ(g_pHTMLPopup, nullptr);
        EXPECT_EQ(g_pHTMLPopupProvider, nullptr);
        // The view is a child of the popup and is deleted with it.
        EXPECT_FALSE(pOldView);

        tHTMLPopup(pParent, "Two", "<p>two</p>");
        ASSERT_NE(g_pHTMLPopup, nullptr);
        ASSERT_NE(tPopupView(), nullptr);
        EXPECT_NE(tPopupView()->ToText().Find("two"), wxNOT_FOUND);
        tHTMLPopupClose();
        // Checked before any event is pumped: closing from code clears the globals at once and
        // does not wait for the window's deletion.
        EXPECT_EQ(g_pHTMLPopup, nullptr);
        EXPECT_EQ(g_pHTMLPopupProvider, nullptr);
        // Deletes the closed window before the next round starts.
        qtest::PumpEvents(30);
    }
}

TEST_F(Popup, APopupDeletedLateLeavesTheNewerPopupsViewAlone)
{
    for (bool bByUser : {false, true})
    {
        SCOPED_TRACE(bByUser ? "closed by the user" : "closed by code");
        tHTMLPopup(nullptr, "Old", "<p>old</p>");
        wxWeakRef<wxWindow> pOld = g_pHTMLPopup;
        if (bByUser)
            g_pHTMLPopup->Close();
        else
            tHTMLPopupClose();
        // The old window waits for idle time to be deleted.
        ASSERT_TRUE(pOld);
        // Opened while the old window still exists, so for a while two popups are alive and the
        // globals must already mean this one.
        tHTMLPopup(nullptr, "New", "<p>new page</p>");
        ASSERT_NE(tPopupView(), nullptr);
        // When the old window finally goes, its cleanup must not clear globals that now belong to
        // the new popup. The checks that follow would find them null or pointing to the wrong
        // view.
        ASSERT_TRUE(tWaitFor([&] { return !pOld; }));
        ASSERT_NE(g_pHTMLPopup, nullptr);
        ASSERT_NE(tPopupView(), nullptr);
        EXPECT_EQ(tPopupView()->GetParent(), g_pHTMLPopup);
        EXPECT_NE(tPopupView()->ToText().Find("new page"), wxNOT_FOUND);
        tHTMLPopupClose();
    }
}

TEST_F(Popup, AClickedWebLinkOpensInTheSystemBrowser)
{
    // A recording stand-in for the system's opener, first on PATH.
    qtest::tcFakeProgram opener("xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    const std::string sRecord = opener.Dir() + "/opened.txt";

    tcDisplayInputLock input;
    tHTMLPopup(nullptr, "Links", "<html><body><a href=\"https://example.org/a?b=1&amp;c=2\"><font size=7>"
                                 "LINKLINKLINK</font></a></body></html>",
               // Apart from the other tests' windows on the shared display.
               600, 60, 400, 300);
    ASSERT_NE(tPopupView(), nullptr);
    // The page is laid out once the link lies under the point to click.
    const wxPoint at(30, 25);
    ASSERT_TRUE(tWaitFor([&] {
        // Before the page is laid out there may be no cells, and a cell may carry no link; each
        // step is therefore checked before the next one uses it.
        wxHtmlContainerCell* pCells = tPopupView()->GetInternalRepresentation();
        wxHtmlCell* pCell = pCells ? pCells->FindCellByPos(at.x, at.y) : nullptr;
        return tPopupView()->IsShownOnScreen() && pCell && pCell->GetLink();
    }));
    // Under a loaded display a click can get lost; clicking again is what
    // a user would do too.
    bool bOpened = false;
    for (int nTry = 0; nTry < 3 && !bOpened; ++nTry)
    {
        g_pHTMLPopup->Raise();
        qtest::PumpEvents(200);
        wxUIActionSimulator sim;
        // Worked out again on each try, since the window manager may have moved the popup in
        // between.
        const wxPoint point = tPopupView()->ClientToScreen(at);
        sim.MouseMove(point);
        // The pointer moves asynchronously; a click sent too early would land at its old place.
        tWaitFor([&] { return wxGetMousePosition() == point; });
        sim.MouseClick();
        // The opener is a separate process, so its record file is polled until something has been
        // written.
        bOpened = tWaitFor([&] { return !qtest::ReadFile(sRecord).empty(); }, 10000);
    }
    ASSERT_TRUE(bOpened);
    const std::string sRecorded = qtest::ReadFile(sRecord);
    // Only the first line counts, because a repeated click may record the address twice. The
    // page's &amp; must arrive as a plain &.
    EXPECT_EQ(sRecorded.substr(0, sRecorded.find('\n') + 1), "https://example.org/a?b=1&c=2\n");
    // The popup kept its page.
    EXPECT_NE(tPopupView()->ToText().Find("LINKLINKLINK"), wxNOT_FOUND);
}

TEST(WebLinks, OnlyHttpAndHttpsGoToTheBrowser)
{
    qtest::tcFakeProgram opener("xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    const std::string sRecord = opener.Dir() + "/opened.txt";
    struct
    {
        const char* sAddress;
        bool bHandled;
    } aCases[] = {
        {"http://example.org/", true},
        {"https://example.org/x y", true},
        {"file:///etc/passwd", false},
        {"vantor://COMMAND/x", false},
        {"HTTP://example.org/", false},
        {"-https://example.org/", false},
        {"", false},
    };
    std::string sExpected;
    for (const auto& c : aCases)
    {
        EXPECT_EQ(tOpenWebLinkInBrowser(c.sAddress), c.bHandled) << c.sAddress;
        if (c.bHandled)
            sExpected += std::string(c.sAddress) + "\n";
    }
    // Both addresses with their line ends make 20 + 24 = 44 bytes; the wait ends once that much is
    // there.
    const bool bAll = tWaitFor([&] { return qtest::ReadFile(sRecord).size() >= sExpected.size(); });
    // Leaves time for an unwanted further start to write its line, which the exact size check
    // below would then notice.
    qtest::PumpEvents(100);
    EXPECT_TRUE(bAll);
    // Order of two asynchronous starts is not fixed.
    const std::string sGot = qtest::ReadFile(sRecord);
    EXPECT_EQ(sGot.size(), sExpected.size()) << sGot;
    EXPECT_NE(sGot.find("http://example.org/\n"), std::string::npos);
    // The fake program prints one argument per line, so this also shows that the blank did not
    // split the address in two.
    EXPECT_NE(sGot.find("https://example.org/x y\n"), std::string::npos);
}

// A popup without a place of its own opened wherever the window manager put
// it, over the main window's menu bar; and only its Close button closed it.
TEST_F(Popup, WithoutAPlaceItOpensOverTheMainWindowAndEscapeClosesIt)
{
    wxFrame* pMain = Parent(100, 80, 900, 700);
    pMain->Show();
    wxWindow* pOldTop = wxTheApp->GetTopWindow();
    // Without a parent, the popup takes its place from the application's top window, so the test
    // puts its own frame there for the call.
    wxTheApp->SetTopWindow(pMain);
    qtest::PumpEvents(50);
    tHTMLPopup(nullptr, "Word count", "<p>counts</p>");
    // Put back before any ASSERT can leave the test, as the frame is destroyed in TearDown.
    wxTheApp->SetTopWindow(pOldTop);
    ASSERT_NE(g_pHTMLPopup, nullptr);
    qtest::PumpEvents(50);
    // The client area in screen coordinates leaves out the title and menu bars, so a corner inside
    // it does not cover them.
    const wxRect client(pMain->ClientToScreen(wxPoint(0, 0)), pMain->GetClientSize());
    const wxRect popup = g_pHTMLPopup->GetScreenRect();
    EXPECT_TRUE(client.Contains(popup.GetTopLeft())) << popup.x << "," << popup.y;
    // The main window lends only the place: half of 900 x 700 would be 450 x 350, but the default
    // size stays.
    EXPECT_EQ(g_pHTMLPopup->GetSize(), wxSize(400, 300));
    EXPECT_EQ(g_pHTMLPopup->GetParent(), nullptr);

    // Another key leaves it open; Escape closes it.
    wxWeakRef<wxWindow> pPopup(g_pHTMLPopup);
    wxKeyEvent other(wxEVT_CHAR_HOOK);
    other.m_keyCode = 'a';
    other.SetEventObject(g_pHTMLPopup);
    // Handed straight to the popup's handler, so the result does not depend on which window has
    // the keyboard focus.
    g_pHTMLPopup->GetEventHandler()->ProcessEvent(other);
    qtest::PumpEvents(30);
    ASSERT_NE(g_pHTMLPopup, nullptr);
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(g_pHTMLPopup);
    g_pHTMLPopup->GetEventHandler()->ProcessEvent(escape);
    qtest::PumpEvents(50);
    EXPECT_EQ(g_pHTMLPopup, nullptr);
    // Destroyed windows go in idle time; until then it is hidden.
    EXPECT_TRUE(!pPopup || !pPopup->IsShown()) << "the window is gone";
}
