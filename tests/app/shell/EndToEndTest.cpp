// Starts the real program on a display of its own with a fresh home folder,
// lets it exit by itself and reads its log and settings file.
#include "../../support/vkEndToEnd.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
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
    EXPECT_NE(r.sStdout.find("Plugin_Install: No such file"), std::string::npos);
    const int nA = tFind(r.aLines, "ArgLuaExec:" + sScripts + "/a.lua{", nOpen);
    ASSERT_GE(nA, 0);
    const int nB = tFind(r.aLines, "ArgLuaExec:" + sScripts + "/b.lua{", nA);
    ASSERT_GE(nB, 0);
    EXPECT_GE(tFind(r.aLines, "<App:ArgRunTool:1>", nB), 0);
    EXPECT_GE(tFind(r.aLines, "ArgRunTool:NoSuchTool{", nB), 0);
    EXPECT_GE(tFind(r.aLines, "Log system shutdown."), 0);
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
