/*
 * Draws the entry list from the owner's row vector, asking for each text and colour at the moment
 * the toolkit needs it. Both come from the row functions in vkEntryRows, fed with a state that
 * GetRowState puts together anew for every text. The control keeps just a pointer to the rows, so
 * the owner has to keep the item count in step with them.
 */
#include "section/vkEntryListCtrl.h"

#include "foundation/vkLog.h"
#include "model/vkNodeHelpers.h"

#include <wx/dc.h>
#include <wx/region.h>

const wxColour& tChangedEntryColour()
{
    static const wxColour s_Colour(150, 20, 20);
    return s_Colour;
}

// The document kind is asked twice because the window style goes to the base class before
// m_bTermbase exists.
CWQListCtrl::CWQListCtrl(wxWindow* pParent, wxWindowID nID, tcDocument* pDoc,
                         const std::vector<tcSortedEntry*>* pRows, tfRowState fnState, const wxPoint& pos,
                         const wxSize& size)
    : wxListCtrl(pParent, nID, pos, size,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | (tIsTermDocument(pDoc) ? 0 : wxLC_NO_HEADER)),
      m_pDoc(pDoc), m_pRows(pRows), m_fnState(std::move(fnState)), m_bTermbase(tIsTermDocument(pDoc))
{
    vkLog(L"CWQListCtrl");
    m_ChangedAttr.SetTextColour(tChangedEntryColour());
    Bind(wxEVT_ERASE_BACKGROUND, &CWQListCtrl::OnEraseBackground, this);
}

CWQListCtrl::~CWQListCtrl() { vkLog(L"~CWQListCtrl"); }

tsEntryRowState CWQListCtrl::GetRowState() const
{
    tsEntryRowState state;
    if (m_fnState)
        m_fnState(state);
    // Set after the callback, so that nothing it writes to these two fields can last.
    state.pDoc = m_pDoc;
    state.bTermbase = m_bTermbase;
    return state;
}

wxString CWQListCtrl::OnGetItemText(long nItem, long nColumn) const
{
    static const std::vector<tcSortedEntry*> s_aNone;
    return tEntryRowText(m_pRows ? *m_pRows : s_aNone, nItem, nColumn, GetRowState());
}

wxItemAttr* CWQListCtrl::OnGetItemAttr(long nItem) const
{
    if (!m_pRows || !tEntryRowIsChanged(*m_pRows, nItem))
        return nullptr;
    // The toolkit wants a non-const pointer from a const method; a member stays valid after the
    // return.
    return const_cast<wxItemAttr*>(&m_ChangedAttr);
}

void CWQListCtrl::OnEraseBackground(wxEraseEvent& event)
{
    const long nCount = GetItemCount();
    wxDC* pDC = event.GetDC();
    if (nCount <= 0 || !pDC)
    {
        event.Skip();
        return;
    }
    long nTop = GetTopItem();
    if (nTop < 0 || nTop >= nCount)
        nTop = 0;
    // This is the row after the last full one, which may be partly visible: top 10 with 20 per
    // page gives 30, or 24 in a list of 25.
    long nBottom = nTop + GetCountPerPage();
    if (nBottom >= nCount || nBottom < 0)
        nBottom = nCount - 1;
    wxRect rcTop, rcBottom;
    if (!GetItemRect(nTop, rcTop, wxLIST_RECT_LABEL) || !GetItemRect(nBottom, rcBottom, wxLIST_RECT_BOUNDS))
    {
        event.Skip();
        return;
    }
    const wxRect rcRows(rcTop.GetTopLeft(), rcBottom.GetBottomRight());
    wxCoord x = 0, y = 0, w = 0, h = 0;
    pDC->GetClippingBox(&x, &y, &w, &h);
    wxRegion region(w > 0 && h > 0 ? wxRect(x, y, w, h) : wxRect(GetClientSize()));
    region.Subtract(rcRows);
    // A new device clipping region is intersected with the current one, so the old one goes first;
    // its box is put back at the end.
    pDC->DestroyClippingRegion();
    pDC->SetDeviceClippingRegion(region);
    pDC->SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    pDC->Clear();
    pDC->DestroyClippingRegion();
    if (w > 0 && h > 0)
        pDC->SetClippingRegion(x, y, w, h);
}
