// The SQL table layer: one object per relational table of a database
// document, with its column buffers, reads, typed writes, table creation
// and the per-connection atomic transactions, in the SQL dialect of the
// connection's database system.
#pragma once

#include "database/vkDbConnection.h"

#include <wx/datetime.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

class tcDbCursor;

// tcDbTable is one table on one connection: a query-only cursor for reads
// and a read-write cursor for inserts and creation, both bound to the same
// column buffers, so that a value just read is the buffer an insert takes.
// Text buffers hold UTF-16 (char16_t, the size of SQLWCHAR), as the drivers
// exchange it; the getters convert to wide text.
//
// Every name the object builds into SQL (the table name with its prefix,
// column names, lock and index names) must be one or more of
// [A-Za-z0-9_]; with any other name each call that would send SQL fails
// with a log line naming the table.
class tcDbTable
{
public:
    // sTableName carries the document's table prefix. Constructing a table
    // forgets the open-transaction records of its connection.
    tcDbTable(const std::wstring& sTableName, unsigned short nNumColumns, tcDbConnection* pDb);
    ~tcDbTable();
    tcDbTable(const tcDbTable&) = delete;
    tcDbTable& operator=(const tcDbTable&) = delete;

    // Adds the next column before Open or Create: type 1 text, 2 integer,
    // 3 real, 4 date-time, 5 bytes kept as text, 6 long text; kind 0 plain,
    // 1 key, 2 unique index, 3 index. Where the dialect quotes identifiers
    // the name comes back quoted.
    void AddColumn(std::wstring& sName, int nType, int nKind);
    void AddColumn(const wchar_t* sName, int nType, int nKind);

    // Rows per bulk insert (write cursor) and per bulk fetch (read cursor).
    void SetBulkCounts(int nWrite, int nRead);
    int GetWriteBulkCount() const;
    int GetReadBulkCount() const;

    bool Open(bool bCheckTableExists);
    // Creates the table and its indexes and commits; true at once when the
    // object is already open.
    bool Create();
    // Drops the table again when this object created it (a target that a
    // failed export must not leave half written) and commits; true when
    // nothing of it is left.
    bool DropCreated();
    bool IsOpen() const { return m_bOpen; }

    // Starts a SELECT (order and where without their keywords); tried
    // again kReadRetries times kReadRetryPause apart, but on a lost
    // connection no longer than kLostReadRetryWindow from the call that
    // failed first: the caller's reconnect loop, which says the outage and
    // can be cancelled, takes over then.
    bool StartRead(const std::wstring& sOrderBy, const std::wstring& sWhere);
    static constexpr int kReadRetries = 50;
    static constexpr std::chrono::milliseconds kReadRetryPause{100};
    static constexpr std::chrono::milliseconds kLostReadRetryWindow{1000};
    // The same for a whole statement whose columns match the definitions;
    // each retry is logged.
    bool StartSQLRead(const std::wstring& sStatement);
    // The next row into the column buffers; false when none is left.
    bool SelectNext();
    // Ends a read; bClear also frees the bulk buffers.
    bool ClearBulkQueryBuffers(bool bClear);
    bool IsReading() const { return m_bReading; }

    // The buffer of a column of the current row: zero-ended char16_t text
    // (UTF-16), int32_t, float or tsDbTimestamp; null for no such column.
    void* GetField(int nColumn);
    int GetInt(int nColumn) const;
    float GetReal(int nColumn) const;
    // The text of the current row's column with UnescapeText applied (rows
    // that older SQL Server versions stored with doubled backslashes).
    std::wstring GetColumnString(int nColumn) const;
    // The text as stored, nothing undone.
    std::wstring GetColumnStringRaw(int nColumn) const;
    // A new zero-ended array copy of the stored text; the caller deletes
    // it with delete[].
    wchar_t* GetColumnStringCopy(int nColumn) const;
    // On SQL Server every pair of backslashes becomes one, left to right;
    // elsewhere nothing changes.
    void UnescapeText(std::wstring& s) const;
    // Apostrophes doubled, then backslashes doubled (SQL literals that a
    // caller writes itself).
    static void EscapeText(std::wstring& s);
    // The date-time column as local time, the fraction in milliseconds; a
    // zeroed or impossible record (a NULL) is an invalid date-time, with a
    // warning in the log.
    wxDateTime GetDateTime(int nColumn) const;
    // The date-time as an SQL literal of the dialect, to the millisecond.
    std::wstring FormatDateTimeLiteral(const wxDateTime& dt) const;

    // Inserts one row; one letter per column: '?' takes the next argument
    // as the column's type (int, double, tsDbTimestamp, const wchar_t*),
    // 'n' the server's current time, '-' the next argument (const wchar_t*)
    // as SQL text of the caller. True when the row went in (in a bulk
    // insert: when it was queued or sent without failure).
    bool InsertRow(const char* sFormat, ...);
    // UPDATE inside the table's open transaction: each letter takes a
    // column name and a value ('i'/'u' int, 'f' double, 's' text, 'd' SQL
    // text of the caller, 'n' no value: the server's time); 'W' starts the
    // conditions (joined with AND). Values are bound parameters. True when
    // the statement ran, whether or not it changed a row.
    bool Update(const char* sFormat, ...);
    // DELETE inside the table's open transaction; an empty where deletes
    // every row.
    bool Delete(const std::wstring& sWhere);

    // Bulk insert brackets of the write cursor.
    bool StartBulkInsert();
    bool EndBulkInsert();

    // Registers the table's transaction on its connection; a second one on
    // the same table is a fatal assertion.
    bool StartAtomicTransaction();
    // Inside the table's transaction: the dialect's exclusive table lock
    // (none on SQLite, whose writers the database file serialises).
    bool LockTableForExclusiveWrite();
    bool IsTableLocked() const { return m_bTableLocked; }
    // Commits (once the other open transactions of the connection are
    // closed) or rolls back.
    bool EndAtomicTransaction(bool bCommit);
    bool InTransaction() const { return m_bInTransaction; }
    // The server time captured by the last Update with 'n', handed out once;
    // without one the local clock, with an error line.
    wxDateTime GetLastNow();
    // The server's current time; invalid when it cannot be read.
    wxDateTime GetNow();
    // Adds nStep to the counter column (bare name) and commits the whole
    // connection at once: the first of the nStep values now owned by the
    // caller, or 0 on failure. Callers inside a save use a connection of
    // their own. sWhere (without WHERE) applies to the row-lock form only.
    int Increment(const std::wstring& sColumn, int nColumnIndex, const std::wstring& sWhere, int nStep);
    // Refreshes the server's statistics of the table; true where the system
    // has no such command.
    bool UpdateStatistics();
    // Brackets around the writing of a whole document. On a table this
    // object has just created (still empty) the indexes go until the end,
    // so that the rows are not indexed one by one: the index is built once
    // over all of them. EndBulkWrite makes them again and commits. False
    // when an index could not be dropped or made.
    bool BeginBulkWrite();
    bool EndBulkWrite();

    int GetMaxVarcharLength() const { return m_nMaxVarcharLength / 2; }
    int GetMaxMemoLength() const { return m_nMaxMemoLength / 2; }
    const std::wstring& GetTableName() const { return m_sTableName; }
    int Dbms() const { return m_pDb ? m_pDb->Dbms() : DBMS_UNKNOWN; }
    int GetNumColumns() const { return static_cast<int>(m_vecColumnTypes.size()); }
    // The values list of the last insert that failed.
    const std::wstring& GetLastFailedInsert() const { return m_sLastFailedInsert; }

    // Dialect texts (tests and the back end's own SQL).
    const std::wstring& GetNowExpression() const { return m_sNowExpression; }
    const std::wstring& GetNowQuery() const { return m_sNowQuery; }
    const std::wstring& GetCommitText() const { return m_sCommit; }
    const std::wstring& GetLockTableText() const { return m_sLockTable; }
    const std::wstring& GetReturningText() const { return m_sReturning; }
    const std::wstring& GetUnlockTableText() const { return m_sUnlockTable; }
    const std::wstring& GetUnicodePrefix() const { return m_sUnicodePrefix; }
    const std::wstring& GetSelectForUpdateText() const { return m_sSelectForUpdate; }
    const std::wstring& GetUpdateStatisticsText() const { return m_sUpdateStatistics; }
    // Wrapped around a long-text column that must compare as plain text.
    std::wstring GetTextCastPrefix() const { return m_sTextCastPrefix; }
    std::wstring GetTextCastSuffix() const { return m_sTextCastSuffix; }
    bool CanSelectForUpdate() const { return m_bCanSelectForUpdate; }
    bool UsesReturning() const { return m_bUseReturning; }
    bool IndexesLongText() const { return m_bIndexLongText; }
    bool UsesIndexPrefix() const { return m_bIndexPrefix; }
    // Whether every name this object builds into SQL is allowed.
    bool HasSafeNames() const { return m_bSafeNames; }

    // Read by the back end: whether its own SQL writes column names in
    // double quotes, the connection and the two cursors.
    bool m_bQuoteIdentifiers = false;
    tcDbConnection* m_pDb = nullptr;
    std::unique_ptr<tcDbCursor> m_pReadTable;
    std::unique_ptr<tcDbCursor> m_pWriteTable;

private:
    // The retries of StartRead and StartSQLRead around one query.
    template <class tfQuery>
    bool RetriedRead(tfQuery fQuery, bool bLogRetries);
    bool RunUpdate(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams, bool bNow);
    // False, with the log line, when a name built into SQL is not allowed.
    bool CheckNames(const std::wstring& sExtraName = L"") const;
    void ApplyDialect();
    // The limit in UTF-16 units of a text column (0 for other columns).
    size_t TextCapacity(int nColumn) const;

    std::unique_ptr<wxDateTime> m_pNow;
    // Runs one index statement of Create; false with the log line.
    bool MakeIndex(const std::wstring& sStatement, bool bUnique);

    // The values list and bound columns of InsertRow, kept between rows.
    std::vector<std::wstring> m_aInsertValues;
    std::vector<int> m_aInsertBound;
    // The indexes Create made: their names and the statements that make them.
    std::vector<std::wstring> m_aIndexNames;
    std::vector<std::wstring> m_aIndexStatements;
    bool m_bCreatedHere = false;
    bool m_bIndexesDeferred = false;
    // The write cursor's rows per insert before a bulk write raised it.
    int m_nBulkWriteCountBefore = 0;
    std::map<int, std::wstring> m_mapIndexColumns;
    std::map<int, std::wstring> m_mapUniqueIndexColumns;
    int m_nMaxVarcharLength = 0;
    int m_nMaxMemoLength = 0;
    int m_nIndexPrefixLength = 20;
    std::wstring m_sUnicodePrefix;
    std::wstring m_sSelectForUpdate;
    std::wstring m_sNowQuery;
    std::wstring m_sNowExpression;
    std::wstring m_sCommit;
    std::wstring m_sLockTable;
    std::wstring m_sUnlockTable;
    std::wstring m_sUpdateStatistics;
    std::wstring m_sTextCastPrefix;
    std::wstring m_sTextCastSuffix;
    std::wstring m_sReturning;
    bool m_bCanSelectForUpdate = true;
    bool m_bOpen = false;
    bool m_bInTransaction = false;
    bool m_bTableLocked = false;
    bool m_bReading = false;
    bool m_bIndexPrefix = false;
    bool m_bIndexLongText = true;
    bool m_bUseReturning = true;
    // The server time comes from the time query run after every UPDATE.
    bool m_bNowQueryAfterUpdate = false;
    // One buffer per column; text buffers hold their limit in characters.
    std::vector<void*> m_vecColumnData;
    std::vector<int> m_vecColumnTypes;
    std::vector<std::wstring> m_vecColumnNames;
    std::wstring m_sTableName;
    std::wstring m_sLastFailedInsert;
    bool m_bSafeNames = true;
};

// The open-transaction records of every connection: which tables have one
// and whether a rollback is pending. The reconnect empties them, since they
// name connections it freed.
void tDbTableForgetTransactions();
// Tables of the connection with an open atomic transaction.
std::vector<std::wstring> tDbTableOpenTransactions(tcDbConnection* pDb);

// The value of a run of decimal digits up to the terminating zero: no
// sign, no check, no overflow check ("-5" gives -25).
int tWideDigitsToInt(const wchar_t* s);
int tWideDigitsToInt(const char16_t* s);

// tDateTimeToSQLTimestamp and back: local time, milliseconds in the
// fraction. An invalid record gives an invalid date-time.
tsDbTimestamp tDateTimeToSQLTimestamp(const wxDateTime& dt);
wxDateTime tSQLTimestampToDateTime(const tsDbTimestamp& ts);
