// Threads and locks of the library: the main-thread record, the two mutex
// classes with their scope guards, and the five process-wide recursive locks.
#pragma once

class tcMutexRecursive;

// Tells the processor that the caller is waiting in a spin loop.
inline void tCpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// tcThreads records which thread is the main (GUI) thread and owns the five
// global recursive locks that serialise the foundation's shared state.
class tcThreads
{
public:
    // Records the calling thread as the main thread, then creates the locks.
    static void Init();
    // Deletes the main-thread record and the locks; safe to call twice.
    static void Done();
    // True on the thread that called Init, while Init is in effect.
    static bool IsMainThread();
};

// tcMutex is a plain, non-recursive mutex.
class tcMutex
{
public:
    tcMutex();
    virtual ~tcMutex();
    void Lock();
    void Unlock();
    // True when the mutex was free and is now held by the caller.
    bool TryLock();

    tcMutex(const tcMutex&) = delete;
    tcMutex& operator=(const tcMutex&) = delete;

private:
    struct Impl;
    Impl* m_pImpl;
};

// tcMutexLocker holds a tcMutex for its scope; a null mutex is a no-op.
class tcMutexLocker
{
public:
    explicit tcMutexLocker(tcMutex* pMutex);
    ~tcMutexLocker();
    tcMutexLocker(const tcMutexLocker&) = delete;
    tcMutexLocker& operator=(const tcMutexLocker&) = delete;

private:
    tcMutex* m_pMutex;
};

// tcMutexRecursive may be locked again by the thread that holds it; the
// lower-case names let it serve as a standard Lockable.
class tcMutexRecursive
{
public:
    tcMutexRecursive();
    virtual ~tcMutexRecursive();
    void lock();
    void unlock();
    bool try_lock();

    tcMutexRecursive(const tcMutexRecursive&) = delete;
    tcMutexRecursive& operator=(const tcMutexRecursive&) = delete;

private:
    struct Impl;
    Impl* m_pImpl;
};

// tcMutexRecursiveLocker holds a tcMutexRecursive for its scope; a null
// mutex is a no-op, so callers may pass a lock that does not exist yet.
class tcMutexRecursiveLocker
{
public:
    explicit tcMutexRecursiveLocker(tcMutexRecursive* pMutex);
    ~tcMutexRecursiveLocker();
    tcMutexRecursiveLocker(const tcMutexRecursiveLocker&) = delete;
    tcMutexRecursiveLocker& operator=(const tcMutexRecursiveLocker&) = delete;

private:
    tcMutexRecursive* m_pMutex;
};

// The five global locks, in creation order. Each is null before
// tcThreads::Init and after tcThreads::Done.
tcMutexRecursive* tEncodingLock();
tcMutexRecursive* tFormattingLock();
tcMutexRecursive* tTraceLock();
tcMutexRecursive* tBase64Lock();
tcMutexRecursive* tLineReaderLock();
