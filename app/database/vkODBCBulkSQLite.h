// The rows of a new SQLite file written through the database's own library
// instead of its ODBC driver, which parses every row's statement again.
#pragma once

#include "database/vkDbConnection.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// tcSQLiteDirectWriter takes the writes of a connection to an SQLite file
// (tcDbConnection::SetDirectWriter): each statement is prepared once and
// its rows bound and stepped, as the driver would store them (integers,
// reals, texts; date-times as "YYYY-MM-DD HH:MM:SS.mmm"). Everything goes
// into one transaction: the connection's commits are held until Finish, so
// that a program killed meanwhile leaves none of these writes behind.
// Rows are stepped on a thread of the writer's own while the caller makes
// the next ones; a failed row is reported by the calls after it. The rows
// of a table keyed by an integer (its row number) are held and go in in
// key order before the next statement, so that its B-tree only appends.
class tcSQLiteDirectWriter : public tiDbDirectWriter
{
public:
    tcSQLiteDirectWriter();
    ~tcSQLiteDirectWriter() override;
    tcSQLiteDirectWriter(const tcSQLiteDirectWriter&) = delete;
    tcSQLiteDirectWriter& operator=(const tcSQLiteDirectWriter&) = delete;

    // Opens the existing file, takes its write lock (waiting up to nBusyMs)
    // and checks that sTable is there and empty; false with LastError. A
    // file of empty tables only (one just made) is first given larger pages.
    bool Open(const std::wstring& sFile, const std::wstring& sTable, int nBusyMs);
    bool Exec(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams) override;
    bool InsertRows(const std::string& sStatement, const std::vector<tsDbRowValues>& aColumns, size_t nRows,
                    bool bWideTexts) override;
    // Held until Finish; false once the writes were rolled back.
    bool Commit() override;
    // Undoes every write so far; later writes are refused.
    bool Rollback() override;
    // Commits all writes; false with LastError, and nothing committed,
    // once a write failed.
    bool Finish();
    std::wstring LastError() const override;
    // Whether a write or the commit failed (not merely refused after a
    // rollback).
    bool Failed() const;

private:
    struct tsBatch;
    // A prepared insert; nKey is the value that is its table's integer key
    // (-1: none, the rows go in as they come).
    struct tsInsert
    {
        sqlite3_stmt* p = nullptr;
        int nKey = -1;
    };
    bool Fail(const std::wstring& sWhat);
    bool Usable();
    void Close();
    // Waits until the rows handed over are written, held or dropped.
    void Drain() const;
    void Work();
    const tsInsert* Prepared(const std::string& sStatement, std::wstring& sError);
    int KeyValueOf(const std::string& sStatement) const;
    bool WriteRow(const tsBatch& b, size_t nRow, sqlite3_stmt* p, std::wstring& sError);
    bool WriteBatch(const tsBatch& b, std::wstring& sError);
    // Writes the held rows in key order; called while the rows' thread
    // waits. False with LastError.
    bool WriteHeld();

    sqlite3* m_pDb = nullptr;
    std::map<std::string, tsInsert> m_mapInserts;
    // The batches of keyed tables not written yet, as they came.
    std::vector<std::unique_ptr<tsBatch>> m_aHeld;
    // The date-time bound last, as text.
    tsDbTimestamp m_tLastTime;
    char m_sLastTime[64] = {};
    int m_nLastTime = -1;
    bool m_bInTransaction = false;
    bool m_bRolledBack = false;
    bool m_bFailed = false;
    std::wstring m_sError;

    // The rows' thread and what it shares with the caller's.
    std::thread m_worker;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cvWork;
    mutable std::condition_variable m_cvDone;
    std::vector<std::unique_ptr<tsBatch>> m_aQueue;
    std::vector<std::unique_ptr<tsBatch>> m_aFree;
    bool m_bBusy = false;
    bool m_bStop = false;
    bool m_bDrop = false;
};

// Whether a new SQLite file's rows go through the library (default) or
// through the driver like every other write (tests compare the two).
void tODBCSetSQLiteLibraryWrites(bool bOn);
bool tODBCSQLiteLibraryWrites();
