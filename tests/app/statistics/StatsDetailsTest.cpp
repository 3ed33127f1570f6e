// The statistics detail tables: text-count lists, value and character
// inventories, element details and their relation, pattern, sibling and
// child-value tables, and the character table.
#include "../../support/vkEnglishCatalogue.h"
#include "vkStatsTestDoc.h"

#include "commands/vkInterfaceLambda.h"
#include "foundation/vkLinkToken.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLocalisation.h"
#include "languages/vkUnicode.h"
#include "foundation/vkAppContext.h"
#include "model/vkStyle.h"
#include "model/vkStyleSetHelpers.h"
#include "model/vkValueHelpers.h"
#include "scripting/vkInterfaces.h"
#include "io/vkFanouts.h"
#include "statistics/vkStatsDetails.h"

#include <wx/string.h>

#include <chrono>
#include <thread>

namespace qdettest
{
using namespace qstatstest;

std::string U8(const std::wstring& s) { return std::string(wxString(s).utf8_str()); }
// Plain substring test; the tests search for pieces because the whole pages are long.
bool Has(const std::string& s, const std::string& sPart) { return s.find(sPart) != std::string::npos; }
size_t Count(const std::string& s, const std::string& sPart)
{
    size_t n = 0;
    // Goes on one character after the last hit, so overlapping hits count as well: "aa" is found
    // twice in "aaa".
    for (size_t i = s.find(sPart); i != std::string::npos; i = s.find(sPart, i + 1))
        ++n;
    return n;
}

std::vector<std::pair<std::wstring, uint32_t>> Display(const tcTextCountList& l)
{
    std::vector<std::pair<std::wstring, uint32_t>> a;
    // The list itself is kept in text order; the order that a reader sees comes from
    // tSortedTextCounts.
    for (const tsTextCount& r : tSortedTextCounts(l))
        a.emplace_back(r.sText, r.nCount);
    return a;
}

// Answers the scripted Update results in turn (then true); each Update
// waits out the update interval so that the next node may report again.
struct tcScriptedProgress : tcProgress
{
    std::vector<bool> abAnswers;
    std::vector<std::wstring> asMessages;
    std::vector<unsigned> auValues;
    // The constructor calls Init itself, so the first wait is over before the walk begins and an
    // update is due at its first node. Virtual calls in a constructor reach this class's own
    // override, which is the one wanted.
    explicit tcScriptedProgress(std::vector<bool> a) : abAnswers(std::move(a)) { Init(L"", L"", 0, 0); }
    void Init(const std::wstring& s1, const std::wstring& s2, unsigned u1, unsigned u2) override
    {
        tcProgress::Init(s1, s2, u1, u2);
        Wait();
    }
    static void Wait() { std::this_thread::sleep_for(std::chrono::milliseconds(95)); }
    bool Update(unsigned uValue, const std::wstring& sMessage) override
    {
        // The call is recorded before it is answered, so a refused update shows up in the lists
        // too.
        auValues.push_back(uValue);
        asMessages.push_back(sMessage);
        // The message was just added, so the answer for call n stands at n - 1. With {true, false}
        // the first call goes on and the second one cancels.
        const bool b = asMessages.size() <= abAnswers.size() ? abAnswers[asMessages.size() - 1] : true;
        Wait();
        return b;
    }
};

// Only reports that no update is due: the writer runs without a dialog.
struct tcSilentProgress : tcProgress
{
    // Leaves out the base Init on purpose, so the interval that makes an update due is not started
    // by this call.
    void Init(const std::wstring&, const std::wstring&, unsigned, unsigned) override {}
};

class StatsDetails : public ::testing::Test
{
protected:
    void SetUp() override { qtest::LoadEnglishCatalogueOnce(); }
};

TEST_F(StatsDetails, TextCountsShowMostFrequentFirstThenTextWithPrefixesFirst)
{
    tcTextCountList l;
    for (const wchar_t* s : {L"b", L"ab", L"a", L"b", L"abc", L"b", L"a", L"ab", L"a"})
        tAddTextCount(l, s);
    // The nine additions give b three times, a three times, ab twice and abc once. a and b tie on
    // the count, so their text decides the order in the display.
    EXPECT_EQ(l.Count(L"b"), 3u);
    // Stored order is text order.
    std::vector<std::wstring> asStored;
    for (const tsTextCount& r : l.Records())
        asStored.push_back(r.sText);
    EXPECT_EQ(asStored, (std::vector<std::wstring>{L"a", L"ab", L"abc", L"b"}));
    EXPECT_EQ(Display(l), (std::vector<std::pair<std::wstring, uint32_t>>{
                              {L"a", 3}, {L"b", 3}, {L"ab", 2}, {L"abc", 1}}));
    struct
    {
        tsTextCount a, b;
        bool bGreater;
    } aCases[] = {
        {{L"x", 2}, {L"a", 1}, true},  {{L"a", 1}, {L"x", 2}, false}, {{L"ab", 1}, {L"abc", 1}, true},
        {{L"abc", 1}, {L"ab", 1}, false}, {{L"a", 1}, {L"a", 1}, false}, {{L"", 1}, {L"a", 1}, true},
    };
    // Two equal records give false, as a strict ordering must. With equal counts the shorter
    // prefix stands first, so "ab" counts as greater than "abc", and the empty text comes before
    // "a".
    for (const auto& c : aCases)
        EXPECT_EQ(tTextCountGreater(c.a, c.b), c.bGreater) << U8(c.a.sText) << " " << U8(c.b.sText);
}

TEST_F(StatsDetails, ValuesOfTextListAndMultiListAttributes)
{
    tcStatsDoc t;
    tcEntry* a = t.Entry(t.pEnglish, L"a");
    a->SetAttributeS(t.pPOS, L"noun");
    a->AddAttributeListID(t.pTags, 1);
    a->AddAttributeListID(t.pTags, 2);
    tcEntry* b = t.Entry(t.pFrench, L"b");
    b->SetAttributeS(t.pPOS, L"noun");
    b->AddAttributeListID(t.pTags, 2);
    t.Entry(t.pFrench, L"c");
    tcAttribute* pLemma = t.pEntryType->FindAttributeByID(1);

    tcTextCountList pos, tags, lemma;
    // The arguments after the document are the current step, the number of steps and the nodes
    // expected per step. No progress object is given, so nothing can cancel the walk and the
    // result is true.
    EXPECT_TRUE(statsGAV(&t.d.doc, 0, 1, 3, t.pEntryType, t.pPOS, &pos, nullptr));
    EXPECT_TRUE(statsGAV(&t.d.doc, 0, 1, 3, t.pEntryType, t.pTags, &tags, nullptr));
    EXPECT_TRUE(statsGAV(&t.d.doc, 0, 1, 3, t.pEntryType, pLemma, &lemma, nullptr));
    // The third entry has no such attribute and counts under the empty text, so the counts add up
    // to the number of entries.
    EXPECT_EQ(Display(pos), (std::vector<std::pair<std::wstring, uint32_t>>{{L"noun", 2}, {L"", 1}}));
    // The selection of a multi-list attribute is one text with its items joined by a comma. The
    // first entry therefore counts as "noun,verb", and "verb" alone comes from the second entry.
    EXPECT_EQ(tags.Count(L"noun,verb"), 1u);
    EXPECT_EQ(tags.Count(L"verb"), 1u);
    EXPECT_EQ(tags.Count(L""), 1u);
    EXPECT_EQ(Display(lemma), (std::vector<std::pair<std::wstring, uint32_t>>{{L"a", 1}, {L"b", 1}, {L"c", 1}}));
}

TEST_F(StatsDetails, CharactersOfTextNodesAndOfAnAttributeJoinSurrogatePairs)
{
    tcStatsDoc t;
    tcEntry* a = t.Entry(t.pEnglish, L"a");
    a->SetAttributeS(t.pPOS, L"n\u00E9e");
    // A character outside the basic plane held as two UTF-16 units.
    t.Text(t.Child(a, 8), L"x\xD83D\xDE00y\xD83D\xDE00");
    t.Text(t.Child(a, 8), L"xx");
    tcTextCountList text, pos;
    // Without a type and an attribute, the characters are those of the text nodes, and the
    // attribute value set above does not appear.
    EXPECT_TRUE(statsGAC(&t.d.doc, 0, 1, 10, nullptr, nullptr, &text, nullptr));
    // x occurs once in the first text and twice in the second, which gives 3. The two halves of
    // each pair count as one character, expected here as one wchar_t, so the test relies on a
    // wchar_t of 32 bits.
    EXPECT_EQ(Display(text), (std::vector<std::pair<std::wstring, uint32_t>>{
                                 {L"x", 3}, {std::wstring(1, wchar_t(0x1F600)), 2}, {L"y", 1}}));
    EXPECT_TRUE(statsGAC(&t.d.doc, 0, 1, 10, t.pEntryType, t.pPOS, &pos, nullptr));
    // The three characters occur once each, so their order is that of their codes: e, n, then the
    // accented letter.
    EXPECT_EQ(Display(pos), (std::vector<std::pair<std::wstring, uint32_t>>{
                                {L"e", 1}, {L"n", 1}, {L"\u00E9", 1}}));
    // A lone high surrogate at the end stays one unit.
    tcStatsDoc t2;
    t2.Text(t2.Child(t2.Entry(t2.pEnglish, L"a"), 8), L"\xD83D");
    tcTextCountList lone;
    statsGAC(&t2.d.doc, 0, 1, 1, nullptr, nullptr, &lone, nullptr);
    // With no second half to join, the unit is kept as it stands and not dropped.
    EXPECT_EQ(lone.Count(std::wstring(1, wchar_t(0xD83D))), 1u);
}

TEST_F(StatsDetails, CancelAfterTheFirstUpdateLeavesAPartialListAndThePageUnchanged)
{
    tcStatsDoc t;
    for (int i = 0; i < 4; ++i)
        t.Entry(t.pEnglish, (L"w" + std::to_wstring(i)).c_str());
    tcAttribute* pLemma = t.pEntryType->FindAttributeByID(1);

    // The first update is accepted and the second refused, so the walk stops before it has seen
    // all four entries.
    tcScriptedProgress gav({true, false});
    tcTextCountList values;
    EXPECT_FALSE(statsGAV(&t.d.doc, 0, 1, 0, t.pEntryType, pLemma, &values, &gav));
    ASSERT_EQ(gav.asMessages.size(), 2u);
    // Single walk with nothing expected: the short form and 0 percent.
    EXPECT_EQ(gav.asMessages[0], L"Entry::LemmaSign [0 / 0]");
    EXPECT_EQ(gav.auValues[0], 0u);
    // Values counted before the cancel stay in the list, so a caller must look at the result and
    // not at the list to tell whether it is complete.
    EXPECT_LT(values.size(), 4u);

    tcScriptedProgress gac({true, false});
    tcTextCountList chars;
    // Step index 1 of 2 appears as 2/2 in the message, since the message counts steps from one.
    EXPECT_FALSE(statsGAC(&t.d.doc, 1, 2, 6, t.pEntryType, pLemma, &chars, &gac));
    ASSERT_EQ(gac.asMessages.size(), 2u);
    EXPECT_EQ(gac.asMessages[0], L"2/2 Entry::LemmaSign [1 / 6]");
    EXPECT_EQ(gac.auValues[0], 58u); // (1*6+1)/12
    EXPECT_LT(chars.Count(L"w"), 4u);

    // Huge per-step counts do not wrap the percentage.
    tcScriptedProgress big({false});
    tcTextCountList none;
    // 3 * 2000000000 + 1 is beyond 32 bits, so the sum needs a wider type. Divided by the
    // 8000000000 nodes expected over four steps it gives 75.
    EXPECT_FALSE(statsGAC(&t.d.doc, 3, 4, 2000000000u, nullptr, nullptr, &none, &big));
    ASSERT_EQ(big.auValues.size(), 1u);
    EXPECT_EQ(big.auValues[0], 75u);

    tcScriptedProgress scv({true, false});
    std::string sPage = "before";
    EXPECT_FALSE(statsSCV(false, &t.d.doc, t.pEntryType, sPage, 0, false, L"", 1, false, &scv));
    // The page text passed in is touched only by a walk that ran to its end.
    EXPECT_EQ(sPage, "before");
    EXPECT_EQ(scv.asMessages[0], L"[Entry] 1/4");

    tcScriptedProgress chr({false});
    int nStep = 0, nSteps = 1, nPerStep = 10;
    bool bCancelled = false;
    std::string sRows;
    StatsViewAppendCharacterTable(&t.d.doc, nStep, nSteps, nPerStep, nullptr, nullptr, bCancelled, &chr, L"text",
                                  sRows);
    // Here the cancel is reported through the reference argument. The heading row has been written
    // by then, so the caller has to check the flag before it uses the rows.
    EXPECT_TRUE(bCancelled);
    EXPECT_TRUE(Has(sRows, "<tr><td>&nbsp;</td><td><b>text</b></td><td>Unicode U+</td></tr>"));
}

// Entry X with the children Sense, TE, Sense under a section; the schema
// also allows Sense under TE, which no node uses.
struct tcDetailsDoc : tcStatsDoc
{
    // These initialisers use pDTD, which the base class has set up by the time the members of this
    // class are built.
    tcElement* pSense = pDTD->GetElementByID(5);
    tcElement* pTE = pDTD->GetElementByID(8);
    tcDetailsDoc()
    {
        pTE->AddChildElement(pSense, CHILD_ZEROORMORE, 0);
    }
};

std::vector<std::pair<unsigned, int>> ByID(const tcElementCountMap& m)
{
    std::vector<std::pair<unsigned, int>> a;
    for (const auto& r : m)
        a.emplace_back(r.first ? r.first->GetID() : 0u, r.second);
    return a;
}
std::vector<std::pair<std::pair<int, unsigned>, int>> ByKey(const std::map<tsNodeTypeKey, int>& m)
{
    std::vector<std::pair<std::pair<int, unsigned>, int>> a;
    for (const auto& r : m)
        a.push_back({{r.first.nKind, r.first.pElement ? r.first.pElement->GetID() : 0u}, r.second});
    return a;
}

TEST_F(StatsDetails, ElementDetailsCompleteParentsFromTheSchemaAndCountTextNeighbours)
{
    tcDetailsDoc t;
    // The first entry holds Sense, TE, Sense, and its first Sense holds text, TE, TE. The second
    // entry holds text and a Sense with TE, text.
    tcEntry* e1 = t.Entry(t.pEnglish, L"a");
    tcNode* s1 = t.Child(e1, 5);
    t.Child(e1, 8);
    t.Child(e1, 5);
    t.Text(s1, L"t");
    t.Child(s1, 8);
    t.Child(s1, 8);
    tcEntry* e2 = t.Entry(t.pFrench, L"b");
    t.Text(e2, L"lead");
    tcNode* s3 = t.Child(e2, 5);
    t.Child(s3, 8);
    t.Text(s3, L"u");

    tsElementDetails d;
    statsCED(&t.d.doc, t.pSense, e1, &d);
    // Both calls add to the same details, so the figures below are sums over the two entries.
    statsCED(&t.d.doc, t.pSense, e2, &d);
    // Entry twice from e1, once from e2; TE declared but unused.
    EXPECT_EQ(ByID(d.Parents), (std::vector<std::pair<unsigned, int>>{{4, 3}, {8, 0}}));
    // Text occurs once in s1 and once in s3, and TE twice in s1 and once in s3.
    EXPECT_EQ(ByID(d.Children), (std::vector<std::pair<unsigned, int>>{{0, 2}, {8, 3}}));
    ASSERT_EQ(d.ChildPatterns.size(), 2u);
    // The empty pattern first; {text, TE} counted for s1 and s3.
    EXPECT_TRUE(d.ChildPatterns.begin()->first.empty());
    EXPECT_EQ(d.ChildPatterns.begin()->second, 1);
    // A child pattern is a set: the text, TE, TE of s1 and the TE, text of s3 count as the same
    // one, regardless of order and repeats.
    EXPECT_EQ(d.ChildPatterns.rbegin()->first.size(), 2u);
    EXPECT_EQ(d.ChildPatterns.rbegin()->second, 2);
    // Siblings are counted once per parent: the TE in e1 gives 1 although two Senses stand beside
    // it. The other Sense is not listed.
    EXPECT_EQ(ByID(d.Siblings), (std::vector<std::pair<unsigned, int>>{{0, 1}, {8, 1}}));
    // Nothing stands before s1, a TE before the second Sense of e1, and text before s3.
    EXPECT_EQ(ByKey(d.Left), (std::vector<std::pair<std::pair<int, unsigned>, int>>{
                                 {{-1, 0}, 1}, {{0, 8}, 1}, {{13, 0}, 1}}));
    // Only s1 has a right neighbour. Unlike the left side, a missing right neighbour gets no
    // entry, so the other two Senses add nothing.
    EXPECT_EQ(ByKey(d.Right), (std::vector<std::pair<std::pair<int, unsigned>, int>>{{{0, 8}, 1}}));
    // Two places to the right of s1 stands the second Sense of e1.
    EXPECT_EQ(ByKey(d.Right2), (std::vector<std::pair<std::pair<int, unsigned>, int>>{{{0, 5}, 1}}));

    // Started at a node of the type: counted with its parent.
    tsElementDetails one;
    statsCED(&t.d.doc, t.pSense, s3, &one);
    EXPECT_EQ(ByID(one.Parents), (std::vector<std::pair<unsigned, int>>{{4, 1}, {8, 0}}));
    // The root type has no parent; the walk counts it under none.
    tsElementDetails root;
    statsCED(&t.d.doc, t.pDTD->GetElementByID(1), t.d.pRoot, &root);
    EXPECT_EQ(ByID(root.Parents), (std::vector<std::pair<unsigned, int>>{{0, 1}}));
}

TEST_F(StatsDetails, RelationTablesWriteRowsAndFilterLinks)
{
    tcDetailsDoc t;
    tcEntry* e1 = t.Entry(t.pEnglish, L"a");
    tcNode* s1 = t.Child(e1, 5);
    t.Child(e1, 8);
    t.Text(s1, L"t");
    tsElementDetails d;
    statsCED(&t.d.doc, t.pSense, t.d.pRoot, &d);
    std::string s;
    statsED2H(s, &t.d.doc, t.pSense, d, true);
    // The label for text comes from the message catalogue, so the expected strings are built from
    // the same lookup instead of a fixed word.
    const std::string sText = tToUTF8(tLocText("TEXTNODE"));
    for (const std::string& sPart : std::vector<std::string>{
             "<b>(X) -&gt; Sense</b> (Parents of: Sense)",
             "<tr><td><a href=\"vantor://SHOW_DETAILS_wqcmdsep_4/\" style=\"text-decoration:none\">Entry</a> -&gt; "
             "Sense</td><td>1</td><td><a href=\"vantor://FILTER_CHILD_wqcmdsep_4,5/\">Filter</a></td></tr>",
             // Declared but unused parent: no filter link.
             "<tr><td><a href=\"vantor://SHOW_DETAILS_wqcmdsep_8/\" style=\"text-decoration:none\">TE</a> -&gt; "
             "Sense</td><td>0</td><td></td></tr>",
             "Sense -&gt; <a href=\"vantor://SHOW_DETAILS_wqcmdsep_0/\" style=\"text-decoration:none\">" + sText +
                 "</a></td><td>1</td><td><a href=\"vantor://FILTER_CHILD_wqcmdsep_5,0,13/\">",
             "<td>" + sText + "</td><td>1</td><td><a href=\"vantor://FILTER_CHILD_PATTERN_wqcmdsep_5,0/\">Filter(=)</a>/"
                              "<a href=\"vantor://FILTER_CHILD_PATTERN_SUB_wqcmdsep_5,0/\">(\xE2\x89\xA4)</a>",
             "vantor://FILTER_SIBLING_PATTERN_wqcmdsep_5,8/",
             "<tr><td>-,Sense</td><td>1</td><td><a href=\"vantor://FILTER_SIBLING_PATTERN_ADJACENT_wqcmdsep_-1,0,0,5/\">",
             "vantor://FILTER_SIBLING_PATTERN_ADJACENT_wqcmdsep_0,5,0,8/",
             "(Occurring 2-to-the-Right-Siblings)</td></tr></table>",
         })
        EXPECT_TRUE(Has(s, sPart)) << sPart << "\n" << s;
    // Heading rows carry this style, and a table added or dropped changes the number.
    EXPECT_EQ(Count(s, "<tr style=\"font-size:1.2em\">"), 6u);
    std::string sNoLinks;
    statsED2H(sNoLinks, &t.d.doc, t.pSense, d, false);
    // Without filter links the rows keep their links to the details of the other types.
    EXPECT_FALSE(Has(sNoLinks, "FILTER_"));
    EXPECT_TRUE(Has(sNoLinks, "SHOW_DETAILS_wqcmdsep_4/"));
}

TEST_F(StatsDetails, PatternTablesWriteSequencesAndAttributeListsWithFilterLinks)
{
    tcDetailsDoc t;
    tcEntry* e1 = t.Entry(t.pEnglish, L"a");
    e1->SetAttributeS(t.pPOS, L"noun");
    // The children of e1 are text, Sense, Sense, text, and the second entry has none.
    t.Text(e1, L"x");
    t.Child(e1, 5);
    t.Child(e1, 5);
    t.Text(e1, L"y");
    t.Entry(t.pEnglish, L"b");
    std::map<std::vector<tcElement*>, int> withText, without;
    std::map<std::vector<tcAttribute*>, int> attrs;
    // A run of the same type is kept as one member, so e1 gives text, Sense, text, which the link
    // writes as 0,5,0. Without text nodes it comes down to the single member 5.
    GetChildPatternCounts(&t.d.doc, t.d.pRoot, t.pEntryType, withText, true);
    GetChildPatternCounts(&t.d.doc, t.d.pRoot, t.pEntryType, without, false);
    GetAttrPatternCounts(&t.d.doc, t.d.pRoot, t.pEntryType, attrs);
    const std::string sText = tToUTF8(tLocText("TEXTNODE"));
    std::string s;
    statsOCPC(s, &t.d.doc, t.pEntryType, withText, true);
    EXPECT_TRUE(Has(s, "(Including [" + sText + "])")) << s;
    EXPECT_TRUE(Has(s, "<a href=\"vantor://FILTER_CHILD_PATTERN_MULTI_wqcmdsep_4,0,5,0/\">Filter</a>")) << s;
    // An entry without children is a pattern of its own; its link holds just the parent ID.
    EXPECT_TRUE(Has(s, "<a href=\"vantor://FILTER_CHILD_PATTERN_MULTI_wqcmdsep_4/\">Filter</a></td><td style=\"font-size:1em\"></td>"))
        << s;
    std::string s2;
    statsOCPC(s2, &t.d.doc, t.pEntryType, without, false);
    EXPECT_FALSE(Has(s2, "Including"));
    EXPECT_TRUE(Has(s2, "FILTER_CHILD_PATTERN_MULTI_wqcmdsep_4,5/"));
    std::string s3;
    statsOAPC(s3, &t.d.doc, t.pEntryType, attrs);
    EXPECT_TRUE(Has(s3, "<b>Entry::*</b> (Occurring Attribute Patterns)")) << s3;
    // The first entry has attributes 1 and 20, and the second has 1 alone. Both combinations get
    // their own row and link.
    EXPECT_TRUE(Has(s3, "FILTER_ATTRIBUTE_PATTERN_wqcmdsep_4,1,20/")) << s3;
    EXPECT_TRUE(Has(s3, "FILTER_ATTRIBUTE_PATTERN_wqcmdsep_4,1/")) << s3;
}

TEST_F(StatsDetails, PatternMembersAreColouredOnlyWithSixHexDigits)
{
    tcDetailsDoc t;
    // Style look-ups read the current document.
    g_App.AppSetDoc(&t.d.doc);
    // Clears the global document pointer even if the test leaves early. Being declared after t, it
    // runs before t is destroyed, so g_App does not keep a pointer to a dead document.
    struct tsReset
    {
        ~tsReset() { g_App.AppSetDoc(nullptr); }
    } reset;
    auto* pStyles = new tcStyles(L"Default");
    tCreateDefaultStyles(&t.d.doc, pStyles);
    t.d.doc.AddStyleSet(pStyles);
    t.d.doc.SetCurrentStyleSet(0);
    // Changed after the set was added to the document, and the expected colour below shows that
    // the document uses this same object.
    pStyles->FindElementStyleByID(5)->SetColourF(L"FF0000");
    // Six characters that are no colour must not leave the attribute.
    pStyles->FindElementStyleByID(8)->SetColourF(L"\"><i>x");
    tcEntry* e = t.Entry(t.pEnglish, L"a");
    t.Child(e, 5);
    t.Child(e, 8);
    std::map<std::vector<tcElement*>, int> counts;
    GetChildPatternCounts(&t.d.doc, t.d.pRoot, t.pEntryType, counts, false);
    std::string s;
    statsOCPC(s, &t.d.doc, t.pEntryType, counts, false);
    // The bad value for TE does not end the colouring: a colour attribute is still written for it,
    // but with other contents.
    EXPECT_TRUE(Has(s, "<span style=\"color:#FF0000\">Sense</span>,<span style=\"color:#")) << s;
    EXPECT_FALSE(Has(s, "<i>")) << s;
    // Escaping the bad value would not be enough either; it must not appear in the attribute in
    // that form.
    EXPECT_FALSE(Has(s, "color:#\"&gt;")) << s;
    // Without a current style set the names stand alone.
    t.d.doc.SetCurrentStyleSet(3);
    std::string sPlain;
    statsOCPC(sPlain, &t.d.doc, t.pEntryType, counts, false);
    EXPECT_TRUE(Has(sPlain, "<td style=\"font-size:1em\">Sense,TE</td>")) << sPlain;
}

TEST_F(StatsDetails, SiblingPatternTables)
{
    tcDetailsDoc t;
    tcEntry* e = t.Entry(t.pEnglish, L"a");
    t.Child(e, 5);          // S
    t.Child(e, 5);          // S
    t.Text(e, L"a b");
    t.Child(e, 5);          // S, last
    // A node that is neither an element nor plain text, placed after the last Sense to test how
    // the tables treat one.
    tcNode* pCData = new tcCDATA;
    e->AddChildLast(pCData);
    std::string s;
    statsSSP(&t.d.doc, t.pSense, s);
    // Spaces in a shown value are written as no-break spaces, which are these two bytes in UTF-8.
    const std::string nb = "\xC2\xA0";
    // Table 1: next sibling; the CDATA after the last is skipped.
    EXPECT_TRUE(Has(s, "style=\"color:blue\"><tr><td>&nbsp;</td><td><b>&lt;Sense&gt;(X)</b></td></tr>"
                       "<tr><td>1</td><td>'a" + nb + "b'</td></tr><tr><td>1</td><td>&lt;Sense&gt;</td></tr></table>"))
        << s;
    // Table 3: between two of the type.
    EXPECT_TRUE(Has(s, "<b>&lt;Sense&gt;(X)&lt;Sense&gt;</b></td></tr><tr><td>1</td><td>'a" + nb + "b'</td></tr></table>"))
        << s;
    // Table 4 for the last one: the CDATA and nothing.
    EXPECT_TRUE(Has(s, "<td>''(_NULL_)</td>")) << s;
    // Table 5: the first has no left neighbour.
    EXPECT_TRUE(Has(s, "<td>(_NULL_)&lt;Sense&gt;&lt;Sense&gt;</td>")) << s;
    std::string sEmpty;
    statsSSP(&t.d.doc, t.pDTD->GetElementByID(30), sEmpty);
    // No node of this type exists, so each of the five tables consists of its heading row.
    EXPECT_EQ(Count(sEmpty, "<tr>"), 5u);
}

struct tsScope
{
    // The copy links of the child-value table contain the address of the interface registered
    // under this name. The object must outlive its registration, so the destructor removes the
    // name before the member goes.
    tcInterfaceLambda clipboard;
    tsScope() { tcInterfaceRegistry::RegisterNamedInterface("Clipboard", &clipboard); }
    ~tsScope() { tcInterfaceRegistry::UnregisterNamedInterface("Clipboard"); }
};

std::string Rows(const std::string& s)
{
    const size_t n = s.find("(X)</b></td></tr>");
    // 17 is the length of the text searched for, so the result starts at the first row of values.
    // If the heading is missing, the whole page comes back and the failing comparison shows it.
    return n == std::string::npos ? s : s.substr(n + 17);
}

std::string Row(int nCount, const std::string& sCell)
{
    // sCell must already be escaped for HTML, as it is inserted unchanged.
    return "<tr><td align=right style=\"padding:1px\">" + std::to_string(nCount) +
           "</td><td style=\"padding:1px;background-color:#FFFFFF\"><span style=\"background-color:#F6F6F6;"
           "border-right:1px dotted #A0A0A0\">" +
           sCell + "</span></td></tr>";
}

std::string DecodeHexLink(const std::string& sHref, bool& bToken)
{
    std::wstring s = wxString::FromUTF8(sHref).ToStdWstring();
    // Takes the token off the link and reports whether one was there; the prefix test below needs
    // the bare link.
    bToken = tStripLinkToken(s);
    const std::wstring sPrefix = L"vantor://COMMANDS_HEX/";
    if (s.compare(0, sPrefix.size(), sPrefix) != 0)
        return std::string();
    // Turns each pair of hex digits into one byte, so "41" gives "A". The closing slash is a
    // single character with nothing after it, so the condition i + 1 < size ends the loop before
    // it is read as a digit.
    std::string sOut;
    for (size_t i = sPrefix.size(); i + 1 < s.size(); i += 2)
        sOut += static_cast<char>(std::stoi(U8(s.substr(i, 2)), nullptr, 16));
    return sOut;
}

TEST_F(StatsDetails, ChildValueTableEdgeCases)
{
    tsScope scope;
    tcDetailsDoc t;
    const std::string nb = "\xC2\xA0";
    tcEntry* e1 = t.Entry(t.pEnglish, L"a");
    tcNode* te1 = t.Child(e1, 8);
    t.Text(te1, L"two words");
    tcEntry* e2 = t.Entry(t.pFrench, L"b");
    t.Text(e2, L"x, y");
    tcNode* te2 = t.Child(e2, 8);
    t.Text(te2, L"two words");
    tcNode* s2 = t.Child(e2, 5);
    t.Child(s2, 8);
    (void)s2;

    tcSilentProgress quiet;
    struct
    {
        const char* sName;
        // nSide picks what is shown for a node: 0 its own content, 1 what stands to its right, and
        // -1 what stands to its left. nSteps is how many siblings to go in that direction.
        int nSide, nSteps;
        bool bTags, bBetween;
        std::vector<std::string> asRows;
    } aCases[] = {
        {"content", 0, 1, false, false, {Row(2, "two" + nb + "words"), Row(1, "&nbsp;")}},
        {"right 2 of 1", 1, 2, true, false, {Row(2, "&nbsp;"), Row(1, "&lt;Sense&gt;&lt;TE" + nb + "a1=\"\"&gt;&lt;/TE&gt;&lt;/Sense&gt;")}},
        {"between", 0, 1, false, true, {Row(3, "(N/A)")}},
    };
    // Three TEs exist. Two hold "two words" and the one inside the Sense is empty. Two steps to
    // the right, only te2 has a neighbour, and that single Sense is shown with its tags. None of
    // the three shares a parent with another TE, so between gives three times (N/A).
    for (const auto& c : aCases)
    {
        std::string s;
        ASSERT_TRUE(statsSCV(false, &t.d.doc, t.pTE, s, c.nSide, c.bTags, L"", c.nSteps, c.bBetween, &quiet));
        EXPECT_TRUE(Has(s, "<b>&lt;TE&gt;-&gt;(X)</b>")) << c.sName;
        std::string sExpected;
        for (const std::string& r : c.asRows)
            sExpected += r;
        // Compares everything after the heading, so the order of the rows, highest count first,
        // and the closing of the table are checked as well.
        EXPECT_EQ(Rows(s), sExpected + "</table><p>&nbsp;</p>") << c.sName;
    }

    // Left of one step: the text before the TE gives the copy link.
    std::string s;
    ASSERT_TRUE(statsSCV(false, &t.d.doc, t.pTE, s, -1, false, L"", 1, false, &quiet));
    const std::string sValue = "[text:x," + nb + "y]";
    // The 9 added below is the length of this opening, and the link runs up to the next quote.
    const size_t nHref = s.find("<a href=\"");
    ASSERT_NE(nHref, std::string::npos) << s;
    const size_t nEnd = s.find('"', nHref + 9);
    bool bToken = false;
    const std::string sCall = DecodeHexLink(s.substr(nHref + 9, nEnd - nHref - 9), bToken);
    // The link carries a token, which DecodeHexLink had to remove to get at the command.
    EXPECT_TRUE(bToken);
    // The address differs from run to run and is therefore computed. The query is itself a quoted
    // argument, so the quotes around x, y are doubled. It uses the stored text with a plain space,
    // while the shown value has the no-break one.
    const std::string sExpected = "call," + U8(tPointerToStringDec(&scope.clipboard)) +
                                  ",Copy,\"root=t,TE\rt=textnode:\"\"x, y\"\"\"";
    EXPECT_EQ(sCall, sExpected);
    EXPECT_TRUE(Has(s, "\">" + sValue + "</a></span>")) << s;
    // Of the three TEs only te2 has something on its left, so one link is expected; the row for
    // the empty values gets none.
    EXPECT_EQ(Count(s, "<a href="), 1u);

    // Filtered with no section filter: every entry passes.
    std::string sf;
    ASSERT_TRUE(statsSCV(true, &t.d.doc, t.pTE, sf, 0, false, L"", 1, false, &quiet));
    // Both entries are counted as passing, out of two in the document.
    EXPECT_TRUE(Has(sf, "<div>USE FILTERS: 2/2 entries</div>")) << sf;
    // Neither document nor element: false, nothing written.
    std::string sNone = "x";
    // Nothing may be written in these cases either, so a caller's earlier text stays as it was.
    EXPECT_FALSE(statsSCV(false, nullptr, t.pTE, sNone, 0, false, L"", 1, false, &quiet));
    EXPECT_FALSE(statsSCV(false, &t.d.doc, nullptr, sNone, 0, false, L"", 1, false, &quiet));
    EXPECT_EQ(sNone, "x");
}

TEST_F(StatsDetails, ChildValuesBetweenAdjacentNodesAndThroughAQuery)
{
    tcDetailsDoc t;
    tcEntry* e = t.Entry(t.pEnglish, L"a");
    // Two Senses directly side by side, then text, then a third: one pair has nothing between it
    // and the other has the text.
    t.Child(e, 5);
    t.Child(e, 5);
    t.Text(e, L"mid");
    t.Child(e, 5);
    tcSilentProgress quiet;
    std::string s;
    ASSERT_TRUE(statsSCV(false, &t.d.doc, t.pSense, s, 0, false, L"", 1, true, &quiet));
    // A pair with nothing between it gets a row with its own wording, so it is not mistaken for an
    // empty value or for a node without a partner.
    EXPECT_TRUE(Has(s, "padding:1px\">1</td><td style=\"padding:1px;background-color:#FFFFFF\"><span style=\"background-color:#F6F6F6;"
                       "border-right:1px dotted #A0A0A0\">(nil between; directly-adjacent)"))
        << s;
    EXPECT_TRUE(Has(s, "\">[text:mid]</span>")) << s;
    EXPECT_TRUE(Has(s, ">2</td><td style=\"padding:1px;background-color:#FFFFFF\"><span style=\"background-color:#F6F6F6;"
                       "border-right:1px dotted #A0A0A0\">(N/A)"))
        << s;
    // Through a query on each sibling: the entry's second TE reads its
    // attribute; the left TE of the first one has none.
    tcEntry* f = t.Entry(t.pFrench, L"f");
    t.Child(f, 8)->SetAttributeS(t.pTE->FindAttributeByID(1), L"one");
    t.Child(f, 8)->SetAttributeS(t.pTE->FindAttributeByID(1), L"two");
    std::string sq;
    // The query is run on the left sibling, not on the TE itself. Seen from the second TE that is
    // the first one, so the row shows "one" with a count of 1.
    ASSERT_TRUE(statsSCV(false, &t.d.doc, t.pTE, sq, -1, false, L"@a1", 1, false, &quiet));
    EXPECT_TRUE(Has(sq, ">1</td><td style=\"padding:1px;background-color:#FFFFFF\"><span style=\"background-color:#F6F6F6;"
                        "border-right:1px dotted #A0A0A0\">one</span>"))
        << sq;
    // A query result is shown as plain text without the copy link that a sibling value gets.
    EXPECT_FALSE(Has(sq, "<a href=")) << sq;
}

TEST_F(StatsDetails, CharacterTableNamesCodePointsAndEscapes)
{
    // The character database is a global that is filled once per process, so it is loaded here
    // only if it is still empty. The names in the last column come from it.
    if (g_UnicodeDB.GetNumChars() == 0)
        g_UnicodeDB.LoadUnicodeDB(wxString::FromUTF8(QUARN_BIN_DIR "/CharacterDatabase").ToStdWstring());
    tcStatsDoc t;
    tcEntry* a = t.Entry(t.pEnglish, L"a");
    // The accented letter occurs three times, next to two characters that are special in HTML and
    // one from a private-use plane.
    a->SetAttributeS(t.pPOS, L"\u00E9&\u00E9<\u00E9\U000F0000");
    int nStep = 0, nSteps = 1, nPerStep = 5;
    bool bCancelled = false;
    std::string s;
    // No progress object is passed, so the walk runs to its end and the cancel flag stays false.
    StatsViewAppendCharacterTable(&t.d.doc, nStep, nSteps, nPerStep, t.pEntryType, t.pPOS, bCancelled, nullptr,
                                  L"Entry::pos", s);
    EXPECT_FALSE(bCancelled);
    // A row holds the count, the character, its hexadecimal code and its name.
    EXPECT_TRUE(Has(s, "<tr><td>3</td><td>\xC3\xA9</td><td align=\"right\">xE9</td><td>LATIN SMALL LETTER E WITH "
                       "ACUTE</td></tr>"))
        << s;
    // The character cell is escaped, while the code column shows the real character: 26 for the
    // ampersand and 3C for the less-than sign.
    EXPECT_TRUE(Has(s, "<td>&amp;</td><td align=\"right\">x26</td>")) << s;
    EXPECT_TRUE(Has(s, "<td>&lt;</td><td align=\"right\">x3C</td>")) << s;
    // A private-use character has no name.
    EXPECT_TRUE(Has(s, "<td align=\"right\">xF0000</td><td></td></tr>")) << s;
    std::string sEmpty;
    StatsViewAppendCharacterTable(&t.d.doc, nStep, nSteps, nPerStep, t.pEntryType, t.pTags, bCancelled, nullptr,
                                  L"Entry::tags", sEmpty);
    // The entry has no tags and so no characters; what remains is the heading row.
    EXPECT_EQ(Count(sEmpty, "<tr>"), 1u);
}
} // namespace qdettest
