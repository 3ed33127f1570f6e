// Shared by the self-test tests: the stress tester's state put back to its
// start, and the log of a piece of code.
#pragma once

#include "vkCaptureStdout.h"

#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "selftest/vkSelfTestTools.h"
#include "selftest/vkStressTestSystem.h"
#include "tree/vkStressTestStack.h"

#include "vkTestSupport.h"

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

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

// One run of the real program in stress-test mode on a copy of the sample
// termbase, under a temporary HOME, without workers: only the weighted
// actions draw, and the Lua script programs the rest.
struct tsStressRun
{
    bool bSample = false; // false: the build made no sample termbase
    int nExit = -1;
    std::string sHome, sLog, sOut;
};

// One line of a run's script: the action when the run has lasted nAtMs.
// The time is scaled as the tests' deadlines are, so that a sanitized
// program, several times slower, draws about as many actions before it.
inline std::string tProgrammedAction(int nAtMs, const char* sAction)
{
    return "tStressTests_AddProgrammedAction(" + std::to_string(qtest::ScaledMs(nAtMs)) + ", \"" + sAction +
           "\", \"\")\n";
}

inline tsStressRun tRunStressProgram(const char* sFolder, const std::string& sConfigHead,
                                     const std::vector<std::string>& asWeights, const std::string& sScript)
{
    tsStressRun r;
    const std::string sSample = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
    if (qtest::ReadFile(sSample).empty())
        return r;
    r.bSample = true;
    r.sHome = qtest::MakeTempDir(sFolder);
    const std::string sDoc = r.sHome + "/glossary.wqdict";
    qtest::WriteFile(sDoc, qtest::ReadFile(sSample));
    std::string sConfig = sConfigHead;
    for (int nId = 0; nId <= 78; ++nId)
        sConfig += "actionweight=" + std::to_string(nId) + ",0\n";
    // Action part "0" is read as a name; id 0 is switched off by name.
    sConfig += "actionweight=LOADALL,0\n";
    for (const std::string& s : asWeights)
        sConfig += "actionweight=" + s + "\n";
    qtest::WriteFile(r.sHome + "/Monkey.txt", sConfig);
    std::system(("mkdir -p '" + r.sHome + "/config'").c_str());
    qtest::WriteFile(r.sHome + "/config/wqTerm.conf", "[StressTest]\nWorkers=0\n");
    qtest::WriteFile(r.sHome + "/close.lua", sScript);
    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    const std::string sCmd = "cd '" + r.sHome + "' && env HOME='" + r.sHome + "' XDG_STATE_HOME='" + r.sHome +
                             "/state' XDG_CONFIG_HOME='" + r.sHome + "/config' XDG_DATA_HOME='" + r.sHome +
                             "/data' timeout " + std::to_string(qtest::BoundMs(240000) / 1000) + " bash '" + sWithXvfb + "' '" + std::string(QUARN_BIN_DIR) +
                             "/wqTerm' --nouserinteraction --stresstestenable 1 --stressteststart 1 "
                             "--stresstestconfig '" + r.sHome + "/Monkey.txt' --runluascript '" + r.sHome +
                             "/close.lua' '" + sDoc + "' > '" + r.sHome + "/stdout.txt' 2>&1";
    const int nStatus = std::system(sCmd.c_str());
    r.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    r.sLog = qtest::ReadFile(r.sHome + "/state/wqTerm/wqTerm.log");
    r.sOut = qtest::ReadFile(r.sHome + "/stdout.txt");
    return r;
}

inline int tCount(const std::string& sText, const std::string& sPart)
{
    int n = 0;
    for (size_t i = sText.find(sPart); i != std::string::npos; i = sText.find(sPart, i + 1))
        ++n;
    return n;
}
}
