// Fonts and colours of element types and attributes, taken from a style set
// with fall-backs along the schema: attribute, its element, the parent
// elements, the entry element (ID 4) and a fixed default. Windows that draw
// entries outside the HTML preview use them. The schema is the current
// document's; results are UTF-8 (colours as six hexadecimal digits), empty
// for not set. Main thread.
#pragma once

#include <string>

class tcStyles;

// The font of the element's style (attribute ID below 0) or of the
// attribute's style when it is set and installed; else empty. Empty also
// without a style set or current document, or for an element or attribute
// that the schema lacks.
std::string GetStyleFontHelper(tcStyles* pStyles, int nElementID, int nAttributeID);
// With fall-backs: attribute, element, entry element, "Arial". Never empty.
std::string GetStyleFont(tcStyles* pStyles, int nElementID, int nAttributeID = -1);
// The text (bForeground) or background colour of that style when it has
// exactly six characters; else empty.
std::string GetStyleColourHelper(tcStyles* pStyles, int nElementID, int nAttributeID, bool bForeground);
// With fall-backs: the style itself, the element, up to ten parent
// elements, the entry element, then sFallback. Empty only without a style
// set.
std::string GetStyleColour(tcStyles* pStyles, int nElementID, int nAttributeID = -1, const char* sFallback = "909090",
                           bool bForeground = true);
// The first element type, in schema order, that allows the element as a
// child; -1 for an unknown element, for the section element (ID 2) and when
// none does.
int GetParentID(int nElementID);
