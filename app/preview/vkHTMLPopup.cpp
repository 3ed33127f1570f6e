#include "preview/vkHTMLPopup.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"
#include "preview/vkHTMLPage.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkDisplayHelpers.h"
#include "services/vkNativeWidget.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>

#include <algorithm>

tcPopup* g_pHTMLPopup = nullptr;
CHtmlProvider* g_pHTMLPopupProvider = nullptr;

namespace
{
// Web links open in the system browser; the view follows every other link.
bool tPopupLinkHandler(void*, const wchar_t* sAddress) { return tOpenWebLinkInBrowser(sAddress); }

int tHalfOf(int nParent) { return nParent < 20 ? 10 : nParent / 2; }
}

wxBEGIN_EVENT_TABLE(tcPopup, wxMiniFrame)
    EVT_CLOSE(tcPopup::OnClose)
wxEND_EVENT_TABLE()

tcPopup::tcPopup(wxWindow* pParent, const wchar_t* sTitle, int x, int y, int nWidth, int nHeight, bool bCloseButton)
    : wxMiniFrame(pParent, wxID_ANY, wxString(sTitle ? sTitle : L"-"), wxPoint(x, y), wxSize(nWidth, nHeight),
                  wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW)
{
    tcDebugInfo debug("tcPopup");
    vkLog(L"tcPopup");
    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    if (!g_pHTMLPopupProvider)
        g_pHTMLPopupProvider = CreateHTMLWindow(this, this, tPopupLinkHandler, nullptr, -1);
    if (g_pHTMLPopupProvider && g_pHTMLPopupProvider->GetWindow())
        pSizer->Add(g_pHTMLPopupProvider->GetWindow(), 1, wxEXPAND | wxALL, 2);
    if (bCloseButton)
    {
        wxButton* pClose = new wxButton(this, wxID_CLOSE, wxString(g_LocEngine.FindTranslation("DIALOG_CLOSE")));
        pClose->Bind(wxEVT_BUTTON, &tcPopup::OnButtonClose, this);
        pSizer->Add(pClose, 0, wxALIGN_CENTER | wxALL, 2);
    }
    SetSizer(pSizer);
    tCloseOnEscape(this);
}

// The toolkit deletes a destroyed popup later, in idle time, when a newer
// popup with its own view may exist already: only the current popup owns
// the view.
void tcPopup::Forget()
{
    if (g_pHTMLPopup != this)
        return;
    DeleteHTMLWindow(g_pHTMLPopupProvider);
    g_pHTMLPopup = nullptr;
}

tcPopup::~tcPopup() { Forget(); }

void tcPopup::OnClose(wxCloseEvent&)
{
    Forget();
    Destroy();
}

void tcPopup::OnButtonClose(wxCommandEvent&)
{
    tcDebugInfo debug("OnButtonClose");
    vkLog(L"OnButtonClose");
    Close();
}

wxRect tChooseHTMLPopupRect(wxWindow* pParent, int x, int y, int nWidth, int nHeight)
{
    if (!pParent)
        return wxRect(x, y, nWidth > 0 ? nWidth : 400, nHeight > 0 ? nHeight : 300);
    const wxSize size = pParent->GetSize();
    const wxPoint pos = pParent->GetPosition();
    return wxRect(x >= 0 ? x : pos.x + 10, y >= 0 ? y : pos.y + 10, nWidth > 0 ? nWidth : tHalfOf(size.GetWidth()),
                  nHeight > 0 ? nHeight : tHalfOf(size.GetHeight()));
}

void tHTMLPopup(wxWindow* pParent, const wxString& sTitle, const wxString& sHTML, int x, int y, int nWidth,
                int nHeight)
{
    if (g_pHTMLPopup)
        g_pHTMLPopup->SetTitle(sTitle);
    else
    {
        wxRect rect = tChooseHTMLPopupRect(pParent, x, y, nWidth, nHeight);
        // Without a place of its own it opens over the main window, below
        // its menu bar, rather than wherever the window manager puts it.
        wxPoint at;
        if (!pParent && x < 0 && y < 0 && wxTheApp && tCentredOver(wxTheApp->GetTopWindow(), rect.GetSize(), at))
            rect.SetPosition(at);
        g_pHTMLPopup = new tcPopup(pParent, sTitle.wc_str(), rect.x, rect.y, rect.width, rect.height, true);
        tSizeNativeWindowBeforeFirstShow(g_pHTMLPopup);
    }
    if (g_pHTMLPopupProvider)
        g_pHTMLPopupProvider->SetPage8(sHTML.utf8_string());
    g_pHTMLPopup->Show();
}

void tHTMLPopupClose()
{
    if (!g_pHTMLPopup)
        return;
    tcPopup* pPopup = g_pHTMLPopup;
    DeleteHTMLWindow(g_pHTMLPopupProvider);
    g_pHTMLPopup = nullptr;
    pPopup->Destroy();
}
