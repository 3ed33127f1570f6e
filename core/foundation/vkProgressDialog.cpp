#include "foundation/vkProgressDialog.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLibraryWindows.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkThreads.h"

#include <wx/string.h>

#include <algorithm>
#include <atomic>
#include <chrono>

tcPowerStatus g_PowerStatus;

namespace
{
int64_t tSteadyMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::atomic<tcStopWatch::tfClock> g_fClock{&tSteadyMillis};

// Opens the dialog unless one is open already, which is the caller's fault:
// reported, and the old dialog is closed rather than leaked or kept.
void tBeginProgress(tcStopWatch& watch, std::unique_ptr<tcProgressWindow>& pWindow, teProgressLook eLook,
                    const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags,
                    int nLine)
{
    if (!tcThreads::IsMainThread())
        return;
    watch.Reset();
    watch.Resume();
    if (pWindow && !pWindow->IsAlive())
        pWindow.reset();
    if (tSoftAssert(pWindow == nullptr, "vkProgressDialog", nLine, "m_pProgress==NULL"))
        pWindow.reset();
    if (!tPromptMayShowProgress())
        return;
    pWindow.reset(tGetLibraryWindows().pfnOpenProgress(eLook, sTitle, sMessage, uRange, uFlags));
}

// A dialog that the toolkit destroyed with its parent window (which may go
// away while an operation runs) is forgotten, never touched again.
bool tUpdateProgress(std::unique_ptr<tcProgressWindow>& pWindow, unsigned uValue, const wxString& sMessage)
{
    if (pWindow && !pWindow->IsAlive())
        pWindow.reset();
    return !pWindow || pWindow->Update(uValue, sMessage);
}
}

void tcStopWatch::SetClock(tfClock fClock) { g_fClock = fClock ? fClock : &tSteadyMillis; }
int64_t tcStopWatch::Now() { return g_fClock.load()(); }

void tcStopWatch::Reset()
{
    m_uTotal = 0;
    m_nStart = 0;
    m_nStop = 0;
    m_bStopped = true;
}

void tcStopWatch::Resume()
{
    if (!m_bStopped)
        return;
    m_nStart = Now();
    m_bStopped = false;
}

void tcStopWatch::Pause()
{
    if (m_bStopped)
        return;
    m_nStop = Now();
    m_bStopped = true;
    if (m_nStop > m_nStart)
        m_uTotal += uint64_t(m_nStop - m_nStart);
}

uint64_t tcStopWatch::GetTime() const
{
    if (m_bStopped)
        return m_uTotal;
    int64_t nNow = Now();
    return m_uTotal + uint64_t(nNow > m_nStart ? nNow - m_nStart : 0);
}

int64_t tcStopWatch::GetTimeLastSession() const
{
    if (m_bStopped)
        return m_nStop - m_nStart;
    int64_t nNow = Now();
    return nNow > m_nStart ? nNow - m_nStart : 0;
}

void tcProgress::Init(const std::wstring&, const std::wstring&, unsigned, unsigned)
{
    m_UpdateWatch.Reset();
    m_UpdateWatch.Resume();
}

bool tcProgress::ShouldUpdate()
{
    if (m_UpdateWatch.GetTime() < 81)
        return false;
    m_UpdateWatch.Reset();
    m_UpdateWatch.Resume();
    return true;
}

bool tcProgress::Update(unsigned, const std::wstring&) { return true; }

tcProgressDialog::~tcProgressDialog() { Done(); }

void tcProgressDialog::Init(const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags)
{
    tBeginProgress(m_UpdateWatch, m_pWindow, teProgressLook::Generic, sTitle, sMessage, uRange, uFlags, 176);
}

bool tcProgressDialog::Update(unsigned uValue, const std::wstring& sMessage)
{
    // A trailing ampersand would be taken for a mnemonic marker of nothing.
    wxString sShown(sMessage);
    if (!sShown.empty() && sShown.Last() == '&')
        sShown.Last() = ' ';
    return tUpdateProgress(m_pWindow, uValue, sShown);
}

void tcProgressDialog::Done() { m_pWindow.reset(); }

tcProgressDialogWX::~tcProgressDialogWX() { Done(); }

void tcProgressDialogWX::Init(const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags)
{
    tBeginProgress(m_UpdateWatch, m_pWindow, teProgressLook::OverTopWindow, sTitle, sMessage, uRange, uFlags, 246);
}

bool tcProgressDialogWX::Update(unsigned uValue, const std::wstring& sMessage)
{
    return tUpdateProgress(m_pWindow, uValue, wxString(sMessage));
}

void tcProgressDialogWX::Done() { m_pWindow.reset(); }

void tcPowerStatus::CheckSystemPowerStatus() { tcDebugInfo debug("CheckSystemPowerStatus"); }
