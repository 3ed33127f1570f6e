// A batch run opens a database document under a log-on handed in with the
// document's name: a password holding "=", ";", "?", blanks or braces logs
// on and is written nowhere; a refused log-on says why on standard error
// and once in the log.
#include "../../support/vkDbBackends.h"
#include "../../support/vkDbDocumentFixture.h"
#include "../../support/vkEndToEnd.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace
{
// Every file below sDir with its name and its bytes (links not followed).
void tCollect(const std::string& sDir, std::vector<std::pair<std::string, std::string>>& a)
{
    // A directory that cannot be opened adds nothing and ends this branch quietly; the caller
    // guards against an empty result.
    DIR* d = opendir(sDir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d))
    {
        const std::string sName = e->d_name;
        // Following "." would recurse without end, and ".." would climb out of the tree.
        if (sName == "." || sName == "..")
            continue;
        const std::string sPath = sDir + "/" + sName;
        struct stat st;
        // An entry that has vanished since it was listed is skipped.
        if (lstat(sPath.c_str(), &st) != 0)
            continue;
        // Directories are not listed themselves; their names show up in the paths of what lies
        // below them. Links, pipes and sockets are listed with empty bytes, so their names can
        // still be searched while nothing tries to read them.
        if (S_ISDIR(st.st_mode))
            tCollect(sPath, a);
        else
            a.emplace_back(sPath, S_ISREG(st.st_mode) ? qtest::ReadFile(sPath) : std::string());
    }
    closedir(d);
}

// Counts occurrences, overlapping ones included, since the search resumes one character after each
// hit: "aa" is found twice in "aaa".
int tCount(const std::string& s, const std::string& sPart)
{
    int n = 0;
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
        ++n;
    return n;
}

// Cuts each wide character down to one char, so only plain ASCII text comes through unchanged.
std::string tNarrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

const char* const g_sRefused = "Log-on refused: wrong user name or password";

// Builds a new SQLite database document for each test, with one section and one entry, and opens
// it through a batch run whose exit code, output and log the tests inspect.
class LogonPasswordsEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qtest::OdbcConfig();
        std::string sWhy;
        // A fatal failure in SetUp() keeps the test body from running against a half-built
        // document.
        ASSERT_TRUE(m_Fx.Create(qtest::BACKEND_SQLITE, 3.1f, &sWhy)) << sWhy;
        ASSERT_TRUE(m_Fx.AddSkeleton());
        ASSERT_TRUE(m_Fx.Insert(L"sections", L"node_id,name,options,alphabetql,sortmethod_index",
                                {{20, L"English", 0, L"", -1}}));
        // The entry refers to section 20, inserted just above.
        ASSERT_TRUE(m_Fx.Insert(L"entries", L"node_id,section_id,name,number,deleted,modified",
                                {{101, 20, L"cat", 0, 0, wxDateTime::Now()}}));
        // The batch run uses its own connection and sees only committed rows.
        m_Fx.Db()->CommitTrans();
        // Open() puts the credentials and a "?" before this, giving for example
        // "ann:a?b?odbc|...|...". The password's own question mark must therefore not be taken for
        // the separator.
        m_sSource = "odbc|" + tNarrow(m_Fx.Info().sConnectionString) + "|" + tNarrow(m_Fx.Prefix());
    }
    // Stores the password in the form StoredPassword() produces, not as plain text, and sets
    // loggedin back to 0, since successive cases log on as the same user.
    void SetAnnsPassword(const std::string& sPassword)
    {
        ASSERT_TRUE(m_Fx.Exec(L"UPDATE " + m_Fx.Prefix() + L"users SET pass='" +
                              qtest::StoredPassword(std::wstring(sPassword.begin(), sPassword.end()).c_str()) +
                              L"', loggedin=0 WHERE name='ann'"));
        m_Fx.Db()->CommitTrans();
    }
    // Each run gets a new home directory, handed back through sHome, so a log or file found there
    // belongs to that run alone. The credentials must hold no single quote, which would end the
    // shell argument early.
    qe2e::tsRun Open(const std::string& sCredentials, std::string& sHome)
    {
        sHome = qtest::MakeTempDir("logonpw");
        // The shell takes the name as one argument, quotes and all.
        return qe2e::tRunAutoExit("'" + sCredentials + "?" + m_sSource + "'", sHome);
    }

    qtest::tcNoUserInteraction m_NoUser;
    qtest::tcDbDocumentFixture m_Fx;
    std::string m_sSource;
};
}

// For each password, sets it, opens the document with it, and then searches the run's standard
// output and its whole home directory for the plain text.
TEST_F(LogonPasswordsEndToEnd, EveryPasswordLogsOnAndAppearsInNoOutputLogOrFile)
{
    const struct
    {
        const char* sWhat;
        const char* sPassword;
    } aCases[] = {
        {"an equals sign", "p=q1"},
        {"a connection string of its own", "Dv=9; a b;PWD=zz"},
        {"a question mark", "a?b"},
        {"blanks around and inside", "  two  blanks  "},
        {"braces", "{br}ace}}s"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sWhat);
        SetAnnsPassword(c.sPassword);
        std::string sHome;
        const qe2e::tsRun r = Open(std::string("ann:") + c.sPassword, sHome);
        const std::string sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
        EXPECT_EQ(r.nExit, 0) << r.sStdout;
        // This shows that the document was really loaded; the searches for the password would
        // prove little about a run that stopped early.
        EXPECT_NE(sLog.find("Load Finished"), std::string::npos) << sLog;
        EXPECT_EQ(sLog.find(g_sRefused), std::string::npos);
        // The name is logged with its password masked.
        EXPECT_NE(sLog.find("Open(ann:***?odbc|"), std::string::npos) << sLog;
        EXPECT_EQ(r.sStdout.find(c.sPassword), std::string::npos) << r.sStdout;
        std::vector<std::pair<std::string, std::string>> aFiles;
        tCollect(sHome, aFiles);
        // With no files collected the loop below would pass without checking anything.
        ASSERT_FALSE(aFiles.empty());
        for (const auto& [sPath, sBytes] : aFiles)
        {
            // The path is searched as well as the bytes, because a file could be named after the
            // credentials.
            EXPECT_EQ(sPath.find(c.sPassword), std::string::npos) << sPath;
            EXPECT_EQ(sBytes.find(c.sPassword), std::string::npos) << sPath;
        }
    }
}

// Tries a known user with a wrong password, then an unknown user with ann's correct one. Both must
// give the same message, so the text does not tell which half was wrong.
TEST_F(LogonPasswordsEndToEnd, AWrongPasswordAndAnUnknownUserSayWhyOnStandardErrorAndOnceInTheLog)
{
    SetAnnsPassword("right-one");
    for (const char* sCredentials : {"ann:wrong-one", "nobody:right-one"})
    {
        SCOPED_TRACE(sCredentials);
        std::string sHome;
        const qe2e::tsRun r = Open(sCredentials, sHome);
        EXPECT_EQ(r.nExit, 1) << r.sStdout;
        // An exact count catches a message reported twice as well as one that is missing.
        EXPECT_EQ(tCount(r.sStderr, g_sRefused), 1) << r.sStderr;
        EXPECT_NE(r.sStderr.find("could not open the document"), std::string::npos) << r.sStderr;
        const std::string sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
        EXPECT_EQ(tCount(sLog, g_sRefused), 1) << sLog;
        // Both passwords are looked for in both rounds: the second round passes "right-one" in its
        // credentials, so a refused name must be masked too.
        EXPECT_EQ(sLog.find("right-one"), std::string::npos);
        EXPECT_EQ(sLog.find("wrong-one"), std::string::npos);
    }
}
