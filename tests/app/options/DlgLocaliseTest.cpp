// The localisation editor under the display: rows, editing, sorting,
// filtering with the selection, trying translations out, saving (over the
// built-in English, under a bare name, as a new file) and closing.
#include "vkOptionsDialogFixture.h"
#include "vkPressButton.h"
#include "vkScreenshot.h"

#include "foundation/vkLocalisation.h"
#include "settings/vkCatalogs.h"
#include "options/vkDlgLocalise.h"
#include "options/vkFieldEditControl.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/listctrl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The fixture builds a temporary tree, with a program folder holding a four-key English catalogue
// and a two-key German one beside an empty user folder, and points the global catalogue settings
// at it. Answerers installed in SetUp take the place of message boxes and file dialogs: they
// record what was asked and reply from m_nAnswer and m_sSaveAs. A test therefore sets those
// members first, then opens an editor with Open, drives its controls and reads the list and the
// records back through the helpers. TearDown destroys the dialog before it puts the globals back.
class LocalisationEditor : public tcOptionsDialogTest
{
protected:
    void SetUp() override
    {
        tcOptionsDialogTest::SetUp();
        // The base fixture can skip the test. Nothing below is set up then, which is why TearDown
        // asks IsSkipped() again before it restores anything.
        if (IsSkipped())
            return;
        m_sRoot = qtest::MakeTempDir("localise");
        // Both folder names end in a slash because file names are appended to them directly.
        m_sProgram = m_sRoot + "/program/";
        m_sUser = m_sRoot + "/user/";
        wxMkdir(wxString::FromUTF8(m_sProgram));
        wxMkdir(wxString::FromUTF8(m_sUser));
        qtest::WriteFile(m_sProgram + "English.lang",
                         "DIALOG_OK,OK\nDIALOG_CANCEL,Cancel\nMESSAGETITLE_ERROR,Error\nDIALOG_CLOSE,Close\n");
        // DIALOG_CANCEL and DIALOG_CLOSE are left out, which gives the tests two rows with an
        // empty translation.
        qtest::WriteFile(m_sProgram + "Deutsch.lang", "DIALOG_OK,Jawohl\nMESSAGETITLE_ERROR,Fehler\n");
        m_sOldFolder = g_sCatalogFolder;
        m_sOldUser = g_sCatalogFolderUser;
        g_sCatalogFolder = wxString::FromUTF8(m_sProgram);
        g_sCatalogFolderUser = wxString::FromUTF8(m_sUser);
        g_sCatalogFile = L"Deutsch";
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            m_aMessages.push_back(sText);
            return m_nAnswer ? m_nAnswer : nDefault;
        });
        // The request is recorded even when the answer is a cancel, so a test can count dialogs in
        // either case.
        tPromptSetFileAnswerer([this](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
            m_aRequests.push_back(r);
            if (m_sSaveAs.empty())
                return false;
            aPaths.assign(1, m_sSaveAs);
            return true;
        });
    }
    void TearDown() override
    {
        if (m_pDlg)
        {
            // A dirty editor asks about its changes while it is being destroyed; clearing the flag
            // first keeps that question out of the teardown.
            m_pDlg->m_bDirty = false;
            m_pDlg.reset();
        }
        if (!IsSkipped())
        {
            // Apply and SetLocString change the process-wide engine, so one test's strings would
            // otherwise reach the next.
            g_LocEngine.ResetLocStrings();
            g_sCatalogFolder = m_sOldFolder;
            g_sCatalogFolderUser = m_sOldUser;
            g_sCatalogFile.clear();
        }
        tcOptionsDialogTest::TearDown();
    }
    CDlgLocalise& Open(bool bNew)
    {
        // The new editor is constructed before reset() destroys the previous one. A reference from
        // an earlier Open dangles afterwards, and a question from the old editor arrives during
        // this call.
        m_pDlg.reset(new CDlgLocalise(nullptr, bNew, -1, -1, 700, 500));
        m_pDlg->Show();
        qtest::PumpEvents(20);
        return *m_pDlg;
    }
    // Returns the cells as displayed, in row order, so one comparison checks sorting, filtering
    // and escaping together.
    std::vector<std::string> Column(int nColumn)
    {
        std::vector<std::string> a;
        for (int i = 0; i < m_pDlg->m_pList->GetItemCount(); ++i)
            a.push_back(m_pDlg->m_pList->GetItemText(i, nColumn).utf8_string());
        return a;
    }
    // Tests read the list straight after this call without pumping events, so they rely on the
    // filter running inside SetValue.
    void Filter(const wchar_t* s) { m_pDlg->m_pFilter->SetValue(s); }
    // Sends the event a click on the column header would send. ProcessEvent runs the handlers
    // before it returns, so the list can be read at once.
    void SortBy(int nColumn)
    {
        wxListEvent event(wxEVT_LIST_COL_CLICK, m_pDlg->m_pList->GetId());
        event.m_col = nColumn;
        event.SetEventObject(m_pDlg->m_pList);
        m_pDlg->m_pList->GetEventHandler()->ProcessEvent(event);
    }
    // Searches the catalogue and not the list, so it also finds records that a filter hides. An
    // unknown key gives null, and the callers dereference without a check.
    const tcLocalisationEngine::tsRecord* Record(const char* sKey)
    {
        for (size_t n = 0; n < m_pDlg->m_Catalog.GetNumRecords(); ++n)
            if (m_pDlg->m_Catalog.GetRecord(n)->m_sKey == sKey)
                return m_pDlg->m_Catalog.GetRecord(n);
        return nullptr;
    }

    std::string m_sRoot, m_sProgram, m_sUser;
    wxString m_sOldFolder, m_sOldUser;
    std::unique_ptr<CDlgLocalise> m_pDlg;
    std::vector<std::wstring> m_aMessages;
    std::vector<tsPromptFileRequest> m_aRequests;
    // The path the file dialog answers with; empty means that the user cancelled.
    std::wstring m_sSaveAs;
    // The button a message box answers with; 0 takes the default the prompt itself proposes.
    int m_nAnswer = 0;
};

// The order of the English file, which is also the order of the rows while nothing is sorted or
// filtered.
const std::vector<std::string> kKeys = {"DIALOG_OK", "DIALOG_CANCEL", "MESSAGETITLE_ERROR", "DIALOG_CLOSE"};
}  // namespace

// The control character becomes a backslash and a letter: three characters "a", newline, "b" turn
// into the four characters a\nb.
TEST(LocaliseEscape, TabsAndNewlinesShowOnOneLine)
{
    struct
    {
        const wchar_t *sIn, *sOut;
    } aCases[] = {{L"plain", L"plain"}, {L"a\nb", L"a\\nb"}, {L"a\tb\n", L"a\\tb\\n"}, {L"", L""}};
    for (const auto& c : aCases)
        EXPECT_EQ(tEscapeForOneLine(c.sIn), c.sOut);
}

// Follows one edit from the field into the list, the record, the title and the saved file, then
// loads that file into a second engine.
TEST_F(LocalisationEditor, RowsTitleAndAnEditedTranslationWithANewline)
{
    CDlgLocalise& dlg = Open(false);
    EXPECT_EQ(Column(0), kKeys);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"OK", "Cancel", "Error", "Close"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Jawohl", "", "Fehler", ""}));
    EXPECT_EQ(dlg.GetTitle(), L"Localisation Editor - Deutsch");
    qtest::SelectListRow(dlg.m_pList, 1);
    EXPECT_EQ(dlg.m_pOriginal->GetValue(), L"Cancel");
    dlg.m_pTranslation->SetValue(L"Ab\nbrechen");
    // The list shows the escaped form, while the record keeps the real newline.
    EXPECT_EQ(Column(2)[1], "Ab\\nbrechen");
    EXPECT_EQ(Record("DIALOG_CANCEL")->m_sTranslation, L"Ab\nbrechen");
    EXPECT_EQ(dlg.GetTitle(), L"Localisation Editor - Deutsch *");
    // Leaving the row and coming back refills the field from the record, so the check does not
    // merely see the text typed above.
    qtest::SelectListRow(dlg.m_pList, 0);
    qtest::SelectListRow(dlg.m_pList, 1);
    EXPECT_EQ(dlg.m_pTranslation->GetValue(), L"Ab\nbrechen") << "two lines in the field";
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
    {
        qtest::PumpEvents(200);
        qtest::SaveScreenshot((std::string(sDir) + "/localise.png").c_str());
    }

    // Saved under its bare name: into the user's folder, never beside the
    // program's catalogue or into the working folder.
    const std::string sProgramBefore = qtest::ReadFile(m_sProgram + "Deutsch.lang");
    // Button 9802 saves.
    qtest::PressButton(&dlg, 9802);
    const std::string sSaved = m_sUser + "Deutsch.lang";
    EXPECT_TRUE(wxFileExists(wxString::FromUTF8(sSaved)));
    EXPECT_FALSE(wxFileExists(wxGetCwd() + L"/Deutsch"));
    EXPECT_EQ(qtest::ReadFile(m_sProgram + "Deutsch.lang"), sProgramBefore);
    EXPECT_FALSE(dlg.m_bDirty);
    EXPECT_EQ(dlg.GetTitle(), L"Localisation Editor - " + wxString::FromUTF8(sSaved));
    // The current catalogue is now the full path of the user's copy, no longer the bare name.
    EXPECT_EQ(g_sCatalogFile, wxString::FromUTF8(sSaved));
    EXPECT_TRUE(m_aRequests.empty()) << "no dialog";
    // Read back, the newline is a real one.
    tcLocalisationEngine back;
    back.LoadLocStrings(wxString::FromUTF8(m_sProgram + "English.lang").wc_str(), true, false);
    back.LoadLocStrings(wxString::FromUTF8(sSaved).wc_str(), false, false);
    EXPECT_EQ(std::wstring(back.FindTranslation("DIALOG_CANCEL")), L"Ab\nbrechen");
    EXPECT_EQ(std::wstring(back.FindTranslation("DIALOG_OK")), L"Jawohl");
}

TEST_F(LocalisationEditor, SortingAndFilteringKeepOnlyAShownRecordSelected)
{
    CDlgLocalise& dlg = Open(false);
    SortBy(2);
    EXPECT_EQ(Column(2), (std::vector<std::string>{"", "", "Fehler", "Jawohl"})) << "empty translations first";
    SortBy(0);
    EXPECT_EQ(Column(0), (std::vector<std::string>{"DIALOG_CANCEL", "DIALOG_CLOSE", "DIALOG_OK", "MESSAGETITLE_ERROR"}));
    // DIALOG_OK is row 2 now; a filter that shows it keeps it selected.
    qtest::SelectListRow(dlg.m_pList, 2);
    // m_nSelected is an index into the catalogue's records, m_nSelectedRow a row of the list.
    // After the sort they differ: DIALOG_OK is record 0 but stands in row 2.
    ASSERT_EQ(dlg.m_Catalog.GetRecord(dlg.m_nSelected)->m_sKey, "DIALOG_OK");
    // "Jawohl" is neither a key nor an English text, so this match comes from the translation.
    Filter(L"Jawohl");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"DIALOG_OK"}));
    EXPECT_EQ(dlg.m_nSelectedRow, 0);
    dlg.m_pTranslation->SetValue(L"Gut");
    // The row no longer matches "Jawohl" but stays: an edit does not run the filter again.
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Gut"}));
    EXPECT_EQ(Record("DIALOG_OK")->m_sTranslation, L"Gut");
    // A filter that hides it drops the selection: typing edits nothing.
    Filter(L"Error");
    EXPECT_EQ(Column(0), (std::vector<std::string>{"MESSAGETITLE_ERROR"}));
    EXPECT_EQ(dlg.m_nSelected, -1);
    EXPECT_EQ(dlg.m_pTranslation->GetValue(), L"");
    // The one visible row is now row 0, the same row number the dropped selection had. A stale row
    // number would write into MESSAGETITLE_ERROR here.
    dlg.m_pTranslation->SetValue(L"typed");
    EXPECT_EQ(Record("MESSAGETITLE_ERROR")->m_sTranslation, L"Fehler");
    EXPECT_EQ(Record("DIALOG_OK")->m_sTranslation, L"Gut");
    EXPECT_EQ(Column(2), (std::vector<std::string>{"Fehler"}));
    Filter(L"nothing matches this");
    EXPECT_EQ(dlg.m_pList->GetItemCount(), 0);
    Filter(L"");
    EXPECT_EQ(Column(0), kKeys) << "record order again after the sort";
    // A sort that moves the selected record keeps it selected.
    qtest::SelectListRow(dlg.m_pList, 3);
    SortBy(0);
    // Sorted by key, DIALOG_CLOSE moves from row 3 to row 1, behind DIALOG_CANCEL.
    EXPECT_EQ(dlg.m_nSelectedRow, 1);
    dlg.m_pTranslation->SetValue(L"Schliessen");
    EXPECT_EQ(Column(2)[1], "Schliessen");
    EXPECT_EQ(Record("DIALOG_CLOSE")->m_sTranslation, L"Schliessen");
}

TEST_F(LocalisationEditor, ApplyShowsTheEnglishTextForAnEmptyTranslation)
{
    CDlgLocalise& dlg = Open(false);
    // The German file has no such key, so this text goes away only if Apply also writes the
    // records without a translation.
    g_LocEngine.SetLocString("DIALOG_CANCEL", L"Stale");
    qtest::SelectListRow(dlg.m_pList, 0);
    dlg.m_pTranslation->SetValue(L"");
    // Button 9805 applies the records to g_LocEngine without saving.
    qtest::PressButton(&dlg, 9805);
    EXPECT_EQ(std::wstring(g_LocEngine.FindTranslation("DIALOG_OK")), L"OK");
    EXPECT_EQ(std::wstring(g_LocEngine.FindTranslation("MESSAGETITLE_ERROR")), L"Fehler");
    EXPECT_EQ(std::wstring(g_LocEngine.FindTranslation("DIALOG_CANCEL")), L"Cancel");
}

TEST_F(LocalisationEditor, SavingOverEnglishOrANewCatalogueAsksForAFile)
{
    struct
    {
        const char* sWhat;
        bool bNew;
        const wchar_t* sCurrent;
        bool bAnswer;
        size_t nMessages;
    } aCases[] = {
        {"a new catalogue, cancelled", true, L"Deutsch", false, 0},
        {"a new catalogue, named", true, L"Deutsch", true, 0},
        {"over English, cancelled", false, L"English", false, 1},
        {"over English, named", false, L"ENGLISH", true, 1},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        // The spelling "ENGLISH" in the last case shows that the built-in catalogue is recognised
        // whatever the case of its name.
        g_sCatalogFile = c.sCurrent;
        // c refers into the array, so the difference is the index of the case: saved-0.lang to
        // saved-3.lang. Separate names keep one case's file from satisfying another's check.
        const std::string sTarget = m_sRoot + "/saved-" + std::to_string(&c - aCases) + ".lang";
        m_sSaveAs = c.bAnswer ? wxString::FromUTF8(sTarget).ToStdWstring() : std::wstring();
        // The earlier editor, still unsaved, asks as it goes.
        CDlgLocalise& dlg = Open(c.bNew);
        // Cleared only after Open, so that the question of the editor it replaced is not counted.
        m_aMessages.clear();
        m_aRequests.clear();
        qtest::SelectListRow(dlg.m_pList, 0);
        dlg.m_pTranslation->SetValue(L"Gut");
        qtest::PressButton(&dlg, 9802);
        ASSERT_EQ(m_aRequests.size(), 1u);
        EXPECT_EQ(m_aRequests[0].eKind, tePromptFileKind::Save);
        EXPECT_EQ(m_aRequests[0].sDefaultFile, L"Untitled.lang");
        EXPECT_EQ(m_aRequests[0].sDefaultFolder, g_sCatalogFolderUser.ToStdWstring());
        ASSERT_EQ(m_aMessages.size(), c.nMessages);
        if (c.nMessages)
        {
            EXPECT_EQ(m_aMessages[0], L"Cannot save over the default language file");
        }
        // A cancelled file dialog leaves the changes unsaved, and the editor has to remember that.
        EXPECT_EQ(dlg.m_bDirty, !c.bAnswer);
        EXPECT_EQ(wxFileExists(wxString::FromUTF8(sTarget)), c.bAnswer);
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(m_sProgram + "English.lang.tmp")));
        if (c.bAnswer)
        {
            EXPECT_EQ(dlg.GetTitle(), L"Localisation Editor - " + wxString::FromUTF8(sTarget));
        }
    }
}

TEST_F(LocalisationEditor, ClosingWithUnsavedChangesAsksAndCancelKeepsItOpen)
{
    CDlgLocalise& dlg = Open(false);
    // Closing only hides the dialog; the object lives on, and the loop below shows it again.
    qtest::PressButton(&dlg, wxID_CANCEL);
    EXPECT_FALSE(dlg.IsShown()) << "clean: closes without a question";
    EXPECT_TRUE(m_aMessages.empty());
    struct
    {
        int nAnswer;
        bool bShown, bDirty;
    } aCases[] = {{wxCANCEL, true, true}, {wxNO, false, false}};
    for (const auto& c : aCases)
    {
        dlg.Show();
        qtest::SelectListRow(dlg.m_pList, 0);
        // The answer's number makes the text differ between the cases, so each pass is a real
        // change.
        dlg.m_pTranslation->SetValue(L"changed " + std::to_wstring(c.nAnswer));
        m_nAnswer = c.nAnswer;
        m_aMessages.clear();
        qtest::PressButton(&dlg, wxID_CANCEL);
        EXPECT_EQ(m_aMessages.size(), 1u) << c.nAnswer;
        EXPECT_EQ(dlg.IsShown(), c.bShown) << c.nAnswer;
        // Answering No clears the flag although nothing was written: the changes are given up.
        EXPECT_EQ(dlg.m_bDirty, c.bDirty) << c.nAnswer;
    }
}

TEST_F(LocalisationEditor, AFailedWriteIsReportedAndFollowedBySaveAs)
{
    // Two ways for the bare name to fail: there is no folder to put it in, or the folder lies
    // under /proc, where Linux lets nobody create one.
    struct
    {
        const char* sWhat;
        std::string sUserFolder;
    } aCases[] = {{"no user folder", ""}, {"a user folder that cannot be made", "/proc/no-such-folder/"}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        g_sCatalogFolderUser = wxString::FromUTF8(c.sUserFolder);
        // The earlier case made its file the current catalogue.
        g_sCatalogFile = L"Deutsch";
        const std::string sTarget = m_sRoot + "/fallback-" + std::to_string(&c - aCases) + ".lang";
        m_sSaveAs = wxString::FromUTF8(sTarget).ToStdWstring();
        CDlgLocalise& dlg = Open(false);
        m_aMessages.clear();
        m_aRequests.clear();
        qtest::SelectListRow(dlg.m_pList, 0);
        dlg.m_pTranslation->SetValue(L"Gut");
        // Save() is called directly to see its result: the first write fails, but the file chosen
        // afterwards makes it a success.
        EXPECT_TRUE(dlg.Save());
        ASSERT_EQ(m_aMessages.size(), 1u);
        EXPECT_EQ(m_aMessages[0], tLocText("FILE_COULD_NOT_SAVE"));
        EXPECT_EQ(m_aRequests.size(), 1u);
        EXPECT_TRUE(wxFileExists(wxString::FromUTF8(sTarget)));
        EXPECT_FALSE(dlg.m_bDirty);
        // The editor goes on with the chosen file, so a later save would start from that name.
        EXPECT_EQ(dlg.m_sFileName, m_sSaveAs);
    }
}
