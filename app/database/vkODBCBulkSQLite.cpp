#include "database/vkODBCBulkSQLite.h"

#include "database/vkDbCursor.h"

#include <sqlite3.h>

#include <algorithm>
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

// The pages of a new file: fewer, larger pages take the same rows and
// indexes with fewer splits and writes.
constexpr int g_nNewFilePageSize = 16384;
// A file this small holds empty tables only (or a few rows of schema):
// rewriting it with larger pages costs next to nothing.
constexpr sqlite3_int64 g_nSmallFileBytes = 4 << 20;

// The comma-separated items of s.
std::vector<std::string> tItems(const std::string& s)
{
    std::vector<std::string> a;
    size_t n = 0;
    for (size_t i; (i = s.find(',', n)) != std::string::npos; n = i + 1)
        a.push_back(s.substr(n, i - n));
    a.push_back(s.substr(n));
    return a;
}

sqlite3_int64 tPragmaInt(sqlite3* pDb, const char* sPragma)
{
    sqlite3_stmt* p = nullptr;
    sqlite3_int64 n = -1;
    if (sqlite3_prepare_v2(pDb, sPragma, -1, &p, nullptr) == SQLITE_OK && sqlite3_step(p) == SQLITE_ROW)
        n = sqlite3_column_int64(p, 0);
    sqlite3_finalize(p);
    return n;
}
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
    m_aHeld.clear();
    m_bStop = false;
    m_bDrop = false;
    for (auto& [s, ins] : m_mapInserts)
        sqlite3_finalize(ins.p);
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
    // After a failed row nothing more is written, and nothing committed:
    // the file would lack that row.
    if (m_bFailed)
        return false;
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
    // A file takes a new page size only when it is rewritten whole; a
    // rewrite cut short is rolled back by the library.
    const sqlite3_int64 nPageSize = tPragmaInt(m_pDb, "PRAGMA page_size");
    if (nPageSize > 0 && nPageSize < g_nNewFilePageSize &&
        nPageSize * tPragmaInt(m_pDb, "PRAGMA page_count") <= g_nSmallFileBytes)
    {
        const std::string s = "PRAGMA page_size = " + std::to_string(g_nNewFilePageSize);
        // Kept at its pages when another connection reads it meanwhile.
        if (sqlite3_exec(m_pDb, s.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
            sqlite3_exec(m_pDb, "VACUUM", nullptr, nullptr, nullptr);
    }
    // Making the indexes reads the whole table again for each: mapped, its
    // pages are not copied out of the file cache each time.
    sqlite3_exec(m_pDb, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
    // Each index is made by sorting the whole table on this thread: with
    // the sorter's helper threads the same Save As took a tenth less or a
    // third more time, at random from one run to the next; alone it takes
    // the same time every run.
    sqlite3_exec(m_pDb, "PRAGMA threads = 0", nullptr, nullptr, nullptr);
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
        for (auto& p : aTaken)
        {
            if (!bWrite)
                break;
            const tsInsert* pInsert = Prepared(p->sStatement, sError);
            if (!pInsert)
                bWrite = false;
            else if (pInsert->nKey >= 0 && static_cast<size_t>(pInsert->nKey) < p->aColumns.size() &&
                     p->aColumns[static_cast<size_t>(pInsert->nKey)].nType == DB_COL_INTEGER &&
                     sqlite3_bind_parameter_count(pInsert->p) == static_cast<int>(p->aColumns.size()))
                m_aHeld.push_back(std::move(p));
            else
                bWrite = WriteBatch(*p, sError);
        }
        lock.lock();
        if (!sError.empty() && !m_bFailed)
        {
            m_bFailed = true;
            m_sError = sError;
        }
        for (auto& p : aTaken)
            if (p)
                m_aFree.push_back(std::move(p));
        aTaken.clear();
        m_bBusy = false;
        m_cvDone.notify_all();
    }
}

bool tcSQLiteDirectWriter::Exec(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams)
{
    Drain();
    if (!Usable() || !WriteHeld())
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

int tcSQLiteDirectWriter::KeyValueOf(const std::string& sStatement) const
{
    // "INSERT INTO t (a,b,c) VALUES (?,?,NULL)", as the connection makes it.
    static const std::string sInto = "INSERT INTO ", sValues = ") VALUES (";
    const size_t nOpen = sStatement.find(" (");
    const size_t nValues = sStatement.find(sValues);
    if (sStatement.rfind(sInto, 0) != 0 || nOpen == std::string::npos || nValues == std::string::npos ||
        nValues < nOpen || sStatement.back() != ')' || sStatement.find('\'') != std::string::npos)
        return -1;
    const std::string sTable = sStatement.substr(sInto.size(), nOpen - sInto.size());
    const std::vector<std::string> aColumns = tItems(sStatement.substr(nOpen + 2, nValues - nOpen - 2));
    const size_t nFirst = nValues + sValues.size();
    const std::vector<std::string> aValues = tItems(sStatement.substr(nFirst, sStatement.size() - 1 - nFirst));
    if (aColumns.size() != aValues.size())
        return -1;
    // Only a single key column declared INTEGER is the row number: the
    // rows of any other table keep the row numbers of the order given.
    sqlite3_stmt* p = nullptr;
    if (sqlite3_prepare_v2(m_pDb, "SELECT name, type FROM pragma_table_info(?1) WHERE pk > 0", -1, &p, nullptr) !=
        SQLITE_OK)
        return -1;
    sqlite3_bind_text(p, 1, sTable.data(), static_cast<int>(sTable.size()), SQLITE_STATIC);
    std::string sKey;
    int nKeys = 0;
    while (sqlite3_step(p) == SQLITE_ROW)
    {
        const char* sName = reinterpret_cast<const char*>(sqlite3_column_text(p, 0));
        const char* sType = reinterpret_cast<const char*>(sqlite3_column_text(p, 1));
        if (++nKeys == 1 && sName && sType && sqlite3_stricmp(sType, "INTEGER") == 0)
            sKey = sName;
    }
    sqlite3_finalize(p);
    if (nKeys != 1 || sKey.empty())
        return -1;
    int nParam = 0;
    for (size_t i = 0; i < aColumns.size(); ++i)
    {
        if (aValues[i] != "?")
            continue;
        if (sqlite3_stricmp(aColumns[i].c_str(), sKey.c_str()) == 0)
            return nParam;
        ++nParam;
    }
    return -1;
}

const tcSQLiteDirectWriter::tsInsert* tcSQLiteDirectWriter::Prepared(const std::string& sStatement,
                                                                   std::wstring& sError)
{
    auto it = m_mapInserts.find(sStatement);
    if (it != m_mapInserts.end())
        return &it->second;
    tsInsert ins;
    if (sqlite3_prepare_v3(m_pDb, sStatement.c_str(), static_cast<int>(sStatement.size()), SQLITE_PREPARE_PERSISTENT,
                           &ins.p, nullptr) != SQLITE_OK)
    {
        const char* s = sqlite3_errmsg(m_pDb);
        sError = L"the insert was refused: " + tDbFromUTF8(s, strlen(s));
        return nullptr;
    }
    ins.nKey = KeyValueOf(sStatement);
    return &m_mapInserts.emplace(sStatement, ins).first->second;
}

bool tcSQLiteDirectWriter::WriteRow(const tsBatch& b, size_t i, sqlite3_stmt* p, std::wstring& sError)
{
    auto fail = [&](const wchar_t* sWhat) {
        const char* s = sqlite3_errmsg(m_pDb);
        sError = std::wstring(sWhat) + L": " + tDbFromUTF8(s, strlen(s));
        sqlite3_reset(p);
        return false;
    };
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
        {
            // The rows of one write mostly share their stamp.
            const tsDbTimestamp& t = c.aTimes[i];
            const tsDbTimestamp& l = m_tLastTime;
            if (m_nLastTime < 0 || t.year != l.year || t.month != l.month || t.day != l.day || t.hour != l.hour ||
                t.minute != l.minute || t.second != l.second || t.fraction != l.fraction)
            {
                m_tLastTime = t;
                m_nLastTime = tFormatTimestamp(t, m_sLastTime, sizeof m_sLastTime);
            }
            r = sqlite3_bind_text(p, n, m_sLastTime, m_nLastTime, SQLITE_TRANSIENT);
        }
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
            return fail(L"a value could not be bound");
    }
    if (sqlite3_step(p) != SQLITE_DONE)
        return fail(L"a row could not be written");
    sqlite3_reset(p);
    return true;
}

bool tcSQLiteDirectWriter::WriteBatch(const tsBatch& b, std::wstring& sError)
{
    // A full disk can end the transaction inside the library: a later
    // write would then be committed on its own.
    if (sqlite3_get_autocommit(m_pDb))
    {
        sError = L"the database ended the transaction after an earlier failure";
        return false;
    }
    const tsInsert* pInsert = Prepared(b.sStatement, sError);
    if (!pInsert)
        return false;
    if (sqlite3_bind_parameter_count(pInsert->p) != static_cast<int>(b.aColumns.size()))
    {
        sError = L"the insert's values do not match its statement";
        return false;
    }
    for (size_t i = 0; i < b.nRows; ++i)
        if (!WriteRow(b, i, pInsert->p, sError))
            return false;
    return true;
}

bool tcSQLiteDirectWriter::WriteHeld()
{
    if (m_aHeld.empty())
        return true;
    std::vector<std::unique_ptr<tsBatch>> aHeld;
    aHeld.swap(m_aHeld);
    std::wstring sError;
    bool bOk = true;
    if (sqlite3_get_autocommit(m_pDb))
    {
        sError = L"the database ended the transaction after an earlier failure";
        bOk = false;
    }
    // One table after another, as they first came, each in key order; the
    // rows of one key keep their order, so that a repeated key fails as it
    // would have.
    struct tsRow
    {
        int32_t nKey;
        uint32_t nBatch;
        uint32_t nRow;
    };
    std::vector<tsRow> aRows;
    std::vector<bool> aDone(aHeld.size(), false);
    for (size_t i = 0; i < aHeld.size() && bOk; ++i)
    {
        if (aDone[i])
            continue;
        const tsInsert& ins = m_mapInserts[aHeld[i]->sStatement];
        aRows.clear();
        for (size_t j = i; j < aHeld.size(); ++j)
        {
            if (aDone[j] || aHeld[j]->sStatement != aHeld[i]->sStatement)
                continue;
            aDone[j] = true;
            const std::vector<int32_t>& aKeys = aHeld[j]->aColumns[static_cast<size_t>(ins.nKey)].aInts;
            for (size_t r = 0; r < aHeld[j]->nRows; ++r)
                aRows.push_back({aKeys[r], static_cast<uint32_t>(j), static_cast<uint32_t>(r)});
        }
        std::stable_sort(aRows.begin(), aRows.end(), [](const tsRow& a, const tsRow& b) { return a.nKey < b.nKey; });
        for (const tsRow& r : aRows)
            if (!(bOk = WriteRow(*aHeld[r.nBatch], r.nRow, ins.p, sError)))
                break;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& p : aHeld)
        m_aFree.push_back(std::move(p));
    if (!bOk && !m_bFailed)
    {
        m_bFailed = true;
        m_sError = sError;
    }
    return bOk;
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
    m_aHeld.clear();
    if (!m_pDb || !m_bInTransaction)
        return true;
    for (auto& [s, ins] : m_mapInserts)
        sqlite3_reset(ins.p);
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
    if (!Usable() || !WriteHeld())
        return false;
    for (auto& [s, ins] : m_mapInserts)
        sqlite3_finalize(ins.p);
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
