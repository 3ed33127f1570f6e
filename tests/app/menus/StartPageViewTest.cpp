// The start page in the real web view, and screenshots of the frame with its
// toolbar at both icon sizes (written to the build's "screenshots" folder).
#include "../../support/vkFrameFixture.h"

#include "foundation/vkPaths.h"
#include "settings/vkOptions.h"
#include "preview/vkHtmlProvider.h"
#include "menus/StartPage.h"
#include "shell/vkMainToolbar.h"
#include "vkScreenshot.h"

#include <wx/filename.h>
#include <wx/utils.h>

#include <cstdlib>
#include <functional>

namespace
{
class StartPageView : public tcFrameTest
{
protected:
    void SetUp() override
    {
        m_nEngine = g_nHTMLProvider;
        g_nHTMLProvider = 2;
        m_sDataPath = g_sDataPath;
        m_sAppDataPath = g_sAppDataPath;
        // The program's data lies beside it.
        g_sDataPath = wxString::FromUTF8(std::string(QUARN_BIN_DIR) + "/");
        g_sAppDataPath = g_sDataPath + "wqTerm";
        tcFrameTest::SetUp();
    }
    void TearDown() override
    {
        tcFrameTest::TearDown();
        g_nHTMLProvider = m_nEngine;
        g_sDataPath = m_sDataPath;
        g_sAppDataPath = m_sAppDataPath;
    }
    // Runs fAction, then the event loop until the page reports a load;
    // whether one came. Listening starts first, so a quick load is not
    // missed.
    bool LoadsAfter(CStartPage* pPage, const std::function<void()>& fAction)
    {
        bool bLoaded = false;
        auto id = pPage->m_pHTML->m_PageLoaded.Connect([&bLoaded] { bLoaded = true; });
        fAction();
        qtest::PumpUntil([&] { return bLoaded; }, 30000);
        pPage->m_pHTML->m_PageLoaded.Disconnect(id);
        return bLoaded;
    }
    // The frame's start page once its web view exists: the view is made
    // after the page's first drawing, which a loaded display may delay.
    CStartPage* StartPageWithView()
    {
        auto* pPage = dynamic_cast<CStartPage*>(m_pFrame->m_pStartPage);
        if (pPage)
            qtest::PumpUntil([&] { return pPage->m_pHTML != nullptr; }, 30000);
        return pPage;
    }
    // The root window as a PNG under the build's screenshots folder.
    std::string Shot(const std::string& sName)
    {
        qtest::PumpEvents(200);
        const std::string sDir = std::string(QUARN_BIN_DIR) + "/../screenshots";
        wxFileName::Mkdir(wxString::FromUTF8(sDir), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        const std::string sFile = sDir + "/" + sName + ".png";
        qtest::SaveScreenshot(sFile.c_str());
        return sFile;
    }
    int64_t m_nEngine = 2;
    wxString m_sDataPath;
    wxString m_sAppDataPath;
};
}

TEST_F(StartPageView, TheWebViewShowsTheHeadersAndTheStylesheet)
{
    OpenFrame();
    CStartPage* pPage = StartPageWithView();
    ASSERT_TRUE(pPage && pPage->m_pHTML);
    ASSERT_TRUE(pPage->m_pHTML->SupportsScripts()) << "the configured engine is the web view";
    pPage->m_nPage = STARTPAGE_HELP;
    if (!LoadsAfter(pPage, [&] { pPage->UpdateHTML(); }))
        GTEST_SKIP() << "the web view did not load a page on this display";
    EXPECT_EQ(pPage->m_pHTML->RunScriptWithResult("document.querySelectorAll('a.tasksectionheader').length"), "7");
    EXPECT_EQ(pPage->m_pHTML->RunScriptWithResult("document.querySelectorAll('.title_selected').length"), "2");
    // The stylesheet applies: the selected header is drawn white on blue.
    EXPECT_EQ(pPage->m_pHTML->RunScriptWithResult(
                  "getComputedStyle(document.querySelector('.title_selected')).color"),
              "rgb(255, 255, 255)");
    m_pFrame->SetSize(900, 640);
    tFitHTMLChildToClient(pPage);
    EXPECT_GT(qtest::ReadFile(Shot("startpage-help")).size(), 10000u);
}

TEST_F(StartPageView, ScreenshotsOfTheToolbarAtBothIconSizes)
{
    OpenFrame();
    m_pFrame->SetSize(1100, 500);
    for (const wchar_t* sSize : {L"32", L"16"})
    {
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/UserInterface", L"MainToolbarIconSize", sSize);
        m_pFrame->TBCreate();
        auto* p = dynamic_cast<CWQMainToolbar*>(m_pFrame->m_pToolbar);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->m_nIconSize, sSize[0] == L'3' ? 32 : 16);
        EXPECT_EQ(m_pFrame->GetToolBar(), p);
        EXPECT_GT(qtest::ReadFile(Shot(std::string("toolbar-") + wxString(sSize).ToStdString())).size(), 5000u);
    }
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/UserInterface", L"MainToolbarIconSize", L"0");
    m_pFrame->TBDestroy();
}

namespace
{
std::vector<int> g_anPosted;
}

TEST_F(StartPageView, ClicksInTheWebViewReachTheDispatcher)
{
    OpenFrame();
    CStartPage* pPage = StartPageWithView();
    ASSERT_TRUE(pPage && pPage->m_pHTML);
    g_anPosted.clear();
    tStartPageActions().fnPostCommand = [](int n) { g_anPosted.push_back(n); };
    pPage->m_nPage = STARTPAGE_TASKS;
    if (!LoadsAfter(pPage, [&] { pPage->UpdateHTML(); }))
        GTEST_SKIP() << "the web view did not load a page on this display";
    // The page-select link: the dispatcher rebuilds the page as page 3.
    ASSERT_TRUE(LoadsAfter(pPage, [&] {
        pPage->m_pHTML->RunScript("document.querySelector('a[href=\"vantor://SP_SELECT_PAGE/3\"]').click()", "test");
    }));
    EXPECT_EQ(pPage->m_nPage, STARTPAGE_EXTENSIONS);
    // A command link of the page, with its token, posts its command.
    pPage->m_pHTML->RunScript("document.querySelector('a[href*=\"UI_CMD_wqcmdsep_26200\"]').click()", "test");
    qtest::PumpUntil([&] { return !g_anPosted.empty(); });
    tResetStartPageActions();
    EXPECT_EQ(g_anPosted, std::vector<int>{26200});
}
