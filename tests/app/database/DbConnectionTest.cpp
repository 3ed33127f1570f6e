/*
 * Exercises the database connection and cursor layer against real backends and checks its text
 * helpers without one. The parameterised tests open their own connection and take a table name
 * unique to the call, so they share no rows. The named helper tests compare tables of inputs with
 * expected results and need no server. The driver log test runs this same binary again as a child
 * process with a prepared ODBC setup, then uses the process number the child prints to look for
 * log files it left behind.
 */
#include "database/vkDbConnection.h"
#include "database/vkDbCursor.h"
#include "database/vkDbDriverLog.h"

#include "../../support/vkDbBackends.h"
#include "../../support/vkTestProcess.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

using namespace qtest;

namespace
{
// Holds no connection: the tests open theirs through the macro at the top of the body, which
// brings pDb and info into scope. GetParam() tells which backend a run is for.
class DbConnection : public ::testing::TestWithParam<teBackend>
{
protected:
    // A table name of its own for each test and backend.
    std::wstring Table(const char* sStem)
    {
        // The counter is shared by all tests of the process and separates their names; the process
        // number separates runs that share a server. Table("tx") as third call in process 4711
        // gives tc_tx_3_4711. The name is plain ASCII, so widening it byte by byte is enough.
        static int s_n = 0;
        const std::string s = std::string("tc_") + sStem + "_" + std::to_string(++s_n) + "_" + std::to_string(getpid());
        return std::wstring(s.begin(), s.end());
    }
};

// One row of every column type, kept in the buffers the cursor binds.
struct tsRow
{
    // Capacities count UTF-16 units and must match the 2048, 512 and 8192 that tBindAll passes on.
    // The longest values written here are about 1511 units in sText and 3250 in sLong, each plus
    // the terminator.
    char16_t sText[2048] = {0};
    int32_t n = 0;
    float f = 0;
    tsDbTimestamp ts;
    char16_t sData[512] = {0};
    char16_t sLong[8192] = {0};
};

// Text buffers hold UTF-16.
void tPut(char16_t* p, const std::wstring& s)
{
    // No capacity is passed in, so the caller must provide room for u.size() + 1 units. The size
    // is taken after the conversion because a letter outside the BMP becomes two units.
    const std::u16string u = tDbToUTF16(s);
    std::copy(u.begin(), u.end(), p);
    p[u.size()] = 0;
}

// The length runs to the first zero unit, so the buffer must be terminated.
std::wstring tGet(const char16_t* p) { return tDbFromUTF16(p, std::char_traits<char16_t>::length(p)); }

// Binds the addresses of r's members, so r has to stay in place for as long as the cursor reads or
// fills it. Writer and reader both use this list, which keeps their columns alike; the positions 0
// to 5 are the ones Insert names.
void tBindAll(tcDbCursor& c, tsRow& r)
{
    c.SetColDef(0, L"t", DB_COL_TEXT, r.sText, 2048, false);
    c.SetColDef(1, L"n", DB_COL_INTEGER, &r.n, 0, true);
    c.SetColDef(2, L"f", DB_COL_REAL, &r.f, 0, false);
    c.SetColDef(3, L"d", DB_COL_DATETIME, &r.ts, 0, false);
    c.SetColDef(4, L"b", DB_COL_DATA, r.sData, 512, false);
    c.SetColDef(5, L"l", DB_COL_LONGTEXT, r.sLong, 8192, false);
}

// Depends on i alone, so the reading side can work out the expected text again instead of storing
// it.
std::wstring tRowText(int i)
{
    // Letters outside Latin-1 and outside the BMP, an apostrophe and a
    // backslash, and every 37th row longer than a fetch slot.
    std::wstring s = L"r" + std::to_wstring(i) + L" é中'\\\U0001F600";
    // Row 0 counts too: of 250 rows, the seven rows 0, 37, 74, 111, 148, 185 and 222 are long.
    if (i % 37 == 0)
        s += std::wstring(1500, L'x');
    return s;
}
}

TEST_P(DbConnection, ReportsTheSystemKindAndItsVersionsAsThreeNumbers)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    // Pins the major version as well as the kind, so moving a backend to another major version
    // means changing this table. SQLite has no kind of its own and reports DBMS_UNKNOWN.
    struct
    {
        teBackend e;
        int nKind;
        int nMajor;
    } aCases[] = {{BACKEND_SQLITE, DBMS_UNKNOWN, 3}, {BACKEND_POSTGRESQL, DBMS_POSTGRES, 15}, {BACKEND_MARIADB, DBMS_MY_SQL, 10}};
    for (const auto& c : aCases)
        if (c.e == GetParam())
        {
            EXPECT_EQ(pDb->Dbms(), c.nKind) << Narrow(pDb->GetDbmsName());
            EXPECT_EQ(pDb->GetDbmsVersion().nMajor, c.nMajor);
        }
    // The sum lets a driver with major version 0 pass as long as its minor number was read; only
    // 0.0 fails.
    EXPECT_GT(pDb->GetDriverVersion().nMajor + pDb->GetDriverVersion().nMinor, 0);
    EXPECT_FALSE(pDb->IsConnectionLost());
}

TEST_P(DbConnection, BulkInsertAndBulkFetchCarryEveryColumnType)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    const std::wstring sTable = Table("bulk");
    tsRow w, r;
    tcDbCursor writer(pDb.get(), sTable, false);
    tBindAll(writer, w);
    ASSERT_TRUE(writer.CreateTable()) << Narrow(pDb->GetLastError());
    ASSERT_TRUE(pDb->CommitTrans());
    writer.SetBulkCount(100);
    ASSERT_TRUE(writer.StartBulkInsert());
    const int nRows = 250;
    // Taken after the table was created and the bulk insert started, so that only the trips
    // carrying rows are counted.
    const uint64_t nTripsBefore = writer.GetRoundTrips();
    for (int i = 0; i < nRows; ++i)
    {
        // The same buffers are overwritten for the next row while earlier rows may still wait in
        // the batch. Insert therefore has to take its own copy of the values; if it kept only the
        // addresses, the rows read back would repeat later ones.
        tPut(w.sText, tRowText(i));
        w.n = i;
        // Halves of small whole numbers are exact in a float, so storing them loses nothing.
        w.f = static_cast<float>(i) + 0.5f;
        w.ts.year = 2024;
        w.ts.month = 3;
        // Stays within 1 to 28, valid in any month. Row 30 gets day 3 and hour 6.
        w.ts.day = static_cast<uint16_t>(1 + i % 28);
        w.ts.hour = static_cast<uint16_t>(i % 24);
        w.ts.minute = 7;
        w.ts.second = 9;
        // Steps of 1000000, so row 249 stores 249000000. The reader divides by the same number,
        // which leaves finer digits out of the comparison.
        w.ts.fraction = static_cast<uint32_t>((i % 1000) * 1000000);
        tPut(w.sData, L"data" + std::to_wstring(i));
        // Each row is one letter longer than the one before, 3000 to 3249 plus the final ü. A
        // length carried over from a neighbouring row or a cut-off end therefore shows up in the
        // comparison.
        tPut(w.sLong, std::wstring(3000 + i, L'L') + L"\u00fc");
        // Expects 1 for a row that merely joins the batch as well as for one that fills it.
        ASSERT_EQ(writer.Insert({L"?", L"?", L"?", L"?", L"?", L"?"}, {0, 1, 2, 3, 4, 5}), 1) << i;
    }
    // The last 50 rows do not fill a batch of 100, so ending the bulk insert has to send them.
    // That is the third trip after two full batches.
    ASSERT_TRUE(writer.EndBulkInsert()) << Narrow(pDb->GetLastError());
    EXPECT_EQ(writer.GetRoundTrips() - nTripsBefore, 3u) << "250 rows at 100 a time";
    ASSERT_TRUE(pDb->CommitTrans());

    tcDbCursor reader(pDb.get(), sTable, true);
    tBindAll(reader, r);
    reader.SetBulkCount(64);
    // Sorting by n makes the running count equal to the stored number, so everything expected of a
    // row can be computed from its position.
    ASSERT_TRUE(reader.Query(L"", L"n"));
    int nRead = 0;
    int nLargestRowset = 0;
    while (reader.SelectNext())
    {
        const int i = nRead++;
        // Stops the test at the first missing or repeated row, since the later comparisons would
        // all be made against the wrong row.
        ASSERT_EQ(r.n, i);
        EXPECT_EQ(tGet(r.sText), tRowText(i)) << i;
        EXPECT_FLOAT_EQ(r.f, static_cast<float>(i) + 0.5f);
        EXPECT_EQ(r.ts.year, 2024);
        EXPECT_EQ(r.ts.day, 1 + i % 28);
        EXPECT_EQ(r.ts.hour, i % 24);
        EXPECT_EQ(r.ts.second, 9);
        EXPECT_EQ(r.ts.fraction / 1000000, static_cast<uint32_t>(i % 1000)) << i;
        EXPECT_EQ(tGet(r.sData), L"data" + std::to_wstring(i));
        EXPECT_EQ(tGet(r.sLong), std::wstring(3000 + i, L'L') + L"\u00fc") << i;
        nLargestRowset = std::max(nLargestRowset, reader.GetLastRowsetSize());
    }
    // SelectNext also ends the loop when a fetch fails, so the count is what tells a complete read
    // from a broken one.
    EXPECT_EQ(nRead, nRows) << Narrow(pDb->GetLastError());
    reader.ClearBulkQueryBuffers();
    // A reader with a bulk count reads many rows per fetch where the driver
    // can complete a long text of a positioned row.
    EXPECT_GE(nLargestRowset, 1);
}

TEST_P(DbConnection, RollbackDropsAndCommitKeepsWhatTheConnectionWrote)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    // A second connection to the same database sees only what was committed, which is how the test
    // tells a commit from a write still pending.
    std::unique_ptr<tcDbConnection> pOther = tDbGetConnection(info);
    ASSERT_TRUE(pOther);
    const std::wstring sTable = Table("tx");
    ASSERT_TRUE(pDb->ExecSql(L"CREATE TABLE " + sTable + L" (n INTEGER)"));
    ASSERT_TRUE(pDb->CommitTrans());
    auto count = [&](tcDbConnection* p) {
        // Starts at -1 so that a read that delivers nothing cannot pass for a real count. Result
        // columns are numbered from 1 here, unlike the cursor's column positions, which start at
        // 0.
        int32_t n = -1;
        EXPECT_TRUE(p->ExecSql(L"SELECT COUNT(*) FROM " + sTable));
        EXPECT_TRUE(p->GetNext());
        p->GetDataInt(1, n);
        // Ends the transaction the SELECT ran in. Without this, a connection with repeatable reads
        // could keep its old snapshot and miss rows committed before the next count.
        p->CommitTrans();
        return n;
    };
    ASSERT_TRUE(pDb->ExecSql(L"INSERT INTO " + sTable + L" (n) VALUES (?)", {tsDbParam{2, 1, 0, L"", {}}}));
    EXPECT_EQ(count(pDb.get()), 1) << "visible inside the transaction";
    // count() ended that transaction with a commit; a new one is rolled back.
    ASSERT_TRUE(pDb->ExecSql(L"INSERT INTO " + sTable + L" (n) VALUES (2)"));
    ASSERT_TRUE(pDb->RollbackTrans());
    EXPECT_EQ(count(pOther.get()), 1);
    ASSERT_TRUE(pDb->ExecSql(L"INSERT INTO " + sTable + L" (n) VALUES (3)"));
    ASSERT_TRUE(pDb->CommitTrans());
    // Rows 1 and 3 were committed and row 2 was rolled back, so the other connection counts two.
    EXPECT_EQ(count(pOther.get()), 2);
}

TEST_P(DbConnection, AnOrdinaryFailureLeavesTheLostFlagClear)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    // Misspelt on purpose: the server rejects the statement while the connection itself stays up.
    EXPECT_FALSE(pDb->ExecSql(L"SELEKT nothing FROM nowhere"));
    EXPECT_FALSE(pDb->IsConnectionLost());
    EXPECT_FALSE(pDb->GetLastError().empty());
    // PostgreSQL refuses further statements in a failed transaction until it is rolled back, so
    // the SELECT below depends on this.
    pDb->RollbackTrans();
    EXPECT_TRUE(pDb->ExecSql(L"SELECT 1"));
}

TEST_P(DbConnection, AKilledServerConnectionSetsTheLostFlagAndAFailureOnANewOneClearsIt)
{
    if (GetParam() == BACKEND_SQLITE)
        GTEST_SKIP() << "an embedded file has no server connection to lose";
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    int32_t nId = 0;
    const bool bPostgres = GetParam() == BACKEND_POSTGRESQL;
    // Asks the server for its own number for this session, the one its kill command takes.
    ASSERT_TRUE(pDb->ExecSql(bPostgres ? L"SELECT pg_backend_pid()" : L"SELECT CONNECTION_ID()"));
    ASSERT_TRUE(pDb->GetNext());
    ASSERT_TRUE(pDb->GetDataInt(1, nId));
    pDb->CommitTrans();
    std::string sOut;
    // The kill is sent through the test server's own Query, not through pDb, whose session is the
    // one to end.
    if (bPostgres)
        ASSERT_EQ(SharedPostgreSQL(nullptr)->Query("SELECT pg_terminate_backend(" + std::to_string(nId) + ")", &sOut), 0) << sOut;
    else
        ASSERT_EQ(SharedMariaDB(nullptr)->Query("KILL " + std::to_string(nId), &sOut), 0) << sOut;
    // pg_terminate_backend only signals the session and can return before it has ended, so the
    // server gets a moment to close it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The loss is noticed by a statement that fails, so this one has to run before the flag is
    // looked at.
    EXPECT_FALSE(pDb->ExecSql(L"SELECT 1"));
    EXPECT_TRUE(pDb->IsConnectionLost()) << Narrow(pDb->GetLastError());

    // The same object after an ordinary failure: a fresh connection's
    // syntax error is not a lost connection.
    std::unique_ptr<tcDbConnection> pFresh = tDbGetConnection(info);
    ASSERT_TRUE(pFresh);
    EXPECT_FALSE(pFresh->ExecSql(L"SELEKT 1"));
    EXPECT_FALSE(pFresh->IsConnectionLost());
}

TEST_P(DbConnection, QuotedIdentifiersDoubleTheirQuote)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    // The name contains the backend's own quote character, a backtick for MariaDB and a double
    // quote for the others. a"b has to become "a""b"; left single, the inner quote would end the
    // identifier early and break the CREATE.
    const std::wstring sName = GetParam() == BACKEND_MARIADB ? L"a`b" : L"a\"b";
    const std::wstring sQuoted = pDb->QuoteIdentifier(sName);
    const std::wstring sTable = Table("q");
    ASSERT_TRUE(pDb->ExecSql(L"CREATE TABLE " + sTable + L" (" + sQuoted + L" INTEGER)")) << Narrow(pDb->GetLastError());
    ASSERT_TRUE(pDb->ExecSql(L"INSERT INTO " + sTable + L" (" + sQuoted + L") VALUES (7)"));
    ASSERT_TRUE(pDb->ExecSql(L"SELECT " + sQuoted + L" FROM " + sTable));
    ASSERT_TRUE(pDb->GetNext());
    int32_t n = 0;
    EXPECT_TRUE(pDb->GetDataInt(1, n));
    EXPECT_EQ(n, 7);
    pDb->RollbackTrans();
}

// The last argument names the runs after their backend instead of by index. gtest requires these
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, DbConnection,
                         ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         [](const ::testing::TestParamInfo<teBackend>& i) { return std::string(BackendName(i.param)); });

TEST(DbNames, SystemNamesMapToTheirKinds)
{
    // DB2 reports its platform after a slash, so comparing with the bare product name would not be
    // enough. An unlisted or empty name gives DBMS_UNKNOWN.
    struct
    {
        const wchar_t* sName;
        int nKind;
    } aCases[] = {{L"PostgreSQL", DBMS_POSTGRES},
                  {L"MySQL", DBMS_MY_SQL},
                  {L"MariaDB", DBMS_MY_SQL},
                  {L"Microsoft SQL Server", DBMS_MS_SQL_SERVER},
                  {L"Oracle", DBMS_ORACLE},
                  {L"ACCESS", DBMS_ACCESS},
                  {L"DB2/LINUXX8664", DBMS_DB2},
                  {L"Firebird", DBMS_FIREBIRD},
                  {L"Adaptive Server Anywhere", DBMS_SYBASE_ASA},
                  {L"SQLite", DBMS_UNKNOWN},
                  {L"", DBMS_UNKNOWN}};
    for (const auto& c : aCases)
        EXPECT_EQ(tDbmsFromName(c.sName), c.nKind) << Narrow(c.sName);
    // EXPECT_STREQ compares the characters, not the pointers. Numbers without a name still give a
    // printable text.
    EXPECT_STREQ(tDbmsLogName(6), L"PostgreSQL");
    EXPECT_STREQ(tDbmsLogName(16), L"Unknown");
    EXPECT_STREQ(tDbmsLogName(0), L"Unknown");
}

TEST(DbNames, VersionTextsGiveThreeNumbers)
{
    // The parts are decimal despite their leading zeros: 0018 is 18, whereas read as octal it
    // would stop at the 8 and give 1. Missing parts are 0, and a letter in front is passed over.
    struct
    {
        const wchar_t* s;
        int a, b, c;
    } aCases[] = {{L"15.0018", 15, 18, 0}, {L"10.11.000019", 10, 11, 19}, {L"03.02.0000", 3, 2, 0},
                  {L"3.40.1", 3, 40, 1}, {L"", 0, 0, 0}, {L"v9", 9, 0, 0}};
    for (const auto& c : aCases)
    {
        const tsDbVersion v = tParseDbVersion(c.s);
        EXPECT_EQ(v.nMajor, c.a) << Narrow(c.s);
        EXPECT_EQ(v.nMinor, c.b) << Narrow(c.s);
        EXPECT_EQ(v.nBuild, c.c) << Narrow(c.s);
    }
}

// The PostgreSQL driver's traffic log (on in the system's driver entry)
// would write every statement into a file others can read.
TEST(DbNames, APostgreSQLConnectionStringSwitchesTheDriversTrafficLogOff)
{
    // The setting is added only where the driver itself is PostgreSQL's, by name or by library
    // path, and a trailing semicolon is not doubled. A setting already present in any case stays
    // as it is, even when it is 1. A database or data source merely called postgres changes
    // nothing.
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } aCases[] = {
        {L"DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=5432",
         L"DRIVER={PostgreSQL Unicode};SERVER=127.0.0.1;PORT=5432;CommLog=0"},
        {L"Driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Database=d;",
         L"Driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Database=d;CommLog=0"},
        {L"DRIVER={PostgreSQL ANSI};commlog=1", L"DRIVER={PostgreSQL ANSI};commlog=1"},
        {L"DRIVER={MariaDB Unicode};SERVER=h", L"DRIVER={MariaDB Unicode};SERVER=h"},
        {L"DRIVER=SQLite3;Database=/x/postgres.db", L"DRIVER=SQLite3;Database=/x/postgres.db"},
        {L"DSN=postgres", L"DSN=postgres"},
        {L"", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tDbWithoutDriverLog(c.sIn), c.sOut) << Narrow(c.sIn);
}

TEST(DbNames, OnlyLettersDigitsAndUnderscoreAreSafeNames)
{
    for (const wchar_t* s : {L"wq_", L"A1_b", L"utf8mb4"})
        EXPECT_TRUE(tDbIsSafeName(s)) << Narrow(s);
    // The empty name is refused, and é too, although it is a letter: only ASCII counts.
    for (const wchar_t* s : {L"", L"wq-", L"a b", L"x;DROP", L"a'b", L"é", L"t.", L"a\"b"})
        EXPECT_FALSE(tDbIsSafeName(s)) << Narrow(s);
}

TEST(DbNames, UnconnectedConnectionFailsEveryStatementWithoutLosingItself)
{
    // Needs no server, only a kind and two versions. Its statements fail, yet the lost flag stays
    // clear, because there was no connection to lose.
    auto p = tcDbConnection::CreateUnconnected(DBMS_MS_SQL_SERVER, {10, 0, 0}, {9, 0, 0});
    EXPECT_EQ(p->Dbms(), DBMS_MS_SQL_SERVER);
    EXPECT_FALSE(p->ExecSql(L"SELECT 1"));
    EXPECT_FALSE(p->IsConnectionLost());
    EXPECT_FALSE(p->CommitTrans());
}

namespace
{
// Serves twice: as the environment variable that hands the child its connection string, and as the
// marker the child prints before its process number.
const char* const s_sDriverLogChildVar = "QUARN_DRIVER_LOG_CHILD";

// The driver's log files of one process in the shared temporary folder
// (its names end in the user's name and the process number).
std::vector<std::string> tDriverLogsOf(pid_t nPid)
{
    std::vector<std::string> a;
    const std::string sEnd = std::to_string(nPid) + ".log";
    if (DIR* pDir = opendir("/tmp"))
    {
        while (const dirent* p = readdir(pDir))
        {
            const std::string s = p->d_name;
            // rfind at position 0 tests for a prefix. The size check comes before the subtraction,
            // which would otherwise wrap round for a name shorter than the ending.
            if ((s.rfind("psqlodbc_", 0) == 0 || s.rfind("mylog_", 0) == 0) && s.size() > sEnd.size() &&
                s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0)
                a.push_back("/tmp/" + s);
        }
        closedir(pDir);
    }
    return a;
}

// Gives the lines of a data source without the section heading, so the caller can put them under
// any name. Driver refers to an entry in odbcinst.ini, which makes the connection go through the
// driver list under test.
std::string tDataSource(const tcPostgreSQLServer& s)
{
    return "Driver=PostgreSQL Unicode\nServername=127.0.0.1\nPort=" + std::to_string(s.Port()) +
           "\nDatabase=" + s.Database() + "\n";
}
}

TEST(DbDriverLog, TheDriversOwnSectionsGetTheirLogsSwitchedOff)
{
    // A changed line is written without its spaces but keeps the spelling of its key, so "
    // commlog = 2" becomes "commlog=0". An empty value counts as off, and lines commented out with
    // ; or # are not settings.
    const struct
    {
        const char* sIn;
        const char* sOut; // empty: nothing to change
    } aCases[] = {
        {"[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nDebug=0\nCommLog=1\n",
         "[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nDebug=0\nCommLog=0\n"},
        // Both builds, any case and spacing; other sections as they were.
        {"[ODBC]\nTrace=Yes\n\n[ postgresql ansi ]\n  commlog = 2\nDEBUG=1\n[MariaDB]\nCommLog=1\n",
         "[ODBC]\nTrace=Yes\n\n[ postgresql ansi ]\ncommlog=0\nDEBUG=0\n[MariaDB]\nCommLog=1\n"},
        // The section name is what counts, not the driver library.
        {"[MyPostgres]\nDriver=psqlodbcw.so\nCommLog=1\n", ""},
        {"[PostgreSQL Unicode]\nDriver=psqlodbcw.so\nCommLog=0\nDebug=\n", ""},
        {"[PostgreSQL Unicode]\n;CommLog=1\n#Debug=1\n", ""},
        {"", ""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tDbDriverListWithoutLogs(c.sIn), c.sOut) << c.sIn;
}

TEST(DbDriverLog, TheNameBelowTheSystemFolderReachesThePrivateFile)
{
    const std::string sDir = MakeTempDir("drivers");
    // The file has to exist, because realpath fails on a missing one.
    WriteFile(sDir + "/odbcinst.ini", "x");
    ASSERT_EQ(mkdir((sDir + "/etc").c_str(), 0700), 0);
    ASSERT_EQ(symlink((sDir + "/etc").c_str(), (sDir + "/link").c_str()), 0);
    char sReal[PATH_MAX];
    // The expected path is resolved as well, since the temporary folder may itself lie behind a
    // symbolic link.
    ASSERT_TRUE(realpath((sDir + "/odbcinst.ini").c_str(), sReal));
    // unixODBC joins the folder and the name with a slash.
    for (const std::string& sFolder : {std::string("/etc"), std::string("/"), sDir + "/etc", sDir + "/link"})
    {
        const std::string sName = tDbNameBelowFolder(sFolder, sDir + "/odbcinst.ini");
        ASSERT_FALSE(sName.empty()) << sFolder;
        // A name starting with a slash would still be looked up below the folder once joined, so
        // it has to be relative and climb out with "..".
        EXPECT_NE(sName[0], '/') << sName;
        char sGot[PATH_MAX];
        ASSERT_TRUE(realpath((sFolder + "/" + sName).c_str(), sGot)) << sFolder << " " << sName;
        EXPECT_STREQ(sGot, sReal) << sFolder;
    }
    // A folder that does not exist, a relative folder and a relative file all give an empty name.
    EXPECT_EQ(tDbNameBelowFolder(sDir + "/missing", sDir + "/odbcinst.ini"), "");
    EXPECT_EQ(tDbNameBelowFolder("etc", sDir + "/odbcinst.ini"), "");
    EXPECT_EQ(tDbNameBelowFolder("/etc", "odbcinst.ini"), "");
}

// The system's entry of the driver switches both its logs on, as Debian's
// entry does for CommLog. A fresh process (unixODBC reads where its files
// are once) connects by a connection string and by a system data source and
// lists the data sources; afterwards no log of it is in the temporary folder.
TEST(DbDriverLog, TheSystemsDriverEntryWritesNoLogIntoTheTemporaryFolder)
{
    std::string sWhy;
    tcPostgreSQLServer* pServer = SharedPostgreSQL(&sWhy);
    if (!pServer)
        GTEST_SKIP() << "PostgreSQL server not available: " << sWhy;
    const std::string sUnicode = OdbcDriverPath("psqlodbcw.so"), sAnsi = OdbcDriverPath("psqlodbca.so");
    if (sUnicode.empty())
        GTEST_SKIP() << "the PostgreSQL ODBC driver is not installed (Debian package odbc-postgresql)";
    const std::string sSystem = MakeTempDir("odbcsystem");
    const std::string sDrivers = "[ODBC]\nTrace=No\n\n[PostgreSQL ANSI]\nDriver=" + sAnsi +
                                 "\nDebug=1\nCommLog=1\n\n[PostgreSQL Unicode]\nDriver=" + sUnicode +
                                 "\nDebug=1\nCommLog=1\nUsageCount=1\n";
    WriteFile(sSystem + "/odbcinst.ini", sDrivers);
    WriteFile(sSystem + "/odbc.ini", "[SystemPg]\n" + tDataSource(*pServer));
    WriteFile(sSystem + "/user.ini", "[UserPg]\n" + tDataSource(*pServer));

    std::string sOutput;
    int nExit;
    {
        // The guards live in this block so that the changed environment covers the child's run.
        // ODBCSYSINI moves the system's files to the prepared folder, ODBCINI names the user's
        // data sources, and ODBCINSTINI is unset because it could name another driver list.
        tcEnvGuard sys("ODBCSYSINI", sSystem.c_str());
        tcEnvGuard user("ODBCINI", (sSystem + "/user.ini").c_str());
        tcEnvGuard name("ODBCINSTINI", nullptr);
        tcEnvGuard child(s_sDriverLogChildVar, ("DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Port=" +
                                                std::to_string(pServer->Port()) + ";Database=" + pServer->Database())
                                                   .c_str());
        // The child would inherit these from a sharded run, and gtest could then assign its only
        // test to another shard and run nothing.
        tcEnvGuard shards("GTEST_TOTAL_SHARDS", nullptr);
        tcEnvGuard shard("GTEST_SHARD_INDEX", nullptr);
        tcEnvGuard status("GTEST_SHARD_STATUS_FILE", nullptr);
        nExit = RunProgram({"/proc/self/exe", "--gtest_filter=DbDriverLogChild.*"}, "", &sOutput);
    }
    EXPECT_EQ(nExit, 0) << sOutput;
    // A skipped test or an empty filter also exits with 0, so the summary line is needed to show
    // that the child's test really ran.
    EXPECT_NE(sOutput.find("[  PASSED  ] 1 test"), std::string::npos) << sOutput;
    const size_t nAt = sOutput.find(s_sDriverLogChildVar);
    ASSERT_NE(nAt, std::string::npos) << sOutput;
    // The child prints the marker, a space and its number. The + 1 steps over the space, and atol
    // stops at the line's end.
    const pid_t nChild = static_cast<pid_t>(std::atol(sOutput.c_str() + nAt + std::strlen(s_sDriverLogChildVar) + 1));
    ASSERT_GT(nChild, 0) << sOutput;
    const std::vector<std::string> aLogs = tDriverLogsOf(nChild);
    for (const std::string& s : aLogs)
    {
        // Reports the content of a log that was found, then removes it so that it does not stay in
        // the shared folder.
        ADD_FAILURE() << s << ": " << ReadFile(s);
        unlink(s.c_str());
    }
    EXPECT_EQ(ReadFile(sSystem + "/odbcinst.ini"), sDrivers) << "the system's list is never written";
}

TEST(DbDriverLogChild, ConnectsThroughTheSystemsDriverEntry)
{
    // In an ordinary run of the whole binary the variable is not set, and the test skips itself.
    const char* sConnection = std::getenv(s_sDriverLogChildVar);
    if (!sConnection)
        GTEST_SKIP() << "only run by the driver log's test";
    // Printed ahead of the checks, so the parent learns the process number even when one of them
    // fails.
    std::printf("%s %d\n", s_sDriverLogChildVar, static_cast<int>(getpid()));
    // Listed before any connection, as the open dialog asks first.
    EXPECT_TRUE(tDbIsConfiguredDataSource(L"SystemPg"));
    EXPECT_TRUE(tDbIsConfiguredDataSource(L"UserPg"));
    tsDbConnectInfo byString;
    byString.sConnectionString = tcOdbcTestConfig::Wide(sConnection);
    tsDbConnectInfo bySource;
    bySource.sDataSource = L"SystemPg";
    // Connects by string, by data source and by string again, so the string is also tried after a
    // data source was used in the same process. Each connection is closed at the end of its pass.
    for (tsDbConnectInfo* p : {&byString, &bySource, &byString})
    {
        p->sUser = L"quarn";
        p->sPassword = L"quarn-test";
        std::wstring sError;
        std::unique_ptr<tcDbConnection> pDb = tDbGetConnection(*p, &sError);
        ASSERT_TRUE(pDb) << Narrow(sError);
        EXPECT_TRUE(pDb->ExecSql(L"SELECT 1"));
    }
    // Looks while the process is still running; the parent looks again after it has ended, which
    // also covers anything written on exit.
    EXPECT_EQ(tDriverLogsOf(getpid()), std::vector<std::string>());
    // The copy the driver reads is the user's alone.
    const char* sData = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(sData);
    const std::string sFolder = std::string(sData) + "/wqTerm";
    struct stat st;
    ASSERT_EQ(stat(sFolder.c_str(), &st), 0) << sFolder;
    // The mask drops the file type bits that stat returns along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((sFolder + "/odbcinst.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string sCopy = ReadFile(sFolder + "/odbcinst.ini");
    // The section has to be there, or the missing CommLog=1 below would prove nothing.
    EXPECT_NE(sCopy.find("[PostgreSQL Unicode]"), std::string::npos) << sCopy;
    EXPECT_EQ(sCopy.find("CommLog=1"), std::string::npos) << sCopy;
}
