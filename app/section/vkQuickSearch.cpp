#include "section/vkQuickSearch.h"

#include "export/vkSortedEntry.h"
#include "languages/vkSort.h"
#include "model/vkAttribute.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"

#include <wx/string.h>

#include <algorithm>
#include <cwchar>
#include <typeinfo>

namespace
{
// The text a row shows. An entry row shows its headword, read in place
// (the headword definition of the last element type is kept); every other
// row is asked through its GetVal.
class tcShownText
{
public:
    const wchar_t* Get(tcSortedEntry* pRow)
    {
        tcEntry* pEntry = pRow->pEntry;
        // The row's own fields tell an entry row, so that the entry is
        // touched only for its headword.
        if (pEntry && !pRow->pRowNode && pRow->pValNode == pEntry &&
            pRow->idValAttr == static_cast<int>(tcEntry::ATTRID_LEMMASIGN) && typeid(*pRow) == typeid(tcSortedEntry))
        {
            tcElement* pElement = pEntry->GetElement();
            if (pElement != m_pElement)
            {
                m_pElement = pElement;
                tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(tcEntry::ATTRID_LEMMASIGN) : nullptr;
                m_pLemma = pAttr && pAttr->GetType() == ATTR_CDATA ? pAttr : nullptr;
            }
            if (m_pLemma)
                return pEntry->GetAttributeS(m_pLemma);
        }
        m_sBuffer.clear();
        pRow->GetVal(m_sBuffer);
        return m_sBuffer.wc_str();
    }

private:
    tcElement* m_pElement = nullptr;
    tcAttribute* m_pLemma = nullptr;
    wxString m_sBuffer;
};
}

int tQuickSearchRow(tcLanguage* pSection, const std::vector<tcSortedEntry*>& apRows, const wchar_t* sText)
{
    if (!pSection || apRows.empty())
        return -1;
    const wchar_t* sKey = sText ? sText : L"";
    tcShownText shown;
    // The section's comparison looks for inline markup in both texts on
    // every call; the typed text is looked at once here, and a row text
    // without markup goes straight to the sort.
    tcSort* pSort = pSection->GetSectionSort();
    const bool bPlainKey = pSort && !std::wcschr(sKey, L'%');
    auto fCmp = [&](int nRow) {
        const wchar_t* sRow = shown.Get(apRows[static_cast<size_t>(nRow)]);
        if (bPlainKey && sRow && !std::wcschr(sRow, L'%'))
            return pSort->Cmp(sRow, sKey);
        return pSection->CmpLemmaSignsSS(sRow, sKey);
    };
    int nLow = 0;
    int nHigh = static_cast<int>(apRows.size()) - 1;
    int nResult = -1;
    while (nLow <= nHigh)
    {
        const int nMiddle = (nLow + nHigh) / 2;
        // Both rows the next step may read are fetched while this one
        // compares.
        __builtin_prefetch(apRows[static_cast<size_t>((nLow + nMiddle) / 2)]);
        __builtin_prefetch(apRows[static_cast<size_t>((nMiddle + 1 + nHigh) / 2)]);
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
