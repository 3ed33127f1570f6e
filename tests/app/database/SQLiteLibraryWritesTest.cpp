// The rows of a new SQLite file written through SQLite's own library: the
// same file, table by table, as the driver writes, and a failure said with
// its reason and no file left behind.
#include "database/vkODBC.h"
#include "database/vkODBCBulkSQLite.h"

#include "database/vkDbConnection.h"
#include "database/vkDbCursor.h"
#include "foundation/vkProgressDialog.h"
#include "settings/vkConfig.h"
#include "io/vkExportOptions.h"

#include "../../support/vkDbBackends.h"
#include "../../support/vkLogCapture.h"
#include "../../support/vkNativeLoad.h"
#include "../../support/vkSaveFixture.h"
#include "../../support/vkTestProcess.h"
#include "../../support/vkTestSupport.h"

#include <wx/filefn.h>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <map>
#include <sstream>
#include <string>

using namespace qtest;

namespace
{
// The route for the test's scope; the library afterwards.
struct tsRoute
{
    explicit tsRoute(bool bLibrary) { tODBCSetSQLiteLibraryWrites(bLibrary); }
    ~tsRoute() { tODBCSetSQLiteLibraryWrites(true); }
};

const char* const g_sLibraryLine = "through the SQLite library";

// The shell's dump of the file, its lines grouped by the table they fill
// (CREATE and INSERT lines), with the one stamp of the export (the info
// row's) written as <stamp>.
std::map<std::string, std::vector<std::string>> tDumpByTable(const std::string& sFile)
{
    std::map<std::string, std::vector<std::string>> m;
    std::string sDump;
    if (RunProgram({"/usr/bin/sqlite3", sFile, ".dump"}, "", &sDump) != 0)
        return m;
    std::string sStamp;
    const size_t nInfo = sDump.find("INSERT INTO wq_info VALUES('");
    if (nInfo != std::string::npos)
        sStamp = sDump.substr(nInfo + 28, 23);
    std::istringstream in(sDump);
    std::string sLine;
    while (std::getline(in, sLine))
    {
        for (size_t n; !sStamp.empty() && (n = sLine.find(sStamp)) != std::string::npos;)
            sLine.replace(n, sStamp.size(), "<stamp>");
        std::string sTable = "(other)";
        for (const char* s : {"INSERT INTO ", "CREATE TABLE ", "CREATE INDEX ", "ANALYZE "})
            if (sLine.rfind(s, 0) == 0)
            {
                std::string t = sLine.substr(strlen(s));
                if (std::string(s) == "CREATE INDEX ")
                    t = t.substr(t.find(" ON ") + 4);
                sTable = t.substr(0, t.find_first_of(" ("));
            }
        m[sTable].push_back(sLine);
    }
    return m;
}

// Exports the document into a new file under the prefix wq_; the result
// and the log.
int tExport(tcDocument& doc, const std::string& sFile, std::string& sLog, std::string* pErrors = nullptr,
            tcProgress* pProgress = nullptr)
{
    int n = -2;
    sLog = tCaptureLog([&] {
        tcODBC s;
        s.SetDoc(&doc);
        s.m_sInitialAdminPassword = L"first-admin";
        const std::wstring sSource = tcOdbcTestConfig::SQLite(sFile) + L"|wq_";
        n = s.ExportDictionary(sSource.c_str(), SExportOptions(), pProgress);
        if (pErrors)
            for (const std::wstring& e : s.GetSaveErrors())
                *pErrors += Narrow(e) + "\n";
        s.DetachDoc();
    });
    return n;
}

// A small file system of its own, unmounted at the end; empty when none can
// be mounted here.
struct tsMount
{
    explicit tsMount(const std::string& sOptions)
    {
        const std::string sDir = MakeTempDir("mount");
        if (std::system(("mount -t tmpfs -o " + sOptions + " tmpfs '" + sDir + "' 2>/dev/null").c_str()) == 0)
            sMount = sDir;
    }
    ~tsMount()
    {
        if (!sMount.empty())
            std::system(("umount -l '" + sMount + "'").c_str());
    }
    std::string sMount;
};

// A termbase with a few thousand entries and texts: rows of several
// megabytes.
void tAddEntries(qsave::tcSaveTermbase& tb, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const std::wstring s = L"filler " + std::to_wstring(i) + std::wstring(200, L'x');
        tcEntry* e = tb.AddEntry(tb.pEnglish, s.c_str(), L"Draft", L"");
        e->SetAttributeSByID(qsave::A_NOTE, s.c_str());
    }
}
}

TEST(SQLiteLibraryWrites, BothRoutesWriteTheSameFileTableByTable)
{
    // Registers the test's drivers.
    tsDbConnectInfo info;
    std::string sWhy;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, &sWhy)) << sWhy;
    const std::string sDir = MakeTempDir("sqlite-routes");
    tcDocument sample;
    const std::string sSample = std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict";
    sample.CreateDoc(L"");
    ASSERT_TRUE(LoadNativeFile(sample, sSample)) << sSample;
    qsave::tcSaveTermbase generated;
    // Texts of every UTF-8 length, pairs of UTF-16 units among them, and
    // more rows than one batch holds.
    for (const wchar_t* s : {L"Stra\u00dfe", L"\u20acuro \u65e5\u672c\u8a9e", L"clef \U0001D11E end", L"\U0001F600"})
    {
        tcEntry* e = generated.AddEntry(generated.pEnglish, s, L"Draft", L"");
        e->SetAttributeSByID(qsave::A_NOTE, (std::wstring(s) + L" \u00e9").c_str());
    }
    tAddEntries(generated, 300);
    tcNoUserInteraction noUser;
    for (auto [pDoc, sName] : {std::pair<tcDocument*, std::string>{&sample, "sample"}, {&generated.doc, "generated"}})
    {
        SCOPED_TRACE(sName);
        std::map<std::string, std::vector<std::string>> aDumps[2];
        for (int nRoute = 0; nRoute < 2; ++nRoute)
        {
            tsRoute route(nRoute == 0);
            const std::string sFile = sDir + "/" + sName + std::to_string(nRoute) + ".sqlite";
            std::string sLog, sErrors;
            ASSERT_EQ(tExport(*pDoc, sFile, sLog, &sErrors), 1) << sErrors;
            EXPECT_EQ(sLog.find(g_sLibraryLine) != std::string::npos, nRoute == 0) << sLog.substr(0, 3000);
            aDumps[nRoute] = tDumpByTable(sFile);
        }
        std::string sTables;
        for (const auto& [sTable, aLines] : aDumps[0])
            sTables += sTable + " (" + std::to_string(aLines.size()) + ") " + aLines[0].substr(0, 80) + "\n";
        ASSERT_GT(aDumps[0]["wq_tree"].size(), 10u) << sTables;
        ASSERT_GT(aDumps[0]["wq_entries"].size(), 3u);
        EXPECT_EQ(aDumps[0]["wq_info"].size(), 2u) << "the table and its one row";
        for (const auto& [sTable, aLines] : aDumps[1])
            EXPECT_EQ(aDumps[0][sTable], aLines) << sTable;
        EXPECT_EQ(aDumps[0].size(), aDumps[1].size());
    }
    sample.DeleteDoc();
}

// Each failure of the library route ends the export with its reason in the
// save errors, and the file it began is gone.
TEST(SQLiteLibraryWrites, AFailureIsSaidAndTheNewFileRemoved)
{
    // Registers the test's drivers.
    tsDbConnectInfo info;
    std::string sWhy;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, &sWhy)) << sWhy;
    tcNoUserInteraction noUser;
    // The program's own lock wait, short for the test.
    if (!g_pConfig)
        tCreateSettingsFile(wxString::FromUTF8(MakeTempDir("conf") + "/wqTerm.conf"));
    ASSERT_NE(g_pConfig, nullptr);
    g_pConfig->Write(L"/Database/BusyTimeoutMs", 300L);
    struct tsRestore
    {
        ~tsRestore() { g_pConfig->DeleteEntry(L"/Database/BusyTimeoutMs"); }
    } restore;

    // A reader holds the file while the rows go in, as another program
    // would: the commit cannot have it within the busy timeout.
    {
        struct tcReader : tcProgress
        {
            std::wstring sConnection;
            std::unique_ptr<tcDbConnection> pReader;
            bool Update(unsigned, const std::wstring& sMessage) override
            {
                if (!pReader && sMessage.rfind(L"Writing data [", 0) == 0)
                {
                    tsDbConnectInfo info;
                    info.sConnectionString = sConnection;
                    pReader = tDbGetConnection(info, nullptr);
                    // An open read holds the file's shared lock.
                    if (pReader)
                        pReader->ExecSql(L"SELECT name FROM sqlite_master");
                }
                return true;
            }
        } reader;
        qsave::tcSaveTermbase tb;
        const std::string sFile = MakeTempDir("sqlite-held") + "/held.sqlite";
        reader.sConnection = tcOdbcTestConfig::SQLite(sFile);
        std::string sLog, sErrors;
        EXPECT_EQ(tExport(tb.doc, sFile, sLog, &sErrors, &reader), -1);
        ASSERT_NE(reader.pReader, nullptr);
        EXPECT_NE(sErrors.find("held by another program"), std::string::npos) << sErrors;
        reader.pReader.reset();
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(sFile)));
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(sFile + "-journal")));
    }
    // The disk fills while the rows go in.
    {
        tsMount disk("size=1m");
        if (disk.sMount.empty())
            GTEST_SKIP() << "a small file system cannot be mounted here (mount needs the right to)";
        qsave::tcSaveTermbase tb;
        tAddEntries(tb, 4000);
        const std::string sFile = disk.sMount + "/full.sqlite";
        std::string sLog, sErrors;
        EXPECT_EQ(tExport(tb.doc, sFile, sLog, &sErrors), -1);
        EXPECT_NE(sLog.find(g_sLibraryLine), std::string::npos) << "the rows began: " << sLog.substr(0, 3000);
        EXPECT_NE(sErrors.find("the disk of the database is full"), std::string::npos) << sErrors;
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(sFile)));
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(sFile + "-journal")));
    }
    // A folder nothing may be written into.
    {
        tsMount folder("ro,size=1m");
        ASSERT_FALSE(folder.sMount.empty()) << "a file system mounted a moment ago";
        qsave::tcSaveTermbase tb;
        const std::string sFile = folder.sMount + "/unwritable.sqlite";
        std::string sLog, sErrors;
        EXPECT_EQ(tExport(tb.doc, sFile, sLog, &sErrors), -1);
        EXPECT_FALSE(sErrors.empty() && sLog.find("rror") == std::string::npos) << "the failure is said";
        EXPECT_FALSE(wxFileExists(wxString::FromUTF8(sFile)));
    }
}

namespace
{
// What the shell prints for the statements given, one line per row.
std::string tShell(const std::string& sFile, const std::string& sStatements)
{
    std::string sOut;
    RunProgram({"/usr/bin/sqlite3", sFile, sStatements}, "", &sOut);
    return sOut;
}

// An integer column of a batch of rows.
tsDbRowValues tInts(const std::vector<int32_t>& a)
{
    tsDbRowValues v;
    v.nType = DB_COL_INTEGER;
    v.pInts = a.data();
    return v;
}
}

// A new file is laid out for its reads: large pages, the rows of a table
// keyed by its row number in key order whatever order the document gave
// them (its leaves follow one another in the file), and the query planner's
// statistics of every index, counted over the whole table.
TEST(SQLiteLibraryWrites, ANewFileHasLargePagesItsKeyedRowsInKeyOrderAndStatisticsOfEveryIndex)
{
    tsDbConnectInfo info;
    std::string sWhy;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, &sWhy)) << sWhy;
    tcNoUserInteraction noUser;
    qsave::tcSaveTermbase tb;
    // Listed by name, "filler 10" before "filler 2": not in the order of
    // their IDs.
    tAddEntries(tb, 2000);
    const std::string sFile = MakeTempDir("sqlite-layout") + "/layout.sqlite";
    std::string sLog, sErrors;
    ASSERT_EQ(tExport(tb.doc, sFile, sLog, &sErrors), 1) << sErrors;
    EXPECT_EQ(tShell(sFile, "PRAGMA page_size;"), "16384\n");
    EXPECT_EQ(tShell(sFile, "PRAGMA integrity_check;"), "ok\n");
    const std::string sLeaves =
        tShell(sFile, "SELECT pageno FROM dbstat WHERE name = 'wq_entries' AND pagetype = 'leaf' ORDER BY path;");
    std::istringstream in(sLeaves);
    std::vector<long> aPages;
    for (long n; in >> n;)
        aPages.push_back(n);
    ASSERT_GT(aPages.size(), 10u) << sLeaves;
    size_t nBackwards = 0;
    for (size_t i = 1; i < aPages.size(); ++i)
        nBackwards += aPages[i] < aPages[i - 1];
    EXPECT_EQ(nBackwards, 0u) << sLeaves;

    for (const std::string sT : {"wq_entries", "wq_tree"})
    {
        SCOPED_TRACE(sT);
        const long nRows = std::stol(tShell(sFile, "SELECT count(*) FROM " + sT + ";"));
        const long nIndexes =
            std::stol(tShell(sFile, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + sT +
                                        "' AND name NOT LIKE 'sqlite_autoindex%';"));
        const std::string sStats =
            tShell(sFile, "SELECT idx, stat FROM sqlite_stat1 WHERE tbl = '" + sT + "' AND idx IS NOT NULL;");
        std::istringstream stats(sStats);
        long nStats = 0;
        for (std::string sLine; std::getline(stats, sLine); ++nStats)
            EXPECT_EQ(std::stol(sLine.substr(sLine.find('|') + 1)), nRows) << sLine;
        EXPECT_GT(nIndexes, 1);
        EXPECT_EQ(nStats, nIndexes) << sStats;
    }
}

// The rows held back for key order are in the table for the next
// statement, and a repeated key among them fails the writes with its reason.
TEST(SQLiteLibraryWrites, HeldRowsAreThereForTheNextStatementAndARepeatedKeyFails)
{
    const std::string sDir = MakeTempDir("sqlite-held-rows");
    const std::string sTables = "CREATE TABLE k (node_id INTEGER NOT NULL, n INTEGER, PRIMARY KEY (node_id));"
                                "CREATE TABLE c (n INTEGER); CREATE TABLE plain (a INTEGER, b INTEGER);";
    const std::string sKeyed = "INSERT INTO k (node_id,n) VALUES (?,?)";
    const std::string sPlain = "INSERT INTO plain (a,b) VALUES (?,?)";
    struct tsCase
    {
        std::vector<int32_t> aKeys;
        bool bFinished;
        const char* sTable;
    };
    for (const tsCase& c : {tsCase{{5, 1, 4, 2, 3}, true, "1|10\n2|20\n3|30\n4|40\n5|50\n"},
                            tsCase{{2, 1, 2}, false, ""}})
    {
        SCOPED_TRACE(c.aKeys.size());
        const std::string sFile = sDir + "/held" + std::to_string(c.aKeys.size()) + ".sqlite";
        tShell(sFile, sTables);
        auto pWriter = std::make_unique<tcSQLiteDirectWriter>();
        tcSQLiteDirectWriter& w = *pWriter;
        ASSERT_TRUE(w.Open(std::wstring(sFile.begin(), sFile.end()), L"c", 1000)) << Narrow(w.LastError());
        std::vector<int32_t> aValues;
        for (int32_t n : c.aKeys)
            aValues.push_back(n * 10);
        // Two batches, as the connection sends them; a table without key
        // between them.
        const size_t nFirst = 2;
        const std::vector<int32_t> aKeys1(c.aKeys.begin(), c.aKeys.begin() + nFirst);
        const std::vector<int32_t> aKeys2(c.aKeys.begin() + nFirst, c.aKeys.end());
        const std::vector<int32_t> aValues1(aValues.begin(), aValues.begin() + nFirst);
        const std::vector<int32_t> aValues2(aValues.begin() + nFirst, aValues.end());
        ASSERT_TRUE(w.InsertRows(sKeyed, {tInts(aKeys1), tInts(aValues1)}, nFirst, false));
        ASSERT_TRUE(w.InsertRows(sPlain, {tInts(aKeys1), tInts(aValues1)}, nFirst, false));
        ASSERT_TRUE(w.InsertRows(sKeyed, {tInts(aKeys2), tInts(aValues2)}, aKeys2.size(), false));
        const bool bCounted = w.Exec(L"INSERT INTO c SELECT count(*) FROM k", {});
        EXPECT_EQ(bCounted, c.bFinished);
        EXPECT_EQ(w.Finish(), c.bFinished);
        EXPECT_EQ(w.Failed(), !c.bFinished);
        const std::string sError = Narrow(w.LastError());
        // Whatever was not committed goes with the writer.
        pWriter.reset();
        EXPECT_EQ(tShell(sFile, "SELECT * FROM k;"), c.sTable);
        if (c.bFinished)
        {
            EXPECT_EQ(tShell(sFile, "SELECT * FROM c;"), "5\n") << "the held rows were in for the count";
            EXPECT_EQ(tShell(sFile, "SELECT * FROM plain;"), "5|50\n1|10\n");
        }
        else
        {
            EXPECT_NE(sError.find("UNIQUE constraint failed"), std::string::npos) << sError;
            EXPECT_EQ(tShell(sFile, "SELECT count(*) FROM plain;"), "0\n") << "nothing was committed";
        }
    }
}
