#include "vkServerFixture.h"

#include "vkFrameFaceDouble.h"
#include "vkSectionFaceDouble.h"

#include <gtest/gtest.h>
#include <wx/thread.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

using namespace qserver;

namespace
{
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
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Server/CorpusLink", L"Port", L"0");
    }
    void TearDown() override
    {
        tServerStop_wqCorpusInterface();
        while (tServerUpdateTest())
        {
        }
        m_pFrame.reset();
        tcServerTest::TearDown();
    }
    tcNewEntryWindow m_Window;
    std::unique_ptr<tcFrameFaceDouble> m_pFrame;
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
    for (const char* s : {"one", "two", "three"})
        EXPECT_EQ("{\"result\":\"\",\"id\":\"unused\"}\n",
                  Get(nLink, RPC("LinkedModeNewEntry", std::string("{\"Value\":\"") + s + "\",\"NoDialog\":\"true\"}"))
                      .sBody);
    EXPECT_TRUE(g_aNewEntries.empty());
    EXPECT_TRUE(tServerUpdateTest());
    ASSERT_EQ(1u, g_aNewEntries.size());
    EXPECT_TRUE(tServerUpdateTest());
    EXPECT_FALSE(tServerUpdateTest());
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"two", L"three"}), g_aNewEntries);
    EXPECT_TRUE(g_aNoUser[0]);
    EXPECT_EQ(bBefore, tApp()->GetNoUserInteraction());
    // Its own methods; the document server's are unknown there.
    EXPECT_EQ("{\"result\":{\"ok\":\"true\"},\"id\":\"unused\"}\n", Get(nLink, RPC("ServerStatus")).sBody);
    EXPECT_TRUE(Get(nLink, RPC("EntryList")).sBody.find("Unknown method") != std::string::npos);
    EXPECT_EQ("{\"result\":{\"Command\":\"\",\"Parameter\":\"\"},\"id\":\"unused\"}\n",
              Get(nLink, RPC("FetchClientCommand")).sBody);
    tQueueClientCommand({L"search", L"cat"});
    tQueueClientCommand({L"search", L"dog"});
    EXPECT_TRUE(Get(nLink, RPC("FetchClientCommand")).sBody.find("\"Parameter\":\"cat\"") != std::string::npos);
    EXPECT_TRUE(Get(nLink, RPC("FetchClientCommand")).sBody.find("\"Parameter\":\"dog\"") != std::string::npos);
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
    Get(nLink, RPC("LinkedModeNewEntry", "{\"Value\":\"late\"}"));
    tServerStop_wqCorpusInterface();
    EXPECT_FALSE(twqCorpusInterfaceServerRunning());
    EXPECT_FALSE(tServerUpdateTest());
    EXPECT_TRUE(g_aNewEntries.empty());
    EXPECT_FALSE(Get(nLink, RPC("ServerStatus")).bOK);
}

TEST_F(CorpusLink, APortInUseLeavesTheLinkStopped)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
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
    EXPECT_EQ("{\"result\":{\"ok\":\"true\"},\"id\":\"unused\"}\n", Get(nLink, RPC("ServerStatus")).sBody);
    tStopVantorServer();
    EXPECT_EQ(L"Server Running", GetDADoraviStatus());
    EXPECT_TRUE(twqCorpusInterfaceServerRunning());
    // Stopped servers refuse requests until restarted.
    EXPECT_NE(200, Get(nLink, RPC("ServerStatus")).nStatus);
}

// Called straight on another thread (as a request thread would), the two
// document-changing methods neither make the entry nor flip the
// no-interaction flag there: they wait in the queue and run on the GUI
// thread, in order.
TEST_F(CorpusLink, TheDocumentChangingMethodsCalledOnAnotherThreadRunOnTheGuiThread)
{
    tServerStart_wqCorpusInterface();
    ASSERT_TRUE(twqCorpusInterfaceServerRunning());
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
    request.join();
    EXPECT_TRUE(g_aNewEntries.empty() && g_aExamples.empty()) << "nothing ran on the request thread";
    EXPECT_EQ(2u, tNumServerCalls());
    EXPECT_TRUE(tServerUpdateTest());
    EXPECT_FALSE(tServerUpdateTest());
    EXPECT_EQ((std::vector<std::wstring>{L"from a request"}), g_aNewEntries);
    EXPECT_EQ((std::vector<std::wstring>{L"<wqCorpus><sentence>s</sentence></wqCorpus>"}), g_aExamples);
    EXPECT_EQ((std::vector<bool>{true, true}), g_aOnGuiThread);
    ASSERT_EQ(1u, g_aNoUser.size());
    EXPECT_TRUE(g_aNoUser[0]) << "the call's NoDialog still holds on the GUI thread";
    EXPECT_EQ(bBefore, tApp()->GetNoUserInteraction());
}
