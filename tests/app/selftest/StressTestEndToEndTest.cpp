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
    const qself::tsStressRun r = qself::tRunStressProgram(
        "monkey-e2e", "# seeded section run\nsrand=4242\nspeedpercent=100\n",
        {"4,8", "5,3", "6,5", "7,5", "8,5", "11,32", "12,32", "3,8", "9,6", "10,7"},
        qself::tProgrammedAction(20000, "CLOSE_APPLICATION"));
    if (!r.bSample)
        GTEST_SKIP() << "the build made no sample termbase";
    const int nExit = r.nExit;
    const std::string& sLog = r.sLog;
    const std::string& sOut = r.sOut;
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
