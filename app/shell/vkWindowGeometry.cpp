/*
 * Loads the main frame's stored placement and, as a separate step for the caller, fits it to a
 * display size.
 */
#include "shell/vkWindowGeometry.h"

#include <wx/confbase.h>

tsWindowGeometry tReadWindowGeometry(wxConfigBase* pConfig)
{
    tsWindowGeometry g;
    // Without a config the struct's own defaults are returned.
    if (!pConfig)
        return g;
    const wxString sOldPath = pConfig->GetPath();
    pConfig->SetPath(L"/Window");
    pConfig->Read(L"maximized", &g.bMaximized, true);
    long n = 0;
    if (pConfig->Read(L"x", &n, 0L))
        g.x = static_cast<int>(n);
    if (pConfig->Read(L"y", &n, 0L))
        g.y = static_cast<int>(n);
    if (pConfig->Read(L"width", &n, 780L))
        g.nWidth = static_cast<int>(n);
    if (pConfig->Read(L"height", &n, 585L))
        g.nHeight = static_cast<int>(n);
    pConfig->SetPath(sOldPath);
    return g;
}

tsWindowGeometry tClampWindowGeometry(const tsWindowGeometry& geometry, int nDisplayWidth, int nDisplayHeight)
{
    tsWindowGeometry g = geometry;
    // Size has a lower bound but no upper one: 300 becomes 640, while 5000 stays even on a smaller
    // display.
    if (g.nWidth < 640)
        g.nWidth = 640;
    if (g.nHeight < 480)
        g.nHeight = 480;
    if (g.x < 0 || g.x >= nDisplayWidth)
        g.x = 0;
    if (g.y < 0 || g.y >= nDisplayHeight)
        g.y = 0;
    return g;
}
