/*
 * Compares what a node holds with what its element type declares and appends one record for each
 * mismatch. The three checks first pass the node through CheckedType, and a null result ends them
 * with the list untouched. They share no state, so they can run in any order, and since the list
 * is never cleared, results for several nodes can gather in one.
 */
#include "model/vkDTDValidate.h"

#include "model/vkAttribute.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"

namespace
{
// The node's element type when the node is one the validators check.
tcElement* CheckedType(tcNode* pNode)
{
    if (!pNode)
        return nullptr;
    const int nClass = pNode->GetClassType();
    if (nClass == NODE_ERROR || nClass == NODE_TEXTNODE || nClass == NODE_CDATA)
        return nullptr;
    tcElement* pType = pNode->GetElement();
    if (!pType || pType->GetID() == 1 || pType->GetID() == 2)
        return nullptr;
    return pType;
}
}

void tDTDValidate_BrokenConstraint(tcNode* pNode, std::vector<SConstraintViolation>& aOut)
{
    tcElement* pType = CheckedType(pNode);
    if (!pType)
        return;
    for (unsigned r = 0; r < pType->GetNumChildren(); ++r)
    {
        const tcChildRelation* pRel = pType->GetChildRelation(static_cast<int>(r));
        if (!pRel || !pRel->pElement)
            continue;
        const int n = pNode->GetNumChildrenOfElementType(pRel->pElement->GetID());
        const teChildRelationConstraint e = pRel->eConstraint;
        // A count of 0 breaks CHILD_ONE and CHILD_ONEORMORE; a count of 2 breaks CHILD_ONE and
        // CHILD_ZEROORONE. CHILD_ZEROORMORE accepts any count.
        if ((e == CHILD_ONE && n != 1) || (e == CHILD_ONEORMORE && n <= 0) || (e == CHILD_ZEROORONE && n >= 2))
            aOut.emplace_back(pNode, pType, pRel->pElement, 0, e);
    }
    // The loop above sees only types that have a relation, so this one goes through the children
    // to find those that have none. Three stray children give three records.
    for (tcNode* pChild : pNode->GetChildren())
    {
        if (!pChild)
            continue;
        const int nClass = pChild->GetClassType();
        if (nClass == NODE_TEXTNODE)
        {
            if (!(pType->GetFlags() & ELEMENTFLAG_PCDATA))
                aOut.emplace_back(pNode, pType, nullptr, NODE_TEXTNODE, CHILD_MAXIMUM);
            continue;
        }
        if (nClass == NODE_CDATA || nClass == NODE_ERROR || !pChild->GetElement())
            continue;
        if (!pType->FindChildByID(pChild->GetElementTypeID()))
            aOut.emplace_back(pNode, pType, pChild->GetElement(), 0, CHILD_MAXIMUM);
    }
}

void tDTDValidate_BrokenOrder(tcNode* pNode, std::vector<SOrderViolation>& aOut)
{
    tcElement* pType = CheckedType(pNode);
    if (!pType)
        return;
    if (pType->FindAttributePCData() || (pType->GetFlags() & ELEMENTFLAG_PCDATA))
        return;
    const int i = pNode->FindChildElementInChildNodes(static_cast<int>(pType->GetNumChildren()));
    if (i < 0 || i >= static_cast<int>(pNode->GetNumChildren()))
        return;
    tcNode* pChild = pNode->GetChildren()[static_cast<size_t>(i)];
    // A child whose type has no relation is a matter for tDTDValidate_BrokenConstraint, so it is
    // not reported again as an order violation.
    if (!pChild || !pChild->GetElement() || !pType->FindChildByID(pChild->GetElementTypeID()))
        return;
    // An offending first child has no predecessor, so its record carries a null pPrevElement.
    tcNode* pPrev = i > 0 ? pNode->GetChildren()[static_cast<size_t>(i) - 1] : nullptr;
    aOut.emplace_back(pType, pPrev ? pPrev->GetElement() : nullptr, pChild->GetElement(), pChild);
}

void tDTDValidate_MissingRequired(tcNode* pNode, std::vector<SRequiredAttribute>& aOut)
{
    tcElement* pType = CheckedType(pNode);
    if (!pType || pNode->GetNumAttributes() == 0)
        return;
    for (unsigned k = 0; k < pNode->GetNumAttributes(); ++k)
    {
        tcAttribute* pAttr = pType->GetAttribute(static_cast<int>(k));
        if (pAttr && pAttr->GetDefaultType() == ATTRDEF_REQUIRED && !tAttributeHasValue(pNode, pAttr, false))
            aOut.emplace_back(pNode, pType, pAttr);
    }
}
