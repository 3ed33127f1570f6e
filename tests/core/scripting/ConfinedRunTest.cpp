#include "foundation/vkAppContext.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaConfined.h"
#include "scripting/vkLuaExecute.h"
#include "foundation/vkUtils.h"
#include "vkTestSupport.h"

extern "C" {
#include <lua5.1/lua.h>
}

#include <gtest/gtest.h>

#include <chrono>
#include <cstdarg>
#include <string>
#include <thread>

#include <time.h>

namespace
{
struct tcQuiet
{
    bool bOld = tApp()->GetNoUserInteraction();
    tcQuiet() { tApp()->SetNoUserInteraction(true); }
    ~tcQuiet() { tApp()->SetNoUserInteraction(bOld); }
};

std::string Own(const wchar_t* sScript, int* pStatus = nullptr)
{
    wxString s;
    const int n = tLuaExecuteScriptFromString(sScript, s, "main", 0);
    if (pStatus)
        *pStatus = n;
    return tToUTF8(s.ToStdWstring());
}

std::string RunConfinedV(const tsLuaRestriction& restriction, const wchar_t* sScript, int* pStatus, ...)
{
    wxString s;
    va_list args;
    va_start(args, pStatus);
    const int n = tLuaExecuteScriptRestrictedV(restriction, sScript, s, "main", 0, args);
    va_end(args);
    if (pStatus)
        *pStatus = n;
    return tToUTF8(s.ToStdWstring());
}

// Confined as document scripts are, calling the function f with arguments.
int RunWithArgs(const wchar_t* sScript, wxString& sResult, int numArgs, ...)
{
    tsLuaRestriction restriction;
    restriction.nInstructionLimit = 10000000;
    va_list args;
    va_start(args, numArgs);
    const int n = tLuaExecuteScriptRestrictedV(restriction, sScript, sResult, "f", numArgs, args);
    va_end(args);
    return n;
}

// Confined as document scripts are: the default instruction limit.
std::string Confined(const wchar_t* sScript, int* pStatus = nullptr)
{
    tsLuaRestriction restriction;
    restriction.nInstructionLimit = 10000000;
    return RunConfinedV(restriction, sScript, pStatus);
}
}

TEST(ConfinedRun, WhatARunChangesInItsLibrariesStaysInTheRun)
{
    tcQuiet quiet;
    // Within the run the change holds; neither the user's code nor the next
    // run sees it.
    EXPECT_EQ(Confined(L"string.upper = function() return 'x' end math.pi = 3 table.insert = nil "
                       L"return string.upper('a') .. math.pi .. tostring(table.insert)"),
              "x3nil");
    EXPECT_EQ(Own(L"return string.upper('a') .. ('b'):upper() .. tostring(math.pi > 3) .. type(table.insert)"),
              "ABtruefunction");
    EXPECT_EQ(Confined(L"return string.upper('a') .. ('b'):upper() .. tostring(math.pi > 3)"), "ABtrue");

    // A sort's kept script, called once per comparison.
    tcLuaKeptScript kept;
    long nVerdict = 0;
    wxString sError;
    ASSERT_EQ(kept.Call2(L"string.upper = function() return 'sorted' end coroutine.wrap = nil "
                         L"function cmp(a, b) if string.upper(a) == 'sorted' then return 1 end return 0 end",
                         "cmp", "a", "b", 10000000, nVerdict, sError),
              0)
        << tToUTF8(sError.ToStdWstring());
    EXPECT_EQ(nVerdict, 1);
    EXPECT_EQ(Own(L"return string.upper('a') .. type(coroutine.wrap)"), "Afunction");

    // The other way round: a change of the user's own is not what confined
    // code gets.
    Own(L"savedUpper = string.upper string.upper = function() return 'user' end");
    EXPECT_EQ(Confined(L"return string.upper('a')"), "A");
    Own(L"string.upper = savedUpper savedUpper = nil");
}

TEST(ConfinedRun, SharedMetatablesAndDangerousFunctionsAreOutOfReach)
{
    tcQuiet quiet;
    // Names that are nil for confined code (the string methods included).
    const wchar_t* const asAbsent[] = {
        L"string.dump", L"('').dump", L"collectgarbage", L"rawset", L"rawget", L"tGetLinkTokenSuffix",
        L"getfenv", L"setfenv", L"load", L"loadstring", L"dofile", L"require", L"io", L"os", L"debug",
        L"package", L"getmetatable('')",
    };
    for (const wchar_t* sName : asAbsent)
        EXPECT_EQ(Confined((std::wstring(L"return tostring(") + sName + L")").c_str()), "nil")
            << tToUTF8(sName);

    int nStatus = 0;
    Confined(L"getmetatable('').__index.upper = function() return 'x' end", &nStatus);
    EXPECT_EQ(nStatus, 2);
    // The run's environment keeps its metatable to itself.
    EXPECT_EQ(Confined(L"return tostring(getmetatable(_G))"), "false");
    Confined(L"setmetatable(_G, nil)", &nStatus);
    EXPECT_EQ(nStatus, 2);
    // A table's own metatable is still the script's to use.
    EXPECT_EQ(Confined(L"local mt = {} local t = setmetatable({}, mt) return tostring(getmetatable(t) == mt)"),
              "true");

    // After confined runs, failed ones too, the user's string methods are the
    // library's again.
    EXPECT_EQ(Own(L"return type(('').dump) .. ('a'):upper() .. #string.rep('x', 17000000)"), "functionA17000000");
}

TEST(ConfinedRun, PatternMatchingMatchesAsTheLibraryDoes)
{
    tcQuiet quiet;
    const wchar_t* const asCases[] = {
        L"string.find('hello world', 'o w')",
        L"string.find('hello world', 'l+')",
        L"string.find('a.b', '.', 1, true)",
        L"string.find('abc', '', 10)",
        L"string.find('abcabc', 'b', -2)",
        L"string.find('key = value', '(%w+)%s*=%s*(%w+)')",
        L"string.match('  trim  ', '^%s*(.-)%s*$')",
        L"string.match('x(a(b)c)y', '%b()')",
        L"string.match('THE (quick) fox', '%f[%a]%a+', 5)",
        L"string.match('hello', '()ll()')",
        L"string.match('abab', '(ab)%1')",
        L"string.match('2024-01-02', '(%d+)-(%d+)-(%d+)')",
        L"string.match('[x]', '[%]x%[]+')",
        L"string.match('a-z', '[a%-z]+$')",
        L"string.match('abc', 'a(.-)$')",
        L"string.find('ab', '%f[%Z]a')",
        L"string.find('ab', 'b%f[%z]')",
        // Longer than any recursion bound would allow.
        L"string.find(string.rep('a', 300), string.rep('a?', 300) .. '$')",
        L"string.gsub('hello world', 'o', '0')",
        L"string.gsub('hello world', '(%w+)', '<%1>')",
        L"string.gsub('abc', '%w', '%0%0', 2)",
        L"string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 7})",
        L"string.gsub('abc', '.', function(c) return c:byte() end)",
        L"string.gsub('abc', '', '-')",
        L"string.gsub('abc', '^a', 'A')",
        L"(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do "
        L"t[#t + 1] = k .. v end return table.concat(t, ';') end)()",
        L"(function() local n = 0 for w in ('one two  three'):gmatch('%a*') do n = n + 1 end return n end)()",
        L"pcall(string.find, 'a', '[a')",
        L"pcall(string.gsub, 'a', '(', 'x')",
        L"pcall(string.match, 'a', '%1')",
    };
    for (const wchar_t* sCase : asCases)
    {
        const std::wstring sScript = std::wstring(L"local r = {") + sCase +
                                     L"} for i = 1, select('#', unpack(r)) do r[i] = tostring(r[i]) end "
                                     L"return table.concat(r, '|')";
        EXPECT_EQ(Confined(sScript.c_str()), Own(sScript.c_str())) << tToUTF8(sCase);
    }
    EXPECT_EQ(Confined(L"return string.rep('ab', 3) .. '|' .. string.rep('', 1e15) .. '|' .. string.rep('x', -1)"),
              "ababab||");
}

TEST(ConfinedRun, LongLibraryCallsEndWithAClearError)
{
    tcQuiet quiet;
    struct tsCase
    {
        const wchar_t* sScript;
        int nStatus;
        const char* sMessage;
        // Without the instruction limit (and so the budget) the memory cap
        // is what ends the run.
        bool bBudget = true;
    };
    const tsCase aCases[] = {
        // Backtracking that the instruction limit never sees.
        {L"return string.find(string.rep('a', 24), string.rep('(.-)', 10) .. 'b')", 2,
         "pattern matching ran past its budget"},
        {L"local s = ('a'):rep(24) return s:find(('(.-)'):rep(10) .. 'b')", 2, "pattern matching ran past its budget"},
        // Caught, the spent budget still fails the run.
        {L"local n = 0 for i = 1, 100 do if not pcall(string.match, string.rep('a', 24), "
         L"string.rep('(.-)', 10) .. 'b') then n = n + 1 end end return n",
         2, "pattern matching ran past its budget"},
        {L"return string.find(string.rep('a', 4000000), string.rep('a', 2000000) .. 'b', 1, true)", 2,
         "pattern matching ran past its budget"},
        {L"return string.find(string.rep('a', 100000), string.rep('a?', 100000))", 2, "pattern too complex"},
        // Compiling a long pattern is work of the budget's too.
        {L"return string.find('x', string.rep('[%a%d]', 2000000))", 2, "pattern matching ran past its budget"},
        // A pcall cannot catch its way past the instruction limit.
        {L"while true do pcall(function() while true do end end) end", 2, "instruction limit exceeded"},
        // Memory: a long repetition, and many long texts.
        {L"local t = {} for i = 1, 3 do t[i] = string.rep('x', 2^29) .. i end", 2, "longer than"},
        {L"local s = string.rep('x', 2^24) local t = {} for i = 1, 40 do t[i] = s .. i end", 4, "MB of memory",
         false},
        {L"local s = 'x' for i = 1, 40 do s = s .. s end", 4, "MB of memory", false},
    };
    for (const tsCase& c : aCases)
    {
        int nStatus = -1;
        tsLuaRestriction unbudgeted;
        const std::string sResult =
            c.bBudget ? Confined(c.sScript, &nStatus) : RunConfinedV(unbudgeted, c.sScript, &nStatus);
        EXPECT_EQ(nStatus, c.nStatus) << tToUTF8(c.sScript) << ": " << sResult;
        EXPECT_NE(sResult.find(c.sMessage), std::string::npos) << tToUTF8(c.sScript) << ": " << sResult;
        // Nothing of the run's cap or budget outlives it.
        ASSERT_NE(tLuaMemoryOf(g_pLua), nullptr);
        EXPECT_EQ(tLuaMemoryOf(g_pLua)->nCap, 0u);
    }
    tcLua::CollectGarbage();
    EXPECT_LT(tLuaMemoryOf(g_pLua)->nInUse, size_t(64) << 20);
    EXPECT_EQ(Own(L"return #(string.rep('x', 2^24) .. string.rep('y', 2^24)) .. tostring("
                  L"string.find(string.rep('a', 24), string.rep('(.-)', 3) .. 'b'))"),
              "33554432nil");

    // A confined run nested in another (a binding that runs a document
    // script) neither refills the outer run's budget nor clears its trip;
    // one that trips fails the outer run too.
    tLuaPushSafeGlobals(g_pLua);
    lua_pushcfunction(g_pLua, [](lua_State* L) -> int {
        lua_pushstring(L, Confined(lua_toboolean(L, 1) ? L"return string.find(string.rep('a', 24), "
                                                         L"string.rep('(.-)', 10) .. 'b')"
                                                       : L"return string.find('abc', 'b')")
                              .c_str());
        return 1;
    });
    lua_setfield(g_pLua, -2, "gTestNested");
    lua_pop(g_pLua, 1);
    {
        int nStatus = 0;
        EXPECT_NE(Confined(L"pcall(string.find, string.rep('a', 24), string.rep('(.-)', 10) .. 'b') gTestNested() "
                           L"return tostring((pcall(string.find, 'abc', 'b')))",
                           &nStatus)
                      .find("pattern matching ran past its budget"),
                  std::string::npos);
        EXPECT_EQ(nStatus, 2);
        const std::string sResult = Confined(L"local s = gTestNested(true) return 'went on after ' .. s", &nStatus);
        EXPECT_EQ(nStatus, 2) << sResult;
        EXPECT_NE(sResult.find("pattern matching ran past its budget"), std::string::npos) << sResult;
        EXPECT_EQ(Confined(L"return gTestNested()", &nStatus), "2");
        EXPECT_EQ(nStatus, 0);
    }
    // Nor does it give the outer run its instructions back.
    tsLuaRestriction small;
    small.nInstructionLimit = 100000;
    int nStatus = 0;
    EXPECT_NE(RunConfinedV(small, L"for i = 1, 1e9 do gTestNested() end", &nStatus)
                  .find("instruction limit exceeded"),
              std::string::npos);
    EXPECT_EQ(nStatus, 2);
    tLuaPushSafeGlobals(g_pLua);
    lua_pushnil(g_pLua);
    lua_setfield(g_pLua, -2, "gTestNested");
    lua_pop(g_pLua, 1);

    // A top level that takes all it may: the arguments of its function are
    // still pushed (outside any protected call) and the call fails or runs.
    {
        wxString sResult;
        const int nStatus = RunWithArgs(L"function f(a, b) return #keep .. a .. b end "
                                        L"keep = {} local s = string.rep('x', 2^24) "
                                        L"pcall(function() for i = 1, 40 do keep[i] = s .. i end end) "
                                        L"pcall(function() while true do keep[#keep + 1] = {} end end) "
                                        L"pcall(function() while true do chain = {chain} end end) "
                                        L"pcall(function() while true do chain = {chain} end end)",
                                        sResult, 2, L"string", L"first argument", L"string", L"second argument");
        EXPECT_TRUE(nStatus == 0 || nStatus == 4) << nStatus << ": " << tToUTF8(sResult.ToStdWstring());
        EXPECT_EQ(tLuaMemoryOf(g_pLua)->nCap, 0u);
    }

    // A sort's comparison under the same bounds.
    tcLuaKeptScript kept;
    long nVerdict = 0;
    wxString sError;
    EXPECT_EQ(kept.Call2(L"function cmp(a, b) return string.find(string.rep(a, 24), string.rep('(.-)', 10) .. b) end",
                         "cmp", "a", "b", 10000000, nVerdict, sError),
              2);
    EXPECT_NE(sError.Find(L"pattern matching ran past its budget"), wxNOT_FOUND) << sError;
}

namespace
{
// The texts of at most 16 MiB that confined code may make, in loops that
// would run for hours: each ends with a clear error. (A `..` that makes a
// text already made finds it without taking memory: the deadline ends that
// loop, below.)
struct tsLongTextLoop
{
    const wchar_t* sScript;
    // Its garbage may reach the memory cap before the budget runs out.
    bool bMemoryToo = false;
};
const tsLongTextLoop g_aLongTextLoops[] = {
    {L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = s:upper() end"},
    {L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = s:lower() end"},
    {L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = s:reverse() end"},
    {L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = s:sub(2) end"},
    {L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = string.format('%s', s) end"},
    {L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = table.concat({s, 'y'}) end"},
    {L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = s .. i end", true},
    {L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = s:gsub('y', 'z') end"},
    {L"local s = string.rep('x', 16777216) for i = 1, 2000000 do local u = string.rep(s, 1) end"},
    {L"local s = string.rep('x', 16777216) for i = 1, 2000000 do pcall(string.upper, s) end"},
    // A long table ordered again and again in one instruction each.
    {L"local t = {} for i = 1, 2^20 do t[i] = i end for i = 1, 2000000 do table.sort(t) end"},
};
}

TEST(ConfinedRun, WorkOnLongTextsIsChargedByTheBytesItTouches)
{
    tcQuiet quiet;
    for (const tsLongTextLoop& c : g_aLongTextLoops)
    {
        int nStatus = -1;
        const std::string sResult = Confined(c.sScript, &nStatus);
        const bool bBudget = nStatus == 2 && sResult.find("ran past its budget") != std::string::npos;
        const bool bMemory = nStatus == 4 && sResult.find("MB of memory") != std::string::npos;
        EXPECT_TRUE(bBudget || (c.bMemoryToo && bMemory)) << tToUTF8(c.sScript) << ": " << nStatus << " " << sResult;
    }
    // Short texts cost little: a run that handles a few megabytes ends well.
    EXPECT_EQ(Confined(L"local s = string.rep('ab', 500) local n = 0 "
                       L"for i = 1, 1000 do n = n + #s:upper() + #(s .. i) + #s:sub(3) + #table.concat({s, s}) end "
                       L"return n"),
              "5000893");
    // The user's own code is not charged.
    EXPECT_EQ(Own(L"local s = string.rep('x', 16777216) local n = 0 for i = 1, 3 do n = n + #s:upper() end "
                  L"return n"),
              "50331648");
}

TEST(ConfinedRun, EveryConfinedRunEndsByItsDeadline)
{
    tcQuiet quiet;
    // No instruction limit: only the deadline ends these.
    tsLuaRestriction quick;
    quick.nTimeLimitMs = 200;
    const wchar_t* const asScripts[] = {
        L"while true do end",
        L"while true do pcall(function() while true do end end) end",
        L"while true do pcall(coroutine.wrap(function() while true do end end)) end",
        L"local s = string.rep('x', 16777216) while true do local u = s:upper() end",
        L"local s = string.rep('x', 16777216) while true do local u = s .. 'y' end",
        L"local s = string.rep('x', 4194304) while true do s:find('.-y') end",
    };
    for (const wchar_t* sScript : asScripts)
    {
        int nStatus = -1;
        const std::string sResult = RunConfinedV(quick, sScript, &nStatus);
        EXPECT_EQ(nStatus, 2) << tToUTF8(sScript) << ": " << sResult;
        EXPECT_NE(sResult.find("ran past its time limit"), std::string::npos) << tToUTF8(sScript) << ": " << sResult;
    }
    // A restriction that names none takes the process-wide limit, and so
    // does a sort's kept script.
    tLuaSetConfinedTimeLimit(200);
    tsLuaRestriction unnamed;
    int nStatus = -1;
    EXPECT_NE(RunConfinedV(unnamed, L"while true do end", &nStatus).find("ran past its time limit"),
              std::string::npos);
    EXPECT_EQ(nStatus, 2);
    tcLuaKeptScript kept;
    long nVerdict = 7;
    wxString sError;
    EXPECT_EQ(kept.Call2(L"function cmp(a, b) while true do end end", "cmp", "a", "b", 0, nVerdict, sError), 2);
    EXPECT_NE(sError.Find(L"ran past its time limit"), wxNOT_FOUND) << sError;
    EXPECT_EQ(nVerdict, 0);
    EXPECT_EQ(kept.Call2(L"function cmp(a, b) return a < b and -1 or 1 end", "cmp", "a", "b", 0, nVerdict, sError),
              0);
    EXPECT_EQ(nVerdict, -1);
    tLuaSetConfinedTimeLimit(0);
    EXPECT_EQ(tLuaGetConfinedTimeLimit(), 5000);
    // The time a run waits for the user is not its own; a run started
    // meanwhile has a deadline of its own, and the waiting run still ends
    // by its deadline afterwards.
    tLuaPushSafeGlobals(g_pLua);
    lua_pushcfunction(g_pLua, [](lua_State* L) -> int {
        const tcLuaRunClockPause pause;
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        tsLuaRestriction inner;
        inner.nTimeLimitMs = 200;
        int nInner = -1;
        lua_pushstring(L, RunConfinedV(inner, L"return 'answered'", &nInner).c_str());
        return 1;
    });
    lua_setfield(g_pLua, -2, "gTestAskUser");
    lua_pop(g_pLua, 1);
    EXPECT_EQ(RunConfinedV(quick,
                           L"local n = 0 for i = 1, 100000 do n = n + i end local s = gTestAskUser() "
                           L"for i = 1, 100000 do n = n + i end return s",
                           &nStatus),
              "answered");
    EXPECT_EQ(nStatus, 0);
    EXPECT_NE(RunConfinedV(quick, L"gTestAskUser() while true do end", &nStatus).find("ran past its time limit"),
              std::string::npos);
    EXPECT_EQ(nStatus, 2);
    tLuaPushSafeGlobals(g_pLua);
    lua_pushnil(g_pLua);
    lua_setfield(g_pLua, -2, "gTestAskUser");
    lua_pop(g_pLua, 1);
    // The user's own code has no deadline, and a run in time ends well.
    EXPECT_EQ(Own(L"return 'own'"), "own");
    EXPECT_EQ(RunConfinedV(quick, L"local n = 0 for i = 1, 1000 do n = n + i end return n", &nStatus), "500500");
    EXPECT_EQ(nStatus, 0);
}

TEST(ConfinedRun, ATrippedLimitFailsTheRunWhateverCaughtTheError)
{
    tcQuiet quiet;
    tsLuaRestriction unbudgeted;
    tsLuaRestriction quick;
    quick.nTimeLimitMs = 200;
    struct tsCase
    {
        const tsLuaRestriction* pRestriction;
        const wchar_t* sScript;
        int nStatus;
        const char* sMessage;
    };
    tsLuaRestriction limited;
    limited.nInstructionLimit = 100000;
    const tsCase aCases[] = {
        // Tripped in a coroutine, caught where it was resumed.
        {&limited, L"local ok = coroutine.resume(coroutine.create(function() while true do end end)) "
                   L"return 'went on'",
         2, "instruction limit exceeded"},
        {&limited, L"local ok = pcall(coroutine.wrap(function() while true do end end)) return tostring(ok)", 2,
         "instruction limit exceeded"},
        {&limited, L"local co = coroutine.wrap(function() pcall(function() while true do end end) "
                   L"coroutine.yield('went on') end) return co()",
         2, "instruction limit exceeded"},
        {&quick, L"local ok = pcall(coroutine.wrap(function() while true do end end)) return tostring(ok)", 2,
         "ran past its time limit"},
        // Tripped in the main code and caught by pcall there.
        {&limited, L"local ok = pcall(function() while true do end end) return 'went on'", 2,
         "instruction limit exceeded"},
        {&limited, L"local ok = xpcall(function() while true do end end, function(e) return e end) "
                   L"return 'went on'",
         2, "instruction limit exceeded"},
        {&limited, L"local ok = pcall(string.find, string.rep('a', 24), string.rep('(.-)', 10) .. 'b') "
                   L"return 'went on'",
         2, "pattern matching ran past its budget"},
        {&limited, L"local co = coroutine.wrap(function() return pcall(string.rep('x', 2^20).upper, "
                   L"string.rep('x', 2^24)) end) local a, b = pcall(co) return 'went on'",
         2, "ran past its budget"},
        {&unbudgeted, L"local s = 'x' local ok = pcall(function() for i = 1, 40 do s = s .. s end end) "
                      L"return 'went on'",
         4, "MB of memory"},
        {&unbudgeted, L"local s = 'x' local ok = pcall(coroutine.wrap(function() for i = 1, 40 do s = s .. s end end)) "
                      L"return 'went on'",
         4, "MB of memory"},
    };
    for (const tsCase& c : aCases)
    {
        int nStatus = -1;
        const std::string sResult = RunConfinedV(*c.pRestriction, c.sScript, &nStatus);
        EXPECT_EQ(nStatus, c.nStatus) << tToUTF8(c.sScript) << ": " << sResult;
        EXPECT_NE(sResult.find(c.sMessage), std::string::npos) << tToUTF8(c.sScript) << ": " << sResult;
        // The next run starts afresh.
        EXPECT_EQ(RunConfinedV(limited, L"return 'fresh'", &nStatus), "fresh");
        EXPECT_EQ(nStatus, 0);
        EXPECT_EQ(Own(L"local n = 0 for i = 1, 200000 do n = n + 1 end return n"), "200000");
    }
    tcLua::CollectGarbage();
}

TEST(ConfinedRun, ACoroutineARunLeftBehindCountsForNoLaterCode)
{
    tcQuiet quiet;
    tLuaPushSafeGlobals(g_pLua);
    lua_pushcfunction(g_pLua, [](lua_State* L) -> int {
        lua_settop(L, 1);
        lua_setfield(L, LUA_REGISTRYINDEX, "gTestKept");
        return 0;
    });
    lua_setfield(g_pLua, -2, "gTestKeep");
    lua_pop(g_pLua, 1);
    lua_pushcfunction(g_pLua, [](lua_State* L) -> int {
        lua_getfield(L, LUA_REGISTRYINDEX, "gTestKept");
        return 1;
    });
    lua_setglobal(g_pLua, "gTestKept");
    tsLuaRestriction limited;
    limited.nInstructionLimit = 100000;
    int nStatus = -1;
    EXPECT_EQ(RunConfinedV(limited,
                           L"local co = coroutine.create(function() for i = 1, 1e9 do coroutine.yield(i) end end) "
                           L"gTestKeep(co) return select(2, coroutine.resume(co))",
                           &nStatus),
              "1");
    EXPECT_EQ(nStatus, 0);
    // Resumed by the user's own code, it runs on unbounded and unstopped.
    EXPECT_EQ(Own(L"local co = gTestKept() local n = 0 for i = 1, 200000 do local ok, v = coroutine.resume(co) "
                  L"n = v end return n"),
              "200001");
    lua_pushnil(g_pLua);
    lua_setfield(g_pLua, LUA_REGISTRYINDEX, "gTestKept");
    lua_pushnil(g_pLua);
    lua_setglobal(g_pLua, "gTestKept");
    tLuaPushSafeGlobals(g_pLua);
    lua_pushnil(g_pLua);
    lua_setfield(g_pLua, -2, "gTestKeep");
    lua_pop(g_pLua, 1);
}

namespace
{
long long ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Builds a 64 MiB text s, about the longest a confined run can make under
// its memory cap, before the loop that follows.
#define QUARN_LONGEST_TEXT L"local s = string.rep('1', 2^24) s = s .. s .. s .. s "

struct tsEscapeCase
{
    const wchar_t* sScript;
    // What ends it with the instruction limit (and so the budget) too; the
    // deadline ends every one without it, and those with none here either
    // way: an instruction that compares texts, or copies one into a text
    // already made, takes no memory to charge, and is bounded by the
    // deadline's checks, which come the more often the more the run holds.
    const char* sBudgetMessage;
};
const tsEscapeCase g_aEscapeCases[] = {
    // A message handler that loops, errors or catches again gets no chance to.
    {L"xpcall(function() while true do end end, function(e) while true do end end) return 'went on'",
     "instruction limit exceeded"},
    {L"xpcall(function() error('first') end, function(e) while true do end end) return 'went on'",
     "instruction limit exceeded"},
    {L"while true do xpcall(function() while true do end end, function(e) error(e) end) end",
     "instruction limit exceeded"},
    {L"local function h(e) return xpcall(function() while true do end end, h) end "
     L"xpcall(function() while true do end end, h) return 'went on'",
     "instruction limit exceeded"},
    {L"local function h(e) xpcall(function() error('again') end, h) while true do end end "
     L"xpcall(function() error('first') end, h) return 'went on'",
     "instruction limit exceeded"},
    {L"local function h(e) while true do pcall(error, e) end end "
     L"while true do xpcall(function() local s = string.rep('x', 2^20) while true do s:upper() end end, h) end",
     "ran past its budget"},
    // Calls and instructions over the longest texts.
    {QUARN_LONGEST_TEXT L"while true do print(s) end", "ran past its budget"},
    {QUARN_LONGEST_TEXT L"while true do local n = tonumber(s) end", "ran past its budget"},
    {QUARN_LONGEST_TEXT L"while true do local n = tostring(s) end", "ran past its budget"},
    {QUARN_LONGEST_TEXT L"local t = s .. '2' while s < t do end", nullptr},
    // Shorter texts, for which the hook does not come as often.
    {L"local s = string.rep('1', 2^22) local t = s .. '2' while s < t do end", nullptr},
    {L"local s = string.rep('1', 2^20) local t = s .. '2' while s < t do end", nullptr},
    {QUARN_LONGEST_TEXT L"while s <= s do end", nullptr},
    {QUARN_LONGEST_TEXT L"while true do local u = s .. 'x' end", nullptr},
    {QUARN_LONGEST_TEXT L"while true do local u = table.concat({s, 'x'}) end", "ran past its budget"},
    {QUARN_LONGEST_TEXT L"while true do local u = string.format('%s', s) end", "ran past its budget"},
    {QUARN_LONGEST_TEXT L"while true do local u = s:sub(2) end", "ran past its budget"},
};
}

TEST(ConfinedRun, NoHandlerAndNoLongCallOutlastsTheLimits)
{
    tcQuiet quiet;
    const int nDeadlineMs = 1000;
    tsLuaRestriction timed;
    timed.nTimeLimitMs = nDeadlineMs;
    tsLuaRestriction budgeted = timed;
    budgeted.nInstructionLimit = 10000000;
    for (const tsEscapeCase& c : g_aEscapeCases)
        for (const tsLuaRestriction* pRestriction : {&timed, &budgeted})
        {
            const bool bBudget = pRestriction == &budgeted;
            int nStatus = -1;
            testing::internal::CaptureStdout();
            // The thread's own processor time: on a loaded machine the wall
            // clock also counts the time others had the processor, which no
            // check of the run's could shorten.
            const long long nStart = ThreadCpuMs();
            // Where the budget is to end the run, a far deadline, so that a
            // loaded machine's wall clock cannot end it first; the budget
            // must still end it within the near one's processor time.
            tsLuaRestriction restriction = *pRestriction;
            if (bBudget && c.sBudgetMessage)
                restriction.nTimeLimitMs = 60000;
            const std::string sResult = RunConfinedV(restriction, c.sScript, &nStatus);
            const long long nMs = ThreadCpuMs() - nStart;
            const std::string sOutput = testing::internal::GetCapturedStdout();
            const std::string sWhat = tToUTF8(c.sScript) + (bBudget ? " (budget)" : " (deadline)") + ": " + sResult;
            EXPECT_EQ(nStatus, 2) << sWhat;
            EXPECT_NE(sResult.find(bBudget && c.sBudgetMessage ? c.sBudgetMessage : "ran past its time limit"),
                      std::string::npos)
                << sWhat;
            EXPECT_LE(nMs, nDeadlineMs + 250) << sWhat;
            // The log's lines come on standard output too.
            EXPECT_LE(sOutput.size(), tLuaGetConfinedOutputLimit() + 400) << sWhat;
            // The next run starts afresh.
            EXPECT_EQ(RunConfinedV(budgeted, L"return 'fresh'", &nStatus), "fresh");
            tcLua::CollectGarbage();
        }
}

TEST(ConfinedRun, HandlersPrintAndConversionsWorkAsTheLibrarysWithinTheLimits)
{
    tcQuiet quiet;
    const std::pair<const wchar_t*, const char*> aCases[] = {
        {L"return select(2, xpcall(function() error('x', 0) end, function(e) return 'handled ' .. e end))",
         "handled x"},
        {L"local ok, a, b = xpcall(function() return 1, 2 end, print) return tostring(ok) .. a .. b", "true12"},
        {L"local ok, e = xpcall(function() error('x', 0) end, function(e) error('y', 0) end) return tostring(ok)",
         "false"},
        {L"return tostring(tonumber('  0x1F  ')) .. ',' .. tostring(tonumber('12', 8)) .. ',' .. "
         L"tostring(tonumber('z')) .. ',' .. tostring(setmetatable({}, {__tostring = function() return 'T' end}))",
         "31,10,nil,T"},
        {L"return table.concat({'a', 'b', 3}, '-') .. table.concat({}, 'x') .. table.concat({'p', 'q', 'r'}, '', 2, 3)",
         "a-b-3qr"},
        {L"local ok = pcall(table.concat, {'a', {}, 'b'}) return tostring(ok)", "false"},
        {L"return ('hello'):sub(2, -2) .. ('hello'):sub(-3) .. ('hello'):sub(4, 2) .. string.format('%5.1f|%q', 2.25, 'a\"b')",
         "ellllo  2.2|\"a\\\"b\""},
    };
    for (const auto& c : aCases)
    {
        int nStatus = -1;
        EXPECT_EQ(Confined(c.first, &nStatus), c.second) << tToUTF8(c.first);
        EXPECT_EQ(nStatus, 0) << tToUTF8(c.first);
    }

    // print writes as the state's own, with the state's own tostring.
    testing::internal::CaptureStdout();
    int nStatus = -1;
    Confined(L"tostring = function() return 'mine' end print('a', 1, nil, true) print()", &nStatus);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a\t1\tnil\ttrue\n\n");
    EXPECT_EQ(nStatus, 0);

    // Past its share the output is cut, with one line saying so; the next
    // run has a share of its own.
    tLuaSetConfinedOutputLimit(1000);
    testing::internal::CaptureStdout();
    Confined(L"for i = 1, 100000 do print(string.rep('y', 99)) end", &nStatus);
    std::string sOutput = testing::internal::GetCapturedStdout();
    EXPECT_EQ(nStatus, 0);
    const std::string sCut = "\n[output cut: the script printed more than 1000 bytes]\n";
    ASSERT_EQ(sOutput.size(), 1000 + sCut.size());
    EXPECT_EQ(sOutput.substr(1000), sCut);
    EXPECT_EQ(sOutput.substr(0, 100), std::string(99, 'y') + "\n");
    testing::internal::CaptureStdout();
    Confined(L"print('again')", &nStatus);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "again\n");
    // A run nested in another shares its share.
    tLuaPushSafeGlobals(g_pLua);
    lua_pushcfunction(g_pLua, [](lua_State* L) -> int {
        lua_pushstring(L, Confined(L"print(string.rep('n', 600)) return 'nested'").c_str());
        return 1;
    });
    lua_setfield(g_pLua, -2, "gTestNestedPrint");
    lua_pop(g_pLua, 1);
    testing::internal::CaptureStdout();
    Confined(L"print(string.rep('o', 600)) gTestNestedPrint() print('late')", &nStatus);
    sOutput = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sOutput.size(), 1000 + sCut.size()) << sOutput;
    EXPECT_EQ(sOutput.find("late"), std::string::npos);
    tLuaPushSafeGlobals(g_pLua);
    lua_pushnil(g_pLua);
    lua_setfield(g_pLua, -2, "gTestNestedPrint");
    lua_pop(g_pLua, 1);
    tLuaSetConfinedOutputLimit(0);
    EXPECT_EQ(tLuaGetConfinedOutputLimit(), size_t(1) << 20);
    // The user's own print is not capped.
    testing::internal::CaptureStdout();
    Own(L"for i = 1, 20000 do print(string.rep('u', 99)) end");
    EXPECT_EQ(testing::internal::GetCapturedStdout().size(), 2000000u);
}

TEST(ConfinedRun, AMemoryTripCaughtByTheScriptIsFinalAtTheRefusal)
{
    tcQuiet quiet;
    tsLuaRestriction unbudgeted;
    // Whatever catches the refusal, nothing of the script runs after it:
    // not the next print, not a handler, not a loop that never calls out.
    const wchar_t* const asScripts[] = {
        L"local s = 'x' pcall(function() for i = 1, 40 do s = s .. s end end) print('after')",
        L"local s = 'x' local ok, e = pcall(function() for i = 1, 40 do s = s .. s end end) print(ok, e)",
        L"local s = 'x' xpcall(function() for i = 1, 40 do s = s .. s end end, function(e) print('handler') end) "
        L"print('after')",
        L"local t = {} pcall(function() for i = 1, 1e9 do t[i] = i end end) t = nil print('after')",
        L"local s = 'x' local co = coroutine.wrap(function() pcall(function() for i = 1, 40 do s = s .. s end end) "
        L"print('in coroutine') end) pcall(co) print('after')",
        L"local s = 'x' coroutine.resume(coroutine.create(function() for i = 1, 40 do s = s .. s end end)) "
        L"print('after')",
        L"local s = 'x' local ok = pcall(function() for i = 1, 40 do s = s .. s end end) s = nil "
        L"local n = 0 for i = 1, 1e7 do n = n + 1 end print(n)",
    };
    for (const wchar_t* sScript : asScripts)
    {
        testing::internal::CaptureStdout();
        int nStatus = -1;
        const std::string sResult = RunConfinedV(unbudgeted, sScript, &nStatus);
        const std::string sOutput = testing::internal::GetCapturedStdout();
        for (const char* sPrinted : {"after", "handler", "in coroutine", "false\t", "10000000"})
            EXPECT_EQ(sOutput.find(sPrinted), std::string::npos) << tToUTF8(sScript) << ": " << sOutput;
        EXPECT_EQ(nStatus, 4) << tToUTF8(sScript) << ": " << sResult;
        EXPECT_NE(sResult.find("MB of memory"), std::string::npos) << tToUTF8(sScript) << ": " << sResult;
        int nAgain = -1;
        EXPECT_EQ(RunConfinedV(unbudgeted, L"return 'fresh'", &nAgain), "fresh");
        EXPECT_EQ(nAgain, 0);
    }
    tcLua::CollectGarbage();
}

TEST(ConfinedRun, NothingOfAConfinedRunOutlivesIt)
{
    tcQuiet quiet;
    ASSERT_NE(tLuaMemoryOf(g_pLua), nullptr);
    // 24 MB of globals, and a function that holds them: the run's, and
    // the run's only.
    const wchar_t* const sScript =
        L"big = {} for i = 1, 24 do big[i] = string.rep('x', 2^20) .. i end "
        L"function f(a) return tostring(#big) .. a end keep = f";
    tcLua::CollectGarbage();
    const size_t nBaseline = tLuaMemoryOf(g_pLua)->nInUse;
    for (int nArgs : {0, 1})
    {
        SCOPED_TRACE(nArgs);
        wxString sResult;
        if (nArgs == 0)
        {
            int nStatus = -1;
            Confined(sScript, &nStatus);
            EXPECT_EQ(nStatus, 0);
        }
        else
        {
            EXPECT_EQ(RunWithArgs(sScript, sResult, 1, L"string", L"!"), 0) << sResult.utf8_string();
            EXPECT_EQ(sResult, "24!");
        }
        tcLua::CollectGarbage();
        EXPECT_LT(tLuaMemoryOf(g_pLua)->nInUse, nBaseline + (size_t(1) << 20))
            << tLuaMemoryOf(g_pLua)->nInUse - nBaseline << " bytes stayed";
        // The text still runs from its cached chunk, confined or not.
        EXPECT_EQ(Confined(L"return tostring(big)"), "nil");
        EXPECT_EQ(Own(L"return tostring(big)"), "nil");
    }
    // The cached chunk run unconfined sees the real globals.
    EXPECT_EQ(Own(L"gTestOwnSeen = 1 return tostring(gTestOwnSeen)"), "1");
    Own(L"gTestOwnSeen = nil");
}
