/*
 * Decides at each timer call whether the stress tester acts, and runs at most one action with its
 * checks. StressTestTickWith takes the clock, the random draws and the effects from a
 * tiStressTestTickEnv, whose default methods here use the real program. Past the first guard a
 * tick runs the thread tests, then serves the top modal sub-tester, or a pending wait, or the main
 * action table, in that order. Progress between ticks is kept in the g_ globals, since
 * StressTestTick makes a new environment for each call.
 */
#include "selftest/vkStressTestSystem.h"

#include "foundation/vkDebug.h"
#include "foundation/vkFile.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "settings/vkOptions.h"
#include "preview/vkHtmlProvider.h"
#include "services/vkFrameFace.h"
#include "tree/vkStressTestStack.h"

#include <wx/datetime.h>
#include <wx/statusbr.h>

#include <cstdlib>

int tiStressTestTickEnv::Rand() { return std::rand(); }

int tiStressTestTickEnv::IdleMs()
{
    const wxDateTime now = wxDateTime::UNow();
    const wxDateTime& last = g_App.GetLastActivity();
    // Without two valid times the user counts as active just now.
    if (!now.IsValid() || !last.IsValid())
        return 0;
    return static_cast<int>((now - last).GetMilliseconds().GetValue());
}

uint64_t tiStressTestTickEnv::RunTimeMs() { return g_StressTestRunTime.GetTime(); }

long tiStressTestTickEnv::WaitElapsedMs() { return static_cast<long>(g_StressTestWaitWatch.TimeInMicro().GetValue() / 1000); }

// Runs the workers' own routines on the calling thread, so that they overlap with the worker
// threads.
void tiStressTestTickEnv::RunThreadTests(bool bLog)
{
    if (bLog)
        tStresstestThreadsafeness_Log(4);
    tStresstestThreadsafeness_StrHelpers(50);
    tStresstestThreadsafeness_Stream(50);
}

tcDocument* tiStressTestTickEnv::CurrentDoc() { return g_App.GetCurrentDoc(); }

void tiStressTestTickEnv::NoDocument()
{
    // Unsaved changes are dealt with first; when that does not succeed, nothing is opened or
    // created and a later tick may try again.
    tiFrameFace* pFrame = tFrameFace();
    if (!pFrame || !pFrame->TakeCareOfDirtyDocument())
        return;
    if (!g_sMonkeyDatasource.empty())
    {
        tcLog::LogStr(std::string("MONKEY:DO:LOAD_DOC"), true);
        tcDebugContext ctx(L"Monkey_Load");
        std::wstring sName = g_sMonkeyDatasource.ToStdWstring();
        pFrame->OpenDocument(sName, true, true);
        tcLog::LogStr(std::string("MONKEY:LOAD_DOC:DONE"), true);
    }
    else
    {
        tcLog::LogStr(std::string("MONKEY:DO:NEW_DOC"), true);
        tcDebugContext ctx(L"Monkey_New");
        pFrame->DoFileNew();
        tcLog::LogStr(std::string("MONKEY:NEW_DOC:DONE"), true);
    }
}

void tiStressTestTickEnv::Perform(int nId) { tStressTestPerformAction(nId); }

void tiStressTestTickEnv::Checks(tcDocument* pDoc)
{
    if (tGetOptions()->GetBool(L"/StressTest/Checks", L"RefCacheChecks", true))
        DoRefCacheConsistencyChecks(pDoc, true);
    DoCheckoutChecks(pDoc, g_App.GetCurrentIO());
}

void tiStressTestTickEnv::ShowStatus(const std::string& sText)
{
    tiFrameFace* pFrame = tFrameFace();
    if (pFrame && pFrame->GetFrame()->GetStatusBar())
        pFrame->GetFrame()->GetStatusBar()->SetStatusText(wxString::FromUTF8(sText.c_str()), 0);
}

bool tiStressTestTickEnv::ScriptRunning() { return tHTMLScriptRunning(); }

int tStressTestPickAction(const std::vector<tsStressTestAction>& aActions, tiStressTestTickEnv& env)
{
    long long nTotal = 0;
    for (const tsStressTestAction& a : aActions)
        if (a.weight > 0 && !a.disabled)
            nTotal += a.weight;
    // Nothing to draw from: no division by zero, no action.
    if (nTotal <= 0)
        return -1;
    // The cast to unsigned keeps the remainder from going negative, and the 1 added puts r in 1 to
    // nTotal. With two enabled weights 2 and 3, a draw of r = 4 passes the first record, becomes 2
    // and picks the second.
    long long r = static_cast<long long>(static_cast<unsigned>(env.Rand())) % nTotal + 1;
    for (const tsStressTestAction& a : aActions)
    {
        if (a.weight <= 0)
        {
            r -= a.weight;
            continue;
        }
        if (r <= a.weight && !a.disabled)
            return a.id;
        r -= a.weight;
    }
    // A draw that fell on trailing disabled records goes to the last enabled.
    for (auto it = aActions.rbegin(); it != aActions.rend(); ++it)
        if (it->weight > 0 && !it->disabled)
            return it->id;
    return -1;
}

namespace
{
// The pointer goes into g_aActions and is good only until that table changes; null for an id
// without a record.
const tsStressTestAction* tFindRecord(int nId)
{
    for (const tsStressTestAction& a : g_aActions)
        if (a.id == nId)
            return &a;
    return nullptr;
}
}

void StressTestTickWith(tiStressTestTickEnv& env)
{
    if (!g_bStressTestsRunning || g_nStressTestPause != 0 || g_aActions.empty() || env.ScriptRunning())
        return;
    tcDebugInfo diTick("StressTestTick");
    vkLog(L"StressTestTick[%d/%d][%d][threads=%d]", env.IdleMs(), g_nStressTestWaitMs,
          static_cast<int>(g_StackModalSubStressTests.size()), static_cast<int>(g_aStressTestThreads.size()));
    env.RunThreadTests(env.Rand() % 100 <= 9);

    // Comes before the busy test below on purpose: when an action opens a modal dialog, timer
    // ticks arrive while that action is still running, and they must reach the dialog's tester.
    if (!g_StackModalSubStressTests.empty())
    {
        ++g_nStressTestTicks;
        tcStressTest* pTop = g_StackModalSubStressTests.back();
        // A result of -1 means the tester has finished. pTop was read before the call, so the one
        // removed is the one that said so.
        if (pTop->Tick() == -1)
            tStressTestPop(pTop);
        return;
    }
    if (g_nStressTestWaitMs > 0)
    {
        // The tick that finds the wait over only clears it; actions resume with a later tick.
        if (env.WaitElapsedMs() >= g_nStressTestWaitMs)
        {
            g_nStressTestWaitMs = -1;
            g_StressTestWaitWatch.Pause();
        }
        return;
    }
    // Lives to the end of the function, so it covers the action and its checks.
    tcBackgroundProcessingLocker locker;
    // The draw is 0 to 99: a speed of 30 lets 30 of 100 values through, 100 lets every tick
    // through and 0 none.
    if (env.Rand() % 100 >= g_nStressTestSpeedPercent)
        return;
    // Stops a tick that arrives inside a running action from starting a second one.
    // g_nLastMonkeyAction still names the running action, because it is reset only at the end of
    // the outer tick.
    if (g_bInStressTestTick)
    {
        const tsStressTestAction* p = tFindRecord(g_nLastMonkeyAction);
        vkLog(L"MONKEYBUSY:%s", p ? p->name.wc_str() : L"? ERROR");
        return;
    }
    g_bInStressTestTick = true;
    tcDocument* pDoc = env.CurrentDoc();
    if (!pDoc)
    {
        tcLog::LogStr(std::string("MONKEY:NO_DOC"), true);
        if (env.Rand() % 10 <= 1)
            env.NoDocument();
    }
    else
    {
        int nId = tStressTestPickAction(g_aActions, env);
        wxString sArgument;
        // Only the front of the queue is looked at, one entry a tick, so an entry with a late time
        // holds back those behind it. A due entry replaces the random pick, even a pick of -1.
        if (!g_aProgrammedActions.empty() &&
            (g_aProgrammedActions.front().atMs == 0 || g_aProgrammedActions.front().atMs <= env.RunTimeMs()))
        {
            nId = g_aProgrammedActions.front().id;
            sArgument = g_aProgrammedActions.front().argument;
            g_aProgrammedActions.erase(g_aProgrammedActions.begin());
        }
        if (nId >= 0)
        {
            g_nLastMonkeyAction = nId;
            vkLogN(L"[%d]", nId);
            // Text for an id that has no record, for example "? ERROR [99]". Such a tick is still
            // counted and logged, but Perform then gets -1 instead of the id.
            std::string sText = "? ERROR" + tStrFormat8(" [%d]", nId);
            if (const tsStressTestAction* p = tFindRecord(nId))
                sText = tToUTF8(p->name.ToStdWstring());
            else
                g_nLastMonkeyAction = -1;
            ++g_nStressTestTicks;
            g_sLastMonkeyAction = sText;
            tcLog::LogStr("DO:" + sText, true);
            env.ShowStatus(sText);
            {
                tcDebugInfo diAction(sText.c_str());
                tcLog::LogStr(std::string("{"), true);
                vkLogIndentInc();
                env.Perform(g_nLastMonkeyAction);
                vkLogIndentDec();
                tcLog::LogStr(std::string("}"), true);
                // Asked for again because the action may have closed or replaced the document,
                // which would leave pDoc pointing at a deleted one.
                if (tcDocument* pAfter = env.CurrentDoc())
                    env.Checks(pAfter);
            }
        }
    }
    g_bInStressTestTick = false;
    g_nLastMonkeyAction = -1;
}

void StressTestTick()
{
    tiStressTestTickEnv env;
    StressTestTickWith(env);
}
