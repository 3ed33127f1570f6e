// The real program serves its document: started with the server switches
// under its own display, driven over HTTP, then ended.
#include "vkServerFixture.h"

#include "../../support/vkTestProcess.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{
// The program in a process group of its own, so that its display goes too.
class tcRunningProgram
{
public:
    tcRunningProgram(const std::string& sHome, const std::vector<std::string>& aArgs) : m_sHome(sHome)
    {
        m_nPid = fork();
        if (m_nPid == 0)
        {
            setpgid(0, 0);
            setenv("HOME", sHome.c_str(), 1);
            setenv("XDG_STATE_HOME", (sHome + "/state").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (sHome + "/config").c_str(), 1);
            setenv("XDG_DATA_HOME", (sHome + "/data").c_str(), 1);
            const std::string sOut = sHome + "/stdout.txt";
            freopen(sOut.c_str(), "w", stdout);
            freopen(sOut.c_str(), "a", stderr);
            std::vector<std::string> aAll = {"bash", std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb",
                                             std::string(QUARN_BIN_DIR) + "/wqTerm", "--nouserinteraction"};
            aAll.insert(aAll.end(), aArgs.begin(), aArgs.end());
            std::vector<char*> argv;
            for (std::string& s : aAll)
                argv.push_back(s.data());
            argv.push_back(nullptr);
            execvp("bash", argv.data());
            _exit(127);
        }
    }
    ~tcRunningProgram()
    {
        kill(-m_nPid, SIGTERM);
        for (int i = 0; i < 50 && waitpid(m_nPid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(-m_nPid, SIGKILL);
        waitpid(m_nPid, nullptr, 0);
    }
    std::string Log() const { return qtest::ReadFile(m_sHome + "/state/wqTerm/wqTerm.log"); }

private:
    std::string m_sHome;
    pid_t m_nPid;
};
}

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
        const std::string sList = qserver::Get(nPort, qserver::RPC("EntryList")).sBody;
        EXPECT_NE(std::string::npos, sList.find("\"succeeded\":\"y\"")) << sList;
        EXPECT_NE(std::string::npos, sList.find("\"backup\"")) << sList;
        const std::string sPage = qserver::Get(nPort, "/?q=backup").sBody;
        EXPECT_NE(std::string::npos, sPage.find("Document name: Sample glossary")) << sPage;
        const std::string sLog = program.Log();
        EXPECT_NE(std::string::npos, sLog.find("SERVERLOG:Started server"));
        EXPECT_NE(std::string::npos, sLog.find("SERVERLOG:METHOD[]:EntryList"));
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
