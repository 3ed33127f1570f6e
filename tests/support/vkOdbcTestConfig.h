// The ODBC set-up of database tests: a private odbcinst.ini and odbc.ini in
// a temporary folder (ODBCSYSINI, ODBCINI) naming the SQLite, PostgreSQL
// and MariaDB drivers, connection strings for each, and one PostgreSQL and
// one MariaDB server per test process, started on first use.
#pragma once

#include "vkMariaDBServer.h"
#include "vkPostgreSQLServer.h"
#include "vkTestSupport.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace qtest
{
// The driver library of a Debian ODBC package, or empty.
inline std::string OdbcDriverPath(const char* sLibrary)
{
    for (const char* sDir : {"/usr/lib/x86_64-linux-gnu/odbc/", "/usr/lib/aarch64-linux-gnu/odbc/", "/usr/lib/odbc/"})
    {
        const std::string s = std::string(sDir) + sLibrary;
        if (access(s.c_str(), R_OK) == 0)
            return s;
    }
    return {};
}

class tcOdbcTestConfig
{
public:
    tcOdbcTestConfig()
        : m_sDir(MakeTempDir("odbc")), m_SysIni("ODBCSYSINI", m_sDir.c_str()),
          m_Ini("ODBCINI", (m_sDir + "/odbc.ini").c_str())
    {
        std::string s;
        auto add = [&s](const char* sName, const std::string& sPath) {
            if (!sPath.empty())
                s += std::string("[") + sName + "]\nDriver=" + sPath + "\n\n";
        };
        add("QuarnSQLite", OdbcDriverPath("libsqlite3odbc.so"));
        add("QuarnPostgreSQL", OdbcDriverPath("psqlodbcw.so"));
        add("QuarnMariaDB", OdbcDriverPath("libmaodbc.so"));
        WriteFile(m_sDir + "/odbcinst.ini", s);
        WriteFile(m_sDir + "/odbc.ini", "");
    }
    const std::string& Dir() const { return m_sDir; }

    // Adds a data source to the private odbc.ini.
    void AddDataSource(const std::string& sName, const std::string& sBody)
    {
        m_sDataSources += "[" + sName + "]\n" + sBody + "\n";
        WriteFile(m_sDir + "/odbc.ini", m_sDataSources);
    }

    static std::wstring SQLite(const std::string& sFile)
    {
        return Wide("DRIVER=QuarnSQLite;Database=" + sFile + ";Timeout=10000");
    }
    static std::wstring PostgreSQL(const tcPostgreSQLServer& s)
    {
        return Wide("DRIVER=QuarnPostgreSQL;Server=127.0.0.1;Port=" + std::to_string(s.Port()) + ";Database=" + s.Database());
    }
    static std::wstring MariaDB(int nPort)
    {
        return Wide("DRIVER=QuarnMariaDB;Server=127.0.0.1;Port=" + std::to_string(nPort) + ";Database=quarn;CHARSET=utf8mb4");
    }
    static std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

private:
    std::string m_sDir;
    tcEnvGuard m_SysIni;
    tcEnvGuard m_Ini;
    std::string m_sDataSources;
};

// The process's PostgreSQL server; null with *pWhy set when it cannot run.
inline tcPostgreSQLServer* SharedPostgreSQL(std::string* pWhy)
{
    static std::unique_ptr<tcPostgreSQLServer> s_p;
    static std::string s_sError;
    static bool s_bTried = false;
    if (!s_bTried)
    {
        s_bTried = true;
        s_p = std::make_unique<tcPostgreSQLServer>();
        if (!s_p->Start())
        {
            s_sError = s_p->Error();
            s_p.reset();
        }
    }
    if (!s_p && pWhy)
        *pWhy = s_sError;
    return s_p.get();
}

// The process's MariaDB server with the test user quarn/quarn-test on
// loopback; null with *pWhy set when it cannot run.
inline tcMariaDBServer* SharedMariaDB(std::string* pWhy)
{
    static std::unique_ptr<tcMariaDBServer> s_p;
    static std::string s_sError;
    static bool s_bTried = false;
    if (!s_bTried)
    {
        s_bTried = true;
        s_p = std::make_unique<tcMariaDBServer>();
        std::string sOut;
        if (!s_p->Start("quarn"))
        {
            s_sError = s_p->Error();
            s_p.reset();
        }
        else if (s_p->Query("CREATE USER 'quarn'@'127.0.0.1' IDENTIFIED BY 'quarn-test'; "
                            "GRANT ALL ON *.* TO 'quarn'@'127.0.0.1';",
                            &sOut) != 0)
        {
            s_sError = "test user: " + sOut;
            s_p.reset();
        }
    }
    if (!s_p && pWhy)
        *pWhy = s_sError;
    return s_p.get();
}
}
