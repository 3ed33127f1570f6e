// The action tables, their settings and the programmed actions.
#include "vkSelfTestSupport.h"

#include "foundation/vkAppContext.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <numeric>

namespace
{
// Checks the tables of actions the stress tester works with, the options that change them, and the
// list of actions set for a given time. Options act in two ways: the frame and fullscreen switches
// leave records out when the tables are built, whereas the switch of a group such as the filters
// keeps its records and marks them disabled. Options, tables and run state are shared by the whole
// process, so what a test changes has to be put back.
class StressTestTables : public ::testing::Test
{
protected:
    void SetUp() override { qself::tResetStressTests(); }
    // The options go back before the final reset, because tables built while a switch is off lack
    // records. Workers is not among them; the test that changes it restores it.
    void TearDown() override
    {
        for (const wchar_t* s : {L"Maximize", L"Minimize"})
            tGetOptions()->SetBool(L"/StressTest/Tests/Frame", s, true);
        tGetOptions()->SetBool(L"/StressTest/Tests", L"Fullscreen", true);
        tGetOptions()->SetBool(L"/StressTest/Tests/Filters", L"Enable", true);
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/StressTest", L"MaxAttrLen", L"100000");
        qself::tResetStressTests();
    }
};

// The pointer leads into g_aActions and is good only until that table is cleared or rebuilt. It is
// null when no record has the ID.
const tsStressTestAction* tRecord(int nId)
{
    for (const tsStressTestAction& a : g_aActions)
        if (a.id == nId)
            return &a;
    return nullptr;
}
}

// A record's position does not follow from its ID: position 8 holds ID 9, position 12 holds ID 8
// and position 76 holds ID 29. Code that needs a certain action has to search for its ID, as
// tRecord does.
TEST_F(StressTestTables, FullTablesAndTheirOrder)
{
    ASSERT_EQ(g_aActions.size(), 79u);
    int nSum = 0;
    for (const tsStressTestAction& a : g_aActions)
    {
        nSum += a.weight;
        EXPECT_FALSE(a.disabled);
    }
    EXPECT_EQ(nSum, 1056);
    EXPECT_EQ(g_aActions[8].id, 9);
    EXPECT_EQ(g_aActions[12].id, 8);
    EXPECT_EQ(g_aActions[76].id, 29);
    EXPECT_EQ(g_aActions.back().name, L"ADD_TEXT_NODE");
    ASSERT_EQ(g_aMenuCommandActions.size(), 104u);
    EXPECT_EQ(g_aMenuCommandActions.front().id, 5014);
    int nClearAll = 0;
    // Adds 1 for each match. Names are not unique in the menu table: this one stands there ten
    // times, so a name alone does not pick out one record.
    for (const tsStressTestAction& a : g_aMenuCommandActions)
        nClearAll += a.name == L"TAG_ALLSECTIONS_CLEARALLTAGS";
    EXPECT_EQ(nClearAll, 10);
}

TEST_F(StressTestTables, FrameAndFullscreenSwitchesLeaveRecordsOut)
{
    tGetOptions()->SetBool(L"/StressTest/Tests/Frame", L"Maximize", false);
    tGetOptions()->SetBool(L"/StressTest/Tests/Frame", L"Minimize", false);
    tGetOptions()->SetBool(L"/StressTest/Tests", L"Fullscreen", false);
    // The switches are read while the tables are built, so setting them has no effect on the
    // records until this call. The four frame records then go, 79 - 4 = 75, and the menu table
    // shrinks by one to 103.
    tStressTestInitActions();
    EXPECT_EQ(g_aActions.size(), 75u);
    EXPECT_EQ(g_aMenuCommandActions.size(), 103u);
    for (const wchar_t* s : {L"FRAME_MAXIMIZE", L"FRAME_UNMAXIMIZE", L"FRAME_MINIMIZE", L"FRAME_UNMINIMIZE"})
        EXPECT_EQ(tStressTestFindAction(s), -1) << wxString(s);
    // Enabling an id that is not there does nothing.
    tActionEnable(57, false);
    EXPECT_EQ(tRecord(57), nullptr);
}

// One leading MONKEY_ in the name asked for may be surplus, but a missing one is not supplied:
// NEWENTRY is found with and without it, while USERS and SORTBY alone give -1. The comparison
// minds upper and lower case.
TEST_F(StressTestTables, FindAction)
{
    struct
    {
        const wchar_t* sName;
        int nId;
    } aCases[] = {{L"MONKEY_NEWENTRY", 11}, {L"NEWENTRY", 11}, {L"newentry", -1}, {L"MONKEY_USERS", 75},
                  {L"USERS", -1}, {L"MONKEY_MONKEY_SORTBY", 42}, {L"SORTBY", -1}, {L"", -1},
                  {L"CLOSE_APPLICATION", 30}, {L"QUEUE_SCRIPTED", 29}};
    for (const auto& c : aCases)
        EXPECT_EQ(tStressTestFindAction(c.sName), c.nId) << wxString(c.sName);
    g_aActions.clear();
    EXPECT_EQ(tStressTestFindAction(L"NEWENTRY"), -1);
}

TEST_F(StressTestTables, ApplyEnablesGroupsAndClampsMaxAttrLen)
{
    tGetOptions()->SetBool(L"/StressTest/Tests/Filters", L"Enable", false);
    const std::string sLog = qtest::tCaptureStdout([] { tStressTestOptions_Apply(); });
    // IDs 31 to 40 are the whole filter group; 41 is checked next because it lies just outside and
    // has to stay enabled.
    for (int nId = 31; nId <= 40; ++nId)
        EXPECT_TRUE(tRecord(nId)->disabled) << nId;
    EXPECT_FALSE(tRecord(41)->disabled);
    EXPECT_NE(sLog.find("tActionEnable(FILTER_UNAPPLY,OFF)"), std::string::npos);
    // A disabled record still answers to its name.
    EXPECT_EQ(tStressTestFindAction(L"FILTER_UNAPPLY"), 36);

    // Values are held between 100 and 1000000000: 50 rises to 100 and 2000000000 falls to the
    // upper limit. A negative value such as -5 also gives the upper limit and not the lower one.
    struct
    {
        const wchar_t* sValue;
        int nExpected;
    } aCases[] = {{L"50", 100}, {L"100", 100}, {L"5000", 5000}, {L"2000000000", 1000000000}, {L"-5", 1000000000}};
    for (const auto& c : aCases)
    {
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/StressTest", L"MaxAttrLen", c.sValue);
        tStressTestOptions_Apply();
        EXPECT_EQ(g_Monkey.m_nMaxAttrLen, c.nExpected) << wxString(c.sValue);
    }
}

// The list is sorted by time, and equal times keep the order in which they were added. Added at
// 500, 500, 100 and 0, the actions end up as 30, 27, 11, 13, with the first of the two at 500
// still ahead of the second. An unknown name is logged and adds nothing.
TEST_F(StressTestTables, ProgrammedActionsKeepTheirOrder)
{
    tStressTests_AddProgrammedAction(500, L"NEWENTRY", L"a");
    tStressTests_AddProgrammedAction(500, L"DELETEENTRY", L"b");
    tStressTests_AddProgrammedAction(100, L"SAVE", L"c");
    tStressTests_AddProgrammedAction(0, L"MONKEY_CLOSE_APPLICATION", L"");
    const std::string sLog =
        qtest::tCaptureStdout([] { tStressTests_AddProgrammedAction(10, L"NO_SUCH_ACTION", L""); });
    ASSERT_EQ(g_aProgrammedActions.size(), 4u);
    EXPECT_EQ(g_aProgrammedActions[0].id, 30);
    EXPECT_EQ(g_aProgrammedActions[1].id, 27);
    EXPECT_EQ(g_aProgrammedActions[2].id, 11);
    EXPECT_EQ(g_aProgrammedActions[2].argument, L"a");
    EXPECT_EQ(g_aProgrammedActions[3].id, 13);
    EXPECT_NE(sLog.find("ERROR:Unknown action specified (NO_SUCH_ACTION)"), std::string::npos) << sLog;

    // The script replaces the list: the actions left over from above are gone, and its eight
    // entries all have time 0, so only their order in the list separates them.
    tQueueScriptedActions();
    std::vector<int> anIds;
    for (const tsProgrammedAction& a : g_aProgrammedActions)
    {
        anIds.push_back(a.id);
        EXPECT_EQ(a.atMs, 0u);
    }
    EXPECT_EQ(anIds, (std::vector<int>{11, 13, 11, 13, 11, 13, 13, 11}));
}

TEST_F(StressTestTables, StatusLineWithoutADocument)
{
    ASSERT_EQ(g_App.GetCurrentDoc(), nullptr);
    g_nStressTestTicks = 7;
    g_sLastMonkeyAction = "SAVE";
    const std::wstring s = tStressTestGetStatusLine();
    // Searching backwards from position 0 makes this a test for the beginning of the line.
    EXPECT_EQ(s.rfind(L"|7 runtime 0 00:", 0), 0u) << s;
    EXPECT_EQ(s.find(L"|entries="), std::wstring::npos) << s;
    EXPECT_NE(s.find(L"|threads=0|lastaction["), std::wstring::npos) << s;
    EXPECT_EQ(s.substr(s.size() - 5), L"]SAVE") << s;
    // 90061000 ms are 90061 s, that is 86400 + 3600 + 60 + 1: one day, one hour, one minute and
    // one second.
    EXPECT_EQ(tStressTestFormatRunTime(90061000ULL, true), L" RUNTIME 1d 01:01:01");
}

// Walks through stop, start, start, stop. A stop with no run going logs its name but no summary,
// and a start during a run must not raise the run counter again.
TEST_F(StressTestTables, StartTwiceCountsOneRunAndStopSummarises)
{
    // With no workers the run starts no threads, so the thread list can be expected to be empty.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/StressTest", L"Workers", L"0");
    g_bStressTestsEnabled = true;
    // The counter may already stand above zero from other tests, so only the difference is
    // checked.
    const int nRuns = g_nStressTestRuns;
    std::string sLog = qtest::tCaptureStdout([] { tStressTestsStop(); });
    EXPECT_NE(sLog.find("tStressTestsStop"), std::string::npos);
    EXPECT_EQ(sLog.find("NUMTICKS"), std::string::npos);
    qtest::tCaptureStdout([] {
        tStressTestsStart();
        tStressTestsStart();
    });
    EXPECT_EQ(g_nStressTestRuns, nRuns + 1);
    EXPECT_TRUE(g_bStressTestsRunning);
    EXPECT_TRUE(g_App.GetNoUserInteraction());
    EXPECT_TRUE(g_aStressTestThreads.empty());
    ASSERT_FALSE(g_sStressTestExportPath.empty());
    EXPECT_NE(g_sStressTestExportPath.find(L"_wqStressTestExport_"), std::wstring::npos);
    EXPECT_TRUE(wxDirExists(g_sStressTestExportPath));
    g_nStressTestTicks = 3;
    sLog = qtest::tCaptureStdout([] { tStressTestsStop(); });
    // The last digit of the seconds is left open, so the run may take up to nine seconds.
    EXPECT_NE(sLog.find("|NUMTICKS=3 RUNTIME 0d 00:00:0"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("|-----------------------------------"), std::string::npos) << sLog;
    EXPECT_FALSE(g_bStressTestsRunning);
    EXPECT_FALSE(g_App.GetNoUserInteraction());
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/StressTest", L"Workers", L"-1");
}

// The weight set by a configuration line has to hold after the options are applied again. ID 11 is
// at position 10 of the full table.
TEST_F(StressTestTables, ConfiguredWeightsOutliveARebuild)
{
    tStressTestApplyConfigLine(L"actionweight=NEWENTRY,0");
    tStressTestOptions_Apply();
    EXPECT_EQ(g_aActions[10].id, 11);
    EXPECT_EQ(g_aActions[10].weight, 0);
}
