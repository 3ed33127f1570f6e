#include "selftest/vkStressTestSystem.h"
#include "services/vkServiceHooks.h"
#include "selftest/vkSelfTestActions.h"
#include "selftest/vkSelfTestTools.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "lua/vkLuaAppBindings.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkStdRegex.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "settings/vkOptions.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameFace.h"
#include "services/vkAssertReports.h"
#include "tree/vkStressTestStack.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <new>

bool g_bStressTestsEnabled = false;
std::atomic<bool> g_bStressTestsRunning{false};
std::atomic<int> g_nStressTestPause{0};
int g_nStressTestRuns = 0;
tcStopWatch g_StressTestRunTime;
int64_t g_nStressTestTicks = 0;
std::string g_sLastMonkeyAction;
int g_nLastMonkeyAction = -1;
int g_nStressTestWaitMs = -1;
wxStopWatch g_StressTestWaitWatch;
int g_nStressTestSpeedPercent = 100;
wxString g_sMonkeyUsername = L"Admin";
wxString g_sMonkeyPassword;
wxString g_sMonkeyDatasource;
std::wstring g_sStressTestExportPath;
std::vector<std::thread> g_aStressTestThreads;
std::vector<tsStressTestAction> g_aActions;
std::vector<tsStressTestAction> g_aMenuCommandActions;
std::vector<tsProgrammedAction> g_aProgrammedActions;
tcMonkey g_Monkey;
bool g_bInStressTestTick = false;
std::map<int, int> g_mapConfiguredActionWeights;

void tcMonkey::Init()
{
    static const wchar_t* const s_asFixed[] = {
        L"STATS_LUA", L"STATS_DOC_MEMORY_USAGE", L"STATS_DOC_FONTS", L"STATS_CHILDPARENT",
        L"STATS_FIELD_DISTRIBUTION", L"STATS_ENTITIES", L"STATS_RULER_TOOL", L"SEARCH_AS_FILTER_HIDE",
        L"SEARCH_AS_FILTER", L"SEARCH_TAG_ALL", L"SEARCH_UNTAG_ALL", L"SEARCH_SHOW_FIELDS",
        L"COMMAND/layout/toggle_columns_mode", L"COMMAND/preview_area/toggle_multiple_style_sets_columns_view",
        L"COMMAND/preview_area/ToggleDuplicateFinder", L"COMMAND/preview_area/config_menu",
        L"COMMAND/preview_area/ShowDocumentInfo", L"COMMAND/preview_area/print"};
    m_asCommands.clear();
    for (const wchar_t* s : s_asFixed)
        m_asCommands.push_back(s);
    for (int i = 0; i <= 26; ++i)
        m_asCommands.push_back(tStrFormat(L"FILTER_PARSEERRORTYPE:%d", i));
    m_nMaxAttrLen = 1000000;
}

namespace
{
std::wstring tTrimmed(std::wstring s)
{
    tStrTrim(s);
    return s;
}

std::wstring tLower(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// A whole decimal number (optional sign); false for anything else.
bool tParseInt(const std::wstring& s, long long& nOut)
{
    if (s.empty())
        return false;
    size_t i = (s[0] == L'-' || s[0] == L'+') ? 1 : 0;
    if (i == s.size())
        return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < L'0' || s[k] > L'9')
            return false;
    if (s.size() - i > 18)
        return false;
    nOut = std::stoll(s);
    return true;
}

void tApplyActionWeight(const std::wstring& sValue)
{
    const size_t nComma = sValue.find(L',');
    if (nComma == std::wstring::npos)
        return;
    const std::wstring sAction = sValue.substr(0, nComma);
    const std::wstring sWeight = sValue.substr(nComma + 1);
    int nId = -1;
    static const std::wregex s_reDigits(L"[1-9][0-9]*");
    if (std::regex_search(sAction, s_reDigits))
    {
        long long n = 0;
        if (!tParseInt(sAction, n))
            return;
        nId = static_cast<int>(n);
    }
    else
        nId = tStressTestFindAction(sAction);
    long long nWeight = 0;
    if (nId < 0 || !tParseInt(sWeight, nWeight))
        return;
    if (nWeight < 0)
        nWeight = 0;
    for (tsStressTestAction& a : g_aActions)
        if (a.id == nId)
        {
            a.weight = static_cast<int>(std::min<long long>(nWeight, 1000000000LL));
            g_mapConfiguredActionWeights[nId] = a.weight;
            return;
        }
}

std::wstring tRunTimeParts(uint64_t nMs, const wchar_t* sFormat)
{
    return tStrFormat(sFormat, static_cast<int>(nMs / 86400000ULL), static_cast<int>(nMs / 3600000ULL % 24),
                      static_cast<int>(nMs / 60000ULL % 60), static_cast<int>(nMs / 1000ULL % 60));
}

void tWriteFuncLog(const char* sName)
{
    tcLog::LogStr(sName, true);
    if (tcImprovementProgram* p = tGetUsageLog())
        p->Log((std::string("func,") + sName).c_str());
}
}

bool tStressTestApplyConfigLine(const std::wstring& sLine)
{
    if (sLine.empty() || sLine[0] == L'#')
        return false;
    const size_t nEq = sLine.find(L'=');
    if (nEq == std::wstring::npos)
        return false;
    const std::wstring sKey = tTrimmed(sLine.substr(0, nEq));
    const std::wstring sValue = tTrimmed(sLine.substr(nEq + 1));
    const std::wstring sKeyL = tLower(sKey);
    const bool bPassword = sKeyL == L"pass" || sKeyL == L"password";
    // The password never reaches the log.
    if (bPassword)
        vkLog(L"MONKEY CONFIG: %s=", sKey.c_str());
    else
        vkLog(L"MONKEY CONFIG: %s=%s", sKey.c_str(), sValue.c_str());
    long long n = 0;
    if (sKeyL == L"user" || sKeyL == L"username")
        g_sMonkeyUsername = sValue;
    else if (bPassword)
        g_sMonkeyPassword = sValue;
    else if (sKeyL == L"datasource")
        g_sMonkeyDatasource = sValue;
    else if (sKeyL == L"speedpercent")
    {
        if (tParseInt(sValue, n) && n >= 0 && n <= 100)
            g_nStressTestSpeedPercent = static_cast<int>(n);
    }
    else if (sKeyL == L"srand")
    {
        if (tParseInt(sValue, n))
        {
            vkLog(L"InitStressTestSystem: Random Seed OVERRIDE: %d", static_cast<int>(n));
            std::srand(static_cast<unsigned>(n));
        }
    }
    else if (sKeyL == L"actionweight")
        tApplyActionWeight(sValue);
    return true;
}

void InitStressTestSystem(const std::wstring& sConfigPath, bool bForce)
{
    tcDebugInfo di("InitStressTestSystem");
    const int nSeed = static_cast<int>(wxGetLocalTimeMillis().GetValue());
    vkLog(L"InitStressTestSystem: Random Seed Used: %d", nSeed);
    std::srand(static_cast<unsigned>(nSeed));
    g_Monkey.Init();
    tStressTestInitActions();
    const bool bExists = !sConfigPath.empty() && wxFileExists(sConfigPath);
    if (!bForce && !bExists)
        return;
    std::vector<std::wstring> asLines;
    const bool bOpened =
        bExists && tForEachTextFileLine(wxString(sConfigPath), static_cast<teEncoding>(g_nEncoding),
                                        [&asLines](const std::wstring& sLine) {
                                            asLines.push_back(sLine);
                                            return true;
                                        });
    if (!bOpened && !bForce)
    {
        vkLog(L"StressTests[%s] Error opening file", sConfigPath.c_str());
        return;
    }
    g_bStressTestsEnabled = true;
    vkLog(L"StressTests[%s] Enabling", sConfigPath.c_str());
    if (!bOpened)
        return;
    vkLog(L"StressTests[%s] Opened config file", sConfigPath.c_str());
    for (const std::wstring& sLine : asLines)
        tStressTestApplyConfigLine(sLine);
}

namespace
{
bool s_bNoUserInteractionBeforeRun = false;
}

void tStressTestsStart()
{
    tWriteFuncLog("tStressTestsStart");
    if (!g_bStressTestsEnabled || g_bStressTestsRunning)
        return;
    s_bNoUserInteractionBeforeRun = g_App.GetNoUserInteraction();
    g_App.SetNoUserInteraction(true);
    g_bStressTestsRunning = true;
    ++g_nStressTestRuns;
    g_StressTestRunTime.Resume();
    if (g_nStressTestWaitMs > 0)
    {
        g_nStressTestWaitMs = -1;
        g_StressTestWaitWatch.Pause();
    }
    wxString sDocs = wxStandardPaths::Get().GetDocumentsDir();
    if (sDocs.empty())
        sDocs = wxGetHomeDir();
    wxFileName dir(sDocs, wxEmptyString);
    dir.AppendDir(L"_wqStressTestExport_");
    if (!dir.DirExists())
        wxFileName::Mkdir(dir.GetPath(), 0700, wxPATH_MKDIR_FULL);
    g_sStressTestExportPath = dir.DirExists() ? dir.GetPath(wxPATH_GET_SEPARATOR).ToStdWstring() : std::wstring();
    tStressTestOptions_SetupOptions();
    tStressTestOptions_Apply();
    if (tGetOptions()->GetBool(L"/StressTest", L"SuppressWxWidgetsAssertions", false))
        wxSetAssertHandler(nullptr);
    if (tiFrameFace* pFrame = tFrameFace())
    {
        pFrame->GetFrame()->Refresh();
        // The frame timer's ticks drive the run; it may be asleep.
        pFrame->UpdateTimers();
    }
    ThreadsStart(tStressTestWorkerCount());
}

void tStressTestsStop()
{
    tWriteFuncLog("tStressTestsStop");
    if (!g_bStressTestsEnabled || !g_bStressTestsRunning)
        return;
    g_bStressTestsRunning = false;
    ThreadsStop();
    const std::wstring sRule = L"|" + std::wstring(35, L'-');
    vkLog(L"%s", sRule.c_str());
    const std::wstring sSummary = tStrFormat(L"NUMTICKS=%d", static_cast<int>(g_nStressTestTicks)) +
                                  tStressTestFormatRunTime(g_StressTestRunTime.GetTime(), true);
    vkLog(L"|%s", sSummary.c_str());
    vkLog(L"%s", sRule.c_str());
    while (!g_StackModalSubStressTests.empty())
    {
        tcStressTest* p = g_StackModalSubStressTests.back();
        g_StackModalSubStressTests.pop_back();
        delete p;
    }
    if (!g_App.bInFatalError && !g_App.bInAssert)
    {
        tcOptions* pOptions = tGetOptions();
        pOptions->SetStringW(L"/UserInterface/Section", L"PreviewWidth", L"0.55");
        pOptions->SetStringW(L"/UserInterface/Section", L"EditPanelsHeight", L"0.6");
        pOptions->SetStringW(L"/UserInterface/Section", L"SidePanelWidth", L"140");
        if (tiFrameFace* pFrame = tFrameFace())
        {
            if (pFrame->GetFrame()->IsIconized())
                pFrame->GetFrame()->Iconize(false);
            pFrame->GetFrame()->Refresh();
        }
    }
    // A program started without user interaction stays so: its close
    // must not wait for an answer nobody gives.
    g_App.SetNoUserInteraction(s_bNoUserInteractionBeforeRun);
    g_StressTestRunTime.Pause();
    if (g_nStressTestWaitMs > 0)
    {
        g_nStressTestWaitMs = -1;
        g_StressTestWaitWatch.Pause();
    }
}

std::wstring tStressTestFormatRunTime(uint64_t nMs, bool bSummary)
{
    return tRunTimeParts(nMs, bSummary ? L" RUNTIME %dd %02d:%02d:%02d" : L" runtime %d %02d:%02d:%02d");
}

std::wstring tStressTestGetStatusLine()
{
    std::wstring s = tStrFormat(L"|%d", static_cast<int>(g_nStressTestTicks));
    s += tStressTestFormatRunTime(g_StressTestRunTime.GetTime(), false);
    if (tcDocument* pDoc = g_App.GetCurrentDoc())
    {
        int nEntries = 0;
        for (int i = 0; i < pDoc->GetNumSections(); ++i)
            if (tcNode* pSection = pDoc->GetSection(i))
                nEntries += static_cast<int>(pSection->GetNumChildren());
        s += tStrFormat(L"|entries=%d", nEntries);
    }
    tcProcessMemoryInfo mem;
    if (mem.GetMemUsageInfo())
        s += tStrFormat(L"|mem_MB=%d,%d", static_cast<int>(mem.m_uWorkingSetSize / 1048576ULL),
                        static_cast<int>(mem.m_uPeakWorkingSetSize / 1048576ULL));
    s += tStrFormat(L"|threads=%d", static_cast<int>(g_aStressTestThreads.size()));
    const wxString sTime = wxDateTime::Now().Format(L"%H:%M:%S").Left(5);
    s += L"|lastaction[" + sTime.ToStdWstring() + L"]" + tFromUTF8(g_sLastMonkeyAction);
    return s;
}

void tStressTests_AddProgrammedAction(unsigned int nAtMs, const wxString& sAction, const std::wstring& sArgument)
{
    vkLog(L"tStressTests_AddProgrammedAction(%d,%s,%s)", static_cast<int>(nAtMs), sAction.wc_str(),
          sArgument.c_str());
    const int nId = tStressTestFindAction(sAction);
    if (nId < 0)
    {
        vkLogError(L"Unknown action specified (%s)", sAction.wc_str());
        return;
    }
    auto it = std::upper_bound(g_aProgrammedActions.begin(), g_aProgrammedActions.end(), nAtMs,
                               [](unsigned int n, const tsProgrammedAction& a) { return n < a.atMs; });
    g_aProgrammedActions.insert(it, tsProgrammedAction{nId, nAtMs, sArgument});
}

void tQueueScriptedActions()
{
    g_aProgrammedActions.clear();
    for (int nId : {11, 13, 11, 13, 11, 13, 13, 11})
        g_aProgrammedActions.push_back(tsProgrammedAction{nId, 0, wxString()});
}

unsigned int tStressTestWorkerCount()
{
    const wxString s = tGetOptions()->GetValue(L"/StressTest", L"Workers", L"-1");
    long n = -1;
    if (!s.ToLong(&n) || n < 0)
        return std::thread::hardware_concurrency();
    return static_cast<unsigned int>(std::min<long>(n, 256));
}

void ThreadsStart(unsigned int n)
{
    tcLog::LogStr("ThreadsStart", true);
    for (unsigned int i = 0; i < n; ++i)
    {
        tcLog::LogStr("StressTests:Start thread", true);
        g_aStressTestThreads.emplace_back(tStressTestWorker, static_cast<int>(i));
    }
    tcLog::LogStr("Thread start DONE", true);
}

void ThreadsStop()
{
    tcLog::LogStr("ThreadsStop", true);
    for (std::thread& t : g_aStressTestThreads)
    {
        tcLog::LogStr("Thread join", true);
        if (t.joinable())
            t.join();
    }
    g_aStressTestThreads.clear();
    tcLog::LogStr("Thread stop DONE", true);
}

void tInstallStressTestSystem()
{
    tsStressTestHooks& h = tServiceHooks().StressTests;
    h.fRunning = [] { return g_bStressTestsRunning.load(); };
    h.fStop = [] { tStressTestsStop(); };
    h.fEnabled = [] { return g_bStressTestsEnabled; };
    h.fRunCount = [] { return g_nStressTestRuns; };
    h.fPause = [](int nDelta) { g_nStressTestPause += nDelta; };
    h.fLogon = [](std::wstring& sUser, std::wstring& sPassword) {
        sUser = g_sMonkeyUsername.ToStdWstring();
        sPassword = g_sMonkeyPassword.ToStdWstring();
    };
    h.fStart = [] { tStressTestsStart(); };
    h.fAddAction = [](unsigned int nAtMs, const std::wstring& sAction, const std::wstring& sArgument) {
        tStressTests_AddProgrammedAction(nAtMs, wxString(sAction), sArgument);
        return true;
    };
    tInstallSelfTestEditActions();
}
