// The section's own filter classes and the rule that combines the filter
// panel's ticks, on small documents made by the tests.
#include "vkExportFixture.h"

#include "filters/vkFilterLogical.h"
#include "model/vkReference.h"
#include "model/vkTextNode.h"
#include "panels/Section_Filter.h"
#include "panels/vkSpecialFilters.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using qtest::tcExportFixture;

// A null s goes to the default constructor, which gives a text node whose text was never set;
// wcslen must not see null. An empty string takes the other branch with length 0, so the tests can
// tell unset text from empty text.
tcText* AddText(tcNode* pParent, const wchar_t* s)
{
    tcText* p = s ? new tcText(s, static_cast<unsigned>(wcslen(s))) : new tcText();
    pParent->AddChildLast(p);
    return p;
}

// Asks about this one node. Pass, by contrast, walks the nodes of an entry and succeeds when one
// of them matches, so the tests use whichever of the two they mean.
bool Matches(tcFilterNode& f, tcNode* p) { return f.NodeMatch(p); }
} // namespace

// The GUIDs are compared by address, so each filter must return a reference to the shared global
// and not to an equal copy.
TEST(FilterClasses, EntryAndNodeFiltersAnswerTheirBaseGUIDs)
{
    tcFilterReferenced r;
    tcFilterEntrySetID s;
    tcFilterHasNoChildren n;
    tcFilterRefError e;
    EXPECT_EQ(&r.GetFilterTypeGUID(), &g_GUID_tcFilter);
    EXPECT_EQ(&s.GetFilterTypeGUID(), &g_GUID_tcFilter);
    EXPECT_EQ(&n.GetFilterTypeGUID(), &g_GUID_tcFilterNode);
    EXPECT_EQ(&e.GetFilterTypeGUID(), &g_GUID_tcFilterNode);
    // Type searches see them as plain filters and node filters.
    tcFilterOr both(&r, &n);
    std::vector<tcFilter*> aFound;
    // The search goes down into the Or. The entry filter r answers the plain filter GUID and is
    // left out, which leaves n as the one hit.
    tFindAllFiltersOfType(&both, aFound, g_GUID_tcFilterNode);
    ASSERT_EQ(aFound.size(), 1u);
    EXPECT_EQ(aFound[0], &n);
}

TEST(FilterClasses, NullNodesFailEveryTestButTrueAndAlways)
{
    // The list owns the filters, so they are freed even when an expectation fails on the way.
    std::vector<std::unique_ptr<tcFilter>> a;
    a.emplace_back(new tcFilterReferenced);
    a.emplace_back(new tcFilterNeverMatch);
    a.emplace_back(new tcFilterEntrySet);
    a.emplace_back(new tcFilterEntrySetID);
    a.emplace_back(new tcFilterEmptyRef);
    a.emplace_back(new tcFilterSenseRef);
    a.emplace_back(new tcFilterRefError);
    a.emplace_back(new tcFilterHasNoChildren);
    a.emplace_back(new tcFilterHasOneChild);
    a.emplace_back(new tcFilterIsEmpty);
    a.emplace_back(new tcFilterHasOneTextChild);
    a.emplace_back(new tcFilterElementTypeNodes);
    a.emplace_back(new tcFilterNodeGeneric(new tcConditionEmptyTextNode));
    for (auto& p : a)
        EXPECT_FALSE(p->Pass(nullptr, nullptr)) << p->GetFilterString();
    tcFilterAlwaysMatch always;
    tcFilterTrue t;
    EXPECT_TRUE(always.Pass(nullptr, nullptr));
    EXPECT_TRUE(t.Pass(nullptr, nullptr));
    // These are conditions and not filters: they are asked through TestNode, and the loop deletes
    // each one itself because the list holds plain pointers.
    for (tcNodeConditionTest* c : std::initializer_list<tcNodeConditionTest*>{
             new tcConditionEmptyTextNode, new tcConditionIsFirstChild, new tcConditionIsLastChild,
             new tcConditionNoSiblings, new tcConditionAdjacentTextNodes})
    {
        EXPECT_FALSE(c->TestNode(nullptr)) << c->GetConditionString();
        delete c;
    }
}

TEST(FilterClasses, ChildCountsEmptinessAndElementNodes)
{
    tcExportFixture f;
    tcEntry* pLone = f.AddEntry(f.pSection1, L"lone");
    // A one-node entry: its own node matches, so the entry passes.
    tcFilterHasNoChildren none;
    tcFilterHasOneChild one;
    tcFilterHasOneTextChild oneText;
    tcFilterElementTypeNodes elements;
    tcFilterIsEmpty empty;
    EXPECT_TRUE(none.Pass(pLone, nullptr));
    EXPECT_FALSE(one.Pass(pLone, nullptr));

    tcNode* pSense = qtest::AddChildOfType(f, pLone, f.pSenseElement);
    tcText* pText = AddText(pSense, L"word");
    // These checks have to run before the bare sense is added below, as that gives the entry a
    // second child and tcFilterHasOneChild would no longer match it.
    EXPECT_TRUE(Matches(one, pLone));
    EXPECT_TRUE(Matches(oneText, pSense));
    EXPECT_FALSE(Matches(oneText, pLone)) << "its one child is an element";
    EXPECT_TRUE(Matches(elements, pSense));
    EXPECT_FALSE(Matches(elements, pText));
    EXPECT_TRUE(Matches(none, pText));
    EXPECT_FALSE(Matches(empty, pText)) << "a text node with text";
    tcNode* pBare = qtest::AddChildOfType(f, pLone, f.pSenseElement);
    EXPECT_TRUE(Matches(empty, pBare));
    EXPECT_FALSE(Matches(empty, pSense));

    // Highlights: one per matching node of the walk.
    std::vector<tsHighlight> aMarks;
    EXPECT_TRUE(none.Pass(pLone, &aMarks));
    // The entry has two children and the first sense has its text, so neither is marked. That
    // leaves two nodes without children.
    EXPECT_EQ(aMarks.size(), 2u) << "the text node and the bare sense";
}

TEST(FilterClasses, NodeConditionsOverSiblingsAndText)
{
    tcExportFixture f;
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"runs");
    tcNode* pSense = qtest::AddChildOfType(f, pEntry, f.pSenseElement);
    // t1 t2 t3 E t4 E' tEmpty tUnset
    tcText* t1 = AddText(pSense, L"a");
    tcText* t2 = AddText(pSense, L"b");
    tcText* t3 = AddText(pSense, L"c");
    tcNode* e1 = qtest::AddChildOfType(f, pSense, f.pSenseElement);
    tcText* t4 = AddText(pSense, L"lone");
    tcNode* e2 = qtest::AddChildOfType(f, pSense, f.pSenseElement);
    tcText* tEmpty = AddText(pSense, L"");
    tcText* tUnset = AddText(pSense, nullptr);
    tcCDATA* pCData = new tcCDATA();
    // The CDATA goes inside the second element, so it does not disturb the row of siblings under
    // test and can serve as an only child further down.
    e2->AddChildLast(pCData);

    tcConditionAdjacentTextNodes adjacent;
    // Only the text that starts a run of two or more is expected to match. t1 is followed by t2,
    // so it matches; t2 and t3 have text before them; t4 stands between two elements. tEmpty is
    // followed by tUnset, which shows that text nodes without any text still make a run.
    struct
    {
        tcNode* p;
        bool bAdjacent;
    } aRuns[] = {{t1, true}, {t2, false}, {t3, false}, {e1, false}, {t4, false}, {tEmpty, true}, {tUnset, false}};
    for (const auto& c : aRuns)
        EXPECT_EQ(adjacent.TestNode(c.p), c.bAdjacent) << "child " << c.p->FindOurIndex();

    tcConditionEmptyTextNode emptyText;
    EXPECT_TRUE(emptyText.TestNode(tEmpty));
    EXPECT_TRUE(emptyText.TestNode(tUnset));
    EXPECT_FALSE(emptyText.TestNode(t1));
    EXPECT_FALSE(emptyText.TestNode(pCData)) << "CDATA is no text node";

    // A single child is first, last and without siblings at once.
    tcConditionIsFirstChild first;
    tcConditionIsLastChild last;
    tcConditionNoSiblings alone;
    EXPECT_TRUE(first.TestNode(pCData));
    EXPECT_TRUE(last.TestNode(pCData));
    EXPECT_TRUE(alone.TestNode(pCData));
    EXPECT_TRUE(first.TestNode(t1));
    EXPECT_FALSE(last.TestNode(t1));
    EXPECT_FALSE(alone.TestNode(t1));
    EXPECT_TRUE(last.TestNode(tUnset));

    // The caller owns the filter that the factory function returns, hence the unique_ptr.
    std::unique_ptr<tcFilterNodeGeneric> pAdjacent(tNewAdjacentTextNodesFilter());
    std::vector<tsHighlight> aMarks;
    EXPECT_TRUE(pAdjacent->Pass(pEntry, &aMarks));
    // One mark per run and not per text node: five text nodes lie in runs, but there are two runs.
    // The size is asserted first because the next lines index the vector.
    ASSERT_EQ(aMarks.size(), 2u);
    EXPECT_EQ(aMarks[0].pNode, t1);
    EXPECT_EQ(aMarks[1].pNode, tEmpty);
    EXPECT_EQ(pAdjacent->GetFilterString(), L"[adjacent text nodes, first in sequence]");

    // Without a condition the filter matches nothing and falls back to a general name, so it can
    // be built before its condition is known.
    tcFilterNodeGeneric bare;
    EXPECT_FALSE(bare.Pass(pEntry, nullptr));
    EXPECT_EQ(bare.GetFilterString(), L"Node-matches-condition");
}

TEST(FilterClasses, EntrySetsByPointerAndByID)
{
    tcExportFixture f;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    // Section 1 has two entries spelled bank; the last argument picks the first of them.
    tcEntry* pBank = f.Find(f.pSection1, L"bank", 1);
    tcFilterEntrySet byPointer;
    byPointer.m_setEntries.insert(pApple);
    tcFilterEntrySetID byID;
    byID.m_setIDs.insert(pApple->GetID());
    EXPECT_TRUE(byPointer.Pass(pApple, nullptr));
    EXPECT_TRUE(byID.Pass(pApple, nullptr));
    EXPECT_FALSE(byPointer.Pass(pBank, nullptr));
    EXPECT_FALSE(byID.Pass(pBank, nullptr));
    // Another node object with the same ID: only the ID set passes it.
    tcEntry* pTwin = f.AddEntry(f.pSection2, L"twin");
    // The old ID is kept and put back after the check, so that two entries share an ID for no
    // longer than these two expectations need.
    const unsigned nOldID = pTwin->GetID();
    pTwin->SetID(pApple->GetID());
    EXPECT_TRUE(byID.Pass(pTwin, nullptr));
    EXPECT_FALSE(byPointer.Pass(pTwin, nullptr));
    pTwin->SetID(nOldID);
    // An ID can be compared without reading the content of the entry, so this filter can be
    // applied without loading the whole section first.
    EXPECT_FALSE(byID.RequiresLoadedEntries());
    EXPECT_EQ(byPointer.GetFilterString(), L"Entry set");
}

TEST(FilterClasses, ReferenceChecks)
{
    qtest::tsExportFixtureOptions options;
    // The usual entries are left out because BuildCheckFixture adds its own and hands them back in
    // c.
    options.bEntries = false;
    tcExportFixture f(options);
    qtest::tsCheckFixture c;
    qtest::BuildCheckFixture(f, c);

    tcFilterEmptyRef emptyRef;
    tcFilterSenseRef senseRef;
    tcFilterRefError entryErrors;
    // One class makes both checks, each switched on by its own flag. Two objects with one flag
    // each let the test see which check reports what.
    entryErrors.m_bCheckEntry = 1;
    tcFilterRefError senseErrors;
    senseErrors.m_bCheckSense = 1;

    // An empty references node: empty, never an error.
    tcReferences* pEmpty = static_cast<tcReferences*>(qtest::AddChildOfType(f, c.pBank2, f.pRefsElement));
    EXPECT_TRUE(emptyRef.NodeMatch(pEmpty));
    EXPECT_FALSE(entryErrors.NodeMatch(pEmpty));
    EXPECT_FALSE(senseErrors.NodeMatch(pEmpty));

    // cherry -> bank 2, -> 999999: the missing entry is an entry error; the
    // sense check passes over it.
    EXPECT_TRUE(entryErrors.NodeMatch(c.pCherryRefs));
    EXPECT_FALSE(senseErrors.NodeMatch(c.pCherryRefs));
    EXPECT_FALSE(emptyRef.NodeMatch(c.pCherryRefs));
    EXPECT_FALSE(senseRef.NodeMatch(c.pCherryRefs));

    // A sense reference into bank 2: good, then to a sense that is not there.
    c.pCherryRefs->AddRefSense(c.pBank2->GetID(), c.pBank2Sense->GetID(), 0);
    EXPECT_TRUE(senseRef.NodeMatch(c.pCherryRefs));
    EXPECT_FALSE(senseErrors.NodeMatch(c.pCherryRefs));
    c.pCherryRefs->AddRefSense(c.pBank2->GetID(), 987654, 0);
    EXPECT_TRUE(senseErrors.NodeMatch(c.pCherryRefs));

    // Referenced: bank 1 and apple refer to each other; bank 2 is referred
    // to by cherry; salaam refers but nobody refers to it.
    f.pSection1->RebuildRefCache(true);
    f.pSection2->RebuildRefCache(true);
    tcFilterReferenced referenced;
    EXPECT_TRUE(referenced.Pass(c.pApple, nullptr));
    EXPECT_TRUE(referenced.Pass(c.pBank2, nullptr));
    EXPECT_FALSE(referenced.Pass(c.pSalaam, nullptr));
    EXPECT_FALSE(referenced.Pass(c.pAppleSense1, nullptr)) << "only entries pass";

    EXPECT_EQ(senseErrors.GetFilterString(), L"[Ref-to-sense] Unknown cross-reference target sense (\"UNKNOWN\")");
    EXPECT_EQ(entryErrors.GetFilterString(), L"[Ref-to-entry] Unknown cross-reference target entry");
}

// ---- BuildFilterTree ----

namespace
{
// A condition that passes the entries whose headword is in its list.
class tcNamed : public tcFilter
{
public:
    explicit tcNamed(std::vector<tcNode*> a) : m_a(std::move(a)) {}
    bool Pass(tcNode* p, std::vector<tsHighlight>*) override
    {
        // The comparison is by node pointer and not by spelling, which keeps the two bank entries
        // of the test below apart.
        return std::find(m_a.begin(), m_a.end(), p) != m_a.end();
    }
    std::vector<tcNode*> m_a;
};

struct tsTreeCase
{
    const char* sName;
    // These numbers index the conditions c0 to c2, whereas anPass indexes the four entries.
    std::vector<int> anInclude;
    std::vector<int> anSubtract;
    // Mode 1 joins the ticks with or, mode 2 with and; mode 0 ignores them unless there is exactly
    // one. With a single tick the mode makes no difference.
    int nIncludeMode;
    int nSubtractMode;
    // The entries (0 to 3) that pass.
    std::vector<int> anPass;
    // The classes of the to-delete list in order: O or, A and, I
    // intersection, N not; "=" means the result is condition anInclude[0].
    const char* sToDelete;
};

std::string Kinds(const std::vector<tcFilter*>& a)
{
    std::string s;
    for (tcFilter* p : a)
        s += dynamic_cast<tcFilterOr*>(p)                  ? 'O'
             : dynamic_cast<tcFilterNodeIntersection*>(p) ? 'I'
             : dynamic_cast<tcFilterAnd*>(p)               ? 'A'
             : dynamic_cast<tcFilterNot*>(p)               ? 'N'
                                                           : '?';
    return s;
}
} // namespace

TEST(FilterClasses, BuildFilterTreeCombinesTicksByMode)
{
    tcExportFixture f;
    tcNode* e[4] = {f.Find(f.pSection1, L"apple"), f.Find(f.pSection1, L"bank", 1), f.Find(f.pSection1, L"bank", 2),
                    f.Find(f.pSection1, L"cherry")};
    // c0 passes 0,1; c1 passes 1,2; c2 passes 3.
    tcNamed c0({e[0], e[1]});
    tcNamed c1({e[1], e[2]});
    tcNamed c2({e[3]});
    tcFilter* c[3] = {&c0, &c1, &c2};
    // In "two and two", any of c0 and c2 includes 0, 1 and 3, all of c0 and c1 subtracts 1, and 0
    // and 3 remain. Its list reads ANOA: the And of the subtract side, its Not, the Or of the
    // include side, and the And joining both. Note that "all of" with nothing ticked passes no
    // entry, while mode 0 passes all of them.
    const tsTreeCase aCases[] = {
        {"nothing ticked", {}, {}, 0, 0, {0, 1, 2, 3}, "N"},
        {"any of, nothing ticked", {}, {}, 1, 0, {}, "O"},
        {"all of, nothing ticked", {}, {}, 2, 0, {}, "A"},
        {"one include", {0}, {}, 2, 0, {0, 1}, "="},
        {"any of two", {0, 1}, {}, 1, 0, {0, 1, 2}, "O"},
        {"all of two", {0, 1}, {}, 2, 0, {1}, "A"},
        {"one subtract, mode 1", {}, {0}, 0, 1, {2, 3}, "N"},
        {"one subtract, mode 3", {}, {2}, 0, 3, {0, 1, 2}, "N"},
        {"two subtract any", {}, {0, 2}, 0, 1, {2}, "ON"},
        {"two and two, modes 1 and 2", {0, 2}, {0, 1}, 1, 2, {0, 3}, "ANOA"},
        {"same in both", {1}, {1}, 1, 1, {}, "NA"},
        {"mode 0 with one tick", {2}, {}, 0, 0, {3}, "="},
        {"mode 0 ignores two ticks", {0, 2}, {}, 0, 0, {0, 1, 2, 3}, "N"},
        {"subtract mode 0 ignores two", {}, {0, 1}, 0, 0, {0, 1, 2, 3}, "N"},
    };
    for (const tsTreeCase& t : aCases)
    {
        tsSpecialFilters state;
        for (int i : t.anInclude)
            state.apInclude.push_back(c[i]);
        for (int i : t.anSubtract)
            state.apSubtract.push_back(c[i]);
        state.nIncludeMode = t.nIncludeMode;
        state.nSubtractMode = t.nSubtractMode;
        std::vector<tcFilter*> apToDelete;
        tcFilter* pResult = BuildFilterTree(state, apToDelete);
        ASSERT_NE(pResult, nullptr) << t.sName;
        // A single include is handed back as it is and nothing is allocated. The result itself
        // must therefore not be deleted, only what is in the list; here it is an object on the
        // stack.
        if (std::string(t.sToDelete) == "=")
        {
            EXPECT_EQ(pResult, c[t.anInclude[0]]) << t.sName;
            EXPECT_TRUE(apToDelete.empty()) << t.sName;
        }
        else
        {
            EXPECT_EQ(Kinds(apToDelete), t.sToDelete) << t.sName;
            EXPECT_EQ(pResult, apToDelete.back()) << t.sName << ": the result is created last";
        }
        std::vector<int> anPass;
        for (int i = 0; i < 4; ++i)
            if (pResult->Pass(e[i], nullptr))
                anPass.push_back(i);
        EXPECT_EQ(anPass, t.anPass) << t.sName;
        // The tree is rebuilt independently, and deleting the list leaves
        // the conditions intact.
        for (tcFilter* p : apToDelete)
            delete p;
        EXPECT_TRUE(c0.Pass(e[0], nullptr));
    }
}

TEST(FilterClasses, NodeIntersectionNeedsOneNodeForEveryCondition)
{
    tcExportFixture f;
    tcEntry* pEntry = f.AddEntry(f.pSection1, L"shape");
    tcNode* pSense = qtest::AddChildOfType(f, pEntry, f.pSenseElement);
    AddText(pSense, L"text");
    tcFilterElementTypeNodes elements;
    tcFilterHasNoChildren leaf;
    tsSpecialFilters state;
    state.apInclude = {&elements, &leaf};
    std::vector<tcFilter*> apToDelete;
    // The element nodes all have children; the one leaf is a text node.
    state.nIncludeMode = 2;
    // Mode 2 lets different nodes satisfy the conditions: the sense is an element and the text is
    // a leaf. The second call below adds to the same list, so the loop at the end frees both
    // trees.
    EXPECT_TRUE(BuildFilterTree(state, apToDelete)->Pass(pEntry, nullptr)) << "all of, anywhere";
    state.nIncludeMode = 3;
    tcFilter* pSame = BuildFilterTree(state, apToDelete);
    EXPECT_FALSE(pSame->Pass(pEntry, nullptr)) << "no node is both";
    // The filter is not built again. The same object sees the new child because it walks the entry
    // afresh at each Pass.
    qtest::AddChildOfType(f, pEntry, f.pSenseElement);
    EXPECT_TRUE(pSame->Pass(pEntry, nullptr)) << "an empty sense is both";
    for (tcFilter* p : apToDelete)
        delete p;
}

TEST(FilterClasses, SelectConditionAddsOnceAndRemovesTheFirst)
{
    tcFilterTrue a;
    tcFilterTrue b;
    std::vector<tcFilter*> aList;
    // The list goes from a, b to b. Adding a a second time changes nothing, nor does adding null
    // or removing an a that is already gone.
    SelectFilterCondition(aList, &a, true);
    SelectFilterCondition(aList, &b, true);
    SelectFilterCondition(aList, &a, true);
    EXPECT_EQ(aList, (std::vector<tcFilter*>{&a, &b}));
    SelectFilterCondition(aList, &a, false);
    SelectFilterCondition(aList, nullptr, true);
    SelectFilterCondition(aList, &a, false);
    EXPECT_EQ(aList, (std::vector<tcFilter*>{&b}));
    tsSpecialFilters state;
    state.apInclude = aList;
    state.nIncludeMode = 3;
    state.nSubtractMode = 2;
    state.Clear();
    EXPECT_TRUE(state.apInclude.empty());
    EXPECT_EQ(state.nIncludeMode + state.nSubtractMode, 0);
}

TEST(FilterClasses, TheIncompleteAttributeIsAttributeEightOfTheEntryElement)
{
    tcExportFixture f;
    EXPECT_EQ(FindIncompleteAttributeHelper(&f.doc), f.pIncomplete);
    EXPECT_EQ(FindIncompleteAttributeHelper(nullptr), nullptr);
    // A document with nothing set up in it gives null, just as a null document does, so callers
    // have to check the result.
    tcDocument empty;
    EXPECT_EQ(FindIncompleteAttributeHelper(&empty), nullptr);
}
