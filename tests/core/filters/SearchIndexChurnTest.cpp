#include "SearchTestSupport.h"

#include <gtest/gtest.h>

using namespace qsearch;

// Many edits free and reuse key slots, shift places in the hash table and
// move the stored key characters: the index must still equal a fresh one.
TEST(SearchIndex, ManyEditsKeepTheIndexEqualToAFreshOne)
{
    tcTermbase t;
    std::vector<tcEntry*> a;
    for (int i = 0; i < 300; ++i)
        a.push_back(t.Add(t.A, (L"lemma" + std::to_wstring(i)).c_str(), {L"shared word", L"x"}));
    tcManagerScope scope;
    scope.Index(t.doc);
    tcSearchIndex* p = g_SearchIndexManager.GetSearchIndex(&t.doc, 0);
    ASSERT_NE(p, nullptr);
    const std::wstring sLong(200, L'q');
    for (int round = 0; round < 12; ++round)
    {
        for (size_t i = 0; i < a.size(); ++i)
        {
            // Long unique values: enough dead characters to compact the store.
            const std::wstring s = sLong + std::to_wstring(round) + L"-" + std::to_wstring(i) + L" w" +
                                   std::to_wstring((i * 7 + round) % 50);
            a[i]->GetChild(0)->GetChild(0)->SetAttributeS(t.pTerm, s.c_str());
        }
        ExpectSameAsFresh(p);
    }
    const tcSearchIndex::tsEntrySet* pShared = p->FindKey(L"x");
    ASSERT_NE(pShared, nullptr);
    EXPECT_EQ(pShared->size(), a.size());
    EXPECT_TRUE(std::is_sorted(pShared->begin(), pShared->end(), std::less<tcNode*>()));
    for (tcEntry* e : a)
        p->RemoveEntryFromIndex(e);
    EXPECT_EQ(p->GetNumKeys(), 0u);
    EXPECT_EQ(p->FindKey(L"x"), nullptr);
}
