// The outgoing HTTP side against a loopback peer: the script GET (bytes,
// verbatim targets, no redirects, only http and https), the stall limit,
// and which URLs may carry a service key.
#include "OpenAITestSupport.h"
#include "vkLoopbackPeer.h"
#include "vkTestSupport.h"

#include "net/vkOpenAI.h"

#include <gtest/gtest.h>

#include <string>

using qtest::tcLoopbackPeer;
using qtest::tsPeerReply;

TEST(HTTPClientFetch, BodyComesBackByteForByteAndTheTargetVerbatim)
{
    tcLoopbackPeer peer;
    // The length is given because the literal contains a zero byte: without it the string would
    // end after 9 of its 17 bytes and the part behind the zero would go untested.
    std::string sBody("\xEF\xBB\xBFline\r\n\0binary\xFF", 17);
    peer.Script(tsPeerReply::Text(sBody));
    // The %20 must reach the peer as it stands, neither decoded to a space nor escaped again to
    // %2520.
    const std::string sGot = tcFetch::Fetch(peer.URL("/a/b?x=1&y=%20z"));
    EXPECT_EQ(sGot, sBody);
    // ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(peer.NumRequests(), 1u);
    const auto r = peer.Requests().front();
    EXPECT_EQ(r.sMethod, "GET");
    EXPECT_EQ(r.sTarget, "/a/b?x=1&y=%20z");
}

TEST(HTTPClientFetch, ErrorStatusStillGivesTheBody)
{
    tcLoopbackPeer peer;
    peer.Script(tsPeerReply::Text("not here", 404));
    // Fetch returns just the body, so a caller cannot tell this 404 from a 200 by the result.
    EXPECT_EQ(tcFetch::Fetch(peer.URL("/missing")), "not here");
}

TEST(HTTPClientFetch, RedirectIsNotFollowed)
{
    tcLoopbackPeer target;
    target.SetDefaultReply(tsPeerReply::Text("secret page"));
    tcLoopbackPeer peer;
    tsPeerReply redirect = tsPeerReply::Redirect(target.URL("/elsewhere"));
    // The redirect has a body of its own, so the result shows which reply was taken: "moved" from
    // the first peer, "secret page" from the second.
    redirect.sBody = "moved";
    peer.Script(redirect);
    EXPECT_EQ(tcFetch::Fetch(peer.URL("/start")), "moved");
    EXPECT_EQ(target.NumRequests(), 0u);
}

TEST(HTTPClientFetch, OnlyHttpAndHttpsAreFetched)
{
    const std::string sDir = qtest::MakeTempDir("fetch");
    const std::string sFile = sDir + "/private.txt";
    // The file exists and has content, so an empty result below means that the scheme was refused,
    // not that nothing was there to read.
    qtest::WriteFile(sFile, "local secret");
    // A live listener on the port used below: a scheme that got as far as connecting would show up
    // in NumConnections.
    tcLoopbackPeer peer;
    const std::string sPort = std::to_string(peer.Port());
    const char* const aSchemes[] = {"file://", "FILE://", "ftp://127.0.0.1:", "dict://127.0.0.1:",
                                    "gopher://127.0.0.1:", "scp://127.0.0.1:", "telnet://127.0.0.1:"};
    for (const char* sScheme : aSchemes)
    {
        SCOPED_TRACE(sScheme);
        const std::string s(sScheme);
        const std::string sURL = s.rfind("file", 0) == 0 || s.rfind("FILE", 0) == 0 ? s + sFile : s + sPort + "/x";
        std::string sGot;
        const std::string sErr = qai::CaptureStderr([&] { sGot = tcFetch::Fetch(sURL); });
        EXPECT_EQ(sGot, "");
        EXPECT_NE(sErr.find("curl_easy_perform() failed: "), std::string::npos) << sErr;
    }
    EXPECT_EQ(peer.NumConnections(), 0u);
}

TEST(HTTPClientFetch, UnreachableAddressGivesEmptyAndTheFailureLine)
{
    // The inner block ends the peer but keeps its number, which gives a port that was just free
    // and where nothing is expected to listen.
    unsigned short nPort;
    {
        tcLoopbackPeer peer;
        nPort = peer.Port();
    }
    // Preset to a non-empty value, so that the empty string must come from Fetch.
    std::string sGot = "x";
    const std::string sErr = qai::CaptureStderr(
        [&] { sGot = tcFetch::Fetch("http://127.0.0.1:" + std::to_string(nPort) + "/"); });
    EXPECT_EQ(sGot, "");
    EXPECT_NE(sErr.find("curl_easy_perform() failed: "), std::string::npos) << sErr;
}

TEST(HTTPClientLimits, StalledPeerEndsTheTransferButASlowAnswerArrives)
{
    // Declared before the limit is changed, since the limit lives outside this test and later
    // transfers would meet it too.
    qai::tcClientSettingsScope restore;
    // Far longer than the slow answer takes even on a busy machine, far
    // shorter than the stalled one.
    tHTTPClientLimits().nStallSeconds = 2;
    tcLoopbackPeer peer;
    tsPeerReply slow = tsPeerReply::Text("late but fine");
    slow.nDelayMs = 300;
    peer.Script(slow);
    EXPECT_EQ(tcFetch::Fetch(peer.URL("/slow")), "late but fine");

    tsPeerReply stalled = tsPeerReply::Text("too late");
    // Four times the 2 s limit, while the 300 ms above are less than a sixth of it.
    stalled.nDelayMs = 8000;
    peer.Script(stalled);
    std::string sGot = "x";
    const std::string sErr = qai::CaptureStderr([&] { sGot = tcFetch::Fetch(peer.URL("/stalled")); });
    EXPECT_EQ(sGot, "");
    EXPECT_NE(sErr.find("curl_easy_perform() failed: "), std::string::npos);
}

TEST(HTTPClientSecrets, KeyGoesOnlyOverHttpsOrToThisMachine)
{
    struct
    {
        const char* sURL;
        bool bMay;
        const char* sHost;
    } const aCases[] = {
        {"https://api.example.com/v1/completions", true, "api.example.com"},
        {"HTTPS://api.example.com/v1", true, "api.example.com"},
        {"http://api.example.com/v1/completions", false, "api.example.com"},
        {"api.example.com/v1/completions", false, "api.example.com"},  // libcurl guesses http
        {"http://localhost:1234/v1/chat/completions", true, "localhost"},
        {"http://LocalHost:1234/", true, "LocalHost"},
        {"http://127.0.0.1:8000/", true, "127.0.0.1"},
        {"http://127.8.9.10/", true, "127.8.9.10"},
        {"http://[::1]:1234/", true, "[::1]"},
        {"http://[::ffff:127.0.0.1]/", true, "[::ffff:127.0.0.1]"},
        {"http://192.168.1.20:1234/", false, "192.168.1.20"},
        {"http://128.0.0.1/", false, "128.0.0.1"},
        {"http://localhost.example.com/", false, "localhost.example.com"},
        {"http://127.0.0.1.example.com/", false, "127.0.0.1.example.com"},
        {"ftp://127.0.0.1/", false, "127.0.0.1"},
        {"file:///etc/passwd", false, ""},
        {"", false, ""},
        {"not a url at all", false, ""},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sURL);
        std::string sHost;
        EXPECT_EQ(tHTTPURLMayCarrySecret(c.sURL, &sHost), c.bMay);
        // The host is compared only where the key may go; in the refused rows the third column is
        // not checked.
        if (c.bMay)
        {
            EXPECT_EQ(sHost, c.sHost);
        }
    }
}

TEST(LoopbackPeer, ScriptsRepliesRecordsRequestsAndKeepsConnections)
{
    tcLoopbackPeer peer;
    peer.Script(tsPeerReply::JSON("{\"a\":1}", 201));
    // The scripted reply goes first although the responder is already set: "/one" gets the JSON,
    // and "/two", with the script used up, gets the echo.
    peer.SetResponder([](const qtest::tsPeerRequest& r) { return tsPeerReply::Text("echo " + r.sTarget); });
    EXPECT_EQ(tcFetch::Fetch(peer.URL("/one")), "{\"a\":1}");
    EXPECT_EQ(tcFetch::Fetch(peer.URL("/two")), "echo /two");
    ASSERT_EQ(peer.NumRequests(), 2u);
    EXPECT_EQ(peer.Requests()[1].sTarget, "/two");
    EXPECT_TRUE(peer.Requests()[0].HasHeader("host"));
    // Each Fetch has a handle of its own, so each opens a connection.
    EXPECT_EQ(peer.NumConnections(), 2u);
    // After the stop the URL can still be built, but the fetch gives an empty result.
    peer.Stop();
    std::string sGot = "x";
    qai::CaptureStderr([&] { sGot = tcFetch::Fetch(peer.URL("/three")); });
    EXPECT_EQ(sGot, "");
}
