/*
 * Logs a user on to a document and warns about fonts that the document names but the system lacks.
 * tDoDocumentAuthentication tries the name it is given, then, under stress tests, the configured
 * test account, and last a modal dialog that comes back until a log-on succeeds or the user
 * cancels. The dialog only gathers text: GetUserNameAndPassword runs it and passes the entries
 * back by reference, and the document's user manager judges them. The user name is kept in
 * g_pConfig per data source, the password is not. The font check stands apart:
 * tBuildMissingFontsText makes the message and CheckFonts shows it.
 */
#include "users/vkDlgLogon.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "gui/vkUIControlMap.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDocChecks.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "services/vkAssertReports.h"
#include "services/vkFrameFace.h"
#include "services/vkLoadGuards.h"
#include "users/vkUserPasswordKey.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <map>
#include <set>

namespace
{
constexpr int ID_LOGON_USERNAME = 10899;
constexpr int ID_LOGON_PASSWORD = 10900;
}

// ---- CDlgLogon ----

wxIMPLEMENT_DYNAMIC_CLASS(CDlgLogon, wxDialog);

wxBEGIN_EVENT_TABLE(CDlgLogon, wxDialog)
    EVT_BUTTON(wxID_OK, CDlgLogon::OnOK)
wxEND_EVENT_TABLE()

CDlgLogon::CDlgLogon(wxWindow* pParent, const wchar_t* sUserName, const wchar_t* sPassword, const wchar_t* sCaption,
                     long nButtons)
    : wxDialog(pParent, wxID_ANY, sCaption ? sCaption : L"", wxDefaultPosition, wxSize(420, 230),
               wxDEFAULT_DIALOG_STYLE),
      m_sUserName(sUserName ? sUserName : L""), m_sPassword(sPassword ? sPassword : L"")
{
    auto* pMain = new wxBoxSizer(wxVERTICAL);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    auto* pImage = new wxBoxSizer(wxVERTICAL);
    pImage->AddStretchSpacer();
    const wxString sImage = g_sDataPath + L"/Images/CrystalProject/48x48/apps/password.png";
    wxBitmap bitmap;
    // The picture is optional: if the file is absent or does not load, the column holds just its
    // two spacers.
    if (wxFileExists(sImage) && bitmap.LoadFile(sImage, wxBITMAP_TYPE_PNG))
        pImage->Add(new wxStaticBitmap(this, wxID_ANY, bitmap), 0, wxALL, 2);
    pImage->AddStretchSpacer();
    pRow->Add(pImage, 0, wxEXPAND | wxALL, 2);
    auto* pFields = new wxBoxSizer(wxVERTICAL);
    // Created hidden, so that SetMessage can show a line later without rebuilding the sizers; a
    // hidden window takes no room in them.
    m_pMessage = new wxStaticText(this, wxID_ANY, wxString());
    m_pMessage->SetForegroundColour(*wxRED);
    m_pMessage->Hide();
    pFields->Add(m_pMessage, 0, wxALL, 2);
    pFields->Add(new wxStaticText(this, wxID_ANY, tLocText("LOGON_USERNAME")), 0, wxALL, 2);
    m_pUserName = new wxTextCtrl(this, ID_LOGON_USERNAME, m_sUserName);
    pFields->Add(m_pUserName, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
    pFields->Add(new wxStaticText(this, wxID_ANY, tLocText("LOGON_PASSWORD")), 0, wxALL, 2);
    m_pPassword = new wxTextCtrl(this, ID_LOGON_PASSWORD, m_sPassword, wxDefaultPosition, wxDefaultSize,
                                 wxTE_PASSWORD);
    pFields->Add(m_pPassword, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
    pFields->AddStretchSpacer();
    pRow->Add(pFields, 1, wxEXPAND | wxALL, 2);
    pMain->Add(pRow, 1, wxEXPAND | wxALL, 2);
    pMain->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    pMain->Add(CreateButtonSizer(nButtons), 0, wxEXPAND | wxALL, 10);
    SetSizer(pMain);
    tFitToMinSize(this, 420, 230);
    CentreOnParent();
    // With a known name only the password is left to type, so the focus goes there; a password
    // already filled in is selected, and typing replaces it.
    if (!m_sUserName.empty())
    {
        m_pPassword->SetFocus();
        if (!m_sPassword.empty())
            m_pPassword->SelectAll();
    }
    else
        m_pUserName->SetFocus();
    Raise();
}

CDlgLogon::~CDlgLogon() = default;

void CDlgLogon::WipePassword()
{
    // Overwritten in place, so the length stays: "abc" becomes "DDD". ChangeValue then puts the
    // same text into the field without sending a text event.
    for (wchar_t& c : m_sPassword)
        c = L'D';
    if (m_pPassword)
        m_pPassword->ChangeValue(m_sPassword);
}

void CDlgLogon::SetMessage(const wxString& sMessage)
{
    if (!m_pMessage)
        return;
    // The label and its visibility must be set before Layout, which gives the line its room; the
    // size is fitted last, to the new arrangement.
    m_pMessage->SetLabel(sMessage);
    m_pMessage->Show(!sMessage.empty());
    Layout();
    tFitToMinSize(this, 420, 230);
}

void CDlgLogon::OnOK(wxCommandEvent&)
{
    // Until this point the members hold the constructor's values. The event is not skipped, so
    // wxDialog's own handling of OK does not run as well; EndModal makes ShowModal return wxID_OK.
    m_sUserName = m_pUserName->GetValue().ToStdWstring();
    m_sPassword = m_pPassword->GetValue().ToStdWstring();
    EndModal(wxID_OK);
}

bool GetUserNameAndPassword(wxWindow* pParent, std::wstring& sUserName, std::wstring& sPassword,
                            const wchar_t* sCaption, const wchar_t* sMessage)
{
    vkLog(L"GetUserNameAndPassword");
    // Lives on the heap and is ended by Destroy below, so the entries must be read from it before
    // that call.
    auto* pDlg = new CDlgLogon(pParent, sUserName.c_str(), sPassword.c_str(), sCaption, wxOK | wxCANCEL | 0x1);
    if (sMessage && *sMessage)
        pDlg->SetMessage(sMessage);
    const int nResult = pDlg->ShowModal();
    tPromptForgetDialog(pDlg);
    bool bOK = false;
    if (nResult == wxID_OK)
    {
        // Copy first, wipe second: WipePassword overwrites the very member that is copied here.
        sUserName = pDlg->m_sUserName;
        sPassword = pDlg->m_sPassword;
        pDlg->WipePassword();
        bOK = true;
    }
    pDlg->Destroy();
    return bOK;
}

// ---- document log-on ----

const wchar_t* const g_sLogonRefused = L"Log-on refused: wrong user name or password";
const wchar_t* const g_sOpenedReadOnly = L"read-only: not logged on";

void tReportLogonRefused(bool bRetry)
{
    // The dialog that follows says it to the user.
    if (bRetry)
        vkLog(L"%s", g_sLogonRefused);
    else
        vkLogVisibleWarning(L"%s", g_sLogonRefused);
}

bool tOpenedWithoutLogon(tcDocument* pDoc)
{
    // A document without a user manager, with users switched off or with no active user needs no
    // log-on, so the answer is false for it, as it is for a null document.
    tcUserManager* pUsers = pDoc ? pDoc->GetUserManager() : nullptr;
    return pUsers && pUsers->IsEnabled() && pUsers->GetNumActiveUsers() > 0 && !pUsers->GetLoggedOnUser();
}

namespace
{
bool tUserKeyPath(wxString& sPath)
{
    // On false the caller must not use sPath; it then neither reads nor writes a remembered name.
    if (!tGetPerDatasourceConfigPath(sPath))
        return false;
    sPath += L"/User/Username";
    return true;
}
}

// True does not prove that somebody is logged on: when nobody can be asked or the user cancels,
// the answer is the document's m_bAllowWithoutLogon. tOpenedWithoutLogon tells the two cases apart
// afterwards.
bool tDoDocumentAuthentication(tcDocument* pDoc, const std::wstring& sUserName, const std::wstring& sPassword)
{
    tcDebugInfo debug("tDoDocumentAuthentication");
    if (!pDoc)
        return false;
    tcUserManager* pUsers = pDoc->GetUserManager();
    // Nothing to do when the document asks for no log-on or already has a current user; the dialog
    // and the configuration are left alone.
    if (!pUsers || !pUsers->IsEnabled() || pUsers->GetNumActiveUsers() == 0 || pDoc->GetCurrentUser())
        return true;
    std::wstring sUser;
    wxString sKey;
    const bool bHaveKey = tUserKeyPath(sKey);
    // The remembered name only fills the dialog in. It is never tried by itself, since no password
    // is kept with it.
    if (bHaveKey && g_pConfig)
        sUser = g_pConfig->Read(sKey, wxString()).ToStdWstring();
    std::wstring sPass;
    bool bLoggedOn = false;
    // Either switch means nobody can answer a dialog.
    const bool bMayAsk = !tNoUserInteraction() && !tPromptNoUserInteraction();
    bool bRefused = false;
    if (!sUserName.empty())
    {
        sUser = sUserName;
        sPass = sPassword;
        bLoggedOn = pUsers->Logon(sUser.c_str(), sPass.c_str());
        bRefused = !bLoggedOn;
        // One refusal gives one report: the generic one is left out when the more exact warning
        // about the password key was given. bRefused also makes the first dialog open with the
        // reason above its fields.
        if (bRefused && !tWarnLogonNeedsPasswordKey(pUsers, sUser))
            tReportLogonRefused(bMayAsk);
    }
    if (!bLoggedOn && tStressTestsRunning())
    {
        // The stress tests log on as their configuration says; the name kept
        // for the data source stays the user's own.
        tcLog::LogStr(std::string("Attempt monkey login"), true);
        std::wstring sTestUser, sTestPass;
        // The test account has strings of its own, so sUser is still the remembered or passed name
        // when it is stored below. If no test log-on is configured or it is refused, control goes
        // on to the dialog.
        if (tStressTestLogon(sTestUser, sTestPass) && pUsers->Logon(sTestUser.c_str(), sTestPass.c_str()))
            bLoggedOn = true;
        for (wchar_t& c : sTestPass)
            c = L'D';
        if (bLoggedOn)
        {
            if (bHaveKey && g_pConfig && !sUser.empty())
            {
                g_pConfig->Write(sKey, wxString(sUser));
                g_pConfig->Flush();
            }
            for (wchar_t& c : sPass)
                c = L'D';
            return true;
        }
    }
    if (!bLoggedOn)
    {
        // Without a dialog there is no further way to log on, so the document's own setting
        // decides whether it opens.
        if (!bMayAsk)
        {
            for (wchar_t& c : sPass)
                c = L'D';
            return pUsers->m_bAllowWithoutLogon;
        }
        for (;;)
        {
            // sUser and sPass go in and come out, so after a refusal the dialog opens with the
            // entries of the last attempt. The loop has two exits: an accepted log-on, or Cancel,
            // which leaves both strings as they were.
            if (!GetUserNameAndPassword(nullptr, sUser, sPass, g_LocEngine.FindTranslation("LOGON_TITLE"),
                                        bRefused ? g_sLogonRefused : nullptr))
            {
                for (wchar_t& c : sPass)
                    c = L'D';
                return pUsers->m_bAllowWithoutLogon;
            }
            if (pUsers->Logon(sUser.c_str(), sPass.c_str()))
                break;
            if (!tWarnLogonNeedsPasswordKey(pUsers, sUser))
                tReportLogonRefused(true);
            bRefused = true;
        }
    }
    for (wchar_t& c : sPass)
        c = L'D';
    // Reached only after an accepted log-on, so a mistyped name from the dialog does not replace
    // the remembered one. Flush writes the change out at once instead of leaving it to a later
    // save.
    if (bHaveKey && g_pConfig)
    {
        g_pConfig->Write(sKey, wxString(sUser));
        g_pConfig->Flush();
    }
    return true;
}

// ---- missing fonts ----

std::wstring tBuildMissingFontsText(tcDocument* pDoc)
{
    if (!pDoc)
        return std::wstring();
    std::map<std::wstring, unsigned> fontCounts;
    std::vector<std::pair<tcStyles*, tcStyle*>> fontStyles;
    std::set<std::wstring> missing;
    // Fills all three containers; the counts are not used here. The missing names make the list at
    // the top of the message, and the styles give the lines below it.
    tGetFontInfo(pDoc, fontCounts, fontStyles, missing);
    if (missing.empty())
        return std::wstring();
    std::wstring s = L"The following fonts used in the document are not present:\n\n";
    for (const std::wstring& sFont : missing)
        s += sFont + L"\n";
    s += L"\nFields using these fonts in the styles may display incorrectly in the Preview Area, but this is "
         L"otherwise harmless, and does not affect editing; if you need these fields to display correctly in the "
         L"Preview Area, install the fonts onto your system. (If the text displays incorrectly in the Tree View or "
         L"Attributes editing windows, then try select a different font under Tools/Options.)\n";
    s += L"\n";
    for (const auto& [pStyles, pStyle] : fontStyles)
    {
        // A style's font may differ in case from the name in the missing set: "arial" must still
        // match "Arial", so a plain lookup in the set would not do.
        if (!pStyle)
            continue;
        const std::wstring sFont = pStyle->GetFont();
        // The core compares font names without regard to case.
        bool bMissing = false;
        for (const std::wstring& m : missing)
            if (wxString(m).CmpNoCase(sFont) == 0)
                bMissing = true;
        if (!bMissing)
            continue;
        // One line per style, for example "Foo, Styleset:Main, " followed by the translated label
        // and ":Lemma", or ":Lemma::Text" for an attribute style. Absent names leave their place
        // empty.
        s += sFont + L", " + L"Styleset:" + std::wstring(pStyles && pStyles->GetName() ? pStyles->GetName() : L"") +
             L", ";
        // The type decides which cast is valid. A style of another type gets no third part, and
        // its line ends after the style set.
        if (pStyle->GetType() == STYLE_ELEMENT)
        {
            auto* p = static_cast<tcStyleElement*>(pStyle);
            s += std::wstring(g_LocEngine.FindTranslation("GENERIC_ELEMENT")) + L":" +
                 (p->pElement && p->pElement->GetName() ? p->pElement->GetName() : L"");
        }
        else if (pStyle->GetType() == STYLE_ATTRIBUTE)
        {
            auto* p = static_cast<tcStyleAttribute*>(pStyle);
            s += std::wstring(g_LocEngine.FindTranslation("STYLE_ATTRIBUTE")) + L":" +
                 (p->pElement && p->pElement->GetName() ? p->pElement->GetName() : L"") + L"::" +
                 (p->pAttribute ? p->pAttribute->GetName() : L"");
        }
        s += L"\n";
    }
    return s;
}

void CheckFonts(tcDocument* pDoc)
{
    tcDebugInfo debug("CheckFonts");
    vkLog(L"CheckFonts");
    if (!pDoc)
        return;
    // An empty text is the sign that no font is missing, so the builder must not return a heading
    // alone.
    const std::wstring sText = tBuildMissingFontsText(pDoc);
    if (sText.empty())
        return;
    vkLog(L"Have missing fonts");
    vkLog(L"Show detailed missing font info");
    vkLog(L"Show missing fonts message");
    tcOptions* pOptions = tGetOptions();
    // Adds the "don't show" property with the default "0" before the box is called; both calls
    // must name the same section and property.
    pOptions->AddProperty(tTYPE_BOOL, L"/UserInterface", L"DontShowMissingFontsWarning", L"0",
                          L"Don't show warning every time");
    tMessageBoxDontShowAgain(pOptions, L"/UserInterface", L"DontShowMissingFontsWarning", sText,
                             g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), 2052, nullptr, true);
}
