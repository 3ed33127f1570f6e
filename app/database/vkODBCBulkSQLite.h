// The rows of a new SQLite file written through the database's own library
// instead of its ODBC driver, which parses every row's statement again.
#pragma once

#include "database/vkDbConnection.h"

#include <map>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// tcSQLiteDirectWriter takes the writes of a connection to an SQLite file
// (tcDbConnection::SetDirectWriter): each statement is prepared once and
// its rows bound and stepped, as the driver would store them (integers,
// reals, texts; date-times as "YYYY-MM-DD HH:MM:SS.mmm"). Everything goes
// into one transaction: the connection's commits are held until Finish, so
// that a program killed meanwhile leaves none of these writes behind.
class tcSQLiteDirectWriter : public tiDbDirectWriter
{
public:
    tcSQLiteDirectWriter() = default;
    ~tcSQLiteDirectWriter() override;
    tcSQLiteDirectWriter(const tcSQLiteDirectWriter&) = delete;
    tcSQLiteDirectWriter& operator=(const tcSQLiteDirectWriter&) = delete;

    // Opens the existing file, takes its write lock (waiting up to nBusyMs)
    // and checks that sTable is there and empty; false with LastError.
    bool Open(const std::wstring& sFile, const std::wstring& sTable, int nBusyMs);
    bool Exec(const std::wstring& sStatement, const std::vector<tsDbParam>& aParams) override;
    bool InsertRows(const std::string& sStatement, const std::vector<tsDbRowValues>& aColumns, size_t nRows,
                    bool bWideTexts) override;
    // Held until Finish; false once the writes were rolled back.
    bool Commit() override;
    // Undoes every write so far; later writes are refused.
    bool Rollback() override;
    // Commits all writes; false with LastError.
    bool Finish();
    std::wstring LastError() const override { return m_sError; }
    // Whether a write or the commit failed (not merely refused after a
    // rollback).
    bool Failed() const { return m_bFailed; }

private:
    bool Fail(const std::wstring& sWhat);
    bool Usable();
    void Close();

    sqlite3* m_pDb = nullptr;
    std::map<std::string, sqlite3_stmt*> m_mapInserts;
    bool m_bInTransaction = false;
    bool m_bRolledBack = false;
    bool m_bFailed = false;
    std::wstring m_sError;
};

// Whether a new SQLite file's rows go through the library (default) or
// through the driver like every other write (tests compare the two).
void tODBCSetSQLiteLibraryWrites(bool bOn);
bool tODBCSQLiteLibraryWrites();
