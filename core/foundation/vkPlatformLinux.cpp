#include "foundation/vkPlatformLinux.h"

#include "foundation/vkUtils.h"

#include <cstdlib>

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

std::wstring tPlatformVendorSettingsFile(const std::wstring& sVendor, const std::wstring& sAppName)
{
    std::wstring s = tEnvFolder("XDG_CONFIG_HOME");
    if (s.empty())
        s = tPlatformHomeFolder() + L"/.config";
    return s + L"/" + sVendor + L"/" + sAppName + L".conf";
}
