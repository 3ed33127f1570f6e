// Per-data-source settings of the section windows: one path per document
// and section, the stored search and format options, the selected entry and
// the recent entries, and the settings file's current path left as found.
#include "../../support/vkSectionFixture.h"

#include "io/vkIO.h"
#include "model/vkNode.h"

#include <wx/listctrl.h>

namespace
{
// Adds a named data source to the section fixture, together with helpers that read the settings
// file without moving its current path.
class tcSectionSettingsTest : public tcSectionTest
{
protected:
    void TearDown() override
    {
        // The base closes its things while the data source is still set. The application's pointer
        // is cleared next, before m_pIO is destroyed along with the fixture.
        tcSectionTest::TearDown();
        g_App.AppSetIO(nullptr);
    }
    void UseSource(const wxString& sName)
    {
        m_pIO = std::make_unique<tcNamedIO>(sName);
        // The fixture keeps the ownership and the application gets a bare pointer, which is why
        // TearDown has to clear it.
        g_App.AppSetIO(m_pIO.get());
    }
    // The text of the key under the section's path, "<none>" when absent.
    static std::string Stored(const wxString& sPath, const wxString& sKey)
    {
        // The current path is put back after reading, because some cases check that the windows
        // themselves leave it alone.
        const wxString sOld = g_pConfig->GetPath();
        g_pConfig->SetPath(sPath);
        wxString s;
        const bool b = g_pConfig->Read(sKey, &s);
        g_pConfig->SetPath(sOld);
        return b ? s.ToStdString() : std::string("<none>");
    }
    static wxString PathOf(const wchar_t* sSource, tcNode* pSection)
    {
        // sSource is the name as it appears in the path, with its characters already replaced. For
        // "dict" and a section with ID 7 this gives /PerDatasource/dict/SectionID7.
        return wxString::Format(L"/PerDatasource/%s/SectionID%u", sSource, pSection->GetID());
    }
    std::unique_ptr<tcNamedIO> m_pIO;
};
} // namespace

TEST_F(tcSectionSettingsTest, TwoSectionsKeepSeparateValuesAndAnotherPathStartsFromDefaults)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    UseSource(L"/Documents/Dict 2.wqtbase");
    CSection* p1 = OpenSection(&f.doc, f.pSection1);
    CSection* p2 = OpenSection(&f.doc, f.pSection2);
    // Each section gets a different search flag, so values stored under a shared path would show
    // up in the wrong window after reopening.
    p1->m_SearchContext.m_bCaseSensitive = true;
    p1->m_FormatSettings.bTimestamps = true;
    p1->m_FormatSettings.mapLabelSets.Set(3, 1);
    p2->m_SearchContext.m_bUseRegEx = true;
    p1->SavePerDatasourceSettings();
    p2->SavePerDatasourceSettings();
    // Each slash, blank and dot of the source's name becomes an underscore, so "/Documents/Dict
    // 2.wqtbase" is stored as one path step and not as several.
    const wxString s1 = PathOf(L"_Documents_Dict_2_wqtbase", f.pSection1);
    EXPECT_EQ(Stored(s1, "SearchCaseSensitive"), "1");
    // The validity check at opening mapped the schema's one list (ID 1) to its
    // first label set.
    EXPECT_EQ(Stored(s1, "FormatLabelSetMap"), "1:0|3:1");
    EXPECT_EQ(Stored(PathOf(L"_Documents_Dict_2_wqtbase", f.pSection2), "SearchRegEx"), "1");
    // Shown notes and headword preview: notes written, the rest read only.
    EXPECT_EQ(Stored(s1, "ShowNotes"), "1");
    EXPECT_EQ(Stored(s1, "MaxPreviewEntries"), "<none>");
    EXPECT_EQ(Stored(s1, "ShowHeadwordPreview"), "<none>");
    // Closing and opening again makes the new windows take their values from the settings file and
    // not from memory.
    CloseSections();

    p1 = OpenSection(&f.doc, f.pSection1);
    p2 = OpenSection(&f.doc, f.pSection2);
    EXPECT_TRUE(p1->m_SearchContext.m_bCaseSensitive);
    EXPECT_TRUE(p1->m_FormatSettings.bTimestamps);
    EXPECT_EQ(p1->m_FormatSettings.mapLabelSets.Get(3), 1);
    // The flag set in the other section must not appear here, and the same holds the other way
    // round two lines below.
    EXPECT_FALSE(p1->m_SearchContext.m_bUseRegEx);
    EXPECT_TRUE(p2->m_SearchContext.m_bUseRegEx);
    EXPECT_FALSE(p2->m_SearchContext.m_bCaseSensitive);
    CloseSections();

    // The document and section stay the same and only the source's name changes, so its path holds
    // no values yet and the defaults apply.
    UseSource(L"/Documents/Other.wqtbase");
    p1 = OpenSection(&f.doc, f.pSection1);
    EXPECT_FALSE(p1->m_SearchContext.m_bCaseSensitive);
    EXPECT_FALSE(p1->m_FormatSettings.bTimestamps);
    EXPECT_TRUE(p1->m_FormatSettings.bUsernames);
    EXPECT_TRUE(p1->m_FormatSettings.ExportOptions.bNotes);
    EXPECT_EQ(p1->m_nMaxPreviewEntries, 100);
}

TEST_F(tcSectionSettingsTest, WithoutADataSourceNothingIsReadOrWritten)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    p->m_SearchContext.m_bCaseSensitive = true;
    p->SavePerDatasourceSettings();
    p->SaveSelection();
    // No source has been set in this case. Testing for the group, and not for a key, shows that
    // not even an empty path was created.
    EXPECT_FALSE(g_pConfig->HasGroup("/PerDatasource"));
    // A source with an empty name counts as none.
    UseSource(L"");
    p->SavePerDatasourceSettings();
    EXPECT_FALSE(g_pConfig->HasGroup("/PerDatasource"));
}

TEST_F(tcSectionSettingsTest, ANameOfOnlyOtherCharactersBecomesUnderscores)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    UseSource(L"/./");
    CSection* p = OpenSection(&f.doc, f.pSection1);
    p->SavePerDatasourceSettings();
    // Three characters give three underscores. FormatEntities serves as the sign that the save
    // really wrote under that path.
    EXPECT_EQ(Stored(PathOf(L"___", f.pSection1), "FormatEntities"), "1");
}

TEST_F(tcSectionSettingsTest, HandEditedValuesAreHonouredAndHeadwordPreviewIsOffInTermbases)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    UseSource(L"dict");
    const wxString sPath = PathOf(L"dict", f.pSection1);
    // The values are written before the window opens, because it reads them while opening.
    g_pConfig->SetPath(sPath);
    g_pConfig->Write("MaxPreviewEntries", 7L);
    g_pConfig->Write("ShowHeadwordPreview", true);
    g_pConfig->SetPath("/");
    CSection* p = OpenSection(&f.doc, f.pSection1);
    EXPECT_EQ(p->m_nMaxPreviewEntries, 7);
    EXPECT_TRUE(p->m_bShowHeadwordPreview);
    CloseSections();
    // The stored true is still in the file, so the false expected below comes from the document's
    // type alone.
    f.doc.GetProperties()->SetProperty(tTYPE_STRING, L"Document", L"Type", L"Terminology");
    p = OpenSection(&f.doc, f.pSection1);
    EXPECT_FALSE(p->m_bShowHeadwordPreview);
}

TEST_F(tcSectionSettingsTest, RecentEntriesRestoreOnceEachInOrderAndTheSelectionIsRestored)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    UseSource(L"dict");
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    // The last argument picks the second of the two entries named "bank", counted from 0.
    tcEntry* pBank = f.Find(f.pSection1, L"bank", 1);
    ASSERT_TRUE(pApple && pCherry && pBank);
    const std::wstring a = std::to_wstring(pApple->GetID()), c = std::to_wstring(pCherry->GetID());
    g_pConfig->SetPath(PathOf(L"dict", f.pSection1));
    // Duplicates, an unknown ID, a non-number and an empty part are dropped.
    g_pConfig->Write("MRU", wxString(a + L"," + a + L",999999,x,," + c));
    g_pConfig->Write("Selected", wxString(std::to_wstring(pBank->GetID())));
    // A path that no window uses, so any change of the current path by opening or saving is
    // noticed.
    g_pConfig->SetPath("/Elsewhere");
    CSection* p = OpenSection(&f.doc, f.pSection1);
    EXPECT_EQ(g_pConfig->GetPath(), "/Elsewhere");
    // The restored selection goes to the top, as every selection does.
    ASSERT_EQ(p->m_pMRUList->GetItemCount(), 3);
    // The stored list yields apple and cherry, and the restored selection is put above them, which
    // makes the three rows.
    EXPECT_EQ(p->GetMRUEntry(0), pBank);
    EXPECT_EQ(p->m_pMRUList->GetItemText(1), "apple");
    EXPECT_EQ(p->m_pMRUList->GetItemText(2), "cherry");
    EXPECT_EQ(p->GetMRUEntry(1), pApple);
    EXPECT_EQ(p->m_pSelectedEntry, pBank);

    // Saved back in row order, with the selection.
    p->m_pSelectedEntry = pCherry;
    p->SaveSelection();
    EXPECT_EQ(g_pConfig->GetPath(), "/Elsewhere");
    const std::wstring b = std::to_wstring(pBank->GetID());
    EXPECT_EQ(Stored(PathOf(L"dict", f.pSection1), "MRU"),
              std::string(wxString(b + L"," + a + L"," + c).ToStdString()));
    EXPECT_EQ(Stored(PathOf(L"dict", f.pSection1), "Selected"), std::to_string(pCherry->GetID()));
}

TEST_F(tcSectionSettingsTest, ARecentRowOutlivingItsEntryResolvesToNothing)
{
    qtest::tcExportFixture& f = Doc();
    OpenFrame();
    CSection* p = OpenSection(&f.doc, f.pSection1);
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    const unsigned nID = pCherry->GetID();
    p->AppendMRURow(pCherry);
    ASSERT_EQ(p->GetMRUEntry(0), pCherry);
    // Gone without any event: the row keeps an ID, never an address.
    delete pCherry;
    // The row is looked up by its ID, which no longer belongs to an entry, so the result is null
    // and not a stale pointer.
    EXPECT_EQ(p->GetMRUEntry(0), nullptr);
    // The row itself is still there and still holds the ID.
    EXPECT_EQ(static_cast<unsigned>(p->m_pMRUList->GetItemData(0)), nID);
}
