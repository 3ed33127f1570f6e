// The entry, dictionary, section, reference, numbering and restructuring
// bindings of the scripting API: snippets over a two-section document built
// in C++, with the model's state read back from C++.

#include "lua/vkLuaAPI.h"
#include "lua/vkLuaEntries.h"
#include "vkLuaRun.h"

#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "languages/vkSort.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "options/vkSortMethods.h"
#include "model/vkAttrList.h"
#include "library/vkLibInit.h"
#include "scripting/vkLua.h"
#include "scripting/vkScriptTrust.h"

#include "../../support/DocTestSupport.h"
#include "../../support/CommandDescTestSupport.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace qentrytest
{
using qtest::ExpectLuaCases;
using qtest::RunLua;

// Compares by character code.
struct tcEntryCodeSort : tcSort
{
    // The order of wcscmp is reduced to -1, 0 or 1, because wcscmp promises just the sign of its
    // result and snippets below expect the exact text "-1" from comparisons that go through this
    // sort.
    int Cmp(const wchar_t* a, const wchar_t* b) override
    {
        const int r = std::wcscmp(a, b);
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
};

// Makes a C++ object a global of the Lua state under sName. The type name decides which class's
// methods a snippet sees on it, so the same section can be published as a "tcLanguage" or as a
// plain "tcNode". Ownership is a separate step: a test that wants the script to own the object
// also calls tLuaMarkScriptOwned.
void tPub(lua_State* L, const char* sName, void* p, const char* sType)
{
    tLuaPushUserType(L, p, sType);
    lua_setglobal(L, sName);
}

// Element ids go to Lua as plain numbers, so that a snippet can name an entry by its id although
// the id is known only at run time.
void tPublishNum(lua_State* L, const char* sName, double d)
{
    lua_pushnumber(L, d);
    lua_setglobal(L, sName);
}

// A bilingual dictionary "D" with sections "S1" and "S2" sorted by
// character code. Entries (type 4) have a changed-time attribute (20), an
// incomplete mark (8) and a references child (type 30); type 31 is a
// subentry without homonym number; type 32 an entry whose lemma sign is a
// list item.
struct tcTwoSections : qdoc::tcTestDoc
{
    // Both sections are given a pointer to this one object, so whatever changes it changes the
    // order of both.
    tcSortMethod method;
    tcLanguage* s1 = nullptr;
    tcLanguage* s2 = nullptr;

    tcTwoSections()
    {
        method.SetSort(new tcEntryCodeSort);
        tcDTD& dtd = *doc.GetDTD();
        tcElement* pEntry = dtd.GetElementByID(4);
        qnode::AddAttr(pEntry, 8, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"Incomplete");
        qnode::AddAttr(pEntry, 20, ATTR_CDATA, ATTRDEF_DATECHANGED, nullptr, nullptr, L"Changed");
        tcElement* pSection = dtd.GetElementByID(2);
        // The section scripts are kept as attributes of the section's element type. Without these
        // two definitions the SetSearchScript and SetClickScript round trips in the find test
        // would have nowhere to store their texts.
        qnode::AddAttr(pSection, 9000, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"SearchScript");
        qnode::AddAttr(pSection, 9001, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"ClickScript");
        tcElement* pRefs = qnode::AddType(dtd, L"References", 30, NODE_REFERENCES);
        pEntry->AddChildElement(pRefs, CHILD_ZEROORONE, 0);
        // This type gets a lemma sign attribute but none for a homonym number. That makes
        // SetHomNum(3) on such a node a call without effect, after which GetHomNum still answers
        // 0.
        tcElement* pSub = qnode::AddType(dtd, L"Sub", 31, NODE_SUBENTRY);
        qnode::AddAttr(pSub, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"LemmaSign");
        // The list has two items with the ids 5 and 6, which are then renamed by position: item 0
        // becomes "noun" and item 1 "verb". The list has to exist before the LemmaSign attribute
        // of type 32 can refer to it.
        tcAttrList* pPos = qnode::NewList(dtd, L"Pos", {5, 6});
        pPos->RenameListItem(0, L"noun");
        pPos->RenameListItem(1, L"verb");
        tcElement* pListEntry = qnode::AddType(dtd, L"ListEntry", 32, NODE_ENTRY);
        qnode::AddAttr(pListEntry, 1, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pPos, L"LemmaSign");
        // The types above took their ids by hand, up to 32. Moving the next id to 40 keeps the
        // types that scripts create later, such as 'Group' or 'Meaning', clear of them.
        dtd.SetNextTypeID(40);
        // The document has to be set before Create: a dictionary without one makes no sections,
        // and the two GetLanguage calls below would then find none.
        pRoot->SetDoc(&doc);
        pRoot->Create(L"D", L"S1", 0, L"S2", 0, L"", L"");
        s1 = pRoot->GetLanguage(0);
        s2 = pRoot->GetLanguage(1);
        s1->SetSortMethod(&method);
        s2->SetSortMethod(&method);
    }
    // Builds an entry and puts it at its sorted place, so the order of the Add calls does not
    // decide the order in the section. Homonym numbers are taken as given: two entries added with
    // 0 stay at 0 until something renumbers them. The returned pointer is how a test reaches the
    // entry afterwards.
    tcEntry* Add(tcLanguage* s, const wchar_t* sLemma, int nHom = 0)
    {
        tcEntry* e = Entry(sLemma, nHom);
        s->InsertEntry(e);
        return e;
    }
    // Appends an empty references node to the entry; the targets are added by the test. The node
    // is attached behind the back of the sections' reference caches, so both are marked for
    // rebuilding. Otherwise a later search for referrers could answer from a cache that lacks the
    // new node.
    tcReferences* Refs(tcEntry* e)
    {
        auto* p = static_cast<tcReferences*>(doc.AllocateElementByID(30, true, false));
        e->AddChildLast(p);
        s1->m_bRebuildRefCache = true;
        s2->m_bRebuildRefCache = true;
        return p;
    }
    // Sets the four names that nearly all snippets rely on. Lua holds pointers to the fixture's
    // own objects here, so changes made by a snippet can be read back from C++ directly.
    void Publish(lua_State* L)
    {
        tPub(L, "doc", &doc, "tcDocument");
        tPub(L, "root", pRoot, "tcDictionary");
        tPub(L, "s1", s1, "tcLanguage");
        tPub(L, "s2", s2, "tcLanguage");
    }
};

// Gives the section as one line for comparison, each entry as lemma sign, slash and homonym
// number, separated by spaces. A section with two numbered homonyms and a single "z" reads "a/1
// a/2 z/0"; an empty section gives an empty string.
std::wstring tOrder(tcLanguage* s)
{
    std::wstring sOut;
    for (const std::wstring& e : qdoc::Listing(s))
        sOut += (sOut.empty() ? L"" : L" ") + e;
    return sOut;
}
}
using namespace qentrytest;

// Covers the flags and numbers on three kinds of node: an ordinary entry, a subentry whose type
// lacks the homonym attribute, and an entry whose lemma sign is a list item. Objects made by
// new_local have no element type behind them, so their lemma sign stays empty and a number set on
// them reads back as 0, while the new and changed flags still work.
TEST(LuaEntryBindings, FlagsStampsAndNumbersFollowTheEntrysAttributes)
{
    qtest::tcApiState state;
    tcTwoSections t;
    t.Publish(state.L);
    tcEntry* e = t.Add(t.s1, L"word");
    tPub(state.L, "e", e, "tcEntry");
    auto* pSub = static_cast<tcEntry*>(t.doc.AllocateElementByID(31, true, false));
    t.s1->AddChildLast(pSub);
    tPub(state.L, "sub", pSub, "tcSubentry");
    auto* pListed = static_cast<tcEntry*>(t.doc.AllocateElementByID(32, true, false));
    t.s2->AddChildLast(pListed);
    tPub(state.L, "listed", pListed, "tcEntry");

    // The snippets run in order in one state, and what one does to the model is seen by the next.
    // Results are compared as text joined by commas, with an empty string leaving nothing between
    // them. Fractions are cut towards zero: 2.9 becomes 2 and -1.5 becomes -1, where rounding down
    // would give -2.
    ExpectLuaCases(state.L, {
        {"e:SetNew(true, false) return e:IsNew(), e:HasChanged()", "true,false"},
        {"e:SetChanged(true, false) e:ClearEditedFlags() return e:IsNew(), e:HasChanged()", "false,false"},
        {"e:SetHomNum(2.9) local a = e:GetHomNum() e:SetHomNum(-1.5) return a, e:GetHomNum()", "2,-1"},
        {"e:SetHomNum(0) e:SetFrequency(7.7) e:SetIncomplete(true) return e:IsIncomplete(), e:HasHomNumAttribute()",
         "true,true"},
        {"sub:SetHomNum(3) return sub:HasHomNumAttribute(), sub:GetHomNum(), sub:IsNew()", "false,0,false"},
        {"e:SetLemmaSign('') return e:GetLemmaSign()", ""},
        {"e:SetLemmaSign('word') return e:GetLemmaSign()", "word"},
        {"listed:SetLemmaSign('verb') return listed:GetLemmaSign()", ""},
        {"local b = tcEntry:new_local() b:SetHomNum(4) return b:GetLemmaSign(), b:HasHomNumAttribute(), b:GetHomNum()",
         ",false,0"},
        {"local b = tcSubentry() b:SetNew(true, false) return b:IsNew(), b:HasChanged()", "true,false"},
        {"e.SetNew(nil, true, true)", "error: invalid 'self' in function 'SetNew'"},
        {"e:SetNew('x', true)", "error: error in function 'SetNew'."},
    });
    EXPECT_EQ(3, e->GetAttributeIByID(3) == 7 ? 3 : e->GetAttributeIByID(3));
    // The lemma sign set by the script did arrive, though the script's own getter answered with an
    // empty text: it is stored as a list item, and GetLemmaSignL is the getter that turns the item
    // into its name.
    EXPECT_EQ(L"verb", pListed->GetLemmaSignL());

    // The changed time: SetNew stamps whether it sets or clears, SetChanged
    // only when it sets, and neither while time stamps are switched off.
    struct
    {
        const char* sSnippet;
        // The value given to the global switch for the run of this row; bStamped says whether the
        // changed time is expected to be written.
        bool bNoStamps;
        bool bStamped;
    } aStamps[] = {
        {"e:SetNew(false, true)", false, true},      {"e:SetNew(true, true)", false, true},
        {"e:SetChanged(false, true)", false, false}, {"e:SetChanged(true, true)", false, true},
        {"e:SetChanged(true, false)", false, false}, {"e:SetNew(true, true)", true, false},
        {"e:SetChanged(true, true)", true, false},
    };
    // The switch is global to the program, so its value is kept here and put back after the loop.
    // The checks inside the loop are EXPECTs, which do not leave the function, so a failing row
    // still reaches the line that restores it.
    const bool bOld = g_bAdminNoUpdateTimestamps;
    for (const auto& c : aStamps)
    {
        // Emptied before every row, since a stamp left by the row before would make a call that
        // writes nothing look as if it had stamped.
        e->SetAttributeSByID(20, L"");
        g_bAdminNoUpdateTimestamps = c.bNoStamps;
        EXPECT_TRUE(RunLua(state.L, c.sSnippet).bOk) << c.sSnippet;
        // A stamp is recognised by its length of 19 characters and not by its value, which depends
        // on the clock. The attribute was emptied above, so a call that does not stamp leaves
        // length 0.
        EXPECT_EQ(c.bStamped, std::wcslen(e->GetAttributeSByID(20)) == 19) << c.sSnippet;
    }
    g_bAdminNoUpdateTimestamps = bOld;
}

// An entry a script appends to a sorted section goes to its sorted place,
// whether the script holds the section as a section or as a plain node; a
// node that is no entry is appended.
TEST(LuaSectionBindings, AnEntryAppendedToASortedSectionGoesToItsSortedPlace)
{
    qtest::tcApiState state;
    tcTwoSections t;
    // Both sections start as "b", "d", which leaves a place in front, one in the middle and one at
    // the end to be tried.
    for (const wchar_t* s : {L"b", L"d"})
    {
        t.Add(t.s1, s);
        t.Add(t.s2, s);
    }
    tPub(state.L, "doc", &t.doc, "tcDocument");
    tPub(state.L, "section", t.s1, "tcLanguage");
    // Publishing the section under its base type makes the script call AddChildLast through the
    // plain node class. The entry must still be sorted in, so the outcome may not depend on which
    // type name the script holds.
    tPub(state.L, "node", t.s2, "tcNode");
    // The 'c' lands at index 1, between "b" and "d", and the 'a' at index 0 of the other section,
    // where a plain append would have put each at index 2. The 'e' belongs at the end anyway: with
    // "b", "c" and "d" before it, its index is 3.
    ExpectLuaCases(state.L, {
        {"local e = tolua.cast(doc:AllocateElementByID(4, true, false), 'tcEntry') e:SetLemmaSign('c') "
         "section:AddChildLast(e) return section:GetEntry(1) == e, section:GetNumEntries()",
         "true,3"},
        {"local e = tolua.cast(doc:AllocateElementByID(4, true, false), 'tcEntry') e:SetLemmaSign('a') "
         "node:AddChildLast(e) return node:GetChild(0) == e, node:GetNumChildren()",
         "true,3"},
        {"local e = tolua.cast(doc:AllocateElementByID(4, true, false), 'tcEntry') e:SetLemmaSign('e') "
         "section:AddChildLast(e) return section:GetEntry(3) == e",
         "true"},
    });
}

// Follows one group of homonyms through a change of lemma sign, an insertion, two resorts and a
// removal. Each step starts from the state the step before left, so the order of the blocks
// matters.
TEST(LuaSectionBindings, HomonymsAreRenumberedOnlyWhenAsked)
{
    qtest::tcApiState state;
    tcTwoSections t;
    t.Publish(state.L);
    tcEntry* a1 = t.Add(t.s1, L"a", 1);
    tcEntry* a2 = t.Add(t.s1, L"a", 2);
    tcEntry* a3 = t.Add(t.s1, L"a", 3);
    tPub(state.L, "a1", a1, "tcEntry");
    tPub(state.L, "a2", a2, "tcEntry");
    tPub(state.L, "a3", a3, "tcEntry");

    // The middle homonym becomes "z": it moves and loses its number, the
    // last becomes 2, and both are reported.
    ExpectLuaCases(state.L, {
        {"a2:SetLemmaSign('z') local ch = vector_tcEntry__() s1:OnLemmaSignChanged(a2, ch)"
         " return ch:size(), ch[0] == a3 or ch[1] == a3, ch[0] == a2 or ch[1] == a2",
         "2,true,true"},
        {"return s1:GetNumExactHomonyms(a1), s1:GetNumExactHomonyms(nil), s2:GetNumExactHomonyms(a1)", "2,0,0"},
    });
    // The "z" now stands alone and therefore has number 0, while the former third "a" has moved up
    // to 2. The first "a" kept its 1, which is why it was not among the two reported entries.
    EXPECT_EQ(L"a/1 a/2 z/0", tOrder(t.s1));

    // A new unnumbered homonym goes after the numbered ones; an entry the
    // script does not own is refused; nil is no entry.
    tcEntry* pNew = t.Entry(L"a");
    // InsertEntry accepts just entries the script owns, so an entry allocated in C++ has to be
    // marked before it is published.
    tLuaMarkScriptOwned(pNew);
    tPub(state.L, "new", pNew, "tcEntry");
    // The new entry goes to index 2, behind a/1 and a/2 and before z/0, still without a number.
    // FixHomonymNumbers then gives it 3 and reports one change; run again it reports none, as the
    // numbers are already in order. An entry that is in the section already is answered with -1
    // and not inserted twice.
    ExpectLuaCases(state.L, {
        {"return s1:InsertEntry(new)", "2"},
        {"return s1:InsertEntry(nil)", "-1"},
        {"local e = tcEntry:new_local() return s1:InsertEntry(e)", "error: 'InsertEntry' refused"},
        {"return s1:InsertEntry(a1)", "-1"},
        {"local ch = vector_tcEntry__() s1:FixHomonymNumbers(new, ch) return ch:size(), new:GetHomNum()", "1,3"},
        {"local ch = vector_tcEntry__() s1:FixHomonymNumbers(new, ch) s1:FixHomonymNumbers(nil, ch) return ch:size()",
         "0"},
        {"s1:OnLemmaSignChanged(nil, vector_tcEntry__()) return s1:GetNumEntries()", "4"},
    });
    // Getting a number counts as a change to the entry. The insertion also moved the ownership
    // from the script to the section; were the mark still there, the script's side and the
    // document would both claim the entry.
    EXPECT_TRUE(pNew->HasChanged());
    EXPECT_FALSE(tLuaIsScriptOwned(pNew));

    // Resorting with and without renumbering.
    a1->SetHomNum(0);
    pNew->SetHomNum(7);
    EXPECT_TRUE(RunLua(state.L, "s1:ResortEntries(false, false, false)").bOk);
    EXPECT_EQ(L"a/0 a/2 a/7 z/0", tOrder(t.s1));
    EXPECT_TRUE(RunLua(state.L, "s1:ResortEntries(true, false, false)").bOk);
    EXPECT_EQ(L"a/1 a/2 a/3 z/0", tOrder(t.s1));

    // Removing hands the entry back to the script.
    ExpectLuaCases(state.L, {
        {"s1:RemoveLemma(a2) local n = s1:GetNumEntries() s1:RemoveLemma(a2) s1:RemoveLemma(nil)"
         " return n, s1:InsertEntry(a2)",
         "3,3"},
    });
}

TEST(LuaSectionBindings, ComparisonsStripMarkupAndFindsUseTheSortOrder)
{
    qtest::tcApiState state;
    tcTwoSections t;
    t.Publish(state.L);
    tcEntry* pOther = t.Add(t.s2, L"elsewhere");
    tPub(state.L, "other", pOther, "tcEntry");
    t.Add(t.s1, L"b");
    t.Add(t.s1, L"c");
    t.Add(t.s1, L"c");
    // The first entry is "b" and the other section's is "elsewhere", so comparing the two across
    // sections gives -1.
    tPub(state.L, "first", t.s1->GetEntry(0), "tcEntry");
    tPublishNum(state.L, "otherID", pOther->GetID());
    // A node that is no entry, put among the entries of the second section. GetNumEntries still
    // counts it and answers 2, whereas GetEntry(1) gives nil for it, so a loop over the count has
    // to expect nil.
    tcNode* pPlain = t.doc.AllocateElementByID(5, true, false);
    t.s2->AddChildLast(pPlain);

    // '%bword%b' equals 'word' because the markup is dropped before comparing, and '50%%' equals
    // '50%' because a doubled percent sign stands for one. A nil entry compares as 0, and so does
    // everything in a section that has no sort method. The find functions add to the vector they
    // are given and do not clear it: the entry pushed beforehand is still there after a search
    // that finds nothing.
    ExpectLuaCases(state.L, {
        {"return s1:CmpLemmaSignsSS('%bword%b', 'word'), s1:CmpLemmaSignsSS('50%%', '50%')", "0,0"},
        {"return s1:CmpLemmaSignsSS('%xy', 'xy') ~= 0, s1:CmpLemmaSignsSS('a', 'b')", "true,-1"},
        {"return s1:CmpLemmaSigns(first, other), s1:CmpLemmaSigns(nil, other), s1:CmpLemmaSignsAndHomNum(first, nil)",
         "-1,0,0"},
        {"return tcLanguage:new_local():CmpLemmaSignsSS('a', 'b')", "0"},
        {"return s1:EntryExists('c'), s1:EntryExists('d')", "true,false"},
        {"return s1:FindEntries('c'):size(), s1:FindEntries('x'):size()", "2,0"},
        {"local v = vector_tcEntry__() v:push_back(first) s1:FindEntries('x', v) return v:size()", "1"},
        {"local v = vector_tcEntry__() s1:FindAllExactHomonyms(nil, v) s1:FindAllExactHomonyms(first, v)"
         " return v:size()",
         "1"},
        {"return s1:FindEntryByID(otherID), s2:FindEntryByID(otherID) == other", "nil,true"},
        {"return s1:GetEntry(3), s1:GetEntry(-1), s1:GetEntry(0) == first", "nil,nil,true"},
        {"return s2:GetEntry(1), s2:GetNumEntries()", "nil,2"},
        {"return s1:GetDictionary() == root, tcLanguage:new_local():GetDictionary()", "true,nil"},
        {"return s1:SetSearchScript('return 1'), s1:GetSearchScript(), s1:SetClickScript('x'), s1:GetClickScript()",
         "return 1,return 1,x,x"},
        {"s1:SetName('Left') s1:SetOptions(6.9) s1:SetAlphabetQuicklinks('abc')"
         " return s1:GetName(), s1:GetOptions(), s1:GetAlphabetQuicklinks()",
         "Left,6,abc"},
        {"return s1:GetSectionSortMethod() ~= nil, tcLanguage:new_local():GetSectionSort()", "true,nil"},
    });
}

// Reads and assigns the section's descriptor lists and reference cache as Lua variables. A list
// read this way is the section's own, so clear() empties it in the model, whereas an assignment
// copies the contents across.
TEST(LuaSectionBindings, DescriptorsAreTheSectionsOwnAndAssignmentsCopy)
{
    qtest::tcApiState state;
    tcTwoSections t;
    t.Publish(state.L);
    // Values that differ from one another and from the first section's make it plain afterwards
    // where a copied field came from. The list starts with one descriptor, so this push makes two,
    // the size the first section must show after the assignment.
    t.s2->m_FreqDesc = tcAttributeDesc(9, 11);
    t.s2->m_aTEDesc.push_back(tcAttributeDesc(12, 13));
    tcEntry* pWithRefs = t.Add(t.s1, L"r");
    t.Refs(pWithRefs);
    // Fills the cache now, with the one references node just added, so that the size of 1 expected
    // after the cache is assigned to itself has something to lose.
    t.s1->RebuildRefCache(true);
    ExpectLuaCases(state.L, {
        {"return s1.m_aTEDesc:size(), s1.m_aSenseDesc:size(), s1.m_aOutputLemmaSignDesc:size(), s1.m_aNotesDesc:size()",
         "1,1,1,1"},
        {"s1.m_FreqDesc = s2.m_FreqDesc s1.m_aTEDesc = s2.m_aTEDesc s1.m_aNotesDesc = s1.m_aNotesDesc"
         " s1.m_aSenseDesc:clear() return s1.m_aTEDesc:size()",
         "2"},
        {"s1.m_FreqDesc = nil", "error: invalid type in variable assignment."},
        {"s1.m_apRefCache = nil", "error: invalid type in variable assignment."},
        {"s1.m_bRebuildRefCache = false return s1.m_bRebuildRefCache", "false"},
        // The cache is replaced under the section's lock, and keeps itself.
        {"s1.m_apRefCache = s1.m_apRefCache local v = vector_tcReferences__() v:push_back(nil) v:push_back(nil)"
         " s2.m_apRefCache = v return s1.m_apRefCache:size(), s2.m_apRefCache:size()",
         "1,2"},
    });
    // Read back in C++ to see that the assignments reached the section itself and carried both
    // halves of each descriptor. The notes list was assigned to itself and must still hold its one
    // element, which would fail if the target were emptied before the source was read.
    EXPECT_EQ(9u, t.s1->m_FreqDesc.idElement);
    EXPECT_EQ(11u, t.s1->m_FreqDesc.idAttribute);
    ASSERT_EQ(2u, t.s1->m_aTEDesc.size());
    EXPECT_EQ(12u, t.s1->m_aTEDesc[1].idElement);
    EXPECT_TRUE(t.s1->m_aSenseDesc.empty());
    EXPECT_EQ(1u, t.s1->m_aNotesDesc.size());
    EXPECT_EQ(2u, t.s2->m_apRefCache.size());
    // The script put two null pointers in this cache. They are taken out before the fixture is
    // torn down, so that nothing walking the cache meets them.
    t.s2->m_apRefCache.clear();
}

TEST(LuaDictionaryBindings, SectionsAreMadeOnlyWhereTheModelCanKeepThem)
{
    qtest::tcApiState state;
    tcTwoSections t;
    t.Publish(state.L);
    // An index outside the range means the end of the list. After 'X' at 0 the sections are X, S1,
    // S2, so 'Y' at -1 becomes index 3 and 'Z' at 99 index 4, five in all. Several of these calls
    // also return their text arguments, which is why the refused Create still answers "N,a,b,d,c"
    // while the dictionary keeps its name and its two sections.
    ExpectLuaCases(state.L, {
        // A non-empty dictionary is not created again.
        {"return root:Create('N', 'a', 0, 'b', 0, 'd', 'c')", "N,a,b,d,c"},
        {"return root:GetNumSections(), root:GetDatabaseName()", "2,D"},
        {"local s, n = root:InsertLanguage('X', 0, 0) return n, root:GetLanguage(0) == s, s:GetDictionary() == root",
         "X,true,true"},
        {"root:InsertLanguage('Y', -1, 0) root:InsertLanguage('Z', 99, 0)"
         " return root:GetNumLanguages(), root:GetLanguage(3):GetName(), root:GetLanguage(4):GetName()",
         "5,Y,Z"},
        {"return root:GetSection(5), root:GetLanguage(-1), root:GetSection(0) ~= nil", "nil,nil,true"},
        // Without a document, or without a sort method, there is no section.
        {"local d = tcDictionary:new_local() return d:AddLanguage('x', 0)", "nil,x"},
        {"local d = tcDictionary:new_local() d:CreateMonolingual('N', 'S', 0, '', '') return d:GetNumSections()", "0"},
        // A bare dictionary node has no element type, so its texts stay empty.
        {"local d = tcDictionary:new() d:SetDoc(doc)"
         " local a, b, c, e = d:CreateMonolingual('N', 'S', 4, 'desc', 'me')"
         " local s = d:GetLanguage(0)"
         " local r = {a, b, c, e, d:GetNumSections(), s:GetName(), s:GetOptions(), d:GetDescription(),"
         " d:GetCreatedBy(), d:GetDoc() == doc}"
         " d:Destroy() r[#r + 1] = d:GetNumSections() r[#r + 1] = d:GetDatabaseName() d:delete()"
         " return unpack(r)",
         "N,S,desc,me,1,S,4,,,true,0,"},
        {"root:SetSoundPath('snd') local a = root:GetSoundPath() root:SetSoundPath('x\\\\')"
         " local b = root:GetSoundPath() root:SetSoundPath('') return a, b, root:GetSoundPath()",
         "snd/,x\\,"},
        {"root:SetCopyright('c') root:SetURL('u') return root:GetCopyright(), root:GetURL()", "c,u"},
    });

    // A dictionary without a document keeps its sections through Destroy and
    // delete; collected, it frees them without asserting.
    auto* pLoose = new tcDictionary;
    // The section is added from C++, since a script cannot give a section to a dictionary that has
    // no document.
    pLoose->AddChildLast(new tcLanguage);
    tLuaMarkScriptOwned(pLoose);
    tPub(state.L, "loose", pLoose, "tcDictionary");
    ExpectLuaCases(state.L, {
        {"loose:Destroy() loose:delete() return loose:GetNumSections()", "1"},
        {"collected = tcDictionary:new_local() return collected:GetNumSections()", "0"},
    });
    // The pointer is fetched through the Lua stack and popped at once: a value left on the stack
    // is a reference, and the object would then survive the collection this test depends on.
    lua_getglobal(state.L, "collected");
    auto* pCollected = static_cast<tcDictionary*>(tolua_tousertype(state.L, -1, nullptr));
    lua_pop(state.L, 1);
    ASSERT_NE(nullptr, pCollected);
    pCollected->AddChildLast(new tcLanguage);
    // Clearing the global drops the last reference, and the collections then run the object's
    // collector while it still has a section. Reaching the end without an assertion is the result
    // being tested.
    EXPECT_TRUE(RunLua(state.L, "collected = nil collectgarbage() collectgarbage() return 1").bOk);
    // The mark is still there, which shows that the script's delete() did not free the dictionary.
    // C++ takes it back and frees it by hand, the section first because it is reached through the
    // dictionary.
    EXPECT_TRUE(tLuaTakeScriptOwned(pLoose));
    delete pLoose->GetSection(0);
    delete pLoose;
}

TEST(LuaSectionBindings, ASectionTakenOutOfADocumentThatIsDestroyedIsInvalid)
{
    // Destroy and CreateDoc each take the schema that the detached section's
    // element types point into.
    const char* const asDestroy[] = {"doc:Destroy()", "doc:CreateDoc('Vantor')"};
    ASSERT_EQ(1, tLuaRegisterAPI());
    // The program's state, whose references the model's deletions empty.
    lua_State* L = g_pLua;
    for (const char* sDestroy : asDestroy)
    {
        // A new document for each of the two calls, because the one before was destroyed by the
        // script.
        tcTwoSections t;
        t.Add(t.s1, L"apple");
        t.Publish(L);
        // Detached from its document, the section still works: it keeps its quick links and its
        // one entry. The entry is stored in the global e so that it can be tried again after the
        // destruction.
        ExpectLuaCases(L, {
            {"s1:SetAlphabetQuicklinks('abc') s1:RemoveNode() e = s1:GetChild(0)"
             " return s1:GetAlphabetQuicklinks(), s1:GetNumChildren(), e:GetID() > 0",
             "abc,1,true"},
        });
        // The failing call is wrapped in pcall, so the script as a whole succeeds and hands back
        // false together with the message. This tells the expected error apart from a failure of
        // the destroying call itself, which would make bOk false.
        const std::string sScript = std::string(sDestroy) +
                                    " local ok, e = pcall(function() return s1:GetAlphabetQuicklinks() end)"
                                    " return ok, e";
        const qtest::tsLuaOutcome out = qtest::RunLua(L, sScript.c_str());
        ASSERT_TRUE(out.bOk) << sDestroy << ": " << out.sError;
        EXPECT_EQ(out.aValues.size(), 2u) << sDestroy;
        EXPECT_EQ(out.aValues.empty() ? "" : out.aValues[0], "false") << sDestroy;
        EXPECT_NE(out.Text().find("invalid 'self'"), std::string::npos) << sDestroy << ": " << out.Text();
        // Its entry went with it.
        ExpectLuaCases(L, {{"return (pcall(function() return e:GetID() end))", "false"}});
        // The program's state outlives the test, so the names are cleared before the next document
        // is built. A single nil on the right clears all five, as Lua fills missing values with
        // nil.
        qtest::RunLua(L, "doc, root, s1, s2, e = nil collectgarbage()");
    }
}

TEST(LuaReferenceBindings, ReferencesAreFollowedBothWaysAndEndOnCycles)
{
    qtest::tcApiState state;
    tcTwoSections t;
    t.Publish(state.L);
    tcEntry* a = t.Add(t.s1, L"a");
    tcEntry* b = t.Add(t.s1, L"b", 1);
    tcEntry* b2 = t.Add(t.s1, L"b", 2);
    tcEntry* c = t.Add(t.s1, L"c");
    tcReferences* pA = t.Refs(a);
    tcReferences* pB = t.Refs(b);
    // The two entries refer to each other, which is the cycle: from a the search reaches b, then
    // a, and stops there because b has been seen, giving the two results in that order.
    pA->AddRefEntry(b->GetID(), 1);
    pB->AddRefEntry(a->GetID(), 1);
    tPub(state.L, "a", a, "tcEntry");
    tPub(state.L, "b", b, "tcEntry");
    tPub(state.L, "b2", b2, "tcEntry");
    tPub(state.L, "refsA", pA, "tcReferences");
    tPublishNum(state.L, "aID", a->GetID());
    tPublishNum(state.L, "bID", b->GetID());
    tPublishNum(state.L, "cID", c->GetID());

    // A second sense for an entry already referred to joins the existing reference: there are
    // still two entries, but c now has two senses and the later type, 3. MoveU returns the new
    // index, or -1 when the entry is first already or not referred to. AddRefEntry does not look
    // for duplicates, so b is then held three times, and RemoveRefEntry takes out one at a time:
    // after two removals c and one b remain.
    ExpectLuaCases(state.L, {
        {"local v = vector_tcEntry__() tEntryFindReferred(a, v) return v:size(), v[0] == b, v[1] == a", "2,true,true"},
        {"local v = vector_tcEntry__() tEntryFindReferred(nil, v) return v:size()", "0"},
        {"local v = vector_tcReferences__() LemmaFindReferrers(b, v) LemmaFindReferrers(nil, v)"
         " return v:size(), v[0] == refsA",
         "1,true"},
        {"refsA:AddRefSense(cID, 77, 2) return refsA:GetNumRefEntries(), refsA:GetRefTypeByEntry(cID),"
         " refsA:GetRefSenseID(cID, 0), refsA:GetRefSenseID(cID, 5), refsA:GetRefSenseID(aID, 0)",
         "2,2,77,0,0"},
        {"refsA:AddRefSense(cID, 78, 3) return refsA:GetNumRefEntries(), refsA:GetRefTypeByEntry(cID),"
         " refsA:GetNumRefSenses(cID)",
         "2,3,2"},
        {"return refsA:MoveU(bID), refsA:MoveU(cID), refsA:GetRefEntryID(0) == cID, refsA:MoveU(aID), refsA:MoveD(aID)",
         "-1,0,true,-1,-1"},
        {"refsA:SetRefSenseID(aID, 0, 5) refsA:SetRefSenseID(cID, 9, 5) return refsA:GetRefSenseID(cID, 0)", "77"},
        {"return refsA:GetRefEntry(1) == b, refsA:GetRefEntry(-1), refsA:HasRefSense(cID, 78)", "true,nil,true"},
        {"refsA:AddRefEntry(b, 1) refsA:AddRefEntry(bID, 1) return refsA:GetNumRefEntries()", "4"},
        {"refsA:RemoveRefEntry(bID) refsA:RemoveRefEntry(bID) return refsA:GetNumRefEntries(), refsA:HasRefEntry(bID)",
         "2,true"},
    });

    // Deleting the target removes the references to it and renumbers its
    // homonyms; the referrers are gone with it. With a user the question
    // comes first, and No keeps the entry; without one nobody is asked.
    std::vector<long> aAnswers = {wxNO, wxYES};
    int nAsked = 0;
    tPromptSetNoUserInteraction(false);
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long, int) { return aAnswers[nAsked++]; });
    // After No everything is as it was, with b2 still numbered 2. After Yes the reference from a
    // is gone, b2 stands alone and drops to 0, and a has no referrer left because the one it had
    // lay under b. A nil section or entry is answered with false.
    ExpectLuaCases(state.L, {
        {"return tDeleteEntry(s1, b, false), refsA:HasRefEntry(bID), b2:GetHomNum()", "false,true,2"},
        {"return tDeleteEntry(s1, b, false)", "true"},
        {"local v = vector_tcReferences__() LemmaFindReferrers(a, v) return v:size(), refsA:HasRefEntry(bID),"
         " b2:GetHomNum(), tDeleteEntry(nil, b2, true), tDeleteEntry(s1, nil, true)",
         "0,false,0,false,false"},
    });
    EXPECT_EQ(2, nAsked);
    // The answerer holds references to two locals of this test, so it has to go before they do.
    tPromptSetAnswerer(nullptr);
    tPromptSetNoUserInteraction(true);
    // Without a user the entry is deleted straight away, and the number of questions stays at 2.
    EXPECT_TRUE(RunLua(state.L, "return tDeleteEntry(s1, b2, false)").Text() == "true");
    EXPECT_EQ(2, nAsked);
    EXPECT_EQ(L"a/0 c/0", tOrder(t.s1));
}

TEST(LuaSectionBindings, ALuaSortSeesTheComparisonAndAResortIsAnnouncedOnce)
{
    tLibInit();
    Lua_Init();
    tScriptTrustReset();
    // The sort script belongs to the text that must be allowed to run without a user to ask; the
    // setting is shared by the program and is reset at the end of the test.
    tScriptTrustSetAllowWithoutUser(true);
    ASSERT_EQ(1, tLuaRegisterAPI());
    lua_State* L = g_pLua;
    tcTwoSections t;
    auto* pSort = new tcSortLua;
    pSort->SetScript(L"function main(a, b)"
                     L" if gCurrentSortSection == nil or gCurrentSortCmp1 == nil or gCurrentSortCmp2 == nil then"
                     L" return 0 end"
                     L" if a < b then return -1 elseif a > b then return 1 end return 0 end");
    // Declared after the document and therefore destroyed before it, which is why the section is
    // given the fixture's own method back at the end of the test.
    tcSortMethod luaMethod;
    luaMethod.SetSort(pSort);
    // Set before the entries are added, so that the Lua script already decides their places: "b"
    // is added first, yet x, the entry at index 0, is "a".
    t.s1->SetSortMethod(&luaMethod);
    t.Add(t.s1, L"b");
    t.Add(t.s1, L"a");
    t.Publish(L);
    tPub(L, "x", t.s1->GetEntry(0), "tcEntry");
    tPub(L, "y", t.s1->GetEntry(1), "tcEntry");
    // The three globals exist just for the length of a comparison and are nil again afterwards. Of
    // the three resorts, those with true as their second argument are announced, whatever the
    // first one says, which makes two events. The handler is removed in the same snippet so that
    // it does not stay behind in the program's state.
    ExpectLuaCases(L, {
        // Without the globals the script would answer 0.
        {"return s1:CmpLemmaSigns(x, y), s1:CmpLemmaSigns(y, x)", "-1,1"},
        {"return gCurrentSortSection, gCurrentSortCmp1, gCurrentSortCmp2", "nil,nil,nil"},
        {"resorts = 0 Evt_LemmasResorted:AddLuaHandler(s1,"
         " 'function EventHandler(e, c, a, b) resorts = resorts + 1 same = (a ~= nil) end')"
         " s1:ResortEntries(true, true, false) s1:ResortEntries(true, false, false)"
         " s1:ResortEntries(false, true, false)"
         " Evt_LemmasResorted:RemoveLuaHandler(s1) return resorts, same",
         "2,true"},
        {"return Evt_LemmaHomNumChanged:GetName(), Evt_ListAdded:GetName(), Evt_LemmasResorted == Evt_LemmasResorted",
         "Evt_LemmasHomNumChanged,Evt_ListAdded,true"},
        {"Evt_ListAdded = nil", "error: invalid type in variable assignment."},
    });
    EXPECT_EQ(L"a/0 b/0", tOrder(t.s1));
    t.s1->SetSortMethod(&t.method);
    tScriptTrustReset();
}

TEST(LuaNumberingBindings, StylesRenumberingAndNilNodes)
{
    qtest::tcApiState state;
    tcTwoSections t;
    t.Publish(state.L);
    // Past the letter z the Latin style falls back to digits, so 27 gives "27", whereas the Greek
    // style starts again after its 24 letters and gives α for 25. Zero and the hidden style give
    // an empty text. Nil nodes are accepted and answered with 0, false or an empty text, but a
    // value of another type, like 5, is an error.
    ExpectLuaCases(state.L, {
        {"return AutoNumberHelper_GetString(3, AUTONUMBER_ALPHABETL), AutoNumberHelper_GetString(27,"
         " AUTONUMBER_ALPHABETL), AutoNumberHelper_GetString(0, AUTONUMBER_ALPHABETL)",
         "c,27,"},
        {"return AutoNumberHelper_GetString(4, AUTONUMBER_ROMANU), AutoNumberHelper_GetString(9, AUTONUMBER_HIDE),"
         " AutoNumberHelper_GetString(25, AUTONUMBER_GREEKALPHABETL)",
         "IV,,α"},
        {"CalculateAutoNumbering(nil) tFixAutoNumbering(nil) tFixLangHomonymNumbers(nil, true)"
         " return GetSenseNumber(nil), CalculateAutoNumberingForElement(nil, 5), tGetAutoNumbersString(nil, nil, false)",
         "0,false,"},
        {"return tGetAutoNumberString(nil, nil, nil), tGetRecalculatedHomNum(s1, nil, nil, nil)", ",0"},
        {"tFixAutoNumbering(root) tFixAutoNumbering(5)", "error: error in function 'tFixAutoNumbering'."},
    });

    tcEntry* a = t.Add(t.s1, L"a");
    tcEntry* a2 = t.Add(t.s1, L"a");
    tcEntry* b = t.Add(t.s1, L"b", 5);
    // The flags raised while building the entries are cleared, so that a flag seen below comes
    // from the renumbering.
    for (tcEntry* e : {a, a2, b})
        e->ClearEditedFlags();
    // With false the numbers are corrected without marking the entries as changed: the two "a" get
    // 1 and 2, and "b", alone in its group, goes from 5 to 0.
    EXPECT_TRUE(RunLua(state.L, "tFixLangHomonymNumbers(s1, false)").bOk);
    EXPECT_EQ(L"a/1 a/2 b/0", tOrder(t.s1));
    EXPECT_FALSE(a->HasChanged() || a2->HasChanged() || b->HasChanged());
    // A wrong number is set again, this time to be corrected with true. Now "b" is marked as
    // changed, but "a" is not, since its number was right already.
    b->SetHomNum(4);
    EXPECT_TRUE(RunLua(state.L, "tFixLangHomonymNumbers(s1, true)").bOk);
    EXPECT_EQ(L"a/1 a/2 b/0", tOrder(t.s1));
    EXPECT_TRUE(b->HasChanged());
    EXPECT_FALSE(a->HasChanged());

    // The sense numbers under an entry.
    tcNode* pSense1 = t.doc.AllocateElementByID(5, true, false);
    tcNode* pSense2 = t.doc.AllocateElementByID(5, true, false);
    a->AddChildLast(pSense1);
    a->AddChildLast(pSense2);
    tPub(state.L, "sense2", pSense2, "tcNode");
    ExpectLuaCases(state.L, {{"return GetSenseNumber(sense2)", "2"}});
}

TEST(LuaRestructuringBindings, ParentsAreInsertedPerChildOrPerParent)
{
    qtest::tcApiState state;
    tcTwoSections t;
    t.Publish(state.L);
    tPromptSetNoUserInteraction(true);
    tcEntry* e = t.Add(t.s1, L"a");
    for (int i = 0; i < 2; ++i)
        e->AddChildLast(t.doc.AllocateElementByID(5, true, false));
    // The log is captured because a repeated 'Group' is refused with -1 and a message, which is
    // checked after the block. The two child relations come before the insertion, as the new
    // parent has to be allowed under the entry and the senses under the new parent.
    std::string sLog = tCaptureLog([&] {
        ExpectLuaCases(state.L, {
            {"return tCreateElementType(doc, 'Group'), tCreateElementType(doc, 'Group'),"
             " tCreateElementType(nil, 'Other')",
             "0,-1,-1"},
            {"return tSetChildRelation(doc, 'Entry', 'Group', 'CHILD_ZEROORMORE'),"
             " tSetChildRelation(doc, 'Group', 'Sense', 'CHILD_ZEROORMORE')",
             "0,0"},
            {"return tInsertParentBetweenAll(doc, 'Entry', 'Sense', 'Group')", "0"},
        });
    });
    EXPECT_NE(std::string::npos, sLog.find("Element already exists")) << sLog;
    // The form for all children makes one new parent: a single 'Group' that holds both senses.
    ASSERT_EQ(1u, e->GetNumChildren());
    EXPECT_EQ(2u, e->GetChild(0)->GetNumChildren());

    // The vector form: new parent third, child types fourth; an unknown name
    // is told and skipped.
    tcEntry* f = t.Add(t.s1, L"b");
    for (int i = 0; i < 3; ++i)
        f->AddChildLast(t.doc.AllocateElementByID(5, true, false));
    sLog = tCaptureLog([&] {
        ExpectLuaCases(state.L, {
            {"return tCreateElementType(doc, 'Wrap'), tSetChildRelation(doc, 'Entry', 'Wrap', 'CHILD_ZEROORMORE'),"
             " tSetChildRelation(doc, 'Wrap', 'Sense', 'CHILD_ZEROORMORE')",
             "0,0,0"},
            {"local v = vector_wxString_() v:push_back('Sense') v:push_back('Nowhere')"
             " return tInsertParentBetweenEach(doc, 'Entry', 'Sense', 'Wrap')",
             "0"},
        });
    });
    // The form for each child makes one parent per sense, so three senses give three 'Wrap' nodes
    // directly under the entry.
    EXPECT_EQ(3u, f->GetNumChildren());
    sLog = tCaptureLog([&] {
        ExpectLuaCases(state.L, {
            {"local v = vector_wxString_() v:push_back('Wrap') v:push_back('Nowhere')"
             " return tInsertParentBetweenAll(doc, 'Entry', 'Group', v)",
             "0"},
            {"return tGetColourF(nil), tGetColourB(nil)", "000000,FFFFFF"},
            {"tPullRug(nil, nil) tPullRugAllOfElementType(doc, nil, nil) return 1", "1"},
        });
    });
    // The unknown name did not stop the call: it returned 0, and the three 'Wrap' nodes now lie
    // together under one 'Group'.
    EXPECT_NE(std::string::npos, sLog.find("Nowhere")) << sLog;
    ASSERT_EQ(1u, f->GetNumChildren());
    EXPECT_EQ(3u, f->GetChild(0)->GetNumChildren());
}

// Compares the names registered in Lua with fixed lists, in both directions, so that a binding
// added or lost by accident shows up. Whoever adds a method to one of these classes has to extend
// its list here.
TEST(LuaEntrySurface, ClassesAndGlobalsHoldTheirEntries)
{
    qtest::tcApiState state;
    struct
    {
        const char* sClass;
        const char* sEntries;
    } aClasses[] = {
        {"tcEntry",
         "new new_local .call .collector SetNew IsNew SetChanged HasChanged ClearEditedFlags IsIncomplete "
         "SetIncomplete SetLemmaSign SetFrequency SetHomNum GetLemmaSign GetHomNum HasHomNumAttribute"},
        {"tcSubentry", "new new_local .call .collector"},
        {"tcDictionary",
         "new new_local .call .collector delete Create CreateMonolingual AddLanguage InsertLanguage Destroy "
         "GetDatabaseName GetDescription GetCreatedBy GetCopyright GetURL GetSoundPath GetDocumentSoundPath "
         "SetDatabaseName SetDescription SetCreatedBy SetCopyright SetURL SetSoundPath GetNumSections GetSection "
         "GetNumLanguages GetLanguage SetDoc GetDoc"},
        {"tcLanguage",
         "new new_local .call .collector delete CmpLemmaSigns CmpLemmaSignsAndHomNumInsert CmpLemmaSignsAndHomNum "
         "CmpLemmaSignsSS InsertEntry AddChildLast OnLemmaSignChanged GetNumEntries GetEntry RemoveLemma EntryExists "
         "FindEntries FindEntriesInexact FindAllExactHomonyms GetNumExactHomonyms FindEntryByID ResortEntries "
         "FixHomonymNumbers GetDictionary RemoveChild RebuildRefCache GetName GetAlphabetQuicklinks GetOptions "
         "SetName SetAlphabetQuicklinks SetOptions SetSortMethod GetSectionSortMethod GetSectionSort "
         "GetSearchScript GetClickScript SetSearchScript SetClickScript"},
        {"tcSpecialType", "new new_local .call .collector IsSelected Select Unselect FindElement"},
        {"tcRef", ""},
        {"tcAttributeDesc", ".collector"},
        {"tcReferences",
         "AddRefEntry AddRefSense RemoveRefEntry RemoveRefEntryByIndex RemoveRefSense RemoveRefSenseByIndex MoveU "
         "MoveD HasRefEntry HasRefSense GetNumRefEntries GetRefEntry GetNumRefEntriesOfType GetRefEntryOfType "
         "GetRefEntryID GetRefEntryIDFromSenseID GetNumRefSenses GetRefSense GetRefSenseID SetRefSenseID GetRefType "
         "GetRefTypeByEntry GetRefTypeBySense SetRefType SetRefTypeByIndex"},
    };
    for (const auto& c : aClasses)
    {
        // The chunk makes a set of the wanted names and collects two lists: functions in the class
        // table that are not wanted, leaving out metamethods and the index helpers, and wanted
        // names that are not there. The table is read with rawget, so a method inherited from a
        // base class does not count as the class's own; tcSubentry therefore lists just four
        // names.
        const std::string sChunk = std::string("local want = {} for w in ('") + c.sEntries +
                                   "'):gmatch('%S+') do want[w] = true end "
                                   "local extra, missing = {}, {} "
                                   "for k, v in pairs(" + c.sClass + ") do if type(v) == 'function' and "
                                   "k:sub(1, 2) ~= '__' and k ~= '.geti' and k ~= '.seti' and not want[k] then "
                                   "extra[#extra + 1] = k end end "
                                   "for w in pairs(want) do if type(rawget(" + c.sClass + ", w)) ~= 'function' then "
                                   "missing[#missing + 1] = w end end "
                                   "table.sort(extra) table.sort(missing) "
                                   "return table.concat(extra, ' '), table.concat(missing, ' ')";
        // Two empty lists joined by a comma. On a failure the text shows the extra names before
        // the comma and the missing ones after it.
        EXPECT_EQ(RunLua(state.L, sChunk).Text(), ",") << c.sClass;
    }
    const char* const asFunctions[] = {"LemmaFindReferrers", "tEntryFindReferred", "CalculateAutoNumbering",
        "CalculateAutoNumberingForElement", "tGetAutoNumberString", "tGetAutoNumberStringOverrideNumber",
        "tGetAutoNumbersString", "AutoNumberHelper_GetString", "tGetRecalculatedHomNum", "tFixAutoNumbering",
        "tFixLangHomonymNumbers", "tCondenseNumberList", "GetSenseNumber", "tGetColourF", "tGetColourB",
        "tCreateElementType", "tCreateAttribute2", "tSetChildRelation", "tRemoveChildRelation",
        "tInsertParentBetweenEach", "tInsertParentBetweenAll", "tRenameElementType", "tMoveAllToGrandparent",
        "tSortElementsByAttribute", "tMergeAttributes", "tDeleteEntry", "tReplaceElementInPlace", "tCombineHomonyms",
        "tPullRug", "tPullRugAllOfElementType"};
    for (const char* s : asFunctions)
        EXPECT_EQ(RunLua(state.L, std::string("return type(") + s + ")").Text(), "function") << s;
    const char* const asEvents[] = {"LemmasInserted", "LemmasResorted", "EntryPreDelete", "LemmaInserted",
        "ElementChildRelationsChanged", "ElementChildOrderChanged", "ElementChildRemoved", "ElementAttributesChanged",
        "ElementAttributeDeleted", "ElementAttributeRenamed", "ElementAttributeIDChanged", "ElementRenamed",
        "ElementAdded", "ElementDeleted", "ElementsReordered", "EntityChanged", "EntityRemoved", "ListAdded",
        "ListChanged", "ListToBeRemoved", "ListRemoved", "ListItemRemoved", "ListItemRenamed", "ListOrderChanged",
        "LabelSetAdded", "LabelSetChanged", "LabelSetRemoved", "LabelRemoved", "LabelRenamed",
        "DTDStructureHasChanged"};
    // The event's own name has to match the global it is found under. Evt_LemmaHomNumChanged is
    // not in the list because its name is spelt differently; it is checked on its own below.
    for (const char* s : asEvents)
        EXPECT_EQ(RunLua(state.L, std::string("return Evt_") + s + ":GetName()").Text(), std::string("Evt_") + s);
    ExpectLuaCases(state.L, {
        {"return Evt_LemmaHomNumChanged:GetName()", "Evt_LemmasHomNumChanged"},
        // A special type starts undefined and holds each pair once.
        {"local t = tcSpecialType() return t.eID, t.aDesc:size()", "-1,0"},
        {"local t = tcSpecialType() t.eID = SPECIAL_NOTES return t.eID", "4"},
        {"tcSpecialType().eID = nil", "error: invalid type in variable assignment."},
        {"tcLanguage.GetEntry(nil, 0)", "error: invalid 'self' in function 'GetEntry'"},
        {"tcDictionary.Create(nil, 'n', 'a', 0, 'b', 0, 'c', 'd')", "error: invalid 'self' in function 'Create'"},
        {"tcReferences.MoveU(nil, 1)", "error: invalid 'self' in function 'MoveU'"},
        {"return tInsertParentBetweenAll(nil, 'a', 'b', 5)", "-1"},
    });
}

TEST(LuaEntrySurface, SpecialTypesSelectPairsOnce)
{
    qtest::tcApiState state;
    tcTwoSections t;
    tcAttribute* pHom = t.doc.GetDTD()->GetElementByID(4)->FindAttributeByID(6);
    tPub(state.L, "hom", pHom, "tcAttribute");
    tPub(state.L, "entryType", t.doc.GetDTD()->GetElementByID(4), "tcElement");
    tPub(state.L, "senseType", t.doc.GetDTD()->GetElementByID(5), "tcElement");
    tcSpecialType special;
    // A pair that has nothing to do with the test, so that the sizes show that Select adds to the
    // list and Unselect removes just its own pair.
    special.aDesc.push_back(tcAttributeDesc(1, 2));
    tPub(state.L, "special", &special, "tcSpecialType");
    // Starts with values that no type here uses, so that the ids found in it afterwards must have
    // been written by FindElement.
    tcAttributeDesc desc(77, 78);
    tPub(state.L, "desc", &desc, "tcAttributeDesc");
    // Selecting the same attribute twice adds it once: the pair (1, 2) and the new (4, 6) make a
    // size of 2. IsSelected takes either the attribute or the two ids. A second Unselect finds
    // nothing and leaves the size at 1.
    ExpectLuaCases(state.L, {
        {"special:Select(hom) special:Select(hom) return special.aDesc:size(), special:IsSelected(4, 6),"
         " special:IsSelected(hom), special:IsSelected(4, 7)",
         "2,true,true,false"},
        {"return special:FindElement(senseType, desc), special:FindElement(entryType, desc)", "false,true"},
        {"special:Unselect(4, 6) special:Unselect(4, 6) return special.aDesc:size(), special:IsSelected(hom)",
         "1,false"},
        {"special:FindElement(entryType, nil)", "error: error in function 'FindElement'."},
    });
    // FindElement writes its result into the descriptor passed by the script: element 4 and
    // attribute 6, the pair selected for the entry type.
    EXPECT_EQ(4u, desc.idElement);
    EXPECT_EQ(6u, desc.idAttribute);
}

TEST(LuaEntrySurface, AnAssignedEventTakesTheOthersStateAndStaysItself)
{
    qtest::tcApiState state;
    tcEvent saved(L"saved");
    // The event is a global that the script is about to change, so its state is copied first and
    // put back at the end.
    saved.AssignScriptState(Evt_ListAdded);
    int nAdded = 0, nChanged = 0;
    // The address of the counter serves both as the argument the handler increments through and as
    // the key by which it is removed later.
    Evt_ListChanged.AddHandler(&nChanged, [](tcEvent*, void* p, void*, void*) { ++*static_cast<int*>(p); });
    Evt_ListAdded.AddHandler(&nAdded, [](tcEvent*, void* p, void*, void*) { ++*static_cast<int*>(p); });
    // The assignment copies the state of the other event, its name included, into the existing
    // object. The name therefore becomes "Evt_ListChanged", although the two globals still compare
    // as different events.
    ExpectLuaCases(state.L, {
        {"Evt_ListAdded = Evt_ListAdded return Evt_ListAdded:GetName()", "Evt_ListAdded"},
        {"Evt_ListAdded = Evt_ListChanged return Evt_ListAdded:GetName(), Evt_ListAdded == Evt_ListChanged",
         "Evt_ListChanged,false"},
        {"Evt_ListAdded = 5", "error: invalid type in variable assignment."},
    });
    // Suppressing one leaves the other; the program's native listeners stay
    // with their own event.
    Evt_ListAdded.Suppress();
    Evt_ListAdded.Trigger(nullptr, nullptr);
    Evt_ListChanged.Trigger(nullptr, nullptr);
    Evt_ListAdded.Allow();
    EXPECT_EQ(0, nAdded);
    EXPECT_EQ(1, nChanged);
    // With the event allowed again, its own listener is called, and the count of the other one
    // stays at 1: the assignment did not bring the other event's native listener along.
    Evt_ListAdded.Trigger(nullptr, nullptr);
    EXPECT_EQ(1, nAdded);
    EXPECT_EQ(1, nChanged);
    Evt_ListAdded.AssignScriptState(saved);
    // The handlers point at counters on this function's stack, so they must be removed before it
    // returns; a later trigger would otherwise write through a dangling pointer.
    Evt_ListChanged.RemoveHandler(&nChanged);
    Evt_ListAdded.RemoveHandler(&nAdded);
    EXPECT_EQ(L"Evt_ListAdded", Evt_ListAdded.GetName());
}

TEST(LuaRestructuringBindings, AttributesMergeTypesReplaceAndNumberRunsCondense)
{
    qtest::tcApiState state;
    tcTwoSections t;
    t.Publish(state.L);
    tPromptSetNoUserInteraction(true);
    tcEntry* e = t.Add(t.s1, L"ab");
    tcElement* pEntry = t.doc.GetDTD()->GetElementByID(4);
    e->SetAttributeS(pEntry->FindAttributeByID(7), L"cd");
    tcNode* pSense = t.doc.AllocateElementByID(5, true, false);
    e->AddChildLast(pSense);
    // Chosen to contain a run of three, a single number and a run of two. The result list starts
    // with an entry of its own, {99}, to show that new runs are added behind what is there.
    std::vector<unsigned> aNumbers = {1, 2, 3, 5, 7, 8};
    std::vector<std::vector<unsigned>> aRuns = {{99}};
    // Lua gets pointers to these two vectors, so what the script writes to runs can be compared in
    // C++ without being passed back.
    tPub(state.L, "numbers", &aNumbers, "vector<vkUINT>");
    tPub(state.L, "runs", &aRuns, "vector<vector<vkUINT> >");
    std::string sLog = tCaptureLog([&] {
        ExpectLuaCases(state.L, {
            {"return tMergeAttributes(doc, 'Entry', 'LemmaSign', 'Notes'),"
             " tMergeAttributes(doc, 'Entry', 'Notes', 'Notes')",
             "0,-1"},
            {"return tReplaceElementInPlace(doc, 'Sense', 'Sense'), tCreateElementType(doc, 'Meaning', true),"
             " tSetChildRelation(doc, 'Entry', 'Meaning', 'CHILD_ZEROORMORE')",
             "-1,0,0"},
            {"return tReplaceElementInPlace(doc, 'Sense', 'Meaning')", "0"},
            {"tCondenseNumberList(numbers, runs) tCondenseNumberList(nil, runs)", "error: tCondenseNumberList"},
            {"return tCombineHomonyms(nil, doc), tCombineHomonyms(s1, nil)", "false,false"},
            {"return s1:FindEntriesInexact('AB', vector_tcEntry__())", ""},
        });
    });
    EXPECT_NE(std::string::npos, sLog.find("Elements the same")) << sLog;
    // Merging puts the text of the second attribute behind that of the first, "ab" and "cd" giving
    // "abcd", and leaves the second one empty.
    EXPECT_STREQ(L"abcd", e->GetLemmaSign());
    EXPECT_STREQ(L"", e->GetAttributeS(pEntry->FindAttributeByID(7)));
    ASSERT_EQ(1u, e->GetNumChildren());
    EXPECT_STREQ(L"Meaning", e->GetChild(0)->GetElementName());
    // A run is written as its first and last number and a single number as itself, so 1, 2, 3, 5,
    // 7, 8 become {1, 3}, {5} and {7, 8}. The later call with nil ends in an error, but the first
    // call had done its work by then.
    EXPECT_EQ((std::vector<std::vector<unsigned>>{{99}, {1, 3}, {5}, {7, 8}}), aRuns);
    // The inexact search ignores case, so 'ABCD' finds "abcd", while an empty text finds nothing
    // instead of everything. A sound path gets a closing slash if it lacks one. The document's
    // sound path is "./" when no path is set or there is no document, and an absolute path is used
    // as it stands.
    ExpectLuaCases(state.L, {
        {"local v = vector_tcEntry__() s1:FindEntriesInexact('ABCD', v) s1:FindEntriesInexact('', v)"
         " return v:size()",
         "1"},
        {"root:SetSoundPath('') local a = root:GetDocumentSoundPath() root:SetSoundPath('/media/sounds')"
         " return a, root:GetSoundPath(), root:GetDocumentSoundPath(), tcDictionary:new_local():GetDocumentSoundPath()",
         "./,/media/sounds/,/media/sounds/,./"},
    });
}
