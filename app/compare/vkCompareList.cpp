/*
 * Backs a virtual report list with m_aRows: the control stores no text and asks OnGetItemText and
 * OnGetItemAttr for what it paints. Code that changes m_aRows must call RowsChanged afterwards, or
 * the item count no longer matches the rows. Labels are made on the first read through m_fLabels
 * and then kept in the row.
 */
#include "compare/vkCompareList.h"

namespace
{
const wxColour kRowGrey(200, 200, 200);
}

CCompareList::CCompareList(wxWindow* pParent, int nID)
    : wxListCtrl(pParent, nID, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL)
{
}

void CCompareList::RowsChanged()
{
    SetItemCount(static_cast<long>(m_aRows.size()));
    Refresh();
}

void CCompareList::SelectRow(long nRow, bool bSelect)
{
    const long nMask = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    // Deselecting masks only the selected state, so the row keeps the focus if it had it.
    SetItemState(nRow, bSelect ? nMask : 0, bSelect ? nMask : wxLIST_STATE_SELECTED);
}

void CCompareList::ClearSelection()
{
    for (long n = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); n != -1;
         n = GetNextItem(n, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        SetItemState(n, 0, wxLIST_STATE_SELECTED);
}

wxString CCompareList::OnGetItemText(long nItem, long nColumn) const
{
    if (nItem < 0 || static_cast<size_t>(nItem) >= m_aRows.size() || nColumn < 0 || nColumn > 1)
        return wxString();
    // A virtual list asks only for the rows it shows.
    tsCompareRow& r = const_cast<tsCompareRow&>(m_aRows[static_cast<size_t>(nItem)]);
    // Without a callback bLabels stays false, so one set later still fills the row.
    if (!r.bLabels && m_fLabels)
    {
        m_fLabels(r);
        r.bLabels = true;
    }
    return r.asText[nColumn];
}

wxItemAttr* CCompareList::OnGetItemAttr(long nItem) const
{
    if (nItem < 0 || static_cast<size_t>(nItem) >= m_aRows.size() || !m_aRows[static_cast<size_t>(nItem)].bColoured)
        return nullptr;
    // The returned pointer is to one shared member, so each call overwrites the attributes handed
    // out before.
    m_Attr.SetTextColour(m_aRows[static_cast<size_t>(nItem)].colour);
    m_Attr.SetBackgroundColour(kRowGrey);
    return &m_Attr;
}

wxColour CCompareList::RowTextColour(long nRow) const
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_aRows.size() || !m_aRows[static_cast<size_t>(nRow)].bColoured)
        return GetTextColour();
    return m_aRows[static_cast<size_t>(nRow)].colour;
}

wxColour CCompareList::RowBackground(long nRow) const
{
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_aRows.size() || !m_aRows[static_cast<size_t>(nRow)].bColoured)
        return GetBackgroundColour();
    return kRowGrey;
}
