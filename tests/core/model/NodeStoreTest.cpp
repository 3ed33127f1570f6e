// The block storage of nodes: pieces handed out across many blocks, chunks
// and steps (while the next step is made resident on another thread) stay
// distinct and keep their contents; blocks given back are used again; fresh
// memory is never advised for large pages.
#include "model/vkNodeStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
const uintptr_t nBlockMask = ~(uintptr_t(256) << 10) + 1;

unsigned char Pattern(size_t nPiece, size_t nByte) { return static_cast<unsigned char>(nPiece * 31 + nByte); }

// The advice flags ("VmFlags:" of /proc/self/smaps) of the mapping that holds
// p; "" when none does.
std::string MappingFlags(const void* p)
{
    const uintptr_t u = reinterpret_cast<uintptr_t>(p);
    std::string sFlags;
    bool bInside = false;
    if (FILE* f = std::fopen("/proc/self/smaps", "r"))
    {
        char s[512];
        while (std::fgets(s, sizeof s, f))
        {
            unsigned long long uStart = 0, uEnd = 0;
            if (std::sscanf(s, "%llx-%llx ", &uStart, &uEnd) == 2 && std::strchr(s, '-') < std::strchr(s, ' '))
                bInside = u >= uStart && u < uEnd;
            else if (bInside && std::strncmp(s, "VmFlags:", 8) == 0)
                sFlags = s + 8;
        }
        std::fclose(f);
    }
    return sFlags;
}
}

TEST(NodeStore, PiecesAcrossManyChunksStayDistinctAndIntact)
{
    struct tsPiece
    {
        unsigned char* p;
        size_t n;
    };
    std::vector<tsPiece> aPieces;
    std::set<uintptr_t> aBlocks;
    {
        tcNodeStore store;
        tcNodeStoreScope scope(&store);
        // About 100 MB: four chunks, fifty steps, with a few pieces too
        // large to share a block.
        size_t nTotal = 0;
        for (size_t i = 0; nTotal < (size_t(100) << 20); ++i)
        {
            const size_t n = i % 997 == 0 ? size_t(100) << 10 : 8 + (i * 37) % 500;
            unsigned char* p = static_cast<unsigned char*>(tNodeStoreAlloc(n));
            ASSERT_NE(nullptr, p);
            ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 8);
            for (size_t k = 0; k < n; ++k)
                p[k] = Pattern(i, k);
            aPieces.push_back(tsPiece{p, n});
            aBlocks.insert(reinterpret_cast<uintptr_t>(p) & nBlockMask);
            nTotal += n;
        }
    }
    // The store is gone; its pieces are still there until freed.
    for (size_t i = 0; i < aPieces.size(); ++i)
        for (size_t k = 0; k < aPieces[i].n; ++k)
            ASSERT_EQ(Pattern(i, k), aPieces[i].p[k]) << "piece " << i << " byte " << k;
    for (const tsPiece& piece : aPieces)
        tNodeStoreFree(piece.p);

    // The blocks given back serve the next document first.
    tcNodeStore store;
    tcNodeStoreScope scope(&store);
    void* p = tNodeStoreAlloc(64);
    EXPECT_EQ(1u, aBlocks.count(reinterpret_cast<uintptr_t>(p) & nBlockMask));
    tNodeStoreFree(p);
}

// A recycled piece serves the next request of its size, and only of its
// size; the sanitizer build frees it instead, so that late uses are seen.
TEST(NodeStore, RecycledPieceServesTheNextRequestOfItsSize)
{
    tcNodeStore store;
    tcNodeStoreScope scope(&store);
    void* p = tNodeStoreAlloc(40);
    void* pKeep = tNodeStoreAlloc(40);
    tNodeStoreRecycle(p, 40);
    void* pOther = tNodeStoreAlloc(32);
    EXPECT_NE(p, pOther);
    void* pAgain = tNodeStoreAlloc(40);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_NE(p, pAgain);
#else
    EXPECT_EQ(p, pAgain);
#endif
    void* pFresh = tNodeStoreAlloc(40);
    EXPECT_NE(p, pFresh);
    for (void* q : {pKeep, pOther, pAgain, pFresh})
        tNodeStoreFree(q);
    // Left recycled when the store goes: given back with the store.
    tNodeStoreRecycle(tNodeStoreAlloc(24), 24);
}

// A fault on memory advised for large pages makes the faulting thread
// compact the system's memory first where it is fragmented, which can take
// longer than the load that faulted: fresh chunks are left in small pages.
TEST(NodeStore, FreshChunksAreNotAdvisedForLargePages)
{
    // Without the blocks kept from earlier documents every block is fresh.
    tNodeStoreTrim();
    std::vector<void*> aPieces;
    {
        tcNodeStore store;
        tcNodeStoreScope scope(&store);
        // Three chunks and more.
        for (size_t nTotal = 0; nTotal < (size_t(100) << 20); nTotal += 4000)
            aPieces.push_back(tNodeStoreAlloc(4000));
    }
    for (size_t i = 0; i < aPieces.size(); i += 256)
    {
        const std::string sFlags = MappingFlags(aPieces[i]);
        ASSERT_FALSE(sFlags.empty()) << "piece " << i;
        EXPECT_EQ(std::string::npos, (" " + sFlags).find(" hg ")) << "piece " << i << ": " << sFlags;
    }
    for (void* p : aPieces)
        tNodeStoreFree(p);
}
