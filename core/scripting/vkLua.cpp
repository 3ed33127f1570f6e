#include "scripting/vkLua.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

lua_State* g_pLua = nullptr;

void Lua_Init()
{
    g_pLua = luaL_newstate();
    if (g_pLua)
        luaL_openlibs(g_pLua);
}

void Lua_Done()
{
    if (g_pLua)
    {
        lua_close(g_pLua);
        g_pLua = nullptr;
    }
}
