/*
 * Checks the list of open trace names, which tDebugContextString returns as one comma-separated
 * text. Scope objects or pairs of enter and leave calls open and close the names, narrow strings
 * for functions and wide ones for contexts. The threads share the list and so do the tests of one
 * process, so a test has to close what it opened, or a later comparison would find the leftover.
 */
#include "foundation/vkDebug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Opens the same name once per level and reads the list at the deepest one, while the outer scopes
// are still open: with nDepth 3, three entries are open when sAtBottom is written.
void tRecurse(int nDepth, std::wstring& sAtBottom)
{
    tcDebugInfo trace("Recurse");
    if (nDepth > 1)
        tRecurse(nDepth - 1, sAtBottom);
    else
        sAtBottom = tDebugContextString();
}

// Raises the pause counter for its scope.
struct tcPause
{
    tcPause() { ++g_uPauseDebugContexts; }
    ~tcPause() { --g_uPauseDebugContexts; }
};
}

TEST(Trace, NothingOpenGivesAnEmptyString)
{
    EXPECT_EQ(tDebugContextString(), L"");
}

TEST(Trace, RecursionIsListedOnceAndGoneAfterTheLastLeave)
{
    std::wstring sAtBottom;
    tRecurse(3, sAtBottom);
    EXPECT_EQ(sAtBottom, L"Recurse");
    EXPECT_EQ(tDebugContextString(), L"");

    // Equal names are counted though listed once: two enters and one leave still show the name,
    // and the second leave removes it.
    tDebugContextEnter("Twice");
    tDebugContextEnter("Twice");
    tDebugContextLeave("Twice");
    EXPECT_EQ(tDebugContextString(), L"Twice");
    tDebugContextLeave("Twice");
    EXPECT_EQ(tDebugContextString(), L"");
}

TEST(Trace, ContextsComeFirstThenFunctionsEachInNameOrder)
{
    // The opening order mixes both kinds and is not alphabetical, so the expected text can come
    // only from grouping and sorting.
    tcDebugInfo save("Save");
    tcDebugContext load(L"Load");
    tcDebugInfo init("Init");
    tcDebugContext alpha(L"Alpha");
    EXPECT_EQ(tDebugContextString(), L"Alpha,Load,Init,Save");
}

TEST(Trace, NonAsciiFunctionNamesAreDecodedFromUTF8)
{
    // The bytes C3 9F are the UTF-8 form of U+00DF. The literal is split because a hex escape
    // takes in every hex digit that follows, and e is one.
    tcDebugInfo f("Stra\xC3\x9F" "e");
    EXPECT_EQ(tDebugContextString(), L"Stra\x00DF" L"e");
}

TEST(Trace, EnteringWhilePausedThenLeavingRemovesAnEqualNameOpenedElsewhere)
{
    tDebugContextEnter(L"Shared");
    {
        std::unique_ptr<tcDebugContext> p;
        {
            tcPause pause;
            // This enter is not recorded, but the leave in p.reset() comes after the pause and
            // counts, so it takes away the entry opened at the top of the test.
            p.reset(new tcDebugContext(L"Shared"));
            EXPECT_EQ(tDebugContextString(), L"Shared");
        }
        p.reset();
    }
    EXPECT_EQ(tDebugContextString(), L"");

    // With no equal name open the late leave does nothing.
    {
        std::unique_ptr<tcDebugInfo> p;
        {
            tcPause pause;
            p.reset(new tcDebugInfo("Alone"));
        }
        EXPECT_EQ(tDebugContextString(), L"");
    }
    EXPECT_EQ(tDebugContextString(), L"");
}

TEST(Trace, EnteringBeforeAPauseAndLeavingDuringItLeavesTheNameOpen)
{
    {
        tcDebugInfo f("Stuck");
        // Raised by hand because the pause must outlast f; a tcPause declared after f would be
        // destroyed before it.
        ++g_uPauseDebugContexts;
    }
    --g_uPauseDebugContexts;
    EXPECT_EQ(tDebugContextString(), L"Stuck");
    tDebugContextLeave("Stuck");
    EXPECT_EQ(tDebugContextString(), L"");
}

TEST(Trace, LeavingUnknownOrNullNamesDoesNothing)
{
    tcDebugContext c(L"Kept");
    // The cast picks the narrow overload; a bare nullptr would fit the wide one equally well.
    tDebugContextLeave(static_cast<const char*>(nullptr));
    tDebugContextLeave("NeverOpened");
    tDebugContextLeave(L"NeverOpened");
    EXPECT_EQ(tDebugContextString(), L"Kept");
}

TEST(Trace, ScopesOfAllThreadsShareOneList)
{
    tcDebugInfo mainScope("Worker");
    std::wstring sSeen;
    std::thread([&] {
        tcDebugInfo workerScope("Worker");
        tcDebugInfo other("OnWorker");
        // Worker is open twice here, once per thread, yet appears once. After the join the main
        // thread's entry still keeps it listed.
        sSeen = tDebugContextString();
    }).join();
    EXPECT_EQ(sSeen, L"OnWorker,Worker");
    EXPECT_EQ(tDebugContextString(), L"Worker");
}

TEST(Trace, ANameOpenedOnOneThreadIsClosedByALeaveOnAnother)
{
    tDebugContextEnter("Handed");
    tDebugContextEnter(L"HandedContext");
    std::thread([] {
        tDebugContextLeave("Handed");
        tDebugContextLeave(L"HandedContext");
    }).join();
    EXPECT_EQ(tDebugContextString(), L"");
}

TEST(Trace, NamesLeftOpenByAThreadThatEndedStayListed)
{
    std::thread([] { tDebugContextEnter("LeftOpen"); }).join();
    // A new thread may take over the ended one's record; the name stays.
    std::thread([] { tcDebugInfo f("Later"); }).join();
    EXPECT_EQ(tDebugContextString(), L"LeftOpen");
    tDebugContextLeave("LeftOpen");
    EXPECT_EQ(tDebugContextString(), L"");
}

TEST(Trace, ScopesOnManyThreadsAtOnceKeepEveryOpenName)
{
    const int nThreads = 8;
    std::atomic<int> nReady{0};
    std::atomic<bool> bStop{false};
    std::vector<std::thread> aThreads;
    for (int t = 0; t < nThreads; ++t)
        aThreads.emplace_back([&, t] {
            const std::string sOwn = "Thread" + std::to_string(t);
            tcDebugInfo own(sOwn.c_str());
            ++nReady;
            while (!bStop)
            {
                tcDebugInfo a("Inner");
                tcDebugContext b(L"InnerContext");
                // Opens the thread's own name a second time. Its leave at the end of each pass
                // must take back only this entry, since the one from own has to stay visible
                // throughout.
                tcDebugInfo c(sOwn.c_str());
            }
        });
    // The loop below expects all eight names from its first pass, so it must not start before each
    // thread has opened its own.
    while (nReady < nThreads)
        std::this_thread::yield();
    for (int n = 0; n < 200; ++n)
    {
        // The added commas let the first and last items match as whole names too, in the form
        // ",Thread0,".
        const std::wstring s = L"," + tDebugContextString() + L",";
        for (int t = 0; t < nThreads; ++t)
            ASSERT_NE(std::wstring::npos, s.find(L",Thread" + std::to_wstring(t) + L",")) << s;
    }
    bStop = true;
    for (std::thread& t : aThreads)
        t.join();
    EXPECT_EQ(tDebugContextString(), L"");
}
