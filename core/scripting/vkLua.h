// The library's one Lua 5.1 state and the chunks compiled into it.
#pragma once

struct lua_State;

// The process-wide Lua state; null before Lua_Init, after Lua_Done, and when
// the state could not be created.
extern lua_State* g_pLua;

void Lua_Init();
void Lua_Done();
