// The log file among processes: its lock, the names of other copies' logs,
// its rotation, and a batch run's standard streams.
#include "foundation/vkLog.h"
#include "foundation/vkPlatformLinux.h"
#include "foundation/vkUtils.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> FileLines(const std::string& s)
{
    std::vector<std::string> a;
    std::istringstream in(s);
    for (std::string sLine; std::getline(in, sLine);)
        a.push_back(sLine.size() > 18 ? sLine.substr(18) : sLine);
    return a;
}

bool PathExists(const std::string& sPath)
{
    struct stat info;
    return ::stat(sPath.c_str(), &info) == 0;
}

mode_t ModeOf(const std::string& sPath)
{
    struct stat info;
    return ::lstat(sPath.c_str(), &info) == 0 ? (info.st_mode & 07777) : 07777;
}

void OpenLogAt(const std::string& sPath)
{
    g_sLogFilename = tFromUTF8(sPath);
    vkLogInit(g_sLogFilename.c_str());
}

// Another process that holds the advisory lock of each path, as a running
// copy of the program does, and writes one more line to each when told to
// go on, as that copy goes on logging.
class tcLockHolder
{
public:
    explicit tcLockHolder(const std::vector<std::string>& aPaths)
    {
        if (::pipe(m_aReady) != 0 || ::pipe(m_aGo) != 0)
            return;
        m_nPid = ::fork();
        if (m_nPid == 0)
        {
            std::vector<int> aFds;
            for (const std::string& sPath : aPaths)
            {
                const int nFd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                if (nFd < 0 || ::flock(nFd, LOCK_EX | LOCK_NB) != 0)
                    ::_exit(2);
                aFds.push_back(nFd);
            }
            char c = 'r';
            if (::write(m_aReady[1], &c, 1) != 1 || ::read(m_aGo[0], &c, 1) != 1)
                ::_exit(3);
            for (int nFd : aFds)
                if (::write(nFd, "theirs after\n", 13) != 13)
                    ::_exit(4);
            ::_exit(0);
        }
        char c = 0;
        m_bReady = m_nPid > 0 && ::read(m_aReady[0], &c, 1) == 1;
    }
    // Lets the holder write its line and end; its exit status.
    int Finish()
    {
        if (m_nPid <= 0)
            return -1;
        const char c = 'g';
        if (::write(m_aGo[1], &c, 1) != 1)
            ::kill(m_nPid, SIGKILL);
        int nStatus = 0;
        ::waitpid(m_nPid, &nStatus, 0);
        m_nPid = -1;
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }
    ~tcLockHolder()
    {
        Finish();
        for (int nFd : {m_aReady[0], m_aReady[1], m_aGo[0], m_aGo[1]})
            if (nFd >= 0)
                ::close(nFd);
    }
    bool IsReady() const { return m_bReady; }

private:
    pid_t m_nPid = -1;
    int m_aReady[2] = {-1, -1};
    int m_aGo[2] = {-1, -1};
    bool m_bReady = false;
};

// What f writes to the file descriptor, which is redirected meanwhile.
std::string CapturedStream(int nFd, FILE* pStream, const std::function<void()>& f)
{
    const std::string sPath = qtest::MakeTempDir("stream") + "/out.txt";
    std::fflush(pStream);
    const int nSaved = ::dup(nFd);
    const int nFile = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(nFile, nFd);
    ::close(nFile);
    f();
    std::fflush(pStream);
    ::dup2(nSaved, nFd);
    ::close(nSaved);
    return qtest::ReadFile(sPath);
}
}

TEST(LogFile, ANameHeldByAnotherProcessIsLeftWholeAndTheNextFreeNameIsTaken)
{
    struct
    {
        const char* sCase;
        std::vector<std::string> aHeld;
        std::string sTaken;
    } aCases[] = {
        {"nothing held", {}, "wqTerm.log"},
        {"the name held", {"wqTerm.log"}, "wqTerm-2.log"},
        {"two names held", {"wqTerm.log", "wqTerm-2.log"}, "wqTerm-3.log"},
        {"a gap is taken", {"wqTerm.log", "wqTerm-3.log"}, "wqTerm-2.log"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sCase);
        const std::string sDir = qtest::MakeTempDir("logheld");
        std::vector<std::string> aHeld;
        for (const std::string& sName : c.aHeld)
        {
            aHeld.push_back(sDir + "/" + sName);
            qtest::WriteFile(aHeld.back(), "theirs\n");
        }
        tcLockHolder holder(aHeld);
        ASSERT_TRUE(holder.IsReady());
        OpenLogAt(sDir + "/wqTerm.log");
        EXPECT_EQ(g_sLogFilename, tFromUTF8(sDir + "/" + c.sTaken));
        vkLog(L"mine");
        // The other copy goes on writing while this one logs.
        EXPECT_EQ(holder.Finish(), 0);
        vkLog(L"mine again");
        vkLogDone();
        for (const std::string& sPath : aHeld)
            EXPECT_EQ(qtest::ReadFile(sPath), "theirs\ntheirs after\n") << sPath;
        const std::vector<std::string> aMine = FileLines(qtest::ReadFile(sDir + "/" + c.sTaken));
        ASSERT_EQ(aMine.size(), 5u);
        EXPECT_EQ(aMine[0], "Log system started.");
        EXPECT_EQ(aMine[2], "mine");
        EXPECT_EQ(aMine[3], "mine again");
        EXPECT_EQ(aMine[4], "Log system shutdown.");
    }
}

// The lines of the run before are kept beside it, rotated like a full log.
TEST(LogFile, ANameNoLongerHeldIsTakenAgainAndStartsEmpty)
{
    const std::string sDir = qtest::MakeTempDir("logfreed");
    const std::string sPath = sDir + "/wqTerm.log";
    {
        tcLockHolder holder({sPath});
        ASSERT_TRUE(holder.IsReady());
        EXPECT_EQ(holder.Finish(), 0);
    }
    ASSERT_EQ(::chmod(sPath.c_str(), 0644), 0);
    OpenLogAt(sPath);
    vkLogDone();
    EXPECT_EQ(g_sLogFilename, tFromUTF8(sPath));
    EXPECT_EQ(FileLines(qtest::ReadFile(sPath)).size(), 3u);
    EXPECT_FALSE(PathExists(sDir + "/wqTerm-2.log"));
    EXPECT_EQ(ModeOf(sPath), 0600u) << "a log an older run left open to others is closed";
    EXPECT_NE(qtest::ReadFile(sPath + ".1").find("theirs"), std::string::npos) << "the previous run's lines are kept";
    EXPECT_EQ(ModeOf(sPath + ".1"), 0600u);
    // The next start keeps this run's lines in turn.
    OpenLogAt(sPath);
    vkLogDone();
    EXPECT_EQ(FileLines(qtest::ReadFile(sPath + ".1")).size(), 3u);
    EXPECT_NE(qtest::ReadFile(sPath + ".2").find("theirs"), std::string::npos);
}

// A log sent to something that is not a file (a device, a pipe) leaves its
// mode alone, since others need /dev/null as it is, and gets the lines
// although it cannot be emptied.
TEST(LogFile, ALogThatIsNoFileKeepsItsModeAndGetsTheLines)
{
    const std::string sPipe = qtest::MakeTempDir("logpipe") + "/pipe";
    ASSERT_EQ(::mkfifo(sPipe.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(sPipe.c_str(), 0644), 0);
    // A reader, so that opening it for writing does not wait.
    const int nReader = ::open(sPipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(nReader, 0);
    vkLogInit(tFromUTF8(sPipe).c_str());
    vkLog(L"into the pipe");
    vkLogDone();
    std::string sRead;
    char buf[4096];
    for (ssize_t n; (n = ::read(nReader, buf, sizeof buf)) > 0;)
        sRead.append(buf, static_cast<size_t>(n));
    ::close(nReader);
    EXPECT_EQ(ModeOf(sPipe), 0644u);
    EXPECT_NE(sRead.find("into the pipe"), std::string::npos) << sRead;
}

// A program started while the log is open must not hold its lock on: the
// next copy would take it for a running one.
TEST(LogFile, AProgramStartedFromTheProcessDoesNotHoldTheLog)
{
    const std::string sPath = qtest::MakeTempDir("logexec") + "/wqTerm.log";
    OpenLogAt(sPath);
    // The pipe's end closes once the child runs the program.
    int aExec[2] = {-1, -1};
    ASSERT_EQ(::pipe2(aExec, O_CLOEXEC), 0);
    const pid_t nPid = ::fork();
    if (nPid == 0)
    {
        ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(nPid, 0);
    ::close(aExec[1]);
    char c = 0;
    EXPECT_EQ(::read(aExec[0], &c, 1), 0);
    ::close(aExec[0]);
    vkLogDone();
    OpenLogAt(sPath);
    vkLogDone();
    ::kill(nPid, SIGKILL);
    ::waitpid(nPid, nullptr, 0);
    EXPECT_EQ(g_sLogFilename, tFromUTF8(sPath));
}

TEST(LogFile, ALogPastItsSizeMovesToNumberedFilesAndKeepsThreeOfThem)
{
    const std::string sDir = qtest::MakeTempDir("logrotate");
    const std::string sPath = sDir + "/wqTerm.log";
    constexpr uint64_t nMax = 2000;
    vkLogSetMaxBytes(nMax);
    OpenLogAt(sPath);
    for (int i = 0; i < 600; ++i)
        vkLog(L"line %04d", i);
    vkLogDone();
    vkLogSetMaxBytes(kLogDefaultMaxBytes);

    EXPECT_FALSE(PathExists(sPath + ".4"));
    std::vector<std::string> aAll;
    for (const std::string& sFile : {sPath + ".3", sPath + ".2", sPath + ".1", sPath})
    {
        ASSERT_TRUE(PathExists(sFile)) << sFile;
        EXPECT_EQ(ModeOf(sFile), 0600u) << sFile;
        const std::string sText = qtest::ReadFile(sFile);
        // A file ends with the line that took it past its size.
        EXPECT_LT(sText.size(), nMax + 40) << sFile;
        EXPECT_EQ(sText.find('\0'), std::string::npos) << sFile;
        for (const std::string& s : FileLines(sText))
            aAll.push_back(s);
    }
    // The kept files hold the newest lines without a gap, up to the end.
    ASSERT_GT(aAll.size(), 200u);
    EXPECT_EQ(aAll.back(), "Log system shutdown.");
    const std::regex line("line ([0-9]{4})");
    int nLast = -1;
    for (size_t i = 0; i + 1 < aAll.size(); ++i)
    {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(aAll[i], m, line)) << aAll[i];
        const int n = std::stoi(m[1]);
        if (nLast >= 0)
        {
            EXPECT_EQ(n, nLast + 1);
        }
        nLast = n;
    }
    EXPECT_EQ(nLast, 599);
}

TEST(LogFile, WithoutASizeTheLogNeverMoves)
{
    const std::string sPath = qtest::MakeTempDir("lognorotate") + "/wqTerm.log";
    vkLogSetMaxBytes(0);
    OpenLogAt(sPath);
    for (int i = 0; i < 600; ++i)
        vkLog(L"line %04d", i);
    vkLogDone();
    vkLogSetMaxBytes(kLogDefaultMaxBytes);
    EXPECT_FALSE(PathExists(sPath + ".1"));
    EXPECT_EQ(FileLines(qtest::ReadFile(sPath)).size(), 603u);
}

TEST(LogFile, ABatchRunLeavesStandardOutputToItsScript)
{
    const std::string sPath = qtest::MakeTempDir("logbatch") + "/wqTerm.log";
    wxFrame* pWindowBefore = vkLogWindowFrame();
    vkLogBatchRun(true);
    std::string sOut;
    const std::string sErr = CapturedStream(STDERR_FILENO, stderr, [&] {
        sOut = CapturedStream(STDOUT_FILENO, stdout, [&] {
            vkLog(L"before the file");
            OpenLogAt(sPath);
            vkLog(L"in the file");
            vkLogVisibleWarning(L"look at %d", 3);
            vkLogDone();
            vkLog(L"after the file");
        });
    });
    vkLogBatchRun(false);
    EXPECT_EQ(sOut, "");
    // What came before the file was held for it; standard error holds the
    // warning and what came after the file closed.
    EXPECT_EQ(sErr, "Visible warning: look at 3\nafter the file\n");
    const std::vector<std::string> aLines = FileLines(qtest::ReadFile(sPath));
    ASSERT_GE(aLines.size(), 6u);
    EXPECT_EQ(aLines[0], "Log system started.");
    // The library's own start-up lines, when this process still held them,
    // come between the build line and the run's first line.
    const auto itBefore = std::find(aLines.begin(), aLines.end(), "before the file");
    ASSERT_NE(itBefore, aLines.end());
    EXPECT_GE(itBefore - aLines.begin(), 2);
    ASSERT_LT(itBefore + 3, aLines.end());
    EXPECT_EQ(itBefore[1], "in the file");
    EXPECT_EQ(itBefore[2], "Visible warning: look at 3");
    EXPECT_EQ(itBefore[3], "Log system shutdown.");
    EXPECT_EQ(vkLogWindowFrame(), pWindowBefore) << "a batch run shows no log window";
}

// The logs folder and the folders below it are made, or closed, for their
// user alone; what lies above the logs folder stays as it is, and a link is
// never changed.
TEST(LogFile, TheLogsFoldersAreTheirUsersAlone)
{
    const std::string sDir = qtest::MakeTempDir("logfolders");
    ASSERT_EQ(::chmod(sDir.c_str(), 0755), 0);
    const std::string sRoot = sDir + "/state/wqTerm";
    const std::string sOpen = sRoot + "/Kelvora";
    ASSERT_EQ(::mkdir((sDir + "/state").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(sRoot.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(sOpen.c_str(), 0775), 0);
    ASSERT_EQ(::chmod(sOpen.c_str(), 0775), 0);
    const std::string sOther = sDir + "/other";
    ASSERT_EQ(::mkdir(sOther.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(sOther.c_str(), (sOpen + "/Linked").c_str()), 0);

    EXPECT_TRUE(tPlatformMakePrivateFolder(tFromUTF8(sOpen + "/KelvoraErrorReports"), tFromUTF8(sRoot)));
    EXPECT_EQ(ModeOf(sRoot), 0700u);
    EXPECT_EQ(ModeOf(sOpen), 0700u);
    EXPECT_EQ(ModeOf(sOpen + "/KelvoraErrorReports"), 0700u);
    EXPECT_EQ(ModeOf(sDir + "/state"), 0755u) << "above the logs folder";
    EXPECT_EQ(ModeOf(sDir), 0755u);

    EXPECT_TRUE(tPlatformMakePrivateFolder(tFromUTF8(sOpen + "/Linked"), tFromUTF8(sRoot)));
    EXPECT_EQ(ModeOf(sOther), 0755u) << "a link's target is left alone";

    // Missing parents are made private from the start.
    const std::string sNew = sDir + "/fresh/a/b";
    EXPECT_TRUE(tPlatformMakePrivateFolder(tFromUTF8(sNew), tFromUTF8(sDir + "/fresh")));
    EXPECT_EQ(ModeOf(sDir + "/fresh"), 0700u);
    EXPECT_EQ(ModeOf(sDir + "/fresh/a"), 0700u);
    EXPECT_EQ(ModeOf(sNew), 0700u);
    // A path that cannot be a folder.
    qtest::WriteFile(sDir + "/file", "x");
    EXPECT_FALSE(tPlatformMakePrivateFolder(tFromUTF8(sDir + "/file/sub"), tFromUTF8(sDir + "/file")));
}

TEST(LogFile, ABatchRunWhoseFileCannotOpenGivesItsHeldLinesToStandardError)
{
    const std::string sPath = qtest::MakeTempDir("lognofile") + "/missing/wqTerm.log";
    vkLogBatchRun(true);
    std::string sOut;
    const std::string sErr = CapturedStream(STDERR_FILENO, stderr, [&] {
        sOut = CapturedStream(STDOUT_FILENO, stdout, [&] {
            vkLog(L"held line");
            vkLogVisibleWarning(L"held warning");
            OpenLogAt(sPath);
            vkLog(L"later line");
            vkLogDone();
        });
    });
    vkLogBatchRun(false);
    EXPECT_FALSE(vkLogIsOpen());
    EXPECT_EQ(sOut, "");
    const size_t nHeld = sErr.find("held line\n");
    const size_t nCannot = sErr.find("could not be opened");
    const size_t nLater = sErr.find("later line\n");
    ASSERT_NE(nHeld, std::string::npos) << sErr;
    ASSERT_NE(nCannot, std::string::npos) << sErr;
    ASSERT_NE(nLater, std::string::npos) << sErr;
    EXPECT_LT(nHeld, nCannot);
    EXPECT_LT(nCannot, nLater);
    // A warning reaches standard error at once, and only once.
    EXPECT_EQ(sErr.find("held warning"), sErr.rfind("held warning")) << sErr;
    EXPECT_LT(sErr.find("held warning"), nHeld);
}
