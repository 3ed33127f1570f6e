// The two node readers of the binary stream primitives (foundation/vkStream.h):
// they read one wide string (int32 count of UTF-16 units, then count x 2
// bytes UTF-16LE) and decode it straight into a node's own text buffer, so
// that loading a node tree allocates each text once.
//
// Both answer false, leaving the node untouched, for a negative count, at end
// of stream, or when the text is cut short by the end of the stream (never
// allocating for more than the bytes that are there); else true. With
// bSkipEmpty a count of 0 leaves the current value (for an attribute, its
// default) as it is; without it the value becomes empty. A value the node
// cannot hold (null node or definition, a slot that does not hold text) is
// read past, and the answer is true.
#pragma once

class wxInputStream;
class tcAttribute;
class tcNode;
class tcText;

// Into the text value of pAttr's slot in pNode (no event).
bool Str_ReadAttrS(wxInputStream* pIn, tcNode* pNode, tcAttribute* pAttr, bool bSkipEmpty);
// Into the text of a text node (no event).
bool Str_ReadTextNode(wxInputStream* pIn, tcText* pText, bool bSkipEmpty);
