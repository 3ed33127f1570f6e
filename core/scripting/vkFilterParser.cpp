#include "scripting/vkFilterParser.h"

#include "model/vkNode.h"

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
