// The Lua runner of what the layers below scripting run (event handlers,
// script attribute values, filters, the tilde expansion, style modifiers;
// model/vkScriptRunner.h), in the library's one state.
#pragma once

// Fills the model's script runner; the library's start-up calls it.
void tInstallLuaScriptRunner();
