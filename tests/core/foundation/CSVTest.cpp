/*
 * Checks CSV quoting, the whitespace test and the surrogate and UTF-32 conversions, mostly by
 * input and expected output, with no state shared between tests. Code points above U+FFFF are held
 * in a single wchar_t, so the expectations need a 32-bit wchar_t.
 */
#include "foundation/vkCSV.h"

#include <gtest/gtest.h>
#include <wx/string.h>

// A quote or comma makes the field quoted, with inner quotes doubled: a"b becomes "a""b". A line
// break or semicolon alone does not.
TEST(CSV, EscapingQuotesOnlyForQuoteOrComma)
{
    struct
    {
        const wchar_t* sIn;
        const wchar_t* sWant;
    } aCases[] = {
        {L"abc", L"abc"},
        {L"a,b", L"\"a,b\""},
        {L"a\"b", L"\"a\"\"b\""},
        {L"line\nbreak\t; ", L"line\nbreak\t; "},
        {L"", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tEscapeCSVString(c.sIn), wxString(c.sWant)) << c.sIn;
}

// Only pairs of quotes shrink: four quotes become two, and single enclosing quotes stay.
TEST(CSV, UnescapingMakesDoubledQuotesSingleAndKeepsTheRest)
{
    struct
    {
        const wchar_t* sIn;
        const wchar_t* sWant;
    } aCases[] = {
        {L"a\"\"b", L"a\"b"},
        {L"\"abc\"", L"\"abc\""},
        {L"abc\"", L"abc\""},
        {L"\"\"\"\"", L"\"\""},
        {L"", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tUnEscapeCSVString(c.sIn), wxString(c.sWant)) << c.sIn;
    // Escaping and unescaping give back the text within the enclosing quotes.
    EXPECT_EQ(tUnEscapeCSVString(tEscapeCSVString(L"say \"hi\"")), wxString(L"\"say \"hi\"\""));
}

// The separators 28 to 31 count as whitespace; the no-break space 160 and the ideographic space
// 0x3000 do not.
TEST(CSV, WhitespaceIsTheLibrarySet)
{
    for (int c : {9, 10, 11, 12, 13, 28, 29, 30, 31, 32})
        EXPECT_TRUE(tIsWhitespace(static_cast<wchar_t>(c))) << c;
    for (int c : {0, 8, 14, 27, 33, 160, 0x3000})
        EXPECT_FALSE(tIsWhitespace(static_cast<wchar_t>(c))) << c;
}

TEST(CSV, SurrogatePairs)
{
    EXPECT_EQ(tSurrogatePairToChar(0xD840, 0xDC00), 0x20000);
    // 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
    EXPECT_EQ(tSurrogatePairToChar(0xD83D, 0xDE00), 0x1F600);
    EXPECT_TRUE(tIsSurrogateHi(0xD800));
    EXPECT_TRUE(tIsSurrogateHi(0xDBFF));
    EXPECT_FALSE(tIsSurrogateHi(0xDC00));
    EXPECT_TRUE(tIsSurrogateLo(0xDFFF));
    EXPECT_FALSE(tIsSurrogateLo(0xE000));
    EXPECT_FALSE(tIsSurrogatePair(nullptr));
    const wchar_t aPair[] = {0xD83D, 0xDE00, 0};
    EXPECT_TRUE(tIsSurrogatePair(aPair));
    // From the second unit on there is a low surrogate and then the terminator, which is no pair.
    EXPECT_FALSE(tIsSurrogatePair(aPair + 1));

    const wchar_t s[] = {L'a', 0xD83D, 0xDE00, 0xD83D, 0};
    EXPECT_EQ(tUTF16StringCharToUTF32(s, 0), L'a');
    EXPECT_EQ(tUTF16StringCharToUTF32(s, 1), 0x1F600);
    // A low surrogate alone, and a high surrogate before the terminator, stay.
    EXPECT_EQ(tUTF16StringCharToUTF32(s, 2), 0xDE00);
    EXPECT_EQ(tUTF16StringCharToUTF32(s, 3), 0xD83D);
    EXPECT_EQ(tUTF16StringCharToUTF32(nullptr, 0), 0);
}

TEST(CSV, UTF32Strings)
{
    EXPECT_EQ(tUTF32CharToString(0x1F600), std::wstring(1, static_cast<wchar_t>(0x1F600)));
    const tUTF32CHAR a[] = {0x41, 0x1F600, 0};
    EXPECT_EQ(tUTF32ToStr(a), std::wstring(L"A") + static_cast<wchar_t>(0x1F600));
    EXPECT_EQ(tUTF32ToStr(nullptr), L"");
    tUTF32String u = tWChar2UTF32(L"xy");
    ASSERT_EQ(u.size(), 2u);
    EXPECT_EQ(u[0], 0x78u);
    EXPECT_EQ(u[1], 0x79u);
    EXPECT_TRUE(tWChar2UTF32(nullptr).empty());
}
