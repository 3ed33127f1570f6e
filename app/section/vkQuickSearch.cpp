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

namespace
{
// The binary search of the positioning over rows 0 to n - 1, with the row
// comparison given: the first row that equals the text, else the row it
// would be inserted before (n when it follows every row).
template <class Cmp, class Fetch> int tSearchRows(int n, Cmp fCmp, Fetch fFetch)
{
    int nLow = 0;
    int nHigh = n - 1;
    while (nLow <= nHigh)
    {
        const int nMiddle = (nLow + nHigh) / 2;
        // Both rows the next step may read are fetched while this one
        // compares.
        fFetch((nLow + nMiddle) / 2);
        fFetch((nMiddle + 1 + nHigh) / 2);
        const int r = fCmp(nMiddle);
        if (r == 0)
        {
            int nResult = nMiddle;
            while (nResult > 0 && fCmp(nResult - 1) == 0)
                --nResult;
            return nResult;
        }
        if (r < 0)
            nLow = nMiddle + 1;
        else
            nHigh = nMiddle - 1;
    }
    return nLow;
}

// A copy of the shown texts of the rows last searched, in one buffer. While
// the user types into one list, each text is positioned in the copy instead
// of reaching into one entry after another. The live texts of the rows
// beside the answer confirm it every time; a copy that no longer matches
// only costs a search in the rows themselves, and a fresh copy.
struct tsShownCopy
{
    const tcLanguage* pSection = nullptr;
    const tcSortedEntry* const* pRows = nullptr;
    size_t nRows = 0;
    // Searches of the same rows in a row; the copy is made at the second.
    int nSearches = 0;
    bool bValid = false;
    std::vector<wchar_t> aText;
    std::vector<size_t> anStart;

    const wchar_t* Text(size_t nRow) const { return aText.data() + anStart[nRow]; }
};
tsShownCopy g_Copy;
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
    auto fCmpText = [&](const wchar_t* sRow) {
        if (bPlainKey && sRow && !std::wcschr(sRow, L'%'))
            return pSort->Cmp(sRow, sKey);
        return pSection->CmpLemmaSignsSS(sRow, sKey);
    };
    auto fCmpLive = [&](int nRow) { return fCmpText(shown.Get(apRows[static_cast<size_t>(nRow)])); };
    const int n = static_cast<int>(apRows.size());
    const int nLast = n - 1;

    tsShownCopy& copy = g_Copy;
    if (copy.pSection != pSection || copy.pRows != apRows.data() || copy.nRows != apRows.size())
    {
        copy.pSection = pSection;
        copy.pRows = apRows.data();
        copy.nRows = apRows.size();
        copy.nSearches = 0;
        copy.bValid = false;
        copy.aText.clear();
        copy.anStart.clear();
    }
    if (!copy.bValid && ++copy.nSearches >= 2)
    {
        copy.aText.clear();
        copy.anStart.clear();
        copy.anStart.reserve(apRows.size());
        for (tcSortedEntry* pRow : apRows)
        {
            const wchar_t* s = shown.Get(pRow);
            copy.anStart.push_back(copy.aText.size());
            copy.aText.insert(copy.aText.end(), s, s + std::wcslen(s));
            copy.aText.push_back(L'\0');
        }
        copy.bValid = true;
    }
    if (copy.bValid)
    {
        const int nPos = tSearchRows(
            n, [&](int nRow) { return fCmpText(copy.Text(static_cast<size_t>(nRow))); },
            [&](int nRow) { __builtin_prefetch(copy.Text(static_cast<size_t>(nRow))); });
        // The answer holds for the rows as they are now when the row before
        // sorts before the text and the row itself does not.
        if ((nPos == 0 || fCmpLive(nPos - 1) < 0) && (nPos == n || fCmpLive(nPos) >= 0))
            return std::min(nPos, nLast);
        copy.bValid = false;
        copy.nSearches = 0;
    }
    const int nPos = tSearchRows(n, fCmpLive, [&](int nRow) { __builtin_prefetch(apRows[static_cast<size_t>(nRow)]); });
    return std::min(nPos, nLast);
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
