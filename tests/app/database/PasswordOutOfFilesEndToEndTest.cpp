// A document name that carries passwords (the log-on's and a connection
// string's PWD= and Password=) and fails to open leaves them in no file the
// program writes, in no file name and not on standard error; the logs and
// the load-error reports it writes are its user's alone.
#include "../../support/vkDbBackends.h"
#include "../../support/vkEndToEnd.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{
const char* const g_aSecrets[] = {"S3cretLogon", "S3cretPwd", "S3cretPassword"};

struct tsWritten
{
    std::string sPath;
    mode_t nMode = 0;
    bool bFolder = false;
};

// Every file and folder below sDir (links not followed).
void tWalk(const std::string& sDir, std::vector<tsWritten>& a)
{
    DIR* d = opendir(sDir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d))
    {
        const std::string sName = e->d_name;
        if (sName == "." || sName == "..")
            continue;
        const std::string sPath = sDir + "/" + sName;
        struct stat st;
        if (lstat(sPath.c_str(), &st) != 0)
            continue;
        a.push_back({sPath, st.st_mode & 07777, S_ISDIR(st.st_mode)});
        if (S_ISDIR(st.st_mode))
            tWalk(sPath, a);
    }
    closedir(d);
}
}

TEST(PasswordOutOfFiles, AFailedOpenWritesNoPasswordAndKeepsItsLogsPrivate)
{
    qtest::OdbcConfig();
    // A database without the document tables: the open fails after the
    // connection, where the source's name goes into the load errors.
    const std::string sDb = qtest::MakeTempDir("pwdfiles") + "/plain.sqlite";
    qtest::WriteFile(sDb, "");
    const std::string sConnection = "DRIVER=QuarnSQLite;Database=" + sDb + ";PWD=S3cretPwd;Password=S3cretPassword";
    struct tsCase
    {
        const char* sForm;
        std::string sName;
        // Whether the open gets as far as a load with its error report.
        bool bReport;
    } aCases[] = {
        {"a database source", "ann:S3cretLogon?odbc|" + sConnection + "|wq", true},
        {"a connection string as a file name", "ann:S3cretLogon?" + sConnection, true},
        {"a connection string as a type", "ann:S3cretLogon?" + sConnection + "|wq", false},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sForm);
        const std::string sHome = qtest::MakeTempDir("pwdhome");
        ASSERT_EQ(mkdir((sHome + "/run").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((sHome + "/tmp").c_str(), 0700), 0);
        const std::string sEnv = "XDG_RUNTIME_DIR='" + sHome + "/run' TMPDIR='" + sHome + "/tmp' XDG_CACHE_HOME='" +
                                 sHome + "/cache'";
        const qe2e::tsRun r = qe2e::tRunAutoExit("'" + c.sName + "'", sHome, sEnv);
        ASSERT_GE(r.nExit, 0) << r.sStdout;

        const std::string sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
        // The open did fail and say so, with the name masked.
        if (c.bReport)
            EXPECT_NE(sLog.find("AddLoadError: "), std::string::npos) << sLog;
        EXPECT_NE(sLog.find("PWD=***"), std::string::npos) << sLog;
        EXPECT_NE(r.sStderr.find("PWD=***"), std::string::npos) << r.sStderr;

        std::vector<tsWritten> aWritten;
        tWalk(sHome, aWritten);
        int nReports = 0;
        for (const tsWritten& w : aWritten)
        {
            SCOPED_TRACE(w.sPath);
            for (const char* sSecret : g_aSecrets)
            {
                EXPECT_EQ(w.sPath.find(sSecret), std::string::npos) << "a file name holds " << sSecret;
                if (!w.bFolder)
                    EXPECT_EQ(qtest::ReadFile(w.sPath).find(sSecret), std::string::npos) << "the file holds " << sSecret;
            }
            if (w.sPath.find("/Load error report") != std::string::npos)
                ++nReports;
            // Logs, error logs and reports: the user's alone.
            if (w.sPath.compare(0, sHome.size() + 7, sHome + "/state/") == 0)
                EXPECT_EQ(w.nMode & 077, 0u) << std::oct << w.nMode;
        }
        EXPECT_EQ(nReports, c.bReport ? 1 : 0);
        struct stat st;
        std::vector<std::string> asFolders = {sHome + "/state/wqTerm"};
        if (c.bReport)
            asFolders.push_back(sHome + "/state/wqTerm/Kelvora/KelvoraErrorReports");
        for (const std::string& sFolder : asFolders)
        {
            ASSERT_EQ(lstat(sFolder.c_str(), &st), 0) << sFolder;
            EXPECT_EQ(st.st_mode & 0777, 0700u) << sFolder;
        }
        ASSERT_EQ(lstat((sHome + "/state/wqTerm/wqTerm.log").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}
