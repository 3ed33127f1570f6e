// tcLogonThrottle slows log-on guessing: after a failed log-on, every
// further attempt for the same user name or from the same peer waits out a
// delay that doubles with each failure up to a cap. Attempts that arrive
// within the wait are refused without looking at the password.
// Thread-safe.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

class tcLogonThrottle
{
public:
    typedef std::chrono::steady_clock tcClock;

    // The first delay and the cap, in milliseconds (0 switches it off).
    void SetDelays(unsigned nFirstMs, unsigned nMaxMs);
    // Milliseconds until the name and the peer may try again; 0 when they
    // may now.
    unsigned WaitMs(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now);
    // The first delay: the least a refused log-on is answered late.
    unsigned FirstDelayMs();
    // Notes a failed log-on; the delay now running, in milliseconds.
    unsigned Failed(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now);
    // The name logged on: its own count starts again (the peer's does not,
    // so that one good account does not clear guessing at others).
    void Succeeded(const std::wstring& sUser);

private:
    struct tsRecord
    {
        unsigned nFailures = 0;
        tcClock::time_point tUntil;
    };
    unsigned DelayAfter(unsigned nFailures) const;
    // Records whose wait ended long ago go, and the tables stay bounded.
    void Prune(tcClock::time_point now);

    std::mutex m_Mutex;
    unsigned m_nFirstMs = 300;
    unsigned m_nMaxMs = 30000;
    std::unordered_map<std::wstring, tsRecord> m_mapUsers;
    std::unordered_map<std::string, tsRecord> m_mapPeers;
};
