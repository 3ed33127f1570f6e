#include "vkServerFixture.h"

#include "server/vkServerTransport.h"

#include "foundation/vkReadersWriter.h"
#include "../../support/HTTPServerTestClient.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace qserver;

namespace
{
class ServerKeptReplies : public tcServerTest
{
protected:
    void SetUp() override
    {
        tcServerTest::SetUp();
        nAlpha = tb->AddEntry(tb->pEnglish, L"alpha", {L"alpha", L"zqfirst"}, {L"alpha fr"})->GetID();
        nBeta = tb->AddEntry(tb->pEnglish, L"beta", {L"beta"})->GetID();
        tb->AddEntry(tb->pFrench, L"gamma", {}, {L"gamma"});
    }

    // One request on a connection of its own; with bLocked the served
    // document's write lock is held while the request arrives, so that it
    // waits on a request thread until the lock is given back (and the
    // reply must not come before, unless bWaits is false: the method then
    // answers without the document).
    qhttp::tsReply Ask(const std::string& sTarget, bool bHead, bool bLocked, bool bWaits = true)
    {
        qhttp::tcTestClient c(nPort);
        const std::string sRequest =
            std::string(bHead ? "HEAD " : "GET ") + sTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (!bLocked)
        {
            EXPECT_TRUE(c.Send(sRequest));
            return c.ReadReply(bHead);
        }
        {
            tcReadersWriterWriteLock lock(tb->pDoc->GetReadersWriter());
            EXPECT_TRUE(c.Send(sRequest));
            pollfd pfd{c.Fd(), POLLIN, 0};
            EXPECT_EQ(bWaits ? 0 : 1, poll(&pfd, 1, 300)) << "answered while the document was locked";
        }
        return c.ReadReply(bHead);
    }

    // The handler of the JSON-RPC form over the running server's state.
    tcVantorServer* Server() { return tGetServerController().m_apServers.back().get(); }

    unsigned nAlpha = 0, nBeta = 0;
};

std::string KeptID(unsigned n) { return "\"id\":\"" + std::to_string(n) + "\""; }

// What a handler wrote, as the listener would send it.
class tcCapturedResponse : public tcServerResponse
{
public:
    std::ostream& Send() override
    {
        bSent = true;
        return out;
    }
    void SendShared(const tcSharedBody& body) override
    {
        bSent = true;
        out << body.Bytes();
    }
    void SetChunkedTransferEncoding(bool) override {}
    void SetContentLength(int64_t) override {}
    void SetContentType(const std::string& s) override { sType = s; }
    bool bSent = false;
    std::string sType;
    std::ostringstream out;
};

// The request lines of the calls of the two methods in the server log
// after nFrom, with their times left out; waits until there are nWanted.
std::vector<std::string> RequestLines(size_t nFrom, size_t nWanted)
{
    std::vector<std::string> a;
    for (int i = 0; i < 300 && a.size() < nWanted; ++i)
    {
        if (i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        a.clear();
        const std::string s = qtest::ReadFile(tToUTF8(tServerLogPath())).substr(nFrom);
        for (size_t n = 0, e; (e = s.find('\n', n)) != std::string::npos; n = e + 1)
        {
            const size_t nAt = s.find("|REQUEST ", n);
            const size_t nMethod = s.find(" method=", n);
            const bool bKept = nMethod < e && (s.compare(nMethod, 19, " method=searchbyid ") == 0 ||
                                               s.compare(nMethod, 18, " method=EntryList ") == 0);
            if (nAt < e && bKept)
                a.push_back(std::regex_replace(s.substr(nAt, e - nAt), std::regex(" time=[0-9]+us"), ""));
        }
    }
    return a;
}
}

// The calls whose reply is kept are answered on the listener's reading
// thread once it is kept; every answer must be the one the method gives on
// a request thread, and a caller the method refuses must never get the kept
// reply.
TEST_F(ServerKeptReplies, EveryCallGetsTheReplyTheMethodGivesWhetherOrNotItIsKept)
{
    EnableUsers();
    Start();
    const std::string sID = LogOn("Maria", "secret");
    ASSERT_FALSE(sID.empty());
    const std::string sSession = "\"authsessionid\":\"" + sID + "\"";
    struct tsCase
    {
        const char* sName;
        std::string sTarget;
        bool bHead;
        bool bWaits = true;
    };
    const std::vector<tsCase> aCases = {
        {"found", RPC("searchbyid", "{" + sSession + "," + KeptID(nAlpha) + "}"), false},
        {"found, plain form", "/api/searchbyid/?authsessionid=" + sID + "&id=" + std::to_string(nAlpha), false},
        {"found, HEAD", RPC("searchbyid", "{" + sSession + "," + KeptID(nAlpha) + "}"), true},
        {"entry list", RPC("EntryList", "{" + sSession + "}"), false},
        {"entry list, plain form", "/api/EntryList/?authsessionid=" + sID, false},
        {"entry list, HEAD", RPC("EntryList", "{" + sSession + "}"), true},
        {"refused session", RPC("searchbyid", "{\"authsessionid\":\"0123456789ABCDEF0123456789ABCDEF\"," +
                                                  KeptID(nAlpha) + "}"),
         false},
        {"guest without the right", RPC("searchbyid", "{" + KeptID(nAlpha) + "}"), false},
        {"guest, plain form", "/api/searchbyid/?id=" + std::to_string(nAlpha), false},
        {"guest entry list", RPC("EntryList"), false},
        {"not found", RPC("searchbyid", "{" + sSession + "," + KeptID(987654) + "}"), false},
        {"no id", RPC("searchbyid", "{" + sSession + "}"), false, false},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        // Waited for on a request thread: nothing is kept for the document
        // as the write left it.
        const qhttp::tsReply pooled = Ask(c.sTarget, c.bHead, true, c.bWaits);
        ASSERT_EQ(200, pooled.nStatus);
        // Kept now (where the method keeps anything), then answered again.
        Ask(RPC("searchbyid", "{" + sSession + "," + KeptID(nAlpha) + "}"), false, false);
        Ask(RPC("EntryList", "{" + sSession + "}"), false, false);
        for (int i = 0; i < 2; ++i)
        {
            const qhttp::tsReply r = Ask(c.sTarget, c.bHead, false);
            EXPECT_EQ(pooled.nStatus, r.nStatus);
            EXPECT_EQ(pooled.mapHeaders, r.mapHeaders);
            EXPECT_EQ(pooled.sBody, r.sBody);
        }
    }
    EXPECT_NE(std::string::npos, Body(RPC("searchbyid", "{" + sSession + "," + KeptID(nAlpha) + "}")).find("alpha"));
}

TEST_F(ServerKeptReplies, OnlyAKeptReplyOfACallTheMethodWouldAnswerIsTakenWithoutWaiting)
{
    EnableUsers();
    Start();
    const std::string sID = LogOn("Maria", "secret");
    ASSERT_FALSE(sID.empty());
    const std::string sSession = "\"authsessionid\":\"" + sID + "\"";
    tcServerMethodMap map(Server(), false);
    tcServerRequestHandlerJSONRPCMethodMap handler(&map);
    tcServerRequestHandlerMethodMap plain(&map);
    auto Now = [&](tcServerRequestHandler& h, const std::string& sTarget, std::string* pBody = nullptr) {
        tcCapturedResponse response;
        const bool b = h.handleRequestNow(sTarget, &response);
        EXPECT_EQ(b, response.bSent) << sTarget;
        if (b)
            // Ends the line the handler began on this thread.
            tcServerLogRequest::End("GET", sTarget, 200, 0, 0);
        if (pBody)
            *pBody = response.out.str();
        return b;
    };
    const std::string sAlpha = RPC("searchbyid", "{" + sSession + "," + KeptID(nAlpha) + "}");
    const std::string sList = RPC("EntryList", "{" + sSession + "}");
    // Nothing kept yet.
    EXPECT_FALSE(Now(handler, sAlpha));
    EXPECT_FALSE(Now(handler, sList));
    const std::string sAlphaReply = Body(sAlpha);
    const std::string sListReply = Body(sList);
    std::string s;
    EXPECT_TRUE(Now(handler, sAlpha, &s));
    EXPECT_EQ(sAlphaReply, s);
    EXPECT_TRUE(Now(handler, sList, &s));
    EXPECT_EQ(sListReply, s);
    // The plain form keeps its own.
    const std::string sPlain = "/api/searchbyid/?authsessionid=" + sID + "&id=" + std::to_string(nAlpha);
    EXPECT_FALSE(Now(plain, sPlain));
    const std::string sPlainReply = Body(sPlain);
    EXPECT_TRUE(Now(plain, sPlain, &s));
    EXPECT_EQ(sPlainReply, s);
    // What the method refuses or cannot find, the long way.
    EXPECT_FALSE(Now(handler, RPC("searchbyid", "{\"authsessionid\":\"X\"," + KeptID(nAlpha) + "}")));
    EXPECT_FALSE(Now(handler, RPC("searchbyid", "{" + KeptID(nAlpha) + "}")));
    EXPECT_FALSE(Now(handler, RPC("EntryList")));
    EXPECT_FALSE(Now(handler, RPC("searchbyid", "{" + sSession + "," + KeptID(987654) + "}")));
    EXPECT_FALSE(Now(handler, RPC("searchbyid", "{" + sSession + "," + KeptID(nBeta) + "}")));
    EXPECT_FALSE(Now(handler, RPC("ServerStatus")));
    // A writer holds the document (or waits for it): not even a kept reply.
    {
        tcReadersWriterWriteLock lock(tb->pDoc->GetReadersWriter());
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_FALSE(Now(handler, sAlpha));
        EXPECT_FALSE(Now(handler, sList));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    }
    // Changed since: what was kept is not given.
    EXPECT_FALSE(Now(handler, sAlpha));
    EXPECT_EQ(sAlphaReply, Body(sAlpha));
    EXPECT_TRUE(Now(handler, sAlpha));
    // A session that ended is refused as the method refuses it.
    Body(RPC("io.EndSession", "{" + sSession + "}"));
    EXPECT_FALSE(Now(handler, sAlpha));
}

TEST_F(ServerKeptReplies, AKeptReplyWritesTheLogLineOfTheMethodsReply)
{
    EnableUsers();
    Start();
    const std::string sID = LogOn("Maria", "secret");
    ASSERT_FALSE(sID.empty());
    const std::string sAlpha = RPC("searchbyid", "{\"authsessionid\":\"" + sID + "\"," + KeptID(nAlpha) + "}");
    const std::string sList = RPC("EntryList", "{\"authsessionid\":\"" + sID + "\"}");
    const size_t nFrom = qtest::ReadFile(tToUTF8(tServerLogPath())).size();
    Ask(sAlpha, false, true);
    Ask(sList, false, true);
    Ask(sAlpha, true, true);
    // The same three, answered from what is kept.
    Ask(sAlpha, false, false);
    Ask(sList, false, false);
    Ask(sAlpha, true, false);
    const std::vector<std::string> aLines = RequestLines(nFrom, 6);
    ASSERT_EQ(6u, aLines.size());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(aLines[i], aLines[i + 3]);
        EXPECT_NE(std::string::npos, aLines[i].find(" status=200 bytes=")) << aLines[i];
        EXPECT_NE(std::string::npos, aLines[i].find(" user=Maria")) << aLines[i];
        EXPECT_EQ(std::string::npos, aLines[i].find("FAILED")) << aLines[i];
    }
    EXPECT_NE(std::string::npos, aLines[0].find("REQUEST GET /jsonrpc/searchbyid/ method=searchbyid")) << aLines[0];
    EXPECT_NE(std::string::npos, aLines[2].find("REQUEST HEAD /jsonrpc/searchbyid/")) << aLines[2];
}

TEST_F(ServerKeptReplies, AGuestWithTheRightGetsTheKeptReplyAndALineWithoutAUser)
{
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"ON");
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowEntryList", L"ON");
    EnableUsers();
    Start();
    const std::string sAlpha = RPC("searchbyid", "{" + KeptID(nAlpha) + "}");
    const std::string sList = RPC("EntryList");
    const size_t nFrom = qtest::ReadFile(tToUTF8(tServerLogPath())).size();
    const qhttp::tsReply a = Ask(sAlpha, false, true);
    const qhttp::tsReply l = Ask(sList, false, true);
    EXPECT_NE(std::string::npos, a.sBody.find("alpha"));
    EXPECT_NE(std::string::npos, l.sBody.find("beta"));
    for (int i = 0; i < 3; ++i)
    {
        const qhttp::tsReply r = Ask(sAlpha, false, false);
        EXPECT_EQ(a.mapHeaders, r.mapHeaders);
        EXPECT_EQ(a.sBody, r.sBody);
        EXPECT_EQ(l.sBody, Ask(sList, false, false).sBody);
    }
    const std::vector<std::string> aLines = RequestLines(nFrom, 8);
    ASSERT_EQ(8u, aLines.size());
    for (size_t i = 2; i < aLines.size(); ++i)
        EXPECT_EQ(aLines[i % 2], aLines[i]);
    EXPECT_EQ(std::string::npos, aLines[0].find("user=")) << aLines[0];
    // A session given with the right is not looked at.
    const std::string sID = LogOn("Maria", "secret");
    ASSERT_FALSE(sID.empty());
    EXPECT_EQ(a.sBody, Ask(RPC("searchbyid", "{\"authsessionid\":\"" + sID + "\"," + KeptID(nAlpha) + "}"), false,
                           false)
                           .sBody);
}

TEST_F(ServerKeptReplies, ManyClientsAskingForKeptRepliesWhileTheDocumentChangesGetCurrentReplies)
{
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Server/Permissions", L"GuestAllowSearchByID", L"ON");
    Start();
    const std::string sAlpha = RPC("searchbyid", "{" + KeptID(nAlpha) + "}");
    ASSERT_NE(std::string::npos, Body(sAlpha).find("zqfirst"));
    std::atomic<bool> bStop{false};
    std::atomic<int> nBad{0}, nAnswered{0};
    std::vector<std::thread> aClients;
    for (int t = 0; t < 8; ++t)
        aClients.emplace_back([&] {
            qhttp::tcTestClient c(nPort);
            while (!bStop)
            {
                if (!c.Send(qhttp::tGet(sAlpha)))
                {
                    ++nBad;
                    return;
                }
                const qhttp::tsReply r = c.ReadReply();
                if (r.nStatus != 200 || (r.sBody.find("zqfirst") == std::string::npos &&
                                         r.sBody.find("zqsecond") == std::string::npos))
                    ++nBad;
                ++nAnswered;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tcEntry* pAlpha = tb->pEnglish->FindEntryByID(nAlpha);
    ASSERT_NE(nullptr, pAlpha);
    {
        tcReadersWriterWriteLock lock(tb->pDoc->GetReadersWriter());
        pAlpha->GetChild(1)->SetAttributeSByID(A_TERM, L"zqsecond");
    }
    // Once the write is over, every reply shows it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 20; ++i)
    {
        const std::string s = Body(sAlpha);
        EXPECT_NE(std::string::npos, s.find("zqsecond")) << s;
        EXPECT_EQ(std::string::npos, s.find("zqfirst")) << s;
    }
    bStop = true;
    for (std::thread& t : aClients)
        t.join();
    EXPECT_EQ(0, nBad.load());
    EXPECT_GT(nAnswered.load(), 100);
}
