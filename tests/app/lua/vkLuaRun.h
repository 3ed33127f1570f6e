// Running snippets against the scripting API in the tests: a fresh state
// with the API (and the probe class), and the outcome of one chunk as texts.
#pragma once

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

int tolua_api_open(lua_State* L);
int tolua_apiprobe_open(lua_State* L);

namespace qtest
{
// What one chunk gave: its results as tostring would print them, or the
// error message.
struct tsLuaOutcome
{
    bool bOk = false;
    std::vector<std::string> aValues;
    std::string sError;

    // The results joined by ",", or "error: " and the message.
    std::string Text() const
    {
        if (!bOk)
            return "error: " + sError;
        std::string s;
        for (size_t i = 0; i < aValues.size(); ++i)
            s += (i ? "," : "") + aValues[i];
        return s;
    }
};

inline tsLuaOutcome RunLua(lua_State* L, const std::string& sChunk)
{
    tsLuaOutcome out;
    const int nTop = lua_gettop(L);
    if (luaL_loadbuffer(L, sChunk.data(), sChunk.size(), "snippet") != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
    {
        const char* s = lua_tostring(L, -1);
        out.sError = s ? s : "(no message)";
        lua_settop(L, nTop);
        return out;
    }
    out.bOk = true;
    for (int i = nTop + 1; i <= lua_gettop(L); ++i)
    {
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* s = lua_tostring(L, -1);
        out.aValues.push_back(s ? s : "");
        lua_pop(L, 1);
    }
    lua_settop(L, nTop);
    return out;
}

// One snippet and what it must give: the results joined by ",", or "error: "
// and a text that the message must contain.
struct tsLuaCase
{
    const char* sSnippet;
    const char* sExpected;
};

inline void ExpectLuaCases(lua_State* L, const std::vector<tsLuaCase>& aCases)
{
    for (const tsLuaCase& c : aCases)
    {
        const tsLuaOutcome out = RunLua(L, c.sSnippet);
        const std::string sExpected = c.sExpected;
        if (sExpected.rfind("error: ", 0) == 0)
        {
            EXPECT_FALSE(out.bOk) << c.sSnippet;
            EXPECT_NE(out.sError.find(sExpected.substr(7)), std::string::npos)
                << c.sSnippet << "\n  gave: " << out.sError;
        }
        else
            EXPECT_EQ(out.Text(), sExpected) << c.sSnippet;
    }
}

// Frees the object a script made with :new() (which Lua does not own) and
// left in a global, and clears the global.
template <class T> void DeleteScriptNew(lua_State* L, const char* sGlobal)
{
    lua_getglobal(L, sGlobal);
    T* p = lua_isuserdata(L, -1) ? *static_cast<T**>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setglobal(L, sGlobal);
    delete p;
}

// A state of its own with the standard libraries, the API and the probe.
class tcApiState
{
public:
    tcApiState() : L(luaL_newstate())
    {
        luaL_openlibs(L);
        tolua_api_open(L);
        tolua_apiprobe_open(L);
    }
    ~tcApiState() { lua_close(L); }
    tcApiState(const tcApiState&) = delete;
    tcApiState& operator=(const tcApiState&) = delete;

    lua_State* L;
};
}
