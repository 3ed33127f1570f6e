// The program's scripting API in the library's Lua state: one registration
// of every bound class, function, variable and constant (api.pkg, generated
// by tolua++ at build time).
#pragma once

struct lua_State;

// Fills the state's global table: the API's user types in their declared
// order, then the generated registration, then every added package; returns
// 1.
int tolua_api_open(lua_State* L);

// A package of a folder above this one (the frame's and the section
// windows' bindings): its classes meet the API's by their type names in the
// state, so each side's methods take and return the other's objects.
typedef int (*tfLuaPackageOpen)(lua_State* L);
// Adds a package that every state the API opens into gets right after the
// API; its folder adds it at start-up, before the first state is made. One
// added twice is opened once.
void tLuaAddPackage(tfLuaPackageOpen fOpen);

// Registers the API into g_pLua once, in place of the library's own first
// package (which the library then leaves out); returns the registration's
// result, or 0 when the library has no Lua state.
int tLuaRegisterAPI();

// The API's globals that reach the system (files, programs, the network,
// plug-ins); the environment of restricted runs leaves them out. Ends with
// null.
const char* const* tLuaSystemReachingGlobals();
