#include "services/vkTextProbes.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkUtils.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <string>
#include <thread>

namespace
{
// Default encodings of the encoding table.
constexpr int kWindows1252 = 22;
constexpr int kUTF8 = 29;

class TextProbes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_nOldEncoding = g_nEncoding;
        m_sDir = qtest::MakeTempDir("probes");
    }
    void TearDown() override { g_nEncoding = m_nOldEncoding; }
    std::wstring File(const std::string& sName, const std::string& sBytes)
    {
        const std::string sPath = m_sDir + "/" + sName;
        qtest::WriteFile(sPath, sBytes);
        return wxString::FromUTF8(sPath).ToStdWstring();
    }
    std::string m_sDir;
    int m_nOldEncoding = 0;
};

std::string U8(const std::wstring& s) { return tToUTF8(s); }

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}
}

TEST_F(TextProbes, EncodingFromMarksAndContent)
{
    struct
    {
        const char* sName;
        int nDefault;
        std::string sBytes;
        const char* sExpected;
    } aCases[] = {
        {"big-endian mark", kWindows1252, std::string("\xFE\xFF\0A", 4), "unicode"},
        {"little-endian mark", kWindows1252, std::string("\xFF\xFE" "A\0", 4), "unicodeFFFE"},
        {"UTF-8 mark", kWindows1252, "\xEF\xBB\xBFtext", "utf-8"},
        {"empty file", kWindows1252, "", ""},
        {"7-bit text", kWindows1252, "plain words\n", "us-ascii"},
        {"lone Latin-1 byte", kWindows1252, "caf\xE9 noir", ""},
        {"valid UTF-8 without mark", kWindows1252, "caf\xC3\xA9 noir", "utf-8"},
        // The only high byte is a lead byte cut off by the 32 KB buffer:
        // neither valid nor invalid, so the weak score still says UTF-8.
        {"lead byte at the buffer's end", kWindows1252, std::string(32767, 'a') + "\xC3\xA9", "utf-8"},
        // A three-byte character across the buffer's end: its first two
        // bytes are read and count neither way.
        {"sequence across the buffer's end", kWindows1252, std::string(32766, 'a') + "\xE2\x82\xAC", "utf-8"},
        {"UTF-8 default reads nothing", kUTF8, "caf\xE9", "utf-8"},
        {"UTF-8 default, one byte", kUTF8, "a", "us-ascii"},
        // A lone lead byte is a cut-off sequence, not an invalid one.
        {"UTF-8 default, one high byte", kUTF8, "\xE9", "utf-8"},
    };
    int n = 0;
    for (const auto& c : aCases)
    {
        g_nEncoding = c.nDefault;
        const std::wstring sPath = File("enc" + std::to_string(n++), c.sBytes);
        EXPECT_EQ(c.sExpected, tDetectTextFileEncoding(sPath).ToStdString()) << c.sName;
    }
    EXPECT_EQ("", tDetectTextFileEncoding(L"/no/such/file.txt").ToStdString());
}

TEST_F(TextProbes, UTF8LikelihoodCountsOnlyCompleteSequences)
{
    struct
    {
        std::string sBytes;
        float fExpected;
    } aCases[] = {
        {"", 0.95f},
        {"abc", 0.95f},
        {"a\xC3\xA9", 1.0f},
        {"\xE2\x82\xAC", 1.0f},
        {"\xF0\x9F\x8C\xB4", 1.0f},
        {"a\xC3", 0.95f},           // cut off at the end
        {"\xE2\x82", 0.95f},        // cut off at the end, continuation and all
        {"\xE2\x82\xFF", 0.0f},    // a stray byte after a cut-off sequence still counts
        {"\xC3" "a", 0.0f},         // lead byte without continuation
        {"\x80", 0.0f},             // continuation where a sequence starts
        {"\xF8\x80\x80\x80", 0.0f}, // no such lead byte
        {"\xC0\xAF", 1.0f},         // overlong forms pass: only the pattern counts
    };
    for (const auto& c : aCases)
        EXPECT_EQ(c.fExpected, tUTF8Likelihood(c.sBytes.data(), static_cast<unsigned>(c.sBytes.size())))
            << c.sBytes;
    EXPECT_EQ(1.0f, tAsciiLikelihood("abc", 3));
    EXPECT_EQ(0.0f, tAsciiLikelihood("ab\xE9", 3));
}

TEST_F(TextProbes, LanguageFromTheCommonestBlock)
{
    g_nEncoding = kWindows1252;
    const std::string sGreekWords = "\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
                                    "\xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5 ";
    // One Arabic letter and the Persian letter U+067E, in UTF-8.
    const std::string sArabic = "\xD8\xB3";
    const std::string sPe = "\xD9\xBE";
    const std::string sDevanagari = Repeat("\xE0\xA4\x95", 5);
    const std::string sHebrew = "\xD7\x90\xD7\x91\xD7\x92";
    struct
    {
        const char* sName;
        std::string sText;
        const char* sExpected;
    } aCases[] = {
        {"Greek words", Repeat(sGreekWords, 3), "el"},
        // Full stops and line breaks count, but fewer than the letters.
        {"Greek with punctuation", Repeat("\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xAE.\n", 4), "el"},
        {"English", "just some english words", ""},
        {"Arabic with 10 Persian letters", Repeat(sArabic, 20) + Repeat(sPe, 10), "ar"},
        {"Arabic with 11 Persian letters", Repeat(sArabic, 20) + Repeat(sPe, 11), "fa"},
        // The commonest block has no code: no fall-back to the next one.
        {"Devanagari", sDevanagari + sHebrew, ""},
        // Three Hebrew letters against three characters outside every block.
        {"Hebrew and outside tie", sHebrew + "abc", ""},
        {"Hebrew wins", sHebrew + "ab", "he"},
        {"Tagalog", "\xE1\x9C\x80\xE1\x9C\x81", "tl"},
        {"spaces only", "     ", ""},
    };
    int n = 0;
    for (const auto& c : aCases)
    {
        const std::wstring sPath = File("lang" + std::to_string(n++), "\xEF\xBB\xBF" + c.sText);
        EXPECT_EQ(c.sExpected, tGuessTextFileLanguage(sPath, "utf-8").ToStdString()) << c.sName;
    }
    // Without a mark the encoding name decides; an unknown one means the
    // default 8-bit encoding, in which these bytes are not Greek.
    const std::wstring sPlain = File("nomark", Repeat(sGreekWords, 3));
    EXPECT_EQ("el", tGuessTextFileLanguage(sPlain, "utf-8").ToStdString());
    EXPECT_EQ("", tGuessTextFileLanguage(sPlain, "no-such-encoding").ToStdString());
    EXPECT_EQ("", tGuessTextFileLanguage(L"/no/such/file.txt", "utf-8").ToStdString());
}

TEST_F(TextProbes, BlockTableLookUps)
{
    tInitLanguageBlocks();
    ASSERT_EQ(40u, g_aLanguageBlocks.size());
    EXPECT_EQ(0, tFindLanguageBlock(0x0370));
    EXPECT_EQ(0, tFindLanguageBlock(0x03FF));
    EXPECT_EQ(-1, tFindLanguageBlock(0x0041));
    EXPECT_EQ(-1, tFindLanguageBlock(0x4E00));
    EXPECT_EQ("tl", U8(tGetLanguageBlockLanguage(tFindLanguageBlock(0x1700))));
    EXPECT_EQ("ja", U8(tGetLanguageBlockLanguage(tFindLanguageBlock(0x30A0))));
    EXPECT_EQ("Bopo", U8(tGetLanguageBlockLanguage(39)));
    EXPECT_EQ("", U8(tGetLanguageBlockLanguage(40)));
    EXPECT_EQ("", U8(tGetLanguageBlockLanguage(-1)));
    // A rebuild gives the same rows, not twice as many.
    tInitLanguageBlocks();
    EXPECT_EQ(40u, g_aLanguageBlocks.size());
}

// Two threads whose first call builds the table at the same moment must
// both see it whole. Run in a child process, where the table is not built
// yet.
TEST_F(TextProbes, FirstLookUpFromTwoThreads)
{
    if (!g_aLanguageBlocks.empty() && !std::getenv("QUARN_PROBES_CHILD"))
    {
        qtest::tcEnvGuard child("QUARN_PROBES_CHILD", "1");
        EXPECT_EQ(0, qtest::RunTestWithoutDisplay("TextProbes.FirstLookUpFromTwoThreads"));
        return;
    }
    g_nEncoding = kWindows1252;
    const std::wstring sGreek = File("greek2", "\xEF\xBB\xBF" + Repeat("\xCE\xBA\xCE\xB1", 50));
    const std::wstring sHebrew = File("hebrew2", "\xEF\xBB\xBF" + Repeat("\xD7\x90", 50));
    std::string sA, sB;
    std::thread a([&] { sA = tGuessTextFileLanguage(sGreek, "utf-8").ToStdString(); });
    std::thread b([&] { sB = tGuessTextFileLanguage(sHebrew, "utf-8").ToStdString(); });
    a.join();
    b.join();
    EXPECT_EQ("el", sA);
    EXPECT_EQ("he", sB);
    EXPECT_EQ(40u, g_aLanguageBlocks.size());
}
