/*
 * Decides for each node of a subtree whether a relation holds between two texts, and reports the
 * attributes involved as hits. CompileConfig has to run first, as DoCompare matches nothing before
 * it. From then on the attributes, their elements and the relation come from the compiled copy,
 * while the fixed value and the queries are still read from m_Config at each comparison.
 */
#include "filters/vkOperandCompare.h"

#include "model/vkAttribute.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"

// An empty b is contained in any a, so OPERAND_CONTAINS then holds. As texts, "10" is less than
// "9".
bool tOperandRelationHolds(int32_t nRelation, const std::wstring& a, const std::wstring& b)
{
    switch (nRelation)
    {
    case OPERAND_EQUALS: return a == b;
    case OPERAND_NOT_EQUAL: return a != b;
    case OPERAND_LESS: return a < b;
    case OPERAND_LESS_OR_EQUAL: return a <= b;
    case OPERAND_GREATER: return a > b;
    case OPERAND_GREATER_OR_EQUAL: return a >= b;
    case OPERAND_CONTAINS: return a.find(b) != std::wstring::npos;
    case OPERAND_NOT_CONTAINS: return a.find(b) == std::wstring::npos;
    case OPERAND_IS_CONTAINED_IN: return b.find(a) != std::wstring::npos;
    case OPERAND_IS_NOT_CONTAINED_IN: return b.find(a) == std::wstring::npos;
    case OPERAND_IS_EMPTY: return a.empty();
    case OPERAND_IS_NOT_EMPTY: return !a.empty();
    default: return false;
    }
}

void tcOperandCompare::CompileConfig()
{
    CleanupConfig();
    m_pAttribute1 = m_Config.m_Operand1.m_pAttribute;
    m_pElement1 = m_pAttribute1 ? m_pAttribute1->GetOwnerElement() : nullptr;
    m_pAttribute2 = m_Config.m_Operand2.m_pAttribute;
    m_pElement2 = m_pAttribute2 ? m_pAttribute2->GetOwnerElement() : nullptr;
    m_nCompareType = m_Config.m_nCompareType;
    m_bCompiled = true;
}

void tcOperandCompare::CleanupConfig()
{
    m_bCompiled = false;
    m_pElement1 = nullptr;
    m_pAttribute1 = nullptr;
    m_pElement2 = nullptr;
    m_pAttribute2 = nullptr;
    m_nCompareType = 0;
}

bool tcOperandCompare::DoCompare(tcNode* pNode1, tcNode* pNode2)
{
    // The node must be of the first attribute's element even when a query supplies the first
    // value.
    if (!m_bCompiled || !m_pAttribute1 || !pNode1 || pNode1->GetElement() != m_pElement1)
        return false;
    std::wstring a = pNode1->GetAttributeDisplayAsString(m_pAttribute1, L",");
    std::wstring b;
    // The second attribute counts only if it belongs to the same element as the first; otherwise
    // the fixed value is used.
    if (m_pAttribute2 && pNode2 && pNode2->GetElement() == m_pElement2 && pNode2->GetElement() == m_pElement1)
        b = pNode2->GetAttributeDisplayAsString(m_pAttribute2, L",");
    else
        b = m_Config.m_Operand2.m_sValue;
    if (!m_Config.m_Operand1.m_sQuery.empty())
        a = tQueryS(pNode1, m_Config.m_Operand1.m_sQuery.c_str());
    // A query replaces the value read above. The first starts at the node itself, the second at
    // the entry of pNode1, not at pNode2.
    if (!m_Config.m_Operand2.m_sQuery.empty())
        b = tQueryS(tGetNodeEntry(pNode1), m_Config.m_Operand2.m_sQuery.c_str());
    return tOperandRelationHolds(m_nCompareType, a, b);
}

bool tcOperandCompareQuery::FindMatches(tcNode* pNode, std::vector<tsSearchResult>& aResults)
{
    if (!pNode || !m_pCompare)
        return false;
    bool bAny = false;
    if (m_pCompare->DoCompare(pNode, pNode))
    {
        bAny = true;
        tcAttribute* pAttr1 = m_pCompare->m_Config.m_Operand1.m_pAttribute;
        tcAttribute* pAttr2 = m_pCompare->m_Config.m_Operand2.m_pAttribute;
        aResults.emplace_back();
        aResults.back().m_pNode = pNode;
        aResults.back().m_pAttribute = pAttr1;
        // Comparing an attribute with itself gives one hit, not two.
        if (pAttr2 && pAttr2 != pAttr1)
        {
            aResults.emplace_back();
            aResults.back().m_pNode = pNode;
            aResults.back().m_pAttribute = pAttr2;
        }
    }
    // The walk goes on after a match, so that hits from all children are collected.
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && FindMatches(pChild, aResults))
            bAny = true;
    return bAny;
}
