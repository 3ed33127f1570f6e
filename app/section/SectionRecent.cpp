// Rows of the recent-entries and bilingual-references lists. A row keeps
// its entry's node ID as item data, never the entry's address: an entry can
// be deleted (or replaced by a reload) while its row still shows, and the ID
// is looked up in the language whenever the row is used.
#include "section/Section.h"

#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include <wx/listctrl.h>

namespace
{
long FindRowByID(wxListCtrl* pList, unsigned nID)
{
    if (!pList || nID == 0)
        return -1;
    const long nRows = pList->GetItemCount();
    for (long i = 0; i < nRows; ++i)
        if (static_cast<unsigned>(pList->GetItemData(i)) == nID)
            return i;
    return -1;
}
} // namespace

int CSection::FindMRURow(tcEntry* pEntry) const
{
    return pEntry ? static_cast<int>(FindRowByID(m_pMRUList, pEntry->GetID())) : -1;
}

void CSection::RemoveMRURow(tcEntry* pEntry)
{
    const int nRow = FindMRURow(pEntry);
    if (nRow >= 0)
        m_pMRUList->DeleteItem(nRow);
}

tcEntry* CSection::GetMRUEntry(long nRow) const
{
    if (!m_pMRUList || !m_pLanguage || nRow < 0 || nRow >= m_pMRUList->GetItemCount())
        return nullptr;
    return m_pLanguage->FindEntryByID(static_cast<unsigned>(m_pMRUList->GetItemData(nRow)));
}

void CSection::AppendMRURow(tcEntry* pEntry)
{
    if (!m_pMRUList || !pEntry)
        return;
    std::wstring sLabel;
    GetEntryListLabel(sLabel, pEntry, true);
    const long nRow = m_pMRUList->InsertItem(m_pMRUList->GetItemCount(), sLabel);
    if (nRow >= 0)
        m_pMRUList->SetItemData(nRow, static_cast<wxUIntPtr>(pEntry->GetID()));
}

void CSection::RemoveBilingualRefsRow(tcEntry* pEntry)
{
    const long nRow = pEntry ? FindRowByID(m_pBilingualRefs, pEntry->GetID()) : -1;
    if (nRow >= 0)
        m_pBilingualRefs->DeleteItem(nRow);
}
