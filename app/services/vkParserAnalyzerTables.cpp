/*
 * Works out which nodes of an entry the analyzer's root rule touches and matches. One pass tries
 * the rule at each node and records what it touched; a second runs the whole filter and turns the
 * matches at its highlights into markers. The results stay in globals until the next rebuild.
 */
#include "services/vkParserAnalyzerTables.h"

#include "filters/vkFilterParser.h"
#include "model/vkHighlight.h"
#include "model/vkNode.h"

std::shared_ptr<tcFilterParser> g_pParserAnalyzer;
std::map<tcNode*, std::vector<tsParserAnalyzerMarker>> g_mapParserAnalyzerMarkers;
std::set<tcNode*> g_setParserAnalyzerHashNodes;
std::wstring g_sParserAnalyzerRulesFile;

namespace
{
// The rule names the markers point at; a set keeps each text in place while
// others are added.
std::set<std::wstring> s_setMarkerTexts;
}

void tRebuildParserAnalyzerTables(tcFilterParser* pAnalyzer, tcNode* pEntry)
{
    // Markers go before the texts they point into. With everything emptied first, an early return
    // below leaves nothing of an earlier entry.
    g_mapParserAnalyzerMarkers.clear();
    g_setParserAnalyzerHashNodes.clear();
    s_setMarkerTexts.clear();
    if (!pAnalyzer || !pEntry)
        return;
    tcParser& parser = pAnalyzer->m_Parser;
    const tsParserRule* pRoot = parser.m_Rules.FindRule(L"root");
    if (!pRoot)
        return;
    std::vector<tcNode*> apNodes;
    pEntry->GetAllDescendants(apNodes);
    tsParseMatchInfo visit;
    visit.pTouched = &g_setParserAnalyzerHashNodes;
    for (tcNode* pNode : apNodes)
    {
        visit.Clear();
        tsNodeEat eat;
        eat.pNode = pNode;
        parser.Parse(eat, pRoot, &visit);
    }
    std::vector<tsHighlight> aHighlights;
    if (!pAnalyzer->Pass(pEntry, &aHighlights))
        return;
    tsParseMatchInfo info;
    for (const tsHighlight& h : aHighlights)
    {
        if (!h.pNode)
            continue;
        info.Clear();
        tsNodeEat eat;
        eat.pNode = h.pNode;
        if (!parser.Parse(eat, pRoot, &info) || info.frames.empty())
            continue;
        for (const tsParseMatch& m : info.frames.back())
        {
            if (!m.pNode)
                continue;
            // Inserting a name again yields the text already held, so markers of one rule share
            // one string; a match without a rule gets null.
            const std::wstring* pText = m.pRule ? &*s_setMarkerTexts.insert(m.pRule->sName).first : nullptr;
            g_mapParserAnalyzerMarkers[m.pNode].push_back(tsParserAnalyzerMarker{m.pNode, pText, m.nStart});
        }
    }
}
