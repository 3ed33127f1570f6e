// Nodes of element types the document orders by configuration move to their
// sorted place among their run of same-type siblings after an attribute
// edit; the tree view follows by moving items instead of being rebuilt.
#include "section/Section.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeCmp.h"
#include "settings/vkOptions.h"
#include "tree/LemmaTree.h"

#include <vector>

namespace
{
bool AutoSortSameType(tcNode* pSibling, tcNode* pNode)
{
    return pSibling && pSibling->GetElement() && pSibling->GetElement() == pNode->GetElement();
}
} // namespace

int CSection::TreeChildPosition(const wxTreeItemId& idParent, const wxTreeItemId& idItem)
{
    if (!m_pTree || !idParent.IsOk() || !idItem.IsOk())
        return -1;
    wxTreeItemIdValue cookie;
    int n = 0;
    for (wxTreeItemId id = m_pTree->GetFirstChild(idParent, cookie); id.IsOk();
         id = m_pTree->GetNextChild(idParent, cookie), ++n)
        if (id == idItem)
            return n;
    return -1;
}

void CSection::AutoSortMirrorInTree(tcNode* pNode, int nFrom, int nTo)
{
    if (!m_pTree)
        return;
    const wxTreeItemId idItem = m_pTree->FindItemForNode(pNode);
    if (!idItem.IsOk())
    {
        vkLogVisibleWarning(L"Couldn't find node in Tree View");
        return;
    }
    const wxTreeItemId idParent = m_pTree->GetItemParent(idItem);
    if (!idParent.IsOk() || TreeChildPosition(idParent, idItem) < 0)
        return;
    tcNode* pParent = pNode->GetParent();
    const tcNodeChildren apChildren = pParent->GetChildren();
    // Re-creates the sibling's item where fPosition says, as expanded as it was.
    auto Move = [&](tcNode* pSibling, bool bAfter)
    {
        bool bExpanded = true;
        const wxTreeItemId idOld = m_pTree->FindItemBelow(idParent, pSibling);
        if (idOld.IsOk())
        {
            bExpanded = m_pTree->IsExpanded(idOld);
            m_pTree->Delete(idOld);
        }
        const int nAt = TreeChildPosition(idParent, idItem);
        if (nAt < 0)
            return;
        const wxTreeItemId idNew = m_pTree->AddNodeItem(bAfter ? nAt + 1 : nAt, pSibling, idParent, true);
        if (!idNew.IsOk())
            return;
        if (bExpanded)
            m_pTree->Expand(idNew);
        else
            m_pTree->Collapse(idNew);
    };
    if (nTo < nFrom)
        for (int i = nFrom - 1; i >= nTo; --i)
            Move(apChildren[static_cast<size_t>(i)], true);
    else
        for (int i = nTo; i > nFrom; --i)
            Move(apChildren[static_cast<size_t>(i)], false);
}

void CSection::CheckIfShouldAutoSortElement(tcNode* pNode)
{
    tcDebugInfo trace("CheckIfShouldAutoSortElement");
    if (!pNode || !pNode->GetElement() || !pNode->GetParent() || !m_pDoc)
        return;
    if (tGetOptions()->GetBool(L"/EditOptions", L"DisableAutoSortElements", false))
        return;
    tcAutoSortManager* pManager = m_pDoc->GetAutoSortManager();
    tcNodeAutoSortConfig* pConfig = pManager && m_pLanguage ? pManager->GetAutoSortConfig(m_pLanguage) : nullptr;
    const std::vector<tcNodeCmp*>* pCmps = pConfig ? pConfig->GetElemNodeCmps(pNode->GetElement()) : nullptr;
    if (!pCmps)
        return;
    const int nFrom = pNode->FindOurIndex();
    if (nFrom < 0)
        return;
    int nTo = nFrom;
    for (tcNode* p = pNode->GetPrevious(); AutoSortSameType(p, pNode) && tNodeCmpHelper(pNode, p, *pCmps) < 0;
         p = p->GetPrevious())
        --nTo;
    if (nTo == nFrom)
        for (tcNode* p = pNode->GetNext(); AutoSortSameType(p, pNode) && tNodeCmpHelper(pNode, p, *pCmps) > 0;
             p = p->GetNext())
            ++nTo;
    if (nTo == nFrom)
        return;
    vkLog(nTo < nFrom ? L"ApplyAutoSortPrev" : L"ApplyAutoSortNext");
    AutoSortMirrorInTree(pNode, nFrom, nTo);
    Evt_NodeInserted.Suppress();
    Evt_NodeRemoved.Suppress();
    Evt_NodePostRemove.Suppress();
    pNode->GetParent()->MoveChild(nFrom, nTo);
    Evt_NodePostRemove.Allow();
    Evt_NodeRemoved.Allow();
    Evt_NodeInserted.Allow();
}
