// Saves the whole virtual screen as a PNG, for looking at a window a test
// built (the tests take the file name from an environment variable).
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

namespace qtest
{
inline void SaveScreenshot(const char* sPath)
{
    wxScreenDC dc;
    const wxSize size = dc.GetSize();
    wxBitmap bmp(size);
    wxMemoryDC mem(bmp);
    mem.Blit(0, 0, size.GetWidth(), size.GetHeight(), &dc, 0, 0);
    mem.SelectObject(wxNullBitmap);
    bmp.SaveFile(sPath, wxBITMAP_TYPE_PNG);
}
}
