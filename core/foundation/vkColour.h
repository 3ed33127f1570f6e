// Colours written as six hexadecimal digits (RRGGBB), as styles and settings
// keep them.
#pragma once

#include <string>

#include <wx/colour.h>

// tsRGB is one colour's three channels.
struct tsRGB
{
    unsigned char uRed = 0;
    unsigned char uGreen = 0;
    unsigned char uBlue = 0;
};

// A missing or non-hexadecimal digit counts as 0.
tsRGB tHexToRGB(const std::string& sHex);

// RRGGBB as the toolkit's colour, fully opaque. Inline, so that only the
// GUI code that calls it needs the toolkit's GUI library.
inline wxColour HexToColour(const std::string& sHex)
{
    const tsRGB rgb = tHexToRGB(sHex);
    return wxColour(rgb.uRed, rgb.uGreen, rgb.uBlue, 255);
}
