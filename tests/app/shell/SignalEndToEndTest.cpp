// The real program ends on SIGTERM while a message box waits for the user
// as it does when idle: the box goes first, then the window, and the
// shut-down runs to its end.
#include "vkTestSupport.h"
#include "../../support/vkTestProcess.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

TEST(SignalEndToEnd, SigtermWhileAMessageBoxIsOpenEndsAsWhenIdle)
{
    const std::string sHome = qtest::MakeTempDir("sigterm-modal");
    const std::string sLog = sHome + "/state/wqTerm/wqTerm.log";
    const auto fLog = [&] {
        std::ifstream in(sLog);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    // With no document open, a document command says so in a message box.
    qtest::WriteFile(sHome + "/box.lua", "tPostUICommand(26077)\n");
    pid_t nPid;
    {
        qtest::tcEnvGuard home("HOME", sHome.c_str());
        qtest::tcEnvGuard state("XDG_STATE_HOME", (sHome + "/state").c_str());
        qtest::tcEnvGuard config("XDG_CONFIG_HOME", (sHome + "/config").c_str());
        qtest::tcEnvGuard data("XDG_DATA_HOME", (sHome + "/data").c_str());
        nPid = qtest::SpawnProgram(
            {std::string(QUARN_BIN_DIR) + "/wqTerm", "--runluascript", sHome + "/box.lua"}, "", nullptr);
    }
    ASSERT_GT(nPid, 0);
    const auto tAskedBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
    while (fLog().find("command 26077 needs a document") == std::string::npos &&
           std::chrono::steady_clock::now() < tAskedBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_NE(fLog().find("command 26077 needs a document"), std::string::npos) << fLog();
    // The box is shown right after that line.
    std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(3000)));
    kill(nPid, SIGTERM);
    int nStatus = 0;
    bool bEnded = false;
    const auto tEndBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(15000));
    while (!(bEnded = waitpid(nPid, &nStatus, WNOHANG) == nPid) && std::chrono::steady_clock::now() < tEndBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!bEnded)
    {
        kill(nPid, SIGKILL);
        waitpid(nPid, &nStatus, 0);
        FAIL() << "the program did not end on SIGTERM: " << fLog();
    }
    ASSERT_TRUE(WIFEXITED(nStatus)) << "ended by signal " << (WIFSIGNALED(nStatus) ? WTERMSIG(nStatus) : 0) << "\n"
                                    << fLog();
    EXPECT_EQ(WEXITSTATUS(nStatus), 0);
    const std::string sText = fLog();
    const size_t nEnding = sText.find("Signal 15: ending the open dialogs first");
    ASSERT_NE(nEnding, std::string::npos) << sText;
    const size_t nClosing = sText.find("Signal 15: closing", nEnding);
    EXPECT_NE(nClosing, std::string::npos) << sText;
    EXPECT_NE(sText.find("Log system shutdown.", nClosing), std::string::npos) << sText;
}
