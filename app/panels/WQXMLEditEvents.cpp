/*
 * Carries text typed in an XML editor into the document tree after a short delay. AddEditEvent
 * keeps one pending edit for each node; a timer tick then runs through tProcessEditEvents and
 * ProcessQueue to DoEdit, which marks the entry changed, has tWriteEditorText parse the text into
 * the node and triggers the node events. The queue holds plain pointers, so a removal handler
 * drops the edits of nodes that leave the tree, and tEditTargetLives checks an edit just before it
 * runs. An edit is copied and taken out of the queue before it is applied, because its events may
 * change the queue.
 */
#include "panels/WQXMLEditEvents.h"

#include "panels/WQXMLEditor.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "model/vkNodeSet.h"
#include "model/vkNodeXML.h"
#include "foundation/vkPaths.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkHandleMap.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "scripting/vkInterfaces.h"
#include "services/vkSectionFace.h"
#include "services/vkFrameFace.h"
#include "tree/LemmaTree.h"

#include <wx/app.h>

#include <set>

std::vector<tsXMLEditEvent> g_aXMLEditEvents;

namespace
{
const wchar_t* const kXMLEditErrorText =
    L"The XML edit control encountered an error. We suggest you try select a different entry, then re-select the "
    L"entry you are working on, and try again. Also try 'Help/Check for updates' to make sure you are using the "
    L"latest version of this software.";
const wchar_t* const kXMLEditNodeDeletedText =
    L"Warning: Edit control node deleted from inside edit handler, you may need to reselect the entry or node";

// A pending edit holds a plain node pointer: once its node leaves the tree
// it may be destroyed at any time, so its edit goes with it.
void tXMLEditEventsOnNodeRemoved(tcEvent*, void*, void*, void* p2)
{
    // The removed node is taken from the event's last argument; the cast holds only while
    // Evt_NodePostRemove passes it there. Testing the queue first keeps mass removals cheap when
    // no edit waits.
    if (p2 && !g_aXMLEditEvents.empty())
        tDropEditEventsBelow(static_cast<tcNode*>(p2));
}

// Whether the edit's document, entry and node still live. A document may go
// without closing and an entry's content may be replaced, both without the
// removal of each node: the pointers are only compared with the live
// document's nodes, never followed, until they are found there.
bool tEditTargetLives(const tsXMLEditEvent& edit)
{
    // With no document there is nothing to look up, so the edit passes. If it has a node, DoEdit
    // still stops before writing, since the node's document cannot equal null.
    if (!edit.m_pDoc)
        return true;
    // The document is found by the stored handle and not by its address, which may be given to
    // another object once a document is freed. m_pDoc is not followed before this comparison
    // holds.
    if (tcDocumentManager::DocumentTracker.FindByHandle(edit.m_nDocHandle) != edit.m_pDoc)
    {
        vkLog(L"XMLEditEvents: pending edit of a document that is gone dropped");
        return false;
    }
    if (!edit.m_pNode || !edit.m_pEntry)
        return true;
    bool bEntry = false;
    // An entry counts as living only as a direct child of one of the document's sections. If it is
    // not found, the stack below stays empty, bNode stays false and the edit is dropped.
    for (int i = 0; i < edit.m_pDoc->GetNumSections() && !bEntry; ++i)
        if (tcNode* pSection = edit.m_pDoc->GetSection(i))
            for (tcNode* pChild : pSection->GetChildren())
                if (pChild == edit.m_pEntry)
                {
                    bEntry = true;
                    break;
                }
    bool bNode = false;
    std::vector<tcNode*> aStack;
    if (bEntry)
        aStack.push_back(edit.m_pEntry);
    // Depth-first search from the entry down; the entry itself matches too, so an edit of the
    // entry node passes.
    while (!aStack.empty() && !bNode)
    {
        tcNode* p = aStack.back();
        aStack.pop_back();
        bNode = p == edit.m_pNode;
        for (tcNode* pChild : p->GetChildren())
            if (pChild)
                aStack.push_back(pChild);
    }
    if (!bNode)
        vkLog(L"XMLEditEvents: pending edit of an entry that is gone dropped");
    return bNode;
}

void tListenForRemovedNodes()
{
    // The first AddEditEvent registers the handler, later calls return at once. s_nContext only
    // lends its address as the handler's context, so it must be static.
    static bool s_bListening = false;
    static int s_nContext = 0;
    if (s_bListening)
        return;
    Evt_NodePostRemove.AddHandler(&s_nContext, &tXMLEditEventsOnNodeRemoved);
    s_bListening = true;
}
} // namespace

void tDropEditEventsBelow(tcNode* pNode)
{
    if (!pNode || g_aXMLEditEvents.empty())
        return;
    // The pending nodes are collected first, so that the walk below can stop as soon as all of
    // them are found instead of visiting the rest of a large subtree.
    std::set<tcNode*> setPending;
    for (const tsXMLEditEvent& e : g_aXMLEditEvents)
        if (e.m_pNode)
            setPending.insert(e.m_pNode);
    if (setPending.empty())
        return;
    // Walked downwards, so that only nodes that still exist are touched.
    std::set<tcNode*> setGone;
    std::vector<tcNode*> aStack{pNode};
    while (!aStack.empty() && setGone.size() < setPending.size())
    {
        tcNode* p = aStack.back();
        aStack.pop_back();
        if (setPending.count(p))
            setGone.insert(p);
        for (tcNode* pChild : p->GetChildren())
            if (pChild)
                aStack.push_back(pChild);
    }
    if (setGone.empty())
        return;
    // erase returns the next element, so the iterator moves on only when nothing was erased.
    for (auto it = g_aXMLEditEvents.begin(); it != g_aXMLEditEvents.end();)
    {
        if (it->m_pNode && setGone.count(it->m_pNode))
        {
            vkLog(L"XMLEditEvents: pending edit of a removed node dropped");
            it = g_aXMLEditEvents.erase(it);
        }
        else
            ++it;
    }
}

void AddEditEvent(const tsXMLEditEvent& edit, int nDelay)
{
    tcDebugInfo di("AddEditEvent");
    tListenForRemovedNodes();
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"AddEditEvent:%d,%s", nDelay, edit.m_sText.c_str());
    // Edits with a null node have no key to merge by, so each of them is appended as an edit of
    // its own.
    if (edit.m_pNode)
        for (tsXMLEditEvent& e : g_aXMLEditEvents)
            if (e.m_pNode == edit.m_pNode)
            {
                e = edit;
                // The assignment above also copied the caller's countdown and handle, so both are
                // set again after it. An edit with 40 ms left that is queued again with a delay of
                // 100 waits the full 100.
                e.m_nTimeLeft = nDelay;
                e.m_nDocHandle = edit.m_pDoc ? edit.m_pDoc->GetHandle() : 0;
                if (g_bShowDebugInfo)
                    vkLogVisibleWarning(L"AddEditEvent:REPLACE:%s", edit.m_sText.c_str());
                return;
            }
    g_aXMLEditEvents.push_back(edit);
    g_aXMLEditEvents.back().m_nTimeLeft = nDelay;
    g_aXMLEditEvents.back().m_nDocHandle = edit.m_pDoc ? edit.m_pDoc->GetHandle() : 0;
    // The frame's edit-event timer runs only while edits wait.
    if (tiFrameFace* pFrame = tFrameFace())
        pFrame->UpdateTimers();
}

void ProcessQueue(std::vector<tsXMLEditEvent>& aQueue, int nElapsed)
{
    tcDebugInfo di("ProcessQueue");
    for (size_t i = 0; i < aQueue.size(); ++i)
    {
        // Zero is not yet due: a delay of 100 with ticks of 50 goes to 50, 0 and -50, and the edit
        // runs on the third tick.
        aQueue[i].m_nTimeLeft -= nElapsed;
        if (aQueue[i].m_nTimeLeft >= 0)
            continue;
        // Taken out before it runs: what DoEdit sets off may queue new
        // edits or drop others.
        const tsXMLEditEvent edit = aQueue[i];
        aQueue.erase(aQueue.begin() + static_cast<std::ptrdiff_t>(i));
        // A dropped edit ends the tick just as an applied one does. The loop must not go on after
        // the erase, since DoEdit may have changed the queue under the index i.
        if (!tEditTargetLives(edit))
            return;
        if (g_bShowDebugInfo)
            vkLogVisibleWarning(L"DoEdit:%s", edit.m_sText.c_str());
        DoEdit(edit);
        return;
    }
}

void DoEdit(const tsXMLEditEvent& edit)
{
    tcDebugInfo di("DoEdit");
    tcDebugInfo di2("XETextModTimer");
    tcWindowPaintFreezer freeze(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    tcNode* pNode = edit.m_pNode;
    tcDocument* pDoc = edit.m_pDoc;

    // The tree's scroll row is read before anything changes, as the list update and the node
    // events may move it; -1 means that there was no tree to read.
    tiSectionFace* pSectionWindow = nullptr;
    int nScroll = -1;
    if (pNode)
    {
        tiFrameFace* pFrame = tFrameFace();
        pSectionWindow = pFrame ? pFrame->GetSectionFace(pNode) : nullptr;
        if (pSectionWindow && pSectionWindow->GetTree())
        {
            int x = 0;
            pSectionWindow->GetTree()->GetViewStart(&x, &nScroll);
        }
    }
    if (pNode)
    {
        tcDebugContext context(L"TMT-0");
        if (tcNode* pEntry = tGetNodeEntry(pNode))
        {
            {
                tcDebugContext stage(L"TMT-1");
                if (pEntry->IsKindOfClass(NODE_ENTRY))
                    static_cast<tcEntry*>(pEntry)->SetChanged(true, true);
            }
            {
                tcDebugContext stage(L"TMT-2");
                if (pDoc)
                    pDoc->SetDirty();
                if (pSectionWindow && pEntry->IsKindOfClass(NODE_ENTRY))
                    pSectionWindow->UpdateLemmaListOnEntryChange(static_cast<tcEntry*>(pEntry));
            }
            {
                tcDebugContext stage(L"TMT-3");
                tNodeModified(pDoc, pNode, true, true);
            }
        }
    }

    // The set tells whether the node is still there after calls that may delete it. pNode must not
    // be followed after such a call until NodeInSet has confirmed it.
    tcNodeSet watch;
    watch.AddNode(pNode);
    if (pNode)
    {
        tcDebugContext stage(L"TMT-Parse");
        tcDocument* pInDoc = tGetNodeDoc(pNode);
        if (!pInDoc)
        {
            vkLogVisibleWarning(L"%s", kXMLEditErrorText);
            tSoftAssert(false, __FILE__, __LINE__, "pInDoc!=NULL");
            return;
        }
        if (pInDoc != pDoc)
        {
            vkLogVisibleWarning(L"%s", kXMLEditErrorText);
            tSoftAssert(false, __FILE__, __LINE__, "pInDoc==Edit.m_pDoc");
            return;
        }
        tSoftAssert(g_pXMLEditNodeBeingParsed == nullptr, __FILE__, __LINE__, "g_pXMLEditNodeBeingParsed==NULL");
        // Marks the node for the duration of the write only. The early returns stand before this
        // line, so they cannot leave it set, and the assertion above reports a write started
        // inside another.
        g_pXMLEditNodeBeingParsed = pNode;
        // The result is not needed: refused text leaves the node's content as it was, and the
        // events below are triggered either way.
        tWriteEditorText(pDoc, pNode, edit.m_sText, edit.m_nFirstChild);
        g_pXMLEditNodeBeingParsed = nullptr;
        if (!watch.NodeInSet(pNode))
        {
            vkLogVisibleWarning(L"%s", kXMLEditNodeDeletedText);
            return;
        }
    }
    {
        // The editor keeps the text as the user typed it.
        tcDebugContext stage(L"TMT-Display");
    }
    if (pNode)
    {
        // The node is reported first, then its first child if that is a text node. The handlers
        // may delete the node, hence the test between the two.
        Evt_NodeModified.Trigger(pNode, pNode);
        if (watch.NodeInSet(pNode) && pNode->GetNumChildren() > 0)
        {
            tcNode* pFirst = pNode->GetChild(0);
            if (pFirst && pFirst->IsClass(NODE_TEXTNODE))
                Evt_NodeModified.Trigger(pFirst, pFirst);
        }
        tiFrameFace* pFrame = tFrameFace();
        if (tiSectionFace* pSelected = pFrame ? pFrame->GetSelectedSectionFace() : nullptr)
            if (watch.NodeInSet(pNode))
                pSelected->SoftHighlightNode(pNode, true);
    }
    if (pSectionWindow && nScroll != -1 && pSectionWindow->GetTree())
    {
        tiFrameFace* pFrame = tFrameFace();
        // The node events may have closed the window.
        if (pFrame && pFrame->GetSectionFace(pNode) == pSectionWindow && watch.NodeInSet(pNode))
        {
            // A horizontal position of -1 leaves that direction alone; only the row is put back.
            pSectionWindow->GetTree()->Scroll(-1, nScroll);
            pSectionWindow->GetTree()->Refresh();
        }
    }
    if (pNode && !watch.NodeInSet(pNode))
        vkLogVisibleWarning(L"%s", kXMLEditNodeDeletedText);
}

bool tWriteEditorText(tcDocument* pDoc, tcNode* pNode, const std::wstring& sTyped, int nFirstChild)
{
    // Line breaks and carriage returns go back as they came, never as
    // markup; a "<" is text unless it starts markup the schema allows.
    const wxString sText(tTypedTextAsXML(pDoc, sTyped));
    // Said each time in the status bar (a tag being typed is not yet one),
    // and taken back there once the text reads again.
    static bool s_bSaid = false;
    std::wstring sError;
    if (tParseXMLWhole(pNode, sText, pDoc, nFirstChild, &sError))
    {
        // The status bar is emptied only if this function filled it last, so that messages from
        // elsewhere are not wiped at each successful write.
        if (s_bSaid)
            tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {std::wstring()});
        s_bSaid = false;
        return true;
    }
    const std::wstring sSay = L"Not entry XML (" + sError + L"): the entry keeps its last good content.";
    vkLog(L"XMLEditEvents: %ls", sSay.c_str());
    tcInterfaceRegistry::ICallMethodInNamedInterface("frame", "SetStatusText", {sSay});
    s_bSaid = true;
    return false;
}

void tProcessEditEvents(int nElapsed)
{
    tcDebugInfo di("tProcessEditEvents");
    if (!g_aXMLEditEvents.empty())
        ProcessQueue(g_aXMLEditEvents, nElapsed);
}

bool tEditEventsPending() { return !g_aXMLEditEvents.empty(); }

// The argument is not used: the whole queue goes, whichever document an edit belongs to.
void tClearEditEvents(tcDocument*)
{
    tcDebugInfo di("tClearEditEvents");
    g_aXMLEditEvents.clear();
}

void tApplyAllEditEvents()
{
    // Countdowns are ignored and edits are taken from the front. If the bound is reached, what is
    // left stays queued for the timer.
    tcDebugInfo di("tApplyAllEditEvents");
    // Bounded: the node events of an edit may queue further edits.
    for (int n = 0; n < 10000 && !g_aXMLEditEvents.empty(); ++n)
    {
        const tsXMLEditEvent edit = g_aXMLEditEvents.front();
        g_aXMLEditEvents.erase(g_aXMLEditEvents.begin());
        if (tEditTargetLives(edit))
            DoEdit(edit);
    }
}
