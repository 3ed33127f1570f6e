// What the program puts into the library's registries and takes out again.
#include "vkEnglishCatalogue.h"
#include "shell/vkRegistrations.h"

#include "export/vkFormattedExporterRegistry.h"
#include "export/vkTermExport.h"
#include "foundation/vkGUID.h"
#include "io/vkIORegistry.h"
#include "foundation/vkLocalisation.h"
#include "settings/vkOptions.h"
#include "services/vkSectionKeys.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The registries are global and may hold entries before a test starts, so the tests measure
// against the count taken in SetUp instead of against zero.
class Registrations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The expected names are English texts, so the catalogue is loaded before anything is
        // registered.
        qtest::LoadEnglishCatalogueOnce();
        m_nBefore = g_pIORegistry->GetNumIO();
    }
    // Also runs after tests that registered nothing and after the one that has already
    // unregistered, so tUnregisterIOTypes has to tolerate both.
    void TearDown() override { tUnregisterIOTypes(); }

    // The registry entries that came after the fixture started.
    std::vector<_tGUID> Added() const
    {
        std::vector<_tGUID> a;
        // Relies on new entries being appended: the indices below m_nBefore must still belong to
        // the older ones.
        for (int i = m_nBefore; i < g_pIORegistry->GetNumIO(); ++i)
            a.push_back(g_pIORegistry->GetIOType(i));
        return a;
    }

    int m_nBefore = 0;
};
}

TEST_F(Registrations, RowsRegisterInTableOrderWithTagsFlagsAndNames)
{
    tRegisterIOTypes();
    // Rows are compared by position. Tag and name cannot identify a row by themselves: "hw" occurs
    // twice as a tag, and "XML" names both an importer and an exporter.
    struct
    {
        const wchar_t* sTag;
        int nFlags;
        const wchar_t* sName;
    } aExpected[] = {
        {L"wqdict", 2071, L"Kelvoni document"},
        {L"odbc", 287, L"ODBC database"},
        {L"cached", 273, L"ODBC database (cached)"},
        {L"exportcsv", 8, L"CSV (comma-separated values)"},
        {L"XMLImporter", 96, L"XML"},
        {L"xmllinebyline", 96, L"XML 'Line by Line'"},
        {L"xmlgeneric", 96, L"Generic XML-mode XML importer [beta]"},
        {L"XLIFFImporter", 21, L"XLIFF (XML Localisation Interchange File Format) in XLIFF mode [beta]"},
        {L"TMXImporter", 21, L"TMX (Translation Memory eXchange) in TMX mode [beta]"},
        {L"TBXImporter", 117, L"TBX (TermBase eXchange)"},
        {L"TBXImpIATE", 113, L"IATE TBX (TermBase eXchange)"},
        {L"csv", 2208, L"CSV / text file"},
        {L"html", 520, L"HTML"},
        {L"rtf", 520, L"Rich Text Format (RTF)"},
        {L"xml", 8, L"XML"},
        {L"exportxmlf", 520, L"Formatted XML"},
        {L"xml_tree", 8, L"XML (tree / raw)"},
        {L"xml_tree_entry", 1024, L"XML (tree / raw)"},
        {L"xml_tree_file", 8, L"XML (tree / raw) as one file"},
        {L"online", 520, L"Vantor Online Publishing [Advanced]"},
        {L"text", 520, L"Text"},
        {L"hw", 8, L"Headword list"},
        {L"hw", 8, L"Index (Entry List with sort-by if applied)"},
        {L"wqclient", 279, L"Open document by connecting to daDoravi"},
        {L"cedict", 96, L"CEDICT Chinese - English Dictionary Format"},
        {L"SRXImporter", 21, L"SRX (Segmentation Rules eXchange)"},
    };
    const std::vector<_tGUID> a = Added();
    // Has to stop the test, since the loop runs over a.size() and would read past aExpected if
    // there were more entries than rows.
    ASSERT_EQ(a.size(), sizeof(aExpected) / sizeof(aExpected[0]));
    for (size_t i = 0; i < a.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(g_pIORegistry->GetIOTag(a[i]), aExpected[i].sTag);
        EXPECT_EQ(g_pIORegistry->GetIOFlags(a[i]), aExpected[i].nFlags);
        EXPECT_STREQ(g_pIORegistry->GetIOName(a[i]), aExpected[i].sName);
    }
    // Positions count from 0 in the table above: 12 is html, 13 rtf and 15 exportxmlf, while 0 and
    // 1 are wqdict and odbc. Inserting a row shifts these numbers.
    EXPECT_TRUE(g_pIORegistry->IsProcExporter(a[12]));
    EXPECT_TRUE(g_pIORegistry->IsProcExporter(a[13]));
    EXPECT_TRUE(g_pIORegistry->IsProcExporter(a[15]));
    EXPECT_FALSE(g_pIORegistry->IsProcExporter(a[0]));
    EXPECT_FALSE(g_pIORegistry->IsProcExporter(a[1]));
}

// Reads the static table without registering anything, so a wrong row shows up here independently
// of the registry. A deliberate change to a row has to be made in both tests' lists.
TEST_F(Registrations, TheTableHoldsTwentySixRowsWithTheSpecifiedFlags)
{
    // Guards the loop below, which uses this count to index two arrays of 26 elements.
    ASSERT_EQ(g_nIORegistrations, 26u);
    const int anFlags[] = {2071, 287, 273, 8, 96, 96, 96, 21, 21, 117, 113, 2208, 520,
                           520,  8,   520, 8, 1024, 8, 520, 520, 8, 8, 279, 96, 21};
    const wchar_t* asTags[] = {L"wqdict", L"odbc", L"cached", L"exportcsv", L"XMLImporter", L"xmllinebyline",
                               L"xmlgeneric", L"XLIFFImporter", L"TMXImporter", L"TBXImporter", L"TBXImpIATE",
                               L"csv", L"html", L"rtf", L"xml", L"exportxmlf", L"xml_tree", L"xml_tree_entry",
                               L"xml_tree_file", L"online", L"text", L"hw", L"hw", L"wqclient", L"cedict",
                               L"SRXImporter"};
    for (size_t i = 0; i < g_nIORegistrations; ++i)
    {
        // The message gives the row counted from 1, so a failure at index 11 is reported as row
        // 12, csv.
        EXPECT_EQ(g_aIORegistrations[i].nFlags, anFlags[i]) << i + 1;
        EXPECT_STREQ(g_aIORegistrations[i].sTag, asTags[i]) << i + 1;
        // Fixed GUIDs differ from each other.
        for (size_t j = 0; j < i; ++j)
        {
            if (g_aIORegistrations[i].pGUID && g_aIORegistrations[j].pGUID)
            {
                EXPECT_FALSE(tCmpGUID(*g_aIORegistrations[i].pGUID, *g_aIORegistrations[j].pGUID)) << i + 1 << j + 1;
            }
        }
    }
}

TEST_F(Registrations, TagHwFindsTheHeadwordExporter)
{
    tRegisterIOTypes();
    _tGUID g{};
    // Two rows carry this tag, and the lookup has to return the earlier one. Swapping them in the
    // table would make the tag select the index exporter instead.
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"hw", g));
    EXPECT_STREQ(g_pIORegistry->GetIOName(g), L"Headword list");
}

TEST_F(Registrations, FormattedExportersZeroOneTwo)
{
    tRegisterIOTypes();
    const auto& m = g_FormattedExporterRegistry.GetDescriptors();
    // Stops the test on a wrong count before at() is called with a key that might not exist, which
    // would throw.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m.at(0).m_sName, L"Default formatted exporter");
    EXPECT_EQ(m.at(1).m_sName, L"Terminology multiple-columns exporter");
    EXPECT_EQ(m.at(2).m_sName, L"Terminology termbase exporter");
    tcExportFormatted* p = g_FormattedExporterRegistry.AllocExporter(1);
    EXPECT_NE(dynamic_cast<tcTermExport*>(p), nullptr);
    // An exporter allocated by the registry is handed back to it, not deleted directly.
    g_FormattedExporterRegistry.DelExporter(p);
}

TEST_F(Registrations, NothingRemainsAfterShutDown)
{
    tRegisterIOTypes();
    tUnregisterIOTypes();
    // Back to the earlier count, not to zero: entries registered by others have to survive.
    EXPECT_EQ(g_pIORegistry->GetNumIO(), m_nBefore);
    EXPECT_TRUE(g_FormattedExporterRegistry.GetDescriptors().empty());
    _tGUID g{};
    // As two rows share "hw", this fails if even one of them is left behind.
    EXPECT_FALSE(g_pIORegistry->GetIOTypeFromTag(L"hw", g));
    EXPECT_FALSE(g_pIORegistry->GetIOTypeFromTag(L"xmllinebyline", g));
}

TEST_F(Registrations, UnsetArrowIsTheRightwardsArrow)
{
    tcOptions* pOptions = tGetOptions();
    // The default passed in serves as a marker: getting "\x01" back means that nothing is stored.
    // TermbaseExporterTakesTheArrowAtCreation leaves an arrow in the same option set, so this test
    // is skipped when it runs after that one in one process.
    if (pOptions->GetString(SK_TermDisplay_ReferenceArrowString.m_sPath, SK_TermDisplay_ReferenceArrowString.m_sKey,
                            L"\x01") != L"\x01")
        GTEST_SKIP() << "the option set already holds the arrow";
    tcTermbaseExport* p = dynamic_cast<tcTermbaseExport*>(tCreateTermbaseExporter());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetReferenceArrowString(), L" \u2192 ");
    // The created exporter belongs to the caller.
    delete p;
}

TEST_F(Registrations, TermbaseExporterTakesTheArrowAtCreation)
{
    tcOptions* pOptions = tGetOptions();
    const std::wstring sPath = SK_TermDisplay_ReferenceArrowString.m_sPath;
    const std::wstring sKey = SK_TermDisplay_ReferenceArrowString.m_sKey;
    {
        tcTermbaseExport* p = dynamic_cast<tcTermbaseExport*>(tCreateTermbaseExporter());
        ASSERT_NE(p, nullptr);
        // Asks the options with the same fallback arrow, so the check holds whether or not an
        // arrow is already stored.
        EXPECT_EQ(p->GetReferenceArrowString(), pOptions->GetString(sPath, sKey, L" \u2192 ").ToStdWstring());
        delete p;
    }
    // Stored only after the first exporter is gone. The one created next has to report " => ",
    // which shows that the value is not kept from the earlier creation.
    pOptions->SetProperty(tTYPE_STRING, sPath, sKey, L" => ");
    tcTermbaseExport* p = dynamic_cast<tcTermbaseExport*>(tCreateTermbaseExporter());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetReferenceArrowString(), L" => ");
    delete p;
}
