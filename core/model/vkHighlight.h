// Highlights: the records a filter leaves behind to say why a node passed,
// the two standard marks and the order in which a collected vector is sorted.
#pragma once

#include "model/vkStyle.h"

#include <vector>

class tcNode;
class tcAttribute;

// tsHighlight marks one node, or one attribute value of a node (optionally a
// range of its characters), in the style the preview draws it with.
struct tsHighlight
{
    // The node marked; never owned.
    tcNode* pNode = nullptr;
    // The attribute whose value in pNode is marked; null marks the node.
    tcAttribute* pAttribute = nullptr;
    // Kept null by this library; copied with the record.
    void* pReserved1 = nullptr;
    void* pReserved2 = nullptr;
    // First marked character of the value; -1 marks the whole value.
    int nStart = -1;
    // Number of marked characters; -1 together with nStart -1.
    int nLength = -1;
    tcStyle Style;
};

// Appends a node highlight: all four borders double, 2.0 wide, "404090".
void tAddNodeHighlight(std::vector<tsHighlight>& aHighlights, tcNode* pNode);
// Appends an attribute highlight: all four borders dashed, 2.0 wide, "404090".
void tAddAttributeHighlight(std::vector<tsHighlight>& aHighlights, tcNode* pNode, tcAttribute* pAttribute);
// The same when the caller asked for marks, that is pHighlights is not null.
void tMarkNode(std::vector<tsHighlight>* pHighlights, tcNode* pNode);
void tMarkAttribute(std::vector<tsHighlight>* pHighlights, tcNode* pNode, tcAttribute* pAttribute);

// The place of a node on the scale of node IDs: its own ID for an element
// node, else derived from the nearest element siblings or ancestors' next
// siblings; 0 for null, -1 when nothing qualifies.
int tHighlightNodeKey(tcNode* pNode);
// The highlight order: by node key, then attribute identity (null first),
// then nStart.
bool tHighlightLess(const tsHighlight& a, const tsHighlight& b);
// Stable sort by tHighlightLess; nothing is merged or dropped.
void tSortHighlights(std::vector<tsHighlight>& aHighlights);
