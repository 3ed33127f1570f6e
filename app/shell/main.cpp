#include "shell/KelvoniLexApp.h"
#include "shell/vkCommandLine.h"
#include "shell/vkGtkStart.h"

#include "foundation/vkLog.h"

#include <wx/log.h>
#include <wx/string.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(KelvoniLexApp);

int main(int argc, char** argv)
{
    // A batch run's standard output is its script's: the log keeps to its
    // file. Known before the program logs anything; what the library's own
    // start-up echoed moves to standard error.
    const tsCommandLine cmd = tParseCommandLine(std::vector<wxString>(argv, argv + argc), tIsStressTestBuild());
    if (cmd.bNoUserInteraction || cmd.bHelp || !cmd.sUnknownOption.empty())
        vkLogBatchRun(true);
    else
        // Nobody reads an interactive program's standard output on Linux:
        // the terminal gets its warnings and errors, the log file the rest.
        vkLogQuietTerminal(true);
    const wxString sProgram = argc > 0 && argv[0] && *argv[0] ? wxString(argv[0]).AfterLast(L'/') : L"wqTerm";
    if (cmd.bHelp)
    {
        const wxString sUsage = tCommandLineUsage(sProgram);
        std::fputs(sUsage.utf8_str().data(), stdout);
        return 0;
    }
    if (!cmd.sUnknownOption.empty())
    {
        const wxString sText = sProgram + L": unknown option " + cmd.sUnknownOption + L" (" + sProgram +
                               L" --help lists the options)\n";
        std::fputs(sText.utf8_str().data(), stderr);
        return 2;
    }
    // Without a session bus the settings store answers every read with a
    // warning on the terminal; the program keeps no toolkit settings of
    // its own there, so an in-memory store does. A user's choice stays.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") &&
        access(("/run/user/" + std::to_string(getuid()) + "/bus").c_str(), F_OK) != 0)
        setenv("GSETTINGS_BACKEND", "memory", 0);
    // Toolkit assertions do nothing; its messages go to the log from start-up
    // on (the application object's start installs the target).
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    // Overlay scrollbars make the web views redraw a scrollable page many
    // times a second while nothing changes; classic ones keep the idle quiet.
    // A user's own choice in the environment stays.
    setenv("GTK_OVERLAY_SCROLLING", "0", 0);
    // The web engine's memory-pressure poll in this process wakes a page
    // scavenger every few seconds; our pages are small and the engine's own
    // web processes keep their monitor. Also a default the user can override.
    setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
    // Nothing here paints with GTK's GL; its set-up at display open costs a
    // good part of the start-up. Taken back once the toolkit has started.
    tGtkLeaveGLOff();
    // The program reads a copy: the process's own arguments, which any user
    // of the machine can list, lose their passwords now.
    std::vector<std::string> aKept(argv, argv + argc);
    std::vector<char*> aArgs;
    for (std::string& s : aKept)
        aArgs.push_back(s.data());
    aArgs.push_back(nullptr);
    tHideArgumentSecrets(argc, argv);
    const int nExit = wxEntry(argc, aArgs.data());
    return KelvoniLexApp::HadNoDisplay() ? 1 : nExit;
}
