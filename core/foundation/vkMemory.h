// Memory buffers, the memory cache and the module manager.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class tcMutex;
class wxWindow;

// tcMemBuffer is a zero-filled scratch buffer with slack bytes behind its
// usable size, so that converters may write a terminator past the end.
class tcMemBuffer
{
public:
    tcMemBuffer();
    tcMemBuffer(uint64_t uSize, uint64_t uSlack = 16);
    ~tcMemBuffer();
    // Drops the old contents and allocates uSize plus slack zeroed bytes;
    // when that fails the buffer is left with no array and size 0.
    void Realloc(uint64_t uSize);

    tcMemBuffer(const tcMemBuffer&) = delete;
    tcMemBuffer& operator=(const tcMemBuffer&) = delete;

    // The bytes, or null when the size is 0.
    unsigned char* m_pData;
    // The usable size in bytes.
    uint64_t m_uSize;
    // Extra bytes allocated behind the usable size.
    uint64_t m_uSlack;
};

// tcCachedItem is one block of bytes kept by tcMemoryCache, in its own copy.
class tcCachedItem
{
public:
    // Copies nLength bytes from pData when it is not null; when the copy
    // cannot be allocated the item has no data, length 0 and key 0.
    tcCachedItem(int64_t nKey, const void* pData, uint32_t nLength);
    ~tcCachedItem();
    // Replaces the copy; a null pointer leaves the item without data.
    void SetCachedData(const void* pData, uint32_t nLength);

    tcCachedItem(const tcCachedItem&) = delete;
    tcCachedItem& operator=(const tcCachedItem&) = delete;

    // The item's copy of the bytes, or null.
    unsigned char* m_pData;
    // The number of bytes in m_pData.
    uint32_t m_nLength;
    // The key; 0 marks an item whose copy could not be made.
    int64_t m_nKey;
};

// tcMemoryCache keeps copies of byte blocks under 64-bit keys; it may be
// shared by threads (its own lock), and it owns its items.
class tcMemoryCache
{
public:
    explicit tcMemoryCache(uint64_t uSizeLimit);
    virtual ~tcMemoryCache();

    // The item stored under the key, or null. An item stays valid only until
    // its key is removed or replaced.
    tcCachedItem* GetCachedItem(int64_t nKey);
    // As GetCachedItem, for callers that hold the cache lock.
    tcCachedItem* DoGetCachedItem(int64_t nKey);
    bool IsCached(int64_t nKey);
    // Stores a copy of the bytes under the key, replacing an item stored
    // there unless bKeepExisting, which returns the stored item unchanged.
    // Key 0, or a copy that cannot be made, stores nothing and gives null.
    tcCachedItem* AddCachedItem(int64_t nKey, const void* pData, uint32_t nLength, bool bKeepExisting);
    void RemoveCachedItem(int64_t nKey);
    // As RemoveCachedItem, for callers that hold the cache lock.
    void DoRemoveCachedItem(int64_t nKey);
    unsigned GetNumCacheItems();

    tcMemoryCache(const tcMemoryCache&) = delete;
    tcMemoryCache& operator=(const tcMemoryCache&) = delete;

    // The size limit in bytes, for display; nothing evicts by it.
    uint64_t m_uSizeLimit;
    // The sum of the lengths of the stored items.
    uint64_t m_uTotalBytes;
    // The cache lock, owned.
    tcMutex* m_pLock;

private:
    std::map<int64_t, tcCachedItem*> m_Items;
};

// tcModule is a named object that owns a resource and releases it in Cleanup.
class tcModule
{
public:
    explicit tcModule(const std::string& sName) : m_sName(sName) {}
    // Modules are deleted through this base by tcModuleManager.
    virtual ~tcModule() = default;
    // Does nothing here; kept for subclasses.
    virtual void Update() {}
    // Releases the module's resource; does nothing here.
    virtual void Cleanup() {}
    // A copy of the module's name.
    virtual std::string GetName() const { return m_sName; }

protected:
    std::string m_sName;
};

// tcModule_wxWindow owns one window (in the program a browser window named
// "browser:" plus its address) and deletes it in Cleanup.
class tcModule_wxWindow : public tcModule
{
public:
    tcModule_wxWindow(const std::string& sName, wxWindow* pWindow) : tcModule(sName), m_pWindow(pWindow) {}
    // Deletes the window once; later calls find the pointer cleared.
    void Cleanup() override;

    // The window, owned; null after Cleanup.
    wxWindow* m_pWindow;
};

// tcModuleManager is the list of named modules of the main window, used on
// the main thread; it owns the modules.
class tcModuleManager
{
public:
    tcModuleManager() = default;
    // Deletes the modules still listed, without cleaning them up.
    virtual ~tcModuleManager();
    // Appends the module; the manager owns it from now on.
    void AddModule(tcModule* pModule);
    // The first module, in the order added, with exactly this name, or null.
    tcModule* FindByName(const std::string& sName) const;
    // Takes a listed module off the list, cleans it up and deletes it; a
    // module not in the list is left alone.
    virtual void Cleanup(tcModule* pModule);
    // Cleans up every module, last added first; all stay in the list.
    virtual void CleanupAll();
    // Cleans up and deletes every module and empties the list.
    virtual void DestroyAll();

    tcModuleManager(const tcModuleManager&) = delete;
    tcModuleManager& operator=(const tcModuleManager&) = delete;

private:
    std::vector<tcModule*> m_Modules;
};
