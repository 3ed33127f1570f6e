#include "server/vkLogonThrottle.h"

#include <algorithm>
#include <cwctype>

namespace
{
// User names are matched ignoring case, as the user manager matches them.
std::wstring tUserKey(const std::wstring& sUser)
{
    std::wstring s = sUser;
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return s;
}

std::wstring tUserPeerKey(const std::wstring& sUser, const std::string& sPeer)
{
    std::wstring s = tUserKey(sUser);
    s += L'\0';
    s.append(sPeer.begin(), sPeer.end());
    return s;
}

// A peer the name logged on from stays known this long after its last
// log-on.
const std::chrono::hours kKnownFor(24 * 30);

// A failure counts towards the next delay for this long after its wait ended.
const std::chrono::minutes kForgetAfter(15);
const size_t kMaxRecords = 100000;

template <class M>
void tPruneMap(M& map, tcLogonThrottle::tcClock::time_point now)
{
    for (auto it = map.begin(); it != map.end();)
        it = now - it->second.tUntil > kForgetAfter ? map.erase(it) : std::next(it);
}

unsigned tMsUntil(tcLogonThrottle::tcClock::time_point t, tcLogonThrottle::tcClock::time_point now)
{
    const auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(t - now).count();
    // A wait that ends within this millisecond is over.
    return nMs > 0 ? static_cast<unsigned>(nMs) : 0;
}

thread_local unsigned t_nWaitMs = 0;
thread_local bool t_bChecked = true;
} // namespace

void tcLogonThrottle::SetDelays(unsigned nFirstMs, unsigned nMaxMs)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nFirstMs = nFirstMs;
    m_nMaxMs = std::max(nFirstMs, nMaxMs);
}

unsigned tcLogonThrottle::DelayAfter(unsigned nFailures) const
{
    if (!m_nFirstMs || !nFailures)
        return 0;
    unsigned long long n = m_nFirstMs;
    for (unsigned i = 1; i < nFailures && n < m_nMaxMs; ++i)
        n *= 2;
    return static_cast<unsigned>(std::min<unsigned long long>(n, m_nMaxMs));
}

bool tcLogonThrottle::Known(const std::wstring& sKey, tcClock::time_point now) const
{
    auto it = m_mapKnown.find(sKey);
    return it != m_mapKnown.end() && now - it->second < kKnownFor;
}

unsigned tcLogonThrottle::WaitLocked(const std::wstring& sKey, const std::wstring& sUser, const std::string& sPeer,
                                     tcClock::time_point now) const
{
    tcClock::time_point tUntil = now;
    auto itUser = m_mapUserPeers.find(sKey);
    if (itUser != m_mapUserPeers.end())
        tUntil = std::max(tUntil, itUser->second.tUntil);
    auto itPeer = m_mapPeers.find(sPeer);
    if (itPeer != m_mapPeers.end())
        tUntil = std::max(tUntil, itPeer->second.tUntil);
    if (!Known(sKey, now))
    {
        auto itName = m_mapUsers.find(sUser);
        if (itName != m_mapUsers.end())
            tUntil = std::max(tUntil, itName->second.tUntil);
    }
    return tMsUntil(tUntil, now);
}

unsigned tcLogonThrottle::WaitMs(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return WaitLocked(tUserPeerKey(sUser, sPeer), tUserKey(sUser), sPeer, now);
}

unsigned tcLogonThrottle::Admit(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_nFirstMs)
        return 0;
    if (m_mapUserPeers.size() + m_mapPeers.size() + m_mapUsers.size() + m_mapKnown.size() > kMaxRecords)
        Prune(now);
    const std::wstring sKey = tUserPeerKey(sUser, sPeer);
    const std::wstring sName = tUserKey(sUser);
    if (const unsigned nWait = WaitLocked(sKey, sName, sPeer, now))
        return nWait;
    tsRecord& pair = m_mapUserPeers[sKey];
    tsRecord& peer = m_mapPeers[sPeer];
    tsRecord* pName = Known(sKey, now) ? nullptr : &m_mapUsers[sName];
    // Keys that never failed are checked side by side: right log-ons that
    // come together wait for no one.
    auto busy = [](const tsRecord* p) { return p && p->nChecking > 0 && p->nFailures > 0; };
    if (busy(&pair) || busy(&peer) || busy(pName))
        return std::max(1u, DelayAfter(std::max({pair.nFailures, peer.nFailures, pName ? pName->nFailures : 0u}) + 1));
    ++pair.nChecking;
    ++peer.nChecking;
    if (pName)
        ++pName->nChecking;
    return 0;
}

unsigned tcLogonThrottle::Failed(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_mapUserPeers.size() + m_mapPeers.size() + m_mapUsers.size() + m_mapKnown.size() > kMaxRecords)
        Prune(now);
    if (!m_nFirstMs)
        return 0;
    const std::wstring sKey = tUserPeerKey(sUser, sPeer);
    const bool bKnown = Known(sKey, now);
    tcClock::time_point tAnswer = now;
    auto note = [&](tsRecord& r, bool bAnswer) {
        if (r.nChecking > 0)
            --r.nChecking;
        if (now - r.tUntil > kForgetAfter)
            r.nFailures = 0;
        ++r.nFailures;
        // After the answers this key still owes: one at a time.
        r.tUntil = std::max(now, r.tUntil) + std::chrono::milliseconds(DelayAfter(r.nFailures));
        if (bAnswer)
            tAnswer = std::max(tAnswer, r.tUntil);
    };
    note(m_mapUserPeers[sKey], true);
    note(m_mapPeers[sPeer], true);
    // Every peer's failure counts for the name; a known peer's answer does
    // not wait for the name's. A check is taken off the name's count
    // whichever peer made it: one left over would hold every later attempt.
    note(m_mapUsers[tUserKey(sUser)], !bKnown);
    return tMsUntil(tAnswer, now);
}

unsigned tcLogonThrottle::Succeeded(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::wstring sKey = tUserPeerKey(sUser, sPeer);
    const std::wstring sName = tUserKey(sUser);
    const unsigned nWait = WaitLocked(sKey, sName, sPeer, now);
    m_mapUserPeers.erase(sKey);
    auto it = m_mapPeers.find(sPeer);
    if (it != m_mapPeers.end() && it->second.nChecking > 0)
        --it->second.nChecking;
    auto itName = m_mapUsers.find(sName);
    if (itName != m_mapUsers.end() && itName->second.nChecking > 0)
        --itName->second.nChecking;
    m_mapKnown[sKey] = now;
    return nWait;
}

void tcLogonThrottle::Prune(tcClock::time_point now)
{
    tPruneMap(m_mapUserPeers, now);
    tPruneMap(m_mapPeers, now);
    tPruneMap(m_mapUsers, now);
    for (auto it = m_mapKnown.begin(); it != m_mapKnown.end();)
        it = now - it->second >= kKnownFor ? m_mapKnown.erase(it) : std::next(it);
    // Still too many (names made up by the thousand): the names go; the
    // peers that made them up still wait.
    if (m_mapUserPeers.size() > kMaxRecords / 2)
        m_mapUserPeers.clear();
    if (m_mapPeers.size() > kMaxRecords / 2)
        m_mapPeers.clear();
    if (m_mapUsers.size() > kMaxRecords / 2)
        m_mapUsers.clear();
    // Names logged on are few; only made-up peers by the thousand fill it.
    if (m_mapKnown.size() > kMaxRecords / 2)
        m_mapKnown.clear();
}

void tSetLogonWaits(unsigned nWaitMs, bool bChecked)
{
    t_nWaitMs = nWaitMs;
    t_bChecked = bChecked;
}

void tTakeLogonWaits(unsigned& nWaitMs, bool& bChecked)
{
    nWaitMs = t_nWaitMs;
    bChecked = t_bChecked;
    t_nWaitMs = 0;
    t_bChecked = true;
}
