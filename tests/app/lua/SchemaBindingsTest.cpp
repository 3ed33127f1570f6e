// The schema classes of the scripting API (tcDTD, tcElement, tcAttribute,
// tcChildRelation, tcAttrList, tcLabelSet, tcRefType, tcEntity, tcBlock):
// snippets run over schemas built in C++, with the model's events counted by
// native handlers and node values read back from C++.

#include "lua/vkLuaAPI.h"
#include "lua/vkLuaOwnership.h"
#include "lua/vkLuaSchema.h"
#include "vkLuaRun.h"

#include <tolua++.h>

#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkBlock.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEntity.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkStyle.h"
#include "scripting/vkLua.h"

#include "vkTestSchema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qschematest
{
using qtest::AddAttr;
using qtest::AddType;

// Binds a C++ object to a global under the given class name. The script only borrows it: in the
// cases below, handing such an object to an owner is refused. A type written with "const " in
// front, as for tcBlock, makes the reference read-only, so calls that change the object find no
// fitting function. The push leaves one value on the stack and lua_setglobal takes it off again,
// so the stack keeps its height.
void tPublish(lua_State* L, const char* sName, void* p, const char* sType)
{
    tLuaPushUserType(L, p, sType);
    lua_setglobal(L, sName);
}

// Records the triggers of some events in order: "Name(sender,data)" with
// both arguments named by a table of known objects or given as numbers.
class tcEventLog
{
public:
    // Registers the log with each event, using its own address as the handler's context. The log
    // must therefore stay where it was built and must not be copied or moved while it is
    // registered.
    tcEventLog(std::initializer_list<tcEvent*> aEvents) : m_aEvents(aEvents)
    {
        for (tcEvent* p : m_aEvents)
            p->AddHandler(this, &tcEventLog::OnEvent);
    }
    // Takes the handlers off by the same context address. The tests declare their log after the
    // schema, so it is destroyed first and events fired while the schema goes down can no longer
    // reach it.
    ~tcEventLog()
    {
        for (tcEvent* p : m_aEvents)
            p->RemoveHandler(this);
    }
    // Gives an address a readable name. Addresses are compared and never followed, so a name may
    // outlast its object. The first entry for an address wins.
    void Name(const void* p, const std::string& s) { m_aNames.push_back({p, s}); }
    // Joins the entries with single blanks in the order they fired. With no entries the result is
    // empty, so a comparison with "" proves that none of the watched events fired.
    std::string Text() const
    {
        std::string s;
        for (const std::string& e : m_aLog)
            s += (s.empty() ? "" : " ") + e;
        return s;
    }
    void Clear() { m_aLog.clear(); }

private:
    // Turns an event argument into its name, or into a decimal number if the address is unknown.
    // Some events carry an ID in the pointer argument: deleting reference type 2 gives
    // "RefTypePreDelete(dtd,2)". An object nobody named shows up as its address, which differs
    // from run to run, so tests on such entries compare a prefix or count brackets.
    std::string Arg(const void* p) const
    {
        for (const auto& n : m_aNames)
            if (n.first == p)
                return n.second;
        return std::to_string(reinterpret_cast<intptr_t>(p));
    }
    // Static because a handler is a plain function with a context pointer; the context is the log
    // that registered it.
    static void OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2)
    {
        tcEventLog* pLog = static_cast<tcEventLog*>(pContext);
        std::string sName = wxString(pEvent->GetName()).utf8_string();
        // rfind with start 0 tests for a prefix only. Four characters are cut, so
        // "Evt_ListChanged" is logged as "ListChanged", and a name without the prefix stays whole.
        if (sName.rfind("Evt_", 0) == 0)
            sName = sName.substr(4);
        pLog->m_aLog.push_back(sName + "(" + pLog->Arg(p1) + "," + pLog->Arg(p2) + ")");
    }
    // Kept so that the destructor unregisters from exactly the events the constructor registered
    // with.
    std::vector<tcEvent*> m_aEvents;
    std::vector<std::pair<const void*, std::string>> m_aNames;
    std::vector<std::string> m_aLog;
};

// A free-standing schema: Entry (ID 4) with text, number and list
// attributes, Sense and Note; a list "Tags" (ID 7) with items 5 and 6 and a
// label set holding both labels; two reference types and one reference
// label set.
struct tsSchema
{
    // Holds the schema by value. The pointers below refer to objects handed over to it, and the
    // struct deletes none of them itself. They dangle as soon as a case deletes the object through
    // the schema, so tests must not use them after that.
    tcDTD dtd;
    tcElement* pEntry;
    tcElement* pSense;
    tcElement* pNote;
    tcAttrList* pTags;
    tcLabelSet* pLabels;
    tcRefLabelSet* pRefLabels;

    // The cases below rely on the order of these steps, because they fetch elements, attributes,
    // children and labels by position. Inserting something in the middle shifts the expected
    // numbers.
    tsSchema()
    {
        pEntry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
        pSense = AddType(dtd, L"Sense", 10000, NODE_NODE, ELEMENTFLAG_PCDATA);
        pNote = AddType(dtd, L"Note", 10001, NODE_NODE);
        pTags = new tcAttrList(L"Tags");
        // List and item IDs share one number range: the list has 7, its items 5 and 6, so the next
        // free list ID is 8.
        pTags->SetID(7);
        // The last argument is the quiet flag, which adds the item without a ListChanged event.
        pTags->AddListItem(5, L"noun", true);
        pTags->AddListItem(6, L"verb", true);
        pLabels = new tcLabelSet();
        pLabels->SetName(L"German");
        // Labels are tied to items by item ID, but they are added here in the items' order as
        // well. The swap cases need both to agree, since a swap in the list moves the labels by
        // position.
        pLabels->AddLabel(5, L"Nomen");
        pLabels->AddLabel(6, L"Verb");
        pTags->AddLabelSetLoad(pLabels);
        dtd.AddAttrListLoad(pTags);
        // The three attributes take positions 0, 1 and 2. Cases use GetAttribute(0) for LemmaSign
        // and GetAttribute(2) for the one that refers to the list.
        AddAttr(pEntry, 1, ATTR_CDATA, L"LemmaSign");
        AddAttr(pEntry, 3, ATTR_NDATA, L"Frequency");
        AddAttr(pEntry, 10002, ATTR_LISTN, L"Tags", ATTRDEF_IMPLIED, nullptr, pTags);
        // Sense becomes child 0 with no flags and Note child 1 with the read-only flag, which is
        // why GetChildFlags gives 0 and 1 for them, and 0 again for position 2, which does not
        // exist.
        pEntry->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
        pEntry->AddChildElement(pNote, CHILD_ZEROORONE, CHILDFLAG_READONLY);
        pSense->AddChildElement(pNote, CHILD_ZEROORMORE, 0);
        // With IDs 1 and 2 taken, the first unused reference type ID is 3.
        dtd.AddCrossRefType(new tcRefType(1, L"See"));
        dtd.AddCrossRefType(new tcRefType(2, L"Compare"));
        pRefLabels = new tcRefLabelSet();
        pRefLabels->SetName(L"English");
        pRefLabels->AddLabel(1, L"see", L"see");
        pRefLabels->AddLabel(2, L"cf.", L"cf.");
        dtd.AddRefLabelSet(pRefLabels);
        // The counters are set by hand, one above the highest IDs used here: attribute 10002 gives
        // 10003, list 7 gives 8.
        dtd.SetNextTypeID(10003);
        dtd.SetNextListID(8);
    }
    // Makes the schema's objects known under fixed global names. The reference label set is left
    // out, so cases reach it through dtd:GetRefLabelSet. Calling this again would simply bind the
    // names anew.
    void Publish(lua_State* L)
    {
        tPublish(L, "dtd", &dtd, "tcDTD");
        tPublish(L, "entry", pEntry, "tcElement");
        tPublish(L, "sense", pSense, "tcElement");
        tPublish(L, "note", pNote, "tcElement");
        tPublish(L, "tags", pTags, "tcAttrList");
        tPublish(L, "labels", pLabels, "tcLabelSet");
    }
};

// Lists the child types' names in order, separated by commas, or "" without children. It reads the
// model directly, so a result can be checked without going through the bindings.
std::string Names(const tcElement* pElement)
{
    std::string s;
    for (unsigned i = 0; i < pElement->GetNumChildren(); ++i)
        s += (i ? "," : "") + wxString(pElement->GetChildElement(static_cast<int>(i))->GetName()).utf8_string();
    return s;
}
}

using namespace qschematest;

TEST(LuaDTDBindings, CountersLookupsAndPositionsBehaveAsSpecified)
{
    qtest::tcApiState state;
    // Declared after the Lua state and so destroyed before it. The globals still name schema
    // objects when the state closes, so they must stay borrowed references that the state does not
    // delete.
    tsSchema s;
    s.Publish(state.L);
    // The cases run in order on one state and one schema, so each sees what earlier ones changed.
    // Results are joined with commas, nil is written out and an empty text leaves nothing between
    // the commas. In the first case AssignTypeID returns 10000 and moves the counter on to 10001.
    // Recalculating raises a list counter of 2 to 8 but leaves 50 alone, and the 50 then stays for
    // the cases that follow.
    qtest::ExpectLuaCases(state.L, {
        // Counters of a new schema, read, assigned and set.
        {"local d = tcDTD:new() local a, b, c = d:GetNextTypeID(), d:GetNextListID(), d:AssignTypeID() "
         "local r = d:GetNextTypeID() d:delete() return a, b, c, r",
         "10000,1,10000,10001"},
        {"local d = tcDTD() d:SetNextListID(5) return d:AssignListID(), d:GetNextListID()", "5,6"},
        {"local d = tcDTD() d:SetNextTypeID(3) return d:GetNextTypeID()", "3"},
        // Raised above list 7 and its items only, never lowered.
        {"dtd:SetNextListID(2) dtd:CalculateNextListID() local a = dtd:GetNextListID() "
         "dtd:CalculateNextListID() return a, dtd:GetNextListID()",
         "8,8"},
        {"dtd:SetNextListID(50) dtd:CalculateNextListID() return dtd:GetNextListID()", "50"},
        // Look-ups: exact names, IDs, nil for nothing.
        {"return dtd:FindElementByName('Sense'):GetID(), dtd:FindElementByName('sense'), dtd:FindElementByName(nil)",
         "10000,nil,nil"},
        {"return dtd:GetElementByID(10001):GetName(), dtd:GetElementByID(99)", "Note,nil"},
        {"return dtd:GetNumElements(), dtd:GetElement(0):GetName(), dtd:GetElement(dtd:GetNumElements()), "
         "dtd:GetElement(-1)",
         "3,Entry,nil,nil"},
        {"return dtd:GetNumLists(), dtd:GetAttrList(0):GetName(), dtd:GetAttrList(1), dtd:GetListIndex(tags)",
         "1,Tags,nil,0"},
        {"return dtd:FindListByName('Tags') == tags, dtd:FindListByName('tags'), dtd:FindListByID(7) == tags, "
         "dtd:FindListByID(8)",
         "true,nil,true,nil"},
        {"return dtd:GetListIndex(tcAttrList('Tags')), dtd:GetListIndex(nil)", "-1,-1"},
        // Reference types and their labels.
        {"return dtd:GetNumCrossRefTypes(), dtd:GetCrossRefTypeByIndex(1):GetName(), "
         "dtd:GetCrossRefTypeByID(1):GetName(), dtd:GetCrossRefTypeByName('Compare'):GetID(), "
         "dtd:GetCrossRefTypeByName('see'), dtd:GetCrossRefTypeByID(3)",
         "2,Compare,See,2,nil,nil"},
        {"return dtd:GetNumRefLabelSets(), dtd:GetRefLabelSet(0) ~= nil, dtd:GetUnusedCrossRefTypeID()", "1,true,3"},
        // Positions outside the lists: nil, or nothing changes.
        {"return dtd:GetCrossRefTypeByIndex(2), dtd:GetCrossRefTypeByIndex(-1), dtd:GetRefLabelSet(1), "
         "dtd:GetRefLabelSet(-1)",
         "nil,nil,nil,nil"},
        {"dtd:SwopElements(0, 3) dtd:SwopElements(-1, 0) dtd:SwopLists(0, 1) dtd:SwopCrossRefTypes(0, 0) "
         "dtd:SwopCrossRefTypes(1, 2) dtd:DeleteEntity(0) dtd:DeleteRefLabelSet(1) dtd:DeleteRefLabelSet(-1) "
         "return dtd:GetElement(0):GetName(), dtd:GetCrossRefTypeByIndex(0):GetName(), dtd:GetNumRefLabelSets()",
         "Entry,See,1"},
        {"dtd:SwopElements(0, 2) local a = dtd:GetElement(0):GetName() dtd:SwopElements(0, 2) "
         "return a, dtd:GetElement(0):GetName()",
         "Note,Entry"},
    });
    // Read from C++ to show that the label set outlived the two DeleteRefLabelSet calls with
    // positions 1 and -1, and that the label for type 1 is unchanged.
    EXPECT_STREQ(s.pRefLabels->GetLabelS(1), L"see");
}

TEST(LuaDTDBindings, NewReferenceTypesEntitiesAndDestroy)
{
    qtest::tcApiState state;
    tsSchema s;
    s.Publish(state.L);
    tPublish(state.L, "reflabels", s.pRefLabels, "tcRefLabelSet");
    // A schema without reference types numbers them from 1.
    qtest::ExpectLuaCases(state.L, {
        {"d0 = tcDTD() return d0:AddNewRefType('Synonym'), d0:AddNewRefType('Antonym'), d0:GetUnusedCrossRefTypeID()",
         "1,2,3"},
        {"return dtd:AddNewRefType('Synonym'), dtd:GetCrossRefTypeByID(3):GetName()", "3,Synonym"},
        {"return dtd:AddEntity('copy', '\\194\\169'), dtd:AddEntity('copy', '(c)'), dtd:AddEntity('reg', 'R')",
         "true,false,true"},
        {"dtd:SwopCrossRefTypes(0, 2) return dtd:GetCrossRefTypeByIndex(0):GetName()", "Synonym"},
    });
    // The label set got its label for type 3 through AddNewRefType alone: the name of the new type
    // is used for both texts until somebody changes them.
    EXPECT_STREQ(s.pRefLabels->GetLabelS(3), L"Synonym");
    EXPECT_STREQ(s.pRefLabels->GetLabelP(3), L"Synonym");
    // The types stood as See, Compare, Synonym. Swapping 0 and 2 puts Synonym first, and the label
    // set must follow, so its first label now belongs to type 3.
    EXPECT_EQ(s.pRefLabels->GetLabelTypeIDByIndex(0), 3);
    // Three AddEntity calls leave two entities, since the second "copy" was no new one. The check
    // ends the test on failure because the next lines use the entity at position 0.
    ASSERT_EQ(s.dtd.GetNumEntities(), 2u);
    EXPECT_STREQ(s.dtd.GetEntity(0)->GetEntity(), L"copy");
    // AddEntity returned false for the repeated name but still replaced the value, so the first
    // text is gone.
    EXPECT_STREQ(s.dtd.GetEntity(0)->GetValue(), L"(c)");

    // Set up only now, so that the changes made above are not in the log.
    tcEventLog log({&Evt_RefTypePreDelete, &Evt_ListToBeRemoved, &Evt_ListRemoved});
    log.Name(&s.dtd, "dtd");
    log.Name(s.pTags, "tags");
    // Entity 1 is "reg". Type 9 does not exist and changes nothing, while type 2 goes and two of
    // three types remain. The list passed to DeleteList has the right name but is another object,
    // so the schema keeps its own: lists are told apart by identity and not by name.
    qtest::ExpectLuaCases(state.L, {
        {"dtd:DeleteEntity(1) dtd:DeleteCrossRefType(9) dtd:DeleteCrossRefType(2) "
         "return dtd:GetNumCrossRefTypes(), dtd:GetCrossRefTypeByID(2)",
         "2,nil"},
        {"dtd:DeleteList(tcAttrList('Tags')) return dtd:GetNumLists()", "1"},
    });
    // The unknown type 9 and the foreign list fired none of the watched events. The single entry
    // carries the type's ID as its data.
    EXPECT_EQ(log.Text(), "RefTypePreDelete(dtd,2)");
    // Deleting a type also takes its label out of the reference label set, so no label is left
    // without a type.
    EXPECT_FALSE(s.pRefLabels->HasLabel(2));
    EXPECT_EQ(s.dtd.GetNumEntities(), 1u);
    log.Clear();
    // Attribute 2 of Entry used the list. It must lose its pointer together with the list, or it
    // would refer to freed memory.
    qtest::ExpectLuaCases(state.L, {
        {"dtd:DeleteList(tags) return dtd:GetNumLists(), entry:GetAttribute(2):GetList()", "0,nil"},
    });
    // The first event fires while the list still exists and hands over the object. The second
    // comes after the deletion and can carry only the ID, 7. Handlers that need the list itself
    // have to use the first.
    EXPECT_EQ(log.Text(), "ListToBeRemoved(dtd,tags) ListRemoved(dtd,7)");

    // Destroy empties the schema and sets the counters back to those of a new one, 10000 and 1.
    // The pointers held in s are invalid from here on; only its dtd may still be used.
    qtest::ExpectLuaCases(state.L, {
        {"return dtd:Destroy(), dtd:GetNumElements(), dtd:GetNumLists(), dtd:GetNumCrossRefTypes(), "
         "dtd:GetNumRefLabelSets(), dtd:FindElementByName('Entry'), dtd:GetNextTypeID(), dtd:GetNextListID()",
         "true,0,0,0,0,nil,10000,1"},
        // References to what Destroy deleted are emptied in the program's
        // state; here they are simply not used again.
    });
}

// Ownership decides who deletes an object. What a script makes with new belongs to the script
// until an owner takes it. What it makes by calling the class or with new_local belongs to Lua's
// collector, and what it gets from the model belongs to the model. Only the first kind may be
// handed over, and only once, since otherwise two sides would delete the same object.
TEST(LuaDTDBindings, OwnersTakeOnlyWhatTheScriptOwns)
{
    qtest::tcApiState state;
    tsSchema s;
    s.Publish(state.L);
    tcEventLog log({&Evt_ElementAdded, &Evt_ListAdded, &Evt_LabelSetAdded});
    log.Name(&s.dtd, "dtd");
    log.Name(s.pTags, "tags");
    // The element count runs through the cases: 3 at the start, 4 after Extra, still 4 after the
    // refusals and the nil calls, 5 after e2. InsertAttribute at 5 is refused because sense has no
    // attributes; position 0 equals the count and is accepted, so the same attribute can still be
    // added after the first attempt.
    qtest::ExpectLuaCases(state.L, {
        // Made with new and handed over once: taken, and no longer the
        // script's to delete.
        {"e = tcElement:new(dtd) e:SetName('Extra') dtd:AddElement(e) return dtd:GetNumElements(), "
         "dtd:FindElementByName('Extra') == e",
         "4,true"},
        {"e:delete()", "error: 'delete' refused"},
        {"local d2 = tcDTD() d2:AddElement(e)", "error: 'AddElement' refused: the object is not the script's own"},
        {"dtd:AddElement(entry)", "error: 'AddElement' refused"},
        {"dtd:AddElementLoad(tcElement(dtd))", "error: 'AddElementLoad' refused"},
        {"dtd:AddAttrList(tcAttrList('x'))", "error: 'AddAttrList' refused"},
        {"dtd:AddAttrListLoad(tags)", "error: 'AddAttrListLoad' refused"},
        {"dtd:AddCrossRefType(tcRefType:new_local(5, 'x'))", "error: 'AddCrossRefType' refused"},
        {"dtd:AddCrossRefType(dtd:GetCrossRefTypeByIndex(0))", "error: 'AddCrossRefType' refused"},
        {"dtd:AddRefLabelSet(dtd:GetRefLabelSet(0))", "error: 'AddRefLabelSet' refused"},
        {"entry:AddAttribute(tcAttribute(entry))", "error: 'AddAttribute' refused"},
        {"sense:AddAttribute(entry:GetAttribute(0))", "error: 'AddAttribute' refused"},
        {"entry:InsertAttribute(0, tcAttribute(entry))", "error: 'InsertAttribute' refused"},
        {"tags:AddLabelSet(tcLabelSet())", "error: 'AddLabelSet' refused"},
        {"tags:AddLabelSetLoad(labels)", "error: 'AddLabelSetLoad' refused"},
        // Nil is no object: nothing happens.
        {"dtd:AddElement(nil) entry:AddAttribute(nil) tags:AddLabelSet(nil) return dtd:GetNumElements(), "
         "entry:GetNumAttributes(), tags:GetNumLabelSets()",
         "4,3,1"},
        // A refused insert position leaves the attribute the script's own.
        {"local a = tcAttribute:new(sense) sense:InsertAttribute(5, a) local n = sense:GetNumAttributes() "
         "sense:InsertAttribute(0, a) return n, sense:GetNumAttributes(), a:GetAttributeIndex()",
         "0,1,0"},
        {"local l = tcAttrList:new('Extra') l:SetID(dtd:AssignListID()) dtd:AddAttrListLoad(l) "
         "local ls = tcLabelSet:new() tags:AddLabelSet(ls) return dtd:GetNumLists(), tags:GetNumLabelSets()",
         "2,2"},
        {"local t = tcRefType:new(9, 'Extra') dtd:AddCrossRefType(t) return dtd:GetCrossRefTypeByID(9) == t", "true"},
        {"local e2 = tcElement:new(dtd) dtd:AddElementLoad(e2) return dtd:GetNumElements()", "5"},
    });
    // One event each for the adds with events; the Load forms fire none.
    const std::string sLog = log.Text();
    // The 17 characters are exactly "ElementAdded(dtd,". The rest is the new element's address,
    // which is not known beforehand.
    EXPECT_EQ(sLog.substr(0, 17), "ElementAdded(dtd,") << sLog;
    // Each entry contains one opening bracket, so counting brackets counts events: one for the
    // element and one for the label set. The reference type's add is not among the watched events.
    EXPECT_EQ(std::count(sLog.begin(), sLog.end(), '('), 2) << sLog;
    EXPECT_NE(sLog.find("LabelSetAdded(tags,"), std::string::npos) << sLog;
}

TEST(LuaElementBindings, FieldsFlagsClassesAndChildRelations)
{
    qtest::tcApiState state;
    tsSchema s;
    s.Publish(state.L);
    // The flag values can be followed bit by bit. Allowing PCDATA adds 16, so 1 becomes 17, and
    // disallowing it gives 1 again. Enabling 96 gives 97, and clearing 33 leaves 64. The ID is an
    // unsigned 32-bit number, so -1 reads back as 4294967295, whereas a class keeps its sign and
    // -3 stays -3.
    qtest::ExpectLuaCases(state.L, {
        {"local e = tcElement(dtd) return e:GetName(), e:GetID(), e:GetClass(), e:GetFlags(), e:AllowsPCDATA(), "
         "e:GetNumChildren(), e:GetNumAttributes(), e:IsGroup(), e:GetDTD() == dtd",
         ",0,0,0,false,0,0,false,true"},
        // Retired node classes are stored as NODE_NODE.
        {"local e = tcElement(dtd) local r = {} for _, c in ipairs({5, 8, 9, 10, 12, 4, 11, 13, -3}) do "
         "e:SetClass(c) r[#r + 1] = e:GetClass() end return table.concat(r, ' ')",
         "0 0 0 0 0 4 11 13 -3"},
        {"local e = tcElement(dtd) e:SetFlags(1) e:SetAllowPCDATA(true) local a = e:GetFlags() "
         "e:SetAllowPCDATA(false) local b = e:GetFlags() e:EnableFlags(96) e:ClearFlags(33) "
         "return a, b, e:GetFlags(), e:AllowsPCDATA()",
         "17,1,64,false"},
        // The switch is required; nil counts as false.
        {"entry:SetAllowPCDATA()", "error: error in function 'SetAllowPCDATA'."},
        {"local e = tcElement(dtd) e:SetAllowPCDATA(true) e:SetAllowPCDATA(nil) return e:GetFlags()", "0"},
        {"local e = tcElement(dtd) e:SetID(-1) return e:GetID()", "4294967295"},
        // Positions not below the count.
        {"return entry:GetChildElement(entry:GetNumChildren()), entry:GetChildElement(-1), entry:GetAttribute(-1), "
         "entry:GetChildFlags(-1), entry:GetChildFlags(1), entry:GetChildFlags(2)",
         "nil,nil,nil,0,1,0"},
        {"entry:RemoveChildElement(entry:GetNumChildren()) entry:SetChildFlags(9, 1) entry:SetChildRelationship(9, 0) "
         "return entry:GetNumChildren()",
         "2"},
        {"return entry:MoveElement(0, 0), entry:MoveElement(0, entry:GetNumChildren()), entry:MoveElement(-1, 0)",
         "false,false,false"},
        {"return entry:GetChildIndexByName('Note'), entry:GetChildIndexByName('note'), entry:GetChildIndexByID(10000), "
         "entry:GetChildIndexByID(1), entry:FindChildByID(10001) == note, entry:FindChildByID(1)",
         "1,-1,0,-1,true,nil"},
    });
    // A, B, C moved from 0 to 2 gives B, C, A.
    tcElement* pList = AddType(s.dtd, L"List", 10005, NODE_NODE);
    // The children start as Entry, Sense, Note, the A, B, C of the move, each with the same
    // constraint and no flags, so later differences come from the cases alone.
    pList->AddChildElement(s.pEntry, CHILD_ONE, 0);
    pList->AddChildElement(s.pSense, CHILD_ONE, 0);
    pList->AddChildElement(s.pNote, CHILD_ONE, 0);
    tPublish(state.L, "list", pList, "tcElement");
    // After the move the list is Sense, Note, Entry, and the Note at 1 gets a new constraint and
    // flag. A second Note goes in front and a Sense at the end, position 4 being equal to the
    // count, which makes five. Positions 9, -1 and 6 and a nil element are ignored. Removing child
    // 0 takes the second Note away. Removing by ID 10000 takes both Sense relations, not just the
    // first, so two children remain.
    qtest::ExpectLuaCases(state.L, {
        {"return list:MoveElement(0, 2)", "true"},
        {"list:SwopChildElements(0, 3) list:SwopChildElements(-1, 1) return list:GetChildElement(0):GetName()",
         "Sense"},
        {"list:SetChildRelationship(1, CHILD_ONEORMORE) list:SetChildFlags(1, CHILDFLAG_READONLY) "
         "return list:GetChildFlags(1)",
         "1"},
        // A relation is copied in: later changes to it stay outside.
        {"local r = tcChildRelation() r.pElement = note r.eConstraint = CHILD_ZEROORONE r.nFlags = 0 "
         "list:AddChildElementAt(0, r) r.nFlags = 1 r.pElement = entry return list:GetChildFlags(0), "
         "list:GetChildElement(0):GetName()",
         "0,Note"},
        // The four-argument form, and its checked position.
        {"list:AddChildElementAt(4, sense, CHILD_ONE, 1) list:AddChildElementAt(9, sense, CHILD_ONE, 1) "
         "list:AddChildElementAt(-1, sense, CHILD_ONE, 1) list:AddChildElementAt(0, nil, CHILD_ONE, 1) "
         "return list:GetNumChildren(), list:GetChildFlags(4)",
         "5,1"},
        {"local r = tcChildRelation() r.pElement = note list:AddChildElementAt(6, r) return list:GetNumChildren()",
         "5"},
        // A relation that is nil, or a fourth argument, hands the call to the
        // four-argument form, which does not fit either.
        {"list:AddChildElementAt(0, nil)", "error: error in function 'AddChildElementAt'."},
        {"list:AddChildElementAt(0, tcChildRelation(), 1)", "error: error in function 'AddChildElementAt'."},
        {"list:RemoveChildElement(0) list:RemoveChildElementByID(10000) return list:GetNumChildren()", "2"},
        {"list:AddChildElement(nil, 0, 0) return list:GetNumChildren()", "2"},
    });
    // Note carries the constraint and flags written to its relation above.
    EXPECT_EQ(Names(pList), "Note,Entry");
    // Points into the element's own relations, so it is read at once and not kept across later
    // changes to the children.
    const tcChildRelation* pRel = pList->GetChildRelation(0);
    ASSERT_NE(pRel, nullptr);
    // The constraint was set while the relation stood at position 1. It since moved to 2 and then
    // to 0, which shows that constraint and flags travel with the relation instead of staying at a
    // position.
    EXPECT_EQ(pRel->eConstraint, CHILD_ONEORMORE);
    EXPECT_EQ(pRel->nFlags, 1);
    // Entry's relation was never written to and still has the constraint it was created with.
    EXPECT_EQ(pList->GetChildRelation(1)->eConstraint, CHILD_ONE);
    // The constraint written by SetChildRelationship lands in the model.
    tPublish(state.L, "list", pList, "tcElement");
    qtest::RunLua(state.L, "list:SetChildRelationship(0, CHILD_ZEROORONE)");
    EXPECT_EQ(pList->GetChildRelation(0)->eConstraint, CHILD_ZEROORONE);
}

TEST(LuaAttributeBindings, DefinitionFieldsAndChildRelationVariables)
{
    qtest::tcApiState state;
    tsSchema s;
    s.Publish(state.L);
    // Watches renames only, to tell SetName, which just stores the text, from RenameAttribute,
    // which announces the change.
    tcEventLog log({&Evt_ElementAttributeRenamed});
    // Building an attribute with an owner does not add it there: its index is -1 and sense still
    // counts none. TestFlag is true if at least one of the asked bits is set, so with flags 3 the
    // test for 6 succeeds through bit 2. Clearing 1 leaves 2, and enabling 256 gives 258. A
    // constraint of 2.7 is cut to 2. The global "made" is assigned before the failing line, so the
    // relation exists after the error.
    qtest::ExpectLuaCases(state.L, {
        {"a = tcAttribute:new(sense) return a:GetOwnerElement() == sense, a:GetID(), a:GetName(), a:GetDefault(), "
         "a:GetType(), a:GetDefaultType(), a:GetFlags(), a:GetList(), a:GetAttributeIndex(), sense:GetNumAttributes()",
         "true,0,,,0,2,0,nil,-1,0"},
        {"return tcAttribute(nil):GetOwnerElement()", "nil"},
        {"a:SetFlags(3) local r = {a:TestFlag(2), a:TestFlag(4), a:TestFlag(6)} a:ClearFlags(1) local c = a:GetFlags() "
         "a:EnableFlags(256) return r[1], r[2], r[3], c, a:GetFlags()",
         "true,false,true,2,258"},
        {"a:SetType(99) a:SetDefaultType(-4) return a:GetType(), a:GetDefaultType()", "99,-4"},
        {"a:SetList(tags) local l = a:GetList() a:SetList(nil) return l == tags, a:GetList()", "true,nil"},
        {"a:SetAttributeIndex(7) a:SetDefault('x\\195\\169') return a:GetAttributeIndex(), a:GetDefault()",
         "7,x\xc3\xa9"},
        {"a:SetName('Label') return a:GetName()", "Label"},
        {"a:delete() return 1", "1"},
        // Child relations: defaults, and their variables' checks.
        {"local r = tcChildRelation() return r.eConstraint, r.pElement, r.nFlags", "1,nil,0"},
        {"made = tcChildRelation:new() made.nFlags = 'x'", "error: invalid type in variable assignment."},
        {"local r = tcChildRelation() r.pElement = tags", "error: invalid type in variable assignment."},
        {"local r = tcChildRelation() r.pElement = sense r.pElement = nil r.eConstraint = 2.7 "
         "return r.pElement, r.eConstraint",
         "nil,2"},
        {"local r = tcChildRelation() r.eConstraint = -1 return r.eConstraint", "-1"},
        {"return tcChildRelation.eConstraint", "error: invalid 'self' in accessing variable 'eConstraint'"},
        {"return rawget(tcChildRelation, 'delete'), type(rawget(tcChildRelation, '.call'))", "nil,function"},
    });
    // The class has no delete for scripts, so the relation a snippet made with new has to be freed
    // from here, or it would be reported as a leak.
    qtest::DeleteScriptNew<tcChildRelation>(state.L, "made");
    // SetName was called above and left no entry.
    EXPECT_EQ(log.Text(), "");
    tcAttribute* pLemma = s.pEntry->GetAttribute(0);
    log.Name(pLemma, "lemma");
    qtest::ExpectLuaCases(state.L, {
        {"entry:GetAttribute(0):RenameAttribute('Headword') return entry:GetAttribute(0):GetName()", "Headword"},
    });
    // The attribute is both sender and data of the event. It was named after the earlier cases had
    // run, which is early enough because names are looked up when an event arrives.
    EXPECT_EQ(log.Text(), "ElementAttributeRenamed(lemma,lemma)");
}

// Node values follow the slot they were stored in, whatever the definitions
// do afterwards: reads of a slot whose definition changed family are empty,
// and the values are freed by what they hold (the suite runs under ASan).
TEST(LuaAttributeBindings, NodeValuesSurviveDefinitionChangesWithoutSlotUpdates)
{
    qtest::tcApiState state;
    tcDocument doc;
    doc.CreateDoc(L"");
    // The schema belongs to the document and goes with it, so it is only referred to here.
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pElement = AddType(dtd, L"Entry", 4, NODE_NODE);
    tcAttrList* pList = new tcAttrList(L"Tags");
    pList->SetID(1);
    pList->AddListItem(2, L"noun", true);
    pList->AddListItem(3, L"verb", true);
    dtd.AddAttrListLoad(pList);
    tcAttribute* pText = AddAttr(pElement, 1, ATTR_CDATA, L"Text");
    tcAttribute* pNumber = AddAttr(pElement, 2, ATTR_NDATA, L"Number");
    tcAttribute* pOne = AddAttr(pElement, 3, ATTR_LIST, L"One", ATTRDEF_IMPLIED, nullptr, pList);
    tcAttribute* pMany = AddAttr(pElement, 4, ATTR_LISTN, L"Many", ATTRDEF_IMPLIED, nullptr, pList);
    tcAttribute* pScript = AddAttr(pElement, 5, ATTR_LUASCRIPT, L"Script");
    // Created after the five definitions, so the node has slots 0 to 4 in their order: text,
    // number, single item, item list, script. ASSERT is used because everything below needs the
    // node.
    tcNode* pNode = doc.AllocateElementByID(4, true, false);
    ASSERT_NE(pNode, nullptr);
    pNode->SetAttributeSByID(1, L"hello");
    pNode->SetAttributeIByID(2, 42);
    pNode->SetAttributeListID(pOne, 3);
    // Two calls append to the same value, giving the list of items 2 and 3, while the single-item
    // attribute above holds just one ID.
    pNode->AddAttributeListID(pMany, 2);
    pNode->AddAttributeListID(pMany, 3);
    pNode->SetAttributeSByID(5, L"return 1");
    // The values are first read with matching definitions, so an empty text further down can be
    // put down to the changed definitions and not to a value that was never stored.
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pText, nullptr), L"hello");
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pNumber, nullptr), L"42");
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pOne, nullptr), L"verb");
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pMany, L","), L"noun,verb");

    tPublish(state.L, "e", pElement, "tcElement");
    tcEventLog log({&Evt_ElementAttributeDeleted});
    log.Name(pElement, "e");
    // Deleting definition 0 moves the others down by one: Number 0, One 1, Many 2, Script 3. The
    // node is not told and its values stay in their old slots. The deleted definition is gone, so
    // pText may not be used any more.
    qtest::ExpectLuaCases(state.L, {
        {"return e:DeleteAttribute(e:GetAttribute(0)), e:GetNumAttributes(), e:GetAttribute(0):GetName(), "
         "e:GetAttribute(0):GetAttributeIndex(), e:GetAttribute(3):GetAttributeIndex()",
         "true,4,Number,0,3"},
        // Not this element type's own: nothing happens.
        {"return e:DeleteAttribute(tcAttribute(e)), e:DeleteAttribute(nil), e:GetNumAttributes()", "false,false,4"},
    });
    // The data of the event is the former index, 0, which a handler would need to move node values
    // along. The two refused deletions add nothing.
    EXPECT_EQ(log.Text(), "ElementAttributeDeleted(e,0)");
    // Slot 0 holds the old text, now read through the number definition.
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pNumber, nullptr), L"");
    // One now reads slot 1, which holds the number 42. Taking that for an item ID would give a
    // wrong text, so the result must be empty.
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pOne, nullptr), L"");
    // Many now reads slot 2 with its single item, and Script below reads slot 3 with the item
    // list. Taking one for the other would mean following a value that is no pointer of the
    // expected kind, so the stored kind must be checked before a read.
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pMany, L","), L"");
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pScript, nullptr), L"");

    // A swap that brings a definition back to a slot of its family reads
    // that slot's value again.
    qtest::ExpectLuaCases(state.L, {
        {"e:SwopAttributes(0, 9) e:SwopAttributes(-1, 0) e:SwopAttributes(2, 3) "
         "return e:GetAttribute(2):GetName(), e:GetAttribute(3):GetAttributeIndex()",
         "Script,3"},
    });
    // Slot 2 holds the item of One, slot 3 the item list of Many.
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pScript, nullptr), L"");
    // The swap of 2 and 3 put Many back on slot 3, where its two items still are. The mismatched
    // reads before did not damage them.
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pMany, L","), L"noun,verb");
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pOne, nullptr), L"");

    // A type changed between families on a live definition: the value stays
    // where it was and reads again once the family matches.
    tcAttribute* pSecond = AddAttr(pElement, 6, ATTR_CDATA, L"Second");
    // Made after the sixth attribute was defined, so this node has a proper slot for it. In the
    // older node the same position, 4, still holds the script text.
    tcNode* pOther = doc.AllocateElementByID(4, true, false);
    pOther->SetAttributeSByID(6, L"kept");
    tPublish(state.L, "second", pSecond, "tcAttribute");
    qtest::ExpectLuaCases(state.L, {{"second:SetType(ATTR_LISTN)", ""}});
    EXPECT_EQ(pOther->GetAttributeDisplayAsString(pSecond, L","), L"");
    // The slot holds a text while its definition says item list. The call must not treat the text
    // as a list, and the last read in this block shows that it left the value untouched.
    pOther->AddAttributeListID(pSecond, 2);
    qtest::ExpectLuaCases(state.L, {{"second:SetType(ATTR_NDATA)", ""}});
    EXPECT_EQ(pOther->GetAttributeDisplayAsString(pSecond, nullptr), L"");
    qtest::ExpectLuaCases(state.L, {{"second:SetType(ATTR_CDATA)", ""}});
    // The value went through two foreign types, one attempted write and two empty reads, and is
    // unchanged once the definition is of the text family again.
    EXPECT_EQ(pOther->GetAttributeDisplayAsString(pSecond, nullptr), L"kept");

    // A deleted list leaves its attributes without a list; their values are
    // kept as item IDs and read as empty texts.
    tPublish(state.L, "d", &dtd, "tcDTD");
    qtest::ExpectLuaCases(state.L, {
        {"d:DeleteList(d:FindListByName('Tags')) return d:GetNumLists(), e:GetAttribute(3):GetList()", "0,nil"},
    });
    // Both definitions lose the pointer, not just the one the snippet looked at.
    EXPECT_EQ(pMany->GetList(), nullptr);
    EXPECT_EQ(pOne->GetList(), nullptr);
    // Many is on the right slot and its IDs are still there, but without a list there is nothing
    // to turn them into texts.
    EXPECT_EQ(pNode->GetAttributeDisplayAsString(pMany, L","), L"");
    EXPECT_EQ(pNode->GetAttributeDisplayAsStringByIndex(1, nullptr), L"");
    // The nodes were never put into the document's tree, so the test has to delete them, and it
    // does so while the schema they were made from still exists.
    delete pNode;
    delete pOther;
    doc.DeleteDoc();
}

TEST(LuaListBindings, ItemsLabelsQuietFlagsAndTheirEvents)
{
    qtest::tcApiState state;
    tsSchema s;
    s.Publish(state.L);
    tcEventLog log({&Evt_ListChanged, &Evt_ListItemRenamed, &Evt_ListItemRemoved, &Evt_LabelSetAdded,
                    &Evt_LabelSetRemoved, &Evt_LabelSetChanged, &Evt_LabelRenamed, &Evt_LabelRemoved,
                    &Evt_ListOrderChanged});
    log.Name(s.pTags, "tags");
    log.Name(s.pLabels, "labels");
    // A free-standing list, so no schema is involved. FindByText returns an item ID and is exact
    // about case, with 0 for no match, while GetIndexFromID uses -1 because 0 is a valid position.
    // Destroy empties the list and resets name and ID but leaves the object usable, so it still
    // has to be deleted.
    qtest::ExpectLuaCases(state.L, {
        {"l = tcAttrList:new('Parts') return l:GetName(), l:GetID(), l:GetNumItems(), l:GetNumLabelSets()",
         "Parts,0,0,0"},
        {"l:AddListItem(5, 'noun') l:AddListItem(6, 'verb', true) return l:GetNumItems(), l:GetItemID(0), "
         "l:GetItemText(1)",
         "2,5,verb"},
        {"return l:FindByText('noun'), l:FindByText('NOUN'), l:GetItemID(l:GetNumItems()), l:GetIndexFromID(9), "
         "l:GetTextFromID(9), l:GetLabelSet(l:GetNumLabelSets())",
         "5,0,0,-1,,nil"},
        // Positions the model would only assert on: "", 0 or nothing.
        {"l:InsertListItem(3, 7, 'x') l:RenameListItem(2, 'x') l:RemoveListItem(2) l:RemoveListItem(-1) "
         "l:SwopListItems(0, 0) l:SwopListItems(0, 2) return l:GetNumItems(), l:GetItemText(2), l:GetItemText(-1), "
         "l:GetItemText(0)",
         "2,,,noun"},
        {"l:Destroy() return l:GetNumItems(), l:GetID(), l:GetName(), l:GetNumLabelSets()", "0,0,,0"},
        {"l:delete() return 1", "1"},
    });
    // Only the item added without the quiet flag announced itself.
    const std::string sFirst = log.Text();
    // The list made in the snippet has no name in the log, so its address follows the bracket and
    // only the start can be compared.
    EXPECT_EQ(sFirst.rfind("ListChanged(", 0), 0u) << sFirst;
    EXPECT_EQ(std::count(sFirst.begin(), sFirst.end(), '('), 1) << sFirst;
    log.Clear();

    // Swaps pair labels with items by position; a set too short keeps its own.
    tcLabelSet* pShort = new tcLabelSet();
    log.Name(pShort, "short");
    // Has a label for item 5 only, so there is nothing at position 1 to swap with.
    pShort->AddLabel(5, L"n.");
    s.pTags->AddLabelSetLoad(pShort);
    tPublish(state.L, "short", pShort, "tcLabelSet");
    // The swap turns items 5, 6 into 6, 5 and the full label set follows, so Verb comes first. The
    // short set keeps item 5 at position 0. The second swap, with the quiet flag, restores the
    // order of both.
    qtest::ExpectLuaCases(state.L, {
        {"tags:SwopListItems(0, 1) return tags:GetItemID(0), labels:GetLabelIDFromIndex(0), "
         "labels:GetLabelByIndex(0), short:GetLabelIDFromIndex(0), short:GetNumLabels()",
         "6,6,Verb,5,1"},
        {"tags:SwopListItems(0, 1, true) return tags:GetItemID(0), labels:GetLabelIDFromIndex(0)", "5,5"},
    });
    // One entry for two swaps: the quiet one changed the data without an event.
    EXPECT_EQ(log.Text(), "ListChanged(tags,tags)");
    log.Clear();
    // Item 5 is at position 0 again. Its labels go from both sets by ID, leaving one label in the
    // full set and none in the short one.
    qtest::ExpectLuaCases(state.L, {
        {"tags:RemoveListItem(0) return tags:GetNumItems(), labels:GetNumLabels(), short:GetNumLabels(), "
         "labels:GetLabelByIndex(0)",
         "1,1,0,Verb"},
    });
    // Each label set's label first, then the item.
    EXPECT_EQ(log.Text(), "LabelRemoved(labels,5) LabelRemoved(short,5) ListItemRemoved(tags,5)");
    log.Clear();
    // The list holds just item 6. Adding 8 gives 6, 8 and inserting 9 in front gives 9, 6, 8, so
    // ID 8 is at index 2. The label sets get no labels for the new items, as the cases further
    // down still count one.
    qtest::ExpectLuaCases(state.L, {
        {"tags:AddListItem(8, 'adj') tags:InsertListItem(0, 9, 'adv') tags:RenameListItem(0, 'adverb') "
         "return tags:GetNumItems(), tags:GetItemText(0), tags:GetIndexFromID(8)",
         "3,adverb,2"},
        {"tags:RenameList('Parts') return tags:GetName()", "Parts"},
    });
    // Adding, inserting and renaming the list report the list itself as data. Renaming an item has
    // its own event with the item's ID, 9.
    EXPECT_EQ(log.Text(), "ListChanged(tags,tags) ListChanged(tags,tags) ListItemRenamed(tags,9) "
                          "ListChanged(tags,tags)");
    log.Clear();

    // Label sets of the list, and labels.
    qtest::ExpectLuaCases(state.L, {
        {"tags:DeleteLabelSet(-1) tags:DeleteLabelSet(tags:GetNumLabelSets()) return tags:GetNumLabelSets()", "2"},
        {"labels:RenameLabel(99, 'x') labels:RemoveLabel(99) labels:SwopLabels(0, 5) labels:SwopLabels(0, 0) "
         "labels:InsertLabel(5, 1, 'x') return labels:GetNumLabels(), labels:GetLabelByIndex(0)",
         "1,Verb"},
        {"return labels:GetLabelIDFromIndex(1), labels:GetLabelIDFromIndex(-1), labels:GetLabelByIndex(1), "
         "labels:GetIndexFromID(6), labels:GetIndexFromID(5), labels:GetLabelByID(6), labels:GetLabelByID(5)",
         "0,0,,0,-1,Verb,"},
        {"labels:InsertLabel(0, 9, 'Adverb') labels:AddLabel(8, 'Adjektiv') labels:RenameLabel(6, 'Verbum') "
         "labels:SwopLabels(0, 2) labels:RemoveLabel(9) return labels:GetNumLabels(), labels:GetLabelByIndex(0), "
         "labels:GetLabelByIndex(1)",
         "2,Adjektiv,Verbum"},
        {"labels:SetName('Deutsch') local a = labels:GetName() labels:RenameLabelSet('German') "
         "return a, labels:GetName()",
         "Deutsch,German"},
        {"return tcLabelSet():GetName(), tcLabelSet():GetNumLabels()", ",0"},
        {"tags:DeleteLabelSet(1) return tags:GetNumLabelSets()", "1"},
    });
    // Calls with unknown IDs or positions leave no trace. Adding and inserting a label together
    // give one ListChanged, sent by the label set and not by the list, and swapping labels gives
    // none. The labels ran through 9, 6, 8, then 8, 6, 9, and then 8, 6. Setting and renaming the
    // set's name give one LabelSetChanged between them.
    EXPECT_EQ(log.Text(), "ListChanged(labels,labels) LabelRenamed(labels,6) LabelRemoved(labels,9) "
                          "LabelSetChanged(labels,labels) LabelSetRemoved(tags,short)");
    log.Clear();
    // Destroy clears the set's name and labels without any of the watched events; the set itself
    // remains in its list.
    qtest::ExpectLuaCases(state.L, {
        {"labels:Destroy() return labels:GetName(), labels:GetNumLabels()", ",0"},
    });
    EXPECT_EQ(log.Text(), "");
}

// A document's schema keeps what the document uses; the document's own
// helpers are the route that removes the uses first.
TEST(LuaDTDBindings, DocumentSchemaKeepsTypesInUse)
{
    qtest::tcApiState state;
    tcDocument doc;
    doc.CreateDoc(L"");
    tcDTD& dtd = *doc.GetDTD();
    tcElement* pRoot = AddType(dtd, L"Dictionary", 1, NODE_DICTIONARY);
    tcElement* pUsed = AddType(dtd, L"Used", 10000, NODE_NODE);
    tcElement* pStyled = AddType(dtd, L"Styled", 10001, NODE_NODE);
    tcElement* pFree = AddType(dtd, L"Free", 10002, NODE_NODE);
    // The style below refers to this attribute, while the one after it is free, so one element
    // type shows both the refused and the permitted deletion.
    tcAttribute* pStyledAttr = AddAttr(pStyled, 10003, ATTR_CDATA, L"Label");
    AddAttr(pStyled, 10004, ATTR_CDATA, L"Plain");
    pRoot->AddChildElement(pUsed, CHILD_ZEROORMORE, 0);
    pRoot->AddChildElement(pFree, CHILD_ZEROORMORE, 0);
    pUsed->AddChildElement(pFree, CHILD_ZEROORMORE, 0);
    tcNode* pRootNode = doc.AllocateElementByID(1, true, false);
    // The cast relies on type 1 having the class NODE_DICTIONARY. The document needs its root set
    // before content can be in use.
    doc.SetDictionary(static_cast<tcDictionary*>(pRootNode));
    // This one node is what puts the type Used in use. Being a permitted child of the root type
    // would not protect it, as the type Free shows.
    pRootNode->AddChildLast(doc.AllocateElementByID(10000, true, false));
    tcStyles* pStyles = new tcStyles(L"Styles");
    doc.AddStyleSet(pStyles);
    tcStyleAttribute* pStyle = new tcStyleAttribute();
    // Element and attribute are filled in before the style is added; these pointers are why
    // neither may be deleted while the style exists.
    pStyle->pElement = pStyled;
    pStyle->pAttribute = pStyledAttr;
    pStyles->AddStyle(pStyle);
    tPublish(state.L, "dtd", &dtd, "tcDTD");
    tPublish(state.L, "root", pRoot, "tcElement");
    // Used is kept by a node and Styled by a style, so both deletions return false and four types
    // remain. Destroy refuses as a whole instead of deleting a part. Free has no node and no
    // style: three types remain and the root's children drop from two to one. The script did not
    // make the schema, so it may not delete it either.
    qtest::ExpectLuaCases(state.L, {
        {"return dtd:DeleteElement(dtd:FindElementByName('Used')), dtd:DeleteElement(dtd:FindElementByName('Styled')), "
         "dtd:GetNumElements()",
         "false,false,4"},
        {"return dtd:Destroy(), dtd:GetNumElements()", "false,4"},
        {"local s = dtd:FindElementByName('Styled') return s:DeleteAttribute(s:GetAttribute(0)), "
         "s:DeleteAttribute(s:GetAttribute(1)), s:GetNumAttributes()",
         "false,true,1"},
        // An unused type goes, with every relation to it.
        {"return dtd:DeleteElement(dtd:FindElementByName('Free')), dtd:GetNumElements(), root:GetNumChildren(), "
         "dtd:DeleteElement(nil), dtd:DeleteElement(tcElement(dtd))",
         "true,3,1,false,false"},
        {"dtd:delete()", "error: 'delete' refused"},
    });
    EXPECT_EQ(Names(pRoot), "Used");
    // The relation from Used to Free went as well, not just the one from the root. One left behind
    // would point to the deleted type.
    EXPECT_EQ(pUsed->GetNumChildren(), 0u);
    doc.DeleteDoc();
    doc.ClearDeleted();
}

TEST(LuaBlockBindings, BytesMeetLuaOnlyAsAddressesTheBlocksHandedOut)
{
    qtest::tcApiState state;
    tcBlock source;
    _tGUID id;
    // Gives the sixteen bytes different values, 0xA0 to 0xAF, so a shifted or shortened copy
    // cannot compare equal at the end of the test.
    for (int i = 0; i < 16; ++i)
        reinterpret_cast<unsigned char*>(&id)[i] = static_cast<unsigned char>(0xA0 + i);
    const char abBytes[] = "abcdefgh";
    // The array has nine bytes with the closing zero, but the block gets only the eight letters.
    source.Create(id, 3, L"Source", abBytes, 8);
    tcBlock target;
    tcBlock empty;
    tPublish(state.L, "src", &source, "const tcBlock");
    tPublish(state.L, "dst", &target, "tcBlock");
    tPublish(state.L, "empty", &empty, "tcBlock");
    tPublish(state.L, "guid", &id, "tGUID");
    // A script can't see block bytes, it only gets an address to pass on. Each address counts for
    // the bytes its block holds now: 4 of 8 are accepted, 9 are refused. Create and Set return the
    // name. The stale case fetches an address from dst and then replaces its bytes, so the old
    // address must be refused even though dst still exists. Setting a block from its own bytes
    // works only if they are copied before the old ones are released.
    qtest::ExpectLuaCases(state.L, {
        // The document's blocks are read-only.
        {"return src:GetName(), src:GetBlockNum(), src:GetSize(), type(src:GetData())", "Source,3,8,userdata"},
        {"src:Set('x', nil, 0)", "error: error in function 'Set'."},
        {"src:Create(guid, 1, 'x', nil, 0)", "error: error in function 'Create'."},
        {"src:Destroy()", "error: error in function 'Destroy'."},
        {"return empty:GetName(), empty:GetData(), empty:GetSize()", ",nil,0"},
        {"return src:GetID() ~= src:GetID()", "true"},
        // Copies from a handed-out address, as many bytes as it holds.
        {"return dst:Create(guid, 7, 'Copy', src:GetData(), src:GetSize()), dst:GetSize(), dst:GetBlockNum()",
         "Copy,8,7"},
        {"return dst:Set('Half', src:GetData(), 4), dst:GetSize()", "Half,4"},
        {"dst:Set('Long', src:GetData(), 9)", "error: error in function 'Set'."},
        {"dst:Create(guid, 1, 'x', nil, 1)", "error: error in function 'Create'."},
        // Other userdata are not block bytes.
        {"dst:Create(guid, 1, 'x', guid, 1)", "error: error in function 'Create'."},
        {"dst:Set('x', dst, 4)", "error: error in function 'Set'."},
        // An address goes stale when its block's bytes are replaced.
        {"local old = dst:GetData() dst:Set('New', src:GetData(), 8) dst:Set('Again', old, 2)",
         "error: error in function 'Set'."},
        // A block set from its own bytes.
        {"return dst:Set('Self', dst:GetData(), 3), dst:GetSize()", "Self,3"},
        {"return dst:Create(guid, 2, 'Self', dst:GetData(), 2), dst:GetSize()", "Self,2"},
        // Size 0 reads nothing.
        {"return dst:Create(guid, 0, 'Empty', nil, 0), dst:GetSize(), dst:GetData()", "Empty,0,nil"},
        {"dst:Create(nil, 0, 'x', nil, 0)", "error: error in function 'Create'."},
        {"dst:Destroy() return dst:GetName(), dst:GetSize(), dst:GetBlockNum()", ",0,0"},
        {"return rawget(tcBlock, 'new'), rawget(tcBlock, 'delete')", "nil,nil"},
    });
    // The source was read many times and must not have changed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(source.GetData()), 8), "abcdefgh");
    // Bytes of a block that no longer exists are refused too.
    {
        // On the heap so that it can end before the Lua state does. The snippet keeps the address
        // in a global, and the global "gone" must not be used after the delete.
        auto* pGone = new tcBlock();
        pGone->Create(id, 1, L"Gone", abBytes, 8);
        tPublish(state.L, "gone", pGone, "const tcBlock");
        qtest::RunLua(state.L, "gonedata = gone:GetData()");
        delete pGone;
    }
    // The address must be refused before a byte is read; the target block stays empty.
    qtest::ExpectLuaCases(state.L, {
        {"empty:Set('x', gonedata, 1)", "error: error in function 'Set'."},
        {"return empty:GetSize()", "0"},
    });
    // The GUID of a block read back as a new identifier.
    tPublish(state.L, "src", &source, "const tcBlock");
    lua_State* L = state.L;
    // Stored in a global so that Lua does not collect the identifier while C++ reads it below.
    qtest::RunLua(L, "gid = src:GetID()");
    lua_getglobal(L, "gid");
    const _tGUID* pRead = static_cast<const _tGUID*>(tolua_tousertype(L, -1, nullptr));
    ASSERT_NE(pRead, nullptr);
    // The script gets a copy with the same bytes. A pointer into the block would end with the
    // block.
    EXPECT_NE(pRead, &source.GetID());
    EXPECT_EQ(std::memcmp(pRead, &id, sizeof id), 0);
    // Removes the value lua_getglobal pushed. The pointer read from it stays valid while the
    // global holds the identifier.
    lua_pop(L, 1);
}

TEST(LuaReferenceTypeBindings, ReferenceTypesAndEntitiesHoldTheirTexts)
{
    qtest::tcApiState state;
    tsSchema s;
    s.Publish(state.L);
    tcEventLog log({&Evt_EntityChanged});
    // The texts pass from UTF-8 to wide characters and back. The euro sign takes three bytes, and
    // the last character of the value takes four and lies above U+FFFF, so it also covers
    // platforms where wchar_t has 16 bits and needs two units. A nil name counts as an empty one.
    qtest::ExpectLuaCases(state.L, {
        {"local t = tcRefType:new(3, 'See') local a, b = t:GetID(), t:GetName() t:SetID(7) t:SetName('Cf') "
         "local r = {a, b, t:GetID(), t:GetName()} t:delete() return unpack(r)",
         "3,See,7,Cf"},
        {"return tcRefType(1, nil):GetName()", ""},
        {"local e = tcEntity(dtd) local a, b = e:GetEntity(), e:GetValue() e:SetEntity('\\226\\130\\172') "
         "e:SetValue('Euro \\240\\157\\132\\158') return a, b, e:GetEntity(), e:GetValue()",
         ",,\xe2\x82\xac,Euro \xf0\x9d\x84\x9e"},
        {"local e = tcEntity:new(dtd) e:delete() return dtd:GetNumElements()", "3"},
        {"tcEntity.GetValue(nil)", "error: invalid 'self' in function 'GetValue'"},
    });
    EXPECT_EQ(log.Text(), "");
    // An entity is built with a schema but, like an attribute with its owner, is not added to it.
    EXPECT_EQ(s.dtd.GetNumEntities(), 0u);
}

TEST(LuaSchemaSurface, ClassesHoldTheirEntriesAndReportErrorsUnderTheirLuaNames)
{
    qtest::tcApiState state;
    struct tsClass
    {
        // The entries are separated by blanks. The constructor entries and delete are not listed
        // here but follow from the two flags, so a new binding must be added to its class here or
        // the test reports it as extra.
        const char* sClass;
        const char* sEntries;
        bool bNew;
        bool bDelete;
    };
    const tsClass aClasses[] = {
        {"tcDTD",
         "Destroy AssignTypeID GetNextTypeID SetNextTypeID AssignListID GetNextListID SetNextListID "
         "CalculateNextListID FindElementByName GetElementByID DeleteElement AddElement AddElementLoad SwopElements "
         "GetNumElements GetElement AddAttrList AddAttrListLoad GetNumLists GetAttrList GetListIndex DeleteList "
         "SwopLists FindListByName FindListByID AddEntity DeleteEntity GetNumCrossRefTypes GetCrossRefTypeByIndex "
         "GetCrossRefTypeByID GetCrossRefTypeByName AddCrossRefType AddNewRefType DeleteCrossRefType "
         "GetUnusedCrossRefTypeID SwopCrossRefTypes GetNumRefLabelSets AddRefLabelSet GetRefLabelSet "
         "DeleteRefLabelSet",
         true, true},
        {"tcElement",
         "GetDTD GetName SetName GetID SetID GetClass SetClass GetFlags SetFlags ClearFlags EnableFlags AllowsPCDATA "
         "SetAllowPCDATA GetNumChildren AddChildElement AddChildElementAt MoveElement GetChildElement FindChildByID "
         "SetChildRelationship RemoveChildElement RemoveChildElementByID GetChildIndexByID GetChildIndexByName "
         "GetChildFlags SetChildFlags SwopChildElements GetNumAttributes AddAttribute InsertAttribute "
         "DeleteAttribute GetAttribute FindAttributeByName FindAttributeByID FindAttributePCData SwopAttributes "
         "IsGroup",
         true, true},
        {"tcAttribute",
         "GetOwnerElement GetID SetID GetName SetName RenameAttribute GetType SetType GetDefaultType SetDefaultType "
         "GetDefault SetDefault GetFlags SetFlags TestFlag ClearFlags EnableFlags GetList SetList GetAttributeIndex "
         "SetAttributeIndex",
         true, true},
        {"tcChildRelation", "", true, false},
        {"tcAttrList",
         "Destroy GetName RenameList GetID SetID GetNumItems AddListItem InsertListItem GetItemText GetItemID "
         "GetTextFromID GetIndexFromID FindByText RenameListItem RemoveListItem SwopListItems GetNumLabelSets "
         "GetLabelSet AddLabelSet AddLabelSetLoad DeleteLabelSet",
         true, true},
        {"tcLabelSet",
         "Destroy SetName GetName RenameLabelSet GetNumLabels GetLabelIDFromIndex GetIndexFromID GetLabelByID "
         "GetLabelByIndex AddLabel InsertLabel RenameLabel RemoveLabel SwopLabels",
         true, true},
        {"tcRefType", "SetName GetName GetID SetID", true, true},
        {"tcEntity", "SetEntity SetValue GetEntity GetValue", true, true},
        {"tcBlock", "Create Set Destroy GetID GetBlockNum GetName GetData GetSize", false, false},
    };
    // Compares in both directions: a function that is not listed comes back as extra, a listed one
    // that is absent as missing. Absent ones are looked up with rawget, so an entry inherited
    // through the metatable doesn't count as the class's own. Metamethods and the index helpers
    // are passed over, as are tables and other values that are not functions.
    for (const tsClass& c : aClasses)
    {
        std::string sEntries = c.sEntries;
        // Classes with constructors also have a collector; tcBlock has neither.
        for (const char* s : {"new", "new_local", ".call", ".collector"})
            if (c.bNew)
                sEntries += std::string(" ") + s;
        if (c.bDelete)
            sEntries += " delete";
        // Every listed entry is a function, and nothing else is.
        const std::string sChunk = std::string("local want = {} for w in ('") + sEntries +
                                   "'):gmatch('%S+') do want[w] = true end "
                                   "local extra, missing = {}, {} "
                                   "for k, v in pairs(" + c.sClass + ") do if type(v) == 'function' and "
                                   "k:sub(1, 2) ~= '__' and k ~= '.geti' and k ~= '.seti' and not want[k] then "
                                   "extra[#extra + 1] = k end end "
                                   "for w in pairs(want) do if type(rawget(" + c.sClass + ", w)) ~= 'function' then "
                                   "missing[#missing + 1] = w end end "
                                   "table.sort(extra) table.sort(missing) "
                                   "return table.concat(extra, ' '), table.concat(missing, ' ')";
        // Two empty texts joined by a comma mean nothing extra and nothing missing. Otherwise the
        // names appear in the failure message, sorted so that it reads the same on each run.
        EXPECT_EQ(qtest::RunLua(state.L, sChunk).Text(), ",") << c.sClass;
    }
    // A nil self is reported as an invalid self, while a wrong value such as 5, or one argument
    // too many, is reported as an error in the function. new_local reports itself under the name
    // new.
    qtest::ExpectLuaCases(state.L, {
        {"tcDTD.DeleteElement(nil, nil)", "error: invalid 'self' in function 'DeleteElement'"},
        {"tcElement.AddAttribute(nil, nil)", "error: invalid 'self' in function 'AddAttribute'"},
        {"tcBlock.GetData(nil)", "error: invalid 'self' in function 'GetData'"},
        {"tcLabelSet.SwopLabels(nil, 0, 1)", "error: invalid 'self' in function 'SwopLabels'"},
        {"tcAttribute.GetType(nil)", "error: invalid 'self' in function 'GetType'"},
        {"tcDTD.Destroy(5)", "error: error in function 'Destroy'."},
        {"local d = tcDTD() d:GetNumElements(1)", "error: error in function 'GetNumElements'."},
        {"tcElement:new_local(5)", "error: error in function 'new'."},
        {"tcChildRelation().eConstraint = 'x'", "error: invalid type in variable assignment."},
    });
}

// In the program's state every reference to an object the model deletes is
// emptied, so a script that kept one gets an error instead of freed memory.
TEST(LuaSchemaSurface, ReferencesToDeletedSchemaObjectsFailCleanlyInTheProgramState)
{
    // A static local is initialised once per process, so a repeated run of the test does not
    // register the API again.
    static const bool s_bRegistered = tLuaRegisterAPI() == 1;
    ASSERT_TRUE(s_bRegistered);
    lua_State* L = g_pLua;
    // The program's state is shared, so the lock is held for the whole test. It is declared before
    // the schema and so released after it: the schema's destructor still runs under the lock.
    tcLuaLock lock(tLuaMutex());
    tsSchema s;
    s.Publish(L);
    auto* pBlock = new tcBlock();
    tPublish(L, "blk", pBlock, "const tcBlock");
    // Each case keeps a reference in a global, has the model delete the object and then calls it.
    // Handing over kept and el first matters, since the model deletes only what it owns. After the
    // last deletion s.pLabels dangles too.
    qtest::ExpectLuaCases(L, {
        {"kept = tcAttrList:new('Kept') dtd:AddAttrList(kept) dtd:DeleteList(kept) return dtd:GetNumLists()", "1"},
        {"return kept:GetName()", "error: invalid 'self' in function 'GetName'"},
        {"el = tcElement:new(dtd) dtd:AddElement(el) return dtd:DeleteElement(el)", "true"},
        {"return el:GetName()", "error: invalid 'self' in function 'GetName'"},
        {"ty = dtd:GetCrossRefTypeByID(2) dtd:DeleteCrossRefType(2) return ty:GetName()",
         "error: invalid 'self' in function 'GetName'"},
        {"ls = labels tags:DeleteLabelSet(0) return ls:GetName()", "error: invalid 'self' in function 'GetName'"},
        {"return blk:GetSize()", "0"},
    });
    // Deleted from C++ and not by a script: the reference must be emptied on this route as well.
    delete pBlock;
    qtest::ExpectLuaCases(L, {
        {"return blk:GetSize()", "error: invalid 'self' in function 'GetSize'"},
    });
    // The state outlives the test, so the names are cleared for whatever runs in it next, before
    // the schema behind them is destroyed.
    qtest::RunLua(L, "dtd, entry, sense, note, tags, labels, kept, el, ty, ls, blk = nil");
}
