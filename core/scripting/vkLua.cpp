#include "scripting/vkLua.h"

#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "scripting/vkLuaBinding.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <atomic>
#include <cstdio>

lua_State* g_pLua = nullptr;

namespace
{
std::atomic<unsigned long long> g_nHandOuts{0};
}

void tLuaNoteHandOut() { g_nHandOuts.fetch_add(1, std::memory_order_relaxed); }

unsigned long long tLuaHandOuts() { return g_nHandOuts.load(std::memory_order_relaxed); }

namespace
{
// Keys are never reused while the process runs, failed compilations
// included.
int g_nNextChunkNumber = 1;
}

std::wstring tLuaText(lua_State* L, int nIndex)
{
    size_t nLen = 0;
    const char* s = lua_tolstring(L, nIndex, &nLen);
    return s ? tFromUTF8(std::string(s, nLen)) : std::wstring();
}

void Lua_Init()
{
    tcLuaLock lock(tLuaMutex());
    // A second start-up begins with a fresh state, as the first did.
    if (g_pLua)
        lua_close(g_pLua);
    g_pLua = luaL_newstate();
    if (!g_pLua)
        return;
    luaL_openlibs(g_pLua);
    tLuaOpenScriptingAPI(g_pLua);
}

void Lua_Done()
{
    tcLuaLock lock(tLuaMutex());
    if (g_pLua)
    {
        lua_close(g_pLua);
        g_pLua = nullptr;
    }
}

std::string tcLuaCompiler::Precompile(const std::wstring& sScript)
{
    tcLuaLock lock(tLuaMutex());
    char sKey[32];
    std::snprintf(sKey, sizeof sKey, "wq%d", g_nNextChunkNumber++);
    lua_State* L = g_pLua;
    if (!L)
        return std::string();

    const std::string sUTF8 = tToUTF8(sScript);
    lua_pushstring(L, sKey);
    if (luaL_loadbuffer(L, sUTF8.data(), sUTF8.size(), "") == 0)
    {
        lua_settable(L, LUA_REGISTRYINDEX);
        return sKey;
    }
    const std::wstring sMessage = tLuaText(L, -1);
    lua_pop(L, 2);
    vkLogVisibleWarning(L"Lua compile error: %s", sMessage.c_str());
    vkLogVisibleWarning(L"%s", sScript.c_str());
    return std::string();
}

int tcLuaCompiler::ExecCompiled(const std::string& sKey)
{
    tcLuaLock lock(tLuaMutex());
    lua_State* L = g_pLua;
    if (sKey.empty() || !L)
        return -1;
    const int nTop = lua_gettop(L);
    lua_pushlstring(L, sKey.data(), sKey.size());
    lua_gettable(L, LUA_REGISTRYINDEX);
    const int nResult = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (nResult != 0 && lua_tostring(L, -1))
    {
        const std::wstring sMessage = tLuaText(L, -1);
        vkLogVisibleWarning(L"Lua call error:%s", sMessage.c_str());
    }
    lua_settop(L, nTop);
    return nResult;
}

void tcLuaCompiler::DeleteCompiled(const std::string&) {}

int tcLua::CollectGarbage() { return g_pLua ? lua_gc(g_pLua, LUA_GCCOLLECT, 0) : 0; }

int tcLua::GetStackSize() { return g_pLua ? lua_gettop(g_pLua) : 0; }

void tcLua::LogStack() {}
