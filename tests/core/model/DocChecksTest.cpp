/*
 * Tests the consistency checks that run over a whole document: styles against the DTD, label sets
 * against their lists, and the fonts that styles use. The fixtures build a consistent document,
 * each test damages it in a known way, and Warnings turns the captured standard output into a list
 * that can be compared. The style check has a report mode and a repair mode, so its main test runs
 * report, repair and report again on one document. The label check repairs at once and marks the
 * document as changed.
 */
#include "foundation/vkFonts.h"
#include "model/vkDocChecks.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using qnode::AddAttr;
using qnode::AddType;

// A document on the shared small schema with one consistent style set.
struct tcStyledDoc : qdoc::tcTestDoc
{
    // Created here and handed to the document in the constructor; the pointer is kept for the
    // tests, and the fixture does not delete it.
    tcStyles* pSet = new tcStyles(L"Main");
    tcDTD* dtd = nullptr;

    tcStyledDoc() : qdoc::tcTestDoc(false)
    {
        dtd = doc.GetDTD();
        // The set joins the document before the default styles are created in it.
        doc.AddStyleSet(pSet);
        tCreateDefaultStyles(&doc, pSet);
    }
    // Collects the styles of one element type in the order of the set, so the first entry is the
    // oldest one. More than one entry means duplicates.
    std::vector<tcStyle*> ElementStyles(tcElement* e) const
    {
        std::vector<tcStyle*> a;
        for (unsigned i = 0; i < pSet->GetNumStyles(); ++i)
            if (pSet->GetStyle(i)->GetType() == STYLE_ELEMENT &&
                static_cast<tcStyleElement*>(pSet->GetStyle(i))->pElement == e)
                a.push_back(pSet->GetStyle(i));
        return a;
    }
};

// The visible warnings a call writes, in order.
template <typename F>
std::vector<std::string> Warnings(F&& fn)
{
    // Only one capture of standard output can be active, so fn must not start its own. Messages of
    // expectations that fail inside fn are swallowed as well, though the test still fails.
    testing::internal::CaptureStdout();
    fn();
    const std::string sOut = testing::internal::GetCapturedStdout();
    std::vector<std::string> a;
    const std::string sKey = "Visible warning: ";
    for (size_t p = sOut.find(sKey); p != std::string::npos; p = sOut.find(sKey, p + 1))
        a.push_back(sOut.substr(p + sKey.size(), sOut.find('\n', p) - p - sKey.size()));
    return a;
}

TEST(CheckStyles, ConsistentOrEmptyDocumentsAnswerClean)
{
    tcStyledDoc d;
    EXPECT_TRUE(Warnings([&] { EXPECT_TRUE(tCheckStyles(&d.doc, false)); }).empty());
    EXPECT_TRUE(tCheckStyles(nullptr, false));

    tcDocument empty;
    empty.CreateDoc(L"Vantor");
    empty.AddStyleSet(new tcStyles(L"S"));
    // Captured directly and not through Warnings, because the log line itself is checked: the call
    // must write something, but no visible warning.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(tCheckStyles(&empty, false));
    const std::string sLog = testing::internal::GetCapturedStdout();
    EXPECT_NE(sLog.find("tCheckStyles"), std::string::npos);
    EXPECT_EQ(sLog.find("Visible warning"), std::string::npos);
}

TEST(CheckStyles, ReportFindsEachProblemRepairMendsItAndARecheckIsClean)
{
    tcStyledDoc d;
    tcElement* pSense = d.dtd->GetElementByID(5);
    tcElement* pTE = d.dtd->GetElementByID(8);
    tcElement* pNew = AddType(*d.dtd, L"Gloss", 30); // no style, no order list
    pNew->SetAllowPCDATA(true);
    AddAttr(pNew, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Lang");
    pSense->AddChildElement(pNew, CHILD_ZEROORMORE, 0);
    // Taken before the duplicate is added, so the test can tell later which of the two styles the
    // repair kept.
    tcStyle* pFirst = d.ElementStyles(pSense).front();
    auto* pDup = new tcStyleElement;
    pDup->pElement = pSense;
    d.pSet->AddStyle(pDup);
    d.pSet->DeleteStyle(d.pSet->FindAttributeStyle(pTE, pTE->GetAttribute(0)));
    // Counted after all the damage is done, as the reference for report mode.
    const unsigned nStyles = d.pSet->GetNumStyles();

    const std::vector<std::string> aReport = Warnings([&] { EXPECT_FALSE(tCheckStyles(&d.doc, false)); });
    // Style problems come first, in DTD order, and the missing output-order items after them. The
    // new type Gloss causes five of the seven entries, as it has neither a style nor an order
    // list.
    const std::vector<std::string> aExpected = {
        "Element has too many styles: Sense (2)",
        "Attribute is missing style: TE:a1",
        "Element is missing style: Gloss",
        "Attribute is missing style: Gloss:Lang",
        "[Main] Missing styles output-order item for parent->child relation Sense->Gloss",
        "[Main] Missing styles output-order item for element PCDATA Gloss",
        "[Main] Missing styles output-order item for element:attribute Gloss:Lang",
    };
    EXPECT_EQ(aReport, aExpected);
    EXPECT_EQ(d.pSet->GetNumStyles(), nStyles); // report mode changes no style

    // Repair mode also returns false when it found something to mend, but it writes no visible
    // warning. Only the next check can return true.
    EXPECT_TRUE(Warnings([&] { EXPECT_FALSE(tCheckStyles(&d.doc, true)); }).empty());
    ASSERT_EQ(d.ElementStyles(pSense), std::vector<tcStyle*>{pFirst});
    ASSERT_EQ(d.ElementStyles(pNew).size(), 1u);
    EXPECT_EQ(d.ElementStyles(pNew)[0]->sBetween, L",");
    tcStyleAttribute* pNewAttr = d.pSet->FindAttributeStyle(pTE, pTE->GetAttribute(0));
    ASSERT_NE(pNewAttr, nullptr);
    // The restored attribute style has empty texts, whereas the restored element style above gets
    // a comma between items.
    EXPECT_EQ(pNewAttr->sBeforeO, L"");
    EXPECT_EQ(pNewAttr->sBetween, L"");
    tcElementOrderItems* pItems = d.pSet->GetOrder()->GetOrderElement(pNew);
    EXPECT_GE(pItems->FindIndexPCDATA(), 0);
    EXPECT_GE(pItems->FindIndexAttribute(1), 0);
    // The repair also adds the new child type, by its ID 30, to the order of its parent.
    EXPECT_NE(d.pSet->GetOrder()->GetOrderElement(pSense)->GetElementItem(30), nullptr);

    EXPECT_TRUE(Warnings([&] { EXPECT_TRUE(tCheckStyles(&d.doc, false)); }).empty());
}

TEST(CheckStyles, SpecialTypesHiddenAttributesAndTheIncompleteMarkAreNotChecked)
{
    tcStyledDoc d;
    tcElement* pEntry = d.dtd->GetElementByID(4);
    tcAttribute* pIncomplete = AddAttr(pEntry, 8, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Incomplete");
    tcAttribute* pHidden = AddAttr(pEntry, 9, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Hidden");
    // With this flag the attribute must be passed over although it has no style. The attribute
    // named Incomplete has no such flag and must be passed over too.
    pHidden->SetFlags(ATTRFLAG_NOOUTPUT);
    // Styles of the root and section types removed.
    for (unsigned id : {1u, 2u})
        d.pSet->RemoveElementCompletely(d.dtd->GetElementByID(id));
    // A text-allowing type is not checked for its child relations.
    tcElement* pTE = d.dtd->GetElementByID(8);
    tcElement* pChild = AddType(*d.dtd, L"Mark", 31);
    // Gives the child type a style, so that the missing order item for TE and Mark is the one
    // thing left that could be reported.
    tAddStyleElement(&d.doc, pChild, nullptr, -1.0f, -1, -1, -1, -1, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr);
    pTE->SetAllowPCDATA(true);
    // Allowing text calls for an order item for it, which is added here so that its absence does
    // not cause a warning of its own.
    d.pSet->GetOrder()->AddElementOrderPCDATA(pTE, true);
    pTE->AddChildElement(pChild, CHILD_ZEROORMORE, 0);

    EXPECT_TRUE(Warnings([&] { EXPECT_TRUE(tCheckStyles(&d.doc, false)); }).empty());
    // Repair mode must leave the skipped cases alone too, which the lines below check by the
    // absence of styles and order items.
    EXPECT_TRUE(tCheckStyles(&d.doc, true));
    EXPECT_EQ(d.pSet->FindAttributeStyle(pEntry, pIncomplete), nullptr);
    EXPECT_EQ(d.pSet->FindAttributeStyle(pEntry, pHidden), nullptr);
    EXPECT_LT(d.pSet->GetOrder()->GetOrderElement(pEntry)->FindIndexAttribute(8), 0);
    EXPECT_EQ(d.pSet->GetOrder()->GetOrderElement(pTE)->GetElementItem(31), nullptr);
}

// A list with items 1, 2, 3 and one label set with the given labels.
struct tcLabelDoc : qdoc::tcTestDoc
{
    tcAttrList* pList = new tcAttrList(L"POS");
    tcLabelSet* pSet = new tcLabelSet;

    explicit tcLabelDoc(std::vector<unsigned> aLabels) : qdoc::tcTestDoc(false)
    {
        for (unsigned id : {1u, 2u, 3u})
            pList->AddListItem(static_cast<int>(id), (L"item" + std::to_wstring(id)).c_str(), true);
        // Labels are added in the order given, which is how a test creates a set that differs from
        // its list.
        for (unsigned id : aLabels)
            pSet->AddLabel(id, (L"label" + std::to_wstring(id)).c_str());
        pSet->SetName(L"de");
        pList->AddLabelSetLoad(pSet);
        doc.GetDTD()->AddAttrListLoad(pList);
        // Building the list may mark the document as changed, so the mark is cleared and a later
        // one must come from the check.
        doc.ClearDirty();
    }
    std::vector<unsigned> Labels() const
    {
        std::vector<unsigned> a;
        for (unsigned i = 0; i < pSet->GetNumLabels(); ++i)
            a.push_back(pSet->GetLabelIDFromIndex(i));
        return a;
    }
};

TEST(CheckLabelSets, LabelsAreAddedAndMovedIntoListOrder)
{
    struct tsCase
    {
        std::vector<unsigned> aBefore;
        std::vector<unsigned> aAfter;
        std::vector<std::string> aWarnings;
    };
    // For 3, 1, 2 the check goes through the list: item 1 moves to the front (1, 3, 2), item 2
    // moves before 3 (1, 2, 3), and item 3 is then in place, so there are two warnings. A missing
    // item is added with its own text as label and then moved. ID 9 is not in the list; it is kept
    // and ends up last.
    const tsCase aCases[] = {
        {{1, 2, 3}, {1, 2, 3}, {}},
        {{3, 1, 2},
         {1, 2, 3},
         {"Labelset item in wrong order: POS,1,item1,label1", "Labelset item in wrong order: POS,2,item2,label2"}},
        {{1, 3},
         {1, 2, 3},
         {"Missing labelset item item2", "Labelset item in wrong order: POS,2,item2,item2"}},
        {{9, 1, 2, 3}, {1, 2, 3, 9}, {"Labelset item in wrong order: POS,1,item1,label1",
                                      "Labelset item in wrong order: POS,2,item2,label2",
                                      "Labelset item in wrong order: POS,3,item3,label3"}},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::PrintToString(c.aBefore));
        tcLabelDoc d(c.aBefore);
        bool bClean = false;
        EXPECT_EQ(Warnings([&] { bClean = tCheckLabelSets(&d.doc); }), c.aWarnings);
        EXPECT_EQ(bClean, c.aWarnings.empty());
        EXPECT_EQ(d.Labels(), c.aAfter);
        // The marks for a changed document and for changed styles must be set exactly when
        // something was repaired.
        EXPECT_EQ(d.doc.IsDirty(), !bClean);
        EXPECT_EQ(d.doc.m_bStylesChanged, !bClean);
        EXPECT_TRUE(tCheckLabelSets(&d.doc)); // repaired once and for all
    }
    EXPECT_TRUE(tCheckLabelSets(nullptr));
}

TEST(FontInfo, CountsUsesListsPairsAndNamesMissingFontsOnce)
{
    tcStyledDoc d;
    auto* pSecond = new tcStyles(L"Print");
    d.doc.AddStyleSet(pSecond);
    for (tcStyles* p : {d.pSet, pSecond})
        for (unsigned i = 0; i < p->GetNumStyles(); ++i)
            p->GetStyle(i)->sFont.clear();
    d.pSet->GetStyle(0)->sFont = L"NoSuchFace Qz9";
    d.pSet->GetStyle(1)->sFont = L"NoSuchFace Qz9";
    auto* pExtra = new tcStyleElement;
    pExtra->sFont = L"NoSuchFace Qz9";
    pSecond->AddStyle(pExtra);
    d.pSet->GetStyle(2)->sFont = L"Other Missing Face";

    // Starts with an entry to show that counts are added to the map and earlier content is kept.
    std::map<std::wstring, unsigned> aCounts{{L"kept", 5}};
    std::vector<std::pair<tcStyles*, tcStyle*>> aPairs;
    std::set<std::wstring> aMissing;
    tGetFontInfo(&d.doc, aCounts, aPairs, aMissing);
    // Two uses in the first style set and one in the second are added up under one name.
    EXPECT_EQ(aCounts[L"NoSuchFace Qz9"], 3u);
    EXPECT_EQ(aCounts[L"Other Missing Face"], 1u);
    EXPECT_EQ(aCounts[L"kept"], 5u);
    ASSERT_EQ(aPairs.size(), 4u);
    EXPECT_EQ(aPairs[0], std::make_pair(d.pSet, d.pSet->GetStyle(0)));
    // Pairs follow the style sets and, within a set, the styles: three from Main at 0 to 2, then
    // this one. The cast gives the pair the same type as the vector's elements.
    EXPECT_EQ(aPairs[3], std::make_pair(pSecond, static_cast<tcStyle*>(pExtra)));
    // The missing face used three times appears once.
    EXPECT_EQ(aMissing, (std::set<std::wstring>{L"NoSuchFace Qz9", L"Other Missing Face"}));

    tGetFontInfo(nullptr, aCounts, aPairs, aMissing);
    EXPECT_EQ(aPairs.size(), 4u);
}

TEST(FontInfo, InstalledFacesAreFoundWithoutRegardToCase)
{
    // Looks for the font file as a sign that the face is installed; otherwise the test is skipped,
    // since its result would depend on the machine.
    if (!std::ifstream("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").good())
        GTEST_SKIP() << "the DejaVu fonts are not installed here";
    tcStyledDoc d;
    for (unsigned i = 0; i < d.pSet->GetNumStyles(); ++i)
        d.pSet->GetStyle(i)->sFont.clear();
    d.pSet->GetStyle(0)->sFont = L"DejaVu Sans";
    // The same face in other letter case gets its own count but must still be found among the
    // installed faces.
    d.pSet->GetStyle(1)->sFont = L"dejavu SANS";
    std::map<std::wstring, unsigned> aCounts;
    std::vector<std::pair<tcStyles*, tcStyle*>> aPairs;
    std::set<std::wstring> aMissing;
    // The font module is started before the query and shut down after it.
    vkFontInit();
    tGetFontInfo(&d.doc, aCounts, aPairs, aMissing);
    vkFontDone();
    EXPECT_EQ(aCounts.size(), 2u); // counted by the exact name
    EXPECT_TRUE(aMissing.empty());
}
}
