/*
 * Tests the generators of random words, sentences and files, and a sort fuzzer, by properties that
 * must hold whatever text comes out: alphabet, length, number of words and valid encoding. Each
 * test seeds the C library's random numbers first, so a failure can be repeated with the same
 * seed.
 */
#include "services/vkTestData.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkUtils.h"
#include "languages/vkSort.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
// An empty string passes, which is why the callers check the length separately.
bool AllIn(const std::wstring& s, const std::wstring& sPool)
{
    for (wchar_t c : s)
        if (sPool.find(c) == std::wstring::npos)
            return false;
    return true;
}

// The 27 code points from U+05D0 to U+05EA, final letter forms included.
const std::wstring kHebrew = L"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DA\u05DB\u05DC\u05DD"
                             L"\u05DE\u05DF\u05E0\u05E1\u05E2\u05E3\u05E4\u05E5\u05E6\u05E7\u05E8\u05E9\u05EA";
const std::wstring kGreekConsonants = L"\u03B2\u03B3\u03B4\u03B6\u03B8\u03BA\u03BB\u03BC\u03BD\u03BE\u03C0\u03C1"
                                      L"\u03C3\u03C2\u03C4\u03C6\u03C7\u03C8";
const std::wstring kGreekVowels = L"\u03B1\u03B5\u03B7\u03B9\u03BF\u03C5\u03C9";
const std::wstring kLatin = L"abcdefghijklmnopqrstuvwxyz";

// Counts its comparisons.
class tcCountingSort : public tcSort
{
public:
    // Reduces the result of compare to -1, 0 or 1; the comparison n > 0 supplies the last two.
    int Cmp(const wchar_t* a, const wchar_t* b) override
    {
        ++nCalls;
        const int n = std::wstring(a).compare(b);
        return n < 0 ? -1 : n > 0;
    }
    int nCalls = 0;
};
}

TEST(TestData, WordsUseTheirLanguagesPools)
{
    std::srand(1234);
    for (int i = 0; i < 500; ++i)
    {
        const std::wstring sHebrew = tGenFakeWord(L"he");
        EXPECT_GE(sHebrew.size(), 1u);
        EXPECT_LE(sHebrew.size(), 5u);
        EXPECT_TRUE(AllIn(sHebrew, kHebrew));

        const std::wstring sGreek = tGenFakeWord(L"el-GR");
        ASSERT_GE(sGreek.size(), 2u);
        EXPECT_LE(sGreek.size(), 10u);
        // Greek words are built from consonant and vowel pairs, so two to ten letters means one to
        // five pairs, with consonants at the even indices.
        EXPECT_EQ(0u, sGreek.size() % 2);
        for (size_t k = 0; k < sGreek.size(); ++k)
            EXPECT_NE(std::wstring::npos, (k % 2 ? kGreekVowels : kGreekConsonants).find(sGreek[k])) << k;

        // A null language code must fall back to the same Latin letters as a code without a pool
        // of its own.
        for (const wchar_t* sCode : {L"de", static_cast<const wchar_t*>(nullptr)})
        {
            const std::wstring sLatin = tGenFakeWord(sCode);
            EXPECT_GE(sLatin.size(), 1u);
            EXPECT_LE(sLatin.size(), 10u);
            EXPECT_TRUE(AllIn(sLatin, kLatin)) << sLatin;
        }
    }
}

TEST(TestData, SentencesAndTheirCounts)
{
    std::srand(99);
    // Equal bounds fix the number of words: three words have two spaces between them.
    const std::wstring s = tGenFakeSentence(3, 3, true);
    EXPECT_EQ(2, std::count(s.begin(), s.end(), L' '));
    EXPECT_EQ(std::wstring::npos, s.find(L"  "));
    EXPECT_TRUE(s[0] >= L'A' && s[0] <= L'Z') << s;
    // A range the wrong way round gives the smaller count, not a crash.
    const std::wstring sBackwards = tGenFakeSentence(4, 2, false);
    // Three spaces mean four words, so the first argument decides when it is larger than the
    // second.
    EXPECT_EQ(3, std::count(sBackwards.begin(), sBackwards.end(), L' '));
    EXPECT_TRUE(tGenFakeSentence(0, 0, true).empty());
    // The same seed gives the same text.
    std::srand(7);
    const std::wstring a = tGenFakeSentenceRandomLanguage(1, 20, true);
    std::srand(7);
    EXPECT_EQ(a, tGenFakeSentenceRandomLanguage(1, 20, true));
}

TEST(TestData, SurrogatePairString)
{
    for (unsigned nSeed = 1; nSeed <= 30; ++nSeed)
    {
        std::srand(nSeed);
        const std::wstring s = tGenSurrogatePairTestString();
        ASSERT_FALSE(s.empty());
        // The comparison relies on a wchar_t of 32 bits, where a character above U+FFFF takes one
        // element.
        EXPECT_EQ(static_cast<wchar_t>(0x1F334), s[0]);
        EXPECT_NE(std::wstring::npos, s.find(L" surrogate pairs (\U0001F34C\U0001F34C\U0001F34C)\U0001F4A9"));
        // The loop starts one element beyond nTail, so the character directly after the marker is
        // not checked, and a string that ends there is accepted.
        const size_t nTail = s.find(L'\U0001F4A9') + 1;
        for (size_t k = nTail + 1; k < s.size(); ++k)
            EXPECT_TRUE(s[k] >= 0x1F300 && s[k] <= 0x1F5FF);
    }
}

TEST(TestData, FakeFilesAreValidUTF8)
{
    const std::string sDir = qtest::MakeTempDir("fakefiles");
    int nEmpty = 0, nWithSurrogates = 0;
    for (unsigned nSeed = 1; nSeed <= 60; ++nSeed)
    {
        std::srand(nSeed);
        const bool bSurrogates = nSeed % 2 == 0;
        const std::string sPath = sDir + "/fake" + std::to_string(nSeed) + ".txt";
        ASSERT_TRUE(tCreateFakeRandomFile(wxString::FromUTF8(sPath).ToStdWstring(), bSurrogates, 20));
        const std::string sBytes = qtest::ReadFile(sPath);
        // An empty file is a permitted outcome, but it has no byte order mark to check, so it is
        // just counted.
        if (sBytes.empty())
        {
            ++nEmpty;
            continue;
        }
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test. The next step skips the three bytes of the mark.
        ASSERT_EQ(0u, sBytes.rfind("\xEF\xBB\xBF", 0));
        std::wstring sText;
        ASSERT_TRUE(tUTF8AppendTo(sBytes.c_str() + 3, sText)) << sPath;
        bool bAbovePlane = false;
        for (wchar_t c : sText)
            bAbovePlane = bAbovePlane || static_cast<unsigned>(c) > 0xFFFF;
        // A file without surrogates must have no character above U+FFFF. The reverse is not
        // required of a single file, since chance may leave them out, so the total is checked
        // after the loop.
        if (!bSurrogates)
        {
            EXPECT_FALSE(bAbovePlane) << sPath;
        }
        nWithSurrogates += bAbovePlane;
    }
    EXPECT_GT(nWithSurrogates, 0);
    EXPECT_LT(nEmpty, 10);

    // No paragraphs asked for: a file with its mark and nothing else (or,
    // one time in fifty, an empty one).
    std::srand(3);
    const std::string sNone = sDir + "/none.txt";
    ASSERT_TRUE(tCreateFakeRandomFile(wxString::FromUTF8(sNone).ToStdWstring(), true, 0));
    const std::string sNoneBytes = qtest::ReadFile(sNone);
    EXPECT_TRUE(sNoneBytes == "\xEF\xBB\xBF" || sNoneBytes.empty()) << sNoneBytes.size();
    EXPECT_FALSE(tCreateFakeRandomFile(L"/no/such/folder/fake.txt", true, 5));
}

TEST(TestData, SortFuzzComparesEachPair)
{
    tcCountingSort sort;
    std::srand(5);
    // Twenty-five rounds must cost exactly 25 calls of Cmp, one for each pair.
    tSortFuzzTest(&sort, 25, false);
    EXPECT_EQ(25, sort.nCalls);
    // With no sort object the call has to return without using the pointer.
    tSortFuzzTest(nullptr, 25, true);
}
