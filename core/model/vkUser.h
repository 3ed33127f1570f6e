// The users of a document, their privileges and log-on.
#pragma once

#include <map>
#include <string>
#include <vector>

class tcEvent;

// The users' events, in the order they are constructed. The arguments are
// (p1, p2):
// (the manager, the user): Logon, LogonHashed, ForceLogon.
extern tcEvent Evt_UserLogon;
// (the manager, the user that was logged on): Logoff with announce.
extern tcEvent Evt_UserLogoff;
// (the user, the privilege ID as an intptr_t, -1 for all): SetPrivilege and
// RemovePrivilege when the list changed, SetAllPrivileges.
extern tcEvent Evt_PrivilegesChanged;
// (the manager, null): SetEnabled.
extern tcEvent Evt_UserManagementStatusChanged;
// (the sender, the new user): triggered by the program after AddUser.
extern tcEvent Evt_UserAdded;
// (the manager, the purged user's ID as a uintptr_t): PurgeUser.
extern tcEvent Evt_UserPurged;

// Privilege IDs.
enum
{
    PRIVILEGE_EDIT_DTD = 100,
    PRIVILEGE_MANAGE_USERS = 200,
    PRIVILEGE_CREATE_ENTRIES = 300,
    PRIVILEGE_EDIT_ENTRIES = 301,
    PRIVILEGE_DELETE_ENTRIES = 302,
    PRIVILEGE_EXPORT = 400,
};

// Field-privilege bit that denies editing ("NoEdit" in the packed form).
const unsigned FIELDPRIVILEGE_NOEDIT = 1;

// One privilege type: its ID and display name.
struct tsPrivilege
{
    int m_nID = 0;
    std::wstring m_sName;
};

// tcUser is one user of a document: log-on name, stored password, revoked
// privileges and field privileges. A user holds every privilege not revoked.
class tcUser
{
public:
    // Denials of one element type and of its attributes; a set bit denies.
    struct tsFieldPrivileges
    {
        unsigned m_nElementFlags = 0;
        std::map<unsigned, unsigned> m_AttrFlags;
    };

    tcUser() = default;

    void SetName(const wchar_t* sName) { m_sName = sName ? sName : L""; }
    void SetFullname(const wchar_t* sName) { m_sFullname = sName ? sName : L""; }
    void SetDescription(const wchar_t* sText) { m_sDescription = sText ? sText : L""; }
    // Stores a new salted hash of the plain password (null counts as empty).
    void SetPassword(const wchar_t* sPlain);
    // Stores an already stored form as it is (loaders).
    void SetPasswordHashed(const wchar_t* sStored) { m_sPassword = sStored ? sStored : L""; }

    bool HasPrivilege(int nID) const;
    // Grants (takes the ID off the revoked list).
    void SetPrivilege(int nID);
    // Revokes (puts the ID on the revoked list).
    void RemovePrivilege(int nID);
    // Grants everything and clears the field privileges.
    void SetAllPrivileges();

    bool HasElemPrivileges(unsigned nElementID, unsigned nBits) const;
    void SetElemPrivileges(unsigned nElementID, unsigned nBits);
    void ClearElemPrivileges(unsigned nElementID, unsigned nBits);
    bool HasAttrPrivileges(unsigned nElementID, unsigned nAttributeID, unsigned nBits) const;
    void SetAttrPrivileges(unsigned nElementID, unsigned nAttributeID, unsigned nBits);
    void ClearAttrPrivileges(unsigned nElementID, unsigned nAttributeID, unsigned nBits);

    // "<privileges>" + "<attr>E,A,NoEdit</attr>" per denied attribute in ID
    // order + "</privileges>", into m_sPackedFieldPrivileges.
    void PackFieldPrivilegesString();
    // Adds the denials of m_sPackedFieldPrivileges; clears none.
    void UnpackFieldPrivilegesString();

    std::wstring m_sPackedFieldPrivileges;
    unsigned m_nID = 0;
    std::wstring m_sName;
    std::wstring m_sPassword;  // the stored form, never the plain text
    std::wstring m_sFullname;
    std::wstring m_sDescription;
    std::vector<int> m_aRevoked;
    std::map<unsigned, tsFieldPrivileges> m_FieldPrivileges;
    bool m_bDeleted = false;
};

// tcUserManager holds a document's users, privilege types and log-on state.
class tcUserManager
{
public:
    tcUserManager() = default;
    ~tcUserManager();
    tcUserManager(const tcUserManager&) = delete;
    tcUserManager& operator=(const tcUserManager&) = delete;

    // Resets the state and adds the six privilege types named by their texts.
    void UserManagerInit();
    // Logs off without an event, destroys every user and privilege type.
    void UserManagerDestroy();
    void AddPrivilegeType(int nID, const wchar_t* sName);
    bool GetPrivilegeTypeByID(int nID, tsPrivilege& out) const;
    bool PrivilegeExists(int nID) const;
    // A new ID above every user's ID and the next user ID.
    unsigned AllocUserID();
    // A new user; a template user's revoked privileges (registered types
    // only) and packed field privileges are copied.
    tcUser* AddUser(const wchar_t* sName, const wchar_t* sPlainPassword, const wchar_t* sFullName,
                    const wchar_t* sDescription, tcUser* pTemplate);
    // A user as loaded, with its ID and stored password.
    tcUser* AddUserLoad(unsigned nID, const wchar_t* sName, const wchar_t* sStoredPassword, const wchar_t* sFullName,
                        const wchar_t* sDescription);
    unsigned GetNumActiveUsers() const;
    tcUser* GetActiveUser(unsigned n);
    tcUser* FindUserByID(unsigned nID);
    // Ignoring case; deleted users included; null or empty finds nobody.
    tcUser* FindUserByName(const wchar_t* sName);
    bool UserExists(tcUser* pUser) const;
    void PurgeUser(tcUser* pUser);
    void SetEnabled(bool bEnabled);
    bool IsEnabled() const { return m_bEnabled; }

    // True when a non-deleted user of that name (ignoring case) has that
    // password; a user logged on before is logged off first.
    bool Logon(const wchar_t* sName, const wchar_t* sPlainPassword);
    // As Logon, comparing the stored form as it is.
    bool LogonHashed(const wchar_t* sName, const wchar_t* sStoredPassword);
    // The matching user, or null; logs nobody on. A name or password that
    // holds a zero matches nobody.
    tcUser* Authenticate(const std::wstring& sName, const std::wstring& sPlainPassword);
    void ForceLogon(tcUser* pUser);
    bool Logoff(bool bAnnounce);
    tcUser* GetLoggedOnUser() const { return m_pUser; }
    // The plain password that the logged-on user gave at this log-on, held
    // in memory only so that another document can be logged on to as the
    // same user; empty after a log-on without one (stored form, forced).
    const std::wstring& GetLogonPassword() const { return m_sLogonPassword; }

    tcUser* m_pActingUser = nullptr;
    tcUser* m_pUser = nullptr;
    std::vector<tcUser*> m_aUsers;
    bool m_bEnabled = false;
    bool m_bAllowWithoutLogon = true;
    unsigned m_nNextUserID = 1;
    std::vector<tsPrivilege> m_aPrivilegeTypes;

private:
    void ForgetLogonPassword();

    std::wstring m_sLogonPassword;
    typedef bool (*tfMatch)(const std::wstring& sStored, const std::wstring& sGiven);
    tcUser* FindLogonUser(const wchar_t* sName, const wchar_t* sGiven, tfMatch fMatch);
    // Logon and LogonHashed; nLine is the line their assertion reports.
    bool LogonWith(const wchar_t* sName, const wchar_t* sGiven, tfMatch fMatch, int nLine);
    void LogoffQuietly(int nLine);
};

// Whether a plain password matches a stored form: the salted hash that new
// passwords get, or the older enciphered form when the text key of the
// process is configured (tSetTextEncryptionKey in foundation/vkEncryption.h).
bool tUserPasswordMatches(const std::wstring& sStored, const wchar_t* sPlain);
// Whether a stored form is the older enciphered one, which only the text key
// of the process can check.
bool tUserPasswordIsEnciphered(const std::wstring& sStored);
// A new stored form of a plain password (salted, so never the same twice).
std::wstring tHashUserPassword(const wchar_t* sPlain);
