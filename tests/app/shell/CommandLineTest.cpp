// The start-up command line and the window geometry, read without starting
// the program.
#include "shell/vkCommandLine.h"
#include "shell/vkWindowGeometry.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include <string>
#include <vector>

namespace
{
// Slot 0 gets a program path, as in a real argument vector, so the listed arguments start at index
// 1; tArgs({}) gives a list of one, not an empty one.
std::vector<wxString> tArgs(std::initializer_list<const wchar_t*> aArgs)
{
    std::vector<wxString> a{L"/opt/wqTerm"};
    for (const wchar_t* s : aArgs)
        a.push_back(s);
    return a;
}

std::wstring tJoin(const std::vector<wxString>& a)
{
    std::wstring s;
    for (const wxString& x : a)
        s += (s.empty() ? L"" : L"|") + x.ToStdWstring();
    return s;
}

// One row of the table test: the arguments after the program path, then what the parser must make
// of them. Lists are written in tJoin's form, with "|" between entries.
struct tsCase
{
    const char* sName;
    std::vector<const wchar_t*> aArgs;
    const wchar_t* sDocument;
    const wchar_t* sScripts;
    const wchar_t* sTools;
    bool bAutoExit;
    bool bNoUserInteraction;
    bool bServerStart;
    bool bLowPower;
};
}

// The same word is tried in two places: standing alone it asks for help, while after an option
// that takes a value it is swallowed as that value and must not set bHelp.
TEST(CommandLine, HelpIsARequestAndNeverTheDocument)
{
    const tsCommandLine help = tParseCommandLine(tArgs({L"--help"}), false);
    EXPECT_TRUE(help.bHelp);
    EXPECT_EQ(help.sDocument, L"");
    // As a value it is the value.
    const tsCommandLine script = tParseCommandLine(tArgs({L"--runluascript", L"--help"}), false);
    EXPECT_FALSE(script.bHelp);
    ASSERT_EQ(script.aLuaScripts.size(), 1u);
    EXPECT_EQ(script.aLuaScripts[0], L"--help");
    EXPECT_FALSE(tParseCommandLine(tArgs({L"doc.wqdict"}), false).bHelp);
    const wxString sUsage = tCommandLineUsage(L"wqTerm");
    for (const wchar_t* sOption : {L"--runluascript", L"--tool", L"--serversetting", L"--serverstart",
                                   L"--nouserinteraction", L"--autoexit", L"--lowpower", L"--help"})
        EXPECT_NE(sUsage.Find(sOption), wxNOT_FOUND) << sOption;
}

TEST(CommandLine, TableOfArgumentLists)
{
    // The columns after the argument list are document, scripts, tools, then the flags for
    // automatic exit, no user interaction, server start and low power. In the switches row
    // --nopython has no column of its own; it is there to show that it is not taken for the
    // document.
    const tsCase aCases[] = {
        {"nothing", {}, L"", L"", L"", false, false, false, false},
        {"scripts, tool and document keep their order",
         {L"--runluascript", L"a.lua", L"doc.wqdict", L"--runluascript", L"b.lua", L"--tool", L"Count"},
         L"doc.wqdict", L"a.lua|b.lua", L"Count", false, false, false, false},
        {"tool standing last records nothing", {L"--tool"}, L"", L"", L"", false, false, false, false},
        {"a value is taken whatever it looks like", {L"--runluascript", L"--autoexit"}, L"", L"--autoexit", L"",
         false, false, false, false},
        {"second plain argument is ignored", {L"first.wqdict", L"second.wqdict"}, L"first.wqdict", L"", L"", false,
         false, false, false},
        {"stress-test value is consumed, not a document", {L"--stressteststart", L"12345", L"doc.wqdict"},
         L"doc.wqdict", L"", L"", false, false, false, false},
        {"stress-test enable also consumes its value", {L"--stresstestenable", L"40817"}, L"", L"", L"", false, false,
         false, false},
        {"switches", {L"--nouserinteraction", L"--autoexit", L"--serverstart", L"--lowpower", L"--nopython"}, L"", L"",
         L"", true, true, true, true},
        {"names are case-sensitive: no document of that name", {L"--AutoExit"}, L"", L"", L"", false, false, false,
         false},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        std::vector<wxString> a{L"/opt/wqTerm"};
        for (const wchar_t* s : c.aArgs)
            a.push_back(s);
        // The stress-test flag is false, so the rows that pass stress-test options still expect
        // both stress-test fields to stay false below.
        const tsCommandLine cmd = tParseCommandLine(a, false);
        EXPECT_EQ(cmd.sDocument.ToStdWstring(), c.sDocument);
        EXPECT_EQ(tJoin(cmd.aLuaScripts), c.sScripts);
        EXPECT_EQ(tJoin(cmd.aTools), c.sTools);
        EXPECT_EQ(cmd.bAutoExit, c.bAutoExit);
        EXPECT_EQ(cmd.bNoUserInteraction, c.bNoUserInteraction);
        EXPECT_EQ(cmd.bServerStart, c.bServerStart);
        // This switch is read from the map by its name without the dashes. The count comes first
        // because at() throws for a missing key, which is the case in the rows that do not give
        // the switch.
        EXPECT_EQ(cmd.mapSwitches.count("lowpower") == 1 && cmd.mapSwitches.at("lowpower") == "true", c.bLowPower);
        EXPECT_FALSE(cmd.bStressTestStart);
        EXPECT_FALSE(cmd.bStressTestEnable);
    }
}

TEST(CommandLine, AnUnknownOptionIsRefusedAndNeverTheDocument)
{
    // The first unknown option is the one reported, and a document read before it is kept:
    // doc.wqdict, --bogus, --other gives --bogus and doc.wqdict. In the last row "--" is the
    // script's value and so does not end the options, which makes --x.wqdict an unknown option. In
    // the row before it the second "--" is a plain argument and becomes the document.
    struct
    {
        std::vector<const wchar_t*> aArgs;
        const wchar_t* sUnknown;
        const wchar_t* sDocument;
    } aCases[] = {
        {{L"--bogus"}, L"--bogus", L""},
        {{L"doc.wqdict", L"--bogus", L"--other"}, L"--bogus", L"doc.wqdict"},
        {{L"--AutoExit"}, L"--AutoExit", L""},
        // A value is a value, whatever it looks like.
        {{L"--runluascript", L"--bogus"}, L"", L""},
        {{L"-"}, L"", L"-"},
        {{L"./--bogus"}, L"", L"./--bogus"},
        // "--" ends the options; a value is still a value.
        {{L"--"}, L"", L""},
        {{L"--", L"--bogus.wqdict"}, L"", L"--bogus.wqdict"},
        {{L"--autoexit", L"--", L"--", L"--help"}, L"", L"--"},
        {{L"--runluascript", L"--", L"--x.wqdict"}, L"--x.wqdict", L""},
    };
    for (const auto& c : aCases)
    {
        std::vector<wxString> a{L"/opt/wqTerm"};
        for (const wchar_t* s : c.aArgs)
            a.push_back(s);
        // The last argument labels the row in a failure; the list holds at least the program path,
        // so back() has an element.
        SCOPED_TRACE(wxString(a.back()).utf8_string());
        const tsCommandLine cmd = tParseCommandLine(a, false);
        EXPECT_EQ(cmd.sUnknownOption.ToStdWstring(), std::wstring(c.sUnknown));
        EXPECT_EQ(cmd.sDocument.ToStdWstring(), std::wstring(c.sDocument));
    }
}

TEST(CommandLine, ArgumentZeroIsNeverTheDocument)
{
    EXPECT_TRUE(tParseCommandLine({L"/opt/wqTerm"}, false).sDocument.empty());
}

TEST(CommandLine, StressTestOptionsActOnlyInAStressTestBuild)
{
    // Three options with a value each. None of the values may end up as the document, whichever
    // way the build flag stands.
    const auto a = tArgs({L"--stressteststart", L"anything", L"--stresstestenable", L"x", L"--stresstestconfig",
                          L"Apes.txt"});
    const tsCommandLine off = tParseCommandLine(a, false);
    EXPECT_FALSE(off.bStressTestStart);
    EXPECT_FALSE(off.bStressTestEnable);
    // The configuration name is taken over even when the flag is off; only the two switches depend
    // on it.
    EXPECT_EQ(off.sStressTestConfig, L"Apes.txt");
    const tsCommandLine on = tParseCommandLine(a, true);
    EXPECT_TRUE(on.bStressTestStart);
    EXPECT_TRUE(on.bStressTestEnable);
    EXPECT_TRUE(on.sDocument.empty());
    // Without the option the name falls back to a default.
    EXPECT_EQ(tParseCommandLine(tArgs({}), true).sStressTestConfig, L"Monkey.txt");
}

TEST(CommandLine, ServerSettingsAreKeptInOrder)
{
    const tsCommandLine cmd =
        tParseCommandLine(tArgs({L"--serversetting", L"port=8081", L"--serversetting", L"log=srv"}), false);
    EXPECT_EQ(tJoin(cmd.aServerSettings), L"port=8081|log=srv");
}

TEST(WindowGeometry, ClampTable)
{
    // Input on the left, expected result on the right, for a screen of 1280 by 1024. A position
    // outside the screen goes to 0, each axis by itself: x 1279 stays, 1280 becomes 0, and -20,10
    // becomes 0,10. Sizes are raised to at least 640 by 480, but one larger than the screen, 2000
    // by 1500, is kept.
    struct
    {
        int x, y, w, h;
        int ex, ey, ew, eh;
    } aCases[] = {
        {0, 0, 780, 585, 0, 0, 780, 585},       {-20, 10, 300, 200, 0, 10, 640, 480},
        {1280, 5, 800, 600, 0, 5, 800, 600},    {1279, 1023, 640, 480, 1279, 1023, 640, 480},
        {100, 1024, 639, 479, 100, 0, 640, 480}, {5000, -1, 2000, 1500, 0, 0, 2000, 1500},
    };
    for (const auto& c : aCases)
    {
        tsWindowGeometry g;
        g.x = c.x;
        g.y = c.y;
        g.nWidth = c.w;
        g.nHeight = c.h;
        const tsWindowGeometry r = tClampWindowGeometry(g, 1280, 1024);
        EXPECT_EQ(r.x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(r.y, c.ey) << c.x << "," << c.y;
        EXPECT_EQ(r.nWidth, c.ew) << c.w;
        EXPECT_EQ(r.nHeight, c.eh) << c.h;
    }
}

TEST(WindowGeometry, ReadsTheWindowGroupWithDefaults)
{
    wxStringInputStream empty(wxString{});
    wxFileConfig none(empty);
    const tsWindowGeometry d = tReadWindowGeometry(&none);
    EXPECT_TRUE(d.bMaximized);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.nWidth, 780);
    EXPECT_EQ(d.nHeight, 585);

    // The height is left out on purpose of the row: the stored width 300 must come back together
    // with the default height 585, so defaults apply per value and not per group.
    wxStringInputStream stored(L"[Window]\nmaximized=0\nx=-20\ny=7\nwidth=300\n");
    wxFileConfig config(stored);
    // The reader is started from another group, to show that it finds the window group from there
    // and puts the current path back afterwards.
    config.SetPath(L"/Other");
    const tsWindowGeometry g = tReadWindowGeometry(&config);
    EXPECT_FALSE(g.bMaximized);
    // Reading returns the stored numbers as they are; bringing them into range is the separate
    // clamping step, which turns x -20 into 0 and width 300 into 640 below.
    EXPECT_EQ(g.x, -20);
    EXPECT_EQ(g.y, 7);
    EXPECT_EQ(g.nWidth, 300);
    EXPECT_EQ(g.nHeight, 585);
    EXPECT_EQ(config.GetPath(), L"/Other");
    const tsWindowGeometry c = tClampWindowGeometry(g, 1280, 1024);
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.nWidth, 640);
}
