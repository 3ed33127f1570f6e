// Tags, the tagged-entries filter and snapshots of a section window over a
// ten-row list.
#include "../../support/vkTenRowFixture.h"

#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "services/vkFilterTagged.h"
#include "services/vkSnapshotStore.h"

#include <wx/listctrl.h>

#include <algorithm>


// Checks the tag list, the tagged-entries filter, the page of tagged entries and the snapshot
// store of one section window, by calling its methods directly and reading its members back. Tags
// are entry IDs kept sorted and without repeats in m_anTagged, and a tag may outlast its entry.
// Snapshots sit in a store of their own, keyed by entry ID, so an entry has at most one. Where a
// test moves the selection it pumps events before it reads the current row, since the list reports
// the change through the event loop.
TEST_F(tcTagTest, TagRangeRunsFromTheNearestTaggedRowAbove)
{
    CSection* p = OpenTen();
    ASSERT_EQ(p->m_apSorted.size(), 10u);
    struct
    {
        std::vector<int> anBefore;
        int nSelected;
        std::vector<int> anAfter;
    } aCases[] = {
        {{2}, 5, {2, 3, 4, 5}},          // from the tagged row above
        {{2, 7}, 5, {2, 3, 4, 5, 7}},    // rows below stay as they were
        {{0, 3}, 6, {0, 3, 4, 5, 6}},    // the nearest tagged row, not the first
        {{}, 4, {0, 1, 2, 3, 4}},        // none above: from row 0
        {{1, 5}, 5, {1, 5}},             // selected row tagged: nothing
        {{3}, -1, {3}},                  // no selection: nothing
    };
    for (const auto& c : aCases)
    {
        TagRows(p, c.anBefore);
        Select(p, c.nSelected);
        p->TagRangeToSelectedEntry();
        EXPECT_EQ(TaggedRows(p), c.anAfter) << "selected " << c.nSelected;
    }
}

TEST_F(tcTagTest, TagListIsSortedByIDAndHoldsEachOnce)
{
    CSection* p = OpenTen();
    // Row 9 is tagged twice and row 5, untagged below, never had a tag, so rows 0, 4 and 9 are
    // left: three IDs.
    for (int n : {0, 9, 4, 9})
        p->Tag(Row(p, n));
    p->Untag(Row(p, 5));
    ASSERT_EQ(p->m_anTagged.size(), 3u);
    EXPECT_TRUE(std::is_sorted(p->m_anTagged.begin(), p->m_anTagged.end()));
    // Rows run e0..e9, IDs the other way round.
    EXPECT_EQ(p->m_anTagged.front(), Row(p, 9)->GetID());
}

TEST_F(tcTagTest, SelectNextTaggedStopsAtTheEndWithoutWrapping)
{
    CSection* p = OpenTen();
    TagRows(p, {3, 8});
    // The search starts below the selected row: from 3 it finds 8, from 8 or 9 nothing is left, so
    // it returns false and the selection stays. With no selection (-1) it starts at row 0.
    struct
    {
        int nSelected;
        bool bFound;
        int nAfter;
    } aCases[] = {{-1, true, 3}, {3, true, 8}, {8, false, 8}, {9, false, 9}, {0, true, 3}};
    for (const auto& c : aCases)
    {
        Select(p, c.nSelected);
        EXPECT_EQ(p->SelectNextTagged(), c.bFound) << "from " << c.nSelected;
        qtest::PumpEvents(5);
        EXPECT_EQ(p->GetCurrentEntryListIndex(), c.nAfter) << "from " << c.nSelected;
    }
    p->ClearAllTags();
    Select(p, 2);
    EXPECT_FALSE(p->SelectNextTagged());
}

TEST_F(tcTagTest, InvertTwiceRestoresTheSetWithHiddenEntriesAndStaleIDs)
{
    CSection* p = OpenTen();
    TagRows(p, {1, 2});
    // A tag whose entry is gone.
    p->m_anTagged.push_back(999999);
    const std::vector<unsigned> anBefore = p->m_anTagged;
    p->FilterTagged();
    qtest::PumpEvents(5);
    ASSERT_NE(p->m_pFilterTagged, nullptr);
    EXPECT_EQ(p->GetSectionFilter(), p->m_pFilterTagged);
    EXPECT_EQ(p->m_apSorted.size(), 2u);
    p->InvertTagged();
    // Eight entries, the hidden ones included, and the stale ID.
    EXPECT_EQ(p->m_anTagged.size(), 9u);
    EXPECT_TRUE(std::binary_search(p->m_anTagged.begin(), p->m_anTagged.end(), 999999u));
    p->InvertTagged();
    // Compares whole vectors, so the order and the stale ID have to come back as well as the two
    // tags.
    EXPECT_EQ(p->m_anTagged, anBefore);

    std::vector<tcEntry*> ap;
    p->GetTaggedEntries(ap);
    EXPECT_EQ(ap.size(), 2u) << "the stale ID is skipped";
    std::set<int> set;
    p->AddTaggedIDsToSet(set);
    EXPECT_EQ(set.size(), 3u) << "the stale ID is kept";
}

TEST_F(tcTagTest, TaggedFilterPassesOnlyTaggedNodes)
{
    CSection* p = OpenTen();
    ASSERT_NE(p->m_pFilterTagged, nullptr);
    tcFilterTagged& f = *p->m_pFilterTagged;
    p->Tag(Row(p, 4));
    EXPECT_FALSE(f.Pass(nullptr, nullptr));
    EXPECT_TRUE(f.Pass(Row(p, 4), nullptr));
    EXPECT_FALSE(f.Pass(Row(p, 5), nullptr));
    EXPECT_EQ(f.GetFilterString(), L"[Tagged entries]");
    EXPECT_FALSE(f.RequiresLoadedEntries());
    // Rebuilding the filters while the tagged filter is on takes it off first.
    p->FilterTagged();
    // f refers to the filter object held before this call, so it is not used after it; the member
    // is read again instead.
    p->RebuildAllFilters();
    EXPECT_EQ(p->GetSectionFilter(), nullptr);
    EXPECT_NE(p->m_pFilterTagged, nullptr);
}

TEST_F(tcTagTest, ViewTaggedShowsEveryTaggedEntryOnOnePage)
{
    CSection* p = OpenTen();
    // A marker: a page built for an empty tag list would overwrite it.
    p->m_sPreviewHTML = "unchanged";
    p->ViewTagged();
    EXPECT_EQ(p->m_sPreviewHTML, "unchanged") << "no tags: no page";
    TagRows(p, {1, 6});
    p->ViewTagged();
    const std::string& sPage = p->m_sPreviewHTML;
    ASSERT_NE(sPage.find("<body"), std::string::npos);
    // The head is cut off so that nothing in its styles or scripts can match the short headwords
    // searched for.
    const std::string s = sPage.substr(sPage.find("<body"));
    EXPECT_NE(s.find("e1"), std::string::npos);
    EXPECT_NE(s.find("e6"), std::string::npos);
    EXPECT_EQ(s.find("e2"), std::string::npos);
    EXPECT_LT(s.find("e1"), s.find("e6")) << "in headword order";
    EXPECT_NE(s.find("font-family: Arial; margin: 6px; font-size: 1em"), std::string::npos);
    EXPECT_NE(s.find("<p style=\"font-size:6px;margin:0;padding:0\">&nbsp;</p>"), std::string::npos);
    // 14 is the length of the two closing tags, seven characters each.
    EXPECT_EQ(s.substr(s.size() - 14), "</body></html>");
}

TEST_F(tcTagTest, SnapshotsReplaceAndPauseStopsEveryRoute)
{
    CSection* p = OpenTen();
    tsSnapshotStore* pStore = p->GetSnapshots();
    ASSERT_NE(pStore, nullptr);
    auto* pEntry = static_cast<tcEntry*>(Row(p, 2));
    p->CreateSnapshotOfEntry(pEntry);
    pEntry->SetLemmaSign(L"changed");
    p->CreateSnapshotOfEntry(pEntry);
    // Both snapshots have the same entry ID, so the second replaces the first: still one item, now
    // with the changed headword.
    ASSERT_EQ(pStore->m_mapSnapshots.size(), 1u);
    EXPECT_NE(pStore->m_mapSnapshots[pEntry->GetID()].find("changed"), std::string::npos);

    // While this is not zero, neither the direct call nor the before-change handler may store
    // anything, so the count stays at one.
    pStore->m_nPaused = 1;
    auto* pOther = static_cast<tcEntry*>(Row(p, 4));
    p->CreateSnapshotOfEntry(pOther);
    p->HandleEntryBeforeChange(pOther);
    EXPECT_EQ(pStore->m_mapSnapshots.size(), 1u);
    pStore->m_nPaused = 0;
    p->HandleEntryBeforeChange(pOther);
    EXPECT_TRUE(pStore->Has(pOther->GetID())) << "the check-out handler takes one";
    p->CreateSnapshotOfEntry(nullptr);
    // Rows 2 and 4; the null entry added nothing.
    EXPECT_EQ(pStore->m_mapSnapshots.size(), 2u);
}

TEST_F(tcTagTest, FirstAndNextSnapshotRowsDoNotWrap)
{
    CSection* p = OpenTen();
    EXPECT_FALSE(p->SelectFirstWithSnapshot());
    for (int n : {2, 7})
        p->CreateSnapshotOfEntry(static_cast<tcEntry*>(Row(p, n)));
    EXPECT_TRUE(p->SelectFirstWithSnapshot());
    qtest::PumpEvents(5);
    EXPECT_EQ(p->GetCurrentEntryListIndex(), 2);
    struct
    {
        int nSelected;
        bool bFound;
        int nAfter;
    } aCases[] = {{-1, true, 2}, {2, true, 7}, {7, false, 7}, {9, false, 9}};
    for (const auto& c : aCases)
    {
        Select(p, c.nSelected);
        EXPECT_EQ(p->SelectNextWithSnapshot(), c.bFound) << "from " << c.nSelected;
        qtest::PumpEvents(5);
        EXPECT_EQ(p->GetCurrentEntryListIndex(), c.nAfter) << "from " << c.nSelected;
    }
}

TEST_F(tcTagTest, ASnapshotOfTheShownEntryUpdatesAWebPageInPlaceAndRebuildsAPlainOne)
{
    CSection* p = OpenTen();
    CHtmlProvider* pReal = p->m_pHtml;
    const bool bSmart = g_bSmartPreview;
    g_bSmartPreview = true;
    auto* pEntry = static_cast<tcEntry*>(Row(p, 3));
    Select(p, 3);
    ASSERT_EQ(p->GetSelectedEntry(), pEntry);
    // The order of the cases matters: the first snapshot leaves a box in the page, which the
    // second can then fill by script. Without scripts the page is rebuilt, and a snapshot of row
    // 5, which is not shown, does neither.
    struct
    {
        bool bScripts;
        bool bSelected;
        bool bScriptRun;
        bool bRebuild;
    } aCases[] = {// The first snapshot: the page had no box for it to fill.
                  {true, true, false, true},
                  {true, true, true, false},
                  {false, true, false, true},
                  {true, false, false, false}};
    for (const auto& c : aCases)
    {
        tcRecordingProvider rec(c.bScripts);
        p->m_pHtml = &rec;
        p->m_bRefreshPreview = false;
        p->m_bRefreshListRows = false;
        p->CreateSnapshotOfEntry(c.bSelected ? pEntry : static_cast<tcEntry*>(Row(p, 5)));
        const bool bScript = !rec.asScripts.empty() &&
                             rec.asScripts[0].find("wp_entry-" + std::to_string(pEntry->GetID())) != std::string::npos;
        EXPECT_EQ(bScript, c.bScriptRun) << c.bScripts << c.bSelected;
        EXPECT_EQ(p->m_bRefreshPreview, c.bRebuild) << c.bScripts << c.bSelected;
        EXPECT_TRUE(p->m_bRefreshListRows);
        // rec lives for one round of the loop, so the real provider goes back before rec is
        // destroyed.
        p->m_pHtml = pReal;
    }
    g_bSmartPreview = bSmart;
}

TEST_F(tcTagTest, TaggingManyNodesAtOnceKeepsTheListSortedWithoutRepeats)
{
    CSection* p = OpenTen();
    // Enough nodes for the bulk path, IDs spread over all 32 bits, each
    // given twice.
    std::vector<std::unique_ptr<tcEntry>> aNodes;
    std::vector<tcNode*> ap;
    std::vector<unsigned> anExpected;
    uint32_t n = 12345;
    for (int i = 0; i < 6000; ++i)
    {
        // The unsigned product wraps at 32 bits. With this multiplier (1 modulo 4) and an odd
        // increment the sequence repeats no value before all 2^32 have come up, so the 6000 IDs
        // differ from each other.
        n = n * 1664525u + 1013904223u;
        aNodes.push_back(std::make_unique<tcEntry>());
        aNodes.back()->SetID(n);
        ap.push_back(aNodes.back().get());
        ap.push_back(aNodes.back().get());
        anExpected.push_back(n);
    }
    // A null among the nodes has to be passed over and add nothing to the list.
    ap.push_back(nullptr);
    p->Tag(Row(p, 0));
    anExpected.push_back(Row(p, 0)->GetID());
    std::sort(anExpected.begin(), anExpected.end());
    anExpected.erase(std::unique(anExpected.begin(), anExpected.end()), anExpected.end());
    p->TagNodes(ap);
    EXPECT_EQ(p->m_anTagged, anExpected);
    p->ClearAllTags();
    p->TagNodes(ap);
    // Clearing removed the tag of row 0 too, and row 0 is not among the nodes, so the list is one
    // shorter than before.
    EXPECT_EQ(p->m_anTagged.size(), anExpected.size() - 1);
    EXPECT_TRUE(std::is_sorted(p->m_anTagged.begin(), p->m_anTagged.end()));
}
