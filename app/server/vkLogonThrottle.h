// tcLogonThrottle slows log-on guessing without locking a user out.
// Failed log-ons are counted per user name (from every peer together), per
// (user name, peer) and per peer; each failure makes the attempts of those
// keys wait a delay that doubles with each failure up to a cap. An attempt
// within the wait is not checked but told the wait it must keep, so one
// password of a key is looked at per wait and guessing stays slow however
// many peers guess. The name from a peer it logged on from before keeps
// out of the name's own wait (the pair's and the peer's still count), so
// that the user still gets in while others guess.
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
    // Milliseconds until the waits of the name from the peer end; 0 when
    // an answer may go now.
    unsigned WaitMs(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now);
    // The same for an attempt about to be checked; at 0 its check is under
    // way until Failed or Succeeded, and meanwhile another attempt of a key
    // that has failed before (the name from the peer, or any name from the
    // peer) is told the wait a failure would start, so that one password of
    // such a key is looked at per wait.
    unsigned Admit(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now);
    // Notes a failed log-on checked at now; the milliseconds until its
    // answer may go out (the wait it starts, after those already running).
    unsigned Failed(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now);
    // The name logged on from the peer: the milliseconds until its answer
    // may go out (the waits already running); the wait of the name from the
    // peer ends then (the peer's own and the name's do not, so that one good
    // account does not clear guessing at others), and the peer is one the
    // name logged on from.
    unsigned Succeeded(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now);

private:
    struct tsRecord
    {
        unsigned nFailures = 0;
        tcClock::time_point tUntil;
        // Checks admitted and not yet over.
        unsigned nChecking = 0;
    };
    unsigned DelayAfter(unsigned nFailures) const;
    // Whether the name logged on from the peer within the time it is kept.
    bool Known(const std::wstring& sKey, tcClock::time_point now) const;
    unsigned WaitLocked(const std::wstring& sKey, const std::wstring& sUser, const std::string& sPeer,
                        tcClock::time_point now) const;
    // Records whose wait ended long ago go, and the tables stay bounded.
    void Prune(tcClock::time_point now);

    std::mutex m_Mutex;
    unsigned m_nFirstMs = 300;
    unsigned m_nMaxMs = 30000;
    // Keyed on the folded name, a NUL and the peer.
    std::unordered_map<std::wstring, tsRecord> m_mapUserPeers;
    std::unordered_map<std::string, tsRecord> m_mapPeers;
    // Keyed on the folded name.
    std::unordered_map<std::wstring, tsRecord> m_mapUsers;
    // The last log-on of a name from a peer, keyed as m_mapUserPeers.
    std::unordered_map<std::wstring, tcClock::time_point> m_mapKnown;
};

// What the log-on answer being made on this thread says of its wait: how
// long its name from its peer must wait before the next attempt, and
// whether its password was checked (false: it came within a wait). Set by
// the log-on, taken by its reply.
void tSetLogonWaits(unsigned nWaitMs, bool bChecked);
void tTakeLogonWaits(unsigned& nWaitMs, bool& bChecked);
