// The entry check-out question a document asks before an entry is edited.
#pragma once

class tcNode;
class wxWindow;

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
};
