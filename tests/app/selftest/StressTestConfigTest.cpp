// The stress tester's configuration file: which lines count and what each
// key changes.
#include "vkSelfTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include "foundation/vkUtils.h"

#include <cstdlib>
#include <functional>

namespace
{
// Applies single configuration lines and whole files and reads the outcome back from the stress
// tester's global settings. Each row of the table test gives a line, whether it should be accepted
// as a setting line, and a check of the setting it changes or leaves alone. As the settings belong
// to the whole process, the fixture resets them around each test. The other tests look at the
// random seed, the log and a start with or without a file.
int tWeight(int nId)
{
    for (const tsStressTestAction& a : g_aActions)
        if (a.id == nId)
            return a.weight;
    // Cannot be mistaken for a configured weight, because a negative one is stored as 0, as the
    // row with -3 shows.
    return -100;
}

class StressTestConfig : public ::testing::Test
{
protected:
    void SetUp() override { qself::tResetStressTests(); }
    void TearDown() override { qself::tResetStressTests(); }
};
}

// The return value and the effect are judged apart. A line with an unknown key or an unusable
// value still returns true and changes nothing; false is for comments, empty lines and lines
// without an equals sign.
TEST_F(StressTestConfig, LinesAsATable)
{
    struct tsCase
    {
        const char* sWhat;
        std::wstring sLine;
        bool bUsed;
        // A function and not a value, because the setting has to be read after the line was
        // applied.
        std::function<bool()> fCheck;
    };
    // Rows that expect Admin, 100, 32 or 5 expect the value that holds after a reset. The line is
    // split at its first equals sign, so password=a=b=c yields a=b=c, and a speed counts only as a
    // whole number from 0 to 100.
    const tsCase aCases[] = {
        {"comment with =", L"#username=Bob", false, [] { return g_sMonkeyUsername == L"Admin"; }},
        {"no =", L"username Bob", false, [] { return g_sMonkeyUsername == L"Admin"; }},
        {"empty", L"", false, [] { return g_sMonkeyUsername == L"Admin"; }},
        {"key case and white space", L"  USERNAME =  Bob  ", true, [] { return g_sMonkeyUsername == L"Bob"; }},
        {"user alias", L"user=Carol", true, [] { return g_sMonkeyUsername == L"Carol"; }},
        {"= inside the value", L"password=a=b=c", true, [] { return g_sMonkeyPassword == L"a=b=c"; }},
        {"pass alias", L"Pass=x", true, [] { return g_sMonkeyPassword == L"x"; }},
        {"datasource", L"datasource=/tmp/x.wqdict", true, [] { return g_sMonkeyDatasource == L"/tmp/x.wqdict"; }},
        {"unknown key", L"colour=red", true, [] { return g_sMonkeyUsername == L"Admin"; }},
        {"speed 101 ignored", L"speedpercent=101", true, [] { return g_nStressTestSpeedPercent == 100; }},
        {"speed -1 ignored", L"speedpercent=-1", true, [] { return g_nStressTestSpeedPercent == 100; }},
        {"speed not a number", L"speedpercent=5x", true, [] { return g_nStressTestSpeedPercent == 100; }},
        {"speed 0", L"speedpercent=0", true, [] { return g_nStressTestSpeedPercent == 0; }},
        {"speed 42", L"speedpercent = 42", true, [] { return g_nStressTestSpeedPercent == 42; }},
        {"weight by name", L"actionweight=NEWENTRY,0", true, [] { return tWeight(11) == 0; }},
        {"weight by MONKEY_ name", L"actionweight=MONKEY_NEWENTRY,7", true, [] { return tWeight(11) == 7; }},
        {"weight by id", L"actionweight=13,99", true, [] { return tWeight(13) == 99; }},
        {"weight -3 gives 0", L"actionweight=11,-3", true, [] { return tWeight(11) == 0; }},
        {"weight not a number", L"actionweight=11,many", true, [] { return tWeight(11) == 32; }},
        {"action 0 is a name, unknown", L"actionweight=0,9", true, [] { return tWeight(0) == 5; }},
        {"id with trailing text", L"actionweight=11x,9", true, [] { return tWeight(11) == 32; }},
        {"lower-case name unknown", L"actionweight=newentry,9", true, [] { return tWeight(11) == 32; }},
        {"no comma", L"actionweight=11", true, [] { return tWeight(11) == 32; }},
    };
    for (const tsCase& c : aCases)
    {
        // Without a reset for each row, action 11 would keep the 0 from the row with -3, and the
        // next row, which expects 32, would fail.
        qself::tResetStressTests();
        EXPECT_EQ(tStressTestApplyConfigLine(c.sLine), c.bUsed) << c.sWhat;
        EXPECT_TRUE(c.fCheck()) << c.sWhat;
    }
}

// A seed shows only in the numbers drawn after it, so the test seeds again with the same value and
// compares the first draw. Nothing else may call std::rand in between.
TEST_F(StressTestConfig, SrandReseedsAndIsLogged)
{
    const std::string sLog = qtest::tCaptureStdout([] { tStressTestApplyConfigLine(L"srand=1234"); });
    const int a = std::rand();
    std::srand(1234);
    EXPECT_EQ(a, std::rand());
    EXPECT_NE(sLog.find("InitStressTestSystem: Random Seed OVERRIDE: 1234"), std::string::npos) << sLog;
    // Seeding with 99 on both sides shows that the unreadable value is skipped: had it reseeded
    // the generator with some other number, b would not be expected to match.
    std::srand(99);
    tStressTestApplyConfigLine(L"srand=twelve");
    const int b = std::rand();
    std::srand(99);
    EXPECT_EQ(b, std::rand());
}

// The log may name the key, which tells a maintainer that the line was read, but must not contain
// its value.
TEST_F(StressTestConfig, PasswordStaysOutOfTheLog)
{
    const std::string sLog = qtest::tCaptureStdout([] { tStressTestApplyConfigLine(L"password=s3cr3t"); });
    EXPECT_EQ(sLog.find("s3cr3t"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("MONKEY CONFIG: password="), std::string::npos) << sLog;
}

TEST_F(StressTestConfig, FileEnablesAndUsesTheLastLineWithoutLineBreak)
{
    const std::string sDir = qtest::MakeTempDir("monkeycfg");
    const std::string sPath = sDir + "/Monkey.txt";
    // Three line endings in one file: CR LF after the comment, a bare LF after the speed, and none
    // after the user name, which still has to be applied.
    qtest::WriteFile(sPath, "# test\r\nspeedpercent=50\nusername=Zed");
    const std::string sLog = qtest::tCaptureStdout([&] { InitStressTestSystem(tFromUTF8(sPath), false); });
    EXPECT_TRUE(g_bStressTestsEnabled);
    EXPECT_EQ(g_nStressTestSpeedPercent, 50);
    EXPECT_EQ(g_sMonkeyUsername, L"Zed");
    EXPECT_NE(sLog.find("Enabling"), std::string::npos);
    EXPECT_NE(sLog.find("InitStressTestSystem: Random Seed Used:"), std::string::npos);
    EXPECT_EQ(g_Monkey.m_asCommands.size(), 45u);
    EXPECT_EQ(g_Monkey.m_asCommands.back(), L"FILTER_PARSEERRORTYPE:26");
}

// The second argument forces the mode. Without it a missing file leaves the mode off and prints no
// StressTests[ line; with it the mode comes on although there is no file, and the action table is
// filled. The unforced call has to come first, while the mode is still off.
TEST_F(StressTestConfig, MissingFileLeavesTheModeOffUnlessForced)
{
    const std::string sLog =
        qtest::tCaptureStdout([] { InitStressTestSystem(L"/nonexistent/Monkey.txt", false); });
    EXPECT_FALSE(g_bStressTestsEnabled);
    EXPECT_EQ(sLog.find("StressTests["), std::string::npos);
    InitStressTestSystem(L"/nonexistent/Monkey.txt", true);
    EXPECT_TRUE(g_bStressTestsEnabled);
    EXPECT_EQ(g_aActions.size(), 79u);
}
