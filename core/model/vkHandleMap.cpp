/*
 * Keeps a hash table of object pointers behind one recursive mutex, both held in Impl. A thread
 * inside Lock can still call the other methods, and each Lock needs its own Unlock.
 */
#include "model/vkHandleMap.h"

#include "foundation/vkThreads.h"

#include <unordered_map>

struct tcHandleMap::Impl
{
    mutable tcMutexRecursive lock;
    std::unordered_map<unsigned long long, void*> table;
};

tcHandleMap::tcHandleMap() : m_pImpl(new Impl) {}

tcHandleMap::~tcHandleMap()
{
    delete m_pImpl;
}

void tcHandleMap::Lock()
{
    m_pImpl->lock.lock();
}

void tcHandleMap::Unlock()
{
    m_pImpl->lock.unlock();
}

void tcHandleMap::Add(void* pObject, unsigned long long nHandle)
{
    tcMutexRecursiveLocker lock(&m_pImpl->lock);
    m_pImpl->table[nHandle] = pObject;
}

void tcHandleMap::Remove(unsigned long long nHandle)
{
    tcMutexRecursiveLocker lock(&m_pImpl->lock);
    m_pImpl->table.erase(nHandle);
}

void tcHandleMap::RemoveAll()
{
    tcMutexRecursiveLocker lock(&m_pImpl->lock);
    m_pImpl->table.clear();
}

// The lock ends with the call, so a caller that needs the entry to stay mapped holds Lock around
// the call and its use.
void* tcHandleMap::FindByHandle(unsigned long long nHandle) const
{
    tcMutexRecursiveLocker lock(&m_pImpl->lock);
    auto it = m_pImpl->table.find(nHandle);
    return it == m_pImpl->table.end() ? nullptr : it->second;
}

bool tcHandleMap::Exists(unsigned long long nHandle) const
{
    tcMutexRecursiveLocker lock(&m_pImpl->lock);
    return m_pImpl->table.count(nHandle) != 0;
}

void* tcHandleMap::FindIf(bool (*fTest)(void* pObject, const void* pContext), const void* pContext) const
{
    tcMutexRecursiveLocker lock(&m_pImpl->lock);
    // The test may look up handles here, but adding or removing one can invalidate this iteration.
    for (const auto& entry : m_pImpl->table)
        if (fTest(entry.second, pContext))
            return entry.second;
    return nullptr;
}
