// A check list whose rows live in memory and are drawn on demand, so that
// filling thousands of rows costs no toolkit call per row. GUI thread only.
#pragma once

#include <wx/vlbox.h>

#include <string>
#include <vector>

// CCheckList is a list of labelled rows, each with a tick box. A click on a
// row's box or Space on the current row toggles the row and sends
// wxEVT_CHECKLISTBOX with the row in the event's int, as the toolkit's
// check list does; Check never sends it.
class CCheckList : public wxVListBox
{
public:
    CCheckList(wxWindow* pParent, wxWindowID nID, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long nStyle = 0);

    // Replaces every row by one per label, each ticked or not.
    void Set(std::vector<std::wstring> asLabels, bool bTicked);
    // Removes every row.
    void Clear();

    unsigned GetCount() const { return static_cast<unsigned>(m_asLabels.size()); }
    // The label of the row, or an empty text beyond the last row.
    wxString GetString(unsigned nRow) const;
    // False beyond the last row.
    bool IsChecked(unsigned nRow) const;
    // Ticks or unticks the row; a row beyond the last does nothing.
    void Check(unsigned nRow, bool bTick = true);

    // Where the row's box lies, in client coordinates (empty when the row is
    // scrolled out of view).
    wxRect GetBoxRect(unsigned nRow) const;

    bool SetFont(const wxFont& font) override;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t nRow) const override;
    wxCoord OnMeasureItem(size_t nRow) const override;
    wxSize DoGetBestClientSize() const override;

private:
    // The toolkit's box size costs a style lookup; rows ask for it often.
    wxSize BoxSize() const;
    wxRect BoxRect(const wxRect& rectRow) const;
    void Toggle(unsigned nRow);
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    std::vector<std::wstring> m_asLabels;
    // One per row; not vector<bool>, whose bit packing slows the fill.
    std::vector<unsigned char> m_abTicked;
    // The longest label by characters, which the best width is measured on.
    size_t m_nLongest = 0;
    // Measured on first use, again after a change of font or resolution.
    mutable wxSize m_sizeBox;
    mutable wxCoord m_nRowHeight = 0;
};
