// Pattern filters: leaf filters that pass entries by the shape of their
// nodes: which child elements a node of an element type has (as a set or as
// a sequence of runs), which of its attributes hold values, which child
// elements occur together under one parent, which two kinds of node stand
// next to each other, how many items a multi-list holds and whether a list
// attribute holds an item. Each tests the node given and then asks each of
// its children in turn, so a tested entry passes when any node of it does.
#pragma once

#include "model/vkFilter.h"
#include "filters/vkTreeItem.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class tcAttrList;
class tcAttribute;
class tcElement;
class tcNode;

// In the patterns below a null element stands for a node without element
// (text, CDATA, error node) and shows as "[text]". Sets are ordered by
// object identity and shown in that order.

// tcFilterChildPattern marks the nodes of one element type whose set of
// child elements is the pattern (or, with m_bSubset, includes it).
class tcFilterChildPattern : public tcFilter
{
public:
    tcFilterChildPattern() = default;
    ~tcFilterChildPattern() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    tcElement* m_pElement = nullptr;
    std::set<tcElement*> m_ChildElements;
    bool m_bSubset = false;
};

// tcFilterChildPatternMulti marks the nodes of one element type whose
// children, each run of one element reduced to one entry, are the sequence.
class tcFilterChildPatternMulti : public tcFilter
{
public:
    tcFilterChildPatternMulti() = default;
    ~tcFilterChildPatternMulti() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    tcElement* m_pElement = nullptr;
    std::vector<tcElement*> m_apChildSequence;
};

// tcFilterAttrPattern passes the nodes of one element type whose attributes
// with a value (a fixed one by its default) are exactly the set. It marks
// nothing.
class tcFilterAttrPattern : public tcFilter
{
public:
    tcFilterAttrPattern() = default;
    ~tcFilterAttrPattern() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    tcElement* m_pElement = nullptr;
    std::set<tcAttribute*> m_Attributes;
};

// tcFilterSiblingPattern marks every node whose child elements include the
// whole set; an empty set marks every node.
class tcFilterSiblingPattern : public tcFilter
{
public:
    tcFilterSiblingPattern() = default;
    ~tcFilterSiblingPattern() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    std::set<tcElement*> m_SiblingElements;
};

// tcFilterSiblingPatternAdjacent marks each child that is directly followed
// by a sibling of the second kind when it is of the first kind; the first
// kind "no node" marks a first child of the second kind. Only a pattern of
// exactly two descriptors matches anything.
class tcFilterSiblingPatternAdjacent : public tcFilter
{
public:
    tcFilterSiblingPatternAdjacent() = default;
    ~tcFilterSiblingPatternAdjacent() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    std::vector<tcNodeTypeDescriptor> m_aDescriptors;
};

// tcFilterNItemsCount marks the multi-list values of one attribute that hold
// exactly m_nCount items.
class tcFilterNItemsCount : public tcFilter
{
public:
    tcFilterNItemsCount() = default;

    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    tcElement* m_pElement = nullptr;
    tcAttribute* m_pAttribute = nullptr;
    // The attribute's list; only shown.
    tcAttrList* m_pList = nullptr;
    int32_t m_nCount = 0;
};

// tcFilterAttrListItem marks the list values of one attribute that hold one
// item.
class tcFilterAttrListItem : public tcFilter
{
public:
    tcFilterAttrListItem() = default;

    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    tcElement* m_pElement = nullptr;
    tcAttribute* m_pAttribute = nullptr;
    int32_t m_nItemID = 0;
};
