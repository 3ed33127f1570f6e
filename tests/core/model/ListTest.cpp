// Attribute value lists with their items and label sets.
#include "foundation/vkAssert.h"
#include "model/vkAttrList.h"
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
using qnode::tsCall;

// Makes each label's text from its ID, so ID 9 gets the text "L9". The set comes from new, and the
// tests never delete it: they hand it to a list through AddLabelSet or AddLabelSetLoad and from
// then on use the pointer just for comparing and reading.
tcLabelSet* tNewSet(const wchar_t* sName, std::initializer_list<unsigned int> aIDs)
{
    tcLabelSet* s = new tcLabelSet;
    s->SetName(sName);
    for (unsigned int u : aIDs)
        s->AddLabel(u, (L"L" + std::to_wstring(u)).c_str());
    return s;
}

// Reads the IDs by position, so comparing the result with an expected vector checks content, count
// and order in one step.
std::vector<unsigned int> tItemIDs(const tcAttrList& l)
{
    std::vector<unsigned int> a;
    for (unsigned int i = 0; i < l.GetNumItems(); ++i)
        a.push_back(l.GetItemID(i));
    return a;
}

// Counterpart of tItemIDs for a label set. Comparing both shows whether the labels still stand in
// the order of the list's items.
std::vector<unsigned int> tLabelIDs(const tcLabelSet& s)
{
    std::vector<unsigned int> a;
    for (unsigned int i = 0; i < s.GetNumLabels(); ++i)
        a.push_back(s.GetLabelIDFromIndex(i));
    return a;
}
}

// --- items ----------------------------------------------------------------------

TEST(AttrList, NewListHasItsNameAndNothingElse)
{
    tcAttrList l(L"Gender");
    EXPECT_STREQ(l.GetName(), L"Gender");
    EXPECT_EQ(l.GetID(), 0u);
    EXPECT_EQ(l.GetNumItems(), 0u);
    EXPECT_EQ(l.GetNumLabelSets(), 0u);
    tcAttrList unnamed(nullptr);
    EXPECT_STREQ(unnamed.GetName(), L"");
}

// Positions and IDs differ on purpose: positions 0, 1 and 2 hold the IDs 4, 9 and 11, so a look-up
// that mixes up the two gives a wrong answer.
TEST(AttrList, ItemLookUps)
{
    tcAttrList l(L"L");
    l.AddListItem(4, L"masc", true);
    l.AddListItem(9, L"fem", true);
    l.AddListItem(11, nullptr, true);
    EXPECT_STREQ(l.GetItemText(1), L"fem");
    EXPECT_EQ(l.GetItemText(3), nullptr);
    // Position 2 exists but was added with a null text, and null comes back, just as for position
    // 3 past the end. GetItemID can tell such cases apart, as it gives 0 past the end.
    EXPECT_EQ(l.GetItemText(2), nullptr);
    EXPECT_EQ(l.GetItemID(0), 4u);
    EXPECT_EQ(l.GetItemID(3), 0u);
    EXPECT_STREQ(l.GetTextFromID(9), L"fem");
    EXPECT_EQ(l.GetTextFromID(5), nullptr);
    EXPECT_EQ(l.GetIndexFromID(9), 1);
    // A missing ID gives -1 as its index because 0 is a valid position, whereas a text that isn't
    // found gives the ID 0.
    EXPECT_EQ(l.GetIndexFromID(5), -1);
    EXPECT_EQ(l.FindByText(L"fem"), 9u);
    // The text search respects case, so "Fem" does not find "fem".
    EXPECT_EQ(l.FindByText(L"Fem"), 0u);
    // An empty and a null search text both find item 11, the one added without a text.
    EXPECT_EQ(l.FindByText(L""), 11u);
    EXPECT_EQ(l.FindByText(nullptr), 11u);
}

TEST(AttrList, EveryChangeFiresItsEventAndLoadingFiresNone)
{
    tcAttrList l(L"L");
    tcSchemaEventLog log;
    l.AddListItem(1, L"a", true);
    // Loading is silent in two ways: AddListItem takes true as its last argument, and label sets
    // go in through AddLabelSetLoad instead of AddLabelSet.
    l.AddLabelSetLoad(tNewSet(L"de", {1}));
    EXPECT_TRUE(log.m_aCalls.empty());

    l.AddListItem(2, L"b", false);
    l.InsertListItem(0, 3, L"c");
    l.RenameList(L"M");
    // RenameListItem takes a position. After item 3 was inserted at the front, position 1 holds
    // the item with ID 1, which is why the event below carries ID 1.
    l.RenameListItem(1, L"A");
    tcLabelSet* fr = tNewSet(L"fr", {});
    l.AddLabelSet(fr);
    // Appending an item, inserting one and renaming the list all report the same Evt_ListChanged,
    // so a handler can't tell from the event's name which of them happened.
    const std::vector<std::wstring> aExpected = {L"Evt_ListChanged", L"Evt_ListChanged", L"Evt_ListChanged",
                                                 L"Evt_ListItemRenamed", L"Evt_LabelSetAdded"};
    ASSERT_EQ(log.m_aCalls.size(), aExpected.size());
    for (size_t i = 0; i < aExpected.size(); ++i)
        EXPECT_EQ(log.m_aCalls[i].sWhat, aExpected[i]) << i;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(log.m_aCalls[i].p1, &l) << i;
    EXPECT_EQ(log.m_aCalls[0].p2, &l);
    // The meaning of p2 depends on the event: the list itself for the appended item, the item's ID
    // for a rename, the set's pointer for an added label set.
    EXPECT_EQ(log.m_aCalls[3].p2, ID(1));
    EXPECT_EQ(log.m_aCalls[4].p2, fr);
    // Order traced: the list starts as {1}, appending 2 gives {1, 2}, and inserting 3 at position
    // 0 gives {3, 1, 2}.
    EXPECT_EQ(tItemIDs(l), (std::vector<unsigned int>{3, 1, 2}));
    EXPECT_STREQ(l.GetName(), L"M");
    EXPECT_STREQ(l.GetTextFromID(1), L"A");
}

TEST(AttrList, RemoveItemTakesItsLabelsWithOneEventPerSetThatHadOne)
{
    tcAttrList l(L"L");
    l.AddListItem(9, L"nine", true);
    l.AddListItem(10, L"ten", true);
    tcLabelSet* with = tNewSet(L"de", {9, 10});
    // This set has no label for item 9, so removing that item must neither change it nor fire an
    // event for it.
    tcLabelSet* without = tNewSet(L"fr", {10});
    l.AddLabelSetLoad(with);
    l.AddLabelSetLoad(without);
    tcSchemaEventLog log;
    l.RemoveListItem(0);
    // Two events for two sets: one label removal, from the set that had label 9, and one item
    // removal. The label goes first, so a handler of Evt_ListItemRemoved finds the labels already
    // gone.
    ASSERT_EQ(log.m_aCalls.size(), 2u);
    EXPECT_EQ(log.m_aCalls[0].sWhat, L"Evt_LabelRemoved");
    EXPECT_EQ(log.m_aCalls[0].p1, with);
    EXPECT_EQ(log.m_aCalls[0].p2, ID(9));
    EXPECT_EQ(log.m_aCalls[1].sWhat, L"Evt_ListItemRemoved");
    EXPECT_EQ(log.m_aCalls[1].p1, &l);
    EXPECT_EQ(log.m_aCalls[1].p2, ID(9));
    EXPECT_EQ(tItemIDs(l), (std::vector<unsigned int>{10}));
    EXPECT_EQ(tLabelIDs(*with), (std::vector<unsigned int>{10}));
    EXPECT_EQ(tLabelIDs(*without), (std::vector<unsigned int>{10}));
}

TEST(AttrList, SwopItemsKeepsLabelsInStepWhereTheSetHasBothPositions)
{
    tcAttrList l(L"L");
    for (int n : {1, 2, 3})
        l.AddListItem(n, L"x", true);
    tcLabelSet* full = tNewSet(L"full", {1, 2, 3});
    // Has no position 2, so a swop of positions 0 and 2 can't be carried out in it.
    tcLabelSet* shorter = tNewSet(L"short", {1, 2});
    l.AddLabelSetLoad(full);
    l.AddLabelSetLoad(shorter);
    {
        tcSchemaEventLog log;
        // The last argument false asks for the event. One event covers the whole swop; the label
        // set that changes along with the list adds none of its own.
        l.SwopListItems(0, 2, false);
        ASSERT_EQ(log.m_aCalls.size(), 1u);
        EXPECT_EQ(log.m_aCalls[0].sWhat, L"Evt_ListChanged");
    }
    EXPECT_EQ(tItemIDs(l), (std::vector<unsigned int>{3, 2, 1}));
    EXPECT_EQ(tLabelIDs(*full), (std::vector<unsigned int>{3, 2, 1}));
    // The shorter set stays as it was, {1, 2}, although the list now reads {3, 2, 1}. Labels are
    // still found by ID, but positions in this set no longer match those of the list.
    EXPECT_EQ(tLabelIDs(*shorter), (std::vector<unsigned int>{1, 2}));

    tcSchemaEventLog quiet;
    // With true as the last argument the items move without an event. The start is {3, 2, 1} from
    // the first swop, so positions 0 and 1 give {2, 3, 1}.
    l.SwopListItems(0, 1, true);
    EXPECT_TRUE(quiet.m_aCalls.empty());
    EXPECT_EQ(tItemIDs(l), (std::vector<unsigned int>{2, 3, 1}));
}

TEST(AttrList, BadPositionsAreReportedAndChangeNothing)
{
    // One list serves all the cases below. That works because no case may change it; a case that
    // did would also upset those after it.
    tcAttrList l(L"L");
    l.AddListItem(1, L"a", true);
    l.AddListItem(2, L"b", true);
    const struct
    {
        const char* sName;
        std::function<void()> fn;
        const char* sCondition;
    } aCases[] = {
        {"swop equal", [&] { l.SwopListItems(1, 1, false); }, "[Soft]n1!=n2"},
        {"swop n1 negative", [&] { l.SwopListItems(-1, 1, false); }, "[Soft]n1>=0 && n1<=GetNumItems()-1"},
        {"swop n2 too large", [&] { l.SwopListItems(0, 2, false); }, "[Soft]n2>=0 && n2<=GetNumItems()-1"},
        {"rename", [&] { l.RenameListItem(2, L"x"); }, "[Soft]uIndex<m_aItems.size()"},
        {"remove", [&] { l.RemoveListItem(5); }, "[Soft]uIndex<m_aItems.size()"},
    };
    // Both logs are made anew in each round, so they hold what this one call caused.
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        tcSchemaEventLog events;
        tcConditionLog conditions;
        c.fn();
        // Comparing the whole vector demands exactly one report per call. The text must match the
        // checked condition character by character, so rewording a condition in the list's code
        // means changing this table too.
        EXPECT_EQ(conditions.m_aConditions, std::vector<std::string>{c.sCondition});
        EXPECT_TRUE(events.m_aCalls.empty());
        EXPECT_EQ(tItemIDs(l), (std::vector<unsigned int>{1, 2}));
        EXPECT_STREQ(l.GetItemText(0), L"a");
    }
}

TEST(AttrList, DeleteLabelSetAnnouncesWhileTheSetCanStillBeRead)
{
    tcAttrList l(L"L");
    tcLabelSet* s = tNewSet(L"de", {1});
    l.AddLabelSetLoad(s);
    tcSchemaEventLog log;
    // With one set in the list, -1 and 1 lie just outside the valid range on either side. Both are
    // ignored without an event.
    l.DeleteLabelSet(-1);
    l.DeleteLabelSet(1);
    EXPECT_TRUE(log.m_aCalls.empty());

    std::wstring sSeen;
    // Reads the name through the pointer while the event is being handled. If the set were freed
    // before the event fired, this would read freed memory, so the announcement has to come first.
    log.m_fnOnCall = [&](tcEvent*, void* p2) { sSeen = static_cast<tcLabelSet*>(p2)->GetName(); };
    l.DeleteLabelSet(0);
    ASSERT_EQ(log.m_aCalls.size(), 1u);
    EXPECT_EQ(log.m_aCalls[0].sWhat, L"Evt_LabelSetRemoved");
    EXPECT_EQ(log.m_aCalls[0].p1, &l);
    // The name was copied into sSeen during the event, because the set must not be read once
    // DeleteLabelSet has returned.
    EXPECT_EQ(sSeen, L"de");
    EXPECT_EQ(l.GetNumLabelSets(), 0u);
    EXPECT_EQ(l.GetLabelSet(0), nullptr);
}

TEST(AttrList, DestroyLeavesNoIDNameItemsOrLabelSets)
{
    tcAttrList l(L"L");
    l.SetID(5);
    l.AddListItem(1, L"a", true);
    l.AddLabelSetLoad(tNewSet(L"de", {1}));
    tcSchemaEventLog log;
    l.Destroy();
    EXPECT_TRUE(log.m_aCalls.empty());
    EXPECT_EQ(l.GetID(), 0u);
    // After Destroy the name is a null pointer, unlike that of a list constructed with a null
    // name, which reads as an empty string. Code that prints the name must allow for both.
    EXPECT_EQ(l.GetName(), nullptr);
    EXPECT_EQ(l.GetNumItems(), 0u);
    EXPECT_EQ(l.GetNumLabelSets(), 0u);
}

// --- label sets ----------------------------------------------------------------

TEST(LabelSet, NamesAndLookUps)
{
    tcLabelSet s;
    // A new set has a null name until SetName is called, and SetName turns null into an empty
    // string.
    EXPECT_EQ(s.GetName(), nullptr);
    s.SetName(nullptr);
    EXPECT_STREQ(s.GetName(), L"");
    s.AddLabel(4, L"four");
    s.AddLabel(7, L"seven");
    EXPECT_EQ(s.GetIndexFromID(7), 1);
    EXPECT_EQ(s.GetIndexFromID(8), -1);
    EXPECT_STREQ(s.GetLabelByID(4), L"four");
    EXPECT_EQ(s.GetLabelByID(8), nullptr);
    EXPECT_STREQ(s.GetLabelByIndex(1), L"seven");
    EXPECT_EQ(s.GetLabelByIndex(2), nullptr);
}

TEST(LabelSet, ChangesFireTheirEventsAndUnknownIDsDoNothing)
{
    tcLabelSet s;
    s.AddLabel(1, L"one");
    tcSchemaEventLog log;
    s.RenameLabel(5, L"x");
    s.RemoveLabel(5);
    // SetName changes the name silently; RenameLabelSet is the variant that fires an event.
    s.SetName(L"quiet");
    EXPECT_TRUE(log.m_aCalls.empty());

    s.RenameLabelSet(L"de");
    s.InsertLabel(0, 2, L"two");
    // RenameLabel and RemoveLabel take IDs, not positions: after the insertion label 1 stands at
    // position 1 and label 2 at position 0, yet 1 and 2 are passed.
    s.RenameLabel(1, L"eins");
    s.RemoveLabel(2);
    ASSERT_EQ(log.m_aCalls.size(), 4u);
    EXPECT_EQ(log.m_aCalls[0].sWhat, L"Evt_LabelSetChanged");
    // Inserting a label reports Evt_ListChanged, here with the set rather than a list as p1. A
    // handler of that event must not assume that p1 is a tcAttrList.
    EXPECT_EQ(log.m_aCalls[1].sWhat, L"Evt_ListChanged");
    EXPECT_EQ(log.m_aCalls[2].sWhat, L"Evt_LabelRenamed");
    EXPECT_EQ(log.m_aCalls[2].p2, ID(1));
    EXPECT_EQ(log.m_aCalls[3].sWhat, L"Evt_LabelRemoved");
    EXPECT_EQ(log.m_aCalls[3].p2, ID(2));
    for (const tsCall& c : log.m_aCalls)
        EXPECT_EQ(c.p1, &s);
    EXPECT_STREQ(s.GetName(), L"de");
    EXPECT_STREQ(s.GetLabelByID(1), L"eins");
}

TEST(LabelSet, SwopIgnoresPositionsOutOfRangeAndReportsEqualOnes)
{
    tcLabelSet s;
    for (unsigned int u : {1u, 2u, 3u})
        s.AddLabel(u, L"x");
    tcConditionLog conditions;
    // Positions out of range are passed over without a report, unlike in SwopListItems, which
    // reports them. This lets a list swop items whose labels a shorter set doesn't have.
    s.SwopLabels(0, 5);
    s.SwopLabels(-1, 0);
    EXPECT_TRUE(conditions.m_aConditions.empty());
    s.SwopLabels(1, 1);
    EXPECT_EQ(conditions.m_aConditions, std::vector<std::string>{"[Soft]n1!=n2"});
    EXPECT_EQ(tLabelIDs(s), (std::vector<unsigned int>{1, 2, 3}));
    s.SwopLabels(0, 2);
    EXPECT_EQ(tLabelIDs(s), (std::vector<unsigned int>{3, 2, 1}));
}

TEST(LabelSet, DestroyAndDestructorLogTheName)
{
    ::testing::internal::CaptureStdout();
    {
        tcLabelSet s;
        s.SetName(L"Deutsch");
        s.AddLabel(1, L"x");
        s.Destroy();
        EXPECT_EQ(s.GetName(), nullptr);
        EXPECT_EQ(s.GetNumLabels(), 0u);
        // Named again after Destroy so that the destructor's line can be told from the first:
        // "Deutsch" comes from the explicit call, "again" from the end of the scope.
        s.SetName(L"again");
    }
    // Must come after the inner block, since the second line is printed when the set is destroyed
    // there.
    const std::string sOut = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(sOut.find("tcLabelSet::Destroy(): Deutsch"), std::string::npos) << sOut;
    EXPECT_NE(sOut.find("tcLabelSet::Destroy(): again"), std::string::npos) << sOut;
}
