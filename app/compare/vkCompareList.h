// The compare list: a virtual report list whose rows are the shown compare
// items, each with its two labels and colours, kept in the walk order.
#pragma once

#include <wx/listctrl.h>

#include <functional>
#include <string>
#include <vector>

struct tsCompareItem;

struct tsCompareRow
{
    tsCompareItem* pItem = nullptr;
    std::wstring asText[2];
    // The labels are made when the row is first drawn or read.
    bool bLabels = false;
    // Rows of same pairs keep the list's default colours.
    bool bColoured = false;
    wxColour colour;
};

class CCompareList : public wxListCtrl
{
public:
    CCompareList(wxWindow* pParent, int nID);
    // The rows changed: the shown count follows them.
    void RowsChanged();
    // Selects and focuses the row without moving the others.
    void SelectRow(long nRow, bool bSelect);
    void ClearSelection();
    wxString RowText(long nRow, long nColumn) const { return OnGetItemText(nRow, nColumn); }
    // Text colour of the row; the list's default for uncoloured rows.
    wxColour RowTextColour(long nRow) const;
    wxColour RowBackground(long nRow) const;

    std::vector<tsCompareRow> m_aRows;
    // Makes a row's labels.
    std::function<void(tsCompareRow& r)> m_fLabels;

protected:
    wxString OnGetItemText(long nItem, long nColumn) const override;
    wxItemAttr* OnGetItemAttr(long nItem) const override;

private:
    mutable wxItemAttr m_Attr;
};
