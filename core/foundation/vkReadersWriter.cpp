#include "foundation/vkReadersWriter.h"

#include "foundation/vkAssert.h"

// Boost's shared_mutex lets a waiting writer block new readers; glibc's
// rwlock prefers readers, which would starve the document's writers.
#include <boost/thread/lock_types.hpp>
#include <boost/thread/shared_mutex.hpp>

namespace
{
boost::shared_mutex* tCheckedMutex(tcReadersWriter* pRW, const char* sWhich)
{
    if (!pRW)
        boost::throw_exception(boost::lock_error(
            static_cast<int>(boost::system::errc::operation_not_permitted), sWhich));
    return pRW->m_pMutex;
}
}

tcReadersWriter::tcReadersWriter() : m_pMutex(new boost::shared_mutex), m_bLocked(false) {}

tcReadersWriter::~tcReadersWriter() { delete m_pMutex; }

tcReadersWriterReadLock::tcReadersWriterReadLock(tcReadersWriter* pRW)
    : m_pMutex(tCheckedMutex(pRW, "boost shared_lock has no mutex")), m_bOwns(false)
{
    m_pMutex->lock_shared();
    m_bOwns = true;
}

tcReadersWriterReadLock::~tcReadersWriterReadLock()
{
    if (m_bOwns)
        m_pMutex->unlock_shared();
}

tcReadersWriterWriteLock::tcReadersWriterWriteLock(tcReadersWriter* pRW)
    : m_pMutex(tCheckedMutex(pRW, "boost unique_lock has no mutex")), m_bOwns(false),
      m_pReadersWriter(pRW)
{
    m_pMutex->lock();
    m_bOwns = true;
    if (m_pReadersWriter->m_bLocked)
        tAssert("vkReadersWriter", 28, "!m_pReadersWriter->m_bLocked");
    m_pReadersWriter->m_bLocked = true;
}

tcReadersWriterWriteLock::~tcReadersWriterWriteLock()
{
    if (!m_pReadersWriter->m_bLocked)
        tAssert("vkReadersWriter", 33, "m_pReadersWriter->m_bLocked");
    m_pReadersWriter->m_bLocked = false;
    if (m_bOwns)
        m_pMutex->unlock();
}
