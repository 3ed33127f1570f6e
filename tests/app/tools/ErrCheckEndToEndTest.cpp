// The error check in the real program: wqTerm opens a document with faults
// and a script runs the check of one section window, then the frame's
// command over every section window.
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

namespace
{
const char* const g_sScript = R"LUA(
local f = tFrameWindow()
local w = f:GetLanguageWindow(f:GetSelectedSection())
w:DoErrorCheck()
tLuaLog("SECTION CHECKED")
f:ErrorCheck()
tLuaLog("FRAME CHECKED")
)LUA";

size_t CountLines(const std::string& sLog, const std::string& s)
{
    std::istringstream in(sLog);
    size_t n = 0;
    for (std::string sLine; std::getline(in, sLine);)
        n += sLine.find(s) != std::string::npos;
    return n;
}
} // namespace

TEST(ErrCheckProgram, ScriptRunsTheSectionCheckAndTheFrameCommand)
{
    const std::string sHome = qtest::MakeTempDir("errcheck-e2e");
    const std::string sDoc = sHome + "/faults.wqdict";
    {
        qtest::tcExportFixture f;
        qtest::tsCheckFixture c;
        qtest::BuildCheckFixture(f, c);
        tcKelvoniFile file;
        file.AttachDoc(&f.doc);
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sDoc).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    const std::string sBefore = qtest::ReadFile(sDoc);
    qtest::WriteFile(sHome + "/check.lua", g_sScript);
    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    const std::string sCmd = "env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' XDG_CONFIG_HOME='" +
                             sHome + "/config' XDG_DATA_HOME='" + sHome + "/data' timeout " +
                             std::to_string(qtest::BoundMs(120000) / 1000) + " bash '" + sWithXvfb +
                             "' '" + std::string(QUARN_BIN_DIR) + "/wqTerm' --nouserinteraction --runluascript '" +
                             sHome + "/check.lua' --autoexit '" + sDoc + "' > '" + sHome + "/stdout.txt' 2>&1";
    const int nStatus = std::system(sCmd.c_str());
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    const std::string sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
    EXPECT_EQ(CountLines(sLog, "LUA: SECTION CHECKED"), 1u) << sLog.substr(sLog.size() > 4000 ? sLog.size() - 4000 : 0);
    EXPECT_EQ(CountLines(sLog, "LUA: FRAME CHECKED"), 1u);
    // One section, then both sections of the document.
    EXPECT_EQ(CountLines(sLog, "ErrCheck:DONE"), 3u);
    EXPECT_EQ(CountLines(sLog, "ErrCheck:GenerateHTML:DONE"), 3u);
    // The check changes nothing: the document is not written.
    EXPECT_EQ(qtest::ReadFile(sDoc), sBefore);
}
