/*
 * Keeps, for each element type of a schema, one ordered list of items: its attributes, its child
 * element types and its text, each with a visibility. Init fills the lists from the schema, and
 * later additions make a missing list on demand. A list owns its items and the order owns its
 * lists, so pointers handed out stay good only until the item or list is removed. Lookups are
 * linear scans that give -1 or null when nothing matches, and removing items leaves their list in
 * place, even when it becomes empty.
 */
#include "model/vkOrder.h"

#include "model/vkDeletionHook.h"

#include "foundation/vkLog.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"

#include <utility>

// By the time this runs the derived part of the item is already gone, so the hook can rely on no
// more than the address and the base part.
tcOrderItem::~tcOrderItem() { tModelObjectDeleted(this); }

// ---------------------------------------------------------------------------
// tcElementOrderItems

tcElementOrderItems::~tcElementOrderItems() { tModelObjectDeleted(this); }

tcOrderItem* tcElementOrderItems::GetOrderItem(unsigned uIndex) const
{
    return uIndex < m_apItems.size() ? m_apItems[uIndex].get() : nullptr;
}

// Takes ownership of the item, which must come from new and belong to no other list; null is
// ignored, so the entries scanned by the lookups can be dereferenced unchecked.
void tcElementOrderItems::AddOrderItem(tcOrderItem* pItem)
{
    if (pItem)
        m_apItems.emplace_back(pItem);
}

void tcElementOrderItems::RemoveOrderItem(unsigned uIndex)
{
    if (uIndex < m_apItems.size())
        m_apItems.erase(m_apItems.begin() + uIndex);
}

// Exchanges the owning pointers, not the items, so item pointers held elsewhere stay good. If
// either index is out of range, nothing moves.
void tcElementOrderItems::SwopItems(unsigned i, unsigned j)
{
    if (i < m_apItems.size() && j < m_apItems.size())
        std::swap(m_apItems[i], m_apItems[j]);
}

tcOrderElement* tcElementOrderItems::GetElementItem(int nElementID) const
{
    const int n = FindIndexElement(static_cast<unsigned>(nElementID));
    // The cast holds because FindIndexElement returns only positions of ORDER_ELEMENT items.
    return n < 0 ? nullptr : static_cast<tcOrderElement*>(m_apItems[n].get());
}

int tcElementOrderItems::FindIndexPCDATA() const
{
    for (size_t i = 0; i < m_apItems.size(); ++i)
        if (m_apItems[i]->GetType() == ORDER_PCDATA)
            return static_cast<int>(i);
    return -1;
}

int tcElementOrderItems::FindIndexAttribute(unsigned uAttributeID) const
{
    for (size_t i = 0; i < m_apItems.size(); ++i)
    {
        if (m_apItems[i]->GetType() != ORDER_ATTRIBUTE)
            continue;
        const tcAttribute* pAttr = static_cast<tcOrderAttribute*>(m_apItems[i].get())->GetAttribute();
        if (pAttr && pAttr->GetID() == uAttributeID)
            return static_cast<int>(i);
    }
    return -1;
}

// Compares IDs, read through each item's element pointer, and gives the first match; a child type
// listed several times is found only at its first place.
int tcElementOrderItems::FindIndexElement(unsigned uElementID) const
{
    for (size_t i = 0; i < m_apItems.size(); ++i)
    {
        if (m_apItems[i]->GetType() != ORDER_ELEMENT)
            continue;
        const tcElement* pChild = static_cast<tcOrderElement*>(m_apItems[i].get())->GetElement();
        if (pChild && pChild->GetID() == uElementID)
            return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------
// tcOrder

tcOrder::~tcOrder()
{
    // Emptied here rather than by the member's own destruction, so that the lists and items report
    // their deletion before the order does.
    Destroy();
    tModelObjectDeleted(this);
}

// Appends to the lists already held, so an order being rebuilt needs Destroy first.
void tcOrder::Init(tcDTD* pDTD)
{
    if (!pDTD)
        return;
    for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
    {
        tcElement* pElement = pDTD->GetElement(static_cast<int>(e));
        if (!pElement)
            continue;
        // Attributes come first, then children, then text. With two attributes, three children and
        // text allowed, the attributes take 0 and 1, the children 2 to 4 and the text 5.
        auto pList = std::make_unique<tcElementOrderItems>(pElement);
        for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
            pList->AddOrderItem(new tcOrderAttribute(pElement->GetAttribute(static_cast<int>(a))));
        for (unsigned c = 0; c < pElement->GetNumChildren(); ++c)
            pList->AddOrderItem(new tcOrderElement(pElement->GetChildElement(static_cast<int>(c))));
        if (pElement->GetFlags() & ELEMENTFLAG_PCDATA)
            pList->AddOrderItem(new tcOrderPCDATA);
        m_apLists.push_back(std::move(pList));
    }
}

void tcOrder::Destroy()
{
    m_apLists.clear();
}

// The index is a position among the lists, not a schema index: Init skips null elements, and lists
// can be appended or removed later.
tcElementOrderItems* tcOrder::GetOrderElementByIndex(unsigned uIndex) const
{
    return uIndex < m_apLists.size() ? m_apLists[uIndex].get() : nullptr;
}

tcElementOrderItems* tcOrder::FindOrderElement(const tcElement* pElement) const
{
    for (const auto& pList : m_apLists)
        if (pList->GetElement() == pElement)
            return pList.get();
    return nullptr;
}

tcElementOrderItems* tcOrder::AppendList(tcElement* pElement)
{
    m_apLists.push_back(std::make_unique<tcElementOrderItems>(pElement));
    return m_apLists.back().get();
}

// Unlike FindOrderElement, makes the list when there is none. The new list is empty; it is not
// filled from the schema as in Init.
tcElementOrderItems* tcOrder::GetOrderElement(tcElement* pElement)
{
    if (!pElement)
        return nullptr;
    if (tcElementOrderItems* pList = FindOrderElement(pElement))
        return pList;
    vkLog(L"tcOrder::GetOrderElement(%s): Adding new tcElementOrderItems", pElement->GetName());
    return AppendList(pElement);
}

// Keeps a single text item per list. An item already there is returned with its visibility
// unchanged; bVisible applies only to a new one.
tcOrderPCDATA* tcOrder::AddElementOrderPCDATA(tcElement* pElement, bool bVisible)
{
    if (!pElement)
        return nullptr;
    tcElementOrderItems* pList = FindOrderElement(pElement);
    if (pList)
    {
        const int n = pList->FindIndexPCDATA();
        if (n >= 0)
            return static_cast<tcOrderPCDATA*>(pList->GetOrderItem(static_cast<unsigned>(n)));
    }
    else
        pList = AppendList(pElement);
    auto* pItem = new tcOrderPCDATA;
    pItem->SetVisible(bVisible);
    pList->AddOrderItem(pItem);
    return pItem;
}

tcOrderElement* tcOrder::AddElementOrderChild(tcElement* pParent, tcElement* pChild, bool bVisible)
{
    // A list for no element type, or an item for no child, would be found by
    // nothing and written by nobody.
    if (!pParent || !pChild)
        return nullptr;
    tcElementOrderItems* pList = FindOrderElement(pParent);
    if (!pList)
        pList = AppendList(pParent);
    // No search for an existing item: the same child type may stand several times in a list, which
    // is why RemoveElementOrderChild takes an occurrence.
    auto* pItem = new tcOrderElement(pChild);
    pItem->SetVisible(bVisible);
    pList->AddOrderItem(pItem);
    return pItem;
}

tcOrderAttribute* tcOrder::AddElementOrderAttribute(tcElement* pElement, tcAttribute* pAttribute, bool bVisible)
{
    if (!pElement || !pAttribute)
        return nullptr;
    tcElementOrderItems* pList = FindOrderElement(pElement);
    if (pList)
    {
        const int n = pList->FindIndexAttribute(pAttribute->GetID());
        if (n >= 0)
        {
            auto* pItem = static_cast<tcOrderAttribute*>(pList->GetOrderItem(static_cast<unsigned>(n)));
            // An attribute appears once per list, so adding it again only updates its visibility
            // and keeps its position.
            pItem->SetVisible(bVisible);
            return pItem;
        }
    }
    else
        pList = AppendList(pElement);
    auto* pItem = new tcOrderAttribute(pAttribute);
    pItem->SetVisible(bVisible);
    pList->AddOrderItem(pItem);
    return pItem;
}

void tcOrder::RemoveElementOrderPCDATA(tcElement* pElement)
{
    tcElementOrderItems* pList = FindOrderElement(pElement);
    if (!pList)
        return;
    const int n = pList->FindIndexPCDATA();
    if (n >= 0)
        pList->RemoveOrderItem(static_cast<unsigned>(n));
}

// A positive nCount removes that occurrence of the child, counted from 1; 0 means the first, and a
// negative value removes all. In the list A, B, A, a count of 2 removes the last item, -1 leaves
// only B, and 3 changes nothing.
void tcOrder::RemoveElementOrderChild(tcElement* pParent, tcElement* pChild, int nCount)
{
    tcElementOrderItems* pList = FindOrderElement(pParent);
    if (!pList)
        return;
    const int nWanted = nCount == 0 ? 1 : nCount;
    int nSeen = 0;
    for (unsigned i = 0; i < pList->GetNumOrderItems();)
    {
        tcOrderItem* pItem = pList->GetOrderItem(i);
        if (pItem->GetType() == ORDER_ELEMENT && static_cast<tcOrderElement*>(pItem)->GetElement() == pChild)
        {
            ++nSeen;
            if (nWanted < 0)
            {
                pList->RemoveOrderItem(i);
                // The next item has moved into position i, so i must not advance, or two adjacent
                // occurrences would leave one behind.
                continue;
            }
            if (nSeen == nWanted)
            {
                pList->RemoveOrderItem(i);
                return;
            }
        }
        ++i;
    }
}

void tcOrder::RemoveOrderElement(unsigned uIndex)
{
    if (uIndex < m_apLists.size())
        m_apLists.erase(m_apLists.begin() + uIndex);
}

void tcOrder::RemoveElementCompletely(tcElement* pElement)
{
    // First takes the type out as a child of every list. This erases items, never lists, so the
    // loop over the lists stays valid.
    for (const auto& pList : m_apLists)
        RemoveElementOrderChild(pList->GetElement(), pElement, -1);
    // Runs backwards so that an erase shifts only lists already checked; the test before the
    // decrement ends the unsigned loop at 0.
    for (size_t i = m_apLists.size(); i-- > 0;)
        if (m_apLists[i]->GetElement() == pElement)
            m_apLists.erase(m_apLists.begin() + i);
}

void tcOrder::RemoveAttributeCompletely(tcAttribute* pAttribute)
{
    if (!pAttribute)
        return;
    // The owner is read from the attribute, so this must be called while the attribute still
    // exists and still knows its owner.
    const tcElement* pOwner = pAttribute->GetOwnerElement();
    for (const auto& pList : m_apLists)
    {
        if (pList->GetElement() != pOwner)
            continue;
        for (unsigned i = 0; i < pList->GetNumOrderItems(); ++i)
        {
            tcOrderItem* pItem = pList->GetOrderItem(i);
            if (pItem->GetType() == ORDER_ATTRIBUTE &&
                static_cast<tcOrderAttribute*>(pItem)->GetAttribute() == pAttribute)
            {
                pList->RemoveOrderItem(i);
                // Leaving at once is enough, as the adding methods keep one item per attribute.
                return;
            }
        }
    }
}
