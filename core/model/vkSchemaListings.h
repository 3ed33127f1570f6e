// The schema's element types and attributes as lines of text on the
// clipboard, one name a line. GUI thread only.
#pragma once

class tcDTD;
class tcElement;

void tCopyElementListToClipboard(tcDTD* pDTD);
void tCopyAttributeListToClipboard(tcElement* pElement);
void tCopyAllowedChildElementsListToClipboard(tcElement* pElement);
void tCopyFullElementListToClipboard(tcDTD* pDTD);
