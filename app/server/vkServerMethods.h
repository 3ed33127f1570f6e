// The records of the entry and search methods and the node conditions with
// which a search tells the text search what to skip and the renderer what
// to leave out.
#pragma once

#include "foundation/vkRegEx.h"
#include "io/vkExportOptions.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class tcDocument;
class tcElement;
class tcNode;

// tsFieldEdit is one change of "EditEntry": a node's attribute by name.
struct tsFieldEdit
{
    unsigned m_nNodeID = 0;
    std::wstring m_sAttrName;
    std::wstring m_sValue;
};

// tsSearchRequest holds the parameters of one "Search" call.
struct tsSearchRequest
{
    std::wstring m_sQuery;
    bool m_bCaseSensitive = false;
    bool m_bWholeWordOnly = false;
    bool m_bShowUnapproved = false;
    // "Include0".."Include10", "Show0".."Show10".
    std::map<std::wstring, bool> m_mapFlags;
    std::wstring m_sFilter;
};

// tsSearchMatch is one matching entry.
struct tsSearchMatch
{
    unsigned m_nEntryID = 0;
    std::wstring m_sHTML;
    int m_nScore = 0;
    // The HTML as the renderer wrote it, in UTF-8: a computed search keeps
    // only this, and the reply is written from it; Search fills m_sHTML.
    std::string m_sHTML8;
};

struct tsSearchResults
{
    std::wstring m_sQuery;
    std::vector<tsSearchMatch> m_aExact;
    std::vector<tsSearchMatch> m_aInexact;
};

// A node condition that the text search honours too (it skips a node for
// which the condition holds, with its subtree).
class tcSearchNodeCondition : public tcNodeCondition, public tcSearchExclusion
{
public:
    bool Excludes(tcNode* pNode) override { return Test(pNode); }
};

// Holds for every watched node (the entry element and, in a termbase, the
// term elements that have a "Status" attribute) whose status is not
// exactly "Approved".
class tcMaskConditionUnapproved : public tcSearchNodeCondition
{
public:
    explicit tcMaskConditionUnapproved(tcDocument* pDoc);
    std::wstring GetConditionString() override { return L"tcMaskConditionUnapproved"; }
    bool Test(tcNode* pNode) override;

    std::set<const tcElement*> m_setElements;
};

// Holds for every node of one element type.
class tcMaskConditionElement : public tcSearchNodeCondition
{
public:
    explicit tcMaskConditionElement(tcElement* pElement) : m_pElement(pElement) {}
    std::wstring GetConditionString() override;
    bool Test(tcNode* pNode) override;

    tcElement* m_pElement;
};

// The position of the first element item of the list that names the
// element; -1 when none.
class tcOrderItem;
int GetCurrentIndexHelper(const std::vector<tcOrderItem*>& aItems, const tcElement* pElement);
