#include "foundation/vkProgressDialog.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkThreads.h"

// The toolkit's header must come first: it defines the styles the generic
// dialog's header relies on.
#include <wx/progdlg.h>
#include <wx/generic/progdlgg.h>
#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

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

// Narrower dialogs are widened to this, so that a changing message does not
// make the dialog jump.
constexpr int kMinDialogWidth = 650;

int tDialogStyle(unsigned uFlags)
{
    struct
    {
        unsigned uFlag;
        int nStyle;
    } const aMap[] = {
        {PROGRESS_APP_MODAL, wxPD_APP_MODAL},       {PROGRESS_AUTO_HIDE, wxPD_AUTO_HIDE},
        {PROGRESS_SMOOTH, wxPD_SMOOTH},             {PROGRESS_CAN_ABORT, wxPD_CAN_ABORT},
        {PROGRESS_CAN_SKIP, wxPD_CAN_SKIP},         {PROGRESS_ELAPSED_TIME, wxPD_ELAPSED_TIME},
        {PROGRESS_ESTIMATED_TIME, wxPD_ESTIMATED_TIME}, {PROGRESS_REMAINING_TIME, wxPD_REMAINING_TIME},
    };
    int nStyle = wxPD_CAN_ABORT;
    for (const auto& m : aMap)
        if (uFlags & m.uFlag)
            nStyle |= m.nStyle;
    return nStyle;
}

// The toolkit deletes a dialog with its parent window (the top window it
// was given or chose), which may go away while an operation runs; such a
// dialog is forgotten, never touched again.
template <class tDialog>
void tForgetIfGone(tDialog*& pProgress)
{
    if (!pProgress)
        return;
    if (wxTopLevelWindows.Find(pProgress) && !pProgress->IsBeingDeleted())
        return;
    tPromptForgetDialog(pProgress);
    pProgress = nullptr;
}

// Opens the dialog unless one is open already, which is the caller's fault:
// reported, and the old dialog is closed rather than leaked or kept.
template <class tDialog>
bool tBeginProgress(tcStopWatch& watch, tDialog*& pProgress, int nLine)
{
    if (!tcThreads::IsMainThread())
        return false;
    watch.Reset();
    watch.Resume();
    tForgetIfGone(pProgress);
    if (tSoftAssert(pProgress == nullptr, "vkProgressDialog", nLine, "m_pProgress==NULL"))
    {
        tPromptForgetDialog(pProgress);
        delete pProgress;
        pProgress = nullptr;
    }
    return tPromptMayShowProgress();
}

template <class tDialog>
void tEndProgress(tDialog*& pProgress)
{
    tForgetIfGone(pProgress);
    if (!pProgress)
        return;
    tPromptForgetDialog(pProgress);
    delete pProgress;
    pProgress = nullptr;
}

// The toolkit's dialog refuses (with an assertion of its own) a value past
// its range.
template <class tDialog>
bool tUpdateProgress(tDialog*& pProgress, unsigned uValue, const wxString& sMessage)
{
    tForgetIfGone(pProgress);
    if (!pProgress)
        return true;
    const int nValue = int(std::min<unsigned>(uValue, unsigned(pProgress->GetRange())));
    if (!pProgress->Update(nValue, sMessage))
        return false;
    wxSafeYield(pProgress, true);
    return true;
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
    if (!tBeginProgress(m_UpdateWatch, m_pProgress, 176))
        return;
    m_pProgress = new wxGenericProgressDialog(sTitle, sMessage, int(uRange), nullptr, tDialogStyle(uFlags));
    const wxSize size = m_pProgress->GetSize();
    if (size.x < kMinDialogWidth)
    {
        // Also the least width: the dialog fits itself to a longer message
        // later and would shrink back otherwise.
        m_pProgress->SetMinSize(wxSize(kMinDialogWidth, -1));
        m_pProgress->SetSize(kMinDialogWidth, size.y);
        m_pProgress->Centre(wxBOTH);
    }
    tPromptDriveDialog(m_pProgress);
}

bool tcProgressDialog::Update(unsigned uValue, const std::wstring& sMessage)
{
    // A trailing ampersand would be taken for a mnemonic marker of nothing.
    wxString sShown(sMessage);
    if (!sShown.empty() && sShown.Last() == '&')
        sShown.Last() = ' ';
    return tUpdateProgress(m_pProgress, uValue, sShown);
}

void tcProgressDialog::Done() { tEndProgress(m_pProgress); }

tcProgressDialogWX::~tcProgressDialogWX() { Done(); }

void tcProgressDialogWX::Init(const std::wstring& sTitle, const std::wstring& sMessage, unsigned uRange, unsigned uFlags)
{
    if (!tBeginProgress(m_UpdateWatch, m_pProgress, 246))
        return;
    m_pProgress = new wxProgressDialog(sTitle, sMessage, int(uRange), wxTheApp->GetTopWindow(), tDialogStyle(uFlags));
    tPromptDriveDialog(m_pProgress);
}

bool tcProgressDialogWX::Update(unsigned uValue, const std::wstring& sMessage)
{
    return tUpdateProgress(m_pProgress, uValue, wxString(sMessage));
}

void tcProgressDialogWX::Done() { tEndProgress(m_pProgress); }

void tcPowerStatus::CheckSystemPowerStatus() { tcDebugInfo debug("CheckSystemPowerStatus"); }
