// The overlay editor: one floating multi-line window that mirrors the
// single-line field the user works in, showing "%n" as real line breaks.
// At most one exists, kept in g_pDlgOverlay.
#pragma once

#include <wx/dialog.h>

class COverlayableControl;
class CTextCtrl;
class wxMoveEvent;
class wxSizeEvent;

// Window id of the editor's own text field.
constexpr int ID_OVERLAY_TEXT = 9399;

// CDlgOverlay is the floating editor of the field it is attached to.
class CDlgOverlay : public wxDialog
{
public:
    explicit CDlgOverlay(wxWindow* pParent);
    // Centred when x or y is negative; no stay-on-top.
    CDlgOverlay(wxWindow* pParent, int x, int y, int nWidth, int nHeight);

    // Attaches to a field (null detaches); the own field then asks the
    // field's edit gate with pOwner as the asking window.
    void SetF1(COverlayableControl* pControl, wxWindow* pOwner);
    COverlayableControl* GetAttached() const { return m_pAttached; }
    // Shows a field's text with "%n" as line breaks.
    void SetTextValue(const wxString& sText, bool bCaretToEnd);
    bool IsOwnTextField(const wxWindow* pWindow) const;
    CTextCtrl* GetOwnTextField() const { return m_pText; }
    void FocusOwnTextField();

    // Where a window of that size goes: a negative coordinate becomes 0 and
    // a window reaching past the display's edge is moved in.
    static wxPoint ClampPosition(int x, int y, int nWidth, int nHeight, const wxRect& display);

private:
    void BuildContent();
    void OnTextText(wxCommandEvent& event);
    void OnResize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void SaveGeometry(const wxPoint& pos, const wxSize& size);

    bool m_bBusy = false;
    COverlayableControl* m_pAttached = nullptr;
    CTextCtrl* m_pText = nullptr;
};

// The one overlay editor, or null; whoever deletes it clears this.
extern CDlgOverlay* g_pDlgOverlay;
