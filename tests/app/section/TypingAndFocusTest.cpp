// Keys and clicks on the sample glossary in the real frame under a window
// manager, sent as real input (the toolkit's simulator, and xdotool where
// it is installed): typing lands at the caret of the field clicked in, the
// quick-search box keeps what is typed into it, the menu bar opens at the
// first click after typing in an XML field.
#include "../../support/vkSectionFixture.h"
#include "vkCheckoutQuestionTyping.h"
#include "vkDisplayInputLock.h"
#include "vkScreenshot.h"
#include "vkTestProcess.h"
#include "vkWindowManagerBorders.h"
#include "vkNewTermbase.h"

#include "commands/vkController.h"
#include "menus/StartPage.h"
#include "preview/vkHtmlProvider.h"
#include "options/vkDlgOverlay.h"
#include "options/vkFieldEditControl.h"
#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditor.h"
#include "search/DlgSearchAndReplace.h"
#include "tree/LemmaTree.h"

#include "foundation/vkLocalisation.h"
#include "foundation/vkPrompt.h"
#include "io/vkCheckout.h"
#include "io/vkIO.h"
#include "database/vkODBC.h"
#include "io/vkIORegistry.h"
#include "model/vkNode.h"
#include "model/vkTextNode.h"
#include "model/vkUser.h"
#include "services/vkEntryHelpers.h"
#include "services/vkFrameCommands.h"
#include "services/vkTabs.h"
#include "languages/vkLanguageDatabase.h"
#include "foundation/vkUtils.h"
#include "model/vkNodeHelpers.h"
#include "model/vkDTD.h"
#include "services/vkCheckoutQuestion.h"
#include "services/vkModifyGate.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace
{
// Sends real keys and clicks to the attribute fields, the quick search, the menus and some dialogs
// of the program's frame, and checks both what a field shows and what its node stores. The fixture
// starts a window manager, opens a copy of the sample glossary and picks the preview; a derived
// one reopens the glossary as a database document whose entries must be checked out first. Typed
// text reaches the node some time after the key, so tests poll the stored value with a time limit,
// then write the old text back and rebuild the page.
class TypingAndFocus : public tcSectionTest
{
protected:
    void SetUp() override
    {
        tcSectionTest::SetUp();
        if (IsSkipped())
            return;
        // Read before anything here changes it. The skips below come before the setting is
        // touched, so a skipped test has nothing to put back, and TearDown leaves it alone in that
        // case.
        m_bNoUser = tPromptNoUserInteraction();
        // Focus and pointer grabs behave as users meet them only with a
        // window manager; the display is this process's own.
        if (!qtest::tcWindowManager::Installed())
            GTEST_SKIP() << "no window manager (openbox) installed";
        // The manager must be running before the frame opens, and the half second after it gives
        // it time to take charge of the display. It is stopped in TearDown after the windows are
        // gone.
        ASSERT_TRUE(m_WM.Start());
        qtest::PumpEvents(500);
        m_sCopy = CopyOfSample();
        if (m_sCopy.empty())
            GTEST_SKIP() << "no sample glossary in " << QUARN_BIN_DIR "/Samples";
        // Questions are off while the document opens. A test that wants one turns them on for the
        // part that asks and off again afterwards, so that closing the document does not wait for
        // an answer.
        tPromptSetNoUserInteraction(true);
        tSetController(&m_Controller);
        // The web view loads a page at each change, as users see it.
        if (WebPreview())
            g_nHTMLProvider = 2;
        OpenFrame(std::string(), wxSize(1200, 800));
        std::wstring sName = wxString::FromUTF8(m_sCopy).ToStdWstring();
        m_pFrame->OpenDocument(sName, true, false);
        qtest::PumpEvents(50);
        // This pointer is good as long as the document stays open. Tests that close and reopen it
        // have to fetch the section window again.
        m_pSection = m_pFrame->GetSelectedSectionWindow();
        ASSERT_NE(m_pSection, nullptr);
        if (WebPreview())
        {
            // The web view comes at the next turn of the loop; the pages
            // are laid out again around it.
            qtest::PumpEvents(300);
            m_pFrame->SendSizeEvent();
            qtest::PumpEvents(100);
        }
    }
    // Closes the document with questions off, so one left changed by a failed test cannot stop at
    // a prompt. The global controller pointer is cleared before the member it points to dies, and
    // the user-interaction setting goes back to what SetUp found.
    void TearDown() override
    {
        if (!IsSkipped())
        {
            tPromptSetFileAnswerer({});
            tPromptSetNoUserInteraction(true);
            if (m_pFrame && g_App.GetCurrentDoc())
                m_pFrame->TryCloseCurrentDocument();
            qtest::PumpEvents(20);
            tSetController(nullptr);
            tPromptSetNoUserInteraction(m_bNoUser);
        }
        tcSectionTest::TearDown();
        m_WM.Stop();
    }
    // Selects the entry with the headword and shows the attribute page.
    tcNode* Select(const wchar_t* sHeadword)
    {
        for (unsigned i = 0; i < m_pSection->m_apSorted.size(); ++i)
            if (auto* pEntry = static_cast<tcEntry*>(m_pSection->GetSortedEntryAt(i));
                pEntry && pEntry->IsKindOfClass(NODE_ENTRY) && pEntry->GetLemmaSign() &&
                std::wstring(pEntry->GetLemmaSign()) == sHeadword)
            {
                m_pSection->SelectListRow(static_cast<int>(i), false);
                m_pSection->m_pNotebook->SetSelection(0);
                Settle();
                return pEntry;
            }
        return nullptr;
    }
    // The attribute-page window that shows the text, and how to read it.
    wxWindow* FieldShowing(const wxString& sText, std::function<wxString()>& fRead)
    {
        for (tsF1Control& r : m_pSection->m_pAttributes1->m_aControls)
        {
            if (r.pXMLEditor && r.pXMLEditor->GetText() == sText)
            {
                WQXMLEditor* p = r.pXMLEditor;
                fRead = [p] { return p->GetText(); };
                return p;
            }
            if (r.pText && r.pText->GetValue() == sText)
            {
                CTextCtrl* p = r.pText;
                fRead = [p] { return p->GetValue(); };
                return p;
            }
        }
        return nullptr;
    }
    // Events and idle time, as the program's loop gives them.
    static void Settle(int nRounds = 10)
    {
        for (int i = 0; i < nRounds; ++i)
        {
            qtest::PumpEvents(20);
            wxTheApp->ProcessIdle();
        }
    }
    void Shot(const char* sName)
    {
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sDir) + "/" + sName + ".png").c_str());
    }
    // Asked from SetUp, when the object is fully built, so a derived fixture's override decides.
    // The answer is needed before the frame opens, since the provider number is set ahead of it.
    virtual bool WebPreview() const { return false; }
    CController m_Controller;
    std::string m_sCopy;
    CSection* m_pSection = nullptr;
    bool m_bNoUser = false;
    qtest::tcGuiWindowManager m_WM;
};

// Runs xdotool with the arguments; false when it is not installed or failed.
bool tXdotool(const std::vector<std::string>& aArgs)
{
    if (access("/usr/bin/xdotool", X_OK) != 0)
        return false;
    std::vector<std::string> a = {"/usr/bin/xdotool"};
    a.insert(a.end(), aArgs.begin(), aArgs.end());
    std::string sOut;
    return qtest::RunProgram(a, std::string(), &sOut) == 0;
}

// The text of the sense of "file" in the sample. FieldShowing uses it as the key to the field, so
// a test that types into it has to put back exactly this text, or the next round finds no field.
const wchar_t* const kSense = L"A named collection of data on a disk.";

// Sets the first text node below p that holds sOld to sNew.
bool tReplaceText(tcNode* p, const std::wstring& sOld, const std::wstring& sNew)
{
    for (tcNode* c : p->GetChildren())
    {
        if (c->GetClassType() == NODE_TEXTNODE && static_cast<tcText*>(c)->GetTextStr() == sOld)
        {
            static_cast<tcText*>(c)->SetText(sNew.c_str());
            return true;
        }
        if (tReplaceText(c, sOld, sNew))
            return true;
    }
    return false;
}
} // namespace

TEST_F(TypingAndFocus, ClickInTheMiddleThenEndThenTypingAppendsAtTheEnd)
{
    // The same steps run twice: with the toolkit's simulator, which sends the input from this
    // process, and with xdotool, a program of its own whose keys arrive from outside.
    for (const bool bXdotool : {false, true})
    {
        SCOPED_TRACE(bXdotool ? "xdotool" : "simulator");
        if (bXdotool && access("/usr/bin/xdotool", X_OK) != 0)
            continue;
        tcNode* pEntry = Select(L"file");
        ASSERT_NE(pEntry, nullptr);
        std::function<wxString()> fRead;
        wxWindow* pField = FieldShowing(kSense, fRead);
        ASSERT_NE(pField, nullptr);
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            const wxRect r = pField->GetScreenRect();
            // A quarter of the way in and at half height, so the click puts the caret inside the
            // text. End then has real work to do, and a W typed at the clicked place would show up
            // in the middle of the sentence.
            sim.MouseMove(r.GetLeft() + r.GetWidth() / 4, r.GetTop() + r.GetHeight() / 2);
            qtest::PumpEvents(50);
            sim.MouseClick();
            qtest::PumpEvents(200);
            if (bXdotool)
            {
                ASSERT_TRUE(tXdotool({"key", "End"}));
                qtest::PumpEvents(100);
                ASSERT_TRUE(tXdotool({"type", "W"}));
            }
            else
            {
                sim.Char(WXK_END);
                qtest::PumpEvents(100);
                sim.Char('W', wxMOD_SHIFT);
            }
            // Waits for any change and not for the wanted text, so a key that landed in the wrong
            // place ends the wait too and the comparison below can show where it went. The extra
            // 300 ms leave time for a late write-back to spoil the text.
            qtest::PumpUntil([&] { return fRead() != kSense; }, 3000);
            qtest::PumpEvents(300);
        }
        Shot(bXdotool ? "sense-end-typing-xdotool" : "sense-end-typing");
        EXPECT_EQ(fRead().utf8_string(), (wxString(kSense) + L"W").utf8_string());
        // The next case starts from the same text.
        ASSERT_TRUE(tReplaceText(pEntry, wxString(kSense + std::wstring(L"W")).ToStdWstring(), kSense));
        m_pSection->RebuildAttributes(false);
        Settle();
    }
}

TEST_F(TypingAndFocus, TypingIntoTheQuickSearchBoxStaysThere)
{
    for (const bool bXdotool : {false, true})
    {
        SCOPED_TRACE(bXdotool ? "xdotool" : "simulator");
        if (bXdotool && access("/usr/bin/xdotool", X_OK) != 0)
            continue;
        ASSERT_NE(Select(L"file"), nullptr);
        std::function<wxString()> fRead;
        ASSERT_NE(FieldShowing(kSense, fRead), nullptr);
        CTextCtrl* pQuick = m_pSection->m_pQuickSearch;
        ASSERT_NE(pQuick, nullptr);
        // ChangeValue sends no text event, unlike SetValue, so emptying the box starts no search
        // of its own.
        pQuick->ChangeValue(wxString());
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            const wxRect r = pQuick->GetScreenRect();
            sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
            qtest::PumpEvents(50);
            sim.MouseClick();
            qtest::PumpEvents(200);
            // Each key's selection is shown (at idle, as the program's loop
            // runs it) before the next key comes.
            for (int i = 0; i < 3; ++i)
            {
                if (bXdotool)
                    ASSERT_TRUE(tXdotool({"type", "z"}));
                else
                    sim.Char('z');
                Settle();
            }
            // Waits for all three letters. If one had gone to another window the box would hold
            // "zz" at most, the wait would run out and the comparison below would report it.
            qtest::PumpUntil([&] { return pQuick->GetValue() == L"zzz"; }, 3000);
            Settle();
        }
        Shot(bXdotool ? "quicksearch-typing-xdotool" : "quicksearch-typing");
        EXPECT_EQ(pQuick->GetValue(), L"zzz");
        // The quick search may have selected another entry; the sense of
        // "file" is what it was.
        EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());
        ASSERT_NE(Select(L"file"), nullptr);
        EXPECT_NE(FieldShowing(kSense, fRead), nullptr);
    }
}

TEST_F(TypingAndFocus, TheFirstClickOnTheMenuBarAfterTypingInAnXMLFieldOpensTheMenu)
{
    // Clicked at once after the keys, while the typed text is written back,
    // and after it was.
    for (const int nWaitMs : {0, 300})
    {
        SCOPED_TRACE(nWaitMs);
        ASSERT_NE(Select(L"file"), nullptr);
        std::function<wxString()> fRead;
        wxWindow* pField = FieldShowing(kSense, fRead);
        ASSERT_NE(pField, nullptr);
        int nOpened = 0, nClosed = 0;
        // Skip lets the frame's own menu handlers run as well. The two lambdas are kept in
        // variables because Unbind has to be given the same function objects as Bind, and they
        // must be unbound before the counters they capture go out of scope.
        auto onOpen = [&](wxMenuEvent& e) {
            ++nOpened;
            e.Skip();
        };
        auto onClose = [&](wxMenuEvent& e) {
            ++nClosed;
            e.Skip();
        };
        m_pFrame->Bind(wxEVT_MENU_OPEN, onOpen);
        m_pFrame->Bind(wxEVT_MENU_CLOSE, onClose);
        wxMenuBar* pBar = m_pFrame->GetMenuBar();
        ASSERT_NE(pBar, nullptr);
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            // The focus is set by call here and not by a click, since the click under test is the
            // one on the menu bar. End first puts the caret behind the sentence, so the expected
            // text is the old one with "ab" added.
            pField->SetFocus();
            qtest::PumpEvents(50);
            sim.Char(WXK_END);
            qtest::PumpEvents(50);
            sim.Text("ab");
            if (nWaitMs)
                qtest::PumpEvents(nWaitMs);
            const wxRect r = pBar->GetScreenRect();
            // 15 pixels from the bar's left edge is inside the first menu title. The click follows
            // the move without a pump in between, so in the round with no wait it comes as close
            // behind the keys as possible.
            sim.MouseMove(r.GetLeft() + 15, r.GetTop() + r.GetHeight() / 2);
            sim.MouseClick();
            qtest::PumpUntil([&] { return nOpened > 0; }, 3000);
            // The menu stays open while the written-back text is shown.
            qtest::PumpEvents(500);
            Shot("menubar-after-typing");
            // Read before Escape is sent, since Escape closes the menu and would count as well.
            EXPECT_EQ(nClosed, 0);
            sim.Char(WXK_ESCAPE);
            qtest::PumpEvents(200);
        }
        m_pFrame->Unbind(wxEVT_MENU_OPEN, onOpen);
        m_pFrame->Unbind(wxEVT_MENU_CLOSE, onClose);
        EXPECT_GE(nOpened, 1);
        EXPECT_EQ(fRead().utf8_string(), (wxString(kSense) + L"ab").utf8_string());
        // The entry is still the selected one, so the typed "ab" can be searched for below it. A
        // failed search ends the test, as the next round needs the field with its old text.
        ASSERT_TRUE(tReplaceText(m_pSection->m_pSelectedEntry, wxString(kSense + std::wstring(L"ab")).ToStdWstring(),
                                 kSense));
        m_pSection->RebuildAttributes(false);
        Settle();
    }
}

namespace
{
// The stored value a row of the attribute page edits: the text of its
// node for a text row, the attribute's value for an attribute row.
std::wstring tStoredValue(tcNode* pNode, uint32_t idAttr)
{
    if (idAttr == 0)
    {
        std::wstring s;
        for (tcNode* c : pNode->GetChildren())
            if (c->GetClassType() == NODE_TEXTNODE)
                s += static_cast<tcText*>(c)->GetTextStr();
        return s;
    }
    const wchar_t* s = pNode->GetAttributeS(pNode->GetElement()->FindAttributeByID(idAttr));
    return s ? s : L"";
}

// The counterpart for setting up and restoring a row. For text it changes the first text child and
// stops, so the node needs to have one, and with several the others keep their text. The page
// shows the new value once it has been rebuilt.
void tSetStoredValue(tcNode* pNode, uint32_t idAttr, const std::wstring& sValue)
{
    if (idAttr != 0)
    {
        pNode->SetAttributeS(pNode->GetElement()->FindAttributeByID(idAttr), sValue.c_str());
        return;
    }
    for (tcNode* c : pNode->GetChildren())
        if (c->GetClassType() == NODE_TEXTNODE)
        {
            static_cast<tcText*>(c)->SetText(sValue.c_str());
            return;
        }
}
} // namespace

namespace
{
// The same fixture with the web view, whose page loads go on while keys arrive. Tests that depend
// on that competition for the event loop, or on the page itself, derive from here.
class TypingWithWebPreview : public TypingAndFocus
{
protected:
    bool WebPreview() const override { return true; }
};
} // namespace

TEST_F(TypingWithWebPreview, TwoHundredKeysTypedFastAllReachTheFieldsNodeInOrder)
{
    // The sense's text (an XML editor) and its part of speech (a text box),
    // each filled and empty.
    struct tsCase
    {
        uint32_t idAttr;
        const wchar_t* sStart;
    } aCases[] = {
        {0, L"A filter that blocks unwanted network traffic."},
        {0, L""},
        {10000, L"n"},
        {10000, L""},
    };
    std::wstring sTyped;
    // The alphabet over and over, ending with "r" as the 200th key (199 % 26 is 17). Neighbouring
    // letters always differ, so a lost, doubled or swapped key changes the string at the place
    // where it happened.
    for (int i = 0; i < 200; ++i)
        sTyped += static_cast<wchar_t>(L'a' + i % 26);
    for (const bool bXdotool : {false, true})
    for (const tsCase& c : aCases)
    {
        if (bXdotool && access("/usr/bin/xdotool", X_OK) != 0)
            continue;
        SCOPED_TRACE(testing::Message() << (bXdotool ? "xdotool" : "simulator") << ", attribute " << c.idAttr
                                        << " starting with \"" << wxString(c.sStart).utf8_string() << "\"");
        tcNode* pEntry = Select(L"firewall");
        ASSERT_NE(pEntry, nullptr);
        tcNode* pSense = pEntry->GetChild(0);
        ASSERT_NE(pSense, nullptr);
        // Each case sets its own starting text in the model and rebuilds the page, so the empty
        // cases do not depend on what the sample holds. The rows are searched after that, as the
        // rebuild may replace the controls.
        tSetStoredValue(pSense, c.idAttr, c.sStart);
        m_pSection->RebuildAttributes(false);
        Settle();
        wxWindow* pField = nullptr;
        std::function<wxString()> fRead;
        // The row is found by node and attribute and not by its text, since two of the cases start
        // empty and an empty text would match other rows too.
        for (tsF1Control& r : m_pSection->m_pAttributes1->m_aControls)
            if (r.pNode == pSense && c.idAttr == 0 && r.pXMLEditor)
            {
                WQXMLEditor* p = r.pXMLEditor;
                pField = p;
                fRead = [p] { return p->GetText(); };
            }
            else if (r.pNode == pSense && r.idAttr == c.idAttr && r.pText)
            {
                CTextCtrl* p = r.pText;
                pField = p;
                fRead = [p] { return p->GetValue(); };
            }
        ASSERT_NE(pField, nullptr);
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            // A click that a busy display lost leaves the focus where it
            // was, and every key would go there: it is given again.
            for (int nClick = 0; nClick < 3 && wxWindow::FindFocus() != pField; ++nClick)
            {
                const wxRect r = pField->GetScreenRect();
                sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
                qtest::PumpEvents(50);
                sim.MouseClick();
                qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 2000);
            }
            ASSERT_EQ(wxWindow::FindFocus(), pField)
                << "the field never took the focus; it is on "
                << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"nothing");
            qtest::PumpEvents(200);
            // Puts the caret behind the starting text, because the click at the middle of the
            // field may have left it inside. The wanted result is the start followed by the 200
            // letters.
            sim.Char(WXK_END);
            qtest::PumpEvents(50);
            if (bXdotool)
            {
                // Another program types, so keys arrive while this one is
                // busy with the earlier ones, as a user's do. A loaded
                // machine holds the typist up for a second, once anywhere
                // (frozen) and once between a key's press and its release:
                // a display that repeated keys would type them again.
                auto fXdotool = [](const std::vector<std::string>& aArgs, bool bFreeze) {
                    std::vector<std::string> a = {"/usr/bin/xdotool"};
                    a.insert(a.end(), aArgs.begin(), aArgs.end());
                    const pid_t pid = qtest::SpawnProgram(a, std::string(), nullptr);
                    if (pid <= 0)
                        return false;
                    if (bFreeze)
                    {
                        // A hundred keys at 5 ms each take half a second or more, so a stop after
                        // 100 ms falls in the middle of the typing. The tool is then frozen for a
                        // second and goes on where it was.
                        qtest::PumpEvents(100);
                        kill(pid, SIGSTOP);
                        qtest::PumpEvents(1000);
                        kill(pid, SIGCONT);
                    }
                    int nStatus = 0;
                    return qtest::PumpUntil([&] { return waitpid(pid, &nStatus, WNOHANG) == pid; }, 30000) &&
                           WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
                };
                const std::string s = wxString(sTyped).utf8_string();
                // Index 100 is a "w" (100 % 26 is 22). It is left out of both typed pieces, 0 to
                // 99 before and 101 to 199 after, and sent as a press and a release a second
                // apart. The letters are plain ASCII, so byte and letter positions agree.
                const std::string sHeld = s.substr(100, 1);
                ASSERT_TRUE(fXdotool({"type", "--delay", "5", s.substr(0, 100)}, true));
                ASSERT_TRUE(fXdotool({"keydown", sHeld}, false));
                qtest::PumpEvents(1000);
                ASSERT_TRUE(fXdotool({"keyup", sHeld}, false));
                ASSERT_TRUE(fXdotool({"type", "--delay", "5", s.substr(101)}, false));
            }
            else
                for (size_t i = 0; i < sTyped.size(); ++i)
                {
                    sim.Char(sTyped[i]);
                    qtest::PumpEvents(5);
                    // The model asks for a refresh now and then, while
                    // the field's last keys are not yet stored.
                    if (i % 50 == 49)
                        m_pSection->RebuildAttributes(false);
                }
            const std::wstring sWanted = c.sStart + sTyped;
            // Waits for the complete text for up to five seconds. The settling after it matters as
            // much: a write-back that comes late with an older text would undo the match, and the
            // comparisons below would see it.
            qtest::PumpUntil([&] { return tStoredValue(pSense, c.idAttr) == sWanted; }, 5000);
            Settle();
        }
        Shot("fast-typing");
        EXPECT_EQ(wxString(tStoredValue(pSense, c.idAttr)).utf8_string(),
                  wxString(c.sStart + sTyped).utf8_string());
        EXPECT_EQ(fRead().utf8_string(), wxString(c.sStart + sTyped).utf8_string());
        // The second and fourth case started from an empty text, which is not what the sample
        // holds, so the text of the filled case for the same field is put back instead of the
        // case's own start.
        tSetStoredValue(pSense, c.idAttr, c.idAttr == 0 ? aCases[0].sStart : aCases[2].sStart);
        m_pSection->RebuildAttributes(false);
        Settle();
    }
}

TEST_F(TypingWithWebPreview, AClickOnTheEntryListRightAfterTypingSelectsThatEntryAndTheTextStaysInTheFirst)
{
    // The sample's sense of this entry, kept here beside the stored value that each round reads
    // for itself and restores from.
    const std::wstring sFirewall = L"A filter that blocks unwanted network traffic.";
    for (const bool bXMLField : {true, false})
    {
        SCOPED_TRACE(bXMLField ? "sense text" : "part of speech");
        tcNode* pFirewall = Select(L"firewall");
        ASSERT_NE(pFirewall, nullptr);
        tcNode* pSense = pFirewall->GetChild(0);
        const uint32_t idAttr = bXMLField ? 0 : 10000;
        const std::wstring sBefore = tStoredValue(pSense, idAttr);
        wxWindow* pField = nullptr;
        // Picks the sense's XML field or its part-of-speech box, depending on the round. Both are
        // tried because the two kinds of control hold back their last keys in code of their own.
        for (tsF1Control& r : m_pSection->m_pAttributes1->m_aControls)
            if (r.pNode == pSense && bXMLField && r.pXMLEditor)
                pField = r.pXMLEditor;
            else if (r.pNode == pSense && !bXMLField && r.idAttr == idAttr && r.pText)
                pField = r.pText;
        ASSERT_NE(pField, nullptr);
        // The list row of "folder", -1 until it is found. It is looked up among the sorted rows,
        // since the list control addresses its items by that index.
        int nOtherRow = -1;
        for (unsigned i = 0; i < m_pSection->m_apSorted.size(); ++i)
            if (auto* p = static_cast<tcEntry*>(m_pSection->GetSortedEntryAt(i));
                p && p->GetLemmaSign() && std::wstring(p->GetLemmaSign()) == L"folder")
                nOtherRow = static_cast<int>(i);
        ASSERT_GE(nOtherRow, 0);
        // A row that is scrolled out of view has no place on the screen to click at, so it is
        // brought into view and the list settles before its rectangle is read.
        m_pSection->m_pEntryList->EnsureVisible(nOtherRow);
        Settle();
        wxRect rcRow;
        ASSERT_TRUE(m_pSection->m_pEntryList->GetItemRect(nOtherRow, rcRow));
        tcNode* pOther = static_cast<tcNode*>(m_pSection->GetSortedEntryAt(static_cast<unsigned>(nOtherRow)));
        // Noted so that the test can tell whether "abc" ended up in the entry that was clicked
        // instead of the one it was typed into.
        const std::wstring sOther = tStoredValue(pOther->GetChild(0), idAttr);
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            pField->SetFocus();
            qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
            qtest::PumpEvents(200);
            ASSERT_EQ(wxWindow::FindFocus(), pField);
            sim.Char(WXK_END);
            qtest::PumpEvents(20);
            sim.Text("abc");
            qtest::PumpEvents(10);
            // At once, while the typed keys are not yet stored.
            sim.MouseMove(m_pSection->m_pEntryList->ClientToScreen(rcRow.GetPosition() +
                                                                   wxPoint(10, rcRow.GetHeight() / 2)));
            sim.MouseClick();
            qtest::PumpUntil([&] { return m_pSection->m_pSelectedEntry == pOther; }, 3000);
            Settle();
        }
        Shot("click-list-after-typing");
        EXPECT_EQ(m_pSection->m_pSelectedEntry, pOther);
        // Read from the node of the first entry, which the page no longer shows. Leaving the entry
        // has to store the waiting keys before the controls are given to the next one; for a
        // stored "n" the result is "nabc".
        EXPECT_EQ(wxString(tStoredValue(pSense, idAttr)).utf8_string(), wxString(sBefore + L"abc").utf8_string());
        EXPECT_EQ(wxString(tStoredValue(pOther->GetChild(0), idAttr)).utf8_string(), wxString(sOther).utf8_string());
        tSetStoredValue(pSense, idAttr, sBefore);
        m_pSection->RebuildAttributes(false);
        Settle();
    }
}

namespace
{
// A store of a client: every entry starts checked in, and the check-out
// question comes at the first edit.
class tcClientStoreIO : public tcIO
{
public:
    int OpenDatasource(const wchar_t*) override { return 1; }
    wxString GetDatasource() override { return "client"; }
    // Reports an entry as checked out by this user once RequestCheckout has noted it, and as not
    // checked out before. The question depends on this answer, so after a Yes the later keys go
    // through without another one.
    void GetCheckoutStatus(tcNode* pEntry, tcCheckout& status, bool) override
    {
        status.m_nStatus = m_setOut.count(pEntry) ? CHECKOUT_CHECKEDOUTSELF : CHECKOUT_NOTCHECKEDOUT;
    }
    // Grants the request at once, reports that the entry did not change in the meantime, and
    // remembers it so that the next status query agrees with what is returned here.
    bool RequestCheckout(tcNode* pEntry, tcCheckout& status, teChangedStatus& eChanged) override
    {
        eChanged = CHANGEDSTATUS_NONE;
        m_setOut.insert(pEntry);
        status.m_nStatus = CHECKOUT_CHECKEDOUTSELF;
        return true;
    }
    // Keyed by node pointer. The tests make a new store for each case, so an entry that was
    // checked out in one case starts checked in again in the next.
    std::set<tcNode*> m_setOut;
};
} // namespace

TEST_F(TypingWithWebPreview, TheCheckOutQuestionComesBeforeTheFirstKeyAndAYesKeepsThatKey)
{
    // A kind of network store of its own, whatever kinds are registered.
    ASSERT_NE(g_pIORegistry, nullptr);
    const _tGUID clientType = {{0x5e, 0x11, 0x7a, 0x9c, 0x42, 0x0b, 0x4d, 0x61, 0x8e, 0x33, 0x0f, 0x27, 0xc1, 0x9d,
                                0x66, 0x01}};
    // Registered for its flags: the code that asks looks up the network flag by datasource type.
    // The two functions are never meant to open anything, so one returns null and the other
    // declines.
    g_pIORegistry->RegisterIO(clientType, IOFLAG_NETWORK, L"testclient", L"Test client",
                              []() -> tcIO* { return nullptr; }, [](std::wstring&) { return false; });
    // Unregisters in its destructor, so the type leaves the global registry also when a failed
    // assertion returns from the middle of the test. The registry pointer is tested because it is
    // a global that may be gone by then.
    struct tsUnregister
    {
        _tGUID guid;
        ~tsUnregister()
        {
            if (g_pIORegistry)
                g_pIORegistry->Unregister(guid);
        }
    } unregister{clientType};
    ASSERT_NE(g_pIORegistry->GetIOFlags(clientType) & IOFLAG_NETWORK, 0);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(pDoc, nullptr);
    struct tsCase
    {
        // Both kinds of field with both answers. A Yes has to keep the key that raised the
        // question, a No has to leave the field and the stored value as they were.
        bool bXMLField;
        int nAnswer;
    } aCases[] = {{true, wxYES}, {false, wxYES}, {true, wxNO}, {false, wxNO}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << (c.bXMLField ? "sense text" : "part of speech") << ", answer "
                                        << (c.nAnswer == wxYES ? "Yes" : "No"));
        tcNode* pFirewall = Select(L"firewall");
        ASSERT_NE(pFirewall, nullptr);
        tcNode* pSense = pFirewall->GetChild(0);
        const uint32_t idAttr = c.bXMLField ? 0 : 10000;
        const std::wstring sBefore = tStoredValue(pSense, idAttr);
        wxWindow* pField = nullptr;
        std::function<wxString()> fRead;
        for (tsF1Control& r : m_pSection->m_pAttributes1->m_aControls)
            if (r.pNode == pSense && c.bXMLField && r.pXMLEditor)
            {
                WQXMLEditor* p = r.pXMLEditor;
                pField = p;
                fRead = [p] { return p->GetText(); };
            }
            else if (r.pNode == pSense && !c.bXMLField && r.idAttr == idAttr && r.pText)
            {
                CTextCtrl* p = r.pText;
                pField = p;
                fRead = [p] { return p->GetValue(); };
            }
        ASSERT_NE(pField, nullptr);

        tcClientStoreIO store;
        store.SetDatasourceType(clientType);
        store.SetDoc(pDoc);
        tcCheckoutControllerIO controller(pDoc, &store);
        // Null when the document had no controller. That is told apart again at the end, where the
        // map entry is erased instead of being left with a null pointer, so the map looks as it
        // did before the case.
        tcCheckoutController* pOld = g_CheckoutControllers.count(pDoc) ? g_CheckoutControllers[pDoc] : nullptr;
        // The controller and its store are locals of this round, so the map must stop pointing at
        // them before the round ends.
        g_CheckoutControllers[pDoc] = &controller;
        // The question is a real window that takes the keyboard while it is
        // up, as the message box does.
        std::vector<std::wstring> asAsked;
        std::wstring sShownWhenAsked;
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
            asAsked.push_back(sText);
            // Read at the moment of the question, before the answer is known. If it already held
            // the "x", the key would have reached the field first and a No would have to take it
            // back.
            sShownWhenAsked = fRead().ToStdWstring();
            wxDialog dlg(m_pFrame, wxID_ANY, "Confirm");
            auto* pButton = new wxButton(&dlg, wxID_YES, "Yes");
            pButton->SetFocus();
            wxTimer timer;
            // ShowModal runs an event loop of its own in which the timer fires, so the dialog
            // closes itself after 300 ms. Its result is ignored: what the program gets is the
            // answer of the case, returned below.
            timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dlg.EndModal(wxID_YES); });
            timer.StartOnce(300);
            dlg.ShowModal();
            return c.nAnswer;
        });
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            pField->SetFocus();
            qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
            qtest::PumpEvents(200);
            ASSERT_EQ(wxWindow::FindFocus(), pField);
            sim.Char(WXK_END);
            qtest::PumpEvents(20);
            sim.Char('x');
            // Waits for the question and not for the text, since after a No there is no text to
            // wait for.
            qtest::PumpUntil([&] { return !asAsked.empty(); }, 3000);
            qtest::PumpEvents(100);
            if (c.nAnswer == wxYES)
            {
                // Typed after the answer, with no new click, so the keys arrive just if the field
                // got the keyboard back from the dialog. Together with the first key the value
                // grows by "xyz".
                sim.Text("yz");
                qtest::PumpUntil([&] { return tStoredValue(pSense, idAttr) == sBefore + L"xyz"; }, 3000);
            }
            Settle();
        }
        Shot("check-out-question-first-key");
        tPromptSetAnswerer({});
        tPromptSetNoUserInteraction(true);
        g_CheckoutControllers[pDoc] = pOld;
        if (!pOld)
            g_CheckoutControllers.erase(pDoc);
        // Checked after the prompts and the controller map have been put back, so that a failure
        // here leaves nothing of the case behind.
        ASSERT_FALSE(asAsked.empty());
        EXPECT_NE(asAsked[0].find(L"check this entry out now?"), std::wstring::npos);
        // Asked before the key reached the field.
        EXPECT_EQ(wxString(sShownWhenAsked).utf8_string(), wxString(sBefore).utf8_string());
        const std::wstring sWanted = c.nAnswer == wxYES ? sBefore + L"xyz" : sBefore;
        // The count is checked for Yes alone. After a No the entry is still not checked out, so a
        // further question would be in order.
        if (c.nAnswer == wxYES)
        {
            EXPECT_EQ(asAsked.size(), 1u);
        }
        EXPECT_EQ(wxString(tStoredValue(pSense, idAttr)).utf8_string(), wxString(sWanted).utf8_string());
        EXPECT_EQ(fRead().utf8_string(), wxString(sWanted).utf8_string());
        tSetStoredValue(pSense, idAttr, sBefore);
        m_pSection->RebuildAttributes(false);
        Settle();
    }
}

namespace
{
// The attribute page's editable fields in row order: the window and its
// node (with the attribute, 0 for the node's text).
struct tsF1Field
{
    // Good until the page is rebuilt, which may make new windows. The node and attribute stay the
    // same and serve to find the field again.
    wxWindow* pWindow;
    tcNode* pNode;
    uint32_t idAttr;
};
// Leaves out hidden controls and text boxes that cannot be edited, so the result is what a user
// could type in, in the order of the page's control table. The text of an XML row is given
// attribute 0, the value that tStoredValue takes for a node's own text.
std::vector<tsF1Field> tF1Fields(CAttributes1* p)
{
    std::vector<tsF1Field> a;
    for (tsF1Control& r : p->m_aControls)
        if (r.pXMLEditor && r.pXMLEditor->IsShown())
            a.push_back({r.pXMLEditor, r.pNode, 0});
        else if (r.pText && r.pText->IsShown() && r.pText->IsEditable())
            a.push_back({r.pText, r.pNode, r.idAttr});
    return a;
}
// The page's first attribute row (a plain one-line field), or with bXML its
// first text row (an XML field); a null window when there is none.
tsF1Field tFirstF1Field(CAttributes1* p, bool bXML)
{
    for (const tsF1Field& f : tF1Fields(p))
    {
        auto* pText = dynamic_cast<CTextCtrl*>(f.pWindow);
        if (bXML ? dynamic_cast<WQXMLEditor*>(f.pWindow) != nullptr : pText && !pText->IsMultiLineField())
            return f;
    }
    return {};
}
// Opens the frame's Edit menu with a click on the menu bar.
void tClickEditMenu(wxUIActionSimulator& sim, wxMenuBar* pBar)
{
    const wxRect r = pBar->GetScreenRect();
    sim.MouseMove(r.GetLeft() + 58, r.GetTop() + r.GetHeight() / 2);
    qtest::PumpEvents(50);
    sim.MouseClick();
    qtest::PumpEvents(400);
}
} // namespace

TEST_F(TypingAndFocus, TabAndShiftTabMoveBetweenFieldsAndEveryKeyTypedAfterReachesTheField)
{
    tcNode* pEntry = Select(L"byte");
    ASSERT_NE(pEntry, nullptr);
    const std::vector<tsF1Field> aFields = tF1Fields(m_pSection->m_pAttributes1);
    // From the headword's field on, through text boxes and XML fields alike.
    size_t nFirst = aFields.size();
    for (size_t i = 0; i < aFields.size(); ++i)
        if (tStoredValue(aFields[i].pNode, aFields[i].idAttr) == L"byte")
            nFirst = i;
    ASSERT_LT(nFirst + 2, aFields.size());
    std::vector<tsF1Field> aWalk(aFields.begin() + static_cast<long>(nFirst), aFields.end());
    bool bXMLField = false, bTextBox = false;
    // The conditional yields one of the two flags itself, and the assignment sets that one. After
    // the loop both are true if the walk has fields of both kinds.
    for (const tsF1Field& f : aWalk)
        (dynamic_cast<WQXMLEditor*>(f.pWindow) ? bXMLField : bTextBox) = true;
    EXPECT_TRUE(bXMLField && bTextBox) << "the walk crosses both kinds of field";
    std::vector<std::wstring> asBefore;
    for (const tsF1Field& f : aWalk)
        asBefore.push_back(tStoredValue(f.pNode, f.idAttr));
    // Reports the failure and also returns it, so that the loops can stop there. Typing on after a
    // missed Tab would put the letters into a field whose text is not being looked after.
    const auto fCheckFocus = [&](size_t i, const char* sKey) {
        qtest::PumpUntil([&] { return wxWindow::FindFocus() == aWalk[i].pWindow; }, 3000);
        EXPECT_EQ(wxWindow::FindFocus(), aWalk[i].pWindow) << sKey << " to field " << i;
        return wxWindow::FindFocus() == aWalk[i].pWindow;
    };
    {
        tcDisplayInputLock lock;
        wxUIActionSimulator sim;
        const wxRect r = aWalk[0].pWindow->GetScreenRect();
        sim.MouseMove(r.GetLeft() + r.GetWidth() / 4, r.GetTop() + r.GetHeight() / 2);
        qtest::PumpEvents(50);
        sim.MouseClick();
        // Tab is what is looked at here; a click that another window took
        // (a menu the test before left open) is not.
        qtest::PumpUntil([&] { return wxWindow::FindFocus() == aWalk[0].pWindow; }, 1000);
        if (wxWindow::FindFocus() != aWalk[0].pWindow)
            aWalk[0].pWindow->SetFocus();
        ASSERT_TRUE(fCheckFocus(0, "click"));
        qtest::PumpEvents(100);
        // Forward, typing at once after each Tab: every key reaches its field.
        for (size_t i = 1; i < aWalk.size(); ++i)
        {
            // Sent before Tab so that nothing is selected when Tab comes.
            sim.Char(WXK_END);
            sim.Char(WXK_TAB);
            if (!fCheckFocus(i, "Tab"))
                break;
            // Tab into a text box selects its text, and the first "q" would replace it. End drops
            // the selection and puts the caret behind the text, so the letters are added.
            sim.Char(WXK_END);
            sim.Text("qq");
            qtest::PumpUntil([&] { return tStoredValue(aWalk[i].pNode, aWalk[i].idAttr) == asBefore[i] + L"qq"; },
                             3000);
            if (i == 1)
                Shot("tab-to-next-field");
        }
        // And back.
        for (size_t i = aWalk.size() - 1; i-- > 0;)
        {
            sim.Char(WXK_TAB, wxMOD_SHIFT);
            if (!fCheckFocus(i, "Shift+Tab"))
                break;
        }
        sim.Char(WXK_END);
        sim.Text("zz");
        qtest::PumpUntil([&] { return tStoredValue(aWalk[0].pNode, aWalk[0].idAttr) == asBefore[0] + L"zz"; }, 3000);
        Settle();
    }
    for (size_t i = 0; i < aWalk.size(); ++i)
    {
        // The first field was typed in once, after the way back, and got "zz"; the others got "qq"
        // on the way forward. A key that went to a neighbour shows up as a wrong text in two
        // fields.
        const std::wstring sWanted = asBefore[i] + (i == 0 ? L"zz" : L"qq");
        EXPECT_EQ(wxString(tStoredValue(aWalk[i].pNode, aWalk[i].idAttr)).utf8_string(), wxString(sWanted).utf8_string())
            << "field " << i;
        tSetStoredValue(aWalk[i].pNode, aWalk[i].idAttr, asBefore[i]);
    }
    m_pSection->RebuildAttributes(false);
    Settle();
}

namespace
{
// A process of its own: a modal window of the test before it leaves the
// display's pointer to that window, and a click then reaches no field.
class CheckOutAtTheClick : public TypingWithWebPreview
{
};
} // namespace

// The check-out question comes at the click into the field, before any key:
// what is typed after it is answered reaches the field whole (Yes) or
// nothing (No), and a Ctrl+S typed then saves.
TEST_F(CheckOutAtTheClick, TheQuestionComesAtTheClickAndTheKeysAndCtrlSTypedAfterItAreKept)
{
    ASSERT_NE(g_pIORegistry, nullptr);
    const _tGUID clientType = {{0x5e, 0x11, 0x7a, 0x9c, 0x42, 0x0b, 0x4d, 0x61, 0x8e, 0x33, 0x0f, 0x27, 0xc1, 0x9d,
                                0x66, 0x02}};
    g_pIORegistry->RegisterIO(clientType, IOFLAG_NETWORK, L"testclient2", L"Test client",
                              []() -> tcIO* { return nullptr; }, [](std::wstring&) { return false; });
    struct tsUnregister
    {
        _tGUID guid;
        ~tsUnregister()
        {
            if (g_pIORegistry)
                g_pIORegistry->Unregister(guid);
        }
    } unregister{clientType};
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(pDoc, nullptr);
    struct tsCase
    {
        bool bXMLField;
        int nAnswer;
    } aCases[] = {{true, wxYES}, {false, wxYES}, {true, wxNO}, {false, wxNO}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << (c.bXMLField ? "sense text" : "part of speech") << ", answer "
                                        << (c.nAnswer == wxYES ? "Yes" : "No"));
        tcNode* pFirewall = Select(L"firewall");
        ASSERT_NE(pFirewall, nullptr);
        tcNode* pSense = pFirewall->GetChild(0);
        const uint32_t idAttr = c.bXMLField ? 0 : 10000;
        const std::wstring sBefore = tStoredValue(pSense, idAttr);
        wxWindow* pField = nullptr;
        std::function<wxString()> fRead;
        for (tsF1Control& r : m_pSection->m_pAttributes1->m_aControls)
            if (r.pNode == pSense && c.bXMLField && r.pXMLEditor)
            {
                WQXMLEditor* p = r.pXMLEditor;
                pField = p;
                fRead = [p] { return p->GetText(); };
            }
            else if (r.pNode == pSense && !c.bXMLField && r.idAttr == idAttr && r.pText)
            {
                CTextCtrl* p = r.pText;
                pField = p;
                fRead = [p] { return p->GetValue(); };
            }
        ASSERT_NE(pField, nullptr);

        tcClientStoreIO store;
        store.SetDatasourceType(clientType);
        store.SetDoc(pDoc);
        tcCheckoutControllerIO controller(pDoc, &store);
        tcCheckoutController* pOld = g_CheckoutControllers.count(pDoc) ? g_CheckoutControllers[pDoc] : nullptr;
        g_CheckoutControllers[pDoc] = &controller;
        std::vector<std::wstring> asAsked;
        std::wstring sShownWhenAsked;
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
            asAsked.push_back(sText);
            sShownWhenAsked = fRead().ToStdWstring();
            wxDialog dlg(m_pFrame, wxID_ANY, "Confirm");
            auto* pButton = new wxButton(&dlg, wxID_YES, "Yes");
            pButton->SetFocus();
            wxTimer timer;
            timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dlg.EndModal(wxID_YES); });
            timer.StartOnce(300);
            dlg.ShowModal();
            return c.nAnswer;
        });
        // The file's content before this case, so that a Yes case can prove that Ctrl+S wrote to
        // disk and did not merely clear the changed mark. It is read anew each time because an
        // earlier case may have saved already.
        const std::string sFileBefore = qtest::ReadFile(m_sCopy);
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            // A click that a busy display lost (the field never took the
            // focus and nothing was asked) is given once more.
            for (int nClick = 0; nClick < 2 && asAsked.empty(); ++nClick)
            {
                if (nClick > 0 && wxWindow::FindFocus() == pField)
                    break;
                const wxRect r = pField->GetScreenRect();
                sim.MouseMove(r.GetLeft() + r.GetWidth() / 2, r.GetTop() + r.GetHeight() / 2);
                qtest::PumpEvents(50);
                qtest::PumpEvents(100);
                // Press and release are sent apart, with events handled in between, as a real
                // click takes some time and the question may come up before the button is let go.
                sim.MouseDown();
                qtest::PumpEvents(50);
                sim.MouseUp();
                // Asked from the loop's idle time, as the program's loop
                // gives it.
                for (int i = 0; i < 150 && asAsked.empty(); ++i)
                    Settle(1);
            }
            // The dialog had the keyboard, so the field has to get it back before End and the text
            // are sent.
            qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
            qtest::PumpEvents(100);
            sim.Char(WXK_END);
            if (c.nAnswer == wxYES)
            {
                // No wait between the text and Ctrl+S: the save comes while the last letters may
                // still be on their way to the entry, and it has to include them. The wait that
                // follows asks for both, the full text stored and the document clean.
                sim.Text("display");
                sim.Char('S', wxMOD_CONTROL);
                qtest::PumpUntil([&] { return tStoredValue(pSense, idAttr) == sBefore + L"display" && !pDoc->IsDirty(); },
                                 5000);
            }
            Settle();
        }
        Shot("check-out-question-at-click");
        tPromptSetAnswerer({});
        tPromptSetNoUserInteraction(true);
        g_CheckoutControllers[pDoc] = pOld;
        if (!pOld)
            g_CheckoutControllers.erase(pDoc);
        ASSERT_FALSE(asAsked.empty()) << "asked at the click";
        EXPECT_NE(asAsked[0].find(L"check this entry out now?"), std::wstring::npos);
        EXPECT_EQ(wxString(sShownWhenAsked).utf8_string(), wxString(sBefore).utf8_string());
        const std::wstring sWanted = c.nAnswer == wxYES ? sBefore + L"display" : sBefore;
        EXPECT_EQ(wxString(tStoredValue(pSense, idAttr)).utf8_string(), wxString(sWanted).utf8_string());
        EXPECT_EQ(fRead().utf8_string(), wxString(sWanted).utf8_string());
        if (c.nAnswer == wxYES)
        {
            EXPECT_EQ(asAsked.size(), 1u) << "asked once";
            EXPECT_FALSE(pDoc->IsDirty()) << "Ctrl+S saved";
            // Compares the file itself, as the changed mark alone could be cleared without a save.
            // The content before was read in this same case, so a save of an earlier case does not
            // count.
            EXPECT_NE(qtest::ReadFile(m_sCopy), sFileBefore) << "Ctrl+S wrote the file";
        }
        tSetStoredValue(pSense, idAttr, sBefore);
        m_pSection->RebuildAttributes(false);
        Settle();
    }
}

namespace
{
// Notes the menu commands that reach any window, and keeps them from
// running (New would close the document the test types in).
class tcMenuCommandCatcher : public wxEventFilter
{
public:
    // bRun: the commands are noted and still run.
    explicit tcMenuCommandCatcher(std::set<int> setIDs, bool bRun = false) : m_setIDs(std::move(setIDs)), m_bRun(bRun)
    {
        // The filter is on a list of the whole program and sees events before the windows'
        // handlers do. The destructor takes it off again, so the object has to live exactly as
        // long as commands are to be caught; the tests make it a local of one case.
        wxEvtHandler::AddFilter(this);
    }
    ~tcMenuCommandCatcher() override { wxEvtHandler::RemoveFilter(this); }
    // Events other than the listed menu commands pass untouched. A listed one is noted; then
    // Event_Processed ends its handling there, while Event_Skip, used with m_bRun, lets the
    // command reach its handler as usual.
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_MENU || !m_setIDs.count(event.GetId()))
            return Event_Skip;
        m_anCaught.push_back(event.GetId());
        return m_bRun ? Event_Skip : Event_Processed;
    }
    std::vector<int> m_anCaught;

private:
    std::set<int> m_setIDs;
    bool m_bRun;
};
} // namespace

TEST_F(TypingAndFocus, CtrlNAndCtrlSInAFieldRunTheMenuCommandUnlessTheUserBoundTheKeyThere)
{
    tcNode* pEntry = Select(L"byte");
    ASSERT_NE(pEntry, nullptr);
    const std::vector<tsF1Field> aFields = tF1Fields(m_pSection->m_pAttributes1);
    // The headword's field and a field of the other kind after it.
    std::vector<tsF1Field> aTried;
    // Starts at the headword's field and adds the first later field of the other kind: after a
    // text box an XML field, after an XML field a text box. Two are enough, so the loop ends
    // there.
    for (const tsF1Field& f : aFields)
        if (aTried.empty() ? tStoredValue(f.pNode, f.idAttr) == L"byte"
                           : (dynamic_cast<WQXMLEditor*>(f.pWindow) != nullptr) !=
                                 (dynamic_cast<WQXMLEditor*>(aTried[0].pWindow) != nullptr))
        {
            aTried.push_back(f);
            if (aTried.size() == 2)
                break;
        }
    ASSERT_EQ(aTried.size(), 2u) << "a text box and an XML field";
    // Ctrl+N types a letter from the built-in table, as a new user has it;
    // Ctrl+S is in no table.
    const std::vector<tsKeyboardShortcut> aShortcutsOfTheRun = g_Options.m_aShortcuts;
    g_Options.m_aShortcuts.clear();
    LoadDefaultKeyboardShortcuts(g_Options);
    ASSERT_TRUE(std::any_of(g_Options.m_aShortcuts.begin(), g_Options.m_aShortcuts.end(),
                            [](const tsKeyboardShortcut& k) { return k.m_nKeyCode == 'N' && k.m_bControl; }));
    // The built-in table as loaded. Each case starts from this copy, since adding the user's
    // shortcut changes the list and would carry over into the next field.
    const std::vector<tsKeyboardShortcut> aShortcutsBefore = g_Options.m_aShortcuts;
    struct tsCase
    {
        const char* sWhat;
        char cKey;
        // The user's own text for Ctrl+key; null keeps the built-in table.
        const wchar_t* sUserText;
        // The menu command the key has to run, or 0 when the key has to type the user's text into
        // the field instead.
        int nCommand;
    } aCases[] = {
        {"Ctrl+N with the built-in table", 'n', nullptr, ID_FILE_NEW},
        {"Ctrl+S", 's', nullptr, ID_FILE_SAVE},
        {"Ctrl+N that the user bound to a letter", 'n', L"\u00f1", 0},
    };
    for (const tsCase& c : aCases)
        for (const tsF1Field& f : aTried)
        {
            SCOPED_TRACE(testing::Message() << c.sWhat << " in the "
                                            << (dynamic_cast<WQXMLEditor*>(f.pWindow) ? "XML field" : "text box"));
            g_Options.m_aShortcuts = aShortcutsBefore;
            if (c.sUserText)
                AddShortcut(g_Options, 'N', c.sUserText, true, false, false);
            const std::wstring sBefore = tStoredValue(f.pNode, f.idAttr);
            // A new catcher for each field, so its list holds what this one key press caused. It
            // keeps the commands from running: a real New would close the document and with it the
            // fields under test.
            tcMenuCommandCatcher catcher({ID_FILE_NEW, ID_FILE_SAVE});
            {
                tcDisplayInputLock lock;
                wxUIActionSimulator sim;
                f.pWindow->SetFocus();
                qtest::PumpUntil([&] { return wxWindow::FindFocus() == f.pWindow; }, 3000);
                ASSERT_EQ(wxWindow::FindFocus(), f.pWindow);
                qtest::PumpEvents(50);
                sim.Char(WXK_END);
                sim.Char(c.cKey, wxMOD_CONTROL);
                // Ends on either outcome, a caught command or a changed text, so a key that does
                // the wrong thing is seen at once instead of after the time limit.
                qtest::PumpUntil(
                    [&] { return !catcher.m_anCaught.empty() || tStoredValue(f.pNode, f.idAttr) != sBefore; }, 2000);
                Settle();
            }
            if (c.nCommand)
            {
                // Both halves count: the command came once and alone, and the key left no letter
                // behind in the entry.
                EXPECT_EQ(catcher.m_anCaught, std::vector<int>{c.nCommand});
                EXPECT_EQ(wxString(tStoredValue(f.pNode, f.idAttr)).utf8_string(), wxString(sBefore).utf8_string());
            }
            else
            {
                EXPECT_TRUE(catcher.m_anCaught.empty());
                EXPECT_EQ(wxString(tStoredValue(f.pNode, f.idAttr)).utf8_string(),
                          wxString(sBefore + c.sUserText).utf8_string());
            }
            tSetStoredValue(f.pNode, f.idAttr, sBefore);
            m_pSection->RebuildAttributes(false);
            Settle();
            // The rebuilt page has new windows for the same nodes.
            for (const tsF1Field& g : tF1Fields(m_pSection->m_pAttributes1))
                for (tsF1Field& t : aTried)
                    if (g.pNode == t.pNode && g.idAttr == t.idAttr)
                        t.pWindow = g.pWindow;
        }
    g_Options.m_aShortcuts = aShortcutsOfTheRun;
}

namespace
{
// The type under which the database store is registered. Registering, saving and loading have to
// use the same value, as it is how the registry finds the store.
const _tGUID kDatabaseType = {{0x5A, 0x11, 0xE0, 0xDB, 0x4C, 0x1E, 0x4D, 0x2A, 0x9E, 0x21, 0x6B, 0x3C, 0x0D, 0x41,
                               0x77, 0x02}};

// The sample glossary as a database document on the embedded file: every
// entry is held by nobody, and the first key of an entry asks.
class TypingIntoADatabase : public TypingAndFocus
{
protected:
    void TearDown() override
    {
        if (m_bRegistered && g_pIORegistry)
            g_pIORegistry->Unregister(kDatabaseType);
        TypingAndFocus::TearDown();
    }
    // Saves the open glossary into a new database, closes it and loads it back, so that its
    // entries come from the store and nobody holds them. The assertions in here end just this
    // method, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE. The user is added and
    // logged on before the save, and the load then uses the same name and password.
    void OpenAsDatabaseDocument()
    {
        ASSERT_NE(g_pIORegistry, nullptr);
        g_pIORegistry->RegisterIO(kDatabaseType, 287, L"testodbc", L"ODBC database", &tAllocateIO_ODBC,
                                  &tSelectDatasource_ODBC);
        m_bRegistered = true;
        const std::string sDatabase = m_sDir + "/terms.sqlite";
        // A database document needs a first administrator, who is the user.
        tcUserManager* pUsers = g_App.GetCurrentDoc()->GetUserManager();
        ASSERT_NE(pUsers->AddUser(L"Admin", L"secret", L"Admin", L"Admin", nullptr), nullptr);
        ASSERT_TRUE(pUsers->Logon(L"Admin", L"secret"));
        ASSERT_TRUE(m_pFrame->SaveAs(kDatabaseType, wxString::FromUTF8(sDatabase + "|wq_").ToStdWstring()));
        // Opened again, as the next user would: its entries come from the
        // database, not yet held by anybody.
        ASSERT_TRUE(m_pFrame->TryCloseCurrentDocument());
        Settle();
        m_pFrame->LoadDatasource(wxString::FromUTF8(sDatabase + "|wq_").wc_str(), kDatabaseType, L"Admin",
                                 L"secret", false);
        Settle();
        ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
        ASSERT_NE(g_App.GetCurrentIO(), nullptr);
        ASSERT_NE(g_pIORegistry->GetIOFlags(g_App.GetCurrentIO()->GetDatasourceType()) & IOFLAG_NETWORK, 0);
        // The window from SetUp went with the document that was closed, so the member is pointed
        // at the new one before a test selects anything.
        m_pSection = m_pFrame->GetSelectedSectionWindow();
        ASSERT_NE(m_pSection, nullptr);
    }
    // The attribute page's first text box, or its first XML field.
    tsF1Field FirstField(bool bXMLField)
    {
        for (const tsF1Field& f : tF1Fields(m_pSection->m_pAttributes1))
            if ((dynamic_cast<WQXMLEditor*>(f.pWindow) != nullptr) == bXMLField)
                return f;
        return tsF1Field{};
    }
    // The check-out question as a real window that takes the keyboard
    // while it is up, as the message box does, closed after 300 ms;
    // fWhileUp runs 50 ms after it came up.
    void ShowQuestion(const std::function<void()>& fWhileUp = {})
    {
        wxDialog dlg(m_pFrame, wxID_ANY, "Confirm");
        auto* pButton = new wxButton(&dlg, wxID_YES, "Yes");
        pButton->SetFocus();
        wxTimer whileUp, answer;
        whileUp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { fWhileUp(); });
        answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dlg.EndModal(wxID_YES); });
        if (fWhileUp)
            whileUp.StartOnce(50);
        answer.StartOnce(300);
        dlg.ShowModal();
    }
    // Set once the type is registered, so that TearDown does not try to unregister it for a test
    // that stopped earlier.
    bool m_bRegistered = false;
};
} // namespace

TEST_F(TypingIntoADatabase, AnEntryHeldByNobodyKeepsTheKeyThatAskedAndEveryKeyAfter)
{
    ASSERT_NO_FATAL_FAILURE(OpenAsDatabaseDocument());
    // An entry answered with Yes is held from then on and would not ask again, so each Yes case
    // needs an entry that no earlier case has checked out. "file" and "firewall" come up twice
    // because their first answer is No, which leaves them held by nobody.
    struct tsCase
    {
        const char* sEntry;
        bool bXMLField;
        int nAnswer;
        // Typed at once after a click at the field's end, which asks too.
        bool bClick;
        // END and the key come after the click has asked, before the
        // question's window holds the keyboard, as on a loaded machine:
        // they wait for the answer.
        bool bLateQuestion;
    } aCases[] = {{"byte", false, wxYES, false, false},    {"backup", true, wxYES, false, false},
                  {"file", false, wxNO, false, false},     {"firewall", true, wxNO, false, false},
                  {"bit", false, wxYES, true, false},      {"cache", true, wxYES, true, false},
                  {"file", false, wxYES, true, true},      {"firewall", true, wxYES, true, true}};
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.sEntry << (c.bXMLField ? ", XML field" : ", text box") << ", answer "
                                        << (c.nAnswer == wxYES ? "Yes" : "No")
                                        << (c.bLateQuestion ? ", question late" : ""));
        tcNode* pEntry = Select(wxString::FromUTF8(c.sEntry).wc_str());
        ASSERT_NE(pEntry, nullptr);
        const tsF1Field field = FirstField(c.bXMLField);
        ASSERT_NE(field.pWindow, nullptr);
        const std::wstring sBefore = tStoredValue(field.pNode, field.idAttr);
        ASSERT_FALSE(sBefore.empty());
        const uint32_t nEntryID = pEntry->GetID();
        std::vector<std::wstring> asAsked, asTold;
        std::wstring sShownWhenAsked;
        tPromptSetNoUserInteraction(false);
        wxWindow* pField = field.pWindow;
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long nStyle, int nDefault) {
            // Prompts without Yes and No buttons are notices. They are collected apart and get
            // their default answer, and the list has to be empty at the end: the check-out must
            // bring no message beside the question.
            if (!(nStyle & wxYES_NO))
            {
                asTold.push_back(sText);
                return nDefault;
            }
            asAsked.push_back(sText);
            sShownWhenAsked = tStoredValue(field.pNode, field.idAttr);
            // Here the answerer itself sends End and the key before any question window exists, so
            // they fall into the gap between the click's question and its window. They may neither
            // be lost nor change the field before the answer.
            if (c.bLateQuestion)
            {
                wxUIActionSimulator keys;
                keys.Char(WXK_END);
                keys.Char('x');
                qtest::PumpEvents(qtest::BoundMs(400));
            }
            ShowQuestion();
            return c.nAnswer;
        });
        // Finds the field again by node and attribute each time, as a check-out may build the page
        // anew, and moves pField to the window now in use. Some calls are made for that side
        // effect alone. The text returned when there is no such row makes a comparison fail with a
        // readable message.
        const auto fShown = [&] {
            for (const tsF1Field& f : tF1Fields(m_pSection->m_pAttributes1))
                if (f.pNode == field.pNode && f.idAttr == field.idAttr)
                {
                    pField = f.pWindow;
                    if (auto* p = dynamic_cast<WQXMLEditor*>(f.pWindow))
                        return p->GetText();
                    return static_cast<wxTextCtrl*>(f.pWindow)->GetValue();
                }
            return wxString("(no field)");
        };
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            pField->SetFocus();
            qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
            qtest::PumpEvents(100);
            ASSERT_EQ(wxWindow::FindFocus(), pField);
            if (c.bClick)
            {
                const wxRect r = pField->GetScreenRect();
                // Four pixels in from the right edge, so the click lands behind a text that does
                // not fill the field.
                sim.MouseMove(r.GetRight() - 4, r.GetTop() + r.GetHeight() / 2);
                qtest::PumpEvents(20);
                sim.MouseClick();
                if (!c.bLateQuestion)
                    sim.Char(WXK_END);
            }
            else
            {
                sim.Char(WXK_END);
                qtest::PumpEvents(20);
            }
            if (!c.bLateQuestion)
                sim.Char('x');
            qtest::PumpUntil([&] { return !asAsked.empty(); }, 3000);
            Settle();
            // After a No nothing more is typed, as the entry is still not held and another key
            // would raise a second question.
            if (c.nAnswer == wxYES)
            {
                // Typed on in the field as it is now.
                fShown();
                if (wxWindow::FindFocus() != pField)
                    pField->SetFocus();
                qtest::PumpEvents(50);
                sim.Text("yz");
                qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) == sBefore + L"xyz"; }, 3000);
            }
            Settle();
        }
        Shot(c.nAnswer == wxYES ? "database-check-out-yes" : "database-check-out-no");
        tPromptSetAnswerer({});
        tPromptSetNoUserInteraction(true);
        EXPECT_EQ(asAsked.size(), 1u) << "asked once";
        EXPECT_EQ(wxString(sShownWhenAsked).utf8_string(), wxString(sBefore).utf8_string()) << "asked before the key";
        // With "abc" stored, Yes gives "abcxyz" and No leaves "abc". A click followed at once by
        // the key allows a second outcome, handled below: "abcyz", when the question's window was
        // up first and took the "x".
        std::wstring sWanted = c.nAnswer == wxYES ? sBefore + L"xyz" : sBefore;
        // The click's question may come before the key reached the field,
        // and then the key went to the question.
        if (c.bClick && !c.bLateQuestion && tStoredValue(field.pNode, field.idAttr) == sBefore + L"yz")
            sWanted = sBefore + L"yz";
        EXPECT_EQ(wxString(tStoredValue(field.pNode, field.idAttr)).utf8_string(), wxString(sWanted).utf8_string());
        EXPECT_EQ(fShown().utf8_string(), wxString(sWanted).utf8_string()) << "the field shows what is stored";
        // A refused key disappears from the user's view, so the status bar has to tell about it.
        if (c.nAnswer == wxNO)
        {
            wxStatusBar* pBar = m_pFrame->GetStatusBar();
            ASSERT_NE(pBar, nullptr);
            EXPECT_EQ(pBar->GetStatusText(0), wxString(g_sCheckoutDeclinedText)) << "the dropped key is said";
        }
        EXPECT_TRUE(asTold.empty()) << wxString(asTold.empty() ? std::wstring() : asTold[0]).utf8_string();
        // The check-out may reload the entry from the database, and it has to stay the same entry
        // with the same ID.
        EXPECT_EQ(pEntry->GetID(), nEntryID);
    }
}

// Ctrl+S in a field of an entry nobody holds is the document's save, not a
// key typed into the entry: it asks nothing, the save runs (quietly, with
// nothing to save), and the next key typed there still asks.
TEST_F(TypingIntoADatabase, CtrlSInAFieldOfAnEntryHeldByNobodySavesWithoutAskingAndTheNextKeyStillAsks)
{
    ASSERT_NO_FATAL_FAILURE(OpenAsDatabaseDocument());
    for (const auto& [sEntry, bXMLField] : {std::pair<const wchar_t*, bool>{L"byte", false}, {L"backup", true}})
    {
        SCOPED_TRACE(testing::Message() << (bXMLField ? "XML field" : "text box"));
        tcNode* pEntry = Select(sEntry);
        ASSERT_NE(pEntry, nullptr);
        const tsF1Field field = FirstField(bXMLField);
        ASSERT_NE(field.pWindow, nullptr);
        const std::wstring sBefore = tStoredValue(field.pNode, field.idAttr);
        std::vector<std::wstring> asAsked, asTold;
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long nStyle, int nDefault) {
            (nStyle & wxYES_NO ? asAsked : asTold).push_back(sText);
            return nStyle & wxYES_NO ? static_cast<int>(wxNO) : nDefault;
        });
        // Created with bRun set, so the save is counted and really runs. That is needed here,
        // because the test also checks that the save itself brings up no message.
        tcMenuCommandCatcher saves({ID_FILE_SAVE}, true);
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            field.pWindow->SetFocus();
            qtest::PumpUntil([&] { return wxWindow::FindFocus() == field.pWindow; }, 3000);
            ASSERT_EQ(wxWindow::FindFocus(), field.pWindow);
            qtest::PumpEvents(50);
            sim.Char('s', wxMOD_CONTROL);
            // Ends on the save or on a question, whichever comes first, so a wrong question does
            // not cost the full three seconds.
            qtest::PumpUntil([&] { return !saves.m_anCaught.empty() || !asAsked.empty(); }, 3000);
            Settle();
            EXPECT_TRUE(asAsked.empty()) << "Ctrl+S asked to check the entry out";
            EXPECT_EQ(saves.m_anCaught, std::vector<int>{ID_FILE_SAVE}) << "the save did not run";
            EXPECT_TRUE(asTold.empty()) << wxString(asTold.empty() ? std::wstring() : asTold[0]).utf8_string();
            // The next key asks, and No leaves the entry as it was.
            sim.Char('x');
            qtest::PumpUntil([&] { return !asAsked.empty(); }, 3000);
            Settle();
        }
        tPromptSetAnswerer({});
        tPromptSetNoUserInteraction(true);
        EXPECT_EQ(asAsked.size(), 1u) << "the key after Ctrl+S asks once";
        EXPECT_EQ(wxString(tStoredValue(field.pNode, field.idAttr)).utf8_string(), wxString(sBefore).utf8_string());
        EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());
    }
}

// After the click's question is answered Yes and the key typed, two panels
// of the frame take the focus and hand it back to the field, as happened
// seconds later on a loaded machine: the field keeps its caret where the
// click and END put it (the toolkit selected the whole text of a text box
// given the focus that way, and the next key replaced the field), and the
// keys typed then are appended. A Tab back into the field still selects
// its text.
TEST_F(TypingIntoADatabase, AFieldGivenTheFocusBackByThePanelsKeepsTheCaretTheClickAndKeysPut)
{
    ASSERT_NO_FATAL_FAILURE(OpenAsDatabaseDocument());
    const struct
    {
        const char* sEntry;
        bool bXMLField;
    } aCases[] = {{"bit", false}, {"cache", true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.sEntry << (c.bXMLField ? ", XML field" : ", text box"));
        ASSERT_NE(Select(wxString::FromUTF8(c.sEntry).wc_str()), nullptr);
        const tsF1Field field = FirstField(c.bXMLField);
        ASSERT_NE(field.pWindow, nullptr);
        const std::wstring sBefore = tStoredValue(field.pNode, field.idAttr);
        ASSERT_FALSE(sBefore.empty());
        int nAsked = 0;
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long nStyle, int nDefault) {
            if (!(nStyle & wxYES_NO))
                return nDefault;
            ++nAsked;
            ShowQuestion();
            return static_cast<int>(wxYES);
        });
        wxWindow* pField = field.pWindow;
        // The field as the page shows it now (a check-out may build it anew).
        const auto fFind = [&] {
            for (const tsF1Field& f : tF1Fields(m_pSection->m_pAttributes1))
                if (f.pNode == field.pNode && f.idAttr == field.idAttr)
                    pField = f.pWindow;
            return dynamic_cast<wxTextEntryBase*>(pField);
        };
        const auto fShown = [&] {
            wxTextEntryBase* p = fFind();
            if (auto* pEditor = dynamic_cast<WQXMLEditor*>(pField))
                return pEditor->GetText();
            return p ? p->GetValue() : wxString("(no field)");
        };
        // Caret at the end and nothing selected.
        const auto fCaretAtTheEnd = [&] {
            wxTextEntryBase* p = fFind();
            if (!p)
                return false;
            long nFrom = 0, nTo = 0;
            p->GetSelection(&nFrom, &nTo);
            return nFrom == nTo && p->GetInsertionPoint() == p->GetLastPosition();
        };
        const std::wstring sWithX = sBefore + L"x";
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            pField->SetFocus();
            qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
            qtest::PumpEvents(100);
            ASSERT_EQ(wxWindow::FindFocus(), pField);
            const wxRect r = pField->GetScreenRect();
            sim.MouseMove(r.GetRight() - 4, r.GetTop() + r.GetHeight() / 2);
            qtest::PumpEvents(20);
            sim.MouseClick();
            sim.Char(WXK_END);
            sim.Char('x');
            // Needs both, the question asked and the "x" stored, before the focus is moved about.
            // The assertions after it stop the case if the start is not as described, since the
            // rest would then test something else.
            qtest::PumpUntil([&] { return nAsked > 0 && tStoredValue(field.pNode, field.idAttr) == sWithX; }, 3000);
            Settle();
            ASSERT_EQ(nAsked, 1);
            ASSERT_EQ(wxString(tStoredValue(field.pNode, field.idAttr)).utf8_string(), wxString(sWithX).utf8_string());
            fFind();
            if (wxWindow::FindFocus() != pField)
                pField->SetFocus();
            qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
            Settle();
            EXPECT_TRUE(fCaretAtTheEnd()) << "after the answer and the key";
            // Another panel of the frame takes the focus, and the program
            // gives it back to the field, by the toolkit's own way.
            m_pSection->m_pEntryListPanel->SetFocus();
            Settle();
            // Makes sure the focus really left. Without that the return below would be no return,
            // and the caret check would prove nothing.
            EXPECT_NE(wxWindow::FindFocus(), pField) << "the other panel took the focus";
            pField->SetFocus();
            qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
            Settle();
            EXPECT_EQ(wxWindow::FindFocus(), pField) << "the focus came back";
            EXPECT_TRUE(fCaretAtTheEnd()) << "after the focus came back";
            sim.Text("yz");
            qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) == sBefore + L"xyz"; }, 3000);
            Settle();
            EXPECT_TRUE(fCaretAtTheEnd()) << "after typing on";
            // Once more, with a key waiting in the display's queue as the
            // focus comes back, which the toolkit hands on before the
            // program's idle work.
            m_pSection->m_pEntryListPanel->SetFocus();
            Settle();
            sim.Char('w');
            // A plain sleep handles no events, so the "w" stays in the display's queue while the
            // focus is given back. Pumping here would deliver the key to the list panel instead.
            wxMilliSleep(100);
            pField->SetFocus();
            // Hands on the waiting events one by one without the idle work that Settle would run,
            // which gives the order the test is after: focus, key, and idle work last. It goes on
            // for up to 100 turns of 5 ms, or until the field shows something new.
            if (wxEventLoopBase* pLoop = wxEventLoopBase::GetActive())
                for (int i = 0; i < 100 && fShown() == wxString(sBefore + L"xyz"); ++i)
                {
                    while (pLoop->Pending())
                        pLoop->Dispatch();
                    wxMilliSleep(5);
                }
            qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) == sBefore + L"xyzw"; }, 3000);
            Settle();
            EXPECT_TRUE(fCaretAtTheEnd()) << "after the key typed at once";
            Shot(c.bXMLField ? "focus-back-xml-field" : "focus-back-text-box");
            // Tried for the text box alone. The XML field is left out of this part.
            if (!c.bXMLField)
            {
                // The user's own way into the field selects its text.
                sim.Char(WXK_TAB);
                qtest::PumpUntil([&] { return wxWindow::FindFocus() != pField; }, 3000);
                Settle();
                sim.Char(WXK_TAB, wxMOD_SHIFT);
                qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
                Settle();
                wxTextEntryBase* p = fFind();
                ASSERT_NE(p, nullptr);
                long nFrom = 0, nTo = 0;
                p->GetSelection(&nFrom, &nTo);
                EXPECT_EQ(wxWindow::FindFocus(), pField) << "Shift+Tab came back";
                // From 0 to the last position is the whole text. This is the opposite of what is
                // wanted when the program gives the focus back, so the field has to tell the two
                // ways apart.
                EXPECT_EQ(nFrom, 0);
                EXPECT_EQ(nTo, p->GetLastPosition()) << "Shift+Tab into the field selects its text";
            }
        }
        tPromptSetAnswerer({});
        tPromptSetNoUserInteraction(true);
        const std::wstring sWanted = sBefore + L"xyzw";
        EXPECT_EQ(wxString(tStoredValue(field.pNode, field.idAttr)).utf8_string(), wxString(sWanted).utf8_string());
        EXPECT_EQ(fShown().utf8_string(), wxString(sWanted).utf8_string()) << "the field shows what is stored";
    }
}

// A click into the selected text of a field asks at the press, and the
// question takes the button's release, which is where the toolkit places
// the caret in a selection: once the question is answered Yes, the caret is
// where the user clicked, and the key typed goes in there instead of
// replacing the selected text.
TEST_F(TypingIntoADatabase, AClickInTheSelectedTextThatAsksLeavesTheCaretWhereItClicked)
{
    ASSERT_NO_FATAL_FAILURE(OpenAsDatabaseDocument());
    const struct
    {
        const char* sEntry;
        bool bXMLField;
        // The character position to click at. It has to lie inside the text, which the assertion
        // on the length checks, so that a caret there differs from one at the end.
        long nClickAt;
    } aCases[] = {{"bit", false, 1}, {"cache", true, 5}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.sEntry << (c.bXMLField ? ", XML field" : ", text box"));
        ASSERT_NE(Select(wxString::FromUTF8(c.sEntry).wc_str()), nullptr);
        const tsF1Field field = FirstField(c.bXMLField);
        ASSERT_NE(field.pWindow, nullptr);
        wxWindow* pField = field.pWindow;
        auto* pEntry = dynamic_cast<wxTextEntryBase*>(pField);
        ASSERT_NE(pEntry, nullptr);
        const std::wstring sBefore = tStoredValue(field.pNode, field.idAttr);
        ASSERT_GT(sBefore.size(), static_cast<size_t>(c.nClickAt));
        // The point of the field between the characters nClickAt-1 and nClickAt.
        const auto fPositionAt = [&](const wxPoint& at) {
            long nPos = -1;
            if (auto* pEditor = dynamic_cast<WQXMLEditor*>(pField))
                return static_cast<long>(pEditor->PositionFromPoint(at));
            static_cast<wxTextCtrl*>(pField)->HitTest(at, &nPos);
            return nPos;
        };
        const wxSize size = pField->GetClientSize();
        // -1 stands for "not found yet" and also ends the search below once it is replaced. The
        // scan goes from left to right at half height and takes the first x whose position is the
        // wanted one, plus one pixel, so that the point is not right on the border between two
        // characters.
        wxPoint at(-1, size.GetHeight() / 2);
        for (int x = 1; x < size.GetWidth() && at.x < 0; ++x)
            if (fPositionAt(wxPoint(x, at.y)) == c.nClickAt)
                at.x = x + 1;
        ASSERT_GE(at.x, 0) << "no point of the field is before character " << c.nClickAt;
        wxUIActionSimulator sim;
        int nAsked = 0;
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long nStyle, int nDefault) {
            if (!(nStyle & wxYES_NO))
                return nDefault;
            ++nAsked;
            // The user lets the button go while the question is up.
            ShowQuestion([&] { sim.MouseUp(); });
            return static_cast<int>(wxYES);
        });
        {
            tcDisplayInputLock lock;
            pField->SetFocus();
            qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
            pEntry->SelectAll();
            Settle();
            const wxPoint screen = pField->ClientToScreen(at);
            sim.MouseMove(screen.x, screen.y);
            qtest::PumpEvents(20);
            // Just the press. The matching release comes from the answerer, while the question is
            // open.
            sim.MouseDown();
            qtest::PumpUntil([&] { return nAsked > 0; }, 3000);
            Settle();
            ASSERT_EQ(nAsked, 1);
            if (wxWindow::FindFocus() != pField)
                pField->SetFocus();
            Settle();
            long nFrom = -1, nTo = -1;
            pEntry->GetSelection(&nFrom, &nTo);
            // Start and end both equal the clicked position, so the old selection of the whole
            // text is gone. If it were still there, the "x" typed next would replace the text.
            EXPECT_EQ(nFrom, c.nClickAt) << "the caret is where the user clicked";
            EXPECT_EQ(nTo, c.nClickAt) << "nothing is selected";
            sim.Char('x');
            qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) != sBefore; }, 3000);
            Settle();
        }
        tPromptSetAnswerer({});
        tPromptSetNoUserInteraction(true);
        std::wstring sWanted = sBefore;
        // The wanted text by example: "abc" clicked at 1 becomes "axbc". A caret at the end would
        // give "abcx", and a selection that survived would give "x".
        sWanted.insert(static_cast<size_t>(c.nClickAt), L"x");
        EXPECT_EQ(wxString(tStoredValue(field.pNode, field.idAttr)).utf8_string(), wxString(sWanted).utf8_string());
    }
}

// The question raised by the first key of a text box or an XML field while
// the user types on at 150 ms a key, answered by a click after the keys:
// after Yes the field holds the key that asked and every key after it, in
// order; after No none, and the status bar says so. No key (the space
// among them) answers the question, and no button has the focus.
TEST_F(TypingIntoADatabase, KeysTypedWhileTheCheckOutQuestionIsUpAreTakenAfterYesAndDroppedAfterNo)
{
    ASSERT_NO_FATAL_FAILURE(OpenAsDatabaseDocument());
    const struct
    {
        const char* sEntry;
        bool bXMLField;
        int nAnswer;
    } aCases[] = {{"byte", false, wxID_YES}, {"backup", true, wxID_YES}, {"file", false, wxID_NO},
                  {"firewall", true, wxID_NO}};
    // Seven keys, the first of which raises the question. The space is among them because it would
    // press a button that had the focus.
    const std::wstring sTyped = L"xyz abc";
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.sEntry << (c.bXMLField ? ", XML field" : ", text box") << ", answer "
                                        << (c.nAnswer == wxID_YES ? "Yes" : "No"));
        tcNode* pEntry = Select(wxString::FromUTF8(c.sEntry).wc_str());
        ASSERT_NE(pEntry, nullptr);
        const tsF1Field field = FirstField(c.bXMLField);
        ASSERT_NE(field.pWindow, nullptr);
        const std::wstring sBefore = tStoredValue(field.pNode, field.idAttr);
        // Emptied first, so the text about the refused keys cannot be left over from an earlier
        // case.
        if (wxStatusBar* pBar = m_pFrame->GetStatusBar())
            pBar->SetStatusText(wxString(), 0);
        // Questions are turned on and no answerer is set in this test, so the program shows its
        // own question window, and the helper called below answers that one.
        tPromptSetNoUserInteraction(false);
        tcDisplayInputLock lock;
        wxUIActionSimulator sim;
        field.pWindow->SetFocus();
        qtest::PumpUntil([&] { return wxWindow::FindFocus() == field.pWindow; }, 3000);
        sim.Char(WXK_END);
        qtest::PumpEvents(100);
        const qtest::tsQuestionWhileTyping seen = qtest::TypeWhileTheCheckOutQuestionIsUp(
            sim, sTyped, c.nAnswer, [&] { Shot("database-check-out-question"); });
        Settle();
        tPromptSetNoUserInteraction(true);
        EXPECT_EQ(seen.nQuestions, 1) << "asked once, by the first key";
        EXPECT_FALSE(seen.bButtonFocused) << "a button held the keyboard focus";
        // All or nothing: with "n" stored, Yes gives "nxyz abc" and No leaves "n". A part of the
        // keys, or a changed order, fails in both cases.
        const std::wstring sWanted = c.nAnswer == wxID_YES ? sBefore + sTyped : sBefore;
        EXPECT_EQ(wxString(tStoredValue(field.pNode, field.idAttr)).utf8_string(), wxString(sWanted).utf8_string());
        if (c.nAnswer == wxID_NO)
        {
            wxStatusBar* pBar = m_pFrame->GetStatusBar();
            ASSERT_NE(pBar, nullptr);
            EXPECT_EQ(pBar->GetStatusText(0), wxString(g_sCheckoutDeclinedText)) << "the dropped keys are said";
        }
    }
}

TEST_F(TypingAndFocus, EditUndoAndRedoInTheMenuActInTheFocusedFieldAsItsKeysDo)
{
    // In the Edit menu, with the keys the fields honour, beside Restore.
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    ASSERT_NE(pBar, nullptr);
    wxMenu* pEditMenu = nullptr;
    // FindItem also returns the menu that holds the item, which the check for Restore in the same
    // menu then uses.
    wxMenuItem* pUndo = pBar->FindItem(wxID_UNDO, &pEditMenu);
    ASSERT_NE(pUndo, nullptr);
    ASSERT_NE(pBar->FindItem(wxID_REDO), nullptr);
    EXPECT_NE(pEditMenu->FindItem(ID_EDIT_RESTORE), nullptr) << "in the same menu as Restore";
    EXPECT_EQ(pUndo->GetItemLabelText(), "Undo");
    EXPECT_EQ(wxString(pUndo->GetItemLabel()).AfterFirst('\t'), "Ctrl+Z");
    EXPECT_EQ(wxString(pBar->FindItem(wxID_REDO)->GetItemLabel()).AfterFirst('\t'), "Ctrl+Y");

    tcNode* pEntry = Select(L"byte");
    ASSERT_NE(pEntry, nullptr);
    tsF1Field field{};
    for (const tsF1Field& f : tF1Fields(m_pSection->m_pAttributes1))
        if (dynamic_cast<WQXMLEditor*>(f.pWindow) && !field.pWindow)
            field = f;
    ASSERT_NE(field.pWindow, nullptr);
    auto* pEditor = static_cast<WQXMLEditor*>(field.pWindow);
    const std::wstring sBefore = tStoredValue(field.pNode, field.idAttr);
    // Asks the frame as the toolkit does before it shows a menu item: with an update event, whose
    // handler sets the enabled state that is read back.
    const auto fEnabled = [&](int nID) {
        wxUpdateUIEvent update(nID);
        update.SetEventObject(m_pFrame);
        m_pFrame->ProcessWindowEvent(update);
        return update.GetEnabled();
    };
    // Sends the command straight to the frame and opens no menu, so the focus stays in the editor.
    // The command has to find the focused field by itself.
    const auto fMenu = [&](int nID) {
        wxCommandEvent command(wxEVT_MENU, nID);
        command.SetEventObject(m_pFrame);
        m_pFrame->ProcessWindowEvent(command);
        Settle();
    };
    {
        tcDisplayInputLock lock;
        wxUIActionSimulator sim;
        pEditor->SetFocus();
        qtest::PumpUntil([&] { return wxWindow::FindFocus() == pEditor; }, 3000);
        ASSERT_EQ(wxWindow::FindFocus(), pEditor);
        EXPECT_FALSE(fEnabled(wxID_UNDO)) << "nothing typed yet";
        sim.Char(WXK_END);
        sim.Text("qz");
        qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) == sBefore + L"qz"; }, 3000);
        Settle();
        EXPECT_TRUE(fEnabled(wxID_UNDO));
        // The menu's Undo, then its Redo, then the keys; each key typed is
        // a step.
        struct tsStep
        {
            const char* sWhat;
            int nMenu;
            int nKey;
            std::wstring sWanted;
        } aSteps[] = {{"Edit/Undo", wxID_UNDO, 0, sBefore + L"q"},
                      {"Edit/Redo", wxID_REDO, 0, sBefore + L"qz"},
                      {"Ctrl+Z", 0, 'z', sBefore + L"q"},
                      {"Ctrl+Z", 0, 'z', sBefore},
                      {"Ctrl+Y", 0, 'y', sBefore + L"q"}};
        for (const tsStep& step : aSteps)
        {
            SCOPED_TRACE(step.sWhat);
            if (step.nMenu)
                fMenu(step.nMenu);
            else
            {
                sim.Char(step.nKey, wxMOD_CONTROL);
                Settle();
            }
            qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) == step.sWanted; }, 3000);
            EXPECT_EQ(wxString(tStoredValue(field.pNode, field.idAttr)).utf8_string(),
                      wxString(step.sWanted).utf8_string());
            // Checked beside the stored value, since an undo could change the editor without
            // reaching the entry, or the other way round.
            EXPECT_EQ(pEditor->GetText().utf8_string(), wxString(step.sWanted).utf8_string());
        }
        Settle();
    }
    if (std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        // The Edit menu open, to be looked at.
        tcDisplayInputLock lock;
        wxUIActionSimulator sim;
        const wxRect r = pBar->GetScreenRect();
        sim.MouseMove(r.GetLeft() + 58, r.GetTop() + r.GetHeight() / 2);
        qtest::PumpEvents(50);
        sim.MouseClick();
        qtest::PumpEvents(500);
        Shot("edit-menu");
        sim.Char(WXK_ESCAPE);
        qtest::PumpEvents(200);
    }
    Shot("edit-undo-redo");
    tSetStoredValue(field.pNode, field.idAttr, sBefore);
    m_pSection->RebuildAttributes(false);
    Settle();
}


// Edit/Undo as the open menu shows it: enabled after a key typed into a
// one-line field, which Ctrl+Z then undoes; an undo stops at the last save;
// with the tree focused and the entry changed there is no field to undo in
// (the way back to the stored entry is Restore, a command of its own).
TEST_F(TypingAndFocus, EditUndoIsEnabledInTheOpenMenuAfterAKeyAndStopsAtTheSave)
{
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    ASSERT_NE(pBar, nullptr);
    wxMenuItem* pUndo = pBar->FindItem(wxID_UNDO);
    ASSERT_NE(pUndo, nullptr);
    tcNode* pEntry = Select(L"byte");
    ASSERT_NE(pEntry, nullptr);
    const tsF1Field field = tFirstF1Field(m_pSection->m_pAttributes1, false);
    ASSERT_NE(field.pWindow, nullptr);
    auto* pText = static_cast<CTextCtrl*>(field.pWindow);
    const std::wstring sBefore = tStoredValue(field.pNode, field.idAttr);
    tcDisplayInputLock lock;
    wxUIActionSimulator sim;
    // Opens the Edit menu with a click, reads Undo, closes it.
    const auto fUndoInOpenMenu = [&] {
        tClickEditMenu(sim, pBar);
        const bool bEnabled = pUndo->IsEnabled();
        sim.Char(WXK_ESCAPE);
        qtest::PumpEvents(300);
        pText->SetFocus();
        qtest::PumpUntil([&] { return wxWindow::FindFocus() == pText; }, 3000);
        return bEnabled;
    };
    // The tree focused, the entry changed as a tree command changes it: no
    // field's undo, and Undo is not Restore.
    static_cast<wxWindow*>(m_pSection->GetTree())->SetFocus();
    qtest::PumpEvents(100);
    EXPECT_FALSE(fUndoInOpenMenu()) << "nothing changed yet";
    // Marks the entry as changed without touching its text, and the mark is taken back before the
    // typing starts. An Undo tied to the entry's changed state would come up enabled here.
    static_cast<tcEntry*>(pEntry)->SetChanged(true, false);
    static_cast<wxWindow*>(m_pSection->GetTree())->SetFocus();
    qtest::PumpEvents(100);
    EXPECT_FALSE(fUndoInOpenMenu()) << "with the tree focused and the entry changed";
    static_cast<tcEntry*>(pEntry)->SetChanged(false, false);
    pText->SetFocus();
    qtest::PumpUntil([&] { return wxWindow::FindFocus() == pText; }, 3000);
    sim.Char(WXK_END);
    sim.Char('q');
    qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) == sBefore + L"q"; }, 3000);
    Settle();
    EXPECT_TRUE(fUndoInOpenMenu()) << "after a typed key";
    sim.Char('z', wxMOD_CONTROL);
    qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) == sBefore; }, 3000);
    EXPECT_EQ(wxString(tStoredValue(field.pNode, field.idAttr)).utf8_string(), wxString(sBefore).utf8_string());
    EXPECT_EQ(pText->GetValue().utf8_string(), wxString(sBefore).utf8_string()) << "the field shows its text";
    // Typed, saved, typed: two undos go back to the save, not past it.
    sim.Char(WXK_END);
    sim.Char('w');
    qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) == sBefore + L"w"; }, 3000);
    sim.Char('s', wxMOD_CONTROL);
    qtest::PumpUntil([&] { return !g_App.GetCurrentDoc()->IsDirty(); }, 5000);
    Settle();
    ASSERT_FALSE(g_App.GetCurrentDoc()->IsDirty());
    sim.Char(WXK_END);
    sim.Char('e');
    qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) == sBefore + L"we"; }, 3000);
    // The first undo takes back the "e". The second has nothing newer than the save to take back,
    // so the "w" that was saved stays and the result is the old text plus "w", not the old text.
    for (int i = 0; i < 2; ++i)
    {
        sim.Char('z', wxMOD_CONTROL);
        Settle();
    }
    EXPECT_EQ(wxString(tStoredValue(field.pNode, field.idAttr)).utf8_string(), wxString(sBefore + L"w").utf8_string());
}
TEST_F(TypingWithWebPreview, ThePreviewShowsTheSelectedEntryAfterCloseAndReopenAndAfterAQuickSearch)
{
    const auto fBody = [&] { return m_pSection->m_pHtml->RunScriptWithResult("document.body.innerText"); };
    // The page shows the selected entry first: its headword before any other
    // headword the page holds.
    const auto fShows = [&](tcNode* pEntry) {
        if (m_pSection->m_apPreviewWritten.empty() ||
            static_cast<tcNode*>(m_pSection->m_apPreviewWritten.front()) != pEntry)
            return false;
        const std::string sBody = fBody();
        size_t nFirst = std::string::npos;
        tcNode* pFirst = nullptr;
        for (tcNode* p : pEntry->GetParent()->GetChildren())
            if (p->IsKindOfClass(NODE_ENTRY) && static_cast<tcEntry*>(p)->GetLemmaSign())
            {
                const size_t n =
                    sBody.find("\n" + wxString(static_cast<tcEntry*>(p)->GetLemmaSign()).utf8_string() + " ");
                if (n < nFirst)
                    nFirst = n, pFirst = p;
            }
        return pFirst == pEntry;
    };
    // Each step does its part and returns the entry the page has to show, or null when it failed.
    // They run in this order, and the second one replaces m_pSection, which the checks read again
    // at each call.
    struct tsStep
    {
        const char* sWhat;
        std::function<tcNode*()> fDo;
    } aSteps[] = {
        {"after opening", [&] { return Select(L"byte"); }},
        {"after close and reopen",
         [&]() -> tcNode* {
             Select(L"firewall");
             qtest::PumpEvents(200);
             if (!m_pFrame->TryCloseCurrentDocument())
                 return nullptr;
             Settle();
             std::wstring sName = wxString::FromUTF8(m_sCopy).ToStdWstring();
             m_pFrame->OpenDocument(sName, true, true);
             Settle();
             m_pSection = m_pFrame->GetSelectedSectionWindow();
             return m_pSection ? m_pSection->m_pSelectedEntry : nullptr;
         }},
        {"after a quick search",
         [&]() -> tcNode* {
             tcDisplayInputLock lock;
             wxUIActionSimulator sim;
             m_pSection->m_pQuickSearch->SetFocus();
             qtest::PumpUntil([&] { return wxWindow::FindFocus() == m_pSection->m_pQuickSearch; }, 3000);
             sim.Text("cache");
             Settle(20);
             return m_pSection->m_pSelectedEntry;
         }},
    };
    for (const tsStep& step : aSteps)
    {
        SCOPED_TRACE(step.sWhat);
        tcNode* pEntry = step.fDo();
        ASSERT_NE(m_pSection, nullptr);
        ASSERT_NE(pEntry, nullptr);
        // The page loads in the background, so the condition is polled for up to ten seconds. It
        // is evaluated once more in the expectation, which also prints the start of the page when
        // it fails.
        qtest::PumpUntil([&] { return fShows(pEntry); }, 10000);
        EXPECT_TRUE(fShows(pEntry)) << wxString(static_cast<tcEntry*>(pEntry)->GetLemmaSign()).utf8_string() << "\n"
                                    << fBody().substr(0, 300);
        Shot("preview-shows-selected");
    }
}

TEST_F(TypingWithWebPreview, ReopenedFromTheStartPagesRecentListThePreviewShowsTheSelectedEntry)
{
    // The copy enters the recent list as a user's open does.
    ASSERT_TRUE(m_pFrame->TryCloseCurrentDocument());
    Settle();
    std::wstring sName = wxString::FromUTF8(m_sCopy).ToStdWstring();
    m_pFrame->OpenDocument(sName, true, true);
    Settle();
    m_pSection = m_pFrame->GetSelectedSectionWindow();
    ASSERT_NE(m_pSection, nullptr);
    ASSERT_NE(Select(L"firewall"), nullptr);
    qtest::PumpEvents(200);
    // Painted: the screen shows the page's text there, not a white pane.
    const auto fInk = [&] {
        wxWindow* pView = m_pSection->m_pHtml->GetWindow();
        int nInk = 0;
        qtest::PumpUntil(
            [&] {
                nInk = qtest::CountNonWhitePixels(qtest::ScreenPixels(pView->GetScreenRect()));
                return nInk > 200;
            },
            10000);
        return nInk;
    };
    EXPECT_GT(fInk(), 200) << "opened from the program, the preview shows a white pane";
    // Twice, because in the second round both the start page and the preview come back after
    // having been hidden once already.
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        SCOPED_TRACE(testing::Message() << "round " << nRound + 1);
        // File/Close as the menu sends it: the start page comes back.
        wxCommandEvent close(wxEVT_MENU, ID_FILE_CLOSE);
        m_pFrame->GetEventHandler()->ProcessEvent(close);
        Settle();
        ASSERT_EQ(g_App.GetCurrentDoc(), nullptr);
        // Hidden while a document is open and shown again after the close. It has a web view of
        // its own, which the script below runs in.
        auto* pStart = static_cast<CStartPage*>(m_pFrame->m_pStartPage);
        ASSERT_NE(pStart, nullptr);
        ASSERT_TRUE(pStart->IsShown());
        CHtmlProvider* pPage = pStart->m_pHTML;
        ASSERT_NE(pPage, nullptr);
        // Where the page shows the copy's recent-list link, in the view's
        // own pixels.
        const std::string sFile = m_sCopy.substr(m_sCopy.rfind('/') + 1);
        // Builds a script string in single quotes. A quote or backslash in the file name gets a
        // backslash before it, so a name such as it's becomes 'it\'s' and does not end the string
        // early.
        std::string sQuoted = "'";
        for (const char c : sFile)
            sQuoted += (c == '\'' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        sQuoted += "'";
        // Takes the first link whose address is a recent-list command and, once decoded, holds the
        // file name. It is scrolled to the middle, and the answer is "x,y" for a point in it, at
        // most 20 pixels from its left edge so that a link broken over two lines is still hit.
        // Without such a link the answer is empty and the poll goes on.
        const std::string sFind =
            "(function(){ var a = Array.prototype.filter.call(document.querySelectorAll('a'), function(e) {"
            " return e.href.indexOf('OPEN_RECENT') >= 0 && decodeURIComponent(e.href).indexOf(" +
            sQuoted +
            ") >= 0; })[0]; if (!a) return ''; a.scrollIntoView({block: 'center'});"
            " var r = a.getBoundingClientRect(); return Math.round(r.left + Math.min(r.width / 2, 20)) + ',' +"
            " Math.round(r.top + r.height / 2); })()";
        std::string sAt;
        qtest::PumpUntil(
            [&] {
                sAt = pPage->RunScriptWithResult(sFind);
                return !sAt.empty();
            },
            10000);
        ASSERT_FALSE(sAt.empty()) << "no recent-list link to " << sFile << " on the start page";
        // stoi stops at the comma, so "140,312" gives 140, and the part behind the comma gives
        // 312.
        const int nX = std::stoi(sAt), nY = std::stoi(sAt.substr(sAt.find(',') + 1));
        Shot(nRound == 0 ? "startpage-recent" : "startpage-recent-2");
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            sim.MouseMove(pPage->GetWindow()->ClientToScreen(wxPoint(nX, nY)));
            qtest::PumpEvents(100);
            sim.MouseClick();
            // The click is handled inside the lock and the wait ends as soon as a document is
            // there. The rest of the opening is left to the settling further down.
            qtest::PumpUntil([&] { return g_App.GetCurrentDoc() != nullptr; }, 10000);
        }
        ASSERT_NE(g_App.GetCurrentDoc(), nullptr) << "the recent-list link opened nothing";
        Settle();
        EXPECT_FALSE(pStart->IsShown());
        m_pSection = m_pFrame->GetSelectedSectionWindow();
        ASSERT_NE(m_pSection, nullptr);
        tcNode* pEntry = m_pSection->m_pSelectedEntry;
        ASSERT_NE(pEntry, nullptr);
        const std::string sHeadword = wxString(static_cast<tcEntry*>(pEntry)->GetLemmaSign()).utf8_string();
        const auto fBody = [&] { return m_pSection->m_pHtml->RunScriptWithResult("document.body.innerText"); };
        qtest::PumpUntil([&] { return fBody().find(sHeadword) != std::string::npos; }, 10000);
        EXPECT_NE(fBody().find(sHeadword), std::string::npos) << "preview: " << fBody().substr(0, 300);
        // What the view shows on the screen, not only what its page holds.
        EXPECT_TRUE(m_pSection->m_pHtml->GetWindow()->IsShownOnScreen());
        const wxSize size = m_pSection->m_pHtml->GetWindow()->GetSize();
        EXPECT_GT(size.GetWidth(), 50);
        EXPECT_GT(size.GetHeight(), 50);
        EXPECT_GT(fInk(), 200) << "the preview shows a white pane";
        Shot(nRound == 0 ? "preview-after-recent" : "preview-after-recent-2");
    }
}

TEST_F(TypingAndFocus, TheSectionTabsKeepTheirLanguageCodesWhenTheDatabaseCopyIsReopened)
{
    ASSERT_NE(g_pIORegistry, nullptr);
    g_pIORegistry->RegisterIO(kDatabaseType, 287, L"testodbc", L"ODBC database", &tAllocateIO_ODBC,
                              &tSelectDatasource_ODBC);
    struct tsUnregister
    {
        ~tsUnregister()
        {
            if (g_pIORegistry)
                g_pIORegistry->Unregister(kDatabaseType);
        }
    } unregister;
    // An empty list when the frame has no tabs, so the comparison fails with both lists printed
    // instead of following a null pointer.
    const auto fLabels = [&] {
        std::vector<std::wstring> a;
        if (CTabs* pTabs = m_pFrame->GetTabs())
            a = pTabs->GetLabels();
        return a;
    };
    // The program's start loads the language registry, which names the
    // sections' languages.
    tInitLanguageDatabase(tFromUTF8(QUARN_BIN_DIR "/LanguageRegistry"));
    // As the program's controller does: each document gets its controller,
    // which names the sections' languages after a load.
    Evt_CreateDoc.AddHandler(&m_Controller, &CController::OnDocEvent);
    Evt_DeleteDoc.AddHandler(&m_Controller, &CController::OnDocEvent);
    // Takes the handlers off before it drops the language registry, and does so on an early return
    // as well. The handlers point to a controller that belongs to the fixture, and the events are
    // global, so they must not stay behind.
    struct tsRegistryDone
    {
        CController* pController;
        ~tsRegistryDone()
        {
            Evt_CreateDoc.RemoveHandler(pController);
            Evt_DeleteDoc.RemoveHandler(pController);
            tDoneLanguageDatabase();
        }
    } registryDone{&m_Controller};
    ASSERT_TRUE(m_pFrame->TryCloseCurrentDocument());
    Settle();
    // A copy as the build wrote it, not one saved by a run without the registry.
    ASSERT_EQ(CopyOfSample(), m_sCopy);
    std::wstring sName = wxString::FromUTF8(m_sCopy).ToStdWstring();
    m_pFrame->OpenDocument(sName, true, false);
    Settle();
    const std::vector<std::wstring> asOpened = fLabels();
    // The labels the sample gives with the registry loaded. The later comparisons use this list,
    // so a wrong start is caught here and not taken over as the standard.
    ASSERT_EQ(asOpened, (std::vector<std::wstring>{L"1. English [en]", L"2. French [fr]"}));
    const std::string sDatabase = m_sDir + "/terms.sqlite";
    tcUserManager* pUsers = g_App.GetCurrentDoc()->GetUserManager();
    ASSERT_NE(pUsers->AddUser(L"Admin", L"secret", L"Admin", L"Admin", nullptr), nullptr);
    ASSERT_TRUE(pUsers->Logon(L"Admin", L"secret"));
    ASSERT_TRUE(m_pFrame->SaveAs(kDatabaseType, wxString::FromUTF8(sDatabase + "|wq_").ToStdWstring()));
    Settle();
    EXPECT_EQ(fLabels(), asOpened) << "after Save As";
    ASSERT_TRUE(m_pFrame->TryCloseCurrentDocument());
    Settle();
    m_pFrame->LoadDatasource(wxString::FromUTF8(sDatabase + "|wq_").wc_str(), kDatabaseType, L"Admin", L"secret",
                             false);
    Settle();
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
    EXPECT_EQ(fLabels(), asOpened) << "reopened from the database";
    EXPECT_EQ(m_pFrame->GetTabTitle(0), L"1. English [en]");
    // Putting the codes back into the labels after the load must not count as an edit, or the user
    // would be asked to save a document just opened.
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty()) << "naming the codes again changes nothing to save";
    Shot("tabs-after-database-reopen");
    // Closed while the controller hears of it.
    EXPECT_TRUE(m_pFrame->TryCloseCurrentDocument());
    Settle();
}

TEST_F(TypingAndFocus, TheTermFieldOfARightToLeftLanguageIsRightAligned)
{
    // The language registry knows Arabic as written right to left.
    g_RightToLeftLanguages.insert(L"ar");
    const std::string sFile = m_sDir + "/three.wqtbase";
    // A glossary of one entry in three languages, so the right-to-left field has a left-to-right
    // neighbour on either side and the alignment can be seen to follow the language and not the
    // whole page.
    ASSERT_TRUE(qtest::WriteNewTermbase(sFile, {{L"English", L"en"}, {L"Arabic", L"ar"}, {L"Chinese", L"zh"}},
                                        {{L"peace", L"\u0633\u0644\u0627\u0645", L"\u548C\u5E73"}}));
    ASSERT_TRUE(m_pFrame->TryCloseCurrentDocument());
    Settle();
    std::wstring sName = wxString::FromUTF8(sFile).ToStdWstring();
    m_pFrame->OpenDocument(sName, true, false);
    Settle();
    m_pSection = m_pFrame->GetSelectedSectionWindow();
    ASSERT_NE(m_pSection, nullptr);
    ASSERT_FALSE(m_pSection->m_apSorted.empty());
    m_pSection->SelectListRow(0, false);
    m_pSection->m_pNotebook->SetSelection(0);
    Settle();
    // The text box of each language's term, by the language element's name.
    std::map<std::wstring, CTextCtrl*> mapTerm;
    for (const tsF1Control& r : m_pSection->m_pAttributes1->m_aControls)
        if (r.pText && r.pNode && r.pNode->GetElement() && r.idAttr &&
            std::wstring(r.pNode->GetElement()->FindAttributeByID(r.idAttr)->GetName()) == L"Term")
            mapTerm[r.pNode->GetElement()->GetName()] = r.pText;
    ASSERT_EQ(mapTerm.size(), 3u);
    // Where the screen shows each term: the middle of its dark pixels, in
    // the field's inside.
    const auto fInkMiddle = [](wxWindow* pText) {
        // From the parent: a right-to-left window mirrors its own coordinates.
        const wxRect rect =
            wxRect(pText->GetParent()->ClientToScreen(pText->GetPosition()), pText->GetSize()).Deflate(4);
        const wxImage image = qtest::ScreenPixels(rect);
        long nSum = 0, nCount = 0;
        const unsigned char* p = image.IsOk() ? image.GetData() : nullptr;
        for (int y = 0; p && y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x, p += 3)
                if (p[0] < 128 && p[1] < 128 && p[2] < 128)
                    nSum += x, ++nCount;
        return nCount > 0 ? static_cast<double>(nSum) / nCount / std::max(1, image.GetWidth()) : -1.0;
    };
    qtest::PumpEvents(200);
    Shot("arabic-term-field");
    for (const auto& [sLanguage, pText] : mapTerm)
    {
        SCOPED_TRACE(wxString(sLanguage).utf8_string());
        const bool bRTL = sLanguage == L"Arabic";
        EXPECT_EQ((pText->GetWindowStyleFlag() & wxTE_RIGHT) != 0, bRTL);
        double fMiddle = -1.0;
        // Polls until something is drawn and keeps the last measurement in fMiddle for the checks
        // below.
        qtest::PumpUntil([&] { return (fMiddle = fInkMiddle(pText)) >= 0.0; }, 3000);
        ASSERT_GE(fMiddle, 0.0) << "the term is not drawn";
        if (bRTL)
            EXPECT_GT(fMiddle, 0.75) << "the Arabic term is drawn at the field's right";
        else
            EXPECT_LT(fMiddle, 0.25) << "a left-to-right term is drawn at the field's left";
    }
    // The alignment must not have changed the text: the value is still in the order in which it
    // was stored.
    EXPECT_EQ(mapTerm[L"Arabic"]->GetValue(), L"\u0633\u0644\u0627\u0645");
}

TEST_F(TypingAndFocus, CustomiseDTDsQuestionOpensAtTheSizeOfItsTextAndButtons)
{
    tPromptSetNoUserInteraction(false);
    wxSize size, best;
    wxSize textSize, textBest;
    std::vector<wxString> asButtons;
    bool bShown = false;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        // Any other dialog that comes up is cancelled, so it cannot hold up the test. bShown then
        // stays false and the assertion at the end reports that the expected one did not come.
        if (pDialog->GetClassInfo()->GetClassName() != wxString(L"CMessageBoxDontShowAgain"))
        {
            pDialog->EndModal(wxID_CANCEL);
            return;
        }
        // The measurements are taken in here, while the dialog exists, and copied to variables
        // outside. The dialog is closed at the end of this function and its windows must not be
        // touched after that.
        bShown = true;
        // As the window manager has placed and drawn it.
        qtest::PumpUntil([&] { return pDialog->IsShownOnScreen() && pDialog->GetClientSize().y > 60; }, 3000);
        qtest::PumpEvents(300);
        size = pDialog->GetClientSize();
        // The smallest size in which the layout finds room for its content. The dialog's inside
        // has to be at least that large; an equal size is enough.
        best = pDialog->GetSizer() ? pDialog->GetSizer()->GetMinSize() : wxSize();
        for (wxWindow* p : pDialog->GetChildren())
        {
            if (auto* pText = dynamic_cast<wxStaticText*>(p); pText && pText->GetLabel().Contains(L"DTD"))
            {
                textSize = pText->GetSize();
                textBest = pText->GetBestSize();
            }
            // Hidden buttons are passed over, so the list compared below is what the user can see,
            // in the order of the dialog's children.
            if (auto* pButton = dynamic_cast<wxButton*>(p); pButton && pButton->IsShownOnScreen())
                asButtons.push_back(pButton->GetLabelText());
        }
        Shot("customise-dtd-question");
        pDialog->EndModal(8);
    });
    wxCommandEvent event(wxEVT_MENU, 26085);
    // The dialog opens and closes inside this call, so the measurements are complete when it
    // returns.
    m_pFrame->GetEventHandler()->ProcessEvent(event);
    tPromptSetDialogDriver(nullptr);
    tPromptSetNoUserInteraction(true);
    ASSERT_TRUE(bShown);
    // Room for everything its layout holds.
    EXPECT_GE(size.x, best.x);
    EXPECT_GE(size.y, best.y);
    EXPECT_GT(textSize.y, 20) << "the question's text is shown";
    EXPECT_GE(textSize.x, textBest.x);
    EXPECT_GE(textSize.y, textBest.y);
    EXPECT_EQ(asButtons, (std::vector<wxString>{L"Yes", L"No"}));
}

namespace
{
// Every question the program asks while it lives, recorded and answered
// with its default; the program asks as it would ask a user.
class tcAskedQuestions
{
public:
    // Keeps the earlier setting to put it back. The answerer captures this object, so it has to be
    // removed before the object is gone, which the destructor does; the class is meant for a local
    // variable that spans the part to be watched.
    tcAskedQuestions()
    {
        m_bNoUser = tPromptNoUserInteraction();
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            m_asAsked.push_back(wxString(sText).utf8_string());
            return m_nAnswer ? m_nAnswer : nDefault;
        });
    }
    ~tcAskedQuestions()
    {
        tPromptSetAnswerer(nullptr);
        tPromptSetNoUserInteraction(m_bNoUser);
    }
    // The questions' texts in the order asked. Tests compare it with an empty list to show that
    // nothing was asked, and a failure then prints what was.
    std::vector<std::string> m_asAsked;
    // Zero: each question's default.
    int m_nAnswer = 0;

private:
    bool m_bNoUser = true;
};
} // namespace

// Ctrl+Z takes back one key at a time in each kind of field, Ctrl+Y and
// Ctrl+Shift+Z put it back, the field and the entry read back after every
// step; with nothing left to undo the key does nothing and asks nothing
// (the entry's Restore keeps its own command and question).
TEST_F(TypingAndFocus, CtrlZUndoesEachKeyTypedInAFieldAndCtrlYAndCtrlShiftZRedoIt)
{
    ASSERT_NE(Select(L"byte"), nullptr);
    struct tsField
    {
        const char* sWhat;
        bool bTextRow;
        // The F12 editor of the row: a plain field of several lines.
        bool bF12;
    } aFields[] = {{"attribute row", false, false}, {"text row (XML)", true, false}, {"F12 editor", false, true}};
    struct tsStep
    {
        const char* sKey;
        int nKey;
        int nModifiers;
        // What has to follow the old text after this step. "abc" has been typed, so the steps lead
        // over ab, a, ab, abc, ab, a and the bare old text; one more undo changes nothing, and the
        // redo after it still finds the "a". An undo on an empty history must not throw the redo
        // steps away.
        const wchar_t* sAdded;
    } aSteps[] = {{"Ctrl+Z", 'z', wxMOD_CONTROL, L"ab"},
                  {"Ctrl+Z", 'z', wxMOD_CONTROL, L"a"},
                  {"Ctrl+Y", 'y', wxMOD_CONTROL, L"ab"},
                  {"Ctrl+Shift+Z", 'z', wxMOD_CONTROL | wxMOD_SHIFT, L"abc"},
                  {"Ctrl+Z", 'z', wxMOD_CONTROL, L"ab"},
                  {"Ctrl+Z", 'z', wxMOD_CONTROL, L"a"},
                  {"Ctrl+Z", 'z', wxMOD_CONTROL, L""},
                  {"Ctrl+Z with nothing left", 'z', wxMOD_CONTROL, L""},
                  {"Ctrl+Shift+Z", 'z', wxMOD_CONTROL | wxMOD_SHIFT, L"a"}};
    tcAskedQuestions asked;
    for (const tsField& c : aFields)
    {
        SCOPED_TRACE(c.sWhat);
        const tsF1Field row = tFirstF1Field(m_pSection->m_pAttributes1, c.bTextRow);
        ASSERT_NE(row.pWindow, nullptr);
        const std::wstring sBefore = tStoredValue(row.pNode, row.idAttr);
        const auto fStored = [&] { return tStoredValue(row.pNode, row.idAttr); };
        wxWindow* pField = row.pWindow;
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            pField->SetFocus();
            qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
            ASSERT_EQ(wxWindow::FindFocus(), pField);
            // The F12 editor opens over the row and edits the same stored value, so just pField
            // changes here while the checks of the entry go on reading the row's node.
            if (c.bF12)
            {
                sim.Char(WXK_F12);
                qtest::PumpUntil([&] { return g_pDlgOverlay && g_pDlgOverlay->IsShown(); }, 3000);
                ASSERT_TRUE(g_pDlgOverlay && g_pDlgOverlay->IsShown());
                pField = g_pDlgOverlay->GetOwnTextField();
                ASSERT_TRUE(static_cast<CTextCtrl*>(pField)->IsMultiLineField());
                pField->SetFocus();
                qtest::PumpUntil([&] { return wxWindow::FindFocus() == pField; }, 3000);
                ASSERT_EQ(wxWindow::FindFocus(), pField);
            }
            const auto fShown = [&] {
                if (auto* p = dynamic_cast<WQXMLEditor*>(pField))
                    return p->GetText();
                return static_cast<CTextCtrl*>(pField)->GetValue();
            };
            // In a field of several lines End goes to the end of the line, so Ctrl+End is needed
            // to get behind the whole text. The one-line box takes plain End.
            sim.Char(WXK_END, c.bTextRow || c.bF12 ? wxMOD_CONTROL : wxMOD_NONE);
            Settle();
            for (const char ch : std::string("abc"))
            {
                sim.Char(ch);
                Settle();
            }
            qtest::PumpUntil([&] { return fStored() == sBefore + L"abc"; }, 3000);
            ASSERT_EQ(wxString(fStored()).utf8_string(), wxString(sBefore + L"abc").utf8_string());
            int nStep = 0;
            for (const tsStep& step : aSteps)
            {
                // The steps repeat the same key names, so the running number tells in a failure
                // which of them it was.
                SCOPED_TRACE(std::to_string(++nStep) + ": " + step.sKey);
                const std::wstring sWanted = sBefore + step.sAdded;
                sim.Char(step.nKey, step.nModifiers);
                Settle();
                qtest::PumpUntil([&] { return fStored() == sWanted; }, 3000);
                // Settles once more after the wanted text was seen. The write-back goes both ways,
                // field to entry and entry to field, and a late turn could still change one of
                // them.
                Settle();
                EXPECT_EQ(fShown().utf8_string(), wxString(sWanted).utf8_string()) << "the field";
                EXPECT_EQ(wxString(fStored()).utf8_string(), wxString(sWanted).utf8_string()) << "the entry";
                EXPECT_EQ(wxWindow::FindFocus(), pField) << "the field keeps the keyboard";
            }
        }
        // The recorder lives through all three fields, so the list is compared with an empty one
        // after each.
        EXPECT_EQ(asked.m_asAsked, std::vector<std::string>()) << "no question, no restore";
        tSetStoredValue(row.pNode, row.idAttr, sBefore);
        m_pSection->RebuildAttributes(false);
        Settle();
    }
}

// The XML editor (F7) with everything deleted: Ctrl+Z brings the entry
// back with its ids still hidden, as the editor showed them, and
// Ctrl+Shift+Z redoes as Ctrl+Y does.
TEST_F(TypingAndFocus, AnUndoInTheXMLEditorKeepsTheIdsHiddenAndCtrlShiftZRedoesAsCtrlYDoes)
{
    tcNode* pEntry = Select(L"byte");
    ASSERT_NE(pEntry, nullptr);
    // All the text the entry holds, in order.
    const std::function<std::wstring(tcNode*)> fEntryText = [&](tcNode* p) {
        std::wstring s;
        for (tcNode* c : p->GetChildren())
            s += c->GetClassType() == NODE_TEXTNODE ? std::wstring(static_cast<tcText*>(c)->GetTextStr())
                                                    : fEntryText(c);
        return s;
    };
    const std::wstring sStored = fEntryText(pEntry);
    tcAskedQuestions asked;
    tcDisplayInputLock lock;
    wxUIActionSimulator sim;
    m_pSection->m_pEntryList->SetFocus();
    qtest::PumpEvents(100);
    sim.Char(WXK_F7);
    // F7 has brought up the notebook page with index 6, and the editor exists. Both are awaited,
    // since the editor pointer is read right after this.
    qtest::PumpUntil([&] { return m_pSection->m_pNotebook->GetSelection() == 6 && m_pSection->m_pXMLEditor; }, 3000);
    WQXMLEditor* pEditor = m_pSection->m_pXMLEditor;
    ASSERT_NE(pEditor, nullptr);
    pEditor->SetFocus();
    qtest::PumpUntil([&] { return wxWindow::FindFocus() == pEditor; }, 3000);
    Settle();
    const wxString sShown = pEditor->GetText();
    // The editor's text does hold ids even though the user does not see them. Without any, the
    // checks for shown ids would pass on nothing.
    ASSERT_TRUE(sShown.Contains(L" id=\"")) << sShown.utf8_string();
    // Each id the text holds, and whether any of it shows.
    const auto fIdsShown = [&] {
        std::vector<std::string> as;
        const std::string s = pEditor->GetText().utf8_string();
        // Looks for each id attribute in the text. The search pattern is five bytes long, so n + 5
        // is the first byte of the value and the next quote ends it; without a closing quote the
        // range ends at the last byte. UTF-8 is used because the editor counts its positions in
        // bytes, so an index into the string can be passed to it as it is.
        for (size_t n = s.find(" id=\""); n != std::string::npos; n = s.find(" id=\"", n + 1))
        {
            const size_t nEnd = std::min(s.find('"', n + 5), s.size() - 1);
            for (size_t i = n; i <= nEnd; ++i)
                if (pEditor->StyleGetVisible(pEditor->GetStyleAt(static_cast<int>(i))))
                {
                    as.push_back(s.substr(n, nEnd + 1 - n));
                    break;
                }
        }
        return as;
    };
    ASSERT_EQ(fIdsShown(), std::vector<std::string>()) << "hidden as the editor shows them";
    sim.Char('a', wxMOD_CONTROL);
    Settle();
    sim.Char(WXK_DELETE);
    Settle();
    // The entry's text goes some time after the editor's, so the model is awaited before the undo
    // steps begin.
    qtest::PumpUntil([&] { return fEntryText(pEntry).empty(); }, 3000);
    ASSERT_EQ(pEditor->GetText(), wxString());
    struct tsStep
    {
        const char* sKey;
        int nKey;
        int nModifiers;
        bool bDeleted;
    } aSteps[] = {{"Ctrl+Z", 'z', wxMOD_CONTROL, false},
                  {"Ctrl+Shift+Z", 'z', wxMOD_CONTROL | wxMOD_SHIFT, true},
                  {"Ctrl+Z", 'z', wxMOD_CONTROL, false},
                  {"Ctrl+Y", 'y', wxMOD_CONTROL, true},
                  {"Ctrl+Z", 'z', wxMOD_CONTROL, false}};
    int nStep = 0;
    for (const tsStep& step : aSteps)
    {
        SCOPED_TRACE(std::to_string(++nStep) + ": " + step.sKey);
        sim.Char(step.nKey, step.nModifiers);
        Settle();
        // An undo brings all of the entry's text back at once, as the deletion was one step, and a
        // redo empties it again.
        const std::wstring sWanted = step.bDeleted ? std::wstring() : sStored;
        qtest::PumpUntil([&] { return fEntryText(pEntry) == sWanted; }, 3000);
        Settle();
        EXPECT_EQ(pEditor->GetText().utf8_string(), (step.bDeleted ? wxString() : sShown).utf8_string());
        EXPECT_EQ(fIdsShown(), std::vector<std::string>()) << "no id shown as text";
        EXPECT_EQ(wxString(fEntryText(pEntry)).utf8_string(), wxString(sWanted).utf8_string()) << "the entry";
    }
    EXPECT_EQ(asked.m_asAsked, std::vector<std::string>());
}

// Edit > Undo and Redo chosen in the open menu with the keyboard act on the
// field that had the focus, a key at a time; Redo is enabled after an undo,
// and with nothing left Undo is disabled and asks nothing.
TEST_F(TypingAndFocus, EditUndoChosenInTheMenuUndoesTheFocusedFieldsLastKeyAndEnablesRedo)
{
    wxMenuBar* pBar = m_pFrame->GetMenuBar();
    ASSERT_NE(pBar, nullptr);
    wxMenuItem* pUndo = pBar->FindItem(wxID_UNDO);
    wxMenuItem* pRedo = pBar->FindItem(wxID_REDO);
    ASSERT_NE(pUndo, nullptr);
    ASSERT_NE(pRedo, nullptr);
    ASSERT_NE(Select(L"byte"), nullptr);
    const tsF1Field field = tFirstF1Field(m_pSection->m_pAttributes1, false);
    ASSERT_NE(field.pWindow, nullptr);
    auto* pText = static_cast<CTextCtrl*>(field.pWindow);
    const std::wstring sBefore = tStoredValue(field.pNode, field.idAttr);
    tcAskedQuestions asked;
    tcDisplayInputLock lock;
    wxUIActionSimulator sim;
    const auto fFocusField = [&] {
        pText->SetFocus();
        qtest::PumpUntil([&] { return wxWindow::FindFocus() == pText; }, 3000);
    };
    // Opens the Edit menu with a click; the states it shows, and the item
    // nDown rows down chosen with the keys (0: none, the menu closed).
    struct tsShown
    {
        bool bUndo;
        bool bRedo;
    };
    // Reads both states as soon as the menu is up and before anything is chosen, so the result
    // describes the situation the step before left behind. The item is then reached with the arrow
    // keys: one press for Undo, two for Redo, which holds as long as these are the first two
    // items. The focus goes back to the field at the end, so that the next call finds it there.
    const auto fMenu = [&](int nDown) {
        tClickEditMenu(sim, pBar);
        const tsShown shown{pUndo->IsEnabled(), pRedo->IsEnabled()};
        for (int i = 0; i < nDown; ++i)
        {
            sim.Char(WXK_DOWN);
            qtest::PumpEvents(100);
        }
        sim.Char(nDown ? WXK_RETURN : WXK_ESCAPE);
        qtest::PumpEvents(300);
        Settle();
        fFocusField();
        return shown;
    };
    fFocusField();
    sim.Char(WXK_END);
    sim.Char('q');
    Settle();
    sim.Char('w');
    qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) == sBefore + L"qw"; }, 3000);
    Settle();
    // The two flags are what the menu shows on opening, sAdded is the text after the choice. So
    // the second row has Redo enabled because of the undo in the first, and the last row, which
    // chooses nothing, shows that two undos have used up "q" and "w" and left something to redo.
    struct tsStep
    {
        const char* sWhat;
        int nDown;
        bool bUndoShown;
        bool bRedoShown;
        const wchar_t* sAdded;
    } aSteps[] = {{"Edit/Undo", 1, true, false, L"q"},
                  {"Edit/Redo", 2, true, true, L"qw"},
                  {"Edit/Undo", 1, true, false, L"q"},
                  {"Edit/Undo", 1, true, true, L""},
                  {"the menu with nothing to undo", 0, false, true, L""}};
    int nStep = 0;
    for (const tsStep& step : aSteps)
    {
        SCOPED_TRACE(std::to_string(++nStep) + ": " + step.sWhat);
        const std::wstring sWanted = sBefore + step.sAdded;
        const tsShown shown = fMenu(step.nDown);
        EXPECT_EQ(shown.bUndo, step.bUndoShown) << "Undo enabled";
        EXPECT_EQ(shown.bRedo, step.bRedoShown) << "Redo enabled";
        qtest::PumpUntil([&] { return tStoredValue(field.pNode, field.idAttr) == sWanted; }, 3000);
        EXPECT_EQ(pText->GetValue().utf8_string(), wxString(sWanted).utf8_string()) << "the field";
        EXPECT_EQ(wxString(tStoredValue(field.pNode, field.idAttr)).utf8_string(), wxString(sWanted).utf8_string())
            << "the entry";
    }
    EXPECT_EQ(asked.m_asAsked, std::vector<std::string>()) << "no restore question";
}

// Find and Replace replaces in the entries, and Ctrl+S typed in it saves
// the document as it does in the frame: the title then says nothing of
// unsaved changes.
TEST_F(TypingAndFocus, CtrlSInFindAndReplaceSavesItsReplacementsAndTheTitleFollows)
{
    tcNode* pEntry = Select(L"byte");
    ASSERT_NE(pEntry, nullptr);
    // Built from the program's own translation, so the check works in whatever language the texts
    // are loaded. Its absence at the start is asserted, or finding it later would prove nothing.
    const wxString sUnsaved = wxString(L"(*") + g_LocEngine.FindTranslation("DOC_WINDOWTITLE_UNSAVED_CHANGES") + L")";
    ASSERT_FALSE(m_pFrame->GetTitle().Contains(sUnsaved)) << m_pFrame->GetTitle().utf8_string();
    tcAskedQuestions asked;
    // Yes to whatever is asked, since the default of the question about replacing everywhere might
    // be to leave it.
    asked.m_nAnswer = wxYES;
    tcDisplayInputLock lock;
    wxUIActionSimulator sim;
    m_pSection->m_pEntryList->SetFocus();
    qtest::PumpEvents(100);
    wxCommandEvent open(wxEVT_MENU, ID_EDIT_REPLACE);
    m_pFrame->ProcessWindowEvent(open);
    Settle();
    CDlgSearchAndReplace* pDialog = nullptr;
    // The command gives no pointer back, so the dialog is looked for among the top-level windows.
    // Hidden ones are passed over, as a dialog that was closed before may still be in the list.
    for (wxWindow* p : wxTopLevelWindows)
        if (auto* pFound = dynamic_cast<CDlgSearchAndReplace*>(p); pFound && pFound->IsShown())
            pDialog = pFound;
    ASSERT_NE(pDialog, nullptr);
    qtest::PumpUntil([&] { return pDialog->IsActive(); }, 3000);
    // Typed as the user types: the text to find, then the replacement.
    for (CTextCtrl* p : {pDialog->m_pFindText, pDialog->m_pReplaceText})
    {
        // The texts are typed and not set by call, because the fields are under test too: Ctrl+S
        // is later pressed in one of them and must leave its text alone.
        p->SetFocus();
        qtest::PumpUntil([&] { return wxWindow::FindFocus() == p; }, 3000);
        sim.Text(p == pDialog->m_pFindText ? "eight" : "ten");
        qtest::PumpUntil([&] { return !p->GetValue().empty(); }, 3000);
        Settle();
    }
    ASSERT_EQ(pDialog->m_pFindText->GetValue(), "eight");
    ASSERT_EQ(pDialog->m_pReplaceText->GetValue(), "ten");
    wxWindow* pReplaceAll = pDialog->FindWindow(9314);
    ASSERT_NE(pReplaceAll, nullptr);
    wxCommandEvent press(wxEVT_BUTTON, 9314);
    press.SetEventObject(pReplaceAll);
    // The press is handled before this call returns, questions included, so the document is
    // already changed when it is looked at below.
    pReplaceAll->GetEventHandler()->ProcessEvent(press);
    Settle();
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_TRUE(pDoc->IsDirty());
    EXPECT_TRUE(m_pFrame->GetTitle().Contains(sUnsaved)) << m_pFrame->GetTitle().utf8_string();
    // Ctrl+S where the keyboard is: in the dialog's field, then on its button.
    pDialog->m_pFindText->SetFocus();
    qtest::PumpUntil([&] { return wxWindow::FindFocus() == pDialog->m_pFindText; }, 3000);
    sim.Char('s', wxMOD_CONTROL);
    // The document's state is what is awaited. The title is compared after some idle time, because
    // it may be brought up to date later than the save.
    qtest::PumpUntil([&] { return !pDoc->IsDirty(); }, 5000);
    Settle();
    EXPECT_FALSE(pDoc->IsDirty()) << "saved";
    EXPECT_FALSE(m_pFrame->GetTitle().Contains(sUnsaved)) << m_pFrame->GetTitle().utf8_string();
    EXPECT_EQ(pDialog->m_pFindText->GetValue(), "eight") << "the key typed nothing";
    qtest::PumpUntil([&] { return pDialog->IsActive(); }, 3000);
    EXPECT_TRUE(pDialog->IsActive()) << "the keyboard stays in the dialog";
    EXPECT_EQ(wxWindow::FindFocus(), pDialog->m_pFindText);
    // Marks the document as changed again without an edit, so that the second Ctrl+S, pressed on a
    // button and not in a text field, has something to save.
    pDoc->SetDirty();
    Settle();
    pReplaceAll->SetFocus();
    qtest::PumpUntil([&] { return wxWindow::FindFocus() == pReplaceAll; }, 3000);
    sim.Char('s', wxMOD_CONTROL);
    qtest::PumpUntil([&] { return !pDoc->IsDirty(); }, 5000);
    Settle();
    EXPECT_FALSE(pDoc->IsDirty()) << "saved from the button";
    EXPECT_FALSE(m_pFrame->GetTitle().Contains(sUnsaved)) << m_pFrame->GetTitle().utf8_string();
    // Counts the prompts of the whole test. Both belong to Replace All, so neither of the two
    // saves may have asked anything.
    EXPECT_EQ(asked.m_asAsked.size(), 2u) << "the replacement's question and its count";
    pDialog->Close();
    Settle();
}
