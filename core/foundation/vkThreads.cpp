#include "foundation/vkThreads.h"

#include <mutex>
#include <thread>

namespace
{
// Plain pointers: constant-initialised, so they are valid before any static
// constructor of the library runs.
std::thread::id* g_pMainThread = nullptr;
tcMutexRecursive* g_apGlobalLocks[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
}

void tcThreads::Init()
{
    delete g_pMainThread;
    g_pMainThread = new std::thread::id(std::this_thread::get_id());
    for (auto& pLock : g_apGlobalLocks)
        if (!pLock)
            pLock = new tcMutexRecursive;
}

void tcThreads::Done()
{
    delete g_pMainThread;
    g_pMainThread = nullptr;
    for (auto& pLock : g_apGlobalLocks)
    {
        delete pLock;
        pLock = nullptr;
    }
}

bool tcThreads::IsMainThread()
{
    return g_pMainThread && *g_pMainThread == std::this_thread::get_id();
}

tcMutexRecursive* tEncodingLock() { return g_apGlobalLocks[0]; }
tcMutexRecursive* tFormattingLock() { return g_apGlobalLocks[1]; }
tcMutexRecursive* tTraceLock() { return g_apGlobalLocks[2]; }
tcMutexRecursive* tBase64Lock() { return g_apGlobalLocks[3]; }
tcMutexRecursive* tLineReaderLock() { return g_apGlobalLocks[4]; }

struct tcMutex::Impl
{
    std::mutex m;
};

tcMutex::tcMutex() : m_pImpl(new Impl) {}
tcMutex::~tcMutex() { delete m_pImpl; }
void tcMutex::Lock() { m_pImpl->m.lock(); }
void tcMutex::Unlock() { m_pImpl->m.unlock(); }
bool tcMutex::TryLock() { return m_pImpl->m.try_lock(); }

tcMutexLocker::tcMutexLocker(tcMutex* pMutex) : m_pMutex(pMutex)
{
    if (m_pMutex)
        m_pMutex->Lock();
}

tcMutexLocker::~tcMutexLocker()
{
    if (m_pMutex)
        m_pMutex->Unlock();
}

struct tcMutexRecursive::Impl
{
    std::recursive_mutex m;
};

tcMutexRecursive::tcMutexRecursive() : m_pImpl(new Impl) {}
tcMutexRecursive::~tcMutexRecursive() { delete m_pImpl; }
void tcMutexRecursive::lock() { m_pImpl->m.lock(); }
void tcMutexRecursive::unlock() { m_pImpl->m.unlock(); }
bool tcMutexRecursive::try_lock() { return m_pImpl->m.try_lock(); }

tcMutexRecursiveLocker::tcMutexRecursiveLocker(tcMutexRecursive* pMutex) : m_pMutex(pMutex)
{
    if (m_pMutex)
        m_pMutex->lock();
}

tcMutexRecursiveLocker::~tcMutexRecursiveLocker()
{
    if (m_pMutex)
        m_pMutex->unlock();
}
