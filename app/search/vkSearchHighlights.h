// The program-wide search highlights: filled by the search-and-replace
// dialog on every find, adjusted by a replace, drawn by the section preview.
// GUI thread only.
#pragma once

#include "model/vkHighlight.h"

#include <vector>

extern std::vector<tsHighlight> g_aSearchHighlights;

// Lets the section preview read g_aSearchHighlights; idempotent.
void tRegisterSearchHighlights();

// The two styles of a find: the current match, and every further match of
// the same entry.
tcStyle tCurrentMatchStyle();
tcStyle tFurtherMatchStyle();
