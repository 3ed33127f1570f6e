// The table layer against the embedded SQLite file and the private
// PostgreSQL and MariaDB servers: values byte for byte, retries, server
// time, counters and what reaches the logs.
#include "dbcache/tcDbTable.h"

#include "../../support/vkCaptureStdout.h"
#include "../../support/vkDbBackends.h"
#include "services/vkAssertReports.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace qtest;

namespace
{
// Joins the stem, the process id and a running number, so that two test runs on one server, or two
// tests in one run, don't meet in the same table: stem "types" in process 4321 gives
// "ds_types4321_1" on the first call. The counter is a plain int, so call it from one thread. The
// last line widens char by char, which is right for ASCII stems.
std::wstring tServerTable(const char* sStem)
{
    static int s_n = 0;
    const std::string s = std::string("ds_") + sStem + std::to_string(getpid()) + "_" + std::to_string(++s_n);
    return std::wstring(s.begin(), s.end());
}

// Every column type: key, text, integer, real, date-time, data text, long
// text.
std::unique_ptr<tcDbTable> tAllTypes(tcDbConnection* pDb, const std::wstring& sName)
{
    // The 7 equals the number of AddColumn calls below. Their order sets the zero-based positions
    // the tests read by: GetInt(0) is id, GetColumnString(6) is style. InsertRow takes its values
    // in the same order.
    auto p = std::make_unique<tcDbTable>(sName, 7, pDb);
    p->AddColumn(L"id", 2, 1);
    p->AddColumn(L"name", 1, 3);
    p->AddColumn(L"number", 2, 0);
    p->AddColumn(L"size", 3, 0);
    p->AddColumn(L"modified", 4, 3);
    p->AddColumn(L"data", 5, 0);
    p->AddColumn(L"style", 6, 0);
    return p;
}

// A table whose single integer column holds the last number handed out. The tests put exactly one
// row into it, and Increment moves that row on.
std::unique_ptr<tcDbTable> tCounter(tcDbConnection* pDb, const std::wstring& sName)
{
    auto p = std::make_unique<tcDbTable>(sName, 1, pDb);
    p->AddColumn(L"nextnodeid", 2, 0);
    return p;
}

// A text of n UTF-16 units with characters beyond the BMP, accents,
// apostrophes and backslashes.
std::wstring tLongText(size_t nUnits)
{
    std::wstring s;
    // One pass of the pattern is 8 characters but 9 UTF-16 units, because the emoji needs two.
    // Storing it in one wchar_t relies on a 32-bit wchar_t.
    const wchar_t aPattern[] = {L'a', L'\\', L'\u00e9', L'\'', L'\U0001F600', L'\\', L'\\', L'z'};
    size_t n = 0;
    for (size_t i = 0; n < nUnits; ++i)
    {
        const wchar_t c = aPattern[i % 8];
        const size_t nThis = static_cast<uint32_t>(c) >= 0x10000 ? 2 : 1;
        // Stops before a surrogate pair that would overshoot. With nUnits = 5, the first four
        // characters use 4 units and the emoji would make 6, so the loop ends at 4.
        if (n + nThis > nUnits)
            break;
        s += c;
        n += nThis;
    }
    // Fills the gap left by a pair that didn't fit, at most one unit, so the result has exactly
    // nUnits units. Callers depend on that to hit a buffer limit precisely.
    while (n < nUnits)
    {
        s += L'x';
        ++n;
    }
    return s;
}

// Holds no state of its own. The parameter picks the backend, and each test of this suite opens
// its connection in its own body.
class DbTableServer : public ::testing::TestWithParam<teBackend>
{
};
}

TEST_P(DbTableServer, EveryColumnTypeComesBackExactly)
{
    // The macro declares pDb and info under the names given here. Tests that need a second
    // connection pass info to tDbGetConnection.
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    auto p = tAllTypes(pDb.get(), tServerTable("types"));
    ASSERT_TRUE(p->Create()) << Narrow(pDb->GetLastError());
    // Counts UTF-16 units, not characters. If GetMaxMemoLength gave 1000, nMemo would be 2000: a
    // text of 1999 units must fit, and the 2000 units tried further down must fail.
    const int nMemo = p->GetMaxMemoLength() * 2;
    const int nVarchar = p->GetMaxVarcharLength() * 2;
    // The longest texts the buffers hold: one unit for the terminator.
    const std::wstring sLong = tLongText(static_cast<size_t>(nMemo - 1));
    const std::wstring sName = tLongText(static_cast<size_t>(std::min(nVarchar, 2000) - 1));
    // Quotes, backslashes, a statement end and a comment mark in one text: if a value were pasted
    // into the statement, or escaped once too often, the text read back would differ.
    const wchar_t* sTricky = L"O'Brien \\ \\\\ &tempapost_; '); DROP TABLE x; -- \U0001F600";
    const wxDateTime when(5, wxDateTime::Mar, 2024, 7, 8, 9, 4);
    // The format has one letter per column. A '?' takes the next argument, while the blank in the
    // third insert below takes none, which is why that call has six values for seven columns.
    ASSERT_TRUE(p->InsertRow("???????", 1, sName.c_str(), -7, 2.5, tDateTimeToSQLTimestamp(when), L"0A0B",
                             sLong.c_str()))
        << Narrow(pDb->GetLastError());
    ASSERT_TRUE(p->InsertRow("???????", 2, sTricky, 2147483647, -0.125, tDateTimeToSQLTimestamp(when), L"", sTricky));
    // An empty letter writes NULL: the time stamp then reads as no time.
    ASSERT_TRUE(p->InsertRow("???? ??", 3, L"", 0, 0.0, L"", L""));
    ASSERT_TRUE(pDb->CommitTrans());

    // The first argument is the order, the second the condition. Sorting by id makes the three
    // SelectNext calls meet rows 1, 2 and 3 in that sequence.
    ASSERT_TRUE(p->StartRead(L"id", L""));
    ASSERT_TRUE(p->SelectNext());
    EXPECT_EQ(p->GetInt(0), 1);
    EXPECT_TRUE(p->GetColumnString(1) == sName) << "name of " << sName.size() << " characters";
    EXPECT_EQ(p->GetInt(2), -7);
    EXPECT_FLOAT_EQ(p->GetReal(3), 2.5f);
    EXPECT_EQ(p->GetDateTime(4), when);
    EXPECT_EQ(p->GetColumnString(5), L"0A0B");
    const std::wstring sBack = p->GetColumnString(6);
    EXPECT_EQ(sBack.size(), sLong.size());
    EXPECT_TRUE(sBack == sLong) << "long text of " << nMemo - 1 << " units";
    ASSERT_TRUE(p->SelectNext());
    EXPECT_EQ(p->GetColumnString(1), sTricky);
    EXPECT_EQ(p->GetColumnStringRaw(6), sTricky);
    // The caller owns the copy, and the array form of unique_ptr releases it with delete[].
    std::unique_ptr<wchar_t[]> pCopy(p->GetColumnStringCopy(1));
    EXPECT_EQ(std::wstring(pCopy.get()), sTricky);
    EXPECT_EQ(p->GetInt(2), 2147483647);
    EXPECT_FLOAT_EQ(p->GetReal(3), -0.125f);
    ASSERT_TRUE(p->SelectNext());
    EXPECT_FALSE(p->GetDateTime(4).IsValid());
    EXPECT_FALSE(p->SelectNext());
    // Ends the read before the same table object goes on to write.
    p->ClearBulkQueryBuffers(true);

    // One unit more than the buffer fails the row and writes nothing.
    const std::wstring sTooLong = tLongText(static_cast<size_t>(nMemo));
    EXPECT_FALSE(p->InsertRow("???????", 4, L"", 0, 0.0, tDateTimeToSQLTimestamp(when), L"", sTooLong.c_str()));

    // Updates carry the same values unchanged.
    ASSERT_TRUE(p->StartAtomicTransaction());
    // Letters before the W are columns to set, letters after it are conditions, and the arguments
    // follow as name and value pairs: here name and style are set where id is 3.
    ASSERT_TRUE(p->Update("ssWi", L"name", sTricky, L"style", sLong.c_str(), L"id", 3));
    ASSERT_TRUE(p->EndAtomicTransaction(true)) << Narrow(pDb->GetLastError());
    ASSERT_TRUE(p->StartRead(L"", L"id = 3"));
    ASSERT_TRUE(p->SelectNext());
    EXPECT_EQ(p->GetColumnString(1), sTricky);
    EXPECT_TRUE(p->GetColumnString(6) == sLong);
    p->ClearBulkQueryBuffers(true);
    pDb->CommitTrans();
}

TEST_P(DbTableServer, ThreeTablesRollBackTogetherWhenOneAsks)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    // The tables are made and committed first, each with its row at 1, so the later rollback can
    // undo only the updates and not the tables themselves.
    const std::wstring aNames[] = {tServerTable("a"), tServerTable("b"), tServerTable("c")};
    for (const std::wstring& s : aNames)
    {
        auto p = tCounter(pDb.get(), s);
        ASSERT_TRUE(p->Create());
        ASSERT_TRUE(p->InsertRow("?", 1));
        ASSERT_TRUE(pDb->CommitTrans());
    }
    auto a = tCounter(pDb.get(), aNames[0]);
    auto b = tCounter(pDb.get(), aNames[1]);
    auto c = tCounter(pDb.get(), aNames[2]);
    // All three transactions are open at once on the one connection. None has ended when the next
    // begins, so they have to share a single outcome.
    for (tcDbTable* p : {a.get(), b.get(), c.get()})
    {
        ASSERT_TRUE(p->Open(false));
        ASSERT_TRUE(p->StartAtomicTransaction());
        ASSERT_TRUE(p->Update("iWi", L"nextnodeid", 5, L"nextnodeid", 1));
    }
    // The first true must not commit yet, because b still asks for a rollback, and the last true
    // must not override b. The return value reports that the call worked, not that the writes were
    // kept, so b's false also returns true.
    EXPECT_TRUE(a->EndAtomicTransaction(true));
    EXPECT_TRUE(b->EndAtomicTransaction(false));
    EXPECT_TRUE(c->EndAtomicTransaction(true));
    for (tcDbTable* p : {a.get(), b.get(), c.get()})
    {
        ASSERT_TRUE(p->StartRead(L"", L""));
        ASSERT_TRUE(p->SelectNext());
        EXPECT_EQ(p->GetInt(0), 1) << "every write undone";
        p->ClearBulkQueryBuffers(true);
    }
    pDb->CommitTrans();
}

TEST_P(DbTableServer, IncrementHandsOutTheRangeAndCommits)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    const std::wstring sTable = tServerTable("nextid");
    auto p = tCounter(pDb.get(), sTable);
    ASSERT_TRUE(p->Create());
    ASSERT_TRUE(p->InsertRow("?", 1000));
    ASSERT_TRUE(pDb->CommitTrans());
    // Returns the first number of the range and stores the last: from 1000, a step of 201 hands
    // out 1001 to 1201 and leaves 1201 in the row. The call further down then starts at 1202.
    EXPECT_EQ(p->Increment(L"nextnodeid", 0, L"", 201), 1001) << Narrow(pDb->GetLastError());
    // Committed: another connection sees the new value.
    auto pOther = tDbGetConnection(info);
    ASSERT_TRUE(pOther);
    auto q = tCounter(pOther.get(), sTable);
    ASSERT_TRUE(q->Open(false));
    ASSERT_TRUE(q->StartRead(L"", L""));
    ASSERT_TRUE(q->SelectNext());
    EXPECT_EQ(q->GetInt(0), 1201);
    q->ClearBulkQueryBuffers(true);
    pOther->CommitTrans();
    EXPECT_EQ(p->Increment(L"nextnodeid", 0, L"nextnodeid > 0", 21), 1202);
}

TEST_P(DbTableServer, ACounterMovedBetweenReadAndWriteGivesAFreshRange)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    const std::wstring sTable = tServerTable("moved");
    auto p = tCounter(pDb.get(), sTable);
    ASSERT_TRUE(p->Create());
    ASSERT_TRUE(p->InsertRow("?", 1000));
    ASSERT_TRUE(pDb->CommitTrans());
    // Another writer takes five numbers just before the first update lands.
    bool bMoved = false, bInside = false;
    // The hook sees a statement before it runs. bMoved limits the interference to one update, so a
    // second attempt by Increment can succeed. bInside lets the hook's own UPDATE pass if it comes
    // through here again, which would otherwise recurse without end.
    pDb->SetStatementHook([&](const std::wstring& sStatement, const std::vector<tsDbParam>&) {
        if (bMoved || bInside || sStatement.rfind(L"UPDATE", 0) != 0)
            return DB_HOOK_RUN;
        bInside = true;
        EXPECT_TRUE(pDb->ExecSql(L"UPDATE " + sTable + L" SET nextnodeid = nextnodeid + 5"));
        bInside = false;
        bMoved = true;
        return DB_HOOK_RUN;
    });
    const int nFirst = p->Increment(L"nextnodeid", 0, L"", 201);
    // The hook holds references to locals of this test, so it is taken off as soon as the call
    // under test is done.
    pDb->SetStatementHook(nullptr);
    EXPECT_TRUE(bMoved);
    // 1000 plus the 5 taken is 1005, so the range runs from 1006 to 1206 and the next single
    // number is 1207.
    EXPECT_EQ(nFirst, 1006) << "the range starts after the numbers the other writer took";
    EXPECT_EQ(p->Increment(L"nextnodeid", 0, L"", 1), 1207);
}

TEST_P(DbTableServer, TwoConnectionsGetDisjointRanges)
{
    if (GetParam() == BACKEND_SQLITE)
        GTEST_SKIP() << "one writer at a time on the embedded file";
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    const std::wstring sTable = tServerTable("ranges");
    {
        auto p = tCounter(pDb.get(), sTable);
        ASSERT_TRUE(p->Create());
        ASSERT_TRUE(p->InsertRow("?", 1000));
        ASSERT_TRUE(pDb->CommitTrans());
    }
    // Each thread gets its own connection and its own table object, so the threads meet in the
    // server's row and not in shared client state.
    auto pDb2 = tDbGetConnection(info);
    ASSERT_TRUE(pDb2);
    auto t1 = tCounter(pDb.get(), sTable);
    auto t2 = tCounter(pDb2.get(), sTable);
    ASSERT_TRUE(t1->Open(false));
    ASSERT_TRUE(t2->Open(false));
    const int nCalls = 40, nStep = 201;
    std::vector<int> a1, a2;
    // Each thread appends to its own vector, so no lock is needed. The vectors are read only after
    // both joins.
    auto run = [&](tcDbTable* p, std::vector<int>* pOut) {
        for (int i = 0; i < nCalls; ++i)
            pOut->push_back(p->Increment(L"nextnodeid", 0, L"", nStep));
    };
    std::thread th1(run, t1.get(), &a1), th2(run, t2.get(), &a2);
    th1.join();
    th2.join();
    std::vector<int> aAll = a1;
    aAll.insert(aAll.end(), a2.begin(), a2.end());
    // The threads interleave in an unknown order. After sorting, comparing neighbours is enough to
    // find an overlap: 1001 must be followed by 1202 or more. Without failures the 80 calls use
    // the numbers 1001 to 17080.
    std::sort(aAll.begin(), aAll.end());
    ASSERT_EQ(aAll.size(), static_cast<size_t>(2 * nCalls));
    int nFailed = 0;
    for (size_t i = 0; i < aAll.size(); ++i)
    {
        // A 0 is a failed call and not the start of a range, so it is counted and left out of the
        // comparison.
        if (aAll[i] == 0)
        {
            ++nFailed;
            continue;
        }
        if (i + 1 < aAll.size())
        {
            EXPECT_GE(aAll[i + 1], aAll[i] + nStep) << "ranges overlap at " << aAll[i];
        }
    }
    // The conditional update of the row-lock form may miss under a race;
    // a miss is a 0, never a shared range.
    EXPECT_EQ(nFailed, 0);
}

TEST_P(DbTableServer, TheServerTimeFallsBackToItsQueryWhenNoRowReturnsIt)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    auto p = tAllTypes(pDb.get(), tServerTable("now"));
    ASSERT_TRUE(p->Create());
    // The letter n stands for the server's time and takes no argument, so six values fill seven
    // columns.
    ASSERT_TRUE(p->InsertRow("????n??", 1, L"a", 0, 0.0, L"", L""));
    ASSERT_TRUE(pDb->CommitTrans());
    // Five minutes of slack, so a server clock slightly behind the local one doesn't fail the
    // comparisons.
    const wxDateTime before = wxDateTime::UNow() - wxTimeSpan::Minutes(5);
    ASSERT_TRUE(p->StartAtomicTransaction());
    // No row matches, so nothing comes back from the UPDATE itself.
    std::string sOut = tCaptureStdout([&] { EXPECT_TRUE(p->Update("nWi", L"modified", L"id", 999)); });
    if (GetParam() == BACKEND_POSTGRESQL)
    {
        EXPECT_NE(sOut.find("Warning: Executing m_pNow fallback"), std::string::npos) << sOut;
    }
    ASSERT_TRUE(p->EndAtomicTransaction(true));
    wxDateTime now;
    // The first call hands out the time kept from the update without a message. The second finds
    // nothing kept, prints the error and must still return a valid time.
    sOut = tCaptureStdout([&] { now = p->GetLastNow(); });
    EXPECT_TRUE(now.IsValid());
    EXPECT_TRUE(now.IsLaterThan(before));
    EXPECT_EQ(sOut.find("m_pNow"), std::string::npos) << sOut;
    sOut = tCaptureStdout([&] { now = p->GetLastNow(); });
    EXPECT_NE(sOut.find("ERROR: m_pNow NULL!!!!!!!!"), std::string::npos) << "handed out once";
    EXPECT_TRUE(now.IsValid());
    const wxDateTime server = p->GetNow();
    EXPECT_TRUE(server.IsValid());
    EXPECT_TRUE(server.IsLaterThan(before));
}

TEST_P(DbTableServer, LockedTablesAndStatisticsRunOnTheServer)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    auto p = tCounter(pDb.get(), tServerTable("lock"));
    ASSERT_TRUE(p->Create());
    ASSERT_TRUE(p->InsertRow("?", 1));
    ASSERT_TRUE(pDb->CommitTrans());
    ASSERT_TRUE(p->StartAtomicTransaction());
    // Taken inside the open transaction. The update that follows shows that the lock doesn't shut
    // out the connection holding it.
    ASSERT_TRUE(p->LockTableForExclusiveWrite()) << Narrow(pDb->GetLastError());
    ASSERT_TRUE(p->Update("iWi", L"nextnodeid", 2, L"nextnodeid", 1));
    ASSERT_TRUE(p->EndAtomicTransaction(true)) << Narrow(pDb->GetLastError());
    EXPECT_TRUE(p->UpdateStatistics()) << Narrow(pDb->GetLastError());
    pDb->CommitTrans();
}

TEST_P(DbTableServer, AFailedUsersUpdateLogsNoPassword)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    auto p = std::make_unique<tcDbTable>(tServerTable("users"), 3, pDb.get());
    p->AddColumn(L"user_id", 2, 1);
    p->AddColumn(L"name", 1, 0);
    p->AddColumn(L"pass", 1, 0);
    ASSERT_TRUE(p->Create());
    ASSERT_TRUE(p->InsertRow("???", 1, L"ann", L"Secret-Pa55"));
    // The same key again: the insert fails.
    std::string sOut = tCaptureStdout([&] { EXPECT_FALSE(p->InsertRow("???", 1, L"ann", L"Secret-Pa55")); });
    EXPECT_EQ(p->GetLastFailedInsert().find(L"Secret"), std::wstring::npos);
    // PostgreSQL refuses further statements in a transaction once one has failed, so the failed
    // insert is rolled back before the update is tried.
    pDb->RollbackTrans();
    const wxString sTrace = wxFileName::CreateTempFileName("sqltrace");
    ASSERT_TRUE(pDb->SetSqlLogging(true, sTrace.ToStdWstring()));
    ASSERT_TRUE(p->StartAtomicTransaction());
    // A column that is not there fails the statement on every system.
    sOut += tCaptureStdout(
        [&] { EXPECT_FALSE(p->Update("ssWi", L"pass", L"Secret-Pa55", L"no_such_column", L"x", L"user_id", 1)); });
    p->EndAtomicTransaction(false);
    // Logging is switched off before the trace file is read and removed.
    pDb->SetSqlLogging(false);
    // Shows that the statement did reach the output. Without it, the missing password below would
    // prove nothing, as empty output would pass too. The search for UPDATE in the trace file does
    // the same job there.
    EXPECT_NE(sOut.find("no_such_column"), std::string::npos) << "the statement is logged: " << sOut;
    EXPECT_EQ(sOut.find("Secret"), std::string::npos) << sOut;
    std::ifstream f(sTrace.ToStdString());
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_NE(ss.str().find("UPDATE"), std::string::npos);
    EXPECT_EQ(ss.str().find("Secret"), std::string::npos) << ss.str();
    wxRemoveFile(sTrace);
}

namespace
{
// The indexes the system holds for a table, read from its catalogue.
int tIndexCount(tcDbConnection* pDb, teBackend e, const std::wstring& sTable)
{
    std::wstring s;
    // Each system keeps its indexes in a different catalogue. The MariaDB view has one row per
    // indexed column, so DISTINCT is needed to count an index over two columns once.
    if (e == BACKEND_SQLITE)
        s = L"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + sTable + L"'";
    else if (e == BACKEND_POSTGRESQL)
        s = L"SELECT COUNT(*) FROM pg_indexes WHERE tablename = '" + sTable + L"'";
    else
        s = L"SELECT COUNT(DISTINCT index_name) FROM information_schema.statistics WHERE table_schema = DATABASE() "
            L"AND table_name = '" + sTable + L"'";
    // Serves only as a reader: no table "counted" is created, and the one integer column receives
    // the result of the COUNT.
    tcDbTable count(L"counted", 1, pDb);
    count.AddColumn(L"n", 2, 0);
    if (!count.StartSQLRead(s) || !count.SelectNext())
        return -1;
    const int n = count.GetInt(0);
    count.ClearBulkQueryBuffers(true);
    // Ends any transaction the read opened, so none is left over when the test goes on to drop or
    // rebuild indexes.
    pDb->CommitTrans();
    return n;
}
}

TEST_P(DbTableServer, ABulkWriteOfANewTableMakesItsIndexesAfterTheRows)
{
    QTEST_CONNECT_OR_SKIP(GetParam(), pDb, info);
    const std::wstring sName = tServerTable("bulk");
    auto p = tAllTypes(pDb.get(), sName);
    ASSERT_TRUE(p->Create()) << Narrow(pDb->GetLastError());
    // The number of indexes straight after Create is the yardstick: it must fall after
    // BeginBulkWrite and be back after EndBulkWrite.
    const int nMade = tIndexCount(pDb.get(), GetParam(), sName);
    ASSERT_GT(nMade, 0);
    ASSERT_TRUE(p->BeginBulkWrite()) << Narrow(pDb->GetLastError());
    EXPECT_LT(tIndexCount(pDb.get(), GetParam(), sName), nMade) << "the rows go in without their indexes";
    const wxDateTime when(5, wxDateTime::Mar, 2024, 7, 8, 9, 4);
    p->SetBulkCounts(50, 1);
    // The steps nest: bulk write, transaction, bulk insert, ended in the reverse order. The
    // transaction is therefore committed before EndBulkWrite brings the indexes back.
    ASSERT_TRUE(p->StartAtomicTransaction());
    ASSERT_TRUE(p->StartBulkInsert());
    // 120 is not a multiple of the 50 set above, so the count doesn't come out even. The temporary
    // name text lives only until InsertRow returns.
    for (int i = 1; i <= 120; ++i)
        ASSERT_TRUE(p->InsertRow("???????", i, (L"name" + std::to_wstring(i)).c_str(), i, 0.5,
                                 tDateTimeToSQLTimestamp(when), L"", L"style"));
    ASSERT_TRUE(p->EndBulkInsert());
    ASSERT_TRUE(p->EndAtomicTransaction(true)) << Narrow(pDb->GetLastError());
    ASSERT_TRUE(p->EndBulkWrite()) << Narrow(pDb->GetLastError());
    EXPECT_EQ(tIndexCount(pDb.get(), GetParam(), sName), nMade);
    ASSERT_TRUE(p->StartRead(L"", L"name = 'name77'"));
    ASSERT_TRUE(p->SelectNext());
    EXPECT_EQ(p->GetInt(0), 77);
    p->ClearBulkQueryBuffers(true);
    pDb->CommitTrans();
    // A table opened, not created here, keeps its indexes through a bulk write.
    auto opened = tAllTypes(pDb.get(), sName);
    ASSERT_TRUE(opened->Open(true));
    ASSERT_TRUE(opened->BeginBulkWrite());
    EXPECT_EQ(tIndexCount(pDb.get(), GetParam(), sName), nMade);
    ASSERT_TRUE(opened->EndBulkWrite());
    // Dropped by the object that made it, and only by that one.
    EXPECT_TRUE(opened->DropCreated());
    EXPECT_TRUE(pDb->TableExists(sName));
    EXPECT_TRUE(p->DropCreated()) << Narrow(pDb->GetLastError());
    EXPECT_FALSE(pDb->TableExists(sName));
}

// Runs the whole suite once per backend. The last argument names each instance after its backend
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Backends, DbTableServer, ::testing::Values(BACKEND_SQLITE, BACKEND_POSTGRESQL, BACKEND_MARIADB),
                         [](const ::testing::TestParamInfo<teBackend>& i) { return std::string(BackendName(i.param)); });

// A connection that fails its first reads: the layer retries 100 ms apart.
TEST(DbTableRetries, AReadThatFailsFiftyTimesSucceedsOnTheFiftyFirst)
{
    tsDbConnectInfo info;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, nullptr));
    auto pDb = tDbGetConnection(info);
    ASSERT_TRUE(pDb);
    auto p = tCounter(pDb.get(), tServerTable("retry"));
    ASSERT_TRUE(p->Create());
    ASSERT_TRUE(p->InsertRow("?", 42));
    ASSERT_TRUE(pDb->CommitTrans());
    std::atomic<int> nFailLeft{50};
    int nSelects = 0;
    pDb->SetStatementHook([&](const std::wstring& s, const std::vector<tsDbParam>&) {
        // rfind with position 0 looks only at the start of the text, so this tests for a leading
        // SELECT. Other statements are neither counted nor failed.
        if (s.rfind(L"SELECT", 0) != 0)
            return DB_HOOK_RUN;
        ++nSelects;
        // The old value is compared before the decrement: 50 down to 1 fail, which is 50
        // statements, and the 51st sees 0 and runs.
        return nFailLeft-- > 0 ? DB_HOOK_FAIL : DB_HOOK_RUN;
    });
    const auto t0 = std::chrono::steady_clock::now();
    std::string sOut = tCaptureStdout([&] { EXPECT_TRUE(p->StartRead(L"", L"")); });
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(nSelects, 51);
    // The waits add up to 5.0 seconds, and the limit of 4.9 leaves a little room for timing.
    EXPECT_GE(dSeconds, 4.9) << "50 waits of 100 ms";
    EXPECT_EQ(sOut.find("StartRead failed"), std::string::npos);
    ASSERT_TRUE(p->SelectNext());
    EXPECT_EQ(p->GetInt(0), 42);
    p->ClearBulkQueryBuffers(true);

    // A whole statement that never runs: 50 retry lines, then the failure
    // with the statement.
    nFailLeft = 1000;
    nSelects = 0;
    const std::wstring sStatement = L"SELECT nextnodeid FROM " + p->GetTableName();
    sOut = tCaptureStdout([&] { EXPECT_FALSE(p->StartSQLRead(sStatement)); });
    EXPECT_EQ(nSelects, 51);
    size_t nRetries = 0;
    for (size_t n = sOut.find("StartSQLRead Retry failed query"); n != std::string::npos;
         n = sOut.find("StartSQLRead Retry failed query", n + 1))
        ++nRetries;
    // One less than the SELECTs counted, as the first of the 51 attempts is not a retry.
    EXPECT_EQ(nRetries, 50u);
    EXPECT_NE(sOut.find("StartSQLRead failed [" + Narrow(p->GetTableName()) + "] [" + Narrow(sStatement) + "]"),
              std::string::npos)
        << sOut;

    // The same for StartRead: the order text and an empty pair of brackets
    // for the empty where text.
    nSelects = 0;
    sOut = tCaptureStdout([&] { EXPECT_FALSE(p->StartRead(L"nextnodeid", L"")); });
    EXPECT_EQ(nSelects, 51);
    EXPECT_NE(sOut.find("StartRead failed [" + Narrow(p->GetTableName()) + "] [nextnodeid] []"), std::string::npos)
        << sOut;
    // A read that failed must not leave the table object marked as reading.
    EXPECT_FALSE(p->IsReading());
}

// On a lost connection either read gives up once the retry window has
// passed, so that the caller's reconnect loop says the outage, instead of
// trying 50 times in silence.
TEST(DbTableRetries, OnALostConnectionEitherReadGivesUpAfterTheRetryWindow)
{
    tsDbConnectInfo info;
    std::string sWhy;
    if (!BackendConnectInfo(BACKEND_POSTGRESQL, info, &sWhy))
        GTEST_SKIP() << sWhy;
    // The waits that fit into the window, plus two for the first attempt and a rounded-down
    // division. A window of 500 ms with pauses of 100 ms would allow 7.
    constexpr int nMost = static_cast<int>(tcDbTable::kLostReadRetryWindow / tcDbTable::kReadRetryPause) + 2;
    // Keeps the upper limit checked below meaningful: were it as high as kReadRetries, running
    // through all the retries would pass as well.
    static_assert(nMost < tcDbTable::kReadRetries, "the window ends the retries early");
    for (const bool bStatement : {false, true})
    {
        SCOPED_TRACE(bStatement ? "StartSQLRead" : "StartRead");
        // A fresh connection for each kind of read, since the pass before has shut its own.
        auto pDb = tDbGetConnection(info);
        ASSERT_TRUE(pDb);
        auto p = tCounter(pDb.get(), tServerTable("lost"));
        ASSERT_TRUE(p->Create());
        ASSERT_TRUE(pDb->CommitTrans());
        int nSelects = 0;
        pDb->SetStatementHook([&](const std::wstring& s, const std::vector<tsDbParam>&) {
            // Adds 1 for a SELECT and 0 otherwise. The hook only counts attempts here; the
            // failures come from the shut socket.
            nSelects += s.rfind(L"SELECT", 0) == 0;
            return DB_HOOK_RUN;
        });
        pDb->ShutSocket();
        const std::string sOut = tCaptureStdout([&] {
            EXPECT_FALSE(bStatement ? p->StartSQLRead(L"SELECT nextnodeid FROM " + p->GetTableName())
                                    : p->StartRead(L"", L""));
        });
        EXPECT_TRUE(pDb->IsConnectionLost()) << Narrow(pDb->GetLastError());
        EXPECT_GE(nSelects, 2);
        EXPECT_LE(nSelects, nMost);
        EXPECT_NE(sOut.find(bStatement ? "StartSQLRead failed" : "StartRead failed"), std::string::npos) << sOut;
        EXPECT_FALSE(p->IsReading());
    }
}

// While the stress tests run, each connection writes its statements into
// "sqllog.txt" in the working folder: texts with their placeholders only.
TEST(DbTableStressLog, TheSqlLogHoldsStatementsButNoValues)
{
    tsDbConnectInfo info;
    ASSERT_TRUE(BackendConnectInfo(BACKEND_SQLITE, info, nullptr));
    auto pDb = tDbGetConnection(info);
    ASSERT_TRUE(pDb);
    const wxString sDir = wxFileName::CreateTempFileName("sqllog");
    // CreateTempFileName makes a file to reserve the name. It has to go before a folder can take
    // its place.
    wxRemoveFile(sDir);
    ASSERT_TRUE(wxMkdir(sDir));
    // The working folder belongs to the whole process, so the old one is kept and set again for
    // the tests that follow.
    const wxString sOld = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(sDir));
    tsStressTestHooks hooks;
    hooks.fRunning = [] { return true; };
    // The hooks are shared by the whole process. Reporting stress tests as running is what makes
    // the connection write its log.
    tServiceHooks().StressTests = hooks;
    {
        auto p = std::make_unique<tcDbTable>(tServerTable("users"), 2, pDb.get());
        p->AddColumn(L"user_id", 2, 1);
        p->AddColumn(L"pass", 1, 0);
        // EXPECT rather than ASSERT from here on: a failed ASSERT would leave the test at once,
        // with the hooks and the working folder still changed for later tests.
        EXPECT_TRUE(p->Create());
        EXPECT_TRUE(p->InsertRow("??", 1, L"Secret-Pa55"));
        EXPECT_TRUE(p->StartAtomicTransaction());
        EXPECT_TRUE(p->Update("sWi", L"pass", L"Other-Secret", L"user_id", 1));
        EXPECT_TRUE(p->EndAtomicTransaction(true));
    }
    tServiceHooks().StressTests = tsStressTestHooks();
    // Stops the log before the file is read and deleted. The file is opened by its full path, as
    // the working folder is set back first.
    pDb->SetSqlLogging(false);
    wxSetWorkingDirectory(sOld);
    std::ifstream f((sDir + "/sqllog.txt").ToStdString());
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_NE(ss.str().find("INSERT INTO"), std::string::npos) << ss.str();
    EXPECT_NE(ss.str().find("UPDATE"), std::string::npos);
    EXPECT_EQ(ss.str().find("Secret"), std::string::npos) << ss.str();
    // The file goes first, because wxRmdir removes only an empty folder.
    wxRemoveFile(sDir + "/sqllog.txt");
    wxRmdir(sDir);
}
