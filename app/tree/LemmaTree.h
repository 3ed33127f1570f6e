// The entry tree of a section window: one item per node of the selected
// entry, kept in step with the document item by item and repainted once per
// burst of changes.
#pragma once

#include "scripting/vkInterfaces.h"
#include "tree/vkTagSet.h"
#include "tree/vkTreeViewConfig.h"

#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <functional>
#include <string>
#include <vector>

class CEdit;
class CSection;
class tcDocument;
class tcEvent;
class tcLanguage;
class tcNode;
class tcNodeSet;
class wxEvtHandler;
class tcEvtHandlerTest;
class wxMenu;

// Window and timer ids of the tree.
constexpr int tLEMMATREE_ID = 7003;
constexpr int tLEMMATREE_TIMER_ID = 30500;
// Painting resumes this long after the last item change.
constexpr int tLEMMATREE_THAW_MS = 30;

// What the tree asks of its section window. The section fills it when it
// creates the tree; a missing call does nothing (no selected entry).
struct tsLemmaTreeSectionCalls
{
    std::function<tcNode*()> fnGetSelectedEntry;
    std::function<void(tcNode* pNode, bool bUpdate)> fnSetSelectedNode;
    std::function<void(bool bTree, bool bBilingual, bool bAttributes, bool bPreview)> fnRefreshControls;
};

// tcRefCacheChangeTrackingHelper watches one drop: while it lives, a node
// deleted from the target entry (a regenerated entry deletes and recreates
// its nodes) marks the section's reference cache or makes references to the
// entry resolve its senses again. None of the three is owned.
class tcRefCacheChangeTrackingHelper
{
public:
    tcRefCacheChangeTrackingHelper(tcDocument* pDoc, tcLanguage* pSection, tcNode* pEntry);
    ~tcRefCacheChangeTrackingHelper();
    tcRefCacheChangeTrackingHelper(const tcRefCacheChangeTrackingHelper&) = delete;
    tcRefCacheChangeTrackingHelper& operator=(const tcRefCacheChangeTrackingHelper&) = delete;

    void OnNodeDeleteFromDoc(tcNode* pNode);

    tcDocument* m_pDoc;
    tcLanguage* m_pSection;
    tcNode* m_pEntry;

private:
    static void Handler(tcEvent* pEvent, void* pContext, void* p1, void* p2);
};

// CLemmaTree shows the node tree of the section's selected entry. Every item
// but an error root carries the node's edit item, which the control owns.
class CLemmaTree : public wxTreeCtrl, public tcInterface
{
public:
    // Creates the control below pParent (the section window) without items.
    CLemmaTree(CSection* pSection, wxWindow* pParent, tcLanguage* pLanguage);
    ~CLemmaTree() override;

    void SetSectionCalls(const tsLemmaTreeSectionCalls& calls) { m_SectionCalls = calls; }

    void ApplyTreeFont();
    // Rebuilds the configuration; callers rebuild or refresh the tree.
    void ReinitTreeView();

    // Building and items.
    void BuildTree(tcNode* pRoot);
    // As BuildTree, keeping the selected node and the scroll position.
    void RebuildTree(tcNode* pRoot);
    // Position -1 appends; without parent the item becomes the root.
    wxTreeItemId AddNodeItem(int nPosition, tcNode* pNode, const wxTreeItemId& idParent, bool bExpand);
    void AddChildItems(tcNode* pNode, const wxTreeItemId& idItem);
    void DeleteNodeItem(tcNode* pNode);
    wxTreeItemId FindItemForNode(tcNode* pNode);
    wxTreeItemId FindItemBelow(const wxTreeItemId& idItem, tcNode* pNode);
    bool ItemIsInTree(const wxTreeItemId& idRoot, const wxTreeItemId& idItem);
    void UpdateItemLabel(tcNode* pNode, const wxTreeItemId& idItem);
    void RefreshNodeLabel(tcNode* pNode);
    void RefreshNumberedLabels(tcNode* pNode);
    void RefreshItemLabel(const wxTreeItemId& idItem);
    void UpdateSelectedNodeLabel();
    wxTreeItemId AddItemWithColour(const wxTreeItemId& idParent, int nPosition, const wxString& sText,
                                   wxTreeItemData* pData, const wxColour& colour);
    // Appends the label text of the node to sOut.
    void GetNodeLabel(tcNode* pNode, std::wstring& sOut);
    virtual wxColour GetItemColour(tcNode* pNode);

    // Selection and visibility: done at once, or parked while frozen and
    // done when the tree thaws. False when there is no item.
    bool SelectNode(tcNode* pNode);
    bool SelectItem(const wxTreeItemId& idItem);
    // The toolkit's form, spelt out: with its default argument next to the
    // one above, clang finds a call of one argument ambiguous.
    void SelectItem(const wxTreeItemId& idItem, bool bSelect) override { wxTreeCtrl::SelectItem(idItem, bSelect); }
    bool EnsureNodeVisible(tcNode* pNode);
    bool EnsureItemVisible(const wxTreeItemId& idItem);

    // Commands.
    void RunTreeCommand(CEdit* pEdit, int nCmd);
    // After a child of the node was deleted: the section hears of it, and a
    // lone text child left behind is shown again. The tree may be null.
    static void RefreshAfterNodeChange(CLemmaTree* pTree, tcNode* pNode);
    // Replaces the pop-up of the context menu when set (tests read the menu
    // instead of showing it).
    static std::function<void(CLemmaTree* pTree, wxMenu* pMenu)> s_fnPopupMenu;
    void TagNode(tcNode* pNode);
    void UntagNode(tcNode* pNode);

    // The named-interface commands of the tree (expand, collapse, tags and
    // tagged moves) on m_idMenuItem; always true.
    bool ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs) override;
    // Appends the collapse and expand items of the tree to a context menu.
    void GenerateTreeMenuItems(wxMenu* pMenu, tcEvtHandlerTest* pHandler);

    // Drag and drop: ends a drag without a drop (the section's Escape).
    void CancelDrag();
    // Drops the source node on the target node.
    void DoDragDropHelper(tcNode* pSource, tcNode* pTarget);
    // Time since the last auto-scroll step of a drag; tests replace it.
    std::function<long()> m_fnDragScrollElapsed;

    // The edit item of an item, or null.
    CEdit* GetEditOfItem(const wxTreeItemId& idItem) const;
    // The node of an item, or null.
    tcNode* GetNodeOfItem(const wxTreeItemId& idItem) const;

    // Event handlers (public so that tests can drive them).
    void OnItemMenu(wxTreeEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void OnThaw(wxTimerEvent& event);
    void OnDeleteItem(wxTreeEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnItemActivated(wxTreeEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnDragMotion(wxMouseEvent& event);
    void OnEndDrag(wxTreeEvent& event);

    // While not 0, selection changes are not reported to the section.
    int m_nHoldSelectionEvents = 0;
    wxTreeItemId m_idPendingSelection;
    wxTreeItemId m_idPendingEnsureVisible;
    tcTagSet m_Tags;
    wxTreeItemId m_idMenuItem;
    // Edit item of m_idMenuItem; not owned.
    CEdit* m_pEdit = nullptr;
    tcNode* m_pRootNode = nullptr;
    CSection* m_pSection;
    tcLanguage* m_pLanguage;
    tcDocument* m_pDoc;
    tcNodeSet* m_pDragNodes = nullptr;
    // The node put into m_pDragNodes; valid only while the set holds it.
    tcNode* m_pDragSource = nullptr;
    wxStopWatch m_DragScrollWatch;
    wxTimer m_RefreshTimer;
    tcTreeViewConfig m_TreeConfig;
    // Set when the last pop-up menu was empty and not shown (tests read it).
    bool m_bLastMenuEmpty = false;
    // Scroll position that RebuildTree applies again after the thaw; -1 none.
    int m_nPendingScroll = -1;

protected:
    int OnCompareItems(const wxTreeItemId& id1, const wxTreeItemId& id2) override;

private:
    // Freezes painting and restarts the one-shot thaw timer.
    void FreezeAndRestartTimer();
    // Adds the child items of the node below the item (inline text rule,
    // hidden children, no error nodes).
    void AddChildrenOf(tcNode* pNode, const wxTreeItemId& idItem, bool bExpand);
    bool IsMasked(tcNode* pNode) const;
    // The stale-selection repair: the item's node is not in the selected
    // entry.
    bool NodeOutsideSelectedEntry(tcNode* pNode) const;
    void RecoverFromStaleSelection();
    void ForgetItem(const wxTreeItemId& idItem);
    void ForgetAllItems();
    // Double click and activation share this; bDClick picks the messages.
    void ActivateSelected(bool bDClick);
    // One tagged move: as children of the target or after it.
    void MoveTagged(bool bAsChildren, const std::vector<std::wstring>& asArgs);
    // The item of m_idMenuItem while it is still in the tree.
    wxTreeItemId LiveMenuItem();
    static void OnFontsChanged(tcEvent* pEvent, void* pContext, void* p1, void* p2);

    tsLemmaTreeSectionCalls m_SectionCalls;

    wxDECLARE_EVENT_TABLE();
};
