#include "database/vkODBCReconnect.h"

#include "database/vkODBC.h"
#include "database/vkDbConnection.h"

#include "dbcache/tcDbTable.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "services/vkFatalIOStop.h"
#include "services/vkAssertReports.h"
#include "services/vkLoggableSource.h"
#include "services/vkStoreOutage.h"
#include "services/vkTerminationSignal.h"

#include <wx/app.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
int g_nReconnectDepth = 0;
bool g_bExitRequested = false;
// Whether the user was told of the outage going on now.

// A key without a text gives an empty text, not the key.
std::wstring tTextOrEmpty(const char* sKey)
{
    const std::wstring s = tLocText(sKey);
    return s == std::wstring(sKey, sKey + strlen(sKey)) ? std::wstring() : s;
}

// Holds off idle work, timers and the stress tests for the loop's run.
class tcReconnectScope
{
public:
    tcReconnectScope() : m_bStress(tStressTestsRunning())
    {
        ++g_nReconnectDepth;
        if (m_bStress)
            tStressTestPause(+1);
        if (tApp())
            tApp()->PreventBackgroundProcess();
    }
    ~tcReconnectScope()
    {
        if (tApp())
            tApp()->AllowBackgroundProcess();
        if (m_bStress)
            tStressTestPause(-1);
        --g_nReconnectDepth;
    }
    tcReconnectScope(const tcReconnectScope&) = delete;
    tcReconnectScope& operator=(const tcReconnectScope&) = delete;

private:
    bool m_bStress;
};

// The interrupted operation may hold the document's write lock, which is
// not re-entrant: the backup then runs under that lock.
void tWriteBackup()
{
    tWriteAutomaticBackup(tApp() ? tApp()->GetCurrentDoc() : nullptr);
}
}

bool tODBCReconnectRunning() { return g_nReconnectDepth > 0; }
bool tODBCExitRequested() { return g_bExitRequested; }
void tODBCResetExitRequest()
{
    g_bExitRequested = false;
    tResetDbOutageSaid();
}

bool tODBCHandleReconnect(tcODBC* pSource, const char* sFile, int nLine)
{
    tcReconnectScope scope;
    tcDebugInfo di("HandleReconnect");
    vkLog(L"Handling ODBC reconnect in file [%S] at line [%d]", sFile ? sFile : "", nLine);
    // A connection lost within an attempt fails that attempt: the loop
    // running it tries again, not a second loop inside it.
    if (pSource && pSource->m_bReconnecting)
    {
        vkLog(L"%s", L"The connection was lost during the reconnect attempt");
        return false;
    }
    // The user gave up once and the program is ending: no second dialog.
    if (g_bExitRequested)
    {
        vkLog(L"The program is terminating; no further reconnect");
        return false;
    }

    std::unique_ptr<tcProgressDialog> pProgress;
    wxGenericProgressDialog* pDialog = nullptr;
    if (tPromptMayShowProgress())
    {
        pProgress = std::make_unique<tcProgressDialog>();
        // The placeholder fixes the dialog's size before the real message.
        pProgress->Init(tTextOrEmpty("ODBC_RECONNECTING"), std::wstring(10, L'\n') + std::wstring(172, L' '), 100,
                        PROGRESS_APP_MODAL | PROGRESS_AUTO_HIDE | PROGRESS_SMOOTH | PROGRESS_CAN_ABORT |
                            PROGRESS_ELAPSED_TIME);
        pDialog = pProgress->GetDialog();
        if (pDialog)
            pDialog->Pulse(tTextOrEmpty("ODBC_RECONNECTMSG"));
    }
    const std::wstring sWaiting = tTextOrEmpty("ODBC_RECONNECTMSG");
    wxStopWatch watch;
    // The outage began with the call that found the connection lost, which
    // may itself have waited long before it failed.
    const auto tNow = std::chrono::steady_clock::now();
    auto tLost = tNow;
    if (pSource && pSource->m_pDb && pSource->m_pDb->IsConnectionLost() &&
        pSource->m_pDb->LostSince().time_since_epoch().count() && pSource->m_pDb->LostSince() < tNow)
        tLost = pSource->m_pDb->LostSince();
    // Whoever would wait for the database meanwhile (a client's request to
    // the document server) hears of the wait at once.
    tcStoreOutageScope outage(tLost);
    // The unsaved edits go into the recovery folder once the outage is
    // said: the program may not live to see the database again.
    bool bKept = false;
    auto fSayLost = [&]() {
        tSayDbConnectionLost();
        if (!bKept && pSource)
            pSource->WriteRecoveryCopies();
        bKept = true;
    };
    // Held up beyond a moment already (a read tried again meanwhile): the
    // user hears of it before an attempt that may itself take long.
    if (tNow - tLost >= kDbOutageMoment)
        fSayLost();
    int nFailed = 0;
    for (;;)
    {
        // Without a dialog nothing lets the event loop turn, where the
        // system's request to end would be acted on: the wait gives up
        // itself, as Cancel does, and the loop then ends the program.
        if (tTerminationRequested())
        {
            vkLog(L"The program is asked to end: no further reconnect; saving the automatic backup.");
            tWriteBackup();
            g_bExitRequested = true;
            return false;
        }
        const bool bCancelled = pDialog && !pDialog->Pulse();
        if (bCancelled)
        {
            vkLog(L"Reconnect aborted by user, saving automatic backup and terminating.");
            tWriteBackup();
            vkSaveErrorLog(nullptr, nullptr, nullptr);
            g_bExitRequested = true;
            if (wxTheApp)
                wxTheApp->ExitMainLoop();
            return false;
        }
        bool bBack = false;
        if (pSource)
        {
            // An attempt that fails is the outage going on, not a wrong
            // log-on: the log hears of it, the user hears "lost" once.
            pSource->m_bReconnecting = true;
            bBack = pSource->Reconnect();
            pSource->m_bReconnecting = false;
        }
        if (bBack)
        {
            vkLog(L"Reconnect successful, attempting to resume operation");
            tSayDbConnectionBack(tLost);
            return true;
        }
        ++nFailed;
        fSayLost();
        vkLogN(L".");
        if (pDialog)
            pDialog->Pulse(sWaiting + L"\n\n" +
                           wxString::Format(L"Attempt %d, %ld s so far.", nFailed + 1,
                                            static_cast<long>(watch.Time() / 1000)));
        // Only the dialog takes input meanwhile, so that Cancel works.
        for (int i = 0; i < 10; ++i)
        {
            if (pDialog)
            {
                wxWindowDisabler disabler(pDialog);
                if (wxTheApp)
                    wxTheApp->Yield(true);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

bool tcODBC::Reconnect()
{
    tcDebugInfo di("Reconnect");
    vkLog(L"Attempting to re-open ODBC Datasource:%s", tLoggableSource(m_sDataSourceName.ToStdWstring()).c_str());
    // The old connections end without waiting for a server that may not
    // answer.
    for (const tcDbConnection* p : {m_pDb, m_pIDDb, m_pBeatDb})
        if (p)
            p->ShutSocket();
    for (const tcDbConnection* p : m_apWorkerDb)
        p->ShutSocket();
    ODBC_Destroy();
    // They name the connections just freed.
    tDbTableForgetTransactions();
    if (!Connect(true))
        return false;
    // The new connections are logged on, but a server that stops now would
    // hold the set-up's statements without end: each step is bounded as a
    // check-out is, and a shut connection fails this attempt.
    std::vector<std::unique_ptr<tcDbAnswerBound>> aBounds;
    auto fArm = [&]() {
        aBounds.clear();
        std::vector<const tcDbConnection*> aNew{m_pDb, m_pIDDb, m_pBeatDb};
        aNew.insert(aNew.end(), m_apWorkerDb.begin(), m_apWorkerDb.end());
        for (const tcDbConnection* p : aNew)
            if (p)
            {
                aBounds.push_back(std::make_unique<tcDbAnswerBound>());
                aBounds.back()->Arm(p);
            }
    };
    fArm();
    if (!SetupTables())
        return false;
    fArm();
    if (!OpenTables(false))
        return false;
    fArm();
    DropLeftOwnCheckouts();
    // Shut while the last step ran: the connection is gone.
    return !ConnectionLost();
}
