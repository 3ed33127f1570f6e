// What the README's first command builds against what the program reads: the
// program is started under strace, and every file it opens beside itself
// must be built by the one target that `scripts/run` builds. Also what an
// interactive run writes to its terminal.
#include "vkTestSupport.h"
#include "../../support/vkTestProcess.h"

#include "foundation/vkRunTimeData.h"
#include "foundation/vkUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const std::string kBin = QUARN_BIN_DIR;
const std::string kSource = std::string(QUARN_TEST_DATA_DIR) + "/../..";

std::string tEnvFor(const std::string& sHome)
{
    return "HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' XDG_CONFIG_HOME='" + sHome +
           "/config' XDG_DATA_HOME='" + sHome + "/data'";
}

// The targets that scripts/run builds, as its build line names them.
std::vector<std::string> tTargetsOfTheRunScript()
{
    std::istringstream in(qtest::ReadFile(kSource + "/scripts/run"));
    std::vector<std::string> a;
    for (std::string sLine; std::getline(in, sLine);)
    {
        const size_t n = sLine.find("--target ");
        if (n == std::string::npos || sLine.find("scripts/build") == std::string::npos)
            continue;
        std::istringstream words(sLine.substr(n + 9));
        for (std::string s; words >> s && s[0] != '-' && s[0] != '#';)
            a.push_back(s);
    }
    return a;
}

// Every file node the targets' build graph holds below bin/, as "bin/...".
std::set<std::string> tBuiltBy(const std::vector<std::string>& aTargets)
{
    std::vector<std::string> aArgs = {"/usr/bin/ninja", "-C", kBin + "/..", "-t", "graph"};
    for (const std::string& s : aTargets)
        aArgs.push_back(s == "wqTerm" ? "bin/wqTerm" : s);
    std::string sDot;
    EXPECT_EQ(qtest::RunProgram(aArgs, std::string(), &sDot), 0) << sDot;
    std::set<std::string> set;
    const std::regex label("label=\"(bin/[^\"]+)\"");
    for (std::sregex_iterator it(sDot.begin(), sDot.end(), label), end; it != end; ++it)
        set.insert((*it)[1].str());
    return set;
}
} // namespace

TEST(RunTimeDataEndToEnd, EveryFileTheProgramOpensBesideItselfIsBuiltByTheTargetTheRunScriptBuilds)
{
    if (access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "strace is not installed (scripts/debian-packages.txt)";
    const std::vector<std::string> aTargets = tTargetsOfTheRunScript();
    ASSERT_FALSE(aTargets.empty()) << "scripts/run builds no target";
    const std::set<std::string> built = tBuiltBy(aTargets);
    ASSERT_TRUE(built.count("bin/wqTerm")) << "scripts/run does not build the program";

    const std::string sHome = qtest::MakeTempDir("rundata-e2e");
    const std::string sDoc = sHome + "/sample.wqdict";
    qtest::WriteFile(sDoc, qtest::ReadFile(kBin + "/Samples/Sample glossary.wqdict"));
    const std::string sTrace = sHome + "/trace.txt";
    // A sanitized build's leak check cannot run under ptrace: it is left
    // to the tests that do not trace.
    const std::string sCmd = "env " + tEnvFor(sHome) + " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" bash '" + kSource + "/scripts/with-xvfb' /usr/bin/strace -ff -qq -e trace=open,openat -o '" +
                             sTrace + "' '" + kBin + "/wqTerm' --nouserinteraction --autoexit '" + sDoc + "' > '" + sHome +
                             "/out.txt' 2>&1";
    ASSERT_EQ(std::system(sCmd.c_str()), 0) << qtest::ReadFile(sHome + "/out.txt");

    // open(at) of a file under bin/ that succeeded; folders are listings.
    const std::regex open("open(at)?\\((AT_FDCWD, )?\"" + kBin + "/+([^\"]+)\", ([A-Z_|]+)[^=]*= ([0-9]+)");
    // One trace file per thread (-ff): with threads in one file, a call
    // another thread interrupts is split over two lines.
    std::string sTraces;
    if (DIR* pDir = opendir(sHome.c_str()))
    {
        while (const dirent* p = readdir(pDir))
            if (std::string(p->d_name).rfind("trace.txt.", 0) == 0)
                sTraces += qtest::ReadFile(sHome + "/" + p->d_name);
        closedir(pDir);
    }
    std::set<std::string> opened;
    std::istringstream in(sTraces);
    for (std::string sLine; std::getline(in, sLine);)
    {
        std::smatch m;
        if (!std::regex_search(sLine, m, open) || m[4].str().find("O_DIRECTORY") != std::string::npos)
            continue;
        std::string sFile = std::regex_replace(m[3].str(), std::regex("/+"), "/");
        // The program and its library are the build's own outputs anyway.
        if (sFile == "wqTerm" || sFile.find(".so") != std::string::npos)
            continue;
        opened.insert("bin/" + sFile);
    }
    ASSERT_GT(opened.size(), 5u) << "the trace shows no data read: " << sTraces.substr(0, 2000);
    for (const std::string& s : opened)
        EXPECT_TRUE(built.count(s)) << s << " is read by the program but not built by scripts/run";
    // So are the files whose absence the program reports (some are read
    // only when a list or a sort needs them).
    for (const std::wstring& s : tRunTimeDataFiles())
        EXPECT_TRUE(built.count("bin/" + tToUTF8(s))) << tToUTF8(s);
    EXPECT_TRUE(opened.count("bin/CharacterDatabase/UnicodeDatabase.dat"));
    EXPECT_TRUE(opened.count("bin/LanguageRegistry/language-subtag-registry.txt"));
    // A complete build says nothing is missing.
    const std::string sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
    EXPECT_EQ(sLog.find("missing in"), std::string::npos) << sLog;
}

// An interactive run (no batch flag) on a document, idle for ten seconds:
// the terminal gets no log line that is not a warning or an error.
TEST(RunTimeDataEndToEnd, AnInteractiveRunWritesOnlyWarningsAndErrorsToItsTerminal)
{
    const std::string sHome = qtest::MakeTempDir("quiet-terminal");
    const std::string sDoc = sHome + "/sample.wqdict";
    qtest::WriteFile(sDoc, qtest::ReadFile(kBin + "/Samples/Sample glossary.wqdict"));
    const std::string sLog = sHome + "/state/wqTerm/wqTerm.log";
    const std::string sOut = sHome + "/out.txt";
    const std::string sCmd = "env " + tEnvFor(sHome) + " '" + kBin + "/wqTerm' '" + sDoc + "' > '" + sOut +
                             "' 2>&1 & p=$!; for i in $(seq 600); do grep -q '<App:FrameShown>' '" + sLog +
                             "' 2>/dev/null && break; sleep 0.1; done; sleep 10; kill $p; wait $p";
    std::system(sCmd.c_str());
    const std::string sLogText = qtest::ReadFile(sLog);
    ASSERT_NE(sLogText.find("<App:FrameShown>"), std::string::npos) << sLogText.substr(0, 3000);
    ASSERT_NE(sLogText.find("Signal 15"), std::string::npos) << "the run was not idle to its end";
    std::istringstream in(qtest::ReadFile(sOut));
    int nLogLines = 0;
    for (std::string sLine; std::getline(in, sLine);)
    {
        // The toolkit's own messages are not the log's.
        if (sLine.find("Gtk-") != std::string::npos || sLine.find("GLib") != std::string::npos || sLine.empty())
            continue;
        const bool bWarning = std::regex_search(sLine, std::regex("^(ERROR|WARNING|Warning|Visible warning|FATAL)", std::regex::icase));
        if (!bWarning && sLogText.find("|" + sLine) != std::string::npos)
        {
            ++nLogLines;
            ADD_FAILURE() << "a log line on the terminal: " << sLine;
        }
        if (nLogLines > 5)
            break;
    }
    // The file has every line.
    EXPECT_GT(std::count(sLogText.begin(), sLogText.end(), '\n'), 200) << sLogText.substr(0, 2000);
}
