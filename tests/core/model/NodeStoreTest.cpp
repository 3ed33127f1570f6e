// The block storage of nodes: pieces handed out across many blocks, chunks
// and large pages (while the next page is readied on another thread) stay
// distinct and keep their contents; blocks given back are used again.
#include "model/vkNodeStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace
{
const uintptr_t nBlockMask = ~(uintptr_t(256) << 10) + 1;

unsigned char Pattern(size_t nPiece, size_t nByte) { return static_cast<unsigned char>(nPiece * 31 + nByte); }
}

TEST(NodeStore, PiecesAcrossManyLargePagesStayDistinctAndIntact)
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
        // About 40 MB: five chunks, twenty large pages, with a few pieces
        // too large to share a block.
        size_t nTotal = 0;
        for (size_t i = 0; nTotal < (size_t(40) << 20); ++i)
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
