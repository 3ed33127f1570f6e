// The library functions a confined Lua run gets in place of the state's own:
// string functions whose work is bounded, and a getmetatable that reaches
// only the metatables of tables.
#pragma once

#include <cstddef>

struct lua_State;

// The longest text string.rep makes for confined code.
constexpr size_t g_nConfinedRepLimit = size_t(16) << 20;

// Sets the pattern-matching steps that confined code may still take, or
// none when bBounded is false. A step is one step of the matcher or 32
// characters scanned; past the budget every match fails with "pattern
// matching ran past its budget" until the budget is set again. Call with
// the Lua lock held.
void tLuaSetMatchBudget(bool bBounded, long long nSteps);
// Whether there is a budget now, with the steps left in nSteps.
bool tLuaGetMatchBudget(long long& nSteps);

// The limits of the confined run under way that the hook and the bounded
// library functions check: the wall time it may take (nanoseconds; 0 for
// no limit) and its deadline on tLuaCoarseNow's clock, set from that time
// at the first reading of the clock when 0 (so that a short run, a sort's
// comparison, never reads it); the state it started in; and the limit that
// tripped (0, or the Lua status the run ends with). Saved and set by each
// run, under the Lua lock.
struct tsLuaRunLimits
{
    long long nTimeLimit = 0;
    long long nDeadline = 0;
    lua_State* pState = nullptr;
    int nTripStatus = 0;
    // The instructions between two calls of the count hook while the run
    // holds little memory, and what the state held as the outermost
    // confined run began: the more the run holds beyond it, the longer the
    // texts one instruction may compare or copy, and the more often the
    // hook looks at the clock.
    int nHookStep = 100;
    size_t nBaseInUse = 0;
    // The bytes the run's print wrote, and whether its output was cut.
    size_t nPrinted = 0;
    bool bOutputCut = false;
};
void tLuaSetRunLimits(const tsLuaRunLimits& limits);
// Read directly by the count hook, which runs every hundred instructions,
// and by the run scope that sets and restores it.
extern tsLuaRunLimits g_LuaRunLimits;
// Nanoseconds of a monotonic clock cheap enough to read per hook call.
long long tLuaCoarseNow();
// The state's allocator refused a growth: inside a confined run that is a
// trip, final at once (no print or other call of the run comes after it).
void tLuaNoteMemoryRefused();
// The message of the limit that tripped; empty when none did.
const char* tLuaRunTripMessage();
// Records that a limit tripped, so that every later hook call and bounded
// function of the run fails too, and raises the error in L.
void tLuaTripRun(lua_State* L, int nStatus, const char* sMessage);
// Raises the tripped limit's error again when one tripped, and the
// deadline's once it has passed. nTicks is the work since the last check:
// one for a check from the count hook (every few hundred instructions) or
// a library call over a short text, one more per 4 KiB of text. The clock is read once g_nLuaTicksPerClock ticks have added
// up, so that short calls in a loop do not pay for it each time while a
// call over a long text reads it at once.
constexpr long long g_nLuaTicksPerClock = 16;
void tLuaCheckRunLimits(lua_State* L, long long nTicks = 1);
// Charges work on nBytes bytes of text against the budget (one step per 32
// bytes) and checks the limits as above.
void tLuaChargeBytes(lua_State* L, size_t nBytes);

// The most a confined run writes through print; past it the output is cut
// with one line saying so. 1 MiB by default (0 sets that again).
constexpr size_t g_nDefaultConfinedOutputLimit = size_t(1) << 20;
void tLuaSetConfinedOutputLimit(size_t nBytes);
size_t tLuaGetConfinedOutputLimit();

// Replaces, in the table of base functions on top of the stack, those that
// touch texts or catch errors: print (charged, its output capped, and
// always with the state's own tostring), tonumber and tostring (charged by
// the text they read), and xpcall, whose message handler runs no code of
// the script once a limit tripped.
void tLuaBoundBaseFunctions(lua_State* L);

// Pushes a new table with the string library's functions for confined
// code: no dump; rep, find, match, gmatch and gsub bounded as above; the
// functions that copy or build texts (upper, lower, reverse, sub, format)
// charged by the bytes they touch before they work.
void tLuaPushConfinedStringLibrary(lua_State* L);
// Bounds the functions of the table library copy on top of the stack whose
// work a single instruction hides: concat charged by the bytes it builds
// before it builds them,
// sort by the slots it orders; insert and remove check the limits first.
void tLuaBoundTableLibrary(lua_State* L);

// tcLuaRunClockPause holds the deadline of the confined run under way while
// that run waits for the user (a message box): the wait is not the
// script's time. Runs started meanwhile get deadlines of their own.
class tcLuaRunClockPause
{
public:
    tcLuaRunClockPause();
    ~tcLuaRunClockPause();
    tcLuaRunClockPause(const tcLuaRunClockPause&) = delete;
    tcLuaRunClockPause& operator=(const tcLuaRunClockPause&) = delete;

private:
    long long m_nTimeLimit;
    long long m_nDeadline;
    long long m_nStart = 0;
};

// getmetatable for confined code: the metatable of a table (its
// __metatable field when it has one), nil for every other value, so that
// the metatables shared with other code (strings', the scripting API's
// classes') stay out of reach.
int tLuaConfinedGetMetatable(lua_State* L);
