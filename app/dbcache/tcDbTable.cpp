/*
 * Maps a database table to typed column buffers and hides the SQL differences between Oracle, SQL
 * Server, MySQL, PostgreSQL and SQLite. Columns are added first, then the table is opened or
 * created; a read cursor and a write cursor are given the same buffer per column, so a fetched
 * value and a value to insert occupy the same memory. Inserts go through the write cursor, while
 * updates, deletes and counters go to the connection as SQL. Tables of one connection share static
 * records of open transactions, pending rollbacks and reads under way, and the last table to
 * finish commits or rolls back for the whole group.
 */
#include "dbcache/tcDbTable.h"

#include "database/vkDbCursor.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "services/vkAssertReports.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <thread>

#include <wx/thread.h>

namespace
{
// Process-wide records of the open atomic transactions, per connection.
// Changed only on the thread that works with the document source.
std::map<tcDbConnection*, std::vector<std::wstring>>& tOpenTransactions()
{
    static std::map<tcDbConnection*, std::vector<std::wstring>> s_map;
    return s_map;
}
// The tables of each connection whose read is under way (main thread).
std::map<tcDbConnection*, std::set<const tcDbTable*>>& tReadingTables()
{
    static std::map<tcDbConnection*, std::set<const tcDbTable*>> s_map;
    return s_map;
}
// Set for a connection once one table of the open group has ended without a commit. While it is
// set, a later EndAtomicTransaction(true) of the group rolls back as well; the flag is lowered
// when the last table of the group ends.
std::map<tcDbConnection*, bool>& tRollbackPending()
{
    static std::map<tcDbConnection*, bool> s_map;
    return s_map;
}

// Passes three text arguments whatever the format holds, so a format may use up to three %s;
// surplus arguments are ignored.
void tDbLog(const wchar_t* sFormat, const std::wstring& s1, const std::wstring& s2 = L"", const std::wstring& s3 = L"")
{
    vkLogN(L"DB:");
    vkLog(sFormat, s1.c_str(), s2.c_str(), s3.c_str());
}

// Column types 1, 5 and 6 are texts held as UTF-16; 2 is a 32-bit integer, 3 a float and 4 a time
// stamp. The numbers are tested literally throughout, so a new type has to be added in AddColumn,
// InsertRow, Update and the getters together.
bool tIsTextType(int n) { return n == 1 || n == 5 || n == 6; }

// One %s of a dialect text filled.
std::wstring tFill(const std::wstring& sFormat, const std::wstring& sValue)
{
    // Only the first %s is replaced, and a text without one comes back unchanged: "ANALYZE %s"
    // with "T" gives "ANALYZE T".
    std::wstring s = sFormat;
    const size_t n = s.find(L"%s");
    if (n != std::wstring::npos)
        s.replace(n, 2, sValue);
    return s;
}

// SQLite is recognised by its reported name, not by a Dbms() value: in ApplyDialect it arrives in
// the default branch.
bool tIsSQLite(tcDbConnection* pDb) { return pDb->GetDbmsName().find(L"SQLite") != std::wstring::npos; }

// The time of the now query's first column. SQLite's driver converts the
// text of an expression to a time stamp without its milliseconds, which
// would stamp a save earlier than the info row it writes: the text is read
// and taken apart here.
bool tReadNowColumn(tcDbConnection* pDb, tsDbTimestamp& ts)
{
    if (!tIsSQLite(pDb))
        return pDb->GetDataTimestamp(1, ts);
    std::wstring s;
    if (!pDb->GetDataText(1, s))
        return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    wchar_t sFraction[16] = {0};
    // The fraction is read as digits, not as a number, because its leading zeros count: ".045" is
    // 45 milliseconds. At most nine digits are taken, which fits the buffer. Six converted fields
    // are enough, so a text without a fraction is accepted.
    const int n = swscanf(s.c_str(), L"%d-%d-%d %d:%d:%d.%9l[0-9]", &y, &mo, &d, &h, &mi, &sec, sFraction);
    if (n < 6)
        return false;
    ts.year = static_cast<int16_t>(y);
    ts.month = static_cast<uint16_t>(mo);
    ts.day = static_cast<uint16_t>(d);
    ts.hour = static_cast<uint16_t>(h);
    ts.minute = static_cast<uint16_t>(mi);
    ts.second = static_cast<uint16_t>(sec);
    uint32_t nNanos = 0;
    int nDigits = 0;
    // Scales the digits to nanoseconds: "123" gives 123 after three digits, and the six missing
    // places are then filled by multiplying by ten, which ends at 123000000.
    for (const wchar_t* p = sFraction; *p && nDigits < 9; ++p, ++nDigits)
        nNanos = nNanos * 10 + static_cast<uint32_t>(*p - L'0');
    for (; nDigits < 9; ++nDigits)
        nNanos *= 10;
    ts.fraction = nNanos;
    return true;
}

// Wide text into a zero-ended UTF-16 buffer of nCap units; false, with an
// empty buffer, when it does not fit whole.
bool tPutUTF16(const wchar_t* s, char16_t* pOut, size_t nCap)
{
    size_t k = 0;
    for (const wchar_t* p = s; p && *p; ++p)
    {
        uint32_t c = static_cast<uint32_t>(*p);
        // A lone surrogate or a value beyond Unicode becomes the replacement character, so the
        // buffer holds well-formed UTF-16.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        const size_t nUnits = c >= 0x10000 ? 2 : 1;
        // The test keeps one unit free for the ending zero: a buffer of 8 units takes 7 units of
        // text. A surrogate pair that would fit only by half counts as not fitting.
        if (k + nUnits >= nCap)
        {
            pOut[0] = 0;
            return false;
        }
        if (nUnits == 2)
        {
            // Splits a character above U+FFFF into a surrogate pair: U+1F600 less 0x10000 is
            // 0xF600, whose upper ten bits give 0xD83D and lower ten bits 0xDE00.
            c -= 0x10000;
            pOut[k++] = static_cast<char16_t>(0xD800 + (c >> 10));
            pOut[k++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
            pOut[k++] = static_cast<char16_t>(c);
    }
    pOut[k] = 0;
    return true;
}

// UTF-16 units a wide text takes.
size_t tUTF16Units(const std::wstring& s)
{
    size_t n = 0;
    for (wchar_t c : s)
        n += static_cast<uint32_t>(c) >= 0x10000 && static_cast<uint32_t>(c) <= 0x10FFFF ? 2 : 1;
    return n;
}

// Relies on the ending zero, which calloc provides at first and tPutUTF16 writes afterwards. The
// buffer is walked as char16_t because wchar_t is wider than 16 bits on some platforms.
std::wstring tFromBuffer(const void* p)
{
    if (!p)
        return {};
    const char16_t* u = static_cast<const char16_t*>(p);
    size_t n = 0;
    while (u[n])
        ++n;
    return tDbFromUTF16(u, n);
}
}

// Expects digits only: no sign, blank or other character is recognised. Null and empty text give
// 0, and "407" runs through 4, 40 and 407. The sum is formed unsigned so that a number too long
// for an int wraps instead of overflowing a signed value.
int tWideDigitsToInt(const wchar_t* s)
{
    int n = 0;
    for (; s && *s; ++s)
        n = static_cast<int>(static_cast<unsigned>(n) * 10u + static_cast<unsigned>(*s - L'0'));
    return n;
}

int tWideDigitsToInt(const char16_t* s)
{
    int n = 0;
    for (; s && *s; ++s)
        n = static_cast<int>(static_cast<unsigned>(n) * 10u + static_cast<unsigned>(static_cast<int>(*s) - '0'));
    return n;
}

// Clears the records of all connections at once. The m_bInTransaction and m_bReading flags inside
// living tables are not touched, so a table still in a transaction would no longer find its entry
// in EndAtomicTransaction.
void tDbTableForgetTransactions()
{
    tOpenTransactions().clear();
    tRollbackPending().clear();
    tReadingTables().clear();
}

std::vector<std::wstring> tDbTableOpenTransactions(tcDbConnection* pDb)
{
    // Looks the connection up with find, so that asking about an unknown one adds no entry. The
    // caller gets a copy and cannot change the record through it.
    auto it = tOpenTransactions().find(pDb);
    return it == tOpenTransactions().end() ? std::vector<std::wstring>() : it->second;
}

tsDbTimestamp tDateTimeToSQLTimestamp(const wxDateTime& dt)
{
    tsDbTimestamp ts;
    // An invalid date gives a default-constructed time stamp.
    if (!dt.IsValid())
        return ts;
    const wxDateTime::Tm tm = dt.GetTm(wxDateTime::Local);
    ts.year = static_cast<int16_t>(tm.year);
    // wxDateTime counts months from 0, the time stamp from 1. The fraction is in nanoseconds, so
    // 250 milliseconds become 250000000.
    ts.month = static_cast<uint16_t>(tm.mon + 1);
    ts.day = tm.mday;
    ts.hour = tm.hour;
    ts.minute = tm.min;
    ts.second = tm.sec;
    ts.fraction = static_cast<uint32_t>(tm.msec) * 1000000u;
    return ts;
}

wxDateTime tSQLTimestampToDateTime(const tsDbTimestamp& ts)
{
    // The parts are checked before wxDateTime sees them, since its constructor expects a real
    // date. The second check catches a day the month lacks, such as 30 February, and needs a month
    // already known to be in range.
    if (ts.month < 1 || ts.month > 12 || ts.day < 1 || ts.day > 31 || ts.hour > 23 || ts.minute > 59 || ts.second > 61)
        return wxInvalidDateTime;
    if (ts.day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(ts.month - 1), ts.year))
        return wxInvalidDateTime;
    // Seconds 60 and 61, which a time stamp may carry for leap seconds, become 59. Anything finer
    // than a millisecond is cut off: a fraction of 123456789 gives 123.
    return wxDateTime(ts.day, static_cast<wxDateTime::Month>(ts.month - 1), ts.year, ts.hour, ts.minute,
                      std::min<uint16_t>(ts.second, 59), static_cast<wxDateTime::wxDateTime_t>(ts.fraction / 1000000u));
}

tcDbTable::tcDbTable(const std::wstring& sTableName, unsigned short nNumColumns, tcDbConnection* pDb)
    : m_pDb(pDb), m_sTableName(sTableName)
{
    tcDebugContext context(L"tcDbTable::tcDbTable");
    if (!m_pDb)
        tAssert(__FILE__, __LINE__, "m_pDb");
    m_pReadTable = std::make_unique<tcDbCursor>(m_pDb, sTableName, true);
    m_pWriteTable = std::make_unique<tcDbCursor>(m_pDb, sTableName, false);
    m_vecColumnData.reserve(nNumColumns);
    // Starts the connection's records afresh, so a table is to be constructed while no transaction
    // is open on its connection: an entry present now would be gone when its owner looks for it in
    // EndAtomicTransaction.
    tRollbackPending()[m_pDb] = false;
    tOpenTransactions()[m_pDb].clear();

    if (tStressTestsRunning())
        m_pDb->SetSqlLogging(true, L"sqllog.txt", false);
    // The safe-name verdict is kept, and an unsafe table is still constructed. Open, Create and
    // the methods that build SQL from the table name ask CheckNames again and refuse there.
    m_bSafeNames = tDbIsSafeName(m_sTableName);
    if (!m_bSafeNames)
        CheckNames();
    // Has to run before the first AddColumn, which takes its buffer sizes and the quoting of names
    // from the values set here.
    ApplyDialect();
}

// Sets general defaults first, then lets the system in use override them. An empty statement means
// that the step does not exist there: LockTableForExclusiveWrite, EndAtomicTransaction and
// UpdateStatistics skip it, and Increment commits through the connection instead.
void tcDbTable::ApplyDialect()
{
    m_nMaxVarcharLength = m_pDb->GetMaxVarcharLength();
    m_nMaxMemoLength = m_pDb->GetMaxLongTextLength();
    m_bCanSelectForUpdate = !tIsSQLite(m_pDb) && m_pDb->Dbms() != DBMS_ACCESS;
    const tsDbVersion& v = m_pDb->GetDbmsVersion();
    m_sNowQuery = L"SELECT Now()";
    m_sNowExpression = L"Now()";
    m_sSelectForUpdate = L"FOR UPDATE";
    m_sCommit = L"COMMIT WORK";
    m_sLockTable = L"LOCK TABLE %s IN EXCLUSIVE MODE;";
    m_sReturning = L"RETURNING %s";
    switch (m_pDb->Dbms())
    {
    case DBMS_ORACLE:
        // The system gives no time back from the UPDATE itself, so RunUpdate asks for it with a
        // second query.
        m_bNowQueryAfterUpdate = true;
        m_sNowQuery = L"SELECT sysdate from dual;";
        m_sNowExpression = L"sysdate";
        m_sTextCastPrefix = L"to_char(";
        m_sTextCastSuffix = L")";
        m_sReturning.clear();
        m_nMaxVarcharLength = 4000;
        m_bCanSelectForUpdate = true;
        m_bQuoteIdentifiers = true;
        m_bUseReturning = false;
        m_bIndexLongText = false;
        break;
    case DBMS_MS_SQL_SERVER:
        m_sNowQuery = L"SELECT CURRENT_TIMESTAMP AS Expr1";
        m_sNowExpression = L"CURRENT_TIMESTAMP";
        m_sUnicodePrefix = L"N";
        m_sSelectForUpdate = L"with (updlock,rowlock)";
        m_sLockTable = L"exec sp_getapplock '%s','exclusive';";
        if (v.nMajor < 9)
        {
            m_sTextCastPrefix = L"CAST(";
            m_sTextCastSuffix = L" AS NVARCHAR)";
        }
        m_sUpdateStatistics = L"UPDATE STATISTICS %s";
        m_sReturning = L"OUTPUT inserted.%s";
        m_nMaxVarcharLength = 8000;
        if (v.nMajor >= 9)
            m_nMaxMemoLength = 5242880;
        m_bCanSelectForUpdate = true;
        m_bQuoteIdentifiers = true;
        m_bIndexLongText = false;
        break;
    case DBMS_MY_SQL:
        m_bNowQueryAfterUpdate = true;
        m_sCommit = L"COMMIT";
        m_sLockTable = L"SELECT GET_LOCK(\"%s\",-1)";
        // A GET_LOCK lock belongs to the session and outlives a commit, which is why this system
        // has an explicit unlock statement.
        m_sUnlockTable = L"SELECT RELEASE_LOCK(\"%s\")";
        m_sUpdateStatistics = L"ANALYZE TABLE %s";
        m_sReturning.clear();
        m_nMaxVarcharLength = v.nMajor > 4 ? 2000 : 65535;
        m_bCanSelectForUpdate = true;
        m_bUseReturning = false;
        m_bIndexPrefix = true;
        break;
    case DBMS_POSTGRES:
        m_sNowQuery = L"SELECT CAST(timeofday() AS timestamp)";
        m_sNowExpression = L"CAST(timeofday() AS timestamp)";
        m_sUpdateStatistics = L"ANALYZE %s";
        m_nMaxVarcharLength = 400000;
        m_nMaxMemoLength = 5242880;
        m_bCanSelectForUpdate = true;
        break;
    default:
        // The embedded SQLite has no Now() and no table locks (the file
        // serialises its writers), and its driver commits through the
        // connection, not through a COMMIT statement; its clock is this
        // computer's.
        if (tIsSQLite(m_pDb))
        {
            m_sNowExpression = L"strftime('%Y-%m-%d %H:%M:%f','now','localtime')";
            m_sNowQuery = L"SELECT " + m_sNowExpression;
            m_sCommit.clear();
            m_sLockTable.clear();
            // The driver delivers no rows from UPDATE ... RETURNING, and
            // SQLite has no row locks: the counter reads, then updates only
            // while the value is unchanged, and the file serialises writers.
            m_sReturning.clear();
            m_sSelectForUpdate.clear();
            m_bUseReturning = false;
            m_bCanSelectForUpdate = true;
            m_bNowQueryAfterUpdate = true;
            m_sUpdateStatistics = L"ANALYZE %s";
            // SQLite texts have no declared length: the limits of the
            // other server with unbounded text hold.
            m_nMaxVarcharLength = 400000;
            m_nMaxMemoLength = 5242880;
        }
        break;
    }
    // Brings both text limits to at most 500000 units, since every text column gets a buffer of
    // that size in AddColumn. A long text limit of 5242880 becomes 500000. Long text ends up no
    // smaller than short text, which the last line secures even when the driver reported 0 for
    // both: each is then 256.
    if (m_nMaxMemoLength > 500000)
        m_nMaxMemoLength = 500000;
    if (m_nMaxVarcharLength > 500000)
    {
        m_nMaxVarcharLength = 500000;
        m_nMaxMemoLength = std::max(m_nMaxMemoLength, 500000);
    }
    else if (m_nMaxMemoLength < m_nMaxVarcharLength)
        m_nMaxMemoLength = m_nMaxVarcharLength;
    // A driver that reports no limits still needs room for a value.
    if (m_nMaxVarcharLength <= 0)
        m_nMaxVarcharLength = 256;
    m_nMaxMemoLength = std::max(m_nMaxMemoLength, m_nMaxVarcharLength);
}

// The one gate for names that are put into SQL text, where they cannot be bound as parameters. An
// empty sExtraName means that there is no extra name to check, so callers that must refuse an
// empty column name pass "(empty)" instead, whose parentheses fail the test.
bool tcDbTable::CheckNames(const std::wstring& sExtraName) const
{
    if (m_bSafeNames && (sExtraName.empty() || tDbIsSafeName(sExtraName)))
        return true;
    vkLogN(L"DB:");
    vkLog(L"Table %s refused: the table prefix and every name in SQL may hold only A-Z, a-z, 0-9 and _%s%s",
          m_sTableName.c_str(), sExtraName.empty() ? L"" : L"; name: ", sExtraName.c_str());
    return false;
}

// Size of a text column's buffer in UTF-16 units, including the one for the ending zero, so the
// longest text is one unit shorter. 0 means no such column or no text column, which
// GetColumnStringRaw uses as its type check.
size_t tcDbTable::TextCapacity(int nColumn) const
{
    if (nColumn < 0 || static_cast<size_t>(nColumn) >= m_vecColumnTypes.size())
        return 0;
    const int t = m_vecColumnTypes[static_cast<size_t>(nColumn)];
    if (!tIsTextType(t))
        return 0;
    return static_cast<size_t>(t == 6 ? m_nMaxMemoLength : m_nMaxVarcharLength);
}

tcDbTable::~tcDbTable()
{
    tcDebugContext context(L"~tcDbTable");
    // Takes the table out of the shared set before its address becomes invalid. The set is kept on
    // the main thread alone, matching RetriedRead, which adds tables only there.
    if (m_bReading && wxIsMainThread())
    {
        auto it = tReadingTables().find(m_pDb);
        if (it != tReadingTables().end())
            it->second.erase(this);
    }
    // The cursors were given the addresses of the column buffers, so they go first and the buffers
    // after them.
    m_pReadTable.reset();
    m_pWriteTable.reset();
    for (void* p : m_vecColumnData)
        free(p);
}

void tcDbTable::AddColumn(const wchar_t* sName, int nType, int nKind)
{
    std::wstring s = sName ? sName : L"";
    AddColumn(s, nType, nKind);
}

// Appends a column; its position becomes the number the getters, InsertRow and the index maps use.
// nKind 1 is passed to the cursors as a flag, 2 asks for a unique index and 3 for a plain one.
// Columns have to be added before Open or Create. The caller's string itself is changed where
// names are quoted.
void tcDbTable::AddColumn(std::wstring& sName, int nType, int nKind)
{
    vkLogN(L"DB:");
    vkLog(L"Adding column:%s to table :%s  type:%d", sName.c_str(), m_sTableName.c_str(), nType);
    if (m_bOpen)
        tAssert(__FILE__, __LINE__, "0");
    if (nType < 1 || nType > 6)
        tAssert(__FILE__, __LINE__, "0");
    if (!tDbIsSafeName(sName))
    {
        CheckNames(sName);
        // One unsafe column makes the whole table refuse: m_bSafeNames stays false and CheckNames
        // fails from here on.
        m_bSafeNames = false;
    }
    // The quoted form is what gets stored, so later comparisons, as in Update, have to quote the
    // name first. The safety check comes before this because a quote is not an allowed character.
    if (m_bQuoteIdentifiers)
        sName = L"\"" + sName + L"\"";
    const int nPos = static_cast<int>(m_vecColumnData.size());
    if (nKind == 3)
        m_mapIndexColumns[nPos] = sName;
    else if (nKind == 2)
        m_mapUniqueIndexColumns[nPos] = sName;
    // Zeroed memory makes a new buffer a valid empty value: 0, or a text that ends at its first
    // unit.
    void* p = nullptr;
    int nChars = 0;
    switch (nType)
    {
    case 2:
        p = calloc(1, sizeof(int32_t));
        break;
    case 3:
        p = calloc(1, sizeof(float));
        break;
    case 4:
        p = calloc(1, sizeof(tsDbTimestamp));
        break;
    default:
        // calloc: the pages of a long buffer cost nothing until written.
        nChars = nType == 6 ? m_nMaxMemoLength : m_nMaxVarcharLength;
        p = calloc(static_cast<size_t>(nChars), sizeof(char16_t));
    }
    m_vecColumnData.push_back(p);
    m_vecColumnTypes.push_back(nType);
    m_vecColumnNames.push_back(sName);
    // Both cursors get the same buffer, so InsertRow overwrites the row last read. The buffer must
    // not be moved or reallocated afterwards.
    m_pReadTable->SetColDef(nPos, sName, nType, p, nChars, nKind == 1);
    m_pWriteTable->SetColDef(nPos, sName, nType, p, nChars, nKind == 1);
}

void tcDbTable::SetBulkCounts(int nWrite, int nRead)
{
    m_pWriteTable->SetBulkCount(nWrite);
    m_pReadTable->SetBulkCount(nRead);
}

int tcDbTable::GetWriteBulkCount() const { return m_pWriteTable->GetBulkCount(); }
int tcDbTable::GetReadBulkCount() const { return m_pReadTable->GetBulkCount(); }

bool tcDbTable::Open(bool bCheckTableExists)
{
    tcDebugInfo di("dbtOpen");
    tDbLog(L"Opening Table: %s", m_sTableName);
    if (!CheckNames())
    {
        tDbLog(L"Failed To Open table: [%s]", m_sTableName);
        m_bOpen = false;
        return false;
    }
    // Set before the cursors open and taken back if the write cursor fails; from here on AddColumn
    // is refused.
    m_bOpen = true;
    if (!m_pWriteTable->Open(bCheckTableExists))
    {
        tDbLog(L"Failed To Open table: [%s]", m_sTableName);
        m_bOpen = false;
        return false;
    }
    m_pReadTable->Open(false);
    return true;
}

// Creates the table and its indexes and commits them together. A table already open counts as
// success and is left alone. m_bCreatedHere marks the table as made by this object, which
// BeginBulkWrite and DropCreated require before they touch anything.
bool tcDbTable::Create()
{
    tcDebugInfo di("dC");
    tDbLog(L"Creating Table: %s", m_sTableName);
    if (m_bOpen)
        return true;
    if (!CheckNames() || !m_pWriteTable->CreateTable())
    {
        tDbLog(L"Failed To Create Table: %s", m_sTableName);
        return false;
    }
    m_bOpen = true;
    m_bCreatedHere = true;
    m_aIndexNames.clear();
    m_aIndexStatements.clear();
    m_pReadTable->Open(true);
    const bool bPostgres = Dbms() == DBMS_POSTGRES;
    auto addIndex = [&](const std::wstring& sName, const std::wstring& sStatement, bool bUnique) {
        // Name and statement are recorded so that BeginBulkWrite can drop the index by name and
        // EndBulkWrite can build it again from the same text.
        m_aIndexNames.push_back(sName);
        m_aIndexStatements.push_back(sStatement);
        return MakeIndex(sStatement, bUnique);
    };
    auto makeIndexes = [&](const std::map<int, std::wstring>& map, const wchar_t* sPrefix, bool bUnique) {
        int n = 0;
        for (const auto& [nPos, sColumn] : map)
        {
            // Counts columns, not indexes: a long text column that gets no index still uses up its
            // number. With the first column skipped, the second one's index is named idx_T_2 for
            // table T.
            ++n;
            const int t = m_vecColumnTypes[static_cast<size_t>(nPos)];
            std::wstring sCol = sColumn;
            const std::wstring sName = std::wstring(sPrefix) + m_sTableName + L"_" + std::to_wstring(n);
            std::wstring s;
            // Systems with index prefixes need a length for text columns, giving for example
            // "name(20)" when m_nIndexPrefixLength is 20.
            if (m_bIndexPrefix && !bUnique && (t == 1 || t == 6))
                sCol += L"(" + std::to_wstring(m_nIndexPrefixLength) + L")";
            if (m_bIndexPrefix && bUnique && t == 6)
                sCol += L"(" + std::to_wstring(m_nMaxMemoLength / 2) + L")";
            // PostgreSQL limits the size of an index entry, so long values are indexed by their
            // first 500 characters only. For a unique index this means that two texts equal in
            // those 500 characters count as duplicates.
            if ((t == 1 || t == 6) && bPostgres)
                s = std::wstring(bUnique ? L"CREATE UNIQUE INDEX " : L"CREATE INDEX ") + sName + L" ON " + m_sTableName +
                    L" ((substr(" + sCol + L",1,500)))";
            else if (t == 6 && !m_bIndexLongText)
                continue;
            else
                s = L"CREATE INDEX " + sName + L" ON " + m_sTableName + L" (" + sCol + L")";
            if (!addIndex(sName, s, bUnique))
                return false;
            // The substr form serves only queries that spell it; equality and
            // IN() on a short text column need the plain one as well.
            const std::wstring sPlain = L"idxb_" + m_sTableName + L"_" + std::to_wstring(n);
            if (bPostgres && !bUnique && t == 1 &&
                !addIndex(sPlain, L"CREATE INDEX " + sPlain + L" ON " + m_sTableName + L" (" + sCol + L")", false))
                return false;
        }
        return true;
    };
    if (!makeIndexes(m_mapIndexColumns, L"idx_", false) || !makeIndexes(m_mapUniqueIndexColumns, L"idxu_", true))
        return false;
    m_pDb->CommitTrans();
    return true;
}

// The statement alone decides what is created; bUnique only selects the log text. EndBulkWrite can
// therefore pass false for all recorded statements.
bool tcDbTable::MakeIndex(const std::wstring& sStatement, bool bUnique)
{
    if (m_pDb->ExecSql(sStatement))
        return true;
    tDbLog(Dbms() == DBMS_POSTGRES && !bUnique ? L"Could not create index on table: %s"
                                               : L"Could not create index on  table: %s",
           m_sTableName);
    return false;
}

// Drops the indexes of a table created by this object so that filling it does not update them row
// by row; EndBulkWrite builds them again. Returns true without doing anything when the table
// existed before or the indexes are already dropped, so callers need not distinguish these cases.
bool tcDbTable::BeginBulkWrite()
{
    if (!m_bCreatedHere || m_bIndexesDeferred || !CheckNames())
        return true;
    // Nothing reads a new table while it is filled: its rows go in batches
    // even where the table's writes are otherwise sent one by one (not on
    // the systems whose drivers take no arrays for every table).
    m_nBulkWriteCountBefore = GetWriteBulkCount();
    // Raises the batch size to 100 only from 1 to 99: 10 becomes 100, while 0 and 250 stay as they
    // are. EndBulkWrite puts the earlier count back.
    if (m_nBulkWriteCountBefore > 0 && m_nBulkWriteCountBefore < 100 && Dbms() != DBMS_ORACLE && Dbms() != DBMS_MY_SQL)
        m_pWriteTable->SetBulkCount(100);
    if (m_aIndexNames.empty())
    {
        m_bIndexesDeferred = true;
        return true;
    }
    // MySQL and MariaDB name the table of an index; the others know index
    // names per schema.
    const bool bNamesTable = Dbms() == DBMS_MY_SQL;
    for (const std::wstring& sName : m_aIndexNames)
        if (!m_pDb->ExecSql(L"DROP INDEX " + sName + (bNamesTable ? L" ON " + m_sTableName : std::wstring())))
        {
            tDbLog(L"Could not drop an index of table: %s", m_sTableName);
            m_pDb->RollbackTrans();
            return false;
        }
    // The flag is set only after the drops have gone through, since EndBulkWrite rebuilds the
    // indexes only when it is set.
    m_pDb->CommitTrans();
    m_bIndexesDeferred = true;
    return true;
}

bool tcDbTable::EndBulkWrite()
{
    if (!m_bIndexesDeferred)
        return true;
    // Lowered before the rebuild, so a second call does nothing, whether or not the first one
    // succeeded.
    m_bIndexesDeferred = false;
    if (m_nBulkWriteCountBefore > 0)
        m_pWriteTable->SetBulkCount(m_nBulkWriteCountBefore);
    for (const std::wstring& s : m_aIndexStatements)
        if (!MakeIndex(s, false))
        {
            m_pDb->RollbackTrans();
            return false;
        }
    return m_pDb->CommitTrans();
}

// Removes a table made by this object, for instance after filling it failed. The order matters:
// the bulk insert is ended first, then the table's own transaction is given up, then whatever is
// left on the connection is rolled back, so that the DROP runs on its own. The flags change only
// after the commit, so a failed call can be repeated.
bool tcDbTable::DropCreated()
{
    if (!m_bCreatedHere)
        return true;
    if (!CheckNames())
        return false;
    m_pWriteTable->EndBulkInsert();
    if (m_bInTransaction)
        EndAtomicTransaction(false);
    m_pDb->RollbackTrans();
    if (!m_pDb->ExecSql(L"DROP TABLE " + m_sTableName) || !m_pDb->CommitTrans())
    {
        tDbLog(L"Could not drop table: %s", m_sTableName);
        m_pDb->RollbackTrans();
        return false;
    }
    m_bCreatedHere = false;
    m_bIndexesDeferred = false;
    m_bOpen = false;
    return true;
}

// Runs a query up to kReadRetries + 1 times and pauses the calling thread between attempts. An
// ordinary failure uses up the attempts; with a lost connection the loop also ends once
// kLostReadRetryWindow has passed since the loss. Success sets m_bReading, which stays set until
// ClearBulkQueryBuffers.
template <class tfQuery>
bool tcDbTable::RetriedRead(tfQuery fQuery, bool bLogRetries)
{
    // A zero time stands for "no loss seen". It is set once, at the first failed attempt that
    // finds the connection lost, preferably to the moment the connection itself recorded.
    std::chrono::steady_clock::time_point tLost;
    for (int nAttempt = 0; nAttempt <= kReadRetries; ++nAttempt)
    {
        if (nAttempt)
        {
            if (bLogRetries)
                tcLog::LogStr(std::string("StartSQLRead Retry failed query"), true);
            std::this_thread::sleep_for(kReadRetryPause);
        }
        if (fQuery())
        {
            // The retries ended an outage: said when it held the work up.
            if (tLost.time_since_epoch().count())
                tSayDbConnectionBack(tLost);
            m_bReading = true;
            if (wxIsMainThread())
                tReadingTables()[m_pDb].insert(this);
            return true;
        }
        if (!m_pDb || !m_pDb->IsConnectionLost())
            continue;
        if (!tLost.time_since_epoch().count())
            tLost = m_pDb->LostSince().time_since_epoch().count() ? m_pDb->LostSince()
                                                                  : std::chrono::steady_clock::now();
        if (std::chrono::steady_clock::now() - tLost >= kLostReadRetryWindow)
            break;
    }
    return false;
}

bool tcDbTable::StartRead(const std::wstring& sOrderBy, const std::wstring& sWhere)
{
    if (!CheckNames())
        return false;
    if (RetriedRead([&] { return m_pReadTable->Query(sWhere, sOrderBy); }, false))
        return true;
    tDbLog(L"StartRead failed [%s] [%s] [%s]", m_sTableName, sOrderBy, sWhere);
    return false;
}

// Runs a complete statement in place of one built from conditions. The read it starts is ended the
// same way as one from StartRead, with ClearBulkQueryBuffers.
bool tcDbTable::StartSQLRead(const std::wstring& sStatement)
{
    tcDebugInfo di("dbtStartSQLR");
    if (RetriedRead([&] { return m_pReadTable->QueryBySqlStmt(sStatement); }, true))
        return true;
    tDbLog(L"StartSQLRead failed [%s] [%s]", m_sTableName, sStatement);
    return false;
}

bool tcDbTable::SelectNext() { return m_pReadTable->SelectNext(); }

// Ends the read begun by StartRead or StartSQLRead. It has to be called before Increment, which
// asserts that no read is open. A second call finds m_bReading false and does no more than clear
// the cursor's buffers again.
bool tcDbTable::ClearBulkQueryBuffers(bool bClear)
{
    m_pReadTable->ClearBulkQueryBuffers(bClear);
    const bool bWasReading = m_bReading;
    m_bReading = false;
    if (!bWasReading || !wxIsMainThread())
        return true;
    auto it = tReadingTables().find(m_pDb);
    if (it == tReadingTables().end())
        return true;
    it->second.erase(this);
    // On the embedded file a read's transaction holds a lock that keeps
    // every other program from committing: the read ends with its last
    // row unless a transaction of the connection or another read is open.
    if (it->second.empty() && m_pDb && tIsSQLite(m_pDb) && tOpenTransactions()[m_pDb].empty())
        m_pDb->CommitTrans();
    return true;
}

// Hands out the column's own buffer, which belongs to the table and is freed by its destructor.
// The content changes with later inserts on this table. A column number out of range gives null.
void* tcDbTable::GetField(int nColumn)
{
    tcDebugInfo di("dGF");
    if (nColumn < 0 || static_cast<size_t>(nColumn) >= m_vecColumnData.size())
        return nullptr;
    return m_vecColumnData[static_cast<size_t>(nColumn)];
}

int tcDbTable::GetInt(int nColumn) const
{
    // A wrong column number or another column type also gives 0, so the result alone does not tell
    // an error from a stored 0. GetReal behaves the same way.
    if (nColumn < 0 || static_cast<size_t>(nColumn) >= m_vecColumnData.size() || m_vecColumnTypes[static_cast<size_t>(nColumn)] != 2)
        return 0;
    return *static_cast<const int32_t*>(m_vecColumnData[static_cast<size_t>(nColumn)]);
}

float tcDbTable::GetReal(int nColumn) const
{
    if (nColumn < 0 || static_cast<size_t>(nColumn) >= m_vecColumnData.size() || m_vecColumnTypes[static_cast<size_t>(nColumn)] != 3)
        return 0;
    return *static_cast<const float*>(m_vecColumnData[static_cast<size_t>(nColumn)]);
}

std::wstring tcDbTable::GetColumnStringRaw(int nColumn) const
{
    if (!TextCapacity(nColumn))
        return {};
    return tFromBuffer(m_vecColumnData[static_cast<size_t>(nColumn)]);
}

std::wstring tcDbTable::GetColumnString(int nColumn) const
{
    std::wstring s = GetColumnStringRaw(nColumn);
    UnescapeText(s);
    return s;
}

// The caller owns the returned array and has to release it with delete[]. The text is copied as
// stored: doubled backslashes stay, unlike in GetColumnString.
wchar_t* tcDbTable::GetColumnStringCopy(int nColumn) const
{
    const std::wstring s = GetColumnStringRaw(nColumn);
    wchar_t* p = new wchar_t[s.size() + 1];
    wmemcpy(p, s.c_str(), s.size() + 1);
    return p;
}

void tcDbTable::UnescapeText(std::wstring& s) const
{
    if (Dbms() != DBMS_MS_SQL_SERVER)
        return;
    // Halves pairs of backslashes in place, reading ahead of the write position. Two become one,
    // three become two, and a single one stays.
    size_t nOut = 0;
    for (size_t i = 0; i < s.size(); ++i)
    {
        s[nOut++] = s[i];
        if (s[i] == L'\\' && i + 1 < s.size() && s[i + 1] == L'\\')
            ++i;
    }
    s.resize(nOut);
}

void tcDbTable::EscapeText(std::wstring& s)
{
    std::wstring r;
    r.reserve(s.size() + 8);
    for (wchar_t c : s)
        r += c == L'\'' ? std::wstring(L"''") : std::wstring(1, c);
    s.clear();
    for (wchar_t c : r)
        s += c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, c);
}

wxDateTime tcDbTable::GetDateTime(int nColumn) const
{
    tcDebugInfo di("dGDT");
    if (nColumn < 0 || static_cast<size_t>(nColumn) >= m_vecColumnData.size() || m_vecColumnTypes[static_cast<size_t>(nColumn)] != 4)
        return wxInvalidDateTime;
    const wxDateTime dt = tSQLTimestampToDateTime(*static_cast<const tsDbTimestamp*>(m_vecColumnData[static_cast<size_t>(nColumn)]));
    if (!dt.IsValid())
    {
        vkLogN(L"DB:");
        vkLog(L"Warning: column %d of table %s holds no valid time stamp", nColumn, m_sTableName.c_str());
    }
    return dt;
}

// Gives a quoted literal, for example '2024-03-05 07:08:09.042'; dt has to be valid. The Oracle
// form has whole seconds only, because TO_DATE yields a DATE, which stores no fraction.
std::wstring tcDbTable::FormatDateTimeLiteral(const wxDateTime& dt) const
{
    if (Dbms() == DBMS_ORACLE)
        return L"TO_DATE('" + dt.Format(L"%Y-%m-%d").ToStdWstring() + L":" + dt.Format(L"%H:%M:%S").ToStdWstring() +
               L"','yyyy/mm/dd:hh24:mi:ss')";
    wchar_t s[8];
    swprintf(s, 8, L"%03d", dt.GetMillisecond());
    return L"'" + dt.Format(L"%Y-%m-%d %H:%M:%S").ToStdWstring() + L"." + s + L"'";
}

// Takes one format character per column, in AddColumn order. '?' binds the next argument by the
// column's type, '-' puts the next argument into the SQL as it stands, 'n' or 'N' gives the
// server's current time, and any other character gives an empty entry; the last two take no
// argument. "?n-" thus reads two arguments for three columns.
bool tcDbTable::InsertRow(const char* sFormat, ...)
{
    tcDebugInfo di("dIR");
    // Empties each buffer's first unit only: clearing whole 500,000-unit
    // text buffers per row would cost more than the insert.
    m_pWriteTable->ClearMemberVars();
    if (!sFormat || strlen(sFormat) != m_vecColumnData.size())
        tAssert(__FILE__, __LINE__, "0");
    // Kept between rows, so that a bulk insert allocates nothing per row.
    std::vector<std::wstring>& aValues = m_aInsertValues;
    aValues.resize(m_vecColumnData.size());
    std::vector<int>& aBound = m_aInsertBound;
    aBound.clear();
    size_t nValue = 0;
    // -1 means no problem, 0 or more is the first column whose text is too long, and -2 stands for
    // refused names, which CheckNames has already logged.
    int nTooLong = -1;
    va_list args;
    va_start(args, sFormat);
    for (size_t i = 0; sFormat[i]; ++i)
    {
        const char c = sFormat[i];
        if (c == '?')
        {
            void* p = m_vecColumnData[i];
            const int t = m_vecColumnTypes[i];
            if (t == 2)
                *static_cast<int32_t*>(p) = va_arg(args, int);
            else if (t == 3)
                *static_cast<float*>(p) = static_cast<float>(va_arg(args, double));
            else if (t == 4)
                *static_cast<tsDbTimestamp*>(p) = va_arg(args, tsDbTimestamp);
            else
            {
                const wchar_t* sText = va_arg(args, const wchar_t*);
                // A text the column cannot hold fails the row; it is never
                // cut or written past the buffer.
                if (!tPutUTF16(sText, static_cast<char16_t*>(p), TextCapacity(static_cast<int>(i))) && nTooLong < 0)
                    nTooLong = static_cast<int>(i);
            }
            aBound.push_back(static_cast<int>(i));
            // Assigning to the kept strings reuses their memory, and the loop continues after a
            // text that is too long so that the following arguments are still read in step with
            // the format.
            aValues[nValue++].assign(L"?");
        }
        else if (c == '-')
        {
            const wchar_t* sText = va_arg(args, const wchar_t*);
            aValues[nValue++].assign(sText ? sText : L"");
        }
        else if (c == 'n' || c == 'N')
            aValues[nValue++].assign(m_sNowExpression);
        else
            aValues[nValue++].clear();
    }
    va_end(args);
    if (!CheckNames())
        nTooLong = -2;
    if (nTooLong == -1 && m_pWriteTable->Insert(aValues, aBound) == 1)
        return true;
    // The values list holds "?" for every bound value, never the value.
    m_sLastFailedInsert.clear();
    for (size_t i = 0; i < aValues.size(); ++i)
        m_sLastFailedInsert += (i ? L"," : L"") + aValues[i];
    if (nTooLong >= 0)
    {
        vkLogN(L"DB:");
        vkLog(L"A text is longer than column %s of table %s can hold (%d units); the row is not written",
              m_vecColumnNames[static_cast<size_t>(nTooLong)].c_str(), m_sTableName.c_str(),
              static_cast<int>(TextCapacity(nTooLong)) - 1);
    }
    return false;
}

// Each format letter but 'w' takes a column name and, except for 'n', a value: 's' text, 'i' or
// 'u' integer, 'f' double, 'd' SQL text inserted as it stands, 'n' the server's time. 'w' switches
// from the SET list to the WHERE list. "snwi" with name, "x", changed, id, 7 gives SET name = ?,
// changed = Now() WHERE id = ? with the bound values "x" and 7. Without a 'w' every row is
// updated.
bool tcDbTable::Update(const char* sFormat, ...)
{
    tcDebugInfo di("dU");
    if (!m_bInTransaction)
    {
        tDbLog(L"ERROR!!! Attempting to do update statement: [%s] into table: [%s] - without first starting a transaction",
               L"", m_sTableName);
        tAssert(__FILE__, __LINE__, "0");
    }
    // Every value is a bound parameter: nothing a value holds (quotes,
    // backslashes, the old builder's placeholder text) can change the
    // statement, and no server doubles a backslash on each save.
    std::wstring sSet, sWhere, sBadName, sTooLong;
    // Kept as two lists because a "?" is matched by position: the SET values have to come before
    // the WHERE values, as they do in the statement.
    std::vector<tsDbParam> aSetParams, aWhereParams;
    bool bInWhere = false;
    bool bNow = false;
    va_list args;
    va_start(args, sFormat);
    for (size_t i = 0; sFormat && sFormat[i]; ++i)
    {
        const char c = static_cast<char>(tolower(static_cast<unsigned char>(sFormat[i])));
        if (c == 'w')
        {
            if (bInWhere)
                tAssert(__FILE__, __LINE__, "0");
            bInWhere = true;
            continue;
        }
        if (!strchr("dfiuns", c))
        {
            va_end(args);
            tAssert(__FILE__, __LINE__, "0");
        }
        const wchar_t* sCol = va_arg(args, const wchar_t*);
        const std::wstring sBare = sCol ? sCol : L"";
        if (!tDbIsSafeName(sBare) && sBadName.empty())
            sBadName = sBare.empty() ? std::wstring(L"(empty)") : sBare;
        const std::wstring sName = m_bQuoteIdentifiers ? L"\"" + sBare + L"\"" : sBare;
        std::wstring& sList = bInWhere ? sWhere : sSet;
        std::vector<tsDbParam>& aParams = bInWhere ? aWhereParams : aSetParams;
        if (!sList.empty())
            sList += bInWhere ? L" AND " : L", ";
        tsDbParam p;
        switch (c)
        {
        case 'd':
        {
            const wchar_t* sText = va_arg(args, const wchar_t*);
            sList += sName + L" = " + (sText ? sText : L"");
            continue;
        }
        case 'n':
            sList += sName + L" = " + m_sNowExpression;
            bNow = true;
            continue;
        case 'f':
            p.nType = 3;
            p.f = va_arg(args, double);
            break;
        case 'i':
        case 'u':
            p.nType = 2;
            p.n = va_arg(args, int);
            break;
        default:
        {
            const wchar_t* sText = va_arg(args, const wchar_t*);
            p.s = sText ? sText : L"";
            int nCol = -1;
            // Compares the quoted name because AddColumn stored the quoted form. A column this
            // table does not know is treated as short text.
            for (size_t k = 0; k < m_vecColumnNames.size() && nCol < 0; ++k)
                if (m_vecColumnNames[k] == sName)
                    nCol = static_cast<int>(k);
            const int t = nCol >= 0 ? m_vecColumnTypes[static_cast<size_t>(nCol)] : 1;
            // Data text travels without the Unicode marking (SQL Server's N).
            p.nType = t == 5 ? 5 : t == 6 ? 6 : 1;
            const size_t nCap = nCol >= 0 ? TextCapacity(nCol) : static_cast<size_t>(m_nMaxVarcharLength);
            // Equal is already too long, as the ending zero needs a unit: a capacity of 2000
            // allows 1999.
            if (tUTF16Units(p.s) >= nCap && sTooLong.empty())
                sTooLong = sBare;
        }
        }
        sList += sName + L" = ?";
        aParams.push_back(p);
    }
    va_end(args);
    if (!CheckNames(sBadName))
        return false;
    if (!sTooLong.empty())
    {
        vkLogN(L"DB:");
        vkLog(L"A text is longer than column %s of table %s can hold; the row is not updated", sTooLong.c_str(),
              m_sTableName.c_str());
        return false;
    }
    std::wstring s = L"UPDATE " + m_sTableName + L" SET " + sSet;
    // SQL Server takes its OUTPUT clause between SET and WHERE.
    if (bNow && Dbms() == DBMS_MS_SQL_SERVER)
        s += L" OUTPUT " + m_sNowExpression;
    if (!sWhere.empty())
        s += L" WHERE " + sWhere;
    // Chooses how the time of an 'n' column comes back. SQL Server has its OUTPUT clause by now,
    // MySQL, Oracle and SQLite are asked afterwards in RunUpdate, and the remaining systems get
    // RETURNING. Oracle's statement is left without a semicolon in this case.
    if (!bNow || Dbms() == DBMS_MY_SQL || (m_bNowQueryAfterUpdate && Dbms() != DBMS_ORACLE))
        s += L";";
    else if (Dbms() != DBMS_MS_SQL_SERVER && Dbms() != DBMS_ORACLE)
        s += L" RETURNING " + m_sNowExpression;
    aSetParams.insert(aSetParams.end(), aWhereParams.begin(), aWhereParams.end());
    return RunUpdate(s, aSetParams, bNow);
}

bool tcDbTable::RunUpdate(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams, bool bNow)
{
    if (!m_pDb->ExecSql(sStatement, aParams))
    {
        tDbLog(L"%s", sStatement);
        return false;
    }
    // MySQL and Oracle run the time query after every update, the others only when a time was set
    // and the statement cannot return it. Either way the GetNext below finds the time as the first
    // column of the current result.
    if ((Dbms() == DBMS_MY_SQL || Dbms() == DBMS_ORACLE || (bNow && m_bNowQueryAfterUpdate)) && !m_pDb->ExecSql(m_sNowQuery))
    {
        tcLog::LogStr(std::string("SELECT Now() failed"), true);
        return false;
    }
    if (!bNow)
        return true;
    // No row comes back, for instance, when RETURNING or OUTPUT met no matching row; the time is
    // then asked for separately.
    if (!m_pDb->GetNext())
    {
        tcLog::LogStr(std::string("Warning: Executing m_pNow fallback"), true);
        if (!m_pDb->ExecSql(m_sNowQuery) || !m_pDb->GetNext())
        {
            tcLog::LogStr(std::string("Error fetching m_pNow"), true);
            // The update itself has gone through, so a missing time does not turn it into a
            // failure; GetLastNow then falls back to this computer's clock if no earlier time is
            // held.
            return true;
        }
    }
    tsDbTimestamp ts;
    if (tReadNowColumn(m_pDb, ts))
        m_pNow = std::make_unique<wxDateTime>(tSQLTimestampToDateTime(ts));
    return true;
}

// Hands out the server time of the last Update with an 'n' column, and only once: m_pNow is
// emptied, so a second call without another such update logs an error and returns this computer's
// time. Read it before the next StartAtomicTransaction, which discards it.
wxDateTime tcDbTable::GetLastNow()
{
    tcDebugInfo di("dLN");
    if (!m_pNow)
    {
        tcLog::LogStr(std::string("ERROR: m_pNow NULL!!!!!!!!"), true);
        return wxDateTime::UNow();
    }
    if (!m_pNow->IsValid())
    {
        vkLogN(L"DB:");
        vkLog(L"ERROR: m_pNow Not Valid [%s]", L"");
        return wxDateTime::UNow();
    }
    const wxDateTime dt = *m_pNow;
    m_pNow.reset();
    return dt;
}

// sWhere goes into the statement as it stands, and an empty one deletes every row of the table.
bool tcDbTable::Delete(const std::wstring& sWhere)
{
    tcDebugInfo di("dDel");
    tDbLog(L"Delete (%s %s)", m_sTableName, sWhere);
    if (!m_bInTransaction)
    {
        tDbLog(L"ERROR!!! Attempting to do DELETE statement: [%s] FROM table: [%s] - without first starting a transaction",
               L"", m_sTableName);
        tAssert(__FILE__, __LINE__, "0");
    }
    if (!CheckNames())
    {
        tcLog::LogStr(std::string("Delete Failed"), true);
        return false;
    }
    const std::wstring s = sWhere.empty() ? L"DELETE FROM " + m_sTableName + L";"
                                          : L"DELETE FROM " + m_sTableName + L" WHERE " + sWhere + L";";
    if (!m_pDb->ExecSql(s))
    {
        tcLog::LogStr(std::string("Delete Failed"), true);
        return false;
    }
    tcLog::LogStr(std::string("Delete succeeded"), true);
    return true;
}

bool tcDbTable::StartBulkInsert() { return m_pWriteTable->StartBulkInsert(); }
bool tcDbTable::EndBulkInsert() { return m_pWriteTable->EndBulkInsert(); }

// Sends nothing to the database: it records the table's name among the connection's open ones and
// permits Update, Delete and LockTableForExclusiveWrite. A name may be open only once, because
// EndAtomicTransaction finds its entry by name.
bool tcDbTable::StartAtomicTransaction()
{
    tcDebugInfo di("dSAT");
    tDbLog(L"Start Atomic Transaction [%s]", m_sTableName);
    m_pNow.reset();
    std::vector<std::wstring>& a = tOpenTransactions()[m_pDb];
    if (std::find(a.begin(), a.end(), m_sTableName) != a.end())
    {
        tDbLog(L"ERROR!!! Cannot begin atomic transaction for table [%s] as we already have an unclosed transaction for this table",
               m_sTableName);
        tAssert(__FILE__, __LINE__, "0");
    }
    a.push_back(m_sTableName);
    tDbLog(L"Succeeded Begin transaction: [%s]", m_sTableName);
    m_bInTransaction = true;
    return true;
}

// Closes this table's part of the connection's shared transaction. The database is committed or
// rolled back when the last open table ends, so true for an earlier one means only that its wish
// was noted. If A ends with false while B is open, the rollback is marked as pending; B's later
// call with true then takes the rollback path and undoes both.
bool tcDbTable::EndAtomicTransaction(bool bCommit)
{
    tcDebugInfo di("dEAT");
    if (m_bTableLocked)
    {
        m_bTableLocked = false;
        tDbLog(L"Unlock table [%s]", m_sTableName);
        if (!m_sUnlockTable.empty() && !m_pDb->ExecSql(tFill(m_sUnlockTable, m_sTableName)))
        {
            tDbLog(L"Error Unlocking table [%s]", m_sTableName);
            return false;
        }
    }
    bool& bRollbackPending = tRollbackPending()[m_pDb];
    std::vector<std::wstring>& a = tOpenTransactions()[m_pDb];
    auto it = std::find(a.begin(), a.end(), m_sTableName);
    if (it == a.end())
        tAssert(__FILE__, __LINE__, "0");
    // Copied because bRollbackPending is a reference into the shared record and is changed further
    // down, while the log below needs the state before this call.
    const bool bWasPending = bRollbackPending;
    a.erase(it);
    // The table's own transaction is over, even while the connection's
    // commit waits for the others.
    m_bInTransaction = false;
    if (!bWasPending && bCommit)
    {
        tDbLog(L"Committing Changes [%s]", m_sTableName);
        if (!a.empty())
        {
            tcLog::LogStr(std::string("Delaying commit until all other open transactions are also closed"), true);
            return true;
        }
        if (!m_pDb->CommitTrans())
        {
            if (m_pDb->IsConnectionLost())
                tDbLog(L"Connection fail while committing changes [%s]", m_sTableName);
            else if (m_pDb->IsLocked())
            {
                tDbLog(L"The database file is locked by another program; the changes were not committed [%s]",
                       m_sTableName);
                // A commit refused for the lock leaves the transaction and
                // its claim on the file open, which would hold the other
                // program up in turn.
                m_pDb->RollbackTrans();
            }
            else
            {
                // A full disk, for one: the transaction is ended, so that
                // the connection's next work does not run inside it. The
                // database may have ended it itself; the commit's reason is
                // what the user hears, not the rollback's.
                tDbLog(L"The changes could not be committed [%s]", m_sTableName);
                const std::wstring sReason = m_pDb->GetLastError();
                if (!m_pDb->RollbackTrans())
                    m_pDb->NoteFailureText(sReason);
            }
            return false;
        }
        m_bInTransaction = false;
        return true;
    }
    if (!bWasPending)
        bRollbackPending = true;
    else
        tcLog::LogStr(std::string("Other tables have failed so this table will also be rolled back."), true);
    vkLogN(L"DB:");
    vkLog(L"Not Committing Changes %s", m_sTableName.c_str());
    if (!a.empty())
    {
        tcLog::LogStr(std::string("Delaying rollback until all other open transactions are also closed"), true);
        return true;
    }
    // Lowered before the rollback is tried, so that even a refused one does not force the next
    // group of transactions to roll back.
    bRollbackPending = false;
    if (!m_pDb->RollbackTrans())
    {
        if (m_pDb->IsConnectionLost())
            tDbLog(L"Connection fail while rolling back changes [%s]", m_sTableName);
        else
            // A database that met a full disk may have ended the
            // transaction itself: nothing of it is left to undo.
            vkLog(L"DB:The rollback was refused [%s] (%s)", m_sTableName.c_str(), m_pDb->GetLastError().c_str());
        return false;
    }
    m_bInTransaction = false;
    return true;
}

bool tcDbTable::LockTableForExclusiveWrite()
{
    tcDebugInfo di("dLTFEW");
    if (!m_bInTransaction)
    {
        tDbLog(L"ERROR!!! Attempting to do EXCLUSIVELY LOCK TABLE [%s] - without first starting a transaction",
               m_sTableName);
        tAssert(__FILE__, __LINE__, "0");
    }
    tDbLog(L"Lock table for exclusive write [%s]", m_sTableName);
    // On a system without a lock statement this only sets the flag. EndAtomicTransaction lowers it
    // and sends the unlock statement where there is one.
    if (!CheckNames() || (!m_sLockTable.empty() && !m_pDb->ExecSql(tFill(m_sLockTable, m_sTableName))))
    {
        tDbLog(L"Error locking table for exclusive write [%s]", m_sTableName);
        return false;
    }
    m_bTableLocked = true;
    return true;
}

// Raises a stored counter by nStep and returns the first number of the range gained, or 0 if there
// is none. From 100 with a step of 10 the counter becomes 110 and 101 is returned, so 101 to 110
// belong to the caller. It commits on the connection, which also ends other work open there.
int tcDbTable::Increment(const std::wstring& sColumn, int nColumnIndex, const std::wstring& sWhere, int nStep)
{
    tcDebugInfo di("dbtInc");
    if (m_bReading)
        tAssert(__FILE__, __LINE__, "0");
    if (!CheckNames(sColumn.empty() ? std::wstring(L"(empty)") : sColumn))
        return 0;
    const std::wstring sStep = std::to_wstring(nStep);
    const std::wstring q = m_bQuoteIdentifiers ? L"\"" : L"";
    const std::wstring sCol = q + sColumn + q;
    const std::wstring sTable = q + m_sTableName + q;
    int32_t nValue = 0;
    if (m_bUseReturning)
    {
        if (!m_pDb->ExecSql(L"UPDATE " + sTable + L" SET " + sCol + L" = (" + sCol + L"+" + sStep + L") " +
                            tFill(m_sReturning, sColumn) + L";"))
            return 0;
        if (!m_pDb->GetNext() || !m_pDb->GetDataInt(nColumnIndex + 1, nValue))
            return 0;
        // The statement returns the value after the step, so the step is taken off to get the old
        // value, as the other branch reads it: 110 less 10 is 100. The wider type keeps the
        // subtraction from overflowing.
        const long long nOld = static_cast<long long>(nValue) - nStep;
        if (nOld < INT32_MIN)
            return 0;
        nValue = static_cast<int32_t>(nOld);
    }
    else if (m_bCanSelectForUpdate)
    {
        const std::wstring sCond = sWhere.empty() ? L"" : L"WHERE " + sWhere + L" ";
        // Where the read takes no row lock, another writer can move the
        // counter before the update: then nothing is changed and the range
        // read is not ours, so read again.
        bool bApplied = false;
        for (int nTry = 0; nTry < 16 && !bApplied; ++nTry)
        {
            if (!m_pDb->ExecSql(L"SELECT " + sCol + L" FROM " + sTable + L" " + sCond + L" " + m_sSelectForUpdate + L";"))
                return 0;
            if (!m_pDb->GetNext() || !m_pDb->GetDataInt(nColumnIndex + 1, nValue))
                return 0;
            // A counter the step would carry past the integer range is left
            // as it is; the caller reports that no range is left.
            const long long nNext = static_cast<long long>(nValue) + nStep;
            if (nNext > INT32_MAX || nNext < INT32_MIN)
            {
                tDbLog(L"Counter [%s] would leave the integer range; no range handed out", m_sTableName);
                m_pDb->RollbackTrans();
                return 0;
            }
            // Applies only while the counter still holds the value read.
            const std::wstring s = L"UPDATE " + m_sTableName + L" SET " + sCol + L" = '" + std::to_wstring(nNext) +
                                   L"' WHERE " + sCol + L" = '" + std::to_wstring(nValue) + L"';";
            if (!m_pDb->ExecSql(s))
                return 0;
            // No changed row means that the counter no longer held the value read, so the loop
            // reads it again, up to 16 times.
            bApplied = m_pDb->GetRowsAffected() != 0;
        }
        if (!bApplied)
        {
            tDbLog(L"Counter [%s] kept moving; no range handed out", m_sTableName);
            m_pDb->RollbackTrans();
            return 0;
        }
    }
    else
        return 0;
    // The step is committed before the number is handed out, so a later rollback cannot give the
    // same range to someone else.
    if (m_sCommit.empty() ? !m_pDb->CommitTrans() : !m_pDb->ExecSql(m_sCommit))
        return 0;
    // A counter that stood at the largest integer has no next number, and adding 1 would overflow.
    return nValue < INT32_MAX ? nValue + 1 : 0;
}

// Asks the server for its time, or this computer's on SQLite. The result is an invalid date when
// the query fails or its value cannot be read, so callers have to check it.
wxDateTime tcDbTable::GetNow()
{
    tcDebugInfo di("dGNow");
    wxDateTime dt;
    if (m_pDb->ExecSql(m_sNowQuery) && m_pDb->GetNext())
    {
        tsDbTimestamp ts;
        if (tReadNowColumn(m_pDb, ts))
            dt = tSQLTimestampToDateTime(ts);
    }
    else
        tSoftAssert(false, __FILE__, __LINE__, "0");
    return dt;
}

bool tcDbTable::UpdateStatistics()
{
    // A system without such a statement, Oracle for one, counts as done.
    if (m_sUpdateStatistics.empty())
        return true;
    if (!CheckNames())
        return false;
    const bool bOK = m_pDb->ExecSql(tFill(m_sUpdateStatistics, m_sTableName));
    // The statistics are written like rows: on a connection without
    // autocommit the statement opens a write transaction, which on the
    // embedded file would lock out every other connection until the next
    // commit. Ended here unless a caller's own transaction is open.
    if (tOpenTransactions()[m_pDb].empty())
    {
        if (bOK)
            return m_pDb->CommitTrans();
        m_pDb->RollbackTrans();
    }
    return bOK;
}
