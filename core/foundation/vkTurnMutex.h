// A non-recursive mutex for a short critical section that several threads
// enter over and over: it is handed from thread to thread in turns of a fixed
// length, not at each release.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// tcTurnMutex is a plain, non-recursive mutex whose holder may take it again
// until its turn is over, even while others wait. Each change of holder moves
// the section's working set to another processor's cache and costs a wake-up;
// turns make those changes rare. A waiter waits at most for the turn of every
// thread ahead of it; a holder that leaves early delays the next one by at
// most the rest of its turn. The waiter next in line wakes shortly before the
// turn ends and polls, so that the hand-over does not wait for the scheduler.
class tcTurnMutex
{
public:
    using tDuration = std::chrono::steady_clock::duration;

    explicit tcTurnMutex(tDuration turn = std::chrono::milliseconds(1));
    void Lock();
    void Unlock();
    // True when the mutex could be had without waiting and is now held.
    bool TryLock();

    tcTurnMutex(const tcTurnMutex&) = delete;
    tcTurnMutex& operator=(const tcTurnMutex&) = delete;

private:
    using tTime = std::chrono::steady_clock::time_point;
    bool CanTake(std::thread::id self, tTime now) const;
    void Take(std::thread::id self, tTime now);

    const tDuration m_Turn;
    const bool m_bCanPoll;
    std::mutex m_State;
    std::condition_variable m_Wake;
    bool m_bLocked = false;
    // m_bLocked for the polling waiter, which reads it without m_State.
    std::atomic<bool> m_bLockedSeen{false};
    // The holder of the current turn, and when the turn ends.
    std::thread::id m_Last;
    tTime m_TurnEnd;
    // Set when the holder released the mutex after its turn: it then goes to
    // a waiter.
    bool m_bHandOver = false;
    unsigned m_nWaiters = 0;
    // One waiter sleeps only until the turn's end, so that a holder that
    // does not come back does not keep the others waiting.
    bool m_bTimedWaiter = false;
    // The timed waiter is polling: a hand-over needs no wake-up.
    bool m_bPolling = false;
};

// tcTurnMutexLocker holds a tcTurnMutex for its scope.
class tcTurnMutexLocker
{
public:
    explicit tcTurnMutexLocker(tcTurnMutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~tcTurnMutexLocker() { m_Mutex.Unlock(); }
    tcTurnMutexLocker(const tcTurnMutexLocker&) = delete;
    tcTurnMutexLocker& operator=(const tcTurnMutexLocker&) = delete;

private:
    tcTurnMutex& m_Mutex;
};
