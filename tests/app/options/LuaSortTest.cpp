/*
 * Checks sorting by a Lua comparator on two levels: single verdicts through tcSortLua::Cmp, and
 * whole sections through ResortEntries. The tests share one Lua state and the script trust
 * settings, so a test that runs a script first makes a tcLuaSortScope and only then the sort or
 * the section. A tcLuaSection links a script, a sort method and a language, so that entries added
 * to it are sorted by that script. Results are read from the section's listing and from the
 * captured log, where the number of visible warnings matters as much as their text.
 */
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "library/vkLibInit.h"
#include "options/vkSortMethods.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaExecute.h"
#include "scripting/vkScriptTrust.h"

#include <lua.h>

#include "../../support/DocTestSupport.h"
#include "../../support/CommandDescTestSupport.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace
{
// Lua running, the trust gate reset and, unless told, batch runs allowed.
struct tcLuaSortScope
{
    explicit tcLuaSortScope(bool bAllow = true)
    {
        // Lua must be up before a script can run, and the reset comes before the permission so
        // that the value passed in is the one that stands.
        tLibInit();
        Lua_Init();
        tScriptTrustReset();
        tScriptTrustSetAllowWithoutUser(bAllow);
    }
    // Runs on an early return from an ASSERT too, so the permission does not leak into the next
    // test. The Lua state is not closed here.
    ~tcLuaSortScope() { tScriptTrustReset(); }
};

// A section of a document sorted by a Lua sort with the script.
struct tcLuaSection : qdoc::tcTestDoc
{
    tcSortMethod method;
    // Handed to the method by SetSort and not deleted here. The pointer is kept so that a test can
    // change the script between two re-sorts of the same section.
    tcSortLua* pSort = new tcSortLua;
    tcLanguage* s = nullptr;

    explicit tcLuaSection(const std::wstring& sScript)
    {
        pSort->SetScript(sScript);
        method.SetSort(pSort);
        pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
        s = pRoot->GetLanguage(0);
        s->SetSortMethod(&method);
    }
};

// Adds n entries "w0" to "w<n-1>" in a scrambled order; their listing in
// plain text order.
std::vector<std::wstring> tAddScrambled(tcLuaSection& t, int n)
{
    std::vector<std::wstring> aPlain;
    for (int i = 0; i < n; ++i)
    {
        // 7919 is prime, so the products modulo n hit each number from 0 to n-1 once unless n is a
        // multiple of 7919. With n = 400 the order starts w0, w319, w238.
        const std::wstring s = L"w" + std::to_wstring((i * 7919) % n);
        aPlain.push_back(s + L"/0");
        t.s->AddChildLast(t.Entry(s.c_str()));
    }
    // The "/0" that the listing appends does not disturb the order: '/' sorts just before '0', so
    // "w1/0" still comes before "w10/0", as "w1" does before "w10".
    std::sort(aPlain.begin(), aPlain.end());
    return aPlain;
}

std::vector<unsigned char> tBlock(tcSort& sort)
{
    wxMemoryOutputStream out;
    sort.SaveCfgBlock(&out);
    std::vector<unsigned char> a(out.GetSize());
    out.CopyTo(a.data(), a.size());
    return a;
}
}  // namespace

TEST(LuaSort, ConfigurationBlockHoldsVersionAndScript)
{
    tcSortLua sort;
    EXPECT_EQ((std::vector<unsigned char>{1, 0, 0, 0, 0, 0, 0, 0}), tBlock(sort));
    EXPECT_TRUE(sort.CanConfigure());

    // Blocks too short to hold the version, including a null one of size 0, are accepted as old
    // settings: the result 1 asks for a new sort and the script stays empty.
    for (unsigned nSize : {0u, 1u, 2u, 3u})
    {
        tcSortLua old;
        std::string sLog;
        const unsigned char aShort[3] = {1, 0, 0};
        int nResult = 0;
        sLog = tCaptureLog([&] { nResult = old.InitializeSort(nSize ? aShort : nullptr, nSize); });
        EXPECT_EQ(1, nResult) << nSize;
        EXPECT_NE(std::string::npos, sLog.find("tcSortLua::InitializeSort: Old plugin instance, will resort"));
        EXPECT_TRUE(old.GetScript().empty());
    }

    sort.SetScript(L"function main(a, b) return 0 end");
    const std::vector<unsigned char> a = tBlock(sort);
    tcSortLua copy;
    EXPECT_EQ(0, copy.InitializeSort(a.data(), unsigned(a.size())));
    EXPECT_EQ(sort.GetScript(), copy.GetScript());

    // The first byte carries the version. The copy still holds the script from the round trip
    // above, so an empty script afterwards shows that an unknown version clears it rather than
    // leaving the old one in place.
    std::vector<unsigned char> aVersion2 = a;
    aVersion2[0] = 2;
    EXPECT_EQ(0, copy.InitializeSort(aVersion2.data(), unsigned(aVersion2.size())));
    EXPECT_TRUE(copy.GetScript().empty());
}

TEST(LuaSort, TheScriptsVerdictIsReadAsADecimalInteger)
{
    tcLuaSortScope scope;
    // Reading skips leading blanks and stops at the first character that is no digit: '12abc'
    // gives 12, hence 1, and 1.5 gives 1, but 0.5 gives 0. Text without a number, no value and an
    // error all count as equal. -4294967296 has 32 zero low bits, so cutting it to 32 bits would
    // lose its sign.
    struct
    {
        const wchar_t* sBody;
        int nExpected;
    } aCases[] = {
        {L"return -1", -1},   {L"return 0", 0},       {L"return 1", 1},     {L"return '12abc'", 1},
        {L"return 'abc'", 0}, {L"return", 0},         {L"return nil", 0},   {L"return {}", 0},
        {L"return 1.5", 1},   {L"return ' -7'", -1},  {L"error('no')", 0},
        {L"if a < b then return -1 elseif a > b then return 1 end return 0", -1},
        // Only the sign counts, however large the number; its Lua text form
        // is what is read ("-1e+20" reads -1).
        {L"return -4294967296", -1}, {L"return 99999999999", 1}, {L"return -1e20", -1},
        {L"return 0.5", 0},          {L"return true", 0},
    };
    for (const auto& c : aCases)
    {
        tcSortLua sort;
        // The %n has to reach Lua as a break between lines; left in the text it would be read as
        // the modulo operator.
        sort.SetScript(std::wstring(L"function main(a, b)%n") + c.sBody + L"%nend");
        EXPECT_EQ(c.nExpected, sort.Cmp(L"apple", L"banana")) << wxString(c.sBody);
    }
}

TEST(LuaSort, TheTopLevelRunsBeforeEveryCallAndANewScriptTakesEffectAtOnce)
{
    tcLuaSortScope scope;
    tcSortLua sort;
    // The global n outlives each call and the top level adds 1 every time, so n - 2 gives -1, 0
    // and 1 in turn. If the top level ran only once, all three verdicts would be -1.
    sort.SetScript(L"n = (n or 0) + 1%nfunction main(a, b) return n - 2 end");
    EXPECT_EQ(-1, sort.Cmp(L"a", L"b"));
    EXPECT_EQ(0, sort.Cmp(L"a", L"b"));
    EXPECT_EQ(1, sort.Cmp(L"a", L"b"));
    sort.SetScript(L"function main(a, b) if a < b then return 1 end return -1 end");
    EXPECT_EQ(1, sort.Cmp(L"a", L"b"));
    EXPECT_EQ(-1, sort.Cmp(L"b", L"a"));
    // A script that never ends is stopped by the instruction limit.
    tScriptTrustSetInstructionLimit(10000);
    sort.SetScript(L"function main(a, b) while true do end end");
    // A stopped run gives the verdict "equal", and the reason goes to the log.
    std::string sLog = tCaptureLog([&] { EXPECT_EQ(0, sort.Cmp(L"a", L"b")); });
    EXPECT_NE(std::string::npos, sLog.find("instruction limit")) << sLog;
}

TEST(LuaSort, MainReceivesTheTextsAsUTF8WithUnencodableCodePointsReplaced)
{
    tcLuaSortScope scope;
    struct
    {
        // The second column holds Lua decimal escapes, which take at most three digits: "\1721" is
        // byte 172 followed by the character 1. A lone surrogate and a value above U+10FFFF both
        // arrive as U+FFFD, bytes 239 191 189. The last row covers the edges between two and three
        // bytes, U+07FF and U+0800. The value 0x110000 needs a wchar_t wider than 16 bits.
        std::wstring sText;
        const wchar_t* sLuaBytes;
    } aCases[] = {
        {L"abc", L"abc"},
        {L"caf\u00e9", L"caf\\195\\169"},
        {L"\u20ac1", L"\\226\\130\\1721"},
        {L"x\U0001F600", L"x\\240\\159\\152\\128"},
        {std::wstring(1, wchar_t(0xD800)) + L"a", L"\\239\\191\\189a"},
        {std::wstring(1, wchar_t(0x110000)), L"\\239\\191\\189"},
        {L"\u07ff\u0800\uffff", L"\\223\\191\\224\\160\\128\\239\\191\\191"},
    };
    for (const auto& c : aCases)
    {
        tcSortLua sort;
        // The test on b also shows that an empty text arrives as an empty string and not as nil,
        // which would not equal "".
        sort.SetScript(std::wstring(L"function main(a, b) if a == \"") + c.sLuaBytes +
                       L"\" and b == \"\" then return 1 end return -1 end");
        EXPECT_EQ(1, sort.Cmp(c.sText.c_str(), L"")) << wxString(c.sLuaBytes);
    }
}

TEST(LuaSort, AStaleMainOfAnotherScriptNeverRuns)
{
    tcLuaSortScope scope;
    wxString sResult;
    // Leaves a global main that answers -1. None of the scripts below defines main, so a verdict
    // of 0 means that this leftover was not called. The ASSERT matters: had this run failed, there
    // would be no leftover to detect.
    ASSERT_EQ(0, tLuaExecuteScriptFromString(L"function main(a, b) return -1 end", sResult, "main", 2, L"string",
                                             L"x", L"string", L"y"));
    for (const wchar_t* sScript : {L"", L"x = 1", L"function other(a, b) return -1 end"})
    {
        tcSortLua sort;
        sort.SetScript(sScript);
        EXPECT_EQ(0, sort.Cmp(L"a", L"b")) << wxString(sScript);
    }
}

TEST(LuaSort, AnUntrustedScriptNeverRunsAndWarnsOnceNamingTheDocument)
{
    tcLuaSortScope scope(false);
    tcLuaSection t(L"function main(a, b) if a < b then return 1 end return -1 end");
    t.doc.GetDictionary()->SetDatabaseName(L"Geiriadur");
    for (const wchar_t* s : {L"c", L"a", L"b", L"d", L"e"})
        t.s->AddChildLast(t.Entry(s));
    const std::string sLog = tCaptureLog([&] { t.s->ResortEntries(false, false, false); });
    // The order of insertion is neither the script's (e to a) nor the plain one (a to e), so it
    // shows that an untrusted script leaves the section as it was, unlike one stopped for its use
    // of time or memory.
    EXPECT_EQ((std::vector<std::wstring>{L"c/0", L"a/0", L"b/0", L"d/0", L"e/0"}), qdoc::Listing(t.s));
    const std::vector<std::string> aWarnings = tVisibleWarnings(sLog);
    ASSERT_EQ(1u, aWarnings.size()) << sLog;
    EXPECT_NE(std::string::npos, aWarnings[0].find("Geiriadur"));
}

TEST(LuaSort, ContradictoryVerdictsKeepEveryEntry)
{
    tcLuaSortScope scope;
    // Random verdicts break the consistency that sorting algorithms such as std::sort rely on,
    // where a broken ordering is undefined behaviour. No order can be expected here, only that the
    // entries survive.
    tcLuaSection t(L"function main(a, b) return math.random(-1, 1) end");
    std::set<std::wstring> expected;
    for (int i = 0; i < 10000; ++i)
    {
        const std::wstring s = L"w" + std::to_wstring(i);
        expected.insert(s + L"/0");
        t.s->AddChildLast(t.Entry(s.c_str()));
    }
    t.s->ResortEntries(false, false, false);
    const std::vector<std::wstring> aAfter = qdoc::Listing(t.s);
    // Both checks are needed: the count alone would miss one entry lost and another doubled, the
    // set alone would miss an extra copy.
    EXPECT_EQ(10000u, aAfter.size());
    EXPECT_EQ(expected, std::set<std::wstring>(aAfter.begin(), aAfter.end()));
}

TEST(LuaSort, RegisteredAfterTheWelshSortAndANewMethodStoresAnEmptyScript)
{
    tLibInit();
    // The registry is global, so the test registers the sort only if it is absent and at the end
    // removes only what it added itself.
    const bool bOwn = !g_pSortRegistry->IsSortPluginRegistered(tSortGUIDFromHex(g_sSortGUIDLua));
    if (bOwn)
        tRegisterLuaSort();
    tcSortMethod method;
    method.Init(tSortGUIDFromHex(g_sSortGUIDLua));
    ASSERT_NE(nullptr, method.GetSort());
    method.InitUsingCfgData(nullptr, 0);
    method.UpdateCfgData();
    // Guards the read of eight bytes below, hence ASSERT and not EXPECT.
    ASSERT_EQ(8u, method.GetCfgSize());
    const unsigned char* p = static_cast<const unsigned char*>(method.GetCfgData());
    EXPECT_EQ((std::vector<unsigned char>{1, 0, 0, 0, 0, 0, 0, 0}), std::vector<unsigned char>(p, p + 8));
    if (bOwn)
        tUnregisterLuaSort();
}

TEST(LuaSort, AFailingScriptWarnsOncePerSort)
{
    // Four ways to fail: an error at run time, a syntax error, no main at all, and an error with a
    // huge message.
    tcLuaSortScope scope;
    // The last fails with a message of a megabyte: each warning, and the
    // log of the whole sort, stay bounded.
    for (const wchar_t* sScript : {L"function main(a, b) error('boom') end", L"function main(a, b", L"",
                                   L"function main(a, b) error(string.rep('E', 1048576)) end"})
    {
        tcLuaSection t(sScript);
        for (int i = 0; i < 50; ++i)
            t.s->AddChildLast(t.Entry((L"w" + std::to_wstring(50 - i)).c_str()));
        // The second round shows that the warning is held back only within one sort: each new
        // re-sort warns again, unlike after a script that ran out of its budget.
        for (int nSort = 1; nSort <= 2; ++nSort)
        {
            const std::string sLog = tCaptureLog([&] { t.s->ResortEntries(false, false, false); });
            const std::vector<std::string> aWarnings = tVisibleWarnings(sLog);
            ASSERT_EQ(1u, aWarnings.size()) << wxString(sScript) << sLog;
            EXPECT_EQ(0u, aWarnings[0].find("Lua function returned error: ")) << aWarnings[0];
            // The 100 characters leave room for the text around the capped message.
            EXPECT_LT(aWarnings[0].size(), kLuaMessageChars + 100);
            EXPECT_LT(sLog.size(), 8 * kLuaMessageChars);
            EXPECT_EQ(50u, qdoc::Listing(t.s).size());
        }
    }
}

// One budget for the whole re-sort: a comparator that never ends stops the
// script's part at its first call, the section takes the plain order of
// its texts, and the user is told once.
TEST(LuaSort, ALoopingComparatorStopsAtOnceAndTheSectionTakesThePlainOrder)
{
    tcLuaSortScope scope;
    tcLuaSection t(L"function main(a, b) while true do end end");
    std::vector<std::wstring> aPlain = tAddScrambled(t, 400);
    const auto t0 = std::chrono::steady_clock::now();
    std::string sLog = tCaptureLog([&] { t.s->ResortEntries(false, false, false); });
    // Sorting 400 entries takes thousands of comparisons, so letting each one run up to its own
    // limit would add up; the bound holds if the first stop ends the script's part.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    std::vector<std::string> aWarnings = tVisibleWarnings(sLog);
    ASSERT_EQ(1u, aWarnings.size()) << sLog;
    EXPECT_NE(std::string::npos, aWarnings[0].find("plain text order")) << aWarnings[0];
    EXPECT_EQ(aPlain, qdoc::Listing(t.s));
    // Said once: the next re-sort calls no script and warns no more.
    sLog = tCaptureLog([&] { t.s->ResortEntries(false, false, false); });
    EXPECT_TRUE(tVisibleWarnings(sLog).empty()) << sLog;
    EXPECT_EQ(aPlain, qdoc::Listing(t.s));
    // A new script gets a budget of its own.
    t.pSort->SetScript(L"function main(a, b) if a < b then return 1 elseif a > b then return -1 end return 0 end");
    // This script sorts backwards, so the reversed listing can only come from the script and not
    // from the plain order used as a fallback.
    t.s->ResortEntries(false, false, false);
    std::reverse(aPlain.begin(), aPlain.end());
    EXPECT_EQ(aPlain, qdoc::Listing(t.s));
}

// Each comparison within its limits, but the re-sort as a whole past the
// time of one confined run: stopped there.
TEST(LuaSort, ASlowComparatorIsStoppedWhenTheWholeSortRunsOutOfTime)
{
    tcLuaSortScope scope;
    // The limit is global, so the old value is kept and put back right after the sort, before the
    // results are checked.
    const int nWas = tLuaGetConfinedTimeLimit();
    tLuaSetConfinedTimeLimit(200);
    tcLuaSection t(L"function main(a, b) local n = 0 for i = 1, 200000 do n = n + 1 end if a < b then return -1 "
                   L"elseif a > b then return 1 end return 0 end");
    // Added from w400 down to w1, so the section does not start out sorted. The script's order and
    // the plain order agree here, which makes the single warning the sign that the sort was
    // stopped.
    for (int i = 0; i < 400; ++i)
        t.s->AddChildLast(t.Entry((L"w" + std::to_wstring(400 - i)).c_str()));
    const auto t0 = std::chrono::steady_clock::now();
    const std::string sLog = tCaptureLog([&] { t.s->ResortEntries(false, false, false); });
    tLuaSetConfinedTimeLimit(nWas);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(1u, tVisibleWarnings(sLog).size()) << sLog;
    const std::vector<std::wstring> aAfter = qdoc::Listing(t.s);
    EXPECT_TRUE(std::is_sorted(aAfter.begin(), aAfter.end()));
}

// What a comparator keeps from call to call counts against one cap for
// the sort: a comparator that grows a global table by a megabyte a call
// is stopped at the cap, what it kept goes, and the section takes the
// plain order.
TEST(LuaSort, AComparatorThatKeepsGrowingIsStoppedAtTheSortsMemoryCap)
{
    tcLuaSortScope scope;
    // The top level runs before each call, and "T or {}" keeps the table from the call before.
    // Each comparison thus adds at least 1 MiB that cannot be collected. The verdicts are reversed
    // so that the plain order below can only come from the fallback.
    tcLuaSection t(L"T = T or {} function main(a, b) T[#T + 1] = string.rep('x', 1048576) .. #T "
                   L"if a < b then return 1 elseif a > b then return -1 end return 0 end");
    const std::vector<std::wstring> aPlain = tAddScrambled(t, 120);
    // Collects old garbage first; otherwise it would swell nBefore and could hide memory that the
    // comparator still holds.
    lua_gc(g_pLua, LUA_GCCOLLECT, 0);
    const size_t nBefore = tLuaMemoryOf(g_pLua)->nInUse;
    const std::string sLog = tCaptureLog([&] { t.s->ResortEntries(false, false, false); });
    const std::vector<std::string> aWarnings = tVisibleWarnings(sLog);
    ASSERT_EQ(1u, aWarnings.size()) << sLog;
    EXPECT_NE(std::string::npos, aWarnings[0].find("memory")) << aWarnings[0];
    // The cap it names is the sort's, not what was left of it at the trip.
    const std::string sCap = "more than the " + std::to_string(tsLuaRestriction().nMemoryLimit >> 20) + " MB of memory";
    EXPECT_NE(std::string::npos, aWarnings[0].find(sCap)) << aWarnings[0];
    EXPECT_EQ(aPlain, qdoc::Listing(t.s));
    // Read without another collection, so the sort itself must have let go of the table. The
    // margin of 16 MiB allows for other growth of the state.
    const size_t nAfter = tLuaMemoryOf(g_pLua)->nInUse;
    EXPECT_LT(nAfter, nBefore + (16u << 20)) << "the comparator's table still holds "
                                             << ((nAfter - nBefore) >> 20) << " MiB";
    // A new script starts with the whole cap again.
    t.pSort->SetScript(L"function main(a, b) if a < b then return -1 elseif a > b then return 1 end return 0 end");
    EXPECT_TRUE(tVisibleWarnings(tCaptureLog([&] { t.s->ResortEntries(false, false, false); })).empty());
    EXPECT_EQ(aPlain, qdoc::Listing(t.s));
}
