/*
 * Tests how the program picks one of two page views, the plain wxHtmlWindow (engine 0) or the
 * scripted web view (engine 2), and how each handles pages, links and temporary files. The choice
 * sits in the global g_nHTMLProvider: the settings file sets it through
 * tInitWebLayoutEngineSelection, and CreateHTMLWindow falls back on it when given engine -1.
 * Because that global outlives a test, the fixture saves it first and puts it back afterwards. The
 * tests that open windows are skipped without a display.
 */
#include "settings/vkConfig.h"
#include "preview/vkHtmlProvider.h"
#include "NodeTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/webview.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
class HtmlProvider : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before the frame exists, yet TearDown still runs, which is why it
        // checks m_pFrame first.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        m_nEngine = g_nHTMLProvider;
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "pane", wxDefaultPosition, wxSize(400, 300));
        m_pFrame->Show();
    }
    void TearDown() override
    {
        g_nHTMLProvider = m_nEngine;
        if (m_pFrame)
            m_pFrame->Destroy();
        // Destroying a top-level window only schedules it for deletion, so events must run here
        // for the frame to go before the next test.
        qtest::PumpEvents(20);
    }
    wxFrame* m_pFrame = nullptr;
    int64_t m_nEngine = 2;
};

struct tsLinks
{
    std::vector<std::wstring> asSeen;
    // Becomes the handler's return value; true tells the view that the owner dealt with the link,
    // so the page stays.
    bool bHandled = true;
};

bool tRecordLink(void* pOwner, const wchar_t* sURL)
{
    tsLinks* pLinks = static_cast<tsLinks*>(pOwner);
    pLinks->asSeen.push_back(sURL);
    return pLinks->bHandled;
}
}

TEST(HtmlProviderEngine, SettingValuesGiveThePlainWindowOnlyForZero)
{
    const std::string sFile = qtest::MakeTempDir("engine") + "/settings.ini";
    wxFileConfig config("", "", wxString::FromUTF8(sFile), "", wxCONFIG_USE_LOCAL_FILE);
    wxFileConfig* pBefore = g_pConfig;
    const int64_t nBefore = g_nHTMLProvider;
    // The global now points to an object on this test's stack, so the old pointer has to return
    // before config goes out of scope.
    g_pConfig = &config;
    // Zero is the one value that gives the plain window; negative, unknown and large values all
    // end up as 2.
    const struct
    {
        long nValue;
        int64_t nEngine;
    } aCases[] = {{-5, 2}, {0, 0}, {1, 2}, {3, 2}, {7, 2}, {2, 2}};
    for (const auto& c : aCases)
    {
        config.Write("/WebLayoutEngine/SelectedBrowserComponent", c.nValue);
        // Each case starts from 2 again, otherwise the 0 left by the second case could decide the
        // third.
        g_nHTMLProvider = 2;
        tInitWebLayoutEngineSelection();
        EXPECT_EQ(g_nHTMLProvider, c.nEngine) << c.nValue;
    }
    config.DeleteEntry("/WebLayoutEngine/SelectedBrowserComponent");
    g_nHTMLProvider = 2;
    tInitWebLayoutEngineSelection();
    EXPECT_EQ(g_nHTMLProvider, 2);
    // With no configuration the call reports exactly one failed condition, which the log collects,
    // and leaves the engine at 2.
    g_pConfig = nullptr;
    {
        qnode::tcConditionLog asserts;
        tInitWebLayoutEngineSelection();
        EXPECT_EQ(g_nHTMLProvider, 2);
        ASSERT_EQ(1u, asserts.m_aConditions.size());
        EXPECT_NE(std::string::npos, asserts.m_aConditions[0].find("g_pConfig!=NULL"));
    }
    g_pConfig = pBefore;
    g_nHTMLProvider = nBefore;
}

TEST_F(HtmlProvider, EngineTwoAsksForTheWebViewWhateverTheSetting)
{
    // The global says plain, so the first window shows that an explicit 2 wins over it and the
    // second that -1 follows it.
    g_nHTMLProvider = 0;
    CHtmlProvider* pWeb = CreateHTMLWindow(m_pFrame, nullptr, nullptr, nullptr, 2);
    CHtmlProvider* pPlain = CreateHTMLWindow(m_pFrame, nullptr, nullptr, nullptr, -1);
    ASSERT_NE(pWeb, nullptr);
    ASSERT_NE(pPlain, nullptr);
    EXPECT_TRUE(pWeb->SupportsScripts());
    EXPECT_FALSE(pPlain->SupportsScripts());
    EXPECT_NE(dynamic_cast<wxHtmlWindow*>(pPlain->GetWindow()), nullptr);
    EXPECT_EQ(pWeb->GetWindow()->GetParent(), m_pFrame);
    g_nHTMLProvider = 2;
    CHtmlProvider* pDefault = CreateHTMLWindow(m_pFrame, nullptr, nullptr, nullptr, -1);
    EXPECT_TRUE(pDefault->SupportsScripts());
    EXPECT_EQ(CreateHTMLWindow(nullptr, nullptr, nullptr, nullptr, 2), nullptr);
    DeleteHTMLWindow(pWeb);
    DeleteHTMLWindow(pPlain);
    DeleteHTMLWindow(pDefault);
    EXPECT_EQ(pWeb, nullptr);
    // The first delete set the caller's pointer to null, so this repeated call gets null and must
    // do nothing.
    DeleteHTMLWindow(pWeb);
}

TEST_F(HtmlProvider, ThePlainWindowShowsWideAndUTF8PagesAlikeAndRunsNoScripts)
{
    CHtmlProvider* p = CreateHTMLWindow(m_pFrame, nullptr, nullptr, nullptr, 0);
    g_nHTMLProvider = 0;
    DeleteHTMLWindow(p);
    p = CreateHTMLWindow(m_pFrame, nullptr, nullptr, nullptr, -1);
    wxHtmlWindow* pView = dynamic_cast<wxHtmlWindow*>(p->GetWindow());
    ASSERT_NE(pView, nullptr);
    p->SetPage(L"<html><body>\u00e9t\u00e9 \u4e2d</body></html>");
    const wxString sWide = pView->ToText();
    // The bytes C3 A9 are U+00E9 and E4 B8 AD are U+4E2D, so this is the same text as the wide
    // page. The t ends the escape before it because it is no hex digit.
    p->SetPage8("<html><body>\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD</body></html>");
    EXPECT_EQ(pView->ToText(), sWide);
    EXPECT_EQ(sWide, wxString(L"\u00e9t\u00e9 \u4e2d"));
    EXPECT_EQ(p->RunScriptWithResult("1+1"), "");
    // The letter is on the page, so false means that the plain view does not search at all.
    EXPECT_FALSE(p->Find("t", true, false, true, true));
    EXPECT_EQ(p->RegisterVoidCallback(L"X", nullptr, [](void*, const std::vector<std::wstring>&) {}), 0);
    p->SetSize(0, 0, 200, 100);
    EXPECT_EQ(pView->GetSize(), wxSize(200, 100));
    DeleteHTMLWindow(p);
}

TEST_F(HtmlProvider, PlainWindowLinksReachTheOwnerAndMailLinksToo)
{
    g_nHTMLProvider = 0;
    tsLinks links;
    CHtmlProvider* p = CreateHTMLWindow(m_pFrame, &links, tRecordLink, nullptr, -1);
    wxHtmlWindow* pView = dynamic_cast<wxHtmlWindow*>(p->GetWindow());
    ASSERT_NE(pView, nullptr);
    p->SetPage8("<html><body>page</body></html>");
    for (const char* sHref : {"vantor://go", "mailto:a@b.c"})
    {
        wxHtmlLinkInfo info(sHref);
        // Called directly, so no mouse click or layout position is needed.
        pView->OnLinkClicked(info);
    }
    EXPECT_EQ(links.asSeen, (std::vector<std::wstring>{L"vantor://go", L"mailto:a@b.c"}));
    EXPECT_EQ(pView->ToText(), "page");
    DeleteHTMLWindow(p);

    // Without an owner the view follows the link itself.
    const std::string sDir = qtest::MakeTempDir("plainlinks");
    qtest::WriteFile(sDir + "/b.html", "<html><body>second</body></html>");
    // tRecordLink would write through the null owner if it were called, so the test also proves
    // that the view checks the owner before using the callback.
    p = CreateHTMLWindow(m_pFrame, nullptr, tRecordLink, nullptr, -1);
    pView = dynamic_cast<wxHtmlWindow*>(p->GetWindow());
    p->SetPage8("<html><body>first</body></html>");
    pView->OnLinkClicked(wxHtmlLinkInfo(wxString::FromUTF8(sDir + "/b.html")));
    EXPECT_EQ(pView->ToText(), "second");
    DeleteHTMLWindow(p);
}

TEST_F(HtmlProvider, FortyPagesLeaveTheThirtyTwoNewestPrivateFiles)
{
    tDeleteTempHTMLPages();
    CHtmlProvider* p = CreateHTMLWindow(m_pFrame, nullptr, nullptr, nullptr, 2);
    std::vector<std::wstring> asAll;
    for (int i = 0; i < 40; ++i)
    {
        p->SetPage8("<html><body>page " + std::to_string(i) + "</body></html>");
        ASSERT_FALSE(g_asTempHTMLPages.empty());
        asAll.push_back(g_asTempHTMLPages.back());
    }
    ASSERT_EQ(g_asTempHTMLPages.size(), 32u);
    // 40 pages less the 32 kept leaves 8 dropped, pages 0 to 7, so the oldest one left is page 8.
    EXPECT_EQ(g_asTempHTMLPages.front(), asAll[8]);
    for (int i = 0; i < 40; ++i)
    {
        const std::string sPath = wxString(asAll[i]).utf8_string();
        struct stat st;
        const bool bThere = stat(sPath.c_str(), &st) == 0;
        EXPECT_EQ(bThere, i >= 8) << sPath;
        if (!bThere)
            continue;
        // Only the owner may read or write the page, and below only the owner may enter its
        // directory.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << sPath;
        EXPECT_NE(sPath.find("/wqTmp"), std::string::npos);
        EXPECT_EQ(sPath.substr(sPath.size() - 5), ".html");
        struct stat dir;
        ASSERT_EQ(stat(sPath.substr(0, sPath.rfind('/')).c_str(), &dir), 0);
        EXPECT_EQ(dir.st_mode & 0777, 0700u);
    }
    // The page as given, behind the policy every shown page carries.
    const std::string sLast = qtest::ReadFile(wxString(asAll[39]).utf8_string());
    // A result of 0 means the file begins with this text: the UTF-8 byte order mark, then a head
    // that the given page did not have.
    EXPECT_EQ(sLast.find("\xEF\xBB\xBF<html><head><meta http-equiv=\"Content-Security-Policy\""), 0u) << sLast;
    // The expected ending is 34 characters long, and the count must change with the text.
    EXPECT_EQ(sLast.substr(sLast.size() - 34), "</head><body>page 39</body></html>");
    DeleteHTMLWindow(p);
    // What the program does at exit.
    tDeleteTempHTMLPages();
    for (const std::wstring& sPath : asAll)
        EXPECT_NE(access(wxString(sPath).fn_str(), F_OK), 0);
}
