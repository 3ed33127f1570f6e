// The node classes of the scripting API, driven by Lua snippets over small
// documents built here: class and identity, attribute values in their text
// forms, tree queries and edits with their events, value slots after schema
// changes, XML, clone and compare, the leaf nodes, and who owns a node.

#include "lua/vkLuaAPI.h"
#include "lua/vkLuaOwnership.h"
#include "vkLuaRun.h"
#include "vkTestSchema.h"

#include "foundation/vkAppContext.h"
#include "model/vkAttrList.h"
#include "model/vkClone.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkNodeCompare.h"
#include "model/vkTextNode.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaBinding.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkScriptTrust.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The static initializer registers the API on the first call and keeps the result, so the later
// fixtures reuse the one registered program state. The expectation sits outside the static, so a
// failed registration is reported by each test that asks for the state and not just by the first.
lua_State* tNodeProgramState()
{
    static const bool s_bRegistered = tLuaRegisterAPI() == 1;
    EXPECT_TRUE(s_bRegistered);
    return g_pLua;
}

// The pointer arrives as void*, so nothing checks that it matches sType: the caller must pair the
// object with the right binding name. The push leaves one value on the Lua stack and lua_setglobal
// pops it, so the stack is level again afterwards.
void tNodeSetGlobal(lua_State* L, const char* sName, void* p, const char* sType)
{
    tLuaPushUserType(L, p, sType);
    lua_setglobal(L, sName);
}

// A document whose schema has one element type with an attribute of each
// kind (X), a plain one (Y), one with mixed content (P), and a root (R) that
// takes X before Y; both list attributes share the list "L" (3 a, 7 b).
struct tcNodeDoc
{
    tcDocument doc;
    tcElement* pR = nullptr;
    tcElement* pX = nullptr;
    tcElement* pY = nullptr;
    tcElement* pP = nullptr;
    tcAttrList* pList = nullptr;
    // Root of the test tree, held by this struct and not handed to the document, which is why the
    // destructor deletes it itself.
    tcNode* pRoot = nullptr;

    // Builds the schema first and the root last, because AllocateElementByID(10) needs type R to
    // exist in the DTD.
    tcNodeDoc()
    {
        doc.CreateDoc(L"XML");
        tcDTD& dtd = *doc.GetDTD();
        // The numbers 10 to 13 are the element type IDs that the tests pass as bare numbers:
        // Make(11) gives an X, and GetNumChildrenOfElementType(12) counts Y nodes.
        pR = qtest::AddType(dtd, L"R", 10, NODE_NODE);
        pX = qtest::AddType(dtd, L"X", 11, NODE_NODE);
        pY = qtest::AddType(dtd, L"Y", 12, NODE_NODE);
        pP = qtest::AddType(dtd, L"P", 13, NODE_NODE, ELEMENTFLAG_PCDATA);
        pList = new tcAttrList(L"L");
        // The list gets its ID from the DTD before it is added there and before any attribute
        // refers to it.
        pList->SetID(dtd.AssignListID());
        pList->AddListItem(3, L"a", true);
        pList->AddListItem(7, L"b", true);
        dtd.AddAttrListLoad(pList);
        // New items get IDs after those above.
        dtd.SetNextListID(100);
        // IDs run from 1 while positions run from 0, so on X the attribute with ID n sits at
        // position n - 1. GetAttributeSByID(1) and GetAttributeSByIndex(0) therefore read the same
        // text value, and a new attribute must go at the end to keep the positions used below.
        qtest::AddAttr(pX, 1, ATTR_CDATA, L"t");
        qtest::AddAttr(pX, 2, ATTR_NDATA, L"n");
        qtest::AddAttr(pX, 3, ATTR_LIST, L"l", ATTRDEF_IMPLIED, nullptr, pList);
        qtest::AddAttr(pX, 4, ATTR_LISTN, L"m", ATTRDEF_IMPLIED, nullptr, pList);
        qtest::AddAttr(pX, 5, ATTR_LUASCRIPT, L"s");
        // The two fixed attributes, at positions 5 and 6, count among X's nine slots but do not
        // appear in the XML text that the tests expect.
        qtest::AddAttr(pX, 6, ATTR_CDATA, L"f", ATTRDEF_FIXED, L"fix");
        qtest::AddAttr(pX, 7, ATTR_NDATA, L"fn", ATTRDEF_FIXED, L"42");
        qtest::AddAttr(pX, 8, ATTR_LISTNS, L"ms", ATTRDEF_IMPLIED, nullptr, pList);
        // The one attribute with an ordinary default value. It tells SetElement(eX, true), which
        // leaves it empty, from SetElement(eX, false), which fills in "dflt".
        qtest::AddAttr(pX, 9, ATTR_CDATA, L"d", ATTRDEF_VALUE, L"dflt");
        qtest::AddAttr(pY, 1, ATTR_CDATA, L"t");
        // The order of these two calls is the order of the relations: X has relation position 0
        // and Y has 1. The tests of AddChildOrdered, ReorderChildren and
        // FindChildElementInChildNodes rely on it.
        pR->AddChildElement(pX, CHILD_ZEROORMORE, 0);
        pR->AddChildElement(pY, CHILD_ZEROORMORE, 0);
        // Lets an X hold Y children too, which gives the tree tests a second level.
        pX->AddChildElement(pY, CHILD_ZEROORMORE, 0);
        pRoot = doc.AllocateElementByID(10, true, false);
    }
    ~tcNodeDoc()
    {
        // The nodes refer to element types in the document's DTD, so the tree goes before
        // DeleteDoc takes the schema away.
        delete pRoot;
        doc.DeleteDoc();
        doc.ClearDeleted();
    }
    // Returns a node without a parent. The caller must attach it to a tree, which then deletes it,
    // or delete it.
    tcNode* Make(unsigned int uType) { return doc.AllocateElementByID(uType, true, false); }
};

// The program's Lua state with the document's objects as globals: doc, root,
// eX, eY, eP and the definitions of X by name (aT, aN, aL, aM, aS, aF, aFN,
// aMS, aD).
class NodeBindings : public ::testing::Test
{
protected:
    // Members are set up in declaration order: the state is registered, then the Lua lock is
    // taken, then the document is built. They are destroyed in reverse, so the lock is still held
    // while the document and its nodes go.
    NodeBindings() : L(tNodeProgramState()), lock(tLuaMutex())
    {
        tNodeSetGlobal(L, "doc", &d.doc, "tcDocument");
        tNodeSetGlobal(L, "root", d.pRoot, "tcNode");
        tNodeSetGlobal(L, "eX", d.pX, "tcElement");
        tNodeSetGlobal(L, "eY", d.pY, "tcElement");
        tNodeSetGlobal(L, "eP", d.pP, "tcElement");
        tNodeSetGlobal(L, "eR", d.pR, "tcElement");
        const char* const asNames[] = {"aT", "aN", "aL", "aM", "aS", "aF", "aFN", "aMS", "aD"};
        // Names and positions are paired by order alone: asNames[0], aT, is X's first attribute
        // and asNames[8], aD, its ninth. A change to the AddAttr calls for X must be matched here
        // and in the limit of 9.
        for (int i = 0; i < 9; ++i)
            tNodeSetGlobal(L, asNames[i], d.pX->GetAttribute(i), "tcAttribute");
    }
    ~NodeBindings() override
    {
        // Runs before the member d is destroyed, so Lua lets go of its references and runs its
        // collectors while the document still exists. Two collections are asked for because Lua
        // calls a userdata's finalizer in one cycle and frees the userdata in a later one.
        qtest::RunLua(L, "doc, root, eX, eY, eP, eR, x, y, n, t, c = nil collectgarbage() collectgarbage()");
    }
    // Each case pairs a snippet with the text of its results, joined by commas. All cases run in
    // the same state, so a global set in one is there for the next and the order of cases matters,
    // while a local ends with its snippet.
    void Expect(const std::vector<qtest::tsLuaCase>& a) { qtest::ExpectLuaCases(L, a); }
    // Gives the snippet's results as text, for tests that need the value in C++ or build the
    // expected text at run time.
    std::string Run(const std::string& s) { return qtest::RunLua(L, s).Text(); }

    lua_State* L;
    tcLuaLock lock;
    tcNodeDoc d;
};

// Counts node events in the order they fire.
struct tcNodeEventLog
{
    std::string sLog;
    // Limits the log to events whose first argument is this node; null lets the events of all
    // nodes through.
    const tcNode* pFocus;
    // The object's own address is both the context passed to the handlers and the key for removing
    // them, so a log must stay where it was built for as long as it is registered.
    explicit tcNodeEventLog(const tcNode* p) : pFocus(p)
    {
        Evt_NodeInserted.AddHandler(this, &Ins);
        Evt_NodeRemoved.AddHandler(this, &Rem);
        Evt_NodePostRemove.AddHandler(this, &Post);
        Evt_AttributeModified.AddHandler(this, &Attr);
        Evt_NodeModified.AddHandler(this, &Mod);
    }
    ~tcNodeEventLog()
    {
        // The five events outlive the log, so each registration made in the constructor is undone
        // here; a handler left behind would be called with the address of a dead object. An event
        // added to the constructor must be added to this list too.
        for (tcEvent* e : {&Evt_NodeInserted, &Evt_NodeRemoved, &Evt_NodePostRemove, &Evt_AttributeModified,
                           &Evt_NodeModified})
            e->RemoveHandler(this);
    }
    // Handlers get the context as void*. The third argument is the event's first one, which for
    // insertions and removals is compared as the parent; with a focus set, an edit under another
    // parent leaves no letter.
    static void Note(void* pCtx, const char* s, void* pParent)
    {
        auto* p = static_cast<tcNodeEventLog*>(pCtx);
        if (!p->pFocus || pParent == p->pFocus)
            p->sLog += s;
    }
    static void Ins(tcEvent*, void* c, void* a, void*) { Note(c, "I", a); }
    static void Rem(tcEvent*, void* c, void* a, void*) { Note(c, "R", a); }
    static void Post(tcEvent*, void* c, void* a, void*) { Note(c, "P", a); }
    static void Attr(tcEvent*, void* c, void* a, void*) { Note(c, "A", a); }
    static void Mod(tcEvent*, void* c, void* a, void*) { Note(c, "M", a); }
};
}

// Follows one script-made node from an empty tcNode:new() through SetElement to delete(). Later
// cases use the global n left by earlier ones, so n has X's nine slots from the SetElement case
// on.
TEST_F(NodeBindings, NewNodeDefaultsAndClassTests)
{
    Expect({
        {"n = tcNode:new() return n:GetClassType(), n:GetClassName(), n:IsClass(0), n:IsKindOfClass(0), "
         "n:IsElementNode(), n:GetElement(), n:GetElementName(), n:GetElementTypeID(), n:GetDTD()",
         "0,NODE_NODE,true,true,false,nil,(NO_TYPE),0,nil"},
        {"return n:GetNumAttributes(), n:GetID(), n:GetParent(), n:GetNumChildren(), n:GetChildren():size(), "
         "n:GetAttributeDescriptor(0), n:GetChild(0)",
         "0,0,nil,0,0,nil,nil"},
        // Identity: unsigned, truncated.
        {"n:SetID(5) local a = n:GetID() n:SetID(-1) local b = n:GetID() n:SetID(7.9) return a, b, n:GetID()",
         "5,4294967295,7"},
        // The element type and its DTD, empty or with defaults.
        {"n:SetElement(eX, true) return n:GetNumAttributes(), n:GetElementName(), n:GetDTD() ~= nil, "
         "n:GetAttributeS(aD), n:GetElementTypeID(), n:IsClass(0)",
         "9,X,true,,11,true"},
        {"local m = tcNode() m:SetElement(eX, false) return m:GetAttributeS(aD)", "dflt"},
        // A nil element type changes nothing.
        {"n:SetElement(nil, true) return n:GetElementName(), n:GetNumAttributes()", "X,9"},
        {"return n:GetAttributeDescriptor(9), n:GetAttributeDescriptor(-1), n:GetAttrDesc(0) == aT", "nil,nil,true"},
        {"return n:IsSpecialType(vector_tcAttributeDesc_()), n:IsSpecialType(nil)",
         "error: error in function 'IsSpecialType'."},
        {"return n:IsSpecialType(vector_tcAttributeDesc_())", "false"},
        // The child list is the node's own, read through.
        {"local v = n:GetChildren() n:AddChildLast(tcText:new('a', 1)) return v:size(), v[0]:GetClassType()", "1,13"},
        {"n:delete() n = nil return 1", "1"},
        {"return tcNode.GetID(nil)", "error: invalid 'self' in function 'GetID'"},
        {"return tcNode.GetID(5)", "error: error in function 'GetID'."},
        // Entries with a hand-written function behind them report their own names.
        {"return tcNode.SetAttributeDisplayByString(nil, nil, 'x')",
         "error: invalid 'self' in function 'SetAttributeDisplayByString'"},
        {"return tcNode.GetAttributePByIndex(nil, 0)", "error: invalid 'self' in function 'GetAttributePByIndex'"},
        {"return tcText.SetTextWithLen(nil, 'x', 1)", "error: invalid 'self' in function 'SetTextWithLen'"},
        {"return tcNode.AddChildLast(nil, nil)", "error: invalid 'self' in function 'AddChildLast'"},
        {"return tcNode.SetChildAt(tcNode(), 'x', nil)", "error: error in function 'SetChildAt'."},
    });
    // Class tests across the node classes.
    tcText text(L"abc", 3);
    // These objects belong to C++, on the stack or in the unique_ptr, and Lua is lent pointers to
    // them.
    tcErrorNode error;
    tcEntry entry;
    tcSubentry sub;
    std::unique_ptr<tcCDATA> cdata(new tcCDATA);
    tNodeSetGlobal(L, "t", &text, "tcText");
    tNodeSetGlobal(L, "e", &error, "tcErrorNode");
    // The entry and the subentry are pushed under the base name tcNode on purpose: the class
    // numbers 4 and 7 that come back must then be answered by the object itself and not by the
    // type name Lua was given.
    tNodeSetGlobal(L, "en", &entry, "tcNode");
    tNodeSetGlobal(L, "sub", &sub, "tcNode");
    tNodeSetGlobal(L, "c", cdata.get(), "tcCDATA");
    // IsClass compares the exact class, IsKindOfClass also accepts the classes below it in the
    // hierarchy. The subentry shows the chain: it is a kind of 7, 4 and 0, but as an exact class
    // it is 7 and not 4.
    Expect({
        {"return t:GetClassType(), t:GetClassName(), t:IsClass(0), t:IsKindOfClass(0), t:IsKindOfClass(13)",
         "13,NODE_TEXTNODE,false,true,true"},
        {"return e:GetClassType(), c:GetClassType(), c:IsKindOfClass(0), e:IsClass(14)", "14,15,true,true"},
        {"return en:GetClassType(), en:GetClassName(), en:IsClass(0), en:IsKindOfClass(4)", "4,NODE_ENTRY,false,true"},
        {"return sub:IsClass(7), sub:IsKindOfClass(7), sub:IsKindOfClass(4), sub:IsKindOfClass(0), sub:IsClass(4)",
         "true,true,true,true,false"},
        // A text node inside an element node answers with that node's DTD.
        {"return t:GetDTD(), t:GetElementName()", "nil,(NO_TYPE)"},
    });
    // The objects above end with this function, before the fixture's destructor runs, so the
    // globals that point at them must be cleared here.
    qtest::RunLua(L, "t, e, en, sub, c = nil collectgarbage()");
}

// Sets each kind of attribute and reads it back in display, raw and deprecated form. The cases
// build on one another: the multi-item list keeps its values, and items added to the schema list
// stay for the cases after it.
TEST_F(NodeBindings, AttributeValuesInThreeTextFormsByType)
{
    tcNode* x = d.Make(11);
    // Attached so that the root deletes x; the fixture then needs no cleanup for it.
    d.pRoot->AddChildLast(x);
    tNodeSetGlobal(L, "x", x, "tcNode");
    // Commas in the expected text both separate results and occur inside them: "ab,a,
    // b,3;7,a+b,a/b" is five results, the second being "a, b". With text values, setting adds to
    // what is there: "a,y" followed by "b;z" reads "a,y,b,z". A refused text can still have taken
    // effect in part: 'a,y' without leave to add items returns false but sets a.
    // AddAttributeListID accepts an item already present, so the vector grows from 5 to 6.
    Expect({
        // Text.
        {"x:SetAttributeS(aT, 'hello') return x:GetAttributeDisplayAsString(aT), x:GetAttributeRawAsString(aT), "
         "x:GetAttributeDeprecatedAsString(aT), x:GetAttributeS(aT), x:GetAttributeP(aT), x:GetAttributeSByID(1), "
         "x:GetAttributeSByIndex(0), x:GetAttributePByIndex(0), x:GetAttributeSByName('t'), x:GetAttributeSByName('T')",
         "hello,hello,hello,hello,hello,hello,hello,hello,hello,"},
        // Integer: 0 is empty in the display and deprecated forms.
        {"return x:GetAttributeDisplayAsString(aN), x:GetAttributeRawAsString(aN), "
         "x:GetAttributeDeprecatedAsString(aN)",
         ",0,"},
        {"local r = {} for _, s in ipairs({'1,234', '12abc', 'abc'}) do x:SetAttributeDisplayByString(aN, s) "
         "r[#r + 1] = x:GetAttributeI(aN) end return unpack(r)",
         "1234,12,0"},
        {"x:SetAttributeI(aN, -5) return x:GetAttributeDisplayAsString(aN), x:GetAttributeIByID(2), "
         "x:GetAttributeIByIndex(1), x:SetAttributeIByID(2, 9), x:GetAttributeI(aN), x:SetAttributeIByID(1, 9)",
         "-5,-5,-5,true,9,false"},
        // Single item: its text, its ID; raw input must name an item.
        {"x:SetAttributeListID(aL, 7) return x:GetAttributeDisplayAsString(aL), x:GetAttributeRawAsString(aL), "
         "x:GetAttributeListID(aL), x:GetAttributeSingleListID(aL), x:GetAttributeListIDByIndex(2)",
         "b,7,7,7,7"},
        {"return x:SetAttributeRawByString(aL, '999'), x:GetAttributeListID(aL), x:SetAttributeRawByString(aL, '3'), "
         "x:GetAttributeListID(aL)",
         "false,7,true,3"},
        {"return x:SetAttributeDisplayByString(aL, 'b', false), x:GetAttributeListID(aL)", "true,7"},
        // Multi-item: separators, and items added to the list on request.
        {"x:AddAttributeListID(aM, 3) x:AddAttributeListID(aM, 7) return x:GetAttributeDisplayAsString(aM), "
         "x:GetAttributeDisplayAsString(aM, ', '), x:GetAttributeRawAsString(aM, ';'), "
         "x:GetAttributeDisplayAsStringByIndex(3, '+'), x:GetAttributeDeprecatedAsStringByIndex(3, '/')",
         "ab,a, b,3;7,a+b,a/b"},
        {"x:RemoveAttributeListID(aM, 3) x:RemoveAttributeListID(aM, 7) "
         "return x:SetAttributeDisplayByString(aM, 'a,y', false), x:GetAttributeDisplayAsString(aM, ',')",
         "false,a"},
        {"return x:SetAttributeDisplayByString(aM, 'a,y', true), x:GetAttributeDisplayAsString(aM, ',')", "true,a,y"},
        {"return x:SetAttributeDisplayByString(aM, 'b;z', true, ';')", "true,;"},
        {"return x:GetAttributeDisplayAsString(aM, ',')", "a,y,b,z"},
        {"return x:SetAttributeRawByString(aM, '', true), x:SetAttributeRawByString(aM, '3;x', false, ';')",
         "true,false,;"},
        // The deprecated form takes the whole text as one item.
        {"return x:SetAttributeDeprecatedByString(aM, 'q,r', true), x:GetAttributeDisplayAsString(aM, '|')",
         "true,a|y|b|z|q,r"},
        // The node's own vector, read through: edits show at once.
        {"local v = x:GetAttributeListN(aM) local n = v:size() x:AddAttributeListID(aM, 3) return n, v:size(), "
         "x:GetAttributeListN(nil), x:GetAttributeListN(aT)",
         "5,6,nil,nil"},
        // Ordered multi-item values keep the list's order.
        {"x:AddAttributeListID(aMS, 7) x:AddAttributeListID(aMS, 3) return x:GetAttributeRawAsString(aMS, ','), "
         "x:HasAttributeListID(aMS, 3), x:HasAttributeListID(aMS, 4)",
         "3,7,true,false"},
        // Fixed attributes keep no value; fixed-aware reads give the default.
        {"return x:GetAttributeS(aF), x:GetAttributePStrValue(aF), x:GetAttributeDisplayAsString(aF), "
         "x:GetAttributeIIntValue(aFN), x:GetAttributeDisplayAsString(aFN), x:GetAttributeRawAsString(aF)",
         ",fix,fix,42,42,fix"},
        // Script attributes: the raw form is the text.
        {"x:SetAttributeS(aS, 'return 1') return x:GetAttributeRawAsString(aS), x:GetAttributeDeprecatedAsString(aS)",
         "return 1,return 1"},
        // Nil definitions.
        {"return x:GetAttributeDisplayAsString(nil), x:GetAttributeS(nil), x:GetAttributeI(nil), "
         "x:SetAttributeDisplayByString(nil, 'a'), x:ToggleAttributeListID(nil, 3), x:HasAttributeListID(nil, 3)",
         ",,0,false,false,false"},
        // A fresh buffer a script cannot fill reads as empty.
        {"return x:AllocAttributeS(0, 100000000), x:GetAttributeS(aT)", ","},
    });
}

// Each family of values (text, integer, single item, several items) has its own calls. A call from
// another family must leave the value as it was, fire nothing, and read as an empty string, 0,
// false or nil.
TEST_F(NodeBindings, CallsOfTheWrongFamilyReadEmptyAndAreRefused)
{
    tcNode* x = d.Make(11);
    d.pRoot->AddChildLast(x);
    tNodeSetGlobal(L, "x", x, "tcNode");
    // No focus here, so an event from any node would show up in the log.
    tcNodeEventLog log(nullptr);
    Expect({
        {"x:SetAttributeS(aT, 'keep') x:SetAttributeI(aN, 4) x:AddAttributeListID(aM, 3) return 1", "1"},
    });
    // Drops the letters of the setup writes, so that the empty log below speaks for the refused
    // calls alone.
    log.sLog.clear();
    Expect({
        // Writes of another family change nothing.
        {"x:SetAttributeS(aN, 'text') x:SetAttributeI(aT, 5) x:AddAttributeListID(aT, 3) x:SetAttributeListID(aM, 7) "
         "x:SetAttributeI(aM, 9) return x:GetAttributeI(aN), x:GetAttributeS(aT), x:GetAttributeRawAsString(aM, ',')",
         "4,keep,3"},
        // Reads of another family are empty.
        {"return x:GetAttributeS(aN), x:GetAttributeI(aT), x:GetAttributeListID(aM), x:HasAttributeListID(aT, 3), "
         "x:GetAttributeSByID(2), x:GetAttributeIByID(1)",
         ",0,0,false,,0"},
        {"return x:SetAttributeSByID(2, 'x'), x:SetAttributeSByID(99, 'x'), x:ToggleAttributeListID(aT, 3), "
         "x:ToggleAttributeListItem(aT, 'a')",
         "false,false,false,false"},
        // Positions beyond the slots.
        {"return x:GetAttributeSByIndex(99), x:GetAttributeIByIndex(-1), x:GetAttributeListIDByIndex(99), "
         "x:GetAttributeDisplayAsStringByIndex(99), x:AllocAttributeS(99, 3)",
         ",0,0,,"},
    });
    // Covers the refused writes as well as the reads: no attribute event may fire when nothing has
    // changed.
    EXPECT_EQ(log.sLog, "");
    // Events of the setters: twice for the ID setter and the toggle that adds.
    Expect({{"x:SetAttributeSByID(1, 'y') x:ToggleAttributeListID(aM, 7) x:ToggleAttributeListID(aM, 7) return 1", "1"}});
    // Two letters from SetAttributeSByID, two from the toggle that adds item 7 and one from the
    // toggle that takes it out again, five in all.
    EXPECT_EQ(log.sLog, "AAAAA");
}

// Checks counts, nth lookups, sibling positions and collectors against one fixed tree, where the
// expected numbers can be counted by hand. The functions differ in whether the start node itself
// counts and in what a negative n means, and the cases pin down both.
TEST_F(NodeBindings, TreeQueriesAndPositionRules)
{
    // R: X(x1) Y(y1) Y(y2) Y(y3) text; below x1: Y(z) text.
    tcNode* x1 = d.Make(11);
    // This Y comes before the three Y children of the root in a depth-first walk, so it is the
    // first Y descendant of the root, although the root's own first Y child is another node.
    tcNode* z = d.Make(12);
    x1->AddChildLast(z);
    x1->AddChildLast(new tcText(L"in", 2));
    d.pRoot->AddChildLast(x1);
    for (int i = 0; i < 3; ++i)
        d.pRoot->AddChildLast(d.Make(12));
    // A text has no element type, so it is the one child that a search for element type 0 finds;
    // it sits last, at position 4.
    d.pRoot->AddChildLast(new tcText(L"tail", 4));
    tNodeSetGlobal(L, "x", x1, "tcNode");
    // The root has 5 children and 7 descendants. GetNumDescendantsOfClassKind(0) gives 8 because
    // it counts the root too, and a text likewise finds itself by class 13. Of the four Y
    // descendants the last has n = 3, so n = 4 gives nil. FindChildElementInChildNodes(1) gives 1,
    // the place after the single X; a relation position past the last one gives the number of
    // children, 5, or 4 once the text is out.
    Expect({
        {"return root:GetNumChildren(), root:GetNumChildrenOfElementType(12), root:GetNumChildrenOfClassType(13), "
         "root:GetNumChildrenOfClassKind(0), root:HaveChildrenOfElementType(11), root:HaveChildrenOfClassType(4)",
         "5,3,1,5,true,false"},
        {"return root:GetNthChildOfElementType(12, 2) == root:GetChild(3), root:GetNthChildOfElementType(12, 3), "
         "root:GetNthChildOfElementType(12, -1), root:GetNthChildOfClassKind(0, 4) == root:GetChild(4)",
         "true,nil,nil,true"},
        // Descendants: a negative n gives the first match, as 0 does.
        {"return root:GetNthDescendantOfElementType(12, 0) == x:GetChild(0), "
         "root:GetNthDescendantOfElementType(12, -3) == x:GetChild(0), root:GetNthDescendantOfElementType(12, 4)",
         "true,true,nil"},
        {"return root:GetNthDescendant(0) == x, root:GetNthDescendant(-2) == x, root:GetNthDescendant(1) == "
         "x:GetChild(0), root:GetNthDescendant(99)",
         "true,true,true,nil"},
        {"return root:GetNumDescendants(), root:GetNumDescendantsOfClassKind(0), root:GetNumDescendantsOfClassType(13)",
         "7,8,2"},
        // Element type 0: children count element-less nodes, descendants not.
        {"local v = vector_tcNode__() root:FindDescendantsOfElementType(0, v) return "
         "root:GetNumChildrenOfElementType(0), root:HaveChildrenOfElementType(0), "
         "root:GetNumDescendantsOfElementType(0), root:HasDescendantsOfElementType(0), v:size(), "
         "root:GetNthChildOfElementType(0, 0) == root:GetChild(4), root:GetNthDescendantOfElementType(0, 0)",
         "1,true,0,false,2,true,nil"},
        {"local t = root:GetChild(4) return t:HasDescendantsOfElementType(0), t:HasDescendantsOfClassType(13)",
         "false,true"},
        // Positions among siblings.
        {"local y3 = root:GetChild(3) return root:FindOurIndex(), x:FindOurIndexOfSameType(), "
         "root:GetChild(1):FindOurIndexOfSameType(), y3:FindOurIndexOfSameType(), y3:FindOurIndex(), "
         "root:FindIndex(y3), root:FindIndex(root), x:GetPrevious(), x:GetNext() == root:GetChild(1)",
         "-1,0,0,2,3,3,-1,nil,true"},
        {"return x:IsDescendantOf(x), x:IsDescendantOf(root), root:IsDescendantOf(x), root:FindDescendant(root), "
         "root:FindDescendant(x:GetChild(0)), x:FindDescendant(root)",
         "true,true,false,true,true,false"},
        // Collectors append and never clear.
        {"local v = vector_tcNode__() local t = root:GetChild(4) t:GetAllDescendants(v) t:GetAllDescendants(v) "
         "root:FindDescendantsOfClassType(13, v) return v:size(), v[0] == t",
         "4,true"},
        {"return root:FindDescendantByID(x:GetID()) == x, root:FindDescendantByID(123456)", "true,nil"},
        {"root:FindDescendantsOfClassKind(0, nil)", "error: error in function 'FindDescendantsOfClassKind'."},
        // The relation positions: X children first, then Y.
        {"return root:FindChildElementInChildNodes(0), root:FindChildElementInChildNodes(1), "
         "root:FindChildElementInChildNodes(2), root:FindChildElementInChildNodes(99)",
         "0,1,5,5"},
        {"local t = root:GetChild(4) root:RemoveChild(t) local n = root:FindChildElementInChildNodes(2) "
         "root:AddChildLast(t) return n",
         "4"},
        {"return tcNode():FindChildElementInChildNodes(1), x:GetChild(1):FindChildElementInChildNodes(5)", "0,0"},
    });
    // Special types: n = 0 is the node itself, whatever it is.
    std::vector<tcAttributeDesc> aDesc(1);
    // One descriptor that names element type Y; the other fields keep their defaults.
    aDesc[0].idElement = 12;
    // The vector is pushed under its C++ type name, whereas scripts make their own with
    // vector_tcAttributeDesc_().
    tNodeSetGlobal(L, "desc", &aDesc, "vector<tcAttributeDesc>");
    // Because n = 0 is taken by the root, the four Y descendants answer to n = 1 to 4 and n = 5
    // gives nil. The root is returned for 0 even though IsSpecialType says false for it.
    Expect({
        {"return root:GetNthDescendantOfSpecialType(desc, 0) == root, root:GetNthDescendantOfSpecialType(desc, 1) == "
         "x:GetChild(0), root:GetNthDescendantOfSpecialType(desc, 5), root:IsSpecialType(desc), "
         "x:GetChild(0):IsSpecialType(desc)",
         "true,true,nil,false,true"},
    });
    // aDesc is a local of this test, so Lua must drop its pointer before the vector goes.
    qtest::RunLua(L, "desc = nil");
}

// Runs groups of edits on the root and compares the letters each group leaves. The groups share
// the tree, so the positions in one depend on the edits of those before it.
TEST_F(NodeBindings, EditsFireTheirEventsInOrder)
{
    tcNode* x1 = d.Make(11);
    tcNode* y1 = d.Make(12);
    tcNode* y2 = d.Make(12);
    // Attached before the log exists, so the setup leaves no letters.
    for (tcNode* p : {x1, y1, y2})
        d.pRoot->AddChildLast(p);
    // With the root as focus, edits under the helper nodes that the snippets make are not logged.
    tcNodeEventLog log(d.pRoot);
    // y1 starts at 1 behind the X, so MoveUpRel finds no Y before it and gives -1. MoveDownRel
    // then takes it to 2, MoveNodeUp back to 1 and MoveNodeDown to 2 again. MoveChild refuses a
    // move to the same place and positions outside 0 to 2.
    Expect({
        // Moves among siblings, only past the same type for the Rel forms.
        {"local y1 = root:GetChild(1) return y1:MoveUpRel(), y1:MoveDownRel(), y1:MoveNodeUp(), y1:MoveNodeDown(), "
         "root:MoveNodeUp()",
         "-1,2,1,2,-1"},
        {"return root:MoveChild(0, 0), root:MoveChild(-1, 1), root:MoveChild(0, 3), root:MoveChild(0, 2), "
         "root:GetChild(2):GetElementName()",
         "false,false,false,true,X"},
    });
    // All three letters come from MoveChild(0, 2), the one MoveChild call that succeeded; the
    // moves of y1 logged nothing for the root.
    EXPECT_EQ(log.sLog, "RPI");
    log.sLog.clear();
    // InsertChild with -1 appends, hence position 3 after three children. A node taken out by
    // RemoveChild or ReplaceChild has no parent and can be put in again, which lets the same n
    // serve all these cases.
    Expect({
        {"n = tcNode:new() n:SetElement(eY, false) root:InsertChild(-1, n) local a = root:FindIndex(n) "
         "root:RemoveChild(n) local p = n:GetParent() root:InsertChild(1, n) return a, p, root:FindIndex(n)",
         "3,nil,1"},
        {"local o = tcNode:new() o:SetElement(eY, false) root:ReplaceChild(n, o) "
         "return n:GetParent(), root:FindIndex(o), o:GetParent() == root",
         "nil,1,true"},
        {"root:AddChildLast(n) return root:FindIndex(n), root:GetNumChildren()", "4,5"},
        {"root:RemoveChildByIndex(4) root:RemoveChildByIndex(-1) root:RemoveChildByIndex(99) "
         "return n:GetParent(), root:GetNumChildren()",
         "nil,4"},
    });
    EXPECT_EQ(log.sLog, "IRPIRPIIRP");
    log.sLog.clear();
    // A node may not be handed over while it has a parent, nor put under itself or one of its own
    // descendants; such calls leave the count at 4, and AddChildOrdered reports -1. On the fresh R
    // with two Y children, the X goes to 0, the next Y to 3 behind the others, and the node
    // without element type to the end at 4.
    Expect({
        // Refused hand-overs change nothing and fire nothing.
        {"local c = root:GetChild(0) root:AddChildLast(c) root:InsertChild(0, c) "
         "c:AddChildLast(root) root:AddChildLast(root) root:ReplaceChild(n, c) root:SetChildAt(0, c) "
         "return root:GetNumChildren(), root:AddChildOrdered(c), n:GetNumChildren(), root:GetParent()",
         "4,-1,0,nil"},
        {"root:ReplaceChild(n, tcNode:new())", ""},
        {"root:RemoveChild(n) root:RemoveChild(nil) return root:GetNumChildren()", "4"},
        // The DTD's order: Y after X; a text appended under mixed content.
        {"return root:AddChildOrdered(n), root:GetChild(4) == n", "4,true"},
        // Y Y X Y Y does not follow X* Y*: no consistent place, so appended.
        {"local x = tcNode:new() x:SetElement(eX, false) return root:AddChildOrdered(x), root:FindIndex(x)", "5,5"},
        {"x = root:GetChild(5) x:RemoveNode() x:delete() x = nil return root:GetNumChildren()", "5"},
        {"local r = tcNode() r:SetElement(eR, false) for i = 1, 2 do local y = tcNode:new() y:SetElement(eY, false) "
         "r:AddChildLast(y) end local x = tcNode:new() x:SetElement(eX, false) local y = tcNode:new() "
         "y:SetElement(eY, false) return r:AddChildOrdered(x), r:AddChildOrdered(y), r:AddChildOrdered(tcNode:new())",
         "0,3,4"},
        {"local p = tcNode() p:SetElement(eP, false) local t = tcText:new('a', 1) local u = tcText:new('b', 1) "
         "p:AddChildLast(t) return p:AddChildOrdered(u), p:GetNumChildren()",
         "1,2"},
    });
    // Two ordered insertions into the root, then the removal of the extra X. The insertions into r
    // and p have other parents and the refused calls fire nothing.
    EXPECT_EQ(log.sLog, "IIRP");
    log.sLog.clear();
    // ReorderChildren brings the X to the front, where the schema wants it. SwopChildren ignores a
    // pair with a position out of range. For SetChildAt, the taken place 0, the negative index and
    // the huge one are refused, so p still has one child when n1 is read, and b goes in at 1
    // afterwards.
    Expect({
        {"root:SwopChildren(0, 4) local s = root:GetChild(0):GetElementName() root:ReorderChildren() "
         "return s, root:GetChild(0):GetElementName(), root:GetChild(1):GetElementName(), "
         "root:GetChild(4):GetElementName()",
         "Y,X,Y,Y"},
        {"root:SwopChildren(0, 99) root:SwopChildren(-1, 0) return root:GetChild(0):GetElementName()", "X"},
        {"root:ReserveSpaceForChildren(10) root:ReserveSpaceForChildren(-5) return root:GetNumChildren()", "5"},
        // SetChildAt fills empty places, never a taken one.
        {"local p = tcNode() local a, b = tcNode:new(), tcNode:new() p:SetChildAt(0, a) p:SetChildAt(0, b) "
         "p:SetChildAt(-1, b) p:SetChildAt(100000000, b) local n1 = p:GetNumChildren() p:SetChildAt(1, b) "
         "return n1, p:GetNumChildren(), b:GetParent() == p, p:GetChild(0) == a",
         "1,2,true,true"},
    });
    // The SetChildAt calls work on p, which the log's focus leaves out, so these five letters
    // belong to the calls on the root.
    EXPECT_EQ(log.sLog, "IIIII");
    // MoveNode: out of its parent (with its events) and in by the DTD's order.
    log.sLog.clear();
    // x:MoveNode(root) would put the root below its own child, so it changes nothing. y leaves x
    // for the root, which empties x.
    Expect({
        {"local x = tcNode:new() x:SetElement(eX, false) local y = tcNode:new() y:SetElement(eY, false) "
         "x:AddChildLast(y) root:AddChildLast(x) local r = x:MoveNode(y) root:MoveNode(y) "
         "x:MoveNode(root) return r, y:GetParent() == root, x:GetNumChildren()",
         "nil,true,0"},
    });
    EXPECT_EQ(log.sLog, "II");
}

// A node keeps its values in slots that run parallel to the definitions of its element type. Each
// schema change therefore has two halves, one on the type and one on the node, and a read by
// definition is right only when both are done.
TEST_F(NodeBindings, ValueSlotsFollowTheDefinitions)
{
    tcNode* x = d.Make(11);
    d.pRoot->AddChildLast(x);
    tSetGlobal(L, "x", x, "tcNode");
    // Resetting slot 8 brings back the default "dflt" over the script's "mine"; slot 99 does not
    // exist and is ignored.
    Expect({
        {"x:SetAttributeS(aT, 'one') x:SetAttributeI(aN, 3) x:SetAttributeS(aD, 'mine') local a = x:GetAttributeS(aD) "
         "x:ResetAttributeValue(8) x:ResetAttributeValue(99) return a, x:GetAttributeS(aD), x:GetNumAttributes()",
         "mine,dflt,9"},
    });
    // Swap the first two definitions, as the DTD editor would.
    Expect({{"x:AttributesSwopped(0, 1) x:AttributesSwopped(0, 99) x:AttributesSwopped(-1, 0) return 1", "1"}});
    // The node's slots were swapped just before; now the type follows. The reads after it find
    // "one" and 3 under their own definitions, which shows that the halves match again.
    d.pX->SwopAttributes(0, 1);
    Expect({{"return x:GetAttributeS(aT), x:GetAttributeI(aN)", "one,3"}});
    // Undoes the swap on the type, and the next case undoes it on the node, so the positions used
    // further down are the original ones.
    d.pX->SwopAttributes(0, 1);
    Expect({{"x:AttributesSwopped(0, 1) return x:GetAttributeS(aT)", "one"}});
    // Add a definition at the end: only once the element type holds it.
    auto* pNew = new tcAttribute(d.pX);
    pNew->SetID(20);
    pNew->SetType(ATTR_NDATA);
    pNew->SetName(L"added");
    pNew->SetDefaultType(ATTRDEF_VALUE);
    pNew->SetDefault(L"5");
    tSetGlobal(L, "aNew", pNew, "tcAttribute");
    Expect({{"x:AttributeAdded(aNew) x:AttributeAdded(nil) return x:GetNumAttributes()", "9"}});
    // From here the type has ten definitions and the node nine slots, which is the state that
    // AttributeAdded needs to act.
    d.pX->AddAttribute(pNew);
    // The second AttributeAdded finds slot and definition in step, so the count stays 10.
    // CreateDefaultAttrValue keeps the existing 5 unless its last argument is true, and then
    // writes 7. An unknown type such as 99 leaves slot 9 in place but without a value; changing it
    // back to an integer gives the definition's default 5 and not the 2 passed in. For a
    // multi-item slot, 4 gives one item and 0 an empty vector. The CDATA case leaves aT empty,
    // which the last case group relies on.
    Expect({
        {"x:AttributeAdded(aNew) x:AttributeAdded(aNew) return x:GetNumAttributes(), x:GetAttributeI(aNew)", "10,5"},
        {"x:CreateDefaultAttrValue(9, ATTR_NDATA, 7, '') local a = x:GetAttributeI(aNew) "
         "x:CreateDefaultAttrValue(9, ATTR_NDATA, 7, '', true) return a, x:GetAttributeI(aNew)",
         "5,7"},
        {"x:CreateDefaultAttrValue(99, ATTR_NDATA, 1, '') x:CreateDefaultAttrValue(-1, ATTR_CDATA, 0, 'x') "
         "x:ChangeAttributeType(99, ATTR_NDATA, 1, '') local a = x:GetAttributeI(aNew) "
         "x:ChangeAttributeType(9, 99, 1, '') return a, x:GetAttributeI(aNew), x:GetAttributeS(aNew), "
         "x:GetNumAttributes()",
         "7,0,,10"},
        {"x:ChangeAttributeType(9, ATTR_MAX, 1, '') x:ChangeAttributeType(9, ATTR_NDATA, 2, '') "
         "return x:GetAttributeI(aNew)",
         "5"},
        {"x:ChangeAttributeType(3, ATTR_LISTN, 4, '') local v = x:GetAttributeListN(aM) local n = v[0] "
         "x:ChangeAttributeType(3, ATTR_LISTN, 0, '') return n, x:GetAttributeListN(aM):size()",
         "4,0"},
        {"x:CreateDefaultAttrValue(0, ATTR_CDATA, 0, '') return x:GetAttributeS(aT)", ""},
        {"return x:ReorderAttributeListItems(12345)", "false"},
    });
    // Insert a definition in front.
    auto* pIns = new tcAttribute(d.pX);
    pIns->SetID(21);
    pIns->SetType(ATTR_CDATA);
    pIns->SetName(L"ins");
    tSetGlobal(L, "aIns", pIns, "tcAttribute");
    // The type does not hold the new definition yet, so the node stays at ten slots.
    Expect({{"x:AttributeInserted(0, aIns) return x:GetNumAttributes()", "10"}});
    d.pX->InsertAttribute(0, pIns);
    // Of the four insertions just one takes effect, giving 11 slots; the values behind it moved up
    // with their definitions, so aN still reads 3. After AttributeDeleted(0) the node is out of
    // step with the type, which still has the definition, so the values are read by position: the
    // empty text at 0 and the 3 at 1.
    Expect({
        {"x:AttributeInserted(99, aIns) x:AttributeInserted(-1, aIns) x:AttributeInserted(0, aIns) "
         "x:AttributeInserted(0, aIns) x:SetAttributeS(aIns, 'i') "
         "return x:GetNumAttributes(), x:GetAttributeS(aIns), x:GetAttributeI(aN), x:GetAttributeS(aT)",
         "11,i,3,"},
        // A deleted slot takes its value with it; later slots move down.
        {"x:AttributeDeleted(99) x:AttributeDeleted(-1) x:AttributeDeleted(0) "
         "return x:GetNumAttributes(), x:GetAttributeSByIndex(0), x:GetAttributeIByIndex(1)",
         "10,,3"},
    });
    // The fixture's destructor does not know these two names, so the test clears them itself while
    // the definitions exist.
    qtest::RunLua(L, "aNew, aIns = nil");
}

// Parsing compares the new text with the children already there: a child whose text is the same
// stays as the same object, others are replaced. With a vector as the fourth argument the nodes go
// into the vector instead of under x.
TEST_F(NodeBindings, ParseXMLKeepsEqualChildrenAndStopsAtMalformedText)
{
    tcNode* x = d.Make(11);
    d.pRoot->AddChildLast(x);
    tcNode* y1 = d.Make(12);
    y1->SetAttributeS(d.pY->GetAttribute(0), L"one");
    // The two Y children need different values, so that a mix-up between them would show in the
    // text and in the pointer checks.
    tcNode* y2 = d.Make(12);
    y2->SetAttributeS(d.pY->GetAttribute(0), L"two");
    x->AddChildLast(y1);
    x->AddChildLast(y2);
    tNodeSetGlobal(L, "x", x, "tcNode");
    // Passing false leaves out the id attributes; without that the expected text would depend on
    // IDs given out at run time.
    const std::string sChildren = Run("return x:GenerateXMLChildren(false)");
    EXPECT_EQ(sChildren, "<Y t=\"one\"></Y><Y t=\"two\"></Y>");
    // The fixed attributes f and fn are left out, the other empty ones are written as empty, and d
    // shows its default. For a node without children and without element type, GenerateXMLChildren
    // gives an empty string.
    Expect({
        {"return x:GenerateXML(false, false, true)",
         "<X t=\"\" n=\"\" l=\"\" m=\"\" s=\"\" ms=\"\" d=\"dflt\"></X>"},
        {"return tcNode():GenerateXMLChildren()", ""},
    });
    // The cut is 8 characters plus the digits of the ID: seven for the opening up to the first
    // quote and one for the closing quote.
    EXPECT_EQ(Run("local s = x:GenerateXML(true, true, true) return s:sub(1, 8 + #tostring(x:GetID()))"),
              "<X id=\"" + std::to_string(x->GetID()) + "\"");
    // The same text again keeps the very same nodes.
    tcNodeEventLog log(x);
    // Generated with the default arguments and kept as a global, because the next case parses it
    // and compares what comes back with it.
    Run("xml = x:GenerateXMLChildren()");
    Expect({{"local a, b = x:GetChild(0), x:GetChild(1) local ok, s = x:ParseXML(xml, doc) "
             "return ok, s == xml, rawequal(a, x:GetChild(0)), rawequal(b, x:GetChild(1)), x:GetNumChildren()",
             "true,true,true,true,2"}});
    // rawequal compares what Lua holds; these two lines check the C++ pointers, so the nodes
    // themselves were kept and not made anew.
    EXPECT_EQ(x->GetChild(0), y1);
    EXPECT_EQ(x->GetChild(1), y2);
    // Nothing was replaced, so x must not report an insertion, a removal or a change.
    EXPECT_EQ(log.sLog, "");
    // A changed child is replaced, the unchanged one kept and moved.
    Expect({{"local keep = x:GetChild(1):GenerateXML() local ok = x:ParseXML('<Y t=\"new\"></Y>' .. keep, doc) "
             "return ok, x:GetNumChildren(), x:GetChild(0):GetAttributeSByID(1)",
             "true,2,new"}});
    // y2 was the second child before and is so again, with the new Y in front of it in place of
    // y1.
    EXPECT_EQ(x->GetChild(1), y2);
    // Malformed text: the nodes read so far, an error node, the rest as text.
    Expect({
        {"local v = vector_tcNode__() local ok = x:ParseXML('<Y t=\"a\"></Y><Y t=></Y>rest', doc, -1, v) "
         "local r = {ok, v:size()} for i = 0, v:size() - 1 do r[#r + 1] = v[i]:GetClassName() "
         "if v[i]:IsClass(NODE_TEXTNODE) then r[#r] = tolua.cast(v[i], 'tcText'):GetText() end end "
         "for i = 0, v:size() - 1 do v[i]:delete() end return unpack(r)",
         "false,4,NODE_NODE,<Y t=,NODE_ERROR,></Y>rest"},
        {"local ok = x:ParseXML('', doc) return ok, x:GetNumChildren()", "true,0"},
        // Nesting is bounded: no crash, an error node marks the place.
        {"local s = string.rep('<Y>', 5000) .. string.rep('</Y>', 5000) local v = vector_tcNode__() "
         "local ok = x:ParseXML(s, doc, -1, v) local n = v:size() for i = 0, n - 1 do v[i]:delete() end "
         "return ok",
         "false"},
    });
    // A round trip through the XML text gives an equal tree.
    tsCompareContext ctx;
    // The same context serves all comparisons below, so its counters add up over them.
    ctx.bHighlights = true;
    ctx.bContinueAfterDiff = true;
    tNodeSetGlobal(L, "ctx", &ctx, "tsCompareContext");
    // ParseXML on b brings over the children but not a's own attributes, so the text value is
    // copied separately before the trees are compared. The characters < & > and the quote are in
    // the value to show that they survive the trip.
    Expect({
        {"local a = tcNode() a:SetElement(eX, false) a:SetAttributeS(aT, 'v<&>\"') "
         "local y = tcNode:new() y:SetElement(eY, false) y:SetAttributeS(y:GetAttrDesc(0), 'c') a:AddChildLast(y) "
         "local b = tcNode() b:SetElement(eX, false) b:ParseXML(a:GenerateXMLChildren(false), doc) "
         "b:SetAttributeDisplayByString(aT, a:GetAttributeS(aT)) return a:CompareTree(b, ctx), b:GetNumChildren()",
         "true,1"},
        {"local a = tcNode() a:SetElement(eX, false) local b = tcNode() b:SetElement(eX, false) "
         "b:AddChildLast(tcText:new('t', 1)) return a:CompareTree(b, ctx), a:CompareTree(nil, ctx)",
         "false,false"},
        {"return root:CompareTree(root, nil)", "error: error in function 'CompareTree'."},
    });
    // The equal pair adds no difference; the extra text child of b adds one, recorded on the right
    // side, and comparing with nil adds none.
    EXPECT_EQ(ctx.nDiffs, 1);
    EXPECT_EQ(ctx.aHighlightsR.size(), 1u);
    // ctx is a local of this test, so Lua must not keep its address.
    qtest::RunLua(L, "ctx, xml = nil");
}

// The refusal looks below the node as well: a nameless node two levels down is enough when
// children are to be written. GenerateXMLChildren does not write the start node's own tag, so a
// nameless node without children gives an empty string there, and texts pass because they are
// written without a tag.
TEST_F(NodeBindings, XMLOfANodeWithoutElementTypeIsRefusedAndTheScriptGoesOn)
{
    // The writer has no name for such a node; the program used to end here.
    Expect({
        {"return tcNode():GenerateXML()", "error: 'GenerateXML' refused: a node without element type has no XML form"},
        {"local a = tcNode() a:SetElement(eX, false) local y = tcNode() y:SetElement(eY, false) "
         "y:AddChildLast(tcNode:new()) a:AddChildLast(y) return a:GenerateXML(true, false)",
         "error: 'GenerateXML' refused"},
        {"local a = tcNode() a:SetElement(eX, false) a:AddChildLast(tcNode:new()) return a:GenerateXMLChildren()",
         "error: 'GenerateXMLChildren' refused"},
        // Without its children, and with only text below, the node is written.
        {"local a = tcNode() a:SetElement(eX, false) a:AddChildLast(tcNode:new()) "
         "return a:GenerateXML(false, false) == '<X t=\"\" n=\"\" l=\"\" m=\"\" s=\"\" ms=\"\" d=\"dflt\"></X>'",
         "true"},
        {"local a = tcNode() a:SetElement(eY, false) a:AddChildLast(tcText:new('w', 1)) "
         "return a:GenerateXMLChildren(), tcText:new('v', 1):GenerateXML(), tcNode():GenerateXMLChildren()",
         "w,v,"},
    });
}

// Copies a node with a text value, a list value and two children into a second document, and
// checks that the copy refers to that document's schema. The rest covers the small record types
// that scripts fill in.
TEST_F(NodeBindings, CloneTreeAcrossTwoDocumentsAndCloneRecords)
{
    // Built by the same constructor, so it has the same IDs and names but its own schema objects.
    // That is why the snippets take definitions from target:GetAttrDesc(i) and not from globals
    // such as aT.
    tcNodeDoc other;
    tcNode* x = d.Make(11);
    d.pRoot->AddChildLast(x);
    x->SetAttributeS(d.pX->GetAttribute(0), L"copied");
    x->AddAttributeListID(d.pX->GetAttribute(3), 7);
    x->AddChildLast(d.Make(12));
    x->AddChildLast(new tcText(L"words", 5));
    tcNode* target = other.Make(11);
    other.pRoot->AddChildLast(target);
    tNodeSetGlobal(L, "x", x, "tcNode");
    tNodeSetGlobal(L, "target", target, "tcNode");
    tNodeSetGlobal(L, "odoc", &other.doc, "tcDocument");
    // The context carries both documents; without them set it starts with nil for each. The copied
    // list value reads "b" through the other document's list. A copy from the integer attribute to
    // the text attribute is of another family, so "copied" stays. Assigning 2.7 to the integer
    // field stores 2.
    Expect({
        {"local c = tcCloneContext() return c.bSkipDuplicates, c.bOverwriteAttributes, c.bMergeDTDs, c.bRefsAtEnd, "
         "c.pTargetDoc, c.pSourceDoc, c.apRefL:size(), c.apRefR:size()",
         "true,false,false,false,nil,nil,0,0"},
        {"ctx = tcCloneContext() ctx.pTargetDoc = odoc ctx.pSourceDoc = doc target:CloneTree(x, ctx) "
         "return target:GetAttributeS(target:GetAttrDesc(0)), target:GetAttributeDisplayAsString(target:GetAttrDesc(3)), "
         "target:GetNumChildren(), target:GetChild(0):GetDTD() ~= x:GetDTD(), target:GetChild(0):GetElementName()",
         "copied,b,2,true,Y"},
        {"ctx.apRefL = nil", "error: invalid type in variable assignment."},
        {"ctx.pTargetDoc = nil return ctx.pTargetDoc", "nil"},
        {"local dd = tcDiff() dd.nType = 2.7 made = tcDiff:new() return made.nType, dd.nType, dd.pNodeL, dd.pAttrR", "3,2,nil,nil"},
        {"return rawget(tcCloneContext, 'delete'), rawget(tcDiff, 'delete'), type(tcCloneContext.tcField)",
         "nil,nil,table"},
        {"tCloneAttribute(target, target:GetAttrDesc(0), x, x:GetAttrDesc(1), false) "
         "tCloneAttribute(target, target:GetAttrDesc(1), x, x:GetAttrDesc(1), true) return "
         "target:GetAttributeS(target:GetAttrDesc(0))",
         "copied"},
        {"tCloneAttribute(target, nil, x, nil)", "error: error in function 'tCloneAttribute'."},
        {"target:Clone(x, nil)", "error: error in function 'Clone'."},
        {"ctx = nil", ""},
    });
    // The global made came from tcDiff:new(), which Lua does not collect, and the class has no
    // delete entry for scripts, so the test frees the object from C++.
    qtest::DeleteScriptNew<tcDiff>(L, "made");
    // The second document ends with this function, before the fixture cleans up, so the references
    // to it must be gone by then.
    qtest::RunLua(L, "target, odoc, x = nil collectgarbage()");
}

// Covers the nodes that hold text or an error code in place of children, including odd lengths,
// and checks which of the text setters fires an event.
TEST_F(NodeBindings, LeafNodesAndErrorTexts)
{
    tcNodeEventLog log(nullptr);
    // The length is cut to the text: 2 gives "ab", 0 gives an empty text, and both -1 and a number
    // beyond the end give all of "abc". SetTextWithLen treats 4000000000 the same way.
    Expect({
        {"t = tcText:new_local('abc', 2) return t:GetText(), t:GetTextStr(), tcText('', 5):GetText(), "
         "tcText('abc', 0):GetText(), tcText():GetText(), tcText('abc', 100000000):GetText(), "
         "tcText('abc', -1):GetText()",
         "ab,ab,,,,abc,abc"},
        {"t:SetTextWithLen('xyz', 0) local a = t:GetText() t:SetTextWithLen('xyz', 2) local b = t:GetText() "
         "t:SetTextWithLen('xyz', 4000000000) return a, b, t:GetText()",
         ",xy,xyz"},
        {"return t:GenerateXML(false, false, false)", "xyz"},
    });
    // SetTextWithLen changed the text three times without an event; SetText in the next case fires
    // one M.
    EXPECT_EQ(log.sLog, "");
    Expect({{"t:SetText('new') return t:GetText()", "new"}});
    EXPECT_EQ(log.sLog, "M");
    // Made in C++ because scripts have neither new nor delete for this class. The holder takes the
    // node over with AddChildLast and deletes it when the test ends.
    auto* pCData = new tcCDATA;
    pCData->SetText(L"raw <b>");
    tcNode holder;
    holder.AddChildLast(pCData);
    tNodeSetGlobal(L, "c", pCData, "tcCDATA");
    // The third argument of GenerateXML chooses between the CDATA section and escaped text.
    // ParseXML on this node returns false together with the text, yet the node has taken the text
    // "<x>" as its content.
    Expect({
        {"return c:GenerateXML(), c:GenerateXML(true, true, false), c:GetTextStr()",
         "<![CDATA[raw <b>]]>,raw &lt;b&gt;,raw <b>"},
        {"return rawget(tcCDATA, 'new'), rawget(tcCDATA, 'delete')", "nil,nil"},
        {"local ok, s = c:ParseXML('<x>', doc) return ok, s, c:GetText()", "false,<x>,<x>"},
        {"local e = tcErrorNode() return e:GetErrorType(), e:GetErrorText(), e:GenerateXML()", "0,General error,"},
        {"local e = tcErrorNode() e:SetErrorType(9) local f = tcErrorNode() f:Clone(e, tcCloneContext()) "
         "return f:GetErrorType(), f:GetErrorText(), tGetErrorText(9), tGetErrorText(16) ~= ''",
         "9,Attribute repeated,Attribute repeated,true"},
        {"return t:CompareNode(t, nil)", "error: error in function 'CompareNode'."},
        {"return tcText.GetText(nil)", "error: invalid 'self' in function 'GetText'"},
        {"return tcText:new('a', 'b', 'c')", "error: error in function 'new'."},
    });
    // Every code has its own text; those outside the table share one.
    const std::string sUnknown = Run("return tGetErrorText(23)");
    // Code 23 is the first one past the table, and -1 is before it; both must give this fallback
    // text.
    EXPECT_EQ(sUnknown,
              "Unknown parse error, possibly from newer version of software, please check for updates");
    EXPECT_EQ(Run("return tGetErrorText(-1)"), sUnknown);
    std::vector<std::string> aTexts;
    // Compares each of the codes 0 to 22 with the fallback and with the texts before it, so two
    // codes that share a text fail with both numbers in the message. A new error code needs a
    // higher limit here and a new number for the unknown case above.
    for (int i = 0; i <= 22; ++i)
    {
        aTexts.push_back(Run("return tGetErrorText(" + std::to_string(i) + ")"));
        EXPECT_NE(aTexts.back(), sUnknown) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_NE(aTexts[j], aTexts.back()) << j << " " << i;
    }
    EXPECT_EQ(Run("return PARSEERROR_UNSECAPEDGT, PARSEERROR_UNESCAPEDLTSLASH"), "16,22");
    // c points at a node that the holder deletes on leaving this function, so the global is
    // cleared first.
    qtest::RunLua(L, "c, t = nil collectgarbage()");
}

// Two ways of making a node are compared: tcText(...) is collected by Lua once nothing refers to
// it, even inside a tree, while tcText:new(...) stays until someone deletes it. A script may
// delete a node after taking it out of its tree, and is refused while the tree has it.
TEST_F(NodeBindings, ScriptsOwnOnlyWhatTheyMadeOrTookOut)
{
    // A collected child leaves its tree.
    Expect({{"do local t = tcText('gone', 4) root:AddChildLast(t) end return root:GetNumChildren()", "1"}});
    // The local went out of scope with its block, so a full collection finds the text
    // unreferenced.
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(d.pRoot->GetNumChildren(), 0u);
    // A node made with new stays; the tree owns it, so the script may not
    // delete it until it takes it out again.
    Expect({
        {"kept = tcText:new('kept', 4) root:AddChildLast(kept) collectgarbage() return root:GetNumChildren()", "1"},
        {"kept:delete()", "error: 'delete' refused"},
        {"kept:RemoveNode() kept:delete() return root:GetNumChildren()", "0"},
        {"return kept:GetText()", "error: invalid 'self' in function 'GetText'"},
    });
    // The parent deleted first: the collected child's reference is emptied
    // with it, and its collector has nothing left to free.
    Expect({{"p = tcNode:new() c = tcText('child', 5) p:AddChildLast(c) return c:GetParent() == p", "true"}});
    // Deleting p deletes the child with it, and the Lua value c must notice: a call on it gives an
    // error and does not reach freed memory.
    Expect({{"p:delete() return c:GetText()", "error: invalid 'self' in function 'GetText'"}});
    // The collector of c runs now, after its node has gone with the parent; a second free would
    // show here.
    Expect({{"c, p = nil collectgarbage() collectgarbage() return 1", "1"}});
    // A node of the document removed by the script becomes the script's.
    tcNode* y = d.Make(12);
    // Made and attached by C++, so at first the script has no right to delete it.
    d.pRoot->AddChildLast(y);
    // The script deletes the node through Lua, so the C++ pointer y must not be used after this.
    Expect({
        {"y = root:GetChild(0) y:delete()", "error: 'delete' refused"},
        {"root:RemoveChild(y) y:delete() return root:GetNumChildren()", "0"},
        {"y = nil", ""},
    });
    // Nodes handed back by ParseXML are the script's.
    Expect({{"local v = vector_tcNode__() root:ParseXML('<Y></Y>text', doc, -1, v) local n = v:size() "
             "v[0]:delete() v[1]:delete() return n, root:GetNumChildren()",
             "2,0"}});
}

// While a tcLuaBulkForget is active, nodes are deleted without the usual step for each one. The
// test checks that references held by scripts are still emptied, that nested guards leave the work
// to the outer one, and that handing a new node to Lua ends the special mode.
TEST_F(NodeBindings, ABulkDeletionEmptiesWhatScriptsHoldAndNothingElse)
{
    // Under root: a node a script holds (with a child Lua collects), and one
    // no script ever saw.
    tcNode* pHeld = d.Make(11);
    tcNode* pUnseen = d.Make(12);
    d.pRoot->AddChildLast(pHeld);
    d.pRoot->AddChildLast(pUnseen);
    // Gives the unseen node a child, so that its deletion covers a subtree and not just one node.
    pUnseen->AddChildLast(d.Make(12));
    Expect({{"held = root:GetChild(0) c = tcText('child', 5) held:AddChildLast(c) return held:GetNumChildren()", "1"}});
    {
        // The inner block sets how long the guard lives. The script references are looked at after
        // it closes.
        tcLuaBulkForget forget;
        ASSERT_TRUE(forget.IsActive());
        {
            // A second guard inside the first stays inactive, and its end must not switch off the
            // first one, which the check after the deletions confirms.
            tcLuaBulkForget inner;
            EXPECT_FALSE(inner.IsActive());
        }
        // Deleting a child also takes it out of the root's list, so the late node added below is
        // found at position 0.
        delete pUnseen;
        delete pHeld;
        EXPECT_TRUE(forget.IsActive());
        // A node Lua takes meanwhile sends the rest the usual way.
        tcNode* pLate = d.Make(12);
        d.pRoot->AddChildLast(pLate);
        Expect({{"late = root:GetChild(0) return late:GetElementName()", "Y"}});
        // Pushing pLate to Lua switched the guard off, so the deletion after this line takes the
        // ordinary way although the guard is still in scope.
        EXPECT_FALSE(forget.IsActive());
        delete pLate;
    }
    Expect({
        {"return held:GetID()", "error: invalid 'self' in function 'GetID'"},
        {"return c:GetText()", "error: invalid 'self' in function 'GetText'"},
        {"return late:GetID()", "error: invalid 'self' in function 'GetID'"},
        // The collected child's collector has nothing left to free.
        {"held, c, late = nil collectgarbage() collectgarbage() return root:GetNumChildren()", "0"},
    });
}

// A script attribute's value is the result of running its text, provided the document may run
// scripts. The test goes through the three states in turn: not allowed, allowed without asking,
// and decided by an answerer.
TEST_F(NodeBindings, ScriptAttributesRunOnlyWhenTheDocumentIsTrusted)
{
    tcNode* x = d.Make(11);
    d.pRoot->AddChildLast(x);
    // The script reports two things at once: the element name shows that gCurrentNode is x, and
    // "io" would be appended if that library could be reached. The result "X" thus proves both.
    x->SetAttributeS(d.pX->GetAttribute(4), L"function main() return gCurrentNode:GetElementName() .. "
                                           L"(io and 'io' or '') end");
    tNodeSetGlobal(L, "x", x, "tcNode");
    // The trust settings are shared by the whole program, so the test starts from a known state,
    // in which the script does not run and the value reads as empty.
    tScriptTrustReset();
    Expect({{"return x:GetAttributeLuaStrValue(aS), x:GetAttributeDisplayAsString(aS)", ","}});
    tScriptTrustSetAllowWithoutUser(true);
    // The text may define main or simply return a value, as 'return 7' does. The endless loop must
    // come back with some text, so a run is cut off and the test goes on. An attribute that is not
    // a script, or nil, gives an empty string.
    Expect({
        // Confined: no io; the current node is the node, restored after.
        {"return x:GetAttributeLuaStrValue(aS), x:GetAttributeDisplayAsString(aS), gCurrentNode",
         "X,X,nil"},
        {"x:SetAttributeS(aS, 'return 7') return x:GetAttributeLuaStrValue(aS)", "7"},
        {"return x:GetAttributeLuaStrValue(aT), x:GetAttributeLuaStrValue(nil)", ","},
        {"x:SetAttributeS(aS, 'local n = 0 while true do n = n + 1 end') return x:GetAttributeLuaStrValue(aS) ~= ''",
         "true"},
    });
    // Takes back the permission given above; otherwise the answerer would not be needed and nAsked
    // would stay 0.
    tScriptTrustReset();
    // The user is asked once per document, whatever the values' texts.
    ASSERT_FALSE(tApp()->GetNoUserInteraction());
    int nAsked = 0;
    // The lambda holds nAsked by reference, so it must be removed before the test returns. It
    // agrees to this one kind of script, so a question asked under another name would leave the
    // values empty.
    tScriptTrustSetAnswerer([&nAsked](tcDocument*, const std::wstring& sKind, const std::wstring&) {
        ++nAsked;
        return sKind == L"Lua/AttributeValue";
    });
    tcNode* y = d.Make(11);
    d.pRoot->AddChildLast(y);
    tSetGlobal(L, "y", y, "tcNode");
    Expect({{"x:SetAttributeS(aS, 'return 1') y:SetAttributeS(aS, 'return 2') "
             "return x:GetAttributeLuaStrValue(aS), y:GetAttributeLuaStrValue(aS), x:GetAttributeLuaStrValue(aS)",
             "1,2,1"}});
    // Three evaluations on two nodes with two different texts led to one question.
    EXPECT_EQ(nAsked, 1);
    // Removes the answerer while nAsked still exists, and leaves no permission behind for the next
    // test.
    tScriptTrustReset();
}

// Events seen from Lua must be the same objects the C++ model fires, so handlers added by scripts
// react to model changes and the reverse. Names, assignment, Lua handlers and one C++ handler are
// checked in turn.
TEST_F(NodeBindings, EventVariablesAreTheModelsEvents)
{
    tcNode* x = d.Make(11);
    d.pRoot->AddChildLast(x);
    tNodeSetGlobal(L, "x", x, "tcNode");
    // The handler is removed between the two writes, so the count is 1 and not 2. PreDeleteFromDoc
    // announces the deletion without carrying it out: x still has its parent afterwards. An event
    // variable accepts an event but not nil.
    Expect({
        {"return Evt_NodeModified:GetName(), Evt_NodeInserted:GetName(), Evt_EntryChanged:GetName(), "
         "Evt_NodeDeleteFromDoc:GetName(), Evt_NodeRemoved:GetName(), Evt_AttributeModified:GetName()",
         "Evt_NodeModified,Evt_NodeInserted,Evt_EntryChanged,Evt_NodeDeleteFromDoc,Evt_NodeRemoved,"
         "Evt_AttributeModified"},
        {"Evt_NodeModified = Evt_NodeModified return Evt_NodeModified:GetName()", "Evt_NodeModified"},
        {"Evt_NodeModified = nil", "error: invalid type in variable assignment."},
        {"hits = 0 Evt_AttributeModified:AddLuaHandler(x, 'function EventHandler() hits = hits + 1 end') "
         "x:SetAttributeS(aT, 'a') Evt_AttributeModified:RemoveLuaHandler(x) x:SetAttributeS(aT, 'b') return hits",
         "1"},
        {"hits = 0 Evt_NodeDeleteFromDoc:AddLuaHandler(x, 'function EventHandler() hits = hits + 1 end') "
         "x:PreDeleteFromDoc() Evt_NodeDeleteFromDoc:RemoveLuaHandler(x) return hits, x:GetParent() == root",
         "1,true"},
        {"tEntryHasChanged(5)", "error: error in function 'tEntryHasChanged'."},
    });
    tcEntry entry;
    tNodeSetGlobal(L, "entry", &entry, "tcEntry");
    // Its address serves as the handler's context and as the key for removing it.
    int nHits = 0;
    Evt_EntryChanged.AddHandler(&nHits, [](tcEvent*, void* c, void* a, void* b) {
        // The entry is expected as the second event argument with the first one null; a call with
        // any other shape is not counted.
        if (!a && b)
            ++*static_cast<int*>(c);
    });
    Expect({{"tEntryHasChanged(entry)", ""}});
    // Must come before nHits goes out of scope, since the event would keep its address.
    Evt_EntryChanged.RemoveHandler(&nHits);
    EXPECT_EQ(nHits, 1);
    qtest::RunLua(L, "entry = nil collectgarbage()");
}


// Pins the exact set of functions of each class, so a binding that is added, dropped or renamed
// fails here until the list is changed as well.
TEST(LuaApiSurface, NodeClassesHoldTheirEntries)
{
    // A Lua state of its own, apart from the program's state that the fixture uses, so nothing the
    // other tests did can change the tables.
    qtest::tcApiState state;
    // The class table's own functions, sorted, without metamethods and the
    // generator's bookkeeping.
    auto tNames = [&](const char* sClass) {
        // Keeps functions whose name does not start with two underscores or with a dot, except
        // ".call", which marks a class that can be called like tcNode(). Sorting makes the text
        // independent of the table's order.
        return qtest::RunLua(state.L, std::string("local t = {} for k, v in pairs(") + sClass +
                                          ") do if type(v) == 'function' and not k:find('^__') and "
                                          "(k:sub(1, 1) ~= '.' or k == '.call') then t[#t + 1] = k end end "
                                          "table.sort(t) return table.concat(t, ' ')")
            .Text();
    };
    // pairs sees the class's own table and not what it inherits, so this long list is not repeated
    // for the classes derived from it.
    EXPECT_EQ(tNames("tcNode"),
              ".call AddAttributeListID AddChildLast AddChildOrdered AllocAttributeS AttributeAdded AttributeDeleted "
              "AttributeInserted AttributesSwopped ChangeAttributeType Clone CloneTree CompareNode CompareTree "
              "CreateDefaultAttrValue FindChildElementInChildNodes FindDescendant FindDescendantByID "
              "FindDescendantByMemoryAddress FindDescendantsOfClassKind FindDescendantsOfClassType "
              "FindDescendantsOfElementType FindIndex FindOurIndex FindOurIndexOfSameType GenerateXML "
              "GenerateXMLChildren GetAllDescendants GetAttrDesc GetAttributeDeprecatedAsString "
              "GetAttributeDeprecatedAsStringByIndex GetAttributeDescriptor GetAttributeDisplayAsString "
              "GetAttributeDisplayAsStringByIndex GetAttributeI GetAttributeIByID GetAttributeIByIndex "
              "GetAttributeIIntValue GetAttributeListID GetAttributeListIDByIndex GetAttributeListN "
              "GetAttributeLuaStrValue GetAttributeP GetAttributePByIndex GetAttributePStrValue "
              "GetAttributeRawAsString GetAttributeS GetAttributeSByID GetAttributeSByIndex GetAttributeSByName "
              "GetAttributeSingleListID GetChild GetChildren GetClassName GetClassType GetDTD GetElement "
              "GetElementName GetElementTypeID GetID GetNext GetNthChildOfClassKind GetNthChildOfClassType "
              "GetNthChildOfElementType GetNthDescendant GetNthDescendantOfClassKind GetNthDescendantOfClassType "
              "GetNthDescendantOfElementType GetNthDescendantOfSpecialType GetNumAttributes GetNumChildren "
              "GetNumChildrenOfClassKind GetNumChildrenOfClassType GetNumChildrenOfElementType GetNumDescendants "
              "GetNumDescendantsOfClassKind GetNumDescendantsOfClassType GetNumDescendantsOfElementType "
              "GetParent GetPrevious HasAttributeListID HasDescendantsOfClassKind HasDescendantsOfClassType "
              "HasDescendantsOfElementType HaveChildrenOfClassKind HaveChildrenOfClassType "
              "HaveChildrenOfElementType InsertChild IsClass IsDescendantOf IsElementNode IsKindOfClass "
              "IsSpecialType MoveChild MoveDownRel MoveNode MoveNodeDown MoveNodeUp MoveUpRel ParseXML "
              "PreDeleteFromDoc RemoveAttributeListID RemoveChild RemoveChildByIndex RemoveNode ReorderAttributeListItems "
              "ReorderChildren ReplaceChild ReserveSpaceForChildren ResetAttributeValue SetAttributeDeprecatedByString "
              "SetAttributeDisplayByString SetAttributeI SetAttributeIByID SetAttributeListID SetAttributeP "
              "SetAttributePByID SetAttributeRawByString SetAttributeS SetAttributeSByID SetChildAt SetElement SetID "
              "SwopChildren ToggleAttributeListID ToggleAttributeListItem delete new new_local");
    EXPECT_EQ(tNames("tcElementNode"), "");
    // The text class lists its own functions alone, although scripts also call node functions such
    // as GetClassType on a text.
    EXPECT_EQ(tNames("tcText"), ".call Clone CompareNode GenerateXML GetText GetTextStr ParseXML SetText SetTextWithLen "
                                "delete new new_local");
    // No ".call", new or delete: scripts can use such a node but cannot make one or delete it.
    EXPECT_EQ(tNames("tcCDATA"), "Clone CompareNode GenerateXML GetText GetTextStr ParseXML SetText SetTextWithLen");
    EXPECT_EQ(tNames("tcErrorNode"), ".call Clone CompareNode GenerateXML GetErrorSuggestion GetErrorText "
                                     "GetErrorType SetErrorType delete new new_local");
    // The two record classes can be made by scripts with new, but have no delete entry; the clone
    // test frees its tcDiff from C++ for that reason.
    EXPECT_EQ(tNames("tcCloneContext"), ".call new new_local");
    EXPECT_EQ(tNames("tcDiff"), ".call new new_local");
    // Three empty lists joined by two bars: these classes offer fields and no functions of their
    // own.
    EXPECT_EQ(tNames("tcCompareHighlight") + "|" + tNames("tsCompareContext") + "|" +
                  tNames("tcCloneContext.tcField"),
              "||");
    // The free functions are in the global table, and a class table such as tcText is reached as a
    // plain type and not as an object.
    qtest::ExpectLuaCases(state.L, {
        {"return type(tGetErrorText), type(tCloneAttribute), type(tEntryHasChanged)", "function,function,function"},
        {"return getmetatable(tcText) == nil, tolua ~= nil", "false,true"},
    });
}
