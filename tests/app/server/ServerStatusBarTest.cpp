// The program's window says what the document server does: the status bar
// and the preview's status block follow Tools > Start and Stop at once, and
// a second Start says that the server runs and where.
#include "../../support/vkFrameFixture.h"
#include "vkServerFixture.h"

#include "server/vkDocumentServer.h"
#include "foundation/vkPrompt.h"
#include "services/vkFrameCommands.h"
#include "services/vkFrameFace.h"
#include "settings/vkOptions.h"

#include <wx/dialog.h>
#include <wx/statusbr.h>

#include <functional>
#include <string>

using namespace qserver;

namespace
{
class ServerStatusBar : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        if (IsSkipped())
            return;
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"Port", L"0");
        m_pOldStatus = g_pfServerStatusText;
        g_pfServerStatusText = &GetDADoraviStatus;
        tServerManagerInit();
        // Without a user the settings dialog is left out and messages go
        // to the log.
        tPromptSetNoUserInteraction(true);
        g_App.SetNoUserInteraction(true);
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            tStopVantorServer();
            g_pfServerStatusText = m_pOldStatus;
            g_App.SetNoUserInteraction(false);
        }
        tcFrameTest::TearDown();
    }
    std::wstring (*m_pOldStatus)() = nullptr;
};
} // namespace

TEST_F(ServerStatusBar, StartAndStopShowInTheStatusBarAtOnceAndASecondStartSaysWhereItRuns)
{
    CFrameWindow* pFrame = OpenFrame();
    qtest::PumpEvents(50);
    wxStatusBar* pBar = pFrame->GetStatusBar();
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->GetStatusText(2).Find("Server Running"), wxNOT_FOUND);

    tServerStart();
    ASSERT_TRUE(tServerRunning());
    const unsigned nPort = tServerPort();
    ASSERT_NE(nPort, 0u);
    // No event needs to come first; the start page serves nothing.
    EXPECT_EQ(pBar->GetStatusText(2).ToStdWstring(),
              L"Server Running (Port " + std::to_wstring(nPort) + L"), no document open");

    tServerStart();
    EXPECT_TRUE(tServerRunning());
    EXPECT_EQ(tServerPort(), nPort);
    EXPECT_NE(Log().find("MSG:INFO:The server is running already, on port " + std::to_string(nPort) +
                         " (http://127.0.0.1:" + std::to_string(nPort) + "/)"),
              std::string::npos)
        << Log();

    tServerStop();
    EXPECT_FALSE(tServerRunning());
    EXPECT_EQ(pBar->GetStatusText(2).Find("Server Running"), wxNOT_FOUND) << pBar->GetStatusText(2);
    const std::map<std::wstring, std::wstring> status = tGetServerStatusInfoMap();
    ASSERT_TRUE(status.count(L"DocumentServer"));
    EXPECT_EQ(status.at(L"DocumentServer"), L"stopped");

    // The main menu's Quick-Start and Stop show at once as well.
    tStartVantorServer(false);
    ASSERT_TRUE(tServerRunning());
    EXPECT_EQ(pBar->GetStatusText(2).ToStdWstring(),
              L"Server Running (Port " + std::to_wstring(tServerPort()) + L"), no document open");
    tStopVantorServer();
    EXPECT_EQ(pBar->GetStatusText(2).Find("Server Running"), wxNOT_FOUND) << pBar->GetStatusText(2);
}

// What the bar says in each state the window can be in, read back after the
// refresh the frame's timer makes. With a document the bar puts the word
// count before the server's part.
TEST_F(ServerStatusBar, SaysWhetherADocumentIsServed)
{
    CFrameWindow* pFrame = OpenFrame();
    wxStatusBar* pBar = pFrame->GetStatusBar();
    ASSERT_NE(pBar, nullptr);
    tcServedTermbase tb;
    tb.AddEntry(tb.pEnglish, L"word", {L"mot"});
    tStartVantorServer(false);
    ASSERT_TRUE(tServerRunning());
    const std::wstring sRunning = L"Server Running (Port " + std::to_wstring(tServerPort()) + L")";
    const std::wstring sNoDoc = sRunning + L", no document open";
    auto fEndsWith = [&](const std::wstring& sEnd) {
        pFrame->UpdateStatusBar2();
        const std::wstring s = pBar->GetStatusText(2).ToStdWstring();
        return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
    };

    struct tsStep
    {
        const char* sWhat;
        std::function<void()> fDo;
        std::wstring sEnd;
    } aSteps[] = {
        {"start page", [] {}, sNoDoc},
        {"document served",
         [&] {
             g_App.AppSetDoc(tb.pDoc.get());
             tServerAttachDocument(tb.pDoc.get());
         },
         sRunning},
        // Being closed: still the current document, no longer served.
        {"document detached", [&] { tServerDetachDocument(tb.pDoc.get()); }, sNoDoc},
        {"served again", [&] { tServerAttachDocument(tb.pDoc.get()); }, sRunning},
    };
    for (const tsStep& step : aSteps)
    {
        step.fDo();
        EXPECT_TRUE(fEndsWith(step.sEnd)) << step.sWhat << ": " << pBar->GetStatusText(2);
    }
    tStopVantorServer();
    EXPECT_TRUE(qtest::PumpUntil([&] { return pBar->GetStatusText(2).Find("Server Running") == wxNOT_FOUND; }, 3000))
        << pBar->GetStatusText(2);

    tServerDetachDocument(tb.pDoc.get());
    g_App.AppSetDoc(nullptr);
    CloseFrame();
}

// Started for the open document, the server stops when File/Close closes
// it, says so, and serves the next document only once it is started again.
TEST_F(ServerStatusBar, TheServerStopsWithItsDocumentAndServesTheNextOnlyWhenStartedAgain)
{
    CFrameWindow* pFrame = OpenFrame();
    wxStatusBar* pBar = pFrame->GetStatusBar();
    ASSERT_NE(pBar, nullptr);
    // The new termbase's question about its languages.
    tPromptSetDialogDriver([](wxDialog* p) {
        if (p->IsModal())
            p->EndModal(wxID_OK);
    });
    pFrame->DoFileNew();
    ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    tStartVantorServer(false);
    ASSERT_TRUE(tServerRunning());
    // Nothing unsaved to keep before the close.
    g_App.GetCurrentDoc()->ClearDirty();
    tPostUICommand(ID_FILE_CLOSE);
    qtest::PumpUntil([] { return g_App.GetCurrentDoc() == nullptr; }, 5000);
    ASSERT_EQ(nullptr, g_App.GetCurrentDoc());
    EXPECT_FALSE(tServerRunning());
    EXPECT_NE(wxNOT_FOUND, pBar->GetStatusText(0).Find("document server has stopped")) << pBar->GetStatusText(0);
    pFrame->DoFileNew();
    ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    EXPECT_FALSE(tServerRunning()) << "the next document is served only when the user starts the server";
    pFrame->UpdateStatusBar2();
    EXPECT_EQ(wxNOT_FOUND, pBar->GetStatusText(2).Find("Server Running")) << pBar->GetStatusText(2);
    tStartVantorServer(false);
    EXPECT_TRUE(tServerRunning());
    pFrame->TryCloseCurrentDocument();
    tPromptSetDialogDriver(nullptr);
}
