// The table layer's SQL per database system, read back from a connection
// that records every statement instead of sending it.
#include "dbcache/tcDbTable.h"

#include "../../support/vkCaptureStdout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Runs the table layer on connections that were made without a database and compares the SQL it
// builds for each system. A hook on the connection stores each statement with its parameters and
// reports success, so whole sequences of calls run without a server. The log is filled in the
// order of sending, which lets the tests check order and silence as well as wording; they clear it
// between steps. Tests that only ask for a dialect's texts or limits use a connection without the
// hook.
struct tsRecorded
{
    std::wstring sSql;
    std::vector<tsDbParam> aParams;
};

// A connection of the given system that takes every statement as done.
std::unique_ptr<tcDbConnection> tRecording(int nDbms, int nMajor, std::vector<tsRecorded>& aLog,
                                           const std::wstring& sDbmsName = L"")
{
    // The major version matters as well as the system code. The name is for systems that the code
    // alone does not tell, such as the embedded file, which comes as DBMS_UNKNOWN with the name
    // "SQLite".
    auto p = tcDbConnection::CreateUnconnected(nDbms, {nMajor, 0, 0}, {1, 0, 0}, sDbmsName);
    // The hook keeps a reference to the caller's log, so the log has to outlive the connection;
    // the tests declare it first.
    p->SetStatementHook([&aLog](const std::wstring& s, const std::vector<tsDbParam>& a) {
        aLog.push_back({s, a});
        // Tells the connection to take the statement as done and not to send it.
        return DB_HOOK_SUCCEED;
    });
    return p;
}

std::vector<std::wstring> tStatements(const std::vector<tsRecorded>& aLog, const wchar_t* sStart)
{
    // Keeps the statements that begin with sStart, in the order they were sent. "CREATE INDEX"
    // does not match "CREATE UNIQUE INDEX", so unique indexes need a call of their own.
    std::vector<std::wstring> a;
    for (const tsRecorded& r : aLog)
        if (r.sSql.rfind(sStart, 0) == 0)
            a.push_back(r.sSql);
    return a;
}

// Cuts each character down to a char, which is enough for failure messages; it is no conversion
// for text beyond ASCII.
std::string tNarrowSql(const std::wstring& s) { return std::string(s.begin(), s.end()); }
}

TEST(DbTableDialect, EverySystemCodeAndVersionGetsItsRow)
{
    // Two systems appear with two versions because the version changes the row: SQL Server 8 casts
    // text to NVARCHAR and has the smaller memo limit, version 9 does neither; MySQL 4 allows
    // 65535 for a varchar, version 10 only 2000.
    struct
    {
        int nDbms;
        int nMajor;
        const wchar_t* sName;
        const wchar_t* sNowQuery;
        const wchar_t* sNow;
        const wchar_t* sUnicode;
        const wchar_t* sForUpdate;
        const wchar_t* sCommit;
        const wchar_t* sLock;
        const wchar_t* sUnlock;
        const wchar_t* sCast;
        const wchar_t* sCastEnd;
        const wchar_t* sStats;
        const wchar_t* sReturning;
        bool bQuote, bReturning, bLongIndex, bPrefix, bForUpdate;
        int nVarchar, nMemo;
    } aCases[] = {
        {DBMS_INFORMIX, 1, L"", L"SELECT Now()", L"Now()", L"", L"FOR UPDATE", L"COMMIT WORK",
         L"LOCK TABLE %s IN EXCLUSIVE MODE;", L"", L"", L"", L"", L"RETURNING %s", false, true, true, false, true, 255, 65535},
        {DBMS_ORACLE, 11, L"", L"SELECT sysdate from dual;", L"sysdate", L"", L"FOR UPDATE", L"COMMIT WORK",
         L"LOCK TABLE %s IN EXCLUSIVE MODE;", L"", L"to_char(", L")", L"", L"", true, false, false, false, true, 4000, 65535},
        {DBMS_MS_SQL_SERVER, 8, L"", L"SELECT CURRENT_TIMESTAMP AS Expr1", L"CURRENT_TIMESTAMP", L"N",
         L"with (updlock,rowlock)", L"COMMIT WORK", L"exec sp_getapplock '%s','exclusive';", L"", L"CAST(",
         L" AS NVARCHAR)", L"UPDATE STATISTICS %s", L"OUTPUT inserted.%s", true, true, false, false, true, 8000, 65535},
        {DBMS_MS_SQL_SERVER, 9, L"", L"SELECT CURRENT_TIMESTAMP AS Expr1", L"CURRENT_TIMESTAMP", L"N",
         L"with (updlock,rowlock)", L"COMMIT WORK", L"exec sp_getapplock '%s','exclusive';", L"", L"", L"",
         L"UPDATE STATISTICS %s", L"OUTPUT inserted.%s", true, true, false, false, true, 8000, 500000},
        {DBMS_MY_SQL, 4, L"", L"SELECT Now()", L"Now()", L"", L"FOR UPDATE", L"COMMIT", L"SELECT GET_LOCK(\"%s\",-1)",
         L"SELECT RELEASE_LOCK(\"%s\")", L"", L"", L"ANALYZE TABLE %s", L"", false, false, true, true, true, 65535, 65535},
        {DBMS_MY_SQL, 10, L"", L"SELECT Now()", L"Now()", L"", L"FOR UPDATE", L"COMMIT", L"SELECT GET_LOCK(\"%s\",-1)",
         L"SELECT RELEASE_LOCK(\"%s\")", L"", L"", L"ANALYZE TABLE %s", L"", false, false, true, true, true, 2000, 65535},
        {DBMS_POSTGRES, 15, L"", L"SELECT CAST(timeofday() AS timestamp)", L"CAST(timeofday() AS timestamp)", L"",
         L"FOR UPDATE", L"COMMIT WORK", L"LOCK TABLE %s IN EXCLUSIVE MODE;", L"", L"", L"", L"ANALYZE %s",
         L"RETURNING %s", false, true, true, false, true, 400000, 500000},
        // The embedded file: its own clock expression, commits through the
        // driver, no table lock, no row lock, no RETURNING.
        {DBMS_UNKNOWN, 3, L"SQLite", L"SELECT strftime('%Y-%m-%d %H:%M:%f','now','localtime')",
         L"strftime('%Y-%m-%d %H:%M:%f','now','localtime')", L"", L"", L"", L"", L"", L"", L"", L"ANALYZE %s", L"",
         false, false, true, false, true, 400000, 500000},
    };
    for (const auto& c : aCases)
    {
        // Marks the case in a failure message by code and version in one number: version 15 of a
        // system with code 7 would show as 715.
        SCOPED_TRACE(c.nDbms * 100 + c.nMajor);
        auto pDb = tcDbConnection::CreateUnconnected(c.nDbms, {c.nMajor, 0, 0}, {1, 0, 0}, c.sName);
        tcDbTable t(L"t", 1, pDb.get());
        EXPECT_EQ(t.GetNowQuery(), c.sNowQuery);
        EXPECT_EQ(t.GetNowExpression(), c.sNow);
        EXPECT_EQ(t.GetUnicodePrefix(), c.sUnicode);
        EXPECT_EQ(t.GetSelectForUpdateText(), c.sForUpdate);
        EXPECT_EQ(t.GetCommitText(), c.sCommit);
        EXPECT_EQ(t.GetLockTableText(), c.sLock);
        EXPECT_EQ(t.GetUnlockTableText(), c.sUnlock);
        EXPECT_EQ(t.GetTextCastPrefix(), c.sCast);
        EXPECT_EQ(t.GetTextCastSuffix(), c.sCastEnd);
        EXPECT_EQ(t.GetUpdateStatisticsText(), c.sStats);
        EXPECT_EQ(t.GetReturningText(), c.sReturning);
        EXPECT_EQ(t.m_bQuoteIdentifiers, c.bQuote);
        EXPECT_EQ(t.UsesReturning(), c.bReturning);
        EXPECT_EQ(t.IndexesLongText(), c.bLongIndex);
        EXPECT_EQ(t.UsesIndexPrefix(), c.bPrefix);
        EXPECT_EQ(t.CanSelectForUpdate(), c.bForUpdate);
        // The table reports half the stored limit, rounded down: 4000 gives 2000 and 255 gives
        // 127.
        EXPECT_EQ(t.GetMaxVarcharLength(), c.nVarchar / 2);
        EXPECT_EQ(t.GetMaxMemoLength(), c.nMemo / 2);
    }
}

TEST(DbTableDialect, DriverLimitsAreClampedTo500000)
{
    // Informix has no numbers of its own here, so the driver's are used. The long text limit is
    // raised to the text limit when it is smaller: 1000 and 200 give 1000 and 1000. Each is cut at
    // 500000, so 600000 and 100 end as 500000 for both.
    struct
    {
        int nDbms;
        int nVarchar, nMemo;
        int nWantVarchar, nWantMemo;
    } aCases[] = {
        {DBMS_INFORMIX, 600000, 100, 500000, 500000},
        {DBMS_INFORMIX, 1000, 200, 1000, 1000},
        {DBMS_INFORMIX, 100, 9000000, 100, 500000},
        // The system's own numbers win over the driver's, then the clamp.
        {DBMS_POSTGRES, 10, 20, 400000, 500000},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nVarchar);
        auto pDb = tcDbConnection::CreateUnconnected(c.nDbms, {15, 0, 0}, {1, 0, 0});
        // The driver's limits are set before the table is made on the connection.
        pDb->SetTextLimits(c.nVarchar, c.nMemo);
        tcDbTable t(L"t", 1, pDb.get());
        EXPECT_EQ(t.GetMaxVarcharLength(), c.nWantVarchar / 2);
        EXPECT_EQ(t.GetMaxMemoLength(), c.nWantMemo / 2);
    }
}

TEST(DbTableDialect, IndexesAreNamedAndShapedPerSystem)
{
    // Index columns at 2 (integer), 3 (long text) and 5 (text).
    struct
    {
        // Plain indexes count 1, 2, 3 over the index columns and those named idxu_ have a count of
        // their own, so c6 gets idxu_wq_t_1. Long values are indexed by their start: the first 500
        // characters on PostgreSQL, the first 20 on MySQL.
        int nDbms;
        std::vector<std::wstring> aIndexes;
    } aCases[] = {
        {DBMS_POSTGRES,
         {L"CREATE INDEX idx_wq_t_1 ON wq_t (c2)", L"CREATE INDEX idx_wq_t_2 ON wq_t ((substr(c3,1,500)))",
          L"CREATE INDEX idx_wq_t_3 ON wq_t ((substr(c5,1,500)))",
          // The plain form that equality and IN() on the short text can use.
          L"CREATE INDEX idxb_wq_t_3 ON wq_t (c5)", L"CREATE UNIQUE INDEX idxu_wq_t_1 ON wq_t ((substr(c6,1,500)))"}},
        {DBMS_MY_SQL,
         {L"CREATE INDEX idx_wq_t_1 ON wq_t (c2)", L"CREATE INDEX idx_wq_t_2 ON wq_t (c3(20))",
          L"CREATE INDEX idx_wq_t_3 ON wq_t (c5(20))", L"CREATE INDEX idxu_wq_t_1 ON wq_t (c6)"}},
        // No index on a long text, but the number is used up.
        {DBMS_ORACLE,
         {L"CREATE INDEX idx_wq_t_1 ON wq_t (\"c2\")", L"CREATE INDEX idx_wq_t_3 ON wq_t (\"c5\")",
          L"CREATE INDEX idxu_wq_t_1 ON wq_t (\"c6\")"}},
        {DBMS_MS_SQL_SERVER,
         {L"CREATE INDEX idx_wq_t_1 ON wq_t (\"c2\")", L"CREATE INDEX idx_wq_t_3 ON wq_t (\"c5\")",
          L"CREATE INDEX idxu_wq_t_1 ON wq_t (\"c6\")"}},
        {DBMS_INFORMIX,
         {L"CREATE INDEX idx_wq_t_1 ON wq_t (c2)", L"CREATE INDEX idx_wq_t_2 ON wq_t (c3)",
          L"CREATE INDEX idx_wq_t_3 ON wq_t (c5)", L"CREATE INDEX idxu_wq_t_1 ON wq_t (c6)"}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nDbms);
        std::vector<tsRecorded> aLog;
        auto pDb = tRecording(c.nDbms, 15, aLog);
        tcDbTable t(L"wq_t", 7, pDb.get());
        // Read the two arrays together, column by column. Kind 3 asks for an index and kind 2 for
        // the idxu_ one, so c2, c3, c5 and c6 get indexes; c3 has type 6, the long text.
        const int aTypes[] = {2, 1, 2, 6, 3, 1, 1};
        const int aKinds[] = {1, 0, 3, 3, 0, 3, 2};
        for (int i = 0; i < 7; ++i)
        {
            std::wstring sName = L"c" + std::to_wstring(i);
            // AddColumn changes the name it is given: where identifiers are quoted, sName comes
            // back with the quotes in it, and the SQL then uses that form.
            t.AddColumn(sName, aTypes[i], aKinds[i]);
            EXPECT_EQ(sName, t.m_bQuoteIdentifiers ? L"\"c" + std::to_wstring(i) + L"\"" : L"c" + std::to_wstring(i));
        }
        ASSERT_TRUE(t.Create());
        // Plain indexes are collected first and unique ones after them, so the expected lists are
        // in this order, not necessarily in the order of sending. Only PostgreSQL creates the
        // idxu_ index as UNIQUE.
        std::vector<std::wstring> aCreated = tStatements(aLog, L"CREATE INDEX");
        for (const std::wstring& s : tStatements(aLog, L"CREATE UNIQUE INDEX"))
            aCreated.push_back(s);
        EXPECT_EQ(aCreated, c.aIndexes);
        ASSERT_FALSE(tStatements(aLog, L"CREATE TABLE").empty());
        EXPECT_NE(tStatements(aLog, L"CREATE TABLE")[0].find(t.m_bQuoteIdentifiers ? L"\"c3\"" : L"c3"), std::wstring::npos);
        // The table and its indexes are settled together at the end of Create.
        EXPECT_EQ(aLog.back().sSql, L"COMMIT");
        aLog.clear();
        // Calling Create again must succeed without sending anything, so a caller may repeat it.
        EXPECT_TRUE(t.Create()) << "an open table only answers";
        EXPECT_TRUE(aLog.empty());
    }
}

TEST(DbTableDialect, UpdateTextsCarryNoValuesOnAnySystem)
{
    // The three texts are the update with integers, the update with the server's time, and the
    // query that fetches this time afterwards. The last is null where the update itself returns
    // the time through RETURNING or OUTPUT.
    struct
    {
        int nDbms;
        const wchar_t* sIWI;
        const wchar_t* sNow;
        const wchar_t* sAfter;
    } aCases[] = {
        {DBMS_POSTGRES, L"UPDATE t SET loggedin = ? WHERE user_id = ?;",
         L"UPDATE t SET modified = CAST(timeofday() AS timestamp) RETURNING CAST(timeofday() AS timestamp)", nullptr},
        {DBMS_MY_SQL, L"UPDATE t SET loggedin = ? WHERE user_id = ?;", L"UPDATE t SET modified = Now();",
         L"SELECT Now()"},
        {DBMS_ORACLE, L"UPDATE t SET \"loggedin\" = ? WHERE \"user_id\" = ?;", L"UPDATE t SET \"modified\" = sysdate",
         L"SELECT sysdate from dual;"},
        {DBMS_MS_SQL_SERVER, L"UPDATE t SET \"loggedin\" = ? WHERE \"user_id\" = ?;",
         L"UPDATE t SET \"modified\" = CURRENT_TIMESTAMP OUTPUT CURRENT_TIMESTAMP", nullptr},
        {DBMS_INFORMIX, L"UPDATE t SET loggedin = ? WHERE user_id = ?;",
         L"UPDATE t SET modified = Now() RETURNING Now()", nullptr},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nDbms);
        std::vector<tsRecorded> aLog;
        auto pDb = tRecording(c.nDbms, 15, aLog);
        tcDbTable t(L"t", 5, pDb.get());
        t.AddColumn(L"user_id", 2, 1);
        t.AddColumn(L"name", 1, 0);
        t.AddColumn(L"data", 5, 0);
        t.AddColumn(L"loggedin", 2, 0);
        t.AddColumn(L"modified", 4, 0);
        // Starting the transaction sends nothing, which is why the update is the first statement
        // in the log.
        ASSERT_TRUE(t.StartAtomicTransaction());
        // The format has one letter per column and W where the condition begins; names and values
        // follow in pairs. "iWi" sets loggedin to 1 where user_id is 7, and the parameters keep
        // that order, 1 before 7.
        ASSERT_TRUE(t.Update("iWi", L"loggedin", 1, L"user_id", 7));
        ASSERT_FALSE(aLog.empty());
        EXPECT_EQ(aLog[0].sSql, c.sIWI);
        ASSERT_EQ(aLog[0].aParams.size(), 2u);
        EXPECT_EQ(aLog[0].aParams[0].n, 1);
        EXPECT_EQ(aLog[0].aParams[1].n, 7);

        aLog.clear();
        // "n" takes a column name and no value, because the time is the server's. The expression
        // stands in the SQL instead of a parameter.
        ASSERT_TRUE(t.Update("n", L"modified"));
        ASSERT_FALSE(aLog.empty());
        EXPECT_EQ(aLog[0].sSql, c.sNow);
        if (c.sAfter)
        {
            // The second query must follow directly, so that the program learns a time close to
            // the one just written.
            ASSERT_GE(aLog.size(), 2u);
            EXPECT_EQ(aLog[1].sSql, c.sAfter);
        }

        // Texts and data texts are parameters: a quote, backslashes and the
        // old builder's placeholder stay values; data text travels without
        // the Unicode marking.
        aLog.clear();
        // Holds what could upset a statement built as text: a quote, backslashes, a placeholder
        // and a character outside the 16-bit range.
        const wchar_t* sValue = L"O'Brien \\\\ &tempapost_; \U0001F600";
        ASSERT_TRUE(t.Update("ssWi", L"name", sValue, L"data", L"0A0B", L"user_id", 7));
        ASSERT_FALSE(aLog.empty());
        EXPECT_EQ(aLog[0].sSql.find(L"Brien"), std::wstring::npos) << tNarrowSql(aLog[0].sSql);
        EXPECT_EQ(aLog[0].sSql.find(L"N'"), std::wstring::npos);
        ASSERT_EQ(aLog[0].aParams.size(), 3u);
        // The parameter must equal the input unchanged; a value escaped as for SQL text would be
        // stored with doubled quotes and backslashes.
        EXPECT_EQ(aLog[0].aParams[0].s, sValue);
        // Type 1 is the ordinary text and type 5 the data text, so the two letters "ss" still give
        // two kinds of parameter, taken from the columns.
        EXPECT_EQ(aLog[0].aParams[0].nType, 1);
        EXPECT_EQ(aLog[0].aParams[1].nType, 5);

        // "d" is SQL of the caller, as it stands.
        aLog.clear();
        const wxDateTime dt(5, wxDateTime::Mar, 2024, 7, 8, 9, 4);
        // The literal goes into the SQL unchecked and not as a parameter, so a caller must pass
        // only text that it has built itself, as FormatDateTimeLiteral does here.
        ASSERT_TRUE(t.Update("dWi", L"modified", t.FormatDateTimeLiteral(dt).c_str(), L"user_id", 7));
        EXPECT_NE(aLog[0].sSql.find(t.FormatDateTimeLiteral(dt)), std::wstring::npos);
        EXPECT_TRUE(t.EndAtomicTransaction(true));
    }
}

TEST(DbTableDialect, NamesOutsideTheSafeSetSendNothing)
{
    // ASCII letters, digits and the underscore pass. An empty prefix is allowed because the table
    // name is then just "users". One other character anywhere, even an accented letter or a dot,
    // refuses the whole name.
    struct
    {
        const wchar_t* sPrefix;
        bool bAllowed;
    } aCases[] = {{L"wq_", true},   {L"A1_b", true},  {L"", true},      {L"wq-", false},   {L"a b", false},
                  {L"x;DROP", false}, {L"a'b", false}, {L"\u00e9", false}, {L"t.", false}, {L"a\"b", false}};
    for (const auto& c : aCases)
    {
        const std::wstring sTable = std::wstring(c.sPrefix) + L"users";
        SCOPED_TRACE(tNarrowSql(sTable));
        std::vector<tsRecorded> aLog;
        auto pDb = tRecording(DBMS_POSTGRES, 15, aLog);
        std::unique_ptr<tcDbTable> p;
        std::vector<bool> aResults;
        // The table is also constructed inside the capture, so a refusal logged at any point from
        // the constructor on lands in sOut.
        const std::string sOut = qtest::tCaptureStdout([&] {
            p = std::make_unique<tcDbTable>(sTable, 2, pDb.get());
            p->AddColumn(L"nextnodeid", 2, 0);
            p->AddColumn(L"name", 1, 3);
            aResults.push_back(p->Create());
            aResults.push_back(p->StartRead(L"", L""));
            p->ClearBulkQueryBuffers(true);
            aResults.push_back(p->InsertRow("??", 1, L"a"));
            // Locking and updating run inside a transaction, which ends below with a rollback. For
            // a refused name this rollback is the only statement that may appear.
            p->StartAtomicTransaction();
            aResults.push_back(p->LockTableForExclusiveWrite());
            aResults.push_back(p->Update("iWi", L"nextnodeid", 1, L"nextnodeid", 0));
            aResults.push_back(p->Delete(L""));
            aResults.push_back(p->UpdateStatistics());
            // An allowed name counts as true whatever Increment returns, since the recording
            // connection has no stored number to read back. A refused name must give 0, which
            // makes the result false.
            aResults.push_back(p->Increment(L"nextnodeid", 0, L"", 21) != 0 || c.bAllowed);
            p->EndAtomicTransaction(false);
        });
        // Eight results, one for each call above: all true for an allowed name and all false for a
        // refused one.
        EXPECT_EQ(aResults, std::vector<bool>(8, c.bAllowed)) << sOut;
        if (!c.bAllowed)
        {
            std::vector<tsRecorded> aOpen;
            // A second table object checks Open too. It uses the same connection, so a statement
            // it sent would be in aLog and fail the check below.
            tcDbTable t(sTable, 1, pDb.get());
            qtest::tCaptureStdout([&] { EXPECT_FALSE(t.Open(false)); });
        }
        if (c.bAllowed)
            EXPECT_EQ(sOut.find("refused"), std::string::npos);
        else
        {
            for (const tsRecorded& r : aLog)
                EXPECT_TRUE(r.sSql == L"ROLLBACK") << tNarrowSql(r.sSql);
            EXPECT_NE(sOut.find("refused"), std::string::npos) << "the log names the table";
        }
    }
    // A column name given to Update or Increment is held to the same rule.
    std::vector<tsRecorded> aLog;
    auto pDb = tRecording(DBMS_POSTGRES, 15, aLog);
    tcDbTable t(L"wq_nextid", 1, pDb.get());
    t.AddColumn(L"nextnodeid", 2, 0);
    ASSERT_TRUE(t.StartAtomicTransaction());
    // The text would be valid SQL if it were pasted in; it is refused as a name before a statement
    // is built.
    EXPECT_FALSE(t.Update("iWi", L"nextnodeid = 0; --", 1, L"nextnodeid", 0));
    // Increment reports failure as 0, so 0 cannot be a number it has handed out.
    EXPECT_EQ(t.Increment(L"nextnodeid) --", 0, L"", 201), 0);
    EXPECT_TRUE(aLog.empty());
    EXPECT_TRUE(t.EndAtomicTransaction(false));
}

TEST(DbTableDialect, ATextTooLongForItsColumnFailsItsRowWhole)
{
    // Buffers of 10 units for text and 20 for long text: 9 and 19 fit.
    struct
    {
        // Length is counted in 16-bit units, not in characters. Four emoji and one letter are 4 *
        // 2 + 1 = 9 units and fit; five emoji are 10 and do not, though the string holds only 5
        // characters. Backslashes count once each, so 19 of them fit into the long text.
        int nColumn;
        std::wstring s;
        bool bFits;
    } aCases[] = {
        {0, std::wstring(9, L'a'), true},
        {0, std::wstring(10, L'a'), false},
        {0, std::wstring(4, L'\U0001F600') + L"a", true},
        {0, std::wstring(5, L'\U0001F600'), false},
        {1, std::wstring(19, L'\\'), true},
        {1, std::wstring(20, L'\\'), false},
        {1, std::wstring(600000, L'x'), false},
    };
    for (const auto& c : aCases)
    {
        // Length and column in one number: 9 characters for column 0 show as 90, 20 for column 1
        // as 201.
        SCOPED_TRACE(c.s.size() * 10 + static_cast<size_t>(c.nColumn));
        std::vector<tsRecorded> aLog;
        auto pDb = tRecording(DBMS_INFORMIX, 1, aLog);
        // Small limits let short strings reach the edge; they take effect because Informix uses
        // the driver's numbers.
        pDb->SetTextLimits(10, 20);
        tcDbTable t(L"t", 2, pDb.get());
        t.AddColumn(L"a", 1, 0);
        t.AddColumn(L"b", 6, 0);
        // The other column gets an empty text, so the result depends on the tested one alone.
        const std::wstring sOther = L"";
        const wchar_t* a = c.nColumn == 0 ? c.s.c_str() : sOther.c_str();
        const wchar_t* b = c.nColumn == 1 ? c.s.c_str() : sOther.c_str();
        EXPECT_EQ(t.InsertRow("??", a, b), c.bFits);
        EXPECT_EQ(aLog.size(), c.bFits ? 1u : 0u) << "a failed row sends nothing";
        if (!c.bFits)
        {
            // The column must be empty after a refusal. A shortened text left there could be taken
            // for the real value.
            EXPECT_EQ(t.GetColumnStringRaw(c.nColumn), L"") << "nothing cut is left behind";
            // The record of the failed insert has placeholders in place of the values, so the text
            // itself does not reach it.
            EXPECT_EQ(t.GetLastFailedInsert(), L"?,?");
        }
        else
            EXPECT_EQ(t.GetColumnStringRaw(c.nColumn), c.s);
        ASSERT_TRUE(t.StartAtomicTransaction());
        // Update applies the same limit as InsertRow, and its refusal still lets the transaction
        // be closed.
        EXPECT_EQ(t.Update(c.nColumn == 0 ? "sWi" : "sWi", c.nColumn == 0 ? L"a" : L"b", c.s.c_str(), L"a", 1), c.bFits);
        EXPECT_TRUE(t.EndAtomicTransaction(true));
    }
}

TEST(DbTableDialect, TextHelpersFollowTheirSystem)
{
    auto pMs = tcDbConnection::CreateUnconnected(DBMS_MS_SQL_SERVER, {15, 0, 0}, {1, 0, 0});
    auto pMy = tcDbConnection::CreateUnconnected(DBMS_MY_SQL, {10, 0, 0}, {1, 0, 0});
    tcDbTable ms(L"t", 1, pMs.get()), my(L"t", 1, pMy.get());
    struct
    {
        // On SQL Server a pair of backslashes becomes one, read from the left: three become two,
        // because the third has no partner, and a single one stays. MySQL leaves the text as it
        // is.
        const wchar_t* sStored;
        const wchar_t* sSqlServer;
    } aCases[] = {{L"a\\\\b", L"a\\b"}, {L"a\\\\\\b", L"a\\\\b"}, {L"\\\\\\\\", L"\\\\"}, {L"\\", L"\\"}, {L"", L""}};
    for (const auto& c : aCases)
    {
        std::wstring s = c.sStored, t = c.sStored;
        ms.UnescapeText(s);
        my.UnescapeText(t);
        EXPECT_EQ(s, c.sSqlServer);
        EXPECT_EQ(t, c.sStored);
    }
    std::wstring s = L"it's a\\b";
    // EscapeText needs no table and doubles both quotes and backslashes on its own, whatever the
    // system.
    tcDbTable::EscapeText(s);
    EXPECT_EQ(s, L"it''s a\\\\b");

    struct
    {
        // Each character adds its distance from '0' and a sign is not understood: '-' lies 3 below
        // '0', so "-5" gives -3 * 10 + 5 = -25. The last case is the largest value an int holds.
        const wchar_t* s;
        int n;
    } aDigits[] = {{L"0042", 42}, {L"", 0}, {L"-5", -25}, {L"2147483647", 2147483647}};
    for (const auto& d : aDigits)
    {
        EXPECT_EQ(tWideDigitsToInt(d.s), d.n);
        // The same digits as 16-bit characters, the other form the function accepts.
        const std::u16string u(d.s, d.s + wcslen(d.s));
        EXPECT_EQ(tWideDigitsToInt(u.c_str()), d.n);
    }
    // The cast picks one of the two forms; a bare nullptr would fit both. A null text counts as 0.
    EXPECT_EQ(tWideDigitsToInt(static_cast<const wchar_t*>(nullptr)), 0);
}

TEST(DbTableDialect, TransactionsOfThreeTablesSettleOnceWithTheLast)
{
    std::vector<tsRecorded> aLog;
    auto pDb = tRecording(DBMS_POSTGRES, 15, aLog);
    tcDbTable a(L"a", 1, pDb.get()), b(L"b", 1, pDb.get()), c(L"c", 1, pDb.get());
    // The three tables share one connection and so one database transaction. Each call only
    // registers its table, and the outcome is decided when the last one ends.
    ASSERT_TRUE(a.StartAtomicTransaction());
    ASSERT_TRUE(b.StartAtomicTransaction());
    ASSERT_TRUE(c.StartAtomicTransaction());
    std::string sOut = qtest::tCaptureStdout([&] {
        EXPECT_TRUE(a.EndAtomicTransaction(true));
        // One failure decides for the group: this rollback is remembered until C ends, since
        // rolling back now would undo work of C while it is still running.
        EXPECT_TRUE(b.EndAtomicTransaction(false));
    });
    EXPECT_NE(sOut.find("Delaying commit until all other open transactions are also closed"), std::string::npos);
    EXPECT_NE(sOut.find("Delaying rollback until all other open transactions are also closed"), std::string::npos);
    EXPECT_TRUE(aLog.empty()) << "nothing settled while C is open";
    // C asks for a commit and gets true, yet a rollback is sent. The return value therefore does
    // not say that the data was stored.
    sOut = qtest::tCaptureStdout([&] { EXPECT_TRUE(c.EndAtomicTransaction(true)); });
    EXPECT_NE(sOut.find("Other tables have failed so this table will also be rolled back."), std::string::npos);
    ASSERT_EQ(aLog.size(), 1u);
    EXPECT_EQ(aLog[0].sSql, L"ROLLBACK");
    EXPECT_TRUE(tDbTableOpenTransactions(pDb.get()).empty());
    // The pending rollback was used up: the next pair commits.
    aLog.clear();
    // A remembered rollback must not outlive its group, or later work on this connection would be
    // undone without a failure.
    ASSERT_TRUE(a.StartAtomicTransaction());
    ASSERT_TRUE(b.StartAtomicTransaction());
    EXPECT_TRUE(a.EndAtomicTransaction(true));
    EXPECT_TRUE(b.EndAtomicTransaction(true));
    ASSERT_EQ(aLog.size(), 1u);
    EXPECT_EQ(aLog[0].sSql, L"COMMIT");
}

TEST(DbTableDialect, MySQLReleasesItsNamedLockBeforeTheCommit)
{
    std::vector<tsRecorded> aLog;
    auto pDb = tRecording(DBMS_MY_SQL, 10, aLog);
    tcDbTable t(L"wq_info", 1, pDb.get());
    ASSERT_TRUE(t.StartAtomicTransaction());
    // On MySQL this takes a lock by name, and the timeout of -1 means waiting without limit.
    ASSERT_TRUE(t.LockTableForExclusiveWrite());
    EXPECT_TRUE(t.IsTableLocked());
    ASSERT_TRUE(t.EndAtomicTransaction(true));
    EXPECT_FALSE(t.IsTableLocked());
    ASSERT_EQ(aLog.size(), 3u);
    EXPECT_EQ(aLog[0].sSql, L"SELECT GET_LOCK(\"wq_info\",-1)");
    // A named lock does not belong to the transaction and would survive the commit, so it has to
    // be released by a statement of its own, here ahead of the COMMIT.
    EXPECT_EQ(aLog[1].sSql, L"SELECT RELEASE_LOCK(\"wq_info\")");
    EXPECT_EQ(aLog[2].sSql, L"COMMIT");
}

TEST(DbTableDialect, AZeroedTimeStampReadsAsNoTimeWithAWarning)
{
    auto pDb = tcDbConnection::CreateUnconnected(DBMS_POSTGRES, {15, 0, 0}, {1, 0, 0});
    tcDbTable t(L"t", 1, pDb.get());
    t.AddColumn(L"modified", 4, 0);
    wxDateTime dt;
    // No row has been read, so the column's buffer still holds zeros. That gives an invalid
    // wxDateTime and a warning instead of an invented date.
    const std::string sOut = qtest::tCaptureStdout([&] { dt = t.GetDateTime(0); });
    EXPECT_FALSE(dt.IsValid());
    EXPECT_NE(sOut.find("no valid time stamp"), std::string::npos) << sOut;
    // Without a captured server time the local clock answers, once logged.
    wxDateTime now;
    // No update has brought back a server time for this table, so the fallback answers; callers
    // still get a valid time.
    const std::string sNow = qtest::tCaptureStdout([&] { now = t.GetLastNow(); });
    EXPECT_TRUE(now.IsValid());
    EXPECT_NE(sNow.find("ERROR: m_pNow NULL!!!!!!!!"), std::string::npos);
}
