#include "foundation/vkUtils.h"

#include "foundation/vkEncoding.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/string.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <cwchar>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

void tToUTF8(const wchar_t* sText, std::string& sOut)
{
    sOut.clear();
    if (!sText || !*sText)
        return;
    // No lock: the UTF-8 encoding reads no shared table, so request and
    // worker threads convert side by side.
    tWideToUTF8(sText, static_cast<int>(std::wcslen(sText)), sOut);
}

std::string tToUTF8(const std::wstring& sText)
{
    std::string s;
    if (sText.empty())
        return s;
    tWideToUTF8(sText.c_str(), static_cast<int>(sText.size()), s);
    return s;
}

std::string tToUTF8(const wchar_t* sText)
{
    std::string s;
    tToUTF8(sText, s);
    return s;
}

std::wstring tFromUTF8(const std::string& sBytes)
{
    return tFromUTF8(sBytes.c_str());
}

std::wstring tFromUTF8(const char* sBytes)
{
    std::wstring s;
    if (!tUTF8AppendTo(sBytes, s))
        s.clear();
    return s;
}

void tFromUTF8Append(const char* sBytes, std::wstring& sOut)
{
    tUTF8AppendTo(sBytes, sOut);
}

namespace
{
int g_nOSVersion = -1;

const wchar_t* const g_asOSNames[] = {
    L"Windows NT or higher", L"Windows 2000", L"Windows XP", L"Windows XP (SP2)",
    L"Windows XP (SP3)", L"Windows Vista", L"Windows 2003", L"Windows 2008",
    L"Windows 2008 R2", L"Windows 95", L"Windows 95C", L"Windows 98",
    L"Windows 98SE", L"Windows Me", L"Windows Win32", L"Windows 7",
    L"Windows 8", L"Windows Server 2012", L"Windows 10", L"Windows NT-based",
    L"Linux", L"Apple Mac OS X",
};
const int kNumOSNames = sizeof(g_asOSNames) / sizeof(g_asOSNames[0]);
}

bool tDetermineOSVersion()
{
    // The program runs on Linux only.
    g_nOSVersion = 20;
    return true;
}

int tGetOSVersion() { return g_nOSVersion; }

std::wstring tGetOSName(int nKind)
{
    if (nKind < 0 || nKind >= kNumOSNames)
        return L"Unknown";
    return g_asOSNames[nKind];
}

bool tIsWin9X() { return g_nOSVersion >= 9 && g_nOSVersion <= 13; }

bool tIsShellOpenTargetAllowed(const wxString& sTarget)
{
    if (sTarget.empty() || sTarget[0] == '-')
        return false;
    // A scheme is a letter, then letters, digits, "+", "-" or ".", then ":".
    size_t i = 0;
    auto bAlpha = [](wxUniChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!bAlpha(sTarget[0]))
        return true;
    while (i < sTarget.length())
    {
        wxUniChar c = sTarget[i];
        if (bAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')
            ++i;
        else
            break;
    }
    if (i >= sTarget.length() || sTarget[i] != ':')
        return true;
    wxString sScheme = sTarget.Left(i).Lower();
    return sScheme == "file" || sScheme == "http" || sScheme == "https" || sScheme == "mailto";
}

bool tShellExecute(const wxString& sTarget, const wxString&)
{
    if (!tIsShellOpenTargetAllowed(sTarget))
        return false;
    // The toolkit's process start serves the main thread of a running
    // application; elsewhere the child is started and reaped directly.
    if (wxThread::IsMain() && wxTheApp)
    {
        // A failure is only answered, never shown.
        wxLogNull noLog;
        const wchar_t* apArgv[] = {L"xdg-open", sTarget.wc_str(), nullptr};
        return wxExecute(apArgv, wxEXEC_ASYNC) > 0;
    }
    std::string sArg = tToUTF8(sTarget.ToStdWstring());
    if (sArg.empty())
        return false;
    char sCommand[] = "xdg-open";
    char* apArgv[] = {sCommand, &sArg[0], nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, sCommand, nullptr, nullptr, apArgv, environ) != 0 || pid <= 0)
        return false;
    std::thread([pid] {
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
    }).detach();
    return true;
}

bool tShellExecuteW(const std::wstring& sTarget, const std::wstring& sParameters)
{
    if (sTarget.empty())
        return false;
    return tShellExecute(wxString(sTarget), wxString(sParameters));
}
