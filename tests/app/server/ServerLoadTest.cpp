#include "vkServerFixture.h"

#include "services/vkServiceHooks.h"
#include "server/vkServerTransport.h"

#include "model/vkMainThreadQueue.h"
#include "../../support/vkTestSupport.h"
#include "../../support/vkFrameFaceDouble.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using namespace qserver;

namespace
{
class ServerLoad : public tcServerTest
{
};

// A reply counts when it is one JSON value with the member a method always
// writes (or an envelope member).
bool ValidReply(const tsHTTPReply& r)
{
    if (!r.bOK || r.nStatus != 200)
        return false;
    tptree t;
    return tReadJSONTree(r.sBody, t) && (r.sBody == "{}" || t.find(L"id") != t.not_found());
}

// Sends raw bytes as one request and reads the answer until the peer
// closes; the answer's status line, or "" when none came.
std::string RawRequest(unsigned nPort, const std::string& sTarget)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(nPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string sAnswer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
    {
        const std::string sReq = "GET " + sTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (send(fd, sReq.data(), sReq.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(sReq.size()))
        {
            char buf[4096];
            ssize_t n;
            while ((n = recv(fd, buf, sizeof buf, 0)) > 0)
                sAnswer.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    return sAnswer.substr(0, sAnswer.find("\r\n"));
}
}

TEST_F(ServerLoad, SixtyFourClientsMixingCallsKeepTheDocumentWhole)
{
    for (int i = 0; i < 200; ++i)
        tb->AddEntry(i % 2 ? tb->pEnglish : tb->pFrench, L"word" + std::to_wstring(i),
                     {L"word" + std::to_wstring(i), L""}, {L"mot" + std::to_wstring(i)});
    const int nEnglishBefore = tb->pEnglish->GetNumEntries();
    std::vector<unsigned> aEnglishIDs;
    for (int i = 0; i < tb->pEnglish->GetNumEntries(); ++i)
        aEnglishIDs.push_back(tb->pEnglish->GetEntry(i)->GetID());
    EnableUsers();
    static std::atomic<int> s_nSaves;
    s_nSaves = 0;
    tcFrameFaceDouble frame;
    frame.fnSave = [] {
        ++s_nSaves;
        return true;
    };
    Start();

    std::atomic<bool> bStop{false};
    std::atomic<int> nBad{0}, nCalls{0}, nCreated{0};
    std::vector<std::thread> aClients;
    for (int k = 0; k < 64; ++k)
        aClients.emplace_back([&, k] {
            CURL* c = curl_easy_init();
            std::mt19937 rng(static_cast<unsigned>(k));
            std::string sID;
            while (!bStop)
            {
                std::string sURI;
                const std::string sSession = ",\"authsessionid\":\"" + sID + "\"";
                const unsigned nEntry = aEnglishIDs[rng() % aEnglishIDs.size()];
                switch (rng() % 7)
                {
                case 0: sURI = RPC("Auth", "{\"username\":\"maria\",\"password\":\"secret\"}"); break;
                case 1: sURI = RPC("EntryList", "{\"x\":\"1\"" + sSession + "}"); break;
                case 2:
                    sURI = RPC("EditEntry", "{\"entryid\":\"" + std::to_string(nEntry) + "\"" + sSession +
                                                ",\"fieldlist\":[{\"idNode\":\"" + std::to_string(nEntry) +
                                                "\",\"AttrName\":\"Status\",\"AttrValue\":\"Approved\"}]}");
                    break;
                case 3: sURI = RPC("newentry", "{\"entry\":\"n" + std::to_string(k) + "\"" + sSession + "}"); break;
                case 4: sURI = RPC("Search", "{\"SearchQuery\":\"word1" + std::to_string(rng() % 10) + "\"" + sSession + "}"); break;
                case 5: sURI = RPC("searchbyid", "{\"id\":\"" + std::to_string(nEntry) + "\"" + sSession + "}"); break;
                default: sURI = "/search/?q=" + Escape("{\"query\":\"word7\"}"); break;
                }
                const tsHTTPReply r = Get(nPort, sURI, c);
                ++nCalls;
                if (!ValidReply(r))
                    ++nBad;
                if (sURI.rfind("/jsonrpc/Auth/", 0) == 0)
                {
                    const size_t n = r.sBody.find("\"authsessionid\":\"");
                    if (n != std::string::npos)
                        sID = r.sBody.substr(n + 17, 32);
                }
                if (sURI.rfind("/jsonrpc/newentry/", 0) == 0 && r.sBody.find("\"succeeded\":\"y\"") != std::string::npos)
                    ++nCreated;
            }
            curl_easy_cleanup(c);
        });
    // The GUI thread runs the queued saves meanwhile.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < tEnd)
    {
        tRunMainThreadCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bStop = true;
    for (auto& t : aClients)
        t.join();
    tRunMainThreadCalls();
    EXPECT_EQ(0, nBad.load());
    // Ten seconds of calls; a sanitized build serves fewer.
    EXPECT_GT(nCalls.load(), 500 / qtest::TimeScale());
    EXPECT_GT(nCreated.load(), 0);
    EXPECT_GT(s_nSaves.load(), 0);
    // Every created entry sits in the first section, in sorted order.
    EXPECT_EQ(nEnglishBefore + nCreated.load(), tb->pEnglish->GetNumEntries());
    for (int i = 0; i < tb->pEnglish->GetNumEntries(); ++i)
        EXPECT_EQ(tb->pEnglish->GetEntry(i), tb->pEnglish->FindEntryByID(tb->pEnglish->GetEntry(i)->GetID()));
    EXPECT_EQ(nullptr, tb->pDoc->GetActingUser());
}

TEST_F(ServerLoad, ClosingTheDocumentUnderLoadGivesFailureForms)
{
    for (int i = 0; i < 100; ++i)
        tb->AddEntry(tb->pEnglish, L"cat" + std::to_wstring(i), {L"cat" + std::to_wstring(i)});
    Start();
    std::atomic<bool> bStop{false};
    std::atomic<int> nBad{0}, nAfterClose{0};
    std::atomic<bool> bClosed{false};
    std::vector<std::thread> aClients;
    for (int k = 0; k < 32; ++k)
        aClients.emplace_back([&, k] {
            CURL* c = curl_easy_init();
            int n = 0;
            while (!bStop)
            {
                const std::string sURI = (++n + k) % 3 == 0 ? RPC("EntryLists")
                                         : (n + k) % 3 == 1 ? RPC("Search", "{\"SearchQuery\":\"cat\"}")
                                                            : "/?q=cat5";
                // Only a request sent after the close must find no document.
                const bool bSentAfterClose = bClosed;
                const tsHTTPReply r = Get(nPort, sURI, c);
                if (!r.bOK || r.nStatus != 200)
                    ++nBad;
                if (bSentAfterClose)
                {
                    ++nAfterClose;
                    if (sURI == "/?q=cat5" ? r.sBody.find("No document open") == std::string::npos
                                           : r.sBody != "{\"result\":\"\",\"id\":\"unused\"}\n")
                        ++nBad;
                }
            }
            curl_easy_cleanup(c);
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // As the frame closes a document: detach, forget, delete.
    tServerDetachDocument(tb->pDoc.get());
    g_App.AppDeleteDoc();
    tb.reset();
    bClosed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    bStop = true;
    for (auto& t : aClients)
        t.join();
    EXPECT_EQ(0, nBad.load());
    EXPECT_GT(nAfterClose.load(), 0);
}

TEST_F(ServerLoad, FuzzedAddressesNeverStopTheServer)
{
    tb->AddEntry(tb->pEnglish, L"cat", {L"cat"});
    EnableUsers();
    Start();
    const std::vector<std::string> aSeeds = {
        RPC("Auth", "{\"username\":\"Maria\",\"password\":\"secret\"}"),
        RPC("EditEntry", "{\"entryid\":\"5\",\"fieldlist\":[{\"idNode\":\"5\",\"AttrName\":\"Term\"}]}"),
        RPC("newentry", "{\"entry\":\"x\",\"fieldlist\":{\"English/Term\":\"y\"}}"),
        RPC("AddTerms", "{\"entryid\":\"5\",\"fields\":{\"French/Term\":\"z\"}}"),
        RPC("Search", "{\"SearchQuery\":\"cat\",\"Filter\":\"AttributeValue|Entry/Subject|7\"}"),
        RPC("APITest", "{\"a\":{\"b\":[1,2,{\"c\":null}]}}"),
        "/api/APITest/x?a=1&a=2&=3&b",
        "/search/?q=" + Escape("{\"query\":\"cat\"}"),
        "/?j=" + Escape("{\"query\":\"cat\"}"),
        "/?q=black+cat%20x",
    };
    std::mt19937 rng(4711);
    const std::string sAlphabet = "%/?&=+{}[]\":,\\.aZ09\x01\x7f\xc3\xa9\xff ";
    int nAnswered = 0;
    for (int i = 0; i < 5000; ++i)
    {
        std::string s = aSeeds[rng() % aSeeds.size()];
        for (int m = 0, nm = 1 + int(rng() % 4); m < nm && !s.empty(); ++m)
        {
            const size_t p = rng() % s.size();
            switch (rng() % 4)
            {
            case 0: s[p] = sAlphabet[rng() % sAlphabet.size()]; break;
            case 1: s.insert(p, 1, sAlphabet[rng() % sAlphabet.size()]); break;
            case 2: s.erase(p, 1 + rng() % 3); break;
            default: s.resize(std::max<size_t>(1, p)); break;
            }
        }
        if (s.empty() || s[0] != '/')
            s.insert(0, 1, '/');
        // Blanks and line ends would end the request line early.
        for (char& c : s)
            if (c == ' ' || c == '\r' || c == '\n')
                c = '+';
        if (!RawRequest(nPort, s).empty())
            ++nAnswered;
    }
    EXPECT_EQ(5000, nAnswered);
    EXPECT_TRUE(ValidReply(Call(RPC("ServerStatus"))));
    EXPECT_TRUE(Call(RPC("Auth", "{\"username\":\"Maria\",\"password\":\"secret\"}")).sBody.find("success") !=
                std::string::npos);
}
