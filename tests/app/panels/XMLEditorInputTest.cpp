// Real keys in the XML source editor: what the editor does itself
// (Backspace, Delete, cut, markup and tag shortcuts, Tab and Return in a
// single-line field, the F12 overlay) and what a refusing check-out
// controller leaves of typing and pasting.
#include "vkAttrPanelFixture.h"
#include "vkDisplayInputLock.h"

#include "panels/WQXMLEditEvents.h"

#include "preview/vkPreviewSwitches.h"
#include "foundation/vkUtils.h"
#include "foundation/vkRegEx.h"
#include "io/vkCheckout.h"
#include "options/vkDlgOverlay.h"
#include "options/vkMarkupShortcuts.h"
#include "services/vkModifyGate.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

namespace
{
// Each test shows a node of a small document in one of two editors, sends keys, and compares the
// editor's raw text, the caret and the queue of pending write-backs in g_aXMLEditEvents. An edit
// first has to pass the overlay callback: the default one asks tRequestModify for the entry apple,
// and so reaches the fake check-out registered for the document, while the last test puts in
// callbacks of its own. Options, application pointers, the controller switch and the queue are
// global, so SetUp saves or clears them and TearDown puts them back. Simulated keys go to the
// focused window, so tests using them take the focus first and skip if the display gives none.
bool tXEInputGate(wxWindow*, void* pEntry) { return tRequestModify(static_cast<tcNode*>(pEntry), true, nullptr); }

// Refuses as a gate that asked the user does: the question took the focus,
// and with it the selection.
bool tXECollapsingRefusal(wxWindow* pControl, void*)
{
    // The caret stays and the anchor joins it, so a selection from 5 to 9 becomes an empty one at
    // 9.
    auto* p = static_cast<WQXMLEditor*>(pControl);
    p->SetAnchor(p->GetCurrentPos());
    return false;
}

// Loses the selection as the refusal does but says yes, so an editor that read the selection only
// after asking would act on an empty one.
bool tXECollapsingConsent(wxWindow* pControl, void* pOwner)
{
    tXECollapsingRefusal(pControl, pOwner);
    return true;
}

class XMLEditorInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here does not keep TearDown from running, which is why TearDown makes the same
        // check before it touches pFrame.
        if (!qtest::HaveGui())
            GTEST_SKIP() << "no display";
        qtest::LoadEnglishCatalogueOnce();
        if (g_Options.m_aUIConfig.empty())
            AddDefaultUIItems(g_Options);
        tEnsureDefaultMarkupShortcuts();
        // Copied after the defaults are in place, so the list put back later still holds them,
        // without the entries a test adds.
        m_aOldShortcuts = g_Options.m_aShortcuts;
        m_bOldRAYT = g_Options.m_bEnableRAYT;
        g_Options.m_bEnableRAYT = false;
        m_bOldController = g_bUseNewEditController;
        g_bUseNewEditController = true;
        // An event left by an earlier test would upset the checks for exactly one event or for
        // none.
        tClearEditEvents(nullptr);
        io.SetDoc(&f.doc);
        g_App.AppSetDoc(&f.doc);
        g_App.AppSetIO(&io);
        g_CheckoutControllers[&f.doc] = &checkout;
        pApple = f.Find(f.pSection1, L"apple");
        pFrame = new wxFrame(nullptr, wxID_ANY, L"xml input", wxPoint(0, 0), wxSize(640, 300));
        // A panel handles the navigation keys, as the attribute panel does.
        wxPanel* pPanel = new wxPanel(pFrame, wxID_ANY);
        // The order of creation is the tab order: pBefore, pMulti, pSingle, pAfter. The Tab and
        // Return test relies on these neighbours.
        pBefore = new wxTextCtrl(pPanel, wxID_ANY, L"", wxPoint(0, 0), wxSize(200, 30));
        pMulti = new WQXMLEditor(pPanel, wxID_ANY, &f.doc, false, 0, false, nullptr, wxPoint(0, 40),
                                 wxSize(600, 120), 0);
        pSingle = new WQXMLEditor(pPanel, wxID_ANY, &f.doc, true, 1, false, nullptr, wxPoint(0, 170),
                                  wxSize(600, 30), 0);
        pAfter = new wxTextCtrl(pPanel, wxID_ANY, L"", wxPoint(0, 210), wxSize(200, 30));
        // Both editors ask about apple whatever node they show later, so the answer of the one
        // fake check-out governs both.
        for (WQXMLEditor* p : {pMulti, pSingle})
            p->SetOverlayCallback(&tXEInputGate, pApple);
        pFrame->Show();
        qtest::PumpEvents(50);
    }
    void TearDown() override
    {
        if (!qtest::HaveGui())
            return;
        // Destroying a frame only marks it for deletion; the idle call carries it out while the
        // document its editors point to still exists.
        pFrame->Destroy();
        wxTheApp->ProcessIdle();
        // A test that fails between the two F12 presses leaves the overlay open, and the next test
        // would then find it.
        if (g_pDlgOverlay)
        {
            g_pDlgOverlay->Destroy();
            g_pDlgOverlay = nullptr;
            wxTheApp->ProcessIdle();
        }
        // Key and value both point into this fixture, which is gone soon after TearDown, so the
        // entry must not outlive it.
        g_CheckoutControllers.erase(&f.doc);
        g_App.AppSetIO(nullptr);
        g_App.AppSetDoc(nullptr);
        g_Options.m_aShortcuts = m_aOldShortcuts;
        g_Options.m_bEnableRAYT = m_bOldRAYT;
        g_bUseNewEditController = m_bOldController;
        tClearEditEvents(nullptr);
    }
    // Focuses the editor with the mouse over it; false when the display
    // gives it no focus.
    bool Focus(wxWindow* p)
    {
        p->SetFocus();
        sim.MouseMove(p->GetScreenRect().GetPosition() + wxPoint(20, 10));
        qtest::PumpEvents(40);
        return wxWindow::FindFocus() == p;
    }
    // Pumping events afterwards lets the key arrive and be handled before the caller looks at the
    // text.
    void Key(int nKey, int nModifiers = wxMOD_NONE)
    {
        sim.Char(nKey, nModifiers);
        qtest::PumpEvents(40);
    }
    // The bytes are UTF-8, and the control counts positions in the same bytes, so an index found
    // in this string can be used as a caret position.
    static std::string Raw(WQXMLEditor* p)
    {
        const wxCharBuffer b = p->GetTextRaw();
        return b.data() ? std::string(b.data()) : std::string();
    }
    // Gives an empty string both when the clipboard cannot be opened and when it holds no text.
    static wxString Clipboard()
    {
        wxString s;
        if (wxTheClipboard->Open())
        {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data))
                s = data.GetText();
            wxTheClipboard->Close();
        }
        return s;
    }
    static void SetClipboard(const wxString& s)
    {
        if (wxTheClipboard->Open())
        {
            // The clipboard takes ownership of the data object, so it is not deleted here.
            wxTheClipboard->SetData(new wxTextDataObject(s));
            wxTheClipboard->Close();
        }
    }
    // A plain text shown as a text node's own text.
    void ShowText(WQXMLEditor* p, const wchar_t* sText)
    {
        // Every call hangs a further text node under apple's first child; an earlier one stays in
        // the document and is merely no longer shown.
        auto* pText = static_cast<tcText*>(f.doc.AllocateTextNode());
        pText->SetText(sText);
        pApple->GetChild(0)->AddChildLast(pText);
        p->SetEditNode(pText, 0);
    }

    // As the first member it is constructed before the others and destroyed after them, so the
    // lock is held for the whole test.
    tcDisplayInputLock lock;
    wxUIActionSimulator sim;
    qtest::tcExportFixture f;
    tcFakePanelIO io;
    tcFakeCheckout checkout;
    tcEntry* pApple = nullptr;
    wxFrame* pFrame = nullptr;
    wxTextCtrl* pBefore = nullptr;
    wxTextCtrl* pAfter = nullptr;
    WQXMLEditor* pMulti = nullptr;
    WQXMLEditor* pSingle = nullptr;
    std::vector<tsKeyboardShortcut> m_aOldShortcuts;
    bool m_bOldRAYT = false;
    bool m_bOldController = true;
};
} // namespace

TEST_F(XMLEditorInput, BackspaceAndDeleteWorkOnWholeCharactersAndAlwaysWriteBack)
{
    ShowText(pMulti, L"caf\u00e9");
    if (!Focus(pMulti))
        GTEST_SKIP() << "the display gives the editor no focus";
    pMulti->SetInsertionPointEnd();
    // Four characters but five bytes, since é takes two. Backspace must therefore move the caret
    // from 5 to 3, not to 4, which would leave half a character.
    ASSERT_EQ(5, pMulti->GetCurrentPos());
    Key(WXK_BACK);
    EXPECT_EQ("caf", Raw(pMulti));
    EXPECT_EQ(3, pMulti->GetCurrentPos());
    ASSERT_EQ(1u, g_aXMLEditEvents.size());
    // Keys the editor carries out itself queue their write-back with 20 left; an ordinary typed
    // letter gets 100, as the check-out test shows.
    EXPECT_EQ(20, g_aXMLEditEvents[0].m_nTimeLeft);
    EXPECT_EQ(L"caf", g_aXMLEditEvents[0].m_sText);
    // Delete at the end changes nothing, and is written back all the same.
    tClearEditEvents(nullptr);
    Key(WXK_DELETE);
    EXPECT_EQ("caf", Raw(pMulti));
    ASSERT_EQ(1u, g_aXMLEditEvents.size());
    EXPECT_EQ(20, g_aXMLEditEvents[0].m_nTimeLeft);
    // Delete before a two-byte character takes both bytes.
    ShowText(pMulti, L"\u00e9t\u00e9");
    // The first é fills bytes 0 and 1 and the t is byte 2, so Delete here removes the t and the
    // caret stays at 2, between the two é.
    pMulti->GotoPos(2);
    Key(WXK_DELETE);
    EXPECT_EQ(tToUTF8(L"\u00e9\u00e9"), Raw(pMulti));
    EXPECT_EQ(2, pMulti->GetCurrentPos());
}

TEST_F(XMLEditorInput, CuttingTwoElementsPutsThemOnTheClipboardWithoutIds)
{
    // With a second sense the cut covers two sibling elements, not one element with a single root.
    f.AddSense(pApple, L"second sense");
    pMulti->SetEditNode(pApple, 0);
    const std::string s = Raw(pMulti);
    const size_t nFrom = s.find("<Sense");
    // The 8 is the length of the end tag, so nTo lies just behind the last sense and the selection
    // ends on a whole element.
    const size_t nTo = s.rfind("</Sense>") + 8;
    ASSERT_NE(std::string::npos, nFrom);
    if (!Focus(pMulti))
        GTEST_SKIP() << "the display gives the editor no focus";
    pMulti->SetSelection(static_cast<int>(nFrom), static_cast<int>(nTo));
    Key('X', wxMOD_CONTROL);
    EXPECT_EQ(s.substr(0, nFrom) + s.substr(nTo), Raw(pMulti));
    EXPECT_EQ(static_cast<int>(nFrom), pMulti->GetCurrentPos());
    const wxString sCut = Clipboard();
    // The expected text is the selection as it stood before the cut, less its numeric id
    // attributes: <Sense id="12"> becomes <Sense>. The searches below check the same without
    // relying on the expression.
    const std::wstring sExpected =
        tRegReplaceW(wxString::FromUTF8(s.substr(nFrom, nTo - nFrom)).ToStdWstring(), L" id=\"[0-9]*?\"", L"", true);
    EXPECT_EQ(sExpected, sCut.ToStdWstring());
    EXPECT_EQ(wxNOT_FOUND, sCut.Find(L" id="));
    EXPECT_NE(wxNOT_FOUND, sCut.Find(L"<Sense>a round fruit</Sense>"));
    EXPECT_NE(wxNOT_FOUND, sCut.Find(L"<Sense>second sense</Sense>"));
    ASSERT_EQ(1u, g_aXMLEditEvents.size());
    EXPECT_EQ(20, g_aXMLEditEvents[0].m_nTimeLeft);
}

TEST_F(XMLEditorInput, TagAndLuaShortcutsAndMarkupOnASelection)
{
    AddShortcut(g_Options, WXK_F9, L"$TAG$:b", false, false, false);
    AddShortcut(g_Options, WXK_F8, L"$LUA$:print('x')", false, false, false);
    ShowText(pMulti, L"word");
    if (!Focus(pMulti))
        GTEST_SKIP() << "the display gives the editor no focus";
    pMulti->SetInsertionPointEnd();
    struct tsStep
    {
        const char* sWhat;
        // Byte positions of the selection to make first; -1 leaves the caret where the previous
        // step put it.
        int nFrom, nTo;
        int nKey, nModifiers;
        const char* sAfter;
    };
    // The steps build on each other, each starting from the text the one before left. After the
    // third, word lies at 3 to 7; with %b on both sides it is eight bytes long, hence 3 to 11 in
    // the last step.
    const tsStep aSteps[] = {
        {"opens the tag", -1, -1, WXK_F9, wxMOD_NONE, "word<b>"},
        {"closes the open tag", -1, -1, WXK_F9, wxMOD_NONE, "word<b></b>"},
        {"wraps a selection", 0, 4, WXK_F9, wxMOD_NONE, "<b>word</b><b></b>"},
        {"a Lua entry does nothing here", 3, 7, WXK_F8, wxMOD_NONE, "<b>word</b><b></b>"},
        {"markup wraps a selection", 3, 7, 'B', wxMOD_CONTROL, "<b>%bword%b</b><b></b>"},
        {"and comes off again", 3, 11, 'B', wxMOD_CONTROL, "<b>word</b><b></b>"},
    };
    for (const tsStep& step : aSteps)
    {
        if (step.nFrom >= 0)
            pMulti->SetSelection(step.nFrom, step.nTo);
        Key(step.nKey, step.nModifiers);
        EXPECT_EQ(step.sAfter, Raw(pMulti)) << step.sWhat;
    }
    // Every change but the Lua key went to the write-back.
    ASSERT_EQ(1u, g_aXMLEditEvents.size());
    EXPECT_EQ(L"<b>word</b><b></b>", g_aXMLEditEvents[0].m_sText);
}

TEST_F(XMLEditorInput, TabAndReturnMoveOnFromASingleLineEditorOnly)
{
    ShowText(pSingle, L"x");
    if (!Focus(pSingle))
        GTEST_SKIP() << "the display gives the editor no focus";
    Key(WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(pMulti, wxWindow::FindFocus());
    ASSERT_TRUE(Focus(pSingle));
    Key(WXK_RETURN);
    EXPECT_EQ(pAfter, wxWindow::FindFocus());
    // Neither key may leave a tab or a line break behind in the text.
    EXPECT_EQ("x", Raw(pSingle));
    // In the multi-line editor Return is the control's own line break.
    ShowText(pMulti, L"ab");
    ASSERT_TRUE(Focus(pMulti));
    pMulti->GotoPos(1);
    Key(WXK_RETURN);
    EXPECT_EQ(pMulti, wxWindow::FindFocus());
    EXPECT_EQ("a\nb", Raw(pMulti));
}

TEST_F(XMLEditorInput, F12OpensTheOverlayWithTheTextAndF12AgainClosesIt)
{
    ShowText(pSingle, L"one%ntwo");
    if (!Focus(pSingle))
        GTEST_SKIP() << "the display gives the editor no focus";
    Key(WXK_F12);
    ASSERT_NE(nullptr, g_pDlgOverlay);
    EXPECT_TRUE(g_pDlgOverlay->IsShown());
    EXPECT_EQ(static_cast<COverlayableControl*>(pSingle), g_pDlgOverlay->GetAttached());
    // The stored line break code %n appears in the overlay's field as a real line break.
    EXPECT_EQ(L"one\ntwo", g_pDlgOverlay->GetOwnTextField()->GetValue());
    // The focus may have gone to the overlay when it opened, and the second F12 has to reach the
    // editor.
    ASSERT_TRUE(Focus(pSingle));
    Key(WXK_F12);
    // The overlay may be deleted only in idle time, so the pointer is checked after an idle pass.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(nullptr, g_pDlgOverlay);
}

TEST_F(XMLEditorInput, ARefusingCheckOutLeavesTypingAndPastingWithoutEffect)
{
    pMulti->SetEditNode(pApple->GetChild(0), 0);
    const std::string sShown = Raw(pMulti);
    if (!Focus(pMulti))
        GTEST_SKIP() << "the display gives the editor no focus";
    pMulti->SetInsertionPointEnd();
    // Refusal begins only once the node is shown and the editor has the focus, so the calls
    // counted below come from the keys.
    checkout.bAnswer = false;
    Key('a');
    EXPECT_EQ(sShown, Raw(pMulti));
    EXPECT_GE(checkout.nCalls, 1);
    // The paste has to ask again by itself; comparing with this count keeps the typed letter's
    // question from standing in for it.
    const int nAfterKey = checkout.nCalls;
    // A paste the control makes itself is shown again as the node has it.
    SetClipboard(L"pasted");
    Key('V', wxMOD_CONTROL);
    qtest::PumpEvents(50);
    EXPECT_GT(checkout.nCalls, nAfterKey);
    EXPECT_EQ(sShown, Raw(pMulti));
    EXPECT_TRUE(g_aXMLEditEvents.empty());
    EXPECT_EQ(L"a round fruit", pApple->GetChild(0)->GenerateXMLChildren(false, true));
    // Allowed again: the same key types and is written back.
    checkout.bAnswer = true;
    Key('a');
    EXPECT_EQ(sShown + "a", Raw(pMulti));
    ASSERT_EQ(1u, g_aXMLEditEvents.size());
    EXPECT_EQ(100, g_aXMLEditEvents[0].m_nTimeLeft);
}

TEST_F(XMLEditorInput, ARefusedKeyLeavesTheTextAndTheSelectionAsTheyWere)
{
    // With the list emptied, the tag entry is the only shortcut that can answer any of the keys
    // below.
    g_Options.m_aShortcuts.clear();
    tsKeyboardShortcut tag;
    tag.m_nKeyCode = 'B';
    tag.m_bControl = true;
    tag.m_bShift = true;
    tag.m_sText = L"$TAG$:b";
    g_Options.m_aShortcuts.push_back(tag);
    struct
    {
        const char* sName;
        int nKey;
        bool bControl;
        bool bShift;
    } const aCases[] = {
        {"backspace", WXK_BACK, false, false},
        {"delete", WXK_DELETE, false, false},
        {"cut", 'X', true, false},
        {"tag shortcut", 'B', true, true},
    };
    ShowText(pMulti, L"keep this text");
    pMulti->SetOverlayCallback(&tXECollapsingRefusal, nullptr);
    const std::string sShown = Raw(pMulti);
    SetClipboard(L"before");
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        // Bytes 5 to 9 are the word "this". The selection is made anew for each case, so one that
        // loses it does not spoil the next.
        pMulti->SetAnchor(5);
        pMulti->SetCurrentPos(9);
        // The event goes straight to the handler, so this test needs no focus and has no skip for
        // it.
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = c.nKey;
        key.SetControlDown(c.bControl);
        key.SetShiftDown(c.bShift);
        pMulti->OnKeyDown(key);
        EXPECT_EQ(sShown, Raw(pMulti));
        EXPECT_EQ(5, pMulti->GetAnchor());
        EXPECT_EQ(9, pMulti->GetCurrentPos());
    }
    // A cut that copied before asking would have replaced this text although the deletion was
    // refused.
    EXPECT_EQ(L"before", Clipboard());
    EXPECT_TRUE(g_aXMLEditEvents.empty());

    // Allowed after the question: the key acts on the selection it was
    // pressed on.
    pMulti->SetOverlayCallback(&tXECollapsingConsent, nullptr);
    // Bytes 5 to 10 are "this" and the space after it. Backspace on the collapsed caret at 10
    // would take only the space and leave "keep thistext".
    pMulti->SetAnchor(5);
    pMulti->SetCurrentPos(10);
    wxKeyEvent back(wxEVT_KEY_DOWN);
    back.m_keyCode = WXK_BACK;
    pMulti->OnKeyDown(back);
    EXPECT_EQ("keep text", Raw(pMulti));
    EXPECT_EQ(5, pMulti->GetCurrentPos());
}
