#include "../../support/HTTPServerTestClient.h"
#include "vkCaptureStdout.h"
#include "vkTestSupport.h"
#include "vkResidentMemory.h"

#include "net/vkServerPoco.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace qhttp;
using qtest::tCaptureStdout;

namespace
{
// Answers through a function the test sets.
class tcScriptedServer : public tcServer
{
public:
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override
    {
        return fHandle(sPath, pResponse);
    }
    void OnRequestServed(const tsServedRequest& request) override
    {
        std::lock_guard<std::mutex> lock(m_ServedMutex);
        m_aServed.push_back(request);
    }
    std::vector<tsServedRequest> Served()
    {
        std::lock_guard<std::mutex> lock(m_ServedMutex);
        return m_aServed;
    }
    bool AnswersAtOnce(const std::string& sTarget) const override { return fAtOnce && fAtOnce(sTarget); }
    std::function<bool(const std::string&, tcServerResponse*)> fHandle;
    std::function<bool(const std::string&)> fAtOnce;

private:
    std::mutex m_ServedMutex;
    std::vector<tsServedRequest> m_aServed;
};

bool tAnswer(tcServerResponse* pResponse, const std::string& sBody)
{
    pResponse->SetChunkedTransferEncoding(false);
    pResponse->SetContentType("text/plain");
    pResponse->SetContentLength(static_cast<int64_t>(sBody.size()));
    pResponse->Send() << sBody;
    return true;
}

// Which of the clients gets bytes first (its index), or -1 when none does
// within nTimeoutMs.
int tFirstToAnswer(const std::vector<tcTestClient*>& apClients, int nTimeoutMs = 20000)
{
    std::vector<pollfd> aFds;
    for (tcTestClient* p : apClients)
        aFds.push_back(pollfd{p->Fd(), POLLIN, 0});
    if (::poll(aFds.data(), aFds.size(), nTimeoutMs) <= 0)
        return -1;
    for (size_t i = 0; i < aFds.size(); ++i)
        if (aFds[i].revents)
            return static_cast<int>(i);
    return -1;
}

// A request on a new connection until one gets a reply, for at most 20 s:
// under load one may lose against a short receive time-out of the server.
tsReply tRequestAnswered(unsigned nPort, const std::string& sRequest)
{
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    tsReply r;
    do
        r = tRequest(nPort, sRequest);
    while (r.nStatus == 0 && std::chrono::steady_clock::now() < tEnd);
    return r;
}

// Waits until the listener on nPort no longer accepts connections.
bool tWaitRefused(unsigned nPort)
{
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tcTestClient(nPort).Connected())
    {
        if (std::chrono::steady_clock::now() > tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

size_t tThreadCount()
{
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    {
        (void)entry;
        ++n;
    }
    return n;
}

// The thread count once it is at most n, or after 5 s: a thread of another
// part (a log writer, a pool) may still be ending when a stop returns, and
// only a thread that stays counts as growth.
size_t tThreadCountSettled(size_t n)
{
    auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    size_t nNow = tThreadCount();
    while (nNow > n && std::chrono::steady_clock::now() < tEnd)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        nNow = tThreadCount();
    }
    return nNow;
}

// A free loopback port, held until Release.
class tcHeldPort
{
public:
    tcHeldPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 1);
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        m_nPort = ntohs(a.sin_port);
    }
    ~tcHeldPort() { Release(); }
    void Release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    unsigned Port() const { return m_nPort; }

private:
    int m_fd;
    unsigned m_nPort;
};

// A listener on a free loopback port for a scripted server.
class HTTPServerTest : public ::testing::Test
{
protected:
    void Start(const tsHTTPServerLimits& limits = tsHTTPServerLimits())
    {
        m_pListener = std::make_unique<tcPocoHTTPServer>(&m_Server, 0);
        m_pListener->SetLimits(limits);
        ASSERT_TRUE(m_pListener->StartServer());
        m_nPort = m_pListener->GetPort();
        ASSERT_NE(m_nPort, 0u);
    }
    void TearDown() override
    {
        if (m_pListener)
            m_pListener->StopServer();
        m_pListener.reset();
    }

    tcScriptedServer m_Server;
    std::unique_ptr<tcPocoHTTPServer> m_pListener;
    unsigned m_nPort = 0;
};
}

TEST_F(HTTPServerTest, RequestUriReachesTheDispatcherAsReceived)
{
    std::string sSeen;
    std::mutex mutex;
    m_Server.fHandle = [&](const std::string& sPath, tcServerResponse* p) {
        std::lock_guard<std::mutex> lock(mutex);
        sSeen = sPath;
        return tAnswer(p, sPath);
    };
    Start();
    for (const char* sTarget : {"/a/b?x=1", "/a%20b?q=%C3%A4&r=%2F#frag", "/", "/x?y=a+b"})
    {
        tsReply r = tRequest(m_nPort, tGet(sTarget));
        EXPECT_EQ(r.nStatus, 200) << sTarget;
        EXPECT_EQ(r.sBody, sTarget);
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(sSeen, sTarget);
    }
    // A body is read and dropped; only the URI reaches the dispatcher.
    tsReply r = tRequest(m_nPort, "POST /a/b?x=1 HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(r.nStatus, 200);
    EXPECT_EQ(r.sBody, "/a/b?x=1");
}

TEST_F(HTTPServerTest, LongUrisArriveIntact)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) { return tAnswer(p, sPath); };
    Start();
    for (size_t nLength : {20u * 1024u, 2u * 1024u * 1024u})
    {
        std::string sTarget = "/jsonrpc/?q=";
        for (size_t i = 0; sTarget.size() < nLength; ++i)
            sTarget += "abcdefghijklmnopqrstuvwxyz%2C0123456789"[i % 39];
        tsReply r = tRequest(m_nPort, tGet(sTarget));
        EXPECT_EQ(r.nStatus, 200) << nLength;
        EXPECT_EQ(r.sBody.size(), sTarget.size());
        EXPECT_TRUE(r.sBody == sTarget) << nLength;
    }
}

TEST_F(HTTPServerTest, MalformedAndOversizedRequestsAreRefusedAndServingGoesOn)
{
    std::atomic<int> nDispatched{0};
    m_Server.fHandle = [&](const std::string& sPath, tcServerResponse* p) {
        ++nDispatched;
        return tAnswer(p, sPath);
    };
    Start();
    const std::string sBigBody(2u << 20, 'b');
    std::string sChunkedBig = "POST /x HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 20; ++i)
        sChunkedBig += "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
    sChunkedBig += "0\r\n\r\n";
    struct
    {
        const char* sName;
        std::string sRequest;
        int nStatus;
    } aCases[] = {
        {"not HTTP", "GARBAGE\r\n\r\n", 400},
        {"no version", "GET /x\r\n\r\n", 400},
        {"space in the target", "GET /a b HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"control byte in the target", std::string("GET /a\x01" "b HTTP/1.1\r\n\r\n"), 400},
        {"header without colon", "GET /x HTTP/1.1\r\nBad Header\r\n\r\n", 400},
        {"bad length", "POST /x HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400},
        {"two lengths", "POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
        {"bad chunk", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\n", 400},
        {"headers over 8 MiB",
         "GET /x HTTP/1.1\r\nX-Big: " + std::string(9u << 20, 'h') + "\r\n\r\n", 431},
        {"URI over 8 MiB", tGet("/" + std::string(9u << 20, 'u')), 431},
        {"one field larger than a field can be",
         "GET /x HTTP/1.1\r\nHost: h\r\nX-Big: " + std::string(66000, 'h') + "\r\n\r\n", 431},
        {"body over 1 MiB", "POST /x HTTP/1.1\r\nHost: h\r\nContent-Length: 2097152\r\n\r\n" + sBigBody, 413},
        {"chunked body over 1 MiB", sChunkedBig, 413},
    };
    for (const auto& c : aCases)
    {
        tcTestClient client(m_nPort);
        ASSERT_TRUE(client.Connected());
        // Large requests go out from a thread of their own, so that the
        // reply can come while the rest is still being sent.
        std::thread sender([&] { client.Send(c.sRequest); });
        tsReply r = client.ReadReply();
        sender.join();
        EXPECT_EQ(r.nStatus, c.nStatus) << c.sName;
        EXPECT_EQ(r.Header("connection"), "close") << c.sName;
        EXPECT_TRUE(client.WaitClosed()) << c.sName;
        tsReply ok = tRequest(m_nPort, tGet("/after"));
        EXPECT_EQ(ok.nStatus, 200) << "after " << c.sName;
    }
    EXPECT_EQ(nDispatched.load(), static_cast<int>(std::size(aCases)));
}

TEST_F(HTTPServerTest, UnansweredRequestsGetAnAnswer)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) -> bool {
        if (sPath == "/declined")
            return false;
        if (sPath == "/silent")
            return true;
        if (sPath == "/throw")
            throw std::runtime_error("broken handler");
        if (sPath == "/throw-int")
            throw 42;
        if (sPath == "/throw-late")
        {
            p->SetContentLength(100);
            p->Send() << "partial";
            throw std::runtime_error("broken after sending");
        }
        return tAnswer(p, "fine");
    };
    Start();
    struct
    {
        const char* sPath;
        int nStatus;
        const char* sBody;
        bool bKeptOpen;
    } aCases[] = {
        {"/declined", 404, "Not Found\n", true},
        {"/silent", 200, "", true},
        {"/throw", 500, "Internal Server Error\n", false},
        {"/throw-int", 500, "Internal Server Error\n", false},
        {"/ok", 200, "fine", true},
    };
    for (const auto& c : aCases)
    {
        tcTestClient client(m_nPort);
        client.Send(tGet(c.sPath));
        tsReply r = client.ReadReply();
        EXPECT_EQ(r.nStatus, c.nStatus) << c.sPath;
        EXPECT_EQ(r.sBody, c.sBody) << c.sPath;
        if (c.bKeptOpen)
        {
            client.Send(tGet("/ok"));
            EXPECT_EQ(client.ReadReply().sBody, "fine") << "after " << c.sPath;
        }
        else
        {
            EXPECT_EQ(r.Header("connection"), "close") << c.sPath;
            EXPECT_TRUE(client.WaitClosed()) << c.sPath;
        }
        EXPECT_EQ(tRequest(m_nPort, tGet("/ok")).sBody, "fine") << "after " << c.sPath;
    }

    // Failing after the header went out: the connection ends, short.
    {
        tcTestClient client(m_nPort);
        client.Send(tGet("/throw-late"));
        std::string s = client.ReadAll();
        EXPECT_NE(s.find("Content-Length: 100\r\n"), std::string::npos) << s;
        EXPECT_NE(s.find("\r\n\r\npartial"), std::string::npos) << s;
        EXPECT_EQ(s.find("partial") + 7, s.size());
    }

    // A stopped dispatcher gets nothing; the port stays open.
    m_Server.Stop();
    tsReply r = tRequest(m_nPort, tGet("/ok"));
    EXPECT_EQ(r.nStatus, 503);
    m_Server.Resume();
    EXPECT_EQ(tRequest(m_nPort, tGet("/ok")).nStatus, 200);
}

// A request the dispatcher answers at once is served by the thread that
// read it; one whose handler hands it over there is served again, from the
// start and with its body, on a request thread, and reported once; others
// go to a request thread as before.
TEST_F(HTTPServerTest, RequestsAnsweredAtOnceAreServedWhereReadOrHandedOverWhole)
{
    struct tsCall
    {
        std::string sPath, sBody;
        bool bWhereRead;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<tsCall> aCalls;
    m_Server.fAtOnce = [](const std::string& sTarget) { return sTarget.rfind("/plain", 0) != 0; };
    m_Server.fHandle = [&](const std::string& sPath, tcServerResponse* p) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            aCalls.push_back({sPath, tServedRequestBody(), tServingWhereRead(), std::this_thread::get_id()});
        }
        if (sPath == "/over" && tServingWhereRead())
        {
            tHandRequestOver();
            return true;
        }
        return tAnswer(p, sPath + (tServingWhereRead() ? " where read" : " on a request thread"));
    };
    Start();
    struct tsRow
    {
        std::string sRequest, sReply;
        std::vector<bool> abWhereRead; // of each call of the handler
    };
    const tsRow kRows[] = {
        {tGet("/here"), "/here where read", {true}},
        {"POST /over HTTP/1.1\r\nHost: h\r\nContent-Length: 5\r\n\r\nhello", "/over on a request thread",
         {true, false}},
        {tGet("/plain"), "/plain on a request thread", {false}},
    };
    for (const tsRow& row : kRows)
    {
        SCOPED_TRACE(row.sReply);
        {
            std::lock_guard<std::mutex> lock(mutex);
            aCalls.clear();
        }
        const size_t nServed = m_Server.Served().size();
        const tsReply r = tRequest(m_nPort, row.sRequest);
        EXPECT_EQ(200, r.nStatus);
        EXPECT_EQ(row.sReply, r.sBody);
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(row.abWhereRead.size(), aCalls.size());
        for (size_t i = 0; i < aCalls.size(); ++i)
        {
            EXPECT_EQ(row.abWhereRead[i], aCalls[i].bWhereRead) << i;
            // The body is read once and kept for the call that answers.
            EXPECT_EQ(row.sRequest.rfind("POST", 0) == 0 ? "hello" : "", aCalls[i].sBody) << i;
        }
        if (aCalls.size() == 2)
        {
            EXPECT_NE(aCalls[0].thread, aCalls[1].thread);
        }
        // Reported once, with the reply that went out.
        for (int n = 0; n < 2000 && m_Server.Served().size() == nServed; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::vector<tsServedRequest> aServed = m_Server.Served();
        ASSERT_EQ(nServed + 1, aServed.size());
        EXPECT_EQ(200, aServed.back().m_nStatus);
    }
    // A handler that hands over outside the reading thread changes nothing.
    EXPECT_FALSE(tServingWhereRead());
    tHandRequestOver();
    EXPECT_FALSE(tRequestHandedOver());
}

TEST_F(HTTPServerTest, RepliesAreFramedAsTheHandlerSays)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) -> bool {
        if (sPath == "/chunked")
        {
            p->SetChunkedTransferEncoding(true);
            p->SetContentType("text/html");
            std::ostream& out = p->Send();
            for (int i = 0; i < 5000; ++i)
                out << "line " << i << "\n";
            return true;
        }
        if (sPath == "/unframed" || sPath == "/unframed-long")
        {
            p->SetChunkedTransferEncoding(false);
            p->SetContentType("application/json");
            std::ostream& out = p->Send();
            if (sPath == "/unframed")
                out << "{\"a\":1}";
            else
                for (int i = 0; i < 5000; ++i)
                    out << "line " << i << "\n";
            return true;
        }
        if (sPath == "/too-long")
        {
            p->SetContentLength(3);
            p->Send() << "abcdef";
            return true;
        }
        if (sPath == "/type")
        {
            p->SetContentType("text/plain\r\nSet-Cookie: x=1");
            p->SetContentLength(2);
            p->Send() << "ok";
            return true;
        }
        return tAnswer(p, "body of " + sPath);
    };
    Start();
    std::string sExpected;
    for (int i = 0; i < 5000; ++i)
        sExpected += "line " + std::to_string(i) + "\n";

    // Keep-alive, with two requests sent at once.
    {
        tcTestClient client(m_nPort);
        client.Send(tGet("/one"));
        EXPECT_EQ(client.ReadReply().sBody, "body of /one");
        client.Send(tGet("/chunked") + tGet("/two"));
        tsReply r = client.ReadReply();
        EXPECT_EQ(r.Header("transfer-encoding"), "chunked");
        EXPECT_EQ(r.Header("content-type"), "text/html");
        EXPECT_TRUE(r.sBody == sExpected);
        EXPECT_EQ(client.ReadReply().sBody, "body of /two");
    }
    // Neither length nor chunks from the handler: a short body goes out
    // with its length, a long one in chunks, and the connection stays open.
    {
        tcTestClient client(m_nPort);
        client.Send(tGet("/unframed") + tGet("/unframed-long") + tGet("/three"));
        tsReply r = client.ReadReply();
        EXPECT_EQ(r.nStatus, 200);
        EXPECT_EQ(r.Header("content-length"), "7");
        EXPECT_FALSE(r.HasHeader("connection"));
        EXPECT_EQ(r.sBody, "{\"a\":1}");
        r = client.ReadReply();
        EXPECT_EQ(r.Header("transfer-encoding"), "chunked");
        EXPECT_TRUE(r.sBody == sExpected);
        EXPECT_EQ(client.ReadReply().sBody, "body of /three");
    }
    // More than the announced length: cut there and the connection closes.
    {
        tcTestClient client(m_nPort);
        client.Send(tGet("/too-long"));
        tsReply r = client.ReadReply();
        EXPECT_EQ(r.sBody, "abc");
        EXPECT_TRUE(client.WaitClosed());
    }
    // A line break in a content type cannot add a header.
    {
        tsReply r = tRequest(m_nPort, tGet("/type"));
        EXPECT_FALSE(r.HasHeader("set-cookie"));
        EXPECT_EQ(r.sBody, "ok");
    }
    // HEAD gets the headers only; HTTP/1.0 gets no chunks.
    {
        tcTestClient client(m_nPort);
        client.Send("HEAD /x HTTP/1.1\r\nHost: h\r\n\r\n" + tGet("/y"));
        tsReply r = client.ReadReply(true);
        EXPECT_EQ(r.nStatus, 200);
        EXPECT_EQ(r.Header("content-length"), "10");
        EXPECT_EQ(client.ReadReply().sBody, "body of /y");
    }
    {
        tcTestClient client(m_nPort);
        client.Send("GET /chunked HTTP/1.0\r\n\r\n");
        tsReply r = client.ReadReply();
        EXPECT_FALSE(r.HasHeader("transfer-encoding"));
        EXPECT_TRUE(r.sBody == sExpected);
    }
    // Connection: close is honoured.
    {
        tcTestClient client(m_nPort);
        client.Send("GET /z HTTP/1.1\r\nConnection: close\r\n\r\n");
        tsReply r = client.ReadReply();
        EXPECT_EQ(r.sBody, "body of /z");
        EXPECT_EQ(r.Header("connection"), "close");
        EXPECT_TRUE(client.WaitClosed());
    }
}

TEST_F(HTTPServerTest, EveryRequestIsReportedOnceWithWhatItsReplySent)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) -> bool {
        if (sPath == "/declined")
            return false;
        if (sPath == "/big")
        {
            std::ostream& out = p->Send();
            for (int i = 0; i < 10000; ++i)
                out << "0123456789";
            return true;
        }
        return tAnswer(p, "body of " + sPath);
    };
    tsHTTPServerLimits limits;
    limits.m_nMaxHeaderBytes = 1024;
    Start(limits);
    tcTestClient client(m_nPort);
    client.Send(tGet("/a?x=1") + tGet("/big") + tGet("/declined"));
    EXPECT_EQ(client.ReadReply().nStatus, 200);
    EXPECT_EQ(client.ReadReply().sBody.size(), 100000u);
    EXPECT_EQ(client.ReadReply().nStatus, 404);
    EXPECT_EQ(tRequest(m_nPort, "GET /h HTTP/1.1\r\nX: " + std::string(2000, 'x') + "\r\n\r\n").nStatus, 431);
    // The listener's own answer is reported from its reading thread once
    // the reply went out: wait for it.
    std::vector<tsServedRequest> a;
    for (int i = 0; i < 200 && (a = m_Server.Served()).size() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(a.size(), 4u);
    // A handler's request is reported after its reply went out, so the
    // listener's own answer to the next request may be reported first.
    std::stable_partition(a.begin(), a.end(), [](const tsServedRequest& r) { return !r.m_bByListener; });
    struct
    {
        const char* sMethod;
        const char* sTarget;
        int nStatus;
        uint64_t nBytes;
        bool bByListener;
    } aExpected[] = {
        {"GET", "/a?x=1", 200, 14, false},
        {"GET", "/big", 200, 100000, false},
        {"GET", "/declined", 404, 10, false},
        // How far it was read depends on how its bytes arrived.
        {nullptr, nullptr, 431, 32, true},
    };
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (aExpected[i].sMethod)
        {
            EXPECT_EQ(a[i].m_sMethod, aExpected[i].sMethod) << i;
            EXPECT_EQ(a[i].m_sTarget, aExpected[i].sTarget) << i;
        }
        EXPECT_EQ(a[i].m_nStatus, aExpected[i].nStatus) << i;
        EXPECT_EQ(a[i].m_nBytes, aExpected[i].nBytes) << i;
        EXPECT_EQ(a[i].m_bByListener, aExpected[i].bByListener) << i;
        EXPECT_GE(a[i].m_nMicroseconds, 0) << i;
    }
}

TEST_F(HTTPServerTest, HundredConcurrentClientsAreAllAnsweredByAtMost64Threads)
{
    std::mutex mutex;
    std::condition_variable cond;
    int nActive = 0;
    int nPeak = 0;
    // Each handler holds its thread until all 64 are busy at once, so that
    // a slow start of the clients cannot keep them from overlapping.
    m_Server.fHandle = [&](const std::string& sPath, tcServerResponse* p) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            nPeak = std::max(nPeak, ++nActive);
            cond.notify_all();
            cond.wait_for(lock, std::chrono::seconds(20), [&] { return nPeak >= 64; });
            --nActive;
        }
        return tAnswer(p, sPath);
    };
    Start();
    std::vector<std::thread> aClients;
    std::vector<int> aStatus(100, 0);
    std::vector<std::string> aBody(100);
    for (int i = 0; i < 100; ++i)
        aClients.emplace_back([&, i] {
            tcTestClient client(m_nPort, 30000);
            tsReply r;
            if (client.Send(tGet("/c/" + std::to_string(i))))
                r = client.ReadReply();
            aStatus[i] = r.nStatus;
            aBody[i] = r.sBody;
        });
    for (auto& t : aClients)
        t.join();
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(aStatus[i], 200) << i;
        EXPECT_EQ(aBody[i], "/c/" + std::to_string(i));
    }
    EXPECT_LE(nPeak, 64);
    EXPECT_GE(nPeak, 32); // they did run side by side
}

TEST_F(HTTPServerTest, HandlersThatWaitLeaveTheOtherThreadsToTheRequestsBehindThem)
{
    std::mutex mutex;
    std::condition_variable cond;
    bool bRelease = false;
    std::atomic<int> nHeld{0};
    // More waiting handlers than the machine has cores (the listener lets
    // about as many threads take work as it has cores while none waits).
    const int nWaiting = static_cast<int>(std::max(8u, 2 * std::thread::hardware_concurrency()));
    ASSERT_LT(nWaiting, 64);
    m_Server.fHandle = [&](const std::string& sPath, tcServerResponse* p) {
        if (sPath.rfind("/wait", 0) == 0)
        {
            ++nHeld;
            std::unique_lock<std::mutex> lock(mutex);
            cond.wait_for(lock, std::chrono::seconds(30), [&] { return bRelease; });
        }
        return tAnswer(p, sPath);
    };
    Start();
    std::vector<std::unique_ptr<tcTestClient>> apWaiting;
    for (int i = 0; i < nWaiting; ++i)
    {
        apWaiting.push_back(std::make_unique<tcTestClient>(m_nPort));
        apWaiting.back()->Send(tGet("/wait" + std::to_string(i)));
    }
    // Every one of them gets a thread, and a request behind them is
    // answered while they wait.
    for (int i = 0; i < 2000 && nHeld < nWaiting; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(nHeld.load(), nWaiting);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(tRequest(m_nPort, tGet("/quick" + std::to_string(i))).sBody, "/quick" + std::to_string(i));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    {
        std::lock_guard<std::mutex> lock(mutex);
        bRelease = true;
    }
    cond.notify_all();
    for (int i = 0; i < nWaiting; ++i)
        EXPECT_EQ(apWaiting[i]->ReadReply().sBody, "/wait" + std::to_string(i));
}

TEST_F(HTTPServerTest, RequestsWaitForAThreadAndOnlyConnectionsBeyondTheLimitGet503)
{
    std::mutex mutex;
    std::condition_variable cond;
    bool bRelease = false;
    std::atomic<int> nEntered{0};
    m_Server.fHandle = [&](const std::string& sPath, tcServerResponse* p) {
        ++nEntered;
        std::unique_lock<std::mutex> lock(mutex);
        cond.wait(lock, [&] { return bRelease; });
        return tAnswer(p, sPath);
    };
    tsHTTPServerLimits limits;
    limits.m_nMaxRequestThreads = 1;
    limits.m_nMaxConnections = 150;
    Start(limits);
    tcTestClient first(m_nPort);
    first.Send(tGet("/0"));
    while (nEntered == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Every accepted connection's request waits behind the one thread,
    // far more than a hundred of them.
    std::vector<std::unique_ptr<tcTestClient>> apWaiting;
    for (int i = 1; i < 150; ++i)
    {
        apWaiting.push_back(std::make_unique<tcTestClient>(m_nPort));
        apWaiting.back()->Send(tGet("/" + std::to_string(i)));
    }
    tcTestClient beyond(m_nPort);
    tsReply refused = beyond.ReadReply();
    EXPECT_EQ(refused.nStatus, 503);
    EXPECT_EQ(refused.Header("connection"), "close");
    std::vector<tcTestClient*> apAll;
    for (auto& p : apWaiting)
        apAll.push_back(p.get());
    EXPECT_EQ(tFirstToAnswer(apAll, 300), -1) << "a waiting request was answered before its thread was free";
    {
        std::lock_guard<std::mutex> lock(mutex);
        bRelease = true;
    }
    cond.notify_all();
    EXPECT_EQ(first.ReadReply().sBody, "/0");
    for (size_t i = 0; i < apWaiting.size(); ++i)
    {
        tsReply r = apWaiting[i]->ReadReply();
        EXPECT_EQ(r.nStatus, 200) << i + 1;
        EXPECT_EQ(r.sBody, "/" + std::to_string(i + 1));
    }
    EXPECT_EQ(nEntered.load(), 150);
}

// One peer cannot hold the server: beyond its own cap its connections are
// refused, and when the slots run short its waiting ones go first.
TEST_F(HTTPServerTest, SixHundredSlowConnectionsOfOnePeerLeaveAnotherPeerServed)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) { return tAnswer(p, sPath); };
    tsHTTPServerLimits limits;
    limits.m_nMaxConnectionsPerPeer = 320;
    Start(limits);
    std::vector<std::unique_ptr<tcTestClient>> apSlow;
    for (int i = 0; i < 600; ++i)
    {
        apSlow.push_back(std::make_unique<tcTestClient>(m_nPort, 10000, "127.0.0.1", "127.0.0.66"));
        apSlow.back()->Send("GET /slow HTTP/1.1\r\nHo");
    }
    // Those beyond the cap are told at once.
    int nRefused = 0;
    for (int i = 320; i < 600; ++i)
        nRefused += apSlow[i]->ReadReply().nStatus == 503;
    EXPECT_EQ(nRefused, 280);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 90; ++i)
    {
        tcTestClient other(m_nPort, 10000, "127.0.0.1", "127.0.0.77");
        ASSERT_TRUE(other.Send(tGet("/other" + std::to_string(i))));
        const tsReply r = other.ReadReply();
        EXPECT_EQ(r.nStatus, 200) << i;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
}

TEST_F(HTTPServerTest, WhenSlotsRunShortTheWaitingConnectionsOfTheLargestPeerGoFirst)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) { return tAnswer(p, sPath); };
    tsHTTPServerLimits limits;
    limits.m_nMaxConnections = 40;
    limits.m_nMaxConnectionsPerPeer = 30;
    Start(limits);
    std::vector<std::unique_ptr<tcTestClient>> apIdle;
    for (int i = 0; i < 30; ++i)
        apIdle.push_back(std::make_unique<tcTestClient>(m_nPort, 10000, "127.0.0.1", "127.0.0.66"));
    // Kept-alive connections of another peer fill the rest and more: each
    // is served, the idle peer's oldest make room.
    std::vector<std::unique_ptr<tcTestClient>> apOther;
    for (int i = 0; i < 20; ++i)
    {
        apOther.push_back(std::make_unique<tcTestClient>(m_nPort, 10000, "127.0.0.1", "127.0.0.77"));
        ASSERT_TRUE(apOther.back()->Send(tGet("/o" + std::to_string(i))));
        EXPECT_EQ(apOther.back()->ReadReply().nStatus, 200) << i;
    }
    EXPECT_TRUE(apIdle.front()->WaitClosed()) << "the idle peer's oldest connection went";
    // A peer never pushes out its own: beyond the slots it is refused.
    for (int i = 0; i < 20; ++i)
        apOther.push_back(std::make_unique<tcTestClient>(m_nPort, 10000, "127.0.0.1", "127.0.0.77"));
    int nRefused = 0;
    for (size_t i = 20; i < apOther.size(); ++i)
    {
        apOther[i]->Send(tGet("/more"));
        nRefused += apOther[i]->ReadReply().nStatus == 503;
    }
    EXPECT_GT(nRefused, 0);
}

// A connection found while the slots run short may lose its last other
// owner at that moment: the listener must not then end it under its own
// lock. A log-on flood, then idle connections of one peer that the
// requests of 90 others push out while more come, again and again; the
// listener answers within a second afterwards and its stop ends.
TEST_F(HTTPServerTest, ConnectionsThatGoWhileSlotsRunShortNeverStopTheListener)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) { return tAnswer(p, sPath); };
    tsHTTPServerLimits limits;
    limits.m_nMaxConnections = 40;
    Start(limits);
    for (int nRound = 0; nRound < 4; ++nRound)
    {
        std::atomic<bool> bRun{true};
        std::vector<std::thread> aThreads;
        for (int t = 0; t < 3; ++t)
            aThreads.emplace_back([&, t] {
                for (int k = 0; k < 300; ++k)
                    tRequest(m_nPort, tGet("/Auth/" + std::to_string(t * 100000 + k)));
            });
        for (auto& t : aThreads)
            t.join();
        aThreads.clear();
        // The peer that holds most: idle connections filling every slot,
        // then more as the others push them out.
        std::deque<std::unique_ptr<tcTestClient>> apIdle;
        for (int i = 0; i < 40; ++i)
            apIdle.push_back(std::make_unique<tcTestClient>(m_nPort, 2000, "127.0.0.1", "127.0.0.66"));
        aThreads.emplace_back([&] {
            while (bRun)
            {
                apIdle.push_back(std::make_unique<tcTestClient>(m_nPort, 2000, "127.0.0.1", "127.0.0.66"));
                if (apIdle.size() > 60)
                    apIdle.pop_front();
            }
        });
        for (int t = 0; t < 6; ++t)
            aThreads.emplace_back([&, t] {
                for (int k = 0; bRun; ++k)
                {
                    const std::string sFrom = "127.0.0." + std::to_string(100 + (t * 15 + k) % 90);
                    tcTestClient c(m_nPort, 2000, "127.0.0.1", sFrom.c_str());
                    if (c.Send(tGet("/o")))
                        c.ReadReply();
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(nRound == 0 ? 1500 : 700));
        bRun = false;
        for (auto& t : aThreads)
            t.join();
        apIdle.clear();
        tcTestClient status(m_nPort, 1000, "127.0.0.1", "127.0.0.200");
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(status.Send(tGet("/ServerStatus"))) << "round " << nRound;
        const tsReply r = status.ReadReply();
        ASSERT_EQ(r.nStatus, 200) << "round " << nRound << ": the listener no longer answers";
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << nRound;
    }
    auto stopped = std::async(std::launch::async, [this] { return m_pListener->StopServer(); });
    if (stopped.wait_for(std::chrono::milliseconds(qtest::ScaledMs(10000))) != std::future_status::ready)
    {
        std::fprintf(stderr, "The listener's stop did not end\n");
        std::_Exit(1);
    }
    m_pListener.reset();
}

namespace
{
// A hundred near-limit request lines from fifty peers; the peak resident
// growth they caused, and how many were refused.
struct tsFlood
{
    uint64_t nGrowth = 0;
    int nRefused = 0;
};

tsFlood tFloodNearLimitLines(unsigned nPort, const std::string& sTarget)
{
    // The peak from here on.
    qtest::ResetPeakResidentBytes();
    const uint64_t nBefore = qtest::PeakResidentBytes();
    const std::string sLine = "GET " + sTarget + std::string((8u << 20) - 8192 - sTarget.size(), 'x');
    std::atomic<int> nRefused{0};
    std::vector<std::thread> aThreads;
    for (int i = 0; i < 100; ++i)
        aThreads.emplace_back([&, i] {
            const std::string sFrom = "127.0.0." + std::to_string(i % 2 ? 200 : 10 + i % 50);
            tcTestClient client(nPort, 10000, "127.0.0.1", sFrom.c_str());
            client.Send(sLine);
            const int nStatus = client.ReadReply().nStatus;
            nRefused += nStatus == 431 || nStatus == 503;
        });
    for (auto& t : aThreads)
        t.join();
    return {qtest::PeakResidentBytes() - nBefore, nRefused.load()};
}

#ifdef QUARN_SANITIZED
// The sanitizers' own records of a hundred client threads.
constexpr uint64_t kFloodGrowthBound = 400u << 20;
#else
constexpr uint64_t kFloodGrowthBound = 120u << 20;
#endif
}

// A request's bytes are a stranger's until the request itself carries a
// live session, whatever address it comes from: what it may send without
// one is small, and a hundred near-limit request lines from fifty peers,
// one of which sent a live session's long request before, leave the memory
// where it was. A line that starts by naming a live session keeps the
// whole limit.
TEST_F(HTTPServerTest, RequestsWithoutALiveSessionShareOneSmallMemoryBudgetFromAnyAddress)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) {
        return tAnswer(p, std::to_string(sPath.size()));
    };
    tsHTTPServerLimits limits;
    limits.m_fLiveSession = [](const std::string& s) { return s == "LIVE"; };
    limits.m_fLiveSessionInLine = [](const std::string& s) { return s.compare(0, 10, "GET /LIVE/") == 0; };
    Start(limits);
    const struct
    {
        const char* sFrom;
        const char* sStart;
        size_t nTarget;
        int nStatus;
    } aCases[] = {
        {"127.0.0.9", "/", 60u << 10, 200},
        {"127.0.0.9", "/", 100u << 10, 431},
        {"127.0.0.200", "/LIVE/", 1u << 20, 200},
        {"127.0.0.200", "/LIVE/", (8u << 20) - 4096, 200},
        // The address that sent them has no share of its own.
        {"127.0.0.200", "/", 100u << 10, 431},
        {"127.0.0.200", "/DEAD/", 100u << 10, 431},
    };
    for (const auto& c : aCases)
    {
        tcTestClient client(m_nPort, 10000, "127.0.0.1", c.sFrom);
        const std::string sTarget = c.sStart + std::string(c.nTarget - std::strlen(c.sStart), 'a');
        ASSERT_TRUE(client.Send(tGet(sTarget))) << c.sFrom << " " << c.nTarget;
        const tsReply r = client.ReadReply();
        EXPECT_EQ(r.nStatus, c.nStatus) << c.sFrom << " " << c.sStart << " " << c.nTarget;
        if (c.nStatus == 200)
        {
            EXPECT_EQ(r.sBody, std::to_string(c.nTarget)) << c.sFrom;
        }
    }
    const tsFlood flood = tFloodNearLimitLines(m_nPort, "/");
    // Each connection holding its line would take some 1 GB.
    EXPECT_LT(flood.nGrowth, kFloodGrowthBound) << "peak resident memory grew by " << (flood.nGrowth >> 20) << " MiB";
    EXPECT_GT(flood.nRefused, 90);
    // Served as before.
    EXPECT_EQ(tRequest(m_nPort, tGet("/after")).sBody, "6");
}

// Where requests without a session may use the whole limits (a document
// served without log-on), they share one bounded budget of their own: a
// long line is served, a hundred near-limit lines at once hold at most
// that budget and the rest are refused at once; those it took, which never
// end their line, go at the header time-out.
TEST_F(HTTPServerTest, OpenRequestsWithoutASessionShareOneBoundedBudget)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) {
        return tAnswer(p, std::to_string(sPath.size()));
    };
    tsHTTPServerLimits limits;
    limits.m_fLiveSession = [](const std::string&) { return false; };
    limits.m_fOpenWithoutSession = [] { return true; };
    limits.m_nOpenBytes = 32u << 20;
    limits.m_nHeaderTimeoutMs = 1000;
    Start(limits);
    EXPECT_EQ(tRequest(m_nPort, tGet("/" + std::string((1u << 20) - 1, 'a'))).sBody, std::to_string(1u << 20));
    const tsFlood flood = tFloodNearLimitLines(m_nPort, "/");
    // The budget, the copies of a buffer while it grows and what the
    // allocator keeps of them; the lines held would take some 1.6 GB.
    const uint64_t nBound = kFloodGrowthBound + 4 * limits.m_nOpenBytes;
    EXPECT_LT(flood.nGrowth, nBound) << "peak resident memory grew by " << (flood.nGrowth >> 20) << " MiB";
    EXPECT_GT(flood.nRefused, 50);
    EXPECT_EQ(tRequest(m_nPort, tGet("/after")).sBody, "6");
}

TEST_F(HTTPServerTest, AHostThatIsNotTheServersOwnIsRefused)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) { return tAnswer(p, sPath); };
    tsHTTPServerLimits limits;
    limits.m_bCheckHost = true;
    limits.m_asHostNames = {"dict.example.org"};
    Start(limits);
    const std::string sPort = std::to_string(m_nPort);
    const struct
    {
        const char* sHost;
        int nStatus;
    } aCases[] = {
        {"127.0.0.1", 200},        {"127.0.0.1:PORT", 200},     {"localhost:PORT", 200},
        {"LOCALHOST", 200},        {"dict.example.org", 200},   {"Dict.Example.Org.:443", 200},
        {"evil.example", 421},     {"127.0.0.2:PORT", 421},     {"[::1]:PORT", 421},
        {"localhost.evil.example", 421},
    };
    for (const auto& c : aCases)
    {
        std::string sHost = c.sHost;
        if (sHost.find("PORT") != std::string::npos)
            sHost.replace(sHost.find("PORT"), 4, sPort);
        const tsReply r = tRequest(m_nPort, "GET /h HTTP/1.1\r\nHost: " + sHost + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(r.nStatus, c.nStatus) << sHost;
    }
    // An HTTP/1.0 request without a Host field names no one else.
    EXPECT_EQ(tRequest(m_nPort, "GET /h HTTP/1.0\r\n\r\n").nStatus, 200);
    // On one kept-alive connection each request's host is checked, not only
    // the first: own, own again, another site, own.
    {
        tcTestClient c(m_nPort);
        ASSERT_TRUE(c.Connected());
        for (const auto& k : {std::pair<std::string, int>{"127.0.0.1", 200}, {"127.0.0.1", 200}, {"evil.example", 421}})
        {
            ASSERT_TRUE(c.Send("GET /h HTTP/1.1\r\nHost: " + k.first + "\r\n\r\n"));
            EXPECT_EQ(c.ReadReply().nStatus, k.second) << k.first;
        }
    }
    EXPECT_TRUE(tIsOwnHost("example.net", "127.0.0.1", {"example.net"}));
    EXPECT_FALSE(tIsOwnHost("example.net:80:81", "127.0.0.1", {"example.net"}));
    // This computer's own name, as a client on the network gives it.
    char aName[256] = {};
    if (::gethostname(aName, sizeof aName - 1) == 0 && aName[0])
    {
        EXPECT_TRUE(tIsOwnHost(std::string(aName) + ":8080", "192.0.2.1", {})) << aName;
        EXPECT_FALSE(tIsOwnHost(std::string(aName) + ".evil.example", "192.0.2.1", {})) << aName;
    }
}

TEST_F(HTTPServerTest, StalledHalfHeaderIsClosedOnTimeOut)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) { return tAnswer(p, sPath); };
    tsHTTPServerLimits limits;
    limits.m_nReceiveTimeoutMs = 300;
    Start(limits);
    // The clock starts before the connection, so it cannot start after the
    // server's.
    auto t0 = std::chrono::steady_clock::now();
    tcTestClient client(m_nPort);
    client.Send("GET /x HTTP/1.1\r\nHost: 127.0");
    EXPECT_TRUE(client.WaitClosed());
    auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(nMs, 300);
    EXPECT_LT(nMs, 5000);
    // A slow drip does not reset the clock: one that did would keep the
    // connection for the whole 20 s drip.
    t0 = std::chrono::steady_clock::now();
    tcTestClient drip(m_nPort);
    bool bOpen = true;
    for (int i = 0; i < 400 && bOpen; ++i)
    {
        bOpen = drip.Send("X");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(drip.WaitClosed());
    nMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(nMs, 10000);
    EXPECT_EQ(tRequestAnswered(m_nPort, tGet("/after")).nStatus, 200);
}

TEST_F(HTTPServerTest, AClientThatStopsReadingReleasesTheRequestThread)
{
    std::atomic<bool> bDone{false};
    std::atomic<bool> bStreamFailed{false};
    m_Server.fHandle = [&](const std::string& sPath, tcServerResponse* p) {
        // Only the stalled client gets a reply too big for the socket
        // buffers; a reader slowed by a busy machine must not trip the short
        // write time-out.
        if (sPath != "/big")
            return tAnswer(p, sPath);
        p->SetChunkedTransferEncoding(true);
        std::ostream& out = p->Send();
        const std::string sBlock(1 << 16, 'x');
        for (int i = 0; i < 1024 && out; ++i) // up to 64 MiB
            out << sBlock;
        bStreamFailed = !out;
        bDone = true;
        return true;
    };
    tsHTTPServerLimits limits;
    limits.m_nWriteTimeoutMs = 300;
    Start(limits);
    tcTestClient client(m_nPort);
    int nSmall = 4096;
    ::setsockopt(client.Fd(), SOL_SOCKET, SO_RCVBUF, &nSmall, sizeof nSmall);
    client.Send(tGet("/big"));
    auto t0 = std::chrono::steady_clock::now();
    while (!bDone && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(bDone);
    EXPECT_TRUE(bStreamFailed);
    tsReply r = tRequest(m_nPort, tGet("/next"));
    EXPECT_EQ(r.nStatus, 200);
    EXPECT_EQ(r.sBody, "/next");
}

// A kept reply sent from its one copy: the same bytes and framing as
// through the stream, for GET and HEAD, and the connection goes on; a client
// that leaves in the middle ends only its own reply.
TEST_F(HTTPServerTest, ASharedBodyGoesOutWholeAndTheConnectionGoesOn)
{
    std::string sBytes(3 << 20, ' ');
    for (size_t i = 0; i < sBytes.size(); ++i)
        sBytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    const tcSharedBody body(sBytes);
    // A body this large goes out from its sealed file, whose bytes nobody
    // can change while connections send them.
    ASSERT_GE(body.File(), 0);
    EXPECT_LT(::write(body.File(), "x", 1), 0);
    EXPECT_LT(tcSharedBody(std::string(1000, 'a')).File(), 0);
    // A small one goes out behind its header from the bytes themselves.
    const tcSharedBody small(sBytes.substr(0, 12000));
    m_Server.fHandle = [&](const std::string& sPath, tcServerResponse* p) {
        if (sPath != "/shared" && sPath != "/small")
            return tAnswer(p, sPath);
        p->SetContentType("application/json");
        p->SendShared(sPath == "/small" ? small : body);
        return true;
    };
    Start();
    {
        tcTestClient client(m_nPort);
        for (int i = 0; i < 2; ++i)
        {
            client.Send(tGet("/small"));
            tsReply r = client.ReadReply();
            EXPECT_EQ(r.nStatus, 200);
            EXPECT_EQ(r.Header("content-length"), "12000");
            EXPECT_TRUE(r.sBody == sBytes.substr(0, 12000)) << r.sBody.size() << " bytes";
        }
    }
    {
        tcTestClient client(m_nPort);
        client.Send(tGet("/shared"));
        tsReply r = client.ReadReply();
        EXPECT_EQ(r.nStatus, 200);
        EXPECT_EQ(r.Header("content-length"), std::to_string(sBytes.size()));
        EXPECT_EQ(r.Header("content-type"), "application/json");
        EXPECT_TRUE(r.sBody == sBytes) << r.sBody.size() << " bytes";
        client.Send("HEAD /shared HTTP/1.1\r\nHost: x\r\n\r\n");
        r = client.ReadReply(true);
        EXPECT_EQ(r.nStatus, 200);
        EXPECT_EQ(r.Header("content-length"), std::to_string(sBytes.size()));
        EXPECT_TRUE(r.sBody.empty());
        client.Send(tGet("/after"));
        r = client.ReadReply();
        EXPECT_EQ(r.nStatus, 200);
        EXPECT_EQ(r.sBody, "/after");
    }
    for (int i = 0; i < 3; ++i)
    {
        // Reads a little, then resets the connection.
        tcTestClient client(m_nPort);
        int nSmall = 4096;
        ::setsockopt(client.Fd(), SOL_SOCKET, SO_RCVBUF, &nSmall, sizeof nSmall);
        client.Send(tGet("/shared"));
        char a[1024];
        EXPECT_GT(::recv(client.Fd(), a, sizeof a, 0), 0);
        linger reset{1, 0};
        ::setsockopt(client.Fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tsReply r = tRequest(m_nPort, tGet("/next"));
    EXPECT_EQ(r.nStatus, 200);
    EXPECT_EQ(r.sBody, "/next");
}

TEST_F(HTTPServerTest, TheReceiveTimeOutDoesNotCutASlowHandler)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) {
        if (sPath == "/slow")
            std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        return tAnswer(p, sPath);
    };
    // Long enough that a busy machine still sends the second request in
    // time, shorter than the slow handler.
    tsHTTPServerLimits limits;
    limits.m_nReceiveTimeoutMs = 1000;
    Start(limits);
    tcTestClient client(m_nPort);
    client.Send(tGet("/slow"));
    EXPECT_EQ(client.ReadReply().sBody, "/slow");
    // The connection waits for its next request afresh.
    client.Send(tGet("/next"));
    EXPECT_EQ(client.ReadReply().sBody, "/next");
}

TEST_F(HTTPServerTest, IdleKeepAliveConnectionsHoldNoThread)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) { return tAnswer(p, sPath); };
    tsHTTPServerLimits limits;
    limits.m_nMaxRequestThreads = 1;
    Start(limits);
    std::vector<std::unique_ptr<tcTestClient>> aIdle;
    for (int i = 0; i < 20; ++i)
    {
        aIdle.push_back(std::make_unique<tcTestClient>(m_nPort));
        aIdle.back()->Send(tGet("/idle"));
        EXPECT_EQ(aIdle.back()->ReadReply().nStatus, 200);
    }
    // With 20 idle connections open, the one request thread still serves.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(tRequest(m_nPort, tGet("/fresh")).sBody, "/fresh");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    aIdle[7]->Send(tGet("/again"));
    EXPECT_EQ(aIdle[7]->ReadReply().sBody, "/again");
}

TEST_F(HTTPServerTest, AKeptConnectionIsClosedItsIdleTimeAfterItsLastReply)
{
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) { return tAnswer(p, sPath); };
    tsHTTPServerLimits limits;
    limits.m_nIdleTimeoutMs = 600;
    Start(limits);
    tcTestClient client(m_nPort);
    // Requests closer together than the idle time, for three idle times in
    // all: each one moves the connection's deadline on.
    const auto tStart = std::chrono::steady_clock::now();
    auto tLast = tStart;
    for (int i = 0; std::chrono::steady_clock::now() - tStart < std::chrono::milliseconds(1800); ++i)
    {
        // The server's idle clock starts after this, once its reply is out.
        tLast = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.Send(tGet("/" + std::to_string(i)))) << i;
        ASSERT_EQ(client.ReadReply().sBody, "/" + std::to_string(i)) << "closed while in use, request " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    EXPECT_TRUE(client.WaitClosed());
    const auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tLast).count();
    EXPECT_GE(nMs, 600);
    EXPECT_LT(nMs, 5000);
}

TEST(HTTPListener, DoubleStartWarnsAndKeepsOneSocket)
{
    tcEchoServer server;
    tcPocoHTTPServer listener(&server, 0);
    ASSERT_TRUE(listener.StartServer());
    unsigned nPort = listener.GetPort();
    std::string sLog = tCaptureStdout([&] { EXPECT_TRUE(listener.StartServer()); });
    EXPECT_NE(sLog.find("Server already running"), std::string::npos) << sLog;
    EXPECT_EQ(listener.GetPort(), nPort);
    EXPECT_EQ(tRequest(nPort, tGet("/x")).sBody, "/x");
    // The port is taken by the one socket.
    tcEchoServer other;
    tcPocoHTTPServer second(&other, nPort);
    sLog = tCaptureStdout([&] { EXPECT_FALSE(second.StartServer()); });
    EXPECT_FALSE(second.IsRunning());
    EXPECT_TRUE(listener.StopServer());
}

TEST(HTTPListener, PortInUseFailsWithItsNumberAndLaterStartWorks)
{
    tcHeldPort held;
    tcEchoServer server;
    tcPocoHTTPServer listener(&server, held.Port());
    std::string sLog = tCaptureStdout([&] { EXPECT_FALSE(listener.StartServer()); });
    EXPECT_NE(sLog.find("Error: Port " + std::to_string(held.Port()) +
                        " in use already, please select a different port, or stop the existing software using the port"),
              std::string::npos)
        << sLog;
    EXPECT_FALSE(listener.IsRunning());
    held.Release();
    ASSERT_TRUE(listener.StartServer());
    EXPECT_EQ(tRequest(held.Port(), tGet("/now")).sBody, "/now");
}

TEST(HTTPListener, AChildProcessHoldsNeitherThePortNorAConnection)
{
    tcEchoServer server;
    tcPocoHTTPServer listener(&server, 0);
    ASSERT_TRUE(listener.StartServer());
    const unsigned nPort = listener.GetPort();
    tcTestClient client(nPort);
    ASSERT_TRUE(client.Send(tGet("/x")));
    EXPECT_EQ(client.ReadReply().sBody, "/x");
    // A child started while the port and a connection are open, as a web
    // view starts its own process.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        ::execl("/bin/sleep", "sleep", "20", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    EXPECT_TRUE(client.Send("GET /bye HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"));
    EXPECT_EQ(client.ReadReply().sBody, "/bye");
    EXPECT_TRUE(client.WaitClosed()) << "the child holds the connection";
    listener.StopServer();
    EXPECT_TRUE(tWaitRefused(nPort)) << "the child holds the listening socket";
    tcEchoServer other;
    tcPocoHTTPServer again(&other, nPort);
    tCaptureStdout([&] { EXPECT_TRUE(again.StartServer()); });
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(HTTPListener, StopNeverStartedChangesNothing)
{
    tcEchoServer server;
    tcPocoHTTPServer listener(&server, 0);
    EXPECT_TRUE(listener.StopServer());
    EXPECT_FALSE(listener.IsRunning());
    EXPECT_TRUE(listener.StopServer());
}

TEST(HTTPListener, InvalidPortOrAddressFails)
{
    tcEchoServer server;
    tcPocoHTTPServer tooHigh(&server, 65536 + 80);
    tCaptureStdout([&] { EXPECT_FALSE(tooHigh.StartServer()); });
    EXPECT_FALSE(tooHigh.IsRunning());
    tcPocoHTTPServer badAddress(&server, 0);
    tsHTTPServerLimits limits;
    limits.m_sBindAddress = "not an address";
    badAddress.SetLimits(limits);
    tCaptureStdout([&] { EXPECT_FALSE(badAddress.StartServer()); });
    EXPECT_FALSE(badAddress.IsRunning());
}

TEST(HTTPListener, RestartsOnTheSamePortWithoutGrowingThreads)
{
    tcEchoServer server;
    // A thread an earlier test left may end meanwhile, so only growth is a fault.
    size_t nThreadsBefore = tThreadCount();
    unsigned nPort = 0;
    {
        tcPocoHTTPServer probe(&server, 0);
        ASSERT_TRUE(probe.StartServer());
        nPort = probe.GetPort();
        probe.StopServer();
        tcPocoHTTPServer first(&server, nPort);
        ASSERT_TRUE(first.StartServer());
        EXPECT_EQ(first.GetPort(), nPort);
        // A connection left open across the stop.
        tcTestClient idle(nPort);
        idle.Send(tGet("/idle"));
        EXPECT_EQ(idle.ReadReply().nStatus, 200);
        EXPECT_TRUE(first.StopServer());
        EXPECT_TRUE(idle.WaitClosed());
        EXPECT_LE(tThreadCountSettled(nThreadsBefore), nThreadsBefore);
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_TRUE(first.StartServer()) << i;
            EXPECT_EQ(tRequest(nPort, tGet("/again")).sBody, "/again");
            EXPECT_TRUE(first.StopServer());
            EXPECT_LE(tThreadCountSettled(nThreadsBefore), nThreadsBefore) << i;
        }
    }
    // After the stop, a new listener can take the port.
    tcPocoHTTPServer next(&server, nPort);
    ASSERT_TRUE(next.StartServer());
    EXPECT_EQ(tRequest(nPort, tGet("/next")).sBody, "/next");
    EXPECT_TRUE(next.StopServer());
    EXPECT_LE(tThreadCountSettled(nThreadsBefore), nThreadsBefore);
    tcTestClient refused(nPort);
    EXPECT_FALSE(refused.Connected());
}

TEST(HTTPListener, StopUnderLoadEndsCleanly)
{
    tcScriptedServer server;
    std::atomic<int> nServed{0};
    server.fHandle = [&](const std::string& sPath, tcServerResponse* p) {
        ++nServed;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return tAnswer(p, sPath);
    };
    tcPocoHTTPServer listener(&server, 0);
    ASSERT_TRUE(listener.StartServer());
    unsigned nPort = listener.GetPort();
    std::atomic<bool> bRun{true};
    std::atomic<int> nBad{0};
    std::vector<std::thread> aClients;
    for (int i = 0; i < 96; ++i)
        aClients.emplace_back([&, i] {
            while (bRun)
            {
                tcTestClient client(nPort, 5000);
                if (!client.Connected())
                    continue;
                for (int k = 0; k < 20 && bRun; ++k)
                {
                    std::string sPath = "/load/" + std::to_string(i) + "/" + std::to_string(k);
                    if (!client.Send(tGet(sPath)))
                        break;
                    tsReply r = client.ReadReply();
                    if (r.nStatus == 0)
                        break; // closed by the stop
                    if (!(r.nStatus == 200 && r.sBody == sPath) && r.nStatus != 503)
                        ++nBad;
                }
            }
        });
    while (nServed < 500)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(listener.StopServer());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_FALSE(listener.IsRunning());
    bRun = false;
    for (auto& t : aClients)
        t.join();
    EXPECT_EQ(nBad.load(), 0);
}

TEST(HTTPListener, StopLetsRunningRequestsFinishAndRefusesWaitingOnes)
{
    tcScriptedServer server;
    std::mutex mutex;
    std::condition_variable cond;
    bool bRelease = false;
    std::atomic<int> nEntered{0};
    server.fHandle = [&](const std::string& sPath, tcServerResponse* p) {
        ++nEntered;
        std::unique_lock<std::mutex> lock(mutex);
        cond.wait(lock, [&] { return bRelease; });
        return tAnswer(p, sPath);
    };
    tcPocoHTTPServer listener(&server, 0);
    tsHTTPServerLimits limits;
    limits.m_nMaxRequestThreads = 1;
    listener.SetLimits(limits);
    ASSERT_TRUE(listener.StartServer());
    const unsigned nPort = listener.GetPort();
    tcTestClient running(nPort), waiting(nPort);
    running.Send(tGet("/running"));
    while (nEntered == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    waiting.Send(tGet("/waiting"));
    // Time for it to be read and queued behind the one thread.
    EXPECT_EQ(tFirstToAnswer({&waiting}, 300), -1);
    std::thread stopper([&] { listener.StopServer(); });
    // The port closes after the dispatcher was detached.
    EXPECT_TRUE(tWaitRefused(nPort));
    {
        std::lock_guard<std::mutex> lock(mutex);
        bRelease = true;
    }
    cond.notify_all();
    stopper.join();
    tsReply r = running.ReadReply();
    EXPECT_EQ(r.nStatus, 200);
    EXPECT_EQ(r.sBody, "/running");
    // Detached before it ran: not dispatched, but answered.
    EXPECT_EQ(waiting.ReadReply().nStatus, 503);
    EXPECT_EQ(nEntered.load(), 1);
    EXPECT_TRUE(running.WaitClosed());
    EXPECT_TRUE(waiting.WaitClosed());
}

TEST(HTTPListener, ListensOnLoopbackUnlessToldOtherwise)
{
    tcEchoServer server;
    tcPocoHTTPServer listener(&server, 0);
    EXPECT_EQ(listener.GetLimits().m_sBindAddress, "127.0.0.1");
    ASSERT_TRUE(listener.StartServer());
    unsigned nPort = listener.GetPort();
    EXPECT_TRUE(tcTestClient(nPort).Connected());
    // Another loopback address of this machine is not the bound one.
    EXPECT_FALSE(tcTestClient(nPort, 1000, "127.0.0.2").Connected());
    listener.StopServer();

    tsHTTPServerLimits limits;
    limits.m_sBindAddress = "0.0.0.0";
    listener.SetLimits(limits);
    ASSERT_TRUE(listener.StartServer());
    nPort = listener.GetPort();
    tcTestClient other(nPort, 10000, "127.0.0.2");
    ASSERT_TRUE(other.Connected());
    other.Send(tGet("/wide"));
    EXPECT_EQ(other.ReadReply().sBody, "/wide");
}

TEST(HTTPListener, FailureAfterThePortOpenedClosesItAgain)
{
    tcEchoServer server;
    tcHeldPort held;
    const unsigned nPort = held.Port();
    held.Release();
    const size_t nThreads = tThreadCount();
    // Too little address space for the request threads' stacks: the start
    // fails after the socket was opened.
    long nVmKB = 0;
    std::ifstream status("/proc/self/status");
    for (std::string sLine; std::getline(status, sLine);)
        if (sLine.compare(0, 7, "VmSize:") == 0)
            nVmKB = std::stol(sLine.substr(7));
    ASSERT_GT(nVmKB, 0);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(nVmKB) * 1024 + (48u << 20);
    tcPocoHTTPServer listener(&server, nPort);
    bool bStarted = true;
    std::string sLog = tCaptureStdout([&] {
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
        bStarted = listener.StartServer();
        ::setrlimit(RLIMIT_AS, &old);
    });
    EXPECT_FALSE(bStarted);
    EXPECT_FALSE(listener.IsRunning());
    EXPECT_NE(sLog.find("could not be started"), std::string::npos) << sLog;
    EXPECT_EQ(tThreadCount(), nThreads);
    EXPECT_FALSE(tcTestClient(nPort, 1000).Connected());
    ASSERT_TRUE(listener.StartServer());
    EXPECT_EQ(tRequest(nPort, tGet("/later")).sBody, "/later");
}
