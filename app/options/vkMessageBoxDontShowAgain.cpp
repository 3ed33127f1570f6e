/*
 * Builds and runs a modal message box whose check box can silence it for later calls.
 * tMessageBoxDontShowAgain first looks for a reason not to ask; otherwise it creates the box, runs
 * it and destroys it. The constructor lays out icon, text, check box and buttons from the bits of
 * nStyle, and the button handlers end the modal loop with the number that is returned to the
 * caller. The tick lives in m_bDontShowAgain until Store writes it to the options.
 */
#include "options/vkMessageBoxDontShowAgain.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "services/vkNativeWidget.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(CMessageBoxDontShowAgain, wxDialog);

CMessageBoxDontShowAgain::CMessageBoxDontShowAgain(tcOptions* pOptions, const std::wstring& sPath,
                                                   const std::wstring& sKey, const std::wstring& sMessage,
                                                   const std::wstring& sTitle, long nStyle, wxWindow* pParent,
                                                   bool bNoMeansCancel)
    : wxDialog(pParent, wxID_ANY, sTitle, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_pOptions(pOptions), m_sPath(sPath), m_sKey(sKey)
{
    auto* pMain = new wxBoxSizer(wxVERTICAL);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    // With several icon bits set the first match wins: 0x300 shows the error icon.
    const wxArtID art = (nStyle & 0x200)   ? wxART_ERROR
                        : (nStyle & 0x100) ? wxART_WARNING
                        : (nStyle & 0x400) ? wxART_QUESTION
                                           : wxART_INFORMATION;
    pRow->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)), 0,
              wxLEFT | wxRIGHT, 5);
    auto* pText = new wxStaticText(this, wxID_ANY, sMessage);
    pRow->Add(pText, 1, wxEXPAND | wxALL, 5);
    pMain->Add(pRow, 0, wxEXPAND | wxALL, 16);
    if (m_pOptions && !m_sKey.empty())
    {
        auto* pCheck = new wxCheckBox(this, ID_DONTSHOWAGAIN, tLocText("&Don't show this again"));
        pMain->Add(pCheck, 0, wxALL, 4);
        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_bDontShowAgain = e.IsChecked(); }, ID_DONTSHOWAGAIN);
    }
    auto* pButtons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* pOK = nullptr;
    wxButton* pYes = nullptr;
    wxButton* pCancel = nullptr;
    wxButton* pNo = nullptr;
    if (nStyle & 0x4)
        pButtons->Add(pOK = new wxButton(this, wxID_OK, tLocText("DIALOG_OK")), 0, wxALIGN_CENTRE | wxALL, 2);
    if (nStyle & 0x2)
        pButtons->Add(pYes = new wxButton(this, wxID_YES, tLocText("BUTTON_YES")), 0, wxALIGN_CENTRE | wxALL, 2);
    if (nStyle & 0x10)
        pButtons->Add(pCancel = new wxButton(this, wxID_CANCEL, tLocText("DIALOG_CANCEL")), 0,
                      wxALIGN_CENTRE | wxALL, 2);
    // Under wxID_CANCEL the No button also answers Escape and the close box, which the toolkit
    // directs to that ID, and the result is 16 instead of 8.
    if (nStyle & 0x8)
        pButtons->Add(pNo = new wxButton(this, bNoMeansCancel ? wxID_CANCEL : wxID_NO, tLocText("BUTTON_NO")), 0,
                      wxALIGN_CENTRE | wxALL, 2);
    // 0x80 makes No the default, or Cancel when there is no No button: 0x8A shows Yes and No, and
    // Enter answers No.
    wxButton* pDefault = nullptr;
    if (pNo && (nStyle & 0x80))
        pDefault = pNo;
    else if (pCancel && (nStyle & 0x80))
        pDefault = pCancel;
    else
        pDefault = pOK ? pOK : pYes ? pYes : pNo ? pNo : pCancel;
    if (pDefault)
    {
        pDefault->SetDefault();
        pDefault->SetFocus();
    }
    pMain->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxSize(500, -1)), 0, wxEXPAND | wxALL, 3);
    pMain->Add(pButtons, 0, wxALIGN_CENTRE | wxALL, 2);
    SetSizer(pMain);
    // Wrapping has to come before Fit, which sizes the box from the wrapped text.
    pText->Wrap(450);
    Fit();
    CentreOnParent();
    // Measured again once on screen: before the window is realized the
    // toolkit measures the text smaller, and the box opened clipped.
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        e.Skip();
        if (e.IsShown())
            CallAfter([this] {
                const wxSize best = GetBestSize();
                const wxSize size = GetSize();
                if (size.x < best.x || size.y < best.y)
                {
                    // Grows each side on its own and never shrinks: 520 by 180 with a best size of
                    // 500 by 210 becomes 520 by 210.
                    SetSize(wxSize(std::max(size.x, best.x), std::max(size.y, best.y)));
                    Layout();
                    CentreOnParent();
                }
            });
    });
    // These handlers do not skip the event, so the toolkit's own closing with the button's ID does
    // not run and ShowModal returns these values.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Store(); EndModal(4); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Store(); EndModal(2); }, wxID_YES);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(16); }, wxID_CANCEL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(8); }, wxID_NO);
}

CMessageBoxDontShowAgain::~CMessageBoxDontShowAgain() = default;

// Writes true or nothing, so confirming without a tick leaves a stored value alone.
void CMessageBoxDontShowAgain::Store()
{
    // A tick counts only with OK or Yes.
    if (m_bDontShowAgain && m_pOptions && !m_sKey.empty())
        m_pOptions->SetBool(m_sPath, m_sKey, true);
}

int tMessageBoxDontShowAgain(tcOptions* pOptions, const std::wstring& sPath, const std::wstring& sKey,
                             const std::wstring& sMessage, const std::wstring& sTitle, long nStyle,
                             wxWindow* pParent, bool bNoMeansCancel)
{
    // A suppressed box answers 2 even when its style offers just OK, which gives 4 when clicked;
    // callers have to accept both.
    if (pOptions && !sKey.empty() && pOptions->GetBool(sPath, sKey, false))
        return 2;
    if (g_App.GetNoUserInteraction() || tPromptNoUserInteraction() || !tPromptMayShowModal())
        return 2;
    auto* pDlg = new CMessageBoxDontShowAgain(pOptions, sPath, sKey, sMessage, sTitle, nStyle, pParent,
                                              bNoMeansCancel);
    // Its first layout at its own size, not at the toolkit's placeholder.
    tSizeNativeWindowBeforeFirstShow(pDlg);
    const int nResult = pDlg->ShowModal();
    // The pointer is handed over while the box still exists; Destroy deletes a top-level window
    // later, once pending events are handled.
    tPromptForgetDialog(pDlg);
    pDlg->Destroy();
    return nResult;
}
