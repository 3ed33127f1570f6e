// The real program ends on SIGTERM while a dialog waits for the user as it
// does when idle: the dialog goes first, then the window, and the shut-down
// runs to its end.
#include "vkTestSupport.h"
#include "../../support/vkTestProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
// The program started with a script in a home of its own; the test waits
// for its log to say the dialog is up, then ends it as the system does.
class SignalEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sHome = qtest::MakeTempDir("sigterm-modal");
        m_sLog = m_sHome + "/state/wqTerm/wqTerm.log";
    }

    void TearDown() override
    {
        if (m_nPid > 0 && !m_bEnded)
        {
            kill(m_nPid, SIGKILL);
            waitpid(m_nPid, nullptr, 0);
        }
    }

    std::string Log() const
    {
        std::ifstream in(m_sLog);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void Start(const std::string& sScript)
    {
        qtest::WriteFile(m_sHome + "/start.lua", sScript);
        qtest::tcEnvGuard home("HOME", m_sHome.c_str());
        qtest::tcEnvGuard state("XDG_STATE_HOME", (m_sHome + "/state").c_str());
        qtest::tcEnvGuard config("XDG_CONFIG_HOME", (m_sHome + "/config").c_str());
        qtest::tcEnvGuard data("XDG_DATA_HOME", (m_sHome + "/data").c_str());
        m_nPid = qtest::SpawnProgram(
            {std::string(QUARN_BIN_DIR) + "/wqTerm", "--runluascript", m_sHome + "/start.lua"}, "", nullptr);
        ASSERT_GT(m_nPid, 0);
    }

    // Waits for the line that comes right before the dialog is shown, and
    // a while longer for the dialog itself.
    void WaitForDialogAfter(const std::string& sLine)
    {
        const auto tBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
        while (Log().find(sLine) == std::string::npos && std::chrono::steady_clock::now() < tBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_NE(Log().find(sLine), std::string::npos) << Log();
        std::this_thread::sleep_for(std::chrono::milliseconds(qtest::ScaledMs(3000)));
    }

    // SIGTERM, then the program must end by itself, normally and with 0.
    void TerminateAndExpectANormalEnd()
    {
        kill(m_nPid, SIGTERM);
        int nStatus = 0;
        const auto tBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(15000));
        while (!(m_bEnded = waitpid(m_nPid, &nStatus, WNOHANG) == m_nPid) && std::chrono::steady_clock::now() < tBy)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(m_bEnded) << "the program did not end on SIGTERM: " << Log();
        ASSERT_TRUE(WIFEXITED(nStatus)) << "ended by signal " << (WIFSIGNALED(nStatus) ? WTERMSIG(nStatus) : 0)
                                        << "\n"
                                        << Log();
        EXPECT_EQ(WEXITSTATUS(nStatus), 0);
        const std::string sText = Log();
        EXPECT_EQ(sText.find("FATAL EXCEPTION"), std::string::npos) << sText;
        const size_t nEnding = sText.find("Signal 15: ending the open dialogs first");
        ASSERT_NE(nEnding, std::string::npos) << sText;
        const size_t nClosing = sText.find("Signal 15: closing\n", nEnding);
        EXPECT_NE(nClosing, std::string::npos) << sText;
        EXPECT_NE(sText.find("Log system shutdown.", nClosing), std::string::npos) << sText;
    }

    std::string m_sHome;
    std::string m_sLog;
    pid_t m_nPid = -1;
    bool m_bEnded = false;
};
} // namespace

TEST_F(SignalEndToEnd, SigtermWhileAMessageBoxIsOpenEndsAsWhenIdle)
{
    // With no document open, a document command says so in a message box.
    Start("tPostUICommand(26077)\n");
    WaitForDialogAfter("command 26077 needs a document");
    TerminateAndExpectANormalEnd();
}

// The import's options are asked in the middle of the open, with the main
// window's load under way below the dialog: the window must outlive that
// load, and nothing unsaved is there to keep.
TEST_F(SignalEndToEnd, SigtermWhileTheOptionsOfAnOpenAreAskedEndsAsWhenIdle)
{
    const std::string sFile = m_sHome + "/terms.tbx";
    qtest::WriteFile(sFile, qtest::ReadFile(std::string(QUARN_TEST_DATA_DIR) + "/tbx/omegat-sampleTBXfile.tbx"));
    ASSERT_EQ(::mkdir((m_sHome + "/config").c_str(), 0700), 0);
    qtest::WriteFile(m_sHome + "/config/wqTerm.conf", "[RecentDocuments]\nDocument0=TBXImporter|" + sFile + "\n");
    // The first recent document, as chosen from the File menu.
    Start("tPostUICommand(26014)\n");
    WaitForDialogAfter("Create_IO");
    TerminateAndExpectANormalEnd();
    const std::string sText = Log();
    EXPECT_EQ(sText.find("unsaved changes of"), std::string::npos) << sText;
    EXPECT_EQ(sText.find("could not be written to a recovery copy"), std::string::npos) << sText;
}
