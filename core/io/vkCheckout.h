// The entry check-out question a document asks before an entry is edited,
// and the controller that answers it through the document's IO object.
#pragma once

#include "io/vkIO.h"

#include <map>

class tcDocument;
class tcEvent;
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
    // The same; eChanged receives what the store reported about the entry.
    // A controller without a store to report on answers as the first form,
    // with nothing changed.
    virtual bool RequestModify(tcNode* pNode, teChangedStatus& eChanged, bool bQuiet, wxWindow* pParent,
                               void* pContext)
    {
        eChanged = CHANGEDSTATUS_NONE;
        return RequestModify(pNode, bQuiet, pParent, pContext);
    }
};

// tcCheckoutControllerIO asks the document's IO object. For IO types without
// IOFLAG_NETWORK every edit is allowed; otherwise the entry is checked out to
// the current user first, after asking unless silent. A node inside an entry
// is decided for its entry.
//
// Its two events (p1 the caller's context, p2 the entry):
//   entry-will-change  before the first change of an entry not yet marked
//                      changed, and after every newly granted check-out;
//   entry-checked-out  when a check-out was newly granted (before the
//                      other).
class tcCheckoutControllerIO : public tcCheckoutController
{
public:
    // Automatic check-out off; the IO may be null until a source is open.
    tcCheckoutControllerIO(tcDocument* pDoc, tcIO* pIO);
    ~tcCheckoutControllerIO() override;

    bool RequestModify(tcNode* pNode, bool bQuiet, wxWindow* pParent, void* pContext) override;
    bool RequestModify(tcNode* pNode, teChangedStatus& eChanged, bool bQuiet, wxWindow* pParent,
                       void* pContext) override;

    tcDocument* GetDoc() const { return m_pDoc; }
    tcIO* GetIO() const { return m_pIO; }
    void SetIO(tcIO* pIO) { m_pIO = pIO; }
    // When on, the controller never asks and never shows a message.
    bool GetAutoCheckout() const { return m_bAutoCheckout; }
    void SetAutoCheckout(bool bAuto) { m_bAutoCheckout = bAuto; }

    tcEvent* GetEvtEntryWillChange() const { return m_pEvtEntryWillChange; }
    tcEvent* GetEvtEntryCheckedOut() const { return m_pEvtEntryCheckedOut; }

    tcCheckoutControllerIO(const tcCheckoutControllerIO&) = delete;
    tcCheckoutControllerIO& operator=(const tcCheckoutControllerIO&) = delete;

private:
    tcDocument* m_pDoc;
    tcIO* m_pIO;
    bool m_bAutoCheckout = false;
    tcEvent* m_pEvtEntryWillChange;
    tcEvent* m_pEvtEntryCheckedOut;
};

// The controller of every document; the creator adds and removes entries,
// the map owns nothing.
typedef std::map<tcDocument*, tcCheckoutController*> tcCheckoutControllerMap;
extern tcCheckoutControllerMap g_CheckoutControllers;
