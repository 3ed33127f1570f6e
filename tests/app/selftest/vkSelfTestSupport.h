// Shared by the self-test tests: the stress tester's state put back to its
// start, and the log of a piece of code.
#pragma once

#include "vkCaptureStdout.h"

#include "options/vkAppProperties.h"
#include "options/vkOptions.h"
#include "selftest/vkSelfTestTools.h"
#include "selftest/vkStressTestSystem.h"
#include "tree/vkStressTestStack.h"

#include <string>

namespace qself
{
inline void tResetStressTests()
{
    g_bStressTestsEnabled = false;
    g_bStressTestsRunning = false;
    g_nStressTestPause = 0;
    g_nStressTestTicks = 0;
    g_sLastMonkeyAction.clear();
    g_nLastMonkeyAction = -1;
    g_nStressTestWaitMs = -1;
    g_nStressTestSpeedPercent = 100;
    g_sMonkeyUsername = L"Admin";
    g_sMonkeyPassword.clear();
    g_sMonkeyDatasource.clear();
    g_aProgrammedActions.clear();
    g_bInStressTestTick = false;
    g_StackModalSubStressTests.clear();
    g_mapConfiguredActionWeights.clear();
    tStressTestOptions_SetupOptions();
    tStressTestInitActions();
}

// The bulk export's folders back at their defaults, which a declaration
// does not restore once a value is stored.
inline void tResetBulkExportFolders()
{
    tBulkExportDeclareSettings();
    const std::wstring sBase = tGetUserDocumentsFolder() + L"/wqTest/";
    tGetOptions()->SetString(L"/InternalTests/BulkExport", L"InFolder", sBase + L"FILES/");
    tGetOptions()->SetString(L"/InternalTests/BulkExport", L"OutFolder", sBase + L"OUT/");
}

inline int tCount(const std::string& sText, const std::string& sPart)
{
    int n = 0;
    for (size_t i = sText.find(sPart); i != std::string::npos; i = sText.find(sPart, i + 1))
        ++n;
    return n;
}
}
