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

#include <cstdarg>
#include <string>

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
    };
    const tsCase aCases[] = {
        // Backtracking that the instruction limit never sees.
        {L"return string.find(string.rep('a', 24), string.rep('(.-)', 10) .. 'b')", 2,
         "pattern matching ran past its budget"},
        {L"local s = ('a'):rep(24) return s:find(('(.-)'):rep(10) .. 'b')", 2, "pattern matching ran past its budget"},
        {L"local n = 0 for i = 1, 100 do if not pcall(string.match, string.rep('a', 24), "
         L"string.rep('(.-)', 10) .. 'b') then n = n + 1 end end return n",
         0, "100"},
        {L"return string.find(string.rep('a', 4000000), string.rep('a', 2000000) .. 'b', 1, true)", 2,
         "pattern matching ran past its budget"},
        {L"return string.find(string.rep('a', 100000), string.rep('a?', 100000))", 2, "pattern too complex"},
        // Compiling a long pattern is work of the budget's too.
        {L"return string.find('x', string.rep('[%a%d]', 2000000))", 2, "pattern matching ran past its budget"},
        // A pcall cannot catch its way past the instruction limit.
        {L"while true do pcall(function() while true do end end) end", 2, "instruction limit exceeded"},
        // Memory: a long repetition, and many long texts.
        {L"local t = {} for i = 1, 3 do t[i] = string.rep('x', 2^29) .. i end", 2, "longer than"},
        {L"local s = string.rep('x', 2^24) local t = {} for i = 1, 40 do t[i] = s .. i end", 4, "MB of memory"},
        {L"local s = 'x' for i = 1, 40 do s = s .. s end", 4, "MB of memory"},
    };
    for (const tsCase& c : aCases)
    {
        int nStatus = -1;
        const std::string sResult = Confined(c.sScript, &nStatus);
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
    // script) leaves the outer run's budget spent.
    tLuaPushSafeGlobals(g_pLua);
    lua_pushcfunction(g_pLua, [](lua_State*) -> int {
        Confined(L"return string.find('abc', 'b')");
        return 0;
    });
    lua_setfield(g_pLua, -2, "gTestNested");
    lua_pop(g_pLua, 1);
    EXPECT_EQ(Confined(L"pcall(string.find, string.rep('a', 24), string.rep('(.-)', 10) .. 'b') gTestNested() "
                       L"return tostring((pcall(string.find, 'abc', 'b')))"),
              "false");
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
