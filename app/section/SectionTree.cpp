// The section window's tree view: creating and destroying the entry tree,
// filling it for the current selection, and the tree calls of the
// document-event handlers.
#include "section/Section.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkNodeActions.h"
#include "foundation/vkPaths.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "model/vkValueHelpers.h"
#include "options/vkEntryHelpers.h"
#include "tree/LemmaTree.h"

#include <wx/panel.h>
#include <wx/stopwatch.h>

#include <algorithm>

namespace
{
// The page background of the current style set (none when the current
// index is out of range).
wxColour tTreeBackground(tcDocument* pDoc)
{
    return HexToColour(tGetColourB(pDoc ? pDoc->GetCurrentStyles() : nullptr));
}
}

void CSection::TreeCreate()
{
    tcDebugInfo di("TreeCreate");
    m_pTree = new CLemmaTree(this, this, m_pLanguage);
    if (!m_pTree->m_pDoc)
    {
        // A section over the document root has no language node to find the
        // document by.
        m_pTree->m_pDoc = m_pDoc;
        m_pTree->ReinitTreeView();
    }
    tsLemmaTreeSectionCalls calls;
    calls.fnGetSelectedEntry = [this] { return static_cast<tcNode*>(m_pSelectedEntry); };
    calls.fnSetSelectedNode = [this](tcNode* pNode, bool bNotify) { SetSelectedNode(pNode, bNotify); };
    calls.fnRefreshControls = [this](bool bTree, bool bRefs, bool bAttributes, bool bPreview) {
        RefreshControls(bTree, bRefs, bAttributes, bPreview);
    };
    m_pTree->SetSectionCalls(calls);
    m_pTree->SetBackgroundColour(tTreeBackground(m_pDoc));
}

void CSection::TreeDestroy()
{
    tcDebugInfo di("TreeDestroy");
    if (m_pTree)
        m_pTree->Destroy();
    m_pTree = nullptr;
    if (m_pTreeToolPanel)
    {
        if (m_pTreeToolHandler)
            m_pTreeToolPanel->PopEventHandler(false);
        delete m_pTreeToolHandler;
        m_pTreeToolHandler = nullptr;
        m_pTreeToolPanel->Destroy();
        m_pTreeToolPanel = nullptr;
    }
    m_pTreeToolHandler = nullptr;
    m_pTreeTitle = nullptr;
}

void CSection::RecreateLemmaTree()
{
    tcDebugInfo di("RecreateLemmaTree");
    wxStopWatch watch;
    if (!m_pTree)
        return;
    {
        tcWindowPaintFreezer freezer(m_pTree);
        m_pTree->SetBackgroundColour(tTreeBackground(m_pDoc));
        if (tIsXMLTypeDocument(m_pDoc))
            m_pTree->BuildTree(m_pSelectedNode);
        else
            m_pTree->BuildTree(m_pSelectedEntry);
    }
    if (g_bShowBenchmarkInfo)
        vkLogVisibleWarning(L"RecreateLemmaTree:BuildTree Took %dms", int(watch.Time()));
    if (m_pSelectedEntry && static_cast<tcNode*>(m_pSelectedEntry) == m_pSelectedNode &&
        m_pTree->GetRootItem().IsOk())
    {
        // Selected at once and not reported: the section chose it.
        ++m_pTree->m_nHoldSelectionEvents;
        m_pTree->wxTreeCtrl::SelectItem(m_pTree->GetRootItem(), true);
        --m_pTree->m_nHoldSelectionEvents;
    }
    if (g_bShowBenchmarkInfo)
        vkLogVisibleWarning(L"RecreateLemmaTree:Total Took %dms", int(watch.Time()));
}

// Showing and hiding the tree view, and its settings menu, come with its
// title bar.
void CSection::ToggleTreeView() { tSectionSeam(this, "ToggleTreeView"); }
void CSection::MiniConfig_TreeView() { tSectionSeam(this, "MiniConfig_TreeView"); }

wxWindow* CSection::TreeWindow() { return m_pTree; }

void CSection::TreeReinit()
{
    if (m_pTree)
        m_pTree->ReinitTreeView();
}

void CSection::TreeRefreshNodeLabel(tcNode* pNode)
{
    if (m_pTree)
        m_pTree->RefreshNodeLabel(pNode);
}

void CSection::TreeRebuildChildItems(tcNode* pParent)
{
    if (!m_pTree || !pParent)
        return;
    const wxTreeItemId idItem = m_pTree->FindItemForNode(pParent);
    if (idItem.IsOk())
        m_pTree->AddChildItems(pParent, idItem);
}

void CSection::TreeAddNodeItem(tcNode* pChild)
{
    if (!m_pTree || !pChild || !pChild->GetParent())
        return;
    tcNode* pParent = pChild->GetParent();
    if (pParent->GetElement() && m_pTree->m_TreeConfig.m_setHideChildren.count(pParent->GetElement()))
        return;
    const wxTreeItemId idParent = m_pTree->FindItemForNode(pParent);
    if (!idParent.IsOk())
        return;
    // Error siblings have no items, so they do not count for the position.
    int nPos = 0;
    for (tcNode* pSibling : pParent->GetChildren())
    {
        if (pSibling == pChild)
            break;
        if (pSibling && !pSibling->IsKindOfClass(NODE_ERROR))
            ++nPos;
    }
    nPos = std::min(nPos, int(m_pTree->GetChildrenCount(idParent, false)));
    m_pTree->AddNodeItem(nPos, pChild, idParent, true);
}

void CSection::TreeDeleteNodeItem(tcNode* pNode)
{
    if (m_pTree)
        m_pTree->DeleteNodeItem(pNode);
}

bool CSection::TreeHasItemForNode(tcNode* pNode) { return m_pTree && m_pTree->FindItemForNode(pNode).IsOk(); }

void CSection::TreeSelectNodeHeld(tcNode* pNode)
{
    if (!m_pTree)
        return;
    const wxTreeItemId idItem = m_pTree->FindItemForNode(pNode);
    if (!idItem.IsOk())
        return;
    ++m_pTree->m_nHoldSelectionEvents;
    m_pTree->wxTreeCtrl::SelectItem(idItem, true);
    --m_pTree->m_nHoldSelectionEvents;
}
