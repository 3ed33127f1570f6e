#include "foundation/vkTurnMutex.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace
{
// How long before the end of a turn the next waiter starts polling, and for
// how long after it it goes on.
constexpr auto POLL_LEAD = std::chrono::microseconds(100);
constexpr auto POLL_AFTER = std::chrono::microseconds(200);

// Tells the processor that this is a wait loop.
inline void tCpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}
}

// Polling only helps where the holder runs on another processor meanwhile.
tcTurnMutex::tcTurnMutex(tDuration turn) : m_Turn(turn), m_bCanPoll(std::thread::hardware_concurrency() > 1) {}

bool tcTurnMutex::CanTake(std::thread::id self, tTime now) const
{
    if (m_bLocked)
        return false;
    if (m_nWaiters == 0)
        return true;
    // Others wait: the holder keeps its turn, and they get the next one.
    if (m_Last == self)
        return !m_bHandOver && now < m_TurnEnd;
    return m_bHandOver || now >= m_TurnEnd;
}

void tcTurnMutex::Take(std::thread::id self, tTime now)
{
    if (m_Last != self || now >= m_TurnEnd)
        m_TurnEnd = now + m_Turn;
    m_Last = self;
    m_bHandOver = false;
    m_bLocked = true;
    m_bLockedSeen.store(true, std::memory_order_relaxed);
}

bool tcTurnMutex::TryLock()
{
    std::lock_guard<std::mutex> lock(m_State);
    const auto self = std::this_thread::get_id();
    const tTime now = std::chrono::steady_clock::now();
    if (!CanTake(self, now))
        return false;
    Take(self, now);
    return true;
}

void tcTurnMutex::Lock()
{
    std::unique_lock<std::mutex> lock(m_State);
    const auto self = std::this_thread::get_id();
    for (;;)
    {
        const tTime now = std::chrono::steady_clock::now();
        if (CanTake(self, now))
        {
            Take(self, now);
            return;
        }
        ++m_nWaiters;
        if (!m_bTimedWaiter && now < m_TurnEnd)
        {
            m_bTimedWaiter = true;
            if (!m_bCanPoll)
                m_Wake.wait_until(lock, m_TurnEnd);
            else
            {
                if (now < m_TurnEnd - POLL_LEAD)
                    m_Wake.wait_until(lock, m_TurnEnd - POLL_LEAD);
                // Polls until the mutex is seen free or a while after the
                // turn's end; then tries again under m_State.
                const tTime until = m_TurnEnd + POLL_AFTER;
                m_bPolling = true;
                lock.unlock();
                while (m_bLockedSeen.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until)
                    for (int i = 0; i < 16; ++i)
                        tCpuRelax();
                lock.lock();
                m_bPolling = false;
            }
            m_bTimedWaiter = false;
        }
        else
            m_Wake.wait(lock);
        --m_nWaiters;
    }
}

void tcTurnMutex::Unlock()
{
    std::unique_lock<std::mutex> lock(m_State);
    m_bLocked = false;
    m_bLockedSeen.store(false, std::memory_order_relaxed);
    if (m_nWaiters == 0)
        return;
    if (std::chrono::steady_clock::now() >= m_TurnEnd)
    {
        m_bHandOver = true;
        if (m_bPolling)
            return; // the polling waiter takes it
    }
    else if (m_bTimedWaiter)
        return; // kept for the holder; the timed waiter ends the turn if it does not come back
    // A waiter takes over, or becomes the timed one.
    lock.unlock();
    m_Wake.notify_one();
}
