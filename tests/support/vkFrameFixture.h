// A real main frame over a temporary settings file and log, for the shell's
// tests.
#pragma once

#include "vkEnglishCatalogue.h"
#include "vkTestSupport.h"

#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkConfig.h"
#include "services/vkNativeWidget.h"
#include "shell/KelvoniLexFrm.h"
#include "vkTestFrame.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/fileconf.h>

#include <string>
#include <vector>

// Each text occurs in the log after the one before it.
inline void tExpectInOrder(const std::string& sLog, const std::vector<std::string>& asTexts)
{
    size_t nFrom = 0;
    for (const std::string& s : asTexts)
    {
        size_t n = sLog.find(s, nFrom);
        ASSERT_NE(n, std::string::npos) << "missing or out of order: " << s << "\n" << sLog;
        nFrom = n + s.size();
    }
}

class tcFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        // The menus take their titles from the program's catalogue.
        qtest::LoadEnglishCatalogueOnce();
        m_sDir = qtest::MakeTempDir("frame");
        m_sLog = m_sDir + "/wqTerm.log";
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        m_bLogOpen = true;
    }
    void TearDown() override
    {
        CloseFrame();
        tDeleteSettingsFile();
        if (m_bLogOpen)
            vkLogDone();
    }
    // Writes the settings file first when sContent is given.
    tcTestFrame* OpenFrame(const std::string& sContent = std::string())
    {
        const std::string sFile = m_sDir + "/wqTerm.conf";
        if (!sContent.empty())
            qtest::WriteFile(sFile, sContent);
        tCreateSettingsFile(wxString::FromUTF8(sFile));
        m_pFrame = new tcTestFrame("wqTerm", wxPoint(10, 10), wxSize(780, 585));
        // As the program shows its main window: under a window manager the
        // first layout would otherwise run at the toolkit's placeholder size.
        tSizeNativeWindowBeforeFirstShow(m_pFrame);
        m_pFrame->Show();
        qtest::PumpEvents(20);
        return m_pFrame;
    }
    void CloseFrame()
    {
        if (m_pFrame && tFrameWindow() == m_pFrame)
            delete m_pFrame;
        m_pFrame = nullptr;
        qtest::PumpEvents(10);
    }
    // Runs the frame's queued events, and those they queue.
    void RunPending()
    {
        for (int i = 0; i < 3 && m_pFrame && tFrameWindow(); ++i)
            wxTheApp->ProcessPendingEvents();
    }
    std::string Log()
    {
        vkLogDone();
        m_bLogOpen = false;
        return qtest::ReadFile(m_sLog);
    }

    std::string m_sDir;
    std::string m_sLog;
    bool m_bLogOpen = false;
    tcTestFrame* m_pFrame = nullptr;
};

// A frame test whose program sees only the IO types the test registers in
// m_Registry; afterwards any open document is closed without questions and
// the prompt layer is reset.
class tcRegistryFrameTest : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        if (IsSkipped())
            return;
        m_pOldRegistry = g_pIORegistry;
        g_pIORegistry = &m_Registry;
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            if (m_pFrame && g_App.GetCurrentDoc())
            {
                tPromptSetNoUserInteraction(true);
                m_pFrame->TryCloseCurrentDocument();
            }
            CloseFrame();
            g_pIORegistry = m_pOldRegistry;
            tPromptSetAnswerer({});
            tPromptSetFileAnswerer({});
            tPromptSetNoUserInteraction(false);
        }
        tcFrameTest::TearDown();
    }
    tcIORegistry m_Registry;
    tcIORegistry* m_pOldRegistry = nullptr;
};
