// The memory of nodes, their value slots and their texts: handed out from
// large blocks instead of one system allocation each.
//
// A block is 256 KiB, aligned to its size, with a small header that counts
// what still uses it:
//   offset 0   4  live count: pieces handed out and not yet freed (while the
//                 block is a store's current block, a large bias instead,
//                 settled when the store moves on)
//   offset 4   4  unused
//   offset 8   8  the block's size in bytes (a multiple of 256 KiB)
//   offset 16     pieces, one after the other, each a multiple of 8 bytes
// Freeing a piece finds its block by rounding the address down, so a piece
// can be freed on any thread, after its store is gone and from whatever
// document its node has moved to. A block goes back to the system when its
// count reaches 0; the room of a piece freed earlier is not handed out again,
// except for pieces recycled (see tNodeStoreRecycle), which a store keeps by
// size and hands out for the next request of that size.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// tcNodeStore is the block source of one document. Pieces are taken from
// its current block by the one thread that holds it (tcNodeStoreScope);
// nothing else needs a lock.
class tcNodeStore
{
public:
    tcNodeStore() = default;
    // Lets go of the current block; pieces still in use keep their blocks.
    ~tcNodeStore();

    // nBytes of memory aligned to 8; never null (a failed block allocation
    // throws std::bad_alloc, as new does).
    void* Alloc(size_t nBytes);
    // The common case of Alloc, made inline because a load asks for a piece
    // several times per node: a recycled piece or room in the current block;
    // null when Alloc has more to do.
    void* TryAlloc(size_t nBytes)
    {
#if defined(__SANITIZE_ADDRESS__)
        (void)nBytes;
        return nullptr;
#else
        nBytes = (nBytes + 7) & ~size_t(7);
        if (nBytes - 1 < nRecycledSizes * 8)
            if (void* p = m_apRecycled[nBytes / 8 - 1])
            {
                m_apRecycled[nBytes / 8 - 1] = *static_cast<void**>(p);
                return p;
            }
        if (!m_pBlock || nBytes - 1 >= nInlineLargest || m_nUsed + nBytes > nInlineBlockSize)
            return nullptr;
        void* p = m_pBlock + m_nUsed;
        m_nUsed += nBytes;
        ++m_nHanded;
        return p;
#endif
    }

    tcNodeStore(const tcNodeStore&) = delete;
    tcNodeStore& operator=(const tcNodeStore&) = delete;

private:
    friend class tcNodeStoreScope;

    friend void tNodeStoreRecycle(void* p, size_t nBytes);

    // Recycled pieces of 8, 16, ... bytes, each list linked through the
    // pieces' first word. They still count as live in their blocks.
    static constexpr size_t nRecycledSizes = 32;
    // The block size and the largest piece cut from a shared block, as
    // Alloc has them.
    static constexpr size_t nInlineBlockSize = size_t(256) << 10;
    static constexpr size_t nInlineLargest = nInlineBlockSize / 4;
    void* m_apRecycled[nRecycledSizes] = {};

    unsigned char* m_pBlock = nullptr;
    size_t m_nUsed = 0;
    // Pieces handed out from the current block (its count is settled when
    // the block is retired).
    uint32_t m_nHanded = 0;
    // The thread that holds the store (the address of a per-thread marker),
    // null while nobody does.
    std::atomic<const void*> m_pOwner{nullptr};
};

// The store this thread allocates from; null means the shared store. The
// library is linked, never loaded later, so the fast TLS model holds; a
// plain per-thread pointer needs no initialisation call on access.
extern __thread tcNodeStore* g_pThreadNodeStore __attribute__((tls_model("initial-exec")));

// tcNodeStoreScope makes a document's store the one that node memory comes
// from on this thread while the scope lasts. When another thread holds that
// store already, this thread takes its memory from the shared store instead.
// Nested in a scope of the same store (a load allocates every node so), it
// takes nothing and costs two moves.
class tcNodeStoreScope
{
public:
    explicit tcNodeStoreScope(tcNodeStore* pStore) : m_pPrevious(g_pThreadNodeStore)
    {
        if (pStore && pStore != m_pPrevious)
            Enter(pStore);
    }
    ~tcNodeStoreScope()
    {
        g_pThreadNodeStore = m_pPrevious;
        if (m_pClaimed)
            Leave();
    }

    tcNodeStoreScope(const tcNodeStoreScope&) = delete;
    tcNodeStoreScope& operator=(const tcNodeStoreScope&) = delete;

private:
    void Enter(tcNodeStore* pStore);
    void Leave();

    tcNodeStore* m_pPrevious;
    tcNodeStore* m_pClaimed = nullptr;
};

// Memory for node storage from the thread's current store, or from the
// process-wide shared store (under a lock) outside any scope. Aligned to 8.
// What tNodeStoreAlloc cannot take from the current block.
void* tNodeStoreAllocMore(size_t nBytes);
inline void* tNodeStoreAlloc(size_t nBytes)
{
    if (tcNodeStore* p = g_pThreadNodeStore)
        if (void* pPiece = p->TryAlloc(nBytes))
            return pPiece;
    return tNodeStoreAllocMore(nBytes);
}
// Gives back memory from tNodeStoreAlloc; null is ignored.
void tNodeStoreFree(void* p);
// Gives back a piece of nBytes (as asked of tNodeStoreAlloc) for the thread's
// current store (or the shared one) to hand out again. For pieces outgrown
// while a tree is built, such as a child list that moves to a larger one:
// others of that size are soon asked for. A piece given back as a whole tree
// is destroyed goes to tNodeStoreFree instead, or it would keep its block
// from going back to the system.
void tNodeStoreRecycle(void* p, size_t nBytes);

// A text buffer of n characters plus the terminator, which is set; freed
// with tNodeStoreFree. Inline: a load asks for one for every text.
inline wchar_t* tNewStoredText(unsigned int n)
{
    wchar_t* p = static_cast<wchar_t*>(tNodeStoreAlloc((static_cast<size_t>(n) + 1) * sizeof(wchar_t)));
    p[n] = 0;
    return p;
}
// Asks the processor for nLines cache lines from p ahead of their use. Walks
// over large trees are bound by memory latency, and a node, its values and
// texts mostly lie together in the order they were made; a wrong guess
// costs little.
inline void tPrefetchStored(const void* p, int nLines)
{
    const char* pc = static_cast<const char*>(p);
    for (int i = 0; i < nLines; ++i)
        __builtin_prefetch(pc + 64 * i);
}

// Gives back the memory made resident ahead of node creation that has not
// come (see tcPrefaulter): for the end of a large load, whose last steps
// ahead would otherwise stay resident unused.
void tNodeStoreSettle();
// Hands the blocks kept for reuse back to the system; answers their bytes.
// Up to 512 MiB of blocks given back by closed documents are kept, because
// fresh pages cost a page fault each when the next document is loaded.
size_t tNodeStoreTrim();
