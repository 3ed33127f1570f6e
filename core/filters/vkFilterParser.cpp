#include "filters/vkFilterParser.h"

#include "model/vkNode.h"
#include "filters/vkParserConditions.h"

#include <algorithm>
#include <typeinfo>

tcFilterParser::tcFilterParser() : m_pRootRule(nullptr) {}

tcFilterParser::~tcFilterParser() = default;

std::wstring tcFilterParser::GetFilterString()
{
    return L"Parser";
}

void tcFilterParser::IMPORTANTOnRulesLoaded()
{
    m_pRootRule = m_Parser.m_Rules.FindRule(L"root");
}

bool tcFilterParser::PassNodes(tcNode* pNode, std::vector<tcNode*>& apNodes)
{
    const size_t nBefore = apNodes.size();
    tFilterVisitSubtree(pNode, [&](tcNode* p) {
        if (NodeMatch(p))
            apNodes.push_back(p);
        return true;
    });
    return apNodes.size() > nBefore;
}

const tsParserRule* tcFilterParser::RootRule()
{
    if (!m_pRootRule)
        m_pRootRule = m_Parser.m_Rules.FindRule(L"root");
    return m_pRootRule;
}

bool tcFilterParser::NodeMatch(tcNode* pNode)
{
    const tsParserRule* pRoot = RootRule();
    if (!pRoot)
        return false;
    tsNodeEat eat;
    eat.pNode = pNode;
    return m_Parser.Parse(eat, pRoot, nullptr);
}

tcFilterParserNode::tcFilterParserNode() : m_pElement(nullptr), m_bNegate(false) {}

tcFilterParserNode::~tcFilterParserNode() = default;

bool tcFilterParserNode::NodeMatch(tcNode* pNode)
{
    if (m_pElement && (!pNode || pNode->GetElement() != m_pElement))
        return false;
    const tsParserRule* pRoot = RootRule();
    if (!pRoot)
        return false;
    tsNodeEat eat;
    eat.pNode = pNode;
    return m_Parser.Parse(eat, pRoot, nullptr) != m_bNegate;
}

// ---- tcFilterParserStartTest ----

void tcFilterParserStartTest::Update(tcFilterParser& filter)
{
    // A filter's rules get a generation no other rules share, so the same
    // filter at the same generation is the same object of the same class:
    // only its root rule and the negation can differ since the last time.
    const tsParserRule* pRoot = filter.m_pRootRule ? filter.m_pRootRule : filter.m_Parser.m_Rules.FindRule(L"root");
    if (m_pFilter != &filter || m_nGeneration != filter.m_Parser.m_Rules.m_nGeneration)
    {
        const std::type_info& type = typeid(filter);
        m_bNodeFilter = type == typeid(tcFilterParserNode);
        m_bClassKnown = m_bNodeFilter || type == typeid(tcFilterParser);
        m_pFilter = &filter;
        m_nGeneration = filter.m_Parser.m_Rules.m_nGeneration;
        m_pRoot = nullptr;
        m_bKnown = false;
        m_bUpdated = false;
    }
    // Which NodeMatch runs, and whether it can only hold where the root
    // rule matches.
    const bool bKnown = m_bClassKnown && !(m_bNodeFilter && static_cast<tcFilterParserNode&>(filter).m_bNegate);
    if (m_bUpdated && m_pRoot == pRoot && m_bKnown == bKnown)
        return;
    m_bUpdated = true;
    m_pRoot = pRoot;
    m_bKnown = bKnown;
    m_apStarts.clear();
    m_bRestricted = bKnown && pRoot && tParserRuleStartElements(pRoot, m_apStarts);
}

bool tcFilterParserStartTest::PassNodes(tcFilterParser& filter, tcNode* pNode, std::vector<tcNode*>& apNodes)
{
    // Without a rule to record, the walk asks NodeMatch alone.
    tsParseMatchInfo unused;
    return PassMatches(filter, nullptr, pNode, apNodes, unused, [](tcNode*, tsParseMatchInfo*) {});
}
