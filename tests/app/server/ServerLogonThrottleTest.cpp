// Log-on guessing against the real document server: failed log-ons slow
// the user name and the peer with a growing wait, answered late by the
// listener while its request threads serve others.
#include "vkServerFixture.h"

#include "foundation/vkLog.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace qserver;

namespace
{
typedef std::chrono::steady_clock tcClock;

long long MsSince(tcClock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(tcClock::now() - t0).count();
}

class ServerLogon : public tcServerTest
{
protected:
    void SetUp() override
    {
        tcServerTest::SetUp();
        m_sLog = qtest::MakeTempDir("logon") + "/wqTerm.log";
        vkLogInit(wxString::FromUTF8(m_sLog).wc_str());
        tcOptions* p = tGetOptions();
        p->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"LogonFailureDelayMs", std::to_wstring(kFirstMs));
        p->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"LogonFailureMaxDelayMs", std::to_wstring(kMaxMs));
        // Two request threads: a wait that held one would hold up the rest.
        p->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxRequestThreads", L"2");
        Start();
    }
    void TearDown() override
    {
        tcServerTest::TearDown();
        tcOptions* p = tGetOptions();
        p->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"LogonFailureMaxDelayMs", L"30000");
        p->SetProperty(tTYPE_INTEGER, L"/Server/Network", L"MaxRequestThreads", L"64");
        vkLogDone();
    }
    // A log-on from the given local address; the session ID or "".
    std::string LogOnFrom(const char* sFrom, const std::string& sUser, const std::string& sPassword)
    {
        CURL* c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_INTERFACE, sFrom);
        const std::string s =
            Get(nPort, RPC("Auth", "{\"username\":\"" + sUser + "\",\"password\":\"" + sPassword + "\"}"), c).sBody;
        curl_easy_cleanup(c);
        const size_t n = s.find("\"authsessionid\":\"");
        return n == std::string::npos ? std::string() : s.substr(n + 17, 32);
    }
    static constexpr unsigned kFirstMs = 300;
    static constexpr unsigned kMaxMs = 600;
    std::string m_sLog;
};
} // namespace

TEST_F(ServerLogon, FiftyWrongLogonsWaitWhileAnotherUserLogsOnAtOnce)
{
    EnableUsers();
    // 50 wrong passwords for Maria on 16 connections from one peer.
    std::atomic<int> nNext{0};
    std::atomic<int> nSucceeded{0};
    std::atomic<long long> nShortest{1 << 30};
    const auto t0 = tcClock::now();
    std::vector<std::thread> aGuessers;
    for (int i = 0; i < 16; ++i)
        aGuessers.emplace_back([&] {
            for (int n; (n = nNext++) < 50;)
            {
                const auto t = tcClock::now();
                if (!LogOnFrom("127.0.0.1", "Maria", "guess" + std::to_string(n)).empty())
                    ++nSucceeded;
                const long long nMs = MsSince(t);
                for (long long m = nShortest; nMs < m && !nShortest.compare_exchange_weak(m, nMs);)
                    ;
            }
        });
    // Meanwhile Ben logs on from another address, and is answered at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    long long nBenMs = 0;
    for (int i = 0; i < 3; ++i)
    {
        const auto t = tcClock::now();
        EXPECT_FALSE(LogOnFrom("127.0.0.2", "ben", "pw2").empty());
        nBenMs = std::max(nBenMs, MsSince(t));
    }
    // The right password for Maria within her wait is refused too.
    EXPECT_TRUE(LogOnFrom("127.0.0.2", "Maria", "secret").empty());
    for (std::thread& t : aGuessers)
        t.join();
    const long long nTotalMs = MsSince(t0);
    EXPECT_EQ(nSucceeded, 0);
    EXPECT_GE(nShortest, static_cast<long long>(kFirstMs) - 5) << "every wrong log-on waits";
    // Held behind sleeping request threads he would wait for many delays
    // (16 waits on 2 threads, seconds); a loaded or sanitized run may add
    // some to his own.
    EXPECT_LT(nBenMs, static_cast<long long>(2 * kMaxMs)) << "the other user waits for no one";
    // One password looked at per wait: 50 guesses take many waits.
    EXPECT_GE(nTotalMs, static_cast<long long>(kFirstMs + 2 * kMaxMs));

    // Once the wait is over the right password is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(kMaxMs + 50));
    EXPECT_FALSE(LogOnFrom("127.0.0.1", "Maria", "secret").empty());
    // Taken at once again after a success.
    const auto t = tcClock::now();
    EXPECT_FALSE(LogOnFrom("127.0.0.1", "Maria", "secret").empty());
    EXPECT_LT(MsSince(t), static_cast<long long>(kFirstMs));

    // The failures are logged with the name, never with a password.
    const std::string sLog = qtest::ReadFile(m_sLog);
    EXPECT_NE(std::string::npos, sLog.find("Auth failed for user [Maria] from [127.0.0.1]")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("Auth refused for user [Maria]")) << sLog;
    EXPECT_EQ(std::string::npos, sLog.find("guess1")) << sLog;
    EXPECT_EQ(std::string::npos, sLog.find("secret")) << sLog;
}

TEST_F(ServerLogon, TheWaitDoublesPerFailureUpToItsCapAndANameLoggedOnStartsAgain)
{
    EnableUsers();
    tcLogonThrottle throttle;
    throttle.SetDelays(kFirstMs, kMaxMs);
    const auto t0 = tcLogonThrottle::tcClock::now();
    EXPECT_EQ(throttle.WaitMs(L"Maria", "p", t0), 0u);
    EXPECT_EQ(throttle.Failed(L"Maria", "p", t0), kFirstMs);
    // The same name in other case, from another peer, waits too.
    EXPECT_EQ(throttle.WaitMs(L"MARIA", "q", t0), kFirstMs);
    EXPECT_EQ(throttle.WaitMs(L"ben", "p", t0), kFirstMs);
    EXPECT_EQ(throttle.WaitMs(L"ben", "q", t0), 0u);
    const auto t1 = t0 + std::chrono::milliseconds(kFirstMs);
    EXPECT_EQ(throttle.WaitMs(L"Maria", "p", t1), 0u);
    EXPECT_EQ(throttle.Failed(L"Maria", "p", t1), 2 * kFirstMs);
    EXPECT_EQ(throttle.Failed(L"maria", "p", t1), kMaxMs);
    // Maria's log-on clears her name only; the peer's count goes on.
    throttle.Succeeded(L"Maria");
    const auto t2 = t1 + std::chrono::milliseconds(kMaxMs);
    EXPECT_EQ(throttle.Failed(L"Maria", "r", t2), kFirstMs);
    EXPECT_EQ(throttle.Failed(L"x", "p", t2), kMaxMs);
    // Switched off: no wait at all.
    throttle.SetDelays(0, 0);
    EXPECT_EQ(throttle.Failed(L"Maria", "p", t2), 0u);
}

TEST_F(ServerLogon, AServerStoppedWhileARefusalWaitsStopsAtOnce)
{
    EnableUsers();
    // The first failure's own answer waits the first delay; the listener
    // holds it, and a stop closes its connection instead of waiting.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"LogonFailureDelayMs", L"5000");
    tStopVantorServer();
    Start();
    std::atomic<bool> bAnswered{false};
    std::thread client([&] {
        LogOnFrom("127.0.0.1", "Maria", "wrong");
        bAnswered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(bAnswered);
    const auto t = tcClock::now();
    tStopVantorServer();
    EXPECT_LT(MsSince(t), 2000);
    client.join();
    EXPECT_LT(MsSince(t), 3000);
}
