/*
 * Exercises tcHandleMap, which maps 64-bit handles to object pointers, through its lookup,
 * replacement, removal, locking and threaded use. The maps hold addresses of locals or vector
 * elements, so a find is checked by comparing pointers. The last test uses the shared
 * tcDocumentManager::DocumentTracker instead of a local map.
 */
#include "model/vkHandleMap.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(HandleMap, AddFindRemove)
{
    tcHandleMap map;
    int a = 0, b = 0;
    EXPECT_EQ(map.FindByHandle(1), nullptr);
    EXPECT_FALSE(map.Exists(1));

    map.Add(&a, 1);
    map.Add(&b, 2);
    EXPECT_EQ(map.FindByHandle(1), &a);
    EXPECT_EQ(map.FindByHandle(2), &b);
    EXPECT_TRUE(map.Exists(2));

    map.Remove(1);
    EXPECT_EQ(map.FindByHandle(1), nullptr);
    EXPECT_EQ(map.FindByHandle(2), &b);
    // Handle 99 was not added, so this Remove must leave handle 2 in place.
    map.Remove(99);
    EXPECT_TRUE(map.Exists(2));

    map.RemoveAll();
    EXPECT_FALSE(map.Exists(2));
}

TEST(HandleMap, AddOfAMappedHandleReplacesTheObject)
{
    tcHandleMap map;
    int a = 0, b = 0;
    map.Add(&a, 7);
    map.Add(&b, 7);
    EXPECT_EQ(map.FindByHandle(7), &b);
    map.Remove(7);
    EXPECT_FALSE(map.Exists(7));
}

TEST(HandleMap, HandlesUseAllSixtyFourBits)
{
    tcHandleMap map;
    int a = 0, b = 0;
    // Both handles have the same low 32 bits. A key cut to 32 bits would turn both into 1, and the
    // second Add would replace the first.
    map.Add(&a, 0x100000001ULL);
    map.Add(&b, 1);
    EXPECT_EQ(map.FindByHandle(0x100000001ULL), &a);
    EXPECT_EQ(map.FindByHandle(1), &b);
}

TEST(HandleMap, HeldLockAllowsEveryOperationFromTheSameThread)
{
    tcHandleMap map;
    int a = 0;
    // A lock that its owner cannot take again would hang at the Add below.
    map.Lock();
    map.Add(&a, 3);
    EXPECT_EQ(map.FindByHandle(3), &a);
    EXPECT_TRUE(map.Exists(3));
    map.Unlock();
}

TEST(HandleMap, ThreadsMayAddAndFindAtOnce)
{
    tcHandleMap map;
    // Sized before the threads start and not resized, so the addresses stay valid. Thread 2, for
    // example, adds objects 2000 to 2999 under handles 2001 to 3000.
    std::vector<int> objects(4000);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = t * 1000; i < (t + 1) * 1000; ++i)
            {
                map.Add(&objects[i], static_cast<unsigned long long>(i) + 1);
                EXPECT_EQ(map.FindByHandle(static_cast<unsigned long long>(i) + 1), &objects[i]);
            }
        });
    for (auto& th : threads)
        th.join();
    for (int i = 0; i < 4000; ++i)
        EXPECT_EQ(map.FindByHandle(static_cast<unsigned long long>(i) + 1), &objects[i]);
}

TEST(HandleMap, DocumentTrackerExistsAtLoad)
{
    int a = 0;
    const unsigned long long nHandle = 0xFFFFFFFFFFFF0001ULL;
    tcDocumentManager::DocumentTracker.Add(&a, nHandle);
    EXPECT_EQ(tcDocumentManager::DocumentTracker.FindByHandle(nHandle), &a);
    // The tracker outlives this test while the local does not, so the handle must come out again.
    tcDocumentManager::DocumentTracker.Remove(nHandle);
    EXPECT_FALSE(tcDocumentManager::DocumentTracker.Exists(nHandle));
}
