// Speed of the application's event filter, which sees every event of the
// program, against plain baselines measured in the same run: 10^6 mouse
// motions with no keyboard bindings, against reading each event's type and
// reading the clock; and a key press walked over 256 bindings that
// do not take it, against a loop comparing the same 256 key codes. Each
// figure is the best of three runs or more, until their median holds still.
#include "vkBenchTiming.h"

#include "foundation/vkAppContext.h"
#include "settings/vkOptions.h"
#include "shell/vkAppEvents.h"

#include <wx/event.h>
#include <wx/init.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <vector>

namespace
{
const int kMotions = 1000000;
const int kBindings = 256;
const int kKeys = 100000;

using qbench::tBestMs;

void Report(const char* sWhat, double dValue, const char* sUnit, const char* sBase, double dBase, double dTarget)
{
    std::printf("%-44s %9.3f %s   baseline %-30s %9.3f %s   ratio %6.2f   target %.0f %s %s\n", sWhat, dValue, sUnit,
                sBase, dBase, sUnit, dBase > 0 ? dValue / dBase : 0.0, dTarget, sUnit,
                dValue <= dTarget ? "met" : "MISSED");
}

// Keeps the baselines from being optimised away.
volatile long g_nSink = 0;
}

int main()
{
    wxInitializer init;
    g_Options.m_aShortcuts.clear();

    wxMouseEvent motion(wxEVT_MOTION);
    int nFiltered = 0;
    const double dFilter = tBestMs(3, [&] {
        nFiltered = 0;
        for (int i = 0; i < kMotions; ++i)
            nFiltered += tAppFilterEvent(motion);
    });
    const double dMotionBase = tBestMs(3, [&] {
        wxEvent& e = motion;
        long n = 0;
        for (int i = 0; i < kMotions; ++i)
        {
            if (e.GetEventType() == wxEVT_MOTION)
                n += static_cast<long>(std::time(nullptr));
        }
        g_nSink = n;
    });
    Report("1,000,000 motions, no bindings", dFilter, "ms", "type check + time()", dMotionBase, 50);

    // Bindings on other keys (and one on the key with other modifiers), so
    // the walk passes all of them.
    for (int i = 0; i < kBindings - 1; ++i)
    {
        tsKeyboardShortcut k;
        k.m_nKeyCode = 'A' + (i % 20);
        k.m_bControl = (i & 1) != 0;
        k.m_sText = L"$LUA$:x = 1";
        g_Options.m_aShortcuts.push_back(k);
    }
    tsKeyboardShortcut kLast;
    kLast.m_nKeyCode = 'Z';
    kLast.m_bShift = true;
    kLast.m_sText = L"$LUA$:x = 1";
    g_Options.m_aShortcuts.push_back(kLast);

    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = 'Z';
    int nKeyResult = 0;
    const double dKeys = tBestMs(3, [&] {
        nKeyResult = 0;
        for (int i = 0; i < kKeys; ++i)
            nKeyResult += tAppFilterEvent(key);
    });
    std::vector<int> aCodes;
    for (const tsKeyboardShortcut& k : g_Options.m_aShortcuts)
        aCodes.push_back(k.m_nKeyCode);
    const double dKeyBase = tBestMs(3, [&] {
        long n = 0;
        for (int i = 0; i < kKeys; ++i)
            for (int c : aCodes)
                n += (c == 'Z' + (i & 0)) ? 1 : 0;
        g_nSink = n;
    });
    const double dKeyUs = dKeys * 1000.0 / kKeys;
    const double dKeyBaseUs = dKeyBase * 1000.0 / kKeys;
    Report("key press over 256 bindings, per key", dKeyUs, "us", "loop over 256 key codes", dKeyBaseUs, 1);
    if (nFiltered != -kMotions || nKeyResult != -kKeys)
    {
        std::printf("unexpected filter results %d %d\n", nFiltered, nKeyResult);
        return 1;
    }
    return 0;
}
