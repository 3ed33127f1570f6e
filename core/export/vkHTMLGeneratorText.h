// Helpers shared by the HTML generator's sources; not part of its interface.
#pragma once

#include <string>

// printf into a narrow text.
std::string tHTMLFormat(const char* sFormat, ...) __attribute__((format(printf, 1, 2)));
// The CSS name of a border style; "none" outside 1 to 9.
const char* tHTMLBorderStyleName(int nStyle);
