/*
 * Swaps a document node for one of another element type, and switches the visibility of items in
 * the current style set's output order. The replacement is linked into the parent first, then
 * takes over values and children, and only then is the emptied old node removed. The visibility
 * setters share one walk, ChangeOrderItems, and differ in the owner they pass and in the test made
 * on each item; the walk also reports the change for them.
 */
#include "services/vkNodeReplace.h"

#include "foundation/vkDebug.h"
#include "model/vkDTD.h"
#include "model/vkEvent.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "services/vkLoadGuards.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
const wchar_t* OrEmpty(const wchar_t* s) { return s ? s : L""; }

// The value travels as text, with a comma as the separator on both sides. An empty value is not
// written, so the target keeps what it had when it was allocated.
void CopyRaw(tcNode* pFrom, tcAttribute* pFromAttr, tcNode* pTo, tcAttribute* pToAttr)
{
    const std::wstring sValue = pFrom->GetAttributeRawAsString(pFromAttr, L",");
    if (!sValue.empty())
        pTo->SetAttributeRawByString(pToAttr, sValue.c_str(), false, L",");
}

// Calls fn for every item of the current style set's order that belongs to
// a list of pOwner (every list when null); then reports the change. Nothing
// at all without a usable current style set.
void ChangeOrderItems(tcDocument* pDoc, tcElement* pOwner, void* pSender,
                      const std::function<void(tcOrderItem*)>& fn)
{
    if (!pDoc)
        return;
    const int nSet = pDoc->GetCurrentStyleSet();
    if (nSet < 0 || nSet >= pDoc->GetNumStyleSets())
        return;
    tcStyles* pStyles = pDoc->GetStyleSet(nSet);
    tcOrder* pOrder = pStyles ? pStyles->GetOrder() : nullptr;
    if (!pOrder)
        return;
    for (unsigned i = 0; i < pOrder->GetNumElements(); ++i)
    {
        tcElementOrderItems* pList = pOrder->GetOrderElementByIndex(i);
        if (!pList || (pOwner && pList->GetElement() != pOwner))
            continue;
        for (unsigned k = 0; k < pList->GetNumOrderItems(); ++k)
            if (tcOrderItem* pItem = pList->GetOrderItem(k))
                fn(pItem);
    }
    // Runs even when fn changed nothing, which the setters rely on when they are given a null
    // owner.
    tStyleSetsChanged(pDoc, true, false);
    if (pSender)
        Evt_OutputOrderChanged.Trigger(pSender, nullptr);
}

// The type is tested before the cast, since a list can also hold attribute items and only an
// ORDER_ELEMENT item is a tcOrderElement.
bool IsChildItemOf(tcOrderItem* pItem, const tcElement* pElement)
{
    return pItem->GetType() == ORDER_ELEMENT && static_cast<tcOrderElement*>(pItem)->GetElement() == pElement;
}
}

tcNode* tDoReplaceNode(tcDocument* pDoc, tcNode* pNode, tcElement* pNewType)
{
    tcDebugInfo trace("tDoReplaceNode");
    if (!pDoc || !pNode || !pNewType)
        return nullptr;
    tcNode* pParent = pNode->GetParent();
    if (!pParent)
        return nullptr;
    tcNode* pNew = pDoc->AllocateElement(pNewType, true, false);
    if (!pNew)
        return nullptr;
    // Where the parent allows text, the position among its siblings carries meaning, so the new
    // node takes the old one's index: replacing the child at index 2 puts the new node at 2 and
    // shifts the old one to 3. Elsewhere the ordered insert picks the place.
    if (pParent->GetElement() && pParent->GetElement()->AllowsPCDATA())
        pParent->InsertChild(pNode->FindOurIndex(), pNew);
    else
        pParent->AddChildOrdered(pNew);

    // Values by name first. Both lists below keep schema order, so where an
    // unmatched value lands is the same on every run.
    tcElement* pOldType = pNode->GetElement();
    std::vector<bool> abMatched(pNewType->GetNumAttributes(), false);
    std::vector<tcAttribute*> apUnmatched;
    if (pOldType)
    {
        for (unsigned i = 0; i < pOldType->GetNumAttributes(); ++i)
        {
            tcAttribute* pOld = pOldType->GetAttribute(static_cast<int>(i));
            tcAttribute* pSame = pOld ? pNewType->FindAttributeByName(pOld->GetName()) : nullptr;
            if (!pOld)
                continue;
            if (!pSame)
            {
                apUnmatched.push_back(pOld);
                continue;
            }
            CopyRaw(pNode, pOld, pNew, pSame);
            // Marks the attribute as taken even when the old value was empty, so no unmatched
            // value is put into it later.
            const int nIndex = pSame->GetAttributeIndex();
            if (nIndex >= 0 && static_cast<size_t>(nIndex) < abMatched.size())
                abMatched[static_cast<size_t>(nIndex)] = true;
        }
    }
    std::vector<tcAttribute*> apFree;
    for (unsigned i = 0; i < pNewType->GetNumAttributes(); ++i)
        if (!abMatched[i])
            apFree.push_back(pNewType->GetAttribute(static_cast<int>(i)));
    // Pairs the leftovers by position until either list ends. With old attributes a, b, c and new
    // ones a, x, only a matches by name, b goes to x and c is dropped.
    for (size_t k = 0; k < apUnmatched.size() && k < apFree.size(); ++k)
        if (apFree[k])
            CopyRaw(pNode, apUnmatched[k], pNew, apFree[k]);

    // Takes the first child each time because removal shifts the rest down. The children have to
    // be gone before the old tree is deleted below, or they would go with it.
    while (pNode->GetNumChildren() > 0)
    {
        tcNode* pChild = pNode->GetChild(0);
        pNode->RemoveChild(pChild);
        pNew->AddChildOrdered(pChild);
    }
    pDoc->SetDirty();

    // Asked while the old node still exists, and after the children moved, so that references
    // among them are found under the new node.
    auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(pParent));
    if (pSection && (IsSenseNode(pNode, pSection) || pNew->HasDescendantsOfClassKind(NODE_REFERENCES)))
        pSection->m_bRebuildRefCache = true;

    // Only an entry taken out of its section waits on the deleted list; any
    // other node is the remover's to free.
    const bool bListed = pNode->IsClass(NODE_ENTRY) && pParent->IsClass(NODE_SECTION);
    pDoc->DeleteTreeFromDoc(pNode);
    if (!bListed)
        delete pNode;
    return pNew;
}

wxString tGetAttributeAsStringByName(tcNode* pNode, const wchar_t* sName)
{
    if (!pNode)
        return wxString();
    if (pNode->GetElementTypeID() == tcEntry::ELEMENTID)
        tRequestLoad(pNode);
    const std::wstring sWanted = OrEmpty(sName);
    for (unsigned i = 0; i < pNode->GetNumAttributes(); ++i)
    {
        tcAttribute* pDesc = pNode->GetAttrDesc(static_cast<int>(i));
        // The first attribute with the name wins, and a null name counts as empty on both sides.
        if (pDesc && sWanted == OrEmpty(pDesc->GetName()))
            return wxString(pNode->GetAttributeDeprecatedAsStringByIndex(i, nullptr));
    }
    return wxString();
}

void tToggleElementStyleVisibility(tcElement* pElement, tcDocument* pDoc, void* pSender)
{
    // Each item flips on its own, so one shown and one hidden become one hidden and one shown
    // rather than ending up alike.
    ChangeOrderItems(pDoc, nullptr, pSender, [&](tcOrderItem* pItem) {
        if (IsChildItemOf(pItem, pElement))
            pItem->SetVisible(!pItem->IsVisible());
    });
}

void tSetElementStyleVisibility(tcElement* pElement, tcDocument* pDoc, bool bVisible, void* pSender)
{
    ChangeOrderItems(pDoc, nullptr, pSender, [&](tcOrderItem* pItem) {
        if (IsChildItemOf(pItem, pElement))
            pItem->SetVisible(bVisible);
    });
}

void tSetElementStyleVisibility(tcElement* pParent, tcElement* pChild, tcDocument* pDoc, bool bVisible,
                                void* pSender)
{
    if (!pParent)
    {
        // No list belongs to no element: report as the other setters do.
        ChangeOrderItems(pDoc, nullptr, pSender, [](tcOrderItem*) {});
        return;
    }
    ChangeOrderItems(pDoc, pParent, pSender, [&](tcOrderItem* pItem) {
        if (IsChildItemOf(pItem, pChild))
            pItem->SetVisible(bVisible);
    });
}

void tSetAttributeStyleVisibility(tcElement* pElement, tcAttribute* pAttribute, tcDocument* pDoc, bool bVisible,
                                  void* pSender)
{
    auto fn = [&](tcOrderItem* pItem) {
        if (pItem->GetType() == ORDER_ATTRIBUTE && static_cast<tcOrderAttribute*>(pItem)->GetAttribute() == pAttribute)
            pItem->SetVisible(bVisible);
    };
    // Passing null on would widen the change to every list, so an empty function goes in and only
    // the report is left.
    if (!pElement)
    {
        ChangeOrderItems(pDoc, nullptr, pSender, [](tcOrderItem*) {});
        return;
    }
    ChangeOrderItems(pDoc, pElement, pSender, fn);
}
