#include "foundation/vkLocalisation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

TEST(Localisation, ATextLookedUpWhileTheCatalogueChangesIsAlwaysWhole)
{
    // Long enough to live on the heap, and of two lengths, so that each
    // change frees or overwrites the text a reader may be copying.
    const std::wstring sShort(2000, L'a');
    const std::wstring sLong(3000, L'b');
    const char* const sKey = "LOCTEST_CHANGING_TEXT";
    g_LocEngine.SetLocString(sKey, sShort.c_str());
    std::atomic<bool> bStop{false};
    std::thread writer([&] {
        for (int i = 0; !bStop; ++i)
            g_LocEngine.SetLocString(sKey, (i % 2 ? sShort : sLong).c_str());
    });
    int nBroken = 0;
    for (int i = 0; i < 50000 && nBroken == 0; ++i)
    {
        const std::wstring s = tLocText(sKey);
        if (s != sShort && s != sLong)
            ++nBroken;
    }
    bStop = true;
    writer.join();
    EXPECT_EQ(nBroken, 0);
    g_LocEngine.SetLocString(sKey, L"");
}
