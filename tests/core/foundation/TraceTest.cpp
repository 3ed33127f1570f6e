#include "foundation/vkDebug.h"

#include <gtest/gtest.h>

namespace
{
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

    tDebugContextEnter("Twice");
    tDebugContextEnter("Twice");
    tDebugContextLeave("Twice");
    EXPECT_EQ(tDebugContextString(), L"Twice");
    tDebugContextLeave("Twice");
    EXPECT_EQ(tDebugContextString(), L"");
}

TEST(Trace, ContextsComeFirstThenFunctionsEachInNameOrder)
{
    tcDebugInfo save("Save");
    tcDebugContext load(L"Load");
    tcDebugInfo init("Init");
    tcDebugContext alpha(L"Alpha");
    EXPECT_EQ(tDebugContextString(), L"Alpha,Load,Init,Save");
}

TEST(Trace, NonAsciiFunctionNamesAreDecodedFromUTF8)
{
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
        sSeen = tDebugContextString();
    }).join();
    EXPECT_EQ(sSeen, L"OnWorker,Worker");
    EXPECT_EQ(tDebugContextString(), L"Worker");
}
