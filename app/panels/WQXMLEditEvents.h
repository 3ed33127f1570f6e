// The queue of pending XML-editor edits: each change of an editor's text
// becomes one pending edit per node, which the frame's edit-event timer
// applies once it falls due. A pending edit holds what it needs and no
// reference to its editor, so an editor may go while its edit waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class tcDocument;
class tcNode;

// One pending edit, copied into and out of the queue.
struct tsXMLEditEvent
{
    tcDocument* m_pDoc = nullptr;
    // The node whose content the text replaces; null for a plain field.
    tcNode* m_pNode = nullptr;
    tcNode* m_pEntry = nullptr;
    std::wstring m_sText;
    // Line breaks of a single-line field are stored as "%n".
    bool m_bSingleLine = false;
    // First child the text replaces; -1 all.
    int32_t m_nFirstChild = -1;
    // Milliseconds until due; due once below zero.
    int32_t m_nTimeLeft = 0;
    // The document's handle, set by AddEditEvent: an edit whose document,
    // entry or node went is dropped when due, never applied.
    unsigned long long m_nDocHandle = 0;
};

// The process's queue, in the order each node's edit was first queued.
extern std::vector<tsXMLEditEvent> g_aXMLEditEvents;

// Queues the edit due in nDelay ms, or overwrites the pending edit of the
// same node (which keeps its place and starts its countdown again).
void AddEditEvent(const tsXMLEditEvent& edit, int nDelay);
// Lowers the countdowns by nElapsed ms and applies the first edit that
// falls due; the edits behind it wait for the next tick.
void ProcessQueue(std::vector<tsXMLEditEvent>& aQueue, int nElapsed);
// Applies one edit to its document.
void DoEdit(const tsXMLEditEvent& edit);
// One tick of the frame's edit-event timer.
void tProcessEditEvents(int nElapsed);
// Whether edits wait in the queue.
bool tEditEventsPending();
// Drops every pending edit (the document is closing).
void tClearEditEvents(tcDocument* pDoc);
// Applies every pending edit now, in queue order: before a save and before
// the unsaved-changes question, so that nothing typed is lost.
void tApplyAllEditEvents();
// Writes an editor's whole text into its node: the children from
// nFirstChild on (-1: all) become the text parsed once, a "<" that starts
// no markup the schema allows and a ">" outside a tag being characters of
// the text. Where the text is not entry XML the node keeps what it holds,
// the status bar says why, and the result is false.
bool tWriteEditorText(tcDocument* pDoc, tcNode* pNode, const std::wstring& sTyped, int nFirstChild);
// Drops the pending edits of the node and of every node below it; called
// when the node leaves its tree, after which it may be destroyed.
void tDropEditEventsBelow(tcNode* pNode);
