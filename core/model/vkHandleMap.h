// Handle maps: thread-safe tables from 64-bit handles to live objects.
#pragma once

// tcHandleMap maps handles to objects (not owned) under one recursive lock;
// every operation takes the lock, and Lock/Unlock let a caller make several
// steps atomic.
class tcHandleMap
{
public:
    tcHandleMap();
    ~tcHandleMap();

    void Lock();
    void Unlock();
    // Maps the handle to the object, replacing an earlier mapping.
    void Add(void* pObject, unsigned long long nHandle);
    // An unknown handle changes nothing.
    void Remove(unsigned long long nHandle);
    void RemoveAll();
    // The object mapped to the handle, or null.
    void* FindByHandle(unsigned long long nHandle) const;
    bool Exists(unsigned long long nHandle) const;
    // The first object (in no particular order) for which the test answers
    // true, or null; the lock is held throughout.
    void* FindIf(bool (*fTest)(void* pObject, const void* pContext), const void* pContext) const;

    tcHandleMap(const tcHandleMap&) = delete;
    tcHandleMap& operator=(const tcHandleMap&) = delete;

private:
    struct Impl;
    Impl* m_pImpl;
};

class tcDocument;
class tcDTD;

// tcDocumentManager holds the tracker in which every open document is
// registered under its handle for its lifetime.
class tcDocumentManager
{
public:
    static tcHandleMap DocumentTracker;

    // The open document whose schema this is, or null for a schema of its
    // own (one a script or a reader made).
    static tcDocument* FindByDTD(const tcDTD* pDTD);
};
