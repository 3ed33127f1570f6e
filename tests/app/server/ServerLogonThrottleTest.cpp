// Log-on guessing against the real document server: failed log-ons slow
// the user name and the peer with a growing wait, answered late by the
// listener while its request threads serve others.
#include "vkServerFixture.h"

#include "foundation/vkLog.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // What one right log-on of Ben's takes on this build and machine, with
    // nobody guessing (a sanitized build checks a password slowly).
    long long nAloneMs = 0;
    {
        const auto t = tcClock::now();
        EXPECT_FALSE(LogOnFrom("127.0.0.2", "ben", "pw2").empty());
        nAloneMs = MsSince(t);
    }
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
    // Maria herself, from an address with no failures of its own, is
    // checked and answered at once.
    {
        const auto t = tcClock::now();
        EXPECT_FALSE(LogOnFrom("127.0.0.2", "Maria", "secret").empty());
        EXPECT_LT(MsSince(t), static_cast<long long>(2 * kMaxMs));
    }
    for (std::thread& t : aGuessers)
        t.join();
    const long long nTotalMs = MsSince(t0);
    EXPECT_EQ(nSucceeded, 0);
    EXPECT_GE(nShortest, static_cast<long long>(kFirstMs) - 5) << "every wrong log-on waits";
    // Held behind sleeping request threads he would wait for many delays
    // (16 waits on 2 threads: at least eight first delays, and his own check
    // after them); a loaded or sanitized run may add to his own check, so
    // the bound is what being held would cost at the least.
    EXPECT_LT(nBenMs, std::max(static_cast<long long>(2 * kMaxMs) + 2 * nAloneMs, static_cast<long long>(8 * kFirstMs)))
        << "the other user waits for no one (alone " << nAloneMs << " ms)";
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

    EXPECT_EQ(std::string::npos, sLog.find("guess1")) << sLog;
    EXPECT_EQ(std::string::npos, sLog.find("secret")) << sLog;
}

TEST_F(ServerLogon, TheWaitDoublesPerFailureUpToItsCapAndANameLoggedOnStartsAgain)
{
    EnableUsers();
    tcLogonThrottle throttle;
    throttle.SetDelays(kFirstMs, kMaxMs);
    const auto t0 = tcLogonThrottle::tcClock::now();
    auto at = [&](unsigned nMs) { return t0 + std::chrono::milliseconds(nMs); };
    EXPECT_EQ(throttle.WaitMs(L"Maria", "p", t0), 0u);
    EXPECT_EQ(throttle.Failed(L"Maria", "p", t0), kFirstMs);
    // The same name in other case from that peer waits, and so does any
    // name from it; the name from another peer does not.
    EXPECT_EQ(throttle.WaitMs(L"MARIA", "p", t0), kFirstMs);
    EXPECT_EQ(throttle.WaitMs(L"ben", "p", t0), kFirstMs);
    EXPECT_EQ(throttle.WaitMs(L"Maria", "q", t0), 0u);
    EXPECT_EQ(throttle.Succeeded(L"Maria", "q", t0), 0u);
    // Failures that come together are answered one after the other: the
    // second after the first's wait and its own doubled one.
    EXPECT_EQ(throttle.Failed(L"Maria", "p", t0), kFirstMs + 2 * kFirstMs);
    EXPECT_EQ(throttle.Failed(L"maria", "p", at(kFirstMs)), 2 * kFirstMs + kMaxMs);
    // The right password within the wait is taken, answered when it ends,
    // and ends the wait of the name from that peer; the peer's own goes on.
    const unsigned nEnd = 3 * kFirstMs + kMaxMs;
    EXPECT_EQ(throttle.Succeeded(L"Maria", "p", at(kFirstMs)), nEnd - kFirstMs);
    EXPECT_EQ(throttle.WaitMs(L"Maria", "p", at(nEnd)), 0u);
    EXPECT_EQ(throttle.Failed(L"x", "p", at(nEnd)), kMaxMs);
    EXPECT_EQ(throttle.Failed(L"Maria", "r", at(nEnd)), kFirstMs);
    // Switched off: no wait at all.
    throttle.SetDelays(0, 0);
    EXPECT_EQ(throttle.Failed(L"Maria", "s", at(nEnd)), 0u);
}

// An anonymous peer guessing at a name cannot keep its user out, and a
// user who shares the guesser's address is checked and answered when the
// wait ends, told that it waited.
TEST_F(ServerLogon, WrongLogonsFromOneAddressDoNotKeepTheUserOutFromAnother)
{
    EnableUsers();
    std::atomic<bool> bStop{false};
    std::atomic<int> nGuesses{0};
    std::thread guesser([&] {
        for (int n = 0; !bStop && n < 40; ++n, ++nGuesses)
            LogOnFrom("127.0.0.66", "Maria", "guess" + std::to_string(n));
    });
    while (nGuesses < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int i = 0; i < 6; ++i)
    {
        const auto t = tcClock::now();
        EXPECT_FALSE(LogOnFrom("127.0.0.77", "Maria", "secret").empty()) << i;
        EXPECT_LT(MsSince(t), static_cast<long long>(2 * kMaxMs)) << i;
    }
    bStop = true;
    guesser.join();
    // From the guesser's own address, while its last failure's wait runs,
    // the right password is taken too, answered when the wait ends, and the
    // answer says that it waited.
    std::thread last([&] { LogOnFrom("127.0.0.66", "Maria", "last guess"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_INTERFACE, "127.0.0.66");
    const auto t = tcClock::now();
    const std::string sShared = Get(nPort, RPC("Auth", "{\"username\":\"Maria\",\"password\":\"secret\"}"), c).sBody;
    const long long nSharedMs = MsSince(t);
    curl_easy_cleanup(c);
    last.join();
    EXPECT_NE(std::string::npos, sShared.find("\"authresult\":\"success\"")) << sShared;
    EXPECT_NE(std::string::npos, sShared.find("\"waitseconds\":\"1\"")) << sShared;
    EXPECT_GE(nSharedMs, 100) << "answered when the wait ended";
    // A wrong password answered late says so as well; the plain wrong one
    // carries no wait.
    c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_INTERFACE, "127.0.0.88");
    const std::string sFirst = Get(nPort, RPC("Auth", "{\"username\":\"ben\",\"password\":\"x\"}"), c).sBody;
    curl_easy_cleanup(c);
    EXPECT_NE(std::string::npos, sFirst.find("\"authresult\":\"fail\"")) << sFirst;
    EXPECT_EQ(std::string::npos, sFirst.find("waitseconds")) << sFirst;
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
