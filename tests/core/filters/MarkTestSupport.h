// Short forms of the marks that filters leave, for comparing them in the
// filter tests.
#pragma once

#include "filters/vkFilterSearch.h"
#include "model/vkHighlight.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class tcAttribute;
class tcNode;

namespace qfilter
{
using tPairs = std::vector<std::pair<const tcNode*, const tcAttribute*>>;

// The node and attribute of each mark.
inline tPairs Marks(const std::vector<tsHighlight>& a)
{
    tPairs r;
    for (const tsHighlight& h : a)
        r.emplace_back(h.pNode, h.pAttribute);
    return r;
}

// The marks (start, length) of one text scanned on its own.
inline std::vector<std::pair<int, int>> ScanText(tcFilterSearchBase& filter, std::wstring sText,
                                                 tcNode* pNode = nullptr)
{
    std::map<int, tsHighlight> marks;
    filter.GenerateHighlightArray(sText, marks, nullptr, pNode);
    std::vector<std::pair<int, int>> a;
    for (const auto& m : marks)
        a.emplace_back(m.second.nStart, m.second.nLength);
    return a;
}
}
