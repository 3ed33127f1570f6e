/*
 * Wraps a node in a new parent, merges neighbouring text nodes, tests nodes for emptiness and
 * finds nodes and attribute definitions. Each DoAction asks its own OkToProceed again, passing
 * null for the entry, which neither check reads. Both actions return the same result whether they
 * acted or backed out, so a caller cannot learn from it if the tree changed. The other functions
 * keep no state and answer null arguments without touching a tree.
 */
#include "model/vkNodeActions.h"

#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"

// With final sigma (U+03C2) left out, a letter's index is its place in the alphabet less one:
// index 16 is rho and index 17 sigma.
const wchar_t g_sGreekAlphabet[] = L"\u03b1\u03b2\u03b3\u03b4\u03b5\u03b6\u03b7\u03b8\u03b9\u03ba\u03bb\u03bc"
                                   L"\u03bd\u03be\u03bf\u03c0\u03c1\u03c3\u03c4\u03c5\u03c6\u03c7\u03c8\u03c9";

namespace
{
// The status both actions of the library report.
constexpr int kActionDone = 7;

tsNodeActionResult Done()
{
    tsNodeActionResult r;
    r.nStatus = kActionDone;
    return r;
}

bool IsTextNode(const tcNode* p) { return p && p->IsKindOfClass(NODE_TEXTNODE); }
}

// --- Node actions -------------------------------------------------------------

bool tcNodeActionInsertParent::OkToProceed(tcDocument*, tcEntry*, tcNode* pNode)
{
    return pNode && m_pElement && pNode->GetParent();
}

tsNodeActionResult tcNodeActionInsertParent::DoAction(tcDocument* pDoc, tcNode* pNode)
{
    if (!pDoc || !OkToProceed(pDoc, nullptr, pNode))
        return Done();
    // The new parent is made while the node is still in place, so a failed allocation leaves the
    // tree as it was.
    tcNode* pNew = pDoc->AllocateElement(m_pElement, true, false);
    if (!pNew)
        return Done();
    // Parent and index must be read before RemoveNode unhooks the node. Wrapping B in A B C: index
    // 1, then A C, then the new node N at 1 gives A N C, and B goes under N.
    tcNode* pParent = pNode->GetParent();
    const int nIndex = pNode->FindOurIndex();
    pNode->RemoveNode();
    pParent->InsertChild(nIndex, pNew);
    pNew->AddChildLast(pNode);
    return Done();
}

bool tcNodeActionCombineAdjacentTextNodes::OkToProceed(tcDocument*, tcEntry*, tcNode* pNode)
{
    return IsTextNode(pNode) && IsTextNode(pNode->GetNext());
}

tsNodeActionResult tcNodeActionCombineAdjacentTextNodes::DoAction(tcDocument* pDoc, tcNode* pNode)
{
    if (!OkToProceed(pDoc, nullptr, pNode))
        return Done();
    tcText* pText = dynamic_cast<tcText*>(pNode);
    tcNode* pNext = pNode->GetNext();
    tcText* pNextText = dynamic_cast<tcText*>(pNext);
    if (!pText || !pNextText)
        return Done();
    const std::wstring sJoined = pText->GetTextStr() + pNextText->GetTextStr();
    pText->SetText(sJoined.c_str());
    // The sibling's text now lives in the node, so the sibling must go even
    // without a document, or the text would stand twice.
    if (pDoc)
    {
        // Taken out of the document first, then freed; the second call still needs the pointer.
        pDoc->DeleteTreeFromDoc(pNext);
        pDoc->DeleteTreeFromMem(pNext);
    }
    else
    {
        pNext->RemoveNode();
        delete pNext;
    }
    return Done();
}

// --- Model helpers ------------------------------------------------------------

bool NodeIsEmpty(tcNode* pNode)
{
    if (!pNode)
        return true;
    if (pNode->GetNumChildren() > 0)
        return false;
    const int nClass = pNode->GetClassType();
    if (nClass == NODE_TEXTNODE)
    {
        const tcText* p = dynamic_cast<const tcText*>(pNode);
        return !p || !*p->GetText();
    }
    if (nClass == NODE_CDATA)
    {
        const tcCDATA* p = dynamic_cast<const tcCDATA*>(pNode);
        return !p || !*p->GetText();
    }
    if (nClass == NODE_ERROR)
        return false;
    if (nClass == NODE_REFERENCES)
        if (const tcReferences* p = dynamic_cast<const tcReferences*>(pNode))
            if (p->GetNumRefEntries() > 0)
                return false;
    if (tcElement* pElement = pNode->GetElement())
    {
        const unsigned uDefs = pElement->GetNumAttributes();
        // The node may carry fewer or more attribute slots than its type defines; the smaller
        // count keeps both look-ups in range. With 3 slots and 5 definitions only 0 to 2 are
        // tested.
        const unsigned uCount = pNode->GetNumAttributes() < uDefs ? pNode->GetNumAttributes() : uDefs;
        for (unsigned i = 0; i < uCount; ++i)
        {
            tcAttribute* pAttr = pElement->GetAttribute(static_cast<int>(i));
            if (!pAttr || pAttr->GetDefaultType() == ATTRDEF_AUTONUMBER)
                continue;
            if (tAttributeHasValue(pNode, pAttr, false))
                return false;
        }
    }
    return true;
}

tcNode* tGetFirstNodeOfTypeInTree(tcNode* pNode, tcElement* pElement)
{
    if (!pNode || !pElement)
        return nullptr;
    struct tsSearch
    {
        tcElement* pElement;
        tcNode* pFound;
    } search{pElement, nullptr};
    // The callback captures nothing, so the search state travels through the context pointer.
    // Returning true goes on with the walk, false ends it at the first match.
    pNode->ForAllNodes(
        [](tcNode* p, void* pContext) {
            tsSearch* s = static_cast<tsSearch*>(pContext);
            if (p->GetElement() != s->pElement)
                return true;
            s->pFound = p;
            return false;
        },
        &search);
    return search.pFound;
}

tcAttribute* tFindAttributeByName(tcDTD* pDTD, const wchar_t* sElementName, const wchar_t* sAttributeName)
{
    if (!pDTD || !sElementName || !sAttributeName)
        return nullptr;
    tcElement* pElement = pDTD->FindElementByName(sElementName);
    return pElement ? pElement->FindAttributeByName(sAttributeName) : nullptr;
}
