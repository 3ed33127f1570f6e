// Document log-on: the log-on dialog, its usual wrapper, the log-on of a
// freshly read document, and the check for fonts the document names but
// this system lacks. GUI thread only.
#pragma once

// Callers of the font check's box reach it through this header too.
#include "options/vkMessageBoxDontShowAgain.h"

#include <wx/dialog.h>

#include <string>

class tcDocument;
class tcOptions;
class wxStaticText;
class wxTextCtrl;

// Why a log-on was refused, as the dialog, the log and standard error say
// it; which of the two was wrong is never told.
extern const wchar_t* const g_sLogonRefused;
// After a refused log-on: one log line, and when nobody can try again
// (bRetry false) a visible warning, which a batch run writes to standard
// error as well.
void tReportLogonRefused(bool bRetry);

// True when the document's users must log on to edit and nobody did: it
// is open read-only.
bool tOpenedWithoutLogon(tcDocument* pDoc);
// "read-only: not logged on", as the title and the status bar show it.
extern const wchar_t* const g_sOpenedReadOnly;

// CDlgLogon asks for a user name and a password; it neither checks nor
// stores them, and never logs them.
class CDlgLogon : public wxDialog
{
public:
    // Null texts count as empty. nButtons: the toolkit's button flags.
    CDlgLogon(wxWindow* pParent, const wchar_t* sUserName, const wchar_t* sPassword, const wchar_t* sCaption,
              long nButtons);
    ~CDlgLogon() override;
    // Overwrites the password (member and field) with as many 'D's.
    void WipePassword();
    // The line above the fields that says why the dialog is back; empty
    // hides it.
    void SetMessage(const wxString& sMessage);

    // The initial values; after OK what the user entered.
    std::wstring m_sUserName;
    std::wstring m_sPassword;
    wxTextCtrl* m_pUserName = nullptr;
    wxTextCtrl* m_pPassword = nullptr;
    wxStaticText* m_pMessage = nullptr;

private:
    void OnOK(wxCommandEvent& event);
    wxDECLARE_EVENT_TABLE();
    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CDlgLogon);
    CDlgLogon() = default;
};

// Shows the dialog with the current values (and sMessage above them when
// given); on OK copies the entries back and answers true; Cancel leaves
// both strings unchanged.
bool GetUserNameAndPassword(wxWindow* pParent, std::wstring& sUserName, std::wstring& sPassword,
                            const wchar_t* sCaption, const wchar_t* sMessage = nullptr);

// True when somebody is logged on to the document, or no one needs to be.
bool tDoDocumentAuthentication(tcDocument* pDoc, const std::wstring& sUserName, const std::wstring& sPassword);

// The message naming the document's missing fonts and the styles that use
// them; empty when none is missing.
std::wstring tBuildMissingFontsText(tcDocument* pDoc);
// Tells the user about missing fonts once per document, unless suppressed.
void CheckFonts(tcDocument* pDoc);
