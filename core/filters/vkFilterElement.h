// Element and structure filters: the leaf filters that test the shape of an
// entry (which elements occur, how many children they have, where a node
// stands among its siblings, whether attributes and list attributes hold
// values, whether text carries inline markup, whether the headword repeats a
// neighbour's). The subtree of a tested node is the node and every node
// below it, in pre-order.
#pragma once

#include "filters/vkFilterNode.h"

#include <cstdint>
#include <string>
#include <vector>

class tcAttrList;
class tcAttribute;
class tcElement;
class tcNode;

// tcFilterElementChild passes when some element node of the subtree (of one
// element type, or any) has children of a kind in a number that compares
// with m_nCount as m_nCompare says.
class tcFilterElementChild : public tcFilter
{
public:
    tcFilterElementChild() = default;
    ~tcFilterElementChild() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    // nCount compared with m_nCount by m_nCompare; false for an unknown
    // comparison.
    bool CheckCount(int nCount);

    // The element type of the nodes examined; null: every element node.
    tcElement* m_pParentElement = nullptr;
    // The element type of the children counted; null: all children (or, with
    // m_nChildClass 13, the text children).
    tcElement* m_pChildElement = nullptr;
    // The number compared with; below 0: at least one child.
    int32_t m_nCount = -1;
    // -2 "<", -1 "<=", 0 "=", 1 ">=", 2 ">".
    int32_t m_nCompare = 0;
    // 0: children by element type (or all); 13: text children.
    int32_t m_nChildClass = 0;
};

// tcFilterElement marks every node of one element type.
class tcFilterElement : public tcFilterNode
{
public:
    tcFilterElement() = default;
    ~tcFilterElement() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    std::wstring GetFilterString() override;
    bool NodeMatch(tcNode* pNode) override;

    // The element type matched; null matches nothing. Not owned.
    tcElement* m_pElement = nullptr;
};

// tcFilterNotElement marks every element node of another element type.
class tcFilterNotElement : public tcFilter
{
public:
    tcFilterNotElement() = default;
    ~tcFilterNotElement() override = default;

    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    tcElement* m_pElement = nullptr;
};

// tcFilterFirstChild marks the nodes of the subtree that have no previous
// sibling (the tested node included).
class tcFilterFirstChild : public tcFilter
{
public:
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
};

// tcFilterLastChild marks the nodes of the subtree that have no next
// sibling.
class tcFilterLastChild : public tcFilter
{
public:
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
};

// tcFilterHomographs passes the entries whose headword loosely equals that
// of the entry before or after them in their section.
class tcFilterHomographs : public tcFilter
{
public:
    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

private:
    // Where the last entry was found, so that a walk over a section in
    // order finds each entry's position at once.
    const tcNode* m_pLastSection = nullptr;
    size_t m_uLastIndex = 0;
};

// tcFilterMarkup marks the text values of the subtree that hold inline
// markup codes (a "%").
class tcFilterMarkup : public tcFilter
{
public:
    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;
};

// tcFilterAttribute marks the nodes of one element type that have (or, with
// m_bEmpty, lack) a value of one attribute.
class tcFilterAttribute : public tcFilter
{
public:
    tcFilterAttribute() = default;
    ~tcFilterAttribute() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    tcElement* m_pElement = nullptr;
    tcAttribute* m_pAttribute = nullptr;
    // False: pass nodes with a value; true: nodes without one.
    bool m_bEmpty = false;
};

// tcFilterList marks the attribute values bound to one list that hold one
// item (or, with m_nItemID 0, any item).
class tcFilterList : public tcFilter
{
public:
    tcFilterList() = default;
    ~tcFilterList() override = default;

    const _tGUID& GetFilterTypeGUID() const override;
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override;
    std::wstring GetFilterString() override;

    tcAttrList* m_pList = nullptr;
    int32_t m_nItemID = 0;
};

// The position of the first case-sensitive match of pattern in text, its
// length through nLength; -1 (nLength untouched) for no match or a pattern
// that does not compile.
int tRegFindFirst(const std::wstring& sText, const std::wstring& sPattern, int& nLength);
