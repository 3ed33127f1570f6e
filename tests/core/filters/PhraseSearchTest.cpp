// Phrase, proximity and field searches: their words and expressions, the
// entry lists that decide, the fields that restrict the marks, and who owns
// the filters they make.
#include "MarkTestSupport.h"
#include "vkExportFixture.h"
#include "vkTestSchema.h"

#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkTextGenerator.h"
#include "filters/vkFilterLogical.h"
#include "export/vkFilterSearchPhrase.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkGUID.h"
#include "io/vkExportOptions.h"
#include "model/vkAttribute.h"
#include "model/vkNode.h"
#include "model/vkOrder.h"
#include "model/vkStyle.h"
#include "model/vkTextNode.h"

#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

using qfilter::ScanText;
using qtest::tcExportFixture;

namespace
{
// What a space in a phrase turns into: a run of one or more punctuation marks or horizontal
// blanks. So "round fruit" also finds "round, fruit", while a line break between the words stops
// the match, as \h does not cover it.
const std::wstring kBlank = L"([[:punct:]\\h]+)";

// Members are initialised in the order they are declared, so f has to stay first: the search parts
// are added to it, and the entry lookups then read it.
struct tcPhraseDoc
{
    tcExportFixture f;
    qtest::tsSearchFixtureParts parts = qtest::tAddSearchFixtureParts(f);
    tcEntry* pApple = f.Find(f.pSection1, L"apple");
    tcEntry* pBank1 = f.Find(f.pSection1, L"bank", 1);
    tcEntry* pSalaam = f.Find(f.pSection2, L"salaam");

    // Looks at direct children only, so a sense below a subentry is not found. Null when the entry
    // has no sense of its own.
    tcNode* FirstSense(tcEntry* e) const
    {
        for (tcNode* p : e->GetChildren())
            if (p && p->GetElement() == f.pSenseElement)
                return p;
        return nullptr;
    }
};

// The filters' entry lists hold plain int values, hence the cast.
int ID(const tcNode* p)
{
    return static_cast<int>(p->GetID());
}

// The word filters under the filter's conjunction, as their search texts.
std::vector<std::wstring> SearchWords(const tcFilter& filter)
{
    std::vector<std::wstring> a;
    // Anything but one child filter gives an empty list, which keeps the index below in range for
    // a phrase without words.
    if (filter.m_apFilters.size() != 1)
        return a;
    const tcFilter* pAnd = filter.m_apFilters[0];
    EXPECT_TRUE(tCmpGUID(pAnd->GetFilterTypeGUID(), g_GUID_tcFilterAnd));
    // The cast is unchecked: the conjunction may hold only filters derived from
    // tcFilterSearchBase. The type check above covers the conjunction and not its children.
    for (tcFilter* p : pAnd->m_apFilters)
        a.push_back(static_cast<tcFilterSearchBase*>(p)->m_sSearchText);
    return a;
}

// Runs an expression by itself, as (start, length) pairs, so a pattern can be tested apart from
// the filter that built it. ScanText takes the filter instead.
std::vector<std::pair<int, int>> Matches(const std::wstring& sText, const std::wstring& sPattern)
{
    std::vector<std::pair<int, int>> a;
    for (const tcMatch& m : tRegSearch(sText, sPattern, true))
        a.emplace_back(m.GetPos(), m.GetLen());
    return a;
}

// The entry as the phrase marking renders it.
std::wstring Render(tcEntry* pEntry, tcLanguage* pSection)
{
    // The exporter comes from an allocation function and has to go back through its matching one,
    // so the pointer carries that as its deleter.
    std::unique_ptr<tcExportFormatted, void (*)(tcExportFormatted*)> pExporter(tAllocExporter(), tDelExporter);
    tcTextGenerator generator;
    SExportOptions options;
    // Tests compare offsets in this text with the start positions of phrase marks. An option that
    // adds or removes text here would shift the expected offsets away from the ones the filter
    // reports.
    options.bNotes = false;
    wxMemoryOutputStream stream;
    pExporter->Init(&stream, &options, &generator);
    pExporter->SetLanguage(pSection);
    pExporter->WriteArticle(pEntry);
    // The stream buffer has no terminator of its own, and the conversion gets only a pointer, so
    // two zero bytes mark where the text ends. They must be written after the article and before
    // the buffer is read.
    stream.Write("\0\0", 2);
    const std::wstring s =
        vkMBToWC(29, static_cast<const char*>(stream.GetOutputStreamBuffer()->GetBufferStart())).ToStdWstring();
    pExporter->Done();
    return s;
}
}

TEST(PhraseSearch, PhraseMakesOneWordFilterPerWordAndItsExpression)
{
    struct tsCase
    {
        const wchar_t* sPhrase;
        bool bWildcards;
        std::vector<std::wstring> aWords;
        std::wstring sPattern;
    };
    // A space becomes kBlank even at either end, while a tab stays literal. With wildcards "*"
    // stands for one or more characters other than white space, and "." for one that is neither
    // white space nor punctuation. A "*" anywhere in the phrase takes that meaning from the dot:
    // "a.c d" converts it, "a.c d*" escapes it. Without wildcards the expression characters are
    // escaped, but the word filters still get the words as typed.
    const tsCase aCases[] = {
        {L" red car", false, {L"red", L"car"}, kBlank + L"red" + kBlank + L"car"},
        {L"red\tcar ", false, {L"red", L"car"}, L"red\tcar" + kBlank},
        {L"f(x a.b", false, {L"f(x", L"a.b"}, L"f\\(x" + kBlank + L"a\\.b"},
        {L"re* car", true, {L"re*", L"car"}, L"re([^[:space:]]+)" + kBlank + L"car"},
        {L"a.c d", true, {L"a.c", L"d"}, L"a[^[:space:][:punct:]]c" + kBlank + L"d"},
        {L"a.c d*", true, {L"a.c", L"d*"}, L"a\\.c" + kBlank + L"d([^[:space:]]+)"},
        {L"(x) [y]+ {z}? a|b ^$", false, {L"(x)", L"[y]+", L"{z}?", L"a|b", L"^$"},
         L"\\(x\\)" + kBlank + L"\\[y\\]\\+" + kBlank + L"\\{z\\}\\?" + kBlank + L"a\\|b" + kBlank + L"\\^\\$"},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "phrase " << testing::PrintToString(std::wstring(c.sPhrase)));
        tcFilterSearchPhrase phrase(c.sPhrase, true, c.bWildcards);
        EXPECT_EQ(SearchWords(phrase), c.aWords);
        EXPECT_EQ(phrase.m_sPattern, c.sPattern);
        EXPECT_EQ(phrase.m_sSearchText, c.sPhrase);
        EXPECT_EQ(phrase.GetFilterString(), std::wstring(L"Search phrase: ") + c.sPhrase);
        EXPECT_TRUE(phrase.m_SearchContext.m_bUseRegEx) << "every expression compiles";
        // An ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(phrase.m_SearchContext.m_pRegEx, nullptr);
        EXPECT_TRUE(phrase.m_SearchContext.m_pRegEx->IsValid());
        EXPECT_TRUE(phrase.m_SearchContext.m_bWholeWord);
        EXPECT_EQ(phrase.m_bWildcards, c.bWildcards);
        // The words hang below the conjunction, not directly below the phrase, hence the two
        // levels. They are checked for whole words and case in the wildcard rows too.
        for (tcFilter* p : phrase.m_apFilters[0]->m_apFilters)
        {
            auto* w = static_cast<tcFilterSearch*>(p);
            EXPECT_TRUE(tCmpGUID(w->GetFilterTypeGUID(), g_GUID_tcFilterSearch));
            EXPECT_TRUE(w->m_SearchContext.m_bWholeWord);
            EXPECT_TRUE(w->m_SearchContext.m_bCaseSensitive);
        }
    }
    EXPECT_TRUE(tCmpGUID(tcFilterSearchPhrase(L"a", false, false).GetFilterTypeGUID(), g_GUID_tcFilterSearchPhrase));
}

TEST(PhraseSearch, PhraseWithBracketAndDotMarksOnlyItself)
{
    tcFilterSearchPhrase phrase(L"f(x a.b", true, false);
    // The near misses show the escaping: an unescaped dot would let "a.b" match the "aXb" at the
    // end. The hit at 8 is 7 long; the one at 17 is 8 long because its two blanks both fall into
    // one kBlank run.
    const std::wstring sText = L"fx axb, f(x a.b; f(x  a.b and f(x aXb";
    EXPECT_EQ(Matches(sText, phrase.m_sPattern), (std::vector<std::pair<int, int>>{{8, 7}, {17, 8}}));
    EXPECT_EQ(ScanText(phrase, sText), (std::vector<std::pair<int, int>>{{8, 7}, {17, 8}}));
}

TEST(PhraseSearch, EmptyPhraseMakesNothingAndNeverPasses)
{
    tcPhraseDoc s;
    // Blanks and tabs alone count as no words, so there is no conjunction and m_apFilters[0] must
    // not be used. The entry is put in the phrase's own list to show that even this does not make
    // it pass.
    for (const wchar_t* sPhrase : {L"", L"  \t "})
    {
        tcFilterSearchPhrase phrase(sPhrase, false, false);
        EXPECT_TRUE(phrase.m_apFilters.empty());
        phrase.m_anEntries = {ID(s.pApple)};
        std::vector<tsHighlight> v;
        EXPECT_FALSE(phrase.Pass(s.pApple, nullptr));
        EXPECT_FALSE(phrase.Pass(s.pApple, &v));
    }
}

TEST(PhraseSearch, PhrasePassesFromItsEntryListAndRestoresTheLists)
{
    tcPhraseDoc s;
    tcFilterSearchPhrase phrase(L"no such words", false, false);
    phrase.m_anEntries = {ID(s.pApple), ID(s.pBank1)};
    // The two lists differ on purpose. The apple entry is missing from the conjunction's list and
    // still passes, so a phrase goes by its own list alone; a proximity filter needs both.
    phrase.m_apFilters[0]->m_anEntries = {ID(s.pBank1)};
    EXPECT_TRUE(phrase.Pass(s.pApple, nullptr));
    EXPECT_FALSE(phrase.Pass(s.f.Find(s.f.pSection1, L"cherry"), nullptr));
    // With a vector it passes even when the rendered text holds no match.
    std::vector<tsHighlight> v;
    EXPECT_TRUE(phrase.Pass(s.pApple, &v));
    EXPECT_TRUE(v.empty());
    // Passing with a vector must leave both lists as they were, because the next Pass decides from
    // them again.
    EXPECT_EQ(phrase.m_anEntries, (std::vector<int>{ID(s.pApple), ID(s.pBank1)}));
    EXPECT_EQ(phrase.m_apFilters[0]->m_anEntries, (std::vector<int>{ID(s.pBank1)}));
    std::set<int> all = {1, 2, 3};
    phrase.CalcAllPasses(all);
    EXPECT_EQ(phrase.m_anEntries.size(), 2u) << "the caller's lists are left alone";
}

TEST(PhraseSearch, PhraseIsMarkedInTheRenderedEntry)
{
    tcPhraseDoc s;
    const std::wstring sRendered = Render(s.pApple, s.f.pSection1);
    // The expected start is looked up in the rendered entry and not written as a number, so a
    // change to the fixture's other texts does not break the test.
    const size_t uAt = sRendered.find(L"round fruit");
    ASSERT_NE(uAt, std::wstring::npos) << testing::PrintToString(sRendered);
    tcFilterSearchPhrase phrase(L"round fruit", false, false);
    phrase.m_anEntries = {ID(s.pApple)};
    std::vector<tsHighlight> v;
    ASSERT_TRUE(phrase.Pass(s.pApple, &v));
    ASSERT_EQ(v.size(), 1u);
    // A phrase mark belongs to the entry as a whole: its node is the entry, its attribute is null,
    // and its start counts characters of the rendered text. The length of 11 is "round fruit", 5 +
    // 1 + 5.
    EXPECT_EQ(v[0].pNode, s.pApple);
    EXPECT_EQ(v[0].pAttribute, nullptr);
    EXPECT_EQ(v[0].nStart, static_cast<int>(uAt));
    EXPECT_EQ(v[0].nLength, 11);
    EXPECT_EQ(std::wstring(v[0].Style.GetColourB()), L"73D69B");
}

TEST(PhraseSearch, EntryOfTheSecondSectionGetsPhraseMarks)
{
    tcPhraseDoc s;
    ASSERT_NE(s.pSalaam, nullptr);
    // The expected offset comes from rendering under the second section. Pass gets just the entry,
    // so this fails if the filter renders it in a way that moves or drops the headword.
    const std::wstring sRendered = Render(s.pSalaam, s.f.pSection2);
    const size_t uAt = sRendered.find(L"salaam");
    ASSERT_NE(uAt, std::wstring::npos) << testing::PrintToString(sRendered);
    tcFilterSearchPhrase phrase(L"salaam", false, false);
    phrase.m_anEntries = {ID(s.pSalaam)};
    std::vector<tsHighlight> v;
    ASSERT_TRUE(phrase.Pass(s.pSalaam, &v));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].pNode, s.pSalaam);
    EXPECT_EQ(v[0].nStart, static_cast<int>(uAt));
    EXPECT_EQ(v[0].nLength, 6);
}

TEST(PhraseSearch, ProximityExpressionsForBothOrders)
{
    auto red = std::make_unique<tcFilterSearch>(L"red", true, false, false);
    auto car = std::make_unique<tcFilterSearch>(L"car", true, false, false);
    // The distance of 2 becomes {0,2}: up to two further words, with a blank run before each. The
    // kBlank that follows in branch() separates the last of them from the second search word.
    const std::wstring sGap = L"((([[:punct:]\\h]+)(\\w+)\\b){0,2})";
    auto branch = [&](const wchar_t* a, const wchar_t* b) {
        return std::wstring(L"(\\b)") + a + sGap + kBlank + b + L"(\\b)";
    };
    {
        // The filter gets borrowed pointers; the unique_ptrs above keep the words alive through
        // both blocks, so the second filter can use them again.
        std::vector<tcFilter*> aWords = {red.get(), car.get()};
        tcFilterSearchProximity ordered(&aWords, 2, true, true, false, false);
        EXPECT_EQ(ordered.m_sPattern, branch(L"red", L"car"));
        EXPECT_EQ(ordered.GetFilterString(), L"Search proximity ordered: \"red car\"");
        ASSERT_NE(ordered.m_SearchContext.m_pRegEx, nullptr);
        EXPECT_TRUE(ordered.m_SearchContext.m_pRegEx->IsValid());
        EXPECT_EQ(SearchWords(ordered), (std::vector<std::wstring>{L"red", L"car"}));
        EXPECT_TRUE(tCmpGUID(ordered.GetFilterTypeGUID(), g_GUID_tcFilterSearchProximity));
        // The setters change the stored values and the description, not the expression built by
        // the constructor. To search with another distance or order, a new filter has to be made.
        ordered.SetProximity(7);
        EXPECT_EQ(ordered.GetProximity(), 7);
        EXPECT_EQ(ordered.m_sPattern, branch(L"red", L"car")) << "the expression is not rebuilt";
        ordered.SetOrdered(false);
        EXPECT_FALSE(ordered.IsOrdered());
        EXPECT_EQ(ordered.GetFilterString(), L"Search proximity unordered: \"red car\"");
    }
    {
        std::vector<tcFilter*> aWords = {red.get(), car.get()};
        tcFilterSearchProximity unordered(&aWords, 2, false, true, false, false);
        // The orders are listed starting from the lower pointer, not from the first word passed
        // in. That depends on where the two words were allocated, so the test works out which
        // branch comes first.
        const bool bRedFirst = red.get() < car.get();
        const std::wstring a = bRedFirst ? branch(L"red", L"car") : branch(L"car", L"red");
        const std::wstring b = bRedFirst ? branch(L"car", L"red") : branch(L"red", L"car");
        EXPECT_EQ(unordered.m_sPattern, L"(" + a + L")|(" + b + L")");
        ASSERT_NE(unordered.m_SearchContext.m_pRegEx, nullptr);
        // "car, big red" matches through the reversed branch with one word between, from 0 to the
        // end at 12. Three words between are one too many, two are just allowed: "red one two car"
        // is 15 long.
        EXPECT_EQ(Matches(L"car, big red", unordered.m_sPattern), (std::vector<std::pair<int, int>>{{0, 12}}));
        EXPECT_EQ(Matches(L"red one two three car", unordered.m_sPattern).size(), 0u);
        EXPECT_EQ(Matches(L"red one two car", unordered.m_sPattern), (std::vector<std::pair<int, int>>{{0, 15}}));
    }
}

TEST(PhraseSearch, ProximityEscapesPlainWordsAndKeepsConvertedOnes)
{
    // The two words need opposite treatment. The plain one holds "f(x" as typed and must be
    // escaped, while the wildcard one already holds a converted expression, which a second
    // escaping would turn into literal text.
    auto bracket = std::make_unique<tcFilterSearch>(L"f(x", true, false, false);
    auto star = std::make_unique<tcFilterSearch>(L"ca*", true, false, true);
    std::vector<tcFilter*> aWords = {bracket.get(), star.get()};
    tcFilterSearchProximity proximity(&aWords, 0, true, true, false, false);
    EXPECT_EQ(proximity.m_sPattern,
              L"(\\b)f\\(x((([[:punct:]\\h]+)(\\w+)\\b){0,0})" + kBlank + L"ca([^[:space:]]+)(\\b)");
    ASSERT_NE(proximity.m_SearchContext.m_pRegEx, nullptr);
    // At distance 0 the words must be neighbours. "f(x cart" starts at 9 and is 8 long, the
    // converted star taking "rt"; "fax cat" is no match, as the bracket is literal.
    EXPECT_EQ(ScanText(proximity, L"fax cat, f(x cart"), (std::vector<std::pair<int, int>>{{9, 8}}));
    EXPECT_EQ(proximity.m_sSearchText, L"\"f(x ca([^[:space:]]+)\"");
}

TEST(PhraseSearch, UnorderedProximityOfManyWordsBuildsNoExpression)
{
    // aOwned owns the words and aWords only borrows them. Both outlive the filters made in the
    // loop, so a filter that deleted its words would leave dangling pointers for the next round
    // and the check at the end.
    std::vector<std::unique_ptr<tcFilterSearch>> aOwned;
    std::vector<tcFilter*> aWords;
    for (const wchar_t* w : {L"one", L"two", L"three", L"four", L"five", L"six", L"seven", L"eight"})
    {
        aOwned.push_back(std::make_unique<tcFilterSearch>(w, true, false, false));
        aWords.push_back(aOwned.back().get());
    }
    tcPhraseDoc s;
    // The number of orders grows as a factorial: 5 words give 120, 6 give 720 and 8 give 40320.
    // Five is the largest count here that still gets an expression, and 6 is the first without
    // one.
    for (size_t n : {5u, 6u, 8u})
    {
        SCOPED_TRACE(n);
        std::vector<tcFilter*> aSome(aWords.begin(), aWords.begin() + static_cast<long>(n));
        // The clock starts before the constructor, since building the expression is part of the
        // time that grows with the number of words.
        const auto t0 = std::chrono::steady_clock::now();
        tcFilterSearchProximity proximity(&aSome, 1, false, true, false, false);
        // Both lists name the entry, so Pass succeeds for each word count. Above five words it
        // still passes but adds no marks.
        proximity.m_anEntries = {ID(s.pApple)};
        proximity.m_apFilters[0]->m_anEntries = {ID(s.pApple)};
        std::vector<tsHighlight> v;
        EXPECT_TRUE(proximity.Pass(s.pApple, &v));
        const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_LT(dSeconds, 30.0) << "the filter hangs";
        EXPECT_EQ(SearchWords(proximity).size(), n);
        if (n <= 5)
        {
            // 120 alternatives have 119 bars between them. The count works because neither the
            // words nor the gap expression contain a bar.
            EXPECT_EQ(std::count(proximity.m_sPattern.begin(), proximity.m_sPattern.end(), L'|'), 119);
            ASSERT_NE(proximity.m_SearchContext.m_pRegEx, nullptr);
            EXPECT_TRUE(proximity.m_SearchContext.m_pRegEx->IsValid());
            EXPECT_EQ(Matches(L"five, four one three two", proximity.m_sPattern).size(), 1u);
        }
        else
        {
            EXPECT_EQ(proximity.m_sPattern, L"");
            EXPECT_FALSE(proximity.m_SearchContext.m_bUseRegEx);
            EXPECT_EQ(proximity.m_SearchContext.m_pRegEx, nullptr);
            EXPECT_TRUE(v.empty());
        }
    }
    // The words are still the caller's: the filters above are gone, these live.
    for (const auto& p : aOwned)
        EXPECT_EQ(p->m_sSearchText.empty(), false);
}

TEST(PhraseSearch, ProximityPassesThroughBothEntryListsAndMarksTheWords)
{
    tcPhraseDoc s;
    auto round = std::make_unique<tcFilterSearch>(L"round", true, false, false);
    auto fruit = std::make_unique<tcFilterSearch>(L"fruit", true, false, false);
    std::vector<tcFilter*> aWords = {round.get(), fruit.get()};
    tcFilterSearchProximity proximity(&aWords, 0, true, true, false, false);
    EXPECT_FALSE(proximity.Pass(s.pApple, nullptr)) << "empty lists";
    // Entries are added one list at a time: first apple is in the filter's own list alone, then
    // bank is in the conjunction's list alone. Both fail, and only apple, by then in both lists,
    // passes.
    proximity.m_anEntries = {ID(s.pApple)};
    EXPECT_FALSE(proximity.Pass(s.pApple, nullptr)) << "not in the conjunction's list";
    proximity.m_apFilters[0]->m_anEntries = {ID(s.pApple), ID(s.pBank1)};
    EXPECT_FALSE(proximity.Pass(s.pBank1, nullptr)) << "not in its own list";
    std::vector<tsHighlight> v;
    ASSERT_TRUE(proximity.Pass(s.pApple, &v));
    ASSERT_EQ(v.size(), 1u);
    // Unlike a phrase mark, this one names the text node below the sense, and its start counts
    // from the beginning of that node's text, not of the rendered entry.
    EXPECT_EQ(v[0].pNode, s.FirstSense(s.pApple)->GetChildren().front());
    EXPECT_EQ(v[0].nStart, 2);
    EXPECT_EQ(v[0].nLength, 11);
    // Running the setup a second time must neither lose the words nor add them twice.
    proximity.Init();
    EXPECT_EQ(SearchWords(proximity), (std::vector<std::wstring>{L"round", L"fruit"})) << "Init again keeps the words";
}

TEST(PhraseSearch, FieldSelectsTheNodesAndValuesScanned)
{
    tcPhraseDoc s;
    // Definitions on a sense, on a subentry, and a sense's own text.
    tcAttribute* pSubDefinition = qtest::AddAttr(s.f.pSubentryElement, 44, ATTR_CDATA, L"Definition");
    s.f.pStyles->GetOrder()->AddElementOrderAttribute(s.f.pSubentryElement, pSubDefinition, true);
    // "fruit" is placed in an entry attribute, a sense attribute, a subentry attribute, the
    // subentry's headword and two sense texts, so each row below shows by what is missing which
    // places its field leaves out.
    tcNode* pSense = s.FirstSense(s.pApple);
    pSense->SetAttributeS(s.parts.pDefinition, L"sweet fruit");
    tcNode* pSub = s.f.AddSubentry(s.pApple, L"apple fruit");
    pSub->SetAttributeS(pSubDefinition, L"fruit tree");
    tcNode* pSubSense = s.f.AddSense(pSub, L"fruit wood");
    s.pApple->SetAttributeS(s.parts.pNote, L"fruit");
    tcNode* pSenseText = pSense->GetChildren().front();
    tcNode* pSubSenseText = pSubSense->GetChildren().front();

    struct tsCase
    {
        const wchar_t* sField;
        std::vector<std::pair<tcNode*, tcAttribute*>> aMarked;
    };
    // A bare element name takes in its attributes and the text below it: "Sense" also reaches the
    // sense inside the subentry, and "Subentry" includes that sense's text. With "::" the one
    // attribute is left. In the "Subentry" row the definition "fruit tree" matches at 0 and the
    // headword "apple fruit" at 6, hence their order.
    const tsCase aCases[] = {
        {L"Sense::Definition", {{pSense, s.parts.pDefinition}}},
        {L"Sense", {{pSense, s.parts.pDefinition}, {pSenseText, nullptr}, {pSubSenseText, nullptr}}},
        // One node's marks come in the order of their start positions.
        {L"Subentry", {{pSub, pSubDefinition}, {pSub, s.f.pSubHeadword}, {pSubSenseText, nullptr}}},
        {L"Subentry::Definition", {{pSub, pSubDefinition}}},
        {L"Entry::Note", {{s.pApple, s.parts.pNote}}},
        {L"Nothing", {}},
    };
    for (const tsCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "field " << testing::PrintToString(std::wstring(c.sField)));
        tcFilterSearchAttribute field(L"fruit", c.sField, true, false, false);
        EXPECT_FALSE(field.Pass(s.pApple, nullptr)) << "it never searches";
        // The list alone makes the entry pass. The field limits just the marks, so even "Nothing"
        // passes, with an empty vector.
        field.m_anEntries = {ID(s.pApple)};
        std::vector<tsHighlight> v;
        ASSERT_TRUE(field.Pass(s.pApple, &v));
        std::vector<std::pair<tcNode*, tcAttribute*>> aMarked;
        for (const tsHighlight& h : v)
            aMarked.emplace_back(h.pNode, h.pAttribute);
        // The vectors are compared in order, so this also fixes the order of the scan: the sense's
        // attribute, then its text, then the sense in the subentry.
        EXPECT_EQ(aMarked, c.aMarked);
    }
}

TEST(PhraseSearch, FieldFilterTextsAndWildcards)
{
    tcFilterSearchAttribute plain(L"Café", L"Sense", false, false, false);
    EXPECT_EQ(plain.m_sPattern, L"Café") << "diacritics stay";
    EXPECT_EQ(plain.GetFilterString(), L"Search attribute: Café");
    EXPECT_TRUE(tCmpGUID(plain.GetFilterTypeGUID(), g_GUID_tcFilterSearchAttribute));
    // Without wildcards there is no expression; the pattern is the text itself.
    EXPECT_EQ(plain.m_SearchContext.m_pRegEx, nullptr);

    tcFilterSearchAttribute star(L"f(u*", L"Sense", false, false, true);
    // Here the star becomes a shortest run, "+?", where a phrase or proximity filter takes the
    // longest. In "fu f(uit" the match starts at 3 and stops after one character, "f(ui", so its
    // length is 4. The description shows the converted pattern, not the text as typed.
    EXPECT_EQ(star.m_sPattern, L"f\\(u([^[:space:]]+?)");
    EXPECT_TRUE(star.m_bWildcards);
    EXPECT_EQ(star.GetFilterString(), L"Search attribute: f\\(u([^[:space:]]+?)");
    ASSERT_NE(star.m_SearchContext.m_pRegEx, nullptr);
    EXPECT_EQ(ScanText(star, L"fu f(uit"), (std::vector<std::pair<int, int>>{{3, 4}})) << "the shortest run";

    tcFilterSearchAttribute dot(L"a.c", L"Sense", false, false, true);
    EXPECT_EQ(dot.m_sPattern, L"a[^[:space:][:punct:]]c");

    tcFilterSearchAttribute shortField(L"x", L":", false, false, false);
    tcText text;
    EXPECT_TRUE(shortField.GenerateIncludeAttr(&text, nullptr)) << "a field shorter than two characters has no \"::\"";
}

TEST(PhraseSearch, AttributePhraseSearchesTheTreeWithoutVector)
{
    tcPhraseDoc s;
    tcFilterSearchAttributePhrase phrase(L"round fruit", L"Entry::Note", true, false, false);
    EXPECT_EQ(SearchWords(phrase), (std::vector<std::wstring>{L"round", L"fruit"}));
    // The field is passed down, so each word filter is restricted in the same way as the phrase
    // itself.
    for (tcFilter* p : phrase.m_apFilters[0]->m_apFilters)
    {
        auto* w = static_cast<tcFilterSearchAttribute*>(p);
        EXPECT_TRUE(tCmpGUID(w->GetFilterTypeGUID(), g_GUID_tcFilterSearchAttribute));
        EXPECT_EQ(w->m_sField, L"Entry::Note");
    }
    EXPECT_EQ(phrase.m_sPattern, L"round" + kBlank + L"fruit");
    EXPECT_EQ(phrase.GetFilterString(), L"Search attribute phrase: round fruit");
    ASSERT_NE(phrase.m_SearchContext.m_pRegEx, nullptr);
    EXPECT_FALSE(phrase.m_bWildcards);

    EXPECT_FALSE(phrase.Pass(s.pApple, nullptr)) << "not in the conjunction's list";
    // Both entries are let through here, so the different results below come from searching their
    // trees: apple has "round fruit" in a sense, bank does not have it.
    phrase.m_apFilters[0]->m_anEntries = {ID(s.pApple), ID(s.pBank1)};
    // Without a vector the whole tree is searched, whatever the field and
    // the filter's own list say.
    EXPECT_TRUE(phrase.Pass(s.pApple, nullptr));
    EXPECT_FALSE(phrase.Pass(s.pBank1, nullptr));
    // Excluding turns the result of the tree search around for both entries. It is switched off
    // again so that the checks with a vector start from the plain filter.
    phrase.m_bExclude = true;
    EXPECT_FALSE(phrase.Pass(s.pApple, nullptr));
    EXPECT_TRUE(phrase.Pass(s.pBank1, nullptr));
    phrase.m_bExclude = false;

    // With a vector its own list decides and only the field is scanned.
    std::vector<tsHighlight> v;
    EXPECT_FALSE(phrase.Pass(s.pApple, &v));
    phrase.m_anEntries = {ID(s.pApple)};
    ASSERT_TRUE(phrase.Pass(s.pApple, &v));
    EXPECT_TRUE(v.empty()) << "the sense text is outside the field";
    // The filter reads the note when Pass runs, so a value set after it was built is found. In "a
    // round, fruit" the match starts at 2, and the comma and blank together fill the gap: 5 + 2 +
    // 5 = 12.
    s.pApple->SetAttributeS(s.parts.pNote, L"a round, fruit");
    ASSERT_TRUE(phrase.Pass(s.pApple, &v));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].pAttribute, s.parts.pNote);
    EXPECT_EQ(v[0].nStart, 2);
    EXPECT_EQ(v[0].nLength, 12);

    // With wildcards the star again takes the shortest run, as in a single field search, and the
    // gap between the words stays kBlank.
    tcFilterSearchAttributePhrase wild(L"ro* fruit", L"Sense", false, false, true);
    EXPECT_EQ(wild.m_sPattern, L"ro([^[:space:]]+?)" + kBlank + L"fruit");
    EXPECT_TRUE(wild.m_bWildcards);
    EXPECT_TRUE(tCmpGUID(wild.GetFilterTypeGUID(), g_GUID_tcFilterSearchAttributePhrase));
}
