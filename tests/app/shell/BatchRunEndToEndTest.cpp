// Batch runs of the real program: what reaches standard output, that a run
// ends by itself whatever its settings file holds, what it leaves of the
// user's settings, two running copies that share one state folder, and a
// changed document that a script moves on from.
#include "../../support/vkNativeLoad.h"
#include "../../support/vkNewTermbase.h"
#include "../../support/vkTestProcess.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <filesystem>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace
{
struct tsBatchRun
{
    // 124: the run did not end by itself within the time allowed.
    int nExit = -1;
    std::string sStdout;
    std::string sStderr;
    std::string sLog;
    std::string sSettings;
};

std::string StateFolder(const std::string& sHome) { return sHome + "/state/wqTerm"; }

// One batch run in sHome, on a display of its own, ended after two minutes
// at most (longer in a slower build or on a loaded machine).
tsBatchRun RunBatch(const std::string& sHome, const std::string& sArgs, const std::string& sLogName = "wqTerm.log")
{
    const std::string sWithXvfb = std::string(QUARN_TEST_DATA_DIR) + "/../../scripts/with-xvfb";
    const std::string sCmd = "env HOME='" + sHome + "' XDG_STATE_HOME='" + sHome + "/state' XDG_CONFIG_HOME='" + sHome +
                             "/config' XDG_DATA_HOME='" + sHome + "/data' timeout " +
                             std::to_string(qtest::BoundMs(120000) / 1000) + " bash '" + sWithXvfb + "' '" +
                             std::string(QUARN_BIN_DIR) + "/wqTerm' --nouserinteraction --autoexit " + sArgs + " > '" +
                             sHome + "/stdout.txt' 2> '" + sHome + "/stderr.txt'";
    tsBatchRun r;
    const int nStatus = std::system(sCmd.c_str());
    r.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    r.sStdout = qtest::ReadFile(sHome + "/stdout.txt");
    r.sStderr = qtest::ReadFile(sHome + "/stderr.txt");
    r.sLog = qtest::ReadFile(StateFolder(sHome) + "/" + sLogName);
    r.sSettings = qtest::ReadFile(sHome + "/config/wqTerm.conf");
    return r;
}

// The program started as it stands in sHome, without a display of its
// own; sEnv (options and settings of env) changes its environment.
tsBatchRun RunBare(const std::string& sHome, const std::string& sEnv, const std::string& sArgs)
{
    const std::string sCmd = "cd '" + sHome + "' && env " + sEnv + " HOME='" + sHome + "' XDG_STATE_HOME='" + sHome +
                             "/state' XDG_CONFIG_HOME='" + sHome + "/config' XDG_DATA_HOME='" + sHome + "/data'" +
                             " timeout " + std::to_string(qtest::BoundMs(60000) / 1000) + " '" +
                             std::string(QUARN_BIN_DIR) + "/wqTerm' " + sArgs + " > '" + sHome + "/stdout.txt' 2> '" +
                             sHome + "/stderr.txt'";
    tsBatchRun r;
    const int nStatus = std::system(sCmd.c_str());
    r.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    r.sStdout = qtest::ReadFile(sHome + "/stdout.txt");
    r.sStderr = qtest::ReadFile(sHome + "/stderr.txt");
    r.sLog = qtest::ReadFile(StateFolder(sHome) + "/wqTerm.log");
    return r;
}

size_t CountOf(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + sPart.size()))
        ++n;
    return n;
}

std::string SampleDocument() { return std::string(QUARN_BIN_DIR) + "/Samples/Sample glossary.wqdict"; }

bool Has(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }
}

TEST(BatchRun, StandardOutputCarriesExactlyWhatTheScriptPrints)
{
    const std::string sHome = qtest::MakeTempDir("batch-stdout");
    qtest::WriteFile(sHome + "/print.lua", "print('first line')\n"
                                           "io.write('second ', 2, '\\n')\n"
                                           "tLuaLog('only in the log')\n");
    const tsBatchRun r = RunBatch(sHome, "--runluascript '" + sHome + "/print.lua' '" + SampleDocument() + "'");
    ASSERT_EQ(r.nExit, 0) << r.sStderr;
    EXPECT_EQ(r.sStdout, "first line\nsecond 2\n");
    // The log stays whole in its file.
    EXPECT_TRUE(Has(r.sLog, "only in the log")) << r.sLog;
    EXPECT_TRUE(Has(r.sLog, "|Log system started.")) << r.sLog;
    EXPECT_TRUE(Has(r.sLog, "ArgLuaExec:")) << r.sLog;
    // Nothing went wrong, so standard error is empty: the library's early
    // lines wait for the log file and are there, after its start lines.
    EXPECT_EQ(r.sStderr, "");
    const size_t nStarted = r.sLog.find("|Log system started.");
    const size_t nSort = r.sLog.find("|SortRegistry: RegisterSortPlugin(Table-based (ISO 14651))");
    ASSERT_NE(nSort, std::string::npos) << r.sLog;
    EXPECT_LT(nStarted, nSort);
}

// The program's own folders under the home (its documents and their
// backups) are the user's alone, also when an older run left them open.
TEST(BatchRun, TheProgramsFoldersUnderTheHomeArePrivate)
{
    const std::string sHome = qtest::MakeTempDir("batch-folders");
    qtest::WriteFile(sHome + "/quiet.lua", "tLuaLog('ran')\n");
    const tsBatchRun first = RunBatch(sHome, "--runluascript '" + sHome + "/quiet.lua' '" + SampleDocument() + "'");
    ASSERT_EQ(first.nExit, 0) << first.sStderr;
    std::vector<std::string> asBackups;
    for (const auto& e : std::filesystem::recursive_directory_iterator(sHome))
        if (e.is_directory() && e.path().filename() == "Backups")
            asBackups.push_back(e.path().string());
    ASSERT_EQ(1u, asBackups.size()) << first.sLog;
    const std::string sDocuments = std::filesystem::path(asBackups[0]).parent_path().string();
    auto mode = [](const std::string& s) {
        struct stat st{};
        return ::stat(s.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0777u;
    };
    EXPECT_EQ(0700u, mode(sDocuments)) << sDocuments;
    EXPECT_EQ(0700u, mode(asBackups[0]));
    ::chmod(sDocuments.c_str(), 0755);
    ::chmod(asBackups[0].c_str(), 0755);
    const tsBatchRun second = RunBatch(sHome, "--runluascript '" + sHome + "/quiet.lua' '" + SampleDocument() + "'");
    ASSERT_EQ(second.nExit, 0) << second.sStderr;
    EXPECT_EQ(0700u, mode(sDocuments));
    EXPECT_EQ(0700u, mode(asBackups[0]));
}

TEST(BatchRun, ALuaSyntaxErrorIsReportedOnce)
{
    const std::string sHome = qtest::MakeTempDir("batch-syntax");
    qtest::WriteFile(sHome + "/bad.lua", "print('never'\n");
    const tsBatchRun r = RunBatch(sHome, "--runluascript '" + sHome + "/bad.lua'");
    EXPECT_EQ(r.nExit, 1) << r.sStderr;
    EXPECT_EQ(r.sStdout, "");
    EXPECT_EQ(CountOf(r.sStderr, "')' expected"), 1u) << r.sStderr;
    EXPECT_TRUE(Has(r.sStderr, "bad.lua failed")) << r.sStderr;
    EXPECT_TRUE(Has(r.sLog, "')' expected")) << r.sLog;
}

TEST(BatchRun, HelpPrintsTheUsageAndOpensNothing)
{
    const std::string sHome = qtest::MakeTempDir("batch-help");
    const tsBatchRun r = RunBare(sHome, "-u DISPLAY -u WAYLAND_DISPLAY", "--help");
    EXPECT_EQ(r.nExit, 0) << r.sStderr;
    EXPECT_EQ(r.sStderr, "");
    EXPECT_EQ(r.sStdout.rfind("Usage: wqTerm", 0), 0u) << r.sStdout;
    EXPECT_TRUE(Has(r.sStdout, "--runluascript FILE")) << r.sStdout;
    EXPECT_FALSE(Has(r.sStdout, "SortRegistry")) << r.sStdout;
    // Nothing was started: no log, and no file of that name.
    EXPECT_EQ(r.sLog, "");
    EXPECT_EQ(access((sHome + "/--help").c_str(), F_OK), -1);
}

TEST(BatchRun, AnUnknownOptionIsRefusedWithOneLineAndOpensNothing)
{
    const std::string sHome = qtest::MakeTempDir("batch-bogus");
    const tsBatchRun r = RunBare(sHome, "-u DISPLAY -u WAYLAND_DISPLAY", "--bogus");
    EXPECT_EQ(r.nExit, 2) << r.sStderr;
    EXPECT_EQ(r.sStdout, "");
    EXPECT_EQ(r.sStderr, "wqTerm: unknown option --bogus (wqTerm --help lists the options)\n");
    EXPECT_EQ(r.sLog, "");
    EXPECT_EQ(access((sHome + "/--bogus").c_str(), F_OK), -1);
}

TEST(BatchRun, WithoutADisplayOneLineSaysSoAndTheExitIsOne)
{
    const std::string sHome = qtest::MakeTempDir("batch-nodisplay");
    struct
    {
        const char* sCase;
        const char* sEnv;
    } aCases[] = {
        {"no display set", "-u DISPLAY -u WAYLAND_DISPLAY"},
        {"a display nobody serves", "-u WAYLAND_DISPLAY DISPLAY=:4093"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        const tsBatchRun r = RunBare(sHome, c.sEnv, "--nouserinteraction --autoexit");
        EXPECT_EQ(r.nExit, 1) << r.sStderr;
        EXPECT_EQ(r.sStdout, "");
        EXPECT_EQ(CountOf(r.sStderr, "\n"), 1u) << r.sStderr;
        EXPECT_TRUE(Has(r.sStderr, "no display could be opened")) << r.sStderr;
        EXPECT_TRUE(Has(r.sStderr, "xvfb-run -a")) << r.sStderr;
    }
}

// The toolkit reports a key written twice; in a batch run nobody could
// answer a dialog about it.
TEST(BatchRun, ADoubledSettingsKeyEndsTheRunByItselfAndIsReported)
{
    const std::string sHome = qtest::MakeTempDir("batch-doubled");
    ASSERT_EQ(std::system(("mkdir -p '" + sHome + "/config'").c_str()), 0);
    qtest::WriteFile(sHome + "/config/wqTerm.conf",
                     "[Security]\nUserPasswordKeyFile=/nonexistent/a.key\nUserPasswordKeyFile=/nonexistent/b.key\n");
    const tsBatchRun r = RunBatch(sHome, "");
    ASSERT_NE(r.nExit, 124) << "the run waited for a user";
    EXPECT_EQ(r.nExit, 0) << r.sStderr;
    EXPECT_TRUE(Has(r.sStderr, "entry 'UserPasswordKeyFile' appears more than once")) << r.sStderr;
    EXPECT_TRUE(Has(r.sLog, "wx: ")) << r.sLog;
    EXPECT_TRUE(Has(r.sLog, "appears more than once")) << r.sLog;
    EXPECT_EQ(r.sStdout, "");
}

TEST(BatchRun, AScriptRunsOnlyWhenTheDocumentNamedWithItOpened)
{
    const std::string sHome = qtest::MakeTempDir("batch-nodoc");
    const std::string sMark = sHome + "/ran.txt";
    qtest::WriteFile(sHome + "/mark.lua", "local f = io.open('" + sMark + "', 'w') f:write('ran') f:close()\n");
    struct
    {
        const char* sCase;
        std::string sDocument;
        bool bRuns;
    } aCases[] = {
        {"a document that opens", "'" + SampleDocument() + "'", true},
        {"a missing document", "'" + sHome + "/missing.wqdict'", false},
        {"a broken document", "'" + sHome + "/broken.wqdict'", false},
        {"no document", "", true},
    };
    qtest::WriteFile(sHome + "/broken.wqdict", "not a document");
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        std::remove(sMark.c_str());
        const tsBatchRun r = RunBatch(sHome, "--runluascript '" + sHome + "/mark.lua' " + c.sDocument);
        EXPECT_EQ(r.nExit, c.bRuns ? 0 : 1) << r.sStderr;
        EXPECT_EQ(qtest::ReadFile(sMark), c.bRuns ? "ran" : "");
        EXPECT_EQ(Has(r.sStderr, "mark.lua did not run: its document could not be opened"), !c.bRuns) << r.sStderr;
    }
}

// The start page shown again after the failed open made a web view whose
// web process, started as the run ended, complained on standard error.
TEST(BatchRun, AFailedOpenMakesNoWebViewAndLeavesNoToolkitComplaints)
{
    const std::string sHome = qtest::MakeTempDir("batch-failed-open");
    const tsBatchRun r = RunBatch(sHome, "'" + sHome + "/missing.wqdict'");
    EXPECT_EQ(r.nExit, 1) << r.sStderr;
    EXPECT_TRUE(Has(r.sLog, "ShowStartPage")) << r.sLog;
    EXPECT_FALSE(Has(r.sLog, "CREATE_BROWSER: WEBKIT: web view made")) << r.sLog;
    EXPECT_FALSE(Has(r.sStderr, "Gtk-")) << r.sStderr;
    EXPECT_TRUE(Has(r.sStderr, "could not open the document")) << r.sStderr;
}

TEST(BatchRun, TheUsersRecentDocumentsStayAsTheyWere)
{
    const std::string sHome = qtest::MakeTempDir("batch-recent");
    ASSERT_EQ(std::system(("mkdir -p '" + sHome + "/config'").c_str()), 0);
    const std::string sRecent = "[RecentDocuments]\nDocument0=wqdict|/home/user/one.wqdict\n"
                                "Document1=wqdict|/home/user/two.wqdict\n";
    qtest::WriteFile(sHome + "/config/wqTerm.conf", sRecent);
    const tsBatchRun r = RunBatch(sHome, "'" + SampleDocument() + "'");
    ASSERT_EQ(r.nExit, 0) << r.sStderr;
    EXPECT_TRUE(Has(r.sLog, "Open(")) << r.sLog;
    EXPECT_TRUE(Has(r.sSettings, sRecent)) << r.sSettings;
    EXPECT_FALSE(Has(r.sSettings, "Sample glossary")) << r.sSettings;
}

TEST(BatchRun, TheLogIsRotatedAtTheSizeTheSettingsGive)
{
    const std::string sHome = qtest::MakeTempDir("batch-rotate");
    ASSERT_EQ(std::system(("mkdir -p '" + sHome + "/config'").c_str()), 0);
    qtest::WriteFile(sHome + "/config/wqTerm.conf", "[App]\nMaxLogBytes=4000\n");
    const tsBatchRun r = RunBatch(sHome, "");
    ASSERT_EQ(r.nExit, 0) << r.sStderr;
    const std::string sLog = StateFolder(sHome) + "/wqTerm.log";
    EXPECT_TRUE(Has(r.sLog, "|Log system shutdown.\n"));
    for (const char* sKept : {".1", ".2", ".3"})
    {
        const std::string sOld = qtest::ReadFile(sLog + sKept);
        EXPECT_GE(sOld.size(), 4000u) << sKept;
        EXPECT_LT(sOld.size(), 8000u) << sKept;
    }
    EXPECT_EQ(qtest::ReadFile(sLog + ".4"), "") << "three older files are kept";
}

// A second copy started with the state folder of a running one used to
// empty the log under it: the first went on at its old offset and left a
// run of zero bytes where its lines had been.
TEST(BatchRun, TwoCopiesWithOneStateFolderKeepTwoWholeLogs)
{
    const std::string sHome = qtest::MakeTempDir("two-copies");
    const std::string sFirstLog = StateFolder(sHome) + "/wqTerm.log";
    pid_t nPid;
    {
        qtest::tcEnvGuard home("HOME", sHome.c_str());
        qtest::tcEnvGuard state("XDG_STATE_HOME", (sHome + "/state").c_str());
        qtest::tcEnvGuard config("XDG_CONFIG_HOME", (sHome + "/config").c_str());
        qtest::tcEnvGuard data("XDG_DATA_HOME", (sHome + "/data").c_str());
        nPid = qtest::SpawnProgram({std::string(QUARN_BIN_DIR) + "/wqTerm", "--nouserinteraction"}, "", nullptr);
    }
    ASSERT_GT(nPid, 0);
    const auto tShownBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(qtest::BoundMs(60000));
    while (!Has(qtest::ReadFile(sFirstLog), "<App:FrameShown>") && std::chrono::steady_clock::now() < tShownBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const size_t nFirstBefore = qtest::ReadFile(sFirstLog).size();

    const tsBatchRun second = RunBatch(sHome, "", "wqTerm-2.log");

    qtest::EndProgram(nPid, qtest::BoundMs(20000));
    ASSERT_EQ(second.nExit, 0) << second.sStderr;
    ASSERT_GT(nFirstBefore, 0u);

    const std::string sFirst = qtest::ReadFile(sFirstLog);
    EXPECT_EQ(sFirst.find('\0'), std::string::npos) << "zero bytes in the first copy's log";
    EXPECT_GE(sFirst.size(), nFirstBefore);
    EXPECT_EQ(sFirst.find("|Log system started."), 17u) << sFirst.substr(0, 200);
    EXPECT_TRUE(Has(sFirst, "<App:FrameShown>"));
    EXPECT_TRUE(Has(sFirst, "Signal 15: closing"));
    EXPECT_TRUE(Has(sFirst, "|Log system shutdown.\n"));
    EXPECT_FALSE(Has(sFirst, "argv[2]=--autoexit")) << "the second copy wrote into the first one's log";

    EXPECT_EQ(second.sLog.find('\0'), std::string::npos);
    EXPECT_EQ(second.sLog.find("|Log system started."), 17u);
    EXPECT_TRUE(Has(second.sLog, "argv[2]=--autoexit"));
    EXPECT_TRUE(Has(second.sLog, "LogFilename: " + StateFolder(sHome) + "/wqTerm-2.log")) << second.sLog;
    EXPECT_TRUE(Has(second.sLog, "|Log system shutdown.\n"));
}

namespace
{
const char* const kBatchEdit = "edited by the batch run";

// A termbase of three concepts in the home, and a script that changes its
// first English term (not saved) and then runs sThen.
struct tsChangedTermbase
{
    std::string sHome;
    std::string sTermbase;
    std::string sOther;
    std::string sScript;
};

tsChangedTermbase ChangedTermbase(const std::string& sName, const std::string& sThen)
{
    tsChangedTermbase t;
    t.sHome = qtest::MakeTempDir(sName);
    t.sTermbase = t.sHome + "/terms.wqtbase";
    t.sOther = t.sHome + "/other.wqtbase";
    for (const std::string& sFile : {t.sTermbase, t.sOther})
        EXPECT_TRUE(qtest::WriteNewTermbase(sFile, {{L"English", L"en"}, {L"French", L"fr"}},
                                            {{L"alpha", L"alpha fr"}, {L"beta", L"beta fr"}, {L"gamma", L"gamma fr"}}));
    t.sScript = t.sHome + "/edit.lua";
    qtest::WriteFile(t.sScript, "tTermbase = '" + t.sTermbase + "'\ntOther = '" + t.sOther +
                                    "'\n"
                                    "local e = tFrameWindow():GetSelectedSection():GetChild(0)\n"
                                    "local l = e:GetChild(0)\n"
                                    "l:SetAttributeS(l:GetElement():FindAttributeByName('Term'), '" +
                                    kBatchEdit +
                                    "')\n"
                                    "tApp():GetCurrentDoc():SetDirty()\n" +
                                    sThen);
    return t;
}

// The rest of the log's line that begins with sSaid; empty without one.
std::string AfterInLog(const std::string& sLog, const std::string& sSaid)
{
    const size_t n = sLog.find(sSaid);
    if (n == std::string::npos)
        return std::string();
    const size_t nBegin = n + sSaid.size();
    return sLog.substr(nBegin, sLog.find('\n', nBegin) - nBegin);
}

const char* const kKeptSaid = "were written to the recovery copy ";
}

// Nobody can be asked in a batch run: a changed document that the script
// moves on from is written to a recovery copy first, which the next start
// offers, and the run goes on. Two documents of one title changed in turn
// get a copy each.
TEST(BatchRun, AChangedDocumentIsKeptInARecoveryCopyBeforeTheScriptMovesOn)
{
    const std::string sEditOther = "local e = tFrameWindow():GetSelectedSection():GetChild(1)\n"
                                   "local l = e:GetChild(0)\n"
                                   "l:SetAttributeS(l:GetElement():FindAttributeByName('Term'), 'other edit')\n"
                                   "tApp():GetCurrentDoc():SetDirty()\n";
    struct
    {
        const char* sCase;
        std::string sThen;
        const char* sPrinted;
        // The documents left in turn and the English terms each copy holds.
        std::vector<std::pair<bool, std::vector<std::wstring>>> aKept; // first: the other document
    } aCases[] = {
        {"another document opened",
         "tFrameWindow():OpenDocument(tOther)\nprint(tApp():GetCurrentIO():GetDatasource() == tOther)\n",
         "true\n",
         {{false, {L"edited by the batch run", L"beta", L"gamma"}}}},
        {"the document closed", "print(tFrameWindow():TryCloseCurrentDocument())\n", "true\n",
         {{false, {L"edited by the batch run", L"beta", L"gamma"}}}},
        {"the run's end", "", "", {{false, {L"edited by the batch run", L"beta", L"gamma"}}}},
        {"two documents of one title changed in turn",
         "tFrameWindow():OpenDocument(tOther)\n" + sEditOther + "print(tFrameWindow():TryCloseCurrentDocument())\n",
         "true\n",
         {{false, {L"edited by the batch run", L"beta", L"gamma"}}, {true, {L"alpha", L"other edit", L"gamma"}}}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        const tsChangedTermbase t = ChangedTermbase("batch-kept", c.sThen);
        const tsBatchRun r = RunBatch(t.sHome, "--runluascript '" + t.sScript + "' '" + t.sTermbase + "'");
        ASSERT_EQ(r.nExit, 0) << r.sStderr;
        EXPECT_EQ(r.sStdout, c.sPrinted);
        const std::string sOffered = qtest::ReadFile(t.sHome + "/data/wqTerm/Recovery/Closed with unsaved changes.txt");
        ASSERT_EQ(CountOf(r.sLog, kKeptSaid), c.aKept.size()) << r.sLog;
        size_t nAt = 0;
        for (const auto& kept : c.aKept)
        {
            const std::string sDocument = kept.first ? t.sOther : t.sTermbase;
            const std::string sSaid = "the unsaved changes of " + sDocument + " " + kKeptSaid;
            nAt = r.sLog.find(sSaid, nAt);
            ASSERT_NE(nAt, std::string::npos) << r.sLog;
            const std::string sCopy = AfterInLog(r.sLog.substr(nAt), sSaid);
            nAt += sSaid.size();
            EXPECT_EQ(qtest::FirstTermsOfFile(sCopy), kept.second) << sCopy;
            // The next start offers it, and only this user reads it.
            EXPECT_TRUE(Has(sOffered, sDocument + "\t" + sCopy + "\n")) << sOffered;
            struct stat st{};
            ASSERT_EQ(::stat(sCopy.c_str(), &st), 0) << sCopy;
            EXPECT_EQ(st.st_mode & 0777, 0600u);
        }
        // The documents' own files are as they were saved.
        for (const std::string& sFile : {t.sTermbase, t.sOther})
            EXPECT_EQ(qtest::FirstTermsOfFile(sFile), (std::vector<std::wstring>{L"alpha", L"beta", L"gamma"}))
                << sFile;
    }
}

// Where the copy cannot be kept, the document stays open with its changes:
// the script's open and close are refused, the log says why.
TEST(BatchRun, AChangedDocumentStaysOpenWhenItsRecoveryCopyCannotBeKept)
{
    struct
    {
        const char* sCase;
        bool bFile; // a file where the folder would be, else a folder nobody may write in
    } aCases[] = {
        {"a file in the recovery folder's place", true},
        {"a recovery folder that cannot be written", false},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        // The system's administrator writes in any folder.
        if (!c.bFile && ::geteuid() == 0)
            continue;
        const tsChangedTermbase t =
            ChangedTermbase("batch-unkept", "tFrameWindow():OpenDocument(tOther)\n"
                                            "print(tApp():GetCurrentIO():GetDatasource() == tTermbase)\n"
                                            "print(tFrameWindow():TryCloseCurrentDocument())\n"
                                            "print(tApp():GetCurrentDoc():IsDirty())\n");
        const std::string sRecovery = t.sHome + "/data/wqTerm/Recovery";
        ASSERT_EQ(std::system(("mkdir -p '" + t.sHome + "/data/wqTerm'").c_str()), 0);
        if (c.bFile)
            qtest::WriteFile(sRecovery, "not a folder");
        else
            ASSERT_EQ(::mkdir(sRecovery.c_str(), 0500), 0);
        const tsBatchRun r = RunBatch(t.sHome, "--runluascript '" + t.sScript + "' '" + t.sTermbase + "'");
        ::chmod(sRecovery.c_str(), 0700);
        // Nor could the run's end keep them: it says so, and fails.
        EXPECT_EQ(r.nExit, 1) << r.sStderr;
        EXPECT_EQ(r.sStdout, "true\nfalse\ntrue\n") << r.sStderr;
        EXPECT_FALSE(Has(r.sLog, kKeptSaid)) << r.sLog;
        EXPECT_EQ(CountOf(r.sLog, "ERROR:TakeCareOfDirtyDocument: the unsaved changes could not be kept in a recovery "
                                  "copy (the copy "),
                  2u)
            << r.sLog;
        EXPECT_EQ(CountOf(r.sLog, "could not be noted for the next start in " + sRecovery + "); not closing"), 2u)
            << r.sLog;
        EXPECT_TRUE(Has(r.sStderr, "wqTerm: the unsaved changes could not be kept in a recovery copy (the copy "))
            << r.sStderr;
        EXPECT_EQ(qtest::FirstTermsOfFile(t.sTermbase), (std::vector<std::wstring>{L"alpha", L"beta", L"gamma"}));
    }
}
