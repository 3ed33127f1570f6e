#include "model/vkMasking.h"

#include "foundation/vkLog.h"
#include "model/vkAttribute.h"
#include "model/vkMask.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"

#include <algorithm>

bool tIsMasked(tcNode* pNode, tcStyles* pStyles)
{
    if (!pNode)
        return true;
    if (!pStyles)
        return false;
    const int nClass = pNode->GetClassType();
    if (nClass == NODE_TEXTNODE || nClass == NODE_CDATA || nClass == NODE_ERROR)
        return false;
    const tcMasks* pMasks = pStyles->GetMasks();
    if (!pMasks)
        return false;
    for (const tcMask* pMask : pMasks->m_apMasks)
    {
        if (!pMask->m_pList)
            continue;
        auto holds = [pMask](unsigned uID) {
            return std::find(pMask->m_aItems.begin(), pMask->m_aItems.end(), static_cast<int32_t>(uID)) !=
                   pMask->m_aItems.end();
        };
        for (unsigned i = 0; i < pNode->GetNumAttributes(); ++i)
        {
            const tcAttribute* pAttr = pNode->GetAttributeDescriptor(static_cast<int>(i));
            if (!pAttr || pAttr->GetList() != pMask->m_pList)
                continue;
            if (pAttr->GetType() == ATTR_LIST)
            {
                if (holds(pNode->GetAttributeListID(pAttr)))
                    return true;
            }
            else if (pAttr->GetType() == ATTR_LISTN || pAttr->GetType() == ATTR_LISTNS)
            {
                if (const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(pAttr))
                    for (unsigned uID : *pIDs)
                        if (holds(uID))
                            return true;
            }
        }
    }
    return false;
}

namespace
{
tcElementOrderItems* ItemsOf(tcStyles* pStyles, tcElement* pElement)
{
    tcOrder* pOrder = pStyles->GetOrder();
    return pOrder && pElement ? pOrder->GetOrderElement(pElement) : nullptr;
}

// The first attribute item naming the attribute, or null.
const tcOrderItem* AttributeItem(const tcElementOrderItems* pItems, const tcAttribute* pAttr)
{
    for (unsigned i = 0; i < pItems->GetNumOrderItems(); ++i)
    {
        const tcOrderItem* pItem = pItems->GetOrderItem(i);
        if (pItem && pItem->GetType() == ORDER_ATTRIBUTE &&
            static_cast<const tcOrderAttribute*>(pItem)->GetAttribute() == pAttr)
            return pItem;
    }
    return nullptr;
}

// The node's item in its parent's list.
const tcOrderItem* NodeItem(const tcElementOrderItems* pItems, const tcNode* pNode)
{
    for (unsigned i = 0; i < pItems->GetNumOrderItems(); ++i)
    {
        const tcOrderItem* pItem = pItems->GetOrderItem(i);
        if (!pItem)
            continue;
        if (pNode->GetClassType() == NODE_TEXTNODE)
        {
            if (pItem->GetType() == ORDER_PCDATA)
                return pItem;
        }
        else if (pItem->GetType() == ORDER_ELEMENT && static_cast<const tcOrderElement*>(pItem)->GetElement() &&
                 pNode->GetElement() &&
                 static_cast<const tcOrderElement*>(pItem)->GetElement()->GetID() == pNode->GetElementTypeID())
            return pItem;
    }
    return nullptr;
}

bool NullArgs(const wchar_t* sFunction, const void* pNode, const void* pStyles)
{
    if (!pNode)
    {
        vkLog(L"Warning: %s passed NULL node pointer", sFunction);
        return true;
    }
    if (!pStyles)
    {
        vkLog(L"Warning: %s passed NULL styles pointer", sFunction);
        return true;
    }
    return false;
}

template <typename F>
tcNode* SiblingWhere(tcNode* pNode, bool bNext, F test)
{
    for (tcNode* p = bNext ? pNode->GetNext() : pNode->GetPrevious(); p; p = bNext ? p->GetNext() : p->GetPrevious())
        if (test(p))
            return p;
    return nullptr;
}
}

bool tIsVisible(tcNode* pNode, tcDocument* pDoc, tcStyles* pStyles, bool bNodeOnly)
{
    if (NullArgs(L"tIsVisible", pNode, pStyles))
        return false;
    for (tcNode* p = pNode; p;)
    {
        if (tIsMasked(p, pStyles))
            return false;
        if (p->IsKindOfClass(NODE_SECTION) || p->IsKindOfClass(NODE_DICTIONARY))
            return true;
        tcNode* pParent = p->GetParent();
        if (!pDoc || !pParent)
            return false;
        const int nClass = p->GetClassType();
        if (nClass == NODE_ERROR || nClass == NODE_CDATA)
        {
            p = pParent;
            bNodeOnly = false;
            continue;
        }
        tcElementOrderItems* pItems = ItemsOf(pStyles, pParent->GetElement());
        if (!pItems || pItems->GetNumOrderItems() == 0)
            return true;
        const tcOrderItem* pItem = NodeItem(pItems, p);
        if (!pItem)
            return true;
        if (!pItem->IsVisible())
            return false;
        if (bNodeOnly)
            return true;
        p = pParent;
    }
    return false;
}

bool tIsVisible(tcNode* pNode, tcStyles* pStyles, bool bNodeOnly)
{
    return tIsVisible(pNode, tGetNodeDoc(pNode), pStyles, bNodeOnly);
}

bool tIsAttributeVisible(tcAttribute* pAttr, tcStyles* pStyles)
{
    if (!pAttr)
        return false;
    if (!pStyles)
        return true;
    tcElementOrderItems* pItems = ItemsOf(pStyles, pAttr->GetOwnerElement());
    if (!pItems || pItems->GetNumOrderItems() == 0)
        return false;
    const tcOrderItem* pItem = AttributeItem(pItems, pAttr);
    return pItem && pItem->IsVisible();
}

bool tIsAttributeVisible(tcNode* pNode, tcDocument* pDoc, tcAttribute* pAttr, tcStyles* pStyles, bool bNodeOnly)
{
    if (!pNode)
    {
        vkLog(L"Warning: tIsAttributeVisible passed NULL node pointer");
        return false;
    }
    if (!pAttr)
    {
        vkLog(L"Warning: tIsAttributeVisible passed NULL attribute pointer");
        return false;
    }
    if (!pStyles)
    {
        vkLog(L"Warning: tIsAttributeVisible passed NULL styles pointer");
        return false;
    }
    if (!tIsVisible(pNode, pDoc, pStyles, bNodeOnly))
        return false;
    tcElementOrderItems* pItems = ItemsOf(pStyles, pNode->GetElement());
    if (!pItems)
        return true;
    const tcOrderItem* pItem = nullptr;
    for (unsigned i = 0; i < pItems->GetNumOrderItems(); ++i)
    {
        const tcOrderItem* p = pItems->GetOrderItem(i);
        if (p && p->GetType() == ORDER_ATTRIBUTE && static_cast<const tcOrderAttribute*>(p)->GetAttribute() == pAttr &&
            p->IsVisible())
        {
            pItem = p;
            break;
        }
    }
    return pItem != nullptr;
}

bool tIsAttributeVisible(tcNode* pNode, tcAttribute* pAttr, tcStyles* pStyles, bool bNodeOnly)
{
    return tIsAttributeVisible(pNode, tGetNodeDoc(pNode), pAttr, pStyles, bNodeOnly);
}

bool tHasVisibleAttributes(tcNode* pNode, tcStyles* pStyles)
{
    if (NullArgs(L"tHasVisibleAttributes", pNode, pStyles))
        return false;
    if (!tGetNodeDoc(pNode))
        return false;
    const int nClass = pNode->GetClassType();
    if (nClass == NODE_ERROR || nClass == NODE_CDATA)
        return true;
    tcElementOrderItems* pItems = ItemsOf(pStyles, pNode->GetElement());
    if (!pItems)
        return false;
    for (unsigned i = 0; i < pItems->GetNumOrderItems(); ++i)
    {
        const tcOrderItem* p = pItems->GetOrderItem(i);
        if (p && p->GetType() == ORDER_ATTRIBUTE && p->IsVisible())
            return true;
    }
    return false;
}

tcNode* tGetNextVisibleSibling(tcNode* pNode, tcStyles* pStyles)
{
    if (NullArgs(L"tGetNextVisibleSibling", pNode, pStyles))
        return nullptr;
    tcDocument* pDoc = tGetNodeDoc(pNode);
    return SiblingWhere(pNode, true, [&](tcNode* p) { return tIsVisible(p, pDoc, pStyles, false); });
}

tcNode* tGetPreviousVisibleSibling(tcNode* pNode, tcStyles* pStyles)
{
    if (NullArgs(L"tGetPreviousVisibleSibling", pNode, pStyles))
        return nullptr;
    tcDocument* pDoc = tGetNodeDoc(pNode);
    return SiblingWhere(pNode, false, [&](tcNode* p) { return tIsVisible(p, pDoc, pStyles, false); });
}

tcNode* tGetNextMaskedSibling(tcNode* pNode, tcStyles* pStyles)
{
    if (NullArgs(L"tGetNextMaskedSibling", pNode, pStyles))
        return nullptr;
    return SiblingWhere(pNode, true, [&](tcNode* p) { return tIsMasked(p, pStyles); });
}

tcNode* tGetPreviousMaskedSibling(tcNode* pNode, tcStyles* pStyles)
{
    if (NullArgs(L"tGetPreviousMaskedSibling", pNode, pStyles))
        return nullptr;
    return SiblingWhere(pNode, false, [&](tcNode* p) { return tIsMasked(p, pStyles); });
}

tcNode* tGetNextUnmaskedSibling(tcNode* pNode, tcStyles* pStyles)
{
    if (NullArgs(L"tGetNextUnmaskedSibling", pNode, pStyles))
        return nullptr;
    return SiblingWhere(pNode, true, [&](tcNode* p) { return !tIsMasked(p, pStyles); });
}

tcNode* tGetPreviousUnmaskedSibling(tcNode* pNode, tcStyles* pStyles)
{
    if (NullArgs(L"tGetPreviousUnmaskedSibling", pNode, pStyles))
        return nullptr;
    return SiblingWhere(pNode, false, [&](tcNode* p) { return !tIsMasked(p, pStyles); });
}
