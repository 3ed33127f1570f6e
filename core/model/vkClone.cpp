#include "model/vkClone.h"

#include "foundation/vkAssert.h"
#include "foundation/vkLog.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeCompare.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"

#include <algorithm>
#include <cwchar>
#include <string>

tcCloneContext::tcCloneContext()
    : pTargetDoc(nullptr), pSourceDoc(nullptr), bOverwriteAttributes(false), bMergeDTDs(false),
      bSkipDuplicates(true), bRefsAtEnd(false)
{
}

bool tcCloneContext::IsIgnored(const tcElement* pElem, const tcAttribute* pAttr) const
{
    for (const tcField& f : aIgnoreFields)
        if (f.pElem == pElem && f.pAttr == pAttr)
            return true;
    return false;
}

namespace
{
// The schema that receives list items for a target node: that of its
// element type, so that a detached copy into another schema still finds
// the right list counter.
tcDTD* TargetSchemaOf(tcNode* pNode)
{
    if (tcDocument* pDoc = tGetNodeDoc(pNode))
        return pDoc->GetDTD();
    return pNode ? pNode->GetDTD() : nullptr;
}

// The target item for a source item text: found by text, or added when
// allowed. 0 when there is none.
unsigned TargetItemForText(tcNode* pTarget, tcAttrList* pList, const wchar_t* sText, bool bAddMissing)
{
    unsigned uID = pList->FindByText(sText);
    if (uID == 0 && bAddMissing)
    {
        tcDTD* pDTD = TargetSchemaOf(pTarget);
        uID = Helper_AddListItem(pDTD, pList, sText);
        if (uID != 0)
            tDTDStructureHasChanged(tGetNodeDoc(pTarget), true, pDTD);
    }
    return uID;
}

// The user ID in the target document of the user who has the source ID in
// the source document, matched by name; the source ID when unmatched.
int MapUserID(tcNode* pTarget, tcNode* pSource, int nSourceID)
{
    tcDocument* pSrcDoc = tGetNodeDoc(pSource);
    tcUserManager* pSrcUsers = pSrcDoc ? pSrcDoc->GetUserManager() : nullptr;
    tcUser* pSrcUser = pSrcUsers ? pSrcUsers->FindUserByID(static_cast<unsigned>(nSourceID)) : nullptr;
    if (!pSrcUser || pSrcUser->m_sName.empty())
        return nSourceID;
    tcDocument* pDstDoc = tGetNodeDoc(pTarget);
    tcUserManager* pDstUsers = pDstDoc ? pDstDoc->GetUserManager() : nullptr;
    tcUser* pDstUser = pDstUsers ? pDstUsers->FindUserByName(pSrcUser->m_sName.c_str()) : nullptr;
    return pDstUser ? static_cast<int>(pDstUser->m_nID) : nSourceID;
}

// Appends the source list's items to the target list with their IDs;
// items whose ID or text the target list already has are passed over, so
// neither an ID nor a text appears twice.
void MergeListItems(tcDTD* pDTD, tcAttrList* pTarget, const tcAttrList* pSource)
{
    if (!pTarget || !pSource || pTarget == pSource)
        return;
    for (unsigned i = 0; i < pSource->GetNumItems(); ++i)
    {
        const unsigned uID = pSource->GetItemID(i);
        const wchar_t* sText = pSource->GetItemText(i);
        if (pTarget->GetIndexFromID(static_cast<int>(uID)) >= 0 || pTarget->FindByText(sText) != 0)
            continue;
        pTarget->AddListItem(static_cast<int>(uID), sText, false);
    }
    // Items keep their source IDs; later items must not be given one of them.
    if (pDTD)
        pDTD->CalculateNextListID();
}

// Adds to T's element type a definition made from the source definition,
// with one new slot in T and in every other node of the type in the target
// document, a style and an order item in every style set.
void MergeAttributeDefinition(tcNode* pTarget, tcAttribute* pSrc, tcCloneContext& ctx)
{
    tcElement* pType = pTarget->GetElement();
    tcDTD* pDTD = pType->GetDTD();
    if (!pDTD && ctx.pTargetDoc)
        pDTD = ctx.pTargetDoc->GetDTD();

    tcAttribute* pNew = new tcAttribute(pType);
    pNew->SetName(pSrc->GetName());
    pNew->SetType(pSrc->GetType());
    pNew->SetDefaultType(pSrc->GetDefaultType());
    pNew->SetDefault(pSrc->GetDefault());
    unsigned uID = pSrc->GetID();
    if (pType->FindAttributeByID(uID) && pDTD)
        uID = pDTD->AssignTypeID();
    pNew->SetID(uID);

    if (tcAttrList* pSrcList = pSrc->GetList())
    {
        tcAttrList* pList = tEnsureListExists(pDTD, pSrcList->GetName());
        pNew->SetList(pList);
        MergeListItems(pDTD, pList, pSrcList);
    }

    pType->AddAttribute(pNew);
    pTarget->AttributeAdded(pNew);

    if (tcDocument* pDoc = ctx.pTargetDoc)
    {
        for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
        {
            tcStyles* pStyles = pDoc->GetStyleSet(i);
            if (!pStyles)
                continue;
            tcStyleAttribute* pStyle = new tcStyleAttribute;
            pStyle->pElement = pType;
            pStyle->pAttribute = pNew;
            pStyle->sBeforeO = L" ";
            pStyle->sBetween = L", ";
            pStyles->AddStyle(pStyle);
            if (tcOrder* pOrder = pStyles->GetOrder())
                pOrder->AddElementOrderAttribute(pType, pNew, true);
        }
        // Nodes outside the document's tree (detached, deleted, on the
        // clipboard) get no slot; their slot access is index-checked and
        // reads the new attribute as empty.
        if (tcNode* pRoot = pDoc->GetDocumentRoot())
        {
            std::vector<tcNode*> aNodes;
            pRoot->FindDescendantsOfElementType(pType->GetID(), aNodes);
            for (tcNode* p : aNodes)
                if (p != pTarget && p->GetElement() == pType)
                    p->AttributeAdded(pNew);
        }
    }

    Evt_ElementAttributesChanged.Trigger(nullptr, pType);
    tDTDStructureHasChanged(ctx.pTargetDoc, true, pDTD);
}

// A new element type of the target schema named after the source type,
// allowed under pParent.
tcElement* MergeElementType(tcElement* pSrcType, tcElement* pParent, tcCloneContext& ctx)
{
    tcDocument* pDoc = ctx.pTargetDoc;
    tcDTD* pDTD = pDoc->GetDTD();
    unsigned uID = pSrcType->GetID();
    if (pDTD->GetElementByID(uID))
        uID = pDTD->AssignTypeID();
    tcElement* pNew = AddElement(pDoc, pSrcType->GetName(), NODE_NODE, static_cast<int>(uID), 0, false, nullptr);
    if (!pNew)
        return nullptr;
    if (pParent)
        AddElementChild(pDoc, pParent, pNew, CHILD_ZEROORMORE, 0);
    if (pDTD->GetNextTypeID() < pSrcType->GetID() + 1)
        pDTD->SetNextTypeID(pSrcType->GetID() + 1);
    if (pSrcType->AllowsPCDATA())
        pNew->SetAllowPCDATA(true);
    for (int i = 0; i < pDoc->GetNumStyleSets(); ++i)
        if (tcOrder* pOrder = pDoc->GetOrderByIndex(i))
            pOrder->AddElementOrderPCDATA(pNew, true);
    tDTDStructureHasChanged(pDoc, true, nullptr);
    return pDTD->FindElementByName(pSrcType->GetName());
}

// Whether pTarget already has a child of type pType equal to pSource,
// compared until the first difference.
bool HasEqualChild(tcNode* pTarget, tcElement* pType, tcNode* pSource)
{
    for (unsigned i = 0; i < pTarget->GetNumChildren(); ++i)
    {
        tcNode* k = pTarget->GetChildren()[i];
        if (!k || k->GetElement() != pType)
            continue;
        tsCompareContext cmp;
        cmp.bAttrTypesStrict = true;
        cmp.bCompareAttributesByName = false;
        cmp.bCompareTimestamps = false;
        cmp.bCompareRefsByID = false;
        cmp.bCompareElementTypeIDs = false;
        cmp.bCompareElementTypesByName = false;
        cmp.bCompareNodeIDs = false;
        cmp.bCompareAutoNumbers = false;
        cmp.bHighlights = false;
        cmp.bContinueAfterDiff = false;
        cmp.bCollectDiffs = false;
        if (k->CompareTree(pSource, cmp))
            return true;
    }
    return false;
}

tcNode* FirstChildOfType(tcNode* pNode, const tcElement* pType)
{
    for (tcNode* p : pNode->GetChildren())
        if (p && p->GetElement() == pType)
            return p;
    return nullptr;
}
}

void tCloneAttribute(tcNode* pTarget, tcAttribute* pTargetAttr, tcNode* pSource, tcAttribute* pSourceAttr,
                     bool bAddMissing)
{
    if (!pTarget || !pTargetAttr || !pSource || !pSourceAttr)
        return;
    if (pTargetAttr->GetType() != pSourceAttr->GetType())
        return;
    switch (pTargetAttr->GetType())
    {
    case ATTR_CDATA:
    case ATTR_LUASCRIPT:
        pTarget->SetAttributeS(pTargetAttr, pSource->GetAttributeS(pSourceAttr));
        break;
    case ATTR_NDATA:
    {
        int nValue = pSource->GetAttributeI(pSourceAttr);
        const teDefaultType eKind = pTargetAttr->GetDefaultType();
        if (eKind == ATTRDEF_USERCREATED || eKind == ATTRDEF_USERCHANGED)
            nValue = MapUserID(pTarget, pSource, nValue);
        pTarget->SetAttributeI(pTargetAttr, nValue);
        break;
    }
    case ATTR_LIST:
    {
        tcAttrList* pDstList = pTargetAttr->GetList();
        tcAttrList* pSrcList = pSourceAttr->GetList();
        if (!pDstList || !pSrcList)
            break;
        const unsigned uSrcID = pSource->GetAttributeListID(pSourceAttr);
        if (pTargetAttr == pSourceAttr && pDstList == pSrcList)
        {
            pTarget->SetAttributeListID(pTargetAttr, uSrcID);
            break;
        }
        const wchar_t* sText = pSrcList->GetTextFromID(static_cast<int>(uSrcID));
        if (!sText || !*sText)
            break;
        const unsigned uID = TargetItemForText(pTarget, pDstList, sText, bAddMissing);
        if (uID != 0)
            pTarget->SetAttributeListID(pTargetAttr, uID);
        break;
    }
    case ATTR_LISTN:
    case ATTR_LISTNS:
    {
        tcAttrList* pDstList = pTargetAttr->GetList();
        tcAttrList* pSrcList = pSourceAttr->GetList();
        if (!pDstList || !pSrcList)
            break;
        const std::vector<unsigned> aSrc = *pSource->GetAttributeListN(pSourceAttr); // the source may be the target
        if (pTargetAttr == pSourceAttr && pDstList == pSrcList)
        {
            for (unsigned uID : aSrc)
                pTarget->AddAttributeListID(pTargetAttr, uID);
            break;
        }
        for (unsigned uSrcID : aSrc)
        {
            const wchar_t* sText = pSrcList->GetTextFromID(static_cast<int>(uSrcID));
            if (!sText || !*sText)
                continue;
            const unsigned uID = TargetItemForText(pTarget, pDstList, sText, bAddMissing);
            if (uID != 0 && !pTarget->HasAttributeListID(pTargetAttr, uID))
                pTarget->AddAttributeListID(pTargetAttr, uID);
        }
        break;
    }
    default:
        tSoftAssert(false, "vkNode", 1426, "0");
        break;
    }
}

void tcNode::Clone(tcNode* pSource, tcCloneContext& ctx)
{
    tcElement* pType = GetElement();
    tcElement* pSrcType = pSource ? pSource->GetElement() : nullptr;
    if (!pType || !pSrcType)
        return;

    if (ctx.bMergeDTDs && pSource->GetNumAttributes() > 0)
        for (unsigned i = 0; i < pSrcType->GetNumAttributes(); ++i)
        {
            tcAttribute* pSrc = pSrcType->GetAttribute(static_cast<int>(i));
            if (pSrc && !pType->FindAttributeByName(pSrc->GetName()))
                MergeAttributeDefinition(this, pSrc, ctx);
        }

    const unsigned uSlots = std::min(GetNumAttributes(), pType->GetNumAttributes());
    for (unsigned k = 0; k < uSlots; ++k)
    {
        tcAttribute* pDef = pType->GetAttribute(static_cast<int>(k));
        if (!pDef || ctx.IsIgnored(pType, pDef))
            continue;
        if (!ctx.bOverwriteAttributes && tAttributeHasValue(this, pDef, false) &&
            GetAttributeDisplayAsString(pDef, L",") != pDef->GetDefault())
            continue;
        tcAttribute* pSrc = pSrcType->FindAttributeByName(pDef->GetName());
        if (!pSrc || pSrc->GetType() != pDef->GetType() || pSrc->TestFlag(ATTRFLAG_NOCLONE) ||
            pDef->TestFlag(ATTRFLAG_NOCLONE))
            continue;
        tCloneAttribute(this, pDef, pSource, pSrc, true);
        Evt_NodeModified.Trigger(this, this);
    }
}

void tcNode::CloneTree(tcNode* pSource, tcCloneContext& ctx)
{
    if (!pSource)
        return;
    if (!ctx.pTargetDoc)
    {
        vkLogError(L"CloneTree: no target document");
        return;
    }
    // A node copied onto itself stays as it is; a copy into the source's
    // own subtree would keep finding its new children among the source's
    // and never end.
    if (this == pSource)
        return;
    if (IsDescendantOf(pSource))
    {
        vkLogError(L"CloneTree: the target lies inside the source");
        return;
    }
    Clone(pSource, ctx);

    tcDocument* pDoc = ctx.pTargetDoc;
    tcDTD* pDTD = pDoc->GetDTD();
    for (unsigned i = 0; i < pSource->GetNumChildren(); ++i)
    {
        tcNode* c = pSource->GetChildren()[i];
        if (!c)
            continue;
        const int nClass = c->GetClassType();
        if (nClass == NODE_ERROR)
            continue;
        if (nClass == NODE_TEXTNODE || nClass == NODE_CDATA)
        {
            tcNode* pNew = nClass == NODE_TEXTNODE ? pDoc->AllocateTextNode() : pDoc->AllocateCDataNode();
            AddChildLast(pNew);
            pNew->CloneTree(c, ctx);
            continue;
        }
        tcElement* pSrcType = c->GetElement();
        tcElement* pType = GetElement();
        if (!pSrcType || !pType || !pDTD)
            continue;
        tcElement* pE = pDTD->FindElementByName(pSrcType->GetName());
        if (!pE)
        {
            if (!ctx.bMergeDTDs)
                continue;
            tcElement* pParent = pDTD->FindElementByName(pType->GetName());
            pE = MergeElementType(pSrcType, pParent ? pParent : pType, ctx);
            if (!pE)
                continue;
        }
        if (ctx.IsIgnored(pE, nullptr))
            continue;
        if (ctx.bSkipDuplicates && HasEqualChild(this, pE, c))
            continue;
        tcChildRelation rel;
        const bool bHasRelation = pType->GetChildByID(pE->GetID(), rel);
        if (bHasRelation && (rel.eConstraint == CHILD_ONE || rel.eConstraint == CHILD_ZEROORONE))
            if (tcNode* pExisting = FirstChildOfType(this, pE))
            {
                pExisting->CloneTree(c, ctx);
                continue;
            }
        if (ctx.bMergeDTDs && !bHasRelation)
            AddElementChild(pDoc, pType, pE, CHILD_ZEROORMORE, 0);
        tcNode* pNew = pDoc->AllocateElement(pE, true, false);
        if (!pNew)
            continue;
        AddChildLast(pNew);
        pNew->CloneTree(c, ctx);
    }
}
