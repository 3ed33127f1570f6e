// The entry-list rows without a window: the four forms of a build, the
// sort-by orderings, the upkeep of single rows and the quick-search
// positioning, on the small export fixture.
#include "section/vkEntryRows.h"
#include "section/vkQuickSearch.h"

#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"
#include "filters/vkFilterElement.h"
#include "languages/vkSort.h"
#include "model/vkDTD.h"
#include "model/vkLanguage.h"
#include "model/vkTextNode.h"
#include "panels/Section_Filter.h"
#include "panels/vkSpecialFilters.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>
#include <vector>

using qtest::AddAttr;
using qtest::AddType;
using qtest::tcExportFixture;

namespace
{
// Passes entries whose headword starts with the prefix and marks each twice.
class tcTwiceMarkingFilter : public tcFilter
{
public:
    explicit tcTwiceMarkingFilter(std::wstring s) : m_sPrefix(std::move(s)) {}
    // Passing entries get two marks instead of one, so a count of marks can't be mistaken for a
    // count of entries: two "bank" entries give 4 marks but 2 list entries.
    bool Pass(tcNode* pNode, std::vector<tsHighlight>* pHighlights) override
    {
        // The class check comes before the cast, so a null node or a node of another class ends up
        // as a null pEntry and fails the filter without being read as an entry.
        auto* pEntry = pNode && pNode->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pNode) : nullptr;
        // With position 0, rfind can only match at the very start, which makes this a prefix test.
        // An empty prefix would let through every entry.
        if (!pEntry || std::wstring(pEntry->GetLemmaSign()).rfind(m_sPrefix, 0) != 0)
            return false;
        tMarkNode(pHighlights, pNode);
        tMarkNode(pHighlights, pNode);
        return true;
    }
    std::wstring m_sPrefix;
};

std::vector<std::wstring> Lemmas(const std::vector<tcSortedEntry*>& apRows)
{
    std::vector<std::wstring> as;
    for (tcSortedEntry* p : apRows)
        as.push_back(p->pEntry ? p->pEntry->GetLemmaSign() : L"<none>");
    return as;
}

// Collects the text that each row gives through GetVal. In a sort-by list this is the attribute's
// value and not the headword, so it tells apart several rows of one entry where Lemmas can't.
std::vector<std::wstring> Shown(const std::vector<tcSortedEntry*>& apRows)
{
    std::vector<std::wstring> as;
    for (tcSortedEntry* p : apRows)
    {
        wxString s;
        p->GetVal(s);
        as.push_back(s.ToStdWstring());
    }
    return as;
}

// The input only points at the fixture, the attribute and the filter, so these must outlive every
// build made from it. The section is always the fixture's first one; tests that need another
// change the field afterwards.
tsEntryRowsInput Input(tcExportFixture& f, tcAttribute* pSortBy = nullptr, tcFilter* pFilter = nullptr)
{
    tsEntryRowsInput in;
    in.pDoc = &f.doc;
    in.pSection = f.pSection1;
    in.pSortBy = pSortBy;
    in.pFilter = pFilter;
    return in;
}

// The export fixture's entries, made after the sense element got the sort-by
// attributes "Rank" (integer) and "Label" (text), and without senses.
struct tsSortByFixture
{
    // Options is static because it runs in the initialiser of f, before this object is complete.
    // It switches off the fixture's own entries, so the four added below are the only ones and
    // carry no senses until a test adds them.
    tsSortByFixture(bool bSorting = true) : f(Options(bSorting))
    {
        pRank = AddAttr(f.pSenseElement, 70, ATTR_NDATA, L"Rank");
        // Holds the same numbers as Rank but as text, so one set of nodes can be listed by value
        // and by collation and the two orders compared.
        pRankText = AddAttr(f.pSenseElement, 71, ATTR_CDATA, L"RankText");
        pLabel = AddAttr(f.pSenseElement, 72, ATTR_CDATA, L"Label");
        pApple = f.AddEntry(f.pSection1, L"apple");
        pBank1 = f.AddEntry(f.pSection1, L"bank", 1);
        pBank2 = f.AddEntry(f.pSection1, L"bank", 2);
        pCherry = f.AddEntry(f.pSection1, L"cherry");
    }
    static qtest::tsExportFixtureOptions Options(bool bSorting)
    {
        qtest::tsExportFixtureOptions o;
        o.bEntries = false;
        o.bSorting = bSorting;
        return o;
    }
    // Appends one sense to the entry. A null value leaves pAttr unset, giving a node without a
    // value, which is a different case from an entry with no sense at all. The node is returned so
    // that a caller can set a further attribute on it.
    tcNode* Sense(tcEntry* pEntry, tcAttribute* pAttr, const wchar_t* sValue)
    {
        tcNode* p = f.doc.AllocateElement(f.pSenseElement, true, false);
        if (sValue)
            p->SetAttributeS(pAttr, sValue);
        pEntry->AddChildLast(p);
        return p;
    }
    tcExportFixture f;
    tcAttribute* pRank = nullptr;
    tcAttribute* pRankText = nullptr;
    tcAttribute* pLabel = nullptr;
    tcEntry* pApple = nullptr;
    tcEntry* pBank1 = nullptr;
    tcEntry* pBank2 = nullptr;
    tcEntry* pCherry = nullptr;
};

}

TEST(EntryRows, OrdinaryListFollowsTheSectionOrder)
{
    tcExportFixture f;
    tcEntryRows rows = tBuildEntryRows(Input(f));
    EXPECT_EQ(Lemmas(rows.m_apRows), (std::vector<std::wstring>{L"apple", L"bank", L"bank", L"cherry"}));
    EXPECT_EQ(Shown(rows.m_apRows), (std::vector<std::wstring>{L"apple", L"bank", L"bank", L"cherry"}));
    EXPECT_EQ(rows.m_nListEntries, 4);
    EXPECT_EQ(rows.m_nFilterMatches, 0);
    // In the ordinary list GetVal still gives the headword although nothing is cached, so code
    // that reads szCachedVal must first know that it has a sort-by list.
    for (tcSortedEntry* p : rows.m_apRows)
        EXPECT_EQ(p->szCachedVal, nullptr) << "entry rows carry no sort text";
}

TEST(EntryRows, FilteredListCountsMatchesOnlyWhenAsked)
{
    tcExportFixture f;
    tcTwiceMarkingFilter filter(L"bank");
    tsEntryRowsInput in = Input(f, nullptr, &filter);
    // Without bCountMatches the total stays 0 although the same entries pass, so 0 matches doesn't
    // mean an empty list. With it the total is 2 entries with 2 marks each, which is 4.
    for (bool bCount : {false, true})
    {
        in.bCountMatches = bCount;
        tcEntryRows rows = tBuildEntryRows(in);
        EXPECT_EQ(Lemmas(rows.m_apRows), (std::vector<std::wstring>{L"bank", L"bank"}));
        EXPECT_EQ(rows.m_nListEntries, 2);
        EXPECT_EQ(rows.m_nFilterMatches, bCount ? 4 : 0);
    }
}

TEST(EntryRows, EachCombinationOfThePanelShowsItsEntriesAndCountsEveryMark)
{
    // apple: a sense with one text and a References node; bank 1: a sense
    // with one text; bank 2 and cherry: neither.
    tcExportFixture f;
    tcFilterElement senses;
    senses.m_pElement = f.pSenseElement;
    tcFilterHasOneTextChild oneText;
    tcFilterElement refs;
    refs.m_pElement = f.pRefsElement;
    struct tsCase
    {
        int nMode;
        std::vector<tcFilter*> aConditions;
        std::vector<std::wstring> aRows;
        int nMatches;
    };
    // In mode 1 apple brings three marks and bank two, hence 5; mode 2 keeps only apple with its
    // 3. Apple meets all three conditions taken singly, yet mode 3 expects no row for them
    // together. The last case repeats a condition and must give the same rows and the same 2 marks
    // as the case before it.
    const tsCase aCases[] = {
        {1, {&senses, &oneText, &refs}, {L"apple", L"bank"}, 5},
        {2, {&senses, &oneText, &refs}, {L"apple"}, 3},
        {3, {&senses, &oneText, &refs}, {}, 0},
        {3, {&senses, &oneText}, {L"apple", L"bank"}, 2},
        {3, {&oneText, &senses, &oneText}, {L"apple", L"bank"}, 2},
    };
    for (const tsCase& c : aCases)
    {
        tsSpecialFilters state;
        state.apInclude = c.aConditions;
        state.nIncludeMode = c.nMode;
        // Receives the filters that BuildFilterTree allocates. The conditions themselves live on
        // the stack and must not end up in it, because everything in it is deleted below.
        std::vector<tcFilter*> apToDelete;
        tcFilter* pFilter = BuildFilterTree(state, apToDelete);
        tsEntryRowsInput in = Input(f, nullptr, pFilter);
        in.bCountMatches = true;
        // Twice: what one build leaves behind must not reach the next.
        for (int nBuild = 0; nBuild < 2; ++nBuild)
        {
            tcEntryRows rows = tBuildEntryRows(in);
            EXPECT_EQ(Lemmas(rows.m_apRows), c.aRows) << c.nMode << " " << c.aConditions.size();
            EXPECT_EQ(rows.m_nListEntries, static_cast<int>(c.aRows.size())) << c.nMode;
            EXPECT_EQ(rows.m_nFilterMatches, c.nMatches) << c.nMode << " " << c.aConditions.size();
        }
        // The tree is freed only after both builds, since the input still points at pFilter until
        // then.
        for (tcFilter* p : apToDelete)
            delete p;
    }
}

TEST(EntryRows, EveryConditionOfTheCatalogueCountsTheMarksItMakes)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    tcExportFixture f(o);
    qtest::tsCheckFixture c;
    qtest::BuildCheckFixture(f, c);
    tsSpecialFilters state;
    std::vector<tsFilterCondition> aConditions;
    tBuildFilterCatalogue(&f.doc, tsFilterCatalogueFolders(), state, aConditions);
    // Without this lower bound an empty or nearly empty catalogue would let the loop below pass
    // without checking much.
    ASSERT_GT(aConditions.size(), 20u);
    // Each condition walks both sections twice, marking and then counting;
    // filters that keep counts between entries restart at a first entry.
    for (const tsFilterCondition& cond : aConditions)
    {
        // The two walks are kept apart instead of calling Pass and CountMarks in turn on each
        // entry. A filter that carries counts from entry to entry would otherwise see every entry
        // twice in a row and give other results.
        std::vector<std::pair<bool, size_t>> aMarked;
        std::vector<std::pair<bool, size_t>> aCounted;
        for (tcLanguage* pSection : {f.pSection1, f.pSection2})
            for (int i = 0; i < pSection->GetNumEntries(); ++i)
            {
                // A fresh vector for each entry makes h.size() the marks of that entry alone.
                std::vector<tsHighlight> h;
                const bool bPass = cond.pFilter->Pass(pSection->GetEntry(i), &h);
                aMarked.emplace_back(bPass, h.size());
            }
        // One scratch vector serves the whole counting walk. It has to come back empty, because
        // marks left in it could be taken for those of a later entry.
        std::vector<tsHighlight> aScratch;
        for (tcLanguage* pSection : {f.pSection1, f.pSection2})
            for (int i = 0; i < pSection->GetNumEntries(); ++i)
            {
                int nMarks = 0;
                const bool bPass = cond.pFilter->CountMarks(pSection->GetEntry(i), nMarks, aScratch);
                aCounted.emplace_back(bPass, static_cast<size_t>(nMarks));
            }
        // The pairs are compared for failing entries too, so a filter that marks something and
        // then rejects the entry must report that same number when counting.
        EXPECT_EQ(aCounted, aMarked) << wxString(cond.pFilter->GetFilterString()).ToStdString();
        EXPECT_TRUE(aScratch.empty());
    }
    // The caller owns the filters of the catalogue, so they are deleted here, after the last use
    // of their filter strings.
    for (tsFilterCondition& cond : aConditions)
        delete cond.pFilter;
}

TEST(EntryRows, EntryOutsideTheFilterIsAddedAtItsSortedPlace)
{
    tcExportFixture f;
    tcTwiceMarkingFilter filter(L"bank");
    tcEntryRows rows = tBuildEntryRows(Input(f, nullptr, &filter));
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    int nFirst = -1;
    // The filtered list starts as bank, bank. Cherry goes behind both, at 2, and apple then goes
    // to the front, at 0, which moves cherry to 3. The filter plays no part when a row is added.
    EXPECT_EQ(tAddEntryRows(f.pSection1, rows.m_apRows, pCherry, nullptr, nFirst), 2);
    EXPECT_EQ(tAddEntryRows(f.pSection1, rows.m_apRows, pApple, nullptr, nFirst), 0);
    EXPECT_EQ(nFirst, 0);
    EXPECT_EQ(Lemmas(rows.m_apRows), (std::vector<std::wstring>{L"apple", L"bank", L"bank", L"cherry"}));
}

TEST(EntryRows, EmptySectionGivesNoRows)
{
    qtest::tsExportFixtureOptions o;
    o.bEntries = false;
    tcExportFixture f(o);
    EXPECT_TRUE(tBuildEntryRows(Input(f)).m_apRows.empty());
    // A search over no rows answers -1. This differs from a text beyond the last row of a filled
    // list, which still gives a row.
    EXPECT_EQ(tQuickSearchRow(f.pSection1, {}, L"a"), -1);
    tsEntryRowsInput none = Input(f);
    // A missing section counts as an empty one, even though the document is set.
    none.pSection = nullptr;
    EXPECT_TRUE(tBuildEntryRows(none).m_apRows.empty());
}

// Integer sort-by: 10, 9, "-" (no node) and an empty value order as the two
// zeros (either way round), 9, 10.
TEST(EntryRows, IntegerSortByOrdersByValue)
{
    tsSortByFixture x;
    // Both attributes sit on the same node, so the integer list and the text list below are built
    // from the same senses.
    x.Sense(x.pApple, x.pRankText, L"10")->SetAttributeI(x.pRank, 10);
    x.Sense(x.pBank1, x.pRankText, L"9")->SetAttributeI(x.pRank, 9);
    // Cherry has a sense but no Rank on it. It must order as zero just like bank 2, which has no
    // sense.
    x.Sense(x.pCherry, x.pRank, nullptr);
    // bank 2 has no sense: its one row reads "-".
    tcEntryRows rows = tBuildEntryRows(Input(x.f, x.pRank));
    ASSERT_EQ(rows.m_apRows.size(), 4u);
    const std::vector<std::wstring> asLemmas = Lemmas(rows.m_apRows);
    EXPECT_EQ(std::vector<std::wstring>(asLemmas.begin() + 2, asLemmas.end()),
              (std::vector<std::wstring>{L"bank", L"apple"}));
    // Both banks have the same headword, so only the pointer shows that the row with 9 belongs to
    // the first of them.
    EXPECT_EQ(rows.m_apRows[2]->pEntry, x.pBank1);
    // The two zeros compare equal and their order isn't fixed, so either arrangement is accepted.
    std::vector<tcEntry*> apZeros{rows.m_apRows[0]->pEntry, rows.m_apRows[1]->pEntry};
    EXPECT_TRUE((apZeros == std::vector<tcEntry*>{x.pBank2, x.pCherry}) ||
                (apZeros == std::vector<tcEntry*>{x.pCherry, x.pBank2}));

    // The same values as text follow the collation instead.
    tcEntryRows text = tBuildEntryRows(Input(x.f, x.pRankText));
    tcSort* pSort = x.f.pSection1->GetSectionSort();
    ASSERT_NE(pSort, nullptr);
    ASSERT_EQ(text.m_apRows.size(), 4u);
    // Cmp giving 1 means that the left text sorts after the right one. Testing for "not 1" accepts
    // equal neighbours, which the rows without a value may be.
    for (size_t i = 1; i < text.m_apRows.size(); ++i)
        EXPECT_NE(pSort->Cmp(text.m_apRows[i - 1]->szCachedVal, text.m_apRows[i]->szCachedVal), 1) << i;
    // As text "10" comes before "9" because the first characters decide, the reverse of the
    // integer order above.
    EXPECT_EQ(std::wstring(text.m_apRows[2]->szCachedVal), L"10");
    EXPECT_EQ(std::wstring(text.m_apRows[3]->szCachedVal), L"9");
}

TEST(EntryRows, CollationSortByIgnoresCodePointOrder)
{
    tsSortByFixture x;
    x.Sense(x.pApple, x.pLabel, L"Zeta");
    x.Sense(x.pBank1, x.pLabel, L"alpha");
    x.Sense(x.pCherry, x.pLabel, L"Beta");
    tcEntryRows rows = tBuildEntryRows(Input(x.f, x.pLabel));
    std::vector<std::wstring> asTexts;
    for (tcSortedEntry* p : rows.m_apRows)
        asTexts.push_back(p->szCachedVal);
    // By code point the capitals would come first, giving Beta, Zeta, alpha. The section's sort
    // puts alpha before Beta, and the "-" of the entry without a sense stands ahead of them all.
    EXPECT_EQ(asTexts, (std::vector<std::wstring>{L"-", L"alpha", L"Beta", L"Zeta"}));
    EXPECT_EQ(rows.m_apRows[0]->pEntry, x.pBank2);
}

TEST(EntryRows, ThreeValuedNodesGiveThreeRows)
{
    tsSortByFixture x;
    // The values are added out of order, so the sorted rows can't simply be the order of the
    // nodes. The filter below keeps out the "-" rows that the other three entries would bring.
    for (const wchar_t* s : {L"m", L"b", L"x"})
        x.Sense(x.pCherry, x.pLabel, s);
    tcTwiceMarkingFilter filter(L"cherry");
    tcEntryRows rows = tBuildEntryRows(Input(x.f, x.pLabel, &filter));
    ASSERT_EQ(rows.m_apRows.size(), 3u);
    EXPECT_EQ(Shown(rows.m_apRows), (std::vector<std::wstring>{L"b", L"m", L"x"}));
    for (tcSortedEntry* p : rows.m_apRows)
        EXPECT_EQ(p->pEntry, x.pCherry);
    // Counts entries and not rows: cherry has three rows here but is one entry.
    EXPECT_EQ(rows.m_nListEntries, 1);
    std::vector<int> an;
    tEntryRowIndexes(rows.m_apRows, x.pCherry, an);
    EXPECT_EQ(an, (std::vector<int>{0, 1, 2}));
    // The selected row wins over an earlier row of the same entry.
    EXPECT_EQ(tEntryRowFor(rows.m_apRows, x.pCherry, 2), 2);
    // Row 7 is past the end, so the selection can't decide and the entry's first row is given.
    EXPECT_EQ(tEntryRowFor(rows.m_apRows, x.pCherry, 7), 0);
    // Added again, the entry's three rows go after the equal ones.
    int nFirst = -1;
    // The senses stand in the order m, b, x. The 3 is the final place of the added m, the first of
    // them, and not that of the topmost added row, which is the b at 1.
    EXPECT_EQ(tAddEntryRows(x.f.pSection1, rows.m_apRows, x.pCherry, x.pLabel, nFirst), 3);
    EXPECT_EQ(Shown(rows.m_apRows), (std::vector<std::wstring>{L"b", L"b", L"m", L"m", L"x", L"x"}));
}

TEST(EntryRows, SortByAttributeOfAnotherDocumentReadsNoNodeHere)
{
    // The other document's sense type has the same number and a text
    // attribute where this one holds the integer "Rank".
    tsSortByFixture x;
    x.Sense(x.pApple, x.pLabel, L"fruit")->SetAttributeI(x.pRank, 10);
    x.Sense(x.pCherry, x.pLabel, L"tree")->SetAttributeI(x.pRank, 9);
    tcExportFixture other(tsSortByFixture::Options(true));
    tcAttribute* pGloss = AddAttr(other.pSenseElement, 70, ATTR_CDATA, L"Gloss");
    // These two checks secure the premise of the test. With the same type number and attribute
    // index, a look-up by numbers alone would find Rank here and read an integer as text.
    ASSERT_EQ(other.pSenseElement->GetID(), x.f.pSenseElement->GetID());
    ASSERT_EQ(pGloss->GetAttributeIndex(), x.pRank->GetAttributeIndex());
    tcEntryRows rows = tBuildEntryRows(Input(x.f, pGloss));
    // Apple and cherry do have a value at that index, yet all four entries read "-", so the
    // attribute must be matched by its own element type and not by number.
    EXPECT_EQ(Shown(rows.m_apRows), (std::vector<std::wstring>(4, L"-")));
    int nFirst = -1;
    // Adding a row takes the same attribute and has to apply the same rule as the build, hence a
    // fifth "-" instead of a value for apple.
    tAddEntryRows(x.f.pSection1, rows.m_apRows, x.pApple, pGloss, nFirst);
    EXPECT_EQ(Shown(rows.m_apRows), (std::vector<std::wstring>(5, L"-")));
}

TEST(EntryRows, SortByWithoutSortMethodKeepsTheBuiltOrder)
{
    // Without sorting the section has no method to compare by, so the rows stay in entry order:
    // apple's z before bank's a, then the "-" of the second bank and of cherry.
    tsSortByFixture x(false);
    x.Sense(x.pApple, x.pLabel, L"z");
    x.Sense(x.pBank1, x.pLabel, L"a");
    tcEntryRows rows = tBuildEntryRows(Input(x.f, x.pLabel));
    EXPECT_EQ(Shown(rows.m_apRows), (std::vector<std::wstring>{L"z", L"a", L"-", L"-"}));
}

TEST(EntryRows, LookupsOutOfRangeAnswerNothing)
{
    tcExportFixture f;
    tcEntryRows rows = tBuildEntryRows(Input(f));
    // The list has rows 0 to 3, so 4 is the first number past the end. Both that and the negative
    // number must answer null instead of reading outside the vector.
    EXPECT_EQ(tEntryRowNode(rows.m_apRows, 4), nullptr);
    EXPECT_EQ(tEntryRowNode(rows.m_apRows, -1), nullptr);
    EXPECT_EQ(tEntryRowEntry(rows.m_apRows, 4), nullptr);
    EXPECT_EQ(tEntryRowEntry(rows.m_apRows, 0), f.Find(f.pSection1, L"apple"));
    EXPECT_EQ(tEntryRowByID(rows.m_apRows, f.Find(f.pSection1, L"cherry")->GetID()), 3);
    EXPECT_EQ(tEntryRowByID(rows.m_apRows, 999999), -1);
    // Text has no null to return, so a row that doesn't exist shows as "(?)".
    EXPECT_EQ(tEntryRowText(rows.m_apRows, 4, 0, tsEntryRowState()), L"(?)");
}

// Removing an entry's rows keeps the selection on a sensible row.
TEST(EntryRows, RemovingRowsMovesTheSelection)
{
    tcExportFixture f;
    tcEntryRows plain = tBuildEntryRows(Input(f));
    std::vector<int> anRemoved;
    struct
    {
        const wchar_t* sLemma;
        int nHom;
        long nSelected;
        int nExpected;
        // The cases build on each other and can't be reordered: they work on one list that shrinks
        // from 4 rows to 3, 2, 1 and 0, so a selection is a row number in what the case before
        // left.
        size_t nLeft;
    } aCases[] = {
        {L"apple", 0, 3, 2, 3},   // a row above the selection lowers it
        {L"cherry", 0, 2, 1, 2},  // the selected last row passes to the new last
        {L"bank", 1, 0, 0, 1},    // the selected row passes to the one after it
        {L"bank", 2, 0, -1, 0},   // the only row: an empty list
    };
    for (const auto& c : aCases)
    {
        // Cleared before each removal so that the size checked below covers this call alone.
        anRemoved.clear();
        EXPECT_EQ(tRemoveEntryRows(plain.m_apRows, f.Find(f.pSection1, c.sLemma, c.nHom), c.nSelected, anRemoved),
                  c.nExpected)
            << c.sLemma;
        EXPECT_EQ(anRemoved.size(), 1u);
        EXPECT_EQ(plain.m_apRows.size(), c.nLeft);
    }
    anRemoved.clear();
    // The list is empty by now. With nothing to remove, "no selection" goes in and comes out as
    // -1.
    EXPECT_EQ(tRemoveEntryRows(plain.m_apRows, f.Find(f.pSection1, L"apple"), -1, anRemoved), -1);
    EXPECT_TRUE(anRemoved.empty());
}

// A one-row look-up from a wrong or out-of-range hint still finds the row,
// and the selection rules are those of the full walk.
TEST(EntryRows, OneRowHintAnyWhereGivesTheSameRemoval)
{
    // On the ten rows below, 0 and 3 are valid but wrong hints for row 5, 9 is the last row and
    // 100000 is far outside. A hint may only make the look-up faster and must never change its
    // answer.
    for (long nHint : {0L, 3L, 9L, 100000L})
    {
        tcExportFixture f;
        for (const wchar_t* s : {L"dog", L"egg", L"fig", L"gnu", L"hat", L"ink"})
            f.AddEntry(f.pSection1, s);
        tcEntryRows rows = tBuildEntryRows(Input(f));
        ASSERT_EQ(rows.m_apRows.size(), 10u);
        // Taken before the first removal, because later the row numbers shift and only the entries
        // still identify the rows.
        tcEntry* pFive = rows.m_apRows[5]->pEntry;
        tcEntry* pNext = rows.m_apRows[6]->pEntry;
        tcEntry* pLast = rows.m_apRows[9]->pEntry;
        EXPECT_EQ(tEntryRowNear(rows.m_apRows, pFive, nHint), 5) << nHint;
        std::vector<int> anRemoved;
        // Row 5 of 10 selected: its successor takes the row.
        EXPECT_EQ(tRemoveEntryRows(rows.m_apRows, pFive, 5, anRemoved, nHint), 5) << nHint;
        EXPECT_EQ(anRemoved, (std::vector<int>{5}));
        EXPECT_EQ(rows.m_apRows[5]->pEntry, pNext);
        // A row above the selection lowers it.
        anRemoved.clear();
        // Nine rows are left here. Removing row 0 moves the selection from 7 to 6, and the hint,
        // meant for no row in particular, has no effect on that.
        EXPECT_EQ(tRemoveEntryRows(rows.m_apRows, rows.m_apRows[0]->pEntry, 7, anRemoved, nHint), 6) << nHint;
        // The selected last row passes to the new last.
        anRemoved.clear();
        // Eight rows are left, so pLast stands at 7 and is the last one. There is no successor,
        // and the selection falls back to 6.
        EXPECT_EQ(tRemoveEntryRows(rows.m_apRows, pLast, 7, anRemoved, nHint), 6) << nHint;
        EXPECT_EQ(rows.m_apRows.size(), 7u);
        // An entry without a row removes nothing.
        anRemoved.clear();
        // The row of pFive went in the first removal, so the near look-up has to end with -1 from
        // any hint and not settle for a neighbour. The selection 2 then passes through unchanged.
        EXPECT_EQ(tEntryRowNear(rows.m_apRows, pFive, nHint), -1);
        EXPECT_EQ(tRemoveEntryRows(rows.m_apRows, pFive, 2, anRemoved, nHint), 2);
        EXPECT_TRUE(anRemoved.empty());
        // The only row: an empty list.
        while (rows.m_apRows.size() > 1)
            tRemoveEntryRows(rows.m_apRows, rows.m_apRows[0]->pEntry, -1, anRemoved, nHint);
        anRemoved.clear();
        // The loop above runs with no selection and stops at one row. Removing that row leaves
        // nothing to select, so row 0 becomes -1 and not 0.
        EXPECT_EQ(tRemoveEntryRows(rows.m_apRows, rows.m_apRows[0]->pEntry, 0, anRemoved, nHint), -1);
        EXPECT_TRUE(rows.m_apRows.empty());
        EXPECT_EQ(tEntryRowNear(rows.m_apRows, pNext, nHint), -1);
    }
}

TEST(EntryRows, RowFiveOfTenPassesToTheNextRow)
{
    tcExportFixture f;
    for (const wchar_t* s : {L"dog", L"egg", L"fig", L"gnu", L"hat", L"ink"})
        f.AddEntry(f.pSection1, s);
    tcEntryRows rows = tBuildEntryRows(Input(f));
    ASSERT_EQ(rows.m_apRows.size(), 10u);
    tcEntry* pNext = rows.m_apRows[6]->pEntry;
    std::vector<int> anRemoved;
    // The same rule without a hint: the selected number stays 5, but after the removal it means
    // the entry that was at 6.
    EXPECT_EQ(tRemoveEntryRows(rows.m_apRows, rows.m_apRows[5]->pEntry, 5, anRemoved), 5);
    EXPECT_EQ(rows.m_apRows.size(), 9u);
    EXPECT_EQ(rows.m_apRows[5]->pEntry, pNext);
}

TEST(EntryRows, TwoSortByRowsAboveTheSelectionLowerItByTwo)
{
    tsSortByFixture x;
    x.Sense(x.pApple, x.pLabel, L"a1");
    x.Sense(x.pApple, x.pLabel, L"a2");
    x.Sense(x.pBank1, x.pLabel, L"z");
    tcEntryRows rows = tBuildEntryRows(Input(x.f, x.pLabel));
    // "-" (bank 2), "-" (cherry), a1, a2, z: z is selected (row 4).
    ASSERT_EQ(Shown(rows.m_apRows).back(), L"z");
    std::vector<int> anRemoved;
    // Both of apple's rows, 2 and 3, lie above the selected row 4, so it drops by two and still
    // means z.
    EXPECT_EQ(tRemoveEntryRows(rows.m_apRows, x.pApple, 4, anRemoved), 2);
    // The reported numbers are those from before the removal, 2 and 3. Numbers taken while
    // removing one by one from the top would read 2 and 2.
    EXPECT_EQ(anRemoved, (std::vector<int>{2, 3}));
    EXPECT_EQ(Shown(rows.m_apRows)[2], L"z");
}

TEST(EntryRows, ReinsertedRowGoesToItsNewPlace)
{
    tcExportFixture f;
    tcEntryRows rows = tBuildEntryRows(Input(f));
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    pApple->SetLemmaSign(L"date");
    // The headword is changed first and the row moved afterwards. Row 0 leaves its old place, and
    // "date" sorts behind the three others, so it ends at 3.
    EXPECT_EQ(tReinsertEntryRow(f.pSection1, rows.m_apRows, 0, rows.m_apRows[0]->GetValAttr()), 3);
    EXPECT_EQ(Lemmas(rows.m_apRows), (std::vector<std::wstring>{L"bank", L"bank", L"cherry", L"date"}));
    pApple->SetLemmaSign(L"aardvark");
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    pCherry->SetLemmaSign(L"banana");
    // Both headwords have changed before any row moves, so the list now reads bank, bank, banana,
    // aardvark. Moving the rows singly would look for a place in a list where the other one is
    // still out of order, which is why they are handed over together.
    EXPECT_EQ(tReinsertEntriesRows(f.pSection1, rows.m_apRows, {pApple, pCherry}), 0);
    EXPECT_EQ(Lemmas(rows.m_apRows), (std::vector<std::wstring>{L"aardvark", L"banana", L"bank", L"bank"}));
}

// Quick search --------------------------------------------------------------

TEST(QuickSearch, PositionsAtTheFirstRowNotBeforeTheText)
{
    tcExportFixture f;
    tcEntryRows rows = tBuildEntryRows(Input(f));
    struct
    {
        const wchar_t* sText;
        int nRow;
    } aCases[] = {
        {L"", 0}, {L"aa", 0}, {L"apple", 0}, {L"b", 1}, {L"bank", 1}, {L"bank{", 3}, {L"c", 3}, {L"zzz", 3},
    };
    // The answer is the first row that doesn't sort before the text: "bank{" lies behind both
    // banks and gives 3, and "aa" gives apple at 0. A text beyond everything, such as "zzz", stays
    // on the last row instead of giving -1.
    for (const auto& c : aCases)
        EXPECT_EQ(tQuickSearchRow(f.pSection1, rows.m_apRows, c.sText), c.nRow) << c.sText;
    // Without a section there is no order to search by, so the answer is -1 even though there are
    // rows.
    EXPECT_EQ(tQuickSearchRow(nullptr, rows.m_apRows, L"a"), -1);
}

TEST(QuickSearch, FirstOfManyEqualRowsWins)
{
    tcExportFixture f;
    // Homographs 3 to 8 join the two of the fixture, which makes eight equal rows at 1 to 8
    // between apple and cherry. A search by halving can land anywhere in such a run and must still
    // go back to its start.
    for (int i = 0; i < 6; ++i)
        f.AddEntry(f.pSection1, L"bank", 3 + i);
    tcEntryRows rows = tBuildEntryRows(Input(f));
    ASSERT_EQ(rows.m_apRows.size(), 10u);
    EXPECT_EQ(tQuickSearchRow(f.pSection1, rows.m_apRows, L"bank"), 1);
    EXPECT_EQ(tQuickSearchRow(f.pSection1, rows.m_apRows, L"bank"), 1);
}

// Typing into a list whose rows changed in place since the last keystrokes
// positions by the rows as they are now.
TEST(QuickSearch, RowsChangedBetweenKeystrokesAreSearchedAsTheyAreNow)
{
    tcExportFixture f;
    tcEntryRows rows = tBuildEntryRows(Input(f));
    ASSERT_EQ(Lemmas(rows.m_apRows), (std::vector<std::wstring>{L"apple", L"bank", L"bank", L"cherry"}));
    // Repeated so that anything a search might keep from one call to the next is in place before
    // the headwords change.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tQuickSearchRow(f.pSection1, rows.m_apRows, L"c"), 3);
    // The last row becomes "zebra", the first "aardvark": still in order.
    f.Find(f.pSection1, L"cherry")->SetLemmaSign(L"zebra");
    f.Find(f.pSection1, L"apple")->SetLemmaSign(L"aardvark");
    // The rows aren't built again; only the entries behind them changed. They now read aardvark,
    // bank, bank, zebra, so "c" stops at zebra, and "ab" and "apple" both pass aardvark and stop
    // at the first bank.
    EXPECT_EQ(tQuickSearchRow(f.pSection1, rows.m_apRows, L"c"), 3);
    EXPECT_EQ(tQuickSearchRow(f.pSection1, rows.m_apRows, L"zebra"), 3);
    EXPECT_EQ(tQuickSearchRow(f.pSection1, rows.m_apRows, L"ab"), 1);
    EXPECT_EQ(tQuickSearchRow(f.pSection1, rows.m_apRows, L"aardvark"), 0);
    EXPECT_EQ(tQuickSearchRow(f.pSection1, rows.m_apRows, L"apple"), 1);
}

// Recent entries ------------------------------------------------------------

TEST(RecentEntries, TableKeepsOneRowPerEntryNewestFirst)
{
    tcRecentEntries mru;
    mru.Add(5);
    mru.Add(6);
    mru.Add(5);
    // Adding 5 a second time moves it to the front instead of giving it a second row.
    EXPECT_EQ(mru.GetIDs(), (std::vector<unsigned>{5, 6}));
    // The ID 0 stands for no entry and is ignored, so the count stays at 2.
    mru.Add(0);
    EXPECT_EQ(mru.GetCount(), 2u);
    // Adds the 96 IDs from 100 to 195, exactly as many as the table holds. The 5 and 6 from before
    // are pushed out, which leaves 195 in front and 100 at the end.
    for (unsigned n = 100; n < 100 + 96; ++n)
        mru.Add(n);
    EXPECT_EQ(mru.GetCount(), 96u);
    EXPECT_EQ(mru.GetID(0), 195u);
    EXPECT_EQ(mru.Find(5), -1) << "the 97th distinct entry pushes the oldest out";
    EXPECT_EQ(mru.Find(6), -1);
    EXPECT_EQ(mru.GetID(95), 100u);
    // A click being applied keeps the order.
    const std::vector<unsigned> anBefore = mru.GetIDs();
    // 150 is already in the table, so without the flag this call would move it to the front. The
    // flag has to be reset afterwards, since Add changes nothing while it is set.
    mru.m_bInSelect = true;
    mru.Add(150);
    mru.m_bInSelect = false;
    EXPECT_EQ(mru.GetIDs(), anBefore);
}

TEST(RecentEntries, GoneEntryResolvesToNothing)
{
    tcExportFixture f;
    tcRecentEntries mru;
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    mru.Add(pApple->GetID());
    mru.Add(987654);
    // The newest ID comes first, so apple is at 1 and the unknown ID at 0. An ID without an entry,
    // an index past the end and a missing section all give null.
    EXPECT_EQ(mru.Resolve(f.pSection1, 1), pApple);
    EXPECT_EQ(mru.Resolve(f.pSection1, 0), nullptr);
    EXPECT_EQ(mru.Resolve(f.pSection1, 2), nullptr);
    EXPECT_EQ(mru.Resolve(nullptr, 1), nullptr);
}

// TMX and XLIFF -------------------------------------------------------------

namespace
{
struct tsXMLDoc
{
    tcDocument doc;
    std::vector<tcNode*> apUnits;
    // DeleteDoc comes first and ClearDeleted then clears what was deleted. Both run in the
    // destructor's body, while doc still exists.
    ~tsXMLDoc()
    {
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    tcElement* Type(const wchar_t* s, unsigned id, int nClass = NODE_NODE)
    {
        // Only plain node types get the flag for text content; a type of another class, such as
        // the dictionary root, gets no flags.
        return AddType(*doc.GetDTD(), s, id, nClass, nClass == NODE_NODE ? ELEMENTFLAG_PCDATA : 0);
    }
    tcNode* Add(tcNode* pParent, unsigned id)
    {
        tcNode* p = doc.AllocateElementByID(id, true, false);
        pParent->AddChildLast(p);
        return p;
    }
    tcNode* Root(unsigned id)
    {
        // The cast holds only for an ID whose type was made with NODE_DICTIONARY, so that type
        // must exist before this is called. The root is then handed to the document.
        auto* p = static_cast<tcDictionary*>(doc.AllocateElementByID(id, true, false));
        doc.SetDictionary(p);
        return p;
    }
};

tsEntryRowsInput XMLInput(tcDocument& doc, const wchar_t* sLanguage = L"")
{
    // The section stays unset, as these formats are listed from the document itself. An empty
    // language means that none was chosen.
    tsEntryRowsInput in;
    in.pDoc = &doc;
    in.sIndexByLanguage = sLanguage;
    return in;
}
}

TEST(EntryRows, TMXRowsShowTheChosenLanguageElseTheSourceLanguageElseTheFirstVariant)
{
    tsXMLDoc x;
    x.doc.CreateDoc(L"TMX");
    x.Type(L"tmx", 1, NODE_DICTIONARY);
    x.Type(L"tu", 2);
    tcElement* pTUV = x.Type(L"tuv", 3);
    tcAttribute* pLang = AddAttr(pTUV, 1, ATTR_CDATA, L"xml:lang");
    x.Type(L"seg", 4);
    tcElement* pHeaderType = x.Type(L"header", 5);
    tcAttribute* pSrcLang = AddAttr(pHeaderType, 1, ATTR_CDATA, L"srclang");
    tcNode* pRoot = x.Root(1);
    tcNode* pHeader = x.Add(pRoot, 5);
    // The two lists have different lengths: the middle unit has no German variant, so apSegDe[1]
    // belongs to the third unit while apSegEn[1] belongs to the second.
    std::vector<tcNode*> apSegEn, apSegDe;
    for (int i = 0; i < 3; ++i)
    {
        tcNode* pTU = x.Add(pRoot, 2);
        tcNode* pEn = x.Add(pTU, 3);
        pEn->SetAttributeS(pLang, L"en");
        apSegEn.push_back(x.Add(pEn, 4));
        if (i != 1)
        {
            tcNode* pDe = x.Add(pTU, 3);
            pDe->SetAttributeS(pLang, L"de");
            apSegDe.push_back(x.Add(pDe, 4));
        }
    }
    struct tsCase
    {
        const wchar_t* sSrcLang;
        const wchar_t* sChosen;
        std::vector<tcNode*> apShown;
    } aCases[] = {
        // No language anywhere: each unit by its first variant.
        {L"", L"", {apSegEn[0], apSegEn[1], apSegEn[2]}},
        {L"*all*", L"", {apSegEn[0], apSegEn[1], apSegEn[2]}},
        // The header's source language, the first variant where it is missing;
        // its code matches in any case.
        {L"de", L"", {apSegDe[0], apSegEn[1], apSegDe[1]}},
        {L"DE", L"", {apSegDe[0], apSegEn[1], apSegDe[1]}},
        // A chosen language wins, matches exactly and has no stand-in.
        {L"en", L"de", {apSegDe[0], nullptr, apSegDe[1]}},
        {L"", L"DE", {nullptr, nullptr, nullptr}},
    };
    for (const tsCase& c : aCases)
    {
        // The cases share one document, so the header is rewritten each time, also with an empty
        // value, to keep the language of the case before from showing through.
        pHeader->SetAttributeS(pSrcLang, c.sSrcLang);
        tcEntryRows rows = tBuildEntryRows(XMLInput(x.doc, c.sChosen));
        ASSERT_EQ(rows.m_apRows.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            // A unit that lacks the chosen language still gets its row. Only its value node is
            // null, so code that shows the row must check pValNode.
            EXPECT_NE(rows.m_apRows[i]->pRowNode, nullptr);
            EXPECT_EQ(rows.m_apRows[i]->pValNode, c.apShown[i])
                << "srclang " << wxString(c.sSrcLang) << ", chosen " << wxString(c.sChosen) << ", row " << i;
        }
    }
}

TEST(EntryRows, TMXWithoutSegTypeIsEmpty)
{
    tsXMLDoc x;
    x.doc.CreateDoc(L"TMX");
    x.Type(L"tmx", 1, NODE_DICTIONARY);
    x.Type(L"tu", 2);
    x.Type(L"tuv", 3);
    // There is a unit to list, so the empty result comes from the missing seg type and not from an
    // empty document.
    x.Add(x.Root(1), 2);
    EXPECT_TRUE(tBuildEntryRows(XMLInput(x.doc)).m_apRows.empty());
}

TEST(EntryRows, XLIFFRowsWithAndWithoutFileType)
{
    for (bool bFile : {true, false})
    {
        tsXMLDoc x;
        x.doc.CreateDoc(L"XLIFF");
        x.Type(L"xliff", 1, NODE_DICTIONARY);
        // Type 2 is made in both runs and only its name differs, so the nodes have the same shape
        // and the name "file" alone decides on the form of the list.
        x.Type(bFile ? L"file" : L"group", 2);
        x.Type(L"trans-unit", 3);
        x.Type(L"source", 4);
        tcNode* pRoot = x.Root(1);
        for (int k = 0; k < 2; ++k)
        {
            tcNode* pFile = x.Add(pRoot, 2);
            tcNode* pUnit = x.Add(pFile, 3);
            x.Add(pUnit, 4);
        }
        tcEntryRows rows = tBuildEntryRows(XMLInput(x.doc));
        EXPECT_EQ(rows.m_bNoFileNode, !bFile);
        if (bFile)
        {
            // With a file type each file node gets a row of its own ahead of its units: file,
            // unit, file, unit. Without it only the two units remain, although they lie one level
            // below the root.
            ASSERT_EQ(rows.m_apRows.size(), 4u);
            EXPECT_NE(dynamic_cast<tcExperimentalXLIFFFile*>(rows.m_apRows[0]), nullptr);
            EXPECT_NE(dynamic_cast<tcExperimentalXLIFF*>(rows.m_apRows[1]), nullptr);
            EXPECT_NE(dynamic_cast<tcExperimentalXLIFFFile*>(rows.m_apRows[2]), nullptr);
        }
        else
        {
            ASSERT_EQ(rows.m_apRows.size(), 2u);
            for (tcSortedEntry* p : rows.m_apRows)
            {
                EXPECT_NE(dynamic_cast<tcExperimentalXLIFF*>(p), nullptr);
                EXPECT_EQ(p->pRowNode->GetElementName(), std::wstring(L"trans-unit"));
            }
        }
    }
}

TEST(EntryRows, XMLRowsListEveryElementNode)
{
    tsXMLDoc x;
    x.doc.CreateDoc(L"XML");
    x.Type(L"doc", 1, NODE_DICTIONARY);
    x.Type(L"p", 2);
    tcNode* pRoot = x.Root(1);
    tcNode* pP = x.Add(pRoot, 2);
    auto* pText = static_cast<tcText*>(x.doc.AllocateTextNode());
    pText->SetText(L"words");
    pP->AddChildLast(pText);
    x.Add(pRoot, 2);
    tcEntryRows rows = tBuildEntryRows(XMLInput(x.doc));
    ASSERT_EQ(rows.m_apRows.size(), 3u) << "the text node gets no row";
    EXPECT_EQ(rows.m_nListEntries, 3);
    // The root takes row 0, so the first p is row 1. These rows stand for nodes and not for
    // dictionary entries, which is why asking the same row for its entry gives null.
    EXPECT_EQ(tEntryRowNode(rows.m_apRows, 1), pP);
    EXPECT_EQ(tEntryRowEntry(rows.m_apRows, 1), nullptr);
}
