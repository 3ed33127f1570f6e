/*
 * Orders nodes by child text, attribute, query or list item, and re-sorts the senses of a document
 * with such comparators. The comparator tests take loose nodes from tcCmpSchema, which owns them,
 * and look at the sign of the result. The ownership test counts destructions to show that a
 * manager releases its configurations together with their comparators. The sorting tests use
 * tcResortDoc, which registers a rank comparator for its one language section with the document's
 * own manager. tAutoResortAll then finds the comparators through that section, and Shape writes
 * the resulting order as a string.
 */
#include "languages/vkSort.h"
#include "model/vkNodeCmp.h"
#include "model/vkTextNode.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using qnode::AddAttr;
using qnode::AddType;
using qnode::Make;

// Orders texts backwards, so that a test can tell the comparer was used.
struct tcReverseCmp : tcStrCmp
{
    // Swapping the arguments reverses the order: for "b" and "c" it compares "c" with "b" and
    // returns 1. The standard function promises no more than a sign, so the result is brought to
    // -1, 0 or 1.
    int Cmp(const wchar_t* a, const wchar_t* b) override
    {
        const int r = std::wcscmp(b, a);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
};

// Comparators may return a number of any size, while the table holds -1, 0 and 1.
int Sign(int n)
{
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

// Sense-like nodes (ID 5) with a text attribute, a number, a list item and
// an optional child "Def" (ID 20) holding text.
struct tcCmpSchema
{
    tcDTD dtd;
    // Members are initialised in the order they are declared, so the schema and the list have to
    // stand before the types and attributes built from them.
    tcAttrList list{L"Order"};
    tcElement* pSense = AddType(dtd, L"Sense", 5);
    tcElement* pDef = AddType(dtd, L"Def", 20);
    tcAttribute* pText = AddAttr(pSense, 1, ATTR_CDATA);
    tcAttribute* pNum = AddAttr(pSense, 2, ATTR_NDATA);
    tcAttribute* pItem = AddAttr(pSense, 3, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, &list);
    // Declared last and therefore destroyed first, while the types and attributes the nodes refer
    // to still exist.
    std::vector<std::unique_ptr<tcNode>> aNodes;

    tcCmpSchema()
    {
        // Item order differs from text order.
        list.AddListItem(7, L"zeta", true);
        list.AddListItem(8, L"alpha", true);
        pSense->AddChildElement(pDef, CHILD_ZEROORMORE, 0);
    }
    // Builds one sense and keeps ownership of it, so a test can create nodes inside a table or a
    // call without deleting them. A null sDef gives no "Def" child at all, while an empty one
    // gives a child without text. The comparators are tested with both.
    tcNode* Node(const wchar_t* sText = L"", int nNum = 0, unsigned uItem = 0, const wchar_t* sDef = nullptr)
    {
        tcNode* p = Make(pSense);
        p->SetAttributeS(pText, sText);
        p->SetAttributeI(pNum, nNum);
        // Item 0 means that no item is set, which the rows about a missing item rely on.
        if (uItem)
            p->SetAttributeListID(pItem, uItem);
        if (sDef)
        {
            tcNode* d = Make(pDef);
            // No text node is made for an empty string, so the child really has no content.
            if (*sDef)
                d->AddChildLast(new tcText(sDef, static_cast<unsigned>(std::wcslen(sDef))));
            p->AddChildLast(d);
        }
        aNodes.emplace_back(p);
        return p;
    }
};

TEST(NodeCmp, ComparatorsAsATable)
{
    tcCmpSchema s;
    tcReverseCmp reverse;
    // childUnset is never given an element type. It must call all nodes equal instead of failing,
    // and so must the other unset comparators below.
    tcNodeCmpChildText childText, childTextRev, childUnset;
    childText.Init(s.pDef, nullptr);
    childTextRev.Init(s.pDef, &reverse);
    tcNodeCmpAttr attrText, attrNum, attrItem, attrRev, attrUnset;
    attrText.Init(s.pText, nullptr);
    attrNum.Init(s.pNum, nullptr);
    attrItem.Init(s.pItem, nullptr);
    attrRev.Init(s.pText, &reverse);
    tcNodeCmpQuery query, queryUnset;
    // Reads the text attribute through a query path, so "b" has to sort after "a" just as with
    // attrText.
    query.Init(L"@a1", nullptr);
    tcNodeCmpAttrListItemOrder order, orderUnset, orderText;
    order.Init(s.pItem);
    // Deliberately given an attribute that has no list, for the row that expects a tie.
    orderText.Init(s.pText);

    struct tsCase
    {
        const char* sName;
        tcNodeCmp* pCmp;
        tcNode* a;
        tcNode* b;
        int nSign;
    };
    // Items 7 "zeta" and 8 "alpha" tell the two list comparators apart: by item text 7 comes after
    // 8, by position in the list it comes before. "B" sorts before "a" because capitals have the
    // lower character codes, and the reversing comparer turns that round. Where one side lacks the
    // child or the item, that side goes first, and where both lack it they tie.
    const tsCase aCases[] = {
        {"child text", &childText, s.Node(L"", 0, 0, L"b"), s.Node(L"", 0, 0, L"c"), -1},
        {"child text by comparer", &childTextRev, s.Node(L"", 0, 0, L"b"), s.Node(L"", 0, 0, L"c"), 1},
        {"missing child goes first", &childText, s.Node(), s.Node(L"", 0, 0, L"a"), -1},
        {"child only on the left", &childText, s.Node(L"", 0, 0, L"a"), s.Node(), 1},
        {"both lack the child", &childText, s.Node(), s.Node(), 0},
        {"child without text is empty", &childText, s.Node(L"", 0, 0, L""), s.Node(L"", 0, 0, L"a"), -1},
        {"child type not set", &childUnset, s.Node(L"", 0, 0, L"b"), s.Node(L"", 0, 0, L"a"), 0},
        {"number 10 after 9", &attrNum, s.Node(L"", 10), s.Node(L"", 9), 1},
        {"negative number first", &attrNum, s.Node(L"", -1), s.Node(L"", 0), -1},
        {"text plainly", &attrText, s.Node(L"B"), s.Node(L"a"), -1},
        {"text by comparer", &attrRev, s.Node(L"B"), s.Node(L"a"), 1},
        {"list attribute by item text", &attrItem, s.Node(L"", 0, 7), s.Node(L"", 0, 8), 1},
        {"attribute not set", &attrUnset, s.Node(L"b"), s.Node(L"a"), 0},
        {"query", &query, s.Node(L"b"), s.Node(L"a"), 1},
        {"empty query", &queryUnset, s.Node(L"b"), s.Node(L"a"), 0},
        {"item order, not text order", &order, s.Node(L"", 0, 7), s.Node(L"", 0, 8), -1},
        {"no item goes first", &order, s.Node(), s.Node(L"", 0, 8), -1},
        {"item only on the left", &order, s.Node(L"", 0, 7), s.Node(), 1},
        {"neither has an item", &order, s.Node(), s.Node(), 0},
        {"item attribute not set", &orderUnset, s.Node(L"", 0, 7), s.Node(L"", 0, 8), 0},
        {"not a list attribute", &orderText, s.Node(L"b"), s.Node(L"a"), 0},
    };
    for (const tsCase& c : aCases)
        EXPECT_EQ(Sign(c.pCmp->CmpNode(c.a, c.b)), c.nSign) << c.sName;

    // Destroy makes a comparator forget the definition it was given, which the null checks below
    // confirm for three kinds.
    childText.Destroy();
    attrText.Destroy();
    order.Destroy();
    EXPECT_EQ(childText.m_pElement, nullptr);
    EXPECT_EQ(attrText.m_pAttribute, nullptr);
    EXPECT_EQ(order.m_pAttribute, nullptr);
}

TEST(NodeCmp, TheSecondComparatorDecidesOnlyWhereTheFirstTies)
{
    tcCmpSchema s;
    tcNodeCmpAttr byNum, byText;
    byNum.Init(s.pNum, nullptr);
    byText.Init(s.pText, nullptr);
    // The order in this list is the order of precedence: number first, then text.
    const std::vector<tcNodeCmp*> aBoth{&byNum, &byText};
    // 1 against 2 settles it, although "z" would come after "a". In the next line both numbers are
    // 1, so the text decides and the sign turns.
    EXPECT_LT(tNodeCmpHelper(s.Node(L"z", 1), s.Node(L"a", 2), aBoth), 0);
    EXPECT_GT(tNodeCmpHelper(s.Node(L"z", 1), s.Node(L"a", 1), aBoth), 0);
    EXPECT_EQ(tNodeCmpHelper(s.Node(L"a", 1), s.Node(L"a", 1), aBoth), 0);
    // Without comparators all nodes tie, even with different texts.
    EXPECT_EQ(tNodeCmpHelper(s.Node(L"z"), s.Node(L"a"), {}), 0);
}

// Counts how many comparators were destroyed and deleted.
struct tcCountingCmp : tcNodeCmp
{
    // The counters live outside the comparator, because they are read after it has been deleted.
    int* pDestroyed;
    int* pDeleted;
    tcCountingCmp(int* a, int* b) : pDestroyed(a), pDeleted(b) {}
    ~tcCountingCmp() override { ++*pDeleted; }
    int CmpNode(tcNode*, tcNode*) override { return 0; }
    // Counted apart from the destructor, to show that a comparator is both destroyed and deleted.
    void Destroy() override { ++*pDestroyed; }
};

TEST(NodeCmp, ConfigurationsOwnTheirComparatorsAndManagersTheirConfigurations)
{
    tcDTD dtd;
    tcElement* a = AddType(dtd, L"A", 10);
    tcElement* b = AddType(dtd, L"B", 11);
    // Declared outside the inner block so that the counts outlive the manager, whose destructor
    // still adds to them.
    int nDestroyed = 0, nDeleted = 0;
    {
        tcAutoSortManager manager;
        // Just its address is used, as the key under which the configuration is found.
        tcElementNode section;
        auto* pConfig = new tcNodeAutoSortConfig;
        auto* p1 = new tcCountingCmp(&nDestroyed, &nDeleted);
        auto* p2 = new tcCountingCmp(&nDestroyed, &nDeleted);
        pConfig->AddElementCmp(a, p1);
        pConfig->AddElementCmp(a, p2);
        pConfig->AddElementCmp(b, new tcCountingCmp(&nDestroyed, &nDeleted));
        ASSERT_NE(pConfig->GetElemNodeCmps(a), nullptr);
        // Comparators of one type keep the order in which they were added. The order matters,
        // since an earlier one takes precedence.
        EXPECT_EQ(*pConfig->GetElemNodeCmps(a), (std::vector<tcNodeCmp*>{p1, p2}));
        EXPECT_EQ(pConfig->GetElemNodeCmps(nullptr), nullptr);
        manager.m_mapConfigs[&section] = pConfig;
        EXPECT_EQ(manager.GetAutoSortConfig(&section), pConfig);
        EXPECT_EQ(manager.GetAutoSortConfig(nullptr), nullptr);
        // Releases the two comparators of type A and the one of type B, hence three on both
        // counters, and empties the map.
        manager.DestroyAutoSort();
        EXPECT_TRUE(manager.m_mapConfigs.empty());
        EXPECT_EQ(nDestroyed, 3);
        EXPECT_EQ(nDeleted, 3);
        // The manager can be filled again after DestroyAutoSort. This entry is left in place on
        // purpose, for the destructor to release.
        manager.m_mapConfigs[&section] = new tcNodeAutoSortConfig;
        manager.m_mapConfigs[&section]->AddElementCmp(a, new tcCountingCmp(&nDestroyed, &nDeleted));
    } // the destructor releases what was added again
    // Three from DestroyAutoSort and one from the manager's destructor.
    EXPECT_EQ(nDeleted, 4);

    tcAutoSortContext ctx;
    std::set<tcEntry*> aSet;
    // Both flags are set before the call, to different values, to show that InitSortContext sets
    // the entry set and the dry run but leaves the flags alone. A context can therefore be set up
    // once and used for several runs.
    ctx.m_bMarkChanged = false;
    ctx.m_bStampChanged = true;
    ctx.InitSortContext(&aSet, true);
    EXPECT_EQ(ctx.m_pChangedEntries, &aSet);
    EXPECT_TRUE(ctx.m_bDryRun);
    EXPECT_FALSE(ctx.m_bMarkChanged);
    EXPECT_TRUE(ctx.m_bStampChanged);
}

// A document whose entries hold senses with a "Rank" number; senses nest
// and "Note" (ID 21) allows text, holding senses among its text.
struct tcResortDoc : qdoc::tcTestDoc
{
    tcLanguage* s = nullptr;
    tcElement* pSense = nullptr;
    tcElement* pNote = nullptr;
    tcAttribute* pRank = nullptr;
    // Refers to the document's own manager. The document belongs to the base class, so it is
    // already built when this member is initialised.
    tcAutoSortManager& manager = *doc.GetAutoSortManager();

    tcResortDoc()
    {
        tcDTD* dtd = doc.GetDTD();
        pSense = dtd->GetElementByID(5);
        pRank = AddAttr(pSense, 9, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Rank");
        // A sense may hold senses, which gives the tests more than one level to sort.
        pSense->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
        pNote = AddType(*dtd, L"Note", 21);
        pNote->SetAllowPCDATA(true);
        pNote->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
        dtd->GetElementByID(4)->AddChildElement(pNote, CHILD_ZEROORMORE, 0);
        pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
        s = pRoot->GetLanguage(0);
        // The test doesn't delete the configuration or its comparator: the configuration takes
        // over the comparator, and the manager takes over the configuration.
        auto* pConfig = new tcNodeAutoSortConfig;
        auto* pCmp = new tcNodeCmpAttr;
        pCmp->Init(pRank, nullptr);
        pConfig->AddElementCmp(pSense, pCmp);
        // The section is the key, so these rules apply to the entries of this language.
        manager.m_mapConfigs[s] = pConfig;
    }
    tcEntry* Add(const wchar_t* sLemma)
    {
        tcEntry* e = Entry(sLemma);
        s->InsertEntry(e);
        // Inserting may mark the entry as edited. Clearing that here lets HasChanged tell later
        // whether the sorting marked it.
        e->ClearEditedFlags();
        return e;
    }
    // Appends a sense without regard to rank, so a test sets up the unsorted order by the order of
    // its calls. The parent can be an entry, a note or another sense.
    tcNode* Sense(tcNode* pParent, int nRank)
    {
        tcNode* n = doc.AllocateElement(pSense, true, false);
        n->SetAttributeI(pRank, nRank);
        pParent->AddChildLast(n);
        return n;
    }
    // Writes the direct children as one string: texts in quotes, other nodes as their rank
    // (attribute ID 9), with a space after each. Two senses of rank 1 and 2 give "1 2 ", including
    // the last space.
    static std::wstring Shape(tcNode* pNode)
    {
        std::wstring r;
        for (tcNode* c : pNode->GetChildren())
        {
            if (c->GetClassType() == NODE_TEXTNODE)
                r += L"'" + std::wstring(static_cast<tcText*>(c)->GetText()) + L"'";
            else
                r += std::to_wstring(c->GetAttributeIByID(9));
            r += L" ";
        }
        return r;
    }
};

TEST(AutoResort, SortsSensesAtEveryLevelAndKeepsTiesInOrder)
{
    tcResortDoc d;
    tcEntry* e = d.Add(L"a");
    // The entry starts as 3 1 2 1, with 5 4 below the sense of rank 3. The two senses of rank 1
    // are kept by pointer, because their ranks alone can't show whether they changed places.
    tcNode* s3 = d.Sense(e, 3);
    tcNode* s1a = d.Sense(e, 1);
    d.Sense(e, 2);
    tcNode* s1b = d.Sense(e, 1);
    d.Sense(s3, 5);
    d.Sense(s3, 4);
    // Already in order, so it must not be announced as changed.
    tcEntry* pSorted = d.Add(L"b");
    d.Sense(pSorted, 1);
    d.Sense(pSorted, 2);

    qnode::tcNodeEventLog log;
    tAutoResortAll(&d.doc, &d.manager, nullptr);
    EXPECT_EQ(tcResortDoc::Shape(e), L"1 1 2 3 ");
    // Equal ranks keep their old order: s1a was added before s1b and stays in front of it.
    EXPECT_EQ(e->GetChild(0), s1a);
    EXPECT_EQ(e->GetChild(1), s1b);
    EXPECT_EQ(tcResortDoc::Shape(s3), L"4 5 ");
    // Without a context nothing is marked, but the change is announced.
    EXPECT_FALSE(e->HasChanged());
    int nEntryChanged = 0;
    for (const auto& c : log.m_aCalls)
        if (c.sWhat == L"Evt_EntryChanged")
        {
            EXPECT_EQ(c.p2, e);
            ++nEntryChanged;
        }
    EXPECT_EQ(nEntryChanged, 2); // once per re-sorted level, never for "b"
}

TEST(AutoResort, DryRunReportsWhatARealRunChangesAndChangesNothing)
{
    tcResortDoc d;
    tcEntry* e1 = d.Add(L"a");
    d.Sense(e1, 2);
    d.Sense(e1, 1);
    tcEntry* e2 = d.Add(L"b");
    // The inner call returns the one sense of e2, which gets 9 and then 8 as children. The top
    // level of e2 is in order, so e2 can be reported only for the level below.
    d.Sense(d.Sense(e2, 1), 9);
    d.Sense(e2->GetChild(0), 8);
    // Already sorted, so it belongs in neither set.
    tcEntry* e3 = d.Add(L"c");
    d.Sense(e3, 1);
    d.Sense(e3, 2);
    const std::wstring s1 = tcResortDoc::Shape(e1), s2 = tcResortDoc::Shape(e2->GetChild(0));

    std::set<tcEntry*> aDry;
    tcAutoSortContext ctx;
    // The second argument asks for a dry run: entries that would change are collected, but nothing
    // is moved, marked or announced.
    ctx.InitSortContext(&aDry, true);
    {
        qnode::tcNodeEventLog log;
        tAutoResortAll(&d.doc, &d.manager, &ctx);
        EXPECT_TRUE(log.m_aCalls.empty());
    }
    // e1 is found through its own senses and e2 through a nested level. The set names the entry in
    // both cases, not the sense.
    EXPECT_EQ(aDry, (std::set<tcEntry*>{e1, e2}));
    EXPECT_EQ(tcResortDoc::Shape(e1), s1);
    EXPECT_EQ(tcResortDoc::Shape(e2->GetChild(0)), s2);
    EXPECT_FALSE(e1->HasChanged() || e2->HasChanged());

    std::set<tcEntry*> aReal;
    // The same context serves the real run. It needs a new set, or the entries from the dry run
    // would already be in it and the comparison below would prove nothing.
    ctx.InitSortContext(&aReal, false);
    tAutoResortAll(&d.doc, &d.manager, &ctx);
    EXPECT_EQ(aReal, aDry);
    // With a context the changed entries are marked, unlike in the run without one in the test
    // above.
    EXPECT_TRUE(e1->HasChanged() && e2->HasChanged());
    EXPECT_FALSE(e3->HasChanged());
    EXPECT_EQ(tcResortDoc::Shape(e1), L"1 2 ");
    EXPECT_EQ(tcResortDoc::Shape(e2->GetChild(0)), L"8 9 ");
}

TEST(AutoResort, UnderMixedContentTheSortedNodesTakeTheSlotsOfTheOldOnes)
{
    tcResortDoc d;
    tcEntry* e = d.Add(L"a");
    tcNode* pNote = d.doc.AllocateElement(d.pNote, true, false);
    e->AddChildLast(pNote);
    // The children become text, 3, text, 1, text. Sorting exchanges the senses at positions 1 and
    // 3, while the texts stay at 0, 2 and 4, so the sentence still reads in order.
    pNote->AddChildLast(new tcText(L"see ", 4));
    d.Sense(pNote, 3);
    pNote->AddChildLast(new tcText(L" and ", 5));
    d.Sense(pNote, 1);
    pNote->AddChildLast(new tcText(L".", 1));
    tAutoResortAll(&d.doc, &d.manager, nullptr);
    EXPECT_EQ(tcResortDoc::Shape(pNote), L"'see ' 1 ' and ' 3 '.' ");
}

TEST(AutoResort, NothingWithoutDocumentManagerOrConfiguration)
{
    tcResortDoc d;
    tcEntry* e = d.Add(L"a");
    d.Sense(e, 2);
    d.Sense(e, 1);
    // Each of the three calls lacks one thing: the document, the manager, or a configuration for
    // the section. The entry must still read 2 1 after all of them.
    tAutoResortAll(nullptr, &d.manager, nullptr);
    tAutoResortAll(&d.doc, nullptr, nullptr);
    tcAutoSortManager empty;
    tAutoResortAll(&d.doc, &empty, nullptr);
    EXPECT_EQ(tcResortDoc::Shape(e), L"2 1 ");
    // Captures the output of the one complete call, which has to report the time taken for the
    // section.
    testing::internal::CaptureStdout();
    tAutoResortAll(&d.doc, &d.manager, nullptr);
    const std::string sLog = testing::internal::GetCapturedStdout();
    EXPECT_NE(sLog.find("AutoResort: Section: Took"), std::string::npos);
    // The same entry does get sorted once everything is there, so it was the missing part that
    // held the earlier calls back.
    EXPECT_EQ(tcResortDoc::Shape(e), L"1 2 ");
}
}
