// Styles, style sets and output orders in the scripting API, and the global
// functions of schema and style-set editing and of node queries: snippets
// over the export fixture's document with a second style set, read back
// from C++ where the model must show the change.

#include "lua/vkLuaAPI.h"
#include "lua/vkLuaOwnership.h"
#include "lua/vkLuaStyles.h"
#include "vkLuaRun.h"
#include "vkExportFixture.h"
#include "vkTestSchema.h"
#include "vkTestSupport.h"

#include "export/vkExportHTML.h"
#include "export/vkHTMLGenerator.h"
#include "io/vkExportOptions.h"
#include "model/vkAttrList.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkMask.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "scripting/vkLua.h"
#include "scripting/vkScriptTrust.h"

#include <gtest/gtest.h>
#include <tolua++.h>

#include <string>
#include <vector>

namespace qstyletest
{
// Returns the program's own Lua state, which outlives a single test, so globals set in one test
// are still there in the next unless they are cleared or set again.
lua_State* tStyleProgramState()
{
    // The static initialiser registers the API on the first call and later calls reuse the result.
    // If registration fails, the expectation fails in each test that comes through here, not just
    // in the first.
    static const bool s_bRegistered = tLuaRegisterAPI() == 1;
    EXPECT_TRUE(s_bRegistered);
    return g_pLua;
}

// Gives the script the object itself, not a copy. Callers pass locals and parts of the fixture's
// document, whose lifetime is decided on the C++ side.
void tStyleGlobal(lua_State* L, const char* sName, void* p, const char* sType)
{
    tLuaPushUserType(L, p, sType);
    lua_setglobal(L, sName);
}

// The fixture's document with a second style set ("Print") that holds a
// sense style of its own and an order in which senses are hidden. Globals:
// doc, dtd, s1, s2 (the two sets), eEntry, eSense, eSub, aLemma, aPOS,
// apple (its entry), sense (apple's sense).
class StyleBindings : public ::testing::Test
{
protected:
    // Members are initialised in the order of their declaration: the state is fetched and
    // registered, then the lock is taken, then the document is built. The lock is held until the
    // fixture has gone.
    StyleBindings() : L(tStyleProgramState()), lock(tLuaMutex())
    {
        // The style goes into the set and the set into the document; the fixture deletes neither
        // of them itself.
        pPrint = new tcStyles(L"Print");
        auto* pSense = new tcStyleElement;
        pSense->pElement = f.pSenseElement;
        // This colour is what lets a lookup show that it found the sense style of this set and not
        // the one in s1.
        pSense->SetColourF(L"112233");
        pPrint->AddStyle(pSense);
        // The final false hides the child. Sense is the one order item under Entry in this set, so
        // the same node can be visible in s1 and hidden in s2.
        pPrint->GetOrder()->AddElementOrderChild(f.pEntryElement, f.pSenseElement, false);
        f.doc.AddStyleSet(pPrint);
        pApple = f.Find(f.pSection1, L"apple");
        tStyleGlobal(L, "doc", &f.doc, "tcDocument");
        tStyleGlobal(L, "dtd", f.doc.GetDTD(), "tcDTD");
        tStyleGlobal(L, "s1", f.pStyles, "tcStyles");
        tStyleGlobal(L, "s2", pPrint, "tcStyles");
        tStyleGlobal(L, "eEntry", f.pEntryElement, "tcElement");
        tStyleGlobal(L, "eSense", f.pSenseElement, "tcElement");
        tStyleGlobal(L, "eSub", f.pSubentryElement, "tcElement");
        tStyleGlobal(L, "aLemma", f.pLemma, "tcAttribute");
        tStyleGlobal(L, "aPOS", f.pPOS, "tcAttribute");
        tStyleGlobal(L, "apple", pApple, "tcNode");
        tStyleGlobal(L, "sense", Sense(pApple), "tcNode");
    }
    // A single nil on the right clears all the names on the left. This body runs before the
    // members are destroyed, so script objects are collected while the document still exists. The
    // second collection frees userdata whose finalisers ran in the first.
    ~StyleBindings() override { qtest::RunLua(L, "doc, dtd, s1, s2, st, o, l, b = nil collectgarbage() collectgarbage()"); }

    // Takes the first child whose element type is 5, the fixture's Sense, and gives null when
    // there is none; the deletion test relies on that null.
    static tcNode* Sense(tcNode* pEntry)
    {
        for (tcNode* p : pEntry->GetChildren())
            if (p->GetElementTypeID() == 5)
                return p;
        return nullptr;
    }
    void Expect(const std::vector<qtest::tsLuaCase>& a) { qtest::ExpectLuaCases(L, a); }
    std::string Run(const std::string& s) { return qtest::RunLua(L, s).Text(); }

    // The order of these members matters: destruction runs backwards, so the document f goes while
    // the lock is still held.
    lua_State* L;
    tcLuaLock lock;
    qtest::tcExportFixture f;
    tcStyles* pPrint = nullptr;
    tcEntry* pApple = nullptr;
};
}

using qstyletest::StyleBindings;
using qstyletest::tStyleGlobal;

// The global st made in the first case is used by the ones after it, so their order has to stay.
// In the results, -1 is the inherit value of a switch, and the style types are 0 for an element
// and 1 for an attribute.
TEST_F(StyleBindings, NewStyleReadsItsDefaultsThroughMethodsAndVariables)
{
    // Methods and variables read the same fields, so the attribute style in the fourth case
    // repeats -1 and alignment 3 through plain variables. Calling TableBorder on a style that has
    // none gives a border with zero values and colour 000000.
    Expect({
        {"st = tcStyleElement:new_local() return st:GetType(), st:GetBold(), st:GetItalics(), st:GetUnderline(), "
         "st:GetSuperscript(), st:GetSubscript(), st:GetSmallCaps(), st:GetCaps()",
         "0,-1,-1,-1,-1,-1,-1,-1"},
        {"return st:GetFontSize(), st:GetColourF(), st:GetAlignment(), st:GetTableWidthUnit(), "
         "st:GetCellWidthUnit(), st:GetTableWidth(), st:GetParagraph(), st:IsHidden(), st:HasLuaModifier()",
         "-1,,3,1,1,0,false,false,false"},
        {"return st.pElement, tcStyleAttribute:new_local():GetType()", "nil,1"},
        {"local a = tcStyleAttribute:new_local() return a.fSize, a.nB, a.nC, a.eAlignment, a.sFont, "
         "a.m_sCompiledHandle, a.pAttribute, a.pElement",
         "-1,-1,-1,3,,,nil,nil"},
        {"local b = st:TableBorder() return b:GetWidth(), b:GetColour(), b:GetBorderStyle(), b:GetPadding()",
         "0,000000,0,0"},
    });
}

// Setters differ in how much they check, and these cases pin down the differences. Switches take
// any whole number, colours are checked by their methods but not by their variables, and booleans
// must really be booleans.
TEST_F(StyleBindings, SwitchesColoursAndNumbersAreStoredAsGiven)
{
    // SetBold cuts towards zero, so 2.9 gives 2 and -1.5 gives -1, and 7 is kept although it names
    // no switch value. The colour methods accept six hex digits and store an empty text for a
    // leading '#', a seventh digit, a word or nil. Enumerations are read as unsigned, so -1 comes
    // back as 4294967295. Sizes are floats, hence 10.100000381469727 for 10.1. SetHidden without
    // an argument means true, with nil false.
    Expect({
        {"st = tcStyleElement:new_local() st:SetBold(2.9) local a = st:GetBold() st:SetBold(-1.5) "
         "local b = st:GetBold() st:SetBold(7) return a, b, st:GetBold(), st.nB",
         "2,-1,7,7"},
        {"st:SetItalics(STYLE_INHERIT) st:SetCaps(STYLE_INVERT) return st:GetItalics(), st.nC", "-1,2"},
        {"st:SetColourF('00FF00') local a = st:GetColourF() st:SetColourF('#FF0000') return a, st:GetColourF()",
         "00FF00,"},
        {"st:SetColourB('ff00aa') return st:GetColourB()", "ff00aa"},
        {"st:SetColourB('ff00aa0') return st:GetColourB()", ""},
        {"st:SetColourB(nil) return st:GetColourB()", ""},
        {"st.sColourF = 'red' local a = st.sColourF st:SetColourF('red') return a, st:GetColourF()", "red,"},
        {"st:SetAlignment(-1) st:SetTableWidthUnit(-1) st:SetCellWidthUnit(-1) "
         "return st:GetAlignment(), st.eAlignment, st:GetTableWidthUnit(), st:GetCellWidthUnit()",
         "4294967295,4294967295,4294967295,4294967295"},
        {"st.eAlignment = 2 st.nB = 1.7 return st:GetAlignment(), st.nB", "2,1"},
        {"st:SetFontSize(10.1) return string.format('%.15f', st:GetFontSize()), string.format('%.15f', st.fSize)",
         "10.100000381469727,10.100000381469727"},
        {"st.fIndentL = 0.1 return string.format('%.9f', st:GetIndentL())", "0.100000001"},
        {"st:SetParagraph(1)", "error: error in function 'SetParagraph'."},
        {"st.bParagraph = 1", "error: invalid type in variable assignment."},
        {"st:SetHidden() local a = st:IsHidden() st:SetHidden(nil) local b = st:IsHidden() st:ToggleHidden() "
         "st:ToggleHidden() local c = st:IsHidden() st:SetHidden(true) st:ClearHidden() return a, b, c, st:IsHidden()",
         "true,false,false,false"},
        {"return st:SetTableHeadings('A|B'), st:GetTableHeadings()", "A|B,A|B"},
        {"st:SetRowB(true) st:SetColE(true) return st:GetRowB(), st:GetColE(), st:GetTable()", "true,true,false"},
        {"tcStyle.GetCaps(nil)", "error: invalid 'self' in function 'GetCaps'"},
    });
}

TEST_F(StyleBindings, BordersAreTheStylesOwn)
{
    // The same object is reached from both sides: scripts change it as sst and the expectations at
    // the end read it through this pointer.
    tcStyleElement* pSense = f.pStyles->FindElementStyle(f.pSenseElement);
    tStyleGlobal(L, "sst", pSense, "tcStyleElement");
    // Reading sst.BorderT gives access to the style's own border, so a change made through it
    // stays. Assigning one border to another copies: BorderT takes width 0 and padding 3 from
    // BorderB, and the later width of 9 reaches BorderB alone. GetTableBorder gives a border that
    // can be read in part but not changed, while TableBorder gives the one that can be written.
    // The last case drops the global.
    Expect({
        {"local b = sst.BorderT b:SetWidth(1.5) return sst.BorderT:GetWidth()", "1.5"},
        {"local b = sst.BorderL return b:SetColour('A1B2C3'), b:GetColour()", "A1B2C3,A1B2C3"},
        {"sst.BorderB:SetPadding(3) sst.BorderB:SetBorderStyle(BORDER_DOUBLE) sst.BorderT = sst.BorderB "
         "sst.BorderB:SetWidth(9) return sst.BorderT:GetWidth(), sst.BorderT:GetPadding(), "
         "sst.BorderT:GetBorderStyle(), sst.BorderB:GetWidth()",
         "0,3,5,9"},
        {"sst.BorderT = nil", "error: invalid type in variable assignment."},
        {"local b = sst:GetTableBorder() return b:GetWidth(), b:GetBorderStyle(), b:GetPadding()", "0,0,0"},
        {"return sst:GetTableBorder():GetColour()", "error: error in function 'GetColour'."},
        {"sst:GetTableBorder():SetWidth(2)", "error: error in function 'SetWidth'."},
        {"sst:TableBorder():SetWidth(2) return sst:GetTableBorder():GetWidth()", "2"},
        {"sst = nil", ""},
    });
    // The script changed the colour of the left border and nothing else, so its width must still
    // be 0.
    EXPECT_FLOAT_EQ(pSense->BorderL.GetWidth(), 0.0f);
    EXPECT_EQ(pSense->BorderL.m_sColour, L"A1B2C3");
    EXPECT_FLOAT_EQ(pSense->BorderT.GetPadding(), 3.0f);
    EXPECT_FLOAT_EQ(pSense->TableBorder().GetWidth(), 2.0f);
}

TEST_F(StyleBindings, ModifierScriptsAndTheirCompiledHandle)
{
    // The handle is a byte string: 'h\255\1x' has to come back as the same four bytes. Writing the
    // variable m_sLuaModifier leaves the handle alone, whereas SetLuaModifier empties it even when
    // the text is the same. Assigning the list of future styles copies it, so clearing the source
    // leaves one item in b, and assigning b's list to itself loses nothing. An empty content
    // override counts as none.
    Expect({
        {"st = tcStyleElement:new_local() st.m_sCompiledHandle = 'h\\255\\1x' return #st.m_sCompiledHandle, "
         "st.m_sCompiledHandle == 'h\\255\\1x'",
         "4,true"},
        {"st.m_sLuaModifier = 'x = 1' return st.m_sCompiledHandle == 'h\\255\\1x', st:HasLuaModifier()", "true,true"},
        {"st:SetLuaModifier('x = 1') return st.m_sCompiledHandle, st:GetLuaModifier()", ",x = 1"},
        {"local a = tcStyleElement:new_local() a.m_asFutureStyles:push_back('x') local b = tcStyleElement:new_local() "
         "b.m_asFutureStyles = a.m_asFutureStyles a.m_asFutureStyles:clear() b.m_asFutureStyles = b.m_asFutureStyles "
         "return b.m_asFutureStyles:size(), b.m_asFutureStyles[0], a.m_asFutureStyles:size()",
         "1,x,0"},
        {"st.m_asFutureStyles = nil", "error: invalid type in variable assignment."},
        {"st:SetContentOverride('') local a = st:HasContentOverride() st.m_sContentOverride = 'c' "
         "return a, st:HasContentOverride(), st:GetContentOverride()",
         "false,true,c"},
    });
}

TEST_F(StyleBindings, CommaSeparatedFormRoundTripsEveryField)
{
    // The values are picked to strain the format: commas in the font name and in a list item,
    // quotation marks and brackets in the surrounding texts, a character outside ASCII, and
    // numbers with and without fractions. The string is left in the global s for the cases below.
    const std::string sFill =
        "st = tcStyleElement:new_local() st:SetFont('Noto, Serif') st:SetFontSize(11.5) st:SetBold(1) "
        "st:SetItalics(0) st:SetUnderline(2) st:SetSuperscript(1) st:SetSubscript(0) st:SetSmallCaps(1) "
        "st:SetCaps(2) st:SetColourF('A0B0C0') st:SetColourB('ffeedd') st:SetBeforeI('[\"') st:SetAfterI('\"]') "
        "st:SetBeforeO('(') st:SetAfterO(')') st:SetBeforeG('{') st:SetAfterG('}') st:SetBetween('; ') "
        "st:SetParagraph(true) st:SetAlignment(ALIGN_CENTER) st:SetIndentNested(1.25) st:SetIndent(2) "
        "st:SetIndentL(3.5) st:SetIndentR(4) st:SetSpaceA(5) st:SetSpaceB(6) st:SetHidden(true) "
        "st.BorderT:SetWidth(1) st.BorderB:SetColour('010203') st.BorderL:SetBorderStyle(BORDER_DOTTED) "
        "st.BorderR:SetPadding(2.5) st.sHTMLStyle = 'letter-spacing: 1px' st:SetContentOverride('…') "
        "st:SetLuaModifier('gCurrentStyle:SetBold(1)') st.m_asFutureStyles:push_back('x,y') "
        "st.m_asFutureStyles:push_back('z') s = st:GetStyleAsCSVString() return #s > 40";
    // The script returns whether s is longer than 40 characters. The test stops if that fails,
    // since the cases below would compare against a missing or nearly empty string.
    ASSERT_EQ(Run(sFill), "true");
    // An element style wrote the string and an attribute style reads it, so the form does not
    // depend on the kind of style. Writing it out again must give the same text. The second case
    // changes the font and expects a difference, which shows that the comparison can fail.
    Expect({
        {"local t = tcStyleAttribute:new_local() local back = t:SetStyleFromCSVString(s) "
         "return back == s, t:GetStyleAsCSVString() == s, t:GetFont(), t.m_asFutureStyles:size()",
         "true,true,Noto, Serif,2"},
        {"local t = tcStyleElement:new_local() t:SetStyleFromCSVString(s) t:SetFont('Other') "
         "return t:GetStyleAsCSVString() == s",
         "false"},
    });
}

TEST_F(StyleBindings, StyleSetLookupsNamesAndPositions)
{
    int nRenamed = 0;
    struct tcCount
    {
        // A static function of a local class cannot use the test's local variables, so the counter
        // arrives as the context pointer c, the one given to AddHandler.
        static void On(tcEvent*, void* c, void*, void*) { ++*static_cast<int*>(c); }
    };
    Evt_StyleSetRenamed.AddHandler(&nRenamed, &tcCount::On);
    // Positions outside 0 to 2 give nil, -1 included. Names are compared with case, so 'sense'
    // finds nothing although 'Sense' does. The style lookup by element finds nothing for Entry in
    // s2, as that set holds a sense style alone.
    Expect({
        {"return s1:GetNumStyles(), s1:GetStyle(0):GetType(), s1:GetStyle(2):GetType(), s1:GetStyle(3), "
         "s1:GetStyle(-1)",
         "3,0,1,nil,nil"},
        {"return s1:FindElementStyleByName('Sense') ~= nil, s1:FindElementStyleByName('sense'), "
         "s1:FindAttributeStyleByName('Entry', 'LemmaSign'):GetBold(), s1:FindAttributeStyleByName('Entry', "
         "'lemmasign'), s1:FindElementStyleByID(5) ~= nil, s1:FindElementStyleByID(77)",
         "true,nil,1,nil,true,nil"},
        {"return s2:FindElementStyle(eSense):GetColourF(), s2:FindElementStyle(eEntry), "
         "s1:FindAttributeStyle(eEntry, aLemma).pAttribute:GetName()",
         "112233,nil,LemmaSign"},
        {"s2:SetName('Draft') return s2:GetName()", "Draft"},
    });
    // SetName changes the name silently; RenameStyleSet is the call that announces it. The counter
    // is therefore read once after each.
    EXPECT_EQ(nRenamed, 0);
    EXPECT_EQ(Run("s2:RenameStyleSet('Final') return s2:GetName()"), "Final");
    EXPECT_EQ(nRenamed, 1);
    // The event still holds the address of a local variable, so the handler has to go before the
    // test returns.
    Evt_StyleSetRenamed.RemoveHandler(&nRenamed);

    // Removing Entry takes its element style and its LemmaSign style, so three styles become one.
    // The style named a is the script's own and not in the set, so it does not count. Scripts
    // cannot create a style set with new.
    Expect({
        {"local a = tcStyleAttribute:new_local() a.pElement = eEntry a.pAttribute = aLemma s1:RemoveElementCompletely(eEntry) "
         "return s1:GetNumStyles(), s1:FindElementStyle(eEntry), s1:FindAttributeStyle(eEntry, aLemma)",
         "1,nil,nil"},
        {"return tcStyles:new()", "error: "},
        {"return s1:GetMasks() ~= nil, Evt_StylesChanged == Evt_StylesChanged", "true,true"},
        {"Evt_StylesChanged = nil", "error: invalid type in variable assignment."},
    });
}

TEST_F(StyleBindings, AutoNumberLevelsAreCopiedOnAssignment)
{
    // Two levels are used, with the second one changed in two fields, so the copy has to carry the
    // contents of the items and not just their number.
    tcStyleAttribute a;
    a.aAutoNumber.resize(2);
    a.aAutoNumber[1].eStyle = AUTONUMBER_ROMANU;
    a.aAutoNumber[1].bDepth = true;
    tcStyleAttribute b;
    tStyleGlobal(L, "sa", &a, "tcStyleAttribute");
    tStyleGlobal(L, "sb", &b, "tcStyleAttribute");
    // The error belongs to the last statement. The copy and the assignment of a's list to itself
    // have run by then, and the C++ checks below look at what they did.
    Expect({{"sb.aAutoNumber = sa.aAutoNumber sa.aAutoNumber = sa.aAutoNumber sb.aAutoNumber = nil",
             "error: invalid type in variable assignment."}});
    // Checked as an assertion because the next lines index the second item.
    ASSERT_EQ(b.aAutoNumber.size(), 2u);
    EXPECT_EQ(b.aAutoNumber[1].eStyle, AUTONUMBER_ROMANU);
    EXPECT_TRUE(b.aAutoNumber[1].bDepth);
    EXPECT_EQ(a.aAutoNumber.size(), 2u);
    // Emptying the source after the copy shows that b has levels of its own and does not share
    // them with a.
    a.aAutoNumber.clear();
    EXPECT_EQ(b.aAutoNumber.size(), 2u);
    // Both styles are locals of this test, so the globals that point to them are dropped first.
    Run("sa, sb = nil collectgarbage()");
}

// The cases share the globals o and l and change the order as they go, so one case starts from
// what the last one left. A case moved or removed shifts the positions that later ones expect.
TEST_F(StyleBindings, OrderItemsListsAndTheirEdgeCases)
{
    // Adding text or an attribute a second time gives back the existing item with the new
    // visibility, while a child element may appear more than once. In the case with two children,
    // 'vh' stands for a visible and a hidden item: removal without a number leaves 'h', with 2 it
    // leaves 'v', with 3 it leaves both and with -1 none. An index equal to the count is out of
    // range: reading gives nil, and swapping or removing does nothing.
    Expect({
        {"return tcOrderElement:new_local(eSense):GetType(), tcOrderAttribute:new_local(aLemma):GetType(), "
         "tcOrderPCDATA:new_local():GetType(), ORDER_ELEMENT, ORDER_ATTRIBUTE, ORDER_PCDATA, "
         "tcOrderPCDATA():IsVisible(), tcOrderElement(eSense):GetElement():GetName()",
         "0,1,2,0,1,2,true,Sense"},
        {"o = s1:GetOrder() local a = o:AddElementOrderPCDATA(eEntry, false) local b = o:AddElementOrderPCDATA(eEntry, "
         "true) return a == b, b:IsVisible(), o:AddElementOrderPCDATA(nil, true)",
         "true,false,nil"},
        {"local a = o:AddElementOrderAttribute(eSense, aLemma, true) local b = o:AddElementOrderAttribute(eSense, "
         "aLemma, false) local l = o:GetOrderElement(eSense) local n = 0 for i = 0, l:GetNumOrderItems() - 1 do "
         "if l:GetOrderItem(i):GetType() == ORDER_ATTRIBUTE then n = n + 1 end end return a == b, b:IsVisible(), n",
         "true,false,1"},
        // Two items for one child: remove the first, the second, none and all.
        {"local function two() o:RemoveElementOrderChild(eSub, eSense, -1) o:AddElementOrderChild(eSub, eSense) "
         "local x = o:AddElementOrderChild(eSub, eSense) x:SetVisible(false) return o:GetOrderElement(eSub) end "
         "local function left(l) local s = '' for i = 0, l:GetNumOrderItems() - 1 do local it = l:GetOrderItem(i) "
         "if it:GetType() == ORDER_ELEMENT then s = s .. (it:IsVisible() and 'v' or 'h') end end return s end "
         "local l = two() local a = left(l) o:RemoveElementOrderChild(eSub, eSense) local b = left(l) l = two() "
         "o:RemoveElementOrderChild(eSub, eSense, 2) local c = left(l) l = two() o:RemoveElementOrderChild(eSub, "
         "eSense, 3) local d = left(l) o:RemoveElementOrderChild(eSub, eSense, -1) return a, b, c, d, left(l)",
         "vh,h,v,vh,"},
        {"l = o:GetOrderElement(eSense) local n = l:GetNumOrderItems() return l:GetOrderItem(n), "
         "l:RemoveOrderItem(n), l:GetNumOrderItems() == n, l:FindIndexPCDATA(), l:FindIndexAttribute(1), "
         "l:FindIndexElement(99), l:GetElementItem(99)",
         "nil,nil,true,0,1,-1,nil"},
        {"local n = l:GetNumOrderItems() l:SwopItems(0, n) l:SwopItems(n, 0) return l:GetNumOrderItems() == n, "
         "l:GetOrderItem(0):GetType()",
         "true,2"},
        {"local n = o:GetNumElements() o:RemoveOrderElement(n) o:RemoveOrderElement(-1) return o:GetNumElements() == n, "
         "o:GetOrderElementByIndex(n), o:GetOrderElementByIndex(0):GetElement():GetName()",
         "true,nil,Entry"},
        {"l:SwopItems(0, 1) return l:GetOrderItem(0):GetType(), l:GetOrderItem(1):GetType()", "1,2"},
    });
}

// GetOrderElement makes a list for an element that has none, so calling it for 4000 new elements
// makes the order grow by 4000. The script holds l all the while, and it must still be the list
// for Sense with its one item.
TEST_F(StyleBindings, OrderListsStayValidWhileThousandsAreAdded)
{
    // Removing one element completely brings the growth down to 3999. The results are gathered in
    // r before Destroy, because l cannot be read afterwards. Destroy comes before the elements are
    // deleted, so no list is left that refers to a deleted element. The last case then uses
    // objects held from before and expects an error about 'self'.
    Expect({
        {"o = s1:GetOrder() l = o:GetOrderElement(eSense) local n0 = o:GetNumElements() "
         "local keep = {} for i = 1, 4000 do local e = tcElement:new(dtd) e:SetName('T' .. i) keep[i] = e "
         "o:GetOrderElement(e) end local n = o:GetNumElements() - n0 "
         "o:RemoveElementCompletely(keep[1]) local m = o:GetNumElements() - n0 "
         "local r = {n, m, l:GetElement():GetName(), l:GetNumOrderItems(), l == o:GetOrderElement(eSense)} "
         "o:Destroy() for i = 1, 4000 do keep[i]:delete() end return unpack(r)",
         "4000,3999,Sense,1,true"},
        {"return o:GetNumElements(), l:GetNumOrderItems()", "error: invalid 'self'"},
    });
}

TEST_F(StyleBindings, AddOrderItemTakesOnlyTheScriptsOwnItems)
{
    // An item made with new passes to the list when it is added. Refused are an item that is
    // already in a list, one made with new_local, which Lua's collector would free, and the same
    // item a second time. In the fourth case the first of the two additions still takes place. A
    // nil item is ignored and the count stays.
    Expect({
        {"o = s1:GetOrder() l = o:GetOrderElement(eSense) local n = l:GetNumOrderItems() "
         "local it = tcOrderAttribute:new(aLemma) l:AddOrderItem(it) return l:GetNumOrderItems() - n, "
         "l:GetOrderItem(n) == it",
         "1,true"},
        {"l:AddOrderItem(l:GetOrderItem(0))", "error: 'AddOrderItem' refused: the object is not the script's own"},
        {"l:AddOrderItem(tcOrderPCDATA:new_local())", "error: 'AddOrderItem' refused"},
        {"local it = tcOrderPCDATA:new() l:AddOrderItem(it) l:AddOrderItem(it)", "error: 'AddOrderItem' refused"},
        {"local n = l:GetNumOrderItems() l:AddOrderItem(nil) return l:GetNumOrderItems() == n", "true"},
    });
}

TEST_F(StyleBindings, SetOrderCopiesAndKeepsItsOwnOrder)
{
    // Kept from before the scripts run, so the check at the end can show that s1 still has the
    // same order object.
    tcOrder* pOwn1 = f.pStyles->GetOrder();
    // Setting a set's own order or nil changes nothing, so the contents survive an order being
    // copied onto itself. Taking the order of s2 replaces the contents: one element whose item is
    // hidden. The copy goes down to the items, as making the item visible in s1 leaves it hidden
    // in s2.
    Expect({
        {"o = s1:GetOrder() local n = o:GetNumElements() s1:SetOrder(o) s1:SetOrder(nil) "
         "return s1:GetOrder() == o, o:GetNumElements() == n",
         "true,true"},
        {"s1:SetOrder(s2:GetOrder()) return s1:GetOrder() == o, o:GetNumElements(), "
         "o:GetOrderElementByIndex(0):GetOrderItem(0):IsVisible(), s2:GetOrder():GetNumElements()",
         "true,1,false,1"},
        {"o:GetOrderElementByIndex(0):GetOrderItem(0):SetVisible(true) "
         "return s2:GetOrder():GetOrderElementByIndex(0):GetOrderItem(0):IsVisible()",
         "false"},
    });
    EXPECT_EQ(f.pStyles->GetOrder(), pOwn1);
    EXPECT_NE(f.pStyles->GetOrder(), pPrint->GetOrder());
}

TEST_F(StyleBindings, SchemaEditingGlobals)
{
    // Read before the first attribute is created, as creating one uses this number up; the ID of
    // Note is compared with it below.
    const unsigned uNext = f.doc.GetDTD()->GetNextTypeID();
    // Asking for the same name twice gives the same attribute, so the call can be repeated. Both
    // style sets receive a style for it. The fourth result is a single space, the text placed
    // before the value by default.
    Expect({
        {"local a = tCreateAttribute(doc, eSense, 'Note') local b = tCreateAttribute(doc, eSense, 'Note') "
         "return a == b, a:GetType(), a:GetDefaultType(), s1:FindAttributeStyle(eSense, a):GetBeforeI(), "
         "s2:FindAttributeStyle(eSense, a) ~= nil",
         "true,0,2, ,true"},
        {"return tCreateAttribute(nil, eSense, 'X'), tCreateAttribute(doc, nil, 'X')", "nil,nil"},
    });
    tcAttribute* pNote = f.pSenseElement->FindAttributeByName(L"Note");
    ASSERT_NE(pNote, nullptr);
    EXPECT_EQ(pNote->GetID(), uNext);
    // Print started with an element style alone, so a count of one shows that the second call for
    // Note did not add a second style.
    int nStyles = 0;
    for (unsigned i = 0; i < pPrint->GetNumStyles(); ++i)
        nStyles += pPrint->GetStyle(i)->GetType() == STYLE_ATTRIBUTE ? 1 : 0;
    EXPECT_EQ(nStyles, 1);

    // Text values to a list: one item per distinct value.
    tcNode* pSense = Sense(pApple);
    // The third argument picks between the two entries that are spelled "bank". Both senses get
    // the same text, so the list made from them must have one item, not two.
    tcNode* pBankSense = Sense(f.Find(f.pSection1, L"bank", 1));
    pSense->SetAttributeDisplayByString(pNote, L"old", true, L"");
    pBankSense->SetAttributeDisplayByString(pNote, L"old", true, L"");
    // With no list name given, the new list takes the name of the attribute. A nil document or
    // attribute gives false.
    Expect({
        {"local a = tFindAttributeByName(dtd, 'Sense', 'Note') return tChangeAttributeType(doc, eSense, a, ATTR_LIST), "
         "a:GetType() == ATTR_LIST, a:GetList():GetName(), a:GetList():GetNumItems()",
         "true,true,Note,1"},
        {"return tChangeAttributeType(nil, eSense, nil, ATTR_LIST), tChangeAttributeType(doc, eSense, nil, 1, 'L')",
         "false,false"},
    });
    // The value was stored as text and now comes from a list item, yet it must read the same as
    // before.
    EXPECT_EQ(pSense->GetAttributeDisplayAsString(pNote, L""), L"old");

    // The second result of the first case is itself a comma, the default text between glosses,
    // which is why three commas stand in a row. A nil parent is an error, whereas the Check
    // functions answer nil for a nil schema. tDeleteAttribute returns its two names whether or not
    // it deleted something.
    Expect({
        {"local e = tEnsureElementExists(doc, 'Gloss', eSense, false) local e2 = tEnsureElementExists(doc, 'Gloss', "
         "eSense, true) return e == e2, s1:FindElementStyle(e):GetBetween(), eSense:GetNumChildren() > 0",
         "true,,,true"},
        {"return tEnsureElementExists(doc, 'G2', nil)", "error: error in function 'tEnsureElementExists'."},
        {"return CheckElementExists(dtd, 5):GetName(), CheckElementExists(nil, 5), "
         "CheckElementAndAttributeExist(dtd, 4, 1):GetName(), CheckElementAndAttributeExist(dtd, 4, 1, ATTR_LIST), "
         "CheckAttributeExists(nil, 1, 0)",
         "Sense,nil,LemmaSign,nil,nil"},
        {"return tDeleteAttribute(doc, 'Nope', 'X')", "Nope,X"},
        {"return tDeleteAttribute(nil, 'Entry', 'LemmaSign')", "Entry,LemmaSign"},
    });
    // The names in the last call were real and just the document was nil, so LemmaSign must still
    // be there.
    EXPECT_NE(f.pEntryElement->FindAttributeByName(L"LemmaSign"), nullptr);

    // A nil document, element or attribute changes nothing anywhere.
    Expect({
        {"AddElementChild(nil, eSense, eSense, 1, 0) AddElementChild(doc, nil, eSense, 1, 0) "
         "tAddStyleElement(nil, eSense, '', 1, 1, 1, 1, 1, 1, '', '', '', '', '', '', '', '', '') "
         "tAddStyleAttribute(nil, eSense, aLemma, '', 1, 1, 1, 1, 1, 1, '', '', '', '', '', '', '', '', '') "
         "tAddStyleAttribute(doc, eSense, nil, s1:GetStyle(0)) DeleteElementHelper(nil, 5) "
         "DeleteAttributeHelper(nil, 4, 1) tEnsureElementAllowsPCDATA(nil, eSense) tStyleChanged(nil, nil, true) "
         "tMasksChanged(nil, s1, true) tLoadColours(nil, '/nonexistent') "
         "return AddElement(nil, 'X', 0, 900, 0), AddElementAttribute(nil, eSense, 'a', 0, 2, '', 0, 0), "
         "InsertElementAttribute(doc, 0, nil, 'a', 0, 2, '', 0, 0), tCreateCrossRefType(nil, 'r'), "
         "tSaveColours(nil, '/tmp/x'), tCloneStyleSet(nil, 'n'), tIsFreqDesc(nil, 1, 1), tIsNotesField(nil, 1, 1), "
         "tEnsureListExists(nil, 'L'), tFindAttributeByName(nil, 'a', 'b')",
         "nil,nil,nil,nil,false,nil,false,false,nil,nil"},
        {"tAddStyleAttribute(doc, eSense, aLemma, nil)", "error: error in function 'tAddStyleAttribute'."},
    });
}

TEST_F(StyleBindings, DeleteElementHelperRemovesTypeNodesStylesAndOrderItems)
{
    const int nBefore = static_cast<int>(pApple->GetNumChildren());
    // Element 5 is Sense. Its style goes from both sets, and so do its order items: -1 means that
    // Entry's list in s1 no longer has it. In s2 it was the sole item under Entry, so that list is
    // left with 0.
    Expect({{"DeleteElementHelper(doc, 5) return dtd:GetElementByID(5), s1:FindElementStyleByID(5), "
             "s2:FindElementStyleByID(5), s1:GetOrder():GetOrderElement(eEntry):FindIndexElement(5), "
             "s2:GetOrder():GetOrderElementByIndex(0):GetNumOrderItems()",
             "nil,nil,nil,-1,0"}});
    // apple had one sense, so exactly one child fewer is expected; the other children have to
    // stay.
    EXPECT_EQ(static_cast<int>(pApple->GetNumChildren()), nBefore - 1);
    EXPECT_EQ(Sense(pApple), nullptr);
}

TEST_F(StyleBindings, ColoursSaveAndLoadAndCloneThenDTDOrder)
{
    const std::string sPath = qtest::MakeTempDir("stylecolours") + "/colours.txt";
    // The path goes into the script as a Lua string literal. The style stays in the global sst so
    // that the loading script can use it as well.
    const std::string sSave = "sst = s1:FindElementStyle(eSense) sst:SetColourF('C0FFEE') sst:SetColourB('101010') "
                              "return tSaveColours(doc, '" + sPath + "')";
    // Both colours are emptied first, so the values expected after loading can only have come from
    // the file.
    const std::string sLoad =
        "sst:SetColourF('') sst:SetColourB('') tLoadColours(doc, '" + sPath + "') return sst:GetColourF(), sst:GetColourB()";
    // Saving has to come first, as the second script reads the file that the first one writes.
    Expect({
        {sSave.c_str(), "true"},
        {sLoad.c_str(), "C0FFEE,101010"},
    });
    // The copy gets an order object of its own. Its first item under Entry is hidden before the
    // order is rebuilt from the schema. Afterwards the list starts with Dictionary and has as many
    // elements as the schema, and the LemmaSign item is still hidden: rebuilding sorts the items
    // but keeps their visibility.
    Expect({
        {"c, nm = tCloneStyleSet(s1, 'Copy') return nm, c:GetName(), c:GetNumStyles() == s1:GetNumStyles(), "
         "c:GetOrder():GetNumElements() == s1:GetOrder():GetNumElements(), c:GetOrder() ~= s1:GetOrder()",
         "Copy,Copy,true,true,true"},
        {"c:GetOrder():GetOrderElement(eEntry):GetOrderItem(0):SetVisible(false) tSetStyleOrderToDTDOrder(c, dtd) "
         "local o = c:GetOrder() local l = o:GetOrderElementByIndex(0) "
         "return o:GetNumElements() == dtd:GetNumElements(), l:GetElement():GetName()",
         "true,Dictionary"},
        {"local l = c:GetOrder():GetOrderElement(eEntry) return l:GetOrderItem(l:FindIndexAttribute(1)):IsVisible(), "
         "l:FindIndexPCDATA()",
         "false,-1"},
    });
    // The copy was made by a script and has not been added to the document here, so the test takes
    // its pointer out of Lua in order to delete it.
    tcStyles* pCopy = nullptr;
    lua_getglobal(L, "c");
    pCopy = static_cast<tcStyles*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    // The globals are cleared before the delete, so no script name is left that points to the
    // deleted set.
    Run("c = nil sst = nil");
    delete pCopy;
}

TEST_F(StyleBindings, VisibilityMasksSiblingsAndQueries)
{
    // The second "bank" is the masked sibling that the cases need: it has to be skipped when
    // looking for unmasked or visible entries and found when looking for masked ones.
    tcEntry* pBank2 = f.Find(f.pSection1, L"bank", 2); // a verb: masked in s1
    tcEntry* pBank1 = f.Find(f.pSection1, L"bank", 1);
    tcEntry* pCherry = f.Find(f.pSection1, L"cherry");
    tStyleGlobal(L, "bank1", pBank1, "tcNode");
    tStyleGlobal(L, "bank2", pBank2, "tcNode");
    tStyleGlobal(L, "cherry", pCherry, "tcNode");
    // The entries stand in the order apple, bank1, bank2, cherry. From bank1 the next masked one
    // is therefore bank2 and the next visible one cherry, and before apple there is none. The
    // calls take the document as an optional middle argument; a nil node, document or set gives
    // false, but a number in place of the set is an error. The sense is visible in s1 and hidden
    // in s2 through the order built in the fixture.
    Expect({
        {"return tIsMasked(bank2, s1), tIsMasked(bank1, s1), tIsMasked(nil, s1), tIsMasked(bank2, s2)",
         "true,false,true,false"},
        {"return tIsVisible(apple, s1), tIsVisible(bank2, s1), tIsVisible(apple, doc, s1), "
         "tIsVisible(apple, nil, s1), tIsVisible(nil, s1), tIsVisible(apple, nil)",
         "true,false,true,false,false,false"},
        {"return tIsVisible(sense, s1), tIsVisible(sense, s2), tIsVisible(sense, doc, s2, true)", "true,false,false"},
        {"return tIsAttributeVisible(apple, aLemma, s1), tIsAttributeVisible(apple, doc, aLemma, s1), "
         "tIsAttributeVisible(apple, nil, s1), tIsAttributeVisible(apple, doc, nil, s1)",
         "true,true,false,false"},
        {"return tIsVisible(apple, 5)", "error: error in function 'tIsVisible'."},
        {"return tGetNextMaskedSibling(bank1, s1) == bank2, tGetNextUnmaskedSibling(bank1, s1) == cherry, "
         "tGetPreviousUnmaskedSibling(cherry, s1) == bank1, tGetNextVisibleSibling(bank1, s1) == cherry, "
         "tGetPreviousVisibleSibling(apple, s1), tGetPreviousMaskedSibling(apple, s1), tGetNextVisibleSibling(nil, s1)",
         "true,true,true,true,nil,nil,nil"},
        {"return tHasVisibleAttributes(apple, s1), tHasVisibleAttributes(apple, s2)", "true,false"},
    });
    // A query that matches nothing, or has no node, gives an empty text rather than nil. The
    // section above an entry has no entry of its own, hence the nil. For nil nodes the answers
    // differ by function: NodeIsEmpty says true, the other tests say false and NodeAddReference
    // gives -1. The loop makes fifty dates and collects them, so releasing them is exercised too.
    Expect({
        {"return tQuery(apple, '@LemmaSign'), tQuery(apple, 'Sense/text()'), tQuery(apple, 'Nope/@x'), "
         "tQuery(nil, '@LemmaSign')",
         "apple,a round fruit,,"},
        {"return tGetNodeEntry(sense) == apple, tGetNodeEntry(apple:GetParent()), tGetNodeSection(sense):GetID() "
         "== apple:GetParent():GetID(), tGetNodeDictionary(sense) ~= nil, tGetNodeDoc(sense) == doc, tIsEntryNode(apple), tIsEntryNode(sense), "
         "tIsEntryNode(nil)",
         "true,nil,true,true,true,true,false,false"},
        {"return NodeIsEmpty(nil), tElementIsEmpty(nil), tMayNotDelete(nil), tMayAddMoreChildren(nil, 5), "
         "tAttributeHasValue(nil, aLemma), tAttributeHasValue(apple, nil), tAttributeHasValue(apple, aLemma), "
         "tIsInlineNode(nil), tHasListItem(nil, nil, 1, true), NodeAddReference(nil, nil)",
         "true,false,false,false,false,false,true,false,false,-1"},
        {"return tHasListItem(apple, nil, 1)", "error: error in function 'tHasListItem'."},
        {"return tGetChangedTimestamp(apple) ~= nil, tGetChangedTimestamp(nil) ~= nil", "true,true"},
        // Date results are Lua's: released with the collector that matches how they were made.
        {"for i = 1, 50 do local d = tGetChangedTimestampAttr(apple, aLemma) end collectgarbage() "
         "return getmetatable(tGetChangedTimestamp(apple))['.collector'] ~= nil",
         "true"},
    });
    // These three names are not among those that the fixture's destructor clears.
    Run("bank1, bank2, cherry = nil");
}

TEST_F(StyleBindings, SmartStyleRecoloursOneElementInTheExportOnly)
{
    // Lets the modifier script run in the export with no user there to allow it. The setting
    // outlasts the test unless it is reset, which happens below, ahead of the assertion that can
    // end the test early.
    tScriptTrustSetAllowWithoutUser(true);
    tcStyleElement* pSense = f.pStyles->FindElementStyle(f.pSenseElement);
    // A known starting colour, so that FF0000 can only come from the modifier and the check on the
    // stored style has a definite value.
    pSense->SetColourF(L"000000");
    f.doc.SetCurrentStyleSet(0);
    const std::string sDir = qtest::MakeTempDir("smartstyle");
    // Exports the section under the given file name with default options and returns the text of
    // the file. The path is widened character by character, which is enough for a plain ASCII
    // path.
    auto Export = [&](const char* sName) {
        const std::string sPath = sDir + "/" + sName;
        SExportOptions options;
        tsHTMLOptions html;
        EXPECT_EQ(tExportHTMLSection(&f.doc, f.pSection1, options, html, std::wstring(sPath.begin(), sPath.end())),
                  1);
        return qtest::ReadFile(sPath);
    };
    // Exported before the modifier is set, as the baseline that must not contain the colour.
    const std::string sPlain = Export("plain.html");
    tStyleGlobal(L, "sst", pSense, "tcStyleElement");
    // The modifier looks at the node being written: its parent is the entry, and the attribute at
    // index 0 is the headword. It changes gCurrentStyle just for 'apple' and leaves the style
    // alone for the other senses.
    Run("sst:SetLuaModifier(\"if gCurrentNode:GetParent():GetAttributeDisplayAsStringByIndex(0) == 'apple' then "
        "gCurrentStyle:SetColourF('FF0000') end\") sst = nil");
    const std::string sSmart = Export("smart.html");
    tScriptTrustReset();
    EXPECT_EQ(sPlain.find("FF0000"), std::string::npos);
    const size_t nAt = sSmart.find("FF0000");
    ASSERT_NE(nAt, std::string::npos) << sSmart;
    // Only apple's sense changes colour: bank's stays as the set says.
    EXPECT_EQ(sSmart.find("FF0000", nAt + 1), std::string::npos);
    EXPECT_NE(sSmart.find("money"), std::string::npos);
    // The colour in the set is unchanged after the export, so what the modifier did to
    // gCurrentStyle was not kept in the model.
    EXPECT_EQ(std::wstring(pSense->GetColourF()), L"000000");
    EXPECT_FALSE(pSense->HasContentOverride());
}

TEST_F(StyleBindings, InitBuildsTheDefaultOrderOfASchema)
{
    // A schema of its own with a single type that has two attributes, one child and text, so that
    // each kind of order item occurs and the expected order stays short.
    tcDTD dtd;
    tcElement* pOnly = qtest::AddType(dtd, L"Only", 40, NODE_NODE, ELEMENTFLAG_PCDATA);
    qtest::AddAttr(pOnly, 1, ATTR_CDATA, L"a");
    qtest::AddAttr(pOnly, 2, ATTR_CDATA, L"b");
    pOnly->AddChildElement(f.pSenseElement, CHILD_ZEROORMORE, 0);
    tcStyles set(L"Fresh");
    tStyleGlobal(L, "fresh", &set, "tcStyles");
    tStyleGlobal(L, "odtd", &dtd, "tcDTD");
    // Each item adds its type and the first letter of its visibility. "1t1t0t2t" therefore reads
    // as the two attributes, the child element and then the text, all visible. After Destroy the
    // set can still be asked for its order, which is then empty.
    Expect({{"local o = fresh:GetOrder() o:Init(odtd) local l = o:GetOrderElementByIndex(0) local s = '' "
             "for i = 0, l:GetNumOrderItems() - 1 do local it = l:GetOrderItem(i) s = s .. it:GetType() .. "
             "tostring(it:IsVisible()):sub(1, 1) end return o:GetNumElements(), l:GetElement():GetName(), s",
             "1,Only,1t1t0t2t"},
            {"fresh:GetOrder():Destroy() return fresh:GetOrder():GetNumElements()", "0"}});
    // The set and the schema are locals, so the script lets go of them before they are destroyed
    // at the end of the test.
    Run("fresh, odtd = nil collectgarbage()");
}

TEST_F(StyleBindings, ChangeAnnouncementsFireTheirEvents)
{
    struct tcCount
    {
        int nStyles = 0;
        int nMasks = 0;
        void* pLast = nullptr;
        // The second event argument is kept as well as counted, so the test can check that the
        // changed style itself is passed on.
        static void OnStyles(tcEvent*, void* c, void*, void* p2)
        {
            ++static_cast<tcCount*>(c)->nStyles;
            static_cast<tcCount*>(c)->pLast = p2;
        }
        static void OnMasks(tcEvent*, void* c, void*, void*) { ++static_cast<tcCount*>(c)->nMasks; }
    } count;
    Evt_StylesChanged.AddHandler(&count, &tcCount::OnStyles);
    Evt_MasksChanged.AddHandler(&count, &tcCount::OnMasks);
    // Cleared first, so that finding it set afterwards is the work of the call under test.
    f.doc.m_bStylesChanged = false;
    // With both flags false the document is marked as changed but no event is sent, so the counter
    // stays at 0.
    Run("tStyleSetsChanged(doc, false, false)");
    EXPECT_EQ(count.nStyles, 0);
    EXPECT_TRUE(f.doc.m_bStylesChanged);
    // Two calls announce masks, but the one without a style set sends nothing, which leaves one
    // event of each kind.
    Run("tStyleChanged(doc, s1:GetStyle(1), true) tMasksChanged(doc, s1, false) tMasksChanged(doc, nil, false)");
    EXPECT_EQ(count.nStyles, 1);
    EXPECT_EQ(count.pLast, f.pStyles->GetStyle(1));
    EXPECT_EQ(count.nMasks, 1);
    // Both handlers point to a local object and must be removed before it goes out of scope.
    Evt_StylesChanged.RemoveHandler(&count);
    Evt_MasksChanged.RemoveHandler(&count);
}

TEST_F(StyleBindings, ChildLimitsAndDeletability)
{
    tcEntry* pBank1 = f.Find(f.pSection1, L"bank", 1);
    tStyleGlobal(L, "bank1", pBank1, "tcNode");
    // apple holds its one allowed references element; bank 1 holds none.
    Expect({{"return tMayAddMoreChildren(apple, 6), tMayAddMoreChildren(bank1, 6), tMayAddMoreChildren(apple, 5), "
             "tMayNotDelete(sense)",
             "false,true,true,false"}});
    Run("bank1 = nil");
}

TEST(LuaApiSurface, StyleAndOrderClassesHoldTheirEntries)
{
    // This test needs no document, so it takes a state of its own instead of the fixture with its
    // document and globals.
    qtest::tcApiState state;
    // Functions of the class table (metamethods and bookkeeping left out),
    // then its variables, as counts.
    auto tCounts = [&](const char* sClass) {
        // Walks the class table itself, so inherited entries do not count. Functions are counted
        // unless their name starts with two underscores or a dot, and variables are the keys of
        // the '.get' table. That table is fetched with rawget, so a class without one counts 0
        // instead of finding its base's. The result has the form functions/variables.
        return qtest::RunLua(state.L, std::string("local c = ") + sClass +
                                          " local n, v = 0, 0 for k, f in pairs(c) do if type(f) == 'function' "
                                          "and not k:find('^__') and k:sub(1, 1) ~= '.' then n = n + 1 end end "
                                          "for k in pairs(rawget(c, '.get') or {}) do v = v + 1 end "
                                          "return n .. '/' .. v")
            .Text();
    };
    // Adding a method or variable to a binding changes these numbers, so they have to be updated
    // along with it.
    EXPECT_EQ(tCounts("tcStyle"), "97/35");
    // The count stays small although an element style answers to the methods of tcStyle, because
    // those are counted in the base class.
    EXPECT_EQ(tCounts("tcStyleElement"), "3/1");   // new, new_local, GetType; pElement
    EXPECT_EQ(tCounts("tcStyleAttribute"), "3/3"); // and pAttribute, aAutoNumber
    EXPECT_EQ(tCounts("tcStyles"), "15/0");
    EXPECT_EQ(tCounts("tcBorder"), "8/0");
    EXPECT_EQ(tCounts("tcTableCell"), "0/2");
    EXPECT_EQ(tCounts("tcAutoNumber"), "0/4");
    EXPECT_EQ(tCounts("tcOrderItem"), "3/0");
    EXPECT_EQ(tCounts("tcOrderPCDATA"), "3/0");
    EXPECT_EQ(tCounts("tcOrderElement"), "4/0");
    EXPECT_EQ(tCounts("tcOrderAttribute"), "4/0");
    EXPECT_EQ(tCounts("tcElementOrderItems"), "11/0");
    EXPECT_EQ(tCounts("tcOrder"), "13/0");
    // The mask classes offer scripts nothing to call or read, but they have to be registered:
    // walking a missing table would be an error and not 0/0.
    EXPECT_EQ(tCounts("tcMask") + " " + tCounts("tcMasks"), "0/0 0/0");
    const char* const asGlobals[] = {
        "tIsSpecialElement", "tIsFreqDesc", "tHasDesc", "tRemoveDesc", "tDTDStructureHasChanged",
        "tStyleSetsChanged", "tStyleChanged", "tMasksChanged", "DeleteAttributeHelper", "tDeleteAttribute",
        "AddElement", "AddElementChild", "AddElementAttribute", "InsertElementAttribute", "tAddStyleElement",
        "tAddStyleAttribute", "tFindAttributeByName", "AddElementListAttribute", "tEnsureListExists",
        "CheckAttributeExists", "CheckElementAndAttributeExist", "CheckElementExists", "tCreateCrossRefType",
        "tCreateAttribute", "tChangeAttributeType", "tEnsureElementExists", "DeleteElementHelper",
        "tEnsureElementAllowsPCDATA", "tIsNotesField", "tLoadColours", "tSaveColours", "tCloneStyleSet",
        "tSetStyleOrderToDTDOrder", "tSetChangedTimestampAttr", "tSetChangedTimestamp", "tGetChangedTimestampAttr",
        "tGetChangedTimestamp", "tMayAddMoreChildren", "tMayNotDelete", "tHasListItem", "tIsEntryNode",
        "tIsInlineNode", "tGetNodeEntry", "tGetNodeSection", "tGetNodeDictionary", "tGetNodeDoc", "NodeIsEmpty",
        "NodeAddReference", "tIsMasked", "tIsVisible", "tIsAttributeVisible", "tHasVisibleAttributes",
        "tGetNextVisibleSibling", "tGetPreviousVisibleSibling", "tGetNextMaskedSibling", "tGetPreviousMaskedSibling",
        "tGetNextUnmaskedSibling", "tGetPreviousUnmaskedSibling", "tAttributeHasValue", "tElementIsEmpty", "tQuery"};
    // The missing names are gathered into one string, so a single failure lists them all instead
    // of stopping at the first.
    std::string sMissing;
    for (const char* s : asGlobals)
        if (qtest::RunLua(state.L, std::string("return type(") + s + ")").Text() != "function")
            sMissing += std::string(" ") + s;
    EXPECT_EQ(sMissing, "");
    // The event is an object and not a function, so it is checked apart from the names above.
    EXPECT_EQ(qtest::RunLua(state.L, "return type(Evt_StylesChanged)").Text(), "userdata");
}
