// The checks after each action: the section's cross-reference cache against
// its tree, the targets of its references, and the sub-tester stack.
#include "vkExportFixture.h"
#include "vkSelfTestSupport.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkUtils.h"
#include "model/vkRefCache.h"
#include "model/vkReference.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// Plants mismatches by hand in a two-section document and reads the printed report to see that
// each is found and counted, and that a wrong cache is put right. The fixture begins with a
// rebuilt cache that holds exactly one references node, the one below apple; tests then edit the
// tree, the cache or a reference's target and run the checks while stdout is captured. Findings
// are matched as text, with IDs and pointers formatted as in the report, so a change of wording
// there has to be made here too. Other tests drive the stack of sub-testers and a section with
// 13001 added entries.
std::string Check(qtest::tcExportFixture& f)
{
    // Passing false matters to a test that has edited the cache by hand: the check has to meet the
    // cache as the test left it.
    return qtest::tCaptureStdout([&] { DoRefCacheConsistencyChecks(&f.doc, false); });
}

class StressTestChecks : public ::testing::Test
{
protected:
    // After this the cache size is known to be 1, which is what the counts expected by the tests
    // build on. A failed ASSERT in SetUp keeps gtest from running the test body, so the bodies use
    // pApple, pBank and pRefs without null checks.
    void SetUp() override
    {
        qself::tResetStressTests();
        tRebuildRefCache(f.pSection1, true);
        pApple = f.Find(f.pSection1, L"apple");
        pBank = f.Find(f.pSection1, L"bank", 1);
        ASSERT_NE(pApple, nullptr);
        ASSERT_NE(pBank, nullptr);
        // Only direct children are looked at, and the loop has no break, so with several
        // references nodes the last one would be kept.
        for (tcNode* p : pApple->GetChildren())
            if (p->IsKindOfClass(NODE_REFERENCES))
                pRefs = static_cast<tcReferences*>(p);
        ASSERT_NE(pRefs, nullptr);
        ASSERT_EQ(f.pSection1->m_apRefCache.size(), 1u);
    }
    std::string Check(bool bRebuildFirst)
    {
        return qtest::tCaptureStdout([&] { DoRefCacheConsistencyChecks(&f.doc, bRebuildFirst); });
    }
    // Compares addresses, so another node with the same content would not count as held.
    bool CacheHolds(tcNode* p)
    {
        const auto& a = f.pSection1->m_apRefCache;
        return std::find(a.begin(), a.end(), p) != a.end();
    }

    // The document lives in the fixture; the three pointers below only point into it. A test that
    // takes a node out of the tree for good has to delete it itself.
    qtest::tcExportFixture f;
    tcEntry* pApple = nullptr;
    tcEntry* pBank = nullptr;
    tcReferences* pRefs = nullptr;
};
}

TEST_F(StressTestChecks, SoundDocumentGivesNoFinding)
{
    const std::string sLog = Check(true);
    EXPECT_EQ(sLog.find("REFCACHECHECKFAIL"), std::string::npos) << sLog;
    // The scope name is expected in a run without findings as well. It proves that output was
    // captured, so the missing failure text above does not merely come from an empty log.
    EXPECT_NE(sLog.find("DoRefCacheConsistencyChecks"), std::string::npos);
    EXPECT_EQ(tRefTargetCheck(f.pSection1), 0);
}

// The rebuild flag is set here on purpose: even then the call has to return before it uses the
// null document.
TEST_F(StressTestChecks, NullDocumentLogsOnlyTheScope)
{
    const std::string sLog = qtest::tCaptureStdout([] { DoRefCacheConsistencyChecks(nullptr, true); });
    EXPECT_NE(sLog.find("DoRefCacheConsistencyChecks"), std::string::npos);
    EXPECT_EQ(sLog.find("REFCACHECHECKFAIL"), std::string::npos);
}

// Once pRefs has left the tree, the right cache for the section is empty, so both copies are
// surplus: 2 that should not be there and 0 missing. A comparison that first merged equal pointers
// would report 1 and fail here.
TEST_F(StressTestChecks, DuplicateStaleEntryIsListedTwiceAndTheCacheRebuilt)
{
    pApple->RemoveChild(pRefs);
    f.pSection1->m_apRefCache = {pRefs, pRefs};
    const std::string sLog = Check(false);
    const std::string sAddr = tToUTF8(tPointerToStringHex(pRefs));
    EXPECT_NE(sLog.find("REFCACHECHECKFAIL:"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("NUM(apRefsInCacheThatShouldNotBe)=2"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("NUM(apRefsNotInCacheThatShouldBe)=0"), std::string::npos) << sLog;
    EXPECT_EQ(qself::tCount(sLog, "REFInCacheThatShouldntBe:[" + sAddr + "]"), 2) << sLog;
    // The check mends what it reports: the rebuild finds no references node in the tree and leaves
    // the cache empty.
    EXPECT_TRUE(f.pSection1->m_apRefCache.empty());
    // RemoveChild left the node to the test. It is freed only now because the check had to read it
    // through the two cached pointers.
    delete pRefs;
}

TEST_F(StressTestChecks, MissingEntryIsListedWithItsTargetsAndTheCacheRebuilt)
{
    f.pSection1->m_apRefCache.clear();
    const std::string sLog = Check(false);
    // The line lists the node's address and then its targets as position/count=ID. The node has a
    // single target, bank, so the part reads idEntry[1/1]= followed by bank's ID.
    const std::string sLine = "REFNotInCacheThatShouldBe:[" + tToUTF8(tPointerToStringHex(pRefs)) +
                              ",idEntry[1/1]=" + std::to_string(pBank->GetID()) + "|";
    EXPECT_NE(sLog.find("NUM(apRefsInCacheThatShouldNotBe)=0"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("NUM(apRefsNotInCacheThatShouldBe)=1"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find(sLine), std::string::npos) << sLog;
    EXPECT_TRUE(CacheHolds(pRefs));
    EXPECT_EQ(Check(true).find("REFCACHECHECKFAIL"), std::string::npos);
}

// The references node stays where it was, so the cache still agrees with the tree and no
// NUM(apRefs line may appear. Only the target is wrong: bank is alive, but no longer in the
// section that refers to it. The two target checks search in different ways and have to return the
// same number.
TEST_F(StressTestChecks, TargetMovedToAnotherSectionIsReportedOnceBothWays)
{
    f.pSection1->RemoveChild(pBank);
    f.pSection2->AddChildLast(pBank);
    EXPECT_EQ(tRefTargetCheck(f.pSection1), 1);
    EXPECT_EQ(tRefTargetCheckByFindIndex(f.pSection1), 1);
    const std::string sLog = Check(true);
    const std::string sLine = "REFCACHECHECKFAIL:MISSING_REFENTRY:ID=" + std::to_string(pBank->GetID()) + "(ptr=" +
                              tToUTF8(tPointerToStringHex(pBank)) + ")";
    EXPECT_EQ(qself::tCount(sLog, sLine), 1) << sLog;
    EXPECT_EQ(sLog.find("NUM(apRefs"), std::string::npos) << sLog;
    EXPECT_TRUE(CacheHolds(pRefs));
    // Bank goes back to its first section before the fixture is taken down.
    f.pSection2->RemoveChild(pBank);
    f.pSection1->AddChildLast(pBank);
}

// Three cases in a row: popping a tester that is not on the stack leaves pTop there, popping pTop
// empties the stack, and a pop on the empty stack just returns.
TEST_F(StressTestChecks, PopRemovesOnlyTheTopTester)
{
    struct tcIdle : tcStressTest
    {
        int Tick() override { return 0; }
    };
    auto* pTop = new tcIdle;
    tcIdle other;
    g_StackModalSubStressTests.push_back(pTop);
    tStressTestPop(&other);
    ASSERT_EQ(g_StackModalSubStressTests.size(), 1u);
    tStressTestPop(pTop);
    EXPECT_TRUE(g_StackModalSubStressTests.empty());
    tStressTestPop(pTop);
}

// EXPECT_DEATH runs the statement in a child process, so the pointers to the locals a and b are
// stored in the child's copy of the stack and not in that of the tests that follow.
TEST(StressTestChecksDeath, PopWithTwoTestersIsFatal)
{
    struct tcIdle : tcStressTest
    {
        int Tick() override { return 0; }
    };
    tcIdle a, b;
    // The statement is wrapped in a lambda because the preprocessor would take the comma in {&a,
    // &b} for a separator between the macro's arguments.
    const auto fPopOfTwo = [&] {
        g_StackModalSubStressTests = {&a, &b};
        tStressTestPop(&b);
    };
    EXPECT_DEATH(fPopOfTwo(), "");
    g_StackModalSubStressTests.clear();
}

TEST_F(StressTestChecks, AStaleTargetIsReportedWhereAnEntryOfItsIDStillLives)
{
    // The reference still names bank's ID, but the pointer it holds is an
    // entry of the other section.
    tcEntry* pStranger = f.AddEntry(f.pSection2, L"stranger");
    ASSERT_EQ(pRefs->GetRefEntryID(0), pBank->GetID());
    // A reference carries both an ID and a resolved pointer. This changes the pointer alone, so a
    // check that only looked up the ID would find bank and see nothing wrong.
    pRefs->SetResolvedRefEntry(0, pStranger);
    ASSERT_EQ(pRefs->GetRefEntry(0), pStranger);
    EXPECT_EQ(tRefTargetCheck(f.pSection1), 1);
    EXPECT_EQ(tRefTargetCheckByFindIndex(f.pSection1), 1);
    // The two halves of the line come from different places: the ID is bank's, as stored in the
    // reference, while the address is that of pStranger, the entry it really points to.
    const std::string sLine = "REFCACHECHECKFAIL:MISSING_REFENTRY:ID=" + std::to_string(pBank->GetID()) + "(ptr=" +
                              tToUTF8(tPointerToStringHex(pStranger)) + ")";
    EXPECT_EQ(qself::tCount(Check(false), sLine), 1);
}

// A section large enough to be read on several threads reports the same
// three faults as a small one, each once, in the same words.
TEST(StressTestChecksLarge, ThreadedReadingOfALargeSectionFindsEveryFaultOnce)
{
    qself::tResetStressTests();
    qtest::tsExportFixtureOptions o;
    o.bSorting = false;
    qtest::tcExportFixture f(o);
    std::vector<tcEntry*> apEntries;
    // Enough entries and references nodes for both the walk and the target
    // test to be shared out; no target holds references of its own.
    const int n = 13001;
    for (int i = 0; i < n; ++i)
        apEntries.push_back(f.AddEntry(f.pSection1, (L"w" + std::to_wstring(i)).c_str()));
    std::vector<tcReferences*> apRefs;
    // Entry i refers to entry 13000 - i for i = 0, 3, ... 12999, which makes 4334 references
    // nodes, above the 4096 asserted below. As 13000 leaves a remainder of 1 when divided by 3,
    // the target indexes do too, and so never fall on an entry that has references itself.
    for (int i = 0; i < n; i += 3)
        apRefs.push_back(f.AddReference(apEntries[static_cast<size_t>(i)], apEntries[static_cast<size_t>(n - 1 - i)]));
    ASSERT_GT(apRefs.size(), 4096u);
    tRebuildRefCache(f.pSection1, true);
    EXPECT_EQ(Check(f).find("REFCACHECHECKFAIL"), std::string::npos);

    // A references node gone from the tree but twice in the cache, one
    // missing from the cache, and a target moved to the other section.
    tcReferences* pGone = apRefs[10];
    pGone->GetParent()->RemoveChild(pGone);
    auto& cache = f.pSection1->m_apRefCache;
    cache.erase(std::find(cache.begin(), cache.end(), apRefs[20]));
    // The rebuild above had already cached pGone once and taking it out of the tree did not change
    // that, so this push makes the second copy.
    cache.push_back(pGone);
    // Index 13000 - 2100 = 10900, the target of apRefs[700]. That node is neither apRefs[10] nor
    // apRefs[20], so the three mismatches don't overlap, and moving the entry takes no references
    // node out of the section.
    tcEntry* pMoved = apEntries[static_cast<size_t>(n - 1 - 3 * 700)];
    f.pSection1->RemoveChild(pMoved);
    f.pSection2->AddChildLast(pMoved);

    EXPECT_EQ(tRefTargetCheck(f.pSection1), 1);
    EXPECT_EQ(tRefTargetCheckByFindIndex(f.pSection1), 1);
    // One call has to report all three, since it also rebuilds the cache and a second call would
    // no longer see the first two.
    const std::string sLog = qtest::tCaptureStdout([&] { DoRefCacheConsistencyChecks(&f.doc, false); });
    EXPECT_NE(sLog.find("NUM(apRefsInCacheThatShouldNotBe)=2"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("NUM(apRefsNotInCacheThatShouldBe)=1"), std::string::npos) << sLog;
    EXPECT_EQ(qself::tCount(sLog, "REFInCacheThatShouldntBe:[" + tToUTF8(tPointerToStringHex(pGone)) + "]"), 2);
    EXPECT_EQ(qself::tCount(sLog, "REFNotInCacheThatShouldBe:[" + tToUTF8(tPointerToStringHex(apRefs[20])) + ","), 1);
    EXPECT_EQ(qself::tCount(sLog, "REFCACHECHECKFAIL:MISSING_REFENTRY:ID=" + std::to_string(pMoved->GetID()) + "(ptr="),
              1)
        << sLog;
    // The rebuilt cache is sound again.
    EXPECT_EQ(qtest::tCaptureStdout([&] { DoRefCacheConsistencyChecks(&f.doc, false); }).find("NUM(apRefs"),
              std::string::npos);
    f.pSection2->RemoveChild(pMoved);
    f.pSection1->AddChildLast(pMoved);
    delete pGone;
}
