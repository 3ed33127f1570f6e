/*
 * Lets the owner veto typed changes to the text control and switches its typeface. OnChar, bound
 * in the constructor, asks the overlay callback about keys outside its navigation list and passes
 * accepted ones on.
 */
#include "panels/vkFieldEditControl.h"

#include <wx/font.h>
#include <wx/settings.h>

CTextCtrl::CTextCtrl(wxWindow* pParent, wxWindowID id, const wxString& sValue, const wxPoint& pos,
                     const wxSize& size, long nStyle, bool bMarkupInsertion, const std::wstring& sFontName)
    : wxTextCtrl(pParent, id, sValue, pos, size, nStyle), m_bMarkupInsertion(bMarkupInsertion)
{
    Bind(wxEVT_CHAR, &CTextCtrl::OnChar, this);
    if (!sFontName.empty())
        UseFont(sFontName);
}

void CTextCtrl::UseFont(const std::wstring& sFontName)
{
    if (sFontName == m_sFontName)
        return;
    m_sFontName = sFontName;
    wxFont font = GetFont();
    if (!font.IsOk())
        return;
    // An empty name gets this far only after a named face was set, because m_sFontName starts out
    // empty.
    if (sFontName.empty())
        font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    else
        font.SetFaceName(sFontName);
    SetFont(font);
}

void CTextCtrl::OnChar(wxKeyEvent& event)
{
    const int k = event.GetKeyCode();
    const bool bNavigation = k == WXK_ESCAPE || k == WXK_TAB || k == WXK_LEFT || k == WXK_RIGHT || k == WXK_UP ||
                             k == WXK_DOWN || k == WXK_HOME || k == WXK_END || k == WXK_PAGEUP ||
                             k == WXK_PAGEDOWN || k == WXK_SHIFT || k == WXK_CONTROL || k == WXK_ALT;
    // Returning without Skip ends the event here, so the native control never inserts the
    // character. Backspace and Delete are not in the list and are asked about too.
    if (!bNavigation && !AskOverlayCallback(this))
        return;
    event.Skip();
}
