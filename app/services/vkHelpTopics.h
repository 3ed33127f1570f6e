// Help topics for dialogs, and the log lines and debugger stop of scripts.
#pragma once

#include <string>

// Asks the command controller (the named interface "controller") to run its
// "ShowHelp" method with the topic; nothing while no controller is
// registered. Main thread.
void tShowHelpTopic(const std::wstring& sTopic);
// Writes the log line "LUA: " and the text, taken literally.
void tLuaLog(const std::wstring& sText);
// Writes "LuaBreakpoint: " and the text, then stops in an attached debugger
// in development builds.
void tLuaBreakpoint(const std::wstring& sText);
