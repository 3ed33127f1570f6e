#include "preview/vkEntry2HTML.h"

#include "vkExportFixture.h"

#include "foundation/vkThreads.h"
#include "model/vkNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using qtest::tcExportFixture;

// While another holder (the section preview's page build) keeps the preview
// mutex, a rendering waits; it renders as soon as the mutex is free, also
// after a long hold, and leaves the mutex free behind it.
TEST(Entry2HTMLLock, WaitsForAnotherHolderAndThenRenders)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(nullptr, pApple);
    std::string sExpected;
    Entry2HTML(sExpected, pApple, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
    ASSERT_FALSE(sExpected.empty());

    for (int nHoldMs : {0, 2, 40})
    {
        g_PreviewMutex.Lock();
        std::atomic<bool> bDone{false};
        std::string sOut;
        std::thread th([&] {
            Entry2HTML(sOut, pApple, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
            bDone = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(nHoldMs));
        EXPECT_FALSE(bDone.load()) << nHoldMs;
        g_PreviewMutex.Unlock();
        th.join();
        EXPECT_EQ(sExpected, sOut) << nHoldMs;
        ASSERT_TRUE(g_PreviewMutex.TryLock()) << nHoldMs;
        g_PreviewMutex.Unlock();
    }
}
