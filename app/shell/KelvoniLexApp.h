// The application object of wqTerm: it starts every service of the program
// in one fixed order and stops them again in the reverse one.
#pragma once

#include "services/vkEdition.h"

#include <wx/app.h>
#include <wx/string.h>

#include <memory>
#include <string>

class CController;
class wxFrame;
class wxLog;
class wxSingleInstanceChecker;


// Loads "English.lang" of sProgramFolder (ending with a separator) as the
// base texts, then the chosen catalogue as translations unless it is named
// English in any case: the chosen name itself when that is an existing file,
// else sProgramFolder + name + ".lang".
void tLoadInterfaceCatalogues(const wxString& sProgramFolder, const wxString& sChosen);

// A toolkit log target that writes every toolkit message into the program's
// log (never a dialog), owned by the caller; with bAlsoToStandardError (a
// batch run) errors, warnings and messages also go to standard error.
wxLog* tCreateToolkitLogTarget(bool bAlsoToStandardError = false);

class KelvoniLexApp : public wxApp
{
public:
    KelvoniLexApp();
    // The shut-down: undoes start-up in the reverse order.
    ~KelvoniLexApp() override;

    // The toolkit's start; what main told GTK for it is taken back after.
    // Without a display it says so in one line and fails.
    bool Initialize(int& argc, wxChar** argv) override;
    // Whether the toolkit's start failed for want of a display.
    static bool HadNoDisplay();
    bool OnInit() override;
    // Leaves at once when start-up ended with an automatic exit.
    int OnRun() override;
    int OnExit() override;
    // Once the main frame has been drawn, logs when the program first has
    // nothing left to do.
    bool ProcessIdle() override;

private:
    // How long the toolkit's own start took (display, theme), logged once
    // the log exists.
    int m_nToolkitStartMs = 0;
    // Set when start-up ends with an automatic exit: the main loop is skipped
    // and the shut-down runs as after a normal close.
    bool m_bExitAfterInit = false;
    // The process's exit status: non-zero once a document named on the
    // command line did not open or a script run from it failed.
    int m_nExitStatus = 0;
    // Says why on standard error, where a batch run's caller looks, and
    // makes the exit status non-zero.
    void ReportBatchFailure(const wxString& sText);

public:
    // The first block of the shut-down: servers, usage log, controller.
    void App_Cleanup();

    // Set by an open-file request of the system; read once by start-up.
    std::wstring m_sPendingOpenFile;
    // Held while the program runs when the property "BlockInstaller" names it.
    std::unique_ptr<wxSingleInstanceChecker> m_pInstallerLock;
    // The main frame while it exists.
    wxFrame* m_pFrame = nullptr;
    // The command controller from start-up to the shut-down's first block.
    std::unique_ptr<CController> m_pController;

    // ---- Event filter, idle work, open-file requests, fault reports ----
    // (defined in vkAppEvents.cpp; low-power mode in vkAppEvents.h)
    // Records user activity and runs Lua keyboard bindings.
    int FilterEvent(wxEvent& event) override;
    // The one event-table entry: runs the calls queued for the GUI thread.
    void OnIdle(wxIdleEvent& event);
    // A crash signal: error log, fault report, mailed report.
    void OnFatalException() override;
    // An exception out of the event loop: named in the log, and the program
    // ends without a message box a batch run could not close.
    void OnUnhandledException() override;
    // Records a file the system asks the program to open; the toolkit calls
    // it on macOS only, start-up reads what it stored.
    void MacOpenFile(const wxString& sPath);

private:
    wxDECLARE_EVENT_TABLE();
    // ---- end of event filter, idle work and fault reports ----
};
wxDECLARE_APP(KelvoniLexApp);
