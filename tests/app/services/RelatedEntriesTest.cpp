/*
 * Checks which entries and reference nodes are reported as related to an entry, in both
 * directions, and which events a newly inserted entry sends. The fixture makes its document the
 * application's current one, and Refs hangs extra reference nodes on entries and marks the
 * section's reference cache for rebuilding. The queries then fill lists that start afresh on every
 * call and optional sets that keep growing. Expected lists are compared in order, so the sequence
 * of the results counts as well.
 */
#include "vkEventRecorder.h"

#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkReference.h"
#include "services/vkRelatedEntries.h"
#include "vkExportFixture.h"

#include <gtest/gtest.h>

namespace
{
class RelatedEntries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_App.AppSetDoc(&f.doc);
        pApple = f.Find(f.pSection1, L"apple");
        // The last argument picks the homonym: the section holds two entries spelled bank.
        pBank1 = f.Find(f.pSection1, L"bank", 1);
        pBank2 = f.Find(f.pSection1, L"bank", 2);
        pCherry = f.Find(f.pSection1, L"cherry");
    }
    void TearDown() override { g_App.AppDeleteDoc(); }
    // Adds one more reference node as the last child of pFrom, pointing to every entry in apTo.
    // With an empty list the node has no targets yet, and the caller adds its own, such as an ID
    // that does not exist.
    tcReferences* Refs(tcEntry* pFrom, std::initializer_list<tcEntry*> apTo)
    {
        // The cast is unchecked, so the ID must be one for which the document creates a
        // tcReferences.
        auto* pRefs = static_cast<tcReferences*>(f.doc.AllocateElementByID(6, true, false));
        for (tcEntry* p : apTo)
            pRefs->AddRefEntry(p->GetID(), 0);
        pFrom->AddChildLast(pRefs);
        // Marks the cache as out of date; otherwise a lookup of who refers to an entry could miss
        // the new node.
        f.pSection1->m_bRebuildRefCache = true;
        return pRefs;
    }
    qtest::tcExportFixture f;
    tcEntry *pApple = nullptr, *pBank1 = nullptr, *pBank2 = nullptr, *pCherry = nullptr;
};
}

TEST_F(RelatedEntries, BothDirectionsWithoutRepeats)
{
    // apple already points to bank 1; a second node points to bank 1 again
    // and to bank 2, a third to an entry that no longer exists.
    tcReferences* pSecond = Refs(pApple, {pBank1, pBank2});
    tcReferences* pGone = Refs(pApple, {});
    pGone->AddRefEntry(999999u, 0);
    // The target was added after Refs had set the flag, so it is set again.
    f.pSection1->m_bRebuildRefCache = true;

    // Filled beforehand with an entry that is not a result, to show that the call empties the list
    // first.
    std::vector<tcEntry*> aOut{pCherry};
    // Apple's three nodes hold bank 1, then bank 1 and bank 2, then the missing ID: bank 1 is
    // listed once and the missing one is dropped.
    tGetRelatedReferencesOutgoing(pApple, aOut);
    EXPECT_EQ((std::vector<tcEntry*>{pBank1, pBank2}), aOut);
    // Given a reference node instead of an entry, the call reports that node's targets.
    tGetRelatedReferencesOutgoing(pSecond, aOut);
    EXPECT_EQ((std::vector<tcEntry*>{pBank1, pBank2}), aOut);
    tGetRelatedReferencesOutgoing(pCherry, aOut);
    EXPECT_TRUE(aOut.empty());

    std::vector<tcEntry*> aReferenced{pCherry}, aReferring{pCherry};
    std::set<tcNode*> referringNodes;
    // Apple refers to bank 1 through two nodes, so it appears once in the list of entries while
    // both nodes are in the set.
    tGetRelatedReferences(pBank1, aReferenced, aReferring, nullptr, &referringNodes);
    EXPECT_TRUE(aReferenced.empty());
    EXPECT_EQ((std::vector<tcEntry*>{pApple}), aReferring);
    // Both of apple's nodes that point to bank 1.
    EXPECT_EQ(2u, referringNodes.size());
    EXPECT_EQ(1u, referringNodes.count(pSecond));

    tGetRelatedReferences(pApple, aReferenced, aReferring);
    EXPECT_EQ((std::vector<tcEntry*>{pBank1, pBank2}), aReferenced);
    EXPECT_TRUE(aReferring.empty());
}

TEST_F(RelatedEntries, SetsAccumulateWhileListsStartEmpty)
{
    std::set<tcNode*> senses, referring;
    std::vector<tcEntry*> aReferenced, aReferring;
    tGetRelatedReferences(pBank1, aReferenced, aReferring, &senses, &referring);
    // The identical call again: the list is rebuilt with one entry, and the set already holds the
    // node.
    tGetRelatedReferences(pBank1, aReferenced, aReferring, &senses, &referring);
    EXPECT_EQ(1u, aReferring.size());
    EXPECT_EQ(1u, referring.size());

    Refs(pBank2, {pBank1});
    tGetRelatedReferences(pBank1, aReferenced, aReferring, &senses, &referring);
    EXPECT_EQ((std::vector<tcEntry*>{pApple, pBank2}), aReferring);
    EXPECT_EQ(2u, referring.size());
    tcReferences* pOther = Refs(pCherry, {pBank1});
    // Nothing refers to cherry, so its list is empty, but the set still holds the two nodes found
    // for bank 1.
    tGetRelatedReferences(pCherry, aReferenced, aReferring, &senses, &referring);
    EXPECT_EQ((std::vector<tcEntry*>{pBank1}), aReferenced);
    EXPECT_TRUE(aReferring.empty());
    EXPECT_EQ(2u, referring.size()) << "the set of an earlier call is kept";
    tGetRelatedReferences(pBank1, aReferenced, aReferring, &senses, &referring);
    EXPECT_EQ((std::vector<tcEntry*>{pApple, pBank2, pCherry}), aReferring);
    EXPECT_EQ(3u, referring.size());
    EXPECT_EQ(1u, referring.count(pOther));
}

TEST_F(RelatedEntries, ReferencedSensesSkipTheUnresolvedAndTheEntryItself)
{
    tcNode* pMoney = pBank1->GetChild(0);
    tcReferences* pRefs = Refs(pCherry, {});
    // The first reference resolves; the second names a real entry with an unknown sense. The entry
    // is therefore listed once, and only pMoney enters the set.
    pRefs->AddRefSense(pBank1->GetID(), pMoney->GetID(), 0);
    pRefs->AddRefSense(pBank1->GetID(), 999999u, 0);
    // A self-reference lists the entry as its own sense.
    tcReferences* pSelf = Refs(pBank2, {});
    pSelf->AddRefSense(pBank2->GetID(), pBank2->GetID(), 0);

    std::set<tcNode*> senses;
    std::vector<tcEntry*> aReferenced, aReferring;
    tGetRelatedReferences(pCherry, aReferenced, aReferring, &senses);
    EXPECT_EQ((std::vector<tcEntry*>{pBank1}), aReferenced);
    EXPECT_EQ((std::set<tcNode*>{pMoney}), senses);

    // Needed because the set would otherwise still hold pMoney from the previous call.
    senses.clear();
    tGetRelatedReferences(pBank2, aReferenced, aReferring, &senses);
    // An entry that refers to itself appears in both lists, but it is not counted among the
    // senses.
    EXPECT_EQ((std::vector<tcEntry*>{pBank2}), aReferenced);
    EXPECT_EQ((std::vector<tcEntry*>{pBank2}), aReferring);
    EXPECT_TRUE(senses.empty());
}

TEST_F(RelatedEntries, ANewEntryIsAnnouncedAndItsHomonymsRenumbered)
{
    tcEventRecorder rec({&Evt_LemmaInserted, &Evt_LemmaHomNumChanged});
    tcEntry* pDate = f.AddEntry(f.pSection1, L"date");
    // With false as the second argument the insertion is announced but the document stays
    // unmodified; the call below leaves it out and marks the document dirty.
    Helper_OnInsertNewLemma(pDate, false);
    ASSERT_EQ(1u, rec.aTriggers.size());
    EXPECT_EQ(&Evt_LemmaInserted, rec.aTriggers[0].pEvent);
    EXPECT_EQ(pDate, rec.aTriggers[0].p2);
    EXPECT_FALSE(f.doc.IsDirty());

    rec.aTriggers.clear();
    tcEntry* pBank3 = f.AddEntry(f.pSection1, L"bank");
    Helper_OnInsertNewLemma(pBank3);
    EXPECT_TRUE(f.doc.IsDirty());
    // The insertion must come first, followed by at least one renumbering; how many there are is
    // left open.
    ASSERT_GE(rec.aTriggers.size(), 2u);
    EXPECT_EQ(&Evt_LemmaInserted, rec.aTriggers[0].pEvent);
    for (size_t i = 1; i < rec.aTriggers.size(); ++i)
        EXPECT_EQ(&Evt_LemmaHomNumChanged, rec.aTriggers[i].pEvent);
    // Two banks exist already, so the new one becomes the third.
    EXPECT_EQ(3, pBank3->GetHomNum());
}
