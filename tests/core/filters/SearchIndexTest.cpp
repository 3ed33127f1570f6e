#include "SearchTestSupport.h"

#include "foundation/vkURL.h"
#include "model/vkEvent.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace qsearch;

namespace
{
std::vector<std::wstring> Keys(tcSearchIndex* p, tcNode* e) { return p->GetEntryKeys(e); }
}

TEST(SearchIndex, KeysOfValuesWordsAndTextNodes)
{
    tcTermbase t;
    tcEntry* e = t.Add(t.A, L"Black-Bird", {L"Big Owl", L"-?!"});
    tcNode* pTE = e->GetChild(0)->GetChild(0);
    pTE->SetAttributeS(t.pScript, L"return 'scripted'");
    pTE->SetAttributeS(t.pNote, L"\u00C9t\u00E9");
    e->GetChild(0)->AddChildLast(Text(L"free text"));
    tcNode* pCData = t.doc.AllocateCDataNode();
    static_cast<tcCDATA*>(pCData)->SetText(L"hidden");
    e->GetChild(0)->AddChildLast(pCData);
    tcSearchIndex index(&t.doc, t.A);
    index.GenerateIndex();
    EXPECT_TRUE(index.m_bGenerated);
    const std::vector<std::wstring> a = Keys(&index, e);
    // Whole values and words (a hyphenated word is one); the value made only
    // of dropped characters gives no key; scripts and CDATA none.
    for (const wchar_t* k : {L"blackbird", L"bigowl", L"big", L"owl", L"ete", L"freetext",
                             L"free", L"text"})
        EXPECT_NE(std::find(a.begin(), a.end(), k), a.end()) << wxString(k).utf8_str();
    for (const wchar_t* k : {L"", L"black", L"scripted", L"return", L"hidden"})
        EXPECT_EQ(std::find(a.begin(), a.end(), k), a.end()) << wxString(k).utf8_str();
    ASSERT_NE(index.FindKey(L"owl"), nullptr);
    EXPECT_EQ(*index.FindKey(L"owl"), (tcSearchIndex::tsEntrySet{e}));
    EXPECT_EQ(index.FindKey(L"Owl"), nullptr) << "keys are folded";
    index.RemoveEntryFromIndex(e);
    EXPECT_EQ(index.FindKey(L"owl"), nullptr);
    EXPECT_FALSE(index.HasEntry(e));
    index.RemoveEntryFromIndex(nullptr);
    // Without a section nothing is generated.
    tcSearchIndex none(&t.doc, nullptr);
    EXPECT_EQ(none.GenerateIndex(), 0u);
    EXPECT_FALSE(none.m_bGenerated);
}

TEST(SearchIndex, ManagerFollowsEditsOfEntries)
{
    tcTermbase t;
    tcEntry* e1 = t.Add(t.A, L"alpha", {L"red fox"});
    tcEntry* e2 = t.Add(t.A, L"beta", {L"grey wolf"});
    tcEntry* e3 = t.Add(t.B, L"gamma", {L"brown bear"});
    tcManagerScope scope;
    scope.Index(t.doc);
    scope.Index(t.doc);
    ASSERT_EQ(g_SearchIndexManager.GetNumSearchIndexesForDocument(&t.doc), 2u);
    tcSearchIndex* pA = g_SearchIndexManager.GetSearchIndex(&t.doc, 0);
    tcSearchIndex* pB = g_SearchIndexManager.GetSearchIndex(&t.doc, 1);
    tcDocument other;
    EXPECT_EQ(g_SearchIndexManager.GetNumSearchIndexesForDocument(&other), 0u);
    EXPECT_EQ(g_SearchIndexManager.GetNumSearchIndexesForDocument(nullptr), 0u);

    // Insert: recorded as new with no keys, indexed at the update.
    tcEntry* e4 = t.Add(t.A, L"delta", {L"white hare"});
    EXPECT_TRUE(pA->m_setNewEntries.count(e4));
    EXPECT_TRUE(Keys(pA, e4).empty());
    ExpectSameAsFresh(pA);
    EXPECT_TRUE(pA->FindKey(L"hare"));

    // Inner edit: the entry turns dirty, is regenerated.
    e1->GetChild(0)->GetChild(0)->SetAttributeS(t.pTerm, L"blue jay");
    EXPECT_TRUE(pA->m_setDirtyEntries.count(e1));
    ExpectSameAsFresh(pA);
    EXPECT_FALSE(pA->FindKey(L"fox"));
    // A node added inside and then taken out again.
    tcNode* pTE = t.TE(L"tiny mouse");
    e2->GetChild(0)->AddChildLast(pTE);
    ExpectSameAsFresh(pA);
    EXPECT_TRUE(pA->FindKey(L"mouse"));
    e2->GetChild(0)->RemoveChild(pTE);
    delete pTE;
    EXPECT_TRUE(pA->m_setDirtyEntries.count(e2)) << "a node that left an entry dirties it";
    ExpectSameAsFresh(pA);
    EXPECT_FALSE(pA->FindKey(L"mouse"));

    // Delete: the entry leaves the index at once.
    t.A->RemoveLemma(e2);
    EXPECT_FALSE(pA->HasEntry(e2));
    EXPECT_FALSE(pA->m_setDirtyEntries.count(e2));
    EXPECT_FALSE(pA->FindKey(L"wolf"));
    delete e2;
    ExpectSameAsFresh(pA);

    // Move between sections: out of A, new in B, never a candidate of both.
    e1->GetChild(0)->GetChild(0)->SetAttributeS(t.pTerm, L"blue jay bird");
    t.A->RemoveLemma(e1);
    t.B->InsertEntry(e1);
    EXPECT_FALSE(pA->HasEntry(e1));
    ExpectSameAsFresh(pA);
    ExpectSameAsFresh(pB);
    EXPECT_TRUE(pB->FindKey(L"jay")->count(e1));
    EXPECT_FALSE(pA->FindKey(L"jay"));

    // Deleted through the section event.
    Evt_EntryPreDelete.Trigger(nullptr, e3);
    EXPECT_FALSE(pB->HasEntry(e3));
    EXPECT_FALSE(pB->FindKey(L"bear"));
    t.B->RemoveLemma(e3);
    delete e3;
    ExpectSameAsFresh(pB);
}

TEST(SearchIndex, EntriesThatLeftTheSectionAreOnlyTakenOut)
{
    tcTermbase t;
    tcEntry* e1 = t.Add(t.A, L"alpha", {L"red fox"});
    tcManagerScope scope;
    scope.Index(t.doc);
    tcSearchIndex* pA = g_SearchIndexManager.GetSearchIndex(&t.doc, 0);
    // Moves made while the removal events are quiet still leave A clean.
    e1->GetChild(0)->GetChild(0)->SetAttributeS(t.pTerm, L"fox hole");
    {
        tcEventSuppressor s1(&Evt_NodeRemoved), s2(&Evt_NodePostRemove);
        t.A->RemoveLemma(e1);
        t.B->InsertEntry(e1);
    }
    EXPECT_TRUE(pA->m_setDirtyEntries.count(e1));
    ExpectSameAsFresh(pA);
    EXPECT_FALSE(pA->HasEntry(e1));
    ExpectSameAsFresh(g_SearchIndexManager.GetSearchIndex(&t.doc, 1));
}

TEST(SearchIndex, SchemaChangeInvalidatesEveryIndex)
{
    tcTermbase t;
    tcEntry* e1 = t.Add(t.A, L"alpha", {L"red fox"});
    tcManagerScope scope;
    scope.Index(t.doc);
    tcSearchIndex* pA = g_SearchIndexManager.GetSearchIndex(&t.doc, 0);
    Evt_DTDStructureHasChanged.Trigger(nullptr, nullptr);
    EXPECT_FALSE(pA->m_bGenerated);
    EXPECT_EQ(pA->GetNumKeys(), 0u);
    // Changes are no longer recorded; insertions are, and wait.
    e1->GetChild(0)->GetChild(0)->SetAttributeS(t.pTerm, L"blue jay");
    EXPECT_TRUE(pA->m_setDirtyEntries.empty());
    tcEntry* e2 = t.Add(t.A, L"beta");
    EXPECT_TRUE(pA->m_setNewEntries.count(e2));
    pA->UpdateDirties();
    EXPECT_TRUE(pA->m_setNewEntries.count(e2)) << "a stale index is not updated";
    // Made again only after the indexes were destroyed.
    scope.Index(t.doc);
    EXPECT_FALSE(g_SearchIndexManager.GetSearchIndex(&t.doc, 0)->m_bGenerated);
    g_SearchIndexManager.DestroySearchIndexes(&t.doc);
    scope.Index(t.doc);
    ExpectSameAsFresh(g_SearchIndexManager.GetSearchIndex(&t.doc, 0));
}

TEST(SearchIndex, TranslationUnitsOfATMX)
{
    tcTMX m;
    tcNode* u1 = m.Unit({{L"en", L"hello world"}, {L"de", L"hallo welt"}});
    m.Unit({{L"en", L"good night"}, {L"de", L"gute nacht"}});
    tcManagerScope scope;
    scope.Index(m.doc);
    tcSearchIndex* p = g_SearchIndexManager.GetSearchIndex(&m.doc, 0);
    ASSERT_TRUE(p->m_bGenerated);
    EXPECT_EQ(p->GetNumEntries(), 2u);
    EXPECT_TRUE(p->FindKey(L"helloworld")->count(u1));
    EXPECT_FALSE(p->FindKey(L"en")) << "the language attribute is not indexed";
    // A new unit, a segment edit, a removed unit.
    tcNode* u3 = m.Unit({{L"en", L"see you"}});
    EXPECT_TRUE(p->m_setNewEntries.count(u3));
    ExpectSameAsFresh(p);
    static_cast<tcText*>(u1->GetChild(0)->GetChild(0)->GetChild(0))->SetText(L"goodbye world");
    EXPECT_TRUE(p->m_setDirtyEntries.count(u1));
    ExpectSameAsFresh(p);
    EXPECT_FALSE(p->FindKey(L"hello"));
    m.pBody->RemoveChild(u3);
    EXPECT_FALSE(p->HasEntry(u3));
    delete u3;
    ExpectSameAsFresh(p);
    // Without a "tu" element type a TMX index stays not generated.
    tcTMX n;
    n.doc.GetDTD()->GetElementByID(12)->SetName(L"unit");
    tcSearchIndex q(&n.doc, n.pSection);
    EXPECT_EQ(q.GenerateIndex(), 0u);
    EXPECT_FALSE(q.m_bGenerated);
}
