// The maintenance lock of a database document under Xvfb: the waiting
// dialog with the users still logged on, forcing stale log-ons off, giving
// up with the close box, a request that loses the race, and unlocking.
#include "database/vkODBC.h"
#include "database/vkODBCDocLock.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkPrompt.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"

#include "vkTwoInstances.h"
#include "../../support/vkScreenshot.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stopwatch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

using namespace qtest;
using qpoll::tsTwoInstances;

namespace
{
// Message boxes answered from a queue (the last answer repeats); every text
// is kept.
struct tcLockAnswers
{
    // The flag is read in the initialiser list, before the body clears it, so the destructor can
    // put the old value back. The queue needs at least one answer, because the answerer reads
    // front() without a check.
    explicit tcLockAnswers(std::deque<int> aAnswers) : m_aAnswers(std::move(aAnswers)), m_bWas(tPromptNoUserInteraction())
    {
        tPromptSetNoUserInteraction(false);
        // The lambda holds this pointer, so the object has to stay in scope while code under test
        // may prompt.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int) {
            aTexts.push_back(sText);
            const int n = m_aAnswers.front();
            // With {wxNO, wxYES} the first box gets No, and the second and later ones get Yes,
            // because the last entry is not popped.
            if (m_aAnswers.size() > 1)
                m_aAnswers.pop_front();
            return n;
        });
    }
    // The dialog driver is set by the tests themselves but cleared here. Both callbacks refer to
    // locals of one test and must not reach the next.
    ~tcLockAnswers()
    {
        tPromptSetAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tPromptSetNoUserInteraction(m_bWas);
    }
    // Counts the message boxes whose text contains sPart. A text that contains it twice still
    // counts once.
    int Count(const std::wstring& sPart) const
    {
        return static_cast<int>(std::count_if(aTexts.begin(), aTexts.end(), [&](const std::wstring& s) {
            return s.find(sPart) != std::wstring::npos;
        }));
    }
    std::vector<std::wstring> aTexts;
    std::deque<int> m_aAnswers;
    bool m_bWas;
};

// Reads the log-on flag through instance b's table, so the result shows what the database holds
// and not what instance a remembers. The result is -1 when the read fails or no user has that
// name.
int tLoggedIn(tsTwoInstances& t, const wchar_t* sName)
{
    int n = -1;
    tcDbTable* p = t.b.m_pUsersTable;
    if (p->StartRead(L"", tODBCColumn(p, L"name") + L" = '" + sName + L"'") && p->SelectNext())
        n = p->GetInt(5);
    p->ClearBulkQueryBuffers(true);
    // Ends the read transaction so that it does not hold up writes by the other instance. While a
    // table on this connection still has a transaction open the commit is left out, since it would
    // end that one as well.
    if (tDbTableOpenTransactions(t.b.m_pDb).empty())
        t.b.m_pDb->CommitTrans();
    return n;
}

// ProcessEvent runs the handler before it returns, so the caller can check the effect of the click
// on its next line.
void tClick(wxButton* pButton)
{
    wxCommandEvent ev(wxEVT_BUTTON, pButton->GetId());
    ev.SetEventObject(pButton);
    pButton->GetEventHandler()->ProcessEvent(ev);
}
}

TEST(DocLock, ForceLogoffConfirmedEndsTheWaitForTheUsersStillLoggedOn)
{
    tsTwoInstances t;
    std::string sWhy;
    {
        // Interaction is off just while the two instances are set up. The block ends before
        // tcLockAnswers turns prompting on and starts answering.
        tcNoUserInteraction noUser;
        t.tb.doc.GetUserManager()->AddUser(L"cat", L"pw3", L"Cat", L"", nullptr);
        ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
        // No instance runs for cat, so this is a stale log-on: the flag is set and nobody is there
        // to clear it.
        ASSERT_TRUE(t.Sql(L"UPDATE $users SET loggedin = 1 WHERE name = ?", {L"cat"}));
    }
    ASSERT_EQ(tLoggedIn(t, L"bob"), 1) << "the other instance's user";
    const int nAnn = static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID);
    tcLockAnswers answers({wxNO, wxYES});
    std::vector<std::wstring> aListed;
    std::string sTitle;
    int nDriven = 0, nBobAfterNo = -1;
    // Runs while RequestDocLock is still waiting, so the code inside sees the state in the middle
    // of the request.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        auto* p = dynamic_cast<CDlgDocLock*>(pDialog);
        if (!p)
            return;
        ++nDriven;
        sTitle = p->GetTitle().utf8_string();
        for (unsigned i = 0; i < p->GetList()->GetCount(); ++i)
            aListed.push_back(p->GetList()->GetString(i).ToStdWstring());
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            SaveScreenshot((std::string(sDir) + "/doclock.png").c_str());
        // Declined first: nothing changes; then confirmed.
        tClick(p->GetForceLogoffButton());
        // Read between the two clicks, so it shows the effect of the No answer alone.
        nBobAfterNo = tLoggedIn(t, L"bob");
        tClick(p->GetForceLogoffButton());
    });
    int nUserReads = 0;
    // Counts the reads of the users table on instance a's connection. tLoggedIn reads through
    // instance b, so the driver's own checks do not add to the number.
    t.a.m_pDb->SetStatementHook([&](const std::wstring& s, const std::vector<tsDbParam>&) {
        nUserReads += s.find(L"SELECT") != std::wstring::npos && s.find(t.sPrefix + L"users") != std::wstring::npos;
        return DB_HOOK_RUN;
    });
    wxStopWatch wait;
    EXPECT_TRUE(t.a.RequestDocLock());
    const long nWaited = wait.Time();
    t.a.m_pDb->SetStatementHook(nullptr);
    t.Quiet();
    EXPECT_EQ(nDriven, 1);
    EXPECT_EQ(nUserReads, 2) << "one pass with the two names, one without";
    EXPECT_GE(nWaited, 250) << "the passes are a pause apart, not as fast as the loop spins";
    EXPECT_EQ(sTitle, "Request Lock: Users Still Logged In");
    // Sorted because the test is about which names are listed, not about their order.
    std::sort(aListed.begin(), aListed.end());
    EXPECT_EQ(aListed, (std::vector<std::wstring>{L"bob", L"cat"}));
    EXPECT_EQ(nBobAfterNo, 1) << "a declined confirmation logs nobody off";
    EXPECT_EQ(answers.Count(L"NB: You should only do this if you are sure"), 2);
    EXPECT_EQ(tLoggedIn(t, L"bob"), 0);
    EXPECT_EQ(tLoggedIn(t, L"cat"), 0);
    EXPECT_EQ(tLoggedIn(t, L"ann"), 1) << "the requester stays";
    EXPECT_EQ(t.LockUser(), nAnn);
    EXPECT_TRUE(t.a.CheckDocLock());
    EXPECT_EQ(g_DocLockContext.pDialog, nullptr) << "the dialog is gone";

    // Held: asking again costs nothing.
    int nStatements = 0;
    // The hook sees the statements of instance a's connection. A count of zero means the second
    // request was answered from what the instance already knows.
    t.a.m_pDb->SetStatementHook([&](const std::wstring&, const std::vector<tsDbParam>&) {
        ++nStatements;
        return DB_HOOK_RUN;
    });
    EXPECT_TRUE(t.a.RequestDocLock());
    t.a.m_pDb->SetStatementHook(nullptr);
    EXPECT_EQ(nStatements, 0);

    // A DTD with unsaved changes keeps the lock.
    t.docA.doc.m_bDTDChanged = true;
    // The refusal has three visible parts: the false result, one message box, and a lock that
    // stays with ann both in the database and in the instance.
    EXPECT_FALSE(t.a.RequestDocUnlock());
    EXPECT_EQ(answers.Count(L"The DTD has changed, cannot unlock the document without first saving changes"), 1);
    EXPECT_EQ(t.LockUser(), nAnn);
    EXPECT_TRUE(t.a.CheckDocLock());
    t.docA.doc.m_bDTDChanged = false;
    EXPECT_TRUE(t.a.RequestDocUnlock());
    t.Quiet();
    EXPECT_EQ(t.LockUser(), 0);
    EXPECT_FALSE(t.a.CheckDocLock());
}

TEST(DocLock, TheCloseBoxGivesTheLockBackAndALostRaceOrAnotherUsersLockIsLeftAlone)
{
    tsTwoInstances t;
    std::string sWhy;
    {
        tcNoUserInteraction noUser;
        ASSERT_TRUE(t.Make(BACKEND_SQLITE, &sWhy)) << sWhy;
    }
    const int nAnn = static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID);
    const int nBob = static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID);
    tcLockAnswers answers({wxOK});
    int nLockWhileWaiting = -1;
    // The lock is read before the close, as the request gives it back once the dialog has been
    // closed.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        auto* p = dynamic_cast<CDlgDocLock*>(pDialog);
        if (!p)
            return;
        nLockWhileWaiting = t.LockUser();
        p->Close();
    });
    EXPECT_FALSE(t.a.RequestDocLock());
    t.Quiet();
    EXPECT_EQ(nLockWhileWaiting, nAnn) << "taken while waiting";
    EXPECT_EQ(t.LockUser(), 0) << "given back";
    EXPECT_FALSE(t.a.CheckDocLock());

    // Another instance's update lands between this one's update and its
    // re-read: the re-read shows the other user and the request gives up.
    ASSERT_TRUE(t.Sql(L"CREATE TRIGGER $steal AFTER UPDATE ON $info WHEN NEW.database_lock_user_id = " +
                      std::to_wstring(nAnn) + L" BEGIN UPDATE $info SET database_lock_user_id = " +
                      std::to_wstring(nBob) + L"; END"));
    // Set back to -1 so that a dialog shown during the next request would be noticed. The trigger
    // fires when ann's ID is written. Its own update writes Bob's ID, which does not meet the
    // condition.
    nLockWhileWaiting = -1;
    EXPECT_FALSE(t.a.RequestDocLock());
    t.Quiet();
    EXPECT_EQ(nLockWhileWaiting, -1) << "no wait for a lock that was lost";
    EXPECT_FALSE(t.a.CheckDocLock());
    EXPECT_EQ(t.LockUser(), nBob);
    // Without the trigger, the next refusal can come only from Bob's ID already standing in the
    // row, not from a lost race.
    ASSERT_TRUE(t.Sql(L"DROP TRIGGER $steal"));

    // Bob's lock: refused at once, and an unlock here leaves it alone.
    EXPECT_FALSE(t.a.RequestDocLock());
    // Makes instance a believe it holds the lock, so that the unlock meets a row with another
    // user's ID. It still reports success and drops its own flag, but Bob's ID stays.
    t.a.m_bDocLockHeld = true;
    EXPECT_TRUE(t.a.RequestDocUnlock());
    t.Quiet();
    EXPECT_FALSE(t.a.CheckDocLock());
    EXPECT_EQ(t.LockUser(), nBob);
}

TEST(DocLock, TheDialogListsTheNamesInTheirOrderAndItsCloseOnlyRaisesTheFlag)
{
    // Created on the heap because a wxWidgets top-level window is ended with Destroy, as at the
    // end of this test.
    auto* p = new CDlgDocLock();
    EXPECT_EQ(p->GetList()->GetCount(), 0u);
    EXPECT_EQ(p->GetSize(), wxSize(300, 400));
    EXPECT_FALSE(p->HasFlag(wxRESIZE_BORDER));
    wxArrayString a;
    a.Add(L"zoe");
    a.Add(L"adam");
    p->DlgDLock_SetL(a);
    ASSERT_EQ(p->GetList()->GetCount(), 2u);
    EXPECT_EQ(p->GetList()->GetString(0), L"zoe");
    EXPECT_EQ(p->GetList()->GetString(1), L"adam");
    // An empty array clears the list, so a call replaces the names instead of adding to them.
    p->DlgDLock_SetL(wxArrayString());
    EXPECT_EQ(p->GetList()->GetCount(), 0u);
    p->Show();
    EXPECT_FALSE(p->IsClosed());
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    p->GetEventHandler()->ProcessEvent(cancel);
    EXPECT_TRUE(p->IsClosed());
    EXPECT_TRUE(p->IsShown()) << "the waiting loop closes it";
    // Without a source in the context the button does nothing.
    g_DocLockContext = tsDocLockContext();
    ForceLogoffUsers(&g_DocLockContext);
    p->Destroy();
}

TEST(DocLock, AConnectionLostWhileWaitingComesBackAndTheWaitGoesOn)
{
    tsTwoInstances t;
    std::string sWhy;
    {
        tcNoUserInteraction noUser;
        // Needs a server backend, because the test ends one database session from another. The
        // connection data has to be in t.info before Make is called.
        if (!BackendConnectInfo(BACKEND_POSTGRESQL, t.info, &sWhy))
            GTEST_SKIP() << "PostgreSQL not available: " << sWhy;
        ASSERT_TRUE(t.Make(BACKEND_POSTGRESQL, &sWhy)) << sWhy;
    }
    const int nAnn = static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID);
    tcLockAnswers answers({wxOK});
    int nDriven = 0;
    std::vector<std::wstring> aListedAfter;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        auto* p = dynamic_cast<CDlgDocLock*>(pDialog);
        // Each dialog once, whatever the driver is handed.
        if (!p || p->GetName() == L"driven")
            return;
        // The mark sits on the dialog itself, so a new dialog opened after the reconnect is
        // counted again while a repeated call for the same one is not.
        p->SetName(L"driven");
        if (++nDriven == 1)
        {
            // The server ends this instance's session while it waits.
            int32_t nPid = 0;
            // Asked on instance a's own connection, so the process ID is that of the session to be
            // ended. A failed ASSERT in here leaves the lambda, not the test.
            ASSERT_TRUE(t.a.m_pDb->ExecSql(L"SELECT pg_backend_pid()"));
            ASSERT_TRUE(t.a.m_pDb->GetNext());
            ASSERT_TRUE(t.a.m_pDb->GetDataInt(1, nPid));
            t.a.m_pDb->CommitTrans();
            std::string sOut;
            // Sent over a separate connection. Instance a then finds its session gone when it next
            // uses the database.
            EXPECT_EQ(SharedPostgreSQL(nullptr)->Query("SELECT pg_terminate_backend(" + std::to_string(nPid) + ")",
                                                       &sOut),
                      0);
            return;
        }
        // Back after the reconnect: Bob is still logged on, so it waits.
        for (unsigned i = 0; i < p->GetList()->GetCount(); ++i)
            aListedAfter.push_back(p->GetList()->GetString(i).ToStdWstring());
        p->Close();
    });
    EXPECT_FALSE(t.a.RequestDocLock()) << "given up with the close box, not granted by the reconnect";
    t.Quiet();
    // One dialog before the session was ended and one after the reconnect.
    EXPECT_EQ(nDriven, 2);
    EXPECT_EQ(aListedAfter, (std::vector<std::wstring>{L"bob"}));
    EXPECT_EQ(t.LockUser(), 0);
    EXPECT_FALSE(t.a.CheckDocLock());
    (void)nAnn;
}
