// Through the real menus of the real frame: open a document, add an entry
// by typing its headword into the real input dialog, delete one with the
// confirmation, save, close, reopen from the recent list; and export to
// HTML and RTF through the export options dialog.
#include "vkDialogKeys.h"
#include "../../support/vkDocFixture.h"
#include "vkExportFixture.h"
#include "../../support/vkFrameFixture.h"
#include "vkPressButton.h"

#include "exporters/DlgExportOptions.h"
#include "export/vkExportHTML.h"
#include "export/vkExportRTF.h"
#include "foundation/vkPrompt.h"
#include "io/vkIO.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkLanguage.h"
#include "settings/vkOptions.h"
#include "section/Section.h"
#include "services/vkTextInput.h"
#include "services/vkWindowList.h"

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>

namespace
{
const _tGUID kHTMLType = {{0x48, 0x54, 0x4D, 0x4C, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
const _tGUID kRTFType = {{0x52, 0x54, 0x46, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};

// Commands reach the frame as posted menu events, and the prompt hooks stand in for the user:
// message texts go to m_asMessages, file choosers take the next path of m_asFiles, and a dialog
// driver, installed around one command, fills in the real dialogs.
class SaveMenus : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        // A skip in the base SetUp returns only from that function, so control still comes back
        // here and the rest has to be left out explicitly.
        if (IsSkipped())
            return;
        tRegisterKelvoniFile(&m_Registry, nullptr);
        m_Registry.RegisterExporter(kHTMLType, 520, L"html", L"HTML (Web Page)", &Export_HTML, nullptr);
        m_Registry.RegisterExporter(kRTFType, 520, L"rtf", L"RTF", &Export_RTF, nullptr);
        tPromptSetNoUserInteraction(false);
        // Yes goes to a yes/no question, which lets the deletion through; other boxes get their
        // default. The text is stored first so that a test can check what was asked.
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long nStyle, int nDefault) {
            m_asMessages.push_back(sText);
            return (nStyle & wxYES_NO) ? int(wxYES) : nDefault;
        });
        tPromptSetFileAnswerer([this](const tsPromptFileRequest&, std::vector<std::wstring>& aPaths) {
            // With no path left the chooser counts as cancelled. A path is used once, so a second
            // chooser in the same command gets the next one.
            if (m_asFiles.empty())
                return false;
            aPaths.push_back(m_asFiles.front());
            m_asFiles.erase(m_asFiles.begin());
            return true;
        });
        OpenFrame();
    }
    void TearDown() override
    {
        // The drivers capture locals of the test body by reference. A failed ASSERT leaves the
        // body early, and a driver still installed would then refer to variables that are gone.
        if (!IsSkipped())
            tPromptSetDialogDriver(nullptr);
        tcRegistryFrameTest::TearDown();
    }
    // A menu command as the menu bar sends it.
    void Menu(int nID)
    {
        // The event is only queued here and the command runs while the next line pumps events.
        // Answers and drivers must therefore be in place before Menu is called, and results can be
        // read after it.
        wxCommandEvent event(wxEVT_MENU, nID);
        wxPostEvent(m_pFrame, event);
        qtest::PumpEvents(20);
    }
    CSection* Section()
    {
        for (uint32_t i = 0; i < tGetNumWQWindows(); ++i)
            if (tGetWQWindow(i)->GetWindowType() == WQWINDOW_SECTION)
                return dynamic_cast<CSection*>(tGetWQWindow(i));
        return nullptr;
    }
    // Copies the headwords of the dictionary's first child in list order, so tests can compare
    // whole vectors. Without a document the list is empty; with one, the first child has to be a
    // section, as the cast does not check it.
    std::vector<std::wstring> Headwords()
    {
        std::vector<std::wstring> a;
        tcDocument* pDoc = g_App.GetCurrentDoc();
        if (!pDoc)
            return a;
        auto* pSection = static_cast<tcLanguage*>(pDoc->GetDictionary()->GetChild(0));
        for (int i = 0; i < pSection->GetNumEntries(); ++i)
            a.push_back(pSection->GetEntry(i)->GetLemmaSign());
        return a;
    }
    // Position of a type in the registry. The open and export commands are numbered from a base
    // plus this position, so position 2 turns 26343 into 26345. A type that is not registered
    // gives -1.
    int Index(const _tGUID& type)
    {
        for (int i = 0; i < m_Registry.GetNumIO(); ++i)
            if (tGUIDsEqual(m_Registry.GetIOType(i), type))
                return i;
        return -1;
    }

    std::vector<std::wstring> m_asMessages;
    std::vector<std::wstring> m_asFiles;
};
} // namespace

TEST_F(SaveMenus, NewEntryTypedDeletionSaveCloseAndReopenFromTheRecentList)
{
    const std::string sPath = m_sDir + "/menus.wqtbase";
    // One section holding apple, bread and cheese in that order; the entry index used for the
    // deletion relies on it.
    ASSERT_TRUE(qshell::tWriteDocument(sPath, qshell::tSections(1)));
    m_asFiles.push_back(wxString::FromUTF8(sPath).ToStdWstring());
    Menu(26343 + Index(g_KelvoniFileGUID));
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr) << Log();
    EXPECT_EQ(Headwords(), (std::vector<std::wstring>{L"apple", L"bread", L"cheese"}));

    // Entry/New: the headword is typed into the real dialog.
    bool bTyped = false;
    // The driver leaves a dialog alone unless it is the text input one, so another dialog is never
    // typed into by mistake.
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        auto* pInput = dynamic_cast<CDlgTextInput*>(pDialog);
        if (!pInput)
            return;
        wxTextCtrl* pBox = nullptr;
        // The map goes from control to box number, so box 0 has to be found by searching the
        // values.
        for (const auto& it : pInput->m_mapTextBoxes)
            if (it.second == 0)
                pBox = it.first;
        ASSERT_NE(pBox, nullptr);
        bTyped = qtest::TypeKeysAt(pBox, "damson");
        qtest::PressButton(pDialog, wxID_OK);
    });
    Menu(26077);
    tPromptSetDialogDriver(nullptr);
    EXPECT_TRUE(bTyped);
    EXPECT_EQ(Headwords(), (std::vector<std::wstring>{L"apple", L"bread", L"cheese", L"damson"}));
    CSection* p = Section();
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetSelectedEntry(), nullptr);
    EXPECT_EQ(std::wstring(p->GetSelectedEntry()->GetLemmaSign()), L"damson");
    EXPECT_TRUE(g_App.GetCurrentDoc()->IsDirty());

    // Entry/Delete with its confirmation.
    auto* pSection = static_cast<tcLanguage*>(g_App.GetCurrentDoc()->GetDictionary()->GetChild(0));
    // Deletion works on the selected entry, and damson is still selected, so bread (index 1) is
    // selected first.
    p->SetSelectedEntry(pSection->GetEntry(1)->GetID(), true);
    // Emptied so that the count of one below covers the deletion alone.
    m_asMessages.clear();
    Menu(26079);
    ASSERT_EQ(m_asMessages.size(), 1u);
    EXPECT_NE(m_asMessages[0].find(L"bread"), std::wstring::npos) << m_asMessages[0];
    EXPECT_EQ(Headwords(), (std::vector<std::wstring>{L"apple", L"cheese", L"damson"}));

    // File/Save, File/Close, then the first item of the recent list.
    Menu(26004);
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
    EXPECT_FALSE(g_App.GetCurrentDoc()->IsDirty());
    Menu(26003);
    EXPECT_EQ(g_App.GetCurrentDoc(), nullptr);
    Menu(26014);
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr) << Log();
    // The document was closed in between, so these headwords come from the file: both the added
    // entry and the deletion reached it.
    EXPECT_EQ(Headwords(), (std::vector<std::wstring>{L"apple", L"cheese", L"damson"}));
    EXPECT_EQ(g_App.GetCurrentIO()->GetDatasource().ToStdWstring(), wxString::FromUTF8(sPath).ToStdWstring());
}

TEST_F(SaveMenus, ExportToHtmlAndRtfThroughTheOptionsDialog)
{
    // The export fixture's document has the styles that make headwords show.
    const std::string sPath = m_sDir + "/export.wqtbase";
    {
        qtest::tcExportFixture f;
        tcKelvoniFile file;
        file.AttachDoc(&f.doc);
        // A negative result means the write failed.
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sPath).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    m_pFrame->LoadDatasource(wxString::FromUTF8(sPath).wc_str(), g_KelvoniFileGUID, L"", L"", true);
    qtest::PumpEvents(5);
    ASSERT_NE(g_App.GetCurrentDoc(), nullptr);
    const struct
    {
        const _tGUID* pType;
        const char* sFile;
        bool bNote;
    } aRows[] = {
        {&kHTMLType, "/out.html", true},
        {&kRTFType, "/out.rtf", false},
    };
    for (const auto& r : aRows)
    {
        int nDialogs = 0;
        bool bNote = false;
        tPromptSetDialogDriver([&](wxDialog* pDialog) {
            auto* pOptions = dynamic_cast<CDlgExportOptions*>(pDialog);
            if (!pOptions)
                return;
            ++nDialogs;
            bNote = pOptions->m_pNote != nullptr;
            qtest::PressButton(pDialog, wxID_OK);
        });
        const std::string sOut = m_sDir + r.sFile;
        // Replaces the whole queue, since a path left over from the previous row would otherwise
        // be handed out first.
        m_asFiles.assign(1, wxString::FromUTF8(sOut).ToStdWstring());
        Menu(26727 + Index(*r.pType));
        tPromptSetDialogDriver(nullptr);
        EXPECT_EQ(nDialogs, 1) << r.sFile;
        EXPECT_EQ(bNote, r.bNote) << r.sFile;
        const std::string sText = qtest::ReadFile(sOut);
        for (const char* sHeadword : {"apple", "bank"})
            EXPECT_NE(sText.find(sHeadword), std::string::npos) << r.sFile << " " << sHeadword;
    }
    // The export never changes the document's own source.
    EXPECT_EQ(g_App.GetCurrentIO()->GetDatasource().ToStdWstring(), wxString::FromUTF8(sPath).ToStdWstring());
}
