// A batch script on an SQLite document checks entries out through the
// modification gate and through the document source, reads the check-out
// record back, edits an entry and saves it.
#include "database/vkODBC.h"

#include "io/vkIO.h"

#include "vkTwoInstances.h"
#include "../../support/vkEndToEnd.h"
#include "../../support/vkTestProcess.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <wx/dir.h>

#include <sys/wait.h>

#include <string>
#include <vector>

namespace
{
// The saved termbase in a fresh SQLite document, and a batch run's way in.
class ScriptCheckout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tsDbConnectInfo info;
        std::string sWhy;
        ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
        {
            qtest::tcNoUserInteraction noUser;
            qsave::tcSaveTermbase tb;
            tcODBC s;
            s.SetDoc(&tb.doc);
            ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1);
        }
        const std::string sConn = qtest::Narrow(info.sConnectionString);
        const size_t nFile = sConn.find("Database=") + 9;
        sFile = sConn.substr(nFile, sConn.find(';', nFile) - nFile);
        sPrefix = qtest::Narrow(sSource.substr(sSource.find(L'|') + 1));
        sDoc = "ann:" + qtest::Narrow(qtest::DbFixturePassword()) + "?odbc|" + qtest::Narrow(sSource);
    }

    std::string Query(const std::string& sSQL) const
    {
        std::string sOut;
        qtest::RunProgram({"/usr/bin/sqlite3", "-readonly", "-cmd", ".timeout 10000", sFile, sSQL}, "", &sOut);
        while (!sOut.empty() && sOut.back() == '\n')
            sOut.pop_back();
        return sOut;
    }

    std::wstring sSource;
    std::string sFile;
    std::string sPrefix;
    std::string sDoc;
};
} // namespace

TEST_F(ScriptCheckout, ABatchScriptChecksAnEntryOutEditsAndSavesIt)
{
    auto fQuery = [&](const std::string& sSQL) { return Query(sSQL); };
    const std::string sHome = qtest::MakeTempDir("script-checkout");
    const std::string sScript = sHome + "/checkout.lua";
    qtest::WriteFile(sScript, R"LUA(
local io = tApp():GetCurrentIO()
local doc = io:GetDoc()
local function find(name)
  for s = 0, doc:GetNumSections() - 1 do
    local l = doc:GetSection(s)
    for i = 0, l:GetNumEntries() - 1 do
      local e = l:GetEntry(i)
      if e:GetLemmaSign() == name then return e end
    end
  end
end
local e = find('apple')
-- The gate's status form answers with the changed status too: the first
-- request loads the entry and refuses, the second checks it out.
local ok, status = tRequestModify(e, 0, true)
tLuaLog('GATE1 ' .. tostring(ok) .. ' ' .. tostring(status))
ok, status = tRequestModify(e, 0, true)
tLuaLog('GATE2 ' .. tostring(ok) .. ' ' .. tostring(status))
local co = tcCheckout:new_local()
io:GetCheckoutStatus(e, co)
tLuaLog('RECORD ' .. co.m_nStatus)
-- The document source's own request fills a record of the script's.
local b = find('bank')
local held = tcCheckout:new_local()
local okB = io:RequestCheckout(b, held, 0)
if not okB then okB = io:RequestCheckout(b, held, 0) end
local after = tcCheckout:new_local()
io:GetCheckoutStatus(b, after)
tLuaLog('SOURCE ' .. tostring(okB) .. ' ' .. after.m_nStatus .. ' ' .. io:GetNumCheckouts())
e:SetLemmaSign('apple2')
e:SetChanged(true, false)
tLuaLog('SAVED ' .. tostring(tFrameWindow():Save()))
)LUA");
    pid_t nPid = 0;
    {
        qtest::tcEnvGuard home("HOME", sHome.c_str());
        qtest::tcEnvGuard state("XDG_STATE_HOME", (sHome + "/state").c_str());
        qtest::tcEnvGuard config("XDG_CONFIG_HOME", (sHome + "/config").c_str());
        qtest::tcEnvGuard data("XDG_DATA_HOME", (sHome + "/data").c_str());
        nPid = qtest::SpawnProgram({std::string(QUARN_BIN_DIR) + "/wqTerm", "--nouserinteraction", "--runluascript",
                                    sScript, "--autoexit", sDoc},
                                   "", nullptr);
    }
    ASSERT_GT(nPid, 0);
    int nStatus = 0;
    waitpid(nPid, &nStatus, 0);
    const std::string sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
    // The gate's changed status 2: the entry was reloaded while it was checked
    // out; the record's status 2: checked out by this user.
    for (const char* s : {"GATE1 false 2", "GATE2 true 0", "RECORD 2\n", "SOURCE true 2 2", "SAVED true"})
        EXPECT_NE(sLog.find(s), std::string::npos) << s << "\n" << sLog;
    EXPECT_EQ(sLog.find("expected"), std::string::npos) << sLog;
    EXPECT_EQ(fQuery("SELECT count(*) FROM " + sPrefix + "entries WHERE name = 'apple2'"), "1");
    // The save released the user's check-outs.
    EXPECT_EQ(fQuery("SELECT count(*) FROM " + sPrefix + "checkouts"), "0");
}

// A script's run ends (--autoexit) holding a checked-out unsaved edit: before
// the program ends the edit is in the session's recovery folder and said on
// standard error; the entry stays checked out, and the next start gives the
// edit back.
TEST_F(ScriptCheckout, ARunThatEndsWithAnUnsavedCheckedOutEditKeepsItSaysSoAndTheNextStartGivesItBack)
{
    const std::string sHome = qtest::MakeTempDir("script-checkout-kept");
    const std::string sScript = sHome + "/edit.lua";
    qtest::WriteFile(sScript, R"LUA(
local io = tApp():GetCurrentIO()
local doc = io:GetDoc()
local l = doc:GetSection(0)
for i = 0, l:GetNumEntries() - 1 do
  local e = l:GetEntry(i)
  if e:GetLemmaSign() == 'apple' then
    local ok = tRequestModify(e, 0, true)
    if not ok then ok = tRequestModify(e, 0, true) end
    e:SetLemmaSign('apple-unsaved')
    e:SetChanged(true, false)
    doc:SetDirty()
    tLuaLog('EDITED ' .. tostring(ok))
    break
  end
end
)LUA");
    const qe2e::tsRun r = qe2e::tRunAutoExit("--runluascript '" + sScript + "' '" + sDoc + "'", sHome);
    EXPECT_EQ(0, r.nExit) << r.sStdout;
    ASSERT_NE(std::string::npos, qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log").find("EDITED true"));
    EXPECT_NE(std::string::npos, r.sStderr.find("unsaved changes to 1 checked-out entry (\"apple-unsaved\")"))
        << r.sStderr;
    EXPECT_NE(std::string::npos, r.sStderr.find("kept in " + sHome + "/data/")) << r.sStderr;
    EXPECT_EQ("0", Query("SELECT count(*) FROM " + sPrefix + "entries WHERE name = 'apple-unsaved'"));
    EXPECT_EQ("1", Query("SELECT count(*) FROM " + sPrefix + "checkouts"));
    wxArrayString aFiles;
    wxDir::GetAllFiles(wxString::FromUTF8(sHome + "/data"), &aFiles, L"entry_*.xml");
    ASSERT_EQ(1u, aFiles.size());
    EXPECT_NE(std::string::npos, qtest::ReadFile(aFiles[0].utf8_string()).find("apple-unsaved"));

    // The next start says what the run left and gives the edit back.
    const qe2e::tsRun next = qe2e::tRunAutoExit("'" + sDoc + "'", sHome);
    EXPECT_EQ(0, next.nExit) << next.sStdout;
    EXPECT_NE(std::string::npos, next.sStderr.find("ended without saving unsaved changes")) << next.sStderr;
    EXPECT_NE(std::string::npos, next.sStderr.find("were restored")) << next.sStderr;
    // Still nobody's to save: kept again for the start after.
    EXPECT_NE(std::string::npos, next.sStderr.find("(\"apple-unsaved\")")) << next.sStderr;
}
