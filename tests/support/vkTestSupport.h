// Helpers shared by the test executables.
#pragma once

#include <functional>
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
// Runs one test of this executable (a full name such as "Suite.Name") in a
// child process that has no display, so that its main starts no GUI; the
// child's exit status, or -1 when it could not be run.
int RunTestWithoutDisplay(const std::string& sTest);
// Runs the wx event loop for about nMs milliseconds, handling pending events.
// For letting events settle, or for showing that something does not happen;
// to wait for something, PumpUntil.
void PumpEvents(int nMs = 50);
// Runs the wx event loop (or, without a GUI, sleeps) until fDone holds or
// nTimeoutMs (scaled by BoundMs) passed; whether it held. The deadline is
// generous, since a busy machine may take long.
bool PumpUntil(const std::function<bool()>& fDone, int nTimeoutMs = 20000);
// How many times longer than usual a step takes in this build: 1, or more
// under the sanitizers. Tests that wait up to a fixed time scale it by this.
int TimeScale();
inline int ScaledMs(int nMs) { return nMs * TimeScale(); }
// How many times longer a step may take now because the machine runs more
// than it has cores for (1 to 4, from the last minute's load over the cores
// this process may use). For bounds only, never for a test's own pace: a
// wait that ends early costs nothing, a pause that grows costs every run.
int LoadScale();
// A bound on a wait for a real program's step: nMs scaled by the build and
// by the machine's load as the wait begins.
inline int BoundMs(int nMs) { return ScaledMs(nMs) * LoadScale(); }

// tcEnvGuard sets an environment variable for its scope (null removes it)
// and puts the earlier state back.
class tcEnvGuard
{
public:
    tcEnvGuard(const char* sName, const char* sValue);
    ~tcEnvGuard();
    tcEnvGuard(const tcEnvGuard&) = delete;
    tcEnvGuard& operator=(const tcEnvGuard&) = delete;

private:
    std::string m_sName, m_sOld;
    bool m_bHad;
};

// While one lives, a Gtk-CRITICAL line fails no test: for a test that
// squeezes controls below their least size on purpose, where the toolkit's
// complaints about sizes are what the test expects.
class tcToolkitSizeComplaintsExpected
{
public:
    tcToolkitSizeComplaintsExpected();
    ~tcToolkitSizeComplaintsExpected();
    tcToolkitSizeComplaintsExpected(const tcToolkitSizeComplaintsExpected&) = delete;
    tcToolkitSizeComplaintsExpected& operator=(const tcToolkitSizeComplaintsExpected&) = delete;
};
// True while a tcToolkitSizeComplaintsExpected lives.
bool ToolkitSizeComplaintsExpected();

// tcFakeProgram puts a shell script of that name, in a new folder, first on
// PATH for its scope: a stand-in for a program such as xdg-open. sBody is
// the script after its "#!/bin/sh" line; "$(dirname "$0")" is Dir().
class tcFakeProgram
{
public:
    tcFakeProgram(const std::string& sName, const std::string& sBody);
    // The script's folder, where it may write what it records.
    const std::string& Dir() const { return m_sDir; }

private:
    std::string m_sDir;
    tcEnvGuard m_Path;
};
}
