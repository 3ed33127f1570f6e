/*
 * Tests the HTML parsers and the conversion of pages to text. A parser is reset, fed in pieces of
 * any size through Parse and ended by Finish, which reports the run of text still held back. The
 * first tests check the raw reports, the text and the links on strings. The tests on files check
 * the charset found in the head and compare tHTMLToText with text taken from the parser block by
 * block.
 */
#include "corpus/CorpusManager.h"

#include "foundation/vkEncoding.h"
#include "foundation/vkTextFile.h"
#include "foundation/vkUtils.h"
#include "vkCaptureStdout.h"
#include "vkCorpusFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Records every report as one token.
class tcRecordingParser : public tcHTMLParser
{
public:
    // The prefix tells the reports apart: E:/b is an opening element whose content begins with a
    // slash, while /E:b would be a closing one.
    void CommentStart() override { m_a.push_back(L"CS"); }
    void Comment(const std::wstring& s) override { m_a.push_back(L"C:" + s); }
    void Content(const std::wstring& s) override { m_a.push_back(L"T:" + s); }
    void Element(const std::wstring& s) override { m_a.push_back(L"E:" + s); }
    void EndElement(const std::wstring& s) override { m_a.push_back(L"/E:" + s); }
    std::vector<std::wstring> m_a;
};

// For "a<br>b" the pieces are "a<b" and "r>b", so the tag itself is cut in two. With bFinish false
// the caller sees what was reported before the end.
std::vector<std::wstring> Tokens(const std::wstring& sHTML, bool bFinish = true)
{
    tcRecordingParser parser;
    parser.Reset();
    // In pieces of three characters: reports must not depend on the cuts.
    for (size_t i = 0; i < sHTML.size(); i += 3)
        parser.Parse(sHTML.c_str() + i, static_cast<unsigned>(std::min<size_t>(3, sHTML.size() - i)));
    if (bFinish)
        parser.Finish();
    return parser.m_a;
}

std::wstring Text(const std::wstring& sHTML)
{
    std::wstring s;
    tHTMLStringToTextString(sHTML, s);
    return s;
}

TEST(HTMLParser, Tokens)
{
    using V = std::vector<std::wstring>;
    // Tags inside a comment are part of its text. Blanks around a tag's content are trimmed, but
    // one before the slash makes it an element. A second opening bracket drops the unfinished tag
    // before it, so b vanishes in "a<b<c>d". A tag that never closes is dropped too, while the
    // text ahead of it is kept.
    const struct
    {
        const wchar_t* sIn;
        V aOut;
    } rows[] = {
        {L"a &amp; b<br>c", {L"T:a & b", L"E:br", L"T:c"}},
        {L"<!-- x <b>y</b> -->z", {L"CS", L"C: x <b>y</b> ", L"T:z"}},
        {L"< p class=x >t</ p >", {L"E:p class=x", L"T:t", L"/E:p"}},
        {L"< /b>", {L"E:/b"}},
        {L"<!DOCTYPE html><p>", {L"E:!DOCTYPE html", L"E:p"}},
        {L"x > y", {L"T:x > y"}},
        {L"a<b<c>d", {L"T:a", L"E:c", L"T:d"}},
        {L"<>", {}},
        {L"text<open tag", {L"T:text"}},
        {L"<br/>", {L"E:br/"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Tokens(row.sIn), row.aOut) << tToUTF8(row.sIn);
    // The last run is reported only by Finish.
    EXPECT_EQ(Tokens(L"a<br>b", false), (V{L"T:a", L"E:br"}));
}

TEST(HTMLParser, TextOfPages)
{
    // Pins the exact blanks and line ends. Table cells are set off by one blank; a p tag breaks
    // the line when it stands bare but not when it has a class. Runs of blanks and tabs shrink to
    // one blank, line ends stay. Character references turn into text and are not taken for tags
    // afterwards.
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } rows[] = {
        {L"<script>if (a<b) x='<p>';</script>after", L"after"},
        {L"<style>p { x: 1 }</style><p>para", L"\r\npara"},
        {L"<table><tr><td>1</td><td>2</td></tr></table>", L"\r\n 1 2"},
        {L"<td class=\"x\">a<p class=\"y\">b", L" ab"},
        {L"<div id=1>a</div><li>b<link rel=x>", L" a\r\nb\r\n"},
        {L"a \t\t  b\r\n\r\nc", L"a b\r\n\r\nc"},
        {L"x > y", L"x > y"},
        {L"caf&#233; &lt;tag&gt; &amp;", L"caf\u00e9 <tag> &"},
        {L"<BR /><P>", L"\r\n\r\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Text(row.sIn), row.sOut) << tToUTF8(row.sIn);
}

TEST(HTMLParser, LinksImagesTitleAndMeta)
{
    tcLinkParser parser;
    const std::wstring sPage =
        L"<html><head><title>The Title</title><meta name=\"Description\" content=\"About it\">"
        L"<META NAME=\"keywords\" CONTENT='a, b'></head><body>"
        L"<a href=\"one.html\">1</a><a href='two.html'>2</a><A HREF=\"one.html\">again</A>"
        L"<img src=\"p.png\"><img src=\"p.png\"><img alt=x src=q.png></body></html>";
    parser.Reset();
    parser.Parse(sPage.c_str(), static_cast<unsigned>(sPage.size()));
    parser.Finish();
    // Each address is listed once, in the order first met. Attribute names match in any case, and
    // the values may stand in double quotes, single quotes or none.
    EXPECT_EQ(parser.m_asLinks, (std::vector<std::wstring>{L"one.html", L"two.html"}));
    EXPECT_EQ(parser.m_asImages, (std::vector<std::wstring>{L"p.png", L"q.png"}));
    EXPECT_EQ(parser.GetMetaTagValue(L"title"), L"The Title");
    EXPECT_EQ(parser.GetMetaTagValue(L"description"), L"About it");
    // Names are stored in lower case and looked up exactly as given, so the page's own spelling
    // finds nothing and gives an empty string.
    EXPECT_EQ(parser.GetMetaTagValue(L"Description"), L"");
    EXPECT_EQ(parser.GetMetaTagValue(L"keywords"), L"a, b");

    // With an empty title element the first run of text after it becomes the title.
    tcLinkParser late;
    const std::wstring sEmpty = L"<title></title><p>First run";
    late.Reset();
    late.Parse(sEmpty.c_str(), static_cast<unsigned>(sEmpty.size()));
    late.Finish();
    EXPECT_EQ(late.GetMetaTagValue(L"title"), L"First run");
}

// A suite of its own, since GoogleTest doesn't allow TEST and TEST_F under one suite name and
// HTMLParser uses TEST.
class HTMLFiles : public qtest::CorpusFixture
{
};

TEST_F(HTMLFiles, CharsetFromTheMetaTag)
{
    // Only a meta tag with http-equiv content-type counts, in any case, quoting and order of
    // attributes. The short form with a charset attribute is passed over, and like a page without
    // a tag it ends up as utf-8.
    const struct
    {
        const char* sHead;
        const wchar_t* sCharset;
    } rows[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">", L"iso-8859-1"},
        {"<meta content='text/html; charset=windows-1250' http-equiv='content-type' />", L"windows-1250"},
        {"<meta charset=\"iso-8859-1\">", L"utf-8"},
        {"", L"utf-8"},
    };
    for (const auto& row : rows)
    {
        const std::wstring sPath = File("c.html", std::string("<html><head>\n") + row.sHead + "\n</head></html>");
        int nKind = 0;
        // Opening sets nKind, which has to be handed on with the file to whatever reads it.
        FILE* pFile = tOpenTextFile(wxString(sPath), nKind, 29);
        ASSERT_NE(pFile, nullptr);
        int nEncoding = -1;
        const std::string sLog = qtest::tCaptureStdout([&] { nEncoding = tDetectHTMLCharset(pFile, nKind, 29); });
        tCloseTextFile(pFile);
        EXPECT_EQ(nEncoding, tGetEncodingByNameW(row.sCharset, 29)) << row.sHead;
        EXPECT_NE(sLog.find("HTMLcharset=" + tToUTF8(row.sCharset)), std::string::npos) << sLog;
    }
    // Without a file the encoding given as the last argument comes back unchanged.
    EXPECT_EQ(tDetectHTMLCharset(nullptr, 0, 7), 7);
}

TEST_F(HTMLFiles, ConvertsAFileInItsDeclaredCharset)
{
    std::string sBig;
    // Makes about 43,900 bytes, more than ten blocks of 4096, so the conversion has to carry its
    // state across many blocks. The byte E4 is a-umlaut in the declared charset.
    for (int i = 0; i < 3000; ++i)
        sBig += "<p>Zeile " + std::to_string(i) + " \xE4";
    const std::wstring sIn = File("l.html", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                            "charset=iso-8859-1\"></head><body>" + sBig + "</body></html>");
    const std::wstring sOut = W(m_sDir + "/l.txt");
    ASSERT_TRUE(tHTMLToText(sIn, sOut));
    const std::string sText = qtest::ReadFile(tToUTF8(sOut));
    ASSERT_GT(sText.size(), 3u);
    // The output starts with the UTF-8 mark, and each umlaut must have become the two bytes C3 A4.
    EXPECT_EQ(sText.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(sText.find("\r\nZeile 0 \xC3\xA4\r\nZeile 1 \xC3\xA4"), std::string::npos);
    EXPECT_NE(sText.find("Zeile 2999 \xC3\xA4"), std::string::npos);
    EXPECT_FALSE(tHTMLToText(W(m_sDir + "/none.html"), sOut));
}

// A converted page is its text taken after every block of 4096 characters
// read and written in UTF-8 after the mark, block by block: blanks are
// squeezed within a block only, and a block is cut at a zero.
std::string TextTakenBlockByBlock(const std::wstring& sPath)
{
    int nKind = 0;
    FILE* pFile = tOpenTextFile(wxString(sPath), nKind, 29);
    // ASSERT can't be used in a function that returns a value, so the failure is noted here and
    // the function leaves by hand.
    EXPECT_NE(pFile, nullptr);
    if (!pFile)
        return std::string();
    tcHTMLToTextParser parser;
    parser.Reset();
    std::vector<wchar_t> aBuf(4096);
    std::string sOut = "\xEF\xBB\xBF";
    std::wstring sText;
    // Runs once more after the last characters: a read of 0 leads to Finish, and the text that
    // Finish releases is still taken. This helper looks for no charset, so the pages compared with
    // it must not declare one.
    for (bool bMore = true; bMore;)
    {
        const unsigned n = tReadChars(nKind, pFile, 29, aBuf.data(), 4096);
        if (n)
            parser.Parse(aBuf.data(), n);
        else
        {
            parser.Finish();
            bMore = false;
        }
        // The whole of sText is appended on each pass, so this relies on TakeText handing over
        // only what came since the last call.
        parser.TakeText(sText);
        sOut += tToUTF8(sText);
    }
    tCloseTextFile(pFile);
    return sOut;
}

TEST_F(HTMLFiles, ConvertedTextIsTheTextTakenBlockByBlock)
{
    // Runs of blanks and tabs across block ends, tags in any case, skipped
    // scripts and styles, characters of one to four bytes, references.
    std::string sPage = "<html><head><title>T</title><STYLE>p {}</STYLE><script>var x;</script></head><body>";
    // The remainders by 3, 4, 5, 7, 11 and 13 keep changing the mix of blanks, tags and
    // characters, so block ends fall on many different places. At 30000 bytes the page spans
    // several blocks.
    for (int i = 0; sPage.size() < 30000; ++i)
        sPage += std::string(i % 5, ' ') + "w" + std::to_string(i) + (i % 3 ? "\t \t" : " ") +
                 (i % 7 == 0 ? "<P>" : i % 7 == 1 ? "<Br/>" : i % 7 == 2 ? "<td class=x>" : i % 7 == 3 ? "<Div>" : "<b>") +
                 (i % 4 == 0 ? "\xC3\xBC \xE2\x82\xAC&amp;" : i % 4 == 1 ? "\xF0\x9F\x98\x80  " : "&lt;x&gt;") +
                 (i % 11 == 0 ? "<li>" : i % 13 == 0 ? "<!-- c --> " : "</b> ");
    sPage += "</body></html>";
    const struct
    {
        const char* sName;
        // Holds a zero byte in one row, hence a string with a length. In the meta rows substr(6)
        // takes off the page's own html tag of six characters. In big.html 1114112 is 0x110000,
        // one past the last Unicode code point, and the reference after it is that last one.
        std::string sBytes;
    } aCases[] = {
        {"plain.html", sPage},
        // A meta tag without a charset: the page is read line by line for it.
        {"meta.html", "<html><head><meta name=\"x\" content=\"y\"></head>" + sPage.substr(6)},
        {"metalate.html", sPage + "<MeTa name=a>"},
        {"zero.html", std::string("<p>a\0b  c</p>", 14) + sPage},
        {"big.html", "<p>&#1114112; &#x10FFFF; x</p>" + sPage},
        {"empty.html", ""},
        {"short.html", "a  b<br>\tc"},
    };
    for (const auto& c : aCases)
    {
        const std::wstring sIn = File(c.sName, c.sBytes);
        // All cases write to the same file, so each conversion must replace what the one before
        // left there.
        const std::wstring sOut = W(m_sDir + "/out.txt");
        ASSERT_TRUE(tHTMLToText(sIn, sOut)) << c.sName;
        EXPECT_EQ(qtest::ReadFile(tToUTF8(sOut)), TextTakenBlockByBlock(sIn)) << c.sName;
    }
}
} // namespace
