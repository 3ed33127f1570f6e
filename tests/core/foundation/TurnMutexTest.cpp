#include "foundation/vkTurnMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// Eight threads, each entering the section many times in a row; a plain
// counter and an inside-count show any overlap.
void tHammer(tcTurnMutex& mutex, bool bTry)
{
    const int nThreads = 8, nRounds = 20000;
    long nCounter = 0;
    std::atomic<int> nInside{0};
    std::atomic<bool> bOverlap{false};
    std::vector<std::thread> aThreads;
    for (int t = 0; t < nThreads; ++t)
        aThreads.emplace_back([&] {
            for (int i = 0; i < nRounds; ++i)
            {
                if (bTry)
                {
                    while (!mutex.TryLock())
                        std::this_thread::yield();
                }
                else
                    mutex.Lock();
                if (nInside.fetch_add(1) != 0)
                    bOverlap = true;
                ++nCounter;
                nInside.fetch_sub(1);
                mutex.Unlock();
            }
        });
    for (auto& th : aThreads)
        th.join();
    EXPECT_FALSE(bOverlap.load());
    EXPECT_EQ(long(nThreads) * nRounds, nCounter);
}
}

TEST(TurnMutex, NoTwoThreadsInsideUnderContention)
{
    struct
    {
        std::chrono::microseconds turn;
        bool bTry;
    } aCases[] = {{500us, false}, {0us, false}, {20ms, false}, {500us, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "turn " << c.turn.count() << " us, try " << c.bTry);
        tcTurnMutex mutex(c.turn);
        tHammer(mutex, c.bTry);
    }
}

TEST(TurnMutex, HeldMutexCannotBeTriedByAnotherThread)
{
    tcTurnMutex mutex;
    mutex.Lock();
    bool bOther = true;
    std::thread([&] { bOther = mutex.TryLock(); }).join();
    EXPECT_FALSE(bOther);
    mutex.Unlock();
    std::thread([&] {
        bOther = mutex.TryLock();
        if (bOther)
            mutex.Unlock();
    }).join();
    EXPECT_TRUE(bOther);
}

TEST(TurnMutex, HolderThatKeepsComingBackHandsOverAfterItsTurn)
{
    tcTurnMutex mutex(2ms);
    std::atomic<bool> bStop{false};
    std::atomic<bool> bStarted{false};
    std::thread greedy([&] {
        while (!bStop)
        {
            mutex.Lock();
            bStarted = true;
            std::this_thread::sleep_for(50us);
            mutex.Unlock();
        }
    });
    while (!bStarted)
        std::this_thread::yield();
    // The waiter gets in at the end of the greedy thread's turn, not after it
    // stops; a generous bound keeps a loaded machine from failing the test.
    const auto t0 = std::chrono::steady_clock::now();
    mutex.Lock();
    const auto waited = std::chrono::steady_clock::now() - t0;
    bStop = true;
    mutex.Unlock();
    greedy.join();
    EXPECT_LT(waited, 1s);
}

TEST(TurnMutex, HolderThatLeavesInItsTurnDoesNotKeepWaitersOut)
{
    // A long turn, left at once: the waiter still gets in when it ends.
    tcTurnMutex mutex(100ms);
    std::atomic<bool> bHeld{false};
    std::atomic<bool> bGot{false};
    std::thread holder([&] {
        mutex.Lock();
        bHeld = true;
        std::this_thread::sleep_for(20ms);
        mutex.Unlock();
    });
    while (!bHeld)
        std::this_thread::yield();
    std::thread waiter([&] {
        mutex.Lock();
        bGot = true;
        mutex.Unlock();
    });
    holder.join();
    waiter.join();
    EXPECT_TRUE(bGot.load());
    // And the holder may come back afterwards.
    EXPECT_TRUE(mutex.TryLock());
    mutex.Unlock();
}
