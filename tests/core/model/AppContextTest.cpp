/*
 * Checks the application context: its starting values, the counted blocks on background
 * processing, the protected entries, the reset of sections when the document changes, and the
 * activity time. Most tests build their own context on the stack; the first and the last use the
 * shared one behind tApp() and need it without open blocks. Entries, nodes, documents and IO
 * objects are stand-alone addresses without a real object behind them, which works as long as the
 * context just stores and compares them.
 */
#include "foundation/vkFile.h"
#include "foundation/vkAppContext.h"

#include "foundation/vkPrompt.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
// The same n gives the same address on every call, and different n give different ones. The array
// allows n from 0 to 7; the result must not be dereferenced.
tcEntry* Entry(int n)
{
    static char aObjects[8];
    return reinterpret_cast<tcEntry*>(&aObjects[n]);
}
// Shares its address with Entry(n), so a node selected in a section can be recognised as that
// entry.
tcNode* Node(int n)
{
    return reinterpret_cast<tcNode*>(Entry(n));
}
}

TEST(AppContext, LoadedContextHasNoDocumentIOOrSelection)
{
    ASSERT_EQ(tApp(), &g_App);
    EXPECT_EQ(tApp()->GetCurrentDoc(), nullptr);
    EXPECT_EQ(tApp()->GetDoc(), nullptr);
    EXPECT_EQ(tApp()->GetActiveDocument(), nullptr);
    EXPECT_EQ(tApp()->GetCurrentIO(), nullptr);
    EXPECT_EQ(tApp()->nSelectedSection, -1);
    EXPECT_TRUE(tApp()->aSections.empty());
    EXPECT_TRUE(tApp()->CanBackgroundProcess());
    EXPECT_EQ(tApp()->GetNumProtected(), 0u);
    EXPECT_TRUE(tApp()->GetLastActivity().IsValid());
}

TEST(AppContext, FreshContextStartsInteractiveWithActivityNow)
{
    // The start time must lie between two readings of the clock. The checks allow equality, since
    // the clock may not advance between the calls.
    wxDateTime before = wxDateTime::Now();
    tcVantorAppContext app;
    EXPECT_FALSE(app.GetNoUserInteraction());
    EXPECT_TRUE(app.GetAppName().empty());
    EXPECT_FALSE(app.bInFatalError);
    EXPECT_FALSE(app.bInAssert);
    EXPECT_FALSE(app.GetLastActivity().IsEarlierThan(before));
    EXPECT_FALSE(app.GetLastActivity().IsLaterThan(wxDateTime::Now()));
    app.SetAppName(L"wqTerm");
    EXPECT_EQ(app.GetAppName(), L"wqTerm");
}

TEST(AppContext, NoUserInteractionReachesThePromptLayer)
{
    tcVantorAppContext app;
    app.SetNoUserInteraction(true);
    EXPECT_TRUE(app.GetNoUserInteraction());
    // This query takes no context, so the setting reaches beyond app. Turning it off again below
    // also restores it for later tests.
    EXPECT_TRUE(tPromptNoUserInteraction());
    app.SetNoUserInteraction(false);
    EXPECT_FALSE(tPromptNoUserInteraction());
}

TEST(AppContext, BackgroundBlocksAreCounted)
{
    tcVantorAppContext app;
    app.PreventBackgroundProcess();
    app.PreventBackgroundProcess();
    // Two blocks less one leave one, so processing stays off; a plain flag would already have
    // allowed it.
    app.AllowBackgroundProcess();
    EXPECT_FALSE(app.CanBackgroundProcess());
    app.AllowBackgroundProcess();
    EXPECT_TRUE(app.CanBackgroundProcess());
}

TEST(AppContext, BackgroundCountIsSafeAcrossThreads)
{
    tcVantorAppContext app;
    std::vector<std::thread> threads;
    // The threads make 40000 balanced pairs in all. A lost update would leave the count different
    // from zero.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
            {
                app.PreventBackgroundProcess();
                // The result depends on the other threads and is ignored; the call is here to read
                // the count while they change it.
                app.CanBackgroundProcess();
                app.AllowBackgroundProcess();
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_TRUE(app.CanBackgroundProcess());
}

TEST(AppContext, ProtectedEntriesPopOneOccurrenceAtATime)
{
    tcVantorAppContext app;
    // Entry 1 goes in twice, so the first pop leaves it protected. Popping entry 3, which was
    // never pushed, changes nothing: the count goes from 3 to 2 and stays there.
    app.PushProtected(Entry(1));
    app.PushProtected(Entry(2));
    app.PushProtected(Entry(1));
    EXPECT_EQ(app.GetNumProtected(), 3u);
    app.PopProtected(Entry(1));
    EXPECT_TRUE(app.IsProtected(Entry(1)));
    app.PopProtected(Entry(3));
    EXPECT_EQ(app.GetNumProtected(), 2u);
    app.PopProtected(Entry(1));
    EXPECT_FALSE(app.IsProtected(Entry(1)));
    EXPECT_TRUE(app.IsProtected(Entry(2)));
}

TEST(AppContext, EntrySelectedInASectionIsProtectedButNotCounted)
{
    tcVantorAppContext app;
    tcSection s;
    // Node(4) is the same address as Entry(4). The protection follows from the selection alone, so
    // the number of pushed entries stays 0.
    s.pSelectedEntry = Node(4);
    app.aSections.push_back(s);
    EXPECT_TRUE(app.IsProtected(Entry(4)));
    EXPECT_FALSE(app.IsProtected(Entry(5)));
    EXPECT_EQ(app.GetNumProtected(), 0u);
}

TEST(AppContext, DocumentChangesResetSectionsButIOChangesDoNot)
{
    tcVantorAppContext app;
    auto* pDoc = reinterpret_cast<tcDocument*>(Entry(6));
    auto* pIO = reinterpret_cast<tcIO*>(Entry(7));
    // Restores two sections with the second one selected before each step, so that a step cannot
    // pass on the reset done by an earlier one.
    auto fill = [&] {
        app.aSections.assign(2, tcSection());
        app.nSelectedSection = 1;
    };

    fill();
    // Set before the document, because the IO must also survive AppDeleteDoc at the end.
    app.AppSetIO(pIO);
    EXPECT_EQ(app.GetCurrentIO(), pIO);
    EXPECT_EQ(app.nSelectedSection, 1);
    EXPECT_EQ(app.aSections.size(), 2u);

    fill();
    app.AppSetDoc(pDoc);
    EXPECT_EQ(app.GetCurrentDoc(), pDoc);
    EXPECT_EQ(app.nSelectedSection, -1);
    EXPECT_TRUE(app.aSections.empty());

    fill();
    app.AppDeleteDoc();
    EXPECT_EQ(app.GetCurrentDoc(), nullptr);
    EXPECT_EQ(app.GetCurrentIO(), pIO);
    EXPECT_EQ(app.nSelectedSection, -1);
    EXPECT_TRUE(app.aSections.empty());
}

TEST(AppContext, SelectedSectionIsStoredWithoutRangeCheckAndLogged)
{
    tcVantorAppContext app;
    app.aSections.assign(2, tcSection());
    testing::internal::CaptureStdout();
    // With two sections the valid indexes are 0 and 1, yet 5 is stored. Code that indexes
    // aSections with nSelectedSection has to check it first.
    app.SetSelectedSection(5);
    std::string sLog = testing::internal::GetCapturedStdout();
    EXPECT_EQ(app.nSelectedSection, 5);
    EXPECT_NE(sLog.find("SetSelectedSection:-1->5"), std::string::npos);
}

TEST(AppContext, SetLastActivityStoresNow)
{
    tcVantorAppContext app;
    wxDateTime before = wxDateTime::Now();
    app.SetLastActivity();
    EXPECT_FALSE(app.GetLastActivity().IsEarlierThan(before));
}

TEST(AppContext, BackgroundProcessingGuardsNest)
{
    // The guards act on the shared context, so an open block from elsewhere would spoil the checks
    // below. The count runs 1, 2, 1, 0, and processing is allowed again at 0.
    ASSERT_TRUE(tApp()->CanBackgroundProcess());
    {
        tcBackgroundProcessingLocker outer;
        {
            tcBackgroundProcessingLocker inner;
            EXPECT_FALSE(tApp()->CanBackgroundProcess());
        }
        EXPECT_FALSE(tApp()->CanBackgroundProcess());
    }
    EXPECT_TRUE(tApp()->CanBackgroundProcess());
}
