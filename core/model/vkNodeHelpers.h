// Moving around the node tree and reading it: a node's entry, section, root
// and document, special-role descriptors, inherited language tags, the node
// query path language, emptiness tests, attribute copies and tree copies.
// Stateless; run on the caller's thread without locks.
#pragma once

#include "model/vkSpecialType.h"

#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;
class tcLanguage;
class tcNode;
class tcAttrList;
class tcReferences;
class wxString;

// Tree position. A null node gives null or false.
tcNode* tGetNodeEntry(tcNode* pNode);
tcEntry* tEntryOf(tcNode* pNode);
bool tIsEntryNode(tcNode* pNode);
bool tIsInlineNode(tcNode* pNode);
tcNode* tGetNodeSection(tcNode* pNode);
tcLanguage* tGetNodeLanguage(tcNode* pNode);
tcNode* tGetNodeDictionary(tcNode* pNode);
tcDocument* tGetNodeDoc(tcNode* pNode);
tcNode* GetClosestLemmaParent(tcNode* pNode);
// Neither text, CDATA nor an error node; the node must not be null.
bool tIsPlainNode(const tcNode* pNode);
// Inserts in child-relation order and marks the section's reference cache
// for a rebuild; the insertion's position, -1 when refused.
int NodeAddReference(tcNode* pNode, tcReferences* pRefs);

// Entry and node content.
// Marks the entry holding the node changed, without a time stamp; answers
// that entry, or null outside any entry.
tcEntry* tMarkEntryChanged(tcNode* pNode);
std::wstring GetDefDefinition(tcNode* pNode);
// Null when the element type has no such attribute.
const wchar_t* GetExampleExample(tcNode* pNode);
const wchar_t* GetExampleTranslation(tcNode* pNode);
unsigned GetLemmaFrequency(tcLanguage* pSection, tcEntry* pEntry);
bool IsSenseNode(tcNode* pNode, tcLanguage* pSection);
bool tHasListItem(tcNode* pNode, tcAttrList* pList, unsigned uItemID, bool bDescendants);
bool tElementIsEmpty(tcNode* pNode);
bool tAttributeHasValue(tcNode* pNode, tcAttribute* pAttr, bool bCountFixed);
std::wstring tGetEntryFriendlyString(tcDocument* pDoc, tcEntry* pEntry, unsigned uMaxLen);
bool tIsTermDocument(tcDocument* pDoc);

// Descriptors and notes.
bool tIsFreqDesc(tcLanguage* pSection, unsigned uElementID, unsigned uAttributeID);
bool tHasDesc(std::vector<tcAttributeDesc>& aDesc, unsigned uElementID, unsigned uAttributeID);
void tRemoveDesc(std::vector<tcAttributeDesc>& aDesc, const tcAttributeDesc& desc);
bool tIsNotesField(tcLanguage* pSection, unsigned uElementID, unsigned uAttributeID);
void tFindSpecialAttributes(tcDocument* pDoc, teSpecialType eType, std::vector<tcAttribute*>& aOut);
bool tSetNotes(tcEntry* pEntry, tcLanguage* pSection, const wchar_t* sText);
wxString tGetNotes(tcEntry* pEntry, tcLanguage* pSection);

// Language tags ("xml:lang" or "lang").
tcAttribute* tGetXMLLangAttr(tcElement* pElement);
std::wstring tGetXMLLang(tcNode* pNode);
std::wstring tGetInheritedXMLLang(tcNode* pNode);

// Node queries: "@name" display value, "@@name" raw value, "/" the XML of
// the children, or steps separated by "/" (element names, "name[N]", "..",
// ".", "text()") ending in one of those. Anything not found gives "".
wxString tQuery(tcNode* pNode, const wchar_t* sPath);
std::wstring tQueryS(tcNode* pNode, const wchar_t* sPath);

// Copies the raw value; an empty source leaves the target unchanged.
void tCopyAttribute(tcNode* pSrc, tcAttribute* pSrcAttr, tcNode* pDst, tcAttribute* pDstAttr);
// Copies by name, then pairs the rest with the free targets; what finds no
// target goes to pUnplaced when given.
void tCopyAttributes(tcNode* pSrc, tcNode* pDst, std::vector<tcAttribute*>* pUnplaced);
// A detached deep copy inside the document, with new node IDs.
tcNode* tCloneTree(tcDocument* pDoc, tcNode* pNode);
