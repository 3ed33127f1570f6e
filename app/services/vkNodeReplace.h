// Editing helpers over the document model: turning a node into a node of
// another element type in place, reading an attribute by name, and
// switching elements and attributes on or off in the current style set's
// output order. Main thread.
#pragma once

#include <wx/string.h>

class tcAttribute;
class tcDocument;
class tcElement;
class tcNode;

// Replaces the node by a new node of the new type at the same place: values
// go over by attribute name, the rest pair with the new type's free
// attributes in schema order; the children move over. The old node leaves
// the document (an entry waits on the deleted list, any other node is
// destroyed). Null when an argument is null or the node has no parent.
tcNode* tDoReplaceNode(tcDocument* pDoc, tcNode* pNode, tcElement* pNewType);
// The value of the node's attribute of that name as text; empty when there
// is none. An entry is loaded first.
wxString tGetAttributeAsStringByName(tcNode* pNode, const wchar_t* sName);

// Visibility in the current style set's output order. Without a usable
// current style set nothing happens; otherwise the document is marked dirty
// and, with a sender, Evt_OutputOrderChanged fires (sender, null).
// Inverts every child item of the element, in every element's list.
void tToggleElementStyleVisibility(tcElement* pElement, tcDocument* pDoc, void* pSender);
// Sets every child item of the element, in every element's list.
void tSetElementStyleVisibility(tcElement* pElement, tcDocument* pDoc, bool bVisible, void* pSender);
// Sets the child items of the child in the parent's list only.
void tSetElementStyleVisibility(tcElement* pParent, tcElement* pChild, tcDocument* pDoc, bool bVisible,
                                void* pSender);
// Sets the attribute items of the attribute in the element's list only.
void tSetAttributeStyleVisibility(tcElement* pElement, tcAttribute* pAttribute, tcDocument* pDoc, bool bVisible,
                                  void* pSender);
