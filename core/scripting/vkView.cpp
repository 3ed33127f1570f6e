/*
 * Values sit in a vector and are found by name through a map of indexes, so reordering them would
 * break names and labels.
 */
#include "scripting/vkView.h"

tcView::~tcView() = default;

int tcView::AddValue(const std::wstring& sName, const std::wstring& sLabel, const std::wstring& sInitial)
{
    const int nIndex = static_cast<int>(m_asValues.size());
    m_asValues.push_back(sInitial);
    // Adding a name again points it at the new value; the older value keeps its index and label.
    m_mapNames[sName] = nIndex;
    m_mapLabels[nIndex] = sLabel;
    return nIndex;
}

int tcView::FindValue(const std::wstring& sName) const
{
    auto it = m_mapNames.find(sName);
    return it == m_mapNames.end() ? -1 : it->second;
}

std::wstring tcView::GetValue(const std::wstring& sName) const
{
    // A name map filled by hand may point past the values.
    const int nIndex = FindValue(sName);
    if (nIndex < 0 || nIndex >= static_cast<int>(m_asValues.size()))
        return std::wstring();
    return m_asValues[static_cast<size_t>(nIndex)];
}
