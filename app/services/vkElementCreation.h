// Element creation that keeps nodes complete: a new element gets the
// children its schema requires, recursively; plus finding or adding element
// types by name, pruning empty branches and the headword test. Main thread.
#pragma once

class tcAttribute;
class tcDocument;
class tcElement;
class tcNode;

// Adds every missing required child (exactly one, one or more) below the
// node, recursively; a type is added at most once per call. New nodes are
// allocated in the node's own document. With bMarkModified each new node is
// stamped and its entry marked changed, with Evt_EntryChanged.
void AutoAddRequiredChildren(tcNode* pNode, bool bMarkModified = false);
// The same for one child type, with the constraint of the node type's
// relation to it; nothing when there is no relation.
void AutoAddRequiredChild(tcNode* pNode, tcElement* pType, bool bMarkModified = false);
// A detached new element of that type in the document, with its required
// children; null when the type or the document is missing.
tcNode* AllocateElementByIDHelper(int nElementID, tcDocument* pDoc);
tcNode* AllocateElementHelper(tcElement* pType, tcDocument* pDoc);
// Removes every empty node of the subtree, the node itself included,
// deepest first. A removed entry waits on the document's deleted list; any
// other removed node is destroyed.
void tPruneEmptyNodeBranches(tcDocument* pDoc, tcNode* pNode);
// The node is an entry and the attribute is its headword (ID 1).
bool tIsHeadword(tcNode* pNode, tcAttribute* pAttribute);
// The element type of that name, added (with an unset style in every style
// set) when missing; null without a document or name.
tcElement* tAddElement(tcDocument* pDoc, const wchar_t* sName, bool bMarkChanged);
