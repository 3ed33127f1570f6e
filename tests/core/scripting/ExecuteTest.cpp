/*
 * Real child processes are started through the program-launching functions, and their exit codes,
 * captured lines, warnings and display form are compared with fixed expectations. Small shell
 * scripts in temporary folders play the external tools, and a scoped PATH decides which of them
 * can be found. Calls that log run inside CaptureOutput, and VisibleWarnings picks the shown
 * warnings out of that text. The converter tests share a fixture whose fake converter writes its
 * arguments to a file that the tests read back. The search tests look at g_ExternalTools, a global
 * that each tInitExternalTools call updates.
 */
#include "ScriptTestSupport.h"

#include "foundation/vkExternalTools.h"
#include "foundation/vkUtils.h"
#include "scripting/vkExternalPrograms.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using qscript::CaptureOutput;
using qscript::VisibleWarnings;
using qscript::W;

namespace
{
// The texts of the visible warnings in a log text.
// An executable shell script.
std::string Script(const std::string& sFolder, const std::string& sName, const std::string& sBody)
{
    const std::string sPath = sFolder + "/" + sName;
    qtest::WriteFile(sPath, "#!/bin/sh\n" + sBody);
    // Without the execute bit the script could not be started and would give "Permission denied".
    chmod(sPath.c_str(), 0755);
    return sPath;
}

// Sets PATH for the scope.
struct tcPathGuard : qtest::tcEnvGuard
{
    // The value replaces the whole PATH, so a folder that is not named in it is not searched.
    explicit tcPathGuard(const std::string& sPath) : qtest::tcEnvGuard("PATH", sPath.c_str()) {}
};

// A final newline adds no empty entry, but an empty line between others is kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> a;
    std::istringstream in(s);
    std::string sLine;
    while (std::getline(in, sLine))
        a.push_back(sLine);
    return a;
}
}  // namespace

// Both vectors start with "before", which shows that lines are appended behind what is already
// there and that exit code 0 leaves the vectors untouched.
TEST(Execute, ExitCodesAndBothStreamsComeBackOnlyOnFailure)
{
    struct tsCase
    {
        const char* sScript;
        long nExit;
        std::vector<std::wstring> asOut, asErr;
    };
    // The third script prints a\r\nb without a final newline and expects "a" and "b": the carriage
    // return goes with the line end, and an unfinished last line still counts. The last one kills
    // its own shell, and death by signal 9 is reported as 128 + 9 = 137.
    const tsCase aCases[] = {
        {"echo out; echo err >&2; exit 0", 0, {L"before"}, {L"before"}},
        {"echo out; echo err >&2; exit 1", 1, {L"before", L"out"}, {L"before", L"err"}},
        {"printf 'a\\r\\nb'; printf 'e1\\ne2\\n' >&2; exit 42", 42, {L"before", L"a", L"b"},
         {L"before", L"e1", L"e2"}},
        {"exit 7", 7, {L"before"}, {L"before"}},
        {"kill -9 $$", 128 + 9, {L"before"}, {L"before"}},
    };
    for (const tsCase& c : aCases)
    {
        std::vector<std::wstring> asOut = {L"before"}, asErr = {L"before"};
        EXPECT_EQ(tExecute({L"/bin/sh", L"-c", W(c.sScript)}, asOut, asErr), c.nExit) << c.sScript;
        EXPECT_EQ(asOut, c.asOut) << c.sScript;
        EXPECT_EQ(asErr, c.asErr) << c.sScript;
    }
}

TEST(Execute, QuotedAndShellCharacterArgumentsArriveWhole)
{
    const std::string sDir = qtest::MakeTempDir("exec-args");
    // Each of these would change if a shell or option parser read it on the way; the $(touch ...)
    // one would even create the file x in sDir.
    const std::vector<std::wstring> asArgs = {L"two words", L"say \"hi\"", L"it's", L"$(touch " + W(sDir) + L"/x)",
                                              L"a;b|c&d>e", L"-n", L"", L"W\u00f6rter"};
    // The script prints its arguments one per line. The "sh" behind it becomes $0, so the first
    // tested argument is $1 and is not lost. Exit code 1 is needed because output comes back only
    // on failure.
    std::vector<std::wstring> asCmd = {L"/bin/sh", L"-c", L"printf '%s\\n' \"$@\"; exit 1", L"sh"};
    asCmd.insert(asCmd.end(), asArgs.begin(), asArgs.end());
    std::vector<std::wstring> asOut, asErr;
    EXPECT_EQ(tExecute(asCmd, asOut, asErr), 1);
    EXPECT_EQ(asOut, asArgs);
    struct stat st;
    // The file must not exist, which proves that the command substitution never ran.
    EXPECT_NE(stat((sDir + "/x").c_str(), &st), 0);
}

TEST(Execute, AProgramThatCannotStartGivesMinusOneAndAWarningWithItsPathAndTheReason)
{
    const std::string sDir = qtest::MakeTempDir("exec-missing");
    // Written without the chmod that Script does, so the file is there but cannot be executed.
    qtest::WriteFile(sDir + "/not-executable", "#!/bin/sh\n");
    struct tsCase
    {
        std::wstring sProgram;
        const char* sReason;
    };
    // The third name has no slash and is therefore looked up on PATH, so it covers a search that
    // finds nothing.
    const tsCase aCases[] = {{L"/nonexistent/program", "No such file or directory"},
                             {W(sDir + "/not-executable"), "Permission denied"},
                             {L"no-such-program-anywhere", "No such file or directory"}};
    for (const tsCase& c : aCases)
    {
        std::vector<std::wstring> asOut, asErr;
        // A program's own exit code lies between 0 and 255, so -1 can only mean that none was
        // started.
        EXPECT_EQ(tExecute({c.sProgram, L"x"}, asOut, asErr), -1);
        EXPECT_TRUE(asOut.empty());
        ASSERT_EQ(asErr.size(), 1u);
        EXPECT_EQ(asErr[0], L"Cannot start " + c.sProgram + L": " + W(c.sReason));

        long nExit = 0;
        // The same failure through the warning helper: the bracketed prefix shows the whole
        // command with its argument x, while the message behind it names the program alone.
        const std::string sLog = CaptureOutput([&] { nExit = tExecuteHelperWarn({c.sProgram, L"x"}); });
        EXPECT_EQ(nExit, -1);
        EXPECT_NE(sLog.find("tExecuteHelper:Error"), std::string::npos);
        EXPECT_EQ(VisibleWarnings(sLog), std::vector<std::string>{"ERROR [" + tToUTF8(c.sProgram) + " x] Cannot start " +
                                                                   tToUTF8(c.sProgram) + ": " + c.sReason});
    }
    std::vector<std::wstring> asOut, asErr;
    // An empty command, with no program name at all, gives -1 as well.
    EXPECT_EQ(tExecute({}, asOut, asErr), -1);
}

TEST(Execute, HelperWarnShowsOneWarningPerErrorLineAndNothingOnSuccess)
{
    long nExit = 0;
    std::string sLog = CaptureOutput(
        [&] { nExit = tExecuteHelperWarn({L"/bin/sh", L"-c", L"echo o1; echo e1 >&2; echo e2 >&2; exit 3"}); });
    EXPECT_EQ(nExit, 3);
    // Only the script text contains blanks, so it alone is quoted in the display form.
    const std::string sCmd = "/bin/sh -c \"echo o1; echo e1 >&2; echo e2 >&2; exit 3\"";
    EXPECT_NE(sLog.find("EXEC:" + sCmd), std::string::npos);
    EXPECT_NE(sLog.find("OUTPUT:"), std::string::npos);
    EXPECT_NE(sLog.find("ERRORS:"), std::string::npos);
    EXPECT_NE(sLog.find("EXEC_DONE:" + sCmd), std::string::npos);
    EXPECT_EQ(VisibleWarnings(sLog),
              (std::vector<std::string>{"ERROR [" + sCmd + "] e1", "ERROR [" + sCmd + "] e2"}));

    // The exit code decides, not the text on standard error: with exit 0 the line "warn" must not
    // turn into a warning.
    sLog = CaptureOutput([&] { nExit = tExecuteHelperWarn({L"/bin/sh", L"-c", L"echo warn >&2; exit 0"}); });
    EXPECT_EQ(nExit, 0);
    EXPECT_TRUE(VisibleWarnings(sLog).empty());
    EXPECT_EQ(sLog.find("tExecuteHelper:Error"), std::string::npos);
}

TEST(Execute, OffTheMainThreadWarningsAreOnlyLogged)
{
    long nExit = 0;
    const std::string sLog = CaptureOutput([&] {
        std::thread t([&] { nExit = tExecuteHelperWarn({L"/bin/sh", L"-c", L"echo bad >&2; exit 2"}); });
        // Joining inside the captured call keeps the thread's log text within the capture and
        // makes nExit final before it is read.
        t.join();
    });
    EXPECT_EQ(nExit, 2);
    EXPECT_TRUE(VisibleWarnings(sLog).empty());
    EXPECT_NE(sLog.find("ERROR [/bin/sh -c \"echo bad >&2; exit 2\"] bad"), std::string::npos);
}

TEST(Execute, DisplayFormQuotesArgumentsWithBlanksOrQuotes)
{
    // An inner quote gets a backslash, and an empty argument shows as "" so that it stays visible.
    // A backslash alone neither causes quoting nor is doubled.
    EXPECT_EQ(tCommandDisplayForm({L"/bin/prog", L"plain", L"two words", L"say \"hi\"", L"", L"back\\slash"}),
              L"/bin/prog plain \"two words\" \"say \\\"hi\\\"\" \"\" back\\slash");
}

TEST(Execute, PathsStartingWithADashAreMadeAbsolute)
{
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof(buf)), nullptr);
    // A leading dash could be read as an option by the called program; with the current folder in
    // front, the argument starts with "/". A dash further in, or after a slash, changes nothing.
    EXPECT_EQ(tPathAsArgument(L"-o.xml"), W(buf) + L"/-o.xml");
    EXPECT_EQ(tPathAsArgument(L"-"), W(buf) + L"/-");
    EXPECT_EQ(tPathAsArgument(L"a-b.xml"), L"a-b.xml");
    EXPECT_EQ(tPathAsArgument(L"/x/-y"), L"/x/-y");
}

// The converter ---------------------------------------------------------------

struct Converter : ::testing::Test
{
    std::string sBin, sRecord;
    // A pointer, because the PATH value is known only once SetUp has made sBin.
    std::unique_ptr<tcPathGuard> pPath;
    void SetUp() override
    {
        // The real converter must not be on this machine: the fake one on
        // PATH is the only one found.
        struct stat st;
        if (stat("/usr/bin/ebook-convert", &st) == 0)
            GTEST_SKIP() << "a real ebook-convert is installed";
        sBin = qtest::MakeTempDir("conv-bin");
        // Only the path is set here; the file appears when the fake converter first runs, so its
        // absence shows that nothing ran.
        sRecord = qtest::MakeTempDir("conv-rec") + "/args";
        pPath = std::make_unique<tcPathGuard>(sBin + ":/usr/bin:/bin");
    }
    // A fake converter that records one argument per line.
    void Fake(const std::string& sTail)
    {
        // The arguments are recorded before sTail runs, so an exit in the tail cannot skip them.
        // The ">" empties the file on each run, which leaves the arguments of the latest call
        // only.
        Script(sBin, "ebook-convert", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + sRecord + "'\n" + sTail);
    }
};

TEST_F(Converter, EachKindPassesItsPathsAndOnlyFB2AddsItsOptionLast)
{
    Fake("exit 0\n");
    tcConverterCalibre conv;
    EXPECT_FALSE(conv.IsInitialized());
    std::string sLog = CaptureOutput([&] { EXPECT_TRUE(conv.InitConverterCalibre()); });
    EXPECT_TRUE(conv.IsInitialized());
    EXPECT_EQ(conv.GetConverterPath(), W(sBin + "/ebook-convert"));
    EXPECT_NE(sLog.find("SUCCESS: Calibre converter found at: " + sBin + "/ebook-convert"), std::string::npos);

    const std::wstring sIn = L"/books/my \"best\" book.fb2";
    const std::wstring sOut = L"/out/text file.txt";
    using tfKind = bool (tcConverterCalibre::*)(const std::wstring&, const std::wstring&) const;
    // Each conversion method is paired with the extra arguments expected after the two paths.
    const std::pair<tfKind, std::vector<std::string>> aKinds[] = {
        {&tcConverterCalibre::MobiToText, {}},
        {&tcConverterCalibre::CHMToText, {}},
        {&tcConverterCalibre::EPUBToText, {}},
        {&tcConverterCalibre::FB2ToText, {"--no-inline-fb2-toc"}},
    };
    for (const auto& k : aKinds)
    {
        EXPECT_TRUE((conv.*k.first)(sIn, sOut));
        std::vector<std::string> asExpected = {tToUTF8(sIn), tToUTF8(sOut)};
        asExpected.insert(asExpected.end(), k.second.begin(), k.second.end());
        EXPECT_EQ(Lines(qtest::ReadFile(sRecord)), asExpected);
    }
    // Options are split at blanks; a relative path with a leading dash is
    // not taken for an option.
    EXPECT_TRUE(conv.Convert(L"-in.epub", L"out.txt", L"--a  --b x"));
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof(buf)), nullptr);
    // The double blank between --a and --b makes no empty argument, and out.txt stays relative
    // because it has no leading dash.
    EXPECT_EQ(Lines(qtest::ReadFile(sRecord)),
              (std::vector<std::string>{std::string(buf) + "/-in.epub", "out.txt", "--a", "--b", "x"}));
}

TEST_F(Converter, WarningsOnSuccessAreDroppedAndThreeErrorLinesGiveThreeWarnings)
{
    Fake("echo 'just a note' >&2\nexit 0\n");
    tcConverterCalibre conv;
    ASSERT_TRUE(conv.InitConverterCalibre());
    bool bOk = false;
    std::string sLog = CaptureOutput([&] { bOk = conv.EPUBToText(L"/b/in.epub", L"/b/out.txt"); });
    EXPECT_TRUE(bOk);
    EXPECT_TRUE(VisibleWarnings(sLog).empty());

    // The script is replaced under the same path, so conv needs no second InitConverterCalibre to
    // run the new one.
    Fake("echo one >&2; echo two >&2; echo three >&2\nexit 1\n");
    sLog = CaptureOutput([&] { bOk = conv.EPUBToText(L"/b/in.epub", L"/b/out.txt"); });
    EXPECT_FALSE(bOk);
    const std::string sCmd = "[" + sBin + "/ebook-convert /b/in.epub /b/out.txt] ";
    EXPECT_EQ(VisibleWarnings(sLog),
              (std::vector<std::string>{"ERROR " + sCmd + "one", "ERROR " + sCmd + "two", "ERROR " + sCmd + "three"}));
}

TEST_F(Converter, WithoutAConverterNothingRunsAndConvertWarns)
{
    // Fake has not been called yet, so sBin is empty and the search must fail.
    tcConverterCalibre conv;
    std::string sLog = CaptureOutput([&] { EXPECT_FALSE(conv.InitConverterCalibre()); });
    EXPECT_FALSE(conv.IsInitialized());
    EXPECT_EQ(sLog.find("SUCCESS"), std::string::npos);
    // Starts as true so that the false below has to come from the call.
    bool bOk = true;
    sLog = CaptureOutput([&] { bOk = conv.MobiToText(L"/b/in.mobi", L"/b/out.txt"); });
    EXPECT_FALSE(bOk);
    ASSERT_EQ(VisibleWarnings(sLog).size(), 1u);
    EXPECT_NE(VisibleWarnings(sLog)[0].find("\"ebook-convert\" was not found (Debian package calibre)"),
              std::string::npos);

    // Empty paths never run the converter, even when there is one.
    Fake("exit 0\n");
    // The same object can be initialised again after a failed try, once a converter is on PATH.
    ASSERT_TRUE(conv.InitConverterCalibre());
    EXPECT_FALSE(conv.Convert(L"", L"/b/out.txt", L""));
    EXPECT_FALSE(conv.Convert(L"/b/in", L"", L""));
    struct stat st;
    EXPECT_NE(stat(sRecord.c_str(), &st), 0);
}

// The start-up search -----------------------------------------------------------

TEST(ExternalToolsInit, XsltprocIsTakenFromTheExtensionsFolderFirstThenFromPath)
{
    const std::string sExt = qtest::MakeTempDir("ext"), sBin = qtest::MakeTempDir("bin");
    Script(sBin, "xsltproc", "exit 0\n");
    {
        tcPathGuard path(sBin);
        tInitExternalTools(W(sExt));
        // The extensions folder is still empty, so the search goes on to PATH.
        EXPECT_EQ(g_ExternalTools[L"xsltproc"], W(sBin + "/xsltproc"));
        Script(sExt, "xsltproc", "exit 0\n");
        tInitExternalTools(W(sExt));
        EXPECT_EQ(g_ExternalTools[L"xsltproc"], W(sExt + "/xsltproc"));
    }
    {
        tcPathGuard path(qtest::MakeTempDir("empty"));
        tInitExternalTools(W(qtest::MakeTempDir("ext-empty")));
        // The count is checked first, since operator[] would itself insert an empty entry for a
        // missing key.
        EXPECT_EQ(g_ExternalTools.count(L"xsltproc"), 1u);
        EXPECT_EQ(g_ExternalTools[L"xsltproc"], L"");
    }
    // Both PATH guards are gone here, so this search uses the machine's own PATH and needs an
    // installed xsltproc.
    tInitExternalTools(L"");
    const std::wstring sFound = g_ExternalTools[L"xsltproc"];
    // "/xsltproc" has 9 characters; a longer result means that a folder stands in front of it.
    ASSERT_GT(sFound.size(), 9u);
    EXPECT_EQ(sFound.substr(sFound.size() - 9), L"/xsltproc");
}

TEST(ExternalToolsInit, TheExtensionsFolderIsPluginsInTheApplicationsDocumentsFolder)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no toolkit application";
    const std::wstring s = tGetExtensionsFolder();
    ASSERT_FALSE(s.empty());
    // Only the last 8 characters, the length of "/Plugins", are compared, because the folder
    // before them differs between machines.
    EXPECT_EQ(s.substr(s.size() - 8), L"/Plugins");
}
