/*
 * Runs the Lua entry and node actions on a small termbase and checks which scripts ran, on which
 * current objects, and what the user was asked. The fixture plays the runner: InitialConfigure
 * decides whether to go on, then come Begin, the calls per entry and Finish. Scripts report
 * through the native RecordCurrent, which appends the current entry and node to g_aSeen, so the
 * order of that list is the order of execution. Questions and file choices are answered from
 * fixture fields, which a test sets before it runs an action.
 */
#include "ScriptTestSupport.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "scripting/vkActionEntriesLua.h"
#include "scripting/vkLua.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkView.h"
#include "vkTestSupport.h"

extern "C" {
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
}

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <string>
#include <vector>

using namespace qscript;

namespace
{
// One call of RecordCurrent(tag) from Lua: the current objects it saw.
struct tsSeen
{
    std::string sTag;
    tcEntry* pEntry;
    tcNode* pNode;
    bool operator==(const tsSeen& o) const { return sTag == o.sTag && pEntry == o.pEntry && pNode == o.pNode; }
};
// Global because a plain Lua C function has no access to the fixture. SetUp empties it, and a test
// that runs several actions clears it in between.
std::vector<tsSeen> g_aSeen;

int RecordCurrent(lua_State* L)
{
    const char* s = lua_tostring(L, 1);
    // lua_tostring gives null for an argument that is neither string nor number. That is stored as
    // an empty tag, since a std::string must not be built from null.
    g_aSeen.push_back({s ? s : "", gCurrentEntry, gCurrentNode});
    return 0;
}

// TouchEntry(text): renames the current entry, the edit a declined run must
// never make.
int TouchEntry(lua_State* L)
{
    const char* s = lua_tostring(L, 1);
    if (gCurrentEntry && s)
        gCurrentEntry->SetLemmaSign(tFromUTF8(s).c_str());
    return 0;
}

// One question as it reached the answerer, including the answer the prompt treats as its default.
struct tsAskedWithDefault
{
    std::wstring sText, sTitle;
    long nStyle;
    int nDefault;
};

// The termbase, the native functions, the English texts, and the prompt
// layer in user mode with a scripted answer to every question.
struct LuaEntryActions : ::testing::Test
{
    tcTermbase t;
    std::vector<tsAskedWithDefault> aAsked;
    std::vector<tsPromptFileRequest> aFileRequests;
    // Paths the scripted file chooser hands back; their order is the order in which the files run.
    std::vector<std::wstring> asChosen;
    // False plays a user who cancels the file chooser.
    bool bChoose = true;
    // Given to every question; wxNO plays a user who declines.
    int nAnswer = wxYES;
    tcNode* pNodeBefore = nullptr;
    tcEntry* pEntryBefore = nullptr;

    void SetUp() override
    {
        // Static, so the texts are loaded once per process and not for each test. The expected
        // questions below are compared with these English strings.
        static bool bLoaded = false;
        if (!bLoaded)
        {
            std::wstring sPath = tFromUTF8(std::string(QUARN_BIN_DIR) + "/English.lang");
            g_LocEngine.LoadLocStrings(sPath.c_str(), true, false);
            bLoaded = true;
        }
        // A fatal failure in SetUp keeps the test body from running, so no script is tried without
        // a Lua state.
        ASSERT_NE(g_pLua, nullptr);
        {
            tcLuaLock lock(tLuaMutex());
            lua_register(g_pLua, "RecordCurrent", &RecordCurrent);
            lua_register(g_pLua, "TouchEntry", &TouchEntry);
        }
        g_aSeen.clear();
        // Set for each test, because the mode is global and one test here switches it to running
        // without a user.
        tPromptSetNoUserInteraction(false);
        // The lambda holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture goes away. The same holds for the file answerer.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring& sTitle, long nStyle, int nDefault) {
            aAsked.push_back({sText, sTitle, nStyle, nDefault});
            return nAnswer;
        });
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
            aFileRequests.push_back(r);
            aPaths = asChosen;
            return bChoose;
        });
        // Objects that were current before the run; some actions put them back.
        pEntryBefore = t.Lemma(L"outer");
        pNodeBefore = t.Sense(pEntryBefore, L"outer");
        gCurrentEntry = pEntryBefore;
        // Both objects are apart from the entries the tests pass in, so a restored value can be
        // told from one that a run left behind.
        gCurrentNode = pNodeBefore;
    }
    void TearDown() override
    {
        tPromptSetFileAnswerer(nullptr);
        tPromptSetAnswerer(nullptr);
        gCurrentEntry = nullptr;
        gCurrentNode = nullptr;
    }

    // A Lua file in a fresh folder; its full path.
    std::wstring Script(const std::string& sName, const std::string& sText)
    {
        // The counter gives each script a folder of its own (luaaction1, luaaction2 and so on), so
        // two scripts may share a file name.
        static int nFolder = 0;
        const std::string sPath = qtest::MakeTempDir("luaaction" + std::to_string(++nFolder)) + "/" + sName;
        qtest::WriteFile(sPath, sText);
        return tFromUTF8(sPath);
    }

    // The runner's contract: Begin, per entry the passes, Finish.
    void Run(tcActionEntries& action, const std::vector<tcEntry*>& aEntries)
    {
        // When Begin returns false the entries are skipped, but Finish is still called.
        if (action.Begin(&t.doc))
            for (tcEntry* e : aEntries)
            {
                if (!e)
                    continue;
                action.DoStuffPreEntry(&t.doc, e);
                for (unsigned n = 0; n < action.GetNumPasses(); ++n)
                    action.DoStuffToEntry(&t.doc, e, static_cast<int>(n));
                action.DoStuffPostEntry(&t.doc, e);
            }
        action.Finish(&t.doc);
    }
    // As the caller does: configure, and run only when that agreed.
    bool ConfigureAndRun(tcActionEntries& action, const std::vector<tcEntry*>& aEntries)
    {
        // A refusal here ends everything: neither Begin nor Finish is reached.
        if (!action.InitialConfigure(&t.doc, nullptr))
            return false;
        Run(action, aEntries);
        return true;
    }
};

// A view that answers with the texts it was given, or cancels.
struct tcScriptedView : tcView
{
    bool bAccept = true;
    std::vector<std::wstring> asAnswer;
    int nAsked = 0;
    bool DoGetData(tcDocument*, tcProperties*) override
    {
        // Counted before the cancel check, so a cancelled view still shows that it was asked.
        ++nAsked;
        if (!bAccept)
            return false;
        // Replaces the whole list, so the answer can hold fewer values than the view has names.
        m_asValues = asAnswer;
        return true;
    }
};

// Opening text that the confirmation questions for files and for script text have in common.
const std::wstring kDanger =
    L"This operation changes the document in ways that cannot be undone. Do you want to continue?";
}

TEST_F(LuaEntryActions, FilesRunInOrderPerEntryWithTheirLogLines)
{
    asChosen = {Script("one.lua", "function main() RecordCurrent('1') end"),
                Script("two.lua", "function main() RecordCurrent('2') end"),
                Script("three.lua", "top = (top or 0) + 1\nfunction main() RecordCurrent('3') end")};
    tcEntry* a = t.Lemma(L"alpha");
    tcEntry* b = t.Lemma(L"beta");
    tcActionEntriesLua action;
    EXPECT_EQ(action.GetName(), L"Lua-entry-script");
    std::string sLog;
    bool bRan = false;
    // The null entry in the middle shows that the runner loop passes over gaps and still reaches
    // b.
    sLog = CaptureOutput([&] { bRan = ConfigureAndRun(action, {a, nullptr, b}); });
    ASSERT_TRUE(bRan);
    // One pass per file. As the runner finishes all passes of an entry before the next one, a sees
    // 1, 2, 3 and then b sees 1, 2, 3. The entry itself is the current node meanwhile.
    EXPECT_EQ(action.GetNumPasses(), 3u);

    ASSERT_EQ(aFileRequests.size(), 1u);
    EXPECT_EQ(aFileRequests[0].eKind, tePromptFileKind::OpenMulti);
    EXPECT_EQ(aFileRequests[0].sWildcard, L"*.lua");
    EXPECT_TRUE(aFileRequests[0].sDefaultFolder.empty());
    EXPECT_TRUE(aFileRequests[0].sDefaultFile.empty());

    ASSERT_EQ(aAsked.size(), 1u);
    EXPECT_EQ(aAsked[0].sText, kDanger + L"\n\nThe following Lua script(s) will be run, are you sure?\n\n\n" +
                                   asChosen[0] + L"\n" + asChosen[1] + L"\n" + asChosen[2]);
    EXPECT_EQ(aAsked[0].sTitle, L"Warning");
    // Only these bits are compared, so the box may carry other style flags. No has to be the
    // preselected button.
    EXPECT_EQ(aAsked[0].nStyle & (wxYES_NO | wxNO_DEFAULT), wxYES_NO | wxNO_DEFAULT);
    EXPECT_EQ(aAsked[0].nDefault, wxNO);

    // main runs once per file and entry (the top level does not record).
    EXPECT_EQ(g_aSeen, (std::vector<tsSeen>{{"1", a, a}, {"2", a, a}, {"3", a, a}, {"1", b, b}, {"2", b, b},
                                            {"3", b, b}}));
    // Each search starts where the last hit ended, so the six lines (two entries times three
    // files) must appear in order, not merely somewhere in the log.
    size_t nAt = 0;
    for (int nEntry = 0; nEntry < 2; ++nEntry)
        for (int i = 0; i < 3; ++i)
        {
            const std::string sLine = "LuaEntry[" + std::to_string(i) + "]" + tToUTF8(asChosen[size_t(i)]) + "{";
            nAt = sLog.find(sLine, nAt);
            ASSERT_NE(nAt, std::string::npos) << sLine;
            nAt += sLine.size();
            // The closing brace must follow at once, because these scripts print nothing.
            EXPECT_EQ(sLog.substr(nAt, 1), "}");
        }
    // The file action leaves no current objects behind.
    EXPECT_EQ(gCurrentEntry, nullptr);
    EXPECT_EQ(gCurrentNode, nullptr);
}

TEST_F(LuaEntryActions, FileWithoutMainRunsItsTopLevelOnly)
{
    // A file without main must not run the main an earlier file defined.
    asChosen = {Script("withmain.lua", "function main() RecordCurrent('main') end"),
                Script("toplevel.lua", "RecordCurrent('top')"),
                Script("broken.lua", "function main() error('boom') end"),
                Script("after.lua", "function main() RecordCurrent('after') end")};
    tcEntry* a = t.Lemma(L"alpha");
    tcActionEntriesLua action;
    // Taken before the run, so the comparison at the end shows that neither the missing main nor
    // the failing script leaves values on the Lua stack.
    const int nStack = tcLua::GetStackSize();
    CaptureOutput([&] { ConfigureAndRun(action, {a}); });
    // A failing script does not stop the next one.
    EXPECT_EQ(g_aSeen, (std::vector<tsSeen>{{"main", a, a}, {"top", a, a}, {"after", a, a}}));
    EXPECT_EQ(tcLua::GetStackSize(), nStack);
}

TEST_F(LuaEntryActions, DeclinedOrCancelledLeavesTheDocumentUntouched)
{
    tcEntry* a = t.Lemma(L"alpha");
    // Would rename the current entry if it ran, so an unchanged lemma sign proves that it did not.
    const std::wstring sTouch = Script("touch.lua", "function main() TouchEntry('changed') end");

    // Declined confirmation: false, nothing ran.
    nAnswer = wxNO;
    asChosen = {sTouch};
    tcActionEntriesLua files;
    EXPECT_FALSE(ConfigureAndRun(files, {a}));
    EXPECT_EQ(aAsked.size(), 1u);
    tcActionEntriesLuaStr text;
    text.m_sScript = L"TouchEntry('changed')";
    EXPECT_FALSE(ConfigureAndRun(text, {a}));
    EXPECT_EQ(aAsked.size(), 2u);
    EXPECT_EQ(aAsked[1].sText, kDanger + L"\n\nEntry Lua script will be run, are you sure?");
    EXPECT_TRUE(text.m_sKey.empty()); // not even compiled

    // Cancelled file chooser: false without a question.
    bChoose = false;
    tcActionEntriesLua none;
    EXPECT_FALSE(ConfigureAndRun(none, {a}));
    // The node file action uses the same chooser, so cancelling stops it as well.
    tcActionEntriesLuaNode nodeFiles;
    EXPECT_FALSE(ConfigureAndRun(nodeFiles, {a}));
    EXPECT_EQ(aAsked.size(), 2u);
    // One request each from files, none and nodeFiles; the text action does not open the chooser.
    EXPECT_EQ(aFileRequests.size(), 3u);

    EXPECT_EQ(std::wstring(a->GetLemmaSign()), L"alpha");
    EXPECT_FALSE(a->HasChanged());
    EXPECT_TRUE(g_aSeen.empty());
}

TEST_F(LuaEntryActions, TextScriptWithoutUserRunsWithoutABox)
{
    tcEntry* a = t.Lemma(L"alpha");
    tcEntry* b = t.Lemma(L"beta");
    tPromptSetNoUserInteraction(true);
    tcActionEntriesLuaStr action;
    EXPECT_EQ(action.GetName(), L"Lua-entry-script-mem");
    // A chunk: its top level runs per entry, no main needed.
    action.m_sScript = L"RecordCurrent('s')\nTouchEntry('done')";
    bool bRan = false;
    std::string sLog = CaptureOutput([&] { bRan = ConfigureAndRun(action, {a, b}); });
    EXPECT_TRUE(bRan);
    // The fixture would have answered yes, so the empty list shows that no question reached it at
    // all.
    EXPECT_TRUE(aAsked.empty());
    EXPECT_TRUE(MsgLines(sLog).empty());
    EXPECT_FALSE(action.m_sKey.empty());
    // The current node is left as it was; the entry is put back.
    EXPECT_EQ(g_aSeen, (std::vector<tsSeen>{{"s", a, pNodeBefore}, {"s", b, pNodeBefore}}));
    EXPECT_EQ(gCurrentEntry, pEntryBefore);
    EXPECT_EQ(gCurrentNode, pNodeBefore);
    // The last entry was renamed too, so the script really worked on the entry that was current.
    EXPECT_EQ(std::wstring(b->GetLemmaSign()), L"done");

    // The file chooser answers nothing without a user, so the file actions stop.
    tcActionEntriesLua files;
    EXPECT_FALSE(ConfigureAndRun(files, {a}));
    // The request does not even reach the scripted chooser, which would have accepted.
    EXPECT_TRUE(aFileRequests.empty());
}

TEST_F(LuaEntryActions, CompileErrorStopsTheTextActions)
{
    tcEntry* a = t.Lemma(L"alpha");
    tcActionEntriesLuaStr text;
    text.m_sScript = L"RecordCurrent(";
    // Starts as true, so the false below must come from the run itself.
    bool bRan = true;
    std::string sLog = CaptureOutput([&] { bRan = ConfigureAndRun(text, {a}); });
    EXPECT_FALSE(bRan);
    EXPECT_EQ(aAsked.size(), 1u); // asked first, then compiled
    EXPECT_NE(sLog.find("Lua Compile Error"), std::string::npos);
    EXPECT_TRUE(text.m_sKey.empty());

    tcActionEntriesLuaNodeStr nodes;
    nodes.m_sScript = L"for";
    // The map names a node for this entry, so the empty record at the end is due to the compile
    // error and not to a lack of nodes.
    nodes.m_mapNodes[a] = {a};
    sLog = CaptureOutput([&] { bRan = ConfigureAndRun(nodes, {a}); });
    EXPECT_FALSE(bRan);
    EXPECT_NE(sLog.find("Lua Compile Error"), std::string::npos);
    // Still the single question of the text action: the node text action compiles without asking.
    EXPECT_EQ(aAsked.size(), 1u);
    EXPECT_TRUE(g_aSeen.empty());
}

TEST_F(LuaEntryActions, ScriptTextComesFromTheView)
{
    tcEntry* a = t.Lemma(L"alpha");
    struct tsRow
    {
        const char* sCase;
        bool bAccept;
        std::wstring sScript; // the view's "Script" value
        bool bNamed;          // whether the view names a value "Script"
        bool bExpected;
        bool bShortAnswer = false; // the view hands back fewer values than it names
    } aRows[] = {
        {"accepted", true, L"RecordCurrent('view')", true, true},
        {"cancelled", false, L"RecordCurrent('view')", true, false},
        {"empty script", true, L"", true, false},
        {"no value named Script", true, L"RecordCurrent('view')", false, false},
        {"fewer values than names", true, L"RecordCurrent('view')", true, false, true},
    };
    for (const tsRow& row : aRows)
    {
        g_aSeen.clear();
        tcScriptedView view;
        // Placed first, so that "Script" sits at index 1 and has to be found by its name. Taking
        // the first value would run the text "ignored".
        view.AddValue(L"Other", L"Other", L"");
        if (row.bNamed)
            view.AddValue(L"Script", L"Script", L"");
        view.bAccept = row.bAccept;
        // Two values are returned even in the row without a "Script" name. There the script text
        // is present but has no name to be found by, so the action must refuse.
        view.asAnswer = {L"ignored", row.sScript};
        // Leaves only "ignored": the name "Script" is at index 1, but the answer has no value
        // there.
        if (row.bShortAnswer)
            view.asAnswer.resize(1);
        tcActionEntriesLuaNodeStr action;
        EXPECT_TRUE(action.GetName().empty());
        action.m_pView = &view;
        action.m_sScript = L"RecordCurrent('preset')"; // replaced by the view's text
        action.m_mapNodes[a] = {a};
        EXPECT_EQ(ConfigureAndRun(action, {a}), row.bExpected) << row.sCase;
        // Asked exactly once in every row, including those where the action then refuses.
        EXPECT_EQ(view.nAsked, 1) << row.sCase;
        EXPECT_EQ(g_aSeen.size(), row.bExpected ? 1u : 0u) << row.sCase;
        if (row.bExpected)
        {
            EXPECT_EQ(g_aSeen[0].sTag, "view");
        }
    }
    EXPECT_TRUE(aAsked.empty()); // the node text action asks nothing
}

TEST_F(LuaEntryActions, NodeMapOfOneAndThreeNodes)
{
    // Gets no place in either map, so it is passed to the runs but its name never turns up in the
    // expected records.
    tcEntry* a = t.Lemma(L"alpha");
    tcEntry* b = t.Lemma(L"beta");
    tcEntry* c = t.Lemma(L"gamma");
    tcNode* a1 = t.Sense(a, L"a1");
    tcNode* c1 = t.Sense(c, L"c1");
    tcNode* c2 = t.Sense(c, L"c2");
    tcNode* c3 = t.Example(c1, L"c3");

    tcActionEntriesLuaNodeStr text;
    text.m_sScript = L"RecordCurrent('t')";
    text.m_mapNodes[a] = {a1};
    // c3 was created under c1 but is listed before it, so an action that walked the tree instead
    // of the list would give another order.
    text.m_mapNodes[c] = {c2, c3, c1}; // the caller's order
    ASSERT_TRUE(ConfigureAndRun(text, {a, b, c}));
    EXPECT_EQ(g_aSeen, (std::vector<tsSeen>{{"t", a, a1}, {"t", c, c2}, {"t", c, c3}, {"t", c, c1}}));
    EXPECT_EQ(gCurrentEntry, pEntryBefore);
    EXPECT_EQ(gCurrentNode, pNodeBefore);
    EXPECT_TRUE(aAsked.empty());

    g_aSeen.clear();
    asChosen = {Script("n1.lua", "function main() RecordCurrent('f1') end"),
                Script("n2.lua", "function main() RecordCurrent('f2') end")};
    tcActionEntriesLuaNode files;
    files.m_mapNodes = text.m_mapNodes;
    // The entries are passed the other way round this time; they run in the order given here, not
    // in the order in which the map was filled.
    ASSERT_TRUE(ConfigureAndRun(files, {c, b, a}));
    // One pass although there are two files: both files run on a node before the next node starts.
    // Two files on four nodes make the eight records below, beginning with f1 and f2 on c2.
    EXPECT_EQ(files.GetNumPasses(), 1u);
    EXPECT_EQ(g_aSeen, (std::vector<tsSeen>{{"f1", c, c2}, {"f2", c, c2}, {"f1", c, c3}, {"f2", c, c3},
                                            {"f1", c, c1}, {"f2", c, c1}, {"f1", a, a1}, {"f2", a, a1}}));
    // The node actions put both current objects back, whereas the plain file action leaves them
    // null.
    EXPECT_EQ(gCurrentEntry, pEntryBefore);
    EXPECT_EQ(gCurrentNode, pNodeBefore);
    EXPECT_TRUE(aAsked.empty());
}

TEST(EntryActionBase, DefaultsTheRunnersRelyOn)
{
    // Overrides nothing but DoStuffToEntry and the destructor, so the name, the two agreeing
    // answers and the single pass checked below are the base class defaults.
    struct tcCounting : tcActionEntries
    {
        bool* pDeleted;
        explicit tcCounting(bool* p) : pDeleted(p) {}
        ~tcCounting() override { *pDeleted = true; }
        void DoStuffToEntry(tcDocument*, tcEntry*, int) override {}
    };
    bool bDeleted = false;
    tcActionEntries* p = new tcCounting(&bDeleted);
    EXPECT_TRUE(p->GetName().empty());
    EXPECT_TRUE(p->InitialConfigure(nullptr, nullptr));
    EXPECT_TRUE(p->Begin(nullptr));
    EXPECT_EQ(p->GetNumPasses(), 1u);
    // Deleting through the base pointer sets the flag only if the base destructor is virtual.
    delete p;
    EXPECT_TRUE(bDeleted);
}
