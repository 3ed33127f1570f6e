// The CSV export: the cells and rows the generator writes (quoting, empty
// cells, UTF-8 without a mark), the file of a fixture section byte for
// byte, an empty section, style texts left out, a file that cannot be
// written, and the cells read back by a standard CSV reading.
#include "exporters/ExporterCSV.h"

#include "foundation/vkPrompt.h"
#include "foundation/vkUtils.h"
#include "io/vkExportOptions.h"
#include "foundation/vkAppContext.h"
#include "model/vkStyle.h"

#include "vkExportFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <algorithm>
#include <string>
#include <vector>

using qtest::tcExportFixture;

namespace
{
using tRow = std::vector<std::wstring>;

std::string tRowsWritten(const std::vector<tRow>& aRows)
{
    wxMemoryOutputStream out;
    CCSVGenerator generator;
    generator.InitGenerator(&out);
    for (const tRow& row : aRows)
    {
        generator.ParagraphBegin(nullptr);
        for (const std::wstring& s : row)
            generator.WriteStr(s.c_str(), 0);
        generator.ParagraphEnd();
    }
    // The exporter's footer hands on what the generator buffered.
    generator.WriteFooter();
    std::string s(out.GetLength(), '\0');
    if (!s.empty())
        out.CopyTo(&s[0], s.size());
    return s;
}

// RFC 4180 reading: quoted cells may hold commas, doubled quotes and line
// breaks; rows end at a line feed outside quotes.
std::vector<tRow> tReadCSV(const std::string& sBytes)
{
    const std::wstring s = tFromUTF8(sBytes);
    std::vector<tRow> aRows;
    tRow row;
    std::wstring sCell;
    bool bQuoted = false;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const wchar_t c = s[i];
        if (bQuoted)
        {
            if (c == L'"' && i + 1 < s.size() && s[i + 1] == L'"')
            {
                sCell += L'"';
                ++i;
            }
            else if (c == L'"')
                bQuoted = false;
            else
                sCell += c;
        }
        else if (c == L'"')
            bQuoted = true;
        else if (c == L',')
        {
            row.push_back(sCell);
            sCell.clear();
        }
        else if (c == L'\n')
        {
            row.push_back(sCell);
            aRows.push_back(row);
            row.clear();
            sCell.clear();
        }
        else
            sCell += c;
    }
    return aRows;
}

// The attached fixture exported with its first section selected.
struct tcCSVRun
{
    explicit tcCSVRun(tcExportFixture& f, int nSection = 0, tcAttribute* pSortBy = nullptr)
    {
        g_App.nSelectedSection = nSection;
        io.AttachDoc(&f.doc);
        SExportOptions options;
        options.bIncludeIncomplete = true;
        options.pAttrSortBy = pSortBy;
        sPath = qtest::MakeTempDir("csv") + "/out.csv";
        nResult = io.ExportDictionary(wxString(sPath).wc_str(), options, nullptr);
        io.DetachDoc();
        g_App.nSelectedSection = -1;
    }
    CExporterCSV io;
    std::string sPath;
    int nResult = 0;
};
}

TEST(CSVGenerator, CellTable)
{
    const struct
    {
        tRow row;
        const char* sLine;
    } aCases[] = {
        {{L"x", L"", L"y"}, "x,,y\n"},
        {{L"a,b"}, "\"a,b\"\n"},
        {{L"say \"hi\" now"}, "\"say \"\"hi\"\" now\"\n"},
        {{L"\""}, "\"\"\"\"\n"},
        {{L"two\nlines", L"z"}, "\"two\nlines\",z\n"},
        {{L"cr\rhere"}, "\"cr\rhere\"\n"},
        // Blanks at either end are the value's: quoted, so that readers
        // that trim unquoted cells keep them.
        {{L" tab\tspace "}, "\" tab\tspace \"\n"},
        {{L"in\tside"}, "in\tside\n"},
        {{L"caf\u00e9", L"\u05e9\u05dc\u05d5\u05dd"}, "caf\xc3\xa9,\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d\n"},
        {{L"%bbold%b"}, "%bbold%b\n"},
        {{L"", L""}, ",\n"},
        {{}, "\n"},
    };
    for (const auto& c : aCases)
    {
        const std::string s = tRowsWritten({c.row});
        EXPECT_EQ(c.sLine, s);
        // Every row reads back as the cells that were written.
        const std::vector<tRow> aBack = tReadCSV(s);
        ASSERT_EQ(1u, aBack.size());
        if (!c.row.empty())
        {
            EXPECT_EQ(c.row, aBack[0]);
        }
    }
    EXPECT_EQ("a\nb,c\n", tRowsWritten({{L"a"}, {L"b", L"c"}}));
}

TEST(CSVExport, TheFixtureSectionByteForByte)
{
    tcExportFixture f;
    tcCSVRun run(f);
    ASSERT_EQ(0, run.nResult);
    EXPECT_EQ(run.sPath, wxString(run.io.GetDatasource()).ToStdString());
    const std::string s = qtest::ReadFile(run.sPath);
    // Lemma, homonym number, part of speech, sense text, reference; the
    // verb is masked by the style set and leaves its row empty.
    EXPECT_EQ("apple,,noun,a round fruit,bank\n"
              "bank,,noun,money\n"
              "\n"
              "cherry,,\n",
              s);
    EXPECT_NE("\xEF\xBB\xBF", s.substr(0, 3));
}

TEST(CSVExport, StyleTextsNeverReachTheFile)
{
    tcExportFixture f;
    for (unsigned u = 0; u < f.pStyles->GetNumStyles(); ++u)
    {
        tcStyle* p = f.pStyles->GetStyle(u);
        p->sBeforeO = L"<<";
        p->sAfterO = L">>";
        p->sBeforeI = L"((";
        p->sAfterI = L"))";
        p->sBeforeG = L"[[";
        p->sAfterG = L"]]";
        p->sBetween = L";;";
    }
    tcCSVRun run(f);
    ASSERT_EQ(0, run.nResult);
    const std::string s = qtest::ReadFile(run.sPath);
    for (const char* sMark : {"<<", ">>", "((", "))", "[[", "]]", ";;"})
        EXPECT_EQ(std::string::npos, s.find(sMark)) << sMark << "\n" << s;
    EXPECT_NE(std::string::npos, s.find("a round fruit"));
}

TEST(CSVExport, EmptyAndMissingSectionsGiveAnEmptyFile)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    tcExportFixture f(o);
    tcCSVRun run(f);
    ASSERT_EQ(0, run.nResult);
    EXPECT_EQ("", qtest::ReadFile(run.sPath));
    tcExportFixture g;
    tcCSVRun none(g, -1);
    ASSERT_EQ(0, none.nResult);
    EXPECT_EQ("", qtest::ReadFile(none.sPath));
}

TEST(CSVExport, AFileThatCannotBeWrittenAnswersMinusOne)
{
    tcExportFixture f;
    CExporterCSV io;
    io.AttachDoc(&f.doc);
    const std::string sPath = qtest::MakeTempDir("csv-fail") + "/no such folder/out.csv";
    EXPECT_EQ(-1, io.ExportDictionary(wxString(sPath).wc_str(), SExportOptions(), nullptr));
    io.DetachDoc();
}

TEST(CSVExport, TheExportOnlyIOGrantsEverythingAndLoadsNothing)
{
    CExporterCSV io;
    tcCheckout status;
    io.GetCheckoutStatus(nullptr, status, true);
    EXPECT_EQ(CHECKOUT_CHECKEDOUTSELF, status.m_nStatus);
    bool bDeleted = true, bLoaded = true, bFailed = true;
    EXPECT_TRUE(io.LoadEntry(nullptr, bDeleted, false));
    EXPECT_FALSE(bDeleted);
    EXPECT_TRUE(io.LoadEntries({}, false, nullptr, bLoaded, bFailed, false));
    EXPECT_FALSE(bLoaded || bFailed);
    int nPercent = 0;
    wchar_t sMessage[8] = {};
    EXPECT_LT(io.LoadDictionary(nPercent, sMessage), 0);
    std::vector<tcEntry*> aNone;
    EXPECT_EQ(-1, io.Save(aNone));
    EXPECT_EQ(-1, io.SaveAs(L"x", nullptr));
    EXPECT_EQ(1, io.OpenDatasource(L"x"));
    EXPECT_EQ(0, io.GetNumCheckouts());
    EXPECT_TRUE(io.RequestDocLock() && io.RequestDocUnlock() && io.CheckDocLock() && io.ReleaseAllCheckouts());
}

TEST(CSVExport, TheSaveDialogOffersDocumentAndSectionName)
{
    tcExportFixture f;
    g_App.AppSetDoc(&f.doc);
    g_App.nSelectedSection = 1;
    tPromptSetNoUserInteraction(false);
    tsPromptFileRequest asked;
    tPromptSetFileAnswerer([&](const tsPromptFileRequest& r, std::vector<std::wstring>& aPaths) {
        asked = r;
        aPaths.push_back(L"/chosen/out.csv");
        return true;
    });
    std::wstring sPath;
    EXPECT_TRUE(tSelectCSVExportFile(sPath));
    EXPECT_EQ(L"/chosen/out.csv", sPath);
    EXPECT_EQ(tePromptFileKind::Save, asked.eKind);
    // The fixture's document has no name; a named one gives its name.
    EXPECT_EQ(L"(Unnamed) - Arabic.csv", asked.sDefaultFile);
    f.pRoot->SetAttributeSByID(1, L"Fruit: 2/3");
    EXPECT_TRUE(tSelectCSVExportFile(sPath));
    EXPECT_EQ(L"Fruit_ 2_3 - Arabic.csv", asked.sDefaultFile);
    EXPECT_NE(std::wstring::npos, asked.sWildcard.find(L"(*.csv)|*.csv|"));
    tPromptSetFileAnswerer([&](const tsPromptFileRequest&, std::vector<std::wstring>&) { return false; });
    sPath = L"kept";
    EXPECT_FALSE(tSelectCSVExportFile(sPath));
    EXPECT_EQ(L"kept", sPath);
    tPromptSetFileAnswerer(nullptr);
    g_App.nSelectedSection = -1;
    g_App.AppSetDoc(nullptr);
}

// Sorted by an attribute that an entry holds twice (two terms of the index
// language), the entry is still one line, at its first value.
TEST(CSVExport, AnEntryWithTwoIndexValuesIsOneLine)
{
    qtest::tsExportFixtureOptions o;
    o.bRoles = true;
    tcExportFixture f(o);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    f.AddSubentry(pApple, L"zeta");
    f.AddSubentry(pApple, L"alpha");
    tcCSVRun run(f, 0, f.pSubHeadword);
    ASSERT_EQ(0, run.nResult);
    const std::string s = qtest::ReadFile(run.sPath);
    size_t nApple = 0;
    for (const auto& row : tReadCSV(s))
        if (std::find(row.begin(), row.end(), L"a round fruit") != row.end())
            ++nApple;
    EXPECT_EQ(1u, nApple) << s;
    EXPECT_NE(std::string::npos, s.find("zeta")) << s;
    EXPECT_NE(std::string::npos, s.find("alpha")) << s;
}
