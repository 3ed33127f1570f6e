/*
 * Moves element text out of the attribute with ID 0 and into text child nodes, for a whole
 * document. A first pass over the element types parses CDATA-typed values as XML and rebuilds each
 * node's children in the sequence given by the first style set. A second pass lets the types hold
 * text, folds the attribute's styles into the element styles, moves the text item to the
 * attribute's position in the orders and deletes the attribute; list-typed attributes stay and get
 * a new ID. The passes must stay separate, because parsing looks up attribute 0 of types other
 * than the one at hand.
 */
#include "model/vkPCDATAConversion.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkTextNode.h"

#include <wx/defs.h>

#include <memory>
#include <string>
#include <vector>

bool g_bTreePCDATAUpgradeWarning = true;

const wchar_t* const g_sPCDATAConversionSupportAddress = L"support@kvora.example";

namespace
{
tcDTD* DocDTD(tcDocument* pDoc) { return pDoc ? pDoc->GetDTD() : nullptr; }

// Takes a snapshot of the non-null element types, so callers can loop over it while the schema is
// edited; a null schema gives an empty list.
std::vector<tcElement*> Elements(tcDTD* pDTD)
{
    std::vector<tcElement*> a;
    for (unsigned i = 0; pDTD && i < pDTD->GetNumElements(); ++i)
        if (tcElement* p = pDTD->GetElement(static_cast<int>(i)))
            a.push_back(p);
    return a;
}

// Separates values that hold markup to be parsed from list-typed ones, which stay attributes;
// false for null.
bool IsTextTyped(const tcAttribute* pAttr) { return pAttr && pAttr->GetType() == ATTR_CDATA; }

// Takes a tree out of the document and frees it; entries of a section wait
// on the document's deleted list instead.
void DiscardTree(tcDocument* pDoc, tcNode* pNode)
{
    // Read before the removal, since the parent link may be gone afterwards, and it decides
    // whether the tree is freed here.
    const bool bTopEntry = pNode->GetParent() && pNode->GetParent()->IsKindOfClass(NODE_SECTION);
    pDoc->DeleteTreeFromDoc(pNode);
    if (!bTopEntry)
        delete pNode;
}

// Element styles whose own spacing supplies the blank before them.
bool StyleSuppliesSpace(tcStyles* pStyles, tcElement* pElement)
{
    // Only a before-text of exactly one blank counts; a longer text that merely contains a blank
    // does not.
    if (tcStyleElement* pStyle = pStyles->FindElementStyle(pElement))
        if (pStyle->sBeforeI == L" " || pStyle->sBeforeO == L" ")
            return true;
    tcAttribute* pText = pElement->FindAttributePCData();
    tcStyleAttribute* pAttrStyle = pText ? pStyles->FindAttributeStyle(pElement, pText) : nullptr;
    return pAttrStyle && (pAttrStyle->sBeforeI == L" " || pAttrStyle->sBeforeO == L" ");
}

// The value of the text-content attribute as the text the node's children
// are parsed from.
std::wstring ShapedText(tcDocument* pDoc, tcStyles* pFirst, tcElement* pType, tcAttribute* pText,
                        const std::wstring& sValue)
{
    std::wstring s = sValue;
    // The outer texts wrap the inner ones: outer [ and ] with inner ( and ) around the value a
    // give [(a)]. Without an attribute style the value goes on as it is.
    if (tcStyleAttribute* pStyle = pFirst->FindAttributeStyle(pType, pText))
        s = pStyle->sBeforeO + pStyle->sBeforeI + s + pStyle->sAfterI + pStyle->sAfterO;
    for (tcElement* pY : Elements(DocDTD(pDoc)))
    {
        if (tIsSpecialElement(pY->GetID()) || !StyleSuppliesSpace(pFirst, pY))
            continue;
        if (!s.empty() && s[0] == L' ')
            s.erase(0, 1);
        const std::wstring sName = pY->GetName() ? pY->GetName() : L"";
        // The style supplies this blank when the element is shown, so keeping the one in the text
        // would double it. The name is matched together with the blank or bracket after it, so a
        // type named b leaves a br tag alone.
        tStrReplaceW(s, L" <" + sName + L" ", L"<" + sName + L" ", true);
        tStrReplaceW(s, L" <" + sName + L">", L"<" + sName + L">", true);
    }
    return s;
}

// New children of one node; false when nothing changed.
bool RebuildNode(tcDocument* pDoc, tcStyles* pFirst, tcElementOrderItems* pItems, tcElement* pType,
                 tcAttribute* pText, tcNode* pNode)
{
    // A node with a text child already follows the new model and is left untouched. Such nodes do
    // turn up: parsing the value of one type can create nodes of a type whose turn comes later.
    for (tcNode* pChild : pNode->GetChildren())
        if (pChild && pChild->IsClass(NODE_TEXTNODE))
            return false;
    std::vector<tcNode*> apNew;
    // Indexed by the child's present position, which holds because the old children stay attached
    // until the new sequence is complete. The marks keep a child from being listed twice when the
    // order names its type twice.
    std::vector<bool> abPlaced(pNode->GetNumChildren(), false);
    // The item count is read anew on each turn, as tEnsureChildRelation below can append to this
    // same list; an item added that way is still visited.
    for (unsigned i = 0; pItems && i < pItems->GetNumOrderItems(); ++i)
    {
        tcOrderItem* pItem = pItems->GetOrderItem(i);
        if (!pItem)
            continue;
        // The text enters at the slot of its attribute item: with the order text, b, a node with
        // the value hi and one b child ends up with hi followed by b.
        if (pItem->GetType() == ORDER_ATTRIBUTE && static_cast<tcOrderAttribute*>(pItem)->GetAttribute() == pText)
        {
            const std::wstring sValue = pNode->GetAttributeDisplayAsString(pText, L",");
            // A node without a value gains no text node, and the style's before and after texts
            // are not added for it.
            if (sValue.empty())
                continue;
            const std::wstring sShaped = ShapedText(pDoc, pFirst, pType, pText, sValue);
            std::vector<tcNode*> apParsed;
            if (!pNode->ParseXML(wxString(sShaped), pDoc, -1, &apParsed))
            {
                // The value is kept as it stood rather than lost.
                for (tcNode* p : apParsed)
                    if (p && !p->GetParent())
                        delete p;
                // The pointers freed above must not reach the loop that follows.
                apParsed.clear();
                vkLogVisibleWarning(L"The text of a %s element (node %d) is not well-formed and was kept as plain "
                                    L"text: %s",
                                    pType->GetName() ? pType->GetName() : L"", static_cast<int>(pNode->GetID()),
                                    sValue.c_str());
                tcText* pRaw = static_cast<tcText*>(pDoc->AllocateTextNode());
                pRaw->SetText(sValue.c_str());
                apParsed.push_back(pRaw);
            }
            for (tcNode* pNew : apParsed)
            {
                if (!pNew)
                    continue;
                // The markup may contain child types the schema did not list under this type, so
                // the relation is added before the node is attached. A null element type is
                // ignored by the helper.
                tEnsureChildRelation(pDoc, pType, pNew->GetElement());
                tConvertListTextNodes(pDoc, pNew);
                apNew.push_back(pNew);
            }
        }
        else if (pItem->GetType() == ORDER_ELEMENT)
        {
            tcElement* pZ = static_cast<tcOrderElement*>(pItem)->GetElement();
            // Takes every unplaced child of the type in its existing sequence, so b1, c1, b2 under
            // the order b, c becomes b1, b2, c1.
            for (unsigned c = 0; c < pNode->GetNumChildren(); ++c)
            {
                tcNode* pChild = pNode->GetChildren()[c];
                if (!abPlaced[c] && pChild && pChild->GetElement() == pZ)
                {
                    abPlaced[c] = true;
                    apNew.push_back(pChild);
                }
            }
        }
    }
    // Children the order does not place follow the rebuilt ones.
    for (unsigned c = 0; c < pNode->GetNumChildren(); ++c)
        if (!abPlaced[c] && pNode->GetChildren()[c])
            apNew.push_back(pNode->GetChildren()[c]);
    // Detaches from the back so the lower indexes stay valid. The children are not freed, since
    // apNew still points to them, and they must be off the node before AddChildLast puts them on
    // again.
    for (unsigned c = pNode->GetNumChildren(); c-- > 0;)
        pNode->RemoveChildByIndex(c);
    for (tcNode* p : apNew)
        pNode->AddChildLast(p);
    return true;
}

// Fills only what the element style leaves unset, so its own settings win: size 0 takes the
// attribute's 10, while size 12 stays. The borders are the exception and are copied in every case.
void MergeStyle(tcStyleElement* E, const tcStyleAttribute* A)
{
    if (E->sFont.empty())
        E->sFont = A->sFont;
    if (E->fSize <= 0.0f)
        E->fSize = A->fSize;
    // The two arrays are matched by index, so a field added to one needs its partner at the same
    // place in the other, and the loop bound must follow.
    int* aE[] = {&E->nB, &E->nI, &E->nU, &E->nSup, &E->nSub, &E->nSC, &E->nC};
    const int aA[] = {A->nB, A->nI, A->nU, A->nSup, A->nSub, A->nSC, A->nC};
    for (size_t i = 0; i < 7; ++i)
        if (*aE[i] == STYLE_INHERIT)
            *aE[i] = aA[i];
    if (E->sColourF.empty())
        E->SetColourF(A->sColourF.c_str());
    if (E->sColourB.empty())
        E->SetColourB(A->sColourB.c_str());
    std::wstring* aTE[] = {&E->sBeforeO, &E->sBeforeI, &E->sAfterO, &E->sAfterI, &E->sBeforeG, &E->sAfterG};
    const std::wstring* aTA[] = {&A->sBeforeO, &A->sBeforeI, &A->sAfterO, &A->sAfterI, &A->sBeforeG, &A->sAfterG};
    for (size_t i = 0; i < 6; ++i)
        if (aTE[i]->empty())
            *aTE[i] = *aTA[i];
    if (E->m_sLuaModifier.empty() && !A->m_sLuaModifier.empty())
    {
        E->m_sLuaModifier = A->m_sLuaModifier;
        // The handle belongs to the previous modifier source and must not be used with the new
        // one.
        E->m_sCompiledHandle.clear();
    }
    float* aFE[] = {&E->fIndentNested, &E->fIndent, &E->fIndentL, &E->fIndentR, &E->fSpaceA, &E->fSpaceB};
    const float aFA[] = {A->fIndentNested, A->fIndent, A->fIndentL, A->fIndentR, A->fSpaceA, A->fSpaceB};
    // Zero counts as unset here, so an element style cannot hold on to a deliberate 0 against a
    // non-zero attribute value.
    for (size_t i = 0; i < 6; ++i)
        if (*aFE[i] == 0.0f)
            *aFE[i] = aFA[i];
    if (!E->bParagraph)
        E->bParagraph = A->bParagraph;
    E->BorderT = A->BorderT;
    E->BorderB = A->BorderB;
    E->BorderL = A->BorderL;
    E->BorderR = A->BorderR;
}

// The text takes the place of the old attribute in every output order.
void FixOrders(tcDocument* pDoc, tcElement* pType, tcAttribute* pText)
{
    for (int s = 0; s < pDoc->GetNumStyleSets(); ++s)
    {
        tcStyles* pStyles = pDoc->GetStyleSet(s);
        tcOrder* pOrder = pStyles ? pStyles->GetOrder() : nullptr;
        // A type without a list gets an empty one here; then neither item is found and nothing
        // moves.
        tcElementOrderItems* pItems = pOrder ? pOrder->GetOrderElement(pType) : nullptr;
        if (!pItems)
            continue;
        int a = -1;
        for (unsigned i = 0; i < pItems->GetNumOrderItems(); ++i)
        {
            tcOrderItem* pItem = pItems->GetOrderItem(i);
            if (pItem && pItem->GetType() == ORDER_ATTRIBUTE &&
                static_cast<tcOrderAttribute*>(pItem)->GetAttribute() == pText)
            {
                a = static_cast<int>(i);
                break;
            }
        }
        // The hidden flag is not carried over to the text item, so the user is told where to look.
        // Style sets are counted from 1 in the message.
        if (a >= 0 && !pItems->GetOrderItem(static_cast<unsigned>(a))->IsVisible())
            vkLogVisibleWarning(L"NB: WARNING: PCDATA hidden in old-DOM styleset will now be visible instead, please "
                                L"manually check this. StyleSet %d: %s, Element: %s",
                                s + 1, pStyles->GetName() ? pStyles->GetName() : L"",
                                pType->GetName() ? pType->GetName() : L"");
        const int p = pItems->FindIndexPCDATA();
        // Neighbour swaps keep the other items in sequence: with the attribute T at 0 and the text
        // P at 3, T, b, c, P becomes P, T, b, c. T goes away later with its attribute.
        if (a >= 0 && p >= 0 && a < p)
            for (int k = p; k > a; --k)
                pItems->SwopItems(static_cast<unsigned>(k), static_cast<unsigned>(k - 1));
    }
}
}

// One such type is enough, and a list-typed attribute counts too. A null document or schema gives
// false.
bool tDocumentUsesOldPCDATAModel(tcDocument* pDoc)
{
    for (tcElement* p : Elements(DocDTD(pDoc)))
        if (p->FindAttributeByID(0))
            return true;
    return false;
}

// Tested independently of the old model, so both functions can be true for the same document.
bool tDocumentUsesNewPCDATAModel(tcDocument* pDoc)
{
    for (tcElement* p : Elements(DocDTD(pDoc)))
        if (p->AllowsPCDATA())
            return true;
    return false;
}

void tEnsureChildRelation(tcDocument* pDoc, tcElement* pParent, tcElement* pChild)
{
    // Stopping at an existing relation also protects the orders, since AddElementOrderChild
    // appends a new item on each call.
    if (!pParent || !pChild || pParent->FindChildByID(pChild->GetID()))
        return;
    pParent->AddChildElement(pChild, CHILD_ZEROORMORE, 0);
    // Without a document the schema still gains the relation; only the orders are skipped.
    if (!pDoc)
        return;
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
        if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
        {
            pOrder->AddElementOrderChild(pParent, pChild, true);
            if (pParent->AllowsPCDATA())
            {
                tcElementOrderItems* pItems = pOrder->GetOrderElement(pParent);
                if (!pItems || pItems->FindIndexPCDATA() < 0)
                    pOrder->AddElementOrderPCDATA(pParent, true);
            }
        }
}

void tConvertListTextNodes(tcDocument* pDoc, tcNode* pNode)
{
    if (!pNode || pNode->IsClass(NODE_TEXTNODE) || pNode->IsClass(NODE_ERROR) || !pNode->GetElement())
        return;
    tcElement* pType = pNode->GetElement();
    tcAttribute* pText = pType->FindAttributeByID(0);
    // A type without the attribute is treated as plain text, which skips the list branch and goes
    // straight to the children.
    const teType eType = pText ? pText->GetType() : ATTR_CDATA;
    if (pText && pText->GetList() && (eType == ATTR_LIST || eType == ATTR_LISTN || eType == ATTR_LISTNS))
    {
        std::wstring sText;
        for (tcNode* pChild : pNode->GetChildren())
            if (pChild)
                sText += pChild->GenerateXML(true, false, false);
        // With no text the attribute keeps its present value, but the children are still discarded
        // below.
        if (!sText.empty())
        {
            tcAttrList* pList = pText->GetList();
            unsigned uID = pList->FindByText(sText.c_str());
            // FindByText gives 0 when the list has no such item; the text is then added and the
            // new item's ID used.
            if (uID == 0)
                uID = Helper_AddListItem(DocDTD(pDoc), pList, sText.c_str());
            // ATTR_LIST holds a single item, so the ID replaces the old value. The other two list
            // types collect IDs, and the test keeps an ID from being added twice.
            if (eType == ATTR_LIST)
                pNode->SetAttributeListID(pText, uID);
            else if (!pNode->HasAttributeListID(pText, uID))
                pNode->AddAttributeListID(pText, uID);
        }
        while (pNode->GetNumChildren() > 0)
            DiscardTree(pDoc, pNode->GetChildren()[0]);
    }
    for (size_t i = 0; i < pNode->GetChildren().size(); ++i)
    {
        tcNode* pChild = pNode->GetChildren()[i];
        if (!pChild)
            continue;
        // Repeated at each level of the parsed tree, so nested markup gets its relations as well.
        tEnsureChildRelation(pDoc, pType, pChild->GetElement());
        tConvertListTextNodes(pDoc, pChild);
    }
}

bool tConvertDocumentFromOldAttrPCDATAModel(tcDocument* pDoc)
{
    if (!tDocumentUsesOldPCDATAModel(pDoc))
    {
        vkLog(L"tConvertDocumentFromOldAttrPCDATAModel: No conversion necessary for this document");
        return true;
    }
    vkLog(L"tConvertDocumentFromOldAttrPCDATAModel: Conversion required");
    // Asked before anything is changed, so declining leaves the document as it was. Runs without
    // user interaction convert straight away.
    if (g_bTreePCDATAUpgradeWarning && !tApp()->GetNoUserInteraction())
    {
        std::wstring sText =
            L"Document uses legacy Document Object Model (DOM), and needs to be converted to the new, improved "
            L"DOM.\nYou should make a backup of your data before proceeding, and you should check your data after "
            L"the conversion.\n\nPlease contact ";
        sText += g_sPCDATAConversionSupportAddress;
        sText += L" for assistance or advice regarding this conversion process.\n\nProceed with conversion?";
        const std::wstring sTitle = std::wstring(g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"));
        if (tPromptMessageBox(sText, sTitle, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, wxNO) != wxYES)
            return false;
    }
    tcDTD* pDTD = pDoc->GetDTD();
    const std::vector<tcElement*> apTypes = Elements(pDTD);
    tcProgressDialog progress;
    progress.Init(L"Converting document to new, improved Document Object Model",
                  L"Converting document to new, improved Document object Model",
                  static_cast<unsigned>(apTypes.size()), PROGRESS_APP_MODAL | PROGRESS_AUTO_HIDE);
    if (pDoc->GetNumStyleSets() == 0)
        tPromptMessageBox(L"WARNING - No stylesets defined. Please first create a styleset before doing the new-DOM "
                          L"conversion",
                          L"WARNING", wxOK | wxICON_WARNING, wxOK);
    // A node has just one sequence of children, so the first style set alone decides it. The other
    // sets take part only in the style and order work of the second pass.
    tcStyles* pFirst = pDoc->GetNumStyleSets() > 0 ? pDoc->GetStyleSet(0) : nullptr;
    if (!pFirst || !pFirst->GetOrder())
    {
        progress.Done();
        return true;
    }

    tcNode* pRoot = pDoc->GetDocumentRoot();
    for (size_t t = 0; t < apTypes.size(); ++t)
    {
        tcElement* pType = apTypes[t];
        if (tIsSpecialElement(pType->GetID()))
            continue;
        const wchar_t* sName = pType->GetName() ? pType->GetName() : L"NULL";
        if (progress.ShouldUpdate())
            progress.Update(static_cast<unsigned>(t), wxString::Format(L"Converting Element: %s", sName).ToStdWstring());
        vkLog(L"tConvertDocumentFromOldAttrPCDATAModel: Converting element: %s", sName);
        tcAttribute* pText = pType->FindAttributeByID(0);
        if (!IsTextTyped(pText) || !pRoot)
            continue;
        // The nodes are collected before the first rebuild, because rebuilding changes the tree
        // being searched.
        std::vector<tcNode*> apNodes;
        pRoot->FindDescendantsOfElementType(pType->GetID(), apNodes);
        // The pointer stays good through the loop although rebuilding can add lists and items,
        // since the lists do not move in memory.
        tcElementOrderItems* pItems = pFirst->GetOrder()->GetOrderElement(pType);
        for (size_t n = 0; n < apNodes.size(); ++n)
        {
            if (progress.ShouldUpdate())
                progress.Update(static_cast<unsigned>(t),
                                wxString::Format(L"Converting Element: %s (%d/%d)", sName, static_cast<int>(n + 1),
                                                 static_cast<int>(apNodes.size()))
                                    .ToStdWstring());
            RebuildNode(pDoc, pFirst, pItems, pType, pText, apNodes[n]);
        }
    }

    for (tcElement* pType : apTypes)
    {
        tcAttribute* pText = pType->FindAttributeByID(0);
        if (!pText)
            continue;
        // Comes before FixOrders, which moves an existing text item but creates none.
        tEnsureElementAllowsPCDATA(pDoc, pType);
        if (!IsTextTyped(pText))
        {
            // The attribute and its values survive; leaving ID 0 means the type no longer counts
            // as using the old model.
            pText->SetID(pDTD->AssignTypeID());
            continue;
        }
        for (int s = 0; s < pDoc->GetNumStyleSets(); ++s)
        {
            tcStyles* pStyles = pDoc->GetStyleSet(s);
            tcStyleElement* E = pStyles->FindElementStyle(pType);
            tcStyleAttribute* A = pStyles->FindAttributeStyle(pType, pText);
            if (E && A)
                MergeStyle(E, A);
        }
        // The deletion comes last, because the merge reads the attribute's style and FixOrders
        // uses its order item as the position marker.
        FixOrders(pDoc, pType, pText);
        DeleteAttributeHelper(pDoc, pType->GetID(), 0);
    }
    progress.Done();
    return true;
}
