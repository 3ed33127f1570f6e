// The keyboard-shortcut chooser and the shortcut page under the display:
// real keys through the toolkit's input simulator, the key-name tables,
// adding, removing, and loading and saving ".wqkeys" files, including the
// question about shortcuts that run scripts.
#include "vkDisplayInputLock.h"
#include "vkOptionsDialogFixture.h"
#include "vkPressButton.h"

#include "options/vkFieldEditControl.h"
#include "options/vkKeyboardShortcutChooser.h"
#include "options/vkOptionsKeyboard.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Packs n into four bytes, least significant first, whatever the byte order of the machine: 1000,
// which is 0x3E8, becomes E8 03 00 00. The result may hold zero bytes, so it has to be joined as a
// std::string and not passed on as a C string.
std::string Int32(uint32_t n)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((n >> (8 * i)) & 0xFF);
    return s;
}

// A shortcut file whose header claims nClaimed records and which holds
// nHeld of them: key 1000 + i, text "t<i>", no modifiers.
std::string KeysFile(uint32_t nClaimed, uint32_t nHeld)
{
    // The claimed count goes into the header unchecked against nHeld, so a test can write a file
    // whose header promises more records than follow.
    std::string s = Int32(0xFAFBFCFD) + Int32(1) + Int32(nClaimed);
    for (uint32_t i = 0; i < nHeld; ++i)
    {
        const std::string sText = "t" + std::to_string(i);
        // The length counts characters, while the text takes two bytes for each. For i = 12 the
        // record is key 1012, length 3, six bytes of "t12" and the closing four bytes.
        s += Int32(1000 + i) + Int32(static_cast<uint32_t>(sText.size()));
        // Widens each character to two bytes, low byte first, which is right for the plain ASCII
        // used here. The braces build a string of exactly two characters, so the zero byte is
        // kept.
        for (char c : sText)
            s += std::string{c, '\0'};
        s += Int32(0);
    }
    return s;
}

// Shows a shortcut page in a frame of its own. The page works on the global g_EditedOptions, and
// questions and file dialogs are answered by callbacks that a test installs before it presses a
// button.
class KeyboardPage : public tcOptionsDialogTest
{
protected:
    void SetUp() override
    {
        // A skip in the base class only leaves the base SetUp, so it has to be asked for here
        // before any window is made. m_pFrame then stays null, which TearDown checks.
        tcOptionsDialogTest::SetUp();
        if (IsSkipped())
            return;
        m_sDir = qtest::MakeTempDir("keyboard-page");
        // Tests change g_EditedOptions directly and through the page. Taking a fresh copy before
        // the page is built keeps the edits of one test out of the next.
        g_EditedOptions = g_Options;
        m_pFrame = new wxFrame(nullptr, wxID_ANY, L"keys", wxPoint(0, 0), wxSize(800, 500));
        // The frame is the parent and so owns the page; destroying the frame in TearDown deletes
        // it too.
        m_pPage = new COptionsKeyboard(m_pFrame);
        m_pPage->Init();
        m_pFrame->Show();
        qtest::PumpEvents(30);
    }
    void TearDown() override
    {
        if (m_pFrame)
        {
            // Destroy only queues a top-level window for deletion. The idle pass carries it out
            // while the options of the base fixture are still set up.
            m_pFrame->Destroy();
            wxTheApp->ProcessIdle();
        }
        // This switch is global and outlives the fixture, so it is put back here even if a test
        // ended while it was on.
        tPromptSetNoUserInteraction(false);
        tcOptionsDialogTest::TearDown();
    }
    // Focuses the window under the pointer, as real keys need without a
    // window manager.
    bool Focus(wxWindow* p)
    {
        // The pointer is moved to a spot 10 pixels right and 5 down from the window's corner. The
        // result tells whether the focus really arrived; callers assert it, because simulated keys
        // go to whatever has the focus.
        p->SetFocus();
        m_Sim.MouseMove(p->GetScreenRect().GetPosition() + wxPoint(10, 5));
        qtest::PumpEvents(30);
        return wxWindow::FindFocus() == p;
    }
    void Down(int nKey)
    {
        // Pressing and releasing are separate helpers so that a test can look at the state while
        // keys are held. The key stays down until Up is called with the same code.
        m_Sim.KeyDown(nKey);
        qtest::PumpEvents(20);
    }
    void Up(int nKey)
    {
        m_Sim.KeyUp(nKey);
        qtest::PumpEvents(20);
    }
    std::wstring Row(int nRow, int nColumn) { return m_pPage->m_pList->GetItemText(nRow, nColumn).ToStdWstring(); }
    // The file answerer gives sPath to the next open or save dialog.
    void AnswerFile(const std::string& sPath)
    {
        // The answerer runs after this function has returned, so it keeps its own copy of the
        // converted path.
        const std::wstring s = wxString::FromUTF8(sPath).ToStdWstring();
        tPromptSetFileAnswerer([s](const tsPromptFileRequest&, std::vector<std::wstring>& aPaths) {
            aPaths.assign(1, s);
            return true;
        });
    }
    void Answer(int nAnswer)
    {
        // Every call starts a new count, so m_nQuestions gives the questions since the last Answer
        // and not those of the whole test.
        m_nQuestions = 0;
        tPromptSetAnswerer([this, nAnswer](const std::wstring&, const std::wstring&, long, int) {
            ++m_nQuestions;
            return nAnswer;
        });
    }

    std::string m_sDir;
    wxFrame* m_pFrame = nullptr;
    COptionsKeyboard* m_pPage = nullptr;
    wxUIActionSimulator m_Sim;
    int m_nQuestions = 0;
};
}  // namespace

TEST(ShortcutKeyNames, TheChooserAndTheListNameKeysAsTables)
{
    struct
    {
        int nKey;
        bool bControl, bAlt, bShift;
        const wchar_t* sChooser;
        // Differs from sChooser for key code -1, where the list shows "-" and the chooser nothing,
        // and for 306 and 308, which only the list names.
        const wchar_t* sList;
    } aCases[] = {
        {65, true, false, false, L"Ctrl+A", L"Ctrl+A"},
        {75, true, false, true, L"Ctrl+Shift+K", L"Ctrl+Shift+K"},
        {48, false, true, false, L"Alt+0", L"Alt+0"},
        {8, false, false, false, L"BACK", L"BACK"},
        {9, false, false, false, L"TAB", L"TAB"},
        {13, false, false, false, L"RETURN", L"RETURN"},
        {27, false, false, false, L"ESCAPE", L"ESCAPE"},
        {32, false, false, false, L"SPACE", L"SPACE"},
        {127, false, false, false, L"DELETE", L"DELETE"},
        {-1, false, false, false, L"", L"-"},
        {-1, true, true, true, L"Ctrl+Alt+Shift+", L"Ctrl+Alt+Shift+-"},
        {300, false, false, false, L"START", L"START"},
        {305, false, false, false, L"CLEAR", L"CLEAR"},
        // The two tables differ for the modifier keys.
        {306, false, false, false, L"<306>", L"SHIFT"},
        {307, false, false, false, L"<307>", L"<307>"},
        {308, false, false, false, L"<308>", L"CONTROL"},
        {309, false, false, false, L"MENU", L"MENU"},
        {340, false, false, false, L"F1", L"F1"},
        {348, false, false, true, L"Shift+F9", L"Shift+F9"},
        {363, false, false, false, L"F24", L"F24"},
        {367, false, false, false, L"PAGEDOWN", L"PAGEDOWN"},
        {370, false, false, false, L"NUMPAD_ENTER", L"NUMPAD_ENTER"},
        {391, false, false, false, L"NUMPAD_DECIMAL", L"NUMPAD_DECIMAL"},
        {392, false, false, false, L"<392>", L"<392>"},
        {400, false, false, false, L"<400>", L"<400>"},
        {97, false, false, false, L"<97>", L"<97>"},
        {0, false, false, false, L"<0>", L"<0>"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nKey);
        // Modifiers come in the order Ctrl, Alt, Shift, followed by the key. A code without a name
        // is shown in angle brackets, as with 97: the letter keys are named by their upper-case
        // codes, so 65 gives A and 97 gives <97>.
        EXPECT_EQ(CKeyboardShortcutChooser::GetText(c.nKey, c.bControl, c.bAlt, c.bShift), c.sChooser);
        EXPECT_EQ(tShortcutKeyName(c.nKey, c.bControl, c.bAlt, c.bShift), c.sList);
    }
}

TEST_F(KeyboardPage, TheChooserFollowsRealKeys)
{
    auto* pChooser = new CKeyboardShortcutChooser(65, true, false, false, m_pFrame, wxID_ANY, L"initial",
                                                  wxPoint(0, 400), wxSize(300, 30));
    EXPECT_EQ(pChooser->GetValue(), L"initial") << "shown until the first update";
    // Taken before the first simulated input and held until the end of the test.
    tcDisplayInputLock lock;
    ASSERT_TRUE(Focus(pChooser));
    struct
    {
        // The steps form one sequence: each starts from the state the one before it left, so they
        // can't be reordered or run singly. sText and bComplete are what the chooser must show
        // right after the key event.
        bool bDown;
        int nKey;
        const wchar_t* sText;
        bool bComplete;
    } aSteps[] = {
        // A letter after a complete shortcut changes nothing.
        {true, 'B', L"Ctrl+A", true},
        {false, 'B', L"Ctrl+A", true},
        // Control, shift and K; releasing them keeps the shortcut.
        {true, WXK_CONTROL, L"Ctrl+", false},
        {true, WXK_SHIFT, L"Ctrl+Shift+", false},
        {true, 'K', L"Ctrl+Shift+K", true},
        {false, 'K', L"Ctrl+Shift+K", true},
        {false, WXK_SHIFT, L"Ctrl+Shift+K", true},
        {false, WXK_CONTROL, L"Ctrl+Shift+K", true},
        // Shift starts a new shortcut.
        {true, WXK_SHIFT, L"Shift+", false},
        {false, WXK_SHIFT, L"", false},
        // Alt alone comes and goes and leaves it incomplete.
        {true, WXK_ALT, L"Alt+", false},
        {false, WXK_ALT, L"", false},
        {true, 'Q', L"Q", true},
        {false, 'Q', L"Q", true},
        // Backspace clears; a following A alone completes.
        {true, WXK_BACK, L"", false},
        {false, WXK_BACK, L"", false},
        {true, 'A', L"A", true},
        {false, 'A', L"A", true},
        {true, WXK_DELETE, L"", false},
        {false, WXK_DELETE, L"", false},
    };
    for (const auto& s : aSteps)
    {
        SCOPED_TRACE(std::to_string(s.nKey) + (s.bDown ? " down" : " up"));
        if (s.bDown)
            Down(s.nKey);
        else
            Up(s.nKey);
        EXPECT_EQ(pChooser->GetValue(), s.sText);
        EXPECT_EQ(pChooser->m_bComplete, s.bComplete);
    }
    // The last step was Delete, so the fields behind the empty text must be reset too: no key, no
    // modifiers.
    EXPECT_EQ(pChooser->m_nKeyCode, -1);
    EXPECT_FALSE(pChooser->m_bControl || pChooser->m_bAlt || pChooser->m_bShift);
    // Setting a shortcut from code replaces the state at once and counts as complete, without any
    // key events.
    pChooser->SetShortcut(65, true, false, false);
    EXPECT_EQ(pChooser->GetValue(), L"Ctrl+A");
    EXPECT_TRUE(pChooser->m_bComplete);
    // A code that has no name is accepted as well and appears as its number.
    pChooser->SetShortcut(400, false, false, false);
    EXPECT_EQ(pChooser->GetValue(), L"<400>");
}

TEST_F(KeyboardPage, AKeyPressedInTheChooserBecomesTheSelectedShortcutsKey)
{
    ASSERT_GT(m_pPage->m_pList->GetItemCount(), 1);
    // Without a selected row there is no entry to edit, so the key field starts disabled.
    EXPECT_FALSE(m_pPage->m_pKey->IsEnabled());
    qtest::SelectListRow(m_pPage->m_pList, 1);
    ASSERT_EQ(m_pPage->m_nSelected, 1);
    EXPECT_TRUE(m_pPage->m_pKey->IsEnabled() && m_pPage->m_pText->IsEnabled() && m_pPage->m_pRemove->IsEnabled());
    EXPECT_EQ(m_pPage->m_pKey->GetValue(), L"Shift+F9");
    // The expected text is one character, given by its code so that the comparison doesn't depend
    // on the encoding of this source file.
    EXPECT_EQ(m_pPage->m_pText->GetValue(), std::wstring(1, wchar_t(0x0160)));
    tcDisplayInputLock lock;
    ASSERT_TRUE(Focus(m_pPage->m_pKey));
    // Backspace alone leaves the entry's key; a modifier alone too.
    for (int nKey : {int(WXK_BACK), int(WXK_CONTROL)})
    {
        // The keys are not released in this loop. Backspace and Control are both still down when Q
        // is pressed below, which is why the result there is Ctrl+Q.
        Down(nKey);
        EXPECT_EQ(Row(1, 0), L"Shift+F9") << nKey;
        const auto& k = g_EditedOptions.m_aShortcuts[1];
        // The entry is checked as well as the row: an incomplete shortcut may not reach
        // g_EditedOptions. 348 is F9, as 340 is F1.
        EXPECT_TRUE(k.m_nKeyCode == 348 && k.m_bShift && !k.m_bControl) << nKey;
    }
    Down('Q');
    Up('Q');
    Up(WXK_CONTROL);
    Up(WXK_BACK);
    // The new shortcut replaces the old one as a whole, so the Shift of Shift+F9 is gone.
    EXPECT_EQ(Row(1, 0), L"Ctrl+Q");
    const auto& k = g_EditedOptions.m_aShortcuts[1];
    EXPECT_TRUE(k.m_nKeyCode == 'Q' && k.m_bControl && !k.m_bShift && !k.m_bAlt);
    // Entry and row both hold the new text directly after the change; no further confirmation is
    // needed.
    m_pPage->m_pText->SetValue(L"typed");
    EXPECT_EQ(g_EditedOptions.m_aShortcuts[1].m_sText, L"typed");
    EXPECT_EQ(Row(1, 1), L"typed");
}

TEST_F(KeyboardPage, AddTwiceLeavesOneEmptyEntryAndRemovingTheLastDisablesTheFields)
{
    const int nBefore = m_pPage->m_pList->GetItemCount();
    // On this page button 6410 adds an entry, 6411 removes the selected one, 6412 loads a file and
    // 6413 saves one. The second press finds the empty entry left by the first and adds no other.
    qtest::PressButton(m_pPage, 6410);
    qtest::PressButton(m_pPage, 6410);
    ASSERT_EQ(m_pPage->m_pList->GetItemCount(), nBefore + 1);
    EXPECT_EQ(Row(nBefore, 0), L"-");
    EXPECT_EQ(m_pPage->m_nSelected, nBefore);
    EXPECT_EQ(wxWindow::FindFocus(), m_pPage->m_pKey);

    // The vector is cut behind the page's back, so FillList has to bring the rows into line before
    // one is selected.
    g_EditedOptions.m_aShortcuts.resize(1);
    m_pPage->FillList();
    qtest::SelectListRow(m_pPage->m_pList, 0);
    Answer(wxNO);
    qtest::PressButton(m_pPage, 6411);
    EXPECT_EQ(m_nQuestions, 1);
    EXPECT_EQ(m_pPage->m_pList->GetItemCount(), 1) << "No keeps it";
    Answer(wxYES);
    qtest::PressButton(m_pPage, 6411);
    EXPECT_EQ(m_pPage->m_pList->GetItemCount(), 0);
    EXPECT_TRUE(g_EditedOptions.m_aShortcuts.empty());
    // -1 stands for no selection, and the fields are disabled along with it.
    EXPECT_EQ(m_pPage->m_nSelected, -1);
    EXPECT_FALSE(m_pPage->m_pKey->IsEnabled() || m_pPage->m_pText->IsEnabled() || m_pPage->m_pRemove->IsEnabled());
    // The count was restarted by the last Answer and rose to 1 with the removal. If it is still 1
    // after this press, the page asked nothing.
    qtest::PressButton(m_pPage, 6411);
    EXPECT_EQ(m_nQuestions, 1) << "nothing to remove, nothing asked";
}

TEST_F(KeyboardPage, SaveRemoveAllAndLoadGiveTheListBackInOrder)
{
    // A copy, not a reference: the removals below empty the original.
    const auto aSaved = g_EditedOptions.m_aShortcuts;
    const std::string sFile = m_sDir + "/round.wqkeys";
    // The same answerer serves the save and the later load, so both use this one path.
    AnswerFile(sFile);
    qtest::PressButton(m_pPage, 6413);
    Answer(wxYES);
    // Row 0 is removed each time because the remaining rows move up. The loop ends only because
    // every question is answered with Yes and each pass shortens the list.
    while (m_pPage->m_pList->GetItemCount() > 0)
    {
        qtest::SelectListRow(m_pPage->m_pList, 0);
        qtest::PressButton(m_pPage, 6411);
    }
    ASSERT_TRUE(g_EditedOptions.m_aShortcuts.empty());
    qtest::PressButton(m_pPage, 6412);
    ASSERT_EQ(g_EditedOptions.m_aShortcuts.size(), aSaved.size());
    for (size_t i = 0; i < aSaved.size(); ++i)
    {
        const auto &a = aSaved[i], &b = g_EditedOptions.m_aShortcuts[i];
        EXPECT_TRUE(a.m_nKeyCode == b.m_nKeyCode && a.m_sText == b.m_sText && a.m_bControl == b.m_bControl &&
                    a.m_bAlt == b.m_bAlt && a.m_bShift == b.m_bShift)
            << i;
        EXPECT_EQ(Row(static_cast<int>(i), 0), tShortcutKeyName(a.m_nKeyCode, a.m_bControl, a.m_bAlt, a.m_bShift));
    }
}

TEST_F(KeyboardPage, LoadingMergesRepeatedShortcutsAndStopsAt256)
{
    // Serves only as a container of shortcuts to be written to a file; it never becomes the
    // program's options.
    COptions file;
    AddShortcut(file, 348, L"replaced", false, false, false);  // F9, as in the list
    AddShortcut(file, 'Z', L"new", true, false, false);
    const std::string sMerge = m_sDir + "/merge.wqkeys";
    ASSERT_TRUE(SaveKeyboardSettings(file, wxString::FromUTF8(sMerge).ToStdWstring()));
    const size_t nBefore = g_EditedOptions.m_aShortcuts.size();
    AnswerFile(sMerge);
    qtest::PressButton(m_pPage, 6412);
    // Two records raise the count by one. F9 matches the first entry, whose text is replaced in
    // place, while Ctrl+Z is new and goes to the end, at index nBefore.
    ASSERT_EQ(g_EditedOptions.m_aShortcuts.size(), nBefore + 1);
    EXPECT_EQ(Row(0, 1), L"replaced");
    EXPECT_EQ(Row(static_cast<int>(nBefore), 0), L"Ctrl+Z");

    struct
    {
        uint32_t nClaimed, nHeld;
        // Loading stops at 256 entries, even when the header claims 0xFFFFFFFF. A file that ends
        // before its claimed count adds nothing: with 5 claimed and 2 held, the two complete
        // records are dropped as well.
        size_t nLoaded;
    } aCases[] = {{1000, 1000, 256}, {0xFFFFFFFF, 300, 256}, {3, 3, 3}, {5, 2, 0}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.nClaimed) + " claimed, " + std::to_string(c.nHeld) + " held");
        // Starting from an empty list makes the final size equal to the number loaded, with no
        // older entries to merge with.
        g_EditedOptions.m_aShortcuts.clear();
        m_pPage->FillList();
        const std::string sFile = m_sDir + "/many.wqkeys";
        qtest::WriteFile(sFile, KeysFile(c.nClaimed, c.nHeld));
        AnswerFile(sFile);
        qtest::PressButton(m_pPage, 6412);
        EXPECT_EQ(g_EditedOptions.m_aShortcuts.size(), c.nLoaded);
        EXPECT_EQ(m_pPage->m_pList->GetItemCount(), static_cast<int>(c.nLoaded));
    }
}

TEST_F(KeyboardPage, ScriptShortcutsOfAFileComeInOnlyWhenTheUserSaysSo)
{
    COptions file;
    // The $LUA$: prefix makes this entry a script. It is written before the plain one, so the
    // entry found at index nBefore later tells which of the two came in.
    AddShortcut(file, 'L', L"$LUA$:os.execute('x')", true, true, false);
    AddShortcut(file, 'M', L"plain", true, true, false);
    const std::string sFile = m_sDir + "/scripts.wqkeys";
    ASSERT_TRUE(SaveKeyboardSettings(file, wxString::FromUTF8(sFile).ToStdWstring()));
    const size_t nBefore = g_EditedOptions.m_aShortcuts.size();
    struct
    {
        const char* sHow;
        // 0 marks the case without any answerer, where user interaction is switched off instead.
        int nAnswer;
        size_t nAdded;
    } aCases[] = {{"yes", wxYES, 2}, {"no", wxNO, 1}, {"batch", 0, 1}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sHow);
        // Undoes the merge of the previous pass. Otherwise its entries would be matched as
        // repeats, and nBefore would no longer be the starting size.
        g_EditedOptions.m_aShortcuts = g_Options.m_aShortcuts;
        m_pPage->FillList();
        std::wstring sAsked;
        m_nQuestions = 0;
        if (c.nAnswer)
        {
            // Captures locals of this pass by reference, so it must not be called once the pass is
            // over. The next pass installs its own answerer or none.
            tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long nStyle, int nDefault) {
                ++m_nQuestions;
                sAsked = sText;
                // No has to be the default, so that a hasty confirmation leaves the scripts out.
                EXPECT_EQ(nDefault, wxNO);
                EXPECT_TRUE(nStyle & wxYES_NO);
                return c.nAnswer;
            });
            AnswerFile(sFile);
            qtest::PressButton(m_pPage, 6412);
            EXPECT_EQ(m_nQuestions, 1);
            EXPECT_NE(sAsked.find(L"Ctrl+Alt+L: $LUA$:os.execute('x')"), std::wstring::npos) << "the script is listed";
        }
        else
        {
            tPromptSetAnswerer(nullptr);
            tPromptSetNoUserInteraction(true);
            // The merge is called directly, without the button. It reports success although the
            // script was left out, and since the page took no part, FillList is needed afterwards.
            EXPECT_TRUE(tMergeShortcutFile(g_EditedOptions, wxString::FromUTF8(sFile).ToStdWstring()));
            tPromptSetNoUserInteraction(false);
            m_pPage->FillList();
        }
        ASSERT_EQ(g_EditedOptions.m_aShortcuts.size(), nBefore + c.nAdded);
        EXPECT_EQ(g_EditedOptions.m_aShortcuts[nBefore].m_sText, c.nAdded == 2 ? L"$LUA$:os.execute('x')" : L"plain");
        EXPECT_EQ(m_pPage->m_pList->GetItemCount(), static_cast<int>(nBefore + c.nAdded));
    }
    // A file without script shortcuts asks nothing.
    m_nQuestions = 0;
    Answer(wxNO);
    // A file that can't be read gives false and no question.
    EXPECT_FALSE(tMergeShortcutFile(g_EditedOptions, L"/no/such/file.wqkeys"));
    COptions plain;
    AddShortcut(plain, 'P', L"p", false, false, false);
    // Overwrites the earlier file, so the merge that follows sees no script entry.
    ASSERT_TRUE(SaveKeyboardSettings(plain, wxString::FromUTF8(sFile).ToStdWstring()));
    EXPECT_TRUE(tMergeShortcutFile(g_EditedOptions, wxString::FromUTF8(sFile).ToStdWstring()));
    EXPECT_EQ(m_nQuestions, 0);
}
