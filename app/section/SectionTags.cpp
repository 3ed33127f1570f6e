// Tags of a section window: a sorted list of node IDs kept in memory only.
// IDs of deleted nodes stay until untagged; readers that need the nodes look
// each ID up and skip those that no longer resolve.
#include "section/Section.h"

#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include <algorithm>

bool CSection::IsTagged(tcNode* pNode) const
{
    return pNode && std::binary_search(m_anTagged.begin(), m_anTagged.end(), pNode->GetID());
}

void CSection::Tag(tcNode* pNode)
{
    if (!pNode)
        return;
    auto it = std::lower_bound(m_anTagged.begin(), m_anTagged.end(), pNode->GetID());
    if (it == m_anTagged.end() || *it != pNode->GetID())
        m_anTagged.insert(it, pNode->GetID());
}

void CSection::Untag(tcNode* pNode)
{
    if (!pNode)
        return;
    auto it = std::lower_bound(m_anTagged.begin(), m_anTagged.end(), pNode->GetID());
    if (it != m_anTagged.end() && *it == pNode->GetID())
        m_anTagged.erase(it);
}

void CSection::ClearAllTags() { m_anTagged.clear(); }

void CSection::InvertTagged()
{
    if (!m_pLanguage)
        return;
    for (unsigned i = 0; i < m_pLanguage->GetNumChildren(); ++i)
    {
        tcNode* pChild = m_pLanguage->GetChild(static_cast<int>(i));
        if (!pChild)
            continue;
        if (IsTagged(pChild))
            Untag(pChild);
        else
            Tag(pChild);
    }
    m_bRefreshPreview = true;
    m_bRefreshListRows = true;
}

void CSection::GetTaggedEntries(std::vector<tcEntry*>& apOut)
{
    if (!m_pLanguage || !m_bIsLanguage)
        return;
    apOut.reserve(std::max(apOut.capacity(), m_anTagged.size()));
    for (unsigned nID : m_anTagged)
        if (tcEntry* pEntry = m_pLanguage->FindEntryByID(nID))
            apOut.push_back(pEntry);
}

void CSection::GetTaggedEntriesInDocumentOrder(std::vector<tcEntry*>& apOut)
{
    if (!m_pLanguage || !m_bIsLanguage)
        return;
    for (int i = 0; i < m_pLanguage->GetNumEntries(); ++i)
    {
        tcEntry* pEntry = m_pLanguage->GetEntry(i);
        if (pEntry && IsTagged(pEntry))
            apOut.push_back(pEntry);
    }
}

void CSection::AddTaggedIDsToSet(std::set<int>& setOut)
{
    if (!m_pLanguage || !m_bIsLanguage)
        return;
    for (unsigned nID : m_anTagged)
        setOut.insert(static_cast<int>(nID));
}
