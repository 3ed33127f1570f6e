/*
 * Moves rows between ODBC statements and buffers that the owner registers by column position. A
 * query runs through Execute, which binds the columns on first use; SelectNext then refills the
 * rowset through FetchRowset when it is used up and hands one row to DeliverRow. Insert copies the
 * owner's buffers into per-column arrays, and FlushInserts sends them at once or when the bulk
 * count is reached. Both directions share the column list, so SetColDef comes before either;
 * changing a column or the bulk count also ends an open result.
 */
#include "database/vkDbCursor.h"
#include "database/vkDbConnection.h"
#include "database/vkDbHandles.h"

#include "foundation/vkLog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
// Bulk buffers of one cursor stay below this many bytes; a table with wide
// text columns then fetches fewer rows at once.
const size_t g_nRowsetBudget = 8u << 20;
// Characters a fetched text takes in the bulk buffer before it is read
// again in full.
const int g_nFetchSlotChars = 256;

// A column as SetColDef registered it. The buffer belongs to the owner and must stay valid while
// the cursor reads or writes through it; with a null buffer the fetched value is skipped on
// delivery.
struct tsCol
{
    std::wstring sName;
    int nType = 0;
    void* pBuf = nullptr;
    // Capacity of a text buffer in UTF-16 units, the ending zero included; 256 leaves room for 255
    // units of text.
    int nChars = 0;
    bool bKey = false;
};

bool tIsText(int nType) { return nType == DB_COL_TEXT || nType == DB_COL_DATA || nType == DB_COL_LONGTEXT; }

// Copies n UTF-16 units into a zero-ended buffer of nCap units; false when
// they do not fit (the buffer then holds what fits).
bool tDbCopyUnits(const char16_t* p, size_t n, char16_t* pOut, size_t nCap)
{
    // nCap must be at least 1, as nCap - 1 would wrap around at 0. With nCap 4 and n 5, three
    // units and the zero are written and the result is false.
    const size_t nCopy = std::min(n, nCap - 1);
    memcpy(pOut, p, nCopy * sizeof(char16_t));
    pOut[nCopy] = 0;
    return nCopy == n;
}

// UTF-8 into a zero-ended UTF-16 buffer of nCap units; ASCII runs are
// copied directly, anything else goes through the full decoder.
bool tDbDecodeUTF8(const char* p, size_t n, char16_t* pOut, size_t nCap)
{
    size_t i = 0;
    while (i < n && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    // The strict comparison keeps one unit for the ending zero: 7 ASCII bytes fit into 8 units, 8
    // bytes do not.
    if (i == n && n < nCap)
    {
        for (size_t k = 0; k < n; ++k)
            pOut[k] = static_cast<char16_t>(p[k]);
        pOut[n] = 0;
        return true;
    }
    // ASCII that is too long for the buffer also comes here, so that tDbCopyUnits does the cutting
    // and reports it.
    const std::u16string u = tDbToUTF16(tDbFromUTF8(p, n));
    return tDbCopyUnits(u.data(), u.size(), pOut, nCap);
}

// Values of one bound column of the rows waiting for a bulk insert.
struct tsPendingCol
{
    // Set with the first waiting row from the column's definition; it decides which of the arrays
    // below is filled.
    int nType = 0;
    std::vector<int32_t> ai;
    std::vector<float> af;
    std::vector<SQL_TIMESTAMP_STRUCT> at;
    // Texts as the bytes that travel (UTF-16 or UTF-8), without terminator,
    // one after the other: text i is the bytes from aEnds[i - 1] (0 for the
    // first) to aEnds[i].
    std::string sTexts;
    // One entry per waiting row, also for an empty text. The UTF-8 texts "ab", "" and "c" give 2,
    // 2, 3, so text 1 starts at 2 and has size 0.
    std::vector<size_t> aEnds;
    size_t TextStart(size_t i) const { return i ? aEnds[i - 1] : 0; }
    size_t TextSize(size_t i) const { return aEnds[i] - TextStart(i); }
};
}

// What the cursor keeps between calls. Reading and inserting have a statement handle each, so a
// flush does not close the result being read. The driver holds addresses inside this object (the
// fetched-rows count), so it must not move while the read statement is in use.
struct tsDbCursorState
{
    std::vector<tsCol> aCols;
    // Null without a connected database; Open and Execute test it and fail with "not connected".
    SQLHSTMT hRead = nullptr;
    // Allocated by the first flush that goes through the driver, then kept so that its prepared
    // statement can be used again.
    SQLHSTMT hInsert = nullptr;
    bool bWide = true;
    // True when the driver can read a bound column again from any row of a larger rowset; only
    // then may the text slots of such a rowset be short.
    bool bBlockGetData = false;
    // Single-row fetches of the embedded file: short slots, a longer text is
    // read again in full (its driver pads every slot to its whole size).
    bool bShortSingleRows = false;
    // Bulk inserts as one statement with a row of values per row (the
    // embedded file's bulk form).
    bool bRowsInOneStatement = false;

    // Fetch side.
    bool bBound = false;
    // Rows per fetch as worked out when the columns were bound; DeliverRow needs it to know
    // whether a row must be positioned first.
    size_t nRowsetCap = 0;
    std::vector<char*> aFetch;
    std::vector<SQLLEN*> aInd;
    std::vector<size_t> aStride;
    // Columns that a single-row fetch writes straight into the owner's
    // buffer; only a NULL is mended afterwards.
    std::vector<char> aDirect;
    // Rows in the buffers now. The driver writes it for rowsets of several rows; FetchRowset sets
    // it for single rows.
    SQLULEN nFetched = 0;
    // Index of the next row to deliver; a new rowset is fetched once it reaches nFetched.
    size_t nCur = 0;
    // A statement has run and its result may be read. Closing the result or freeing the buffers
    // clears it, after which SelectNext returns false.
    bool bActive = false;
    bool bEnd = false;
    bool bTruncationLogged = false;

    // Insert side.
    std::string sPrepared;
    // Statement text shared by all waiting rows, whereas sPrepared is the text the insert handle
    // was last prepared with. The two differ when a flush puts several rows into one statement.
    std::string sPending;
    // The values list of the last insert and the statement made of it.
    std::vector<std::wstring> aLastValues;
    // UTF-8 text built from aLastValues and the column names; empty until the first insert.
    std::string sLastStatement;
    // Column index for each ? of the waiting statement, in the order of the markers.
    std::vector<int> aPendingBound;
    std::vector<tsPendingCol> aPending;
    // This count, not the size of the arrays, says whether rows are waiting: at 0 the next Insert
    // sets the arrays up anew.
    size_t nPending = 0;
};

tcDbCursor::tcDbCursor(tcDbConnection* pDb, const std::wstring& sTable, bool bQueryOnly)
    : m_pDb(pDb), m_sTable(sTable), m_bQueryOnly(bQueryOnly), m_p(std::make_unique<tsDbCursorState>())
{
    // Without a driver handle the cursor still takes column definitions, and its inserts can still
    // reach a hook or a direct writer.
    if (m_pDb && m_pDb->Handles() && m_pDb->Handles()->hDbc)
    {
        SQLAllocHandle(SQL_HANDLE_STMT, m_pDb->Handles()->hDbc, &m_p->hRead);
        m_p->bWide = m_pDb->UsesWideText();
        SQLUINTEGER nExt = 0;
        // Both abilities are needed: reading from a row inside a block, and reading a column that
        // is already bound.
        if (SQL_SUCCEEDED(SQLGetInfo(m_pDb->Handles()->hDbc, SQL_GETDATA_EXTENSIONS, &nExt, sizeof nExt, nullptr)))
            m_p->bBlockGetData = (nExt & SQL_GD_BLOCK) && (nExt & SQL_GD_BOUND);
        const bool bSQLite = m_pDb->GetDbmsName().find(L"SQLite") != std::wstring::npos;
        m_p->bShortSingleRows = (nExt & SQL_GD_BOUND) && bSQLite;
        m_p->bRowsInOneStatement = bSQLite;
        // MariaDB's connector fails the rowset and then mixes up the rows
        // when it completes a text of a positioned row.
        if (m_pDb->Dbms() == DBMS_MY_SQL)
            m_p->bBlockGetData = false;
    }
}

tcDbCursor::~tcDbCursor()
{
    // Buffers are unbound while the read handle still exists. Rows still waiting for a bulk insert
    // are not sent here, so EndBulkInsert has to come first.
    FreeFetchBuffers();
    if (m_p->hRead)
        SQLFreeHandle(SQL_HANDLE_STMT, m_p->hRead);
    if (m_p->hInsert)
        SQLFreeHandle(SQL_HANDLE_STMT, m_p->hInsert);
}

// Positions count from 0 and may come in any order; gaps are filled with empty definitions. The
// position is also the column's place in the SELECT list and in the values given to Insert.
void tcDbCursor::SetColDef(int nPos, const std::wstring& sName, int nType, void* pBuffer, int nChars, bool bKey)
{
    if (nPos < 0)
        return;
    if (static_cast<size_t>(nPos) >= m_p->aCols.size())
        m_p->aCols.resize(static_cast<size_t>(nPos) + 1);
    tsCol& c = m_p->aCols[static_cast<size_t>(nPos)];
    c.sName = sName;
    c.nType = nType;
    c.pBuf = pBuffer;
    c.nChars = nChars;
    c.bKey = bKey;
    // Strides and bound addresses came from the old definition; the next Execute lays them out
    // again.
    FreeFetchBuffers();
}

int tcDbCursor::GetNumColumns() const { return static_cast<int>(m_p->aCols.size()); }

// One number for both directions: the most rows fetched at once, and the waiting rows at which a
// bulk insert is sent. Values below 1 count as 1.
void tcDbCursor::SetBulkCount(int n)
{
    m_nBulkCount = std::max(1, n);
    FreeFetchBuffers();
}

bool tcDbCursor::Open(bool bCheckTableExists)
{
    if (!m_pDb || !m_p->hRead)
    {
        if (m_pDb)
            m_pDb->NoteFailureText(L"not connected");
        return false;
    }
    // A missing table returns false without a failure noted here, unlike the unconnected case
    // above.
    if (bCheckTableExists && !m_pDb->TableExists(m_sTable))
        return false;
    m_bOpen = true;
    return true;
}

namespace
{
std::wstring tSqlType(int nDbms, int nType, int nChars)
{
    // The buffer size counts the ending zero and the SQL length does not: 256 units become
    // NVARCHAR(255) on SQL Server. A size of 0 or 1 gives length 1.
    const int n = std::max(1, nChars - 1);
    switch (nType)
    {
    case DB_COL_INTEGER:
        return L"INTEGER";
    case DB_COL_REAL:
        // MySQL takes REAL as a double unless told otherwise; FLOAT is its four-byte type,
        // matching the owner's float.
        return nDbms == DBMS_MY_SQL ? L"FLOAT" : L"REAL";
    case DB_COL_DATETIME:
        // MySQL's plain DATETIME keeps no fraction of a second; (3) keeps the milliseconds that
        // FlushInserts binds.
        if (nDbms == DBMS_MY_SQL)
            return L"DATETIME(3)";
        if (nDbms == DBMS_POSTGRES)
            return L"TIMESTAMP(3)";
        if (nDbms == DBMS_MS_SQL_SERVER)
            return L"DATETIME";
        return L"TIMESTAMP";
    case DB_COL_LONGTEXT:
        if (nDbms == DBMS_MY_SQL)
            return L"LONGTEXT";
        if (nDbms == DBMS_MS_SQL_SERVER)
            return L"NVARCHAR(MAX)";
        if (nDbms == DBMS_ORACLE)
            return L"NCLOB";
        return L"TEXT";
    default:
        // MySQL's VARCHARs share one row limit of 64 KB, which a table of
        // many text columns would pass; TEXT columns do not count there.
        if (nDbms == DBMS_MY_SQL || nDbms == DBMS_POSTGRES || nDbms == DBMS_UNKNOWN)
            return L"TEXT";
        // NVARCHAR with a number ends at 4000 characters; longer columns need the MAX form.
        if (nDbms == DBMS_MS_SQL_SERVER)
            return n > 4000 ? L"NVARCHAR(MAX)" : L"NVARCHAR(" + std::to_wstring(n) + L")";
        if (nDbms == DBMS_ORACLE)
            return L"NVARCHAR2(" + std::to_wstring(std::min(n, 2000)) + L")";
        return L"VARCHAR(" + std::to_wstring(n) + L")";
    }
}
}

// Builds the table from the registered columns in their order. The statement runs through the
// connection and so belongs to its current transaction where the system allows that.
bool tcDbCursor::CreateTable()
{
    if (!m_pDb)
        return false;
    std::wstring s = L"CREATE TABLE " + m_sTable + L" (";
    std::wstring sKeys;
    for (size_t i = 0; i < m_p->aCols.size(); ++i)
    {
        const tsCol& c = m_p->aCols[i];
        if (i)
            s += L", ";
        s += c.sName + L" " + tSqlType(m_pDb->Dbms(), c.nType, c.nChars);
        if (c.bKey)
        {
            s += L" NOT NULL";
            // Key columns are collected into one clause at the end, so two of them form one
            // compound key, as in PRIMARY KEY (a, b).
            sKeys += (sKeys.empty() ? L"" : L", ") + c.sName;
        }
    }
    if (!sKeys.empty())
        s += L", PRIMARY KEY (" + sKeys + L")";
    s += L")";
    // InnoDB is the MySQL engine with transactions, which the connection's commit and rollback
    // need; utf8mb4 also holds characters of four UTF-8 bytes.
    if (m_pDb->Dbms() == DBMS_MY_SQL)
        s += L" ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
    if (!m_pDb->ExecSql(s))
        return false;
    ++m_nRoundTrips;
    m_bOpen = true;
    return true;
}

// Runs a UTF-8 statement on the read handle. The columns are bound on the first run and stay bound
// for later ones until FreeFetchBuffers, so repeated queries pay for the layout once.
bool tcDbCursor::Execute(const std::string& sStatement)
{
    if (!m_p->hRead)
    {
        if (m_pDb)
            m_pDb->NoteFailureText(L"not connected");
        return false;
    }
    // A handle cannot run a new statement while a result is open on it. SQL_CLOSE ends the result
    // but leaves the column bindings in place.
    SQLFreeStmt(m_p->hRead, SQL_CLOSE);
    m_p->bActive = false;
    if (!m_p->bBound)
    {
        // Column-wise arrays; text slots are short, and a longer text is
        // read again in full from its row.
        size_t nRowBytes = 0;
        m_p->aStride.assign(m_p->aCols.size(), 0);
        for (size_t i = 0; i < m_p->aCols.size(); ++i)
        {
            const tsCol& c = m_p->aCols[i];
            size_t n = 0;
            switch (c.nType)
            {
            case DB_COL_INTEGER:
                n = sizeof(SQLINTEGER);
                break;
            case DB_COL_REAL:
                // Fetched as double: MariaDB's connector lays float arrays
                // out at the stride of a double.
                n = sizeof(SQLDOUBLE);
                break;
            case DB_COL_DATETIME:
                n = sizeof(SQL_TIMESTAMP_STRUCT);
                break;
            default:
            {
                // Without block-wise reads of a positioned row a text must fit
                // its slot whole.
                const bool bShort = m_p->bBlockGetData || m_p->bShortSingleRows;
                // A column of 1000 units gets a short slot of 256 units, 514 bytes as UTF-16 or
                // 257 as UTF-8. Without short slots it takes 2002 or 4001 bytes, so that no text
                // is cut.
                const int nSlot = bShort ? std::min(c.nChars, g_nFetchSlotChars) : c.nChars;
                const size_t nUnits = static_cast<size_t>(std::max(1, nSlot));
                // UTF-8 slots count bytes: a slot of n bytes holds at least
                // n/4 characters and usually n.
                n = m_p->bWide ? (nUnits + 1) * 2 : (bShort ? nUnits : nUnits * 4) + 1;
            }
            }
            m_p->aStride[i] = n;
            nRowBytes += n + sizeof(SQLLEN);
        }
        size_t nRows = static_cast<size_t>(m_nBulkCount);
        // Twenty short UTF-16 columns take 20 * (514 + 8) = 10440 bytes a row with 8-byte
        // indicators, so a bulk count of 1000 falls to 8388608 / 10440 = 803 rows. A row above the
        // budget is still fetched, one at a time.
        if (nRowBytes > 0)
            nRows = std::max<size_t>(1, std::min(nRows, g_nRowsetBudget / nRowBytes));
        // The embedded SQLite file has no round trips to save, and its
        // driver fills a rowset more slowly than single rows.
        if (m_pDb->GetDbmsName().find(L"SQLite") != std::wstring::npos)
            nRows = 1;
        m_p->nRowsetCap = nRows;
        m_p->aFetch.assign(m_p->aCols.size(), nullptr);
        m_p->aInd.assign(m_p->aCols.size(), nullptr);
        // Single rows leave the statement's block attributes alone; some
        // drivers take a slower path for any rowset.
        SQLSetStmtAttr(m_p->hRead, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(nRows), 0);
        if (nRows > 1)
        {
            SQLSetStmtAttr(m_p->hRead, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
            // The driver stores the row count at this address on each fetch, so a short last
            // rowset is delivered only as far as it is filled.
            SQLSetStmtAttr(m_p->hRead, SQL_ATTR_ROWS_FETCHED_PTR, &m_p->nFetched, 0);
        }
        else
            SQLSetStmtAttr(m_p->hRead, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        static_assert(sizeof(tsDbTimestamp) == sizeof(SQL_TIMESTAMP_STRUCT), "a timestamp is bound as it is");
        static_assert(sizeof(int32_t) == sizeof(SQLINTEGER), "an integer is bound as it is");
        m_p->aDirect.assign(m_p->aCols.size(), 0);
        for (size_t i = 0; i < m_p->aCols.size(); ++i)
        {
            const tsCol& c = m_p->aCols[i];
            // Only values whose bound form equals the owner's can skip the copy. Reals arrive as
            // doubles while the owner holds floats, and texts need a length check and an ending
            // zero.
            const bool bDirect = nRows == 1 && c.pBuf && (c.nType == DB_COL_INTEGER || c.nType == DB_COL_DATETIME);
            m_p->aDirect[i] = bDirect;
            // A direct column has no array of its own, so DeliverRow must test aDirect before it
            // uses aFetch.
            m_p->aFetch[i] = bDirect ? nullptr : static_cast<char*>(calloc(nRows, m_p->aStride[i]));
            m_p->aInd[i] = static_cast<SQLLEN*>(calloc(nRows, sizeof(SQLLEN)));
            SQLSMALLINT nC = SQL_C_SLONG;
            if (c.nType == DB_COL_REAL)
                nC = SQL_C_DOUBLE;
            else if (c.nType == DB_COL_DATETIME)
                nC = SQL_C_TYPE_TIMESTAMP;
            else if (tIsText(c.nType))
                nC = m_p->bWide ? SQL_C_WCHAR : SQL_C_CHAR;
            // ODBC numbers columns from 1. Binding goes by position alone, so a statement given to
            // QueryBySqlStmt must return its columns in the order of the definitions.
            SQLBindCol(m_p->hRead, static_cast<SQLUSMALLINT>(i + 1), nC, bDirect ? c.pBuf : m_p->aFetch[i],
                       static_cast<SQLLEN>(m_p->aStride[i]), m_p->aInd[i]);
        }
        m_p->bBound = true;
    }
    // The ODBC call takes a pointer to non-const text, hence the copy; the length is passed along,
    // so no ending zero is relied on.
    std::string s = sStatement;
    ++m_nRoundTrips;
    const SQLRETURN r = SQLExecDirectA(m_p->hRead, reinterpret_cast<SQLCHAR*>(s.data()), static_cast<SQLINTEGER>(s.size()));
    // SQL_NO_DATA is what an UPDATE or DELETE that matched no row returns, and it counts as
    // success.
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA)
    {
        m_pDb->NoteFailure(SQL_HANDLE_STMT, m_p->hRead, nullptr);
        return false;
    }
    m_p->bActive = true;
    m_p->bEnd = false;
    // With both counts at 0 the first SelectNext fetches instead of delivering rows left from the
    // previous result.
    m_p->nFetched = 0;
    m_p->nCur = 0;
    return true;
}

// Selects the columns by name in the order they are bound. Both arguments go into the statement as
// SQL text without their keywords; an empty one leaves its clause out.
bool tcDbCursor::Query(const std::wstring& sWhere, const std::wstring& sOrderBy)
{
    std::wstring s = L"SELECT ";
    for (size_t i = 0; i < m_p->aCols.size(); ++i)
        s += (i ? L"," : L"") + m_p->aCols[i].sName;
    s += L" FROM " + m_sTable;
    if (!sWhere.empty())
        s += L" WHERE " + sWhere;
    if (!sOrderBy.empty())
        s += L" ORDER BY " + sOrderBy;
    return QueryBySqlStmt(s);
}

bool tcDbCursor::QueryBySqlStmt(const std::wstring& sStatement)
{
    // The wide text is handed over only when a log or a hook is set. A hook that answers for the
    // statement keeps it from the driver, and the result of an earlier query must not show through
    // in its place.
    if (m_pDb && m_pDb->HasStatementObservers())
        if (const teDbHookAnswer e = m_pDb->BeforeStatement(sStatement); e != DB_HOOK_RUN)
        {
            // Taken as done: a result without rows.
            if (m_p->hRead)
                SQLFreeStmt(m_p->hRead, SQL_CLOSE);
            m_p->bActive = false;
            return e == DB_HOOK_SUCCEED;
        }
    return Execute(tDbToUTF8(sStatement));
}

// Refills the buffers with the next rows. False means the end or a failure; the connection's last
// error is set only by the latter.
bool tcDbCursor::FetchRowset()
{
    m_p->nFetched = 0;
    m_p->nCur = 0;
    const SQLRETURN r = SQLFetch(m_p->hRead);
    // No fetched-rows address is set for single rows, so the count is made here. It is also set
    // when the call failed, so that a row that was merely truncated can pass the test below.
    if (m_p->nRowsetCap == 1 && r != SQL_NO_DATA)
        m_p->nFetched = 1;
    if (r == SQL_NO_DATA)
    {
        // Keeps SelectNext from fetching past the end until another statement has run.
        m_p->bEnd = true;
        return false;
    }
    if (!SQL_SUCCEEDED(r))
    {
        // Must come before the loop below, which looks at the diagnostics this call has just read.
        m_pDb->NoteFailure(SQL_HANDLE_STMT, m_p->hRead, nullptr);
        // Some drivers fail a whole rowset for a text longer than its slot;
        // those cells are read again in full as they are delivered.
        bool bOnlyTruncated = m_p->nFetched > 0 && !m_pDb->GetLastDiagnostics().empty();
        // Every record has to be 01004 (text truncated); one record of another state next to it
        // ends the result.
        for (const tsDbDiagnostic& d : m_pDb->GetLastDiagnostics())
            bOnlyTruncated = bOnlyTruncated && d.sState == "01004";
        if (!bOnlyTruncated)
        {
            m_p->bEnd = true;
            return false;
        }
    }
    m_nLastRowset = static_cast<int>(m_p->nFetched);
    return m_p->nFetched > 0;
}

bool tcDbCursor::SelectNext()
{
    if (!m_p->bActive || m_p->bEnd)
        return false;
    // With 3 rows fetched, nCur runs through 0, 1, 2; the fourth call finds 3 >= 3 and fetches
    // again, which starts at 0.
    if (m_p->nCur >= m_p->nFetched && !FetchRowset())
        return false;
    DeliverRow(m_p->nCur++);
    return true;
}

// Copies row nRow of the rowset into the owner's buffers and turns NULL into 0, a zeroed date-time
// or an empty text, so the owner cannot tell NULL from those values.
void tcDbCursor::DeliverRow(size_t nRow)
{
    for (size_t i = 0; i < m_p->aCols.size(); ++i)
    {
        const tsCol& c = m_p->aCols[i];
        if (!c.pBuf)
            continue;
        const SQLLEN nInd = m_p->aInd[i][nRow];
        if (m_p->aDirect[i])
        {
            // The driver leaves a bound buffer untouched for NULL; without this the value of the
            // row before would stay.
            if (nInd == SQL_NULL_DATA)
                memset(c.pBuf, 0, c.nType == DB_COL_INTEGER ? sizeof(int32_t) : sizeof(tsDbTimestamp));
            continue;
        }
        // Each column is an array of its own: with a stride of 514 bytes, row 3 starts at byte
        // 1542.
        const char* p = m_p->aFetch[i] + nRow * m_p->aStride[i];
        switch (c.nType)
        {
        case DB_COL_INTEGER:
            *static_cast<int32_t*>(c.pBuf) = nInd == SQL_NULL_DATA ? 0 : *reinterpret_cast<const SQLINTEGER*>(p);
            break;
        case DB_COL_REAL:
            *static_cast<float*>(c.pBuf) =
                nInd == SQL_NULL_DATA ? 0.0f : static_cast<float>(*reinterpret_cast<const SQLDOUBLE*>(p));
            break;
        case DB_COL_DATETIME:
            if (nInd == SQL_NULL_DATA)
                memset(c.pBuf, 0, sizeof(tsDbTimestamp));
            else
                memcpy(c.pBuf, p, sizeof(tsDbTimestamp));
            break;
        default:
        {
            char16_t* pOut = static_cast<char16_t*>(c.pBuf);
            if (c.nChars <= 0)
                break;
            if (nInd == SQL_NULL_DATA)
            {
                pOut[0] = 0;
                break;
            }
            const size_t nCap = static_cast<size_t>(c.nChars);
            const size_t nTerm = m_p->bWide ? 2 : 1;
            // The indicator is the whole text's length in bytes, without terminator, even when the
            // slot got less. A stride of 514 holds 512 bytes: 512 is complete, 600 was cut, and
            // SQL_NO_TOTAL means the driver does not know the length.
            const bool bCut = nInd == SQL_NO_TOTAL || static_cast<size_t>(nInd) > m_p->aStride[i] - nTerm;
            bool bFits = true;
            if (!bCut)
            {
                // The common case copies or decodes straight into the buffer.
                if (m_p->bWide)
                    bFits = tDbCopyUnits(reinterpret_cast<const char16_t*>(p), static_cast<size_t>(nInd) / 2, pOut, nCap);
                else
                    bFits = tDbDecodeUTF8(p, static_cast<size_t>(nInd), pOut, nCap);
            }
            else
            {
                std::wstring s;
                // SQLGetData reads from the current row, so in a larger rowset the row is made
                // current first; SQLSetPos counts rows from 1. A single-row fetch already stands
                // on its row.
                if ((m_p->nRowsetCap > 1 &&
                     SQL_SUCCEEDED(SQLSetPos(m_p->hRead, static_cast<SQLSETPOSIROW>(nRow + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)) &&
                     tDbReadText(m_p->hRead, static_cast<SQLUSMALLINT>(i + 1), m_p->bWide, s)) ||
                    (m_p->nRowsetCap == 1 && tDbReadText(m_p->hRead, static_cast<SQLUSMALLINT>(i + 1), m_p->bWide, s)))
                {
                    const std::u16string u = tDbToUTF16(s);
                    bFits = tDbCopyUnits(u.data(), u.size(), pOut, nCap);
                }
                else
                {
                    // When the second read fails, the part in the slot is delivered and counted as
                    // cut.
                    const size_t nBytes = m_p->aStride[i] - nTerm;
                    if (m_p->bWide)
                        tDbCopyUnits(reinterpret_cast<const char16_t*>(p), nBytes / 2, pOut, nCap);
                    else
                        tDbDecodeUTF8(p, nBytes, pOut, nCap);
                    bFits = false;
                }
            }
            // One log line per cursor, however many texts are cut; later cuts are silent.
            if (!bFits && !m_p->bTruncationLogged)
            {
                m_p->bTruncationLogged = true;
                vkLog(L"DB: a text of table %s is longer than its column buffer and was cut", m_sTable.c_str());
            }
        }
        }
    }
}

// Ends the result. Keeping the buffers lets the next query use the same bindings; freeing them
// gives the memory back until then.
void tcDbCursor::ClearBulkQueryBuffers(bool bFreeBuffers)
{
    if (m_p->hRead)
        SQLFreeStmt(m_p->hRead, SQL_CLOSE);
    m_p->bActive = false;
    if (bFreeBuffers)
        FreeFetchBuffers();
}

void tcDbCursor::FreeFetchBuffers()
{
    if (m_p->hRead && m_p->bBound)
    {
        // Unbinding has to precede the frees, or the next fetch would have the driver write into
        // released memory.
        SQLFreeStmt(m_p->hRead, SQL_CLOSE);
        SQLFreeStmt(m_p->hRead, SQL_UNBIND);
    }
    // Entries of direct columns are null, which free accepts; the owner's buffers are not touched.
    for (char* p : m_p->aFetch)
        free(p);
    for (SQLLEN* p : m_p->aInd)
        free(p);
    m_p->aFetch.clear();
    m_p->aInd.clear();
    m_p->aDirect.clear();
    m_p->bBound = false;
    m_p->bActive = false;
}

// Gives the owner's buffers the values that DeliverRow stores for a row of NULLs.
void tcDbCursor::ClearMemberVars()
{
    for (const tsCol& c : m_p->aCols)
    {
        if (!c.pBuf)
            continue;
        switch (c.nType)
        {
        case DB_COL_INTEGER:
            *static_cast<int32_t*>(c.pBuf) = 0;
            break;
        case DB_COL_REAL:
            *static_cast<float*>(c.pBuf) = 0;
            break;
        case DB_COL_DATETIME:
            memset(c.pBuf, 0, sizeof(tsDbTimestamp));
            break;
        default:
            if (c.nChars > 0)
                static_cast<char16_t*>(c.pBuf)[0] = 0;
        }
    }
}

bool tcDbCursor::StartBulkInsert()
{
    // Starting again while already started sends the waiting rows and stays in bulk mode.
    if (m_bBulkInsert)
        return FlushInserts();
    m_bBulkInsert = true;
    return true;
}

bool tcDbCursor::EndBulkInsert()
{
    // Sends the last, partly filled batch. Bulk mode ends even when that fails, and the result
    // tells whether these rows went through.
    const bool b = FlushInserts();
    m_bBulkInsert = false;
    return b;
}

// Takes one SQL expression per column and, in aBound, the column whose buffer feeds each ?.
// Buffers are copied, so the owner may refill them at once. In bulk mode 1 can mean that the row
// is merely waiting; its failure then shows in the later call that sends it.
int tcDbCursor::Insert(const std::vector<std::wstring>& aValues, const std::vector<int>& aBound)
{
    if (!m_pDb || m_bQueryOnly || aValues.size() != m_p->aCols.size())
    {
        if (m_pDb)
            m_pDb->NoteFailureText(L"insert refused");
        return 0;
    }
    // A bulk insert sends the same values list row after row: its statement
    // is built once.
    if (aValues != m_p->aLastValues || m_p->sLastStatement.empty())
    {
        std::wstring s = L"INSERT INTO " + m_sTable + L" (";
        for (size_t i = 0; i < m_p->aCols.size(); ++i)
            s += (i ? L"," : L"") + m_p->aCols[i].sName;
        s += L") VALUES (";
        // An empty expression becomes NULL: for columns a, b, c the values "?", "", "1" give
        // INSERT INTO t (a,b,c) VALUES (?,NULL,1).
        for (size_t i = 0; i < aValues.size(); ++i)
            s += (i ? L"," : L"") + (aValues[i].empty() ? std::wstring(L"NULL") : aValues[i]);
        s += L")";
        m_p->sLastStatement = tDbToUTF8(s);
        m_p->aLastValues = aValues;
    }
    const std::string& s8 = m_p->sLastStatement;
    bool bOk = true;
    // Waiting rows share one statement and one list of bound columns, so a change of either sends
    // them first. If that fails, the new row is still stored but the call returns 0.
    if (m_p->nPending && (s8 != m_p->sPending || aBound != m_p->aPendingBound))
        bOk = FlushInserts();
    if (!m_p->nPending)
    {
        m_p->sPending = s8;
        m_p->aPendingBound = aBound;
        // Drops whatever an earlier flush left in the arrays, whether it succeeded or not.
        m_p->aPending.assign(aBound.size(), tsPendingCol());
        for (size_t k = 0; k < aBound.size(); ++k)
            if (aBound[k] >= 0 && static_cast<size_t>(aBound[k]) < m_p->aCols.size())
                m_p->aPending[k].nType = m_p->aCols[static_cast<size_t>(aBound[k])].nType;
    }
    for (size_t k = 0; k < aBound.size(); ++k)
    {
        if (aBound[k] < 0 || static_cast<size_t>(aBound[k]) >= m_p->aCols.size())
            continue;
        const tsCol& c = m_p->aCols[static_cast<size_t>(aBound[k])];
        tsPendingCol& pc = m_p->aPending[k];
        switch (c.nType)
        {
        case DB_COL_INTEGER:
            pc.ai.push_back(*static_cast<const int32_t*>(c.pBuf));
            break;
        case DB_COL_REAL:
            pc.af.push_back(*static_cast<const float*>(c.pBuf));
            break;
        case DB_COL_DATETIME:
        {
            SQL_TIMESTAMP_STRUCT t;
            memcpy(&t, c.pBuf, sizeof t);
            pc.at.push_back(t);
            break;
        }
        default:
        {
            const char16_t* p = static_cast<const char16_t*>(c.pBuf);
            size_t n = 0;
            // The text ends at its first zero or at the buffer's size, so a full buffer without an
            // ending zero is not read beyond its end.
            while (n < static_cast<size_t>(std::max(0, c.nChars)) && p[n])
                ++n;
            if (m_p->bWide)
                pc.sTexts.append(reinterpret_cast<const char*>(p), n * 2);
            else if (std::all_of(p, p + n, [](char16_t u) { return u < 0x80; }))
            {
                // Most texts of a bulk write: their UTF-8 is their units,
                // without two strings made per value.
                const size_t nAt = pc.sTexts.size();
                pc.sTexts.resize(nAt + n);
                for (size_t i = 0; i < n; ++i)
                    pc.sTexts[nAt + i] = static_cast<char>(p[i]);
            }
            else
                pc.sTexts += tDbToUTF8(tDbFromUTF16(p, n));
            // Noted for an empty text as well; the flush expects one end per row.
            pc.aEnds.push_back(pc.sTexts.size());
        }
        }
    }
    ++m_p->nPending;
    // Outside bulk mode each row is sent at once. The flush stands first in the condition so that
    // it also runs when an earlier flush failed.
    if (!m_bBulkInsert || m_p->nPending >= static_cast<size_t>(m_nBulkCount))
        bOk = FlushInserts() && bOk;
    return bOk ? 1 : 0;
}

// Sends the waiting rows by the first route that applies: a hook's answer, the connection's direct
// writer, one statement with many rows of values, or a parameter array. With nothing waiting it
// succeeds without a call.
bool tcDbCursor::FlushInserts()
{
    if (!m_p->nPending)
        return true;
    const size_t nRows = m_p->nPending;
    // Cleared before anything can fail, so failed rows are not sent a second time by the next
    // flush; the caller has to insert them again.
    m_p->nPending = 0;
    if (m_pDb && m_pDb->HasStatementObservers())
        if (const teDbHookAnswer e = m_pDb->BeforeStatement(tDbFromUTF8(m_p->sPending.data(), m_p->sPending.size()));
            e != DB_HOOK_RUN)
        {
            m_p->aPending.clear();
            return e == DB_HOOK_SUCCEED;
        }
    if (tiDbDirectWriter* pDirect = m_pDb ? m_pDb->GetDirectWriter() : nullptr)
    {
        std::vector<tsDbRowValues> aColumns(m_p->aPending.size());
        for (size_t k = 0; k < aColumns.size(); ++k)
        {
            const tsPendingCol& pc = m_p->aPending[k];
            aColumns[k].nType = pc.nType;
            // The pointers lead into the waiting arrays, which are released right after the call,
            // so they are good only while InsertRows runs. Only the array that fits nType holds
            // values.
            aColumns[k].pInts = pc.ai.data();
            aColumns[k].pReals = pc.af.data();
            aColumns[k].pTimes = reinterpret_cast<const tsDbTimestamp*>(pc.at.data());
            aColumns[k].pTexts = pc.sTexts.data();
            aColumns[k].pEnds = pc.aEnds.data();
        }
        ++m_nRoundTrips;
        // DirectResult makes the writer's failure the connection's last error, so callers look in
        // one place whatever the route.
        const bool bOk = m_pDb->DirectResult(pDirect->InsertRows(m_p->sPending, aColumns, nRows, m_p->bWide));
        m_p->aPending.clear();
        return bOk;
    }
    SQLHDBC hDbc = m_pDb && m_pDb->Handles() ? m_pDb->Handles()->hDbc : nullptr;
    if (!hDbc)
    {
        if (m_pDb)
            m_pDb->NoteFailureText(L"not connected");
        return false;
    }
    if (!m_p->hInsert && !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hDbc, &m_p->hInsert)))
    {
        m_pDb->NoteFailure(SQL_HANDLE_DBC, hDbc, L"no statement handle");
        return false;
    }
    SQLHSTMT h = m_p->hInsert;
    // The values of each column, laid out as the driver reads them: one
    // array per column, with an indicator per row.
    std::vector<std::vector<char>> aTextArrays(m_p->aPending.size());
    // Bytes per value, used for text columns only; the other types are stepped through by their
    // own size.
    std::vector<size_t> aStride(m_p->aPending.size(), 0);
    std::vector<size_t> aColChars(m_p->aPending.size(), 1);
    std::vector<std::vector<SQLLEN>> aInd(m_p->aPending.size(), std::vector<SQLLEN>(nRows, 0));
    for (size_t k = 0; k < m_p->aPending.size(); ++k)
    {
        tsPendingCol& pc = m_p->aPending[k];
        switch (pc.nType)
        {
        case DB_COL_INTEGER: std::fill(aInd[k].begin(), aInd[k].end(), SQLLEN(sizeof(SQLINTEGER))); break;
        case DB_COL_REAL: std::fill(aInd[k].begin(), aInd[k].end(), SQLLEN(sizeof(SQLREAL))); break;
        case DB_COL_DATETIME: std::fill(aInd[k].begin(), aInd[k].end(), SQLLEN(sizeof(SQL_TIMESTAMP_STRUCT))); break;
        default:
        {
            // The stride fits the longest text of these rows, not the
            // column's limit.
            size_t nMax = 0;
            for (size_t i = 0; i < nRows; ++i)
                nMax = std::max(nMax, pc.TextSize(i));
            const size_t nTerm = m_p->bWide ? 2 : 1;
            // UTF-8 texts of 3, 10 and 0 bytes give a stride of 11 and an array of 33 bytes for
            // the three rows.
            aStride[k] = nMax + nTerm;
            std::vector<char>& a = aTextArrays[k];
            a.assign(aStride[k] * nRows, 0);
            for (size_t i = 0; i < nRows; ++i)
            {
                memcpy(a.data() + i * aStride[k], pc.sTexts.data() + pc.TextStart(i), pc.TextSize(i));
                // The driver takes the length from here, so the zero padding after a shorter text
                // is not sent.
                aInd[k][i] = static_cast<SQLLEN>(pc.TextSize(i));
            }
            // The size declared to the driver, in units for UTF-16 and in bytes for UTF-8. It
            // stays at 1 when all texts are empty, since a driver may refuse a size of 0.
            aColChars[k] = std::max<size_t>(1, m_p->bWide ? nMax / 2 : nMax);
        }
        }
    }
    // Binds column k from row i on as parameter nParam: the one value of a
    // statement, or the rows of a parameter array that start there.
    auto bind = [&](SQLUSMALLINT nParam, size_t k, size_t i) {
        tsPendingCol& pc = m_p->aPending[k];
        switch (pc.nType)
        {
        case DB_COL_INTEGER:
            return SQLBindParameter(h, nParam, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, pc.ai.data() + i, 0,
                                    aInd[k].data() + i);
        case DB_COL_REAL:
            return SQLBindParameter(h, nParam, SQL_PARAM_INPUT, SQL_C_FLOAT, SQL_REAL, 0, 0, pc.af.data() + i, 0,
                                    aInd[k].data() + i);
        case DB_COL_DATETIME:
            // 23 characters with 3 decimals is the form yyyy-mm-dd hh:mm:ss.fff, so the values go
            // out in milliseconds.
            return SQLBindParameter(h, nParam, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                                    pc.at.data() + i, sizeof(SQL_TIMESTAMP_STRUCT), aInd[k].data() + i);
        default:
        {
            const bool bLong = pc.nType == DB_COL_LONGTEXT;
            const SQLSMALLINT nSqlType = m_p->bWide ? (bLong ? SQL_WLONGVARCHAR : SQL_WVARCHAR)
                                                    : (bLong ? SQL_LONGVARCHAR : SQL_VARCHAR);
            // The stride is given as the buffer length because the driver uses it to step from one
            // row's text to the next in a parameter array.
            return SQLBindParameter(h, nParam, SQL_PARAM_INPUT, m_p->bWide ? SQL_C_WCHAR : SQL_C_CHAR, nSqlType,
                                    aColChars[k], 0, aTextArrays[k].data() + i * aStride[k],
                                    static_cast<SQLLEN>(aStride[k]), aInd[k].data() + i);
        }
        }
    };
    auto prepare = [&](const std::string& sStatement) {
        // Batches with the same text skip the prepare; this pays off for long bulk inserts.
        if (m_p->sPrepared == sStatement)
            return true;
        // Cleared first so that after a failed prepare the same text is not taken for prepared the
        // next time.
        m_p->sPrepared.clear();
        SQLFreeStmt(h, SQL_CLOSE);
        std::string t = sStatement;
        if (!SQL_SUCCEEDED(SQLPrepareA(h, reinterpret_cast<SQLCHAR*>(t.data()), static_cast<SQLINTEGER>(t.size()))))
        {
            m_pDb->NoteFailure(SQL_HANDLE_STMT, h, nullptr);
            return false;
        }
        m_p->sPrepared = sStatement;
        return true;
    };
    const size_t nCols = m_p->aPending.size();
    const size_t nValues = m_p->sPending.rfind(") VALUES (");
    if (m_p->bRowsInOneStatement && nRows > 1 && nCols > 0 && nValues != std::string::npos)
    {
        // The embedded file's driver prepares its statement anew for every
        // row of a parameter array; one statement with many rows of values
        // is prepared once for all of them. Its parameter limit (999 in
        // older versions) bounds the rows per statement.
        const std::string sRow = "," + m_p->sPending.substr(nValues + 9);
        // With 7 bound columns a statement takes 142 rows and 994 parameters; 500 rows go as 142,
        // 142, 142 and 74. The shorter last statement has another text and is prepared anew.
        const size_t nPerStatement = std::max<size_t>(1, 999 / nCols);
        bool bOk = true;
        std::string sStatement;
        for (size_t nFirst = 0; nFirst < nRows && bOk; nFirst += nPerStatement)
        {
            const size_t nThese = std::min(nPerStatement, nRows - nFirst);
            sStatement.assign(m_p->sPending);
            for (size_t i = 1; i < nThese; ++i)
                sStatement += sRow;
            if (!prepare(sStatement))
            {
                bOk = false;
                break;
            }
            // Each statement reads from other rows of the arrays, so the addresses bound for the
            // one before must go.
            SQLFreeStmt(h, SQL_RESET_PARAMS);
            // Markers are numbered row by row from 1: with 7 columns, the first value of the third
            // row is 2 * 7 + 0 + 1 = 15.
            for (size_t i = 0; i < nThese && bOk; ++i)
                for (size_t k = 0; k < nCols && bOk; ++k)
                    if (!SQL_SUCCEEDED(bind(static_cast<SQLUSMALLINT>(i * nCols + k + 1), k, nFirst + i)))
                    {
                        m_pDb->NoteFailure(SQL_HANDLE_STMT, h, L"binding failed");
                        bOk = false;
                    }
            if (!bOk)
                break;
            ++m_nRoundTrips;
            const SQLRETURN r = SQLExecute(h);
            if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA)
            {
                m_pDb->NoteFailure(SQL_HANDLE_STMT, h, nullptr);
                // Ends the loop. Statements that already ran stay in the connection's transaction
                // until the caller commits or rolls back.
                bOk = false;
            }
            SQLFreeStmt(h, SQL_CLOSE);
        }
        SQLFreeStmt(h, SQL_RESET_PARAMS);
        m_p->aPending.clear();
        return bOk;
    }
    if (!prepare(m_p->sPending))
        return false;
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    // Rows the driver never reaches keep the unused mark and are not counted as failed.
    std::vector<SQLUSMALLINT> aStatus(nRows, SQL_PARAM_UNUSED);
    SQLULEN nProcessed = 0;
    SQLSetStmtAttr(h, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0);
    // One execute then inserts nRows rows, reading each parameter from the start of its column
    // array onwards.
    SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(nRows), 0);
    SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, aStatus.data(), 0);
    SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, &nProcessed, 0);
    for (size_t k = 0; k < nCols; ++k)
        if (!SQL_SUCCEEDED(bind(static_cast<SQLUSMALLINT>(k + 1), k, 0)))
        {
            m_pDb->NoteFailure(SQL_HANDLE_STMT, h, L"binding failed");
            m_p->aPending.clear();
            // The handle outlives this call while the status array and the count are local, so
            // their addresses are taken back on this way out too; the next flush may also run one
            // row per statement.
            SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
            SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
            SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
            return false;
        }
    ++m_nRoundTrips;
    const SQLRETURN r = SQLExecute(h);
    bool bOk = SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
    // A parameter array may report success although single rows were refused; only the status per
    // row shows that.
    if (bOk)
        for (SQLUSMALLINT n : aStatus)
            if (n == SQL_PARAM_ERROR)
                bOk = false;
    // Diagnostics are read before the statement is closed, as the next call on the handle discards
    // them.
    if (!bOk)
        m_pDb->NoteFailure(SQL_HANDLE_STMT, h, nullptr);
    SQLFreeStmt(h, SQL_CLOSE);
    SQLFreeStmt(h, SQL_RESET_PARAMS);
    // Back to one parameter set and no status addresses, since the handle and its prepared
    // statement are kept for the next flush.
    SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttr(h, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
    SQLSetStmtAttr(h, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
    m_p->aPending.clear();
    return bOk;
}
