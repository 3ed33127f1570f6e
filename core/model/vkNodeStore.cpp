// Block storage of nodes, value slots and texts.
#include "model/vkNodeStore.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <cstdio>
#include <cstdlib>
#include <sanitizer/asan_interface.h>
#define QUARN_STORE_ASAN 1
#endif

__thread tcNodeStore* g_pThreadNodeStore __attribute__((tls_model("initial-exec"))) = nullptr;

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

// Blocks are cut from chunks of 32 MiB, made resident 2 MiB at a time ahead of use (see
// tcPrefaulter). Blocks given back are kept for the next document up to
// nKeepBytes; beyond that they go back to the system.
constexpr size_t nChunkSize = size_t(32) << 20;
constexpr size_t nPopulateStep = size_t(2) << 20;
// How many steps ahead of the one in use the helper makes resident: a large
// load uses a step in about a millisecond, about what the system takes to
// clear it, so one step ahead left the loading thread faulting its pages
// whenever the helper was held up.
constexpr size_t nStepsAhead = 3;
constexpr size_t nStepsPerChunk = nChunkSize / nPopulateStep;
static_assert(nStepsAhead < nStepsPerChunk, "the helper works ahead within a chunk");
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

// A chunk for fresh blocks. Large pages are not asked for: where the
// system's memory is fragmented, a fault on a large page makes the faulting
// thread compact memory first, at times for longer than the rest of a large
// load; the populated steps below spare the page faults as well.
unsigned char* MapChunk()
{
    return MapAligned(nChunkSize, nBlockSize);
}

// Fresh memory costs a page fault per page, and the system clears each
// page on that fault. A helper thread makes the next step of the chunk being
// handed out resident (one call for its 2 MiB, and maps the next chunk)
// while the current step is used, so that node creation seldom faults or
// waits for cleared pages. It works at most one step ahead, so the memory it
// touches early stays small.
class tcPrefaulter
{
public:
    // Asks for the step at p to be made resident.
    void Populate(unsigned char* p) { Post(tsJob{p, false}); }
    // Asks for a new chunk with its first nStepsAhead steps resident.
    void PrepareChunk() { Post(tsJob{nullptr, true}); }
    // The prepared chunk, or null when there is none yet.
    unsigned char* TakeChunk()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        unsigned char* p = m_pChunk;
        m_pChunk = nullptr;
        return p;
    }
    // Drops the steps asked for and not begun.
    void DropJobs()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_aJobs.clear();
    }

private:
    struct tsJob
    {
        unsigned char* pPage;
        bool bChunk;
    };
    void Post(const tsJob& job)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_bOff || m_aJobs.size() >= 2 * nStepsAhead + 2)
            return;
        if (!m_bStarted)
        {
            m_bStarted = true;
            try
            {
                std::thread([this] { Run(); }).detach();
            }
            catch (const std::system_error&)
            {
                m_bOff = true;
                return;
            }
        }
        m_aJobs.push_back(job);
        m_Wake.notify_one();
    }
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        for (;;)
        {
            m_Wake.wait(lock, [this] { return !m_aJobs.empty(); });
            const tsJob job = m_aJobs.front();
            m_aJobs.erase(m_aJobs.begin());
            if (job.bChunk && m_pChunk)
                continue;
            lock.unlock();
            unsigned char* pChunk = nullptr;
            unsigned char* pPage = job.pPage;
            bool bOK = true;
            if (job.bChunk)
            {
                try
                {
                    pChunk = MapChunk();
                    pPage = pChunk;
                }
                catch (const std::bad_alloc&)
                {
                    bOK = false;
                }
            }
            // Not offered by this system: node creation faults as before.
            const bool bUnknown =
                bOK && madvise(pPage, job.bChunk ? nStepsAhead * nPopulateStep : nPopulateStep, MADV_POPULATE_WRITE) !=
                           0 &&
                errno == EINVAL;
            lock.lock();
            if (pChunk)
                m_pChunk = pChunk;
            if (bUnknown)
                m_bOff = true;
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::vector<tsJob> m_aJobs;
    unsigned char* m_pChunk = nullptr;
    bool m_bStarted = false;
    bool m_bOff = false;
};

// Never destroyed: its thread outlives static destruction.
tcPrefaulter& Prefaulter()
{
    static tcPrefaulter* p = new tcPrefaulter;
    return *p;
}

// The chunk that fresh blocks are cut from, and how many it has given.
unsigned char* g_pFreshChunk = nullptr;
size_t g_nFreshTaken = 0;

unsigned char* TakeBlock()
{
    std::lock_guard<std::mutex> lock(KeptLock());
    std::vector<unsigned char*>& a = KeptBlocks();
    if (!a.empty())
    {
        unsigned char* p = a.back();
        a.pop_back();
        return p;
    }
    constexpr size_t nBlocksPerChunk = nChunkSize / nBlockSize;
    constexpr size_t nBlocksPerStep = nPopulateStep / nBlockSize;
    // Whether the chunk in use came ready from the helper, its first steps
    // resident.
    static bool s_bChunkPrepared = false;
    if (!g_pFreshChunk || g_nFreshTaken == nBlocksPerChunk)
    {
        g_pFreshChunk = Prefaulter().TakeChunk();
        s_bChunkPrepared = g_pFreshChunk != nullptr;
        if (!g_pFreshChunk)
            g_pFreshChunk = MapChunk();
        g_nFreshTaken = 0;
    }
    unsigned char* p = g_pFreshChunk + g_nFreshTaken * nBlockSize;
    // A block into a step, the step nStepsAhead further on is made ready
    // meanwhile (not at the first block, so that a document of one block
    // starts no helper); a chunk this thread mapped itself gets the steps
    // before that too. Near the chunk's end the next chunk is prepared.
    if (g_nFreshTaken % nBlocksPerStep == 1)
    {
        const size_t nStep = g_nFreshTaken / nBlocksPerStep;
        const size_t nFirst = nStep == 0 && !s_bChunkPrepared ? 1 : nStep + nStepsAhead;
        for (size_t n = nFirst; n <= nStep + nStepsAhead && n < nStepsPerChunk; ++n)
            Prefaulter().Populate(g_pFreshChunk + n * nPopulateStep);
        if (nStep + nStepsAhead == nStepsPerChunk)
            Prefaulter().PrepareChunk();
    }
    ++g_nFreshTaken;
    return p;
}

// Gives back the pages made resident ahead of blocks not taken yet: the rest
// of the chunk in use and the chunk prepared after it. The blocks stay to be
// taken; they fault again when they are.
void SettleFresh()
{
    Prefaulter().DropJobs();
    if (unsigned char* pChunk = Prefaulter().TakeChunk())
        munmap(pChunk, nChunkSize);
    std::lock_guard<std::mutex> lock(KeptLock());
    constexpr size_t nBlocksPerChunk = nChunkSize / nBlockSize;
    if (g_pFreshChunk && g_nFreshTaken < nBlocksPerChunk)
        madvise(g_pFreshChunk + g_nFreshTaken * nBlockSize, (nBlocksPerChunk - g_nFreshTaken) * nBlockSize,
                MADV_DONTNEED);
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

// Its address tells the threads apart (the fast TLS model holds, as for the
// thread's store).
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
    for (void*& pList : m_apRecycled)
        while (void* p = pList)
        {
            pList = *static_cast<void**>(p);
            tNodeStoreFree(p);
        }
    if (m_pBlock)
        Release(m_pBlock, nCurrentBias - m_nHanded);
}

void* tcNodeStore::Alloc(size_t nBytes)
{
    static_assert(nBlockSize == nInlineBlockSize && nLargePiece == nInlineLargest,
                  "the inline allocation cuts pieces as Alloc does");
#ifdef QUARN_STORE_ASAN
    // Each piece carries its size in front, so that freeing can poison it
    // and the sanitizer sees uses after free.
    nBytes += 8;
#endif
    nBytes = (nBytes + 7) & ~size_t(7);
    if (nBytes == 0)
        nBytes = 8;
    if (nBytes / 8 <= nRecycledSizes)
        if (void* p = m_apRecycled[nBytes / 8 - 1])
        {
            m_apRecycled[nBytes / 8 - 1] = *static_cast<void**>(p);
            return p;
        }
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

void tcNodeStoreScope::Enter(tcNodeStore* pStore)
{
    const void* pSelf = &t_cThreadMarker;
    if (pStore->m_pOwner.load(std::memory_order_acquire) == pSelf)
    {
        g_pThreadNodeStore = pStore;
        return;
    }
    const void* pNone = nullptr;
    if (pStore->m_pOwner.compare_exchange_strong(pNone, pSelf, std::memory_order_acquire))
    {
        m_pClaimed = pStore;
        g_pThreadNodeStore = pStore;
    }
    else
        g_pThreadNodeStore = nullptr; // held by another thread: the shared store serves
}

void tcNodeStoreScope::Leave()
{
    m_pClaimed->m_pOwner.store(nullptr, std::memory_order_release);
}

void* tNodeStoreAllocMore(size_t nBytes)
{
    if (tcNodeStore* p = g_pThreadNodeStore)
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

void tNodeStoreRecycle(void* p, size_t nBytes)
{
    nBytes = (nBytes + 7) & ~size_t(7);
#ifndef QUARN_STORE_ASAN
    // The sanitizer build frees every piece, so that a use after the move is
    // reported.
    if (p && nBytes > 0 && nBytes / 8 <= tcNodeStore::nRecycledSizes)
    {
        auto push = [&](tcNodeStore& store) {
            *static_cast<void**>(p) = store.m_apRecycled[nBytes / 8 - 1];
            store.m_apRecycled[nBytes / 8 - 1] = p;
        };
        if (tcNodeStore* pStore = g_pThreadNodeStore)
            push(*pStore);
        else
        {
            std::lock_guard<std::mutex> lock(SharedLock());
            push(SharedStore());
        }
        return;
    }
#endif
    tNodeStoreFree(p);
}

void tNodeStoreSettle()
{
    SettleFresh();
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
