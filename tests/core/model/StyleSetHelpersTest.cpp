/*
 * Checks the free functions that fill, copy, reorder and recolour a document's style set. Most
 * tests build a fresh document with one empty set attached, call a helper on the document or the
 * set, then read the result back through the set's styles and its order object. The order holds,
 * per element, a list of attribute and child items with a visible flag, and several helpers must
 * keep it in step with the schema. Colours also travel through a text file, which is compared byte
 * for byte.
 */
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"

#include "../../support/DocTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

using namespace qdoc;

namespace
{
// Test document with an empty style set already added, plus shortcuts to element 4 and its
// attribute 1, which the tests use as their usual targets. Both pointers come from the document's
// own schema, so they are not to be deleted here.
struct tcStyleDoc : tcTestDoc
{
    tcStyles* pSet = new tcStyles(L"Default styles");
    tcElement* pEntry = nullptr;
    tcAttribute* pLemma = nullptr;

    tcStyleDoc()
    {
        // The helpers that take only the document find their style set through it, so the set has
        // to be added before any of them runs.
        doc.AddStyleSet(pSet);
        pEntry = doc.GetDTD()->GetElementByID(4);
        pLemma = pEntry->FindAttributeByID(1);
    }
};

std::string Read(const std::string& sPath)
{
    return qtest::ReadFile(sPath);
}
} // namespace

TEST(StyleSetHelpersTest, DefaultStylesSkipSpecialTypesAndStyleTheEntry)
{
    tcStyleDoc t;
    tCreateDefaultStyles(&t.doc, t.pSet);
    // Elements 1 and 2 are the special types of the test's name: they exist in the schema but must
    // get no style.
    EXPECT_EQ(nullptr, t.pSet->FindElementStyleByID(1));
    EXPECT_EQ(nullptr, t.pSet->FindElementStyleByID(2));
    tcStyleElement* p = t.pSet->FindElementStyleByID(4);
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ(L"Arial", p->GetFont());
    EXPECT_EQ(11.0f, p->GetFontSize());
    EXPECT_TRUE(p->GetParagraph());
    EXPECT_STREQ(L"000000", p->GetColourF());
    EXPECT_STREQ(L"FFFFFF", p->GetColourB());
    EXPECT_STREQ(L" ", t.pSet->FindAttributeStyle(t.pEntry, t.pLemma)->GetBeforeO());
    tcElementOrderItems* pList = t.pSet->GetOrder()->GetOrderElement(t.pEntry);
    EXPECT_GE(pList->FindIndexElement(5), 0);
    EXPECT_GE(pList->FindIndexAttribute(1), 0);
    unsigned nStyles = t.pSet->GetNumStyles();
    // A second run over a filled set must find the styles already there and add none, so the count
    // stays the same.
    tCreateDefaultStyles(&t.doc, t.pSet);
    EXPECT_EQ(nStyles, t.pSet->GetNumStyles());
}

TEST(StyleSetHelpersTest, AddStyleElementKeepsAnExistingStyle)
{
    tcStyleDoc t;
    // Here -1 and nullptr leave a property unset. The last arguments are the two colours followed
    // by the texts, and "zz;x" is a deliberately bad background colour.
    tAddStyleElement(&t.doc, t.pEntry, L"A", 9, 1, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr, L"a0b0c0",
                     L"zz;x", nullptr, nullptr, nullptr);
    tAddStyleElement(&t.doc, t.pEntry, nullptr, -1, -1, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, L";");
    // The second call for the same element appends a style of its own. Style 0 keeps its colour
    // a0b0c0 and the ";" lands in style 1.
    ASSERT_EQ(2u, t.pSet->GetNumStyles());
    EXPECT_STREQ(L"a0b0c0", t.pSet->GetStyle(0)->GetColourF());
    // A colour is hexadecimal digits or nothing.
    EXPECT_STREQ(L"", t.pSet->GetStyle(0)->GetColourB());
    EXPECT_STREQ(L";", t.pSet->GetStyle(1)->GetBetween());
}

TEST(StyleSetHelpersTest, CloneCopiesStylesAutonumbersAndOrder)
{
    tcStyleDoc t;
    tCreateDefaultStyles(&t.doc, t.pSet);
    // An autonumber and a hidden item are set first because they differ from the defaults. A clone
    // that merely rebuilt default styles would fail the checks below.
    t.pSet->FindAttributeStyle(t.pEntry, t.pLemma)->aAutoNumber.push_back(tcAutoNumber{});
    t.pSet->GetOrder()->GetOrderElement(t.pEntry)->GetOrderItem(0)->SetVisible(false);
    tcStyles* pCopy = tCloneStyleSet(t.pSet, L"Copy");
    EXPECT_STREQ(L"Copy", pCopy->GetName());
    EXPECT_EQ(t.pSet->GetNumStyles(), pCopy->GetNumStyles());
    EXPECT_EQ(1u, pCopy->FindAttributeStyle(t.pEntry, t.pLemma)->aAutoNumber.size());
    EXPECT_STREQ(L"Arial", pCopy->FindElementStyleByID(4)->GetFont());
    tcElementOrderItems* a = t.pSet->GetOrder()->GetOrderElement(t.pEntry);
    tcElementOrderItems* b = pCopy->GetOrder()->GetOrderElement(t.pEntry);
    // Stops the test on a length mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(a->GetNumOrderItems(), b->GetNumOrderItems());
    for (unsigned i = 0; i < a->GetNumOrderItems(); i++)
    {
        EXPECT_EQ(a->GetOrderItem(i)->GetType(), b->GetOrderItem(i)->GetType());
        EXPECT_EQ(a->GetOrderItem(i)->IsVisible(), b->GetOrderItem(i)->IsVisible());
    }
    // The copy was never added to the document, so the test has to free it.
    delete pCopy;
}

TEST(StyleSetHelpersTest, OrderFromSchemaKeepsHiddenItemsAndShowsNewOnes)
{
    tcStyleDoc t;
    tcOrder* pOrder = t.pSet->GetOrder();
    // One hidden item is all the old order holds. The rebuild must carry that flag over, while
    // items it adds, such as attribute 3 and child 5, start visible.
    pOrder->AddElementOrderAttribute(t.pEntry, t.pLemma, false);
    tcOrder* pNew = tSetStyleOrderToDTDOrder(t.pSet, t.doc.GetDTD());
    // The rebuilt order is installed in the set as well as returned, so pointers taken from the
    // previous order should not be used past this call.
    EXPECT_EQ(pNew, t.pSet->GetOrder());
    tcElementOrderItems* pList = pNew->GetOrderElement(t.pEntry);
    // Attributes first in definition order, then child relations.
    ASSERT_EQ(t.pEntry->GetNumAttributes() + t.pEntry->GetNumChildren(), pList->GetNumOrderItems());
    EXPECT_FALSE(pList->GetOrderItem(pList->FindIndexAttribute(1))->IsVisible());
    EXPECT_TRUE(pList->GetOrderItem(pList->FindIndexAttribute(3))->IsVisible());
    EXPECT_TRUE(pList->GetOrderItem(pList->FindIndexElement(5))->IsVisible());
    // Positions count from 0 and attributes come first, so the first child sits at the index equal
    // to the number of attributes.
    EXPECT_EQ(static_cast<int>(t.pEntry->GetNumAttributes()), pList->FindIndexElement(5));
}

TEST(StyleSetHelpersTest, SyncSortsChildItemsIntoRelationOrder)
{
    tcStyleDoc t;
    tcDTD* pDTD = t.doc.GetDTD();
    tcElement* pParent = qnode::AddType(*pDTD, L"P", 900);
    tcElement* pA = qnode::AddType(*pDTD, L"A", 901);
    tcElement* pB = qnode::AddType(*pDTD, L"B", 902);
    tcElement* pC = qnode::AddType(*pDTD, L"C", 903);
    for (tcElement* p : {pA, pB, pC})
        pParent->AddChildElement(p, CHILD_ZEROORMORE, 0);
    tcOrder* pOrder = t.pSet->GetOrder();
    // Items go in as C, B, A, the reverse of the schema's A, B, C, so the sync has real work to
    // do.
    for (tcElement* p : {pC, pB, pA})
        pOrder->AddElementOrderChild(pParent, p, true);
    EXPECT_TRUE(tSyncStyleOrderWithElementChildOrder(&t.doc, pParent));
    tcElementOrderItems* pList = pOrder->GetOrderElement(pParent);
    EXPECT_EQ(0, pList->FindIndexElement(901));
    EXPECT_EQ(1, pList->FindIndexElement(902));
    EXPECT_EQ(2, pList->FindIndexElement(903));
    EXPECT_TRUE(t.doc.m_bStylesChanged);
    // The result tells whether anything moved. The list is now sorted, so a repeat reports false.
    EXPECT_FALSE(tSyncStyleOrderWithElementChildOrder(&t.doc, pParent));
}

TEST(StyleSetHelpersTest, ColoursFileRoundTrip)
{
    tcStyleDoc t;
    tcElement* pTE = t.doc.GetDTD()->GetElementByID(8);
    // Styles are created in the order entry, lemma, TE, which gives them the indexes 0, 1 and 2
    // used below and the line order in the file.
    tAddStyleElement(&t.doc, t.pEntry, nullptr, -1, -1, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr,
                     L"102030", L"FFFFFF", nullptr, nullptr, nullptr);
    tAddStyleAttribute(&t.doc, t.pEntry, t.pLemma, nullptr, -1, -1, -1, -1, -1, -1, nullptr, nullptr, nullptr,
                       nullptr, L"0000FF", nullptr, nullptr, nullptr, nullptr);
    tAddStyleElement(&t.doc, pTE, nullptr, -1, -1, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr, L"AAAAAA",
                     L"BBBBBB", nullptr, nullptr, nullptr);
    std::string sDir = qtest::MakeTempDir("colours");
    std::string sPath = sDir + "/c.txt";
    ASSERT_TRUE(tSaveColours(&t.doc, wxString::FromUTF8(sPath).wc_str()));
    // A line is the element name, or element/attribute, then "|" and the foreground, with a comma
    // and the background if there is one. The lemma has no background, so its line ends after
    // 0000FF.
    EXPECT_EQ(std::string("\xEF\xBB\xBF") + "Entry|102030,FFFFFF\nEntry/LemmaSign|0000FF\nTE|AAAAAA,BBBBBB\n",
              Read(sPath));
    // The file names the element only for TE: both its colours are cleared;
    // an unknown attribute changes nothing.
    qtest::WriteFile(sPath, "\xEF\xBB\xBF" "Entry|102030,FFFFFF\nEntry/LemmaSign|0000FF\nTE\nEntry/Nope|111111\n");
    // Adding styles may have marked the document as changed. Clearing the flag makes the later
    // IsDirty check depend on the load alone.
    t.doc.ClearDirty();
    tLoadColours(&t.doc, wxString::FromUTF8(sPath).wc_str());
    EXPECT_STREQ(L"102030", t.pSet->GetStyle(0)->GetColourF());
    EXPECT_STREQ(L"FFFFFF", t.pSet->GetStyle(0)->GetColourB());
    EXPECT_STREQ(L"0000FF", t.pSet->GetStyle(1)->GetColourF());
    EXPECT_STREQ(L"", t.pSet->GetStyle(1)->GetColourB());
    EXPECT_STREQ(L"", t.pSet->GetStyle(2)->GetColourF());
    EXPECT_STREQ(L"", t.pSet->GetStyle(2)->GetColourB());
    EXPECT_TRUE(t.doc.IsDirty());
    EXPECT_TRUE(t.doc.m_bStylesChanged);
}

TEST(StyleSetHelpersTest, SaveColoursFailsWithoutCurrentSetOrWritableFolder)
{
    // The plain document is used because it has no style set yet, which is the first failure case.
    tcTestDoc t;
    std::string sDir = qtest::MakeTempDir("colours2");
    EXPECT_FALSE(tSaveColours(&t.doc, wxString::FromUTF8(sDir + "/c.txt").wc_str()));
    t.doc.AddStyleSet(new tcStyles(L"S"));
    // The folder "missing" does not exist, so the file cannot be opened and the save reports
    // false.
    EXPECT_FALSE(tSaveColours(&t.doc, wxString::FromUTF8(sDir + "/missing/c.txt").wc_str()));
    // A set without styles still saves successfully.
    EXPECT_TRUE(tSaveColours(&t.doc, wxString::FromUTF8(sDir + "/c.txt").wc_str()));
}
