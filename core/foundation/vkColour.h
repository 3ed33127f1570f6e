// Colours written as six hexadecimal digits (RRGGBB), as styles and settings
// keep them.
#pragma once

#include <string>

class wxColour;

// RRGGBB, fully opaque; a missing or non-hexadecimal digit counts as 0.
wxColour HexToColour(const std::string& sHex);
