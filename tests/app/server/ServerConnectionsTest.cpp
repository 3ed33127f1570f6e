// The document server's connections: replies framed so that one connection
// carries call after call, requests beyond the limits of the settings
// answered and closed, silent and slow clients closed on time, and the
// server's log one line per request.
#include "vkServerFixture.h"

#include "../../support/HTTPServerTestClient.h"
#include "../../support/vkResidentMemory.h"

#include "foundation/vkUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace qserver;

namespace
{
class ServerConnections : public tcServerTest
{
protected:
    void SetUp() override
    {
        tcServerTest::SetUp();
        for (int i = 0; i < 12; ++i)
            tb->AddEntry(tb->pEnglish, L"cat" + std::to_wstring(i), {L"cat" + std::to_wstring(i)});
    }
    void TearDown() override
    {
        // The settings' defaults, for the other tests of the program.
        for (auto [sName, n] : {std::pair<const wchar_t*, unsigned>{L"MaxRequestBytes", 8u << 20},
                                {L"MaxHeaderBytes", 65536},
                                {L"MaxBodyBytes", 1u << 20},
                                {L"RequestTimeoutMs", 30000},
                                {L"IdleTimeoutMs", 15000},
                                {L"HeaderTimeoutMs", 10000},
                                {L"MaxConnections", 512},
                                {L"MaxConnectionsPerPeer", 320}})
            SetLimit(sName, n);
        tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"OFF");
        tGetOptions()->SetProperty(tTYPE_STRING, L"/Server/Network", L"HostNames", L"");
        tcServerTest::TearDown();
    }
    void SetLimit(const wchar_t* sName, unsigned n)
    {
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/Network", sName, std::to_wstring(n));
    }
    unsigned FirstID() const { return tb->pEnglish->GetEntry(0)->GetID(); }
    // A GET of the target naming the session in its X-Session field.
    static std::string WithSession(const std::string& sTarget, const std::string& sSession)
    {
        return "GET " + sTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Session: " + sSession + "\r\n\r\n";
    }
    // The status of one GET from the address on a connection of its own.
    int StatusFrom(const char* sFrom, const std::string& sRequest)
    {
        qhttp::tcTestClient c(nPort, 20000, "127.0.0.1", sFrom);
        if (!c.Send(sRequest))
            return 0;
        return c.ReadReply().nStatus;
    }
};

// Milliseconds since t0.
long long Since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}
}

TEST_F(ServerConnections, OneConnectionCarriesAThousandCalls)
{
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"ON");
    Start();
    const std::vector<std::string> aTargets = {
        RPC("ServerStatus"),
        RPC("EntryList"),
        "/api/EntryList/?x=1",
        RPC("searchbyid", "{\"id\":\"" + std::to_string(FirstID()) + "\"}"),
        "/search/?q=" + Escape("{\"query\":\"cat1\"}"),
        "/?q=cat2",
        RPC("NoSuchMethod"),
        "/favicon.ico",
    };
    // What a fresh connection answers for each.
    std::vector<std::string> aExpected;
    for (const std::string& s : aTargets)
        aExpected.push_back(qhttp::tRequest(nPort, qhttp::tGet(s)).sBody);
    qhttp::tcTestClient client(nPort);
    ASSERT_TRUE(client.Connected());
    for (int i = 0; i < 1000; ++i)
    {
        const size_t k = static_cast<size_t>(i) % aTargets.size();
        ASSERT_TRUE(client.Send(qhttp::tGet(aTargets[k]))) << "request " << i;
        const qhttp::tsReply r = client.ReadReply();
        ASSERT_EQ(200, r.nStatus) << "request " << i << " " << aTargets[k];
        EXPECT_TRUE(r.HasHeader("content-length") || r.Header("transfer-encoding") == "chunked") << aTargets[k];
        EXPECT_NE("close", r.Header("connection")) << aTargets[k];
        EXPECT_EQ(aExpected[k], r.sBody) << aTargets[k];
    }
    // A client that asks for the close gets it.
    ASSERT_TRUE(client.Send("GET " + RPC("ServerStatus") + " HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ("close", client.ReadReply().Header("connection"));
    EXPECT_TRUE(client.WaitClosed());
}

TEST_F(ServerConnections, BadRequestsAreAnsweredAndClosedAndServingGoesOn)
{
    SetLimit(L"MaxRequestBytes", 16384);
    SetLimit(L"MaxHeaderBytes", 8192);
    SetLimit(L"MaxBodyBytes", 4096);
    SetLimit(L"RequestTimeoutMs", 1500);
    SetLimit(L"IdleTimeoutMs", 800);
    Start();
    const std::string sLongField = "X-Long: " + std::string(70000, 'h') + "\r\n";
    std::string sManyFields;
    for (int i = 0; i < 40; ++i)
        sManyFields += "X-F" + std::to_string(i) + ": " + std::string(300, 'v') + "\r\n";
    struct
    {
        const char* sName;
        std::string sRequest;
        int nStatus; // 0: closed without an answer
        long long nWithinMs;
    } aCases[] = {
        {"request line of 70,000 bytes", qhttp::tGet("/?q=" + std::string(70000, 'u')), 431, 2000},
        {"header field of 70,000 bytes, never finished", "GET /x HTTP/1.1\r\nHost: h\r\n" + sLongField, 431, 2000},
        {"header fields over the limit together", "GET /x HTTP/1.1\r\n" + sManyFields + "\r\n", 431, 2000},
        {"body over the limit", "POST /x HTTP/1.1\r\nHost: h\r\nContent-Length: 100000\r\n\r\n" + std::string(100000, 'b'),
         413, 2000},
        {"garbage bytes", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), 400, 2000},
        {"not HTTP", "HELLO THERE\r\n\r\n", 400, 2000},
        {"nothing sent", "", 0, 3000},
        {"half a request line, then nothing", "GET /jsonrpc/Serv", 0, 4000},
    };
    for (const auto& c : aCases)
    {
        const auto t0 = std::chrono::steady_clock::now();
        qhttp::tcTestClient client(nPort, 8000);
        ASSERT_TRUE(client.Connected()) << c.sName;
        std::thread sender([&] { client.Send(c.sRequest); });
        if (c.nStatus)
        {
            const qhttp::tsReply r = client.ReadReply();
            EXPECT_EQ(c.nStatus, r.nStatus) << c.sName;
            EXPECT_EQ("close", r.Header("connection")) << c.sName;
        }
        EXPECT_TRUE(client.WaitClosed()) << c.sName;
        sender.join();
        EXPECT_LT(Since(t0), c.nWithinMs) << c.sName;
        EXPECT_NE(std::string::npos, Body(RPC("ServerStatus")).find("\"databases\":\"1\"")) << "after " << c.sName;
    }

    // A slow drip gets the request's time, not more.
    const auto t0 = std::chrono::steady_clock::now();
    qhttp::tcTestClient drip(nPort, 8000);
    bool bOpen = true;
    for (int i = 0; i < 100 && bOpen; ++i)
    {
        bOpen = drip.Send(i == 0 ? "GET /x HTTP/1.1\r\n" : "X: y\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(drip.WaitClosed());
    EXPECT_LT(Since(t0), 4000);

    // A kept-alive connection that goes quiet is closed after the idle time.
    qhttp::tcTestClient idle(nPort, 8000);
    ASSERT_TRUE(idle.Send(qhttp::tGet(RPC("ServerStatus"))));
    EXPECT_EQ(200, idle.ReadReply().nStatus);
    const auto tIdle = std::chrono::steady_clock::now();
    EXPECT_TRUE(idle.WaitClosed());
    EXPECT_GE(Since(tIdle), 700);
    EXPECT_LT(Since(tIdle), 4000);
}

// Beyond the limit, with every open connection one of a live session of
// the same address, a new connection gets 503.
TEST_F(ServerConnections, ConnectionsBeyondTheLimitGet503)
{
    EnableUsers();
    SetLimit(L"MaxConnections", 4);
    Start();
    const std::string sSession = LogOn("Maria", "secret");
    ASSERT_FALSE(sSession.empty());
    std::vector<std::unique_ptr<qhttp::tcTestClient>> aOpen;
    for (int i = 0; i < 4; ++i)
    {
        aOpen.push_back(std::make_unique<qhttp::tcTestClient>(nPort));
        ASSERT_TRUE(aOpen.back()->Send(WithSession(RPC("ServerStatus"), sSession)));
        EXPECT_EQ(200, aOpen.back()->ReadReply().nStatus);
    }
    {
        qhttp::tcTestClient extra(nPort);
        extra.Send(qhttp::tGet(RPC("ServerStatus")));
        const qhttp::tsReply r = extra.ReadReply();
        EXPECT_EQ(503, r.nStatus);
        EXPECT_EQ("close", r.Header("connection"));
    }
    // The open ones go on, and once one closes a new one is served.
    ASSERT_TRUE(aOpen[0]->Send(qhttp::tGet(RPC("ServerStatus"))));
    EXPECT_EQ(200, aOpen[0]->ReadReply().nStatus);
    aOpen.pop_back();
    int nStatus = 0;
    for (int i = 0, n = qtest::BoundMs(1000) / 20; i < n && nStatus != 200; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        nStatus = qhttp::tRequest(nPort, qhttp::tGet(RPC("ServerStatus"))).nStatus;
    }
    EXPECT_EQ(200, nStatus);
}

// The settings reach the document server's listener: one address gets
// its share, another is served; a Host of another site gets 421.
TEST_F(ServerConnections, OneAddressGetsItsShareAndAForeignHostIsRefused)
{
    SetLimit(L"MaxConnectionsPerPeer", 3);
    tGetOptions()->SetProperty(tTYPE_STRING, L"/Server/Network", L"HostNames", L"dict.example.org, other.example");
    Start();
    std::vector<std::unique_ptr<qhttp::tcTestClient>> aOpen;
    for (int i = 0; i < 3; ++i)
    {
        aOpen.push_back(std::make_unique<qhttp::tcTestClient>(nPort, 10000, "127.0.0.1", "127.0.0.66"));
        ASSERT_TRUE(aOpen.back()->Send(qhttp::tGet(RPC("ServerStatus"))));
        EXPECT_EQ(200, aOpen.back()->ReadReply().nStatus);
    }
    qhttp::tcTestClient fourth(nPort, 10000, "127.0.0.1", "127.0.0.66");
    fourth.Send(qhttp::tGet(RPC("ServerStatus")));
    EXPECT_EQ(503, fourth.ReadReply().nStatus);
    qhttp::tcTestClient other(nPort, 10000, "127.0.0.1", "127.0.0.77");
    ASSERT_TRUE(other.Send(qhttp::tGet(RPC("ServerStatus"))));
    EXPECT_EQ(200, other.ReadReply().nStatus);
    aOpen.clear();
    for (const auto& c : {std::pair<std::string, int>{"evil.example", 421}, {"dict.example.org", 200},
                          {"other.example:8080", 200}, {"127.0.0.1:" + std::to_string(nPort), 200}})
        EXPECT_EQ(c.second, qhttp::tRequest(nPort, "GET " + RPC("ServerStatus") + " HTTP/1.1\r\nHost: " + c.first +
                                                      "\r\nConnection: close\r\n\r\n")
                                .nStatus)
            << c.first;
}

// A request is held to a small size until it carries a live session
// itself (in its X-Session field, or in the call at the start of its
// line); an address that logged on has no more room than any other. A
// document that needs no log-on takes long requests from anyone.
TEST_F(ServerConnections, ARequestWithoutALiveSessionSendsOnlyShortRequestsFromAnyAddress)
{
    EnableUsers();
    Start();
    const std::string sPad = "\"pad\":\"" + std::string(200u << 10, 'x') + "\"";
    const std::string sLong = RPC("ServerStatus", "{" + sPad + "}");
    EXPECT_EQ(431, StatusFrom("127.0.0.5", qhttp::tGet(sLong)));
    EXPECT_EQ(200, StatusFrom("127.0.0.5", qhttp::tGet(RPC("ServerStatus"))));
    std::string sSession;
    {
        qhttp::tcTestClient c(nPort, 10000, "127.0.0.1", "127.0.0.5");
        ASSERT_TRUE(c.Send(qhttp::tGet(RPC("Auth", "{\"username\":\"Maria\",\"password\":\"secret\"}"))));
        const qhttp::tsReply r = c.ReadReply();
        const size_t n = r.sBody.find("\"authsessionid\":\"");
        ASSERT_NE(std::string::npos, n) << r.sBody;
        sSession = r.sBody.substr(n + 17, 32);
    }
    const struct
    {
        const char* sFrom;
        std::string sRequest;
        int nStatus;
    } aCases[] = {
        // The address that logged on, and another.
        {"127.0.0.5", qhttp::tGet(sLong), 431},
        {"127.0.0.6", qhttp::tGet(sLong), 431},
        // A field comes after the line: a long line must name its session
        // at its start.
        {"127.0.0.5", WithSession(sLong, sSession), 431},
        // The session at the start of the call in the line.
        {"127.0.0.6", qhttp::tGet(RPC("ServerStatus", "{\"authsessionid\":\"" + sSession + "\"," + sPad + "}")), 200},
        {"127.0.0.6", qhttp::tGet(RPC("ServerStatus", "{\"authsessionid\":\"" + std::string(32, 'B') + "\"," + sPad + "}")),
         431},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.nStatus, StatusFrom(c.sFrom, c.sRequest)) << c.sFrom << " " << c.sRequest.substr(0, 120);
    // A long body is read for a request whose field names a live session,
    // from any address, and for no other.
    const std::string sBody = "{" + sPad + "}";
    EXPECT_EQ(200, Post(nPort, "/jsonrpc/ServerStatus/", sBody, sSession).nStatus);
    EXPECT_EQ(413, Post(nPort, "/jsonrpc/ServerStatus/", sBody, std::string(32, 'A')).nStatus);
    EXPECT_EQ(413, Post(nPort, "/jsonrpc/ServerStatus/", sBody).nStatus);
    // Users who need not log on.
    tb->pDoc->GetUserManager()->SetEnabled(false);
    EXPECT_EQ(200, StatusFrom("127.0.0.6", qhttp::tGet(RPC("ServerStatus"))));
    EXPECT_EQ(200, StatusFrom("127.0.0.6", qhttp::tGet(sLong)));
}

// A hundred request lines just under the limit from fifty peers, none
// naming a live session: on a document served without log-on, on one that
// requires it after a read-only user logged on from every attacking
// address, and from 127.0.0.1 beside the user's own client. The program's
// memory stays within a bound far below what the lines would take, and
// the user's own client goes on with long calls of its session.
TEST_F(ServerConnections, NearLimitLinesWithoutASessionLeaveTheMemoryBounded)
{
    tcUser* pReader = tb->pDoc->GetUserManager()->AddUser(L"reader", L"pw3", L"Reader", L"", nullptr);
    for (int n : {PRIVILEGE_CREATE_ENTRIES, PRIVILEGE_EDIT_ENTRIES, PRIVILEGE_DELETE_ENTRIES})
        pReader->RemovePrivilege(n);
    SetLimit(L"RequestTimeoutMs", 5000);
    const struct
    {
        const char* sName;
        bool bLogon;
        bool bFromLoopback;
    } aCases[] = {
        {"open document", false, false},
        {"log-on document, read-only log-ons from the attackers", true, false},
        {"log-on document, from 127.0.0.1 beside the user's client", true, true},
    };
    for (const auto& c : aCases)
    {
        tb->pDoc->GetUserManager()->SetEnabled(c.bLogon);
        Start();
        // As a client's first call: the server learns whether log-on is
        // required.
        ASSERT_EQ(200, Call(RPC("ServerStatus")).nStatus);
        auto From = [&](int i) {
            return c.bFromLoopback ? std::string("127.0.0.1") : "127.0.1." + std::to_string(10 + i % 50);
        };
        std::string sOwn;
        if (c.bLogon)
        {
            sOwn = LogOn("Maria", "secret");
            ASSERT_FALSE(sOwn.empty()) << c.sName;
            for (int i = 0; i < 50; ++i)
            {
                qhttp::tcTestClient client(nPort, 10000, "127.0.0.1", From(i).c_str());
                ASSERT_TRUE(client.Send(qhttp::tGet(RPC("Auth", "{\"username\":\"reader\",\"password\":\"pw3\"}"))));
                ASSERT_NE(std::string::npos, client.ReadReply().sBody.find("\"success\"")) << c.sName;
            }
        }
        qtest::ResetPeakResidentBytes();
        const uint64_t nBefore = qtest::PeakResidentBytes();
        const std::string sLine = "GET /" + std::string((8u << 20) - 8192, 'x');
        std::vector<std::thread> aThreads;
        std::atomic<int> nRefused{0};
        for (int i = 0; i < 100; ++i)
            aThreads.emplace_back([&, i] {
                qhttp::tcTestClient client(nPort, 20000, "127.0.0.1", From(i).c_str());
                client.Send(sLine);
                const int nStatus = client.ReadReply().nStatus;
                nRefused += nStatus == 431 || nStatus == 503;
            });
        for (auto& t : aThreads)
            t.join();
        // Memory taken just after the reset and handed back since may leave
        // the peak below the first reading: that is no growth, not a wrap.
        const uint64_t nAfter = qtest::PeakResidentBytes();
        const uint64_t nGrowth = nAfter > nBefore ? nAfter - nBefore : 0;
#ifdef QUARN_SANITIZED
        const uint64_t nBound = 500u << 20;
#else
        // The open document's budget (64 MiB) and the strangers' one, the
        // copies of a buffer while it grows and what the allocator keeps
        // of them; the lines held would take some 1.6 GB.
        const uint64_t nBound = 320u << 20;
#endif
        std::printf("%s: peak resident memory grew by %llu MiB, %d of 100 refused\n", c.sName,
                    static_cast<unsigned long long>(nGrowth >> 20), nRefused.load());
        EXPECT_LT(nGrowth, nBound) << c.sName << ": peak resident memory grew by " << (nGrowth >> 20) << " MiB";
        EXPECT_GT(nRefused.load(), 50) << c.sName;
        if (c.bLogon)
        {
            // The user's own client: a long call of its session is read.
            const tsHTTPReply r =
                Post(nPort, "/jsonrpc/CheckAuthSessionID/",
                     "{\"authsessionid\":\"" + sOwn + "\",\"pad\":\"" + std::string(512u << 10, 'y') + "\"}", sOwn);
            EXPECT_EQ(200, r.nStatus) << c.sName;
            EXPECT_NE(std::string::npos, r.sBody.find("\"SessionIDValid\":\"true\"")) << c.sName << r.sBody;
        }
        else
            EXPECT_EQ(200, Call(RPC("ServerStatus")).nStatus) << c.sName;
        tStopVantorServer();
    }
}

// Six hundred peers each holding one silent connection, more than the
// slots: a fresh client, from 127.0.0.1 or elsewhere, is served, also
// while the peers open theirs again; a connection that sent nothing whole
// goes at the header time-out.
TEST_F(ServerConnections, SilentConnectionsOfManyPeersNeverKeepAFreshClientOut)
{
    SetLimit(L"HeaderTimeoutMs", 2000);
    SetLimit(L"IdleTimeoutMs", 60000);
    Start();
    std::vector<std::unique_ptr<qhttp::tcTestClient>> aSilent;
    auto OpenSilent = [&](int nFrom, int nCount) {
        for (int i = nFrom; i < nFrom + nCount; ++i)
        {
            const std::string sFrom = "127.0." + std::to_string(2 + i / 200) + "." + std::to_string(1 + i % 200);
            aSilent.push_back(std::make_unique<qhttp::tcTestClient>(nPort, 20000, "127.0.0.1", sFrom.c_str()));
        }
    };
    OpenSilent(0, 600);
    EXPECT_EQ(200, StatusFrom("127.0.0.1", qhttp::tGet(RPC("ServerStatus"))));
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        aSilent.erase(aSilent.begin(), aSilent.begin() + 100);
        OpenSilent(600 + 100 * nRound, 100);
        EXPECT_EQ(200, StatusFrom("127.0.0.1", qhttp::tGet(RPC("ServerStatus")))) << nRound;
        EXPECT_EQ(200, StatusFrom("127.0.9.9", qhttp::tGet(RPC("ServerStatus")))) << nRound;
    }
    // The newest silent one is closed by the server once its header time
    // is over, without a byte sent.
    EXPECT_TRUE(aSilent.back()->WaitClosed());
    aSilent.clear();
    SetLimit(L"HeaderTimeoutMs", 10000);
}

TEST_F(ServerConnections, EachRequestWritesOneLineWithoutItsParameters)
{
    EnableUsers();
    Start();
    const std::string sLog = tToUTF8(tServerLogPath());
    const size_t nBefore = qtest::ReadFile(sLog).size();
    const std::string sID = LogOn("Maria", "secret");
    ASSERT_FALSE(sID.empty());
    Body(RPC("EntryList", "{\"authsessionid\":\"" + sID + "\"}"));
    Body(RPC("searchbyid", "{\"authsessionid\":\"" + sID + "\",\"id\":\"424242\"}"));
    Body("/?q=secretword");
    // Each line is written once its reply is out, so they may come after
    // the client went on, and in another order.
    std::string sNew;
    std::vector<std::string> aLines;
    for (int i = 0; i < 200; ++i)
    {
        sNew = qtest::ReadFile(sLog).substr(nBefore);
        aLines.clear();
        for (size_t n = 0, e; (e = sNew.find('\n', n)) != std::string::npos; n = e + 1)
            if (sNew.find("|REQUEST ", n) < e)
                aLines.push_back(sNew.substr(n, e - n));
        if (aLines.size() >= 4)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(4u, aLines.size()) << sNew;
    auto Line = [&](const std::string& sPart) {
        for (const std::string& s : aLines)
            if (s.find(sPart) != std::string::npos)
                return s;
        return std::string();
    };
    const std::string sAuth = Line("REQUEST GET /jsonrpc/Auth/ method=Auth status=200");
    EXPECT_NE(std::string::npos, sAuth.find("user=Maria")) << sNew;
    const std::string sList = Line("REQUEST GET /jsonrpc/EntryList/ method=EntryList status=200");
    EXPECT_NE(std::string::npos, sList.find(" bytes=")) << sNew;
    EXPECT_NE(std::string::npos, sList.find("us user=Maria")) << sNew;
    EXPECT_EQ(std::string::npos, sList.find("FAILED")) << sNew;
    // Not found: the line says so and the reply follows it.
    EXPECT_NE(std::string::npos, Line("method=searchbyid").find("FAILED")) << sNew;
    EXPECT_NE(std::string::npos, sNew.find("RETURN:{\"result\":\"\",\"id\":\"unused\"}")) << sNew;
    EXPECT_NE("", Line("REQUEST GET / status=200")) << sNew;
    // Neither the password, nor a whole session ID, nor a query.
    EXPECT_EQ(std::string::npos, sNew.find("secret")) << sNew;
    EXPECT_EQ(std::string::npos, sNew.find(sID)) << sNew;
    EXPECT_EQ(std::string::npos, sNew.find("424242")) << sNew;
}

TEST(ServerLogPath, ATargetShowsItsNamesAndOnlyTheLengthOfAnythingElse)
{
    const std::pair<const char*, const wchar_t*> aCases[] = {
        {"/jsonrpc/Auth/%7B%22password%22%3A%22x%22%7D", L"/jsonrpc/Auth/"},
        {"/api/EntryList/x?authsessionid=ABCDEF", L"/api/EntryList/"},
        {"/api/EntryList?authsessionid=ABCDEF", L"/api/EntryList"},
        {"/jsonrpc/%22password%22/x", L"/jsonrpc/(14 bytes)/"},
        {"/jsonrpc:Auth/%7B%22password%22", L"/jsonrpc:Auth/"},
        {"/?q=secretword", L"/"},
        {"/search/?q=%7B%7D", L"/search/"},
        {"/%7B%22password%22%7D", L"/(20 bytes)"},
        {"/favicon.ico", L"/favicon.ico"},
        {"", L"-"},
        {"*", L"(1 bytes)"},
    };
    for (const auto& [sTarget, sShown] : aCases)
        EXPECT_EQ(std::wstring(sShown), tServerLogPathOf(sTarget)) << sTarget;
}

TEST(ServerLogFile, TheLogIsSetAsideAtItsSizeKeepingThreeOldFiles)
{
    const std::string sPath = tToUTF8(tServerLogPath());
    tServerLogStop();
    for (const std::string& s : {sPath, sPath + ".1", sPath + ".2", sPath + ".3", sPath + ".4"})
        std::remove(s.c_str());
    tServerLogSetMaxBytes(4096);
    tServerLogStart();
    // Some 40 KB: ten files' worth.
    for (int i = 0; i < 400; ++i)
        tServerLog(L"line %d %s", i, std::wstring(80, L'x').c_str());
    tServerLogStop();
    tServerLogSetMaxBytes(0);
    for (const std::string& s : {sPath, sPath + ".1", sPath + ".2", sPath + ".3"})
    {
        const std::string sText = qtest::ReadFile(s);
        EXPECT_FALSE(sText.empty()) << s;
        EXPECT_LT(sText.size(), 4096u + 200u) << s;
    }
    EXPECT_TRUE(qtest::ReadFile(sPath + ".4").empty());
    // The newest lines are in the file, the older ones in ".1", whole.
    EXPECT_NE(std::string::npos, qtest::ReadFile(sPath).find("line 399 "));
    const std::string sOld = qtest::ReadFile(sPath + ".1");
    EXPECT_EQ('\n', sOld.back());
    EXPECT_EQ(std::string::npos, sOld.find("line 399 "));
    for (const std::string& s : {sPath + ".1", sPath + ".2", sPath + ".3"})
        std::remove(s.c_str());
}

TEST_F(ServerConnections, ALineIsMarkedFailedOnlyWhenItsCallFailed)
{
    EnableUsers();
    Start();
    const std::string sLog = tToUTF8(tServerLogPath());
    const std::string sID = LogOn("Maria", "secret");
    ASSERT_FALSE(sID.empty());
    const std::string sSession = "\"authsessionid\":\"" + sID + "\"";
    struct tsCase
    {
        const char* sMethod;
        std::string sJSON;
        bool bFailed;
    };
    const std::vector<tsCase> aCases = {
        // Methods whose success answers nothing.
        {"io.SaveEntries", "{" + sSession + ",\"New\":[],\"Changed\":[]}", false},
        {"io.PollForUpdates", "{" + sSession + "}", false},
        {"io.ReleaseCheckouts", "{" + sSession + "}", false},
        {"EntryList", "{" + sSession + "}", false},
        {"ServerStatus", "{}", false},
        {"Search", "{" + sSession + ",\"SearchQuery\":\"nothing like it\"}", false},
        {"searchbyid", "{" + sSession + ",\"id\":\"" + std::to_string(FirstID()) + "\"}", false},
        // Refused, not found, unknown.
        {"Search", "{\"SearchQuery\":\"cat\"}", true},
        {"io.PollForUpdates", "{\"authsessionid\":\"0123456789abcdef0123456789abcdef\"}", true},
        {"searchbyid", "{" + sSession + ",\"id\":\"424242\"}", true},
        {"io.LoadEntry", "{" + sSession + ",\"entryid\":\"424242\"}", true},
        {"Auth", "{\"username\":\"Maria\",\"password\":\"wrong\"}", true},
        {"NoSuchMethod", "{}", true},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.sMethod) + " " + c.sJSON);
        const size_t nBefore = qtest::ReadFile(sLog).size();
        EXPECT_EQ(200, Call(RPC(c.sMethod, c.sJSON)).nStatus);
        // The line is written once the reply is out.
        std::string sLine;
        for (int i = 0, nTries = qtest::BoundMs(3000) / 10; i < nTries && sLine.empty(); ++i)
        {
            const std::string sNew = qtest::ReadFile(sLog).substr(nBefore);
            const size_t n = sNew.find("|REQUEST GET /jsonrpc/" + std::string(c.sMethod) + "/");
            if (n != std::string::npos && sNew.find('\n', n) != std::string::npos)
                sLine = sNew.substr(n, sNew.find('\n', n) - n);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(sLine.empty());
        EXPECT_EQ(c.bFailed, sLine.find(" FAILED") != std::string::npos) << sLine;
    }
}
