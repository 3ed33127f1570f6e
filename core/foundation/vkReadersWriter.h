// The readers-writer lock that every document and language section owns.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// The mutex under tcReadersWriter. A waiting writer keeps new readers out
// for as long as it waits, not only until the readers first drain: under a
// steady stream of server requests a writer must still get its turn.
class tcSharedMutex
{
public:
    void lock();
    bool try_lock();
    void unlock();
    void lock_shared();
    bool try_lock_shared();
    void unlock_shared();
    // True while the calling thread holds the lock exclusively.
    bool OwnedByThisThread() const { return m_Owner.load() == std::this_thread::get_id(); }
    // True while the calling thread holds a tcReadersWriterReadLock on it.
    bool SharedByThisThread() const;
    // How often the lock was taken exclusively. Whoever changes what the
    // lock guards holds it so: an unchanged count under a shared guard
    // means unchanged contents.
    unsigned long long WriteCount() const { return m_nWrites.load(); }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Readers;
    std::condition_variable m_Writers;
    unsigned m_nReaders = 0;
    unsigned m_nWritersWaiting = 0;
    bool m_bWriter = false;
    std::atomic<std::thread::id> m_Owner{std::thread::id()};
    std::atomic<unsigned long long> m_nWrites{0};
};

// tcReadersWriter is writer-preferring: once a writer waits, new readers wait
// behind it. The thread that holds it exclusively may take further guards of
// either kind, which then leave the lock as it is; any other second guard on
// the same thread (a reader taking a write guard) would wait for ever.
class tcReadersWriter
{
public:
    tcReadersWriter();
    ~tcReadersWriter();
    tcReadersWriter(const tcReadersWriter&) = delete;
    tcReadersWriter& operator=(const tcReadersWriter&) = delete;

    tcSharedMutex* m_pMutex;
    // True exactly while a tcReadersWriterWriteLock holds the lock; request
    // threads set it while the main thread asks.
    std::atomic<bool> m_bLocked;
};

// tcReadersWriterReadLock holds shared ownership for its scope.
class tcReadersWriterReadLock
{
public:
    explicit tcReadersWriterReadLock(tcReadersWriter* pRW);
    // Takes the lock only if no writer holds it or waits for it; Held()
    // tells whether it did.
    tcReadersWriterReadLock(tcReadersWriter* pRW, std::try_to_lock_t);
    ~tcReadersWriterReadLock();
    bool Held() const { return m_bOwns || m_pMutex->OwnedByThisThread(); }
    tcReadersWriterReadLock(const tcReadersWriterReadLock&) = delete;
    tcReadersWriterReadLock& operator=(const tcReadersWriterReadLock&) = delete;

private:
    tcSharedMutex* m_pMutex;
    bool m_bOwns;
};

// tcReadersWriterWriteLock holds exclusive ownership for its scope and keeps
// m_bLocked of its lock set meanwhile.
class tcReadersWriterWriteLock
{
public:
    explicit tcReadersWriterWriteLock(tcReadersWriter* pRW);
    ~tcReadersWriterWriteLock();
    tcReadersWriterWriteLock(const tcReadersWriterWriteLock&) = delete;
    tcReadersWriterWriteLock& operator=(const tcReadersWriterWriteLock&) = delete;

private:
    tcSharedMutex* m_pMutex;
    bool m_bOwns;
    tcReadersWriter* m_pReadersWriter;
};
