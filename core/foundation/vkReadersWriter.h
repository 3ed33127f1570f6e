// The readers-writer lock that every document and language section owns.
#pragma once

namespace boost { class shared_mutex; }

// tcReadersWriter is writer-preferring: once a writer waits, new readers wait
// behind it. It is re-entrant in no direction: a thread never takes a second
// guard on a lock it holds.
class tcReadersWriter
{
public:
    tcReadersWriter();
    ~tcReadersWriter();
    tcReadersWriter(const tcReadersWriter&) = delete;
    tcReadersWriter& operator=(const tcReadersWriter&) = delete;

    boost::shared_mutex* m_pMutex;
    // True exactly while a tcReadersWriterWriteLock holds the lock.
    bool m_bLocked;
};

// tcReadersWriterReadLock holds shared ownership for its scope.
class tcReadersWriterReadLock
{
public:
    explicit tcReadersWriterReadLock(tcReadersWriter* pRW);
    ~tcReadersWriterReadLock();
    tcReadersWriterReadLock(const tcReadersWriterReadLock&) = delete;
    tcReadersWriterReadLock& operator=(const tcReadersWriterReadLock&) = delete;

private:
    boost::shared_mutex* m_pMutex;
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
    boost::shared_mutex* m_pMutex;
    bool m_bOwns;
    tcReadersWriter* m_pReadersWriter;
};
