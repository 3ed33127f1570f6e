// File/Export in the real main frame on the sample glossary: each of the
// new exports through the frame's export command (with the export options
// dialog confirmed where it shows), and the RTF and XML option pages in that
// dialog.
#include "../../support/vkFrameFixture.h"

#include "services/vkServiceHooks.h"
#include "exporters/ExportOptionPanels.h"
#include "exporters/OnlinePublishingOptions.h"
#include "exporters/OnlinePublishingUpload.h"
#include "exporters/RawXMLExporter.h"

#include "foundation/vkPrompt.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "exporters/DlgExportOptions.h"
#include "settings/vkOptions.h"
#include "preview/vkSectionPreview.h"
#include "section/Section.h"
#include "shell/vkRegistrations.h"
#include "services/vkWindowList.h"

#include "vkPressButton.h"
#include "vkScreenshot.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/notebook.h>

#include <cstdlib>
#include <deque>

namespace
{
// Opens the real main frame on a copy of the sample glossary and answers whatever it asks: message
// prompts get their default answer and are logged, file dialogs take the next path from
// m_asAnswers, and other dialogs are confirmed with OK. A test fills m_asAnswers before an export
// and afterwards reads m_asMessages, m_asTabs and the written files.
class FrameExport : public tcRegistryFrameTest
{
protected:
    void SetUp() override
    {
        tcRegistryFrameTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked again
        // here before anything is set up.
        if (IsSkipped())
            return;
        tRegisterIOTypes();
        tPromptSetNoUserInteraction(false);
        tApp()->SetNoUserInteraction(false);
        tPromptSetAnswerer([this](const std::wstring& sText, const std::wstring&, long, int nDefault) {
            m_asMessages.push_back(sText);
            return nDefault;
        });
        tPromptSetFileAnswerer([this](const tsPromptFileRequest&, std::vector<std::wstring>& aPaths) {
            // An empty queue acts as a cancelled dialog, so an export that asks more often than
            // the test foresaw is not given a made-up path.
            if (m_asAnswers.empty())
                return false;
            aPaths.push_back(wxString::FromUTF8(m_asAnswers.front()).ToStdWstring());
            m_asAnswers.pop_front();
            return true;
        });
        // The sample's fonts may be missing here; that warning is not the
        // subject.
        OpenFrame("[UserInterface]\nDontShowMissingFontsWarning=1\n");
        // The frame works on a copy in the test's own folder, so nothing done to the document can
        // reach the installed sample.
        const std::string sSample = m_sDir + "/Sample glossary.wqdict";
        qtest::WriteFile(sSample, qtest::ReadFile(QUARN_BIN_DIR "/Samples/Sample glossary.wqdict"));
        m_pFrame->LoadDatasource(wxString::FromUTF8(sSample).wc_str(), g_KelvoniFileGUID, L"", L"", true);
        qtest::PumpEvents(50);
        // Installed only after the glossary is loaded, so it sees the dialogs of the exports and
        // not those of opening the frame.
        tPromptSetDialogDriver([this](wxDialog* p) {
            if (auto* pDlg = dynamic_cast<CDlgExportOptions*>(p))
            {
                // Emptied for each options dialog, so the list holds the page titles of the latest
                // one only.
                m_asTabs.clear();
                for (size_t i = 0; i < pDlg->m_pNotebook->GetPageCount(); ++i)
                    m_asTabs.push_back(pDlg->m_pNotebook->GetPageText(i).ToStdWstring());
                // The last page is brought to the front and given time to draw, so that a
                // screenshot shows that page.
                pDlg->m_pNotebook->SetSelection(pDlg->m_pNotebook->GetPageCount() - 1);
                qtest::PumpEvents(100);
                if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
                    qtest::SaveScreenshot((std::string(sDir) + "/frame-export-" + m_sShot + ".png").c_str());
            }
            // Progress dialogs run on by themselves.
            if (p->FindWindow(wxID_OK))
                qtest::PressButton(p, wxID_OK);
        });
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            // The driver captures this fixture, so it is dropped before the frame goes. The I/O
            // types are unregistered last, after the frame that uses them is torn down.
            tPromptSetDialogDriver(nullptr);
            tcRegistryFrameTest::TearDown();
            tUnregisterIOTypes();
            return;
        }
        tcRegistryFrameTest::TearDown();
    }
    // Counts the plain files directly in the folder; subfolders and hidden files are left out, and
    // an empty folder gives 0.
    static int Files(const std::string& sDir)
    {
        wxDir dir(wxString::FromUTF8(sDir));
        int n = 0;
        wxString s;
        for (bool b = dir.GetFirst(&s, wxEmptyString, wxDIR_FILES); b; b = dir.GetNext(&s))
            ++n;
        return n;
    }
    // Sums over all languages of the dictionary, since the whole-document XML export writes one
    // file per entry of every section.
    int Entries()
    {
        int n = 0;
        tcDictionary* pRoot = g_App.GetCurrentDoc()->GetDictionary();
        for (int i = 0; i < pRoot->GetNumLanguages(); ++i)
            n += pRoot->GetLanguage(i)->GetNumEntries();
        return n;
    }

    // Paths in UTF-8, used up from the front, one per file dialog. What is left after an export
    // shows dialogs that were not asked.
    std::deque<std::string> m_asAnswers;
    // Grows over the whole test, so a test clears it before the export whose messages it wants to
    // check.
    std::vector<std::wstring> m_asMessages;
    std::vector<std::wstring> m_asTabs;
    // Goes into the screenshot's file name; set it before an export to keep two dialogs from
    // overwriting each other's picture.
    std::string m_sShot = "dialog";
};
}

TEST_F(FrameExport, EachNewExportWritesTheSampleGlossary)
{
    ASSERT_NE(nullptr, g_App.GetCurrentDoc()) << Log();
    ASSERT_GE(g_App.GetCurrentDoc()->GetDictionary()->GetNumLanguages(), 2);
    // The preview's XML tree view is this unit's.
    auto* pfTreeView = tServiceHooks().fXMLTreeView.target<void (*)(std::string&, tcDocument*, tcNode*)>();
    // target() gives a pointer only if the hook holds a plain function of exactly this signature;
    // a lambda or another signature would give null here.
    ASSERT_NE(nullptr, pfTreeView);
    EXPECT_EQ(&tGenerateEntryXMLViewTreeForPreview, *pfTreeView);
    const std::string sOut = qtest::MakeTempDir("frame-export");

    g_App.nSelectedSection = 0;
    // A single answer is enough, since this export writes just the selected section, the one at
    // index 0.
    m_asAnswers = {sOut + "/glossary.csv"};
    ASSERT_TRUE(m_pFrame->DoExportByIOTag(L"exportcsv"));
    const std::string sCSV = qtest::ReadFile(sOut + "/glossary.csv");
    EXPECT_NE("", sCSV);
    // Each entry gives one line ended by a newline and there is no heading line, so the newlines
    // equal the entries of language 0. With 3 entries the file has 3 newlines; a heading would
    // make it 4.
    EXPECT_EQ(static_cast<size_t>(g_App.GetCurrentDoc()->GetDictionary()->GetLanguage(0)->GetNumEntries()),
              static_cast<size_t>(std::count(sCSV.begin(), sCSV.end(), '\n')));

    // Two names are queued because this export writes a file for each of the two sections.
    m_asAnswers = {sOut + "/one.xml", sOut + "/two.xml"};
    m_sShot = "xmlf";
    ASSERT_TRUE(m_pFrame->DoExportByIOTag(L"exportxmlf"));
    for (const char* s : {"/one.xml", "/two.xml"})
    {
        // Position 0 means the file begins with the root element, with neither a byte-order mark
        // nor an XML declaration before it.
        EXPECT_EQ(0u, qtest::ReadFile(sOut + s).find("<root>\n")) << s;
        // xmllint returns 0 only for well-formed XML, and --noout keeps it from printing the file.
        // It has to be on the search path, or the check fails.
        EXPECT_EQ(0, std::system(("xmllint --noout '" + sOut + s + "'").c_str())) << s;
    }

    const std::string sRaw = sOut + "/raw";
    wxMkdir(wxString::FromUTF8(sRaw));
    // This export asks for a folder, not a file name, and fills it with one file per entry.
    m_asAnswers = {sRaw};
    // Cleared so that the last message read below must come from this export.
    m_asMessages.clear();
    ASSERT_TRUE(m_pFrame->DoExportByIOTag(L"xml_tree"));
    EXPECT_EQ(Entries(), Files(sRaw));
    ASSERT_FALSE(m_asMessages.empty());
    EXPECT_EQ(L"Exported " + std::to_wstring(Entries()) + L" entries.", m_asMessages.back());

    // The selected entry alone.
    CSection* pWindow = m_pFrame->GetSelectedSectionWindow();
    ASSERT_NE(nullptr, pWindow);
    tcEntry* pFirst = g_App.GetCurrentDoc()->GetDictionary()->GetLanguage(0)->GetEntry(0);
    pWindow->SetSelectedEntry(pFirst->GetID(), true);
    // Confirms that the ID led to the intended entry before the export relies on the window's
    // selection.
    ASSERT_EQ(pFirst, pWindow->GetSelectedEntry());
    const std::string sOne = sOut + "/entry";
    wxMkdir(wxString::FromUTF8(sOne));
    m_asAnswers = {sOne};
    m_asMessages.clear();
    ASSERT_TRUE(m_pFrame->DoExportByIOTag(L"xml_tree_entry"));
    EXPECT_EQ(1, Files(sOne));
    // The file is named after the entry's ID, so an entry with ID 12 is written to 12.xml.
    EXPECT_TRUE(wxFileName::FileExists(wxString::FromUTF8(sOne + "/" + std::to_string(pFirst->GetID()) + ".xml")));
    // The whole list is compared, so there must be exactly one message, and it uses the singular
    // "entry" where the full export says "entries".
    EXPECT_EQ(std::vector<std::wstring>{L"Exported 1 entry."}, m_asMessages);

    m_asAnswers = {sOut + "/all.xml"};
    ASSERT_TRUE(m_pFrame->DoExportByIOTag(L"xml_tree_file"));
    const std::string sAll = qtest::ReadFile(sOut + "/all.xml");
    // Unlike the per-section XML files above, this one starts with a byte-order mark followed by
    // the XML declaration.
    EXPECT_EQ(0u, sAll.find("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    EXPECT_EQ(0, std::system(("xmllint --noout '" + sOut + "/all.xml'").c_str()));
}

TEST_F(FrameExport, TheRTFAndXMLExportsShowTheirPages)
{
    ASSERT_NE(nullptr, g_App.GetCurrentDoc()) << Log();
    const std::string sOut = qtest::MakeTempDir("frame-pages");
    // No viewer is started for the written file.
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Exporters/RTF", L"OpenFile", L"false");
    m_sShot = "rtf";
    m_asAnswers = {sOut + "/out.rtf"};
    ASSERT_TRUE(m_pFrame->DoExportByIOTag(L"rtf"));
    // The titles were gathered by the dialog driver while the options dialog was open; the next
    // export replaces them with its own.
    EXPECT_NE(m_asTabs.end(), std::find(m_asTabs.begin(), m_asTabs.end(), L"RTF"));
    m_sShot = "xml";
    m_asAnswers = {sOut + "/out.xml"};
    ASSERT_TRUE(m_pFrame->DoExportByIOTag(L"xml"));
    EXPECT_NE(m_asTabs.end(), std::find(m_asTabs.begin(), m_asTabs.end(), L"XML"));
}

// The split settings of the RTF page's property grid reach the export: each
// section is split into the files the settings ask for.
TEST_F(FrameExport, TheRTFExportSplitsAsItsRichTextFormatSettingsSay)
{
    ASSERT_NE(nullptr, g_App.GetCurrentDoc()) << Log();
    tcDictionary* pRoot = g_App.GetCurrentDoc()->GetDictionary();
    ASSERT_GE(pRoot->GetNumLanguages(), 2);
    const int nFirst = pRoot->GetLanguage(0)->GetNumEntries();
    const int nSecond = pRoot->GetLanguage(1)->GetNumEntries();
    // Both sections need entries, because the second case expects one file per entry and would
    // otherwise check nothing for an empty section.
    ASSERT_GT(nFirst, 0);
    ASSERT_GT(nSecond, 0);
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Exporters/RTF", L"OpenFile", L"false");
    // Splitting by letter is turned off so that the number of files depends on the two numeric
    // settings alone.
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Exporters/RTF", L"SplitAlphabet", L"false");
    struct tsCase
    {
        const wchar_t* sFiles;
        const wchar_t* sEntriesEach;
        int nFirstFiles;
        int nSecondFiles;
    };
    // A 0 leaves the splitting to the other setting. The first case gives 3 files per section
    // whatever its size, 6 in all; the second puts one entry in each file, so sections of 5 and 4
    // entries would give 9.
    const tsCase aCases[] = {
        {L"3", L"0", 3, 3},
        {L"0", L"1", nFirst, nSecond},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sFiles).ToStdString() + "/" + wxString(c.sEntriesEach).ToStdString());
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoNFiles", c.sFiles);
        tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach",
                                   c.sEntriesEach);
        // A new folder for each case, so that the file count does not include files of the case
        // before.
        const std::string sOut = qtest::MakeTempDir("frame-rtf-split");
        m_asAnswers = {sOut + "/one.rtf", sOut + "/two.rtf"};
        ASSERT_TRUE(m_pFrame->DoExportByIOTag(L"rtf"));
        // Both names must be used up, which shows that each section asked for its own file.
        EXPECT_TRUE(m_asAnswers.empty());
        EXPECT_EQ(c.nFirstFiles + c.nSecondFiles, Files(sOut));
        // The chosen name serves only as a base once the output is split: one.rtf itself is not
        // written, but one_1.rtf, one_2.rtf and so on.
        EXPECT_FALSE(wxFileName::FileExists(wxString::FromUTF8(sOut + "/one.rtf")));
        for (const auto& [sBase, nFiles] : {std::make_pair(std::string("one"), c.nFirstFiles),
                                             std::make_pair(std::string("two"), c.nSecondFiles)})
            for (int j = 1; j <= nFiles; ++j)
            {
                const std::string sFile = sOut + "/" + sBase + "_" + std::to_string(j) + ".rtf";
                EXPECT_EQ(0u, qtest::ReadFile(sFile).find("{\\rtf1")) << sFile;
            }
    }
    // The options are shared by the whole program, so the settings go back to 0 lest a later RTF
    // export be split too.
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoNFiles", L"0");
    tGetOptions()->SetProperty(tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach", L"0");
}

TEST_F(FrameExport, TheOnlinePublisherShowsItsPageAndWritesTheCommandFiles)
{
    ASSERT_NE(nullptr, g_App.GetCurrentDoc()) << Log();
    // Only the parent folder exists; "site" is not created here, so the export has to make it.
    const std::string sOut = qtest::MakeTempDir("frame-online") + "/site";
    // The defaults come first, so that the values set below replace them and not the other way
    // round.
    InitLocalSettings(tGetOptions());
    tGetOptions()->SetStringW(L"/Exporters/OnlinePublishing", L"OutputFolder", wxString::FromUTF8(sOut).ToStdWstring());
    // A prefix with a space, a quote and a line break must be reduced to "fx", because it becomes
    // part of table names in the SQL: the tables checked below are fxe and fxi.
    tGetOptions()->SetStringW(L"/Exporters/OnlinePublishing", L"TablePrefix", L" fx'\n");
    tGetOptions()->SetStringW(L"/Exporters/OnlinePublishing", L"PublishURL", L"");
    m_sShot = "online";
    ASSERT_TRUE(m_pFrame->DoExportByIOTag(L"online"));
    EXPECT_NE(m_asTabs.end(), std::find(m_asTabs.begin(), m_asTabs.end(), L"Online export options"));
    const std::string sFirst = qtest::ReadFile(sOut + "/db0001_utf8.sql");
    // The messages are joined only to be shown if the first command file turns out missing or
    // wrong.
    std::string sTold;
    for (const std::wstring& s : m_asMessages)
        sTold += wxString(s).ToStdString() + "\n";
    EXPECT_EQ(0u, sFirst.find("SET NAMES 'utf8mb4';\n")) << sTold;
    // The command files are numbered without gaps from db0001, so reading stops at the first
    // missing number. They are joined because a statement may stand in any of them.
    const std::string sAll = [&] {
        std::string s;
        for (int i = 1; i < 100000; ++i)
        {
            char sName[32];
            std::snprintf(sName, sizeof sName, "/db%04d_utf8.sql", i);
            if (!wxFileName::FileExists(wxString::FromUTF8(sOut + sName)))
                break;
            s += qtest::ReadFile(sOut + sName);
        }
        return s;
    }();
    EXPECT_NE(std::string::npos, sAll.find("INSERT INTO `fxe`")) << "the cleaned prefix names the tables";
    EXPECT_NE(std::string::npos, sAll.find("OPTIMIZE TABLE `fxi`;"));
    EXPECT_TRUE(wxFileName::FileExists(wxString::FromUTF8(sOut + "/styles.css")));
    EXPECT_EQ(nullptr, g_pQueueProgressDialog) << "no address, no upload";
}
