// The text and colour of an entry-tree item, made from the node, its
// document, the tree's configuration and its tag set; and the parser-
// analyzer tables that annotate labels.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

class tcDocument;
class tcNode;
class tcReferences;
class tcTagSet;
class tcTreeViewConfig;
class wxColour;

// One marker that the parser-analyzer rules attached to a node; the label
// reads only the node and the marker text.
struct tsParserAnalyzerMarker
{
    tcNode* pNode = nullptr;
    const std::wstring* pMarker = nullptr;
    int nValue = 0;
};

// Filled by the section window and the controller, read by labels; the
// label compares the node addresses only.
extern std::map<tcNode*, std::vector<tsParserAnalyzerMarker>> g_mapParserAnalyzerMarkers;
extern std::set<tcNode*> g_setParserAnalyzerHashNodes;
extern std::wstring g_sParserAnalyzerRulesFile;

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
