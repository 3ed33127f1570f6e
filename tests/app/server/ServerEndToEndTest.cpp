// The real program serves its document: started with the server switches
// under its own display, driven over HTTP, then ended.
#include "vkServerFixture.h"

#include "vkRunningProgram.h"
#include "../../support/vkTestProcess.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <thread>

using qserver::tcRunningProgram;

TEST(ServerEndToEnd, TheProgramServesItsDocumentOnTheGivenPort)
{
    const unsigned nPort = qtest::FreeLoopbackPort();
    const std::string sHome = qtest::MakeTempDir("server-e2e");
    const std::string sDoc = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
    {
        tcRunningProgram program(sHome, {"--serversetting", "Port = " + std::to_string(nPort), "--serverstart", sDoc});
        std::string sStatus;
        ASSERT_TRUE(qtest::PumpUntil(
            [&] {
                sStatus = qserver::Get(nPort, qserver::RPC("ServerStatus")).sBody;
                return sStatus.find("\"databases\":\"1\"") != std::string::npos;
            },
            60000))
            << sStatus << program.Log();
        EXPECT_NE(std::string::npos, sStatus.find("\"authrequired\":\"none\""));
        // Parameter names that no tree path can hold once ended the program.
        for (const char* sURI : {"/api/ServerStatus/?a.=1", "/jsonrpc/APITest/%7B%22%22%3A%22x%22%7D"})
            EXPECT_EQ(200, qserver::Get(nPort, sURI).nStatus) << sURI;
        const std::string sList = qserver::Get(nPort, qserver::RPC("EntryList")).sBody;
        EXPECT_NE(std::string::npos, sList.find("\"succeeded\":\"y\"")) << sList;
        EXPECT_NE(std::string::npos, sList.find("\"backup\"")) << sList;
        const std::string sPage = qserver::Get(nPort, "/?q=backup").sBody;
        EXPECT_NE(std::string::npos, sPage.find("Document name: Sample glossary")) << sPage;
        // A request's line is written once its reply has gone out, so it may
        // trail the reply a moment.
        std::string sServerLog;
        EXPECT_TRUE(qtest::PumpUntil(
            [&] {
                sServerLog = program.ServerLog();
                return sServerLog.find("|REQUEST GET /jsonrpc/EntryList/ method=EntryList status=200") !=
                       std::string::npos;
            },
            10000))
            << sServerLog;
        // Request lines stay out of the program's log.
        const std::string sLog = program.Log();
        EXPECT_NE(std::string::npos, sLog.find("SERVERLOG:Started server"));
        EXPECT_EQ(std::string::npos, sLog.find("REQUEST GET")) << sLog;
    }
}

TEST(ServerEndToEnd, APortInUseIsReportedAndNothingServes)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(fd, 1));
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    const unsigned nPort = ntohs(a.sin_port);
    const std::string sHome = qtest::MakeTempDir("server-e2e-busy");
    tcRunningProgram program(sHome, {"--serversetting", "port=" + std::to_string(nPort), "--serverstart"});
    EXPECT_TRUE(qtest::PumpUntil([&] { return program.Log().find("<App:InitSuccess>") != std::string::npos; }, 60000));
    const std::string sLog = program.Log();
    EXPECT_NE(std::string::npos, sLog.find("Failed to start server")) << sLog;
    EXPECT_EQ(std::string::npos, sLog.find("SERVERLOG:Started server"));
    close(fd);
}

// The port a run was given is kept in the settings; the next run's own
// port must still win over it.
TEST(ServerEndToEnd, TheCommandLinePortWinsOverTheOneAnEarlierRunStored)
{
    const std::string sHome = qtest::MakeTempDir("server-e2e-port");
    const std::string sDoc = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
    const auto tServes = [](unsigned nPort) {
        return qtest::PumpUntil(
            [&] {
                return qserver::Get(nPort, qserver::RPC("ServerStatus")).sBody.find("\"databases\":\"1\"") !=
                       std::string::npos;
            },
            60000);
    };
    const unsigned nFirst = qtest::FreeLoopbackPort();
    {
        tcRunningProgram program(sHome, {"--serversetting", "port=" + std::to_string(nFirst), "--serverstart", sDoc});
        ASSERT_TRUE(tServes(nFirst)) << program.Log();
    }
    unsigned nSecond = qtest::FreeLoopbackPort();
    while (nSecond == nFirst)
        nSecond = qtest::FreeLoopbackPort();
    tcRunningProgram program(sHome, {"--serversetting", "port=" + std::to_string(nSecond), "--serverstart", sDoc});
    EXPECT_TRUE(tServes(nSecond)) << program.Log();
}

// A test process that ends without its destructors (exit after a failed
// check, a crash, a time-out's kill) takes the program and its display
// with it.
TEST(ServerEndToEnd, TheProgramEndsWithTheTestProcessThatStartedIt)
{
    const std::string sHome = qtest::MakeTempDir("server-e2e-orphan");
    int aPipe[2];
    ASSERT_EQ(0, pipe(aPipe));
    const pid_t nTest = fork();
    ASSERT_GE(nTest, 0);
    if (nTest == 0)
    {
        close(aPipe[0]);
        auto* pProgram = new tcRunningProgram(
            sHome, {"--serversetting", "port=" + std::to_string(qtest::FreeLoopbackPort()), "--serverstart"});
        pid_t nGroup = pProgram->Group();
        for (int i = 0; i < qtest::BoundMs(60000) / 100 && !pProgram->SignalProgram(0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!pProgram->SignalProgram(0))
            nGroup = 0;
        (void)!write(aPipe[1], &nGroup, sizeof nGroup);
        // Gone as a killed process goes: nothing of its own is run.
        kill(getpid(), SIGKILL);
        _exit(1);
    }
    close(aPipe[1]);
    pid_t nGroup = -1;
    const ssize_t nRead = read(aPipe[0], &nGroup, sizeof nGroup);
    close(aPipe[0]);
    waitpid(nTest, nullptr, 0);
    ASSERT_EQ(static_cast<ssize_t>(sizeof nGroup), nRead);
    ASSERT_GT(nGroup, 0) << "the program did not start";
    // Ended processes may stay as zombies until whoever inherits them
    // collects them: only live ones count.
    const auto Live = [nGroup] {
        int nLive = 0;
        DIR* pDir = opendir("/proc");
        while (dirent* p = pDir ? readdir(pDir) : nullptr)
        {
            const std::string sStat = qtest::ReadFile(std::string("/proc/") + p->d_name + "/stat");
            const size_t nClose = sStat.rfind(')');
            int nParent = 0, nProcessGroup = 0;
            char cState = 0;
            if (nClose != std::string::npos &&
                std::sscanf(sStat.c_str() + nClose + 1, " %c %d %d", &cState, &nParent, &nProcessGroup) == 3 &&
                nProcessGroup == nGroup && cState != 'Z' && cState != 'X')
                ++nLive;
        }
        if (pDir)
            closedir(pDir);
        return nLive;
    };
    bool bGone = false;
    for (int i = 0, n = qtest::BoundMs(20000) / 100; i < n && !bGone; ++i)
    {
        bGone = Live() == 0;
        if (!bGone)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(bGone) << "the program's group " << nGroup << " still runs";
    if (!bGone)
        kill(-nGroup, SIGKILL);
}
