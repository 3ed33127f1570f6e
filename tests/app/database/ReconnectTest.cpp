/*
 * Drives the database reconnect loop through a source whose Connect can be told to fail, and
 * checks what is left afterwards: the connection, the document state, the log and the exit
 * request. The reconnect is entered directly with ODBC_HANDLE_RECONNECT or comes from inside
 * LoadSchema when the link has been cut. A wait ends by a connection that succeeds, by Cancel in
 * the progress dialog, or by SIGTERM. The prompt flag, stress hooks, exit request, current
 * document and signal handler are shared by the whole process, so a test that changes one puts it
 * back before it ends.
 */
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "services/vkServiceHooks.h"
#include "services/vkAssertReports.h"
#include "services/vkTerminationSignal.h"

#include "../../support/vkEnglishCatalogue.h"
#include "../../support/vkLogCapture.h"
#include "../../support/vkPressButton.h"
#include "../../support/vkScreenshot.h"
#include "../../support/vkTestSupport.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkDbBackends.h"
#include "../../support/vkFrameFaceDouble.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/app.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <csignal>

using namespace qtest;

namespace
{
// A source whose connection step fails a given number of times first.
class tcFlakySource : public tcODBC
{
public:
    bool Connect(bool bSilent) override
    {
        // Counted before the decision, so the number includes the attempt now running: with
        // m_nFailures = 3, attempts 1 to 3 fail and attempt 4 reaches the real Connect.
        ++m_nAttempts;
        EXPECT_TRUE(bSilent) << "a reconnect asks nothing";
        if (m_nFailures < 0 || m_nAttempts <= m_nFailures)
        {
            if (m_sRefusing.empty())
                return false;
            // A server that refuses the connection, as a stopped one does.
            const wxString sWas = m_sDataSourceName;
            // The real Connect reads its target from this member, so the refusing address is
            // swapped in for one call. The old value must be back before returning, or the attempt
            // meant to succeed would go to the refusing server too.
            m_sDataSourceName = m_sRefusing;
            tcODBC::Connect(bSilent);
            m_sDataSourceName = sWas;
            return false;
        }
        return tcODBC::Connect(bSilent);
    }
    // Number of leading attempts that fail; 0 lets the first one through, and a negative value
    // makes every attempt fail.
    int m_nFailures = 0;
    // Connection string used for the failing attempts. When empty, they return false without
    // calling the driver at all.
    wxString m_sRefusing;
    int m_nAttempts = 0;
};

// Joins the process ID and a running number, as in rc4711_1_ and then rc4711_2_, so that tests and
// test processes sharing one database do not meet each other's tables.
std::wstring tReconnectPrefix()
{
    static int s_n = 0;
    return L"rc" + std::to_wstring(getpid()) + L"_" + std::to_wstring(++s_n) + L"_";
}

// Creates the tables with a document row under the prefix.
void tCreateDatabase(const tsDbConnectInfo& info, const std::wstring& sPrefix)
{
    tcODBC s;
    s.m_sDataSourceName = info.sConnectionString;
    s.m_sTablePrefix = sPrefix;
    s.m_nNumThreads = 0;
    RememberDbLogon(s, info);
    // A failing ASSERT returns from this helper only, not from the test that called it.
    ASSERT_TRUE(s.Connect(true));
    ASSERT_TRUE(s.SetupTables());
    s.OpenTables(true);
    ASSERT_TRUE(s.CreateTables());
    // The 3.1 is the schema version that the PostgreSQL test expects in m_fSchemaVersion after
    // LoadSchema.
    ASSERT_TRUE(s.m_pDocumentTable->InsertRow("????????", 1, L"Doc", L"", L"", L"", L"", 3.1, L""));
    // The tests read through a connection of their own, which sees the row only once it is
    // committed.
    ASSERT_TRUE(s.m_pDb->CommitTrans());
}

// Sets the fields without connecting, so the first Connect is left to the reconnect loop or to the
// test. The one thread set here is why a test expects exactly one worker tree table.
void tPoint(tcFlakySource& s, const tsDbConnectInfo& info, const std::wstring& sPrefix)
{
    s.m_sDataSourceName = info.sConnectionString;
    s.m_sTablePrefix = sPrefix;
    s.m_nNumThreads = 1;
    RememberDbLogon(s, info);
}

// The stress tests' hooks for the test's scope: running, with a pause
// counter that records its highest value.
struct tcStressPause
{
    tcStressPause()
    {
        // The SQL log of stress runs goes into the working folder: the
        // test's own.
        m_sOldFolder = wxGetCwd();
        // ADD_FAILURE is used because the ASSERT macros return from the function, which a
        // constructor does not allow.
        if (!wxSetWorkingDirectory(wxString::FromUTF8(qtest::MakeTempDir("reconnect-stress"))))
            ADD_FAILURE() << "no temporary folder";
        tsStressTestHooks hooks;
        hooks.fRunning = [] { return true; };
        // The hook keeps a pointer to this object, so the object must stay where it is until its
        // destructor takes the hook out. Steps of +1 and -1 bring the counter back to 0 while the
        // highest value stays at 1.
        hooks.fPause = [this](int n) {
            m_nCounter += n;
            m_nHighest = std::max(m_nHighest, m_nCounter);
        };
        tServiceHooks().StressTests = hooks;
    }
    ~tcStressPause()
    {
        // Puts default hooks in place, not the ones found at construction, so these scopes cannot
        // be nested.
        tServiceHooks().StressTests = tsStressTestHooks();
        wxSetWorkingDirectory(m_sOldFolder);
    }
    wxString m_sOldFolder;
    int m_nCounter = 0;
    int m_nHighest = 0;
};
}

TEST(Reconnect, AConnectionFailingThreeTimesComesBackOnTheFourthAttemptWithTheDocumentStateKept)
{
    tsDbConnectInfo info;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, nullptr));
    const std::wstring sPrefix = tReconnectPrefix();
    tCreateDatabase(info, sPrefix);
    tcFlakySource s;
    tPoint(s, info, sPrefix);
    s.m_nFailures = 3;
    // The null entries only mark that the maps survive: their sizes are compared after the
    // reconnect. They are cleared at the end of the test, before the source is destroyed.
    s.m_mapLoadedEntries[5] = nullptr;
    s.m_mapCheckedOut[9] = nullptr;
    s.m_dtDocumentModified = wxDateTime(1, wxDateTime::Feb, 2025, 10, 0, 0);
    s.m_bDocLockHeld = true;
    // Nothing listens on port 1 of the loopback.
    s.m_sRefusing = L"DRIVER=QuarnPostgreSQL;Server=127.0.0.1;Port=1;Database=quarn";
    tcStressPause pause;
    const bool bWasNoUser = tPromptNoUserInteraction();
    // With no user to ask, the loop must come back by itself; the earlier setting is restored
    // right after the call.
    tPromptSetNoUserInteraction(true);
    bool bBack = false;
    const std::string sLog = tCaptureLog([&] { bBack = ODBC_HANDLE_RECONNECT(&s); });
    EXPECT_TRUE(bBack);
    tPromptSetNoUserInteraction(bWasNoUser);
    auto fCount = [&](const std::string& sText) {
        size_t n = 0;
        // Moves on by one character after a hit, so a text logged twice gives 2 and fails the
        // check for a single message.
        for (size_t i = sLog.find(sText); i != std::string::npos; i = sLog.find(sText, i + 1))
            ++n;
        return n;
    };
    // Said once each: the loss, and the return; the refusals in between are
    // no warnings of their own.
    EXPECT_EQ(fCount("The connection to the database was lost; trying to reconnect"), 1u) << sLog;
    EXPECT_EQ(fCount("The connection to the database is back after"), 1u) << sLog;
    EXPECT_EQ(fCount("Could not access the DSN"), 0u) << "an outage is no wrong log-on: " << sLog;
    EXPECT_EQ(s.m_nAttempts, 4) << "three failures, each followed by a dot and a pause";
    ASSERT_TRUE(s.m_pDb);
    EXPECT_TRUE(s.m_pTreeTable && s.m_pTreeTable->IsOpen());
    EXPECT_EQ(s.m_apWorkerTreeTables.size(), 1u);
    EXPECT_EQ(s.m_mapLoadedEntries.size(), 1u);
    EXPECT_EQ(s.m_mapCheckedOut.size(), 1u);
    EXPECT_EQ(s.m_dtDocumentModified, wxDateTime(1, wxDateTime::Feb, 2025, 10, 0, 0));
    EXPECT_TRUE(s.m_bDocLockHeld);
    // The pause is raised once for the whole outage. Raising it again for each of the three
    // failures would show here as a higher value.
    EXPECT_EQ(pause.m_nHighest, 1);
    EXPECT_EQ(pause.m_nCounter, 0) << "the pause counter is back";
    EXPECT_FALSE(tODBCReconnectRunning());
    EXPECT_FALSE(tODBCExitRequested());
    s.m_mapLoadedEntries.clear();
    s.m_mapCheckedOut.clear();
}

TEST(Reconnect, AKilledPostgreSQLBackendDuringTheSchemaReadIsReplacedAndTheReadRepeated)
{
    tsDbConnectInfo info;
    std::string sWhy;
    if (!BackendConnectInfo(BACKEND_POSTGRESQL, info, &sWhy))
        GTEST_SKIP() << "PostgreSQL server not available: " << sWhy;
    const std::wstring sPrefix = tReconnectPrefix();
    tCreateDatabase(info, sPrefix);
    tcFlakySource s;
    tPoint(s, info, sPrefix);
    // The qualified call bypasses the override, so this first connection is not counted as an
    // attempt.
    ASSERT_TRUE(s.tcODBC::Connect(true));
    ASSERT_TRUE(s.SetupTables());
    ASSERT_TRUE(s.OpenTables(false));
    tcDbConnection* pOld = s.m_pDb;
    int32_t nPid = 0;
    // Asks the connection for its own server process, so that exactly this session is ended below,
    // over another connection.
    ASSERT_TRUE(pOld->ExecSql(L"SELECT pg_backend_pid()"));
    ASSERT_TRUE(pOld->GetNext());
    ASSERT_TRUE(pOld->GetDataInt(1, nPid));
    pOld->CommitTrans();
    std::string sOut;
    ASSERT_EQ(SharedPostgreSQL(nullptr)->Query("SELECT pg_terminate_backend(" + std::to_string(nPid) + ")", &sOut), 0);
    // pg_terminate_backend only sends the signal and returns, so the server process gets a moment
    // to go before the next read.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const bool bWasNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(true);
    const int nBefore = s.m_nAttempts;
    // No reconnect is called here: LoadSchema has to notice the dead link, reconnect and repeat
    // its read. As m_nFailures is 0, the first attempt succeeds, hence the difference of 1 below.
    EXPECT_TRUE(s.LoadSchema());
    tPromptSetNoUserInteraction(bWasNoUser);
    EXPECT_EQ(s.m_nAttempts - nBefore, 1) << "one reconnect";
    ASSERT_TRUE(s.m_pDb);
    EXPECT_FALSE(s.m_pDb->IsConnectionLost());
    EXPECT_NEAR(s.m_fSchemaVersion, 3.1f, 1e-5);
    EXPECT_TRUE(s.m_pDb->ExecSql(L"SELECT 1"));
}

TEST(Reconnect, CancelWritesTheBackupUnderTheHeldLockSavesAnErrorLogAndAsksToExit)
{
    if (!HaveGui())
        GTEST_SKIP() << "needs a display";
    LoadEnglishCatalogueOnce();
    // A text equal to its own key means the key has no translation loaded; the catalogue is then
    // read from the build folder, since the dialog's English wording is compared below.
    if (tLocText("ODBC_RECONNECTING") == L"ODBC_RECONNECTING")
        g_LocEngine.LoadLocStrings(wxString::FromUTF8(QUARN_BIN_DIR "/English.lang").wc_str(), true, false);
    tcDocument doc;
    doc.CreateDoc(L"Terminology");
    tcDocument* pOldDoc = tApp()->GetCurrentDoc();
    tApp()->AppSetDoc(&doc);
    int nPlain = 0, nUnderLock = 0;
    tcFrameFaceDouble frame;
    frame.fnCreateAutoBackup = [&](bool bWriteLockHeld) {
        // Sorts the backup calls by the argument they get, so the test can tell a backup under the
        // held lock from a plain one.
        ++(bWriteLockHeld ? nUnderLock : nPlain);
        return true;
    };
    tODBCResetExitRequest();
    tcFlakySource s;
    s.m_sDataSourceName = L"unreachable";
    s.m_sTablePrefix = L"wq_";
    s.m_nFailures = -1;
    // No attempt ever succeeds, so only Cancel can end this wait.
    tcStressPause pause;
    const bool bWasNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);

    // The user clicks Cancel while the dialog waits.
    wxString sTitle, sMessage;
    bool bClicked = false;
    wxTimer timer;
    // Runs while ODBC_HANDLE_RECONNECT is still on the stack, and works on the test's locals by
    // reference; the timer is therefore stopped before they go out of scope.
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* p : wxTopLevelWindows)
            // Only once the loop has tried, so a slow start cannot cancel first.
            if (auto* pDialog = dynamic_cast<wxGenericProgressDialog*>(p);
                pDialog && pDialog->IsShown() && !bClicked && s.m_nAttempts >= 1)
            {
                sTitle = pDialog->GetTitle();
                sMessage = pDialog->GetMessage();
                if (const char* sDir = getenv("QUARN_SCREENSHOT_DIR"))
                    SaveScreenshot((std::string(sDir) + "/reconnect-dialog.png").c_str());
                // Set before the press, so that a timer event arriving during it cannot press a
                // second time. Title and message are read earlier, while the dialog is certainly
                // still there.
                bClicked = true;
                PressButton(pDialog, wxID_CANCEL);
            }
    });
    timer.Start(200);
    bool bReconnected = true;
    {
        // Held across the whole reconnect, as by a caller that is changing the document. The block
        // releases it before the document is deleted.
        tcReadersWriterWriteLock lock(doc.GetReadersWriter());
        bReconnected = ODBC_HANDLE_RECONNECT(&s);
    }
    timer.Stop();
    tPromptSetNoUserInteraction(bWasNoUser);
    EXPECT_TRUE(bClicked);
    EXPECT_FALSE(bReconnected);
    EXPECT_GE(s.m_nAttempts, 1);
    EXPECT_EQ(nUnderLock, 1) << "the write lock was held: the backup must not take it again";
    EXPECT_EQ(nPlain, 0);
    EXPECT_TRUE(tODBCExitRequested());
    EXPECT_EQ(pause.m_nCounter, 0);
    EXPECT_EQ(sTitle, L"Reconnecting to the database");
    EXPECT_TRUE(sMessage.Contains(L"connection to the database was lost"));
    EXPECT_EQ(s.m_pDb, nullptr) << "no table objects and no connection are left";
    EXPECT_EQ(s.m_pTreeTable, nullptr);
    tODBCResetExitRequest();
    // The earlier document becomes current again before this one is deleted, so the application is
    // not left pointing at it.
    tApp()->AppSetDoc(pOldDoc);
    doc.DeleteDoc();
}

namespace
{
int g_nHandedOn = 0;
void tStandInToolkitHandler(int) { ++g_nHandedOn; }
}

// A program without a user that loses its database waits in the reconnect
// loop, where its event loop never turns: a SIGTERM (a log-out, a shut-down)
// ends the wait as Cancel does, and reaches the toolkit's handler too.
TEST(Reconnect, ASignalToEndTheProgramEndsTheWaitWithTheBackupAndTheExitRequest)
{
    struct tcSignalledSource : public tcFlakySource
    {
        bool Connect(bool bSilent) override
        {
            // The base class counts the attempt only afterwards, so a value of 1 means the second
            // call: the first fails normally, the second raises the signal and then fails too. The
            // limit of 3 below leaves room for one more attempt.
            if (m_nAttempts == 1)
                std::raise(SIGTERM);
            return tcFlakySource::Connect(bSilent);
        }
    };
    struct sigaction standIn = {}, old = {};
    standIn.sa_handler = &tStandInToolkitHandler;
    ASSERT_EQ(sigaction(SIGTERM, &standIn, &old), 0);
    tWatchTerminationSignals();
    tODBCResetExitRequest();
    tsDbConnectInfo info;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, nullptr));
    const std::wstring sPrefix = tReconnectPrefix();
    tCreateDatabase(info, sPrefix);
    tcSignalledSource s;
    tPoint(s, info, sPrefix);
    // Back after many attempts: a wait that ignores the signal ends too.
    s.m_nFailures = 8;
    tcStressPause pause;
    const bool bWasNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(true);
    bool bBack = true;
    const std::string sLog = tCaptureLog([&] { bBack = ODBC_HANDLE_RECONNECT(&s); });
    tPromptSetNoUserInteraction(bWasNoUser);
    EXPECT_FALSE(bBack) << sLog;
    EXPECT_LE(s.m_nAttempts, 3) << "the wait went on after the signal";
    EXPECT_TRUE(tODBCExitRequested());
    EXPECT_NE(sLog.find("asked to end: no further reconnect"), std::string::npos) << sLog;
    EXPECT_EQ(g_nHandedOn, 1) << "the toolkit's handler acts on the signal once the loop turns";
    EXPECT_EQ(pause.m_nCounter, 0);
    tODBCResetExitRequest();
    // The noted signal outlives this test unless it is forgotten, and would then end a later
    // reconnect as well.
    tForgetTerminationRequest();
    sigaction(SIGTERM, &old, nullptr);
}

TEST(Reconnect, AnOrdinaryFailureNeverOpensTheLoop)
{
    tsDbConnectInfo info;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, nullptr));
    tcFlakySource s;
    tPoint(s, info, tReconnectPrefix());
    ASSERT_TRUE(s.tcODBC::Connect(true));
    ASSERT_TRUE(s.SetupTables());
    // No tables under this prefix: the schema read fails without a lost link.
    const int nBefore = s.m_nAttempts;
    EXPECT_FALSE(s.LoadSchema());
    // A reconnect would have raised the count, and with m_nFailures at 0 it would even have
    // succeeded; an unchanged count shows that the loop was not entered.
    EXPECT_EQ(s.m_nAttempts, nBefore);
    EXPECT_FALSE(s.m_pDb->IsConnectionLost());
}

// Unlike the test that presses the button by code, this one sends real pointer events, so the
// dialog must also be able to receive input while the loop waits.
TEST(Reconnect, AClickOnCancelEndsTheWaitWithTheBackupAndTheExitRequest)
{
    if (!HaveGui())
        GTEST_SKIP() << "needs a display";
    LoadEnglishCatalogueOnce();
    tcDocument doc;
    doc.CreateDoc(L"Terminology");
    tcDocument* pOldDoc = tApp()->GetCurrentDoc();
    tApp()->AppSetDoc(&doc);
    int nPlain = 0, nUnderLock = 0;
    tcFrameFaceDouble frame;
    frame.fnCreateAutoBackup = [&](bool bWriteLockHeld) {
        ++(bWriteLockHeld ? nUnderLock : nPlain);
        return true;
    };
    tODBCResetExitRequest();
    tcFlakySource s;
    s.m_sDataSourceName = L"unreachable";
    s.m_sTablePrefix = L"wq_";
    s.m_nFailures = -1;
    const bool bWasNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(false);

    // The pointer moves onto Cancel and clicks, as a user would.
    bool bClicked = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* p : wxTopLevelWindows)
            if (auto* pDialog = dynamic_cast<wxGenericProgressDialog*>(p);
                pDialog && pDialog->IsShown() && !bClicked && s.m_nAttempts >= 1)
            {
                wxWindow* pCancel = pDialog->FindWindow(wxID_CANCEL);
                // Returning with bClicked still false lets the next timer tick try again once the
                // button is on the screen.
                if (!pCancel || !pCancel->IsShownOnScreen())
                    return;
                bClicked = true;
                wxUIActionSimulator sim;
                // Aims at the middle of the button in screen coordinates: at (400, 300) with a
                // size of 80 by 24, the click lands on (440, 312).
                sim.MouseMove(pCancel->GetScreenRect().GetPosition() + wxPoint(pCancel->GetSize().x / 2, pCancel->GetSize().y / 2));
                sim.MouseClick();
            }
    });
    timer.Start(700);
    bool bReconnected = true;
    {
        tcReadersWriterWriteLock lock(doc.GetReadersWriter());
        bReconnected = ODBC_HANDLE_RECONNECT(&s);
    }
    timer.Stop();
    tPromptSetNoUserInteraction(bWasNoUser);
    EXPECT_TRUE(bClicked);
    EXPECT_FALSE(bReconnected);
    EXPECT_GE(s.m_nAttempts, 1);
    EXPECT_EQ(nUnderLock, 1);
    EXPECT_EQ(nPlain, 0);
    EXPECT_TRUE(tODBCExitRequested());
    EXPECT_FALSE(tODBCReconnectRunning());
    tODBCResetExitRequest();
    tApp()->AppSetDoc(pOldDoc);
    doc.DeleteDoc();
}
