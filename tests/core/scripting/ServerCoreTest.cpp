/*
 * Drives the request dispatcher: handlers are registered under patterns, a path goes to
 * TryHandleRequest, and the tests look at which handlers ran and what they wrote. A server takes
 * over the handlers it is given, so a test keeps raw pointers to them just for reading counters
 * while the server lives. The recording response sits at the far end and notes text as well as
 * mere contact. Registration, deletion and the manager's calls print to standard output, which is
 * captured around them and in places searched. The last tests turn to the stop flag, also seen
 * from a second thread, and to the manager's list of servers.
 */
#include "net/vkServer.h"

#include "vkCaptureStdout.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using qtest::tCaptureStdout;

namespace
{
// Keeps what a handler wrote, and whether anything touched it at all.
class tcRecordingResponse : public tcServerResponse
{
public:
    // Handing out the stream already counts as contact, even if nothing is written to it, so
    // bTouched is stricter than looking for text in out.
    std::ostream& Send() override
    {
        bTouched = true;
        return out;
    }
    void SetChunkedTransferEncoding(bool) override { bTouched = true; }
    void SetContentLength(int64_t) override { bTouched = true; }
    void SetContentType(const std::string&) override { bTouched = true; }
    std::ostringstream out;
    bool bTouched = false;
};

// Answers with its name when bAnswer is set; counts calls and deletions.
class tcNamedHandler : public tcServerRequestHandler
{
public:
    // pDeleted may be null for tests that do not count deletions; when given, it must outlive the
    // handler, whose destructor writes through it.
    tcNamedHandler(std::string sName, bool bAnswer, int* pDeleted = nullptr)
        : m_sName(std::move(sName)), m_bAnswer(bAnswer), m_pDeleted(pDeleted)
    {
    }
    ~tcNamedHandler() override
    {
        if (m_pDeleted)
            ++*m_pDeleted;
    }
    // The call and the path are recorded before the decision, so a handler that declines still
    // shows it was asked. The response is touched just when answering, which the test for an
    // untouched response relies on.
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override
    {
        ++nCalls;
        sLastPath = sPath;
        if (m_bAnswer)
            pResponse->Send() << m_sName;
        return m_bAnswer;
    }
    int nCalls = 0;
    std::string sLastPath;

private:
    std::string m_sName;
    bool m_bAnswer;
    int* m_pDeleted;
};

// Forwards handleRequest to the dispatcher; the tests below call TryHandleRequest directly.
class tcTestServer : public tcServer
{
public:
    bool handleRequest(const std::string& sPath, tcServerResponse* pResponse) override
    {
        return TryHandleRequest(sPath, pResponse);
    }
};

// The search resumes one character after each hit, so overlapping hits count: "aa" is found twice
// in "aaa".
size_t tCount(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
        ++n;
    return n;
}
}

TEST(ServerCore, PatternsAreSearchedCaseSensitivelyAnywhereInThePath)
{
    // The query string belongs to the text searched: with "^/api/[a-z]+$" on "/api/search?q", the
    // letters end at "?", where "$" needs the end, so nothing matches.
    struct
    {
        const char* sPattern;
        const char* sPath;
        bool bMatch;
    } aCases[] = {
        {"search", "/api/search?q=x", true},   // contained, no anchors
        {"^/api", "/api/search", true},        // anchored at the start
        {"^/search", "/api/search", false},    // anchored, found only later
        {"^/api/[a-z]+$", "/api/search", true}, // anchored at both ends
        {"^/api/[a-z]+$", "/api/search?q", false},
        {"SEARCH", "/api/search", false}, // case-sensitive
        {"q=\\d+", "/x?q=42", true},
        {"", "/anything", true}, // the empty pattern is found everywhere
        // The program's own patterns, "." any character.
        {"^/favicon.ico$", "/favicon.ico", true},
        {"^/favicon.ico$", "/faviconXico", true},
        {"^/favicon.ico$", "/favicon.ico/x", false},
        {"^/jsonrpc$", "/jsonrpc", true},
        {"^/jsonrpc$", "/jsonrpc/", false},
        {"^/jsonrpc/", "/jsonrpc/Search/x", true},
        {"^/jsonrpc/", "/jsonrp", false},
        // At a line break "^" and "$" match as well.
        {"^/api$", "/x\n/api", true},
        {"^/jsonrpc$", "/jsonrpc\n", true},
        {"^/api/", "/x\r/api/", true},
    };
    for (const auto& c : aCases)
    {
        // A fresh server for each case, since entries add up and an earlier pattern could answer
        // for a later one.
        tcTestServer server;
        // The server owns the handler, so pHandler can be read until the server goes at the end of
        // this pass.
        auto* pHandler = new tcNamedHandler("h", true);
        tCaptureStdout([&] { server.AddRequestHandler(c.sPattern, pHandler); });
        tcRecordingResponse response;
        EXPECT_EQ(server.TryHandleRequest(c.sPath, &response), c.bMatch) << c.sPattern << " on " << c.sPath;
        // A false result could also come from a handler that ran and declined; the count shows
        // that a mismatch does not reach the handler at all.
        EXPECT_EQ(pHandler->nCalls, c.bMatch ? 1 : 0) << c.sPattern;
    }
}

// Entries are tried in the order of registration. For "/a/b?x=1" the first pattern does not match,
// the second handler is asked and declines, the third answers. The fourth pattern would match too,
// so its count of zero shows that the search has ended.
TEST(ServerCore, FirstMatchingHandlerThatAnswersEndsTheSearch)
{
    tcTestServer server;
    auto* pOther = new tcNamedHandler("other", true);
    auto* pDecline = new tcNamedHandler("decline", false);
    auto* pFirst = new tcNamedHandler("first", true);
    auto* pSecond = new tcNamedHandler("second", true);
    tCaptureStdout([&] {
        server.AddRequestHandler("^/other", pOther);
        server.AddRequestHandler("^/a", pDecline);
        server.AddRequestHandler("^/a", pFirst);
        server.AddRequestHandler("/a", pSecond);
    });
    tcRecordingResponse response;
    EXPECT_TRUE(server.TryHandleRequest("/a/b?x=1", &response));
    EXPECT_EQ(response.out.str(), "first");
    EXPECT_EQ(pOther->nCalls, 0);
    EXPECT_EQ(pDecline->nCalls, 1);
    EXPECT_EQ(pDecline->sLastPath, "/a/b?x=1");
    EXPECT_EQ(pFirst->nCalls, 1);
    EXPECT_EQ(pSecond->nCalls, 0);
}

// "/a" reaches a handler that declines, "/c" fits no pattern, and the caller gets the same false
// for both. One response serves all the requests here, so a single flag speaks for the first two.
TEST(ServerCore, NoAnswerReturnsFalseAndLeavesTheResponseUntouched)
{
    tcTestServer server;
    tCaptureStdout([&] {
        server.AddRequestHandler("^/a", new tcNamedHandler("decline", false));
        server.AddRequestHandler("^/b", new tcNamedHandler("b", true));
    });
    tcRecordingResponse response;
    EXPECT_FALSE(server.TryHandleRequest("/a", &response));
    EXPECT_FALSE(server.TryHandleRequest("/c", &response));
    EXPECT_FALSE(response.bTouched);

    tcTestServer empty;
    EXPECT_FALSE(empty.TryHandleRequest("/a", &response));
}

// The first pattern has an unclosed bracket. The path "/(a" holds the very characters of that
// pattern, so falling back to a plain text search would call pBad and be noticed.
TEST(ServerCore, InvalidPatternLogsOnEveryRequestAndLaterEntriesStillWork)
{
    tcTestServer server;
    auto* pBad = new tcNamedHandler("bad", true);
    auto* pGood = new tcNamedHandler("good", true);
    tCaptureStdout([&] {
        server.AddRequestHandler("^/(a", pBad);
        server.AddRequestHandler("^/", pGood);
    });
    // Captured apart from the registration above, so the count covers the three requests alone.
    std::string sLog = tCaptureStdout([&] {
        for (int i = 0; i < 3; ++i)
        {
            tcRecordingResponse response;
            EXPECT_TRUE(server.TryHandleRequest("/(a", &response));
            EXPECT_EQ(response.out.str(), "good");
        }
    });
    // The bad entry stands first and is tried anew on each request: three requests, three
    // messages.
    EXPECT_EQ(tCount(sLog, "ERROR:tRegSearch: Invalid regular expression"), 3u) << sLog;
    EXPECT_NE(sLog.find("Mismatched '(' and ')'"), std::string::npos) << sLog;
    EXPECT_EQ(pBad->nCalls, 0);
    EXPECT_EQ(pGood->nCalls, 3);
}

TEST(ServerCore, RegistrationAndDeletionAreLogged)
{
    tcTestServer server;
    std::string sLog = tCaptureStdout([&] { server.AddRequestHandler("^/jsonrpc/", new tcNamedHandler("j", true)); });
    EXPECT_NE(sLog.find("AddRequestHandler(^/jsonrpc/)"), std::string::npos) << sLog;
    sLog = tCaptureStdout([&] { server.DeleteAllRequestHandlers(); });
    EXPECT_NE(sLog.find("DelRequestHandlers"), std::string::npos) << sLog;
    EXPECT_TRUE(server.m_aHandlers.empty());
}

TEST(ServerCore, DeletingAServerDeletesEveryHandlerOnce)
{
    // Declared outside the server's scope because the handlers still count into it while the
    // server is being destroyed.
    int nDeleted = 0;
    {
        tcTestServer server;
        tCaptureStdout([&] {
            for (int i = 0; i < 4; ++i)
                server.AddRequestHandler("^/a", new tcNamedHandler("h", true, &nDeleted));
        });
        EXPECT_EQ(server.m_aHandlers.size(), 4u); // the same pattern may come twice
        EXPECT_EQ(nDeleted, 0);
        tCaptureStdout([&] { server.DeleteAllRequestHandlers(); });
        EXPECT_EQ(nDeleted, 4);
        // The server can be used again after its handlers are deleted. This fifth handler is left
        // to the server's destructor, so the total is 4 + 1 = 5; more would mean that some handler
        // was deleted twice.
        tCaptureStdout([&] { server.AddRequestHandler("^/b", new tcNamedHandler("h", true, &nDeleted)); });
    }
    EXPECT_EQ(nDeleted, 5);
}

TEST(ServerCore, StopAndResumeFlipTheFlagOnly)
{
    tcTestServer server;
    tCaptureStdout([&] { server.AddRequestHandler("^/", new tcNamedHandler("h", true)); });
    EXPECT_FALSE(server.IsStopped());
    server.Stop();
    EXPECT_TRUE(server.IsStopped());
    // The dispatcher itself does not consult the flag; the listener does.
    tcRecordingResponse response;
    EXPECT_TRUE(server.TryHandleRequest("/x", &response));
    server.Resume();
    EXPECT_FALSE(server.IsStopped());
    // Stopping and resuming leave the registered handlers in place.
    EXPECT_EQ(server.m_aHandlers.size(), 1u);
}

// The thread spins until it sees the flag. If the stop did not reach it, the join would hang
// instead of an expectation failing.
TEST(ServerCore, StopSeenByRequestThreads)
{
    tcTestServer server;
    std::atomic<bool> bSeen{false};
    std::thread t([&] {
        while (!server.IsStopped())
            std::this_thread::yield();
        bSeen = true;
    });
    // This may run before the thread first looks at the flag; its loop then ends at once and bSeen
    // is still set.
    server.Stop();
    t.join();
    EXPECT_TRUE(bSeen);
}

TEST(ServerCore, ManagerTable)
{
    // Declared before the manager's scope, so the plain pointers in its list stay valid for as
    // long as it lives.
    tcTestServer a, b, c;
    std::string sLog;
    {
        // Held outside the lambdas so that construction and destruction can each be captured on
        // their own.
        std::unique_ptr<tcServerManager> pManager;
        sLog = tCaptureStdout([&] { pManager = std::make_unique<tcServerManager>(); });
        EXPECT_NE(sLog.find("tcServerManager\n"), std::string::npos) << sLog;

        // StopAll on an empty manager logs and does nothing else.
        sLog = tCaptureStdout([&] { pManager->StopAll(); });
        EXPECT_NE(sLog.find("StopAll\n"), std::string::npos) << sLog;

        // Null and a second &a are ignored and the order of first adding is kept: a, null, b, a, c
        // leaves a, b, c.
        pManager->AddServer(&a);
        pManager->AddServer(nullptr);
        pManager->AddServer(&b);
        pManager->AddServer(&a);
        pManager->AddServer(&c);
        EXPECT_EQ(pManager->m_apServers, (std::vector<tcServer*>{&a, &b, &c}));
        pManager->RemoveServer(&b);
        // Removing a server that is no longer listed, or null, changes nothing.
        pManager->RemoveServer(&b);
        pManager->RemoveServer(nullptr);
        EXPECT_EQ(pManager->m_apServers, (std::vector<tcServer*>{&a, &c}));

        tCaptureStdout([&] { pManager->StopAll(); });
        EXPECT_TRUE(a.IsStopped());
        EXPECT_FALSE(b.IsStopped()); // removed before
        EXPECT_TRUE(c.IsStopped());
        // Resuming acts on one server; the others stopped by the manager stay stopped.
        a.Resume();
        EXPECT_FALSE(a.IsStopped());
        EXPECT_TRUE(c.IsStopped());
        sLog = tCaptureStdout([&] { pManager.reset(); });
        EXPECT_NE(sLog.find("~tcServerManager\n"), std::string::npos) << sLog;
    }
    // The servers outlive the manager.
    c.Resume();
    EXPECT_FALSE(c.IsStopped());
}
