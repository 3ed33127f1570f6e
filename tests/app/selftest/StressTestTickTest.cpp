// The application tester's tick behind a clock and a scripted draw.
#include "vkSelfTestSupport.h"

#include "model/vkDocument.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
// Draws come from a list (0 when it runs out); actions and checks are only
// recorded; a document may be faked by any non-null pointer, since nothing
// here touches it.
class tcScriptedEnv : public tiStressTestTickEnv
{
public:
    int Rand() override
    {
        // A test scripts just the draws it cares about; later ones read as 0, which the weighted
        // pick turns into r 1, the start of the shares.
        if (aDraws.empty())
            return 0;
        const int n = aDraws.front();
        aDraws.pop_front();
        return n;
    }
    int IdleMs() override { return 5; }
    uint64_t RunTimeMs() override { return nRunTimeMs; }
    long WaitElapsedMs() override { return nWaitElapsedMs; }
    // Keeps the log flag of each call, so the size counts the thread passes and the last element
    // tells whether the latest one was to log.
    void RunThreadTests(bool bLog) override { anThreadTests.push_back(bLog); }
    tcDocument* CurrentDoc() override { return pDoc; }
    void NoDocument() override { ++nNoDocument; }
    void Perform(int nId) override
    {
        // The id goes in before fDuring runs, and fDuring runs while the outer tick is still
        // inside its action. That is how a test gets a second tick to start within the first.
        anPerformed.push_back(nId);
        if (fDuring)
            fDuring();
    }
    void Checks(tcDocument*) override { ++nChecks; }
    void ShowStatus(const std::string& s) override { sStatus = s; }
    bool ScriptRunning() override { return bScriptRunning; }

    std::deque<int> aDraws;
    uint64_t nRunTimeMs = 0;
    long nWaitElapsedMs = 0;
    std::vector<bool> anThreadTests;
    tcDocument* pDoc = reinterpret_cast<tcDocument*>(0x10);
    int nNoDocument = 0;
    std::vector<int> anPerformed;
    std::function<void()> fDuring;
    int nChecks = 0;
    std::string sStatus;
    bool bScriptRunning = false;
};

class tcCountingTester : public tcStressTest
{
public:
    explicit tcCountingTester(int nStopAfter) : m_nStopAfter(nStopAfter) {}
    // Gives 0 until call m_nStopAfter, then -1, the result that takes a tester off the stack. With
    // 2, the first call counts to 1 and gives 0, the second counts to 2 and gives -1.
    int Tick() override { return ++m_nTicks >= m_nStopAfter ? -1 : 0; }
    int m_nTicks = 0;
    int m_nStopAfter;
};

class StressTestTick_ : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tester's state is global and outlives a fixture, so it is reset here as well as in
        // TearDown. The running flag has to follow the reset, which clears it; without the flag a
        // tick does nothing.
        qself::tResetStressTests();
        g_bStressTestsRunning = true;
    }
    void TearDown() override { qself::tResetStressTests(); }
    // One tick; its log.
    std::string Tick(tcScriptedEnv& env)
    {
        return qtest::tCaptureStdout([&] { StressTestTickWith(env); });
    }
};

std::vector<tsStressTestAction> tRecords(std::initializer_list<tsStressTestAction> a) { return a; }
}

TEST_F(StressTestTick_, WeightedPickHandsADisabledShareOnAndNeverDividesByZero)
{
    struct tsCase
    {
        const char* sWhat;
        std::vector<tsStressTestAction> aRecords;
        int nDraw;
        int nExpected;
    };
    // With weights 4 and 6, r 1 to 4 belong to id 1 and r 5 to 10 to id 2, so draw 3 (r 4) is the
    // last one for id 1. Draw 10 wraps: 10 % 10 is 0, r 1, id 1 again. A disabled weight does not
    // count towards the total: in the "total 0" row the 3 of B is left out, and -1 stands for no
    // action.
    const tsCase aCases[] = {
        // total 10: draw 0 gives r 1 (first), draw 9 gives r 10 (second).
        {"first", tRecords({{1, L"A", 4, false}, {2, L"B", 6, false}}), 0, 1},
        {"last of first", tRecords({{1, L"A", 4, false}, {2, L"B", 6, false}}), 3, 1},
        {"second", tRecords({{1, L"A", 4, false}, {2, L"B", 6, false}}), 9, 2},
        {"wraps by modulo", tRecords({{1, L"A", 4, false}, {2, L"B", 6, false}}), 10, 1},
        {"disabled share moves on", tRecords({{1, L"A", 4, true}, {2, L"B", 6, false}}), 0, 2},
        {"weight 0 passed over", tRecords({{1, L"A", 0, false}, {2, L"B", 6, false}}), 5, 2},
        {"total 0", tRecords({{1, L"A", 0, false}, {2, L"B", 3, true}}), 5, -1},
        {"empty", tRecords({}), 5, -1},
    };
    for (const tsCase& c : aCases)
    {
        tcScriptedEnv env;
        env.aDraws = {c.nDraw};
        EXPECT_EQ(tStressTestPickAction(c.aRecords, env), c.nExpected) << c.sWhat;
    }
}

TEST_F(StressTestTick_, PauseAndIdleLogNothing)
{
    tcScriptedEnv env;
    g_nStressTestPause = 1;
    EXPECT_EQ(Tick(env), "");
    // The pause is lifted before the run is switched off, so that either condition is shown to
    // stop a tick by itself.
    g_nStressTestPause = 0;
    g_bStressTestsRunning = false;
    EXPECT_EQ(Tick(env), "");
    EXPECT_TRUE(env.anThreadTests.empty());
}

TEST_F(StressTestTick_, ATickInsideAPageScriptWaitsForTheScriptsEnd)
{
    // A single record of weight 1 makes the total 1, so whatever the pick draws, it lands on id 5.
    g_aActions = tRecords({{5, "FIVE", 1, false}});
    tcScriptedEnv env;
    env.bScriptRunning = true;
    env.aDraws = {50, 0, 0};
    EXPECT_EQ(Tick(env), "");
    EXPECT_TRUE(env.anPerformed.empty());
    // The wait comes before the thread tests too, not just before the action.
    EXPECT_TRUE(env.anThreadTests.empty());
    env.bScriptRunning = false;
    const std::string sLog = Tick(env);
    EXPECT_NE(sLog.find("DO:FIVE"), std::string::npos) << sLog;
    EXPECT_EQ(env.anPerformed, std::vector<int>{5});
}

TEST_F(StressTestTick_, SpeedZeroSkipsEveryAction)
{
    g_nStressTestSpeedPercent = 0;
    tcScriptedEnv env;
    for (int i = 0; i < 5; ++i)
    {
        // The list is refilled for every tick because a tick uses its draws up. Speed draw 0 lets
        // an action through at 100 percent, but must not at 0 percent.
        env.aDraws = {50, 0, 0};
        const std::string sLog = Tick(env);
        EXPECT_EQ(sLog.find("DO:"), std::string::npos) << sLog;
    }
    // A tick skipped for speed is not counted, yet its thread tests have run, hence five passes
    // against a count of 0.
    EXPECT_EQ(g_nStressTestTicks, 0);
    EXPECT_TRUE(env.anPerformed.empty());
    EXPECT_EQ(env.anThreadTests.size(), 5u);
}

TEST_F(StressTestTick_, ActionIsNamedLoggedPerformedAndChecked)
{
    tcScriptedEnv env;
    // Thread draw 50 (no log pass), speed draw 0, pick draw 0: LOADALL.
    env.aDraws = {50, 0, 0};
    const std::string sLog = Tick(env);
    EXPECT_NE(sLog.find("StressTestTick[5/-1][0][threads=0]"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("[0]DO:LOADALL"), std::string::npos) << sLog;
    EXPECT_LT(sLog.find("DO:LOADALL"), sLog.find("{"));
    EXPECT_EQ(env.anPerformed, std::vector<int>{0});
    EXPECT_EQ(env.nChecks, 1);
    EXPECT_EQ(env.sStatus, "LOADALL");
    EXPECT_EQ(g_sLastMonkeyAction, "LOADALL");
    EXPECT_EQ(g_nStressTestTicks, 1);
    // The id is set while an action runs and is back at -1 after it, whereas the name stays as a
    // record of the last action.
    EXPECT_EQ(g_nLastMonkeyAction, -1);
    EXPECT_FALSE(g_bInStressTestTick);
    EXPECT_EQ(env.anThreadTests, std::vector<bool>{false});
    // Thread draw 9 asks for a pass with logging, where 50 gave one without.
    env.aDraws = {9, 0, 0};
    Tick(env);
    EXPECT_EQ(env.anThreadTests.back(), true);
}

TEST_F(StressTestTick_, TotalZeroTakesOnlyProgrammedActions)
{
    // With every record disabled the total is 0 and the pick gives -1, so the first tick has
    // nothing to perform.
    for (tsStressTestAction& a : g_aActions)
        a.disabled = true;
    tcScriptedEnv env;
    std::string sLog = Tick(env);
    EXPECT_EQ(sLog.find("DO:"), std::string::npos);
    // Due time 0 is already reached at run time 0. The action runs although its record, id 30, is
    // disabled: that switch governs the weighted pick, not the programmed list.
    tStressTests_AddProgrammedAction(0, L"CLOSE_APPLICATION", L"");
    sLog = Tick(env);
    EXPECT_NE(sLog.find("DO:CLOSE_APPLICATION"), std::string::npos) << sLog;
    EXPECT_EQ(env.anPerformed, std::vector<int>{30});
}

TEST_F(StressTestTick_, ProgrammedActionsRunWhenDueInListOrder)
{
    // The entry due last is put first in the list, to show that it does not hold up the due ones
    // behind it.
    tStressTests_AddProgrammedAction(20000, L"CLOSE_APPLICATION", L"");
    tStressTests_AddProgrammedAction(0, L"SAVE", L"");
    tStressTests_AddProgrammedAction(0, L"NEWTE", L"");
    tcScriptedEnv env;
    env.nRunTimeMs = 19999;
    for (int i = 0; i < 3; ++i)
        Tick(env);
    // One programmed action is taken per tick: SAVE (27), then NEWTE (19). At 19999 ms the close
    // is still 1 ms away, so the third tick falls back to the weighted pick, whose draw of 0 gives
    // id 0.
    ASSERT_EQ(env.anPerformed.size(), 3u);
    EXPECT_EQ(env.anPerformed[0], 27);
    EXPECT_EQ(env.anPerformed[1], 19);
    EXPECT_EQ(env.anPerformed[2], 0);
    env.nRunTimeMs = 20000;
    Tick(env);
    // An action is due as soon as the run time equals its time, and it leaves the list once taken.
    EXPECT_EQ(env.anPerformed.back(), 30);
    EXPECT_TRUE(g_aProgrammedActions.empty());
}

TEST_F(StressTestTick_, AnIdWithoutRecordIsAnErrorTextButStillChecked)
{
    g_aProgrammedActions.push_back(tsProgrammedAction{57, 0, L""});
    // erase returns the element after the removed one, so the iterator moves on by itself only
    // when nothing was erased; an extra step would skip a record or pass the end.
    for (auto it = g_aActions.begin(); it != g_aActions.end();)
        it = it->id == 57 ? g_aActions.erase(it) : it + 1;
    tcScriptedEnv env;
    const std::string sLog = Tick(env);
    EXPECT_NE(sLog.find("DO:? ERROR [57]"), std::string::npos) << sLog;
    // The unknown id reaches Perform as -1, not as 57.
    EXPECT_EQ(env.anPerformed, std::vector<int>{-1});
    EXPECT_EQ(env.nChecks, 1);
}

TEST_F(StressTestTick_, WaitHoldsTicksUntilItHasPassed)
{
    g_nStressTestWaitMs = 2000;
    tcScriptedEnv env;
    env.nWaitElapsedMs = 1999;
    Tick(env);
    EXPECT_EQ(g_nStressTestWaitMs, 2000);
    env.nWaitElapsedMs = 2000;
    Tick(env);
    EXPECT_EQ(g_nStressTestWaitMs, -1);
    // The tick that ends the wait performs nothing itself; it sets the wait to -1, and the next
    // tick acts again.
    EXPECT_TRUE(env.anPerformed.empty());
    Tick(env);
    EXPECT_EQ(env.anPerformed.size(), 1u);
}

TEST_F(StressTestTick_, SubTesterComesFirstAndLeavesTheStackWhenDone)
{
    auto* pTester = new tcCountingTester(2);
    g_StackModalSubStressTests.push_back(pTester);
    tcScriptedEnv env;
    const std::string sLog = Tick(env) + Tick(env);
    EXPECT_EQ(sLog.find("DO:"), std::string::npos);
    EXPECT_TRUE(g_StackModalSubStressTests.empty());
    // Ticks handed to a sub-tester count like those with an action of their own.
    EXPECT_EQ(g_nStressTestTicks, 2);
    Tick(env);
    EXPECT_EQ(env.anPerformed.size(), 1u);
}

TEST_F(StressTestTick_, NestedTickOnlyReportsBusy)
{
    tcScriptedEnv env;
    std::string sNested;
    // MONKEY_MENUCOMMAND runs the event loop, which may tick again.
    g_aProgrammedActions.push_back(tsProgrammedAction{51, 0, L""});
    env.fDuring = [&] {
        // The nested tick has an environment of its own, so anything it performed would show up in
        // inner and not among the outer tick's actions.
        tcScriptedEnv inner;
        sNested = qtest::tCaptureStdout([&] { StressTestTickWith(inner); });
        EXPECT_EQ(g_nLastMonkeyAction, 51);
        EXPECT_TRUE(inner.anPerformed.empty());
    };
    // The outer capture would swallow the inner one.
    StressTestTickWith(env);
    EXPECT_NE(sNested.find("MONKEYBUSY:MONKEY_MENUCOMMAND"), std::string::npos) << sNested;
}

TEST_F(StressTestTick_, NoDocumentCreatesOneAtAboutOneTickInFive)
{
    tcScriptedEnv env;
    env.pDoc = nullptr;
    // The third draw decides here: 5 just logs the missing document, 11 also has one created.
    env.aDraws = {50, 0, 5};
    std::string sLog = Tick(env);
    EXPECT_NE(sLog.find("MONKEY:NO_DOC"), std::string::npos);
    EXPECT_EQ(env.nNoDocument, 0);
    env.aDraws = {50, 0, 11};
    Tick(env);
    EXPECT_EQ(env.nNoDocument, 1);
    // Ticks without a document are not counted, whether or not they create one.
    EXPECT_EQ(g_nStressTestTicks, 0);
}
