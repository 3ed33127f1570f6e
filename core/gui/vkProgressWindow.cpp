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

// Dialogs shown while a progress dialog is open, and not yet hidden.
std::vector<wxWindow*>& tDialogsOver()
{
    static std::vector<wxWindow*> a;
    return a;
}

wxWindow* tTopProgressDialog();
bool tIsProgressDialog(const wxWindow* pWindow);

// A dialog shown while a progress dialog is open interrupts it: the
// toolkit never makes a progress dialog the parent of a modal one (it may
// vanish at any time), so the new dialog would stay under it. It becomes
// the progress dialog's transient window and is raised above it.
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
        std::vector<wxWindow*>& aOver = tDialogsOver();
        aOver.erase(std::remove(aOver.begin(), aOver.end(), pDialog), aOver.end());
        wxWindow* pProgress = tTopProgressDialog();
        if (!static_cast<wxShowEvent&>(event).IsShown() || !pProgress)
            return Event_Skip;
        aOver.push_back(pDialog);
        tShowOver(pDialog, pProgress);
        return Event_Skip;
    }
};

tcDialogsToTheFront& tDialogsToTheFront()
{
    static tcDialogsToTheFront filter;
    return filter;
}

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
        if (tOpenProgress().empty())
            wxEvtHandler::AddFilter(&tDialogsToTheFront());
        tOpenProgress().push_back(this);
        m_Tick.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_Tick.Start(kTickMs);
    }
    ~tcToolkitProgress() override
    {
        m_Tick.Stop();
        std::vector<tcToolkitProgress*>& aOpen = tOpenProgress();
        aOpen.erase(std::remove(aOpen.begin(), aOpen.end(), this), aOpen.end());
        if (aOpen.empty())
        {
            wxEvtHandler::RemoveFilter(&tDialogsToTheFront());
            tDialogsOver().clear();
        }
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

wxWindow* tTopProgressDialog()
{
    const std::vector<tcToolkitProgress*>& aOpen = tOpenProgress();
    for (auto it = aOpen.rbegin(); it != aOpen.rend(); ++it)
        if ((*it)->IsAlive() && (*it)->GetGenericDialog()->IsShown())
            return (*it)->GetGenericDialog();
    return nullptr;
}

bool tIsProgressDialog(const wxWindow* pWindow)
{
    for (const tcToolkitProgress* p : tOpenProgress())
        if (p->GetGenericDialog() == pWindow)
            return true;
    return false;
}
}

wxWindow* tProgressDialogOnTop() { return tTopProgressDialog(); }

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
