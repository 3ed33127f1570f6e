#include "foundation/vkUtils.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkPrompt.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/string.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <cwchar>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>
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

namespace
{
// Starts the command with its output and errors thrown away (what an
// opener prints is no message for the user's terminal); with pOut its
// output is read into it and the command waited for. 0 when it could not
// start; else its process id (its exit status when waited for, as
// 1 + status).
pid_t SpawnQuiet(std::vector<std::string> aArgs, std::string* pOut)
{
    std::vector<char*> apArgv;
    for (std::string& s : aArgs)
        apArgv.push_back(&s[0]);
    apArgv.push_back(nullptr);
    int anPipe[2] = {-1, -1};
    if (pOut && pipe(anPipe) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (pOut)
    {
        posix_spawn_file_actions_adddup2(&actions, anPipe[1], 1);
        posix_spawn_file_actions_addclose(&actions, anPipe[0]);
        posix_spawn_file_actions_addclose(&actions, anPipe[1]);
    }
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int nSpawn = posix_spawnp(&pid, apArgv[0], &actions, nullptr, apArgv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pOut)
        close(anPipe[1]);
    if (nSpawn != 0 || pid <= 0)
    {
        if (pOut)
            close(anPipe[0]);
        return 0;
    }
    if (!pOut)
    {
        std::thread([pid] {
            int nStatus = 0;
            waitpid(pid, &nStatus, 0);
        }).detach();
        return pid;
    }
    char buf[512];
    ssize_t n = 0;
    while ((n = read(anPipe[0], buf, sizeof buf)) > 0 && pOut->size() < 4096)
        pOut->append(buf, static_cast<size_t>(n));
    close(anPipe[0]);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return 1 + (WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 255);
}

// The first line of the command's output, or empty.
std::string FirstLine(std::vector<std::string> aArgs, bool& bRan)
{
    std::string sOut;
    bRan = SpawnQuiet(std::move(aArgs), &sOut) == 1;
    const size_t n = sOut.find('\n');
    return n == std::string::npos ? sOut : sOut.substr(0, n);
}
} // namespace

bool tShellExecute(const wxString& sTarget, const wxString&)
{
    if (!tIsShellOpenTargetAllowed(sTarget))
        return false;
    std::string sArg = tToUTF8(sTarget.ToStdWstring());
    if (sArg.empty())
        return false;
    return SpawnQuiet({"xdg-open", sArg}, nullptr) > 0;
}

bool tSystemViewerExists(const wxString& sTarget)
{
    if (!tIsShellOpenTargetAllowed(sTarget))
        return false;
    const std::string sArg = tToUTF8(sTarget.ToStdWstring());
    const size_t nColon = sArg.find(':');
    const std::string sScheme = nColon == std::string::npos ? std::string() : wxString(sArg.substr(0, nColon)).Lower().ToStdString();
    std::string sType;
    bool bRan = false;
    if (!sScheme.empty() && sScheme != "file" && sArg.find('/') > nColon)
        sType = "x-scheme-handler/" + sScheme;
    else
    {
        const std::string sPath = sScheme == "file" ? sArg.substr(nColon + 1) : sArg;
        sType = FirstLine({"xdg-mime", "query", "filetype", sPath}, bRan);
        // Without the tool the opener is left to try.
        if (!bRan && sType.empty())
            return access("/usr/bin/xdg-mime", X_OK) != 0;
    }
    if (sType.empty())
        return false;
    return !FirstLine({"xdg-mime", "query", "default", sType}, bRan).empty();
}

bool tShowFileWithSystem(const std::wstring& sPath)
{
    if (tSystemViewerExists(wxString(sPath)))
        return tShellExecuteW(sPath, std::wstring());
    tPromptMessageBox(L"No program to show this file is set up on this system. The file is here:\n\n" + sPath,
                      std::wstring(), wxOK | wxICON_INFORMATION, wxOK);
    return false;
}

bool tShellExecuteW(const std::wstring& sTarget, const std::wstring& sParameters)
{
    if (sTarget.empty())
        return false;
    return tShellExecute(wxString(sTarget), wxString(sParameters));
}
