// Starts the real program the way a user or a script does and reads its log.
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace
{
int tRunProgram(const std::string& sHome, const std::string& sArgs)
{
    // The single quotes let the paths hold spaces, but a home path with a single quote in it would
    // break the command. sArgs stays unquoted so that the shell splits it into separate arguments.
    std::string sCmd = "env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' '" +
                       std::string(QUARN_BIN_DIR) + "/wqTerm' " + sArgs + " > '" + sHome +
                       "/stdout.txt' 2>&1";
    int nStatus = std::system(sCmd.c_str());
    // Gives -1 when there is no normal exit status, which no real exit code (0 to 255) can equal.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}
}

TEST(Startup, AutoExitWritesTheLogBannerAndExitsZero)
{
    std::string sHome = qtest::MakeTempDir("wqterm-home");
    ASSERT_EQ(tRunProgram(sHome, "--nouserinteraction --autoexit"), 0);

    std::string sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
    ASSERT_FALSE(sLog.empty());
    // First two lines: prefix "YYYYMMDD HH:MM:SS|" then the text.
    size_t nEnd1 = sLog.find('\n');
    ASSERT_NE(nEnd1, std::string::npos);
    std::string sLine1 = sLog.substr(0, nEnd1);
    // The prefix is 8 date characters, a space, 8 time characters and the bar, 18 in all, so the
    // text starts at index 18. Stopping here on a shorter line also keeps substr(18) below from
    // throwing.
    ASSERT_GE(sLine1.size(), 18u);
    EXPECT_EQ(sLine1[8], ' ');
    EXPECT_EQ(sLine1[17], '|');
    EXPECT_EQ(sLine1.substr(18), "Log system started.");
    size_t nEnd2 = sLog.find('\n', nEnd1 + 1);
    std::string sLine2 = sLog.substr(nEnd1 + 1, nEnd2 - nEnd1 - 1);
    EXPECT_EQ(sLine2.substr(18, 23), "Quarn build date/time: ");
    EXPECT_NE(sLog.find("Log system shutdown."), std::string::npos);
}
