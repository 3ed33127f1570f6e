#include "foundation/vkAssert.h"

#include "foundation/vkDebug.h"
#include "foundation/vkErrorReport.h"
#include "foundation/vkGUID.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const int kMaxErrorLogs = 21;
const long long kMinFreeBytes = 400000000LL;

std::atomic<int> g_nErrorLogsSaved{0};

// The list lives from library load to unload and may be reached from exit
// hooks, so it is made on first use and never destroyed.
std::vector<tcAssertHandler*>& tHandlers()
{
    static std::vector<tcAssertHandler*>* p = new std::vector<tcAssertHandler*>;
    return *p;
}

// Widening from windows-1252, which source file names and condition texts
// are written in; bytes the code page leaves undefined keep their value.
// Self-contained rather than the encoding converters, since an assertion may
// fire inside them.
std::wstring tWidenCP1252(const char* s)
{
    static const wchar_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::wstring sOut;
    if (!s)
        return sOut;
    for (; *s; ++s)
    {
        unsigned char b = static_cast<unsigned char>(*s);
        sOut += (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : static_cast<wchar_t>(b);
    }
    return sOut;
}

std::wstring tNewReportId()
{
    _tGUID g;
    return tCreateGUID(g) ? tGUIDToString(g) : std::wstring();
}

void tNotifyHandlers(const char* sFile, int nLine, const char* sCondition, const std::wstring& sReportId)
{
    std::vector<tcAssertHandler*> aHandlers = tHandlers();
    for (tcAssertHandler* p : aHandlers)
        if (p)
            p->Notify(sFile, nLine, sCondition, sReportId.c_str());
}

bool tReadBytes(const wxString& sPath, std::string& sOut)
{
    std::ifstream f(tToUTF8(sPath.ToStdWstring()), std::ios::binary);
    if (!f)
        return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    sOut = ss.str();
    return true;
}

// The archive for the fault-report sender: the text copy (when it can be
// read) and the open trace names, written beside its final name first so
// that the sender never picks up a half-written file.
void tWriteArchive(const wxString& sZipPath, const wxString& sCopyPath, const wxString& sCopyName)
{
    const wxString sTemp = sZipPath + L".tmp";
    bool bOk = false;
    {
        wxFFileOutputStream file(sTemp);
        if (!file.IsOk())
            return;
        // It holds the log: its user's alone, as the copy.
        ::fchmod(fileno(file.GetFile()->fp()), 0600);
        wxZipOutputStream zip(file, 9, wxConvUTF8);
        const wxDateTime now = wxDateTime::Now();
        std::string sBytes;
        bool bEntries = true;
        if (tReadBytes(sCopyPath, sBytes))
            bEntries = zip.PutNextEntry(new wxZipEntry(sCopyName, now)) &&
                       zip.Write(sBytes.data(), sBytes.size()).IsOk();
        const std::string sTrace = tToUTF8(tDebugContextString()) + "\n";
        bEntries = bEntries && zip.PutNextEntry(new wxZipEntry(L"DebugContext.txt", now)) &&
                   zip.Write(sTrace.data(), sTrace.size()).IsOk();
        bOk = zip.Close() && bEntries && file.Close();
    }
    if (bOk && wxRenameFile(sTemp, sZipPath, true))
        return;
    wxRemoveFile(sTemp);
}
}

void tcErrorHandlers::RegisterAssertHandler(tcAssertHandler* pHandler)
{
    tHandlers().push_back(pHandler);
}

void tcErrorHandlers::UnregisterAssertHandler(tcAssertHandler* pHandler)
{
    auto& a = tHandlers();
    for (auto it = a.begin(); it != a.end(); ++it)
        if (*it == pHandler)
        {
            a.erase(it);
            return;
        }
}

wxString vkSaveErrorLog(wxDateTime* pTime, const wchar_t* sKind, const wchar_t* sReportId)
{
    vkLog(L"%s", tDebugContextString().c_str());
    // The toolkit's own logging is off for the call: process-wide on the main
    // thread, for this thread elsewhere (wxLog::EnableLogging decides).
    wxLogNull logOff;

    // The logs folder itself need not exist yet on this platform, so the
    // error-log folder is made with its parents.
    const wxString sFolder(tPlatformErrorLogsFolder(g_sAppName.ToStdWstring()));
    const std::wstring sLogsFolder = tPlatformLogsFolder(g_sAppName.ToStdWstring());
    // The copies hold the log: only this user may enter their folders.
    tPlatformMakePrivateFolder(sFolder.ToStdWstring(), sLogsFolder);
    const wxString sPending = tPathCombine(sFolder, L"Pending");
    tPlatformMakePrivateFolder(sPending.ToStdWstring(), sLogsFolder);
    if (!wxFileName::DirExists(sFolder))
        return wxString();

    const wxDateTime when = pTime ? *pTime : wxDateTime::Now();
    const wxString sKindText = (sKind && *sKind) ? wxString(sKind) : wxString(L"-");
    wxString sName;
    if (sReportId && *sReportId)
        sName.Printf(L"Log %04d-%02d-%02d %02dh%02d-%02d (%ls)_%ls.txt", when.GetYear(), when.GetMonth() + 1,
                     when.GetDay(), when.GetHour(), when.GetMinute(), when.GetSecond(),
                     sKindText.wc_str(), sReportId);
    else
        sName.Printf(L"Log %04d-%02d-%02d %02dh%02d-%02d (%ls).txt", when.GetYear(), when.GetMonth() + 1,
                     when.GetDay(), when.GetHour(), when.GetMinute(), when.GetSecond(), sKindText.wc_str());
    // The kind and id come from callers; they must not lead out of the folder.
    sName = wxString(tMakeValidFilenameW(sName.ToStdWstring()));

    if (g_nErrorLogsSaved.fetch_add(1) >= kMaxErrorLogs)
    {
        g_nErrorLogsSaved.fetch_sub(1);
        return wxString();
    }

    wxLongLong nFree;
    if (wxGetDiskSpace(sFolder, nullptr, &nFree) && nFree.GetValue() < kMinFreeBytes)
        return wxString();

    const wxString sCopy = tPathCombine(sFolder, sName);
    const wxString sTemp = sCopy + L".tmp";
    if (wxCopyFile(wxString(g_sLogFilename), sTemp, true) && ::chmod(sTemp.utf8_str(), 0600) == 0)
        wxRenameFile(sTemp, sCopy, true);
    else
        wxRemoveFile(sTemp);

    if (wxFileName::DirExists(sPending))
        tWriteArchive(tPathCombine(sPending, sName + L".zip"), sCopy, sName);
    return sCopy;
}

void tAssert(const char* sFile, int nLine, const char* sCondition)
{
    wxDateTime now = wxDateTime::Now();
    const std::wstring sCond = tWidenCP1252(sCondition);
    const std::wstring sFileW = tWidenCP1252(sFile);
    const std::wstring sMessage =
        tStrFormat(L"%s %s: Assert (%s) in file %s at line %d", now.Format(L"%Y-%m-%d").wc_str(),
                   now.Format(L"%H:%M:%S").wc_str(), sCond.c_str(), sFileW.c_str(), nLine);
    vkLog(L"ASSERT:[%s]", sMessage.c_str());
    vkLog(L"DEBUGDATA:[%s]", tDebugContextString().c_str());

    const std::wstring sReportId = tNewReportId();
    tNotifyHandlers(sFile, nLine, sCondition, sReportId);
    const wxString sPath = vkSaveErrorLog(&now, L"Assert", sReportId.c_str());

    const wchar_t* sTitle = g_LocEngine.FindTranslation("MESSAGETITLE_ERROR");
    const wchar_t* sAppName = tcApp::GetAppName();
    // The user is told that the program ends, before what failed.
    const wchar_t* sCrash = g_LocEngine.FindTranslation("APPLICATION_CRASH_MESSAGE");
    tSendErrorReport(std::wstring(sCrash ? sCrash : L"") + L"\n\n" + sMessage, sTitle ? sTitle : L"",
                     std::wstring(sAppName ? sAppName : L"") + L" - Assertion Error Report",
                     sPath.ToStdWstring(), true);

    // Ends without running exit hooks and static destructors: other threads
    // may still be using what they would destroy.
    std::fflush(nullptr);
    std::_Exit(-1);
}

bool tSoftAssert(bool bCondition, const char* sFile, int nLine, const char* sCondition,
                 const wchar_t* sMessage)
{
    if (bCondition)
        return false;
    wxDateTime now = wxDateTime::Now();
    const std::wstring sCond = tWidenCP1252(sCondition);
    const std::wstring sFileW = tWidenCP1252(sFile);
    const std::wstring sText =
        tStrFormat(L"%s %s: Warning: Soft assert (%s) (%s:%d) [%s]", now.Format(L"%Y-%m-%d").wc_str(),
                   now.Format(L"%H:%M:%S").wc_str(), sCond.c_str(), sFileW.c_str(), nLine,
                   sMessage ? sMessage : L"");
    vkLog(L"SOFTASSERT:[%s]", sText.c_str());
    vkLog(L"DEBUGDATA:[%s]", tDebugContextString().c_str());

    const std::wstring sReportId = tNewReportId();
    const std::string sSoft = std::string("[Soft]") + (sCondition ? sCondition : "");
    tNotifyHandlers(sFile, nLine, sSoft.c_str(), sReportId);
    vkLogVisibleWarning(L"%s", sText.c_str());
    vkSaveErrorLog(&now, L"Assert", sReportId.c_str());
    return true;
}

tcProcessMemoryInfo::tcProcessMemoryInfo()
    : m_uWorkingSetSize(0), m_uPeakWorkingSetSize(0), m_uPagefileUsage(0), m_uPeakPagefileUsage(0)
{
}

bool tcProcessMemoryInfo::CanGetMemUsageInfo() { return true; }

// Resident pages (the second number of /proc/self/statm) times the page
// size; the peak comes from the kernel's high-water mark in kilobytes.
bool tcProcessMemoryInfo::GetMemUsageInfo()
{
    FILE* pFile = std::fopen("/proc/self/statm", "r");
    if (!pFile)
        return false;
    unsigned long long uSize = 0, uResident = 0;
    const bool bRead = std::fscanf(pFile, "%llu %llu", &uSize, &uResident) == 2;
    std::fclose(pFile);
    if (!bRead)
        return false;
    const long nPage = sysconf(_SC_PAGESIZE);
    m_uWorkingSetSize = uResident * static_cast<uint64_t>(nPage > 0 ? nPage : 4096);
    m_uPagefileUsage = uSize * static_cast<uint64_t>(nPage > 0 ? nPage : 4096);
    m_uPeakWorkingSetSize = std::max(m_uPeakWorkingSetSize, m_uWorkingSetSize);
    m_uPeakPagefileUsage = std::max(m_uPeakPagefileUsage, m_uPagefileUsage);
    return true;
}
bool tInitializeWin32MemInfo() { return true; }
