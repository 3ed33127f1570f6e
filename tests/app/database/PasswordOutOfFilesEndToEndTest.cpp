// A document name that carries passwords (the log-on's and a connection
// string's PWD= and Password=), whether it fails to open or opens, leaves
// them in no file the program writes, in no file name and not on standard
// error; the logs and the load-error reports it writes are its user's alone.
#include "../../support/vkDbBackends.h"
#include "../../support/vkDbDocumentFixture.h"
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
    const std::string sSecrets = ";PWD=S3cretPwd;Password=S3cretPassword";
    const std::string sConnection = "DRIVER=QuarnSQLite;Database=" + sDb + sSecrets;
    // And a document that opens: its settings, caches and pages are written
    // too.
    qtest::tcNoUserInteraction noUser;
    qtest::tcDbDocumentFixture fx;
    std::string sWhy;
    ASSERT_TRUE(fx.Create(qtest::BACKEND_SQLITE, 3.1f, &sWhy)) << sWhy;
    ASSERT_TRUE(fx.AddSkeleton());
    // Ann's log-on password is the one the document names carry.
    ASSERT_TRUE(fx.Exec(L"UPDATE " + fx.Prefix() + L"users SET pass='" + qtest::StoredPassword(L"S3cretLogon") +
                        L"' WHERE name='ann'"));
    ASSERT_TRUE(fx.Insert(L"sections", L"node_id,name,options,alphabetql,sortmethod_index", {{20, L"English", 0, L"", -1}}));
    ASSERT_TRUE(fx.Insert(L"entries", L"node_id,section_id,name,number,deleted,modified",
                          {{101, 20, L"cat", 0, 0, wxDateTime::Now()}, {102, 20, L"apple", 0, 0, wxDateTime::Now()}}));
    fx.Db()->CommitTrans();
    const std::wstring sOpens = fx.Info().sConnectionString + qtest::tcOdbcTestConfig::Wide(sSecrets) + L"|" + fx.Prefix();
    struct tsCase
    {
        const char* sForm;
        std::string sName;
        // Whether the open fails, and whether it gets as far as a load
        // with its error report.
        bool bFails;
        bool bReport;
    } aCases[] = {
        {"a database source", "ann:S3cretLogon?odbc|" + sConnection + "|wq", true, true},
        {"a connection string as a file name", "ann:S3cretLogon?" + sConnection, true, true},
        {"a connection string as a type", "ann:S3cretLogon?" + sConnection + "|wq", true, false},
        {"a database source that opens", "ann:S3cretLogon?odbc|" + std::string(sOpens.begin(), sOpens.end()), false,
         false},
        {"a cached source that opens", "ann:S3cretLogon?cached|" + std::string(sOpens.begin(), sOpens.end()), false,
         false},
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
        // The open did what it should and said so, with the name masked.
        if (c.bReport)
        {
            EXPECT_NE(sLog.find("AddLoadError: "), std::string::npos) << sLog;
        }
        EXPECT_NE(sLog.find("PWD=***"), std::string::npos) << sLog;
        if (c.bFails)
        {
            EXPECT_NE(r.sStderr.find("PWD=***"), std::string::npos) << r.sStderr;
        }
        else
        {
            EXPECT_NE(sLog.find("Load Finished"), std::string::npos) << sLog;
        }

        std::vector<tsWritten> aWritten;
        tWalk(sHome, aWritten);
        int nReports = 0;
        int nCacheFiles = 0;
        for (const tsWritten& w : aWritten)
        {
            SCOPED_TRACE(w.sPath);
            if (w.sPath.find("/ODBCCache__/") != std::string::npos && !w.bFolder)
                ++nCacheFiles;
            for (const char* sSecret : g_aSecrets)
            {
                EXPECT_EQ(w.sPath.find(sSecret), std::string::npos) << "a file name holds " << sSecret;
                if (!w.bFolder)
                {
                    EXPECT_EQ(qtest::ReadFile(w.sPath).find(sSecret), std::string::npos) << "the file holds " << sSecret;
                }
            }
            if (w.sPath.find("/Load error report") != std::string::npos)
                ++nReports;
            // Logs, error logs and reports: the user's alone.
            if (w.sPath.compare(0, sHome.size() + 7, sHome + "/state/") == 0)
            {
                EXPECT_EQ(w.nMode & 077, 0u) << std::oct << w.nMode;
            }
        }
        EXPECT_EQ(nReports, c.bReport ? 1 : 0);
        if (std::string(c.sName).find("?cached|") != std::string::npos)
        {
            EXPECT_GT(nCacheFiles, 0) << "the cache file is among the files looked at";
        }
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
