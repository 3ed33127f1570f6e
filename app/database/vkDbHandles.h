// The ODBC handles behind a connection; included only by the layer's own
// source files, so that the ODBC headers reach nothing else.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

struct tsDbConnectionHandles
{
    SQLHENV hEnv = nullptr;
    SQLHDBC hDbc = nullptr;
    // The connection's own statement (ExecSql, GetNext, GetData).
    SQLHSTMT hStmt = nullptr;
    bool bConnected = false;
    ~tsDbConnectionHandles();
};

// Reads a whole text column of the current row in pieces; false when NULL
// or the call failed.
bool tDbReadText(SQLHSTMT h, SQLUSMALLINT nColumn, bool bWide, std::wstring& sValue);
