// A database server stopped and started again while a program saves: no
// saved edit is lost, the loss and the return are each said once, and the
// save after the return succeeds; also while the program is held up as on
// a heavily loaded machine. The connection broken at each point of a
// check-out and a save: every check-out and save after it works.
#include "database/vkODBC.h"
#include "database/vkODBCReconnect.h"

#include "database/vkDbConnection.h"
#include "dbcache/tcDbTable.h"
#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "model/vkDocument.h"

#include "../../support/vkLogCapture.h"
#include "../../support/vkPostgreSQLServer.h"
#include "../../support/vkProcessPause.h"
#include "vkTwoInstances.h"

#include <gtest/gtest.h>

#include <pwd.h>

#include <atomic>
#include <cctype>
#include <ostream>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace qtest;

namespace
{
// Stops and starts the test's own server in place (same folder, port and
// data), as an administrator restarting it would.
struct tsServerSwitch
{
    explicit tsServerSwitch(tcPostgreSQLServer& s) : m_Server(s)
    {
        if (geteuid() == 0)
        {
            const passwd* pw = getpwnam("postgres");
            if (!pw)
                pw = getpwnam("nobody");
            if (pw)
            {
                m_nUid = pw->pw_uid;
                m_nGid = pw->pw_gid;
            }
        }
    }
    int Stop()
    {
        std::string sOut;
        return RunProgram({tcPostgreSQLServer::BinDir() + "/pg_ctl", "-D", m_Server.Dir() + "/data", "-m", "fast",
                           "-w", "-t", "60", "stop"},
                          "", &sOut, m_nUid, m_nGid);
    }
    int Start()
    {
        std::string sOut;
        const std::string sOptions = "-p " + std::to_string(m_Server.Port()) + " -k " + m_Server.Dir() +
                                     " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off"
                                     " -c full_page_writes=off -c shared_buffers=16MB -c max_connections=60";
        return RunProgram({tcPostgreSQLServer::BinDir() + "/pg_ctl", "-D", m_Server.Dir() + "/data", "-l",
                           m_Server.Dir() + "/server.log", "-w", "-t", "60", "-o", sOptions, "start"},
                          "", &sOut, m_nUid, m_nGid);
    }
    tcPostgreSQLServer& m_Server;
    uid_t m_nUid = 0;
    gid_t m_nGid = 0;
};

size_t tCount(const std::string& sLog, const std::string& sText)
{
    size_t n = 0;
    for (size_t i = sLog.find(sText); i != std::string::npos; i = sLog.find(sText, i + 1))
        ++n;
    return n;
}

// The server is away this long: well beyond the moment after which an
// outage is said, and beyond the time a read is tried again on a lost
// connection, so that the reconnect loop, not a retried read, meets it.
constexpr std::chrono::seconds kOutage{5};
static_assert(kOutage >= 3 * tcDbTable::kLostReadRetryWindow, "the outage must outlast the read's retries");
static_assert(kOutage >= 3 * kDbOutageMoment, "the outage must be more than a moment");

// bPaused: once the server has stopped, the test process is held up 0.4 s
// in every 0.5 s, as a loaded machine does, until the saves are done.
void tRestartDuringSaves(bool bPaused)
{
    if (!tcPostgreSQLServer::MissingReason().empty())
        GTEST_SKIP() << tcPostgreSQLServer::MissingReason();
    OdbcConfig();
    tcPostgreSQLServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    tsServerSwitch sw(server);
    tsDbConnectInfo info;
    info.sConnectionString = tcOdbcTestConfig::PostgreSQL(server);
    info.sUser = L"quarn";
    info.sPassword = L"quarn-test";
    const std::wstring sSource = info.sConnectionString + L"|sr" + std::to_wstring(getpid()) + L"_";
    {
        tcODBC probe;
        std::wstring sName, sPrefix, sError;
        tODBCSplitDatasource(sSource, sName, sPrefix, sError);
        probe.m_sDataSourceName = sName;
        probe.m_sTablePrefix = sPrefix;
        RememberDbLogon(probe, info);
    }
    qsave::tcSaveTermbase tb;
    {
        tcNoUserInteraction noUser;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1);
    }
    tcNoUserInteraction noUser;
    qtest::tcTestDocument doc;
    tcODBC src;
    std::string sWhy;
    ASSERT_TRUE(qsave::OpenAll(src, doc.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
    tcEntry* pApple = qpoll::tsTwoInstances::Find(doc.doc, L"apple");
    ASSERT_NE(pApple, nullptr);
    const unsigned nApple = pApple->GetID();

    // The server goes away shortly after the saves begin and is back a few
    // seconds later.
    std::atomic<int> nStopped{-1}, nStarted{-1};
    std::atomic<bool> bBack{false};
    std::unique_ptr<tcProcessPause> pPause;
    std::thread admin([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        nStopped = sw.Stop();
        if (bPaused)
            pPause = std::make_unique<tcProcessPause>(400, 500);
        std::this_thread::sleep_for(kOutage);
        // The saves wait for the server without end: it must come back.
        for (int i = 0; i < 3 && nStarted != 0; ++i)
            nStarted = sw.Start();
        bBack = true;
    });
    std::vector<int> aResults;
    std::wstring sLast;
    std::string sLog;
    int nAfterBack = 0;
    sLog = tCaptureLog([&] {
        for (int i = 0; nAfterBack < 3 && i < 400; ++i)
        {
            const bool bWasBack = bBack;
            tcCheckout status;
            teChangedStatus eChanged = CHANGEDSTATUS_NONE;
            pApple = qpoll::tsTwoInstances::FindID(doc.doc, nApple);
            if (!pApple || !src.RequestCheckout(pApple, status, eChanged))
            {
                aResults.push_back(-100 - i);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                continue;
            }
            sLast = L"apple " + std::to_wstring(i);
            pApple->SetLemmaSign(sLast.c_str());
            pApple->SetChanged(true, false);
            std::vector<tcEntry*> aWritten;
            const int n = src.Save(aWritten);
            aResults.push_back(n);
            if (n != 0)
                sLast = std::wstring(); // not stored
            if (bWasBack)
            {
                EXPECT_EQ(n, 0) << "save " << i << " after the server is back";
                ++nAfterBack;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    admin.join();
    if (pPause)
    {
        EXPECT_TRUE(pPause->Running());
        pPause->Stop();
    }
    EXPECT_EQ(nStopped.load(), 0);
    ASSERT_EQ(nStarted.load(), 0);
    EXPECT_EQ(nAfterBack, 3) << sLog;
    EXPECT_EQ(tCount(sLog, "The connection to the database was lost"), 1u) << sLog;
    EXPECT_EQ(tCount(sLog, "The connection to the database is back after"), 1u) << sLog;
    EXPECT_EQ(tCount(sLog, "Could not access the DSN"), 0u) << "an outage is no wrong log-on: " << sLog;
    // Counted from the first call that failed: the server was away kOutage.
    const size_t nBack = sLog.find("The connection to the database is back after ");
    ASSERT_NE(nBack, std::string::npos);
    EXPECT_GE(std::atoi(sLog.c_str() + nBack + 45), kOutage.count()) << sLog.substr(nBack, 80);

    // Nothing lost: a fresh program reads the last edit.
    qtest::tcTestDocument other;
    tcODBC reader;
    ASSERT_TRUE(qsave::OpenAll(reader, other.doc, sSource, L"ann", DbFixturePassword(), &sWhy)) << sWhy;
    tcEntry* pRead = qpoll::tsTwoInstances::FindID(other.doc, nApple);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(std::wstring(pRead->GetLemmaSign()), sLast);
    reader.DetachDoc();
    reader.ODBC_Destroy();
    src.DetachDoc();
    src.ODBC_Destroy();
    std::string sResults;
    for (int n : aResults)
        sResults += std::to_string(n) + " ";
    // The saves that met the stopped server waited for it; only one caught
    // in its commit when the server went may fail, said and not stored
    // (the edit stays in the document for the saves after it).
    int nFailed = 0;
    for (int n : aResults)
        nFailed += n != 0;
    EXPECT_LE(nFailed, 1) << "results of the saves in order: " << sResults;
}
}

TEST(ServerRestart, AServerStoppedAndStartedDuringSavesLosesNothingAndSaysLostAndBackOnce)
{
    tRestartDuringSaves(false);
}

TEST(ServerRestart, AServerStoppedAndStartedDuringSavesOfAHeldUpProgramSaysLostAndBackOnce)
{
    tRestartDuringSaves(true);
}

namespace
{
// Where the connection to the server breaks: at the first statement that
// holds sAt from the nAt-th after the first one that holds sFrom (0: that
// one on). bDone:
// that statement is a COMMIT the server carries out before its answer is
// lost, as when the server goes down between the two. bUnloaded: the
// check-out loads the entry first.
struct tsCut
{
    const char* sWhere;
    const wchar_t* sFrom;
    int nAt;
    const wchar_t* sAt;
    bool bDone;
    bool bUnloaded;
};

const tsCut kCuts[] = {
    {"the check-out's insert", L"_checkouts (node_id", 0, L"INSERT", false, false},
    {"the check-out's commit, not carried out", L"_checkouts (node_id", 1, L"COMMIT", false, false},
    {"the check-out's commit, carried out", L"_checkouts (node_id", 1, L"COMMIT", true, false},
    {"the read of the check-out's row", L"_checkouts (node_id", 2, L"_checkouts WHERE", false, false},
    {"the check of the document after the check-out", L"_checkouts (node_id", 3, L"_info", false, false},
    {"the load of the entry after the check-out", L"_checkouts (node_id", 2, L"_tree", false, true},
    {"the save's first read", L"SELECT node_id FROM", 0, L"_checkouts WHERE", false, false},
    {"the save's release of the check-out", L"_tree (node_id", 1, L"DELETE FROM", false, false},
    {"the save's commit, not carried out", L"_tree (node_id", 2, L"COMMIT", false, false},
    {"the save's commit, carried out", L"_tree (node_id", 2, L"COMMIT", true, false},
};

void PrintTo(const tsCut& cut, std::ostream* pOut) { *pOut << cut.sWhere; }
}

// The connection breaks once at each point of a check-out and a save, the
// server staying up: the reconnect repeats the interrupted step, and every
// check-out and save after it works, the user's own check-out row from
// before the break taken for the user's own.
class ServerRestartCut : public ::testing::TestWithParam<tsCut>
{
};

TEST_P(ServerRestartCut, TheCheckOutsAndSavesAfterAConnectionBrokenThereAllWork)
{
    const tsCut& cut = GetParam();
    qpoll::tsTwoInstances t;
    std::string sWhy;
    if (!t.Make(BACKEND_POSTGRESQL, &sWhy))
        GTEST_SKIP() << sWhy;
    tcNoUserInteraction noUser;
    tcEntry* pApple = qpoll::tsTwoInstances::Find(t.docA.doc, L"apple");
    ASSERT_NE(pApple, nullptr);
    const unsigned nApple = pApple->GetID();
    if (cut.bUnloaded)
    {
        t.a.ClearN(pApple);
        ASSERT_TRUE(t.a.MarkNodeAsNotLoaded(pApple));
    }
    tcDbConnection* pDb = t.a.m_pDb;
    int nCount = -1;
    bool bInner = false, bCut = false;
    pDb->SetStatementHook([&](const std::wstring& s, const std::vector<tsDbParam>&) {
        if (bInner || bCut)
            return DB_HOOK_RUN;
        if (nCount < 0 && s.find(cut.sFrom) != std::wstring::npos)
            nCount = 0;
        if (nCount < 0 || nCount++ < cut.nAt || s.find(cut.sAt) == std::wstring::npos)
            return DB_HOOK_RUN;
        bCut = true;
        if (cut.bDone)
        {
            bInner = true;
            EXPECT_TRUE(pDb->CommitTrans());
            bInner = false;
        }
        pDb->ShutSocket();
        return DB_HOOK_RUN;
    });
    const std::string sLog = tCaptureLog([&] {
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(i);
            pApple = qpoll::tsTwoInstances::FindID(t.docA.doc, nApple);
            ASSERT_NE(pApple, nullptr);
            tcCheckout status;
            teChangedStatus eChanged = CHANGEDSTATUS_NONE;
            ASSERT_TRUE(t.a.RequestCheckout(pApple, status, eChanged))
                << "status " << status.m_nStatus << " held by " << status.m_nUserID << " session "
                << status.m_nSessionID;
            const std::wstring sText = L"apple " + std::to_wstring(i);
            pApple->SetLemmaSign(sText.c_str());
            pApple->SetChanged(true, false);
            std::vector<tcEntry*> aWritten;
            ASSERT_EQ(t.a.Save(aWritten), 0);
            EXPECT_TRUE(t.Checkouts().empty());
        }
    });
    EXPECT_TRUE(bCut);
    // A break the reconnect mends at once may go unsaid; said, it is said
    // once, and its end too.
    EXPECT_LE(tCount(sLog, "The connection to the database was lost"), 1u);
    EXPECT_EQ(tCount(sLog, "The connection to the database was lost"),
              tCount(sLog, "The connection to the database is back after"));
    EXPECT_FALSE(HasFailure()) << sLog;
    EXPECT_NE(t.a.m_pDb, pDb) << "reconnected";
    // What is stored, and the entry free for another user.
    tcEntry* pBob = qpoll::tsTwoInstances::FindID(t.docB.doc, nApple);
    ASSERT_NE(pBob, nullptr);
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    EXPECT_TRUE(t.b.RequestCheckout(pBob, status, eChanged));
    EXPECT_EQ(std::wstring(pBob->GetLemmaSign()), L"apple 2");
}

INSTANTIATE_TEST_SUITE_P(AtEachPoint, ServerRestartCut, ::testing::ValuesIn(kCuts),
                         [](const ::testing::TestParamInfo<tsCut>& info) {
                             std::string s;
                             for (const char* p = info.param.sWhere; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     s += *p;
                             return s;
                         });
