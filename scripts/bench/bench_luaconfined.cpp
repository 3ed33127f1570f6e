// What confinement costs a document's Lua code: three loops (arithmetic,
// calls, texts and tables) run confined, as document scripts run, against
// the same loops run as the user's own code in the same run (the best of
// five rounds each, interleaved); and 200,000 calls of a sort's kept
// comparison script, the confined run made most often. The ratios are the
// hook's price (instruction count, text charges, deadline).
//
// With --string-work it runs only the confined string loop (some ten
// million instructions of short-text work, as a document's script does)
// and prints its best time in milliseconds: compare-luaconfined runs it
// against two builds of the library in turn, which is how the price of a
// change to the charges is measured against the build before it.
#include "scripting/vkLua.h"
#include "scripting/vkLuaExecute.h"
#include "vkBenchOut.h"
#include "vkBenchTiming.h"

#include <wx/init.h>

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace qbench;

namespace
{
struct tsLoop
{
    const char* sName;
    const wchar_t* sScript;
};
const tsLoop g_aLoops[] = {
    {"arithmetic", L"local n = 0 for i = 1, 30000000 do n = n + i % 7 end return n"},
    {"calls     ", L"local function f(x) return x + 1 end local n = 0 for i = 1, 10000000 do n = f(n) end return n"},
    {"texts     ", L"local n = 0 for j = 1, 20 do local t = {} for i = 1, 20000 do t[#t + 1] = ('k' .. i):upper() end "
                   L"n = n + #table.concat(t, ',') end return n"},
    {"strings   ", nullptr},
};

// About ten million instructions of work on short texts: building,
// converting, comparing, cutting and formatting them.
const wchar_t* const g_sStringWork =
    L"local n, last = 0, '' for i = 1, 300000 do local s = 'entry ' .. i local u = s:upper() "
    L"if u > last then n = n + #u:sub(2, 4) end last = tostring(tonumber(i)) .. string.format('%d', i % 10) "
    L"n = n + #table.concat({s, u}, ',') end return n";

int Confined(const wchar_t* sScript, wxString& sResult, ...)
{
    tsLuaRestriction restriction;
    // Far above what the loops take: the run is counted, never stopped.
    restriction.nInstructionLimit = 2000000000;
    va_list args;
    va_start(args, sResult);
    const int n = tLuaExecuteScriptRestrictedV(restriction, sScript, sResult, nullptr, 0, args);
    va_end(args);
    return n;
}
}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    wxInitializer init;
    tQuietLog();
    Lua_Init();
    if (argc > 1 && std::strcmp(argv[1], "--string-work") == 0)
    {
        wxString sResult;
        int nStatus = 0;
        const double d = tBestMs(5, [&] { nStatus = Confined(g_sStringWork, sResult); });
        Out("%.2f %s\n", d, nStatus == 0 ? sResult.utf8_str().data() : "failed");
        Lua_Done();
        return nStatus == 0 ? 0 : 1;
    }
    for (tsLoop loop : g_aLoops)
    {
        if (!loop.sScript)
            loop.sScript = g_sStringWork;
        double dOwn = 1e300, dConfined = 1e300;
        wxString sOwn, sConfined;
        int nOwn = 0, nConfined = 0;
        for (int nRound = 0; nRound < 5; ++nRound)
        {
            dOwn = std::min(dOwn, tTimeMs([&] { nOwn = tLuaExecuteScriptFromString(loop.sScript, sOwn, nullptr, 0); }));
            dConfined = std::min(dConfined, tTimeMs([&] { nConfined = Confined(loop.sScript, sConfined); }));
        }
        const bool bSame = nOwn == 0 && nConfined == 0 && sOwn == sConfined;
        Out("%s: own %.1f ms, confined %.1f ms, ratio confined / own %.3f%s\n", loop.sName, dOwn, dConfined,
            dConfined / dOwn, bSame ? "" : " RESULTS DIFFER");
    }
    tcLuaKeptScript kept;
    const std::wstring sCompare =
        L"function cmp(a, b) if a < b then return -1 elseif a > b then return 1 end return 0 end";
    long nSum = 0;
    const double dKept = tBestMs(5, [&] {
        long nVerdict = 0;
        wxString sError;
        for (int i = 0; i < 200000; ++i)
        {
            kept.Call2(sCompare, "cmp", (i & 1) ? "alpha" : "beta", "gamma", 10000000, nVerdict, sError);
            nSum += nVerdict;
        }
    });
    Out("kept comparison: 200000 calls in %.1f ms (%.2f us each), verdicts %ld\n", dKept, dKept / 200.0, nSum);
    Lua_Done();
    return 0;
}
