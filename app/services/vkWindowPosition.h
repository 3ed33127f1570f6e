// Remembered places of the frame's dialogs: four integers "x", "y", "w" and
// "h" under the settings path the caller has set, read back so that the
// rectangle is usable on the display as it is now. GUI thread only.
#pragma once

class wxConfigBase;
class wxRect;
class wxWindow;

// Fills the rectangle: the default size centred over the reference window,
// then what is stored; the size at least half the default and at most the
// display, a position off the display centred over the reference window,
// or, when that is off too, on the display. The defaults must be above 0.
void tReadWindowPosition(wxWindow* pReference, wxConfigBase* pConfig, int& x, int& y, int& nWidth, int& nHeight,
                         int nDefaultW, int nDefaultH);
// The same for a reference rectangle and a display of that width and height.
void tReadWindowPositionOn(const wxRect& reference, int nDisplayW, int nDisplayH, wxConfigBase* pConfig, int& x,
                           int& y, int& nWidth, int& nHeight, int nDefaultW, int nDefaultH);
// Stores the window's position and size; negative values are not written.
void tWriteWindowPosition(wxConfigBase* pConfig, wxWindow* pWindow);
