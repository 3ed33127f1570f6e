// The stored-data word count: text nodes by their parent's element type,
// attribute values by definition, integers never.
#include "../../support/DocTestSupport.h"

#include "model/vkAttribute.h"
#include "model/vkTextNode.h"
#include "statistics/vkWordCounts.h"

#include <gtest/gtest.h>

namespace
{
// Members are initialised in the order they are declared, so the document has to stay first and
// the DTD second; the types and attributes are looked up through them.
struct tcCountDoc
{
    qdoc::tcTestDoc d{false};
    tcDTD* pDTD = d.doc.GetDTD();
    tcElement* pEntryType = pDTD->GetElementByID(4);
    tcElement* pTEType = pDTD->GetElementByID(8);
    tcAttribute* pLemma = pEntryType->FindAttributeByID(1);
    tcAttribute* pFrequency = pEntryType->FindAttributeByID(3);
    tcAttribute* pNotes = pEntryType->FindAttributeByID(7);

    // The length is counted in characters, without the closing zero. The tests hang the node into
    // a tree and delete just the top node of that tree.
    tcNode* Text(const wchar_t* s) { return new tcText(s, static_cast<unsigned>(wcslen(s))); }
};
}

TEST(WordCounts, TextNodesCountUnderTheirParentsElementType)
{
    tcCountDoc t;
    tcEntry* pEntry = t.d.Entry(L"apple");
    tcNode* pTE = t.d.doc.AllocateElementByID(8, true, false);
    // The comma separates words like a blank does, so this is three words and not two.
    pTE->AddChildLast(t.Text(L"red,green fruit"));
    pEntry->AddChildLast(pTE);
    pEntry->AddChildLast(t.Text(L"loose text"));
    tsWordCounts counts;
    tCountWordsInNode(&counts, pEntry);
    EXPECT_EQ(counts.nTextWords, 5u);
    EXPECT_EQ(counts.TextWordsByElement[t.pTEType], 3u);
    EXPECT_EQ(counts.TextWordsByElement[t.pEntryType], 2u);
    // The headword is an attribute value: it adds to the total only.
    EXPECT_EQ(counts.nWords, 6u);
    EXPECT_EQ(counts.AttributeWords[t.pLemma], 1u);
    delete pEntry;
}

TEST(WordCounts, TextWithoutAnElementParentAddsToTheTotalsOnly)
{
    tcCountDoc t;
    // A plain node has no element type to count under. Its words must still reach both totals, and
    // no entry may appear in the map, not even under a null key.
    tcNode* pBare = new tcNode;
    pBare->AddChildLast(t.Text(L"one two"));
    tsWordCounts counts;
    tCountWordsInNode(&counts, pBare);
    EXPECT_EQ(counts.nTextWords, 2u);
    EXPECT_EQ(counts.nWords, 2u);
    EXPECT_TRUE(counts.TextWordsByElement.empty());
    delete pBare;
}

TEST(WordCounts, IntegersNeverCountAndEveryAttributeGetsAnEntry)
{
    tcCountDoc t;
    tcEntry* pEntry = t.d.Entry(L"big house");
    pEntry->SetAttributeI(t.pFrequency, 42);
    tsWordCounts counts;
    tCountWordsInNode(&counts, pEntry);
    EXPECT_EQ(counts.nWords, 2u);
    // Looked up with count, because the index operator would insert the missing attribute and so
    // hide the difference between no entry and an entry of 0.
    EXPECT_EQ(counts.AttributeWords.count(t.pFrequency), 0u);
    // Notes holds nothing but is listed with 0.
    ASSERT_EQ(counts.AttributeWords.count(t.pNotes), 1u);
    EXPECT_EQ(counts.AttributeWords[t.pNotes], 0u);
    delete pEntry;
}

TEST(WordCounts, MultiListItemsCountAsOneTextJoinedByCommas)
{
    tcCountDoc t;
    auto* pList = new tcAttrList(L"Kinds");
    pList->SetID(t.pDTD->AssignListID());
    pList->AddListItem(1, L"noun", true);
    pList->AddListItem(2, L"verb", true);
    t.pDTD->AddAttrListLoad(pList);
    tcAttribute* pKinds = qnode::AddAttr(t.pEntryType, 61, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, pList, L"Kinds");
    tcEntry* pEntry = t.d.Entry(L"run");
    // The second call adds to the first value instead of replacing it, so both items are set.
    pEntry->AddAttributeListID(pKinds, 1);
    pEntry->AddAttributeListID(pKinds, 2);
    tsWordCounts counts;
    tCountWordsInNode(&counts, pEntry);
    // The joined text is "noun,verb", two words since the comma separates them. With the headword
    // "run" the total is 3.
    EXPECT_EQ(counts.AttributeWords[pKinds], 2u);
    EXPECT_EQ(counts.nWords, 3u);
    delete pEntry;
}

TEST(WordCounts, ErrorAndCDATANodesAddNothing)
{
    tcCountDoc t;
    tcEntry* pEntry = t.d.Entry(L"x");
    auto* pCDATA = new tcCDATA;
    // Three words that must appear nowhere; the total of 1 is the headword "x".
    pCDATA->SetText(L"three more words");
    pEntry->AddChildLast(pCDATA);
    tsWordCounts counts;
    tCountWordsInNode(&counts, pEntry);
    EXPECT_EQ(counts.nTextWords, 0u);
    EXPECT_EQ(counts.nWords, 1u);
    delete pEntry;
}

TEST(WordCounts, LeftOutChildrenAddedBackGiveTheWholeCount)
{
    tcCountDoc t;
    tcNode* pRoot = new tcNode;
    pRoot->AddChildLast(t.Text(L"root words here"));
    tcEntry* pFirst = t.d.Entry(L"apple pie");
    pFirst->AddChildLast(t.Text(L"loose text"));
    tcEntry* pSecond = t.d.Entry(L"pear");
    tcNode* pTE = t.d.doc.AllocateElementByID(8, true, false);
    pTE->AddChildLast(t.Text(L"green fruit"));
    pSecond->AddChildLast(pTE);
    pRoot->AddChildLast(pFirst);
    pRoot->AddChildLast(pSecond);

    tsWordCounts whole;
    // The whole tree has 10 words: 3 under the root, 4 in the first entry (2 in the headword, 2 in
    // its text) and 3 in the second.
    tCountWordsInNode(&whole, pRoot);
    tsWordCounts split, first;
    // Leaves out the first entry with everything below it, which takes the count from 10 to 6.
    tCountWordsInNodeExcept(&split, pRoot, {pFirst});
    EXPECT_EQ(split.nWords, whole.nWords - 4u);
    tCountWordsInNode(&first, pFirst);
    // Adds the second argument into the first, the totals as well as the counts for each element
    // type and attribute.
    tAddWordCounts(split, first);
    EXPECT_EQ(split.nWords, whole.nWords);
    EXPECT_EQ(split.nTextWords, whole.nTextWords);
    // Comparing the maps covers their keys too, so attributes listed with 0 must also survive the
    // split and the addition.
    EXPECT_EQ(split.TextWordsByElement, whole.TextWordsByElement);
    EXPECT_EQ(split.AttributeWords, whole.AttributeWords);
    delete pRoot;
}
