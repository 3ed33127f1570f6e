/*
 * Edits a document's schema while keeping three things in step with it: the nodes that hold
 * attribute values, the orders and styles of the style sets, and the value lists. Additions build
 * the schema object first, enter it in the orders and then tell the nodes concerned. Deletions run
 * the other way, so that nodes, orders and styles let go of an object before the schema drops it.
 * Type changes go through one dispatcher that converts the stored values node by node. The editing
 * functions don't call the change notifiers at the end, which set the document's change flags and
 * trigger events, so callers announce a finished edit themselves.
 */
#include "model/vkSchemaEdit.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkCheckoutController.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkMask.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"

#include <wx/string.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace
{
// True for the single-choice type and both multi-choice types, whose values are item IDs of a
// tcAttrList instead of text or numbers.
bool IsListType(teType e)
{
    return e == ATTR_LIST || e == ATTR_LISTN || e == ATTR_LISTNS;
}

// The types whose nodes hold a vector of item IDs. ATTR_LIST holds one ID, with 0 for no value, so
// the two groups need different accessors.
bool IsMultiListType(teType e)
{
    return e == ATTR_LISTN || e == ATTR_LISTNS;
}

// Every node of the element type in the document's tree, in pre-order.
// Nodes of the dictionary and section classes stand at the top of the tree
// (the root and its children), so for those only the top is looked at;
// any other type is searched for in the whole tree.
std::vector<tcNode*> NodesOfType(tcDocument* pDoc, const tcElement* pElement)
{
    std::vector<tcNode*> aOut;
    tcNode* pRoot = pDoc ? pDoc->GetDocumentRoot() : nullptr;
    // A missing document, root or element gives an empty result, so callers can loop over it
    // unchecked, also when they edit a schema without a document.
    if (!pRoot || !pElement)
        return aOut;
    const int nClass = pElement->GetClass();
    // For these classes the result comes from pointer comparison at the top of the tree: a
    // dictionary type can match just the root, a section type the root or its direct children.
    if (nClass == NODE_DICTIONARY || nClass == NODE_SECTION)
    {
        if (pRoot->GetElement() == pElement)
            aOut.push_back(pRoot);
        if (nClass == NODE_SECTION)
            for (size_t i = 0; i < pRoot->GetNumChildren(); ++i)
                if (tcNode* p = pRoot->GetChildren()[i])
                    if (p->GetElement() == pElement)
                        aOut.push_back(p);
        return aOut;
    }
    pRoot->FindDescendantsOfElementType(pElement->GetID(), aOut);
    // The type itself must match, not only its number.
    aOut.erase(std::remove_if(aOut.begin(), aOut.end(), [&](tcNode* p) { return p->GetElement() != pElement; }),
               aOut.end());
    return aOut;
}

// Gives a new list item the same text as its label in each label set the list has now. Call it
// after the item has its ID, since labels are filed under that ID.
void LabelInEverySet(tcAttrList* pList, unsigned uID, const wchar_t* sText)
{
    for (unsigned i = 0; i < pList->GetNumLabelSets(); i++)
        pList->GetLabelSet(i)->AddLabel(uID, sText);
}

// Creates an empty list, numbers it and enters it in the schema. List IDs and item IDs come from
// the same AssignListID counter. No check for an existing list of that name is made here;
// tEnsureListExists does that.
tcAttrList* NewList(tcDTD* pDTD, const wchar_t* sName)
{
    tcAttrList* pList = new tcAttrList(sName);
    pList->SetID(pDTD->AssignListID());
    pDTD->AddAttrList(pList);
    return pList;
}

// Cuts white space at both ends and keeps it inside. For "  x " b stops at 2 and e at 3, which
// leaves "x"; a blank text ends with b equal to e and gives an empty string.
std::wstring TrimW(const std::wstring& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::iswspace(s[b]))
        b++;
    while (e > b && std::iswspace(s[e - 1]))
        e--;
    return s.substr(b, e - b);
}

// The trimmed non-empty pieces of a text split at ",".
std::vector<std::wstring> Pieces(const std::wstring& s)
{
    std::vector<std::wstring> a;
    size_t nStart = 0;
    // For " a, ,b " the pieces are "a" and "b": the blank middle piece trims to nothing and is
    // dropped. After a trailing comma nStart equals the text's length, which substr still accepts
    // and answers with an empty piece.
    for (;;)
    {
        size_t nComma = s.find(L',', nStart);
        std::wstring sPiece = TrimW(s.substr(nStart, nComma == std::wstring::npos ? std::wstring::npos
                                                                                  : nComma - nStart));
        if (!sPiece.empty())
            a.push_back(sPiece);
        if (nComma == std::wstring::npos)
            break;
        nStart = nComma + 1;
    }
    return a;
}

// Fills in a new attribute but doesn't attach it. The caller must add or insert it into pElement
// and then update orders, list and nodes, in that order.
tcAttribute* NewAttribute(tcElement* pElement, const wchar_t* sName, teType eType, teDefaultType eDefault,
                          const wchar_t* sDefault, int nID, int nFlags)
{
    tcAttribute* pAttr = new tcAttribute(pElement);
    pAttr->SetName(sName);
    pAttr->SetType(eType);
    pAttr->SetID(static_cast<unsigned>(nID));
    pAttr->SetFlags(static_cast<unsigned>(nFlags));
    pAttr->SetDefaultType(eDefault);
    pAttr->SetDefault(sDefault);
    return pAttr;
}

// Enters the attribute in the order of each style set, so that it has a place whichever set is in
// use. Style sets without an order are passed over.
void AddToOrders(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr)
{
    if (!pDoc)
        return;
    for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
        if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
            pOrder->AddElementOrderAttribute(pElement, pAttr, true);
}
} // namespace

// An explicit pDTD takes precedence over the document's own, which allows building a schema with
// no document. The ID is used as given, without a check that it is free; tEnsureElementExists
// shows how to get a fresh one from AssignTypeID.
tcElement* AddElement(tcDocument* pDoc, const wchar_t* sName, int nClass, int nID, int nFlags, bool bPCDATA,
                      tcDTD* pDTD)
{
    if (!pDTD)
        pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD)
        return nullptr;
    tcElement* pElement = new tcElement(pDTD);
    pElement->SetName(sName);
    pElement->SetClass(nClass);
    pElement->SetID(static_cast<unsigned>(nID));
    pElement->SetFlags(static_cast<unsigned>(nFlags));
    pElement->SetAllowPCDATA(bPCDATA);
    pDTD->AddElement(pElement);
    if (pDoc)
        for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
            if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
            {
                pOrder->GetOrderElement(pElement);
                if (bPCDATA)
                    pOrder->AddElementOrderPCDATA(pElement, true);
            }
    return pElement;
}

// Adds the parent-child relation to the schema and then to the order of each style set. It doesn't
// test whether the relation exists already, so callers that may repeat themselves must look with
// FindChildByID first.
void AddElementChild(tcDocument* pDoc, tcElement* pParent, tcElement* pChild, teChildRelationConstraint eConstraint,
                     int nFlags)
{
    if (!pParent || !pChild)
        return;
    pParent->AddChildElement(pChild, eConstraint, nFlags);
    if (pDoc)
        for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
            if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
                pOrder->AddElementOrderChild(pParent, pChild, true);
}

// Finds or creates an element type by name and links it under pParent if needed. A repeated call
// with the same arguments finds both in place and changes nothing. The unnamed bool parameter has
// no effect.
tcElement* tEnsureElementExists(tcDocument* pDoc, const wchar_t* sName, tcElement* pParent, bool,
                                teChildRelationConstraint eConstraint)
{
    if (!pDoc || !sName)
        return nullptr;
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* pElement = pDTD->FindElementByName(sName);
    if (!pElement)
    {
        // A new type starts as a plain node type without text, with a fresh ID and a style that
        // inherits its settings. An element found by name keeps its class, flags and style.
        pElement = AddElement(pDoc, sName, NODE_NODE, static_cast<int>(pDTD->AssignTypeID()), 0, false, nullptr);
        tAddStyleElement(pDoc, pElement, nullptr, -1.0f, STYLE_INHERIT, STYLE_INHERIT, STYLE_INHERIT, STYLE_INHERIT,
                         STYLE_INHERIT, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, L",");
    }
    // A relation that exists already keeps its own constraint; eConstraint applies just to one
    // made here.
    if (pParent && !pParent->FindChildByID(pElement->GetID()))
    {
        pParent->AddChildElement(pElement, eConstraint, 0);
        if (tcOrder* pOrder = pDoc->GetCurrentOrder())
            pOrder->AddElementOrderChild(pParent, pElement, true);
    }
    return pElement;
}

// The early return for a type that already allows text also keeps the orders from getting a second
// text entry for it.
void tEnsureElementAllowsPCDATA(tcDocument* pDoc, tcElement* pElement)
{
    if (!pElement || pElement->AllowsPCDATA())
        return;
    pElement->EnableFlags(ELEMENTFLAG_PCDATA);
    if (pDoc)
        for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
            if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
                pOrder->AddElementOrderPCDATA(pElement, true);
}

// Removes an element type in dependency order: its nodes first, then its traces in orders and
// styles, then the type itself. Each stage still needs a valid pElement, so the schema's own
// deletion must stay last.
void DeleteElementHelper(tcDocument* pDoc, unsigned uElementID)
{
    if (!pDoc)
        return;
    tcDTD* pDTD = pDoc->GetDTD();
    tcElement* pElement = pDTD ? pDTD->GetElementByID(uElementID) : nullptr;
    if (!pElement)
        return;
    if (tcNode* pRoot = pDoc->GetDocumentRoot())
    {
        std::vector<tcNode*> aAll;
        pRoot->GetAllDescendants(aAll);
        // Last to first, so nested nodes go before the nodes that hold them.
        for (size_t i = aAll.size(); i-- > 0;)
        {
            tcNode* pNode = aAll[i];
            if (pNode->GetElement() != pElement)
                continue;
            // Marking comes before the unlinking, while the node still stands below the entry that
            // has to be recorded as changed.
            tMarkEntryChanged(pNode);
            // Asked before DeleteTreeFromDoc, while the node is still in its tree. The answer
            // decides afterwards who frees it.
            const bool bEntry = tIsEntryNode(pNode);
            pDoc->DeleteTreeFromDoc(pNode);
            // An entry waits on the deleted list; any other tree, once
            // unlinked, is ours to free.
            if (!bEntry)
                delete pNode;
        }
    }
    for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(i);
        if (tcOrder* pOrder = pStyles->GetOrder())
            pOrder->RemoveElementCompletely(pElement);
        pStyles->RemoveElementCompletely(pElement);
    }
    // Handlers get the element type while it still exists.
    Evt_ElementDeleted.Trigger(pDoc, pElement);
    pDTD->DeleteElement(pElement);
}

// A look-up that accepts a null schema, so callers can test an element's presence in one step.
tcElement* CheckElementExists(tcDTD* pDTD, unsigned uElementID)
{
    return pDTD ? pDTD->GetElementByID(uElementID) : nullptr;
}

// Adds an attribute at the end of the element's list of attributes and gives existing nodes a
// matching slot. With bCreateList a list-typed attribute is joined to the list that bears its own
// name, so two attributes of the same name on different elements share one list.
tcAttribute* AddElementAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, teType eType,
                                 teDefaultType eDefault, const wchar_t* sDefault, int nID, int nFlags,
                                 bool bCreateList, bool bAddToOrders)
{
    if (!pElement)
        return nullptr;
    tcAttribute* pAttr = NewAttribute(pElement, sName, eType, eDefault, sDefault, nID, nFlags);
    pElement->AddAttribute(pAttr);
    if (bAddToOrders)
        AddToOrders(pDoc, pElement, pAttr);
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : pElement->GetDTD();
    if (bCreateList && IsListType(eType) && pDTD)
        pAttr->SetList(tEnsureListExists(pDTD, pAttr->GetName()));
    // The nodes are told last, when the attribute already stands in its element and has its list.
    for (tcNode* pNode : NodesOfType(pDoc, pElement))
        pNode->AttributeAdded(pAttr);
    return pAttr;
}

// Works like AddElementAttribute, but the list's name is given separately, so attributes with
// different names can share one list. A list of that name is reused if the schema has one.
tcAttribute* AddElementListAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName,
                                     const wchar_t* sListName, teType eType, teDefaultType eDefault,
                                     const wchar_t* sDefault, int nID, int nFlags)
{
    if (!pElement)
        return nullptr;
    tcAttribute* pAttr = NewAttribute(pElement, sName, eType, eDefault, sDefault, nID, nFlags);
    pElement->AddAttribute(pAttr);
    AddToOrders(pDoc, pElement, pAttr);
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : pElement->GetDTD();
    if (IsMultiListType(eType) && pDTD)
        pAttr->SetList(tEnsureListExists(pDTD, sListName ? sListName : L""));
    for (tcNode* pNode : NodesOfType(pDoc, pElement))
        pNode->AttributeAdded(pAttr);
    return pAttr;
}

// Like AddElementAttribute, but puts the attribute at a chosen index, which moves the attributes
// behind it.
tcAttribute* InsertElementAttribute(tcDocument* pDoc, int nPosition, tcElement* pElement, const wchar_t* sName,
                                    teType eType, teDefaultType eDefault, const wchar_t* sDefault, int nID,
                                    int nFlags)
{
    if (!pElement)
        return nullptr;
    int nCount = static_cast<int>(pElement->GetNumAttributes());
    // Out-of-range positions are pulled to the nearest end. With 3 attributes, -1 becomes 0 and 7
    // becomes 3, which appends.
    nPosition = std::max(0, std::min(nPosition, nCount));
    tcAttribute* pAttr = NewAttribute(pElement, sName, eType, eDefault, sDefault, nID, nFlags);
    pElement->InsertAttribute(nPosition, pAttr);
    AddToOrders(pDoc, pElement, pAttr);
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : pElement->GetDTD();
    if (IsMultiListType(eType) && pDTD)
        pAttr->SetList(tEnsureListExists(pDTD, pAttr->GetName()));
    // Nodes get the clamped position, the same one the element used. Node values are addressed by
    // attribute index, so a different number here would pair values with the wrong attributes.
    for (tcNode* pNode : NodesOfType(pDoc, pElement))
        pNode->AttributeInserted(nPosition, pAttr);
    return pAttr;
}

// Finds or creates an attribute by name, with entries in the orders and a style. An ID of 0 asks
// for a fresh one from the schema.
tcAttribute* tCreateAttribute(tcDocument* pDoc, tcElement* pElement, const wchar_t* sName, teDefaultType eDefault,
                              teType eType, bool bCreateList, unsigned uID)
{
    if (!pElement || !sName)
        return nullptr;
    // An existing attribute is returned as it is, even if its type or default differs from the
    // arguments. A caller that depends on the type must check it.
    if (tcAttribute* pOld = pElement->FindAttributeByName(sName))
        return pOld;
    if (uID == 0)
    {
        tcDTD* pDTD = pDoc ? pDoc->GetDTD() : pElement->GetDTD();
        if (!pDTD)
            return nullptr;
        uID = pDTD->AssignTypeID();
    }
    tcAttribute* pAttr = AddElementAttribute(pDoc, pElement, sName, eType, eDefault, nullptr,
                                             static_cast<int>(uID), 0, bCreateList, true);
    tcStyle style;
    style.sBeforeI = L" ";
    tAddStyleAttribute(pDoc, pElement, pAttr, style);
    return pAttr;
}

namespace
{
// Turns text or number values into list items in two passes: the first reads the old values and
// fills the list, the second rewrites the nodes with item IDs. pChosen wins over sListName; with
// neither, a new list named after the attribute is made.
void ConvertIntoList(tcDocument* pDoc, tcAttribute* pAttr, teType eNewType, const wxString& sListName,
                     tcAttrList* pChosen, const std::vector<tcNode*>& aNodes, int nSlot)
{
    tcDTD* pDTD = pDoc->GetDTD();
    // The old default was written for the old type, so the attribute goes back to having none.
    pAttr->SetDefaultType(ATTRDEF_IMPLIED);
    pAttr->SetDefault(L"");
    tcAttrList* pList = pChosen;
    if (!pList && !sListName.empty())
    {
        // A name that finds no list gets a new list under that name, so no
        // value is lost.
        std::wstring sName = sListName.ToStdWstring();
        pList = pDTD->FindListByName(sName.c_str());
        if (!pList)
            pList = NewList(pDTD, sName.c_str());
    }
    else if (!pList)
        pList = NewList(pDTD, pAttr->GetName());

    // The texts are copied out before any slot is converted, because ChangeAttributeType replaces
    // the stored value. aValues runs parallel to aNodes, and the second pass relies on equal
    // indices.
    std::vector<std::wstring> aValues;
    std::vector<wxString> aDistinct;
    for (tcNode* pNode : aNodes)
    {
        aValues.push_back(pNode->GetAttributeDeprecatedAsString(pAttr, nullptr));
        const std::wstring& s = aValues.back();
        // A single-choice value stays one item, commas included, while multi-choice values are
        // split. The text "b, a" becomes the one item "b, a" for ATTR_LIST, but the items "a" and
        // "b" for the other two types.
        if (eNewType == ATTR_LIST)
        {
            if (!s.empty())
                tInsertIfNotPresent(aDistinct, wxString(s));
        }
        else
            for (const std::wstring& sPiece : Pieces(s))
                tInsertIfNotPresent(aDistinct, wxString(sPiece));
    }
    // aDistinct is sorted and free of duplicates, so new items are appended in sorted order. Texts
    // the list already has keep their item and ID.
    for (const wxString& s : aDistinct)
    {
        std::wstring sText = s.ToStdWstring();
        if (pList->FindByText(sText.c_str()) != 0)
            continue;
        vkLog(L"Add list item: %s", sText.c_str());
        unsigned uID = pDTD->AssignListID();
        pList->AddListItem(static_cast<int>(uID), sText.c_str(), true);
        LabelInEverySet(pList, uID, sText.c_str());
    }
    // Handlers run when the list is complete but the attribute still has its old type and the
    // nodes their old values.
    Evt_ListChanged.Trigger(nullptr, pList);
    pAttr->SetList(pList);

    for (size_t i = 0; i < aNodes.size(); i++)
    {
        tcNode* pNode = aNodes[i];
        const std::wstring& s = aValues[i];
        if (eNewType == ATTR_LIST)
        {
            // An empty text becomes ID 0, meaning no choice. For other texts the first pass has
            // made sure that an item exists.
            unsigned uID = s.empty() ? 0 : pList->FindByText(s.c_str());
            pNode->ChangeAttributeType(nSlot, ATTR_LIST, static_cast<int>(uID), nullptr);
        }
        else
        {
            // The slot is first emptied into the new type, then the IDs are added one by one in
            // the order the pieces had in the text.
            pNode->ChangeAttributeType(nSlot, eNewType, 0, nullptr);
            for (const std::wstring& sPiece : Pieces(s))
                pNode->AddAttributeListID(pAttr, pList->FindByText(sPiece.c_str()));
        }
        tMarkEntryChanged(pNode);
    }
    pAttr->SetType(eNewType);
}

// Replaces item IDs by the items' texts. For a multi-choice value the texts are joined with ", ",
// so the IDs of "red" and "blue" give "red, blue", which Pieces can split again.
void ConvertOutOfList(tcAttribute* pAttr, teType eNewType, const std::vector<tcNode*>& aNodes, int nSlot)
{
    teType eOld = pAttr->GetType();
    pAttr->SetDefaultType(ATTRDEF_IMPLIED);
    pAttr->SetDefault(L"");
    tcAttrList* pList = pAttr->GetList();
    for (tcNode* pNode : aNodes)
    {
        // Item texts have no numeric meaning here, so a change to ATTR_NDATA starts from 0, as
        // does a change without a list to look the texts up in.
        if (pList && eNewType != ATTR_NDATA)
        {
            std::wstring sText;
            if (eOld == ATTR_LIST)
            {
                unsigned uID = pNode->GetAttributeListID(pAttr);
                const wchar_t* s = uID ? pList->GetTextFromID(static_cast<int>(uID)) : nullptr;
                if (s)
                    sText = s;
            }
            else if (const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(pAttr))
            {
                for (size_t k = 0; k < pIDs->size(); k++)
                {
                    if (k)
                        sText += L", ";
                    if (const wchar_t* s = pList->GetTextFromID(static_cast<int>((*pIDs)[k])))
                        sText += s;
                }
            }
            pNode->ChangeAttributeType(nSlot, eNewType, 0, sText.empty() ? nullptr : sText.c_str());
        }
        else
            pNode->ChangeAttributeType(nSlot, eNewType, 0, nullptr);
        tMarkEntryChanged(pNode);
    }
    // The list is detached after the loop, since the loop reads the item texts from it. The items
    // themselves aren't touched here.
    pAttr->SetList(nullptr);
    pAttr->SetType(eNewType);
}
} // namespace

namespace
{
// Picks the conversion for the pair of old and new type, and both public overloads end here. The
// order of the branches matters: the pairs of two list types are handled by name, so the later
// test for an old list type can assume a non-list target. A null attribute or an unchanged type
// counts as done.
bool ChangeAttributeTypeTo(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, teType eNewType,
                           const wxString& sListName, tcAttrList* pChosen)
{
    if (!pAttr || pAttr->GetType() == eNewType)
        return true;
    // The values converted are those of the attribute's own type: a node of
    // another type named by the caller holds something else at that index.
    if (!pElement || (pAttr->GetOwnerElement() && pElement != pAttr->GetOwnerElement()))
        pElement = pAttr->GetOwnerElement();
    std::vector<tcNode*> aNodes = NodesOfType(pDoc, pElement);
    // Nodes are addressed by this index throughout the conversion, so the element's attributes
    // must not be added, removed or moved meanwhile.
    int nSlot = pAttr->GetAttributeIndex();
    teType eOld = pAttr->GetType();

    if (eOld == ATTR_LISTNS && eNewType == ATTR_LISTN)
    {
        // Both types store a vector of IDs, and the new one accepts the present sequence, so the
        // nodes stay as they are and no entry is marked as changed.
        pAttr->SetType(eNewType);
    }
    else if (eOld == ATTR_LISTN && eNewType == ATTR_LISTNS)
    {
        // The storage stays the same here too, but the IDs have to be rearranged. The type is
        // switched first, so each node is reordered under the new type.
        pAttr->SetType(eNewType);
        for (tcNode* pNode : aNodes)
        {
            pNode->ReorderAttributeListItems(pAttr->GetID());
            tMarkEntryChanged(pNode);
        }
    }
    else if (!IsListType(eOld) && IsListType(eNewType))
    {
        if (pDoc)
            ConvertIntoList(pDoc, pAttr, eNewType, sListName, pChosen, aNodes, nSlot);
    }
    else if (IsMultiListType(eOld) && eNewType == ATTR_LIST)
    {
        // A single choice has room for one ID, so the first is kept and the others are dropped:
        // {5, 3} becomes 5, an empty vector becomes 0.
        for (tcNode* pNode : aNodes)
        {
            const std::vector<unsigned>* pIDs = pNode->GetAttributeListN(pAttr);
            unsigned uFirst = pIDs && !pIDs->empty() ? (*pIDs)[0] : 0;
            pNode->ChangeAttributeType(nSlot, ATTR_LIST, static_cast<int>(uFirst), nullptr);
            tMarkEntryChanged(pNode);
        }
        pAttr->SetType(eNewType);
    }
    else if (eOld == ATTR_LIST && IsMultiListType(eNewType))
    {
        for (tcNode* pNode : aNodes)
        {
            // The ID must be read before the slot is converted, which discards it. An ID of 0
            // means no choice and gives an empty vector, not one that holds 0.
            unsigned uID = pNode->GetAttributeListID(pAttr);
            pNode->ChangeAttributeType(nSlot, eNewType, 0, nullptr);
            if (uID)
                pNode->AddAttributeListID(pAttr, uID);
            tMarkEntryChanged(pNode);
        }
        pAttr->SetType(eNewType);
    }
    else if (IsListType(eOld))
    {
        ConvertOutOfList(pAttr, eNewType, aNodes, nSlot);
    }
    else if (eNewType == ATTR_NDATA)
    {
        for (tcNode* pNode : aNodes)
        {
            const wchar_t* s = pNode->GetAttributeS(pAttr);
            int n = 0;
            // wcstol reads the leading number and ignores the rest: "12 pt" gives 12, while "abc"
            // or a missing text gives 0.
            if (s)
                n = static_cast<int>(std::wcstol(s, nullptr, 10));
            pNode->ChangeAttributeType(nSlot, ATTR_NDATA, n, nullptr);
            tMarkEntryChanged(pNode);
        }
        pAttr->SetType(eNewType);
    }
    else if (eOld == ATTR_NDATA)
    {
        for (tcNode* pNode : aNodes)
        {
            int n = pNode->GetAttributeI(pAttr);
            // A number of 0 is treated as no value and leaves the text unset; 7 becomes "7".
            std::wstring s = n ? std::to_wstring(n) : std::wstring();
            pNode->ChangeAttributeType(nSlot, eNewType, 0, s.empty() ? nullptr : s.c_str());
            tMarkEntryChanged(pNode);
        }
        pAttr->SetType(eNewType);
    }
    else
    {
        // Text and script do not mean the same: stored texts are cleared.
        for (tcNode* pNode : aNodes)
        {
            pAttr->SetDefaultType(ATTRDEF_IMPLIED);
            pAttr->SetDefault(L"");
            pNode->ChangeAttributeType(nSlot, eNewType, 0, nullptr);
            tMarkEntryChanged(pNode);
        }
        pAttr->SetType(eNewType);
    }
    return true;
}
} // namespace

// Names the target list by text. The name matters just for a change from a non-list type to a list
// type; the other conversions ignore it.
bool tChangeAttributeType(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, teType eNewType,
                          wxString sListName)
{
    return ChangeAttributeTypeTo(pDoc, pElement, pAttr, eNewType, sListName, nullptr);
}

// Takes the target list itself, which avoids a look-up by name. A null list leads to a new one
// named after the attribute when a non-list type becomes a list type.
bool tChangeAttributeType(tcDocument* pDoc, tcElement* pElement, tcAttribute* pAttr, teType eNewType,
                          tcAttrList* pList)
{
    return ChangeAttributeTypeTo(pDoc, pElement, pAttr, eNewType, wxString(), pList);
}

// Resolves the two names to IDs and leaves the work to DeleteAttributeHelper. A name that isn't
// found ends the call without a change.
void tDeleteAttribute(tcDocument* pDoc, const std::wstring& sElementName, const std::wstring& sAttributeName)
{
    vkLog(L"tDeleteAttribute");
    if (!pDoc)
        return;
    tcElement* pElement = pDoc->GetDTD()->FindElementByName(sElementName);
    tcAttribute* pAttr = pElement ? pElement->FindAttributeByName(sAttributeName.c_str()) : nullptr;
    if (pAttr)
        DeleteAttributeHelper(pDoc, pElement->GetID(), pAttr->GetID());
}

// Takes the attribute away from nodes, orders and styles before the element gives it up, so none
// of them is left referring to it.
void DeleteAttributeHelper(tcDocument* pDoc, unsigned uElementID, unsigned uAttributeID)
{
    vkLog(L"DeleteAttributeHelper");
    if (!pDoc)
        return;
    tcElement* pElement = pDoc->GetDTD()->GetElementByID(uElementID);
    tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(uAttributeID) : nullptr;
    if (!pAttr)
        return;
    // The index has to be read while the attribute is still in its element. The same index is
    // valid for each node, since removing a node's value doesn't change the element.
    int nSlot = pAttr->GetAttributeIndex();
    for (tcNode* pNode : NodesOfType(pDoc, pElement))
    {
        pNode->AttributeDeleted(nSlot);
        tMarkEntryChanged(pNode);
    }
    for (int i = 0; i < pDoc->GetNumStyleSets(); i++)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(i);
        if (tcOrder* pOrder = pStyles->GetOrder())
            pOrder->RemoveAttributeCompletely(pAttr);
        pStyles->RemoveAttributeCompletely(pAttr);
    }
    // Must stay the last step: the clean-up above identifies the attribute by this pointer.
    pElement->DeleteAttribute(pAttr);
}

// The type must match exactly. An ATTR_LISTNS attribute isn't accepted for ATTR_LISTN, although
// both hold several IDs.
tcAttribute* CheckAttributeExists(tcElement* pElement, unsigned uAttributeID, teType eType)
{
    tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(uAttributeID) : nullptr;
    return pAttr && pAttr->GetType() == eType ? pAttr : nullptr;
}

// Gives the attribute whatever its type; a missing schema, element or attribute gives null.
tcAttribute* CheckElementAndAttributeExist(tcDTD* pDTD, unsigned uElementID, unsigned uAttributeID)
{
    tcElement* pElement = CheckElementExists(pDTD, uElementID);
    return pElement ? pElement->FindAttributeByID(uAttributeID) : nullptr;
}

// Adds the type test to the look-up above, so a result can be read with the accessors of eType
// without a further check.
tcAttribute* CheckElementAndAttributeExist(tcDTD* pDTD, unsigned uElementID, unsigned uAttributeID, teType eType)
{
    tcAttribute* pAttr = CheckElementAndAttributeExist(pDTD, uElementID, uAttributeID);
    return pAttr && pAttr->GetType() == eType ? pAttr : nullptr;
}

// A list found by name is shared, not copied: items added through one attribute show up for the
// others that use it.
tcAttrList* tEnsureListExists(tcDTD* pDTD, const wchar_t* sName)
{
    if (!pDTD)
        return nullptr;
    if (tcAttrList* pList = pDTD->FindListByName(sName))
        return pList;
    return NewList(pDTD, sName);
}

// Adds the item without looking for an equal text, so a repeated call makes a second item with its
// own ID. Returns the new ID, or 0 when the schema or the list is missing.
unsigned Helper_AddListItem(tcDTD* pDTD, tcAttrList* pList, const wchar_t* sText)
{
    if (!pDTD || !pList)
        return 0;
    unsigned uID = pDTD->AssignListID();
    pList->AddListItem(static_cast<int>(uID), sText, false);
    LabelInEverySet(pList, uID, sText);
    return uID;
}

// Returns an ID just for a newly added item. A result of 0 also covers a text the list already
// has, so a caller that needs the ID in either case must ask FindByText.
unsigned Helper_AddListItemIfNotAlreadyInList(tcDTD* pDTD, tcAttrList* pList, const wchar_t* sText)
{
    if (!pList || pList->FindByText(sText) != 0)
        return 0;
    return Helper_AddListItem(pDTD, pList, sText);
}

// Sets a node's list value by text and adds the text to the list when it isn't there. False means
// that the node has no such attribute, or that no list or schema was found. The entry isn't marked
// as changed here, unlike in the type conversions.
bool Helper_SetListItem(tcNode* pNode, const wxString& sText, const wchar_t* sAttributeName)
{
    tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    tcAttribute* pAttr = pElement && sAttributeName ? pElement->FindAttributeByName(sAttributeName) : nullptr;
    tcAttrList* pList = pAttr ? pAttr->GetList() : nullptr;
    if (!pList)
        return false;
    std::wstring s = sText.ToStdWstring();
    unsigned uID = pList->FindByText(s.c_str());
    if (uID == 0)
    {
        // A node outside a document still reaches a schema through its element type.
        tcDocument* pDoc = tGetNodeDoc(pNode);
        tcDTD* pDTD = pDoc ? pDoc->GetDTD() : pElement->GetDTD();
        if (!pDTD)
            return false;
        uID = pDTD->AssignListID();
        pList->AddListItem(static_cast<int>(uID), s.c_str(), false);
        LabelInEverySet(pList, uID, s.c_str());
    }
    // A multi-choice value gains the ID, unless it has it already, and keeps its other IDs. A
    // single-choice value is replaced.
    if (IsMultiListType(pAttr->GetType()))
    {
        if (!pNode->HasAttributeListID(pAttr, uID))
            pNode->AddAttributeListID(pAttr, uID);
    }
    else
        pNode->SetAttributeListID(pAttr, uID);
    return true;
}

// Keeps aTexts sorted by teStrcmp and free of duplicates. The vector must be empty or already in
// that order, since the place is found by binary search. Adding "b" to {"a", "c"} finds "c" and
// inserts before it; adding "a" returns false.
bool tInsertIfNotPresent(std::vector<wxString>& aTexts, const wxString& sText)
{
    std::wstring sKey = sText.ToStdWstring();
    auto it = std::lower_bound(aTexts.begin(), aTexts.end(), sKey, [](const wxString& a, const std::wstring& b) {
        return teStrcmp(a.wc_str(), b.c_str()) < 0;
    });
    // Equality is judged by teStrcmp, the same comparison as the sort order. Mixing in another
    // comparison could let duplicates through.
    if (it != aTexts.end() && teStrcmp(it->wc_str(), sKey.c_str()) == 0)
        return false;
    aTexts.insert(it, sText);
    return true;
}

// Finds or creates a cross-reference type by name, so calling it twice with one name gives the
// same type.
tcRefType* tCreateCrossRefType(tcDocument* pDoc, const wxString& sName)
{
    if (!pDoc)
        return nullptr;
    tcDTD* pDTD = pDoc->GetDTD();
    std::wstring s = sName.ToStdWstring();
    if (tcRefType* pType = pDTD->GetCrossRefTypeByName(s.c_str()))
        return pType;
    tcRefType* pType = new tcRefType(pDTD->GetUnusedCrossRefTypeID(), s.c_str());
    pDTD->AddCrossRefType(pType);
    // The new type gets a label in each reference label set, with its name standing in for both
    // label texts.
    for (unsigned i = 0; i < pDTD->GetNumRefLabelSets(); i++)
        pDTD->GetRefLabelSet(static_cast<int>(i))->AddLabel(pType->GetID(), s.c_str(), s.c_str());
    return pType;
}

// Renumbers homonyms in one pass over the section. Entries with equal lemma signs must be
// adjacent, because just neighbours are compared. For the lemmas A, A, B the first run spans 0 to
// 2 and gets 1 and 2; B stands alone and gets 0.
void tFixLangHomonymNumbers(tcLanguage* pSection, bool bMarkChanged)
{
    if (!pSection)
        return;
    const int nCount = pSection->GetNumEntries();
    int i = 0;
    while (i < nCount)
    {
        tcEntry* pFirst = pSection->GetEntry(i);
        // The number is kept in the attribute with ID 6. An entry whose type lacks it ends the
        // whole pass, and entries handled before it keep their new numbers.
        if (!pFirst || !pFirst->GetElement() || !pFirst->GetElement()->FindAttributeByID(6))
            return;
        int j = i + 1;
        // The comparison is with the first entry of the run, not with the previous one. A null
        // entry ends the run, and the next round of the outer loop then stops at it.
        while (j < nCount && pSection->GetEntry(j) && pSection->CmpLemmaSigns(pFirst, pSection->GetEntry(j)) == 0)
            j++;
        const bool bRun = j - i > 1;
        for (int k = i; k < j; k++)
        {
            tcEntry* pEntry = pSection->GetEntry(k);
            if (!pEntry->GetElement()->FindAttributeByID(6))
                return;
            int nWant = bRun ? k - i + 1 : 0;
            // Entries that already have the right number are skipped, so they are neither checked
            // out nor marked as changed.
            if (pEntry->GetAttributeIByID(6) == nWant)
                continue;
            // The checkout comes before the write, so the entry is taken over from the shared
            // source before its number changes.
            if (bMarkChanged)
                tCheckoutFromSharedSource(pEntry);
            pEntry->SetAttributeIByID(6, nWant);
            if (bMarkChanged)
                pEntry->SetChanged(true, false);
        }
        i = j;
    }
}

// Announces a finished schema edit. Without a document there is no flag to set, but the event
// still goes out with the schema passed in.
void tDTDStructureHasChanged(tcDocument* pDoc, bool bDirty, tcDTD* pDTD)
{
    if (pDoc)
    {
        // Set even when bDirty is false, and before the event, so handlers already find the flag
        // up.
        pDoc->m_bDTDChanged = true;
        if (bDirty)
            pDoc->SetDirty();
        if (!pDTD)
            pDTD = pDoc->GetDTD();
    }
    Evt_DTDStructureHasChanged.Trigger(nullptr, pDTD);
}

// The event goes out before the document is flagged, so handlers can't rely on m_bStylesChanged
// yet. A null style means nothing to report.
void tStyleChanged(tcDocument* pDoc, tcStyle* pStyle, bool bDirty)
{
    if (!pStyle)
        return;
    Evt_StylesChanged.Trigger(nullptr, pStyle);
    if (!pDoc)
        return;
    if (bDirty)
        pDoc->SetDirty();
    pDoc->m_bStylesChanged = true;
}

// Mask changes share the styles flag of the document. pStyles serves just as a condition: the
// event itself carries no style set.
void tMasksChanged(tcDocument* pDoc, tcStyles* pStyles, bool bDirty)
{
    if (!pStyles)
        return;
    Evt_MasksChanged.Trigger(nullptr, nullptr);
    if (!pDoc)
        return;
    if (bDirty)
        pDoc->SetDirty();
    pDoc->m_bStylesChanged = true;
}

// Reports a change to the style sets as a whole, which is why the event carries no single style.
// With bFireEvent false a caller can flag the document and leave the event out, for instance
// during a series of changes.
void tStyleSetsChanged(tcDocument* pDoc, bool bDirty, bool bFireEvent)
{
    if (bFireEvent)
        Evt_StylesChanged.Trigger(nullptr, nullptr);
    if (!pDoc)
        return;
    if (bDirty)
        pDoc->SetDirty();
    pDoc->m_bStylesChanged = true;
}
