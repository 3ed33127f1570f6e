// The log window of visible warnings: the toolkit's log window with a "Send
// report" button below its text area.
#include "gui/vkLibWindows.h"

#include "foundation/vkErrorReport.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace
{
// tcLogWindow receives its button's event itself.
class tcLogWindow : public wxEvtHandler, public wxLogWindow
{
public:
    tcLogWindow();
    ~tcLogWindow() override;

    // Appends the text as a new line, without time stamp.
    void AddText(const wxString& sText);

private:
    void OnSendReport(wxCommandEvent& event);

    // Owned by the frame, not by this object; stays null when the frame has no text control, and
    // AddText then drops its text.
    wxTextCtrl* m_pText = nullptr;
};

// Created by the first tShowLogWindow and reset by the destructor, so that a later call builds a
// new window instead of using a deleted one.
tcLogWindow* g_pLogWindow = nullptr;

constexpr int kReportButtonId = 17999;

// The two flags show the frame at once and keep log messages from being passed on to the previous
// log target.
tcLogWindow::tcLogWindow() : wxLogWindow(nullptr, wxS("Log"), true, false)
{
    wxFrame* pFrame = GetFrame();
    if (!pFrame)
        return;

    if (wxStatusBar* pStatus = pFrame->GetStatusBar())
    {
        // Detached first, so that the frame does not go on laying out a status bar that is being
        // destroyed.
        pFrame->SetStatusBar(nullptr);
        pStatus->Destroy();
    }
    // The base class offers no access to its text control, so the first one among the frame's
    // children is taken.
    for (wxWindow* pChild : pFrame->GetChildren())
        if (auto* pText = dynamic_cast<wxTextCtrl*>(pChild))
        {
            m_pText = pText;
            break;
        }

    auto* pStatic = new wxStaticText(pFrame, wxID_ANY,
                                     wxS("You may send a report of this logged information using the "
                                         "'send report' button.\nThis may assist us in improving your "
                                         "experience with our software."));
    auto* pButton = new wxButton(pFrame, kReportButtonId, wxS("Send report"));
    if (m_pText)
    {
        pFrame->SetBackgroundColour(m_pText->GetBackgroundColour());
        pStatic->SetBackgroundColour(m_pText->GetBackgroundColour());
    }

    // A button click travels up from the button to its parent, so binding at the frame is enough
    // to catch it.
    pFrame->Bind(wxEVT_BUTTON, &tcLogWindow::OnSendReport, this);

    auto* pBox = new wxBoxSizer(wxVERTICAL);
    if (m_pText)
        pBox->Add(m_pText, 1, wxEXPAND | wxALL, 1);
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    pRow->Add(pStatic, 1, wxEXPAND, 0);
    pRow->Add(pButton, 0, 0, 0);
    pBox->Add(pRow, 0, wxALL, 0);
    pFrame->SetSizer(pBox);
    // Fit shrinks the frame to what the sizer needs; the next call keeps the position and makes
    // the height 300, and the text area, alone in having a vertical proportion, takes up the extra
    // height.
    pBox->Fit(pFrame);
    pFrame->SetSize(wxDefaultCoord, wxDefaultCoord, wxDefaultCoord, 300, wxSIZE_AUTO_WIDTH);

    wxWindow* pTop = tGuiRunning() ? wxTheApp->GetTopWindow() : nullptr;
    if (pTop)
    {
        const int nWidth = std::max(200, pFrame->GetSize().GetWidth());
        const wxPoint topPos = pTop->GetPosition();
        const int nTopWidth = std::max(200, pTop->GetSize().GetWidth());
        const int nTopHeight = std::max(150, pTop->GetSize().GetHeight());
        // Places the log near the main window's lower right corner. With the main window at (100,
        // 50) sized 1000 x 700 and a log 400 wide, x is 760 and y is 430: the log ends 60 beyond
        // the right edge and, being 300 high, 20 above the bottom.
        pFrame->Move(topPos.x + nTopWidth + 60 - nWidth, topPos.y + nTopHeight - 320);
    }
}

tcLogWindow::~tcLogWindow()
{
    // The toolkit deletes the active log target when it shuts down.
    if (g_pLogWindow == this)
        g_pLogWindow = nullptr;
}

void tcLogWindow::AddText(const wxString& sText)
{
    if (m_pText)
        m_pText->AppendText(sText + wxS('\n'));
}

void tcLogWindow::OnSendReport(wxCommandEvent&)
{
    const wchar_t* sTitle = g_LocEngine.FindTranslation("MESSAGETITLE_WARNING");
    const wchar_t* sAppName = tcApp::GetAppName();
    // Null lookups become empty texts, because a std::wstring must not be built from a null
    // pointer.
    tSendErrorReport(L"", sTitle ? sTitle : L"", std::wstring(sAppName ? sAppName : L"") + L" - log report",
                     g_sLogFilename, false);
}
}

// Returns false, with the text not added, when the log has no frame. A null pText just shows the
// window.
bool tShowLogWindow(const wxString* pText)
{
    if (!g_pLogWindow)
        g_pLogWindow = new tcLogWindow;
    wxFrame* pFrame = g_pLogWindow->GetFrame();
    if (!pFrame)
        return false;
    pFrame->Show();
    // Over the window the warning interrupts, which would otherwise come up
    // over it again: a progress dialog, else the main window.
    wxWindow* pOver = tProgressWindowOnTop();
    if (!pOver && tGuiRunning() && wxTheApp->GetTopWindow() && wxTheApp->GetTopWindow()->IsShown())
        pOver = wxTheApp->GetTopWindow();
    // The log frame may itself be the application's top window; it cannot be transient for itself
    // and is only raised.
    if (pOver && pOver != pFrame)
        tShowOver(pFrame, pOver);
    else
        pFrame->Raise();
    if (pText)
        g_pLogWindow->AddText(*pText);
    return true;
}

// Never creates the window: null until tShowLogWindow has made one, and again after it is
// destroyed.
wxFrame* tLogWindowFrame() { return g_pLogWindow ? g_pLogWindow->GetFrame() : nullptr; }
