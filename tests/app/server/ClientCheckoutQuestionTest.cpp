// Typing into a served document's entry that nobody holds, in the client's
// real window under a window manager: the first key asks to check the
// entry out, the keys typed at a human pace while the question is up wait,
// and the answer, given by a click, decides where they go. After Yes every
// key is in the field and, once saved, in the serving program's document;
// after No none is, and the status bar says so.
#include "vkClientFixture.h"

#include "../../support/vkFrameFixture.h"
#include "../../support/vkDialogKeys.h"
#include "../../support/vkLogCapture.h"
#include "vkCheckoutQuestionTyping.h"
#include "vkDisplayInputLock.h"
#include "vkScreenshot.h"
#include "vkTestProcess.h"
#include "vkUnderWindowManager.h"

#include "foundation/vkPrompt.h"
#include "io/vkIORegistry.h"
#include "model/vkUser.h"
#include "options/vkFieldEditControl.h"
#include "model/vkTextNode.h"
#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditor.h"
#include "section/Section.h"
#include "server/ClientIO.h"
#include "services/vkCheckoutQuestion.h"
#include "services/vkModifyGate.h"
#include "services/vkTextInput.h"
#include "services/vkWindowList.h"
#include "users/vkDlgLogon.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>

using namespace qserver;

namespace
{
const _tGUID g_ClientGUID = {{0x5B, 0x3E, 0x71, 0x0C, 0x2D, 0x94, 0x4A, 0x61, 0x8E, 0x07, 0xC4, 0x19, 0xA2, 0x6F, 0x30,
                              0x19}};

const unsigned ID_NOTE = 13;
const int N_ENTRIES = 12;

// The served termbase with a note (text, shown in an XML field) beside each
// entry's English term (an attribute, shown in a text box).
std::string WriteNotesFixture(const std::string& sDir)
{
    tcServedTermbase tb;
    tcElement* pNote = qtest::AddType(*tb.pDoc->GetDTD(), L"Note", ID_NOTE, NODE_NODE, ELEMENTFLAG_PCDATA);
    tb.pEntryType->AddChildElement(pNote, CHILD_ZEROORONE, 0);
    for (int i = 0; i < N_ENTRIES; ++i)
    {
        tcEntry* pEntry = tb.AddEntry(tb.pEnglish, L"en" + std::to_wstring(1000 + i), {L"t" + std::to_wstring(i)});
        tcNode* pNoteNode = tb.pDoc->AllocateElementByID(ID_NOTE, true, false);
        tcText* pText = static_cast<tcText*>(tb.pDoc->AllocateTextNode());
        pText->SetText((L"n" + std::to_wstring(i)).c_str());
        pNoteNode->AddChildLast(pText);
        pEntry->AddChildLast(pNoteNode);
    }
    tb.pDoc->GetUserManager()->SetEnabled(true);
    const std::string sPath = sDir + "/served.wqtbase";
    tcKelvoniFile file;
    file.AttachDoc(tb.pDoc.get());
    EXPECT_GE(file.SaveAs(wxString::FromUTF8(sPath).wc_str(), nullptr), 0);
    file.DetachDoc();
    return sPath;
}

// A field of the page: the English term's text box, or the note's XML
// field.
struct tsField
{
    unsigned idElement;
    unsigned idAttr; // 0: the node's text
};
const tsField g_Term{ID_EN, A_TERM};
const tsField g_Note{ID_NOTE, 0};

// What a node holds for the field.
std::wstring FieldValue(tcNode* pNode, const tsField& f)
{
    if (f.idAttr)
    {
        const wchar_t* s = pNode->GetAttributeS(pNode->GetElement()->FindAttributeByID(f.idAttr));
        return s ? s : L"";
    }
    std::wstring s;
    for (tcNode* c : pNode->GetChildren())
        if (c->GetClassType() == NODE_TEXTNODE)
            s += static_cast<tcText*>(c)->GetTextStr();
    return s;
}

// Another user's program with the same served document: reads what the
// server stores, and stores an edit of its own.
struct tcOtherUser : tcClientConnection
{
    explicit tcOtherUser(unsigned nPort) : tcClientConnection(nPort, L"ben", L"pw2") {}
    // The entry's node of the field, loaded whole.
    tcNode* FieldNode(unsigned nEntryID, const tsField& f)
    {
        tcEntry* pEntry = nLoad == 0 ? static_cast<tcLanguage*>(doc.GetSection(0))->FindEntryByID(nEntryID) : nullptr;
        bool bDeleted = false;
        if (!pEntry || !io.LoadEntry(pEntry, bDeleted, true))
            return nullptr;
        for (tcNode* pTerm : pEntry->GetChildren())
            if (pTerm->GetElement() && pTerm->GetElement()->GetID() == f.idElement)
                return pTerm;
        return nullptr;
    }
    std::wstring Stored(unsigned nEntryID, const tsField& f)
    {
        tcNode* pNode = FieldNode(nEntryID, f);
        return pNode ? FieldValue(pNode, f) : L"(not read)";
    }
    // Checks the entry out, writes the field and saves, as the user's
    // program does; false when any step failed.
    bool Store(unsigned nEntryID, const tsField& f, const std::wstring& sValue)
    {
        tcNode* pNode = FieldNode(nEntryID, f);
        tcCheckout status;
        teChangedStatus eChanged = CHANGEDSTATUS_NONE;
        if (!pNode || !io.RequestCheckout(pNode->GetParent(), status, eChanged))
            return false;
        if (f.idAttr)
            pNode->SetAttributeS(pNode->GetElement()->FindAttributeByID(f.idAttr), sValue.c_str());
        else
            for (tcNode* c : pNode->GetChildren())
                if (c->GetClassType() == NODE_TEXTNODE)
                    static_cast<tcText*>(c)->SetText(sValue.c_str());
        static_cast<tcEntry*>(pNode->GetParent())->SetChanged(true, false);
        std::vector<tcEntry*> aUnused;
        return io.Save(aUnused) == 1;
    }
};

class ClientCheckoutQuestion : public qtest::tcUnderWindowManager<tcRegistryFrameTest>
{
protected:
    void SetUp() override
    {
        tcUnderWindowManager::SetUp();
        if (!Ready())
            return;
        sDir = qtest::MakeTempDir("client-question");
        sDoc = WriteNotesFixture(sDir);
        nPort = static_cast<unsigned>(qtest::FreeLoopbackPort());
        StartServedProgram(sDir, sDoc, nPort, 1, pProgram);
        m_Registry.RegisterIO(g_ClientGUID, 0x117, L"wqclient", L"Open document by connecting to daDoravi",
                              &tAllocateClientIO, &tSelectDatasource_WQClient);
        tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
        OpenFrame();
        m_pFrame->SetSize(wxSize(1200, 800));
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            if (auto* pLogon = dynamic_cast<CDlgLogon*>(pDialog))
            {
                qtest::TypeInto(pLogon->m_pUserName, "Maria");
                qtest::TypeInto(pLogon->m_pPassword, "secret");
                qtest::PressOK(pLogon);
                return;
            }
            auto* pServer = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD));
            auto* pPort = dynamic_cast<wxTextCtrl*>(pDialog->FindWindow(ID_TEXTINPUT_FIRSTFIELD + 1));
            if (pServer && pPort)
            {
                qtest::TypeInto(pServer, "127.0.0.1");
                qtest::TypeInto(pPort, std::to_string(nPort));
                qtest::PressOK(pDialog);
            }
            else if (pDialog->IsModal())
                pDialog->EndModal(wxID_OK);
        });
        m_pFrame->DoFileOpen(g_ClientGUID);
        ASSERT_TRUE(qtest::PumpUntil([&] { return tGetNumWQWindows() == 2; }, 30000));
        tPromptSetDialogDriver(nullptr);
        ASSERT_NE(nullptr, dynamic_cast<tcClientIO*>(g_App.GetCurrentIO()));
        m_pSection = dynamic_cast<CSection*>(tGetWQWindow(0));
        ASSERT_NE(nullptr, m_pSection);
        ASSERT_TRUE(qtest::PumpUntil([&] { return m_pSection->m_pEntryList->GetItemCount() == N_ENTRIES; }, 10000));
        Settle();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            tPromptSetDialogDriver(nullptr);
            tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
            g_App.SetNoUserInteraction(true);
        }
        tcUnderWindowManager::TearDown();
        g_App.SetNoUserInteraction(false);
        pProgram.reset();
    }
    static void Settle(int nRounds = 10)
    {
        for (int i = 0; i < nRounds; ++i)
        {
            qtest::PumpEvents(20);
            wxTheApp->ProcessIdle();
        }
    }
    // A user at work at the window (no idle poll comes between), answering
    // the program's own question; and gone again, the prompts answering
    // their defaults.
    static void UserAtTheWindow()
    {
        g_App.SetLastActivity();
        tPromptSetAnswerer({});
        tPromptSetNoUserInteraction(false);
        g_App.SetNoUserInteraction(false);
    }
    static void UserGone()
    {
        g_App.SetNoUserInteraction(true);
        tPromptSetNoUserInteraction(true);
        tPromptSetAnswerer([](const std::wstring&, const std::wstring&, long, int nDefault) { return nDefault; });
    }
    static void Shot(const char* sName)
    {
        if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
            qtest::SaveScreenshot((std::string(sDir) + "/" + sName + ".png").c_str());
    }
    // Selects the entry with the headword and shows the attribute page.
    tcEntry* Select(const std::wstring& sHeadword)
    {
        for (unsigned i = 0; i < m_pSection->m_apSorted.size(); ++i)
            if (auto* pEntry = static_cast<tcEntry*>(m_pSection->GetSortedEntryAt(i));
                pEntry && pEntry->IsKindOfClass(NODE_ENTRY) && pEntry->GetLemmaSign() &&
                sHeadword == pEntry->GetLemmaSign())
            {
                m_pSection->SelectListRow(static_cast<int>(i), false);
                m_pSection->m_pNotebook->SetSelection(0);
                Settle();
                return pEntry;
            }
        return nullptr;
    }
    // The page's window of the field, as the page has it now.
    wxWindow* PageField(const tsField& f)
    {
        for (tsF1Control& r : m_pSection->m_pAttributes1->m_aControls)
        {
            if (!r.pNode || !r.pNode->GetElement() || r.pNode->GetElement()->GetID() != f.idElement)
                continue;
            if (!f.idAttr && r.pXMLEditor && r.pXMLEditor->IsShown())
                return r.pXMLEditor;
            if (f.idAttr && r.pText && r.pText->IsShown() && r.idAttr == f.idAttr)
                return r.pText;
        }
        return nullptr;
    }
    static wxString Shown(wxWindow* p)
    {
        if (auto* pEditor = dynamic_cast<WQXMLEditor*>(p))
            return pEditor->GetText();
        if (auto* pText = dynamic_cast<wxTextCtrl*>(p))
            return pText->GetValue();
        return "(no field)";
    }
    // The field takes the keyboard, as a click into it gives it.
    static void Focus(wxWindow* p)
    {
        p->SetFocus();
        qtest::PumpUntil([&] { return wxWindow::FindFocus() == p; }, 3000);
    }
    // A field of the selected entry, shown, with what it showed.
    struct tsAtField
    {
        const tsField& f;
        tcEntry* pEntry;
        wxWindow* pShown;
        wxString sBefore;
    };
    // Runs fAt in the text box of entry en(1000 + nTermEntry), then in the
    // XML field of en(1000 + nNoteEntry), the user at the window; a fatal
    // failure ends the run.
    void InEachKindOfField(int nTermEntry, int nNoteEntry, const std::function<void(const tsAtField&)>& fAt)
    {
        for (const auto& [nEntry, pField] :
             {std::pair<int, const tsField*>{nTermEntry, &g_Term}, {nNoteEntry, &g_Note}})
        {
            const tsField& f = *pField;
            SCOPED_TRACE(f.idAttr ? "text box" : "XML field");
            tcEntry* pEntry = Select(L"en" + std::to_wstring(1000 + nEntry));
            ASSERT_NE(pEntry, nullptr);
            wxWindow* pShown = PageField(f);
            ASSERT_NE(pShown, nullptr);
            const wxString sBefore = Shown(pShown);
            UserAtTheWindow();
            fAt({f, pEntry, pShown, sBefore});
            if (HasFatalFailure())
                return;
        }
    }
    static void Caret(wxWindow* p, long& nFrom, long& nTo)
    {
        nFrom = nTo = -1;
        if (auto* pEditor = dynamic_cast<WQXMLEditor*>(p))
            pEditor->GetSelection(&nFrom, &nTo);
        else if (auto* pText = dynamic_cast<wxTextCtrl*>(p))
            pText->GetSelection(&nFrom, &nTo);
    }

    std::string sDir, sDoc;
    unsigned nPort = 0;
    std::unique_ptr<tcRunningProgram> pProgram;
    CSection* m_pSection = nullptr;
};
} // namespace

// The question raised by the first key of a field while the user types on
// at 150 ms a key, answered by a click after the keys. After Yes every key
// is in the field, in order, and stored by the server once saved, also
// where the check-out loaded a version another user stored meanwhile and
// the page was built again: the keys follow the caret in the new text.
// After No none is, and the status bar says so.
TEST_F(ClientCheckoutQuestion, KeysTypedWhileTheQuestionIsUpReachTheFieldAfterYesAndAreDroppedAfterNo)
{
    const struct
    {
        int nEntry;
        const tsField* pField;
        int nAnswer;
        // Where the caret stands when the first key is typed.
        bool bAtStart;
        // Another user stored the field since this window read the entry:
        // the check-out loads it, and the page is built again.
        bool bStoredSince;
    } aCases[] = {{0, &g_Term, wxID_YES, false, false}, {1, &g_Note, wxID_YES, false, false},
                  {2, &g_Term, wxID_NO, false, false},  {3, &g_Note, wxID_NO, false, false},
                  {4, &g_Term, wxID_YES, false, true},  {5, &g_Note, wxID_YES, true, true},
                  {6, &g_Term, wxID_YES, true, true},   {7, &g_Note, wxID_YES, false, true},
                  {8, &g_Note, wxID_NO, false, true}};
    const std::wstring sOther = L"stored by Ben";
    // A Backspace among them takes the key before it back.
    const std::wstring sTyped = L"xyz\bw abc";
    const std::wstring sTakes = L"xyw abc";
    for (const auto& c : aCases)
    {
        const tsField& f = *c.pField;
        SCOPED_TRACE(testing::Message() << "entry " << c.nEntry << (f.idAttr ? ", text box" : ", XML field")
                                        << ", answer " << (c.nAnswer == wxID_YES ? "Yes" : "No")
                                        << (c.bAtStart ? ", caret at the start" : ", caret at the end")
                                        << (c.bStoredSince ? ", stored by another since" : ""));
        tcEntry* pEntry = Select(L"en" + std::to_wstring(1000 + c.nEntry));
        ASSERT_NE(pEntry, nullptr);
        const unsigned nEntryID = pEntry->GetID();
        wxWindow* pField = PageField(f);
        ASSERT_NE(pField, nullptr);
        const std::wstring sRead = Shown(pField).ToStdWstring();
        std::wstring sBefore = sRead;
        g_App.SetLastActivity();
        if (c.bStoredSince)
        {
            tcOtherUser ben(nPort);
            ASSERT_TRUE(ben.Store(nEntryID, f, sOther));
            ASSERT_EQ(Shown(pField).ToStdWstring(), sRead) << "not polled yet";
            if (c.nAnswer == wxID_YES)
                sBefore = sOther;
        }
        // The user is at work: no idle poll brings the other user's edit
        // before the check-out does.
        g_App.SetLastActivity();
        if (wxStatusBar* pBar = m_pFrame->GetStatusBar())
            pBar->SetStatusText(wxString(), 0);
        UserAtTheWindow();
        qtest::tsQuestionWhileTyping seen;
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            Focus(pField);
            sim.Char(c.bAtStart ? WXK_HOME : WXK_END);
            qtest::PumpEvents(100);
            seen = qtest::TypeWhileTheCheckOutQuestionIsUp(sim, sTyped, c.nAnswer,
                                                           [&] { Shot("client-check-out-question"); }, 20000);
            Settle(30);
        }
        Shot(c.nAnswer == wxID_YES ? "client-check-out-yes" : "client-check-out-no");
        UserGone();
        EXPECT_EQ(seen.nQuestions, 1) << "asked once, by the first key";
        EXPECT_FALSE(seen.bLeftUp) << "a question stayed up unanswered";
        EXPECT_FALSE(seen.bButtonFocused) << "a button held the keyboard focus";
        EXPECT_TRUE(seen.bClicked);
        const std::wstring sWanted =
            c.nAnswer != wxID_YES ? sBefore : c.bAtStart ? sTakes + sBefore : sBefore + sTakes;
        wxWindow* pShown = PageField(f);
        ASSERT_NE(pShown, nullptr);
        EXPECT_EQ(Shown(pShown).utf8_string(), wxString(sWanted).utf8_string()) << "the field";
        if (c.nAnswer == wxID_YES)
        {
            EXPECT_EQ(wxWindow::FindFocus(), pShown) << "the field has the keyboard";
            long nFrom = 0, nTo = 0;
            Caret(pShown, nFrom, nTo);
            const long nCaret = static_cast<long>(c.bAtStart ? sTakes.size() : sWanted.size());
            EXPECT_EQ(nFrom, nCaret) << "the caret follows the last key";
            EXPECT_EQ(nTo, nCaret);
        }
        else
        {
            wxStatusBar* pBar = m_pFrame->GetStatusBar();
            ASSERT_NE(pBar, nullptr);
            EXPECT_EQ(pBar->GetStatusText(0), wxString(g_sCheckoutDeclinedText)) << "the dropped keys are said";
        }
        // Saved, the server stores what the field shows (after No, what
        // was stored).
        if (c.nAnswer == wxID_YES)
        {
            EXPECT_TRUE(m_pFrame->Save());
        }
        Settle();
        const std::wstring sStored = c.nAnswer != wxID_YES && c.bStoredSince ? sOther : sWanted;
        EXPECT_EQ(wxString(tcOtherUser(nPort).Stored(nEntryID, f)).utf8_string(), wxString(sStored).utf8_string())
            << "stored by the server";
    }
}

// Another user's program logging on and off asks every window to build its
// fields again when it next idles. A window being closed does not: the
// event loop turns while its views go, and fields built into a window that
// is being destroyed would outlive the part of it their handlers call.
TEST_F(ClientCheckoutQuestion, AWindowBeingClosedBuildsNoFieldsAgain)
{
    ASSERT_NE(Select(L"en1001"), nullptr);
    wxWindow* pField = PageField(g_Term);
    ASSERT_NE(pField, nullptr);
    {
        tcOtherUser ben(nPort);
        ASSERT_EQ(0, ben.nLoad);
    }
    ASSERT_TRUE(m_pSection->m_bRebuildAttributesPending) << "the log-on and log-off ask for new fields";
    // The frame's first step in closing a window; its destruction follows.
    m_pSection->OnWindowClosing();
    Settle();
    EXPECT_EQ(pField, PageField(g_Term)) << "the fields were built again";
    EXPECT_TRUE(m_pSection->m_bRebuildAttributesPending);
    // Closed as the fixture closes it, without a user to ask.
    tPromptSetNoUserInteraction(true);
    EXPECT_TRUE(m_pFrame->TryCloseCurrentDocument());
    EXPECT_EQ(0u, tGetNumWQWindows());
}

// Ctrl+S in a field of a served entry nobody holds is the document's save:
// no check-out question comes, the save runs (quietly, nothing is changed),
// and the next key typed in the field asks as before.
TEST_F(ClientCheckoutQuestion, CtrlSInAFieldSavesWithoutAskingAndTheNextKeyStillAsks)
{
    InEachKindOfField(9, 10, [&](const tsAtField& at) {
        // A question that comes is counted and answered No.
        int nAskedBySave = 0;
        wxTimer answer;
        answer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (wxDialog* pQuestion = tCheckoutQuestionWindow())
            {
                ++nAskedBySave;
                pQuestion->EndModal(wxID_NO);
            }
        });
        const size_t nLogBefore = qtest::ReadFile(m_sLog).size();
        qtest::tsQuestionWhileTyping seen;
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            Focus(at.pShown);
            answer.Start(100);
            sim.Char('s', wxMOD_CONTROL);
            qtest::PumpUntil(
                [&] { return qtest::ReadFile(m_sLog).find("FRM:OnFileSave", nLogBefore) != std::string::npos; },
                5000);
            Settle(30);
            answer.Stop();
            ASSERT_EQ(wxWindow::FindFocus(), PageField(at.f)) << "the field keeps the keyboard";
            seen = qtest::TypeWhileTheCheckOutQuestionIsUp(sim, L"x", wxID_NO, {}, 20000);
            Settle(30);
        }
        UserGone();
        const std::string sLog = qtest::ReadFile(m_sLog).substr(nLogBefore);
        EXPECT_EQ(nAskedBySave, 0) << "Ctrl+S asked to check the entry out";
        EXPECT_NE(sLog.find("FRM:OnFileSave"), std::string::npos) << "the save did not run";
        EXPECT_EQ(sLog.find("Visible warning"), std::string::npos) << "a save with nothing to save says nothing";
        EXPECT_EQ(seen.nQuestions, 1) << "the key after Ctrl+S asks";
        EXPECT_FALSE(seen.bLeftUp) << "a question stayed up unanswered";
        EXPECT_EQ(Shown(PageField(at.f)).utf8_string(), at.sBefore.utf8_string());
    });
}

// One key asks once: a key whose question was answered No can reach the gate
// again while it is still being handled (here a handler of the key going
// down asks before the field's handler of the character it types does).
// The user is not asked the same question twice, and nothing is taken.
TEST_F(ClientCheckoutQuestion, AKeyAnsweredNoThatReachesTheGateAgainIsNotAskedTwice)
{
    InEachKindOfField(2, 3, [&](const tsAtField& at) {
        int nAskedAtKeyDown = 0;
        bool bAskAtKeyDown = true;
        at.pShown->Bind(wxEVT_KEY_DOWN, [&, pEntry = at.pEntry](wxKeyEvent& e) {
            e.Skip();
            if (!bAskAtKeyDown || e.GetKeyCode() != 'X')
                return;
            ++nAskedAtKeyDown;
            teChangedStatus eStatus = CHANGEDSTATUS_NONE;
            tRequestModify(pEntry, &eStatus, false);
        });
        qtest::tsQuestionWhileTyping seen;
        {
            tcDisplayInputLock lock;
            wxUIActionSimulator sim;
            Focus(at.pShown);
            seen = qtest::TypeWhileTheCheckOutQuestionIsUp(sim, L"x", wxID_NO, {}, 20000);
            Settle(30);
        }
        bAskAtKeyDown = false;
        UserGone();
        EXPECT_EQ(nAskedAtKeyDown, 1);
        EXPECT_EQ(seen.nQuestions, 1) << "one key asked twice";
        EXPECT_FALSE(seen.bLeftUp) << "a question stayed up unanswered";
        wxWindow* pNow = PageField(at.f);
        ASSERT_NE(pNow, nullptr);
        EXPECT_EQ(Shown(pNow).utf8_string(), at.sBefore.utf8_string()) << "the key was taken";
        wxStatusBar* pBar = m_pFrame->GetStatusBar();
        ASSERT_NE(pBar, nullptr);
        EXPECT_EQ(pBar->GetStatusText(0), wxString(g_sCheckoutDeclinedText)) << "the dropped key is said";
    });
}
