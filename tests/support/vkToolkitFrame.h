// Waiting for the toolkit's next frame of a window: its layout pass, in
// which every control gets the size its parent gave it, then its drawing.
// A control the program placed itself between two frames (as a page that
// places its new controls once the toolkit's layout has returned) may read
// another size until then.
#pragma once

#include "vkTestSupport.h"

#include <wx/toplevel.h>
#include <wx/window.h>

#include <dlfcn.h>

namespace qtest
{
// Pumps until the top-level window of pWindow has laid itself out and drawn
// once more; false when no frame came within nTimeoutMs (or the toolkit has
// no frame clock for it).
inline bool WaitForToolkitFrame(wxWindow* pWindow, int nTimeoutMs = 5000)
{
    using tfClock = void* (*)(void*);
    using tfRequest = void (*)(void*, int);
    using tfConnect = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
    using tfDisconnect = void (*)(void*, unsigned long);
    static const auto fClock = reinterpret_cast<tfClock>(::dlsym(RTLD_DEFAULT, "gtk_widget_get_frame_clock"));
    static const auto fRequest = reinterpret_cast<tfRequest>(::dlsym(RTLD_DEFAULT, "gdk_frame_clock_request_phase"));
    static const auto fConnect = reinterpret_cast<tfConnect>(::dlsym(RTLD_DEFAULT, "g_signal_connect_data"));
    static const auto fDisconnect =
        reinterpret_cast<tfDisconnect>(::dlsym(RTLD_DEFAULT, "g_signal_handler_disconnect"));
    wxWindow* pTop = pWindow ? wxGetTopLevelParent(pWindow) : nullptr;
    if (!pTop || !pTop->GetHandle() || !fClock || !fRequest || !fConnect || !fDisconnect)
        return false;
    void* pClock = fClock(pTop->GetHandle());
    if (!pClock)
        return false;
    int nFrames = 0;
    using tfAfterPaint = void (*)(void*, void*);
    const tfAfterPaint fCount = [](void*, void* pData) { ++*static_cast<int*>(pData); };
    const unsigned long nHandler =
        fConnect(pClock, "after-paint", reinterpret_cast<void (*)()>(fCount), &nFrames, nullptr, 0);
    // GDK_FRAME_CLOCK_PHASE_LAYOUT | GDK_FRAME_CLOCK_PHASE_PAINT: a frame
    // comes even when nothing asked for one.
    fRequest(pClock, (1 << 3) | (1 << 4));
    const bool bDrawn = PumpUntil([&] { return nFrames > 0; }, nTimeoutMs);
    fDisconnect(pClock, nHandler);
    return bDrawn;
}
} // namespace qtest
