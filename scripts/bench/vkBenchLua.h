// The scripting benchmarks' common ground: the program's Lua state with the
// API registered, and the best time of a chunk run several times.
#pragma once

#include "lua/vkLuaAPI.h"
#include "scripting/vkLua.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <algorithm>
#include <string>

namespace qbench
{
// Quiets the log and registers the API; null (reported) without a state.
inline lua_State* tBenchLuaState()
{
    tQuietLog();
    tLuaRegisterAPI();
    if (!g_pLua)
        Out("no Lua state\n");
    return g_pLua;
}

// Compiles the chunk once and runs it nRuns times: the fastest run in
// milliseconds, -1 when it does not compile. With bCollectFirst each run
// starts with the previous one's garbage collected, so that it times the
// calls and not the collector.
inline double tRunChunkMs(lua_State* L, const std::string& sChunk, int nRuns = 3, bool bCollectFirst = false)
{
    if (luaL_loadstring(L, sChunk.c_str()) != 0)
    {
        Out("compile error: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return -1;
    }
    lua_setglobal(L, "bench_chunk");
    double dBest = 1e300;
    for (int i = 0; i < nRuns; ++i)
    {
        if (bCollectFirst)
            lua_gc(L, LUA_GCCOLLECT, 0);
        dBest = std::min(dBest, tTimeMs([&] {
            lua_getglobal(L, "bench_chunk");
            if (lua_pcall(L, 0, 0, 0) != 0)
            {
                Out("run error: %s\n", lua_tostring(L, -1));
                lua_pop(L, 1);
            }
        }));
    }
    return dBest;
}
}
