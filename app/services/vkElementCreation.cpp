/*
 * Creates nodes together with the children their schema demands, prunes empty branches and adds
 * element types to a document's schema. The public creation functions lead to AddRequiredChildren,
 * which walks the child relations of a type, and AddRequiredChild, which makes one child and calls
 * back for that child's own needs. One list of handled types is passed through the whole
 * recursion, which is what makes it end.
 */
#include "services/vkElementCreation.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "foundation/vkAppContext.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyleSetHelpers.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// The types already created in one run. Each is made at most once per run, so schemas that require
// each other in a circle stop: if A needs B and B needs A, a run on an A node makes B, then an A
// below it, and the B needed there is already listed.
typedef std::vector<tcElement*> tcHandledTypes;

// Both constraints are met by a single child, so one is all that is ever added.
bool IsRequired(teChildRelationConstraint e) { return e == CHILD_ONE || e == CHILD_ONEORMORE; }

// The document in which children of the node are made: its own. A node
// outside every document (a new node not yet placed) falls back to the
// current document, but only when that document's schema is the node's,
// so that no node gets an ID of another document.
tcDocument* DocForNode(tcNode* pNode)
{
    if (tcDocument* pDoc = tGetNodeDoc(pNode))
        return pDoc;
    tcDocument* pCurrent = tApp() ? tApp()->GetCurrentDoc() : nullptr;
    if (pCurrent && pNode && pNode->GetDTD() == pCurrent->GetDTD())
        return pCurrent;
    return nullptr;
}

void AddRequiredChildren(tcDocument* pDoc, tcNode* pNode, tcHandledTypes& aHandled, bool bMark);

void AddRequiredChild(tcDocument* pDoc, tcNode* pNode, tcElement* pType, teChildRelationConstraint eConstraint,
                      tcHandledTypes& aHandled, bool bMark)
{
    if (!pNode || !pType || !pDoc || !IsRequired(eConstraint))
        return;
    if (std::find(aHandled.begin(), aHandled.end(), pType) != aHandled.end() ||
        pNode->HaveChildrenOfElementType(pType->GetID()))
        return;
    // Opened only when a child is made: allocation runs this for every new
    // node, and most types require nothing.
    tcDebugInfo trace("AutoAddRequiredChildHelper");
    tcNode* pChild = pDoc->AllocateElement(pType, true, false);
    if (!pChild)
        return;
    // The child is still owned here until the parent takes it, so a refused one is deleted. Its
    // type is not listed then and may still be made elsewhere in the run.
    if (pNode->AddChildOrdered(pChild) < 0)
    {
        delete pChild;
        return;
    }
    aHandled.push_back(pType);
    // The child's own children come before the marking, so the change events run from the deepest
    // new node upwards.
    AddRequiredChildren(pDoc, pChild, aHandled, bMark);
    if (bMark)
    {
        tNodeModified(pDoc, pChild, true, true);
        // A node outside an entry has nothing to flag, and no event is sent for it.
        if (tcNode* pEntry = tGetNodeEntry(pChild))
        {
            static_cast<tcEntry*>(pEntry)->SetChanged(true, false);
            Evt_EntryChanged.Trigger(nullptr, pEntry);
        }
    }
}

void AddRequiredChildren(tcDocument* pDoc, tcNode* pNode, tcHandledTypes& aHandled, bool bMark)
{
    tcElement* pElement = pNode ? pNode->GetElement() : nullptr;
    if (!pElement)
        return;
    std::unique_ptr<tcDebugInfo> pTrace;
    for (unsigned i = 0; i < pElement->GetNumChildren(); ++i)
    {
        const tcChildRelation* pRel = pElement->GetChildRelation(static_cast<int>(i));
        if (!pRel || !IsRequired(pRel->eConstraint))
            continue;
        if (!pTrace)
            pTrace = std::make_unique<tcDebugInfo>("AutoAddRequiredChildrenHelper");
        AddRequiredChild(pDoc, pNode, pRel->pElement, pRel->eConstraint, aHandled, bMark);
    }
}

tcNode* AllocateWithChildren(tcElement* pType, tcDocument* pDoc)
{
    if (!pType || !pDoc)
        return nullptr;
    tcNode* pNode = pDoc->AllocateElement(pType, true, false);
    if (!pNode)
        return nullptr;
    tcHandledTypes aHandled;
    // The new tree has no place in an entry yet, so nothing is marked as modified and no event is
    // sent.
    AddRequiredChildren(pDoc, pNode, aHandled, false);
    return pNode;
}
}

// Does nothing when DocForNode finds no document, because AddRequiredChild refuses a null one.
void AutoAddRequiredChildren(tcNode* pNode, bool bMarkModified)
{
    tcDebugInfo trace("AutoAddRequiredChildren");
    tcHandledTypes aHandled;
    AddRequiredChildren(DocForNode(pNode), pNode, aHandled, bMarkModified);
}

void AutoAddRequiredChild(tcNode* pNode, tcElement* pType, bool bMarkModified)
{
    tcDebugInfo trace("AutoAddRequiredChild");
    if (!pNode || !pType || !pNode->GetElement())
        return;
    tcChildRelation relation;
    // A missing relation keeps the default, which is optional.
    pNode->GetElement()->GetChildByID(pType->GetID(), relation);
    tcHandledTypes aHandled;
    AddRequiredChild(DocForNode(pNode), pNode, pType, relation.eConstraint, aHandled, bMarkModified);
}

tcNode* AllocateElementByIDHelper(int nElementID, tcDocument* pDoc)
{
    tcDebugInfo trace("AllocateElementByIDHelper");
    // A negative ID is refused before the cast, which would turn -1 into the largest unsigned
    // value.
    if (!pDoc || !pDoc->GetDTD() || nElementID < 0)
        return nullptr;
    return AllocateWithChildren(pDoc->GetDTD()->GetElementByID(static_cast<unsigned>(nElementID)), pDoc);
}

tcNode* AllocateElementHelper(tcElement* pType, tcDocument* pDoc)
{
    tcDebugInfo trace("AllocateElementHelper");
    return AllocateWithChildren(pType, pDoc);
}

// Works from the leaves up, so a node whose children were all empty can be found empty itself and
// go too. The node passed in may be gone on return, so the caller must not use it afterwards.
void tPruneEmptyNodeBranches(tcDocument* pDoc, tcNode* pNode)
{
    if (!pDoc || !pNode)
        return;
    // Runs backwards because a removed child shifts the ones after it; the indexes still to be
    // visited stay valid.
    for (int i = static_cast<int>(pNode->GetNumChildren()) - 1; i >= 0; --i)
        if (tcNode* pChild = pNode->GetChild(i))
            tPruneEmptyNodeBranches(pDoc, pChild);
    if (!NodeIsEmpty(pNode))
        return;
    if (tSoftAssert(pNode->GetNumChildren() == 0, __FILE__, __LINE__, "pNode->GetNumChildren()==0"))
        return;
    // Only an entry taken out of its section goes to the deleted list; any
    // other tree is the remover's to free.
    const bool bListed =
        pNode->IsClass(NODE_ENTRY) && (!pNode->GetParent() || pNode->GetParent()->IsClass(NODE_SECTION));
    pDoc->DeleteTreeFromDoc(pNode);
    if (!bListed)
        delete pNode;
}

bool tIsHeadword(tcNode* pNode, tcAttribute* pAttribute)
{
    // The ID counts only on an entry; an attribute with the same ID on another class of node is no
    // headword.
    return pNode && pAttribute && pNode->IsClass(NODE_ENTRY) && pAttribute->GetID() == tcEntry::ATTRID_LEMMASIGN;
}

tcElement* tAddElement(tcDocument* pDoc, const wchar_t* sName, bool bMarkChanged)
{
    if (!pDoc || !pDoc->GetDTD() || !sName)
        return nullptr;
    tcDTD* pDTD = pDoc->GetDTD();
    // An existing type of that name is returned as it is: no style is added and no structure
    // change is announced, so repeated calls are harmless.
    if (tcElement* pFound = pDTD->FindElementByName(sName))
        return pFound;
    const unsigned uID = pDTD->AssignTypeID();
    tcElement* pElement = AddElement(pDoc, sName, NODE_NODE, static_cast<int>(uID), 0, false, pDTD);
    if (!pElement)
        return nullptr;
    tAddStyleElement(pDoc, pElement, L"", -1.0f, -1, -1, -1, -1, -1, L"", L"", L"", L"", L"", L"", L"", L"", L",");
    // Announced last, when the element and its style entry both exist.
    tDTDStructureHasChanged(pDoc, bMarkChanged, pDTD);
    return pElement;
}
