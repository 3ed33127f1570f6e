/*
 * Drives the corpus link's own listener over HTTP and checks what its calls do on the GUI side. A
 * request only queues a document-changing call; the test body plays the idle loop by calling
 * tServerUpdateTest, which runs one queued call per pass and returns whether more remain. A
 * section window double records each call that runs in file-level vectors, which SetUp clears.
 * Each test starts the link itself, after SetUp has set its port option, and TearDown stops it and
 * empties the queue while the frame still exists.
 */
#include "vkServerFixture.h"

#include "vkFrameFaceDouble.h"
#include "vkSectionFaceDouble.h"

#include "foundation/vkUtils.h"
#include "services/vkToolPlugins.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <thread>

using namespace qserver;

namespace
{
std::string tToUpper(std::string s)
{
    // toupper accepts only values of an unsigned char or EOF, so a char that may be negative is
    // cast first.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Element i here and element i of g_aNoUser come from the same EntryNew call. g_aOnGuiThread gets
// an element from either kind of call, so its indices follow the overall call order instead.
std::vector<std::wstring> g_aNewEntries;
std::vector<bool> g_aNoUser;
// Per call: whether the window was asked on the GUI thread.
std::vector<bool> g_aOnGuiThread;
std::vector<std::wstring> g_aExamples;

// The frame's selected section window: it records the entries it is asked
// to make.
class tcNewEntryWindow : public qtest::tcSectionFaceDouble
{
public:
    void EntryNew(const std::wstring& s) override
    {
        g_aOnGuiThread.push_back(wxIsMainThread());
        g_aNewEntries.push_back(s);
        // The flag has to be read during the call: it is put back afterwards, so a test that
        // looked later would see only the restored value.
        g_aNoUser.push_back(tApp()->GetNoUserInteraction());
    }
    void AddExampleFromXML(const std::wstring& s) override
    {
        g_aOnGuiThread.push_back(wxIsMainThread());
        g_aExamples.push_back(s);
    }
};

class CorpusLink : public tcServerTest
{
protected:
    void SetUp() override
    {
        tcServerTest::SetUp();
        g_aNewEntries.clear();
        g_aNoUser.clear();
        g_aOnGuiThread.clear();
        g_aExamples.clear();
        m_pFrame = std::make_unique<tcFrameFaceDouble>();
        m_pFrame->pSelectedSection = &m_Window;
        // Port 0 lets the system pick a free port. It must be in the options before the link
        // starts; a test that needs a certain port overwrites it first.
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/CorpusLink", L"Port", L"0");
    }
    void TearDown() override
    {
        // The link stops first so that no request can add to the queue. The loop then runs until a
        // pass reports nothing left, and only after that does the frame go, because a queued call
        // may still reach the window through it.
        tServerStop_wqCorpusInterface();
        while (tServerUpdateTest())
        {
        }
        m_pFrame.reset();
        tcServerTest::TearDown();
    }
    // Declared before m_pFrame, which keeps a plain pointer to it, so the window is destroyed
    // after the frame.
    tcNewEntryWindow m_Window;
    std::unique_ptr<tcFrameFaceDouble> m_pFrame;
    // A call as the corpus program makes it: with the link's secret, and
    // whatever further header fields are given.
    static tsHTTPReply LinkGet(unsigned nPort, const std::string& sURI, std::vector<std::string> asHeaders = {},
                               bool bSecret = true)
    {
        // With bSecret false the request carries only the given fields, so a case can send no
        // Authorization or one of its own. The vector is a copy, so adding to it leaves the
        // caller's list alone.
        if (bSecret)
            asHeaders.push_back("Authorization: Bearer " + tCorpusLinkSecret());
        curl_slist* pList = nullptr;
        // curl_slist_append copies the string and returns the list's head. The handle only refers
        // to the list, so the list is freed after the transfer and the handle's cleanup.
        for (const std::string& s : asHeaders)
            pList = curl_slist_append(pList, s.c_str());
        CURL* c = curl_easy_init();
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, pList);
        const tsHTTPReply reply = Get(nPort, sURI, c);
        curl_easy_cleanup(c);
        curl_slist_free_all(pList);
        return reply;
    }
    // The link listens on a port the system chose: find it from the status.
    unsigned LinkPort()
    {
        // Port 0 was asked for; the listener reports the one it got.
        return tCorpusLinkListenerPort();
    }
};
}

TEST_F(CorpusLink, QueuedCallsAnswerAtOnceAndRunOnePerIdlePassInOrder)
{
    tServerStart_wqCorpusInterface();
    ASSERT_TRUE(twqCorpusInterfaceServerRunning());
    const unsigned nLink = LinkPort();
    ASSERT_NE(0u, nLink);
    EXPECT_EQ(L"Server Running", GetDADoraviStatus());
    const bool bBefore = tApp()->GetNoUserInteraction();
    // Each reply has an empty result because it is sent before the call runs; the three calls are
    // still in the queue when the loop ends.
    for (const char* s : {"one", "two", "three"})
        EXPECT_EQ("{\"result\":\"\",\"id\":\"unused\"}\n",
                  LinkGet(nLink, RPC("LinkedModeNewEntry", std::string("{\"Value\":\"") + s + "\",\"NoDialog\":\"true\"}"))
                      .sBody);
    EXPECT_TRUE(g_aNewEntries.empty());
    // Three calls take three passes: the first two return true with two and then one left, and the
    // third runs the last call and returns false.
    EXPECT_TRUE(tServerUpdateTest());
    ASSERT_EQ(1u, g_aNewEntries.size());
    EXPECT_TRUE(tServerUpdateTest());
    EXPECT_FALSE(tServerUpdateTest());
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"two", L"three"}), g_aNewEntries);
    EXPECT_TRUE(g_aNoUser[0]);
    EXPECT_EQ(bBefore, tApp()->GetNoUserInteraction());
    // Its own methods; the document server's are unknown there.
    EXPECT_EQ("{\"result\":{\"ok\":\"true\"},\"id\":\"unused\"}\n", LinkGet(nLink, RPC("ServerStatus")).sBody);
    EXPECT_TRUE(LinkGet(nLink, RPC("EntryList")).sBody.find("Unknown method") != std::string::npos);
    // With no command waiting the reply is still a result, with both members empty. Waiting
    // commands are then handed out one per fetch, oldest first.
    EXPECT_EQ("{\"result\":{\"Command\":\"\",\"Parameter\":\"\"},\"id\":\"unused\"}\n",
              LinkGet(nLink, RPC("FetchClientCommand")).sBody);
    tQueueClientCommand({L"search", L"cat"});
    tQueueClientCommand({L"search", L"dog"});
    EXPECT_TRUE(LinkGet(nLink, RPC("FetchClientCommand")).sBody.find("\"Parameter\":\"cat\"") != std::string::npos);
    EXPECT_TRUE(LinkGet(nLink, RPC("FetchClientCommand")).sBody.find("\"Parameter\":\"dog\"") != std::string::npos);
    // A second start changes nothing.
    const size_t nServers = tGetServerController().m_apServers.size();
    tServerStart_wqCorpusInterface();
    EXPECT_EQ(nServers, tGetServerController().m_apServers.size());
    EXPECT_EQ(nLink, LinkPort());
}

TEST_F(CorpusLink, CallsQueuedBeforeAStopAreDropped)
{
    tServerStart_wqCorpusInterface();
    const unsigned nLink = LinkPort();
    LinkGet(nLink, RPC("LinkedModeNewEntry", "{\"Value\":\"late\"}"));
    tServerStop_wqCorpusInterface();
    EXPECT_FALSE(twqCorpusInterfaceServerRunning());
    // False on the very first pass means the queue was already empty, not that a last call has
    // just run; the empty g_aNewEntries confirms it.
    EXPECT_FALSE(tServerUpdateTest());
    EXPECT_TRUE(g_aNewEntries.empty());
    EXPECT_FALSE(LinkGet(nLink, RPC("ServerStatus")).bOK);
}

TEST_F(CorpusLink, APortInUseLeavesTheLinkStopped)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so bind picks a free one and getsockname reads back
    // which. The socket stays open until the checks are done, which keeps the port taken.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(fd, 1));
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/CorpusLink", L"Port",
                               wxString::Format(L"%u", unsigned(ntohs(a.sin_port))));
    tServerStart_wqCorpusInterface();
    EXPECT_FALSE(twqCorpusInterfaceServerRunning());
    EXPECT_EQ(L"", GetDADoraviStatus());
    close(fd);
}

TEST_F(CorpusLink, StoppingTheDocumentServerMarksTheLinkStopped)
{
    Start();
    tServerStart_wqCorpusInterface();
    const unsigned nLink = LinkPort();
    EXPECT_EQ("{\"result\":{\"ok\":\"true\"},\"id\":\"unused\"}\n", LinkGet(nLink, RPC("ServerStatus")).sBody);
    tStopVantorServer();
    EXPECT_EQ(L"Server Running", GetDADoraviStatus());
    EXPECT_TRUE(twqCorpusInterfaceServerRunning());
    // Stopped servers refuse requests until restarted.
    EXPECT_NE(200, LinkGet(nLink, RPC("ServerStatus")).nStatus);
}

// Called straight on another thread (as a request thread would), the two
// document-changing methods neither make the entry nor flip the
// no-interaction flag there: they wait in the queue and run on the GUI
// thread, in order.
TEST_F(CorpusLink, TheDocumentChangingMethodsCalledOnAnotherThreadRunOnTheGuiThread)
{
    tServerStart_wqCorpusInterface();
    ASSERT_TRUE(twqCorpusInterfaceServerRunning());
    // The link was started last, so its server is the last in the controller's list.
    tcServerMethodMap map(tGetServerController().m_apServers.back().get(), true);
    const bool bBefore = tApp()->GetNoUserInteraction();
    std::thread request([&] {
        tptree p, r;
        p.put(L"Value", L"from a request");
        p.put(L"NoDialog", L"true");
        map.LinkedModeNewEntry(p, r);
        tptree x, rx;
        x.put(L"CorpusLineXML", L"<wqCorpus><sentence>s</sentence></wqCorpus>");
        map.AddExampleFromXML(x, rx);
    });
    // Joining first makes the vectors' contents visible here without a lock and shows that both
    // calls returned without waiting for the GUI thread.
    request.join();
    EXPECT_TRUE(g_aNewEntries.empty() && g_aExamples.empty()) << "nothing ran on the request thread";
    EXPECT_EQ(2u, tNumServerCalls());
    // Two calls are queued, so the first pass returns true with one left and the second returns
    // false.
    EXPECT_TRUE(tServerUpdateTest());
    EXPECT_FALSE(tServerUpdateTest());
    EXPECT_EQ((std::vector<std::wstring>{L"from a request"}), g_aNewEntries);
    EXPECT_EQ((std::vector<std::wstring>{L"<wqCorpus><sentence>s</sentence></wqCorpus>"}), g_aExamples);
    EXPECT_EQ((std::vector<bool>{true, true}), g_aOnGuiThread);
    ASSERT_EQ(1u, g_aNoUser.size());
    EXPECT_TRUE(g_aNoUser[0]) << "the call's NoDialog still holds on the GUI thread";
    EXPECT_EQ(bBefore, tApp()->GetNoUserInteraction());
}

// Any page in the user's browser, and any local user, can reach the port:
// the link answers only a caller with its secret and no foreign page.
TEST_F(CorpusLink, OnlyItsOwnClientIsAnswered)
{
    tServerStart_wqCorpusInterface();
    const unsigned nLink = LinkPort();
    ASSERT_NE(0u, nLink);
    const std::string sSecret = tCorpusLinkSecret();
    ASSERT_EQ(32u, sSecret.size());
    const std::string sOwn = "http://127.0.0.1:" + std::to_string(nLink);
    const std::string sNew = RPC("LinkedModeNewEntry", "{\"Value\":\"CSRFENTRY\",\"NoDialog\":\"true\"}");
    // bSecret is false wherever the case brings its own Authorization field. A foreign origin is
    // refused with 403 even when the secret is missing too, so 401 appears only in cases that name
    // no foreign page.
    struct
    {
        const char* sCase;
        std::vector<std::string> asHeaders;
        bool bSecret;
        long nStatus;
    } aCases[] = {
        {"no secret", {}, false, 401},
        {"a wrong secret", {"Authorization: Bearer " + std::string(32, '0')}, false, 401},
        {"the secret in other case", {"Authorization: Bearer " + tToUpper(sSecret)}, false, 401},
        {"the secret as another scheme", {"Authorization: Basic " + sSecret}, false, 401},
        {"a foreign Origin", {"Origin: http://evil.example"}, true, 403},
        {"a foreign Origin without secret", {"Origin: http://evil.example"}, false, 403},
        {"a foreign Referer", {"Referer: http://evil.example/page.html"}, true, 403},
        {"another port of this computer", {"Origin: http://127.0.0.1:1"}, true, 403},
        {"a null Origin", {"Origin: null"}, true, 403},
    };
    for (const auto& c : aCases)
    {
        const tsHTTPReply r = LinkGet(nLink, sNew, c.asHeaders, c.bSecret);
        EXPECT_EQ(c.nStatus, r.nStatus) << c.sCase;
        EXPECT_EQ(std::string::npos, r.sBody.find("result")) << c.sCase;
    }
    EXPECT_EQ(0u, tNumServerCalls()) << "nothing refused was queued";
    EXPECT_EQ(401, LinkGet(nLink, RPC("FetchClientCommand"), {}, false).nStatus);
    // Its own client, also when it names the link as its origin.
    EXPECT_EQ("{\"result\":\"\",\"id\":\"unused\"}\n", LinkGet(nLink, sNew).sBody);
    EXPECT_EQ(200, LinkGet(nLink, RPC("ServerStatus"), {"Origin: " + sOwn, "Referer: " + sOwn + "/x"}).nStatus);
    tServerUpdateTest();
    EXPECT_EQ((std::vector<std::wstring>{L"CSRFENTRY"}), g_aNewEntries);

    // The secret waits in a file only this user reads, and goes with the
    // link; a new start makes a new one.
    const std::string sFile = tToUTF8(tCorpusLinkSecretFile());
    struct stat st{};
    ASSERT_EQ(0, ::stat(sFile.c_str(), &st));
    // The mask removes the file type bits, leaving read and write for the owner and nothing for
    // others.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    std::string sLine;
    std::getline(std::ifstream(sFile), sLine);
    EXPECT_EQ(sSecret, sLine);
    tServerStop_wqCorpusInterface();
    EXPECT_NE(0, ::stat(sFile.c_str(), &st));
    EXPECT_EQ("", tCorpusLinkSecret());
    tServerStart_wqCorpusInterface();
    EXPECT_NE(sSecret, tCorpusLinkSecret());
}
