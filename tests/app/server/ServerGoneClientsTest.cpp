// The serving program ends while several clients have its document open:
// stopped as a desktop's log-out stops it, or killed outright. Every client
// hears of it within a bounded number of its polls, says so once, and turns
// read-only with its unsaved edit kept.
#include "vkClientFixture.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkLogCapture.h"
#include "../../support/vkTestSupport.h"

#include "foundation/vkPrompt.h"
#include "server/ClientIO.h"

#include <gtest/gtest.h>

#include <wx/dir.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace qserver;

namespace
{
struct tcGoneClient : tcClientConnection
{
    using tcClientConnection::tcClientConnection;
    tcEntry* pEdited = nullptr;
    // Polls made after the program had ended, until this client knew.
    int nPollsAfterEnd = 0;
};

struct tsGoneCase
{
    int nSignal;
    int nClients;
    // Whether the clients poll while the program ends (else only after).
    bool bPollWhileEnding;
};

class ServerGone : public ::testing::TestWithParam<tsGoneCase>
{
};

// The idle timer's poll period of a client.
const auto kPollPeriod = std::chrono::milliseconds(250);
} // namespace

TEST_P(ServerGone, EveryClientTurnsReadOnlyWithinItsBoundedPollsAndKeepsItsEdit)
{
    const tsGoneCase c = GetParam();
    qtest::tcNoUserInteraction noUser;
    const std::string sDir = qtest::MakeTempDir("server-gone");
    std::unique_ptr<tcServedTermbase> pLocal;
    const std::string sDoc = WriteFixture(sDir, pLocal);
    const unsigned nPort = static_cast<unsigned>(qtest::FreeLoopbackPort());
    std::unique_ptr<tcRunningProgram> pProgram;
    StartServedProgram(sDir, sDoc, nPort, 1, pProgram);
    ASSERT_TRUE(pProgram);

    std::vector<std::unique_ptr<tcGoneClient>> aClients;
    for (int i = 0; i < c.nClients; ++i)
    {
        aClients.push_back(std::make_unique<tcGoneClient>(nPort, i % 2 ? L"ben" : L"Maria", i % 2 ? L"pw2" : L"secret"));
        tcGoneClient& cl = *aClients.back();
        ASSERT_EQ(1, cl.nOpen) << i;
        ASSERT_EQ(0, cl.nLoad) << i;
        // An unsaved edit of its own.
        cl.pEdited = static_cast<tcEntry*>(cl.doc.GetSection(0)->GetChild(i));
        bool bDeleted = false;
        ASSERT_TRUE(cl.io.LoadEntry(cl.pEdited, bDeleted, true));
        cl.pEdited->SetLemmaSign((L"unsaved " + std::to_wstring(i)).c_str());
        cl.pEdited->SetChanged(true, false);
        ASSERT_TRUE(cl.io.PollForUpdates());
    }

    ASSERT_TRUE(pProgram->SignalProgram(c.nSignal));
    if (!c.bPollWhileEnding)
    {
        ASSERT_TRUE(pProgram->WaitForProgramEnd(qtest::BoundMs(30000)));
    }
    bool bEnded = !c.bPollWhileEnding;
    const std::string sLog = tCaptureLog([&] {
        const auto tGiveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
        for (;;)
        {
            bool bAllKnow = true;
            for (auto& p : aClients)
            {
                if (!p->io.GetServerEnded().empty())
                    continue;
                p->io.PollForUpdates();
                if (bEnded)
                    ++p->nPollsAfterEnd;
                bAllKnow = bAllKnow && !p->io.GetServerEnded().empty();
            }
            if (bAllKnow || std::chrono::steady_clock::now() > tGiveUp)
                break;
            std::this_thread::sleep_for(kPollPeriod);
            bEnded = bEnded || pProgram->WaitForProgramEnd(0);
        }
    });
    for (size_t i = 0; i < aClients.size(); ++i)
    {
        tcGoneClient& cl = *aClients[i];
        SCOPED_TRACE("client " + std::to_string(i));
        EXPECT_FALSE(cl.io.GetServerEnded().empty()) << pProgram->Log();
        // Told at the first poll after the end, or at the last of the bounded
        // run of unanswered polls.
        EXPECT_LE(cl.nPollsAfterEnd, tcClientIO::MAX_FAILED_POLLS);
        EXPECT_EQ(nullptr, cl.doc.GetCurrentUser());
        EXPECT_FALSE(cl.io.HasUserIdleWork());
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        EXPECT_FALSE(cl.io.RequestCheckout(cl.doc.GetSection(0)->GetChild(40), status, eChanged));
        std::vector<tcEntry*> aUnused;
        EXPECT_EQ(-1, cl.io.Save(aUnused));
        EXPECT_EQ(L"unsaved " + std::to_wstring(i), std::wstring(cl.pEdited->GetLemmaSign()));
        EXPECT_TRUE(cl.pEdited->HasChanged());
    }
    // Each client said it once.
    size_t nTold = 0;
    for (const std::string& s : tVisibleWarnings(sLog))
        nTold += s.find("read-only: changes can no longer be saved to the server") != std::string::npos;
    EXPECT_EQ(size_t(c.nClients), nTold) << sLog;
    // Nothing else is asked of the server that went, and no client asks
    // its user to check whether it is online: it says that it ended.
    EXPECT_EQ(std::string::npos, sLog.find("Failed to query server status")) << sLog;
    EXPECT_EQ(std::string::npos, sLog.find("please check if server is online")) << sLog;
    if (c.nSignal == SIGKILL)
    {
        for (const std::string& s : tVisibleWarnings(sLog))
            EXPECT_NE(std::string::npos, s.find("The server has ended")) << s;
    }
}

INSTANTIATE_TEST_SUITE_P(StoppedAndKilled, ServerGone,
                         ::testing::Values(tsGoneCase{SIGTERM, 2, true}, tsGoneCase{SIGTERM, 5, true},
                                           tsGoneCase{SIGTERM, 2, false}, tsGoneCase{SIGTERM, 5, false},
                                           tsGoneCase{SIGKILL, 2, true}, tsGoneCase{SIGKILL, 5, true}),
                         [](const ::testing::TestParamInfo<tsGoneCase>& info) {
                             return std::string(info.param.nSignal == SIGKILL ? "Killed" : "Stopped") +
                                    std::to_string(info.param.nClients) + "Clients" +
                                    (info.param.bPollWhileEnding ? "" : "PollingAfterTheEnd");
                         });

namespace
{
// Sends SIGCONT to a stopped program when the test leaves, however it
// leaves, so that the program can end.
struct tcResumeAtEnd
{
    explicit tcResumeAtEnd(const tcRunningProgram& program) : m_Program(program) {}
    ~tcResumeAtEnd() { m_Program.SignalProgram(SIGCONT); }
    const tcRunningProgram& m_Program;
};

// The fixture termbase served by a program of its own; the clients keep
// their recovery files in a folder of the test's.
class ServerHung : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sDir = qtest::MakeTempDir("server-hung");
        pData = std::make_unique<qtest::tcEnvGuard>("XDG_DATA_HOME", (sDir + "/client-data").c_str());
        const std::string sDoc = WriteFixture(sDir, pLocal);
        nPort = static_cast<unsigned>(qtest::FreeLoopbackPort());
        StartServedProgram(sDir, sDoc, nPort, 1, pProgram);
        ASSERT_TRUE(pProgram);
    }

    qtest::tcNoUserInteraction noUser;
    std::string sDir;
    std::unique_ptr<qtest::tcEnvGuard> pData;
    std::unique_ptr<tcServedTermbase> pLocal;
    unsigned nPort = 0;
    std::unique_ptr<tcRunningProgram> pProgram;
};
} // namespace

// The serving program hangs (stopped): the kernel still takes connections,
// so only a reply time-out tells. A client holding an unsaved edit hears of
// it from its watch without a call of its own, an idle one at its next
// poll; each says so once within the reply time-out, keeps its edit in the
// recovery folder, turns read-only without waiting on the server again, and
// saves once the server answers again.
TEST_F(ServerHung, ItsClientsSaySoWithinTheReplyTimeOutKeepTheirEditsAndSaveOnceItAnswers)
{
    // Short time-outs, so that the test does not wait the program's own.
    const int nCallTimeout = 6, nWatchTimeout = 3;
    tcGoneClient editing(nPort, L"Maria", L"secret"), idle(nPort, L"ben", L"pw2");
    for (tcGoneClient* p : {&editing, &idle})
    {
        ASSERT_EQ(1, p->nOpen);
        ASSERT_EQ(0, p->nLoad);
        p->io.SetReplyTimeouts(nCallTimeout, nWatchTimeout);
        ASSERT_TRUE(p->io.PollForUpdates());
    }
    tcEntry* e = static_cast<tcEntry*>(editing.doc.GetSection(0)->GetChild(3));
    bool bDeleted = false;
    ASSERT_TRUE(editing.io.LoadEntry(e, bDeleted, true));
    tcCheckout status;
    teChangedStatus eChanged = CHANGEDSTATUS_NONE;
    ASSERT_TRUE(editing.io.RequestCheckout(e, status, eChanged));
    e->SetLemmaSign(L"unsaved while the server hung");
    e->SetChanged(true, false);
    editing.doc.SetDirty();
    // Answering: the watch says nothing.
    std::string sOut = tCaptureLog([&] { qtest::PumpEvents(qtest::ScaledMs(3000)); });
    EXPECT_FALSE(editing.io.IsServerSilent()) << sOut;
    EXPECT_TRUE(tVisibleWarnings(sOut).empty()) << sOut;

    ASSERT_TRUE(pProgram->SignalProgram(SIGSTOP));
    tcResumeAtEnd resume(*pProgram);
    const auto tStopped = std::chrono::steady_clock::now();
    sOut = tCaptureLog([&] {
        while (!editing.io.IsServerSilent() && std::chrono::steady_clock::now() - tStopped < std::chrono::seconds(30))
            qtest::PumpEvents(100);
    });
    const auto nToldAfter = std::chrono::steady_clock::now() - tStopped;
    ASSERT_TRUE(editing.io.IsServerSilent()) << sOut;
    // The watch's time-out and two of its ticks at most.
    EXPECT_LE(nToldAfter, std::chrono::milliseconds(
                              qtest::ScaledMs(nWatchTimeout * 1000 + 2 * tcClientIO::WATCH_INTERVAL_MS + 1000)));
    // Read-only now, and nothing waits on the server.
    const auto tAsked = std::chrono::steady_clock::now();
    sOut += tCaptureLog([&] {
        std::vector<tcEntry*> aUnused;
        EXPECT_EQ(-1, editing.io.Save(aUnused));
        EXPECT_FALSE(editing.io.RequestCheckout(editing.doc.GetSection(0)->GetChild(5), status, eChanged));
        editing.io.GetCheckoutStatus(e, status, true);
        EXPECT_EQ(CHECKOUT_UNKNOWN, status.m_nStatus);
        EXPECT_TRUE(editing.io.PollForUpdates());
        qtest::PumpEvents(qtest::ScaledMs(3000));
    });
    EXPECT_LT(std::chrono::steady_clock::now() - tAsked, std::chrono::milliseconds(qtest::ScaledMs(5000)));
    EXPECT_EQ(L"unsaved while the server hung", std::wstring(e->GetLemmaSign()));
    EXPECT_TRUE(e->HasChanged());
    std::vector<std::string> aSaid = tVisibleWarnings(sOut);
    // Said once when it fell silent, and once for the refused save.
    ASSERT_EQ(2u, aSaid.size()) << sOut;
    EXPECT_NE(std::string::npos, aSaid[0].find("has not answered")) << aSaid[0];
    EXPECT_NE(std::string::npos, aSaid[0].find("kept in")) << aSaid[0];
    EXPECT_NE(std::string::npos, aSaid[1].find("nothing was saved")) << aSaid[1];
    wxArrayString aFiles;
    wxDir::GetAllFiles(wxString::FromUTF8(sDir + "/client-data"), &aFiles, L"entry_*.xml");
    ASSERT_EQ(1u, aFiles.size());
    EXPECT_NE(std::string::npos, qtest::ReadFile(aFiles[0].ToStdString()).find("unsaved while the server hung"));

    // The idle client: its poll gives up after the watch's time-out, once.
    const auto tPolled = std::chrono::steady_clock::now();
    sOut = tCaptureLog([&] {
        EXPECT_FALSE(idle.io.PollForUpdates());
        EXPECT_TRUE(idle.io.PollForUpdates()) << "not asked again while silent";
    });
    EXPECT_LT(std::chrono::steady_clock::now() - tPolled,
              std::chrono::milliseconds(qtest::ScaledMs(nWatchTimeout * 1000 + 2000)));
    EXPECT_TRUE(idle.io.IsServerSilent());
    aSaid = tVisibleWarnings(sOut);
    ASSERT_EQ(1u, aSaid.size()) << sOut;
    EXPECT_NE(std::string::npos, aSaid[0].find("read-only until the server answers again")) << aSaid[0];
    EXPECT_TRUE(idle.io.GetServerEnded().empty());

    // The server answers again: both follow it, and the edit is saved.
    ASSERT_TRUE(pProgram->SignalProgram(SIGCONT));
    const auto tResumed = std::chrono::steady_clock::now();
    while ((editing.io.IsServerSilent() || idle.io.IsServerSilent()) &&
           std::chrono::steady_clock::now() - tResumed < std::chrono::milliseconds(qtest::BoundMs(20000)))
        qtest::PumpEvents(100);
    EXPECT_FALSE(editing.io.IsServerSilent());
    EXPECT_FALSE(idle.io.IsServerSilent());
    std::vector<tcEntry*> aUnused;
    EXPECT_EQ(1, editing.io.Save(aUnused));
    ASSERT_TRUE(idle.io.PollForUpdates());
    tcEntry* pSeen = static_cast<tcEntry*>(idle.doc.GetSection(0)->GetChild(3));
    bDeleted = false;
    ASSERT_TRUE(idle.io.LoadEntry(pSeen, bDeleted, true));
    EXPECT_EQ(L"unsaved while the server hung", std::wstring(pSeen->GetLemmaSign()));
}

// The serving program is ended (as a desktop's log-out ends it) while a
// client that does not poll holds an unsaved edit: its watch tells it that
// the server ended, not that it does not answer.
TEST_F(ServerHung, AClientWatchingForItsEditIsToldTheServerEnded)
{
    tcGoneClient cl(nPort, L"Maria", L"secret");
    ASSERT_EQ(0, cl.nLoad);
    tcEntry* e = static_cast<tcEntry*>(cl.doc.GetSection(0)->GetChild(2));
    bool bDeleted = false;
    ASSERT_TRUE(cl.io.LoadEntry(e, bDeleted, true));
    e->SetLemmaSign(L"unsaved at the end");
    e->SetChanged(true, false);
    cl.doc.SetDirty();
    ASSERT_TRUE(pProgram->SignalProgram(SIGTERM));
    ASSERT_TRUE(pProgram->WaitForProgramEnd(qtest::BoundMs(30000)));
    const auto tEnded = std::chrono::steady_clock::now();
    const std::string sOut = tCaptureLog([&] {
        const auto nBound = std::chrono::milliseconds(qtest::BoundMs(10000));
        while (cl.io.GetServerEnded().empty() && std::chrono::steady_clock::now() - tEnded < nBound)
            qtest::PumpEvents(100);
    });
    EXPECT_FALSE(cl.io.GetServerEnded().empty());
    const std::vector<std::string> aSaid = tVisibleWarnings(sOut);
    ASSERT_EQ(1u, aSaid.size()) << sOut;
    EXPECT_NE(std::string::npos, aSaid[0].find("The server has ended")) << aSaid[0];
    EXPECT_EQ(std::string::npos, aSaid[0].find("does not answer")) << aSaid[0];
    EXPECT_NE(std::string::npos, aSaid[0].find("kept in")) << aSaid[0];
}
