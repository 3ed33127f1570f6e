// Restructuring operations for scripts and tools: reshape a document's
// schema, move nodes around by element type, delete entries the safe way
// and merge corpus homonyms, each in one call.
//
// Conventions of the int operations: names are looked up exactly; 0 is
// success and -1 failure; a null document gives -1 silently; a name that
// is not found is told in an "Error" message box through the prompt layer
// (logged as "MSG:" without a user) and nothing changes. Main thread only:
// they may ask the user and fire events that windows handle.
#pragma once

#include <wx/string.h>

#include <vector>

class tcDocument;
class tcElement;
class tcEntry;
class tcLanguage;
class tcNode;

// Schema. A new element type or attribute takes the schema's next type ID.
// The element type gets a style in every style set; it is no one's child
// yet.
int tCreateElementType(tcDocument* pDoc, wxString sName, bool bPCDATA);
// A text attribute; every existing node of the type gets an empty value and
// every style set an attribute style and a visible order item.
int tCreateAttribute2(tcDocument* pDoc, wxString sElement, wxString sAttribute);
// Constraint names "CHILD_ONE", "CHILD_ZEROORMORE", "CHILD_ONEORMORE",
// "CHILD_ZEROORONE"; any other is told and taken as CHILD_ZEROORMORE. An
// existing relation keeps its place and flags.
int tSetChildRelation(tcDocument* pDoc, wxString sParent, wxString sChild, wxString sConstraint);
// A missing or read-only relation is 0 and nothing changes. Nodes already in
// the tree stay.
int tRemoveChildRelation(tcDocument* pDoc, wxString sParent, wxString sChild);
// A name that another element type has is refused.
int tRenameElementType(tcDocument* pDoc, wxString sOld, wxString sNew);
// In every node of the type the first attribute's text gets the second's
// appended, and the second is emptied. The same attribute twice is refused.
int tMergeAttributes(tcDocument* pDoc, wxString sElement, wxString sFirst, wxString sSecond);

// Tree. Nodes of an element type are always found from the document root in
// pre-order; the entries touched are marked changed and the document dirty.
//
// Wraps the child-type children of every parent-type node in new nodes of
// the new type: one per child, or one for all children of a parent.
int InsertParentBetween(tcDocument* pDoc, wxString sParent, wxString sChild, wxString sNew, bool bOneForAll);
int tInsertParentBetweenEach(tcDocument* pDoc, wxString sParent, wxString sChild, wxString sNew);
int tInsertParentBetweenAll(tcDocument* pDoc, wxString sParent, wxString sChild, wxString sNew);
// The new name comes second here; each unknown child name is told and
// skipped.
int tInsertParentBetweenAll(tcDocument* pDoc, wxString sParent, wxString sNew, std::vector<wxString> asChildren);
// Replaces every old-type node (from pStart, or the root) by a new node of
// the new type in its place, with the values of same-named attributes and
// all children; the old nodes leave the document. The root is not replaced.
int tReplaceElementInPlace(tcDocument* pDoc, wxString sOld, wxString sNew, tcNode* pStart);
// Lifts child-type children of parent-type nodes that are not entries into
// the grandparent; the emptied parents stay.
int tMoveAllToGrandparent(tcDocument* pDoc, wxString sParent, wxString sChild);
// Orders the child-type children of every parent-type node by the
// attribute's text, compared loosely (case, accents and hyphens ignored).
int tSortElementsByAttribute(tcDocument* pDoc, wxString sParent, wxString sChild, wxString sAttribute);
// Unwraps the node: its children take its place in their order. With a
// document the emptied node leaves it and is destroyed; without, it stays.
// Entries are refused (logged) and nothing changes.
void tPullRug(tcDocument* pDoc, tcNode* pNode);
// tPullRug on pStart and each of its descendants of the type, in pre-order.
void tPullRugAllOfElementType(tcDocument* pDoc, tcNode* pStart, tcElement* pElement);

// Entries. Deletes the entry after asking (unless bNoConfirm or without
// user interaction): references to it are removed, the other homonyms
// renumbered, the entry put on the document's deleted list. False when
// declined or an argument is null. The document is not marked dirty.
bool tDeleteEntry(tcLanguage* pSection, tcEntry* pEntry, bool bNoConfirm);
// Merges corpus entries ("CORP2" "[CORP2]" or "[CORP]") that hold at most a
// "References" node into a homonym of the same "PartOfSpeech": frequency
// summed, notes and corpus forms collected, cross-reference text merged;
// the merged entries leave the document and the section is re-sorted.
// Works on the "Lemma" element type; a missing attribute reads as empty and
// is never written. False when an argument is null.
bool tCombineHomonyms(tcLanguage* pSection, tcDocument* pDoc);
