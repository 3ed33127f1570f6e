// Draws the preview's check-out status images (15 x 14 GIFs) at build time,
// so that no image is kept in the repository: a hollow grey circle for an
// entry that nobody holds, a green disc with a white tick for one held by
// the current user, a red disc with a white bar for one held by another.
// Usage: DrawStatusImages <output folder>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/palette.h>
#include <wx/quantize.h>
#include <wx/init.h>
#include <wx/filename.h>

#include <cmath>
#include <cstdio>

namespace
{
constexpr int W = 15;
constexpr int H = 14;

wxImage Blank()
{
    wxImage image(W, H);
    image.SetRGB(wxRect(0, 0, W, H), 255, 255, 255);
    // White is the transparent colour of the GIF.
    image.SetMaskColour(255, 255, 255);
    return image;
}

double Distance(int x, int y) { return std::hypot(x - 7.0, y - 6.5); }

void Disc(wxImage& image, unsigned char r, unsigned char g, unsigned char b, bool bHollow)
{
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const double d = Distance(x, y);
            if (d <= 6.4 && (!bHollow || d >= 4.6))
                image.SetRGB(x, y, r, g, b);
        }
}

bool Save(const wxImage& image, const wxString& sFolder, const char* sName)
{
    const wxString sPath = wxFileName(sFolder, sName).GetFullPath();
    // GIF needs a palette: the few colours drawn give one exactly.
    wxImage indexed;
    wxPalette* pPalette = nullptr;
    if (!wxQuantize::Quantize(image, indexed, &pPalette, 256, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE))
        return false;
    indexed.SetPalette(*pPalette);
    delete pPalette;
    indexed.SetMaskColour(255, 255, 255);
    if (!indexed.SaveFile(sPath, wxBITMAP_TYPE_GIF))
    {
        std::fprintf(stderr, "cannot write %s\n", static_cast<const char*>(sPath.utf8_str()));
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    wxInitializer init;
    wxLog::SetActiveTarget(new wxLogStderr);
    wxImage::AddHandler(new wxGIFHandler);
    const wxString sFolder = wxString::FromUTF8(argv[1]);

    wxImage in = Blank();
    Disc(in, 128, 128, 128, true);

    wxImage self = Blank();
    Disc(self, 40, 150, 40, false);
    for (int i = 0; i < 3; ++i)
        self.SetRGB(4 + i, 6 + i, 255, 254, 254);
    for (int i = 0; i < 5; ++i)
        self.SetRGB(7 + i, 8 - i, 255, 254, 254);

    wxImage other = Blank();
    Disc(other, 200, 30, 30, false);
    for (int x = 4; x <= 10; ++x)
        for (int y = 6; y <= 7; ++y)
            other.SetRGB(x, y, 255, 254, 254);

    return Save(in, sFolder, "CheckedIn.gif") && Save(self, sFolder, "CheckedOutSelf.gif") &&
                   Save(other, sFolder, "CheckedOutOther.gif")
               ? 0
               : 1;
}
