#include "options/vkDlgOverlay.h"

#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkConfig.h"
#include "options/vkFieldEditControl.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/sizer.h>

CDlgOverlay* g_pDlgOverlay = nullptr;

namespace
{
const wchar_t* TextOr(const char* sKey, const wchar_t* sFallback)
{
    const wchar_t* s = g_LocEngine.FindTranslation(sKey);
    return s && *s ? s : sFallback;
}

wxString Caption(const wchar_t* sPrefix)
{
    const wchar_t* sApp = tcApp::GetAppName();
    return wxString(sPrefix) + (sApp ? sApp : L"") + L" - " + TextOr("OVERLAY_EDIT", L"Overlay editor");
}

long ReadSetting(const wchar_t* sKey, long nDefault)
{
    return g_pConfig ? g_pConfig->ReadLong(wxString(L"/Window/Overlay/") + sKey, nDefault) : nDefault;
}
} // namespace

wxPoint CDlgOverlay::ClampPosition(int x, int y, int nWidth, int nHeight, const wxRect& display)
{
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    if (x + nWidth >= display.GetWidth())
        x = display.GetWidth() - nWidth;
    if (y + nHeight >= display.GetHeight())
        y = display.GetHeight() - nHeight;
    return wxPoint(x, y);
}

CDlgOverlay::CDlgOverlay(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, Caption(L"[F13/Ctrl+F12/F12] "), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxSTAY_ON_TOP)
{
    const int nW = static_cast<int>(ReadSetting(L"XSize", 500));
    const int nH = static_cast<int>(ReadSetting(L"YSize", 200));
    const wxRect display = wxDisplay(0u).GetClientArea();
    const wxPoint pos = ClampPosition(static_cast<int>(ReadSetting(L"XPos", -1)),
                                      static_cast<int>(ReadSetting(L"YPos", -1)), nW, nH, display);
    BuildContent();
    SetSize(pos.x, pos.y, nW, nH);
}

CDlgOverlay::CDlgOverlay(wxWindow* pParent, int x, int y, int nWidth, int nHeight)
    : wxDialog(pParent, wxID_ANY, Caption(L"[F12] "), wxDefaultPosition, wxSize(nWidth, nHeight),
               wxCAPTION | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX)
{
    BuildContent();
    SetSize(nWidth, nHeight);
    if (x < 0 || y < 0)
        Centre();
    else
        Move(x, y);
}

void CDlgOverlay::BuildContent()
{
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    m_pText = new CTextCtrl(this, ID_OVERLAY_TEXT, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE,
                            true);
    pSizer->Add(m_pText, 1, wxEXPAND | wxALL, 2);
    pSizer->Add(new wxButton(this, wxID_OK, TextOr("DIALOG_CLOSE", L"Close")), 0, wxALIGN_CENTER | wxALL, 2);
    SetSizer(pSizer);
    wxAcceleratorEntry aEntries[3];
    aEntries[0].Set(wxACCEL_NORMAL, WXK_F12, wxID_OK);
    aEntries[1].Set(wxACCEL_CTRL, WXK_F12, wxID_OK);
    aEntries[2].Set(wxACCEL_NORMAL, WXK_F13, wxID_OK);
    SetAcceleratorTable(wxAcceleratorTable(3, aEntries));
    // The toolkit's OK and Escape handling hides a modeless dialog.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_OK);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Hide(); }, wxID_OK);
    Bind(wxEVT_TEXT, &CDlgOverlay::OnTextText, this, ID_OVERLAY_TEXT);
    Bind(wxEVT_SIZE, &CDlgOverlay::OnResize, this);
    Bind(wxEVT_MOVE, &CDlgOverlay::OnMove, this);
}

bool CDlgOverlay::IsOwnTextField(const wxWindow* pWindow) const { return pWindow && pWindow == m_pText; }

void CDlgOverlay::FocusOwnTextField()
{
    if (m_pText)
        m_pText->SetFocus();
}

void CDlgOverlay::SetF1(COverlayableControl* pControl, wxWindow* pOwner)
{
    if (pOwner && pOwner == m_pText)
    {
        vkLogVisibleWarning(L"F12 overlay: Attempt to attach to own edit control (please click Send to report this "
                            L"to us)");
        return;
    }
    m_pAttached = pControl;
    if (pControl && m_pText)
    {
        m_pText->SetOverlayCallback(pControl->GetOverlayCallback(), pControl->GetOverlayCallbackData());
        m_pText->SetOverlayOwnerWindow(pOwner);
    }
}

void CDlgOverlay::SetTextValue(const wxString& sText, bool bCaretToEnd)
{
    if (!m_pText)
        return;
    if (!m_bBusy)
    {
        wxString s = sText;
        s.Replace(L"%n", L"\n");
        m_bBusy = true;
        if (m_pText->GetValue() != s)
        {
            const long nCaret = m_pText->GetInsertionPoint();
            m_pText->SetValue(s);
            if (!bCaretToEnd)
                m_pText->SetInsertionPoint(std::min<long>(nCaret, m_pText->GetLastPosition()));
        }
        m_bBusy = false;
    }
    if (bCaretToEnd)
        m_pText->SetInsertionPointEnd();
}

void CDlgOverlay::OnTextText(wxCommandEvent& event)
{
    if (m_bBusy || !m_pText)
        return;
    wxString s = m_pText->GetValue();
    s.Replace(L"\n", L"%n");
    m_bBusy = true;
    if (m_pAttached)
        m_pAttached->SetValueFromOverlay(s);
    m_bBusy = false;
    event.Skip();
}

void CDlgOverlay::SaveGeometry(const wxPoint& pos, const wxSize& size)
{
    if (!g_pConfig)
        return;
    g_pConfig->Write(L"/Window/Overlay/XPos", static_cast<long>(pos.x));
    g_pConfig->Write(L"/Window/Overlay/YPos", static_cast<long>(pos.y));
    g_pConfig->Write(L"/Window/Overlay/XSize", static_cast<long>(size.x));
    g_pConfig->Write(L"/Window/Overlay/YSize", static_cast<long>(size.y));
}

void CDlgOverlay::OnResize(wxSizeEvent& event)
{
    SaveGeometry(GetPosition(), event.GetSize());
    event.Skip();
}

void CDlgOverlay::OnMove(wxMoveEvent& event)
{
    SaveGeometry(GetPosition(), GetSize());
    event.Skip();
}
