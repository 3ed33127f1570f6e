#include "foundation/vkHelpers.h"
#include "foundation/vkMemory.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <string>

TEST(Strings, NumbersReadTheLeadingNumberAndOutOfRangeIsZero)
{
    EXPECT_DOUBLE_EQ(tToNumber(L"3.5kg"), 3.5);
    EXPECT_DOUBLE_EQ(tToNumber(L"abc"), 0.0);
    EXPECT_DOUBLE_EQ(tToNumber(L" -2"), -2.0);
    EXPECT_DOUBLE_EQ(tToNumber(nullptr), 0.0);
    EXPECT_FLOAT_EQ(tStringToFloat(L"0.25"), 0.25f);
    EXPECT_EQ(tStringToInt(L"4294967297"), 1);
    EXPECT_EQ(tStringToLong(L"0x10"), 0);
    EXPECT_EQ(tStringToLong(L"12345678901234567890"), 0);
    EXPECT_EQ(tStringToLong(L"-42 apples"), -42);
    EXPECT_EQ(tStringToInt64(L"9000000000"), 9000000000LL);
    EXPECT_EQ(tStringToID(L"10001"), 10001);
    EXPECT_EQ(tStringToInt(nullptr), 0);
    EXPECT_EQ(tcStringConv::StringDecToPointer(L"4096"), 4096);
}

TEST(Strings, WholeNumbersAreDigitsWithAtMostOneLeadingSign)
{
    const struct
    {
        const wchar_t* sText;
        bool bWhole;
    } aCases[] = {{L"0", true},   {L"-12", true}, {L"+7", true},  {L"", false},   {L"-", false},
                  {L"+-1", false}, {L"1.0", false}, {L" 1", false}, {L"1 ", false}, {L"12a", false}};
    for (const auto& c : aCases)
        EXPECT_EQ(tIsWholeNumber(c.sText), c.bWhole) << c.sText;
}

TEST(Strings, NumbersAndPointersAsText)
{
    EXPECT_EQ(tPointerToStringHex(reinterpret_cast<const void*>(255)), L"00000000000000ff");
    EXPECT_EQ(tPointerToStringDec(reinterpret_cast<const void*>(255)), L"255");
    EXPECT_EQ(tIntToString(-7), L"-7");
    EXPECT_EQ(tFloatToString(1.5f), L"1.500000");
    EXPECT_EQ(tDoubleToString(2.0), L"2.000000");
}

TEST(Strings, TrimmingRemovesOnlyTheLibraryWhitespace)
{
    struct
    {
        std::wstring sIn;
        std::wstring sBoth, sLeft, sRight;
    } aCases[] = {
        {std::wstring(L"\t x \x1F"), L"x", std::wstring(L"x \x1F"), L"\t x"},
        {L" \r\n\v\f\x1C ", L"", L"", L""},
        {L"\xA0x\xA0", L"\xA0x\xA0", L"\xA0x\xA0", L"\xA0x\xA0"},
        {L"", L"", L"", L""},
    };
    for (const auto& c : aCases)
    {
        std::wstring a = c.sIn, b = c.sIn, r = c.sIn;
        tStrTrim(a);
        tStrTrimL(b);
        tStrTrimR(r);
        EXPECT_EQ(a, c.sBoth);
        EXPECT_EQ(b, c.sLeft);
        EXPECT_EQ(r, c.sRight);
    }
    std::wstring s = L"--x-y--";
    tStrTrimChars(s, L"-");
    EXPECT_EQ(s, L"x-y");
    s = L"xyx";
    tStrTrimChars(s, nullptr);
    EXPECT_EQ(s, L"xyx");
    s = L"abcba";
    tStrTrimCharsL(s, L"ab");
    EXPECT_EQ(s, L"cba");
    tStrTrimCharsR(s, L"ab");
    EXPECT_EQ(s, L"c");
}

TEST(Strings, PiecesOfAString)
{
    EXPECT_EQ(tStrAfterFirst(L"a=b=c", L'='), L"b=c");
    EXPECT_EQ(tStrBeforeFirst(L"a=b=c", L'='), L"a");
    EXPECT_EQ(tStrBeforeFirst(L"abc", L'='), L"abc");
    EXPECT_EQ(tStrAfterFirst(L"abc", L'='), L"");
    EXPECT_EQ(tStrLeft(L"hello", 2), L"he");
    EXPECT_EQ(tStrLeft(L"hello", 0), L"");
    EXPECT_EQ(tStrLeft(L"hi", 5), L"hi");
    EXPECT_EQ(tStrRight(L"hello", 3), L"llo");
    EXPECT_EQ(tStrRight(L"hello", 0), L"");
    EXPECT_EQ(tStrRight(L"hi", 5), L"hi");

    struct
    {
        unsigned int uStart, uCount;
        const wchar_t* sWant;
    } aSub[] = {{1, 3, L"ell"}, {1, 0xFFFFFFFFu, L"ello"}, {1, 10, L"ello"}, {5, 1, L""}, {0, 0, L""}};
    for (const auto& c : aSub)
        EXPECT_EQ(tSubstr(L"hello", c.uStart, c.uCount), c.sWant) << c.uStart << "," << c.uCount;
    EXPECT_EQ(tSubstr(L"", 0, 3), L"");
}

TEST(Strings, WideFormatTakesWideAndNarrowStrings)
{
    EXPECT_EQ(tStrFormat(L"%s=%S", L"k\x00E9y", "v\xC3\xA9"), L"k\x00E9y=v\x00E9");
    // A doubled percent sign stays literal; width and precision stay wide.
    EXPECT_EQ(tStrFormat(L"%%s"), L"%s");
    EXPECT_EQ(tStrFormat(L"[%-4s|%.2s]", L"ab", L"xyz"), L"[ab  |xy]");
    EXPECT_EQ(tStrFormat(L"%d-%04x", 7, 255), L"7-00ff");
    EXPECT_EQ(tStrFormat(nullptr), L"");

    std::wstring s = L"old";
    tStrPrintf(s, L"%d", 5);
    EXPECT_EQ(s, L"5");
    tStrPrintf(s, nullptr);
    EXPECT_EQ(s, L"");
    s = L"a";
    tStrAppendW(s, L"%s", L"b");
    tStrAppendW(s, nullptr);
    EXPECT_EQ(s, L"ab");
}

TEST(Strings, NarrowFormatFollowsTheCLibrary)
{
    EXPECT_EQ(tStrFormat8("%s/%ls/%d", "a", L"b", 3), "a/b/3");
    EXPECT_EQ(tStrFormat8(nullptr), "");
    std::string s = "x";
    tStrAppend(s, "%s", "y");
    tStrAppend(s, nullptr);
    EXPECT_EQ(s, "xy");
}

TEST(Strings, OutputBeyondTheBufferIsEmptyWideAndCutNarrow)
{
    const std::wstring sBig(2100000, L'w');
    EXPECT_EQ(tStrFormat(L"%s", sBig.c_str()), L"");
    std::wstring sOut = L"kept";
    tStrAppendW(sOut, L"%s", sBig.c_str());
    EXPECT_EQ(sOut, L"kept");

    const std::string sNarrow(8400000, 'n');
    std::string sCut = tStrFormat8("%s", sNarrow.c_str());
    EXPECT_EQ(sCut.size(), 8388607u);
    // A text that fits is whole.
    const std::wstring sFits(100000, L'f');
    EXPECT_EQ(tStrFormat(L"%s", sFits.c_str()), sFits);
}

// Each thread formats into a buffer of its own: a long text still fits up to
// the cap, but the buffer is small again afterwards, so that many threads
// (a server's) do not each keep megabytes.
TEST(Strings, LongTextsFitUpToTheCapAndTheThreadsBufferShrinksAfterThem)
{
    const uint64_t kSmall = 1u << 20;
    for (size_t n : {size_t(10), size_t(70000), size_t(1000000), size_t(2097151)})
    {
        const std::wstring sWide(n, L'w');
        EXPECT_EQ(tStrFormat(L"%s", sWide.c_str()).size(), n);
        ASSERT_NE(tFormatBuffer(), nullptr);
        EXPECT_LT(tFormatBuffer()->m_uSize, kSmall) << n;
        const std::string sNarrow(n * 4, 'n');
        EXPECT_EQ(tStrFormat8("%s", sNarrow.c_str()).size(), std::min<size_t>(n * 4, 8388607u));
        EXPECT_LT(tFormatBuffer()->m_uSize, kSmall) << n;
    }
    EXPECT_EQ(tStrFormat(L"%s", std::wstring(2097152, L'x').c_str()), L"");
    EXPECT_LT(tFormatBuffer()->m_uSize, kSmall);
    uint64_t nOther = 0;
    std::thread([&] {
        tStrFormat(L"%d", 1);
        nOther = tFormatBuffer()->m_uSize;
    }).join();
    EXPECT_GT(nOther, 0u);
    EXPECT_LT(nOther, kSmall);
}

TEST(Strings, SearchingAndReplacing)
{
    const wchar_t* sText = L"Hello World";
    EXPECT_EQ(vkStrIStrU(sText, L"wORLD"), sText + 6);
    EXPECT_EQ(vkStrIStrU(sText, L"planet"), nullptr);
    EXPECT_TRUE(tStrContainsW(L"abc", L""));
    EXPECT_TRUE(tStrContainsW(L"abc", L"bc"));
    EXPECT_FALSE(tStrContainsW(L"abc", L"cb"));
    EXPECT_TRUE(tStrStartsWithW(L"abc", L""));
    EXPECT_TRUE(tStrStartsWithW(L"abc", L"ab"));
    EXPECT_FALSE(tStrStartsWithW(L"ab", L"abc"));
    EXPECT_TRUE(tStrEndsWith(L"abc", L""));
    EXPECT_TRUE(tStrEndsWith(L"abc", L"bc"));
    EXPECT_FALSE(tStrEndsWith(L"c", L"bc"));
    EXPECT_FALSE(tStrStartsWithC(nullptr, L"a"));
    EXPECT_FALSE(tStrStartsWithC(L"a", nullptr));
    EXPECT_TRUE(tStrStartsWithC(L"abc", L"ab"));

    std::wstring s = L"aaa";
    EXPECT_EQ(tStrReplaceW(s, L"a", L"aa", true), 3);
    EXPECT_EQ(s, L"aaaaaa");
    s = L"x.y.z";
    EXPECT_EQ(tStrReplaceW(s, L".", L"::", false), 1);
    EXPECT_EQ(s, L"x::y.z");
    EXPECT_EQ(tStrReplaceW(s, L"", L"q", true), 0);
    EXPECT_EQ(tStrReplaceW(s, L"?", L"q", false), 0);
    EXPECT_EQ(s, L"x::y.z");
    std::string n = "a-b-c";
    EXPECT_EQ(tStrReplace8(n, "-", "", true), 2);
    EXPECT_EQ(n, "abc");
    EXPECT_EQ(tStrReplace(wxString(L"1,2,3"), L",", L";"), wxString(L"1;2;3"));
}

TEST(Strings, TrueWords)
{
    for (const wchar_t* s : {L"YES", L"On", L"TRUE", L"1", L"y", L"T", L"t", L"Y", L"yes", L"true", L"oN"})
        EXPECT_TRUE(tStrIsTrueHelper(s)) << s;
    for (const wchar_t* s : {L"yes ", L"0", L"no", L"ok", L"Yes!", L"", L"x", L"tru"})
        EXPECT_FALSE(tStrIsTrueHelper(s)) << s;
    EXPECT_FALSE(tStrIsTrueHelper(nullptr));
}

TEST(Strings, NullTolerantCWrappers)
{
    EXPECT_EQ(teStrcmp(nullptr, L""), 0);
    EXPECT_EQ(teStrcmp(nullptr, nullptr), 0);
    EXPECT_LT(teStrcmp(L"a", L"b"), 0);
    EXPECT_EQ(teStrlen(static_cast<const wchar_t*>(nullptr)), 0u);
    EXPECT_EQ(tStrlen(L"abc"), 3u);
    const unsigned short a16[] = {0x41, 0xD83D, 0xDE00, 0};
    EXPECT_EQ(tStrlen16(a16), 3u);
    EXPECT_EQ(teStrlen(static_cast<const unsigned short*>(nullptr)), 0u);

    char* p = vkStrDup("abc");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc");
    delete[] p;
    wchar_t* w = vkStrDupU(L"xyz");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w, L"xyz");
    delete[] w;
    EXPECT_EQ(vkStrDup(nullptr), nullptr);
    EXPECT_EQ(vkStrDupU(nullptr), nullptr);

    wchar_t buf[16];
    teStrcpy(buf, L"ab");
    teStrcat(buf, L"cb");
    EXPECT_STREQ(buf, L"abcb");
    EXPECT_EQ(teStrchr(buf, L'b'), buf + 1);
    EXPECT_EQ(teStrrchr(buf, L'b'), buf + 3);
    EXPECT_EQ(teStrstr(buf, L"cb"), buf + 2);
    EXPECT_EQ(teStrncmp(buf, L"abX", 2), 0);
}

TEST(Strings, EnvironmentVariables)
{
    setenv("QUARN_STRINGS_TEST_VAR", "value", 1);
    unsetenv("QUARN_STRINGS_TEST_UNSET");
    EXPECT_EQ(tGetEnvString("QUARN_STRINGS_TEST_VAR"), "value");
    EXPECT_EQ(tGetEnvString("QUARN_STRINGS_TEST_UNSET"), "");
    EXPECT_EQ(tGetEnvString(nullptr), "");
    EXPECT_EQ(tGetEnvString(""), "");
}
