// A window manager started by a test of a toolkit process, and the frame
// borders the toolkit keeps from it.
#pragma once

#include "vkTestProcess.h"
#include "vkTestSupport.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <dlfcn.h>

namespace qtest
{
// The toolkit keeps the frame borders a window manager told it of and takes
// them off the size of every later main window, also once the manager is
// gone and windows have no borders: a window of the main frame's kind is
// told there are none, as a manager would, so that later tests get the
// room they ask for. The toolkit's functions are looked up so that the
// tests need no headers of it.
inline void ForgetWindowManagerBorders()
{
    using tfGetWindow = void* (*)(void*);
    using tfIntern = void* (*)(const char*, int);
    using tfChange = void (*)(void*, void*, void*, int, int, const unsigned char*, int);
    static const auto fGetWindow = reinterpret_cast<tfGetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto fIntern = reinterpret_cast<tfIntern>(dlsym(RTLD_DEFAULT, "gdk_atom_intern"));
    static const auto fChange = reinterpret_cast<tfChange>(dlsym(RTLD_DEFAULT, "gdk_property_change"));
    if (!fGetWindow || !fIntern || !fChange)
        return;
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "borders", wxPoint(0, 0), wxSize(200, 100));
    pFrame->Show();
    PumpEvents(50);
    if (void* pWindow = fGetWindow(pFrame->GetHandle()))
    {
        // Left, right, top and bottom, as the window manager's property holds them.
        const long anNone[4] = {0, 0, 0, 0};
        fChange(pWindow, fIntern("_NET_FRAME_EXTENTS", 0), fIntern("CARDINAL", 0), 32, 0,
                reinterpret_cast<const unsigned char*>(anNone), 4);
        PumpEvents(50);
    }
    pFrame->Destroy();
    PumpEvents(20);
}

// tcGuiWindowManager is a window manager on the display of this process
// whose frame borders the toolkit forgets when it stops, whether a test
// stops it or it goes with the test's scope: a later test of the process
// gets main windows of the size it asks for.
class tcGuiWindowManager : private tcWindowManager
{
public:
    ~tcGuiWindowManager() { Stop(); }
    using tcWindowManager::Installed;
    using tcWindowManager::IsRunning;
    using tcWindowManager::Start;
    using tcWindowManager::StartAndWaitForTheDisplay;
    void Stop()
    {
        if (!IsRunning())
            return;
        tcWindowManager::Stop();
        // Without a toolkit running (no display) no borders were kept.
        if (HaveGui() && wxTheApp)
            ForgetWindowManagerBorders();
    }
};
} // namespace qtest
