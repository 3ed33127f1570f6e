// The smaller Tools entries: the cache reset, the Toolbox reader, the
// before/after names and order, the log converter's separators and
// anomalies, the screenshot and the smart-style report.
#include "../../support/vkFrameFixture.h"
#include "../../support/DocTestSupport.h"
#include "vkCaptureStdout.h"

#include "tools/vkToolsUtilities.h"

#include "dbcache/vkCacheFolders.h"
#include "foundation/vkFile.h"
#include "foundation/vkPaths.h"
#include "io/vkIORegistry.h"
#include "io/vkKelvoniFile.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkAppContext.h"
#include "model/vkElement.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "export/vkExportInfo.h"
#include "export/vkStyleModifier.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkHTMLPopup.h"

#include <wx/display.h>
#include "vkDialogKeys.h"
#include "lua/vkLuaAPI.h"
#include "scripting/vkScriptTrust.h"

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Drives the smaller tool entries and judges them by what they leave behind: folders and files on
// disk, returned strings, rows and captured standard output. The entries take their input from
// process-wide state (the options, the current document in g_App, g_sAppPath, g_sAppName), so a
// test sets that state first, calls the tool, and puts back what later tests would trip over.
// Options are written after a tcSettingsScope or a frame is in place. Documents are built in
// memory by the helper structs, and g_App must let go of a document before it is destroyed.
bool tDirExists(const std::string& s)
{
    struct stat st;
    // A missing path and a plain file both give false, so "not a folder" and "gone" look the same
    // to the callers.
    return stat(s.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Gives a test its own settings file in a new temporary folder for as long as the object lives.
// Declare it before the first SetProperty call, so that the options a test writes land in that
// file.
struct tcSettingsScope
{
    tcSettingsScope()
    {
        tCreateSettingsFile(wxString::FromUTF8(qtest::MakeTempDir("utilities") + "/wqTerm.conf"));
        // No one can answer a prompt in a test run, so a tool that asks would otherwise hang it.
        tPromptSetNoUserInteraction(true);
    }
    ~tcSettingsScope() { tDeleteSettingsFile(); }
};
}  // namespace

// Without a user the three cache folders go, the configured one included;
// with a document open nothing is removed.
TEST(ResetCaches, ThreeFoldersAndRefusalWithADocumentOpen)
{
    tcSettingsScope settings;
    const std::string sData = qtest::MakeTempDir("xdgdata");
    // Set before tLocalAppDataFolder() is asked, because the expected paths are built from its
    // answer and the tool must later arrive at the same ones.
    qtest::tcEnvGuard env("XDG_DATA_HOME", sData.c_str());
    const std::string sLocal = wxString(tLocalAppDataFolder()).utf8_str().data();
    const std::string sOther = qtest::MakeTempDir("cachebase");
    // The option names the base folder, not the cache itself: the tool is expected to look for
    // "ODBCCache__" below it.
    tGetOptions()->SetProperty(tTYPE_STRING, L"/ODBC", L"CachePath", wxString::FromUTF8(sOther).wc_str());
    // The order matters: the log is later checked for the removals in this same sequence.
    const std::vector<std::string> asFolders = {sLocal + "/_ODBCCache_", sLocal + "/ODBCCache__",
                                                sOther + "/ODBCCache__"};
    for (const std::string& s : asFolders)
    {
        // A file inside a subfolder makes the removal prove that it is recursive; a plain rmdir
        // would fail on a folder that is not empty.
        ASSERT_TRUE(tEnsureFolderTreeExists(wxString::FromUTF8(s + "/sub").ToStdWstring()));
        qtest::WriteFile(s + "/sub/cache.h5", "x");
    }
    {
        // The block bounds the document's life. The pointer in g_App is cleared before the block
        // ends, so the second run sees no document and nothing points at a destroyed one.
        qdoc::tcTestDoc d(false);
        g_App.AppSetDoc(&d.doc);
        const std::string sLog = qtest::tCaptureStdout([] { Tools_ResetCaches(); });
        g_App.AppSetDoc(nullptr);
        EXPECT_EQ(sLog.find("RESETCACHES: Removing"), std::string::npos) << sLog;
        // With prompts switched off a message would turn up in the output as "MSG:", so this also
        // pins that the refusal is silent.
        EXPECT_EQ(sLog.find("MSG:"), std::string::npos) << sLog;
        for (const std::string& s : asFolders)
            EXPECT_TRUE(tDirExists(s)) << s;
    }
    // The same folders, still in place from the refused run, now have to go, which shows that the
    // open document alone made the difference.
    const std::string sLog = qtest::tCaptureStdout([] { Tools_ResetCaches(); });
    for (const std::string& s : asFolders)
        EXPECT_FALSE(tDirExists(s)) << s;
    tExpectInOrder(sLog,
                   {"RESETCACHES: Removing cache folder: " + sLocal + "/_ODBCCache_/", "RESETCACHES: Folder exists",
                    "RESETCACHES: Removing cache folder: " + sLocal + "/ODBCCache__/",
                    "RESETCACHES: Removing cache folder: " + sOther + "/ODBCCache__/", "RESETCACHES: DONE"});
    tGetOptions()->SetProperty(tTYPE_STRING, L"/ODBC", L"CachePath", L"");
}

TEST(ToolboxReader, RecordsAndFields)
{
    // One input file and the records expected from it. Records are flattened to text so that a
    // mismatch prints readably. The table pins that the first space ends a marker, a tab does not,
    // and a line break inside a value becomes "%n": "\ge A", "B", "C" gives "ge=A%nB%nC".
    struct tsCase
    {
        const char* sName;
        std::string sFile;
        // Per record, "marker=value" joined by "|".
        std::vector<std::string> asRecords;
    } aCases[] = {
        {"header line and two records", "\\_sh v3.0 400 Dictionary\n\\ge one\n\\ps n\n\\ge two\n",
         {"ge=one|ps=n", "ge=two"}},
        {"marker alone, two spaces keep the second", "\\ge\n\\ps  n\n", {"ge=|ps= n"}},
        {"continuation lines", "\\ge A\nB\nC\n\\ps x", {"ge=A%nB%nC|ps=x"}},
        {"empty line inside a record", "\\ge a\n\n\\ps b\n", {"ge=a%n|ps=b"}},
        {"tab in a marker", "\\ge\tword\n", {"ge\tword="}},
        {"last line without a line break continues", "\\ge a\nmore", {"ge=a%nmore"}},
        // Blank lines between records stay out; text before "\ge" belongs
        // to the record before it.
        {"blank lines between records", "\\ge a\ntail\n\n\\ge b\n", {"ge=a%ntail", "ge=b"}},
        {"fields before the first record", "\\ps n\n\\ge a\n", {"ps=n", "ge=a"}},
        {"empty file", "", {}},
        {"UTF-8 with its mark", "\xEF\xBB\xBF\\ge caf\xC3\xA9\n", {"ge=caf\xC3\xA9"}},
    };
    const std::string sDir = qtest::MakeTempDir("toolbox");
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        // Each case overwrites the same file, while the record list is new per case, so no case
        // sees records of the one before.
        const std::string sPath = sDir + "/file.sf";
        qtest::WriteFile(sPath, c.sFile);
        std::vector<tsToolboxRecord> aRecords;
        bool bRead = false;
        // The capture returns the printed text, so the result of Import has to leave the lambda
        // through bRead.
        qtest::tCaptureStdout(
            [&] { bRead = tcToolboxReader::Import(wxString::FromUTF8(sPath).ToStdWstring(), aRecords); });
        ASSERT_TRUE(bRead);
        std::vector<std::string> asGot;
        for (const tsToolboxRecord& r : aRecords)
        {
            std::wstring s;
            // The separator goes in front of each field but the first. Testing for an empty string
            // is enough, since a field adds at least its "=" even when marker and value are empty.
            for (const tsToolboxField& f : r)
                s += (s.empty() ? L"" : L"|") + f.sMarker + L"=" + f.sValue;
            asGot.push_back(wxString(s).utf8_str().data());
        }
        EXPECT_EQ(asGot, c.asRecords);
    }
    std::vector<tsToolboxRecord> aRecords;
    // A file that cannot be read gives false, unlike the empty file in the table, which reads well
    // and gives no records.
    EXPECT_FALSE(tcToolboxReader::Import(L"/nonexistent/file.sf", aRecords));

    // The statistics name each marker with its counts.
    qtest::WriteFile(sDir + "/stats.sf", "\\ge a\n\\ps n\n\\ps\n\\ge b\n\\ps n\n");
    tcToolboxReader::Import(wxString::FromUTF8(sDir + "/stats.sf").ToStdWstring(), aRecords);
    const std::string sLog = qtest::tCaptureStdout([&] { tToolboxReport(aRecords); });
    // Record one holds ps=n and an empty ps, record two holds ps=n. Both records have one filled
    // ps ("[ps => 1] => 2") and one record has one empty ps. Counted together, one record has a
    // single ps and the other has two. Over the whole file that makes 3 instances, 1 empty and 2
    // filled, with the value "n" seen twice.
    tExpectInOrder(sLog, {"logNumEntries : 2", "STATS", "STAT: [ps => 1] => 2", "STAT empties: [ps => 1] => 1",
                          "STAT empty and non-empty: [ps => 1] => 1", "STAT empty and non-empty: [ps => 2] => 1",
                          "STATS-INSTANCES: ps => 3", "STATS-INSTANCES-empty: ps => 1",
                          "STATS-INSTANCES-nonempty: ps => 2", "STATS-KEY: [ge]", "STATS-KEYVALUES: [ps]=>[n]",
                          "STATS-KEYVALUES-COUNTS: [ps]=>[n] 2 occurrences", "STATS done", "DONE!"});
}

// Dictionaries before termbases before database documents, and the output
// names with and without the style-set number.
TEST(BeforeAfter, DocumentOrderAndOutputNames)
{
    tcSettingsScope settings;
    const std::string sTest = qtest::MakeTempDir("beforeafter");
    // The names are chosen so that sorting by path fails the test: that would give a.wqtbase,
    // sub/x.wqdict, z.wqdatabase, while the order by kind puts the dictionary in the subfolder
    // first.
    qtest::WriteFile(sTest + "/z.wqdatabase", "");
    qtest::WriteFile(sTest + "/a.wqtbase", "");
    ASSERT_TRUE(tEnsureFolderTreeExists(wxString::FromUTF8(sTest + "/sub").ToStdWstring()));
    qtest::WriteFile(sTest + "/sub/x.wqdict", "");
    // An extension that is no document kind; the expected size of 3 shows that it is passed over.
    qtest::WriteFile(sTest + "/notes.txt", "");
    const std::wstring sTestW = wxString::FromUTF8(sTest + "/").ToStdWstring();
    const std::vector<std::wstring> a = tBeforeAfterDocuments(sTestW);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], sTestW + L"sub/x.wqdict");
    EXPECT_EQ(a[1], sTestW + L"a.wqtbase");
    EXPECT_EQ(a[2], sTestW + L"z.wqdatabase");

    tGetOptions()->SetProperty(tTYPE_STRING, L"/Tool/BeforeAfter", L"TestFolder", sTestW.c_str());
    const tsBeforeAfterFolders f = tBeforeAfterFolders();
    EXPECT_EQ(f.sTest, sTestW);
    EXPECT_EQ(f.sAfter, sTestW + L"after/");
    EXPECT_EQ(f.sBefore, sTestW + L"before/");
    // The last two arguments are the style set's number and the count of sets. Set 2 of 3 adds
    // "(2)", a single set adds nothing. The path below the test folder is folded into one name, so
    // "sub/x.wqdict" becomes "sub_x.wqdict" and equal names in different subfolders do not
    // collide.
    EXPECT_EQ(tBeforeAfterOutputPath(f, a[0], 2, 3), sTestW + L"after/sub_x.wqdict(2).txt");
    EXPECT_EQ(tBeforeAfterOutputPath(f, a[0], 1, 1), sTestW + L"after/sub_x.wqdict.txt");
    // A document outside the test folder keeps its whole path in the name, with both "/" and ":"
    // turned into "_".
    EXPECT_EQ(tBeforeAfterOutputPath(f, L"/else/where:y.wqdict", 1, 1), sTestW + L"after/_else_where_y.wqdict.txt");
    // The defaults lie under the documents folder.
    tGetOptions()->SetProperty(tTYPE_STRING, L"/Tool/BeforeAfter", L"TestFolder", L"");
    // Where the documents folder lies depends on the machine, so just the fixed part of the
    // default is checked.
    EXPECT_NE(tBeforeAfterFolders().sTest.find(L"BeforeAfterTests/"), std::wstring::npos);
}

TEST(DeveloperRoutines, ConverterSeparatorsAndAnomalyThresholds)
{
    // The separator found first in the line wins: "a,b;c" gives a comma and "a;b,c" a semicolon. A
    // line with neither falls back to the semicolon.
    struct tsSep
    {
        const wchar_t* sLine;
        wchar_t cSep;
    } aSeps[] = {{L"a,b;c", L','}, {L"a;b,c", L';'}, {L"a;b;c", L';'}, {L"a b", L';'}, {L"a,b", L','}};
    for (const tsSep& c : aSeps)
        EXPECT_EQ(tLogLineSeparator(c.sLine), c.cSep) << c.sLine;
    // Forward jumps are no anomaly. Backward ones are tested one minute to either side of each
    // limit: 4 h 59 min gives nothing and 5 h gives MEDIUM, 32 h 59 min still gives MEDIUM and 33
    // h gives LARGE. ERROR1 means that the earlier date could not be read, ERROR2 the later one.
    struct tsJump
    {
        const wchar_t* sPrevious;
        const wchar_t* sCurrent;
        const wchar_t* sResult;
    } aJumps[] = {
        {L"2010-01-01 10:00:00", L"2010-01-01 11:00:00", L""},
        {L"2010-01-01 10:00:00", L"2010-01-01 05:00:00", L"MEDIUM"},
        {L"2010-01-01 10:00:00", L"2010-01-01 05:01:00", L""},
        {L"2010-01-02 10:00:00", L"2010-01-01 01:00:00", L"LARGE"},
        {L"2010-01-02 10:00:00", L"2010-01-01 01:01:00", L"MEDIUM"},
        {L"garbage", L"2010-01-01 05:00:00", L"ERROR1"},
        {L"2010-01-01 10:00:00", L"2010-01-01 0x", L"ERROR2"},
    };
    for (const tsJump& c : aJumps)
        EXPECT_EQ(tLogDateAnomaly(c.sPrevious, c.sCurrent), c.sResult) << c.sPrevious << " / " << c.sCurrent;

    // A whole file: commas in quotes do not split, other column counts are
    // reported, both copies are written.
    const std::string sDir = qtest::MakeTempDir("convert");
    // Seven filler columns put the date in the eighth, the one the converter compares from line to
    // line.
    const std::string sCols = "1,2,3,4,5,6,7,";
    qtest::WriteFile(sDir + "/log.txt", sCols + "2010-01-02 10:00:00,9,10\n" +
                                            "1,\"2,x\",3,4,5,6,7,2010-01-01 01:00:00,9,10\n" + "too,few\n");
    const std::string sLog = qtest::tCaptureStdout(
        [&] { tConvertLogFileToTabDelimited(wxString::FromUTF8(sDir + "/log.txt").ToStdWstring()); });
    EXPECT_NE(sLog.find("Possible LARGE date anomaly[2010-01-02 10:00:00 , 2010-01-01 01:00:00]: Line[2]cols=10"),
              std::string::npos)
        << sLog;
    EXPECT_NE(sLog.find("Line[3]cols=2 : too,few"), std::string::npos) << sLog;
    // Both output names are built from the source's name without its extension, and both files
    // land beside it.
    const std::string sFull = qtest::ReadFile(sDir + "/log_out_tabdelimited_full.txt");
    const std::string sTrimmed = qtest::ReadFile(sDir + "/log_out_tabdelimited_trimmed.txt");
    EXPECT_NE(sFull.find("1\t2,x\t3\t4\t5\t6\t7\t2010-01-01 01:00:00\t9\t10\n"), std::string::npos) << sFull;
    // The trimmed copy leaves out column 4 and whatever follows the date in column 8, while the
    // full copy above keeps all ten columns.
    EXPECT_NE(sTrimmed.find("1\t2\t3\t5\t6\t7\t2010-01-02 10:00:00\n"), std::string::npos) << sTrimmed;

    // The string-to-number comparison: a header and 27 lines.
    const std::string sInts = qtest::tCaptureStdout([] { tTestStringToIntConversions(); });
    EXPECT_NE(sInts.find("[Str],ToLongRet,ToLong,tStringToInt,_wtoi,wcstol"), std::string::npos);
    // Text after the digits makes the first conversion report FALSE. The other columns of this
    // line are left open on purpose by matching its start alone.
    EXPECT_NE(sInts.find("[9 cats],FALSE,"), std::string::npos) << sInts;
    // For a clean number the four conversions have to agree, one "-6" for each column after the
    // TRUE.
    EXPECT_NE(sInts.find("[-6],TRUE,-6,-6,-6,-6"), std::string::npos) << sInts;
}

// Into a folder that does not exist yet: it is made and the picture lands
// there under its dated name.
TEST_F(tcFrameTest, ScreenshotIntoAMissingFolder)
{
    // The screenshot needs a real window to take its picture from.
    OpenFrame();
    const wxString sOldName = g_sAppName;
    // The program name is part of the file name, so it is fixed for this one comparison and put
    // back before the real screenshot is taken.
    g_sAppName = "wqTerm";
    EXPECT_EQ(tScreenshotFileName(2024, 3, 5, 14, 7, 9), L"wqTerm_screenshot_2024-03-05 14h07-09.png");
    g_sAppName = sOldName;
    // Two levels are missing, so making just the last folder would not be enough.
    const std::string sFolder = qtest::MakeTempDir("shots") + "/not/yet";
    const std::wstring sPath = tTakeScreenshotToFolder(wxString::FromUTF8(sFolder).ToStdWstring());
    ASSERT_FALSE(sPath.empty());
    // Position 0 means that the path begins with the requested folder, so the picture did not land
    // in some other place.
    EXPECT_EQ(sPath.find(wxString::FromUTF8(sFolder).ToStdWstring()), 0u);
    wxImage image;
    // Loading it back as PNG shows that the file holds a whole picture and not just a name with
    // the right ending.
    ASSERT_TRUE(image.LoadFile(wxString(sPath), wxBITMAP_TYPE_PNG));
    EXPECT_GT(image.GetWidth(), 100);
    // A file in the way of the folder is reported, not passed over.
    const std::string sBlocked = qtest::MakeTempDir("shots") + "/file";
    // A folder below a plain file cannot be made by any user, root included, so this failure does
    // not depend on the permissions of whoever runs the test.
    qtest::WriteFile(sBlocked, "x");
    std::wstring sNone;
    const std::string sLog = qtest::tCaptureStdout(
        [&] { sNone = tTakeScreenshotToFolder(wxString::FromUTF8(sBlocked + "/sub").ToStdWstring()); });
    EXPECT_TRUE(sNone.empty());
    EXPECT_NE(sLog.find("The screenshot could not be saved"), std::string::npos) << sLog;
}

namespace
{
// A document with one style set and three entries, made current in g_App for the life of the
// object. Three entries are what lets the tests tell one row per type (1) from one row per node
// (3).
struct tcSmartDoc
{
    qdoc::tcTestDoc d{true};
    tcLanguage* pSection = nullptr;
    tcStyles* pSet = nullptr;
    tcSmartDoc()
    {
        // The set is handed to the document below and nothing here deletes it; pSet remains as a
        // plain pointer for the tests to reach its styles.
        pSet = new tcStyles(L"Main");
        pSet->GetOrder()->Init(d.doc.GetDTD());
        tCreateDefaultStyles(&d.doc, pSet);
        d.doc.AddStyleSet(pSet);
        d.doc.SetCurrentStyleSet(0);
        pSection = d.pRoot->AddLanguage(L"English", 0);
        for (const wchar_t* s : {L"one", L"two", L"three"})
            pSection->AddChildLast(d.Entry(s));
        g_App.AppSetDoc(&d.doc);
    }
    ~tcSmartDoc()
    {
        // The destructor body runs before the member d is destroyed, so g_App never holds a
        // pointer to a dead document.
        g_App.AppSetDoc(nullptr);
        tScriptTrustReset();
    }
    // Counts rows by their first two cells, element and attribute name. An empty attribute name
    // picks the row of the element's own style.
    size_t RowsOf(const std::set<tsSmartStyleRow>& a, const wchar_t* sElement, const wchar_t* sAttr)
    {
        size_t n = 0;
        // The comparison yields a bool, which adds 1 for a matching row and 0 otherwise.
        for (const tsSmartStyleRow& r : a)
            n += r.s[0] == sElement && r.s[1] == sAttr;
        return n;
    }
};
}  // namespace

// Uniform styles give one row per styled type, whatever the number of
// nodes; a modifier that reads the node gives one row per result, but only
// when the document's code is trusted; a failing one warns.
TEST(SmartStyleReport, UniformPerNodeAndModifierError)
{
    // Static, so the API is registered once per process even if the test is repeated. The check
    // comes first because the modifiers below call into that API.
    static const bool s_bAPI = tLuaRegisterAPI() == 1;
    ASSERT_TRUE(s_bAPI);
    tcSmartDoc doc;
    tcElement* pEntry = doc.d.doc.GetDTD()->GetElementByID(4);
    tcStyleElement* pStyle = doc.pSet->FindElementStyle(pEntry);
    ASSERT_NE(pStyle, nullptr);
    // The inner and outer marks differ, so cells that were swapped in a row would show.
    pStyle->SetBeforeI(L"[");
    pStyle->SetBeforeO(L"(");
    std::set<tsSmartStyleRow> aRows;
    tSmartStyleReportRec(doc.d.doc.GetDocumentRoot(), aRows, doc.pSet);
    // Three entries, one row: the results are gathered in a set, where equal rows count once.
    ASSERT_EQ(doc.RowsOf(aRows, L"Entry", L""), 1u);
    for (const tsSmartStyleRow& r : aRows)
        if (r.s[0] == L"Entry" && r.s[1].empty())
        {
            EXPECT_EQ(r.s[2], L"[");
            EXPECT_EQ(r.s[3], L"(");
        }
    // Whether the default styles cover this attribute is not this test's concern, so the expected
    // count is taken from the style set itself.
    EXPECT_EQ(doc.RowsOf(aRows, L"Entry", L"LemmaSign"),
              doc.pSet->FindAttributeStyle(pEntry, pEntry->FindAttributeByName(L"LemmaSign")) ? 1u : 0u);
    const std::wstring sHTML = tSmartStyleReportHTML(aRows);
    EXPECT_EQ(sHTML.find(L"<html><body><table border=2px><tr><td>Element</td>"), 0u);
    // The cells run element, attribute, BeforeI, BeforeO; the attribute cell is empty because the
    // row describes the element's own style.
    EXPECT_NE(sHTML.find(L"<td>Entry</td><td></td><td>[</td><td>(</td>"), std::wstring::npos);

    // The modifier replaces the inner mark with a value read from the current node. That value
    // differs among the three entries, so running it must split the single row into three.
    pStyle->SetLuaModifier(L"gCurrentStyle:SetBeforeI(gCurrentNode:GetAttributeDisplayAsStringByIndex(0))");
    // Untrusted code does not run: the row stays the uniform one.
    bool bTrust = false;
    // The answerer stands in for the user's answer. It reads bTrust by reference, so it must not
    // be called after this test's locals are gone.
    tScriptTrustSetAnswerer([&](tcDocument*, const std::wstring&, const std::wstring&) { return bTrust; });
    // The report adds to the set it is given, so rows of the earlier pass would mix with the new
    // ones.
    aRows.clear();
    tSmartStyleReportRec(doc.d.doc.GetDocumentRoot(), aRows, doc.pSet);
    EXPECT_EQ(doc.RowsOf(aRows, L"Entry", L""), 1u);

    bTrust = true;
    tScriptTrustSetAnswerer([&](tcDocument*, const std::wstring&, const std::wstring&) { return bTrust; });
    // Asked separately first, so that a refusal shows up here and is not taken for a fault in
    // counting the rows below.
    ASSERT_TRUE(tStyleModifierMayRun(&doc.d.doc, pStyle, false));
    aRows.clear();
    const std::string sRun =
        qtest::tCaptureStdout([&] { tSmartStyleReportRec(doc.d.doc.GetDocumentRoot(), aRows, doc.pSet); });
    EXPECT_EQ(doc.RowsOf(aRows, L"Entry", L""), 3u) << sRun;
    // The modifier writes to the live style for each node. The report has to put the original mark
    // back, or the last entry's value would stay in the document's styles.
    EXPECT_STREQ(pStyle->GetBeforeI(), L"[");

    // Lua's error() aborts the modifier on purpose. The warning names the element, and the report
    // falls back to the single row of the unmodified style.
    pStyle->SetLuaModifier(L"error('broken')");
    aRows.clear();
    const std::string sLog =
        qtest::tCaptureStdout([&] { tSmartStyleReportRec(doc.d.doc.GetDocumentRoot(), aRows, doc.pSet); });
    EXPECT_NE(sLog.find("[SmartStyle]Entry::"), std::string::npos) << sLog;
    EXPECT_EQ(doc.RowsOf(aRows, L"Entry", L""), 1u);
}

// The menu tool shows its table in the floating HTML popup, titled and
// placed as the tool says, and leaves the export in file mode afterwards.
TEST_F(tcFrameTest, SmartStyleReportInThePopup)
{
    OpenFrame();
    tcSmartDoc doc;
    // The mark looks like an HTML tag, so a table that let it through as markup would be tested
    // with it too.
    doc.pSet->FindElementStyle(doc.d.doc.GetDTD()->GetElementByID(4))->SetBeforeI(L"<b>");
    Tool_GenerateSmartStyleReport();
    // The popup is built and placed through window events, which have to be processed before its
    // state is read.
    qtest::PumpEvents(100);
    ASSERT_NE(g_pHTMLPopup, nullptr);
    EXPECT_EQ(g_pHTMLPopup->GetTitle(), "Smart Style Report");
    // At (1050, 150), moved left only as far as a narrow screen needs.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(g_pHTMLPopup->GetPosition().y, 150);
    // On a screen whose last pixel is x=1279 this gives min(1050, 879) = 879; on one ending at
    // 1919 it stays at 1050.
    EXPECT_EQ(g_pHTMLPopup->GetPosition().x, std::min(1050, area.GetRight() - 400));
    EXPECT_LE(g_pHTMLPopup->GetRect().GetRight(), area.GetRight() + 1);
    // Export information belongs to the document and is shared with later exports, so a preview
    // flag left on would change those as well.
    EXPECT_FALSE(tGetExportInfo(&doc.d.doc).IsPreviewExport());
    ASSERT_NE(g_pHTMLPopupProvider, nullptr);
    // The page's text can be read through a script alone; a provider without scripts is checked
    // for window, title and place and no further.
    if (g_pHTMLPopupProvider->SupportsScripts())
    {
        // The page loads in its own time, so the text is polled for instead of being read once.
        EXPECT_TRUE(qtest::PumpUntil([] {
            return g_pHTMLPopupProvider->RunScriptWithResult("document.body.innerText").find("BeforeI") !=
                   std::string::npos;
        }));
    }
    qtest::Shot("smart-style-report.png");
    // The popup is a global window and would otherwise stay open into the next test.
    tHTMLPopupClose();
}

// The edit entry opens the Monkey.txt of the program's folder, whatever the
// working folder, and nothing when there is none.
TEST(StressTestEntries, EditOpensTheProgramFoldersMonkeyFile)
{
    qtest::tcFakeProgram opener("xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    const wxString sOldPath = g_sAppPath;
    const std::string sApp = qtest::MakeTempDir("appfolder");
    g_sAppPath = wxString::FromUTF8(sApp);
    Tools_EditStressTestConfig();
    // Nothing is expected to happen, so there is no condition to wait for, just a fixed time in
    // which a wrong call could show itself.
    qtest::PumpEvents(200);
    EXPECT_EQ(qtest::ReadFile(opener.Dir() + "/opened.txt"), "");
    qtest::WriteFile(sApp + "/Monkey.txt", "speedpercent=10\n");
    Tools_EditStressTestConfig();
    // The opener runs as a process of its own and may write after the tool has returned.
    EXPECT_TRUE(qtest::PumpUntil([&] { return !qtest::ReadFile(opener.Dir() + "/opened.txt").empty(); }));
    // Comparing the whole content also rules out a second call or an extra argument, since either
    // would add a line.
    EXPECT_EQ(qtest::ReadFile(opener.Dir() + "/opened.txt"), sApp + "/Monkey.txt\n");
    g_sAppPath = sOldPath;
}

namespace
{
// A native document with one entry and the given number of style sets.
void tWriteStyledDocument(const std::string& sPath, int nSets)
{
    qdoc::tcTestDoc d(true);
    for (int i = 0; i < nSets; ++i)
    {
        // Names count from 1, in step with the numbers in the exported file names.
        auto* pSet = new tcStyles((L"Set " + std::to_wstring(i + 1)).c_str());
        pSet->GetOrder()->Init(d.doc.GetDTD());
        tCreateDefaultStyles(&d.doc, pSet);
        d.doc.AddStyleSet(pSet);
    }
    d.doc.SetCurrentStyleSet(0);
    d.pRoot->AddLanguage(L"English", 0)->AddChildLast(d.Entry(L"word"));
    tcKelvoniFile file;
    // The file object works on a document that d owns, so it is detached again before d goes out
    // of scope.
    file.AttachDoc(&d.doc);
    const std::wstring sTarget = wxString::FromUTF8(sPath).ToStdWstring();
    // ASSERT_GE returns from this helper alone, which is why the helper is void; the calling test
    // goes on and fails later on the missing document.
    ASSERT_GE(file.SaveAs(sTarget.c_str(), nullptr), 0);
    file.DetachDoc();
}
}  // namespace

// The whole run under a real frame: each document opened, exported once
// per style set into the 'after' folder and closed again.
TEST_F(tcFrameTest, BeforeAfterRunExportsEachStyleSet)
{
    const std::string sTest = qtest::MakeTempDir("beforeafter-run");
    ASSERT_TRUE(tEnsureFolderTreeExists(wxString::FromUTF8(sTest + "/sub").ToStdWstring()));
    // Two sets give the numbered names "(1)" and "(2)", while the single set of y.wqdict gives a
    // name without a number.
    tWriteStyledDocument(sTest + "/sub/x.wqdict", 2);
    tWriteStyledDocument(sTest + "/y.wqdict", 1);
    CFrameWindow* pFrame = OpenFrame();
    // The registry is shared by the whole process, so the native format is registered just when no
    // earlier test has done it.
    if (!g_pIORegistry->GetIOFlags(g_KelvoniFileGUID))
        tRegisterKelvoniFile(g_pIORegistry, nullptr);
    // Given without a closing slash, unlike in the name test above; the output still has to land
    // in "after/" below it.
    tGetOptions()->SetProperty(tTYPE_STRING, L"/Tool/BeforeAfter", L"TestFolder",
                               wxString::FromUTF8(sTest).wc_str());
    g_App.SetNoUserInteraction(true);
    const std::string sLog = qtest::tCaptureStdout([] { tBeforeAfterTests(); });
    g_App.SetNoUserInteraction(false);
    EXPECT_FALSE(g_App.GetNoUserInteraction());
    EXPECT_EQ(g_App.GetCurrentDoc(), nullptr);
    // Opening and closing documents must reuse the frame and not replace or destroy it.
    ASSERT_EQ(tFrameWindow(), pFrame);
    for (const char* sName : {"sub_x.wqdict(1).txt", "sub_x.wqdict(2).txt", "y.wqdict.txt"})
    {
        const std::string sOut = qtest::ReadFile(sTest + "/after/" + sName);
        EXPECT_NE(sOut.find("word"), std::string::npos) << sName << "\n" << sLog;
    }
    EXPECT_TRUE(tDirExists(sTest + "/before"));
    // The two exports of x.wqdict come before its path in the log, then the one of y.wqdict, so a
    // document is finished before the next one starts.
    tExpectInOrder(sLog, {"(Aft)DoExport", "(Aft)DoExportDone:TIME=", "(Aft)DoExportDone:TIME=", "sub/x.wqdict",
                          "(Aft)DoExportDone:TIME=", "y.wqdict"});
    tGetOptions()->SetProperty(tTYPE_STRING, L"/Tool/BeforeAfter", L"TestFolder", L"");
}
