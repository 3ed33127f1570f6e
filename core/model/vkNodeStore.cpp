// Block storage of nodes, value slots and texts.
#include "model/vkNodeStore.h"

#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <cstdio>
#include <cstdlib>
#include <sanitizer/asan_interface.h>
#define QUARN_STORE_ASAN 1
#endif

namespace
{
constexpr size_t nBlockSize = size_t(256) << 10;
constexpr size_t nHeaderSize = 16;
// Larger pieces get a block of their own, so that a block's tail is never
// wasted on them.
constexpr size_t nLargePiece = nBlockSize / 4;

unsigned char* InitBlock(unsigned char* pBlock, size_t nSize, uint32_t nLive);

struct tsBlockHeader
{
    std::atomic<uint32_t> nLive;
    uint32_t nUnused;
    size_t nSize;
};
static_assert(sizeof(tsBlockHeader) <= nHeaderSize, "block header too large");

// Blocks are cut from chunks of 8 MiB aligned to 2 MiB, so that the system
// can back them with large pages (fewer page faults and TLB misses than the
// same memory in small pages). Blocks given back are kept for the next
// document up to nKeepBytes; beyond that they go back to the system.
constexpr size_t nChunkSize = size_t(8) << 20;
constexpr size_t nChunkAlign = size_t(2) << 20;
constexpr size_t nKeepBytes = size_t(512) << 20;

std::mutex& KeptLock()
{
    static std::mutex m;
    return m;
}

// Never destroyed: blocks may be given back during process exit.
std::vector<unsigned char*>& KeptBlocks()
{
    static std::vector<unsigned char*>* p = new std::vector<unsigned char*>;
    return *p;
}

// Maps nSize bytes aligned to nAlign (a multiple of the block size).
unsigned char* MapAligned(size_t nSize, size_t nAlign)
{
    void* p = mmap(nullptr, nSize + nAlign, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t uStart = reinterpret_cast<uintptr_t>(p);
    const uintptr_t uAligned = (uStart + nAlign - 1) & ~(uintptr_t(nAlign) - 1);
    if (uAligned > uStart)
        munmap(p, uAligned - uStart);
    const uintptr_t uEnd = uStart + nSize + nAlign;
    if (uEnd > uAligned + nSize)
        munmap(reinterpret_cast<void*>(uAligned + nSize), uEnd - (uAligned + nSize));
    return reinterpret_cast<unsigned char*>(uAligned);
}

unsigned char* TakeBlock()
{
    std::lock_guard<std::mutex> lock(KeptLock());
    std::vector<unsigned char*>& a = KeptBlocks();
    if (a.empty())
    {
        unsigned char* pChunk = MapAligned(nChunkSize, nChunkAlign);
        madvise(pChunk, nChunkSize, MADV_HUGEPAGE);
        // Handed out from the low end first.
        for (size_t n = nChunkSize; n > 0; n -= nBlockSize)
            a.push_back(pChunk + n - nBlockSize);
    }
    unsigned char* p = a.back();
    a.pop_back();
    return p;
}

bool KeepBlock(unsigned char* pBlock)
{
    std::lock_guard<std::mutex> lock(KeptLock());
    std::vector<unsigned char*>& a = KeptBlocks();
    if ((a.size() + 1) * nBlockSize > nKeepBytes)
        return false;
    a.push_back(pBlock);
    return true;
}

// A block of nSize bytes (a multiple of the block size) aligned to the
// block size, its count set to nLive.
unsigned char* NewBlock(size_t nSize, uint32_t nLive)
{
    if (nSize == nBlockSize)
        return InitBlock(TakeBlock(), nSize, nLive);
    return InitBlock(MapAligned(nSize, nBlockSize), nSize, nLive);
}

unsigned char* InitBlock(unsigned char* pBlock, size_t nSize, uint32_t nLive)
{
    tsBlockHeader* pHeader = new (pBlock) tsBlockHeader;
    pHeader->nLive.store(nLive, std::memory_order_relaxed);
    pHeader->nUnused = 0;
    pHeader->nSize = nSize;
#ifdef QUARN_STORE_ASAN
    ASAN_POISON_MEMORY_REGION(pBlock + nHeaderSize, nSize - nHeaderSize);
#endif
    return pBlock;
}

// The current block's count starts this high and is settled once the block
// is retired, so that handing out a piece needs no atomic operation; frees
// meanwhile cannot bring it to 0. Far above the pieces a block can hold.
constexpr uint32_t nCurrentBias = uint32_t(1) << 30;

void Release(unsigned char* pBlock, uint32_t n = 1)
{
    tsBlockHeader* pHeader = reinterpret_cast<tsBlockHeader*>(pBlock);
    if (pHeader->nLive.fetch_sub(n, std::memory_order_acq_rel) == n)
    {
        const size_t nSize = pHeader->nSize;
#ifdef QUARN_STORE_ASAN
        ASAN_UNPOISON_MEMORY_REGION(pBlock, nSize);
#endif
        if (nSize != nBlockSize || !KeepBlock(pBlock))
            munmap(pBlock, nSize);
    }
}

// What this thread allocates from; null means the shared store.
// The library is linked, never loaded later, so the fast TLS model holds.
__attribute__((tls_model("initial-exec"))) thread_local tcNodeStore* t_pCurrent = nullptr;
// Its address tells the threads apart.
__attribute__((tls_model("initial-exec"))) thread_local char t_cThreadMarker;

std::mutex& SharedLock()
{
    static std::mutex m;
    return m;
}

tcNodeStore& SharedStore()
{
    // Never destroyed: pieces may be freed during process exit.
    static tcNodeStore* p = new tcNodeStore;
    return *p;
}
}

namespace
{
void* Piece(void* p, size_t nBytes)
{
#ifdef QUARN_STORE_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, nBytes);
    *static_cast<size_t*>(p) = nBytes;
    return static_cast<unsigned char*>(p) + 8;
#else
    (void)nBytes;
    return p;
#endif
}
}

tcNodeStore::~tcNodeStore()
{
    if (m_pBlock)
        Release(m_pBlock, nCurrentBias - m_nHanded);
}

void* tcNodeStore::Alloc(size_t nBytes)
{
#ifdef QUARN_STORE_ASAN
    // Each piece carries its size in front, so that freeing can poison it
    // and the sanitizer sees uses after free.
    nBytes += 8;
#endif
    nBytes = (nBytes + 7) & ~size_t(7);
    if (nBytes == 0)
        nBytes = 8;
    if (nBytes > nLargePiece)
    {
        const size_t nSize = (nBytes + nHeaderSize + nBlockSize - 1) & ~(nBlockSize - 1);
        return Piece(NewBlock(nSize, 1) + nHeaderSize, nBytes);
    }
    if (!m_pBlock || m_nUsed + nBytes > nBlockSize)
    {
        unsigned char* pNew = NewBlock(nBlockSize, nCurrentBias);
        if (m_pBlock)
            Release(m_pBlock, nCurrentBias - m_nHanded);
        m_pBlock = pNew;
        m_nUsed = nHeaderSize;
        m_nHanded = 0;
    }
    void* p = m_pBlock + m_nUsed;
    m_nUsed += nBytes;
    ++m_nHanded;
    return Piece(p, nBytes);
}

tcNodeStoreScope::tcNodeStoreScope(tcNodeStore* pStore) : m_pPrevious(t_pCurrent)
{
    if (!pStore)
        return;
    const void* pSelf = &t_cThreadMarker;
    if (pStore->m_pOwner.load(std::memory_order_acquire) == pSelf)
    {
        t_pCurrent = pStore;
        return;
    }
    const void* pNone = nullptr;
    if (pStore->m_pOwner.compare_exchange_strong(pNone, pSelf, std::memory_order_acquire))
    {
        m_pClaimed = pStore;
        t_pCurrent = pStore;
    }
    else
        t_pCurrent = nullptr; // held by another thread: the shared store serves
}

tcNodeStoreScope::~tcNodeStoreScope()
{
    t_pCurrent = m_pPrevious;
    if (m_pClaimed)
        m_pClaimed->m_pOwner.store(nullptr, std::memory_order_release);
}

void* tNodeStoreAlloc(size_t nBytes)
{
    if (tcNodeStore* p = t_pCurrent)
        return p->Alloc(nBytes);
    std::lock_guard<std::mutex> lock(SharedLock());
    return SharedStore().Alloc(nBytes);
}

void tNodeStoreFree(void* p)
{
    if (!p)
        return;
#ifdef QUARN_STORE_ASAN
    if (__asan_address_is_poisoned(p))
    {
        std::fprintf(stderr, "tNodeStoreFree: %p freed twice or never handed out\n", p);
        std::abort();
    }
    p = static_cast<unsigned char*>(p) - 8;
    ASAN_POISON_MEMORY_REGION(p, *static_cast<size_t*>(p));
#endif
    unsigned char* pBlock =
        reinterpret_cast<unsigned char*>(reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(nBlockSize) - 1));
    Release(pBlock);
}

wchar_t* tNewStoredText(unsigned int n)
{
    wchar_t* p = static_cast<wchar_t*>(tNodeStoreAlloc((static_cast<size_t>(n) + 1) * sizeof(wchar_t)));
    p[n] = 0;
    return p;
}

size_t tNodeStoreTrim()
{
    std::vector<unsigned char*> a;
    {
        std::lock_guard<std::mutex> lock(KeptLock());
        a.swap(KeptBlocks());
    }
    for (unsigned char* p : a)
        munmap(p, nBlockSize);
    return a.size() * nBlockSize;
}
