// The parser filter: an entry passes when the rule "root" of a rule set
// matches a run of siblings that starts at any node of the entry's tree.
#pragma once

#include "filters/vkFilterNode.h"
#include "filters/vkParserRules.h"

#include <algorithm>
#include <string>
#include <vector>

class tcElement;
class tcNode;

// tcFilterParser tests every node of the subtree as the start of a run that
// the root rule must match. Its creator loads and prepares the rules through
// m_Parser and calls IMPORTANTOnRulesLoaded after every load or clear.
class tcFilterParser : public tcFilterNode
{
public:
    tcFilterParser();
    ~tcFilterParser() override;

    // "Parser".
    std::wstring GetFilterString() override;
    bool NodeMatch(tcNode* pNode) override;

    // Looks "root" up again; the stored rule (null for none) is what
    // NodeMatch trusts, so this must follow every change of the rules.
    void IMPORTANTOnRulesLoaded();

    // The nodes Pass with a vector marks, in its order, appended to apNodes
    // without building the marks themselves; true when any matched. For
    // callers that only need the nodes. It walks as Pass does, asking
    // NodeMatch, so a subclass changes what matches through NodeMatch alone.
    bool PassNodes(tcNode* pNode, std::vector<tcNode*>& apNodes);

    tcParser m_Parser;
    // The rule "root" of m_Parser; not owned, null until looked up.
    const tsParserRule* m_pRootRule;

protected:
    // The stored root rule, looked up first when none is stored.
    const tsParserRule* RootRule();
};

// tcFilterParserNode tests only the nodes of one element type, and with
// m_bNegate passes where the root rule does not match.
class tcFilterParserNode : public tcFilterParser
{
public:
    tcFilterParserNode();
    ~tcFilterParserNode() override;

    bool NodeMatch(tcNode* pNode) override;

    // Null tests every node. Not owned.
    tcElement* m_pElement;
    bool m_bNegate;
};

// tcFilterParserStartTest is PassNodes that does not ask NodeMatch at nodes
// where the root rule cannot begin (see tParserRuleStartElements), with the
// same nodes in the same order. It trusts only what it knows of NodeMatch:
// that of tcFilterParser and of the tcFilterParserNode that does not
// negate; any other filter is asked at every node.
class tcFilterParserStartTest
{
public:
    bool PassNodes(tcFilterParser& filter, tcNode* pNode, std::vector<tcNode*>& apNodes);

    // As PassNodes, and onPassed(node, pInfo) right after each node is
    // appended. Where the filter's NodeMatch is the parse of its root rule
    // and that rule is pRule, the node's parse records into info and pInfo
    // is &info, so that the caller needs no parse of its own; else pInfo
    // is null.
    template <typename F>
    bool PassMatches(tcFilterParser& filter, const tsParserRule* pRule, tcNode* pNode,
                     std::vector<tcNode*>& apNodes, tsParseMatchInfo& info, F&& onPassed);

private:
    // Works the start types out again when the filter, its rules, its root
    // rule or its kind changed since the last time.
    void Update(tcFilterParser& filter);

    const tcFilterParser* m_pFilter = nullptr;
    uint64_t m_nGeneration = 0;
    const tsParserRule* m_pRoot = nullptr;
    bool m_bKnown = false;
    // False: every node is asked.
    bool m_bRestricted = false;
    // The filter is a tcFilterParserNode; its element and negation are
    // read at every pass, since they may change between passes.
    bool m_bNodeFilter = false;
    bool m_bClassKnown = false;
    // The fields below were worked out for m_pFilter at m_nGeneration.
    bool m_bUpdated = false;
    std::vector<const tcElement*> m_apStarts;
};

template <typename F>
bool tcFilterParserStartTest::PassMatches(tcFilterParser& filter, const tsParserRule* pRule, tcNode* pNode,
                                          std::vector<tcNode*>& apNodes, tsParseMatchInfo& info, F&& onPassed)
{
    Update(filter);
    const size_t nBefore = apNodes.size();
    const bool bRecord = m_bKnown && pRule && m_pRoot == pRule;
    // What NodeMatch of the known filters tests, with the records kept.
    const tcElement* pOnly = m_bNodeFilter ? static_cast<tcFilterParserNode&>(filter).m_pElement : nullptr;
    const tcElement* const* pBegin = m_apStarts.data();
    const tcElement* const* pEnd = pBegin + m_apStarts.size();
    const bool bRestricted = m_bRestricted;
    tFilterVisitSubtree(pNode, [&](tcNode* p) {
        const tcElement* pElement = p->GetElement();
        if (bRestricted && std::find(pBegin, pEnd, pElement) == pEnd)
            return true;
        if (!bRecord)
        {
            if (filter.NodeMatch(p))
            {
                apNodes.push_back(p);
                onPassed(p, static_cast<tsParseMatchInfo*>(nullptr));
            }
            return true;
        }
        if (pOnly && pElement != pOnly)
            return true;
        info.Clear();
        tsNodeEat eat;
        eat.pNode = p;
        if (filter.m_Parser.Parse(eat, pRule, &info))
        {
            apNodes.push_back(p);
            onPassed(p, &info);
        }
        return true;
    });
    return apNodes.size() > nBefore;
}
