// Editing through the attribute page of a real section window: typed keys
// reach the entry, and every edit path leaves the entry alone when the
// check-out controller refuses.
#include "../../support/vkSectionFixture.h"
#include "vkDisplayInputLock.h"
#include "vkPanelFakes.h"

#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditor.h"
#include "options/vkDlgOverlay.h"
#include "options/vkFieldEditControl.h"

#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "model/vkAttrList.h"
#include "model/vkEvent.h"
#include "model/vkUser.h"
#include "services/vkEntryHelpers.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/html/htmlwin.h>
#include <wx/notebook.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>

namespace
{
// The text of the shown preview page as the view itself holds it.
std::string ShownPreviewText(CSection* p)
{
    // An empty string stands for no view, so a caller polling through WaitForPreview keeps waiting
    // and then reports a timeout instead of crashing.
    if (!p->m_pHtml)
        return std::string();
    // A view that runs scripts is asked for its own body text. The conditional in the script
    // covers a page whose body does not exist yet, which reads as empty text.
    if (p->m_pHtml->SupportsScripts())
        return p->m_pHtml->RunScriptWithResult("document.body ? document.body.innerText : ''");
    // Without script support the view's window is expected to be a wxHtmlWindow. If the cast fails
    // the result is empty, the same answer as for a missing view.
    auto* pView = dynamic_cast<wxHtmlWindow*>(p->m_pHtml->GetWindow());
    return pView ? pView->ToText().ToStdString(wxConvUTF8) : std::string();
}

// The page is rebuilt at idle: pending events, then idle, as the program's
// loop runs them.
bool WaitForPreview(CSection* p, const std::function<bool(const std::string&)>& fDone, int nMs = 20000)
{
    wxStopWatch watch;
    // The condition is tested before the clock, so a page that already matches returns true
    // without pumping events. False comes back only once more than nMs milliseconds have passed
    // without a match.
    while (!fDone(ShownPreviewText(p)))
    {
        if (watch.Time() > nMs)
            return false;
        qtest::PumpEvents(20);
        wxTheApp->ProcessIdle();
    }
    return true;
}

class EditSection : public tcSectionTest
{
protected:
    // Opens the section window and selects "apple" by writing the selection members directly, then
    // rebuilds the attribute page to match them. The document must be handed to the application
    // before the window is made. The caller gets a window whose document and entry both count as
    // unchanged.
    CSection* Open()
    {
        qtest::tcExportFixture& f = Doc();
        g_App.AppSetDoc(&f.doc);
        OpenFrame(std::string(), wxSize(1200, 800));
        CSection* p = OpenSection(&f.doc, f.pSection1, wxSize(1100, 700));
        qtest::PumpEvents(50);
        // The window opens on page 1 of the notebook. The fields these tests edit belong to page
        // 0, so that page is brought to the front before it is filled.
        p->m_pNotebook->SetSelection(0);
        pApple = f.Find(f.pSection1, L"apple");
        p->m_pSelectedEntry = pApple;
        p->m_pSelectedNode = pApple;
        p->RebuildAttributes(false);
        qtest::PumpEvents(50);
        // Setup may leave change marks behind. Clearing both the document's and the entry's flag
        // makes a later IsDirty or HasChanged speak about the edit under test.
        f.doc.ClearDirty();
        pApple->SetChanged(false, false);
        return p;
    }
    // Takes things down from the outside in: the overlay dialog, the section windows, then the
    // controller entry, the IO and the document the windows were showing. The base class goes
    // last, because the fixture document is still needed for the map key.
    void TearDown() override
    {
        if (g_pDlgOverlay)
        {
            g_pDlgOverlay->Destroy();
            g_pDlgOverlay = nullptr;
        }
        CloseSections();
        // The fixture is tested through its pointer and may be null when a test never asked for a
        // document. Erasing a key that a test has already removed does nothing.
        if (m_pFixture)
            g_CheckoutControllers.erase(&m_pFixture->doc);
        g_App.AppSetIO(nullptr);
        g_App.AppDeleteDoc();
        // This switch is global, so a test that turned it on would otherwise change the preview
        // mode of the next one.
        g_bSmartPreview = false;
        tcSectionTest::TearDown();
    }
    void ExpectEveryPathRefused(CSection* p, tcFakeCheckout* pCheckout);
    void ExpectTypedKeyReachesEntryAndPreview(bool bWebView, bool bSmart = false);
    // Null until Open finds the entry in the fixture document. It is a borrowed pointer and is not
    // deleted here.
    tcEntry* pApple = nullptr;
};
} // namespace

// Types 's' after "apple" into the headword field with a real key press and
// checks the node, the flags and the shown preview page.
void EditSection::ExpectTypedKeyReachesEntryAndPreview(bool bWebView, bool bSmart)
{
    // The provider has to be chosen before Open, because the preview view is made along with the
    // window. Here 2 yields a view that runs scripts and 0 the plain one, which the
    // SupportsScripts assertion below confirms.
    g_nHTMLProvider = bWebView ? 2 : 0;
    CSection* p = Open();
    // The window reads the switch from the settings when it is made.
    g_bSmartPreview = bSmart;
    CTextCtrl* pField = p->m_pAttributes1->m_aControls[1].pText;
    ASSERT_NE(nullptr, pField);
    ASSERT_EQ(L"apple", pField->GetValue());
    ASSERT_NE(nullptr, p->m_pHtml);
    ASSERT_EQ(bWebView, p->m_pHtml->SupportsScripts());
    // The page before the edit is shown, so that the text found later is
    // the edit's and not a page still loading.
    EXPECT_TRUE(WaitForPreview(p, [](const std::string& s) { return s.find("round fruit") != std::string::npos; }))
        << ShownPreviewText(p);
    // The old page must not contain the new word already, or the wait after the key press would
    // succeed without any update.
    EXPECT_EQ(std::string::npos, ShownPreviewText(p).find("apples"));
    // A rebuild still asked for by the window's opening is done first.
    qtest::PumpUntil([&] {
        wxTheApp->ProcessIdle();
        return !p->m_bRefreshPreview;
    });
    EXPECT_TRUE(WaitForPreview(p, [](const std::string& s) { return s.find("round fruit") != std::string::npos; }));
    // The baseline is taken after the pending rebuild has finished. A rebuild left over from
    // opening would otherwise raise the count later and look like one caused by the key.
    const int nBuildsBefore = SeamCount("CreatePreviewHtml", -1, p);
    // Stays held until the function returns, so it covers the real mouse movement and key press as
    // well as the checks after them.
    tcDisplayInputLock lock;
    pField->SetFocus();
    // With the caret behind the last letter the typed 's' gives "apples". At the start of the
    // field it would give "sapple".
    pField->SetInsertionPointEnd();
    wxUIActionSimulator sim;
    sim.MouseMove(pField->GetScreenRect().GetPosition() + wxPoint(10, 5));
    qtest::PumpEvents(30);
    sim.Char('s');
    // The simulated key travels through the display and arrives some time after Char returns. The
    // expectation that follows reports the failure if the wait ends without it.
    qtest::PumpUntil([&] { return pField->GetValue() == L"apples"; });
    EXPECT_EQ(L"apples", pField->GetValue());
    EXPECT_STREQ(L"apples", pApple->GetAttributeSByID(1));
    EXPECT_TRUE(Doc().doc.IsDirty());
    EXPECT_TRUE(pApple->HasChanged());
    // The page is rebuilt at idle; read back from the view itself.
    EXPECT_TRUE(WaitForPreview(p, [](const std::string& s) { return s.find("apples") != std::string::npos; }))
        << ShownPreviewText(p);
    const std::string sShown = ShownPreviewText(p);
    EXPECT_NE(std::string::npos, sShown.find("round fruit")) << sShown;
    // Smart preview in the web view redraws the entry in place.
    if (bSmart && bWebView)
    {
        // An unchanged count together with the new text shown above means the page was updated
        // without being built again. The plain view is not held to this, even with the switch on.
        EXPECT_EQ(nBuildsBefore, SeamCount("CreatePreviewHtml", -1, p));
    }
}

TEST_F(EditSection, ATypedCharacterChangesTheEntryAndDirtiesTheDocument)
{
    ExpectTypedKeyReachesEntryAndPreview(false);
}

TEST_F(EditSection, ATypedCharacterShowsInTheWebViewPreview) { ExpectTypedKeyReachesEntryAndPreview(true); }

TEST_F(EditSection, ATypedCharacterShowsInTheSmartWebViewPreviewWithoutAPageRebuild)
{
    ExpectTypedKeyReachesEntryAndPreview(true, true);
}

TEST_F(EditSection, ATypedCharacterShowsInThePlainViewWithSmartPreviewOn)
{
    ExpectTypedKeyReachesEntryAndPreview(false, true);
}

TEST_F(EditSection, ValuesTypedIntoAnIntegerFieldAreReadAsTheirLeadingNumber)
{
    // Control 2 writes to attribute 6. SetValue sends a text event, so the entry is updated as if
    // the user had typed: "12x" is stored as 12, "x" and an empty field as 0, and "-3" keeps its
    // sign.
    CSection* p = Open();
    CTextCtrl* pHom = p->m_pAttributes1->m_aControls[2].pText;
    ASSERT_NE(nullptr, pHom);
    const struct
    {
        const wchar_t* sTyped;
        int nStored;
    } aCases[] = {{L"12", 12}, {L"12x", 12}, {L"", 0}, {L"x", 0}, {L"-3", -3}};
    for (const auto& c : aCases)
    {
        pHom->SetValue(c.sTyped);
        EXPECT_EQ(c.nStored, pApple->GetAttributeIByID(6)) << c.sTyped;
    }
}

// Every edit path against a gate that refuses: the document stays as it
// was, clean, without an entry-changed event, and the controls show the
// stored values. pCheckout, when given, must have been asked each time.
void EditSection::ExpectEveryPathRefused(CSection* p, tcFakeCheckout* pCheckout)
{
    qtest::tcExportFixture& f = Doc();
    // The refusal messages are logged instead of shown.
    const bool bOldNoUser = tPromptNoUserInteraction();
    tPromptSetNoUserInteraction(true);
    CAttributes1* p1 = p->m_pAttributes1;
    CTextCtrl* pLemma = p1->m_aControls[1].pText;
    wxChoice* pPOS = p1->m_aControls[4].pChoice;
    ASSERT_NE(nullptr, pLemma);
    ASSERT_NE(nullptr, pPOS);
    const int nPOS = pPOS->GetSelection();
    // The counter's address also serves as the key under which the handler is registered, so the
    // same address has to be used to remove it at the end.
    Evt_EntryChanged.AddHandler(&g_nEntryChanged, &tCountEntryChanged);
    g_nEntryChanged = 0;

    // One of the cases passes this object's address to the callback, so it has to outlive the
    // loop.
    tsOnTextChangeData placeholder;
    placeholder.Set(L"POS", pApple, pApple, f.pSenseElement, f.pPOS);

    // The cases run one after another on the same window with no reset in between. A path that
    // lets a change through can therefore make the cases after it fail too; the first path named
    // in the output is the one to look at.
    const struct
    {
        const char* sPath;
        std::function<void()> fnEdit;
    } aCases[] = {
        {"posted text event without a key",
         [&]
         {
             // ChangeValue alters the text without sending an event, so the event built here is
             // the only one the handler sees. With no key press before it, the refusal must come
             // from the text handler, which then has to put "apple" back.
             pLemma->ChangeValue(L"pasted");
             wxCommandEvent e(wxEVT_TEXT, pLemma->GetId());
             e.SetEventObject(pLemma);
             pLemma->GetEventHandler()->ProcessEvent(e);
         }},
        {"overlay editor", [&] { pLemma->SetValueFromOverlay(L"from overlay"); }},
        {"list choice",
         [&]
         {
             // Setting the selection from code sends no event, so the choice is announced by hand.
             // The control already shows the last item at that moment, and the handler has to
             // return it to the earlier selection.
             pPOS->SetSelection(pPOS->GetCount() - 1);
             wxCommandEvent e(wxEVT_CHOICE, pPOS->GetId());
             e.SetEventObject(pPOS);
             e.SetInt(pPOS->GetSelection());
             pPOS->GetEventHandler()->ProcessEvent(e);
         }},
        {"incomplete box",
         [&]
         {
             wxCheckBox* pBox = p1->m_pIncompleteCheckBox;
             // The box is flipped before its event is sent, as a real click would do. A refusal
             // therefore has to flip it back as well as leave the entry alone.
             pBox->SetValue(!pBox->GetValue());
             wxCommandEvent e(wxEVT_CHECKBOX, pBox->GetId());
             e.SetEventObject(pBox);
             e.SetInt(pBox->GetValue() ? 1 : 0);
             pBox->GetEventHandler()->ProcessEvent(e);
         }},
        {"incomplete toggle command", [&] { p->LemmaToggleIncomplete(); }},
        {"list placeholder", [&] { tPROC_UI_CONTROL_CALLBACK_NewListElem(&placeholder, 3, 1, std::wstring()); }},
        {"multi-list item", [&] { p->DoEdit_SetMultiListItem(pApple, pApple, f.pPOS, 1, true); }},
        {"typed key (gate)", [&] { EXPECT_FALSE(pLemma->AskOverlayCallback(pLemma)); }},
        {"markup command",
         [&]
         {
             // Markup commands act on the field with the focus, so the focus must have arrived
             // before DoBold is called.
             pLemma->SetFocus();
             qtest::PumpEvents(10);
             p->DoBold();
         }},
    };
    const unsigned nChildren = pApple->GetNumChildren();
    const bool bIncomplete = p1->m_pIncompleteCheckBox->GetValue();
    for (const auto& c : aCases)
    {
        // The number of calls is compared for each path on its own. Asking for "more than before"
        // rather than "one more" allows a path to consult the controller several times.
        const int nAsked = pCheckout ? pCheckout->nCalls : 0;
        c.fnEdit();
        qtest::PumpEvents(10);
        if (pCheckout)
        {
            EXPECT_GT(pCheckout->nCalls, nAsked) << c.sPath;
        }
        EXPECT_STREQ(L"apple", pApple->GetAttributeSByID(1)) << c.sPath;
        EXPECT_EQ(L"apple", pLemma->GetValue()) << c.sPath;
        EXPECT_EQ(nPOS, pPOS->GetSelection()) << c.sPath;
        EXPECT_EQ(bIncomplete, p1->m_pIncompleteCheckBox->GetValue()) << c.sPath;
        // Attribute 8 holds the incomplete mark, with 0 meaning not set. The box and the stored
        // value are checked separately, since either could change without the other.
        EXPECT_EQ(0, pApple->GetAttributeIByID(8)) << c.sPath;
        EXPECT_EQ(nChildren, pApple->GetNumChildren()) << c.sPath;
        EXPECT_FALSE(f.doc.IsDirty()) << c.sPath;
        EXPECT_FALSE(pApple->HasChanged()) << c.sPath;
        EXPECT_EQ(0, g_nEntryChanged) << c.sPath;
    }
    Evt_EntryChanged.RemoveHandler(&g_nEntryChanged);
    tPromptSetNoUserInteraction(bOldNoUser);
}

TEST_F(EditSection, EveryEditPathLeavesTheEntryAloneWhenTheCheckOutIsRefused)
{
    CSection* p = Open();
    qtest::tcExportFixture& f = Doc();
    // The fake IO and controller are locals registered by address after the window is open. They
    // are unregistered again at the end of the test, before they go out of scope.
    tcFakePanelIO io;
    io.SetDoc(&f.doc);
    tcFakeCheckout checkout;
    checkout.bAnswer = false;
    g_App.AppSetIO(&io);
    g_CheckoutControllers[&f.doc] = &checkout;
    ExpectEveryPathRefused(p, &checkout);
    g_CheckoutControllers.erase(&f.doc);
    g_App.AppSetIO(nullptr);
}

TEST_F(EditSection, EveryEditPathLeavesTheEntryAloneForAUserWithoutTheEditRight)
{
    CSection* p = Open();
    qtest::tcExportFixture& f = Doc();
    tcUserManager* pUsers = f.doc.GetUserManager();
    if (!pUsers)
        GTEST_SKIP() << "the fixture document has no user manager";
    tcFakePanelIO io;
    io.SetDoc(&f.doc);
    tcFakeCheckout checkout;
    // The controller would agree here, so a refusal can only come from the missing edit right.
    checkout.bAnswer = true;
    g_App.AppSetIO(&io);
    g_CheckoutControllers[&f.doc] = &checkout;
    tcUser* pAnna = pUsers->AddUser(L"anna", L"pw", L"Anna", L"", nullptr);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pAnna);
    // The right is withdrawn after the logon, while the window is already open. The edit paths
    // therefore have to look at the current privileges and not at what held when the page was
    // built.
    pAnna->RemovePrivilege(PRIVILEGE_EDIT_ENTRIES);
    ExpectEveryPathRefused(p, nullptr);
    // Refused before the check-out is asked.
    EXPECT_EQ(0, checkout.nCalls);
    pUsers->SetEnabled(false);
    g_CheckoutControllers.erase(&f.doc);
    g_App.AppSetIO(nullptr);
}

TEST_F(EditSection, LoggingOffDisablesTheNewEntryButtonAtOnce)
{
    CSection* p = Open();
    qtest::tcExportFixture& f = Doc();
    tcUserManager* pUsers = f.doc.GetUserManager();
    if (!pUsers)
        GTEST_SKIP() << "the fixture document has no user manager";
    tcUser* pAnna = pUsers->AddUser(L"anna", L"pw", L"Anna", L"", nullptr);
    pUsers->SetEnabled(true);
    pUsers->ForceLogon(pAnna);
    // After the logon the window is told of the change explicitly. No such call follows Logoff
    // below, so the logoff itself has to reach the window and disable both controls.
    p->OnPrivilegesChanged();
    wxWindow* pNew = p->FindWindow(ID_SECTION_ENTRY_NEW);
    ASSERT_NE(nullptr, pNew);
    EXPECT_TRUE(pNew->IsEnabled());
    EXPECT_TRUE(p->m_pAttributes1->m_pIncompleteCheckBox->IsEnabled());
    pUsers->Logoff(true);
    EXPECT_FALSE(pNew->IsEnabled());
    EXPECT_FALSE(p->m_pAttributes1->m_pIncompleteCheckBox->IsEnabled());
    pUsers->SetEnabled(false);
}

TEST_F(EditSection, TogglingIncompleteTwiceRestoresTheEntryAndTheBoxFollows)
{
    CSection* p = Open();
    wxCheckBox* pBox = p->m_pAttributes1->m_pIncompleteCheckBox;
    ASSERT_NE(nullptr, pBox);
    // The starting value is remembered rather than assumed. Two toggles must lead back to it, with
    // the box following each time, yet the document stays dirty because changes were made on the
    // way.
    const int nFirst = pApple->GetAttributeIByID(8);
    p->LemmaToggleIncomplete();
    EXPECT_NE(nFirst, pApple->GetAttributeIByID(8));
    EXPECT_EQ(pApple->GetAttributeIByID(8) != 0, pBox->GetValue());
    p->LemmaToggleIncomplete();
    EXPECT_EQ(nFirst, pApple->GetAttributeIByID(8));
    EXPECT_EQ(nFirst != 0, pBox->GetValue());
    EXPECT_TRUE(Doc().doc.IsDirty());
}

TEST_F(EditSection, MarkupCommandsWorkOnTheFocusedFieldOnly)
{
    CSection* p = Open();
    CTextCtrl* pLemma = p->m_pAttributes1->m_aControls[1].pText;
    ASSERT_NE(nullptr, pLemma);
    pLemma->SetFocus();
    qtest::PumpEvents(20);
    // Without the focus the commands would have no field to work on, so the test is skipped rather
    // than failed.
    if (wxWindow::FindFocus() != pLemma)
        GTEST_SKIP() << "the display gives no keyboard focus";
    // Selecting the five letters and applying bold puts a code on each side, giving "%bapple%b"
    // with 5 + 2 + 2 = 9 characters. Selecting those 9 and applying bold again removes both codes.
    pLemma->SetSelection(0, 5);
    p->DoBold();
    EXPECT_EQ(L"%bapple%b", pLemma->GetValue());
    EXPECT_STREQ(L"%bapple%b", pApple->GetAttributeSByID(1));
    pLemma->SetSelection(0, 9);
    p->DoBold();
    EXPECT_EQ(L"apple", pLemma->GetValue());
    // With no selection a single code is inserted at the caret. The caret ends up behind it, so
    // underline adds "%u" after "%i" and not before it.
    pLemma->SetInsertionPointEnd();
    p->DoItalics();
    EXPECT_EQ(L"apple%i", pLemma->GetValue());
    p->DoUnderline();
    EXPECT_EQ(L"apple%i%u", pLemma->GetValue());
}

TEST_F(EditSection, ChoosingTheSameItemDoesNothingAndDashStoresNoItem)
{
    CSection* p = Open();
    qtest::tcExportFixture& f = Doc();
    wxChoice* pPOS = p->m_pAttributes1->m_aControls[4].pChoice;
    ASSERT_NE(nullptr, pPOS);
    auto choose = [&](int k)
    {
        pPOS->SetSelection(k);
        wxCommandEvent e(wxEVT_CHOICE, pPOS->GetId());
        e.SetEventObject(pPOS);
        e.SetInt(k);
        pPOS->GetEventHandler()->ProcessEvent(e);
    };
    // Choosing the current item again must not count as an edit. Position 0 is the dash and stores
    // ID 0, so list items are shifted by one: position 1 stores the ID of item 0.
    const int nNow = pPOS->GetSelection();
    choose(nNow);
    EXPECT_FALSE(f.doc.IsDirty());
    choose(0);
    EXPECT_EQ(0u, pApple->GetAttributeListID(f.pPOS));
    EXPECT_TRUE(f.doc.IsDirty());
    choose(1);
    EXPECT_EQ(f.pPOS->GetList()->GetItemID(0), pApple->GetAttributeListID(f.pPOS));
}

TEST_F(EditSection, TheSelectedTermOfATermbaseWithoutIndexIsEmpty)
{
    CSection* p = Open();
    EXPECT_EQ(L"apple", p->GetSelectedEntryTerm());
    // A term document takes its term from the index attribute. With that pointer null there is
    // nothing to read, and the answer is empty even though "apple" is still selected.
    p->m_bTermDocument = true;
    tcAttribute* pOld = g_pIndexByAttribute;
    g_pIndexByAttribute = nullptr;
    EXPECT_EQ(L"", p->GetSelectedEntryTerm());
    // The attribute pointer is global and is put back for later tests. The last check then clears
    // the selection in an ordinary document, which must give an empty term too.
    g_pIndexByAttribute = pOld;
    p->m_bTermDocument = false;
    p->m_pSelectedEntry = nullptr;
    EXPECT_EQ(L"", p->GetSelectedEntryTerm());
}
