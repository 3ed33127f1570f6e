#include "services/vkStoreOutage.h"

#include <algorithm>
#include <atomic>

namespace
{
// The steady clock's count at the loss; 0 while there is no outage. A
// nested loop (an attempt that lost its connection again) keeps the first.
std::atomic<long long> g_nLostSince{0};
std::atomic<int> g_nDepth{0};
} // namespace

void tNoteStoreOutage(std::chrono::steady_clock::time_point tLost)
{
    if (g_nDepth.fetch_add(1) == 0)
        g_nLostSince = std::max<long long>(1, tLost.time_since_epoch().count());
}

void tNoteStoreOutageOver()
{
    if (g_nDepth.fetch_sub(1) == 1)
        g_nLostSince = 0;
}

bool tStoreOutageSince(std::chrono::steady_clock::time_point& tLost)
{
    const long long n = g_nLostSince.load();
    if (!n)
        return false;
    tLost = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(n));
    return true;
}
