/*
 * Reads and writes the proxy settings through g_pConfig and the secret-setting helpers, and shows
 * them in a dialog of three text fields. The constructor fills the fields from tReadProxySettings,
 * and OnOK writes them back one by one. The address and user name go to the configuration, the
 * password to the secret helper. When the helper does not take it, a session password shared by
 * the whole process holds it, and tReadProxySettings looks there first.
 */
#include "services/vkDlgProxy.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkConfig.h"
#include "settings/vkSecretSettings.h"
#include "services/vkMessageBox.h"

#include <wx/button.h>
#include <wx/fileconf.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
const wchar_t* const kProxyGroup = L"/Settings";
const wchar_t* const kProxyPasswordKey = L"proxypass";

// A password that no credential store took lasts for this run only.
std::wstring& tProxySessionPassword()
{
    // Allocated once and never deleted, so the reference stays valid until the process ends, even
    // while other static objects are being destroyed.
    static std::wstring* p = new std::wstring;
    return *p;
}

wxString tProxyText(const char* sKey) { return wxString(g_LocEngine.FindTranslation(sKey)); }

void tProxyWriteEntry(const wchar_t* sKey, const wxString& sValue)
{
    // The current path is state of the shared g_pConfig, so it goes back to the root after the
    // write; a later relative read would otherwise look in this group. The flush saves the value
    // now rather than at exit.
    g_pConfig->SetPath(kProxyGroup);
    g_pConfig->Write(sKey, sValue);
    g_pConfig->SetPath(L"/");
    g_pConfig->Flush();
}
}  // namespace

tsProxySettings tReadProxySettings()
{
    tsProxySettings settings;
    if (!g_pConfig)
        return settings;
    g_pConfig->SetPath(kProxyGroup);
    settings.sProxy = g_pConfig->Read(L"proxy", wxString()).ToStdWstring();
    settings.sUser = g_pConfig->Read(L"proxyuser", wxString()).ToStdWstring();
    g_pConfig->SetPath(L"/");
    // A password given in this run that no store took wins over an older
    // one still kept in the settings file.
    settings.sPassword = tProxySessionPassword();
    if (settings.sPassword.empty())
        tReadSecretSetting(kProxyGroup, kProxyPasswordKey, settings.sPassword);
    return settings;
}

wxBEGIN_EVENT_TABLE(CDlgProxy, wxDialog)
    EVT_BUTTON(wxID_OK, CDlgProxy::OnOK)
wxEND_EVENT_TABLE()

CDlgProxy::CDlgProxy(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, tProxyText("MESSAGETITLE_PROXY"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    tcDebugInfo debug("CDlgProxy");
    tsProxySettings stored;
    if (g_pConfig)
        stored = tReadProxySettings();

    // Tab order follows creation order, so the address comes first, then the user name and the
    // password.
    m_pProxy = new wxTextCtrl(this, ID_PROXY_ADDRESS, stored.sProxy);
    m_pUser = new wxTextCtrl(this, ID_PROXY_USERNAME, stored.sUser);
    m_pPassword = new wxTextCtrl(this, ID_PROXY_PASSWORD, stored.sPassword, wxDefaultPosition, wxDefaultSize,
                                 wxTE_PASSWORD);

    wxBoxSizer* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(new wxStaticText(this, wxID_ANY, tProxyText("PROXY_MESSAGE")), 0, wxALL, 5);
    pTop->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    wxFlexGridSizer* pGrid = new wxFlexGridSizer(3, 2, 0, 0);
    pGrid->AddGrowableCol(1);
    // Row i pairs asLabels[i] with apFields[i], so both arrays and the loop count must change
    // together.
    const char* asLabels[] = {"PROXY_PROXY", "PROXY_USERNAME", "PROXY_PASSWORD"};
    wxTextCtrl* apFields[] = {m_pProxy, m_pUser, m_pPassword};
    for (int i = 0; i < 3; ++i)
    {
        pGrid->Add(new wxStaticText(this, wxID_ANY, tProxyText(asLabels[i])), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        pGrid->Add(apFields[i], 1, wxEXPAND | wxALL, 5);
    }
    pTop->Add(pGrid, 1, wxEXPAND);
    pTop->Add(new wxStaticLine(this, wxID_ANY), 0, wxEXPAND | wxALL, 5);
    wxBoxSizer* pButtons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* pOK = new wxButton(this, wxID_OK, tProxyText("DIALOG_OK"));
    pButtons->Add(pOK, 0, wxALL, 5);
    pButtons->Add(new wxButton(this, wxID_CANCEL, tProxyText("DIALOG_CANCEL")), 0, wxALL, 5);
    pTop->Add(pButtons, 0, wxALIGN_RIGHT);
    pOK->SetDefault();
    // Wide enough for an address with a port.
    m_pProxy->SetMinSize(wxSize(280, -1));
    // Fitting comes after the minimum width is set, because it takes the dialog's size from the
    // minimum sizes of its children.
    SetSizerAndFit(pTop);
    Centre(wxBOTH);
}

CDlgProxy::~CDlgProxy() = default;

void CDlgProxy::OnOK(wxCommandEvent& event)
{
    tcDebugInfo debug("CDlgProxy::OnOK");
    // Skipping lets the base dialog's own OK handling close the window once this method returns,
    // also on the early returns below.
    event.Skip();
    if (!g_pConfig)
        return;
    const wxString sProxy = m_pProxy->GetValue();
    if (!sProxy.empty())
        tProxyWriteEntry(L"proxy", sProxy);
    const wxString sUser = m_pUser->GetValue();
    if (!sUser.empty())
        tProxyWriteEntry(L"proxyuser", sUser);
    const std::wstring sPassword = m_pPassword->GetValue().ToStdWstring();
    if (sPassword.empty())
        return;
    // The secret helper also removes a clear copy of an older installation.
    if (tWriteSecretSetting(kProxyGroup, kProxyPasswordKey, sPassword))
    {
        // The store now holds the newest password; a session copy left here would go on overriding
        // it in tReadProxySettings.
        tProxySessionPassword().clear();
        return;
    }
    tProxySessionPassword() = sPassword;
    vkLog(L"CDlgProxy: no credential store took the proxy password; it is kept for this run only");
    tMessageBox(tProxyText("PROXY_PASSWORD_NOT_KEPT").wc_str(), tProxyText("MESSAGETITLE_PROXY").wc_str(), wxICON_EXCLAMATION, this);
}
