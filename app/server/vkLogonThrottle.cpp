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

// A failure counts towards the next delay for this long after its wait ended.
const std::chrono::minutes kForgetAfter(15);
const size_t kMaxRecords = 100000;

template <class M>
void tPruneMap(M& map, tcLogonThrottle::tcClock::time_point now)
{
    for (auto it = map.begin(); it != map.end();)
        it = now - it->second.tUntil > kForgetAfter ? map.erase(it) : std::next(it);
}
}

void tcLogonThrottle::SetDelays(unsigned nFirstMs, unsigned nMaxMs)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_nFirstMs = nFirstMs;
    m_nMaxMs = std::max(nFirstMs, nMaxMs);
}

unsigned tcLogonThrottle::FirstDelayMs()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_nFirstMs;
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

unsigned tcLogonThrottle::WaitMs(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    tcClock::time_point tUntil = now;
    auto itUser = m_mapUsers.find(tUserKey(sUser));
    if (itUser != m_mapUsers.end())
        tUntil = std::max(tUntil, itUser->second.tUntil);
    auto itPeer = m_mapPeers.find(sPeer);
    if (itPeer != m_mapPeers.end())
        tUntil = std::max(tUntil, itPeer->second.tUntil);
    const auto nMs = std::chrono::duration_cast<std::chrono::milliseconds>(tUntil - now).count();
    // A wait that ends within this millisecond is over.
    return nMs > 0 ? static_cast<unsigned>(nMs) : 0;
}

unsigned tcLogonThrottle::Failed(const std::wstring& sUser, const std::string& sPeer, tcClock::time_point now)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_mapUsers.size() + m_mapPeers.size() > kMaxRecords)
        Prune(now);
    unsigned nDelay = 0;
    auto note = [&](tsRecord& r) {
        if (now - r.tUntil > kForgetAfter)
            r.nFailures = 0;
        ++r.nFailures;
        const unsigned n = DelayAfter(r.nFailures);
        r.tUntil = now + std::chrono::milliseconds(n);
        nDelay = std::max(nDelay, n);
    };
    note(m_mapUsers[tUserKey(sUser)]);
    note(m_mapPeers[sPeer]);
    return nDelay;
}

void tcLogonThrottle::Succeeded(const std::wstring& sUser)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_mapUsers.erase(tUserKey(sUser));
}

void tcLogonThrottle::Prune(tcClock::time_point now)
{
    tPruneMap(m_mapUsers, now);
    tPruneMap(m_mapPeers, now);
    // Still too many (names made up by the thousand): the names go; the
    // peers that made them up still wait.
    if (m_mapUsers.size() > kMaxRecords / 2)
        m_mapUsers.clear();
    if (m_mapPeers.size() > kMaxRecords / 2)
        m_mapPeers.clear();
}
