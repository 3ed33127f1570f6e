// Entry check-outs between two instances of one database document: who
// holds an entry, the first insert winning, the status cache and giving
// every check-out back.
#include "database/vkODBC.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkReadersWriter.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkLog.h"
#include "io/vkCheckout.h"
#include "io/vkIORegistry.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "services/vkKeptCheckouts.h"
#include "shell/vkRegistrations.h"

#include "vkTwoInstances.h"
#include "database/vkODBCReconnect.h"

#include "../../support/vkLogCapture.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <dirent.h>
#include <string>
#include <vector>

#include <sys/types.h>

using namespace qtest;
using qpoll::tcPollPromptRecorder;
using qpoll::tsTwoInstances;

namespace
{
// Two instances of one database document, Ann's (t.a) and Bob's (t.b),
// made before the test on the backend it names and kept without a user to
// ask until it ends; a server that is not there skips the test.
class tcTwoInstancesTest : public ::testing::Test
{
protected:
    void MakeOn(teBackend e)
    {
        std::string sWhy;
        if (e != BACKEND_SQLITE && !BackendConnectInfo(e, t.info, &sWhy))
            GTEST_SKIP() << BackendName(e) << " not available: " << sWhy;
        ASSERT_TRUE(t.Make(e, &sWhy)) << sWhy;
    }
    std::optional<tcNoUserInteraction> m_oNoUser{std::in_place};
    tsTwoInstances t;
};

// On the embedded file.
class Checkouts : public tcTwoInstancesTest
{
protected:
    void SetUp() override { MakeOn(BACKEND_SQLITE); }
};

// On the backend of the test's parameter.
class tcTwoInstancesOnParam : public tcTwoInstancesTest, public ::testing::WithParamInterface<teBackend>
{
protected:
    void SetUp() override { MakeOn(GetParam()); }
};

class CheckoutServers : public tcTwoInstancesOnParam
{
};

std::string tBackendLabel(const ::testing::TestParamInfo<teBackend>& i) { return BackendName(i.param); }
}

TEST_F(Checkouts, EachOutcomeOfAStatusQuestionAndARequest)
{
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    tcEntry* pBankA = t.Find(t.docA.doc, L"bank");
    tcEntry* pBankB = t.Find(t.docB.doc, L"bank");
    tcEntry* pApfel = t.Find(t.docA.doc, L"Apfel");
    ASSERT_TRUE(pApple && pBankA && pBankB && pApfel);
    const unsigned nBob = t.docB.doc.GetCurrentUser()->m_nID;
    const unsigned nAnn = t.docA.doc.GetCurrentUser()->m_nID;
    ASSERT_NE(nAnn, nBob);

    struct tsCase
    {
        const char* sWhat;
        std::function<tcNode*()> fPrepare;
        int nStatus;
        bool bRequest;
        int nRequestStatus;
        int nChanged;
    };
    tcEntry* pNew = nullptr;
    const std::vector<tsCase> aCases = {
        {"null", [] { return nullptr; }, CHECKOUT_UNKNOWN, false, CHECKOUT_UNKNOWN, 0},
        {"new, never stored",
         [&] {
             pNew = static_cast<tcEntry*>(t.docA.doc.AllocateElementByID(4, true, false));
             pNew->SetNew(true, false);
             return pNew;
         },
         CHECKOUT_CHECKEDOUTSELF, true, CHECKOUT_CHECKEDOUTSELF, 0},
        {"free", [&] { return pApple; }, CHECKOUT_NOTCHECKEDOUT, true, CHECKOUT_CHECKEDOUTSELF, 0},
        {"held here", [&] { return pApple; }, CHECKOUT_CHECKEDOUTSELF, true, CHECKOUT_CHECKEDOUTSELF, 0},
        {"held elsewhere",
         [&] {
             tcCheckout s;
             teChangedStatus e = CHANGEDSTATUS_NONE;
             EXPECT_TRUE(t.b.RequestCheckout(pBankB, s, e));
             t.Quiet();
             return pBankA;
         },
         CHECKOUT_CHECKEDOUT, false, CHECKOUT_CHECKEDOUT, 0},
        {"not loaded",
         [&] {
             t.a.ClearN(pApfel);
             t.a.MarkNodeAsNotLoaded(pApfel);
             return pApfel;
         },
         CHECKOUT_NOTCHECKEDOUT, true, CHECKOUT_CHECKEDOUTSELF, CHANGEDSTATUS_RELOADED},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        tcNode* p = c.fPrepare();
        tcCheckout status;
        status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
        t.a.GetCheckoutStatus(p, status, false);
        t.Quiet();
        EXPECT_EQ(status.m_nStatus, c.nStatus);
        if (c.nStatus == CHECKOUT_CHECKEDOUT)
        {
            EXPECT_EQ(status.m_nUserID, nBob) << "the holder comes with the answer";
            EXPECT_TRUE(status.m_Time.IsValid());
        }
        tcCheckout request;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        EXPECT_EQ(t.a.RequestCheckout(p, request, eChanged), c.bRequest);
        t.Quiet();
        EXPECT_EQ(request.m_nStatus, c.nRequestStatus);
        EXPECT_EQ(static_cast<int>(eChanged), c.nChanged);
        if (c.nRequestStatus == CHECKOUT_CHECKEDOUT)
        {
            EXPECT_EQ(request.m_nUserID, nBob);
        }
    }
    EXPECT_EQ(t.a.GetNumCheckouts(), 2) << "apple and Apfel";
    EXPECT_FALSE(t.a.IsEntryAvailable(0));
    EXPECT_EQ(pApfel->GetNumChildren(), 1u) << "the entry that was not loaded came in with the check-out";
    const std::map<int, int> rows = t.Checkouts();
    EXPECT_EQ(rows, (std::map<int, int>{{static_cast<int>(pApple->GetID()), static_cast<int>(nAnn)},
                                         {static_cast<int>(pApfel->GetID()), static_cast<int>(nAnn)},
                                         {static_cast<int>(pBankA->GetID()), static_cast<int>(nBob)}}));
    EXPECT_EQ(pNew->GetID() != 0 && rows.count(static_cast<int>(pNew->GetID())), false)
        << "a new entry writes no row";
    pNew->SetNew(false, false);
    delete pNew;

    // Deleted elsewhere: the request refuses before any row is written.
    tcEntry* pGone = nullptr;
    for (unsigned k = 0; k < t.docA.doc.GetSection(0)->GetNumChildren() && !pGone; ++k)
    {
        auto* p = dynamic_cast<tcEntry*>(t.docA.doc.GetSection(0)->GetChild(static_cast<int>(k)));
        if (p && (!p->GetLemmaSign() || !*p->GetLemmaSign()))
            pGone = p;
    }
    ASSERT_NE(pGone, nullptr);
    const unsigned nGone = pGone->GetID();
    ASSERT_TRUE(t.TouchEntry(nGone, L"", 0, 1, t.Later()));
    tcCheckout request;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    EXPECT_FALSE(t.a.RequestCheckout(pGone, request, eChanged));
    t.Quiet();
    EXPECT_EQ(eChanged, CHANGEDSTATUS_DELETED);
    EXPECT_EQ(t.FindID(t.docA.doc, nGone), nullptr) << "the entry left this instance's document";
    EXPECT_EQ(t.Checkouts().count(static_cast<int>(nGone)), 0u);
}

TEST_F(Checkouts, ARequestThatCannotLoadTheEntryTakesItsRowBack)
{
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    ASSERT_TRUE(pApple && pBank);
    struct tsCase
    {
        const char* sWhat;
        tcEntry* pEntry;
        bool bFail;
        int nStatus;
        int nChanged;
    };
    for (const tsCase& c : {tsCase{"load fails", pApple, true, CHECKOUT_UNKNOWN, CHANGEDSTATUS_NONE},
                            tsCase{"load finds it deleted", pBank, false, CHECKOUT_CHECKEDOUTSELF,
                                   CHANGEDSTATUS_DELETED}})
    {
        SCOPED_TRACE(c.sWhat);
        t.a.MarkNodeAsNotLoaded(c.pEntry);
        t.a.m_bFailLoad = c.bFail;
        t.a.m_bLoadFindsDeleted = !c.bFail;
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        EXPECT_FALSE(t.a.RequestCheckout(c.pEntry, status, eChanged));
        t.Quiet();
        EXPECT_EQ(status.m_nStatus, c.nStatus);
        EXPECT_EQ(static_cast<int>(eChanged), c.nChanged);
        EXPECT_EQ(t.a.GetNumCheckouts(), 0);
        EXPECT_TRUE(t.Checkouts().empty()) << "nobody is blocked by a check-out nobody holds";
    }
    // And the entry can be checked out by the other instance right away.
    t.a.m_bFailLoad = t.a.m_bLoadFindsDeleted = false;
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    EXPECT_TRUE(t.b.RequestCheckout(t.Find(t.docB.doc, L"apple"), status, eChanged));
}

TEST_P(CheckoutServers, OfTwoInstancesAskingForOneEntryTheSecondGetsTheFirstsUser)
{
    tcEntry* pA = t.Find(t.docA.doc, L"Apfel");
    tcEntry* pB = t.Find(t.docB.doc, L"Apfel");
    ASSERT_TRUE(pA && pB);
    // Both saw the entry free before either asked.
    tcCheckout sa, sb;
    t.a.GetCheckoutStatus(pA, sa, false);
    t.b.GetCheckoutStatus(pB, sb, false);
    t.Quiet();
    EXPECT_EQ(sa.m_nStatus, CHECKOUT_NOTCHECKEDOUT);
    EXPECT_EQ(sb.m_nStatus, CHECKOUT_NOTCHECKEDOUT);
    teChangedStatus ea = CHANGEDSTATUS_NONE, eb = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(t.b.RequestCheckout(pB, sb, eb));
    t.Quiet();
    EXPECT_FALSE(t.a.RequestCheckout(pA, sa, ea));
    t.Quiet();
    EXPECT_EQ(sa.m_nStatus, CHECKOUT_CHECKEDOUT);
    EXPECT_EQ(sa.m_nUserID, t.docB.doc.GetCurrentUser()->m_nID);
    EXPECT_EQ(sa.m_Time, sb.m_Time) << "the winner's row";
    EXPECT_EQ(ea, CHANGEDSTATUS_NONE);
    EXPECT_EQ(t.a.GetNumCheckouts(), 0);
    // A second request of the winner costs no insert.
    int nStatements = 0;
    t.b.m_pDb->SetStatementHook([&](const std::wstring& s, const std::vector<tsDbParam>&) {
        nStatements += s.find(L"INSERT") != std::wstring::npos;
        return DB_HOOK_RUN;
    });
    EXPECT_TRUE(t.b.RequestCheckout(pB, sb, eb));
    t.b.m_pDb->SetStatementHook(nullptr);
    EXPECT_EQ(nStatements, 0);
    // Released, the loser gets it.
    EXPECT_TRUE(t.b.ReleaseAllCheckouts());
    t.Quiet();
    EXPECT_TRUE(t.a.RequestCheckout(pA, sa, ea));
    t.Quiet();
    EXPECT_EQ(t.Checkouts(), (std::map<int, int>{{static_cast<int>(pA->GetID()),
                                                   static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID)}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, CheckoutServers, ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         tBackendLabel);

namespace
{
class StoppedServer : public tcTwoInstancesOnParam
{
};

// The state letter and the parent of a process or thread as its stat file
// has them; false when it is gone.
bool tReadStat(const std::string& sPath, char& cState, pid_t& nParent)
{
    std::ifstream in(sPath);
    std::string sStat;
    if (!std::getline(in, sStat) || sStat.rfind(')') == std::string::npos)
        return false;
    // pid (name) state ppid ...
    std::istringstream rest(sStat.substr(sStat.rfind(')') + 1));
    return static_cast<bool>(rest >> cState >> nParent);
}

// The server's main process and its children, as the system has them now.
std::vector<pid_t> tServerProcesses(pid_t nMain)
{
    std::vector<pid_t> a{nMain};
    if (DIR* pDir = opendir("/proc"))
    {
        while (const dirent* p = readdir(pDir))
        {
            char cState = 0;
            pid_t nParent = 0;
            if (tReadStat(std::string("/proc/") + p->d_name + "/stat", cState, nParent) && nParent == nMain)
                a.push_back(static_cast<pid_t>(std::atoi(p->d_name)));
        }
        closedir(pDir);
    }
    return a;
}

pid_t tServerMainProcess(teBackend e)
{
    if (e == BACKEND_MARIADB)
        return SharedMariaDB(nullptr)->ServerPid();
    std::ifstream in(SharedPostgreSQL(nullptr)->Dir() + "/data/postmaster.pid");
    pid_t n = 0;
    in >> n;
    return n;
}

// Whether every thread of the process is stopped now.
bool tAllThreadsStopped(pid_t n)
{
    DIR* pDir = opendir(("/proc/" + std::to_string(n) + "/task").c_str());
    if (!pDir)
        return false;
    bool bAll = true;
    int nThreads = 0;
    while (const dirent* p = readdir(pDir))
    {
        if (p->d_name[0] < '0' || p->d_name[0] > '9')
            continue;
        char cState = 0;
        pid_t nParent = 0;
        // A thread gone meanwhile answers nothing.
        if (!tReadStat("/proc/" + std::to_string(n) + "/task/" + p->d_name + "/stat", cState, nParent))
            continue;
        ++nThreads;
        bAll = bAll && (cState == 'T' || cState == 't');
    }
    closedir(pDir);
    return bAll && nThreads > 0;
}

// Stops every process of the server while it lives; whatever the test
// does, the server goes on at the end. The signal only asks: a thread the
// machine has not run since may still answer a statement, so the stop
// counts once every thread of the server is seen stopped.
class tcStoppedServer
{
public:
    explicit tcStoppedServer(pid_t nMain) : m_aPids(tServerProcesses(nMain))
    {
        for (pid_t n : m_aPids)
            kill(n, SIGSTOP);
        const auto tLatest = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(5000));
        while (!(m_bStopped = std::all_of(m_aPids.begin(), m_aPids.end(), tAllThreadsStopped)) &&
               std::chrono::steady_clock::now() < tLatest)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~tcStoppedServer() { GoOn(); }
    tcStoppedServer(const tcStoppedServer&) = delete;
    tcStoppedServer& operator=(const tcStoppedServer&) = delete;
    // Whether every thread of the server was seen stopped.
    bool Stopped() const { return m_bStopped; }
    void GoOn()
    {
        for (pid_t n : m_aPids)
            kill(n, SIGCONT);
        m_aPids.clear();
    }

private:
    std::vector<pid_t> m_aPids;
    bool m_bStopped = false;
};

// A's "bank" checked out and edited, not saved; null when that fails.
tcEntry* tBankCheckedOutAndEdited(tsTwoInstances& t)
{
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    if (!pBank || !t.a.RequestCheckout(pBank, status, eChanged))
        return nullptr;
    t.Quiet();
    pBank->SetLemmaSign(L"bank kept");
    pBank->SetChanged(true, false);
    return pBank;
}

// The name B reads for the entry from the database.
std::wstring tStoredName(tsTwoInstances& t, unsigned nID)
{
    std::wstring sStored;
    if (t.b.m_pDb->ExecSql(L"SELECT name FROM " + t.sPrefix + L"entries WHERE node_id = ?",
                           {tsDbValue(static_cast<int>(nID)).m}) &&
        t.b.m_pDb->GetNext())
        t.b.m_pDb->GetDataText(1, sStored);
    t.b.m_pDb->CommitTrans();
    return sStored;
}
}

// The server's processes stopped, as a hung machine has them: its kernel
// still acknowledges the traffic, so only the program's own bound ends the
// check-out's wait. It says so once, naming the bound, keeps the other
// entry's unsaved edit and, once the server goes on, checks out and saves.
TEST_P(StoppedServer, ACheckoutWaitsNoLongerThanTheBoundSaysSoAndGoesOnWithTheServer)
{
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    tcEntry* pApfel = t.Find(t.docA.doc, L"Apfel");
    ASSERT_TRUE(pBank && pApfel);
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(t.a.RequestCheckout(pBank, status, eChanged));
    t.Quiet();
    pBank->SetLemmaSign(L"bank kept");
    pBank->SetChanged(true, false);
    ASSERT_TRUE(t.a.m_pDb->SocketFd() >= 0) << "the connection's socket is known";

    const pid_t nMain = tServerMainProcess(GetParam());
    ASSERT_GT(nMain, 0);
    tResetDbOutageSaid();
    bool bCheckedOut = false;
    std::atomic<long long> nLoopAfterMs{-1};
    std::atomic<bool> bCopyKept{false};
    const std::wstring sCopy =
        t.a.SessionRecoveryFolder(t.a.m_nSessionID) + L"/entry_" + std::to_wstring(pBank->GetID()) + L".xml";
    if (wxFileExists(sCopy))
        wxRemoveFile(sCopy);
    const std::string sOut = tCaptureLog([&] {
        tcStoppedServer stopped(nMain);
        ASSERT_TRUE(stopped.Stopped()) << "every thread of the server is stopped";
        const auto tStart = std::chrono::steady_clock::now();
        // Goes on once the wait has turned to the reconnect loop and the
        // loop has said the outage and kept the copy, or after twice the
        // bound and a loaded machine's time at the latest.
        std::thread resumer([&] {
            const auto tLatest =
                tStart + 2 * kDbCheckoutAnswerBound + std::chrono::milliseconds(qtest::BoundMs(5000));
            while (!tODBCReconnectRunning() && std::chrono::steady_clock::now() < tLatest)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            nLoopAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  tStart)
                               .count();
            const auto tKept = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(3000));
            while (!(bCopyKept = wxFileExists(sCopy)) && std::chrono::steady_clock::now() < tKept)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            stopped.GoOn();
        });
        bCheckedOut = t.a.RequestCheckout(pApfel, status, eChanged);
        resumer.join();
    });
    const long long nBoundMs = std::chrono::duration_cast<std::chrono::milliseconds>(kDbCheckoutAnswerBound).count();
    EXPECT_GE(nLoopAfterMs, nBoundMs - 500) << "the wait lasts the bound";
    EXPECT_LT(nLoopAfterMs, nBoundMs + qtest::BoundMs(3000)) << "and not much longer";
    EXPECT_TRUE(bCheckedOut) << "checked out once the server goes on";
    EXPECT_TRUE(bCopyKept) << "the unsaved edit is in the recovery folder during the outage";
    const std::vector<std::string> aSaid = tVisibleWarnings(sOut);
    const std::string sBound = "did not answer within " + std::to_string(kDbCheckoutAnswerBound.count()) + " s";
    EXPECT_EQ(std::count_if(aSaid.begin(), aSaid.end(),
                            [&](const std::string& s) { return s.find(sBound) != std::string::npos; }),
              1)
        << sOut;
    EXPECT_EQ(std::count_if(aSaid.begin(), aSaid.end(),
                            [](const std::string& s) { return s.find("is back after") != std::string::npos; }),
              1)
        << sOut;
    t.Quiet();
    // The edit held through the outage is stored.
    EXPECT_TRUE(pBank->HasChanged());
    std::vector<tcEntry*> aWritten;
    EXPECT_EQ(t.a.Save(aWritten), 0);
    t.Quiet();
    EXPECT_EQ(tStoredName(t, pBank->GetID()), L"bank kept");
}

// The reconnect loop's attempt to a stopped server: the kernel accepts the
// connection, and only a bound of the log-on ends the wait for the server's
// greeting. The loop says the outage, keeps the unsaved edit in the
// recovery folder and goes on trying until the server answers again.
TEST_P(StoppedServer, AReconnectAttemptEndsWithinTheLogOnBoundAndTheLoopGoesOn)
{
    tcEntry* pBank = tBankCheckedOutAndEdited(t);
    ASSERT_TRUE(pBank);
    const std::wstring sCopy =
        t.a.SessionRecoveryFolder(t.a.m_nSessionID) + L"/entry_" + std::to_wstring(pBank->GetID()) + L".xml";
    if (wxFileExists(sCopy))
        wxRemoveFile(sCopy);

    const pid_t nMain = tServerMainProcess(GetParam());
    ASSERT_GT(nMain, 0);
    tResetDbOutageSaid();
    // The log-on bound is 10 s: the first attempt has ended and the loop
    // has said so (and kept the copy) while the server is still stopped.
    // The server stays stopped until then, within a bound a loaded machine
    // keeps too; an attempt that waits for the server never gets there.
    const auto kStopped = std::chrono::milliseconds(10000 + qtest::BoundMs(14000));
    bool bBack = false;
    std::atomic<bool> bCopyKept{false};
    long long nMs = 0;
    std::chrono::milliseconds nStoppedMs{0};
    const std::string sOut = tCaptureLog([&] {
        tcStoppedServer stopped(nMain);
        ASSERT_TRUE(stopped.Stopped()) << "every thread of the server is stopped";
        std::thread resumer([&] {
            const auto tStopped = std::chrono::steady_clock::now();
            while (!(bCopyKept = wxFileExists(sCopy)) && std::chrono::steady_clock::now() - tStopped < kStopped)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            nStoppedMs =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStopped);
            stopped.GoOn();
        });
        const auto tStart = std::chrono::steady_clock::now();
        bBack = ODBC_HANDLE_RECONNECT(&t.a);
        nMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
        resumer.join();
    });
    EXPECT_TRUE(bBack) << "reconnected once the server goes on";
    EXPECT_TRUE(bCopyKept) << "the outage was said while the server was stopped: " << sOut.substr(0, 2000);
    EXPECT_LT(nMs, nStoppedMs.count() + 10000 + qtest::BoundMs(2000));
    const std::vector<std::string> aSaid = tVisibleWarnings(sOut);
    EXPECT_EQ(std::count_if(aSaid.begin(), aSaid.end(),
                            [](const std::string& s) { return s.find("trying to reconnect") != std::string::npos; }),
              1)
        << sOut.substr(0, 2000);
    EXPECT_EQ(std::count_if(aSaid.begin(), aSaid.end(),
                            [](const std::string& s) { return s.find("is back after") != std::string::npos; }),
              1)
        << sOut.substr(0, 2000);
    EXPECT_TRUE(pBank->HasChanged()) << "the edit is held through the outage";
    t.Quiet();
}

// A server that stops right after a reconnect attempt's log-on, at the
// attempt's first statement: the log-on bound is over, and only the answer
// bound ends that attempt. The loop then tries again, and reconnects once
// the server goes on, with the unsaved edit kept and then stored.
TEST_P(StoppedServer, AServerStoppedAfterAReconnectsLogOnEndsThatAttemptWithinTheBound)
{
    tcEntry* pBank = tBankCheckedOutAndEdited(t);
    ASSERT_TRUE(pBank);
    const pid_t nMain = tServerMainProcess(GetParam());
    ASSERT_GT(nMain, 0);
    tResetDbOutageSaid();

    // Connections opened; the server is stopped at the first statement
    // after the first attempt's log-ons, once.
    std::atomic<int> nOpened{0};
    std::atomic<int> nOpenedAtStop{-1};
    std::atomic<int> nAskedAtStop{-1};
    std::atomic<bool> bStopSeen{false};
    std::unique_ptr<tcStoppedServer> pStopped;
    std::chrono::steady_clock::time_point tStopped;
    // The hook stays on every connection opened meanwhile, and the
    // instances still run statements on some of them as they are taken
    // apart after the test, when the test's own variables are gone: it acts
    // only until the test ends, however it ends.
    auto pDuring = std::make_shared<std::atomic<bool>>(true);
    struct tsEnd
    {
        std::shared_ptr<std::atomic<bool>> p;
        ~tsEnd() { *p = false; }
    } atEnd{pDuring};
    t.a.m_fOpened = [&, pDuring](tcDbConnection& db) {
        if (!*pDuring)
            return;
        ++nOpened;
        db.SetStatementHook([&, pDuring](const std::wstring&, const std::vector<tsDbParam>&) {
            if (*pDuring && nOpenedAtStop < 0)
            {
                nOpenedAtStop = nOpened.load();
                nAskedAtStop = t.a.m_nOpensAsked.load();
                pStopped = std::make_unique<tcStoppedServer>(nMain);
                tStopped = std::chrono::steady_clock::now();
                bStopSeen = pStopped->Stopped();
            }
            return DB_HOOK_RUN;
        });
    };
    const long long nBoundMs = std::chrono::duration_cast<std::chrono::milliseconds>(kDbCheckoutAnswerBound).count();
    bool bBack = false;
    std::atomic<long long> nNextAttemptMs{-1};
    const std::string sOut = tCaptureLog([&] {
        // Goes on once the loop has begun its next attempt (a connection
        // asked for again), or well after the bound, so that a wait without
        // one ends too.
        std::thread resumer([&] {
            const auto tLatest = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(20000)) +
                                 kDbCheckoutAnswerBound + std::chrono::milliseconds(qtest::BoundMs(10000));
            while (std::chrono::steady_clock::now() < tLatest && !bStopSeen)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            while (std::chrono::steady_clock::now() < tLatest && t.a.m_nOpensAsked <= nAskedAtStop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (bStopSeen && t.a.m_nOpensAsked > nAskedAtStop)
                nNextAttemptMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - tStopped)
                                     .count();
            // Let the next attempt's log-on reach the stopped server first.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (bStopSeen)
                pStopped->GoOn();
        });
        bBack = ODBC_HANDLE_RECONNECT(&t.a);
        resumer.join();
    });
    t.a.m_fOpened = nullptr;
    if (t.a.m_pDb)
        t.a.m_pDb->SetStatementHook(nullptr);
    ASSERT_TRUE(bStopSeen) << "the server was stopped after the attempt's log-on";
    EXPECT_GE(nNextAttemptMs, nBoundMs - 500) << "the attempt lasts the bound: " << sOut.substr(0, 3000);
    EXPECT_LT(nNextAttemptMs, nBoundMs + qtest::BoundMs(5000)) << "and not much longer";
    EXPECT_NE(sOut.find("did not answer within " + std::to_string(kDbCheckoutAnswerBound.count()) +
                        " s: its connection is shut"),
              std::string::npos)
        << sOut.substr(0, 3000);
    const std::vector<std::string> aSaid = tVisibleWarnings(sOut);
    const std::string sBound = "did not answer within " + std::to_string(kDbCheckoutAnswerBound.count()) + " s";
    EXPECT_EQ(std::count_if(aSaid.begin(), aSaid.end(),
                            [&](const std::string& s) { return s.find(sBound) != std::string::npos; }),
              1)
        << sOut.substr(0, 3000);
    EXPECT_EQ(std::count_if(aSaid.begin(), aSaid.end(),
                            [](const std::string& s) { return s.find("is back after") != std::string::npos; }),
              1)
        << sOut.substr(0, 3000);
    EXPECT_TRUE(bBack) << "reconnected once the server goes on";
    EXPECT_GT(nOpened, nOpenedAtStop) << "a later attempt logged on again";
    EXPECT_TRUE(pBank->HasChanged()) << "the edit is held through the outage";
    t.Quiet();
    std::vector<tcEntry*> aWritten;
    EXPECT_EQ(t.a.Save(aWritten), 0);
    t.Quiet();
    EXPECT_EQ(tStoredName(t, pBank->GetID()), L"bank kept");
}

// A log-on to a stopped MariaDB server ends within the log-on bound however
// the connection names the connector: by a data source, or by a driver
// whose name does not say MariaDB.
TEST(StoppedMariaDB, ALogOnToAStoppedMariaDBEndsWithinTheBoundByADataSourceOrAnyDriverName)
{
    tsDbConnectInfo info;
    std::string sWhy;
    if (!BackendConnectInfo(BACKEND_MARIADB, info, &sWhy))
        GTEST_SKIP() << "MariaDB not available: " << sWhy;
    const std::string sLibrary = OdbcDriverPath("libmaodbc.so");
    ASSERT_FALSE(sLibrary.empty());
    {
        std::ifstream in(OdbcConfig().Dir() + "/odbcinst.ini");
        std::stringstream s;
        s << in.rdbuf();
        if (s.str().find("[TermServerDriver]") == std::string::npos)
            WriteFile(OdbcConfig().Dir() + "/odbcinst.ini", s.str() + "[TermServerDriver]\nDriver=" + sLibrary + "\n\n");
    }
    const int nPort = SharedMariaDB(nullptr)->Port();
    OdbcConfig().AddDataSource("StoppedTerms", "Driver=QuarnMariaDB\nServer=127.0.0.1\nPort=" + std::to_string(nPort) +
                                                   "\nDatabase=quarn\n");
    tsDbConnectInfo byName = info;
    byName.sConnectionString = L"DRIVER=TermServerDriver;Server=127.0.0.1;Port=" + std::to_wstring(nPort) +
                               L";Database=quarn";
    tsDbConnectInfo bySource = info;
    bySource.sConnectionString.clear();
    bySource.sDataSource = L"StoppedTerms";
    const pid_t nMain = tServerMainProcess(BACKEND_MARIADB);
    ASSERT_GT(nMain, 0);
    for (const tsDbConnectInfo* p : {&byName, &bySource})
    {
        SCOPED_TRACE(p == &byName ? "driver name" : "data source");
        std::wstring sError;
        ASSERT_TRUE(tDbGetConnection(*p, &sError)) << "connects while the server runs: " << Narrow(sError);
        tcStoppedServer stopped(nMain);
        ASSERT_TRUE(stopped.Stopped()) << "every thread of the server is stopped";
        // The log-on bound is 10 s; a loaded machine takes longer to see it.
        const long long nBoundMs = 10000 + qtest::BoundMs(3000);
        // Goes on at the latest well after the bound, so that a wait
        // without one ends too.
        std::atomic<bool> bDone{false};
        std::thread resumer([&] {
            const auto tLatest = std::chrono::steady_clock::now() + std::chrono::milliseconds(nBoundMs + 12000);
            while (!bDone && std::chrono::steady_clock::now() < tLatest)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stopped.GoOn();
        });
        const auto tStart = std::chrono::steady_clock::now();
        const bool bConnected = tDbGetConnection(*p, &sError) != nullptr;
        const long long nMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
        bDone = true;
        resumer.join();
        EXPECT_FALSE(bConnected);
        EXPECT_LT(nMs, nBoundMs) << "the log-on bound is 10 s";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StoppedServer, ::testing::Values(BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         tBackendLabel);

TEST_F(Checkouts, TheStatusCacheAnswersWithoutAQueryUpTo101RowsAndSwitchesOffAt102)
{
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    const int nBob = static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID);
    // Bob holds the bank and 100 entries this document does not have.
    ASSERT_TRUE(t.Sql(L"INSERT INTO $checkouts (node_id, user_id, modified) VALUES (?, ?, ?)",
                      {static_cast<int>(pBank->GetID()), nBob, wxDateTime::Now()}));
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(t.Sql(L"INSERT INTO $checkouts (node_id, user_id, modified) VALUES (?, ?, ?)",
                          {900000 + i, nBob, wxDateTime::Now()}));
    t.a.m_bCheckoutStatusCache = true;
    t.a.m_bCheckoutStatusesStale = true;
    int nQueries = 0;
    t.a.m_pDb->SetStatementHook([&](const std::wstring&, const std::vector<tsDbParam>&) {
        ++nQueries;
        return DB_HOOK_RUN;
    });
    tcCheckout s;
    t.a.GetCheckoutStatus(pBank, s, false);
    EXPECT_EQ(s.m_nStatus, CHECKOUT_CHECKEDOUT);
    EXPECT_EQ(static_cast<int>(s.m_nUserID), nBob);
    EXPECT_EQ(t.a.m_aCheckoutStatuses.size(), 101u);
    const int nAfterRefresh = nQueries;
    EXPECT_GT(nAfterRefresh, 0) << "the first question reads the table";
    for (int i = 0; i < 1000; ++i)
    {
        tcCheckout c;
        t.a.GetCheckoutStatus(i % 2 ? pApple : pBank, c, false);
        ASSERT_EQ(c.m_nStatus, i % 2 ? CHECKOUT_NOTCHECKEDOUT : CHECKOUT_CHECKEDOUT);
    }
    EXPECT_EQ(nQueries, nAfterRefresh) << "cached answers send nothing";
    t.a.m_pDb->SetStatementHook(nullptr);
    t.Quiet();

    // The 102nd row.
    ASSERT_TRUE(t.Sql(L"INSERT INTO $checkouts (node_id, user_id, modified) VALUES (?, ?, ?)",
                      {900100, nBob, wxDateTime::Now()}));
    EXPECT_TRUE(t.a.UpdateDocCheckoutStatuses());
    t.Quiet();
    EXPECT_FALSE(t.a.m_bCheckoutStatusCache);
    EXPECT_TRUE(t.a.m_aCheckoutStatuses.empty());
    t.a.m_bCheckoutStatusesStale = true;
    EXPECT_TRUE(t.a.UpdateDocCheckoutStatuses()) << "off for good: nothing is read again";
    EXPECT_FALSE(t.a.m_bCheckoutStatusCache);
    t.a.GetCheckoutStatus(pBank, s, false);
    t.Quiet();
    EXPECT_EQ(s.m_nStatus, CHECKOUT_CHECKEDOUT) << "answered by the table";
}

TEST_F(Checkouts, ReleasingAllGivesEveryRowBackOrNoneWhenADeleteFails)
{
    EXPECT_TRUE(t.a.ReleaseAllCheckouts()) << "nothing held";
    t.Quiet();
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    for (tcEntry* p : {pApple, pBank})
    {
        tcCheckout s;
        teChangedStatus e = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(t.a.RequestCheckout(p, s, e));
        t.Quiet();
    }
    // The second delete fails: the first comes back with the rollback.
    const unsigned nSecond = std::max(pApple->GetID(), pBank->GetID());
    int nDeletes = 0;
    t.a.m_pDb->SetStatementHook([&](const std::wstring& s, const std::vector<tsDbParam>&) {
        if (s.find(L"DELETE") == std::wstring::npos)
            return DB_HOOK_RUN;
        ++nDeletes;
        return s.find(L"'" + std::to_wstring(nSecond) + L"'") != std::wstring::npos ? DB_HOOK_FAIL : DB_HOOK_RUN;
    });
    EXPECT_FALSE(t.a.ReleaseAllCheckouts());
    t.a.m_pDb->SetStatementHook(nullptr);
    t.Quiet();
    EXPECT_EQ(nDeletes, 2);
    EXPECT_EQ(t.a.GetNumCheckouts(), 2);
    EXPECT_EQ(t.Checkouts().size(), 2u);
    EXPECT_TRUE(t.a.ReleaseAllCheckouts());
    t.Quiet();
    EXPECT_EQ(t.a.GetNumCheckouts(), 0);
    EXPECT_TRUE(t.Checkouts().empty());
}

// A save gives back the check-outs it holds but those the program still
// needs held (a serving program's rows of entries its clients hold): the
// other instance is refused those, and they go with a later save once
// nobody needs them.
TEST_F(Checkouts, ASaveKeepsTheRowsOfEntriesStillHeldAndGivesTheRestBack)
{
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    ASSERT_TRUE(pApple && pBank);
    for (tcEntry* p : {pApple, pBank})
    {
        tcCheckout s;
        teChangedStatus e = CHANGEDSTATUS_NONE;
        ASSERT_TRUE(t.a.RequestCheckout(p, s, e));
        t.Quiet();
    }
    static unsigned s_nKept = 0;
    s_nKept = pBank->GetID();
    tSetCheckoutStillHeld([](const tcDocument*, unsigned nID) { return nID == s_nKept; });
    struct tsForget
    {
        ~tsForget() { tSetCheckoutStillHeld(nullptr); }
    } forget;
    pApple->SetAttributeSByID(qsave::A_NOTE, L"saved while bank stays held");
    pApple->SetChanged(true, false);
    std::vector<tcEntry*> aSaved;
    ASSERT_EQ(t.a.Save(aSaved), 0);
    t.Quiet();
    const int nAnn = static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID);
    EXPECT_EQ(t.Checkouts(), (std::map<int, int>{{static_cast<int>(pBank->GetID()), nAnn}}));
    EXPECT_EQ(t.a.GetNumCheckouts(), 1);
    tcCheckout s;
    teChangedStatus e = CHANGEDSTATUS_NONE;
    EXPECT_FALSE(t.b.RequestCheckout(t.Find(t.docB.doc, L"bank"), s, e)) << "still held";
    t.Quiet();
    EXPECT_TRUE(t.b.RequestCheckout(t.Find(t.docB.doc, L"apple"), s, e)) << "given back";
    t.Quiet();

    // Needed no more: the next save gives it back.
    s_nKept = 0;
    pBank->SetAttributeSByID(qsave::A_NOTE, L"bank saved");
    pBank->SetChanged(true, false);
    ASSERT_EQ(t.a.Save(aSaved), 0);
    t.Quiet();
    EXPECT_EQ(t.a.GetNumCheckouts(), 0);
    EXPECT_EQ(t.Checkouts().count(static_cast<int>(pBank->GetID())), 0u);
}

TEST_F(Checkouts, TheRequestBringsTheDocumentUpToDateUnderTheWriteLockOnceOnly)
{
    std::vector<bool> aLocked;
    t.a.m_pDb->SetStatementHook([&](const std::wstring& s, const std::vector<tsDbParam>&) {
        if (s.find(t.sPrefix + L"info") != std::wstring::npos)
            aLocked.push_back(t.docA.doc.LockedForWriting());
        return DB_HOOK_RUN;
    });
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    EXPECT_TRUE(t.a.RequestCheckout(t.Find(t.docA.doc, L"apple"), status, eChanged));
    t.Quiet();
    ASSERT_FALSE(aLocked.empty());
    EXPECT_EQ(aLocked, std::vector<bool>(aLocked.size(), true)) << "server threads wait meanwhile";
    // A caller on this thread that holds the lock already: not taken twice.
    aLocked.clear();
    {
        tcReadersWriterWriteLock lock(t.docA.doc.GetReadersWriter());
        EXPECT_TRUE(t.a.RequestCheckout(t.Find(t.docA.doc, L"bank"), status, eChanged));
        t.Quiet();
    }
    t.a.m_pDb->SetStatementHook(nullptr);
    EXPECT_FALSE(aLocked.empty());
    EXPECT_EQ(t.a.GetNumCheckouts(), 2);
}

// An entry the cached statuses show as held by another user is refused at
// once, naming the holder: the check-out question is not asked first. A free
// entry is still asked about.
TEST_F(Checkouts, AnEntryShownHeldByAnotherIsRefusedWithoutTheQuestion)
{
    // The questions are asked from here on.
    m_oNoUser.reset();
    _tGUID type;
    tcIORegistry registry;
    tcIORegistry* pOld = g_pIORegistry;
    if (!g_pIORegistry)
        g_pIORegistry = &registry;
    struct tsRestore
    {
        tcIORegistry* p;
        ~tsRestore() { g_pIORegistry = p; }
    } restore{pOld};
    if (!g_pIORegistry->GetIOTypeFromTag(L"odbc", type))
        tRegisterIOTypes();
    ASSERT_TRUE(g_pIORegistry && g_pIORegistry->GetIOTypeFromTag(L"odbc", type));
    ASSERT_NE(g_pIORegistry->GetIOFlags(type) & IOFLAG_NETWORK, 0);
    t.a.SetDatasourceType(type);
    tcEntry* pBankA = t.Find(t.docA.doc, L"bank");
    tcEntry* pBankB = t.Find(t.docB.doc, L"bank");
    tcEntry* pAppleA = t.Find(t.docA.doc, L"apple");
    ASSERT_TRUE(pBankA && pBankB && pAppleA);
    tcCheckout sb;
    teChangedStatus eb = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(t.b.RequestCheckout(pBankB, sb, eb));
    t.Quiet();
    t.a.m_bCheckoutStatusCache = true;
    ASSERT_TRUE(t.a.UpdateDocCheckoutStatuses());
    t.Quiet();

    tcCheckoutControllerIO controller(&t.docA.doc, &t.a);
    {
        tcPollPromptRecorder prompts(wxYES);
        EXPECT_FALSE(controller.RequestModify(pBankA, false, nullptr, nullptr));
        t.Quiet();
        ASSERT_EQ(prompts.aTexts.size(), 1u);
        EXPECT_EQ(prompts.aTexts[0], L"Sorry, that entry is checked out to another user. (bob)");
        EXPECT_EQ(prompts.Count(L"Would you like to check this entry out now?"), 0);
    }
    {
        tcPollPromptRecorder prompts(wxNO);
        EXPECT_FALSE(controller.RequestModify(pAppleA, false, nullptr, nullptr));
        t.Quiet();
        EXPECT_EQ(prompts.Count(L"Would you like to check this entry out now?"), 1) << "a free entry is asked about";
    }
    EXPECT_EQ(t.a.GetNumCheckouts(), 0);

    // A batch run has no user: the refusal, and the offer to take over from
    // a holder gone silent, reach the log and standard error instead.
    struct tsBatch
    {
        tsBatch() : bWas(tApp()->GetNoUserInteraction()) { tApp()->SetNoUserInteraction(true), vkLogBatchRun(true); }
        ~tsBatch() { vkLogBatchRun(false), tApp()->SetNoUserInteraction(bWas); }
        bool bWas;
    };
    auto fBatch = [&](tcEntry* pEntry, bool bExpected = false) {
        tsBatch batch;
        ::testing::internal::CaptureStderr();
        const bool bOK = controller.RequestModify(pEntry, false, nullptr, nullptr);
        t.Quiet();
        std::fflush(stderr);
        const std::string sErr = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(bOK, bExpected);
        return sErr;
    };
    const std::string sRefused = fBatch(pBankA);
    EXPECT_NE(sRefused.find("Sorry, that entry is checked out to another user. (bob)"), std::string::npos) << sRefused;
    const wxDateTime dtOld(1, wxDateTime::Jan, 2001, 10, 0, 0);
    ASSERT_TRUE(t.Sql(L"UPDATE $sessions SET heartbeat = ? WHERE session_id = ?", {dtOld, t.b.m_nSessionID}));
    t.a.m_nSilenceCacheMs = -1;
    // Bob's program is dead past the take-over time: the run takes the
    // entry over and says so.
    const std::string sOffered = fBatch(pBankA, true);
    EXPECT_NE(sOffered.find("checked out to bob, whose program has not been heard from"), std::string::npos)
        << sOffered;
    EXPECT_NE(sOffered.find("taken over, as its program has not been heard from"), std::string::npos) << sOffered;
    EXPECT_EQ(t.Checkouts()[static_cast<int>(pBankA->GetID())], static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID))
        << "the dead holder's entry is the batch run's now";
}

// A check-out whose insert was committed just before the connection was
// lost leaves a row of this program's own session that none of its
// check-outs holds: that row is the program's own to check out again; a
// row of any other program, the same user's included, refuses.
TEST_F(Checkouts, ARowLeftByThisProgramIsItsOwnAndNoOtherProgramsRowIs)
{
    ASSERT_TRUE(t.a.m_bCheckoutSessions);
    const int nAnn = static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID);
    const int nBob = static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID);
    const int nMine = t.a.m_nSessionID;
    ASSERT_NE(nMine, 0);
    struct tsCase
    {
        const char* sWhose;
        int nUser;
        int nSession;
        bool bOwn;
    };
    const tsCase aCases[] = {
        {"this program's", nAnn, nMine, true},
        {"the same user's other program's", nAnn, nMine + 100, false},
        {"the same user's from a program without a session", nAnn, 0, false},
        {"another user's", nBob, t.b.m_nSessionID, false},
        {"another user's with this session's number", nBob, nMine, false},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sWhose);
        tcEntry* pApple = t.Find(t.docA.doc, L"apple");
        ASSERT_NE(pApple, nullptr);
        const int nApple = static_cast<int>(pApple->GetID());
        ASSERT_TRUE(t.Sql(L"DELETE FROM $checkouts"));
        ASSERT_TRUE(t.Sql(L"INSERT INTO $checkouts (node_id, user_id, modified, session_id) VALUES (?, ?, ?, ?)",
                          {nApple, c.nUser, wxDateTime::Now(), c.nSession}));
        tcCheckout status;
        t.a.GetCheckoutStatus(pApple, status, true);
        t.Quiet();
        EXPECT_EQ(status.m_nStatus, c.bOwn ? CHECKOUT_NOTCHECKEDOUT : CHECKOUT_CHECKEDOUT);
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        tcCheckout request;
        EXPECT_EQ(t.a.RequestCheckout(pApple, request, eChanged), c.bOwn);
        t.Quiet();
        EXPECT_EQ(t.a.GetNumCheckouts(), c.bOwn ? 1 : 0);
        // The row stays as it was, and giving the check-outs back removes
        // only this program's.
        EXPECT_EQ(t.Checkouts(), (std::map<int, int>{{nApple, c.nUser}}));
        EXPECT_TRUE(t.a.ReleaseAllCheckouts());
        t.Quiet();
        EXPECT_EQ(t.Checkouts().size(), c.bOwn ? 0u : 1u);
    }
}

// A reconnect removes the rows of this program's session that none of its
// check-outs holds, and keeps the rest.
TEST_F(Checkouts, AReconnectRemovesOnlyTheRowsThisProgramLeftUnheld)
{
    const int nAnn = static_cast<int>(t.docA.doc.GetCurrentUser()->m_nID);
    const int nBob = static_cast<int>(t.docB.doc.GetCurrentUser()->m_nID);
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    tcEntry* pBank = t.Find(t.docA.doc, L"bank");
    tcEntry* pApfel = t.Find(t.docA.doc, L"Apfel");
    ASSERT_TRUE(pApple && pBank && pApfel);
    const int nApple = static_cast<int>(pApple->GetID());
    const int nBank = static_cast<int>(pBank->GetID());
    const int nApfel = static_cast<int>(pApfel->GetID());
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(t.a.RequestCheckout(pBank, status, eChanged));
    t.Quiet();
    const int nLater = t.a.m_nSessionID + 100;
    ASSERT_TRUE(t.Sql(L"INSERT INTO $checkouts (node_id, user_id, modified, session_id) VALUES (?, ?, ?, ?)",
                      {nApple, nAnn, wxDateTime::Now(), t.a.m_nSessionID}));
    ASSERT_TRUE(t.Sql(L"INSERT INTO $checkouts (node_id, user_id, modified, session_id) VALUES (?, ?, ?, ?)",
                      {nApfel, nAnn, wxDateTime::Now(), nLater}));
    ASSERT_TRUE(t.a.Reconnect());
    t.Quiet();
    EXPECT_EQ(t.Checkouts(), (std::map<int, int>{{nBank, nAnn}, {nApfel, nAnn}}));
    EXPECT_EQ(t.a.GetNumCheckouts(), 1);
    ASSERT_TRUE(t.b.RequestCheckout(t.Find(t.docB.doc, L"apple"), status, eChanged));
    t.Quiet();
    EXPECT_EQ(t.Checkouts()[nApple], nBob);
}

// A check-out whose commit the database refuses is not granted: no row
// holds it, and the next request gets it.
TEST_F(Checkouts, ARequestWhoseCommitIsRefusedIsNotGranted)
{
    tcEntry* pApple = t.Find(t.docA.doc, L"apple");
    ASSERT_NE(pApple, nullptr);
    bool bAfterInsert = false, bRefused = false;
    t.a.m_pDb->SetStatementHook([&](const std::wstring& s, const std::vector<tsDbParam>&) {
        if (s.find(L"checkouts (node_id") != std::wstring::npos)
            bAfterInsert = true;
        else if (bAfterInsert && !bRefused && s == L"COMMIT")
        {
            bRefused = true;
            return DB_HOOK_FAIL;
        }
        return DB_HOOK_RUN;
    });
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    EXPECT_FALSE(t.a.RequestCheckout(pApple, status, eChanged));
    t.a.m_pDb->SetStatementHook(nullptr);
    t.Quiet();
    EXPECT_TRUE(bRefused);
    EXPECT_EQ(status.m_nStatus, CHECKOUT_UNKNOWN);
    EXPECT_EQ(t.a.GetNumCheckouts(), 0);
    EXPECT_TRUE(t.Checkouts().empty());
    EXPECT_TRUE(t.a.RequestCheckout(pApple, status, eChanged));
    t.Quiet();
    EXPECT_EQ(t.a.GetNumCheckouts(), 1);
    EXPECT_EQ(t.Checkouts().size(), 1u);
    EXPECT_TRUE(t.a.ReleaseAllCheckouts());
}
