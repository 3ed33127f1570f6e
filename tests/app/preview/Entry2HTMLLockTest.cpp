#include "preview/vkEntry2HTML.h"

#include "vkExportFixture.h"

#include "foundation/vkThreads.h"
#include "model/vkNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using qtest::tcExportFixture;

namespace
{
// The fixture's "apple" entry and what a render of it gives with nobody else
// holding the lock.
tcEntry* tApple(tcExportFixture& f, std::string& sSerial)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    if (pApple)
        Entry2HTML(sSerial, pApple, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
    return pApple;
}
}

// While another holder (the section preview's page build) keeps the preview
// mutex, a rendering waits; it renders as soon as the mutex is free, also
// after a long hold, and leaves the mutex free behind it.
TEST(Entry2HTMLLock, WaitsForAnotherHolderAndThenRenders)
{
    tcExportFixture f;
    std::string sExpected;
    tcEntry* pApple = tApple(f, sExpected);
    ASSERT_NE(nullptr, pApple);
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

// Several renderings waiting at once: one polls, the others wait their turn;
// each hand-over must wake the next, so all of them finish once the holder
// lets go, each with the serial result.
TEST(Entry2HTMLLock, EveryWaiterRendersAfterTheHolderLetsGo)
{
    tcExportFixture f;
    std::string sExpected;
    tcEntry* pApple = tApple(f, sExpected);
    ASSERT_NE(nullptr, pApple);

    for (int nWaiters : {2, 7})
    {
        g_PreviewMutex.Lock();
        std::atomic<int> nDone{0};
        std::vector<std::string> aOut(static_cast<size_t>(nWaiters));
        std::vector<std::thread> aThreads;
        for (int t = 0; t < nWaiters; ++t)
            aThreads.emplace_back([&, t] {
                for (int i = 0; i < 3; ++i)
                {
                    std::string s;
                    Entry2HTML(s, pApple, SFormat(), nullptr, 0, 0, false, nullptr, nullptr);
                    aOut[static_cast<size_t>(t)] = s;
                }
                ++nDone;
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(0, nDone.load()) << nWaiters;
        g_PreviewMutex.Unlock();
        for (auto& th : aThreads)
            th.join();
        EXPECT_EQ(nWaiters, nDone.load());
        for (const std::string& s : aOut)
            EXPECT_EQ(sExpected, s) << nWaiters;
        ASSERT_TRUE(g_PreviewMutex.TryLock()) << nWaiters;
        g_PreviewMutex.Unlock();
    }
}
