#include "foundation/vkColour.h"

#include "foundation/vkHelpers.h"

#include <wx/colour.h>

#include <algorithm>

wxColour HexToColour(const std::string& sHex)
{
    auto digit = [](char c) { return std::max(0, tHexDigitValue(static_cast<unsigned char>(c))); };
    auto pair = [&](size_t u) {
        const char c1 = u < sHex.size() ? sHex[u] : '0';
        const char c2 = u + 1 < sHex.size() ? sHex[u + 1] : '0';
        return static_cast<unsigned char>(digit(c1) * 16 + digit(c2));
    };
    return wxColour(pair(0), pair(2), pair(4), 255);
}
