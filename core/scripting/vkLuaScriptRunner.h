// The Lua runner of event handlers and script attribute values
// (model/vkScriptRunner.h), in the library's one state.
#pragma once

// Fills the model's script runner; the library's start-up calls it.
void tInstallLuaScriptRunner();
