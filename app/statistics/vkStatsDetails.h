// The deeper statistics tables of one field or one element type: value and
// character inventories, element details with their relation and pattern
// tables, sibling patterns, child values and the character table. Pages
// are UTF-8 HTML texts. Main thread only; the document must not change
// meanwhile.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;
class tcNode;
class tcProgress;
class tcStatsView;

// tsTextCount is one distinct text of a count list.
struct tsTextCount
{
    std::wstring sText;
    uint32_t nCount = 0;
};

// tcTextCountList holds distinct texts with counts in ascending text order,
// through an ordered index so that large inventories insert in log time.
class tcTextCountList
{
public:
    size_t size() const { return m_Counts.size(); }
    bool empty() const { return m_Counts.empty(); }
    // 0 for a text not in the list.
    uint32_t Count(const std::wstring& sText) const;
    // The records in text order.
    std::vector<tsTextCount> Records() const;

    std::map<std::wstring, uint32_t> m_Counts;
};

// Counts the text once more; answers its count after the addition.
uint32_t tAddTextCount(tcTextCountList& list, const std::wstring& sText);
uint32_t tAddTextCount(tcTextCountList& list, std::wstring&& sText);
// Display order: larger count first, then smaller text (a prefix first).
bool tTextCountGreater(const tsTextCount& a, const tsTextCount& b);
// The records in display order.
std::vector<tsTextCount> tSortedTextCounts(const tcTextCountList& list);

// The display values of the attribute on every node of the element type.
// False when the user cancelled through the progress object (optional).
bool statsGAV(tcDocument* pDoc, int nStep, unsigned nSteps, unsigned nExpected, tcElement* pElement,
              tcAttribute* pAttr, tcTextCountList* pList, tcProgress* pProgress);
// The characters of those values, or with neither element nor attribute of
// every text node; a surrogate pair is one character.
bool statsGAC(tcDocument* pDoc, int nStep, unsigned nSteps, unsigned nPerStep, tcElement* pElement,
              tcAttribute* pAttr, tcTextCountList* pList, tcProgress* pProgress);

// tsNodeTypeKey names a kind of node: -1 none, 0 an element of the type,
// else the class type (13 text, 14 error, 15 CDATA) without type.
struct tsNodeTypeKey
{
    int nKind = -1;
    tcElement* pElement = nullptr;
    bool operator<(const tsNodeTypeKey& o) const;
};
tsNodeTypeKey tNodeTypeKeyOf(const tcNode* pNode);

// Orders element types by ID (none first), so that pages are the same on
// every run.
struct tcElementIDLess
{
    bool operator()(const tcElement* a, const tcElement* b) const;
};
struct tcElementSetLess
{
    bool operator()(const std::set<tcElement*, tcElementIDLess>& a,
                    const std::set<tcElement*, tcElementIDLess>& b) const;
};

using tcElementCountMap = std::map<tcElement*, int, tcElementIDLess>;
using tcElementSet = std::set<tcElement*, tcElementIDLess>;

// tsElementDetails is what statsCED gathers about one element type.
struct tsElementDetails
{
    tcElementCountMap Parents;
    tcElementCountMap Children;
    std::map<tcElementSet, int, tcElementSetLess> ChildPatterns;
    tcElementCountMap Siblings;
    std::map<tsNodeTypeKey, int> Left;
    std::map<tsNodeTypeKey, int> Right;
    std::map<tsNodeTypeKey, int> Right2;
};

// Adds the sub-tree at pStart to the record, then adds every element type
// whose declaration allows the element as a child to Parents (0 when new).
void statsCED(tcDocument* pDoc, tcElement* pElement, tcNode* pStart, tsElementDetails* pDetails);
void statsCEDRecurse(tcDocument* pDoc, tcElement* pElement, tcNode* pNode, tsElementDetails* pDetails);

// The relation tables of the record; bLinks adds the filter links.
void statsED2H(std::string& sPage, tcDocument* pDoc, tcElement* pElement, const tsElementDetails& details,
               bool bLinks);
// The child-sequence table (text children as null members when
// bTextIncluded) and the attribute-combination table.
void statsOCPC(std::string& sPage, tcDocument* pDoc, tcElement* pElement,
               const std::map<std::vector<tcElement*>, int>& counts, bool bTextIncluded);
void statsOAPC(std::string& sPage, tcDocument* pDoc, tcElement* pElement,
               const std::map<std::vector<tcAttribute*>, int>& counts);
// The five neighbour tables of the element type.
void statsSSP(tcDocument* pDoc, tcElement* pElement, std::string& sPage);

// tsPlacedNode is a node with its parent and its position there: siblings
// are then read by index, not searched for in long sibling lists.
struct tsPlacedNode
{
    tcNode* pNode;
    tcNode* pParent;
    size_t nIndex;
    // The sibling that far to the right (left when negative); null for none.
    tcNode* Sibling(long nOffset) const;
};

// tcStatsSubjects holds the nodes of every element type, placed, as the
// child-value table takes them (bFiltered: only inside the entries that
// pass their section's current filter), gathered in one walk for the tables
// of many element types and variants. The document and the filters must
// not change while it is used.
class tcStatsSubjects
{
public:
    // With pOnly: the nodes of that type alone.
    tcStatsSubjects(tcDocument* pDoc, bool bFiltered, const tcElement* pOnly = nullptr);
    tcDocument* Document() const { return m_pDoc; }
    bool Filtered() const { return m_bFiltered; }
    bool Holds(const tcElement* pElement) const { return !m_pOnly || m_pOnly == pElement; }
    // The nodes of the type in document order.
    const std::vector<tsPlacedNode>& Of(const tcElement* pElement) const;
    // With bFiltered: the entries of all sections and those that passed.
    unsigned Entries() const { return m_nEntries; }
    unsigned Passing() const { return m_nPassing; }

private:
    void Collect(tcNode* pNode, tcNode* pParent, size_t nIndex);

    tcDocument* m_pDoc;
    bool m_bFiltered;
    const tcElement* m_pOnly;
    unsigned m_nEntries = 0;
    unsigned m_nPassing = 0;
    std::map<const tcElement*, std::vector<tsPlacedNode>> m_Nodes;
};

// The child-value table. Side 0: the node's content; below 0 / above 0:
// up to nSteps siblings to the left / right; bBetween: what stands between
// two nodes of the type. False (page unchanged) without document or
// element, or when the user cancelled. Without a progress object the
// statistics progress dialog is shown.
// Subjects gathered before for the same document and filter setting spare
// the walk.
bool statsSCV(bool bFiltered, tcDocument* pDoc, tcElement* pElement, std::string& sPage, int nSide, bool bWithTags,
              const std::wstring& sQuery, int nSteps, bool bBetween, tcProgress* pProgress = nullptr,
              const tcStatsSubjects* pSubjects = nullptr);

// Rows of the character table of one field (both null: text nodes); sets
// bCancelled when the count was cancelled, and writes what it counted.
void StatsViewAppendCharacterTable(tcDocument* pDoc, int& nStep, int& nSteps, int& nPerStep, tcElement* pElement,
                                   tcAttribute* pAttr, bool& bCancelled, tcProgress* pProgress,
                                   const std::wstring& sTitle, std::string& sPage);

// The rows of one character list: count, character, code point and name.
void tStatsAppendCharacterRows(std::string& sPage, const tcTextCountList& list);

// The element details page over the given nodes, shown in the view.
void ShowElemDetails(tcStatsView* pView, tcElement* pElement, const std::vector<tcNode*>& apNodes);

class tcInterfaceLambda;
// "StatsElemDetailsTagged" (argument 0: the element type): the details page
// over the selected section window's tagged entries.
void tAddElementCommandStatsMethods(tcInterfaceLambda* pInterface);
