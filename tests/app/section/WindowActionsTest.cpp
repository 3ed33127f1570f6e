// The entry-list actions that work on a section window's tags and
// snapshots, made by name as the section interface makes them.
#include "../../support/vkTenRowFixture.h"

#include "commands/vkEntryListActions.h"
#include "foundation/vkProgressDialog.h"
#include "services/vkSnapshotStore.h"

namespace
{
class tcWindowActionTest : public tcTagTest
{
protected:
    void Run(CSection* p, const wchar_t* sAction, const std::vector<int>& anRows)
    {
        std::unique_ptr<tcActionEntries> pAction = tMakeSectionEntryAction(sAction, p);
        ASSERT_TRUE(pAction) << sAction;
        std::vector<tcEntry*> ap;
        for (int n : anRows)
            ap.push_back(static_cast<tcEntry*>(Row(p, n)));
        tcProgress silent;
        tDoStuff_Generic(p->GetDocument(), ap, pAction.get(), nullptr, &silent);
    }
};
} // namespace

TEST_F(tcWindowActionTest, TagAndUntagActOnTheListedEntries)
{
    CSection* p = OpenTen();
    Run(p, L"Tag", {1, 4, 6});
    EXPECT_EQ(TaggedRows(p), (std::vector<int>{1, 4, 6}));
    p->m_bRefreshListRows = false;
    Run(p, L"Untag", {4, 5});
    EXPECT_EQ(TaggedRows(p), (std::vector<int>{1, 6}));
    EXPECT_TRUE(p->m_bRefreshListRows);
    EXPECT_EQ(tMakeSectionEntryAction(L"NoSuchAction", p), nullptr);
}

TEST_F(tcWindowActionTest, SnapshotsAreTakenClearedAndComparedAsText)
{
    CSection* p = OpenTen();
    tsSnapshotStore& store = *p->GetSnapshots();
    Run(p, L"CreateSnapshotNow", {1, 2, 3});
    EXPECT_EQ(store.m_mapSnapshots.size(), 3u);
    // Clearing an entry without a snapshot still marks the rows.
    p->m_bRefreshListRows = false;
    Run(p, L"ClearSnapshot", {3, 7});
    EXPECT_EQ(store.m_mapSnapshots.size(), 2u);
    EXPECT_FALSE(store.Has(Row(p, 3)->GetID()));
    EXPECT_TRUE(p->m_bRefreshListRows);

    // Only the entry whose text changed since its snapshot is tagged; one
    // without a snapshot is not compared.
    static_cast<tcEntry*>(Row(p, 2))->SetLemmaSign(L"e2 changed");
    static_cast<tcEntry*>(Row(p, 5))->SetLemmaSign(L"e5 changed");
    Run(p, L"TagHaveDifferencesTxt", {1, 2, 3, 4, 5});
    ASSERT_EQ(p->m_anTagged.size(), 1u);
    EXPECT_EQ(p->m_anTagged[0], Row(p, 2)->GetID());
}
