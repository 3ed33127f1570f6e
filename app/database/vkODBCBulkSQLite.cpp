#include "database/vkODBCBulkSQLite.h"

#include "database/vkDbCursor.h"

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace
{
std::atomic<bool> g_bLibraryWrites{true};

// A date-time as the SQLite driver stores a bound one.
int tFormatTimestamp(const tsDbTimestamp& t, char* s, size_t n)
{
    return snprintf(s, n, "%04d-%02u-%02u %02u:%02u:%02u.%03u", t.year, t.month, t.day, t.hour, t.minute, t.second,
                    t.fraction / 1000000u);
}

bool tIsTextType(int nType) { return nType == DB_COL_TEXT || nType == DB_COL_DATA || nType == DB_COL_LONGTEXT; }

// How many batches of rows may wait for the rows' thread.
constexpr size_t g_nMaxQueued = 64;
}

// One INSERT's rows, copied out of the caller's buffers.
struct tcSQLiteDirectWriter::tsBatch
{
    struct tsColumn
    {
        int nType = 0;
        std::vector<int32_t> aInts;
        std::vector<float> aReals;
        std::vector<tsDbTimestamp> aTimes;
        std::string sTexts;
        std::vector<size_t> aEnds;
    };
    std::string sStatement;
    size_t nRows = 0;
    bool bWide = false;
    std::vector<tsColumn> aColumns;
};

void tODBCSetSQLiteLibraryWrites(bool bOn) { g_bLibraryWrites = bOn; }
bool tODBCSQLiteLibraryWrites() { return g_bLibraryWrites; }

tcSQLiteDirectWriter::tcSQLiteDirectWriter() = default;

tcSQLiteDirectWriter::~tcSQLiteDirectWriter() { Close(); }

void tcSQLiteDirectWriter::Close()
{
    if (m_worker.joinable())
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
            m_bDrop = true;
        }
        m_cvWork.notify_one();
        m_worker.join();
    }
    m_aQueue.clear();
    m_bStop = false;
    m_bDrop = false;
    for (auto& [s, p] : m_mapInserts)
        sqlite3_finalize(p);
    m_mapInserts.clear();
    if (m_pDb && m_bInTransaction)
        sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
    m_bInTransaction = false;
    if (m_pDb)
        sqlite3_close_v2(m_pDb);
    m_pDb = nullptr;
}

bool tcSQLiteDirectWriter::Fail(const std::wstring& sWhat)
{
    // The first failure is the reason; what is refused after it is not.
    if (m_bFailed)
        return false;
    m_bFailed = true;
    m_sError = sWhat;
    if (m_pDb)
    {
        const char* s = sqlite3_errmsg(m_pDb);
        m_sError += L": " + tDbFromUTF8(s, strlen(s));
    }
    return false;
}

bool tcSQLiteDirectWriter::Usable()
{
    // A full disk can end the transaction inside the library: a later
    // write would then be committed on its own.
    if (m_pDb && m_bInTransaction && !m_bRolledBack && !sqlite3_get_autocommit(m_pDb))
        return true;
    if (!m_bFailed)
        m_sError = m_bRolledBack ? L"the writes were rolled back"
                   : m_pDb       ? L"the database ended the transaction after an earlier failure"
                                 : L"the database file is not open";
    return false;
}

bool tcSQLiteDirectWriter::Open(const std::wstring& sFile, const std::wstring& sTable, int nBusyMs)
{
    Close();
    // No mutex of the library's own: the connection serves one thread.
    const int nFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(tDbToUTF8(sFile).c_str(), &m_pDb, nFlags, nullptr) != SQLITE_OK)
    {
        Fail(L"the database file could not be opened");
        Close();
        return false;
    }
    sqlite3_extended_result_codes(m_pDb, 1);
    sqlite3_busy_timeout(m_pDb, nBusyMs);
    // Making the indexes reads the whole table again for each: mapped, its
    // pages are not copied out of the file cache each time.
    sqlite3_exec(m_pDb, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
    if (sqlite3_exec(m_pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        Fail(L"the database file could not be locked for writing");
        Close();
        return false;
    }
    m_bInTransaction = true;
    // The driver's connection made the tables: the same file, still empty.
    sqlite3_stmt* p = nullptr;
    const std::string sCount = "SELECT count(*) FROM " + tDbToUTF8(sTable);
    const bool bEmpty = sqlite3_prepare_v2(m_pDb, sCount.c_str(), -1, &p, nullptr) == SQLITE_OK &&
                        sqlite3_step(p) == SQLITE_ROW && sqlite3_column_int(p, 0) == 0;
    sqlite3_finalize(p);
    if (!bEmpty)
    {
        Fail(L"the table " + sTable + L" is not there or not empty");
        Close();
        return false;
    }
    m_worker = std::thread(&tcSQLiteDirectWriter::Work, this);
    return true;
}

void tcSQLiteDirectWriter::Drain() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cvDone.wait(lock, [&] { return m_aQueue.empty() && !m_bBusy; });
}

bool tcSQLiteDirectWriter::Failed() const
{
    Drain();
    return m_bFailed;
}

std::wstring tcSQLiteDirectWriter::LastError() const
{
    Drain();
    return m_sError;
}

void tcSQLiteDirectWriter::Work()
{
    std::vector<std::unique_ptr<tsBatch>> aTaken;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        m_cvWork.wait(lock, [&] { return m_bStop || !m_aQueue.empty(); });
        if (m_aQueue.empty())
            return;
        aTaken.swap(m_aQueue);
        m_bBusy = true;
        bool bWrite = !m_bDrop && !m_bFailed;
        lock.unlock();
        m_cvDone.notify_all();
        std::wstring sError;
        for (const auto& p : aTaken)
            bWrite = bWrite && WriteBatch(*p, sError);
        lock.lock();
        if (!sError.empty() && !m_bFailed)
        {
            m_bFailed = true;
            m_sError = sError;
        }
        for (auto& p : aTaken)
            m_aFree.push_back(std::move(p));
        aTaken.clear();
        m_bBusy = false;
        m_cvDone.notify_all();
    }
}

bool tcSQLiteDirectWriter::Exec(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams)
{
    Drain();
    if (!Usable())
        return false;
    sqlite3_stmt* p = nullptr;
    if (sqlite3_prepare_v2(m_pDb, tDbToUTF8(sStatement).c_str(), -1, &p, nullptr) != SQLITE_OK)
        return Fail(L"the statement was refused");
    std::vector<std::string> aTexts(aParams.size());
    bool bOk = true;
    for (size_t i = 0; i < aParams.size() && bOk; ++i)
    {
        const tsDbParam& v = aParams[i];
        const int n = static_cast<int>(i + 1);
        int r;
        switch (v.nType)
        {
        case DB_COL_INTEGER:
            r = sqlite3_bind_int(p, n, v.n);
            break;
        case DB_COL_REAL:
            r = sqlite3_bind_double(p, n, v.f);
            break;
        case DB_COL_DATETIME:
        {
            char s[64];
            const int nLen = tFormatTimestamp(v.ts, s, sizeof s);
            r = sqlite3_bind_text(p, n, s, nLen, SQLITE_TRANSIENT);
            break;
        }
        default:
            aTexts[i] = tDbToUTF8(v.s);
            r = sqlite3_bind_text(p, n, aTexts[i].data(), static_cast<int>(aTexts[i].size()), SQLITE_STATIC);
        }
        bOk = r == SQLITE_OK;
    }
    int r = SQLITE_ROW;
    while (bOk && r == SQLITE_ROW)
        r = sqlite3_step(p);
    bOk = bOk && r == SQLITE_DONE;
    if (!bOk)
        Fail(L"the statement failed");
    sqlite3_finalize(p);
    return bOk;
}

bool tcSQLiteDirectWriter::InsertRows(const std::string& sStatement, const std::vector<tsDbRowValues>& aColumns,
                                      size_t nRows, bool bWideTexts)
{
    std::unique_ptr<tsBatch> pBatch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bFailed)
            return false;
        if (!m_pDb || !m_bInTransaction || m_bRolledBack || !m_worker.joinable())
        {
            m_sError = m_bRolledBack ? L"the writes were rolled back" : L"the database file is not open";
            return false;
        }
        if (!m_aFree.empty())
        {
            pBatch = std::move(m_aFree.back());
            m_aFree.pop_back();
        }
    }
    if (!pBatch)
        pBatch = std::make_unique<tsBatch>();
    // The copy is made here, on the caller's thread, so that the rows'
    // thread only binds and steps.
    tsBatch& b = *pBatch;
    b.sStatement = sStatement;
    b.nRows = nRows;
    b.bWide = bWideTexts;
    b.aColumns.resize(aColumns.size());
    for (size_t k = 0; k < aColumns.size(); ++k)
    {
        const tsDbRowValues& c = aColumns[k];
        tsBatch::tsColumn& o = b.aColumns[k];
        o.nType = c.nType;
        o.aInts.clear();
        o.aReals.clear();
        o.aTimes.clear();
        o.sTexts.clear();
        o.aEnds.clear();
        if (c.nType == DB_COL_INTEGER)
            o.aInts.assign(c.pInts, c.pInts + nRows);
        else if (c.nType == DB_COL_REAL)
            o.aReals.assign(c.pReals, c.pReals + nRows);
        else if (c.nType == DB_COL_DATETIME)
            o.aTimes.assign(c.pTimes, c.pTimes + nRows);
        else if (tIsTextType(c.nType) && nRows)
        {
            o.sTexts.assign(c.pTexts, c.pEnds[nRows - 1]);
            o.aEnds.assign(c.pEnds, c.pEnds + nRows);
        }
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cvDone.wait(lock, [&] { return m_aQueue.size() < g_nMaxQueued; });
        m_aQueue.push_back(std::move(pBatch));
    }
    m_cvWork.notify_one();
    return true;
}

bool tcSQLiteDirectWriter::WriteBatch(const tsBatch& b, std::wstring& sError)
{
    auto fail = [&](const wchar_t* sWhat) {
        const char* s = sqlite3_errmsg(m_pDb);
        sError = std::wstring(sWhat) + L": " + tDbFromUTF8(s, strlen(s));
        return false;
    };
    // A full disk can end the transaction inside the library: a later
    // write would then be committed on its own.
    if (sqlite3_get_autocommit(m_pDb))
    {
        sError = L"the database ended the transaction after an earlier failure";
        return false;
    }
    sqlite3_stmt*& p = m_mapInserts[b.sStatement];
    if (!p && sqlite3_prepare_v3(m_pDb, b.sStatement.c_str(), static_cast<int>(b.sStatement.size()),
                                 SQLITE_PREPARE_PERSISTENT, &p, nullptr) != SQLITE_OK)
    {
        m_mapInserts.erase(b.sStatement);
        return fail(L"the insert was refused");
    }
    if (sqlite3_bind_parameter_count(p) != static_cast<int>(b.aColumns.size()))
    {
        sError = L"the insert's values do not match its statement";
        return false;
    }
    char sTime[64];
    for (size_t i = 0; i < b.nRows; ++i)
    {
        for (size_t k = 0; k < b.aColumns.size(); ++k)
        {
            const tsBatch::tsColumn& c = b.aColumns[k];
            const int n = static_cast<int>(k + 1);
            int r;
            if (c.nType == DB_COL_INTEGER)
                r = sqlite3_bind_int(p, n, c.aInts[i]);
            else if (c.nType == DB_COL_REAL)
                r = sqlite3_bind_double(p, n, static_cast<double>(c.aReals[i]));
            else if (c.nType == DB_COL_DATETIME)
                r = sqlite3_bind_text(p, n, sTime, tFormatTimestamp(c.aTimes[i], sTime, sizeof sTime), SQLITE_TRANSIENT);
            else if (tIsTextType(c.nType))
            {
                const size_t nStart = i ? c.aEnds[i - 1] : 0;
                const char* s = c.sTexts.data() + nStart;
                const size_t nBytes = c.aEnds[i] - nStart;
                r = b.bWide ? sqlite3_bind_text16(p, n, s, static_cast<int>(nBytes), SQLITE_STATIC)
                            : sqlite3_bind_text(p, n, s, static_cast<int>(nBytes), SQLITE_STATIC);
            }
            else
                r = sqlite3_bind_null(p, n);
            if (r != SQLITE_OK)
            {
                sqlite3_reset(p);
                return fail(L"a value could not be bound");
            }
        }
        if (sqlite3_step(p) != SQLITE_DONE)
        {
            fail(L"a row could not be written");
            sqlite3_reset(p);
            return false;
        }
        sqlite3_reset(p);
    }
    return true;
}

bool tcSQLiteDirectWriter::Commit()
{
    // Nothing is committed before Finish: the rows still queued need not
    // be waited for.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bFailed)
        return false;
    if (!m_pDb || !m_bInTransaction || m_bRolledBack)
    {
        m_sError = m_bRolledBack ? L"the writes were rolled back" : L"the database file is not open";
        return false;
    }
    return true;
}

bool tcSQLiteDirectWriter::Rollback()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bDrop = true;
    }
    Drain();
    if (!m_pDb || !m_bInTransaction)
        return true;
    for (auto& [s, p] : m_mapInserts)
        sqlite3_reset(p);
    m_bRolledBack = true;
    m_bInTransaction = false;
    // A full disk may have ended the transaction already.
    if (sqlite3_get_autocommit(m_pDb))
        return true;
    return sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK || Fail(L"the rollback failed");
}

bool tcSQLiteDirectWriter::Finish()
{
    Drain();
    if (!Usable())
        return false;
    for (auto& [s, p] : m_mapInserts)
        sqlite3_finalize(p);
    m_mapInserts.clear();
    if (sqlite3_exec(m_pDb, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        Fail(L"the rows could not be committed");
        Close();
        return false;
    }
    m_bInTransaction = false;
    Close();
    return true;
}
