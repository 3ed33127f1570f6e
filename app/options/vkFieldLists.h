// Field lists and field splitting. A field is one place in the schema: a
// path from an element type down through child element types, ending at an
// element or at one attribute of the last element. Lists of fields offer
// every element and attribute below a starting element as flat choices;
// tree building makes the chain of nodes a chosen path needs; splitting
// breaks attribute values at separators and spreads the parts over new
// elements. Main thread.
#pragma once

#include <set>
#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class tcNode;

// tcField is one step of a path: an element type, the attribute (null when
// the step names the element) and the depth of the walk that made it.
struct tcField
{
    tcElement* pElement = nullptr;
    tcAttribute* pAttribute = nullptr;
    int nDepth = 0;
};

// tcFieldsList is one path, from the starting element down; its last step
// says what the path names.
struct tcFieldsList
{
    std::vector<tcField> aFields;
};

// A walk stops appending at this many lists (one log line), since a densely
// recursive schema at a large depth has factorially many paths.
constexpr size_t FIELDS_LIST_MAX = 100000;

// Appends the paths below the start element, to the depth /TreeView
// MaxDepth (read at each call; 0 or less counts as 1, above 100 as 100):
// element paths when bElements, attribute paths when bAttributes.
void tBuildFieldsList(std::vector<tcFieldsList>& aOut, tcElement* pStart, bool bElements, bool bAttributes);
// The same with an explicit depth (below 2 counts as 1, 100 or more as 100)
// and element types not descended into below the start element.
void tBuildFieldsListToDepth(std::vector<tcFieldsList>& aOut, tcElement* pStart, bool bElements, bool bAttributes,
                             int nDepth, std::set<tcElement*>* pSkip);
// The index of the first list whose last step is that element and attribute
// (0 for a step without attribute); -1 when none is.
int tFindField(const std::vector<tcFieldsList>& aLists, int nElementID, int nAttributeID);
// Every list whose last step is that element and, unless the attribute ID
// is 0, that attribute; in list order.
std::vector<int> tFindFields(const std::vector<tcFieldsList>& aLists, int nElementID, int nAttributeID);
// Realises steps 1 to nCount-1 of the path under the node (step 0 is the
// node's own type), reusing an existing child where no further one may be
// added, and returns the node of the last step; the node itself for a
// count below 2; null for no node or a step without element. New nodes go
// at nIndex when it is not -1, else last with bAddLast, else in schema
// order.
tcNode* tBuildTreeFromFieldList(tcNode* pNode, const std::vector<tcField>& aPath, int nCount, bool bShowInSection,
                                bool bMarkModified, bool bAddLast, int nIndex = -1);
// Splits the values of the attributes (null: the node's text) of every node
// of the element type in the subtree at the separators (joined by "{|}"),
// optionally only values the condition (a case-sensitive regular
// expression) matches. With a new element and attribute the parts go into
// new elements (children, or siblings taking the node's place); otherwise
// into new siblings of the node's own type. False when a node outside an
// entry would change or the modification gate refuses.
bool tSplitField(tcDocument* pDoc, tcNode* pNode, tcElement* pElement, const std::vector<tcAttribute*>& aAttributes,
                 const wchar_t* sSeparators, const wchar_t* sCondition, tcElement* pNewElement,
                 tcAttribute* pNewAttribute, bool bOutsideBrackets, bool bOutsideQuotes, bool bAsChildren);
bool tSplitField(tcDocument* pDoc, tcNode* pNode, tcElement* pElement, tcAttribute* pAttribute,
                 const wchar_t* sSeparators, const wchar_t* sCondition, tcElement* pNewElement,
                 tcAttribute* pNewAttribute, bool bOutsideBrackets, bool bOutsideQuotes, bool bAsChildren);
