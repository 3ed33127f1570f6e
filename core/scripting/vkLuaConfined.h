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

// Pushes a new table with the string library's functions for confined
// code: no dump; rep, find, match, gmatch and gsub bounded as above.
void tLuaPushConfinedStringLibrary(lua_State* L);

// getmetatable for confined code: the metatable of a table (its
// __metatable field when it has one), nil for every other value, so that
// the metatables shared with other code (strings', the scripting API's
// classes') stay out of reach.
int tLuaConfinedGetMetatable(lua_State* L);
