// The text and colour of an entry-tree item, made from the node, its
// document, the tree's configuration and its tag set, with the markers of
// the parser-analyzer tables.
#pragma once

#include "services/vkParserAnalyzerTables.h"

#include <string>

class tcDocument;
class tcNode;
class tcReferences;
class tcTagSet;
class tcTreeViewConfig;
class wxColour;

// Attributes with this flag are left out of tree labels when their default
// kind is fixed.
constexpr unsigned int ATTRFLAG_NOTREE = 512;

// Tree labels are cut to this many characters, lemma signs and fixed
// attribute values inside them to the shorter length.
constexpr size_t tTREE_LABEL_MAX = 3000;
constexpr size_t tTREE_LABEL_PART_MAX = 1500;

// Appends the label of the node to sOut (a null node, or one without element
// type, assigns a fixed error text). The configuration and tag set may be
// null (treated as empty and default).
void tMakeTreeNodeLabel(tcNode* pNode, tcDocument* pDoc, const tcTreeViewConfig* pConfig, const tcTagSet* pTags,
                        std::wstring& sOut);
// The lemma sign part of an entry's label: sign, "[n]" for a homonym, " ".
void tAppendLemmaSignLabel(tcNode* pEntry, std::wstring& sOut);
// The references part of a cross-reference node's label.
void tAppendReferencesLabel(tcReferences* pRefs, tcDocument* pDoc, std::wstring& sOut);

// The item colour of the node as six hexadecimal digits (possibly empty
// without a style set).
std::string tGetTreeItemColourText(tcNode* pNode, tcDocument* pDoc);
wxColour tGetTreeItemColour(tcNode* pNode, tcDocument* pDoc);
