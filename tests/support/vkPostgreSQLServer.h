// A private PostgreSQL server for tests: a fresh cluster (initdb) in a
// temporary folder, the server (pg_ctl) on a free loopback port with its
// socket in that folder, statements run through psql, everything removed
// when it stops. The server refuses to run as root; a root test runs it as
// the unprivileged "postgres" user (or "nobody"). A test without the server
// package gets a clear reason to skip.
#pragma once

#include "vkTestProcess.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qtest
{
class tcPostgreSQLServer
{
public:
    tcPostgreSQLServer() = default;
    ~tcPostgreSQLServer() { Stop(); }
    tcPostgreSQLServer(const tcPostgreSQLServer&) = delete;
    tcPostgreSQLServer& operator=(const tcPostgreSQLServer&) = delete;

    static std::string BinDir() { return "/usr/lib/postgresql/15/bin"; }

    // Why the server is not there (missing package), or empty.
    static std::string MissingReason()
    {
        for (const std::string& s : {BinDir() + "/initdb", BinDir() + "/pg_ctl", BinDir() + "/psql"})
            if (access(s.c_str(), X_OK) != 0)
                return "PostgreSQL is not installed (" + s + "); scripts/setup installs postgresql-15";
        return {};
    }

    // Creates the cluster, starts the server and creates the database and a
    // user with a password. False with Error() set when any step failed.
    bool Start(const std::string& sDatabase = "quarn", const std::string& sUser = "quarn",
               const std::string& sPassword = "quarn-test")
    {
        if (!MissingReason().empty())
            return Fail(MissingReason());
        char sTemplate[] = "/tmp/quarn_pg_XXXXXX";
        if (!mkdtemp(sTemplate))
            return Fail("no temporary folder");
        m_sDir = sTemplate;
        m_sDatabase = sDatabase;
        m_sUser = sUser;
        m_sPassword = sPassword;
        if (geteuid() == 0)
        {
            const passwd* pw = getpwnam("postgres");
            if (!pw)
                pw = getpwnam("nobody");
            if (!pw)
                return Fail("no unprivileged user to run the server");
            m_nUid = pw->pw_uid;
            m_nGid = pw->pw_gid;
            if (chown(m_sDir.c_str(), m_nUid, m_nGid) != 0)
                return Fail("cannot hand the folder to the server's user");
        }
        chmod(m_sDir.c_str(), 0700);
        // Armed before the cluster exists: a test killed while initdb runs
        // leaves no folder either. An initdb that outlives the test may
        // write a moment longer, so the folder is removed a second time.
        if (!m_Guard.Arm("if [ -f \"$2/data/postmaster.pid\" ]; then\n"
                         "  \"$1/pg_ctl\" -D \"$2/data\" -m immediate -w -t 30 stop\n"
                         "fi\n"
                         "rm -rf -- \"$2\"\nsleep 3\nrm -rf -- \"$2\"\n",
                         {BinDir(), m_sDir}, m_nUid, m_nGid))
            return Fail("cannot start the server's guard");
        if (fBeforeInitdb)
            fBeforeInitdb();
        std::string sOut;
        if (Run({BinDir() + "/initdb", "-D", m_sDir + "/data", "-U", "postgres", "-A", "trust", "-E", "UTF8",
                 "--no-locale", "--no-sync"},
                &sOut) != 0)
            return Fail("initdb failed: " + sOut);
        m_nPort = FreeLoopbackPort();
        m_sOptions = "-p " + std::to_string(m_nPort) + " -k " + m_sDir +
                     " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off"
                     " -c full_page_writes=off -c shared_buffers=16MB -c max_connections=60";
        if (!Launch(&sOut))
            return Fail("pg_ctl start failed: " + sOut + " (see " + m_sDir + "/server.log)");
        if (Psql("postgres", "CREATE USER " + m_sUser + " PASSWORD '" + m_sPassword + "' SUPERUSER", &sOut) != 0)
            return Fail("CREATE USER failed: " + sOut);
        if (Psql("postgres", "CREATE DATABASE " + m_sDatabase + " OWNER " + m_sUser + " ENCODING 'UTF8'", &sOut) != 0)
            return Fail("CREATE DATABASE failed: " + sOut);
        return true;
    }

    void Stop()
    {
        if (m_bRunning)
        {
            std::string s;
            Run({BinDir() + "/pg_ctl", "-D", m_sDir + "/data", "-m", "immediate", "-w", "stop"}, &s);
            m_bRunning = false;
        }
        if (!m_sDir.empty())
        {
            std::error_code ec;
            std::filesystem::remove_all(m_sDir, ec);
            m_sDir.clear();
        }
        m_Guard.Disarm();
    }

    // Stops the server as its administrator does (its connections end, the
    // cluster stays); Restart starts it again on the same port.
    bool Halt()
    {
        std::string s;
        if (!m_bRunning || Run({BinDir() + "/pg_ctl", "-D", m_sDir + "/data", "-m", "fast", "-w", "stop"}, &s) != 0)
            return Fail("pg_ctl stop failed: " + s);
        m_bRunning = false;
        return true;
    }
    bool Restart()
    {
        std::string s;
        return m_bRunning || Launch(&s) || Fail("pg_ctl start failed: " + s);
    }

    // Runs just before initdb (tests of the guard stop the process there).
    std::function<void()> fBeforeInitdb;

    // The folder of the cluster, its socket and its log.
    const std::string& Dir() const { return m_sDir; }
    pid_t GuardPid() const { return m_Guard.WatcherPid(); }

    // Runs statements in the database as the superuser; 0 on success.
    int Query(const std::string& sSQL, std::string* pOutput = nullptr) { return Psql(m_sDatabase, sSQL, pOutput); }
    // The one-line result of a query without its line end.
    std::string QueryValue(const std::string& sSQL)
    {
        std::string s;
        Query(sSQL, &s);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }

    int Port() const { return m_nPort; }
    const std::string& Database() const { return m_sDatabase; }
    const std::string& User() const { return m_sUser; }
    const std::string& Password() const { return m_sPassword; }
    const std::string& Error() const { return m_sError; }

private:
    bool Launch(std::string* pOut)
    {
        if (Run({BinDir() + "/pg_ctl", "-D", m_sDir + "/data", "-l", m_sDir + "/server.log", "-w", "-t", "60", "-o",
                 m_sOptions, "start"},
                pOut) != 0)
            return false;
        m_bRunning = true;
        return true;
    }
    bool Fail(const std::string& s)
    {
        m_sError = s;
        return false;
    }

    int Psql(const std::string& sDb, const std::string& sSQL, std::string* pOutput)
    {
        return Run({BinDir() + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", m_sDir, "-p",
                    std::to_string(m_nPort), "-U", "postgres", "-d", sDb, "-c", sSQL},
                   pOutput);
    }

    int Run(const std::vector<std::string>& aArgs, std::string* pOutput)
    {
        return RunProgram(aArgs, "", pOutput, m_nUid, m_nGid);
    }

    std::string m_sDir;
    std::string m_sOptions;
    std::string m_sDatabase;
    std::string m_sUser;
    std::string m_sPassword;
    std::string m_sError;
    int m_nPort = 0;
    uid_t m_nUid = 0;
    gid_t m_nGid = 0;
    bool m_bRunning = false;
    tcServerGuard m_Guard;
};
}
