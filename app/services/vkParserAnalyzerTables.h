// The parser-analyzer tables that annotate entry-tree labels: the controller
// and the section window fill them, the tree's labels read them.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class tcNode;

// One marker that the parser-analyzer rules attached to a node; the label
// reads only the node and the marker text.
struct tsParserAnalyzerMarker
{
    tcNode* pNode = nullptr;
    const std::wstring* pMarker = nullptr;
    int nValue = 0;
};

// Compared by node address only; all three start empty.
extern std::map<tcNode*, std::vector<tsParserAnalyzerMarker>> g_mapParserAnalyzerMarkers;
extern std::set<tcNode*> g_setParserAnalyzerHashNodes;
// The rules file the analyzer's rules were last loaded from; empty when
// they came from the script dialog.
extern std::wstring g_sParserAnalyzerRulesFile;
