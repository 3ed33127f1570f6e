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
} // namespace

int main(int argc, char** argv)
{
    wxSetAssertHandler(tPrintAssert);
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
        // The toolkit would set the process locale from the environment
        // (ASCII when LANG is unset); wx keeps it from doing so in the
        // program, and so does this, keeping the locale set above.
        using tfDisableSetlocale = void (*)();
        if (auto fDisable = reinterpret_cast<tfDisableSetlocale>(dlsym(RTLD_DEFAULT, "gtk_disable_setlocale")))
            fDisable();
        using tfInitCheck = int (*)(int*, char***);
        if (auto fInitCheck = reinterpret_cast<tfInitCheck>(dlsym(RTLD_DEFAULT, "gtk_init_check")))
            for (int i = 0; i < 100 && !fInitCheck(nullptr, nullptr); ++i)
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
