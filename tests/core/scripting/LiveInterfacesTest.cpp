/*
 * Checks that a live interface keeps one numeric handle, and that the handle stops resolving once
 * the object is destroyed, even on another thread. Zero stands for no interface in both
 * directions.
 */
#include "scripting/vkInterfaces.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

TEST(LiveInterfaces, HandleIsStableUniqueAndGoneWithItsInterface)
{
    EXPECT_EQ(tGetInterfaceHandle(nullptr), 0u);
    auto pA = std::make_unique<tcInterface>();
    auto pB = std::make_unique<tcInterface>();
    // An interface that never got a handle is destroyed without fuss.
    { tcInterface never; }
    const std::uint64_t nA = tGetInterfaceHandle(pA.get());
    const std::uint64_t nB = tGetInterfaceHandle(pB.get());
    EXPECT_NE(nA, 0u);
    EXPECT_NE(nA, nB);
    EXPECT_EQ(tGetInterfaceHandle(pA.get()), nA);
    EXPECT_EQ(tFindInterfaceByHandle(nA), pA.get());
    EXPECT_EQ(tFindInterfaceByHandle(0), nullptr);
    pA.reset();
    EXPECT_EQ(tFindInterfaceByHandle(nA), nullptr);
    EXPECT_EQ(tFindInterfaceByHandle(nB), pB.get());
    // A new object, maybe at the old address, gets a new handle.
    auto pC = std::make_unique<tcInterface>();
    const std::uint64_t nC = tGetInterfaceHandle(pC.get());
    // Greater, not merely different: with growing numbers an old handle cannot come to name a
    // newer object.
    EXPECT_GT(nC, nB);
    EXPECT_EQ(tFindInterfaceByHandle(nA), nullptr);
}

TEST(LiveInterfaces, DestroyedOnAnotherThreadLeavesTheTable)
{
    auto* p = new tcInterface;
    const std::uint64_t n = tGetInterfaceHandle(p);
    // The join makes sure the delete has finished before the lookup that follows.
    std::thread([p] { delete p; }).join();
    EXPECT_EQ(tFindInterfaceByHandle(n), nullptr);
}
