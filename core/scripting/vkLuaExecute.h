// Running script texts and files in the library's Lua state with typed
// arguments and one text result, and the argument helpers of native
// functions called from Lua.
//
// Typed arguments come as numArgs pairs of (type name, value) in the
// variable arguments: "string" a const wchar_t*, "boolean" and "int" an int,
// "void*" a pointer (a light user data); any other name (null counts as
// empty) a pointer pushed as an object of the scripting API's type of that
// name.
#pragma once

#include <wx/string.h>

#include <cstdarg>
#include <cstddef>
#include <string>

struct lua_State;

// The UTF-8 text of the chunk compiled last; empty at start and after a
// script file ran.
extern std::string g_sCachedScript;

// Argument helpers. tLuaCheckArgs checks one type letter per argument ("d"
// and "f" a number, "s" a string or number, any other letter anything) and
// raises the Lua error "incorrect argument to function:<name>" when one does
// not fit or arguments are missing; it returns only when they fit.
bool tLuaCheckArgs(lua_State* L, const char* sTypes, const char* sFunctionName);
// The number, truncated toward zero.
int tLuaGetInt(lua_State* L, int nIndex);
int tLuaGetIntSafe(lua_State* L, int nIndex, int nDefault);
// The text decoded from UTF-8; empty when not a string or number.
wxString tLuaGetStr(lua_State* L, int nIndex);
wxString tLuaGetStrSafe(lua_State* L, int nIndex, const wchar_t* sDefault);
void tLuaPushInt(lua_State* L, int nValue);

// Script execution in g_pLua. The result is the Lua status (0 success, 2
// run-time error, 3 syntax error, 4 out of memory, 5 error handler, 6 file
// error); sResult is always overwritten: the call's first result as text,
// or the error message. With numArgs > 0 the chunk runs once to define its
// functions and then the global function named sFunctionName is called;
// with 0 the chunk itself is the call. Without a Lua state the status is 2
// and sResult says so.
int tLuaExecuteScriptFromString(wxString sScript, wxString& sResult, const char* sFunctionName, int numArgs, ...);
// A file run with no arguments runs its top level and then, when the file
// defined it, the named function (callers name "main"), whose result it
// returns.
int tLuaExecuteScriptFromFile(const wxString& sPath, wxString& sResult, const char* sFunctionName, int numArgs, ...);
// The common second half: the compiled chunk must be on top of the stack.
int tLuaExecuteLoadedScript(wxString& sResult, const char* sFunctionName, int numArgs, va_list args);

// How a restricted run is confined: the environment it sees, the most
// instructions it may execute and the memory it may take.
struct tsLuaRestriction
{
    // A fresh environment per run: the base functions without the raw
    // accessors, collectgarbage, getfenv, setfenv, load, loadstring,
    // dofile, loadfile, require and module; copies of string (without
    // dump), table, math and coroutine of its own; no io, os, package,
    // debug or link token. Runs share nothing, and string methods reach
    // the run's bounded string functions while it lasts. Its print writes
    // no more than tLuaGetConfinedOutputLimit bytes, and its xpcall runs
    // no handler once a limit tripped (scripting/vkLuaConfined.h).
    bool bSandbox = true;
    // A run that executes more instructions (those of confined runs nested
    // in it included) fails with status 2, and so does one whose pattern
    // matching takes as many steps, or whose work on texts (a step per 32
    // bytes the string functions, table.concat and `..` read or build)
    // does; 0 means no limit.
    int nInstructionLimit = 0;
    // The wall time the run may take, in milliseconds; beyond it the run
    // fails with status 2. 0 means the process-wide limit
    // (tLuaSetConfinedTimeLimit). Once any limit tripped the run fails,
    // whatever caught the error.
    int nTimeLimitMs = 0;
    // The most memory the run may add to what the state held as it began;
    // beyond it the run fails with status 4 and a message saying so. 0
    // means no cap.
    size_t nMemoryLimit = size_t(256) << 20;
};
// Whether the Lua code running now may have the link token: only code run
// unconfined (the user's and the program's own). Call with the Lua lock
// held.
bool tLuaRunningCodeIsTrusted();
// The wall time of a confined run whose restriction names none, in
// milliseconds; 5 seconds by default (0 or less sets that again).
void tLuaSetConfinedTimeLimit(int nMilliseconds);
int tLuaGetConfinedTimeLimit();
// As tLuaExecuteScriptFromString, confined as asked.
int tLuaExecuteScriptRestrictedV(const tsLuaRestriction& restriction, const wxString& sScript, wxString& sResult,
                                 const char* sFunctionName, int numArgs, va_list args);

// Pushes the table a confined run's reads fall back on, made once per state
// from the safe globals and copies of the libraries as the state began. The
// scripting API gives it a metatable so that confined runs also read the
// current objects.
void tLuaPushSafeGlobals(lua_State* L);

// How arguments of an API type are pushed; the scripting API installs its
// own once its types are registered. Until then they are light user data.
typedef void (*tfLuaPushUserObject)(lua_State* L, void* pObject, const char* sTypeName);
void tLuaSetUserObjectPusher(tfLuaPushUserObject fPusher);

// While one lives on a thread, script failures there reach the log but show
// no warning: the caller reports them.
class tcLuaQuietErrors
{
public:
    tcLuaQuietErrors();
    ~tcLuaQuietErrors();
    tcLuaQuietErrors(const tcLuaQuietErrors&) = delete;
    tcLuaQuietErrors& operator=(const tcLuaQuietErrors&) = delete;
    static bool IsActive();
};

// While one lives on the main thread, the script it runs was started by the
// program's own top level (start-up arguments, a menu command of the main
// frame): no window or document operation lies below it.
class tcLuaTopLevelRun
{
public:
    tcLuaTopLevelRun();
    ~tcLuaTopLevelRun();
    tcLuaTopLevelRun(const tcLuaTopLevelRun&) = delete;
    tcLuaTopLevelRun& operator=(const tcLuaTopLevelRun&) = delete;
};
// Whether the native function that L runs now was called by a top-level
// run's script with no native call between them (every level below it is
// Lua code of g_pLua), so that it may replace the document or close
// windows at once.
bool tLuaCalledFromTopLevelRun(lua_State* L);
// Whether any script is running in g_pLua now, on this thread or another.
bool tLuaScriptRunning();

// Forgets every cached chunk (the state is about to close, or tests).
void tLuaClearScriptCache();

// tcLuaKeptScript is a script kept compiled, with one confined environment
// of its own, for code called very often (a sort's comparisons). Each call
// runs the chunk's top level in that environment, then the function it
// defined there (never one found elsewhere), confined as a restricted run
// with the instruction limit;
// the script is compiled and its environment made only when its text
// changes or the Lua state is new. What the environment keeps lives from
// one call to the next, so the memory cap holds for all calls together:
// they may add no more than the cap to what the state held when the
// environment was made. Calls take the Lua lock.
class tcLuaKeptScript
{
public:
    // The status of a call that met the memory cap.
    static constexpr int kOutOfMemory = 4;

    tcLuaKeptScript() = default;
    ~tcLuaKeptScript();
    tcLuaKeptScript(const tcLuaKeptScript&) = delete;
    tcLuaKeptScript& operator=(const tcLuaKeptScript&) = delete;

    // Lets go of the environment and what it holds; the next call makes
    // them afresh.
    void Forget();

    // Calls sFunctionName(a, b) with the UTF-8 texts of the script ("%n"
    // read as line feeds). The Lua status; on success nVerdict is the
    // first result read as a decimal integer as a text (a number in its Lua
    // text form; nil, a table or a text without digits read 0), on failure
    // sError holds the message, which the caller reports.
    int Call2(const std::wstring& sScript, const char* sFunctionName, const std::string& a, const std::string& b,
              int nInstructionLimit, long& nVerdict, wxString& sError);

private:
    // Pushes the kept chunk and its environment, compiling when needed.
    int Push(lua_State* L, const std::wstring& sScript, wxString& sError);

    std::wstring m_sScript;
    bool m_bKept = false;
    // What the state held when the environment was made.
    size_t m_nBaseInUse = 0;
};
