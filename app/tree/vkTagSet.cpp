/*
 * Keeps tags in two places: the node set decides whether a node is tagged, the list gives the
 * order. Add and Remove update both, and Compact brings the list back in line with the set.
 */
#include "tree/vkTagSet.h"

#include "foundation/vkDebug.h"
#include "model/vkNodeSet.h"

#include <algorithm>

tcTagSet::tcTagSet()
{
    tcDebugInfo di("tcTagSet");
}

tcTagSet::~tcTagSet()
{
    tcDebugInfo di("~tcTagSet");
}

bool tcTagSet::Add(tcNode* pNode)
{
    if (!pNode)
        return false;
    if (!m_pNodeSet)
        m_pNodeSet = std::make_unique<tcNodeSet>();
    m_pNodeSet->AddNode(pNode);
    // A node that the set had forgotten may still be listed; it then keeps its old place.
    if (std::find(m_apNodes.begin(), m_apNodes.end(), pNode) == m_apNodes.end())
        m_apNodes.push_back(pNode);
    return true;
}

bool tcTagSet::Remove(tcNode* pNode)
{
    if (!pNode)
        return false;
    if (m_pNodeSet)
    {
        // The set has no single-node removal: rebuild it without the node.
        std::vector<tcNode*> aKeep;
        // Collected before ClearNodes, while the set can still tell which listed pointers it
        // holds; forgotten ones are not added back.
        for (tcNode* p : m_apNodes)
            if (p != pNode && m_pNodeSet->NodeInSet(p))
                aKeep.push_back(p);
        m_pNodeSet->ClearNodes();
        for (tcNode* p : aKeep)
            m_pNodeSet->AddNode(p);
    }
    auto it = std::find(m_apNodes.begin(), m_apNodes.end(), pNode);
    if (it != m_apNodes.end())
        m_apNodes.erase(it);
    return true;
}

void tcTagSet::Compact()
{
    std::vector<tcNode*> aNew;
    if (m_pNodeSet)
        for (tcNode* p : m_apNodes)
            if (m_pNodeSet->NodeInSet(p) && std::find(aNew.begin(), aNew.end(), p) == aNew.end())
                aNew.push_back(p);
    m_apNodes.swap(aNew);
}

bool tcTagSet::IsTagged(tcNode* pNode) const
{
    return pNode && m_pNodeSet && m_pNodeSet->NodeInSet(pNode);
}

void tcTagSet::Clear()
{
    m_apNodes.clear();
    m_pNodeSet.reset();
}
