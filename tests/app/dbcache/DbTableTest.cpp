/*
 * Runs tcDbTable against real databases and, in the DbTableDialects tests, mostly against
 * connections that are never opened, where just the choice of dialect matters. In the DbTable
 * tests tMakeTable describes the columns, Create makes the table, and InsertRow, Update and Delete
 * change it between StartAtomicTransaction and EndAtomicTransaction or before a plain CommitTrans.
 * Reading goes StartRead, SelectNext until it answers false, then ClearBulkQueryBuffers. Tables
 * made on one connection share its transaction, so what one of them ends affects the others.
 */
#include "dbcache/tcDbTable.h"

#include "database/vkDbCursor.h"

#include "../../support/vkDbBackends.h"

#include <gtest/gtest.h>

using namespace qtest;

namespace
{
// Joins stem, process id and a counter, so neither two calls nor two test processes running at
// once get the same table: tName("rows") as the first call in process 4321 gives dt_rows4321_1.
// Widening char by char holds for ASCII stems only.
std::wstring tName(const char* sStem)
{
    static int s_n = 0;
    const std::string s = std::string("dt_") + sStem + std::to_string(getpid()) + "_" + std::to_string(++s_n);
    return std::wstring(s.begin(), s.end());
}

// users-like table: key, text, integer, date-time, long text.
std::unique_ptr<tcDbTable> tMakeTable(tcDbConnection* pDb, const std::wstring& sName)
{
    // The 5 matches the five AddColumn calls below, and their order fixes the indexes the tests
    // read by: 0 is user_id, 3 is modified, 4 is notes. The table gets a raw connection pointer,
    // so the tests declare the connection first and it is destroyed last.
    auto p = std::make_unique<tcDbTable>(sName, 5, pDb);
    p->AddColumn(L"user_id", 2, 1);
    p->AddColumn(L"name", 1, 3);
    p->AddColumn(L"loggedin", 2, 0);
    p->AddColumn(L"modified", 4, 3);
    p->AddColumn(L"notes", 6, 0);
    p->SetBulkCounts(10, 10);
    return p;
}

class DbTable : public ::testing::TestWithParam<teBackend>
{
};
}

TEST_P(DbTable, RowsGoInAndComeBackWithValuesAsBoundParameters)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    auto p = tMakeTable(pDb.get(), tName("rows"));
    ASSERT_TRUE(p->Create());
    EXPECT_TRUE(p->Create()) << "a second Create only answers true";
    wxDateTime when(5, wxDateTime::Mar, 2024, 7, 8, 9, 4);
    // Quotes, a backslash and the old statement builder's placeholder text
    // go in and come back exactly.
    const wchar_t* sTricky = L"O'Brien \\ &tempapost_; '); DROP TABLE x; --";
    // The format has one character per column, in the order of the AddColumn calls, and each ?
    // takes the next argument.
    ASSERT_TRUE(p->InsertRow("?????", 7, sTricky, 0, tDateTimeToSQLTimestamp(when), L"long"));
    EXPECT_FALSE(p->InsertRow("?????", 7, L"dup", 0, tDateTimeToSQLTimestamp(when), L"")) << "same key";
    // Undoes the first row 7 along with the refused one, which is why the same key can go in again
    // below. PostgreSQL also refuses further statements in a transaction after an error until it
    // is rolled back.
    pDb->RollbackTrans();
    ASSERT_TRUE(p->InsertRow("?????", 7, sTricky, 0, tDateTimeToSQLTimestamp(when), L"long"));
    ASSERT_TRUE(p->InsertRow("?????", 8, L"b\u00e9", 0, tDateTimeToSQLTimestamp(when), L""));
    ASSERT_TRUE(pDb->CommitTrans());

    // The first argument is the order and the second the condition. Without the order a database
    // may return row 8 before row 7.
    ASSERT_TRUE(p->StartRead(L"user_id", L""));
    ASSERT_TRUE(p->SelectNext());
    EXPECT_EQ(p->GetInt(0), 7);
    EXPECT_EQ(p->GetColumnString(1), sTricky);
    EXPECT_EQ(p->GetDateTime(3), when) << "to the millisecond, as local time";
    EXPECT_EQ(p->GetColumnString(4), L"long");
    ASSERT_TRUE(p->SelectNext());
    EXPECT_EQ(p->GetColumnString(1), L"b\u00e9");
    EXPECT_FALSE(p->SelectNext());
    p->ClearBulkQueryBuffers(true);
    EXPECT_FALSE(p->IsReading());

    // "iWi" as the log-on writes it; a where clause with the literal of the
    // dialect finds the stamp.
    ASSERT_TRUE(p->StartAtomicTransaction());
    // The first letter is the kind of the new value, W begins the condition, and the last letter
    // is the kind of the key: i for an integer, s for text.
    ASSERT_TRUE(p->Update("iWi", L"loggedin", 1, L"user_id", 7));
    ASSERT_TRUE(p->Update("sWi", L"name", L"it's", L"user_id", 8));
    ASSERT_TRUE(p->Update("iWi", L"loggedin", 5, L"user_id", 999)) << "no row changed is still success";
    ASSERT_TRUE(p->EndAtomicTransaction(true));
    // Both rows carry the same stamp, so the literal alone would match two; loggedin = 1 leaves
    // row 7, as row 8 still has 0.
    ASSERT_TRUE(p->StartRead(L"", L"modified = " + p->FormatDateTimeLiteral(when) + L" AND loggedin = 1"));
    ASSERT_TRUE(p->SelectNext());
    EXPECT_EQ(p->GetInt(0), 7);
    EXPECT_FALSE(p->SelectNext());
    p->ClearBulkQueryBuffers(true);
    ASSERT_TRUE(p->StartRead(L"", L"user_id = 8"));
    ASSERT_TRUE(p->SelectNext());
    EXPECT_EQ(p->GetColumnString(1), L"it's");
    p->ClearBulkQueryBuffers(true);

    ASSERT_TRUE(p->StartAtomicTransaction());
    ASSERT_TRUE(p->Delete(L"user_id = 7"));
    ASSERT_TRUE(p->EndAtomicTransaction(true));
    // With no order and no condition every remaining row is read; row 7 is deleted, so one is
    // left.
    ASSERT_TRUE(p->StartRead(L"", L""));
    int n = 0;
    while (p->SelectNext())
        ++n;
    p->ClearBulkQueryBuffers(true);
    EXPECT_EQ(n, 1);
    pDb->CommitTrans();
}

TEST_P(DbTable, TheServerTimeOfAnUpdateIsHandedOutOnce)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    auto p = tMakeTable(pDb.get(), tName("now"));
    ASSERT_TRUE(p->Create());
    // An n takes no argument, so four values fill five columns.
    ASSERT_TRUE(p->InsertRow("???n?", 1, L"a", 0, L"")) << "n writes the server's clock";
    ASSERT_TRUE(pDb->CommitTrans());
    // Server and test may run on different clocks, so the stamp may lie up to five minutes to
    // either side: a test run at 12:00 accepts times between 11:55 and 12:05.
    const wxDateTime before = wxDateTime::UNow() - wxTimeSpan::Minutes(5);
    ASSERT_TRUE(p->StartAtomicTransaction());
    ASSERT_TRUE(p->Update("nWi", L"modified", L"user_id", 1)) << Narrow(pDb->GetLastError());
    ASSERT_TRUE(p->EndAtomicTransaction(true));
    const wxDateTime now = p->GetLastNow();
    EXPECT_TRUE(now.IsValid());
    EXPECT_TRUE(now.IsLaterThan(before)) << Narrow(now.FormatISOCombined().ToStdWstring());
    EXPECT_TRUE(now.IsEarlierThan(wxDateTime::UNow() + wxTimeSpan::Minutes(5)));
}

TEST_P(DbTable, TransactionsOfTablesOnOneConnectionCommitTogetherOrRollBackTogether)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    auto a = tMakeTable(pDb.get(), tName("ta"));
    auto b = tMakeTable(pDb.get(), tName("tb"));
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(b->Create());
    ASSERT_TRUE(a->InsertRow("?????", 1, L"a", 0, tDateTimeToSQLTimestamp(wxDateTime::Now()), L""));
    ASSERT_TRUE(b->InsertRow("?????", 1, L"b", 0, tDateTimeToSQLTimestamp(wxDateTime::Now()), L""));
    ASSERT_TRUE(pDb->CommitTrans());
    // Uses EXPECT_TRUE because the ASSERT macros return without a value, which a lambda returning
    // int can't do. It ends its read before returning, so the next call starts afresh.
    auto count = [&](tcDbTable& t, const wchar_t* sWhere) {
        int n = 0;
        EXPECT_TRUE(t.StartRead(L"", sWhere));
        while (t.SelectNext())
            ++n;
        t.ClearBulkQueryBuffers(true);
        return n;
    };
    // A commits (delayed), B rolls back: both are undone.
    ASSERT_TRUE(a->StartAtomicTransaction());
    ASSERT_TRUE(b->StartAtomicTransaction());
    EXPECT_EQ(tDbTableOpenTransactions(pDb.get()).size(), 2u);
    ASSERT_TRUE(a->Update("iWi", L"loggedin", 1, L"user_id", 1));
    ASSERT_TRUE(b->Update("iWi", L"loggedin", 1, L"user_id", 1));
    // Answers true although nothing is final yet: B's transaction is still open on the same
    // connection, and its rollback on the next line takes A's update along.
    EXPECT_TRUE(a->EndAtomicTransaction(true));
    EXPECT_TRUE(b->EndAtomicTransaction(false));
    // The rows themselves survive, as they were committed before; their loggedin is back to 0, so
    // the condition finds none.
    EXPECT_EQ(count(*a, L"loggedin = 1"), 0);
    EXPECT_EQ(count(*b, L"loggedin = 1"), 0);
    pDb->CommitTrans();
    // Both commit: both are kept.
    tDbTableForgetTransactions();
    ASSERT_TRUE(a->StartAtomicTransaction());
    ASSERT_TRUE(b->StartAtomicTransaction());
    // Writes 2 instead of 1, so a value left over from the first half could not satisfy the final
    // check.
    ASSERT_TRUE(a->Update("iWi", L"loggedin", 2, L"user_id", 1));
    ASSERT_TRUE(b->Update("iWi", L"loggedin", 2, L"user_id", 1));
    EXPECT_TRUE(a->EndAtomicTransaction(true));
    EXPECT_TRUE(b->EndAtomicTransaction(true));
    EXPECT_TRUE(tDbTableOpenTransactions(pDb.get()).empty());
    // A connection sees its own uncommitted changes, so only a second one can show that the commit
    // reached the database.
    std::unique_ptr<tcDbConnection> pOther = tDbGetConnection(info);
    ASSERT_TRUE(pOther);
    auto a2 = tMakeTable(pOther.get(), a->GetTableName());
    ASSERT_TRUE(a2->Open(false));
    EXPECT_EQ(count(*a2, L"loggedin = 2"), 1) << "visible to another connection";
}

// Runs each DbTable test once per backend. The generated names must be unique and made of letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Backends, DbTable, ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         [](const ::testing::TestParamInfo<teBackend>& i) { return std::string(BackendName(i.param)); });

TEST(DbTableDialects, EachSystemGetsItsDialectAndLimits)
{
    // The major version matters as well as the system: SQL Server's memo limit rises from 65535 to
    // 500000 between 8 and 9, while MySQL's text limit falls from 65535 to 2000 between 4 and 5.
    struct
    {
        int nDbms;
        int nMajor;
        const wchar_t* sNow;
        const wchar_t* sCommit;
        bool bQuote;
        int nVarchar;
        int nMemo;
    } aCases[] = {
        {DBMS_INFORMIX, 1, L"Now()", L"COMMIT WORK", false, 255, 65535},
        {DBMS_ORACLE, 11, L"sysdate", L"COMMIT WORK", true, 4000, 65535},
        {DBMS_MS_SQL_SERVER, 8, L"CURRENT_TIMESTAMP", L"COMMIT WORK", true, 8000, 65535},
        {DBMS_MS_SQL_SERVER, 9, L"CURRENT_TIMESTAMP", L"COMMIT WORK", true, 8000, 500000},
        {DBMS_MY_SQL, 4, L"Now()", L"COMMIT", false, 65535, 65535},
        {DBMS_MY_SQL, 5, L"Now()", L"COMMIT", false, 2000, 65535},
        {DBMS_POSTGRES, 15, L"CAST(timeofday() AS timestamp)", L"COMMIT WORK", false, 400000, 500000},
    };
    for (const auto& c : aCases)
    {
        // Names the failing case in the output; the last two digits are the major version, since
        // all of them are below 100.
        SCOPED_TRACE(c.nDbms * 100 + c.nMajor);
        auto pDb = tcDbConnection::CreateUnconnected(c.nDbms, {c.nMajor, 0, 0}, {1, 0, 0});
        tcDbTable t(L"t", 1, pDb.get());
        EXPECT_EQ(t.GetNowExpression(), c.sNow);
        EXPECT_EQ(t.GetCommitText(), c.sCommit);
        EXPECT_EQ(t.m_bQuoteIdentifiers, c.bQuote);
        // The table reports half of the listed limit, by integer division: 4000 gives 2000, and
        // 65535 gives 32767.
        EXPECT_EQ(t.GetMaxVarcharLength(), c.nVarchar / 2);
        EXPECT_EQ(t.GetMaxMemoLength(), c.nMemo / 2);
        // A variable, not a literal, because AddColumn writes the quoted name back into it where
        // the dialect quotes identifiers.
        std::wstring sName = L"sortorder";
        t.AddColumn(sName, 2, 3);
        EXPECT_EQ(sName, c.bQuote ? L"\"sortorder\"" : L"sortorder");
    }
}

TEST(DbTableDialects, DateTimeLiteralsAndRecordsKeepTheMillisecond)
{
    auto pPg = tcDbConnection::CreateUnconnected(DBMS_POSTGRES, {15, 0, 0}, {13, 0, 0});
    auto pOra = tcDbConnection::CreateUnconnected(DBMS_ORACLE, {11, 0, 0}, {11, 0, 0});
    tcDbTable pg(L"t", 1, pPg.get()), ora(L"t", 1, pOra.get());
    const wxDateTime dt(5, wxDateTime::Mar, 2024, 7, 8, 9, 4);
    EXPECT_EQ(pg.FormatDateTimeLiteral(dt), L"'2024-03-05 07:08:09.004'");
    // Oracle's literal ends at the second, so the 4 ms are not in it, whereas PostgreSQL's pads
    // them to .004.
    EXPECT_EQ(ora.FormatDateTimeLiteral(dt), L"TO_DATE('2024-03-05:07:08:09','yyyy/mm/dd:hh24:mi:ss')");
    tsDbTimestamp ts = tDateTimeToSQLTimestamp(dt);
    // The fraction counts nanoseconds: 4 ms are 4,000,000.
    EXPECT_EQ(ts.fraction, 4000000u);
    EXPECT_EQ(tSQLTimestampToDateTime(ts), dt);
    // Conversion cuts and doesn't round: 999,999,999 ns would round up to 1000 ms, which is no
    // valid millisecond, and 1,500,000 ns give 1.
    ts.fraction = 999999999;
    EXPECT_EQ(tSQLTimestampToDateTime(ts).GetMillisecond(), 999);
    ts.fraction = 1500000;
    EXPECT_EQ(tSQLTimestampToDateTime(ts).GetMillisecond(), 1);
    EXPECT_FALSE(tSQLTimestampToDateTime(tsDbTimestamp()).IsValid()) << "the zeroed record of a NULL";
    // The other fields still hold the valid date from above, so it is 30 February alone that makes
    // the result invalid.
    ts.month = 2;
    ts.day = 30;
    EXPECT_FALSE(tSQLTimestampToDateTime(ts).IsValid());
}

TEST(DbTableDialects, ATextLongerThanItsColumnIsRefusedNotCut)
{
    tsDbConnectInfo info;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, nullptr));
    auto pDb = tDbGetConnection(info);
    ASSERT_TRUE(pDb);
    auto p = tMakeTable(pDb.get(), tName("long"));
    ASSERT_TRUE(p->Create());
    // Since the reported limit is a halved one, doubling it and adding 10 exceeds the full limit
    // too. SQLite doesn't enforce declared text lengths, so the refusal has to come from the table
    // class.
    const std::wstring sLong(static_cast<size_t>(p->GetMaxVarcharLength()) * 2 + 10, L'x');
    EXPECT_FALSE(p->InsertRow("?????", 1, sLong.c_str(), 0, tDateTimeToSQLTimestamp(wxDateTime::Now()), L""));
    EXPECT_FALSE(p->GetLastFailedInsert().empty());
}
