#include "services/vkParserAnalyzerTables.h"

std::map<tcNode*, std::vector<tsParserAnalyzerMarker>> g_mapParserAnalyzerMarkers;
std::set<tcNode*> g_setParserAnalyzerHashNodes;
std::wstring g_sParserAnalyzerRulesFile;
