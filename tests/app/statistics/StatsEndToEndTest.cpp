// Statistics links in the real program: wqTerm opens a two-section document
// and a script clicks statistics and filter links in its section windows;
// the sibling-pattern filter reaches both through the statistics controller.

#include "io/vkKelvoniFile.h"
#include "model/vkDocument.h"
#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace qstatse2e
{
// Runs inside the program and reports only through log lines: one PASS or FAIL line for each
// check, then DONE. An error that stops the script early therefore shows as a missing DONE and too
// few PASS lines. FILTER_UNAPPLY is clicked in both windows because one sibling link puts a
// condition on each of them.
const char* const g_sStatsScript = R"LUA(
local function check(name, ok, detail)
  if ok then tLuaLog("PASS " .. name) else tLuaLog("FAIL " .. name .. " " .. tostring(detail)) end
end
local f = tFrameWindow()
local w1 = f:GetLanguageWindow(g_pDoc:GetSection(0))
local w2 = f:GetLanguageWindow(g_pDoc:GetSection(1))
check("windows", w1 ~= nil and w2 ~= nil and w1 ~= w2)
check("rows", w1:GetNumLemmaListEntries() == 4 and w2:GetNumLemmaListEntries() == 1)
check("child-parent page", w1:OnLinkClicked("vantor://STATS_CHILDPARENT/"))
-- Entries with a sense child, in every window, through the controller.
w1:OnLinkClicked("vantor://FILTER_SIBLING_PATTERN_wqcmdsep_5/")
check("sibling filter", w1:GetNumLemmaListEntries() == 2 and w2:GetNumLemmaListEntries() == 0,
      w1:GetNumLemmaListEntries() .. "/" .. w2:GetNumLemmaListEntries())
w1:OnLinkClicked("vantor://FILTER_UNAPPLY/")
w2:OnLinkClicked("vantor://FILTER_UNAPPLY/")
check("unapplied", w1:GetNumLemmaListEntries() == 4 and w2:GetNumLemmaListEntries() == 1)
-- A section number past the document's filters nothing.
w1:OnLinkClicked("vantor://FILTER_CHILD_SECTION_wqcmdsep_3,4,5/")
check("bad section", w1:GetNumLemmaListEntries() == 4 and w2:GetNumLemmaListEntries() == 1)
tLuaLog("DONE")
)LUA";

// Runs wqTerm to its end and returns the lines of its log; the exit code comes back in nExit.
// sHome is put between single quotes here, but sArgs is pasted as it is, so the caller must quote
// the paths in it.
std::vector<std::string> tStatsRun(const std::string& sHome, const std::string& sArgs, int& nExit)
{
    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    // HOME and the XDG directories all point into sHome, which keeps the user's own settings out
    // of the run and fixes where the log is written. The bound is in milliseconds and timeout
    // takes seconds: 90000 becomes 90 if BoundMs leaves it unchanged.
    const std::string sCmd = "env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' XDG_CONFIG_HOME='" +
                             sHome + "/config' XDG_DATA_HOME='" + sHome + "/data' timeout " +
                             std::to_string(qtest::BoundMs(90000) / 1000) + " bash '" + sWithXvfb +
                             "' '" + std::string(QUARN_BIN_DIR) + "/wqTerm' --nouserinteraction " + sArgs + " > '" +
                             sHome + "/stdout.txt' 2>&1";
    const int nStatus = std::system(sCmd.c_str());
    // A shell ended by a signal has no exit code and gives -1, which can't pass for success. When
    // the time runs out, timeout itself exits with 124.
    nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    std::vector<std::string> a;
    std::istringstream in(qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log"));
    std::string sLine;
    while (std::getline(in, sLine))
        a.push_back(sLine);
    return a;
}
} // namespace qstatse2e

TEST(StatsEndToEnd, StatisticsAndFilterLinksInTheRealProgram)
{
    using namespace qstatse2e;
    const std::string sHome = qtest::MakeTempDir("stats-e2e");
    const std::string sDoc = sHome + "/two.wqdict";
    {
        // The inner scope ends the fixture and the file object before the program opens the saved
        // document. The document belongs to the fixture, so it is detached before either is
        // destroyed.
        qtest::tcExportFixture f;
        tcKelvoniFile file;
        file.AttachDoc(&f.doc);
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sDoc).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    qtest::WriteFile(sHome + "/t.lua", g_sStatsScript);
    int nExit = -1;
    const std::vector<std::string> aLines =
        tStatsRun(sHome, "--runluascript '" + sHome + "/t.lua' --autoexit '" + sDoc + "'", nExit);
    EXPECT_EQ(nExit, 0);
    size_t nPass = 0, nDone = 0;
    for (const std::string& s : aLines)
    {
        // Failed checks are reported with their whole log line, which carries the row counts where
        // the script gave them.
        if (s.find("LUA: FAIL") != std::string::npos)
            ADD_FAILURE() << s;
        nPass += s.find("LUA: PASS") != std::string::npos;
        nDone += s.find("LUA: DONE") != std::string::npos;
    }
    // One for each check call in the script, so this number must change with them. It also catches
    // checks that never ran, since those leave no FAIL line.
    EXPECT_EQ(nPass, 6u);
    EXPECT_EQ(nDone, 1u);
}
