#include "dbcache/tcDbTable.h"

#include "database/vkDbCursor.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
// Process-wide records of the open atomic transactions, per connection.
// Changed only on the thread that works with the document source.
std::map<tcDbConnection*, std::vector<std::wstring>>& tOpenTransactions()
{
    static std::map<tcDbConnection*, std::vector<std::wstring>> s_map;
    return s_map;
}
std::map<tcDbConnection*, bool>& tRollbackPending()
{
    static std::map<tcDbConnection*, bool> s_map;
    return s_map;
}

void tDbLog(const wchar_t* sFormat, const std::wstring& s1, const std::wstring& s2 = L"", const std::wstring& s3 = L"")
{
    vkLogN(L"DB:");
    vkLog(sFormat, s1.c_str(), s2.c_str(), s3.c_str());
}

bool tIsTextType(int n) { return n == 1 || n == 5 || n == 6; }
}

void tDbTableForgetTransactions()
{
    tOpenTransactions().clear();
    tRollbackPending().clear();
}

std::vector<std::wstring> tDbTableOpenTransactions(tcDbConnection* pDb)
{
    auto it = tOpenTransactions().find(pDb);
    return it == tOpenTransactions().end() ? std::vector<std::wstring>() : it->second;
}

tsDbTimestamp tDateTimeToSQLTimestamp(const wxDateTime& dt)
{
    tsDbTimestamp ts;
    if (!dt.IsValid())
        return ts;
    const wxDateTime::Tm tm = dt.GetTm(wxDateTime::Local);
    ts.year = static_cast<int16_t>(tm.year);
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
    if (ts.month < 1 || ts.month > 12 || ts.day < 1 || ts.day > 31 || ts.hour > 23 || ts.minute > 59 || ts.second > 61)
        return wxInvalidDateTime;
    if (ts.day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(ts.month - 1), ts.year))
        return wxInvalidDateTime;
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
    tRollbackPending()[m_pDb] = false;
    tOpenTransactions()[m_pDb].clear();

    m_nMaxVarcharLength = m_pDb->GetMaxVarcharLength();
    m_nMaxMemoLength = m_pDb->GetMaxLongTextLength();
    const tsDbVersion& v = m_pDb->GetDbmsVersion();
    m_sNowQuery = L"SELECT Now()";
    m_sNowExpression = L"Now()";
    m_sCommit = L"COMMIT WORK";
    m_sLockTable = L"LOCK TABLE %s IN EXCLUSIVE MODE;";
    m_sReturning = L"RETURNING %s";
    switch (m_pDb->Dbms())
    {
    case DBMS_ORACLE:
        m_sNowQuery = L"SELECT sysdate from dual;";
        m_sNowExpression = L"sysdate";
        m_sReturning.clear();
        m_nMaxVarcharLength = 4000;
        m_bQuoteIdentifiers = true;
        m_bUseReturning = false;
        m_bIndexLongText = false;
        break;
    case DBMS_MS_SQL_SERVER:
        m_sNowQuery = L"SELECT CURRENT_TIMESTAMP AS Expr1";
        m_sNowExpression = L"CURRENT_TIMESTAMP";
        m_sLockTable = L"exec sp_getapplock '%s','exclusive';";
        m_sUpdateStatistics = L"UPDATE STATISTICS %s";
        m_sReturning = L"OUTPUT inserted.%s";
        m_nMaxVarcharLength = 8000;
        if (v.nMajor >= 9)
            m_nMaxMemoLength = 5242880;
        m_bQuoteIdentifiers = true;
        m_bIndexLongText = false;
        break;
    case DBMS_MY_SQL:
        m_sCommit = L"COMMIT";
        m_sLockTable = L"SELECT GET_LOCK(\"%s\",-1)";
        m_sUnlockTable = L"SELECT RELEASE_LOCK(\"%s\")";
        m_sUpdateStatistics = L"ANALYZE TABLE %s";
        m_sReturning.clear();
        m_nMaxVarcharLength = v.nMajor > 4 ? 2000 : 65535;
        m_bUseReturning = false;
        m_bIndexPrefix = true;
        break;
    case DBMS_POSTGRES:
        m_sNowQuery = L"SELECT CAST(timeofday() AS timestamp)";
        m_sNowExpression = L"CAST(timeofday() AS timestamp)";
        m_sUpdateStatistics = L"ANALYZE %s";
        m_nMaxVarcharLength = 400000;
        m_nMaxMemoLength = 5242880;
        break;
    default:
        // The embedded SQLite has no Now(); its clock is this computer's.
        if (m_pDb->GetDbmsName().find(L"SQLite") != std::wstring::npos)
        {
            m_sNowExpression = L"strftime('%Y-%m-%d %H:%M:%f','now','localtime')";
            m_sNowQuery = L"SELECT " + m_sNowExpression;
            m_sLockTable.clear();
            m_nMaxVarcharLength = std::max(m_nMaxVarcharLength, 4000);
        }
        break;
    }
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

tcDbTable::~tcDbTable()
{
    tcDebugContext context(L"~tcDbTable");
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

void tcDbTable::AddColumn(std::wstring& sName, int nType, int nKind)
{
    vkLogN(L"DB:");
    vkLog(L"Adding column:%s to table :%s  type:%d", sName.c_str(), m_sTableName.c_str(), nType);
    if (m_bOpen)
        tAssert(__FILE__, __LINE__, "0");
    if (nType < 1 || nType > 6)
        tAssert(__FILE__, __LINE__, "0");
    if (m_bQuoteIdentifiers)
        sName = L"\"" + sName + L"\"";
    const int nPos = static_cast<int>(m_vecColumnData.size());
    if (nKind == 3)
        m_mapIndexColumns[nPos] = sName;
    else if (nKind == 2)
        m_mapUniqueIndexColumns[nPos] = sName;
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
        p = calloc(static_cast<size_t>(nChars), sizeof(wchar_t));
    }
    m_vecColumnData.push_back(p);
    m_vecColumnTypes.push_back(nType);
    m_vecColumnNames.push_back(sName);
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

bool tcDbTable::Create()
{
    tcDebugInfo di("dC");
    tDbLog(L"Creating Table: %s", m_sTableName);
    if (m_bOpen)
        return true;
    if (!m_pWriteTable->CreateTable())
    {
        tDbLog(L"Failed To Create Table: %s", m_sTableName);
        return false;
    }
    m_bOpen = true;
    m_pReadTable->Open(false);
    const bool bPostgres = Dbms() == DBMS_POSTGRES;
    auto makeIndexes = [&](const std::map<int, std::wstring>& map, const wchar_t* sPrefix, bool bUnique) {
        int n = 0;
        for (const auto& [nPos, sColumn] : map)
        {
            ++n;
            const int t = m_vecColumnTypes[static_cast<size_t>(nPos)];
            std::wstring sCol = sColumn;
            const std::wstring sName = std::wstring(sPrefix) + m_sTableName + L"_" + std::to_wstring(n);
            std::wstring s;
            if (m_bIndexPrefix && !bUnique && (t == 1 || t == 6))
                sCol += L"(" + std::to_wstring(m_nIndexPrefixLength) + L")";
            if (m_bIndexPrefix && bUnique && t == 6)
                sCol += L"(" + std::to_wstring(m_nMaxMemoLength / 2) + L")";
            if ((t == 1 || t == 6) && bPostgres)
                s = std::wstring(bUnique ? L"CREATE UNIQUE INDEX " : L"CREATE INDEX ") + sName + L" ON " + m_sTableName +
                    L" ((substr(" + sCol + L",1,500)))";
            else if (t == 6 && !m_bIndexLongText)
                continue;
            else
                s = L"CREATE INDEX " + sName + L" ON " + m_sTableName + L" (" + sCol + L")";
            if (!m_pDb->ExecSql(s))
            {
                tDbLog(bPostgres && !bUnique ? L"Could not create index on table: %s"
                                             : L"Could not create index on  table: %s",
                       m_sTableName);
                return false;
            }
        }
        return true;
    };
    if (!makeIndexes(m_mapIndexColumns, L"idx_", false) || !makeIndexes(m_mapUniqueIndexColumns, L"idxu_", true))
        return false;
    m_pDb->CommitTrans();
    return true;
}

bool tcDbTable::StartRead(const std::wstring& sOrderBy, const std::wstring& sWhere)
{
    for (int nAttempt = 0; nAttempt < 51; ++nAttempt)
    {
        if (nAttempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (m_pReadTable->Query(sWhere, sOrderBy))
        {
            m_bReading = true;
            return true;
        }
        // A lost connection does not come back by waiting; the caller's
        // reconnect handles it at once.
        if (m_pDb->IsConnectionLost())
            break;
    }
    tDbLog(L"StartRead failed [%s] [%s] [%s]", m_sTableName, sOrderBy, sWhere);
    return false;
}

bool tcDbTable::StartSQLRead(const std::wstring& sStatement)
{
    tcDebugInfo di("dbtStartSQLR");
    for (int nAttempt = 0; nAttempt < 51; ++nAttempt)
    {
        if (nAttempt)
        {
            tcLog::LogStr(std::string("StartSQLRead Retry failed query"), true);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (m_pReadTable->QueryBySqlStmt(sStatement))
        {
            m_bReading = true;
            return true;
        }
        if (m_pDb->IsConnectionLost())
            break;
    }
    tDbLog(L"StartSQLRead failed [%s] [%s]", m_sTableName, sStatement);
    return false;
}

bool tcDbTable::SelectNext() { return m_pReadTable->SelectNext(); }

bool tcDbTable::ClearBulkQueryBuffers(bool bClear)
{
    m_pReadTable->ClearBulkQueryBuffers(bClear);
    m_bReading = false;
    return true;
}

void* tcDbTable::GetField(int nColumn)
{
    tcDebugInfo di("dGF");
    if (nColumn < 0 || static_cast<size_t>(nColumn) >= m_vecColumnData.size())
        return nullptr;
    return m_vecColumnData[static_cast<size_t>(nColumn)];
}

int tcDbTable::GetInt(int nColumn) const
{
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

std::wstring tcDbTable::GetColumnString(int nColumn) const
{
    if (nColumn < 0 || static_cast<size_t>(nColumn) >= m_vecColumnData.size() ||
        !tIsTextType(m_vecColumnTypes[static_cast<size_t>(nColumn)]))
        return {};
    const wchar_t* p = static_cast<const wchar_t*>(m_vecColumnData[static_cast<size_t>(nColumn)]);
    return p ? std::wstring(p) : std::wstring();
}

wxDateTime tcDbTable::GetDateTime(int nColumn) const
{
    if (nColumn < 0 || static_cast<size_t>(nColumn) >= m_vecColumnData.size() || m_vecColumnTypes[static_cast<size_t>(nColumn)] != 4)
        return wxInvalidDateTime;
    return tSQLTimestampToDateTime(*static_cast<const tsDbTimestamp*>(m_vecColumnData[static_cast<size_t>(nColumn)]));
}

std::wstring tcDbTable::FormatDateTimeLiteral(const wxDateTime& dt) const
{
    if (Dbms() == DBMS_ORACLE)
        return L"TO_DATE('" + dt.Format(L"%Y-%m-%d").ToStdWstring() + L":" + dt.Format(L"%H:%M:%S").ToStdWstring() +
               L"','yyyy/mm/dd:hh24:mi:ss')";
    wchar_t s[8];
    swprintf(s, 8, L"%03d", dt.GetMillisecond());
    return L"'" + dt.Format(L"%Y-%m-%d %H:%M:%S").ToStdWstring() + L"." + s + L"'";
}

bool tcDbTable::InsertRow(const char* sFormat, ...)
{
    tcDebugInfo di("dIR");
    m_pWriteTable->ClearMemberVars();
    if (!sFormat || strlen(sFormat) != m_vecColumnData.size())
        tAssert(__FILE__, __LINE__, "0");
    std::vector<std::wstring> aValues;
    std::vector<int> aBound;
    bool bFits = true;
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
                const wchar_t* s = va_arg(args, const wchar_t*);
                const size_t nMax = static_cast<size_t>(t == 6 ? m_nMaxMemoLength : m_nMaxVarcharLength);
                const size_t n = s ? wcslen(s) : 0;
                // A text the column cannot hold is refused, never cut.
                if (n >= nMax)
                    bFits = false;
                else
                {
                    wmemcpy(static_cast<wchar_t*>(p), s ? s : L"", n);
                    static_cast<wchar_t*>(p)[n] = 0;
                }
            }
            aBound.push_back(static_cast<int>(i));
            aValues.push_back(L"?");
        }
        else if (c == '-')
        {
            const wchar_t* s = va_arg(args, const wchar_t*);
            aValues.push_back(s ? s : L"");
        }
        else if (c == 'n' || c == 'N')
            aValues.push_back(m_sNowExpression);
        else
            aValues.push_back(L"");
    }
    va_end(args);
    std::wstring sList;
    for (size_t i = 0; i < aValues.size(); ++i)
        sList += (i ? L"," : L"") + aValues[i];
    if (!bFits)
    {
        m_sLastFailedInsert = sList;
        tDbLog(L"A text is longer than a column of table %s allows", m_sTableName);
        return false;
    }
    if (m_pWriteTable->Insert(aValues, aBound) == 1)
        return true;
    m_sLastFailedInsert = sList;
    return false;
}

bool tcDbTable::Update(const char* sFormat, ...)
{
    tcDebugInfo di("dU");
    if (!m_bInTransaction)
    {
        tDbLog(L"ERROR!!! Attempting to do update statement: [%s] into table: [%s] - without first starting a transaction",
               L"", m_sTableName);
        tAssert(__FILE__, __LINE__, "0");
    }
    std::wstring sSet, sWhere;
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
        const wchar_t* sCol = va_arg(args, const wchar_t*);
        std::wstring sName = sCol ? sCol : L"";
        if (m_bQuoteIdentifiers)
            sName = L"\"" + sName + L"\"";
        std::wstring& sList = bInWhere ? sWhere : sSet;
        std::vector<tsDbParam>& aParams = bInWhere ? aWhereParams : aSetParams;
        if (!sList.empty())
            sList += bInWhere ? L" AND " : L", ";
        tsDbParam p;
        switch (c)
        {
        case 'd':
        {
            const wchar_t* s = va_arg(args, const wchar_t*);
            sList += sName + L" = " + (s ? s : L"");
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
        case 's':
        {
            const wchar_t* s = va_arg(args, const wchar_t*);
            const size_t nCol = i < m_vecColumnTypes.size() ? i : 0;
            p.nType = !m_vecColumnTypes.empty() && m_vecColumnTypes[nCol] == 6 ? 6 : 1;
            p.s = s ? s : L"";
            break;
        }
        default:
            va_end(args);
            tAssert(__FILE__, __LINE__, "0");
        }
        sList += sName + L" = ?";
        aParams.push_back(p);
    }
    va_end(args);
    std::wstring s = L"UPDATE " + m_sTableName + L" SET " + sSet;
    if (!sWhere.empty())
        s += L" WHERE " + sWhere;
    if (bNow && Dbms() == DBMS_MS_SQL_SERVER)
        s += L" OUTPUT " + m_sNowExpression;
    else if (bNow && (Dbms() == DBMS_ORACLE || Dbms() == DBMS_MY_SQL))
        ;
    else if (bNow)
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
    if ((Dbms() == DBMS_MY_SQL || Dbms() == DBMS_ORACLE) && !m_pDb->ExecSql(m_sNowQuery))
    {
        tcLog::LogStr(std::string("SELECT Now() failed"), true);
        return false;
    }
    if (!bNow)
        return true;
    if (!m_pDb->GetNext())
    {
        tcLog::LogStr(std::string("Warning: Executing m_pNow fallback"), true);
        if (!m_pDb->ExecSql(m_sNowQuery) || !m_pDb->GetNext())
        {
            tcLog::LogStr(std::string("Error fetching m_pNow"), true);
            return true;
        }
    }
    tsDbTimestamp ts;
    if (m_pDb->GetDataTimestamp(1, ts))
        m_pNow = std::make_unique<wxDateTime>(tSQLTimestampToDateTime(ts));
    return true;
}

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

bool tcDbTable::EndAtomicTransaction(bool bCommit)
{
    tcDebugInfo di("dEAT");
    bool& bRollbackPending = tRollbackPending()[m_pDb];
    std::vector<std::wstring>& a = tOpenTransactions()[m_pDb];
    auto it = std::find(a.begin(), a.end(), m_sTableName);
    if (it == a.end())
        tAssert(__FILE__, __LINE__, "0");
    const bool bWasPending = bRollbackPending;
    a.erase(it);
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
            else
            {
                tDbLog(L"Unknown error committing changes [%s]", m_sTableName);
                tSoftAssert(false, __FILE__, __LINE__, "nDATABASEUNKNOWNERRORDURINGCOMMIT==0");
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
    bRollbackPending = false;
    if (!m_pDb->RollbackTrans())
    {
        if (m_pDb->IsConnectionLost())
            tDbLog(L"Connection fail while rolling back changes [%s]", m_sTableName);
        else
        {
            tDbLog(L"Unknown error rolling back changes [%s]", m_sTableName);
            tSoftAssert(false, __FILE__, __LINE__, "nDATABASEUNKNOWNERRORDURINGROLLBACK==0");
        }
        return false;
    }
    m_bInTransaction = false;
    return true;
}
