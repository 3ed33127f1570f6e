// The duplicate element-ID check with its repair, the parse context, and
// look-ups from several reader threads at once.
#include "model/vkDTD.h"
#include "model/vkParseContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Builds a type with a caller-chosen ID and adds it through the loading path. That path does not
// move the type counter, so tests that depend on the next ID set it themselves. The schema keeps
// the element, and the tests never delete the returned pointer.
tcElement* tAdd(tcDTD& dtd, const wchar_t* sName, unsigned int uID)
{
    tcElement* e = new tcElement(&dtd);
    e->SetName(sName);
    e->SetID(uID);
    dtd.AddElementLoad(e);
    return e;
}

// Stands in for a document: the hooks see only its address.
struct tsFakeDocument
{
    tcDTD dtd;
    int nRepaired = 0;
};

tcDocument* tAsDocument(tsFakeDocument* p)
{
    // The result is only an address to pass around. It must be cast back to tsFakeDocument before
    // use, which is what the hooks in tcFakeHooks do.
    return reinterpret_cast<tcDocument*>(p);
}

// Stands in for a node: an ID and a parent.
struct tsFakeNode
{
    unsigned int uID;
    tsFakeNode* pParent;
};

tcNode* AsNode(tsFakeNode* p)
{
    return reinterpret_cast<tcNode*>(p);
}

// Installs hooks for the fakes above for its scope.
class tcFakeHooks
{
public:
    // The current hooks are saved before new ones go in, so the destructor can put them back for
    // later tests. Tests declare this object before their fake document, so it is destroyed after
    // it and the hooks stay in place for the document's whole life.
    tcFakeHooks()
    {
        m_Saved = tGetSchemaDocumentHooks();
        tsSchemaDocumentHooks h;
        h.pfnGetDTD = [](tcDocument* d) { return &reinterpret_cast<tsFakeDocument*>(d)->dtd; };
        // Counting the calls lets a test tell one notification per check from one per repaired
        // type.
        h.pfnSchemaRepaired = [](tcDocument* d) { ++reinterpret_cast<tsFakeDocument*>(d)->nRepaired; };
        h.pfnGetNodeID = [](tcNode* n) { return reinterpret_cast<tsFakeNode*>(n)->uID; };
        // A null parent stays null through both casts, which ends an upward walk at the top node.
        h.pfnGetParent = [](tcNode* n) { return AsNode(reinterpret_cast<tsFakeNode*>(n)->pParent); };
        tSetSchemaDocumentHooks(h);
    }
    ~tcFakeHooks() { tSetSchemaDocumentHooks(m_Saved); }

private:
    tsSchemaDocumentHooks m_Saved;
};
}

// Without repair both types keep ID 5, so the pair is met twice: A finds B, then B finds A. That
// is why the result is 2 here, while the repairing run on the same data gives 1.
TEST(Consistency, CheckOnlyReportsEachDuplicatePairFromBothSides)
{
    tcFakeHooks hooks;
    tsFakeDocument doc;
    tAdd(doc.dtd, L"A", 5);
    tcElement* b = tAdd(doc.dtd, L"B", 5);
    tAdd(doc.dtd, L"C", 7);
    doc.dtd.SetNextTypeID(10002);
    // The entry already in the vector shows that the check appends its messages and does not clear
    // what the caller passed in.
    std::vector<std::wstring> aMessages{L"earlier"};
    EXPECT_EQ(tDoDocumentConsistencyChecks(tAsDocument(&doc), true, aMessages), 2);
    EXPECT_EQ(aMessages, (std::vector<std::wstring>{L"earlier", L"Element has same ID as another element (A:5 => B)",
                                                     L"Element has same ID as another element (B:5 => A)"}));
    EXPECT_EQ(b->GetID(), 5u);
    // A check-only run must not use up an ID either, so the counter is compared along with B's ID
    // and the repair count.
    EXPECT_EQ(doc.dtd.GetNextTypeID(), 10002u);
    EXPECT_EQ(doc.nRepaired, 0);
}

TEST(Consistency, RepairGivesTheLaterTypeANewIDAndMarksTheDocumentChanged)
{
    tcFakeHooks hooks;
    tsFakeDocument doc;
    tcElement* a = tAdd(doc.dtd, L"A", 5);
    tcElement* b = tAdd(doc.dtd, L"B", 5);
    tAdd(doc.dtd, L"C", 7);
    // Loading left the counter untouched, so it is set here. The repair takes 10002 for B and
    // leaves 10003 as the next value.
    doc.dtd.SetNextTypeID(10002);
    // A cached look-up under the shared ID must not survive the repair.
    ASSERT_EQ(doc.dtd.GetElementByID(5), a);
    // Only one message comes back: once B holds 10002, it no longer matches A when its own turn
    // comes.
    std::vector<std::wstring> aMessages;
    EXPECT_EQ(tDoDocumentConsistencyChecks(tAsDocument(&doc), false, aMessages), 1);
    EXPECT_EQ(aMessages, (std::vector<std::wstring>{L"Element has same ID as another element (A:5 => B). "
                                                     L"Assigning a new ID (10002) for the second element."}));
    EXPECT_EQ(b->GetID(), 10002u);
    EXPECT_EQ(doc.dtd.GetNextTypeID(), 10003u);
    EXPECT_EQ(doc.nRepaired, 1);
    EXPECT_EQ(doc.dtd.GetElementByID(5), a);
    EXPECT_EQ(doc.dtd.GetElementByID(10002), b);

    // Repaired once, nothing is left to find.
    aMessages.clear();
    EXPECT_EQ(tDoDocumentConsistencyChecks(tAsDocument(&doc), false, aMessages), 0);
    EXPECT_TRUE(aMessages.empty());
    EXPECT_EQ(doc.nRepaired, 1);
}

// Runs on the schema directly, with no document or hooks, and learns of a repair through
// bRepaired. A is compared first with B, which gets 10000, then with C, which gets 10001. B and C
// are not reported as a pair, since B has already left ID 3.
TEST(Consistency, ThreeTypesSharingAnIDGiveTwoRepairsInOrder)
{
    tcDTD dtd;
    tAdd(dtd, L"A", 3);
    tcElement* b = tAdd(dtd, L"B", 3);
    tcElement* c = tAdd(dtd, L"C", 3);
    std::vector<std::wstring> aMessages;
    bool bRepaired = false;
    EXPECT_EQ(tDoSchemaConsistencyChecks(&dtd, false, aMessages, bRepaired), 2);
    EXPECT_TRUE(bRepaired);
    EXPECT_EQ(b->GetID(), 10000u);
    EXPECT_EQ(c->GetID(), 10001u);
    ASSERT_EQ(aMessages.size(), 2u);
    // The message still names the shared ID 3, not the new one, so the text describes the state
    // before the repair.
    EXPECT_NE(aMessages[1].find(L"(A:3 => C). Assigning a new ID (10001)"), std::wstring::npos);
}

TEST(Consistency, NothingToFindLeavesMessagesAlone)
{
    tcFakeHooks hooks;
    std::vector<std::wstring> aMessages{L"kept"};
    // A null document is accepted and counts as having nothing to check.
    EXPECT_EQ(tDoDocumentConsistencyChecks(nullptr, false, aMessages), 0);
    tsFakeDocument empty;
    EXPECT_EQ(tDoDocumentConsistencyChecks(tAsDocument(&empty), false, aMessages), 0);
    tsFakeDocument distinct;
    tAdd(distinct.dtd, L"A", 1);
    tAdd(distinct.dtd, L"B", 2);
    EXPECT_EQ(tDoDocumentConsistencyChecks(tAsDocument(&distinct), false, aMessages), 0);
    EXPECT_EQ(aMessages, std::vector<std::wstring>{L"kept"});
    EXPECT_EQ(distinct.nRepaired, 0);
    // Starts as true so that the test proves the call resets the flag, even when the schema is
    // null.
    bool bRepaired = true;
    EXPECT_EQ(tDoSchemaConsistencyChecks(nullptr, true, aMessages, bRepaired), 0);
    EXPECT_FALSE(bRepaired);
}

TEST(Consistency, WithoutADocumentUnitThereIsNoSchemaToCheck)
{
    const tsSchemaDocumentHooks saved = tGetSchemaDocumentHooks();
    // With every hook null the schema cannot be reached from the document. A and B below do share
    // ID 1, so the result 0 comes from the missing hooks and not from clean data.
    tSetSchemaDocumentHooks(tsSchemaDocumentHooks{nullptr, nullptr, nullptr, nullptr});
    tsFakeDocument doc;
    tAdd(doc.dtd, L"A", 1);
    tAdd(doc.dtd, L"B", 1);
    std::vector<std::wstring> aMessages;
    EXPECT_EQ(tDoDocumentConsistencyChecks(tAsDocument(&doc), false, aMessages), 0);
    // Restored by hand, which works because EXPECT lets the test run on after a failure. An ASSERT
    // above this line could return early and leave the null hooks in place for other tests.
    tSetSchemaDocumentHooks(saved);
}

// --- parse context -------------------------------------------------------------

TEST(ParseContext, ItemsKeepTheirOrderAndCopies)
{
    tsFakeNode child{3, nullptr};
    tcParseContext ctx;
    std::wstring sText = L"abc";
    ctx.AddString(sText.c_str());
    // Overwriting the source after the call shows that the item holds its own copy of the text.
    sText = L"changed";
    // A null string still adds an item, with empty text, so later items keep their positions.
    ctx.AddString(nullptr);
    ctx.AddChildNode(AsNode(&child));
    ASSERT_EQ(ctx.m_aItems.size(), 3u);
    EXPECT_EQ(ctx.m_aItems[0].sText, L"abc");
    EXPECT_TRUE(ctx.m_aItems[1].sText.empty());
    EXPECT_EQ(ctx.m_aItems[2].pChild, AsNode(&child));
    EXPECT_EQ(ctx.m_aItems[2].pErrorNode, nullptr);
    EXPECT_TRUE(ctx.m_aItems[2].sError.empty());
}

// The search starts at the given node and climbs until it meets a non-zero ID. From text (0) it
// stops at element (12). If no node has an ID it ends at the topmost one: detached yields itself,
// and orphanChain yields root. A null node stays null.
TEST(ParseContext, ErrorIsTiedToTheNearestNodeWithAnID)
{
    tcFakeHooks hooks;
    tsFakeNode root{0, nullptr};
    tsFakeNode element{12, &root};
    tsFakeNode text{0, &element};
    tsFakeNode detached{0, nullptr};
    tsFakeNode orphanChain{0, &root};
    tcParseContext ctx;
    ctx.AddError(AsNode(&text), L"bad");
    ctx.AddError(AsNode(&detached), nullptr);
    ctx.AddError(AsNode(&orphanChain), L"up");
    ctx.AddError(nullptr, L"none");
    ASSERT_EQ(ctx.m_aItems.size(), 4u);
    EXPECT_EQ(ctx.m_aItems[0].pErrorNode, AsNode(&element));
    EXPECT_EQ(ctx.m_aItems[0].sError, L"bad");
    EXPECT_EQ(ctx.m_aItems[1].pErrorNode, AsNode(&detached));
    EXPECT_TRUE(ctx.m_aItems[1].sError.empty());
    EXPECT_EQ(ctx.m_aItems[2].pErrorNode, AsNode(&root));
    EXPECT_EQ(ctx.m_aItems[3].pErrorNode, nullptr);
    EXPECT_EQ(ctx.m_aItems[3].pChild, nullptr);
}

// --- look-ups on several reader threads ------------------------------------------

TEST(DTDReaders, ConcurrentLookUpsAllFindTheirTypes)
{
    tcDTD dtd;
    std::vector<tcElement*> aTypes;
    std::vector<std::wstring> aNames;
    for (unsigned int u = 0; u < 200; ++u)
    {
        aNames.push_back(L"Element" + std::to_wstring(u));
        // Type k has the name "Element" plus k and the ID 10000 + k, so the threads can check both
        // look-ups against the same index.
        aTypes.push_back(tAdd(dtd, aNames.back().c_str(), 10000 + u));
    }
    // Atomic because eight threads may raise it at once. The threads only count, and the one
    // assertion runs on the main thread.
    std::atomic<int> nWrong{0};
    std::vector<std::thread> aThreads;
    for (int t = 0; t < 8; ++t)
    {
        // t is captured by value because the loop changes it while earlier threads are running.
        // The rest is shared by reference and only read, apart from the counter.
        aThreads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (unsigned int u = 0; u < aTypes.size(); ++u)
                {
                    // Step 7 shares no factor with 200, so each round visits every type once,
                    // while thread and round shift the start. Thread 1 in round 0 goes 13, 20, 27
                    // and so on, so the threads ask for different types at the same time.
                    const unsigned int k = (u * 7 + t * 13 + round) % aTypes.size();
                    if (dtd.FindElementByName(aNames[k].c_str()) != aTypes[k] ||
                        dtd.GetElementByID(10000 + k) != aTypes[k] || dtd.FindElementByName(L"missing") != nullptr)
                        ++nWrong;
                }
        });
    }
    // All threads must be joined before the result is read and before the locals they refer to go
    // out of scope.
    for (std::thread& th : aThreads)
        th.join();
    EXPECT_EQ(nWrong.load(), 0);
}
