#include "scripting/vkLuaExecute.h"

#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaConfined.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <mutex>

std::string g_sCachedScript;

namespace
{
// Compiled chunks by UTF-8 text live in a registry table of the state, so
// that scripts run in turn are compiled once each and a new state starts
// with none. Bounded: a full cache starts afresh.
const char* const g_sChunkCacheKey = "wqChunkCache";
size_t g_nCachedChunks = 0;
const size_t g_nMaxChunks = 256;

void tDefaultPushUserObject(lua_State* L, void* p, const char*) { lua_pushlightuserdata(L, p); }
tfLuaPushUserObject g_fPushUserObject = &tDefaultPushUserObject;

const char* const g_sNoLua = "Lua is not available";

void tPushTypedArgs(lua_State* L, int numArgs, va_list args)
{
    for (int i = 0; i < numArgs; ++i)
    {
        const wchar_t* sType = va_arg(args, const wchar_t*);
        const std::wstring t = sType ? sType : L"";
        if (t == L"string")
        {
            const wchar_t* s = va_arg(args, const wchar_t*);
            const std::string s8 = tToUTF8(s ? s : L"");
            lua_pushlstring(L, s8.data(), s8.size());
        }
        else if (t == L"boolean")
            lua_pushboolean(L, va_arg(args, int) != 0);
        else if (t == L"int")
            lua_pushnumber(L, va_arg(args, int));
        else if (t == L"void*")
            lua_pushlightuserdata(L, va_arg(args, void*));
        else
            g_fPushUserObject(L, va_arg(args, void*), tToUTF8(t).c_str());
    }
}

// Pushes the compiled chunk of the text; on a compile error the status,
// with the message in sResult (the caller restores the stack).
int tPushChunk(lua_State* L, const std::string& sUTF8, wxString& sResult)
{
    lua_getfield(L, LUA_REGISTRYINDEX, g_sChunkCacheKey);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, g_sChunkCacheKey);
        g_nCachedChunks = 0;
    }
    lua_pushlstring(L, sUTF8.data(), sUTF8.size());
    lua_rawget(L, -2);
    if (lua_isfunction(L, -1))
    {
        lua_remove(L, -2);
        g_sCachedScript = sUTF8;
        return 0;
    }
    lua_pop(L, 1);
    const int nStatus = luaL_loadbuffer(L, sUTF8.data(), sUTF8.size(), "");
    if (nStatus != 0)
    {
        sResult = tLuaMessageText(L, -1);
        if (tcLuaQuietErrors::IsActive())
            vkLog(L"Lua function returned error: %s", sResult.wc_str());
        else
            vkLogVisibleWarning(L"Lua function returned error: %s", sResult.wc_str());
        g_sCachedScript.clear();
        return nStatus;
    }
    if (g_nCachedChunks >= g_nMaxChunks)
    {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, g_sChunkCacheKey);
        lua_replace(L, -3);
        g_nCachedChunks = 0;
    }
    lua_pushlstring(L, sUTF8.data(), sUTF8.size());
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    ++g_nCachedChunks;
    lua_remove(L, -2);
    g_sCachedScript = sUTF8;
    return 0;
}

// The base functions a confined run may call, taken from the globals when
// the state is new. Without the raw accessors, collectgarbage and the link
// token; getmetatable is the confined one.
const char* const g_asSafeGlobals[] = {"assert", "error",    "ipairs", "next",   "pairs",        "pcall",
                                      "print",  "rawequal", "select", "tonumber", "tostring",   "type",
                                      "unpack", "xpcall",   "setmetatable", "_VERSION", nullptr};
// The libraries it may use; each run gets its own copy of each.
const char* const g_asSafeLibraries[] = {"table", "math", "coroutine", nullptr};
// Registry keys, by address: the safe globals, and the string metatable's
// own __index (the real string library).
char g_cSafeGlobalsKey = 0;
char g_cRealStringKey = 0;

// Pushes a shallow copy of the table at the index.
void tPushCopy(lua_State* L, int nIndex)
{
    nIndex = nIndex < 0 ? lua_gettop(L) + nIndex + 1 : nIndex;
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, nIndex))
    {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -4);
    }
}

// __index of a confined environment (upvalue: the safe globals): a library
// read the first time is copied into the environment, so that what the run
// changes in it stays its own; current objects are read as they are now.
int tConfinedIndex(lua_State* L)
{
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_istable(L, -1))
    {
        tPushCopy(L, -1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -2);
        lua_rawset(L, 1);
        return 1;
    }
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    return 1;
}

// Pushes a fresh environment whose reads fall back on the safe globals. Its
// metatable is out of the run's reach.
void tPushSandbox(lua_State* L)
{
    lua_newtable(L);                 // env
    lua_createtable(L, 0, 2);        // its metatable
    tLuaPushSafeGlobals(L);
    lua_pushcclosure(L, &tConfinedIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "_G");
}

// The memory cap of the run under way (0: none). It holds only inside the
// run's protected calls: a growth refused outside one would end the
// process.
size_t g_nRunMemoryCap = 0;

int tProtectedCall(lua_State* L, int nArgs, int nResults)
{
    tsLuaMemory* pMemory = tLuaMemoryOf(L);
    if (!pMemory)
        return lua_pcall(L, nArgs, nResults, 0);
    const size_t nOuter = pMemory->nCap;
    pMemory->nCap = g_nRunMemoryCap;
    const int nStatus = lua_pcall(L, nArgs, nResults, 0);
    pMemory->nCap = nOuter;
    return nStatus;
}

// tLuaExecuteLoadedScript; with bEnvBelow the chunk's environment lies
// below it and the function is looked up there instead of in the globals.
int tExecuteLoaded(lua_State* L, wxString& sResult, const char* sFunctionName, int numArgs, va_list args,
                   bool bEnvBelow)
{
    if (numArgs > 0)
    {
        if (tProtectedCall(L, 0, 0) != 0)
            lua_pop(L, 1); // top-level errors are not reported
        if (bEnvBelow)
        {
            // Raw, so that a function another script left elsewhere never runs.
            lua_pushstring(L, sFunctionName ? sFunctionName : "");
            lua_rawget(L, -2);
            lua_remove(L, -2);
        }
        else
            lua_getglobal(L, sFunctionName ? sFunctionName : "");
        va_list copy;
        va_copy(copy, args);
        tPushTypedArgs(L, numArgs, copy);
        va_end(copy);
    }
    const int nStatus = tProtectedCall(L, numArgs > 0 ? numArgs : 0, 1);
    // A result is the caller's to use whole; an error is a message.
    if (lua_gettop(L) <= 0)
        sResult.clear();
    else
        sResult = nStatus != 0 ? tLuaMessageText(L, -1) : tLuaText(L, -1);
    if (nStatus != 0)
    {
        vkLog(L"LUA: Returned: [%d] %s", nStatus, sResult.wc_str());
        if (!sResult.empty() && !tcLuaQuietErrors::IsActive() && !(tApp() && tApp()->GetNoUserInteraction()))
            vkLogVisibleWarning(L"Lua function returned error: %s", sResult.wc_str());
    }
    if (numArgs > 0)
        lua_pop(L, 1);
    return nStatus;
}

// The instructions the confined run under way may still execute, counted
// down by its hook every g_nHookStep instructions, so that a nested run
// neither refreshes nor escapes the count of the run around it. Under the
// Lua lock.
long long g_nInstructionsLeft = 0;
const int g_nHookStep = 100;
// The count of a confined run without an instruction limit: never reached.
const long long g_nUncounted = 1LL << 60;

// The memory accounts of the confined run under way, whose growth the hook
// charges, and how much of it was charged.
tsLuaMemory* g_pRunMemory = nullptr;
size_t g_nGrownSeen = 0;

// Scripts that come with a document run on the GUI thread, unasked for by
// the user, who waits for them.
const int g_nDefaultConfinedTimeLimit = 5000;
std::atomic<int> g_nConfinedTimeLimit{g_nDefaultConfinedTimeLimit};

// Every confined run's hook: the instruction count and a trip on each
// call; the texts the VM built since, a refused growth and the deadline
// every few calls, which keeps the hook as cheap as the count alone. Once
// a limit tripped, every later instruction of the run fails too
// (tLuaTripRun), so that code that catches the error with pcall cannot go
// on.
const int g_nHooksPerCharge = 4;
int g_nHooksToCharge = 0;

// One instruction compares or copies texts as long as the run holds (a
// comparison of two 64 MiB texts takes some 15 ms), so the more the run
// holds beyond what the state held as it began, the more often the hook
// comes and reads the clock: the instructions between two readings times
// what the run holds stay under this many bytes, some 0.1 s of such work,
// which keeps a deadline's overshoot far under a quarter of a second. A
// run that holds little reads the clock every few thousand instructions.
const size_t g_nBytesPerClock = size_t(256) << 20;
const size_t g_nLeastHeld = size_t(40) << 10;
long long g_nSinceClock = 0;

int tHookStepFor(size_t nHeld)
{
    // Most runs hold less than a hundredth of the bytes: no division.
    if (nHeld <= g_nBytesPerClock / g_nHookStep)
        return g_LuaRunLimits.nHookStep;
    return static_cast<int>(
        std::min<size_t>(g_LuaRunLimits.nHookStep, std::max<size_t>(1, g_nBytesPerClock / nHeld)));
}

void tInstructionLimitHook(lua_State* L, lua_Debug*)
{
    // A coroutine of a run that ended, resumed later by other code, keeps
    // the hook it was made with: it counts for no run now.
    if (!g_LuaRunLimits.pState)
    {
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    if (g_LuaRunLimits.nTripStatus)
        tLuaCheckRunLimits(L);
    const int nCount = lua_gethookcount(L);
    g_nInstructionsLeft -= nCount;
    if (g_nInstructionsLeft <= 0)
        tLuaTripRun(L, LUA_ERRRUN, "instruction limit exceeded");
    const size_t nInUse = g_pRunMemory ? g_pRunMemory->nInUse : 0;
    const size_t nHeld = nInUse > g_LuaRunLimits.nBaseInUse ? nInUse - g_LuaRunLimits.nBaseInUse : 0;
    const int nStep = tHookStepFor(nHeld);
    if (nStep != nCount)
        lua_sethook(L, &tInstructionLimitHook, LUA_MASKCOUNT, nStep);
    g_nSinceClock += nCount;
    const bool bClock =
        static_cast<size_t>(g_nSinceClock) * std::max(nHeld, g_nLeastHeld) >= g_nBytesPerClock;
    if (--g_nHooksToCharge > 0 && !bClock)
        return;
    g_nHooksToCharge = g_nHooksPerCharge;
    size_t nGrown = 0;
    if (g_pRunMemory)
    {
        if (g_pRunMemory->bRefused)
            tLuaTripRun(L, LUA_ERRMEM, "the script needed more memory than it may use");
        nGrown = g_pRunMemory->nGrown - g_nGrownSeen;
        g_nGrownSeen = g_pRunMemory->nGrown;
    }
    tLuaChargeBytes(L, nGrown);
    if (bClock)
    {
        g_nSinceClock = 0;
        tLuaCheckRunLimits(L, g_nLuaTicksPerClock);
    }
}

// The confinement of the innermost run now under way; none for an
// unconfined one. Read and written under the Lua lock.
const tsLuaRestriction* g_pRunningRestriction = nullptr;

// The hook that was there before a limited run.
struct tsSavedHook
{
    lua_Hook fHook;
    int nMask;
    int nCount;
};

// Whether the string metatable's __index is the confined string functions
// now, and the values it had before each change still to be undone (a
// registry table, by depth). Under the Lua lock.
bool g_bConfinedStrings = false;
int g_nSavedStringIndexes = 0;
char g_cSavedStringIndexesKey = 0;

// Sets the string metatable's __index to the table on top (popped),
// keeping the one before; false when strings have no metatable.
bool tPushStringIndex(lua_State* L)
{
    lua_pushliteral(L, "");
    if (!lua_getmetatable(L, -1))
    {
        lua_pop(L, 2);
        return false;
    }
    lua_pushlightuserdata(L, &g_cSavedStringIndexesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, &g_cSavedStringIndexesKey);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushliteral(L, "__index");
    lua_rawget(L, -3);
    lua_rawseti(L, -2, ++g_nSavedStringIndexes);
    lua_pop(L, 1);
    lua_pushliteral(L, "__index");
    lua_pushvalue(L, -4);
    lua_rawset(L, -3);
    lua_pop(L, 3);
    return true;
}

// Undoes the last tPushStringIndex.
void tPopStringIndex(lua_State* L)
{
    if (g_nSavedStringIndexes <= 0)
        return;
    lua_pushliteral(L, "");
    if (!lua_getmetatable(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    lua_pushlightuserdata(L, &g_cSavedStringIndexesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushliteral(L, "__index");
    lua_rawgeti(L, -2, g_nSavedStringIndexes);
    lua_rawset(L, -4);
    lua_pushnil(L);
    lua_rawseti(L, -2, g_nSavedStringIndexes--);
    lua_pop(L, 3);
}

// tcRunScope is one run's confinement, from its start to its end: what the
// string methods reach, the instruction limit, the memory cap and the
// pattern budget of a confined run; an unconfined one nested in it gets the
// real string library and no cap until it ends.
class tcRunScope
{
public:
    tcRunScope(lua_State* L, const tsLuaRestriction* pRestriction, int nInstructionLimit)
        : m_L(L), m_pOuter(g_pRunningRestriction), m_pRestriction(pRestriction),
          m_Hook{lua_gethook(L), lua_gethookmask(L), lua_gethookcount(L)}, m_pMemory(tLuaMemoryOf(L))
    {
        // What is left of the outer run's budget is left again afterwards.
        m_bOuterBudgeted = tLuaGetMatchBudget(m_nOuterBudget);
        // Only a change of kind swaps: unconfined code keeps whatever its
        // own scripts made of the string methods.
        m_bOuterConfinedStrings = g_bConfinedStrings;
        if (g_bConfinedStrings != (pRestriction != nullptr))
        {
            if (pRestriction)
            {
                tLuaPushSafeGlobals(L);
                lua_pushliteral(L, "string");
                lua_rawget(L, -2);
                lua_remove(L, -2);
            }
            else
            {
                lua_pushlightuserdata(L, &g_cRealStringKey);
                lua_rawget(L, LUA_REGISTRYINDEX);
            }
            if (!lua_istable(L, -1))
                lua_pop(L, 1);
            else if (tPushStringIndex(L))
            {
                m_bSwapped = true;
                g_bConfinedStrings = pRestriction != nullptr;
            }
        }
        g_pRunningRestriction = pRestriction;
        // The outer run's cap is lifted while this one is set up and taken
        // down, outside any protected call of its own.
        m_nOuterRunCap = g_nRunMemoryCap;
        if (m_pMemory)
        {
            m_nOuterCap = m_pMemory->nCap;
            m_pMemory->nCap = 0;
            if (pRestriction && pRestriction->nMemoryLimit > 0)
            {
                m_nCap = m_pMemory->nInUse + pRestriction->nMemoryLimit;
                if (m_nOuterRunCap > 0 && m_nOuterRunCap < m_nCap)
                    m_nCap = m_nOuterRunCap;
            }
        }
        g_nRunMemoryCap = m_nCap;
        m_OuterLimits = g_LuaRunLimits;
        m_pOuterRunMemory = g_pRunMemory;
        m_bOuterRefused = m_pMemory && m_pMemory->bRefused;
        if (pRestriction)
        {
            // Every confined run has a deadline; one nested in another ends
            // by the outer one's at the latest, and inherits its trip.
            const int nTimeLimit =
                pRestriction->nTimeLimitMs > 0 ? pRestriction->nTimeLimitMs : g_nConfinedTimeLimit.load();
            tsLuaRunLimits limits = m_OuterLimits;
            limits.nTimeLimit = static_cast<long long>(nTimeLimit) * 1000000LL;
            limits.nDeadline = 0;
            if (m_OuterLimits.nTimeLimit)
            {
                const long long nNow = tLuaCoarseNow();
                if (!m_OuterLimits.nDeadline)
                    m_OuterLimits.nDeadline = nNow + m_OuterLimits.nTimeLimit;
                limits.nDeadline = std::min(nNow + limits.nTimeLimit, m_OuterLimits.nDeadline);
            }
            limits.pState = L;
            g_nSinceClock = 0;
            limits.nHookStep = nInstructionLimit > 0 ? std::min(nInstructionLimit, g_nHookStep) : g_nHookStep;
            // The outermost run's output and holdings count for the runs
            // nested in it.
            if (!m_OuterLimits.pState)
            {
                limits.nBaseInUse = m_pMemory ? m_pMemory->nInUse : 0;
                limits.nPrinted = 0;
                limits.bOutputCut = false;
            }
            tLuaSetRunLimits(limits);
            if (m_pMemory)
            {
                m_pMemory->bRefused = false;
                g_nGrownSeen = m_pMemory->nGrown;
            }
            g_pRunMemory = m_pMemory;
            m_bCounted = true;
            m_nOuterInstructionsLeft = g_nInstructionsLeft;
            m_nLimit = nInstructionLimit > 0 ? nInstructionLimit : g_nUncounted;
            g_nInstructionsLeft = m_nLimit;
            lua_sethook(L, &tInstructionLimitHook, LUA_MASKCOUNT, limits.nHookStep);
            tLuaSetMatchBudget(nInstructionLimit > 0, nInstructionLimit);
        }
        else
            tLuaSetMatchBudget(false, 0);
    }

    ~tcRunScope()
    {
        g_nRunMemoryCap = m_nOuterRunCap;
        if (m_pMemory)
            m_pMemory->nCap = m_nOuterCap;
        tLuaSetMatchBudget(m_bOuterBudgeted, m_nOuterBudget);
        lua_sethook(m_L, m_Hook.fHook, m_Hook.nMask, m_Hook.nCount);
        // What this run executed counts for the run around it too, and so
        // does the outer hook's step, which starts again from its full count.
        if (m_bCounted)
            g_nInstructionsLeft = m_nOuterInstructionsLeft - (m_nLimit - std::max(0LL, g_nInstructionsLeft)) -
                                  (m_Hook.fHook == &tInstructionLimitHook ? m_Hook.nCount : 0);
        if (m_pRestriction)
        {
            // A limit tripped in a run nested in a confined one fails that
            // one too.
            const int nInnerTrip = g_LuaRunLimits.nTripStatus;
            const bool bRefused = m_pMemory && m_pMemory->bRefused;
            const bool bOuterConfined = m_OuterLimits.pState != nullptr;
            tsLuaRunLimits outer = m_OuterLimits;
            if (bOuterConfined && nInnerTrip)
                outer.nTripStatus = nInnerTrip;
            if (bOuterConfined)
            {
                outer.nPrinted = g_LuaRunLimits.nPrinted;
                outer.bOutputCut = g_LuaRunLimits.bOutputCut;
            }
            tLuaSetRunLimits(outer);
            if (m_pMemory)
                m_pMemory->bRefused = m_bOuterRefused || (bOuterConfined && bRefused);
            g_pRunMemory = m_pOuterRunMemory;
            if (outer.nTripStatus && m_Hook.fHook == &tInstructionLimitHook)
                lua_sethook(m_L, &tInstructionLimitHook, LUA_MASKCOUNT, 1);
        }
        // An outer run with nothing left trips at its next instruction.
        if (m_bCounted && m_Hook.fHook == &tInstructionLimitHook && g_nInstructionsLeft <= 0)
            lua_sethook(m_L, &tInstructionLimitHook, LUA_MASKCOUNT, 1);
        g_pRunningRestriction = m_pOuter;
        if (m_bSwapped)
            tPopStringIndex(m_L);
        g_bConfinedStrings = m_bOuterConfinedStrings;
    }

    tcRunScope(const tcRunScope&) = delete;
    tcRunScope& operator=(const tcRunScope&) = delete;

    // The status and message of the run that ended with nStatus: a confined
    // run in which a limit tripped fails, whatever caught the error; an
    // out-of-memory failure of a capped run says which cap it met: nNamedCap
    // where the run had only what was left of a cap shared with other runs.
    int Finish(int nStatus, wxString& sMessage, size_t nNamedCap = 0) const
    {
        if (m_pRestriction)
        {
            const int nTripped = g_LuaRunLimits.nTripStatus ? g_LuaRunLimits.nTripStatus
                                                            : (m_pMemory && m_pMemory->bRefused ? LUA_ERRMEM : 0);
            if (nTripped)
            {
                const wxString sTrip = wxString::FromUTF8(tLuaRunTripMessage());
                if (nStatus == 0 || (!sTrip.empty() && sMessage.Find(sTrip) == wxNOT_FOUND))
                {
                    sMessage = sTrip;
                    vkLog(L"LUA: Returned: [%d] %s", nTripped, sMessage.wc_str());
                }
                nStatus = nTripped;
            }
        }
        if (nStatus == LUA_ERRMEM && m_nCap > 0 && m_pRestriction)
            sMessage = wxString::Format(
                L"the script needed more than the %lu MB of memory it may use",
                static_cast<unsigned long>((nNamedCap > 0 ? nNamedCap : m_pRestriction->nMemoryLimit) >> 20));
        return nStatus;
    }

private:
    lua_State* m_L;
    const tsLuaRestriction* m_pOuter;
    const tsLuaRestriction* m_pRestriction;
    tsSavedHook m_Hook;
    tsLuaMemory* m_pMemory;
    size_t m_nOuterCap = 0;
    size_t m_nOuterRunCap = 0;
    size_t m_nCap = 0;
    bool m_bOuterBudgeted = false;
    long long m_nOuterBudget = 0;
    bool m_bOuterConfinedStrings = false;
    bool m_bSwapped = false;
    bool m_bCounted = false;
    long long m_nOuterInstructionsLeft = 0;
    long long m_nLimit = 0;
    tsLuaRunLimits m_OuterLimits;
    tsLuaMemory* m_pOuterRunMemory = nullptr;
    bool m_bOuterRefused = false;
};

// The call of step 2 onwards, with the chunk on top and the stack size the
// caller remembered.
int tRunChunk(lua_State* L, int nTop, const tsLuaRestriction* pRestriction, wxString& sResult,
              const char* sFunctionName, int numArgs, va_list args)
{
    int nStatus;
    // The cached chunk keeps whatever environment it was last given: a
    // sandbox left there would keep the confined run's globals alive (its
    // functions, its texts) until the same text ran again. The copy below
    // the call gets the real globals back afterwards.
    lua_pushvalue(L, -1);
    lua_insert(L, -2);
    {
        if (pRestriction && pRestriction->bSandbox)
            tPushSandbox(L);
        else
            // A chunk cached by a confined run must see the real globals here.
            lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_setfenv(L, -2);
        tcRunScope scope(L, pRestriction, pRestriction ? pRestriction->nInstructionLimit : 0);
        if (numArgs > 0)
        {
            // A confined chunk defines its functions in its own environment,
            // where they are looked up.
            const bool bOwnEnv = pRestriction && pRestriction->bSandbox;
            if (bOwnEnv)
            {
                lua_getfenv(L, -1);
                lua_insert(L, -2);
            }
            nStatus = tExecuteLoaded(L, sResult, sFunctionName, numArgs, args, bOwnEnv);
        }
        else
            nStatus = tExecuteLoaded(L, sResult, "main", 0, args, false);
        nStatus = scope.Finish(nStatus, sResult);
    }
    if (pRestriction && pRestriction->bSandbox)
    {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_setfenv(L, nTop + 1);
    }
    lua_settop(L, nTop);
    return nStatus;
}

int tExecuteString(const tsLuaRestriction* pRestriction, wxString sScript, wxString& sResult,
                   const char* sFunctionName, int numArgs, va_list args)
{
    tcLuaLock lock(tLuaMutex());
    lua_State* L = g_pLua;
    if (!L)
    {
        sResult = g_sNoLua;
        return LUA_ERRRUN;
    }
    const int nTop = tcLua::GetStackSize();
    sScript.Replace(L"%n", L"\n");
    const std::string sUTF8 = tToUTF8(sScript.ToStdWstring());
    const int nCompile = tPushChunk(L, sUTF8, sResult);
    if (nCompile != 0)
    {
        lua_settop(L, nTop);
        return nCompile;
    }
    return tRunChunk(L, nTop, pRestriction, sResult, sFunctionName, numArgs, args);
}
}

// Argument helpers ---------------------------------------------------------

bool tLuaCheckArgs(lua_State* L, const char* sTypes, const char* sFunctionName)
{
    // lua_error longjmps out of this frame: nothing here may need a
    // destructor.
    if (!L)
        return false;
    const int nArgs = lua_gettop(L);
    const int nTypes = sTypes ? static_cast<int>(std::strlen(sTypes)) : 0;
    bool bOk = nArgs >= nTypes;
    for (int i = 0; bOk && i < nTypes; ++i)
    {
        const char c = sTypes[i];
        if (c == 'd' || c == 'f')
            bOk = lua_isnumber(L, i + 1) != 0;
        else if (c == 's')
            bOk = lua_isstring(L, i + 1) != 0;
    }
    if (bOk)
        return true;
    lua_pushstring(L, "incorrect argument to function:");
    lua_pushstring(L, sFunctionName ? sFunctionName : "");
    lua_concat(L, 2);
    lua_error(L);
    return false;
}

int tLuaGetInt(lua_State* L, int nIndex)
{
    if (!L)
        return 0;
    const double d = lua_tonumber(L, nIndex);
    if (!(d == d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(d);
}

int tLuaGetIntSafe(lua_State* L, int nIndex, int nDefault)
{
    if (!L || lua_gettop(L) < nIndex || lua_type(L, nIndex) != LUA_TNUMBER)
        return nDefault;
    return tLuaGetInt(L, nIndex);
}

wxString tLuaGetStr(lua_State* L, int nIndex)
{
    if (!L || !lua_isstring(L, nIndex))
        return wxString();
    return tLuaText(L, nIndex);
}

wxString tLuaGetStrSafe(lua_State* L, int nIndex, const wchar_t* sDefault)
{
    if (!L || lua_gettop(L) < nIndex || !lua_isstring(L, nIndex))
        return wxString(sDefault ? sDefault : L"");
    return tLuaText(L, nIndex);
}

void tLuaPushInt(lua_State* L, int nValue)
{
    if (L)
        lua_pushnumber(L, nValue);
}

// Execution ------------------------------------------------------------------

int tLuaExecuteLoadedScript(wxString& sResult, const char* sFunctionName, int numArgs, va_list args)
{
    tcLuaLock lock(tLuaMutex());
    lua_State* L = g_pLua;
    if (!L)
    {
        sResult = g_sNoLua;
        return LUA_ERRRUN;
    }
    return tExecuteLoaded(L, sResult, sFunctionName, numArgs, args, false);
}

int tLuaExecuteScriptFromString(wxString sScript, wxString& sResult, const char* sFunctionName, int numArgs, ...)
{
    va_list args;
    va_start(args, numArgs);
    const int nStatus = tExecuteString(nullptr, sScript, sResult, sFunctionName, numArgs, args);
    va_end(args);
    return nStatus;
}

bool tLuaRunningCodeIsTrusted() { return !g_pRunningRestriction; }

void tLuaSetConfinedTimeLimit(int nMilliseconds)
{
    g_nConfinedTimeLimit = nMilliseconds > 0 ? nMilliseconds : g_nDefaultConfinedTimeLimit;
}

int tLuaGetConfinedTimeLimit() { return g_nConfinedTimeLimit; }

int tLuaExecuteScriptRestrictedV(const tsLuaRestriction& restriction, const wxString& sScript, wxString& sResult,
                                 const char* sFunctionName, int numArgs, va_list args)
{
    return tExecuteString(&restriction, sScript, sResult, sFunctionName, numArgs, args);
}

int tLuaExecuteScriptFromFile(const wxString& sPath, wxString& sResult, const char* sFunctionName, int numArgs, ...)
{
    tcLuaLock lock(tLuaMutex());
    tcDebugInfo dbg("LuaF");
    // The file's top level may redefine what cached chunks define.
    g_sCachedScript.clear();
    tLuaClearScriptCache();
    lua_State* L = g_pLua;
    if (!L)
    {
        sResult = g_sNoLua;
        return LUA_ERRRUN;
    }
    const int nTop = lua_gettop(L);
    const int nStatus = luaL_loadfile(L, tToUTF8(sPath.ToStdWstring()).c_str());
    if (nStatus != 0)
    {
        const char* sName = nStatus == LUA_ERRSYNTAX
                                ? "LUA_ERRSYNTAX: Syntax error or incorrect file encoding (use utf8 without signature)"
                            : nStatus == LUA_ERRMEM  ? "LUA_ERRMEM"
                            : nStatus == LUA_ERRFILE ? "LUA_ERRFILE"
                                                     : "Unknown";
        sResult = wxString::Format(L"%d(", nStatus) + wxString(sName) + L")\n" + tLuaMessageText(L, -1);
        // Without a user the caller reports the error it is given, as for
        // an error while the script runs.
        if (tcLuaQuietErrors::IsActive() || (tApp() && tApp()->GetNoUserInteraction()))
            vkLog(L"Lua function returned error: %s", sResult.wc_str());
        else
            vkLogVisibleWarning(L"Lua function returned error: %s", sResult.wc_str());
        vkLog(L"%s", sPath.wc_str());
        lua_settop(L, nTop);
        return nStatus;
    }
    va_list args;
    va_start(args, numArgs);
    int nResult;
    if (numArgs > 0 || !sFunctionName || !*sFunctionName)
        nResult = tLuaExecuteLoadedScript(sResult, numArgs > 0 ? sFunctionName : "main", numArgs, args);
    else
    {
        // Callers name the file's entry function ("main") and expect it to
        // run; a file that defines none is its own call. The name is cleared
        // first so that a file without it never runs one an earlier file left.
        lua_pushnil(L);
        lua_setglobal(L, sFunctionName);
        nResult = tExecuteLoaded(L, sResult, sFunctionName, 0, args, false);
        if (nResult == 0)
        {
            lua_getglobal(L, sFunctionName);
            if (lua_isfunction(L, -1))
                nResult = tExecuteLoaded(L, sResult, sFunctionName, 0, args, false);
            else
                lua_pop(L, 1);
        }
    }
    va_end(args);
    lua_settop(L, nTop);
    return nResult;
}

void tLuaSetUserObjectPusher(tfLuaPushUserObject fPusher)
{
    g_fPushUserObject = fPusher ? fPusher : &tDefaultPushUserObject;
}

namespace
{
thread_local int g_nQuietErrors = 0;
}

tcLuaQuietErrors::tcLuaQuietErrors() { ++g_nQuietErrors; }
tcLuaQuietErrors::~tcLuaQuietErrors() { --g_nQuietErrors; }
bool tcLuaQuietErrors::IsActive() { return g_nQuietErrors > 0; }

void tLuaClearScriptCache()
{
    if (g_pLua)
    {
        lua_pushnil(g_pLua);
        lua_setfield(g_pLua, LUA_REGISTRYINDEX, g_sChunkCacheKey);
    }
    g_nCachedChunks = 0;
}

void tLuaPushSafeGlobals(lua_State* L)
{
    lua_pushlightuserdata(L, &g_cSafeGlobalsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    for (const char* const* p = g_asSafeGlobals; *p; ++p)
    {
        lua_getglobal(L, *p);
        lua_setfield(L, -2, *p);
    }
    tLuaBoundBaseFunctions(L);
    // Copies, so that the user's scripts changing a library later change
    // nothing that confined runs get.
    for (const char* const* p = g_asSafeLibraries; *p; ++p)
    {
        lua_getglobal(L, *p);
        if (lua_istable(L, -1))
        {
            tPushCopy(L, -1);
            if (std::strcmp(*p, "table") == 0)
                tLuaBoundTableLibrary(L);
            lua_setfield(L, -3, *p);
        }
        lua_pop(L, 1);
    }
    tLuaPushConfinedStringLibrary(L);
    lua_setfield(L, -2, "string");
    lua_pushcfunction(L, &tLuaConfinedGetMetatable);
    lua_setfield(L, -2, "getmetatable");
    lua_pushliteral(L, "");
    if (lua_getmetatable(L, -1))
    {
        lua_pushlightuserdata(L, &g_cRealStringKey);
        lua_getfield(L, -2, "__index");
        lua_rawset(L, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &g_cSafeGlobalsKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// ---------------------------------------------------------------------------
// Kept scripts

namespace
{
// Kept scripts by object, each a table {chunk, environment}, in the
// registry of the state, so that a new state starts with none. The key is
// this variable's address: a light key costs no string look-up per call.
char g_cKeptScriptsKey = 0;

// Pushes the registry table of kept scripts, made when missing.
void tPushKeptScripts(lua_State* L)
{
    lua_pushlightuserdata(L, &g_cKeptScriptsKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlightuserdata(L, &g_cKeptScriptsKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// The value as the wide text of the Lua text form read by wcstol: leading
// white space, a sign, digits. Only a number of integral value goes the
// short way; its text form holds exactly those digits.
long tVerdictOf(lua_State* L, int nIndex)
{
    if (lua_type(L, nIndex) == LUA_TNUMBER)
    {
        const double d = lua_tonumber(L, nIndex);
        if (d == std::trunc(d) && std::fabs(d) < 1e14)
            return static_cast<long>(d);
    }
    if (lua_type(L, nIndex) != LUA_TNUMBER && lua_type(L, nIndex) != LUA_TSTRING)
        return 0;
    const wxString sText(tLuaText(L, nIndex));
    return std::wcstol(sText.wc_str(), nullptr, 10);
}
}  // namespace

tcLuaKeptScript::~tcLuaKeptScript() { Forget(); }

void tcLuaKeptScript::Forget()
{
    if (!m_bKept)
        return;
    m_bKept = false;
    tcLuaLock lock(tLuaMutex());
    lua_State* L = g_pLua;
    if (!L)
        return;
    tPushKeptScripts(L);
    lua_pushlightuserdata(L, this);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

int tcLuaKeptScript::Push(lua_State* L, const std::wstring& sScript, wxString& sError)
{
    tPushKeptScripts(L);
    if (m_bKept && sScript == m_sScript)
    {
        lua_pushlightuserdata(L, this);
        lua_rawget(L, -2);
        if (lua_istable(L, -1))
        {
            lua_rawgeti(L, -1, 1);
            lua_rawgeti(L, -2, 2);
            lua_remove(L, -3);
            lua_remove(L, -3);
            return 0;
        }
        lua_pop(L, 1);
    }
    m_bKept = false;
    // What an earlier environment held is not counted against this one.
    lua_gc(L, LUA_GCCOLLECT, 0);
    const tsLuaMemory* pMemory = tLuaMemoryOf(L);
    m_nBaseInUse = pMemory ? pMemory->nInUse : 0;
    wxString sText(sScript);
    sText.Replace(L"%n", L"\n");
    const std::string sUTF8 = tToUTF8(sText.ToStdWstring());
    const int nStatus = luaL_loadbuffer(L, sUTF8.data(), sUTF8.size(), "");
    if (nStatus != 0)
    {
        sError = tLuaMessageText(L, -1);
        lua_pop(L, 2);
        return nStatus;
    }
    tPushSandbox(L);
    lua_pushvalue(L, -1);
    lua_setfenv(L, -3);
    // {chunk, environment} under this object.
    lua_pushlightuserdata(L, this);
    lua_createtable(L, 2, 0);
    lua_pushvalue(L, -4);
    lua_rawseti(L, -2, 1);
    lua_pushvalue(L, -3);
    lua_rawseti(L, -2, 2);
    lua_rawset(L, -5);
    lua_remove(L, -3);
    m_sScript = sScript;
    m_bKept = true;
    return 0;
}

int tcLuaKeptScript::Call2(const std::wstring& sScript, const char* sFunctionName, const std::string& a,
                           const std::string& b, int nInstructionLimit, long& nVerdict, wxString& sError)
{
    tcLuaLock lock(tLuaMutex());
    nVerdict = 0;
    lua_State* L = g_pLua;
    if (!L)
    {
        sError = g_sNoLua;
        return LUA_ERRRUN;
    }
    const int nTop = lua_gettop(L);
    int nStatus = Push(L, sScript, sError);
    if (nStatus != 0)
    {
        lua_settop(L, nTop);
        return nStatus;
    }
    // Stack: chunk, environment.
    tsLuaRestriction kept;
    const size_t nSharedCap = kept.nMemoryLimit;
    if (const tsLuaMemory* pMemory = tLuaMemoryOf(L))
    {
        // The cap is what is left of the one of all calls; garbage does
        // not count against it.
        const size_t nCap = m_nBaseInUse + kept.nMemoryLimit;
        if (pMemory->nInUse >= nCap)
            lua_gc(L, LUA_GCCOLLECT, 0);
        // No room at all: the first growth trips.
        kept.nMemoryLimit = pMemory->nInUse < nCap ? nCap - pMemory->nInUse : 1;
    }
    {
        tcRunScope scope(L, &kept, nInstructionLimit);
        lua_pushvalue(L, -2);
        nStatus = tProtectedCall(L, 0, 0);
        if (nStatus == 0)
        {
            lua_pushstring(L, sFunctionName ? sFunctionName : "");
            lua_rawget(L, -2);
            lua_pushlstring(L, a.data(), a.size());
            lua_pushlstring(L, b.data(), b.size());
            nStatus = tProtectedCall(L, 2, 1);
            if (nStatus == 0)
                nVerdict = tVerdictOf(L, -1);
        }
        if (nStatus != 0)
            sError = tLuaMessageText(L, -1);
        nStatus = scope.Finish(nStatus, sError, nSharedCap);
        // Not logged here: a failing comparator fails in each of a sort's
        // n log n calls, and the caller tells its failure once.
        if (nStatus != 0)
            nVerdict = 0;
    }
    lua_settop(L, nTop);
    return nStatus;
}

// ---------------------------------------------------------------------------
// Top-level runs

namespace
{
int g_nTopLevelRuns = 0;  // main thread only
}

tcLuaTopLevelRun::tcLuaTopLevelRun() { ++g_nTopLevelRuns; }

tcLuaTopLevelRun::~tcLuaTopLevelRun() { --g_nTopLevelRuns; }

bool tLuaCalledFromTopLevelRun(lua_State* L)
{
    if (g_nTopLevelRuns <= 0 || !L || L != g_pLua || !wxIsMainThread())
        return false;
    // Level 0 is the native function itself. A native level further down
    // (a binding that ran this script, pcall, an event trigger) may belong
    // to a window or document that the call would delete.
    lua_Debug ar;
    int nLevel = 1;
    for (; lua_getstack(L, nLevel, &ar); ++nLevel)
    {
        if (!lua_getinfo(L, "S", &ar) || std::strcmp(ar.what, "C") == 0)
            return false;
    }
    return nLevel > 1;
}

bool tLuaScriptRunning()
{
    std::unique_lock<std::recursive_mutex> lock(tLuaMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return true;
    lua_Debug ar;
    return g_pLua && lua_getstack(g_pLua, 0, &ar) != 0;
}
