#include "model/vkScriptRunner.h"

namespace
{
// Constant-initialised, so that it is empty, never unset, before any start-up
// code fills it.
tsScriptRunner g_ScriptRunner;
}

std::recursive_mutex& tLuaMutex()
{
    static std::recursive_mutex s_Mutex;
    return s_Mutex;
}

void tSetScriptRunner(const tsScriptRunner& runner) { g_ScriptRunner = runner; }

const tsScriptRunner& tGetScriptRunner() { return g_ScriptRunner; }
