// The interactive side of the entry tree: hover, clicks, keys, drag and drop
// and the commands the tree answers as a named interface.
#include "tree/LemmaTree.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "foundation/vkPaths.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAutoNumber.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"
#include "services/vkEntryHelpers.h"
#include "options/vkMessageBoxDontShowAgain.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "services/vkSectionFace.h"
#include "services/vkCommandDescMenus.h"
#include "tree/Edit.h"

#include <wx/menu.h>

namespace
{
// Path and key of the remembered answer to the drag-and-drop hint. OnEndDrag first registers the
// property under this pair and then hands the same pair to the message box, so both uses must stay
// equal.
const wchar_t* const sDRAG_PATH = L"/Warnings/TreeView";
const wchar_t* const sDRAG_KEY = L"DontShowDragDropDisabledMessage";

// Reads the option afresh on each call, so a change in the options counts from the next drag or
// drop on. Without a stored value the feature is off.
bool DragAndDropOn() { return tGetOptions()->GetBool(L"/UserInterface", L"TreeViewDragAndDrop", false); }

// For log lines only: a null node is written as 0.
int NodeID(const tcNode* p) { return p ? int(p->GetID()) : 0; }

bool IsText(const tcNode* p) { return p && p->IsKindOfClass(NODE_TEXTNODE); }
bool IsCDATA(const tcNode* p) { return p && p->IsKindOfClass(NODE_CDATA); }

// The class check guards the static_cast; null and nodes of other classes give null, so callers
// test the result instead of the class.
tcEntry* AsEntry(tcNode* p) { return p && p->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(p) : nullptr; }

// Marks the entry changed (stamped), tells the section windows and leaves
// the document dirty.
void MarkChangedAndTell(tcNode* pEntry, tcDocument* pDoc, CSection* pSection)
{
    // A node that is not an entry skips this step but still dirties the document and is still
    // announced. The event comes last, so its handlers meet an entry already stamped and a
    // document already dirty.
    if (tcEntry* p = AsEntry(pEntry))
        p->SetChanged(true, true);
    if (pDoc)
        pDoc->SetDirty();
    if (pEntry)
        Evt_EntryChanged.Trigger(pSection, pEntry);
}

// Regenerates the node's children from their own XML (merges neighbouring
// texts).
void Regenerate(tcNode* pEntry, tcDocument* pDoc)
{
    if (!pEntry)
        return;
    // The children are written out in full before the parse replaces them. Pointers to nodes below
    // the entry must not be followed afterwards. With a null pDoc the entry's own document is
    // used.
    pEntry->ParseXML(wxString(pEntry->GenerateXMLChildren(true, true)), pDoc ? pDoc : tGetNodeDoc(pEntry), 0,
                     nullptr);
}
}

// Drop tracking ---------------------------------------------------------------

tcRefCacheChangeTrackingHelper::tcRefCacheChangeTrackingHelper(tcDocument* pDoc, tcLanguage* pSection,
                                                               tcNode* pEntry)
    : m_pDoc(pDoc), m_pSection(pSection), m_pEntry(pEntry)
{
    tcDebugInfo di("tcRefCacheChangeTrackingHelper");
    // The address of this object is both the handler's context and the key the destructor removes
    // it by, which is why the class cannot be copied.
    Evt_NodeDeleteFromDoc.AddHandler(static_cast<void*>(this), &tcRefCacheChangeTrackingHelper::Handler);
    if (!pDoc)
        tAssert(__FILE__, __LINE__, "pDoc!=NULL");
    if (!pSection)
        tAssert(__FILE__, __LINE__, "pSection!=NULL");
}

tcRefCacheChangeTrackingHelper::~tcRefCacheChangeTrackingHelper()
{
    tcDebugInfo di("~tcRefCacheChangeTrackingHelper");
    // Without this the event would go on calling Handler with a pointer to a dead object.
    Evt_NodeDeleteFromDoc.RemoveHandler(static_cast<void*>(this));
}

void tcRefCacheChangeTrackingHelper::Handler(tcEvent* pEvent, void* pContext, void* p1, void*)
{
    if (pEvent == &Evt_NodeDeleteFromDoc)
        static_cast<tcRefCacheChangeTrackingHelper*>(pContext)->OnNodeDeleteFromDoc(static_cast<tcNode*>(p1));
}

void tcRefCacheChangeTrackingHelper::OnNodeDeleteFromDoc(tcNode* pNode)
{
    // A deletion elsewhere in the document is ignored. The node must still be found below the
    // entry at the time of the event, so this depends on the event firing before the node is
    // detached.
    if (!pNode || !m_pEntry || !m_pEntry->FindDescendant(pNode))
        return;
    // A deleted references node only flags the section's cache for a rebuild. Any other node may
    // have been a sense that references point to, so the referrers drop what they resolved for
    // this entry.
    if (pNode->GetClassType() == NODE_REFERENCES)
    {
        if (m_pSection)
            m_pSection->m_bRebuildRefCache = true;
        return;
    }
    tcEntry* pEntry = AsEntry(m_pEntry);
    if (!pEntry)
        return;
    std::vector<tcReferences*> apReferrers;
    // Collects the references nodes that refer to the entry; each then forgets its cached senses
    // under the entry's ID, and references to other entries keep theirs.
    LemmaFindReferrers(pEntry, apReferrers);
    for (tcReferences* pRefs : apReferrers)
        if (pRefs)
            pRefs->ClearCachedRefSenses(pEntry->GetID());
}

// Mouse -----------------------------------------------------------------------

void CLemmaTree::OnMouseMove(wxMouseEvent& event)
{
    tcDebugInfo di("TreeMouseMove");
    int nFlags = 0;
    const wxTreeItemId idItem = HitTest(event.GetPosition(), nFlags);
    // Only an item that carries a node is highlighted; moving over empty space leaves the last
    // highlight as it is.
    if (idItem.IsOk() && m_pSection)
        if (tcNode* pNode = GetNodeOfItem(idItem))
            tSectionFace(m_pSection)->SoftHighlightNode(pNode, false);
    event.Skip();
}

void CLemmaTree::OnLeftDown(wxMouseEvent& event)
{
    tcDebugInfo di("TreeLC");
    int nFlags = 0;
    const wxTreeItemId idItem = HitTest(event.GetPosition(), nFlags);
    // A click on the item already selected goes straight to the control, so focus handling runs
    // only when the selection changes.
    if (idItem.IsOk() && idItem != GetSelection())
    {
        // The base class form selects at once. The tree's own one-argument SelectItem may park the
        // request while painting is frozen, and the next line reads the selection back.
        wxTreeCtrl::SelectItem(idItem, true);
        tcNode* pNode = GetNodeOfItem(GetSelection());
        if (g_bShowDebugInfo)
            vkLogVisibleWarning(L"TreeView:Click:SetFocusToAttributesWindow:EnsureVisibleOnly(%ls)",
                                tPointerToStringHex(pNode).c_str());
        // True here, false in ActivateSelected: by the log text above, a single click only makes
        // the node visible in the attributes window.
        if (m_pSection)
            tSectionFace(m_pSection)->SetFocusToAttributesWindow(pNode, true);
    }
    // The control still needs the click for its own work, such as starting a drag or toggling an
    // item.
    event.Skip();
}

void CLemmaTree::ActivateSelected(bool bDClick)
{
    // Null without a selection or on an error root; then nothing happens beyond the debug log.
    CEdit* pEdit = GetEditOfItem(GetSelection());
    // The edit item's own double-click command has the first go. Only when it returns false does
    // the focus move to the attributes window.
    if (pEdit && !pEdit->DoDCCmd())
    {
        if (g_bShowDebugInfo)
            vkLogVisibleWarning(bDClick ? L"doubleclick:setfocustoattributeswindow" : L"setfocustoattributeswindow");
        if (tcNode* pNode = pEdit->GetNode())
            if (m_pSection)
                tSectionFace(m_pSection)->SetFocusToAttributesWindow(pNode, false);
    }
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(bDClick ? L"doubleclicked" : L"activated!");
}

void CLemmaTree::OnLeftDClick(wxMouseEvent&)
{
    tcDebugInfo di("trDC");
    // Consumed: a double click does not toggle the item.
    ActivateSelected(true);
}

void CLemmaTree::OnItemActivated(wxTreeEvent&)
{
    tcDebugInfo di("trAct");
    ActivateSelected(false);
}

// Keys ------------------------------------------------------------------------

void CLemmaTree::OnChar(wxKeyEvent& event)
{
    tcDebugInfo di("TreeCh");
    const int nKey = event.GetKeyCode();
    const bool bCtrl = event.ControlDown();
    const bool bShift = event.ShiftDown();
    const bool bAlt = event.AltDown();
    int nCmd = 0;
    // The key is first turned into an action and acted on further down, so that a key without an
    // action can be passed on in one place.
    enum { NONE, COMMAND, COLLAPSE, EXPAND } eAction = NONE;
    // With Ctrl held, a letter arrives as its position in the alphabet: X is 24, C is 3 and V is
    // 22. Shift with Delete, or with Ctrl and an up or down arrow, matches no case and goes to the
    // control.
    if (nKey == WXK_DELETE && !bCtrl && !bShift)
        eAction = COMMAND, nCmd = ID_Node_Delete;
    else if (nKey == WXK_UP && bCtrl && !bShift)
        eAction = COMMAND, nCmd = ID_Node_MoveUp;
    else if (nKey == WXK_DOWN && bCtrl && !bShift)
        eAction = COMMAND, nCmd = ID_Node_MoveDn;
    else if (nKey == WXK_LEFT && bCtrl && bShift && !bAlt)
        eAction = COLLAPSE;
    else if (nKey == WXK_RIGHT && bCtrl && bShift && !bAlt)
        eAction = EXPAND;
    else if (nKey == 24 && bCtrl && !bShift)
        eAction = COMMAND, nCmd = ID_Node_Cut;
    else if (nKey == 3 && bCtrl && !bShift)
        eAction = COMMAND, nCmd = ID_Node_Copy;
    else if (nKey == 22 && bCtrl && !bShift)
        eAction = COMMAND, nCmd = ID_Node_Paste;
    // Keys without an action keep their usual meaning in the control, such as plain arrow
    // navigation. Keys with an action are not skipped, so Ctrl+Up moves the node and does not also
    // scroll.
    if (eAction == NONE)
    {
        event.Skip();
        return;
    }
    const wxTreeItemId idItem = GetSelection();
    CEdit* pEdit = GetEditOfItem(idItem);
    if (!pEdit)
        return;
    if (eAction == COMMAND)
    {
        // Cut, copy and paste ask the edit item first; delete and the two moves go to
        // RunTreeCommand unasked. A refused command still uses up the key.
        const bool bMay = nCmd == ID_Node_Cut    ? pEdit->MayCut()
                          : nCmd == ID_Node_Copy  ? pEdit->MayCopy()
                          : nCmd == ID_Node_Paste ? pEdit->MayPaste()
                                                  : true;
        if (bMay)
            RunTreeCommand(pEdit, nCmd);
        return;
    }
    // Expanding opens the selected item as well as its children. Collapsing closes the children
    // only, so the selected item stays open and shows them closed.
    if (eAction == EXPAND)
        Expand(idItem);
    wxTreeItemIdValue cookie;
    // Goes one level deep; grandchildren keep their state.
    for (wxTreeItemId idChild = GetFirstChild(idItem, cookie); idChild.IsOk(); idChild = GetNextChild(idItem, cookie))
    {
        if (eAction == EXPAND)
            Expand(idChild);
        else
            Collapse(idChild);
    }
}

// Drag and drop ---------------------------------------------------------------

void CLemmaTree::OnBeginDrag(wxTreeEvent& event)
{
    tcDebugInfo di("TreeBeginDrag");
    const wxTreeItemId idItem = event.GetItem();
    if (!idItem.IsOk() || idItem == GetRootItem() || !DragAndDropOn())
        return;
    // The toolkit gives up a tree drag unless the handler allows it, so the early return above is
    // what refuses one.
    event.Allow();
    // A drag that never reached OnEndDrag or CancelDrag may have left its set behind.
    delete m_pDragNodes;
    m_pDragNodes = nullptr;
    tcNode* pNode = GetNodeOfItem(idItem);
    if (GetEditOfItem(idItem))
    {
        m_pDragNodes = new tcNodeSet;
        // The set is what tells later whether the node still exists. m_pDragSource alone cannot,
        // since the node may be deleted during the drag.
        m_pDragNodes->AddNode(pNode);
        m_pDragSource = pNode;
    }
    vkLog(L"Tree::BeginDrag (%d)", NodeID(pNode));
}

void CLemmaTree::CancelDrag()
{
    // Without a set, OnDragMotion does not scroll and OnEndDrag returns at once, so a later button
    // release drops nothing.
    delete m_pDragNodes;
    m_pDragNodes = nullptr;
    m_pDragSource = nullptr;
}

void CLemmaTree::OnDragMotion(wxMouseEvent& event)
{
    tcDebugInfo di("trMM");
    event.Skip();
    if (!m_pDragNodes)
        return;
    if (!(event.LeftIsDown() || event.MiddleIsDown() || event.RightIsDown() || event.Aux1IsDown() ||
          event.Aux2IsDown()))
        return;
    const int x = event.GetX(), y = event.GetY();
    int nWidth = 0, nHeight = 0;
    GetClientSize(&nWidth, &nHeight);
    // The watch stands still while it is read. It is resumed at the end, or started again from 0
    // after a scroll step.
    m_DragScrollWatch.Pause();
    const long nElapsed = m_fnDragScrollElapsed ? m_fnDragScrollElapsed() : m_DragScrollWatch.Time();
    int nStep = 0, nDistance = 0;
    // Scrolling needs the pointer above or below the window but within its width. The distance is
    // measured from the edge: y = -20 gives step -1 and distance 20.
    if (x >= 0 && x <= nWidth && y < 0)
        nStep = -1, nDistance = -y;
    else if (x >= 0 && x <= nWidth && y > nHeight)
        nStep = 1, nDistance = y - nHeight;
    if (nStep != 0)
    {
        // The further out the pointer, the shorter the wait between steps. At 3 pixels the
        // distance counts as 5 and the wait is 200 ms, at 20 it is 50 ms, and from 60 on it is 16
        // ms.
        nDistance = std::min(std::max(nDistance, 5), 60);
        if (nElapsed > 1000 / nDistance)
        {
            int nViewX = 0, nViewY = 0;
            GetViewStart(&nViewX, &nViewY);
            const int nBefore = GetScrollPos(wxVERTICAL);
            // -1 leaves the horizontal position alone; the vertical one moves by one unit and
            // stops at 0.
            Scroll(-1, std::max(0, nViewY + nStep));
            // At either end of the tree the position does not change, and a repaint is spared.
            if (GetScrollPos(wxVERTICAL) != nBefore)
                Refresh();
            m_DragScrollWatch.Start(0);
            return;
        }
    }
    m_DragScrollWatch.Resume();
}

void CLemmaTree::OnEndDrag(wxTreeEvent& event)
{
    tcDebugInfo di("TreeEndDrag");
    if (!m_pDragNodes)
        return;
    tcNodeSet* pSet = m_pDragNodes;
    // The handler takes over the set before doing anything else, so a CancelDrag or new drag
    // during the drop cannot delete it a second time. The guard deletes it on every way out.
    m_pDragNodes = nullptr;
    struct tsSetGuard
    {
        tcNodeSet* p;
        ~tsSetGuard() { delete p; }
    } guard{pSet};
    if (pSet->GetNumNodes() == 0)
    {
        vkLogVisibleWarning(L"EndDrag: Drag source node may have possibly been deleted (e.g. remotely by another "
                            L"user); please re-select the entry and try again");
        return;
    }
    // The stored pointer is only compared until the set confirms that it still holds the node.
    tcNode* pSource = pSet->NodeInSet(m_pDragSource) ? m_pDragSource : nullptr;
    if (tSoftAssert(pSource != nullptr, __FILE__, __LINE__, "pDragSource!=NULL"))
        return;
    tcNode* pTarget = GetNodeOfItem(event.GetItem());
    if (!pTarget)
        vkLog(L"Tree:EndDrag:DragTarget(SourceID=%d->NULL)", NodeID(pSource));
    else if (pTarget != pSource && !pTarget->IsDescendantOf(pSource))
    {
        // The option is read again at the drop, as it may have changed since the drag began.
        if (!DragAndDropOn())
        {
            tGetOptions()->AddProperty(tTYPE_BOOL, sDRAG_PATH, sDRAG_KEY, L"OFF", L"Don't show message every time");
            tMessageBoxDontShowAgain(
                tGetOptions(), sDRAG_PATH, sDRAG_KEY,
                L"You dragged a node onto another node in the Tree View, but the drag-and-drop edit action was not "
                L"performed as Tree View drag-and-drop is currently turned off. If you want to be able to move "
                L"nodes in the Tree View by dragging them with the mouse, please turn this option on via the menu "
                L"option 'View/Enable Tree View drag-and-drop'. It is off by default to prevent accidental drag "
                L"movements.",
                tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, this, false);
        }
        else
        {
            vkLog(L"Tree::OnTreeEndDrag: DragTarget (%d -> %d)", NodeID(pSource), NodeID(pTarget));
            DoDragDropHelper(pSource, pTarget);
        }
    }
    event.Skip();
}

void CLemmaTree::DoDragDropHelper(tcNode* pSource, tcNode* pTarget)
{
    tcDebugInfo di("DoDragDropHelper");
    // The method is public, so it repeats the checks of OnEndDrag: a node moved onto itself or
    // below itself would cut its branch off from the entry.
    if (!pSource || !pTarget || pTarget == pSource || pTarget->IsDescendantOf(pSource))
        return;
    tcNode* pSourceEntry = tGetNodeEntry(pSource);
    if (!pSourceEntry)
        return;
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;
    // Permission comes before any change. On refusal the section gets the status, so that it can
    // show what happened to the entry.
    if (!tRequestModify(pSourceEntry, &eStatus, false, nullptr))
    {
        vkLog(L"Tree::OnTreeEndDrag: tRequestModify failed so aborting drag operation.");
        if (m_pSection)
            tSectionFace(m_pSection)->UpdateSectionUIIfEntryChanged(int(eStatus));
        return;
    }
    // -1 means append. It stays so when the target itself may hold the source, which then becomes
    // its last child.
    int nPos = -1;
    if (MayAddChild(pTarget, pSource))
        vkLogN(L"1");
    else if (tIsEntryNode(pTarget))
    {
        vkLogN(L"2");
        vkLogN(L"X");
        return;
    }
    else
    {
        // The target cannot hold the source, so the source becomes its sibling. Text, CDATA or an
        // element of the target's own type takes the target's index; an element of another type,
        // or one dropped on text or CDATA, is appended to the parent.
        if (IsText(pSource) || IsText(pTarget))
            nPos = IsText(pSource) ? pTarget->FindOurIndex() : -1, vkLogN(L"3");
        else if (IsCDATA(pSource) || IsCDATA(pTarget))
            nPos = IsCDATA(pSource) ? pTarget->FindOurIndex() : -1, vkLogN(L"4");
        else
            nPos = pSource->GetElementTypeID() == pTarget->GetElementTypeID() ? pTarget->FindOurIndex() : -1,
            vkLogN(L"5");
        vkLogN(L"6[%d]", nPos);
        pTarget = pTarget->GetParent();
        // The parent is a new target, so the opening checks are made again for it.
        if (!pTarget || !MayAddChild(pTarget, pSource) || pTarget == pSource || pTarget->IsDescendantOf(pSource))
        {
            vkLogN(L"X");
            return;
        }
    }
    tcNode* pTargetEntry = tGetNodeEntry(pTarget);
    auto* pTargetSection = static_cast<tcLanguage*>(pTargetEntry ? tGetNodeSection(pTargetEntry) : nullptr);
    tcNode* pSourceSection = tGetNodeSection(pSourceEntry);
    if (!pTargetEntry || !pTargetSection || !pSourceSection)
        return;
    // A drag outlives a rebuild of the tree, so the target may lie in an
    // entry that nobody asked for yet.
    if (pTargetEntry != pSourceEntry && !tRequestModify(pTargetEntry, &eStatus, false, nullptr))
    {
        vkLog(L"Tree::OnTreeEndDrag: tRequestModify failed so aborting drag operation.");
        if (m_pSection)
            tSectionFace(m_pSection)->UpdateSectionUIIfEntryChanged(int(eStatus));
        return;
    }
    {
        // Lives to the end of this block, so that it also sees the nodes that Regenerate deletes
        // from the target entry.
        tcRefCacheChangeTrackingHelper tracking(m_pDoc, pTargetSection, pTargetEntry);
        // Nodes are moved within one section only; a drop into another section moves nothing.
        if (pTargetSection == pSourceSection)
        {
            tNodeModified(m_pDoc, pSource, true, true);
            DeleteNodeItem(pSource);
            // Read before the move, because the siblings left behind must be renumbered
            // afterwards.
            tcNode* pOldParent = pSource->GetParent();
            if (nPos < 0)
                pTarget->MoveNode(pSource);
            else
            {
                // The index was taken before the source left. Among A B C D, dragging D onto B
                // gives index 1 and A D B C, while dragging A onto C gives index 2 and, with A
                // gone first, B C A D.
                if (pOldParent)
                    pOldParent->RemoveChild(pSource);
                pTarget->InsertChild(nPos, pSource);
            }
            if (pSource->GetNumDescendantsOfClassKind(NODE_REFERENCES) > 0 || pSource->GetClassType() == NODE_REFERENCES ||
                pTarget->GetNumDescendantsOfClassKind(NODE_REFERENCES) > 0)
                pTargetSection->m_bRebuildRefCache = true;
            const wxTreeItemId idTarget = FindItemBelow(GetRootItem(), pTarget);
            if (idTarget.IsOk())
                EnsureItemVisible(idTarget);
            // Reported a second time: the first call saw the node below its old parent, this one
            // sees it below the new.
            tNodeModified(m_pDoc, pSource, true, true);
            if (IsText(pSource) || IsCDATA(pSource))
            {
                // Moved text can end up beside other text, so both parents are renumbered in full
                // and the entries regenerated to merge it. Within one entry a single pass is
                // enough.
                CalculateAutoNumbering(pSource->GetParent());
                if (pOldParent)
                    CalculateAutoNumbering(pOldParent);
                Regenerate(pTargetEntry, m_pDoc);
                if (pSourceEntry != pTargetEntry)
                    Regenerate(pSourceEntry, m_pDoc);
            }
            else
            {
                // Only numbers of the moved element's own type can have shifted, in the new parent
                // and in the old.
                CalculateAutoNumberingForElement(pSource->GetParent(), pSource->GetElementTypeID());
                if (pOldParent)
                    CalculateAutoNumberingForElement(pOldParent, pSource->GetElementTypeID());
            }
            // Follows the numbering, so that the labels pick up the new numbers.
            RefreshNumberedLabels(pTargetEntry);
            // Both entries changed, not only the one the section shows.
            MarkChangedAndTell(pTargetEntry, m_pDoc, m_pSection);
            if (pSourceEntry != pTargetEntry)
                MarkChangedAndTell(pSourceEntry, m_pDoc, m_pSection);
            if (m_pSection)
                tSectionFace(m_pSection)->SelectedEntryHasChanged(true);
            const wxTreeItemId idSource = FindItemBelow(GetRootItem(), pSource);
            if (idSource.IsOk())
                SelectItem(idSource);
        }
    }
    vkLogN(L"!");
}

// Named-interface commands ----------------------------------------------------

wxTreeItemId CLemmaTree::LiveMenuItem()
{
    // The stored id may outlive its item when the tree changes while the menu is open. An invalid
    // id then makes the item commands do nothing.
    return m_idMenuItem.IsOk() && ItemIsInTree(GetRootItem(), m_idMenuItem) ? m_idMenuItem : wxTreeItemId();
}

bool CLemmaTree::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs)
{
    tcDebugInfo di("ICallMethod");
    const wxTreeItemId idItem = LiveMenuItem();
    tcNode* pNode = GetNodeOfItem(idItem);
    auto tagChildren = [this](tcNode* pParent, tcNode* pUpTo) {
        // Walks a copy of the child list. pUpTo is tagged too before the loop stops; null tags all
        // the children.
        for (tcNode* p : std::vector<tcNode*>(pParent->GetChildren()))
        {
            TagNode(p);
            if (p == pUpTo)
                break;
        }
    };
    // Commands that work on the item, the whole tree or the tag set come first. The empty branch
    // for a null node then ends the chain, so the commands below it can use pNode untested. An
    // unknown name does nothing.
    if (sMethod == "ExpandAllChildren")
    {
        if (idItem.IsOk())
        {
            ExpandAllChildren(idItem);
            EnsureItemVisible(idItem);
        }
    }
    else if (sMethod == "CollapseAllChildren")
    {
        if (idItem.IsOk())
            CollapseAllChildren(idItem);
    }
    else if (sMethod == "ExpandAll")
    {
        if (GetRootItem().IsOk())
            ExpandAll();
    }
    else if (sMethod == "CollapseAll")
    {
        if (GetRootItem().IsOk())
            CollapseAllChildren(GetRootItem());
    }
    else if (sMethod == "ClearNodeTags")
    {
        // Removing tags changes the set, so a copy is walked and each node looked up again. The
        // tag goes before the label is refreshed, or the label would still show it.
        const std::vector<tcNode*> apTagged = m_Tags.m_apNodes;
        for (tcNode* p : apTagged)
            if (m_Tags.IsTagged(p))
            {
                m_Tags.Remove(p);
                RefreshNodeLabel(p);
            }
        m_Tags.Clear();
    }
    else if (!pNode)
        ;
    else if (sMethod == "TagNode")
        TagNode(pNode);
    else if (sMethod == "UntagNode")
        UntagNode(pNode);
    else if (sMethod == "TagToEndOfRow")
    {
        // With siblings A B C D and the menu on C, this tags C and D, TagToHere tags A, B and C,
        // and TagAllSiblings tags all four.
        for (tcNode* p = pNode; p; p = p->GetNext())
            TagNode(p);
    }
    else if (sMethod == "TagToHere")
    {
        if (pNode->GetParent())
            tagChildren(pNode->GetParent(), pNode);
    }
    else if (sMethod == "TagAllSiblings")
    {
        if (pNode->GetParent())
            tagChildren(pNode->GetParent(), nullptr);
    }
    else if (sMethod == "TagAllChildren")
        tagChildren(pNode, nullptr);
    else if (sMethod == "MoveTaggedAsChildren")
        MoveTagged(true, asArgs);
    else if (sMethod == "MoveTaggedAfter")
        MoveTagged(false, asArgs);
    return true;
}

void CLemmaTree::MoveTagged(bool bAsChildren, const std::vector<std::wstring>& asArgs)
{
    tcDebugInfo di(bAsChildren ? "MoveTaggedAsChildren" : "MoveTaggedAfter");
    m_Tags.Compact();
    tcNode* pTarget = GetNodeOfItem(LiveMenuItem());
    if (pTarget)
    {
        const bool bClear = !asArgs.empty() && tStrIsTrueHelper(asArgs[0].c_str());
        tcNode* pParent = bAsChildren ? pTarget : pTarget->GetParent();
        // The index at which the next node goes in: behind the last child, or right behind the
        // target.
        int nIndex = bAsChildren ? int(pTarget->GetNumChildren()) : pTarget->FindOurIndex() + 1;
        tcNode* pTargetEntry = tGetNodeEntry(pTarget);
        if (pParent && m_pDoc && pTargetEntry && m_pDoc->RequestModify3(pTargetEntry, false, nullptr))
        {
            std::vector<tcNode*> apChanged{pTargetEntry};
            // Entries already granted, so that none of them is asked for again; apChanged collects
            // the entries to announce at the end.
            std::vector<tcNode*> apAllowed{pTargetEntry};
            // A copy, since each move takes its node out of the tag set and puts it back.
            const std::vector<tcNode*> apTagged = m_Tags.m_apNodes;
            for (tcNode* p : apTagged)
            {
                // Passes over nodes that lost their tag meanwhile, the target, the new parent and
                // whatever contains either, as a node cannot move below itself.
                if (!m_Tags.IsTagged(p) || p == pTarget || pTarget->IsDescendantOf(p) || p == pParent ||
                    pParent->IsDescendantOf(p))
                    continue;
                // Entries never move under a node, and nothing goes where the
                // schema does not let the new parent hold it.
                if (tIsEntryNode(p) || !MayAddChild(pParent, p))
                    continue;
                tcNode* pEntry = tGetNodeEntry(p);
                if (!pEntry)
                    continue;
                const bool bKnown = std::find(apAllowed.begin(), apAllowed.end(), pEntry) != apAllowed.end();
                if (!bKnown)
                {
                    // A refused entry costs only its own nodes; the others still move.
                    if (!m_pDoc->RequestModify3(pEntry, false, nullptr))
                        continue;
                    apAllowed.push_back(pEntry);
                }
                // An earlier sibling of the insertion point leaving its parent
                // moves the point one step up.
                if (p->GetParent() == pParent && p->FindOurIndex() < nIndex)
                    --nIndex;
                p->RemoveNode();
                // Moving tagged A and D behind B in A B C D starts at index 2. A leaves from
                // before it, so the index drops to 1 and gives B A C D; D then goes in at 2 and
                // gives B A D C. The tagged nodes keep their order.
                pParent->InsertChild(std::min(nIndex, int(pParent->GetNumChildren())), p);
                ++nIndex;
                // Leaving its old parent took the node out of the tag set;
                // a move keeps its tag.
                m_Tags.Add(p);
                if (std::find(apChanged.begin(), apChanged.end(), pEntry) == apChanged.end())
                    apChanged.push_back(pEntry);
            }
            // Told once per entry after all moves, so that handlers do not see a half-finished
            // move.
            for (tcNode* pEntry : apChanged)
                MarkChangedAndTell(pEntry, m_pDoc, m_pSection);
        }
        SelectNode(pTarget);
        // Goes through the command so that the labels are refreshed too. The tags are cleared on
        // request even when the target entry could not be modified.
        if (bClear)
            ICallMethod("ClearNodeTags", {});
    }
    m_Tags.Compact();
}

void CLemmaTree::GenerateTreeMenuItems(wxMenu* pMenu, tcEvtHandlerTest* pHandler)
{
    tcDebugInfo di("GenerateTreeMenuItems");
    std::vector<tsCommandDesc> aRecords(2);
    // The method names must match those ICallMethod compares with, since a name it does not know
    // is ignored silently. Both commands act on m_idMenuItem, which must be set by the time one is
    // chosen.
    aRecords[0].m_pInterface = this;
    aRecords[0].m_sMethod = "CollapseAllChildren";
    aRecords[0].m_sTitle = L"C&ollapse all children";
    aRecords[1].m_pInterface = this;
    aRecords[1].m_sMethod = "ExpandAllChildren";
    aRecords[1].m_sTitle = L"&Expand all children";
    tCreateCommandMenuItems2(pMenu, aRecords, pHandler);
}
