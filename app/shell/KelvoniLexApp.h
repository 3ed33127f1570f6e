// The application object of wqTerm.
#pragma once

#include <wx/app.h>

class KelvoniLexApp : public wxApp
{
public:
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;

    // --nouserinteraction: answer every question with its default.
    bool m_bNoUserInteraction = false;
    // --autoexit: leave as soon as start-up and command-line work are done.
    bool m_bAutoExit = false;

    // ---- Event filter, idle work, open-file requests, fault reports ----
    // (defined in vkAppEvents.cpp; low-power mode in vkAppEvents.h)
    // Records user activity and runs Lua keyboard bindings.
    int FilterEvent(wxEvent& event) override;
    // The one event-table entry: runs the calls queued for the GUI thread.
    void OnIdle(wxIdleEvent& event);
    // A crash signal: error log, fault report, mailed report.
    void OnFatalException() override;
    // Records a file the system asks the program to open; the toolkit calls
    // it on macOS only, start-up reads what it stored.
    void MacOpenFile(const wxString& sPath);
    // The pending open-file path: empty until an open request arrives.
    std::wstring m_sPendingOpenFile;

private:
    wxDECLARE_EVENT_TABLE();
    // ---- end of event filter, idle work and fault reports ----
};

wxDECLARE_APP(KelvoniLexApp);
