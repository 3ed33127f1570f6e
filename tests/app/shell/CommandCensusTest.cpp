// Every command of the program, from outside: the real wqTerm starts by
// itself on a document, and a script posts each command id of the frame's
// command table and of the section window's, one after the other, the way
// a menu choice arrives. A command that ends in a line saying that no
// receiver, interface or window was there, in an error line, or in a crash
// fails the census; the failing command is named by the marker line the
// script writes before it.
#include "vkNewTermbase.h"
#include "vkTestSupport.h"

#include "io/vkKelvoniFile.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkSpecialType.h"
#include "section/Section.h"
#include "shell/KelvoniLexFrm.h"
#include "users/DlgKelvoniTerm.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace
{
// The command tables are the classes' own static event tables.
struct tcFrameTable : CFrameWindow
{
    static const wxEventTable& Get() { return sm_eventTable; }
};
struct tcSectionTable : CSection
{
    static const wxEventTable& Get() { return sm_eventTable; }
};

// One menu-command entry of a table: a single id (nLast == nFirst) or a
// range.
struct tsCommandRange
{
    int nFirst;
    int nLast;
};

std::vector<tsCommandRange> tMenuCommands(const wxEventTable& table)
{
    std::vector<tsCommandRange> a;
    for (const wxEventTableEntry* p = table.entries; p && p->m_fn; ++p)
        if (p->m_eventType == wxEVT_MENU && p->m_id >= 0)
            a.push_back({p->m_id, p->m_lastId == wxID_ANY ? p->m_id : p->m_lastId});
    return a;
}

// The frame's per-kind document-source ranges: the menus hold an item for
// each registered kind that has the range's flag, so the script posts only
// those. 0 for any other entry.
int tIOMenuFlag(const tsCommandRange& r)
{
    if (r.nLast == r.nFirst)
        return 0;
    switch (r.nFirst)
    {
    case 26343: return 0x10;   // open
    case 26471: return 0x4;    // save as
    case 26599: return 0x20;   // import
    case 26727: return 0x8;    // export (and save a copy, flag 0x2)
    case 26855: return 0x400;  // export entry
    default: return 0;
    }
}

// Ids the census does not post. The automatic exit ends the program, so the
// quit command would end it in the middle of the run; the first tool starts
// a second instance of the program, which would share this one's log.
const std::set<int> g_setNotPosted = {5006, 26115};
// Known to wait for an answer in a batch run until that is mended
// elsewhere: the document properties dialog and the section's print
// command. They would hang the census, so they are not posted either.
const std::set<int> g_setKnownToBlock = {26084, 12309};
// Posted last: after it the document is gone.
const int g_nCloseDocument = 26003;
// Commands posted between two turns of the event loop. Every turn also
// sends idle events through every window the commands opened, so turning
// it after each command would make the run slow; a failure names the batch.
const int g_nBatch = 8;

std::string tScript()
{
    std::ostringstream s;
    s << "local frame = {\n";
    for (const tsCommandRange& r : tMenuCommands(tcFrameTable::Get()))
        s << "  {" << r.nFirst << "," << r.nLast << "," << tIOMenuFlag(r) << "},\n";
    s << "}\nlocal section = {\n";
    for (const tsCommandRange& r : tMenuCommands(tcSectionTable::Get()))
        s << "  {" << r.nFirst << "," << r.nLast << "},\n";
    s << "}\nlocal skip = {";
    for (const std::set<int>* p : {&g_setNotPosted, &g_setKnownToBlock})
        for (int n : *p)
            s << "[" << n << "]=true,";
    s << "[" << g_nCloseDocument << "]=true}\n";
    s << "local nBatch = " << g_nBatch << "\n";
    s << "local nClose = " << g_nCloseDocument << "\n";
    s << R"LUA(
local function has(flags, bit) return math.floor(flags / bit) % 2 == 1 end
-- A kind's item in a document-source range; database and server targets
-- need a password or a running server that a batch run has not got, so
-- they are not saved or exported to.
local function ioItem(range, index)
  local flags = g_pIORegistry:GetIOFlags(g_pIORegistry:GetIOType(index))
  local shown = has(flags, range) or (range == 8 and has(flags, 2))
  return shown and (range == 16 or range == 32 or not has(flags, 256))
end
local commands = {}
for _, r in ipairs(frame) do
  if r[3] > 0 then
    for index = 0, math.min(g_pIORegistry:GetNumIO(), r[2] - r[1] + 1) - 1 do
      if ioItem(r[3], index) then table.insert(commands, {"frame", r[1] + index}) end
    end
  else
    for id = r[1], r[2] do
      if not skip[id] then table.insert(commands, {"frame", id}) end
    end
  end
end
for _, r in ipairs(section) do
  for id = r[1], r[2] do
    if not skip[id] then table.insert(commands, {"section", id}) end
  end
end
table.insert(commands, {"frame", nClose})
local function post(c)
  if c[1] == "frame" then
    tPostUICommand(c[2])
  else
    local f = tFrameWindow()
    local w = f and f:GetSelectedSectionWindow()
    if w then tPostUICommand(c[2], w) end
  end
end
for i = 1, #commands, nBatch do
  local names = {}
  for j = i, math.min(i + nBatch - 1, #commands) do
    table.insert(names, commands[j][1] .. " " .. commands[j][2])
  end
  tLuaLog("CENSUS " .. table.concat(names, ", "))
  -- Section commands go to the window selected when they are posted.
  for j = i, math.min(i + nBatch - 1, #commands) do post(commands[j]) end
  tFakeIdleProcessMessageLoop(10)
end
tLuaLog("CENSUS done")
)LUA";
    return s.str();
}

// A termbase with two languages and three concepts, made the way File >
// New makes one.
void tWriteTermbase(const std::string& sPath)
{
    ASSERT_TRUE(qtest::WriteNewTermbase(sPath, {{L"English", L"en"}, {L"French", L"fr"}},
                                        {{L"water", L"eau"}, {L"fire", L"feu"}, {L"earth", L"terre"}}, L"census"));
}

struct tsCensus
{
    int nExit = -1;
    // Failing command ("start-up" before the first) to its lines.
    std::map<std::string, std::vector<std::string>> mapFailures;
    std::set<std::string> setRun;
    bool bDone = false;
    bool bShutDown = false;
};

tsCensus tRunCensus(const std::string& sDocument)
{
    tsCensus c;
    const std::string sHome = qtest::MakeTempDir("census");
    qtest::WriteFile(sHome + "/census.lua", tScript());
    // The corpus program that the launch commands start: one that ends at
    // once.
    mkdir((sHome + "/config").c_str(), 0700);
    qtest::WriteFile(sHome + "/config/wqTerm.conf", "[Corpus]\nProgram=/bin/true\n");
    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    // Commands that write files take their default names in the working
    // folder: the run's own.
    const std::string sTimeout = std::to_string(qtest::BoundMs(120000) / 1000);
    const std::string sCmd = "cd '" + sHome + "' && env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' XDG_CONFIG_HOME='" +
                             sHome + "/config' XDG_DATA_HOME='" + sHome + "/data' timeout " + sTimeout + " bash '" + sWithXvfb +
                             "' '" + std::string(QUARN_BIN_DIR) + "/wqTerm' --nouserinteraction --runluascript '" +
                             sHome + "/census.lua' --autoexit '" + sDocument + "' > '" + sHome + "/stdout.txt' 2>&1";
    const int nStatus = std::system(sCmd.c_str());
    c.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;

    static const char* const asFailures[] = {"no receiver yet", "no interface", "not available yet", "nothing done",
                                             "ERROR:"};
    std::istringstream in(qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log"));
    std::string sLine;
    std::string sCommand = "start-up";
    while (std::getline(in, sLine))
    {
        const size_t nMarker = sLine.find("LUA: CENSUS ");
        if (nMarker != std::string::npos)
        {
            sCommand = sLine.substr(nMarker + 12);
            std::istringstream names(sCommand);
            std::string sName;
            while (std::getline(names, sName, ','))
                c.setRun.insert(sName.substr(sName.find_first_not_of(' ')));
            c.bDone = c.bDone || sCommand == "done";
            continue;
        }
        c.bShutDown = c.bShutDown || sLine.find("Log system shutdown.") != std::string::npos;
        // A Save As type that cannot hold the document refuses before
        // anything is written: the command reached its receiver. Which
        // document a posted command finds, and so whether it refuses,
        // depends on how far the commands before it got.
        if (sLine.find("MSG:ERROR:This document cannot be saved as ") != std::string::npos)
            continue;
        for (const char* s : asFailures)
            if (sLine.find(s) != std::string::npos)
            {
                c.mapFailures[sCommand].push_back(sLine);
                break;
            }
    }
    return c;
}

std::string tDescribe(const tsCensus& c)
{
    std::ostringstream s;
    for (const auto& [sCommand, aLines] : c.mapFailures)
    {
        s << sCommand << ":\n";
        for (size_t i = 0; i < aLines.size() && i < 4; ++i)
            s << "    " << aLines[i] << "\n";
    }
    return s.str();
}

void tExpectCleanCensus(const tsCensus& c)
{
    EXPECT_EQ(c.nExit, 0) << "the program crashed, hung or failed";
    EXPECT_TRUE(c.bDone) << "the script did not reach its end";
    EXPECT_TRUE(c.bShutDown) << "the shut-down did not end";
    // The section window's commands ran in a window.
    EXPECT_TRUE(c.setRun.count("section 12306"));
    EXPECT_TRUE(c.setRun.count("frame 26094"));
    EXPECT_TRUE(c.mapFailures.empty()) << tDescribe(c);
}
}  // namespace

TEST(CommandCensus, EveryCommandOfTheSampleGlossaryReachesItsReceiver)
{
    tExpectCleanCensus(tRunCensus(std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict"));
}

TEST(CommandCensus, EveryCommandOfATermbaseReachesItsReceiver)
{
    const std::string sDir = qtest::MakeTempDir("census-termbase");
    const std::string sPath = sDir + "/terms.wqdict";
    tWriteTermbase(sPath);
    ASSERT_FALSE(HasFatalFailure());
    tExpectCleanCensus(tRunCensus(sPath));
}
