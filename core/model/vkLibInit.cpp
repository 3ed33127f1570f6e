// Start-up, shut-down and every process-wide object of the library whose
// construction order matters. They are defined in this one translation unit,
// in the order below, so that the order holds whatever the link order is.
// Other source files of the library define only constant-initialised globals
// (plain values, null pointers) or function-local statics.
#include "model/vkLibInit.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkThreads.h"
#include "languages/vkSortRegistry.h"
#include "scripting/vkLua.h"

#include <cstdlib>

tcPluginRegistry* g_pPluginRegistry = nullptr;
tcSortRegistry* g_pSortRegistry = nullptr;
tcIORegistry* g_pIORegistry = nullptr;

void tLibInit()
{
    tcThreads::Init();
    tcLog::Init();
    tInitEncodingLib();
    // The tool plug-in registry, the sort registry with its three built-in
    // plug-ins and the IO registry are created here once their classes exist.
    // 5.-6. The sort registry and the three built-in sort plug-ins.
    if (!g_pSortRegistry)
    {
        g_pSortRegistry = new tcSortRegistry;
        tRegisterBuiltinSortPlugins(g_pSortRegistry);
    }
    Lua_Init();
}

void tLibDone()
{
    Lua_Done();
    // 3. Every sort plug-in still registered goes, last registered first.
    if (g_pSortRegistry)
    {
        tUnregisterAllSortPlugins(g_pSortRegistry);
        delete g_pSortRegistry;
        g_pSortRegistry = nullptr;
    }
    tDoneEncodingLib();
    tcLog::Done();
    tcThreads::Done();
}

namespace
{
// 1. The language-model service key text and 2. the font-face lists come
// first once they exist; they outlive tLibDone.

// 3. and 4.: start-up, then its exit hook, so that every object constructed
// below is destroyed before tLibDone runs.
struct tcLibStarter
{
    tcLibStarter()
    {
        tLibInit();
        std::atexit(tLibDone);
    }
} g_LibStarter;
}

// 5. The document tracker, the first document events and the application
// context follow here, then the other events and globals.
