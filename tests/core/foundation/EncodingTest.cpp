/*
 * Checks the encoding table and the conversions between wide text and 8-bit encodings, UTF-8 and
 * UTF-16, partly against known bytes and partly against the toolkit's own converters. A row number
 * selects the encoding in most calls, and the row in g_nEncoding is the default for the process,
 * which the test that changes it sets back to 22. Helpers differ in whether they replace or append
 * to their output and in who owns the buffer they return, so the tests preset outputs and release
 * buffers accordingly.
 */
#include "foundation/vkEncoding.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>
#include <thread>
#include <vector>

TEST(Encoding, TableRowsAndDefaultAtLoad)
{
    EXPECT_EQ(g_nEncoding, 22);
    ASSERT_EQ(vkGetNumEncodings(), 30);
    struct
    {
        int nRow;
        const wchar_t* sName;
        const wchar_t* sDescription;
        // The number vkGetEncoding returns is not the row: row 16 gives 27 and row 29 gives 43.
        int nFont;
    } aCases[] = {
        {0, L"iso-8859-1", L"Latin 1", 1},
        {14, L"iso-8859-15", L"Thai (Latin 9)", 15},
        {16, L"shift-jis", L"Japanese, Shift-JIS", 27},
        {19, L"big5", L"Traditional Chinese (Taiwan; Hong Kong SAR, PRC)", 30},
        {22, L"windows-1252", L"Microsoft Latin 1", 33},
        {28, L"utf-7", L"Unicode UTF-7", 42},
        {29, L"utf-8", L"Unicode UTF-8", 43},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nRow);
        EXPECT_EQ(vkGetEncodingName(c.nRow), c.sName);
        EXPECT_EQ(vkGetEncodingNameByIndex(c.nRow), c.sName);
        EXPECT_EQ(vkGetEncodingDescriptionByIndex(c.nRow), c.sDescription);
        EXPECT_EQ(vkGetEncoding(c.nRow), c.nFont);
    }
}

// Lookup takes the text exactly as written, case and spaces included. A name listed in the table
// need not be a key: "shift-jis" is the name of row 16, yet only "shift_jis" and other aliases
// find it. The default -7 cannot be mistaken for a row.
TEST(Encoding, NamesAndAliasesAreLookedUpExactly)
{
    struct
    {
        const wchar_t* sName;
        int nExpected;
    } aCases[] = {
        {L"latin1", 0},        {L"latin5", 8},          {L"latin6", 9},       {L"latin9", 8},
        {L"iso_8859-15", 14},  {L"iso-8859-2", 1},      {L"cswindows1257", 27}, {L"ms_kanji", 16},
        {L"shift_jis", 16},    {L"utf-8", 29},          {L"csbig5", 19},      {L"cyrillic", 4},
        {L"greek8", 6},        {L"windows-1252", 22},   {L"windows-874", 15}, {L"latin15", 14},
        // Not keys: the default comes back.
        {L"UTF-8", -7},        {L"Latin1", -7},         {L"shift-jis", -7},   {L"utf-7", -7},
        {L" latin1", -7},      {L"", -7},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.sName);
        EXPECT_EQ(tGetEncodingByName(wxString(c.sName), -7), c.nExpected);
        EXPECT_EQ(tGetEncodingByNameW(c.sName, -7), c.nExpected);
    }
}

TEST(Encoding, EightBitRoundTripsGiveTheKnownBytes)
{
    struct
    {
        int nEncoding;
        const wchar_t* sText;
        // The Shift-JIS literal is split before its last letter, since a hex escape would
        // otherwise take in the A as another digit.
        const char* sBytes;
    } aCases[] = {
        {22, L"caf\u00e9 \u20ac", "caf\xE9 \x80"},
        {0, L"\u00e9\u00ff", "\xE9\xFF"},
        {16, L"\u3042\u30a2A", "\x82\xA0\x83\x41" "A"},
        {4, L"\u0416", "\xB6"},
        {21, L"\u0416", "\xC6"},
        {6, L"\u03a9", "\xD9"},
        {19, L"\u4e2d", "\xA4\xA4"},
        {17, L"\u4e2d", "\xD6\xD0"},
        {18, L"\ud55c", "\xC7\xD1"},
        {20, L"\u0159", "\xF8"},
        {29, L"\u00e9\U0001F600", "\xC3\xA9\xF0\x9F\x98\x80"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nEncoding);
        EXPECT_EQ(vkWCToMB(c.nEncoding, wxString(c.sText)), c.sBytes);
        EXPECT_STREQ(vkWCToMBFast(c.nEncoding, c.sText), c.sBytes);
        EXPECT_EQ(vkMBToWC(c.nEncoding, c.sBytes), wxString(c.sText));
        // Preset so that the check shows the old content is replaced and not added to.
        std::wstring s = L"old";
        vkMBToWC_C(c.nEncoding, c.sBytes, 1, s);
        EXPECT_EQ(s, c.sText);
        wchar_t aOut[32];
        tMBToWC(c.nEncoding, c.sBytes, aOut);
        EXPECT_STREQ(aOut, c.sText);
    }
}

TEST(Encoding, InvalidInputGivesEmptyText)
{
    struct
    {
        int nEncoding;
        const char* sBytes;
    } aDecode[] = {
        {22, "a\x81z"},       // undefined in windows-1252
        {29, "ab\xC3"},       // cut UTF-8 sequence
        {29, "\xFF"},
        {16, "a\x82"},        // Shift-JIS lead byte without its trail
        {11, "abc"},          // a row without a converter
    };
    for (const auto& c : aDecode)
    {
        SCOPED_TRACE(c.nEncoding);
        EXPECT_TRUE(vkMBToWC(c.nEncoding, c.sBytes).empty());
        std::wstring s = L"old";
        vkMBToWC_C(c.nEncoding, c.sBytes, 5, s);
        EXPECT_TRUE(s.empty());
        // Preset with text, so an untouched buffer would fail the check for an empty result.
        wchar_t aOut[8] = {L'x', L'x'};
        tMBToWC(c.nEncoding, c.sBytes, aOut);
        EXPECT_EQ(aOut[0], 0);
    }
    struct
    {
        int nEncoding;
        const wchar_t* sText;
    } aEncode[] = {
        {0, L"price \u20ac"},     // no euro in Latin 1
        {16, L"caf\u00e9"},
        {22, L"\u4e2d"},
        {29, L"a\x110000"},       // no character at all
        {22, L"a\x110000"},
    };
    for (const auto& c : aEncode)
    {
        SCOPED_TRACE(c.nEncoding);
        EXPECT_STREQ(vkWCToMBFast(c.nEncoding, c.sText), "");
        EXPECT_EQ(vkWCToMB(c.nEncoding, wxString(c.sText)), "");
    }
}

TEST(Encoding, NullAndEmptyInputGiveEmptyResults)
{
    EXPECT_TRUE(vkMBToWC(22, nullptr).empty());
    EXPECT_TRUE(vkFromUTF8(nullptr).empty());
    EXPECT_STREQ(vkWCToMBFast(22, nullptr), "");
    std::wstring s = L"old";
    vkMBToWC_C(22, nullptr, 3, s);
    EXPECT_TRUE(s.empty());
    s = L"old";
    // The length is only tested against 0.
    vkMBToWC_C(22, "abc", 0, s);
    EXPECT_TRUE(s.empty());
    // Any length other than 0 converts up to the terminator: 2 still gives all six letters.
    vkMBToWC_C(22, "abcdef", 2, s);
    EXPECT_EQ(s, L"abcdef");
    wchar_t aOut[4] = {L'x', L'x', L'x', 0};
    tMBToWC(22, nullptr, aOut);
    EXPECT_EQ(aOut[0], 0);
    aOut[0] = L'x';
    tMBToWC(22, "", aOut);
    EXPECT_EQ(aOut[0], 0);
    std::string sOut = "old";
    tWideToUTF8(nullptr, 3, sOut);
    EXPECT_TRUE(sOut.empty());
}

// The worker's call must leave the text behind p intact. The large conversion on this same thread
// comes after p was last used, because it may replace the buffer p points into.
TEST(Encoding, FastBufferBelongsToTheCallingThreadAndGrows)
{
    const char* p = vkWCToMBFast(22, L"main thread");
    std::string sOther;
    std::thread([&] { sOther = vkWCToMBFast(22, L"worker \u00e9"); }).join();
    EXPECT_STREQ(p, "main thread");
    EXPECT_EQ(sOther, "worker \xE9");

    // 3,145,728 characters make the same number of bytes in windows-1252 but twice as many in
    // UTF-8, where é takes two bytes.
    std::wstring sBig(3 * 1024 * 1024, L'\u00e9');
    const char* pBig = vkWCToMBFast(22, sBig.c_str());
    EXPECT_EQ(std::string(pBig), std::string(sBig.size(), '\xE9'));
    std::string sUTF8;
    tWideToUTF8(sBig.c_str(), static_cast<int>(sBig.size()), sUTF8);
    EXPECT_EQ(sUTF8.size(), 2 * sBig.size());
}

TEST(Encoding, ConversionsOnManyThreadsStayCorrect)
{
    std::vector<std::thread> aThreads;
    // Each thread writes only to its own slot, and the slots are read after the joins, so no lock
    // is needed.
    std::vector<int> aFailures(6, 0);
    for (int t = 0; t < 6; ++t)
        aThreads.emplace_back([t, &aFailures] {
            for (int i = 0; i < 300; ++i)
            {
                std::wstring s = L"\u00e9t\u00e9 " + std::to_wstring(t * 1000 + i);
                std::string b = vkWCToMB(22, wxString(s));
                if (vkMBToWC(22, b.c_str()) != wxString(s) || tGetEncodingByNameW(L"latin2", -1) != 1)
                    ++aFailures[t];
            }
        });
    for (auto& th : aThreads)
        th.join();
    for (int n : aFailures)
        EXPECT_EQ(n, 0);
}

// The returned pointers are borrowed and must not be freed by the caller. Index 0 is no longer
// valid after 51 calls, so the check starts at 1, and the calls for null and bad input come after
// it because they push out further strings.
TEST(Encoding, LuaStringsStayValidForTheNextFiftyCalls)
{
    std::vector<const wchar_t*> a;
    for (int i = 0; i < 51; ++i)
        a.push_back(vkFromUTF8LUA(("s\xC3\xA9" + std::to_string(i)).c_str()));
    // The 51st call freed the first string; the 50 later ones are intact.
    for (int i = 1; i < 51; ++i)
        EXPECT_EQ(std::wstring(a[i]), L"s\u00e9" + std::to_wstring(i));
    EXPECT_STREQ(vkFromUTF8LUA(nullptr), L"");
    EXPECT_STREQ(vkFromUTF8LUA("\xFF"), L"");
}

TEST(Encoding, UTF16DecodingJoinsPairsAndKeepsLoneSurrogates)
{
    struct
    {
        std::vector<unsigned short> aUnits;
        std::wstring sExpected;
    } aCases[] = {
        {{0xD840, 0xDC00}, std::wstring(1, wchar_t(0x20000))},
        {{0xD83D, 0xDE00}, std::wstring(1, wchar_t(0x1F600))},
        {{0xDC00}, std::wstring(1, wchar_t(0xDC00))},
        {{0xD800, 0x0041}, std::wstring{wchar_t(0xD800), L'A'}},
        {{0x0061, 0x00E9, 0xD800}, std::wstring{L'a', wchar_t(0xE9), wchar_t(0xD800)}},
        {{}, L""},
    };
    for (auto& c : aCases)
    {
        // The decoders take no length and stop at a zero unit, so one is appended; this is why the
        // loop variable is not const.
        c.aUnits.push_back(0);
        std::vector<wchar_t> aOut(c.aUnits.size() + 1, L'x');
        vkUTF16ToWChar(c.aUnits.data(), aOut.data());
        EXPECT_EQ(std::wstring(aOut.data()), c.sExpected);
        // tUTF16ToStdWString appends to what is there, so the leading character has to remain.
        std::wstring s = L">";
        tUTF16ToStdWString(c.aUnits.data(), s);
        EXPECT_EQ(s, L">" + c.sExpected);
        EXPECT_EQ(vkUTF16ToWString(c.aUnits.data()).ToStdWstring(), c.sExpected);
    }
}

TEST(Encoding, UTF16EncodingCountsUnitsAndDropsValuesAboveUnicode)
{
    struct
    {
        std::wstring sText;
        std::vector<unsigned short> aUnits;
    } aCases[] = {
        {std::wstring(1, wchar_t(0x1F600)), {0xD83D, 0xDE00}},
        {std::wstring(1, wchar_t(0x10FFFF)), {0xDBFF, 0xDFFF}},
        {std::wstring{L'a', wchar_t(0x110000), L'b'}, {0x61, 0x62}},
        {std::wstring(1, wchar_t(0xDC00)), {0xDC00}},
        {L"", {}},
    };
    for (const auto& c : aCases)
    {
        // The count includes the terminator: a, 0x110000, b loses the middle value and gives the
        // units 0x61, 0x62 and 0, so 3.
        int nUnits = static_cast<int>(c.aUnits.size()) + 1;
        // With a null output the call only counts, which lets a caller size the buffer first.
        EXPECT_EQ(vkWCharToUTF16(c.sText.c_str(), nullptr), nUnits);
        std::vector<unsigned short> aOut(nUnits + 2, 0xFFFF);
        EXPECT_EQ(vkWCharToUTF16(c.sText.c_str(), aOut.data()), nUnits);
        std::vector<unsigned short> aExpected = c.aUnits;
        aExpected.push_back(0);
        aOut.resize(nUnits);
        EXPECT_EQ(aOut, aExpected);
        // This form allocates the buffer, and the caller has to give it back through
        // vkWCharToUTF16_DelBuffer.
        unsigned short* p = vkWCharToUTF16(c.sText.c_str());
        EXPECT_EQ(std::vector<unsigned short>(p, p + nUnits), aExpected);
        vkWCharToUTF16_DelBuffer(p);
    }
    // Even null input yields a buffer holding just the terminator, which must be released like any
    // other.
    unsigned short* pNull = vkWCharToUTF16(nullptr);
    EXPECT_EQ(pNull[0], 0);
    vkWCharToUTF16_DelBuffer(pNull);
    vkWCharToUTF16_DelBuffer(nullptr);
    wxString s(L"x\U0001F600");
    unsigned short* pStr = vkWStringToUTF16(s);
    // x takes unit 0, the emoji the pair in units 1 and 2, and the terminator unit 3.
    EXPECT_EQ(pStr[1], 0xD83D);
    EXPECT_EQ(pStr[3], 0);
    vkWCharToUTF16_DelBuffer(pStr);
}

TEST(Encoding, DefaultEncodingFollowsAUTF8System)
{
    // The system's encoding is the one the environment names, which may be
    // unset here.
    qtest::tcEnvGuard utf8("LC_ALL", "C.UTF-8");
    std::setlocale(LC_CTYPE, "C.UTF-8");
    testing::internal::CaptureStdout();
    tSetupDefaultEncoding();
    std::string sLog = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_nEncoding, 29);
    // 43 is the number vkGetEncoding gives for row 29, not the row itself.
    EXPECT_NE(sLog.find("System encoding: 43 ("), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("[utf-8,Unicode UTF-8]"), std::string::npos) << sLog;
    // Other tests count on the default row the program loads with.
    g_nEncoding = 22;
}

// The decoder must accept and reject exactly what the toolkit's UTF-8
// converter does, so that no file reads differently: the boundaries of the
// lead and continuation ranges, and random bytes biased towards them.
TEST(Encoding, UTF8DecodingAgreesWithTheStrictConverter)
{
    // Measures first, then converts. The converter's count includes the terminator, so the result
    // is cut at the first zero, and sOut grows only on success, as is expected of tUTF8AppendTo.
    auto fExpected = [](const std::string& s, std::wstring& sOut) {
        const size_t n = wxConvUTF8.ToWChar(nullptr, 0, s.c_str(), wxNO_LEN);
        if (n == wxCONV_FAILED)
            return false;
        std::wstring w(n, L'\0');
        wxConvUTF8.ToWChar(&w[0], n, s.c_str(), wxNO_LEN);
        w.resize(std::wcslen(w.c_str()));
        sOut += w;
        return true;
    };
    // Sequences on either side of the limits: E0 9F BF would be an overlong form, ED A0 80 a
    // surrogate and F4 90 80 80 a value above U+10FFFF.
    std::vector<std::string> aCases = {"a", "\x7F", "\xC2\x80", "\xC1\xBF", "\xDF\xBF", "\xE0\xA0\x80", "\xE0\x9F\xBF",
                                       "\xED\x9F\xBF", "\xED\xA0\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80",
                                       "\xF0\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                                       "\xC3", "\xE2\x82", "x\xC3(", "\xBF", "\xFE", "\xFF"};
    // The fixed seed makes each run test the same sequences, so a failure can be repeated.
    std::mt19937 rng(5);
    const unsigned char aPick[] = {0x41, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5};
    for (int i = 0; i < 20000; ++i)
    {
        std::string s;
        // One to six bytes, about two thirds of them from the edge values and the others
        // continuation bytes from 0x80 to 0xBF. Zero does not occur, so c_str() covers the whole
        // case.
        for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n)
            s += static_cast<char>(rng() % 3 ? aPick[rng() % sizeof aPick] : 0x80 + rng() % 0x40);
        aCases.push_back(s);
    }
    for (const std::string& s : aCases)
    {
        // The preset text shows both rules at once: success appends to it, and failure leaves it
        // as it was.
        std::wstring sGot = L"kept", sWant = L"kept";
        const bool bWant = fExpected(s, sWant);
        ASSERT_EQ(tUTF8AppendTo(s.c_str(), sGot), bWant) << s;
        ASSERT_EQ(sGot, bWant ? sWant : std::wstring(L"kept")) << s;
    }
}

TEST(Encoding, Latin1RowGivesEveryByteItsOwnCodePoint)
{
    std::string sAll;
    // Starts at 1 because a zero byte would end the text.
    for (int c = 1; c < 256; ++c)
        sAll += static_cast<char>(c);
    std::wstring sGot;
    vkMBToWC_C(0, sAll.c_str(), static_cast<unsigned>(sAll.size()), sGot);
    ASSERT_EQ(sGot.size(), 255u);
    for (int c = 1; c < 256; ++c)
        EXPECT_EQ(static_cast<int>(sGot[c - 1]), c);
    EXPECT_EQ(wxString(sGot), wxString(sAll.c_str(), wxCSConv(L"iso-8859-1")));
}

// The encoder must write the bytes the toolkit's converter writes: plain
// forms up to U+10FFFF, lone surrogates included, and nothing after a zero.
TEST(Encoding, UTF8EncodingAgreesWithTheToolkitConverter)
{
    const uint32_t aEdges[] = {1, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF,
                               0x10000, 0x10FFFF};
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i)
    {
        std::wstring s;
        // About three quarters of the characters come from the edges and the rest from anywhere
        // below 0x110000, the first value beyond Unicode.
        for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n)
            s += static_cast<wchar_t>(rng() % 4 ? aEdges[rng() % (sizeof aEdges / sizeof aEdges[0])] : rng() % 0x110000);
        // One text in eight gets a zero before one of its characters, so there is something after
        // it that the encoder must leave out.
        if (rng() % 8 == 0)
            s.insert(rng() % s.size(), 1, L'\0');
        const size_t n = wxConvUTF8.FromWChar(nullptr, 0, s.data(), s.size());
        ASSERT_NE(n, wxCONV_FAILED);
        std::string sWant(n, '\0');
        wxConvUTF8.FromWChar(&sWant[0], n, s.data(), s.size());
        // The toolkit encodes past the zero because it is given a length, so its result is cut
        // there before the comparison.
        sWant.resize(std::strlen(sWant.c_str()));
        std::string sGot = "old";
        tWideToUTF8(s.data(), static_cast<int>(s.size()), sGot);
        ASSERT_EQ(sGot, sWant);
    }
    std::string sOut = "old";
    // One value beyond Unicode empties the whole result, whereas vkWCharToUTF16 drops just that
    // value. The array has no terminator, so the length passed is what bounds the read.
    const wchar_t aBeyond[] = {L'a', static_cast<wchar_t>(0x110000)};
    tWideToUTF8(aBeyond, 2, sOut);
    EXPECT_EQ(sOut, "");
}
