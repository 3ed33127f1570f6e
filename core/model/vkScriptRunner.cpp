#include "model/vkScriptRunner.h"

namespace
{
// Constant-initialised, so that it is empty, never unset, before any start-up
// code fills it.
tsScriptRunner g_ScriptRunner;
}

void tSetScriptRunner(const tsScriptRunner& runner) { g_ScriptRunner = runner; }

const tsScriptRunner& tGetScriptRunner() { return g_ScriptRunner; }
