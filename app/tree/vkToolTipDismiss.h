// Native tooltips that go when another window takes over.
#pragma once

// Hides every tooltip on screen. The toolkit hides one only on events in
// the window it belongs to, so one shown when a dialog opens stayed above
// the dialog until the pointer came back.
void tHideNativeToolTips();

// True while a tooltip is on screen.
bool tIsNativeToolTipShown();

// From now on a tooltip goes when a dialog is shown or the program loses
// the focus. Installed once however often it is called.
void tInstallToolTipDismissal();
