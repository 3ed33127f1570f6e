// The idle work, open-file requests and low-power mode of the application.
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "model/vkMainThreadQueue.h"
#include "shell/vkAppEvents.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/string.h>

#include <string>
#include <thread>
#include <vector>

// Checks the application's idle pass, its open-file requests and its low-power switch by calling
// their functions directly. The queue of main-thread calls, the log file name and the low-power
// flag are shared by the whole process, so each test clears, sets or flips back the one it uses.
TEST(IdleHandler, AsksForNoMoreIdleTimeWithNothingQueued)
{
    // A call left over from another test would run here and could make the first pass ask for more
    // time.
    tClearMainThreadCalls();
    EXPECT_FALSE(tAppIdle());
    EXPECT_FALSE(tAppIdle());
}

TEST(IdleHandler, RunsQueuedCallsInOrderAndAsksMoreOnlyWhileSomeRemain)
{
    tClearMainThreadCalls();
    std::vector<int> aRan;
    std::thread producer([&] {
        tQueueMainThreadCall([&] { aRan.push_back(1); });
        tQueueMainThreadCall([&] {
            aRan.push_back(2);
            // Queued while the pass runs: left for the next pass.
            tQueueMainThreadCall([&] { aRan.push_back(3); });
        });
    });
    // Joining before the first pass means both calls are queued in order, and that only this
    // thread touches the vector afterwards.
    producer.join();
    EXPECT_EQ(tNumMainThreadCalls(), 2u);
    // The first pass runs 1 and 2 and finds 3 newly queued, so it answers true; the second runs 3
    // and answers false.
    EXPECT_TRUE(tAppIdle());
    EXPECT_EQ(aRan, (std::vector<int>{1, 2}));
    EXPECT_FALSE(tAppIdle());
    EXPECT_EQ(aRan, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(tAppIdle());
}

TEST(OpenFileRequest, IsLoggedAndReplacesTheEarlierOne)
{
    const std::string sLog = qtest::MakeTempDir("openfile") + "/wqTerm.log";
    g_sLogFilename = tFromUTF8(sLog);
    vkLogInit(g_sLogFilename.c_str());
    std::wstring sPending;
    tAppRecordOpenFileRequest(sPending, L"/tmp/a b.wqt");
    tAppRecordOpenFileRequest(sPending, L"/tmp/second.wqt");
    // The log is closed before the file is read back.
    vkLogDone();
    EXPECT_EQ(sPending, L"/tmp/second.wqt");
    const std::string sText = qtest::ReadFile(sLog);
    EXPECT_NE(sText.find("MacOpenFile: /tmp/a b.wqt"), std::string::npos);
    EXPECT_NE(sText.find("MacOpenFile: /tmp/second.wqt"), std::string::npos);
}

TEST(LowPowerMode, WithoutAFrameOnlyTheFlagChanges)
{
    const bool bStart = g_bLowPowerMode;
    tToggleLowPowerMode();
    EXPECT_NE(g_bLowPowerMode, bStart);
    tToggleLowPowerMode();
}
