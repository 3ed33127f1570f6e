/*
 * Checks the text helpers behind links, headword lookup and small conversions. Most tests walk a
 * table of input and expected output and print the input on failure, so a new case is one more
 * row. Escaping returns a new string, while unescaping rewrites the one it is given. The loose
 * matching functions are checked against each other: where two headwords compare as equal, their
 * keys must be equal too. The last tests cover Roman numerals, zeroed buffers, number parsing and
 * formatted writes to a stream.
 */
#include "foundation/vkURL.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/string.h>

#include <string>
#include <thread>

// The percent sign is escaped like the other reserved characters, so escaping twice changes the
// text again: "50%" gives "50%25", and a second pass would give "50%2525". Non-ASCII letters and
// ~*!'()-_. pass through unchanged.
TEST(URLEscape, TableCharactersBecomeEscapesOnce)
{
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } kCases[] = {
        {L"a b%c", L"a%20b%25c"},
        {L"50%", L"50%25"},
        {L"\u00E9~*!'()-_.", L"\u00E9~*!'()-_."},
        {L"\"#$&+,/:;<=>?@[]{|}", L"%22%23%24%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5D%7B%7C%7D"},
        {L"", L""},
    };
    for (const auto& k : kCases)
        EXPECT_EQ(tURLEscape(wxString(k.sIn)), wxString(k.sOut)) << k.sIn;
}

// Decoding is a single pass, so "%2541" stops at "%41" and does not go on to "A". The decoded
// bytes are read as UTF-8 where they form a valid sequence; otherwise each one becomes the
// character of the same value, as "%E9" becomes U+00E9. A plus sign is not turned into a space.
TEST(URLUnescape, DecodesValidEscapesThenUTF8)
{
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } kCases[] = {
        {L"%C3%A9", L"\u00E9"},
        {L"a%2", L"a%2"},
        {L"%41%42", L"AB"},
        {L"%2541", L"%41"},
        {L"%zz%4", L"%zz%4"},          // not hexadecimal: kept
        {L"%F0%9F%98%80", L"\U0001F600"}, // four-byte sequences too
        {L"caf\u00E9%20x", L"caf\u00E9 x"}, // unescaped non-ASCII is kept
        {L"%E9t%E9", L"\u00E9t\u00E9"},     // bytes that are not UTF-8 stay as they are
        {L"%C3", L"\u00C3"},
        {L"%ED%A0%80", L"\u00ED\u00A0\u0080"}, // a surrogate is no character
        {L"a+b", L"a+b"},
    };
    for (const auto& k : kCases)
    {
        std::wstring s = k.sIn;
        tURLUnescape(s);
        EXPECT_EQ(s, k.sOut) << k.sIn;
    }
}

TEST(LooseMatch, HeadwordsCompareIgnoringCaseAccentsAndPunctuation)
{
    const struct
    {
        const wchar_t* a;
        const wchar_t* b;
        // The exact result is compared, not just its sign, so the function has to return -1, 0 or
        // 1. Position matters for blanks: "- x" equals "x", but " -x" sorts before it. Not every
        // accent is folded either: U+00C9 matches "e", while U+00D1 stays greater than "N".
        int n;
    } kCases[] = {
        {L"Caf\u00E9", L"cafe", 0},
        {L"well-known", L"wellknown", 0},
        {L"(a)b", L"ab", 0},
        {L"ab", L"abc", -1},
        {L"abc", L"ab", 1},
        {L"\u00D1", L"\u00D1", 0},
        {L"\u00D1", L"N", 1},
        {L"- x", L"x", 0},
        {L" -x", L"x", -1},
        {L"word!", L"word", 0},
        {L"\u0160a", L"sa", 0},
        {L"\u014Cba", L"oba", 0},
        {L"\u00C3", L"a", 1},
        {L"", L"", 0},
        {L"?!", L"", 0},
    };
    for (const auto& k : kCases)
    {
        EXPECT_EQ(StrCmpLemmaInexactU(k.a, k.b), k.n) << k.a << " / " << k.b;
        std::wstring sKey = tLooseMatchKey(k.b);
        if (k.n == 0)
        {
            EXPECT_EQ(tLooseMatchKey(k.a), sKey) << k.a;
            EXPECT_EQ(tLooseMatchCompare(k.a, sKey.c_str()), 0) << k.a;
        }
    }
    EXPECT_EQ(tLooseMatchKey(L"Well-Known (\u00C9t\u00E9)"), L"wellknownete");
    EXPECT_EQ(tLooseMatchKey(L""), L"");
    // The key is taken as it stands.
    EXPECT_EQ(tLooseMatchCompare(L"abc", L"ABC"), 1);
}

TEST(LooseMatch, KeyBufferIsCutAndTerminated)
{
    // Filled with a letter beforehand, so that a missing terminator would show up as trailing x
    // characters.
    wchar_t a[8] = {L'x', L'x', L'x', L'x', L'x', L'x', L'x', L'x'};
    // The size includes the terminator and the return value does not: size 3 leaves room for "ab"
    // and returns 2, and size 1 holds the terminator alone and returns 0.
    EXPECT_EQ(tLooseMatchKeyToBuffer(L"abcd", a, 3), 2u);
    EXPECT_EQ(std::wstring(a), L"ab");
    EXPECT_EQ(tLooseMatchKeyToBuffer(L"A-b c", a, 8), 3u);
    EXPECT_EQ(std::wstring(a), L"abc");
    EXPECT_EQ(tLooseMatchKeyToBuffer(L"abc", a, 1), 0u);
    EXPECT_EQ(a[0], 0);
}

// Thousands are simply repeated, so 4000 is "mmmm"; zero and negative numbers give empty text.
TEST(RomanNumerals, LowerCaseWithoutUpperBound)
{
    const struct
    {
        int n;
        const wchar_t* s;
    } kCases[] = {{1994, L"mcmxciv"}, {4, L"iv"}, {9, L"ix"}, {14, L"xiv"}, {40, L"xl"}, {3999, L"mmmcmxcix"},
                  {4000, L"mmmm"},    {0, L""},   {-5, L""}};
    for (const auto& k : kCases)
        EXPECT_EQ(tToRomanNumerals(k.n), wxString(k.s)) << k.n;
}

TEST(SmallHelpers, BufferNumbersAndCloudFolder)
{
    // A requested length of 0 is raised to 1, which leaves room for a terminator.
    tcStrBufManager b0(0);
    EXPECT_EQ(b0.m_uLen, 1u);
    EXPECT_EQ(b0.m_pBuf[0], 0);
    tcStrBufManager b(5);
    EXPECT_EQ(b.m_uLen, 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b.m_pBuf[i], 0);
    EXPECT_EQ(_wtoi(L"42abc"), 42);
    EXPECT_EQ(_wtoi(static_cast<const wchar_t*>(nullptr)), 0);
    EXPECT_EQ(_wtoi(L""), 0);
    EXPECT_EQ(_wtoi(wxString(L"-7")), -7);
    EXPECT_TRUE(tGetDropboxPath().empty());
}

TEST(StreamAppend, WritesFormattedBytesOnEveryThread)
{
    wxMemoryOutputStream out;
    tStreamAppend(&out, nullptr);
    EXPECT_EQ(out.GetSize(), 0u);
    tStreamAppend(&out, "%d-%s;", 12, "ab");
    std::thread t([&] { tStreamAppend(&out, "%s", "x"); });
    // The join comes before the stream is read, so the second append has ended by then.
    t.join();
    std::string s(out.GetSize(), '\0');
    out.CopyTo(&s[0], s.size());
    EXPECT_EQ(s, "12-ab;x");
}
