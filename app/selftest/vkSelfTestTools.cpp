/*
 * Hands the addresses of eight self-test tools and of the Lua entry function to the setters of the
 * tools code, pairing the tools with their names as wide strings.
 */
#include "selftest/vkSelfTestTools.h"

#include "tools/vkTools.h"

void tInstallSelfTestTools()
{
    tSetToolSeam(L"tBulkExportTest", &tBulkExportTest);
    tSetToolSeam(L"tLuaTests", &tLuaTests);
    tSetToolSeam(L"tWasteRAM", &tWasteRAM);
    tSetToolSeam(L"tTestSoftAssert", &tTestSoftAssert);
    tSetToolSeam(L"tUnitTests", &tUnitTests);
    tSetToolSeam(L"tRandomlyAddElementsToCurrentEntry", &tRandomlyAddElementsToCurrentEntry);
    tSetToolSeam(L"tBenchmark_DocumentBenchmarks", &tBenchmark_DocumentBenchmarks);
    tSetToolSeam(L"tBenchmark_System", &tBenchmark_System);
    tSetLuaEntrySeam(&tLuaEntry);
}
