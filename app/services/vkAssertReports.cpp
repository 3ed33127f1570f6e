/*
 * Turns failed assertions and fatal exceptions into report addresses, and decides whether and how
 * they are requested. A soft assertion goes to a background queue with its own lock, while a fatal
 * one or a crash opens the address in the browser. Both routes gather the values, build the
 * address and ask the same permission check, which reads an atomic switch that a settings
 * subscription keeps current. The queue is made by the first soft report and has to be shut down
 * before the threads end. The rest logs the exception behind std::terminate and forwards to the
 * stress-test hooks, each of which may be unset.
 */
#include "services/vkAssertReports.h"

#include "foundation/vkBuildInfo.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkErrorReport.h"
#include "foundation/vkFormat.h"
#include "foundation/vkGUID.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkURL.h"
#include "foundation/vkUtils.h"
#include "foundation/vkWorkQueue.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "settings/vkProgramKeys.h"
#include "services/vkEdition.h"
#include "services/vkHTTPAccess.h"
#include "services/vkLogsFolder.h"

#include <wx/datetime.h>
#include <wx/defs.h>
#include <wx/module.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// The maker's web host for fault reports, chosen when the program is built;
// without one no report leaves the computer.
#ifndef QUARN_FAULT_REPORT_HOST
#define QUARN_FAULT_REPORT_HOST ""
#endif

namespace
{
// Starts with a slash because tGetMakerPage joins host and path without adding one.
const wchar_t* const kReportPath = L"/app/report.php";
const int kConnectTimeoutSeconds = 30;

// AllowSend as last read on the main thread; assertions read it anywhere.
std::atomic<bool> g_bAllowSend{true};

// Allocated once and never deleted, like the other function-local objects here, so a thread that
// reports while static objects are being destroyed still finds a valid mutex.
std::mutex& tHostLock()
{
    static std::mutex* p = new std::mutex;
    return *p;
}
// Hands out a bare reference, so the caller must hold tHostLock for as long as it uses it.
std::wstring& tHost()
{
    static std::wstring* p = new std::wstring(tFromUTF8(QUARN_FAULT_REPORT_HOST));
    return *p;
}

tsStressTestHooks& tStressHooks()
{
    return tServiceHooks().StressTests;
}
void tStopStressTestRun()
{
    if (tStressHooks().fStop)
        tStressHooks().fStop();
}

// tcFaultReportWork fetches one report address and drops the reply; a page
// that cannot be reached is not reported.
class tcFaultReportWork : public tcWork
{
public:
    explicit tcFaultReportWork(std::wstring sURL) : m_sURL(std::move(sURL)) {}
    bool DoWork() override
    {
        if (g_bCURLInitialized)
            tGetURL(m_sURL, nullptr, kConnectTimeoutSeconds);
        return true;
    }

private:
    std::wstring m_sURL;
};

// The sender's queue, made on the first report. Its results are deleted by
// whoever touches the queue next.
std::mutex& tSenderLock()
{
    static std::mutex* p = new std::mutex;
    return *p;
}
// Returns the pointer by reference so that callers can set and clear it. Hold tSenderLock around
// every use.
tcWorkQueue*& tSender()
{
    static tcWorkQueue* p = nullptr;
    return p;
}

// The caller must already hold tSenderLock; the mutex is not recursive, so taking it again here
// would deadlock. Results popped from the queue are owned by this function, and a null result ends
// the loop.
void tDeleteResultsLocked()
{
    if (!tSender())
        return;
    while (tcWork* p = tSender()->PopResult())
        delete p;
}

void tQueueReport(const std::wstring& sURL)
{
    std::lock_guard<std::mutex> lock(tSenderLock());
    if (!tSender())
    {
        tSender() = new tcWorkQueue;
        tSender()->Start(1, 50);
    }
    // Frees the jobs finished since the last report, so they do not pile up in a long session.
    tDeleteResultsLocked();
    tSender()->EnqueueWork(new tcFaultReportWork(sURL));
}

// The mark must stand at the very start and in this case: "[Soft] n > 0" matches, " [Soft] n > 0"
// does not. A null or shorter text counts as not soft, and so as fatal.
bool tStartsWithSoft(const char* s) { return s && std::string(s).compare(0, 6, "[Soft]") == 0; }

// Leaves the sender before the toolkit's thread module ends the threads.
class tcFaultReportModule : public wxModule
{
public:
    bool OnInit() override { return true; }
    void OnExit() override { tFaultReportsDone(); }

private:
    wxDECLARE_DYNAMIC_CLASS(tcFaultReportModule);
};
// The class information made here is how wxWidgets finds the module and calls OnInit and OnExit;
// nothing else refers to the class.
wxIMPLEMENT_DYNAMIC_CLASS(tcFaultReportModule, wxModule);
}

// The option set must exist before this object and outlive it, since the destructor unsubscribes
// from it. The values are read once here because the subscription reports only later changes.
tcAssertHandlerApp::tcAssertHandlerApp()
{
    tcOptions* pOptions = tGetOptions();
    const tsSettingKey& key = SK_App_FaultReports_AllowSend;
    tDeclareSetting(*pOptions, key);
    g_bAllowSend = pOptions->GetBool(key.m_sPath, key.m_sKey, true);
    // The address a crash report may be mailed to; the crash message is
    // shown without one, only the report is not asked.
    const tsSettingKey& address = SK_App_FaultReports_SupportAddress;
    tDeclareSetting(*pOptions, address);
    tSetSupportAddress(pOptions->GetString(address.m_sPath, address.m_sKey, wxString()).ToStdWstring());
    m_pSubscription = pOptions->SubscribeChangeHandler([](const tcProperty& prop, const wchar_t* sValue) {
        const tsSettingKey& k = SK_App_FaultReports_AllowSend;
        const tsSettingKey& a = SK_App_FaultReports_SupportAddress;
        // The handler hears of changes to other settings too, so path and name are both compared.
        // A null or empty value counts as ON, the same default that the first read uses.
        if (prop.GetVar().GetPath() == k.m_sPath && prop.GetVar().GetName() == k.m_sKey)
            g_bAllowSend = sValue && *sValue ? tStrIsTrueHelper(sValue) : true;
        else if (prop.GetVar().GetPath() == a.m_sPath && prop.GetVar().GetName() == a.m_sKey)
            tSetSupportAddress(sValue ? sValue : L"");
    });
}

tcAssertHandlerApp::~tcAssertHandlerApp() { tGetOptions()->UnsubscribeChangeHandler(m_pSubscription); }

void tcAssertHandlerApp::Notify(const char* sFile, int nLine, const char* sCondition, const wchar_t* sReportId)
{
    tApp()->bInAssert = true;
    const bool bSoft = tStartsWithSoft(sCondition);
    // A fatal assertion ends the process: the stress tests stop first so
    // that their threads do not go on meanwhile.
    if (!bSoft && tStressTestsRunning())
        tStopStressTestRun();

    const std::wstring sAssert = tStrFormat(L"%s (%s:%d)", vkFromUTF8(sCondition ? sCondition : "").wc_str(),
                                            vkFromUTF8(sFile ? sFile : "").wc_str(), nLine);
    // The condition, file and line arrive here as one text, for example "n > 0 (a.cpp:12)".
    const tsFaultReport report = tGatherFaultReport(true, sReportId ? sReportId : L"", sAssert);
    const std::wstring sPage = tGetFaultReportPage();
    const bool bSend = tFaultReportsMaySend();

    if (bSoft)
    {
        // Sent in the background: the failing thread goes on at once and no
        // window is touched from it.
        if (bSend)
            tQueueReport(tBuildFaultReportURL(sPage, report));
        tApp()->bInAssert = false;
        return;
    }
    // The process is about to end, which could cut off a queued request; the browser carries this
    // one out on its own.
    if (bSend)
        tShellExecuteW(tBuildFaultReportURL(sPage, report), L"");
}

// An edition named "X" with major version 3, run outside its bundle with two stress-test runs,
// gives "X3N[dev][monkeyruns:2]". With a run count of 0 the last part is left out.
std::wstring tGetAppIdString()
{
    std::wstring s = tStrFormat(L"%s%dN", g_sEditionName, g_nMajorVersion);
    if (tIsRunningOutsideAppBundle())
        s += L"[dev]";
    const tsStressTestHooks& h = tStressHooks();
    if (h.fEnabled && h.fEnabled() && h.fRunCount)
    {
        const int nRuns = h.fRunCount();
        if (nRuns >= 1)
            s += tStrFormat(L"[monkeyruns:%d]", nRuns);
    }
    return s;
}

tsFaultReport tGatherFaultReport(bool bAssert, const std::wstring& sGuid, const std::wstring& sAssert)
{
    tsFaultReport r;
    r.sAppId = tGetAppIdString();
    r.sVersion = g_sVersionText;
    // Taken once, so date and time belong to the same moment even around midnight.
    const wxDateTime now = wxDateTime::Now();
    r.sDate = (now.FormatISODate() + L" " + now.FormatISOTime()).ToStdWstring();
    r.sOS = tGetOSName(tGetOSVersion());
    r.sBuildDate = tStrFormat(L"%s %s", vkFromUTF8(tGetBuildDate()).wc_str(), vkFromUTF8(tGetBuildTime()).wc_str());
    r.bAssert = bAssert;
    r.sGuid = sGuid;
    if (bAssert)
        r.sAssert = sAssert;
    r.sData = tDebugContextString();
    return r;
}

// Expects a page that is not empty and has no query yet. The callers here check
// tFaultReportsMaySend first, which is false without a page.
std::wstring tBuildFaultReportURL(const std::wstring& sPage, const tsFaultReport& r)
{
    auto esc = [](const std::wstring& s) { return tURLEscape(wxString(s)).ToStdWstring(); };
    std::wstring s = sPage;
    s += L"?app=" + esc(r.sAppId);
    s += L"&version=" + esc(r.sVersion);
    s += L"&date=" + esc(r.sDate);
    s += L"&os=" + esc(r.sOS);
    s += L"&builddate=" + esc(r.sBuildDate);
    s += r.bAssert ? std::wstring(L"&type=assert") : L"&type=" + esc(L"exception");
    s += L"&guid=" + esc(r.sGuid);
    if (r.bAssert)
        s += L"&assert=" + esc(r.sAssert);
    s += L"&data=" + esc(r.sData);
    return s;
}

void tSetFaultReportHost(const std::wstring& sHost)
{
    std::lock_guard<std::mutex> lock(tHostLock());
    tHost() = sHost;
}

std::wstring tGetFaultReportHost()
{
    // The copy is made under the lock, so the caller's string stays valid when another thread
    // replaces the host.
    std::lock_guard<std::mutex> lock(tHostLock());
    return tHost();
}

std::wstring tGetFaultReportPage() { return tGetMakerPage(kReportPath); }

std::wstring tGetMakerPage(const wchar_t* sPath)
{
    std::wstring sHost = tGetFaultReportHost();
    // Trimmed before the empty test, so a host of slashes alone counts as none. The path brings
    // its own slash: "h//" becomes "h" and then "h" plus "/app/report.php", with the scheme in
    // front if the host names none.
    while (!sHost.empty() && sHost.back() == L'/')
        sHost.pop_back();
    if (sHost.empty())
        return std::wstring();
    if (sHost.find(L"://") == std::wstring::npos)
        sHost = L"https://" + sHost;
    return sHost + sPath;
}

void tOpenMakerPage(const std::wstring& sAddress, const std::wstring& sWhat)
{
    if (!sAddress.empty())
    {
        tShellExecuteW(sAddress, L"");
        return;
    }
    vkLog(L"No maker host: %s not opened", sWhat.c_str());
    tPromptMessageBox(sWhat + L" cannot be opened: this copy of the program was built without the address of its "
                              L"maker's web site (the build setting QUARN_FAULT_REPORT_HOST is empty).",
                      tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, wxOK);
}

bool tFaultReportsMaySend()
{
    return g_bAllowSend && !tApp()->GetNoUserInteraction() && !tPromptNoUserInteraction() &&
           !tGetFaultReportPage().empty();
}

// The queue is checked before the clock, so a timeout of 0 still gives one check. The lock is
// released before each sleep, which lets other threads queue reports meanwhile. The wait can
// overrun by about one sleep: with 25 ms the checks fall near 0, 10, 20 and 30 ms. The steady
// clock keeps changes of the system time out of the deadline.
bool tFaultReportsWait(int nTimeoutMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(tSenderLock());
            tDeleteResultsLocked();
            if (!tSender() || tSender()->GetNumUnfinishedJobs() == 0)
                return true;
        }
        if (std::chrono::steady_clock::now() >= tEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// May be called more than once: the second call finds no sender and returns. Since the pointer is
// cleared, a report queued afterwards would start a new sender.
void tFaultReportsDone()
{
    std::lock_guard<std::mutex> lock(tSenderLock());
    if (!tSender())
        return;
    // Jobs still running belong to their workers from here on.
    std::vector<tcWork*> aHandedOver;
    // The list only receives the running jobs and is then dropped. They must not be deleted here,
    // because their workers still use them.
    tSender()->Destroy(&aHandedOver);
    tDeleteResultsLocked();
    delete tSender();
    tSender() = nullptr;
}

void tReportFatalException()
{
    // Set before anything else, so that code called from here on can see that the program is
    // crashing.
    tApp()->bInFatalError = true;
    if (tStressTestsRunning())
        tStopStressTestRun();
    vkLogError(L"FATAL EXCEPTION");

    _tGUID guid;
    // The same id goes into the saved log and the report address, so the two can be matched. It
    // stays empty if no GUID could be made.
    const std::wstring sGuid = tCreateGUID(guid) ? tGUIDToString(guid) : std::wstring();
    const wxString sLogPath = vkSaveErrorLog(nullptr, L"Exception", sGuid.c_str());

    if (tFaultReportsMaySend())
        tShellExecuteW(tBuildFaultReportURL(tGetFaultReportPage(), tGatherFaultReport(false, sGuid, L"")), L"");

    tInitializeWin32MemInfo();
    tcProcessMemoryInfo mem;
    if (mem.GetMemUsageInfo())
    {
        vkLog(L"MEMINFO:WorkingSetSize=%s", tCommafyIntC(mem.m_uWorkingSetSize).c_str());
        vkLog(L"MEMINFO:PeakWorkingSetSize=%s", tCommafyIntC(mem.m_uPeakWorkingSetSize).c_str());
        vkLog(L"MEMINFO:PagefileUsage=%s", tCommafyIntC(mem.m_uPagefileUsage).c_str());
        vkLog(L"MEMINFO:PeakPagefileUsage=%s", tCommafyIntC(mem.m_uPeakPagefileUsage).c_str());
    }

    // A missing translation comes back as null, which a string cannot be built from, hence the
    // fallbacks below.
    const wchar_t* sMessage = g_LocEngine.FindTranslation("APPLICATION_CRASH_MESSAGE");
    const wchar_t* sTitle = g_LocEngine.FindTranslation("MESSAGETITLE_ERROR");
    tSendErrorReport(sMessage ? sMessage : L"", sTitle ? sTitle : L"",
                     g_sAppName.ToStdWstring() + L" - Fatal Error Report", sLogPath.ToStdWstring(), true);
}

void tLogExceptionThatEndsTheProgram(const wchar_t* sHow, std::exception_ptr pException)
{
    std::wstring sWhat = L"no exception";
    // Rethrowing a null exception_ptr is undefined, so null is sorted out first. Rethrowing is the
    // way to get at the type and text of the stored exception.
    if (pException)
    {
        try
        {
            std::rethrow_exception(pException);
        }
        catch (const std::exception& e)
        {
            sWhat = tFromUTF8(e.what());
        }
        catch (...)
        {
            sWhat = L"an exception of another type";
        }
    }
    vkLogError(L"The program ends: %s (%s)", sHow, sWhat.c_str());
}

namespace
{
std::terminate_handler g_fTerminateBefore = nullptr;

[[noreturn]] void tOnTerminate()
{
    // A second fault while logging must still end the process.
    static std::atomic<bool> bOnce{false};
    // exchange returns the old value: the first call gets false and logs, a later one gets true
    // and goes straight on to ending the process.
    if (!bOnce.exchange(true))
    {
        try
        {
            tLogExceptionThatEndsTheProgram(L"std::terminate", std::current_exception());
        }
        catch (...)
        {
        }
    }
    if (g_fTerminateBefore)
        g_fTerminateBefore();
    // Reached when there was no earlier handler or when it returned; a terminate handler must not
    // return.
    std::abort();
}
}

void tLogTheEndByTerminate()
{
    const std::terminate_handler fBefore = std::set_terminate(tOnTerminate);
    // On a second call the current handler is already tOnTerminate. Saving that as the earlier one
    // would make it call itself without end.
    if (fBefore != tOnTerminate)
        g_fTerminateBefore = fBefore;
}

bool tStressTestsRunning() { return tStressHooks().fRunning && tStressHooks().fRunning(); }

// True means only that the log-on hook is set, not that it filled in a user or password. Both
// strings are cleared first, so old values never survive.
bool tStressTestLogon(std::wstring& sUser, std::wstring& sPassword)
{
    sUser.clear();
    sPassword.clear();
    if (!tStressHooks().fLogon)
        return false;
    tStressHooks().fLogon(sUser, sPassword);
    return true;
}

// Passes the step on unchanged, so each raise needs a matching lower or the counter stays up.
void tStressTestPause(int nDelta)
{
    if (tStressHooks().fPause)
        tStressHooks().fPause(nDelta);
}
