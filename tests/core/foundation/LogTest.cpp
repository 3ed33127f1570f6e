#include "foundation/vkBuildInfo.h"
#include "foundation/vkLog.h"
#include "foundation/vkUtils.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
const std::regex kPrefix("^[0-9]{8} [0-9]{2}:[0-9]{2}:[0-9]{2}\\|");

std::string NewLogPath()
{
    return qtest::MakeTempDir("log") + "/wqTerm.log";
}

void OpenLog(const std::string& sPath)
{
    g_sLogFilename = tFromUTF8(sPath);
    vkLogInit(g_sLogFilename.c_str());
}

std::vector<std::string> SplitLines(const std::string& s)
{
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string sLine; std::getline(in, sLine);)
        lines.push_back(sLine);
    return lines;
}

// The lines written by f into a fresh log file, without the two start lines
// and the shut-down line; each line keeps its prefix.
std::vector<std::string> LoggedLines(const std::function<void()>& f)
{
    const std::string sPath = NewLogPath();
    OpenLog(sPath);
    f();
    vkLogDone();
    std::vector<std::string> lines = SplitLines(qtest::ReadFile(sPath));
    EXPECT_GE(lines.size(), 3u);
    if (lines.size() < 3)
        return {};
    return std::vector<std::string>(lines.begin() + 2, lines.end() - 1);
}

// The line without its date-and-time prefix; a line without a prefix fails.
std::string Text(const std::string& sLine)
{
    std::smatch m;
    EXPECT_TRUE(std::regex_search(sLine, m, kPrefix)) << "no prefix: " << sLine;
    return m.empty() ? sLine : m.suffix().str();
}

std::vector<std::string> Texts(const std::vector<std::string>& lines)
{
    std::vector<std::string> texts;
    for (const std::string& s : lines)
        texts.push_back(Text(s));
    return texts;
}

// What f writes to standard output.
std::string CapturedStdout(const std::function<void()>& f)
{
    const std::string sPath = qtest::MakeTempDir("stdout") + "/out.txt";
    std::fflush(stdout);
    const int nSaved = dup(STDOUT_FILENO);
    const int nFd = open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(nFd, STDOUT_FILENO);
    close(nFd);
    f();
    std::fflush(stdout);
    dup2(nSaved, STDOUT_FILENO);
    close(nSaved);
    return qtest::ReadFile(sPath);
}

template <typename T> T* FindChild(wxWindow* pParent)
{
    for (wxWindow* pChild : pParent->GetChildren())
        if (auto* p = dynamic_cast<T*>(pChild))
            return p;
    return nullptr;
}
}

TEST(Log, LineIsDateSpaceTimeBarTextAndLineFeed)
{
    const std::string sPath = NewLogPath();
    OpenLog(sPath);
    vkLog(L"hello %d", 5);
    vkLogDone();
    const std::string sAll = qtest::ReadFile(sPath);
    const std::regex line("[0-9]{8} [0-9]{2}:[0-9]{2}:[0-9]{2}\\|hello 5\n");
    std::vector<std::string> lines = SplitLines(sAll);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[2] + "\n", line)) << lines[2];
    EXPECT_EQ(Text(lines[3]), "Log system shutdown.");
    EXPECT_EQ(sAll.back(), '\n');
    EXPECT_NE(sAll.substr(0, 3), "\xEF\xBB\xBF");
}

TEST(Log, InitEmptiesTheFileAndWritesTheTwoStartLines)
{
    const std::string sPath = NewLogPath();
    qtest::WriteFile(sPath, "old contents\n");
    OpenLog(sPath);
    vkLogDone();
    std::vector<std::string> lines = SplitLines(qtest::ReadFile(sPath));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Text(lines[0]), "Log system started.");
    EXPECT_EQ(Text(lines[1]), std::string("Quarn build date/time: ") + tGetBuildDate() + " " + tGetBuildTime());
}

TEST(Log, NothingReachesTheFileBeforeInitOrAfterDone)
{
    const std::string sPath = NewLogPath();
    vkLog(L"before init");
    OpenLog(sPath);
    vkLogDone();
    const std::string sClosed = qtest::ReadFile(sPath);
    std::string sOut = CapturedStdout([] {
        vkLog(L"after done");
        tcLog::Log("plain after done\n");
    });
    EXPECT_EQ(qtest::ReadFile(sPath), sClosed);
    EXPECT_EQ(sClosed.find("before init"), std::string::npos);
    EXPECT_EQ(sOut, "after done\nplain after done\n");
}

TEST(Log, IndentScopeBracesStandAtTheOuterLevel)
{
    auto lines = Texts(LoggedLines([] {
        {
            tcLogIndentHelper scope;
            vkLog(L"inner");
            {
                tcLogIndentHelper named("Section ");
                vkLog(L"deeper");
            }
        }
        vkLog(L"after");
    }));
    const std::vector<std::string> expected = {"{", "  inner", "  Section {", "    deeper", "  }", "}", "after"};
    EXPECT_EQ(lines, expected);
}

TEST(Log, ALineRepeatedManyTimesIsWrittenWithItsCount)
{
    std::string sOut;
    auto lines = Texts(LoggedLines([&] {
        sOut = CapturedStdout([] {
            for (int i = 0; i < 10371; ++i)
                vkLog(L"SetSelectedSection:0->0");
            vkLog(L"other");
            vkLog(L"other");
            vkLogN(L"other");
            vkLog(L"");
            {
                // The same text at another depth is another line.
                tcLogIndentHelper scope;
                vkLog(L"other");
            }
            vkLog(L"");
            vkLog(L"");
            vkLog(L"last");
            vkLog(L"last");
        });
    }));
    // Three copies in a row are written, the rest counted.
    const std::vector<std::string> expected = {"SetSelectedSection:0->0",
                                               "SetSelectedSection:0->0",
                                               "SetSelectedSection:0->0",
                                               "(the line above came 10368 more times)",
                                               "other",
                                               "other",
                                               "other",
                                               "{",
                                               "  other",
                                               "}",
                                               "",
                                               "",
                                               "last",
                                               "last"};
    EXPECT_EQ(lines, expected) << ::testing::PrintToString(lines);
    // The echo on standard output keeps every line.
    size_t nEchoed = 0;
    for (size_t p = sOut.find("SetSelectedSection:0->0"); p != std::string::npos;
         p = sOut.find("SetSelectedSection:0->0", p + 1))
        ++nEchoed;
    EXPECT_EQ(10371u, nEchoed);
}

TEST(Log, ContinuedTextJoinsTheNextLine)
{
    auto lines = LoggedLines([] {
        vkLogN(L"a");
        vkLog(L"b");
        vkLogN(L"x%d", 1);
        vkLogN(L"y");
        tcLog::LogStr(std::string("z"), true);
    });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Text(lines[0]), "ab");
    EXPECT_EQ(Text(lines[1]), "x1yz");
}

TEST(Log, EmptyTextsWriteNothingExceptAnEndedLine)
{
    auto lines = LoggedLines([] {
        tcLog::Log("");
        tcLog::Log(static_cast<const char*>(nullptr));
        tcLog::Log(static_cast<const wchar_t*>(nullptr));
        tcLog::Log(std::wstring());
        tcLog::LogStr(std::string(), false);
        vkLog(nullptr);
        tcLog::LogStr(std::wstring(), true);
        tcLog::LogStr(std::string(), true);
    });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Text(lines[0]), "");
    EXPECT_EQ(Text(lines[1]), "");
}

TEST(Log, PlainTextsAreWrittenUnchanged)
{
    auto lines = LoggedLines([] {
        tcLog::Log("narrow \xC3\xA9 %s\n");
        tcLog::Log(L"wide \u00E9 %S\n");
        tcLog::LogStr(std::wstring(L"str"), true);
    });
    const std::vector<std::string> expected = {"narrow \xC3\xA9 %s", "wide \xC3\xA9 %S", "str"};
    EXPECT_EQ(Texts(lines), expected);
}

TEST(Log, FormatsTakeWideForLowerAndNarrowForUpperS)
{
    struct tsCase
    {
        std::function<void()> log;
        std::string sExpected;
    };
    const std::vector<tsCase> cases = {
        {[] { vkLog(L"[%s|%S]", L"w\u00EFde", "n\xC3\xA1rrow"); }, "[w\xC3\xAF" "de|n\xC3\xA1rrow]"},
        {[] { vkLog(L"[%-5s|%5s]", L"ab", L"cd"); }, "[ab   |   cd]"},
        {[] { vkLog(L"[%.*s]", 2, L"abcdef"); }, "[ab]"},
        {[] { vkLog(L"[%-4S|%.2S]", "ab", "xyz"); }, "[ab  |xy]"},
        {[] { vkLog(L"[%ls]", L"already wide"); }, "[already wide]"},
        {[] { vkLog(L"%%s and %d%%", 5); }, "%s and 5%"},
        {[] { vkLog(L"%%%s", L"p"); }, "%p"},
        {[] { vkLog(L"%2$s %1$s", L"world", L"hello"); }, "hello world"},
        {[] { vkLog(L"%c%5.1f%x", L'q', 2.25, 255u); }, "q  2.2ff"},
        {[] { vkLogError(L"bad %s", L"thing"); }, "ERROR:bad thing"},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        auto lines = LoggedLines(cases[i].log);
        ASSERT_EQ(lines.size(), 1u) << "case " << i;
        EXPECT_EQ(Text(lines[0]), cases[i].sExpected) << "case " << i;
    }
}

TEST(Log, OverlongTextIsCutAtTheBufferEndAndStillEndsItsLine)
{
    const std::wstring sLong(3000000, L'x');
    auto lines = LoggedLines([&] { vkLog(L"%s", sLong.c_str()); vkLog(L"next"); });
    ASSERT_EQ(lines.size(), 2u);
    const std::string sCut = Text(lines[0]);
    EXPECT_GT(sCut.size(), 2000000u);
    EXPECT_LT(sCut.size(), sLong.size());
    EXPECT_EQ(sCut.find_first_not_of('x'), std::string::npos);
    EXPECT_EQ(Text(lines[1]), "next");
}

// A file that stops taking lines (a full disk; here a file-size limit) and
// then takes them again: the lines between are said to be lost, once, in
// the file and on standard error, with their span, and no two lines of the
// file run together, not even the one the failure cut.
TEST(Log, LinesTheFileCouldNotTakeAreNotedOnceAndNoLinesRunTogether)
{
    const std::string sDir = qtest::MakeTempDir("log-full");
    const std::string sPath = sDir + "/wqTerm.log", sErr = sDir + "/stderr.txt";
    std::fflush(nullptr);
    const pid_t nPid = fork();
    ASSERT_GE(nPid, 0);
    if (nPid == 0)
    {
        std::freopen(sErr.c_str(), "w", stderr);
        std::signal(SIGXFSZ, SIG_IGN);
        OpenLog(sPath);
        vkLog(L"before the disk filled");
        struct stat st;
        stat(sPath.c_str(), &st);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t nOld = limit.rlim_cur;
        // Room for part of the next line only.
        limit.rlim_cur = static_cast<rlim_t>(st.st_size) + 30;
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i < 5; ++i)
            vkLog(L"lost line %d of the full disk", i);
        limit.rlim_cur = nOld;
        setrlimit(RLIMIT_FSIZE, &limit);
        vkLog(L"after the disk had room again");
        vkLog(L"and one more");
        vkLogDone();
        std::fflush(nullptr);
        _exit(0);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(nPid, &nStatus, 0), nPid);
    ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
    const std::string sAll = qtest::ReadFile(sPath);
    std::vector<std::string> texts;
    for (const std::string& sLine : SplitLines(sAll))
    {
        // Every line begins as a line does, and holds no second prefix.
        ASSERT_TRUE(std::regex_search(sLine, kPrefix)) << sAll;
        EXPECT_EQ(std::string::npos, sLine.find('|', 18)) << sLine;
        texts.push_back(Text(sLine));
    }
    const auto Find = [&](const std::string& s) {
        return std::find_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(s, 0) == 0; }) -
               texts.begin();
    };
    const auto nBefore = Find("before the disk filled"), nNote = Find("Log: "), nAfter = Find("after the disk");
    ASSERT_LT(nNote, static_cast<long>(texts.size())) << sAll;
    ASSERT_LT(nBefore, nNote) << sAll;
    EXPECT_EQ(nNote + 1, nAfter) << sAll;
    // Between them at most the start of the line the failure cut, ended.
    EXPECT_LE(nNote - nBefore, 2) << sAll;
    if (nNote - nBefore == 2)
    {
        const std::string& sCut = texts[static_cast<size_t>(nBefore + 1)];
        EXPECT_EQ(0u, std::string("lost line 0 of the full disk").rfind(sCut, 0)) << sCut;
        EXPECT_LT(sCut.size(), std::string("lost line 0 of the full disk").size());
    }
    const std::regex note("Log: 5 lines \\([0-9]+ bytes\\) from [0-9]{8} [0-9:]{8} to [0-9]{8} [0-9:]{8} could not "
                          "be written \\(.+\\) and are lost");
    EXPECT_TRUE(std::regex_match(texts[static_cast<size_t>(nNote)], note)) << texts[static_cast<size_t>(nNote)];
    EXPECT_EQ(1, std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("Log: ", 0) == 0; }));
    EXPECT_EQ(0, std::count_if(texts.begin() + nNote, texts.end(),
                               [](const std::string& t) { return t.rfind("lost line", 0) == 0; }));
    EXPECT_LT(Find("and one more"), static_cast<long>(texts.size()));
    // Standard error heard when the loss began and when it ended, once each.
    const std::string sStderr = qtest::ReadFile(sErr);
    std::vector<std::string> errs;
    for (const std::string& sLine : SplitLines(sStderr))
        if (sLine.rfind("Log file ", 0) == 0)
            errs.push_back(sLine);
    ASSERT_EQ(2u, errs.size()) << sStderr;
    EXPECT_NE(std::string::npos, errs[0].find("could not be written")) << errs[0];
    EXPECT_NE(std::string::npos, errs[0].find(sPath)) << errs[0];
    EXPECT_NE(std::string::npos, errs[1].find("5 lines")) << errs[1];
}

TEST(Log, StandardOutputGetsTheTextWithoutPrefixOrIndent)
{
    const std::string sPath = NewLogPath();
    OpenLog(sPath);
    std::string sOut = CapturedStdout([] {
        vkLogIndentInc();
        vkLog(L"echo %d", 7);
        vkLogError(L"e");
        vkLogN(L"par");
        tcLog::LogStr(std::string("tial"), true);
        vkLogIndentDec();
    });
    vkLogDone();
    EXPECT_EQ(sOut, "echo 7\nERROR:e\npartial\n");
    auto lines = SplitLines(qtest::ReadFile(sPath));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(Text(lines[2]), "  echo 7");
    EXPECT_EQ(Text(lines[4]), "  partial");
}

TEST(Log, ThreadsEachFormatIntoTheirOwnBuffer)
{
    auto lines = LoggedLines([] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 50; ++i)
                    vkLog(L"thread %d line %d %s", t, i, L"end");
            });
        for (auto& th : threads)
            th.join();
    });
    ASSERT_EQ(lines.size(), 200u);
    const std::regex text("thread [0-3] line [0-9]+ end");
    for (const std::string& s : lines)
        EXPECT_TRUE(std::regex_match(Text(s), text)) << s;
}

TEST(Log, EveryCallReturnsWithItsTextInTheFileWhileOtherThreadsLog)
{
    const std::string sPath = NewLogPath();
    OpenLog(sPath);
    std::atomic<bool> bStop{false};
    std::vector<int> aCounts(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int& n = aCounts[static_cast<size_t>(t)]; n < 3000 && !bStop; ++n)
                vkLog(L"busy %d %d %s", t, n, std::wstring(t * 40, L'b').c_str());
        });
    struct tsCase
    {
        const char* sCall;
        std::function<void(const std::string&)> log;
    };
    const std::vector<tsCase> cases = {
        {"vkLog", [](const std::string& s) { vkLog(L"%S", s.c_str()); }},
        {"vkLogError", [](const std::string& s) { vkLogError(L"%S", s.c_str()); }},
        {"tcLog::Log", [](const std::string& s) { tcLog::Log(s + "\n"); }},
        {"tcLog::LogStr narrow", [](const std::string& s) { tcLog::LogStr(s, true); }},
        {"tcLog::LogStr wide", [](const std::string& s) { tcLog::LogStr(tFromUTF8(s), true); }},
        {"LogLineUnwaited then WaitWritten",
         [](const std::string& s) { tcLog::WaitWritten(tcLog::LogLineUnwaited(s.data(), s.size())); }},
    };
    for (int nRound = 0; nRound < 10; ++nRound)
        for (const tsCase& c : cases)
        {
            const std::string sMark = std::string("mark ") + c.sCall + " " + std::to_string(nRound);
            c.log(sMark);
            EXPECT_NE(qtest::ReadFile(sPath).find(sMark + "\n"), std::string::npos) << sMark;
        }
    bStop = true;
    for (auto& th : threads)
        th.join();
    vkLogDone();

    // Every line arrives once and whole.
    const std::regex busy("busy ([0-3]) ([0-9]+) b*");
    std::vector<std::vector<bool>> aSeen(4);
    for (int t = 0; t < 4; ++t)
        aSeen[static_cast<size_t>(t)].assign(static_cast<size_t>(aCounts[static_cast<size_t>(t)]), false);
    size_t nMarks = 0;
    for (const std::string& sLine : SplitLines(qtest::ReadFile(sPath)))
    {
        const std::string sText = Text(sLine);
        std::smatch m;
        if (std::regex_match(sText, m, busy))
        {
            const size_t t = std::stoul(m[1]);
            const size_t n = std::stoul(m[2]);
            ASSERT_LT(n, aSeen[t].size()) << sLine;
            EXPECT_FALSE(aSeen[t][n]) << sLine;
            EXPECT_EQ(sText.size() - sText.find_last_not_of('b') - 1, t * 40) << sLine;
            aSeen[t][n] = true;
        }
        else if (sText.find("mark ") != std::string::npos)
            ++nMarks;
    }
    EXPECT_EQ(nMarks, 10 * cases.size());
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(std::count(aSeen[static_cast<size_t>(t)].begin(), aSeen[static_cast<size_t>(t)].end(), false), 0)
            << "thread " << t;
}

TEST(Log, VisibleWarningFromAWorkerThreadIsLoggedThereAndShownByTheMainThread)
{
    wxFrame* pBefore = vkLogWindowFrame();
    std::string sOut;
    auto lines = LoggedLines([&] {
        sOut = CapturedStdout([] {
            std::thread([] {
                vkLogVisibleWarning(L"from worker %d", 1);
                vkLogVisibleWarningStr(std::wstring(L"wide"));
                vkLogVisibleWarningStr(std::string("narrow \xC3\xA9"));
            }).join();
        });
    });
    const std::vector<std::string> expected = {"Visible warning: from worker 1", "Visible warning: wide",
                                               "Visible warning: narrow \xC3\xA9"};
    EXPECT_EQ(Texts(lines), expected);
    EXPECT_NE(sOut.find("Visible warning: wide\n"), std::string::npos) << sOut;
    // The worker left the window alone.
    EXPECT_EQ(vkLogWindowFrame(), pBefore);
    if (!qtest::HaveGui())
        return;
    qtest::PumpEvents(200);
    wxFrame* pFrame = vkLogWindowFrame();
    ASSERT_NE(pFrame, nullptr);
    EXPECT_TRUE(pFrame->IsShown());
    auto* pText = FindChild<wxTextCtrl>(pFrame);
    ASSERT_NE(pText, nullptr);
    const wxString sShown = pText->GetValue();
    for (const char* s : {"from worker 1\n", "wide\n", "narrow \xC3\xA9\n"})
        EXPECT_NE(sShown.find(wxString::FromUTF8(s)), wxString::npos) << s << " in " << sShown;
}

TEST(Log, VisibleWarningOnTheMainThreadLogsAndShowsTheBareText)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    auto lines = LoggedLines([] {
        vkLogVisibleWarning(L"Careful %d %S", 3, "\xC3\xA9");
        vkLogVisibleWarningStr(std::string());
        vkLogVisibleWarningStr(std::wstring());
        vkLogVisibleWarningStr(std::string("utf8 \xC3\xA9"));
    });
    const std::vector<std::string> expected = {"Visible warning: Careful 3 \xC3\xA9", "Visible warning: utf8 \xC3\xA9"};
    EXPECT_EQ(Texts(lines), expected);

    wxFrame* pFrame = vkLogWindowFrame();
    ASSERT_NE(pFrame, nullptr);
    EXPECT_TRUE(pFrame->IsShown());
    EXPECT_EQ(pFrame->GetTitle(), "Log");
    EXPECT_EQ(pFrame->GetStatusBar(), nullptr);
    auto* pText = FindChild<wxTextCtrl>(pFrame);
    ASSERT_NE(pText, nullptr);
    const wxString sShown = pText->GetValue();
    EXPECT_NE(sShown.find(wxString::FromUTF8("Careful 3 \xC3\xA9\n")), wxString::npos) << sShown;
    EXPECT_EQ(sShown.find("Visible warning"), wxString::npos) << sShown;
    EXPECT_EQ(pFrame->GetSize().GetHeight(), 300);

    auto* pButton = dynamic_cast<wxButton*>(pFrame->FindWindow(17999));
    ASSERT_NE(pButton, nullptr);
    EXPECT_EQ(pButton->GetLabel(), "Send report");
    auto* pStatic = FindChild<wxStaticText>(pFrame);
    ASSERT_NE(pStatic, nullptr);
    EXPECT_TRUE(pStatic->GetLabel().StartsWith("You may send a report of this logged information"));

    // Closing only hides the window; the next warning shows it again.
    qtest::PumpEvents(200);
    pFrame->Close();
    qtest::PumpEvents(200);
    ASSERT_EQ(vkLogWindowFrame(), pFrame);
    EXPECT_FALSE(pFrame->IsShown());
    vkLogVisibleWarning(L"again");
    EXPECT_TRUE(pFrame->IsShown());
}

TEST(Log, VisibleWarningWithoutAGuiStillReachesTheLog)
{
    if (qtest::HaveGui())
    {
        EXPECT_EQ(qtest::RunTestWithoutDisplay("Log.VisibleWarningWithoutAGuiStillReachesTheLog"), 0);
        return;
    }
    auto lines = LoggedLines([] { vkLogVisibleWarning(L"headless %s", L"run"); });
    const std::vector<std::string> expected = {"Visible warning: headless run"};
    EXPECT_EQ(Texts(lines), expected);
    EXPECT_EQ(vkLogWindowFrame(), nullptr);
}

TEST(LogDeathTest, ProgrammingErrorsEndTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(vkLogIndentDec(), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(
        {
            tcLogIndentHelper scope;
            vkLogIndentDec();
            vkLogIndentDec();
        },
        testing::ExitedWithCode(255), "");
    const std::string sPath = NewLogPath();
    EXPECT_EXIT(
        {
            OpenLog(sPath);
            OpenLog(sPath);
        },
        testing::ExitedWithCode(255), "");
    EXPECT_EXIT(
        {
            tcLog::Done();
            OpenLog(sPath);
        },
        testing::ExitedWithCode(255), "");
}

TEST(Log, LogWindowIsPlacedByTheBottomRightOfTheTopWindow)
{
    if (!qtest::HaveGui())
        GTEST_SKIP() << "no display";
    if (vkLogWindowFrame())
        GTEST_SKIP() << "the log window of this process exists already";
    auto* pTop = new wxFrame(nullptr, wxID_ANY, "top", wxPoint(100, 500), wxSize(600, 400));
    pTop->Show();
    wxTheApp->SetTopWindow(pTop);
    qtest::PumpEvents(100);
    const wxPoint topPos = pTop->GetPosition();
    const wxSize topSize = pTop->GetSize();

    LoggedLines([] { vkLogVisibleWarning(L"placed"); });
    wxFrame* pFrame = vkLogWindowFrame();
    ASSERT_NE(pFrame, nullptr);
    const int nWidth = std::max(200, pFrame->GetSize().GetWidth());
    EXPECT_EQ(pFrame->GetPosition(),
              wxPoint(topPos.x + topSize.GetWidth() + 60 - nWidth, topPos.y + topSize.GetHeight() - 320));

    wxTheApp->SetTopWindow(nullptr);
    pTop->Destroy();
    qtest::PumpEvents(50);
}

TEST(Log, AURLsPasswordReachesNeitherTheFileNorStandardOutput)
{
    std::vector<std::string> lines;
    const std::string sOut = CapturedStdout([&] {
        lines = LoggedLines([] {
            vkLog(L"GetURL: %s", L"http://ann:Secret7@example.org/x");
            vkLogError(L"failed: %S", "https://TOKEN99@h.example/y");
        });
    });
    EXPECT_EQ(Texts(lines), (std::vector<std::string>{"GetURL: http://ann:***@example.org/x",
                                                      "ERROR:failed: https://***@h.example/y"}));
    EXPECT_EQ(sOut.find("Secret7"), std::string::npos) << sOut;
    EXPECT_EQ(sOut.find("TOKEN99"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("http://ann:***@example.org/x"), std::string::npos) << sOut;
}
