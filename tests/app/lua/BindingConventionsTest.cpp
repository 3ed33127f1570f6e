// The conventions every generated binding follows, on the probe class: type
// tests and their error texts, conversions, optional arguments, overloads,
// in/out texts, variables, collection, and the guard around each call.

#include "vkApiProbe.h"
#include "vkLuaRun.h"

#include "foundation/vkUtils.h"
#include "lua/vkLuaBindingSupport.h"

#include <gtest/gtest.h>

#include <string>


TEST(LuaBindingConventions, ArgumentTestsConversionsAndOverloadsAsSpecified)
{
    qtest::tcApiState state;
    qtest::ExpectLuaCases(state.L, {
        // Null and wrong objects.
        {"return tcApiProbe.GetID(nil)", "error: invalid 'self' in function 'GetID'"},
        {"return tcApiProbe.GetID(5)",
         "error: error in function 'GetID'.\n     argument #1 is 'number'; 'const tcApiProbe' expected."},
        // One argument too many, even nil.
        {"local p = tcApiProbe() return p:GetID(nil)", "error: error in function 'GetID'.\n     argument #2 is 'nil'"},
        // Unsigned: 64 bits, then modulo 2^32; signed: toward zero.
        {"local p = tcApiProbe() p:SetID(-1) return p:GetID()", "4294967295"},
        {"local p = tcApiProbe() p:SetID(2^32 + 7) return p:GetID()", "7"},
        {"local p = tcApiProbe() p:SetID(2.9) return p:GetID()", "2"},
        {"local p = tcApiProbe() p:SetInt(-2.9) return p.m_nValue", "-2"},
        {"local p = tcApiProbe() p:SetInt('12') return p.m_nValue", "12"},
        {"local p = tcApiProbe() return p:SetInt(nil)", "error: argument #2 is 'nil'; 'number' expected."},
        // Optional boolean: left out gives the default, nil gives false.
        {"local p = tcApiProbe() return p:Flag(), p:Flag(nil), p:Flag(false), p:Flag(true)", "true,false,false,true"},
        // Overloads (A) and (A, B): the last declared is tried first, and a
        // call that fits neither reports the first one's test.
        {"local p = tcApiProbe() return p:Over(3), p:Over(3, 4)", "3,304"},
        {"local p = tcApiProbe() return p:Over('x')", "error: error in function 'Over'.\n     argument #2 is 'string'"},
        {"local p = tcApiProbe() return p:Over(1, 2, 3)", "error: error in function 'Over'.\n     argument #3 is 'number'"},
        // Texts: numbers as their text, nil and invalid UTF-8 as empty, cut at
        // an embedded zero byte.
        {"local p = tcApiProbe() return p:Echo(12), p:Echo(nil), p:Echo('\\255\\254'), p:Echo('a\\0b')", "12,,,a"},
        {"local p = tcApiProbe() return p:Echo('\\195\\169t\\195\\169')", "\xc3\xa9t\xc3\xa9"},
        {"local p = tcApiProbe() return p:Echo({})", "error: argument #2 is 'table'; 'string' expected."},
        // Text references come back after the result, standard and toolkit.
        {"local p = tcApiProbe() return p:Upper('abc')", "ABC"},
        {"local p = tcApiProbe() return p:Exclaim('hi')", "hi!"},
        {"local p = tcApiProbe() return p:Join('a', 'b')", "a|b,a,b"},
        // An argument stays valid however many texts the call decodes.
        {"local p = tcApiProbe() return p:KeepAcross('kept')", "kept"},
        // An exception of the operation becomes a Lua error.
        {"local p = tcApiProbe() return p:Throw()", "error: C++ exception: probe failed"},
        {"local p = tcApiProbe() local ok, e = pcall(p.Throw, p) return ok, p:Over(5)", "false,5"},
        // Member variables.
        {"local p = tcApiProbe() p.m_sName = 7 return p.m_sName", "7"},
        {"local p = tcApiProbe() p.m_nValue = 'x'", "error: invalid type in variable assignment."},
        {"local p = tcApiProbe() p.m_pNext = p return p.m_pNext == p", "true"},
        {"local p = tcApiProbe() p.m_pNext = p p.m_pNext = nil return p.m_pNext", "nil"},
        {"local p = tcApiProbe() p.m_pNext = 5", "error: invalid type in variable assignment."},
        // Global variables.
        {"g_pProbe = 5", "error: invalid type in variable assignment."},
        {"g_pProbe = tcApiProbe:new() local ok = g_pProbe ~= nil g_pProbe:delete() g_pProbe = nil return ok, g_pProbe",
         "true,nil"},
        {"g_ProbeEvent = 5", "error: invalid type in variable assignment."},
        {"g_ProbeEvent = nil", "error: invalid type in variable assignment."},
    });
}

TEST(LuaBindingConventions, CollectorDeletesOnlyWhatLuaOwns)
{
    qtest::tcApiState state;
    const int nBefore = tcApiProbe::s_nLive;
    qtest::ExpectLuaCases(state.L, {
        {"local a, b, c = tcApiProbe(), tcApiProbe:new_local(), tcApiProbe:new() kept = c", ""},
    });
    lua_gc(state.L, LUA_GCCOLLECT, 0);
    // The object made by new is the script's until it deletes it.
    EXPECT_EQ(tcApiProbe::s_nLive, nBefore + 1);
    qtest::ExpectLuaCases(state.L, {{"kept:delete() kept = nil", ""}});
    EXPECT_EQ(tcApiProbe::s_nLive, nBefore);
    qtest::ExpectLuaCases(state.L, {{"return tcApiProbe.delete(nil)", "error: invalid 'self' in function 'delete'"}});
}

TEST(LuaBindingConventions, ErrorsInsideProtectedCallsLeaveTheStateUsable)
{
    qtest::tcApiState state;
    // Thousands of failing calls: nothing is left behind on the stack or in
    // the guard, and the next call works.
    qtest::ExpectLuaCases(state.L, {
        {"local p = tcApiProbe() local n = 0 for i = 1, 5000 do if not pcall(p.Throw, p) then n = n + 1 end "
         "if not pcall(p.GetID, 5) then n = n + 1 end end return n, p:Echo('still')",
         "10000,still"},
    });
    EXPECT_EQ(lua_gettop(state.L), 0);
}

TEST(LuaBindingConventions, TextResultsArriveAsTheirUTF8Bytes)
{
    qtest::tcApiState state;
    const std::wstring sLong(70000, L'\u00e9');
    const struct
    {
        std::wstring sText;
        std::string sExpected;
    } aCases[] = {
        {L"plain", "plain"},
        {L"\u00e9t\u20ac\U0001F600", "\xc3\xa9t\xe2\x82\xac\xf0\x9f\x98\x80"},
        // A lone surrogate keeps its plain form; a value beyond U+10FFFF
        // leaves the text without any form.
        {std::wstring(1, wchar_t(0xD800)) + L"x", "\xed\xa0\x80x"},
        {L"ab" + std::wstring(1, wchar_t(0x110000)), ""},
        // Longer than the reused buffer keeps, then short again.
        {sLong, tToUTF8(sLong)},
        {L"z", "z"},
    };
    for (const auto& c : aCases)
    {
        tolua_pushwstring(state.L, c.sText);
        size_t nLen = 0;
        const char* s = lua_tolstring(state.L, -1, &nLen);
        EXPECT_EQ(std::string(s, nLen), c.sExpected) << c.sExpected.substr(0, 20);
        EXPECT_EQ(std::string(s, nLen), tToUTF8(c.sText));
        lua_pop(state.L, 1);
    }
}
