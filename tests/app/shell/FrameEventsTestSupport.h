// A real main frame for the frame's event tests: own settings file and log,
// an injected stopwatch clock, timers stopped so that the test ticks itself.
#pragma once

#include "vkTestSupport.h"
#include "vkSectionFaceDouble.h"

#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "services/vkSectionFace.h"
#include "shell/KelvoniLexFrm.h"
#include "shell/vkAppEvents.h"
#include "services/vkFrameCommands.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/statusbr.h>

#include <string>

namespace qframe
{
inline int64_t g_nNowMs = 1000000;
inline int64_t tTestClock() { return g_nNowMs; }

// A data source that only counts its idle calls.
class tcIdleIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "idle.test"; }
    bool ProcessUserIdle() override
    {
        ++m_nCalls;
        return m_bAnswer;
    }
    int m_nCalls = 0;
    bool m_bAnswer = true;
};

// The frame, with the title writes counted.
class tcCountingFrame : public CFrameWindow
{
public:
    tcCountingFrame() : CFrameWindow("test", wxDefaultPosition, wxSize(640, 480)) {}
    void SetTitle(const wxString& sTitle) override
    {
        ++m_nTitleWrites;
        if (!wxIsMainThread())
            m_bTitleOffThread = true;
        CFrameWindow::SetTitle(sTitle);
    }
    // The test display has no window manager to maximise windows.
    bool IsMaximized() const override { return m_bMaximized; }
    // The backup itself is another unit's; here it always succeeds.
    bool CreateAutoBackup(bool) override
    {
        m_sTransientStatus = tLocText("BACKUP_CREATED_SUCCESSFULLY");
        m_nTransientStatusMs = 60000;
        return true;
    }
    // The test's own selected section window; null for none.
    tiSectionFace* GetSelectedSectionFace() override { return m_pSelectedSection; }
    unsigned m_nTitleWrites = 0;
    bool m_bTitleOffThread = false;
    bool m_bMaximized = false;
    tiSectionFace* m_pSelectedSection = nullptr;
};

// Forgets the application context's last user activity, as before any user
// event in a context that does not stamp its creation.
struct tcActivityAccess : tcVantorAppContext
{
    static void Unset() { g_App.*(&tcActivityAccess::m_LastActivity) = wxDateTime(); }
};

// Runs the deferred destruction of closed windows.
inline void tDeletePending()
{
    qtest::PumpEvents(20);
    if (wxTheApp)
        wxTheApp->ProcessIdle();
}

class FrameFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        m_sDir = qtest::MakeTempDir("frame");
        m_sLog = m_sDir + "/frame.log";
        vkLogInit(tFromUTF8(m_sLog).c_str());
        tCreateSettingsFile(tFromUTF8(m_sDir + "/settings.ini"));
        g_nNowMs = 1000000;
        tcStopWatch::SetClock(&tTestClock);
        g_Options = COptions();
        m_pFrame = new tcCountingFrame;
        StopTimers();
    }
    void TearDown() override
    {
        if (!qtest::HaveGui())
            return;
        tPromptSetAnswerer({});
        tPromptSetNoUserInteraction(false);
        if (tFrameWindow())
        {
            g_App.AppSetDoc(nullptr);
            // Deleted at once: a deferred Destroy would leave the frame
            // registered for the next test.
            delete tFrameWindow();
        }
        qtest::PumpEvents(20);
        g_App.AppSetIO(nullptr);
        g_App.AppSetDoc(nullptr);
        g_App.AppSetDoc(nullptr);
        if (m_bDeleteDocHandler)
            Evt_DeleteDoc.RemoveHandler(this);
        m_bDeleteDocHandler = false;
        delete m_pDoc;
        m_pDoc = nullptr;
        g_bLoadAllInProgress = false;
        g_bLowPowerMode = false;
        g_PowerStatus = tcPowerStatus();
        tcStopWatch::SetClock(nullptr);
        tDeleteSettingsFile();
        vkLogDone();
    }
    void StopTimers()
    {
        // Not parked either: a stopped frame timer stays stopped.
        m_pFrame->m_bFrameTimerParked = false;
        m_pFrame->m_FrameTimer.Stop();
        m_pFrame->m_TimerQ.Stop();
        m_pFrame->m_UserIdleTimer.Stop();
    }
    // A current document, known to the frame and the application context.
    bool m_bDeleteDocHandler = false;
    tcDocument* OpenDoc()
    {
        m_pDoc = new tcDocument;
        // Closing the frame deletes its current document; the fixture then
        // must not delete it again.
        if (!m_bDeleteDocHandler)
            Evt_DeleteDoc.AddHandler(this, [](tcEvent*, void* pContext, void*, void* pDoc) {
            auto* pFixture = static_cast<FrameFixture*>(pContext);
            if (pDoc == pFixture->m_pDoc)
                pFixture->m_pDoc = nullptr;
        });
        m_bDeleteDocHandler = true;
        g_App.AppSetDoc(m_pDoc);
        g_App.AppSetDoc(m_pDoc);
        return m_pDoc;
    }
    std::string Field(int n) { return m_pFrame->m_pStatusBar->GetStatusText(n).ToStdString(wxConvUTF8); }
    std::string Title() { return m_pFrame->GetTitle().ToStdString(wxConvUTF8); }
    // The log is flushed line by line.
    std::string Log() { return qtest::ReadFile(m_sLog); }
    // Advances the clock by one frame-timer interval and ticks.
    void Tick(int nMs = -1)
    {
        g_nNowMs += nMs < 0 ? CFrameWindow::FrameTimerInterval() : nMs;
        m_pFrame->FrmTimerTick();
    }

    std::string m_sDir;
    std::string m_sLog;
    tcCountingFrame* m_pFrame = nullptr;
    tcDocument* m_pDoc = nullptr;
};
}
