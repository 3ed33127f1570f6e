// The progress dialogs of tcProgressDialog and tcProgressDialogWX.
#include "gui/vkLibWindows.h"

#include "foundation/vkLibraryWindows.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"

// The toolkit's header must come first: it defines the styles the generic
// dialog's header relies on.
#include <wx/progdlg.h>
#include <wx/generic/progdlgg.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <dlfcn.h>

#include <algorithm>
#include <vector>

namespace
{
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

class tcToolkitProgress;

// The progress dialogs open now, the newest last.
std::vector<tcToolkitProgress*>& tOpenProgress()
{
    static std::vector<tcToolkitProgress*> a;
    return a;
}

// Dialogs shown while a progress window is up, and not yet hidden.
std::vector<wxWindow*>& tDialogsOver()
{
    static std::vector<wxWindow*> a;
    return a;
}

// Modal dialogs whose loop runs now: the toolkit's own message boxes and
// choosers make their window only inside that loop.
std::vector<wxDialog*>& tModalDialogs()
{
    static std::vector<wxDialog*> a;
    return a;
}

bool tIsProgressDialog(const wxWindow* pWindow);

// GTK's own call, looked up when first needed: the program reaches GTK only
// through the toolkit, whose headers do not offer it.
void tKeepAbove(wxWindow* pWindow, bool bAbove)
{
    using tfKeepAbove = void (*)(void*, int);
    static const tfKeepAbove fKeepAbove =
        reinterpret_cast<tfKeepAbove>(::dlsym(RTLD_DEFAULT, "gtk_window_set_keep_above"));
    if (fKeepAbove && pWindow->GetHandle())
        fKeepAbove(pWindow->GetHandle(), bAbove ? 1 : 0);
}

void tForgetDialogOver(wxWindow* pDialog)
{
    std::vector<wxWindow*>& aOver = tDialogsOver();
    const auto it = std::remove(aOver.begin(), aOver.end(), pDialog);
    // Raised into the busy note's layer only while the note was up: a dialog
    // shown again later, or the log window, stays an ordinary window.
    if (it != aOver.end() && !pDialog->HasFlag(wxSTAY_ON_TOP))
        tKeepAbove(pDialog, false);
    aOver.erase(it, aOver.end());
}

// The one place every dialog passes when it shows: one that opens while a
// progress window is up interrupts it, and would stay under it otherwise
// (the toolkit never parents a dialog to a progress window, and a busy note
// stays on top of everything).
void tStandOverWorkWindow(wxWindow* pDialog)
{
    tForgetDialogOver(pDialog);
    wxWindow* pOver = tProgressWindowOnTop();
    if (!pOver || pOver == pDialog)
        return;
    tDialogsOver().push_back(pDialog);
    tShowOver(pDialog, pOver);
}

// Dialogs drawn by the toolkit itself send a show event.
class tcDialogsToTheFront : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_SHOW)
            return Event_Skip;
        // Found among the top windows rather than cast: a window still being
        // built or torn down sends show events too, and is not a dialog yet
        // (or any more).
        wxWindow* pDialog = nullptr;
        for (wxWindow* pTop : wxTopLevelWindows)
            if (static_cast<wxObject*>(pTop) == event.GetEventObject())
                pDialog = pTop;
        if (!pDialog || !pDialog->IsKindOf(wxCLASSINFO(wxDialog)) || tIsProgressDialog(pDialog))
            return Event_Skip;
        if (static_cast<wxShowEvent&>(event).IsShown())
            tStandOverWorkWindow(pDialog);
        else
            tForgetDialogOver(pDialog);
        return Event_Skip;
    }
};

// Native dialogs (message boxes, file and folder choosers) send none: they
// are placed once their loop runs.
class tcModalToTheFront : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* pDialog) override
    {
        tModalDialogs().push_back(pDialog);
        if (wxAppConsole* pApp = wxAppConsole::GetInstance())
            pApp->CallAfter([pDialog] {
                const std::vector<wxDialog*>& a = tModalDialogs();
                if (std::find(a.begin(), a.end(), pDialog) != a.end() && pDialog->GetHandle())
                    tStandOverWorkWindow(pDialog);
            });
        return wxID_NONE;
    }
    void Exit(wxDialog* pDialog) override
    {
        std::vector<wxDialog*>& a = tModalDialogs();
        a.erase(std::remove(a.begin(), a.end(), pDialog), a.end());
        tForgetDialogOver(pDialog);
    }
};

// Once a second while another dialog waits over it, the progress dialog's
// elapsed time is brought up to date: the operation itself stands still
// until the user answers.
constexpr int kTickMs = 1000;

// tcToolkitProgress owns one toolkit dialog. The toolkit deletes a dialog
// with its parent window (the top window it was given or chose); such a
// dialog is only forgotten.
class tcToolkitProgress : public tcProgressWindow
{
public:
    tcToolkitProgress(wxGenericProgressDialog* pDialog, wxProgressDialog* pTopWindowDialog)
        : m_pDialog(pDialog), m_pTopWindowDialog(pTopWindowDialog)
    {
        tPromptDriveDialog(m_pDialog);
        tOpenProgress().push_back(this);
        m_Tick.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_Tick.Start(kTickMs);
    }
    ~tcToolkitProgress() override
    {
        m_Tick.Stop();
        std::vector<tcToolkitProgress*>& aOpen = tOpenProgress();
        aOpen.erase(std::remove(aOpen.begin(), aOpen.end(), this), aOpen.end());
        const bool bAlive = IsAlive();
        tPromptForgetDialog(m_pDialog);
        if (bAlive)
            delete m_pDialog;
    }
    bool IsAlive() const override { return wxTopLevelWindows.Find(m_pDialog) && !m_pDialog->IsBeingDeleted(); }
    bool Update(unsigned uValue, const wxString& sMessage) override
    {
        // The toolkit's dialog refuses (with an assertion of its own) a
        // value past its range.
        const int nValue = int(std::min<unsigned>(uValue, unsigned(m_pDialog->GetRange())));
        m_nValue = nValue;
        m_bUpdating = true;
        const bool bGoOn = m_pDialog->Update(nValue, sMessage);
        m_bUpdating = false;
        if (!bGoOn)
            return false;
        wxSafeYield(m_pDialog, true);
        return true;
    }
    wxGenericProgressDialog* GetGenericDialog() const override { return m_pDialog; }
    wxProgressDialog* GetTopWindowDialog() const override { return m_pTopWindowDialog; }

private:
    void Tick()
    {
        const wxEventLoopBase* pLoop = wxEventLoopBase::GetActive();
        if (m_bUpdating || tDialogsOver().empty() || !IsAlive() || m_nValue >= m_pDialog->GetRange() ||
            (pLoop && pLoop->IsYielding()))
            return;
        m_bUpdating = true;
        m_pDialog->Update(m_nValue);
        m_bUpdating = false;
    }

    wxGenericProgressDialog* m_pDialog;
    wxProgressDialog* m_pTopWindowDialog;
    wxTimer m_Tick;
    int m_nValue = 0;
    bool m_bUpdating = false;
};


bool tIsProgressDialog(const wxWindow* pWindow)
{
    for (const tcToolkitProgress* p : tOpenProgress())
        if (p->GetGenericDialog() == pWindow)
            return true;
    return false;
}

// The toolkit's busy note is a plain frame that stays on top; the main
// window kept on top, the splash and the popups are frames of their own kinds.
bool tIsBusyNote(const wxWindow* pWindow)
{
    return pWindow->GetClassInfo() == wxCLASSINFO(wxFrame) && pWindow->HasFlag(wxSTAY_ON_TOP) &&
           pWindow != wxTheApp->GetTopWindow();
}
}

// The newest shown among the progress dialogs and the windows that stay on
// top while work runs (busy notes).
wxWindow* tProgressWindowOnTop()
{
    wxWindow* pTop = nullptr;
    for (wxWindow* p : wxTopLevelWindows)
    {
        if (!p->IsShown() || p->IsBeingDeleted())
            continue;
        if (tIsProgressDialog(p) || tIsBusyNote(p))
            pTop = p;
    }
    return pTop;
}

void tInstallDialogsToTheFront()
{
    static tcDialogsToTheFront filter;
    static tcModalToTheFront hook;
    static bool bInstalled = false;
    if (bInstalled)
        return;
    bInstalled = true;
    wxEvtHandler::AddFilter(&filter);
    hook.Register();
}

void tShowOver(wxWindow* pWindow, wxWindow* pOver)
{
    if (!pWindow || !pOver || pWindow == pOver)
        return;
    // GTK's own call, looked up when first needed: the program reaches GTK
    // only through the toolkit, whose headers do not offer it.
    using tfSet = void (*)(void*, void*);
    static const tfSet fSet = reinterpret_cast<tfSet>(::dlsym(RTLD_DEFAULT, "gtk_window_set_transient_for"));
    if (fSet && pWindow->GetHandle() && pOver->GetHandle())
        fSet(pWindow->GetHandle(), pOver->GetHandle());
    // A window that stays on top is only covered by one in the same layer.
    if (pOver->HasFlag(wxSTAY_ON_TOP))
        tKeepAbove(pWindow, true);
    pWindow->Raise();
}

tcProgressWindow* tOpenProgressWindow(teProgressLook eLook, const std::wstring& sTitle, const std::wstring& sMessage,
                                      unsigned uRange, unsigned uFlags)
{
    if (eLook == teProgressLook::OverTopWindow)
    {
        auto* pDialog =
            new wxProgressDialog(sTitle, sMessage, int(uRange), wxTheApp->GetTopWindow(), tDialogStyle(uFlags));
        return new tcToolkitProgress(pDialog, pDialog);
    }
    auto* pDialog = new wxGenericProgressDialog(sTitle, sMessage, int(uRange), nullptr, tDialogStyle(uFlags));
    const wxSize size = pDialog->GetSize();
    if (size.x < kMinDialogWidth)
    {
        // Also the least width: the dialog fits itself to a longer message
        // later and would shrink back otherwise.
        pDialog->SetMinSize(wxSize(kMinDialogWidth, -1));
        pDialog->SetSize(kMinDialogWidth, size.y);
        pDialog->Centre(wxBOTH);
    }
    return new tcToolkitProgress(pDialog, nullptr);
}
