#include "preview/vkSectionPreview.h"
#include "server/vkDocumentServer.h"
#include "server/vkServedDocument.h"
#include "statistics/vkStatsController.h"
#include "shell/KelvoniLexApp.h"

#include "shell/KelvoniLexFrm.h"
#include "shell/vkDocumentOpen.h"
#include "shell/vkEarlyDocumentRead.h"
#include "shell/vkGtkStart.h"
#include "shell/vkProcessEnd.h"
#include "shell/vkScriptTrustQuestion.h"
#include "shell/vkShellScriptBindings.h"
#include "shell/vkAppEvents.h"
#include "shell/vkBackup.h"
#include "model/vkDocument.h"
#include "io/vkIO.h"
#include "importers/ImportRules.h"
#include "services/vkAssertReports.h"
#include "services/vkServiceHooks.h"
#include "services/vkWindowList.h"

#include "shell/vkCommandLine.h"
#include "shell/vkRegistrations.h"
#include "shell/vkWindowGeometry.h"

#include "database/vkDbDriverLog.h"
#include "commands/vkController.h"
#include "compare/vkCompareEngine.h"
#include "corpus/CorpusManager.h"
#include "corpus/CorpusSearchThread.h"
#include "filters/vkSearchIndex.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkFonts.h"
#include "foundation/vkFormat.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkRunTimeData.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "gui/vkLibWindows.h"
#include "languages/vkLanguageDatabase.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkUnicode.h"
#include "languages/vkUnihan.h"
#include "io/vkIO.h"
#include "lua/vkLuaAPI.h"
#include "foundation/vkAppContext.h"
#include "model/vkEvent.h"
#include "model/vkMainThreadQueue.h"
#include "model/vkPlugins.h"
#include "settings/vkAppProperties.h"
#include "settings/vkCatalogs.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "options/vkPluginFiles.h"
#include "commands/vkStartupSettings.h"
#include "preview/vkHtmlProvider.h"
#include "scripting/vkExternalPrograms.h"
#include "scripting/vkLuaExecute.h"
#include "services/vkHTTPAccess.h"
#include "services/vkLogsFolder.h"
#include "services/vkNativeWidget.h"

#include "foundation/vkFile.h"
#include "services/vkErrorReportSender.h"
#include "services/vkSearchMatches.h"
#include "services/vkTerminationSignal.h"
#include "services/vkUsageLog.h"
#include "shell/vkVersionCheck.h"
#include "tools/vkExtensionsTools.h"
#include "users/vkUserPasswordKey.h"
#include "selftest/vkStressTestSystem.h"

#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/snglinst.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>
#include <wx/stopwatch.h>
#include <wx/sysopt.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <future>
#include <string>
#include <system_error>
#include <vector>

namespace
{
const char* const g_sBuildDate = __DATE__;
const char* const g_sBuildTime = __TIME__;

// Toolkit log messages go into the program's log, never into a dialog; in a
// batch run the messages proper also go to standard error. Those that come
// before the log file is open (the settings file is read first) wait for it.
// The toolkit calls it on the main thread only.
class tcToolkitLogToLog : public wxLog
{
public:
    explicit tcToolkitLogToLog(bool bAlsoToStandardError) : m_bAlsoToStandardError(bAlsoToStandardError) {}

    // The held messages go wherever the log's texts go now; start-up flushes
    // once the file is open.
    void Flush() override
    {
        WriteHeld();
        wxLog::Flush();
    }

protected:
    void DoLogTextAtLevel(wxLogLevel nLevel, const wxString& sMsg) override
    {
        if (m_bAlsoToStandardError && nLevel <= wxLOG_Message)
        {
            std::fprintf(stderr, "%s\n", sMsg.utf8_str().data());
            std::fflush(stderr);
        }
        if (!vkLogIsOpen())
        {
            m_aHeld.push_back(sMsg);
            return;
        }
        WriteHeld();
        vkLog(L"wx: %s", sMsg.wc_str());
    }

private:
    void WriteHeld()
    {
        for (const wxString& s : m_aHeld)
            vkLog(L"wx: %s", s.wc_str());
        m_aHeld.clear();
    }

    bool m_bAlsoToStandardError;
    std::vector<wxString> m_aHeld;
};

const char* tYesNo(bool b) { return b ? "YES" : "NO"; }

// The toolkit's own answers start shell commands (uname, several runs of
// lsb_release) that cost a tenth of a second before the first window; the
// kernel gives the same facts directly.
wxString tOSDescription()
{
    struct utsname info;
    if (uname(&info) != 0)
        return wxString();
    return wxString::Format("%s %s %s", info.sysname, info.release, info.machine);
}

// Memory available to new work: the kernel's estimate, else its free pages.
unsigned long long tFreeMemoryBytes()
{
    std::ifstream in("/proc/meminfo");
    std::string sLine;
    while (std::getline(in, sLine))
        if (sLine.rfind("MemAvailable:", 0) == 0)
            return std::strtoull(sLine.c_str() + 13, nullptr, 10) * 1024ULL;
    const long nPages = sysconf(_SC_AVPHYS_PAGES), nSize = sysconf(_SC_PAGESIZE);
    return nPages > 0 && nSize > 0 ? static_cast<unsigned long long>(nPages) * static_cast<unsigned long long>(nSize)
                                   : 0ULL;
}

void tCloseOnSignal(int nSignal);

// A start as the user meets it: when the main window is first drawn, and
// when the program then first has nothing queued; both logged once, in
// milliseconds since the start-up began.
struct tsStartSeen
{
    wxStopWatch sw;
    bool bPainted = false;
    bool bIdle = false;
};
tsStartSeen& tStartSeen()
{
    static tsStartSeen s_Seen;
    return s_Seen;
}

void tWatchFirstPaint(wxWindow* pFrame)
{
    pFrame->Bind(wxEVT_PAINT, [pFrame](wxPaintEvent& event) {
        event.Skip();
        tsStartSeen& seen = tStartSeen();
        if (seen.bPainted || event.GetEventObject() != pFrame)
            return;
        seen.bPainted = true;
        vkLog(L"<App:FirstPaint>");
        vkLog(L"InitTime[FirstPaint]:%dms", static_cast<int>(seen.sw.Time()));
    });
}

// The modal dialogs open now, innermost last. The toolkit also runs a
// signal's handler inside a modal dialog's loop; the frame the dialog sits
// on must outlive that loop, so the close waits until the last one ended.
class tcOpenModals : public wxModalDialogHook
{
public:
    // Ends every open dialog and closes the program after the last one;
    // false when none is open.
    bool CloseAfterModals(int nSignal)
    {
        if (m_apOpen.empty())
            return false;
        m_nPendingSignal = nSignal;
        for (auto it = m_apOpen.rbegin(); it != m_apOpen.rend(); ++it)
            tEnd(*it);
        return true;
    }

protected:
    int Enter(wxDialog* pDialog) override
    {
        m_apOpen.push_back(pDialog);
        // One shown while the program closes ends as soon as it runs.
        if (m_nPendingSignal)
            wxTheApp->CallAfter([this, pDialog] {
                if (std::find(m_apOpen.begin(), m_apOpen.end(), pDialog) != m_apOpen.end())
                    tEnd(pDialog);
            });
        return wxID_NONE;
    }
    void Exit(wxDialog* pDialog) override
    {
        m_apOpen.erase(std::remove(m_apOpen.begin(), m_apOpen.end(), pDialog), m_apOpen.end());
        if (m_apOpen.empty() && m_nPendingSignal)
        {
            const int nSignal = m_nPendingSignal;
            m_nPendingSignal = 0;
            // After the code that showed the dialog has gone on and returned.
            wxTheApp->CallAfter([nSignal] { tCloseOnSignal(nSignal); });
        }
    }

private:
    // A dialog of the toolkit's own loop ends it; a native one ends its
    // loop when it is hidden.
    static void tEnd(wxDialog* pDialog)
    {
        if (pDialog->IsModal())
            pDialog->EndModal(wxID_CANCEL);
        else
            pDialog->Hide();
    }

    std::vector<wxDialog*> m_apOpen;
    int m_nPendingSignal = 0;
};

tcOpenModals& tOpenModals()
{
    static tcOpenModals hook;
    return hook;
}

// The system ends the program (a log-out, a shut-down): the document's
// unsaved changes go into a recovery copy, the automatic backup, which the
// next start offers. The document itself stays as it was saved.
void tKeepUnsavedOnSignal(int nSignal)
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    CFrameWindow* pFrame = tFrameWindow();
    if (!pDoc || !pDoc->IsDirty() || !pFrame)
        return;
    // The window's close that follows cannot be refused.
    pFrame->NoteUnsavedKeptForEnd();
    std::wstring sCopy;
    std::wstring sWhy;
    if (!pFrame->KeepUnsavedForNextStart(sCopy, sWhy) && sCopy.empty())
    {
        vkLogError(L"Signal %d: the unsaved changes could not be written to a recovery copy", nSignal);
        return;
    }
    if (!sWhy.empty())
        vkLogError(L"Signal %d: the recovery copy %s could not be noted for the next start", nSignal,
                   sCopy.c_str());
    tcIO* pIO = g_App.GetCurrentIO();
    const std::wstring sDocument = pIO ? pIO->GetDatasource().ToStdWstring() : std::wstring();
    vkLog(L"Signal %d: the unsaved changes of %s were written to the recovery copy %s", nSignal,
          tMaskDocumentName(sDocument).c_str(), sCopy.c_str());
}

// Looks again for the end of a running script. A timer, not a queued call:
// the event loop a script runs handles queued calls inside the script.
void tCloseAfterScript(int nSignal)
{
    class tcRetry : public wxTimer
    {
    public:
        int m_nSignal = 0;
        void Notify() override { tCloseOnSignal(m_nSignal); }
    };
    // Never destroyed: it may fire after the frame is gone.
    static tcRetry* s_pRetry = new tcRetry;
    if (!s_pRetry->m_nSignal)
        vkLog(L"Signal %d: closing once the script has returned", nSignal);
    s_pRetry->m_nSignal = nSignal;
    if (!s_pRetry->IsRunning())
        s_pRetry->StartOnce(50);
}

// SIGTERM, SIGHUP and SIGINT end the program as a close of its window does,
// but nobody is asked anything: unsaved changes go into a recovery copy, the
// document's source releases its check-outs and logs its user off as it
// closes. The toolkit calls this from its event loop, not from the signal
// handler.
void tCloseOnSignal(int nSignal)
{
    tPromptSetNoUserInteraction(true);
    if (tOpenModals().CloseAfterModals(nSignal))
    {
        vkLog(L"Signal %d: ending the open dialogs first", nSignal);
        return;
    }
    if (tHTMLScriptRunning())
    {
        vkLog(L"Signal %d: closing once the page's script has ended", nSignal);
        tAfterHTMLScripts([nSignal] { tCloseOnSignal(nSignal); });
        return;
    }
    // A dialog the load asked in has ended, or a save's progress turned the
    // loop, but the work goes on with the window; it closes once the work
    // has returned.
    if (tDocumentWorkRunning())
    {
        vkLog(L"Signal %d: after the document's load, save or export", nSignal);
        tAfterDocumentWork([nSignal] { tCloseOnSignal(nSignal); });
        return;
    }
    // A script's idle loop or progress turns the event loop too; its end is
    // not announced, so it is looked for again shortly.
    if (tLuaScriptRunning())
    {
        tCloseAfterScript(nSignal);
        return;
    }
    vkLog(L"Signal %d: closing", nSignal);
    tKeepUnsavedOnSignal(nSignal);
    // Nothing is saved, so nothing this program holds stays held.
    if (tcIO* pIO = g_App.GetCurrentIO())
        if (!pIO->ReleaseAllCheckouts())
            vkLog(L"Signal %d: the check-outs could not be given back", nSignal);
    CFrameWindow* pFrame = tFrameWindow();
    if (pFrame && !wxTheApp->IsScheduledForDestruction(pFrame))
        pFrame->Close(true);
    else
        wxTheApp->ExitMainLoop();
    // The window goes at the next idle time; an idle program with no timer
    // left would otherwise sleep on and never get there.
    wxWakeUpIdle();
}

// What an earlier run kept: the copy the system's ending of it wrote, and
// the copy a run that did not end normally kept of its unsaved changes. That
// a run did not end normally is said once, with what it kept. Without a user
// the questions are only logged, and all is offered again at a start that
// has one.
void tOfferRecoveryCopies(CFrameWindow* pFrame, const std::vector<tsEndedRun>& aEnded)
{
    const std::vector<tsRecoveryCopy> aCopies = tRecoveryCopiesToOffer();
    if (aCopies.empty() && aEnded.empty())
        return;
    const bool bUser = !tPromptNoUserInteraction() && !tApp()->GetNoUserInteraction();
    const std::wstring sTitle = tLocText("RECOVERY_COPY_TITLE");
    bool bOpened = false;
    auto offer = [&](const std::wstring& sLead, const std::wstring& sDocument, const std::wstring& sCopy) {
        vkLog(L"Recovery copy offered: %s", sCopy.c_str());
        const std::wstring sText = sLead + L"\n\n" + tMaskDocumentName(sDocument) + L"\n" + sCopy + L"\n\n" +
                                   tLocText("RECOVERY_COPY_OPEN_QUESTION");
        vkLog(L"Recovery question: %s", sText.c_str());
        if (tPromptMessageBox(sText, sTitle, wxYES_NO | wxICON_QUESTION, wxNO) == wxYES && pFrame)
        {
            std::wstring sName = sCopy;
            pFrame->OpenDocument(sName, false, true);
            bOpened = true;
        }
    };
    if (!aEnded.empty() && !bUser)
        vkLog(L"Earlier runs ended abnormally: %d (said at a start with a user)", static_cast<int>(aEnded.size()));
    else if (!aEnded.empty())
    {
        vkLog(L"Earlier runs ended abnormally: %d", static_cast<int>(aEnded.size()));
        const std::wstring sEnded = tLocText("ABNORMAL_END_NOTICE");
        bool bSaid = false;
        for (const tsEndedRun& run : aEnded)
        {
            if (run.sCopy.empty() || bOpened)
                continue;
            // Said with the first question only.
            offer((bSaid ? std::wstring() : sEnded + L"\n\n") + tLocText("ABNORMAL_END_COPY"), run.sDocument,
                  run.sCopy);
            bSaid = true;
        }
        if (!bSaid && !bOpened)
            tPromptMessageBox(sEnded + L"\n\n" + tLocText("ABNORMAL_END_NOTHING_KEPT"), tLocText("MESSAGETITLE_INFO"),
                              wxOK | wxICON_INFORMATION, wxOK);
    }
    for (const tsRecoveryCopy& copy : aCopies)
    {
        if (bOpened)
            break;
        offer(tLocText("RECOVERY_COPY_OFFER"), copy.sDocument, copy.sCopy);
    }
    if (bUser)
    {
        tForgetRecoveryCopies();
        tForgetEndedRuns(aEnded);
    }
}

// Opens the usage log (asking once whether the user takes part) and writes
// what this run is.
void tStartUsageLog()
{
    const std::wstring sFolder = tPlatformLogsFolder(g_sAppName.ToStdWstring());
    tPlatformMakePrivateFolder(sFolder, sFolder);
    const std::wstring sPath =
        sFolder + L"/" + wxFileName(g_sAppPathFull).GetFullName().ToStdWstring() + L"-Usage.log";
    vkLog(L"<App:ImprovementProgram:Init:%s>", sPath.c_str());
    tcImprovementProgram* pUsage = tGetUsageLog();
    pUsage->Init(g_sVendorName, L"Common", sPath);
    vkLog(L"<App:ImprovementProgram:DT>");
    const wxDateTime now = wxDateTime::Now();
    const std::pair<const char*, wxString> aInfo[] = {
        {"App", wxTheApp->GetAppName()},
        {"AppVersion", wxString(g_sVersionText)},
        {"Date", now.FormatISODate()},
        {"Time", now.FormatISOTime()},
        {"OS", wxString(tGetOSName(tGetOSVersion()))},
    };
    for (const auto& info : aInfo)
        pUsage->Log((std::string("info,") + info.first + "," + info.second.utf8_string()).c_str());
    vkLog(L"ImprovementProgram: %s", pUsage->IsParticipating() ? L"On" : L"Off");
}

// The lines that say in which build, on which machine and with which folders
// this run started.
void tLogBanner()
{
    const std::string sRule(49, '-');
    tcLog::LogStr(sRule, true);
    const wxDateTime now = wxDateTime::Now();
    vkLog(L"DATETIME        : %s %s", now.FormatISODate().wc_str(), now.FormatISOTime().wc_str());
    vkLog(L"App path (full) : %s", g_sAppPathFull.wc_str());
    vkLog(L"App version     : %s", g_sVersionText);
    vkLog(L"App major version: %d", g_nMajorVersion);
    tcLog::LogStr(std::string("DOM version     : 2"), true);
    vkLog(L"Operating System: %s", tGetOSName(tGetOSVersion()).c_str());
    const char* sLocale = std::setlocale(LC_ALL, nullptr);
    vkLog(L"Locale          : %s", vkFromUTF8(sLocale ? sLocale : "").wc_str());
    vkLog(L"Build date/time : %S %S", g_sBuildDate, g_sBuildTime);
    vkLog(L"Log level       : %d", 1);
    vkLog(L"AppPathFull: %s", g_sAppPathFull.wc_str());
    vkLog(L"AppPath    : %s", g_sAppPath.wc_str());
    vkLog(L"LogFilename: %s", g_sLogFilename.c_str());
    vkLog(L"LibDataPath: %s", g_sLibDataPath.wc_str());
    vkLog(L"DataPath   : %s", g_sDataPath.wc_str());
    vkLog(L"AppDataPath: %s", g_sAppDataPath.wc_str());
    tcLog::LogStr(std::string("ExecPath   :"), true);
    tcLog::LogStr(g_sExecPath, true);
    vkLog(L"Cores/CPUs      : %d", wxThread::GetCPUCount());
    vkLog(L"64-bit          : %S", tYesNo(sizeof(void*) == 8));
    const unsigned nOne = 1;
    vkLog(L"Little-endian   : %S", tYesNo(*reinterpret_cast<const unsigned char*>(&nOne) == 1));
    vkLog(L"Size(wchar_t)   : %d", static_cast<int>(sizeof(wchar_t)));
    vkLog(L"Size(wchar_t)    : %d", static_cast<int>(sizeof(wchar_t)));
    tcLog::LogStr(std::string("size:pointer       : 64-bit"), true);
    vkLog(L"size:size_t      : %d", static_cast<int>(sizeof(size_t)));
    vkLog(L"size:int         : %d", static_cast<int>(sizeof(int)));
    vkLog(L"size:long        : %d", static_cast<int>(sizeof(long)));
    vkLog(L"size:long long   : %d", static_cast<int>(sizeof(long long)));
    vkLog(L"size:short       : %d", static_cast<int>(sizeof(short)));
    vkLog(L"OS description  : %s", tOSDescription().wc_str());
    vkLog(L"Free memory     : %s", tCommafyInt(tFreeMemoryBytes()).wc_str());
    wxDiskspaceSize_t nTotal = 0, nDiskFree = 0;
    if (wxGetDiskSpace(g_sAppPath, &nTotal, &nDiskFree) && nTotal > 0)
    {
        vkLog(L"Disk free       : %s", tCommafyInt(static_cast<unsigned long long>(nDiskFree.GetValue())).wc_str());
        vkLog(L"Disk total      : %s", tCommafyInt(static_cast<unsigned long long>(nTotal.GetValue())).wc_str());
    }
    vkLog(L"InitializeWin32MemInfo:%S (if this did not succeed it is nothing to worry about)",
          tInitializeWin32MemInfo() ? "SUCCEEDED" : "FAILED");
    tcProcessMemoryInfo mem;
    if (mem.GetMemUsageInfo())
    {
        vkLog(L"MEMINFO:WorkingSetSize=%s", tCommafyIntC(mem.m_uWorkingSetSize).c_str());
        vkLog(L"MEMINFO:PeakWorkingSetSize=%s", tCommafyIntC(mem.m_uPeakWorkingSetSize).c_str());
        vkLog(L"MEMINFO:PagefileUsage=%s", tCommafyIntC(mem.m_uPagefileUsage).c_str());
        vkLog(L"MEMINFO:PeakPagefileUsage=%s", tCommafyIntC(mem.m_uPeakPagefileUsage).c_str());
    }
    // The stress-test system is set up later, so it reads disabled here.
    vkLog(L"MONKEYS         : %s", L"Compiled,Disabled");
    tcLog::LogStr(sRule, true);
}

// Resets and resumes the step watch; the caller logs the time afterwards.
void tRestart(wxStopWatch& sw) { sw.Start(0); }

void tLogTime(const wchar_t* sFormat, wxStopWatch& sw) { vkLog(sFormat, static_cast<int>(sw.Time())); }

// The program's own folders under the home (its documents, their backups)
// are the user's alone, also when an older run made them open to others.
void tMakeFolder(const wxString& sFolder)
{
    tPlatformMakePrivateFolder(sFolder.ToStdWstring(), sFolder.ToStdWstring());
}
}

wxLog* tCreateToolkitLogTarget(bool bAlsoToStandardError) { return new tcToolkitLogToLog(bAlsoToStandardError); }

void tLoadInterfaceCatalogues(const wxString& sProgramFolder, const wxString& sChosen)
{
    g_LocEngine.LoadLocStrings((sProgramFolder + L"English.lang").wc_str(), true, true);
    if (sChosen.empty() || sChosen.CmpNoCase(L"English") == 0)
        return;
    const wxString sPath = wxFileExists(sChosen) ? sChosen : sProgramFolder + sChosen + L".lang";
    g_LocEngine.LoadLocStrings(sPath.wc_str(), false, false);
}

KelvoniLexApp::KelvoniLexApp()
{
    tcDebugContext ctx(L"App::App");
    wxHandleFatalExceptions(true);
    tLogTheEndByTerminate();
    g_pConfig = nullptr;
    // Debian has no locale named "UTF-8"; formatting never changes this.
    std::setlocale(LC_CTYPE, "C.UTF-8");
}

namespace
{
bool g_bHadNoDisplay = false;

// Keeps what the toolkit says while it starts: its own complaint about a
// missing display gives way to the program's one line.
class tcToolkitStartLog : public wxLog
{
public:
    std::vector<wxString> m_aMessages;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& sMsg) override { m_aMessages.push_back(sMsg); }
};
}

bool KelvoniLexApp::HadNoDisplay() { return g_bHadNoDisplay; }

bool KelvoniLexApp::Initialize(int& argc, wxChar** argv)
{
    wxStopWatch sw;
    tcToolkitStartLog startLog;
    wxLog* pBefore = wxLog::SetActiveTarget(&startLog);
    const bool bStarted = wxApp::Initialize(argc, argv);
    wxLog::SetActiveTarget(pBefore);
    if (!bStarted)
    {
        g_bHadNoDisplay = true;
        std::fprintf(stderr, "%ls: no display could be opened (DISPLAY is unset or unreachable); run it on a "
                             "desktop or under a virtual display, for example: xvfb-run -a %ls ...\n",
                     g_sEditionName, g_sEditionName);
        std::fflush(stderr);
        return false;
    }
    for (const wxString& sMsg : startLog.m_aMessages)
        std::fprintf(stderr, "%s\n", sMsg.utf8_str().data());
    m_nToolkitStartMs = static_cast<int>(sw.Time());
    // GTK has read it; the programs this one starts get the user's setting.
    tGtkForgetGLSetting();
    return bStarted;
}

bool KelvoniLexApp::OnInit()
{
    // 1
    wxStopWatch swTotal;
    tStartSeen().sw.Start();
    wxStopWatch sw;
    tcDebugContext ctx(L"App_OnInit");
    // Before the settings file is read: a message about it must not wait in
    // a dialog. The toolkit's start dropped any target set before it.
    delete wxLog::SetActiveTarget(tCreateToolkitLogTarget(vkLogInBatchRun()));
    // The library shows its dialogs, progress and log windows through these.
    tInstallLibraryWindows();

    // 2
    SetVendorName(g_sVendorName);
    const std::wstring sAppName = g_sEditionName;
    if (sAppName.empty())
        tAssert("KelvoniLexApp", __LINE__, "!sAppName.empty()");
    SetAppName(sAppName);
    tApp()->SetAppName(sAppName);

    // 3: the edition's settings file in the XDG config folder.
    tCreateSettingsFile(tPlatformSettingsFile(sAppName));
    if (!g_pConfig)
        tAssert("KelvoniLexApp", __LINE__, "g_pConfig!=NULL");

    // The driver-log switch changes the environment: done here, while no
    // other thread of the program can be reading it.
    tDbKeepDriverLogsOff();

    // 4
    wxSystemOptions::SetOption(L"mac.listctrl.always_use_generic", 1);

    // 5-7, 9: the data lies beside the executable.
    g_sAppPathFull = wxStandardPaths::Get().GetExecutablePath();
    g_sAppPath = g_sAppPathFull.BeforeLast(L'/') + L"/";
    g_sExecPath = g_sAppPath.ToStdWstring();

    // 8: the log folder follows the platform (XDG state folder); logs and
    // reports name documents and users, so only this user may enter it.
    const wxString sExeName = wxFileName(g_sAppPathFull).GetFullName();
    const wxString sLogPath = tPlatformLogFile(sAppName, sExeName.ToStdWstring());
    const std::wstring sLogsFolder = tPlatformLogsFolder(sAppName);
    tPlatformMakePrivateFolder(sLogsFolder, sLogsFolder);

    // 10
    g_sDataPath = g_sAppPath;
    g_sAppDataPath = tPathCombine(g_sDataPath, sAppName);
    g_sLibDataPath = g_sDataPath;

    // 11, 12
    tInitEventGroups();
    g_sLogFilename = sLogPath.ToStdWstring();
    vkLogInit(g_sLogFilename.c_str());
    // The toolkit's messages so far (the settings file's among them) reach
    // the file now.
    wxLog::FlushActive();

    // 13
    tLoadAppProperties(*tGetAppProperties(), tPathCombine(g_sDataPath, L"AppConfig.txt").ToStdWstring());

    // 14: registered for the life of the process, never deleted.
    tcErrorHandlers::RegisterAssertHandler(new tcAssertHandlerApp());

    // 15
    tSetupDefaultEncoding();
    tDetermineOSVersion();

    // 16: every argument first, then the banner.
    std::vector<wxString> aArgs;
    for (int i = 0; i < argc; ++i)
    {
        aArgs.push_back(argv[i]);
        // A document name may carry a password; the log never does.
        vkLog(L"argv[%d]=%s", i, tMaskDocumentName(aArgs.back().ToStdWstring()).c_str());
    }
    tLogBanner();
    vkLog(L"InitTime[ToolkitStart]:%dms", m_nToolkitStartMs);
    // Before any document can be opened, and after the log exists.
    tLoadUserPasswordKey();

    // 17
    const wxString sLockName = tGetAppProperties()->GetString(L"", L"BlockInstaller", wxString());
    if (!sLockName.empty())
    {
        wxLogNull noLog;
        m_pInstallerLock = std::make_unique<wxSingleInstanceChecker>(sLockName);
    }

    // 34, begun here: the language registry's tables are read on a worker
    // while the rest of the start-up runs up to the frame. Nothing before the
    // frame reads them, and everything after finds them complete.
    tRestart(sw);
    const std::wstring sLanguageRegistry = tPathCombine(g_sLibDataPath, L"LanguageRegistry").ToStdWstring();
    std::future<void> languageTables;
    try
    {
        languageTables =
            std::async(std::launch::async, [sLanguageRegistry] { tcLanguageDatabase::Init(sLanguageRegistry); });
    }
    catch (const std::system_error&)
    {
        // Without a thread they are read here.
    }
    tLogTime(L"InitTime[LangDB]:%dms", sw);

    // 18: the program's catalogues lie in "<edition>/Languages/" of the data
    // folder where that exists, else beside the program.
    const wxString sEditionCatalogs = g_sAppDataPath + L"/Languages/";
    g_sCatalogFolder = wxDirExists(sEditionCatalogs) ? sEditionCatalogs : g_sDataPath;
    if (g_sCatalogFolderUser.empty())
    {
        const wxString sDocuments = tGetUserDocumentsFolder();
        if (!sDocuments.empty())
        {
            wxFileName user = wxFileName::DirName(sDocuments);
            user.AppendDir(sAppName);
            user.AppendDir(L"LocalisationCatalogs");
            g_sCatalogFolderUser = user.GetPath(wxPATH_GET_SEPARATOR);
            tMakeFolder(g_sCatalogFolderUser);
        }
    }
    vkLog(L"CatalogFolderUser:%s", g_sCatalogFolderUser.wc_str());
    tLocalisationInit();
    tLocalisationLoadSettings();
    tLoadInterfaceCatalogues(g_sCatalogFolder, g_sCatalogFile);

    // 19
    {
        const wchar_t* s = g_LocEngine.FindTranslation("APPLICATION_NAME");
        g_sAppName = (s && wcscmp(s, L"APPLICATION_NAME") != 0) ? wxString(s) : wxString();
    }

    // 20
    tInitWebLayoutEngineSelection();

    // 21
    const wxString sDocFolder = GetDefaultAppDocumentsFolder();
    if (!sDocFolder.empty())
    {
        tMakeFolder(sDocFolder);
        tMakeFolder(tPathCombine(sDocFolder, L"Backups"));
    }

    // 22
    if (!tCURLInit())
        vkLog(L">>> tCURLInit failed");

    // 23
    vkLog(L"PowerStatus init check");
    g_PowerStatus.CheckSystemPowerStatus();
    tcOptions* pOptions = tGetOptions();
    pOptions->AddProperty(tTYPE_BOOL, L"/App", L"ForceLowPowerMode", L"OFF", L"Force lowpower mode always?");
    const bool bForceLowPower = pOptions->GetBool(L"/App", L"ForceLowPowerMode", false);
    pOptions->AddProperty(tTYPE_INTEGER, L"/App", L"MaxLogBytes", std::to_wstring(kLogDefaultMaxBytes).c_str(),
                          L"Size in bytes at which the program's log file is renamed with a number (three older "
                          L"files are kept) and begun afresh; 0 never does");
    vkLogSetMaxBytes(pOptions->GetInt(L"/App", L"MaxLogBytes", static_cast<unsigned>(kLogDefaultMaxBytes)));
    vkLog(L"PowerStatus init check done");

    // 24
    const tsCommandLine cmd = tParseCommandLine(aArgs, tIsStressTestBuild());
    const auto tApplyServerSettings = [&cmd] {
        for (const wxString& sSetting : cmd.aServerSettings)
            tParseCommandLineServerSetting(sSetting.ToStdWstring());
    };
    tApplyServerSettings();
    if (cmd.bNoUserInteraction)
    {
        tApp()->SetNoUserInteraction(true);
        tPromptSetNoUserInteraction(true);
    }
    // Nobody looks at the window of a run that closes itself: its web views
    // are made only for what needs a page.
    if (cmd.bAutoExit)
        tSetWebViewsOnDemandOnly(true);

    // 25
    {
        auto it = cmd.mapSwitches.find("lowpower");
        if ((it != cmd.mapSwitches.end() && it->second == "true") || bForceLowPower || g_PowerStatus.m_bOnBattery ||
            g_PowerStatus.m_bLowBattery)
            g_bLowPowerMode = true;
    }

    // 26
    pOptions->AddProperty(tTYPE_BOOL, L"/App", L"DeveloperTools", L"0",
                          L"Enable mostly internal-use developer options, such as GUID generator [Restart of "
                          L"application may be required]");
    pOptions->AddProperty(tTYPE_BOOL, L"/App", L"Experimental", L"0",
                          L"Enable limited in-development functionality that may still be unstable (USE WITH "
                          L"CAUTION! MAKE BACKUPS); such functionality will be labelled as experimental where it "
                          L"appears [Restart of application may be required]");

    // 27, 28
    wxInitAllImageHandlers();
    pOptions->AddProperty(tTYPE_BOOL, L"/App", L"NoSplash", L"0",
                          L"If on, disables displaying of the splash screen on application startup");
    const bool bNoSplash = pOptions->GetBool(L"/App", L"NoSplash", false);
    tCompareMergeAddPreferences(pOptions);

    // 29
    wxString sDocument = cmd.sDocument;
    wxYield();
    if (!m_sPendingOpenFile.empty())
        sDocument = m_sPendingOpenFile;

    // 30
    vkLog(L"A");
    if (cmd.sDocument.empty() && !bNoSplash && cmd.aTools.empty())
    {
        const wxString sSplash = g_sAppDataPath + L"/Images/Splash.png";
        wxBitmap bitmap;
        if (wxFileExists(sSplash) && bitmap.LoadFile(sSplash, wxBITMAP_TYPE_PNG))
        {
            // It closes itself through its own timer.
            new wxSplashScreen(bitmap, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT,
                               tIsRunningOutsideAppBundle() ? 50 : 350, nullptr, wxID_ANY, wxDefaultPosition,
                               wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP);
            vkLog(L"B");
            vkLog(L"C");
        }
    }
    vkLog(L"D");

    // 32
    {
        const std::wstring sCharDB = tPathCombine(g_sLibDataPath, L"CharacterDatabase").ToStdWstring();
        tRestart(sw);
        LoadUnihanDB(sCharDB);
        tLogTime(L"InitTime[LoadUnihanDB]:%dms", sw);
        tRestart(sw);
        g_UnicodeDB.LoadUnicodeBlocks(sCharDB);
        tLogTime(L"InitTime[LoadUnicodeBlocks]:%dms", sw);
        tRestart(sw);
        g_UnicodeDB.LoadUnicodeDB(sCharDB);
        tLogTime(L"InitTime[LoadUnicodeDB]:%dms", sw);
    }

    // 36, ahead of 31 and 33-35: the registries and the character
    // databases are all the early read needs, and the tools, converters and
    // fonts are then looked up while it runs.
    Register_SortPlugins();
    tRegisterIOTypes();
    // 50, begun here: the document named on the command line is read on a
    // worker while the steps up to the frame run; its open takes it over.
    tStartEarlyDocumentRead(sDocument.ToStdWstring());

    // 31: the external tools the converters and XSLT steps run, then the
    // PDF and e-book converters of the corpus.
    tInitExternalTools();
    tInitDocumentConverters();

    // 33-35
    tRestart(sw);
    vkFontInit();
    tLogTime(L"InitTime[FontInit]:%dms", sw);
    tRestart(sw);
    tPluginsInit();
    tLogTime(L"InitTime[Plugins]:%dms", sw);

    // 37
    {
        tcDebugInfo di("OnInitOurLuaAPI");
        tAddShellScriptBindings();
        tLuaRegisterAPI();
    }

    // 38
    tRestart(sw);
    LoadOptions();
    tLogTime(L"InitTime[LoadOptions]:%dms", sw);
    // The settings file just read would otherwise undo what the command line
    // asked for this run.
    tApplyServerSettings();
    // Scripts that come with a document run only once the user trusted it.
    tInstallScriptTrustQuestion();

    // 39
    g_SearchIndexManager.InitSearchIndexManager();
    tServerManagerInit();
    g_pfServerStatusText = &GetDADoraviStatus;
    tServiceHooks().fServerStatus = &tGetServerStatusInfoMap;

    // 40
    vkLog(L"<App:Controller>");
    tDeclareStartupSettings(*pOptions);
    m_pController = std::make_unique<CController>();
    m_pController->Init(false);
    m_pController->InitUserPreferenceProperties(*pOptions);
    // The statistics pages' sibling-pattern links reach the section windows
    // through it.
    tInstallStatsController();
    vkLog(L"<App:SetController>");
    tSetController(m_pController.get());

    // 41
    tCorpusSearchSetupOptions();

    // 42
    tRestart(sw);
    tErrReportSenderStart(tGetMakerPage(L"/app/postreport.php"));
    tInitExtensionsPage();
    tLogTime(L"InitTime[ErrReport]:%dms", sw);

    // 43
    tRestart(sw);
    LoadUseFonts();
    tLogTime(L"InitTime[LoadUseFonts]:%dms", sw);

    // 44: only a build with the stress-test option sets the system up, and
    // only its command-line options force it on.
    tRestart(sw);
    if (tIsStressTestBuild())
    {
        tInstallStressTestSystem();
        InitStressTestSystem(cmd.sStressTestConfig.ToStdWstring(), cmd.bStressTestEnable || cmd.bStressTestStart);
    }
    tLogTime(L"InitTime[StressTest]:%dms", sw);

    // 45
    tRestart(sw);
    Plugins_Load(g_sAppPath);
    tLogTime(L"InitTime[Plugins_Load]:%dms", sw);

    // 46
    const tsWindowGeometry stored = tReadWindowGeometry(g_pConfig);
    vkLog(L"Window settings: %s (%d %d, %d %d)", stored.bMaximized ? L"Maximized" : L"Not maximized", stored.x,
          stored.y, stored.nWidth, stored.nHeight);
    const wxRect display = wxGetClientDisplayRect();
    const tsWindowGeometry geometry = tClampWindowGeometry(stored, display.GetWidth(), display.GetHeight());

    // Before any document opens: a run killed while it opens one is said too.
    const std::vector<tsEndedRun> aEndedRuns = tStartRunRecord();

    // 47
    vkLog(L"<App:Frame>");
    tRestart(sw);
    auto* pFrame = new CFrameWindow(g_sAppName, wxPoint(geometry.x, geometry.y), wxSize(geometry.nWidth, geometry.nHeight));
    m_pFrame = pFrame;
    tWatchFirstPaint(pFrame);
    // The toolkit's loop ends with this frame, and the process with it.
    CFrameWindow::SetProcessEndsWithFrame(true);
    tLogTime(L"InitTime[CreateFrame]:%dms", sw);
    vkLog(L"<App:ControllerFrameInit>");
    tRestart(sw);
    m_pController->SetFrame(pFrame);
    tLogTime(L"InitTime[InitFrame]:%dms", sw);
    SetTopWindow(m_pFrame);
    vkLog(L"<App:FrameShow>");
    tRestart(sw);
    tSizeNativeWindowBeforeFirstShow(m_pFrame);
    m_pFrame->Show(true);
    tLogTime(L"InitTime[ShowFrame]:%dms", sw);
    vkLog(L"<App:FrameShown>");
    if (geometry.bMaximized)
        m_pFrame->Maximize(true);
    tRestart(sw);
    if (languageTables.valid())
        languageTables.get();
    tInitLanguageDatabase(sLanguageRegistry);
    tLogTime(L"InitTime[LangDBWait]:%dms", sw);
    // Once, above the window the lists would have been empty in.
    tCheckRunTimeData(g_sDataPath.ToStdWstring());

    // 48
    vkLog(L"<App:ImprovementProgram>");
    tStartUsageLog();

    // 49
    tDADoravisInit();

    // A run that exits after its start-up never draws a window: the section
    // windows are built only if a script or a tool reaches them.
    std::unique_ptr<tcDeferredWQWindowBuilds> pDeferredBuilds;
    if (cmd.bAutoExit)
        pDeferredBuilds = std::make_unique<tcDeferredWQWindowBuilds>();

    // 50
    bool bDocumentFailed = false;
    if (!sDocument.empty())
    {
        tRestart(sw);
        vkLog(L"Open(%s)", tMaskDocumentName(sDocument.ToStdWstring()).c_str());
        vkLog(L"{");
        vkLogIndentInc();
        if (tIsPluginFileName(sDocument))
            Plugin_Install(sDocument);
        else if (auto* pFrame = dynamic_cast<CFrameWindow*>(m_pFrame))
        {
            // OpenDocument overwrites the name it is given.
            std::wstring sName = sDocument.ToStdWstring();
            pFrame->OpenDocument(sName, false, true);
            bDocumentFailed = !g_App.GetCurrentDoc();
            if (bDocumentFailed)
                ReportBatchFailure(wxString::Format(L"could not open the document %s",
                                                    tMaskDocumentName(sDocument.ToStdWstring())));
        }
        vkLogIndentDec();
        vkLog(L"}");
        tLogTime(L"InitTime[OpenDocument]:%dms", sw);
    }
    tDropEarlyDocumentRead();
    tOfferRecoveryCopies(dynamic_cast<CFrameWindow*>(m_pFrame), aEndedRuns);

    // 51
    if (m_pFrame)
        m_pFrame->Maximize(true);

    // From here a signal closes the program, as when idle: its handler runs
    // in the event loop, and waits for a script (whose idle loop or progress
    // turns that loop) to return. Set before the scripts run: the system's
    // default would end a script's run at once, its unsaved changes lost.
    tOpenModals().Register();
    SetSignalHandler(SIGTERM, &tCloseOnSignal);
    SetSignalHandler(SIGHUP, &tCloseOnSignal);
    SetSignalHandler(SIGINT, &tCloseOnSignal);
    // A wait that holds the event loop (a lost database's reconnect without
    // a user) learns of them too.
    tWatchTerminationSignals();

    // 52: a script named with a document is there to work on it, and one
    // that ran without it could only fail or do the wrong thing.
    vkLog(L"<App:LuaArgs:%d>", static_cast<int>(cmd.aLuaScripts.size()));
    for (const wxString& sScript : cmd.aLuaScripts)
    {
        if (bDocumentFailed)
        {
            ReportBatchFailure(wxString::Format(L"the script %s did not run: its document could not be opened", sScript));
            continue;
        }
        tcDebugInfo di("LuaArg");
        vkLogN(L"ArgLuaExec:%s{", sScript.wc_str());
        wxString sError;
        // Nothing lies below the script: it may open and close documents.
        // Its edits of a served document are one edit.
        tcServedEditLock edit(g_App.GetCurrentDoc(), true);
        tcLuaTopLevelRun topLevel;
        if (tLuaExecuteScriptFromFile(sScript, sError, "main", 0) != 0)
            ReportBatchFailure(wxString::Format(L"the script %s failed: %s", sScript, sError));
        vkLog(L"}end-script");
    }

    // 53
    vkLog(L"<App:ArgRunTool:%d>", static_cast<int>(cmd.aTools.size()));
    for (const wxString& sTool : cmd.aTools)
    {
        tcDebugInfo di("ArgRunTool");
        vkLogN(L"ArgRunTool:%s{", sTool.wc_str());
        if (g_pPluginRegistry)
        {
            for (unsigned i = 0; i < g_pPluginRegistry->GetNumPlugins(); ++i)
            {
                const tcPlugin plugin = g_pPluginRegistry->GetPlugin(i);
                if (plugin.nKind == 0 && plugin.sName == sTool && plugin.fn)
                {
                    const tsDocumentWorkScope working;
                    g_pPluginRegistry->InvokePlugin(plugin, nullptr);
                    break;
                }
            }
        }
        vkLog(L"}");
    }

    // A script above may have closed the program: the frame is gone or
    // waits to be deleted, and no main loop must wait for it.
    if (m_pFrame && (!tFrameWindow() || IsScheduledForDestruction(m_pFrame)))
    {
        vkLog(L"<App:ClosedByScript>");
        if (tFrameWindow())
            DeletePendingObjects();
        m_pFrame = nullptr;
        m_bExitAfterInit = true;
        return true;
    }

    // 54: the frame goes and the shut-down runs as after a close, so that
    // settings changed by scripts reach the settings file.
    if (cmd.bAutoExit)
    {
        vkLog(L"<App:AutoExit>");
        tRestart(sw);
        // The window goes before anyone could read the start page: its view
        // is never made.
        if (auto* pFrame = dynamic_cast<CFrameWindow*>(m_pFrame))
            pFrame->HideStartPage();
        // Nor is the frame laid out and drawn again only to go: it leaves
        // the screen now, and the rounds below run what is still queued.
        if (m_pFrame)
            m_pFrame->Hide();
        // At most 25 rounds that let pending work run; the rounds end as
        // soon as a round leaves nothing queued and no idle handler asks
        // for more, so a batch run waits only while there is work.
        // Idle time goes to the program's queued calls and the frame alone:
        // the windows inside the hidden frame would only build previews,
        // lists and counts that nobody sees before they go.
        wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
        for (int i = 0; i < 25; ++i)
        {
            ProcessPendingEvents();
            bool bMore = false;
            if (m_pFrame)
            {
                wxSafeYield(m_pFrame);
                wxIdleEvent idle;
                m_pFrame->ProcessWindowEvent(idle);
                bMore = idle.MoreRequested();
            }
            if (!bMore && !HasPendingEvents() && !Pending() && tNumMainThreadCalls() == 0 &&
                tNumServerCalls() == 0)
                break;
            wxMilliSleep(10);
        }
        wxIdleEvent::SetMode(wxIDLE_PROCESS_ALL);
        // What the run leaves unsaved goes where the next start finds it.
        auto* pFrame = dynamic_cast<CFrameWindow*>(m_pFrame);
        tcDocument* pLeft = g_App.GetCurrentDoc();
        if (pFrame && pLeft && pLeft->IsDirty())
        {
            std::wstring sCopy;
            std::wstring sWhy;
            tcIO* pIO = g_App.GetCurrentIO();
            if (pFrame->KeepUnsavedForNextStart(sCopy, sWhy))
                vkLog(L"AutoExit: the unsaved changes of %s were written to the recovery copy %s",
                      tMaskDocumentName(pIO ? pIO->GetDatasource().ToStdWstring() : std::wstring()).c_str(),
                      sCopy.c_str());
            else
                ReportBatchFailure(
                    wxString::Format(L"the unsaved changes could not be kept in a recovery copy (%s)", sWhy));
        }
        if (m_pFrame)
        {
            m_pFrame->Destroy();
            m_pFrame = nullptr;
            DeletePendingObjects();
        }
        tLogTime(L"InitTime[AutoExit]:%dms", sw);
        m_bExitAfterInit = true;
        return true;
    }

    // 55: never without a user.
    vkLog(L"<App:CheckNewVersion>");
    if (!tNoUserInteraction() && !tApp()->GetNoUserInteraction())
        tCheckIfNewVersionHelper(tGetUpdateCheckProductTag(g_nMajorVersion), g_sVersionText,
                                 tGetMakerPage(L"/app/checkver.php"));
    vkLog(L"<App:CheckNewVersion:Done>");

    // 56
    if (tIsStressTestBuild() && cmd.bStressTestStart)
        tStressTestsStart();

    // 57
    if (cmd.bServerStart)
        tStartVantorServer(false);

    // 58
    vkLog(L"<App:InitSuccess>");
    vkLog(L"InitTime[AppOnInit]:%dms", static_cast<int>(swTotal.Time()));
    return true;
}

bool KelvoniLexApp::ProcessIdle()
{
    const bool bMore = wxApp::ProcessIdle();
    tsStartSeen& seen = tStartSeen();
    if (seen.bPainted && !seen.bIdle && !bMore && !HasPendingEvents() && tNumMainThreadCalls() == 0)
    {
        seen.bIdle = true;
        vkLog(L"<App:StartIdle>");
        vkLog(L"InitTime[StartIdle]:%dms", static_cast<int>(seen.sw.Time()));
    }
    return bMore;
}

int KelvoniLexApp::OnRun()
{
    const int nStatus = m_bExitAfterInit ? 0 : wxApp::OnRun();
    return nStatus != 0 ? nStatus : m_nExitStatus;
}

void KelvoniLexApp::ReportBatchFailure(const wxString& sText)
{
    // A batch run's visible warnings reach standard error themselves: the
    // line below says it once.
    if (tPromptNoUserInteraction())
        vkLogError(L"%s", sText.wc_str());
    else
        vkLogVisibleWarning(L"ERROR:%s", sText.wc_str());
    std::fprintf(stderr, "%s: %s\n", g_sAppName.utf8_str().data(), sText.utf8_str().data());
    std::fflush(stderr);
    m_nExitStatus = 1;
}

int KelvoniLexApp::OnExit()
{
    tcDebugInfo di("OnExit");
    vkLog(L"OnExit");
    // Only a normal end takes this run's record away.
    tEndRunRecord();
    Done_Xpressive();
    Plugins_Unload();
    return wxApp::OnExit();
}

void KelvoniLexApp::App_Cleanup()
{
    tcDebugContext ctx(L"App_Cleanup");
    vkLog(L"App_Cleanup");
    tDADoravisDone();
    tGetUsageLog()->Log("fin");
    // A stress test's usage is not the user's: it is not sent.
    tGetUsageLog()->Done(!tStressTestsRunning());
    if (m_pController)
    {
        tSetController(nullptr);
        m_pController->Done();
        m_pController.reset();
    }
}

KelvoniLexApp::~KelvoniLexApp()
{
    // Without a display nothing below was started: its teardown would only
    // complain about what it never had.
    if (g_bHadNoDisplay)
    {
        vkLogDone();
        return;
    }
    wxStopWatch sw;
    {
        tcDebugContext ctx(L"~App");
        vkLog(L"~App");
        App_Cleanup();
        m_pInstallerLock.reset();
        tCheckIfNewVersionDone();
        tErrReportSenderDone();
        tServerManagerDone();
        g_pfServerStatusText = nullptr;
        tServiceHooks().fServerStatus = nullptr;
        g_SearchIndexManager.DoneSearchIndexManager();
        SaveOptions();
        tUnregisterIOTypes();
        Unregister_SortPlugins();
        tPluginsDone();
        // Thousands of small records: the process, ending right after this,
        // gives them back at once.
        if (!kLeaveMemoryToProcessEnd)
            tDoneLanguageDatabase();
        vkFontDone();
        g_UnicodeDB.UnloadUnicodeDB();
        UnloadUnihanDB();
        tConvertersDone();
        tLocalisationDone();
        if (g_pConfig)
            tDeleteSettingsFile();
        g_pConfig = nullptr;
        vkLog(L"~App: DoneCURL");
        tCURLDone();
    }
    vkLog(L"InitTime[ShutDown]:%dms", static_cast<int>(sw.Time()));
    // Toolkit messages after this point have nowhere to go.
    delete wxLog::SetActiveTarget(nullptr);
    vkLogDone();
}
