// Helpers shared by the test executables.
#pragma once

#include <string>

namespace qtest
{
// The per-process temporary folder that HOME and the XDG folders point into.
const std::string& TempRoot();
// A new empty folder below TempRoot.
std::string MakeTempDir(const std::string& sTag);
// The whole file, or an empty string when it cannot be read.
std::string ReadFile(const std::string& sPath);
void WriteFile(const std::string& sPath, const std::string& sBytes);
// True when a wx GUI was initialised (a display is available).
bool HaveGui();
// Runs the wx event loop for about nMs milliseconds, handling pending events.
void PumpEvents(int nMs = 50);
}
