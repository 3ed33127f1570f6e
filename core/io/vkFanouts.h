// Read-only queries over a document's node tree: the translation
// equivalents (TEs) of an entry and its fan-outs (the other entries of its
// section that share a TE with it, or in a termbase a term), and, for one
// element type, how often each sequence of child types and each set of
// attributes with values occurs. Every list and map is appended to, never
// cleared. The tree must not change meanwhile.
#pragma once

#include <map>
#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;
class tcIO;
class tcLanguage;
class tcNode;
class wxString;

// The display value of the attribute on every node of the element type at
// and below the root, in pre-order, empty values included.
void FindAllAttributeValues(tcNode* pRoot, tcElement* pElement, tcAttribute* pAttr, std::vector<wxString>& aValues);
// The entry's TE texts in TE-field order, then tree order; duplicates and
// empty texts stay.
void FindAllTEs(tcDocument* pDoc, tcLanguage* pSection, tcEntry* pEntry, std::vector<wxString>& aValues);
// Appends, once each and in section order, the other entries of the
// entry's section that share a non-empty TE (in a termbase: a term value)
// with it. With an IO each entry is loaded first; one that does not load is
// not compared, and a load that reports cancellation stops the search.
// False when it stopped early or had nothing to search (no document, entry,
// section, or a termbase without term fields).
bool FindFanouts(tcDocument* pDoc, tcIO* pIO, tcEntry* pEntry, std::vector<tcEntry*>& aEntries);

// For each node of the element type at and below the root: the sequence of
// its children's element types (runs of one type count once; text children
// only with bIncludeText, as a null type) gets one more count.
void GetChildPatternCounts(tcDocument* pDoc, tcNode* pRoot, tcElement* pElement,
                           std::map<std::vector<tcElement*>, int>& aCounts, bool bIncludeText);
// For each node of the element type: the element's attributes, in their
// order, that carry a value on it (a fixed attribute by its fixed value)
// get one more count.
void GetAttrPatternCounts(tcDocument* pDoc, tcNode* pRoot, tcElement* pElement,
                          std::map<std::vector<tcAttribute*>, int>& aCounts);
