// The real program started in stress-test mode on a copy of the sample
// termbase: a seeded run of section actions without workers that a
// programmed close ends.
#include "vkSelfTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

TEST(StressTestEndToEnd, SeededSectionRunEndsByItsProgrammedClose)
{
    const std::string sSample = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
    if (qtest::ReadFile(sSample).empty())
        GTEST_SKIP() << "the build made no sample termbase";
    const std::string sHome = qtest::MakeTempDir("monkey-e2e");
    const std::string sDoc = sHome + "/glossary.wqdict";
    qtest::WriteFile(sDoc, qtest::ReadFile(sSample));
    std::string sConfig = "# seeded section run\nsrand=4242\nspeedpercent=100\n";
    for (int nId = 0; nId <= 78; ++nId)
        sConfig += "actionweight=" + std::to_string(nId) + ",0\n";
    // Action part "0" is read as a name; id 0 is switched off by name.
    sConfig += "actionweight=LOADALL,0\n";
    for (const char* s : {"4,8", "5,3", "6,5", "7,5", "8,5", "11,32", "12,32", "3,8", "9,6", "10,7"})
        sConfig += std::string("actionweight=") + s + "\n";
    qtest::WriteFile(sHome + "/Monkey.txt", sConfig);
    std::system(("mkdir -p '" + sHome + "/config'").c_str());
    qtest::WriteFile(sHome + "/config/wqTerm.conf", "[StressTest]\nWorkers=0\n");
    qtest::WriteFile(sHome + "/close.lua", "tStressTests_AddProgrammedAction(20000, \"CLOSE_APPLICATION\", \"\")\n");

    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    const std::string sCmd = "cd '" + sHome + "' && env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome +
                             "/state' XDG_CONFIG_HOME='" + sHome + "/config' XDG_DATA_HOME='" + sHome +
                             "/data' timeout 240 bash '" + sWithXvfb + "' '" + std::string(QUARN_BIN_DIR) +
                             "/wqTerm' --nouserinteraction --stresstestenable 1 --stressteststart 1 "
                             "--stresstestconfig '" + sHome + "/Monkey.txt' --runluascript '" + sHome +
                             "/close.lua' '" + sDoc + "' > '" + sHome + "/stdout.txt' 2>&1";
    const int nStatus = std::system(sCmd.c_str());
    const int nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    const std::string sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
    const std::string sOut = qtest::ReadFile(sHome + "/stdout.txt");
    EXPECT_EQ(nExit, 0) << sOut.substr(sOut.size() > 3000 ? sOut.size() - 3000 : 0);
    EXPECT_NE(sLog.find("InitStressTestSystem: Random Seed OVERRIDE: 4242"), std::string::npos);
    EXPECT_NE(sLog.find("StressTests["), std::string::npos);
    EXPECT_GT(qself::tCount(sLog, "DO:"), 10) << sLog.substr(0, 3000);
    EXPECT_NE(sLog.find("DO:CLOSE_APPLICATION"), std::string::npos);
    EXPECT_EQ(sLog.find("REFCACHECHECKFAIL:"), std::string::npos);
    EXPECT_NE(sLog.find("|NUMTICKS="), std::string::npos);
    EXPECT_NE(sLog.find("][threads=0]"), std::string::npos);
    EXPECT_EQ(sLog.find("THREADSTART"), std::string::npos);
    // Only section actions and the programmed close were drawn.
    for (const char* s : {"DO:SAVE", "DO:MONKEY_MENUCOMMAND", "DO:ADD_TEXT_NODE", "DO:LOADALL"})
        EXPECT_EQ(sLog.find(s), std::string::npos) << s;
}
