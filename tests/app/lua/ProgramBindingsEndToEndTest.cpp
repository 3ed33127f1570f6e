// The main-frame and section-window bindings in the real program: wqTerm
// opens a two-section document and runs a script that drives the frame and
// a section window and logs one "LUA: PASS" or "LUA: FAIL" line per check.

#include "io/vkKelvoniFile.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "vkExportFixture.h"
#include "vkNativeLoad.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace qluae2e
{
// Drives the built program from outside. A test writes a document and one or more Lua scripts into
// a fresh temporary folder, starts the program as a child process and waits for it to end. Scripts
// report through the program's log, so a run is judged by its exit code and by how many log lines
// hold a given text. Document and script must be on disk before the start, and the log is read
// only after the program has gone. Where a script saves, the test loads the saved file in its own
// process, so the check does not rest on the program's own answer.
struct tsProgramRun
{
    // Real exit codes run from 0 to 255, so -1 cannot be mistaken for one: it means the command
    // did not exit normally.
    int nExit = -1;
    std::vector<std::string> aLines;
};

// Runs the program without a user on its own display and home folder.
tsProgramRun tRunProgram(const std::string& sHome, const std::string& sArgs)
{
    // The display wrapper is found relative to the test data folder, so moving either folder
    // breaks this path.
    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    // HOME and the three XDG folders all lie under sHome, which keeps runs apart and fixes where
    // the log is found below. Paths are in single quotes, so none may contain one; sArgs goes in
    // as it stands, and callers must quote the paths inside it. The bound is in milliseconds while
    // timeout takes whole seconds: 90000 becomes 90. A run that exceeds it ends with timeout's own
    // code 124, which fails the tests' check for 0.
    const std::string sCmd = "env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' XDG_CONFIG_HOME='" +
                             sHome + "/config' XDG_DATA_HOME='" + sHome + "/data' timeout " +
                             std::to_string(qtest::BoundMs(90000) / 1000) + " bash '" + sWithXvfb +
                             "' '" + std::string(QUARN_BIN_DIR) + "/wqTerm' --nouserinteraction " + sArgs + " > '" +
                             sHome + "/stdout.txt' 2>&1";
    tsProgramRun r;
    // Blocks until the whole command has ended, so the log is no longer being written when it is
    // read below.
    const int nStatus = std::system(sCmd.c_str());
    // The value from system is a wait status, not the exit code: on Linux an exit code of 3
    // arrives as 768. It has to be unpacked before it can be compared.
    r.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    // This path follows from XDG_STATE_HOME above. The redirected standard output lies beside it
    // in stdout.txt and is not searched by the tests.
    std::istringstream in(qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log"));
    std::string sLine;
    // An empty log gives no lines at all, so callers must check aLines before they take its last
    // line.
    while (std::getline(in, sLine))
        r.aLines.push_back(sLine);
    return r;
}

// The log lines holding the text.
std::vector<std::string> tLinesWith(const std::vector<std::string>& aLines, const std::string& s)
{
    // The text may stand anywhere in the line, which lets callers ignore whatever the log puts in
    // front. It also means that a search for "AT 1" would count "AT 10", so the tests choose texts
    // that no other expected line contains.
    std::vector<std::string> a;
    for (const std::string& sLine : aLines)
        if (sLine.find(s) != std::string::npos)
            a.push_back(sLine);
    return a;
}

// Every headword of the native file, section by section ("English:apple").
std::vector<std::string> tHeadwordsOf(const std::string& sPath)
{
    // Nothing below names the fixture again; it is here for what its constructor sets up. Declared
    // before the document, it is also destroyed after it.
    qtest::tcExportFixture dataPath;
    tcDocument doc;
    doc.CreateDoc(L"");
    std::vector<std::string> a;
    // A function that returns a value cannot use ASSERT, so a failed load marks the test as failed
    // and the function still returns the entries it finds.
    EXPECT_TRUE(qtest::LoadNativeFile(doc, sPath)) << sPath;
    // The list keeps section order and, within a section, entry order, and callers compare
    // positions as well as presence. Homographs are not told apart: the two entries for bank both
    // come out as "English:bank". The cast is unchecked and relies on sections being languages.
    for (int s = 0; s < doc.GetNumSections(); ++s)
        if (auto* pSection = static_cast<tcLanguage*>(doc.GetSection(s)))
            for (int i = 0; i < pSection->GetNumEntries(); ++i)
                a.push_back(pSection->GetName().utf8_string() + ":" +
                            wxString(pSection->GetEntry(i)->GetLemmaSign()).utf8_string());
    // The list holds copies of the texts, so it stays valid once the document is emptied.
    doc.DeleteDoc();
    doc.ClearDeleted();
    return a;
}

bool tHas(const std::vector<std::string>& a, const std::string& s)
{
    // Compares the whole text, unlike tLinesWith: "English:apple" is not found in a list that
    // holds only "English:apples".
    return std::find(a.begin(), a.end(), s) != a.end();
}

// English: apple, bank 1, bank 2, cherry; Arabic: salaam.
std::string tWriteTwoSectionDocument(const std::string& sDir)
{
    // The entries come from the fixture itself; this function only saves them. The file object
    // works on the fixture's document by pointer and is detached before either goes out of scope.
    // A result of 0 or more from SaveAs counts as success.
    qtest::tcExportFixture f;
    const std::string sPath = sDir + "/two.wqdict";
    tcKelvoniFile file;
    file.AttachDoc(&f.doc);
    EXPECT_GE(file.SaveAs(wxString::FromUTF8(sPath).wc_str(), nullptr), 0);
    file.DetachDoc();
    return sPath;
}

// The checks build on one another, so their order matters. The row count of 4 is taken before
// EntryNew adds zebra, and zebra must exist before the save, because the test looks for it in the
// saved file. Rows run from 0 to n - 1, hence the probes at -1 and n. Tagging e0 twice and e1 once
// must give 2, so a repeated tag counts once. RefreshControls with three booleans must raise an
// error that names the method, while the call with four goes through. SAVEAS is a global that the
// test sets in front of this text.
const char* const g_sScript = R"LUA(
local function check(name, ok, detail)
  if ok then tLuaLog("PASS " .. name) else tLuaLog("FAIL " .. name .. " " .. tostring(detail)) end
end
local f = tFrameWindow()
check("frame", f ~= nil)
check("no user", tNoUserInteraction() == true)
check("nil look-ups", f:GetSectionWindow(nil) == nil and f:GetLanguageWindow(nil) == nil)
check("nil self", not pcall(CFrameWindow.Save, nil))
local lang = f:GetSelectedSection()
check("selected section", lang ~= nil and lang == f:GetCurrentLanguage())
local w = f:GetLanguageWindow(lang)
check("section window", w ~= nil and w:GetWindowType() == 0)
check("language", w:GetLanguage() == lang and w:GetDocSection() == lang)
check("document", w:GetDocument() == g_pDoc and g_pDoc ~= nil)
local n = w:GetNumLemmaListEntries()
check("rows", n == 4, n)
check("sorted -1 and n", w:GetSortedEntry(-1) == nil and w:GetSortedEntry(n) == nil)
check("list entry -1 and n", w:GetLemmaListEntry(-1) == nil and w:GetLemmaListEntry(n) == nil)
check("values outside", w:GetEntryVal(-1) == "" and w:GetEntryVal(n) == "")
local e0, e1 = w:GetLemmaListEntry(0), w:GetLemmaListEntry(1)
check("first rows", e0 ~= nil and e1 ~= nil and w:GetSortedEntry(0):GetEntry() == e0, e0)
check("first value", w:GetEntryVal(0) == e0:GetLemmaSign(), w:GetEntryVal(0))
w:SetSelectedEntry(e0:GetID())
check("selected", w:GetSelectedEntry() == e0 and w:GetSelectedLemma() == e0)
w:SetSelectedEntry(0)
check("selection cleared", w:GetSelectedEntry() == nil)
check("node selection", w:SetNodeSelection(e1) and w:GetSelectedEntry() == e1)
w:Tag(e0) w:Tag(e0) w:Tag(e1)
check("tags", w:GetNumTagged() == 2 and w:IsTagged(e0) and not w:IsTagged(nil))
w:Untag(e1)
check("untag", w:GetNumTagged() == 1 and not w:IsTagged(e1))
w:ClearAllTags()
check("tags cleared", w:GetNumTagged() == 0)
local html = w:GetEntryHTML(e0)
check("entry html", string.find(html, e0:GetLemmaSign(), 1, true) ~= nil, html)
check("search texts", w:GetQuickSearchText() == w:GetSearchText())
local ok, err = pcall(w.RefreshControls, w, true, false, false)
check("three booleans", not ok and string.find(err, "RefreshControls", 1, true) ~= nil, err)
w:RefreshControls(true, false, false, false)
tFakeIdleProcessMessageLoop(25)
tFakeIdleProcessMessageLoop(0)
local page = "<html><body><h1>Shown by a script</h1><p>Preview text</p></body></html>"
check("display html", w:DisplayHTML(page) == page)
tFakeIdleProcessMessageLoop(300)
check("entry new", w:EntryNew("zebra") == "zebra")
local found = false
for i = 0, w:GetNumLemmaListEntries() - 1 do
  local e = w:GetLemmaListEntry(i)
  if e and e:GetLemmaSign() == "zebra" then found = true end
end
check("new entry listed", found)
local saved, name = f:DoSaveAs(SAVEAS)
check("save as", saved == true and name == SAVEAS, tostring(saved) .. " " .. tostring(name))
local one = {f:DoSaveAs(SAVEAS)}
check("two results", #one == 2)
tLuaLog("DONE")
)LUA";

// An event that the section window fires while it deletes an entry runs the
// handler that closes the program.
const char* const g_sCloseScript = R"LUA(
local w = tFrameWindow():GetLanguageWindow(tFrameWindow():GetSelectedSection())
Evt_EntryPreDelete:AddLuaHandler(w, "function EventHandler(e, k, a, b) tLuaLog('HANDLER') tLuaLog('CLOSE ' .. tostring(tFrameWindow():CloseApplication())) end")
tLuaLog("DELETED " .. tostring(w:EntryDelete(w:GetLemmaListEntry(0), true)))
tLuaLog("AFTER DELETE " .. tostring(tFrameWindow() ~= nil and w:GetNumLemmaListEntries()))
)LUA";
}
using namespace qluae2e;

TEST(LuaProgramBindings, AScriptDrivesTheFrameAndASectionWindow)
{
    // The folder serves as the program's home and also holds the document, the script and the
    // saved file.
    const std::string sHome = qtest::MakeTempDir("lua-e2e");
    const std::string sDoc = tWriteTwoSectionDocument(sHome);
    const std::string sSaveAs = sHome + "/saved.wqdict";
    // The path is put in front as a Lua assignment in single quotes, because the raw script text
    // cannot take a value from C++.
    qtest::WriteFile(sHome + "/t.lua",
                     "SAVEAS = '" + sSaveAs + "'\n" + g_sScript);
    // This script does not close the program itself, hence --autoexit. The tests whose scripts
    // call CloseApplication leave that switch out, so that the end of the run is the script's
    // doing.
    const tsProgramRun r = tRunProgram(sHome, "--runluascript '" + sHome + "/t.lua' --autoexit '" + sDoc + "'");
    EXPECT_EQ(r.nExit, 0);
    // Each failed check becomes a failure of its own, with the name and the detail the script
    // logged.
    const std::vector<std::string> aFails = tLinesWith(r.aLines, "LUA: FAIL");
    for (const std::string& s : aFails)
        ADD_FAILURE() << s;
    // Must equal the number of check calls in g_sScript; change both together. Without the count,
    // a script that stopped on a Lua error after ten good checks would leave no FAIL line and seem
    // to have passed.
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: PASS").size(), 28u);
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: DONE").size(), 1u);

    // The saved file holds the new entry.
    EXPECT_TRUE(tHas(tHeadwordsOf(sSaveAs), "English:zebra"));
}

// The close request arrives while EntryDelete is still running. The expected course is: the event
// fires, the handler logs HANDLER, CloseApplication answers true, the deletion finishes, the
// script runs on to its last line, and only then does the program end.
TEST(LuaProgramBindings, ClosingTheProgramFromASectionEventHandlerEndsCleanly)
{
    const std::string sHome = qtest::MakeTempDir("lua-e2e-close");
    const std::string sDoc = tWriteTwoSectionDocument(sHome);
    qtest::WriteFile(sHome + "/close.lua", g_sCloseScript);
    const tsProgramRun r = tRunProgram(sHome, "--runluascript '" + sHome + "/close.lua' '" + sDoc + "'");
    EXPECT_EQ(r.nExit, 0);
    // Shows the last 60 log lines when the run went wrong. The size is compared first because it
    // is unsigned: with 40 lines, 40 - 60 would wrap to a huge index, so printing starts at 0
    // instead.
    if (r.nExit != 0)
        for (size_t i = r.aLines.size() > 60 ? r.aLines.size() - 60 : 0; i < r.aLines.size(); ++i)
            std::printf("%s\n", r.aLines[i].c_str());
    // Logged before the close is requested, so this line tells an event that never arrived from a
    // close that failed. Exactly one means that one deletion fired the handler once.
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: HANDLER").size(), 1u);
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: CLOSE true").size(), 1u);
    // The frame was still there when the section's call returned.
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: DELETED true").size(), 1u);
    // The English section started with four rows and lost one. Had the frame gone, the Lua
    // expression would have logged "false" in place of the number.
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: AFTER DELETE 3").size(), 1u);
    EXPECT_FALSE(r.aLines.empty());
    // The expectation above does not end the test, and taking the last line of an empty list is
    // undefined.
    if (!r.aLines.empty())
    {
        // The shutdown message must be the very last line: the program went through its normal end
        // and logged nothing after it.
        EXPECT_NE(r.aLines.back().find("Log system shutdown."), std::string::npos) << r.aLines.back();
    }
}

// Entries the document allocates for the script belong to no one until the
// script puts them into a section, by its sorted insert or by appending,
// which places an entry in the section's order too.
TEST(LuaProgramBindings, EntriesAllocatedByAScriptGoIntoASectionAndAreSaved)
{
    const std::string sHome = qtest::MakeTempDir("lua-e2e-alloc");
    const std::string sDoc = tWriteTwoSectionDocument(sHome);
    const std::string sSaveAs = sHome + "/saved.wqdict";
    // Covers both ways into a section, starting from apple, bank, bank, cherry. InsertEntry puts
    // banana at 1 and returns that position. AddChildLast, despite its name, must leave aardvark
    // at 0. By then banana has moved to 2, and inserting it again must return -1 and not list it
    // twice. The entries are allocated once by name and once by ID, and the second gets its
    // headword through an attribute ID.
    qtest::WriteFile(sHome + "/alloc.lua", "SAVEAS = '" + sSaveAs + "'\n" + R"LUA(
local lang = tFrameWindow():GetSelectedSection()
local sorted = tolua.cast(g_pDoc:AllocateElementByName("Entry", true, false), "tcEntry")
sorted:SetLemmaSign("banana")
tLuaLog("INSERTED AT " .. tostring(lang:InsertEntry(sorted)))
local last = g_pDoc:AllocateElementByID(4, true, false)
last:SetAttributeSByID(1, "aardvark")
lang:AddChildLast(last)
tLuaLog("FIRST " .. tostring(lang:GetEntry(0) == last))
tLuaLog("AGAIN " .. tostring(lang:InsertEntry(sorted)))
local saved = tFrameWindow():DoSaveAs(SAVEAS)
tLuaLog("SAVED " .. tostring(saved))
)LUA");
    const tsProgramRun r = tRunProgram(sHome, "--runluascript '" + sHome + "/alloc.lua' --autoexit '" + sDoc + "'");
    EXPECT_EQ(r.nExit, 0);
    // apple < banana < bank: the sorted insert lands at position 1.
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: INSERTED AT 1").size(), 1u);
    for (const std::string& s : tLinesWith(r.aLines, "LUA: Returned"))
        ADD_FAILURE() << s;
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: FIRST true").size(), 1u) << "aardvark sorts before apple";
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: AGAIN -1").size(), 1u) << "an entry already in the section stays put";
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: SAVED true").size(), 1u);
    EXPECT_TRUE(tLinesWith(r.aLines, "not the script's own").empty());
    // Reading the file back shows that the new entries were written and not merely listed in the
    // running program; apple shows that an old entry came through too.
    const std::vector<std::string> aSaved = tHeadwordsOf(sSaveAs);
    EXPECT_TRUE(tHas(aSaved, "English:banana"));
    EXPECT_TRUE(tHas(aSaved, "English:aardvark"));
    EXPECT_TRUE(tHas(aSaved, "English:apple"));
}

// Entries a script appends to a sorted section and saves are, after the
// file is opened again, listed in the section's order, and the quick search
// selects each by its headword as it selects any other.
TEST(LuaProgramBindings, EntriesAScriptAppendsAreListedSortedAndFoundByTheQuickSearchAfterAReopen)
{
    const std::string sHome = qtest::MakeTempDir("lua-e2e-append");
    const std::string sDoc = tWriteTwoSectionDocument(sHome);
    const std::string sSaveAs = sHome + "/saved.wqdict";
    // The four headwords come in an unsorted order, so entries merely kept in the order of
    // appending would give a different list from the one expected below.
    qtest::WriteFile(sHome + "/append.lua", "SAVEAS = '" + sSaveAs + "'\n" + R"LUA(
local f = tFrameWindow()
local lang = f:GetSelectedSection()
for _, s in ipairs({"hv05", "zebra", "aardvark", "bb01"}) do
  local e = tolua.cast(g_pDoc:AllocateElementByID(4, true, false), "tcEntry")
  e:SetLemmaSign(s)
  lang:AddChildLast(e)
end
tLuaLog("SAVED " .. tostring(f:DoSaveAs(SAVEAS)))
)LUA");
    tsProgramRun r = tRunProgram(sHome, "--runluascript '" + sHome + "/append.lua' --autoexit '" + sDoc + "'");
    EXPECT_EQ(r.nExit, 0);
    // The second half opens the saved file, so the test stops here if there is none.
    ASSERT_EQ(tLinesWith(r.aLines, "LUA: SAVED true").size(), 1u);
    const std::vector<std::string> aSaved = tHeadwordsOf(sSaveAs);
    // Four entries from the fixture and four from the script make eight in the English section,
    // which comes first. The check also keeps begin() + 8 inside the list.
    ASSERT_GE(aSaved.size(), 8u);
    const std::vector<std::string> aEnglish(aSaved.begin(), aSaved.begin() + 8);
    // "bank" comes before "bb01" because a sorts before b at the second letter.
    EXPECT_EQ(aEnglish, (std::vector<std::string>{"English:aardvark", "English:apple", "English:bank",
                                                  "English:bank", "English:bb01", "English:cherry", "English:hv05",
                                                  "English:zebra"}));

    // Reopened: the list in order, and the quick search finds each.
    qtest::WriteFile(sHome + "/find.lua", R"LUA(
local f = tFrameWindow()
local w = f:GetLanguageWindow(f:GetSelectedSection())
local rows = {}
for i = 0, w:GetNumLemmaListEntries() - 1 do rows[#rows + 1] = w:GetEntryVal(i) end
tLuaLog("ROWS " .. table.concat(rows, ","))
for _, s in ipairs({"hv05", "aardvark", "bb01", "zebra", "cherry"}) do
  w:SelectBySearchString(s)
  local e = w:GetSelectedEntry()
  tLuaLog("FOUND " .. s .. " " .. (e and e:GetLemmaSign() or "nothing"))
end
)LUA");
    // Opens the saved file, not the first document. Home folder and log path are those of the
    // first run, but ROWS and FOUND are texts the first script never logs, so the counts cannot
    // mix the two runs.
    r = tRunProgram(sHome, "--runluascript '" + sHome + "/find.lua' --autoexit '" + sSaveAs + "'");
    EXPECT_EQ(r.nExit, 0);
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: ROWS aardvark,apple,bank,bank,bb01,cherry,hv05,zebra").size(), 1u);
    // The searches jump back and forth through the list, so a selection left over from the
    // previous search cannot pass for a hit. Cherry was there before the script and serves as the
    // comparison. With nothing selected the script logs "nothing".
    for (const char* s : {"hv05", "aardvark", "bb01", "zebra", "cherry"})
        EXPECT_EQ(tLinesWith(r.aLines, std::string("LUA: FOUND ") + s + " " + s).size(), 1u)
            << s << "\n" << [&] {
                   // Evaluated only when the expectation fails; it then adds the script's log
                   // lines to the message.
                   std::string sAll;
                   for (const std::string& l : tLinesWith(r.aLines, "LUA: "))
                       sAll += l + "\n";
                   return sAll;
               }();
}

// From the script's top level the frame's document calls act at once and
// answer what happened: the script opens a second document and reads it,
// closes it, and closes the program. Called from under a native call
// (pcall here), they wait until the script has returned, even while the
// script lets the event loop run.
TEST(LuaProgramBindings, AScriptOpensASecondDocumentAndReadsIt)
{
    const std::string sHome = qtest::MakeTempDir("lua-e2e-open");
    const std::string sFirst = tWriteTwoSectionDocument(sHome);
    const std::string sSecond = sHome + "/second.wqdict";
    {
        // The second document is the fixture plus walnut, the headword by which the script can
        // tell it from the first. The inner block ends the fixture before the program starts.
        qtest::tcExportFixture f;
        f.AddEntry(f.pSection1, L"walnut");
        tcKelvoniFile file;
        file.AttachDoc(&f.doc);
        EXPECT_GE(file.SaveAs(wxString::FromUTF8(sSecond).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    // Keeps the first document in a local, so that after the switch a call on it can be shown to
    // raise an error. The last OpenDocument leaves a document open for the script that follows:
    // with none, later.lua would compare nil with nil and its STILL check would prove nothing.
    qtest::WriteFile(sHome + "/open.lua", "SECOND = '" + sSecond + "'\n" + R"LUA(
local f = tFrameWindow()
local first = g_pDoc
f:OpenDocument(SECOND, true, false)
local lang = f:GetSelectedSection()
local found = false
for i = 0, lang:GetNumEntries() - 1 do
  if lang:GetEntry(i):GetLemmaSign() == "walnut" then found = true end
end
tLuaLog("SECOND OPEN " .. tostring(g_pDoc ~= nil and g_pDoc ~= first) .. " " .. tostring(found))
tLuaLog("OLD DOCUMENT GONE " .. tostring(not pcall(function() return first:GetNumSections() end)))
tLuaLog("CLOSED " .. tostring(f:TryCloseCurrentDocument()) .. " " .. tostring(g_pDoc == nil))
f:OpenDocument(SECOND, true, false)
tLuaLog("REOPENED " .. tostring(g_pDoc ~= nil))
)LUA");
    // The three calls sit inside pcall and are therefore put off. TryCloseCurrentDocument answers
    // false, since nothing has been closed yet, while CloseApplication answers true for a request
    // it has accepted. STILL is logged after the event loop has run and must find the same
    // document and the frame.
    qtest::WriteFile(sHome + "/later.lua", "FIRST = '" + sFirst + "'\n" + R"LUA(
local f = tFrameWindow()
local doc = g_pDoc
pcall(function()
  tLuaLog("NESTED CLOSE " .. tostring(f:TryCloseCurrentDocument()))
  f:OpenDocument(FIRST, true, false)
  tLuaLog("NESTED QUIT " .. tostring(f:CloseApplication()))
end)
tFakeIdleProcessMessageLoop(300)
tLuaLog("STILL " .. tostring(g_pDoc == doc and tFrameWindow() ~= nil))
)LUA");
    // The two scripts run in the order given, in one process, so the second starts with what the
    // first left open.
    const tsProgramRun r = tRunProgram(sHome, "--runluascript '" + sHome + "/open.lua' --runluascript '" + sHome +
                                                  "/later.lua' '" + sFirst + "'");
    EXPECT_EQ(r.nExit, 0);
    // The first true says that g_pDoc is a different document, the second that walnut was found in
    // it.
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: SECOND OPEN true true").size(), 1u);
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: OLD DOCUMENT GONE true").size(), 1u);
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: CLOSED true true").size(), 1u);
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: REOPENED true").size(), 1u);
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: NESTED CLOSE false").size(), 1u);
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: NESTED QUIT true").size(), 1u);
    EXPECT_EQ(tLinesWith(r.aLines, "LUA: STILL true").size(), 1u) << "nothing deferred ran under the script";
    // After the script: the first document opens again, then the program ends.
    size_t nStill = r.aLines.size(), nReopenFirst = 0;
    // Looks for the first line after STILL that names the first document's file. Lines with
    // "OpenDocument: deferred" are passed over, since they name the file without opening it.
    // Without a STILL line nStill keeps the line count, no index exceeds it, nReopenFirst stays 0
    // and the comparison below fails.
    for (size_t i = 0; i < r.aLines.size(); ++i)
        if (r.aLines[i].find("LUA: STILL") != std::string::npos)
            nStill = i;
        else if (i > nStill && r.aLines[i].find("OpenDocument: deferred") == std::string::npos &&
                 r.aLines[i].find("two.wqdict") != std::string::npos && !nReopenFirst)
            nReopenFirst = i;
    EXPECT_GT(nReopenFirst, nStill);
    ASSERT_FALSE(r.aLines.empty());
    EXPECT_NE(r.aLines.back().find("Log system shutdown."), std::string::npos) << r.aLines.back();
}

// The frame and the section windows come to scripts from the shell's own
// package, the rest of the API from the program's main one: in one script
// the objects cross between the two both ways, with their types intact.
TEST(LuaProgramBindings, TheFramesSectionWindowCrossesIntoTheMainPackageAndBack)
{
    const std::string sHome = qtest::MakeTempDir("lua-e2e-cross");
    const std::string sDoc = tWriteTwoSectionDocument(sHome);
    // A section from the main package looks up a window of the shell's package, and that window
    // hands back a language and the document. The window then serves as the owner of a handler on
    // an event from the main package. The event is triggered once before the handler is removed
    // and once after, so HANDLED must appear exactly once.
    qtest::WriteFile(sHome + "/cross.lua", R"LUA(
local f = tFrameWindow()
tLuaLog("FRAME " .. tolua.type(f))
local w = f:GetSectionWindow(g_pDoc:GetSection(1))
tLuaLog("WINDOW " .. tolua.type(w) .. " " .. w:GetLanguage():GetName())
local doc = w:GetDocument()
tLuaLog("DOCUMENT " .. tolua.type(doc) .. " " .. tostring(doc == g_pDoc) .. " " .. doc:GetNumSections())
local e = tcEventReemit:new_local("probe")
e:AddLuaHandler(w, "function EventHandler(e, k, a, b) tLuaLog('HANDLED') end")
e:Trigger(nil, nil)
e:RemoveLuaHandler(w)
e:Trigger(nil, nil)
f:SetSelectedTabBySectionWindow(w)
tLuaLog("SELECTED " .. tostring(f:GetSelectedSectionWindow() == w))
)LUA");
    const tsProgramRun r = tRunProgram(sHome, "--runluascript '" + sHome + "/cross.lua' --autoexit '" + sDoc + "'");
    EXPECT_EQ(r.nExit, 0);
    // Section 1 is Arabic, as sections count from 0. "true 2" means that the window's document
    // equals g_pDoc and has two sections.
    for (const char* sLine : {"LUA: FRAME CFrameWindow", "LUA: WINDOW CSection Arabic", "LUA: DOCUMENT tcDocument true 2",
                              "LUA: HANDLED", "LUA: SELECTED true"})
        EXPECT_EQ(tLinesWith(r.aLines, sLine).size(), 1u) << sLine;
    // The removal must find the handler under the same window it was added with.
    EXPECT_TRUE(tLinesWith(r.aLines, "RemoveLuaHandler(probe) not found").empty());
    for (const std::string& s : tLinesWith(r.aLines, "LUA: Returned"))
        ADD_FAILURE() << s;
}
