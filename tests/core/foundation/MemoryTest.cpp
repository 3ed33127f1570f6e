/*
 * Checks a zero-filled buffer, a cached item, a keyed cache and a module manager through their
 * public fields and return values. The cache tests compare the running byte total with the items
 * left after each step, so a total that drifts from the contents shows up. The module tests hand
 * ownership of heap modules to the manager and read clean-ups and deletions from a log declared
 * before it, so the log outlives the modules. The window test counts destroyed frames instead and
 * is skipped when there is no display.
 */
#include "foundation/vkMemory.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
bool AllZero(const unsigned char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i])
            return false;
    return true;
}

// Records the order of clean-ups and deletions of modules.
struct tsModuleLog
{
    std::vector<std::string> cleaned;
    std::vector<std::string> deleted;
};

// Writes to a log it only refers to, so the log has to outlive the module. The destructor may
// still read m_sName, because the base part is destroyed after the derived destructor body has
// run.
class tcRecordingModule : public tcModule
{
public:
    tcRecordingModule(const std::string& sName, tsModuleLog& log) : tcModule(sName), m_Log(log) {}
    ~tcRecordingModule() override { m_Log.deleted.push_back(m_sName); }
    void Cleanup() override { m_Log.cleaned.push_back(m_sName); }

private:
    tsModuleLog& m_Log;
};

// Counts destructor runs rather than close requests, so a frame that is merely hidden or waiting
// for deletion does not count. The counter must outlive the frame.
class tcCountedFrame : public wxFrame
{
public:
    explicit tcCountedFrame(int& nDeleted) : wxFrame(nullptr, wxID_ANY, "module"), m_nDeleted(nDeleted) {}
    ~tcCountedFrame() override { ++m_nDeleted; }

private:
    int& m_nDeleted;
};
}

TEST(MemBuffer, SizesAndZeroedSlack)
{
    tcMemBuffer none;
    EXPECT_EQ(none.m_pData, nullptr);
    EXPECT_EQ(none.m_uSize, 0u);
    EXPECT_EQ(none.m_uSlack, 16u);

    tcMemBuffer b(0, 8);
    EXPECT_EQ(b.m_pData, nullptr);
    EXPECT_EQ(b.m_uSlack, 8u);

    tcMemBuffer c;
    c.Realloc(100);
    ASSERT_NE(c.m_pData, nullptr);
    EXPECT_EQ(c.m_uSize, 100u);
    // The slack lies behind the 100 requested bytes, so 100 + 16 = 116 bytes can be read and have
    // to be zero.
    EXPECT_TRUE(AllZero(c.m_pData, 116));
    // Dirties the whole block, slack included, so that the check after shrinking cannot pass on
    // zeros left from before. The new block covers 50 + 16 = 66 bytes.
    std::memset(c.m_pData, 0xAB, 116);
    c.Realloc(50);
    ASSERT_NE(c.m_pData, nullptr);
    EXPECT_TRUE(AllZero(c.m_pData, 66));
    c.Realloc(0);
    EXPECT_EQ(c.m_pData, nullptr);
    EXPECT_EQ(c.m_uSize, 0u);
}

TEST(MemBuffer, SizeThatCannotBeAllocatedLeavesAnEmptyBuffer)
{
    // With a slack of 16, size plus slack would wrap round to 11 in 64 bits. An allocation of that
    // wrapped sum would succeed and leave a huge m_uSize on a tiny block.
    tcMemBuffer b(UINT64_MAX - 4);
    EXPECT_EQ(b.m_pData, nullptr);
    EXPECT_EQ(b.m_uSize, 0u);
    tcMemBuffer c(16);
    // Here the sum does not wrap, but the request is far too large. The 16 bytes held before are
    // given up as well: a failed Realloc ends empty, not with the old contents.
    c.Realloc(UINT64_MAX / 2);
    EXPECT_EQ(c.m_pData, nullptr);
    EXPECT_EQ(c.m_uSize, 0u);
}

TEST(CachedItem, KeepsItsOwnCopy)
{
    char s[] = "abcdef";
    tcCachedItem item(9, s, 6);
    s[0] = 'X';
    ASSERT_NE(item.m_pData, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(item.m_pData), item.m_nLength), "abcdef");
    EXPECT_EQ(item.m_nKey, 9);

    item.SetCachedData("xy", 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(item.m_pData), item.m_nLength), "xy");
    // A null source overrides the length of 10, so m_nLength never promises bytes that are not
    // there. The key survives the change of data.
    item.SetCachedData(nullptr, 10);
    EXPECT_EQ(item.m_pData, nullptr);
    EXPECT_EQ(item.m_nLength, 0u);
    EXPECT_EQ(item.m_nKey, 9);
}

TEST(MemoryCache, ReplacingAKeyKeepsOneItemAndTheSecondLength)
{
    tcMemoryCache cache(1000);
    EXPECT_EQ(cache.m_uSizeLimit, 1000u);
    ASSERT_NE(cache.AddCachedItem(5, "abcdefgh", 8, false), nullptr);
    tcCachedItem* pItem = cache.AddCachedItem(5, "xyz", 3, false);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(cache.GetNumCacheItems(), 1u);
    // The total drops the 8 replaced bytes before counting the 3 new ones; without that it would
    // read 11.
    EXPECT_EQ(cache.m_uTotalBytes, 3u);
    EXPECT_EQ(cache.GetCachedItem(5), pItem);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pItem->m_pData), pItem->m_nLength), "xyz");
}

TEST(MemoryCache, KeepExistingReturnsTheStoredItemUnchanged)
{
    tcMemoryCache cache(1000);
    tcCachedItem* pFirst = cache.AddCachedItem(5, "abcd", 4, false);
    // The text and the length 11 are both ignored because key 5 is taken, so the total stays at 4.
    tcCachedItem* pAgain = cache.AddCachedItem(5, "longer text", 11, true);
    EXPECT_EQ(pAgain, pFirst);
    EXPECT_EQ(cache.m_uTotalBytes, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(pAgain->m_pData), pAgain->m_nLength), "abcd");
    // With nothing stored under the key, keep-existing simply adds.
    ASSERT_NE(cache.AddCachedItem(6, "ef", 2, true), nullptr);
    EXPECT_EQ(cache.m_uTotalBytes, 6u);
}

TEST(MemoryCache, KeyZeroStoresNothing)
{
    tcMemoryCache cache(1000);
    EXPECT_EQ(cache.AddCachedItem(0, "abc", 3, false), nullptr);
    EXPECT_EQ(cache.AddCachedItem(0, "abc", 3, true), nullptr);
    EXPECT_EQ(cache.GetNumCacheItems(), 0u);
    EXPECT_EQ(cache.m_uTotalBytes, 0u);
    EXPECT_FALSE(cache.IsCached(0));
}

// An item without data still counts as cached, so a caller that finds one must check m_pData
// before reading.
TEST(MemoryCache, NullBytesStoreAnEmptyItem)
{
    tcMemoryCache cache(1000);
    tcCachedItem* pItem = cache.AddCachedItem(7, nullptr, 10, false);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(pItem->m_pData, nullptr);
    EXPECT_EQ(pItem->m_nLength, 0u);
    EXPECT_TRUE(cache.IsCached(7));
    EXPECT_EQ(cache.m_uTotalBytes, 0u);
}

TEST(MemoryCache, RemovingNeverTakesTheTotalBelowZero)
{
    tcMemoryCache cache(1000);
    cache.AddCachedItem(1, "abcd", 4, false);
    cache.AddCachedItem(2, "ef", 2, false);
    cache.RemoveCachedItem(3);
    EXPECT_EQ(cache.GetNumCacheItems(), 2u);
    EXPECT_EQ(cache.m_uTotalBytes, 6u);

    cache.RemoveCachedItem(1);
    EXPECT_FALSE(cache.IsCached(1));
    EXPECT_EQ(cache.GetCachedItem(1), nullptr);
    EXPECT_EQ(cache.m_uTotalBytes, 2u);

    // A total that no longer covers an item stops at zero.
    cache.m_uTotalBytes = 1;
    // Item 2 holds 2 bytes while the total says 1. A plain unsigned subtraction would wrap to a
    // huge number, so the total has to be clamped.
    cache.RemoveCachedItem(2);
    EXPECT_EQ(cache.m_uTotalBytes, 0u);
    EXPECT_EQ(cache.GetNumCacheItems(), 0u);
}

// The result does not depend on how the threads interleave, because no two use the same key. Each
// leaves its 100 odd values of i, so 4 * 100 = 400 items of 10 bytes remain. The limit is far
// above the 8000 bytes added in total and plays no part.
TEST(MemoryCache, ThreadsShareTheCache)
{
    tcMemoryCache cache(1 << 20);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache, t] {
            for (int i = 1; i <= 200; ++i)
            {
                // Counting i from 1 matters for thread 0, whose first key would otherwise be 0,
                // which the cache refuses.
                const int64_t nKey = t * 1000 + i;
                cache.AddCachedItem(nKey, "0123456789", 10, false);
                if (i % 2 == 0)
                    cache.RemoveCachedItem(nKey);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(cache.GetNumCacheItems(), 400u);
    EXPECT_EQ(cache.m_uTotalBytes, 4000u);
}

TEST(ModuleManager, FindByNameReturnsTheFirstAddedUntilItIsCleanedUp)
{
    tsModuleLog log;
    tcModuleManager manager;
    auto* pFirst = new tcRecordingModule("browser:x", log);
    auto* pSecond = new tcRecordingModule("browser:x", log);
    manager.AddModule(pFirst);
    manager.AddModule(new tcRecordingModule("other", log));
    manager.AddModule(pSecond);
    EXPECT_EQ(manager.FindByName("browser:x"), pFirst);
    EXPECT_EQ(manager.FindByName("browser:X"), nullptr);
    EXPECT_EQ(pFirst->GetName(), "browser:x");

    // This deletes the module, so pFirst must not be dereferenced afterwards.
    manager.Cleanup(pFirst);
    EXPECT_EQ(log.cleaned, std::vector<std::string>{"browser:x"});
    EXPECT_EQ(log.deleted, std::vector<std::string>{"browser:x"});
    EXPECT_EQ(manager.FindByName("browser:x"), pSecond);
}

TEST(ModuleManager, CleanupOfAModuleNotListedDoesNothing)
{
    tsModuleLog log;
    tcModuleManager manager;
    manager.AddModule(new tcRecordingModule("listed", log));
    // Lives on the stack, so the manager must not delete it. Its own destructor writes to the log
    // only after the checks below.
    tcRecordingModule stranger("stranger", log);
    manager.Cleanup(&stranger);
    manager.Cleanup(nullptr);
    EXPECT_TRUE(log.cleaned.empty());
    EXPECT_TRUE(log.deleted.empty());
    EXPECT_NE(manager.FindByName("listed"), nullptr);
}

TEST(ModuleManager, CleanupAllRunsLastAddedFirstAndKeepsTheModules)
{
    tsModuleLog log;
    tcModuleManager manager;
    for (const char* s : {"a", "b", "c"})
        manager.AddModule(new tcRecordingModule(s, log));
    manager.CleanupAll();
    const std::vector<std::string> expected = {"c", "b", "a"};
    EXPECT_EQ(log.cleaned, expected);
    EXPECT_TRUE(log.deleted.empty());
    EXPECT_NE(manager.FindByName("a"), nullptr);

    log.cleaned.clear();
    // Cleans up modules that CleanupAll has already handled, so a module's Cleanup has to stand
    // being called twice.
    manager.DestroyAll();
    EXPECT_EQ(log.cleaned, expected);
    EXPECT_EQ(log.deleted.size(), 3u);
    EXPECT_EQ(manager.FindByName("a"), nullptr);
}

TEST(ModuleManager, WindowModulesDeleteTheirWindowOnce)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    int nDeleted = 0;
    tcModuleManager manager;
    auto* pModule = new tcModule_wxWindow("browser:https://example.org/", new tcCountedFrame(nDeleted));
    manager.AddModule(pModule);
    manager.AddModule(new tcModule_wxWindow("browser:b", new tcCountedFrame(nDeleted)));
    manager.CleanupAll();
    EXPECT_EQ(nDeleted, 2);
    EXPECT_EQ(pModule->m_pWindow, nullptr);
    // The modules are still listed but hold a null window now, so a second pass has nothing left
    // to delete.
    manager.CleanupAll();
    EXPECT_EQ(nDeleted, 2);
    manager.DestroyAll();
    EXPECT_EQ(nDeleted, 2);
}
