// CTabs is the main frame's owner-drawn strip of section tabs: equally wide
// labelled tabs, one of them selected. GUI thread only.
#pragma once

#include <wx/control.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CTabs : public wxControl
{
public:
    // Called with (previous index, new index) when the selection changes
    // with notification.
    using tfListener = std::function<void(int, int)>;
    using tpListener = std::shared_ptr<tfListener>;

    CTabs(wxWindow* pParent, const wxPoint& pos, const wxSize& size);
    ~CTabs() override;

    // Takes the labels and selects nSelected when it is a tab, else tab 0;
    // no repaint.
    void InitTabs(const std::vector<std::wstring>& asLabels, int nSelected);
    // Nothing for the selected index or an index past the end; otherwise
    // selects it, notifies when asked and repaints at once.
    void SetSelection(int nIndex, bool bNotify);
    int GetSelection() const { return m_nSelected; }
    // New labels; a selection past their end becomes 0. Nobody is notified.
    void UpdateTabLabels(const std::vector<std::wstring>& asLabels);
    const std::vector<std::wstring>& GetLabels() const { return m_asLabels; }
    // Paints the strip and records each tab's hit rectangle.
    void DrawTabs(wxDC& dc);
    // The returned handle removes the listener again.
    tpListener AddListener(tfListener fListener);
    void RemoveListener(const tpListener& pListener);
    // Width of every tab for a strip of that width and n tabs.
    static int TabWidth(int nStripWidth, size_t nTabs);
    // The rectangles of the last drawing, by tab index.
    const std::map<int, wxRect>& GetHitRects() const { return m_mapHitRects; }

    void OnLeftDown(wxMouseEvent& event);
    void OnPaint(wxPaintEvent& event);

private:
    std::list<tpListener> m_apListeners;
    std::vector<std::wstring> m_asLabels;
    std::map<int, wxRect> m_mapHitRects;
    int m_nSelected = 0;

    wxDECLARE_EVENT_TABLE();
};
