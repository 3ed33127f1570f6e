// The modification gate: every change the program makes to a node asks
// here first. It joins three decisions: is there a document, may the
// checking user edit entries, and does the document's check-out controller
// let the node's entry be changed now (which may check it out). A false
// answer means: leave the node alone. Main thread; of its own it only tells
// the user, once, that a TMX, XLIFF or XML document is read-only.
#pragma once

#include "io/vkIO.h"

#include <string>

class tcDocument;
class tcNode;
class wxWindow;

// The gate for the current document and IO; the status is discarded.
// bSilent: check out without asking and without error boxes.
bool tRequestModify(tcNode* pNode, bool bSilent, wxWindow* pParent = nullptr);
// True when tRequestModify of the node in the current document would ask
// the user to check its entry out first.
bool tEditWouldAsk(tcNode* pNode);
// True while a check-out question waits for the user's answer: a second
// request that would ask (a click's, run from the question's own event
// loop) is refused quietly instead of asking again.
bool tCheckoutQuestionIsUp();
// What the status bar says when the user declined the check-out.
extern const wchar_t* const g_sCheckoutDeclinedText;
// After Yes to a check-out that read a newer stored version of the entry,
// the caller that showed it again names the field that was typed in (as
// the rebuilt page has it, its caret placed in the new text): the keys
// typed while the question was up go there after the current event.
// Unnamed, they are dropped, as the status bar says.
void tCheckoutReloadedField(wxWindow* pField);
// The same, handing back what the controller reported about the entry (0
// for every refusal before the controller is asked).
bool tRequestModify(tcNode* pNode, teChangedStatus* pStatus, bool bSilent = false, wxWindow* pParent = nullptr);
// The gate for an explicit document and IO; pContext goes unchanged to the
// controller's check-out events.
bool tRequestModifyInDocument(tcDocument* pDoc, tcIO* pIO, tcNode* pNode, bool bSilent, wxWindow* pParent,
                              void* pContext);
bool tRequestModifyInDocument(tcDocument* pDoc, tcIO* pIO, tcNode* pNode, teChangedStatus* pStatus, bool bSilent,
                              wxWindow* pParent, void* pContext);

// What the user is told about a document that may not be edited for its type.
std::wstring tReadOnlyDocumentText(tcDocument* pDoc);
// How the units of such a document reach a termbase, added to the box.
std::wstring tReadOnlyDocumentRoute();
// Tells the user that a TMX, XLIFF or XML document is read-only; other
// documents are left alone. With bBox a message box after the current event,
// once per opened document; without, the frame's status bar, every time.
void tTellDocumentReadOnly(tcDocument* pDoc, bool bBox = true);
