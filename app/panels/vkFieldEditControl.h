// The field edit control of the attribute panel and the overlay slot it
// shares with the XML editor. This is the start of the control: it holds
// the edit gate callback and asks it before every typed character; the
// markup keys, completion and the overlay editor come with the full
// control.
#pragma once

#include <wx/textctrl.h>

#include <string>

class wxWindow;

// COverlayableControl is the slot of the function that a control asks,
// with itself and its owner, before it lets the user change its text.
class COverlayableControl
{
public:
    // The gate: true lets the edit go ahead.
    typedef bool (*tfOverlayCallback)(wxWindow* pControl, void* pOwner);

    virtual ~COverlayableControl() = default;
    void SetOverlayCallback(tfOverlayCallback pfn, void* pOwner)
    {
        m_pfnOverlayCallback = pfn;
        m_pOverlayOwner = pOwner;
    }
    tfOverlayCallback GetOverlayCallback() const { return m_pfnOverlayCallback; }
    // True without a callback.
    bool AskOverlayCallback(wxWindow* pControl) const
    {
        return !m_pfnOverlayCallback || m_pfnOverlayCallback(pControl, m_pOverlayOwner);
    }

protected:
    tfOverlayCallback m_pfnOverlayCallback = nullptr;
    void* m_pOverlayOwner = nullptr;
};

// CTextCtrl is the single-line field edit control of text, number and CDATA
// rows. A character that would change the text is dropped when the overlay
// callback refuses it.
class CTextCtrl : public wxTextCtrl, public COverlayableControl
{
public:
    CTextCtrl(wxWindow* pParent, wxWindowID id, const wxString& sValue, const wxPoint& pos, const wxSize& size,
              long nStyle, bool bMarkupInsertion = false, const std::wstring& sFontName = std::wstring());

    // Whether the control was made with markup insertion on.
    bool HasMarkupInsertion() const { return m_bMarkupInsertion; }
    // Uses the font of that face (keeping the size); empty: the default face.
    void UseFont(const std::wstring& sFontName);
    const std::wstring& GetFontName() const { return m_sFontName; }

private:
    void OnChar(wxKeyEvent& event);

    bool m_bMarkupInsertion = false;
    std::wstring m_sFontName;
};
