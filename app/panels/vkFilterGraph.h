// The filter graph page: the combined filter of the panel's ticks drawn as
// a tree of boxes by the tree-drawing script in the data folder.
#pragma once

#include <string>

class tcFilter;

// The whole page for the filter tree (root id 1, parent -1); the script is
// read from sScriptPath (empty: the data folder's FilterGraph/HTree.js).
std::wstring tBuildFilterGraphPage(tcFilter* pRoot, const std::wstring& sScriptPath = std::wstring());
// A 16 by 16 magnifier icon (bPlus: zoom in) as a PNG data URL.
std::string tZoomIconDataURL(bool bPlus);
