// Test main: gives each test process its own HOME, XDG and temporary
// folders, the process locale, no proxy and no message bus from the
// environment, and a running wx GUI when a display is there.
#include "foundation/vkErrorReport.h"
#include "vkTestProcess.h"
#include "vkTestSupport.h"

#include "gui/vkLibWindows.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <cstdlib>
#include <string>

namespace qtest
{
extern std::string g_sTempRoot;
extern bool g_bHaveGui;
}

namespace
{
class tcTestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

void tSetupFolders()
{
    char sTemplate[] = "/tmp/quarn-test-XXXXXX";
    const char* sRoot = mkdtemp(sTemplate);
    qtest::g_sTempRoot = sRoot ? sRoot : "/tmp";
    const std::string& r = qtest::g_sTempRoot;
    setenv("HOME", r.c_str(), 1);
    setenv("XDG_STATE_HOME", (r + "/.local/state").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (r + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (r + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (r + "/.cache").c_str(), 1);
    // The private temporary folder lies below these; shared by all test
    // processes, one process's report files would show up in another's.
    const std::string sRuntime = r + "/run";
    mkdir(sRuntime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", sRuntime.c_str(), 1);
    setenv("TMPDIR", r.c_str(), 1);
}

// Requests to the tests' loopback peers must not go to a proxy that the
// machine's environment names; tests of proxies set their own.
void tClearProxies()
{
    for (const char* s :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        unsetenv(s);
}

// A test process talks to no message bus of the machine's: the toolkit's
// accessibility bridge would connect to one (and keep what the bus library
// allocates), and the secret service would be the user's own. Tests of the
// secret service start a private bus and name it.
void tNoSessionBus()
{
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("NO_AT_BRIDGE", "1", 1);
}

// A toolkit assertion would open a modal box that nobody closes, and the
// test would hang until its time-out; it is written out instead, as the
// program ignores them.
void tPrintAssert(const wxString& sFile, int nLine, const wxString& sFunc, const wxString& sCond, const wxString& sMsg)
{
    std::fprintf(stderr, "toolkit assertion %s:%d %s: %s %s\n", static_cast<const char*>(sFile.utf8_str()), nLine,
                 static_cast<const char*>(sFunc.utf8_str()), static_cast<const char*>(sCond.utf8_str()),
                 static_cast<const char*>(sMsg.utf8_str()));
}
// The toolkit's messages pass through here on their way to standard error.
// A Gtk-CRITICAL line fails the test that printed it (unless
// QUARN_TEST_GTK_CRITICAL_FAILS=0): such a line is a control laid out below
// its minimum, or used before it was realised, which the program should
// not do.
struct tsLogField
{
    const char* sKey;
    const void* pValue;
    long nLength;
};
using tfLogWriter = int (*)(int, const tsLogField*, std::size_t, void*);
tfLogWriter g_fDefaultLogWriter = nullptr;

int tTestLogWriter(int nLevel, const tsLogField* aFields, std::size_t nFields, void* pData)
{
    constexpr int kCritical = 1 << 3;
    if ((nLevel & kCritical) && ::testing::UnitTest::GetInstance()->current_test_info())
    {
        std::string sDomain, sMessage;
        for (std::size_t i = 0; i < nFields; ++i)
        {
            const char* sValue = static_cast<const char*>(aFields[i].pValue);
            if (!sValue || aFields[i].nLength >= 0)
                continue;
            if (std::string(aFields[i].sKey) == "GLIB_DOMAIN")
                sDomain = sValue;
            else if (std::string(aFields[i].sKey) == "MESSAGE")
                sMessage = sValue;
        }
        if (sDomain == "Gtk" && !qtest::ToolkitSizeComplaintsExpected())
            ADD_FAILURE() << "Gtk-CRITICAL: " << sMessage;
    }
    return g_fDefaultLogWriter ? g_fDefaultLogWriter(nLevel, aFields, nFields, pData) : 0;
}

void tFailOnToolkitCriticals()
{
    const char* sOn = std::getenv("QUARN_TEST_GTK_CRITICAL_FAILS");
    if (sOn && std::string(sOn) == "0")
        return;
    using tfSetWriter = void (*)(tfLogWriter, void*, void (*)(void*));
    g_fDefaultLogWriter = reinterpret_cast<tfLogWriter>(dlsym(RTLD_DEFAULT, "g_log_writer_default"));
    if (auto fSet = reinterpret_cast<tfSetWriter>(dlsym(RTLD_DEFAULT, "g_log_set_writer_func")); fSet && g_fDefaultLogWriter)
        fSet(tTestLogWriter, nullptr, nullptr);
}

// A name against one pattern of a test filter ('*' any text, '?' any one
// character).
bool tMatchesPattern(const char* sPattern, const char* sName)
{
    if (!*sPattern)
        return !*sName;
    if (*sPattern == '*')
        return tMatchesPattern(sPattern + 1, sName) || (*sName && tMatchesPattern(sPattern, sName + 1));
    return *sName && (*sPattern == '?' || *sPattern == *sName) && tMatchesPattern(sPattern + 1, sName + 1);
}

bool tMatchesAny(const std::string& sPatterns, const std::string& sName)
{
    std::size_t nFrom = 0;
    for (;;)
    {
        const std::size_t nEnd = sPatterns.find(':', nFrom);
        if (tMatchesPattern(sPatterns.substr(nFrom, nEnd - nFrom).c_str(), sName.c_str()))
            return true;
        if (nEnd == std::string::npos)
            return false;
        nFrom = nEnd + 1;
    }
}

// A full test name against a filter as GoogleTest reads it: patterns to
// run, then after '-' patterns to leave out.
bool tMatchesFilter(const std::string& sFilter, const std::string& sName)
{
    const std::size_t nDash = sFilter.find('-');
    const std::string sPositive = sFilter.substr(0, nDash);
    if (!tMatchesAny(sPositive.empty() ? "*" : sPositive, sName))
        return false;
    return nDash == std::string::npos || !tMatchesAny(sFilter.substr(nDash + 1), sName);
}

// A shard's own filter (QUARN_SHARD_FILTER: its suites, or all but those
// that run alone) narrows the one the user gave rather than replacing it:
// the tests both let through are named one by one.
void tApplyShardFilter()
{
    const char* sShard = std::getenv("QUARN_SHARD_FILTER");
    if (!sShard || !*sShard)
        return;
    const std::string sUser = GTEST_FLAG_GET(filter);
    if (sUser.empty() || sUser == "*")
    {
        GTEST_FLAG_SET(filter, sShard);
        return;
    }
    std::string sBoth;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i)
    {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j)
        {
            const std::string sName = std::string(suite.name()) + "." + suite.GetTestInfo(j)->name();
            if (tMatchesFilter(sUser, sName) && tMatchesFilter(sShard, sName))
                sBoth += (sBoth.empty() ? "" : ":") + sName;
        }
    }
    GTEST_FLAG_SET(filter, sBoth.empty() ? std::string("-*") : sBoth);
}
} // namespace

int main(int argc, char** argv)
{
    wxSetAssertHandler(tPrintAssert);
    tFailOnToolkitCriticals();
    std::setlocale(LC_CTYPE, "C.UTF-8");
    tSetupFolders();
    // The process's folders and the programs it started go with it however
    // it ends: killed, it leaves no quarn-test-* folder behind, and no
    // program that runs on its files (one started under `timeout` runs in a
    // process group of its own, which a signal to the test's group misses).
    qtest::tcServerGuard folderGuard;
    const bool bKeepFiles = std::getenv("QUARN_KEEP_TEST_FILES") != nullptr;
    if (qtest::g_sTempRoot != "/tmp")
        folderGuard.Arm(std::string("pattern=\"wqTerm.*$1/\"\n"
                                    "pkill -TERM -f -- \"$pattern\"\n"
                                    "i=0\n"
                                    "while [ $i -lt 50 ] && pgrep -f -- \"$pattern\" >/dev/null; do sleep 0.1; i=$((i + 1)); done\n"
                                    "pkill -KILL -f -- \"$pattern\"\n") +
                            (bKeepFiles ? "" : "rm -rf -- \"$1\"\n"),
                        {qtest::g_sTempRoot});
    tClearProxies();
    tNoSessionBus();
    ::testing::InitGoogleTest(&argc, argv);
    tApplyShardFilter();
    if (bKeepFiles)
        std::fprintf(stderr, "QUARN_KEEP_TEST_FILES: this test process's files are kept in %s\n",
                     qtest::g_sTempRoot.c_str());
    // A fatal assertion of a death test's child would wait on its crash
    // window; the tests of that window turn it on themselves.
    tSetCrashMessageShown(false);

    int nResult;
    const char* sDisplay = std::getenv("DISPLAY");
    if (sDisplay && *sDisplay)
    {
        // Under a parallel test run the display may refuse a connection for
        // a moment (its listen queue is full). The toolkit tries once and
        // gives up, so open the display here until it answers; the
        // toolkit's own initialisation then finds it open.
        // The toolkit's GUI library is already loaded; its entry point is
        // looked up so that the tests need no headers of it.
        // The display is opened through the toolkit's drawing layer, whose
        // first display becomes the default one: the toolkit's start (wx's,
        // which keeps the process locale set above) then uses it, and its
        // own call that keeps the locale comes before the toolkit starts.
        using tfDisplayOpen = void* (*)(const char*);
        if (auto fOpen = reinterpret_cast<tfDisplayOpen>(dlsym(RTLD_DEFAULT, "gdk_display_open")))
            for (int i = 0; i < 100 && !fOpen(sDisplay); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        wxApp::SetInstance(new tcTestApp);
        int nArgc = 1;
        char* apArgv[] = {argv[0], nullptr};
        if (!wxEntryStart(nArgc, apArgv) || !wxTheApp->CallOnInit())
        {
            std::fprintf(stderr, "cannot start the GUI on display %s\n", sDisplay);
            return 1;
        }
        qtest::g_bHaveGui = true;
        // As the program does at its start.
        tInstallLibraryWindows();
        // An active event loop lets windows and posted events behave as in
        // the program.
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        nResult = RUN_ALL_TESTS();
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    else
    {
        wxInitializer init;
        nResult = RUN_ALL_TESTS();
    }
    if (!bKeepFiles)
    {
        std::error_code ec;
        std::filesystem::remove_all(qtest::g_sTempRoot, ec);
    }
    folderGuard.Disarm();
    return nResult;
}
