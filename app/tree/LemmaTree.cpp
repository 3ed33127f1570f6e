#include "tree/LemmaTree.h"

#include "services/vkEntryHelpers.h"

#include "services/vkAppEvents.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "foundation/vkPaths.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkMasking.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "services/vkCommandDescMenus.h"
#include "tree/Edit.h"
#include "tree/vkToolTipDismiss.h"
#include "tree/vkTreeLabels.h"

#include <wx/app.h>
#include <wx/font.h>
#include <wx/menu.h>

#include <cstdio>

wxBEGIN_EVENT_TABLE(CLemmaTree, wxTreeCtrl)
    EVT_TREE_ITEM_MENU(tLEMMATREE_ID, CLemmaTree::OnItemMenu)
    EVT_MENU_RANGE(tEDIT_CMD_FIRST, tEDIT_CMD_LAST, CLemmaTree::OnMenuCommand)
    EVT_TREE_SEL_CHANGED(tLEMMATREE_ID, CLemmaTree::OnSelChanged)
    EVT_TIMER(tLEMMATREE_TIMER_ID, CLemmaTree::OnThaw)
    EVT_TREE_DELETE_ITEM(tLEMMATREE_ID, CLemmaTree::OnDeleteItem)
    EVT_MOTION(CLemmaTree::OnMouseMove)
    EVT_LEFT_DOWN(CLemmaTree::OnLeftDown)
    EVT_LEFT_DCLICK(CLemmaTree::OnLeftDClick)
    EVT_TREE_ITEM_ACTIVATED(tLEMMATREE_ID, CLemmaTree::OnItemActivated)
    EVT_CHAR(CLemmaTree::OnChar)
    EVT_TREE_BEGIN_DRAG(tLEMMATREE_ID, CLemmaTree::OnBeginDrag)
    EVT_MOTION(CLemmaTree::OnDragMotion)
    EVT_TREE_END_DRAG(tLEMMATREE_ID, CLemmaTree::OnEndDrag)
wxEND_EVENT_TABLE()

std::function<void(CLemmaTree* pTree, wxMenu* pMenu)> CLemmaTree::s_fnPopupMenu;

namespace
{
std::string tFormatScope(const char* sFormat, int nCmd)
{
    char sBuf[128];
    std::snprintf(sBuf, sizeof sBuf, sFormat, nCmd, tGetEditCommandName(nCmd));
    return sBuf;
}

bool tIsTextLike(const tcNode* pNode)
{
    const int n = pNode ? pNode->GetClassType() : -1;
    return n == NODE_TEXTNODE || n == NODE_CDATA;
}
}

CLemmaTree::CLemmaTree(CSection* pSection, wxWindow* pParent, tcLanguage* pLanguage)
    : wxTreeCtrl(pParent, tLEMMATREE_ID, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT),
      m_pSection(pSection), m_pLanguage(pLanguage), m_pDoc(pLanguage ? tGetNodeDoc(pLanguage) : nullptr),
      m_RefreshTimer(this, tLEMMATREE_TIMER_ID)
{
    m_DragScrollWatch.Start();
    tInstallEditItemHook();
    tInstallToolTipDismissal();
    ApplyTreeFont();
    ReinitTreeView();
    Evt_OptionsFontsChanged.AddHandler(static_cast<void*>(this), &CLemmaTree::OnFontsChanged);
}

CLemmaTree::~CLemmaTree()
{
    tcDebugInfo di("~CLemmaTree");
    m_RefreshTimer.Stop();
    delete m_pDragNodes;
    m_pDragNodes = nullptr;
    Evt_OptionsFontsChanged.RemoveHandler(static_cast<void*>(this));
    // The items go while this class still handles their delete events; the
    // section, which may be going too, hears nothing of it.
    m_SectionCalls = tsLemmaTreeSectionCalls();
    ++m_nHoldSelectionEvents;
    DeleteAllItems();
}

void CLemmaTree::OnFontsChanged(tcEvent* pEvent, void* pContext, void*, void*)
{
    if (pEvent != &Evt_OptionsFontsChanged)
        return;
    CLemmaTree* pTree = static_cast<CLemmaTree*>(pContext);
    if (wxIsMainThread())
        pTree->ApplyTreeFont();
    else
        // Queued on the tree itself, so a tree destroyed meanwhile drops it.
        pTree->CallAfter([pTree] { pTree->ApplyTreeFont(); });
}

void CLemmaTree::ApplyTreeFont()
{
    // Before the options are loaded there are no interface items to ask.
    if (g_Options.m_aUIConfig.empty())
        return;
    const tsUIConfig ui = GetUIConfig(g_Options, g_guidUIItemTree);
    wxFont font(int(ui.m_fSize), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                wxString(ui.m_sFont), wxFontEncoding(vkGetEncoding(g_nEncoding)));
    SetFont(font);
}

void CLemmaTree::ReinitTreeView()
{
    tcDebugInfo di("ReinitTreeView");
    tcLog::LogStr(std::string("ReinitTreeView"), true);
    m_TreeConfig.InitTreeConfig(m_pDoc);
    if (!m_pDoc)
        return;
    tApplyAutoCollapseElements(m_TreeConfig, m_pDoc);
    tApplyTreePreset(m_TreeConfig, m_pDoc, tBuiltInTreePresets());
}

void CLemmaTree::FreezeAndRestartTimer()
{
    Freeze();
    m_RefreshTimer.Start(tLEMMATREE_THAW_MS, wxTIMER_ONE_SHOT);
}

void CLemmaTree::ForgetItem(const wxTreeItemId& idItem)
{
    if (!idItem.IsOk())
        return;
    // Item ids are addresses that the control reuses: a remembered id of a
    // deleted item could later name another item, or a freed one.
    if (idItem == m_idMenuItem)
    {
        m_idMenuItem = wxTreeItemId();
        m_pEdit = nullptr;
    }
    if (idItem == m_idPendingSelection)
        m_idPendingSelection = wxTreeItemId();
    if (idItem == m_idPendingEnsureVisible)
        m_idPendingEnsureVisible = wxTreeItemId();
}

void CLemmaTree::ForgetAllItems()
{
    m_idMenuItem = wxTreeItemId();
    m_pEdit = nullptr;
    m_idPendingSelection = wxTreeItemId();
    m_idPendingEnsureVisible = wxTreeItemId();
}

void CLemmaTree::OnDeleteItem(wxTreeEvent& event)
{
    ForgetItem(event.GetItem());
    event.Skip();
}

CEdit* CLemmaTree::GetEditOfItem(const wxTreeItemId& idItem) const
{
    return idItem.IsOk() ? static_cast<CEdit*>(GetItemData(idItem)) : nullptr;
}

tcNode* CLemmaTree::GetNodeOfItem(const wxTreeItemId& idItem) const
{
    CEdit* pEdit = GetEditOfItem(idItem);
    return pEdit ? pEdit->GetNode() : nullptr;
}

bool CLemmaTree::IsMasked(tcNode* pNode) const
{
    tcStyles* pStyles = m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr;
    return pStyles && pNode && tIsMasked(pNode, pStyles);
}

void CLemmaTree::GetNodeLabel(tcNode* pNode, std::wstring& sOut)
{
    tMakeTreeNodeLabel(pNode, m_pDoc, &m_TreeConfig, &m_Tags, sOut);
    sOut = tTextShownInARow(m_pDoc, sOut);
}

wxColour CLemmaTree::GetItemColour(tcNode* pNode) { return tGetTreeItemColour(pNode, m_pDoc); }

int CLemmaTree::OnCompareItems(const wxTreeItemId& id1, const wxTreeItemId& id2)
{
    return GetItemText(id1).ToStdWstring().compare(GetItemText(id2).ToStdWstring());
}

void CLemmaTree::BuildTree(tcNode* pRoot)
{
    tcDebugInfo di("trBT");
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"Tree:BuildTree");
    ForgetAllItems();
    m_pRootNode = pRoot;
    DeleteAllItems();
    ForgetAllItems();
    if (pRoot)
        AddNodeItem(-1, pRoot, wxTreeItemId(), true);
}

void CLemmaTree::RebuildTree(tcNode* pRoot)
{
    tcDebugInfo di("trRT");
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"RebuildTree");
    tcNode* pSelected = GetNodeOfItem(GetSelection());
    const int nScroll = GetScrollPos(wxVERTICAL);
    Freeze();
    BuildTree(pRoot);
    m_RefreshTimer.Start(tLEMMATREE_THAW_MS, wxTIMER_ONE_SHOT);
    if (pSelected)
    {
        const wxTreeItemId idItem = FindItemBelow(GetRootItem(), pSelected);
        if (idItem.IsOk())
            wxTreeCtrl::SelectItem(idItem, true);
    }
    // The tree's own scrolling moves the view; the window's scroll position
    // would only move the thumb here. The frozen tree has not laid out its
    // items yet, so the position is applied again once it thaws.
    Scroll(-1, nScroll);
    m_nPendingScroll = nScroll;
}

wxTreeItemId CLemmaTree::AddItemWithColour(const wxTreeItemId& idParent, int nPosition, const wxString& sText,
                                           wxTreeItemData* pData, const wxColour& colour)
{
    wxTreeItemId idItem;
    if (!idParent.IsOk())
    {
        idItem = AddRoot(sText, -1, -1, pData);
        // The generic control selects a new root silently; the section
        // would never hear of that selection.
        Unselect();
    }
    else if (nPosition == -1)
        idItem = AppendItem(idParent, sText, -1, -1, pData);
    else
        idItem = InsertItem(idParent, size_t(nPosition), sText, -1, -1, pData);
    SetItemTextColour(idItem, colour);
    return idItem;
}

wxTreeItemId CLemmaTree::AddNodeItem(int nPosition, tcNode* pNode, const wxTreeItemId& idParent, bool bExpand)
{
    FreezeAndRestartTimer();
    std::wstring sLabel;
    GetNodeLabel(pNode, sLabel);
    if (sLabel.size() > tTREE_LABEL_MAX)
        sLabel.resize(tTREE_LABEL_MAX);
    const wxTreeItemId idItem =
        AddItemWithColour(idParent, nPosition, wxString(sLabel), tCreateEditForNode(m_pDoc, pNode), GetItemColour(pNode));
    if (m_TreeConfig.m_bShowMaskedItemsBold)
        SetItemBold(idItem, IsMasked(pNode));
    AddChildrenOf(pNode, idItem, bExpand);
    if (idParent.IsOk() && bExpand)
    {
        tcNode* pParentNode = pNode ? pNode->GetParent() : nullptr;
        tcElement* pParentType = pParentNode ? pParentNode->GetElement() : nullptr;
        if (m_TreeConfig.m_bNoIntelliCollapse || !pParentType || !m_TreeConfig.m_setAutoCollapse.count(pParentType))
            Expand(idParent);
    }
    return idItem;
}

void CLemmaTree::AddChildrenOf(tcNode* pNode, const wxTreeItemId& idItem, bool bExpand)
{
    if (!pNode)
        return;
    const tcNodeChildren apChildren = pNode->GetChildren();
    if (apChildren.size() == 1 && tIsTextLike(apChildren[0]))
        return;
    if (pNode->GetElement() && m_TreeConfig.m_setHideChildren.count(pNode->GetElement()))
        return;
    int k = 0;
    for (tcNode* pChild : apChildren)
        if (pChild && !pChild->IsKindOfClass(NODE_ERROR))
            AddNodeItem(k++, pChild, idItem, bExpand);
}

void CLemmaTree::AddChildItems(tcNode* pNode, const wxTreeItemId& idItem)
{
    FreezeAndRestartTimer();
    if (!idItem.IsOk())
        return;
    UpdateItemLabel(pNode, idItem);
    DeleteChildren(idItem);
    AddChildrenOf(pNode, idItem, true);
}

void CLemmaTree::DeleteNodeItem(tcNode* pNode)
{
    tcDebugInfo di("trDN");
    const wxTreeItemId idItem = FindItemForNode(pNode);
    if (!idItem.IsOk())
        return;
    FreezeAndRestartTimer();
    Delete(idItem);
}

wxTreeItemId CLemmaTree::FindItemForNode(tcNode* pNode)
{
    if (!pNode)
        return wxTreeItemId();
    const wxTreeItemId idRoot = GetRootItem();
    return idRoot.IsOk() ? FindItemBelow(idRoot, pNode) : wxTreeItemId();
}

wxTreeItemId CLemmaTree::FindItemBelow(const wxTreeItemId& idItem, tcNode* pNode)
{
    if (!idItem.IsOk())
        return wxTreeItemId();
    if (pNode && GetNodeOfItem(idItem) == pNode)
        return idItem;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId idChild = GetFirstChild(idItem, cookie); idChild.IsOk(); idChild = GetNextChild(idItem, cookie))
    {
        const wxTreeItemId idFound = FindItemBelow(idChild, pNode);
        if (idFound.IsOk())
            return idFound;
    }
    return wxTreeItemId();
}

bool CLemmaTree::ItemIsInTree(const wxTreeItemId& idRoot, const wxTreeItemId& idItem)
{
    if (!idRoot.IsOk() || !idItem.IsOk())
        return false;
    if (idRoot == idItem)
        return true;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId idChild = GetFirstChild(idRoot, cookie); idChild.IsOk(); idChild = GetNextChild(idRoot, cookie))
        if (ItemIsInTree(idChild, idItem))
            return true;
    return false;
}

void CLemmaTree::UpdateItemLabel(tcNode* pNode, const wxTreeItemId& idItem)
{
    FreezeAndRestartTimer();
    if (!idItem.IsOk())
    {
        vkLog(L"TreeGuard");
        return;
    }
    std::wstring sLabel;
    GetNodeLabel(pNode, sLabel);
    if (sLabel.size() > tTREE_LABEL_MAX)
        sLabel.resize(tTREE_LABEL_MAX);
    // Setting a label measures it again; an unchanged one needs nothing.
    const wxString sText(sLabel);
    if (GetItemText(idItem) != sText)
        SetItemText(idItem, sText);
    if (m_TreeConfig.m_bShowMaskedItemsBold)
        SetItemBold(idItem, IsMasked(pNode));
}

void CLemmaTree::RefreshNodeLabel(tcNode* pNode)
{
    if (!pNode)
        return;
    if (tIsTextLike(pNode))
    {
        if (tSoftAssert(pNode->GetParent() != nullptr, __FILE__, __LINE__, "pNode->GetParent()!=NULL"))
            return;
        if (pNode->GetParent()->GetNumChildren() == 1)
            pNode = pNode->GetParent();
    }
    const wxTreeItemId idItem = FindItemForNode(pNode);
    if (idItem.IsOk())
        UpdateItemLabel(pNode, idItem);
}

void CLemmaTree::RefreshNumberedLabels(tcNode* pNode)
{
    if (!pNode)
        return;
    if (tcElement* pElement = pNode->GetElement())
        for (unsigned i = 0; i < pElement->GetNumAttributes(); ++i)
            if (pElement->GetAttribute(int(i))->GetDefaultType() == ATTRDEF_AUTONUMBER)
            {
                RefreshNodeLabel(pNode);
                break;
            }
    for (tcNode* pChild : pNode->GetChildren())
        RefreshNumberedLabels(pChild);
}

void CLemmaTree::RefreshItemLabel(const wxTreeItemId& idItem)
{
    if (tcNode* pNode = GetNodeOfItem(idItem))
        UpdateItemLabel(pNode, idItem);
}

void CLemmaTree::UpdateSelectedNodeLabel()
{
    tcDebugInfo di("trUSN");
    FreezeAndRestartTimer();
    const wxTreeItemId idItem = GetSelection();
    if (idItem.IsOk())
        RefreshItemLabel(idItem);
}

bool CLemmaTree::SelectNode(tcNode* pNode) { return SelectItem(FindItemForNode(pNode)); }

bool CLemmaTree::SelectItem(const wxTreeItemId& idItem)
{
    if (!idItem.IsOk())
        return false;
    if (IsFrozen())
    {
        m_idPendingSelection = idItem;
        m_idPendingEnsureVisible = idItem;
    }
    else
    {
        wxTreeCtrl::SelectItem(idItem, true);
        EnsureVisible(idItem);
    }
    return true;
}

bool CLemmaTree::EnsureNodeVisible(tcNode* pNode) { return EnsureItemVisible(FindItemForNode(pNode)); }

bool CLemmaTree::EnsureItemVisible(const wxTreeItemId& idItem)
{
    if (!idItem.IsOk())
        return false;
    if (IsFrozen())
        m_idPendingEnsureVisible = idItem;
    else
        EnsureVisible(idItem);
    return true;
}

void CLemmaTree::OnThaw(wxTimerEvent&)
{
    while (IsFrozen())
        Thaw();
    const wxTreeItemId idRoot = GetRootItem();
    if (!idRoot.IsOk())
    {
        m_idPendingSelection = wxTreeItemId();
        m_idPendingEnsureVisible = wxTreeItemId();
        m_nPendingScroll = -1;
        return;
    }
    if (m_nPendingScroll >= 0)
    {
        Scroll(-1, m_nPendingScroll);
        m_nPendingScroll = -1;
    }
    // Cleared before use: selecting reports to the section, which may ask
    // for another selection.
    const wxTreeItemId idSelect = m_idPendingSelection;
    m_idPendingSelection = wxTreeItemId();
    if (idSelect.IsOk() && ItemIsInTree(idRoot, idSelect))
        wxTreeCtrl::SelectItem(idSelect, true);
    const wxTreeItemId idVisible = m_idPendingEnsureVisible;
    m_idPendingEnsureVisible = wxTreeItemId();
    if (idVisible.IsOk() && ItemIsInTree(GetRootItem(), idVisible))
        EnsureVisible(idVisible);
}

bool CLemmaTree::NodeOutsideSelectedEntry(tcNode* pNode) const
{
    tcNode* pEntry = m_SectionCalls.fnGetSelectedEntry ? m_SectionCalls.fnGetSelectedEntry() : nullptr;
    return pNode && pEntry && !pEntry->FindDescendantByMemoryAddress(long(reinterpret_cast<intptr_t>(pNode)));
}

void CLemmaTree::RecoverFromStaleSelection()
{
    const wxTreeItemId idSelected = GetSelection();
    if (idSelected.IsOk())
        Delete(idSelected);
    const wxTreeItemId idRoot = GetRootItem();
    if (idRoot.IsOk())
    {
        ++m_nHoldSelectionEvents;
        wxTreeCtrl::SelectItem(idRoot, true);
        --m_nHoldSelectionEvents;
    }
    tcNode* pEntry = m_SectionCalls.fnGetSelectedEntry ? m_SectionCalls.fnGetSelectedEntry() : nullptr;
    if (m_SectionCalls.fnSetSelectedNode)
        m_SectionCalls.fnSetSelectedNode(pEntry, true);
    if (m_SectionCalls.fnRefreshControls)
        m_SectionCalls.fnRefreshControls(true, true, true, true);
}

void CLemmaTree::OnSelChanged(wxTreeEvent&)
{
    tcDebugInfo di("trOnSel");
    if (m_nHoldSelectionEvents != 0)
        return;
    tcNode* pNode = GetNodeOfItem(GetSelection());
    if (NodeOutsideSelectedEntry(pNode))
    {
        tcDebugInfo diFail("trFailInvalidSelectedNodeCheck");
        tSoftAssert(false, __FILE__, __LINE__, "lFailInvalidSelectedNodeCheck!=0");
        RecoverFromStaleSelection();
        return;
    }
    if (m_SectionCalls.fnSetSelectedNode)
        m_SectionCalls.fnSetSelectedNode(pNode, true);
}

void CLemmaTree::OnItemMenu(wxTreeEvent& event)
{
    tcDebugInfo di("TreeCMenu");
    m_idMenuItem = event.GetItem();
    m_bLastMenuEmpty = false;
    if (!m_idMenuItem.IsOk())
    {
        vkLog(L"OnContextMenu: Not OK");
        m_pEdit = nullptr;
        event.Skip();
        return;
    }
    m_pEdit = GetEditOfItem(m_idMenuItem);
    if (!m_pEdit)
    {
        event.Skip();
        return;
    }
    tcNode* pNode = m_pEdit->GetNode();
    if (NodeOutsideSelectedEntry(pNode))
    {
        tcDebugInfo diFail("trFailInvalidSelectedNodeCheckMenu");
        tSoftAssert(false, __FILE__, __LINE__, "lFailInvalidSelectedNodeCheckMenu!=0");
        RecoverFromStaleSelection();
        return;
    }
    vkLog(L"OnContextMenu:OnRC:%d", pNode ? int(pNode->GetID()) : 0);
    {
        tcDebugInfo diRC("OnRC");
        if (pNode && !pNode->IsKindOfClass(NODE_ERROR))
        {
            wxMenu menu;
            tcEvtHandlerTest* pHandler = new tcEvtHandlerTest;
            PushEventHandler(pHandler);
            m_pEdit->SetTree(this);
            m_pEdit->PrepareContextMenu(&menu, pHandler);
            // An empty menu would pop up as a bare frame.
            if (menu.GetMenuItemCount() == 0)
                m_bLastMenuEmpty = true;
            else if (s_fnPopupMenu)
                s_fnPopupMenu(this, &menu);
            else
            {
                wxRect rect;
                if (GetBoundingRect(m_idMenuItem, rect, false))
                    PopupMenu(&menu, rect.GetLeft(), rect.GetTop() + rect.GetHeight());
                else
                    PopupMenu(&menu, 10, 10);
            }
            PopEventHandler(false);
            delete pHandler;
        }
    }
    vkLog(L"OnContextMenu:OnRC:done");
    event.Skip();
}

void CLemmaTree::OnMenuCommand(wxCommandEvent& event)
{
    const int nCmd = event.GetId();
    tcDebugInfo di(tFormatScope("TreeMenu(%d_%s)", nCmd).c_str());
    // The item may have gone while its menu was up (idle work runs then):
    // its edit item is used only while the item still carries it.
    if (m_pEdit && (!m_idMenuItem.IsOk() || GetItemData(m_idMenuItem) != m_pEdit))
        m_pEdit = nullptr;
    if (tSoftAssert(m_pEdit != nullptr, __FILE__, __LINE__, "m_pEdit"))
        return;
    RunTreeCommand(m_pEdit, nCmd);
}

void CLemmaTree::RunTreeCommand(CEdit* pEdit, int nCmd)
{
    tcDebugInfo di(tFormatScope("TreeCmd(%d_%s)", nCmd).c_str());
    vkLog(L"TreeCmd:%d_%S)", nCmd, tGetEditCommandName(nCmd));
    if (pEdit)
        pEdit->HandleCmd(this, nCmd, m_pDoc);
}

void CLemmaTree::TagNode(tcNode* pNode)
{
    if (m_Tags.Add(pNode))
        RefreshNodeLabel(pNode);
}

void CLemmaTree::UntagNode(tcNode* pNode)
{
    if (m_Tags.Remove(pNode))
        RefreshNodeLabel(pNode);
}

