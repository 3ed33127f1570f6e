// The field edit control under the display: markup keys, the user's
// shortcuts, completion, the edit gate, replace-as-you-type and the overlay
// command, driven with real key presses where the toolkit's own handling
// matters.
#include "vkCaptureStdout.h"
#include "vkDisplayInputLock.h"
#include "vkTestSupport.h"

#include "options/vkFieldEditControl.h"
#include "options/vkMarkupShortcuts.h"
#include "settings/vkOptions.h"
#include "settings/vkRAYT.h"
#include "options/vkRAYTMatch.h"
#include "settings/vkShortcuts.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

namespace qtest
{
extern bool g_bHaveGui;
}

namespace
{
// Counts the questions and gives a settable answer, so a test can tell a key that was refused from
// one that never asked. SetUp resets both.
int g_nGateCalls = 0;
bool g_bGateAnswer = true;
bool CountingGate(wxWindow*, void*)
{
    ++g_nGateCalls;
    return g_bGateAnswer;
}

class TextCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtest::g_bHaveGui)
            GTEST_SKIP() << "no display";
        tEnsureDefaultMarkupShortcuts();
        // g_Options outlives the test, so its shortcuts and replacement rules are kept aside and
        // emptied here, then put back in TearDown. With both lists empty, a typed key meets no
        // rule other than those the test adds itself.
        m_aOldShortcuts = g_Options.m_aShortcuts;
        g_Options.m_aShortcuts.clear();
        m_aOldRAYT = g_Options.m_aRAYT;
        g_Options.m_aRAYT.clear();
        g_nGateCalls = 0;
        g_bGateAnswer = true;
        pFrame = new wxFrame(nullptr, wxID_ANY, L"fields", wxPoint(0, 0), wxSize(400, 200));
        // The last argument makes a markup field: Ctrl+B writes codes in pField and not in pPlain.
        // pMulti differs from pField by its multi-line style.
        pField = new CTextCtrl(pFrame, wxID_ANY, L"", wxPoint(0, 0), wxSize(300, 30), 0, true);
        pPlain = new CTextCtrl(pFrame, wxID_ANY, L"", wxPoint(0, 40), wxSize(300, 30), 0, false);
        pMulti = new CTextCtrl(pFrame, wxID_ANY, L"", wxPoint(0, 80), wxSize(300, 60), wxTE_MULTILINE, true);
        pFrame->Show();
        qtest::PumpEvents(30);
    }
    void TearDown() override
    {
        // This return also guards the options: after a skipped SetUp the saved lists are empty,
        // and copying them back would wipe the real ones.
        if (!qtest::g_bHaveGui)
            return;
        g_Options.m_aShortcuts = m_aOldShortcuts;
        g_Options.m_aRAYT = m_aOldRAYT;
        pFrame->Destroy();
        wxTheApp->ProcessIdle();
    }
    // Focuses the field under the pointer, as real keys need without a
    // window manager.
    bool Focus(wxWindow* p)
    {
        p->SetFocus();
        sim.MouseMove(p->GetScreenRect().GetPosition() + wxPoint(10, 5));
        qtest::PumpEvents(30);
        // The result is handed back for an ASSERT, since keys sent without the focus would make
        // later checks fail misleadingly.
        return wxWindow::FindFocus() == p;
    }
    void Key(int nKey, int nModifiers = wxMOD_NONE)
    {
        sim.Char(nKey, nModifiers);
        qtest::PumpEvents(20);
    }

    wxFrame* pFrame = nullptr;
    CTextCtrl* pField = nullptr;
    CTextCtrl* pPlain = nullptr;
    CTextCtrl* pMulti = nullptr;
    wxUIActionSimulator sim;
    std::vector<tsKeyboardShortcut> m_aOldShortcuts;
    std::vector<tsRAYTRule> m_aOldRAYT;
};
} // namespace

// Without a selection just the opening code is inserted. A selection is unwrapped when it starts
// and ends with the codes and is at least as long as both together: "%b%b" has 4 characters and
// becomes empty, while the 2 characters of "%b" would have to serve as both codes. "%bword" has no
// closing code, so it is wrapped once more.
TEST(TextCtrlMarkup, InsertingOrRemovingMarkupAroundTheSelection)
{
    const struct
    {
        const wchar_t* sSelection;
        bool bSelected;
        const wchar_t* sWant;
    } aCases[] = {
        {L"", false, L"%b"},
        {L"word", true, L"%bword%b"},
        {L"%bword%b", true, L"word"},
        // Shorter than both codes together: wrapped again.
        {L"%b", true, L"%b%b%b"},
        {L"%b%b", true, L""},
        {L"%bword", true, L"%b%bword%b"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.sWant, tApplyMarkup(c.sSelection, c.bSelected, L"%b", L"%b")) << c.sSelection;
}

// What counts is whether the last opening tag in the text before the caret has been closed since.
// An earlier closed pair does not matter, as the fourth row shows. The tag is recognised by how it
// begins, so one with attributes counts as open, and so does "<datex>".
TEST(TextCtrlMarkup, TagShortcutsCloseAnOpenTagAndOpenOtherwise)
{
    const struct
    {
        const wchar_t* sBefore;
        bool bClosing;
    } aCases[] = {
        {L"", false},
        {L"see <date>1999", true},
        {L"see <date>1999</date> and ", false},
        {L"<date>a</date> <date x=\"1\">b", true},
        {L"<datex>", true},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.bClosing, tTagShortcutWritesClosing(c.sBefore, L"date")) << c.sBefore;
}

TEST(TextCtrlMarkup, NavigationAndModifierKeysAsTable)
{
    // The code 9 also arrives for Ctrl+I, so a true answer here cannot by itself mean that a key
    // may pass the gate.
    for (int k : {9, 300, 308, 309, 310, 312, 313, 314, 315, 316, 317, 318, 366, 367, 393, 394, 395})
        EXPECT_TRUE(tIsNavigationOrModifierKey(k)) << k;
    // 311 is a gap between two accepted runs, and 319, 365 and 368 lie just outside others, so a
    // widened range shows up. Backspace (8), return (13), space (32) and delete (127) change text
    // and must not pass as navigation. Escape (27) is refused here as well, although the field
    // lets it through without asking the gate.
    for (int k : {27, 306, 307, 311, 8, 13, 32, 65, 127, 319, 365, 368})
        EXPECT_FALSE(tIsNavigationOrModifierKey(k)) << k;
}

TEST(TextCtrlRAYT, MatchesAsTable)
{
    auto rule = [](const wchar_t* sFrom, const wchar_t* sTo, bool bWord)
    {
        tsRAYTRule r;
        r.m_sFrom = sFrom;
        r.m_sTo = sTo;
        r.m_bWordRule = bWord;
        return r;
    };
    // The order of the rules is part of the test. "ae" wins over "e" although "e" is listed first,
    // and of the two "ae" rules the earlier one wins.
    const std::vector<tsRAYTRule> aRules = {rule(L"e", L"E", false), rule(L"ae", L"\u00e6", false),
                                            rule(L"ae", L"second", false), rule(L"teh", L"the", true)};
    // A rule without the word flag matches as its last character is typed: "xa" and 'e' end in
    // "ae", which starts at position 1, and the result is true because the key belongs to the
    // match. A word rule waits for a key that ends the word: for "a teh" and a space, the position
    // goes back from 5 to 5 - 3 = 2 and the result is false, as the space is not part of what is
    // replaced. Colon and line break do not end a word here.
    const struct
    {
        const wchar_t* sBefore;
        int nKey;
        bool bResult;
        int nPosition;
        const wchar_t* sReplacement;
    } aCases[] = {
        {L"xa", 'e', true, 1, L"\u00e6"},
        {L"x", 'e', true, 1, L"E"},
        {L"a teh", ' ', false, 2, L"the"},
        {L"a teh", ',', false, 2, L"the"},
        {L"a teh", '.', false, 2, L"the"},
        {L"a teh", ';', false, 2, L"the"},
        {L"a teh", ':', false, 5, L""},
        {L"a teh", '\n', false, 5, L""},
        {L"abc", 'd', false, 3, L""},
    };
    for (const auto& c : aCases)
    {
        int nPos = static_cast<int>(wxString(c.sBefore).length());
        // Starts with a leftover text, so the rows without a match prove that the replacement is
        // emptied and not just left alone.
        wxString sRepl = L"old";
        EXPECT_EQ(c.bResult, tRAYTWithRules(aRules, c.sBefore, c.nKey, nPos, sRepl)) << c.sBefore;
        EXPECT_EQ(c.nPosition, nPos) << c.sBefore;
        EXPECT_EQ(c.sReplacement, sRepl) << c.sBefore;
    }
    int nPos = 3;
    wxString sRepl;
    EXPECT_FALSE(tRAYTWithRules({}, L"abc", ' ', nPos, sRepl));
    EXPECT_EQ(3, nPos);
    EXPECT_TRUE(sRepl.empty());
}

TEST_F(TextCtrl, ControlBWrapsTheSelectionOnlyInAMarkupField)
{
    tcDisplayInputLock lock;
    pField->SetOverlayCallback(&CountingGate, nullptr);
    ASSERT_TRUE(Focus(pField));
    pField->ChangeValue(L"a word");
    // The selection covers "word". Wrapping adds two codes of 2 characters, so the wrapped part
    // ends at 6 + 4 = 10, and selecting 2 to 10 takes in both codes for the second key press to
    // remove.
    pField->SetSelection(2, 6);
    Key('B', wxMOD_CONTROL);
    EXPECT_EQ(L"a %bword%b", pField->GetValue());
    pField->SetSelection(2, 10);
    Key('B', wxMOD_CONTROL);
    EXPECT_EQ(L"a word", pField->GetValue());
    pField->SetInsertionPointEnd();
    Key('U', wxMOD_CONTROL);
    EXPECT_EQ(L"a word%u", pField->GetValue());
    // Ctrl+I is the code of the tab key, yet a markup key that asks the gate.
    const int nBefore = g_nGateCalls;
    Key('I', wxMOD_CONTROL);
    EXPECT_EQ(L"a word%u%i", pField->GetValue());
    EXPECT_GT(g_nGateCalls, nBefore);

    ASSERT_TRUE(Focus(pPlain));
    pPlain->ChangeValue(L"word");
    pPlain->SetSelection(0, 4);
    Key('B', wxMOD_CONTROL);
    // Checks just that no code was written, and leaves open what the toolkit itself does with
    // Ctrl+B in a plain field.
    EXPECT_EQ(std::wstring::npos, pPlain->GetValue().ToStdWstring().find(L"%b"));
}

TEST_F(TextCtrl, AUserShortcutOnControlBWinsOverTheMarkup)
{
    tcDisplayInputLock lock;
    AddShortcut(g_Options, 'B', L"\u00df", true, false, false);
    // The "$TAG$:" text is not inserted as it stands but names a tag. The shortcut writes the
    // opening tag, then the closing one once the text before the caret holds an open tag, or both
    // around a selection.
    AddShortcut(g_Options, 'T', L"$TAG$:date", true, false, false);
    ASSERT_TRUE(Focus(pField));
    pField->ChangeValue(L"x");
    pField->SetInsertionPointEnd();
    Key('B', wxMOD_CONTROL);
    EXPECT_EQ(L"x\u00df", pField->GetValue());
    pField->ChangeValue(L"");
    Key('T', wxMOD_CONTROL);
    EXPECT_EQ(L"<date>", pField->GetValue());
    pField->SetInsertionPointEnd();
    Key('T', wxMOD_CONTROL);
    EXPECT_EQ(L"<date></date>", pField->GetValue());
    pField->ChangeValue(L"x");
    pField->SetSelection(0, 1);
    Key('T', wxMOD_CONTROL);
    EXPECT_EQ(L"<date>x</date>", pField->GetValue());
}

TEST_F(TextCtrl, ARefusingGateStopsTypingWhileNavigationAndEscapeStillWork)
{
    tcDisplayInputLock lock;
    AddShortcut(g_Options, 'B', L"\u00df", true, false, false);
    pField->SetOverlayCallback(&CountingGate, nullptr);
    g_bGateAnswer = false;
    ASSERT_TRUE(Focus(pField));
    pField->ChangeValue(L"abc");
    pField->SetInsertionPointEnd();
    for (int k : {int('x'), int(' '), int(WXK_BACK), int(WXK_DELETE)})
        Key(k);
    Key('B', wxMOD_CONTROL);
    Key('I', wxMOD_CONTROL);
    EXPECT_EQ(L"abc", pField->GetValue());
    EXPECT_GE(g_nGateCalls, 6);
    Key(WXK_LEFT);
    EXPECT_EQ(2, pField->GetInsertionPoint());
    Key(WXK_HOME);
    EXPECT_EQ(0, pField->GetInsertionPoint());
    // Taken after Left and Home, so the equality below covers Escape and Right. The caret is then
    // at 1, which is why the 'z' typed with the gate open lands between "a" and "b".
    const int nCalls = g_nGateCalls;
    Key(WXK_ESCAPE);
    Key(WXK_RIGHT);
    EXPECT_EQ(nCalls, g_nGateCalls);
    EXPECT_EQ(1, pField->GetInsertionPoint());
    g_bGateAnswer = true;
    Key('z');
    EXPECT_EQ(L"azbc", pField->GetValue());
}

TEST_F(TextCtrl, DownCyclesThroughTheCompletionValues)
{
    tcDisplayInputLock lock;
    const std::vector<std::wstring> aValues = {L"alpha", L"beta", L"gamma"};
    pField->SetDropdownValues(&aValues);
    pField->SetOverlayCallback(&CountingGate, nullptr);
    ASSERT_TRUE(Focus(pField));
    // Down moves to the next value and stays on the last one without wrapping round. A text that
    // is not in the list, such as "delta", goes to the first value. Up is not part of this and
    // leaves the text as it is.
    const struct
    {
        const wchar_t* sStart;
        int nModifiers;
        const wchar_t* sWant;
    } aCases[] = {
        {L"beta", wxMOD_NONE, L"gamma"},
        {L"gamma", wxMOD_NONE, L"gamma"},
        {L"delta", wxMOD_NONE, L"alpha"},
    };
    for (const auto& c : aCases)
    {
        pField->ChangeValue(c.sStart);
        Key(WXK_DOWN, c.nModifiers);
        EXPECT_EQ(c.sWant, pField->GetValue()) << c.sStart;
    }
    pField->ChangeValue(L"beta");
    Key(WXK_UP);
    EXPECT_EQ(L"beta", pField->GetValue());
    // The Down key writes only when the gate agrees.
    g_bGateAnswer = false;
    Key(WXK_DOWN);
    EXPECT_EQ(L"beta", pField->GetValue());
    // The list is a local of this test while the field lives until TearDown, so the field is told
    // to let go of its address first.
    pField->SetDropdownValues(nullptr);
}

// The overlay command hangs on the field's accelerator table. pMulti is a markup field and has
// none, while pPlain is no markup field and has one, so the line style decides and not the markup
// flag.
TEST_F(TextCtrl, TheOverlayCommandIsOnlyInSingleLineFields)
{
    EXPECT_TRUE(pField->GetAcceleratorTable()->IsOk());
    EXPECT_TRUE(pPlain->GetAcceleratorTable()->IsOk());
    EXPECT_FALSE(pMulti->GetAcceleratorTable()->IsOk());
}

TEST_F(TextCtrl, ReadOnlySwitchesAtRunTime)
{
    EXPECT_FALSE(pField->IsReadOnlyField());
    // The field's own answer and the toolkit's editable state have to change together.
    pField->SetReadOnly(true);
    EXPECT_TRUE(pField->IsReadOnlyField());
    EXPECT_FALSE(pField->IsEditable());
    pField->SetReadOnly(false);
    EXPECT_TRUE(pField->IsEditable());
}

// A page lays its rows out before the toolkit has given the page its size
// (it still has the toolkit's first 20 by 20): each row's field is placed a
// pixel or none wide, and the toolkit, laying the window out, complained on
// the terminal about a negative text area. The field keeps the least width
// it is drawn in, cut at the page's edge; wider places are kept exactly.
TEST_F(TextCtrl, AOneLineFieldPlacedOrMadeNarrowerThanItsFrameMakesTheToolkitNoComplaint)
{
    auto* pPage = new wxPanel(pFrame, wxID_ANY, wxPoint(0, 150), wxSize(20, 20));
    // The toolkit writes its complaints to the error stream, so the whole sequence runs under a
    // capture and the text is searched afterwards.
    const std::string sErr = qtest::tCaptureStderr([&] {
        for (int nWidth : {0, 1, 9, 17})
        {
            SCOPED_TRACE(nWidth);
            // Three ways to a narrow field are tried for each width: created narrow, resized
            // together with a position, and resized where it stands, with -1 and
            // wxSIZE_USE_EXISTING keeping the position.
            auto* pMade = new CTextCtrl(pPage, wxID_ANY, L"made", wxPoint(0, 0), wxSize(nWidth, 30), 0, true);
            pPlain->SetSize(0, 40, nWidth, 30);
            pField->SetSize(-1, -1, nWidth, 30, wxSIZE_USE_EXISTING);
            qtest::PumpEvents(100);
            // Growing and shrinking the frame makes the toolkit lay out the narrow fields again,
            // and the pumping lets that happen before the capture ends.
            pFrame->SetSize(wxSize(420, 230));
            qtest::PumpEvents(100);
            pFrame->SetSize(wxSize(400, 200));
            qtest::PumpEvents(50);
            pMade->Destroy();
        }
    });
    EXPECT_EQ(qtest::tFirstToolkitComplaint(sErr), "") << sErr;
    // 17 was the last width asked for, so the field may be wider than that but not narrower.
    EXPECT_GE(pPlain->GetSize().GetWidth(), 17);
    // Both widths fit inside the 400 wide frame and exceed the least width, so neither limit may
    // alter them.
    for (int nWidth : {120, 300})
    {
        pPlain->SetSize(0, 40, nWidth, 30);
        EXPECT_EQ(pPlain->GetSize().GetWidth(), nWidth);
    }
}
