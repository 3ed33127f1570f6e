#include "services/vkFrameFace.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkAppContext.h"
#include "services/vkTerminationSignal.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <chrono>
#include <thread>

namespace
{
tiFrameFace* s_pFrameFace = nullptr;
}

int32_t g_nNoUserInteraction = 0;
bool g_bLoadAllInProgress = false;
bool g_bLowPowerMode = false;

tiFrameFace* tFrameFace()
{
    return s_pFrameFace;
}

void tSetFrameFace(tiFrameFace* pFace)
{
    s_pFrameFace = pFace;
}

wxWindow* tFrameParent()
{
    return s_pFrameFace ? s_pFrameFace->GetFrame() : nullptr;
}

tiFrameFace* tFrameFaceFor(const char* sCall)
{
    if (!s_pFrameFace)
        vkLog(L"%S: no receiver yet, nothing done", sCall);
    return s_pFrameFace;
}

bool tNoUserInteraction()
{
    return g_nNoUserInteraction > 0 || g_App.GetNoUserInteraction();
}

void tPostUICommand(int nID)
{
    tiFrameFace* pFace = tFrameFace();
    if (!pFace)
        return;
    wxFrame* pFrame = pFace->GetFrame();
    wxCommandEvent event(wxEVT_MENU, nID);
    event.SetEventObject(pFrame);
    pFrame->GetEventHandler()->AddPendingEvent(event);
}

void tClampWindowPosition(wxWindow* pWindow)
{
    if (!pWindow)
        return;
    wxPoint pos = pWindow->GetPosition();
    wxPoint clamped(pos.x < 1 ? 1 : pos.x, pos.y < 1 ? 1 : pos.y);
    if (clamped != pos)
        pWindow->Move(clamped);
}

void tToggleLowPowerMode()
{
    tcDebugInfo scope("tToggleLowPowerMode");
    vkLog(L"tToggleLowPowerMode");
    g_bLowPowerMode = !g_bLowPowerMode;
    if (tiFrameFace* pFace = tFrameFace())
        pFace->ApplyPowerMode();
}

int tOpenLocalisationEditor(int bNew)
{
    tiFrameFace* pFace = tFrameFace();
    return pFace ? pFace->OpenLocalisationEditor(bNew) : bNew;
}

void tFakeIdleProcessMessageLoop(int nMs)
{
    tcDebugInfo debug("tFakeIdleProcessMessageLoop");
    tiFrameFace* pFace = tFrameFace();
    if (!pFace || nMs == 0)
        return;
    for (unsigned n = 0; n < static_cast<unsigned>(nMs); n += 10)
    {
        // The program is asked to end: the script goes on to its end, and
        // the close waits for that.
        if (tTerminationRequested())
        {
            vkLog(L"tFakeIdleProcessMessageLoop: ended early, the program is asked to end");
            return;
        }
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        // A whole round even when a signal (a child process ending) cuts
        // the sleep short.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A handler run above may have closed the frame.
        pFace = tFrameFace();
        if (!pFace)
            return;
        wxSafeYield(pFace->GetFrame(), false);
        pFace = tFrameFace();
        if (!pFace)
            return;
        wxIdleEvent idle;
        idle.RequestMore(false);
        pFace->GetFrame()->SendIdleEvents(idle);
    }
}
