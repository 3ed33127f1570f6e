// Memory statistics of a document's node tree: estimated bytes under fixed
// text keys, and counts of nodes and attribute instances.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class tcNode;

// tsMemStats is the record that the walk fills. A missing key reads as 0
// and is created at its first addition.
struct tsMemStats
{
    // Estimated bytes per key.
    std::map<std::wstring, uint64_t> aBytes;
    // Counts per key, with the object sizes that InitStats records.
    std::map<std::wstring, uint32_t> aCounts;
};

// tcMemStats adds a node tree's figures to a record; it holds no data of its
// own. The byte figures are estimates from the sizes of this build's own
// objects and containers; the keys are what callers rely on.
class tcMemStats
{
public:
    // Sets the starting counts ("num_element_nodes", "text", "CDATA" to 0
    // and the "/size-of/..." entries); other entries are left as they are.
    static void InitStats(tsMemStats& stats);
    // InitStats, then the walk from the root.
    static void GenerateDocumentStatistics(tsMemStats& stats, tcNode* pRoot);
    // Adds the figures of the node and of all its descendants. Null adds
    // nothing.
    static void GenerateDocumentStatisticsRecurse(tsMemStats& stats, tcNode* pNode);
};
