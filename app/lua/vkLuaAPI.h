// The program's scripting API in the library's Lua state: one registration
// of every bound class, function, variable and constant (api.pkg, generated
// by tolua++ at build time).
#pragma once

struct lua_State;

// Fills the state's global table: the API's user types in their declared
// order, then the generated registration; returns 1.
int tolua_api_open(lua_State* L);

// Registers the API into g_pLua once, in place of the library's own first
// package (which the library then leaves out); returns the registration's
// result, or 0 when the library has no Lua state.
int tLuaRegisterAPI();

// The API's globals that reach the system (files, programs, the network,
// plug-ins); the environment of restricted runs leaves them out. Ends with
// null.
const char* const* tLuaSystemReachingGlobals();
