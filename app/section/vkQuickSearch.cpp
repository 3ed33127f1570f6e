#include "section/vkQuickSearch.h"

#include "export/vkSortedEntry.h"
#include "model/vkLanguage.h"

#include <wx/string.h>

#include <algorithm>

int tQuickSearchRow(tcLanguage* pSection, const std::vector<tcSortedEntry*>& apRows, const wchar_t* sText)
{
    if (!pSection || apRows.empty())
        return -1;
    const wchar_t* sKey = sText ? sText : L"";
    wxString sRow;
    auto fCmp = [&](int nRow) {
        sRow.clear();
        apRows[static_cast<size_t>(nRow)]->GetVal(sRow);
        return pSection->CmpLemmaSignsSS(sRow.wc_str(), sKey);
    };
    int nLow = 0;
    int nHigh = static_cast<int>(apRows.size()) - 1;
    int nResult = -1;
    while (nLow <= nHigh)
    {
        const int nMiddle = (nLow + nHigh) / 2;
        const int r = fCmp(nMiddle);
        if (r == 0)
        {
            nResult = nMiddle;
            while (nResult > 0 && fCmp(nResult - 1) == 0)
                --nResult;
            break;
        }
        if (r < 0)
            nLow = nMiddle + 1;
        else
            nHigh = nMiddle - 1;
    }
    if (nResult < 0)
        nResult = nLow;
    return std::min(nResult, static_cast<int>(apRows.size()) - 1);
}

void tcRecentEntries::Add(unsigned nEntryID)
{
    if (nEntryID == 0 || m_bInSelect)
        return;
    Remove(nEntryID);
    m_anIDs.insert(m_anIDs.begin(), nEntryID);
    if (m_anIDs.size() > s_nMaxRows)
        m_anIDs.pop_back();
}

int tcRecentEntries::Remove(unsigned nEntryID)
{
    const int nRow = Find(nEntryID);
    if (nRow >= 0)
        m_anIDs.erase(m_anIDs.begin() + nRow);
    return nRow;
}

int tcRecentEntries::Find(unsigned nEntryID) const
{
    auto it = std::find(m_anIDs.begin(), m_anIDs.end(), nEntryID);
    return it == m_anIDs.end() ? -1 : static_cast<int>(it - m_anIDs.begin());
}

tcEntry* tcRecentEntries::Resolve(tcLanguage* pSection, long nRow) const
{
    if (!pSection || nRow < 0 || static_cast<size_t>(nRow) >= m_anIDs.size())
        return nullptr;
    return pSection->FindEntryByID(m_anIDs[static_cast<size_t>(nRow)]);
}
