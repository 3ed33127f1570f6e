// The scripting API's text toolbox: tRegSearch from Lua over 1 MB of text
// with 100,000 matches against a bare Boost.Regex iterator loop over the
// same wide text in the same run, and 10^6 tStrTrim calls from Lua against
// the same loop calling a bare Lua C function that returns its argument.
#include "lua/vkLuaAPI.h"
#include "scripting/vkLua.h"
#include "vkBenchLua.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include <boost/regex.hpp>

#include <algorithm>
#include <cstdio>
#include <string>

using qbench::Out;

namespace
{
// Each run starts with the previous run's results collected.
double tRunMs(lua_State* L, const std::string& sChunk, int nRuns) { return qbench::tRunChunkMs(L, sChunk, nRuns, true); }

int tBareEcho(lua_State* L)
{
    size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    lua_pushlstring(L, s, n);
    return 1;
}

void tRegSearchRow(lua_State* L)
{
    // 1 MB of text: 100,000 ten-character records, each holding one match.
    std::string sText;
    sText.reserve(1000000);
    for (int i = 0; i < 100000; ++i)
    {
        char s[16];
        std::snprintf(s, sizeof s, "ab%05d;xy", i);
        sText += s;
    }
    const std::wstring wText(sText.begin(), sText.end());
    const std::wstring wPattern = L"([0-9]+);";
    lua_pushlstring(L, sText.data(), sText.size());
    lua_setglobal(L, "bench_text");

    size_t nBare = 0;
    const double dBare = qbench::tBestMs(5, [&] {
        const boost::wregex re(wPattern);
        nBare = 0;
        boost::wsregex_iterator it(wText.begin(), wText.end(), re), end;
        for (; it != end; ++it)
            nBare += static_cast<size_t>((*it)[1].length());
    });
    const double dLua = tRunMs(L, "bench_n = tRegSearch(bench_text, '([0-9]+);'):size()", 5);
    lua_getglobal(L, "bench_n");
    const long nLua = static_cast<long>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    // What collecting one call's list of matches costs later.
    lua_gc(L, LUA_GCCOLLECT, 0);
    tRunMs(L, "bench_keep = tRegSearch(bench_text, '([0-9]+);')", 1);
    lua_pushnil(L);
    lua_setglobal(L, "bench_keep");
    const double dCollect = qbench::tTimeMs([&] { lua_gc(L, LUA_GCCOLLECT, 0); });
    Out("tRegSearch: 1 MB, %ld matches in %.1f ms; bare Boost.Regex iterator loop %.1f ms (%zu digits): "
        "ratio %.2f (target <= 2, < 100 ms): %s; collecting the list afterwards %.1f ms\n",
        nLua, dLua, dBare, nBare, dLua / dBare, qbench::Verdict(dLua / dBare <= 2 && dLua < 100), dCollect);
}

void tTrimRow(lua_State* L)
{
    const int n = 1000000;
    lua_register(L, "bareEcho", &tBareEcho);
    const std::string sLoop = "local x for i = 1, " + std::to_string(n) + " do x = ";
    const double dTrim = tRunMs(L, sLoop + "tStrTrim(' ab ') end", 3);
    const double dBare = tRunMs(L, sLoop + "bareEcho(' ab ') end", 3);
    Out("tStrTrim: %d calls in %.1f ms (%.3f us each; target < 1.5 us): %s; bare C function %.1f ms: ratio %.2f\n", n,
        dTrim, dTrim * 1000.0 / n, qbench::Verdict(dTrim * 1000.0 / n < 1.5), dBare, dTrim / dBare);

}
}

int main()
{
    lua_State* L = qbench::tBenchLuaState();
    if (!L)
        return 1;
    tcLuaLock lock(tLuaMutex());
    tRegSearchRow(L);
    tTrimRow(L);
    return 0;
}
