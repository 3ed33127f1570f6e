// The thread-safety routines on several threads at once, the random text
// they use, and the workers' start and stop.
#include "vkSelfTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

// Draws random text under fixed seeds and limits, runs the threading routines on eight threads
// together, and starts and stops real workers. Those routines end the process when a result is
// wrong, so reaching the end of the test is the proof, and the captured output is only counted.
// The workers depend on the global running flag: it has to be set before ThreadsStart and cleared
// before ThreadsStop.
TEST(StressTestThreads, RandomTextIsCutToItsLimit)
{
    std::srand(7);
    for (int i = 0; i < 300; ++i)
    {
        std::wstring s;
        tMonkeyRandomText(s, 100);
        EXPECT_LE(s.size(), 100u);
    }
    // A text already longer than the limit is only cut: of 500 x the first 100 remain and nothing
    // is added. A limit of 0 leaves an empty text.
    std::wstring sLong(500, L'x');
    tMonkeyRandomText(sLong, 100);
    EXPECT_EQ(sLong, std::wstring(100, L'x'));
    std::wstring sNone = L"abc";
    tMonkeyRandomText(sNone, 0);
    EXPECT_TRUE(sNone.empty());
}

TEST(StressTestThreads, RandomTextRepeatsForASeedAndStaysInItsBounds)
{
    // Seeds and draws in one go. The texts come from the process-wide std::rand, so any other draw
    // in between would spoil the comparison of the two runs.
    const auto texts = [](unsigned nSeed) {
        std::srand(nSeed);
        std::vector<std::wstring> a(200);
        for (std::wstring& s : a)
            tMonkeyRandomText(s, 500000);
        return a;
    };
    const std::vector<std::wstring> a = texts(11);
    EXPECT_EQ(texts(11), a);
    EXPECT_NE(texts(12), a);
    // Short texts from both kinds and some of the long ones: a jumble is at
    // most d + 50 characters with d below 100000, a sentence of at most d
    // words; the tenth of long bounds shows.
    size_t nLong = 0;
    bool bSpace = false, bMarkup = false;
    for (const std::wstring& s : a)
    {
        EXPECT_LE(s.size(), 500000u);
        nLong += s.size() > 1000;
        bSpace = bSpace || s.find(L' ') != std::wstring::npos;
        bMarkup = bMarkup || s.find_first_of(L"<>&") != std::wstring::npos;
    }
    // A tenth of 200 texts would be 20; the limits of 5 and 60 leave a wide margin on both sides
    // for what a seed happens to give.
    EXPECT_GT(nLong, 5u);
    EXPECT_LT(nLong, 60u);
    EXPECT_TRUE(bSpace);
    EXPECT_TRUE(bMarkup);
}

// The empty capture covers the log routine too, which prints for a positive count.
TEST(StressTestThreads, CountsOfZeroOrLessDoNothing)
{
    const std::string sLog = qtest::tCaptureStdout([] {
        for (int n : {0, -3})
        {
            tStresstestThreadsafeness_Log(n);
            tStresstestThreadsafeness_StrHelpers(n);
            tStresstestThreadsafeness_Stream(n);
            tStresstestThreadsafeness_Enc(n);
        }
    });
    EXPECT_EQ(sLog, "");
}

TEST(StressTestThreads, EightThreadsAtOnceKeepEveryResult)
{
    std::srand(11);
    std::vector<std::thread> a;
    const std::string sLog = qtest::tCaptureStdout([&] {
        for (int i = 0; i < 8; ++i)
            a.emplace_back([i] {
                // Every check inside is fatal, so finishing is the result.
                tStresstestThreadsafeness_StrHelpers(20);
                tStresstestThreadsafeness_Stream(20);
                tStresstestThreadsafeness_Enc(3);
                if (i % 2 == 0)
                    tStresstestThreadsafeness_Log(2);
            });
        // The joins stand inside the capture so that no thread prints after it has ended. They are
        // needed in any case, since destroying a std::thread that can still be joined terminates
        // the program.
        for (std::thread& t : a)
            t.join();
    });
    // Of the eight threads the four with an even number call the log routine with a count of 2,
    // and each count prints two matching lines: 4 * 2 * 2 = 16.
    EXPECT_EQ(qself::tCount(sLog, "test\n"), 4 * 2 * 2) << sLog.substr(0, 400);
}

TEST(StressTestThreads, WorkersStartAndStopWithTheRunningFlag)
{
    qself::tResetStressTests();
    g_bStressTestsRunning = true;
    const std::string sLog = qtest::tCaptureStdout([] {
        ThreadsStart(3);
        EXPECT_EQ(g_aStressTestThreads.size(), 3u);
        // Gives the three threads time to get going before the flag is cleared.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Has to come before ThreadsStop, which waits for workers that leave once the flag is
        // down. The time limit below covers that wait.
        g_bStressTestsRunning = false;
        const auto t0 = std::chrono::steady_clock::now();
        ThreadsStop();
        // One busy phase and one idle phase at most.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
    });
    EXPECT_TRUE(g_aStressTestThreads.empty());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NE(sLog.find("[" + std::to_string(i) + "]THREADSTART"), std::string::npos);
        EXPECT_NE(sLog.find("[" + std::to_string(i) + "]THREADEXIT"), std::string::npos);
    }
    EXPECT_NE(sLog.find("Thread stop DONE"), std::string::npos);
}

// Zero means no workers and a positive number is taken as it is, while -1 stands for the number of
// hardware threads. The test ends on -1, which leaves that setting for the tests after it.
TEST(StressTestThreads, WorkerCountSetting)
{
    tStressTestOptions_SetupOptions();
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/StressTest", L"Workers", L"0");
    EXPECT_EQ(tStressTestWorkerCount(), 0u);
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/StressTest", L"Workers", L"3");
    EXPECT_EQ(tStressTestWorkerCount(), 3u);
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/StressTest", L"Workers", L"-1");
    EXPECT_EQ(tStressTestWorkerCount(), std::thread::hardware_concurrency());
}
