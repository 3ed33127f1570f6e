#include "../../support/vkSettingsFixture.h"

#include "foundation/vkLog.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "settings/vkOptions.h"
#include "services/vkHTTPAccess.h"
#include "vkLoopbackPeer.h"
#include "vkTestSupport.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using qtest::tcLoopbackPeer;
using qtest::tsPeerReply;
using qtest::tsPeerRequest;

namespace
{
std::wstring W(const std::string& s) { return tFromUTF8(s); }

// "127.0.0.1:<port>" of a port where nothing listens any more.
std::string DeadAddress()
{
    tcLoopbackPeer peer;
    const unsigned short nPort = peer.Port();
    peer.Stop();
    return "127.0.0.1:" + std::to_string(nPort);
}

// A forward proxy in front of the origins: it records each request (the
// target in absolute form) and fetches it directly, status and body as they
// came.
tsPeerReply Forward(const tsPeerRequest& request)
{
    std::string sBody;
    long nStatus = 502;
    if (CURL* p = curl_easy_init())
    {
        curl_easy_setopt(p, CURLOPT_URL, request.sTarget.c_str());
        curl_easy_setopt(p, CURLOPT_PROXY, "");
        curl_easy_setopt(p, CURLOPT_WRITEFUNCTION,
                         +[](char* d, size_t n, size_t c, void* t) -> size_t {
                             static_cast<std::string*>(t)->append(d, n * c);
                             return n * c;
                         });
        curl_easy_setopt(p, CURLOPT_WRITEDATA, &sBody);
        if (curl_easy_perform(p) == CURLE_OK)
            curl_easy_getinfo(p, CURLINFO_RESPONSE_CODE, &nStatus);
        curl_easy_cleanup(p);
    }
    tsPeerReply reply = tsPeerReply::Text(sBody, static_cast<unsigned>(nStatus));
    reply.aHeaders.emplace_back("Via", "1.1 recording-proxy");
    return reply;
}

// A peer that promises more body than it sends and then closes: the
// transfer breaks off after part of the body arrived.
class tcTruncatingPeer
{
public:
    tcTruncatingPeer()
    {
        m_nSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_nSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_nSocket, 4);
        socklen_t n = sizeof a;
        getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&a), &n);
        m_nPort = ntohs(a.sin_port);
        m_Thread = std::thread([this] {
            const int c = accept(m_nSocket, nullptr, nullptr);
            if (c < 0)
                return;
            char buf[4096];
            (void)!read(c, buf, sizeof buf);
            const std::string s = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nPARTIAL-";
            (void)!write(c, s.data(), s.size());
            // Marked before the close: the client may check as soon as the
            // connection ends.
            m_bServed = true;
            close(c);
        });
    }
    ~tcTruncatingPeer()
    {
        shutdown(m_nSocket, SHUT_RDWR);
        close(m_nSocket);
        m_Thread.join();
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_nPort); }
    std::atomic<bool> m_bServed{false};

private:
    int m_nSocket = -1;
    unsigned short m_nPort = 0;
    std::thread m_Thread;
};

class HTTPAccessTest : public tcSettingsFileTest
{
protected:
    void SetUp() override
    {
        tcSettingsFileTest::SetUp();
        OpenSettings();
        for (const char* s : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY", "no_proxy",
                              "NO_PROXY"})
            unsetenv(s);
        ASSERT_TRUE(tCURLInit());
        tSetNetConnections({tsNetConnection{}});
    }
    void TearDown() override
    {
        tSetNetConnections({tsNetConnection{}});
        tcSettingsFileTest::TearDown();
    }
    // Runs the start-up steps again as on a fresh start with these settings.
    void Restart(const std::wstring& sUseProxy, const std::wstring& sPreferred)
    {
        tcOptions* pOptions = tGetOptions();
        pOptions->AddProperty(tTYPE_STRING, L"/Network", L"PreferredConnection", L"", L"");
        pOptions->AddProperty(tTYPE_STRING, L"/Network", L"UseProxy", L"", L"");
        pOptions->SetStringW(L"/Network", L"UseProxy", sUseProxy);
        pOptions->SetStringW(L"/Network", L"PreferredConnection", sPreferred);
        tCURLDone();
        tSetNetConnections({});
        ASSERT_TRUE(tCURLInit());
    }
    std::string Stored() { return Entry(L"/Network", L"PreferredConnection"); }
};

std::vector<tsNetConnection> Variants(std::initializer_list<std::pair<int, std::string>> a)
{
    std::vector<tsNetConnection> v;
    for (const auto& p : a)
        v.push_back(tsNetConnection{p.first, tFromUTF8(p.second)});
    return v;
}

std::string Describe(const std::vector<tsNetConnection>& a)
{
    std::string s;
    for (const tsNetConnection& v : a)
        s += "[" + std::to_string(v.nType) + "," + tToUTF8(v.sAddress) + "]";
    return s;
}
}

TEST_F(HTTPAccessTest, StartUpOrdersTheVariantsFromUseProxyAndPreferredConnection)
{
    const std::string sLong(8192, 'p');
    struct tsRow
    {
        const char* sCase;
        std::string sUseProxy;
        std::string sPreferred;
        std::vector<tsNetConnection> aExpected;
        std::string sStored;
    };
    const std::vector<tsRow> aRows = {
        {"first run: direct only", "", "", Variants({{0, ""}}), "0,"},
        {"configured proxy first", "proxy:3128", "", Variants({{1, "proxy:3128"}, {0, ""}}), "1,proxy:3128"},
        {"cleared proxy still preferred", "", "1,proxy:3128", Variants({{1, "proxy:3128"}, {0, ""}}),
         "1,proxy:3128"},
        {"UseProxy wins over another stored preference", "proxy:3128", "1,other:8080",
         Variants({{1, "proxy:3128"}, {0, ""}}), "1,proxy:3128"},
        {"stored direct", "", "0,", Variants({{0, ""}}), "0,"},
        {"no number and no comma is the direct variant", "", "garbage", Variants({{0, ""}}), "garbage"},
        {"quoted address with a comma", "", "1,\"host:1,2\"", Variants({{1, "host:1,2"}, {0, ""}}),
         "1,\"host:1,2\""},
        {"a type-0 text with an address is a variant of its own", "", "0,x",
         Variants({{0, "x"}, {0, ""}}), "0,x"},
        {"overlong UseProxy refused", sLong, "", Variants({{0, ""}}), "0,"},
        {"overlong stored proxy refused", "", "1," + sLong, Variants({{0, ""}}), "1," + sLong},
        {"longest proxy address accepted", std::string(8191, 'q'), "",
         Variants({{1, std::string(8191, 'q')}, {0, ""}}), "1," + std::string(8191, 'q')},
    };
    for (const tsRow& r : aRows)
    {
        Restart(W(r.sUseProxy), W(r.sPreferred));
        EXPECT_EQ(Describe(tGetNetConnections()), Describe(r.aExpected)) << r.sCase;
        EXPECT_EQ(Stored(), r.sStored) << r.sCase;
    }

    // Each variant is logged in order once the configured proxy is placed.
    const std::string sLog = m_sDir + "/init.log";
    vkLogInit(tFromUTF8(sLog).c_str());
    Restart(L"proxy:3128", L"0,");
    vkLogDone();
    const std::string sText = qtest::ReadFile(sLog);
    const size_t nProxy = sText.find("NETCONN:1,proxy:3128\n");
    EXPECT_NE(sText.find("CURLInit"), std::string::npos) << sText;
    ASSERT_NE(nProxy, std::string::npos) << sText;
    EXPECT_NE(sText.find("NETCONN:0,\n", nProxy), std::string::npos) << sText;

    // A second initialisation in the same process keeps the list as it is.
    Restart(L"proxy:3128", L"");
    tSetNetConnections(Variants({{0, ""}, {1, "kept:1"}}));
    tCURLDone();
    ASSERT_TRUE(tCURLInit());
    ASSERT_TRUE(tCURLInit());
    EXPECT_EQ(Describe(tGetNetConnections()), Describe(Variants({{0, ""}, {1, "kept:1"}})));
}

TEST_F(HTTPAccessTest, BodiesStatusesAndHeaderLines)
{
    tcLoopbackPeer peer;
    std::string sBinary("a\0b\xff\r\n", 6);
    peer.Script(tsPeerReply::Text(sBinary));
    std::vector<std::string> aHeaders;
    EXPECT_EQ(tGetURL(W(peer.URL("/data?x=1")), &aHeaders, 5), sBinary);
    ASSERT_EQ(peer.NumRequests(), 1u);
    const tsPeerRequest request = peer.Requests()[0];
    EXPECT_EQ(request.sTarget, "/data?x=1");
    EXPECT_EQ(request.Header("User-Agent"),
              "Mozilla/5.0 (Windows NT 10.0) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/72.0.3626.121 "
              "Safari/537.36");
    ASSERT_FALSE(aHeaders.empty());
    EXPECT_EQ(aHeaders[0], "HTTP/1.1 200 OK\r\n");
    bool bContentType = false;
    for (const std::string& s : aHeaders)
        bContentType |= s == "Content-Type: text/plain; charset=utf-8\r\n";
    EXPECT_TRUE(bContentType);

    struct tsRow
    {
        unsigned nStatus;
        std::string sExpected;
    };
    for (const tsRow& r : {tsRow{200, "body"}, tsRow{201, "body"}, tsRow{203, "body"}, tsRow{399, "body"},
                           tsRow{400, ""}, tsRow{403, ""}, tsRow{404, ""}, tsRow{500, ""}, tsRow{503, ""}})
    {
        peer.Script(tsPeerReply::Text("body", r.nStatus));
        EXPECT_EQ(tGetURL(W(peer.URL("/s"))), r.sExpected) << r.nStatus;
    }
    // The pointer form; a null URL fetches nothing.
    peer.Script(tsPeerReply::Text("ptr"));
    EXPECT_EQ(tGetURL(W(peer.URL("/p")).c_str()), "ptr");
    EXPECT_EQ(tGetURL(static_cast<const wchar_t*>(nullptr)), "");
}

TEST_F(HTTPAccessTest, RedirectsAreFollowedOverHTTPButNeverToFiles)
{
    tcLoopbackPeer peer;
    peer.Script(tsPeerReply::Redirect(peer.URL("/b"), 301));
    peer.Script(tsPeerReply::Redirect("/c", 302));
    peer.Script(tsPeerReply::Text("at c"));
    std::vector<std::string> aHeaders;
    EXPECT_EQ(tGetURL(W(peer.URL("/a")), &aHeaders), "at c");
    ASSERT_EQ(peer.NumRequests(), 3u);
    EXPECT_EQ(peer.Requests()[2].sTarget, "/c");
    std::vector<std::string> aStatusLines;
    for (const std::string& s : aHeaders)
        if (s.compare(0, 5, "HTTP/") == 0)
            aStatusLines.push_back(s);
    EXPECT_EQ(aStatusLines, (std::vector<std::string>{"HTTP/1.1 301 Moved Permanently\r\n",
                                                       "HTTP/1.1 302 Found\r\n", "HTTP/1.1 200 OK\r\n"}));

    // A page must not lead the client into the local files.
    const std::string sSecret = qtest::MakeTempDir("http") + "/secret.txt";
    qtest::WriteFile(sSecret, "local secret");
    peer.Script(tsPeerReply::Redirect("file://" + sSecret));
    EXPECT_EQ(tGetURL(W(peer.URL("/to-file"))), "");
    EXPECT_EQ(tGetURL(W("file://" + sSecret)), "");

    // At most 30 redirects.
    tcLoopbackPeer loop;
    loop.SetResponder([&loop](const tsPeerRequest&) { return tsPeerReply::Redirect(loop.URL("/again")); });
    EXPECT_EQ(tGetURL(W(loop.URL("/start"))), "");
    EXPECT_EQ(loop.NumRequests(), 31u);
}

TEST_F(HTTPAccessTest, AnOverlongURLIsNeverSent)
{
    tcLoopbackPeer peer;
    peer.SetDefaultReply(tsPeerReply::Text("sent"));
    const std::string sBase = peer.URL("/");
    // Counted in UTF-8 bytes: "\u00e9" is two of them.
    const std::string sFits = sBase + std::string(16383 - sBase.size(), 'a');
    const std::wstring sTooLong = W(sBase) + std::wstring((16384 - sBase.size() + 1) / 2, L'\u00e9');
    ASSERT_GT(tToUTF8(sTooLong).size(), 16383u);
    ASSERT_LT(sTooLong.size(), 16383u);
    const std::wstring sOneOver = W(sBase + std::string(16384 - sBase.size(), 'a'));
    ASSERT_EQ(tToUTF8(sOneOver).size(), 16384u);

    EXPECT_EQ(tGetURL(sOneOver), "");
    EXPECT_EQ(tGetURL(sTooLong), "");
    EXPECT_EQ(peer.NumRequests(), 0u) << "nothing cut short is fetched instead";

    EXPECT_EQ(tGetURL(W(sFits)), "sent");
    ASSERT_EQ(peer.NumRequests(), 1u);
    EXPECT_EQ(peer.Requests()[0].sTarget.size(), 16383u - sBase.size() + 1);
}

TEST_F(HTTPAccessTest, ProxiesAreTriedInOrderAndASuccessIsPreferredFromThenOn)
{
    tcLoopbackPeer origin;
    origin.SetDefaultReply(tsPeerReply::Text("origin body"));
    tcLoopbackPeer proxy;
    proxy.SetResponder(Forward);
    const std::string sProxy = "127.0.0.1:" + std::to_string(proxy.Port());
    const std::string sDead = DeadAddress();

    // Through the forward proxy: the request arrives there in absolute form.
    tSetNetConnections(Variants({{1, sProxy}, {0, ""}}));
    std::vector<std::string> aHeaders;
    EXPECT_EQ(tGetURL(W(origin.URL("/via")), &aHeaders), "origin body");
    ASSERT_EQ(proxy.NumRequests(), 1u);
    EXPECT_EQ(proxy.Requests()[0].sTarget, origin.URL("/via"));
    bool bVia = false;
    for (const std::string& s : aHeaders)
        bVia |= s == "Via: 1.1 recording-proxy\r\n";
    EXPECT_TRUE(bVia);
    EXPECT_EQ(Describe(tGetNetConnections()), Describe(Variants({{1, sProxy}, {0, ""}})));

    // Dead proxy, then direct: they swap, and the choice is stored.
    tSetNetConnections(Variants({{1, sDead}, {0, ""}}));
    const size_t nOrigin = origin.NumRequests();
    EXPECT_EQ(tGetURL(W(origin.URL("/x"))), "origin body");
    EXPECT_EQ(Describe(tGetNetConnections()), Describe(Variants({{0, ""}, {1, sDead}})));
    EXPECT_EQ(Stored(), "0,");
    EXPECT_EQ(origin.NumRequests(), nOrigin + 1);

    // A success of the third variant swaps it with the first only.
    tSetNetConnections(Variants({{1, sDead}, {1, "127.0.0.1:1"}, {1, sProxy}}));
    EXPECT_EQ(tGetURL(W(origin.URL("/third"))), "origin body");
    EXPECT_EQ(Describe(tGetNetConnections()), Describe(Variants({{1, sProxy}, {1, "127.0.0.1:1"}, {1, sDead}})));
    EXPECT_EQ(Stored(), "1," + sProxy);

    // The next transfer tries the preferred one first: nothing reaches the
    // dead ones, so one request on the proxy.
    const size_t nProxy = proxy.NumRequests();
    const std::string sLog = m_sDir + "/net.log";
    vkLogInit(tFromUTF8(sLog).c_str());
    EXPECT_EQ(tGetURL(W(origin.URL("/next"))), "origin body");
    vkLogDone();
    EXPECT_EQ(proxy.NumRequests(), nProxy + 1);
    const std::string sText = qtest::ReadFile(sLog);
    EXPECT_NE(sText.find("TRY:1," + sProxy), std::string::npos) << sText;
    EXPECT_EQ(sText.find("TRY:1," + sDead), std::string::npos) << sText;
    EXPECT_NE(sText.find("curlperf:RET:0"), std::string::npos) << sText;

    // Every variant fails.
    tSetNetConnections(Variants({{1, sDead}}));
    vkLogInit(tFromUTF8(sLog).c_str());
    EXPECT_EQ(tGetURL(W(origin.URL("/none"))), "");
    vkLogDone();
    EXPECT_NE(qtest::ReadFile(sLog).find("GetURL:All failed"), std::string::npos);
}

TEST_F(HTTPAccessTest, AnErrorStatusTriesTheNextVariant)
{
    tcLoopbackPeer origin;
    origin.Script(tsPeerReply::Text("missing", 404));
    origin.Script(tsPeerReply::Text("found on the second try"));
    tcLoopbackPeer proxy;
    proxy.SetResponder(Forward);
    const std::string sProxy = "127.0.0.1:" + std::to_string(proxy.Port());
    tSetNetConnections(Variants({{0, ""}, {1, sProxy}}));
    EXPECT_EQ(tGetURL(W(origin.URL("/doc"))), "found on the second try");
    EXPECT_EQ(origin.NumRequests(), 2u);
    EXPECT_EQ(proxy.NumRequests(), 1u);
    EXPECT_EQ(Describe(tGetNetConnections()), Describe(Variants({{1, sProxy}, {0, ""}})));
    EXPECT_EQ(Stored(), "1," + sProxy);
}

TEST_F(HTTPAccessTest, ABodyCutOffByOneVariantIsNotPrefixedToTheNext)
{
    tcLoopbackPeer origin;
    origin.SetDefaultReply(tsPeerReply::Text("whole body"));
    tcTruncatingPeer truncating;
    tSetNetConnections(Variants({{1, truncating.Address()}, {0, ""}}));
    EXPECT_EQ(tGetURL(W(origin.URL("/t"))), "whole body");
    EXPECT_TRUE(truncating.m_bServed);
}

TEST_F(HTTPAccessTest, TheDirectVariantIgnoresProxiesOfTheEnvironment)
{
    tcLoopbackPeer origin;
    origin.SetDefaultReply(tsPeerReply::Text("direct"));
    const std::string sDead = "http://" + DeadAddress();
    setenv("http_proxy", sDead.c_str(), 1);
    setenv("HTTP_PROXY", sDead.c_str(), 1);
    setenv("all_proxy", sDead.c_str(), 1);
    tSetNetConnections(Variants({{0, ""}}));
    EXPECT_EQ(tGetURL(W(origin.URL("/env"))), "direct");
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    unsetenv("all_proxy");
}

TEST_F(HTTPAccessTest, AWorkerReordersAtOnceAndTheMainThreadStoresThePreference)
{
    tcLoopbackPeer origin;
    origin.SetDefaultReply(tsPeerReply::Text("w"));
    const std::string sDead = DeadAddress();
    Restart(L"", W("1," + sDead));
    ASSERT_EQ(Describe(tGetNetConnections()), Describe(Variants({{1, sDead}, {0, ""}})));
    ASSERT_EQ(Stored(), "1," + sDead);

    std::string sBody;
    std::thread worker([&] { sBody = tGetURL(W(origin.URL("/worker"))); });
    worker.join();
    EXPECT_EQ(sBody, "w");
    EXPECT_EQ(Describe(tGetNetConnections()), Describe(Variants({{0, ""}, {1, sDead}})));
    if (!qtest::HaveGui())
        GTEST_SKIP() << "the queued write needs the running application";
    EXPECT_EQ(Stored(), "1," + sDead) << "the worker wrote no setting";
    qtest::PumpEvents(100);
    EXPECT_EQ(Stored(), "0,");

    // Eight workers at once over a dead first variant: one order at the end.
    tSetNetConnections(Variants({{1, sDead}, {0, ""}}));
    std::vector<std::thread> aWorkers;
    std::atomic<int> nOk{0};
    for (int i = 0; i < 8; ++i)
        aWorkers.emplace_back([&] { nOk += tGetURL(W(origin.URL("/many"))) == "w"; });
    for (std::thread& t : aWorkers)
        t.join();
    EXPECT_EQ(nOk.load(), 8);
    EXPECT_EQ(Describe(tGetNetConnections()), Describe(Variants({{0, ""}, {1, sDead}})));
    qtest::PumpEvents(100);
    EXPECT_EQ(Stored(), "0,");
}

namespace
{
// The sockets of this process whose far end is the port (its client side
// of a connection to a local peer), as "socket:[inode]".
std::set<std::string> ClientSocketsTo(unsigned short nPort)
{
    std::set<std::string> aInodes;
    std::ifstream in("/proc/net/tcp");
    std::string sLine;
    std::getline(in, sLine);
    while (std::getline(in, sLine))
    {
        std::istringstream fields(sLine);
        std::string sSlot, sLocal, sRemote, sState, sQueues, sTimer, sRetransmits, sUid, sTimeout, sInode;
        fields >> sSlot >> sLocal >> sRemote >> sState >> sQueues >> sTimer >> sRetransmits >> sUid >> sTimeout >>
            sInode;
        const size_t nColon = sRemote.find(':');
        if (nColon != std::string::npos && std::stoul(sRemote.substr(nColon + 1), nullptr, 16) == nPort)
            aInodes.insert("socket:[" + sInode + "]");
    }
    return aInodes;
}

std::set<std::string> OpenFilesOf(pid_t pid)
{
    std::set<std::string> aTargets;
    const std::string sDir = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(sDir))
    {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec)
            aTargets.insert(target.string());
    }
    return aTargets;
}
}

TEST_F(HTTPAccessTest, AChildStartedDuringATransferHoldsNeitherItsSocketNorAKeptFile)
{
    tcLoopbackPeer peer;
    tsPeerReply slow = tsPeerReply::Text("late");
    slow.nDelayMs = 1500;
    peer.Script(slow);
    const std::string sKept = m_sDir + "/kept.txt";
    FILE* pKept = tCreateUTF8TextFile(wxString::FromUTF8(sKept), false);
    ASSERT_NE(pKept, nullptr);
    std::string sBody;
    std::thread transfer([&] { sBody = tGetURL(W(peer.URL("/slow"))); });
    ASSERT_TRUE(peer.WaitForRequests(1));
    const std::set<std::string> aClient = ClientSocketsTo(peer.Port());
    ASSERT_FALSE(aClient.empty());
    // The pipe's end closes in the child when it has started the new program.
    int aStarted[2];
    ASSERT_EQ(::pipe2(aStarted, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        ::execl("/bin/sleep", "sleep", "20", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(aStarted[1]);
    char c;
    EXPECT_EQ(::read(aStarted[0], &c, 1), 0);
    ::close(aStarted[0]);
    const std::set<std::string> aChild = OpenFilesOf(pid);
    for (const std::string& s : aClient)
        EXPECT_EQ(aChild.count(s), 0u) << "the child holds the transfer's socket " << s;
    EXPECT_EQ(aChild.count(std::filesystem::canonical(sKept).string()), 0u) << "the child holds the kept file";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    transfer.join();
    EXPECT_EQ(sBody, "late");
    tCloseTextFile(pKept);
}

TEST_F(HTTPAccessTest, NothingIsFetchedBeforeInitialisation)
{
    tcLoopbackPeer peer;
    tCURLDone();
    std::string sBody = "unset";
    // Off the main thread the soft assertion shows no window.
    std::thread([&] { sBody = tGetURL(W(peer.URL("/early"))); }).join();
    EXPECT_EQ(sBody, "");
    EXPECT_EQ(peer.NumRequests(), 0u);
    ASSERT_TRUE(tCURLInit());
}

TEST(HTTPAccessTextTest, ErrorTexts)
{
    EXPECT_EQ(tCURLGetErrorFriendlyString(0), L"?No error");
    EXPECT_EQ(tCURLGetErrorFriendlyString(CURLE_COULDNT_CONNECT), L"?Couldn't connect to server");
    EXPECT_EQ(tCURLGetErrorFriendlyString(99999), L"?Unknown error");
}

TEST(HTTPAccessTextTest, URLFunctionsAsTables)
{
    struct tsPair
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    };
    for (const tsPair& r : {tsPair{L"http://example.org/a/b.html", L"http://example.org/"},
                            tsPair{L"HTTPS://Example.org:8080/x", L"HTTPS://Example.org:8080/"},
                            tsPair{L"http://example.org", L""}, tsPair{L"ftp://example.org/a", L""},
                            tsPair{L"example.org/a", L""}, tsPair{L"", L""},
                            tsPair{L"x http://example.org/", L""}})
        EXPECT_EQ(tURIGetRoot(r.sIn), r.sOut) << wxString(r.sIn);

    for (const tsPair& r : {tsPair{L"", L""}, tsPair{L"page.html", L"page.html"},
                            tsPair{L"http://h/x/y.html", L"http://h/x/"}, tsPair{L"http://h/x/", L"http://h/x/"},
                            tsPair{L"/", L"/"}, tsPair{L"a/b", L"a/"}})
        EXPECT_EQ(tURIGetFullFolder(r.sIn), r.sOut) << wxString(r.sIn);

    struct tsTriple
    {
        const wchar_t* a;
        const wchar_t* b;
        const wchar_t* sOut;
    };
    for (const tsTriple& r : {tsTriple{L"http://h/", L"/x", L"http://h/x"}, tsTriple{L"http://h/a", L"b", L"http://h/ab"},
                              tsTriple{L"http://h/", L"x", L"http://h/x"}, tsTriple{L"http://h", L"/x", L"http://h/x"},
                              tsTriple{L"", L"/x", L"/x"}, tsTriple{L"a/", L"", L"a/"},
                              tsTriple{L"a//", L"//b", L"a///b"}})
        EXPECT_EQ(tURLConcat(r.a, r.b), r.sOut) << wxString(r.a) << " + " << wxString(r.b);

    for (const tsPair& r : {tsPair{L"http://h/a/./b/../c d/", L"http://h/a/c%20d/"},
                            tsPair{L"http://h/a/b/c", L"http://h/a/b/c"},
                            tsPair{L"http://h/../../x", L"http://h/x"},
                            tsPair{L"http://h/a/..", L"http://h/"},
                            tsPair{L"http://h/a/../", L"http://h/"},
                            tsPair{L"http://my host", L"http://my%20host"},
                            tsPair{L"http://h/", L"http://h/"},
                            tsPair{L"http://h/a//b/", L"http://h/a//b/"},
                            tsPair{L"a/b/../c", L"a/c"}})
    {
        std::wstring s = r.sIn;
        tURLCanonicalize(s);
        EXPECT_EQ(s, r.sOut) << wxString(r.sIn);
    }

    for (const tsPair& r : {tsPair{L"http://h/p#frag", L"frag"}, tsPair{L"http://h/p", L""},
                            tsPair{L"http://h/p?q=1#a%20b", L"a%20b"}, tsPair{L"http://h/p#", L""}})
        EXPECT_EQ(tURIGetFragment(r.sIn), r.sOut) << wxString(r.sIn);
}
