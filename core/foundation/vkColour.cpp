/*
 * Reads three pairs of hexadecimal digits at offsets 0, 2 and 4 and ignores later characters; the
 * short text "FF8" gives red 255, green 128 and blue 0.
 */
#include "foundation/vkColour.h"

#include "foundation/vkHelpers.h"

#include <algorithm>

tsRGB tHexToRGB(const std::string& sHex)
{
    auto digit = [](char c) { return std::max(0, tHexDigitValue(static_cast<unsigned char>(c))); };
    auto pair = [&](size_t u) {
        const char c1 = u < sHex.size() ? sHex[u] : '0';
        const char c2 = u + 1 < sHex.size() ? sHex[u + 1] : '0';
        return static_cast<unsigned char>(digit(c1) * 16 + digit(c2));
    };
    tsRGB rgb;
    rgb.uRed = pair(0);
    rgb.uGreen = pair(2);
    rgb.uBlue = pair(4);
    return rgb;
}
