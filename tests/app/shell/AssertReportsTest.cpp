// Fault reports: the application id, the report address, when a report may
// leave the computer, and a soft assertion on a worker thread.
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkErrorReport.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkURL.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "services/vkHTTPAccess.h"
#include "services/vkLogsFolder.h"
#include "services/vkAssertReports.h"
#include "vkEnglishCatalogue.h"
#include "vkLoopbackPeer.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string Utf8(const std::wstring& s) { return tToUTF8(s); }

// Splits "page?k=v&k=v" into its keys, in order, with decoded values.
std::vector<std::pair<std::string, std::wstring>> tQueryParts(const std::wstring& sURL)
{
    std::vector<std::pair<std::string, std::wstring>> a;
    // An address without "?" has no parts and gives an empty list.
    const size_t nQ = sURL.find(L'?');
    if (nQ == std::wstring::npos)
        return a;
    std::wstring sQuery = sURL.substr(nQ + 1);
    size_t nStart = 0;
    for (;;)
    {
        const size_t nAmp = sQuery.find(L'&', nStart);
        // Without another "&" the count is npos and the part runs to the end of the query. A part
        // without "=" becomes a key with an empty value.
        const std::wstring sPart = sQuery.substr(nStart, nAmp == std::wstring::npos ? nAmp : nAmp - nStart);
        const size_t nEq = sPart.find(L'=');
        std::wstring sValue = nEq == std::wstring::npos ? L"" : sPart.substr(nEq + 1);
        // Values are decoded only after the split. Decoding first would turn the %26 in "x%26y"
        // into a separator and cut the value in two.
        tURLUnescape(sValue);
        a.emplace_back(Utf8(sPart.substr(0, nEq)), sValue);
        if (nAmp == std::wstring::npos)
            break;
        nStart = nAmp + 1;
    }
    return a;
}

// Puts the switches a report depends on back as the tests found them.
class FaultReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from a state in which only the host is lacking: sending is allowed and a user is
        // present. A test that wants a report to go out has to set a host.
        tApp()->SetNoUserInteraction(false);
        tPromptSetNoUserInteraction(false);
        tGetOptions()->SetBool(L"/App/FaultReports", L"AllowSend", true);
        tSetFaultReportHost(L"");
        tServiceHooks().StressTests = {};
        tApp()->bInAssert = false;
        tApp()->bInFatalError = false;
    }
    void TearDown() override
    {
        // Gives reports still under way up to ten seconds before the host and the switches are
        // reset, so they do not run on into the next test.
        tFaultReportsWait(10000);
        // The handler is a member of the fixture, so its registration must not outlive the test.
        // This also runs for tests that call the handler directly and never registered it.
        tcErrorHandlers::UnregisterAssertHandler(&m_Handler);
        tSetFaultReportHost(L"");
        tServiceHooks().StressTests = {};
        tApp()->SetNoUserInteraction(false);
        tPromptSetNoUserInteraction(false);
        tApp()->bInAssert = false;
        tApp()->bInFatalError = false;
    }

    tcAssertHandlerApp m_Handler;
};

tsStressTestHooks tStressHooks(bool bEnabled, int nRuns, bool* pRunning = nullptr, int* pStops = nullptr)
{
    tsStressTestHooks h;
    h.fEnabled = [bEnabled] { return bEnabled; };
    h.fRunCount = [nRuns] { return nRuns; };
    h.fRunning = [pRunning] { return pRunning && *pRunning; };
    h.fStop = [pRunning, pStops] {
        if (pStops)
            ++*pStops;
        if (pRunning)
            *pRunning = false;
    };
    return h;
}
}

TEST_F(FaultReports, AppIdNamesEditionVersionAndStressRuns)
{
    // The mark depends on where the test program runs from, so it is worked out here instead of
    // being fixed in the expected text.
    const std::string sDev = tIsRunningOutsideAppBundle() ? "[dev]" : "";
    EXPECT_EQ(Utf8(tGetAppIdString()), "wqTerm15N" + sDev);
    struct
    {
        bool bEnabled;
        int nRuns;
        std::string sSuffix;
    } aCases[] = {
        {true, 2, "[monkeyruns:2]"},
        {true, 1, "[monkeyruns:1]"},
        {true, 0, ""},
        {false, 2, ""},
    };
    for (const auto& c : aCases)
    {
        tServiceHooks().StressTests = tStressHooks(c.bEnabled, c.nRuns);
        // The run count comes after the development mark, and it appears only when stress tests
        // are enabled and the count is above zero.
        EXPECT_EQ(Utf8(tGetAppIdString()), "wqTerm15N" + sDev + c.sSuffix) << c.bEnabled << " " << c.nRuns;
    }
}

TEST_F(FaultReports, AmpersandAndEqualsAreEscapedInTheReport)
{
    // The report is gathered while this context is open, but the address is built after it has
    // been left. Finding the context in the data further down shows that the report holds its own
    // copy.
    tDebugContextEnter(L"Ctx&a=b");
    tsFaultReport r = tGatherFaultReport(true, L"0123456789ABCDEF0123456789ABCDEF", L"x&y=1 (File.cpp:12)");
    tDebugContextLeave(L"Ctx&a=b");
    const std::wstring sURL = tBuildFaultReportURL(L"https://host.example/app/report.php", r);

    EXPECT_EQ(sURL.find(L"https://host.example/app/report.php?app="), 0u);
    // "&", "=" and ":" are escaped and a blank becomes %20, not "+", while parentheses stay as
    // they are.
    EXPECT_NE(sURL.find(L"&assert=x%26y%3D1%20(File.cpp%3A12)&data="), std::wstring::npos);
    const auto aParts = tQueryParts(sURL);
    std::vector<std::string> aKeys;
    for (const auto& p : aParts)
        aKeys.push_back(p.first);
    // Compares the whole list of keys. An "&" left unescaped in the assertion or the context would
    // show up here as an additional key.
    EXPECT_EQ(aKeys, (std::vector<std::string>{"app", "version", "date", "os", "builddate", "type", "guid", "assert",
                                               "data"}));
    ASSERT_EQ(aParts.size(), 9u);
    EXPECT_EQ(Utf8(aParts[1].second), "15.1.0.4810");
    EXPECT_EQ(Utf8(aParts[5].second), "assert");
    EXPECT_EQ(Utf8(aParts[6].second), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(Utf8(aParts[7].second), "x&y=1 (File.cpp:12)");
    EXPECT_NE(aParts[8].second.find(L"Ctx&a=b"), std::wstring::npos);
    // ISO date, a blank, ISO time.
    ASSERT_EQ(aParts[2].second.size(), 19u);
    // Ten characters for the date, the blank at index 10 and eight for the time make the 19
    // expected above.
    EXPECT_EQ(aParts[2].second[10], L' ');
}

TEST_F(FaultReports, ExceptionReportHasNoAssertKey)
{
    // With false as its first argument the report is of type exception. The text "x" is passed all
    // the same, but no assert key may appear; the empty guid keeps its key.
    const std::wstring sURL = tBuildFaultReportURL(L"https://h/app/report.php", tGatherFaultReport(false, L"", L"x"));
    std::vector<std::string> aKeys;
    for (const auto& p : tQueryParts(sURL))
        aKeys.push_back(p.first);
    EXPECT_EQ(aKeys, (std::vector<std::string>{"app", "version", "date", "os", "builddate", "type", "guid", "data"}));
    EXPECT_NE(sURL.find(L"&type=exception&guid=&data="), std::wstring::npos);
}

TEST_F(FaultReports, ReportsGoOutOnlyWithAllowSendAUserAndAHost)
{
    // The fixture has just cleared the host, so this shows what applies when none is set.
    EXPECT_TRUE(tGetFaultReportPage().empty()) << "no host is built in";
    // A bare name gets https in front, while a full address keeps its scheme and its closing slash
    // is not doubled. The last two rows show that the page depends on the host alone: it is still
    // given when sending is switched off or there is no user.
    struct
    {
        bool bAllow, bUser;
        const wchar_t* sHost;
        bool bMay;
        const wchar_t* sPage;
    } aCases[] = {
        {true, true, L"reports.example", true, L"https://reports.example/app/report.php"},
        {true, true, L"http://127.0.0.1:9/", true, L"http://127.0.0.1:9/app/report.php"},
        {true, true, L"", false, L""},
        {false, true, L"reports.example", false, L"https://reports.example/app/report.php"},
        {true, false, L"reports.example", false, L"https://reports.example/app/report.php"},
    };
    for (const auto& c : aCases)
    {
        tGetOptions()->SetBool(L"/App/FaultReports", L"AllowSend", c.bAllow);
        tApp()->SetNoUserInteraction(!c.bUser);
        tSetFaultReportHost(c.sHost);
        EXPECT_EQ(tFaultReportsMaySend(), c.bMay) << c.bAllow << c.bUser << Utf8(c.sHost);
        EXPECT_EQ(Utf8(tGetFaultReportPage()), Utf8(c.sPage));
    }
}

TEST_F(FaultReports, SoftAssertionOnAWorkerThreadIsSentInTheBackground)
{
    ASSERT_TRUE(tCURLInit());
    qtest::tcLoopbackPeer peer;
    // A slow page: the failing thread must not wait for it.
    peer.SetDefaultReply([] {
        qtest::tsPeerReply r = qtest::tsPeerReply::Text("ok");
        // The delay must stay above the 1000 ms limit checked below; a thread that waited for this
        // reply would need at least 1500 ms.
        r.nDelayMs = 1500;
        return r;
    }());
    tSetFaultReportHost(tFromUTF8(peer.URL("")));
    tcErrorHandlers::RegisterAssertHandler(&m_Handler);
    wxFrame* pLogBefore = vkLogWindowFrame();

    bool bReported = false;
    double dMs = 0;
    std::thread worker([&] {
        // The clock runs inside the worker, so the time to start the thread is not counted.
        const auto t0 = std::chrono::steady_clock::now();
        bReported = tSoftAssert(false, "Worker.cpp", 7, "a&b=c", L"from a worker");
        dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    });
    // Joining first makes it correct to read bReported and dMs here without a lock.
    worker.join();
    EXPECT_TRUE(bReported);
    EXPECT_LT(dMs, 1000.0) << "the failing thread waited for the report";
    // A soft assertion must not leave the flag set that marks a fatal one.
    EXPECT_FALSE(tApp()->bInAssert);
    EXPECT_EQ(vkLogWindowFrame(), pLogBefore) << "no window from a worker thread";

    // The report may still be under way when the worker has ended, so the requests are read only
    // after this wait.
    ASSERT_TRUE(tFaultReportsWait(15000));
    const auto aRequests = peer.Requests();
    ASSERT_EQ(aRequests.size(), 1u);
    const std::string& sTarget = aRequests[0].sTarget;
    EXPECT_EQ(sTarget.find("/app/report.php?app=wqTerm15N"), 0u) << sTarget;
    EXPECT_NE(sTarget.find("&type=assert&guid="), std::string::npos) << sTarget;
    // Decoded, the value is "[Soft]a&b=c (Worker.cpp:7)": the mark for a soft assertion, the
    // expression, then file and line.
    EXPECT_NE(sTarget.find("&assert=%5BSoft%5Da%26b%3Dc%20(Worker.cpp%3A7)&data="), std::string::npos) << sTarget;
}

TEST_F(FaultReports, SoftAssertionSendsNothingWhenNotAllowedOrInABatchRun)
{
    ASSERT_TRUE(tCURLInit());
    qtest::tcLoopbackPeer peer;
    tSetFaultReportHost(tFromUTF8(peer.URL("")));
    tcErrorHandlers::RegisterAssertHandler(&m_Handler);

    // Two reasons for silence, one at a time: first sending is off with a user present, then
    // sending is on without a user. The host is set and would answer in both cases.
    tGetOptions()->SetBool(L"/App/FaultReports", L"AllowSend", false);
    tSoftAssert(false, "A.cpp", 1, "off", nullptr);
    tGetOptions()->SetBool(L"/App/FaultReports", L"AllowSend", true);
    tApp()->SetNoUserInteraction(true);
    tSoftAssert(false, "A.cpp", 2, "batch", nullptr);
    ASSERT_TRUE(tFaultReportsWait(10000));
    // A short extra wait, so that a request arriving late would still be counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(peer.NumRequests(), 0u);
    EXPECT_FALSE(tApp()->bInAssert);
}

TEST_F(FaultReports, StressTestsStopForAFatalAssertionOnly)
{
    bool bRunning = true;
    int nStops = 0;
    tServiceHooks().StressTests = tStressHooks(true, 1, &bRunning, &nStops);

    // The handler recognises a soft assertion by the "[Soft]" in front of the expression. It must
    // neither stop the stress tests nor set the flag.
    m_Handler.Notify("A.cpp", 3, "[Soft]x", L"");
    EXPECT_EQ(nStops, 0);
    EXPECT_TRUE(bRunning);
    EXPECT_FALSE(tApp()->bInAssert);

    // Without a host nothing is opened; the library would now end the process.
    m_Handler.Notify("A.cpp", 4, "x", L"");
    // The same call without the mark is fatal: the stop hook runs once and clears bRunning. The
    // flag stays set until the fixture resets it.
    EXPECT_EQ(nStops, 1);
    EXPECT_FALSE(bRunning);
    EXPECT_TRUE(tApp()->bInAssert);
}

TEST_F(FaultReports, FatalExceptionFlagsLogsAndSavesAnErrorLog)
{
    const std::string sLogPath = qtest::MakeTempDir("fatal") + "/wqTerm.log";
    g_sLogFilename = tFromUTF8(sLogPath);
    vkLogInit(g_sLogFilename.c_str());
    bool bRunning = true;
    int nStops = 0;
    tServiceHooks().StressTests = tStressHooks(true, 1, &bRunning, &nStops);
    // Without a user the fault is handled without anybody having to answer a window.
    tApp()->SetNoUserInteraction(true);
    tReportFatalException();
    // Logging is ended before the file is read back.
    vkLogDone();

    EXPECT_TRUE(tApp()->bInFatalError);
    EXPECT_EQ(nStops, 1);
    EXPECT_NE(qtest::ReadFile(sLogPath).find("ERROR:FATAL EXCEPTION"), std::string::npos);
    // The error log is saved under a report id of 32 hexadecimal digits.
    bool bSaved = false;
    std::error_code ec;
    const std::string sFolder = tToUTF8(tPlatformErrorLogsFolder(g_sAppName.ToStdWstring()));
    // With an error code the iterator does not throw for a folder that cannot be opened; the loop
    // is then empty and the check below fails, naming the folder.
    for (const auto& f : std::filesystem::directory_iterator(sFolder, ec))
    {
        const std::string sName = f.path().filename().string();
        const size_t n = sName.find("(Exception)_");
        // "(Exception)_" has 12 characters, followed by 32 for the id and 4 for the extension.
        // Only the length is checked, not the digits themselves.
        if (n != std::string::npos && sName.size() == n + 12 + 32 + 4)
            bSaved = true;
    }
    EXPECT_TRUE(bSaved) << sFolder;
}

namespace
{
// Puts a stand-in for the system's open command first on PATH; it writes
// the address it is given to a file.
class tcFakeBrowser
{
public:
    // The script writes next to itself, which is why the constructor looks for the file in the
    // program's own folder. It appends, so a second address would not hide the first.
    tcFakeBrowser() : m_Browser("xdg-open", "printf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\n")
    {
        m_sOut = m_Browser.Dir() + "/opened.txt";
    }

    // What was opened, waiting up to nMs for the stand-in to finish.
    std::string Opened(int nMs)
    {
        // Looks every 20 ms and returns as soon as something is there: 5000 gives up to 250
        // rounds. When nothing is expected, the full time passes, so callers choose a short one.
        for (int i = 0; i < nMs / 20; ++i)
        {
            std::string s = qtest::ReadFile(m_sOut);
            if (!s.empty())
                return s;
            // Keeps the event loop running during the wait instead of just sleeping.
            qtest::PumpEvents(20);
        }
        return qtest::ReadFile(m_sOut);
    }

private:
    qtest::tcFakeProgram m_Browser;
    std::string m_sOut;
};
}

TEST_F(FaultReports, FatalReportsOpenTheBrowserOnlyWhenAReportMayGoOut)
{
    // Has to exist before the first Notify, otherwise the system's real command would be started.
    tcFakeBrowser browser;
    tSetFaultReportHost(L"reports.example");
    tGetOptions()->SetBool(L"/App/FaultReports", L"AllowSend", false);
    m_Handler.Notify("A.cpp", 5, "off", L"");
    tApp()->SetNoUserInteraction(true);
    tGetOptions()->SetBool(L"/App/FaultReports", L"AllowSend", true);
    m_Handler.Notify("A.cpp", 6, "batch", L"");
    // One wait covers both calls above: the first had sending switched off, the second had no
    // user.
    EXPECT_EQ(browser.Opened(300), "");

    tApp()->SetNoUserInteraction(false);
    // This time the caller supplies the report id, and it has to appear unchanged as the guid in
    // the address.
    m_Handler.Notify("A.cpp", 7, "p&q", L"00112233445566778899AABBCCDDEEFF");
    const std::string sOpened = browser.Opened(5000);
    EXPECT_EQ(sOpened.find("https://reports.example/app/report.php?app=wqTerm15N"), 0u) << sOpened;
    EXPECT_NE(sOpened.find("&type=assert&guid=00112233445566778899AABBCCDDEEFF&assert=p%26q%20(A.cpp%3A7)&data="),
              std::string::npos)
        << sOpened;
    EXPECT_EQ(sOpened.find("batch"), std::string::npos);
    EXPECT_EQ(sOpened.find("off"), std::string::npos);
}

namespace
{
struct tsShownMessage
{
    std::wstring sTitle;
    std::wstring sText;
    long nStyle = 0;
};

// Records every message window shown while it lives, as the window holds it,
// and closes it with Cancel as a user would (the toolkit's own message window
// runs a loop that only a response ends).
class tcMessageWindows
{
public:
    tcMessageWindows()
    {
        // The driver keeps a pointer to this object, so the object must stay where it is until the
        // destructor has removed the driver.
        tPromptSetDialogDriver([this](wxDialog* pDialog) {
            auto* pMessage = dynamic_cast<wxMessageDialogBase*>(pDialog);
            // Other dialogs are neither recorded nor closed here.
            if (!pMessage)
                return;
            // Title, text and style are copied before the window is closed, since the dialog may
            // be gone when the test looks at them.
            m_aShown.push_back({pDialog->GetTitle().ToStdWstring(), pMessage->GetMessage().ToStdWstring(),
                                pMessage->GetMessageDialogStyle()});
            using tfResponse = void (*)(void*, int);
            // Looking the function up at run time spares the test a direct link to GTK. If it is
            // not found, or the dialog has no native handle, EndModal closes the window instead.
            static const auto fResponse = reinterpret_cast<tfResponse>(::dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
            if (fResponse && pDialog->GetHandle())
                fResponse(pDialog->GetHandle(), -6 /* cancel */);
            else
                pDialog->EndModal(wxID_CANCEL);
        });
    }
    // Without this, the next dialog would call into a destroyed object.
    ~tcMessageWindows() { tPromptSetDialogDriver(nullptr); }
    std::vector<tsShownMessage> m_aShown;
};
}

// A crash says so in a window with where its error log is, with or without a
// support address; a report is asked only where an address is set.
TEST_F(FaultReports, AFatalExceptionShowsTheCrashMessageAndWhereItsLogIs)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    // The expected texts are taken from the catalogue, so it has to be loaded before they are
    // looked up.
    qtest::LoadEnglishCatalogueOnce();
    const std::string sLogPath = qtest::MakeTempDir("fatal-shown") + "/wqTerm.log";
    g_sLogFilename = tFromUTF8(sLogPath);
    vkLogInit(g_sLogFilename.c_str());
    const std::wstring sOldAddress = tGetSupportAddress();
    // Switches the crash window on for this test; it is switched off again at the end.
    tSetCrashMessageShown(true);
    const std::wstring sCrash = g_LocEngine.FindTranslation("APPLICATION_CRASH_MESSAGE");
    const std::wstring sAsk = g_LocEngine.FindTranslation("APPLICATION_CRASH_MESSAGE2");
    const std::wstring sFolder = tPlatformErrorLogsFolder(g_sAppName.ToStdWstring());
    struct tsCase
    {
        const wchar_t* sAddress;
        bool bAsked;
    };
    for (const tsCase& c : {tsCase{L"", false}, tsCase{L"help@example.org", true}})
    {
        SCOPED_TRACE(tToUTF8(c.sAddress));
        tGetOptions()->SetString(L"/App/FaultReports", L"SupportAddress", c.sAddress);
        EXPECT_EQ(tGetSupportAddress(), c.sAddress) << "the setting is the address";
        // Created anew for each case, so the count of exactly one window refers to this case
        // alone.
        tcMessageWindows windows;
        tReportFatalException();
        ASSERT_EQ(windows.m_aShown.size(), 1u);
        const tsShownMessage& shown = windows.m_aShown[0];
        EXPECT_EQ(shown.sTitle, std::wstring(g_LocEngine.FindTranslation("MESSAGETITLE_ERROR")));
        // rfind with position 0 only tries the start, so the text must begin with the crash
        // message.
        EXPECT_EQ(shown.sText.rfind(sCrash, 0), 0u) << tToUTF8(shown.sText);
        EXPECT_NE(shown.sText.find(sFolder), std::wstring::npos) << tToUTF8(shown.sText);
        EXPECT_NE(shown.sText.find(L"(Exception)_"), std::wstring::npos) << tToUTF8(shown.sText);
        // wxYES_NO combines two bits, and either of them makes this true: the Yes and No buttons
        // may appear only when an address is set.
        EXPECT_EQ(bool(shown.nStyle & wxYES_NO), c.bAsked);
        // The first two characters of the question are left out of the search. The catalogue text
        // must have at least two, because substr throws beyond the end.
        EXPECT_EQ(shown.sText.find(sAsk.substr(2)) != std::wstring::npos, c.bAsked);
    }
    vkLogDone();
    tGetOptions()->SetString(L"/App/FaultReports", L"SupportAddress", L"");
    tSetSupportAddress(sOldAddress);
    tSetCrashMessageShown(false);
}

// An exception nobody catches on a thread ends the process in
// std::terminate, which wrote nothing to the log: a load that ended so left
// a log without an error line. The log names it now, and the process still
// ends as before (the standard handler's words on the terminal, SIGABRT).
TEST(TheProgramsEnd, AThreadsExceptionNobodyCatchesIsNamedInTheLogBeforeTheProcessEnds)
{
    // In this style the child process starts the test program afresh instead of continuing from a
    // fork, which matters when threads are already running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again: it finds the parent's path here.
    const char* sKey = "QUARN_TEST_TERMINATE_LOG";
    std::string sLogPath;
    // The child inherits the environment variable and so writes to the parent's file. Without it
    // the child would make a temporary folder of its own and the parent would read a log that was
    // never written.
    if (const char* p = std::getenv(sKey))
        sLogPath = p;
    else
    {
        sLogPath = qtest::MakeTempDir("terminate") + "/wqTerm.log";
        ::setenv(sKey, sLogPath.c_str(), 1);
    }
    // An exception that leaves a thread's function calls std::terminate, so the join in the child
    // never returns. The parent expects two things: an end by SIGABRT, and the exception's text on
    // the error output, where the standard handler prints it after "what():".
    EXPECT_EXIT(
        {
            vkLogInit(tFromUTF8(sLogPath).c_str());
            tLogTheEndByTerminate();
            std::thread([] { throw std::runtime_error("no room for the next block"); }).join();
        },
        testing::KilledBySignal(SIGABRT), "what\\(\\): +no room for the next block");
    ::unsetenv(sKey);
    // Read in the parent after the child has died. The child never ended its logging, so the line
    // must have reached the file before the abort.
    EXPECT_NE(qtest::ReadFile(sLogPath).find("ERROR:The program ends: std::terminate (no room for the next block)"),
              std::string::npos)
        << qtest::ReadFile(sLogPath);
}
