// The importers as the main frame offers them: File/Import of a CSV file
// into a new termbase through the import dialog, and the Tools entry of the
// rule-driven importer while experimental features are on.
#include "importers/DlgImportCSV.h"
#include "importers/ImportCSV.h"
#include "importers/ImportRules.h"

#include "exporters/ExporterCSV.h"
#include "io/vkKelvoniFile.h"
#include "io/vkExportOptions.h"

#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"

#include "../../support/vkFrameFixture.h"
#include "vkExportFixture.h"
#include "vkScreenshot.h"

#include "settings/vkOptions.h"
#include "services/vkToolPlugins.h"

#include <wx/menu.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace
{
// Collects the labels of the items directly in each menu; items inside submenus are not visited. A
// null menu bar gives an empty list.
std::vector<std::wstring> MenuLabels(wxMenuBar* pBar)
{
    std::vector<std::wstring> a;
    for (size_t m = 0; pBar && m < pBar->GetMenuCount(); ++m)
        for (wxMenuItem* p : pBar->GetMenu(m)->GetMenuItems())
            a.push_back(p->GetItemLabelText().ToStdWstring());
    return a;
}

bool Has(const std::vector<std::wstring>& a, const std::wstring& s)
{
    // Tool items carry a "&N. " prefix.
    return std::any_of(a.begin(), a.end(), [&](const std::wstring& x) { return x.find(s) != std::wstring::npos; });
}
}

// The answerers and the dialog driver are installed before the frame opens, because the prompts
// and dialogs are answered from inside the event loop. The import itself is started by a posted
// command, and the test then pumps events until the summary has been recorded.
TEST_F(tcRegistryFrameTest, FileImportCSVFillsTheSectionThroughTheDialogAndShowsTheSummary)
{
    m_Registry.RegisterIO(g_CSVImporterGUID, 0x8A0, L"csv", L"CSV / text file", &AllocateIO_CSVImporter,
                          &SelectDataSource_CSVImporter);
    const std::string sPath = m_sDir + "/words.csv";
    qtest::WriteFile(sPath, "cat,Katze\ndog,Hund\n");
    std::vector<std::wstring> aTold;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
        aTold.push_back(sText);
        return wxYES;
    });
    // Answers the file prompt with the CSV path, so no file chooser has to be operated.
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        a.assign(1, wxString::FromUTF8(sPath.c_str()).ToStdWstring());
        return true;
    });
    int nDriven = 0;
    tPromptSetDialogDriver([&](wxDialog* p) {
        auto* pDlg = dynamic_cast<CDlgImportCSV*>(p);
        if (!pDlg)
        {
            // The new termbase's warning about its languages.
            if (p->IsModal())
                p->EndModal(wxID_OK);
            return;
        }
        // Counts the CSV dialog alone; other dialogs have returned above. The count tells the wait
        // below that the import got this far.
        ++nDriven;
        // The headword column, then a column that fills nothing.
        while (!pDlg->m_Settings.aColumns.empty())
            pDlg->DoFieldRemove(0);
        for (size_t i = 0; i < pDlg->m_aSourceNames.size(); ++i)
        {
            std::vector<tcElement*> aPath;
            tcAttribute* pAttr = nullptr;
            // The order of the conditions matters: the name must contain "::" and resolve through
            // the DTD before pAttr and aPath are used. The match is attribute 1 of element 4, and
            // the search stops at the first source that leads there.
            if (pDlg->m_aSourceNames[i].find(L"::") != std::wstring::npos &&
                csvGEAA(pDlg->m_pDTD, pDlg->m_aSourceNames[i], aPath, pAttr) && pAttr && pAttr->GetID() == 1 &&
                aPath.back()->GetID() == 4)
            {
                pDlg->AssignField(static_cast<long>(i));
                break;
            }
        }
        pDlg->AssignField(0);
        pDlg->EndModal(wxID_OK);
    });
    CFrameWindow* pFrame = OpenFrame();
    pFrame->DoFileNew();
    ASSERT_NE(nullptr, g_App.GetCurrentDoc());
    tcDictionary* pRoot = g_App.GetCurrentDoc()->GetDictionary();
    ASSERT_NE(nullptr, pRoot);
    ASSERT_GE(pRoot->GetNumSections(), 1);
    // Forgets what was prompted while the new termbase was made, so the wait and the checks below
    // see messages of the import.
    aTold.clear();
    // The command is posted, not run on the spot, so nothing has been imported until the events
    // are pumped.
    tPostUICommand(26599);
    qtest::PumpUntil([&] { return nDriven > 0 && !aTold.empty() && aTold.back().find(L"entries") != std::wstring::npos; },
                     20000);
    RunPending();
    // The driver holds nDriven by reference, so it is removed before that variable goes out of
    // scope.
    tPromptSetDialogDriver(nullptr);
    EXPECT_EQ(1, nDriven);
    tcLanguage* pSection = pRoot->GetLanguage(0);
    EXPECT_EQ(2, pSection->GetNumEntries());
    ASSERT_FALSE(aTold.empty());
    // Both lines count as data, "cat,Katze" and "dog,Hund": the file has no header line.
    EXPECT_NE(std::wstring::npos, aTold.back().find(L"2 entries imported or updated from 2 lines")) << aTold.back();
    EXPECT_TRUE(g_App.GetCurrentDoc()->IsDirty());
}

// The program's own CSV export of a termbase read back through File, Import,
// CSV and its dialog: every headword as it was, however hard, and a second
// import of the same file updates the entries instead of adding them again.
TEST_F(tcRegistryFrameTest, TheCSVExportImportedBackThroughTheDialogGivesTheSameEntries)
{
    m_Registry.RegisterIO(g_CSVImporterGUID, 0x8A0, L"csv", L"CSV / text file", &AllocateIO_CSVImporter,
                          &SelectDataSource_CSVImporter);
    // Each headword strains a different step: markup characters, quotes and commas that CSV must
    // quote, tabs and line breaks inside a field, blanks at the ends or doubled, right-to-left
    // letters, emoji beyond 16 bits, a combining accent beside a precomposed one, and the U+2028
    // separator.
    const std::vector<std::wstring> aHeadwords = {
        L"R&D", L"a < b > c", L"<b>bold</b>", L"\"quoted\", 'too'", L"tab\there", L"two\nlines", L"cr\r\nlf",
        L"  leading", L"trailing  ", L"double  blank", L"\u05E9\u05DC\u05D5\u05DD", L"emoji \U0001F44D\U0001F3FD",
        L"e\u0301", L"line\u2028sep", L"caf\u00E9",
    };
    std::vector<std::wstring> aTold;
    tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long nStyle, int) {
        aTold.push_back(sText);
        // Columns no field takes are left out.
        return (nStyle & wxCANCEL) ? wxNO : wxYES;
    });
    const std::string sPath = m_sDir + "/export.csv";
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>& a) {
        a.assign(1, wxString::FromUTF8(sPath.c_str()).ToStdWstring());
        return true;
    });
    int nDriven = 0;
    bool bShot = false;
    tPromptSetDialogDriver([&](wxDialog* p) {
        auto* pDlg = dynamic_cast<CDlgImportCSV*>(p);
        if (!pDlg)
        {
            if (p->IsModal())
                p->EndModal(wxID_OK);
            return;
        }
        ++nDriven;
        while (!pDlg->m_Settings.aColumns.empty())
            pDlg->DoFieldRemove(0);
        // The same search for the headword source as in the test above, but no second column is
        // assigned here, so the export's further columns stay without a field.
        for (size_t i = 0; i < pDlg->m_aSourceNames.size(); ++i)
        {
            std::vector<tcElement*> aPath;
            tcAttribute* pAttr = nullptr;
            if (pDlg->m_aSourceNames[i].find(L"::") != std::wstring::npos &&
                csvGEAA(pDlg->m_pDTD, pDlg->m_aSourceNames[i], aPath, pAttr) && pAttr && pAttr->GetID() == 1 &&
                aPath.back()->GetID() == 4)
            {
                pDlg->AssignField(static_cast<long>(i));
                break;
            }
        }
        // The picture is taken on the first of the two imports, and just when the environment
        // variable names a folder.
        if (!bShot && getenv("QUARN_SCREENSHOT_DIR"))
        {
            qtest::PumpEvents(100);
            qtest::SaveScreenshot((std::string(getenv("QUARN_SCREENSHOT_DIR")) + "/csv-import-roundtrip.png").c_str());
            bShot = true;
        }
        pDlg->EndModal(wxID_OK);
    });
    // The export of a dictionary holding the headwords, and an empty one of
    // the same schema, saved and opened in the frame.
    std::multiset<std::wstring> aWritten;
    const std::string sNative = m_sDir + "/empty.wqdict";
    {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        qtest::tcExportFixture f(o);
        {
            // Saved before the headwords are added below, so the native file holds the schema
            // without entries. Saving it later would break the check for an empty section after
            // opening.
            tcKelvoniFile file;
            file.AttachDoc(&f.doc);
            ASSERT_GE(file.SaveAs(wxString::FromUTF8(sNative.c_str()).wc_str(), nullptr), 0);
            file.DetachDoc();
        }
        // Records the headword as the entry returns it, not the literal, so the later comparison
        // measures the export and import alone.
        for (const std::wstring& s : aHeadwords)
            aWritten.insert(f.AddEntry(f.pSection1, s.c_str())->GetLemmaSignL());
        g_App.nSelectedSection = 0;
        CExporterCSV io;
        io.AttachDoc(&f.doc);
        SExportOptions options;
        options.bIncludeIncomplete = true;
        ASSERT_EQ(0, io.ExportDictionary(wxString::FromUTF8(sPath.c_str()).wc_str(), options, nullptr));
        // The exporter is detached while the fixture's document still exists; both go at the end
        // of this block.
        io.DetachDoc();
    }
    CFrameWindow* pFrame = OpenFrame();
    // The native format is registered before the document is opened, since the frame is about to
    // read a file of that format.
    tRegisterKelvoniFile(g_pIORegistry, nullptr);
    std::wstring sOpen = wxString::FromUTF8(sNative.c_str()).ToStdWstring();
    pFrame->OpenDocument(sOpen, true, false);
    qtest::PumpEvents(20);
    tcDocument* pDoc = g_App.GetCurrentDoc();
    ASSERT_NE(nullptr, pDoc);
    tcLanguage* pSection = pDoc->GetDictionary()->GetLanguage(0);
    ASSERT_NE(nullptr, pSection);
    ASSERT_EQ(0, pSection->GetNumEntries());
    // Reads the section anew on each call. A multiset ignores the order of the entries but counts
    // repeats, so a second import that added entries would give 30 headwords instead of 15 and
    // fail.
    auto headwords = [&] {
        std::multiset<std::wstring> a;
        for (int i = 0; i < pSection->GetNumEntries(); ++i)
            a.insert(pSection->GetEntry(i)->GetLemmaSignL());
        return a;
    };
    const std::wstring sCount = std::to_wstring(aHeadwords.size());
    // The leading blank marks the text that needs the count in front. With 15 headwords the first
    // pass expects "15 new, 0 updated." and the second "0 new, 15 updated."
    for (const wchar_t* sExpected : {L" new, 0 updated.", L"0 new, "})
    {
        aTold.clear();
        const int nBefore = nDriven;
        tPostUICommand(26599);
        // Waiting for more than nBefore makes the second pass wait for its own dialog, and the
        // cleared aTold keeps the first summary from ending that wait.
        qtest::PumpUntil([&] { return nDriven > nBefore && !aTold.empty() && aTold.back().find(L"entries") != std::wstring::npos; },
                         20000);
        RunPending();
        ASSERT_FALSE(aTold.empty());
        const std::wstring sSummary = sCount + L" entries imported or updated from " + sCount + L" lines. " +
                                      (sExpected[0] == L' ' ? sCount + sExpected : sExpected + sCount + L" updated.");
        EXPECT_EQ(sSummary, aTold.back());
        EXPECT_EQ(aWritten, headwords());
    }
    tPromptSetDialogDriver(nullptr);
    EXPECT_EQ(2, nDriven);
}

// Looks at the menus of two frames in turn, the first with the default settings and the second
// with the experimental option set.
TEST_F(tcFrameTest, TheRegexImporterIsAToolOnlyWithExperimentalFeatures)
{
    CFrameWindow* pFrame = OpenFrame();
    EXPECT_FALSE(Has(MenuLabels(pFrame->GetMenuBar()), L"[Experimental] Xpressive importer"));
    CloseFrame();
    // The first frame and its tool plugins are gone before the settings are replaced, so the
    // second frame starts without tools left over from the first.
    tUnregisterToolPluginsGeneric();
    tDeleteSettingsFile();
    tCreateSettingsFile(wxString::FromUTF8(m_sDir + "/experimental.conf"));
    // Set before the next frame is constructed, because the menu is read from that frame without
    // any further refresh.
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/App", L"Experimental", L"1");
    m_pFrame = new tcTestFrame("wqTerm", wxPoint(10, 10), wxSize(780, 585));
    pFrame = m_pFrame;
    pFrame->Show();
    qtest::PumpEvents(20);
    EXPECT_TRUE(Has(MenuLabels(pFrame->GetMenuBar()), L"[Experimental] Xpressive importer"));
    CloseFrame();
    tUnregisterToolPluginsGeneric();
    Done_Xpressive();
}
