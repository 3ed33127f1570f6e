#include "foundation/vkThreads.h"
#include "model/vkLibInit.h"
#include "scripting/vkLua.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(LibInit, LoadingStartsTheServices)
{
    EXPECT_TRUE(tcThreads::IsMainThread());
    EXPECT_NE(tEncodingLock(), nullptr);
    EXPECT_NE(g_pLua, nullptr);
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
