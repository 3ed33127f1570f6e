/*
 * Checks the operations that change a dictionary's schema while entries already exist: adding,
 * inserting, converting and deleting attributes, creating and deleting element types, and
 * renumbering homonyms. Tests that need a document build it with tcEditDoc, change its schema and
 * then compare places that must stay in step: the type definition, the value slots of stored
 * nodes, and the orders and style sets. The point at which an entry is added matters, since an
 * entry older than the change shows that stored nodes were brought up to date. One test also
 * watches an event while the deletion is still running.
 */
#include "model/vkAttrList.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkOrder.h"
#include "model/vkSchemaEdit.h"
#include "model/vkStyle.h"

#include "../../support/DocTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

using namespace qdoc;

namespace
{
// A one-section dictionary with a style set and entries a0, a1, ...
struct tcEditDoc : tcTestDoc
{
    tcLanguage* s = nullptr;
    tcElement* pEntry = nullptr;

    // The section has to be created before s is read, since GetLanguage(0) fetches the one just
    // made. With a style set in place, tests can look at GetStyleSet(0) to see what creating an
    // attribute or element adds there.
    tcEditDoc()
    {
        doc.AddStyleSet(new tcStyles(L"Default styles"));
        pRoot->CreateMonolingual(L"D", L"L", 0, L"", L"");
        s = pRoot->GetLanguage(0);
        pEntry = doc.GetDTD()->GetElementByID(4);
    }
    tcEntry* Add(const wchar_t* sLemma)
    {
        tcEntry* e = Entry(sLemma);
        s->InsertEntry(e);
        return e;
    }
    std::wstring Texts(tcNode* n, tcAttribute* a) { return n->GetAttributeDeprecatedAsString(a, nullptr); }
};
} // namespace

TEST(SchemaEditTest, NewAttributeGetsSlotInExistingNodesAndVisibleOrderItem)
{
    tcEditDoc t;
    // The entry exists before the attribute does, so the default text read from it below shows
    // that the call also gave stored nodes a slot.
    tcEntry* e = t.Add(L"x");
    tcAttribute* a = AddElementAttribute(&t.doc, t.pEntry, L"Colour", ATTR_CDATA, ATTRDEF_VALUE, L"blue", 500, 0,
                                         false, true);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(static_cast<int>(t.pEntry->GetNumAttributes()) - 1, a->GetAttributeIndex());
    EXPECT_STREQ(L"blue", e->GetAttributeS(a));
    tcElementOrderItems* pList = t.doc.GetOrderByIndex(0)->GetOrderElement(t.pEntry);
    // The order list is searched by attribute ID, not by position in the type. A missing item
    // gives -1, so the assertion guards the GetOrderItem call after it.
    int n = pList->FindIndexAttribute(500);
    ASSERT_GE(n, 0);
    EXPECT_TRUE(pList->GetOrderItem(n)->IsVisible());
}

TEST(SchemaEditTest, ListAttributeIsAttachedToListNamedAfterIt)
{
    tcEditDoc t;
    // Read before the call, because creating the list uses this ID up.
    unsigned uNext = t.doc.GetDTD()->GetNextListID();
    tcAttribute* a = AddElementAttribute(&t.doc, t.pEntry, L"POS", ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, 501, 0,
                                         true, false);
    ASSERT_NE(nullptr, a->GetList());
    EXPECT_STREQ(L"POS", a->GetList()->GetName());
    EXPECT_EQ(uNext, a->GetList()->GetID());
    EXPECT_EQ(a->GetList(), tEnsureListExists(t.doc.GetDTD(), L"POS"));
}

TEST(SchemaEditTest, TextIntoMultiListCollectsSortedDistinctItems)
{
    tcEditDoc t;
    tcAttribute* a = AddElementAttribute(&t.doc, t.pEntry, L"Colour", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 500, 0,
                                         false, true);
    tcEntry* e1 = t.Add(L"a");
    tcEntry* e2 = t.Add(L"b");
    tcEntry* e3 = t.Add(L"c");
    e1->SetAttributeS(a, L"red, green");
    // Text is split at commas. The two pieces after green hold nothing and must not become items,
    // so this value ends as a single item ID.
    e2->SetAttributeS(a, L"green,,");
    (void)e3;
    // e1 brings red and green, e2 brings green again and e3 nothing, so the list gets two items,
    // sorted as green, red. Sorting applies to the list alone: the value of e1 keeps the order of
    // its text, red and then green.
    EXPECT_TRUE(tChangeAttributeType(&t.doc, t.pEntry, a, ATTR_LISTN, wxString()));
    tcAttrList* pList = a->GetList();
    ASSERT_NE(nullptr, pList);
    EXPECT_STREQ(L"Colour", pList->GetName());
    ASSERT_EQ(2u, pList->GetNumItems());
    EXPECT_STREQ(L"green", pList->GetItemText(0));
    EXPECT_STREQ(L"red", pList->GetItemText(1));
    EXPECT_EQ(ATTR_LISTN, a->GetType());
    EXPECT_EQ(ATTRDEF_IMPLIED, a->GetDefaultType());
    const std::vector<unsigned>* p1 = e1->GetAttributeListN(a);
    ASSERT_EQ(2u, p1->size());
    EXPECT_EQ(pList->FindByText(L"red"), (*p1)[0]);
    EXPECT_EQ(pList->FindByText(L"green"), (*p1)[1]);
    EXPECT_EQ(1u, e2->GetAttributeListN(a)->size());
    EXPECT_TRUE(e3->GetAttributeListN(a)->empty());
}

TEST(SchemaEditTest, ConversionIntoNamedListAddsOnlyMissingItems)
{
    tcEditDoc t;
    tcAttrList* pList = tEnsureListExists(t.doc.GetDTD(), L"Colours");
    // This ID is noted before the conversion. It shows below that green was reused: a second green
    // would make three items once red is added.
    unsigned uGreen = Helper_AddListItem(t.doc.GetDTD(), pList, L"green");
    tcAttribute* a = AddElementAttribute(&t.doc, t.pEntry, L"Colour", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 500, 0,
                                         false, true);
    tcEntry* e1 = t.Add(L"a");
    e1->SetAttributeS(a, L"green");
    tcEntry* e2 = t.Add(L"b");
    e2->SetAttributeS(a, L"red");
    tChangeAttributeType(&t.doc, t.pEntry, a, ATTR_LIST, wxString(L"Colours"));
    EXPECT_EQ(pList, a->GetList());
    EXPECT_EQ(2u, pList->GetNumItems());
    EXPECT_EQ(uGreen, e1->GetAttributeListID(a));
    EXPECT_EQ(pList->FindByText(L"red"), e2->GetAttributeListID(a));
}

TEST(SchemaEditTest, ConversionMatrixKeepsWhatTheTargetTypeCanHold)
{
    tcEditDoc t;
    tcAttribute* a = AddElementAttribute(&t.doc, t.pEntry, L"V", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 500, 0,
                                         false, true);
    tcEntry* e1 = t.Add(L"a");
    tcEntry* e2 = t.Add(L"b");
    // The leading digits survive the change to integer, so 42x becomes 42 and the missing text of
    // e2 becomes 0. On the way back that 0 turns into empty text, not into the digit.
    e1->SetAttributeS(a, L"42x");
    // text -> integer -> text
    tChangeAttributeType(&t.doc, t.pEntry, a, ATTR_NDATA, wxString());
    EXPECT_EQ(42, e1->GetAttributeI(a));
    EXPECT_EQ(0, e2->GetAttributeI(a));
    tChangeAttributeType(&t.doc, t.pEntry, a, ATTR_CDATA, wxString());
    EXPECT_STREQ(L"42", e1->GetAttributeS(a));
    EXPECT_STREQ(L"", e2->GetAttributeS(a));
    // text -> multi-list -> ordered -> single -> multi -> text
    e2->SetAttributeS(a, L"b, a");
    tChangeAttributeType(&t.doc, t.pEntry, a, ATTR_LISTN, wxString());
    tcAttrList* pList = a->GetList();
    // The ordered type sorts the value itself: e2 held b, a and now holds a, b. The later change
    // to a single list keeps the first of them, a, and b is lost.
    tChangeAttributeType(&t.doc, t.pEntry, a, ATTR_LISTNS, wxString());
    EXPECT_EQ(ATTR_LISTNS, a->GetType());
    const std::vector<unsigned>* p2 = e2->GetAttributeListN(a);
    ASSERT_EQ(2u, p2->size());
    EXPECT_EQ(pList->FindByText(L"a"), (*p2)[0]);
    tChangeAttributeType(&t.doc, t.pEntry, a, ATTR_LIST, wxString());
    EXPECT_EQ(pList->FindByText(L"a"), e2->GetAttributeListID(a));
    // ID 0 stands for no item. The change to a multi-list must turn it into an empty vector, not
    // into one element that holds 0.
    e1->SetAttributeListID(a, 0);
    tChangeAttributeType(&t.doc, t.pEntry, a, ATTR_LISTN, wxString());
    EXPECT_TRUE(e1->GetAttributeListN(a)->empty());
    EXPECT_EQ(1u, e2->GetAttributeListN(a)->size());
    e2->AddAttributeListID(a, pList->FindByText(L"b"));
    // Item IDs are written out as their texts, joined by a comma and a space. The attribute lets
    // go of its list, but the list itself stays in the DTD and can still be found by name.
    tChangeAttributeType(&t.doc, t.pEntry, a, ATTR_CDATA, wxString());
    EXPECT_EQ(nullptr, a->GetList());
    EXPECT_STREQ(L"a, b", e2->GetAttributeS(a));
    EXPECT_NE(nullptr, t.doc.GetDTD()->FindListByName(L"V"));
    // text -> script clears texts
    tChangeAttributeType(&t.doc, t.pEntry, a, ATTR_LUASCRIPT, wxString());
    EXPECT_EQ(ATTR_LUASCRIPT, a->GetType());
    EXPECT_STREQ(L"", e2->GetAttributeS(a));
    EXPECT_TRUE(e2->HasChanged());
}

TEST(SchemaEditTest, MultiListToIntegerLeavesZero)
{
    tcEditDoc t;
    tcAttribute* a = AddElementAttribute(&t.doc, t.pEntry, L"V", ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, 500, 0, true,
                                         true);
    tcEntry* e = t.Add(L"a");
    // An item ID means nothing as a number, so the conversion must give 0 instead of carrying the
    // ID over.
    e->AddAttributeListID(a, Helper_AddListItem(t.doc.GetDTD(), a->GetList(), L"x"));
    tChangeAttributeType(&t.doc, t.pEntry, a, ATTR_NDATA, wxString());
    EXPECT_EQ(0, e->GetAttributeI(a));
}

TEST(SchemaEditTest, CreateAttributeReturnsExistingWithoutNewStyle)
{
    tcEditDoc t;
    tcStyles* pSet = t.doc.GetStyleSet(0);
    // A last argument of 0 leaves the choice of ID to the call, which picks one from 10000 up. The
    // deletion test passes 600 and finds the attribute under that ID.
    tcAttribute* a = tCreateAttribute(&t.doc, t.pEntry, L"New", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0);
    ASSERT_NE(nullptr, a);
    EXPECT_GE(a->GetID(), 10000u);
    // Counted after the first call, which has already added the attribute's style. The second call
    // must return the same attribute and leave this count alone.
    unsigned nStyles = pSet->GetNumStyles();
    ASSERT_NE(nullptr, pSet->FindAttributeStyle(t.pEntry, a));
    EXPECT_STREQ(L" ", pSet->FindAttributeStyle(t.pEntry, a)->GetBeforeI());
    EXPECT_EQ(a, tCreateAttribute(&t.doc, t.pEntry, L"New", ATTRDEF_IMPLIED, ATTR_CDATA, false, 0));
    EXPECT_EQ(nStyles, pSet->GetNumStyles());
}

TEST(SchemaEditTest, EnsureElementExistsAddsRelationOnce)
{
    tcEditDoc t;
    tcElement* p = tEnsureElementExists(&t.doc, L"Note", t.pEntry, false, CHILD_ZEROORMORE);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(p, tEnsureElementExists(&t.doc, L"Note", t.pEntry, false, CHILD_ZEROORMORE));
    int nRelations = 0;
    for (unsigned i = 0; i < t.pEntry->GetNumChildren(); i++)
        nRelations += t.pEntry->GetChildElement(i) == p;
    EXPECT_EQ(1, nRelations);
    tcElementOrderItems* pList = t.doc.GetCurrentOrder()->GetOrderElement(t.pEntry);
    int nItems = 0;
    // The type is tested before the cast, since an order list also holds attribute and text items,
    // which are not tcOrderElement objects.
    for (unsigned i = 0; i < pList->GetNumOrderItems(); i++)
        nItems += pList->GetOrderItem(i)->GetType() == ORDER_ELEMENT &&
                  static_cast<tcOrderElement*>(pList->GetOrderItem(i))->GetElement() == p;
    EXPECT_EQ(1, nItems);
    EXPECT_STREQ(L",", t.doc.GetStyleSet(0)->FindElementStyle(p)->GetBetween());
}

namespace
{
struct tcDeletedSeen
{
    // Copied while the event runs. Once DeleteElementHelper has returned, the type is gone from
    // the DTD, so a kept pointer could not be relied on.
    std::wstring sName;
    static void On(tcEvent*, void* pContext, void*, void* p2)
    {
        static_cast<tcDeletedSeen*>(pContext)->sName = static_cast<tcElement*>(p2)->GetName();
    }
};
} // namespace

TEST(SchemaEditTest, DeleteElementAnnouncesWhileTypeStillExistsAndRemovesNestedNodes)
{
    tcEditDoc t;
    tcElement* pSense = t.doc.GetDTD()->GetElementByID(5);
    // Sense may now contain Sense, and the entry gets one inside the other. Deletion has to cope
    // with a node that goes away together with its parent of the same type.
    pSense->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
    tcEntry* e = t.Add(L"a");
    tcNode* pOuter = t.doc.AllocateElementByID(5, true, false);
    e->AddChildLast(pOuter);
    pOuter->AddChildLast(t.doc.AllocateElementByID(5, true, false));
    tcDeletedSeen seen;
    Evt_ElementDeleted.AddHandler(&seen, &tcDeletedSeen::On);
    DeleteElementHelper(&t.doc, 5);
    // The handler was registered with the address of a local object, so it must come off before
    // seen goes out of scope.
    Evt_ElementDeleted.RemoveHandler(&seen);
    EXPECT_EQ(L"Sense", seen.sName);
    EXPECT_EQ(nullptr, t.doc.GetDTD()->GetElementByID(5));
    EXPECT_EQ(0u, e->GetNumChildren());
    EXPECT_TRUE(e->HasChanged());
}

TEST(SchemaEditTest, DeleteAttributeDropsSlotsOrderItemsAndStyles)
{
    tcEditDoc t;
    tcAttribute* a = tCreateAttribute(&t.doc, t.pEntry, L"Gone", ATTRDEF_IMPLIED, ATTR_CDATA, false, 600);
    tcEntry* e = t.Add(L"a");
    unsigned nSlots = e->GetNumAttributes();
    tDeleteAttribute(&t.doc, L"Entry", L"Gone");
    EXPECT_EQ(nullptr, t.pEntry->FindAttributeByID(600));
    EXPECT_EQ(nSlots - 1, e->GetNumAttributes());
    EXPECT_EQ(-1, t.doc.GetOrderByIndex(0)->GetOrderElement(t.pEntry)->FindIndexAttribute(600));
    (void)a;
    // The loop accepts no attribute style at all, so it also relies on the set holding none
    // besides the one made for Gone.
    for (unsigned i = 0; i < t.doc.GetStyleSet(0)->GetNumStyles(); i++)
        EXPECT_NE(STYLE_ATTRIBUTE, t.doc.GetStyleSet(0)->GetStyle(i)->GetType());
}

TEST(SchemaEditTest, HomonymNumbersFollowRunsOfEqualLemmaSigns)
{
    tcEditDoc t;
    std::vector<tcEntry*> a;
    for (const wchar_t* s : {L"a", L"a", L"b", L"c", L"c", L"c"})
        a.push_back(t.Add(s));
    // A stale number on an entry without a homonym. The runs are a a, b and c c c: a run of one is
    // reset to 0 and longer runs count from 1, which gives 1 2 0 1 2 3.
    a[2]->SetHomNum(5);
    tFixLangHomonymNumbers(t.s, true);
    std::vector<int> got;
    for (int i = 0; i < t.s->GetNumEntries(); i++)
        got.push_back(t.s->GetEntry(i)->GetHomNum());
    EXPECT_EQ((std::vector<int>{1, 2, 0, 1, 2, 3}), got);
}

TEST(SchemaEditTest, InsertIfNotPresentKeepsSortedDistinct)
{
    std::vector<wxString> a;
    EXPECT_TRUE(tInsertIfNotPresent(a, L"b"));
    EXPECT_TRUE(tInsertIfNotPresent(a, L"a"));
    EXPECT_FALSE(tInsertIfNotPresent(a, L"b"));
    ASSERT_EQ(2u, a.size());
    EXPECT_EQ(wxString(L"a"), a[0]);
}

TEST(SchemaEditTest, CrossRefTypeIsCreatedOnceWithLabels)
{
    tcEditDoc t;
    tcDTD* pDTD = t.doc.GetDTD();
    pDTD->AddRefLabelSet(new tcRefLabelSet);
    tcRefType* p = tCreateCrossRefType(&t.doc, L"See");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(p, tCreateCrossRefType(&t.doc, L"See"));
    EXPECT_STREQ(L"See", pDTD->GetRefLabelSet(0)->GetLabelS(p->GetID()));
}

TEST(SchemaEditTest, InsertedAttributeTakesItsPositionInDefinitionsAndNodes)
{
    tcEditDoc t;
    tcEntry* e = t.Add(L"x");
    tcAttribute* pLemma = t.pEntry->FindAttributeByID(1);
    // Position 0 pushes the lemma to index 1, and stored nodes must move their values in the same
    // step. An entry left in its old layout would no longer return x as its lemma.
    tcAttribute* a = InsertElementAttribute(&t.doc, 0, t.pEntry, L"First", ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, 700,
                                            0);
    EXPECT_EQ(0, a->GetAttributeIndex());
    EXPECT_EQ(1, pLemma->GetAttributeIndex());
    EXPECT_STREQ(L"x", e->GetLemmaSign());
    ASSERT_NE(nullptr, a->GetList());
    EXPECT_STREQ(L"First", a->GetList()->GetName());
    EXPECT_TRUE(e->GetAttributeListN(a)->empty());
}

TEST(SchemaEditTest, SetListItemAddsMissingItemOnceAndKeepsMultiValuesDistinct)
{
    tcEditDoc t;
    tcEntry* e = t.Add(L"x");
    tcAttribute* a = AddElementListAttribute(&t.doc, t.pEntry, L"Tags", L"Tags", ATTR_LISTN, ATTRDEF_IMPLIED,
                                             nullptr, 701, 0);
    // The first call adds the item to the list and its ID to the entry. The second finds both and
    // still answers true, so true does not mean that something changed.
    EXPECT_TRUE(Helper_SetListItem(e, L"new", L"Tags"));
    EXPECT_TRUE(Helper_SetListItem(e, L"new", L"Tags"));
    EXPECT_EQ(1u, a->GetList()->GetNumItems());
    EXPECT_EQ(1u, e->GetAttributeListN(a)->size());
    // False covers both an attribute that is no list and a name the type does not have.
    EXPECT_FALSE(Helper_SetListItem(e, L"new", L"LemmaSign"));
    EXPECT_FALSE(Helper_SetListItem(e, L"new", L"Missing"));
    EXPECT_EQ(0u, Helper_AddListItemIfNotAlreadyInList(t.doc.GetDTD(), a->GetList(), L"new"));
}

TEST(SchemaEditTest, TextContentIsAllowedWithOneTextItemPerOrder)
{
    tcEditDoc t;
    tcElement* pTE = t.doc.GetDTD()->GetElementByID(8);
    tEnsureElementAllowsPCDATA(&t.doc, pTE);
    tEnsureElementAllowsPCDATA(&t.doc, pTE);
    EXPECT_TRUE(pTE->AllowsPCDATA());
    tcElementOrderItems* pList = t.doc.GetOrderByIndex(0)->GetOrderElement(pTE);
    int nText = 0;
    for (unsigned i = 0; i < pList->GetNumOrderItems(); i++)
        nText += pList->GetOrderItem(i)->GetType() == ORDER_PCDATA;
    EXPECT_EQ(1, nText);
}

TEST(SchemaEditTest, AnnouncementsSetChangeFlags)
{
    tcEditDoc t;
    tcEventRecorder rec({&Evt_DTDStructureHasChanged, &Evt_StylesChanged});
    tDTDStructureHasChanged(&t.doc, true, nullptr);
    EXPECT_TRUE(t.doc.m_bDTDChanged);
    EXPECT_TRUE(t.doc.IsDirty());
    ASSERT_EQ(1, rec.Count(Evt_DTDStructureHasChanged.GetName()));
    // Flag and event are separate: this call marks the styles as changed but sends no event, and
    // tStyleChanged without a style sends none either.
    tStyleSetsChanged(&t.doc, false, false);
    EXPECT_TRUE(t.doc.m_bStylesChanged);
    EXPECT_EQ(0, rec.Count(Evt_StylesChanged.GetName()));
    tStyleChanged(&t.doc, nullptr, true);
    EXPECT_EQ(0, rec.Count(Evt_StylesChanged.GetName()));
}

TEST(SchemaEditTest, SectionAttributeReachesEverySectionAndLeavesTheEntriesAlone)
{
    tcEditDoc t;
    tcEntry* e = t.Add(L"x");
    tcLanguage* pSecond = t.pRoot->AddLanguage(L"M", 0);
    ASSERT_NE(nullptr, pSecond);
    // The premise of the test: both sections share one element type, so one new attribute has to
    // reach both.
    ASSERT_EQ(t.s->GetElement(), pSecond->GetElement());
    const unsigned nEntryAttributes = t.pEntry->GetNumAttributes();
    tcElement* pSectionType = t.s->GetElement();
    tcAttribute* a = tCreateAttribute(&t.doc, pSectionType, L"SearchScript", ATTRDEF_IMPLIED, ATTR_CDATA, false, 9000);
    ASSERT_NE(nullptr, a);
    for (tcLanguage* pSection : {t.s, pSecond})
    {
        EXPECT_STREQ(L"", pSection->GetAttributeS(a));
        // Written by ID and read through the attribute pointer, so both ways must lead to the same
        // slot. The second section still reads empty after the first was written, so the value is
        // not shared.
        pSection->SetAttributeSByID(9000, L"return 1");
        EXPECT_STREQ(L"return 1", pSection->GetAttributeS(a));
    }
    EXPECT_EQ(nEntryAttributes, t.pEntry->GetNumAttributes());
    EXPECT_STREQ(L"x", e->GetAttributeSByID(tcEntry::ATTRID_LEMMASIGN));
}

TEST(SchemaEditTest, ConversionNamedWithAnotherElementTypeConvertsTheAttributesOwnNodes)
{
    tcEditDoc t;
    tcAttribute* a = AddElementAttribute(&t.doc, t.pEntry, L"V", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 500, 0,
                                         false, true);
    tcElement* pSenseType = t.doc.GetDTD()->GetElementByID(5);
    ASSERT_NE(pSenseType, nullptr);
    tcAttribute* pGloss = AddElementAttribute(&t.doc, pSenseType, L"Gloss", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr,
                                              501, 0, false, true);
    tcEntry* e1 = t.Add(L"a");
    e1->SetAttributeS(a, L"42");
    tcNode* pSense = t.doc.AllocateElement(pSenseType, true, false);
    e1->AddChildLast(pSense);
    pSense->SetAttributeS(pGloss, L"fruit");
    // A script names the sense type with the entry's attribute.
    tChangeAttributeType(&t.doc, pSenseType, a, ATTR_NDATA, wxString());
    // The call named Sense, but the attribute belongs to Entry, and the attribute's owner decides
    // which nodes are converted. The text 42 on the entry becomes a number and the sense keeps
    // fruit.
    EXPECT_EQ(ATTR_NDATA, a->GetType());
    EXPECT_EQ(42, e1->GetAttributeI(a));
    EXPECT_STREQ(L"fruit", pSense->GetAttributeS(pGloss));
}
