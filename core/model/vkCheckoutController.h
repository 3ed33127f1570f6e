// The entry check-out question a document asks before an entry is edited.
// The IO layer answers it (io/vkCheckout.h); the program installs a
// controller in each document it opens.
#pragma once

class tcNode;
class wxWindow;

// What a check-out request found out about the stored entry.
enum teChangedStatus
{
    CHANGEDSTATUS_NONE = 0,
    // The entry no longer exists (another user deleted it).
    CHANGEDSTATUS_DELETED = 1,
    // The store reloaded the entry while checking it out.
    CHANGEDSTATUS_RELOADED = 2
};

// tcCheckoutController decides for one document whether an entry may be
// changed now; a controller for a multi-user store may check the entry out
// first. The program creates one per document and stores it there; the
// document does not own it.
class tcCheckoutController
{
public:
    virtual ~tcCheckoutController() = default;

    // True when the node may be edited now. bQuiet asks for no questions;
    // pParent is the parent of any message box; pContext goes unchanged to
    // the controller's event handlers.
    virtual bool RequestModify(tcNode* pNode, bool bQuiet, wxWindow* pParent, void* pContext) = 0;
    // The same; eChanged receives what the store reported about the entry.
    // A controller without a store to report on answers as the first form,
    // with nothing changed.
    virtual bool RequestModify(tcNode* pNode, teChangedStatus& eChanged, bool bQuiet, wxWindow* pParent,
                               void* pContext)
    {
        eChanged = CHANGEDSTATUS_NONE;
        return RequestModify(pNode, bQuiet, pParent, pContext);
    }
    // True when an edit of the node now would first ask the user to check
    // its entry out, so that a field can ask before the first key, not
    // while keys are being typed.
    virtual bool WouldAsk(tcNode*) { return false; }
};

// Checks an entry out of the current data source when that source is a
// shared store, before a change that no check-out question covers. The IO
// layer fills it when the library starts (io/vkCheckout.h); while it is
// empty nothing is checked out.
void tSetSharedSourceCheckout(void (*pfnCheckout)(tcNode* pEntry));
void tCheckoutFromSharedSource(tcNode* pEntry);
