// The random-action stress tester of the whole program ("the monkeys"): its
// process-wide state, configuration file, action tables and settings, the
// tick that the frame's general timer calls, the worker threads and the
// consistency checks run after each action. GUI thread unless said.
#pragma once

#include "foundation/vkProgressDialog.h"
#include "gui/vkStressTestControls.h"

#include <wx/stopwatch.h>
#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

class CSection;
class tcDocument;
class tcIO;
class tcNode;
class wxMenu;
class wxMenuBase;

// One record of the action table or of the menu-command list.
struct tsStressTestAction
{
    int id = 0;
    wxString name;
    int weight = 0;
    bool disabled = false;
};

// An action queued for a moment of the run (ms of run time; 0: at once).
struct tsProgrammedAction
{
    int id = 0;
    unsigned int atMs = 0;
    wxString argument;
};

// The application tester; its work is done by StressTestTick.
class tcMonkey : public tcStressTest
{
public:
    tcMonkey() = default;
    int Tick() override { return 0; }
    // Fills the section link commands the tester may send.
    void Init();

    int m_nMaxAttrLen = 1000000;
    std::vector<std::wstring> m_asCommands;
};

extern bool g_bStressTestsEnabled;
extern std::atomic<bool> g_bStressTestsRunning;
extern std::atomic<int> g_nStressTestPause;
extern int g_nStressTestRuns;
extern tcStopWatch g_StressTestRunTime;
extern int64_t g_nStressTestTicks;
extern std::string g_sLastMonkeyAction;
extern int g_nLastMonkeyAction;
extern int g_nStressTestWaitMs;
extern wxStopWatch g_StressTestWaitWatch;
extern int g_nStressTestSpeedPercent;
extern wxString g_sMonkeyUsername;
extern wxString g_sMonkeyPassword;
extern wxString g_sMonkeyDatasource;
extern std::wstring g_sStressTestExportPath;
extern std::vector<std::thread> g_aStressTestThreads;
extern std::vector<tsStressTestAction> g_aActions;
extern std::vector<tsStressTestAction> g_aMenuCommandActions;
extern std::vector<tsProgrammedAction> g_aProgrammedActions;
extern tcMonkey g_Monkey;
extern bool g_bInStressTestTick;
// The weights that actionweight lines set, by id; every rebuild of the
// tables applies them again, so that a configured run keeps its mix.
extern std::map<int, int> g_mapConfiguredActionWeights;

// Lifecycle ------------------------------------------------------------------

// Seeds rand from the clock, builds the tables and, when the file opens (or
// bForce), enables the mode and applies its lines.
void InitStressTestSystem(const std::wstring& sConfigPath, bool bForce);
// Applies one configuration line; false when the line is not used (a
// comment, no "=", empty).
bool tStressTestApplyConfigLine(const std::wstring& sLine);
void tStressTestsStart();
void tStressTestsStop();
std::wstring tStressTestGetStatusLine();
// The stop summary's run-time text " RUNTIME %dd %02d:%02d:%02d" parts.
std::wstring tStressTestFormatRunTime(uint64_t nMs, bool bSummary);
void tStressTests_AddProgrammedAction(unsigned int nAtMs, const wxString& sAction, const std::wstring& sArgument);
void tQueueScriptedActions();
// Starts n workers; n comes from the Workers setting (-1: hardware threads).
void ThreadsStart(unsigned int n);
void ThreadsStop();
// The number of workers a run starts: /StressTest Workers, a negative value
// meaning one per hardware thread.
unsigned int tStressTestWorkerCount();
// Fills the shell's and the scripting API's hooks with this system.
void tInstallStressTestSystem();

// Action tables and settings ------------------------------------------------

void tStressTestInitActions();
int tStressTestFindAction(const wxString& sName);
void tActionEnable(int nId, bool bEnable);
void tStressTestOptions_SetupOptions();
void tStressTestOptions_Apply();
// The Tools-menu entry "Million-monkey settings dialog".
void tStressTestOptions();
// What tStressTestOptions shows; the caller runs it modally (tests use it).
class wxDialog;
wxDialog* tStressTestCreateOptionsDialog();
// MaxAttrLen as applied: at least 100, at most 1000000000, compared unsigned.
int tStressTestClampMaxAttrLen(unsigned int nValue);

// Tick -------------------------------------------------------------------------

// What the tick asks of the world, so that tests can replace the clock, the
// random draws and what an action does.
class tiStressTestTickEnv
{
public:
    virtual ~tiStressTestTickEnv() = default;
    virtual int Rand();
    // Milliseconds between now and the last user activity.
    virtual int IdleMs();
    virtual uint64_t RunTimeMs();
    virtual long WaitElapsedMs();
    virtual void RunThreadTests(bool bLog);
    virtual tcDocument* CurrentDoc();
    // The open-or-create step when no document is open.
    virtual void NoDocument();
    virtual void Perform(int nId);
    virtual void Checks(tcDocument* pDoc);
    virtual void ShowStatus(const std::string& sText);
    // A page script turns the event loop until it ends; a tick inside it
    // would act under the feet of the code that runs the script.
    virtual bool ScriptRunning();
};
// The weighted draw of the tick over enabled records of positive weight; -1
// when the total is 0 (nothing is drawn then).
int tStressTestPickAction(const std::vector<tsStressTestAction>& aActions, tiStressTestTickEnv& env);
void StressTestTickWith(tiStressTestTickEnv& env);
void StressTestTick();

// Actions ------------------------------------------------------------------------

CSection* GetSectionWindowForAction();
void GetMenuCommandActions(wxMenuBase* pMenu, std::vector<tsStressTestAction>& aRecords);
// Performs the action of the id (0 to 78; others do nothing).
void tStressTestPerformAction(int nId);


// The section tester.
class tcMonkeySection : public tcStressTestGenericActionList
{
public:
    tcMonkeySection(tcDocument* pDoc, CSection* pWindow);
    void Init();
    void DoMonkeySectionAction(unsigned int nId);
    void NewEntry();
    void NewEntryComplex();
    void DeleteMulti();

    tcDocument* m_pDoc;
    CSection* m_pWindow;

private:
    bool Guard(const char* sName);
    bool BelowEntryLimit();
};

// Thread tests ------------------------------------------------------------------

// Appends random text, then cuts the text to nMaxLen characters.
void tMonkeyRandomText(std::wstring& sText, unsigned int nMaxLen);
void tStresstestThreadsafeness_Log(int nIterations);
void tStresstestThreadsafeness_StrHelpers(int nIterations);
void tStresstestThreadsafeness_Stream(int nIterations);
void tStresstestThreadsafeness_Enc(int nIterations);
void tStressTestWorker(int nIndex);
// The longest test text the routines make (the formatting buffers hold it).
inline constexpr unsigned int g_nStressTestTextMax = 500000;
inline constexpr unsigned int g_nStressTestEncTextMax = 20000000;

// Checks ---------------------------------------------------------------------------

void DoRefCacheConsistencyChecks(tcDocument* pDoc, bool bRebuildFirst);
// The quadratic form of the per-reference target test (each target looked
// up with FindIndex among the section's children); the same findings. Kept
// for the benchmark's comparison.
int tRefTargetCheckByFindIndex(tcNode* pSection);
// The per-reference target test of a section; the number of failures.
int tRefTargetCheck(tcNode* pSection);
void DoCheckoutChecks(tcDocument* pDoc, tcIO* pIO);
void tStressTestPop(tcStressTest* pTester);
