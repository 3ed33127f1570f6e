/*
 * Checks the locks and the main-thread query mostly through what another thread sees: a
 * short-lived std::thread tries the lock, is joined, and leaves its answer in a local that the
 * test then reads. The readers-writer tests look past the guards at the mutex behind them, whose
 * try calls and ownership queries show its state without waiting. Inner scopes end guards early
 * where the state after their release matters.
 */
#include "foundation/vkReadersWriter.h"
#include "foundation/vkThreads.h"
#include "vkTestSupport.h"

#include <boost/thread/shared_mutex.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(Threads, MainThreadIsTheLoaderAndNoWorker)
{
    // The library starts on the thread that loads it, which runs main here.
    EXPECT_TRUE(tcThreads::IsMainThread());
    // Starts at the value the check rejects, so the test passes only if the worker really wrote
    // its answer.
    bool bOnWorker = true;
    std::thread([&] { bOnWorker = tcThreads::IsMainThread(); }).join();
    EXPECT_FALSE(bOnWorker);
    EXPECT_NE(tEncodingLock(), nullptr);
    EXPECT_NE(tLineReaderLock(), nullptr);
}

TEST(Threads, NullLockersDoNothing)
{
    tcMutexLocker a(nullptr);
    tcMutexRecursiveLocker b(nullptr);
    SUCCEED();
}

TEST(Threads, RecursiveLockTakenTwiceIsFreeAfterTwoReleases)
{
    tcMutexRecursive m;
    m.lock();
    m.lock();
    bool bOther = true;
    // The probe has to come from another thread, since the owner would simply get its recursive
    // lock once more.
    std::thread([&] { bOther = m.try_lock(); }).join();
    EXPECT_FALSE(bOther);
    m.unlock();
    m.unlock();
    std::thread([&] {
        bOther = m.try_lock();
        // The thread that took the lock gives it back itself, before it ends.
        if (bOther)
            m.unlock();
    }).join();
    EXPECT_TRUE(bOther);
}

TEST(Threads, PlainMutexTryLock)
{
    tcMutex m;
    EXPECT_TRUE(m.TryLock());
    bool bOther = true;
    std::thread([&] { bOther = m.TryLock(); }).join();
    EXPECT_FALSE(bOther);
    m.Unlock();
}

TEST(ReadersWriter, WaitingWriterKeepsNewReadersOut)
{
    tcReadersWriter rw;
    std::atomic<int> nStep{0};
    std::atomic<bool> bSecondReaderIn{false}, bWriterIn{false}, bThirdReaderIn{false};

    // Held through a pointer so the main thread can release this guard at a chosen point below,
    // not at the end of the scope.
    auto pFirst = std::make_unique<tcReadersWriterReadLock>(&rw);

    std::thread second([&] {
        tcReadersWriterReadLock l(&rw);
        bSecondReaderIn = true;
        // Keeps the second read guard until nStep becomes 1, so two readers are inside when the
        // writer arrives.
        while (nStep < 1)
            std::this_thread::sleep_for(1ms);
    });
    EXPECT_TRUE(qtest::PumpUntil([&] { return bSecondReaderIn.load(); }))
        << "a second reader gets in beside the first";

    std::thread writer([&] {
        tcReadersWriterWriteLock l(&rw);
        bWriterIn = true;
        EXPECT_TRUE(rw.m_bLocked);
        std::this_thread::sleep_for(20ms);
    });
    // Once the writer waits, a reader can no longer get in.
    EXPECT_TRUE(qtest::PumpUntil([&] {
        if (!rw.m_pMutex->try_lock_shared())
            return true;
        // A try that succeeds is a real shared hold; kept, it would itself hold the writer back.
        rw.m_pMutex->unlock_shared();
        return false;
    })) << "the writer queues behind the readers";
    EXPECT_FALSE(bWriterIn);

    std::thread third([&] {
        tcReadersWriterReadLock l(&rw);
        bThirdReaderIn = true;
    });
    // Gives the third thread time to start and reach the lock; checked at once, the flag could be
    // false merely because the thread had not run yet.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(bThirdReaderIn) << "a reader arriving behind a waiting writer waits";

    // Frees the second reader, and the reset below frees the first. Both must come before
    // writer.join(), because the writer cannot finish while either is inside.
    nStep = 1;
    // Once the readers leave, writer and reader compete again.
    pFirst.reset();
    second.join();
    writer.join();
    third.join();
    EXPECT_TRUE(bWriterIn);
    EXPECT_FALSE(rw.m_bLocked);
}

TEST(ReadersWriter, AWriterGetsInUnderAStreamOfOverlappingReaders)
{
    // Readers that always overlap never leave the lock free; the writer
    // must still get in once they drain, and again each later time.
    tcReadersWriter rw;
    std::atomic<bool> bStop{false};
    std::vector<std::thread> aReaders;
    for (int i = 0; i < 8; ++i)
        aReaders.emplace_back([&] {
            while (!bStop)
            {
                tcReadersWriterReadLock l(&rw);
                std::this_thread::sleep_for(2ms);
            }
        });
    std::this_thread::sleep_for(50ms);
    std::atomic<int> nWrites{0};
    std::thread writer([&] {
        for (int i = 0; i < 20; ++i)
        {
            tcReadersWriterWriteLock l(&rw);
            ++nWrites;
        }
    });
    EXPECT_TRUE(qtest::PumpUntil([&] { return nWrites.load() == 20; })) << nWrites << " of 20 writes got in";
    // Set only after the wait for 20 writes, so the writer has to get in while the readers still
    // loop. If that wait gives up, this lets the readers drain and the joins return.
    bStop = true;
    writer.join();
    for (auto& t : aReaders)
        t.join();
    EXPECT_EQ(20u, rw.m_pMutex->WriteCount());
}

TEST(ReadersWriter, TheWriterMayTakeFurtherGuardsOnItsOwnThread)
{
    tcReadersWriter rw;
    EXPECT_FALSE(rw.m_pMutex->OwnedByThisThread());
    {
        tcReadersWriterWriteLock outer(&rw);
        EXPECT_TRUE(rw.m_pMutex->OwnedByThisThread());
        {
            // Both guards are taken while outer holds the lock exclusively, so they must recognise
            // the owning thread instead of waiting for it.
            tcReadersWriterReadLock read(&rw);
            tcReadersWriterWriteLock inner(&rw);
            EXPECT_TRUE(rw.m_bLocked);
        }
        // The inner guards leave the lock held.
        EXPECT_TRUE(rw.m_bLocked);
        bool bOther = true;
        std::thread([&] { bOther = rw.m_pMutex->try_lock_shared(); }).join();
        EXPECT_FALSE(bOther) << "another thread stays out";
        std::thread([&] { EXPECT_FALSE(rw.m_pMutex->OwnedByThisThread()); }).join();
    }
    EXPECT_FALSE(rw.m_bLocked);
    EXPECT_FALSE(rw.m_pMutex->OwnedByThisThread());
    // A reader knows its own read guards, nested ones too.
    {
        tcReadersWriterReadLock a(&rw);
        {
            tcReadersWriterReadLock b(&rw);
            EXPECT_TRUE(rw.m_pMutex->SharedByThisThread());
        }
        EXPECT_TRUE(rw.m_pMutex->SharedByThisThread());
        std::thread([&] { EXPECT_FALSE(rw.m_pMutex->SharedByThisThread()); }).join();
    }
    EXPECT_FALSE(rw.m_pMutex->SharedByThisThread());
    // One count per exclusive hold, not per guard.
    EXPECT_EQ(1u, rw.m_pMutex->WriteCount());
    // Taken directly, without a guard, as the second exclusive hold: the count goes from 1 to 2. A
    // failure ends the test here, so unlock() is not reached without a hold.
    ASSERT_TRUE(rw.m_pMutex->try_lock());
    // The thread that could nest a read guard in its write guard above gets no shared hold from
    // the mutex directly.
    EXPECT_FALSE(rw.m_pMutex->try_lock_shared());
    rw.m_pMutex->unlock();
    EXPECT_EQ(2u, rw.m_pMutex->WriteCount());
}
