// Child-relation checks and automatic numbering: an attribute of default
// kind ATTRDEF_AUTONUMBER holds a node's 1-based position among its
// parent's children of the same element type; its display text follows the
// numbering levels of the attribute's style, optionally counting only the
// nodes the style set's masks leave visible.
#pragma once

#include "model/vkStyle.h"

#include <vector>

class tcAttribute;
class tcDictionary;
class tcEntry;
class tcLanguage;
class tcNode;
class tcStyleAttribute;
class tcStyles;
class wxString;

// One more child of that element type may be added under the node.
bool tMayAddMoreChildren(tcNode* pNode, unsigned uElementID);
// Deleting the node would leave its parent without a required child.
bool tMayNotDelete(tcNode* pNode);

// Renumbers the node's element type among its siblings.
void CalculateAutoNumbering(tcNode* pNode);
// True when some value changed.
bool CalculateAutoNumberingForElement(tcNode* pParent, unsigned uElementID);

wxString AutoNumberHelper_GetString(int n, teAutoNumberStyle eStyle);
wxString tGetAutoNumberString(tcNode* pNode, tcAttribute* pAttr, tcStyleAttribute* pStyle, bool bUseMasks,
                              tcStyles* pStyles);
wxString tGetAutoNumberStringOverrideNumber(tcNode* pNode, const tcAttribute* pAttr, const tcStyleAttribute* pStyle,
                                            int nNumber, int nSiblings);
// The automatic-number texts of the node's automatic-number attributes,
// the non-empty ones joined by ",".
wxString tGetAutoNumbersString(tcNode* pNode, tcStyles* pStyles, bool bUseMasks);
// The homonym number shown when masked entries do not count.
int tGetRecalculatedHomNum(tcLanguage* pSection, tcEntry* pEntry, tcAttribute* pHomNumAttr, tcStyles* pStyles);
void tFixAutoNumbering(tcEntry* pEntry);
void tFixAutoNumbering(tcDictionary* pDictionary);

// Appends, for each maximal run of consecutive numbers, {first} or
// {first, last}.
void tCondenseNumberList(const std::vector<unsigned>& aNumbers, std::vector<std::vector<unsigned>>& aRuns);

// The node's 1-based position among its parent's children of its element
// type; 1 for a node without parent, 0 for null.
int GetSenseNumber(tcNode* pNode);
