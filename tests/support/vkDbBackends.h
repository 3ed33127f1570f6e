// The three database systems the tests run against: the embedded SQLite
// file and the private PostgreSQL and MariaDB servers of the process.
#pragma once

#include "database/vkDbConnection.h"

#include "vkOdbcTestConfig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qtest
{
enum teBackend
{
    BACKEND_SQLITE,
    BACKEND_POSTGRESQL,
    BACKEND_MARIADB
};

inline const char* BackendName(teBackend e)
{
    return e == BACKEND_SQLITE ? "SQLite" : e == BACKEND_POSTGRESQL ? "PostgreSQL" : "MariaDB";
}

// One process-wide private ODBC configuration.
inline tcOdbcTestConfig& OdbcConfig()
{
    static tcOdbcTestConfig s_config;
    return s_config;
}

// The connection information of a backend; false with *pWhy when its
// server cannot run here. Each SQLite call names a new file.
inline bool BackendConnectInfo(teBackend e, tsDbConnectInfo& info, std::string* pWhy)
{
    OdbcConfig();
    info = tsDbConnectInfo();
    if (e == BACKEND_SQLITE)
    {
        static int s_n = 0;
        info.sConnectionString = tcOdbcTestConfig::SQLite(OdbcConfig().Dir() + "/db" + std::to_string(++s_n) + ".sqlite");
        return true;
    }
    if (e == BACKEND_POSTGRESQL)
    {
        tcPostgreSQLServer* p = SharedPostgreSQL(pWhy);
        if (!p)
            return false;
        info.sConnectionString = tcOdbcTestConfig::PostgreSQL(*p);
        info.sUser = L"quarn";
        info.sPassword = L"quarn-test";
        return true;
    }
    tcMariaDBServer* p = SharedMariaDB(pWhy);
    if (!p)
        return false;
    info.sConnectionString = tcOdbcTestConfig::MariaDB(p->Port());
    info.sUser = L"quarn";
    info.sPassword = L"quarn-test";
    return true;
}

// A connection to the backend, or a skipped test.
#define QTEST_CONNECT_OR_SKIP(eBackend, pDb, info)                                                     \
    tsDbConnectInfo info;                                                                                 \
    {                                                                                                     \
        std::string sWhy;                                                                                 \
        if (!qtest::BackendConnectInfo(eBackend, info, &sWhy))                                            \
            GTEST_SKIP() << qtest::BackendName(eBackend) << " server not available: " << sWhy;            \
    }                                                                                                     \
    std::wstring sConnectError;                                                                           \
    std::unique_ptr<tcDbConnection> pDb = tDbGetConnection(info, &sConnectError);                         \
    ASSERT_TRUE(pDb) << std::string(sConnectError.begin(), sConnectError.end())

inline std::string Narrow(const std::wstring& s)
{
    std::string r;
    for (wchar_t c : s)
        r += c < 128 ? static_cast<char>(c) : '?';
    return r;
}
}
