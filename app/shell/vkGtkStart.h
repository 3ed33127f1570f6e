// What the program tells GTK before GTK starts, and takes back once it has:
// GTK sets up OpenGL when it opens an X11 display (loading the GL driver,
// a large share of the start-up), though nothing in this program paints with
// GTK's GL.
#pragma once

// Whether GTK should be told to leave GL off, from the environment's
// GDK_GL, GDK_BACKEND and WAYLAND_DISPLAY (each null when unset): only when
// the user set no GDK_GL of their own and GTK will open an X11 display.
bool tGtkShouldLeaveGLOff(const char* sGdkGL, const char* sBackend, const char* sWaylandDisplay);

// Before the toolkit starts: sets GDK_GL=disable when tGtkShouldLeaveGLOff
// says so for this process's environment. Whether it did.
bool tGtkLeaveGLOff();

// After the toolkit started (GTK reads GDK_GL once, then): removes what
// tGtkLeaveGLOff set, so that the programs this process starts get the
// user's environment. A user's own GDK_GL stays.
void tGtkForgetGLSetting();
