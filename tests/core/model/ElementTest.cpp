// Element types with their child relations and attribute definitions.
#include "foundation/vkAssert.h"
#include "model/vkDTD.h"
#include "model/vkEvent.h"

#include "../../support/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
using qnode::tcConditionLog;
using qnode::tcSchemaEventLog;

// A schema with element types A, B, C (IDs 1 to 3) and a parent P.
struct tsParentTypes
{
    // The schema has to stay the first member. Members are initialized in declaration order, and
    // the initializers of a, b, c and p call Add, which hands &dtd to each new element and then
    // loads that element into it.
    tcDTD dtd;
    tcElement* a = Add(L"A", 1);
    tcElement* b = Add(L"B", 2);
    tcElement* c = Add(L"C", 3);
    tcElement* p = Add(L"P", 4);

    // Name and ID are set before the element goes into the schema. The returned pointer is the
    // same one the schema received, so tests can compare it directly with the result of a lookup.
    tcElement* Add(const wchar_t* sName, unsigned int uID)
    {
        tcElement* e = new tcElement(&dtd);
        e->SetName(sName);
        e->SetID(uID);
        dtd.AddElementLoad(e);
        return e;
    }
    // Joins the names of P's children in position order. As the names have one letter, a result
    // such as L"ABCA" shows order, number and repeats in a single comparison.
    std::wstring Children() const
    {
        std::wstring s;
        for (unsigned int i = 0; i < p->GetNumChildren(); ++i)
            s += p->GetChildElement(static_cast<int>(i))->GetName();
        return s;
    }
};

// Passing pOwner does not put the definition into the owner's list. A test still has to call
// AddAttribute or InsertAttribute before the owner can find it.
tcAttribute* tNewAttribute(tcElement* pOwner, const wchar_t* sName, unsigned int uID)
{
    tcAttribute* a = new tcAttribute(pOwner);
    a->SetName(sName);
    a->SetID(uID);
    return a;
}

// Collects the index stored in each definition, in list order. A result of 0, 1, 2 therefore
// proves that stored index and position agree; a definition that was not renumbered would show up
// as a gap or a repeat.
std::vector<int> tIndexes(const tcElement* e)
{
    std::vector<int> a;
    for (unsigned int i = 0; i < e->GetNumAttributes(); ++i)
        a.push_back(e->GetAttribute(static_cast<int>(i))->GetAttributeIndex());
    return a;
}
}

// --- identity, class and flags -------------------------------------------------

TEST(ElementType, NewTypeIsEmptyAndBelongsToItsSchema)
{
    tcDTD dtd;
    tcElement e(&dtd);
    EXPECT_STREQ(e.GetName(), L"");
    EXPECT_EQ(e.GetID(), 0u);
    EXPECT_EQ(e.GetClass(), NODE_NODE);
    EXPECT_EQ(e.GetFlags(), 0u);
    EXPECT_FALSE(e.AllowsPCDATA());
    EXPECT_EQ(e.GetNumChildren(), 0u);
    EXPECT_EQ(e.GetNumAttributes(), 0u);
    EXPECT_FALSE(e.IsGroup());
    EXPECT_EQ(e.GetDTD(), &dtd);
    // A null name is accepted, and GetName still returns a string rather than a null pointer.
    e.SetName(nullptr);
    EXPECT_STREQ(e.GetName(), L"");
}

TEST(ElementType, RetiredNodeClassesAreStoredAsPlainNodes)
{
    const struct
    {
        // nIn goes into SetClass and nStored is what GetClass must return afterwards. The five
        // retired classes come back as 0. Other numbers pass through unchanged, even -2 and 99, so
        // SetClass applies no range check.
        int nIn, nStored;
    } aCases[] = {{NODE_SENSE, 0}, {NODE_TE, 0},        {NODE_EXAMPLE, 0}, {NODE_DEFINITION, 0}, {NODE_GASASE, 0},
                  {NODE_SUBENTRY, 7}, {NODE_ENTRY, 4}, {NODE_CDATA, 15},  {3, 3},  {11, 11}, {-2, -2}, {99, 99}};
    for (const auto& c : aCases)
    {
        tcElement e(nullptr);
        e.SetClass(c.nIn);
        EXPECT_EQ(e.GetClass(), c.nStored) << c.nIn;
    }
}

TEST(ElementType, FlagsAndTextDirection)
{
    tcElement e(nullptr);
    e.SetFlags(ELEMENTFLAG_NOCHILD | ELEMENTFLAG_NODELETE);
    e.EnableFlags(ELEMENTFLAG_LOCKATTRIBUTES);
    e.ClearFlags(ELEMENTFLAG_NOCHILD);
    // NOCHILD has been cleared again, so 10 is NODELETE together with LOCKATTRIBUTES. Allowing
    // PCDATA adds 16 and gives 26; disallowing it returns to 10 and leaves the other two flags
    // alone.
    EXPECT_EQ(e.GetFlags(), 10u);
    e.SetAllowPCDATA(true);
    EXPECT_TRUE(e.AllowsPCDATA());
    EXPECT_EQ(e.GetFlags(), 26u);
    e.SetAllowPCDATA(false);
    EXPECT_EQ(e.GetFlags(), 10u);

    const struct
    {
        // 32 alone gives direction -1 and 64 alone gives 1, while both together (96) give 0, the
        // same as no direction flag. The element has no attributes here, so IsRTL depends on the
        // flags and is true for 32 only.
        unsigned int uFlags;
        int nDirection;
        bool bRTLWithoutAttributes;
    } aCases[] = {{0, 0, false}, {32, -1, true}, {64, 1, false}, {96, 0, false}};
    for (const auto& c : aCases)
    {
        e.SetFlags(c.uFlags);
        EXPECT_EQ(e.GetDirection(), c.nDirection) << c.uFlags;
        EXPECT_EQ(e.IsRTL(), c.bRTLWithoutAttributes) << c.uFlags;
    }
}

TEST(ElementType, IsRTLWhenEveryAttributeIsRightToLeft)
{
    tcElement e(nullptr);
    // The element itself is marked left to right, so the true result at the end must come from the
    // attributes. One attribute without ATTRFLAG_RTL is enough to make IsRTL false.
    e.SetFlags(ELEMENTFLAG_DIRECTION_LTR);
    tcAttribute* a1 = tNewAttribute(&e, L"a", 1);
    tcAttribute* a2 = tNewAttribute(&e, L"b", 2);
    e.AddAttribute(a1);
    e.AddAttribute(a2);
    a1->EnableFlags(ATTRFLAG_RTL);
    EXPECT_FALSE(e.IsRTL());
    a2->EnableFlags(ATTRFLAG_RTL);
    EXPECT_TRUE(e.IsRTL());
}

// --- child relations -----------------------------------------------------------

TEST(ElementChildren, AddingLogsOneLineAndIgnoresNullChildren)
{
    tsParentTypes t;
    ::testing::internal::CaptureStdout();
    t.p->AddChildElement(t.a, CHILD_ONE, 0);
    // The null child takes no position, which is why B is expected at 1 and C at 2 below. The null
    // insert at position 0 must not shift them either.
    t.p->AddChildElement(nullptr, CHILD_ONE, 0);
    t.p->AddChildElement(t.b, CHILD_ONEORMORE, CHILDFLAG_READONLY);
    t.p->AddChildElement(t.c, CHILD_ZEROORONE, 0);
    t.p->AddChildElement(t.a, CHILD_ZEROORMORE, 0);
    t.p->AddChildElementAt(0, nullptr, CHILD_ONE, 0);
    const std::string sOut = ::testing::internal::GetCapturedStdout();
    // Successive additions to one parent continue the same log line. The suffix shows the
    // constraint: nothing for CHILD_ONE, + for CHILD_ONEORMORE, ? for CHILD_ZEROORONE and * for
    // CHILD_ZEROORMORE, with a space after each child.
    EXPECT_NE(sOut.find("AddChildElem[P]:A B+ C? A* "), std::string::npos) << sOut;
    EXPECT_EQ(t.Children(), L"ABCA");
    EXPECT_EQ(t.p->GetChildFlags(1), CHILDFLAG_READONLY);
    EXPECT_EQ(t.p->GetChildRelation(2)->eConstraint, CHILD_ZEROORONE);
}

TEST(ElementChildren, InsertAtLogsAndReadyRelationsGoInSilently)
{
    tsParentTypes t;
    t.p->AddChildElement(t.a, CHILD_ONE, 0);
    ::testing::internal::CaptureStdout();
    t.p->AddChildElementAt(0, t.b, CHILD_ONE, 0);
    // This overload takes a relation that is already filled in and logs nothing. eConstraint is
    // left alone here, so the last check of the test also shows its default, CHILD_ZEROORMORE.
    tcChildRelation r;
    r.pElement = t.c;
    // Position 2 equals the current number of children, which is allowed and appends.
    t.p->AddChildElementAt(2, r);
    const std::string sOut = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(sOut.find("AddChildElemAt:P->B"), std::string::npos) << sOut;
    EXPECT_EQ(sOut.find("->C"), std::string::npos) << sOut;
    EXPECT_EQ(t.Children(), L"BAC");
    EXPECT_EQ(t.p->GetChildRelation(2)->eConstraint, CHILD_ZEROORMORE);
}

TEST(ElementChildren, MoveElementTable)
{
    const struct
    {
        // nTo is the position the child has once the move is done: moving 0 to 2 turns ABC into
        // BCA. Equal positions, a negative one or one past the end return false and leave the
        // order as it was.
        int nFrom, nTo;
        bool bResult;
        const wchar_t* sAfter;
    } aCases[] = {{0, 2, true, L"BCA"},  {2, 0, true, L"CAB"},  {1, 1, false, L"ABC"},
                  {0, 3, false, L"ABC"}, {-1, 0, false, L"ABC"}, {0, -1, false, L"ABC"}};
    for (const auto& c : aCases)
    {
        tsParentTypes t;
        for (tcElement* e : {t.a, t.b, t.c})
            t.p->AddChildElement(e, CHILD_ONE, 0);
        EXPECT_EQ(t.p->MoveElement(c.nFrom, c.nTo), c.bResult) << c.nFrom << "->" << c.nTo;
        EXPECT_EQ(t.Children(), c.sAfter) << c.nFrom << "->" << c.nTo;
    }
}

TEST(ElementChildren, LookUpsByIDAndName)
{
    tsParentTypes t;
    t.p->AddChildElement(t.a, CHILD_ONE, 0);
    t.p->AddChildElement(t.b, CHILD_ONEORMORE, 1);
    tcChildRelation out;
    // The marker value shows that a failed GetChildByID leaves the caller's relation untouched, so
    // a caller has to look at the return value before using it.
    out.nFlags = 77;
    EXPECT_FALSE(t.p->GetChildByID(3, out));
    EXPECT_EQ(out.nFlags, 77);
    EXPECT_TRUE(t.p->GetChildByID(2, out));
    EXPECT_EQ(out.pElement, t.b);
    EXPECT_EQ(out.eConstraint, CHILD_ONEORMORE);
    EXPECT_EQ(t.p->FindChildByID(1), t.a);
    EXPECT_EQ(t.p->FindChildByID(3), nullptr);
    EXPECT_EQ(t.p->GetChildIndexByID(2), 1);
    EXPECT_EQ(t.p->GetChildIndexByID(3), -1);
    EXPECT_EQ(t.p->GetChildIndexByName(L"B"), 1);
    // Names are compared with regard to case. A null name is answered with -1, like a name that is
    // not there.
    EXPECT_EQ(t.p->GetChildIndexByName(L"b"), -1);
    EXPECT_EQ(t.p->GetChildIndexByName(nullptr), -1);
}

TEST(ElementChildren, OutOfRangePositionsAreIgnored)
{
    tsParentTypes t;
    t.p->AddChildElement(t.a, CHILD_ONE, 0);
    // P has one child, so 5, -1 and 1 are all outside the list. The setters and the removal do
    // nothing there, while the getters answer 0 or a null pointer. The calls with position 0
    // further down show the same methods taking effect.
    t.p->SetChildRelationship(5, CHILD_ONEORMORE);
    t.p->SetChildFlags(-1, 9);
    t.p->RemoveChildElement(1);
    EXPECT_EQ(t.p->GetChildFlags(3), 0);
    EXPECT_EQ(t.p->GetChildElement(1), nullptr);
    EXPECT_EQ(t.p->GetChildElement(-1), nullptr);
    EXPECT_EQ(t.Children(), L"A");
    t.p->SetChildRelationship(0, CHILD_ZEROORONE);
    t.p->SetChildFlags(0, 1);
    EXPECT_EQ(t.p->GetChildRelation(0)->eConstraint, CHILD_ZEROORONE);
    EXPECT_EQ(t.p->GetChildFlags(0), 1);
    t.p->RemoveChildElement(0);
    EXPECT_EQ(t.p->GetNumChildren(), 0u);
}

TEST(ElementChildren, RemoveByIDTakesEveryRelationToThatType)
{
    tsParentTypes t;
    for (tcElement* e : {t.a, t.b, t.a})
        t.p->AddChildElement(e, CHILD_ONE, 0);
    // The argument is an element ID, not a position. ID 1 is A, so both relations to A go, and B
    // stays although it stood at position 1.
    t.p->RemoveChildElementByID(1);
    EXPECT_EQ(t.Children(), L"B");
}

TEST(ElementChildren, SwopChecksBothPositions)
{
    tsParentTypes t;
    t.p->AddChildElement(t.a, CHILD_ONE, 0);
    t.p->AddChildElement(t.b, CHILD_ONEORMORE, 0);
    {
        // While it exists, the log collects the text of each failed condition. The first call
        // fails on n1 = 2 in a list of two, the second on n2 = -1, and neither changes the order.
        // The inner scope ends the log before the valid swop.
        tcConditionLog log;
        t.p->SwopChildElements(2, 0);
        t.p->SwopChildElements(0, -1);
        EXPECT_EQ(log.m_aConditions, (std::vector<std::string>{"[Soft]n1>=0 && n1<m_aChildren.size()",
                                                                "[Soft]n2>=0 && n2<m_aChildren.size()"}));
        EXPECT_EQ(t.Children(), L"AB");
    }
    t.p->SwopChildElements(0, 1);
    EXPECT_EQ(t.Children(), L"BA");
    // The whole relation moves, not just the element pointer: B brings its CHILD_ONEORMORE along
    // to position 0.
    EXPECT_EQ(t.p->GetChildRelation(0)->eConstraint, CHILD_ONEORMORE);
}

// --- attribute definitions -----------------------------------------------------

TEST(ElementAttributes, AddAndInsertKeepIndexEqualToPosition)
{
    tcElement e(nullptr);
    tcAttribute* a = tNewAttribute(&e, L"a", 1);
    tcAttribute* b = tNewAttribute(&e, L"b", 2);
    e.AddAttribute(a);
    e.AddAttribute(b);
    EXPECT_EQ(tIndexes(&e), (std::vector<int>{0, 1}));
    tcAttribute* x = tNewAttribute(&e, L"x", 3);
    // Inserting in front moves a and b up by one, and their stored indexes must follow to 1 and 2.
    e.InsertAttribute(0, x);
    EXPECT_EQ(e.GetAttribute(0), x);
    EXPECT_EQ(a->GetAttributeIndex(), 1);
    EXPECT_EQ(b->GetAttributeIndex(), 2);
    tcAttribute* y = tNewAttribute(&e, L"y", 4);
    // With three definitions in the list, position 3 is just past the last one, so the insert
    // appends.
    e.InsertAttribute(3, y);
    EXPECT_EQ(e.GetAttribute(3), y);
    EXPECT_EQ(tIndexes(&e), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(e.GetAttribute(4), nullptr);
    EXPECT_EQ(e.GetAttribute(-1), nullptr);
}

TEST(ElementAttributes, DeleteRenumbersAndAnnouncesTheIndex)
{
    tcElement e(nullptr);
    for (unsigned int u = 1; u <= 3; ++u)
        e.AddAttribute(tNewAttribute(&e, L"a", u));
    // Created after the three additions, so that the log holds nothing but what the deletion
    // triggers.
    tcSchemaEventLog log;
    e.DeleteAttribute(e.GetAttribute(1));
    ASSERT_EQ(log.m_aCalls.size(), 1u);
    EXPECT_EQ(log.m_aCalls[0].sWhat, L"Evt_ElementAttributeDeleted");
    EXPECT_EQ(log.m_aCalls[0].p1, &e);
    // The second event argument is the former index, passed as a pointer-sized number and not as
    // an address. It must not be dereferenced.
    EXPECT_EQ(log.m_aCalls[0].p2, reinterpret_cast<void*>(intptr_t(1)));
    EXPECT_EQ(tIndexes(&e), (std::vector<int>{0, 1}));
    // The definition with ID 3 has moved from index 2 to index 1 and was renumbered.
    EXPECT_EQ(e.GetAttribute(1)->GetID(), 3u);
}

TEST(ElementAttributes, DeletingAForeignDefinitionIsRefused)
{
    tcElement e(nullptr), other(nullptr);
    e.AddAttribute(tNewAttribute(&e, L"a", 1));
    tcAttribute* foreign = tNewAttribute(&other, L"f", 2);
    other.AddAttribute(foreign);
    tcSchemaEventLog events;
    tcConditionLog conditions;
    // The definition belongs to the other element's list. The call fails one condition, fires no
    // event and leaves both lists unchanged.
    e.DeleteAttribute(foreign);
    EXPECT_EQ(conditions.m_aConditions.size(), 1u);
    EXPECT_TRUE(events.m_aCalls.empty());
    EXPECT_EQ(e.GetNumAttributes(), 1u);
    EXPECT_EQ(other.GetAttribute(0), foreign);
}

TEST(ElementAttributes, SwopChecksPositionsAndRenumbers)
{
    tcElement e(nullptr);
    tcAttribute* a = tNewAttribute(&e, L"a", 1);
    tcAttribute* b = tNewAttribute(&e, L"b", 2);
    e.AddAttribute(a);
    e.AddAttribute(b);
    {
        // As for children, each bad position fails its own condition and nothing is swopped. After
        // the valid swop the stored indexes are exchanged as well, so they still equal the
        // positions.
        tcConditionLog log;
        e.SwopAttributes(-1, 0);
        e.SwopAttributes(0, 2);
        EXPECT_EQ(log.m_aConditions, (std::vector<std::string>{"[Soft]n1>=0 && n1<m_apAttributes.size()",
                                                                "[Soft]n2>=0 && n2<m_apAttributes.size()"}));
        EXPECT_EQ(e.GetAttribute(0), a);
    }
    e.SwopAttributes(0, 1);
    EXPECT_EQ(e.GetAttribute(0), b);
    EXPECT_EQ(b->GetAttributeIndex(), 0);
    EXPECT_EQ(a->GetAttributeIndex(), 1);
}

TEST(ElementAttributes, FindByNameIDAndText)
{
    tcElement e(nullptr);
    tcAttribute* unnamed = tNewAttribute(&e, nullptr, 0);
    tcAttribute* sign = tNewAttribute(&e, L"LemmaSign", 10005);
    e.AddAttribute(sign);
    // The definition without a name already names e as its owner but is not yet in the list, so it
    // cannot be found.
    EXPECT_EQ(e.FindAttributePCData(), nullptr);
    e.AddAttribute(unnamed);
    EXPECT_EQ(e.FindAttributeByName(L"LemmaSign"), sign);
    EXPECT_EQ(e.FindAttributeByName(L"lemmasign"), nullptr);
    EXPECT_EQ(e.FindAttributeByName(L""), unnamed);
    // A null search name finds nothing, even though the list holds a definition that was created
    // with a null name.
    EXPECT_EQ(e.FindAttributeByName(nullptr), nullptr);
    EXPECT_EQ(e.FindAttributeByID(10005), sign);
    EXPECT_EQ(e.FindAttributeByID(7), nullptr);
    EXPECT_EQ(e.FindAttributePCData(), unnamed);
}

// --- tcAttribute -------------------------------------------------------------------

TEST(AttributeDefinition, NewDefinitionHasItsInitialValues)
{
    tcElement e(nullptr);
    tcAttribute a(&e);
    EXPECT_EQ(a.GetOwnerElement(), &e);
    EXPECT_EQ(a.GetID(), 0u);
    EXPECT_EQ(a.GetFlags(), 0u);
    EXPECT_STREQ(a.GetName(), L"");
    EXPECT_STREQ(a.GetDefault(), L"");
    EXPECT_EQ(a.GetType(), ATTR_CDATA);
    EXPECT_EQ(a.GetDefaultType(), ATTRDEF_IMPLIED);
    EXPECT_EQ(a.GetList(), nullptr);
    // -1 means that the definition has no place in an element's list yet.
    EXPECT_EQ(a.GetAttributeIndex(), -1);
}

TEST(AttributeDefinition, StoredNumbersMatchTheFileFormat)
{
    // These numbers are part of stored data, so an existing value must not move when an enumerator
    // is added. The two MAX values are one above the last type checked beside them: 5 and 6, 12
    // and 13.
    EXPECT_EQ(ATTR_LUASCRIPT, 5);
    EXPECT_EQ(ATTR_MAX, 6);
    EXPECT_EQ(ATTRDEF_HYPERLINK, 12);
    EXPECT_EQ(ATTRDEF_MAX, 13);
    EXPECT_EQ(ATTRFLAG_NOOUTPUT, 128u);
    EXPECT_EQ(CHILD_ZEROORONE, 3);
    EXPECT_EQ(ELEMENTFLAG_DIRECTION_BITS, 96u);
    EXPECT_EQ(NODE_CDATA, 15);
}

TEST(AttributeDefinition, SettersStoreAndOnlyRenameFires)
{
    tcAttribute a(nullptr);
    // The log is attached before the first setter, so the emptiness check below covers all of
    // them, including SetName. RenameAttribute is the call that tells listeners about a new name.
    tcSchemaEventLog log;
    a.SetName(L"pos");
    a.SetDefault(nullptr);
    a.SetType(ATTR_LISTNS);
    a.SetDefaultType(ATTRDEF_FIXED);
    a.SetFlags(ATTRFLAG_FIXED | ATTRFLAG_NOCLONE);
    a.EnableFlags(ATTRFLAG_RTL);
    a.ClearFlags(ATTRFLAG_FIXED);
    EXPECT_TRUE(log.m_aCalls.empty());
    EXPECT_EQ(a.GetFlags(), 272u);
    // TestFlag asks whether at least one of the given bits is set. FIXED has been cleared, yet the
    // combined test is true because NOCLONE remains.
    EXPECT_TRUE(a.TestFlag(ATTRFLAG_FIXED | ATTRFLAG_NOCLONE));
    EXPECT_FALSE(a.TestFlag(ATTRFLAG_FIXED));
    EXPECT_STREQ(a.GetDefault(), L"");
    EXPECT_EQ(a.GetType(), ATTR_LISTNS);
    EXPECT_EQ(a.GetDefaultType(), ATTRDEF_FIXED);

    a.RenameAttribute(nullptr);
    EXPECT_STREQ(a.GetName(), L"");
    ASSERT_EQ(log.m_aCalls.size(), 1u);
    EXPECT_EQ(log.m_aCalls[0].sWhat, L"Evt_ElementAttributeRenamed");
    // Both event arguments carry the renamed definition.
    EXPECT_EQ(log.m_aCalls[0].p1, &a);
    EXPECT_EQ(log.m_aCalls[0].p2, &a);
}

TEST(AttributeDefinition, SetListLogsTheListAddress)
{
    tcAttribute a(nullptr);
    a.SetName(L"Gender");
    tcAttrList list(L"Gender");
    ::testing::internal::CaptureStdout();
    a.SetList(&list);
    // Taking the list away is silent; the second search below relies on that.
    a.SetList(nullptr);
    const std::string sOut = ::testing::internal::GetCapturedStdout();
    char sExpected[64];
    // The address is written as 16 hexadecimal digits with leading zeros. With the 20 characters
    // in front and the terminator this needs 37 of the 64 characters.
    std::snprintf(sExpected, sizeof sExpected, "AttrSetList[Gender]:%016llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&list)));
    EXPECT_NE(sOut.find(sExpected), std::string::npos) << sOut;
    // The search starts one character after the beginning of the expected entry, so it cannot
    // match that entry again and would find only a second one.
    EXPECT_EQ(sOut.find("AttrSetList", sOut.find(sExpected) + 1), std::string::npos);
    EXPECT_EQ(a.GetList(), nullptr);
}
