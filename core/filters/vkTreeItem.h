// The catalogue of filter conditions the filter panel offers (categories
// with conditions as leaves), and node-type descriptors.
#pragma once

#include <string>
#include <vector>

class tcElement;
class tcFilter;

// Item kinds answered by GetItemType.
enum
{
    TREEITEM_CATEGORY = 0,
    TREEITEM_FILTERCONDITION = 1
};

// tcTreeItem is one item of the condition catalogue; it owns its children.
class tcTreeItem
{
public:
    tcTreeItem() = default;
    // Deletes every non-null child, and so the whole subtree.
    virtual ~tcTreeItem();
    tcTreeItem(const tcTreeItem&) = delete;
    tcTreeItem& operator=(const tcTreeItem&) = delete;

    virtual int GetItemType() = 0;

    // Appends the child and takes ownership of it.
    void AddChild(tcTreeItem* pChild);
    // The child at the index; null when the index is not below the count.
    tcTreeItem* GetChild(unsigned uIndex) const;

    std::vector<tcTreeItem*> m_apChildren;
};

// tcTreeItem_Category is a named category of conditions.
class tcTreeItem_Category : public tcTreeItem
{
public:
    // Attaches itself to pParent when one is given; else it is a root.
    tcTreeItem_Category(tcTreeItem* pParent, const std::wstring& sName, unsigned uValue);
    void Init(const std::wstring& sName) { m_sName = sName; }
    int GetItemType() override { return TREEITEM_CATEGORY; }

    // The caption.
    std::wstring m_sName;
    // A number the creator keeps with the category.
    unsigned m_uValue = 0;
};

// tcTreeItem_FilterCondition is a condition carrying a ready filter, which
// it does not own (the filter panel frees its filters itself).
class tcTreeItem_FilterCondition : public tcTreeItem
{
public:
    tcTreeItem_FilterCondition() = default;
    void Init(int nConditionID, tcFilter* pFilter)
    {
        m_nConditionID = nConditionID;
        m_pFilter = pFilter;
    }
    int GetItemType() override { return TREEITEM_FILTERCONDITION; }

    int m_nConditionID = -1;
    tcFilter* m_pFilter = nullptr;
};

// tcNodeTypeDescriptor names a kind of node: an element type (type 0 and
// the element), a node class without element (13 text, 14 error node, 15
// CDATA), or with type -1 and no element the absence of a node.
struct tcNodeTypeDescriptor
{
    int m_nType = 0;
    // Not owned.
    tcElement* m_pElement = nullptr;

    // Null gives (0, none); else the element and its class number.
    void InitFromElement(tcElement* pElement);
    bool operator==(const tcNodeTypeDescriptor& o) const
    {
        return m_nType == o.m_nType && m_pElement == o.m_pElement;
    }
    bool operator!=(const tcNodeTypeDescriptor& o) const { return !(*this == o); }
};

// The display text: "-" for no node, "[" + interface word + "]" for text,
// error and CDATA nodes, else the element's name ("" without one).
std::wstring tNodeTypeDescriptorAsString(const tcNodeTypeDescriptor& d);
std::wstring tNodeTypeDescriptorAsString(int nType, tcElement* pElement);
