// The table side of the thin layer over unixODBC: one table on one
// connection with its column definitions, bound to value buffers that its
// owner keeps, reading rows in bulk and inserting rows in bulk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class tcDbConnection;
struct tsDbCursorState;

// Column types: the logical types of the table layer.
enum teDbColumnType
{
    DB_COL_TEXT = 1,
    DB_COL_INTEGER = 2,
    DB_COL_REAL = 3,
    // A tsDbTimestamp.
    DB_COL_DATETIME = 4,
    // Bytes kept as text.
    DB_COL_DATA = 5,
    DB_COL_LONGTEXT = 6
};

// tcDbCursor is a table on a connection: a query-only cursor for reads or
// an updatable one for inserts and creation. Each column is bound to a
// buffer of its owner: a zero-ended UTF-16 array (char16_t, the size of
// SQLWCHAR) of nChars units for the text types, an int32_t, a float or a
// tsDbTimestamp. A fetched row lands in those buffers; an insert takes its
// bound values from them.
class tcDbCursor
{
public:
    tcDbCursor(tcDbConnection* pDb, const std::wstring& sTable, bool bQueryOnly);
    ~tcDbCursor();
    tcDbCursor(const tcDbCursor&) = delete;
    tcDbCursor& operator=(const tcDbCursor&) = delete;

    // Defines column nPos (0-based, in order); the name as it goes into SQL.
    void SetColDef(int nPos, const std::wstring& sName, int nType, void* pBuffer, int nChars, bool bKey);
    int GetNumColumns() const;
    const std::wstring& GetTableName() const { return m_sTable; }
    tcDbConnection* GetDb() const { return m_pDb; }

    // Rows per bulk fetch (read cursor) or per bulk insert (write cursor);
    // at least 1.
    void SetBulkCount(int n);
    int GetBulkCount() const { return m_nBulkCount; }

    // Opens the cursor; with the check, false when the table is missing.
    bool Open(bool bCheckTableExists);
    // CREATE TABLE from the column definitions, key columns as primary key.
    bool CreateTable();

    // Starts a SELECT of the defined columns (where and order without their
    // keywords; either may be empty).
    bool Query(const std::wstring& sWhere, const std::wstring& sOrderBy);
    // Starts a whole SELECT whose columns match the definitions in order.
    bool QueryBySqlStmt(const std::wstring& sStatement);
    // The next row into the buffers; false when none is left or the fetch
    // failed (the connection then tells which).
    bool SelectNext();
    // Ends the read; bFreeBuffers also frees the bulk fetch buffers.
    void ClearBulkQueryBuffers(bool bFreeBuffers = true);
    // Empties every bound buffer.
    void ClearMemberVars();

    // Rows inserted from here to EndBulkInsert are sent GetBulkCount() at a
    // time; EndBulkInsert sends the rest. False when a sent row failed.
    bool StartBulkInsert();
    bool EndBulkInsert();
    bool InBulkInsert() const { return m_bBulkInsert; }
    // Inserts one row: aValues has one item per column, "?" for a value
    // taken from the column's buffer (its position listed in aBound), any
    // other item is SQL text of the caller (an empty item is NULL). 1 on
    // success (in bulk mode: queued, or sent with success).
    int Insert(const std::vector<std::wstring>& aValues, const std::vector<int>& aBound);
    // Statements the cursor sent to the server (tests of bulk behaviour).
    uint64_t GetRoundTrips() const { return m_nRoundTrips; }
    // Rows the last bulk fetch delivered at once.
    int GetLastRowsetSize() const { return m_nLastRowset; }

private:
    bool Execute(const std::string& sStatement);
    bool FetchRowset();
    void DeliverRow(size_t nRow);
    bool FlushInserts();
    void FreeFetchBuffers();

    tcDbConnection* m_pDb;
    std::wstring m_sTable;
    bool m_bQueryOnly;
    int m_nBulkCount = 1;
    bool m_bOpen = false;
    bool m_bBulkInsert = false;
    int m_nLastRowset = 0;
    uint64_t m_nRoundTrips = 0;
    std::unique_ptr<tsDbCursorState> m_p;
};
