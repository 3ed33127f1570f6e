// The library's one Lua 5.1 state and the chunks compiled into it.
#pragma once

#include "model/vkScriptRunner.h"

#include <cstddef>
#include <string>

struct lua_State;

// The process-wide Lua state; null before Lua_Init, after Lua_Done, and when
// the state could not be created.
extern lua_State* g_pLua;

// The one lock of the state, tLuaMutex, is declared with the script runner
// that the layers below fill through (model/vkScriptRunner.h).

// What the state's allocator holds now and the most it may hold (0 for no
// cap); a growth past the cap fails as Lua's "not enough memory".
// nGrown counts every byte of growth ever asked (confined runs are charged
// by it, so that a copy the VM makes, as `..` does, costs what it touches);
// bRefused is set by a refused growth.
struct tsLuaMemory
{
    size_t nInUse = 0;
    size_t nCap = 0;
    size_t nGrown = 0;
    bool bRefused = false;
};
// The accounts of a state made by Lua_Init; null for any other state.
tsLuaMemory* tLuaMemoryOf(lua_State* L);

void Lua_Init();
void Lua_Done();

// Grows with every object handed to Lua as a userdata of a bound class and
// every object a script comes to own, on any thread: whoever saw what Lua
// held can tell later that it took nothing new since.
void tLuaNoteHandOut();
unsigned long long tLuaHandOuts();

// The string or number at the stack index, decoded from UTF-8; empty for
// any other value.
std::wstring tLuaText(lua_State* L, int nIndex);

// The most characters of a script's error message that reach a window,
// a warning or the log.
constexpr size_t kLuaMessageChars = 4096;
// The error message at the stack index as tLuaText reads it, cut to
// kLuaMessageChars characters and "… (N more characters)": a script's error
// may be as long as the memory it may take, and a window or the log would
// freeze on it. Every route by which an error becomes a message reads it
// here.
std::wstring tLuaMessageText(lua_State* L, int nIndex);
// A text a script hands to a window or the log (a box of its own, a log
// line), cut as tLuaMessageText cuts an error.
std::wstring tLuaCutText(const std::wstring& sText);

// tcLuaCompiler compiles a script once into a chunk kept in the state's
// registry and runs it by its key as often as needed. Main thread only.
class tcLuaCompiler
{
public:
    // Compiles the script and returns the chunk's key ("wq" and a number that
    // is never reused); on a compile error shows the message and the script
    // as visible warnings and returns an empty key.
    static std::string Precompile(const std::wstring& sScript);
    // Runs the chunk with no arguments and drops its results: 0 on success,
    // -1 for an empty key (or no state), otherwise the Lua error code after
    // a visible warning with the message. The stack is left as it was.
    static int ExecCompiled(const std::string& sKey);
    // Does nothing: chunks stay in the state until it is closed.
    static void DeleteCompiled(const std::string& sKey);
};

// tcLua holds small helpers for the one state.
class tcLua
{
public:
    // Runs a full garbage collection; the collector's result.
    static int CollectGarbage();
    // The number of values on the state's stack.
    static int GetStackSize();
    // Does nothing.
    static void LogStack();
};
