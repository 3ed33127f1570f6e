// Pasting the tree clipboard (moving a cut node, inserting a copy) and the
// rug-style insert of a new element between a node and its children.
#include "tree/Edit.h"

#include "foundation/vkDebug.h"
#include "foundation/vkPaths.h"
#include "model/vkAutoNumber.h"
#include "model/vkClone.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "services/vkEntryHelpers.h"
#include "services/vkModifyGate.h"
#include "services/vkSectionFace.h"
#include "tree/LemmaTree.h"
#include "tree/vkEditHelpers.h"

namespace
{
void MarkRefCacheDirty(tcNode* pNode)
{
    if (auto* pSection = static_cast<tcLanguage*>(tGetNodeSection(pNode)))
        if (pSection->IsKindOfClass(NODE_SECTION))
            pSection->m_bRebuildRefCache = true;
}

bool HoldsRefs(const tcNode* p) { return p && p->GetNumDescendantsOfClassKind(NODE_REFERENCES) > 0; }

void Renumber(tcNode* pParent, tcNode* pNode)
{
    if (!pParent)
        return;
    if (tEditIsTextLike(pNode))
        CalculateAutoNumbering(pParent);
    else
        CalculateAutoNumberingForElement(pParent, pNode->GetElementTypeID());
}

}

bool CEdit::PasteCommonStart(tcNode* pNode, bool bAfter, tcNode*& pTargetParent)
{
    tcNode* pItemNode = GetNode();
    pTargetParent = pItemNode ? (bAfter ? pItemNode->GetParent() : pItemNode) : nullptr;
    if (!pNode || !pTargetParent)
        return false;
    // A node never becomes its own descendant.
    if (pTargetParent->IsDescendantOf(pNode))
        return false;
    if (!tsSuperuserSettings::bAllowAddChildWithNoChildRelation && !MayAddChild(pTargetParent, pNode))
        return false;
    return true;
}

bool CEdit::OnPaste(CLemmaTree* pTree, tcNode* pNode, bool bAfter)
{
    tcDebugInfo di("OnPaste");
    if (m_pDoc && m_pDoc->GetClipType() == 1)
        return OnPasteCopy(pTree, pNode, bAfter);
    tcNode* pOldParent = pNode ? pNode->GetParent() : nullptr;
    tcNode* pTarget = nullptr;
    if (!PasteCommonStart(pNode, bAfter, pTarget) || !pOldParent)
        return false;
    tcNode* pItemNode = GetNode();
    tcNode* pDestEntry = tGetNodeEntry(pItemNode);
    tcNode* pSourceEntry = tGetNodeEntry(pNode);
    if (tGetNodeSection(pDestEntry) != tGetNodeSection(pSourceEntry))
        return OnPasteCopy(pTree, pNode, bAfter);
    const bool bSameEntry = pDestEntry == pSourceEntry;
    if (!bSameEntry && !AttemptModifyEntryHelper(pSourceEntry, true))
        return false;
    tcDocument* pSourceDoc = tGetNodeDoc(pNode);

    if (bSameEntry && pTree)
        pTree->DeleteNodeItem(pNode);
    if (bAfter)
    {
        int nIndex = 0;
        if (pNode == pItemNode)
        {
            nIndex = pNode->FindOurIndex() + 1;
            pOldParent->RemoveChild(pNode);
        }
        else
        {
            pOldParent->RemoveChild(pNode);
            nIndex = pItemNode->FindOurIndex() + 1;
        }
        pTarget->InsertChild(nIndex, pNode);
    }
    else
        pTarget->MoveNode(pNode);
    if (HoldsRefs(pNode) || HoldsRefs(pTarget))
        MarkRefCacheDirty(pTarget);
    if (pTree)
        pTree->EnsureNodeVisible(pTarget);
    Renumber(pTarget, pNode);
    if (pOldParent != pTarget)
        Renumber(pOldParent, pNode);
    if (pTree)
        pTree->RefreshNumberedLabels(pDestEntry);
    tNodeModified(pSourceDoc, pOldParent, true, true);
    tNodeModified(m_pDoc, pTarget, true, true);
    // Text next to text must be read again as one run. The read-back may
    // replace the nodes the views show, so they catch up after it.
    const bool bReparse = tEditIsTextLike(pNode);
    if (!bReparse)
        tEditRefreshSectionOf(pTarget);
    if (!bSameEntry)
    {
        if (pSourceEntry && pSourceEntry->IsKindOfClass(NODE_ENTRY))
        {
            static_cast<tcEntry*>(pSourceEntry)->SetChanged(true, true);
            if (tiSectionFace* pWindow = tEditSectionFaceOf(pSourceEntry))
                pWindow->MarkEntryChanged(static_cast<tcEntry*>(pSourceEntry));
        }
    }
    if (bReparse)
    {
        tEditReparse(pDestEntry, m_pDoc);
        if (!bSameEntry)
            tEditReparse(pSourceEntry, pSourceDoc);
        tEditRefreshSectionOf(pDestEntry ? pDestEntry : pTarget);
    }
    return true;
}

bool CEdit::OnPasteCopy(CLemmaTree* pTree, tcNode* pNode, bool bAfter)
{
    tcDebugInfo di("OnPasteCopy");
    tcNode* pTarget = nullptr;
    if (!m_pDoc || !PasteCommonStart(pNode, bAfter, pTarget))
        return false;
    tcNode* pItemNode = GetNode();
    tcNode* pDestEntry = tGetNodeEntry(pItemNode);
    tcNode* pSourceEntry = tGetNodeEntry(pNode);
    tcNode* pRoot = nullptr;
    if (pNode->GetClassType() == NODE_TEXTNODE)
        pRoot = m_pDoc->AllocateTextNode();
    else if (pNode->GetClassType() == NODE_CDATA)
        pRoot = m_pDoc->AllocateCDataNode();
    else if (pNode->GetElement())
        pRoot = m_pDoc->AllocateElement(pNode->GetElement(), true, false);
    if (!pRoot)
        return false;
    if (bAfter)
        pTarget->InsertChild(pItemNode->FindOurIndex() + 1, pRoot);
    else if (pTarget->AddChildOrdered(pRoot) < 0)
    {
        m_pDoc->DeleteTreeFromMem(pRoot);
        return false;
    }
    tcCloneContext ctx;
    ctx.pTargetDoc = m_pDoc;
    ctx.pSourceDoc = tGetNodeDoc(pSourceEntry ? pSourceEntry : pNode);
    ctx.bSkipDuplicates = false;
    pRoot->CloneTree(pNode, ctx);
    if (HoldsRefs(pNode) || HoldsRefs(pTarget))
    {
        MarkRefCacheDirty(pTarget);
        MarkRefCacheDirty(pNode);
    }
    Renumber(pTarget, pRoot);
    tEditRefreshSectionOf(pDestEntry);
    tNodeModified(m_pDoc, pRoot->GetClassType() == NODE_TEXTNODE ? pTarget : pRoot, true, true);
    tEditFireEntryChanged(pDestEntry);
    if (pTree)
        pTree->SelectNode(pTarget);
    return true;
}

void tNodeAddChildRugInsert(tcNode* pNode, tcDocument* pDoc, tcElement* pType)
{
    tcDebugInfo di("tNodeAddChildRugInsert");
    if (!pNode || !pDoc || !pType)
        return;
    tcNode* pEntry = tGetNodeEntry(pNode);
    if (!tRequestModify(pEntry ? pEntry : pNode, false, nullptr))
        return;
    tcNode* pNew = pDoc->AllocateElement(pType, true, false);
    if (!pNew)
        return;
    while (pNode->GetNumChildren())
    {
        tcNode* pChild = pNode->GetChild(0);
        pNode->RemoveChildByIndex(0);
        pNew->AddChildLast(pChild);
    }
    pNode->AddChildLast(pNew);
    CalculateAutoNumbering(pNew);
    // Like every other edit, the entry is stamped, marked and announced.
    tNodeModified(pDoc, pNew, true, true);
    tEditMarkEntryChanged(pNode, pDoc);
    tEditFireEntryChanged(pNode);
}
