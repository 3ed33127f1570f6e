/*
 * Checks the reader and writer of the binary schema-and-styles section, its header and the file
 * that holds both. Documents built in memory are saved to bytes and compared with images assembled
 * field by field, or loaded into a fresh empty document and inspected through the model. Other
 * tests assemble sections by hand, since damaged input and the layouts of older versions are not
 * what the writer produces. The version passed to the loader must match the layout that was
 * assembled, because the section itself carries no version. Each test builds its own documents;
 * the one global switch used is put back by the test that sets it.
 */
#include "io/vkKelvoniDTD.h"

#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"

#include "../../support/vkTestSupport.h"
#include "../../support/NodeTestSupport.h"
#include "KelvoniBytes.h"

#include <wx/mstream.h>
#include <wx/string.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace qbytes;

namespace
{
// A document with an empty schema and no style sets, as readers expect.
struct tcEmptyDoc
{
    // Created and deleted together with the fixture, so pointers taken from the document must not
    // outlive it.
    tcDocument doc;
    tcEmptyDoc() { doc.CreateDoc(L"Vantor"); }
    ~tcEmptyDoc() { doc.DeleteDoc(); }
    tcDTD* DTD() { return doc.GetDTD(); }
};

// A small schema with one list and label set, two element types, a child
// relation, an entity, a cross-reference type with labels, and one style
// set with an element style, an attribute style and a full output order.
struct tcSmallDoc : tcEmptyDoc
{
    // Shortcuts into the document for the tests. They are filled in by the constructor and never
    // deleted by the fixture; the objects behind them are handed to the schema or the style set.
    tcAttrList* pList = nullptr;
    tcElement* pRoot = nullptr;
    tcElement* pEntry = nullptr;
    tcStyleElement* pElStyle = nullptr;
    tcStyleAttribute* pAttrStyle = nullptr;

    tcSmallDoc()
    {
        // The base constructor has already run CreateDoc, so the schema exists here.
        tcDTD* pDTD = DTD();
        pList = new tcAttrList(L"POS");
        // The list takes ID 1 and its item ID 2, which is why the next list ID is set to 3 below.
        // The label added to the French set carries the ID of the item it translates.
        pList->SetID(1);
        pList->AddListItem(2, L"noun", true);
        tcLabelSet* pLS = new tcLabelSet();
        pLS->SetName(L"French");
        pLS->AddLabel(2, L"nom");
        pList->AddLabelSetLoad(pLS);
        pDTD->AddAttrListLoad(pList);
        pDTD->SetNextListID(3);

        pRoot = qnode::AddType(*pDTD, L"Dictionary", 1, NODE_DICTIONARY);
        pRoot->SetFlags(15);
        // This attribute takes 10000, so the next type ID is set to 10001 further down. Its list
        // is null, which the file shows as list ID 0.
        tcAttribute* pName = qnode::AddAttr(pRoot, 10000, ATTR_CDATA, ATTRDEF_VALUE, L"x", nullptr, L"Name");
        pName->SetFlags(ATTRFLAG_READONLY);
        pEntry = qnode::AddType(*pDTD, L"Entry", 4, NODE_ENTRY);
        qnode::AddAttr(pEntry, 2, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pList, L"POS");
        pRoot->AddChildElement(pEntry, CHILD_ONEORMORE, CHILDFLAG_READONLY);
        pDTD->SetNextTypeID(10001);
        pDTD->AddEntity(L"amp", L"&");
        pDTD->AddCrossRefType(new tcRefType(1, L"See"));
        tcRefLabelSet* pRLS = new tcRefLabelSet();
        pRLS->SetName(L"English");
        pRLS->AddLabel(1, L"see", L"see also");
        pDTD->AddRefLabelSet(pRLS);

        tcStyles* pStyles = new tcStyles(L"Default");
        pElStyle = new tcStyleElement();
        pElStyle->pElement = pEntry;
        pElStyle->SetBold(STYLE_ON);
        pElStyle->SetFont(L"Serif");
        pStyles->AddStyle(pElStyle);
        pAttrStyle = new tcStyleAttribute();
        pAttrStyle->pElement = pEntry;
        pAttrStyle->pAttribute = pEntry->GetAttribute(0);
        // Two of the flags are set and the rest keep their defaults. In the expected bytes this
        // gives 1, 0, 1 after the numbering style.
        tcAutoNumber an;
        an.eStyle = AUTONUMBER_ROMANL;
        an.bAlways = true;
        an.bDepth = true;
        pAttrStyle->aAutoNumber.push_back(an);
        pStyles->AddStyle(pAttrStyle);
        // The order names every attribute, child and text position of both element types. The
        // loader adds missing attributes by itself, so a gap here would make a reloaded document
        // save to different bytes than the first one. Visible and hidden entries are mixed so that
        // both values of the flag are stored.
        tcOrder* pOrder = pStyles->GetOrder();
        pOrder->AddElementOrderAttribute(pRoot, pName, true);
        pOrder->AddElementOrderChild(pRoot, pEntry, false);
        pOrder->AddElementOrderAttribute(pEntry, pEntry->GetAttribute(0), false);
        pOrder->AddElementOrderPCDATA(pEntry, true);
        doc.AddStyleSet(pStyles);
    }
};

// Saves the section without the header that a DTD file puts in front of it.
tBytes tSave(tcDocument* pDoc)
{
    wxMemoryOutputStream out;
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed save is
    // recorded and the bytes written so far are still returned.
    EXPECT_EQ(0, Save_DTDAndStyles(&out, pDoc));
    return Contents(out);
}

// Loads a section whose strings are UTF-16, which is what the fixed true argument selects. The
// default version 51 is the one the writer produces; tests of older layouts must pass their own.
int tLoad(const tBytes& a, tcDocument* pDoc, std::vector<wxString>* pMessages = nullptr, int nVersion = 51,
          size_t* pConsumed = nullptr)
{
    // The stream reads straight from the caller's bytes, so they must stay alive during the load.
    // An empty vector is allowed and gives a stream that is at its end at once.
    wxMemoryInputStream in(a.data(), a.size());
    int n = Load_DTDAndStyles(&in, pDoc, nVersion, true, pMessages);
    // The position is reported for failed loads too, so a caller must check the result first.
    if (pConsumed)
        *pConsumed = size_t(in.TellI());
    return n;
}

TEST(KelvoniDTDTest, SmallSchemaIsWrittenByteForByte)
{
    tcSmallDoc d;
    // Built by hand from the layout instead of by a second save, so a change of field order or
    // width in the writer shows up even if the reader changes with it.
    tcBytes e;
    // The next type ID comes first, then the next list ID.
    e.I32(10001).I32(3);
    // lists
    e.I32(1).I32(1).I32(1).Str(L"POS").I32(2).Str(L"noun");
    // One label set: its name, then an ID and a text per label. No label count is stored; the
    // reader takes the number of items in the list, here 1.
    e.I32(1).Str(L"French").I32(2).Str(L"nom");
    // element types: class, ID, flags, name, attributes
    e.I32(2);
    // The last number of the element record is its attribute count, and that many attribute
    // records follow directly.
    e.I32(NODE_DICTIONARY).I32(1).I32(15).Str(L"Dictionary").I32(1);
    // An attribute is ID, flags, type, kind of default, name, default text and list ID. The
    // closing 0 means that no list is attached; the next attribute ends with 1, the ID of the POS
    // list.
    e.I32(10000).I32(ATTRFLAG_READONLY).I32(ATTR_CDATA).I32(ATTRDEF_VALUE).Str(L"Name").Str(L"x").I32(0);
    e.I32(NODE_ENTRY).I32(4).I32(0).Str(L"Entry").I32(1);
    e.I32(2).I32(0).I32(ATTR_LIST).I32(ATTRDEF_IMPLIED).Str(L"POS").Str(L"").I32(1);
    // child relations per element type
    e.I32(1).I32(4).I32(CHILD_ONEORMORE).I32(CHILDFLAG_READONLY);
    // Relation blocks carry no element ID. They follow the order of the element types, so Entry
    // needs its 0 although it has no children.
    e.I32(0);
    // entities, reserved byte, cross-reference types, reference labels
    e.I32(1).Str(L"amp").Str(L"&");
    e.B(0);
    e.I32(1).I32(1).Str(L"See");
    // Unlike the label sets of lists, a reference label set stores its own label count, the 1
    // after the name.
    e.I32(1).Str(L"English").I32(1).I32(1).Str(L"see").Str(L"see also");
    // style sets
    e.I32(1).Str(L"Default").I32(2);
    // The style text is taken from the style itself, so this test fixes its place and length in
    // the file but not its wording.
    e.I32(STYLE_ELEMENT).I32(4).Str(d.pElStyle->GetStyleAsCSVString().ToStdWstring());
    // An attribute style names the element and then the attribute, followed by a counted list of
    // numberings, each made of a style and three flag bytes.
    e.I32(STYLE_ATTRIBUTE).I32(4).I32(2).I32(1).I32(AUTONUMBER_ROMANL).B(1).B(0).B(1);
    e.Str(d.pAttrStyle->GetStyleAsCSVString().ToStdWstring());
    // output order
    e.I32(2);
    // Each entry is an element ID, an item count and the items. An attribute or child item has
    // type, ID and visible byte; a text item has no ID, so its record is four bytes shorter.
    e.I32(1).I32(2).I32(ORDER_ATTRIBUTE).I32(10000).B(1).I32(ORDER_ELEMENT).I32(4).B(0);
    e.I32(4).I32(2).I32(ORDER_ATTRIBUTE).I32(2).B(0).I32(ORDER_PCDATA).B(1);

    tBytes got = tSave(&d.doc);
    EXPECT_EQ(e.a, got) << FirstDifference(e.a, got);
}

TEST(KelvoniDTDTest, SectionRoundTripsAndConsumesExactlyItsBytes)
{
    tcSmallDoc d;
    tBytes a = tSave(&d.doc);
    tBytes withTail = a;
    withTail.push_back(0x77); // whatever follows the section is not read

    tcEmptyDoc back;
    std::vector<wxString> msgs;
    size_t nConsumed = 0;
    // The extra byte stands for data that follows the section in a larger file. The position must
    // end at the size without it, or the next reader would start in the wrong place.
    ASSERT_EQ(0, tLoad(withTail, &back.doc, &msgs, 51, &nConsumed));
    EXPECT_EQ(a.size(), nConsumed);
    EXPECT_TRUE(msgs.empty());
    // Saving the loaded document again compares every stored field at once. The checks below cover
    // what equal bytes cannot show, such as IDs having become pointers to the right objects.
    EXPECT_EQ(a, tSave(&back.doc));

    tcDTD* pDTD = back.DTD();
    EXPECT_EQ(10001u, pDTD->GetNextTypeID());
    EXPECT_EQ(3u, pDTD->GetNextListID());
    tcElement* pEntry = pDTD->GetElementByID(4);
    ASSERT_NE(nullptr, pEntry);
    // The stored list ID must lead to the list object of the loaded schema, and ID 0 must lead to
    // null.
    EXPECT_EQ(pDTD->FindListByID(1), pEntry->GetAttribute(0)->GetList());
    EXPECT_EQ(nullptr, pDTD->GetElementByID(1)->GetAttribute(0)->GetList());
    EXPECT_STREQ(L"nom", pDTD->FindListByID(1)->GetLabelSet(0)->GetLabelByID(2));
    EXPECT_EQ(pEntry, pDTD->GetElementByID(1)->FindChildByID(4));
    ASSERT_EQ(1, back.doc.GetNumStyleSets());
    tcStyles* pStyles = back.doc.GetStyleSet(0);
    ASSERT_EQ(2u, pStyles->GetNumStyles());
    tcStyleElement* pEl = pStyles->FindElementStyle(pEntry);
    ASSERT_NE(nullptr, pEl);
    EXPECT_EQ(STYLE_ON, pEl->GetBold());
    EXPECT_STREQ(L"Serif", pEl->GetFont());
    tcStyleAttribute* pAt = pStyles->FindAttributeStyle(pEntry, pEntry->GetAttribute(0));
    ASSERT_NE(nullptr, pAt);
    ASSERT_EQ(1u, pAt->aAutoNumber.size());
    EXPECT_EQ(AUTONUMBER_ROMANL, pAt->aAutoNumber[0].eStyle);
    EXPECT_TRUE(pAt->aAutoNumber[0].bDepth);
}

TEST(KelvoniDTDTest, DuplicateCounterAttributeIDsAreReassignedFixedOnesKept)
{
    tcEmptyDoc src;
    tcDTD* pDTD = src.DTD();
    tcElement* pA = qnode::AddType(*pDTD, L"A", 4);
    tcElement* pB = qnode::AddType(*pDTD, L"B", 5);
    // Both element types use 10000 and both use 1. The first 10000 stays, the second becomes 10001
    // from the counter, and the counter moves on to 10002. The repeated 1 is a fixed ID and stays
    // in both places.
    qnode::AddAttr(pA, 10000, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"first");
    qnode::AddAttr(pA, 1, ATTR_CDATA);
    qnode::AddAttr(pB, 10000, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"second");
    qnode::AddAttr(pB, 1, ATTR_CDATA);
    pDTD->SetNextTypeID(10001);
    tBytes a = tSave(&src.doc);

    struct tsCase
    {
        // The message list is optional. The second case passes null and expects the same IDs, so
        // the repair must not depend on someone collecting the warnings.
        bool bWithList;
    } aCases[] = {{true}, {false}};
    for (const tsCase& c : aCases)
    {
        tcEmptyDoc back;
        std::vector<wxString> msgs;
        ASSERT_EQ(0, tLoad(a, &back.doc, c.bWithList ? &msgs : nullptr));
        tcDTD* p = back.DTD();
        EXPECT_EQ(10000u, p->GetElementByID(4)->GetAttribute(0)->GetID());
        EXPECT_EQ(10001u, p->GetElementByID(5)->GetAttribute(0)->GetID());
        EXPECT_EQ(1u, p->GetElementByID(4)->GetAttribute(1)->GetID());
        EXPECT_EQ(1u, p->GetElementByID(5)->GetAttribute(1)->GetID());
        EXPECT_EQ(10002u, p->GetNextTypeID());
        if (c.bWithList)
        {
            ASSERT_EQ(1u, msgs.size());
            EXPECT_EQ(L"WARNING: Non-unique attribute ID (10000) for attribute second. Reassigning a new type ID.",
                      msgs[0]);
        }
    }
}

TEST(KelvoniDTDTest, NextAttributeIDEndsAboveEveryAttributeRead)
{
    tcEmptyDoc src;
    tcElement* pA = qnode::AddType(*src.DTD(), L"A", 4);
    qnode::AddAttr(pA, 12345, ATTR_CDATA);
    src.DTD()->SetNextTypeID(10000); // stale counter in the file
    tcEmptyDoc back;
    ASSERT_EQ(0, tLoad(tSave(&src.doc), &back.doc));
    // The highest ID read is 12345, so the counter must become 12346 although 10000 was stored.
    // Otherwise IDs handed out later could run into one already in use.
    EXPECT_EQ(12346u, back.DTD()->GetNextTypeID());
}

TEST(KelvoniDTDTest, IDsSharedByElementAndAttributeAreWarnedAbout)
{
    tcEmptyDoc src;
    tcElement* pA = qnode::AddType(*src.DTD(), L"A", 10005);
    qnode::AddAttr(pA, 10005, ATTR_CDATA);
    tcElement* pB = qnode::AddType(*src.DTD(), L"B", 10006);
    qnode::AddAttr(pB, 10006, ATTR_CDATA);
    // This type gets 10007, which the attribute of D uses later. The clash is therefore between an
    // attribute and another element type, while A and B clash with their own attributes.
    qnode::AddType(*src.DTD(), L"C", 10005 + 2);
    tcElement* pD = qnode::AddType(*src.DTD(), L"D", 4);
    qnode::AddAttr(pD, 10007, ATTR_CDATA);
    tcEmptyDoc back;
    std::vector<wxString> msgs;
    // Such a clash is a warning only: the load returns 0.
    ASSERT_EQ(0, tLoad(tSave(&src.doc), &back.doc, &msgs));
    // Each attribute ID meets an element ID read before it.
    ASSERT_EQ(3u, msgs.size());
    for (const wxString& m : msgs)
        EXPECT_TRUE(m.StartsWith(L"WARNING: DTD attribute ID (")) << m;
    EXPECT_TRUE(msgs[0].StartsWith(L"WARNING: DTD attribute ID (10005) (for element 10005) is also used as an "
                                   L"element ID. This probably won't cause problems"));

    // The reverse order: the attribute of X is read before element type Y with the same ID, so the
    // message is worded from the side of the element.
    tcEmptyDoc src2;
    tcElement* pX = qnode::AddType(*src2.DTD(), L"X", 4);
    qnode::AddAttr(pX, 10009, ATTR_CDATA);
    qnode::AddType(*src2.DTD(), L"Y", 10009);
    tcEmptyDoc back2;
    // The vector is used again, and leftover messages would spoil the count.
    msgs.clear();
    ASSERT_EQ(0, tLoad(tSave(&src2.doc), &back2.doc, &msgs));
    ASSERT_EQ(1u, msgs.size());
    EXPECT_TRUE(msgs[0].StartsWith(L"WARNING: DTD element ID (10009) is also used as an attribute ID.")) << msgs[0];
}

TEST(KelvoniDTDTest, OrderKeepsAnAttributeOnceAndCompletesMissingOnes)
{
    tcEmptyDoc src;
    tcElement* pA = qnode::AddType(*src.DTD(), L"A", 4);
    tcAttribute* p1 = qnode::AddAttr(pA, 1, ATTR_CDATA);
    qnode::AddAttr(pA, 2, ATTR_CDATA);
    tBytes a = tSave(&src.doc);
    // Replace the empty style-set list (the last four bytes) by one set
    // whose order lists attribute 1 twice and omits attribute 2.
    a.resize(a.size() - 4);
    tcBytes e;
    // One set named S without styles. Its order has one entry, for element type 4, with three
    // items.
    e.Raw(a).I32(1).Str(L"S").I32(0);
    e.I32(1).I32(4).I32(3);
    // Attribute 1 comes first as hidden and last as visible, with the text between them. The later
    // mention wins for both place and visibility, leaving text then 1. Attribute 2 is then
    // appended as visible, which gives three items.
    e.I32(ORDER_ATTRIBUTE).I32(1).B(0).I32(ORDER_PCDATA).B(1).I32(ORDER_ATTRIBUTE).I32(1).B(1);
    tcEmptyDoc back;
    ASSERT_EQ(0, tLoad(e.a, &back.doc));
    (void)p1;
    tcElement* pBack = back.DTD()->GetElementByID(4);
    tcElementOrderItems* pItems = back.doc.GetStyleSet(0)->GetOrder()->GetOrderElement(pBack);
    ASSERT_EQ(3u, pItems->GetNumOrderItems());
    EXPECT_EQ(ORDER_PCDATA, pItems->GetOrderItem(0)->GetType());
    EXPECT_EQ(1, pItems->FindIndexAttribute(1));
    EXPECT_TRUE(pItems->GetOrderItem(1)->IsVisible());
    EXPECT_EQ(2, pItems->FindIndexAttribute(2));
    EXPECT_TRUE(pItems->GetOrderItem(2)->IsVisible());
}

TEST(KelvoniDTDTest, StylesAndOrderItemsOfUnknownTypesAreDropped)
{
    tcEmptyDoc src;
    tcElement* pA = qnode::AddType(*src.DTD(), L"A", 4);
    qnode::AddAttr(pA, 1, ATTR_CDATA);
    tBytes a = tSave(&src.doc);
    // Cuts off the style-set count of zero so that a hand-made set can take its place.
    a.resize(a.size() - 4);
    tcBytes e;
    // Three styles are announced and all three records must be read to the end, even those that
    // are dropped, or the order part behind them would be misread.
    e.Raw(a).I32(1).Str(L"S").I32(3);
    e.I32(STYLE_ELEMENT).I32(99).Str(L"");                      // unknown element type
    e.I32(STYLE_ATTRIBUTE).I32(4).I32(7).I32(0).Str(L"");       // unknown attribute
    e.I32(STYLE_ELEMENT).I32(4).Str(L"");                       // kept
    e.I32(2);
    e.I32(99).I32(1).I32(ORDER_PCDATA).B(1);                    // unknown element type
    // Neither item survives. Element type 4 exists, but A does not have it as a child, and
    // attribute 9 is unknown.
    e.I32(4).I32(2).I32(ORDER_ELEMENT).I32(4).B(1).I32(ORDER_ATTRIBUTE).I32(9).B(1);
    tcEmptyDoc back;
    ASSERT_EQ(0, tLoad(e.a, &back.doc));
    tcStyles* pStyles = back.doc.GetStyleSet(0);
    ASSERT_EQ(1u, pStyles->GetNumStyles());
    EXPECT_EQ(STYLE_ELEMENT, pStyles->GetStyle(0)->GetType());
    tcElementOrderItems* pItems = pStyles->GetOrder()->GetOrderElement(back.DTD()->GetElementByID(4));
    ASSERT_EQ(1u, pItems->GetNumOrderItems()); // only the completed attribute 1
    EXPECT_EQ(0, pItems->FindIndexAttribute(1));
}

TEST(KelvoniDTDTest, EveryCutOfTheSectionLoadsAsAnErrorWithoutCrashing)
{
    tcSmallDoc d;
    tBytes a = tSave(&d.doc);
    // Runs through every proper prefix, the empty one included. Counts come before the records
    // they announce, so even a cut between two records leaves something missing and must give -1
    // and a message.
    for (size_t n = 0; n < a.size(); ++n)
    {
        tBytes cut(a.begin(), a.begin() + long(n));
        // A new document for each cut, because a failed load can leave part of the schema behind.
        tcEmptyDoc back;
        std::vector<wxString> msgs;
        EXPECT_EQ(-1, tLoad(cut, &back.doc, &msgs)) << "cut at " << n;
        EXPECT_FALSE(msgs.empty()) << "cut at " << n;
    }
}

TEST(KelvoniDTDTest, CutSectionLeavesTheDefaultsInTheFieldsItLacks)
{
    tcBytes e;
    e.I32(10000).I32(1).I32(0); // counters, no lists
    e.I32(1).I32(NODE_ENTRY).I32(4).I32(3).Str(L"Entry").I32(1);
    e.I32(10000).I32(0).I32(ATTR_CDATA).I32(ATTRDEF_VALUE).Str(L"attr");
    // cut: default text, list ID and everything after are missing
    tcEmptyDoc back;
    // The load fails but what was read stays in the document: the element type with its flags, and
    // the attribute with its name. The missing default reads as an empty string, not null, and the
    // missing list as null.
    ASSERT_EQ(-1, tLoad(e.a, &back.doc));
    tcElement* pEl = back.DTD()->GetElementByID(4);
    ASSERT_NE(nullptr, pEl);
    EXPECT_EQ(3u, pEl->GetFlags());
    ASSERT_EQ(1u, pEl->GetNumAttributes());
    EXPECT_STREQ(L"attr", pEl->GetAttribute(0)->GetName());
    EXPECT_STREQ(L"", pEl->GetAttribute(0)->GetDefault());
    EXPECT_EQ(nullptr, pEl->GetAttribute(0)->GetList());
    EXPECT_EQ(0, back.doc.GetNumStyleSets());
}

TEST(KelvoniDTDTest, HostileCountsAndRecordsEndTheLoad)
{
    // The two ID counters, which are valid in all cases. Each body therefore starts at the list
    // count.
    tcBytes head;
    head.I32(10000).I32(1);
    struct tsCase
    {
        const char* sWhat;
        // Appends the rest of the section after the counters. The huge counts announce far more
        // records than the few bytes behind them could hold.
        std::function<void(tcBytes&)> fBody;
    } aCases[] = {
        {"huge list count", [](tcBytes& b) { b.I32(0x7FFFFFFF); }},
        {"negative list count", [](tcBytes& b) { b.I32(-5); }},
        {"huge item count", [](tcBytes& b) { b.I32(1).I32(1).I32(0x40000000).Str(L"L").I32(0); }},
        {"huge label-set count",
         [](tcBytes& b) { b.I32(1).I32(1).I32(1).Str(L"L").I32(1).Str(L"i").I32(0x7FFFFFF0); }},
        {"huge element count", [](tcBytes& b) { b.I32(0).I32(0x7FFFFFFF); }},
        {"huge attribute count",
         [](tcBytes& b) { b.I32(0).I32(1).I32(0).I32(4).I32(0).Str(L"E").I32(0x10000000); }},
        {"huge relation count", [](tcBytes& b) { b.I32(0).I32(1).I32(0).I32(4).I32(0).Str(L"E").I32(0).I32(0x7FFFFFFF); }},
        {"huge string count", [](tcBytes& b) { b.I32(0).I32(1).I32(0).I32(4).I32(0).I32(0x3FFFFFFF).I32(0); }},
        {"unknown style type",
         [](tcBytes& b) {
             // Zero counts for lists, element types, entities, cross-reference types and reference
             // labels, with the reserved byte in between, lead to the style sets. With no element
             // types there are no relation blocks.
             b.I32(0).I32(0).I32(0).B(0).I32(0).I32(0);
             // Style type 7 is unknown. What a style record holds depends on its type, so the
             // reader cannot skip it as it does a style with an unknown element ID, and the load
             // has to end.
             b.I32(1).Str(L"S").I32(1).I32(7).I32(0).Str(L"").I32(0);
         }},
        {"unknown order item type",
         [](tcBytes& b) {
             b.I32(0).I32(1).I32(0).I32(4).I32(0).Str(L"E").I32(0).I32(0);
             b.I32(0).B(0).I32(0).I32(0);
             // Item type 9 is unknown, and text items are shorter than the others, so the start of
             // the next item cannot be told. The valid text item behind it must not rescue the
             // load.
             b.I32(1).Str(L"S").I32(0).I32(1).I32(4).I32(2).I32(9).I32(1).B(1).I32(ORDER_PCDATA).B(1);
         }},
    };
    for (const tsCase& c : aCases)
    {
        tcBytes b = head;
        c.fBody(b);
        tcEmptyDoc back;
        std::vector<wxString> msgs;
        // Every case must be reported as an error with at least one message; none may pass as a
        // shorter section.
        EXPECT_EQ(-1, tLoad(b.a, &back.doc, &msgs)) << c.sWhat;
        EXPECT_FALSE(msgs.empty()) << c.sWhat;
    }
}

TEST(KelvoniDTDTest, RelationToAnUnknownTypeIsDroppedAndTheRestStaysInStep)
{
    tcBytes b;
    b.I32(10000).I32(1).I32(0);
    b.I32(1).I32(0).I32(4).I32(0).Str(L"E").I32(0);
    // Two relations, the first to type 99, which does not exist. All three of its numbers must
    // still be consumed. The second leads from E to itself, which is allowed and is kept with its
    // own constraint and flags.
    b.I32(2).I32(99).I32(CHILD_ONE).I32(0).I32(4).I32(CHILD_ZEROORONE).I32(1);
    // The entity directly after the relations shows that the reader is still in step.
    b.I32(1).Str(L"lt").Str(L"<");
    b.B(0).I32(0).I32(0).I32(0);
    tcEmptyDoc back;
    ASSERT_EQ(0, tLoad(b.a, &back.doc));
    tcElement* pEl = back.DTD()->GetElementByID(4);
    ASSERT_EQ(1u, pEl->GetNumChildren());
    EXPECT_EQ(CHILD_ZEROORONE, pEl->GetChildRelation(0)->eConstraint);
    EXPECT_EQ(1, pEl->GetChildRelation(0)->nFlags);
    ASSERT_EQ(1u, back.DTD()->GetNumEntities());
    EXPECT_STREQ(L"<", back.DTD()->GetEntity(0)->GetValue());
}

TEST(KelvoniDTDTest, StyleSetCountOfZeroEndsTheSection)
{
    tcEmptyDoc src;
    tBytes a = tSave(&src.doc);
    // The bitwise OR is zero just when all four bytes are zero, so this confirms that the section
    // ends in a style-set count of 0.
    ASSERT_EQ(0, a[a.size() - 1] | a[a.size() - 2] | a[a.size() - 3] | a[a.size() - 4]);
    tcEmptyDoc back;
    size_t nConsumed = 0;
    tBytes withTail = a;
    // Nonzero bytes, so that reading past the count would show in the position.
    withTail.insert(withTail.end(), {1, 2, 3, 4});
    ASSERT_EQ(0, tLoad(withTail, &back.doc, nullptr, 51, &nConsumed));
    EXPECT_EQ(a.size(), nConsumed);
    EXPECT_EQ(0, back.doc.GetNumStyleSets());
}

TEST(KelvoniDTDTest, SaveWithoutStreamOrDocumentWritesNothing)
{
    tcSmallDoc d;
    wxMemoryOutputStream out;
    EXPECT_EQ(-1, Save_DTDAndStyles(nullptr, &d.doc));
    EXPECT_EQ(-1, Save_DTDAndStyles(&out, nullptr));
    EXPECT_EQ(0, out.GetLength());
    // The header writer returns 0 for a missing stream, whereas the section writer returns -1.
    EXPECT_EQ(0, Save_DTDAndStylesHeader(&d.doc, nullptr));
}

TEST(KelvoniDTDTest, SectionHeaderIsTheMarkVersionAndTextFlag)
{
    wxMemoryOutputStream out;
    // The header holds nothing from the document, so a null document is accepted.
    EXPECT_EQ(0, Save_DTDAndStylesHeader(nullptr, &out));
    tcBytes e;
    // The mark does not fit a signed 32-bit number, hence the cast. It is stored low byte first,
    // so the stream begins with 0x6D.
    e.I32(int32_t(0xD123456D)).I32(51).I32(1);
    tBytes a = Contents(out);
    EXPECT_EQ(e.a, a);
    EXPECT_EQ(0x6D, a[0]);

    struct tsCase
    {
        tBytes bytes;
        int nResult;
        int nVersion;
        bool bFlag;
    } aCases[] = {
        {e.a, 0, 51, true},
        {tcBytes().I32(int32_t(0xD123456D)).I32(40).I32(7).a, 0, 40, true},
        {tcBytes().I32(int32_t(0xD123456D)).I32(40).I32(0).a, 0, 40, false},
        {tcBytes().I32(0x12345678).I32(40).I32(0).a, -1, -5, true},
        {tBytes{0x6D, 0x45}, -1, -5, true},
    };
    for (const tsCase& c : aCases)
    {
        wxMemoryInputStream in(c.bytes.data(), c.bytes.size());
        // Start values that differ from what the good headers deliver. After a wrong mark or a
        // header cut inside the mark they must be unchanged, so a caller keeps its own version and
        // flag. Any nonzero flag, such as 7, reads as true.
        int nVersion = -5;
        bool bFlag = true;
        EXPECT_EQ(c.nResult, Load_DTDAndStylesHeader(nullptr, &in, nVersion, bFlag));
        EXPECT_EQ(c.nVersion, nVersion);
        EXPECT_EQ(c.bFlag, bFlag);
    }
}

TEST(KelvoniDTDTest, DTDFileRoundTripsAndFailuresLeaveTheTargetAlone)
{
    std::string sDir = qtest::MakeTempDir("wqdtd");
    std::string sPath = sDir + "/DTD.wqdtd";
    tcSmallDoc d;
    ASSERT_EQ(0, tSaveDTDFile(&d.doc, wxString::FromUTF8(sPath)));
    std::string sFile = qtest::ReadFile(sPath);
    tBytes section = tSave(&d.doc);
    tcBytes e;
    // The file is the header of three numbers, 12 bytes, followed directly by the same section
    // that a stream save gives.
    e.I32(int32_t(0xD123456D)).I32(51).I32(1).Raw(section);
    EXPECT_EQ(std::string(e.a.begin(), e.a.end()), sFile);

    tcEmptyDoc back;
    std::vector<wxString> msgs;
    ASSERT_EQ(0, tLoadDTDFile(&back.doc, wxString::FromUTF8(sPath), &msgs));
    EXPECT_EQ(section, tSave(&back.doc));

    // A save into a folder that does not exist fails and creates nothing.
    EXPECT_EQ(-1, tSaveDTDFile(&d.doc, wxString::FromUTF8(sDir + "/missing/DTD.wqdtd")));
    EXPECT_EQ(sFile, qtest::ReadFile(sPath));
    // Saving again replaces the file whole.
    tcEmptyDoc other;
    ASSERT_EQ(0, tSaveDTDFile(&other.doc, wxString::FromUTF8(sPath)));
    // The empty document needs less room than the small one. The exact size shows that nothing of
    // the longer old file is left behind the new content.
    EXPECT_EQ(12 + tSave(&other.doc).size(), qtest::ReadFile(sPath).size());
    qtest::WriteFile(sPath, sFile);

    // Files that are not DTD files, or are cut, are refused.
    qtest::WriteFile(sDir + "/bad.wqdtd", "not a DTD file");
    tcEmptyDoc bad;
    // The text is 14 bytes, longer than the header, so it is refused for its wrong mark and not
    // for its length.
    EXPECT_EQ(-1, tLoadDTDFile(&bad.doc, wxString::FromUTF8(sDir + "/bad.wqdtd"), nullptr));
    // Half of the file still contains the whole header, so here the section is what fails.
    qtest::WriteFile(sDir + "/cut.wqdtd", sFile.substr(0, sFile.size() / 2));
    tcEmptyDoc cut;
    EXPECT_EQ(-1, tLoadDTDFile(&cut.doc, wxString::FromUTF8(sDir + "/cut.wqdtd"), nullptr));
    tcEmptyDoc none;
    EXPECT_EQ(-1, tLoadDTDFile(&none.doc, wxString::FromUTF8(sDir + "/none.wqdtd"), nullptr));
}
} // namespace

namespace
{
// Sections of older versions, built field by field for the version.
struct tsOldAttr
{
    int nID;
    int nFlags;
};
struct tsOldElement
{
    int nClass;
    int nID;
    int nFlags;
    std::vector<tsOldAttr> aAttrs;
    std::vector<int> aChildren; // IDs, flags 1 each
};

// The legacy formatting fields of one style.
void tLegacyFormatting(tcBytes& b, int v, const std::wstring& sFont, const std::vector<int>& aSwitches,
                       const std::wstring& sBeforeG, const std::wstring& sBetween,
                       const std::vector<std::pair<std::wstring, std::wstring>>& aExtras = {})
{
    // Up to version 40 a string stands before the font; the reader must consume it and use it for
    // nothing.
    if (v <= 40)
        b.Str(L"dropped");
    b.Str(sFont);
    b.I32(0x41400000); // 12.0f
    // The first three switches are bold, italics and underline. Five values are needed for every
    // version, and from version 39 on two more, the first of them for small capitals.
    for (int i = 0; i < 5; ++i)
        b.I32(aSwitches[size_t(i)]);
    if (v >= 39)
        b.I32(aSwitches[5]).I32(aSwitches[6]);
    b.Str(L"FF0000").Str(L"").Str(L"<").Str(L">").Str(L"(").Str(L")");
    // Group separators in the order before, after and between. Older files have none, and the
    // reader fills them in itself.
    if (v >= 33)
        b.Str(sBeforeG).Str(L"").Str(sBetween);
    if (v >= 47)
    {
        b.B(1).I32(ALIGN_CENTER);
        for (int i = 0; i < 6; ++i)
            b.I32(0x3F800000); // 1.0f
        // Four borders of the same form; 0x40000000 is a width of 2.0f.
        for (int i = 0; i < 4; ++i)
            b.I32(BORDER_SOLID).I32(0x40000000).I32(0).Str(L"00FF00");
    }
    // Pairs of key and value without a count, ended by an empty key. An extra with an empty key
    // would therefore end the list too early.
    if (v >= 48)
    {
        for (const auto& kv : aExtras)
            b.Str(kv.first).Str(kv.second);
        b.Str(L"");
    }
}

// Builds everything before the style part. The version limits must match those of the reader,
// since one field too many or too few shifts all that follows. Callers append the style part
// themselves, because its form differs between versions as well.
tcBytes tOldSchema(int v, const std::vector<tsOldElement>& aElements)
{
    tcBytes b;
    b.I32(10000);
    // Lists came with version 32: the next list ID, and a list count of 0.
    if (v >= 32)
        b.I32(1).I32(0);
    b.I32(int(aElements.size()));
    for (const tsOldElement& e : aElements)
    {
        b.I32(e.nClass).I32(e.nID).I32(e.nFlags).Str(L"E" + std::to_wstring(e.nID)).I32(int(e.aAttrs.size()));
        for (const tsOldAttr& a : e.aAttrs)
        {
            b.I32(a.nID).I32(a.nFlags).I32(ATTR_CDATA).I32(ATTRDEF_IMPLIED).Str(L"a").Str(L"");
            // No list is written as -1 here, while the current writer uses 0.
            if (v >= 32)
                b.I32(-1);
        }
    }
    // Relations form a second pass after all element types, so a child ID may name a type that
    // stands later in the file.
    for (const tsOldElement& e : aElements)
    {
        b.I32(int(e.aChildren.size()));
        for (int nChild : e.aChildren)
            b.I32(nChild).I32(CHILD_ZEROORMORE).I32(1);
    }
    b.I32(0);
    if (v >= 34)
        b.B(0);
    if (v >= 44)
        b.I32(0).I32(0);
    return b;
}

TEST(KelvoniDTDTest, OldSectionHasOneDefaultStyleSetAndPlainSwitches)
{
    // Version 36 has no named style sets and no small capitals, 45 has both but plain on/off
    // switches, and 46 is the first with switches of more than two states.
    for (int v : {36, 45, 46})
    {
        tcBytes b = tOldSchema(v, {{NODE_ENTRY, 4, 0, {}, {}}});
        // From version 37 on there is a count of sets and a name for each. Before that the styles
        // follow directly and the loader makes one set called "Default styles".
        if (v >= 37)
            b.I32(1).Str(L"Named");
        b.I32(1).I32(STYLE_ELEMENT).I32(4);
        // The font is stored with a leading @, which must be gone after loading.
        tLegacyFormatting(b, v, L"@Arial", {0, 1, 2, 0, 1, 1, 0}, L"[", L";");
        b.I32(0);
        tcEmptyDoc back;
        ASSERT_EQ(0, tLoad(b.a, &back.doc, nullptr, v)) << v;
        ASSERT_EQ(1, back.doc.GetNumStyleSets()) << v;
        EXPECT_STREQ(v >= 37 ? L"Named" : L"Default styles", back.doc.GetStyleSet(0)->GetName());
        tcStyle* p = back.doc.GetStyleSet(0)->GetStyle(0);
        EXPECT_STREQ(L"Arial", p->GetFont());
        EXPECT_EQ(12.0f, p->GetFontSize());
        EXPECT_STREQ(L"FF0000", p->GetColourF());
        EXPECT_STREQ(L"(", p->GetBeforeO());
        EXPECT_STREQ(L"[", p->GetBeforeG());
        EXPECT_STREQ(L";", p->GetBetween());
        // The stored bold, italics and underline are 0, 1 and 2. Before version 46 zero means
        // inherit and anything else here means on, so 2 is on. From 46 on they mean off, on and
        // invert.
        if (v < 46)
        {
            EXPECT_EQ(STYLE_INHERIT, p->GetBold()) << v;
            EXPECT_EQ(STYLE_ON, p->GetItalics()) << v;
            EXPECT_EQ(STYLE_ON, p->GetUnderline()) << v;
        }
        else
        {
            EXPECT_EQ(STYLE_OFF, p->GetBold());
            EXPECT_EQ(STYLE_ON, p->GetItalics());
            EXPECT_EQ(STYLE_INVERT, p->GetUnderline());
        }
        // No small-caps fields before version 39.
        EXPECT_EQ(v < 39 ? STYLE_INHERIT : STYLE_ON, p->GetSmallCaps()) << v;
    }
}

TEST(KelvoniDTDTest, Version32StyleGetsTheOldGroupSeparators)
{
    tcBytes b = tOldSchema(32, {{NODE_ENTRY, 4, 0, {}, {}}});
    // Version 32 has three strings and a byte between the element ID and the formatting, which
    // version 36 no longer has. They must be skipped for the font to be found.
    b.I32(1).I32(STYLE_ELEMENT).I32(4).Str(L"x").Str(L"y").Str(L"z").B(1);
    tLegacyFormatting(b, 32, L"Arial", {0, 0, 0, 0, 0, 0, 0}, L"", L"");
    b.I32(0);
    tcEmptyDoc back;
    ASSERT_EQ(0, tLoad(b.a, &back.doc, nullptr, 32));
    tcStyle* p = back.doc.GetStyleSet(0)->GetStyle(0);
    EXPECT_STREQ(L"", p->GetBeforeG());
    EXPECT_STREQ(L"", p->GetAfterG());
    // Version 32 stores no group separators, so this comma and space comes from the loader.
    EXPECT_STREQ(L", ", p->GetBetween());
    EXPECT_STREQ(L"<", p->GetBeforeI());
}

TEST(KelvoniDTDTest, Version48ExtrasSetTheLuaModifierAndEndAtAnEmptyKey)
{
    tcBytes b = tOldSchema(48, {{NODE_ENTRY, 4, 0, {}, {}}});
    b.I32(1).Str(L"S").I32(1).I32(STYLE_ELEMENT).I32(4);
    // The unknown key comes first, so its value must be read and ignored for LuaModifier to be
    // reached.
    tLegacyFormatting(b, 48, L"Arial", {0, 0, 0, 0, 0, 0, 0}, L"", L"",
                      {{L"Other", L"ignored"}, {L"LuaModifier", L"return 1"}});
    // The order count. It is read correctly only if the extras ended at the empty key.
    b.I32(0);
    tcEmptyDoc back;
    ASSERT_EQ(0, tLoad(b.a, &back.doc, nullptr, 48));
    tcStyle* p = back.doc.GetStyleSet(0)->GetStyle(0);
    EXPECT_STREQ(L"return 1", p->GetLuaModifier());
    EXPECT_TRUE(p->GetParagraph());
    EXPECT_EQ(ALIGN_CENTER, p->GetAlignment());
    EXPECT_EQ(BORDER_SOLID, p->BorderR.GetBorderStyle());
    EXPECT_EQ(2.0f, p->BorderR.GetWidth());
    EXPECT_STREQ(L"00FF00", p->BorderR.GetColour());
}

TEST(KelvoniDTDTest, OldReferenceStylesGetSpaceSeparatorsUnlessTheFileKeepsThem)
{
    for (bool bKeep : {false, true})
    {
        tcBytes b = tOldSchema(47, {{NODE_REFERENCES, 6, 0, {}, {}}});
        b.I32(1).Str(L"S").I32(1).I32(STYLE_ELEMENT).I32(6);
        // Both separators are stored empty, so any space found after loading was put there by the
        // loader.
        tLegacyFormatting(b, 47, L"Arial", {0, 0, 0, 0, 0, 0, 0}, L"", L"");
        b.I32(0);
        tcEmptyDoc back;
        g_bDTDKeepRefSeparators = bKeep;
        int n = tLoad(b.a, &back.doc, nullptr, 47);
        // Reset before the assertion, because a failing ASSERT leaves the test at once and would
        // leave the global set for the tests that follow.
        g_bDTDKeepRefSeparators = false;
        ASSERT_EQ(0, n);
        tcStyle* p = back.doc.GetStyleSet(0)->GetStyle(0);
        EXPECT_STREQ(bKeep ? L"" : L" ", p->GetBeforeG());
        EXPECT_STREQ(bKeep ? L"" : L" ", p->GetBetween());
    }
}

TEST(KelvoniDTDTest, OldFlagsComeFromTheElementTypeID)
{
    // The stored flags are 99 everywhere, a value no version 41 result may show. Up to there the
    // flags follow from the ID: 15 for 1 and 2, 3 for 4, 2 for 6 and 0 for 9.
    std::vector<tsOldElement> a = {{NODE_DICTIONARY, 1, 99, {}, {2}}, {NODE_SECTION, 2, 99, {}, {4}},
                                   {NODE_ENTRY, 4, 99, {}, {6}},     {NODE_REFERENCES, 6, 99, {}, {}},
                                   {NODE_NODE, 9, 99, {}, {}}};
    for (int v : {41, 42})
    {
        tcBytes b = tOldSchema(v, a);
        b.I32(0);
        tcEmptyDoc back;
        ASSERT_EQ(0, tLoad(b.a, &back.doc, nullptr, v));
        tcDTD* p = back.DTD();
        if (v == 41)
        {
            EXPECT_EQ(15u, p->GetElementByID(1)->GetFlags());
            EXPECT_EQ(15u, p->GetElementByID(2)->GetFlags());
            EXPECT_EQ(1, p->GetElementByID(2)->GetChildFlags(0));
            EXPECT_EQ(3u, p->GetElementByID(4)->GetFlags());
            // The relation was stored with flags 1, as was the one from 2 to 4, but this one is
            // cleared in version 41. Version 42 keeps both the relation flags and the 99 as
            // stored.
            EXPECT_EQ(0, p->GetElementByID(4)->GetChildFlags(0));
            EXPECT_EQ(2u, p->GetElementByID(6)->GetFlags());
            EXPECT_EQ(0u, p->GetElementByID(9)->GetFlags());
        }
        else
        {
            for (unsigned id : {1u, 2u, 4u, 6u, 9u})
                EXPECT_EQ(99u, p->GetElementByID(id)->GetFlags());
            EXPECT_EQ(1, p->GetElementByID(4)->GetChildFlags(0));
        }
    }
}

TEST(KelvoniDTDTest, OldAttributeFlagsAreAdjustedByVersion)
{
    // Attributes 20 and 21 get the same three bits, so a difference between them after loading
    // comes from their IDs.
    const int nAll = int(ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NEVERNULL_DEPRECATED);
    std::vector<tsOldElement> a = {
        {NODE_ENTRY, 4, 0, {{1, 0}, {6, 0}, {8, 0}, {20, nAll}, {21, nAll}}, {}},
        {NODE_SUBENTRY, 7, 0, {{1, 0}}, {}},
    };
    struct tsCase
    {
        int v;
        // Expected flags by attribute ID. In version 30, IDs 1, 6 and 8 gain bits although 0 was
        // stored. Up to 47 attribute 20 keeps just the no-compare bit and 21 loses all; from 48 on
        // both keep two bits. The deprecated bit never survives.
        unsigned n1, n8, n20, n21, nSub1;
    } aCases[] = {
        {30, ATTRFLAG_READONLY, ATTRFLAG_READONLY | ATTRFLAG_NOOUTPUT, ATTRFLAG_NOCOMPARE, 0, ATTRFLAG_READONLY},
        {47, 0, 0, ATTRFLAG_NOCOMPARE, 0, 0},
        {48, 0, 0, ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE, ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE, 0},
    };
    for (const tsCase& c : aCases)
    {
        tcBytes b = tOldSchema(c.v, a);
        // From version 37 on a set count of 0 ends the section. Earlier versions have one unnamed
        // set in any case, so its style count and order count are both needed.
        if (c.v >= 37)
            b.I32(0);
        else
            b.I32(0).I32(0);
        tcEmptyDoc back;
        ASSERT_EQ(0, tLoad(b.a, &back.doc, nullptr, c.v)) << c.v;
        tcElement* pE = back.DTD()->GetElementByID(4);
        EXPECT_EQ(c.n1, pE->FindAttributeByID(1)->GetFlags()) << c.v;
        EXPECT_EQ(c.n1, pE->FindAttributeByID(6)->GetFlags()) << c.v;
        EXPECT_EQ(c.n8, pE->FindAttributeByID(8)->GetFlags()) << c.v;
        EXPECT_EQ(c.n20, pE->FindAttributeByID(20)->GetFlags()) << c.v;
        EXPECT_EQ(c.n21, pE->FindAttributeByID(21)->GetFlags()) << c.v;
        EXPECT_EQ(c.nSub1, back.DTD()->GetElementByID(7)->FindAttributeByID(1)->GetFlags()) << c.v;
    }
}

TEST(KelvoniDTDTest, Version50LabelsAreBroughtIntoItemOrderVersion51KeepsThem)
{
    for (int v : {50, 51})
    {
        tcBytes b;
        b.I32(10000).I32(5).I32(1);
        b.I32(1).I32(3).Str(L"L").I32(2).Str(L"b").I32(3).Str(L"c").I32(4).Str(L"d");
        // The labels are stored as 4, 3, 2 while the items are 2, 3, 4.
        b.I32(1).Str(L"fr").I32(4).Str(L"D").I32(3).Str(L"C").I32(2).Str(L"B");
        b.I32(0).I32(0).B(0).I32(0).I32(0).I32(0);
        tcEmptyDoc back;
        ASSERT_EQ(0, tLoad(b.a, &back.doc, nullptr, v)) << v;
        tcLabelSet* pLS = back.DTD()->FindListByID(1)->GetLabelSet(0);
        std::wstring sOrder;
        // Joins the labels by position. Looking them up by ID would give the same result for both
        // orders and prove nothing.
        for (unsigned i = 0; i < pLS->GetNumLabels(); ++i)
            sOrder += pLS->GetLabelByIndex(i);
        EXPECT_EQ(v == 50 ? L"BCD" : L"DCB", sOrder);
    }
}
} // namespace

namespace
{
TEST(KelvoniDTDTest, LabelSetOutOfStepWithItsListIsWrittenOneLabelPerItem)
{
    tcEmptyDoc src;
    tcAttrList* pList = new tcAttrList(L"L");
    pList->SetID(1);
    pList->AddListItem(2, L"two", true);
    pList->AddListItem(3, L"three", true);
    tcLabelSet* pLS = new tcLabelSet();
    pLS->SetName(L"fr");
    // The file has no label count and the reader takes one label per item, here two. Writing just
    // this one would make it read the following data as a label, so the writer fills the gap with
    // the item's own text, "two".
    pLS->AddLabel(3, L"trois"); // no label for item 2
    pList->AddLabelSetLoad(pLS);
    src.DTD()->AddAttrListLoad(pList);
    src.DTD()->AddEntity(L"e", L"v");
    tBytes a = tSave(&src.doc);

    tcEmptyDoc back;
    ASSERT_EQ(0, tLoad(a, &back.doc));
    tcLabelSet* pBack = back.DTD()->FindListByID(1)->GetLabelSet(0);
    ASSERT_EQ(2u, pBack->GetNumLabels());
    EXPECT_STREQ(L"two", pBack->GetLabelByID(2));
    EXPECT_STREQ(L"trois", pBack->GetLabelByID(3));
    // The entity comes after the lists in the file, so finding it intact shows that the label
    // records had the expected length.
    ASSERT_EQ(1u, back.DTD()->GetNumEntities());
    EXPECT_STREQ(L"v", back.DTD()->GetEntity(0)->GetValue());
}
} // namespace

namespace
{
TEST(KelvoniDTDTest, ClearTextFlagReadsStringsAsWindows1252Bytes)
{
    tcBytes b;
    b.I32(10000).I32(1).I32(0);
    // The name has the count 4 and then one byte per character instead of two. Byte 0xE9 is the
    // accented e in Windows-1252. The numbers around it stay four bytes wide whatever the flag
    // says.
    b.I32(1).I32(NODE_ENTRY).I32(4).I32(0).I32(4).B('c').B('a').B('f').B(0xE9).I32(0);
    b.I32(0).I32(0).B(0).I32(0).I32(0).I32(0);
    tcEmptyDoc back;
    wxMemoryInputStream in(b.a.data(), b.a.size());
    // Called directly because tLoad fixes the text flag to true.
    ASSERT_EQ(0, Load_DTDAndStyles(&in, &back.doc, 51, false, nullptr));
    EXPECT_STREQ(L"caf\x00E9", back.DTD()->GetElementByID(4)->GetName());
}
} // namespace
