// The section window's own filter classes: entry filters (referenced
// entries, entry sets, never and always), node filters (reference checks,
// child counts, emptiness) and the node conditions of the generic node
// filter. None has a type GUID of its own: entry filters answer the
// tcFilter GUID, node filters the tcFilterNode GUID.
#pragma once

#include "filters/vkFilterNode.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class tcNode;

// tcFilterReferenced passes an entry that another entry refers to.
class tcFilterReferenced : public tcFilter
{
public:
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;
};

class tcFilterNeverMatch : public tcFilter
{
public:
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;
};

class tcFilterAlwaysMatch : public tcFilter
{
public:
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;
};

// tcFilterEntrySet passes the very entry objects of its set.
class tcFilterEntrySet : public tcFilter
{
public:
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;

    std::set<tcNode*> m_setEntries;
};

// tcFilterEntrySetID passes every node that carries one of its IDs.
class tcFilterEntrySetID : public tcFilter
{
public:
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
    bool RequiresLoadedEntries() override;

    std::set<unsigned> m_setIDs;
};

// Node filters; all need loaded entries.
class tcFilterPanelNode : public tcFilterNode
{
public:
    bool RequiresLoadedEntries() override;
};

class tcFilterEmptyRef : public tcFilterPanelNode
{
public:
    bool NodeMatch(tcNode* pNode) override;
    std::wstring GetFilterString() override;
};

class tcFilterSenseRef : public tcFilterPanelNode
{
public:
    bool NodeMatch(tcNode* pNode) override;
    std::wstring GetFilterString() override;
};

// tcFilterRefError matches reference nodes with a target that does not
// resolve: the entry (m_bCheckEntry) or a sense of a resolved entry
// (m_bCheckSense).
class tcFilterRefError : public tcFilterPanelNode
{
public:
    bool NodeMatch(tcNode* pNode) override;
    std::wstring GetFilterString() override;

    uint8_t m_bCheckEntry = 0;
    uint8_t m_bCheckSense = 0;
};

// tcFilterTrue matches every node, a null one included.
class tcFilterTrue : public tcFilterPanelNode
{
public:
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    bool CountMarks(tcNode* pNode, int& nMarks, std::vector<tsHighlight>& aScratch) override;
    bool NodeMatch(tcNode* pNode) override;
    std::wstring GetFilterString() override;
};

class tcFilterHasNoChildren : public tcFilterPanelNode
{
public:
    bool NodeMatch(tcNode* pNode) override;
    std::wstring GetFilterString() override;
};

class tcFilterHasOneChild : public tcFilterPanelNode
{
public:
    bool NodeMatch(tcNode* pNode) override;
    std::wstring GetFilterString() override;
};

class tcFilterIsEmpty : public tcFilterPanelNode
{
public:
    bool NodeMatch(tcNode* pNode) override;
    std::wstring GetFilterString() override;
};

class tcFilterHasOneTextChild : public tcFilterPanelNode
{
public:
    bool NodeMatch(tcNode* pNode) override;
    std::wstring GetFilterString() override;
};

class tcFilterElementTypeNodes : public tcFilterPanelNode
{
public:
    bool NodeMatch(tcNode* pNode) override;
    std::wstring GetFilterString() override;
};

// A test of one node, for the generic node filter.
class tcNodeConditionTest
{
public:
    virtual ~tcNodeConditionTest() = default;
    virtual bool TestNode(tcNode* pNode) = 0;
    virtual std::wstring GetConditionString() = 0;
};

class tcConditionEmptyTextNode : public tcNodeConditionTest
{
public:
    bool TestNode(tcNode* pNode) override;
    std::wstring GetConditionString() override;
};

class tcConditionIsFirstChild : public tcNodeConditionTest
{
public:
    bool TestNode(tcNode* pNode) override;
    std::wstring GetConditionString() override;
};

class tcConditionIsLastChild : public tcNodeConditionTest
{
public:
    bool TestNode(tcNode* pNode) override;
    std::wstring GetConditionString() override;
};

class tcConditionNoSiblings : public tcNodeConditionTest
{
public:
    bool TestNode(tcNode* pNode) override;
    std::wstring GetConditionString() override;
};

// The first text node of each run of two or more adjacent text nodes.
class tcConditionAdjacentTextNodes : public tcNodeConditionTest
{
public:
    bool TestNode(tcNode* pNode) override;
    std::wstring GetConditionString() override;
};

// tcFilterNodeGeneric matches the nodes its condition accepts; it owns the
// condition.
class tcFilterNodeGeneric : public tcFilterPanelNode
{
public:
    tcFilterNodeGeneric() = default;
    explicit tcFilterNodeGeneric(tcNodeConditionTest* pCondition) : m_pCondition(pCondition) {}
    ~tcFilterNodeGeneric() override;
    tcFilterNodeGeneric(const tcFilterNodeGeneric&) = delete;
    tcFilterNodeGeneric& operator=(const tcFilterNodeGeneric&) = delete;

    bool NodeMatch(tcNode* pNode) override;
    std::wstring GetFilterString() override;

    tcNodeConditionTest* m_pCondition = nullptr;
};

// A new generic node filter over a new adjacent-text-nodes condition; the
// caller deletes it.
tcFilterNodeGeneric* tNewAdjacentTextNodesFilter();
