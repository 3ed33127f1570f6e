/*
 * Keeps the labels and ticks of a check list in two parallel vectors and paints rows from them.
 * The base class knows just the number of rows and calls back for a row's height and drawing.
 * Mouse and keyboard input meet in Toggle, which changes the tick through Check and then sends the
 * event. BoxSize caches the measurements that drawing, hit testing and sizing share; a row height
 * of 0 marks them as stale.
 */
#include "options/vkCheckList.h"

#include <wx/dc.h>
#include <wx/listbox.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

namespace
{
// Space around the box and the text, in pixels at 96 DPI.
constexpr int kPadX = 4;
constexpr int kPadY = 3;
// The best height shows this many rows at most.
constexpr unsigned kBestRows = 10;
}

CCheckList::CCheckList(wxWindow* pParent, wxWindowID nID, const wxPoint& pos, const wxSize& size, long nStyle)
    : wxVListBox(pParent, nID, pos, size, nStyle, wxASCII_STR(wxListBoxNameStr))
{
    Bind(wxEVT_LEFT_DOWN, &CCheckList::OnLeftDown, this);
    // A second quick click comes as a double click alone; it toggles too.
    Bind(wxEVT_LEFT_DCLICK, &CCheckList::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &CCheckList::OnKeyDown, this);
    // Box and text sizes depend on the resolution, so the cache is dropped before the rows are
    // laid out again. Skip lets the base class handle the event too.
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        m_nRowHeight = 0;
        RefreshAll();
        event.Skip();
    });
}

bool CCheckList::SetFont(const wxFont& font)
{
    // False means that the font did not change, so the measurements still hold.
    if (!wxVListBox::SetFont(font))
        return false;
    m_nRowHeight = 0;
    RefreshAll();
    return true;
}

wxSize CCheckList::BoxSize() const
{
    if (m_nRowHeight <= 0)
    {
        m_sizeBox = wxRendererNative::Get().GetCheckBoxSize(const_cast<CCheckList*>(this));
        // The row fits the taller of text and box: a 15 pixel text and a 13 pixel box give 15 + 2
        // * 3 = 21 at 96 DPI. Both cached members are set together, so the height alone tells
        // whether they are valid.
        m_nRowHeight = std::max(GetCharHeight(), m_sizeBox.y) + 2 * FromDIP(kPadY);
    }
    return m_sizeBox;
}

void CCheckList::Set(std::vector<std::wstring> asLabels, bool bTicked)
{
    m_asLabels = std::move(asLabels);
    // Labels and ticks must have the same length before the base class learns the new row count,
    // as OnDrawItem indexes both without a check.
    m_abTicked.assign(m_asLabels.size(), bTicked ? 1 : 0);
    m_nLongest = 0;
    for (size_t n = 1; n < m_asLabels.size(); ++n)
        if (m_asLabels[n].size() > m_asLabels[m_nLongest].size())
            m_nLongest = n;
    // New rows, as in the toolkit's list: nothing selected, back at the top.
    SetSelection(wxNOT_FOUND);
    SetItemCount(m_asLabels.size());
    ScrollToRow(0);
    InvalidateBestSize();
    Refresh();
}

void CCheckList::Clear() { Set({}, false); }

wxString CCheckList::GetString(unsigned nRow) const
{
    return nRow < m_asLabels.size() ? wxString(m_asLabels[nRow]) : wxString();
}

bool CCheckList::IsChecked(unsigned nRow) const { return nRow < m_abTicked.size() && m_abTicked[nRow]; }

void CCheckList::Check(unsigned nRow, bool bTick)
{
    // An unchanged tick costs no repaint.
    if (nRow >= m_abTicked.size() || static_cast<bool>(m_abTicked[nRow]) == bTick)
        return;
    m_abTicked[nRow] = bTick ? 1 : 0;
    RefreshRow(nRow);
}

wxRect CCheckList::GetBoxRect(unsigned nRow) const
{
    const wxRect rectRow = GetItemRect(nRow);
    return rectRow.IsEmpty() ? wxRect() : BoxRect(rectRow);
}

wxRect CCheckList::BoxRect(const wxRect& rectRow) const
{
    const wxSize sizeBox = BoxSize();
    // Centres the box in the row: 13 in 21 pixels starts 4 below the top. Drawing and clicking
    // both use this rectangle, so they agree on where the box is.
    return wxRect(rectRow.x + FromDIP(kPadX), rectRow.y + (rectRow.height - sizeBox.y) / 2, sizeBox.x, sizeBox.y);
}

void CCheckList::OnDrawItem(wxDC& dc, const wxRect& rect, size_t nRow) const
{
    auto* self = const_cast<CCheckList*>(this);
    const wxRect rectBox = BoxRect(rect);
    int nFlags = 0;
    if (m_abTicked[nRow])
        nFlags |= wxCONTROL_CHECKED;
    if (!IsEnabled())
        nFlags |= wxCONTROL_DISABLED;
    wxRendererNative::Get().DrawCheckBox(self, dc, rectBox, nFlags);
    // Must precede GetCharHeight below, which measures the font set in the device context.
    dc.SetFont(GetFont());
    if (!IsEnabled())
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    else if (IsSelected(nRow))
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXHIGHLIGHTTEXT));
    else
        dc.SetTextForeground(GetForegroundColour());
    const wxString sLabel(m_asLabels[nRow]);
    const int nTextY = rect.y + (rect.height - dc.GetCharHeight()) / 2;
    // GetRight is the last pixel inside the box, hence the 1. A box of 13 pixels at x = 4 ends at
    // 16, and the text starts at 21.
    dc.DrawText(sLabel, rectBox.GetRight() + 1 + FromDIP(kPadX), nTextY);
}

wxCoord CCheckList::OnMeasureItem(size_t) const
{
    // Called for its side effect of filling m_nRowHeight.
    BoxSize();
    return m_nRowHeight;
}

wxSize CCheckList::DoGetBestClientSize() const
{
    // Measuring one label keeps the size cheap for thousands of rows; in a
    // proportional font the longest label is near enough the widest.
    const wxSize sizeBox = BoxSize();
    int nText = 0;
    if (!m_asLabels.empty())
        nText = GetTextExtent(wxString(m_asLabels[m_nLongest])).x;
    // Three gaps: before the box, between box and text, and after the text.
    const int nWidth = sizeBox.x + nText + 3 * FromDIP(kPadX) + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    // An empty list still gets the height of 3 rows, 5 rows get 5, and 2000 get 10.
    const unsigned nRows = std::clamp(GetCount(), 3u, kBestRows);
    return wxSize(nWidth, static_cast<int>(nRows) * OnMeasureItem(0));
}

void CCheckList::Toggle(unsigned nRow)
{
    // The tick changes before the event goes out, so a handler that calls IsChecked sees the new
    // state.
    Check(nRow, !IsChecked(nRow));
    wxCommandEvent event(wxEVT_CHECKLISTBOX, GetId());
    event.SetEventObject(this);
    event.SetInt(static_cast<int>(nRow));
    HandleWindowEvent(event);
}

void CCheckList::OnLeftDown(wxMouseEvent& event)
{
    // The base class still selects the row and takes the focus.
    event.Skip();
    const int nRow = VirtualHitTest(event.GetPosition().y);
    if (nRow == wxNOT_FOUND || !IsEnabled())
        return;
    const wxRect rectBox = GetBoxRect(static_cast<unsigned>(nRow));
    // The padding on both sides counts as part of the box: one from 4 to 16 takes clicks from 0 to
    // 20. A click on the text selects the row without toggling it.
    if (event.GetPosition().x >= rectBox.GetLeft() - FromDIP(kPadX) &&
        event.GetPosition().x <= rectBox.GetRight() + FromDIP(kPadX))
        Toggle(static_cast<unsigned>(nRow));
}

void CCheckList::OnKeyDown(wxKeyEvent& event)
{
    // Other keys, and Space with a modifier, go on to the base class, which moves the selection. A
    // plain Space is consumed even when no row is current.
    if (event.GetKeyCode() != WXK_SPACE || event.HasAnyModifiers())
    {
        event.Skip();
        return;
    }
    const int nRow = GetSelection();
    if (nRow != wxNOT_FOUND)
        Toggle(static_cast<unsigned>(nRow));
}
