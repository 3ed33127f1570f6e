// Which nodes and attributes a style set shows: masks hide nodes that carry
// given list items, and the output order's items can be switched off. The
// output-order look-up adds an empty item list for an element type that
// has none.
#pragma once

class tcAttribute;
class tcDocument;
class tcNode;
class tcStyles;

// True for a null node; false without a style set and for text, CDATA and
// error nodes; otherwise true when a mask names the list of one of the
// node's attribute definitions and the node's value selects one of its items.
bool tIsMasked(tcNode* pNode, tcStyles* pStyles);

// Shown: not masked and switched on in the parent's item list, and (unless
// bNodeOnly) every ancestor up to the section as well. pDoc is only tested
// for presence; the short form takes the node's own document.
bool tIsVisible(tcNode* pNode, tcDocument* pDoc, tcStyles* pStyles, bool bNodeOnly);
bool tIsVisible(tcNode* pNode, tcStyles* pStyles, bool bNodeOnly);

// The set shows the attribute, whatever node holds it.
bool tIsAttributeVisible(tcAttribute* pAttr, tcStyles* pStyles);
// The attribute is shown on that node.
bool tIsAttributeVisible(tcNode* pNode, tcDocument* pDoc, tcAttribute* pAttr, tcStyles* pStyles, bool bNodeOnly);
bool tIsAttributeVisible(tcNode* pNode, tcAttribute* pAttr, tcStyles* pStyles, bool bNodeOnly);
// The node's element type has a switched-on attribute item; masks are not
// consulted.
bool tHasVisibleAttributes(tcNode* pNode, tcStyles* pStyles);

// The nearest sibling in that direction that passes the test; null when
// none.
tcNode* tGetNextVisibleSibling(tcNode* pNode, tcStyles* pStyles);
tcNode* tGetPreviousVisibleSibling(tcNode* pNode, tcStyles* pStyles);
tcNode* tGetNextMaskedSibling(tcNode* pNode, tcStyles* pStyles);
tcNode* tGetPreviousMaskedSibling(tcNode* pNode, tcStyles* pStyles);
tcNode* tGetNextUnmaskedSibling(tcNode* pNode, tcStyles* pStyles);
tcNode* tGetPreviousUnmaskedSibling(tcNode* pNode, tcStyles* pStyles);
