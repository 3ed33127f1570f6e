// The Lua filter: tiny script files decide per entry (mode 0) or per node
// (mode 1); the scripting layer's current node and entry are set for each
// run and put back afterwards.
#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include "filters/vkFilterLua.h"
#include "foundation/vkGUID.h"
#include "foundation/vkAppContext.h"
#include "model/vkReference.h"
#include "scripting/vkLua.h"
#include "model/vkLuaCurrent.h"

extern "C" {
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// No warning windows while these run.
struct tcQuiet
{
    // Initialised before the constructor body runs, so it holds the setting from before the switch
    // to true; the destructor puts that value back, not a plain false.
    bool bOld = tApp()->GetNoUserInteraction();
    tcQuiet() { tApp()->SetNoUserInteraction(true); }
    ~tcQuiet() { tApp()->SetNoUserInteraction(bOld); }
};

// Globals, because a plain C function registered with Lua has no test object at hand to write to.
// tcLuaDoc resets both, and a test that checks a run count resets it again just before calling
// Pass.
int g_nRuns = 0;
tcEntry* g_pSeenEntry = nullptr;

// TestNodeElement(): the element type ID of the current node (0 without
// one); counts the runs and remembers the current entry.
int TestNodeElement(lua_State* L)
{
    ++g_nRuns;
    g_pSeenEntry = gCurrentEntry;
    // Without a current node the script gets -1, which is still a nonzero number.
    lua_pushnumber(L, gCurrentNode ? gCurrentNode->GetElementTypeID() : -1);
    return 1;
}

// TestHeadword(): the current entry's headword, "" without one.
int TestHeadword(lua_State* L)
{
    ++g_nRuns;
    // The temporary UTF-8 buffer lives until the end of this statement, which is long enough
    // because lua_pushstring makes its own copy.
    lua_pushstring(L, gCurrentEntry ? wxString(gCurrentEntry->GetLemmaSign()).utf8_str().data() : "");
    return 1;
}

struct tcLuaDoc
{
    // Declared first and so destroyed last, after quiet has put the interaction setting back.
    qtest::tcExportFixture f;
    std::string sDir = qtest::MakeTempDir("filterlua");
    tcQuiet quiet;

    tcLuaDoc()
    {
        tcLuaLock lock(tLuaMutex());
        // The names become globals of the shared Lua state and outlast this object. They refer to
        // free functions, so the state keeps no pointer to the object.
        lua_register(g_pLua, "TestNodeElement", &TestNodeElement);
        lua_register(g_pLua, "TestHeadword", &TestHeadword);
        g_nRuns = 0;
        g_pSeenEntry = nullptr;
    }

    // A script file holding the text.
    std::wstring Script(const std::string& sName, const std::string& sText)
    {
        const std::string sPath = sDir + "/" + sName;
        qtest::WriteFile(sPath, sText);
        return wxString::FromUTF8(sPath).ToStdWstring();
    }

    tcEntry* Apple() { return f.Find(f.pSection1, L"apple"); }
    // The nodes of the entry, in pre-order.
    std::vector<tcNode*> Nodes(tcNode* p)
    {
        std::vector<tcNode*> a;
        p->GetAllDescendants(a);
        return a;
    }
};

// Keeps order and duplicates, so comparing the result with a node list also checks that the marks
// come in that order and once each.
std::vector<const tcNode*> MarkedWholeNodes(const std::vector<tsHighlight>& a)
{
    std::vector<const tcNode*> r;
    for (const tsHighlight& h : a)
    {
        // A null attribute means the highlight covers the whole node. EXPECT fits here, as an
        // ASSERT macro needs a function returning void.
        EXPECT_EQ(h.pAttribute, nullptr);
        r.push_back(h.pNode);
    }
    return r;
}
}

TEST(FilterLua, ResultsOfMainInBothModes)
{
    tcLuaDoc d;
    struct tsCase
    {
        const char* sName;
        const char* sScript;
        bool bMode0;   // passes in mode 0
        bool bMarks1;  // marks every node in mode 1 (else none)
    };
    // A number, or a string that reads as one, decides: nonzero passes, so -3 and '7' pass while 0
    // and '0' fail. Anything else gives no verdict, be it no result, a boolean, a word, a syntax
    // or runtime error or a missing main. The entry then passes in mode 0, but no node is marked
    // in mode 1.
    const tsCase aCases[] = {
        {"one", "function main() return 1 end", true, true},
        {"zero", "function main() return 0 end", false, false},
        {"minus", "function main() return -3 end", true, true},
        {"text7", "function main() return '7' end", true, true},
        {"text0", "function main() return '0' end", false, false},
        {"nothing", "function main() end", true, false},
        {"boolean", "function main() return true end", true, false},
        {"false", "function main() return false end", true, false},
        {"word", "function main() return 'yes' end", true, false},
        {"syntax", "function main( return 1 end", true, false},
        {"runtime", "function main() error(5) end", true, false},
        {"nomain", "x = 1", true, false},
        // Only main decides, not what the top level returns.
        {"toplevel", "function main() return 0 end\nreturn 1", false, false},
    };
    tcEntry* pApple = d.Apple();
    const std::vector<tcNode*> aNodes = d.Nodes(pApple);
    ASSERT_GT(aNodes.size(), 2u);
    for (const tsCase& t : aCases)
    {
        tcFilterLua filter;
        filter.m_sScriptFile = d.Script(std::string(t.sName) + ".lua", t.sScript);
        std::vector<tsHighlight> aMarks;
        EXPECT_EQ(filter.Pass(pApple, &aMarks), t.bMode0) << t.sName;
        // Mode 0 judges the entry as a whole, so the list stays empty even when the entry passes.
        EXPECT_TRUE(aMarks.empty()) << t.sName;
        EXPECT_EQ(filter.Pass(pApple, nullptr), t.bMode0) << t.sName;

        filter.m_nMode = 1;
        aMarks.clear();
        EXPECT_EQ(filter.Pass(pApple, &aMarks), t.bMarks1) << t.sName;
        // The expected list is rebuilt from iterators because a vector of tcNode* does not convert
        // to one of const tcNode*.
        EXPECT_EQ(MarkedWholeNodes(aMarks),
                  t.bMarks1 ? std::vector<const tcNode*>(aNodes.begin(), aNodes.end()) : std::vector<const tcNode*>())
            << t.sName;
        EXPECT_EQ(filter.Pass(pApple, nullptr), t.bMarks1) << t.sName;
    }
    // The same pair of results as in the nomain row: true in mode 0, false in mode 1.
    tcFilterLua missing;
    missing.m_sScriptFile = d.Script("absent/none.lua", "");
    EXPECT_TRUE(missing.Pass(pApple, nullptr));
    missing.m_nMode = 1;
    EXPECT_FALSE(missing.Pass(pApple, nullptr));
}

TEST(FilterLua, ScriptsSeeTheNodeAndEntryUnderTest)
{
    tcLuaDoc d;
    tcEntry* pApple = d.Apple();
    tcEntry* pBank = d.f.Find(d.f.pSection1, L"bank", 1);

    // Mode 0 reads the entry: only apple passes.
    tcFilterLua byHeadword;
    byHeadword.m_sScriptFile =
        d.Script("headword.lua", "function main() if TestHeadword() == 'apple' then return 1 end return 0 end");
    EXPECT_TRUE(byHeadword.Pass(pApple, nullptr));
    EXPECT_FALSE(byHeadword.Pass(pBank, nullptr));
    // Asked about a node inside an entry, the entry is the one holding it.
    tcNode* pSense = pApple->GetChildren().front();
    EXPECT_TRUE(byHeadword.Pass(pSense, nullptr));
    // A node outside any entry has no current entry.
    EXPECT_FALSE(byHeadword.Pass(d.f.pSection1, nullptr));

    // Mode 1 reads each node: only the senses (type 5) are marked.
    tcFilterLua senses;
    senses.m_nMode = 1;
    senses.m_sScriptFile =
        d.Script("sense.lua", "function main() if TestNodeElement() == 5 then return 1 end return 0 end");
    std::vector<tsHighlight> aMarks;
    // TestHeadword raised the same counter in the Pass calls above, so it has to start again from
    // 0.
    g_nRuns = 0;
    EXPECT_TRUE(senses.Pass(pApple, &aMarks));
    const std::vector<tcNode*> aNodes = d.Nodes(pApple);
    // main calls TestNodeElement once per run, so the counter shows one run for each node of the
    // entry.
    EXPECT_EQ(g_nRuns, static_cast<int>(aNodes.size()));
    EXPECT_EQ(g_pSeenEntry, pApple);
    std::vector<const tcNode*> aSenses;
    for (tcNode* p : aNodes)
        if (p->GetElementTypeID() == 5)
            aSenses.push_back(p);
    // If apple had no sense, two empty lists would compare equal and the check below would prove
    // nothing.
    ASSERT_FALSE(aSenses.empty());
    EXPECT_EQ(MarkedWholeNodes(aMarks), aSenses);
    EXPECT_FALSE(senses.Pass(d.f.Find(d.f.pSection1, L"cherry"), nullptr));
}

TEST(FilterLua, CurrentObjectsArePutBackAndOtherModesPassWithoutRunning)
{
    tcLuaDoc d;
    tcEntry* pApple = d.Apple();
    tcEntry* pCherry = d.f.Find(d.f.pSection1, L"cherry");
    const std::wstring sScript = d.Script("count.lua", "function main() return TestNodeElement() end");
    for (int nMode : {0, 1, 2, -1})
    {
        tcFilterLua filter;
        filter.m_sScriptFile = sScript;
        filter.m_nMode = nMode;
        // Cherry is a marker that differs from the entry under test: a filter that left apple
        // behind, or reset the globals to null, would fail the checks after Pass.
        gCurrentNode = pCherry;
        gCurrentEntry = pCherry;
        g_nRuns = 0;
        std::vector<tsHighlight> aMarks;
        EXPECT_TRUE(filter.Pass(pApple, &aMarks)) << nMode;
        EXPECT_EQ(gCurrentNode, pCherry) << nMode;
        EXPECT_EQ(gCurrentEntry, pCherry) << nMode;
        if (nMode == 0 || nMode == 1)
            EXPECT_GT(g_nRuns, 0) << nMode;
        else
        {
            EXPECT_EQ(g_nRuns, 0) << nMode;
            EXPECT_TRUE(aMarks.empty());
            // A mode other than 0 and 1 passes even without a node.
            EXPECT_TRUE(filter.Pass(nullptr, nullptr));
        }
    }
    // Both globals point into d's document, so they are cleared before d is destroyed at the end
    // of the test.
    gCurrentNode = nullptr;
    gCurrentEntry = nullptr;
}

TEST(FilterLua, GUIDAndDisplayTexts)
{
    tcFilterLua filter;
    EXPECT_EQ(tGUIDToString(filter.GetFilterTypeGUID()), L"E1589BB9F6DEFC4BB5DC678C48F42624");
    filter.m_sScriptFile = L"/scripts/check.lua";
    // Only the part after the last slash is shown. No script runs in this test, so the path need
    // not exist.
    EXPECT_EQ(filter.GetFilterString(), L"Lua[check.lua]");
    filter.m_nMode = 1;
    EXPECT_EQ(filter.GetFilterString(), L"Lua:Element[check.lua]");
    filter.m_nMode = 2;
    EXPECT_EQ(filter.GetFilterString(), L"?[check.lua]");
    EXPECT_TRUE(filter.RequiresLoadedEntries());
}
