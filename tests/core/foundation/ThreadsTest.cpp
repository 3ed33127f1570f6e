#include "foundation/vkReadersWriter.h"
#include "foundation/vkThreads.h"
#include "vkTestSupport.h"

#include <boost/thread/shared_mutex.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(Threads, MainThreadIsTheLoaderAndNoWorker)
{
    // The library starts on the thread that loads it, which runs main here.
    EXPECT_TRUE(tcThreads::IsMainThread());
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
    std::thread([&] { bOther = m.try_lock(); }).join();
    EXPECT_FALSE(bOther);
    m.unlock();
    m.unlock();
    std::thread([&] {
        bOther = m.try_lock();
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

    auto pFirst = std::make_unique<tcReadersWriterReadLock>(&rw);

    std::thread second([&] {
        tcReadersWriterReadLock l(&rw);
        bSecondReaderIn = true;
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
        rw.m_pMutex->unlock_shared();
        return false;
    })) << "the writer queues behind the readers";
    EXPECT_FALSE(bWriterIn);

    std::thread third([&] {
        tcReadersWriterReadLock l(&rw);
        bThirdReaderIn = true;
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(bThirdReaderIn) << "a reader arriving behind a waiting writer waits";

    nStep = 1;
    // Once the readers leave, writer and reader compete again.
    pFirst.reset();
    second.join();
    writer.join();
    third.join();
    EXPECT_TRUE(bWriterIn);
    EXPECT_FALSE(rw.m_bLocked);
}
