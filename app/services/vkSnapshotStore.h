// The in-memory snapshots of one section window.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// tsSnapshotStore keeps, per entry node ID, the entry's article HTML (UTF-8)
// as it was when the snapshot was taken; at most one per entry. It lives
// and dies with its section window and is never written to the document.
struct tsSnapshotStore
{
    std::map<uint32_t, std::string> m_mapSnapshots;
    // While above 0 no snapshot is taken, by any route.
    int m_nPaused = 0;

    // Inserts or replaces the entry's snapshot unless paused; true when
    // stored.
    bool Add(uint32_t nID, std::string sHTML)
    {
        if (m_nPaused > 0)
            return false;
        m_mapSnapshots[nID] = std::move(sHTML);
        return true;
    }
    bool Has(uint32_t nID) const { return m_mapSnapshots.count(nID) != 0; }
};
