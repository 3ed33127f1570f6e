/*
 * Checks the gate that decides whether a node may be changed, by calling tRequestModify and
 * tRequestModifyInDocument and comparing the answer, the status and what reached the check-out
 * controller. The controller is found through the global map g_CheckoutControllers, keyed by
 * document, so a test steers the gate by registering, replacing or erasing an entry there. The
 * application's document, its IO and the options are global too, which is why the fixture sets
 * them before a test and clears them afterwards. Two later tests go beyond the answer: one follows
 * the keyboard focus through a modal question, the other the message a user gets when refused for
 * missing rights.
 */
#include "io/vkCheckout.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkUser.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "vkExportFixture.h"
#include "vkFakeIO.h"

#include "vkTestSupport.h"
#include "vkLogCapture.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <functional>

using qoptions::tcFakeIO;

namespace
{
// Records what the gate hands on and answers as told.
struct tcFakeController : tcCheckoutController
{
    int nCalls = 0;
    // Holds the flag as the controller received it, which differs from the caller's bSilent when
    // automatic check-out is on.
    bool bSawQuiet = false;
    void* pSawContext = nullptr;
    bool bAnswer = true;
    teChangedStatus eStatus = CHANGEDSTATUS_NONE;

    // Forwards to the overload with a status and drops that status, so both forms are counted in
    // one place. The call is virtual: in a derived controller that overrides just the other
    // overload, it lands there.
    bool RequestModify(tcNode* pNode, bool bQuiet, wxWindow* pParent, void* pContext) override
    {
        teChangedStatus e;
        return RequestModify(pNode, e, bQuiet, pParent, pContext);
    }
    bool RequestModify(tcNode*, teChangedStatus& eChanged, bool bQuiet, wxWindow*, void* pContext) override
    {
        ++nCalls;
        bSawQuiet = bQuiet;
        pSawContext = pContext;
        eChanged = eStatus;
        return bAnswer;
    }
};

class ModifyGate : public ::testing::Test
{
protected:
    // The IO and the application must name the same document as the map key, because the
    // current-document forms find their controller by way of the IO's document.
    void SetUp() override
    {
        io.SetDoc(&f.doc);
        g_App.AppSetDoc(&f.doc);
        g_App.AppSetIO(&io);
        g_CheckoutControllers[&f.doc] = &controller;
    }
    // Also called by hand between the cases of the first test, so it has to leave a state from
    // which SetUp can start again. The map entry and the option are global and would otherwise
    // leak into the next test.
    void TearDown() override
    {
        g_CheckoutControllers.erase(&f.doc);
        g_App.AppSetIO(nullptr);
        g_App.AppDeleteDoc();
        g_Options.m_bAutoCheckout = false;
    }
public:
    // Public because the set-up lambdas of the case table reach these through a ModifyGate
    // reference, and a test class derived from the fixture may not use protected members that way.
    qtest::tcExportFixture f;
    tcFakeIO io;
    tcFakeController controller;
};
}

// The cases fix the order of the questions. A null node is refused even without an IO, while a
// real node without an IO is allowed, so the node is looked at before the IO. Missing rights and
// the XLIFF, TMX and XML types refuse with no controller call, so they come before the controller.
TEST_F(ModifyGate, TheGateAsksInOrderAndHandsTheSilentFlagOn)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    struct tsCase
    {
        const char* sName;
        std::function<void(ModifyGate&)> fnSetUp;
        bool bNullNode;
        bool bSilent;
        bool bWant;
        teChangedStatus eWant;
        int nControllerCalls;
        bool bControllerSawQuiet;
    } aCases[] = {
        {"null node", [](ModifyGate&) {}, true, false, false, CHANGEDSTATUS_NONE, 0, false},
        {"null node without an IO", [](ModifyGate&) { g_App.AppSetIO(nullptr); }, true, false, false,
         CHANGEDSTATUS_NONE, 0, false},
        {"no IO: everything may change", [](ModifyGate&) { g_App.AppSetIO(nullptr); }, false, false, true,
         CHANGEDSTATUS_NONE, 0, false},
        {"301 revoked",
         [](ModifyGate& t) {
             tcUserManager* u = t.f.doc.GetUserManager();
             tcUser* p = u->AddUser(L"anna", L"pw", L"", L"", nullptr);
             u->SetEnabled(true);
             u->ForceLogon(p);
             p->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
             // The controller would report RELOADED if asked, so the expected NONE, together with
             // zero calls, shows that the refusal came earlier.
             t.controller.eStatus = CHANGEDSTATUS_RELOADED;
         },
         false, false, false, CHANGEDSTATUS_NONE, 0, false},
        {"XLIFF", [](ModifyGate& t) { t.f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"XLIFF"); },
         false, false, false, CHANGEDSTATUS_NONE, 0, false},
        {"TMX", [](ModifyGate& t) { t.f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"TMX"); },
         false, false, false, CHANGEDSTATUS_NONE, 0, false},
        {"XML", [](ModifyGate& t) { t.f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"XML"); },
         false, false, false, CHANGEDSTATUS_NONE, 0, false},
        {"no controller: a plain file", [](ModifyGate& t) { g_CheckoutControllers.erase(&t.f.doc); }, false, false,
         true, CHANGEDSTATUS_NONE, 0, false},
        {"the controller decides", [](ModifyGate& t) { t.controller.eStatus = CHANGEDSTATUS_RELOADED; }, false, false,
         true, CHANGEDSTATUS_RELOADED, 1, false},
        {"the controller refuses",
         [](ModifyGate& t) {
             // A refusal still hands its status on: the caller gets false and DELETED. This case
             // also asks silently, and the controller must see that flag.
             t.controller.bAnswer = false;
             t.controller.eStatus = CHANGEDSTATUS_DELETED;
         },
         false, true, false, CHANGEDSTATUS_DELETED, 1, true},
        {"AutoCheckout on makes it silent", [](ModifyGate&) { g_Options.m_bAutoCheckout = true; }, false, false, true,
         CHANGEDSTATUS_NONE, 1, true},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        // The fixture is rebuilt for each case, since the set-up lambdas erase the controller,
        // drop the IO or switch the option on.
        TearDown();
        controller = tcFakeController();
        // User management and the document type live in the document, which SetUp doesn't reset.
        // Left alone, the revoked right of one case would refuse the cases after it.
        f.doc.GetUserManager()->SetEnabled(false);
        f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"");
        SetUp();
        c.fnSetUp(*this);
        tcNode* pNode = c.bNullNode ? nullptr : pApple->GetChild(0);
        // Starts at a value other than NONE, so that an expected NONE proves the gate wrote the
        // status even where it answered without a controller.
        teChangedStatus eStatus = CHANGEDSTATUS_DELETED;
        EXPECT_EQ(c.bWant, tRequestModify(pNode, &eStatus, c.bSilent));
        EXPECT_EQ(c.eWant, eStatus);
        EXPECT_EQ(c.nControllerCalls, controller.nCalls);
        EXPECT_EQ(c.bControllerSawQuiet, controller.bSawQuiet);
        // The form without a status answers the same.
        EXPECT_EQ(c.bWant, tRequestModify(pNode, c.bSilent));
    }
}

TEST_F(ModifyGate, TheExplicitFormsUseTheirOwnDocumentAndPassTheContext)
{
    qtest::tcExportFixture other;
    tcFakeController otherController;
    g_CheckoutControllers[&other.doc] = &otherController;
    int nContext = 0;
    tcNode* pNode = other.Find(other.pSection1, L"apple");
    // The application's current document is still the fixture's, yet the controller of the
    // document passed in must be asked, and the context pointer must arrive unchanged.
    EXPECT_TRUE(tRequestModifyInDocument(&other.doc, &io, pNode, false, nullptr, &nContext));
    EXPECT_EQ(1, otherController.nCalls);
    EXPECT_EQ(&nContext, otherController.pSawContext);
    EXPECT_EQ(0, controller.nCalls);
    // Without a document or without an IO there is nothing to ask, so the answer is yes; a null
    // node is refused. None of the three reaches the controller, whose count stays at 1.
    EXPECT_TRUE(tRequestModifyInDocument(nullptr, &io, pNode, false, nullptr, nullptr));
    EXPECT_TRUE(tRequestModifyInDocument(&other.doc, nullptr, pNode, false, nullptr, nullptr));
    EXPECT_FALSE(tRequestModifyInDocument(&other.doc, &io, nullptr, false, nullptr, nullptr));
    EXPECT_EQ(1, otherController.nCalls);
    // The current-document forms go to the document of the current IO.
    EXPECT_TRUE(tRequestModify(pNode, false));
    EXPECT_EQ(1, controller.nCalls);
    EXPECT_EQ(nullptr, controller.pSawContext);
    // The map holds a plain pointer to a local controller, so the entry has to go before the test
    // returns.
    g_CheckoutControllers.erase(&other.doc);
}

namespace
{
// Asks its question in a modal dialog whose own field takes the keyboard
// until the dialog is answered, as the check-out question does.
struct tcAskingController : tcFakeController
{
    bool bAsked = false;
    bool RequestModify(tcNode*, teChangedStatus& eChanged, bool bQuiet, wxWindow*, void*) override
    {
        ++nCalls;
        eChanged = CHANGEDSTATUS_NONE;
        // A quiet request is answered without a dialog and leaves bAsked false, so the focus test
        // can tell that the question was really shown.
        if (bQuiet)
            return bAnswer;
        wxDialog dialog(nullptr, wxID_ANY, "Check out?");
        auto* pAnswer = new wxTextCtrl(&dialog, wxID_ANY);
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dialog.EndModal(wxID_YES); });
        // Queued so that it runs inside the event loop of ShowModal, when the dialog is up and can
        // take the focus. The timer then closes it after 300 ms. Capturing the locals by reference
        // works because ShowModal doesn't return before EndModal.
        dialog.CallAfter([&]() {
            pAnswer->SetFocus();
            timer.StartOnce(300);
        });
        dialog.ShowModal();
        bAsked = true;
        return bAnswer;
    }
};
}

TEST_F(ModifyGate, TheControlTypedInHasTheKeyboardAgainAfterTheQuestion)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "needs a display";
    tcAskingController asking;
    g_CheckoutControllers[&f.doc] = &asking;
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "Editor", wxPoint(0, 0), wxSize(400, 300));
    auto* pEditor = new wxTextCtrl(pFrame, wxID_ANY);
    pFrame->Show();
    pFrame->Raise();
    pEditor->SetFocus();
    // The editor must really own the focus first, or getting it back afterwards would mean
    // nothing.
    ASSERT_TRUE(qtest::PumpUntil([&] { return wxWindow::FindFocus() == pEditor; }, 5000));
    // The focus has to return after a refusal as well as after a yes.
    for (bool bAnswer : {true, false})
    {
        asking.bAnswer = bAnswer;
        asking.bAsked = false;
        EXPECT_EQ(tRequestModify(f.Find(f.pSection1, L"apple"), false), bAnswer);
        EXPECT_TRUE(asking.bAsked);
        EXPECT_TRUE(qtest::PumpUntil([&] { return wxWindow::FindFocus() == pEditor; }, 5000))
            << "answered " << bAnswer;
    }
    // The asking controller is a local that dies before TearDown runs, so the map goes back to the
    // fixture's controller here.
    g_CheckoutControllers[&f.doc] = &controller;
    pFrame->Destroy();
    qtest::PumpEvents(50);
}

// A user without the right to edit entries types into a termbase: the key
// is refused and the user is told why, once per document, also where
// check-outs are automatic and silent; a script's silent request says
// nothing.
TEST_F(ModifyGate, AKeyRefusedForTheUsersRightsIsSaidOncePerDocument)
{
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    ASSERT_NE(pApple, nullptr);
    tcUserManager* u = f.doc.GetUserManager();
    tcUser* p = u->AddUser(L"anna", L"pw", L"", L"", nullptr);
    u->SetEnabled(true);
    u->ForceLogon(p);
    p->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
    const bool bWas = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(true);
    const std::string sSaid = "You may not change entries of this document (user \"anna\")";
    // Runs before the loud requests on purpose: the message comes once per document, and the check
    // further down shows that a silent request hasn't used it up.
    const std::string sScript = tCaptureLog([&] { EXPECT_FALSE(tRequestModify(pApple, true)); });
    EXPECT_EQ(sScript.find(sSaid), std::string::npos) << sScript;
    g_Options.m_bAutoCheckout = true;
    const std::string sLog = tCaptureLog([&] {
        // Two refusals, one for the entry and one for a node inside it, must share a single
        // message.
        EXPECT_FALSE(tRequestModify(pApple, false));
        EXPECT_FALSE(tRequestModify(pApple->GetChild(0), false));
    });
    // Restored before the checks, because a failing ASSERT leaves the test at once and would leave
    // the global switch on.
    tPromptSetNoUserInteraction(bWas);
    EXPECT_EQ(controller.nCalls, 0);
    const size_t n = sLog.find("MSG:");
    ASSERT_NE(n, std::string::npos) << sLog;
    EXPECT_NE(sLog.find(sSaid, n), std::string::npos) << sLog;
    // Searching from one past the first hit finds a second message, if there is one.
    EXPECT_EQ(sLog.find("MSG:", n + 1), std::string::npos) << "once: " << sLog;
}
