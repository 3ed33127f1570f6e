// The statistics computation over small in-memory documents.
#include "vkStatsTestDoc.h"

#include "foundation/vkUtils.h"
#include "model/vkDocument.h"

using namespace qstatstest;

TEST(StatsCalc, OneSectionCountsEqualTheirDocumentTotalsAndTheDocumentCountIncludesTheRoot)
{
    tcStatsDoc t(false);
    tcEntry* pEntry = t.Entry(t.pEnglish, L"apple");
    t.Text(t.Child(pEntry, 8), L"pomme");
    // The run starts at the section, which gives section, entry, TE and text as its 4 nodes. The
    // document count adds the root and gives 5.
    tsRun r = RunStats(t, t.pEnglish, t.pEnglish);
    // Root, section, entry, TE, text.
    EXPECT_EQ(r.nScope, 4u);
    EXPECT_EQ(r.nDoc, 5u);
    EXPECT_EQ(r.stats.nText, 1u);
    EXPECT_EQ(r.stats.nTextAll, 1u);
    for (const tsElementStats& e : r.elements)
    {
        // With one section there is nothing outside the subject, so the two counts must agree for
        // each record, and so must the two child-count maps.
        EXPECT_EQ(e.nCount, e.nCountAll) << tToUTF8(e.pElement->GetName());
        for (size_t j = 0; j < e.aChild.size(); ++j)
            EXPECT_EQ(Pairs(e.aChild[j].Map), Pairs(e.aChild[j].MapAll));
    }
    // Types 4 and 8 each occur once here, as the entry and its TE.
    EXPECT_EQ(t.Record(r.elements, 4)->nCount, 1u);
    EXPECT_EQ(t.Record(r.elements, 8)->nCount, 1u);
    // The structural types have no record.
    EXPECT_EQ(t.Record(r.elements, 1), nullptr);
    EXPECT_EQ(t.Record(r.elements, 2), nullptr);
}

TEST(StatsCalc, SubtreeCountsItsStartingNodeAndItsDocumentCountIsItsScope)
{
    tcStatsDoc t;
    tcEntry* pEntry = t.Entry(t.pEnglish, L"apple");
    t.Child(pEntry, 5);
    t.Entry(t.pFrench, L"pomme");
    // The subject is the entry itself and no section is given. The entry and its Sense make 2
    // nodes, and the French entry stays out even of the total, which is why nCountAll is 1 for
    // type 4.
    tsRun r = RunStats(t, pEntry, nullptr);
    EXPECT_EQ(r.nScope, 2u);
    EXPECT_EQ(r.nDoc, 2u);
    EXPECT_EQ(t.Record(r.elements, 4)->nCount, 1u);
    EXPECT_EQ(t.Record(r.elements, 4)->nCountAll, 1u);
    EXPECT_EQ(t.Record(r.elements, 5)->nCountAll, 1u);
}

TEST(StatsCalc, ChildCountMapsHoldTheSameKeysOnBothSides)
{
    tcStatsDoc t;
    // English: one entry with three TEs, one with none; French: one with one.
    tcEntry* pThree = t.Entry(t.pEnglish, L"a");
    for (int i = 0; i < 3; ++i)
        t.Child(pThree, 8);
    t.Entry(t.pEnglish, L"b");
    t.Child(t.Entry(t.pFrench, L"c"), 8);
    tsRun r = RunStats(t, t.pEnglish, t.pEnglish);
    // aChild runs parallel to the records, so the place of a child type's record is also its index
    // in the parent's aChild.
    const tsChildStats& c = t.Record(r.elements, 4)->aChild[t.Position(r.elements, 8)];
    // Entry b has no TE and is not a parent here, which leaves one in the subject; the French
    // entry makes it two over the document.
    EXPECT_EQ(c.nParents, 1u);
    EXPECT_EQ(c.nParentsAll, 2u);
    // Key 3 comes from the first English entry and key 1 from the French one. The subject map
    // still holds key 1 with the value 0, so the two maps can be read side by side, key by key.
    EXPECT_EQ(Pairs(c.Map), (std::vector<std::pair<int, int>>{{1, 0}, {3, 1}}));
    EXPECT_EQ(Pairs(c.MapAll), (std::vector<std::pair<int, int>>{{1, 1}, {3, 1}}));
    // Children of any kind, subject only, keys ascending.
    EXPECT_EQ(Pairs(t.Record(r.elements, 4)->ChildCounts), (std::vector<std::pair<int, int>>{{0, 1}, {3, 1}}));
}

TEST(StatsCalc, TypeOnlyInAnotherSectionHasATotalButNoCount)
{
    tcStatsDoc t;
    t.Entry(t.pEnglish, L"a");
    // Puts a Sense holding a TE into the French section, so Sense exists in the document but not
    // in the subject.
    t.Child(t.Child(t.Entry(t.pFrench, L"b"), 5), 8);
    tsRun r = RunStats(t, t.pEnglish, t.pEnglish);
    const tsElementStats* pSense = t.Record(r.elements, 5);
    EXPECT_EQ(pSense->nCount, 0u);
    EXPECT_EQ(pSense->nCountAll, 1u);
    const tsChildStats& c = pSense->aChild[t.Position(r.elements, 8)];
    // One Sense with one TE gives key 1. The subject side keeps that key with 0, as no English
    // Sense backs it.
    EXPECT_EQ(Pairs(c.Map), (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(Pairs(c.MapAll), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(c.nParents, 0u);
}

TEST(StatsCalc, ListItemsCountByExactTextAndOtherSectionsApart)
{
    tcStatsDoc t;
    t.Entry(t.pEnglish, L"a")->SetAttributeS(t.pPOS, L"noun");
    t.Entry(t.pEnglish, L"b")->SetAttributeS(t.pPOS, L"Noun");
    tcEntry* pTagged = t.Entry(t.pEnglish, L"c");
    // Item 2 is added before item 1, and the item keys expected below stand in that order, not
    // ascending as the child counts do.
    pTagged->AddAttributeListID(t.pTags, 2);
    pTagged->AddAttributeListID(t.pTags, 1);
    t.Entry(t.pFrench, L"d")->SetAttributeS(t.pPOS, L"verb");
    tsRun r = RunStats(t, t.pEnglish, t.pEnglish);
    const tsElementStats* pEntry = t.Record(r.elements, 4);
    const size_t nPOS = t.Index(t.pPOS);
    const size_t nTags = t.Index(t.pTags);
    const tsAttributeStats& pos = pEntry->aAttr[nPOS];
    // "Noun" matches no item; the French "verb" counts only apart.
    EXPECT_EQ(Pairs(pos.ItemCounts), (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(Pairs(pos.ItemCountsOther), (std::vector<std::pair<int, int>>{{2, 1}}));
    // "Noun" matches no list item but is still a value, so both it and "noun" count here. The
    // French "verb" raises the total to 3.
    EXPECT_EQ(pos.nCount, 2u);
    EXPECT_EQ(pos.nCountAll, 3u);
    const tsAttributeStats& tags = pEntry->aAttr[nTags];
    EXPECT_EQ(Pairs(tags.ItemCounts), (std::vector<std::pair<int, int>>{{2, 1}, {1, 1}}));
    // Two entries with nothing selected, one with two items.
    EXPECT_EQ(tags.SelectedCounts, (std::map<uint32_t, uint32_t>{{0, 2}, {2, 1}}));
    EXPECT_TRUE(pos.SelectedCounts.empty());
}

TEST(StatsCalc, ReferenceTypesAreSeededAndReferencesCounted)
{
    struct tsCase
    {
        bool bWithType;
        std::map<uint32_t, uint32_t> expected;
    } aCases[] = {
        {false, {{0, 0}}},
        {true, {{0, 0}, {1, 2}}},
    };
    for (const tsCase& c : aCases)
    {
        tcStatsDoc t;
        tcEntry* pTarget = t.Entry(t.pEnglish, L"target");
        if (c.bWithType)
        {
            const int nType = t.pDTD->AddNewRefType(L"syn");
            tcEntry* pEntry = t.Entry(t.pEnglish, L"a");
            auto* pRefs = static_cast<tcReferences*>(t.Child(pEntry, 30));
            pRefs->AddRefEntry(pTarget->GetID(), static_cast<unsigned>(nType));
            pRefs->AddRefEntry(pEntry->GetID(), static_cast<unsigned>(nType));
        }
        // The last argument turns the detail off, and the reference figures must be filled all the
        // same.
        tsRun r = RunStats(t, t.pEnglish, t.pEnglish, false);
        EXPECT_EQ(r.stats.RefTypes, c.expected);
        EXPECT_EQ(r.stats.RefTypesAll, c.expected);
        if (c.bWithType)
        {
            // One reference element holding two references gives key 2 once.
            EXPECT_EQ(r.stats.RefCounts, (std::map<uint32_t, uint32_t>{{2, 1}}));
            EXPECT_EQ(r.stats.RefSenses, (std::map<uint64_t, uint64_t>{{0, 2}}));
        }
    }
}

TEST(StatsCalc, ElementRunMakesEmptyRecordsButCountsNoDetail)
{
    tcStatsDoc t;
    tcEntry* pEntry = t.Entry(t.pEnglish, L"a");
    pEntry->SetAttributeS(t.pPOS, L"noun");
    t.Child(pEntry, 8);
    tsRun r = RunStats(t, t.pEnglish, t.pEnglish, false);
    const tsElementStats* pRecord = t.Record(r.elements, 4);
    EXPECT_EQ(pRecord->nCount, 1u);
    // The vectors have their full size even without detail, so indexing them by attribute or by
    // record position works after either kind of run.
    EXPECT_EQ(pRecord->aAttr.size(), t.pEntryType->GetNumAttributes());
    EXPECT_EQ(pRecord->aChild.size(), r.elements.size());
    for (const tsAttributeStats& a : pRecord->aAttr)
    {
        EXPECT_EQ(a.nCount, 0u);
        EXPECT_TRUE(a.ItemCounts.m_aKeys.empty());
    }
    for (const tsChildStats& c : pRecord->aChild)
    {
        EXPECT_EQ(c.nParents, 0u);
        EXPECT_TRUE(c.Map.m_aKeys.empty());
    }
    EXPECT_TRUE(pRecord->ChildCounts.m_aKeys.empty());
}

TEST(StatsCalc, NodeOfATypeWithoutRecordIsLeftOutNotCountedIntoTheFirstRecord)
{
    tcStatsDoc t;
    tcEntry* pEntry = t.Entry(t.pEnglish, L"a");
    // A type the schema does not hold, with more attributes than the first
    // record's type.
    tcDTD foreign;
    // The type has 12 attributes so that counting its node into the first record would run beyond
    // that record's attributes.
    tcElement* pForeign = qnode::AddType(foreign, L"Foreign", 99);
    for (unsigned id = 1; id <= 12; ++id)
        qnode::AddAttr(pForeign, id, ATTR_CDATA);
    tcNode* pOdd = new tcNode;
    pOdd->SetElement(pForeign, true);
    pEntry->AddChildLast(pOdd);
    t.Child(pEntry, 8);
    tsRun r = RunStats(t, t.pEnglish, t.pEnglish);
    uint32_t nCounted = 0;
    for (const tsElementStats& e : r.elements)
        nCounted += e.nCount;
    // Entry and TE only.
    EXPECT_EQ(nCounted, 2u);
    // The odd node is still part of the scope: section, entry, odd node and TE make 4, while the
    // records add up to 2.
    EXPECT_EQ(r.nScope, 4u);
    // foreign was declared after t and is destroyed first, so the node that points to its type
    // must leave the document and be deleted before the scope ends.
    pEntry->RemoveChild(pOdd);
    delete pOdd;
}

TEST(StatsCalc, ListItemsOfEveryValueKind)
{
    tcStatsDoc t;
    tcElement* pSense = t.pDTD->GetElementByID(5);
    tcAttribute* pNumber = qnode::AddAttr(pSense, 40, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, t.pList);
    tcAttribute* pSingle = qnode::AddAttr(pSense, 41, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, t.pList);
    // The number 12 is matched with this item by its text, so the numeric attribute counts under
    // item ID 3.
    t.pList->AddListItem(3, L"12", true);
    tcNode* pNode = t.Child(t.Entry(t.pEnglish, L"a"), 5);
    pNode->SetAttributeI(pNumber, 12);
    pNode->SetAttributeListID(pSingle, 2);
    struct tsCase
    {
        tcAttribute* pAttr;
        std::vector<std::pair<int, int>> expected;
    } aCases[] = {{pNumber, {{3, 2}}}, {pSingle, {{2, 2}}}};
    for (const tsCase& c : aCases)
    {
        tcLSMap counts;
        // Called twice on one map to show that the counts add up: each expected value is 2 for a
        // single node.
        statsDLIC(&counts, pNode, c.pAttr);
        statsDLIC(&counts, pNode, c.pAttr);
        EXPECT_EQ(Pairs(counts), c.expected);
    }
    // A value that names no item counts nothing.
    pNode->SetAttributeListID(pSingle, 0);
    tcLSMap none;
    statsDLIC(&none, pNode, pSingle);
    EXPECT_TRUE(none.m_aKeys.empty());
}
