/*
 * Sends 2000 random or damaged HTTP requests to a real listener on a loopback port, one connection
 * each, and checks that it keeps accepting and that whatever it sends back starts like an HTTP
 * reply. Damaged inputs start from a valid seed request and get a few random edits. An ordinary
 * request at the end shows that the server still answers correctly.
 */
#include "../../support/HTTPServerTestClient.h"

#include "net/vkServerPoco.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace qhttp;

namespace
{
// A valid request to start mutations from.
const char* const kSeeds[] = {
    "GET /a/b?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
    "POST /jsonrpc/ HTTP/1.1\r\nHost: h\r\nContent-Length: 11\r\n\r\n{\"id\":1234}",
    "POST /up HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
    "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /2 HTTP/1.1\r\n\r\n",
};

std::string tMutate(std::mt19937& rng, std::string s)
{
    std::uniform_int_distribution<int> kind(0, 7);
    int nSteps = 1 + static_cast<int>(rng() % 4);
    // Erasing or cutting can leave nothing, and the modulo below would then divide by zero.
    for (int i = 0; i < nSteps && !s.empty(); ++i)
    {
        size_t nAt = rng() % s.size();
        switch (kind(rng))
        {
        case 0: s[nAt] = static_cast<char>(rng()); break;                             // a random byte
        case 1: s[nAt] = static_cast<char>(s[nAt] ^ (1 << (rng() % 8))); break;        // a flipped bit
        case 2: s.erase(nAt, 1 + rng() % 8); break;                                    // bytes dropped
        case 3: s.insert(nAt, rng() % 2 ? "\r\n" : ":"); break;                        // framing inserted
        case 4: s.resize(nAt); break;                                                  // cut short
        case 5: s.insert(nAt, s.substr(nAt, rng() % 64)); break;                        // repeated
        // The number can go up to 99999, beyond the 65536 body bytes the test allows, so lengths
        // over the limit occur too.
        case 6: s.insert(nAt, "Content-Length: " + std::to_string(rng() % 100000) + "\r\n"); break;
        case 7: s.insert(nAt, std::string(rng() % 300, static_cast<char>('0' + rng() % 10))); break;
        }
    }
    return s;
}

std::string tRandomBytes(std::mt19937& rng)
{
    // 0 to 511 bytes; an empty input is a case as well.
    std::string s(rng() % 512, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}
}

TEST(HTTPListenerFuzz, RandomAndMutatedInputsNeverStopTheServer)
{
    tcEchoServer server;
    tcPocoHTTPServer listener(&server, 0);
    tsHTTPServerLimits limits;
    limits.m_nReceiveTimeoutMs = 500;
    limits.m_nMaxHeaderBytes = 64 * 1024;
    limits.m_nMaxBodyBytes = 64 * 1024;
    listener.SetLimits(limits);
    ASSERT_TRUE(listener.StartServer());
    const unsigned nPort = listener.GetPort();

    // The fixed seed repeats the inputs from run to run of one build, so the number in a failure
    // message finds its input again.
    std::mt19937 rng(20261217);
    int nReplies = 0;
    for (int i = 0; i < 2000; ++i)
    {
        // Every fourth input is pure noise: 500 of the 2000.
        std::string sInput = i % 4 == 0 ? tRandomBytes(rng) : tMutate(rng, kSeeds[rng() % std::size(kSeeds)]);
        tcTestClient client(nPort, 3000);
        // A refused connection points to an earlier input and ends the test.
        ASSERT_TRUE(client.Connected()) << "input " << i;
        client.Send(sInput);
        // The end of the input lets the server finish or give up at once.
        client.ShutdownWrite();
        std::string sOut = client.ReadAll();
        // Whatever comes back is a sequence of replies.
        if (!sOut.empty())
        {
            ++nReplies;
            EXPECT_EQ(sOut.compare(0, 9, "HTTP/1.1 "), 0) << "input " << i;
        }
    }
    // Without this, a server that closed every connection silently would pass, as the check above
    // would never run.
    EXPECT_GT(nReplies, 100);
    tsReply r = tRequest(nPort, tGet("/still/here?x=1"));
    EXPECT_EQ(r.nStatus, 200);
    EXPECT_EQ(r.sBody, "/still/here?x=1");
    EXPECT_TRUE(listener.StopServer());
}
