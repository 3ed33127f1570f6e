/*
 * Checks and stores user passwords, records what users are denied, and runs log-on for a list of
 * users. Passwords enter as plain text, leave tHashUserPassword as a salted hash, and are compared
 * by tUserPasswordMatches, which picks the method from the form of the stored text. Privileges are
 * kept as denials, so a user without entries may do everything. tcUserManager owns the tcUser
 * objects; m_pUser points at one of them and the remembered log-on password belongs to it, so the
 * two are reset together. Changes are made first and announced through the global events
 * afterwards.
 */
#include "model/vkUser.h"

#include "foundation/vkAssert.h"
#include "foundation/vkEncryption.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkStream.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkRuntimeLibrary.h"
#include "foundation/vkStdRegex.h"
#include "model/vkEvent.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <wx/string.h>

#include <algorithm>
#include <cstdint>

// ---------------------------------------------------------------------------
// Stored passwords
//
// New and changed passwords are stored as
//   "$pbkdf2-sha256$" iterations "$" salt (hex) "$" PBKDF2-HMAC-SHA256 (hex)
// in the same text field as the older form. The older form is the short-text
// enciphering of the password (tEncryptString, 32 cycles) under the text key
// of the process (tSetTextEncryptionKey): upper-case hex digits, so it never
// contains '$' and the prefix tells the two apart.

namespace
{
const wchar_t* const g_sHashPrefix = L"$pbkdf2-sha256$";
// Written into each new hash, so it can be changed without invalidating stored ones. It must not
// exceed g_nMaxHashIterations, or tMatchesHash would refuse the new hashes.
const int g_nHashIterations = 60000;
const int g_nMaxHashIterations = 10000000;  // bounds the work a stored text can ask for
const size_t g_nSaltBytes = 16;
// tMatchesHash accepts exactly this length, so another value would reject every hash stored so
// far.
const size_t g_nHashBytes = 32;
// Has to equal the cycle count the older stored passwords were enciphered with, because they are
// checked by enciphering again and comparing.
const unsigned g_nPasswordCycles = 32;

// The crypto functions the hashes use, loaded on first use.
struct tsCrypto
{
    // decltype takes the signatures from the OpenSSL headers, so the calls stay type-checked
    // although the functions are looked up by name at run time.
    decltype(&PKCS5_PBKDF2_HMAC) Pbkdf2 = nullptr;
    decltype(&EVP_sha256) Sha256 = nullptr;
    decltype(&CRYPTO_memcmp) Memcmp = nullptr;
    decltype(&RAND_bytes) RandBytes = nullptr;
};

// Null when the library cannot be loaded: then no password can be hashed
// or checked against a hash, and none matches.
const tsCrypto* tCrypto()
{
    return tRuntimeLibraryOnce<tsCrypto>(
        "libcrypto.so.3", L"Passwords: cannot load libcrypto.so.3", [](void* pLibrary, tsCrypto& api) {
            // One missing function makes the whole lookup fail, so callers need to test only the
            // table pointer and not its members.
            return tRuntimeFunction(pLibrary, api.Pbkdf2, "PKCS5_PBKDF2_HMAC") &&
                   tRuntimeFunction(pLibrary, api.Sha256, "EVP_sha256") &&
                   tRuntimeFunction(pLibrary, api.Memcmp, "CRYPTO_memcmp") &&
                   tRuntimeFunction(pLibrary, api.RandBytes, "RAND_bytes");
        });
}


std::wstring tToHex(const unsigned char* p, size_t n) { return tBinToHex(p, static_cast<int>(n), 0).ToStdWstring(); }

// Strict, unlike tHexToBin: a stored hash with a foreign digit matches nothing.
bool tFromHex(const std::wstring& s, std::vector<unsigned char>& out)
{
    out.clear();
    if (s.size() % 2)
        return false;
    for (size_t i = 0; i < s.size(); i += 2)
    {
        int h = tHexDigitValue(s[i]), l = tHexDigitValue(s[i + 1]);
        if (h < 0 || l < 0)
            return false;
        out.push_back(static_cast<unsigned char>(h * 16 + l));
    }
    return true;
}

// The hash input is the password as UTF-16, low byte first, whatever the width of wchar_t: "A"
// gives 41 00 and U+20AC gives AC 20 (hex). Stored hashes depend on this layout, so changing it
// would make them stop matching.
std::string tPasswordBytes(const wchar_t* sPlain)
{
    std::u16string u = tWideToUTF16(sPlain ? sPlain : L"");
    std::string s;
    for (char16_t c : u)
    {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s;
}

// True only if the library is loaded and the derivation reports 1; otherwise aOut must not be
// used. The array parameter is really a pointer, so the caller has to provide g_nHashBytes bytes.
bool tPbkdf2(const std::string& sPassword, const std::vector<unsigned char>& aSalt, int nIterations,
             unsigned char aOut[g_nHashBytes])
{
    const tsCrypto* pCrypto = tCrypto();
    return pCrypto &&
           pCrypto->Pbkdf2(sPassword.data(), static_cast<int>(sPassword.size()), aSalt.data(),
                           static_cast<int>(aSalt.size()), nIterations, pCrypto->Sha256(),
                           static_cast<int>(g_nHashBytes), aOut) == 1;
}

bool tMatchesHash(const std::wstring& sStored, const wchar_t* sPlain)
{
    // "$pbkdf2-sha256$" iterations "$" salt "$" hash
    size_t nStart = std::wcslen(g_sHashPrefix);
    size_t nA = sStored.find(L'$', nStart);
    if (nA == std::wstring::npos)
        return false;
    size_t nB = sStored.find(L'$', nA + 1);
    // At most eight digits, so the sum below stays within 99999999 and cannot overflow even a
    // 32-bit long.
    if (nB == std::wstring::npos || nA == nStart || nA - nStart > 8)
        return false;
    long nIterations = 0;
    for (size_t i = nStart; i < nA; ++i)
    {
        if (sStored[i] < L'0' || sStored[i] > L'9')
            return false;
        nIterations = nIterations * 10 + (sStored[i] - L'0');
    }
    std::vector<unsigned char> aSalt, aHash;
    // The limits are checked before any hashing starts. Salts of 1 to 64 bytes are accepted, not
    // just g_nSaltBytes. The hash runs to the end of the text, so a further '$' fails as a foreign
    // digit, and its exact size matters because the comparison below reads g_nHashBytes from it.
    if (nIterations < 1 || nIterations > g_nMaxHashIterations || !tFromHex(sStored.substr(nA + 1, nB - nA - 1), aSalt) ||
        aSalt.empty() || aSalt.size() > 64 || !tFromHex(sStored.substr(nB + 1), aHash) || aHash.size() != g_nHashBytes)
        return false;
    unsigned char aOut[g_nHashBytes];
    if (!tPbkdf2(tPasswordBytes(sPlain), aSalt, static_cast<int>(nIterations), aOut))
        return false;
    const tsCrypto* pCrypto = tCrypto();
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so the duration does not tell
    // how much of the hash agreed.
    return pCrypto && pCrypto->Memcmp(aOut, aHash.data(), g_nHashBytes) == 0;
}

std::wstring tLowerName(const std::wstring& s) { return wxString(s).Lower().ToStdWstring(); }

// tMatchPlain and tMatchStored share the tfMatch signature, which lets one user search serve both
// plain and stored passwords.
bool tMatchPlain(const std::wstring& sStored, const std::wstring& sGiven)
{
    return tUserPasswordMatches(sStored, sGiven.c_str());
}

bool tMatchStored(const std::wstring& sStored, const std::wstring& sGiven) { return sStored == sGiven; }
}

std::wstring tHashUserPassword(const wchar_t* sPlain)
{
    std::vector<unsigned char> aSalt(g_nSaltBytes);
    unsigned char aOut[g_nHashBytes];
    const tsCrypto* pCrypto = tCrypto();
    // The salt must be filled before tPbkdf2 reads it; the order of the conditions ensures that,
    // and stops at the first failure.
    if (!pCrypto || pCrypto->RandBytes(aSalt.data(), static_cast<int>(aSalt.size())) != 1 ||
        !tPbkdf2(tPasswordBytes(sPlain), aSalt, g_nHashIterations, aOut))
        return std::wstring();  // matches nothing
    return g_sHashPrefix + std::to_wstring(g_nHashIterations) + L"$" + tToHex(aSalt.data(), aSalt.size()) + L"$" +
           tToHex(aOut, g_nHashBytes);
}

// Judges by shape alone: a non-empty multiple of 16 upper-case hex digits. Nothing is deciphered,
// and the '$' of a hash rules that form out.
bool tUserPasswordIsEnciphered(const std::wstring& sStored)
{
    return !sStored.empty() && sStored.size() % 16 == 0 &&
           std::all_of(sStored.begin(), sStored.end(),
                       [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'); });
}

bool tUserPasswordMatches(const std::wstring& sStored, const wchar_t* sPlain)
{
    // A stored text shorter than the prefix simply compares unequal here and falls through to the
    // older form.
    if (sStored.compare(0, std::wcslen(g_sHashPrefix), g_sHashPrefix) == 0)
        return tMatchesHash(sStored, sPlain);
    unsigned aKey[4];
    if (sStored.empty() || sStored.size() % 16 || !tGetTextEncryptionKeyWords(aKey))
        return false;
    // The given password is enciphered and the two texts are compared; the stored one is not
    // deciphered.
    bool bMatch = sStored == tEncryptStringW(sPlain ? sPlain : L"", aKey, g_nPasswordCycles);
    std::fill(aKey, aKey + 4, 0u);
    return bMatch;
}

// ---------------------------------------------------------------------------
// tcUser

namespace
{
// A privilege ID travels in an event's pointer argument.
void* tIntData(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }
}

void tcUser::SetPassword(const wchar_t* sPlain) { m_sPassword = tHashUserPassword(sPlain); }

// An ID that was never registered as a privilege type also counts as held, since only the revoked
// list is searched.
bool tcUser::HasPrivilege(int nID) const
{
    return std::find(m_aRevoked.begin(), m_aRevoked.end(), nID) == m_aRevoked.end();
}

void tcUser::SetPrivilege(int nID)
{
    auto it = std::find(m_aRevoked.begin(), m_aRevoked.end(), nID);
    if (it == m_aRevoked.end())
        return;
    // Erasing one entry is enough, because RemovePrivilege does not add an ID that is already
    // revoked.
    m_aRevoked.erase(it);
    Evt_PrivilegesChanged.Trigger(this, tIntData(nID));
}

void tcUser::RemovePrivilege(int nID)
{
    if (!HasPrivilege(nID))
        return;
    m_aRevoked.push_back(nID);
    Evt_PrivilegesChanged.Trigger(this, tIntData(nID));
}

// Triggers the event even if nothing was revoked. m_sPackedFieldPrivileges keeps its text, so
// unpacking it later brings those denials back.
void tcUser::SetAllPrivileges()
{
    m_aRevoked.clear();
    m_FieldPrivileges.clear();
    Evt_PrivilegesChanged.Trigger(this, tIntData(-1));
}

// True only if none of the asked bits is denied: with flags 1, asking for 3 gives false and asking
// for 2 gives true. An element without an entry denies nothing.
bool tcUser::HasElemPrivileges(unsigned nElementID, unsigned nBits) const
{
    auto it = m_FieldPrivileges.find(nElementID);
    return it == m_FieldPrivileges.end() || (it->second.m_nElementFlags & nBits) == 0;
}

// Granting clears denial bits: flags 3 with nBits 1 leave 2. The lookup may create an entry with
// flags 0, which means the same as no entry. Unlike the general privileges, field privileges
// change without an event.
void tcUser::SetElemPrivileges(unsigned nElementID, unsigned nBits)
{
    m_FieldPrivileges[nElementID].m_nElementFlags &= ~nBits;
}

void tcUser::ClearElemPrivileges(unsigned nElementID, unsigned nBits)
{
    m_FieldPrivileges[nElementID].m_nElementFlags |= nBits;
}

// Looks at the attribute's own flags only; a denial on the element itself has to be asked for with
// HasElemPrivileges.
bool tcUser::HasAttrPrivileges(unsigned nElementID, unsigned nAttributeID, unsigned nBits) const
{
    auto it = m_FieldPrivileges.find(nElementID);
    if (it == m_FieldPrivileges.end())
        return true;
    auto a = it->second.m_AttrFlags.find(nAttributeID);
    return a == it->second.m_AttrFlags.end() || (a->second & nBits) == 0;
}

void tcUser::SetAttrPrivileges(unsigned nElementID, unsigned nAttributeID, unsigned nBits)
{
    m_FieldPrivileges[nElementID].m_AttrFlags[nAttributeID] &= ~nBits;
}

void tcUser::ClearAttrPrivileges(unsigned nElementID, unsigned nAttributeID, unsigned nBits)
{
    m_FieldPrivileges[nElementID].m_AttrFlags[nAttributeID] |= nBits;
}

// Only the NoEdit bit of attributes is written; element flags and other bits are left out. The
// string is a snapshot, so call this again after changing m_FieldPrivileges and before the string
// is stored or copied.
void tcUser::PackFieldPrivilegesString()
{
    std::wstring s = L"<privileges>";
    for (const auto& e : m_FieldPrivileges)
        for (const auto& a : e.second.m_AttrFlags)
            if (a.second & FIELDPRIVILEGE_NOEDIT)
                s += L"<attr>" + std::to_wstring(e.first) + L"," + std::to_wstring(a.first) + L",NoEdit</attr>";
    s += L"</privileges>";
    m_sPackedFieldPrivileges = s;
    vkLog(L"PACKED[%s]", m_sPackedFieldPrivileges.c_str());
}

void tcUser::UnpackFieldPrivilegesString()
{
    vkLog(L"UnpackFieldPrivilegesString");
    // Static, so the expression is compiled once. The search finds each attr entry wherever it
    // stands, so the enclosing privileges tags need no handling and an empty string yields no
    // matches.
    static const std::wregex s_Attr(L"<attr>([^<]+),([^<]+),([^<]+)</attr>");
    for (std::wsregex_iterator it(m_sPackedFieldPrivileges.begin(), m_sPackedFieldPrivileges.end(), s_Attr), end;
         it != end; ++it)
    {
        if ((*it)[3].str() != L"NoEdit")
            continue;
        ClearAttrPrivileges(static_cast<unsigned>(tStringToLong((*it)[1].str().c_str())),
                            static_cast<unsigned>(tStringToLong((*it)[2].str().c_str())), FIELDPRIVILEGE_NOEDIT);
    }
}

// ---------------------------------------------------------------------------
// tcUserManager

tcUserManager::~tcUserManager() { UserManagerDestroy(); }

// The privilege types are appended to the present list, so call UserManagerDestroy before
// initialising again, or they would be registered twice.
void tcUserManager::UserManagerInit()
{
    m_pUser = nullptr;
    m_bEnabled = false;
    m_bAllowWithoutLogon = true;
    m_nNextUserID = 1;
    const std::pair<int, const char*> aTypes[] = {
        {PRIVILEGE_EDIT_DTD, "PRIVILEGE_EDIT_DTD"},
        {PRIVILEGE_MANAGE_USERS, "PRIVILEGE_MANAGE_USERS"},
        {PRIVILEGE_CREATE_ENTRIES, "PRIVILEGE_CREATE_ENTRIES"},
        {PRIVILEGE_EDIT_ENTRIES, "PRIVILEGE_EDIT_ENTRIES"},
        {PRIVILEGE_DELETE_ENTRIES, "PRIVILEGE_DELETE_ENTRIES"},
        {PRIVILEGE_EXPORT, "PRIVILEGE_EXPORT"},
    };
    for (const auto& t : aTypes)
        AddPrivilegeType(t.first, g_LocEngine.FindTranslation(t.second));
}

// Every tcUser pointer handed out earlier is invalid afterwards, and no purge events announce it.
// It can run repeatedly, as it does when the destructor follows an explicit call.
void tcUserManager::UserManagerDestroy()
{
    m_pUser = nullptr;
    ForgetLogonPassword();
    for (tcUser* p : m_aUsers)
        delete p;
    m_aUsers.clear();
    m_bEnabled = false;
    m_bAllowWithoutLogon = true;
    m_nNextUserID = 1;
    m_aPrivilegeTypes.clear();
}

void tcUserManager::AddPrivilegeType(int nID, const wchar_t* sName)
{
    tsPrivilege p;
    p.m_nID = nID;
    p.m_sName = sName ? sName : L"";
    m_aPrivilegeTypes.push_back(p);
}

// The first type with the ID wins; out is left untouched if there is none.
bool tcUserManager::GetPrivilegeTypeByID(int nID, tsPrivilege& out) const
{
    for (const tsPrivilege& p : m_aPrivilegeTypes)
        if (p.m_nID == nID)
        {
            out = p;
            return true;
        }
    return false;
}

bool tcUserManager::PrivilegeExists(int nID) const
{
    tsPrivilege p;
    return GetPrivilegeTypeByID(nID, p);
}

// With m_nNextUserID 5 and users 3 and 7, the scan lifts the candidate to 8, returns it and sets
// the next ID to 9. Scanning is what accounts for loaded users, whose IDs do not advance
// m_nNextUserID.
unsigned tcUserManager::AllocUserID()
{
    unsigned nID = m_nNextUserID;
    for (const tcUser* p : m_aUsers)
        if (p->m_nID >= nID)
            nID = p->m_nID + 1;
    m_nNextUserID = nID + 1;
    return nID;
}

tcUser* tcUserManager::AddUser(const wchar_t* sName, const wchar_t* sPlainPassword, const wchar_t* sFullName,
                               const wchar_t* sDescription, tcUser* pTemplate)
{
    tcUser* p = new tcUser;
    p->SetName(sName);
    p->SetFullname(sFullName);
    p->SetDescription(sDescription);
    p->SetPassword(sPlainPassword);
    p->m_nID = AllocUserID();
    if (pTemplate)
    {
        // RemovePrivilege triggers Evt_PrivilegesChanged for each copied denial while the new user
        // is not yet in m_aUsers, so a handler cannot find it through the manager.
        for (const tsPrivilege& t : m_aPrivilegeTypes)
            if (!pTemplate->HasPrivilege(t.m_nID))
                p->RemovePrivilege(t.m_nID);
        // Copies the template's packed string, not its map. Denials changed since the last
        // PackFieldPrivilegesString on the template are therefore not carried over.
        p->m_sPackedFieldPrivileges = pTemplate->m_sPackedFieldPrivileges;
        p->UnpackFieldPrivilegesString();
    }
    m_aUsers.push_back(p);
    return p;
}

// The password must already be in stored form, since it is not hashed here. The ID is taken
// unchecked; if two users shared one, FindUserByID would return the first.
tcUser* tcUserManager::AddUserLoad(unsigned nID, const wchar_t* sName, const wchar_t* sStoredPassword,
                                   const wchar_t* sFullName, const wchar_t* sDescription)
{
    tcUser* p = new tcUser;
    p->m_nID = nID;
    p->SetName(sName);
    p->SetPasswordHashed(sStoredPassword);
    p->SetFullname(sFullName);
    p->SetDescription(sDescription);
    m_aUsers.push_back(p);
    return p;
}

unsigned tcUserManager::GetNumActiveUsers() const
{
    return static_cast<unsigned>(
        std::count_if(m_aUsers.begin(), m_aUsers.end(), [](const tcUser* p) { return !p->m_bDeleted; }));
}

tcUser* tcUserManager::GetActiveUser(unsigned n)
{
    for (tcUser* p : m_aUsers)
        if (!p->m_bDeleted && n-- == 0)
            return p;
    return nullptr;
}

tcUser* tcUserManager::FindUserByID(unsigned nID)
{
    for (tcUser* p : m_aUsers)
        if (p->m_nID == nID)
            return p;
    return nullptr;
}

tcUser* tcUserManager::FindUserByName(const wchar_t* sName)
{
    std::wstring s = tLowerName(sName ? sName : L"");
    if (s.empty())
        return nullptr;
    for (tcUser* p : m_aUsers)
        if (!p->m_sName.empty() && tLowerName(p->m_sName) == s)
            return p;
    return nullptr;
}

// Compares addresses without reading through pUser.
bool tcUserManager::UserExists(tcUser* pUser) const
{
    return pUser && std::find(m_aUsers.begin(), m_aUsers.end(), pUser) != m_aUsers.end();
}

// Handlers get the ID because the object is gone by the time the event is triggered; the ID is
// therefore read before the delete. The log-on is ended first so that m_pUser does not point at a
// destroyed user. No Evt_UserLogoff is sent for it.
void tcUserManager::PurgeUser(tcUser* pUser)
{
    auto it = std::find(m_aUsers.begin(), m_aUsers.end(), pUser);
    if (!pUser || it == m_aUsers.end())
        return;
    m_aUsers.erase(it);
    if (m_pUser == pUser)
    {
        m_pUser = nullptr;
        ForgetLogonPassword();
    }
    unsigned nID = pUser->m_nID;
    delete pUser;
    Evt_UserPurged.Trigger(this, reinterpret_cast<void*>(static_cast<uintptr_t>(nID)));
}

void tcUserManager::SetEnabled(bool bEnabled)
{
    m_bEnabled = bEnabled;
    Evt_UserManagementStatusChanged.Trigger(this, nullptr);
}

// Reports a user who is still logged on through the soft assertion, then drops that user without
// Evt_UserLogoff.
void tcUserManager::LogoffQuietly(int nLine)
{
    if (m_pUser)
    {
        tSoftAssert(false, "vkUser", nLine, "m_pUser==NULL");
        m_pUser = nullptr;
    }
}

tcUser* tcUserManager::FindLogonUser(const wchar_t* sName, const wchar_t* sGiven, tfMatch fMatch)
{
    std::wstring sLower = tLowerName(sName ? sName : L"");
    std::wstring sG = sGiven ? sGiven : L"";
    for (tcUser* p : m_aUsers)
    {
        if (p->m_bDeleted)
            continue;
        std::wstring sUser = tLowerName(p->m_sName);
        // A later user of the same name may still match.
        if (!sUser.empty() && sUser == sLower && fMatch(p->m_sPassword, sG))
            return p;
    }
    return nullptr;
}

void tcUserManager::ForgetLogonPassword()
{
    // Overwriting has to come before clear(), which only sets the length to zero and would leave
    // the characters in the buffer.
    std::fill(m_sLogonPassword.begin(), m_sLogonPassword.end(), L'\0');
    m_sLogonPassword.clear();
}

// The previous user is logged off before the search, so a failed attempt leaves nobody logged on.
bool tcUserManager::LogonWith(const wchar_t* sName, const wchar_t* sGiven, tfMatch fMatch, int nLine)
{
    LogoffQuietly(nLine);
    ForgetLogonPassword();
    tcUser* p = FindLogonUser(sName, sGiven, fMatch);
    if (!p)
        return false;
    m_pUser = p;
    Evt_UserLogon.Trigger(this, m_pUser);
    return true;
}

// sPlainPassword must not point into this manager's own GetLogonPassword() text, because LogonWith
// wipes that before comparing.
bool tcUserManager::Logon(const wchar_t* sName, const wchar_t* sPlainPassword)
{
    if (!LogonWith(sName, sPlainPassword, tMatchPlain, 448))
        return false;
    // Kept only after success, and after Evt_UserLogon: handlers of that event still find
    // GetLogonPassword() empty.
    m_sLogonPassword = sPlainPassword ? sPlainPassword : L"";
    return true;
}

bool tcUserManager::LogonHashed(const wchar_t* sName, const wchar_t* sStoredPassword)
{
    return LogonWith(sName, sStoredPassword, tMatchStored, 505);
}

tcUser* tcUserManager::Authenticate(const std::wstring& sName, const std::wstring& sPlainPassword)
{
    // The comparison stops at a zero: "ann\0x" would be ann, and a password
    // cut short there could match a shorter one.
    if (sName.find(L'\0') != std::wstring::npos || sPlainPassword.find(L'\0') != std::wstring::npos)
        return nullptr;
    return FindLogonUser(sName.c_str(), sPlainPassword.c_str(), tMatchPlain);
}

// Takes the user as given, without checking password, deleted flag or membership in m_aUsers. Null
// leaves nobody logged on, yet the event is still triggered.
void tcUserManager::ForceLogon(tcUser* pUser)
{
    LogoffQuietly(535);
    ForgetLogonPassword();
    m_pUser = pUser;
    Evt_UserLogon.Trigger(this, m_pUser);
}

bool tcUserManager::Logoff(bool bAnnounce)
{
    tSoftAssert(m_pUser != nullptr, "vkUser", 545, "m_pUser != NULL");
    // Remembered because m_pUser is cleared before the event: handlers see nobody logged on and
    // get the former user as argument, or null if there was none.
    tcUser* pWas = m_pUser;
    m_pUser = nullptr;
    ForgetLogonPassword();
    if (bAnnounce)
        Evt_UserLogoff.Trigger(this, pWas);
    return true;
}
