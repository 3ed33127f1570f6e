// The document binding's section count called from Lua against a bare Lua C
// function returning a number, in the same state and run: 10^6 calls of
// doc:GetNumSections() on a document with two sections.
#include "lua/vkLuaAPI.h"
#include "lua/vkLuaOwnership.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "scripting/vkLua.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

// Runs two Lua loops that differ only in the function they call, and prints the time per call, the
// ratio and a verdict. main makes one document known to Lua as the global doc and to the C
// function through g_pBenchDoc; both must be set before the loops run.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

using qbench::Out;

namespace
{
tcDocument* g_pBenchDoc = nullptr;

int tBareNumSections(lua_State* L)
{
    // Asks the same document for the same count as the binding does, so the ratio shows the cost
    // of the binding and not of the counting.
    lua_pushnumber(L, g_pBenchDoc->GetNumSections());
    return 1;
}

// Compiles the chunk once, outside the timing, and returns -1 if that fails. An error during a run
// is printed, but the time is still returned.
double tRunMs(lua_State* L, const std::string& sChunk)
{
    if (luaL_loadstring(L, sChunk.c_str()) != 0)
    {
        Out("compile error: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return -1;
    }
    lua_setglobal(L, "bench_chunk");
    return qbench::tBestMs(3, [&] {
        // lua_pcall takes the function off the stack, so each run has to fetch it from the global
        // again.
        lua_getglobal(L, "bench_chunk");
        if (lua_pcall(L, 0, 0, 0) != 0)
        {
            Out("run error: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    });
}
}

int main()
{
    qbench::tQuietLog();
    tLuaRegisterAPI();
    lua_State* L = g_pLua;
    if (!L)
    {
        Out("no Lua state\n");
        return 1;
    }
    tcLuaLock lock(tLuaMutex());
    tcDocument doc;
    doc.CreateDoc(L"Vantor");
    CreateEmptyVantorDTD(&doc);
    g_pBenchDoc = &doc;
    tLuaPushUserType(L, &doc, "tcDocument");
    lua_setglobal(L, "doc");
    lua_register(L, "bareNumSections", &tBareNumSections);

    const int n = 1000000;
    const std::string sLoop = "local x for i = 1, " + std::to_string(n) + " do x = ";
    const double dBare = tRunMs(L, sLoop + "bareNumSections() end");
    const double dBound = tRunMs(L, sLoop + "doc:GetNumSections() end");
    lua_getglobal(L, "doc");
    Out("doc:GetNumSections(): %d calls in %.1f ms (%.3f us each; target < 0.3 us), bare C function %.1f ms "
        "(%.3f us each): ratio %.2f: %s\n",
        n, dBound, dBound * 1000.0 / n, dBare, dBare * 1000.0 / n, dBound / dBare,
        qbench::Verdict(dBound * 1000.0 / n < 0.3));

    lua_pop(L, 1);
    g_pBenchDoc = nullptr;
    return 0;
}
