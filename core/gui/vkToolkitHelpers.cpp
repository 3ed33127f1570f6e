// The small toolkit calls behind the library's slots and behind the GUI
// helpers that library headers declare: busy notices and the busy cursor,
// the clipboard, menu labels and the painting freeze.
#include "gui/vkLibWindows.h"

#include "foundation/vkFileDialogs.h"
#include "model/vkNodeActions.h"

#include <wx/busyinfo.h>
#include <wx/clipbrd.h>
#include <wx/menuitem.h>
#include <wx/utils.h>
#include <wx/window.h>

wxBusyInfo* tOpenBusyInfo(const std::wstring& sText) { return new wxBusyInfo(wxString(sText)); }

void tCloseBusyInfo(wxBusyInfo* pInfo) { delete pInfo; }

void tSetBusyCursor(bool bBusy)
{
    if (bBusy)
        wxBeginBusyCursor();
    else
        wxEndBusyCursor();
}

bool tPutClipboardText(const wxString& sText)
{
    if (!wxTheClipboard->Open())
        return false;
    // The clipboard owns the data object from here on.
    wxTheClipboard->SetData(new wxTextDataObject(sText));
    wxTheClipboard->Close();
    return true;
}

bool tGetClipboardText(std::wstring& sText)
{
    if (!wxTheClipboard->Open())
        return false;
    bool bRead = false;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT))
    {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
        {
            sText = data.GetText().ToStdWstring();
            bRead = true;
        }
    }
    wxTheClipboard->Close();
    return bRead;
}

std::wstring tStripMenuCodes(const std::wstring& sLabel)
{
    return wxStripMenuCodes(sLabel, wxStrip_Mnemonics | wxStrip_Accel).ToStdWstring();
}

tcWindowPaintFreezer::tcWindowPaintFreezer(wxWindow* pWindow) : m_pWindow(pWindow)
{
    if (m_pWindow)
        m_pWindow->Freeze();
}

tcWindowPaintFreezer::~tcWindowPaintFreezer()
{
    if (m_pWindow)
        m_pWindow->Thaw();
}
