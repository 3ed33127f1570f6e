// The database servers the tests start end with the test process, however
// it ends: a test process killed while its server runs leaves neither the
// server nor its folder behind.
#include "vkMariaDBServer.h"
#include "vkPostgreSQLServer.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace
{
const char* const s_sChildVar = "QUARN_SERVER_GUARD_CHILD";
const char* const s_sReportVar = "QUARN_SERVER_GUARD_REPORT";

// A run of this binary with the variable set is the process to kill: it
// starts the server before any test or thread, reports the server's folder
// and pid, and waits for its end.
void tWriteReport(const std::string& sLines)
{
    const std::string sPath = std::getenv(s_sReportVar);
    {
        std::ofstream f(sPath + ".part");
        f << sLines;
    }
    std::rename((sPath + ".part").c_str(), sPath.c_str());
}

[[maybe_unused]] const bool s_bChild = [] {
    const char* sKind = std::getenv(s_sChildVar);
    if (!sKind || !std::getenv(s_sReportVar))
        return false;
    if (std::string(sKind) == "postgresql")
    {
        auto* p = new qtest::tcPostgreSQLServer; // never destroyed: the process is killed
        if (!p->Start())
            tWriteReport("error " + p->Error() + "\n");
        else
        {
            std::ifstream f(p->Dir() + "/data/postmaster.pid");
            std::string sPid;
            std::getline(f, sPid);
            tWriteReport(p->Dir() + "\n" + sPid + "\n");
        }
    }
    else
    {
        auto* p = new qtest::tcMariaDBServer;
        if (!p->Start())
            tWriteReport("error " + p->Error() + "\n");
        else
            tWriteReport(p->Dir() + "\n" + std::to_string(p->ServerPid()) + "\n");
    }
    for (;;)
        pause();
}();

// Running, and not a zombie that nobody has reaped yet.
bool tProcessAlive(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s;
    if (!std::getline(f, s))
        return false;
    const size_t n = s.rfind(')');
    return n != std::string::npos && n + 2 < s.size() && s[n + 2] != 'Z';
}

struct tsGuardCase
{
    const char* sKind;
    std::string (*fMissing)();
};

class ServerGuard : public ::testing::TestWithParam<tsGuardCase>
{
};

TEST_P(ServerGuard, ServerOfAKilledTestProcessStops)
{
    const tsGuardCase& c = GetParam();
    const std::string sMissing = c.fMissing();
    if (!sMissing.empty())
        GTEST_SKIP() << sMissing;
    const std::string sReport = qtest::MakeTempDir("guard") + "/report";
    pid_t nChild;
    {
        qtest::tcEnvGuard kind(s_sChildVar, c.sKind);
        qtest::tcEnvGuard report(s_sReportVar, sReport.c_str());
        nChild = qtest::SpawnProgram({"/proc/self/exe"}, "", nullptr);
    }
    ASSERT_GT(nChild, 0);
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!std::filesystem::exists(sReport) && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::istringstream in(qtest::ReadFile(sReport));
    std::string sDir, sPid;
    std::getline(in, sDir);
    std::getline(in, sPid);
    kill(nChild, SIGKILL);
    int nStatus = 0;
    waitpid(nChild, &nStatus, 0);
    ASSERT_FALSE(sDir.empty()) << "the server did not start in time";
    ASSERT_NE(sDir.rfind("error", 0), 0u) << sDir;
    const pid_t nServer = static_cast<pid_t>(std::stol(sPid));
    ASSERT_GT(nServer, 0);

    const auto tStopped = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((tProcessAlive(nServer) || std::filesystem::exists(sDir)) && std::chrono::steady_clock::now() < tStopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(tProcessAlive(nServer)) << c.sKind << " server " << nServer << " outlived its test process";
    EXPECT_FALSE(std::filesystem::exists(sDir)) << sDir << " was left behind";
    if (tProcessAlive(nServer))
        kill(nServer, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerGuard,
                         ::testing::Values(tsGuardCase{"postgresql", &qtest::tcPostgreSQLServer::MissingReason},
                                           tsGuardCase{"mariadb", &qtest::tcMariaDBServer::MissingReason}),
                         [](const ::testing::TestParamInfo<tsGuardCase>& i) { return std::string(i.param.sKind); });

// A server stopped in order leaves its guard nothing to do, and the guard
// is gone with it.
TEST(ServerGuardStop, OrderlyStopEndsTheGuard)
{
    if (!qtest::tcPostgreSQLServer::MissingReason().empty())
        GTEST_SKIP() << qtest::tcPostgreSQLServer::MissingReason();
    qtest::tcPostgreSQLServer server;
    ASSERT_TRUE(server.Start()) << server.Error();
    const pid_t nGuard = server.GuardPid();
    const std::string sDir = server.Dir();
    ASSERT_GT(nGuard, 0);
    EXPECT_TRUE(tProcessAlive(nGuard));
    EXPECT_EQ(server.QueryValue("SELECT 1"), "1");
    server.Stop();
    EXPECT_FALSE(tProcessAlive(nGuard));
    EXPECT_FALSE(std::filesystem::exists(sDir));
}
} // namespace
