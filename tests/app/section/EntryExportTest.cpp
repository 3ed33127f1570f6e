// Line files and instant snapshot backups of a section window's entries.
#include "../../support/vkTenRowFixture.h"

#include "commands/vkEntryExportActions.h"
#include "foundation/vkPrompt.h"
#include "model/vkDictionary.h"
#include "settings/vkAppProperties.h"
#include "options/vkDlgProperties.h"
#include "settings/vkOptions.h"

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include <cstdlib>
#include <sstream>

namespace
{
// getline drops the "\n" but keeps a "\r", so a stray carriage return stays visible to the checks.
// A final line end adds no empty line: "a\nb\n" gives two.
std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> as;
    std::istringstream in(s);
    for (std::string sLine; std::getline(in, sLine);)
        as.push_back(sLine);
    return as;
}

// Returns the names of files and folders directly inside the directory, without descending. They
// are sorted because the order of a directory listing is not defined, and the tests compare whole
// vectors.
std::vector<std::string> FilesIn(const std::string& sDir)
{
    std::vector<std::string> as;
    wxDir dir(wxString::FromUTF8(sDir));
    wxString s;
    for (bool b = dir.GetFirst(&s); b; b = dir.GetNext(&s))
        as.push_back(s.utf8_string());
    std::sort(as.begin(), as.end());
    return as;
}

class tcExportTest : public tcTagTest
{
protected:
    // The backup test installs callbacks that hold references to its own locals. They are dropped
    // before the base class closes the windows, so that nothing raised there can call into a
    // finished test.
    void TearDown() override
    {
        tPromptSetNoUserInteraction(true);
        tPromptSetTextAnswerer(nullptr);
        tPromptSetDialogDriver(nullptr);
        tcTagTest::TearDown();
    }
    // Runs an export of kind over the rows into a file; its bytes.
    std::string Export(CSection* p, int nKind, bool bID, const std::vector<int>& anRows)
    {
        // The name carries the kind and the ID switch, so runs that differ in either do not share
        // a file.
        const std::string sPath = m_sDir + "/out" + std::to_string(nKind) + (bID ? "i" : "") + ".txt";
        tcEntryListActionExport action(p, nKind, bID);
        EXPECT_TRUE(action.OpenFile(wxString::FromUTF8(sPath).ToStdWstring()));
        std::vector<tcEntry*> ap;
        for (int n : anRows)
            ap.push_back(static_cast<tcEntry*>(Row(p, n)));
        tcProgress progress;
        // The action is still alive when the file is read below, so the lines must have reached
        // the disk when this call returns and not just when the action is destroyed.
        tDoStuff_Generic(p->GetDocument(), ap, &action, nullptr, &progress);
        return qtest::ReadFile(sPath);
    }
};
} // namespace

// Two neighbouring spaces become one, in three passes: 9 gives 5, 3, 2, and 8 gives 4, 2, 1. Runs
// of up to eight therefore end as one space and longer ones may not. Blanks at both ends are
// removed.
TEST(ExportTextFolding, BreaksBecomeSpacesAndRunsOfSpacesAreHalvedThreeTimes)
{
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } aCases[] = {
        {L"a\r\nb", L"a b"},
        {L"a\rb\nc", L"a b c"},
        {L"x         y", L"x  y"}, // nine: five, three, two
        {L"x        y", L"x y"},   // eight become one
        {L"  lead\r\n\r\ntrail \n", L"lead trail"},
        {L"", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tFoldExportText(c.sIn), c.sOut) << c.sIn;
}

TEST_F(tcExportTest, EveryRenderingKeepsOneRecordPerLine)
{
    CSection* p = OpenTen();
    auto* pEntry = static_cast<tcEntry*>(Row(p, 1));
    // One headword carries both a CR LF pair and a run of nine spaces, so a single line shows both
    // foldings.
    pEntry->SetLemmaSign(L"two\r\nlines         wide");
    const std::string sID = std::to_string(pEntry->GetID());
    const std::string sID2 = std::to_string(Row(p, 2)->GetID());

    // Text: the line break becomes a space, nine spaces become two.
    const std::string sText = Export(p, EXPORT_LINE_TEXT, true, {1, 2});
    // The file opens with the three bytes of the UTF-8 mark. They are checked first because
    // substr(3) cuts them off blindly from here on.
    ASSERT_EQ(sText.substr(0, 3), "\xEF\xBB\xBF");
    std::vector<std::string> as = Lines(sText.substr(3));
    ASSERT_EQ(as.size(), 2u);
    EXPECT_EQ(as[0].substr(0, sID.size() + 1), sID + "\t");
    EXPECT_NE(as[0].find("two lines  wide"), std::string::npos) << as[0];
    EXPECT_EQ(as[1].substr(0, sID2.size() + 1), sID2 + "\t");
    // The search covers the whole file, so the line ends written by the export are bare "\n" as
    // well.
    EXPECT_EQ(sText.find('\r'), std::string::npos);

    // Without the ID switch the line is the rendering alone.
    as = Lines(Export(p, EXPORT_LINE_TEXT, false, {2}).substr(3));
    ASSERT_EQ(as.size(), 1u);
    EXPECT_EQ(as[0].find(sID2 + "\t"), std::string::npos);
    EXPECT_NE(as[0].find("e2"), std::string::npos);

    // HTML and XML: one line per entry, read back as ID and rendering.
    for (int nKind : {EXPORT_LINE_HTML, EXPORT_LINE_XML})
    {
        as = Lines(Export(p, nKind, true, {1, 2, 3}).substr(3));
        ASSERT_EQ(as.size(), 3u) << nKind;
        EXPECT_EQ(as[0].substr(0, sID.size() + 1), sID + "\t") << nKind;
        EXPECT_NE(as[0].find("lines"), std::string::npos) << nKind;
        EXPECT_EQ(as[0].find('\r'), std::string::npos) << nKind;
    }
    const std::string sXML = Lines(Export(p, EXPORT_LINE_XML, false, {1}).substr(3))[0];
    // A break of an attribute value is a reference in entry XML already.
    EXPECT_NE(sXML.find("two&#xD;&#xA;lines"), std::string::npos) << sXML;
}

TEST_F(tcExportTest, HTMLWithoutAWindowWritesNoLine)
{
    CSection* p = OpenTen();
    const std::string sPath = m_sDir + "/nowindow.html";
    // The ID switch is on, yet without a window to render the HTML not even the ID is written: the
    // file holds just its UTF-8 mark.
    tcEntryListActionExport action(nullptr, EXPORT_LINE_HTML, true);
    ASSERT_TRUE(action.OpenFile(wxString::FromUTF8(sPath).ToStdWstring()));
    std::vector<tcEntry*> ap = {static_cast<tcEntry*>(Row(p, 0))};
    tcProgress progress;
    tDoStuff_Generic(p->GetDocument(), ap, &action, nullptr, &progress);
    EXPECT_EQ(qtest::ReadFile(sPath), "\xEF\xBB\xBF");
}

TEST_F(tcExportTest, InstantBackupMakesAFolderOfDocumentMomentAndLabel)
{
    CSection* p = OpenTen();
    const std::string sHome = m_sDir + "/home";
    // The value is copied into a string before setenv, because the pointer from getenv need not
    // survive a change of the variable.
    const char* sOldHome = std::getenv("HOME");
    const std::string sOld = sOldHome ? sOldHome : "";
    setenv("HOME", sHome.c_str(), 1);
    const std::string sDocs = wxString(GetDefaultAppDocumentsFolder()).utf8_string();
    // rfind with position 0 tests for a prefix. The test stops here if the documents folder is not
    // below the temporary home, before anything is written.
    ASSERT_EQ(sDocs.rfind(sHome, 0), 0u) << sDocs;
    const std::string sSnapshots = sDocs + "/Snapshots";

    // Interaction has to be on for the dialog and the label prompt to reach the callbacks below.
    tPromptSetNoUserInteraction(false);
    int nSettingsDialogs = 0;
    tPromptSetDialogDriver([&](wxDialog* pDialog) {
        if (dynamic_cast<CDlgProperties*>(pDialog))
        {
            ++nSettingsDialogs;
            pDialog->EndModal(wxID_OK);
        }
    });
    const wchar_t* sLabel = L"a/b:c";
    // The answer reads sLabel through a reference, so assigning sLabel later changes what the next
    // prompt returns.
    tPromptSetTextAnswerer([&](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                               std::vector<std::wstring>& asTexts) {
        asTexts = {sLabel};
        return true;
    });
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Exporters/Options", L"OutputEntryID", L"ON");

    // An unnamed document writes straight into Snapshots; text only.
    std::unique_ptr<tcActionEntries> pAction = tMakeSectionEntryAction(L"ExportInstaSnapshotsTxt", p);
    ASSERT_TRUE(pAction);
    ASSERT_TRUE(pAction->InitialConfigure(p->GetDocument(), tGetOptions()));
    EXPECT_EQ(nSettingsDialogs, 1);
    std::vector<tcEntry*> ap;
    p->GetAllEntries(ap);
    tDoStuff_Generic(p->GetDocument(), ap, pAction.get(), nullptr);
    const std::vector<std::string> asFolders = FilesIn(sSnapshots);
    ASSERT_EQ(asFolders.size(), 1u);
    const std::string& sFolder = asFolders[0];
    // "2026-12-14 20_33_49 a_b_c"
    ASSERT_EQ(sFolder.size(), 25u) << sFolder;
    EXPECT_EQ(sFolder.substr(10, 1), " ");
    EXPECT_EQ(sFolder.substr(13, 1), "_");
    // The slash and the colon of "a/b:c" both became underscores; a slash kept in the label would
    // have opened another folder level.
    EXPECT_EQ(sFolder.substr(19), " a_b_c");
    const std::string sBackup = sSnapshots + "/" + sFolder;
    EXPECT_EQ(FilesIn(sBackup), (std::vector<std::string>{"HistoryMetadata.txt", "Snapshots.txt"}));
    const std::string sMeta = qtest::ReadFile(sBackup + "/HistoryMetadata.txt");
    // Turns the folder's "20_33_49" back into "20:33:49", which shows that the folder name and the
    // metadata were made from the same moment.
    const std::string sDate = sFolder.substr(0, 10) + " " + sFolder.substr(11, 2) + ":" + sFolder.substr(14, 2) +
                              ":" + sFolder.substr(17, 2);
    // Fields without a value are still written, and a missing date appears as "-".
    EXPECT_EQ(sMeta, "\xEF\xBB\xBF"
                     "Comments=\nCreatedBy=\nDescription=\nDocumentLastModifiedDate=-\nHistoryDate=\n"
                     "SnapshotCreatedDate=" +
                         sDate + "\n");
    // One line per entry, counted after the UTF-8 mark.
    EXPECT_EQ(Lines(qtest::ReadFile(sBackup + "/Snapshots.txt").substr(3)).size(), ap.size());

    // A name made only of dots stays inside Snapshots; all three formats.
    p->GetDocument()->GetDictionary()->SetAttributeSByID(1, L"..");
    sLabel = L"";
    // The switch is set and checked again before the second export, because the HTML check below
    // expects the entry ID in front of the tab.
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Exporters/Options", L"OutputEntryID", L"ON");
    ASSERT_TRUE(tGetOptions()->GetBool(L"/Exporters/Options", L"OutputEntryID", false));
    tcEntryListActionExportInsta all(p, true, true, true);
    ASSERT_TRUE(all.InitialConfigure(p->GetDocument(), nullptr));
    tDoStuff_Generic(p->GetDocument(), ap, &all, nullptr);
    const std::vector<std::string> asDocs = FilesIn(sSnapshots + "/_");
    ASSERT_EQ(asDocs.size(), 1u);
    // Ten characters of date, a blank and eight of time; no trailing blank is left where the label
    // would stand.
    EXPECT_EQ(asDocs[0].size(), 19u) << "no label: the moment alone";
    EXPECT_EQ(FilesIn(sSnapshots + "/_/" + asDocs[0]),
              (std::vector<std::string>{"HistoryMetadata.txt", "Snapshots.html", "Snapshots.txt", "Snapshots.xml"}));
    const std::vector<std::string> asHTML = Lines(qtest::ReadFile(sSnapshots + "/_/" + asDocs[0] + "/Snapshots.html").substr(3));
    ASSERT_EQ(asHTML.size(), ap.size());
    EXPECT_EQ(asHTML[0].substr(0, asHTML[0].find('\t')), std::to_string(ap[0]->GetID()));

    // A cancelled label prompt makes no folder.
    tPromptSetTextAnswerer([](const std::wstring&, const std::wstring&, const std::vector<std::wstring>&,
                              std::vector<std::wstring>&) { return false; });
    tcEntryListActionExportInsta cancelled(p, true, true, false);
    EXPECT_FALSE(cancelled.InitialConfigure(p->GetDocument(), nullptr));
    // The two are the labelled folder of the first backup and the "_" folder of the second.
    EXPECT_EQ(FilesIn(sSnapshots).size(), 2u);

    // The option is shared by the whole program, so it is switched off again for later tests.
    tGetOptions()->SetProperty(tTYPE_BOOL, L"/Exporters/Options", L"OutputEntryID", L"OFF");
    setenv("HOME", sOld.c_str(), 1);
}

TEST(SnapshotBackupNames, DocumentAndLabelBecomeSafeFolderNames)
{
    // A fixed moment makes the names comparable in full. The slash in a result divides the
    // document's folder from the backup's, and an empty document name leaves the first part out.
    // Dots alone collapse to "_", while "../x" loses only its slash and becomes the ordinary name
    // ".._x".
    const wxDateTime when(14, wxDateTime::Dec, 2026, 20, 33, 49);
    EXPECT_EQ(tSnapshotBackupSubfolder(L"", when, L"label"), L"2026-12-14 20_33_49 label");
    EXPECT_EQ(tSnapshotBackupSubfolder(L"My:Doc", when, L""), L"My_Doc/2026-12-14 20_33_49");
    EXPECT_EQ(tSnapshotBackupSubfolder(L"...", when, L""), L"_/2026-12-14 20_33_49");
    EXPECT_EQ(tSnapshotBackupSubfolder(L"../x", when, L""), L".._x/2026-12-14 20_33_49");
    // A default-constructed wxDateTime is invalid, and it is written as "-" instead of being
    // formatted.
    EXPECT_EQ(tSnapshotDateText(wxDateTime()), L"-");
}
