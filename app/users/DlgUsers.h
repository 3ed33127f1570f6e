// User management: the dialog that switches a document's user management on
// or off and keeps its users, passwords and rights. Every action is applied
// to the document's user manager the moment it is confirmed; nothing is
// undone when the dialog closes.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include <map>

class tcDocument;
class tcUser;
class tcUserManager;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxNotebook;

// Window identifiers of the dialog and its page.
enum
{
    ID_USERS_LIST = 10879,
    ID_USERS_ADD = 10880,
    ID_USERS_EDIT = 10881,
    ID_USERS_DELETE = 10882,
    ID_USERS_PURGE = 10883,
    ID_USERS_PASSWORD = 10884,
    ID_USERS_PRIVILEGES = 10885,
    ID_USERS_PRIVILEGES_ALL = 10886,
    ID_USERS_PRIVILEGES_NONE = 10887,
    ID_USERS_ENABLE = 10888,
    ID_USERS_ALLOW = 10889,
    ID_USERS_NOTEBOOK = 10890
};

// tsFieldRightItem is what one field item of the privilege list stands for:
// a right kind on one attribute of one element type.
struct tsFieldRightItem
{
    unsigned nElementID = 0;
    unsigned nAttributeID = 0;
    unsigned nKind = 0;
};

// CUsers is the users page: the user list, the five user buttons and the
// box of the selected user's privileges and field edit rights.
class CUsers : public wxPanel
{
public:
    explicit CUsers(wxWindow* pParent);
    ~CUsers() override;

    // Builds the controls over the document's users and the DTD's fields.
    void Init(tcDocument* pDoc);
    void RefreshUserList();
    // Columns 1 to 4 of the row from the user of the same index.
    void UpdateUserListItem(int n);
    // Button states, the delete button's label and the privilege box follow
    // m_nSelected.
    void OnSelectedChange();
    // Enabled states and check marks from the selected user.
    void UpdatePrivileges();
    void AddFieldPrivilegeChecklistItem(int nElementID, int nAttributeID, int nKind, const wxString& sText);

    // The user at m_nSelected; null for none.
    tcUser* SelectedUser() const;

    void OnListItemSelected(wxListEvent& event);
    void OnUsersAdd(wxCommandEvent& event);
    void OnUsersEdit(wxCommandEvent& event);
    void OnUsersRem(wxCommandEvent& event);
    void OnUsersPurge(wxCommandEvent& event);
    void OnUsersPass(wxCommandEvent& event);
    void OnPriv(wxCommandEvent& event);
    void OnAll(wxCommandEvent& event);
    void OnNone(wxCommandEvent& event);

    tcDocument* m_pDoc = nullptr;
    tcUserManager* m_pUsers = nullptr;
    wxListCtrl* m_pList = nullptr;
    wxButton* m_pAdd = nullptr;
    wxButton* m_pEdit = nullptr;
    wxButton* m_pDelete = nullptr;
    wxButton* m_pPurge = nullptr;
    wxButton* m_pPassword = nullptr;
    wxCheckListBox* m_pPrivileges = nullptr;
    wxButton* m_pAll = nullptr;
    wxButton* m_pNone = nullptr;
    // Check-list index of each field item.
    std::map<int, tsFieldRightItem> m_FieldItems;
    int m_nSelected = -1;

private:
    // The document is dirty and its users changed.
    void SetDirty();
    void SelectRow(int n);
    wxDECLARE_EVENT_TABLE();
};

// CDlgUsers is the modal user-management dialog over one document.
class CDlgUsers : public wxDialog
{
public:
    // pDoc is required; pParent may be null.
    CDlgUsers(tcDocument* pDoc, wxWindow* pParent, int nWidth, int nHeight);
    ~CDlgUsers() override;

    // Switches user management on and runs what the enable switch runs.
    void ForceEnableUserManagement();

    void OnEnable(wxCommandEvent& event);
    void OnEnableChange();
    void OnAllow(wxCommandEvent& event);

    tcDocument* m_pDoc = nullptr;
    tcUserManager* m_pUsers = nullptr;
    wxCheckBox* m_pEnable = nullptr;
    wxCheckBox* m_pAllow = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    CUsers* m_pPage = nullptr;

private:
    void SetDirty();
    wxDECLARE_EVENT_TABLE();
};

// The interface catalogue's text of a key; empty for a key without one (the
// engine itself answers such a key with the key).
wxString tUsersCatalogueText(const char* sKey);

// The user-management dialog, and the per-user statistics dialog, modally at
// that size; false when there was nothing to show or nobody to answer.
bool tShowUserManagementDialog(tcDocument* pDoc, wxWindow* pParent, int nWidth, int nHeight);
bool tShowUserStatsDialog(tcDocument* pDoc, wxWindow* pParent, int nWidth, int nHeight);
