#include "foundation/vkThreads.h"
#include "library/vkLibInit.h"
#include "io/vkIORegistry.h"
#include "languages/vkSortRegistry.h"
#include "model/vkPlugins.h"
#include "model/vkScriptRunner.h"
#include "scripting/vkLua.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(LibInit, LoadingStartsTheServices)
{
    EXPECT_TRUE(tcThreads::IsMainThread());
    EXPECT_NE(tEncodingLock(), nullptr);
    EXPECT_NE(g_pLua, nullptr);
    // What the model calls in the layers above it is filled in.
    EXPECT_NE(tGetScriptRunner().pfnRunEventHandler, nullptr);
    EXPECT_NE(tGetScriptRunner().pfnRunTopLevel, nullptr);
    EXPECT_NE(tGetScriptRunner().pfnIsDocumentScriptTrusted, nullptr);
    EXPECT_NE(tGetScriptRunner().pfnRunDocumentScript, nullptr);
    EXPECT_NE(tGetScriptRunner().pfnRunScriptFile, nullptr);
    EXPECT_NE(tGetScriptRunner().pfnPrecompile, nullptr);
    EXPECT_NE(tGetScriptRunner().pfnRunStyleModifier, nullptr);
}

// Shut-down runs in a child process: the rest of the suite needs the library.
TEST(LibInitDeathTest, ShutDownEmptiesEveryGlobalAndMayRunTwice)
{
    EXPECT_EXIT(
        {
            tLibDone();
            bool bEmpty = !g_pPluginRegistry && !g_pSortRegistry && !g_pIORegistry && !g_pLua &&
                          !tEncodingLock() && !tLineReaderLock() && !tcThreads::IsMainThread();
            tLibDone();
            bEmpty = bEmpty && !g_pPluginRegistry && !g_pLua;
            // _Exit: the library's own exit hook would run tLibDone a third time.
            std::_Exit(bEmpty ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
