// Saves the whole virtual screen as a PNG, for looking at a window a test
// built (the tests take the file name from an environment variable).
#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

#include <dlfcn.h>

namespace qtest
{
// Reads the root window through the toolkit's GDK, whose functions are
// looked up so that the tests need no headers of it: a blit from a
// wxScreenDC gave the first picture of the process again on later calls.
// Whether the file was written.
inline bool SaveScreenshot(const char* sPath)
{
    using tfRoot = void* (*)();
    using tfSize = int (*)(void*);
    using tfGet = GdkPixbuf* (*)(void*, int, int, int, int);
    auto fRoot = reinterpret_cast<tfRoot>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
    auto fWidth = reinterpret_cast<tfSize>(dlsym(RTLD_DEFAULT, "gdk_window_get_width"));
    auto fHeight = reinterpret_cast<tfSize>(dlsym(RTLD_DEFAULT, "gdk_window_get_height"));
    auto fGet = reinterpret_cast<tfGet>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    void* pRoot = fRoot ? fRoot() : nullptr;
    if (!pRoot || !fWidth || !fHeight || !fGet)
        return false;
    GdkPixbuf* pPixels = fGet(pRoot, 0, 0, fWidth(pRoot), fHeight(pRoot));
    if (!pPixels)
        return false;
    // The bitmap takes the pixel buffer over.
    const wxBitmap bmp(pPixels);
    return bmp.SaveFile(sPath, wxBITMAP_TYPE_PNG);
}

// What the screen shows inside the rectangle (screen coordinates); an
// empty image when it cannot be read.
inline wxImage ScreenPixels(const wxRect& rect)
{
    using tfRoot = void* (*)();
    using tfGet = GdkPixbuf* (*)(void*, int, int, int, int);
    auto fRoot = reinterpret_cast<tfRoot>(dlsym(RTLD_DEFAULT, "gdk_get_default_root_window"));
    auto fGet = reinterpret_cast<tfGet>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    void* pRoot = fRoot ? fRoot() : nullptr;
    if (!pRoot || !fGet || rect.IsEmpty())
        return wxImage();
    GdkPixbuf* pPixels = fGet(pRoot, rect.x, rect.y, rect.width, rect.height);
    if (!pPixels)
        return wxImage();
    return wxBitmap(pPixels).ConvertToImage();
}
// How many pixels of the image are not (nearly) white.
inline int CountNonWhitePixels(const wxImage& image)
{
    int n = 0;
    const unsigned char* p = image.IsOk() ? image.GetData() : nullptr;
    for (int i = 0; p && i < image.GetWidth() * image.GetHeight(); ++i, p += 3)
        if (p[0] < 200 || p[1] < 200 || p[2] < 200)
            ++n;
    return n;
}
}
