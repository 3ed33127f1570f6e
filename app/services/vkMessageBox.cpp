#include "services/vkMessageBox.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkThreads.h"
#include "foundation/vkLocalisation.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <string>

namespace
{
// The kind word of the no-user log line; only the four exact styles have one.
const wchar_t* tMessageKind(int nStyle)
{
    switch (nStyle)
    {
    case wxICON_EXCLAMATION: return L"WARNING:";
    case wxICON_ERROR: return L"ERROR:";
    case wxICON_QUESTION: return L"QUESTION:";
    case wxICON_INFORMATION: return L"INFO:";
    default: return L"";
    }
}

// Every positive style other than warning, question and information shows
// the error icon.
wxArtID tMessageArt(int nStyle)
{
    switch (nStyle)
    {
    case wxICON_EXCLAMATION: return wxART_WARNING;
    case wxICON_QUESTION: return wxART_QUESTION;
    case wxICON_INFORMATION: return wxART_INFORMATION;
    default: return wxART_ERROR;
    }
}
}

tcMessageBox::tcMessageBox(wxWindow* pParent, const wchar_t* sText, const wchar_t* sTitle, int nStyle)
    : wxDialog(pParent, wxID_ANY, wxString(sTitle ? sTitle : L""), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    wxBoxSizer* pTop = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* pRow = new wxBoxSizer(wxHORIZONTAL);
    if (nStyle > 0)
    {
        wxStaticBitmap* pIcon =
            new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(tMessageArt(nStyle), wxART_MESSAGE_BOX));
        pRow->Add(pIcon, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    }
    wxStaticText* pText = new wxStaticText(this, wxID_ANY, wxString(sText ? sText : L""));
    pText->Wrap(600);
    // Centred beside the icon; the toolkit refuses expanding and centring
    // across the row together.
    pRow->Add(pText, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 15);
    pTop->Add(pRow, 0, wxEXPAND | wxTOP | wxBOTTOM, 10);
    pTop->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    wxButton* pOK = new wxButton(this, wxID_OK, wxString(g_LocEngine.FindTranslation("DIALOG_OK")));
    pTop->Add(pOK, 0, wxALIGN_RIGHT | wxALL, 0);
    pOK->SetDefault();
    SetSizerAndFit(pTop);
    Centre(wxBOTH);
}

tcMessageBox::~tcMessageBox() = default;

void tMessageBox(const wchar_t* sText, const wchar_t* sTitle, int nStyle, wxWindow* pParent)
{
    if (!tcThreads::IsMainThread())
        return;
    tcDebugInfo debug("tMessageBox");
    if (!sTitle)
        sTitle = g_LocEngine.FindTranslation("APPLICATION_NAME");
    if (tPromptNoUserInteraction())
    {
        std::wstring sLine = L"MSG:";
        sLine += tMessageKind(nStyle);
        if (sText)
            sLine += sText;
        vkLogVisibleWarning(L"%s", sLine.c_str());
        return;
    }
    // No running GUI: nobody could press OK.
    if (!tPromptMayShowModal())
        return;
    tcMessageBox* pBox = new tcMessageBox(pParent, sText, sTitle, nStyle);
    pBox->ShowModal();
    pBox->Destroy();
}
