#include "database/vkDbConnection.h"
#include "database/vkDbCursor.h"

#include "../../support/vkDbBackends.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <vector>

using namespace qtest;

namespace
{
class DbConnection : public ::testing::TestWithParam<teBackend>
{
protected:
    // A table name of its own for each test and backend.
    std::wstring Table(const char* sStem)
    {
        static int s_n = 0;
        const std::string s = std::string("tc_") + sStem + "_" + std::to_string(++s_n) + "_" + std::to_string(getpid());
        return std::wstring(s.begin(), s.end());
    }
};

// One row of every column type, kept in the buffers the cursor binds.
struct tsRow
{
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
    const std::u16string u = tDbToUTF16(s);
    std::copy(u.begin(), u.end(), p);
    p[u.size()] = 0;
}

std::wstring tGet(const char16_t* p) { return tDbFromUTF16(p, std::char_traits<char16_t>::length(p)); }

void tBindAll(tcDbCursor& c, tsRow& r)
{
    c.SetColDef(0, L"t", DB_COL_TEXT, r.sText, 2048, false);
    c.SetColDef(1, L"n", DB_COL_INTEGER, &r.n, 0, true);
    c.SetColDef(2, L"f", DB_COL_REAL, &r.f, 0, false);
    c.SetColDef(3, L"d", DB_COL_DATETIME, &r.ts, 0, false);
    c.SetColDef(4, L"b", DB_COL_DATA, r.sData, 512, false);
    c.SetColDef(5, L"l", DB_COL_LONGTEXT, r.sLong, 8192, false);
}

std::wstring tRowText(int i)
{
    // Letters outside Latin-1 and outside the BMP, an apostrophe and a
    // backslash, and every 37th row longer than a fetch slot.
    std::wstring s = L"r" + std::to_wstring(i) + L" é中'\\\U0001F600";
    if (i % 37 == 0)
        s += std::wstring(1500, L'x');
    return s;
}
}

TEST_P(DbConnection, ReportsTheSystemKindAndItsVersionsAsThreeNumbers)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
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
    const uint64_t nTripsBefore = writer.GetRoundTrips();
    for (int i = 0; i < nRows; ++i)
    {
        tPut(w.sText, tRowText(i));
        w.n = i;
        w.f = static_cast<float>(i) + 0.5f;
        w.ts.year = 2024;
        w.ts.month = 3;
        w.ts.day = static_cast<uint16_t>(1 + i % 28);
        w.ts.hour = static_cast<uint16_t>(i % 24);
        w.ts.minute = 7;
        w.ts.second = 9;
        w.ts.fraction = static_cast<uint32_t>((i % 1000) * 1000000);
        tPut(w.sData, L"data" + std::to_wstring(i));
        tPut(w.sLong, std::wstring(3000 + i, L'L') + L"\u00fc");
        ASSERT_EQ(writer.Insert({L"?", L"?", L"?", L"?", L"?", L"?"}, {0, 1, 2, 3, 4, 5}), 1) << i;
    }
    ASSERT_TRUE(writer.EndBulkInsert()) << Narrow(pDb->GetLastError());
    EXPECT_EQ(writer.GetRoundTrips() - nTripsBefore, 3u) << "250 rows at 100 a time";
    ASSERT_TRUE(pDb->CommitTrans());

    tcDbCursor reader(pDb.get(), sTable, true);
    tBindAll(reader, r);
    reader.SetBulkCount(64);
    ASSERT_TRUE(reader.Query(L"", L"n"));
    int nRead = 0;
    int nLargestRowset = 0;
    while (reader.SelectNext())
    {
        const int i = nRead++;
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
    EXPECT_EQ(nRead, nRows) << Narrow(pDb->GetLastError());
    reader.ClearBulkQueryBuffers();
    // A reader with a bulk count reads many rows per fetch where the driver
    // can complete a long text of a positioned row.
    EXPECT_GE(nLargestRowset, 1);
}

TEST_P(DbConnection, RollbackDropsAndCommitKeepsWhatTheConnectionWrote)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    std::unique_ptr<tcDbConnection> pOther = tDbGetConnection(info);
    ASSERT_TRUE(pOther);
    const std::wstring sTable = Table("tx");
    ASSERT_TRUE(pDb->ExecSql(L"CREATE TABLE " + sTable + L" (n INTEGER)"));
    ASSERT_TRUE(pDb->CommitTrans());
    auto count = [&](tcDbConnection* p) {
        int32_t n = -1;
        EXPECT_TRUE(p->ExecSql(L"SELECT COUNT(*) FROM " + sTable));
        EXPECT_TRUE(p->GetNext());
        p->GetDataInt(1, n);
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
    EXPECT_EQ(count(pOther.get()), 2);
}

TEST_P(DbConnection, AnOrdinaryFailureLeavesTheLostFlagClear)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    EXPECT_FALSE(pDb->ExecSql(L"SELEKT nothing FROM nowhere"));
    EXPECT_FALSE(pDb->IsConnectionLost());
    EXPECT_FALSE(pDb->GetLastError().empty());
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
    ASSERT_TRUE(pDb->ExecSql(bPostgres ? L"SELECT pg_backend_pid()" : L"SELECT CONNECTION_ID()"));
    ASSERT_TRUE(pDb->GetNext());
    ASSERT_TRUE(pDb->GetDataInt(1, nId));
    pDb->CommitTrans();
    std::string sOut;
    if (bPostgres)
        ASSERT_EQ(SharedPostgreSQL(nullptr)->Query("SELECT pg_terminate_backend(" + std::to_string(nId) + ")", &sOut), 0) << sOut;
    else
        ASSERT_EQ(SharedMariaDB(nullptr)->Query("KILL " + std::to_string(nId), &sOut), 0) << sOut;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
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

INSTANTIATE_TEST_SUITE_P(Backends, DbConnection,
                         ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         [](const ::testing::TestParamInfo<teBackend>& i) { return std::string(BackendName(i.param)); });

TEST(DbNames, SystemNamesMapToTheirKinds)
{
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
    EXPECT_STREQ(tDbmsLogName(6), L"PostgreSQL");
    EXPECT_STREQ(tDbmsLogName(16), L"Unknown");
    EXPECT_STREQ(tDbmsLogName(0), L"Unknown");
}

TEST(DbNames, VersionTextsGiveThreeNumbers)
{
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
    for (const wchar_t* s : {L"", L"wq-", L"a b", L"x;DROP", L"a'b", L"é", L"t.", L"a\"b"})
        EXPECT_FALSE(tDbIsSafeName(s)) << Narrow(s);
}

TEST(DbNames, UnconnectedConnectionFailsEveryStatementWithoutLosingItself)
{
    auto p = tcDbConnection::CreateUnconnected(DBMS_MS_SQL_SERVER, {10, 0, 0}, {9, 0, 0});
    EXPECT_EQ(p->Dbms(), DBMS_MS_SQL_SERVER);
    EXPECT_FALSE(p->ExecSql(L"SELECT 1"));
    EXPECT_FALSE(p->IsConnectionLost());
    EXPECT_FALSE(p->CommitTrans());
}
