// The styles of the program-wide search highlights (g_aSearchHighlights):
// filled by the search-and-replace dialog on every find, adjusted by a
// replace, drawn by the section preview. GUI thread only.
#pragma once

#include "model/vkHighlight.h"
#include "preview/vkSectionPreview.h"

// The two styles of a find: the current match, and every further match of
// the same entry.
tcStyle tCurrentMatchStyle();
tcStyle tFurtherMatchStyle();
