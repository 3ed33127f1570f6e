// Starts the real program on a display of its own with a fresh home folder,
// lets it exit by itself and reads its log and settings file.
#include "../../support/vkEndToEnd.h"
#include "vkTestSupport.h"
#include "../../support/vkTestProcess.h"
#include "../../support/vkWindowManagerBorders.h"
#include "../../support/vkLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>
#include <vector>

using qe2e::tFind;
using qe2e::tRunAutoExit;
using qe2e::tsRun;

TEST(EndToEnd, AutoExitRunsTheWholeStartUpAndShutDownInOrder)
{
    const tsRun r = tRunAutoExit("");
    ASSERT_EQ(r.nExit, 0);
    ASSERT_FALSE(r.aLines.empty());

    // In order: argv, the banner, the catalogue, the registry, the frame, the
    // automatic exit, the shut-down.
    const char* aOrder[] = {"argv[0]=",
                            "argv[1]=--nouserinteraction",
                            "argv[2]=--autoexit",
                            "-------------------------------------------------",
                            "DATETIME        : ",
                            "App version     : 15.1.0.4810",
                            "Operating System: Linux",
                            "Size(wchar_t)    : 4",
                            "MONKEYS         : Compiled,Disabled",
                            "-------------------------------------------------",
                            "CATALOG",
                            "IOREGISTRY: Registering wqdict (Kelvoni document)",
                            "IOREGISTRY: Registering hw (Headword list)",
                            "Window settings: Maximized (0 0, 780 585)",
                            "<App:Frame>",
                            "<App:ControllerFrameInit>",
                            "<App:FrameShow>",
                            "<App:FrameShown>",
                            "<App:ImprovementProgram>",
                            "<App:LuaArgs:0>",
                            "<App:ArgRunTool:0>",
                            "<App:AutoExit>",
                            "OnExit",
                            "~App",
                            "App_Cleanup",
                            "IOREGISTRY: Unregistering (wqdict",
                            "Unregister_SortPlugins",
                            "~App: DoneCURL",
                            "Log system shutdown."};
    int nAt = 0;
    for (const char* s : aOrder)
    {
        const int n = tFind(r.aLines, s, nAt);
        ASSERT_GE(n, 0) << "missing or out of order: " << s;
        nAt = n + 1;
    }

    // Every timed step from the character database to the frame, once.
    const char* aTimed[] = {"LoadUnihanDB", "LoadUnicodeBlocks", "LoadUnicodeDB", "FontInit",
                            "LangDB",       "Plugins",           "LoadOptions",   "ErrReport",
                            "LoadUseFonts", "StressTest",        "Plugins_Load",  "CreateFrame",
                            "InitFrame",    "ShowFrame"};
    for (const char* sStep : aTimed)
    {
        const std::regex re(std::string(".*InitTime\\[") + sStep + "\\]:[0-9]+ms$");
        int nCount = 0;
        for (const std::string& sLine : r.aLines)
            if (std::regex_match(sLine, re))
                ++nCount;
        EXPECT_EQ(nCount, 1) << sStep;
    }
    // The automatic exit leaves before the update check and the end of start-up.
    EXPECT_EQ(tFind(r.aLines, "<App:CheckNewVersion>"), -1);
    EXPECT_EQ(tFind(r.aLines, "<App:InitSuccess>"), -1);
    EXPECT_EQ(r.aLines.back(), "Log system shutdown.");
    // Every write of the start-up ends its line or continues one: no line
    // of the file lacks its prefix or holds another's.
    const std::string sLog = qtest::ReadFile(r.sHome + "/state/wqTerm/wqTerm.log");
    EXPECT_EQ(tLogLinesWithoutTheirPrefix(sLog), std::vector<std::string>());

    // The deletion of the settings store wrote the start-up settings.
    EXPECT_NE(r.sSettings.find("[App]"), std::string::npos);
    EXPECT_NE(r.sSettings.find("ForceLowPowerMode="), std::string::npos);
    EXPECT_NE(r.sSettings.find("NoSplash="), std::string::npos);
    EXPECT_NE(r.sSettings.find("[TermDisplay]"), std::string::npos);
    EXPECT_NE(r.sSettings.find("ReferenceArrowString="), std::string::npos);
}

TEST(EndToEnd, OptionValuesAreConsumedAndPluginPackagesAreInstalled)
{
    const std::string sScripts = qtest::MakeTempDir("wqterm-e2e-lua");
    qtest::WriteFile(sScripts + "/a.lua", "function main() return 1 end\n");
    qtest::WriteFile(sScripts + "/b.lua", "function main() return 2 end\n");
    const tsRun r = tRunAutoExit("--runluascript '" + sScripts + "/a.lua' --stressteststart 40817 --tool NoSuchTool " +
                                 "/nonexistent/Sample.WQPlugin --runluascript '" + sScripts + "/b.lua'");
    ASSERT_EQ(r.nExit, 0);
    // The stress-test value is no document; a plug-in package in any case is
    // installed, not opened; then the scripts in order, then the tool.
    const int nOpen = tFind(r.aLines, "Open(/nonexistent/Sample.WQPlugin)");
    ASSERT_GE(nOpen, 0);
    EXPECT_NE(std::find_if(r.aLines.begin(), r.aLines.end(),
                           [](const std::string& s) { return s.find("Plugin_Install: No such file") != std::string::npos; }),
              r.aLines.end());
    const int nA = tFind(r.aLines, "ArgLuaExec:" + sScripts + "/a.lua{", nOpen);
    ASSERT_GE(nA, 0);
    const int nB = tFind(r.aLines, "ArgLuaExec:" + sScripts + "/b.lua{", nA);
    ASSERT_GE(nB, 0);
    EXPECT_GE(tFind(r.aLines, "<App:ArgRunTool:1>", nB), 0);
    EXPECT_GE(tFind(r.aLines, "ArgRunTool:NoSuchTool{", nB), 0);
    EXPECT_GE(tFind(r.aLines, "Log system shutdown."), 0);
}

// The language registry is read while the frame is made and is complete
// before a document opens: the sections of a document without language
// codes get theirs from it.
TEST(EndToEnd, TheLanguageRegistryIsCompleteWhenTheFirstDocumentOpens)
{
    const std::string sDir = qtest::MakeTempDir("wqterm-e2e-lang");
    const std::string sOut = sDir + "/codes.txt";
    qtest::WriteFile(sDir + "/codes.lua",
                     "function main()\n"
                     "  local d = tApp():GetCurrentDoc()\n"
                     "  local f = io.open('" + sOut + "', 'w')\n"
                     "  for i = 0, d:GetNumSections() - 1 do\n"
                     "    local s = d:GetSection(i)\n"
                     "    local a = s:GetElement():FindAttributeByName('xml:lang')\n"
                     "    f:write(s:GetAttributeS(s:GetElement():FindAttributeByID(1)), '=', a and s:GetAttributeS(a) "
                     "or 'none', ';')\n"
                     "  end\n"
                     "  f:close()\n"
                     "  return 1\n"
                     "end\n");
    const tsRun r = tRunAutoExit("--runluascript '" + sDir + "/codes.lua' '" + std::string(QUARN_BIN_DIR) +
                                 "/Samples/Sample glossary.wqdict'");
    ASSERT_EQ(r.nExit, 0) << r.sStderr;
    EXPECT_EQ(qtest::ReadFile(sOut), "English=en;French=fr;");
    const int nShown = tFind(r.aLines, "<App:FrameShown>");
    ASSERT_GE(nShown, 0);
    const int nWait = tFind(r.aLines, "InitTime[LangDBWait]:", nShown);
    ASSERT_GE(nWait, 0);
    EXPECT_GT(tFind(r.aLines, "Open(", nWait), nWait);
}

TEST(EndToEnd, BatchRunsThatFailEndWithAnErrorStatusAndSayWhyOnStandardError)
{
    const std::string sDir = qtest::MakeTempDir("wqterm-e2e-fail");
    qtest::WriteFile(sDir + "/fails.lua", "function main() error('no such section') end\n");
    qtest::WriteFile(sDir + "/syntax.lua", "function main( return 1 end\n");
    qtest::WriteFile(sDir + "/works.lua", "function main() return 1 end\n");
    qtest::WriteFile(sDir + "/broken.wqdict", "not a document at all");
    struct
    {
        std::string sArgs;
        int nExit;
        const char* sStderr;  // null: nothing on standard error
    } aCases[] = {
        {"--runluascript '" + sDir + "/works.lua'", 0, nullptr},
        {"--runluascript '" + sDir + "/fails.lua'", 1, "no such section"},
        {"--runluascript '" + sDir + "/syntax.lua'", 1, "syntax.lua failed"},
        {"--runluascript '" + sDir + "/missing.lua'", 1, "missing.lua failed"},
        {"'" + sDir + "/missing.wqdict'", 1, "could not open the document"},
        {"'" + sDir + "/broken.wqdict'", 1, "could not open the document"},
        // A later script that works does not hide an earlier failure.
        {"--runluascript '" + sDir + "/fails.lua' --runluascript '" + sDir + "/works.lua'", 1, "fails.lua failed"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sArgs);
        const tsRun r = tRunAutoExit(c.sArgs);
        EXPECT_EQ(r.nExit, c.nExit) << r.sStdout;
        if (c.sStderr)
        {
            EXPECT_NE(r.sStderr.find(c.sStderr), std::string::npos) << r.sStderr;
        }
        else
        {
            EXPECT_EQ(r.sStderr.find("wqTerm:"), std::string::npos) << r.sStderr;
        }
        EXPECT_GE(tFind(r.aLines, "Log system shutdown."), 0) << "the shut-down still runs";
    }
}

// SIGTERM ends the program even when it sits idle with no document and no
// timer left to wake it.
TEST(EndToEnd, AnIdleProgramWithNoDocumentEndsOnSigterm)
{
    const std::string sHome = qtest::MakeTempDir("sigterm-idle");
    const std::string sLog = sHome + "/state/wqTerm/wqTerm.log";
    const auto fLog = [&] {
        std::ifstream in(sLog);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    pid_t nPid;
    {
        qtest::tcEnvGuard home("HOME", sHome.c_str());
        qtest::tcEnvGuard state("XDG_STATE_HOME", (sHome + "/state").c_str());
        qtest::tcEnvGuard config("XDG_CONFIG_HOME", (sHome + "/config").c_str());
        qtest::tcEnvGuard data("XDG_DATA_HOME", (sHome + "/data").c_str());
        nPid = qtest::SpawnProgram({std::string(QUARN_BIN_DIR) + "/wqTerm", "--nouserinteraction"}, "", nullptr);
    }
    ASSERT_GT(nPid, 0);
    const auto fWaitExit = [&](int nMs, int& nStatus) {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
        while (std::chrono::steady_clock::now() < tEnd)
        {
            if (waitpid(nPid, &nStatus, WNOHANG) == nPid)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    };
    const auto tShownBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
    while (fLog().find("<App:FrameShown>") == std::string::npos && std::chrono::steady_clock::now() < tShownBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Past the few seconds in which the frame's timer still runs fast.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    kill(nPid, SIGTERM);
    int nStatus = 0;
    if (!fWaitExit(qtest::BoundMs(8000), nStatus))
    {
        kill(nPid, SIGKILL);
        waitpid(nPid, &nStatus, 0);
        FAIL() << "the program did not end on SIGTERM: " << fLog();
    }
    EXPECT_TRUE(WIFEXITED(nStatus)) << "ended by the signal itself";
    EXPECT_NE(fLog().find("Signal 15: closing"), std::string::npos) << fLog();
}

// A user's start, with a window manager as a user has: the main window is
// drawn before any web view is made (the start page's loads the web engine,
// a good part of a start), the page still gets its view, and the program
// then goes idle; the log says when. Without a window manager the window is
// drawn at once, before anything queued runs, which would prove nothing.
TEST(EndToEnd, TheWindowIsDrawnBeforeTheStartPageMakesItsWebView)
{
    if (!qtest::tcWindowManager::Installed())
        GTEST_SKIP() << "no window manager (openbox) installed";
    const std::string sHome = qtest::MakeTempDir("first-paint");
    const std::string sLog = sHome + "/state/wqTerm/wqTerm.log";
    const auto fLog = [&] { return qtest::ReadFile(sLog); };

    // The display is this test process's own; the manager has taken it once
    // it names its check window on the root window.
    qtest::tcGuiWindowManager wm;
    ASSERT_TRUE(wm.Start());
    const auto fManaged = [] {
        std::string sOut;
        qtest::RunProgram({"/bin/sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null"}, "", &sOut);
        return sOut.find("window id") != std::string::npos;
    };
    const auto tManagedBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(20000));
    while (!fManaged() && std::chrono::steady_clock::now() < tManagedBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!fManaged())
        FAIL() << "the window manager did not take the display";

    pid_t nPid;
    {
        qtest::tcEnvGuard home("HOME", sHome.c_str());
        qtest::tcEnvGuard state("XDG_STATE_HOME", (sHome + "/state").c_str());
        qtest::tcEnvGuard config("XDG_CONFIG_HOME", (sHome + "/config").c_str());
        qtest::tcEnvGuard data("XDG_DATA_HOME", (sHome + "/data").c_str());
        nPid = qtest::SpawnProgram({std::string(QUARN_BIN_DIR) + "/wqTerm", "--nouserinteraction"}, "", nullptr);
    }
    ASSERT_GT(nPid, 0);
    const auto fDone = [&] {
        const std::string s = fLog();
        return s.find("<App:StartIdle>") != std::string::npos &&
               s.find("CREATE_BROWSER: WEBKIT: web view made") != std::string::npos;
    };
    const auto tBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
    while (!fDone() && std::chrono::steady_clock::now() < tBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    qtest::EndProgram(nPid, qtest::BoundMs(8000));
    wm.Stop();

    const std::string s = fLog();
    const size_t nShown = s.find("<App:FrameShown>");
    const size_t nPaint = s.find("<App:FirstPaint>");
    const size_t nView = s.find("CREATE_BROWSER: WEBKIT: web view made");
    const size_t nIdle = s.find("<App:StartIdle>");
    ASSERT_NE(nShown, std::string::npos) << s;
    ASSERT_NE(nPaint, std::string::npos) << "no first paint logged: " << s;
    ASSERT_NE(nView, std::string::npos) << "the start page never got its view: " << s;
    ASSERT_NE(nIdle, std::string::npos) << s;
    EXPECT_LT(nShown, nPaint);
    EXPECT_LT(nPaint, nView) << "a web view was made before the window was drawn";
    EXPECT_LT(nPaint, nIdle);
    EXPECT_EQ(s.find("<App:FirstPaint>", nPaint + 1), std::string::npos) << "logged once";
    EXPECT_EQ(s.find("<App:StartIdle>", nIdle + 1), std::string::npos) << "logged once";
    EXPECT_TRUE(std::regex_search(s, std::regex("InitTime\\[FirstPaint\\]:[0-9]+ms")));
    EXPECT_TRUE(std::regex_search(s, std::regex("InitTime\\[StartIdle\\]:[0-9]+ms")));
}

// With no document open, commands that act on one say so, in a batch run
// as a log line, and the program goes on.
TEST(EndToEnd, DocumentCommandsWithoutADocumentSayWhy)
{
    const std::string sHome = qtest::MakeTempDir("no-document");
    qtest::WriteFile(sHome + "/post.lua", "for _, id in ipairs({26077, 12295, 26055, 26031}) do\n"
                                          "  tPostUICommand(id)\n"
                                          "  tFakeIdleProcessMessageLoop(10)\n"
                                          "end\n"
                                          "tLuaLog(\"POSTED\")\n");
    const tsRun r = tRunAutoExit("--runluascript '" + sHome + "/post.lua'", sHome);
    ASSERT_EQ(r.nExit, 0) << r.sStdout;
    const int nPosted = tFind(r.aLines, "LUA: POSTED");
    ASSERT_GE(nPosted, 0);
    int nSaid = 0;
    for (int i = 0; i < nPosted; ++i)
        if (r.aLines[i].find("MSG:INFO:No document") != std::string::npos)
            ++nSaid;
    EXPECT_EQ(nSaid, 4);
    EXPECT_GE(tFind(r.aLines, "Log system shutdown.", nPosted), 0);
}

TEST(EndToEndChecks, EveryGtkCriticalLineOfARunsStandardErrorIsFoundAndNothingElse)
{
    const struct
    {
        const char* sStderr;
        size_t nFound;
    } aCases[] = {
        {"", 0},
        {"** (wqTerm:1): WARNING **: 10:00:00.000: Disabled hardware acceleration\n", 0},
        {"(wqTerm:1): Gtk-CRITICAL **: 10:00:00.000: gtk_distribute_natural_allocation: assertion "
         "'extra_space >= 0' failed\n",
         1},
        {"(wqTerm:1): Gtk-WARNING **: gtk_disable_setlocale() must be called before gtk_init()\n"
         "(wqTerm:1): Gtk-CRITICAL **: a\nmiddle\n(wqTerm:1): Gtk-CRITICAL **: b",
         2},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(qe2e::tGtkCriticals(c.sStderr).size(), c.nFound) << c.sStderr;
}
