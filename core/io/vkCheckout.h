// The controller that answers a document's check-out question
// (model/vkCheckoutController.h) through the document's IO object.
#pragma once

#include "io/vkIO.h"
#include "model/vkCheckoutController.h"

#include <map>
#include <string>

class tcDocument;
class tcEvent;
class tcNode;
class wxWindow;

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
    bool WouldAsk(tcNode* pNode) override;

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

// The check-out question (Yes or No) as the program asks it: its own window
// keeps the keys typed meanwhile. Null, or with a scripted answerer or no
// user, the prompt layer's Yes/No box asks; answers wxYES or wxNO.
using tfCheckoutQuestion = int (*)(const std::wstring& sText, const std::wstring& sTitle);
void tSetCheckoutQuestion(tfCheckoutQuestion pfnQuestion);

// Fills the model's shared-source check-out (model/vkCheckoutController.h)
// with a check-out through the current IO object when its kind is a network
// store; the library's start-up calls it.
void tInstallSharedSourceCheckout();
