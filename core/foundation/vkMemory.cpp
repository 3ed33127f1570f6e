/*
 * Provides zeroed scratch buffers, a cache of byte blocks under 64-bit keys, and a list of named
 * modules that own resources. One lock guards the cache's map and byte total: the plain calls take
 * it, while the Do variants expect it to be held already. A copy that fails is reported through
 * the item's key, set to 0, which the cache tests before it stores the item. The module list has
 * no lock of its own.
 */
#include "foundation/vkMemory.h"

#include "foundation/vkDebug.h"
#include "foundation/vkThreads.h"

#include <wx/window.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

tcMemBuffer::tcMemBuffer() : m_pData(nullptr), m_uSize(0), m_uSlack(16) {}

tcMemBuffer::tcMemBuffer(uint64_t uSize, uint64_t uSlack) : m_pData(nullptr), m_uSize(0), m_uSlack(uSlack)
{
    // Realloc frees the old array first, so the pointer must already be null here.
    Realloc(uSize);
}

tcMemBuffer::~tcMemBuffer() { std::free(m_pData); }

// With a slack of 16, a size of 100 allocates 116 zeroed bytes and reports 100. Pointers taken
// from m_pData earlier are invalid afterwards, even when the size stays the same.
void tcMemBuffer::Realloc(uint64_t uSize)
{
    std::free(m_pData);
    m_pData = nullptr;
    m_uSize = uSize;
    if (!uSize)
        return;
    // A size whose total would wrap is refused like a failed allocation, and
    // a failed allocation leaves no usable size behind a null array.
    if (uSize <= SIZE_MAX - m_uSlack)
        m_pData = static_cast<unsigned char*>(std::calloc(uSize + m_uSlack, 1));
    if (!m_pData)
        m_uSize = 0;
}

// --- tcCachedItem -----------------------------------------------------------

tcCachedItem::tcCachedItem(int64_t nKey, const void* pData, uint32_t nLength)
    : m_pData(nullptr), m_nLength(0), m_nKey(nKey)
{
    // The key is set before this call, so the 0 that a failed copy writes into it survives the
    // constructor.
    SetCachedData(pData, nLength);
}

tcCachedItem::~tcCachedItem() { std::free(m_pData); }

void tcCachedItem::SetCachedData(const void* pData, uint32_t nLength)
{
    // The old copy goes before the new bytes are read, so pData must not point into this item's
    // own data.
    std::free(m_pData);
    m_pData = nullptr;
    m_nLength = 0;
    if (!pData || !nLength)
        return;
    m_pData = static_cast<unsigned char*>(std::malloc(nLength));
    if (!m_pData)
    {
        m_nKey = 0;
        return;
    }
    std::memcpy(m_pData, pData, nLength);
    m_nLength = nLength;
}

// --- tcMemoryCache ----------------------------------------------------------

tcMemoryCache::tcMemoryCache(uint64_t uSizeLimit)
    : m_uSizeLimit(uSizeLimit), m_uTotalBytes(0), m_pLock(new tcMutex)
{
}

// Takes no lock, so no other thread may still be using the cache or its items.
tcMemoryCache::~tcMemoryCache()
{
    tcDebugInfo trace("~tcMemoryCache");
    for (auto& item : m_Items)
        delete item.second;
    m_Items.clear();
    delete m_pLock;
    m_pLock = nullptr;
}

tcCachedItem* tcMemoryCache::GetCachedItem(int64_t nKey)
{
    // The lock covers the search only, not the caller's use of the returned item.
    tcMutexLocker lock(m_pLock);
    return DoGetCachedItem(nKey);
}

tcCachedItem* tcMemoryCache::DoGetCachedItem(int64_t nKey)
{
    auto it = m_Items.find(nKey);
    return it == m_Items.end() ? nullptr : it->second;
}

bool tcMemoryCache::IsCached(int64_t nKey)
{
    tcDebugInfo trace("IsCached");
    tcMutexLocker lock(m_pLock);
    return m_Items.count(nKey) != 0;
}

tcCachedItem* tcMemoryCache::AddCachedItem(int64_t nKey, const void* pData, uint32_t nLength,
                                           bool bKeepExisting)
{
    tcDebugInfo trace("AddCachedItem");
    tcMutexLocker lock(m_pLock);
    if (bKeepExisting)
        if (tcCachedItem* pExisting = DoGetCachedItem(nKey))
            return pExisting;
    // The old item goes before the new copy is made, so pointers to it end here, and a failed copy
    // leaves the key without an item.
    DoRemoveCachedItem(nKey);
    auto* pItem = new tcCachedItem(nKey, pData, nLength);
    // True for a failed copy and also for a caller's key of 0. Null data with another key passes
    // and is stored as an item of length 0.
    if (pItem->m_nKey == 0)
    {
        delete pItem;
        return nullptr;
    }
    m_Items[nKey] = pItem;
    m_uTotalBytes += pItem->m_nLength;
    return pItem;
}

void tcMemoryCache::RemoveCachedItem(int64_t nKey)
{
    tcDebugInfo trace("RemoveCachedItem");
    tcMutexLocker lock(m_pLock);
    DoRemoveCachedItem(nKey);
}

void tcMemoryCache::DoRemoveCachedItem(int64_t nKey)
{
    auto it = m_Items.find(nKey);
    if (it == m_Items.end())
        return;
    const uint64_t uLength = it->second->m_nLength;
    // The total is held at 0 instead of wrapping, since SetCachedData on a stored item changes its
    // length without adjusting the total.
    m_uTotalBytes = uLength > m_uTotalBytes ? 0 : m_uTotalBytes - uLength;
    delete it->second;
    m_Items.erase(it);
}

unsigned tcMemoryCache::GetNumCacheItems()
{
    tcMutexLocker lock(m_pLock);
    return static_cast<unsigned>(m_Items.size());
}

// --- modules ----------------------------------------------------------------

void tcModule_wxWindow::Cleanup()
{
    // The cleared pointer lets CleanupAll be followed by DestroyAll, which cleans up again.
    if (m_pWindow)
    {
        delete m_pWindow;
        m_pWindow = nullptr;
    }
}

tcModuleManager::~tcModuleManager()
{
    for (tcModule* pModule : m_Modules)
        delete pModule;
}

void tcModuleManager::AddModule(tcModule* pModule) { m_Modules.push_back(pModule); }

tcModule* tcModuleManager::FindByName(const std::string& sName) const
{
    for (tcModule* pModule : m_Modules)
        if (pModule && pModule->GetName() == sName)
            return pModule;
    return nullptr;
}

void tcModuleManager::Cleanup(tcModule* pModule)
{
    // Only pointer values are compared, so an unlisted module is never dereferenced.
    auto it = std::find(m_Modules.begin(), m_Modules.end(), pModule);
    if (!pModule || it == m_Modules.end())
        return;
    // Taken off the list first, so that code running during the clean-up can no longer find the
    // module.
    m_Modules.erase(it);
    pModule->Cleanup();
    delete pModule;
}

void tcModuleManager::CleanupAll()
{
    // Walks the live list, so a module's Cleanup must not add or remove modules.
    for (auto it = m_Modules.rbegin(); it != m_Modules.rend(); ++it)
        if (*it)
            (*it)->Cleanup();
}

void tcModuleManager::DestroyAll()
{
    // Every module is cleaned up before the first is deleted, so a Cleanup may still use other
    // modules.
    CleanupAll();
    // The modules are owned; after their clean-up nothing else deletes them.
    for (tcModule* pModule : m_Modules)
        delete pModule;
    m_Modules.clear();
}
