// Output order: for each element type of a schema, the order in which its
// attributes, children and text are written and walked, and whether each is
// shown at all under one style set.
#pragma once

#include <memory>
#include <vector>

class tcElement;
class tcAttribute;
class tcDTD;
class tcEvent;

// Item kinds; the numbers are seen by scripts.
enum
{
    ORDER_ELEMENT = 0,
    ORDER_ATTRIBUTE = 1,
    ORDER_PCDATA = 2
};

// tcOrderItem is one part of an element type (an attribute, a child type or
// the text content) in an output order, with its visibility.
class tcOrderItem
{
public:
    tcOrderItem() = default;
    virtual ~tcOrderItem();
    // ORDER_ELEMENT, ORDER_ATTRIBUTE or ORDER_PCDATA.
    virtual int GetType() const = 0;

    // Whether this part is shown under the style set; true when made.
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool bVisible) { m_bVisible = bVisible; }

private:
    bool m_bVisible = true;
};

// tcOrderElement stands for one child element type.
class tcOrderElement : public tcOrderItem
{
public:
    explicit tcOrderElement(tcElement* pElement) : m_pElement(pElement) {}
    int GetType() const override { return ORDER_ELEMENT; }
    // The child element type (the schema's).
    tcElement* GetElement() const { return m_pElement; }

private:
    tcElement* m_pElement;
};

// tcOrderAttribute stands for one attribute definition.
class tcOrderAttribute : public tcOrderItem
{
public:
    explicit tcOrderAttribute(tcAttribute* pAttribute) : m_pAttribute(pAttribute) {}
    int GetType() const override { return ORDER_ATTRIBUTE; }
    // The attribute definition (the schema's).
    tcAttribute* GetAttribute() const { return m_pAttribute; }

private:
    tcAttribute* m_pAttribute;
};

// tcOrderPCDATA stands for the element's text content.
class tcOrderPCDATA : public tcOrderItem
{
public:
    tcOrderPCDATA() = default;
    int GetType() const override { return ORDER_PCDATA; }
};

// tcElementOrderItems is the ordered item list of one element type; it owns
// its items.
class tcElementOrderItems
{
public:
    explicit tcElementOrderItems(tcElement* pElement = nullptr) : m_pElement(pElement) {}
    ~tcElementOrderItems();
    tcElementOrderItems(tcElementOrderItems&&) noexcept = default;
    tcElementOrderItems& operator=(tcElementOrderItems&&) noexcept = default;
    tcElementOrderItems(const tcElementOrderItems&) = delete;
    tcElementOrderItems& operator=(const tcElementOrderItems&) = delete;

    // The element type the list belongs to.
    tcElement* GetElement() const { return m_pElement; }
    void SetElement(tcElement* pElement) { m_pElement = pElement; }

    unsigned GetNumOrderItems() const { return static_cast<unsigned>(m_apItems.size()); }
    // Null when the index is out of range.
    tcOrderItem* GetOrderItem(unsigned uIndex) const;
    // Appends; the list takes ownership (null is ignored).
    void AddOrderItem(tcOrderItem* pItem);
    // Destroys the item and closes the gap; out of range does nothing.
    void RemoveOrderItem(unsigned uIndex);
    // Both positions must be below the count.
    void SwopItems(unsigned i, unsigned j);

    // The first child item for that element type ID, or null.
    tcOrderElement* GetElementItem(int nElementID) const;
    // Positions of the first matching item, or -1.
    int FindIndexPCDATA() const;
    int FindIndexAttribute(unsigned uAttributeID) const;
    int FindIndexElement(unsigned uElementID) const;

private:
    tcElement* m_pElement;
    std::vector<std::unique_ptr<tcOrderItem>> m_apItems;
};

// tcOrder is the output order of one style set: one item list per element
// type, in the order added. List pointers handed out stay valid until that
// list is removed or the order is emptied or destroyed.
class tcOrder
{
public:
    tcOrder() = default;
    virtual ~tcOrder();
    tcOrder(const tcOrder&) = delete;
    tcOrder& operator=(const tcOrder&) = delete;

    // Appends the default lists of every element type of the schema:
    // attributes, then child types, then text. Meant for an empty order.
    void Init(tcDTD* pDTD);
    // Destroys every list and item; the order is empty and usable.
    void Destroy();

    unsigned GetNumElements() const { return static_cast<unsigned>(m_apLists.size()); }
    // Null when the index is out of range.
    tcElementOrderItems* GetOrderElementByIndex(unsigned uIndex) const;
    // The element type's list, appended empty (and logged) when missing;
    // null for a null element type.
    tcElementOrderItems* GetOrderElement(tcElement* pElement);
    // The first list of the element type, or null; creates nothing.
    tcElementOrderItems* FindOrderElement(const tcElement* pElement) const;

    // The element's text item, appended when missing (an existing one keeps
    // its visibility).
    tcOrderPCDATA* AddElementOrderPCDATA(tcElement* pElement, bool bVisible);
    // Always appends a new item for the child type.
    tcOrderElement* AddElementOrderChild(tcElement* pParent, tcElement* pChild, bool bVisible);
    // The item of the attribute's ID, whose visibility is set, or a new one.
    tcOrderAttribute* AddElementOrderAttribute(tcElement* pElement, tcAttribute* pAttribute, bool bVisible);

    void RemoveElementOrderPCDATA(tcElement* pElement);
    // Among the parent's items for the child: below 0 all, 0 or 1 the first,
    // n the n-th (nothing when there are fewer).
    void RemoveElementOrderChild(tcElement* pParent, tcElement* pChild, int nCount);
    // The index must be below the number of lists.
    void RemoveOrderElement(unsigned uIndex);
    // Every child item for the element type and every list of it.
    void RemoveElementCompletely(tcElement* pElement);
    // The first item for exactly this definition in its element's lists.
    void RemoveAttributeCompletely(tcAttribute* pAttribute);

private:
    // Lists live on the heap, so growth of the sequence never moves them.
    tcElementOrderItems* AppendList(tcElement* pElement);
    std::vector<std::unique_ptr<tcElementOrderItems>> m_apLists;
};

// Announces an edited output order: (sender, null).
extern tcEvent Evt_OutputOrderChanged;
