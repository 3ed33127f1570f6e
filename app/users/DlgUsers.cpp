/*
 * Builds the user-management dialog and carries out its actions directly on the document's user
 * manager. The dialog holds two switches and one page; the page's Init must run before any of its
 * handlers, because they all work on the controls and pointers it sets. Two index rules hold the
 * page together: a list row has the index of its user in m_aUsers, and a check-list row is either
 * a general privilege of the same index or a key of m_FieldItems. Handlers find their user through
 * m_nSelected, change the model, bring the controls into line and then mark the document dirty.
 * The two functions at the end run this dialog and the statistics dialog modally.
 */
#include "users/DlgUsers.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "gui/vkUIControlMap.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkUser.h"
#include "options/vkKeyboardShortcutChooser.h"
#include "services/vkDefaultDTDs.h"
#include "services/vkTextInput.h"
#include "users/DlgUserStats.h"
#include "services/vkPrivileges.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>

#include <vector>

namespace
{
wxString UsersText(const char* sKey) { return tUsersCatalogueText(sKey); }

// Column headings share the field labels' keys, which end in a colon.
wxString UsersHeading(const char* sKey)
{
    wxString s = UsersText(sKey);
    // One trailing colon is cut, so "Name:" becomes "Name"; a text without a colon, or an empty
    // one, passes unchanged.
    if (s.EndsWith(L":"))
        s.RemoveLast();
    return s;
}

std::wstring UsersImage(const wchar_t* sName)
{
    return tPathCombineW(g_sDataPath.ToStdWstring(), sName);
}

// Shows a catalogue text with just an OK button. Callers use it inside their input loops, so it
// reports the problem and leaves the decision to ask again to them.
void UsersInform(const char* sKey)
{
    tPromptMessageBox(UsersText(sKey).ToStdWstring(), UsersText("MESSAGETITLE_INFO").ToStdWstring(), wxOK | wxICON_INFORMATION,
                      wxOK);
}

// No is the preset button, and any answer other than Yes counts as a refusal, so callers can
// simply return on false.
bool UsersConfirm(const char* sKey)
{
    return tPromptMessageBox(UsersText(sKey).ToStdWstring(), UsersText("MESSAGETITLE_CONFIRM").ToStdWstring(),
                             wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO) == wxYES;
}

// Without a user the input dialog accepts the texts it holds, so a refused
// round would come back unchanged for ever: one round is all it gets.
bool UsersMayAskAgain()
{
    // With a user present the loop may go on for as many rounds as he needs, since he can correct
    // the texts or cancel.
    if (!tPromptNoUserInteraction())
        return true;
    vkLog(L"Users: refused input without user interaction, nothing changed");
    return false;
}

// Another user (deleted ones included) already has the name, ignoring case.
bool NameTakenByOther(tcUserManager* pUsers, const std::wstring& sName, const tcUser* pSelf)
{
    // Both sides are lowered before the comparison, so "Anna" collides with "ANNA". An empty name
    // never counts as taken; the caller has to refuse it separately.
    const wxString sLower = wxString(sName).Lower();
    if (sLower.empty())
        return false;
    // pSelf is left out by address, so a user may keep his own name or change only its case. Users
    // with an empty stored name are passed over.
    for (const tcUser* p : pUsers->m_aUsers)
        if (p != pSelf && !p->m_sName.empty() && wxString(p->m_sName).Lower() == sLower)
            return true;
    return false;
}

// Shared by the page and the dialog so that both flags are set together: the general dirty state
// and the separate mark that the users differ.
void MarkUsersChanged(tcDocument* pDoc)
{
    pDoc->SetDirty();
    pDoc->m_bUsersChanged = true;
}
}  // namespace

wxString tUsersCatalogueText(const char* sKey)
{
    const wchar_t* s = g_LocEngine.FindTranslation(sKey);
    // A null answer and an echo of the key both count as no text, so controls show an empty label
    // rather than a raw key. A translation spelled exactly like its key is treated the same way.
    if (!s || wxString(s) == wxString(sKey))
        return wxString();
    return wxString(s);
}

// ---- CUsers ----

wxBEGIN_EVENT_TABLE(CUsers, wxPanel)
    EVT_LIST_ITEM_SELECTED(ID_USERS_LIST, CUsers::OnListItemSelected)
    EVT_BUTTON(ID_USERS_ADD, CUsers::OnUsersAdd)
    EVT_BUTTON(ID_USERS_EDIT, CUsers::OnUsersEdit)
    EVT_BUTTON(ID_USERS_DELETE, CUsers::OnUsersRem)
    EVT_BUTTON(ID_USERS_PURGE, CUsers::OnUsersPurge)
    EVT_BUTTON(ID_USERS_PASSWORD, CUsers::OnUsersPass)
    EVT_CHECKLISTBOX(ID_USERS_PRIVILEGES, CUsers::OnPriv)
    EVT_BUTTON(ID_USERS_PRIVILEGES_ALL, CUsers::OnAll)
    EVT_BUTTON(ID_USERS_PRIVILEGES_NONE, CUsers::OnNone)
wxEND_EVENT_TABLE()

CUsers::CUsers(wxWindow* pParent) : wxPanel(pParent, wxID_ANY) {}

CUsers::~CUsers() = default;

// Fills the page once: the controls are created and the field items appended here, so a second
// call would add them again. The user manager is fetched first because the privilege list and the
// user list below are both built from it.
void CUsers::Init(tcDocument* pDoc)
{
    m_pDoc = pDoc;
    m_pUsers = pDoc->GetUserManager();

    m_pList = new wxListCtrl(this, ID_USERS_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->InsertColumn(0, UsersHeading("USERINFO_NAME"), wxLIST_FORMAT_LEFT, 100);
    m_pList->InsertColumn(1, UsersHeading("USERINFO_FULLNAME"), wxLIST_FORMAT_LEFT, 140);
    m_pList->InsertColumn(2, UsersHeading("USERINFO_DESCRIPTION"), wxLIST_FORMAT_LEFT, 160);
    m_pList->InsertColumn(3, UsersText("USERS_STATUS"), wxLIST_FORMAT_LEFT, 100);
    m_pList->InsertColumn(4, UsersText("USERS_ID"), wxLIST_FORMAT_LEFT, 60);
    // Only the size and face of the interface font are taken over; style and weight are set to
    // normal. If the font is not valid the list keeps the toolkit's own.
    const wxFont font = tDefaultInterfaceFont();
    if (font.IsOk())
        m_pList->SetFont(wxFont(font.GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                false, font.GetFaceName()));

    m_pAdd = new wxButton(this, ID_USERS_ADD, UsersText("USERS_ADD"));
    m_pEdit = new wxButton(this, ID_USERS_EDIT, UsersText("USERS_EDIT"));
    m_pDelete = new wxButton(this, ID_USERS_DELETE, UsersText("USERS_DELETE"));
    m_pPurge = new wxButton(this, ID_USERS_PURGE, UsersText("USERS_PURGE"));
    m_pPassword = new wxButton(this, ID_USERS_PASSWORD, UsersText("USERS_PASSWORD"));
    // These four act on a selected user and there is none yet. They are switched off by hand
    // because RefreshUserList below runs OnSelectedChange only when a row had been selected
    // before.
    m_pEdit->Disable();
    m_pDelete->Disable();
    m_pPurge->Disable();
    m_pPassword->Disable();
    // The two maps are joined by window identifier, so a new button with an image needs an entry
    // under the same identifier in both.
    const std::map<int, std::wstring> aImages = {{ID_USERS_ADD, L"UserAdd.png"},
                                                 {ID_USERS_EDIT, L"UserEdit.png"},
                                                 {ID_USERS_DELETE, L"UserDelete.png"},
                                                 {ID_USERS_PURGE, L"UserPurge.png"},
                                                 {ID_USERS_PASSWORD, L"UserPassword.png"}};
    const std::map<int, wxWindow*> aButtons = {{ID_USERS_ADD, m_pAdd},
                                               {ID_USERS_EDIT, m_pEdit},
                                               {ID_USERS_DELETE, m_pDelete},
                                               {ID_USERS_PURGE, m_pPurge},
                                               {ID_USERS_PASSWORD, m_pPassword}};
    tApplyButtonImages(UsersImage(L"Images"), aImages, aButtons);

    // The privileges box: general privileges first, then one edit right per
    // attribute that a user can edit by hand.
    auto* pBox = new wxStaticBoxSizer(wxVERTICAL, this, UsersText("USERS_PRIVILEGES"));
    m_pPrivileges = new wxCheckListBox(pBox->GetStaticBox(), ID_USERS_PRIVILEGES);
    m_pAll = new wxButton(pBox->GetStaticBox(), ID_USERS_PRIVILEGES_ALL, UsersText("USERS_PRIVILIGES_ALL"));
    m_pNone = new wxButton(pBox->GetStaticBox(), ID_USERS_PRIVILEGES_NONE, UsersText("USERS_PRIVILIGES_NONE"));
    // General privileges must go in before any field item: UpdatePrivileges and OnPriv take a row
    // number below the size of m_aPrivilegeTypes as an index into that vector.
    for (const tsPrivilege& priv : m_pUsers->m_aPrivilegeTypes)
        m_pPrivileges->Append(priv.m_sName);
    // Without a DTD the box holds the general privileges alone and m_FieldItems stays empty.
    if (tcDTD* pDTD = pDoc->GetDTD())
        for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
        {
            tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
            if (!pElement || tIsSpecialElement(pElement->GetID()))
                continue;
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            {
                tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(a));
                if (!pAttr)
                    continue;
                // Numbering and the created and changed stamps of users and dates get no row, as
                // they are not typed in by hand. Attributes of every other default type do.
                switch (pAttr->GetDefaultType())
                {
                case ATTRDEF_AUTONUMBER:
                case ATTRDEF_USERCREATED:
                case ATTRDEF_USERCHANGED:
                case ATTRDEF_DATECREATED:
                case ATTRDEF_DATECHANGED:
                    continue;
                default:
                    break;
                }
                // An attribute without a name is shown with an empty one, because a null pointer
                // must not reach the %s conversion.
                const wxString sText = wxString::Format(L"  (Edit) %s: %s", pElement->GetName(),
                                                        pAttr->GetName() ? pAttr->GetName() : L"");
                AddFieldPrivilegeChecklistItem(static_cast<int>(pElement->GetID()), static_cast<int>(pAttr->GetID()),
                                               static_cast<int>(FIELDPRIVILEGE_NOEDIT), sText);
            }
        }
    pBox->Add(m_pPrivileges, 1, wxEXPAND | wxALL, 2);
    pBox->Add(m_pAll, 0, wxEXPAND | wxALL, 2);
    pBox->Add(m_pNone, 0, wxEXPAND | wxALL, 2);

    auto* pButtons = new wxBoxSizer(wxVERTICAL);
    for (wxButton* p : {m_pAdd, m_pEdit, m_pDelete, m_pPurge, m_pPassword})
        pButtons->Add(p, 0, wxEXPAND | wxALL, 2);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(m_pList, 1, wxEXPAND | wxALL, 2);
    pRow->Add(pButtons, 0, wxALL, 2);
    pRow->Add(pBox, 0, wxEXPAND | wxALL, 2);
    SetSizer(pRow);
    // Laid out now at its least size: the notebook sizes its page only when
    // the toolkit first shows it, and the lists would be shown at their
    // first size, too small for their scroll bars.
    wxSize first = GetSize();
    first.IncTo(pRow->GetMinSize());
    SetSize(first);
    Layout();

    // The list is filled with nothing selected, so UpdatePrivileges has to be called separately to
    // disable the box and clear its marks.
    RefreshUserList();
    UpdatePrivileges();
}

tcUser* CUsers::SelectedUser() const
{
    // The range test covers the page before Init, the state without a selection (-1) and an index
    // past the end of the users. Handlers rely on the null result to do nothing in those cases.
    if (!m_pUsers || m_nSelected < 0 || m_nSelected >= static_cast<int>(m_pUsers->m_aUsers.size()))
        return nullptr;
    return m_pUsers->m_aUsers[static_cast<size_t>(m_nSelected)];
}

void CUsers::SetDirty() { MarkUsersChanged(m_pDoc); }

// Rebuilds the rows in the order of m_aUsers, which is what keeps row number and user index equal.
// The selection is dropped, not restored.
void CUsers::RefreshUserList()
{
    m_pList->DeleteAllItems();
    for (size_t i = 0; i < m_pUsers->m_aUsers.size(); ++i)
    {
        m_pList->InsertItem(static_cast<long>(i), m_pUsers->m_aUsers[i]->m_sName);
        UpdateUserListItem(static_cast<int>(i));
    }
    // Rows and users may have moved, so the old index is forgotten before the buttons and the
    // privilege box are updated from it. When nothing was selected they already show that state.
    if (m_nSelected != -1)
    {
        m_nSelected = -1;
        OnSelectedChange();
    }
}

void CUsers::UpdateUserListItem(int n)
{
    // The index must exist among the users and in the list, so a new row has to be inserted before
    // this call. Column 0 is not written here; the callers set the name themselves.
    if (n < 0 || n >= static_cast<int>(m_pUsers->m_aUsers.size()) || n >= m_pList->GetItemCount())
        return;
    const tcUser* p = m_pUsers->m_aUsers[static_cast<size_t>(n)];
    m_pList->SetItem(n, 1, p->m_sFullname);
    m_pList->SetItem(n, 2, p->m_sDescription);
    // The status is empty for an active user; writing it also clears the text of one who was just
    // undeleted.
    m_pList->SetItem(n, 3, p->m_bDeleted ? UsersText("USER_STATUS_DELETED") : wxString());
    m_pList->SetItem(n, 4, wxString::Format(L"%u", p->m_nID));
}

void CUsers::OnListItemSelected(wxListEvent& event)
{
    m_nSelected = static_cast<int>(event.GetIndex());
    OnSelectedChange();
}

// Derives everything from m_nSelected and changes no user, so it may run twice for one selection
// without harm.
void CUsers::OnSelectedChange()
{
    const bool bSelected = m_nSelected != -1;
    m_pAdd->Enable();
    m_pEdit->Enable(bSelected);
    m_pDelete->Enable(bSelected);
    m_pPurge->Enable(bSelected);
    m_pPassword->Enable(bSelected);
    const tcUser* p = SelectedUser();
    // One button serves both directions, so its label has to follow the state of the newly
    // selected user. With no user it falls back to the delete text.
    m_pDelete->SetLabel(p && p->m_bDeleted ? UsersText("USERS_UNDELETE") : UsersText("USERS_DELETE"));
    UpdatePrivileges();
}

// n must be an existing row. The selected and focused states are set together so that keyboard
// movement starts from this row too.
void CUsers::SelectRow(int n)
{
    m_pList->SetItemState(n, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->EnsureVisible(n);
    // The toolkit's selection event may come later or not at all (the row
    // was selected already); the page follows the row now.
    m_nSelected = n;
    OnSelectedChange();
}

// Asks until the name is filled in and free and both passwords agree, or until the dialog is
// cancelled. The order of the fields matters, as the answers are read by position: 0 name, 1 full
// name, 2 description, 3 and 4 the password and its repetition.
void CUsers::OnUsersAdd(wxCommandEvent&)
{
    std::vector<tsTextInputField> aFields;
    aFields.emplace_back(UsersText("USERINFO_NAME").ToStdWstring(), std::wstring());
    aFields.emplace_back(UsersText("USERINFO_FULLNAME").ToStdWstring(), std::wstring());
    aFields.emplace_back(UsersText("USERINFO_DESCRIPTION").ToStdWstring(), std::wstring());
    aFields.emplace_back(UsersText("USERINFO_PASSWORD").ToStdWstring(), std::wstring(), true);
    aFields.emplace_back(UsersText("USERINFO_PASSCONFIRM").ToStdWstring(), std::wstring(), true);
    const wxString sIntro = UsersText("USERINFO_NEWUSER");
    const wxString sTitle = UsersText("USERINFO_TITLE");
    const std::wstring sImage = UsersImage(L"/Images/CrystalProject/32x32/actions/edit_user.png");
    for (;;)
    {
        if (!tShowTextInputDialog(this, aFields, sIntro.wc_str(), sTitle.wc_str(), sImage))
            return;
        // The answers become the starting values of the next round, so a refused entry can be
        // corrected instead of typed again.
        for (tsTextInputField& f : aFields)
            f.m_sValue = f.m_sResult;
        const bool bTaken = m_pUsers->FindUserByName(aFields[0].m_sResult.c_str()) != nullptr;
        const bool bMismatch = aFields[3].m_sResult != aFields[4].m_sResult;
        // The two checks are independent, so one round can bring up both messages. An empty name
        // brings up none; the dialog just returns.
        if (bTaken)
            UsersInform("USERINFO_NAME_TAKEN");
        if (bMismatch)
            UsersInform("USERINFO_PASS_MISMATCH");
        if (!aFields[0].m_sResult.empty() && !bTaken && !bMismatch)
            break;
        if (!UsersMayAskAgain())
            return;
    }
    // The current user is handed over as the template for the new one as long as any active user
    // exists. For the first active user there is no template and null is passed.
    tcUser* pTemplate = m_pUsers->GetNumActiveUsers() > 0 ? m_pDoc->GetCurrentUser() : nullptr;
    tcUser* pUser = m_pUsers->AddUser(aFields[0].m_sResult.c_str(), aFields[3].m_sResult.c_str(),
                                      aFields[1].m_sResult.c_str(), aFields[2].m_sResult.c_str(), pTemplate);
    if (!pUser)
        return;
    // Listeners are told before the row exists, so they can count on the user but not on the page
    // showing him.
    Evt_UserAdded.Trigger(this, pUser);
    // The new user is taken to be the last of m_aUsers, and his row gets that same index: with
    // three users before, he is user 3 and row 3.
    const int n = static_cast<int>(m_pUsers->m_aUsers.size()) - 1;
    m_pList->InsertItem(n, pUser->m_sName);
    UpdateUserListItem(n);
    SelectRow(n);
    SetDirty();
}

// Edits the three texts of the selected user; nothing is written to him until a round has been
// accepted, so cancelling leaves him as he was. The password has its own command.
void CUsers::OnUsersEdit(wxCommandEvent&)
{
    tcUser* pUser = SelectedUser();
    if (!pUser)
        return;
    std::vector<tsTextInputField> aFields;
    aFields.emplace_back(UsersText("USERINFO_NAME").ToStdWstring(), pUser->m_sName);
    aFields.emplace_back(UsersText("USERINFO_FULLNAME").ToStdWstring(), pUser->m_sFullname);
    aFields.emplace_back(UsersText("USERINFO_DESCRIPTION").ToStdWstring(), pUser->m_sDescription);
    const wxString sIntro = UsersText("USERINFO_MODIFY");
    const wxString sTitle = UsersText("USERINFO_TITLE");
    const std::wstring sImage = UsersImage(L"/Images/CrystalProject/32x32/actions/edit_user.png");
    // A log-on name must stay unique and non-empty, as when adding.
    for (;;)
    {
        if (!tShowTextInputDialog(this, aFields, sIntro.wc_str(), sTitle.wc_str(), sImage))
            return;
        for (tsTextInputField& f : aFields)
            f.m_sValue = f.m_sResult;
        // The user himself is excluded from the search, so "anna" can become "Anna", while the
        // name of a deleted user is still refused.
        const bool bTaken = NameTakenByOther(m_pUsers, aFields[0].m_sResult, pUser);
        if (bTaken)
            UsersInform("USERINFO_NAME_TAKEN");
        if (!aFields[0].m_sResult.empty() && !bTaken)
            break;
        if (!UsersMayAskAgain())
            return;
    }
    pUser->SetName(aFields[0].m_sResult.c_str());
    pUser->SetFullname(aFields[1].m_sResult.c_str());
    pUser->SetDescription(aFields[2].m_sResult.c_str());
    // UpdateUserListItem leaves out the name column, so it is set here.
    m_pList->SetItemText(m_nSelected, pUser->m_sName);
    UpdateUserListItem(m_nSelected);
    SetDirty();
}

// Flips the deleted mark and nothing else: the user stays in m_aUsers and keeps his row, so no
// index moves and a second use brings him back. Taking him out for good is the purge command's
// work.
void CUsers::OnUsersRem(wxCommandEvent&)
{
    tcUser* pUser = SelectedUser();
    if (!pUser)
        return;
    vkLog(L"OnUsersRem");
    if (!UsersConfirm(pUser->m_bDeleted ? "USER_UNDELETE_CONFIRM" : "USER_DELETE_CONFIRM"))
        return;
    pUser->m_bDeleted = !pUser->m_bDeleted;
    UpdateUserListItem(m_nSelected);
    // The affected controls are set one by one because the selection itself has not changed.
    m_pDelete->SetLabel(pUser->m_bDeleted ? UsersText("USERS_UNDELETE") : UsersText("USERS_DELETE"));
    // The marks stay: a deleted user's rights are still shown.
    m_pPrivileges->Enable(!pUser->m_bDeleted);
    m_pAll->Enable(!pUser->m_bDeleted);
    m_pNone->Enable(!pUser->m_bDeleted);
    SetDirty();
}

// Removes the user from the manager and his row from the list, then moves the selection to a
// neighbour. Any use of him as the current user has to end first, while pUser can still be
// compared.
void CUsers::OnUsersPurge(wxCommandEvent&)
{
    tcUser* pUser = SelectedUser();
    if (!pUser)
        return;
    vkLog(L"OnUsersPurge");
    if (!UsersConfirm("USER_PURGE_CONFIRM"))
        return;
    if (pUser == m_pDoc->GetCurrentUser())
    {
        // The current user can be the logged-on one, the acting one or both, so each role is
        // tested and given up by itself.
        if (m_pUsers->GetLoggedOnUser() == pUser)
            m_pUsers->Logoff(true);
        // A request user that is purged must not be left pointing at it.
        if (m_pDoc->GetActingUser() == pUser)
            m_pDoc->SetActingUser(nullptr);
    }
    // The row number is kept because m_nSelected is reset below and the neighbour is worked out
    // from it.
    const int nRow = m_nSelected;
    m_pUsers->PurgeUser(pUser);
    // The row must go together with the user; otherwise every later row would point at the wrong
    // entry of m_aUsers.
    m_pList->DeleteItem(nRow);
    m_nSelected = -1;
    UpdatePrivileges();
    SetDirty();
    const int nCount = m_pList->GetItemCount();
    // The user who moved up into the gap is selected, or the new last one when the gap was at the
    // end. With three rows, purging row 0 selects row 0 again, and purging row 2 leaves two rows
    // and selects row 1.
    if (nCount > 0)
        SelectRow(nRow < nCount ? nRow : nCount - 1);
}

// Asks for the password twice and sets it only when both entries are equal. The old one is not
// asked for or shown, and no list column depends on it.
void CUsers::OnUsersPass(wxCommandEvent&)
{
    tcUser* pUser = SelectedUser();
    if (!pUser)
        return;
    std::vector<tsTextInputField> aFields;
    aFields.emplace_back(UsersText("USERINFO_PASSWORD").ToStdWstring(), std::wstring(), true);
    aFields.emplace_back(UsersText("USERINFO_PASSCONFIRM").ToStdWstring(), std::wstring(), true);
    const wxString sTitle = UsersText("USERINFO_TITLE");
    const std::wstring sImage = UsersImage(L"/Images/CrystalProject/48x48/apps/password.png");
    for (;;)
    {
        if (!tShowTextInputDialog(this, aFields, nullptr, sTitle.wc_str(), sImage))
            return;
        for (tsTextInputField& f : aFields)
            f.m_sValue = f.m_sResult;
        if (aFields[0].m_sResult == aFields[1].m_sResult)
            break;
        UsersInform("USERINFO_PASS_MISMATCH");
        if (!UsersMayAskAgain())
            return;
    }
    pUser->SetPassword(aFields[0].m_sResult.c_str());
    SetDirty();
}

// ---- The privileges box ----

void CUsers::AddFieldPrivilegeChecklistItem(int nElementID, int nAttributeID, int nKind, const wxString& sText)
{
    m_pPrivileges->Append(sText);
    tsFieldRightItem item;
    item.nElementID = static_cast<unsigned>(nElementID);
    item.nAttributeID = static_cast<unsigned>(nAttributeID);
    item.nKind = static_cast<unsigned>(nKind);
    // The key is the row just appended, so the item has to be stored after Append. With eight
    // general privileges the first field item gets key 8.
    m_FieldItems[static_cast<int>(m_pPrivileges->GetCount()) - 1] = item;
    vkLog(L"ADD:%d,%d,%d", nElementID, nAttributeID, nKind);
}

// Copies the rights of the selected user into the box, never the other way. Check does not raise
// the check-list event, so OnPriv is not called back from here. Without a user every mark is
// cleared; for a deleted one the marks are shown but cannot be changed.
void CUsers::UpdatePrivileges()
{
    const tcUser* pUser = SelectedUser();
    const bool bEnable = pUser && !pUser->m_bDeleted;
    m_pPrivileges->Enable(bEnable);
    m_pAll->Enable(bEnable);
    m_pNone->Enable(bEnable);
    const size_t nTypes = m_pUsers->m_aPrivilegeTypes.size();
    // The second bound keeps the loop inside the control should it hold fewer rows than there are
    // privilege types.
    for (size_t i = 0; i < nTypes && i < m_pPrivileges->GetCount(); ++i)
        m_pPrivileges->Check(static_cast<unsigned>(i),
                             pUser && pUser->HasPrivilege(m_pUsers->m_aPrivilegeTypes[i].m_nID));
    for (const auto& it : m_FieldItems)
    {
        const tsFieldRightItem& item = it.second;
        vkLog(L"%d,%d,%d", static_cast<int>(item.nElementID), static_cast<int>(item.nAttributeID),
              static_cast<int>(item.nKind));
        m_pPrivileges->Check(static_cast<unsigned>(it.first),
                             pUser && pUser->HasAttrPrivileges(item.nElementID, item.nAttributeID, item.nKind));
    }
}

// Handles one changed check mark. The control has already switched the mark when the event
// arrives, so the wanted state is read from it and applied to the user.
void CUsers::OnPriv(wxCommandEvent& event)
{
    tcUser* pUser = SelectedUser();
    if (!pUser)
        return;
    const int n = event.GetInt();
    if (n < 0 || n >= static_cast<int>(m_pPrivileges->GetCount()))
        return;
    const bool bOn = m_pPrivileges->IsChecked(static_cast<unsigned>(n));
    vkLog(L"OnPrivileges(%d %s)", n, bOn ? L"ON" : L"OFF");
    const int nTypes = static_cast<int>(m_pUsers->m_aPrivilegeTypes.size());
    // Rows below nTypes are general privileges and the rest are field items. This holds only while
    // the number of privilege types is the same as when Init filled the list.
    if (n < nTypes)
    {
        const int nCode = m_pUsers->m_aPrivilegeTypes[static_cast<size_t>(n)].m_nID;
        // Nobody can take the right to manage users from himself.
        if (pUser == m_pDoc->GetCurrentUser() && nCode == PRIVILEGE_MANAGE_USERS && !bOn)
        {
            // The mark is already off in the control, so it is put back; returning here leaves
            // both the user and the document unchanged.
            m_pPrivileges->Check(static_cast<unsigned>(n), true);
            return;
        }
        if (bOn)
            pUser->SetPrivilege(nCode);
        else
            pUser->RemovePrivilege(nCode);
    }
    else
    {
        // Starts with element ID 0, which stands for no field. If the row is not in the map, the
        // test below then skips the change.
        tsFieldRightItem item;
        auto it = m_FieldItems.find(n);
        if (it != m_FieldItems.end())
            item = it->second;
        vkLog(L"CHECK:[%d],%d,%d,%d,%s", n, static_cast<int>(item.nElementID), static_cast<int>(item.nAttributeID),
              static_cast<int>(item.nKind), bOn ? L"on" : L"off");
        if (item.nElementID != 0)
        {
            if (bOn)
                pUser->SetAttrPrivileges(item.nElementID, item.nAttributeID, item.nKind);
            else
                pUser->ClearAttrPrivileges(item.nElementID, item.nAttributeID, item.nKind);
            // The packed string is brought up to date after each change of a field right, so this
            // call has to follow the set or clear.
            pUser->PackFieldPrivilegesString();
        }
    }
    SetDirty();
}

// Grants the rights in the user manager's terms and then redraws the marks from the user, so the
// box shows what he really holds instead of assuming that every row is on.
void CUsers::OnAll(wxCommandEvent&)
{
    tcUser* pUser = SelectedUser();
    if (!pUser)
        return;
    pUser->SetAllPrivileges();
    pUser->PackFieldPrivilegesString();
    UpdatePrivileges();
    SetDirty();
}

// Starts from the full set and takes away each right that has a row in the box. The result
// therefore depends on the listed rows and not on what the user held before, with one exception
// for his right to manage users.
void CUsers::OnNone(wxCommandEvent&)
{
    tcUser* pUser = SelectedUser();
    if (!pUser)
        return;
    // Has to be read before the calls below, which change the very right it asks about.
    const bool bHadManage = pUser->HasPrivilege(PRIVILEGE_MANAGE_USERS);
    pUser->SetAllPrivileges();
    for (const tsPrivilege& priv : m_pUsers->m_aPrivilegeTypes)
        pUser->RemovePrivilege(priv.m_nID);
    // As in OnPriv, the current user keeps the right to manage users, but only if he had it: this
    // button must not give it to him.
    if (pUser == m_pDoc->GetCurrentUser() && bHadManage)
        pUser->SetPrivilege(PRIVILEGE_MANAGE_USERS);
    for (const auto& it : m_FieldItems)
    {
        const tsFieldRightItem& item = it.second;
        if (item.nElementID == 0)
            continue;
        vkLog(L"NONE:%d,%d,%d", static_cast<int>(item.nElementID), static_cast<int>(item.nAttributeID),
              static_cast<int>(item.nKind));
        pUser->ClearAttrPrivileges(item.nElementID, item.nAttributeID, item.nKind);
    }
    // Packed once after the loop, when all field rights are cleared, rather than for each of them.
    pUser->PackFieldPrivilegesString();
    UpdatePrivileges();
    SetDirty();
}

// ---- CDlgUsers ----

wxBEGIN_EVENT_TABLE(CDlgUsers, wxDialog)
    EVT_CHECKBOX(ID_USERS_ENABLE, CDlgUsers::OnEnable)
    EVT_CHECKBOX(ID_USERS_ALLOW, CDlgUsers::OnAllow)
wxEND_EVENT_TABLE()

CDlgUsers::CDlgUsers(tcDocument* pDoc, wxWindow* pParent, int nWidth, int nHeight)
    : wxDialog(pParent, wxID_ANY, UsersText("USERS_TITLE"), wxDefaultPosition, wxSize(nWidth, nHeight),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    if (!pDoc)
        tAssert("DlgUsers", __LINE__, "pDoc!=NULL");
    // Paired with the leave call in the destructor, under the same name.
    tDebugContextEnter("DlgUsers");
    tSetWindowIcon(this, UsersImage(L"Images/Menu/Users.png"));
    m_pDoc = pDoc;
    m_pUsers = pDoc->GetUserManager();

    m_pEnable = new wxCheckBox(this, ID_USERS_ENABLE, UsersText("USERS_ENABLE"));
    m_pAllow = new wxCheckBox(this, ID_USERS_ALLOW, UsersText("USERS_ALLOW"));
    // The boxes are set from the manager before they can be used. Setting a value in code raises
    // no check-box event, so opening the dialog does not mark the document dirty.
    m_pEnable->SetValue(m_pUsers->m_bEnabled);
    m_pAllow->SetValue(m_pUsers->m_bAllowWithoutLogon);
    // Documents with entry check-out keep their users on the server side.
    bool bSwitches = tUserHasPrivilege(PRIVILEGE_MANAGE_USERS, pDoc);
    if (tcIO* pIO = g_App.GetCurrentIO())
        if (g_pIORegistry && (g_pIORegistry->GetIOFlags(pIO->GetDatasourceType()) & IOFLAG_NETWORK))
            bSwitches = false;
    m_pEnable->Enable(bSwitches);
    m_pAllow->Enable(bSwitches);

    m_pNotebook = new wxNotebook(this, ID_USERS_NOTEBOOK);
    m_pPage = new CUsers(m_pNotebook);
    m_pNotebook->AddPage(m_pPage, UsersText("USERS_TAB_USERS"), true);
    m_pPage->Init(pDoc);
    m_pNotebook->SetSelection(0);

    auto* pTop = new wxBoxSizer(wxVERTICAL);
    pTop->Add(m_pEnable, 0, wxALL, 2);
    pTop->Add(m_pAllow, 0, wxALL, 2);
    pTop->Add(m_pNotebook, 1, wxEXPAND | wxALL, 2);
    pTop->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 2);
    // The standard OK identifier lets wxDialog close by itself without a handler. There is no
    // cancel button, as every action has been applied by then.
    auto* pClose = new wxButton(this, wxID_OK, UsersText("DIALOG_CLOSE"));
    pClose->SetDefault();
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(pClose, 0, wxALL, 2);
    pTop->Add(pRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    SetSizer(pTop);

    const wxSize screen = wxGetDisplaySize();
    // Five sixths of the screen, held between 640 and 1200 wide and 440 and 800 high. A 1024 by
    // 768 screen gives 853 by 640; on 1920 by 1080 the results 1600 and 900 are cut to 1200 and
    // 800.
    const int nMinW = std::min(1200, std::max(640, screen.x * 5 / 6));
    const int nMinH = std::min(800, std::max(440, screen.y * 5 / 6));
    tFitToMinSize(this, static_cast<unsigned>(nMinW), static_cast<unsigned>(nMinH));
    tKeepAtLeastSizerSize(this);
    CentreOnScreen();
}

CDlgUsers::~CDlgUsers() { tDebugContextLeave("DlgUsers"); }

void CDlgUsers::SetDirty() { MarkUsersChanged(m_pDoc); }

void CDlgUsers::OnEnable(wxCommandEvent&)
{
    m_pUsers->SetEnabled(m_pEnable->GetValue());
    OnEnableChange();
}

// Runs after either way of switching, and tests the manager's state rather than the check box.
// When management is on and tracking attributes had to be created, the DTD itself has changed, so
// the structure and then the style sets are announced.
void CDlgUsers::OnEnableChange()
{
    if (m_pUsers->IsEnabled() && tCreateUserTrackingAttributesIfNotExist(m_pDoc))
    {
        SetDirty();
        tDTDStructureHasChanged(m_pDoc, false, m_pDoc->GetDTD());
        tStyleSetsChanged(m_pDoc, false, false);
    }
    // Also reached when no attribute was added or management was switched off, since the switch
    // alone is a change to the document.
    SetDirty();
}

void CDlgUsers::OnAllow(wxCommandEvent&)
{
    // The one change of the dialog that leaves the document clean.
    m_pUsers->m_bAllowWithoutLogon = m_pAllow->GetValue();
}

// Setting the box in code raises no event, so OnEnableChange is called directly. The box is set
// from what the manager reports afterwards, so the two agree even if it did not take the request.
void CDlgUsers::ForceEnableUserManagement()
{
    m_pUsers->SetEnabled(true);
    m_pEnable->SetValue(m_pUsers->IsEnabled());
    OnEnableChange();
}

// ---- The frame's two commands ----

bool tShowUserManagementDialog(tcDocument* pDoc, wxWindow* pParent, int nWidth, int nHeight)
{
    // Checked before the dialog is built, because its constructor uses both the document and the
    // user manager.
    if (!pDoc || !pDoc->GetUserManager())
        return false;
    // Without a user nobody could close the dialog.
    if (!tPromptMayShowModal())
    {
        vkLog(L"CDlgUsers: nobody to answer, not shown");
        return false;
    }
    CDlgUsers dlg(pDoc, pParent, nWidth, nHeight);
    // Returns only when the dialog is closed. The true result below says that it was shown, not
    // that anything was changed.
    dlg.ShowModal();
    return true;
}

bool tShowUserStatsDialog(tcDocument* pDoc, wxWindow* pParent, int nWidth, int nHeight)
{
    // The user manager is not tested here, unlike for the management dialog: the statistics dialog
    // is given just the document.
    if (!pDoc)
        return false;
    if (!tPromptMayShowModal())
    {
        vkLog(L"CDlgUserStats: nobody to answer, not shown");
        return false;
    }
    CDlgUserStats dlg(pParent, pDoc, wxSize(nWidth, nHeight));
    dlg.ShowModal();
    return true;
}
