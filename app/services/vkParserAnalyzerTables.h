// The real-time parser analyzer and the tables that annotate the selected
// entry: the controller loads the analyzer, the section window rebuilds the
// tables on every entry selection, the tree's labels and the preview read
// them.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class tcFilterParser;
class tcNode;

// One marker that the parser-analyzer rules attached to a node; the label
// reads only the node and the marker text.
struct tsParserAnalyzerMarker
{
    tcNode* pNode = nullptr;
    const std::wstring* pMarker = nullptr;
    int nValue = 0;
};

// The parser analyzer of the last "FilterParserMatches"; null when none.
// Shared, so that whoever still uses an analyzer that a new call replaced
// (a running action, the section view's results) keeps it alive.
extern std::shared_ptr<tcFilterParser> g_pParserAnalyzer;

// The match map: node to the matches the analyzer's root rule made on it
// (marker text the rule's name, value the match's first character), in
// match order. The visited set: every node the analyzer's parses of the
// selected entry touched. Compared by node address only; both start empty.
extern std::map<tcNode*, std::vector<tsParserAnalyzerMarker>> g_mapParserAnalyzerMarkers;
extern std::set<tcNode*> g_setParserAnalyzerHashNodes;
// The rules file the analyzer's rules were last loaded from; empty when
// they came from the script dialog.
extern std::wstring g_sParserAnalyzerRulesFile;

// Empties both tables and, with an analyzer and an entry, fills them again:
// the root rule is tried at the entry and at every node below it (pre-order)
// with the touched nodes going into the visited set; then, when the analyzer
// passes the entry, the root rule's match at each highlighted node goes into
// the match map. The marker texts are copies held here, so that a change of
// the analyzer's rules leaves no label pointing into freed rules.
void tRebuildParserAnalyzerTables(tcFilterParser* pAnalyzer, tcNode* pEntry);
