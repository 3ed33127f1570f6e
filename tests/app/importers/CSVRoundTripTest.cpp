// The program's own CSV export read back by its own CSV import: quoted line
// breaks and doubled quotes split into the same records, text cells taken
// as text, blanks kept, and a second import of the same file updating the
// entries it made instead of adding them again.
#include "importers/DlgImportCSV.h"
#include "importers/ImportCSV.h"

#include "exporters/ExporterCSV.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "model/vkDTD.h"
#include "model/vkDefaultSchemas.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

#include "vkCaptureStdout.h"
#include "vkEnglishCatalogue.h"
#include "vkExportFixture.h"
#include "vkTestProcess.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The hard values of a field, and what the export writes for each: the
// value as the field shows it (references expanded).
struct tsHardValue
{
    const wchar_t* sValue;
    const wchar_t* sShown;
};

const tsHardValue kHardValues[] = {
    {L"R&D", L"R&D"},
    {L"a < b > c", L"a < b > c"},
    {L"&amp;", L"&amp;"},
    {L"caf&#233;", L"caf\u00E9"},
    {L"&#x1F600;", L"\U0001F600"},
    {L"x &ndash; y", L"x \u2013 y"},
    {L"]]>", L"]]>"},
    {L"<b>bold</b>", L"<b>bold</b>"},
    {L"\"quoted\", 'too'", L"\"quoted\", 'too'"},
    {L"tab\there", L"tab\there"},
    {L"two\nlines", L"two\nlines"},
    {L"cr\r\nlf", L"cr\r\nlf"},
    {L"  leading", L"  leading"},
    {L"trailing  ", L"trailing  "},
    {L"double  blank", L"double  blank"},
    {L"\tboth\t", L"\tboth\t"},
    {L"ctrl\u0001x", L"ctrl\u0001x"},
    {L"emoji \U0001F600 \U0001F44D\U0001F3FD", L"emoji \U0001F600 \U0001F44D\U0001F3FD"},
    {L"e\u0301 a\u0308", L"e\u0301 a\u0308"},
    {L"\u05E9\u05DC\u05D5\u05DD \u0639\u0631\u0628\u064A", L"\u05E9\u05DC\u05D5\u05DD \u0639\u0631\u0628\u064A"},
    {L"line\u2028sep", L"line\u2028sep"},
    {L"", L""},
};

std::string tCSVExport(tcDocument& doc, const std::string& sPath)
{
    g_App.nSelectedSection = 0;
    CExporterCSV io;
    io.AttachDoc(&doc);
    SExportOptions options;
    options.bIncludeIncomplete = true;
    EXPECT_EQ(0, io.ExportDictionary(tFromUTF8(sPath).c_str(), options, nullptr));
    io.DetachDoc();
    g_App.nSelectedSection = -1;
    return qtest::ReadFile(sPath);
}


// The rows Python's csv module reads from the file, one cell a line, rows
// ended by a line "<row>"; cells written with their escapes.
std::vector<std::vector<std::wstring>> tPythonCSV(const std::string& sPath)
{
    const char* sScript = "import csv,sys\n"
                          "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                          "    for row in csv.reader(f):\n"
                          "        for c in row: print(c.encode('unicode_escape').decode('ascii'))\n"
                          "        print('<row>')\n";
    std::string sOut;
    EXPECT_EQ(0, qtest::RunProgram({"/usr/bin/python3", "-c", sScript, sPath}, std::string(), &sOut)) << sOut;
    std::vector<std::vector<std::wstring>> aRows(1);
    size_t nFrom = 0;
    for (size_t n = sOut.find('\n'); n != std::string::npos; nFrom = n + 1, n = sOut.find('\n', nFrom))
    {
        const std::string sLine = sOut.substr(nFrom, n - nFrom);
        if (sLine == "<row>")
            aRows.emplace_back();
        else
            aRows.back().push_back(tFromUTF8(sLine));
    }
    aRows.pop_back();
    return aRows;
}

// A value as Python's unicode_escape writes it.
std::wstring tEscaped(const std::wstring& s)
{
    std::wstring r;
    for (wchar_t c : s)
    {
        wchar_t a[16];
        if (c == L'\\')
            r += L"\\\\";
        else if (c == L'\t')
            r += L"\\t";
        else if (c == L'\n')
            r += L"\\n";
        else if (c == L'\r')
            r += L"\\r";
        else if (c < 0x20 || (c >= 0x7F && c < 0x100))
        {
            std::swprintf(a, 16, L"\\x%02x", static_cast<unsigned>(c));
            r += a;
        }
        else if (c >= 0x100 && c < 0x10000)
        {
            std::swprintf(a, 16, L"\\u%04x", static_cast<unsigned>(c));
            r += a;
        }
        else if (c >= 0x10000)
        {
            std::swprintf(a, 16, L"\\U%08x", static_cast<unsigned>(c));
            r += a;
        }
        else
            r += c;
    }
    return r;
}

// What the field shows: where "amp" is the schema's, "&amp;" is "&".
std::wstring tShown(const tsHardValue& v, bool bAmpersandEntity)
{
    return bAmpersandEntity && std::wstring(v.sValue) == L"&amp;" ? L"&" : v.sShown;
}

// The headword and the three cells of the values, of every row.
std::vector<std::vector<std::wstring>> tValueCells(const std::vector<std::vector<std::wstring>>& aRows)
{
    std::vector<std::vector<std::wstring>> a;
    for (const auto& row : aRows)
    {
        a.emplace_back();
        for (size_t c : {0u, 3u, 4u, 5u})
            a.back().push_back(c < row.size() ? row[c] : L"(none)");
    }
    return a;
}

// The section's entries with their note, sense text and definition, as the
// fields show them.
struct tsCSVRoundTrip : ::testing::Test
{
    void SetUp() override
    {
        qtest::LoadEnglishCatalogueOnce();
        sDir = qtest::MakeTempDir("csvroundtrip");
    }
    void TearDown() override
    {
        tPromptSetAnswerer(nullptr);
        g_App.nSelectedSection = -1;
    }
    // Imports the file into the fixture's first section with the export's
    // columns assigned; the messages shown.
    std::vector<std::wstring> Import(qtest::tcExportFixture& t, const std::string& sPath, bool bAlwaysCreate)
    {
        tsCSVImportSettings settings;
        settings.bSplitColumns = true;
        settings.bAlwaysCreateEntries = bAlwaysCreate;
        settings.bMarkIncomplete = false;
        for (const wchar_t* s : {L"Entry::LemmaSign", L"Entry::HomonymNumber", L"Entry::POS", L"Entry::Sense::{Text}",
                                 L"Entry::Sense::Definition", L"Entry::Note"})
            settings.aColumns.push_back(tsCSVColumn{s, 0});
        tsCSVFormat format;
        std::vector<std::wstring> aTold;
        tPromptSetAnswerer([&](const std::wstring& sText, const std::wstring&, long, int) {
            aTold.push_back(sText);
            return wxYES;
        });
        CImporterCSV imp;
        imp.OpenDatasource(tFromUTF8(sPath).c_str());
        imp.AttachDoc(&t.doc);
        g_App.nSelectedSection = 0;
        qtest::tCaptureStdout([&] { EXPECT_EQ(0, imp.ImportWithSettings(settings, format)); });
        imp.DetachDoc();
        tPromptSetAnswerer(nullptr);
        return aTold;
    }
    std::string sDir;
};
}

TEST_F(tsCSVRoundTrip, TheExportReadBackGivesTheSameEntriesAndASecondImportUpdatesThem)
{
    for (const bool bAmpersandEntity : {false, true})
    {
        SCOPED_TRACE(bAmpersandEntity ? "with the predefined entities" : "without entities of its own");
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        qtest::tcExportFixture t(o);
        const qtest::tsSearchFixtureParts parts = qtest::tAddSearchFixtureParts(t);
        if (bAmpersandEntity)
            CreateXMLPredefinedEntities(&t.doc);
        t.doc.GetDTD()->AddEntity(L"ndash", L"\u2013");
        int n = 0;
        for (const tsHardValue& v : kHardValues)
        {
            wchar_t sHeadword[16];
            std::swprintf(sHeadword, 16, L"term%02d", ++n);
            tcEntry* p = t.AddEntry(t.pSection1, sHeadword);
            p->SetAttributeS(parts.pNote, v.sValue);
            tcNode* pSense = t.AddSense(p, v.sValue);
            pSense->SetAttributeS(parts.pDefinition, v.sValue);
        }
        const std::string sFile = sDir + "/export.csv";
        const std::string sExported = tCSVExport(t.doc, sFile);

        // Python's reading: one record per entry, the values as shown.
        const auto aRows = tPythonCSV(sFile);
        ASSERT_EQ(std::size(kHardValues), aRows.size()) << sExported;
        for (size_t i = 0; i < aRows.size(); ++i)
        {
            SCOPED_TRACE(tToUTF8(tEscaped(kHardValues[i].sValue)));
            ASSERT_GE(aRows[i].size(), 6u);
            for (size_t c : {3u, 4u, 5u})
                EXPECT_EQ(tEscaped(tShown(kHardValues[i], bAmpersandEntity)), aRows[i][c]) << c;
        }

        // Read back into the emptied section: the same entries, and the
        // same export.
        while (t.pSection1->GetNumEntries() > 0)
        {
            // An entry goes onto the document's deleted list, freed with it.
            t.doc.DeleteTreeFromDoc(t.pSection1->GetEntry(0));
        }
        std::vector<std::wstring> aTold = Import(t, sFile, false);
        ASSERT_FALSE(aTold.empty());
        const std::wstring sLines = std::to_wstring(std::size(kHardValues));
        EXPECT_EQ(sLines + L" entries imported or updated from " + sLines + L" lines. " + sLines + L" new, 0 updated.",
                  aTold.back());
        ASSERT_EQ(static_cast<int>(std::size(kHardValues)), t.pSection1->GetNumEntries());
        n = 0;
        for (const tsHardValue& v : kHardValues)
        {
            SCOPED_TRACE(tToUTF8(tEscaped(v.sValue)));
            wchar_t sHeadword[16];
            std::swprintf(sHeadword, 16, L"term%02d", ++n);
            tcEntry* p = t.Find(t.pSection1, sHeadword);
            ASSERT_TRUE(p);
            // A typed reference comes back as its character; everything else
            // as it was.
            const std::wstring sShown = tShown(v, bAmpersandEntity);
            const bool bReference = std::wstring(v.sValue) != sShown;
            const std::wstring sExpected = bReference ? sShown : v.sValue;
            EXPECT_EQ(sExpected, p->GetAttributeDisplayAsString(parts.pNote, L","));
            tcNode* pSense = p->GetNthChildOfElementType(t.pSenseElement->GetID(), 0);
            if (!*v.sValue)
                continue;
            ASSERT_TRUE(pSense);
            EXPECT_EQ(sExpected, pSense->GetAttributeDisplayAsString(parts.pDefinition, L","));
            ASSERT_EQ(1u, pSense->GetNumChildren());
            ASSERT_TRUE(tIsTextNode(pSense->GetChild(0)));
            EXPECT_EQ(sExpected, static_cast<tcText*>(pSense->GetChild(0))->GetTextStr());
        }
        // The import stamps the entries it changed: the values' cells are
        // the same.
        tCSVExport(t.doc, sDir + "/again.csv");
        EXPECT_EQ(tValueCells(aRows), tValueCells(tPythonCSV(sDir + "/again.csv")));

        // The same file again, new entries not forced: each line updates the
        // entry of its headword, and the message says so.
        aTold = Import(t, sFile, false);
        ASSERT_FALSE(aTold.empty());
        EXPECT_EQ(sLines + L" entries imported or updated from " + sLines + L" lines. 0 new, " + sLines + L" updated.",
                  aTold.back());
        EXPECT_EQ(static_cast<int>(std::size(kHardValues)), t.pSection1->GetNumEntries());
        tCSVExport(t.doc, sDir + "/third.csv");
        EXPECT_EQ(tValueCells(aRows), tValueCells(tPythonCSV(sDir + "/third.csv")));
    }
}

TEST_F(tsCSVRoundTrip, AQuotedCellHoldsItsLineBreaksAndBlanksAndALoneQuoteDoesNotJoinLines)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    qtest::tcExportFixture t(o);
    const qtest::tsSearchFixtureParts parts = qtest::tAddSearchFixtureParts(t);
    const std::string sFile = sDir + "/hand.csv";
    qtest::WriteFile(sFile, "term005,,,x,\"Quoted, with a comma\nand a line break\",\r\n"
                            "term006,,,y, unquoted blanks ,\"  kept  \"\r\n"
                            "term007,,,x,\"cr\r\nlf\",12\" ruler\n"
                            "term008,,,z,\"\"\"a\"\"\",\"\"\n"
                            "term009,,,z,\"\u00E9t\u00E9 \U0001F44D\U0001F3FD\",\n");
    const std::vector<std::wstring> aTold = Import(t, sFile, false);
    ASSERT_GE(aTold.size(), 2u);
    EXPECT_EQ(L"5 lines will be imported into the section 'English'. Continue?", aTold[aTold.size() - 2]);
    ASSERT_EQ(5, t.pSection1->GetNumEntries());
    auto definition = [&](const wchar_t* s) {
        tcEntry* p = t.Find(t.pSection1, s);
        tcNode* pSense = p ? p->GetNthChildOfElementType(t.pSenseElement->GetID(), 0) : nullptr;
        return pSense ? pSense->GetAttributeDisplayAsString(parts.pDefinition, L",") : std::wstring(L"(none)");
    };
    auto note = [&](const wchar_t* s) {
        tcEntry* p = t.Find(t.pSection1, s);
        return p ? p->GetAttributeDisplayAsString(parts.pNote, L",") : std::wstring(L"(none)");
    };
    EXPECT_EQ(L"Quoted, with a comma\nand a line break", definition(L"term005"));
    EXPECT_EQ(L"unquoted blanks", definition(L"term006"));
    EXPECT_EQ(L"  kept  ", note(L"term006"));
    EXPECT_EQ(L"cr\r\nlf", definition(L"term007"));
    EXPECT_EQ(L"12\" ruler", note(L"term007"));
    EXPECT_EQ(L"\"a\"", definition(L"term008"));
    EXPECT_EQ(L"", note(L"term008"));
    // A file without a mark whose bytes are UTF-8, as the export writes it.
    EXPECT_EQ(L"\u00E9t\u00E9 \U0001F44D\U0001F3FD", definition(L"term009"));
}
