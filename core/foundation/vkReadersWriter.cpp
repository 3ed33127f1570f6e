/*
 * Counts readers and waiting writers under one briefly held std::mutex and lets threads sleep on
 * two condition variables, one for each kind. The guards add what the mutex itself does not know:
 * a thread that already writes gets guards that own nothing, and each shared hold of a read guard
 * is noted in a per-thread list. Only a guard that really took the lock gives it back, so a guard
 * has to end on the thread that made it.
 */
#include "foundation/vkReadersWriter.h"

#include "foundation/vkAssert.h"

#include <boost/system/system_error.hpp>
#include <boost/thread/exceptions.hpp>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <vector>

namespace
{
// The locks this thread holds through read guards, so that a thread can
// tell it would wait for itself.
thread_local std::vector<const tcSharedMutex*> t_apShared;

tcSharedMutex* tCheckedMutex(tcReadersWriter* pRW, const char* sWhich)
{
    // Runs in the guards' initializer lists, so a null lock throws before anything is taken and no
    // guard destructor follows.
    if (!pRW)
        boost::throw_exception(boost::lock_error(
            static_cast<int>(boost::system::errc::operation_not_permitted), sWhich));
    return pRW->m_pMutex;
}
}

void tcSharedMutex::lock()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Counted before the wait: from here on lock_shared admits no new reader, and the readers
    // already inside can drain.
    ++m_nWritersWaiting;
    m_Writers.wait(lock, [this] { return !m_bWriter && m_nReaders == 0; });
    --m_nWritersWaiting;
    m_bWriter = true;
    ++m_nWrites;
    m_Owner = std::this_thread::get_id();
}

bool tcSharedMutex::try_lock()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_bWriter || m_nReaders)
        return false;
    m_bWriter = true;
    ++m_nWrites;
    m_Owner = std::this_thread::get_id();
    return true;
}

void tcSharedMutex::unlock()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bWriter = false;
        // Without this reset OwnedByThisThread would stay true for the thread that let go, and its
        // next guard would take nothing.
        m_Owner = std::thread::id();
    }
    // The next writer first; the readers wake too and wait again if one
    // is still queued.
    m_Writers.notify_one();
    m_Readers.notify_all();
}

void tcSharedMutex::lock_shared()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Readers.wait(lock, [this] { return !m_bWriter && m_nWritersWaiting == 0; });
    ++m_nReaders;
}

bool tcSharedMutex::try_lock_shared()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_bWriter || m_nWritersWaiting)
        return false;
    ++m_nReaders;
    return true;
}

bool tcSharedMutex::SharedByThisThread() const
{
    // Holds taken by calling lock_shared directly are not in the list.
    return std::find(t_apShared.begin(), t_apShared.end(), this) != t_apShared.end();
}

void tcSharedMutex::unlock_shared()
{
    bool bLast;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // While other readers remain, a woken writer would only wait again.
        bLast = --m_nReaders == 0;
    }
    if (bLast)
        m_Writers.notify_one();
}

tcReadersWriter::tcReadersWriter() : m_pMutex(new tcSharedMutex), m_bLocked(false) {}

tcReadersWriter::~tcReadersWriter() { delete m_pMutex; }

tcReadersWriterReadLock::tcReadersWriterReadLock(tcReadersWriter* pRW)
    : m_pMutex(tCheckedMutex(pRW, "boost shared_lock has no mutex")), m_bOwns(false)
{
    // The writer reads what it writes.
    if (m_pMutex->OwnedByThisThread())
        return;
    m_pMutex->lock_shared();
    m_bOwns = true;
    t_apShared.push_back(m_pMutex);
}

tcReadersWriterReadLock::tcReadersWriterReadLock(tcReadersWriter* pRW, std::try_to_lock_t)
    : m_pMutex(tCheckedMutex(pRW, "boost shared_lock has no mutex")), m_bOwns(false)
{
    // For a thread that already writes m_bOwns stays false, yet Held() answers true.
    if (m_pMutex->OwnedByThisThread() || !m_pMutex->try_lock_shared())
        return;
    m_bOwns = true;
    t_apShared.push_back(m_pMutex);
}

tcReadersWriterReadLock::~tcReadersWriterReadLock()
{
    if (!m_bOwns)
        return;
    // Removes one entry, searching from the back, so an outer read guard on the same lock stays
    // noted. The base of the next reverse iterator points at the element found.
    auto it = std::find(t_apShared.rbegin(), t_apShared.rend(), m_pMutex);
    if (it != t_apShared.rend())
        t_apShared.erase(std::next(it).base());
    m_pMutex->unlock_shared();
}

tcReadersWriterWriteLock::tcReadersWriterWriteLock(tcReadersWriter* pRW)
    : m_pMutex(tCheckedMutex(pRW, "boost unique_lock has no mutex")), m_bOwns(false),
      m_pReadersWriter(pRW)
{
    if (m_pMutex->OwnedByThisThread())
        return;
    m_pMutex->lock();
    m_bOwns = true;
    if (m_pReadersWriter->m_bLocked)
        tAssert("vkReadersWriter", 28, "!m_pReadersWriter->m_bLocked");
    m_pReadersWriter->m_bLocked = true;
}

tcReadersWriterWriteLock::~tcReadersWriterWriteLock()
{
    if (!m_bOwns)
        return;
    if (!m_pReadersWriter->m_bLocked)
        tAssert("vkReadersWriter", 33, "m_pReadersWriter->m_bLocked");
    // Cleared while the lock is still held: after unlock another writer may already have set the
    // flag, and this store would wipe it out.
    m_pReadersWriter->m_bLocked = false;
    m_pMutex->unlock();
}
