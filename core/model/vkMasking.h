// Whether a node is hidden by the masks of a style set.
#pragma once

class tcNode;
class tcStyles;

// True for a null node; false without a style set and for text, CDATA and
// error nodes; otherwise true when a mask names the list of one of the
// node's attribute definitions and the node's value selects one of its items.
bool tIsMasked(tcNode* pNode, tcStyles* pStyles);
