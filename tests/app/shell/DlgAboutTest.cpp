// The about box and the help window under the display: the about page is
// valid HTML with the build's own toolkit version and processor and every
// attribute value escaped; web links reach the system opener while other
// links stay in the view; the help window's placement and page loading.
#include "vkEnglishCatalogue.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "shell/vkDlgAbout.h"
#include "foundation/vkUtils.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <sys/utsname.h>
#include <wx/display.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/version.h>

#include <cstdlib>
#include <string>

namespace
{
// Fixture for tests that overwrite process-wide globals: SetUp copies the provider setting,
// application name and both data paths into members, and TearDown writes them back, so a test may
// change any of these four without restoring it. Anything else a test alters, such as a catalogue
// text, it has to put back itself.
class AboutAndHelp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "needs a display";
        qtest::LoadEnglishCatalogueOnce();
        m_nEngine = g_nHTMLProvider;
        // The plain view: its page text and link handling are read back.
        g_nHTMLProvider = 0;
        m_sAppName = g_sAppName;
        m_sAppDataPath = g_sAppDataPath;
        m_sDataPath = g_sDataPath;
        if (g_sAppName.empty())
            g_sAppName = L"wqTerm";
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after SetUp has skipped. Without this check the members,
        // never filled in on that path, would blank the real globals.
        if (!qtest::HaveGui())
            return;
        g_nHTMLProvider = m_nEngine;
        g_sAppName = m_sAppName;
        g_sAppDataPath = m_sAppDataPath;
        g_sDataPath = m_sDataPath;
    }
    // The cast is unchecked. It holds because SetUp sets the provider to 0, which selects the
    // plain view; a dialog created under another provider must not be passed here.
    static wxHtmlWindow* View(CHtmlProvider* p) { return static_cast<wxHtmlWindow*>(p->GetWindow()); }

    int64_t m_nEngine = 0;
    wxString m_sAppName;
    wxString m_sAppDataPath;
    wxString m_sDataPath;
};
}

TEST_F(AboutAndHelp, TheAboutPageIsValidHTML)
{
    const std::string sDir = qtest::MakeTempDir("about");
    qtest::WriteFile(sDir + "/about.html", tBuildAboutPage());
    // The order of the redirections matters: stdout goes to the file first, then stderr joins it,
    // so the parser's complaints land in lint.txt. An empty file together with exit status 0 means
    // that there were not even warnings.
    const std::string sCommand = "xmllint --html --noout '" + sDir + "/about.html' > '" + sDir + "/lint.txt' 2>&1";
    EXPECT_EQ(std::system(sCommand.c_str()), 0);
    EXPECT_EQ(qtest::ReadFile(sDir + "/lint.txt"), "");
}

TEST_F(AboutAndHelp, TheBuildLineNamesThisBuildsToolkitAndProcessor)
{
    const std::string sPage = tBuildAboutPage();
    const std::string sWx =
        "[wx:" + std::to_string(wxMAJOR_VERSION) + "." + std::to_string(wxMINOR_VERSION) + "." +
        std::to_string(wxRELEASE_NUMBER) + "]";
    const size_t nDate = sPage.find("[Build date/time: ");
    const size_t nCore = sPage.find("[App Core: v15]");
    const size_t nDOM = sPage.find("[DOM: v2]");
    const size_t nWx = sPage.find(sWx);
    // The search starts at the toolkit tag, so a mention of Lua earlier in the page does not
    // count.
    const size_t nLua = sPage.find("Lua 5.1", nWx == std::string::npos ? 0 : nWx);
    ASSERT_NE(nDate, std::string::npos);
    EXPECT_LT(nDate, nCore);
    EXPECT_LT(nCore, nDOM);
    EXPECT_LT(nDOM, nWx);
    EXPECT_NE(nLua, std::string::npos);
    // Tests run where they were built, so the machine names the processor.
    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(std::string(tBuildProcessorName()), name.machine);
    EXPECT_NE(sPage.find(std::string(" (64-bit) [") + name.machine + "]"), std::string::npos);
}

TEST_F(AboutAndHelp, NamesAndTextsInTheAboutPageAreEscaped)
{
    // The name holds all five characters that HTML escapes. Inside the alt attribute each one must
    // become an entity, while in the bold text the two quote marks may stay as they are and only
    // <, > and & are replaced.
    g_sAppName = L"Q\"u'o<t>e&";
    g_sDataPath = L"/data/a\"b";
    const std::wstring sOld = tLocText("ABOUT_COPYRIGHT");
    // A catalogue is the user's to edit: its text is never a format.
    g_LocEngine.SetLocString("ABOUT_COPYRIGHT", L"Copyright <%s> %n %s %d");
    const std::string sPage = tBuildAboutPage();
    // The catalogue is shared by the whole test process, so the old text returns as soon as the
    // page is built, before any check can fail.
    g_LocEngine.SetLocString("ABOUT_COPYRIGHT", sOld.c_str());
    EXPECT_NE(sPage.find("alt=\"[Q&quot;u&#39;o&lt;t&gt;e&amp;]\""), std::string::npos) << sPage;
    EXPECT_NE(sPage.find("<b>Q\"u'o&lt;t&gt;e&amp;</b>"), std::string::npos);
    EXPECT_NE(sPage.find("a&quot;b/About/Header.png\""), std::string::npos);
    EXPECT_EQ(sPage.find("a\"b"), std::string::npos);
    // Only the first %s is filled, with the year range. The %n and the second %s and %d come
    // through literally, and the angle brackets of the catalogue text are escaped.
    EXPECT_NE(sPage.find("Copyright &lt;2004-2026&gt; %n %s %d"), std::string::npos);
}

TEST_F(AboutAndHelp, TheHeaderImageThePageShowsIsInstalledWithTheProgram)
{
    g_sDataPath = wxString::FromUTF8(QUARN_BIN_DIR);
    const std::string sPage = tBuildAboutPage();
    // The expected address is built with the program's own path helpers, so it matches whatever
    // characters the install directory contains.
    const std::string sURL =
        tToUTF8(tPathToHTMLFileURL(tPathCombineW(g_sDataPath.ToStdWstring(), L"About/Header.png")));
    ASSERT_NE(sPage.find("<img src=\"" + sURL + "\" width=\"512\" height=\"60\""), std::string::npos) << sPage;
    wxInitAllImageHandlers();
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(QUARN_BIN_DIR "/About/Header.png"), wxBITMAP_TYPE_PNG));
    // The file's pixel size equals the width and height written in the img tag, so the header is
    // shown unscaled.
    EXPECT_EQ(image.GetWidth(), 512);
    EXPECT_EQ(image.GetHeight(), 60);
}

TEST_F(AboutAndHelp, WebLinksOpenOutsideAndOtherLinksStayInTheView)
{
    qtest::tcFakeProgram opener("xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    const std::string sRecord = opener.Dir() + "/opened.txt";
    const std::string sDir = qtest::MakeTempDir("about-links");
    qtest::WriteFile(sDir + "/local.html", "<html><body><p>LOCALPAGE</p></body></html>");

    auto* pAbout = new CDlgAbout(nullptr, 720, 500);
    EXPECT_EQ(pAbout->GetSize(), wxSize(720, 500));
    EXPECT_EQ(pAbout->GetTitle(), L"About wqTerm");
    pAbout->Show();
    qtest::PumpEvents(100);
    if (const char* sShots = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sShots) + "/about-plain.png").c_str());
    wxHtmlWindow* pView = View(pAbout->m_pHtml);
    ASSERT_NE(pView, nullptr);
    ASSERT_NE(pView->ToText().Find("specialized terminology editing software"), wxNOT_FOUND);

    // The toolkit calls this for a click on a link.
    pView->OnLinkClicked(wxHtmlLinkInfo("https://www.wxwidgets.org/"));
    EXPECT_TRUE(qtest::PumpUntil([&] { return qtest::ReadFile(sRecord) == "https://www.wxwidgets.org/\n"; }));
    EXPECT_NE(pView->ToText().Find("specialized terminology editing software"), wxNOT_FOUND) << "the page stays";

    pView->OnLinkClicked(wxHtmlLinkInfo(wxString::FromUTF8(sDir + "/local.html")));
    EXPECT_TRUE(qtest::PumpUntil([&] { return pView->ToText().Find("LOCALPAGE") != wxNOT_FOUND; }));
    // The opener is a separate process, so a wrongly started one needs this time to write its line
    // before the record is read again.
    qtest::PumpEvents(200);
    EXPECT_EQ(qtest::ReadFile(sRecord), "https://www.wxwidgets.org/\n") << "only the web link went outside";

    EXPECT_FALSE(CDlgAbout::OnLinkClicked(nullptr, nullptr));
    EXPECT_FALSE(CDlgAbout::OnLinkClicked(nullptr, L"file:///etc/hostname"));
    pAbout->Destroy();
    // Destroy only queues a top-level window for deletion; idle processing is what really deletes
    // it.
    wxTheApp->ProcessIdle();
}

TEST_F(AboutAndHelp, HelpWindowIsCentredOrPlacedAndIgnoresANullAddress)
{
    const wxRect screen = wxDisplay(0u).GetClientArea();
    struct
    {
        // A -1 in either coordinate centres the window on both axes, so the 100 beside it is
        // ignored. For a client area 1920 wide starting at 0, x is (1920 - 400) / 2 = 760.
        int x, y;
        bool bCentred;
    } aCases[] = {{-1, 100, true}, {100, -1, true}, {10, 20, false}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // The centred cases also pass a null title, which must fall back to "Help".
        auto* pHelp = new CDlgHelp(nullptr, c.bCentred ? nullptr : L"Own title", c.x, c.y, 400, 300);
        EXPECT_EQ(pHelp->GetSize(), wxSize(400, 300));
        if (c.bCentred)
        {
            EXPECT_EQ(pHelp->GetTitle(), L"Help");
            EXPECT_NEAR(pHelp->GetPosition().x, screen.x + (screen.width - 400) / 2, 2);
            EXPECT_NEAR(pHelp->GetPosition().y, screen.y + (screen.height - 300) / 2, 2);
        }
        else
        {
            EXPECT_EQ(pHelp->GetTitle(), L"Own title");
            EXPECT_EQ(pHelp->GetPosition(), wxPoint(10, 20));
        }
        pHelp->Destroy();
        wxTheApp->ProcessIdle();
    }

    const std::string sDir = qtest::MakeTempDir("help");
    qtest::WriteFile(sDir + "/page.html", "<html><body><p>LOADEDPAGE</p></body></html>");
    auto* pHelp = new CDlgHelp(nullptr, nullptr, 10, 20, 500, 400);
    pHelp->Show();
    // The bytes C3 A9 are é in UTF-8. The text must read back as the same characters, which shows
    // that SetHtml decodes its narrow string as UTF-8.
    pHelp->SetHtml("<html><body><p>SETPAGE \xC3\xA9t\xC3\xA9</p></body></html>");
    wxHtmlWindow* pView = View(pHelp->m_pHtml);
    EXPECT_NE(pView->ToText().Find(wxString::FromUTF8("SETPAGE \xC3\xA9t\xC3\xA9")), wxNOT_FOUND);
    pHelp->LoadPage(nullptr);
    // Handling events first gives a delayed page load the chance to replace the text, so the next
    // check would notice it.
    qtest::PumpEvents(50);
    EXPECT_NE(pView->ToText().Find("SETPAGE"), wxNOT_FOUND);
    pHelp->LoadPage(wxString::FromUTF8(sDir + "/page.html").wc_str());
    EXPECT_TRUE(qtest::PumpUntil([&] { return pView->ToText().Find("LOADEDPAGE") != wxNOT_FOUND; }));
    if (const char* sShots = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sShots) + "/help.png").c_str());
    pHelp->Destroy();
    wxTheApp->ProcessIdle();
}
