// The registered surface (class tables, constants), the list classes and
// the event bindings of the scripting API, in states of their own and in
// the library's state as the program registers it.

#include "lua/vkLuaAPI.h"
#include "vkApiProbe.h"
#include "vkLuaRun.h"

#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkNode.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"
#include "scripting/vkLua.h"
#include "scripting/vkLuaBinding.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkLuaExecute.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <thread>
#include <utility>

namespace
{

// As the API's bindings push objects.
void tSetGlobal(lua_State* L, const char* sName, void* p, const char* sType)
{
    // The object stays the caller's: the tests push objects from their own stack frames, and a
    // script's delete on one pushed this way is refused. lua_setglobal pops the userdata again, so
    // the helper leaves the stack as it found it.
    tLuaPushUserType(L, p, sType);
    lua_setglobal(L, sName);
}

// The values are written as plain numbers and not as the enumerators, so a renumbered enumerator
// fails the test instead of moving the expectation along with it. Names may share a value, and
// ranges may have gaps: NODE_ goes from 2 to 4 and from 10 to 12. Combined flags are written out,
// as in ELEMENTFLAG_DIRECTION_BITS, where 96 is 32 + 64.
const std::pair<const char*, int> g_aConstants[] = {
    {"ORDER_ELEMENT", 0}, {"ORDER_ATTRIBUTE", 1}, {"ORDER_PCDATA", 2}, {"STYLE_ELEMENT", 0}, {"STYLE_ATTRIBUTE", 1},
    {"STYLE_INHERIT", -1}, {"STYLE_OFF", 0}, {"STYLE_ON", 1}, {"STYLE_INVERT", 2}, {"BORDER_NONE", 0},
    {"BORDER_HIDDEN", 1}, {"BORDER_DOTTED", 2}, {"BORDER_DASHED", 3}, {"BORDER_SOLID", 4}, {"BORDER_DOUBLE", 5},
    {"BORDER_GROOVE", 6}, {"BORDER_RIDGE", 7}, {"BORDER_INSET", 8}, {"BORDER_OUTSET", 9}, {"tUNIT_PT", 0},
    {"tUNIT_CM", 1}, {"tUNIT_PERCENT", 2}, {"tUNIT_PIXELS", 3}, {"ALIGN_LEFT", 0}, {"ALIGN_CENTER", 1},
    {"ALIGN_RIGHT", 2}, {"ALIGN_JUSTIFY", 3}, {"AUTONUMBER_HIDE", 0}, {"AUTONUMBER_NUMBERS", 1},
    {"AUTONUMBER_ALPHABETL", 2}, {"AUTONUMBER_ALPHABETU", 3}, {"AUTONUMBER_ROMANL", 4}, {"AUTONUMBER_ROMANU", 5},
    {"AUTONUMBER_CIRCLEDDIGIT", 6}, {"AUTONUMBER_PARENTHESIZEDDIGIT", 7}, {"AUTONUMBER_DIGITFULLSTOP", 8},
    {"AUTONUMBER_PARENTHESIZEDLATIN", 9}, {"AUTONUMBER_CIRCLEDLATINL", 10}, {"AUTONUMBER_CIRCLEDLATINU", 11},
    {"AUTONUMBER_DOUBLECIRCLEDDIGIT", 12}, {"AUTONUMBER_NEGCIRCLEDDIGIT", 13},
    {"AUTONUMBER_CIRCLEDSANSSERIFDIGIT", 14}, {"AUTONUMBER_NEGCIRCLEDSANSSERIFDIGIT", 15},
    {"AUTONUMBER_GREEKALPHABETL", 16}, {"AUTONUMBER_MAX", 17}, {"NODE_NODE", 0}, {"NODE_DICTIONARY", 1},
    {"NODE_SECTION", 2}, {"NODE_ENTRY", 4}, {"NODE_SENSE", 5}, {"NODE_REFERENCES", 6}, {"NODE_SUBENTRY", 7},
    {"NODE_TE", 8}, {"NODE_EXAMPLE", 9}, {"NODE_DEFINITION", 10}, {"NODE_GASASE", 12}, {"NODE_TEXTNODE", 13},
    {"NODE_ERROR", 14}, {"NODE_CDATA", 15}, {"DIFF_ONLYLEFT", 0}, {"DIFF_ONLYRIGHT", 1}, {"DIFF_ATTRIBUTE", 2},
    {"DIFF_UNDEFINED", 3}, {"PARSEERROR_UNKNOWN", 0}, {"PARSEERROR_INVALIDTAGNAME", 1},
    {"PARSEERROR_MISSINGATTRIBUTENAMEANDEQUALS", 2}, {"PARSEERROR_MISSINGATTRIBUTENAME", 3},
    {"PARSEERROR_MISSINGEQUALS", 4}, {"PARSEERROR_MISSINGATTRIBUTEVALUE", 5},
    {"PARSEERROR_MISSINGQUOTATIONBEFOREATTRIBUTEVALUE", 6}, {"PARSEERROR_MISSINGQUOTATIONAFTERATTRIBUTEVALUE", 7},
    {"PARSEERROR_QUOTATIONWITHINATTRIBUTEVALUE", 8}, {"PARSEERROR_ATTRIBUTEREPEATED", 9},
    {"PARSEERROR_INVALIDID", 10}, {"PARSEERROR_INVALIDREFERENCE", 11}, {"PARSEERROR_UNKNOWNATTRIBUTE", 12},
    {"PARSEERROR_INVALIDATTRIBUTEVALUE", 13}, {"PARSEERROR_INVALIDENDTAG", 14}, {"PARSEERROR_UNESCAPEDLT", 15},
    {"PARSEERROR_UNSECAPEDGT", 16}, {"PARSEERROR_UNESCAPEDGTSLASH", 17}, {"PARSEERROR_MISSINGTAGNAME", 18},
    {"PARSEERROR_UNMATCHEDENDTAG", 19}, {"PARSEERROR_UNMATCHEDTAG", 20},
    {"PARSEERROR_INVALIDFIXEDATTRIBUTEVALUE", 21}, {"PARSEERROR_UNESCAPEDLTSLASH", 22}, {"SPECIAL_UNDEFINED", -1},
    {"SPECIAL_TE", 0}, {"SPECIAL_FREQ", 1}, {"SPECIAL_SENSE", 2}, {"SPECIAL_OUTPUTLEMMASIGN", 3},
    {"SPECIAL_NOTES", 4}, {"SPECIAL_REFTARGET", 5}, {"SPECIAL_REFDISPLAY", 6}, {"SPECIAL_TERM_LANGUAGE", 100},
    {"SPECIAL_TERM_TERM", 101}, {"SPECIAL_LEX_LEMMASIGN", 200}, {"LANG_GASASE_DEPRECATED", 1},
    {"LANG_NOUNCLASSES", 2}, {"LANG_RTL", 4}, {"ATTR_CDATA", 0}, {"ATTR_NDATA", 1}, {"ATTR_LIST", 2},
    {"ATTR_LISTN", 3}, {"ATTR_LISTNS", 4}, {"ATTR_LUASCRIPT", 5}, {"ATTR_MAX", 6}, {"ATTRDEF_VALUE", 0},
    {"ATTRDEF_REQUIRED", 1}, {"ATTRDEF_IMPLIED", 2}, {"ATTRDEF_FIXED", 3}, {"ATTRDEF_AUTONUMBER", 4},
    {"ATTRDEF_SOUNDFILE", 5}, {"ATTRDEF_IMAGEFILE", 6}, {"ATTRDEF_VIDEOFILE", 7}, {"ATTRDEF_USERCREATED", 8},
    {"ATTRDEF_USERCHANGED", 9}, {"ATTRDEF_DATECREATED", 10}, {"ATTRDEF_DATECHANGED", 11}, {"ATTRDEF_HYPERLINK", 12},
    {"ATTRDEF_MAX", 13}, {"CHILD_ONE", 0}, {"CHILD_ZEROORMORE", 1}, {"CHILD_ONEORMORE", 2}, {"CHILD_ZEROORONE", 3},
    {"CHILD_MAXIMUM", 4}, {"CHILDFLAG_READONLY", 1}, {"ELEMENTFLAG_NOCHILD", 1}, {"ELEMENTFLAG_NODELETE", 2},
    {"ELEMENTFLAG_LOCKCHILDREN", 4}, {"ELEMENTFLAG_LOCKATTRIBUTES", 8}, {"ELEMENTFLAG_PCDATA", 16},
    {"ELEMENTFLAG_DIRECTION_LO", 32}, {"ELEMENTFLAG_DIRECTION_HI", 64}, {"ELEMENTFLAG_DIRECTION_BITS", 96},
    {"ELEMENTFLAG_DIRECTION_RTL", 32}, {"ELEMENTFLAG_DIRECTION_LTR", 64}, {"ATTRFLAG_FIXED", 1},
    {"ATTRFLAG_READONLY", 2}, {"ATTRFLAG_NOF1", 4}, {"ATTRFLAG_NOCOMPARE", 8}, {"ATTRFLAG_NOCLONE", 16},
    {"ATTRFLAG_EXPANDTILDE_DEPRECATED", 32}, {"ATTRFLAG_NEVERNULL_DEPRECATED", 64}, {"ATTRFLAG_NOOUTPUT", 128},
    {"ATTRFLAG_RTL", 256}, {"CLIP_CUT", 0}, {"CLIP_COPY", 1}, {"idNULL", 0}, {"OS_WINDOWS_NT", 0},
    {"OS_WINDOWS_2000", 1}, {"OS_WINDOWS_XP", 2}, {"OS_WINDOWS_XP_2", 3}, {"OS_WINDOWS_XP_3", 4},
    {"OS_WINDOWS_VISTA", 5}, {"OS_WINDOWS_2003", 6}, {"OS_WINDOWS_2008", 7}, {"OS_WINDOWS_2008_R2", 8},
    {"OS_WINDOWS_95", 9}, {"OS_WINDOWS_95C", 10}, {"OS_WINDOWS_98", 11}, {"OS_WINDOWS_98SE", 12},
    {"OS_WINDOWS_ME", 13}, {"OS_WINDOWS_WIN32", 14}, {"OS_WINDOWS_7", 15}, {"OS_WINDOWS_8", 16},
    {"OS_WINDOWS_2012", 17}, {"OS_WINDOWS_10", 18}, {"OS_WINDOWS_NT_BASED", 19}, {"OS_LINUX", 20},
    {"OS_APPLE_MACOSX", 21}, {"tTYPE_BOOL", 0}, {"tTYPE_INTEGER", 1}, {"tTYPE_STRING", 2}, {"tTYPE_DOUBLE", 3},
    {"tMETATYPE_UNSPECIFIED", 0}, {"tMETATYPE_FILENAME", 1}, {"tMETATYPE_FOLDER", 2}, {"tMETATYPE_LUASCRIPT", 3},
    {"tMETATYPE_FONT", 4}, {"tMETATYPE_FONTSIZE", 5}, {"tMETATYPE_COLOR", 6}, {"tMETATYPE_PASSWORD", 7},
    {"tSEARCH_SHORTCUT_TODAY", 0}, {"tSEARCH_SHORTCUT_YESTERDAY", 1}, {"tSEARCH_SHORTCUT_LAST_2_DAYS", 2},
    {"tSEARCH_SHORTCUT_LAST_3_DAYS", 3}, {"tSEARCH_SHORTCUT_LAST_7_DAYS", 4}, {"tSEARCH_SHORTCUT_LAST_10_DAYS", 5},
    {"tSEARCH_SHORTCUT_LAST_14_DAYS", 6}, {"tSEARCH_SHORTCUT_LAST_30_DAYS", 7},
    {"tSEARCH_SHORTCUT_THIS_MONTH_SO_FAR", 8}, {"tSEARCH_SHORTCUT_LAST_MONTHS_2", 9},
    {"tSEARCH_SHORTCUT_LAST_MONTHS_3", 10}, {"tSEARCH_SHORTCUT_LAST_MONTH", 11}, {"tSEARCH_SHORTCUT_EMPTY_FIELD", 12},
    {"tSEARCH_SHORTCUT_NON_EMPTY_FIELD", 13}, {"tSEARCH_SHORTCUT_WORDS_MULTI", 14}, {"tSEARCH_SHORTCUT_WORDS_1", 15},
    {"tSEARCH_SHORTCUT_WORDS_2", 16}, {"tSEARCH_SHORTCUT_WORDS_3", 17}, {"tSEARCH_SHORTCUT_WORDS_4", 18},
    {"tSEARCH_SHORTCUT_WORDS_5", 19}, {"tSEARCH_SHORTCUT_WORDS_2_OR_MORE", 20},
    {"tSEARCH_SHORTCUT_WORDS_3_OR_MORE", 21}, {"tSEARCH_SHORTCUT_STARTS_A", 22},
    {"tSEARCH_SHORTCUT_STARTS_UPPERCASE", 23}, {"tSEARCH_SHORTCUT_STARTS_LOWERCASE", 24},
    {"tSEARCH_SHORTCUT_ENDS_FULLSTOP", 25}, {"tSEARCH_SHORTCUT_ENDS_NOT_FULLSTOP", 26},
    {"tSEARCH_SHORTCUT_CLEAR_SETTINGS", 27}, {"tSEARCH_SHORTCUT_CLEAR_MAX", 28}, {"IOFLAG_SAVE", 1},
    {"IOFLAG_SAVEACOPY", 2}, {"IOFLAG_SAVEAS", 4}, {"IOFLAG_EXPORT", 8}, {"IOFLAG_OPEN", 16}, {"IOFLAG_IMPORT", 32},
    {"IOFLAG_CANMERGE", 64}, {"IOFLAG_MERGEONLY", 128}, {"IOFLAG_NETWORK", 256}, {"IOFLAG_FORMATTED", 512},
};

// The library's state with the program's API, as the program's start-up
// leaves it.
// Runs the text the way document scripts run: confined.
wxString tConfinedResult(const char* sScript, ...)
{
    // The restriction has to live until the run has ended, so it is a local of this function and
    // not a temporary.
    tsLuaRestriction restriction;
    wxString sResult;
    va_list args;
    va_start(args, sScript);
    // The null name and the zero count mean that no function is called with arguments after the
    // text has run, so nothing is read from args. The status of the call is not looked at: the
    // caller judges a run by the text left in sResult alone.
    tLuaExecuteScriptRestrictedV(restriction, sScript, sResult, nullptr, 0, args);
    va_end(args);
    return sResult;
}

// Hands out the one state that the whole test process shares, so globals, handlers and class
// changes made by one test are still there for the next. Tests that use it therefore set their
// globals afresh, and mostly drop them at the end. Each of them calls this first and takes the Lua
// lock afterwards.
lua_State* tProgramState()
{
    // The static makes registration happen once, on the first call, whichever test runs first. Its
    // outcome is kept, so after a failed registration every later caller fails at the check below
    // too, and not just the first one.
    static const bool s_bRegistered = tLuaRegisterAPI() == 1;
    EXPECT_TRUE(s_bRegistered);
    return g_pLua;
}
}

TEST(LuaApiSurface, ConstantsHaveTheirStoredValues)
{
    qtest::tcApiState state;
    // Ties the table to the number of constants it should hold, so an entry lost or added in an
    // edit is noticed. As an ASSERT it ends the test before the loop runs over a wrong table.
    ASSERT_EQ(sizeof g_aConstants / sizeof g_aConstants[0], 222u);
    for (const auto& c : g_aConstants)
    {
        lua_getglobal(state.L, c.first);
        // The type check is needed beside the value check: lua_tonumber gives 0 for nil, so a
        // missing ORDER_ELEMENT or CLIP_CUT, whose value is 0, would pass the comparison alone.
        EXPECT_TRUE(lua_isnumber(state.L, -1)) << c.first;
        EXPECT_EQ(lua_tonumber(state.L, -1), c.second) << c.first;
        lua_pop(state.L, 1);
    }
}

TEST(LuaApiSurface, ClassTablesHoldTheirEntries)
{
    qtest::tcApiState state;
    // Class names follow tolua++, which puts an underscore for each character of a template name
    // that a Lua name can't hold. vector<int> becomes vector_int_ and vector<tcEntry*> becomes
    // vector_tcEntry__, so in this table one trailing underscore marks a list of values and two
    // mark a list of pointers.
    const char* const asLists[] = {"vector_int_", "vector_string_", "vector_wxString_", "vector_double_",
        "vector_tcEntry_", "vector_tcEntry__", "vector_tcNode__", "vector_tcElementNode__", "vector_tcElementNode_",
        "vector_tcAttribute_", "vector_tcAttribute__", "vector_tcElement_", "vector_tcElement__",
        "vector_tcAttributeDesc_", "vector_tcReferences__", "vector_tcSpecialType_", "vector_tcSection_",
        "vector_tcField_", "vector_tcFieldsList_", "vector_tcMatch_", "vector_tcCompareHighlight_"};
    for (const char* sList : asLists)
        for (const char* sEntry : {"clear", "size", ".geti", ".seti", "push_back", "new", "new_local", ".call", "delete"})
        {
            // rawget looks in the class table itself and skips its metatable, so an entry that is
            // merely inherited does not count. A missing one gives the text 'nil' instead of
            // 'function'. With 21 lists and 9 entries this makes 189 checks.
            const std::string s = std::string("return type(rawget(") + sList + ", '" + sEntry + "'))";
            EXPECT_EQ(qtest::RunLua(state.L, s).Text(), "function") << sList << " " << sEntry;
        }
    // Each case pairs a script with the text it must give: its returned values joined by commas,
    // with nil spelled out, or the message after 'error: ' when it fails. Cases of one call run in
    // order in the same state, so a global set by one is seen by those after it.
    qtest::ExpectLuaCases(state.L, {
        // No constructor and no destructor for the model's events.
        {"return type(tcEvent), rawget(tcEvent, 'new'), rawget(tcEvent, 'delete')", "table,nil,nil"},
        {"return type(rawget(tcEventReemit, 'new')), rawget(tcEventReemit, 'delete')", "function,nil"},
        {"return type(rawget(tcEventFreezer, 'delete')), type(rawget(tcEventSuppressor, '.call'))",
         "function,function"},
        // An entry is made but never deleted by a script.
        {"return type(tcEntry), rawget(tcEntry, 'delete')", "table,nil"},
        // The clone context's field and the field-path step are two classes.
        {"return type(tcCloneContext.tcField), type(tcField), tcCloneContext.tcField ~= tcField", "table,table,true"},
        {"return type(pair_int_int_), rawget(pair_int_int_, 'new')", "table,nil"},
        // One flat namespace: no package table.
        {"return api", "nil"},
    });
}

TEST(LuaApiSurface, ProgramStateHasTheApiAndNotTheLibrarysStandIns)
{
    lua_State* L = tProgramState();
    tcLuaLock lock(tLuaMutex());
    ASSERT_TRUE(tLuaLibraryPackageSkipped());
    tcEntry entry;
    // Scripts see this C++ pointer as a global of the same name, and assigning to that global
    // writes the pointer. The refused assignment of 5 stores nothing, while the last case sets
    // nil, which the check at the end of the test finds as nullptr. That also keeps the pointer
    // from outliving the local entry.
    gCurrentNode = &entry;
    qtest::ExpectLuaCases(L, {
        {"return type(vector_tcEntry__), NODE_ENTRY, IOFLAG_FORMATTED", "table,4,512"},
        {"return gCurrentNode ~= nil, gCurrentNode.ID, gCurrentNode.ElementName", "true,nil,nil"},
        {"gCurrentNode = 5", "error: invalid type in variable assignment."},
        {"gCurrentNode = nil return gCurrentNode", "nil"},
    });
    // Style modifiers of the program go on reading and writing the style.
    tcStyle style;
    gCurrentStyle = &style;
    // Assignments convert to the type of the field: 1.7 is cut to 1 for nB, and the number 7
    // becomes the text '7' for sBeforeI. A string is not converted to a bool, so bParagraph
    // refuses 'x'.
    qtest::ExpectLuaCases(L, {
        {"gCurrentStyle.sColourF = 'red' gCurrentStyle.nB = 1.7 gCurrentStyle.sBeforeI = 7 "
         "return gCurrentStyle.sColourF, gCurrentStyle.nB, gCurrentStyle.sBeforeI",
         "red,1,7"},
        {"gCurrentStyle.bParagraph = 'x'", "error: invalid type in variable assignment."},
    });
    // style is a local of this test, while the pointer is global and outlives it.
    gCurrentStyle = nullptr;
    EXPECT_EQ(gCurrentNode, nullptr);
}

TEST(LuaApiSurface, ConfinedRunsSeeNoneOfTheSystemReachingNames)
{
    ASSERT_NE(tProgramState(), nullptr);
    tcLuaLock lock(tLuaMutex());
    // The list of names ends with a null pointer and carries no count.
    for (const char* const* p = tLuaSystemReachingGlobals(); *p; ++p)
    {
        const std::string sName = *p;
        // A name is either a plain global or a member written with a dot. For a member 'a.b' the
        // script first asks whether a is a table: without that check a missing a would raise an
        // error on indexing instead of giving 'nil'. For both forms the expected answer is the
        // text 'nil', which type() gives for an absent value.
        const size_t nDot = sName.find('.');
        // Whatever the program state binds under the name, confined runs see nil.
        const std::string sExpr = nDot == std::string::npos
                                      ? "type(" + sName + ")"
                                      : "type(" + sName.substr(0, nDot) + ") == 'table' and type(" + sName + ") or 'nil'";
        const std::string sScript = "return " + sExpr;
        EXPECT_EQ(tConfinedResult(sScript.c_str()), "nil") << sName;
    }
}

TEST(LuaTypedLists, ElementsReadWriteAndGrowAsSpecified)
{
    qtest::tcApiState state;
    // Positions start at 0, so after pushing 5, 6 and 7 the last one is l[2]. Fractions are cut
    // both in an index and in an int value: storing 7.9 at l[1] and reading l[1.9] gives 7. In a
    // wide text list a pushed nil reads back as an empty text and a number as its digits, hence
    // the empty place in '2,true,,3'. The cases with '.geti' and '.seti' call the entries
    // directly, since only then can self be nil.
    qtest::ExpectLuaCases(state.L, {
        {"local l = vector_int_() return l:size()", "0"},
        {"local l = vector_int_() l:push_back(5) l:push_back(6) l:push_back(7) return l:size(), l[0], l[2]", "3,5,7"},
        {"local l = vector_int_() l:push_back(1) l:push_back(2) l[1] = 7.9 return l[1], l[1.9]", "7,7"},
        {"local l = vector_double_() l:push_back(2.5) return l[0]", "2.5"},
        // Outside 0..size-1: nil, and nothing changes.
        {"local l = vector_int_() l:push_back(1) l[1] = 9 l[-1] = 9 return l:size(), l[1], l[-1], l[0]",
         "1,nil,nil,1"},
        {"local l = vector_tcEntry__() return l[0], l[100000]", "nil,nil"},
        // Pointer lists hold null too.
        {"local l = vector_tcEntry__() l:push_back(nil) return l:size(), l[0]", "1,nil"},
        // Byte strings stay bytes; wide texts round-trip.
        {"local l = vector_string_() l:push_back('\\195\\169') return #l[0], l[0] == '\\195\\169'", "2,true"},
        {"local l = vector_wxString_() l:push_back('\\195\\169') l:push_back(nil) l:push_back(3) "
         "return #l[0], l[0] == '\\195\\169', l[1], l[2]",
         "2,true,,3"},
        // Errors.
        {"local l = vector_int_() l:push_back('x')", "error: error in function 'push_back'."},
        {"local l = vector_int_() return l['x']", "nil"},
        {"return vector_int_['.geti'](nil, 0)", "error: invalid 'self' in function 'operator[]'"},
        {"return vector_int_['.seti'](nil, 0, 1)", "error: invalid 'self' in function 'operator&[]'"},
        {"return vector_int_.size(nil)", "error: invalid 'self' in function 'size'"},
        {"local l = vector_int_() return l:size(1)", "error: error in function 'size'."},
        {"local l = vector_int_:new() l:push_back(3) local n = l[0] l:delete() return n", "3"},
    });
}

TEST(LuaTypedLists, ValueElementsAreCopiesBothWays)
{
    qtest::tcApiState state;
    tcSpecialType special;
    special.eID = SPECIAL_FREQ;
    tSetGlobal(state.L, "special", &special, "tcSpecialType");
    // Every read makes a copy of the element, so two reads of l[0] are different objects although
    // the list still holds one. For the same reason nil and 5 are refused here, where a list of
    // pointers takes nil: there is no object to copy from.
    qtest::ExpectLuaCases(state.L, {
        {"local l = vector_tcSpecialType_() l:push_back(special) local a, b = l[0], l[0] return a ~= b, l:size()",
         "true,1"},
        {"local l = vector_tcSpecialType_() l:push_back(nil)", "error: error in function 'push_back'."},
        {"local l = vector_tcSpecialType_() l:push_back(5)", "error: error in function 'push_back'."},
        {"local l = vector_tcSpecialType_() l:push_back(special) l[0] = nil", "error: error in function '.seti'."},
    });
}

TEST(LuaTypedLists, NodeAndDefinitionValuesAreDeepCopies)
{
    qtest::tcApiState state;
    tcElement element(nullptr);
    element.SetName(L"sense");
    auto* pAttr = new tcAttribute(&element);
    pAttr->SetName(L"gram");
    // The element takes the definition over, so this test does not delete it. The definition
    // called loose has no parent and stays a plain local.
    element.AddAttribute(pAttr);
    tcAttribute loose(nullptr);
    loose.SetName(L"note");
    tSetGlobal(state.L, "element", &element, "tcElement");
    tSetGlobal(state.L, "loose", &loose, "tcAttribute");
    // The first case keeps its list in a local, but els and atts are globals on purpose: they must
    // still hold their copies when the originals have been renamed and let go further down.
    // Assigning atts[1] replaces the second element, so the size stays at 2.
    qtest::ExpectLuaCases(state.L, {
        {"local l = vector_tcElement_() l:push_back(element) local c = l[0] "
         "return l:size(), c ~= element",
         "1,true"},
        // The list outlives the objects it was filled from; its copies own
        // their attribute definitions (checked by the sanitizer).
        {"els = vector_tcElement_() els:push_back(element) atts = vector_tcAttribute_() atts:push_back(loose) "
         "atts:push_back(loose) atts[1] = loose return els:size(), atts:size()",
         "1,2"},
        {"local l = vector_tcAttribute_() l:push_back(nil)", "error: error in function 'push_back'."},
        {"local l = vector_tcAttribute_() return l[0], l[-1]", "nil,nil"},
        {"return vector_tcAttribute_['.geti'](nil, 0)", "error: invalid 'self' in function 'operator[]'"},
    });
    // Renames the originals, drops Lua's references to them and collects, before the lists are
    // cleared. The clearing destroys the copies while element and loose still exist. If a copied
    // element shared the attribute definition instead of having its own, that definition would be
    // destroyed both there and with element at the end of the test.
    element.SetName(L"changed");
    loose.SetName(L"changed");
    lua_pushnil(state.L);
    lua_setglobal(state.L, "element");
    lua_pushnil(state.L);
    lua_setglobal(state.L, "loose");
    lua_gc(state.L, LUA_GCCOLLECT, 0);
    qtest::ExpectLuaCases(state.L, {{"els:clear() atts:clear() return els:size(), atts:size()", "0,0"}});
    tcEntry entry;
    tSetGlobal(state.L, "entry", &entry, "tcEntry");
    qtest::ExpectLuaCases(state.L, {
        {"local l = vector_tcEntry_() l:push_back(entry) local c = l[0] return l:size(), c ~= entry", "1,true"},
    });
}

TEST(LuaTypedLists, PairFieldsTruncateToIntegers)
{
    qtest::tcApiState state;
    std::pair<int, int> pair(1, 2);
    tSetGlobal(state.L, "p", &pair, "pair<int,int>");
    // The cut is towards zero and not downwards: -3.5 gives -3, where rounding down would give -4.
    qtest::ExpectLuaCases(state.L, {{"p.first = 7.9 p.second = -3.5 return p.first, p.second", "7,-3"}});
    // Reads the C++ pair directly, which shows that the script wrote to the pushed object itself
    // and not to a copy of it.
    EXPECT_EQ(pair.first, 7);
    EXPECT_EQ(pair.second, -3);
}

namespace
{
// Plays two parts: the value counts calls of the native handler, and the address is the key under
// which that handler is added to an event and removed from it.
int g_nNativeCalls = 0;
void tCountNative(tcEvent*, void*, void*, void*) { ++g_nNativeCalls; }

// A Lua handler is given as script text that defines a function named EventHandler. hits and last
// are globals of the state and so are shared by every event using this text, which is why the
// cases set hits to 0 before they count. last keeps what GetData gave during the trigger.
const char* const g_sCounter = "function EventHandler(e, key, a, b) hits = (hits or 0) + 1 last = e:GetData() end";
}

// The cases build on each other through ev. The handler added under the key ev in the first Freeze
// case stays for all cases on holding back and is removed only after the freezer and suppressor
// objects are done, so moving a case can change its count. Freezes nest: after two of them the
// first Thaw delivers nothing and the second one delivers the trigger, giving '0,1'. Discard
// empties the queue, so the Thaw after it has nothing to deliver.
TEST(LuaEvents, HandlersHoldingBackAndGuardsAsSpecified)
{
    lua_State* L = tProgramState();
    tcLuaLock lock(tLuaMutex());
    tcEvent event(L"Evt_Test");
    tSetGlobal(L, "ev", &event, "tcEvent");
    // Keys are objects, as the program's are: a key is taken as the object
    // a userdata holds, so a bare userdata (newproxy) gave whatever lay
    // past it, and a removal now and then missed its handler.
    tcEvent keyOne(L"Evt_KeyOne"), keyTwo(L"Evt_KeyTwo");
    tSetGlobal(L, "k", &keyOne, "tcEvent");
    tSetGlobal(L, "key2", &keyTwo, "tcEvent");
    // Puts the handler's source into a global, so the cases can pass it by name instead of quoting
    // a script within a script.
    lua_pushstring(L, g_sCounter);
    lua_setglobal(L, "counter");
    // In the re-emitting case r is triggered before it has a handler, so adding the first one runs
    // it at once and n is 1. After Reset there is nothing to hand on, so adding the second leaves
    // m at 1. The last trigger then reaches both handlers and hits ends at 3. A handler registered
    // under its own key can be added again after its removal, as the later cases do with ev and
    // key2.
    qtest::ExpectLuaCases(L, {
        {"hits = 0 ev:AddLuaHandler(k, counter) ev:Trigger(nil, nil) ev:Trigger(nil, nil) "
         "local n = hits ev:RemoveLuaHandler(k) ev:Trigger(nil, nil) return n, hits, ev:GetName()",
         "2,2,Evt_Test"},
        {"return ev:AddLuaHandler(key2, 'x = 1') == 'x = 1'", "true"},
        {"ev:RemoveLuaHandler(key2)", ""},
        // Frozen triggers arrive on the last thaw; suppressed ones never.
        {"hits = 0 ev:AddLuaHandler(ev, counter) ev:Freeze() ev:Trigger(nil, nil) ev:Trigger(nil, nil) "
         "ev:Trigger(nil, nil) local n = hits ev:Thaw() return n, hits",
         "0,3"},
        {"hits = 0 ev:Suppress() ev:Trigger(nil, nil) ev:Allow() return hits", "0"},
        {"hits = 0 ev:Freeze() ev:Freeze() ev:Trigger(nil, nil) ev:Thaw() local n = hits ev:Thaw() return n, hits",
         "0,1"},
        {"hits = 0 ev:Freeze() ev:Trigger(nil, nil) ev:Discard() ev:Thaw() return hits", "0"},
        // A freezer made by calling the class holds back until collected.
        {"hits = 0 do local f = tcEventFreezer(ev) ev:Trigger(nil, nil) end local n = hits collectgarbage() "
         "collectgarbage() return n, hits",
         "0,1"},
        {"hits = 0 local s = tcEventSuppressor:new(ev) ev:Trigger(nil, nil) s:delete() ev:Trigger(nil, nil) "
         "return hits",
         "1"},
        {"local f = tcEventFreezer:new(nil) f:delete() return 1", "1"},
        {"ev:RemoveLuaHandler(ev)", ""},
        // A handler that removes itself does not stop the one after it.
        {"hits = 0 ev:AddLuaHandler(ev, 'function EventHandler(e) e:RemoveLuaHandler(e) end') "
         "ev:AddLuaHandler(key2, counter) ev:Trigger(nil, nil) ev:Trigger(nil, nil) return hits",
         "2"},
        {"ev:RemoveLuaHandler(key2)", ""},
        // Re-emitting events hand their last trigger to later handlers.
        {"hits = 0 local r = tcEventReemit('named') r:Trigger(nil, ev) r:AddLuaHandler(r, counter) local n = hits "
         "r:Reset() r:AddLuaHandler(ev, counter) local m = hits r:Trigger(nil, nil) return r:GetName(), n, m, hits",
         "named,1,1,3"},
        {"made = tcEventReemit:new() local n = made:GetName() return n == ''", "true"},
        {"return ev:Trigger(5, nil)", "error: error in function 'Trigger'."},
        {"return tcEvent.Freeze(nil)", "error: invalid 'self' in function 'Freeze'"},
    });
    // tcEventReemit has no delete entry for scripts, so the object that a script made with new and
    // left in the global made has to be destroyed from here.
    qtest::DeleteScriptNew<tcEventReemit>(L, "made");
    // The state lives on after this test, but keyOne and keyTwo are locals, so the globals that
    // refer to them are dropped.
    for (const char* sKey : {"k", "key2"})
    {
        lua_pushnil(L);
        lua_setglobal(L, sKey);
    }
}

TEST(LuaEvents, GetDataIsTheTriggersSecondValue)
{
    lua_State* L = tProgramState();
    tcLuaLock lock(tLuaMutex());
    tcEvent event(L"Evt_Data");
    tSetGlobal(L, "ev", &event, "tcEvent");
    lua_pushstring(L, g_sCounter);
    lua_setglobal(L, "counter");
    // The counter stores GetData in last while the trigger runs. The comparison with ev is false
    // although ev was the value passed: GetData gives a light pointer, and Lua never finds a light
    // and a full userdata equal. The second false shows that the data is still there after the
    // trigger has returned.
    qtest::ExpectLuaCases(L, {
        {"last = nil ev:AddLuaHandler(ev, counter) ev:Trigger(nil, ev) ev:RemoveLuaHandler(ev) "
         "return last == ev, ev:GetData() == nil",
         "false,false"},
    });
    // The data is the light pointer of the trigger's second value.
    EXPECT_NE(event.GetData(), nullptr);
}

TEST(LuaEvents, AssigningAnEventCopiesOnlyScriptState)
{
    lua_State* L = tProgramState();
    tcLuaLock lock(tLuaMutex());
    // Adds the probe's bindings to the program state, which is how the cases below reach
    // g_ProbeEvent by name. They stay there after this test.
    tolua_apiprobe_open(L);
    g_ProbeEvent.AddHandler(&g_nNativeCalls, &tCountNative);
    tcEvent source(L"Evt_Source");
    tSetGlobal(L, "src", &source, "tcEvent");
    lua_pushstring(L, g_sCounter);
    lua_setglobal(L, "counter");
    // The counter is global to all tests, so it is set to zero before counting starts.
    g_nNativeCalls = 0;
    // Frozen before the assignment, so that the trigger in the script shows whose freeze count
    // applies afterwards. Had the assignment brought over the count of src, which is not frozen,
    // the handler would have run at once and hits would be 1 instead of 0.
    g_ProbeEvent.Freeze();
    qtest::ExpectLuaCases(L, {
        {"hits = 0 src:AddLuaHandler(src, counter) g_ProbeEvent = src g_ProbeEvent:Trigger(nil, nil) "
         "return hits, g_ProbeEvent:GetName()",
         "0,Evt_Source"},
    });
    // The target kept its own freeze count and queue, and its native handler.
    EXPECT_EQ(g_ProbeEvent.GetFreezeCount(), 1);
    // The one trigger held back is delivered now, to both the native handler that the target had
    // before and the Lua handler it got from src. Each count therefore goes to 1.
    g_ProbeEvent.Thaw();
    EXPECT_EQ(g_nNativeCalls, 1);
    EXPECT_EQ(qtest::RunLua(L, "return hits").Text(), "1");
    EXPECT_EQ(g_ProbeEvent.GetNumHandlers(), 1u);
    EXPECT_EQ(g_ProbeEvent.GetNumLuaHandlers(), 1u);
    // g_ProbeEvent outlives the test, so both of its handlers are taken off. The Lua handler was
    // copied together with its key, so src serves to remove it from the target as well as from src
    // itself. The empty result means that neither call raised an error.
    g_ProbeEvent.RemoveHandler(&g_nNativeCalls);
    EXPECT_EQ(qtest::RunLua(L, "g_ProbeEvent:RemoveLuaHandler(src) src:RemoveLuaHandler(src)").Text(), "");
}

TEST(LuaOwnership, DeleteOnlyWhatTheScriptMadeAndNeverUseWhatIsGone)
{
    lua_State* L = tProgramState();
    tcLuaLock lock(tLuaMutex());
    // A DTD as a document holds it: the model's, not the script's.
    auto* pDTD = new tcDTD();
    tSetGlobal(L, "dtd", pDTD, "tcDTD");
    auto* pEntry = new tcEntry();
    tSetGlobal(L, "entry", pEntry, "tcEntry");
    auto* pStyle = new tcStyle();
    tSetGlobal(L, "style", pStyle, "tcStyle");
    // How the script made the object decides who may delete it. One from tcDTD:new() is the
    // script's to delete, once: the second delete finds an emptied reference. One from calling
    // tcDTD() belongs to the collector, so deleting it by hand is refused, as it is for dtd, which
    // C++ made. Reading style.nB first shows that the reference works before the style is
    // destroyed.
    qtest::ExpectLuaCases(L, {
        {"return type(style.nB)", "number"},
        {"dtd:delete()", "error: 'delete' refused"},
        {"local d = tcDTD:new() d:delete() return 1", "1"},
        {"local d = tcDTD() d:delete()", "error: 'delete' refused"},
        {"local d = tcDTD:new() d:delete() d:delete()", "error: invalid 'self' in function 'delete'"},
    });
    // The globals are left in place on purpose: destroying the objects from C++ must empty the
    // references that Lua still holds, without the script having a part in it.
    delete pDTD;
    delete pEntry;
    delete pStyle;
    // Every reference Lua held now refuses to be used.
    qtest::ExpectLuaCases(L, {
        {"dtd:delete()", "error: invalid 'self' in function 'delete'"},
        {"entry:delete()", "error: invalid 'self' in function 'delete'"},
        {"return style.nB", "error: invalid 'self' in accessing variable 'nB'"},
        {"style.nB = 1", "error: invalid 'self' in accessing variable 'nB'"},
    });
    // An object destroyed on another thread while this one is inside Lua:
    // the next binding call empties its references first.
    auto* pLate = new tcDTD();
    tSetGlobal(L, "late", pLate, "tcDTD");
    // The join completes the destruction before Lua is used again. It happens while this thread
    // holds the Lua lock, so a destructor that waited for that lock on the other thread would
    // never return and the test would hang.
    std::thread([pLate] { delete pLate; }).join();
    qtest::ExpectLuaCases(L, {{"late:delete()", "error: invalid 'self' in function 'delete'"}});
    // A new object, wherever it lies, gets a reference of its own.
    auto* pAgain = new tcEntry();
    tSetGlobal(L, "again", pAgain, "tcEntry");
    // The new entry may be given the address of the deleted one, whose emptied userdata is still
    // held by the global entry. rawequal compares the two userdata themselves, without any
    // comparison the class may define, so a reused one could not hide.
    EXPECT_EQ(qtest::RunLua(L, "return rawequal(again, entry)").Text(), "false");
    delete pAgain;
    qtest::RunLua(L, "dtd, entry, style, again, late = nil, nil, nil, nil, nil collectgarbage()");
}

TEST(LuaOwnership, AnAddressFreedOnAnotherThreadAndTakenAgainGetsAReferenceOfItsOwn)
{
    lua_State* L = tProgramState();
    tcLuaLock lock(tLuaMutex());
    // One storage for both objects, so that the second surely has the
    // first's address.
    alignas(tcDTD) unsigned char aStorage[sizeof(tcDTD)];
    // Objects built in aStorage are ended by calling the destructor and never by delete, because
    // the memory is a local array. Each must be ended before the next is built in the same place.
    tcDTD* pOld = new (aStorage) tcDTD();
    tSetGlobal(L, "old", pOld, "tcDTD");
    // Destroyed on another thread while this one is inside Lua: its
    // references wait to be emptied.
    std::thread([pOld] { pOld->~tcDTD(); }).join();
    tcDTD* pNew = new (aStorage) tcDTD();
    tSetGlobal(L, "new", pNew, "tcDTD");
    // Both globals were pushed with the same address, yet only new answers, with the 0 elements of
    // a fresh DTD. old must go on failing: if it came back to life with the new object, a script
    // could reach that object through a reference meant for the destroyed one.
    qtest::ExpectLuaCases(L, {
        {"return rawequal(old, new)", "false"},
        {"return new:GetNumElements()", "0"},
        {"return old:GetNumElements()", "error: invalid 'self' in function 'GetNumElements'"},
    });
    qtest::RunLua(L, "old, new = nil, nil collectgarbage()");
    // So does a script's argument, as a hook is handed its document.
    tSetGlobal(L, "old", pNew, "tcDTD");
    std::thread([pNew] { pNew->~tcDTD(); }).join();
    // Again the same address as the object just destroyed, with the global old still holding a
    // reference to that one. This time nothing is pushed by the test: the new object goes to Lua
    // only as an argument of the call below.
    pNew = new (aStorage) tcDTD();
    wxString sResult;
    // Runs the text and then calls f with one argument, given as a type name and a pointer. f
    // gives 'the old one' if the argument came in as the stale userdata; the expected '0' shows
    // that it is a separate, usable reference.
    EXPECT_EQ(tLuaExecuteScriptFromString(L"function f(o) if rawequal(o, old) then return 'the old one' end "
                                          L"return o:GetNumElements() end",
                                          sResult, "f", 1, L"tcDTD", pNew),
              0)
        << sResult;
    EXPECT_EQ(sResult, L"0");
    qtest::RunLua(L, "old = nil collectgarbage()");
    // Nothing else ends this object: when the array goes out of scope, no destructor runs for what
    // was built in it.
    pNew->~tcDTD();
}

TEST(LuaOwnership, PushingAgainGivesTheOneReferenceOfTheMostSpecialisedType)
{
    qtest::tcApiState state;
    lua_State* L = state.L;
    tcEntry entry;
    // As a base first, then as itself, then as the base again: one userdata,
    // which keeps the more specialised type once it has it.
    tSetGlobal(L, "asNode", &entry, "tcNode");
    EXPECT_EQ(qtest::RunLua(L, "return tolua.type(asNode)").Text(), "tcNode");
    tSetGlobal(L, "asEntry", &entry, "tcEntry");
    tSetGlobal(L, "again", &entry, "tcNode");
    tSetGlobal(L, "same", &entry, "tcEntry");
    // The chain gives the type name only if all three identity checks hold; otherwise the result
    // is 'false'. So one comparison with 'tcEntry' covers both that the userdata is the same and
    // that its type was not lowered by pushing the entry as tcNode again.
    EXPECT_EQ(qtest::RunLua(L, "return rawequal(asNode, asEntry) and rawequal(asEntry, again) and "
                               "rawequal(again, same) and tolua.type(again)")
                  .Text(),
              "tcEntry");
    qtest::RunLua(L, "asNode, asEntry, again, same = nil, nil, nil, nil collectgarbage()");
}

TEST(LuaOwnership, ANodeThatReachedLuaByTheLibrarysOwnPushIsEmptiedWhenDestroyed)
{
    lua_State* L = tProgramState();
    tcLuaLock lock(tLuaMutex());
    // The library's own push, as the current-node globals and the script
    // arguments of the core use it.
    auto* pNode = new tcEntry();
    // Goes past tSetGlobal on purpose, since that helper uses tLuaPushUserType. An object pushed
    // by tolua++ itself has to be tracked just as well, or bare would still point to the node
    // after its deletion.
    tolua_pushusertype(L, pNode, "tcNode");
    lua_setglobal(L, "bare");
    // Shows that the reference works while the node lives, so the error after the deletion can
    // only come from the destruction.
    EXPECT_EQ(qtest::RunLua(L, "return bare:GetID()").Text(), "0");
    delete pNode;
    qtest::ExpectLuaCases(L, {{"return bare:GetID()", "error: invalid 'self' in function 'GetID'"}});
    qtest::RunLua(L, "bare = nil collectgarbage()");
}

// A class whose methods Lua finds in the class table itself answers as the
// library does: methods a script adds or replaces there, names no class
// holds, and fields a script stores on one object, which come before the
// methods from then on.
TEST(LuaBindingCaches, MethodsFoundWithoutTheLibraryAnswerAsItDoes)
{
    qtest::tcApiState state;
    lua_State* L = state.L;
    tcEntry node, other;
    tcText text(L"abc", 3);
    node.AddChildLast(&text);
    tSetGlobal(L, "node", &node, "tcNode");
    tSetGlobal(L, "other", &other, "tcNode");
    // The cases run in order on the same class table. Twice is added to the class and so works for
    // both objects: 2 * 1 for node and 2 * 0 for other. The replaced GetNumChildren is put back
    // within its own case, because later ones count with it. The function stored on node itself
    // affects that object alone: node answers 'own' while other still gives 0.
    qtest::ExpectLuaCases(L, {
        {"return node:GetNumChildren(), node:GetChild(0):GetParent() == node, node.NoSuchMethod, node[1]",
         "1,true,nil,nil"},
        {"function tcNode:Twice() return 2 * self:GetNumChildren() end return node:Twice(), other:Twice()", "2,0"},
        {"local f = tcNode.GetNumChildren tcNode.GetNumChildren = function() return 99 end "
         "local n = node:GetNumChildren() tcNode.GetNumChildren = f return n, node:GetNumChildren()",
         "99,1"},
        {"return node:NoSuchMethod()", "error: [string \"snippet\"]:1: attempt to call method 'NoSuchMethod' (a nil value)"},
        {"node.Extra = 5 node.GetNumChildren = function() return 'own' end "
         "return node.Extra, node:GetNumChildren(), other.Extra, other:GetNumChildren()",
         "5,own,nil,0"},
        {"return node:GetChild(0):GetParent() == node, other:Twice()", "true,0"},
    });
    // Objects Lua lets go of before any is registered for collection are
    // left alone; one registered later is collected all the same.
    qtest::ExpectLuaCases(L, {
        {"do local t = tcText:new('x', 1) other:AddChildLast(t) end collectgarbage() collectgarbage() "
         "return other:GetNumChildren()",
         "1"},
        {"local x = other:GetChild(0) x:RemoveNode() x:delete() return other:GetNumChildren()", "0"},
        {"do local t = tcText:new('y', 1) other:AddChildLast(t) tolua.takeownership(t) end "
         "collectgarbage() collectgarbage() return other:GetNumChildren()",
         "0"},
    });
    // text is declared after node and so is destroyed before it. Taken out here, it does not leave
    // node with a pointer to a child that is gone.
    node.RemoveChild(&text);
    qtest::RunLua(L, "node = nil other = nil collectgarbage()");
}

// The calls remember type checks, metatables and method look-ups; what they
// answer must stay the library's answer.
TEST(LuaBindingCaches, RememberedLookupsAnswerAsTheLibraryDoes)
{
    qtest::tcApiState state;
    lua_State* L = state.L;
    tcEntry entry;
    tcDTD dtd;
    tSetGlobal(L, "entry", &entry, "tcEntry");
    // The same object is pushed a second time as its base type, so entry and node name one
    // userdata, which keeps the type tcEntry.
    tSetGlobal(L, "node", &entry, "tcNode");
    tSetGlobal(L, "dtd", &dtd, "tcDTD");
    // The order matters: a method is called with the right object first and with a wrong one
    // afterwards, so a remembered check that did not look at the type again would let the wrong
    // one through. In the same way GetHomNum is called before the peer table is set, while it is
    // set, and after it is removed, so a remembered method must give way each time: 0, then
    // 'peer', then 0.
    qtest::ExpectLuaCases(L, {
        // Checks passed before refuse another type all the same.
        {"return entry:GetID() == node:GetID()", "true"},
        {"return entry.GetID(dtd)", "error: argument #1 is 'tcDTD'; 'const tcNode' expected."},
        {"return dtd:GetNumElements(), dtd.GetNumElements(entry)", "error: argument #1 is 'tcEntry'; 'const tcDTD' expected."},
        {"return tolua.type(entry), rawequal(entry, node)", "tcEntry,true"},
        // A peer table comes before the methods, and leaves with its entries.
        {"return entry:GetHomNum()", "0"},
        {"tolua.setpeer(entry, {GetHomNum = function() return 'peer' end, Extra = 1}) "
         "return entry:GetHomNum(), entry.Extra",
         "peer,1"},
        {"tolua.setpeer(entry, nil) return entry:GetHomNum(), entry.Extra", "0,nil"},
        // Names that Lua reads as numbers are positions, never methods;
        // names that only look like them are methods.
        {"return entry.inf, entry.nan, entry['1'], type(entry.IsKindOfClass), type(entry.new)",
         "nil,nil,nil,function,function"},
        {"return entry.NoSuchMethod", "nil"},
    });
    // Up the class chain a derived class's variable comes before a base
    // method of the same name, and base variables are reached.
    qtest::ExpectLuaCases(L, {
        {"local c = tcApiProbeChild() c:SetID(4) c.m_nValue = 5 return c.Echo, c:GetID(), c.m_nValue", "7,4,5"},
        {"local p = tcApiProbe() return p:Echo('base')", "base"},
    });
    // Letting go of an object that Lua does not own leaves it alone.
    lua_pushnil(L);
    lua_setglobal(L, "entry");
    lua_pushnil(L);
    lua_setglobal(L, "node");
    // With both globals gone nothing in the script refers to the userdata any more, so it can be
    // collected. entry is a local of this test, and a collection that deleted it would free memory
    // that was never allocated by new.
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Pushes the object once more after the collection, to show that it is still intact and that
    // Lua can be given a working reference to it again.
    tSetGlobal(L, "entry", &entry, "tcEntry");
    qtest::ExpectLuaCases(L, {{"return entry:GetHomNum(), tolua.type(entry)", "0,tcEntry"}});
}
