/*
 * Defines the process-wide path globals and switches, and helpers that ask the file system about a
 * path or join and check paths as plain text. The file tests and the size query go through one
 * stat wrapper; the joining functions share one separator rule, written once for std::wstring and
 * once for wxString.
 */
#include "foundation/vkPaths.h"

#include "foundation/vkUtils.h"

#include <algorithm>
#include <wx/string.h>

#include <atomic>
#include <sys/stat.h>

// wxString has a non-trivial constructor; these are constructed in link
// order, before any caller can reach them through the program.
wxString g_sAppPathFull;
wxString g_sAppPath;
std::wstring g_sExecPath;
wxString g_sDataPath;
wxString g_sAppDataPath;
wxString g_sLibDataPath;
wxString g_sAppName;

bool g_bShowIDs = false;
bool g_bAdminNoUpdateTimestamps = false;
bool g_bShowDebugInfo = false;
bool g_bShowBenchmarkInfo = false;

bool tsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
int32_t tsSuperuserSettings::m_nEditEventsSuspended = 0;

namespace
{
// Atomic, so that calls from several threads are all counted.
std::atomic<uint64_t> g_uDebugBreaks{0};

// Fills st only when it returns true. Symbolic links are followed, so a link counts as its target
// and a dangling one as missing.
bool tStat(const std::wstring& sPath, struct stat& st)
{
    return !sPath.empty() && ::stat(tToUTF8(sPath).c_str(), &st) == 0;
}

bool tEndsWithSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }
}

// Whatever exists and is no folder counts, devices and pipes included.
bool tFileExists(const std::wstring& sPath)
{
    struct stat st;
    return tStat(sPath, st) && !S_ISDIR(st.st_mode);
}

bool tFolderExists(const std::wstring& sPath)
{
    struct stat st;
    return tStat(sPath, st) && S_ISDIR(st.st_mode);
}

bool tIsFolder(const std::wstring& sPath) { return tFolderExists(sPath); }
bool tIsNetworkPath(const std::wstring&) { return false; }

void tStrPathAddBackslashW(std::wstring& sPath)
{
    if (sPath.empty())
        sPath = L"./";
    else if (!tEndsWithSeparator(sPath.back()))
        sPath += L'/';
}

void tStrPathAddBackslash(wxString& sPath)
{
    if (sPath.empty())
        sPath = L"./";
    else if (!tEndsWithSeparator(static_cast<wchar_t>(sPath.Last().GetValue())))
        sPath += L'/';
}

void tStrPathAppendW(std::wstring& sPath, const wchar_t* sName)
{
    if (!sName)
        return;
    tStrPathAddBackslashW(sPath);
    sPath += sName;
}

void tStrPathAppend(wxString& sPath, const wchar_t* sName)
{
    if (!sName)
        return;
    tStrPathAddBackslash(sPath);
    sPath += sName;
}

// "data" and "x.png" give "data/x.png", and an empty folder gives "./x.png". An absolute name gets
// no special treatment: "data" and "/x" give "data//x".
std::wstring tPathCombineW(const std::wstring& sFolder, const std::wstring& sName)
{
    std::wstring s(sFolder);
    tStrPathAddBackslashW(s);
    return s + sName;
}

bool tMediaPathInFolder(const std::wstring& sFolder, const std::wstring& sName, std::wstring& sPath)
{
    sPath.clear();
    // An embedded null character would end the path early once it is passed on as a C string.
    if (sName.empty() || sName[0] == L'-' || sName.find(L'\0') != std::wstring::npos)
        return false;
    // Checks one part between slashes at a time. "a/../b" is refused at its second part, while
    // "a..b/c" passes because only a whole part equal to ".." counts.
    for (size_t i = 0; i <= sName.size();)
    {
        const size_t e = std::min(sName.find_first_of(L"/\\", i), sName.size());
        if (sName.compare(i, e - i, L"..") == 0 && e - i == 2)
            return false;
        i = e + 1;
    }
    if (sName[0] == L'/')
    {
        // The separator is added before the comparison, so that the folder "/data/doc" does not
        // accept "/data/document/x".
        std::wstring sRoot = sFolder;
        tStrPathAddBackslashW(sRoot);
        if (sFolder.empty() || sName.compare(0, sRoot.size(), sRoot) != 0)
            return false;
        sPath = sName;
        return true;
    }
    sPath = tPathCombineW(sFolder, sName);
    return true;
}

wxString tPathCombine(const wxString& sFolder, const wxString& sName)
{
    wxString s(sFolder);
    tStrPathAddBackslash(s);
    return s + sName;
}

// An empty file gives 0, which keeps it distinct from the -1 of a failure.
int64_t tGetFileSizeW(const std::wstring& sPath)
{
    struct stat st;
    if (!tStat(sPath, st) || S_ISDIR(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

// Replaces one character by one, so the length stays the same: "a/b:c" becomes "a_b_c".
std::wstring tMakeValidFilenameW(const std::wstring& sText)
{
    std::wstring s(sText);
    for (auto& c : s)
        switch (c)
        {
        case L'\\': case L'/': case L':': case L'*': case L'?':
        case L'"': case L'<': case L'>': case L'|':
            c = L'_';
            break;
        default:
            break;
        }
    return s;
}

const wchar_t* tcApp::GetAppName() { return g_sAppName.wc_str(); }

void tcDev::DebugBreak() { ++g_uDebugBreaks; }
uint64_t tcDev::GetDebugBreakCount() { return g_uDebugBreaks.load(); }
