#include "foundation/vkTextFile.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkUtils.h"
#include "FoundationTestSupport.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/string.h>

#include <thread>
#include <vector>

using qfound::W;

namespace
{
// The bytes of an ASCII or Latin 1 text in a text kind.
std::string tInKind(const std::string& s, int nKind)
{
    if (nKind == 0 || nKind == 3)
        return s;
    std::string sOut;
    for (unsigned char c : s)
    {
        char a[2] = {0, static_cast<char>(c)};
        if (nKind == 2)
            std::swap(a[0], a[1]);
        sOut.append(a, 2);
    }
    return sOut;
}

std::string tUnits(const std::vector<unsigned>& a, int nKind)
{
    std::string s;
    for (unsigned u : a)
    {
        if (nKind == 1)
            s += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
        else if (nKind == 2)
            s += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        else
            s += {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
                  static_cast<char>(u >> 24)};
    }
    return s;
}

// A file holding the bytes, opened for reading.
FILE* tFileOf(const std::string& sBytes)
{
    static int nNext = 0;
    std::string sPath = qtest::TempRoot() + "/text-" + std::to_string(++nNext);
    qtest::WriteFile(sPath, sBytes);
    return std::fopen(sPath.c_str(), "rb");
}

std::vector<std::wstring> tReadAllLines(FILE* f, int nKind, int nEncoding)
{
    std::vector<std::wstring> a;
    tcTextFileLineReader reader(f, nKind, static_cast<teEncoding>(nEncoding));
    while (!std::feof(f) && a.size() < 100)
    {
        std::wstring s;
        reader.ReadLineIntoStr(s);
        a.push_back(s);
    }
    return a;
}
}

TEST(TextFile, KindComesFromTheMarkOrTheAskedEncoding)
{
    struct
    {
        std::string sBytes;
        int nEncoding;
        int nKind;
        long nPos;
    } aCases[] = {
        {"\xFE\xFF\0a", 22, 1, 2},     {"\xFF\xFE" "a\0", 22, 2, 2},   {"\xFF\xFE", 29, 2, 2},
        {"\xEF\xBB\xBF" "abc", 22, 3, 3}, {"\xEF\xBB\xBF", 29, 3, 3},   {"abc", 29, 3, 0},
        {"abc", 22, 0, 0},             {"a", 29, 0, 0},                 {"ab", 29, 3, 0},
        {"ab", 22, 0, 0},              {"", 29, 0, 0},                  {"\xEF\xBB", 22, 0, 0},
        {"\xEF\xBB" "x", 29, 3, 0},
    };
    int i = 0;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(i);
        std::string sPath = qtest::TempRoot() + "/kind-" + std::to_string(i++);
        qtest::WriteFile(sPath, c.sBytes);
        int nKind = -5;
        FILE* f = tOpenTextFile(wxString(W(sPath)), nKind, c.nEncoding);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(nKind, c.nKind);
        EXPECT_EQ(std::ftell(f), c.nPos);
        EXPECT_EQ(tCloseTextFile(f), 0);
    }
    int nKind = -5;
    testing::internal::CaptureStdout();
    EXPECT_EQ(tOpenTextFile(wxString(W(qtest::TempRoot() + "/missing")), nKind, 22), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(nKind, -5);
    EXPECT_EQ(tCloseTextFile(nullptr), 0);
}

TEST(TextFile, ResetSkipsOnlyAMarkTheFileStartsWith)
{
    struct
    {
        std::string sBytes;
        int nKind;
        long nPos;
    } aCases[] = {
        {"abcdef", 3, 0},
        {"abcdef", 1, 0},
        {"abcdef", 2, 0},
        {"abcdef", 0, 0},
        {"abcdef", 4, 0},
        {"\xEF\xBB\xBF" "ab", 3, 3},
        {std::string("\xFE\xFF\0a", 4), 1, 2},
        {std::string("\xFF\xFE" "a\0", 4), 2, 2},
        {std::string("\xFF\xFE" "a\0", 4), 1, 0},
        {"\xEF\xBB", 3, 0},
        {"\xEF\xBB\xBF", 0, 0},
    };
    for (const auto& c : aCases)
    {
        FILE* f = tFileOf(c.sBytes);
        std::fseek(f, 0, SEEK_END);
        EXPECT_EQ(tResetTextFilePointer(f, c.nKind), 0);
        EXPECT_EQ(std::ftell(f), c.nPos) << c.nKind << " " << c.sBytes;
        std::fclose(f);
    }

    // A UTF-8 file without a mark, reset after a first pass, gives its first
    // line whole.
    std::string sPlain = qtest::TempRoot() + "/no-mark";
    qtest::WriteFile(sPlain, "apple;pomme\npear\n");
    int nPlainKind = -1;
    FILE* f = tOpenTextFile(wxString(W(sPlain)), nPlainKind, 29);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(nPlainKind, 3);
    tReadAllLines(f, nPlainKind, 29);
    std::clearerr(f);
    EXPECT_EQ(tResetTextFilePointer(f, nPlainKind), 0);
    EXPECT_EQ(tReadAllLines(f, nPlainKind, 29), (std::vector<std::wstring>{L"apple;pomme", L"pear", L""}));
    tCloseTextFile(f);

    // A file of only the mark reads as one empty line.
    std::string sPath = qtest::TempRoot() + "/only-mark";
    qtest::WriteFile(sPath, "\xFF\xFE");
    int nKind = -1;
    f = tOpenTextFile(wxString(W(sPath)), nKind, 22);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(nKind, 2);
    EXPECT_EQ(tReadAllLines(f, nKind, 22), std::vector<std::wstring>{L""});
    tCloseTextFile(f);
}

TEST(TextFile, LinesEndAtLFCRLFAndLoneCRInEveryKind)
{
    struct
    {
        std::string sText;
        std::vector<std::wstring> aLines;
    } aCases[] = {
        {"a\rb\nc\r\n", {L"a", L"b", L"c", L""}},
        {"x\ny", {L"x", L"y"}},
        {"a\r\rb", {L"a", L"", L"b"}},
        {"\n\n", {L"", L"", L""}},
        {"one\r", {L"one"}},
        {"", {L""}},
    };
    for (int nKind : {0, 3, 1, 2})
        for (const auto& c : aCases)
        {
            SCOPED_TRACE(testing::Message() << "kind " << nKind << " text " << testing::PrintToString(c.sText));
            FILE* f = tFileOf(tInKind(c.sText, nKind));
            EXPECT_EQ(tReadAllLines(f, nKind, 22), c.aLines);
            std::fclose(f);
        }
}

TEST(TextFile, LinesAreDecodedByKindAndEncoding)
{
    struct
    {
        int nKind;
        int nEncoding;
        std::string sBytes;
        std::wstring sLine;
    } aCases[] = {
        {0, 22, "caf\xE9 \x80", L"caf\u00e9 \u20ac"},
        {0, -1, "caf\xE9", L"caf\u00e9"},            // the default encoding
        {0, 21, "\xC6", L"\u0416"},
        {0, 16, "\x82\xA0", L"\u3042"},
        {3, 22, "\xC3\xA9\xF0\x9F\x98\x80", L"\u00e9\U0001F600"},
        {3, 22, "ok\xC3", L""},                     // rejected line
        {1, 22, tUnits({0x61, 0xD83D, 0xDE00}, 1), L"a\U0001F600"},
        {2, 22, tUnits({0xE9, 0xD840, 0xDC00}, 2), L"\u00e9\U00020000"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nKind << "/" << c.nEncoding);
        FILE* f = tFileOf(c.sBytes + tInKind("\nnext", c.nKind));
        tcTextLineReader reader;
        std::wstring s = L"old";
        reader.ReadLineStr(s, f, c.nKind, c.nEncoding);
        EXPECT_EQ(s, c.sLine);
        reader.ReadLineStr(s, f, c.nKind, c.nEncoding);
        EXPECT_EQ(s, L"next");
        std::fclose(f);
    }
}

TEST(TextFile, LongLinesAreCutAtTheSharedBuffer)
{
    struct
    {
        int nKind;
        size_t nLength;
        size_t nFirst;
        size_t nSecond;
    } aCases[] = {
        {0, 2097151, 2097151, 4},   // whole, then "next"
        {0, 2097153, 2097151, 1},   // the byte at the cut is dropped
        {3, 2097152, 2097151, 0},
        {2, 1048575, 1048575, 4},
        {1, 1048577, 1048575, 1},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nKind << " " << c.nLength);
        std::string sLine(c.nLength, 'q');
        std::string sRest = c.nSecond == 4 ? "\nnext" : "\n";
        FILE* f = tFileOf(tInKind(sLine + sRest, c.nKind));
        tcTextFileLineReader reader(f, c.nKind, 22);
        std::wstring s;
        reader.ReadLineIntoStr(s);
        EXPECT_EQ(s.size(), c.nFirst);
        EXPECT_EQ(s.find_first_not_of(L'q'), std::wstring::npos);
        reader.ReadLineIntoStr(s);
        EXPECT_EQ(s.size(), c.nSecond);
        std::fclose(f);
    }
}

TEST(TextFile, ReadLineKeepsSizeMinusOneCharacters)
{
    for (int nKind : {0, 1, 2, 3})
    {
        SCOPED_TRACE(nKind);
        FILE* f = tFileOf(tInKind("abcdefg\nhi\n", nKind));
        tcTextFileLineReader reader(f, nKind, 22);
        wchar_t a[8];
        std::fill(a, a + 8, L'#');
        reader.ReadLineIntoBuf(a, 5);
        EXPECT_STREQ(a, L"abcd");
        EXPECT_EQ(a[5], L'#');
        reader.ReadLineIntoBuf(a, 5);
        EXPECT_STREQ(a, L"hi");
        std::fclose(f);
    }
}

TEST(TextFile, NullBuffersAndFilesGiveEmptyResults)
{
    tcTextLineReader reader;
    char a8[4] = "xyz";
    unsigned short a16[4] = {1, 2, 3, 0};
    wchar_t aW[4] = L"xyz";
    FILE* f = tFileOf("data\n");
    EXPECT_EQ(reader.ReadLineBuf8(f, nullptr, 4), 0u);
    EXPECT_EQ(reader.ReadLineBufFEFF(f, nullptr, 4), 0u);
    EXPECT_EQ(std::ftell(f), 0);
    EXPECT_EQ(reader.ReadLineBuf8(nullptr, a8, 4), 0u);
    EXPECT_EQ(a8[0], 0);
    EXPECT_EQ(reader.ReadLineBufFFFE(nullptr, a16, 4), 0u);
    EXPECT_EQ(a16[0], 0);
    reader.ReadLine(aW, 4, nullptr, 0, 22);
    EXPECT_EQ(aW[0], 0);
    std::wstring s = L"old";
    reader.ReadLineStr(s, nullptr, 0, 22);
    EXPECT_EQ(s, L"");
    // An unknown kind reads nothing.
    reader.ReadLineStr(s, f, 7, 22);
    EXPECT_EQ(s, L"");

    tcTextFileLineReader fileReader(nullptr, 0, 22);
    s = L"kept";
    fileReader.ReadLineIntoStr(s);
    EXPECT_EQ(s, L"kept");
    fileReader.ReadLineIntoBuf(aW, 4);
    EXPECT_FALSE(fileReader.Init(nullptr, 0, 22));
    EXPECT_TRUE(fileReader.Init(f, 0, 22));
    fileReader.ReadLineIntoStr(s);
    EXPECT_EQ(s, L"data");
    std::fclose(f);
}

TEST(TextFile, ResetForgetsWhatFollowedALoneCR)
{
    FILE* f = tFileOf("a\rb");
    tcTextLineReader reader;
    char a[8];
    EXPECT_EQ(reader.ReadLineBuf8(f, a, 8), 1u);
    reader.Reset();
    EXPECT_EQ(reader.ReadLineBuf8(f, a, 8), 0u);
    EXPECT_TRUE(std::feof(f));
    std::fclose(f);
}

TEST(TextFile, CreatedUTF8FilesStartWithTheMark)
{
    std::string sDir = qtest::MakeTempDir("create");
    FILE* f = tCreateUTF8TextFile(wxString(W(sDir + "/new.txt")), false);
    ASSERT_NE(f, nullptr);
    std::fputs("\xC3\xA9", f);
    tCloseTextFile(f);
    EXPECT_EQ(qtest::ReadFile(sDir + "/new.txt"), "\xEF\xBB\xBF\xC3\xA9");

    qtest::WriteFile(sDir + "/old.txt", "abc");
    f = tCreateUTF8TextFile(wxString(W(sDir + "/old.txt")), true);
    ASSERT_NE(f, nullptr);
    tCloseTextFile(f);
    EXPECT_EQ(qtest::ReadFile(sDir + "/old.txt"), "abc\xEF\xBB\xBF");

    f = tCreateTextFile(wxString(W(sDir + "/old.txt")));
    ASSERT_NE(f, nullptr);
    tCloseTextFile(f);
    EXPECT_EQ(qtest::ReadFile(sDir + "/old.txt"), "");

    testing::internal::CaptureStdout();
    EXPECT_EQ(tCreateUTF8TextFile(wxString(W(sDir + "/no/such/f.txt")), false), nullptr);
    EXPECT_EQ(tCreateTextFile(wxString(W(sDir + "/no/such/f.txt"))), nullptr);
    testing::internal::GetCapturedStdout();
}

TEST(TextFile, ReadCharsDecodesByKind)
{
    struct
    {
        int nKind;
        int nEncoding;
        std::string sBytes;
        unsigned nCount;
        std::wstring sExpected;
    } aCases[] = {
        {3, 22, "\xC3\xA9", 10, L"\u00e9"},
        {3, 22, "\xA9", 10, L""},
        {3, 22, "a\xF0\x9F\x98\x80" "b", 10, L"a\U0001F600b"},
        {3, 22, "a\xE2\x82", 10, L"a"},             // cut sequence ends the read
        {0, 19, "a\xA4", 10, L"a"},                 // lead byte, then the end
        {0, 19, "\xA4\xA4z", 10, L"\u4e2dz"},
        {0, 22, "\xE9t\xE9", 10, L"\u00e9t\u00e9"},
        {0, 22, "abcdef", 3, L"abc"},
        {1, 22, tUnits({0x61, 0xD83D, 0xDE00}, 1), 10, std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00)}},
        {2, 22, tUnits({0x20AC, 0x62}, 2) + "x", 10, L"\u20acb"},
        {5, 22, "abc", 10, L""},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.nKind << " " << testing::PrintToString(c.sBytes));
        FILE* f = tFileOf(c.sBytes);
        std::vector<wchar_t> a(16, L'#');
        unsigned n = tReadChars(c.nKind, f, c.nEncoding, a.data(), c.nCount);
        EXPECT_EQ(std::wstring(a.data(), n), c.sExpected);
        std::fclose(f);
    }
}

TEST(TextFile, ReadCharReadsOneCharacter)
{
    FILE* f = tFileOf(std::string("\xE9") + tUnits({0x20AC}, 1) + tUnits({0x416}, 2));
    EXPECT_EQ(tReadChar(0, f), L'\u00e9');
    EXPECT_EQ(tReadChar(1, f), L'\u20ac');
    EXPECT_EQ(tReadChar(3, f), 0);
    EXPECT_EQ(tReadChar(2, f), L'\u0416');
    EXPECT_EQ(tReadChar(2, f), 0);
    std::fclose(f);
}

TEST(TextFile, LinesOnManyThreadsShareTheBufferSafely)
{
    std::vector<std::thread> aThreads;
    std::vector<int> aBad(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        std::string sText;
        for (int i = 0; i < 500; ++i)
            sText += "t" + std::to_string(t) + " line " + std::to_string(i) + "\r\n";
        FILE* f = tFileOf(sText);
        aThreads.emplace_back([f, t, &aBad] {
            tcTextFileLineReader reader(f, 3, 29);
            for (int i = 0; i < 500; ++i)
            {
                std::wstring s;
                reader.ReadLineIntoStr(s);
                if (s != L"t" + std::to_wstring(t) + L" line " + std::to_wstring(i))
                    ++aBad[t];
            }
            std::fclose(f);
        });
    }
    for (auto& th : aThreads)
        th.join();
    EXPECT_EQ(aBad, std::vector<int>(4, 0));
}

TEST(TextStream, KindComesFromTheStreamMark)
{
    struct
    {
        std::string sBytes;
        int nEncoding;
        int nKind;
        std::wstring sFirstLine;
    } aCases[] = {
        {"\xFE\xFF" + tUnits({0x61}, 1), 22, 1, L"a"},
        {"\xFF\xFE" + tUnits({0x62}, 2), 22, 2, L"b"},
        {"\xEF\xBB\xBF\xC3\xA9", 22, 3, L"\u00e9"},
        {"\xC3\xA9", 29, 3, L"\u00e9"},
        {"\xE9", 22, 0, L"\u00e9"},
        {"caf\xE9", -1, 0, L"caf\u00e9"},
    };
    for (const auto& c : aCases)
    {
        wxMemoryInputStream stream(c.sBytes.data(), c.sBytes.size());
        tcTextFileInputStream text(stream, c.nEncoding, -1);
        EXPECT_EQ(text.GetKind(), c.nKind);
        EXPECT_EQ(text.GetLine().ToStdWstring(), c.sFirstLine);
    }
}

TEST(TextStream, CharactersEndEachLineWithALineFeed)
{
    struct
    {
        std::string sBytes;
        int nKind;
        std::wstring sChars;
    } aCases[] = {
        {"ab\ncd", 0, L"ab\ncd\n"},
        {"\nab", 0, L"\nab\n"},             // an empty first line gives one line feed
        {"\n\nab\r\n", 0, L"\n\nab\n"},
        {"a\rb\r\nc", 3, L"a\nb\nc\n"},     // nothing is lost after a lone CR
        {tUnits({0x68, 0x0D, 0x69}, 2), 2, L"h\ni\n"},
        {tUnits({0x68, 0x1F600, 0x0A, 0x69}, 4), 4, L"h\U0001F600\ni\n"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::PrintToString(c.sBytes));
        wxMemoryInputStream stream(c.sBytes.data(), c.sBytes.size());
        tcTextFileInputStream text(stream, 22, c.nKind);
        EXPECT_EQ(text.LastRead(), -1);
        std::wstring s;
        while (!text.Eof() && s.size() < 50)
            s += text.GetCharacter();
        EXPECT_EQ(s, c.sChars);
    }
}

TEST(TextStream, UTF16UnitsAreNotJoinedAndLinesComeWhole)
{
    std::string sBytes = tUnits({0xD83D, 0xDE00, 0x0A, 0x41, 0x0D, 0x0A, 0x42}, 1);
    wxMemoryInputStream stream(sBytes.data(), sBytes.size());
    tcTextFileInputStream text(stream, 22, 1);
    EXPECT_EQ(text.GetLine().ToStdWstring(), (std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}));
    EXPECT_EQ(text.GetLine(), wxString("A"));
    EXPECT_EQ(text.GetLine(), wxString("B"));
    EXPECT_TRUE(text.Eof());
}
