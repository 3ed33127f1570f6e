// A batch run opens a document that another running program serves, with
// the log-on handed in with the document's name: passwords holding "=",
// ";", "?", blanks or braces log on and are written nowhere; a refused
// log-on says why on standard error and once in the log.
#include "vkClientFixture.h"

#include "model/vkUser.h"
#include "../../support/vkEndToEnd.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

using namespace qserver;

namespace
{
// Searched for in both standard error and the log. It is counted rather than merely found, so a
// refusal reported twice fails the test just as a missing one does.
const char* const g_sRefused = "Log-on refused: wrong user name or password";

// The bytes of every file below sDir, each after its path.
void tCollect(const std::string& sDir, std::string& sAll)
{
    // Paths are collected along with contents, so a password that ended up in a file's name is
    // found too. A directory that cannot be opened adds nothing and raises no failure.
    DIR* d = opendir(sDir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d))
    {
        const std::string sName = e->d_name;
        // Without this the "." entry would lead back into the same directory and the recursion
        // would not end.
        if (sName == "." || sName == "..")
            continue;
        const std::string sPath = sDir + "/" + sName;
        struct stat st;
        // lstat does not follow symbolic links, so a link counts as neither directory nor file:
        // its path is added, its target is not read, and a link to a parent cannot cause a loop.
        if (lstat(sPath.c_str(), &st) != 0)
            continue;
        sAll += "\n" + sPath + "\n";
        if (S_ISDIR(st.st_mode))
            tCollect(sPath, sAll);
        else if (S_ISREG(st.st_mode))
            sAll += qtest::ReadFile(sPath);
    }
    closedir(d);
}

int tCount(const std::string& s, const std::string& sPart)
{
    int n = 0;
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
        ++n;
    return n;
}
}

TEST(ClientLogonEndToEnd, HandedInPasswordsOfEveryKindLogOnAndRefusalsSayWhy)
{
    // "a?b" holds the character that also starts the address part, so the handed-in name becomes
    // "user2:a?b?wqclient|http..." and must not be cut at the first "?". None holds a single
    // quote, because each is passed between single quotes below.
    const char* const aPasswords[] = {"p=q1", "Dv=9; a b;PWD=zz", "a?b", "  two  blanks  ", "{br}ace}}s"};
    const std::string sDir = qtest::MakeTempDir("clientlogon");
    std::string sDoc;
    {
        tcServedTermbase tb;
        tb.AddEntry(tb.pEnglish, L"cat", {L"chat"});
        tcUserManager* pUsers = tb.pDoc->GetUserManager();
        int i = 0;
        // Names run from user0 to user4 in the order of the array; the log-on loop below counts
        // the same way to pair each name with its password. Characters are widened one by one,
        // which suits plain ASCII only.
        for (const char* s : aPasswords)
            pUsers->AddUser((L"user" + std::to_wstring(i++)).c_str(), std::wstring(s, s + std::strlen(s)).c_str(), L"",
                            L"", nullptr);
        pUsers->SetEnabled(true);
        sDoc = sDir + "/served.wqtbase";
        tcKelvoniFile file;
        file.AttachDoc(tb.pDoc.get());
        ASSERT_GE(file.SaveAs(wxString::FromUTF8(sDoc).wc_str(), nullptr), 0);
        file.DetachDoc();
    }
    const unsigned nPort = static_cast<unsigned>(qtest::FreeLoopbackPort());
    std::unique_ptr<tcRunningProgram> pServer;
    // Start number 1 makes the server's home the directory "home1", which is searched further
    // down.
    StartServedProgram(sDir, sDoc, nPort, 1, pServer);
    const std::string sAddress = "?wqclient|http://127.0.0.1:" + std::to_string(nPort) + "/jsonrpc/";

    int i = 0;
    for (const char* sPassword : aPasswords)
    {
        const std::string sUser = "user" + std::to_string(i++);
        SCOPED_TRACE(sUser);
        // A fresh home for each run, so whatever tCollect finds there was left by this log-on
        // alone.
        const std::string sHome = qtest::MakeTempDir("clientlogon-run");
        const qe2e::tsRun r = qe2e::tRunAutoExit("'" + sUser + ":" + sPassword + sAddress + "'", sHome);
        const std::string sLog = qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log");
        EXPECT_EQ(r.nExit, 0) << r.sStdout;
        EXPECT_NE(sLog.find("ForceLogon"), std::string::npos) << sLog;
        // The name stays readable in the log while the password is shown as three asterisks.
        EXPECT_NE(sLog.find("Open(" + sUser + ":***?wqclient|"), std::string::npos) << sLog;
        std::string sAll;
        tCollect(sHome, sAll);
        EXPECT_EQ(sAll.find(sPassword), std::string::npos) << "the output, the log or a file holds it";
    }
    // The server's own log and files keep no password either.
    std::string sServed;
    tCollect(sDir + "/home1", sServed);
    for (const char* sPassword : aPasswords)
        EXPECT_EQ(sServed.find(sPassword), std::string::npos) << sPassword;

    // Both must give the same text, which leaves open whether the name or the password was wrong.
    for (const char* sCredentials : {"Maria:not-hers", "nobody:secret"})
    {
        SCOPED_TRACE(sCredentials);
        const std::string sHome = qtest::MakeTempDir("clientlogon-refused");
        const qe2e::tsRun r = qe2e::tRunAutoExit(std::string("'") + sCredentials + sAddress + "'", sHome);
        EXPECT_EQ(r.nExit, 1) << r.sStdout;
        EXPECT_EQ(tCount(r.sStderr, g_sRefused), 1) << r.sStderr;
        EXPECT_EQ(tCount(qtest::ReadFile(sHome + "/state/wqTerm/wqTerm.log"), g_sRefused), 1);
    }
}
