// Help/About in the main frame: the command opens the about box at its
// size without a modal loop, and a second command replaces the first box.
#include "../../support/vkFrameFixture.h"
#include "vkScreenshot.h"

#include "shell/vkDlgAbout.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkFrameCommands.h"

#include <wx/app.h>
#include <wx/dialog.h>

#include <cstdlib>
#include <string>

TEST_F(tcFrameTest, HelpAboutShowsTheAboutBoxAndASecondOneReplacesIt)
{
    // The program's default engine: the page loads in the web view.
    const int64_t nEngine = g_nHTMLProvider;
    g_nHTMLProvider = 2;
    CFrameWindow* pFrame = OpenFrame();
    tPostUICommand(5014);
    ASSERT_TRUE(qtest::PumpUntil([&] { return pFrame->m_pAboutDialog != nullptr; }));
    auto* pAbout = dynamic_cast<CDlgAbout*>(pFrame->m_pAboutDialog);
    ASSERT_NE(pAbout, nullptr);
    EXPECT_EQ(pAbout->GetSize(), wxSize(720, 500));
    EXPECT_TRUE(pAbout->IsShown());
    EXPECT_FALSE(pAbout->IsModal());
    EXPECT_EQ(pAbout->GetParent(), pFrame);
    bool bLoaded = false;
    pAbout->m_pHtml->m_PageLoaded.Connect([&] { bLoaded = true; });
    qtest::PumpUntil([&] { return bLoaded; }, 8000);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        qtest::PumpEvents(500);
        qtest::SaveScreenshot((std::string(sDir) + "/about-frame.png").c_str());
    }

    tPostUICommand(5014);
    ASSERT_TRUE(qtest::PumpUntil([&] { return pFrame->m_pAboutDialog != pAbout; }));
    EXPECT_NE(dynamic_cast<CDlgAbout*>(pFrame->m_pAboutDialog), nullptr);
    EXPECT_EQ(pFrame->m_sLastHandler, "OnHelpAbout");
    g_nHTMLProvider = nEngine;
}
