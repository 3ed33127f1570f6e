// Log-on guessing against the real document server: failed log-ons slow
// the user name and the peer with a growing wait; an attempt within it is
// answered at once with the wait it must keep, and holds no connection.
#include "vkServerFixture.h"

#include "foundation/vkLog.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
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
    // The answer of a log-on from the given local address, and its header
    // lines.
    std::string AuthFrom(const char* sFrom, const std::string& sUser, const std::string& sPassword,
                         std::string* pHeaders = nullptr)
    {
        CURL* c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_INTERFACE, sFrom);
        std::string sHeaders;
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &CollectBody);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &sHeaders);
        const std::string s =
            Get(nPort, RPC("Auth", "{\"username\":\"" + sUser + "\",\"password\":\"" + sPassword + "\"}"), c).sBody;
        curl_easy_cleanup(c);
        if (pHeaders)
            *pHeaders = sHeaders;
        return s;
    }
    // The same; the session ID or "".
    std::string LogOnFrom(const char* sFrom, const std::string& sUser, const std::string& sPassword)
    {
        const std::string s = AuthFrom(sFrom, sUser, sPassword);
        const size_t n = s.find("\"authsessionid\":\"");
        return n == std::string::npos ? std::string() : s.substr(n + 17, 32);
    }
    static constexpr unsigned kFirstMs = 300;
    static constexpr unsigned kMaxMs = 600;
    std::string m_sLog;
};
} // namespace

TEST_F(ServerLogon, FiftyWrongLogonsAreCheckedOnePerWaitWhileAnotherUserLogsOnAtOnce)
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
    // Maria's own address, from which she logged on before.
    EXPECT_FALSE(LogOnFrom("127.0.0.2", "Maria", "secret").empty());
    // A first wrong password, then 50 more for Maria on 16 connections from
    // one peer.
    EXPECT_TRUE(LogOnFrom("127.0.0.1", "Maria", "first guess").empty());
    std::atomic<int> nNext{0};
    std::atomic<int> nSucceeded{0};
    std::atomic<int> nChecked{0};
    std::atomic<int> nToldToWait{0};
    std::atomic<long long> nLongest{0};
    const auto t0 = tcClock::now();
    std::vector<std::thread> aGuessers;
    for (int i = 0; i < 16; ++i)
        aGuessers.emplace_back([&] {
            for (int n; (n = nNext++) < 50;)
            {
                const auto t = tcClock::now();
                const std::string s = AuthFrom("127.0.0.1", "Maria", "guess" + std::to_string(n));
                nSucceeded += s.find("\"authresult\":\"success\"") != std::string::npos;
                nChecked += s.find("\"authresult\":\"fail\"") != std::string::npos;
                nToldToWait += s.find("\"authresult\":\"wait\"") != std::string::npos;
                const long long nMs = MsSince(t);
                for (long long m = nLongest; nMs > m && !nLongest.compare_exchange_weak(m, nMs);)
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
    // Maria herself, from an address she logged on from before and with no
    // failures of its own, is checked and answered at once.
    {
        const auto t = tcClock::now();
        EXPECT_FALSE(LogOnFrom("127.0.0.2", "Maria", "secret").empty());
        EXPECT_LT(MsSince(t), static_cast<long long>(qtest::BoundMs(2 * kMaxMs)));
    }
    for (std::thread& t : aGuessers)
        t.join();
    const long long nTotalMs = MsSince(t0);
    EXPECT_EQ(nSucceeded, 0);
    EXPECT_EQ(nChecked + nToldToWait, 50);
    // One password looked at per wait, the others told the wait at once.
    EXPECT_GT(nToldToWait, nChecked);
    EXPECT_LE(nChecked, 1 + nTotalMs / static_cast<long long>(kFirstMs)) << nTotalMs << " ms";
    EXPECT_LT(nLongest, static_cast<long long>(2 * kMaxMs) + 4 * nAloneMs) << "no answer is held";
    EXPECT_LT(nBenMs, static_cast<long long>(2 * kMaxMs) + 2 * nAloneMs)
        << "the other user waits for no one (alone " << nAloneMs << " ms)";

    // Once the wait is over the right password is taken (a guess checked
    // as the others ended may have started one more).
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kMaxMs + 50));
    EXPECT_FALSE(LogOnFrom("127.0.0.1", "Maria", "secret").empty());
    // Taken at once again after a success.
    const auto t = tcClock::now();
    EXPECT_FALSE(LogOnFrom("127.0.0.1", "Maria", "secret").empty());
    EXPECT_LT(MsSince(t), static_cast<long long>(kFirstMs));

    // The failures are logged with the name, never with a password.
    const std::string sLog = qtest::ReadFile(m_sLog);
    EXPECT_NE(std::string::npos, sLog.find("Auth failed for user [Maria] from [127.0.0.1]")) << sLog;
    EXPECT_NE(std::string::npos, sLog.find("Auth for user [Maria] from [127.0.0.1] not checked")) << sLog;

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
    // name from it; the name waits from every other peer too, unless it
    // logged on from there before.
    EXPECT_EQ(throttle.WaitMs(L"MARIA", "p", t0), kFirstMs);
    EXPECT_EQ(throttle.WaitMs(L"ben", "p", t0), kFirstMs);
    EXPECT_EQ(throttle.WaitMs(L"ben", "q", t0), 0u);
    EXPECT_EQ(throttle.WaitMs(L"Maria", "q", t0), kFirstMs);
    EXPECT_EQ(throttle.Succeeded(L"Maria", "q", t0), kFirstMs);
    EXPECT_EQ(throttle.WaitMs(L"Maria", "q", t0), 0u);
    EXPECT_EQ(throttle.WaitMs(L"Maria", "other", t0), kFirstMs);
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
    // A new peer's failure of the name adds to the name's own count.
    EXPECT_EQ(throttle.Failed(L"Maria", "r", at(nEnd)), kMaxMs);
    EXPECT_EQ(throttle.Failed(L"ben", "r2", at(nEnd)), kFirstMs);
    // Keys that never failed are checked side by side; once a key failed,
    // another attempt while one of its checks is under way is told the wait
    // a failure would start.
    EXPECT_EQ(throttle.Admit(L"zoe", "z", t0), 0u);
    EXPECT_EQ(throttle.Admit(L"zoe", "z", t0), 0u);
    EXPECT_EQ(throttle.Succeeded(L"zoe", "z", t0), 0u);
    EXPECT_EQ(throttle.Succeeded(L"zoe", "z", t0), 0u);
    EXPECT_EQ(throttle.Failed(L"zoe", "z", t0), kFirstMs);
    const auto tOver = at(kFirstMs);
    EXPECT_EQ(throttle.Admit(L"zoe", "z", tOver), 0u);
    EXPECT_EQ(throttle.Admit(L"ZOE", "z", tOver), 2 * kFirstMs);
    EXPECT_EQ(throttle.Admit(L"yan", "z", tOver), 2 * kFirstMs);
    EXPECT_EQ(throttle.Succeeded(L"zoe", "z", tOver), 0u);
    EXPECT_EQ(throttle.Admit(L"yan", "z", tOver), 0u);
    // Switched off: no wait at all.
    throttle.SetDelays(0, 0);
    EXPECT_EQ(throttle.Failed(L"Maria", "s", at(nEnd)), 0u);
}

// An anonymous peer guessing at a name cannot keep its user out from an
// address she logged on from before, and a
// user who shares the guesser's address is told the wait at once and
// taken once it is over.
TEST_F(ServerLogon, WrongLogonsFromOneAddressDoNotKeepTheUserOutFromAnother)
{
    EnableUsers();
    // The user's own address, from which she logged on before.
    EXPECT_FALSE(LogOnFrom("127.0.0.77", "Maria", "secret").empty());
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
        EXPECT_LT(MsSince(t), static_cast<long long>(qtest::BoundMs(2 * kMaxMs))) << i;
    }
    bStop = true;
    guesser.join();
    // From the guesser's own address, while its last failure's wait runs,
    // the right password is told the wait at once, here and as Retry-After,
    // and taken once it is over.
    std::this_thread::sleep_for(std::chrono::milliseconds(kMaxMs + 50));
    const std::string sLast = AuthFrom("127.0.0.66", "Maria", "last guess");
    EXPECT_NE(std::string::npos, sLast.find("\"authresult\":\"fail\"")) << sLast;
    EXPECT_NE(std::string::npos, sLast.find("\"waitseconds\":\"1\"")) << sLast;
    std::string sHeaders;
    const std::string sShared = AuthFrom("127.0.0.66", "Maria", "secret", &sHeaders);
    EXPECT_NE(std::string::npos, sShared.find("\"authresult\":\"wait\"")) << sShared;
    EXPECT_NE(std::string::npos, sShared.find("\"waitseconds\":\"1\"")) << sShared;
    EXPECT_EQ(std::string::npos, sShared.find("authsessionid")) << sShared;
    EXPECT_NE(std::string::npos, sHeaders.find("Retry-After: 1\r\n")) << sHeaders;
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(LogOnFrom("127.0.0.66", "Maria", "secret").empty());
    // A plain wrong password says how long the next attempt waits.
    const std::string sFirst = AuthFrom("127.0.0.88", "ben", "x", &sHeaders);
    EXPECT_NE(std::string::npos, sFirst.find("\"authresult\":\"fail\"")) << sFirst;
    EXPECT_NE(std::string::npos, sFirst.find("\"waitseconds\":\"1\"")) << sFirst;
    EXPECT_NE(std::string::npos, sHeaders.find("Retry-After: 1\r\n")) << sHeaders;
}

namespace
{
// Connections to the port that are open on the server's side.
int EstablishedTo(unsigned nPort)
{
    std::ifstream f("/proc/net/tcp");
    std::string sLine;
    std::getline(f, sLine);
    int n = 0;
    while (std::getline(f, sLine))
    {
        std::istringstream in(sLine);
        std::string sSlot, sLocal, sRemote, sState;
        in >> sSlot >> sLocal >> sRemote >> sState;
        const size_t nColon = sLocal.find(':');
        if (sState == "01" && nColon != std::string::npos && std::stoul(sLocal.substr(nColon + 1), nullptr, 16) == nPort)
            ++n;
    }
    return n;
}
} // namespace

// Log-ons within a long wait are answered at once and keep no connection
// open, so they take no slots; a stop right after still stops at once.
TEST_F(ServerLogon, LogonsWithinTheWaitAreAnsweredAtOnceAndHoldNoConnection)
{
    EnableUsers();
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"LogonFailureDelayMs", L"5000");
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"LogonFailureMaxDelayMs", L"5000");
    tStopVantorServer();
    Start();
    auto t = tcClock::now();
    const std::string sFirst = AuthFrom("127.0.0.1", "Maria", "wrong");
    EXPECT_NE(std::string::npos, sFirst.find("\"waitseconds\":\"5\"")) << sFirst;
    EXPECT_LT(MsSince(t), 2000);
    std::atomic<int> nToldToWait{0};
    std::vector<std::thread> aClients;
    t = tcClock::now();
    for (int i = 0; i < 20; ++i)
        aClients.emplace_back([&] {
            const std::string s = AuthFrom("127.0.0.1", "Maria", "secret");
            nToldToWait += s.find("\"authresult\":\"wait\"") != std::string::npos;
        });
    for (std::thread& c : aClients)
        c.join();
    EXPECT_EQ(nToldToWait, 20);
    EXPECT_LT(MsSince(t), 3000) << "answered while the wait runs";
    // The wait still runs; none of its log-ons holds a connection.
    int nOpen = EstablishedTo(nPort);
    for (auto tEnd = tcClock::now() + std::chrono::seconds(1); nOpen > 0 && tcClock::now() < tEnd;)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        nOpen = EstablishedTo(nPort);
    }
    EXPECT_EQ(nOpen, 0);
    t = tcClock::now();
    tStopVantorServer();
    EXPECT_LT(MsSince(t), 2000);
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Sessions", L"LogonFailureDelayMs", std::to_wstring(kFirstMs));
}

// Many peers guessing one user's password together get no more of its
// password looked at than one peer would: the name's failures count from
// every peer. The user from the address she logged on from before still
// gets in meanwhile.
TEST_F(ServerLogon, ManyPeersGuessingOneNameGetTheChecksOfOnePeerAndTheUserStillGetsIn)
{
    EnableUsers();
    EXPECT_FALSE(LogOnFrom("127.0.0.77", "Maria", "secret").empty());
    std::atomic<int> nChecked{0};
    std::atomic<int> nSucceeded{0};
    std::atomic<bool> bStop{false};
    const auto t0 = tcClock::now();
    std::vector<std::thread> aGuessers;
    for (int i = 0; i < 64; ++i)
        aGuessers.emplace_back([&, i] {
            const std::string sFrom = "127.0.5." + std::to_string(1 + i);
            for (int n = 0; !bStop && n < 200; ++n)
            {
                const std::string s = AuthFrom(sFrom.c_str(), "Maria", "guess" + std::to_string(n));
                nChecked += s.find("\"authresult\":\"fail\"") != std::string::npos;
                nSucceeded += s.find("\"authresult\":\"success\"") != std::string::npos;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(LogOnFrom("127.0.0.77", "Maria", "secret").empty()) << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    bStop = true;
    for (std::thread& t : aGuessers)
        t.join();
    const long long nTotalMs = MsSince(t0);
    EXPECT_EQ(nSucceeded, 0);
    // One peer alone: its first check, then one per wait (each at least
    // the first delay); every peer its own count would give 64 at once.
    EXPECT_LE(nChecked, 2 + nTotalMs / static_cast<long long>(kFirstMs)) << nTotalMs << " ms";
    EXPECT_LT(nChecked, 32) << nTotalMs << " ms";
}
