#include "shell/vkGtkStart.h"

#include <cstdlib>
#include <cstring>

namespace
{
bool s_bGLSettingIsOurs = false;

bool tStartsWith(const char* s, const char* sPrefix) { return std::strncmp(s, sPrefix, std::strlen(sPrefix)) == 0; }
}

bool tGtkShouldLeaveGLOff(const char* sGdkGL, const char* sBackend, const char* sWaylandDisplay)
{
    if (sGdkGL)
        return false;
    // Under Wayland GTK sets GL up only when asked, and the web engine's
    // views share GTK's GL there: nothing to gain, something to lose. On
    // X11 the web engine draws through a GL display of its own.
    if (sBackend && *sBackend)
        return tStartsWith(sBackend, "x11");
    return !sWaylandDisplay || !*sWaylandDisplay;
}

bool tGtkLeaveGLOff()
{
    if (!tGtkShouldLeaveGLOff(std::getenv("GDK_GL"), std::getenv("GDK_BACKEND"), std::getenv("WAYLAND_DISPLAY")))
        return false;
    s_bGLSettingIsOurs = setenv("GDK_GL", "disable", 0) == 0;
    return s_bGLSettingIsOurs;
}

void tGtkForgetGLSetting()
{
    if (!s_bGLSettingIsOurs)
        return;
    unsetenv("GDK_GL");
    s_bGLSettingIsOurs = false;
}
