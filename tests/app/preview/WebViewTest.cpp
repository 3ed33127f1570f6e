#include "preview/vkEntry2HTML.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include <functional>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct tsHost
{
    std::vector<std::vector<std::wstring>> aCalls;
    std::vector<std::wstring> asLinks;
    bool bLinkHandled = true;
};

std::wstring tHostCall(void* pOwner, const std::vector<std::wstring>& asArgs)
{
    static_cast<tsHost*>(pOwner)->aCalls.push_back(asArgs);
    return L"ok";
}

bool tHostLink(void* pOwner, const wchar_t* sURL)
{
    tsHost* pHost = static_cast<tsHost*>(pOwner);
    const std::wstring s = sURL;
    // The view's own file pages are not commands.
    if (s.rfind(L"file:", 0) == 0)
        return false;
    pHost->asLinks.push_back(s);
    return pHost->bLinkHandled;
}

std::vector<wxString> s_asMails;
void tRecordMail(const wxString& sURL) { s_asMails.push_back(sURL); }

bool tWaitFor(const std::function<bool()>& fDone, int nMs = 15000)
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

// Temporary pages of this process go to a folder of its own, so that a
// test may take it away without disturbing other test processes.
class tcOwnTempFolder : public ::testing::Environment
{
public:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", qtest::MakeTempDir("webview-runtime").c_str(), 1); }
};
::testing::Environment* const s_pOwnTempFolder = ::testing::AddGlobalTestEnvironment(new tcOwnTempFolder);

class WebView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "web", wxDefaultPosition, wxSize(500, 400));
        m_pProvider = CreateHTMLWindow(m_pFrame, &m_Host, tHostLink, nullptr, 2);
        ASSERT_NE(m_pProvider, nullptr);
        m_pFrame->Show();
        m_Loaded = m_pProvider->m_PageLoaded.Connect([this] { ++m_nLoaded; });
        g_fHTMLMailOpener = tRecordMail;
        s_asMails.clear();
    }
    void TearDown() override
    {
        g_fHTMLMailOpener = m_fMailBefore;
        DeleteHTMLWindow(m_pProvider);
        if (m_pFrame)
            m_pFrame->Destroy();
        qtest::PumpEvents(20);
    }
    // Shows the page and waits until it has loaded.
    bool Show(const std::string& sBody)
    {
        const int nBefore = m_nLoaded;
        std::string sPage;
        tAppendHTMLPageHeader(sPage, "test", false, nullptr, nullptr, nullptr, nullptr, nullptr, &m_sNonce);
        // "%NONCE%" in the body stands for the page's nonce.
        std::string sOwn = sBody;
        for (size_t n; (n = sOwn.find("%NONCE%")) != std::string::npos;)
            sOwn.replace(n, 7, m_sNonce);
        sPage += sOwn + "</body></html>";
        m_pProvider->SetPage8(sPage);
        return tWaitFor([&] { return m_nLoaded > nBefore; });
    }
    wxFrame* m_pFrame = nullptr;
    CHtmlProvider* m_pProvider = nullptr;
    tsHost m_Host;
    // The policy nonce of the page shown last.
    std::string m_sNonce;
    int m_nLoaded = 0;
    tcSignal<>::tcIdentity m_Loaded;
    tfHTMLMailOpener m_fMailBefore = g_fHTMLMailOpener;
};
}

// The preview of a text with doubled blanks shows them (the text the page
// renders keeps them) and holds them as plain blanks, no no-break spaces
// for a copy to carry.
TEST_F(WebView, DoubledBlanksOfAnEntryShowAndAreHeldAsPlainBlanks)
{
    qtest::tcExportFixture f;
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"spaced");
    f.AddSense(pEntry, L"two  inside   here");
    std::string sHTML;
    Entry2HTML(sHTML, pEntry, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
    ASSERT_TRUE(Show("<div id=\"e\">" + sHTML + "</div>"));
    const std::string sHeld = m_pProvider->RunScriptWithResult("document.getElementById('e').textContent");
    const std::string sShown = m_pProvider->RunScriptWithResult("document.getElementById('e').innerText");
    EXPECT_NE(std::string::npos, sHeld.find("two  inside   here")) << sHeld;
    EXPECT_EQ(std::string::npos, sHeld.find("\xC2\xA0")) << sHeld;
    EXPECT_NE(std::string::npos, sShown.find("two  inside   here")) << sShown;
    EXPECT_EQ(std::string::npos, sShown.find("\xC2\xA0")) << sShown;
}

TEST_F(WebView, ScriptsAnswerTheirLastExpressionAsText)
{
    ASSERT_TRUE(Show("<p id=\"p\">word here</p>"));
    EXPECT_EQ(m_pProvider->RunScriptWithResult("1+1"), "2");
    EXPECT_EQ(m_pProvider->RunScriptWithResult("['a','b']"), "a,b");
    EXPECT_EQ(m_pProvider->RunScriptWithResult("var x = 3; x * 2"), "6");
    EXPECT_EQ(m_pProvider->RunScriptWithResult("document.getElementById('p').textContent"), "word here");
    EXPECT_EQ(m_pProvider->RunScriptWithResult("'\xC3\xA9\\'\"'"), "\xC3\xA9'\"");
    EXPECT_EQ(m_pProvider->RunScriptWithResult("undefined"), "");
    EXPECT_TRUE(m_pProvider->Find("word", true, false, true, true));
    EXPECT_FALSE(m_pProvider->Find("absent", true, false, true, true));
}

// A window closed while its page runs a script (a close is a deletion at
// the next idle moment) stays until the script has ended: the script's wait
// must not be that idle moment, or the view and everything calling it
// would be gone under the running script.
TEST_F(WebView, AWindowClosedWhileAScriptRunsGoesOnlyAfterIt)
{
    ASSERT_TRUE(Show("<p id=\"p\">still here</p>"));
    wxWeakRef<wxFrame> pFrame(m_pFrame);
    m_pFrame->Destroy();
    EXPECT_EQ(m_pProvider->RunScriptWithResult("document.getElementById('p').textContent"), "still here");
    m_pProvider->RunScript("document.title = 'x'", "test");
    EXPECT_TRUE(pFrame) << "the window went while the script ran";
    // The idle moment after it.
    wxTheApp->ProcessIdle();
    ASSERT_FALSE(pFrame) << "the window did not go after the script";
    m_pFrame = nullptr;
    // The provider outlives its window, and answers nothing.
    EXPECT_EQ(m_pProvider->RunScriptWithResult("1+1"), "");
}

// What would take the view away (a close of the window, the program's end
// on a signal) waits for the page's scripts: it runs once none runs, not
// inside the wait of the one running now, nor inside the next one begun
// before its turn came.
TEST_F(WebView, WhatWaitsForThePagesScriptsRunsOnlyOnceNoneRuns)
{
    ASSERT_TRUE(Show("<p>x</p>"));
    std::vector<std::string> asSeen;
    // Its turn comes inside the script's wait.
    wxTheApp->CallAfter([&] {
        asSeen.push_back(tHTMLScriptRunning() ? "asked while a script runs" : "asked with none running");
        tAfterHTMLScripts([&] { asSeen.push_back(tHTMLScriptRunning() ? "ran inside a script" : "ran"); });
    });
    m_pProvider->RunScript("var t = Date.now(); while (Date.now() - t < 300) {}", "test");
    asSeen.push_back("first script ended");
    m_pProvider->RunScript("var t = Date.now(); while (Date.now() - t < 100) {}", "test");
    asSeen.push_back("second script ended");
    ASSERT_TRUE(tWaitFor([&] { return asSeen.size() >= 4; }));
    EXPECT_EQ(asSeen, (std::vector<std::string>{"asked while a script runs", "first script ended",
                                                "second script ended", "ran"}));
    // With none running it comes from the event loop, not from the call.
    bool bRan = false;
    tAfterHTMLScripts([&] { bRan = true; });
    EXPECT_FALSE(bRan);
    EXPECT_TRUE(tWaitFor([&] { return bRan; }));
}

TEST_F(WebView, ElementContentReadsBackUnchanged)
{
    ASSERT_TRUE(Show("<div id=\"t\"></div>"));
    // A text area keeps its text as written, "</script>" included.
    const std::string sText = "q'uote \\ back\r\nline </script> \"dq\" \xC3\xA9";
    tScriptSetElementContent(m_pProvider, L"t", ("<textarea id=\"a\">" + sText + "</textarea>").c_str());
    std::string sRead;
    EXPECT_TRUE(tWaitFor([&] {
        sRead = m_pProvider->RunScriptWithResult("var a = document.getElementById('a'); a ? a.value : ''");
        return !sRead.empty();
    }));
    // Line ends become blanks; everything else arrives as it was.
    EXPECT_EQ(sRead, "q'uote \\ back  line </script> \"dq\" \xC3\xA9");
    EXPECT_EQ(m_pProvider->RunScriptWithResult("document.getElementById('t').childNodes.length"), "1");
    tScriptSetElementContent(m_pProvider, nullptr, "x");
}

TEST_F(WebView, HostCallbacksReachTheirHandlerOnlyFromTheOwnPage)
{
    ASSERT_EQ(m_pProvider->RegisterCallback(L"X", &m_Host, tHostCall), 1);
    ASSERT_TRUE(Show("<p>host</p>"));
    m_pProvider->RunScript("wxWebKitHost.X('a','b,c'); wxWebKitHost.Unknown('z'); wxWebKitHost.X('\xC3\xA9%');",
                           "test");
    ASSERT_TRUE(tWaitFor([&] { return m_Host.aCalls.size() >= 2; }));
    qtest::PumpEvents(200);
    ASSERT_EQ(m_Host.aCalls.size(), 2u);
    EXPECT_EQ(m_Host.aCalls[0], (std::vector<std::wstring>{L"a", L"b,c"}));
    EXPECT_EQ(m_Host.aCalls[1], (std::vector<std::wstring>{L"\u00e9%"}));
    EXPECT_EQ(m_pProvider->RunScriptWithResult("typeof wxWebKitHost.Anything"), "function");
    // A jump to an anchor stays on the view's own page.
    m_pProvider->RunScript("location.hash = 'here'; wxWebKitHost.X('anchor')", "test");
    ASSERT_TRUE(tWaitFor([&] { return m_Host.aCalls.size() == 3; }));
    EXPECT_EQ(m_Host.aCalls[2], (std::vector<std::wstring>{L"anchor"}));

    // A page the view did not build may not call the host.
    const std::string sDir = qtest::MakeTempDir("webview-foreign");
    qtest::WriteFile(sDir + "/f.html", "<html><body>foreign</body></html>");
    const int nBefore = m_nLoaded;
    m_pProvider->LoadPage(wxString::FromUTF8(sDir + "/f.html").wc_str());
    ASSERT_TRUE(tWaitFor([&] { return m_nLoaded > nBefore; }));
    EXPECT_EQ(m_pProvider->RunScriptWithResult("document.body.textContent"), "foreign");
    m_pProvider->RunScript("wxWebKitHost.X('foreign')", "test");
    qtest::PumpEvents(500);
    EXPECT_EQ(m_Host.aCalls.size(), 3u);
}

TEST_F(WebView, PageLoadedFiresOncePerPage)
{
    ASSERT_TRUE(Show("<p>one</p><iframe src=\"about:blank\"></iframe>"));
    qtest::PumpEvents(300);
    EXPECT_EQ(m_nLoaded, 1);
    ASSERT_TRUE(Show("<p>two</p>"));
    qtest::PumpEvents(300);
    EXPECT_EQ(m_nLoaded, 2);
}

TEST_F(WebView, LinksGoToTheOwnerAndMailLinksToTheMailProgram)
{
    ASSERT_TRUE(Show("<a id=\"v\" href=\"vantor://jump?x=1\">v</a> <a id=\"m\" href=\"MAILTO:a@b.c\">m</a>"
                     " <a id=\"w\" href=\"vantor://x?mailto:a\">w</a>"));
    const std::string sURL = m_pProvider->RunScriptWithResult("document.location.href");
    m_pProvider->RunScript("document.getElementById('v').click()", "test");
    ASSERT_TRUE(tWaitFor([&] { return m_Host.asLinks.size() == 1; }));
    EXPECT_EQ(m_Host.asLinks[0], L"vantor://jump?x=1");
    m_pProvider->RunScript("document.getElementById('m').click()", "test");
    ASSERT_TRUE(tWaitFor([&] { return s_asMails.size() == 1; }));
    EXPECT_EQ(s_asMails[0].Lower().ToStdString(), "mailto:a@b.c");
    // Merely containing "mailto:" does not make a mail link.
    m_pProvider->RunScript("document.getElementById('w').click()", "test");
    ASSERT_TRUE(tWaitFor([&] { return m_Host.asLinks.size() == 2; }));
    EXPECT_EQ(m_Host.asLinks[1], L"vantor://x?mailto:a");
    qtest::PumpEvents(200);
    EXPECT_EQ(s_asMails.size(), 1u);
    // Handled links were vetoed: the page stays.
    EXPECT_EQ(m_pProvider->RunScriptWithResult("document.location.href"), sURL);
}

TEST_F(WebView, APageThatCannotBeWrittenIsShownAsContent)
{
    ASSERT_TRUE(Show("<p>first</p>"));
    ASSERT_FALSE(g_asTempHTMLPages.empty());
    const std::string sPath = wxString(g_asTempHTMLPages.back()).utf8_string();
    const std::string sFolder = sPath.substr(0, sPath.rfind('/'));
    if (geteuid() != 0)
        GTEST_SKIP() << "needs to hand the folder to another user";
    // A folder that is no longer this user's own is not written to.
    ASSERT_EQ(chown(sFolder.c_str(), 65534, 65534), 0);
    const size_t nFiles = g_asTempHTMLPages.size();
    const bool bShown = Show("<p>second</p>");
    ASSERT_EQ(chown(sFolder.c_str(), 0, 0), 0);
    ASSERT_TRUE(bShown);
    EXPECT_EQ(g_asTempHTMLPages.size(), nFiles);
    EXPECT_EQ(m_pProvider->RunScriptWithResult("document.querySelector('p').textContent"), "second");
}

TEST_F(WebView, VoidCallbacksAndNamesRegisteredLaterWork)
{
    ASSERT_TRUE(Show("<p>later</p>"));
    // Registered while a page is shown: that page can call it at once.
    ASSERT_EQ(m_pProvider->RegisterVoidCallback(
                  L"OnDomNewline", &m_Host,
                  [](void* pOwner, const std::vector<std::wstring>& asArgs) {
                      static_cast<tsHost*>(pOwner)->aCalls.push_back(asArgs);
                  }),
              1);
    EXPECT_EQ(m_pProvider->RegisterVoidCallback(L"", &m_Host, nullptr), 0);
    m_pProvider->RunScript("wxWebKitHost.OnDomNewline(7, 'x')", "test");
    ASSERT_TRUE(tWaitFor([&] { return m_Host.aCalls.size() == 1; }));
    EXPECT_EQ(m_Host.aCalls[0], (std::vector<std::wstring>{L"7", L"x"}));
    // The next page has the host object from its start.
    ASSERT_TRUE(Show("<script nonce=\"%NONCE%\">wxWebKitHost.OnDomNewline('from the page');</script>"));
    ASSERT_TRUE(tWaitFor([&] { return m_Host.aCalls.size() == 2; }));
    EXPECT_EQ(m_Host.aCalls[1], (std::vector<std::wstring>{L"from the page"}));
}

namespace
{
// Clicks the middle of the page element with that id as the user would.
void tClickElement(CHtmlProvider* pProvider, const std::string& sId)
{
    const std::string sAt = pProvider->RunScriptWithResult(
        "var r = document.getElementById('" + sId + "').getBoundingClientRect(); "
        "Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2)");
    const size_t nComma = sAt.find(',');
    ASSERT_NE(nComma, std::string::npos) << sAt;
    const wxPoint at = pProvider->GetWindow()->ClientToScreen(
        wxPoint(std::atoi(sAt.c_str()), std::atoi(sAt.c_str() + nComma + 1)));
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    qtest::PumpEvents(100);
    sim.MouseClick();
}
}

TEST_F(WebView, OnlyTheUserFollowsALinkThatCarriesTheToken)
{
    // The page's own script (the policy lets it run) and a refresh try to
    // follow command links by themselves; the user clicks one.
    ASSERT_TRUE(Show("<a id=\"c\" href=\"vantor://clicked?wqt=1\" style=\"font-size:40px\">click</a>"
                     "<a id=\"plain\" href=\"vantor://plain\">p</a>"));
    m_pFrame->Raise();
    qtest::PumpEvents(200);
    std::string sPage = "<html><head><meta http-equiv=\"refresh\" content=\"0;url=vantor://refresh?wqt=2\"></head>"
                        "<body><script>setTimeout(function() { location.href = 'vantor://script?wqt=3'; }, 50);"
                        "</script>self</body></html>";
    const int nBefore = m_nLoaded;
    m_pProvider->SetPage8(sPage);
    ASSERT_TRUE(tWaitFor([&] { return m_nLoaded > nBefore; }));
    qtest::PumpEvents(1500);
    EXPECT_TRUE(m_Host.asLinks.empty()) << wxString(m_Host.asLinks.front()).utf8_string();
    // The sealed page ran its script: the navigation was refused, not
    // prevented by the policy.
    EXPECT_EQ(m_pProvider->RunScriptWithResult("document.body.innerText"), "self");

    ASSERT_TRUE(Show("<p><a id=\"c\" href=\"vantor://clicked?wqt=1\" style=\"font-size:40px\">click</a></p>"
                     "<script>setTimeout(function() { location.href = 'vantor://plain'; }, 50);</script>"));
    qtest::PumpEvents(300);
    // The header's policy: a script without the page's nonce does not run.
    EXPECT_TRUE(m_Host.asLinks.empty());
    tClickElement(m_pProvider, "c");
    ASSERT_TRUE(tWaitFor([&] { return m_Host.asLinks.size() == 1; }));
    EXPECT_EQ(m_Host.asLinks[0], L"vantor://clicked?wqt=1");
}
