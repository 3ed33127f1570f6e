// Where the main frame opens: the geometry stored under "/Window" of the
// settings file, brought onto the display.
#pragma once

class wxConfigBase;

// tsWindowGeometry is the main frame's stored position and size.
struct tsWindowGeometry
{
    bool bMaximized = true;
    int x = 0;
    int y = 0;
    int nWidth = 780;
    int nHeight = 585;
};

// Reads "maximized", "x", "y", "width" and "height" of "/Window"; missing
// values keep their defaults. The config's path is restored.
tsWindowGeometry tReadWindowGeometry(wxConfigBase* pConfig);
// At least 640 by 480; a negative coordinate, or one at or beyond the
// display's client width (x) or height (y), becomes 0.
tsWindowGeometry tClampWindowGeometry(const tsWindowGeometry& geometry, int nDisplayWidth, int nDisplayHeight);
