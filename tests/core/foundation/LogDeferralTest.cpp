/*
 * Checks that log lines and calls recorded on a worker thread take effect only when another thread
 * replays them. A tcRecording on the worker sends its output into a tcThreadDeferral; after the
 * worker is joined, Replay writes the texts and runs the calls in recorded order, or Discard drops
 * them. The log file is read back to compare the resulting lines.
 */
#include "foundation/vkLog.h"
#include "foundation/vkLogDeferral.h"
#include "foundation/vkUtils.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The texts of the log's lines (prefix cut off) between its start lines and
// the shut-down line.
std::vector<std::string> LoggedTexts(const std::function<void()>& f)
{
    const std::string sPath = qtest::MakeTempDir("logdeferral") + "/wqTerm.log";
    g_sLogFilename = tFromUTF8(sPath);
    vkLogInit(g_sLogFilename.c_str());
    f();
    // Must come before the file is read, since closing the log writes the shut-down line that is
    // cut off below.
    vkLogDone();
    std::vector<std::string> texts;
    std::istringstream in(qtest::ReadFile(sPath));
    for (std::string sLine; std::getline(in, sLine);)
    {
        const size_t nBar = sLine.find('|');
        texts.push_back(nBar == std::string::npos ? sLine : sLine.substr(nBar + 1));
    }
    EXPECT_GE(texts.size(), 3u);
    // ASSERT macros can't be used in a function that returns a value, so the short case returns by
    // hand; the iterators below need at least three lines.
    if (texts.size() < 3)
        return {};
    return std::vector<std::string>(texts.begin() + 2, texts.end() - 1);
}

// Runs f on a thread of its own that records into d.
void OnRecordingThread(tcThreadDeferral& d, const std::function<void()>& f)
{
    std::thread t([&] {
        // Recording lasts as long as this object, so it is made on the worker and spans the whole
        // of f.
        tcThreadDeferral::tcRecording recording(d);
        f();
    });
    // The recording is complete once this returns, so callers can replay it without further
    // locking.
    t.join();
}
}

TEST(LogDeferral, AWorkersLinesWaitForTheReplayAndTakeTheReplayingThreadsIndent)
{
    tcThreadDeferral d;
    std::string sMidway;
    const std::vector<std::string> texts = LoggedTexts(
        [&] {
            vkLog(L"before");
            vkLogIndentInc();
            OnRecordingThread(d, [] {
                vkLog(L"a");
                // vkLogN ends no line, so "b" and the following "c" come out as "bc".
                vkLogN(L"b");
                vkLog(L"c");
                {
                    tcLogIndentHelper scope("Scope");
                    vkLog(L"x");
                }
                tcLog::LogStr(std::string("plain"), true);
            });
            vkLog(L"meanwhile");
            // Read before the replay: "meanwhile" is already in the file while the worker's "a" is
            // not.
            sMidway = qtest::ReadFile(tToUTF8(g_sLogFilename));
            d.Replay();
            vkLog(L"after");
            vkLogIndentDec();
            vkLog(L"outer");
        });
    // Indents add up: the replaying thread is at one level (two blanks), and "x" is one level
    // deeper on the worker, giving four.
    EXPECT_EQ(texts, (std::vector<std::string>{"before", "  meanwhile", "  a", "  bc", "  Scope{", "    x", "  }",
                                               "  plain", "  after", "outer"}));
    EXPECT_NE(sMidway.find("|  meanwhile\n"), std::string::npos);
    EXPECT_EQ(sMidway.find("|  a\n"), std::string::npos);
    EXPECT_TRUE(d.IsEmpty());
}

TEST(LogDeferral, CallsRunAmongTheTextsInRecordedOrderAndAReplayToAMarkStopsThere)
{
    tcThreadDeferral d;
    std::vector<std::string> aRan;
    const std::vector<std::string> texts = LoggedTexts([&] {
        OnRecordingThread(d, [&] {
            vkLog(L"one");
            tcThreadDeferral::Current()->AddCall([&] {
                aRan.push_back("call 1");
                // Runs during the replay, so its line goes straight to the log, between the
                // recorded "one" and the later "between".
                vkLog(L"from call 1");
            });
            tcThreadDeferral::Current()->AddMark();
            vkLog(L"two");
            tcThreadDeferral::Current()->AddCall([&] { aRan.push_back("call 2"); });
        });
        EXPECT_TRUE(aRan.empty());
        // With true, the replay stops at the mark; the plain Replay below goes on from there with
        // "two" and the second call.
        d.Replay(true);
        EXPECT_EQ(aRan, (std::vector<std::string>{"call 1"}));
        vkLog(L"between");
        d.Replay();
    });
    EXPECT_EQ(aRan, (std::vector<std::string>{"call 1", "call 2"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "from call 1", "between", "two"}));
}

TEST(LogDeferral, AWorkerThatFailsLeavesNothingOnceItsRecordingIsDiscarded)
{
    tcThreadDeferral d;
    bool bRan = false;
    const std::vector<std::string> texts = LoggedTexts([&] {
        OnRecordingThread(d, [&] {
            // Caught on the worker itself, as an exception that leaves a thread's function ends
            // the process.
            try
            {
                vkLog(L"started");
                // Left raised by the exception, to show that the unbalanced indent does not shift
                // "main".
                vkLogIndentInc();
                tcThreadDeferral::Current()->AddCall([&] { bRan = true; });
                throw std::runtime_error("read failed");
            }
            catch (const std::exception&)
            {
            }
        });
        d.Discard();
        d.Replay();
        vkLog(L"main");
    });
    EXPECT_FALSE(bRan);
    // The worker's indentation went with its recording.
    EXPECT_EQ(texts, (std::vector<std::string>{"main"}));
}

TEST(LogDeferral, AVisibleWarningOfARecordingThreadIsLoggedAtTheReplay)
{
    tcThreadDeferral d;
    const std::vector<std::string> texts = LoggedTexts([&] {
        OnRecordingThread(d, [] { vkLogVisibleWarning(L"repaired %d", 3); });
        vkLog(L"first");
        d.Replay();
    });
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "Visible warning: repaired 3"}));
}

TEST(LogDeferral, ACancelledCallIsTheEarliestPendingOneWithItsKeys)
{
    tcThreadDeferral d;
    // Only the addresses matter here, as keys for the calls.
    int a = 0, b = 0;
    std::vector<int> aRan;
    d.AddCall([&] { aRan.push_back(1); }, &a, &b);
    d.AddCall([&] { aRan.push_back(2); }, &a, &b);
    d.AddCall([&] { aRan.push_back(3); }, &a, nullptr);
    // Two calls carry this pair of keys and just the earlier one is removed, so 2 and 3 still run.
    EXPECT_TRUE(d.CancelCall(&a, &b));
    // The order of the keys counts: the swapped pair matches nothing.
    EXPECT_FALSE(d.CancelCall(&b, &a));
    d.Replay();
    EXPECT_EQ(aRan, (std::vector<int>{2, 3}));
    // The replay used up the second call with these keys, so nothing is left to cancel.
    EXPECT_FALSE(d.CancelCall(&a, &b));
}
