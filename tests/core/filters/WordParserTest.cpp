/*
 * Checks how text is cut into words, how words are counted and trimmed, and how words and sentence
 * breaks are found by position. The parser takes a Start, any number of ParseWordsNext chunks and
 * a ParseWordsEnd, and hands each word to an overridden GotWord or to a receiver. A one-shot form
 * does the same for a complete string through a callback of its own. The counter follows the same
 * start, next and end pattern for chunked text and keeps a map of frequencies beside a running
 * total.
 */
#include "filters/vkWordParser.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace
{
// Records words with their positions.
class tcRecorder : public tcWordParser
{
public:
    // Also checks, for each word, that the reported length fits the string handed over.
    void GotWord(const wchar_t* sWord, unsigned int uPosition, unsigned int uLength) override
    {
        aWords.emplace_back(sWord);
        aPositions.push_back(uPosition);
        EXPECT_EQ(uLength, aWords.back().size());
    }
    void GotWordOneShot(const wchar_t* sWord, unsigned int) override { aOneShot.emplace_back(sWord); }
    std::vector<std::wstring> aWords;
    std::vector<unsigned int> aPositions;
    std::vector<std::wstring> aOneShot;
};

std::vector<std::wstring> Words(const std::wstring& s, bool bLower = false)
{
    tcRecorder r;
    // With a null receiver the words arrive at the GotWord override of the recorder itself.
    r.Start(nullptr, bLower);
    r.ParseWordsNext(s.c_str(), static_cast<unsigned int>(s.size()));
    r.ParseWordsEnd();
    // The one-shot form cuts the same words.
    tcRecorder o;
    // The one-shot form is called without Start, so the lower-case flag has to be set by hand.
    o.m_bLowerCase = bLower;
    o.ParseWordsOneShot(s.c_str());
    EXPECT_EQ(r.aWords, o.aOneShot) << "one-shot differs for the same text";
    return r.aWords;
}

typedef std::vector<std::wstring> tvW;
}

TEST(WordParser, TokenizerCases)
{
    // Longer than the word limit: 40 characters come out as one word of 31, and the other 9 are
    // dropped, not returned as a second word.
    const std::wstring s40(40, L'x');
    // An apostrophe stays only between word characters, and a doubled one separates. The curly one
    // is also kept at the start of a word. An em dash joins and an en dash separates. The cases
    // with 30 and 31 letters put a closing apostrophe right at the length limit, where it must
    // still be dropped and the next word still be found.
    struct
    {
        std::wstring sText;
        tvW aWords;
    } cases[] = {
        {L"don't", {L"don't"}},
        {L"dogs' tails", {L"dogs", L"tails"}},
        {L"'quoted'", {L"quoted"}},
        {L"dogs'", {L"dogs"}},
        {L"it\u2019s", {L"it\u2019s"}},
        {L"a \u2019tis", {L"a", L"\u2019tis"}},
        {L"dogs\u2019 x", {L"dogs", L"x"}},
        {L"rock'n'roll", {L"rock'n'roll"}},
        {L"a''b", {L"a", L"b"}},
        {L"well-known abc123", {L"well-known", L"abc123"}},
        {L"a+b", {L"a", L"b"}},
        {L"a\uFF11b 12", {L"a", L"b", L"12"}},
        {L"x\u00A0y\u060Cz", {L"x", L"y", L"z"}},
        {L"a\u2014b c\u2013d", {L"a\u2014b", L"c", L"d"}},
        {L"\u3007\u3001\u4E00", {L"\u3007", L"\u4E00"}},
        {L"p\u202Aq\u2069r", {L"p", L"q", L"r"}},
        {L"50% c:\\dir", {L"50%", L"c", L"\\dir"}},
        {L"\u00E9t\u00E9 \u0394\u03B5", {L"\u00E9t\u00E9", L"\u0394\u03B5"}},
        {L"  ,,  ", {}},
        {L"", {}},
        {s40 + L" y", {std::wstring(31, L'x'), L"y"}},
        {std::wstring(31, L'x') + L"' z", {std::wstring(31, L'x'), L"z"}},
        {std::wstring(30, L'x') + L"' z", {std::wstring(30, L'x'), L"z"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Words(c.sText), c.aWords) << "text: " << wxString(c.sText).utf8_str();
}

TEST(WordParser, EverySeparatorGroupSeparates)
{
    // Adds samples from further separator groups to the listed separators, many of them at the
    // edge of a group.
    const std::wstring aSeps = std::wstring(g_sWordSeparators) +
                               L"\u0001\u001F \u2018\u201C\u201D\u2020\u2021\u2022\u2026\u203A\u202C\u2067"
                               L"\u2192\u25CF\u3000\u3006\u3008\u3020\uFF01\uFF08\uFF10\uFF20";
    for (wchar_t c : aSeps)
        EXPECT_TRUE(tIsWordSeparator(c)) << std::hex << int(c);
    // Several of these are direct neighbours of separators: U+3007 lies between U+3006 and U+3008,
    // and U+FF21 follows U+FF20. They catch a range that is one too wide.
    for (wchar_t c : std::wstring(L"Az09-%\\\u2014\u2019\u3007\uFF02\uFF21\u00E9\u0627"))
        EXPECT_FALSE(tIsWordSeparator(c)) << std::hex << int(c);
    // Tested apart, because a loop over a wstring does not reach its terminating zero.
    EXPECT_TRUE(tIsWordSeparator(0));
    // The cast keeps this value only where wchar_t has more than 16 bits, as on Linux.
    EXPECT_FALSE(tIsWordSeparator(static_cast<wchar_t>(0x1F600)));
    EXPECT_EQ(std::wstring(g_sWordSeparators).size(), 33u);
}

TEST(WordParser, LowerCasingAndPositions)
{
    EXPECT_EQ(Words(L"The THE the", true), (tvW{L"the", L"the", L"the"}));
    EXPECT_EQ(Words(L"\u00C9T\u00C9", true), (tvW{L"\u00E9t\u00E9"}));
    tcRecorder r;
    r.Start(nullptr, false);
    const std::wstring s = L"ab, cd's x";
    r.ParseWordsNext(s.c_str(), static_cast<unsigned int>(s.size()));
    r.ParseWordsEnd();
    EXPECT_EQ(r.aWords, (tvW{L"ab", L"cd's", L"x"}));
    // Positions are offsets of each word's first character: "cd's" starts at 4, after "ab, ", and
    // "x" at 9.
    EXPECT_EQ(r.aPositions, (std::vector<unsigned int>{0, 4, 9}));
}

TEST(WordParser, ChunksZeroCharacterAndReceiver)
{
    struct tcCollect : tcWordParserReceiver
    {
        tvW a;
        void GotWord(const wchar_t* s) override { a.emplace_back(s); }
    } recv;
    tcWordParser p;
    // A word split across chunks comes once, whole; so does a held
    // apostrophe decided by the next chunk.
    p.Start(&recv, false);
    p.ParseWordsNext(L"hel", 3);
    p.ParseWordsNext(L"lo don", 6);
    p.ParseWordsNext(L"'", 1);
    p.ParseWordsNext(L"t dogs'", 7);
    p.ParseWordsNext(L" end", 4);
    // Nothing follows "end" in the text, and the parser cannot know that the word is complete
    // until this call.
    p.ParseWordsEnd();
    EXPECT_EQ(recv.a, (tvW{L"hello", L"don't", L"dogs", L"end"}));
    // A zero character ends the chunk; the text before it still counts.
    recv.a.clear();
    // The same parser is started again, so nothing may carry over from the first text.
    p.Start(&recv, false);
    const wchar_t aText[] = {L'a', L'b', L' ', L'c', 0, L'd', L' ', L'e'};
    p.ParseWordsNext(aText, 8);
    p.ParseWordsEnd();
    EXPECT_EQ(recv.a, (tvW{L"ab", L"c"}));
}

TEST(WordCounter, CountsFrequenciesAndTotals)
{
    tcWordCounter c;
    c.CountWords(std::wstring(L"The cat and THE dog"), true);
    // The total counts all 5 words, while the map has 4 entries because "The" and "THE" fall
    // together as "the".
    EXPECT_EQ(c.m_uTotalWords, 5u);
    EXPECT_EQ(c.m_Words.at(L"the"), 2u);
    EXPECT_EQ(c.m_Words.size(), 4u);
    // With false the total still rises from 5 to 6, yet the count for "cat" reads 1 afterwards.
    c.CountWords(wxString(L"cat"), false);
    EXPECT_EQ(c.m_uTotalWords, 6u);
    EXPECT_EQ(c.m_Words.at(L"cat"), 1u);
    c.CountWordsStart(true);
    // "cat" is split over two pieces and must count as one word, bringing its count to 2.
    c.CountWordsNext(L"ca", 2);
    c.CountWordsNext(L"t x", 3);
    c.CountWordsEnd();
    EXPECT_EQ(c.m_Words.at(L"cat"), 2u);
    c.Reset();
    EXPECT_TRUE(c.m_Words.empty());
    EXPECT_EQ(c.m_uTotalWords, 0u);
    // Counting goes on after Reset without a new CountWordsStart.
    c.CountWordsNext(L"again", 5);
    c.CountWordsEnd();
    EXPECT_EQ(c.m_Words.at(L"again"), 1u);
}

TEST(WordCounter, TrimDropsRarestFirstInKeyOrder)
{
    tcWordCounter c;
    c.m_uMaxWords = 5;
    c.m_uTrimTo = 3;
    // d e g occur once, a b c twice, so the trim keeps a b c.
    c.CountWords(std::wstring(L"a a b b c c d e"), true);
    // Five different words equal m_uMaxWords, and only the sixth, "g", sets off the trim down to
    // m_uTrimTo.
    EXPECT_EQ(c.m_Words.size(), 5u) << "no trim at the bound";
    c.CountWords(std::wstring(L"g"), true);
    std::vector<std::wstring> aKeys;
    for (const auto& w : c.m_Words)
        aKeys.push_back(w.first);
    EXPECT_EQ(aKeys, (tvW{L"a", L"b", L"c"}));
    // Trimming shrinks the map but not the total: 8 words and then 1 make 9.
    EXPECT_EQ(c.m_uTotalWords, 9u);
    // With too few rare words the threshold rises; earlier keys go first.
    tcWordCounter d;
    d.m_uMaxWords = 4;
    d.m_uTrimTo = 2;
    d.CountWords(std::wstring(L"b b c c a a e e d"), true);
    aKeys.clear();
    for (const auto& w : d.m_Words)
        aKeys.push_back(w.first);
    // "d" is the fifth word and starts the trim. Dropping it leaves four words that occur twice,
    // so the threshold rises to 2, and "a" and "b" go first by key order until two are left.
    EXPECT_EQ(aKeys, (tvW{L"c", L"e"}));
    // The words kept keep their counts.
    d.CountWords(std::wstring(L"c"), true);
    EXPECT_EQ(d.m_Words.at(L"c"), 3u);
}

TEST(WordHelpers, CountAndNthWord)
{
    EXPECT_EQ(tCountWords(L""), 0);
    EXPECT_EQ(tCountWords(L"a b"), 2);
    EXPECT_EQ(tCountWords(L"don't stop, \u2019tis"), 3);
    // Here 0 means the same as 1, and a negative or too large number gives an empty text. Unlike
    // the word count above, these helpers split "don't" at the straight apostrophe into "don" and
    // "t".
    struct
    {
        const wchar_t* sText;
        int n;
        const wchar_t* sFirst;
        const wchar_t* sLast;
    } cases[] = {
        {L"Hello, world!", 0, L"Hello", L"world"},
        {L"Hello, world!", 1, L"Hello", L"world"},
        {L"Hello, world!", 2, L"world", L"Hello"},
        {L"Hello, world!", 3, L"", L""},
        {L"Hello, world!", -1, L"", L""},
        {L"", 1, L"", L""},
        {L"don't", 2, L"t", L"don"},
        {L"\u2019tis x", 1, L"\u2019tis", L"x"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(tGetNthWord(c.sText, c.n), wxString(c.sFirst)) << c.n;
        EXPECT_EQ(tGetNthWordFromEnd(c.sText, c.n), wxString(c.sLast)) << c.n;
    }
}

TEST(WordHelpers, SentenceBreaks)
{
    const wxString sGreek = L"\u03B1\u03B2;\u03B3\u03B4.";
    struct
    {
        // The semicolon at index 2 ends a sentence only for Greek, where it is the question mark.
        // "el" must be lower case and be the whole language part, so "EL" and "ell" do not count.
        // The others find the full stop at 5.
        const wchar_t* sLang;
        int nFirst;
    } cases[] = {{L"el", 2}, {L"el-GR", 2}, {L"EL", 5}, {L"en", 5}, {L"", 5}, {nullptr, 5}, {L"ell", 5}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(tFindSentenceBreakCharacter(sGreek, c.sLang), c.nFirst);
        EXPECT_EQ(tFindSentenceBreakCharacterFromEnd(sGreek, c.sLang), 5);
    }
    EXPECT_EQ(tFindSentenceBreakCharacter(L"no break", nullptr), -1);
    EXPECT_EQ(tFindSentenceBreakCharacterFromEnd(L"a\u3002b\uFF1Fc", nullptr), 3);
    EXPECT_EQ(tFindSentenceBreakCharacter(L"x\u061Fy\u06D4", nullptr), 1);
    const std::wstring s = L"A. B! C?";
    EXPECT_EQ(tFindSentenceBreakCharacterW(s, 0, nullptr), 1u);
    // The search includes its start index: from 2 it finds the "!" at 4, and from 7 the "?" at 7
    // itself. A start at or past the end gives ~0u, as this form returns an unsigned value and not
    // -1.
    EXPECT_EQ(tFindSentenceBreakCharacterW(s, 2, nullptr), 4u);
    EXPECT_EQ(tFindSentenceBreakCharacterW(s, 7, nullptr), 7u);
    EXPECT_EQ(tFindSentenceBreakCharacterW(s, 8, nullptr), ~0u);
    EXPECT_EQ(tFindSentenceBreakCharacterW(s, 100, nullptr), ~0u);
}
