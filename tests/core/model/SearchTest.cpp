// Text search over a node tree: which texts are searched and in which form,
// the options of the find tools, resume points and exclusions.
#include "../../support/NodeTestSupport.h"

#include "foundation/vkUtils.h"
#include "model/vkFoldedTexts.h"
#include "model/vkSearch.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace qnode;

namespace
{
// A small dictionary:
//   Dict
//     e1 Entry  hw "Cat", freq 0, pos noun, tags {animal, pet},
//               script "lua cat", fixed script
//       n1 Note   text t1 "A cat sat"
//       s1 Sense  def "a small cat", text t2 "cat text under sense"
//     e2 Entry  hw "concatenate cat", freq 42, pos verb, tags {cat food},
//               script "none"
//       n2 Note   text t3 "bobcat"
struct tsDictionary
{
    // Declared first, so it is built before the types made from it and destroyed after root, whose
    // nodes refer to those types.
    tcDTD dtd;
    tcElement* Dict = AddType(dtd, L"Dict", 10001);
    tcElement* Entry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    tcElement* Note = AddType(dtd, L"Note", 10002);
    tcElement* Sense = AddType(dtd, L"Sense", 10003);
    // Both lists are made before the attributes, whose initialisers take these pointers. IDs and
    // items follow in the constructor, ahead of the first value that uses an item ID.
    tcAttrList* pPos = new tcAttrList(L"Pos");
    tcAttrList* pTags = new tcAttrList(L"Tags");
    tcAttribute* hw = AddAttr(Entry, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"hw");
    tcAttribute* freq = AddAttr(Entry, 3, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"freq");
    tcAttribute* pos = AddAttr(Entry, 10010, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, pPos, L"pos");
    tcAttribute* tags = AddAttr(Entry, 10011, ATTR_LISTN, ATTRDEF_IMPLIED, nullptr, pTags, L"tags");
    tcAttribute* script = AddAttr(Entry, 10012, ATTR_LUASCRIPT, ATTRDEF_IMPLIED, nullptr, nullptr, L"script");
    tcAttribute* fixedScript =
        AddAttr(Entry, 10013, ATTR_LUASCRIPT, ATTRDEF_FIXED, L"return 'fixed cat'", nullptr, L"fixedScript");
    tcAttribute* def = AddAttr(Sense, 10020, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"def");

    // Just the root sits in a smart pointer. The nodes below are loose until the constructor links
    // them, so a node added here also needs a parent there.
    std::unique_ptr<tcNode> root{Make(Dict)};
    tcEntry* e1 = Make<tcEntry>(Entry);
    tcEntry* e2 = Make<tcEntry>(Entry);
    tcNode* n1 = Make(Note);
    tcNode* s1 = Make(Sense);
    tcNode* n2 = Make(Note);
    // The second argument is the length in characters, 9 for this text, and has to change along
    // with the text.
    tcText* t1 = new tcText(L"A cat sat", 9);
    tcText* t2 = new tcText(L"cat text under sense", 20);
    tcText* t3 = new tcText(L"bobcat", 6);
    // Keyed by plain address so that entries, nodes and text nodes fit in one map.
    std::map<const void*, std::wstring> labels;

    tsDictionary()
    {
        pPos->SetID(dtd.AssignListID());
        pPos->AddListItem(1, L"noun", true);
        pPos->AddListItem(2, L"verb", true);
        dtd.AddAttrListLoad(pPos);
        pTags->SetID(dtd.AssignListID());
        pTags->AddListItem(3, L"animal", true);
        pTags->AddListItem(4, L"pet", true);
        pTags->AddListItem(5, L"cat food", true);
        dtd.AddAttrListLoad(pTags);
        dtd.SetNextListID(100);

        e1->SetAttributeS(hw, L"Cat");
        e1->SetAttributeI(freq, 0);
        e1->SetAttributeListID(pos, 1);
        e1->AddAttributeListID(tags, 3);
        e1->AddAttributeListID(tags, 4);
        e1->SetAttributeS(script, L"return 'lua cat'");
        s1->SetAttributeS(def, L"a small cat");
        e2->SetAttributeS(hw, L"concatenate cat");
        e2->SetAttributeI(freq, 42);
        e2->SetAttributeListID(pos, 2);
        e2->AddAttributeListID(tags, 5);
        e2->SetAttributeS(script, L"return 'none'");

        // The order of these calls is the document order that the expected hit lists rely on: e1
        // before e2, and inside e1 the note before the sense.
        root->AddChildLast(e1);
        e1->AddChildLast(n1);
        n1->AddChildLast(t1);
        e1->AddChildLast(s1);
        s1->AddChildLast(t2);
        root->AddChildLast(e2);
        e2->AddChildLast(n2);
        n2->AddChildLast(t3);

        labels = {{e1, L"e1"}, {e2, L"e2"}, {n1, L"n1"}, {n2, L"n2"}, {s1, L"s1"},
                  {t1, L"t1"}, {t2, L"t2"}, {t3, L"t3"}, {root.get(), L"root"}};
    }

    // "node.attribute@position+length", "text" for a text node's text.
    std::vector<std::wstring> Describe(const std::vector<tsSearchResult>& results) const
    {
        std::vector<std::wstring> out;
        for (const tsSearchResult& r : results)
        {
            auto it = labels.find(r.m_pNode);
            // A node without a label prints as a question mark, so a hit in an unexpected place
            // shows up in the comparison instead of being dropped.
            std::wstring s = it != labels.end() ? it->second : L"?";
            s += L".";
            s += r.m_pAttribute ? r.m_pAttribute->GetName() : L"text";
            s += L"@" + std::to_wstring(r.m_nPos) + L"+" + std::to_wstring(r.m_nLen);
            out.push_back(s);
        }
        return out;
    }

    std::vector<std::wstring> Find(const wchar_t* sPattern, tsSearchContext& ctx, bool* pAnswer = nullptr)
    {
        // A new list for each call, because the answer of tSearch also turns true when the list it
        // is given already holds a hit.
        std::vector<tsSearchResult> results;
        const bool b = tSearch(sPattern, root.get(), results, ctx);
        if (pAnswer)
            *pAnswer = b;
        return Describe(results);
    }
};

typedef std::vector<std::wstring> tvHits;

// Leaves out one node and everything below it.
class tcExcludeNode : public tcSearchExclusion
{
public:
    explicit tcExcludeNode(tcNode* p) : m_p(p) {}
    bool Excludes(tcNode* pNode) override
    {
        // Questions answered with no count as well, so a test can tell which nodes the walk
        // reached.
        ++m_nAsked;
        return pNode == m_p;
    }
    tcNode* m_p;
    int m_nAsked = 0;
};
}

TEST(SearchTree, RefusesEmptyPatternAndMissingRootAndLeavesResultsAlone)
{
    tsDictionary d;
    tsSearchContext ctx;
    // The list starts with one element. This shows that a refused call leaves it alone, and that
    // refusal answers false even so, unlike a search that ran and found nothing new.
    std::vector<tsSearchResult> results(1);
    EXPECT_FALSE(tSearch(nullptr, d.root.get(), results, ctx));
    EXPECT_FALSE(tSearch(L"", d.root.get(), results, ctx));
    EXPECT_FALSE(tSearch(L"cat", nullptr, results, ctx));
    std::unique_ptr<tcRegEx> re(tAllocRegEx(L"cat", true));
    ctx.m_bUseRegEx = true;
    ctx.m_pRegEx = re.get();
    EXPECT_FALSE(tSearch(L"", d.root.get(), results, ctx)); // the pattern is required in regex mode too
    EXPECT_EQ(results.size(), 1u);
}

TEST(SearchTree, FindsEveryHitInDocumentOrderAcrossTextsAndAttributeKinds)
{
    tsDictionary d;
    tsSearchContext ctx;
    ctx.m_bCaseSensitive = false;
    // Within a node the attributes come first, in the order of their definition, and then the
    // children. In "concatenate cat" the hits start at 3 and 12. The script counts by its result,
    // "lua cat", where cat starts at 4.
    ctx.m_bSearchListValues = true;
    bool bAnswer = false;
    // The fixed script is not run; "concatenate cat" holds two hits.
    EXPECT_EQ(d.Find(L"CAT", ctx, &bAnswer),
              (tvHits{L"e1.hw@0+3", L"e1.script@4+3", L"t1.text@2+3", L"s1.def@8+3", L"t2.text@0+3", L"e2.hw@3+3",
                      L"e2.hw@12+3", L"e2.tags@0+3", L"t3.text@3+3"}));
    EXPECT_TRUE(bAnswer);
    EXPECT_EQ(d.Find(L"zebra", ctx, &bAnswer), tvHits{});
    EXPECT_FALSE(bAnswer);
}

TEST(SearchTree, OptionsOfCaseWholeWordAndExpressionsPickTheHits)
{
    // The rows hold bare pointers to these expressions, so the expressions must outlive the table.
    // The second argument is the case option: compiled with false, CAT also matches Cat.
    std::unique_ptr<tcRegEx> reCat(tAllocRegEx(L"cat", true));
    std::unique_ptr<tcRegEx> reCAT(tAllocRegEx(L"CAT", false));
    std::unique_ptr<tcRegEx> reClass(tAllocRegEx(L"c[a-z]t", true));
    std::unique_ptr<tcRegEx> reBad(tAllocRegEx(L"a(b", true));
    ASSERT_FALSE(reBad->IsValid());
    struct tsRow
    {
        const char* sCase;
        bool bCase;
        bool bWhole;
        tcRegEx* pRegEx;
        bool bUseRegEx;
        tvHits hits;
    } rows[] = {
        {"plain, case-sensitive", true, false, nullptr, false,
         {L"e1.script@4+3", L"t1.text@2+3", L"s1.def@8+3", L"t2.text@0+3", L"e2.hw@3+3", L"e2.hw@12+3",
          L"t3.text@3+3"}},
        {"plain, whole words, ignoring case", false, true, nullptr, false,
         {L"e1.hw@0+3", L"e1.script@4+3", L"t1.text@2+3", L"s1.def@8+3", L"t2.text@0+3", L"e2.hw@12+3"}},
        {"expression, whole words", true, true, reCat.get(), true,
         {L"e1.script@4+3", L"t1.text@2+3", L"s1.def@8+3", L"t2.text@0+3", L"e2.hw@12+3"}},
        // The expression's own case option decides, not the context's.
        {"expression compiled ignoring case", true, true, reCAT.get(), true,
         {L"e1.hw@0+3", L"e1.script@4+3", L"t1.text@2+3", L"s1.def@8+3", L"t2.text@0+3", L"e2.hw@12+3"}},
        {"expression with a class", true, false, reClass.get(), true,
         {L"e1.script@4+3", L"t1.text@2+3", L"s1.def@8+3", L"t2.text@0+3", L"e2.hw@3+3", L"e2.hw@12+3",
          L"t3.text@3+3"}},
        {"expression that did not compile", true, false, reBad.get(), true, {}},
        {"expression mode without an expression", true, false, nullptr, true, {}},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(r.sCase);
        // Built anew for each row, so that no row depends on what an earlier one did.
        tsDictionary d;
        tsSearchContext ctx;
        ctx.m_bCaseSensitive = r.bCase;
        ctx.m_bWholeWord = r.bWhole;
        ctx.m_bUseRegEx = r.bUseRegEx;
        ctx.m_pRegEx = r.pRegEx;
        bool bAnswer = false;
        // Each row passes the pattern cat, but in expression mode the compiled expression does the
        // matching: c[a-z]t finds cat and not Cat. A missing or invalid expression finds nothing;
        // there is no fallback to the plain pattern.
        EXPECT_EQ(d.Find(L"cat", ctx, &bAnswer), r.hits);
        EXPECT_EQ(bAnswer, !r.hits.empty());
    }
}

TEST(SearchTree, FirstHitStopsTheWalkWithOneResult)
{
    tsDictionary d;
    tsSearchContext ctx;
    ctx.m_bFindAll = false;
    bool bAnswer = false;
    // The headword Cat comes earlier but does not match, since a search respects case by default.
    // The script result is therefore the first hit.
    EXPECT_EQ(d.Find(L"cat", ctx, &bAnswer), (tvHits{L"e1.script@4+3"}));
    EXPECT_TRUE(bAnswer);
    // The first hit in a deeper node also ends the walk.
    EXPECT_EQ(d.Find(L"bob", ctx, &bAnswer), (tvHits{L"t3.text@0+3"}));
    EXPECT_TRUE(bAnswer);
    EXPECT_EQ(d.Find(L"zebra", ctx, &bAnswer), tvHits{});
    EXPECT_FALSE(bAnswer);
}

TEST(SearchTree, EarlierResultsAreKeptAndDoNotCutAFirstHitSearchShort)
{
    tsDictionary d;
    tsSearchContext ctx;
    ctx.m_bFindAll = false;
    std::vector<tsSearchResult> results(1); // a hit of an earlier search
    results[0].m_pNode = d.e1;
    // The old hit must not count when the walk decides whether to stop. A walk that stopped at any
    // filled list would end before it reached t3.
    EXPECT_TRUE(tSearch(L"bob", d.root.get(), results, ctx));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].m_pNode, d.e1);
    EXPECT_EQ(results[1].m_pNode, d.t3);
    // Nothing new, but results holds a hit.
    EXPECT_TRUE(tSearch(L"zebra", d.root.get(), results, ctx));
    EXPECT_EQ(results.size(), 2u);
}

TEST(SearchTree, StoredMatchTextIsTheTextAsItStands)
{
    tsDictionary d;
    tsSearchContext ctx;
    ctx.m_bCaseSensitive = false;
    std::vector<tsSearchResult> results;
    ASSERT_TRUE(tSearch(L"cAt", d.e1, results, ctx));
    for (const tsSearchResult& r : results)
        EXPECT_EQ(r.m_pMatchText, nullptr);

    results.clear();
    ctx.m_bStoreMatchText = true;
    ASSERT_TRUE(tSearch(L"cAt", d.e1, results, ctx));
    // The search starts at e1, so e2 is left out. With list values off, the hits are hw, script,
    // t1, def and t2.
    ASSERT_EQ(results.size(), 5u);
    ASSERT_NE(results[0].m_pMatchText, nullptr);
    // The stored text follows the dictionary, not the pattern: cAt was asked for, and Cat and cat
    // are what stands there.
    EXPECT_STREQ(results[0].m_pMatchText, L"Cat");
    EXPECT_STREQ(results[1].m_pMatchText, L"cat");

    std::unique_ptr<tcRegEx> re(tAllocRegEx(L"c\\w+", true));
    ctx.m_bUseRegEx = true;
    ctx.m_pRegEx = re.get();
    results.clear();
    // The pattern x only gets past the check for an empty pattern. The expression does the
    // matching and runs to the end of the word, so the length is 11, not that of the pattern.
    ASSERT_TRUE(tSearch(L"x", d.e2, results, ctx));
    ASSERT_FALSE(results.empty());
    EXPECT_STREQ(results[0].m_pMatchText, L"concatenate");
    EXPECT_EQ(results[0].m_nLen, 11u);
}

TEST(SearchTree, ResumePointSkipsEverythingBeforeIt)
{
    struct tsRow
    {
        const char* sCase;
        const wchar_t* sStartNode;
        const wchar_t* sStartAttr; // null: none
        // The position applies to the start attribute or start text alone. From 4 in "concatenate
        // cat" the hit at 3 is skipped and the one at 12 stays, while 99 in freq does not carry
        // over to the script after it.
        int nStartPos;
        // A resume point is no word boundary. From 3 in bobcat the letter before cat still counts,
        // so a whole-word search finds nothing.
        bool bWhole;
        tvHits hits;
    } rows[] = {
        {"attribute, after the first hit in it", L"e2", L"hw", 4, false,
         {L"e2.hw@12+3", L"e2.tags@0+3", L"t3.text@3+3"}},
        {"attribute, negative position counts as 0", L"e2", L"hw", -5, false,
         {L"e2.hw@3+3", L"e2.hw@12+3", L"e2.tags@0+3", L"t3.text@3+3"}},
        {"later attributes are searched from 0", L"e1", L"freq", 99, false,
         {L"e1.script@4+3", L"t1.text@2+3", L"s1.def@8+3", L"t2.text@0+3", L"e2.hw@3+3", L"e2.hw@12+3",
          L"e2.tags@0+3", L"t3.text@3+3"}},
        {"text node, attribute not used", L"t1", L"hw", 3, false,
         {L"s1.def@8+3", L"t2.text@0+3", L"e2.hw@3+3", L"e2.hw@12+3", L"e2.tags@0+3", L"t3.text@3+3"}},
        {"whole word in bobcat from 3", L"t3", nullptr, 3, true, {}},
        {"attribute of another element type", L"e1", L"def", 0, false, {}},
        {"no start attribute on an element", L"e2", nullptr, 0, false, {}},
        {"start position past the text", L"t3", nullptr, 50, false, {}},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(r.sCase);
        tsDictionary d;
        tsSearchContext ctx;
        ctx.m_bSearchListValues = true;
        ctx.m_bWholeWord = r.bWhole;
        for (auto& kv : d.labels)
            if (kv.second == r.sStartNode)
                ctx.m_pStartNode = static_cast<tcNode*>(const_cast<void*>(kv.first));
        // A misspelt label would leave the start node null, and the row would quietly test a
        // search from the beginning.
        ASSERT_NE(ctx.m_pStartNode, nullptr);
        // The name is tried on Entry first and then on Sense. For def this pairs a Sense attribute
        // with an Entry node, which is the mismatch that row needs.
        if (r.sStartAttr)
            ctx.m_pStartAttribute = d.Entry->FindAttributeByName(r.sStartAttr)
                                        ? d.Entry->FindAttributeByName(r.sStartAttr)
                                        : d.Sense->FindAttributeByName(r.sStartAttr);
        ctx.m_nStartPos = r.nStartPos;
        bool bAnswer = true;
        EXPECT_EQ(d.Find(L"cat", ctx, &bAnswer), r.hits);
        EXPECT_EQ(bAnswer, !r.hits.empty());
    }
}

TEST(SearchTree, ResumingAFirstHitSearchAfterEachHitVisitsEveryHitOnce)
{
    tsDictionary d;
    tsSearchContext ctx;
    ctx.m_bFindAll = false;
    ctx.m_bCaseSensitive = false;
    tvHits seen;
    // Eight hits are expected. The limit of 20 ends the loop should a resume point ever fail to
    // move on and return the same hit again.
    for (int i = 0; i < 20; ++i)
    {
        std::vector<tsSearchResult> results;
        if (!tSearch(L"cat", d.root.get(), results, ctx))
            break;
        ASSERT_EQ(results.size(), 1u);
        seen.push_back(d.Describe(results)[0]);
        ctx.m_pStartNode = results[0].m_pNode;
        ctx.m_pStartAttribute = results[0].m_pAttribute;
        // The search goes on at the end of the hit: after the one at 3 with length 3 it starts
        // from 6 and next stops at 12. For a hit in a text node the attribute copied above is
        // null, which a start in a text allows.
        ctx.m_nStartPos = static_cast<int>(results[0].m_nPos + results[0].m_nLen);
    }
    EXPECT_EQ(seen, (tvHits{L"e1.hw@0+3", L"e1.script@4+3", L"t1.text@2+3", L"s1.def@8+3", L"t2.text@0+3",
                            L"e2.hw@3+3", L"e2.hw@12+3", L"t3.text@3+3"}));
}

TEST(SearchTree, ExcludedAttributesAndTextElementsNarrowWhatIsSearched)
{
    tsDictionary d;
    tsSearchContext ctx;
    // Exclusion works on the attribute definition, so hw is left out in both entries.
    ctx.m_vExcludedAttributes = {d.hw, d.script};
    EXPECT_EQ(d.Find(L"cat", ctx), (tvHits{L"t1.text@2+3", L"s1.def@8+3", L"t2.text@0+3", L"t3.text@3+3"}));

    ctx.m_vExcludedAttributes.clear();
    // From here on, text nodes count only below the listed element types. Note admits t1 and t3,
    // while t2 sits in a Sense and drops out. Attributes are searched as before.
    ctx.m_bSearchAllText = false;
    ctx.m_vTextElements = {d.Note};
    EXPECT_EQ(d.Find(L"cat", ctx),
              (tvHits{L"e1.script@4+3", L"t1.text@2+3", L"s1.def@8+3", L"e2.hw@3+3", L"e2.hw@12+3",
                      L"t3.text@3+3"}));
    // An empty list with this option off means no text node at all, not every one.
    ctx.m_vTextElements.clear();
    EXPECT_EQ(d.Find(L"cat", ctx),
              (tvHits{L"e1.script@4+3", L"s1.def@8+3", L"e2.hw@3+3", L"e2.hw@12+3"}));
}

TEST(SearchTree, ValuesAreSearchedInTheTextFormOfTheirType)
{
    struct tsRow
    {
        const char* sCase;
        const wchar_t* sPattern;
        bool bLists;
        // The length follows the text form that is searched: "animal,pet" is joined without a
        // space, which makes 6 + 1 + 3 = 10 characters.
        tvHits hits;
    } rows[] = {
        {"a number of 0 reads as 0", L"0", false, {L"e1.freq@0+1"}},
        {"a number in decimal", L"42", false, {L"e2.freq@0+2"}},
        {"single list off", L"noun", false, {}},
        {"single list on", L"noun", true, {L"e1.pos@0+4"}},
        {"multi-list items joined by commas", L"animal,pet", true, {L"e1.tags@0+10"}},
        {"multi-list off", L"pet", false, {}},
        {"script result", L"lua", false, {L"e1.script@0+3"}},
        {"script text itself is not searched", L"return", false, {}},
        {"fixed script is not run", L"fixed", false, {}},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(r.sCase);
        tsDictionary d;
        tsSearchContext ctx;
        ctx.m_bSearchListValues = r.bLists;
        EXPECT_EQ(d.Find(r.sPattern, ctx), r.hits);
    }
}

TEST(SearchTree, NumbersAreSearchedInTheirDecimalFormWithTheirSign)
{
    struct tsRow
    {
        // The lowest int is written as -2147483647 - 1, because 2147483648 on its own does not fit
        // an int. With its sign it takes 11 characters.
        int nValue;
        const wchar_t* sPattern;
        tvHits hits;
    } rows[] = {
        {-7, L"-7", {L"e1.freq@0+2"}},
        {-7, L"7", {L"e1.freq@1+1"}},
        {10, L"10", {L"e1.freq@0+2"}},
        {2147483647, L"2147483647", {L"e1.freq@0+10"}},
        {-2147483647 - 1, L"-2147483648", {L"e1.freq@0+11"}},
        {5, L"-", {}},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(r.nValue);
        tsDictionary d;
        d.e1->SetAttributeI(d.freq, r.nValue);
        // Replaces the 42 of the second entry by a number that none of the patterns match, so a
        // hit can only come from e1.
        d.e2->SetAttributeI(d.freq, 3);
        tsSearchContext ctx;
        EXPECT_EQ(d.Find(r.sPattern, ctx), r.hits);
    }
}

TEST(SearchTree, FixedTextValueIsSearchedAsItsDefault)
{
    tsDictionary d;
    tcAttribute* label = AddAttr(d.Sense, 10021, ATTR_CDATA, ATTRDEF_FIXED, L"fixed label", nullptr, L"label");
    // Made after the attribute was added to the type. The older sense s1 gives no hit for the
    // label, and the expected list names the new node alone.
    tcNode* s = Make(d.Sense);
    d.e2->AddChildLast(s);
    // Without this label the hit would print with a question mark.
    d.labels[s] = L"s2";
    tsSearchContext ctx;
    std::vector<tsSearchResult> results;
    ASSERT_TRUE(tSearch(L"label", d.root.get(), results, ctx));
    EXPECT_EQ(d.Describe(results), (tvHits{L"s2.label@6+5"}));
    EXPECT_EQ(results[0].m_pAttribute, label);
}

TEST(SearchTree, ExclusionTestSkipsANodeWithItsSubtree)
{
    tsDictionary d;
    tcExcludeNode noE1(d.e1);
    tsSearchContext ctx;
    // The set holds addresses of local objects, so each of them has to live as long as ctx is used
    // for searching.
    ctx.m_setExclusions.insert(&noE1);
    EXPECT_EQ(d.Find(L"cat", ctx), (tvHits{L"e2.hw@3+3", L"e2.hw@12+3", L"t3.text@3+3"}));
    // Nothing below an excluded node is asked about: root, e1, e2, n2, t3.
    EXPECT_EQ(noE1.m_nAsked, 5);

    // Any test that answers yes excludes.
    tcExcludeNode noT1(d.t1);
    tcExcludeNode noRoot(d.root.get());
    // This replaces the set, so noE1 no longer applies. For the root noT1 answers no and noRoot
    // yes. One yes is enough, and with the root skipped nothing is left to search.
    ctx.m_setExclusions = {&noT1, &noRoot};
    bool bAnswer = true;
    EXPECT_EQ(d.Find(L"cat", ctx, &bAnswer), tvHits{});
    EXPECT_FALSE(bAnswer);
}

namespace
{
// The roots (children of the root) in which tSearch finds a hit.
std::vector<size_t> RootsWithHits(tcNode* pRoot, const wchar_t* sPattern, tsSearchContext& ctx)
{
    std::vector<size_t> out;
    for (unsigned i = 0; i < pRoot->GetNumChildren(); ++i)
    {
        // This list must be new for each child. tSearch answers true as soon as the list holds
        // anything, so a shared one would report each child after the first hit.
        std::vector<tsSearchResult> results;
        if (tSearch(sPattern, pRoot->GetChild(static_cast<int>(i)), results, ctx))
            out.push_back(i);
    }
    return out;
}

tcFoldedTexts CopyOfChildren(tcNode* pRoot, size_t nPartBlocks = 1024)
{
    tcFoldedTexts texts(nPartBlocks);
    // One block per child, added in order, so a block number in the copy is also the child's
    // index. The comparisons with RootsWithHits depend on this.
    for (unsigned i = 0; i < pRoot->GetNumChildren(); ++i)
        texts.Add(pRoot->GetChild(static_cast<int>(i)));
    return texts;
}

bool Includes(const std::vector<size_t>& aAll, const std::vector<size_t>& aPart)
{
    // std::includes needs both ranges sorted. RootsWithHits counts upwards, and the candidates
    // must come in ascending order too.
    return std::includes(aAll.begin(), aAll.end(), aPart.begin(), aPart.end());
}
} // namespace

TEST(FoldedTexts, CandidatesHoldEveryRootWithAHitUnderEachOption)
{
    tsDictionary d;
    tcFoldedTexts texts = CopyOfChildren(d.root.get());
    ASSERT_EQ(texts.GetNumBlocks(), 2u);
    tcExcludeNode noN2(d.n2);
    struct tsRow
    {
        const wchar_t* sPattern;
        bool bCase, bWhole, bExclude;
        std::vector<size_t> aCandidates;
    };
    // Both entries hold a script value, which is computed at each search:
    // both are candidates for every pattern, found in the copy or not.
    const tsRow kRows[] = {
        {L"cat", false, false, false, {0, 1}},   {L"CAT", true, false, false, {0, 1}},
        {L"bobcat", false, true, true, {0, 1}},  {L"42", false, false, false, {0, 1}},
        {L"SMALL", false, false, false, {0, 1}}, {L"zebra", false, false, false, {0, 1}},
        {L"", false, false, false, {}},
    };
    for (const tsRow& r : kRows)
    {
        SCOPED_TRACE(testing::Message() << std::string(r.sPattern, r.sPattern + std::wcslen(r.sPattern)));
        tsSearchContext ctx;
        ctx.m_bCaseSensitive = r.bCase;
        ctx.m_bWholeWord = r.bWhole;
        if (r.bExclude)
            ctx.m_setExclusions.insert(&noN2);
        // A caller has to ask this first: the candidates can be relied on only for the kinds of
        // search that the copy covers.
        ASSERT_TRUE(tcFoldedTexts::Covers(ctx));
        std::vector<size_t> aCandidates;
        // Nothing but the pattern goes in. Case, whole words and exclusions are left to the search
        // itself, so the candidates may name a root without a hit but must not miss one that has a
        // hit.
        texts.Candidates(r.sPattern, aCandidates);
        EXPECT_EQ(aCandidates, r.aCandidates);
        if (*r.sPattern)
        {
            // A subset is all that can be asked here. For zebra both roots are candidates because
            // of their scripts, although neither has a hit.
            EXPECT_TRUE(Includes(aCandidates, RootsWithHits(d.root.get(), r.sPattern, ctx)));
        }
    }
    // Without the scripts only the texts decide; a hit never spans two texts.
    tcElement* Plain = AddType(d.dtd, L"Plain", 10050, NODE_ENTRY);
    tcAttribute* phw = AddAttr(Plain, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"hw");
    tcAttribute* pfreq = AddAttr(Plain, 3, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"freq");
    AddAttr(Plain, 10010, ATTR_LIST, ATTRDEF_IMPLIED, nullptr, d.pPos, L"pos");
    // Declared after d and so destroyed before it, while the element types its nodes use still
    // exist.
    std::unique_ptr<tcNode> other{Make(d.Dict)};
    tcEntry* e3 = Make<tcEntry>(Plain);
    e3->SetAttributeS(phw, L"A small Cat sat");
    // The entry's pos is noun, yet the noun row below expects no candidate. List values are not
    // part of the copy, which is also why Covers refuses a search that includes them.
    e3->SetAttributeListID(Plain->GetAttribute(2), 1);
    tcEntry* e4 = Make<tcEntry>(Plain);
    e4->SetAttributeI(pfreq, 42);
    tcNode* n4 = Make(d.Note);
    n4->AddChildLast(new tcText(L"bobCAT", 6));
    e4->AddChildLast(n4);
    other->AddChildLast(e3);
    other->AddChildLast(e4);
    tcFoldedTexts plain = CopyOfChildren(other.get());
    // Case is folded on both sides: CAT finds Cat in the first entry and bobCAT in the second. The
    // number 42 is found by its decimal text.
    const std::pair<const wchar_t*, std::vector<size_t>> kPlain[] = {
        {L"CAT", {0, 1}}, {L"sat", {0}}, {L"SMALL", {0}}, {L"42", {1}}, {L"bobcat", {1}},
        {L"sata", {}},    {L"zebra", {}}, {L"noun", {}},
    };
    for (const auto& r : kPlain)
    {
        std::vector<size_t> aCandidates;
        plain.Candidates(r.first, aCandidates);
        EXPECT_EQ(aCandidates, r.second) << tToUTF8(r.first);
    }
    // What the copy cannot answer for.
    tsSearchContext ctx;
    ctx.m_bSearchListValues = true;
    EXPECT_FALSE(tcFoldedTexts::Covers(ctx));
    // Reset between the checks, so that each refusal has a single cause.
    ctx = tsSearchContext();
    ctx.m_bUseRegEx = true;
    EXPECT_FALSE(tcFoldedTexts::Covers(ctx));
    ctx = tsSearchContext();
    ctx.m_pStartNode = d.e1;
    EXPECT_FALSE(tcFoldedTexts::Covers(ctx));
}

// Generated entries of short words over Latin, accented, German and
// Cyrillic letters in both cases: without scripts, the candidates of a
// search that ignores case are exactly the entries tSearch finds, and
// every other search finds a subset of them.
TEST(FoldedTexts, CandidatesAreExactlyTheCaseFreeHitsOfGeneratedEntries)
{
    tcDTD dtd;
    tcElement* Dict = AddType(dtd, L"Dict", 10001);
    tcElement* Entry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    tcElement* Sense = AddType(dtd, L"Sense", 10003);
    tcAttribute* hw = AddAttr(Entry, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"hw");
    tcAttribute* freq = AddAttr(Entry, 3, ATTR_NDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"freq");
    tcAttribute* def = AddAttr(Sense, 10020, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"def");
    std::unique_ptr<tcNode> root{Make(Dict)};
    // Few letters in both cases, so that short random patterns meet the texts often. The space and
    // the hyphen give the whole-word search its boundaries.
    const std::wstring sLetters = L"abcAB\u00E9\u00C9\u00FC\u00DC\u00DF\u043C\u041C\u0430\u0410 -";
    uint32_t nSeed = 7;
    // Steps the seed, which wraps at 32 bits, and returns 15 of its upper bits, 0 to 32767. The
    // fixed seed repeats the same entries on each run: from 7 the first number is 19564, so the
    // first headword gets 1 + 19564 % 6 = 5 characters.
    auto Next = [&] { return nSeed = nSeed * 1103515245u + 12345u, (nSeed >> 16) & 0x7FFF; };
    auto Word = [&](size_t n) {
        std::wstring s;
        for (size_t k = 0; k < n; ++k)
            s += sLetters[Next() % sLetters.size()];
        return s;
    };
    for (int i = 0; i < 60; ++i)
    {
        tcEntry* e = Make<tcEntry>(Entry);
        e->SetAttributeS(hw, Word(1 + Next() % 6).c_str());
        e->SetAttributeI(freq, static_cast<int>(Next() % 300));
        // An entry gets no, one or two senses. A def can come out empty, while headwords and texts
        // have at least one character.
        for (unsigned k = Next() % 3; k > 0; --k)
        {
            tcNode* s = Make(Sense);
            s->SetAttributeS(def, Word(Next() % 8).c_str());
            const std::wstring sText = Word(1 + Next() % 8);
            s->AddChildLast(new tcText(sText.c_str(), static_cast<unsigned>(sText.size())));
            e->AddChildLast(s);
        }
        root->AddChildLast(e);
    }
    tcFoldedTexts texts = CopyOfChildren(root.get());
    int nWithHits = 0;
    for (int q = 0; q < 200; ++q)
    {
        // The first ten patterns are the numbers 0, 31 and so on up to 279, aimed at the freq
        // values below 300. The others have one to three letters.
        const std::wstring sPattern = q < 10 ? std::to_wstring(q * 31) : Word(1 + q % 3);
        SCOPED_TRACE(q);
        std::vector<size_t> aCandidates;
        texts.Candidates(sPattern.c_str(), aCandidates);
        tsSearchContext free;
        free.m_bCaseSensitive = false;
        // Equality can be asked here because no entry holds a script value, which would make it a
        // candidate without a hit.
        EXPECT_EQ(aCandidates, RootsWithHits(root.get(), sPattern.c_str(), free));
        nWithHits += aCandidates.empty() ? 0 : 1;
        tsSearchContext strict;
        // Whole words on top of the default, which respects case. Both can only take hits away, so
        // the result must lie within the candidates.
        strict.m_bWholeWord = true;
        EXPECT_TRUE(Includes(aCandidates, RootsWithHits(root.get(), sPattern.c_str(), strict)));
    }
    // The table is not empty by accident.
    EXPECT_GT(nWithHits, 50);
}

// Long texts and patterns of every length up to past the width the scan
// tests at once, taken from the texts at every offset (also the last bytes
// of the copy) and made up: the candidates are still exactly the hits.
TEST(FoldedTexts, LongPatternsAreFoundAtEveryOffsetAndNowhereElse)
{
    tcDTD dtd;
    tcElement* Dict = AddType(dtd, L"Dict", 10001);
    tcElement* Entry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    tcAttribute* hw = AddAttr(Entry, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"hw");
    std::unique_ptr<tcNode> root{Make(Dict)};
    const std::wstring sLetters = L"abAB\u00E9\u00C9\u043C\u041C -";
    uint32_t nSeed = 11;
    auto Next = [&] { return nSeed = nSeed * 1103515245u + 12345u, (nSeed >> 16) & 0x7FFF; };
    std::vector<std::wstring> aTexts;
    for (int i = 0; i < 80; ++i)
    {
        std::wstring s;
        // The length is drawn once, in the first part of the loop, and lies between 1 and 90.
        // Drawing it in the condition would change it at each step.
        for (size_t k = 0, n = 1 + Next() % 90; k < n; ++k)
            s += sLetters[Next() % sLetters.size()];
        aTexts.push_back(s);
        tcEntry* e = Make<tcEntry>(Entry);
        e->SetAttributeS(hw, s.c_str());
        root->AddChildLast(e);
    }
    tcFoldedTexts texts = CopyOfChildren(root.get());
    std::vector<std::wstring> aPatterns;
    for (size_t n = 1; n <= 70; ++n)
    {
        // From the last text, ending at its end: the last bytes of the copy.
        const std::wstring& sLast = aTexts.back();
        // Lengths beyond the last text are left out, as substr would otherwise get a start that
        // wrapped around.
        if (n <= sLast.size())
            aPatterns.push_back(sLast.substr(sLast.size() - n));
        const std::wstring& s = aTexts[Next() % aTexts.size()];
        // The + 1 lets the last possible offset be drawn. When the pattern is as long as the text,
        // the remainder by 1 gives offset 0.
        if (n <= s.size())
            aPatterns.push_back(s.substr(Next() % (s.size() - n + 1), n));
        std::wstring sMade;
        // Made up without regard to the texts, so it may match nothing. This checks that no entry
        // is named wrongly, which patterns cut from the texts cannot show as well.
        for (size_t k = 0; k < n; ++k)
            sMade += sLetters[Next() % sLetters.size()];
        aPatterns.push_back(sMade);
    }
    for (const std::wstring& sPattern : aPatterns)
    {
        SCOPED_TRACE(tToUTF8(sPattern));
        std::vector<size_t> aCandidates;
        texts.Candidates(sPattern.c_str(), aCandidates);
        tsSearchContext free;
        free.m_bCaseSensitive = false;
        EXPECT_EQ(aCandidates, RootsWithHits(root.get(), sPattern.c_str(), free));
    }
}

// Blocks replaced after their roots changed answer as a copy made afresh,
// across the parts the copy is held in (more than a thousand blocks), with
// texts grown, shrunk, emptied and given a script value; a copy taken
// before the change still answers as the tree was.
TEST(FoldedTexts, ReplacedBlocksAnswerAsAFreshCopyAndAnEarlierCopyKeepsTheOldTexts)
{
    tcDTD dtd;
    tcElement* Dict = AddType(dtd, L"Dict", 10001);
    tcElement* Entry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    tcAttribute* hw = AddAttr(Entry, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"hw");
    tcElement* Computed = AddType(dtd, L"Computed", 10004);
    // The script sits on a type of its own, so an entry holds a script value only after it is
    // given a Computed child.
    tcAttribute* script = AddAttr(Computed, 2, ATTR_LUASCRIPT, ATTRDEF_IMPLIED, nullptr, nullptr, L"computed");
    std::unique_ptr<tcNode> root{Make(Dict)};
    // With 1024 blocks to a part these make three parts: 0 to 1023, 1024 to 2047, and 2048 to
    // 2499.
    for (int i = 0; i < 2500; ++i)
    {
        tcEntry* e = Make<tcEntry>(Entry);
        e->SetAttributeS(hw, (L"word" + std::to_wstring(i)).c_str());
        root->AddChildLast(e);
    }
    tcFoldedTexts texts = CopyOfChildren(root.get());
    // Taken before the changes. Replacing blocks in texts must not show through here, even if both
    // copies share their parts.
    const tcFoldedTexts before = texts;
    auto Entry_ = [&](int i) { return static_cast<tcEntry*>(root->GetChild(i)); };
    struct tsChange
    {
        int nEntry;
        const wchar_t* sText; // null: the script value
    };
    // The changed blocks include the first and last of the copy and those on either side of a
    // part's edge, 1023, 1024 and 2048, where a wrong offset would touch a neighbour.
    const tsChange kChanges[] = {
        {0, L"first changed ZEBRA"},  {1023, L"end of a part"}, {1024, L"start of a part"},
        {1500, L""},                  {2499, L"the very last one grew much longer than it was before"},
        {700, nullptr},               {2048, L"x"},
    };
    for (const tsChange& c : kChanges)
    {
        if (c.sText)
            Entry_(c.nEntry)->SetAttributeS(hw, c.sText);
        else
        {
            tcNode* pComputed = Make(Computed);
            pComputed->SetAttributeS(script, L"return 1");
            Entry_(c.nEntry)->AddChildLast(pComputed);
        }
        // The entry is changed first and handed over afterwards, since the block is made from the
        // node as it stands at the call.
        texts.Replace(static_cast<size_t>(c.nEntry), Entry_(c.nEntry));
    }
    const tcFoldedTexts fresh = CopyOfChildren(root.get());
    ASSERT_EQ(fresh.GetNumBlocks(), texts.GetNumBlocks());
    // Equal sizes show that nothing of the replaced texts is left behind, which the candidates
    // alone would not reveal.
    EXPECT_EQ(fresh.GetTextBytes(), texts.GetTextBytes());
    for (const wchar_t* sPattern : {L"zebra", L"part", L"word1500", L"word150", L"word0", L"word2499", L"longer", L"x",
                                    L"word7", L"word1023", L"word", L"r"})
    {
        SCOPED_TRACE(tToUTF8(sPattern));
        std::vector<size_t> aNow, aFresh, aBefore;
        texts.Candidates(sPattern, aNow);
        fresh.Candidates(sPattern, aFresh);
        EXPECT_EQ(aFresh, aNow);
        before.Candidates(sPattern, aBefore);
        // The earlier copy: the old words are still there, the new ones not.
        const std::wstring s(sPattern);
        // These three occur in the new texts but in none of the old ones, which read word0 to
        // word2499. No entry held a script then, so the earlier copy has to name nothing.
        if (s == L"zebra" || s == L"part" || s == L"longer")
        {
            EXPECT_TRUE(aBefore.empty());
        }
    }
    std::vector<size_t> aOld;
    before.Candidates(L"word1500", aOld);
    EXPECT_EQ(std::vector<size_t>({1500}), aOld);
    std::vector<size_t> aGone;
    // Entry 1500 was emptied and drops out. Entry 700 appears in its place, because its new script
    // value makes it a candidate for any pattern that is not empty.
    texts.Candidates(L"word1500", aGone);
    EXPECT_EQ(std::vector<size_t>({700}), aGone);
}

namespace
{
// More than two parts of entries whose texts are made of Latin, accented,
// German, Cyrillic and Greek letters in both cases, some with a script
// value, some with no text at all.
struct tsIndexedTermbase
{
    tcDTD dtd;
    tcElement* Dict = AddType(dtd, L"Dict", 10001);
    tcElement* Entry = AddType(dtd, L"Entry", 4, NODE_ENTRY);
    tcElement* Note = AddType(dtd, L"Note", 10002);
    tcElement* Computed = AddType(dtd, L"Computed", 10004);
    tcAttribute* hw = AddAttr(Entry, 1, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"hw");
    tcAttribute* def = AddAttr(Entry, 5, ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, nullptr, L"def");
    tcAttribute* script = AddAttr(Computed, 2, ATTR_LUASCRIPT, ATTRDEF_IMPLIED, nullptr, nullptr, L"computed");
    std::unique_ptr<tcNode> root{Make(Dict)};
    // Headwords in entry order, but with no gap for entries that have no text. Entry 5 is the
    // first of those, so aWords[5] belongs to entry 6.
    std::vector<std::wstring> aWords;

    tsIndexedTermbase()
    {
        // Several syllables appear in both cases, so a match often depends on the folding of
        // accented, Cyrillic or Greek letters.
        const wchar_t* const aSyllables[] = {L"ka",       L"LO",     L"mi",           L"caf\u00E9",     L"\u00DCBER",
                                             L"\u00FCber", L"\u00E9", L"\u0434\u043E\u043C", L"\u0414\u041E\u041C",
                                             L"\u03BA\u03B1\u03B9", L"\u039A\u0391\u0399", L"\u00DF", L" ", L"-"};
        uint32_t nSeed = 29;
        auto Next = [&] { return nSeed = nSeed * 1103515245u + 12345u, (nSeed >> 16) & 0x7FFF; };
        auto Word = [&] {
            std::wstring s;
            for (unsigned n = 1 + Next() % 5; n > 0; --n)
                s += aSyllables[Next() % (sizeof aSyllables / sizeof aSyllables[0])];
            return s;
        };
        // At 1024 blocks to a part this gives two full parts and a third with 252.
        for (int i = 0; i < 2300; ++i)
        {
            tcEntry* e = Make<tcEntry>(Entry);
            // Entries 5, 102, 199 and so on stay without a text, so empty blocks lie among the
            // filled ones.
            if (i % 97 != 5)
            {
                aWords.push_back(Word());
                e->SetAttributeS(hw, aWords.back().c_str());
                if (i % 3)
                    e->SetAttributeS(def, Word().c_str());
                const std::wstring sText = Word();
                tcNode* n = Make(Note);
                n->AddChildLast(new tcText(sText.c_str(), static_cast<unsigned>(sText.size())));
                e->AddChildLast(n);
            }
            // Picks entries 7, 408, 809, 1210, 1611 and 2012. The last test expects exactly this
            // list, so a change of these numbers has to be made there too.
            if (i % 401 == 7)
            {
                tcNode* c = Make(Computed);
                c->SetAttributeS(script, L"return 1");
                e->AddChildLast(c);
            }
            root->AddChildLast(e);
        }
    }
    tcEntry* At(size_t i) const { return static_cast<tcEntry*>(root->GetChild(static_cast<int>(i))); }
};

// Patterns of every kind the index meets: shorter than its sequences,
// long, accented, Cyrillic and Greek in either case, absent, made of the
// end of one text and the start of the next, and whole texts.
std::vector<std::wstring> IndexPatterns(const tsIndexedTermbase& t)
{
    std::vector<std::wstring> a = {L"k",
                                   L"ka",
                                   L"KAL",
                                   L"kalomi",
                                   L"\u00E9",
                                   L"\u00C9",
                                   L"CAF\u00C9",
                                   L"caf\u00E9ka",
                                   L"\u00FCBER",
                                   L"\u00DCber\u00DC",
                                   L"\u00DF\u00DF",
                                   L"\u0414\u043E\u043C",
                                   L"\u0434\u043E\u043C\u0414\u041E",
                                   L"\u03BA\u0391\u03B9",
                                   L"\u039A\u0391\u0399ka",
                                   L"zzz",
                                   L"kaq",
                                   L"\u0434\u043E\u00E9\u03BA",
                                   L" -",
                                   L"- ka lo mi caf\u00E9 \u00FCber dom kai and more than one part of text"};
    // A headword's end and its definition's start make no hit.
    const std::wstring& sLast = t.aWords.back();
    // The size is tested first because size() - 2 would wrap around for a headword of one
    // character, and substr throws when its start lies past the end.
    a.push_back(sLast.substr(sLast.size() > 2 ? sLast.size() - 2 : 0) + L"ka");
    // Adds whole headwords at regular steps, 0, 397, 794 and so on, so that different parts are
    // asked for texts they hold.
    for (size_t i = 0; i < t.aWords.size(); i += 397)
        a.push_back(t.aWords[i]);
    return a;
}

tcFoldedTexts IndexedCopy(tcNode* pRoot, size_t nPartBlocks = 1024)
{
    tcFoldedTexts texts = CopyOfChildren(pRoot, nPartBlocks);
    // Called after the blocks are in. A copy without this call answers by the scan alone and
    // reports 0 index bytes.
    texts.Index();
    return texts;
}
} // namespace

// The index changes which blocks are tested, never the answer: every
// pattern names the same candidates, in the same order, as the scan of the
// copy, and those are the entries tSearch finds (and the script ones);
// whatever the size of the parts (the copy's own, one part for all, many
// small ones whose lists most sequences are too common for).
TEST(FoldedTexts, TheIndexAnswersAsTheScanForEveryKindOfPattern)
{
    tsIndexedTermbase t;
    // One scan serves all part sizes, since the size of the parts must not change the answer.
    const tcFoldedTexts scan = CopyOfChildren(t.root.get());
    for (size_t nPartBlocks : {size_t(1024), tcFoldedTexts::kDefaultPartBlocks, size_t(64)})
    {
        SCOPED_TRACE(nPartBlocks);
        const tcFoldedTexts indexed = IndexedCopy(t.root.get(), nPartBlocks);
        EXPECT_EQ(0u, scan.GetIndexBytes());
        EXPECT_GT(indexed.GetIndexBytes(), 0u);
        // Indexing made no change to a copy taken before.
        tcFoldedTexts early = CopyOfChildren(t.root.get(), nPartBlocks);
        // Copied before Index is called on early. Its index size must stay 0 even if both objects
        // share the texts.
        const tcFoldedTexts shared = early;
        early.Index();
        EXPECT_EQ(0u, shared.GetIndexBytes());
        size_t nFound = 0;
        for (const std::wstring& sPattern : IndexPatterns(t))
        {
            SCOPED_TRACE(tToUTF8(sPattern));
            std::vector<size_t> aScan, aIndexed;
            scan.Candidates(sPattern.c_str(), aScan);
            indexed.Candidates(sPattern.c_str(), aIndexed);
            EXPECT_EQ(aScan, aIndexed);
            tsSearchContext free;
            free.m_bCaseSensitive = false;
            // The candidates also hold the six entries with a script value, which need not have a
            // hit, so this checks for a subset and not for equality.
            EXPECT_TRUE(Includes(aIndexed, RootsWithHits(t.root.get(), sPattern.c_str(), free)));
            nFound += aIndexed.size();
        }
        // Two empty lists compare as equal, so the total guards against a loop that passes without
        // finding anything.
        EXPECT_GT(nFound, 3000u);
    }
}

// A copy made in pieces, searched at once, names the candidates of one
// copy of every entry: whatever the pieces' parts, whichever are indexed
// (the first not), and one pattern after another of other lengths on the
// same thread.
TEST(FoldedTexts, PiecesSearchedTogetherAnswerAsOneCopy)
{
    tsIndexedTermbase t;
    const tcFoldedTexts whole = IndexedCopy(t.root.get());
    const size_t nPiece = 700;
    std::vector<tcFoldedTexts> aPieces;
    for (unsigned i = 0; i < t.root->GetNumChildren(); ++i)
    {
        // A new piece starts at each multiple of 700, so the 2300 entries make pieces of 700, 700,
        // 700 and 200. Its parts of 256 blocks differ from those of the whole copy.
        if (i % nPiece == 0)
            aPieces.emplace_back(256);
        aPieces.back().Add(t.root->GetChild(static_cast<int>(i)));
    }
    ASSERT_GT(aPieces.size(), 2u);
    for (size_t i = 1; i < aPieces.size(); ++i)
        aPieces[i].Index();
    for (const std::wstring& sPattern : IndexPatterns(t))
    {
        SCOPED_TRACE(tToUTF8(sPattern));
        std::vector<size_t> aWhole, aTogether;
        whole.Candidates(sPattern.c_str(), aWhole);
        aTogether = {7};
        // The piece size turns a block of a piece into an entry number: block 100 of the third
        // piece is 2 * 700 + 100 = 1500. Every piece but the last must therefore be full. Results
        // are appended, so the 7 put in beforehand has to stay in front.
        tcFoldedTexts::Candidates(aPieces.data(), aPieces.size(), nPiece, sPattern.c_str(), aTogether);
        ASSERT_FALSE(aTogether.empty());
        EXPECT_EQ(7u, aTogether.front()) << "what the list held stays";
        aTogether.erase(aTogether.begin());
        EXPECT_EQ(aWhole, aTogether);
    }
}

// Entries edited after the index was made, added after it, and so many in
// one part that it is indexed anew: the candidates are those of a scan of
// a fresh copy, with the pattern gained and lost where the texts changed.
TEST(FoldedTexts, TheIndexStaysTrueAfterBlocksAreReplacedAndAdded)
{
    tsIndexedTermbase t;
    tcFoldedTexts texts = IndexedCopy(t.root.get());
    // Copied with its index. The edits to texts below must reach neither its blocks nor its index.
    const tcFoldedTexts before = texts;
    // Upper case here, while the edited entries get the word in lower case, so finding them takes
    // folding of the accented and the Cyrillic letter too.
    const wchar_t* const kGained = L"QU\u00C9BEC\u0416";
    // One part edited a few times, one past the count that makes it
    // indexed anew; entries gain the pattern, lose their text or get a
    // script value.
    std::vector<size_t> aEdited = {0, 3, 1023, 1024, 2299};
    // Entries 1100 to 1179 all lie in the second part, 1024 to 2047. The five above are spread
    // over the three parts.
    for (size_t i = 1100; i < 1100 + 80; ++i)
        aEdited.push_back(i);
    for (size_t i : aEdited)
    {
        // The remainder picks the edit: 1101 gains the word, 1102 has its headword emptied and
        // 1100 gets a script value. An emptied entry still has its note text and perhaps a def, so
        // other patterns can still find it.
        if (i % 3 == 0)
            t.At(i)->SetAttributeS(t.hw, (L"x qu\u00E9bec\u0436 " + std::to_wstring(i)).c_str());
        else if (i % 3 == 1)
            t.At(i)->SetAttributeS(t.hw, L"");
        else
        {
            tcNode* c = Make(t.Computed);
            c->SetAttributeS(t.script, L"return 2");
            t.At(i)->AddChildLast(c);
        }
        // Called after each edit, with no new call of Index. Keeping the index true from here on
        // is the task of Replace.
        texts.Replace(i, t.At(i));
    }
    // The first entries' headwords are patterns of the table: those
    // emptied above lose it.
    for (int k = 0; k < 30; ++k)
    {
        // Each new entry goes into the tree and the copy together, so child index and block number
        // stay equal, here 2300 to 2329.
        tcEntry* e = Make<tcEntry>(t.Entry);
        e->SetAttributeS(t.hw, k % 2 ? kGained : t.aWords[0].c_str());
        t.root->AddChildLast(e);
        texts.Add(e);
    }
    const tcFoldedTexts fresh = CopyOfChildren(t.root.get());
    ASSERT_EQ(fresh.GetNumBlocks(), texts.GetNumBlocks());
    std::vector<std::wstring> aPatterns = IndexPatterns(t);
    aPatterns.push_back(kGained);
    // A part of the gained word, so a new text must be found by its inner sequences and not just
    // as a whole.
    aPatterns.push_back(L"\u00E9bec");
    for (const std::wstring& sPattern : aPatterns)
    {
        SCOPED_TRACE(tToUTF8(sPattern));
        std::vector<size_t> aNow, aFresh;
        texts.Candidates(sPattern.c_str(), aNow);
        fresh.Candidates(sPattern.c_str(), aFresh);
        EXPECT_EQ(aFresh, aNow);
    }
    std::vector<size_t> aGained, aBefore;
    texts.Candidates(kGained, aGained);
    before.Candidates(kGained, aBefore);
    // The edits give 30 entries the word and 27 a script value, 15 of the added ones hold the
    // word, and six had a script before. That makes 78, well above the limit.
    EXPECT_GT(aGained.size(), 40u);
    // The copy taken before the edits: only the entries with a script value.
    EXPECT_EQ(std::vector<size_t>({7, 408, 809, 1210, 1611, 2012}), aBefore);
    // Indexed anew, the same.
    texts.Index();
    // The same patterns once more, now with an index made from the edited blocks. The fresh copy
    // from above still serves, as the tree has not changed since.
    for (const std::wstring& sPattern : aPatterns)
    {
        std::vector<size_t> aNow, aFresh;
        texts.Candidates(sPattern.c_str(), aNow);
        fresh.Candidates(sPattern.c_str(), aFresh);
        EXPECT_EQ(aFresh, aNow) << tToUTF8(sPattern);
    }
}
