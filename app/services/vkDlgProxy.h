// The proxy settings dialog: the address, user name and password of an
// HTTP proxy that the update download uses. The address and user name live
// in /Settings proxy and proxyuser; the password in the credential store.
#pragma once

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

enum
{
    ID_PROXY_PASSWORD = 27229,
    ID_PROXY_USERNAME = 27230,
    ID_PROXY_ADDRESS = 27231
};

// The stored proxy values, empty when absent. The password is one given in
// this run that no store would take, else the credential store's, else a
// clear /Settings proxypass of an older installation (moved into the store).
struct tsProxySettings
{
    std::wstring sProxy;
    std::wstring sUser;
    std::wstring sPassword;
};
tsProxySettings tReadProxySettings();

// CDlgProxy is the modal dialog; the caller shows it and deletes it. OK
// stores each field that is not empty; Cancel stores nothing.
class CDlgProxy : public wxDialog
{
public:
    explicit CDlgProxy(wxWindow* pParent);
    ~CDlgProxy() override;

    void OnOK(wxCommandEvent& event);

    wxTextCtrl* m_pProxy = nullptr;
    wxTextCtrl* m_pUser = nullptr;
    wxTextCtrl* m_pPassword = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
