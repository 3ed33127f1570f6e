// Text typed into an XML source editor a moment before a save or before
// the unsaved-changes question is part of what is saved or asked about;
// keys typed into a section window's XML page change the entry it shows,
// once, as the saved file shows.
#include "../../support/vkDocFixture.h"
#include "../../support/vkFrameFixture.h"
#include "vkDialogKeys.h"
#include "vkDisplayInputLock.h"

#include "panels/WQXMLEditEvents.h"
#include "panels/WQXMLEditor.h"

#include "preview/vkPreviewSwitches.h"
#include "io/vkKelvoniFile.h"
#include "model/vkLanguage.h"
#include "section/Section.h"
#include "services/vkWindowList.h"

#include <cstring>

#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

namespace
{
// The fixture writes a small document file and opens it in a real frame, so typed text can be
// followed from the editor through the queue of pending write-backs into the entry and on to disk.
// Two tests add a word and save or close at once, with the write-back still waiting; the third
// sends keys with pauses in which the queue can run, and reads the file back into a second
// document. Prompts are answered No and counted. The queue and the controller switch are global,
// so both are reset around each test.
class XMLEditorSave : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        // A skip in the base class only returns from its own SetUp, so it has to be asked for here
        // before the registry and the frame are used.
        if (IsSkipped())
            return;
        tRegisterKelvoniFile(&m_Registry, nullptr);
        // Questions must really be put for the answerer to count them. No lets a close go on
        // without saving.
        tPromptSetNoUserInteraction(false);
        tPromptSetAnswerer(
            [this](const std::wstring&, const std::wstring&, long, int)
            {
                ++m_nQuestions;
                return static_cast<int>(wxNO);
            });
        m_bOldController = g_bUseNewEditController;
        g_bUseNewEditController = true;
        tClearEditEvents(nullptr);
        OpenFrame();
        m_sPath = m_sDir + "/typed.wqtbase";
        ASSERT_TRUE(qshell::tWriteDocument(m_sPath, qshell::tSections(1)));
        Open();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            g_bUseNewEditController = m_bOldController;
            tClearEditEvents(nullptr);
        }
        tcRegistryFrameTest::TearDown();
    }
    void Open()
    {
        m_pFrame->LoadDatasource(wxString::FromUTF8(m_sPath).wc_str(), g_KelvoniFileGUID, L"", L"", true);
        qtest::PumpEvents(5);
        ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
    }
    // The first section window in the window list, or null when there is none.
    CSection* Section()
    {
        for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
            if (tGetWQWindow(i)->GetWindowType() == WQWINDOW_SECTION)
                return dynamic_cast<CSection*>(tGetWQWindow(i));
        return nullptr;
    }
    // Looked up afresh on every call, because closing and reopening the document replaces its
    // nodes. Only the first section is searched.
    tcEntry* Apple()
    {
        tcDocument* pDoc = g_App.GetCurrentDoc();
        auto* pSection = static_cast<tcLanguage*>(pDoc->GetDictionary()->GetChild(0));
        for (int i = 0; i < pSection->GetNumEntries(); ++i)
            if (pSection->GetEntry(i)->GetLemmaSignL() == L"apple")
                return pSection->GetEntry(i);
        return nullptr;
    }
    // An editor page of the section window, showing what follows the
    // entry's children, with a word typed into it just now.
    void TypeIntoApple(const wchar_t* sWord)
    {
        CSection* pSection = Section();
        ASSERT_NE(nullptr, pSection);
        tcEntry* pApple = Apple();
        ASSERT_NE(nullptr, pApple);
        auto* pEditor = new WQXMLEditor(pSection->m_pNotebook, wxID_ANY, g_App.GetCurrentDoc(), false, 1, true,
                                        nullptr, wxDefaultPosition, wxSize(400, 400), 0);
        pSection->m_pNotebook->AddPage(pEditor, L"XML", true);
        // Children count from 0, so this index is one past the last: the existing children stay
        // out of the editor's text and the word comes in addition to them.
        pEditor->SetEditNode(pApple, static_cast<int>(pApple->GetNumChildren()));
        pEditor->AddText(sWord);
        // No events are pumped after the word is added, so its write-back is still waiting when
        // the caller goes on. A failed assertion leaves only this helper, not the test.
        ASSERT_EQ(1u, g_aXMLEditEvents.size());
    }

    std::string m_sPath;
    int m_nQuestions = 0;
    bool m_bOldController = true;
};
} // namespace

TEST_F(XMLEditorSave, ASaveRightAfterTypingWritesTheTypedText)
{
    TypeIntoApple(L"crunchy");
    // The word is so far only in the queue and the document counts as unchanged, so a save that
    // went by that flag alone would lose it.
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());
    EXPECT_TRUE(m_pFrame->Save());
    EXPECT_TRUE(g_aXMLEditEvents.empty());
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());

    // The document is closed and loaded again so that the word can only come from the file.
    tPromptSetNoUserInteraction(true);
    ASSERT_TRUE(m_pFrame->TryCloseCurrentDocument());
    Open();
    tcEntry* pApple = Apple();
    ASSERT_NE(nullptr, pApple);
    EXPECT_NE(std::wstring::npos, pApple->GenerateXMLChildren(false, true).find(L"crunchy"))
        << pApple->GenerateXMLChildren(false, true);
}

TEST_F(XMLEditorSave, PendingTypingMakesTheCloseAskAboutUnsavedChanges)
{
    TypeIntoApple(L"sour");
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());
    EXPECT_TRUE(m_pFrame->TakeCareOfDirtyDocument());
    // The document was unchanged a moment ago, so the question can come up only if the waiting
    // text was applied first.
    EXPECT_EQ(1, m_nQuestions);
    EXPECT_TRUE(g_aXMLEditEvents.empty());
    // Answering No to saving does not take the word out of the open document again.
    EXPECT_NE(std::wstring::npos, Apple()->GenerateXMLChildren(false, true).find(L"sour"));
}

namespace
{
// The senses of apple in the saved file, each as its entry XML.
std::vector<std::wstring> tSavedSenses(const std::string& sPath)
{
    // A document of its own, so nothing held in memory by the open one can pass for saved content.
    tcDocument doc;
    doc.CreateDoc(L"");
    std::vector<std::wstring> aSenses;
    {
        tcKelvoniFile file;
        file.AttachDoc(&doc);
        file.OpenDatasource(wxString::FromUTF8(sPath).wc_str());
        int nPercent = 0, nResult = 0;
        std::vector<wchar_t> aMessage(8192, 0);
        // Loading goes in steps, and a result of 1 or more means there is more to do. A failure
        // ends the loop as well and shows up in the caller's comparison of the senses.
        do
            nResult = file.LoadDictionary(nPercent, aMessage.data());
        while (nResult >= 1);
        tcNode* pSections = doc.GetDictionary();
        auto* pSection = pSections ? static_cast<tcLanguage*>(pSections->GetChild(0)) : nullptr;
        for (int i = 0; pSection && i < pSection->GetNumEntries(); ++i)
            if (pSection->GetEntry(i)->GetLemmaSignL() == L"apple")
                for (tcNode* pChild : pSection->GetEntry(i)->GetChildren())
                    if (pChild->GetElement() && std::wstring(pChild->GetElement()->GetName()) == L"Sense")
                        aSenses.push_back(pChild->GenerateXML(true, false, true));
        // The file lets go of the document and leaves its scope before the document is deleted;
        // the senses are strings of their own and outlive both.
        file.DetachDoc();
    }
    doc.DeleteDoc();
    doc.ClearDeleted();
    return aSenses;
}
} // namespace

// The F7 page of a real section window, apple selected: each step typed at
// a person's pace, saved, and the file read back holds one sense, the text
// as typed.
TEST_F(XMLEditorSave, KeysTypedIntoTheXMLPageChangeTheShownEntryOnce)
{
    tcDisplayInputLock lock;
    wxUIActionSimulator sim;
    CSection* pSection = Section();
    ASSERT_NE(nullptr, pSection);
    tcEntry* pApple = Apple();
    ASSERT_NE(nullptr, pApple);
    // Leaves apple with this one sense, which the counts below rely on, and the save brings the
    // file to the same state.
    ASSERT_TRUE(pApple->ParseXML(L"<Sense>crisp</Sense>", g_App.GetCurrentDoc(), -1, nullptr));
    ASSERT_TRUE(m_pFrame->Save());
    // Entry and node are selected before F7, since the page is expected to show the selected node.
    pSection->SetSelectedEntry(pApple->GetID(), true);
    pSection->SetSelectedNode(pApple);
    // F7, as the user presses it.
    wxCommandEvent f7(wxEVT_MENU, ID_SECTION_PAGE_F7);
    pSection->GetEventHandler()->ProcessEvent(f7);
    WQXMLEditor* pEditor = pSection->XMLEditorPage();
    ASSERT_NE(nullptr, pEditor);
    qtest::PumpEvents(20);
    ASSERT_EQ(pApple, pEditor->GetEditNode());
    pEditor->SetFocus();
    sim.MouseMove(pEditor->GetScreenRect().GetPosition() + wxPoint(30, 10));
    qtest::PumpEvents(40);
    if (wxWindow::FindFocus() != pEditor)
        GTEST_SKIP() << "the display gives the editor no focus";
    // Puts the caret behind the first match, counted in bytes of the raw text.
    auto caretAfter = [&](const char* sText)
    {
        const std::string sRaw = pEditor->GetTextRaw().data();
        const size_t n = sRaw.find(sText);
        ASSERT_NE(std::string::npos, n) << sRaw;
        pEditor->GotoPos(static_cast<int>(n + std::strlen(sText)));
    };
    auto type = [&](const wxString& sKeys)
    {
        for (wxUniChar u : sKeys)
        {
            // The keys of a US keyboard that give the character.
            int c = static_cast<int>(u.GetValue());
            int nModifiers = wxMOD_NONE;
            if (c >= 'A' && c <= 'Z')
            {
                // A capital is sent as its small letter with Shift, so S goes out as s.
                c += 'a' - 'A';
                nModifiers = wxMOD_SHIFT;
            }
            else if (c == '>' || c == '&')
            {
                c = c == '>' ? '.' : '7';
                nModifiers = wxMOD_SHIFT;
            }
            sim.Char(c, nModifiers);
            // About a key each 150 ms: the queue writes back between keys.
            qtest::PumpEvents(150);
        }
    };
    struct tsStep
    {
        const char* sCaretAfter; // null: select all first
        const wchar_t* sKeys;
        const wchar_t* sSense;
    };
    // Each step goes on from the last one's text. In the third, the queue can run while only part
    // of the tags is typed, yet one sense must remain. The last two type a bare < and &, which
    // must be saved escaped.
    const tsStep aSteps[] = {
        {"crisp", L"y", L"crispy"},
        {"crispy", L" and red", L"crispy and red"},
        {nullptr, L"<Sense>sour</Sense>", L"sour"},
        {"sour", L" 3 < 4", L"sour 3 &lt; 4"},
        {"4", L" R & D", L"sour 3 &lt; 4 R &amp; D"},
    };
    for (const tsStep& step : aSteps)
    {
        SCOPED_TRACE(wxString(step.sKeys).utf8_str().data());
        if (step.sCaretAfter)
            caretAfter(step.sCaretAfter);
        else
        {
            sim.Char('A', wxMOD_CONTROL);
            qtest::PumpEvents(150);
        }
        type(step.sKeys);
        // Gives the last key's write-back time to run, so that the save meets a settled entry.
        qtest::PumpEvents(300);
        ASSERT_TRUE(m_pFrame->Save());
        const std::vector<std::wstring> aSaved = tSavedSenses(m_sPath);
        // Two senses here would mean that a write-back added one instead of replacing the one
        // shown. The count also has to hold before the first item is read.
        ASSERT_EQ(1u, aSaved.size()) << (aSaved.empty() ? std::wstring() : aSaved.back());
        EXPECT_EQ(std::wstring(L"<Sense>") + step.sSense + L"</Sense>", aSaved[0]);
        // The entry shown holds the same.
        EXPECT_EQ(std::wstring(L"<Sense>") + step.sSense + L"</Sense>", Apple()->GenerateXMLChildren(false, true));
        // Half-typed tags may have raised the message on the way; it must be gone once the text
        // reads again.
        EXPECT_FALSE(m_pFrame->GetStatusBar()->GetStatusText(0).StartsWith(L"Not entry XML"));
    }
    qtest::Shot("xml-page-typed.png");
    // Text that is not entry XML leaves the entry as it was and says so,
    // until the text reads again.
    const std::wstring sLast = std::wstring(L"<Sense>") + aSteps[std::size(aSteps) - 1].sSense + L"</Sense>";
    // The caret stands before the final > of the end tag, so Delete leaves that tag unclosed. The
    // save still succeeds and writes the last readable text.
    caretAfter("</Sense");
    sim.Char(WXK_DELETE);
    qtest::PumpEvents(300);
    ASSERT_TRUE(m_pFrame->Save());
    EXPECT_EQ(std::vector<std::wstring>{sLast}, tSavedSenses(m_sPath));
    EXPECT_TRUE(m_pFrame->GetStatusBar()->GetStatusText(0).StartsWith(L"Not entry XML"))
        << m_pFrame->GetStatusBar()->GetStatusText(0);
    qtest::Shot("xml-page-not-xml.png");
    // Puts back the deleted character, so the text is the same as before and only the message
    // changes.
    type(L">");
    qtest::PumpEvents(300);
    ASSERT_TRUE(m_pFrame->Save());
    EXPECT_EQ(std::vector<std::wstring>{sLast}, tSavedSenses(m_sPath));
    EXPECT_FALSE(m_pFrame->GetStatusBar()->GetStatusText(0).StartsWith(L"Not entry XML"));
}
