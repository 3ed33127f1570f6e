#include "foundation/vkAppContext.h"
#include "scripting/vkLuaExecute.h"
#include "foundation/vkUtils.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace
{
struct tcQuietRuns
{
    bool bOld = tApp()->GetNoUserInteraction();
    tcQuietRuns() { tApp()->SetNoUserInteraction(true); }
    ~tcQuietRuns() { tApp()->SetNoUserInteraction(bOld); }
};

int RunConfinedArgs(const std::wstring& sScript, wxString& sResult, int nArgs, ...)
{
    tsLuaRestriction restriction;
    restriction.nInstructionLimit = 10000000;
    va_list args;
    va_start(args, nArgs);
    const int n = tLuaExecuteScriptRestrictedV(restriction, sScript.c_str(), sResult, "main", nArgs, args);
    va_end(args);
    return n;
}

std::string RunEither(const std::wstring& sScript, bool bConfined, int* pStatus = nullptr)
{
    wxString s;
    int n = 0;
    if (bConfined)
        n = RunConfinedArgs(sScript, s, 0);
    else
        n = tLuaExecuteScriptFromString(sScript.c_str(), s, "main", 0);
    if (pStatus)
        *pStatus = n;
    return tToUTF8(s.ToStdWstring());
}
}

// Not a test of speed: prints what one call costs, for comparison by eye.
TEST(ConfinedPatterns, PerCallCostIsPrinted)
{
    tcQuietRuns quiet;
    const wchar_t* const sLoop =
        L"local s = 'key = value; other = thing' local n = 0 for i = 1, 20000 do "
        L"local a, b = s:match('(%w+)%s*=%s*(%w+)') if s:find('other', 1, true) then n = n + 1 end "
        L"n = n + select(2, s:gsub('%w+', '%0')) end return n";
    for (bool bConfined : {false, true})
    {
        // The fastest of a few runs, since the machine is shared.
        double fBest = 1e9;
        std::string sResult;
        for (int nRun = 0; nRun < 5; ++nRun)
        {
            const auto t0 = std::chrono::steady_clock::now();
            sResult = RunEither(sLoop, bConfined);
            fBest = std::min(fBest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::printf("%s string calls: %.2f us per call (%s)\n", bConfined ? "confined" : "library", fBest * 1e6 / 60000,
                    sResult.c_str());
    }
}
