// Styles and output orders of a document's style sets: default styles for
// every element type and attribute, styles for new ones, copies of whole
// sets, orders rebuilt or re-sorted after the schema, and the colours file
// ("key|FG[,BG]" lines) of the current set. GUI thread; no announcements
// unless stated.
#pragma once

#include <wx/string.h>

class tcAttribute;
class tcDocument;
class tcDTD;
class tcElement;
class tcOrder;
class tcStyle;
class tcStyles;

// The dictionary and language section element types (IDs 1 and 2).
bool tIsSpecialElement(unsigned uElementID);
void tCreateDefaultStyles(tcDocument* pDoc, tcStyles* pStyles);
// Appends to every style set of the document; null texts are empty.
void tAddStyleElement(tcDocument* pDoc, tcElement* pElement, const wchar_t* sFont, float fSize, int nB, int nI,
                      int nU, int nSup, int nSub, const wchar_t* sBeforeI, const wchar_t* sAfterI,
                      const wchar_t* sBeforeO, const wchar_t* sAfterO, const wchar_t* sColourF,
                      const wchar_t* sColourB, const wchar_t* sBeforeG, const wchar_t* sAfterG,
                      const wchar_t* sBetween);
void tAddStyleAttribute(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, const wchar_t* sFont, float fSize,
                        int nB, int nI, int nU, int nSup, int nSub, const wchar_t* sBeforeI, const wchar_t* sAfterI,
                        const wchar_t* sBeforeO, const wchar_t* sAfterO, const wchar_t* sColourF,
                        const wchar_t* sColourB, const wchar_t* sBeforeG, const wchar_t* sAfterG,
                        const wchar_t* sBetween);
// Copies every property of the given style.
void tAddStyleAttribute(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, const tcStyle& style);
// The copy belongs to the caller; masks are not copied.
tcStyles* tCloneStyleSet(tcStyles* pStyles, const wxString& sName);
// Rebuilds the set's order after the schema, keeping item visibility.
tcOrder* tSetStyleOrderToDTDOrder(tcStyles* pStyles, tcDTD* pDTD);
bool tSyncStyleOrderWithElementChildOrder(tcDocument* pDoc, tcElement* pElement);
bool tSyncStyleOrderWithElementChildOrder(tcDocument* pDoc, tcElement* pElement, tcOrder* pOrder);
// The colours of the current style set; written through a temporary file.
bool tSaveColours(tcDocument* pDoc, const wchar_t* sPath);
void tLoadColours(tcDocument* pDoc, const wchar_t* sPath);
