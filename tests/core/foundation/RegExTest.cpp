/*
 * Checks the regular expression helpers and the text searcher, which reports hits as position and
 * length. An expression is compiled once into an object that carries its own error text, and the
 * searcher borrows it through a pointer in its context. Table-driven tests run the same rows
 * through plain and regex searching, with and without case, whole words and a resume position.
 * Patterns that do not compile, and matches on which the engine gives up, must count as no match
 * instead of throwing. The last tests repeat case folding and character classes with letters
 * beyond ASCII.
 */
#include "foundation/vkRegEx.h"
#include "foundation/vkUtils.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Fake node and attribute addresses: the text search only records them.
int g_aTags[2];
// The address is carried and compared but not followed. Node and attribute get different ones, so
// swapping the two would show.
tcNode* Node() { return reinterpret_cast<tcNode*>(&g_aTags[0]); }
tcAttribute* Attr() { return reinterpret_cast<tcAttribute*>(&g_aTags[1]); }

struct tsHit
{
    uint32_t nPos, nLen;
    // Lets whole vectors of hits be compared in one expectation.
    bool operator==(const tsHit& o) const { return nPos == o.nPos && nLen == o.nLen; }
};

// Strips the results down to position and length, as nodes and stored texts are checked
// separately.
std::vector<tsHit> Hits(const std::vector<tsSearchResult>& v)
{
    std::vector<tsHit> h;
    for (const tsSearchResult& r : v)
        h.push_back({r.m_nPos, r.m_nLen});
    return h;
}

// A pattern whose matching the engine gives up on for a long enough text.
const wchar_t* const kCatastrophic = L"(x+x+)+y";
// Forty x and no y: the nested repeats can divide the run in a huge number of ways, and each has
// to fail before the engine could say no.
std::wstring CatastrophicText() { return std::wstring(40, L'x'); }

// Found by the test library through the argument's namespace, so a failed comparison prints hits
// such as (2,2) instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const tsHit& h)
{
    return o << "(" << h.nPos << "," << h.nLen << ")";
}
} // namespace

TEST(RegExCompile, BadPatternsCarryTheirErrorText)
{
    // An object comes back even for a bad pattern, because it carries the error; the caller owns
    // it. Position 3 is the end of "a(b", where the closing parenthesis was still awaited.
    std::unique_ptr<tcRegEx> p(tAllocRegEx(L"a(b", true));
    EXPECT_FALSE(p->IsValid());
    EXPECT_EQ(p->m_sError, L"Invalid regular expression - Mismatched '(' and ')' or '[' and ']'. Position[3]");
    // Each row holds a broken pattern, the engine's error code and the place it reports, counted
    // from 0. For "*a" that is 0, the star with nothing before it to repeat; for "a)" it is 1, the
    // parenthesis itself.
    const struct
    {
        const wchar_t* sPattern;
        int nCode, nPos;
    } kBad[] = {{L"a{3,1}", 10, 4}, {L"a\\", 5, 2},      {L"*a", 13, 0},    {L"(a)\\2", 6, 3},
                {L"[[:nope:]]", 4, 3}, {L"[[.nope.]]", 3, 3}, {L"[a", 7, 2}, {L"a)", 8, 1}};
    for (const auto& k : kBad)
    {
        std::unique_ptr<tcRegEx> q(tAllocRegEx(k.sPattern, true));
        EXPECT_FALSE(q->IsValid()) << k.sPattern;
        // The expected text is built from code and position, so this checks the pair; the wording
        // is pinned in the next test.
        EXPECT_EQ(q->m_sError, tGetBoostRegExError(k.nCode, k.nPos)) << k.sPattern;
    }
    std::unique_ptr<tcRegEx> ok(tAllocRegEx(L"a+b", false));
    EXPECT_TRUE(ok->IsValid());
    EXPECT_TRUE(ok->m_sError.empty());
    // An object that was given no pattern must not pass for a usable one.
    EXPECT_FALSE(tcRegEx().IsValid());
}

TEST(RegExCompile, ErrorTextsByCode)
{
    // A code without a wording of its own is shown as a number. Code 2 further down gives just the
    // position.
    EXPECT_EQ(tGetBoostRegExError(15, 3), L"Invalid regular expression - Code[15] Position[3]");
    EXPECT_EQ(tGetBoostRegExError(8, 3), L"Invalid regular expression - Mismatched '(' and ')' or '[' and ']'. Position[3]");
    EXPECT_EQ(tGetBoostRegExError(2, 0), L"Invalid regular expression - Position[0]");
    EXPECT_EQ(tGetBoostRegExError(18, 7),
              L"Invalid regular expression - The expression became too complex to handle. Position[7]");
    EXPECT_EQ(tGetBoostRegExError(13, 1), L"Invalid regular expression - An attempt to repeat something that can "
                                          L"not be repeated - for example a*+ Position[1]");
}

TEST(WordClasses, NonLettersAreWhitespaceBracketsAndPunctuation)
{
    for (wchar_t c : std::wstring(L"()<>[]{}"))
        EXPECT_TRUE(tIsBracket(c) && tIsNonLetter(c)) << c;
    for (wchar_t c : std::wstring(L"!\"&'*+,-./:;=?`~\u060C"))
        EXPECT_TRUE(tIsPunctuation(c) && tIsNonLetter(c)) << c;
    for (wchar_t c : std::wstring(L" \t\n\r\x1C\x1F"))
        EXPECT_TRUE(tIsNonLetter(c)) << int(c);
    // The terminator counts as a non-letter, so a word at the very end of a text is still whole.
    EXPECT_TRUE(tIsNonLetter(0));
    // These signs count as part of a word although they are no letters. The no-break space and the
    // long dash are among them, so a word next to one is not whole.
    for (wchar_t c : std::wstring(L"aZ09#$%@^_|\\\u00E9\u00A0\u2014"))
        EXPECT_FALSE(tIsNonLetter(c)) << int(c);
    const wchar_t* s = L"concatenate cat";
    // Offset 3 is the "cat" inside "concatenate", with letters on both sides. At offset 12 a space
    // stands before it and the terminator after it.
    EXPECT_FALSE(CheckWholeWordOnlyU(s, L"cat", s + 3));
    EXPECT_TRUE(CheckWholeWordOnlyU(s, L"cat", s + 12));
    EXPECT_TRUE(tCheckWholeWordOnlyByPos(s, 12, 3));
    // The three characters at 0 begin the text, but a letter follows them, and both sides have to
    // be free.
    EXPECT_FALSE(tCheckWholeWordOnlyByPos(s, 0, 3));
    EXPECT_TRUE(tCheckWholeWordOnlyByPos(L"(cat)", 1, 3));
}

TEST(RegExHelpers, ReplaceTakesDollarAndBackslashReferences)
{
    EXPECT_EQ(tRegReplaceW(L"a1b22", L"(\\d+)", L"<$1>", true), L"a<1>b<22>");
    EXPECT_EQ(tRegReplaceW(L"a1b22", L"(\\d+)", L"<\\1>", true), L"a<1>b<22>");
    // The group takes the text between the square brackets and the rest of the match is dropped,
    // which turns a link into its label.
    EXPECT_EQ(tRegReplace(L"[x](y)", L"\\[([^\\]]+)\\]\\([^\\)]*\\)", L"\\1", true), wxString(L"x"));
    // Ignoring case affects the matching only: the groups keep the letters they found, so "Ab"
    // becomes "bA".
    EXPECT_EQ(tRegReplace(L"Ab ab", L"(a)(b)", L"$2$1", false), wxString(L"bA ba"));
    // "$&" stands for the whole match.
    EXPECT_EQ(tRegReplaceW(L"abc", L"b", L"[$&]", true), L"a[b]c");
    EXPECT_EQ(tRegReplaceW(L"ABC", L"b", L"", true), L"ABC");
    EXPECT_EQ(tRegReplaceW(L"ABC", L"b", L"", false), L"AC");
    // A pattern that does not compile leaves the text.
    EXPECT_EQ(tRegReplaceW(L"a(b", L"a(b", L"x", true), L"a(b");
}

TEST(RegExHelpers, MatchAndContains)
{
    // A match must cover the whole text, whereas containing is satisfied by any part of it.
    EXPECT_FALSE(tRegMatch(L"abc", L"b", true));
    EXPECT_TRUE(tRegContains(L"abc", L"b", true));
    EXPECT_TRUE(tRegMatch(L"ABC", L"abc", false));
    EXPECT_FALSE(tRegMatch(L"ABC", L"abc", true));
    // A pattern that fails to compile answers false here and raises nothing.
    EXPECT_FALSE(tRegMatch(L"abc", L"(", true));
    EXPECT_FALSE(tRegContains(L"abc", L"[", true));
}

TEST(RegExHelpers, SearchRecordsMatchesAndSubmatches)
{
    // The star also matches nothing, so the search finds an empty match before the "b" and then
    // "aa" at 1. No further empty match is reported at the end of the text.
    std::vector<tcMatch> v = tRegSearch(L"baa", L"a*", true);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].GetPos(), 0);
    EXPECT_EQ(v[0].GetLen(), 0);
    EXPECT_EQ(v[1].GetPos(), 1);
    EXPECT_EQ(v[1].GetLen(), 2);
    EXPECT_EQ(v[1].GetStr(), wxString(L"aa"));
    EXPECT_TRUE(v[1].Matched());

    v = tRegSearch(L"x1 y", L"([a-z])(\\d)?", true);
    ASSERT_EQ(v.size(), 2u);
    // Submatches are counted without the whole match, so index 0 is the first pair of parentheses.
    ASSERT_EQ(v[0].GetNumSubmatches(), 2);
    EXPECT_EQ(std::wstring(v[0].GetStrW()), L"x1");
    EXPECT_EQ(v[0].GetSubmatch(1).GetPos(), 1);
    EXPECT_EQ(v[0].GetSubmatch(1).GetStr(), wxString(L"1"));
    EXPECT_EQ(v[1].GetPos(), 3);
    EXPECT_EQ(v[1].GetSubmatch(0).GetStr(), wxString(L"y"));
    // The optional digit took no part in the match of "y". Its position and length are -1, which
    // differs from a group that matched an empty piece.
    EXPECT_EQ(v[1].GetSubmatch(1).GetPos(), -1);
    EXPECT_EQ(v[1].GetSubmatch(1).GetLen(), -1);
    EXPECT_TRUE(v[1].GetSubmatch(1).GetStr().empty());
    // An index beyond the groups gives an unmatched entry, so callers need not check the count
    // first.
    EXPECT_FALSE(v[1].GetSubmatch(5).Matched());

    EXPECT_TRUE(tRegSearch(L"abc", L"(", true).empty());
    tcMatch m;
    EXPECT_FALSE(m.Matched());
    EXPECT_EQ(m.GetLen(), -1);
}

TEST(RegExHelpers, AnchorsHoldAcrossRestarts)
{
    // Each restart sees the text before it, so "^" and "\b" keep their meaning.
    EXPECT_EQ(tRegSearch(L"aaa", L"^a", true).size(), 1u);
    // The second "ab" counts because the blank before it is seen after the restart.
    EXPECT_EQ(tRegSearch(L"ab ab", L"\\bab", true).size(), 2u);
    EXPECT_EQ(tRegSearch(L"aXbX", L"\\Bb", true).size(), 1u);
    // After the first replacement the rest is "aa"; were it treated as a text of its own, "^"
    // would match again and more letters would change.
    EXPECT_EQ(tRegReplaceW(L"aaa", L"^a", L"b", true), L"baa");
    std::vector<tcMatch> v = tRegSearch(L"a\na", L"^a", true);
    ASSERT_EQ(v.size(), 2u); // a line start is still a start
    EXPECT_EQ(v[1].GetPos(), 2);
}

TEST(RegExHelpers, EngineLimitsCountAsNoMatchOnEveryThread)
{
    std::wstring s = CatastrophicText();
    auto fCheck = [&] {
        EXPECT_FALSE(tRegContains(s, kCatastrophic, true));
        EXPECT_FALSE(tRegMatch(s, kCatastrophic, true));
        EXPECT_TRUE(tRegSearch(s, kCatastrophic, true).empty());
        // When the engine gives up, replacing returns the text unchanged and not some
        // half-finished result.
        EXPECT_EQ(tRegReplaceW(s, kCatastrophic, L"z", true), s);
    };
    fCheck();
    // The same checks run on a second thread, since handling the engine's failure must not depend
    // on something set up for the first thread alone. The lambda refers to the local text, so the
    // thread is joined before that goes away.
    std::thread t(fCheck);
    t.join();
}

TEST(TextSearch, ContextDefaults)
{
    tsSearchContext c;
    EXPECT_TRUE(c.m_bFindAll);
    EXPECT_FALSE(c.m_bStoreMatchText);
    EXPECT_TRUE(c.m_bCaseSensitive);
    EXPECT_FALSE(c.m_bWholeWord);
    EXPECT_FALSE(c.m_bSearchListValues);
    EXPECT_FALSE(c.m_bUseRegEx);
    EXPECT_EQ(c.m_pRegEx, nullptr);
    EXPECT_TRUE(c.m_bSearchAllText);
    EXPECT_EQ(c.m_pStartNode, nullptr);
    EXPECT_EQ(c.m_pStartAttribute, nullptr);
    EXPECT_EQ(c.m_nStartPos, -1);
    EXPECT_TRUE(c.m_setExclusions.empty());
    tsSearchResult r;
    EXPECT_EQ(r.m_pNode, nullptr);
    // A result that has not been filled in holds the largest 32-bit value, since 0 is a valid
    // position.
    EXPECT_EQ(r.m_nPos, 0xFFFFFFFFu);
    EXPECT_EQ(r.m_nLen, 0xFFFFFFFFu);
    EXPECT_EQ(r.m_pMatchText, nullptr);
}

TEST(TextSearch, ResultsOwnACopyOfTheMatchedText)
{
    tsSearchResult r;
    r.SetMatchingSubstring(L"abc");
    tsSearchResult c(r);
    // Passing null drops the stored text. The copy made before still has its own, so the two
    // cannot share a buffer.
    r.SetMatchingSubstring(nullptr);
    EXPECT_EQ(r.m_pMatchText, nullptr);
    ASSERT_NE(c.m_pMatchText, nullptr);
    EXPECT_EQ(std::wstring(c.m_pMatchText), L"abc");
    tsSearchResult d;
    d = c;
    // Assignment has to make a new buffer as well: with a shared pointer both objects would
    // release the same memory.
    EXPECT_NE(d.m_pMatchText, c.m_pMatchText);
    EXPECT_EQ(std::wstring(d.m_pMatchText), L"abc");
}

namespace
{
// One search with its options, the hits expected and the value SearchText should return.
struct tsCase
{
    const char* sName;
    const wchar_t* sPattern;
    const wchar_t* sText;
    bool bRegEx, bCaseSensitive, bWholeWord, bFindAll;
    int nStart;
    std::vector<tsHit> vHits;
    bool bFirstHit;
};
} // namespace

TEST(TextSearch, OneTextWithEveryOption)
{
    // Hits do not overlap: "aa" in "aaaa" is found at 0 and 2, not at 1. Resuming at 3 in "bobcat"
    // finds "cat", but the "b" before it still counts, so it is no whole word. In "aaab aab" the
    // attempt at 0 fails on its third letter and the next one starts at 1, giving hits at 1 and 5.
    // A start beyond the end of the text simply finds nothing.
    const tsCase kCases[] = {
        {"plain", L"aa", L"aaaa", false, true, false, true, -1, {{0, 2}, {2, 2}}, false},
        {"plain first", L"aa", L"aaaa", false, true, false, false, -1, {{0, 2}}, true},
        {"case", L"Cat", L"cat CAT Cat", false, true, false, true, -1, {{8, 3}}, false},
        {"no case", L"Cat", L"cat CAT Cat", false, false, false, true, -1, {{0, 3}, {4, 3}, {8, 3}}, false},
        {"whole word", L"cat", L"concatenate cat", false, true, true, true, -1, {{12, 3}}, false},
        {"whole word regex", L"cat", L"concatenate cat", true, true, true, true, -1, {{12, 3}}, false},
        {"resume keeps the text before", L"cat", L"bobcat", false, true, true, true, 3, {}, false},
        {"resume regex", L"cat", L"bobcat", true, true, true, true, 3, {}, false},
        {"resume", L"a", L"abca", false, true, false, true, 1, {{3, 1}}, false},
        {"resume past the end", L"a", L"ab", false, true, false, true, 5, {}, false},
        {"regex anchor on resume", L"^a", L"aaa", true, true, false, true, 1, {}, false},
        {"regex all", L"a+", L"baab a", true, true, false, true, -1, {{1, 2}, {5, 1}}, false},
        {"regex first", L"a+", L"baab a", true, true, false, false, -1, {{1, 2}}, true},
        {"regex no case", L"A", L"aA", true, false, false, true, -1, {{0, 1}, {1, 1}}, false},
        {"whole word skips and goes on", L"ab", L"abc ab", false, true, true, false, -1, {{4, 2}}, true},
        {"empty text", L"a", L"", false, true, false, true, -1, {}, false},
        {"pattern longer than the text", L"abcd", L"abc", false, true, false, true, -1, {}, false},
        {"text ends inside a partial hit", L"cat", L"a ca", false, true, false, true, -1, {}, false},
        {"hit at the end", L"cat", L"bobcat", false, true, false, true, -1, {{3, 3}}, false},
        {"a failed start retried one on", L"aab", L"aaab aab", false, true, false, true, -1, {{1, 3}, {5, 3}}, false},
        {"first of several", L"ab", L"xabab", false, true, false, false, -1, {{1, 2}}, true},
        {"no case folds beyond ASCII", L"\u00E9", L"\u00C9\u00E9", false, false, false, true, -1, {{0, 1}, {1, 1}}, false},
    };
    for (const tsCase& k : kCases)
    {
        tsSearchContext c;
        c.m_bCaseSensitive = k.bCaseSensitive;
        c.m_bWholeWord = k.bWholeWord;
        c.m_bFindAll = k.bFindAll;
        c.m_bStoreMatchText = true;
        // Declared outside the condition, because the context keeps a plain pointer and the
        // expression has to live until the searches are done.
        std::unique_ptr<tcRegEx> re;
        if (k.bRegEx)
        {
            re.reset(tAllocRegEx(k.sPattern, k.bCaseSensitive));
            c.m_bUseRegEx = true;
            c.m_pRegEx = re.get();
        }
        tcTextSearcher s(k.sPattern, c);
        std::vector<tsSearchResult> v;
        // True comes back only when the search is set to stop at the first hit and found one, so
        // the caller can stop as well. With all hits wanted the result is false even if there are
        // some.
        EXPECT_EQ(s.SearchText(k.sText, Node(), Attr(), k.nStart, v), k.bFirstHit) << k.sName;
        EXPECT_EQ(Hits(v), k.vHits) << k.sName;
        // A terminated text and the same text given with its length answer
        // alike.
        std::vector<tsSearchResult> vByLength;
        EXPECT_EQ(s.SearchText(k.sText, std::wcslen(k.sText), Node(), Attr(), k.nStart, vByLength), k.bFirstHit)
            << k.sName;
        EXPECT_EQ(Hits(vByLength), k.vHits) << k.sName;
        for (const tsSearchResult& r : v)
        {
            EXPECT_EQ(r.m_pNode, Node());
            EXPECT_EQ(r.m_pAttribute, Attr());
            ASSERT_NE(r.m_pMatchText, nullptr);
            // The stored text must equal the piece of the source at the hit, in its own spelling:
            // a search for "Cat" that ignores case stores "CAT" where the text has that.
            EXPECT_EQ(std::wstring(r.m_pMatchText), std::wstring(k.sText + r.m_nPos, r.m_nLen)) << k.sName;
        }
    }
}

TEST(TextSearch, SearcherAppendsAcrossTextsAndStoresTextOnlyWhenAsked)
{
    tsSearchContext c;
    c.m_bCaseSensitive = false;
    tcTextSearcher s(L"AB", c);
    std::vector<tsSearchResult> v;
    // The same vector goes through every call and keeps its earlier hits, so one searcher can
    // gather the results of many texts.
    EXPECT_FALSE(s.SearchText(L"xxab", Node(), nullptr, -1, v));
    EXPECT_FALSE(s.SearchText(L"Ab", Node(), Attr(), 0, v));
    // A null text is skipped and leaves the collected hits as they are.
    EXPECT_FALSE(s.SearchText(nullptr, Node(), Attr(), 0, v));
    ASSERT_EQ(Hits(v), (std::vector<tsHit>{{2, 2}, {0, 2}}));
    EXPECT_EQ(v[0].m_pAttribute, nullptr);
    EXPECT_EQ(v[0].m_pMatchText, nullptr);
    // A text with a NUL inside, searched by length.
    std::wstring sNul(L"a\0ab", 4);
    EXPECT_FALSE(s.SearchText(sNul.data(), sNul.size(), Node(), Attr(), 0, v));
    EXPECT_EQ(v.back().m_nPos, 2u);
}

TEST(TextSearch, RegExModeWithoutAUsableExpressionFindsNothing)
{
    tsSearchContext c;
    c.m_bUseRegEx = true;
    std::vector<tsSearchResult> v;
    // The plain pattern does occur in the text, so an empty result proves that regex mode does not
    // fall back to plain searching when no expression is set.
    tcTextSearcher sNone(L"a", c);
    EXPECT_FALSE(sNone.SearchText(L"aaa", Node(), nullptr, 0, v));
    std::unique_ptr<tcRegEx> bad(tAllocRegEx(L"a(", true));
    c.m_pRegEx = bad.get();
    // The new searcher is built after the pointer was set in the context; this time the expression
    // exists but did not compile.
    tcTextSearcher sBad(L"a", c);
    EXPECT_FALSE(sBad.SearchText(L"aaa", Node(), nullptr, 0, v));
    EXPECT_TRUE(v.empty());
}

TEST(TextSearch, EngineLimitInOneTextDoesNotStopTheNext)
{
    std::unique_ptr<tcRegEx> re(tAllocRegEx(kCatastrophic, true));
    ASSERT_TRUE(re->IsValid());
    tsSearchContext c;
    c.m_bUseRegEx = true;
    c.m_pRegEx = re.get();
    // The hit of length 3 below shows that the expression does the matching and not the plain
    // pattern given here, which is one character long.
    tcTextSearcher s(L"x", c);
    std::vector<tsSearchResult> v;
    std::wstring sBad = CatastrophicText();
    EXPECT_FALSE(s.SearchText(sBad.c_str(), Node(), nullptr, 0, v));
    EXPECT_TRUE(v.empty());
    // The same searcher and expression are used again after the failure. In "xxy" each x+ takes
    // one letter and the y follows, so the hit covers all three characters.
    EXPECT_FALSE(s.SearchText(L"xxy", Node(), nullptr, 0, v));
    EXPECT_EQ(Hits(v), (std::vector<tsHit>{{0, 3}}));
}

TEST(TextSearch, IgnoringCaseFoldsEveryCasedLetter)
{
    struct tsRow
    {
        const wchar_t* sPattern;
        const wchar_t* sText;
        bool bCaseSensitive;
        size_t nHits;
    };
    // Capitals stand in the pattern in some rows and in the text in others, because both sides
    // have to be folded. The last three rows repeat earlier words with case respected and expect
    // no hit.
    const tsRow kRows[] = {
        {L"caf\u00C9", L"CAF\u00C9 caf\u00E9 Caf\u00E9", false, 3},
        {L"CAF\u00C9", L"caf\u00E9", false, 1},
        {L"\u00DCBER", L"\u00FCber", false, 1},
        {L"\u00FCber", L"\u00DCBER", false, 1},
        {L"\u041C\u041E\u0421\u041A\u0412\u0410", L"\u041C\u043E\u0441\u043A\u0432\u0430", false, 1},
        {L"\u043C\u043E\u0441\u043A\u0432\u0430", L"\u041C\u041E\u0421\u041A\u0412\u0410", false, 1},
        {L"\u03A3\u039F\u03A6\u0399\u0391", L"\u03C3\u03BF\u03C6\u03B9\u03B1", false, 1},
        // Case kept apart when asked.
        {L"caf\u00C9", L"caf\u00E9", true, 0},
        {L"\u00DCBER", L"\u00FCber", true, 0},
        {L"\u041C\u041E\u0421\u041A\u0412\u0410", L"\u041C\u043E\u0441\u043A\u0432\u0430", true, 0},
    };
    for (const tsRow& r : kRows)
    {
        tsSearchContext c;
        c.m_bCaseSensitive = r.bCaseSensitive;
        tcTextSearcher s(r.sPattern, c);
        std::vector<tsSearchResult> v;
        s.SearchText(r.sText, Node(), Attr(), -1, v);
        EXPECT_EQ(v.size(), r.nHits) << tToUTF8(r.sPattern) << " in " << tToUTF8(r.sText);
        for (const tsSearchResult& h : v)
            EXPECT_EQ(h.m_nLen, std::wcslen(r.sPattern));
    }
    // The folding is also checked by itself: the blanks stay and each capital of the three scripts
    // turns small.
    EXPECT_EQ(tSearchLowerCase(L"CAF\u00C9 \u00DCBER \u041C\u041E\u0421\u041A\u0412\u0410"),
              L"caf\u00E9 \u00FCber \u043C\u043E\u0441\u043A\u0432\u0430");
}

// Case folding and the classes of an expression follow the letters of every
// script, not only ASCII; each form that takes a pattern agrees.
TEST(RegExUnicode, CaseAndClassesKnowEveryScript)
{
    struct tsRow
    {
        const wchar_t* sPattern;
        const wchar_t* sText;
        bool bCaseSensitive;
        // The first match, or null for none.
        const wchar_t* sMatch;
    };
    // The pattern with the capital sigma has to match a word that ends in the final form of the
    // letter, which has a different code from the ordinary small one. The rows with "\\b" and
    // "\\w" fail if only ASCII letters count as word characters.
    const tsRow kRows[] = {
        {L"\u00DCBER", L"das ist \u00FCber", false, L"\u00FCber"},
        {L"\u00FCber", L"\u00DCBER alles", false, L"\u00DCBER"},
        {L"\u00C9clair", L"un \u00E9clair", false, L"\u00E9clair"},
        {L"\u0414\u041E\u041C", L"\u0434\u043E\u043C", false, L"\u0434\u043E\u043C"},
        // Final and medial sigma fold alike.
        {L"\u039B\u039F\u0393\u039F\u03A3", L"\u03BB\u03BF\u03B3\u03BF\u03C2", false, L"\u03BB\u03BF\u03B3\u03BF\u03C2"},
        {L"\\w+", L"caf\u00E9 noir", true, L"caf\u00E9"},
        {L"\\w+", L"\u03BB\u03CC\u03B3\u03BF\u03C2!", true, L"\u03BB\u03CC\u03B3\u03BF\u03C2"},
        {L"\\bna\u00EFve\\b", L"a na\u00EFve idea", true, L"na\u00EFve"},
        // The diaeresis letter is inside the word: no boundary before it.
        {L"\\bna\\b", L"na\u00EFve", true, nullptr},
        {L"[[:alpha:]]+", L"\u0434\u043E\u043C1", true, L"\u0434\u043E\u043C"},
        {L"[[:upper:]]+", L"x\u00C9\u00DC\u0414y", true, L"\u00C9\u00DC\u0414"},
        // Case kept apart when asked.
        {L"\u00DCBER", L"\u00FCber", true, nullptr},
        {L"\u0414\u041E\u041C", L"\u0434\u043E\u043C", true, nullptr},
    };
    for (const tsRow& r : kRows)
    {
        // Names the row in each failure below; the texts are turned into UTF-8 for the narrow
        // stream.
        SCOPED_TRACE(tToUTF8(r.sPattern) + " in " + tToUTF8(r.sText));
        const bool bFound = r.sMatch != nullptr;
        const std::wstring sMatch = bFound ? r.sMatch : L"";
        // From here on every function that takes a pattern gets the same row, so that none of them
        // folds case or classes differently from the others.
        EXPECT_EQ(tRegContains(r.sText, r.sPattern, r.bCaseSensitive), bFound);
        const std::vector<tcMatch> v = tRegSearch(r.sText, r.sPattern, r.bCaseSensitive);
        // Stops the row when the search disagrees, because v[0] is read next and must exist.
        ASSERT_EQ(!v.empty(), bFound);
        if (bFound)
        {
            EXPECT_EQ(std::wstring(v[0].GetStrW()), sMatch);
        }
        const std::vector<tcMatch> w = tRegSearchFromEachStart(r.sText, r.sPattern, r.bCaseSensitive);
        ASSERT_EQ(!w.empty(), bFound);
        if (bFound)
        {
            EXPECT_EQ(std::wstring(w[0].GetStrW()), sMatch);
        }
        const std::wstring sReplaced = tRegReplaceW(r.sText, r.sPattern, L"<$&>", r.bCaseSensitive);
        // The match put between angle brackets must show up in the result. Where nothing matches,
        // no brackets may appear, as none of the source texts has any.
        EXPECT_EQ(sReplaced.find(L"<" + sMatch + L">") != std::wstring::npos, bFound) << tToUTF8(sReplaced);
        if (bFound)
        {
            // The matched piece by itself must satisfy the same pattern from end to end.
            EXPECT_TRUE(tRegMatch(sMatch, r.sPattern, r.bCaseSensitive));
        }

        std::unique_ptr<tcRegEx> pRegEx(tAllocRegEx(r.sPattern, r.bCaseSensitive));
        ASSERT_TRUE(pRegEx->IsValid());
        // The compiled expression must give the same answer as the helper that was handed the
        // pattern as text.
        EXPECT_EQ(tRegExContains(r.sText, *pRegEx), bFound);
        tsSearchContext c;
        c.m_bUseRegEx = true;
        c.m_pRegEx = pRegEx.get();
        // The first hit is compared by its text below, so storing has to be switched on; without
        // it the pointer would be null.
        c.m_bStoreMatchText = true;
        tcTextSearcher s(L"", c);
        std::vector<tsSearchResult> hits;
        s.SearchText(r.sText, Node(), Attr(), 0, hits);
        ASSERT_EQ(!hits.empty(), bFound);
        if (bFound)
        {
            EXPECT_EQ(std::wstring(hits[0].m_pMatchText), sMatch);
        }
    }
}
