/*
 * Runs the search functions over small termbases built in memory and checks the hits they report.
 * Each test fills its own tcTermbase, lets a search append to a match vector or a tsResultsTest,
 * and flattens the hits with Rows so that score, headword, text and node presence compare in one
 * step. Results and counters accumulate across calls, so a test that wants a fresh answer clears
 * the vector or makes a new result object. The application's current document and
 * g_bUseSearchIndex are shared state that changes what a search does. The last test instead saves
 * the document and reads the output of a separate program.
 */
#include "SearchTestSupport.h"

#include "filters/vkDocSearch.h"
#include "model/vkFilter.h"
#include "foundation/vkAppContext.h"
#include "foundation/vkUtils.h"
#include "io/vkKelvoniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <tuple>
#include <unistd.h>

using namespace qsearch;

namespace
{
// Passes every entry but those with the refused headword.
struct tcRefuse : tcFilter
{
    std::wstring sRefused;
    explicit tcRefuse(const wchar_t* s) : sRefused(s) {}
    bool Pass(tcNode* p, std::vector<tsHighlight>*) override
    {
        // The kind test must come first: the cast to tcEntry is valid only for entries, and other
        // nodes pass before it is reached. The headword comparison is exact, so refusing "Bank"
        // still lets "bank" and "b-ank" through.
        return !p->IsKindOfClass(NODE_ENTRY) || sRefused != static_cast<tcEntry*>(p)->GetLemmaSign();
    }
};

// A tuple brings == and < with it, which EXPECT_EQ and std::sort need. The order of the fields is
// therefore also the sort order: score, headword, text, node flag.
typedef std::tuple<int, std::wstring, std::wstring, bool> tsRow;

// score, headword of the entry, text, whether a node is set.
std::vector<tsRow> Rows(const std::vector<tsMatchInfo>& a)
{
    std::vector<tsRow> v;
    // A match without an entry is legal and gives an empty headword, as the hand-made "earlier"
    // hit does in a later test.
    for (const tsMatchInfo& m : a)
        v.emplace_back(m.nScore, m.pEntry ? m.pEntry->GetLemmaSign() : L"", m.sText, m.pNode != nullptr);
    return v;
}

// Sets the current document for the length of a block. The destructor sets null, not the document
// that was current before, so these scopes must not be nested.
struct tcAppDocScope
{
    explicit tcAppDocScope(tcDocument* p) { tApp()->AppSetDoc(p); }
    ~tcAppDocScope() { tApp()->AppSetDoc(nullptr); }
};
}

TEST(DictionarySearch, HeadwordsThenSubentries)
{
    tcTermbase t;
    tcEntry* e1 = t.Add(t.A, L"Bank");
    t.Add(t.A, L"b-ank");
    // This headword must stay out of the results: its %b codes count as ordinary characters, so it
    // is not equal to "bank". The hyphen in "b-ank" and the capital in "Bank" are ignored, by
    // contrast.
    t.Add(t.A, L"%bbank%b");
    tcEntry* e4 = t.Add(t.A, L"money");
    t.Sub(e4, L"bank");
    // A subentry must match as a whole, so "bankrupt" gives no row for "bank".
    t.Sub(e4, L"bankrupt");
    tcEntry* e5 = t.Add(t.A, L"refused");
    t.Sub(e5, L"BANK");
    tcEntry* e6 = t.Add(t.A, L"bank");
    e6->SetIncomplete(true);

    std::vector<tsMatchInfo> a;
    DoSearchVantor(&t.doc, t.A, L"bank", a, nullptr, true, true);
    // Headwords with score 0 in section order (inline codes compare as
    // characters), then subentries with 100.
    EXPECT_EQ(Rows(a), (std::vector<tsRow>{{0, L"bank", L"bank", false},
                                           {0, L"b-ank", L"bank", false},
                                           {0, L"Bank", L"bank", false},
                                           {100, L"money", L"bank", true},
                                           {100, L"refused", L"bank", true}}));
    // Index 3 is the first subentry hit, after the three headword hits.
    EXPECT_EQ(a[3].pDoc, &t.doc);
    // The filter and the Incomplete option apply to headwords only.
    a.clear();
    // Two things change in this second search. The filter removes "Bank" and the false argument
    // removes the incomplete "bank", which leaves "b-ank" as the only headword hit. The subentry
    // under "refused" stays, because this filter names only "Bank".
    tcRefuse refuseBank(L"Bank");
    DoSearchVantor(&t.doc, t.A, L"bank", a, &refuseBank, false, true);
    EXPECT_EQ(Rows(a), (std::vector<tsRow>{{0, L"b-ank", L"bank", false},
                                           {100, L"money", L"bank", true},
                                           {100, L"refused", L"bank", true}}));
    std::vector<tcEntry*> aEntries;
    // A null search text is accepted and finds nothing.
    FindEntriesInexactLinearHelper(t.A, nullptr, aEntries, nullptr, true);
    EXPECT_TRUE(aEntries.empty());
    // The helper finds the same three headwords as the first search and in the same order, so
    // "Bank" comes last although it was added first.
    FindEntriesInexactLinearHelper(t.A, L"BANK", aEntries, nullptr, true);
    EXPECT_EQ(aEntries.size(), 3u);
    EXPECT_EQ(aEntries[2], e1);
}

TEST(TermbaseSearch, SingleWordScoresAndCounters)
{
    tcTermbase t;
    t.Add(t.A, L"e1", {L"house"});
    t.Add(t.A, L"e2", {L"big house", L"house boat"});
    t.Add(t.A, L"e3", {L"house house", L"mouse"});
    t.Add(t.A, L"e4", {L"penthouse"});
    tsResultsTest r;
    // The hit put in beforehand shows that the search appends and then sorts the whole vector:
    // with score 50 it moves behind the new hits of 90. It adds nothing to the counters, which
    // count this search's finds only.
    r.aMatches.push_back(tsMatchInfo());
    r.aMatches.back().nScore = 50;
    r.aMatches.back().sText = L"earlier";
    const tcSearchContextTest ctx(L"House");
    // The scores and counters below belong to the single-word search, so the test stops here if
    // the context was not recognised as one word.
    ASSERT_TRUE(ctx.bSingleWord);
    DoSearchwqTerm(&t.doc, nullptr, L"House", r, nullptr, CSearchOptions(), ctx, nullptr);
    // Re-sorted together with the earlier result: score, then text.
    EXPECT_EQ(Rows(r.aMatches), (std::vector<tsRow>{{100, L"e1", L"house", false},
                                                    {90, L"e2", L"big house", false},
                                                    {90, L"e2", L"house boat", false},
                                                    {90, L"e3", L"house house", false},
                                                    {50, L"", L"earlier", false}}));
    // The three counters measure different things. Entries e1, e2 and e3 match, in four values (e2
    // has two), with five occurrences because "house house" counts twice. "penthouse" and "mouse"
    // add nothing, since only whole words match.
    EXPECT_EQ(r.nEntries, 3);
    EXPECT_EQ(r.nFieldMatches, 4);
    EXPECT_EQ(r.nWordHits, 5);
}

TEST(TermbaseSearch, PhraseWholeValueAttributeFilterIncomplete)
{
    tcTermbase t;
    // Both values contain the phrase, yet only the first is reported, because an attribute gives
    // at most one result per entry.
    tcEntry* e1 = t.Add(t.A, L"e1", {L"big house", L"the big house"});
    t.Add(t.A, L"e2", {L"very big House"});
    // The hyphen joins this into one word, so the two-word phrase "big house" does not find it
    // with partial matches on. With them off, whole values are compared without hyphens and
    // spaces, and "Big-House" finds both spellings but not "the big house".
    t.Add(t.A, L"e3", {L"big-house"});
    tcEntry* e4 = t.Add(t.B, L"e4", {L"big house"});
    e4->SetIncomplete(true);
    e1->GetChild(0)->GetChild(0)->SetAttributeS(t.pNote, L"note words");

    struct
    {
        const wchar_t* sText;
        bool bPartial;
        bool bIncomplete;
        std::vector<tsRow> aRows;
    } cases[] = {
        // One result per attribute per entry, score 80, counters untouched.
        {L"big house", true, true,
         {{80, L"e1", L"big house", false}, {80, L"e4", L"big house", false}, {80, L"e2", L"very big House", false}}},
        {L"Big-House", false, true, {{80, L"e1", L"big house", false}, {80, L"e3", L"big-house", false},
                                      {80, L"e4", L"big house", false}}},
        {L"big house", true, false, {{80, L"e1", L"big house", false}, {80, L"e2", L"very big House", false}}},
    };
    for (const auto& c : cases)
    {
        CSearchOptions o;
        o.m_bPartialMatches = c.bPartial;
        o.m_bIncludeIncomplete = c.bIncomplete;
        tsResultsTest r;
        DoSearchwqTerm(&t.doc, nullptr, c.sText, r, nullptr, o, tcSearchContextTest(c.sText), nullptr);
        // Both sides are sorted, because this table checks which hits are found and not their
        // order.
        std::vector<tsRow> rows = Rows(r.aMatches), expected = c.aRows;
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected) << wxString(c.sText).utf8_str();
        EXPECT_EQ(r.nEntries + r.nFieldMatches + r.nWordHits, 0);
    }

    // A given attribute counts only in the current document with
    // m_bAllAttributes off.
    unsigned int uCount = 0;
    CSearchOptions o;
    tsResultsTest r;
    DoSearchHelper(&t.doc, true, t.pNote, t.A, L"words", r, uCount, o, nullptr);
    EXPECT_TRUE(r.aMatches.empty()) << "all attributes: the note is not a term";
    o.m_bAllAttributes = false;
    DoSearchHelper(&t.doc, true, t.pNote, t.A, L"words", r, uCount, o, nullptr);
    EXPECT_TRUE(r.aMatches.empty()) << "not the current document";
    {
        // The block makes the document current for this one call only. The two calls before it
        // added nothing to r, so the single match and the field count of 1 checked below both come
        // from here.
        tcAppDocScope current(&t.doc);
        DoSearchHelper(&t.doc, true, t.pNote, t.A, L"words", r, uCount, o, nullptr);
    }
    ASSERT_EQ(r.aMatches.size(), 1u);
    EXPECT_EQ(r.aMatches[0].sText, L"note words");
    EXPECT_EQ(r.nFieldMatches, 1);

    // The section's filter with m_bUseFilter; each call searches its own
    // section of the document it is given, once.
    tcRefuse refuse(L"e2");
    // The filter belongs to section index 0, so e2 is dropped while e4, in the other section, is
    // still found.
    t.doc.SetFilter(0, &refuse);
    CSearchOptions f;
    f.m_bUseFilter = true;
    tsResultsTest rf;
    for (tcLanguage* s : {t.A, t.B})
        DoSearchHelper(&t.doc, true, nullptr, s, L"big house", rf, uCount, f, nullptr);
    EXPECT_EQ(Rows(rf.aMatches), (std::vector<tsRow>{{80, L"e1", L"big house", false}, {80, L"e4", L"big house", false}}));
    // The document was given the address of refuse, which is destroyed before t, so the filter is
    // taken off first.
    t.doc.SetFilter(0, nullptr);
}

TEST(TermbaseSearch, SameResultsWithAndWithoutTheIndex)
{
    tcTermbase t;
    t.Add(t.A, L"e1", {L"house", L"Hause"});
    t.Add(t.A, L"e2", {L"big house", L"house boat"});
    t.Add(t.A, L"e3", {L"\u00E9t\u00E9 chaud", L"big-house"});
    t.Add(t.B, L"e4", {L"house", L"summer \u00E9t\u00E9"});
    t.Add(t.B, L"e5", {L"nothing here"});
    tcManagerScope scope;
    scope.Index(t.doc);
    // The last text holds nothing but separators, so it has no words at all; the others cover
    // case, accents, hyphens, phrases and a miss.
    const wchar_t* aTexts[] = {L"house", L"House", L"big house", L"bighouse", L"ete", L"\u00C9T\u00C9", L"boat",
                               L"absent", L"house boat", L"big-house", L",,"};
    for (const wchar_t* sText : aTexts)
        for (bool bPartial : {true, false})
        {
            CSearchOptions o;
            o.m_bPartialMatches = bPartial;
            tsResultsTest aR[2];
            for (int i = 0; i < 2; ++i)
            {
                // Pass 0 searches without the index and pass 1 with it; everything else is the
                // same, so a difference in rows or counters comes from the index.
                g_bUseSearchIndex = i == 1;
                DoSearchwqTerm(&t.doc, nullptr, sText, aR[i], nullptr, o, tcSearchContextTest(sText), nullptr);
            }
            g_bUseSearchIndex = false;
            std::vector<tsRow> a0 = Rows(aR[0].aMatches), a1 = Rows(aR[1].aMatches);
            // Sorting leaves the two ways of searching free to return their hits in different
            // orders.
            std::sort(a0.begin(), a0.end());
            std::sort(a1.begin(), a1.end());
            EXPECT_EQ(a0, a1) << wxString(sText).utf8_str() << " partial " << bPartial;
            EXPECT_EQ(aR[0].nWordHits, aR[1].nWordHits);
            EXPECT_EQ(aR[0].nFieldMatches, aR[1].nFieldMatches);
            EXPECT_EQ(aR[0].nEntries, aR[1].nEntries);
        }
    // An edit reaches the indexed search through the update before use.
    t.A->GetEntry(0)->GetChild(0)->GetChild(0)->SetAttributeS(t.pTerm, L"brand new");
    g_bUseSearchIndex = true;
    tsResultsTest r;
    // Nothing rebuilds the index explicitly between the edit and this search, so one hit proves
    // that the changed value was picked up.
    DoSearchwqTerm(&t.doc, nullptr, L"brand", r, nullptr, CSearchOptions(), tcSearchContextTest(L"brand"), nullptr);
    EXPECT_EQ(r.aMatches.size(), 1u);
}

TEST(SearchMatching, ContextAnyWordAndPhrase)
{
    const tcSearchContextTest sep(L" ,; ");
    EXPECT_TRUE(sep.aWords.empty());
    EXPECT_FALSE(sep.bSingleWord);
    // With no words to look for, a phrase matches any non-empty text, but not an empty one.
    EXPECT_TRUE(tSearchPhraseMatch(L"any words", sep));
    EXPECT_FALSE(tSearchPhraseMatch(L"", sep));
    const tcSearchContextTest one(L"Big-House");
    EXPECT_EQ(one.aWords, (std::vector<std::wstring>{L"Big-House"}));
    // The hyphen does not separate words. The word keeps its spelling, while the key is lower case
    // without the hyphen, and it is the key that is compared with each word of a text.
    EXPECT_EQ(one.sKey, L"bighouse");
    EXPECT_TRUE(tSearchAnyWordMatch(L"a bighouse here", one));
    EXPECT_FALSE(tSearchAnyWordMatch(L"a big house", one));
    const tcSearchContextTest two(L"big house");
    // A phrase needs its words next to each other in order, with case and accents ignored.
    // Reversed or incomplete, it fails.
    EXPECT_TRUE(tSearchPhraseMatch(L"the Big H\u00F6use", two));
    EXPECT_FALSE(tSearchPhraseMatch(L"house big", two));
    EXPECT_FALSE(tSearchPhraseMatch(L"big", two));
    EXPECT_FALSE(tSearchAnyWordMatch(L"big house", two)) << "words are compared with the whole key";
    const std::wstring s40(40, L'a');
    const tcSearchContextTest longWord(s40);
    // 31 letters a followed by b match a search word of 40 letters a, so the phrase comparison
    // looks at no more than 31 characters. The any-word match below rejects even the identical
    // 40-letter word.
    EXPECT_TRUE(tSearchPhraseMatch(std::wstring(31, L'a') + L"b", longWord));
    EXPECT_FALSE(tSearchAnyWordMatch(s40, longWord));
    tsMatchInfo m;
    EXPECT_EQ(m.nScore, 100);
    tsLineInfo l;
    EXPECT_EQ(l.nHighlightStart, -1);
    EXPECT_EQ(l.nHighlightLength, 0);
    CSearchOptions o;
    // Tests above pass a default-built CSearchOptions and depend on these values, so changing a
    // default changes what they search.
    EXPECT_TRUE(o.m_bIncludeIncomplete && o.m_bAllAttributes && o.m_bPartialMatches && !o.m_bSubentries &&
                !o.m_bUseFilter);
}

// The command-line tool's search of a saved document finds headwords with
// accented and German capitals whatever their case, as the F3 search and
// the server's searches do.
TEST(DictionarySearch, CommandLineToolIgnoresTheCaseOfAccentedCapitals)
{
    const std::string sTool = std::string(QUARN_BIN_DIR) + "/wqdictinfo";
    if (access(sTool.c_str(), X_OK) != 0)
        GTEST_SKIP() << "wqdictinfo is not built";
    tcTermbase t;
    for (const wchar_t* sLemma : {L"CAF\u00C9", L"caf\u00E9", L"\u00FCber", L"\u00DCBER", L"\u00C9T\u00C9", L"Stra\u00DFe"})
        t.Add(t.A, sLemma);
    // The same word in the second section, in small letters, makes the tool search both sections
    // to find the full set.
    t.Add(t.B, L"\u00E9t\u00E9");
    const std::string sFile = qtest::MakeTempDir("docsearchtool") + "/doc.wqdict";
    {
        // The document belongs to t, so it is detached again before the file object goes out of
        // scope. The block ends before the tool opens the file.
        tcKelvoniFile file;
        file.AttachDoc(&t.doc);
        ASSERT_GE(file.SaveAs(tFromUTF8(sFile).c_str(), nullptr), 0);
        file.DetachDoc();
    }
    // Inside this test the name hides the tuple type tsRow used by Rows.
    struct tsRow
    {
        const char* sQuery; // UTF-8
        std::set<std::string> headwords;
    };
    // The literals are split because a hex escape takes in every hex digit that follows: in
    // "\xBCber" the b and e would become part of the number.
    const std::set<std::string> cafe = {"CAF\xC3\x89", "caf\xC3\xA9"}, uber = {"\xC3\xBC" "ber", "\xC3\x9C" "BER"},
                                ete = {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"};
    const tsRow kRows[] = {
        {"caf\xC3\x89", cafe},         {"CAF\xC3\x89", cafe},          {"caf\xC3\xA9", cafe},
        {"\xC3\x9C" "BER", uber},      {"\xC3\xBC" "BER", uber},       {"\xC3\xBC" "ber", uber},
        {"\xC3\xA9T\xC3\xA9", ete},    {"STRA\xC3\x9F" "E", {"Stra\xC3\x9F" "e"}},
    };
    for (const tsRow& r : kRows)
    {
        SCOPED_TRACE(r.sQuery);
        std::string sOut;
        // The query sits between single quotes in a shell command, so a row must not contain that
        // character. If the tool cannot be started, found stays empty and the comparison below
        // fails.
        if (FILE* p = popen(("'" + sTool + "' '" + sFile + "' --search '" + r.sQuery + "' 2>/dev/null").c_str(), "r"))
        {
            char aBuffer[4096];
            size_t n;
            while ((n = std::fread(aBuffer, 1, sizeof aBuffer, p)) > 0)
                sOut.append(aBuffer, n);
            EXPECT_EQ(0, pclose(p)) << sOut;
        }
        // "  match <score>: <text> [<headword>]"
        std::set<std::string> found;
        for (size_t at = sOut.find("  match "); at != std::string::npos; at = sOut.find("  match ", at + 1))
        {
            // From "  match 0: x [y]" this takes y: nOpen + 2 skips the space and the bracket. The
            // order check rejects a line whose brackets do not pair up. As found is a set, a
            // headword reported twice counts once.
            const size_t nOpen = sOut.find(" [", at), nClose = sOut.find("]\n", at);
            if (nOpen != std::string::npos && nClose != std::string::npos && nOpen < nClose)
                found.insert(sOut.substr(nOpen + 2, nClose - nOpen - 2));
        }
        EXPECT_EQ(found, r.headwords) << sOut;
    }
}
