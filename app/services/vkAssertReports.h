// Fault reports of the program: the assert handler that turns a failed
// assertion into a request to the maker's fault-report page, the report of
// a fatal crash signal, and the application id they carry.
//
// A report leaves the computer only when /App/FaultReports AllowSend is on,
// a user is present (not a batch run) and the build names a report host; a
// soft report goes out from a background queue, never from the failing
// thread, and shows nothing.
#pragma once

#include "foundation/vkAssert.h"
#include "settings/vkOptions.h"
#include "services/vkServiceHooks.h"

#include <exception>
#include <functional>
#include <string>

// tcAssertHandlerApp is the one handler the program registers at start-up.
// It holds the subscription that keeps the AllowSend switch current.
class tcAssertHandlerApp final : public tcAssertHandler
{
public:
    // Declares /App/FaultReports AllowSend in the option set and follows its
    // changes. Main thread.
    tcAssertHandlerApp();
    ~tcAssertHandlerApp();
    tcAssertHandlerApp(const tcAssertHandlerApp&) = delete;
    tcAssertHandlerApp& operator=(const tcAssertHandlerApp&) = delete;

    // Any thread. A soft assertion ("[Soft]" in front of the condition)
    // queues its report and returns; a fatal one opens the report page in
    // the browser and leaves the application context's assertion flag set,
    // since the library then ends the process.
    void Notify(const char* sFile, int nLine, const char* sCondition, const wchar_t* sReportId) override;

private:
    tcOptions::tpChangeHandler m_pSubscription;
};

// The application id: the edition name, the major version and "N", then
// "[dev]" in a development run, then "[monkeyruns:%d]" when the stress-test
// system is enabled and has started at least one run.
std::wstring tGetAppIdString();

// tsFaultReport holds the values of one report request, unescaped.
struct tsFaultReport
{
    std::wstring sAppId;
    std::wstring sVersion;
    // Local date and time: ISO date, a blank, ISO time.
    std::wstring sDate;
    std::wstring sOS;
    std::wstring sBuildDate;
    // true: "&type=assert" with the "&assert=" key; false: an exception.
    bool bAssert = true;
    std::wstring sGuid;
    // "condition (file:line)"; assertions only.
    std::wstring sAssert;
    // The open debug contexts.
    std::wstring sData;
};

// The values of a report made now.
tsFaultReport tGatherFaultReport(bool bAssert, const std::wstring& sGuid, const std::wstring& sAssert);
// The page followed by the query keys in their fixed order, every value
// URL-escaped, so that "&" or "=" in a value cannot end or split a key.
std::wstring tBuildFaultReportURL(const std::wstring& sPage, const tsFaultReport& report);

// The report host: the build setting QUARN_FAULT_REPORT_HOST ("https://"
// assumed when it names no scheme), empty by default. Tests and embedding
// builds may replace it while the program runs; any thread.
void tSetFaultReportHost(const std::wstring& sHost);
std::wstring tGetFaultReportHost();
// The host's "/app/report.php", or empty without a host.
std::wstring tGetFaultReportPage();
// The maker's page at sPath ("/app/checkver.php") on the report host, or
// empty without a host.
std::wstring tGetMakerPage(const wchar_t* sPath);
// Opens sAddress (a maker's page from tGetMakerPage, perhaps with a query)
// in the browser. An empty address means the build has no maker host: the
// user is told that sWhat ("The FAQ page") cannot be opened, and why.
void tOpenMakerPage(const std::wstring& sAddress, const std::wstring& sWhat);
// AllowSend on, a user present and a report host: a report may go out.
bool tFaultReportsMaySend();

// Waits up to nTimeoutMs for queued soft reports to be sent; true when none
// is left. Shut-down and tests.
bool tFaultReportsWait(int nTimeoutMs);
// Stops the sender; a report still being sent is left to its worker.
void tFaultReportsDone();

// What a fatal crash signal reports (the application object's
// OnFatalException): flags the application context, logs, saves an error
// log, opens the report page when a report may go out, logs the memory
// figures and offers the mailed report.
void tReportFatalException();
// std::terminate (a thread's exception nobody caught, a broken noexcept)
// writes nothing to the log of its own: from this call on it names its
// exception in the log first, then ends the process as before.
void tLogTheEndByTerminate();
// The log line of an exception that ends the program, pException null for
// none ("how" says what ended it).
void tLogExceptionThatEndsTheProgram(const wchar_t* sHow, std::exception_ptr pException);

// Whether a stress test runs now (false until the stress-test system set
// its hooks).
bool tStressTestsRunning();
// Raises (+1) or lowers (-1) the pause counter; nothing until the system
// set its hooks.
void tStressTestPause(int nDelta);
// The stress-test configuration's log-on; false (both empty) when the
// system set no hooks.
bool tStressTestLogon(std::wstring& sUser, std::wstring& sPassword);
