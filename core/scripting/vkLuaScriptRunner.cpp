#include "scripting/vkLuaScriptRunner.h"

#include "foundation/vkAppContext.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "model/vkEvent.h"
#include "model/vkScriptRunner.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaBinding.h"
#include "scripting/vkLuaExecute.h"
#include "scripting/vkScriptTrust.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include <wx/string.h>

namespace
{
// The compiled chunks of Lua handlers by their text, in the state's
// registry: a handler runs on every trigger, and compiling is most of its
// cost. Bounded, so that scripts that make texts on the fly cannot grow it
// without end.
const char* const g_sHandlerChunksKey = "wqEventHandlerChunks";
const int g_nHandlerChunksMax = 512;
int g_nHandlerChunksCount = 0;
lua_State* g_pHandlerChunksState = nullptr;

// Pushes the handler's compiled chunk; 0, or the status of a failed
// compilation with its message pushed instead.
int tLoadHandlerChunk(lua_State* L, const wxString& sScript)
{
    wxString sCode(sScript);
    sCode.Replace(L"%n", L"\n");
    const std::string sUTF8 = tToUTF8(sCode.ToStdWstring());
    if (g_pHandlerChunksState != L)
    {
        g_pHandlerChunksState = L;
        g_nHandlerChunksCount = 0;
    }
    lua_getfield(L, LUA_REGISTRYINDEX, g_sHandlerChunksKey);
    if (!lua_istable(L, -1) || g_nHandlerChunksCount >= g_nHandlerChunksMax)
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, g_sHandlerChunksKey);
        g_nHandlerChunksCount = 0;
    }
    lua_pushlstring(L, sUTF8.data(), sUTF8.size());
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1))
    {
        lua_remove(L, -2);
        return 0;
    }
    lua_pop(L, 1);
    const int nStatus = luaL_loadbuffer(L, sUTF8.data(), sUTF8.size(), "EventHandler");
    if (nStatus == 0)
    {
        lua_pushlstring(L, sUTF8.data(), sUTF8.size());
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
        ++g_nHandlerChunksCount;
    }
    lua_remove(L, -2);
    return nStatus;
}

// Pushes the event as the scripting API's tcEvent object when that class is
// registered in the state, else as light user data.
void tPushEvent(lua_State* L, tcEvent* pEvent)
{
    luaL_getmetatable(L, "tcEvent");
    const bool bTyped = lua_istable(L, -1);
    lua_pop(L, 1);
    // Through tolua++, so that the handler sees the very object that scripts
    // hold for this event.
    if (bTyped)
    {
        tLuaNoteHandOut();
        tolua_pushusertype(L, pEvent, "tcEvent");
    }
    else
        lua_pushlightuserdata(L, pEvent);
}

std::wstring tLuaMessage(lua_State* L) { return tLuaMessageText(L, -1); }

void tRunEventHandler(tcEvent* pEvent, void* pContext, const wxString& sScript, void* p1, void* p2)
{
    tcLuaLock lock(tLuaMutex());
    lua_State* L = g_pLua;
    if (!L)
        return;
    int nTop = lua_gettop(L);
    int nStatus = tLoadHandlerChunk(L, sScript);
    if (nStatus != 0)
    {
        vkLogVisibleWarning(L"Lua function returned error: %s", tLuaMessage(L).c_str());
        lua_settop(L, nTop);
        return;
    }
    // The top level defines EventHandler; then it is called with four arguments.
    nStatus = lua_pcall(L, 0, 0, 0);
    if (nStatus == 0)
    {
        lua_getglobal(L, "EventHandler");
        tPushEvent(L, pEvent);
        lua_pushlightuserdata(L, pContext);
        lua_pushlightuserdata(L, p1);
        lua_pushlightuserdata(L, p2);
        nStatus = lua_pcall(L, 4, 1, 0);
    }
    if (nStatus != 0)
    {
        std::wstring sMessage = tLuaMessage(L);
        vkLog(L"LUA: Returned: [%d] %s", nStatus, sMessage.c_str());
        if (!sMessage.empty() && !tPromptNoUserInteraction())
            vkLogVisibleWarning(L"Lua function returned error: %s", sMessage.c_str());
    }
    lua_settop(L, nTop);
}

// The built-in script runner: the script's top level in the library's Lua
// state, its first result as text; the compiler's message when it does not
// compile.
int tRunScriptTopLevel(const wxString& sScript, wxString& sResult)
{
    sResult.clear();
    lua_State* L = g_pLua;
    if (!L)
        return -1;
    wxString s(sScript);
    s.Replace(L"%n", L"\n");
    const std::string sUTF8 = tToUTF8(s.ToStdWstring());
    const int nTop = lua_gettop(L);
    int nStatus = luaL_loadbuffer(L, sUTF8.data(), sUTF8.size(), "");
    if (nStatus != 0)
    {
        sResult = wxString(tLuaMessage(L));
        vkLogVisibleWarning(L"Lua function returned error: %s", sResult.wc_str());
        lua_settop(L, nTop);
        return nStatus;
    }
    nStatus = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (nStatus != 0)
    {
        const std::wstring sText = tLuaMessage(L);
        vkLog(L"LUA: Returned: [%d] %s", nStatus, sText.c_str());
        if (!sText.empty() && !tApp()->GetNoUserInteraction())
            vkLogVisibleWarning(L"Lua function returned error: %s", sText.c_str());
    }
    else if (lua_gettop(L) > nTop && (lua_type(L, nTop + 1) == LUA_TSTRING || lua_type(L, nTop + 1) == LUA_TNUMBER))
    {
        size_t nLen = 0;
        const char* sValue = lua_tolstring(L, nTop + 1, &nLen);
        sResult = wxString(tFromUTF8(std::string(sValue, nLen)));
    }
    lua_settop(L, nTop);
    return nStatus;
}

int tRunStyleModifier(tcDocument* pDoc, const wchar_t* sKind, const wxString& sScript)
{
    tcLuaLock lock(tLuaMutex());
    tLuaEnsureScriptingAPI();
    wxString sResult;
    return tRunDocumentScript(pDoc, sKind, sScript, sResult, "main", 0);
}
}

void tInstallLuaScriptRunner()
{
    tsScriptRunner runner;
    runner.pfnRunEventHandler = &tRunEventHandler;
    runner.pfnRunTopLevel = &tRunScriptTopLevel;
    runner.pfnIsDocumentScriptTrusted = &tIsDocumentScriptTrusted;
    runner.pfnRunDocumentScript = &tRunDocumentScript;
    runner.pfnRunScriptFile = &tLuaExecuteScriptFromFile;
    runner.pfnPrecompile = &tcLuaCompiler::Precompile;
    runner.pfnRunStyleModifier = &tRunStyleModifier;
    tSetScriptRunner(runner);
}
