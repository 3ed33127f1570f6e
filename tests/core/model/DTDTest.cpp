// The schema object: ID counters, cached look-ups, adding with and without
// events, deletion, reordering with checked positions, entities and
// cross-reference types with their label sets.
#include "foundation/vkAssert.h"
#include "model/vkDTD.h"
#include "model/vkEvent.h"

#include "../../support/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
using qnode::ID;
using qnode::tcConditionLog;
using qnode::tcSchemaEventLog;

// Unlike an add, this leaves the element outside the schema even though it is constructed with it.
// The caller must add it or delete it.
tcElement* tNewElement(tcDTD& dtd, const wchar_t* sName, unsigned int uID)
{
    tcElement* p = new tcElement(&dtd);
    p->SetName(sName);
    p->SetID(uID);
    return p;
}

// Each number in aItems becomes the ID of one list item. List and item IDs are set directly, so
// the schema's counters play no part until a test asks for them.
tcAttrList* tNewList(unsigned int uID, std::initializer_list<unsigned int> aItems)
{
    tcAttrList* p = new tcAttrList(L"L");
    p->SetID(uID);
    for (unsigned int u : aItems)
        p->AddListItem(static_cast<int>(u), L"item", true);
    return p;
}
}

// --- ID counters -------------------------------------------------------------

TEST(DTDCounters, NewSchemaHandsOutTypeAndListIDsFromTheirOwnCounters)
{
    tcDTD dtd;
    EXPECT_EQ(dtd.AssignTypeID(), 10000u);
    EXPECT_EQ(dtd.AssignTypeID(), 10001u);
    // Two type IDs have been drawn by now, yet the first list ID is still 1, so the counters do
    // not influence each other.
    EXPECT_EQ(dtd.AssignListID(), 1u);
    EXPECT_EQ(dtd.AssignListID(), 2u);
    // Reading the next value does not consume it. After two draws from each counter the next ones
    // are 10002 and 3.
    EXPECT_EQ(dtd.GetNextTypeID(), 10002u);
    EXPECT_EQ(dtd.GetNextListID(), 3u);
}

// A takes 10000 and is deleted, but the next type gets 10001, so an ID is not reused within the
// life of a schema. Only Destroy takes both counters back to their starting values, and the same
// object can be used again afterwards.
TEST(DTDCounters, CountersSurviveAddAndDeleteAndRestartAfterDestroy)
{
    tcDTD dtd;
    tcElement* a = tNewElement(dtd, L"A", dtd.AssignTypeID());
    dtd.AddElement(a);
    dtd.DeleteElement(a);
    // Deleting never gives an ID back.
    EXPECT_EQ(dtd.AssignTypeID(), 10001u);
    tcAttrList* l = tNewList(dtd.AssignListID(), {});
    dtd.AddAttrList(l);
    dtd.DeleteList(l);
    EXPECT_EQ(dtd.AssignListID(), 2u);

    dtd.Destroy();
    EXPECT_EQ(dtd.AssignTypeID(), 10000u);
    EXPECT_EQ(dtd.AssignListID(), 1u);
}

TEST(DTDCounters, ReaderRestoresCountersAndLoadingLeavesThemAlone)
{
    tcDTD dtd;
    dtd.SetNextTypeID(12345);
    dtd.SetNextListID(77);
    // The loaded IDs 20000, 500 and 600 lie above the restored counters on purpose. Loading must
    // not raise them, so the next draws are still 12345 and 77.
    dtd.AddElementLoad(tNewElement(dtd, L"A", 20000));
    dtd.AddAttrListLoad(tNewList(500, {600}));
    EXPECT_EQ(dtd.AssignTypeID(), 12345u);
    EXPECT_EQ(dtd.AssignListID(), 77u);
}

// Lists and their items share one number range, so the calculation has to look at both. The
// highest of 3, 12, 5 and 7 is 12, which gives 13. A counter that already stands at 20 is kept,
// and a schema without lists stays at 1.
TEST(DTDCounters, CalculateNextListIDRaisesAboveListsAndItemsButNeverLowers)
{
    tcDTD dtd;
    dtd.AddAttrListLoad(tNewList(3, {12, 5}));
    dtd.AddAttrListLoad(tNewList(7, {}));
    dtd.CalculateNextListID();
    EXPECT_EQ(dtd.GetNextListID(), 13u);

    dtd.SetNextListID(20);
    dtd.CalculateNextListID();
    EXPECT_EQ(dtd.GetNextListID(), 20u);

    tcDTD empty;
    empty.CalculateNextListID();
    EXPECT_EQ(empty.GetNextListID(), 1u);
}

// --- look-ups ----------------------------------------------------------------

TEST(DTDLookup, ByNameIsExactAndCaseSensitiveAndMissesAreNotRemembered)
{
    tcDTD dtd;
    tcElement* sense = tNewElement(dtd, L"Sense", 10000);
    dtd.AddElement(sense);
    EXPECT_EQ(dtd.FindElementByName(L"Sense"), sense);
    EXPECT_EQ(dtd.FindElementByName(std::wstring(L"Sense")), sense);
    EXPECT_EQ(dtd.FindElementByName(L"sense"), nullptr);
    EXPECT_EQ(dtd.FindElementByName(L"Sens"), nullptr);

    // The name is asked for before its type exists. If the miss were cached, the look-up after
    // loading would still return null.
    EXPECT_EQ(dtd.FindElementByName(L"Later"), nullptr);
    tcElement* later = tNewElement(dtd, L"Later", 10001);
    dtd.AddElementLoad(later);
    EXPECT_EQ(dtd.FindElementByName(L"Later"), later);
    EXPECT_EQ(dtd.GetElementByID(10001), later);
    EXPECT_EQ(dtd.GetElementByID(4), nullptr);
}

// Name and ID are both looked up before the twin is loaded, so the later calls run against a
// filled cache. The type that was there first must keep winning on both keys.
TEST(DTDLookup, CachedHitSurvivesALoadedTypeOfTheSameNameOrID)
{
    tcDTD dtd;
    tcElement* first = tNewElement(dtd, L"Lemma", 4);
    dtd.AddElementLoad(first);
    EXPECT_EQ(dtd.FindElementByName(L"Lemma"), first);
    EXPECT_EQ(dtd.GetElementByID(4), first);
    dtd.AddElementLoad(tNewElement(dtd, L"Lemma", 4));
    EXPECT_EQ(dtd.FindElementByName(L"Lemma"), first);
    EXPECT_EQ(dtd.GetElementByID(4), first);
}

TEST(DTDLookup, RenamedTypeIsFoundUnderItsNewNameOnlyAndUnnamedUnderEmpty)
{
    tcDTD dtd;
    tcElement* a = tNewElement(dtd, L"Old", 10000);
    dtd.AddElement(a);
    // This look-up fills the cache under the old name, so the test would catch an entry that
    // outlives the rename. SetName is called on the element alone, with no call to the schema.
    ASSERT_EQ(dtd.FindElementByName(L"Old"), a);
    a->SetName(L"New");
    EXPECT_EQ(dtd.FindElementByName(L"Old"), nullptr);
    EXPECT_EQ(dtd.FindElementByName(L"New"), a);

    // A later type that takes over the old name is found, not the renamed one.
    tcElement* b = tNewElement(dtd, L"Old", 10001);
    dtd.AddElementLoad(b);
    EXPECT_EQ(dtd.FindElementByName(L"Old"), b);

    // A type that was never given a name is found with the empty string.
    tcElement* unnamed = new tcElement(&dtd);
    dtd.AddElementLoad(unnamed);
    EXPECT_EQ(dtd.FindElementByName(L""), unnamed);
}

// Same idea as for renaming, with the ID as the key. Once a has moved to 10005, 10000 is free and
// passes to b, so an old cached entry for 10000 would return the wrong type and not merely a
// missing one.
TEST(DTDLookup, ReIdentifiedTypeIsFoundUnderItsNewIDOnly)
{
    tcDTD dtd;
    tcElement* a = tNewElement(dtd, L"A", 10000);
    tcElement* b = tNewElement(dtd, L"B", 10001);
    dtd.AddElement(a);
    dtd.AddElement(b);
    ASSERT_EQ(dtd.GetElementByID(10000), a);
    a->SetID(10005);
    EXPECT_EQ(dtd.GetElementByID(10000), nullptr);
    EXPECT_EQ(dtd.GetElementByID(10005), a);
    // The old ID handed to another type finds that one.
    b->SetID(10000);
    EXPECT_EQ(dtd.GetElementByID(10000), b);
    EXPECT_EQ(dtd.GetElementByID(10001), nullptr);
}

TEST(DTDLookup, DeletedAndDestroyedTypesAreNoLongerFound)
{
    tcDTD dtd;
    tcElement* a = tNewElement(dtd, L"A", 10000);
    dtd.AddElement(a);
    // Both caches are filled before the deletion. Otherwise the null results below would not show
    // that cached entries are dropped, and a leftover entry would hand out a pointer to a removed
    // type.
    ASSERT_EQ(dtd.FindElementByName(L"A"), a);
    ASSERT_EQ(dtd.GetElementByID(10000), a);
    dtd.DeleteElement(a);
    EXPECT_EQ(dtd.FindElementByName(L"A"), nullptr);
    EXPECT_EQ(dtd.GetElementByID(10000), nullptr);

    dtd.AddElement(tNewElement(dtd, L"B", 10001));
    // The cache is filled again so that Destroy is tested with a live entry as well.
    ASSERT_NE(dtd.FindElementByName(L"B"), nullptr);
    dtd.Destroy();
    EXPECT_EQ(dtd.FindElementByName(L"B"), nullptr);
    EXPECT_EQ(dtd.GetNumElements(), 0u);
}

TEST(DTDLookup, PositionalAccessOutOfRangeGivesNull)
{
    tcDTD dtd;
    dtd.AddElementLoad(tNewElement(dtd, L"A", 1));
    dtd.AddAttrListLoad(tNewList(1, {}));
    EXPECT_NE(dtd.GetElement(0), nullptr);
    // With one element only position 0 is valid. Both one past the end and a negative position
    // give null, so callers can probe a position without checking the count first.
    EXPECT_EQ(dtd.GetElement(1), nullptr);
    EXPECT_EQ(dtd.GetElement(-1), nullptr);
    EXPECT_EQ(dtd.GetAttrList(1), nullptr);
    EXPECT_EQ(dtd.GetAttrList(-1), nullptr);
}

// --- events of the plain and the loading operations ---------------------------

TEST(DTDEvents, PlainOperationsFireTheirEventsAndLoadingOnesNone)
{
    tcDTD dtd;
    // The log exists before the loading calls and must still be empty after them. Creating and
    // naming E is covered too, as it also happens while the log is listening.
    tcSchemaEventLog log;
    tcElement* e = tNewElement(dtd, L"E", 10000);
    dtd.AddElementLoad(tNewElement(dtd, L"Loaded", 10001));
    dtd.AddAttrListLoad(tNewList(1, {}));
    dtd.AddCrossRefType(new tcRefType(1, L"See"));
    dtd.AddRefLabelSet(new tcRefLabelSet);
    dtd.AddEntity(L"amp", L"&");
    EXPECT_TRUE(log.m_aCalls.empty());

    dtd.AddElement(e);
    tcAttrList* l = tNewList(2, {});
    dtd.AddAttrList(l);
    // The events arrive in the order of the calls. Each carries the schema first and the added
    // object second.
    ASSERT_EQ(log.m_aCalls.size(), 2u);
    EXPECT_EQ(log.m_aCalls[0].sWhat, L"Evt_ElementAdded");
    EXPECT_EQ(log.m_aCalls[0].p1, &dtd);
    EXPECT_EQ(log.m_aCalls[0].p2, e);
    EXPECT_EQ(log.m_aCalls[1].sWhat, L"Evt_ListAdded");
    EXPECT_EQ(log.m_aCalls[1].p1, &dtd);
    EXPECT_EQ(log.m_aCalls[1].p2, l);
}

TEST(DTDEvents, SilentOperationsStaySilent)
{
    tcDTD dtd;
    tcElement* a = tNewElement(dtd, L"A", 10000);
    tcElement* b = tNewElement(dtd, L"B", 10001);
    dtd.AddElementLoad(a);
    dtd.AddElementLoad(b);
    dtd.AddAttrListLoad(tNewList(1, {}));
    dtd.AddAttrListLoad(tNewList(2, {}));
    // The log starts only after the setup, and everything after it must be silent. DeleteElement
    // is silent, unlike DeleteList, which announces itself twice. Destroy is silent too, although
    // a type and two lists are still in the schema.
    tcSchemaEventLog log;
    dtd.SwopElements(0, 1);
    dtd.SwopLists(0, 1);
    dtd.AddEntity(L"x", L"1");
    dtd.DeleteEntity(0);
    dtd.AddNewRefType(L"See");
    dtd.DeleteElement(a);
    dtd.Destroy();
    EXPECT_TRUE(log.m_aCalls.empty());
}

TEST(DTDEvents, DeleteListAnnouncesBeforeAndAfterWithTheID)
{
    tcDTD dtd;
    tcAttrList* l = tNewList(7, {8});
    dtd.AddAttrListLoad(l);
    tcSchemaEventLog log;

    // A list on the stack that the schema does not hold. DeleteList must ignore it, since
    // announcing or freeing it would be wrong. Null is ignored in the same way.
    tcAttrList stranger(L"stranger");
    dtd.DeleteList(&stranger);
    dtd.DeleteList(nullptr);
    EXPECT_TRUE(log.m_aCalls.empty());

    dtd.DeleteList(l);
    ASSERT_EQ(log.m_aCalls.size(), 2u);
    // The first event carries the list itself, while it still exists for listeners to read. The
    // second carries only the ID 7, because the list is gone by then.
    EXPECT_EQ(log.m_aCalls[0].sWhat, L"Evt_ListToBeRemoved");
    EXPECT_EQ(log.m_aCalls[0].p1, &dtd);
    EXPECT_EQ(log.m_aCalls[0].p2, l);
    EXPECT_EQ(log.m_aCalls[1].sWhat, L"Evt_ListRemoved");
    EXPECT_EQ(log.m_aCalls[1].p2, ID(7));
    EXPECT_EQ(dtd.GetNumLists(), 0u);
    EXPECT_EQ(dtd.FindListByID(7), nullptr);
}

TEST(DTDEvents, DeleteCrossRefTypeAnnouncesTheIDFirst)
{
    tcDTD dtd;
    dtd.AddNewRefType(L"See");
    dtd.AddNewRefType(L"Synonym");
    tcSchemaEventLog log;
    // An unknown ID does nothing and announces nothing.
    dtd.DeleteCrossRefType(99);
    EXPECT_TRUE(log.m_aCalls.empty());
    // The two types got the IDs 1 and 2 when they were added, so this deletes "Synonym". There is
    // one event, sent before the deletion and carrying the ID, with no second one afterwards as
    // for lists.
    dtd.DeleteCrossRefType(2);
    ASSERT_EQ(log.m_aCalls.size(), 1u);
    EXPECT_EQ(log.m_aCalls[0].sWhat, L"Evt_RefTypePreDelete");
    EXPECT_EQ(log.m_aCalls[0].p1, &dtd);
    EXPECT_EQ(log.m_aCalls[0].p2, ID(2));
}

TEST(DTDEvents, SuppressedSchemaGroupDropsTheEventsOfPlainOperations)
{
    tcDTD dtd;
    tcSchemaEventLog log;
    // Suppression takes no schema argument and so is not tied to this one. The call must be
    // matched by tDTDEventsAllow, or later tests would miss their events.
    tDTDEventsSuppress();
    dtd.AddElement(tNewElement(dtd, L"A", 10000));
    dtd.AddAttrList(tNewList(1, {}));
    tDTDEventsAllow();
    // Checked after events are allowed again, which shows that suppressed events are dropped and
    // not held back for later delivery.
    EXPECT_TRUE(log.m_aCalls.empty());
}

// --- deletion and reordering -------------------------------------------------

TEST(DTDDelete, DeletingATypeRemovesEveryRelationToIt)
{
    tcDTD dtd;
    tcElement* x = tNewElement(dtd, L"X", 10);
    tcElement* p = tNewElement(dtd, L"P", 11);
    tcElement* q = tNewElement(dtd, L"Q", 12);
    tcElement* r = tNewElement(dtd, L"R", 13);
    tcElement* c = tNewElement(dtd, L"C", 14);
    for (tcElement* e : {x, p, q, r, c})
        dtd.AddElementLoad(e);
    // P holds X, C and X again. Removing the first X shifts the others down, so the clean-up must
    // not skip the second one. In the end only C is left.
    p->AddChildElement(x, CHILD_ONE, 0);
    p->AddChildElement(c, CHILD_ONE, 0);
    p->AddChildElement(x, CHILD_ZEROORMORE, 0);
    q->AddChildElement(x, CHILD_ONE, 0);
    r->AddChildElement(x, CHILD_ONEORMORE, 0);
    // This relation runs the other way, from the deleted type to a child. It goes with X, but C
    // itself stays, which leaves four of the five types.
    x->AddChildElement(c, CHILD_ONE, 0);

    dtd.DeleteElement(x);
    EXPECT_EQ(dtd.GetNumElements(), 4u);
    EXPECT_EQ(p->GetNumChildren(), 1u);
    EXPECT_EQ(p->GetChildElement(0), c);
    EXPECT_EQ(q->GetNumChildren(), 0u);
    EXPECT_EQ(r->GetNumChildren(), 0u);
}

// Relations are dropped for a type that was never added to the schema, so the clean-up does not
// depend on finding it in the element list. P loses its child while the element count stays at 1.
TEST(DTDDelete, DeletingATypeOutsideTheSchemaStillDropsRelationsToItsID)
{
    tcDTD dtd;
    tcElement* p = tNewElement(dtd, L"P", 1);
    dtd.AddElementLoad(p);
    tcElement* outside = tNewElement(dtd, L"O", 2);
    p->AddChildElement(outside, CHILD_ONE, 0);
    dtd.DeleteElement(outside);
    EXPECT_EQ(p->GetNumChildren(), 0u);
    EXPECT_EQ(dtd.GetNumElements(), 1u);
    // The schema never owned this element and did not free it, so the test has to.
    delete outside;
}

// There are two of each kind, so the valid positions are 0 and 1, and 2 is the first one too
// large. Each case breaks one condition only, so that one report is expected for each.
TEST(DTDSwop, PositionsOutOfRangeAreReportedAndChangeNothing)
{
    tcDTD dtd;
    tcElement* a = tNewElement(dtd, L"A", 1);
    tcElement* b = tNewElement(dtd, L"B", 2);
    dtd.AddElementLoad(a);
    dtd.AddElementLoad(b);
    tcAttrList* l1 = tNewList(1, {});
    tcAttrList* l2 = tNewList(2, {});
    dtd.AddAttrListLoad(l1);
    dtd.AddAttrListLoad(l2);
    dtd.AddNewRefType(L"See");
    dtd.AddNewRefType(L"Syn");

    // One row holds a name for failure output, the call to make and the exact text of the
    // condition it should break.
    struct tsCase
    {
        const char* sName;
        std::function<void()> fn;
        const char* sCondition;
    };
    const std::vector<tsCase> aCases = {
        {"elements n1 negative", [&] { dtd.SwopElements(-1, 0); }, "[Soft]n1>=0 && n1<m_apElements.size()"},
        {"elements n2 too large", [&] { dtd.SwopElements(0, 2); }, "[Soft]n2>=0 && n2<m_apElements.size()"},
        {"lists n1 too large", [&] { dtd.SwopLists(2, 0); }, "[Soft]n1>=0 && n1<m_apLists.size()"},
        {"lists n2 negative", [&] { dtd.SwopLists(1, -1); }, "[Soft]n2>=0 && n2<m_apLists.size()"},
        {"ref types equal", [&] { dtd.SwopCrossRefTypes(1, 1); }, "[Soft]n1!=n2"},
        {"ref types n1 too large", [&] { dtd.SwopCrossRefTypes(2, 0); },
         "[Soft]n1>=0 && n1<=GetNumCrossRefTypes()-1"},
        {"ref types n2 negative", [&] { dtd.SwopCrossRefTypes(0, -1); },
         "[Soft]n2>=0 && n2<=GetNumCrossRefTypes()-1"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        // A fresh log for each case, so that reports from earlier cases are not counted.
        tcConditionLog conditions;
        c.fn();
        ASSERT_EQ(conditions.m_aConditions.size(), 1u);
        // The text is compared as a whole, including the "[Soft]" prefix. Rewording a condition in
        // the swop methods means changing the table above as well.
        EXPECT_EQ(conditions.m_aConditions[0], c.sCondition);
        EXPECT_EQ(conditions.m_aFiles[0], "vkDTD");
        // The order is checked after every case, because all cases share one schema and a swop
        // that slipped through would upset the later ones.
        EXPECT_EQ(dtd.GetElement(0), a);
        EXPECT_EQ(dtd.GetElement(1), b);
        EXPECT_EQ(dtd.GetAttrList(0), l1);
        EXPECT_EQ(dtd.GetAttrList(1), l2);
        EXPECT_EQ(dtd.GetCrossRefTypeByIndex(0)->GetID(), 1);
    }
}

TEST(DTDSwop, ValidPositionsExchangeElementsAndLists)
{
    tcDTD dtd;
    tcElement* a = tNewElement(dtd, L"A", 1);
    tcElement* b = tNewElement(dtd, L"B", 2);
    dtd.AddElementLoad(a);
    dtd.AddElementLoad(b);
    tcAttrList* l1 = tNewList(1, {});
    tcAttrList* l2 = tNewList(2, {});
    dtd.AddAttrListLoad(l1);
    dtd.AddAttrListLoad(l2);
    // The two calls give their positions in opposite order, and both exchange the same pair. Which
    // position comes first does not matter.
    dtd.SwopElements(0, 1);
    dtd.SwopLists(1, 0);
    EXPECT_EQ(dtd.GetElement(0), b);
    EXPECT_EQ(dtd.GetElement(1), a);
    EXPECT_EQ(dtd.GetAttrList(0), l2);
    EXPECT_EQ(dtd.GetListIndex(l1), 1);
    // Null is not in the list and gives -1, not a valid position.
    EXPECT_EQ(dtd.GetListIndex(nullptr), -1);
}

// --- lists by name and ID ------------------------------------------------------

TEST(DTDLists, FindByNameTreatsMissingNamesAsEmpty)
{
    tcDTD dtd;
    tcAttrList* named = new tcAttrList(L"Gender");
    tcAttrList* unnamed = new tcAttrList(L"x");
    // Destroy empties the list object but leaves it usable, which is how the test gets a list
    // without a name. The ID is set afterwards so that clearing cannot affect it.
    unnamed->Destroy(); // no name now
    unnamed->SetID(4);
    dtd.AddAttrListLoad(named);
    dtd.AddAttrListLoad(unnamed);
    EXPECT_EQ(dtd.FindListByName(L"Gender"), named);
    EXPECT_EQ(dtd.FindListByName(L"gender"), nullptr);
    EXPECT_EQ(dtd.FindListByName(L""), unnamed);
    // A null search name is treated as the empty string, so it matches the nameless list and not
    // "Gender", the first one added.
    EXPECT_EQ(dtd.FindListByName(nullptr), unnamed);
    EXPECT_EQ(dtd.FindListByID(4), unnamed);
    EXPECT_EQ(dtd.FindListByID(5), nullptr);
}

// --- entities ------------------------------------------------------------------

TEST(DTDEntities, SecondAddOfANameReplacesTheValue)
{
    tcDTD dtd;
    EXPECT_TRUE(dtd.AddEntity(L"amp", L"&"));
    // False means that the name was already there and not that the call failed: the value has
    // changed from "&" to "and" and there is still one entity.
    EXPECT_FALSE(dtd.AddEntity(L"amp", L"and"));
    ASSERT_EQ(dtd.GetNumEntities(), 1u);
    EXPECT_STREQ(dtd.GetEntity(0)->GetEntity(), L"amp");
    EXPECT_STREQ(dtd.GetEntity(0)->GetValue(), L"and");
    EXPECT_EQ(dtd.GetEntity(0)->GetDTD(), &dtd);
    // Names differ by case, so this is a second entity. After position 0 is deleted it moves down
    // to take that place.
    EXPECT_TRUE(dtd.AddEntity(L"Amp", L"x"));
    dtd.DeleteEntity(0);
    ASSERT_EQ(dtd.GetNumEntities(), 1u);
    EXPECT_STREQ(dtd.GetEntity(0)->GetEntity(), L"Amp");
}

TEST(DTDEntities, DelimitersAreAmpersandAndSemicolonAndSurviveDestroy)
{
    tcDTD dtd;
    EXPECT_EQ(dtd.GetEntityStartChar(), L'&');
    EXPECT_EQ(dtd.GetEntityEndChar(), L';');
    dtd.AddEntity(L"a", L"b");
    // Destroy removes the entities but not the two delimiter characters, so they need not be set
    // again before the schema is reused.
    dtd.Destroy();
    EXPECT_EQ(dtd.GetNumEntities(), 0u);
    EXPECT_EQ(dtd.GetEntityStartChar(), L'&');
    EXPECT_EQ(dtd.GetEntityEndChar(), L';');
}

// --- cross-reference types -----------------------------------------------------

TEST(DTDRefTypes, NewTypeTakesHighestIDPlusOneAndGetsLabelsInEverySet)
{
    tcDTD dtd;
    EXPECT_EQ(dtd.GetUnusedCrossRefTypeID(), 1);
    // A null name is refused, with 0 as the result and no type added. 0 can serve as this signal
    // because the IDs handed out start at 1.
    EXPECT_EQ(dtd.AddNewRefType(nullptr), 0);
    EXPECT_EQ(dtd.GetNumCrossRefTypes(), 0u);

    tcRefLabelSet* en = new tcRefLabelSet;
    tcRefLabelSet* de = new tcRefLabelSet;
    // The gap between 2 and 5 is deliberate. The next ID comes from the highest one in use, so it
    // is 6 and the free 3 is not filled.
    for (int n : {1, 2, 5})
    {
        dtd.AddCrossRefType(new tcRefType(n, L"t"));
        en->AddLabel(n, L"s", L"p");
        de->AddLabel(n, L"s", L"p");
    }
    dtd.AddRefLabelSet(en);
    dtd.AddRefLabelSet(de);

    EXPECT_EQ(dtd.AddNewRefType(L"Antonym"), 6);
    for (tcRefLabelSet* s : {en, de})
    {
        // Both labels start out as the name of the new type, in every set the schema holds at that
        // time.
        EXPECT_STREQ(s->GetLabelS(6), L"Antonym");
        EXPECT_STREQ(s->GetLabelP(6), L"Antonym");
        // The new label goes to the end: behind the three existing ones, at index 3.
        EXPECT_EQ(s->GetLabelTypeIDByIndex(3), 6);
    }
    EXPECT_STREQ(dtd.GetCrossRefTypeByID(6)->GetName(), L"Antonym");
    EXPECT_EQ(dtd.GetCrossRefTypeByName(L"Antonym")->GetID(), 6);

    // The highest ID is handed out again once its type is gone.
    dtd.DeleteCrossRefType(6);
    // Deleting the type also took its label out of the set, from four back to three. The highest
    // ID is now 5, so the next new type gets 6 again. This differs from element IDs, which come
    // from a counter and do not return.
    EXPECT_EQ(en->GetNumLabels(), 3u);
    EXPECT_EQ(dtd.GetCrossRefTypeByID(6), nullptr);
    EXPECT_EQ(dtd.AddNewRefType(L"Again"), 6);
}

TEST(DTDRefTypes, NegativeIDsCountAsZeroAndNullNamesAsEmpty)
{
    tcDTD dtd;
    dtd.AddCrossRefType(new tcRefType(-4, nullptr));
    // With -4 as the only ID the highest counts as 0, so the next one is 1 and not -3.
    EXPECT_EQ(dtd.GetUnusedCrossRefTypeID(), 1);
    // The type was created with a null name, which is stored as empty. It is found both with an
    // empty and with a null search name.
    EXPECT_EQ(dtd.GetCrossRefTypeByName(L"")->GetID(), -4);
    EXPECT_EQ(dtd.GetCrossRefTypeByName(nullptr)->GetID(), -4);
}

TEST(DTDRefTypes, SwopAlsoExchangesTheLabelsAtThosePositions)
{
    tcDTD dtd;
    tcRefLabelSet* set = new tcRefLabelSet;
    // The set is added before the types, so each AddNewRefType call gives it a label. Labels and
    // types therefore start in the same order: 1, 2, 3.
    dtd.AddRefLabelSet(set);
    dtd.AddNewRefType(L"A");
    dtd.AddNewRefType(L"B");
    dtd.AddNewRefType(L"C");
    dtd.SwopCrossRefTypes(0, 2);
    EXPECT_EQ(dtd.GetCrossRefTypeByIndex(0)->GetID(), 3);
    EXPECT_EQ(dtd.GetCrossRefTypeByIndex(2)->GetID(), 1);
    // The labels follow the types to 3, 2, 1, with the middle one untouched. A set left in its old
    // order would no longer line up with the types by position.
    EXPECT_EQ(set->GetLabelTypeIDByIndex(0), 3);
    EXPECT_EQ(set->GetLabelTypeIDByIndex(1), 2);
    EXPECT_EQ(set->GetLabelTypeIDByIndex(2), 1);
}

TEST(DTDRefTypes, DeletingATypeSkipsASetThatLacksItsLabel)
{
    tcDTD dtd;
    dtd.AddNewRefType(L"A");
    dtd.AddNewRefType(L"B");
    // The set is added after the types and is given a label for type 1 only, so it has nothing
    // stored for type 2.
    tcRefLabelSet* partial = new tcRefLabelSet;
    partial->AddLabel(1, L"a", L"as");
    dtd.AddRefLabelSet(partial);
    tcConditionLog conditions;
    dtd.DeleteCrossRefType(2);
    // The missing label must be skipped before any removal is tried, so no condition is reported.
    // Type 2 itself is still deleted, and the label for type 1 stays.
    EXPECT_TRUE(conditions.m_aConditions.empty());
    EXPECT_EQ(partial->GetNumLabels(), 1u);
    EXPECT_EQ(dtd.GetNumCrossRefTypes(), 1u);
}

TEST(DTDRefTypes, LabelSetsAreDeletedByPosition)
{
    tcDTD dtd;
    tcRefLabelSet* a = new tcRefLabelSet;
    tcRefLabelSet* b = new tcRefLabelSet;
    dtd.AddRefLabelSet(a);
    dtd.AddRefLabelSet(b);
    // Sets are addressed by position here, and the rest move down: b was at position 1 and is now
    // at 0. Positions held from before a deletion may therefore point to another set.
    dtd.DeleteRefLabelSet(0);
    ASSERT_EQ(dtd.GetNumRefLabelSets(), 1u);
    EXPECT_EQ(dtd.GetRefLabelSet(0), b);
}
