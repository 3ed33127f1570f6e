#include "foundation/vkPlatformLinux.h"

#include "foundation/vkUtils.h"

#include <wx/app.h>
#include <wx/stdpaths.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::wstring tEnvFolder(const char* sName)
{
    const char* s = std::getenv(sName);
    return (s && *s) ? tFromUTF8(s) : std::wstring();
}
}

std::wstring tPlatformHomeFolder()
{
    std::wstring s = tEnvFolder("HOME");
    return s.empty() ? std::wstring(L"/tmp") : s;
}

std::wstring tPlatformLogsFolder(const std::wstring& sAppName)
{
    std::wstring s = tEnvFolder("XDG_STATE_HOME");
    if (s.empty())
        s = tPlatformHomeFolder() + L"/.local/state";
    return s + L"/" + sAppName;
}

std::wstring tPlatformDocumentsFolder()
{
    // The toolkit's standard paths need the application's traits.
    if (!wxApp::GetTraitsIfExists())
        return tPlatformHomeFolder();
    const std::wstring s = wxStandardPaths::Get().GetDocumentsDir().ToStdWstring();
    return s.empty() ? tPlatformHomeFolder() : s;
}

std::wstring tPlatformUserDataFolder(const std::wstring& sAppName)
{
    std::wstring s = tEnvFolder("XDG_DATA_HOME");
    if (s.empty())
        s = tPlatformHomeFolder() + L"/.local/share";
    return s + L"/" + sAppName;
}

std::wstring tPlatformSettingsFile(const std::wstring& sAppName)
{
    std::wstring s = tEnvFolder("XDG_CONFIG_HOME");
    if (s.empty())
        s = tPlatformHomeFolder() + L"/.config";
    return s + L"/" + sAppName + L".conf";
}

std::wstring tPlatformLogFile(const std::wstring& sAppName, const std::wstring& sExecutableName)
{
    return tPlatformLogsFolder(sAppName) + L"/" + sExecutableName + L".log";
}

std::wstring tPlatformErrorLogsFolder(const std::wstring& sAppName)
{
    return tPlatformLogsFolder(sAppName) + L"/Kelvora";
}

bool tPlatformMakePrivateFolder(const std::wstring& sPath, const std::wstring& sRoot)
{
    const std::string s8 = tToUTF8(sPath);
    const std::string sRoot8 = tToUTF8(sRoot);
    if (s8.empty() || s8[0] != '/')
        return false;
    // Each missing folder along the path, private from its first moment.
    for (size_t n = s8.find('/', 1);; n = s8.find('/', n + 1))
    {
        const std::string sPart = s8.substr(0, n);
        ::mkdir(sPart.c_str(), 0700);
        if (n == std::string::npos)
            break;
    }
    // A folder left open before (by hand, or by an older version) is closed;
    // one not ours, or a link, is left alone.
    if (sRoot8.empty() || s8.compare(0, sRoot8.size(), sRoot8) != 0 ||
        (s8.size() > sRoot8.size() && s8[sRoot8.size()] != '/'))
        return false;
    for (size_t n = sRoot8.size();; n = s8.find('/', n + 1))
    {
        const std::string sPart = s8.substr(0, n);
        struct stat st;
        if (::lstat(sPart.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077) != 0)
            ::chmod(sPart.c_str(), st.st_mode & 0700);
        if (n == std::string::npos || n >= s8.size())
            break;
    }
    struct stat st;
    return ::stat(s8.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::wstring tPlatformVendorSettingsFile(const std::wstring& sVendor, const std::wstring& sAppName)
{
    std::wstring s = tEnvFolder("XDG_CONFIG_HOME");
    if (s.empty())
        s = tPlatformHomeFolder() + L"/.config";
    return s + L"/" + sVendor + L"/" + sAppName + L".conf";
}
