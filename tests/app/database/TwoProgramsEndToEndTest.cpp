// Two running programs on one PostgreSQL or SQLite document: an entry
// checked out in one is refused in the other, an edit saved in one reaches
// the other's views through its idle poll, and a third program's Save As
// into the same file leaves both answering.
#include "database/vkODBC.h"

#include "io/vkCheckout.h"
#include "io/vkIORegistry.h"
#include "library/vkLibInit.h"
#include "model/vkUser.h"
#include "shell/vkRegistrations.h"

#include "vkFileLocker.h"
#include "vkTwoInstances.h"
#include "../../support/vkTestProcess.h"
#include "../../support/vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dir.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A bound in whole seconds on a real program's step, for the program itself
// to keep (a script's wait, a time limit), scaled as the test's own bounds.
int tProgramSeconds(int nSeconds) { return qtest::BoundMs(nSeconds * 1000) / 1000; }

// Builds a shell line for one program with a home of its own: HOME and the XDG state, config and
// data folders all lie under sHome, so the logs, settings and recovery files of two programs do
// not mix. sArgs goes in as it stands, so the caller quotes what needs it, and sHome must hold no
// single quote. Standard output and standard error both end up in stdout.txt, which each run
// starts anew.
std::string tProgramCommand(const std::string& sHome, const std::string& sArgs)
{
    // The wrapper is handed to bash as a script, so it needs no execute permission. timeout stands
    // in front of it and ends a program that hangs; its exit status is then not 0, which the
    // callers that compare the result of std::system with 0 notice.
    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    return "env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' XDG_CONFIG_HOME='" + sHome +
           "/config' XDG_DATA_HOME='" + sHome + "/data' timeout " + std::to_string(tProgramSeconds(150)) + " bash '" +
           sWithXvfb + "' '" +
           std::string(QUARN_BIN_DIR) + "/wqTerm' --nouserinteraction " + sArgs + " > '" + sHome +
           "/stdout.txt' 2>&1";
}

// The settings a program started with tProgramCommand reads.
void tWriteProgramSettings(const std::string& sHome, const std::string& sText)
{
    // The folder is made first because writing a file does not create its directory, and the
    // program that would make it has not run yet. It is the one tProgramCommand names as
    // XDG_CONFIG_HOME, so the settings have to be written before the program starts.
    std::filesystem::create_directories(sHome + "/config");
    qtest::WriteFile(sHome + "/config/wqTerm.conf", sText);
}

// Reads the whole log anew at each call. A log that does not exist yet gives an empty string, as
// the unopened stream yields nothing, so a caller may start to look before the program has created
// the file.
std::string tProgramLog(const std::string& sHome)
{
    // The path follows from XDG_STATE_HOME, which the tests set to the state folder below the
    // program's home.
    std::ifstream in(sHome + "/state/wqTerm/wqTerm.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits until the program's log holds the text; false after nSeconds (a
// bound scaled by BoundMs).
bool tWaitForLog(const std::string& sHome, const std::string& sText, int nSeconds)
{
    // The deadline is on the steady clock, so a change of the system time neither shortens nor
    // lengthens the wait.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(nSeconds * 1000));
    while (std::chrono::steady_clock::now() < tEnd)
    {
        // The search covers the whole log, so a text logged by an earlier step is found at once.
        // Markers that are waited for therefore have to be new, such as the numbered DRIVEN DONE
        // lines. Number 1 is also contained in number 10, but that one is logged later, so the
        // wait for 1 is not misled.
        if (tProgramLog(sHome).find(sText) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

// The script's opening: the document the command line opened, and the
// entry of a headword.
std::string tScriptHead()
{
    // doc, find and modify are globals on purpose: the command files that tDrivenScript runs with
    // dofile are chunks of their own and could not see locals of this one. find compares the whole
    // headword, returns the first match over all sections and gives nil when there is none, so
    // after a rename an entry has to be looked up by its new headword.
    return R"LUA(
doc = tApp():GetCurrentIO():GetDoc()
function find(name)
  for s = 0, doc:GetNumSections() - 1 do
    local l = doc:GetSection(s)
    for i = 0, l:GetNumEntries() - 1 do
      local e = l:GetEntry(i)
      if e:GetLemmaSign() == name then return e end
    end
  end
end
-- The first request of an entry not loaded yet loads it and refuses the
-- edit; the second finds it checked out.
function modify(e)
  local ok = tRequestModify(e, true)
  if not ok then ok = tRequestModify(e, true) end
  return ok
end
)LUA";
}
}

// Ann's program runs twice to its end, Bob's once in the background. Her first run has ended
// before his starts, so her check-out row is stored by then and his refusal does not depend on
// timing. Her second run makes the change that his idle program has to fetch.
TEST(TwoPrograms, ACheckOutInOneIsRefusedInTheOtherAndASavedEditArrivesThroughTheIdlePoll)
{
    // NewTwoInstanceTarget fills sSource with a connection and a table prefix, parted by a bar,
    // and info with the log-on. Without a server the test is skipped, not failed.
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    if (!qpoll::NewTwoInstanceTarget(qtest::BACKEND_POSTGRESQL, sSource, info, &sWhy))
        GTEST_SKIP() << "PostgreSQL not available: " << sWhy;
    {
        // The document is stored inside a block, so that this connection is gone before the
        // programs start. s is declared after tb and so is destroyed first, while the document it
        // was given still exists.
        qtest::tcNoUserInteraction noUser;
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1);
    }
    // The log-on has to go into the connection part, before the bar. For example, X|p_ with user u
    // and password w becomes X;UID=u;PWD=w|p_: the second substr starts at the bar itself and so
    // carries the prefix along.
    const size_t nBar = sSource.find(L'|');
    const std::string sSource8 = qtest::Narrow(sSource.substr(0, nBar) + L";UID=" + info.sUser + L";PWD=" +
                                               info.sPassword + sSource.substr(nBar));
    // The document argument reads user:password?odbc|connection|prefix. The user here is one of
    // the termbase's own, apart from the database log-on inside the connection part.
    const std::string sDocA = "ann:" + qtest::Narrow(qtest::DbFixturePassword()) + "?odbc|" + sSource8;
    const std::string sDocB = "bob:pw2?odbc|" + sSource8;
    const std::string sHomeA = qtest::MakeTempDir("two-a");
    const std::string sHomeB = qtest::MakeTempDir("two-b");

    // Ann checks the bank out and leaves; the row stays until her next save.
    qtest::WriteFile(sHomeA + "/a1.lua", tScriptHead() + "tLuaLog('A CHECKOUT bank ' .. tostring(modify(find('bank'))))\n");
    // std::system returns when the program has ended, so the log is complete when it is read. The
    // 0 tells only that the run ended normally; whether the check-out succeeded stands in the log
    // line.
    ASSERT_EQ(std::system(tProgramCommand(sHomeA, "--runluascript '" + sHomeA + "/a1.lua' --autoexit '" + sDocA + "'").c_str()), 0);
    EXPECT_NE(tProgramLog(sHomeA).find("A CHECKOUT bank true"), std::string::npos) << tProgramLog(sHomeA);

    // Bob keeps running after his script.
    qtest::WriteFile(sHomeB + "/b.lua", tScriptHead() +
                                            "tLuaLog('B CHECKOUT bank ' .. tostring(modify(find('bank'))))\n"
                                            "tLuaLog('B WAITING')\n");
    // std::system gives back no more than an exit status, so the id of the background process
    // travels through this file.
    const std::string sPidFile = sHomeB + "/pid";
    // The subshell goes to the background, so the call returns at once and the program runs on.
    // The 0 compared here is the status of the echo and says nothing about the program, whose
    // start is confirmed by its log line further down.
    ASSERT_EQ(std::system(("(" + tProgramCommand(sHomeB, "--runluascript '" + sHomeB + "/b.lua' '" + sDocB + "'") + ") & echo $! > '" +
                           sPidFile + "'")
                              .c_str()),
              0);
    int nPid = 0;
    {
        // If the file is missing or empty, nPid stays 0 and the next assertion stops the test,
        // before a signal could be sent to process 0, which would mean the test's own process
        // group.
        std::ifstream in(sPidFile);
        in >> nPid;
    }
    ASSERT_GT(nPid, 0);
    // A destructor does the stopping, so the program also ends when a failed assertion leaves the
    // test early. ProcessRunsWith is asked first, with the id and the home, so that a process that
    // took over the id later is not signalled.
    struct tsStop
    {
        int nPid;
        std::string sHome;
        ~tsStop()
        {
            // The subshell started the program's time limit; its group ends.
            if (qtest::ProcessRunsWith(nPid, sHome))
                kill(nPid, SIGTERM);
        }
    } stop{nPid, sHomeB};
    // The script logs its check-out before it logs B WAITING, so once the wait succeeds the
    // check-out line is in the log and can be looked up without another wait.
    ASSERT_TRUE(tWaitForLog(sHomeB, "B WAITING", 60)) << tProgramLog(sHomeB);
    EXPECT_NE(tProgramLog(sHomeB).find("B CHECKOUT bank false"), std::string::npos)
        << "the check-out of the other program refuses the edit";

    // Ann renames the apple and saves.
    qtest::WriteFile(sHomeA + "/a2.lua", tScriptHead() +
                                             "local e = find('apple')\n"
                                             "tLuaLog('A2 CHECKOUT apple ' .. tostring(modify(e)))\n"
                                             "e:SetLemmaSign('apple2')\n"
                                             "e:SetChanged(true, false)\n"
                                             "tLuaLog('A2 SAVED ' .. tostring(tFrameWindow():Save()))\n");
    ASSERT_EQ(std::system(tProgramCommand(sHomeA, "--runluascript '" + sHomeA + "/a2.lua' --autoexit '" + sDocA + "'").c_str()), 0);
    // Both of Ann's runs use the same home, so the markers of this one start with A2 to tell them
    // from those of the first run.
    const std::string sLogA = tProgramLog(sHomeA);
    EXPECT_NE(sLogA.find("A2 CHECKOUT apple true"), std::string::npos) << sLogA;
    EXPECT_NE(sLogA.find("A2 SAVED true"), std::string::npos) << sLogA;

    // Bob's program, idle for 30 seconds, polls and takes the new headword.
    EXPECT_TRUE(tWaitForLog(sHomeB, "] [apple2]", 90)) << tProgramLog(sHomeB);
    // The headword alone shows that the change arrived; this line shows that the background check
    // ran in Bob's program, which is the way the change is meant to come.
    EXPECT_NE(tProgramLog(sHomeB).find("Background CheckDocUptodate()"), std::string::npos);
}

// SIGTERM ends a running program as a close does: its check-out is released
// and its user logged off, and nothing unsaved is written.
TEST(TwoPrograms, SigtermReleasesTheCheckOutsAndLogsTheUserOff)
{
    // The SQLite target needs no server, so a failure to make it fails the test instead of
    // skipping it.
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    {
        qtest::tcNoUserInteraction noUser;
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1);
    }
    const std::string sHome = qtest::MakeTempDir("sigterm");
    // The script leaves a changed headword behind without saving it. The name 'bank unsaved'
    // occurs nowhere else, so a single row with it would prove that the close wrote the edit.
    qtest::WriteFile(sHome + "/b.lua", tScriptHead() +
                                           "local e = find('bank')\n"
                                           "tLuaLog('B CHECKOUT bank ' .. tostring(modify(e)))\n"
                                           "e:SetLemmaSign('bank unsaved')\n"
                                           "e:SetChanged(true, false)\n"
                                           "tLuaLog('B WAITING')\n");
    pid_t nPid;
    {
        // The child inherits the environment of the test process, so the variables are set there
        // for the time of the start; the guards end with the block. The program is spawned
        // directly, not through tProgramCommand, because SIGTERM has to reach the program itself
        // and waitpid works only on a child of this process.
        qtest::tcEnvGuard home("HOME", sHome.c_str());
        qtest::tcEnvGuard state("XDG_STATE_HOME", (sHome + "/state").c_str());
        qtest::tcEnvGuard config("XDG_CONFIG_HOME", (sHome + "/config").c_str());
        qtest::tcEnvGuard data("XDG_DATA_HOME", (sHome + "/data").c_str());
        nPid = qtest::SpawnProgram({std::string(QUARN_BIN_DIR) + "/wqTerm", "--nouserinteraction", "--runluascript",
                                    sHome + "/b.lua", "bob:pw2?odbc|" + qtest::Narrow(sSource)},
                                   "", nullptr);
    }
    ASSERT_GT(nPid, 0);
    int nStatus = 0;
    // If the program does not get this far it is killed and waited for before FAIL returns, so
    // that no process is left behind. There is no destructor in this test that would do it.
    if (!tWaitForLog(sHome, "B WAITING", 90))
    {
        kill(nPid, SIGKILL);
        waitpid(nPid, &nStatus, 0);
        FAIL() << tProgramLog(sHome);
    }
    EXPECT_NE(tProgramLog(sHome).find("B CHECKOUT bank true"), std::string::npos) << tProgramLog(sHome);

    // The database as another program sees it, read without a write that
    // the running program's connection could hold up.
    const std::string sConn = qtest::Narrow(info.sConnectionString);
    // 9 is the length of "Database=". In "Database=/t/a.db;X=1" the path starts at 9, the
    // semicolon stands at 16, and substr takes 7 characters, "/t/a.db". With no semicolon after
    // it, find returns npos and substr takes the rest of the string.
    const size_t nFile = sConn.find("Database=") + 9;
    const std::string sFile = sConn.substr(nFile, sConn.find(';', nFile) - nFile);
    const std::string sPrefix = qtest::Narrow(sSource.substr(sSource.find(L'|') + 1));
    // Asks the file through the sqlite3 shell, opened read-only, and waits up to 10 s for a lock.
    // The trailing line breaks are cut off so that a count compares equal to "1" or "0". A query
    // that fails prints no count, so it passes for neither.
    auto fQuery = [&](const std::string& sSQL) {
        std::string sOut;
        qtest::RunProgram({"/usr/bin/sqlite3", "-readonly", "-cmd", ".timeout 10000", sFile, sSQL}, "", &sOut);
        while (!sOut.empty() && sOut.back() == '\n')
            sOut.pop_back();
        return sOut;
    };
    // Both queries run before the signal and again after it. The zeros at the end mean a release
    // and a log-off only because ones were read here first.
    const std::string sCheckouts = "SELECT count(*) FROM " + sPrefix + "checkouts";
    const std::string sBobOn = "SELECT loggedin FROM " + sPrefix + "users WHERE name = 'bob'";
    EXPECT_EQ(fQuery(sCheckouts), "1") << "bob holds the bank";
    EXPECT_EQ(fQuery(sBobOn), "1");

    kill(nPid, SIGTERM);
    // waitpid with WNOHANG gives 0 while the program runs, so the loop ends when the program does
    // or when the bound is over. nDone keeps which of the two it was, and nStatus is filled only
    // in the first case.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
    pid_t nDone = 0;
    while ((nDone = waitpid(nPid, &nStatus, WNOHANG)) == 0 && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (nDone == 0)
    {
        kill(nPid, SIGKILL);
        waitpid(nPid, &nStatus, 0);
        FAIL() << "the program did not end on SIGTERM: " << tProgramLog(sHome);
    }
    // WIFEXITED is false for a process that the signal ended by its default action. It is true
    // when the program caught SIGTERM and left by an exit of its own, which is the case wanted
    // here.
    EXPECT_TRUE(WIFEXITED(nStatus)) << "ended by the signal itself";
    const std::string sLog = tProgramLog(sHome);
    // 15 is the number of SIGTERM on Linux.
    EXPECT_NE(sLog.find("Signal 15: closing"), std::string::npos) << sLog;
    EXPECT_EQ(fQuery(sCheckouts), "0") << "the check-out was released";
    EXPECT_EQ(fQuery(sBobOn), "0") << "bob was logged off";
    EXPECT_EQ(fQuery("SELECT count(*) FROM " + sPrefix + "entries WHERE name = 'bank unsaved'"), "0")
        << "nothing unsaved was written";
    // Together with the query before it this rules out both wrong ends: a row renamed to the
    // unsaved headword, and a row that is gone.
    EXPECT_EQ(fQuery("SELECT count(*) FROM " + sPrefix + "entries WHERE name = 'bank'"), "1");
}

// Ann's real program holds the bank and the apple and is killed. Bob's
// program, which saw the bank held while Ann's ran, is offered the take-over
// once her program is gone and gets it; Ann's next start is told that her
// session ended abnormally and still holds the apple.
TEST(TwoPrograms, AKilledHoldersCheckOutIsTakenOverAndItsNextStartIsTold)
{
    // The order carries this test: Bob has to see the bank held while Ann's program runs, then the
    // program is killed, and only then may the take-over be offered. Ann's second start comes
    // last, because what it reports depends on Bob having taken the bank already.
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    if (!qpoll::NewTwoInstanceTarget(qtest::BACKEND_POSTGRESQL, sSource, info, &sWhy))
        GTEST_SKIP() << "PostgreSQL not available: " << sWhy;
    {
        qtest::tcNoUserInteraction noUser;
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1);
    }
    const size_t nBar = sSource.find(L'|');
    const std::string sSource8 = qtest::Narrow(sSource.substr(0, nBar) + L";UID=" + info.sUser + L";PWD=" +
                                               info.sPassword + sSource.substr(nBar));
    const std::string sDocA = "ann:" + qtest::Narrow(qtest::DbFixturePassword()) + "?odbc|" + sSource8;
    const std::string sHome = qtest::MakeTempDir("killed-a");
    // Both starts of Ann's program use this one home, so the second finds the recovery files and
    // session traces of the first. The result is a direct child, which can be killed and waited
    // for by its id.
    auto fSpawn = [&](const std::string& sScript, bool bAutoExit) {
        qtest::tcEnvGuard home("HOME", sHome.c_str());
        qtest::tcEnvGuard state("XDG_STATE_HOME", (sHome + "/state").c_str());
        qtest::tcEnvGuard config("XDG_CONFIG_HOME", (sHome + "/config").c_str());
        qtest::tcEnvGuard data("XDG_DATA_HOME", (sHome + "/data").c_str());
        std::vector<std::string> aArgs = {std::string(QUARN_BIN_DIR) + "/wqTerm", "--nouserinteraction",
                                          "--runluascript", sScript};
        if (bAutoExit)
            aArgs.push_back("--autoexit");
        aArgs.push_back(sDocA);
        return qtest::SpawnProgram(aArgs, "", nullptr);
    };
    // Ann changes both entries but saves neither, so both have unsaved edits when she is killed. A
    // HOLDING is logged last and stands for all the steps before it.
    qtest::WriteFile(sHome + "/a1.lua", tScriptHead() +
                                            "local e = find('bank')\n"
                                            "tLuaLog('A CHECKOUT bank ' .. tostring(modify(e)))\n"
                                            "tLuaLog('A CHECKOUT apple ' .. tostring(modify(find('apple'))))\n"
                                            "e:SetLemmaSign('bank of ann')\n"
                                            "e:SetChanged(true, false)\n"
                                            "local a = find('apple')\n"
                                            "a:SetLemmaSign('apple of ann')\n"
                                            "a:SetChanged(true, false)\n"
                                            "tLuaLog('A HOLDING')\n");
    // Without --autoexit the program stays open after its script, so there is a running holder to
    // ask about and then to kill.
    const pid_t nPid = fSpawn(sHome + "/a1.lua", false);
    ASSERT_GT(nPid, 0);
    int nStatus = 0;
    // Cleans up when an assertion fails before the kill in the middle of the test. kill also
    // returns 0 for a child that has ended but was not waited for, so that one is reaped too;
    // after the waitpid further down the id is gone and kill fails, which skips the second wait.
    struct tsReap
    {
        pid_t nPid;
        int* pStatus;
        ~tsReap()
        {
            if (kill(nPid, SIGKILL) == 0)
                waitpid(nPid, pStatus, 0);
        }
    } reap{nPid, &nStatus};
    ASSERT_TRUE(tWaitForLog(sHome, "A HOLDING", 90)) << tProgramLog(sHome);
    const std::string sLog1 = tProgramLog(sHome);
    // These two stop the test, because the counts expected at the end (2 copies kept, 1 entry
    // restored, 2 check-out rows) make sense only when both entries were held.
    ASSERT_NE(sLog1.find("A CHECKOUT bank true"), std::string::npos) << sLog1;
    ASSERT_NE(sLog1.find("A CHECKOUT apple true"), std::string::npos) << sLog1;
    // The unsaved edits reach their recovery files within a few seconds,
    // well before the heartbeat's interval.
    const std::string sRecovery = sHome + "/data/wqTerm/Recovery";
    // Counts the recovery copies, subfolders included. The folder may not exist yet, so that is
    // checked before wxDir is asked to walk through it.
    auto fCopies = [&] {
        wxArrayString aFiles;
        if (wxDirExists(wxString::FromUTF8(sRecovery)))
            wxDir::GetAllFiles(wxString::FromUTF8(sRecovery), &aFiles, L"entry_*.xml");
        return aFiles.size();
    };
    // This wait asserts nothing itself. If fewer than two copies appear in time, the test goes on
    // and fails later, where Ann's second log must speak of unsaved changes to 2 entries.
    const auto tCopies = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(10000));
    while (fCopies() < 2 && std::chrono::steady_clock::now() < tCopies)
        wxMilliSleep(100);

    // Bob's program: the bank is held by a program that runs.
    qtest::tcTestDocument docB;
    // Bob's side is not a program of its own here: it runs inside the test process, so that its
    // check-out status and its prompts can be examined directly.
    qpoll::tcClockedODBC b;
    {
        qtest::tcNoUserInteraction noUser;
        ASSERT_TRUE(qsave::OpenAll(b, docB.doc, sSource, L"bob", L"pw2", &sWhy)) << sWhy;
    }
    // Ends the transaction that a question to the database leaves open, unless a table on this
    // connection still reports one. It is called after each step, so Bob's connection does not sit
    // in an old read while the other side works.
    auto fQuiet = [&] {
        if (tDbTableOpenTransactions(b.m_pDb).empty())
            b.m_pDb->CommitTrans();
    };
    // The odbc type may have been registered by an earlier test in the same process, so the
    // registry is asked first and filled only when the tag is unknown.
    _tGUID type;
    ASSERT_TRUE(g_pIORegistry);
    if (!g_pIORegistry->GetIOTypeFromTag(L"odbc", type))
        tRegisterIOTypes();
    ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"odbc", type));
    b.SetDatasourceType(type);
    // Every question looks again.
    b.m_nSilenceCacheMs = -1;
    tcEntry* pBank = qpoll::tsTwoInstances::Find(docB.doc, L"bank");
    ASSERT_TRUE(pBank);
    tcCheckout held;
    // The same question is put before and after the kill. The stored row does not change, so both
    // answers say checked out; what differs is m_bHolderSilent, which tells whether the holder's
    // program still runs.
    b.GetCheckoutStatus(pBank, held, false);
    fQuiet();
    EXPECT_EQ(held.m_nStatus, CHECKOUT_CHECKEDOUT);
    EXPECT_FALSE(held.m_bHolderSilent) << "Ann's program runs";

    kill(nPid, SIGKILL);
    // A killed child stays in the process table until its parent has waited for it. Without this
    // wait the id could still look like a process that exists when the next question is asked.
    waitpid(nPid, &nStatus, 0);
    tcCheckout gone;
    b.GetCheckoutStatus(pBank, gone, false);
    fQuiet();
    EXPECT_EQ(gone.m_nStatus, CHECKOUT_CHECKEDOUT);
    EXPECT_TRUE(gone.m_bHolderSilent) << "Ann's program is gone";
    // What Bob reads names her program as ended, not only her name: the
    // plain request that nobody asked about first is refused saying so.
    const std::wstring sEnded = L"ann's program on this machine (process " + std::to_wstring(nPid) +
                                L") has ended without giving the entry back; the check-out can be taken over now.";
    // The full text is compared, process number included, because the refused request and the
    // prompt below have to carry the same sentence.
    EXPECT_EQ(gone.m_sWhy, sEnded);
    {
        tcCheckout refused;
        teChangedStatus eRefused = CHANGEDSTATUS_NONE;
        // A plain request does not take the entry over, even though the holder is known to be
        // gone. The take-over needs the question that the controller asks further down.
        EXPECT_FALSE(b.RequestCheckout(pBank, refused, eRefused));
        fQuiet();
        EXPECT_EQ(refused.m_nStatus, CHECKOUT_CHECKEDOUT);
        EXPECT_EQ(refused.m_sWhy, sEnded);
    }
    tcCheckoutControllerIO controller(&docB.doc, &b);
    {
        // The recorder answers each prompt with yes and keeps its text. The first request asks and
        // its result is left open, since a first request may load the entry and refuse the edit;
        // the second has to succeed.
        qpoll::tcPollPromptRecorder prompts(wxYES);
        controller.RequestModify(pBank, false, nullptr, nullptr);
        fQuiet();
        // Counted before the second request, so the 1 means that the first one asked exactly once.
        EXPECT_EQ(prompts.Count(L"That entry is checked out to ann. " + sEnded), 1);
        EXPECT_TRUE(controller.RequestModify(pBank, false, nullptr, nullptr));
        fQuiet();
    }
    EXPECT_EQ(b.GetNumCheckouts(), 1);

    // Ann starts again.
    const std::string sHome1 = sHome + "/state/wqTerm/wqTerm.log";
    // The first log is moved aside, so what is read after the second start was written by that
    // start alone.
    std::rename(sHome1.c_str(), (sHome1 + ".first").c_str());
    qtest::WriteFile(sHome + "/a2.lua", "tLuaLog('A2 OPEN')\n");
    // Started with --autoexit, so the unbounded waitpid below returns when the script and the
    // closing are done. The script does without tScriptHead because it uses neither doc nor find.
    const pid_t nPid2 = fSpawn(sHome + "/a2.lua", true);
    ASSERT_GT(nPid2, 0);
    int nStatus2 = 0;
    waitpid(nPid2, &nStatus2, 0);
    const std::string sLog2 = tProgramLog(sHome);
    EXPECT_NE(sLog2.find("A2 OPEN"), std::string::npos) << sLog2;
    EXPECT_NE(sLog2.find("did not end normally"), std::string::npos) << sLog2;
    // The numbers follow from the steps above. Ann held the bank and the apple, and Bob took the
    // bank, so 1 entry is still checked out to her. Copies of both edits exist, so 2 were kept,
    // but only the apple is still hers, so 1 is restored.
    EXPECT_NE(sLog2.find("It held 1 entry checked out: \"apple\"."), std::string::npos) << sLog2;
    EXPECT_NE(sLog2.find("Keep these entries checked out to you?"), std::string::npos) << sLog2;
    EXPECT_NE(sLog2.find("Its unsaved changes to 2 entries were kept"), std::string::npos) << sLog2;
    EXPECT_NE(sLog2.find("The unsaved changes of your previous session to 1 entry were restored"), std::string::npos)
        << sLog2;

    // The rows: the bank is Bob's, the apple still Ann's, and no program of
    // Ann's runs.
    std::map<int, int> mapRows;
    ASSERT_TRUE(b.m_pCheckoutsTable->StartRead(L"", L""));
    // Column 0 is the entry and column 1 the user who holds it, as the comparison below uses them.
    while (b.m_pCheckoutsTable->SelectNext())
        mapRows[b.m_pCheckoutsTable->GetInt(0)] = b.m_pCheckoutsTable->GetInt(1);
    b.m_pCheckoutsTable->ClearBulkQueryBuffers(true);
    fQuiet();
    tcUser* pBob = docB.doc.GetCurrentUser();
    ASSERT_TRUE(pBob);
    // Indexing the map adds a missing key with the value 0. A bank without a row would therefore
    // show here as a wrong holder, while the size checked next would count the added key as well.
    EXPECT_EQ(mapRows[static_cast<int>(pBank->GetID())], static_cast<int>(pBob->m_nID));
    EXPECT_EQ(mapRows.size(), 2u);
    ASSERT_TRUE(b.m_pDb->ExecSql(L"SELECT COUNT(*) FROM " + sSource.substr(nBar + 1) + L"sessions WHERE state = ?",
                                 {qtest::tsDbValue(1).m}));
    ASSERT_TRUE(b.m_pDb->GetNext());
    // Starts at -1 so that a read that yields nothing cannot pass for the expected 1.
    int32_t nRunning = -1;
    b.m_pDb->GetDataInt(1, nRunning);
    fQuiet();
    EXPECT_EQ(nRunning, 1) << "Bob's alone";
    b.DetachDoc();
}

namespace
{
// A running program that the test drives: its script runs the files
// cmd1.lua, cmd2.lua ... the test writes into its home, and turns the event
// loop (idle time included) between them.
std::string tDrivenScript(const std::string& sHome)
{
    // sHome is put between single quotes in Lua, so it must hold none. rows sets a bar around each
    // value, so a search for '|apple|' does not match a row 'apple2'. Command n runs once
    // cmd<n>.lua exists, and its DONE line follows when dofile has returned; an error in a command
    // ends the script instead, and the DONE line stays out. The loop ends when a command sets the
    // global finished. waitrows makes 5 turns of 200 ms for each second.
    return tScriptHead() + "dir = '" + sHome + "'\n" + R"LUA(
function rows(s)
  local w = tFrameWindow():GetLanguageWindow(doc:GetSection(s))
  local t = {}
  for i = 0, w:GetNumLemmaListEntries() - 1 do t[#t + 1] = w:GetEntryVal(i) end
  return '|' .. table.concat(t, '|') .. '|'
end
-- Turns the event loop until the section's list satisfies f, at most n s.
function waitrows(s, f, n)
  for i = 1, n * 5 do
    if f(rows(s)) then break end
    tFakeIdleProcessMessageLoop(200)
  end
  return rows(s)
end
function exists(f)
  local h = io.open(f)
  if h then h:close() end
  return h ~= nil
end
function touch(f)
  local h = io.open(f, 'w')
  h:close()
end
tLuaLog('DRIVEN READY')
local n = 1
while not finished do
  local f = dir .. '/cmd' .. n .. '.lua'
  if exists(f) then
    dofile(f)
    tLuaLog('DRIVEN DONE ' .. n)
    n = n + 1
  else
    tFakeIdleProcessMessageLoop(200)
  end
end
)LUA";
}
}

// Two real programs on one SQLite file: the check-out of one refuses the
// other's edit and names its holder, neither stalls the other, what one
// saves (a change, a deletion) reaches the other's entry list through its
// idle poll, saves at the same moment both land, and a write that waits
// for the file past the busy timeout names the program that holds it.
TEST(TwoPrograms, TwoProgramsShareOneSQLiteFile)
{
    // Bob's program runs through the whole test and gets its steps as command files, while Ann's
    // side is a new program for each step. The steps build on each other: headwords changed in one
    // are used to find the entries in the next.
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    {
        qtest::tcNoUserInteraction noUser;
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1);
    }
    const std::string sConn = qtest::Narrow(info.sConnectionString);
    const size_t nFile = sConn.find("Database=") + 9;
    const std::string sFile = sConn.substr(nFile, sConn.find(';', nFile) - nFile);
    const std::string sPrefix = qtest::Narrow(sSource.substr(sSource.find(L'|') + 1));
    auto fQuery = [&](const std::string& sSQL) {
        std::string sOut;
        qtest::RunProgram({"/usr/bin/sqlite3", "-readonly", "-cmd", ".timeout 10000", sFile, sSQL}, "", &sOut);
        while (!sOut.empty() && sOut.back() == '\n')
            sOut.pop_back();
        return sOut;
    };
    const std::string sDocA = "ann:" + qtest::Narrow(qtest::DbFixturePassword()) + "?odbc|" + qtest::Narrow(sSource);
    const std::string sDocB = "bob:pw2?odbc|" + qtest::Narrow(sSource);
    const std::string sHomeA = qtest::MakeTempDir("sqlite-a");
    const std::string sHomeB = qtest::MakeTempDir("sqlite-b");
    // The home is a parameter here because two users' programs are started; Ann's and Bob's must
    // not share logs or settings.
    auto fSpawn = [&](const std::string& sHome, const std::string& sScript, bool bAutoExit, const std::string& sDoc) {
        qtest::tcEnvGuard home("HOME", sHome.c_str());
        qtest::tcEnvGuard state("XDG_STATE_HOME", (sHome + "/state").c_str());
        qtest::tcEnvGuard config("XDG_CONFIG_HOME", (sHome + "/config").c_str());
        qtest::tcEnvGuard data("XDG_DATA_HOME", (sHome + "/data").c_str());
        std::vector<std::string> aArgs = {std::string(QUARN_BIN_DIR) + "/wqTerm", "--nouserinteraction",
                                          "--runluascript", sScript};
        if (bAutoExit)
            aArgs.push_back("--autoexit");
        aArgs.push_back(sDoc);
        return qtest::SpawnProgram(aArgs, "", nullptr);
    };
    // A program of Ann's that runs one script and ends; its time in ms.
    auto fRunA = [&](const std::string& sName, const std::string& sBody) {
        // Each step has a script name of its own. The exit status is not passed on, so what the
        // program achieved has to be read from its log, and the returned time covers start,
        // opening, script and closing.
        const std::string sScript = sHomeA + "/" + sName + ".lua";
        qtest::WriteFile(sScript, tScriptHead() + sBody);
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t nPid = fSpawn(sHomeA, sScript, true, sDocA);
        int nStatus = 0;
        // The check matters because waitpid with -1 would wait for any child, and Bob's program is
        // one that keeps running.
        if (nPid > 0)
            waitpid(nPid, &nStatus, 0);
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    };

    // Bob's program runs throughout.
    qtest::WriteFile(sHomeB + "/b.lua", tDrivenScript(sHomeB));
    const pid_t nPidB = fSpawn(sHomeB, sHomeB + "/b.lua", false, sDocB);
    ASSERT_GT(nPidB, 0);
    // Takes effect when the test is left early or Bob's program outlives the wait at the end.
    // After a normal end the id has been waited for, kill fails and nothing more is done.
    struct tsReap
    {
        pid_t nPid;
        ~tsReap()
        {
            if (kill(nPid, SIGKILL) == 0)
                waitpid(nPid, nullptr, 0);
        }
    } reap{nPidB};
    ASSERT_TRUE(tWaitForLog(sHomeB, "DRIVEN READY", 90)) << tProgramLog(sHomeB);
    // Counts in step with n in the driven script: the first command is cmd1.lua, and its end is
    // logged as DRIVEN DONE 1. Skipping a number would leave the program waiting for a file that
    // does not come.
    int nCommand = 0;
    // Gives Bob's program its next command.
    auto fPostB = [&](const std::string& sBody) {
        ++nCommand;
        const std::string sName = sHomeB + "/cmd" + std::to_string(nCommand) + ".lua";
        // The command is written under another name and then renamed. The program looks for the
        // file five times a second, and a rename within one folder shows it either the whole
        // command or none.
        qtest::WriteFile(sName + ".tmp", sBody);
        std::rename((sName + ".tmp").c_str(), sName.c_str());
    };
    // The same, waiting until it is done.
    auto fRunB = [&](const std::string& sBody, int nSeconds) {
        // fPostB raises the counter first, so the number in the awaited text is that of the
        // command just given.
        fPostB(sBody);
        return tWaitForLog(sHomeB, "DRIVEN DONE " + std::to_string(nCommand), nSeconds);
    };
    ASSERT_TRUE(fRunB("tLuaLog('B CHECKOUT bank ' .. tostring(modify(find('bank'))))\n", 60)) << tProgramLog(sHomeB);
    ASSERT_NE(tProgramLog(sHomeB).find("B CHECKOUT bank true"), std::string::npos) << tProgramLog(sHomeB);

    // Ann's program is refused the bank, and opens and saves beside Bob's
    // without waiting for it.
    const long long nMs1 = fRunA("a1", "tLuaLog('A CHECKOUT bank ' .. tostring(modify(find('bank'))))\n"
                                       "local e = find('apple')\n"
                                       "tLuaLog('A CHECKOUT apple ' .. tostring(modify(e)))\n"
                                       "e:SetLemmaSign('apple2')\n"
                                       "e:SetChanged(true, false)\n"
                                       "tLuaLog('A SAVED ' .. tostring(tFrameWindow():Save()))\n");
    std::string sLogA = tProgramLog(sHomeA);
    EXPECT_NE(sLogA.find("A CHECKOUT bank false"), std::string::npos) << sLogA;
    EXPECT_NE(sLogA.find("A CHECKOUT apple true"), std::string::npos) << sLogA;
    EXPECT_NE(sLogA.find("A SAVED true"), std::string::npos) << sLogA;
    // The bound covers the whole run, from the start of the program to its end, not the save
    // alone. A run that sat through lock waits would go beyond it.
    EXPECT_LT(nMs1, qtest::BoundMs(30000)) << "Ann's program waited for Bob's";
    EXPECT_EQ(sLogA.find("The changes could not be committed"), std::string::npos) << sLogA;
    EXPECT_EQ(fQuery("SELECT count(*) FROM " + sPrefix + "entries WHERE name = 'apple2'"), "1");

    // The refusal, as a user sees it, names Bob.
    {
        // The test process logs on as Ann itself, because the recorder below catches the prompts
        // of this process and not those of a spawned program.
        qtest::tcTestDocument docA;
        qpoll::tcClockedODBC a;
        {
            qtest::tcNoUserInteraction noUser;
            ASSERT_TRUE(qsave::OpenAll(a, docA.doc, sSource, L"ann", qtest::DbFixturePassword(), &sWhy))
                << sWhy;
        }
        _tGUID type;
        if (!g_pIORegistry->GetIOTypeFromTag(L"odbc", type))
            tRegisterIOTypes();
        ASSERT_TRUE(g_pIORegistry->GetIOTypeFromTag(L"odbc", type));
        a.SetDatasourceType(type);
        tcEntry* pBank = qpoll::tsTwoInstances::Find(docA.doc, L"bank");
        ASSERT_TRUE(pBank);
        tcCheckoutControllerIO controller(&docA.doc, &a);
        {
            qpoll::tcPollPromptRecorder prompts(wxYES);
            EXPECT_FALSE(controller.RequestModify(pBank, false, nullptr, nullptr));
            // The refusal names the holder, and the question whether to check the entry out must
            // not follow. The recorder would answer that question with yes, so asking it could
            // lead to a check-out.
            EXPECT_EQ(prompts.Count(L"Sorry, that entry is checked out to another user. (bob)"), 1);
            EXPECT_EQ(prompts.Count(L"Would you like to check this entry out now?"), 0);
        }
        // Closes the reads of the steps above, so that the update that follows starts a
        // transaction of its own.
        if (tDbTableOpenTransactions(a.m_pDb).empty())
            a.m_pDb->CommitTrans();

        // While this program of Ann's holds the file's write lock, Bob's save
        // waits the busy timeout and names it.
        ASSERT_TRUE(a.m_pDb->ExecSql(L"UPDATE " + sSource.substr(sSource.find(L'|') + 1) +
                                     L"info SET document_modified = document_modified"));
        // One byte less than the array is offered and the array starts zeroed, so the name ends in
        // a zero even if gethostname cuts it off at 255 characters.
        char sHost[256] = {};
        gethostname(sHost, sizeof sHost - 1);
        const std::string sHeld = std::string("ann on ") + sHost;
        ASSERT_TRUE(fRunB("local e = find('bank')\n"
                          "e:SetLemmaSign('bank locked')\n"
                          "e:SetChanged(true, false)\n"
                          "tLuaLog('B LOCKED SAVE ' .. tostring(tFrameWindow():Save()))\n",
                          90))
            << tProgramLog(sHomeB);
        // Gives the file free again. The update had set a column to its own value and was not
        // committed: it served to hold the write lock while Bob's save ran into its busy timeout.
        // Bob's command has to be finished before this line, which fRunB sees to.
        a.m_pDb->RollbackTrans();
        const std::string sLogB = tProgramLog(sHomeB);
        EXPECT_NE(sLogB.find("B LOCKED SAVE false"), std::string::npos) << sLogB;
        // The holder is this test process, so the message has to name ann, this machine and the
        // test's own process id.
        EXPECT_NE(sLogB.find("the database file is locked by another program (" + sHeld + ", process " +
                             std::to_string(getpid()) + ")"),
                  std::string::npos)
            << sLogB;
        EXPECT_EQ(sLogB.find("The changes could not be committed"), std::string::npos) << sLogB;
        a.DetachDoc();
    }
    // The refused save left the file as it was. In Bob's own document the entry still bears the
    // headword 'bank locked', and the step before the last save looks it up by that name.
    EXPECT_EQ(fQuery("SELECT count(*) FROM " + sPrefix + "entries WHERE name = 'bank locked'"), "0");

    // Bob's list shows Ann's new headword without anybody touching it.
    ASSERT_TRUE(fRunB("tLuaLog('B LIST ' .. waitrows(0, function(r) return r:find('|apple2|', 1, true) end, " +
                          std::to_string(tProgramSeconds(60)) + "))\n",
                      90))
        << tProgramLog(sHomeB);
    {
        const std::string sLogB = tProgramLog(sHomeB);
        // Cuts one line out of the log, from the marker up to the line break, so that a headword
        // logged elsewhere does not count. The bars make the next two checks exact: '|apple|' is
        // not part of '|apple2|'.
        const size_t n = sLogB.find("B LIST ");
        ASSERT_NE(n, std::string::npos);
        const std::string sRows = sLogB.substr(n, sLogB.find('\n', n) - n);
        EXPECT_NE(sRows.find("|apple2|"), std::string::npos) << sRows;
        EXPECT_EQ(sRows.find("|apple|"), std::string::npos) << sRows;
    }

    // Ann deletes the German entry; Bob's German list drops it.
    fRunA("a2", "local e = find('Apfel')\n"
                "tLuaLog('A CHECKOUT Apfel ' .. tostring(modify(e)))\n"
                "local w = tFrameWindow():GetLanguageWindow(doc:GetSection(1))\n"
                "tLuaLog('A DELETED ' .. tostring(w:EntryDelete(e, true)))\n"
                "tLuaLog('A SAVED ' .. tostring(tFrameWindow():Save()))\n");
    sLogA = tProgramLog(sHomeA);
    EXPECT_NE(sLogA.find("A DELETED true"), std::string::npos) << sLogA;
    EXPECT_NE(sLogA.find("A SAVED true"), std::string::npos) << sLogA;
    // Section 1 is the German list, section 0 the English one. The script gives up after 60 s and
    // logs what it saw, while the test waits 90 s, so a list that does not change shows up in the
    // log line and not as a mere timeout.
    ASSERT_TRUE(fRunB("tLuaLog('B GERMAN ' .. waitrows(1, function(r) return not r:find('|Apfel|', 1, true) end, " +
                          std::to_string(tProgramSeconds(60)) + "))\n",
                      90))
        << tProgramLog(sHomeB);
    {
        const std::string sLogB = tProgramLog(sHomeB);
        const size_t n = sLogB.find("B GERMAN ");
        ASSERT_NE(n, std::string::npos);
        EXPECT_EQ(sLogB.substr(n, sLogB.find('\n', n) - n).find("|Apfel|"), std::string::npos) << sLogB;
        EXPECT_EQ(sLogB.find("entry to select no longer present"), std::string::npos) << sLogB;
    }

    // Both save at the same moment: Bob his bank, Ann her apple.
    ASSERT_TRUE(fRunB("local e = find('bank locked')\n"
                      "tLuaLog('B CHECKOUT bank again ' .. tostring(modify(e)))\n"
                      "e:SetLemmaSign('bank of bob')\n"
                      "e:SetChanged(true, false)\n"
                      "touch(dir .. '/b-ready')\n",
                      60))
        << tProgramLog(sHomeB);
    // The starting signal for both saves. Each program has its check-out and its changed headword
    // ready and turns its event loop in steps of 20 ms until this file appears, so the two saves
    // begin within a few milliseconds of each other.
    const std::string sGo = sHomeA + "/go";
    qtest::WriteFile(sHomeA + "/a3.lua", tScriptHead() + "local e = find('apple2')\n"
                                                         "tLuaLog('A CHECKOUT apple2 ' .. tostring(modify(e)))\n"
                                                         "e:SetLemmaSign('apple of ann')\n"
                                                         "e:SetChanged(true, false)\n"
                                                         "local h = io.open('" + sHomeA + "/a-ready', 'w') h:close()\n"
                                                         "while not io.open('" + sGo + "') do tFakeIdleProcessMessageLoop(20) end\n"
                                                         "tLuaLog('A SAVED3 ' .. tostring(tFrameWindow():Save()))\n");
    const pid_t nPidA = fSpawn(sHomeA, sHomeA + "/a3.lua", true, sDocA);
    ASSERT_GT(nPidA, 0);
    // Posted without waiting: the command ends only after the file go exists, and that is written
    // further down. Waiting here would last until the time limit.
    fPostB("while not exists('" + sGo + "') do tFakeIdleProcessMessageLoop(20) end\n"
           "tLuaLog('B SAVED3 ' .. tostring(tFrameWindow():Save()))\n");
    const auto tReady = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(90000));
    // Bob's preparation was awaited through fRunB already, so only Ann's a-ready is left to wait
    // for. The signal is written even when the time is over, so neither program stays in its loop.
    while (!std::ifstream(sHomeA + "/a-ready") && std::chrono::steady_clock::now() < tReady)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    qtest::WriteFile(sGo, "");
    int nStatusA = 0;
    waitpid(nPidA, &nStatusA, 0);
    EXPECT_TRUE(tWaitForLog(sHomeB, "DRIVEN DONE " + std::to_string(nCommand), 60)) << tProgramLog(sHomeB);
    sLogA = tProgramLog(sHomeA);
    const std::string sLogB = tProgramLog(sHomeB);
    EXPECT_NE(sLogA.find("A SAVED3 true"), std::string::npos) << sLogA;
    EXPECT_NE(sLogB.find("B SAVED3 true"), std::string::npos) << sLogB;
    // One query covers both saves: sorted by name, one name to a line. If either save had
    // overwritten or lost the other, a line would be missing.
    EXPECT_EQ(fQuery("SELECT name FROM " + sPrefix + "entries WHERE deleted = 0 AND name IN ('apple of ann', "
                     "'bank of bob') ORDER BY name"),
              "apple of ann\nbank of bob");
    EXPECT_EQ(fQuery("SELECT count(*) FROM " + sPrefix + "checkouts"), "0") << "both saves gave their entries back";

    // Ends the script's loop; the signal that follows asks the program itself to close. If it is
    // still there after the bound, the destructor of reap kills it.
    fPostB("finished = true\n");
    kill(nPidB, SIGTERM);
    int nStatusB = 0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
    while (waitpid(nPidB, &nStatusB, WNOHANG) == 0 && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

namespace
{
// Real programs on one SQLite file, each with a home of its own.
struct tsSQLitePrograms
{
    // Stores the sample document and fills the members that the other methods and the tests read:
    // the file, the table prefix and the document arguments of ann and bob. It has to succeed
    // before the SQLite tests start a program. pWhy must not be null, as a failed save writes to
    // it.
    bool Make(std::string* pWhy)
    {
        if (!qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, pWhy))
            return false;
        qtest::tcNoUserInteraction noUser;
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        if (s.SaveAs(sSource.c_str(), nullptr) != 1)
        {
            *pWhy = "SaveAs failed";
            return false;
        }
        const std::string sConn = qtest::Narrow(info.sConnectionString);
        const size_t nFile = sConn.find("Database=") + 9;
        sFile = sConn.substr(nFile, sConn.find(';', nFile) - nFile);
        sPrefix = qtest::Narrow(sSource.substr(sSource.find(L'|') + 1));
        sDocA = "ann:" + qtest::Narrow(qtest::DbFixturePassword()) + "?odbc|" + qtest::Narrow(sSource);
        sDocB = "bob:pw2?odbc|" + qtest::Narrow(sSource);
        return true;
    }
    // All programs get the signal before the first is waited for, so their closing times overlap
    // instead of adding up.
    ~tsSQLitePrograms()
    {
        // A close first, so that each logs off; then no waiting any longer.
        for (pid_t n : aPids)
            kill(n, SIGTERM);
        // Runs over a copy, because Wait takes an ended program out of aPids and would pull the
        // vector from under the loop. A program that outlives its 20 s is killed and reaped here.
        for (pid_t n : std::vector<pid_t>(aPids))
            if (!Wait(n, 20) && kill(n, SIGKILL) == 0)
                waitpid(n, nullptr, 0);
    }
    // Starts a program and notes its id for the destructor. With bKeepStderr it goes through sh:
    // the word after the -c text becomes $0, the file for standard error, and the rest becomes $@,
    // the program and its arguments. exec puts the program in the shell's place, so the returned
    // id is the program's own and can be signalled and waited for.
    pid_t Spawn(const std::string& sHome, const std::string& sScript, bool bAutoExit, const std::string& sDoc)
    {
        qtest::tcEnvGuard home("HOME", sHome.c_str());
        qtest::tcEnvGuard state("XDG_STATE_HOME", (sHome + "/state").c_str());
        qtest::tcEnvGuard config("XDG_CONFIG_HOME", (sHome + "/config").c_str());
        qtest::tcEnvGuard data("XDG_DATA_HOME", (sHome + "/data").c_str());
        std::vector<std::string> aArgs = {std::string(QUARN_BIN_DIR) + "/wqTerm", "--nouserinteraction",
                                          "--runluascript", sScript};
        // Its standard error into a file of its home when asked for.
        if (bKeepStderr)
            aArgs.insert(aArgs.begin(), {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", sHome + "/stderr.txt"});
        if (bAutoExit)
            aArgs.push_back("--autoexit");
        aArgs.push_back(sDoc);
        const pid_t n = qtest::SpawnProgram(aArgs, "", nullptr);
        if (n > 0)
            aPids.push_back(n);
        return n;
    }
    // A program that runs one script and ends; false if it outlives nSeconds
    // (scaled by BoundMs).
    bool RunOnce(const std::string& sHome, const std::string& sName, const std::string& sBody, const std::string& sDoc,
                 int nSeconds)
    {
        const std::string sScript = sHome + "/" + sName + ".lua";
        qtest::WriteFile(sScript, tScriptHead() + sBody);
        // A start that failed gives an id that Wait refuses, so it shows up as false as well. True
        // means that the program ended, not that its script did what it should; that has to be
        // read from the log.
        return Wait(Spawn(sHome, sScript, true, sDoc), nSeconds);
    }
    bool Wait(pid_t nPid, int nSeconds)
    {
        // waitpid takes 0 and negative ids for groups of children, so a failed start must not
        // reach it.
        if (nPid <= 0)
            return false;
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(nSeconds * 1000));
        while (std::chrono::steady_clock::now() < tEnd)
        {
            const pid_t nDone = waitpid(nPid, nullptr, WNOHANG);
            // A negative result means that there is no such child any more, which counts as ended.
            // Without that, a program already reaped would be waited for until the time is over.
            if (nDone == nPid || nDone < 0)
            {
                // An ended program leaves the list, because the system may give its id to another
                // process, which the destructor must not signal. After a timeout the id stays
                // listed and the destructor ends the program.
                aPids.erase(std::remove(aPids.begin(), aPids.end(), nPid), aPids.end());
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // A driven program: its script runs the commands Post writes.
    bool StartDriven(const std::string& sHome, const std::string& sDoc)
    {
        qtest::WriteFile(sHome + "/driven.lua", tDrivenScript(sHome));
        // DRIVEN READY is logged just before the script's command loop, with the document open and
        // the helper functions defined, so commands may be sent from then on.
        return Spawn(sHome, sHome + "/driven.lua", false, sDoc) > 0 && tWaitForLog(sHome, "DRIVEN READY", 90);
    }
    // Gives a driven program its next command; its number.
    int Send(const std::string& sHome, const std::string& sBody)
    {
        // A home seen for the first time starts at 0, so its first command is number 1, as the
        // driven script expects. The count is kept for each home, because each program numbers its
        // own commands.
        const int n = ++mapCommands[sHome];
        const std::string sName = sHome + "/cmd" + std::to_string(n) + ".lua";
        qtest::WriteFile(sName + ".tmp", sBody);
        std::rename((sName + ".tmp").c_str(), sName.c_str());
        return n;
    }
    // The same, waiting until it is done.
    bool Post(const std::string& sHome, const std::string& sBody, int nSeconds)
    {
        // Commands run in turn, so this also waits for any earlier one that was sent and is still
        // running.
        return tWaitForLog(sHome, "DRIVEN DONE " + std::to_string(Send(sHome, sBody)), nSeconds);
    }
    std::string Query(const std::string& sSQL) const
    {
        std::string sOut;
        qtest::RunProgram({"/usr/bin/sqlite3", "-readonly", "-cmd", ".timeout 10000", sFile, sSQL}, "", &sOut);
        while (!sOut.empty() && sOut.back() == '\n')
            sOut.pop_back();
        return sOut;
    }

    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sFile, sPrefix, sDocA, sDocB;
    // The programs started and not yet seen to have ended; Spawn adds to it, Wait removes, and the
    // destructor ends what is left.
    std::vector<pid_t> aPids;
    std::map<std::string, int> mapCommands;
    // Read at each Spawn, so it has to be set before the program is started and can be changed
    // between two starts.
    bool bKeepStderr = false;
};

// What a running program's English window shows of its selected entry,
// written to a file once the list satisfies `listed` and the selected entry
// is whole, or after n seconds (scaled by BoundMs): the list, the headword
// and number of senses at the first turn the list satisfied `listed`, the
// entry's id, senses and definitions, the HTML its preview is made of, and
// its text.
std::string tViewsCommand(const std::string& sFile, const std::string& sListed, int nSeconds)
{
    // sListed is a Lua condition on r, the text that rows returns. The loop makes 10 turns of 100
    // ms for each second and ends when the list fits and the entry has at least 3 children and a
    // first definition. The FIRST line is taken at the first turn on which the list fits, whole or
    // not, so it gives away an entry that was incomplete for a moment. After the time is over the
    // file is written all the same, with what there is.
    return R"LUA(
local w = tFrameWindow():GetLanguageWindow(doc:GetSection(0))
local function whole(e)
  return e and e:GetNumChildren() >= 3 and e:GetChild(0):GetAttributeSByName('Definition') ~= nil
end
local function listed(r) return )LUA" +
           sListed + R"LUA( end
local first
for i = 1, )LUA" + std::to_string(tProgramSeconds(nSeconds) * 10) +
           R"LUA( do
  local shown = listed(rows(0))
  local e = w:GetSelectedEntry()
  if shown and not first then
    first = 'FIRST ' .. (e and (tostring(e:GetLemmaSign()) .. ' ' .. e:GetNumChildren()) or 'none')
  end
  if shown and whole(e) then break end
  tFakeIdleProcessMessageLoop(100)
end
local e = w:GetSelectedEntry()
local h = io.open(')LUA" + sFile + R"LUA(', 'w')
h:write('LIST ' .. rows(0) .. '\n')
h:write(tostring(first) .. '\n')
if e then
  h:write('ID ' .. e:GetID() .. '\n')
  h:write('LEMMA ' .. tostring(e:GetLemmaSign()) .. '\n')
  h:write('SENSES ' .. e:GetNumChildren() .. '\n')
  for i = 0, e:GetNumChildren() - 1 do
    h:write('DEF ' .. tostring(e:GetChild(i):GetAttributeSByName('Definition')) .. '\n')
  end
  h:write('TEXT ' .. w:GetEntryAsText(e) .. '\n')
  h:write('HTML ' .. w:GetEntryHTML(e) .. '\n')
end
h:close()
)LUA";
}

std::string tReadAll(const std::string& sPath)
{
    // A file that was not written gives an empty string, so the searches in it fail and print it.
    std::ifstream in(sPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}

// A running program shows its selected entry, which another program renames
// and rewrites a sense of, whole once its idle poll brings the change, with
// no click; an entry the preview names, deleted elsewhere, leaves the
// preview.
TEST(TwoPrograms, ASelectedEntryChangedOrDeletedElsewhereIsShownWholeInTheRunningProgram)
{
    // Ann's program keeps running and is only asked for what it shows, while Bob's changes come
    // from programs that run once and end. No step in between touches Ann's window, so what
    // changes there has come through her idle poll.
    tsSQLitePrograms p;
    std::string sWhy;
    ASSERT_TRUE(p.Make(&sWhy)) << sWhy;
    const std::string sHomeA = qtest::MakeTempDir("views-a");
    const std::string sHomeB = qtest::MakeTempDir("views-b");
    ASSERT_TRUE(p.StartDriven(sHomeA, p.sDocA)) << tProgramLog(sHomeA);

    // Ann's program selects the apple and shows it whole.
    ASSERT_TRUE(p.Post(sHomeA,
                       "local w = tFrameWindow():GetLanguageWindow(doc:GetSection(0))\n"
                       "w:SetSelectedEntry(find('apple'):GetID(), true)\n" +
                           tViewsCommand(sHomeA + "/before.txt", "r:find('|apple|', 1, true)", 30),
                       60))
        << tProgramLog(sHomeA);
    const std::string sBefore = tReadAll(sHomeA + "/before.txt");
    // The state before the change is pinned down first: 3 senses, the old definition, and a
    // preview that names the bank. The later checks for a text that is gone would prove nothing if
    // it had not been there.
    ASSERT_NE(sBefore.find("SENSES 3\n"), std::string::npos) << sBefore;
    ASSERT_NE(sBefore.find("DEF a fruit\n"), std::string::npos) << sBefore;
    ASSERT_NE(sBefore.find("bank"), std::string::npos) << "the apple's preview names the bank: " << sBefore;
    const size_t nID = sBefore.find("ID ");
    // Holds the line without its break, such as 'ID 17'. It is searched for later with the break
    // added, so that 'ID 170' does not pass for the same entry.
    const std::string sID = sBefore.substr(nID, sBefore.find('\n', nID) - nID);

    // Bob's program renames the apple and rewrites its first sense.
    ASSERT_TRUE(p.RunOnce(sHomeB, "b1",
                          "local e = find('apple')\n"
                          "tLuaLog('B CHECKOUT apple ' .. tostring(modify(e)))\n"
                          "e:SetLemmaSign('pomme')\n"
                          "e:GetChild(0):SetAttributeSByID(" +
                              std::to_string(qsave::A_DEF) +
                              ", 'a pome fruit')\n"
                              "e:SetChanged(true, false)\n"
                              "tLuaLog('B SAVED ' .. tostring(tFrameWindow():Save()))\n",
                          p.sDocB, 90))
        << tProgramLog(sHomeB);
    ASSERT_NE(tProgramLog(sHomeB).find("B SAVED true"), std::string::npos) << tProgramLog(sHomeB);
    // Checked in the file before Ann's program is asked, so that a failed save on Bob's side is
    // not taken for a poll that brought nothing.
    ASSERT_EQ(p.Query("SELECT count(*) FROM " + p.sPrefix + "entries WHERE name = 'pomme'"), "1");

    // Ann's views, read as soon as her list shows the new headword.
    ASSERT_TRUE(p.Post(sHomeA, tViewsCommand(sHomeA + "/after.txt", "r:find('|pomme|', 1, true)", 60), 90))
        << tProgramLog(sHomeA);
    const std::string sAfter = tReadAll(sHomeA + "/after.txt");
    EXPECT_NE(sAfter.find("|pomme|"), std::string::npos) << "the poll brought the change: " << sAfter;
    EXPECT_NE(sAfter.find("FIRST pomme 3\n"), std::string::npos)
        << "the entry is whole as soon as the list shows the change: " << sAfter;
    EXPECT_NE(sAfter.find(sID + "\n"), std::string::npos) << "the apple stays selected: " << sAfter;
    EXPECT_NE(sAfter.find("LEMMA pomme\n"), std::string::npos) << sAfter;
    EXPECT_NE(sAfter.find("SENSES 3\n"), std::string::npos) << "the entry keeps its senses: " << sAfter;
    EXPECT_NE(sAfter.find("DEF a pome fruit\n"), std::string::npos) << sAfter;
    EXPECT_EQ(sAfter.find("DEF a fruit\n"), std::string::npos) << sAfter;
    const size_t nHtml = sAfter.find("HTML ");
    ASSERT_NE(nHtml, std::string::npos) << sAfter;
    // The HTML is written last, so everything from its marker on is the preview. The lines before
    // it hold the headword and the definitions too and would satisfy the searches below on their
    // own.
    const std::string sHtml = sAfter.substr(nHtml);
    EXPECT_NE(sHtml.find("pomme"), std::string::npos) << sHtml;
    EXPECT_NE(sHtml.find("a pome fruit"), std::string::npos) << sHtml;
    // Bob changed the headword and one definition. This word belongs to neither, so it shows that
    // the rest of the entry is still in the preview.
    EXPECT_NE(sHtml.find("Malus"), std::string::npos) << sHtml;
    // Looked for in both spellings, since the text may stand in the HTML with the angle bracket
    // escaped or as it is.
    EXPECT_EQ(sHtml.find("Entry-&gt;Sense"), std::string::npos) << sHtml;
    EXPECT_EQ(sHtml.find("Entry->Sense"), std::string::npos) << sHtml;
    EXPECT_EQ(tProgramLog(sHomeA).find("CHILD RELATION"), std::string::npos) << tProgramLog(sHomeA);
    EXPECT_EQ(sHtml.find("CHILD RELATION"), std::string::npos) << sHtml;

    // Bob's program deletes the bank; Ann's list and preview drop it.
    ASSERT_TRUE(p.RunOnce(sHomeB, "b2",
                          "local e = find('bank')\n"
                          "tLuaLog('B CHECKOUT bank ' .. tostring(modify(e)))\n"
                          "local w = tFrameWindow():GetLanguageWindow(doc:GetSection(0))\n"
                          "tLuaLog('B DELETED ' .. tostring(w:EntryDelete(e, true)))\n"
                          "tLuaLog('B SAVED2 ' .. tostring(tFrameWindow():Save()))\n",
                          p.sDocB, 90))
        << tProgramLog(sHomeB);
    ASSERT_NE(tProgramLog(sHomeB).find("B SAVED2 true"), std::string::npos) << tProgramLog(sHomeB);
    ASSERT_TRUE(p.Post(sHomeA, tViewsCommand(sHomeA + "/gone.txt", "not r:find('|bank|', 1, true)", 60), 90))
        << tProgramLog(sHomeA);
    const std::string sGone = tReadAll(sHomeA + "/gone.txt");
    EXPECT_EQ(sGone.find("|bank|"), std::string::npos) << sGone;
    // The searches for the bank and the definition start at this position, so the last two checks
    // are about the preview and not about the list or the entry's text.
    const size_t nGoneHtml = sGone.find("HTML ");
    ASSERT_NE(nGoneHtml, std::string::npos) << sGone;
    EXPECT_NE(sGone.find("a pome fruit", nGoneHtml), std::string::npos) << sGone;
    EXPECT_EQ(sGone.find("bank", nGoneHtml), std::string::npos) << "the preview drops the deleted entry: " << sGone;
    EXPECT_EQ(tProgramLog(sHomeA).find("CHILD RELATION"), std::string::npos) << tProgramLog(sHomeA);
    // Ends the command loop so that the program can close. The result is not checked: whatever
    // still runs is ended by the destructor of p.
    p.Post(sHomeA, "finished = true\n", 10);
}

// Two programs run on one SQLite file while a third saves another termbase
// into it: the first keeps turning its event loop, and its longest stall
// between two turns is printed.
TEST(TwoPrograms, AThirdProgramSavingAsIntoTheFileLeavesTheOthersAnswering)
{
    // Three homes for three programs: A measures its own event loop, B just stays open on the
    // file, and C does the Save As and ends.
    tsSQLitePrograms p;
    std::string sWhy;
    ASSERT_TRUE(p.Make(&sWhy)) << sWhy;
    const std::string sHomeA = qtest::MakeTempDir("stall-a");
    const std::string sHomeB = qtest::MakeTempDir("stall-b");
    const std::string sHomeC = qtest::MakeTempDir("stall-c");
    ASSERT_TRUE(p.StartDriven(sHomeA, p.sDocA)) << tProgramLog(sHomeA);
    ASSERT_TRUE(p.StartDriven(sHomeB, p.sDocB)) << tProgramLog(sHomeB);

    // Ann's program measures the gaps between its turns, on the system's
    // uptime clock, until the third program has ended.
    const std::string sDone = sHomeA + "/third-done";
    const std::string sMeasuring = sHomeA + "/measuring";
    // The clock is the first number of /proc/uptime, in seconds with two decimals, so gaps are
    // known to 10 ms, and each includes the 20 ms turn itself. A longest gap of 0.35 s is logged
    // as 350 ms. The limit of 6000 turns of at least 20 ms lets the loop end after some two
    // minutes even if the file third-done is not written.
    const std::string sMeasure = R"LUA(
local function now()
  local h = io.open('/proc/uptime')
  local t = h:read('*n')
  h:close()
  return t
end
local longest, turns = 0, 0
local last = now()
touch(')LUA" + sMeasuring + R"LUA(')
while not exists(')LUA" + sDone + R"LUA(') and turns < 6000 do
  tFakeIdleProcessMessageLoop(20)
  local t = now()
  if t - last > longest then longest = t - last end
  last = t
  turns = turns + 1
end
tLuaLog('A STALL ' .. math.floor(longest * 1000 + 0.5) .. ' ms TURNS ' .. turns)
)LUA";
    // Sent without waiting, since the command runs until the third program has ended; its number
    // is kept to wait for its end later.
    const int nMeasure = p.Send(sHomeA, sMeasure);
    const auto tReady = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(30000));
    while (!std::ifstream(sMeasuring) && std::chrono::steady_clock::now() < tReady)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The third program may start only once the measuring has begun, or the stall to be measured
    // could lie before the first reading.
    ASSERT_TRUE(std::ifstream(sMeasuring)) << tProgramLog(sHomeA);

    // The third program saves the termbase it opened under a new prefix of
    // the same file.
    const std::string sTarget = qtest::Narrow(p.info.sConnectionString) + "|third" + std::to_string(getpid()) + "_";
    // The type is taken from the second result of the registry call if that is an object, and
    // otherwise from the one passed in, so the script copes with either way of handing it back.
    const bool bThirdEnded = p.RunOnce(sHomeC, "c",
                                       "local g = tStringToGUID('00000000000000000000000000000000')\n"
                                       "local found, g2 = g_pIORegistry:GetIOTypeFromTag('odbc', g)\n"
                                       "if type(g2) == 'userdata' then g = g2 end\n"
                                       "tLuaLog('C SAVEAS ' .. tostring(tFrameWindow():SaveAs(g, '" +
                                           sTarget + "')))\n",
                                       p.sDocB, 90);
    // Written before the result is checked, so that the measuring loop ends even when the Save As
    // failed or took too long.
    qtest::WriteFile(sDone, "");
    EXPECT_TRUE(bThirdEnded) << tProgramLog(sHomeC);
    EXPECT_NE(tProgramLog(sHomeC).find("C SAVEAS true"), std::string::npos) << tProgramLog(sHomeC);
    const std::string sThirdPrefix = "third" + std::to_string(getpid()) + "_";
    EXPECT_EQ(p.Query("SELECT count(*) FROM " + sThirdPrefix + "entries WHERE name = 'apple'"), "1");

    ASSERT_TRUE(tWaitForLog(sHomeA, "DRIVEN DONE " + std::to_string(nMeasure), 60)) << tProgramLog(sHomeA);
    const std::string sLogA = tProgramLog(sHomeA);
    const size_t n = sLogA.find("A STALL ");
    ASSERT_NE(n, std::string::npos) << sLogA;
    const std::string sLine = sLogA.substr(n, sLogA.find('\n', n) - n);
    std::printf("%s\n", sLine.c_str());
    int nStall = -1, nTurns = -1;
    // Both numbers have to be read. They start at -1, which would pass the upper limit on the
    // stall, so the count of converted fields is checked first.
    ASSERT_EQ(std::sscanf(sLine.c_str(), "A STALL %d ms TURNS %d", &nStall, &nTurns), 2) << sLine;
    // With no turn at all the longest gap would be 0 and the limit below would hold without
    // anything having been measured.
    EXPECT_GT(nTurns, 0);
    EXPECT_LT(nStall, qtest::BoundMs(20000)) << "Ann's program stopped answering";

    // Both running programs still answer.
    EXPECT_TRUE(p.Post(sHomeA, "tLuaLog('A ANSWERS ' .. rows(0))\n", 30)) << tProgramLog(sHomeA);
    EXPECT_TRUE(p.Post(sHomeB, "tLuaLog('B ANSWERS ' .. rows(0))\n", 30)) << tProgramLog(sHomeB);
    EXPECT_EQ(tProgramLog(sHomeA).find("The changes could not be committed"), std::string::npos) << tProgramLog(sHomeA);
    p.Post(sHomeA, "finished = true\n", 10);
    p.Post(sHomeB, "finished = true\n", 10);
}

namespace
{
// One integer a statement reads on a connection of its own; -1 for none.
int tQueryInt(const tsDbConnectInfo& info, const std::wstring& sStatement)
{
    // Opens a connection for each question, so the answer is what is stored in the database and
    // not what some program still holds in memory. -1 can be no count, so a failed step does not
    // match the 0 or 1 that the callers expect.
    std::unique_ptr<tcDbConnection> pDb = tDbGetConnection(info);
    int32_t n = -1;
    if (!pDb || !pDb->ExecSql(sStatement) || !pDb->GetNext() || !pDb->GetDataInt(1, n))
        n = -1;
    // Reached after a failed statement as well, so the transaction is ended before the connection
    // goes.
    if (pDb)
        pDb->CommitTrans();
    return n;
}

// A real program opened with a user's log-on saves its document under a new
// prefix of the database it lives in and ends: its session there ended, its
// user is logged off, nothing waited for the program's own lock, and the
// user's next start on the old prefix is told of nothing.
void tSaveAsIntoItsOwnDatabase(qtest::teBackend e)
{
    // GTEST_SKIP and the assertions return from this function only, not from the test that calls
    // it. The tests below have nothing after the call, so that is enough.
    tsSQLitePrograms p;
    std::string sWhy;
    if (e == qtest::BACKEND_SQLITE)
        ASSERT_TRUE(p.Make(&sWhy)) << sWhy;
    else
    {
        // Make serves SQLite alone, so for a server the source, the log-on and the prefix are
        // filled in here. sFile, sDocA and sDocB then stay empty, which is why the checks below go
        // through tQueryInt and not through p.Query.
        if (!qpoll::NewTwoInstanceTarget(e, p.sSource, p.info, &sWhy))
            GTEST_SKIP() << qtest::BackendName(e) << " not available: " << sWhy;
        qtest::tcNoUserInteraction noUser;
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(s.SaveAs(p.sSource.c_str(), nullptr), 1);
        s.DetachDoc();
        p.sPrefix = qtest::Narrow(p.sSource.substr(p.sSource.find(L'|') + 1));
    }
    const size_t nBar = p.sSource.find(L'|');
    std::wstring sName = p.sSource.substr(0, nBar);
    // The log-on is added only where there is one. Both the document to open and the target of the
    // Save As are built from this name, so they point to the same database and differ in the
    // prefix alone.
    if (!p.info.sUser.empty())
        sName += L";UID=" + p.info.sUser + L";PWD=" + p.info.sPassword;
    const std::string sDoc = "ann:" + qtest::Narrow(qtest::DbFixturePassword()) + "?odbc|" + qtest::Narrow(sName) + "|" +
                             p.sPrefix;
    // The new prefix begins with the old one: p_ becomes p_copy_, so its tables can be addressed
    // further down as the old prefix followed by copy_entries.
    const std::string sCopy = p.sPrefix + "copy_";
    const std::string sHome = qtest::MakeTempDir("saveas-own");
    const auto tStart = std::chrono::steady_clock::now();
    const bool bEnded = p.RunOnce(sHome, "c",
                                  "local g = tStringToGUID('00000000000000000000000000000000')\n"
                                  "local found, g2 = g_pIORegistry:GetIOTypeFromTag('odbc', g)\n"
                                  "if type(g2) == 'userdata' then g = g2 end\n"
                                  "tLuaLog('C SAVEAS ' .. tostring(tFrameWindow():SaveAs(g, '" +
                                      qtest::Narrow(sName) + "|" + sCopy + "')))\n",
                                  sDoc, 120);
    const long long nMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart).count();
    ASSERT_TRUE(bEnded) << tProgramLog(sHome);
    const std::string sLog = tProgramLog(sHome);
    ASSERT_NE(sLog.find("C SAVEAS true"), std::string::npos) << sLog;
    // The line with the time of the Save As is printed for information; if it is missing, an empty
    // text is printed and nothing fails.
    const size_t nSaveAs = sLog.find("SaveAs: 1 in ");
    std::printf("%s: the program ran %lld ms; %s\n", qtest::BackendName(e), nMs,
                nSaveAs == std::string::npos ? "" : sLog.substr(nSaveAs, sLog.find('\n', nSaveAs) - nSaveAs).c_str());
    EXPECT_EQ(sLog.find("Not Committing Changes"), std::string::npos) << "an update of the program's own was refused";
    EXPECT_EQ(sLog.find("locked by another program"), std::string::npos) << sLog;
    const std::wstring sPrefix = wxString::FromUTF8(p.sPrefix).ToStdWstring();
    // The two counts belong together: one session row exists, and none has a state other than 0.
    // The session was thus recorded and ended, not simply left without a row.
    EXPECT_EQ(tQueryInt(p.info, L"SELECT count(*) FROM " + sPrefix + L"sessions"), 1);
    EXPECT_EQ(tQueryInt(p.info, L"SELECT count(*) FROM " + sPrefix + L"sessions WHERE state <> 0"), 0)
        << "the old session ended";
    EXPECT_EQ(tQueryInt(p.info, L"SELECT loggedin FROM " + sPrefix + L"users WHERE name = 'ann'"), 0)
        << "ann was logged off the old document";
    EXPECT_EQ(tQueryInt(p.info, L"SELECT count(*) FROM " + sPrefix + L"copy_entries WHERE name = 'apple'"), 1);

    // Ann's next start on the old prefix.
    const std::string sFirst = sHome + "/state/wqTerm/wqTerm.log";
    // Moved aside so that the search for the message about an abnormal end sees only the log of
    // the second start.
    std::rename(sFirst.c_str(), (sFirst + ".first").c_str());
    // A Save As to no data source is refused and changes nothing.
    ASSERT_TRUE(p.RunOnce(sHome, "again",
                          "tLuaLog('AGAIN OPEN')\n"
                          "local g = tStringToGUID('00000000000000000000000000000000')\n"
                          "local found, g2 = g_pIORegistry:GetIOTypeFromTag('odbc', g)\n"
                          "if type(g2) == 'userdata' then g = g2 end\n"
                          "local before = tApp():GetCurrentIO():GetDatasource()\n"
                          "tLuaLog('EMPTY SAVEAS ' .. tostring(tFrameWindow():SaveAs(g, '|wq_')) .. ' DIRTY ' ..\n"
                          "  tostring(doc:IsDirty()) .. ' SAME ' .. tostring(tApp():GetCurrentIO():GetDatasource() == before))\n",
                          sDoc, 120))
        << tProgramLog(sHome);
    const std::string sAgain = tProgramLog(sHome);
    EXPECT_NE(sAgain.find("AGAIN OPEN"), std::string::npos) << sAgain;
    EXPECT_EQ(sAgain.find("did not end normally"), std::string::npos) << sAgain;
    // One log line answers three questions: the call returned false, the document was not marked
    // as changed, and the program still works on the data source it had before.
    EXPECT_NE(sAgain.find("EMPTY SAVEAS false DIRTY false SAME true"), std::string::npos) << sAgain;
    EXPECT_NE(sAgain.find("No data source was given."), std::string::npos) << sAgain;
    EXPECT_EQ(sAgain.find("is neither a configured ODBC data source nor a file name"), std::string::npos) << sAgain;
}
}

TEST(TwoPrograms, ASaveAsIntoItsOwnSQLiteFileEndsTheOldSessionCleanly)
{
    tSaveAsIntoItsOwnDatabase(qtest::BACKEND_SQLITE);
}

TEST(TwoPrograms, ASaveAsIntoItsOwnPostgreSQLDatabaseEndsTheOldSessionCleanly)
{
    tSaveAsIntoItsOwnDatabase(qtest::BACKEND_POSTGRESQL);
}

// A batch run saves its database document into an SQLite file that a
// second program holds locked for writing, readers still reading (another file, or the document's
// own file under a new prefix): the Save As fails, the lock is said on
// standard error, the program ends its session once the lock has gone, and
// the user's next start on the document is told of no abnormal end.
TEST(TwoPrograms, AFailedSaveAsIntoALockedFileLeavesBothSessionsEndedAndSaysSoOnStandardError)
{
    // The lock is to be held by a sqlite3 process, and the same shell creates the other file and
    // reads the results, so the test cannot run without it.
    if (access("/usr/bin/sqlite3", X_OK) != 0)
        GTEST_SKIP() << "the sqlite3 shell is not installed; scripts/setup installs it";
    // Each round builds its own document, home and target, so the second does not see sessions or
    // logs of the first.
    for (const bool bOwnFile : {false, true})
    {
        SCOPED_TRACE(bOwnFile ? "a new prefix in the document's own file" : "another file");
        tsSQLitePrograms p;
        std::string sWhy;
        ASSERT_TRUE(p.Make(&sWhy)) << sWhy;
        // Set before Spawn, which reads it when it puts the command line together.
        p.bKeepStderr = true;
        const std::string sHome = qtest::MakeTempDir("saveas-locked");
        // The short busy timeout lets the Save As give up after about a second. It also shows up
        // in the message: the check further down expects 'longer than 1 s.', so the two have to be
        // changed together.
        tWriteProgramSettings(sHome, "[Database]\nBusyTimeoutMs=1000\n");
        std::string sTargetFile = p.sFile;
        std::string sConn = qtest::Narrow(p.info.sConnectionString);
        if (!bOwnFile)
        {
            sTargetFile = qtest::MakeTempDir("saveas-locked-target") + "/target.db";
            // The other file has to exist as a database before it can be locked. It gets a table
            // that has nothing to do with the document.
            ASSERT_EQ(qtest::RunProgram({"/usr/bin/sqlite3", sTargetFile, "CREATE TABLE other (a INTEGER);"}, "",
                                        nullptr),
                      0);
            // Only the path is exchanged, so the rest of the connection string is the same in both
            // rounds.
            sConn.replace(sConn.find(p.sFile), p.sFile.size(), sTargetFile);
        }
        const std::string sPrefix = p.sPrefix + "copy_";
        const std::wstring sLocked = wxString::FromUTF8(sTargetFile).ToStdWstring();
        // Two files steer the program: go lets it start the Save As, released lets it end. Between
        // them the test can take the lock at a moment when the document is already open, and give
        // it back before the program closes its session.
        const std::string sReleased = sHome + "/released";
        const std::string sGo = sHome + "/go";
        // The document is open before the lock is taken; the program ends
        // once the lock has gone, as a user would close it.
        const pid_t nPid = p.Spawn(sHome,
                                   [&] {
                                       // Written by a lambda that is called on the spot, so the
                                       // script exists before Spawn gets its path. Both waiting
                                       // loops stop after 3000 turns of 20 ms, about a minute, so
                                       // the program also ends when the test has failed and writes
                                       // no more files.
                                       const std::string sScript = sHome + "/c.lua";
                                       qtest::WriteFile(
                                           sScript,
                                           tScriptHead() +
                                               "tLuaLog('C READY')\n"
                                               "local w = 0\n"
                                               "while not io.open('" +
                                               sGo +
                                               "') and w < 3000 do\n"
                                               "  tFakeIdleProcessMessageLoop(20)\n"
                                               "  w = w + 1\n"
                                               "end\n"
                                               "local g = tStringToGUID('00000000000000000000000000000000')\n"
                                               "local found, g2 = g_pIORegistry:GetIOTypeFromTag('odbc', g)\n"
                                               "if type(g2) == 'userdata' then g = g2 end\n"
                                               "tLuaLog('C SAVEAS ' .. tostring(tFrameWindow():SaveAs(g, '" +
                                               sConn + "|" + sPrefix +
                                               "')))\n"
                                               "local n = 0\n"
                                               "while not io.open('" +
                                               sReleased +
                                               "') and n < 3000 do\n"
                                               "  tFakeIdleProcessMessageLoop(20)\n"
                                               "  n = n + 1\n"
                                               "end\n");
                                       return sScript;
                                   }(),
                                   true, p.sDocA);
        ASSERT_GT(nPid, 0);
        ASSERT_TRUE(tWaitForLog(sHome, "C READY", 60)) << tProgramLog(sHome);
        auto pLocker = std::make_unique<qtest::tcFileLocker>(sLocked, false);
        ASSERT_GT(pLocker->Pid(), 0);
        // The locking process needs a moment to get the lock. If the Save As were let go before
        // the lock is seen, it could write to the file first and succeed.
        const auto tLocked = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(5000));
        while (tODBCFileLockHolder(sLocked).find(L"sqlite3") == std::wstring::npos &&
               std::chrono::steady_clock::now() < tLocked)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string sHolder = "locked by another program (sqlite3 on this machine, process " +
                                    std::to_string(pLocker->Pid()) + ")";
        qtest::WriteFile(sGo, "");
        // The text stops before the result, so the wait ends with either outcome; which one it was
        // is checked after the program has ended.
        EXPECT_TRUE(tWaitForLog(sHome, "C SAVEAS ", 60)) << tProgramLog(sHome);
        // The lock goes first and the file is written after it. The other way round, the program
        // could try to end its session in a file that is still locked.
        pLocker.reset();
        qtest::WriteFile(sReleased, "");
        ASSERT_TRUE(p.Wait(nPid, 120)) << tProgramLog(sHome);
        const std::string sLog = tProgramLog(sHome);
        EXPECT_NE(sLog.find("C SAVEAS false"), std::string::npos) << sLog;
        const std::string sErr = qtest::ReadFile(sHome + "/stderr.txt");
        EXPECT_NE(sErr.find(sHolder), std::string::npos) << sErr;
        EXPECT_NE(sErr.find("held it for longer than 1 s."), std::string::npos) << "the program's own wait: " << sErr;

        EXPECT_EQ(p.Query("SELECT count(*) FROM " + p.sPrefix + "sessions WHERE state <> 0"), "0")
            << "the document's own session ended: " << p.Query("SELECT * FROM " + p.sPrefix + "sessions");
        EXPECT_EQ(p.Query("SELECT loggedin FROM " + p.sPrefix + "users WHERE name = 'ann'"), "0");
        std::string sTargetTables;
        // Asked of sTargetFile directly, since p.Query reads the document's own file, which is the
        // target in the second round only. In LIKE an underscore stands for any character, so the
        // pattern can match too many tables but not too few, and an empty answer means none.
        qtest::RunProgram({"/usr/bin/sqlite3", "-readonly", sTargetFile,
                           "SELECT name FROM sqlite_master WHERE name LIKE '" + sPrefix + "%';"},
                          "", &sTargetTables);
        EXPECT_EQ(sTargetTables, "") << "nothing was written into the locked file";

        // Ann's next start on the document.
        const std::string sFirst = sHome + "/state/wqTerm/wqTerm.log";
        std::rename(sFirst.c_str(), (sFirst + ".first").c_str());
        p.bKeepStderr = false;
        ASSERT_TRUE(p.RunOnce(sHome, "again", "tLuaLog('AGAIN OPEN')\n", p.sDocA, 120)) << tProgramLog(sHome);
        const std::string sAgain = tProgramLog(sHome);
        EXPECT_NE(sAgain.find("AGAIN OPEN"), std::string::npos) << sAgain;
        EXPECT_EQ(sAgain.find("did not end normally"), std::string::npos) << sAgain;
    }
}

namespace
{
// Three programs (Ann twice, Bob once) each make nEdits edits on the same
// three entries, each a check-out, a tag appended to the headword and a
// save. Every save that said it succeeded must leave its tag in the stored
// headword exactly once; a refused save leaves none.
void tThreeProgramsInterleave(qtest::teBackend eBackend)
{
    // The three programs meet through files in a common folder: each reports ready-p, the test
    // answers with go or stop, and ended-p tells that a program is over. Their logs then say which
    // edits were saved, and a fourth reader says what is stored.
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    if (!qpoll::NewTwoInstanceTarget(eBackend, sSource, info, &sWhy))
        GTEST_SKIP() << qtest::BackendName(eBackend) << " not available: " << sWhy;
    // The entries are remembered by id, because each edit changes the headword and it could not be
    // used to find them again.
    std::vector<int> aIDs;
    {
        qtest::tcNoUserInteraction noUser;
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1);
        for (const wchar_t* sName : {L"apple", L"bank", L"Apfel"})
        {
            tcEntry* e = qpoll::tsTwoInstances::Find(tb.doc, sName);
            ASSERT_NE(e, nullptr);
            aIDs.push_back(static_cast<int>(e->GetID()));
        }
    }
    std::string sSource8 = qtest::Narrow(sSource);
    if (!info.sUser.empty())
    {
        const size_t nBar = sSource.find(L'|');
        sSource8 = qtest::Narrow(sSource.substr(0, nBar) + L";UID=" + info.sUser + L";PWD=" + info.sPassword +
                                 sSource.substr(nBar));
    }
    const std::string sPrefix = qtest::Narrow(sSource.substr(sSource.find(L'|') + 1));
    // For each program, so 90 edits are tried in all, 10 by each program on each entry.
    const int nEdits = 30;
    const std::string sSync = qtest::MakeTempDir("three-sync");
    const char* aUsers[] = {"ann", "bob", "ann"};
    std::vector<std::string> aHomes;
    std::string sCommand;
    for (int p = 0; p < 3; ++p)
    {
        const std::string sHome = qtest::MakeTempDir("three-" + std::to_string(p));
        aHomes.push_back(sHome);
        // Each holds the file for milliseconds at a time; on a machine
        // starved by other work those can add up past the usual 5 s wait
        // while the three open it at once.
        tWriteProgramSettings(sHome, "[Database]\nBusyTimeoutMs=" + std::to_string(tProgramSeconds(30) * 1000) + "\n");
        const std::string sUser = aUsers[p];
        const std::string sPassword = sUser == "ann" ? qtest::Narrow(qtest::DbFixturePassword()) : "pw2";
        const std::string sDoc = sUser + ":" + sPassword + "?odbc|" + sSource8;
        // In round i program p takes entry ((i + p) % 3) + 1: in round 1 these are entries 2, 3
        // and 1, so the programs start apart and meet as their speeds differ. A check-out is tried
        // 200 times with 25 ms between, about 5 s, before the edit is logged as none. The pauses
        // before the save are 5, 12 and 19 ms. The closing bracket keeps the tag [p1e1] from being
        // found inside [p1e10].
        std::string sScript = tScriptHead() +
                              "function findid(id)\n"
                              "  for s = 0, doc:GetNumSections() - 1 do\n"
                              "    local e = doc:GetSection(s):FindEntryByID(id)\n"
                              "    if e then return e end\n"
                              "  end\n"
                              "end\n"
                              "local r = io.open('" + sSync + "/ready-" + std::to_string(p) + "', 'w') r:close()\n"
                              "while not io.open('" + sSync + "/go') and not io.open('" + sSync +
                              "/stop') do tFakeIdleProcessMessageLoop(10) end\n"
                              "if io.open('" + sSync + "/stop') then nEdits = 0 else nEdits = " +
                              std::to_string(nEdits) +
                              " end\n"
                              "local ids = {" +
                              std::to_string(aIDs[0]) + ", " + std::to_string(aIDs[1]) + ", " +
                              std::to_string(aIDs[2]) +
                              "}\n"
                              "for i = 1, nEdits do\n"
                              "  local k = ((i + " +
                              std::to_string(p) +
                              ") % 3) + 1\n"
                              "  local ok = false\n"
                              "  for t = 1, " +
                              std::to_string(tProgramSeconds(5) * 40) +
                              " do\n"
                              "    if modify(findid(ids[k])) then ok = true break end\n"
                              "    tFakeIdleProcessMessageLoop(25)\n"
                              "  end\n"
                              "  local tag = '[p" +
                              std::to_string(p) +
                              "e' .. i .. ']'\n"
                              "  if ok then\n"
                              "    local e = findid(ids[k])\n"
                              "    e:SetLemmaSign(e:GetLemmaSign() .. ' ' .. tag)\n"
                              "    e:SetChanged(true, false)\n"
                              "    tFakeIdleProcessMessageLoop(" + std::to_string(5 + 7 * p) + ")\n"
                              "    tLuaLog('EDIT ' .. tag .. ' ' .. k .. ' ' .. tostring(tFrameWindow():Save()))\n"
                              "  else\n"
                              "    tLuaLog('EDIT ' .. tag .. ' ' .. k .. ' none')\n"
                              "  end\n"
                              "end\n"
                              "tLuaLog('EDITS DONE')\n";
        qtest::WriteFile(sHome + "/edits.lua", sScript);
        // Each program sits in a subshell that leaves an ended-p file when the program is over,
        // however it ended. All three run in the background, and the wait added after the loop
        // keeps the command going until the last is done.
        sCommand += "(" + tProgramCommand(sHome, "--runluascript '" + sHome + "/edits.lua' --autoexit '" + sDoc + "'") +
                    "; touch '" + sSync + "/ended-" + std::to_string(p) + "') & ";
    }
    // All three start editing at once, once each has opened the document;
    // one that ends or takes too long before that stops the others and
    // fails the test.
    sCommand += "wait";
    // std::system blocks until all three have ended, so it runs in a thread of its own while the
    // test watches for the ready files.
    auto programs = std::async(std::launch::async, [&] { return std::system(sCommand.c_str()); });
    auto fThere = [&](const std::string& sName, int p) {
        return access((sSync + "/" + sName + "-" + std::to_string(p)).c_str(), F_OK) == 0;
    };
    std::vector<int> aNotReady;
    const auto tReadyBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(120000));
    // Each round lists anew who is not ready. A program that has ended without reporting ready
    // ends the wait at once, as it will not report any more. The pause stands in the loop's step,
    // so it falls between two looks and not before the first.
    for (bool bEnded = false;; std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    {
        aNotReady.clear();
        for (int p = 0; p < 3; ++p)
            if (!fThere("ready", p))
            {
                aNotReady.push_back(p);
                bEnded = bEnded || fThere("ended", p);
            }
        if (aNotReady.empty() || bEnded || std::chrono::steady_clock::now() >= tReadyBy)
            break;
    }
    // Exactly one of the two files is written, and either lets the waiting programs go on. With
    // stop they make no edits and end, so the next line returns in both cases.
    qtest::WriteFile(sSync + (aNotReady.empty() ? "/go" : "/stop"), "");
    const int nEnded = programs.get();
    for (int p : aNotReady)
        ADD_FAILURE() << "program " << p << " (" << aUsers[p] << ") did not open the document:\n"
                      << qtest::ReadFile(aHomes[static_cast<size_t>(p)] + "/stdout.txt") << "\nits log:\n"
                      << tProgramLog(aHomes[static_cast<size_t>(p)]);
    ASSERT_TRUE(aNotReady.empty());
    // A plain wait in the shell returns 0 whatever the programs returned. That each got through
    // all its rounds is therefore checked in the logs, by EDITS DONE.
    ASSERT_EQ(nEnded, 0);

    // The stored headwords, read by a fourth program.
    std::map<int, std::wstring> mapNames;
    {
        qtest::tcNoUserInteraction noUser;
        qtest::tcTestDocument doc;
        tcODBC s;
        ASSERT_TRUE(qsave::OpenAll(s, doc.doc, sSource, L"bob", L"pw2", &sWhy)) << sWhy;
        // The keys start at 1, as k does in the scripts. An entry that is not found gets no key;
        // its name then reads as empty below, and each saved tag of it counts as missing.
        for (size_t k = 0; k < aIDs.size(); ++k)
            if (tcEntry* e = qpoll::tsTwoInstances::FindID(doc.doc, static_cast<unsigned>(aIDs[k])))
                mapNames[static_cast<int>(k) + 1] = e->GetLemmaSign() ? e->GetLemmaSign() : L"";
        s.DetachDoc();
    }
    int nSaved = 0;
    for (int p = 0; p < 3; ++p)
    {
        const std::string sLog = tProgramLog(aHomes[static_cast<size_t>(p)]);
        // A program that stopped halfway would log fewer edits, and the comparison below would
        // pass without having seen the rest.
        ASSERT_NE(sLog.find("EDITS DONE"), std::string::npos) << sLog;
        std::istringstream in(sLog);
        std::string sLine;
        while (std::getline(in, sLine))
        {
            const size_t n = sLine.find("LUA: EDIT [");
            if (n == std::string::npos)
                continue;
            // 10 is the length of 'LUA: EDIT ', so the text begins at the bracket. From '[p0e1] 2
            // true' the stream takes the tag [p0e1], the entry 2 and the result true. The line
            // EDITS DONE is not matched, as the search asks for the bracket.
            std::istringstream f(sLine.substr(n + 10));
            std::string sTag, sResult;
            int k = 0;
            f >> sTag >> k >> sResult;
            const std::wstring sName = mapNames[k];
            const std::wstring sTagW = wxString::FromUTF8(sTag).ToStdWstring();
            size_t nCount = 0;
            // Counts all occurrences and not just the first, because an edit that was stored twice
            // is as wrong as one that was lost.
            for (size_t i = sName.find(sTagW); i != std::wstring::npos; i = sName.find(sTagW, i + 1))
                ++nCount;
            // The other results are false, a save that was refused, and none, an entry that could
            // not be checked out. Neither may leave its tag in the stored headword.
            if (sResult == "true")
            {
                ++nSaved;
                EXPECT_EQ(nCount, 1u) << sTag << " saved, stored as: " << qtest::Narrow(sName);
            }
            else
                EXPECT_EQ(nCount, 0u) << sTag << " " << sResult << ", stored as: " << qtest::Narrow(sName);
        }
    }
    // 30 of the 90 edits tried. The bound is there because the checks above would also hold if
    // hardly any save had succeeded.
    EXPECT_GE(nSaved, nEdits) << "a good share of the edits went through";
    (void)sPrefix;
}
}

TEST(TwoPrograms, ThreeProgramsEditingSharedEntriesLoseNoSavedEditOnSQLite)
{
    tThreeProgramsInterleave(qtest::BACKEND_SQLITE);
}

TEST(TwoPrograms, ThreeProgramsEditingSharedEntriesLoseNoSavedEditOnPostgreSQL)
{
    tThreeProgramsInterleave(qtest::BACKEND_POSTGRESQL);
}

// The server keeps whole seconds in the stamps: many of these saves fall in
// the same second as another program's.
TEST(TwoPrograms, ThreeProgramsEditingSharedEntriesLoseNoSavedEditOnMariaDB)
{
    tThreeProgramsInterleave(qtest::BACKEND_MARIADB);
}

// Ann's batch run holds the bank while a script of another program writes
// it without a check-out. Her save fails: said on her run's standard error,
// her version kept in a file, the newer stored one left as it is.
TEST(TwoPrograms, ABatchSaveOfACopyOlderThanTheStoredOneFailsOnStandardErrorAndKeepsTheCopy)
{
    tsDbConnectInfo info;
    std::wstring sSource;
    std::string sWhy;
    ASSERT_TRUE(qpoll::NewTwoInstanceTarget(qtest::BACKEND_SQLITE, sSource, info, &sWhy)) << sWhy;
    unsigned nBank = 0;
    {
        qtest::tcNoUserInteraction noUser;
        qsave::tcSaveTermbase tb;
        tcODBC s;
        s.SetDoc(&tb.doc);
        ASSERT_EQ(s.SaveAs(sSource.c_str(), nullptr), 1);
        tcEntry* e = qpoll::tsTwoInstances::Find(tb.doc, L"bank");
        ASSERT_NE(e, nullptr);
        // The id is taken while the sample document is open; the statements further down address
        // the row by it.
        nBank = e->GetID();
    }
    const std::string sHome = qtest::MakeTempDir("stale-batch");
    const std::string sSync = qtest::MakeTempDir("stale-batch-sync");
    // The file held tells that the check-out is done, and the script then waits for go without a
    // limit of its own. That puts the other program's write between Ann's check-out and her save.
    qtest::WriteFile(sHome + "/a.lua", tScriptHead() +
                                           "local e = find('bank')\n"
                                           "tLuaLog('A CHECKOUT ' .. tostring(modify(e)))\n"
                                           "local r = io.open('" + sSync + "/held', 'w') r:close()\n"
                                           "while not io.open('" + sSync + "/go') do tFakeIdleProcessMessageLoop(10) end\n"
                                           "e:SetLemmaSign('bank of ann')\n"
                                           "e:SetChanged(true, false)\n"
                                           "tLuaLog('A SAVE ' .. tostring(tFrameWindow():Save()))\n");
    const std::string sCommand =
        tProgramCommand(sHome, "--runluascript '" + sHome + "/a.lua' --autoexit 'ann:" +
                                   qtest::Narrow(qtest::DbFixturePassword()) + "?odbc|" + qtest::Narrow(sSource) + "'");
    int nRc = -1;
    // std::system blocks until Ann's program has ended, while the test has to act in the middle of
    // the run. nRc is written by this thread and read only after the join.
    std::thread run([&] { nRc = std::system(sCommand.c_str()); });
    // Covers an assertion that leaves the test early. The file is written before the join, because
    // the program waits for it and the join waits for the program. A std::thread destroyed while
    // it can still be joined ends the whole process; go is declared after run and is therefore
    // destroyed before it.
    struct tsGo
    {
        std::string s;
        std::thread& t;
        ~tsGo()
        {
            qtest::WriteFile(s, "");
            if (t.joinable())
                t.join();
        }
    } go{sSync + "/go", run};
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(90000));
    while (access((sSync + "/held").c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(access((sSync + "/held").c_str(), F_OK), 0) << tProgramLog(sHome);

    // The other program's script, without a check-out.
    qtest::tcNoUserInteraction noUser;
    qtest::tcTestDocument doc;
    tcODBC b;
    ASSERT_TRUE(qsave::OpenAll(b, doc.doc, sSource, L"bob", L"pw2", &sWhy)) << sWhy;
    // Ends the reads that opening the document left behind, so that the updates below start from a
    // new transaction.
    b.m_pDb->CommitTrans();
    const std::wstring sPrefix = sSource.substr(sSource.find(L'|') + 1);
    // An hour ahead, so the stamp is later than that of the copy Ann has read, even on a clock
    // that steps in whole seconds.
    const wxDateTime dt = wxDateTime::Now() + wxTimeSpan::Hours(1);
    // With the next document version, as every save writes its rows.
    ASSERT_TRUE(b.m_pDb->ExecSql(L"UPDATE " + sPrefix +
                                     L"info SET document_modified = ?, document_version = document_version + 1",
                                 {qtest::tsDbValue(dt).m}));
    // Has to follow the update of the info row in the same transaction, because it reads the
    // version that was just raised: if that went from 5 to 6, the entry gets 6.
    ASSERT_TRUE(b.m_pDb->ExecSql(L"UPDATE " + sPrefix + L"entries SET name = ?, modified = ?, entry_version = (SELECT "
                                     L"document_version FROM " + sPrefix + L"info) WHERE node_id = ?",
                                 {qtest::tsDbValue(L"bank of bob").m, qtest::tsDbValue(dt).m,
                                  qtest::tsDbValue(static_cast<int>(nBank)).m}));
    ASSERT_TRUE(b.m_pDb->CommitTrans());
    // Written after the commit, so that Ann's save finds the new row and no lock of this
    // connection in its way.
    qtest::WriteFile(sSync + "/go", "");
    run.join();
    // The refused save does not change the exit status of the run; it shows in the log and on
    // standard error.
    EXPECT_EQ(nRc, 0);

    const std::string sLog = tProgramLog(sHome);
    EXPECT_NE(sLog.find("A CHECKOUT true"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("A SAVE false"), std::string::npos) << sLog;
    // tProgramCommand sends standard error into this file together with standard output.
    std::ifstream in(sHome + "/stdout.txt");
    std::stringstream out;
    out << in.rdbuf();
    EXPECT_NE(out.str().find("was changed by another user after you began to edit it"), std::string::npos)
        << out.str();
    wxArrayString aFiles;
    wxDir::GetAllFiles(wxString::FromUTF8(sHome + "/data"), &aFiles, L"entry_*.xml");
    ASSERT_EQ(aFiles.size(), 1u);
    std::ifstream kept(aFiles[0].ToStdString());
    std::stringstream text;
    text << kept.rdbuf();
    EXPECT_NE(text.str().find("bank of ann"), std::string::npos) << "her version is kept";
    // Read back over the connection that wrote it. The name has to be the one set by the script,
    // which shows that Ann's older copy was not stored over it.
    ASSERT_TRUE(b.m_pDb->ExecSql(L"SELECT name FROM " + sPrefix + L"entries WHERE node_id = ?",
                                 {qtest::tsDbValue(static_cast<int>(nBank)).m}));
    ASSERT_TRUE(b.m_pDb->GetNext());
    std::wstring sName;
    b.m_pDb->GetDataText(1, sName);
    b.m_pDb->CommitTrans();
    EXPECT_EQ(sName, L"bank of bob");
    b.DetachDoc();
}
