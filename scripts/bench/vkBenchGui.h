// Start-up of the benchmarks that need the toolkit and a display.
#pragma once

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "library/vkLibInit.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>

namespace qbench
{
// An application object that opens no window of its own.
class tcBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

// Starts the toolkit; false, after printing why the bench is skipped, when
// there is no display or the toolkit does not start.
inline bool tStartToolkit(const char* sBench, int& argc, char** argv)
{
    const char* sDisplay = std::getenv("DISPLAY");
    if (!sDisplay || !*sDisplay)
    {
        std::printf("%s: needs a display (DISPLAY is not set); skipped\n", sBench);
        return false;
    }
    // A desktop session has a message bus. Without one the toolkit's first
    // bus lookup forks this whole process to start one, and every page the
    // benchmark writes afterwards pays a copy-on-write fault: an address
    // that refuses at once keeps the figures those of a desktop.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/wq-bench-bus", 0);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        std::printf("%s: the toolkit did not start; skipped\n", sBench);
        return false;
    }
    return true;
}

// Starts the toolkit and the library as the program runs without a user:
// no prompts, data files from the current folder. False as tStartToolkit.
inline bool tStartProgram(const char* sBench, int& argc, char** argv)
{
    if (!tStartToolkit(sBench, argc, argv))
        return false;
    tLibInit();
    tPromptSetNoUserInteraction(true);
    g_App.SetNoUserInteraction(true);
    g_sDataPath = ".";
    return true;
}
}
