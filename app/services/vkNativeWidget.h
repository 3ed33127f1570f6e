// Native widget state that the toolkit keeps to itself.
#pragma once

class wxWindow;

// Frees the native resources of a window that is not shown, so that the
// controls made inside it get theirs only when it first comes on screen.
// Nothing where the toolkit has no such state.
void tUnrealizeNativeWidget(wxWindow* pWindow);

// True while the window holds its native resources (always true where the
// toolkit has no such state).
bool tIsNativeWidgetRealized(const wxWindow* pWindow);
