/*
 * Runs a listener on a local port with a scripted dispatcher behind it and checks that a reply
 * written on the listener's reading thread equals the one a request thread would give. A request
 * is first offered to handleRequestNow; when that returns false it goes on to handleRequest. Each
 * test sets the two callbacks, sends HTTP text through test clients and then compares replies,
 * counts, threads or reports. A report can arrive after the client has its reply, so several tests
 * poll for it before they look at the counts. The remaining tests cover a stopped dispatcher, a
 * throwing callback, clients that read late and stopping in the middle of a reply.
 */
#include "../../support/HTTPServerTestClient.h"

#include "net/vkServerPoco.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace qhttp;

namespace
{
// Answers on the reading thread through fNow (when set and it says so) and
// on a request thread through fHandle, and notes the threads of each.
class tcTwoWayServer : public tcServer
{
public:
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override
    {
        Note(m_setPooled);
        return fHandle(sPath, pResponse);
    }
    // Counts after the callback has accepted the request, so an offer that is declined or ends in
    // an exception does not show in Now(). Tests that need the number of offers count them in
    // their own callback.
    bool handleRequestNow(const std::string& sPath, tcServerResponse* pResponse) override
    {
        if (!fNow || !fNow(sPath, pResponse))
            return false;
        Note(m_setNow);
        return true;
    }
    // Reports can come from reading and request threads, hence the lock.
    void OnRequestServed(const tsServedRequest& request) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_aServed.push_back(request);
    }
    // Returns a copy, so the caller can walk through it without the lock while further reports
    // come in.
    std::vector<tsServedRequest> Served()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_aServed;
    }
    size_t Pooled()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_nPooled;
    }
    size_t Now()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_nNow;
    }
    // True when some thread has both answered at once and served a pooled request. The answer
    // covers the whole life of the object, because Clear leaves the thread sets alone.
    bool ThreadsShared()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const auto& id : m_setNow)
            if (m_setPooled.count(id))
                return true;
        return false;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_aServed.clear();
        m_nPooled = m_nNow = 0;
    }

    // fHandle has to be set before a request can reach handleRequest, as calling an empty
    // std::function throws. fNow may stay empty, which declines every offer. The mutex does not
    // cover either of them, so they may be replaced only while no request is running.
    std::function<bool(const std::string&, tcServerResponse*)> fHandle;
    std::function<bool(const std::string&, tcServerResponse*)> fNow;

private:
    // The address of the set tells which counter belongs to it, so callers must pass one of the
    // two members and not a copy.
    void Note(std::set<std::thread::id>& set)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        set.insert(std::this_thread::get_id());
        ++(&set == &m_setNow ? m_nNow : m_nPooled);
    }

    std::mutex m_Mutex;
    std::vector<tsServedRequest> m_aServed;
    std::set<std::thread::id> m_setNow, m_setPooled;
    size_t m_nNow = 0, m_nPooled = 0;
};

class HTTPServerAnswerNow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port, so the real number has to be read back after
        // the start.
        m_pListener = std::make_unique<tcPocoHTTPServer>(&m_Server, 0);
        ASSERT_TRUE(m_pListener->StartServer());
        m_nPort = m_pListener->GetPort();
    }
    void TearDown() override
    {
        // A test may have stopped the listener already, so this can be the second call.
        m_pListener->StopServer();
        m_pListener.reset();
    }

    // The listener holds a pointer to m_Server. Members are destroyed in reverse order, so the
    // server has to be declared first to outlive it.
    tcTwoWayServer m_Server;
    std::unique_ptr<tcPocoHTTPServer> m_pListener;
    unsigned m_nPort = 0;
};

// Gives the same text for the same length, so the expected body can be rebuilt at any time. Each
// byte moves on 7 letters, and every 251 bytes the pattern shifts by one more: byte 250 is i, byte
// 251 is q where p would follow without the shift. That way a block that is lost, doubled or
// swapped is likely to show.
std::string Pattern(size_t n)
{
    std::string s(n, ' ');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return s;
}

// The ways a handler writes a reply.
struct tsWriting
{
    const char* sName;
    std::function<void(tcServerResponse*)> fWrite;
};

std::vector<tsWriting> Writings()
{
    // The lambdas hold the bodies through shared pointers, so the bodies live as long as the
    // returned list and not just until this function ends.
    auto pSmall = std::make_shared<const tcSharedBody>(Pattern(300));
    // Large enough to go out from its file.
    auto pLarge = std::make_shared<const tcSharedBody>(Pattern(300000));
    return {
        {"shared small body",
         [pSmall](tcServerResponse* p) {
             p->SetContentType("application/json");
             p->SendShared(*pSmall);
         }},
        {"shared body from its file",
         [pLarge](tcServerResponse* p) {
             p->SetContentType("application/json");
             p->SendShared(*pLarge);
         }},
        {"stream with its length",
         [](tcServerResponse* p) {
             p->SetChunkedTransferEncoding(false);
             p->SetContentType("text/plain");
             // The announced length has to match the bytes streamed in the next statement.
             p->SetContentLength(5000);
             p->Send() << Pattern(5000);
         }},
        {"stream without a length",
         [](tcServerResponse* p) {
             p->SetContentType("text/plain");
             p->Send() << Pattern(100);
         }},
        {"chunked stream",
         [](tcServerResponse* p) {
             p->SetChunkedTransferEncoding(true);
             p->Send() << Pattern(40000);
         }},
        {"nothing written", [](tcServerResponse*) {}},
    };
}

struct tsExchange
{
    std::vector<tsReply> aReplies;
    bool bClosed = false;
};

// Two requests on one connection (the second only when the first kept it),
// then whether the server closed it.
tsExchange Exchange(unsigned nPort, const std::string& sRequest, bool bHead)
{
    tsExchange e;
    // Both requests go through this one client, so the second reply also shows whether the
    // connection was left in a usable state.
    tcTestClient c(nPort, 5000);
    for (int i = 0; i < 2; ++i)
    {
        if (!c.Send(sRequest))
            break;
        // A HEAD reply can announce a length without sending a body, so the reader has to be told
        // not to wait for one.
        e.aReplies.push_back(c.ReadReply(bHead));
        if (e.aReplies.back().Header("connection") == "close")
            break;
    }
    // Without a reply there is no last element to look at below.
    if (e.aReplies.empty())
        return e;
    // Waits for the end of the connection only if the last reply announced it; on a kept
    // connection the wait would be pointless.
    e.bClosed = e.aReplies.back().Header("connection") == "close" && c.WaitClosed();
    return e;
}
}

// Runs six ways of writing with five requests, each pair twice: way 0 answers on the reading
// thread, way 1 on a request thread. Way 1 is the reference, and status, headers, body, closing
// and report of way 0 have to equal it.
TEST_F(HTTPServerAnswerNow, AReplyAnsweredOnTheReadingThreadIsTheReplyARequestThreadGives)
{
    const std::pair<const char*, bool> aRequests[] = {
        {"GET /x HTTP/1.1\r\nHost: h\r\n\r\n", false},
        {"HEAD /x HTTP/1.1\r\nHost: h\r\n\r\n", true},
        {"GET /x HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", false},
        {"GET /x HTTP/1.0\r\n\r\n", false},
        {"GET /x HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", false},
    };
    for (const tsWriting& w : Writings())
        for (const auto& [sRequest, bHead] : aRequests)
        {
            SCOPED_TRACE(std::string(w.sName) + ": " + sRequest);
            tsExchange aWays[2];
            std::vector<tsServedRequest> aServed[2];
            for (int nWay = 0; nWay < 2; ++nWay)
            {
                // Reports and counters start from zero for each way, so they can be compared
                // directly with the number of replies.
                m_Server.Clear();
                auto fAnswer = [&w](const std::string&, tcServerResponse* p) {
                    w.fWrite(p);
                    return true;
                };
                // Set for both ways. Should way 0 fall through to a request thread, the client
                // would still get a good reply, and only the counts below would reveal it.
                m_Server.fHandle = fAnswer;
                // The cast gives both branches of the conditional a common type; a capturing
                // lambda and nullptr have none.
                m_Server.fNow = nWay == 0 ? std::function<bool(const std::string&, tcServerResponse*)>(fAnswer)
                                          : nullptr;
                aWays[nWay] = Exchange(m_nPort, sRequest, bHead);
                // Reported once the handler returned.
                for (int i = 0; i < 100 && m_Server.Served().size() < aWays[nWay].aReplies.size(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                aServed[nWay] = m_Server.Served();
                // Way 0 must not use a request thread at all, and way 1 must use one for each
                // reply.
                EXPECT_EQ(nWay == 0 ? 0u : aWays[nWay].aReplies.size(), m_Server.Pooled());
                EXPECT_EQ(nWay == 0 ? aWays[nWay].aReplies.size() : 0u, m_Server.Now());
            }
            // The loop below uses one index for both lists, so a difference in length has to end
            // the test here.
            ASSERT_EQ(aWays[1].aReplies.size(), aWays[0].aReplies.size());
            EXPECT_EQ(aWays[1].bClosed, aWays[0].bClosed);
            for (size_t i = 0; i < aWays[0].aReplies.size(); ++i)
            {
                const tsReply& a = aWays[0].aReplies[i];
                const tsReply& b = aWays[1].aReplies[i];
                // Two exchanges that both failed would compare as equal; this line rules that out.
                EXPECT_NE(0, a.nStatus);
                EXPECT_EQ(b.nStatus, a.nStatus);
                EXPECT_EQ(b.mapHeaders, a.mapHeaders);
                EXPECT_EQ(b.sBody, a.sBody);
            }
            ASSERT_EQ(aServed[1].size(), aServed[0].size());
            for (size_t i = 0; i < aServed[0].size(); ++i)
            {
                EXPECT_EQ(aServed[1][i].m_sMethod, aServed[0][i].m_sMethod);
                EXPECT_EQ(aServed[1][i].m_sTarget, aServed[0][i].m_sTarget);
                EXPECT_EQ(aServed[1][i].m_nStatus, aServed[0][i].m_nStatus);
                EXPECT_EQ(aServed[1][i].m_nBytes, aServed[0][i].m_nBytes);
                // An answer given on the reading thread is still reported as the dispatcher's and
                // not as the listener's own.
                EXPECT_FALSE(aServed[0][i].m_bByListener);
            }
        }
}

TEST_F(HTTPServerAnswerNow, ARequestTheDispatcherCannotAnswerAtOnceGoesToARequestThread)
{
    std::atomic<int> nOffered{0};
    m_Server.fNow = [&](const std::string&, tcServerResponse*) {
        ++nOffered;
        return false;
    };
    m_Server.fHandle = [](const std::string& sPath, tcServerResponse* p) {
        // The reply repeats the path, which shows that a declined request reaches the request
        // thread intact, query included.
        p->SetContentLength(static_cast<int64_t>(sPath.size()));
        p->Send() << sPath;
        return true;
    };
    tcTestClient c(m_nPort);
    for (const char* s : {"/a", "/b/c?d"})
    {
        ASSERT_TRUE(c.Send(tGet(s)));
        const tsReply r = c.ReadReply();
        EXPECT_EQ(200, r.nStatus);
        EXPECT_EQ(s, r.sBody);
    }
    // Two requests, two offers: a declined request is not offered again.
    EXPECT_EQ(2, nOffered.load());
    for (int i = 0; i < 100 && m_Server.Served().size() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(2u, m_Server.Pooled());
    // Some answered at once, the rest on request threads: never the same.
    m_Server.fNow = [](const std::string& sPath, tcServerResponse* p) {
        if (sPath.find("now") == std::string::npos)
            return false;
        p->SetContentLength(3);
        p->Send() << "now";
        return true;
    };
    // Odd rounds ask for /now and even ones for /later on the same connection, so the two kinds of
    // thread take turns and the replies must still come in order.
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(c.Send(tGet(i % 2 ? "/now" : "/later")));
        EXPECT_EQ(i % 2 ? "now" : "/later", c.ReadReply().sBody);
    }
    for (int i = 0; i < 100 && m_Server.Served().size() < 22; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Ten of the twenty rounds were odd. The loop above waits for 22 reports because the two from
    // the first part were not cleared.
    EXPECT_EQ(10u, m_Server.Now());
    EXPECT_FALSE(m_Server.ThreadsShared());
}

TEST_F(HTTPServerAnswerNow, AStoppedDispatcherIsNotAskedAndTheRequestIsRefusedAsBefore)
{
    std::atomic<int> nOffered{0};
    m_Server.fNow = [&](const std::string&, tcServerResponse*) {
        ++nOffered;
        return false;
    };
    m_Server.fHandle = [](const std::string&, tcServerResponse*) { return true; };
    // Stops the dispatcher only; the listener still accepts connections and has to give the
    // refusal itself.
    m_Server.Stop();
    EXPECT_EQ(503, tRequest(m_nPort, tGet("/x")).nStatus);
    EXPECT_EQ(0, nOffered.load());
    // Undoes the stop before the fixture shuts the listener down.
    m_Server.Resume();
}

TEST_F(HTTPServerAnswerNow, AHandlerThatThrowsOnTheReadingThreadGets500AndItsConnectionCloses)
{
    m_Server.fNow = [](const std::string& sPath, tcServerResponse*) -> bool {
        // The exception leaves the callback before anything has been written, so a complete error
        // reply can still be sent.
        if (sPath == "/throw")
            throw std::runtime_error("broken");
        return false;
    };
    m_Server.fHandle = [](const std::string&, tcServerResponse* p) {
        p->SetContentLength(2);
        p->Send() << "ok";
        return true;
    };
    tcTestClient c(m_nPort);
    ASSERT_TRUE(c.Send(tGet("/throw")));
    const tsReply r = c.ReadReply();
    EXPECT_EQ(500, r.nStatus);
    EXPECT_EQ("close", r.Header("connection"));
    EXPECT_TRUE(c.WaitClosed());
    // A new connection is served normally, so the exception ended one connection and not the
    // listener. This path is declined by fNow and answered by fHandle.
    EXPECT_EQ("ok", tRequest(m_nPort, tGet("/fine")).sBody);
}

// Replies larger than the socket takes at once, to clients that read them
// only later: the rest goes out as they read, and meanwhile every other
// client is answered, however many such replies wait.
TEST_F(HTTPServerAnswerNow, RepliesThatClientsDoNotTakeAtOnceHoldUpNoOtherClient)
{
    // 16 times 2 to the power of 20 is 16,777,216 bytes.
    const size_t nBytes = 16u << 20;
    auto pShared = std::make_shared<const tcSharedBody>(Pattern(nBytes));
    m_Server.fNow = [&](const std::string& sPath, tcServerResponse* p) {
        if (sPath == "/shared")
            p->SendShared(*pShared);
        else if (sPath == "/stream")
        {
            // Bytes that live only as long as the request.
            p->SetContentLength(static_cast<int64_t>(nBytes));
            // The pattern is a temporary that is gone after this statement, so whatever the socket
            // has not taken must be kept by the response. The shared body above stays alive for
            // the whole test.
            p->Send() << Pattern(nBytes);
        }
        else
        {
            p->SetContentLength(2);
            p->Send() << "ok";
        }
        return true;
    };
    m_Server.fHandle = [](const std::string&, tcServerResponse*) { return true; };
    // More slow readers than the listener has reading threads.
    std::vector<std::unique_ptr<tcTestClient>> apSlow;
    // Five clients ask for the shared body and five for the stream, and none of them reads yet.
    for (int i = 0; i < 10; ++i)
    {
        apSlow.push_back(std::make_unique<tcTestClient>(m_nPort, 20000));
        ASSERT_TRUE(apSlow.back()->Send(tGet(i % 2 ? "/stream" : "/shared")));
    }
    // Gives the large replies time to fill the sockets and get stuck before the other client comes
    // in.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    tcTestClient other(m_nPort, 5000);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(other.Send(tGet("/small")));
        EXPECT_EQ("ok", other.ReadReply().sBody);
    }
    // The slow clients have still read nothing here, so the three small replies cannot have waited
    // for them to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    const std::string sExpected = Pattern(nBytes);
    for (auto& p : apSlow)
    {
        const tsReply r = p->ReadReply();
        EXPECT_EQ(200, r.nStatus);
        // Compared with == inside EXPECT_TRUE so that a failure prints the size and not two texts
        // of 16 MiB.
        EXPECT_TRUE(r.sBody == sExpected) << r.sBody.size();
        // The connection goes on after the reply.
        ASSERT_TRUE(p->Send(tGet("/small")));
        EXPECT_EQ("ok", p->ReadReply().sBody);
    }
    // One report per request, with every byte counted.
    size_t nLarge = 0;
    // Picks out the large replies by their exact byte count; the small ones have two bytes. Header
    // bytes are evidently not counted, or no report would match.
    for (const tsServedRequest& s : m_Server.Served())
        if (s.m_nBytes == nBytes)
            ++nLarge;
    EXPECT_EQ(apSlow.size(), nLarge);
}

TEST_F(HTTPServerAnswerNow, StopEndsAReplyThatAClientNeverTakes)
{
    auto pShared = std::make_shared<const tcSharedBody>(Pattern(32u << 20));
    m_Server.fNow = [&](const std::string&, tcServerResponse* p) {
        p->SendShared(*pShared);
        return true;
    };
    m_Server.fHandle = [](const std::string&, tcServerResponse*) { return true; };
    tcTestClient c(m_nPort, 20000);
    ASSERT_TRUE(c.Send(tGet("/x")));
    // Lets the reply start and stall before the stop; the client sends its request and then reads
    // nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = std::chrono::steady_clock::now();
    // The 32 MiB reply cannot complete, so stopping has to abandon it. The time limit below is
    // there to catch a stop that waits for the client.
    m_pListener->StopServer();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
    // The client must see its connection end, not just the server return from the stop.
    EXPECT_TRUE(c.WaitClosed());
}
