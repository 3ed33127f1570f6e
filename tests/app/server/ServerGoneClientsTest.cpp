// The serving program ends while several clients have its document open:
// stopped as a desktop's log-out stops it, or killed outright. Every client
// hears of it within a bounded number of its polls, says so once, and turns
// read-only with its unsaved edit kept.
#include "vkClientFixture.h"
#include "../../support/vkLogCapture.h"

#include "foundation/vkPrompt.h"
#include "server/ClientIO.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace qserver;

namespace
{
struct tcGoneClient
{
    tcGoneClient(unsigned nPort, const wchar_t* sUser, const wchar_t* sPassword)
    {
        doc.CreateDoc(L"");
        io.AttachDoc(&doc);
        io.SetAuthCredentials(sUser, sPassword);
        nOpen = io.OpenDatasource((L"http://127.0.0.1:" + std::to_wstring(nPort) + L"/jsonrpc/").c_str());
        if (nOpen > 0)
        {
            int nPercent = 0;
            std::vector<wchar_t> aBuffer(8192);
            nLoad = io.LoadDictionary(nPercent, aBuffer.data());
        }
    }
    ~tcGoneClient()
    {
        io.DetachDoc();
        if (tcUserManager* p = doc.GetUserManager())
            if (p->GetLoggedOnUser())
                p->Logoff(false);
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcDocument doc;
    tcClientIO io;
    int nOpen = 0;
    int nLoad = -1;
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
        ASSERT_TRUE(pProgram->WaitForProgramEnd(qtest::ScaledMs(30000)));
    }
    bool bEnded = !c.bPollWhileEnding;
    const std::string sLog = tCaptureLog([&] {
        const auto tGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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
    // Nothing else is asked of the server that went.
    EXPECT_EQ(std::string::npos, sLog.find("Failed to query server status")) << sLog;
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
