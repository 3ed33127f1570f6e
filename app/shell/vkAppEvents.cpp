#include "server/vkDocumentServer.h"
#include "server/vkServedDocument.h"
#include "shell/vkAppEvents.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "model/vkMainThreadQueue.h"
#include "model/vkNode.h"
#include "settings/vkOptions.h"
#include "scripting/vkLua.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkLuaExecute.h"
#include "services/vkSectionFace.h"
#include "shell/KelvoniLexApp.h"
#include "shell/KelvoniLexFrm.h"
#include "services/vkAssertReports.h"

#include <wx/evtloop.h>

#include <ctime>

namespace
{
const wchar_t kLuaPrefix[] = L"$LUA$:";
const size_t kLuaPrefixLength = 6;

// The context keeps the time to the second, and building it from the local
// time costs far more than the filter may spend per event; within the second
// already stored the stamp would not change.
void tStampActivity()
{
    const time_t tNow = std::time(nullptr);
    const wxDateTime& last = tApp()->GetLastActivity();
    if (last.IsValid() && last.GetTicks() == tNow)
        return;
    tApp()->SetLastActivity();
}
}

// Idle events from any source; nothing else goes through the table.
wxBEGIN_EVENT_TABLE(KelvoniLexApp, wxApp)
    EVT_IDLE(KelvoniLexApp::OnIdle)
wxEND_EVENT_TABLE()

int tAppFilterEvent(wxEvent& event)
{
    // Runs for every event of the program: a few comparisons and, for user
    // input, one time stamp.
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_KEY_DOWN)
    {
        tStampActivity();
        if (CFrameWindow* pFrame = tFrameWindow())
            pFrame->NoteUserActivity();
        const wxKeyEvent& key = static_cast<const wxKeyEvent&>(event);
        return tAppRunLuaKeyBinding(key.GetKeyCode(), key.ControlDown(), key.AltDown(), key.ShiftDown());
    }
    if (t == wxEVT_MOTION || t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN ||
        t == wxEVT_SET_FOCUS || t == wxEVT_KILL_FOCUS)
    {
        tStampActivity();
        // Typing and clicking change what the status bar shows; the frame
        // timer follows them closely for a while.
        if (t != wxEVT_MOTION && t != wxEVT_SET_FOCUS && t != wxEVT_KILL_FOCUS)
            if (CFrameWindow* pFrame = tFrameWindow())
                pFrame->NoteUserActivity();
        return -1;
    }
    // Events handled from within a long operation count as activity too,
    // but not those of the idle work's own yields (a poll that applies a
    // change): the user is still away, and the next poll is due as usual.
    const wxEventLoopBase* pLoop = wxEventLoopBase::GetActive();
    if (pLoop && pLoop->IsYielding() && tApp()->CanBackgroundProcess())
        tStampActivity();
    return -1;
}

int tAppRunLuaKeyBinding(int nKeyCode, bool bControl, bool bAlt, bool bShift)
{
    tcDebugInfo scope("AppFE");
    for (const tsKeyboardShortcut& k : g_Options.m_aShortcuts)
    {
        if (k.m_nKeyCode != nKeyCode || k.m_bControl != bControl || k.m_bAlt != bAlt || k.m_bShift != bShift)
            continue;
        // A binding that types text is the windows' business.
        if (k.m_sText.compare(0, kLuaPrefixLength, kLuaPrefix) != 0)
            continue;
        const std::wstring sScript = k.m_sText.substr(k.m_sText.find(L':') + 1);
        vkLog(L"$LUA$ Script");
        if (!sScript.empty())
        {
            // The script's edits of a served document are one edit; its
            // lock comes before the Lua state's, as on request threads.
            tcServedEditLock edit(tApp() ? tApp()->GetCurrentDoc() : nullptr, true);
            // Held across the run so that scripts on other threads never see
            // this key's current objects.
            tcLuaLock lock(tLuaMutex());
            gCurrentNode = nullptr;
            gCurrentEntry = nullptr;
            CFrameWindow* pFrame = tFrameWindow();
            if (tiSectionFace* pSection = pFrame ? pFrame->GetSelectedSectionFace() : nullptr)
            {
                gCurrentEntry = pSection->GetSelectedEntry();
                gCurrentNode = pSection->GetSelectedNode() ? pSection->GetSelectedNode()
                                                           : static_cast<tcNode*>(pSection->GetSelectedEntry());
            }
            {
                tcDebugInfo run("LuaKey");
                wxString sError;
                tLuaExecuteScriptFromString(sScript, sError, "main", 0);
            }
            gCurrentEntry = nullptr;
            gCurrentNode = nullptr;
        }
        return 1;
    }
    return -1;
}

bool tAppIdle()
{
    const bool bMore = tRunMainThreadCalls();
    // One corpus-link call per idle pass, in arrival order.
    return tServerUpdateTest() || bMore;
}

void tAppRecordOpenFileRequest(std::wstring& sPending, const wxString& sPath)
{
    tcDebugInfo scope("AppMacOpenFile");
    vkLog(L"MacOpenFile: %s", sPath.wc_str());
    sPending = sPath.ToStdWstring();
}

int KelvoniLexApp::FilterEvent(wxEvent& event) { return tAppFilterEvent(event); }

void KelvoniLexApp::OnIdle(wxIdleEvent& event)
{
    tcDebugInfo scope("i");
    // More idle time only while calls wait; queuing one wakes the loop, so
    // an idle program sleeps.
    if (tAppIdle())
        event.RequestMore();
    event.Skip();
}

void KelvoniLexApp::OnFatalException() { tReportFatalException(); }

void KelvoniLexApp::OnUnhandledException()
{
    tLogExceptionThatEndsTheProgram(L"an exception out of the event loop", std::current_exception());
}

void KelvoniLexApp::MacOpenFile(const wxString& sPath) { tAppRecordOpenFileRequest(m_sPendingOpenFile, sPath); }
