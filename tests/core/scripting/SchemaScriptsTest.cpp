/*
 * Runs the scripting functions that create, relate, rename, remove and merge schema types, and
 * checks what each leaves behind in the document. The table-driven tests build a fresh tcTermbase
 * per row, so no row sees another's schema, IDs or entries. A row first sets up nodes, then clears
 * the change state, notes the counts it needs and starts an event recorder; only then does it call
 * the function under CaptureOutput. That order matters, because the dirty flag, the events and the
 * log lines checked afterwards must come from the call and not from the setup. Rejected calls are
 * checked as closely as accepted ones: -1, the exact message, and no event or change.
 */
#include "ScriptTestSupport.h"

#include "model/vkLanguage.h"
#include "scripting/vkScripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qscript;

namespace
{
// The events that the recorders listen to. A test that expects no events proves it only for those
// in this list, so an event newly sent by a schema function has to be added here to be noticed.
std::vector<tcEvent*> SchemaEvents()
{
    return {&Evt_DTDStructureHasChanged,  &Evt_ElementAttributesChanged, &Evt_ElementChildOrderChanged,
            &Evt_ElementChildRemoved,     &Evt_ElementChildRelationsChanged, &Evt_ElementRenamed,
            &Evt_AttributeModified};
}

// The number of order items of the parent's list that name the child type.
int OrderItemsFor(tcStyles* pStyles, tcElement* pParent, tcElement* pChild)
{
    // The parent must already have order items in this style set, since the result is used without
    // a null check.
    tcElementOrderItems* pItems = pStyles->GetOrder()->GetOrderElement(pParent);
    int n = 0;
    for (unsigned i = 0; i < pItems->GetNumOrderItems(); ++i)
    {
        tcOrderItem* pItem = pItems->GetOrderItem(i);
        // The type test comes first and short-circuits, so the cast is made only for items that
        // really are element items. The comparison yields 0 or 1, which is what gets added to n.
        n += pItem->GetType() == ORDER_ELEMENT && static_cast<tcOrderElement*>(pItem)->GetElement() == pChild;
    }
    return n;
}
}

// With no document the functions still return -1, but unlike the other rejections they log no
// "MSG:" line. The names passed here are therefore never reported as missing.
TEST(SchemaScripts, NullDocumentFailsSilently)
{
    std::string sOut = CaptureOutput([] {
        EXPECT_EQ(tCreateElementType(nullptr, L"X", false), -1);
        EXPECT_EQ(tCreateAttribute2(nullptr, L"X", L"Y"), -1);
        EXPECT_EQ(tSetChildRelation(nullptr, L"X", L"Y", L"CHILD_ONE"), -1);
        EXPECT_EQ(tRemoveChildRelation(nullptr, L"X", L"Y"), -1);
        EXPECT_EQ(tRenameElementType(nullptr, L"X", L"Y"), -1);
        EXPECT_EQ(tMergeAttributes(nullptr, L"X", L"Y", L"Z"), -1);
    });
    EXPECT_TRUE(MsgLines(sOut).empty()) << sOut;
}

TEST(SchemaScripts, CreateElementType)
{
    struct
    {
        // One row per call: the arguments, the return value and the exact "MSG:" lines. An empty
        // asMsg means that no such line may appear at all, not that messages are ignored.
        const wchar_t* sName;
        bool bPCDATA;
        int nResult;
        std::vector<std::string> asMsg;
    } aCases[] = {
        {L"Gloss", true, 0, {}},
        {L"Marker", false, 0, {}},
        {L"Sense", false, -1, {"MSG:ERROR:Element already exists: Sense"}},
    };
    for (const auto& c : aCases)
    {
        tcTermbase t;
        // Building the termbase changes the document too, so without this the IsDirty checks below
        // would say nothing about the call.
        t.ClearChangeState();
        // Read before the call, because this is the ID that the new element must receive.
        const unsigned uNext = t.doc.GetDTD()->GetNextTypeID();
        qdoc::tcEventRecorder rec(SchemaEvents());
        int nResult = 0;
        // CaptureOutput returns only the text, so the function's result leaves the lambda through
        // the captured nResult.
        std::string sOut = CaptureOutput([&] { nResult = tCreateElementType(&t.doc, c.sName, c.bPCDATA); });
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(MsgLines(sOut), c.asMsg);
        if (c.nResult != 0)
        {
            // A rejected name must not use up a type ID: the counter stands where it stood before
            // the call.
            EXPECT_EQ(t.doc.GetDTD()->GetNextTypeID(), uNext);
            EXPECT_FALSE(t.doc.IsDirty());
            EXPECT_TRUE(rec.aCalls.empty());
            continue;
        }
        tcElement* e = t.doc.GetDTD()->FindElementByName(std::wstring(c.sName));
        ASSERT_NE(e, nullptr);
        // The element takes the counter's old value and the counter moves on by exactly one, so
        // creating an element uses no further type IDs.
        EXPECT_EQ(e->GetID(), uNext);
        EXPECT_EQ(t.doc.GetDTD()->GetNextTypeID(), uNext + 1);
        EXPECT_EQ(e->AllowsPCDATA(), c.bPCDATA);
        EXPECT_EQ(e->GetClass(), NODE_NODE);
        EXPECT_EQ(e->GetNumChildren(), 0u);
        // This progress line has no "MSG:" tag, so MsgLines drops it and it has to be looked for
        // in the whole output.
        EXPECT_NE(sOut.find("Creating element: " + tToUTF8(c.sName)), std::string::npos);
        // A new type needs a style and order items in each style set, not just in the first. Its
        // order holds a PCDATA item exactly when the element allows PCDATA: Gloss has one, Marker
        // has none.
        for (int i = 0; i < t.doc.GetNumStyleSets(); ++i)
        {
            tcStyleElement* s = t.doc.GetStyleSet(i)->FindElementStyle(e);
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s->GetBetween(), L",");
            EXPECT_EQ(s->fSize, -1.0f);
            EXPECT_EQ(s->nB, STYLE_INHERIT);
            EXPECT_EQ(t.doc.GetStyleSet(i)->GetOrder()->GetOrderElement(e)->FindIndexPCDATA() >= 0, c.bPCDATA);
        }
        EXPECT_TRUE(t.doc.IsDirty());
        EXPECT_TRUE(t.doc.m_bDTDChanged);
        EXPECT_EQ(rec.Count(L"Evt_DTDStructureHasChanged"), 1);
    }
}

// Elements and attributes draw from one type ID counter. If it stands at 20, Gloss becomes 20,
// Lang becomes 21 and the counter ends at 22.
TEST(SchemaScripts, ElementThenAttributeTakeConsecutiveIDs)
{
    tcTermbase t;
    const unsigned uNext = t.doc.GetDTD()->GetNextTypeID();
    ASSERT_EQ(tCreateElementType(&t.doc, L"Gloss", false), 0);
    ASSERT_EQ(tCreateAttribute2(&t.doc, L"Gloss", L"Lang"), 0);
    tcElement* e = t.doc.GetDTD()->FindElementByName(std::wstring(L"Gloss"));
    EXPECT_EQ(e->GetID(), uNext);
    EXPECT_EQ(e->FindAttributeByName(L"Lang")->GetID(), uNext + 1);
    EXPECT_EQ(t.doc.GetDTD()->GetNextTypeID(), uNext + 2);
}

TEST(SchemaScripts, CreateAttribute2)
{
    struct
    {
        const wchar_t *sElement, *sAttribute;
        int nResult;
        std::vector<std::string> asMsg;
    } aCases[] = {
        {L"Sense", L"Register", 0, {}},
        {L"Nope", L"Register", -1, {"MSG:ERROR:No such element: Nope"}},
        {L"Sense", L"Label", -1, {"MSG:ERROR:Attribute already exists: Sense::Label"}},
    };
    for (const auto& c : aCases)
    {
        tcTermbase t;
        // Nodes exist before the attribute does, so the test can see whether live nodes are
        // adapted to the new schema. Two Sense nodes show that more than the first is reached; the
        // Lemma and the Example show that other types are left alone.
        tcEntry* e = t.Lemma(L"dog");
        tcNode* s1 = t.Sense(e, L"one");
        tcNode* s2 = t.Sense(e, L"two");
        tcNode* x = t.Example(s1, L"woof");
        t.ClearChangeState();
        const unsigned uNext = t.doc.GetDTD()->GetNextTypeID();
        const unsigned uSenseSlots = s1->GetNumAttributes(), uLemmaSlots = e->GetNumAttributes(),
                       uExampleSlots = x->GetNumAttributes();
        std::vector<unsigned> auStyles;
        for (int i = 0; i < t.doc.GetNumStyleSets(); ++i)
            auStyles.push_back(t.doc.GetStyleSet(i)->GetNumStyles());
        qdoc::tcEventRecorder rec(SchemaEvents());
        int nResult = 0;
        std::string sOut = CaptureOutput([&] { nResult = tCreateAttribute2(&t.doc, c.sElement, c.sAttribute); });
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(MsgLines(sOut), c.asMsg);
        // One number serves accepted and rejected rows alike: 1 adds a slot, a type ID and a style
        // per style set to the expected values, 0 demands that they all stay as they were.
        const unsigned uGrown = c.nResult == 0 ? 1 : 0;
        EXPECT_EQ(s1->GetNumAttributes(), uSenseSlots + uGrown);
        EXPECT_EQ(s2->GetNumAttributes(), uSenseSlots + uGrown);
        EXPECT_EQ(e->GetNumAttributes(), uLemmaSlots);
        EXPECT_EQ(x->GetNumAttributes(), uExampleSlots);
        EXPECT_EQ(t.doc.GetDTD()->GetNextTypeID(), uNext + uGrown);
        for (int i = 0; i < t.doc.GetNumStyleSets(); ++i)
            EXPECT_EQ(t.doc.GetStyleSet(i)->GetNumStyles(), auStyles[size_t(i)] + uGrown);
        EXPECT_EQ(t.doc.IsDirty(), uGrown == 1);
        if (!uGrown)
        {
            EXPECT_TRUE(rec.aCalls.empty());
            continue;
        }
        tcAttribute* a = t.pSense->FindAttributeByName(c.sAttribute);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetID(), uNext);
        EXPECT_EQ(a->GetType(), ATTR_CDATA);
        EXPECT_EQ(a->GetDefaultType(), ATTRDEF_IMPLIED);
        // The added slot reads as an empty string, and the value stored earlier must still be
        // found under Label. A slot put in the wrong place would shift "one" to another attribute.
        EXPECT_STREQ(s1->GetAttributePStrValue(a), L"");
        EXPECT_STREQ(s1->GetAttributePStrValue(t.pLabel), L"one");
        for (int i = 0; i < t.doc.GetNumStyleSets(); ++i)
        {
            tcStyles* pStyles = t.doc.GetStyleSet(i);
            tcStyleAttribute* s = pStyles->FindAttributeStyle(t.pSense, a);
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s->GetBeforeO(), L" ");
            EXPECT_STREQ(s->GetBetween(), L", ");
            tcElementOrderItems* pItems = pStyles->GetOrder()->GetOrderElement(t.pSense);
            // The order refers to attributes by ID, and a negative index means there is no item.
            // The assertion has to come before the index is converted to unsigned for
            // GetOrderItem.
            int n = pItems->FindIndexAttribute(a->GetID());
            ASSERT_GE(n, 0);
            EXPECT_TRUE(pItems->GetOrderItem(unsigned(n))->IsVisible());
        }
        // Exactly two events, in this order: the one that names the changed element, then the
        // general one for the schema.
        EXPECT_EQ(rec.aCalls.size(), 2u);
        EXPECT_EQ(std::get<0>(rec.aCalls[0]), L"Evt_ElementAttributesChanged");
        EXPECT_EQ(std::get<2>(rec.aCalls[0]), t.pSense);
        EXPECT_EQ(std::get<0>(rec.aCalls[1]), L"Evt_DTDStructureHasChanged");
    }
}

TEST(SchemaScripts, SetChildRelation)
{
    struct
    {
        const wchar_t *sParent, *sChild, *sConstraint;
        int nResult;
        std::vector<std::string> asMsg;
        // The fields from here on are read only for rows that return 0; rejected rows leave the
        // loop earlier, so their values there are fillers.
        teChildRelationConstraint eConstraint;
        int nIndex;          // of the relation afterwards, -1 none
        int nNewOrderItems;  // per style set
        // The event expected for a relation that already existed. It is null for a new relation,
        // where only the general schema event is checked.
        const wchar_t* sEvent;
    } aCases[] = {
        {L"Lemma", L"Sense", L"CHILD_ONEORMORE", 0, {}, CHILD_ONEORMORE, 0, 0, L"Evt_ElementChildOrderChanged"},
        {L"Lemma", L"Sense", L"child_oneormore", 0, {"MSG:ERROR:Unknown child relationship: child_oneormore"},
         CHILD_ZEROORMORE, 0, 0, L"Evt_ElementChildOrderChanged"},
        {L"Lemma", L"References", L"CHILD_ONE", 0, {}, CHILD_ONE, 1, 0, L"Evt_ElementChildOrderChanged"},
        {L"Sense", L"References", L"CHILD_ZEROORONE", 0, {}, CHILD_ZEROORONE, 1, 1, nullptr},
        {L"Sense", L"Citation", L"", 0, {"MSG:ERROR:Unknown child relationship: "}, CHILD_ZEROORMORE, 1, 1,
         nullptr},
        {L"Nope", L"Gone", L"CHILD_ONE", -1, {"MSG:ERROR:No such element: Nope"}, CHILD_ONE, -1, 0, nullptr},
        {L"Sense", L"Gone", L"CHILD_ONE", -1, {"MSG:ERROR:No such element: Gone"}, CHILD_ONE, -1, 0, nullptr},
    };
    for (const auto& c : aCases)
    {
        tcTermbase t;
        // Index 1 under Lemma is References, the second relation that tcTermbase adds. The
        // References row shows that the flag does not stop tSetChildRelation: the constraint
        // becomes CHILD_ONE and the flag remains.
        t.pLemma->SetChildFlags(1, CHILDFLAG_READONLY);
        t.ClearChangeState();
        // Looked up before the call to take counts. Either pointer is null in the rows that name
        // an unknown element, which is why the uses below are guarded.
        tcElement* pParent = t.doc.GetDTD()->FindElementByName(std::wstring(c.sParent));
        tcElement* pChild = t.doc.GetDTD()->FindElementByName(std::wstring(c.sChild));
        std::vector<int> anItems;
        // For rows with an unknown element anItems stays empty; those rows never reach the loop
        // that indexes it.
        if (pParent && pChild)
            for (int i = 0; i < t.doc.GetNumStyleSets(); ++i)
                anItems.push_back(OrderItemsFor(t.doc.GetStyleSet(i), pParent, pChild));
        const unsigned uRelations = pParent ? pParent->GetNumChildren() : 0;
        qdoc::tcEventRecorder rec(SchemaEvents());
        int nResult = 0;
        std::string sOut =
            CaptureOutput([&] { nResult = tSetChildRelation(&t.doc, c.sParent, c.sChild, c.sConstraint); });
        EXPECT_EQ(nResult, c.nResult);
        // An unknown constraint name is logged as an error and still returns 0. The comparison is
        // case-sensitive, so child_oneormore is unknown, and a new relation such as Sense to
        // Citation is created as CHILD_ZEROORMORE.
        EXPECT_EQ(MsgLines(sOut), c.asMsg);
        if (c.nResult != 0)
        {
            EXPECT_TRUE(rec.aCalls.empty());
            EXPECT_FALSE(t.doc.IsDirty());
            if (pParent)
            {
                EXPECT_EQ(pParent->GetNumChildren(), uRelations);
            }
            continue;
        }
        // Must hold before c.nIndex is used to fetch the relation. Sense starts with Example alone
        // at index 0, so a relation added to it lands at index 1.
        ASSERT_EQ(pParent->GetChildIndexByID(pChild->GetID()), c.nIndex);
        EXPECT_EQ(pParent->GetChildRelation(c.nIndex)->eConstraint, c.eConstraint);
        // The read-only flag of an existing relation stays.
        EXPECT_EQ(pParent->GetChildFlags(c.nIndex), pParent == t.pLemma && c.nIndex == 1 ? CHILDFLAG_READONLY : 0);
        // A new relation brings one order item per style set, so a nonzero nNewOrderItems also
        // tells that the parent gained a relation. Setting an existing relation must add neither.
        EXPECT_EQ(pParent->GetNumChildren(), uRelations + (c.nNewOrderItems ? 1 : 0));
        for (int i = 0; i < t.doc.GetNumStyleSets(); ++i)
            EXPECT_EQ(OrderItemsFor(t.doc.GetStyleSet(i), pParent, pChild), anItems[size_t(i)] + c.nNewOrderItems);
        if (c.sEvent)
        {
            // The count allows one such event, and reading aCalls[0] next also requires it to come
            // before the general schema event.
            ASSERT_EQ(rec.Count(c.sEvent), 1);
            EXPECT_EQ(std::get<1>(rec.aCalls[0]), &t.doc);
            EXPECT_EQ(std::get<2>(rec.aCalls[0]), pParent);
        }
        // Every change of the schema is announced and saved.
        EXPECT_EQ(rec.Count(L"Evt_DTDStructureHasChanged"), 1);
        EXPECT_TRUE(t.doc.IsDirty());
    }
}

TEST(SchemaScripts, RemoveChildRelation)
{
    struct
    {
        const wchar_t *sParent, *sChild;
        int nResult;
        std::vector<std::string> asMsg;
        // Kept apart from nResult because a refusal is not a failure: a read-only relation and one
        // that does not exist both return 0, log nothing and change nothing.
        bool bRemoved;
    } aCases[] = {
        {L"Sense", L"Example", 0, {}, true},
        {L"Lemma", L"References", 0, {}, false}, // read-only
        {L"Sense", L"Lemma", 0, {}, false},      // not a child
        {L"Nope", L"Example", -1, {"MSG:ERROR:No such element: Nope"}, false},
        {L"Sense", L"Nope", -1, {"MSG:ERROR:No such element: Nope"}, false},
    };
    for (const auto& c : aCases)
    {
        tcTermbase t;
        t.pLemma->SetChildFlags(1, CHILDFLAG_READONLY);
        tcEntry* e = t.Lemma(L"dog");
        // An Example node that exists under a Sense while the relation between their types is
        // taken away.
        tcNode* x = t.Example(t.Sense(e), L"woof");
        t.ClearChangeState();
        // Holds the dump of the whole entry, Lemma included, so a change anywhere below it would
        // show.
        const std::wstring sSenseBefore = Dump(e);
        const unsigned uLemmaRelations = t.pLemma->GetNumChildren(), uSenseRelations = t.pSense->GetNumChildren();
        qdoc::tcEventRecorder rec(SchemaEvents());
        int nResult = 0;
        std::string sOut = CaptureOutput([&] { nResult = tRemoveChildRelation(&t.doc, c.sParent, c.sChild); });
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(MsgLines(sOut), c.asMsg);
        EXPECT_EQ(t.pLemma->GetNumChildren(), uLemmaRelations);
        EXPECT_EQ(t.pSense->GetNumChildren(), uSenseRelations - (c.bRemoved ? 1 : 0));
        // Removing the relation changes the schema only. The Example node stays under its Sense
        // although the Sense type no longer lists Example as a child.
        EXPECT_EQ(Dump(e), sSenseBefore);
        EXPECT_EQ(x->GetParent()->GetElement(), t.pSense);
        EXPECT_EQ(t.doc.IsDirty(), c.bRemoved);
        if (!c.bRemoved)
        {
            EXPECT_TRUE(rec.aCalls.empty());
            continue;
        }
        EXPECT_LT(t.pSense->GetChildIndexByID(ID_EXAMPLE), 0);
        // The order items must go with the relation, in both style sets.
        for (int i = 0; i < t.doc.GetNumStyleSets(); ++i)
            EXPECT_EQ(OrderItemsFor(t.doc.GetStyleSet(i), t.pSense, t.pExample), 0);
        // The size is asserted first because the next checks index all three calls. The removal
        // event carries no pointers, the relations event names the parent type, and the general
        // schema event comes last.
        ASSERT_EQ(rec.aCalls.size(), 3u);
        // The casts give the tuple the recorder's pointer type, so that the comparison compiles
        // and compares addresses.
        EXPECT_EQ(rec.aCalls[0], std::make_tuple(std::wstring(L"Evt_ElementChildRemoved"), (void*)nullptr, (void*)nullptr));
        EXPECT_EQ(rec.aCalls[1],
                  std::make_tuple(std::wstring(L"Evt_ElementChildRelationsChanged"), (void*)nullptr, (void*)t.pSense));
        EXPECT_EQ(std::get<0>(rec.aCalls[2]), L"Evt_DTDStructureHasChanged");
    }
}

TEST(SchemaScripts, RenameElementType)
{
    struct
    {
        const wchar_t *sOld, *sNew;
        int nResult;
        std::vector<std::string> asMsg;
        // The name that the Example type must bear afterwards: the new one if the call succeeds,
        // otherwise the old one.
        const wchar_t* sExampleName;
    } aCases[] = {
        {L"Example", L"Illustration", 0, {}, L"Illustration"},
        {L"Example", L"Example", 0, {}, L"Example"},
        {L"Example", L"Sense", -1, {"MSG:ERROR:Element already exists: Sense"}, L"Example"},
        {L"Nope", L"Other", -1, {"MSG:ERROR:No such element: Nope"}, L"Example"},
    };
    for (const auto& c : aCases)
    {
        tcTermbase t;
        t.ClearChangeState();
        qdoc::tcEventRecorder rec(SchemaEvents());
        int nResult = 0;
        // Renaming a type to its own name is accepted and counts as a full rename, with the event
        // and the dirty flag. Only a name held by another type is a clash.
        std::string sOut = CaptureOutput([&] { nResult = tRenameElementType(&t.doc, c.sOld, c.sNew); });
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_EQ(MsgLines(sOut), c.asMsg);
        // The type is renamed in place: t.pExample is still the same object, and a lookup by its
        // current name must lead back to it.
        EXPECT_STREQ(t.pExample->GetName(), c.sExampleName);
        EXPECT_EQ(t.doc.GetDTD()->FindElementByName(std::wstring(c.sExampleName)), t.pExample);
        // Guards the clash row: after the refused rename to Sense, that name must still find the
        // original Sense type.
        EXPECT_EQ(t.doc.GetDTD()->FindElementByName(std::wstring(L"Sense")), t.pSense);
        EXPECT_EQ(rec.Count(L"Evt_ElementRenamed"), c.nResult == 0 ? 1 : 0);
        EXPECT_EQ(t.doc.IsDirty(), c.nResult == 0);
    }
}

TEST(SchemaScripts, MergeAttributes)
{
    struct
    {
        const wchar_t *sElement, *sFirst, *sSecond;
        int nResult;
        std::vector<std::string> asMsg;
        // Expected values of both attributes on both nodes. The second value is appended to the
        // first without a separator and then emptied, so "ab" and "cd" give "abcd" and "". With an
        // empty Gloss, "ef" stays "ef".
        const wchar_t *sLabel1, *sGloss1, *sLabel2, *sGloss2;
        bool bChanged; // the entries and the document
    } aCases[] = {
        {L"Sense", L"Label", L"Gloss", 0, {}, L"abcd", L"", L"ef", L"", true},
        {L"Sense", L"Label", L"Label", -1, {"MSG:ERROR:Attributes the same"}, L"ab", L"cd", L"ef", L"", false},
        {L"Nope", L"Label", L"Gloss", -1, {"MSG:ERROR:No such element: Nope"}, L"ab", L"cd", L"ef", L"", false},
        {L"Sense", L"Nope", L"Gone", -1, {"MSG:ERROR:No such attribute: Nope"}, L"ab", L"cd", L"ef", L"", false},
        {L"Sense", L"Label", L"Gone", -1, {"MSG:ERROR:No such attribute: Gone"}, L"ab", L"cd", L"ef", L"", false},
    };
    for (const auto& c : aCases)
    {
        tcTermbase t;
        tcEntry* e1 = t.Lemma(L"dog");
        tcEntry* e2 = t.Lemma(L"cat");
        // The two nodes sit in different entries, so the change flag can be checked for each entry
        // separately.
        tcNode* s1 = t.Sense(e1, L"ab");
        s1->SetAttributeS(t.pGloss, L"cd");
        tcNode* s2 = t.Sense(e2, L"ef");
        t.ClearChangeState();
        qdoc::tcEventRecorder rec({&Evt_AttributeModified});
        int nResult = 0;
        std::string sOut =
            CaptureOutput([&] { nResult = tMergeAttributes(&t.doc, c.sElement, c.sFirst, c.sSecond); });
        EXPECT_EQ(nResult, c.nResult);
        // Only the first problem is reported: with Nope and Gone both unknown, the message names
        // Nope alone.
        EXPECT_EQ(MsgLines(sOut), c.asMsg);
        EXPECT_STREQ(s1->GetAttributePStrValue(t.pLabel), c.sLabel1);
        EXPECT_STREQ(s1->GetAttributePStrValue(t.pGloss), c.sGloss1);
        EXPECT_STREQ(s2->GetAttributePStrValue(t.pLabel), c.sLabel2);
        EXPECT_STREQ(s2->GetAttributePStrValue(t.pGloss), c.sGloss2);
        // The change flag belongs to the entry, although the values that moved are on the Sense
        // node below it.
        EXPECT_EQ(e1->HasChanged(), c.bChanged);
        // Nothing moved from the second node's empty attribute.
        EXPECT_FALSE(e2->HasChanged());
        EXPECT_EQ(t.doc.IsDirty(), c.bChanged);
        EXPECT_EQ(rec.Count(L"Evt_AttributeModified"), c.nResult == 0 ? 4 : 0);
    }
}
