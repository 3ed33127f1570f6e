/*
 * Runs Lua texts and files through the tLuaExecute functions and checks the returned status, the
 * result text and the height of the Lua stack. RunText is the short path for a text without
 * arguments; tests that pass arguments call the variadic functions directly. They share the one
 * state in g_pLua and the text in g_sCachedScript, so a global set by one script is still there
 * for later ones. C functions registered into that state let scripts exercise the argument
 * helpers, and the last test compares what ordinary, document and confined runs can reach.
 */
#include "foundation/vkAppContext.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaExecute.h"
#include "scripting/vkScriptTrust.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkUtils.h"
#include "vkTestSupport.h"

extern "C" {
#include <lua5.1/lauxlib.h>
#include <lua5.1/lua.h>
}

#include <gtest/gtest.h>

#include <cstdarg>

namespace
{
// No warning windows while these run.
struct tcQuiet
{
    // Read by the member initializer, before the constructor body switches the setting, so it
    // holds the value from outside.
    bool bOld = tApp()->GetNoUserInteraction();
    tcQuiet() { tApp()->SetNoUserInteraction(true); }
    // Puts back the earlier value instead of false, so guards can nest and a program that was
    // already quiet stays so.
    ~tcQuiet() { tApp()->SetNoUserInteraction(bOld); }
};

int CheckSD(lua_State* L)
{
    // With arguments that don't fit, tLuaCheckArgs raises a Lua error here, as the pcall lines in
    // ArgumentHelpers show, so the push is reached when they fit.
    lua_pushboolean(L, tLuaCheckArgs(L, "sd", "CheckSD"));
    return 1;
}

int GetIntSafe3(lua_State* L)
{
    // -7 is the fallback, chosen so that it can't be mistaken for one of the arguments the test
    // passes.
    lua_pushnumber(L, tLuaGetIntSafe(L, 3, -7));
    return 1;
}

int GetInt1(lua_State* L)
{
    tLuaPushInt(L, tLuaGetInt(L, 1));
    return 1;
}

std::wstring RunText(const wchar_t* sScript, int* pStatus = nullptr)
{
    // Holds the script's result after a good run and the error message after a failed one; the
    // status tells which.
    wxString s;
    const int n = tLuaExecuteScriptFromString(sScript, s, "main", 0);
    if (pStatus)
        *pStatus = n;
    return s.ToStdWstring();
}
}

TEST(LuaExecute, ScriptTextsAndTheirResults)
{
    tcQuiet quiet;
    ASSERT_NE(g_pLua, nullptr);
    // Compared at the very end, so one check covers the good runs, the syntax errors and the
    // run-time errors together.
    const int nTop = tcLua::GetStackSize();
    int nStatus = -1;
    EXPECT_EQ(RunText(L"return 42", &nStatus), L"42");
    EXPECT_EQ(nStatus, 0);
    // Plain Lua would read 1%nreturn as a modulo with a name and then fail on x + 1. The answer 2
    // shows that %n becomes a line break before compiling.
    EXPECT_EQ(RunText(L"x = 1%nreturn x + 1"), L"2");
    // Strings and numbers come back as text, nil and booleans as nothing. Later scripts therefore
    // wrap such values in tostring.
    EXPECT_EQ(RunText(L"return nil"), L"");
    EXPECT_EQ(RunText(L"return true"), L"");

    const wchar_t* sJoin = L"function main(a, b) return a .. b end";
    wxString s;
    // The count 2 is the number of arguments; each takes two places in the call, a type name and
    // then the value.
    EXPECT_EQ(tLuaExecuteScriptFromString(sJoin, s, "main", 2, L"string", L"ab", L"string", L"\u00e9"), 0);
    EXPECT_EQ(s, wxString(L"ab\u00e9"));
    EXPECT_EQ(RunText(sJoin), L""); // only the top level runs
    // Lua can't join a boolean with the .. operator, hence tostring(b). The address of nStatus
    // merely serves as some non-null pointer and arrives as userdata.
    EXPECT_EQ(tLuaExecuteScriptFromString(L"function f(b, n, p) return tostring(b) .. n .. type(p) end", s, "f", 3,
                                          L"boolean", 1, L"int", 7, L"void*", &nStatus),
              0);
    EXPECT_EQ(s, wxString(L"true7userdata"));

    // A syntax error: status, message, and the next run compiles again.
    EXPECT_EQ(RunText(L"return (", &nStatus).empty(), false);
    // In Lua 5.1, status 3 is LUA_ERRSYNTAX and status 2 is LUA_ERRRUN.
    EXPECT_EQ(nStatus, 3);
    // If the failed text stayed in the cache, running it again could pass for a known script; the
    // repeat below must report 3 once more.
    EXPECT_TRUE(g_sCachedScript.empty());
    RunText(L"return (", &nStatus);
    EXPECT_EQ(nStatus, 3);
    EXPECT_NE(RunText(L"error('boom')", &nStatus).find(L"boom"), std::wstring::npos);
    EXPECT_EQ(nStatus, 2);
    // The text itself runs, but calling a function it doesn't define is calling nil, which counts
    // as a run-time error.
    EXPECT_EQ(tLuaExecuteScriptFromString(L"x = 1", s, "undefined", 1, L"int", 1), 2);
    EXPECT_EQ(tcLua::GetStackSize(), nTop);
}

// An error is cut between two characters to kLuaMessageChars of them,
// and says how many more it had; a result is the caller's, whole.
TEST(LuaExecute, AnErrorIsCutToABoundedLengthAndAResultIsNot)
{
    tcQuiet quiet;
    // The location Lua puts before the message counts towards the bound. It has 15 characters
    // here, so nRoom is kLuaMessageChars - 15.
    const std::wstring sWhere = L"[string \"\"]:1: ";
    const size_t nRoom = kLuaMessageChars - sWhere.size();
    const struct
    {
        // sChar and sLuaChar are the same character, once wide for the expected text and once as
        // UTF-8 for the script. nChars counts characters, not bytes.
        const char* sName;
        size_t nChars;
        const wchar_t* sChar;
        const char* sLuaChar;
    } aCases[] = {
        {"short", 10, L"E", "E"},
        {"exactly the bound", nRoom, L"E", "E"},
        {"one over", nRoom + 1, L"E", "E"},
        {"two-byte characters far over", 100000, L"\u00e9", "\xc3\xa9"},
        {"four-byte characters over", nRoom + 3, L"\U0001F600", "\xf0\x9f\x98\x80"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        // string.rep builds the long message inside Lua, so the script itself stays short however
        // long the message gets.
        std::wstring sScript = L"error(string.rep('";
        sScript += tFromUTF8(c.sLuaChar) + L"', " + std::to_wstring(c.nChars) + L"))";
        int nStatus = 0;
        const std::wstring sMessage = RunText(sScript.c_str(), &nStatus);
        EXPECT_EQ(nStatus, 2);
        std::wstring sWant = sWhere;
        for (size_t i = 0; i < std::min(c.nChars, nRoom); ++i)
            sWant += c.sChar;
        // With nRoom + 3 four-byte characters the ending reads "(3 more characters)", not 12,
        // because characters are counted and not bytes.
        if (c.nChars > nRoom)
            sWant += L"\u2026 (" + std::to_wstring(c.nChars - nRoom) + L" more characters)";
        EXPECT_EQ(sMessage, sWant);
    }
    EXPECT_EQ(RunText(L"return string.rep('E', 100000)").size(), 100000u);
}

TEST(LuaExecute, AlternatingTextsEachKeepTheirChunk)
{
    tcQuiet quiet;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(RunText(L"return 'one'"), L"one");
        EXPECT_EQ(RunText(L"return 'two'"), L"two");
    }
    // The cache ends with the text that ran last. Had a run used the other text's chunk, one of
    // the answers above would be swapped.
    EXPECT_EQ(g_sCachedScript, "return 'two'");
}

TEST(LuaExecute, ScriptFiles)
{
    tcQuiet quiet;
    const int nTop = tcLua::GetStackSize();
    const std::string sDir = qtest::MakeTempDir("luafile");
    qtest::WriteFile(sDir + "/bom.lua", "\xEF\xBB\xBFreturn 1");
    qtest::WriteFile(sDir + "/ok.lua", "function f(a) return a * 2 end");
    wxString s;
    // Puts a good text in the cache, so that finding it empty below is the work of the failed
    // file.
    RunText(L"return 1");
    // The byte-order mark isn't skipped: it reaches Lua as part of the code and is a syntax error.
    EXPECT_EQ(tLuaExecuteScriptFromFile(wxString::FromUTF8(sDir + "/bom.lua"), s, "main", 0), 3);
    EXPECT_EQ(s.substr(0, 16), wxString(L"3(LUA_ERRSYNTAX:"));
    EXPECT_TRUE(g_sCachedScript.empty());
    // 6 is LUA_ERRFILE, which the auxiliary library defines as LUA_ERRERR + 1. The heading has 15
    // characters, and the size check asks for a message after it.
    EXPECT_EQ(tLuaExecuteScriptFromFile(wxString::FromUTF8(sDir + "/missing.lua"), s, "main", 0), 6);
    EXPECT_EQ(s.substr(0, 15), wxString(L"6(LUA_ERRFILE)\n"));
    EXPECT_GT(s.size(), 15u);
    EXPECT_EQ(tLuaExecuteScriptFromFile(wxString::FromUTF8(sDir + "/ok.lua"), s, "f", 1, L"int", 21), 0);
    EXPECT_EQ(s, wxString(L"42"));
    EXPECT_EQ(tcLua::GetStackSize(), nTop);
}

TEST(LuaExecute, ScriptFileEntryFunctionRunsWhenDefined)
{
    tcQuiet quiet;
    const int nTop = tcLua::GetStackSize();
    const std::string sDir = qtest::MakeTempDir("luamain");
    // The global calls counts how often the top level runs. It must be 1 at the end, although main
    // was called as well.
    qtest::WriteFile(sDir + "/main.lua", "calls = (calls or 0) + 1\nfunction main() return 7 end");
    qtest::WriteFile(sDir + "/chunk.lua", "return 3");
    qtest::WriteFile(sDir + "/fails.lua", "function main() error('boom') end");
    wxString s;
    // Unlike a text, a file has its main called even without arguments, so the result is 7 and not
    // the empty one of the top level.
    EXPECT_EQ(tLuaExecuteScriptFromFile(wxString::FromUTF8(sDir + "/main.lua"), s, "main", 0), 0);
    EXPECT_EQ(s, wxString(L"7"));
    // A file without the function is its own call; the earlier file's main
    // does not run.
    EXPECT_EQ(tLuaExecuteScriptFromFile(wxString::FromUTF8(sDir + "/chunk.lua"), s, "main", 0), 0);
    EXPECT_EQ(s, wxString(L"3"));
    EXPECT_EQ(tLuaExecuteScriptFromFile(wxString::FromUTF8(sDir + "/fails.lua"), s, "main", 0), 2);
    EXPECT_NE(s.find(L"boom"), wxString::npos);
    EXPECT_EQ(RunText(L"return calls"), L"1");
    EXPECT_EQ(tcLua::GetStackSize(), nTop);
}

TEST(LuaExecute, ArgumentHelpers)
{
    tcQuiet quiet;
    // The registered names are globals of the shared state and stay there after this test.
    lua_register(g_pLua, "CheckSD", &CheckSD);
    lua_register(g_pLua, "GetIntSafe3", &GetIntSafe3);
    lua_register(g_pLua, "GetInt1", &GetInt1);
    EXPECT_EQ(RunText(L"return tostring(CheckSD('a', 1))"), L"true");
    EXPECT_EQ(RunText(L"return tostring(CheckSD('a', '2'))"), L"true"); // a text Lua reads as a number
    // Arguments beyond the pattern are ignored.
    EXPECT_EQ(RunText(L"return tostring(CheckSD('a', 1, {}))"), L"true");
    // pcall gives false and the message; the comparison with the whole text shows that no location
    // stands before it.
    EXPECT_EQ(RunText(L"local ok, e = pcall(CheckSD, 'a') return e"), L"incorrect argument to function:CheckSD");
    EXPECT_EQ(RunText(L"local ok, e = pcall(CheckSD, {}, 1) return e"), L"incorrect argument to function:CheckSD");
    int nStatus = 0;
    RunText(L"CheckSD('a')", &nStatus);
    EXPECT_EQ(nStatus, 2);
    EXPECT_EQ(RunText(L"return GetIntSafe3(1, 2)"), L"-7");
    // A text that isn't a number gets the fallback, just like a missing argument.
    EXPECT_EQ(RunText(L"return GetIntSafe3(1, 2, 'x')"), L"-7");
    EXPECT_EQ(RunText(L"return GetIntSafe3(1, 2, 5)"), L"5");
    EXPECT_EQ(RunText(L"return GetInt1(2.9)"), L"2");
    // Truncation goes towards zero: rounding down would give -3.
    EXPECT_EQ(RunText(L"return GetInt1(-2.9)"), L"-2");
    // These values go straight onto the shared stack, the text at -2 and the number at -1, and the
    // lua_pop below must take off exactly these two.
    lua_pushstring(g_pLua, "\xC3\xA9t\xC3\xA9");
    lua_pushnumber(g_pLua, 5);
    EXPECT_EQ(tLuaGetStr(g_pLua, -2), wxString(L"\u00e9t\u00e9"));
    EXPECT_EQ(tLuaGetStr(g_pLua, -1), wxString(L"5"));
    // One above the top is an index without a value, which is how a missing argument looks to a C
    // function.
    EXPECT_EQ(tLuaGetStrSafe(g_pLua, lua_gettop(g_pLua) + 1, L"def"), wxString(L"def"));
    EXPECT_EQ(tLuaGetStrSafe(g_pLua, lua_gettop(g_pLua) + 1, nullptr), wxString());
    lua_pop(g_pLua, 2);
}

TEST(LuaExecute, WithoutALuaStateEveryCallAnswersAnError)
{
    // The pointer is put back by hand in the last line, so the checks between are EXPECT: a
    // failing ASSERT would return early and leave later tests without a state.
    lua_State* pSaved = g_pLua;
    g_pLua = nullptr;
    wxString s;
    EXPECT_EQ(tLuaExecuteScriptFromString(L"return 1", s, "main", 0), 2);
    EXPECT_FALSE(s.empty());
    s.clear();
    // The answer is 2 and not 6, so the missing state is noticed before the missing file.
    EXPECT_EQ(tLuaExecuteScriptFromFile(L"/nonexistent.lua", s, "f", 1, L"int", 1), 2);
    EXPECT_FALSE(s.empty());
    EXPECT_FALSE(tLuaCheckArgs(nullptr, "s", "f"));
    EXPECT_EQ(tLuaGetIntSafe(nullptr, 1, 9), 9);
    EXPECT_EQ(tLuaGetStrSafe(nullptr, 1, L"d"), wxString(L"d"));
    g_pLua = pSaved;
}

namespace
{
// Variadic just to obtain a va_list for tLuaExecuteScriptRestrictedV. The argument count is 0, and
// the status is dropped because the caller compares the text.
std::wstring RunConfined(const tsLuaRestriction& restriction, const wchar_t* sScript, ...)
{
    wxString s;
    va_list args;
    va_start(args, sScript);
    tLuaExecuteScriptRestrictedV(restriction, sScript, s, "main", 0, args);
    va_end(args);
    return s.ToStdWstring();
}
}

TEST(LuaExecute, OnlyTheUsersOwnCodeGetsTheLinkToken)
{
    tcQuiet quiet;
    const std::wstring sSuffix = tLinkTokenSuffix();
    const wchar_t* sAsk = L"return tGetLinkTokenSuffix()";
    EXPECT_EQ(RunText(sAsk), sSuffix);

    // Document code, even what the gate let run, finds no way to the token.
    tScriptTrustSetAllowWithoutUser(true);
    wxString s;
    // The name isn't defined at all for document code, so tostring gives "nil", and calling it in
    // the next run fails.
    ASSERT_EQ(tRunDocumentScript(nullptr, L"Lua/Page", L"return tostring(tGetLinkTokenSuffix)", s, "main", 0), 0);
    EXPECT_EQ(s, L"nil");
    s.clear();
    EXPECT_NE(tRunDocumentScript(nullptr, L"Lua/Page", sAsk, s, "main", 0), 0);
    // The error message goes back to the caller, so it mustn't carry the token either.
    EXPECT_EQ(s.ToStdWstring().find(tGetLinkToken()), std::wstring::npos);
    // Ends the permission given above; the same script must now be refused before it runs.
    tScriptTrustReset();
    s.clear();
    EXPECT_EQ(tRunDocumentScript(nullptr, L"Lua/Page", sAsk, s, "main", 0), SCRIPT_NOT_TRUSTED);
    EXPECT_EQ(s.ToStdWstring().find(tGetLinkToken()), std::wstring::npos);

    // Nor does confined code run without the gate, and the user's own code
    // still has it afterwards.
    tsLuaRestriction confined;
    EXPECT_EQ(RunConfined(confined, L"return tostring(tGetLinkTokenSuffix)"), L"nil");
    // Runs again after the confined one to show that the restriction ended with that run.
    EXPECT_EQ(RunText(sAsk), sSuffix);
    EXPECT_EQ(tScriptLinkTokenSuffix(), sSuffix) << "called from the program, outside any run";
}
