#include "services/vkStringDistance.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>

namespace
{
wxString W(const wchar_t* s) { return wxString(s); }
}

TEST(StringDistance, WeightedEditDistance)
{
    struct
    {
        const wchar_t *a, *b;
        unsigned nDelete, nInsert, nSubstitute, nExpected;
    } aCases[] = {
        {L"", L"abc", 1, 2, 1, 6},
        {L"abc", L"", 3, 1, 1, 9},
        {L"kitten", L"sitting", 1, 1, 1, 3},
        {L"abc", L"ABC", 1, 1, 1, 3},
        {L"abc", L"abc", 5, 5, 5, 0},
        // A substitution dearer than delete plus insert is never chosen.
        {L"a", L"b", 1, 1, 5, 2},
        {L"caf\u00E9", L"cafe", 1, 1, 1, 1},
        {L"\u00FC", L"\u00E9", 1, 1, 1, 1},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.nExpected, tLevenshteinDistance(W(c.a), W(c.b), c.nDelete, c.nInsert, c.nSubstitute))
            << std::wstring(c.a) << " / " << std::wstring(c.b);
    EXPECT_EQ(3u, tLevenshteinDistance(W(L"kitten"), W(L"sitting")));
}

TEST(StringDistance, DistanceWithTranspositions)
{
    struct
    {
        const wchar_t *a, *b;
        int nDelete, nInsert, nSubstitute, nTranspose, nExpected;
    } aCases[] = {
        {L"", L"abc", 7, 7, 7, 7, 3},
        {L"abc", L"", 7, 7, 7, 7, 3},
        {L"abcd", L"abdc", 1, 1, 1, 1, 1},
        // The first two characters are never taken as transposed.
        {L"ab", L"ba", 1, 1, 1, 1, 2},
        {L"bbbbb", L"c", 1, 1, 1, 1, 5},
        {L"kitten", L"sitting", 1, 1, 1, 1, 3},
        {L"xabcd", L"xabdc", 1, 1, 1, 1, 1},
        {L"abcd", L"abdc", 1, 1, 1, 5, 2},
        // Non-ASCII letters are compared as themselves, as in the weighted
        // form, not all as one unknown byte.
        {L"\u00E9", L"\u00FC", 1, 1, 1, 1, 1},
        {L"caf\u00E9", L"caf\u00FC", 1, 1, 1, 1, 1},
        {L"\u00E9t\u00E9", L"\u00E9t\u00E9", 1, 1, 1, 1, 0},
        {L"ab\u00E9\u00FC", L"ab\u00FC\u00E9", 1, 1, 1, 1, 1},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.nExpected,
                  tLevenshteinDistance(W(c.a), W(c.b), c.nDelete, c.nInsert, c.nSubstitute, c.nTranspose))
            << std::wstring(c.a) << " / " << std::wstring(c.b);
}

TEST(StringDistance, LongTextsInBoundedMemory)
{
    // Two 20,000-character texts that differ in every tenth character and in
    // one swapped pair; the transposition form keeps three rows, not a
    // 400-million-cell matrix.
    std::wstring a, b;
    for (int i = 0; i < 20000; ++i)
    {
        a += static_cast<wchar_t>(L'a' + i % 26);
        b += i % 10 == 0 ? L'\u00E9' : static_cast<wchar_t>(L'a' + i % 26);
    }
    std::swap(b[101], b[102]);
    // The swapped pair costs two substitutions here and one transposition
    // below.
    EXPECT_EQ(2002u, tLevenshteinDistance(wxString(a), wxString(b)));
    EXPECT_EQ(2001, tLevenshteinDistance(wxString(a), wxString(b), 1, 1, 1, 1));
}

TEST(StringDistance, PhoneticCodes)
{
    struct
    {
        const wchar_t* sWord;
        const char* sExpected;
    } aCases[] = {
        {L"market", "M623"},
        {L"llama", "L500"},
        {L"school", "S240"},
        {L"backache", "B200"},
        {L"a", "A000"},
        {L"", ""},
        {L",wall", ""},
        {L"stone,wall", "S350"},
        {L"o'clock", "O242"},
        {L"Robert", "R163"},
        // A first character that is not a letter is kept as it is.
        {L"#ab", "#100"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.sExpected, tSoundex(W(c.sWord)).ToStdString()) << std::wstring(c.sWord);
}
