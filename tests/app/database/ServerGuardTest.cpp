// The database servers the tests start end with the test process, however
// it ends: a test process killed while its server runs leaves neither the
// server nor its folder behind.
#include "vkMariaDBServer.h"
#include "vkPostgreSQLServer.h"
#include "vkTestProcess.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    // Run as a test of its own, inside the test main.
    if (std::string(sKind) == "postgresql-initdb")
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

// The child killed while the cluster is made: a test as the program's tests
// run, with its own temporary folder, stopped inside initdb.
TEST(ServerGuardChild, MakesAClusterUntilKilled)
{
    const char* sKind = std::getenv(s_sChildVar);
    if (!sKind || std::string(sKind) != "postgresql-initdb" || !std::getenv(s_sReportVar))
        GTEST_SKIP() << "only run by the guard's test";
    const std::string sRoot = std::filesystem::path(qtest::MakeTempDir("guard-child")).parent_path().string();
    auto* p = new qtest::tcPostgreSQLServer; // never destroyed: the process is killed
    p->fBeforeInitdb = [p, sRoot] { tWriteReport(p->Dir() + "\n0\n" + sRoot + "\n"); };
    p->Start();
    for (;;)
        pause();
}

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
    // Killed once the server runs, or while its cluster is made.
    bool bServerRuns;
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
        // The child runs its one test, not a shard of the parent's run.
        qtest::tcEnvGuard shards("GTEST_TOTAL_SHARDS", nullptr);
        qtest::tcEnvGuard shard("GTEST_SHARD_INDEX", nullptr);
        qtest::tcEnvGuard status("GTEST_SHARD_STATUS_FILE", nullptr);
        // What is checked is that the child's folders go with it; kept for a
        // look, they would stay by request.
        qtest::tcEnvGuard keep("QUARN_KEEP_TEST_FILES", nullptr);
        nChild = c.bServerRuns ? qtest::SpawnProgram({"/proc/self/exe"}, "", nullptr)
                               : qtest::SpawnProgram({"/proc/self/exe", "--gtest_filter=ServerGuardChild.*"}, "",
                                                     nullptr);
    }
    ASSERT_GT(nChild, 0);
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(90000));
    while (!std::filesystem::exists(sReport) && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::istringstream in(qtest::ReadFile(sReport));
    std::string sDir, sPid, sRoot;
    std::getline(in, sDir);
    std::getline(in, sPid);
    std::getline(in, sRoot);
    // Inside initdb: the cluster's folder is being filled.
    while (!c.bServerRuns && !sDir.empty() && !std::filesystem::exists(sDir + "/data/base") &&
           std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(nChild, SIGKILL);
    int nStatus = 0;
    waitpid(nChild, &nStatus, 0);
    ASSERT_FALSE(sDir.empty()) << "the server did not start in time";
    ASSERT_NE(sDir.rfind("error", 0), 0u) << sDir;
    const pid_t nServer = static_cast<pid_t>(std::stol(sPid));
    ASSERT_EQ(nServer > 0, c.bServerRuns);
    if (!c.bServerRuns)
    {
        ASSERT_NE(sRoot.find("quarn-test-"), std::string::npos) << sRoot;
    }

    // The server's number, while it is still the server's (its folder on
    // its command line).
    auto fAlive = [&] { return tProcessAlive(nServer) && qtest::ProcessRunsWith(nServer, sDir); };
    auto fLeft = [&] { return std::filesystem::exists(sDir) || (!sRoot.empty() && std::filesystem::exists(sRoot)); };
    const auto tStopped = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
    while ((fAlive() || fLeft()) && std::chrono::steady_clock::now() < tStopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // An initdb that outlived the test may write once more after the
    // first removal; the folder stays gone after the second.
    if (!c.bServerRuns)
        std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_FALSE(fAlive()) << c.sKind << " server " << nServer << " outlived its test process";
    EXPECT_FALSE(std::filesystem::exists(sDir)) << sDir << " was left behind";
    if (!sRoot.empty())
    {
        EXPECT_FALSE(std::filesystem::exists(sRoot)) << sRoot << " was left behind";
    }
    if (fAlive())
        kill(nServer, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerGuard,
                         ::testing::Values(tsGuardCase{"postgresql", &qtest::tcPostgreSQLServer::MissingReason, true},
                                           tsGuardCase{"postgresql-initdb", &qtest::tcPostgreSQLServer::MissingReason,
                                                       false},
                                           tsGuardCase{"mariadb", &qtest::tcMariaDBServer::MissingReason, true}),
                         [](const ::testing::TestParamInfo<tsGuardCase>& i) {
                             std::string s = i.param.sKind;
                             std::replace(s.begin(), s.end(), '-', '_');
                             return s;
                         });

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
