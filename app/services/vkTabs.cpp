/*
 * Draws a strip of tabs, turns clicks into selection changes and tells the listeners. DrawTabs
 * also fills m_mapHitRects, which OnLeftDown searches, so a click is matched against what was last
 * drawn. SetSelection notifies first and then draws directly, while paint events reach the same
 * DrawTabs through OnPaint.
 */
#include "services/vkTabs.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"

#include <wx/dcclient.h>

wxBEGIN_EVENT_TABLE(CTabs, wxControl)
    EVT_LEFT_DOWN(CTabs::OnLeftDown)
    EVT_PAINT(CTabs::OnPaint)
wxEND_EVENT_TABLE()

CTabs::CTabs(wxWindow* pParent, const wxPoint& pos, const wxSize& size)
    : wxControl(pParent, wxID_ANY, pos, size, wxCLIP_CHILDREN | wxBORDER_NONE | wxTAB_TRAVERSAL)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
}

CTabs::~CTabs()
{
    m_apListeners.clear();
}

void CTabs::InitTabs(const std::vector<std::wstring>& asLabels, int nSelected)
{
    vkLog(L"InitTabs");
    m_asLabels = asLabels;
    // Without labels the selection is 0 too, so m_nSelected is a valid index only while there are
    // labels.
    m_nSelected = (nSelected >= 0 && static_cast<size_t>(nSelected) < m_asLabels.size()) ? nSelected : 0;
}

void CTabs::SetSelection(int nIndex, bool bNotify)
{
    // Selecting the current tab again ends here, so listeners hear of real changes only.
    if (nIndex == m_nSelected || nIndex < 0 || static_cast<size_t>(nIndex) >= m_asLabels.size())
        return;
    const int nOld = m_nSelected;
    // Stored before the listeners run, so that GetSelection already gives them the new index.
    m_nSelected = nIndex;
    if (bNotify)
    {
        // A copy: a listener may remove itself.
        const std::list<tpListener> apListeners = m_apListeners;
        // The copied list shares ownership, so a listener removed during this round stays alive
        // and is still called in it.
        for (const tpListener& p : apListeners)
            if (p && *p)
                (*p)(nOld, nIndex);
    }
    wxClientDC dc(this);
    DrawTabs(dc);
}

void CTabs::UpdateTabLabels(const std::vector<std::wstring>& asLabels)
{
    tcDebugInfo debug("UpdateTabLabels");
    if (&asLabels != &m_asLabels)
        m_asLabels = asLabels;
    if (static_cast<unsigned>(m_nSelected) >= m_asLabels.size())
        m_nSelected = 0;
    Refresh(true);
}

// A strip of 620 with 4 tabs gives 600 / 4 = 150; 120 with 5 tabs gives 20, raised to 40, so the
// tabs may run past the strip's end.
int CTabs::TabWidth(int nStripWidth, size_t nTabs)
{
    if (nTabs == 0)
        return 0;
    // Unsigned: a strip narrower than 20 gives a huge width, capped below.
    unsigned e = static_cast<unsigned>(nStripWidth - 20) / static_cast<unsigned>(nTabs);
    if (e > 300)
        e = 300;
    if (e < 40)
        e = 40;
    return static_cast<int>(e);
}

void CTabs::DrawTabs(wxDC& dc)
{
    if (m_asLabels.empty())
    {
        dc.Clear();
        return;
    }
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxSize size = GetClientSize();
    const int W = size.x;
    const int H = size.y;
    const int e = TabWidth(W, m_asLabels.size());
    dc.SetFont(GetFont());
    for (size_t i = 0; i < m_asLabels.size(); ++i)
    {
        // With e = 150, tab 1 has its side lines at 151 and 299 and its face from 152 to 298, so
        // neighbours do not overlap.
        const int x = e * static_cast<int>(i);
        dc.SetPen(*wxLIGHT_GREY_PEN);
        dc.DrawRectangle(x + 1, 1, 1, H - 1);
        dc.DrawRectangle(x + e - 1, 1, 1, H - 1);
        dc.DrawRectangle(x + 2, 0, e - 3, 1);
        const bool bSelected = static_cast<int>(i) == m_nSelected;
        dc.SetPen(bSelected ? *wxYELLOW_PEN : *wxMEDIUM_GREY_PEN);
        dc.SetBrush(bSelected ? *wxWHITE_BRUSH : *wxLIGHT_GREY_BRUSH);
        dc.DrawRectangle(x + 2, 1, e - 3, H - 1);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        const wxString sLabel(m_asLabels[i]);
        const int t = dc.GetTextExtent(sLabel).y;
        int y = t < 1 ? 4 : H / 2 - t / 2;
        if (y < 0)
            y = 0;
        dc.SetPen(*wxBLACK_PEN);
        dc.SetTextForeground(*wxBLACK);
        dc.SetClippingRegion(x + 4, 1, e - 8, H - 2);
        dc.DrawText(sLabel, x + 6, y);
        // Clipping regions intersect, so without this the next tab's label would be clipped away.
        dc.DestroyClippingRegion();
        // Entries past a shortened label list stay in the map; SetSelection ignores a click on
        // one.
        m_mapHitRects[static_cast<int>(i)] = wxRect(x, 0, e - 1, H - 1);
    }
}

CTabs::tpListener CTabs::AddListener(tfListener fListener)
{
    // Functions cannot be compared with each other, so the shared pointer serves as the listener's
    // identity for RemoveListener.
    auto p = std::make_shared<tfListener>(std::move(fListener));
    m_apListeners.push_back(p);
    return p;
}

void CTabs::RemoveListener(const tpListener& pListener)
{
    m_apListeners.remove(pListener);
}

void CTabs::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint pt = event.GetPosition();
    for (const auto& [nIndex, r] : m_mapHitRects)
    {
        // Edges included on all four sides.
        if (pt.x >= r.x && pt.x <= r.x + r.width && pt.y >= r.y && pt.y <= r.y + r.height)
        {
            SetSelection(nIndex, true);
            return;
        }
    }
}

void CTabs::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    DrawTabs(dc);
}
