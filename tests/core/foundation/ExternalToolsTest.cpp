/*
 * Checks how helper programs are found, started and cleaned up after, using real temporary
 * folders, the PATH variable and /bin/sh. The search walks a folder list in order and turns to
 * PATH only on request; the runner passes a list of arguments and appends output lines to the
 * caller's vectors. Temporary files go when their deleter leaves its scope. The tool registry is
 * global, so its test empties it before and after use.
 */
#include "foundation/vkExternalTools.h"

#include "FoundationTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using qfound::W;

namespace
{
// True for folders as well as files; any failure of stat counts as absent.
bool tExists(const std::string& s)
{
    struct stat st;
    return stat(s.c_str(), &st) == 0;
}

// Sets PATH for the scope.
struct tcPathGuard : qtest::tcEnvGuard
{
    explicit tcPathGuard(const std::string& sPath) : qtest::tcEnvGuard("PATH", sPath.c_str()) {}
};
}

TEST(ExternalTools, SearchTakesTheFirstFolderHoldingTheTool)
{
    std::string a = qtest::MakeTempDir("a"), b = qtest::MakeTempDir("b"), c = qtest::MakeTempDir("c");
    qtest::WriteFile(b + "/tool", "x");
    mkdir((c + "/tool").c_str(), 0700); // a folder of that name does not count
    // The tool is so far only in b, so the search must pass over a. Once a holds one too, the same
    // list gives a's copy, as order decides.
    EXPECT_EQ(tAutoSearchForTool(W(a + ";" + b), L"tool", false), W(b + "/tool"));
    EXPECT_EQ(tAutoSearchForTool(W(c + ";" + a), L"tool", false), L"");
    qtest::WriteFile(a + "/tool", "x");
    EXPECT_EQ(tAutoSearchForTool(W(a + ";" + b), L"tool", false), W(a + "/tool"));
    // A folder given with a trailing slash must not yield a doubled slash in the result.
    EXPECT_EQ(tAutoSearchForTool(W(b + "/;" + a), L"tool", false), W(b + "/tool"));
    EXPECT_EQ(tAutoSearchForTool(W(a + ";" + b), L"other", false), L"");
    EXPECT_EQ(tAutoSearchForTool(L"", L"tool", false), L"");
}

TEST(ExternalTools, LineBreaksSeparateFoldersLikeSemicolonsAndEmptyEntriesAreSkipped)
{
    std::string a = qtest::MakeTempDir("a"), b = qtest::MakeTempDir("b");
    qtest::WriteFile(b + "/tool", "x");
    // Each list also begins and ends with a separator, so empty entries occur at both ends as well
    // as in the middle. The message prints the separator's length because line breaks would be
    // unreadable there.
    for (const char* sSep : {"\r\n", "\r", "\n", ";;", ";\r\n;"})
        EXPECT_EQ(tAutoSearchForTool(W(";" + a + sSep + b + sSep), L"tool", false), W(b + "/tool"))
            << std::string(sSep).size();
}

TEST(ExternalTools, SearchPathIsConsultedOnlyWhenAskedAndAfterTheGivenFolders)
{
    std::string a = qtest::MakeTempDir("a"), p1 = qtest::MakeTempDir("p"), p2 = qtest::MakeTempDir("p");
    qtest::WriteFile(p2 + "/tool", "x");
    // PATH is split at colons, unlike the folder list. The tool lies in its second folder, so the
    // search has to go beyond the first.
    tcPathGuard path(p1 + ":" + p2);
    EXPECT_EQ(tAutoSearchForTool(W(a), L"tool", true), W(p2 + "/tool"));
    EXPECT_EQ(tAutoSearchForTool(W(a), L"tool", false), L"");
    qtest::WriteFile(a + "/tool", "x");
    EXPECT_EQ(tAutoSearchForTool(W(a), L"tool", true), W(a + "/tool"));
}

TEST(ExternalTools, ArgumentsReachTheProgramUnchanged)
{
    std::string sDir = qtest::MakeTempDir("exec");
    std::vector<std::wstring> asArgs = {L"two words", L"say \"hi\"", L"it's", L"", L"  ",
                                        L"$(touch " + W(sDir) + L"/pwned)", L"a;b|c&d", L"\\back\\", L"W\u00f6rter"};
    // The word after the script becomes $0, so the test arguments start at $1. "$@" hands each on
    // as it is, and printf repeats its format to print one per line, an empty argument giving an
    // empty line.
    std::vector<std::wstring> asCmd = {L"/bin/sh", L"-c", L"printf '%s\\n' \"$@\"", L"sh"};
    asCmd.insert(asCmd.end(), asArgs.begin(), asArgs.end());
    std::vector<std::wstring> asOut = {L"earlier"}, asErr;
    EXPECT_EQ(tDoExecHelper(asCmd, asOut, asErr), 0);
    std::vector<std::wstring> asExpected = {L"earlier"};
    asExpected.insert(asExpected.end(), asArgs.begin(), asArgs.end());
    EXPECT_EQ(asOut, asExpected);
    EXPECT_TRUE(asErr.empty());
    // The file would exist if a shell had parsed the arguments and run the touch command.
    EXPECT_FALSE(tExists(sDir + "/pwned"));
}

TEST(ExternalTools, ExitCodeAndErrorLinesComeBack)
{
    std::vector<std::wstring> asOut, asErr = {L"old"};
    // Lines are added behind what the vectors already hold, and each stream goes to its own
    // vector.
    EXPECT_EQ(tDoExecHelper({L"/bin/sh", L"-c", L"echo out; echo e1 >&2; echo e2 >&2; exit 3"}, asOut, asErr), 3);
    EXPECT_EQ(asOut, std::vector<std::wstring>{L"out"});
    EXPECT_EQ(asErr, (std::vector<std::wstring>{L"old", L"e1", L"e2"}));

    // Much output on both streams at once does not stall the runner.
    asOut.clear();
    asErr.clear();
    // The loop writes roughly 189,000 bytes to one stream and 169,000 to the other, more than a
    // pipe usually holds. Reading one stream to its end before starting on the other would leave
    // both processes waiting.
    EXPECT_EQ(tDoExecHelper({L"/bin/sh", L"-c", L"i=0; while [ $i -lt 20000 ]; do echo line$i; echo err$i >&2; i=$((i+1)); done"},
                            asOut, asErr),
              0);
    EXPECT_EQ(asOut.size(), 20000u);
    EXPECT_EQ(asErr.size(), 20000u);
    EXPECT_EQ(asOut.back(), L"line19999");
}

TEST(ExternalTools, ProgramThatCannotStartGivesMinusOne)
{
    std::vector<std::wstring> asOut, asErr;
    // A program that cannot be started and an empty command both give -1, which lies outside the
    // exit codes 0 to 255.
    EXPECT_EQ(tDoExecHelper({L"/nonexistent/program", L"x"}, asOut, asErr), -1);
    EXPECT_EQ(tDoExecHelper({}, asOut, asErr), -1);
    EXPECT_TRUE(asOut.empty());
}

TEST(ExternalTools, TempFileDeleterRemovesItsFilesAndSkipsTheRest)
{
    std::string sDir = qtest::MakeTempDir("tmp");
    qtest::WriteFile(sDir + "/one", "1");
    qtest::WriteFile(sDir + "/two", "2");
    qtest::WriteFile(sDir + "/keep", "k");
    mkdir((sDir + "/folder").c_str(), 0700);
    {
        // Deletion happens when the inner block ends. "two" is added after an empty name and a
        // missing file, so neither may stop the rest from being removed. A folder is left in
        // place.
        tcTempFileDeleter deleter(W(sDir + "/one"));
        deleter.AddFile(L"");
        deleter.AddFile(W(sDir + "/missing"));
        deleter.AddFile(W(sDir + "/two"));
        deleter.AddFile(W(sDir + "/folder"));
    }
    EXPECT_FALSE(tExists(sDir + "/one"));
    EXPECT_FALSE(tExists(sDir + "/two"));
    EXPECT_TRUE(tExists(sDir + "/keep"));
    EXPECT_TRUE(tExists(sDir + "/folder"));
    // A deleter without files must also be destroyed without trouble.
    tcTempFileDeleter empty;
}

TEST(ExternalTools, RegistryAddsAnEmptyEntryOnLookup)
{
    g_ExternalTools.clear();
    EXPECT_TRUE(g_ExternalTools.empty());
    // Looking up with [] inserts the name with an empty path, so an empty value means no path is
    // known. Use count or find to ask without adding an entry.
    EXPECT_EQ(g_ExternalTools[L"xsltproc"], L"");
    EXPECT_EQ(g_ExternalTools.count(L"xsltproc"), 1u);
    g_ExternalTools[L"xsltproc"] = L"/usr/bin/xsltproc";
    size_t n = 0;
    for (const auto& entry : g_ExternalTools)
    {
        EXPECT_EQ(entry.first, L"xsltproc");
        EXPECT_EQ(entry.second, L"/usr/bin/xsltproc");
        ++n;
    }
    EXPECT_EQ(n, 1u);
    g_ExternalTools.clear();
}
