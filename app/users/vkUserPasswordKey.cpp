/*
 * Finds, checks and loads the key for enciphered user passwords, and explains log-ons that fail
 * for want of it. tLoadUserPasswordKey takes the path from tUserPasswordKeyFile, has the file
 * checked and read by tReadUserPasswordKeyFile and hands the digits to tSetTextEncryptionKey,
 * which holds the state shared with the rest of the program. tWarnLogonNeedsPasswordKey later asks
 * for that key again, so it must run after the loading.
 */
#include "users/vkUserPasswordKey.h"

#include "foundation/vkEncryption.h"
#include "foundation/vkLog.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"

#include <wx/fileconf.h>
#include <wx/string.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const g_sKeyFileVariable = "WQTERM_USER_PASSWORD_KEY_FILE";
const wchar_t* const g_sKeyFileSetting = L"/Security/UserPasswordKeyFile";
// A key file holds one line; anything much longer is not one.
const size_t g_nMaxKeyFileBytes = 256;

void tWipe(std::string& s)
{
    // The fill must come before clear, which only sets the length to zero and would leave nothing
    // to overwrite.
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}
}

std::wstring tUserPasswordKeyFile()
{
    // A variable that is set but empty counts as not set. Its value is used as it stands, while
    // the setting below is trimmed at both ends.
    if (const char* s = std::getenv(g_sKeyFileVariable))
        if (*s)
            return wxString::FromUTF8(s).ToStdWstring();
    if (!g_pConfig)
        return std::wstring();
    return g_pConfig->Read(g_sKeyFileSetting, wxString()).Trim().Trim(false).ToStdWstring();
}

bool tReadUserPasswordKeyFile(const std::wstring& sPath, std::wstring& sHexKey, std::wstring& sError)
{
    // Emptied first, so no caller sees an old key after a failure. Each sError is the end of a
    // sentence that tLoadUserPasswordKey begins with "it", such as "it belongs to another user".
    sHexKey.clear();
    const std::string sName = wxString(sPath).utf8_string();
    struct stat st;
    if (::lstat(sName.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    {
        sError = L"is a symbolic link; name the file itself";
        return false;
    }
    // Whoever may write the folder may put another file in its place.
    const size_t nSlash = sName.rfind('/');
    // "/a/key" gives "/a", "/key" gives "/", and a bare "key" gives the current folder.
    const std::string sFolder = nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : sName.substr(0, nSlash);
    if (::stat(sFolder.c_str(), &st) == 0 &&
        ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || (st.st_uid != ::geteuid() && st.st_uid != 0)))
    {
        sError = L"is in a folder that its group or others may write, or that another user owns";
        return false;
    }
    // O_NONBLOCK keeps the call from waiting for a writer when the name is a FIFO, which the check
    // for a regular file then refuses. O_NOFOLLOW refuses a link put there after the lstat above.
    const int nFile = ::open(sName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (nFile < 0)
    {
        sError = L"cannot be read (" + wxString::FromUTF8(std::strerror(errno)).ToStdWstring() + L")";
        return false;
    }
    std::string sText;
    bool bOK = false;
    // fstat looks at the opened file itself, not at whatever the name means by now. Root is
    // accepted as owner beside the effective user.
    if (::fstat(nFile, &st) != 0 || !S_ISREG(st.st_mode))
        sError = L"is not a regular file";
    else if (st.st_uid != ::geteuid() && st.st_uid != 0)
        sError = L"belongs to another user";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        sError = L"may be written by its group or by others; make it writable by its owner only (chmod 600)";
    else if (st.st_mode & (S_IRGRP | S_IROTH))
        sError = L"may be read by its group or by others; make it readable by its owner only (chmod 600)";
    else if (static_cast<size_t>(st.st_size) > g_nMaxKeyFileBytes)
        sError = L"is too long to hold a key";
    else
    {
        // One byte more than allowed, so a file that grew after fstat shows itself: 257 bytes read
        // is over the limit of 256.
        char aBuffer[g_nMaxKeyFileBytes + 1];
        const ssize_t n = ::read(nFile, aBuffer, sizeof aBuffer);
        if (n < 0 || static_cast<size_t>(n) > g_nMaxKeyFileBytes)
            sError = L"cannot be read";
        else
        {
            sText.assign(aBuffer, static_cast<size_t>(n));
            std::memset(aBuffer, 0, sizeof aBuffer);
            bOK = true;
        }
    }
    ::close(nFile);
    if (!bOK)
        return false;
    size_t nFirst = 0, nEnd = sText.size();
    while (nFirst < nEnd && std::isspace(static_cast<unsigned char>(sText[nFirst])))
        ++nFirst;
    while (nEnd > nFirst && std::isspace(static_cast<unsigned char>(sText[nEnd - 1])))
        --nEnd;
    // 32 digits of 4 bits make 128 bits. A file of 32 digits and a line feed has 33 bytes and
    // passes, because nEnd has moved back to 32; a blank between the digits fails.
    bool bHex = nEnd - nFirst == 32;
    for (size_t i = nFirst; bHex && i < nEnd; ++i)
        bHex = std::isxdigit(static_cast<unsigned char>(sText[i])) != 0;
    if (bHex)
        sHexKey.assign(sText.begin() + static_cast<std::ptrdiff_t>(nFirst),
                       sText.begin() + static_cast<std::ptrdiff_t>(nEnd));
    else
        sError = L"does not hold a key of 32 hexadecimal digits";
    tWipe(sText);
    return bHex;
}

void tLoadUserPasswordKey()
{
    const std::wstring sPath = tUserPasswordKeyFile();
    if (sPath.empty())
    {
        vkLog(L"User-password key: none configured");
        return;
    }
    std::wstring sKey, sError;
    if (!tReadUserPasswordKeyFile(sPath, sKey, sError) || !tSetTextEncryptionKey(sKey))
    {
        tSetTextEncryptionKey(L"");
        vkLogVisibleWarning(L"The user-password key file %s is refused: it %s. No user-password key is configured, "
                            L"so users whose passwords are stored in the enciphered form cannot log on.",
                            sPath.c_str(), sError.c_str());
    }
    else
        vkLog(L"User-password key: read from %s", sPath.c_str());
    std::fill(sKey.begin(), sKey.end(), L'\0');
}

bool tWarnLogonNeedsPasswordKey(tcUserManager* pUsers, const std::wstring& sName)
{
    // With a key configured the refusal has another cause, so the caller gives its general report.
    if (!pUsers || sName.empty() || !tGetTextEncryptionKey().empty())
        return false;
    const wxString sLower = wxString(sName).Lower();
    // Names are compared in lower case and deleted users are passed over. The first match whose
    // password is enciphered ends the search.
    for (const tcUser* pUser : pUsers->m_aUsers)
        if (pUser && !pUser->m_bDeleted && !pUser->m_sName.empty() && wxString(pUser->m_sName).Lower() == sLower &&
            tUserPasswordIsEnciphered(pUser->m_sPassword))
        {
            vkLogVisibleWarning(L"Log-on of %s failed: the document keeps this user's password in the enciphered "
                                L"form, and no user-password key is configured (set %S or the setting %s to a key "
                                L"file).",
                                sName.c_str(), g_sKeyFileVariable, g_sKeyFileSetting);
            return true;
        }
    return false;
}
