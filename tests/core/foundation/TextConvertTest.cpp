#include "foundation/vkTextConvert.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const std::string kBOM = "\xEF\xBB\xBF";

// Converts sInput (file bytes) and gives the output bytes after the mark.
std::string tConvert(bool (*fConvert)(const std::wstring&, const std::wstring&), const std::string& sInput)
{
    static int n = 0;
    std::string sDir = qtest::MakeTempDir("textconvert");
    std::string sIn = sDir + "/in" + std::to_string(++n) + ".txt";
    std::string sOut = sDir + "/out" + std::to_string(n) + ".txt";
    qtest::WriteFile(sIn, sInput);
    std::wstring wIn(sIn.begin(), sIn.end()), wOut(sOut.begin(), sOut.end());
    EXPECT_TRUE(fConvert(wIn, wOut));
    std::string s = qtest::ReadFile(sOut);
    EXPECT_EQ(s.substr(0, 3), kBOM);
    return s.substr(3);
}

std::string Srt(const std::string& s) { return tConvert(tSRTToText, s); }
std::string Md(const std::string& s) { return tConvert(tMarkdownToText, s); }
} // namespace

TEST(SRTToText, CueTextsWithoutTagsNumbersOrTimings)
{
    EXPECT_EQ(Srt("1\n00:00:01,000 --> 00:00:02,000\n<i>Hello</i>\nWorld\n\n"), "Hello\nWorld\n");
    EXPECT_EQ(Srt("1\r\n00:01 --> 00:02\r\n<I>a</I> <font color=\"red\">b</font> <FONT size=2>c</FONT>\r\n"),
              "<I>a</I> b c</FONT>\n");
    EXPECT_EQ(Srt("1\nt\n<b></b>{i}{/i}\nx\n\n   \nt\ny"), "x\ny\n");
    EXPECT_EQ(Srt(kBOM + "1\nt\nlast"), "last\n");
    EXPECT_EQ(Srt("1\nt\n\xC3\xA9t\xC3\xA9\n"), "\xC3\xA9t\xC3\xA9\n");
    EXPECT_EQ(Srt(""), "");
}

TEST(MarkdownToText, MarkersGoAndTextStays)
{
    const struct
    {
        const char* sIn;
        const char* sOut;
    } kCases[] = {
        {"## Heading\n", "Heading\n"},
        {"> > quoted\n", "> quoted\n"},
        {"* * *\n---\n___\n - - -\n**  *\n\ntext\n", "text\n"},
        {"- item\n1. first\n2) second\n", "item\nfirst\nsecond\n"},
        {"See [the site](http://x.org) and ![alt](i.png) or [ref][1].\n", "See the site and alt or ref.\n"},
        {"**bold** __b__ ~~s~~ *em* _u_ `code`\n", "bold b s em u code\n"},
        {"\\# not a heading \\[x\\] <span>x</span>\n", "# not a heading [x] x\n"},
        {"```\n**kept** _as_ is\n```\nafter **x**\n", "**kept** _as_ is\nafter x\n"},
        {"~~~\n# code\n~~~\n", "# code\n"},
        {"```cpp\n**b**\n", "`cpp\nb\n"},
        {"no final break", "no final break\n"},
    };
    for (const auto& k : kCases)
        EXPECT_EQ(Md(k.sIn), k.sOut) << k.sIn;
}

TEST(TextConverters, MissingPathsOrFilesFail)
{
    std::string sDir = qtest::MakeTempDir("textconvert-fail");
    std::wstring wMissing = std::wstring(sDir.begin(), sDir.end()) + L"/missing.srt";
    std::wstring wOut = std::wstring(sDir.begin(), sDir.end()) + L"/out.txt";
    EXPECT_FALSE(tSRTToText(L"", wOut));
    EXPECT_FALSE(tMarkdownToText(wMissing, L""));
    EXPECT_FALSE(tSRTToText(wMissing, wOut));
    std::string sIn = sDir + "/in.md";
    qtest::WriteFile(sIn, "x\n");
    EXPECT_FALSE(tMarkdownToText(std::wstring(sIn.begin(), sIn.end()), std::wstring(sDir.begin(), sDir.end()) +
                                                                             L"/no/such/dir/out.txt"));
}
