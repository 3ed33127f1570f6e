/*
 * Restores and stores dialog rectangles through a settings object whose path the caller has set.
 * Reading starts from a centred default, lays the stored values over it and then corrects size and
 * position to fit the display; tReadWindowPosition finds the reference rectangle and display, and
 * tReadWindowPositionOn does the arithmetic without needing a window.
 */
#include "services/vkWindowPosition.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"

#include <wx/config.h>
#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/toplevel.h>

#include <algorithm>

void tReadWindowPositionOn(const wxRect& r, int W, int H, wxConfigBase* pConfig, int& x, int& y, int& nWidth,
                           int& nHeight, int dw, int dh)
{
    if (dw <= 0)
        tAssert("KelvoniLexFrm", __LINE__, "nDefaultW>0");
    if (dh <= 0)
        tAssert("KelvoniLexFrm", __LINE__, "nDefaultH>0");
    // A reference at x 100 with width 800 and a default width of 400 gives 100 + 400 - 200 = 300.
    const int xCentred = r.x + r.width / 2 - dw / 2;
    const int yCentred = r.y + r.height / 2 - dh / 2;
    x = xCentred;
    y = yCentred;
    nWidth = dw;
    nHeight = dh;
    if (pConfig)
    {
        long n = 0;
        // Each value is read on its own; a missing key leaves the default for that value only.
        if (pConfig->Read("x", &n))
            x = static_cast<int>(n);
        if (pConfig->Read("y", &n))
            y = static_cast<int>(n);
        if (pConfig->Read("w", &n))
            nWidth = static_cast<int>(n);
        if (pConfig->Read("h", &n))
            nHeight = static_cast<int>(n);
    }
    // The display limit is applied last, so it wins even when half the default is wider than the
    // display.
    nWidth = std::min(std::max(nWidth, dw / 2), W);
    nHeight = std::min(std::max(nHeight, dh / 2), H);
    // A position in the last 10 pixels counts as off, as too little would show: at a width of
    // 1920, 1909 is kept and 1910 is not.
    auto off = [](int v, int nLimit) { return v < 0 || v >= nLimit - 10; };
    if (off(x, W))
        x = xCentred;
    if (off(y, H))
        y = yCentred;
    // The centred position can be off as well, for instance when there is no reference window and
    // its empty rectangle gives a negative result.
    if (off(x, W))
        x = W / 2 - dw / 2;
    if (off(y, H))
        y = H / 2 - dh / 2;
    vkLog(L"tReadWindowPosition: %d %d %d %d", x, y, nWidth, nHeight);
}

void tReadWindowPosition(wxWindow* pReference, wxConfigBase* pConfig, int& x, int& y, int& nWidth, int& nHeight,
                         int nDefaultW, int nDefaultH)
{
    const wxRect r = pReference ? pReference->GetRect() : wxRect();
    const int nDisplay = pReference ? wxDisplay::GetFromWindow(pReference) : wxNOT_FOUND;
    // Without a reference window, or with one on no display, the first display is used.
    const wxRect area = wxDisplay(nDisplay == wxNOT_FOUND ? 0u : static_cast<unsigned>(nDisplay)).GetClientArea();
    tReadWindowPositionOn(r, area.width, area.height, pConfig, x, y, nWidth, nHeight, nDefaultW, nDefaultH);
}

void tWriteWindowPosition(wxConfigBase* pConfig, wxWindow* pWindow)
{
    if (!pConfig || !pWindow)
        return;
    const wxRect r = pWindow->GetRect();
    const std::pair<const char*, int> aValues[] = {{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}};
    // A negative value is skipped, so what was stored earlier under that key remains.
    for (const auto& v : aValues)
        if (v.second >= 0)
            pConfig->Write(v.first, v.second);
}
