// The section window's document-event handlers: registration, the general
// dispatch and the handlers of node insertion, attribute changes and the
// check-out controller's events.
#include "section/vkSectionHandlers.h"

#include "commands/vkController.h"
#include "corpus/Corpus.h"
#include "corpus/DlgCorpSearch.h"
#include "export/vkExportFormatted.h"
#include "export/vkSortedEntry.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkMask.h"
#include "model/vkMainThreadQueue.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkOrder.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkUser.h"
#include "settings/vkConfig.h"
#include "services/vkEntryHelpers.h"
#include "services/vkServiceHooks.h"
#include "preview/vkPreviewAreaController.h"
#include "net/vkOpenAIController.h"
#include "section/Section.h"
#include "services/vkLoadGuards.h"
#include "services/vkServiceHooks.h"
#include "services/vkFrameFace.h"
#include "services/vkFrameCommands.h"

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <algorithm>

// Read in the Evt_LinkedViewModeChanged branch of DispatchEvent together with g_bLinkedViewTE;
// either one being set counts as linked view there.
bool g_bLinkedView = false;
// Raised by the Evt_NodeRemoved branch while it moves the selection off a node that is going away,
// and lowered again straight after. It is global, not kept per window, so it must not stay set
// past that step.
bool g_bSuppressAttributeRebuild = false;

namespace
{
// The GUI thread never changes, so each thread asks once: the node events
// come by the million.
bool OnMainThread()
{
    static thread_local const bool s_bMain = wxIsMainThread();
    return s_bMain;
}

} // namespace

// RegisterEventHandlers and UnregisterEventHandlers both walk this one list, so an event added
// here is hooked and unhooked without further work. It also needs a branch in DispatchEvent, or a
// handler of its own in RegisterEventHandlers, since an event that matches no branch there passes
// without effect.
const std::vector<tcEvent*>& tSectionWindowEvents()
{
    static const std::vector<tcEvent*> s_apEvents = {
        &Evt_IndexBy,
        &Evt_NodeInserted,
        &Evt_NodeRemoved,
        &Evt_NodePostRemove,
        &Evt_NodeModified,
        &Evt_AttributeModified,
        &Evt_NodeDeleteFromDoc,
        &Evt_InterfaceLanguageChanged,
        &Evt_PreviewOptionChanged,
        &Evt_UserAdded,
        &Evt_MasksChanged,
        &Evt_StyleSetRenamed,
        &Evt_StyleSetAdded,
        &Evt_DeleteIO,
        &Evt_DTDStructureHasChanged,
        &Evt_LinkedViewModeChanged,
        &Evt_LemmasResorted,
        &Evt_OptionsFontsChanged,
        &Evt_OptionsLayoutChanged,
        &Evt_ElementChildRelationsChanged,
        &Evt_ElementChildOrderChanged,
        &Evt_ElementChildRemoved,
        &Evt_ElementAttributesChanged,
        &Evt_ElementAttributeDeleted,
        &Evt_ElementAttributeRenamed,
        &Evt_ElementRenamed,
        &Evt_ElementDeleted,
        &Evt_ElementsReordered,
        &Evt_ElementAdded,
        &Evt_StylesChanged,
        &Evt_OutputOrderChanged,
        &Evt_EntityChanged,
        &Evt_EntityRemoved,
        &Evt_ListAdded,
        &Evt_ListChanged,
        &Evt_ListRemoved,
        &Evt_ListItemRemoved,
        &Evt_ListItemRenamed,
        &Evt_ListOrderChanged,
        &Evt_LabelSetAdded,
        &Evt_LabelSetChanged,
        &Evt_LabelSetRemoved,
        &Evt_LabelRemoved,
        &Evt_LabelRenamed,
        &Evt_LemmasInserted,
        &Evt_SelectEntry,
        &Evt_LemmaInserted,
        &Evt_LemmaHomNumChanged,
        &Evt_RefTypePreDelete,
        &Evt_RefTypesChanged,
        &Evt_RefLabelsChanged,
        &Evt_EntryChanged,
        &Evt_EntryPreDelete,
        &Evt_UserLogon,
        &Evt_UserLogoff,
        &Evt_PrivilegesChanged,
        &Evt_UserManagementStatusChanged,
        &Evt_ElementAttributeIDChanged,
    };
    return s_apEvents;
}

// On the GUI thread the call runs before this returns; from another thread it is queued, and the
// caller goes on before it has run. Code that needs the result at once can therefore rely on it on
// the GUI thread only. The function object is copied into the queue, so whatever it captures by
// value travels with it.
void tRunOnSectionWindow(CSection* pWindow, std::function<void(CSection*)> fCall)
{
    if (!pWindow)
        return;
    if (OnMainThread())
    {
        fCall(pWindow);
        return;
    }
    // The serial is read under the registry's lock: the window may be in
    // its destructor on the GUI thread right now.
    const uint64_t nSerial = tSectionWindowSerial(pWindow);
    // A serial of 0 stands for a window that the registry does not know, so there is nothing to
    // queue for.
    if (nSerial == 0)
        return;
    auto fQueued = [pWindow, nSerial, fCall]()
    {
        // Asked again when the queued call runs, because the window can be destroyed between
        // queueing and running. The serial goes along with the address because a later window may
        // be created at the same address.
        if (!tSectionWindowAlive(pWindow, nSerial))
            return;
        // What another thread changed is read while no request writes it.
        std::shared_ptr<void> pServedRead;
        // The hook is optional. What it returns is held in pServedRead until the lambda ends, so
        // it stays in force throughout fCall and is released just after.
        if (tServiceHooks().fReadServedDocumentOnGui)
            pServedRead = tServiceHooks().fReadServedDocumentOnGui();
        fCall(pWindow);
    };
    // CallAfter needs an application object. Without one the call goes to the program's own
    // main-thread queue, and the idle wake-up keeps it from waiting for the next user input.
    if (wxTheApp)
        wxTheApp->CallAfter(fQueued);
    else
    {
        tQueueMainThreadCall(fQueued);
        wxWakeUpIdle();
    }
}

namespace
{
tcCheckoutControllerIO* CheckoutControllerOf(tcDocument* pDoc)
{
    // The document pointer serves as a map key and is not dereferenced, so the lookup also works
    // when the controller has gone together with its document. The result is null both for a
    // document without a controller and for a controller of another class.
    auto it = g_CheckoutControllers.find(pDoc);
    return it == g_CheckoutControllers.end() ? nullptr : dynamic_cast<tcCheckoutControllerIO*>(it->second);
}

bool IsTextChild(const tcNode* pNode)
{
    return pNode && (pNode->IsKindOfClass(NODE_TEXTNODE) || pNode->IsKindOfClass(NODE_CDATA));
}

// The node's previous sibling, or null.
tcNode* PreviousSibling(tcNode* pNode)
{
    tcNode* pParent = pNode ? pNode->GetParent() : nullptr;
    const int n = pNode ? pNode->FindOurIndex() : -1;
    // The first child (index 0) and a node without a parent give null. A node at index 2 gives the
    // child at index 1.
    return pParent && n > 0 ? pParent->GetChild(n - 1) : nullptr;
}
} // namespace

// Registration -------------------------------------------------------------------

void CSection::RegisterEventHandlers()
{
    tcLogIndentHelper trace("RegisterEventHandlers");
    vkLog(L"RegisterEventHandlers");
    // The handlers are static functions, and the window passed here comes back to them as
    // pContext. The same pointer is the key by which UnregisterEventHandlers removes them. Node
    // insertion and attribute changes get handlers of their own and do not pass through
    // DispatchEvent.
    for (tcEvent* pEvent : tSectionWindowEvents())
    {
        if (pEvent == &Evt_NodeInserted)
            pEvent->AddHandler(this, &CSection::OnEvent_NodeInserted);
        else if (pEvent == &Evt_AttributeModified)
            pEvent->AddHandler(this, &CSection::OnEvent_AttributeModified);
        else
            pEvent->AddHandler(this, &CSection::OnEvent);
    }
    // These two events belong to the document's check-out controller and not to the global list,
    // so they are hooked separately. Either of them may be null.
    if (tcCheckoutControllerIO* pController = CheckoutControllerOf(m_pDoc))
    {
        if (pController->GetEvtEntryWillChange())
            pController->GetEvtEntryWillChange()->AddHandler(this, &CSection::OnEntryBeforeChange);
        if (pController->GetEvtEntryCheckedOut())
            pController->GetEvtEntryCheckedOut()->AddHandler(this, &CSection::OnEntryCheckedOut);
    }
}

namespace
{
// The events a window listens to before it is built. Registering and unregistering share the
// array, so the two stay in step.
tcEvent* const g_apBuildTriggerEvents[] = {&Evt_SelectEntry, &Evt_LemmaInserted, &Evt_DeleteIO};
}

void CSection::RegisterBuildTriggers()
{
    // Guards against hooking the handlers twice, which would make one event arrive two times.
    // UnregisterBuildTriggers clears the flag, so the pair can be called repeatedly.
    if (m_BuildTrigger.bRegistered)
        return;
    m_BuildTrigger.bRegistered = true;
    // The context is the address of m_BuildTrigger, not of the window. Removing the triggers by
    // that address leaves the window's ordinary handlers in place, and UnregisterEventHandlers
    // likewise leaves the triggers alone.
    for (tcEvent* pEvent : g_apBuildTriggerEvents)
        pEvent->AddHandler(&m_BuildTrigger, &CSection::OnEventBeforeBuilt);
}

void CSection::UnregisterBuildTriggers()
{
    if (!m_BuildTrigger.bRegistered)
        return;
    m_BuildTrigger.bRegistered = false;
    for (tcEvent* pEvent : g_apBuildTriggerEvents)
        pEvent->RemoveHandler(&m_BuildTrigger);
}

void CSection::OnEventBeforeBuilt(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    // The context is the trigger record, so the window has to be fetched from it; casting pContext
    // straight to CSection, as the other handlers do, would give a wrong pointer here.
    CSection* pWindow = static_cast<tsBuildTrigger*>(pContext)->pWindow;
    // Another thread's event reaches a built window later, on this thread:
    // by then the build finds the document as the event left it.
    if (!OnMainThread() || pWindow->IsBuilt())
        return;
    // A window not yet built still has to react when its document's source is deleted, but it is
    // not built for that. Once it is built, this handler returns early and DispatchEvent does the
    // same work.
    if (pEvent == &Evt_DeleteIO)
    {
        tcIO* pIO = static_cast<tcIO*>(p2);
        if (pIO && pIO->GetDoc() == pWindow->m_pDoc)
            pWindow->OnIODelete();
        return;
    }
    tcNode* pNode = static_cast<tcNode*>(p2);
    // An inserted entry forces the build only when the AI controller sent it, because
    // DispatchEvent goes on to select such an entry. Other insertions can wait, as the later build
    // reads the document with the entry already in it. The test of p1 keeps a null sender from
    // matching a null controller.
    const bool bSelects =
        pEvent == &Evt_SelectEntry || (pEvent == &Evt_LemmaInserted && p1 && p1 == static_cast<void*>(tControllerOpenAI()));
    // The handlers the build adds run in this same trigger.
    if (bSelects && pNode && pWindow->m_bIsLanguage && pWindow->SectionContains(pNode))
        pWindow->EnsureBuilt();
}

void CSection::UnregisterEventHandlers()
{
    tcLogIndentHelper trace("UnregisterEventHandlers");
    vkLog(L"UnregisterEventHandlers");
    // A controller already deleted with its document is not looked at.
    if (tcCheckoutControllerIO* pController = CheckoutControllerOf(m_pDoc))
    {
        if (pController->GetEvtEntryWillChange())
            pController->GetEvtEntryWillChange()->RemoveHandler(this);
        if (pController->GetEvtEntryCheckedOut())
            pController->GetEvtEntryCheckedOut()->RemoveHandler(this);
    }
    // Removal goes by the context pointer alone, so the three different handler functions need no
    // telling apart here.
    for (tcEvent* pEvent : tSectionWindowEvents())
        pEvent->RemoveHandler(this);
}

// Native handlers ---------------------------------------------------------------------

void CSection::OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2)
{
    CSection* pWindow = static_cast<CSection*>(pContext);
    if (OnMainThread())
    {
        // Changes of nodes outside the selected entry are the bulk: they
        // end here.
        if (pEvent == &Evt_NodeModified && !pWindow->SelectedEntryContains(static_cast<tcNode*>(p2)))
            return;
        pWindow->DispatchEvent(pEvent, p1, p2);
        return;
    }
    // The containment test is left out on this path, since the selection is the GUI thread's
    // state. DispatchEvent makes the test itself once it runs there.
    tRunOnSectionWindow(pWindow, [pEvent, p1, p2](CSection* p) { p->DispatchEvent(pEvent, p1, p2); });
}

void CSection::OnEvent_NodeInserted(tcEvent*, void* pContext, void* p1, void* p2)
{
    CSection* pWindow = static_cast<CSection*>(pContext);
    tcNode* pParent = static_cast<tcNode*>(p1);
    tcNode* pChild = static_cast<tcNode*>(p2);
    // No early test of the selected entry here, unlike in OnEvent_AttributeModified:
    // HandleNodeInserted also has work for nodes outside it, namely the reference cache flag and
    // the list rows.
    if (OnMainThread())
        pWindow->HandleNodeInserted(pParent, pChild);
    else
        tRunOnSectionWindow(pWindow, [pParent, pChild](CSection* p) { p->HandleNodeInserted(pParent, pChild); });
}

void CSection::OnEvent_AttributeModified(tcEvent*, void* pContext, void* p1, void*)
{
    CSection* pWindow = static_cast<CSection*>(pContext);
    tcNode* pNode = static_cast<tcNode*>(p1);
    if (OnMainThread())
    {
        // A cheap way out for changes in other entries. HandleAttributeModified repeats the test
        // because the queued path below arrives without it.
        if (pWindow->SelectedEntryContains(pNode))
            pWindow->HandleAttributeModified(pNode);
    }
    else
        tRunOnSectionWindow(pWindow, [pNode](CSection* p) { p->HandleAttributeModified(pNode); });
}

void CSection::OnEntryBeforeChange(tcEvent*, void* pContext, void*, void* p2)
{
    tcEntry* pEntry = static_cast<tcEntry*>(p2);
    // On the GUI thread this runs at once, so the snapshot that HandleEntryBeforeChange takes is
    // finished before the sender of the event continues.
    tRunOnSectionWindow(static_cast<CSection*>(pContext), [pEntry](CSection* p) { p->HandleEntryBeforeChange(pEntry); });
}

void CSection::OnEntryCheckedOut(tcEvent*, void* pContext, void*, void* p2)
{
    tcEntry* pEntry = static_cast<tcEntry*>(p2);
    tRunOnSectionWindow(static_cast<CSection*>(pContext), [pEntry](CSection* p) { p->HandleEntryCheckedOut(pEntry); });
}

// Containment ------------------------------------------------------------------------

bool CSection::SelectedEntryContains(const tcNode* pNode) const
{
    // Walking up from the node costs its depth; searching the entry would
    // cost the entry's size for every event.
    const tcNode* pEntry = m_pSelectedEntry;
    if (!pEntry)
        return false;
    // Above the entry's own level nothing can lie inside it.
    const tcNode* pLevel = pEntry->GetParent();
    // The entry itself counts as inside. For a text in an element of the selected entry the walk
    // takes three steps and finds it; for a node of a neighbouring entry it stops at the parent
    // the two entries share, without climbing on to the root. A null node gives false.
    for (const tcNode* p = pNode; p && p != pLevel; p = p->GetParent())
        if (p == pEntry)
            return true;
    return false;
}

bool CSection::SectionContains(const tcNode* pNode) const
{
    if (!m_pSectionNode)
        return false;
    // Unlike SelectedEntryContains this climbs to the root when there is no match. The section
    // node itself counts as contained.
    for (const tcNode* p = pNode; p; p = p->GetParent())
        if (p == m_pSectionNode)
            return true;
    return false;
}

// The general dispatch -------------------------------------------------------------

void CSection::DispatchEvent(tcEvent* pEvent, void* p1, void* p2)
{
    // What p1 and p2 point to depends on the event: for some p1 is a parent node, for others the
    // sender, such as a window, an editor or a controller. These two casts may therefore be used
    // as nodes only in branches whose event really passes nodes.
    tcNode* pFirst = static_cast<tcNode*>(p1);
    tcNode* pSecond = static_cast<tcNode*>(p2);

    // The node events come in bulk; they are tested first and cost a walk
    // up from the node when they concern another entry.
    if (pEvent == &Evt_NodeModified)
    {
        // The selected entry is tested here too, although OnEvent has done so on the GUI thread,
        // because an event queued from another thread comes in untested and the selection may have
        // moved meanwhile.
        if (!m_pSelectedEntry || !SelectedEntryContains(pSecond) || !SectionContains(pSecond))
            return;
        TreeRefreshNodeLabel(pSecond);
        PreviewRefreshEntry(m_pSelectedEntry);
        if (g_bEditPreview && m_pPreviewAreaController && m_pPreviewAreaController->BlockUpdates())
            RebuildAttributes(true);
        return;
    }
    if (pEvent == &Evt_NodePostRemove)
    {
        // The test uses the parent in p1, since a node already taken out no longer has to lead up
        // to the entry.
        if (!m_pSelectedEntry || !SelectedEntryContains(pFirst))
            return;
        if (m_pTree && IsTextChild(pSecond))
            TreeRebuildChildItems(pFirst);
        F1CheckForRemovedNodeControls(m_pSelectedEntry);
        return;
    }
    if (pEvent == &Evt_NodeRemoved)
    {
        if (pSecond && m_pSelectedNode)
        {
            bool bInside = false;
            for (const tcNode* p = m_pSelectedNode; p; p = p->GetParent())
                if (p == pSecond)
                {
                    bInside = true;
                    break;
                }
            if (bInside)
            {
                // Raised before SetSelectedNode and lowered right after it, so that it covers the
                // selection change and nothing later.
                g_bSuppressAttributeRebuild = true;
                tcNode* pParent = m_pSelectedNode->GetParent();
                if (m_pSelectedNode == m_pSelectedEntry)
                    SetSelectedNode(nullptr, true);
                else if (pParent && pParent->IsKindOfClass(NODE_SECTION))
                    SetSelectedNode(nullptr, true);
                else
                    SetSelectedNode(pParent, false);
                g_bSuppressAttributeRebuild = false;
                if (m_pTree && m_pSelectedNode)
                    TreeSelectNodeHeld(m_pSelectedNode);
            }
        }
        if (m_pSelectedEntry && SelectedEntryContains(pFirst))
        {
            if (m_pTree)
            {
                // A text child makes the parent's child items be rebuilt as a whole, while other
                // nodes lose just their own item. Error nodes are passed over because
                // HandleNodeInserted adds no item for them.
                if (IsTextChild(pSecond))
                    TreeRebuildChildItems(pFirst);
                else if (pSecond && !pSecond->IsKindOfClass(NODE_ERROR))
                    TreeDeleteNodeItem(pSecond);
            }
            PreviewRefreshEntryTmp(m_pSelectedEntry, true);
        }
        return;
    }
    if (pEvent == &Evt_NodeDeleteFromDoc)
    {
        if (!pSecond)
            return;
        if (!SectionContains(pSecond))
        {
            // A node outside this section matters only while the list is indexed by an attribute,
            // and then only if the node is of the element type owning that attribute.
            if (!m_pIndexByAttribute || !m_pIndexByAttribute->GetOwnerElement() ||
                m_pIndexByAttribute->GetOwnerElement()->GetID() != pSecond->GetElementTypeID())
                return;
            tcEntry* pEntry = static_cast<tcEntry*>(tGetNodeEntry(pSecond));
            const bool bIsEntry = pSecond->IsKindOfClass(NODE_ENTRY);
            bool bRemoved = false;
            // Runs from the end so that erasing a row does not shift the ones still to be visited.
            // With matches at 1 and 3, row 3 goes first and row 1 keeps its place. The vector owns
            // its rows, so each is deleted before its pointer is erased.
            for (size_t i = m_apSorted.size(); i-- > 0;)
            {
                tcSortedEntry* pRow = m_apSorted[i];
                if (!pRow || pRow->GetEntry() != pEntry)
                    continue;
                // Deleting a whole entry takes out all its rows; deleting an inner node takes out
                // only the row made from that node's value.
                if (bIsEntry || static_cast<unsigned>(pRow->idValNode) == pSecond->GetID())
                {
                    delete pRow;
                    m_apSorted.erase(m_apSorted.begin() + static_cast<long>(i));
                    bRemoved = true;
                }
            }
            // An entry that has lost its last indexed row gets a plain row, so that it does not
            // vanish from the list. With two indexed values, deleting the first leaves one row and
            // adds nothing; deleting the second brings in the plain row. An entry that is itself
            // being deleted gets none.
            if (bRemoved && pEntry && m_pLanguage && static_cast<tcNode*>(pEntry) != pSecond &&
                std::none_of(m_apSorted.begin(), m_apSorted.end(),
                             [pEntry](tcSortedEntry* p) { return p && p->GetEntry() == pEntry; }))
                FindEntryInsertPosition(m_pLanguage, m_apSorted, new tcSortedEntry(pEntry), m_pIndexByAttribute);
            // The control's row count has to follow the vector, or it would ask for rows that are
            // no longer there.
            if (m_pEntryList)
                m_pEntryList->SetItemCount(static_cast<long>(m_apSorted.size()));
        }
        else if (tcNode* pCurrent = GetCurrentEntryOrNode())
        {
            bool bInside = false;
            for (const tcNode* p = pSecond; p; p = p->GetParent())
                if (p == pCurrent)
                {
                    bInside = true;
                    break;
                }
            if (bInside)
            {
                if (m_pTree)
                    TreeDeleteNodeItem(pSecond);
                PreviewRefreshEntryTmp(m_pSelectedEntry, true);
            }
        }
        return;
    }
    if (pEvent == &Evt_EntryChanged)
    {
        tcEntry* pEntry = static_cast<tcEntry*>(p2);
        // The source sends another user's change it has just read.
        const bool bFromSource = p1 && p1 == static_cast<void*>(g_App.GetCurrentIO());
        // A change just read from the source is already stored there, so it does not make the
        // document dirty.
        if (m_pDoc && !bFromSource)
            m_pDoc->SetDirty();
        // For this event p1 is the sender. A change from this window's own attribute controls or
        // XML editor updates the list row only, and does not go through OnEntryChanged. A change
        // sent by the window itself does neither, and an entry of another section is ignored.
        const bool bOwnEditors =
            p1 && (AttributesHaveControlsForNode(p1) || (m_pXMLEditor && p1 == static_cast<void*>(m_pXMLEditor)));
        if (bOwnEditors)
            UpdateLemmaListOnEntryChange(pEntry);
        else if (p1 != static_cast<void*>(this) && pEntry && pEntry->GetParent() == m_pSectionNode)
            OnEntryChanged(pEntry);
        return;
    }
    if (pEvent == &Evt_EntryPreDelete)
    {
        tcEntry* pEntry = static_cast<tcEntry*>(p2);
        if (!pEntry)
            return;
        if (SectionContains(pEntry))
        {
            vkLog(L"EntryPreDelete: untag %u", pEntry->GetID());
            Untag(pEntry);
            vkLog(L"EntryPreDelete: recent entries");
            RemoveMRURow(pEntry);
            // When this window is the sender, the list and the selection are left to the code that
            // started the deletion. The tag and the recent-entries row are removed in either case.
            if (p1 != static_cast<void*>(this))
            {
                vkLog(L"EntryPreDelete: entry list");
                LC_EntryPreDelete(pEntry);
                if (pEntry == m_pSelectedEntry)
                {
                    vkLog(L"EntryPreDelete: selection");
                    // Both copies of the selected entry are cleared before SetSelectedNode and
                    // RefreshControls, so that neither of these works on an entry about to be
                    // deleted.
                    m_pSelectedEntry = nullptr;
                    SectionRecord().pSelectedEntry = nullptr;
                    SetSelectedNode(nullptr, true);
                    RefreshControls(true, true, false, true);
                    // The highlight passed to the next row, as after a delete
                    // made here; that row's entry is selected once the
                    // change is through, since selecting may load it and the
                    // sender may be in the middle of its own work.
                    CallAfter([this] { SelectHighlightedRow(); });
                }
                else
                    // The section page counts the entries and shows when
                    // the document last changed.
                    RefreshControls(false, false, false, true);
            }
        }
        else
            RemoveBilingualRefsRow(pEntry);
        return;
    }
    if (pEvent == &Evt_SelectEntry)
    {
        if (pSecond && m_bIsLanguage && pSecond->IsDescendantOf(m_pSectionNode))
            SetSelectedEntry(pSecond->GetID(), false);
        return;
    }
    if (pEvent == &Evt_LemmaInserted)
    {
        tcEntry* pEntry = static_cast<tcEntry*>(p2);
        tCHECK_ENTRYISENTRY(pEntry);
        const bool bHere = pEntry && m_bIsLanguage && SectionContains(pEntry);
        // The row goes in before the AI controller's entry is selected: an
        // entry without a row cannot be selected, and under a filter the
        // selection would add a second row of its own.
        if (bHere)
        {
            // Taken before the row goes in, since the insertion shifts the rows. With row 5
            // selected and the new row landing at 3, the entry selected before is now at 6, and
            // the highlight is moved there. A new row at 6 or later leaves it alone.
            const int nSelected = GetCurrentEntryListIndex();
            const int nNew = AddEntryToLemmaList(pEntry);
            if (nSelected >= 0 && nNew >= 0 && nSelected >= nNew && m_pEntryList &&
                nSelected + 1 < m_pEntryList->GetItemCount())
            {
                // SetItemState can raise the control's own selection event. The count is up
                // meanwhile to mark the move as made by the program, and being a counter it can be
                // nested.
                ++m_nIgnoreListSelect;
                m_pEntryList->SetItemState(nSelected + 1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                           wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
                --m_nIgnoreListSelect;
            }
        }
        if (pEntry && p1 && p1 == static_cast<void*>(tControllerOpenAI()))
        {
            if (tGetOptions()->GetBool(L"/OpenAI", L"AutoSaveChanges", false) && tFrameFace())
                tFrameFace()->Save();
            if (bHere)
                SetSelectedEntry(pEntry->GetID(), false);
            RefreshControls(true, false, false, true);
        }
        return;
    }
    if (pEvent == &Evt_LemmaHomNumChanged)
    {
        if (pSecond && SectionContains(pSecond))
            UpdateLemmaListOnEntryChange(static_cast<tcEntry*>(p2));
        return;
    }
    if (pEvent == &Evt_LemmasInserted)
    {
        // A null node addresses every section; otherwise only the window of the named section
        // reacts.
        if (pSecond && pSecond != m_pSectionNode)
            return;
        // The two ways exclude each other: under a filter, UnapplyFilter is called in place of the
        // full refresh.
        if (m_pDoc && m_pDoc->GetCurrentFilter(GetSectionIndex()))
            UnapplyFilter();
        else
            RefreshEverything();
        return;
    }
    if (pEvent == &Evt_LemmasResorted)
    {
        // This event carries its section in p1, while Evt_LemmasInserted carries it in p2.
        if (pFirst != m_pSectionNode)
            return;
        vkLog(L"LANG: LEMMAS RESORTED");
        if (m_pCorpus)
            m_pCorpus->ResortAllSearches();
        if (m_pCorpusSearch)
            m_pCorpusSearch->PollSearch();
        RefreshEverything();
        return;
    }
    if (pEvent == &Evt_OptionsFontsChanged)
    {
        OnFontsChanged();
        // The old controls are dropped first, so that the rebuild below does not go on with ones
        // made for the previous fonts.
        if (m_pAttributes1)
            AttributesClearControls();
        RebuildAttributes(false);
        return;
    }
    if (pEvent == &Evt_OptionsLayoutChanged)
    {
        UpdateLayout();
        return;
    }
    if (pEvent == &Evt_DTDStructureHasChanged)
    {
        if (m_pTree)
            TreeReinit();
        if (m_pAttributes1)
        {
            // The order matters: the controls go, the settings are loaded again, and only then
            // does RefreshControls fill the panes from them.
            AttributesClearControls();
            AttributesLoadF1Settings();
        }
        RefreshControls(true, true, false, true);
        return;
    }
    if (pEvent == &Evt_ElementAttributeIDChanged || pEvent == &Evt_StylesChanged)
    {
        RefreshControls(true, true, true, true);
        return;
    }
    if (pEvent == &Evt_ElementDeleted)
    {
        // The selection is dropped by plain assignment, because the selected node may belong to
        // the deleted element. SelectedNodeChanged is therefore called by hand, after the tree has
        // been set up anew.
        m_pSelectedNode = nullptr;
        SectionRecord().pSelectedNode = nullptr;
        TreeReinit();
        SelectedNodeChanged();
        RefreshControls(true, true, false, true);
        OnDTDChanged();
        FormatPanelRefresh();
        return;
    }
    if (pEvent == &Evt_ElementAttributeRenamed || pEvent == &Evt_ElementAttributeDeleted ||
        pEvent == &Evt_ElementAttributesChanged || pEvent == &Evt_ElementAdded || pEvent == &Evt_ElementRenamed ||
        pEvent == &Evt_ElementChildRemoved || pEvent == &Evt_ElementChildOrderChanged ||
        pEvent == &Evt_ElementsReordered || pEvent == &Evt_ElementChildRelationsChanged)
    {
        // Here the selected node is kept, in contrast to Evt_ElementDeleted, as these changes
        // leave the selection variables alone.
        TreeReinit();
        RefreshControls(true, true, true, true);
        OnDTDChanged();
        FormatPanelRefresh();
        return;
    }
    if (pEvent == &Evt_EntityRemoved || pEvent == &Evt_OutputOrderChanged || pEvent == &Evt_EntityChanged ||
        pEvent == &Evt_LabelRemoved || pEvent == &Evt_LabelRenamed || pEvent == &Evt_StyleSetAdded ||
        pEvent == &Evt_StyleSetRenamed || pEvent == &Evt_MasksChanged)
    {
        RefreshPreview();
        return;
    }
    if (pEvent == &Evt_ListRemoved || pEvent == &Evt_ListAdded || pEvent == &Evt_ListChanged)
    {
        // The selected label set is checked before the label controls are rebuilt, so that the
        // rebuild does not start from a set that has gone.
        CheckSelectedLabelSetValidity();
        Rebuild_FormatLabelSets();
        RefreshControls(true, true, true, true);
        OnDTDChanged();
        return;
    }
    if (pEvent == &Evt_ListItemRemoved || pEvent == &Evt_ListItemRenamed)
    {
        RefreshControls(true, true, true, true);
        OnDTDChanged();
        return;
    }
    if (pEvent == &Evt_ListOrderChanged)
    {
        OnDTDChanged();
        return;
    }
    if (pEvent == &Evt_LabelSetRemoved || pEvent == &Evt_LabelSetAdded || pEvent == &Evt_LabelSetChanged)
    {
        CheckSelectedLabelSetValidity();
        Rebuild_FormatLabelSets();
        RefreshControls(false, false, true, true);
        return;
    }
    if (pEvent == &Evt_UserAdded)
    {
        RecreateFilter();
        return;
    }
    if (pEvent == &Evt_RefLabelsChanged || pEvent == &Evt_RefTypePreDelete || pEvent == &Evt_RefTypesChanged)
    {
        RefreshControls(true, true, false, true);
        Rebuild_FormatLabelSetR(-2);
        OnDTDChanged();
        return;
    }
    if (pEvent == &Evt_PreviewOptionChanged)
    {
        RefreshPreview();
        UpdateToolbar2Status();
        return;
    }
    if (pEvent == &Evt_LinkedViewModeChanged)
    {
        // No selection, given as a negative number, counts as section 0. With section 0 selected,
        // its window rebuilds the bilingual references if a linked mode is on; the other windows
        // refresh their preview only once both modes are off.
        const int nSelected = std::max(0, g_App.nSelectedSection);
        if (nSelected == GetSectionIndex())
        {
            if (g_bLinkedView || g_bLinkedViewTE)
                RecreateBilingualRefs();
        }
        else if (!g_bLinkedView && !g_bLinkedViewTE)
            RefreshPreview();
        return;
    }
    if (pEvent == &Evt_DeleteIO)
    {
        tcIO* pIO = static_cast<tcIO*>(p2);
        // The event reaches the windows of other documents too, so the source's document is
        // compared first.
        if (pIO && pIO->GetDoc() == m_pDoc)
            OnIODelete();
        return;
    }
    if (pEvent == &Evt_UserLogon || pEvent == &Evt_UserLogoff || pEvent == &Evt_PrivilegesChanged ||
        pEvent == &Evt_UserManagementStatusChanged)
    {
        OnPrivilegesChanged();
        return;
    }
    if (pEvent == &Evt_InterfaceLanguageChanged)
    {
        OnInterfaceLanguageChanged();
        return;
    }
    if (pEvent == &Evt_IndexBy)
    {
        // A TMX document is indexed by language, not by attribute, so it leaves
        // m_pIndexByAttribute untouched and rebuilds just the list.
        if (tIsTMXDocument(m_pDoc))
        {
            if (!g_sIndexByLanguage.empty())
                RebuildLemmaList();
            return;
        }
        vkLog(L"CSection::OnIndexBy(%d)", GetSectionIndex());
        wxBusyCursor busy;
        // Remembered before the refresh, which may change the selection, and selected again by ID
        // once the rows have their new order.
        tcEntry* pSelected = m_pSelectedEntry;
        m_pIndexByAttribute = g_pIndexByAttribute;
        tRequestLoadAll(m_pLanguage);
        RefreshEverything();
        RefreshMRUStrings();
        // Windows of several sections may receive this event, so the settings are saved from the
        // lowest section index only, not once per window.
        if (GetSectionIndex() < 1)
            SavePerDatasourceSettings();
        if (pSelected)
            SetSelectedEntry(pSelected->GetID(), false);
        return;
    }
}

// Own handlers ------------------------------------------------------------------------

void CSection::HandleNodeInserted(tcNode* pParent, tcNode* pChild)
{
    if (!pChild)
        return;
    // Set ahead of the selection and lock tests, so that a references node inserted into any
    // entry, also during a bulk operation, marks the cache as outdated.
    if (pChild->IsKindOfClass(NODE_REFERENCES) && m_bIsLanguage && m_pLanguage)
        m_pLanguage->m_bRebuildRefCache = true;
    if (m_pSelectedEntry && SelectedEntryContains(pChild))
    {
        if (m_pDoc && m_pDoc->LockedForWriting())
        {
            // A bulk operation is running: refresh once, at the next idle.
            m_pReselectEntry = m_pSelectedEntry;
            return;
        }
        if (m_pTree)
        {
            // Only here: a bulk insert would log a line for every node and
            // rotate the log's earlier lines away.
            tcLogIndentHelper trace("OnEvent_NodeInserted");
            tcNode* pPrevious = PreviousSibling(pChild);
            // The second condition catches an element that held a lone text and now gets another
            // child after it: two children, the previous one a text. The text is then no longer
            // the only content, so the parent's items are rebuilt instead of one being added.
            if (IsTextChild(pChild) ||
                (pParent && pParent->GetNumChildren() == 2 && pPrevious && pPrevious->IsKindOfClass(NODE_TEXTNODE)))
            {
                if (g_bShowDebugInfo)
                    vkLogVisibleWarning(L">> TREE REBUILD");
                TreeRebuildChildItems(pParent);
            }
            else if (!pChild->IsKindOfClass(NODE_ERROR) && !TreeHasItemForNode(pChild))
            {
                if (g_bShowDebugInfo)
                    vkLogVisibleWarning(L">> TREE InsertNode");
                // Reached only if the tree has no item for the node yet, so a node that already
                // came in along with its parent does not appear twice.
                TreeAddNodeItem(pChild);
                TreeRefreshNodeLabel(pChild);
            }
        }
        PreviewRefreshEntryTmp(m_pSelectedEntry, true);
    }
    else if (pParent && pParent == m_pSectionNode)
        m_bRefreshListRows = true;
}

void CSection::HandleAttributeModified(tcNode* pNode)
{
    if (!m_pSelectedEntry || !pNode || !SelectedEntryContains(pNode))
        return;
    if (tGetNodeEntry(pNode) != m_pSelectedEntry)
        return;
    // Put off as in HandleNodeInserted: a thousand changes under the lock just store the same
    // entry here, and the tree and preview are not touched for each one.
    if (m_pDoc && m_pDoc->LockedForWriting())
    {
        m_pReselectEntry = m_pSelectedEntry;
        return;
    }
    if (m_pTree)
        TreeRefreshNodeLabel(pNode);
    PreviewRefreshEntry(m_pSelectedEntry);
}

void CSection::HandleEntryBeforeChange(tcEntry* pEntry)
{
    // Has to be made while the entry still has its old content, which is why it hangs on the event
    // sent before the change.
    CreateSnapshotOfEntry(pEntry);
    m_bRefreshListRows = true;
}

void CSection::HandleEntryCheckedOut(tcEntry* pEntry)
{
    // IDs are kept, not pointers, so the set does not depend on the entry object staying alive.
    // Checking out the same entry again changes nothing.
    if (pEntry)
        m_setCheckedOutToSelf.insert(pEntry->GetID());
    m_bRefreshListRows = true;
    // The full preview refresh is the fallback, used only when MarkStatusWidgetsForRedraw returns
    // false for the selected entry.
    if (pEntry && pEntry == m_pSelectedEntry && m_pHtml && !MarkStatusWidgetsForRedraw(pEntry, true, false))
        RefreshPreview();
    // Done for whichever entry was checked out, not only the selected one. The frame may be
    // missing, hence the test.
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->EnableRestoreMenuItem(true);
}
