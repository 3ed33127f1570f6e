// A private MariaDB server for tests: a fresh data folder, the server on a
// free loopback port and its own socket, statements and command files run
// through the command-line client, everything removed when it stops. A test
// without the server package gets a clear reason to skip.
#pragma once

#include "vkTestProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace qtest
{
class tcMariaDBServer
{
public:
    tcMariaDBServer() = default;
    ~tcMariaDBServer() { Stop(); }
    tcMariaDBServer(const tcMariaDBServer&) = delete;
    tcMariaDBServer& operator=(const tcMariaDBServer&) = delete;

    // Why the server is not there (missing package), or empty.
    static std::string MissingReason()
    {
        for (const char* s : {"/usr/sbin/mariadbd", "/usr/bin/mariadb-install-db", "/usr/bin/mariadb"})
            if (access(s, X_OK) != 0)
                return std::string("MariaDB is not installed (") + s + "); scripts/setup installs mariadb-server";
        return {};
    }

    // Creates the data folder, starts the server and creates the database.
    // False with m_sError set when any step failed.
    bool Start(const std::string& sDatabase = "quarn")
    {
        if (!MissingReason().empty())
        {
            m_sError = MissingReason();
            return false;
        }
        char sTemplate[] = "/tmp/quarn_mariadb_XXXXXX";
        if (!mkdtemp(sTemplate))
        {
            m_sError = "no temporary folder";
            return false;
        }
        m_sDir = sTemplate;
        m_sSocket = m_sDir + "/sock";
        m_sDatabase = sDatabase;
        const bool bRoot = geteuid() == 0;
        std::vector<std::string> aInstall = {"/usr/bin/mariadb-install-db", "--no-defaults", "--datadir=" + m_sDir + "/data",
                                             "--auth-root-authentication-method=normal", "--skip-test-db"};
        if (bRoot)
            aInstall.push_back("--user=root");
        // The folder goes with a test killed while the install runs; the
        // install may write a moment longer.
        if (!m_Guard.Arm("rm -rf -- \"$1\"\nsleep 3\nrm -rf -- \"$1\"\n", {m_sDir}))
            return Fail("cannot start the server's guard");
        std::string sOut;
        if (RunProgram(aInstall, "", &sOut) != 0)
        {
            m_sError = "mariadb-install-db failed: " + sOut;
            return false;
        }
        m_nPort = FreeLoopbackPort();
        std::vector<std::string> aServer = {"/usr/sbin/mariadbd", "--no-defaults", "--datadir=" + m_sDir + "/data",
                                            "--socket=" + m_sSocket, "--port=" + std::to_string(m_nPort),
                                            "--bind-address=127.0.0.1", "--pid-file=" + m_sDir + "/pid",
                                            "--log-error=" + m_sDir + "/error.log", "--skip-log-bin",
                                            "--innodb-buffer-pool-size=16M", "--innodb-log-file-size=8M",
                                            "--character-set-server=utf8mb4"};
        if (bRoot)
            aServer.push_back("--user=root");
        m_nPid = SpawnProgram(aServer, "", nullptr);
        if (m_nPid <= 0)
        {
            m_sError = "mariadbd did not start";
            return false;
        }
        // Stopped below, or by the guard when this process ends first; the
        // pid is checked to be the server's still, as it is no child of the
        // guard's.
        if (!m_Guard.Arm("if [ \"$(readlink /proc/$2/exe)\" = /usr/sbin/mariadbd ]; then\n"
                         "  kill -TERM \"$2\"; i=0\n"
                         "  while [ $i -lt 300 ] && kill -0 \"$2\" 2>/dev/null; do sleep 0.1; i=$((i+1)); done\n"
                         "  kill -KILL \"$2\" 2>/dev/null\n"
                         "fi\n"
                         "rm -rf -- \"$1\"\n",
                         {m_sDir, std::to_string(m_nPid)}))
        {
            Stop();
            return Fail("cannot start the server's guard");
        }
        for (int i = 0; i < 300; ++i)
        {
            if (Client({"-e", "SELECT 1"}, "", nullptr) == 0)
                return Client({"-e", "CREATE DATABASE `" + m_sDatabase + "` CHARACTER SET utf8mb4"}, "", &sOut) == 0 ||
                       Fail("CREATE DATABASE failed: " + sOut);
            int nStatus = 0;
            if (waitpid(m_nPid, &nStatus, WNOHANG) == m_nPid)
            {
                m_nPid = -1;
                return Fail("mariadbd ended at start-up; see " + m_sDir + "/error.log");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return Fail("mariadbd did not answer within 30 s");
    }

    void Stop()
    {
        if (m_nPid > 0)
        {
            kill(m_nPid, SIGTERM);
            int nStatus = 0;
            for (int i = 0; i < 300 && waitpid(m_nPid, &nStatus, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (waitpid(m_nPid, &nStatus, WNOHANG) == 0)
            {
                kill(m_nPid, SIGKILL);
                waitpid(m_nPid, &nStatus, 0);
            }
            m_nPid = -1;
        }
        if (!m_sDir.empty())
        {
            std::error_code ec;
            std::filesystem::remove_all(m_sDir, ec);
            m_sDir.clear();
        }
        m_Guard.Disarm();
    }

    const std::string& Dir() const { return m_sDir; }
    pid_t ServerPid() const { return m_nPid; }

    // Runs a command file in the database; 0 on success, the client's
    // messages in *pOutput.
    int RunFile(const std::string& sFile, std::string* pOutput = nullptr)
    {
        return Client({m_sDatabase}, sFile, pOutput);
    }
    // Runs statements; the rows come back tab-separated, one per line, raw.
    int Query(const std::string& sSQL, std::string* pOutput)
    {
        return Client({"-N", "-B", "--raw", m_sDatabase, "-e", sSQL}, "", pOutput);
    }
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
    const std::string& Error() const { return m_sError; }

private:
    bool Fail(const std::string& s)
    {
        m_sError = s;
        return false;
    }

    int Client(std::vector<std::string> aArgs, const std::string& sStdin, std::string* pOutput)
    {
        std::vector<std::string> a = {"/usr/bin/mariadb", "--no-defaults", "--socket=" + m_sSocket, "-uroot",
                                      "--default-character-set=utf8mb4"};
        a.insert(a.end(), aArgs.begin(), aArgs.end());
        return RunProgram(a, sStdin, pOutput);
    }

    std::string m_sDir;
    std::string m_sSocket;
    std::string m_sDatabase;
    std::string m_sError;
    int m_nPort = 0;
    pid_t m_nPid = -1;
    tcServerGuard m_Guard;
};
}
