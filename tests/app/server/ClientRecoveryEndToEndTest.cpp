// A client program of a served document keeps what it has not stored in its
// recovery folder: killed while its save of 55 entries goes, killed while
// idle with unsaved edits, or ended by its script with an unsaved edit,
// every edit is stored on the server or in a recovery copy, and the next
// start of the same user on the same document names the kept ones.
#include "vkClientFixture.h"
#include "../../support/vkEndToEnd.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dir.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>

using namespace qserver;

namespace
{
const int kEdited = 55;

std::string Headword(int i) { return "kept" + std::to_string(1000 + i); }

// Checks out the first entries of the English section, gives each the
// headword kept<1000 + i> and, with bSave, saves them all in one save.
// sPause: Lua that runs between the edits and the save.
std::string EditScript(int nEntries, bool bSave, const std::string& sPause = std::string())
{
    return R"LUA(
local io = tApp():GetCurrentIO()
local l = io:GetDoc():GetSection(0)
local aEntries = {}
for i = 0, )LUA" + std::to_string(nEntries - 1) +
           R"LUA( do aEntries[i] = l:GetEntry(i) end
local n = 0
for i = 0, )LUA" + std::to_string(nEntries - 1) +
           R"LUA( do
  local e = aEntries[i]
  local ok = false
  for t = 1, 3 do
    if not ok then ok = tRequestModify(e, 0, true) end
  end
  if ok then
    e:SetLemmaSign('kept' .. (1000 + i))
    e:SetChanged(true, false)
    n = n + 1
  end
end
io:GetDoc():SetDirty()
tLuaLog('EDITED ' .. n)
)LUA" + sPause +
           (bSave ? "tLuaLog('SAVING')\ntLuaLog('SAVED ' .. tostring(tFrameWindow():Save()))\n" : "");
}

// A relay between a client program and the server that holds a save's
// request back: the one that brings the entries sent to nHoldAt (counted
// by their "NodeID"), either before the server has it (bAnswered false) or
// after the server answered it, with the answer kept from the client.
// Each request is read whole before it is passed on, so that the server
// sees a request whole or not at all.
class tcHoldingRelay
{
public:
    tcHoldingRelay(unsigned nServerPort, int nHoldAt, bool bAnswered)
        : m_nServerPort(nServerPort), m_nHoldAt(nHoldAt), m_bAnswered(bAnswered)
    {
        m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int nOn = 1;
        setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &nOn, sizeof nOn);
        bind(m_nListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(m_nListen, 64);
        socklen_t n = sizeof a;
        getsockname(m_nListen, reinterpret_cast<sockaddr*>(&a), &n);
        m_nPort = ntohs(a.sin_port);
        m_Accept = std::thread([this] { AcceptLoop(); });
    }
    ~tcHoldingRelay()
    {
        m_bStop = true;
        shutdown(m_nListen, SHUT_RDWR);
        close(m_nListen);
        m_Accept.join();
        for (std::thread& t : m_aConnections)
            t.join();
    }
    unsigned Port() const { return m_nPort; }
    // The request is held before the server, or its answer after it.
    bool Holding() const { return m_bAnswered ? m_bAnswerHeld.load() : m_bHolding.load(); }

private:
    void AcceptLoop()
    {
        while (!m_bStop)
        {
            pollfd pfd{m_nListen, POLLIN, 0};
            if (poll(&pfd, 1, 50) != 1)
                continue;
            const int fd = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            m_aConnections.emplace_back([this, fd] { Relay(fd); });
        }
    }

    static bool SendAll(int fd, const std::string& s)
    {
        size_t nDone = 0;
        while (nDone < s.size())
        {
            const ssize_t n = send(fd, s.data() + nDone, s.size() - nDone, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            nDone += static_cast<size_t>(n);
        }
        return true;
    }

    // The length of the first whole request in s; 0 while it is not whole.
    static size_t WholeRequest(const std::string& s)
    {
        const size_t nHead = s.find("\r\n\r\n");
        if (nHead == std::string::npos)
            return 0;
        size_t nBody = 0;
        std::string sHead = s.substr(0, nHead);
        for (char& c : sHead)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t nLength = sHead.find("\r\ncontent-length:");
        if (nLength != std::string::npos)
            nBody = std::strtoul(sHead.c_str() + nLength + 17, nullptr, 10);
        return s.size() >= nHead + 4 + nBody ? nHead + 4 + nBody : 0;
    }

    void Relay(int fdClient)
    {
        const int fdServer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(m_nServerPort));
        if (connect(fdServer, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        {
            close(fdClient);
            close(fdServer);
            return;
        }
        std::string sPending;
        bool bHoldRequests = false, bHoldReplies = false;
        char aBuffer[65536];
        while (!m_bStop)
        {
            pollfd pfd[2] = {{fdClient, POLLIN, 0}, {fdServer, POLLIN, 0}};
            if (poll(pfd, 2, 50) <= 0)
                continue;
            if (pfd[0].revents)
            {
                const ssize_t n = recv(fdClient, aBuffer, sizeof aBuffer, 0);
                if (n <= 0)
                    break;
                sPending.append(aBuffer, static_cast<size_t>(n));
                while (!bHoldRequests)
                {
                    const size_t nWhole = WholeRequest(sPending);
                    if (!nWhole)
                        break;
                    const std::string sRequest = sPending.substr(0, nWhole);
                    sPending.erase(0, nWhole);
                    bool bHold = false;
                    if (sRequest.find("SaveEntries") != std::string::npos)
                    {
                        int nIDs = 0;
                        for (size_t i = sRequest.find("NodeID"); i != std::string::npos;
                             i = sRequest.find("NodeID", i + 6))
                            ++nIDs;
                        m_nSent += nIDs;
                        bHold = m_nSent >= m_nHoldAt && !m_bHolding.exchange(true);
                    }
                    if (bHold && !m_bAnswered)
                    {
                        bHoldRequests = true;
                        break;
                    }
                    if (!SendAll(fdServer, sRequest))
                        break;
                    bHoldReplies = bHoldReplies || bHold;
                }
            }
            if (pfd[1].revents)
            {
                const ssize_t n = recv(fdServer, aBuffer, sizeof aBuffer, 0);
                if (n <= 0)
                    break;
                if (bHoldReplies)
                    m_bAnswerHeld = true;
                else if (!SendAll(fdClient, std::string(aBuffer, static_cast<size_t>(n))))
                    break;
            }
        }
        close(fdClient);
        close(fdServer);
    }

    unsigned m_nServerPort;
    int m_nHoldAt;
    bool m_bAnswered;
    int m_nListen = -1;
    unsigned m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bHolding{false};
    std::atomic<bool> m_bAnswerHeld{false};
    std::atomic<int> m_nSent{0};
    std::thread m_Accept;
    std::vector<std::thread> m_aConnections;
};

// The fixture termbase served by a program of its own, and the home folder
// of the client programs that open it as Maria.
class ClientRecovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sDir = qtest::MakeTempDir("client-recovery");
        const std::string sDoc = WriteFixture(sDir, pLocal);
        nPort = static_cast<unsigned>(qtest::FreeLoopbackPort());
        StartServedProgram(sDir, sDoc, nPort, 1, pServer);
        ASSERT_TRUE(pServer);
        sClientHome = sDir + "/client";
        mkdir(sClientHome.c_str(), 0700);
    }

    std::string Address() const
    {
        return "Maria:secret?wqclient|http://127.0.0.1:" + std::to_string(nClientPort ? nClientPort : nPort) +
               "/jsonrpc/";
    }

    // A client program running the script on the served document; it stays
    // until it is ended, unless bAutoExit.
    std::unique_ptr<tcRunningProgram> StartClient(const std::string& sScript)
    {
        const std::string sPath = sClientHome + "/edit.lua";
        qtest::WriteFile(sPath, sScript);
        return std::make_unique<tcRunningProgram>(sClientHome,
                                                  std::vector<std::string>{"--runluascript", sPath, Address()});
    }

    // Waits until the client's log holds the line.
    bool WaitForLogLine(const tcRunningProgram& client, const std::string& sLine, int nMs = 60000)
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(nMs));
        while (std::chrono::steady_clock::now() < tEnd)
        {
            if (client.Log().find(sLine) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The text of every recovery copy the client programs left: the XML,
    // and the node streams (a save's journal too) with their UTF-16 text
    // read as ASCII.
    std::string Copies() const
    {
        wxArrayString aFiles;
        const wxString sData = wxString::FromUTF8(sClientHome + "/data");
        if (wxDirExists(sData))
        {
            wxDir::GetAllFiles(sData, &aFiles, L"entry_*");
            wxDir::GetAllFiles(sData, &aFiles, L"save.journal");
        }
        aFiles.Sort();
        std::string s;
        for (const wxString& f : aFiles)
        {
            std::string sFile = qtest::ReadFile(f.utf8_string());
            if (!f.EndsWith(L".xml"))
                sFile.erase(std::remove(sFile.begin(), sFile.end(), '\0'), sFile.end());
            s += sFile + "\n";
        }
        return s;
    }

    // The headwords the server stores, read by another user's client.
    std::set<std::string> Stored()
    {
        tcClientConnection ben(nPort, L"ben", L"pw2");
        EXPECT_EQ(1, ben.nOpen);
        bool bLoaded = false, bFailed = false;
        EXPECT_TRUE(ben.io.LoadAll(nullptr, false, nullptr, bLoaded, bFailed));
        std::set<std::string> a;
        for (tcNode* p : ben.doc.GetSection(0)->GetChildren())
            if (p && p->IsKindOfClass(NODE_ENTRY) && static_cast<tcEntry*>(p)->GetLemmaSign())
                a.insert(wxString(static_cast<tcEntry*>(p)->GetLemmaSign()).utf8_string());
        return a;
    }

    // Every edit is stored or in a copy; the next start of the client names
    // each one that is not stored and says the earlier run did not end
    // normally (or, bNormalEnd, that it ended leaving them). How many were
    // kept and not stored.
    int ExpectEveryEditStoredOrKept(int nEdited, bool bNormalEnd)
    {
        const std::set<std::string> aStored = Stored();
        const std::string sCopies = Copies();
        std::vector<std::string> aKeptOnly;
        // One save is one request, stored whole or not at all.
        int nStored = 0;
        for (int i = 0; i < nEdited; ++i)
            nStored += aStored.count(Headword(i)) != 0;
        EXPECT_TRUE(nStored == 0 || nStored == nEdited) << nStored << " of " << nEdited << " stored";
        for (int i = 0; i < nEdited; ++i)
        {
            const bool bStored = aStored.count(Headword(i)) != 0;
            const bool bCopied = sCopies.find(Headword(i)) != std::string::npos;
            EXPECT_TRUE(bStored || bCopied) << Headword(i) << " is neither stored nor kept";
            if (!bStored && bCopied)
                aKeptOnly.push_back(Headword(i));
        }
        if (sCopies.empty())
            return 0;
        const qe2e::tsRun r = qe2e::tRunAutoExit("'" + Address() + "'", sClientHome);
        EXPECT_EQ(0, r.nExit) << r.sStdout;
        // The copies of what the server stores as they hold it go; the
        // others stay, and only they are named.
        const std::string sLeft = Copies();
        for (int i = 0; i < nEdited; ++i)
        {
            const std::string sQuoted = "\"" + Headword(i) + "\"";
            const bool bKept = std::find(aKeptOnly.begin(), aKeptOnly.end(), Headword(i)) != aKeptOnly.end();
            EXPECT_EQ(bKept, sLeft.find(Headword(i)) != std::string::npos) << Headword(i);
            EXPECT_EQ(bKept, r.sStderr.find(sQuoted) != std::string::npos) << Headword(i) << "\n" << r.sStderr;
        }
        const char* sEnd = bNormalEnd ? "ended without storing all of its changes" : "did not end normally";
        if (aKeptOnly.empty())
            EXPECT_EQ(std::string::npos, r.sStderr.find("Your previous session")) << r.sStderr;
        else
        {
            EXPECT_NE(std::string::npos, r.sStderr.find(sEnd)) << r.sStderr;
            // Said once.
            EXPECT_EQ(r.sStderr.find(sEnd), r.sStderr.rfind(sEnd)) << r.sStderr;
            EXPECT_NE(std::string::npos, r.sStderr.find(sClientHome + "/data/")) << "the folder is named\n"
                                                                                 << r.sStderr;
        }
        return static_cast<int>(aKeptOnly.size());
    }

    std::string sDir;
    std::string sClientHome;
    std::unique_ptr<tcServedTermbase> pLocal;
    unsigned nPort = 0;
    // Where the client programs reach the server; 0: at its own port.
    unsigned nClientPort = 0;
    std::unique_ptr<tcRunningProgram> pServer;
};

// Sends SIGCONT to a stopped program when the test leaves.
struct tcResumeAtEnd
{
    explicit tcResumeAtEnd(const tcRunningProgram& program) : m_Program(program) {}
    ~tcResumeAtEnd() { m_Program.SignalProgram(SIGCONT); }
    const tcRunningProgram& m_Program;
};

struct tsKillCase
{
    const char* sName;
    // The request that brings the entries sent to this many is held by a
    // relay (0: no relay), before the server has it or, bAnswered, with its
    // answer; the client is killed then.
    int nHoldAt;
    bool bAnswered;
    // After the first request of the save was begun (or, bAfterReply, after
    // the save returned), this long.
    int nDelayMs;
    // The serving program is stopped while the save goes: the request waits
    // unanswered, and the program goes on once the client is gone.
    bool bServerStopped;
    bool bAfterReply;
};

class ClientKilledWhileSaving : public ClientRecovery, public ::testing::WithParamInterface<tsKillCase>
{
};
} // namespace

TEST_P(ClientKilledWhileSaving, EveryEntryIsStoredOrInItsRecoveryCopyAndTheRestartNamesTheKeptOnes)
{
    const tsKillCase c = GetParam();
    std::unique_ptr<tcHoldingRelay> pRelay;
    if (c.nHoldAt)
    {
        pRelay = std::make_unique<tcHoldingRelay>(nPort, c.nHoldAt, c.bAnswered);
        nClientPort = pRelay->Port();
    }
    // The pause lets the test stop the server between the edits and the
    // save.
    auto pClient = StartClient(EditScript(kEdited, true, c.bServerStopped ? "tcSleep:MilliSleep(1500)\n" : ""));
    ASSERT_TRUE(WaitForLogLine(*pClient, "EDITED " + std::to_string(kEdited))) << pClient->HowItEnded() << pClient->Log();
    std::unique_ptr<tcResumeAtEnd> pResume;
    if (c.bServerStopped)
    {
        ASSERT_TRUE(pServer->SignalProgram(SIGSTOP));
        pResume = std::make_unique<tcResumeAtEnd>(*pServer);
    }
    if (pRelay)
        ASSERT_TRUE(qtest::PumpUntil([&] { return pRelay->Holding(); }, qtest::BoundMs(30000)))
            << pClient->HowItEnded() << pClient->Log();
    else
        ASSERT_TRUE(WaitForLogLine(*pClient, c.bAfterReply ? "SAVED " : "Client call: io.SaveEntries"))
            << pClient->HowItEnded();
    std::this_thread::sleep_for(std::chrono::milliseconds(c.nDelayMs));
    ASSERT_TRUE(pClient->SignalProgram(SIGKILL));
    ASSERT_TRUE(pClient->WaitForProgramEnd(qtest::BoundMs(10000)));
    pClient.reset();
    // The serving program goes on, and stores what reached it whole.
    pResume.reset();
    if (c.bAfterReply)
    {
        const std::set<std::string> aStored = Stored();
        for (int i = 0; i < kEdited; ++i)
            EXPECT_EQ(1u, aStored.count(Headword(i))) << Headword(i);
    }
    ExpectEveryEditStoredOrKept(kEdited, false);
}

INSTANTIATE_TEST_SUITE_P(
    AtMomentsOfTheSave, ClientKilledWhileSaving,
    ::testing::Values(tsKillCase{"WhileTheRequestWaitsToReachTheServer", 1, false, 0, false, false},
                      tsKillCase{"OnceTheServerAnsweredTheRequest", 1, true, 0, false, false},
                      tsKillCase{"WhileTheRequestWaitsThenAfter20ms", 1, false, 20, false, false},
                      tsKillCase{"AsTheRequestLeaves", 0, false, 0, false, false},
                      tsKillCase{"1msIn", 0, false, 1, false, false},
                      tsKillCase{"2msIn", 0, false, 2, false, false},
                      tsKillCase{"5msIn", 0, false, 5, false, false},
                      tsKillCase{"10msIn", 0, false, 10, false, false},
                      tsKillCase{"20msIn", 0, false, 20, false, false},
                      tsKillCase{"35msIn", 0, false, 35, false, false},
                      tsKillCase{"50msIn", 0, false, 50, false, false},
                      tsKillCase{"100msIn", 0, false, 100, false, false},
                      tsKillCase{"150msIn", 0, false, 150, false, false},
                      tsKillCase{"300msIn", 0, false, 300, false, false},
                      tsKillCase{"AsTheStoppedServerGetsTheRequest", 0, false, 0, true, false},
                      tsKillCase{"100msIntoTheStoppedServersWait", 0, false, 100, true, false},
                      tsKillCase{"300msIntoTheStoppedServersWait", 0, false, 300, true, false},
                      tsKillCase{"AfterTheReply", 0, false, 0, false, true},
                      tsKillCase{"50msAfterTheReply", 0, false, 50, false, true},
                      tsKillCase{"OnceTheServerAnsweredThenAfter50ms", 1, true, 50, false, false}),
    [](const ::testing::TestParamInfo<tsKillCase>& info) { return std::string(info.param.sName); });

// Idle with unsaved edits in checked-out entries: a kill keeps them all.
TEST_F(ClientRecovery, AnIdleClientKilledKeepsItsUnsavedEdits)
{
    auto pClient = StartClient(EditScript(kEdited, false));
    ASSERT_TRUE(WaitForLogLine(*pClient, "EDITED " + std::to_string(kEdited))) << pClient->HowItEnded();
    // Its idle work writes the copies within a few of its watch's ticks.
    const bool bAll = qtest::PumpUntil(
        [&] {
            const std::string s = Copies();
            for (int i = 0; i < kEdited; ++i)
                if (s.find(Headword(i)) == std::string::npos)
                    return false;
            return true;
        },
        qtest::BoundMs(20000));
    EXPECT_TRUE(bAll) << pClient->Log();
    ASSERT_TRUE(pClient->SignalProgram(SIGKILL));
    ASSERT_TRUE(pClient->WaitForProgramEnd(qtest::BoundMs(10000)));
    pClient.reset();
    EXPECT_EQ(kEdited, ExpectEveryEditStoredOrKept(kEdited, false));
}

// A script's run ends (--autoexit) holding a checked-out unsaved edit: the
// edit is kept and said before the program ends, and the next start names it.
TEST_F(ClientRecovery, AScriptThatEndsWithAnUnsavedCheckedOutEditKeepsItAndSaysSo)
{
    const std::string sScript = sClientHome + "/edit.lua";
    qtest::WriteFile(sScript, EditScript(1, false));
    const qe2e::tsRun r = qe2e::tRunAutoExit("--runluascript '" + sScript + "' '" + Address() + "'", sClientHome);
    EXPECT_EQ(0, r.nExit) << r.sStdout;
    EXPECT_NE(std::string::npos, r.sStderr.find("unsaved changes to 1 entry (\"kept1000\")")) << r.sStderr;
    EXPECT_NE(std::string::npos, r.sStderr.find("kept in " + sClientHome + "/data/")) << r.sStderr;
    EXPECT_EQ(1, ExpectEveryEditStoredOrKept(1, true));
}
