#include "foundation/vkXML.h"

#include "foundation/vkPrompt.h"

#include <gtest/gtest.h>
#include <wx/defs.h>
#include <wx/string.h>

#include <string>

namespace
{
// Stands in for a document whose schema declares the entities amp and ndash.
const tsXMLEntities& tAmpNdash()
{
    static const tsXMLEntities e{{L"amp", L"ndash"}, L';'};
    return e;
}

int g_nDocTag = 0;
const tcDocument* tFakeDoc()
{
    return reinterpret_cast<const tcDocument*>(&g_nDocTag);
}

bool tFakeDocEntities(const tcDocument* pDoc, const wchar_t* sAfter)
{
    return pDoc == tFakeDoc() && tAmpNdash().StartsEntity(sAfter);
}

class XMLEscape : public ::testing::Test
{
protected:
    void SetUp() override { tSetXMLDocumentEntityTest(tFakeDocEntities); }
    void TearDown() override { tSetXMLDocumentEntityTest(nullptr); }
};
} // namespace

TEST(XMLNames, ValidityGivesThePositionOfTheFirstBadCharacter)
{
    const struct
    {
        const wchar_t* s;
        int n;
    } kCases[] = {
        {L"entry", 0}, {L"xml:lang", 0}, {L"_x", 0}, {L"1abc", 1}, {L"", 1}, {L"ab cd", 3},
        {L"a-b.c\u00B7d", 0}, {L"-a", 1}, {L"\u00E9t\u00E9", 0}, {L"a\u00D7b", 2}, {L"\U00010000x", 0},
        {L"a&b", 2},
    };
    for (const auto& k : kCases)
        EXPECT_EQ(tIsValidXMLName(k.s), k.n) << k.s;
    EXPECT_EQ(tIsValidXMLName(nullptr), 1);
}

TEST(XMLNames, RepairReplacesTheElevenCharactersOnly)
{
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sOut;
    } kCases[] = {
        {L"part of speech", L"part.of.speech"},
        {L"a/b(c)", L"a.b.c."},
        {L"1st", L"1st"},
        {L"a,b'c|d?e*f+g\"h", L"a.b.c.d.e.f.g.h"},
        {L"a&b<c=d", L"a&b<c=d"},
    };
    for (const auto& k : kCases)
    {
        wxString s(k.sIn);
        tMakeValidXMLName(s);
        EXPECT_EQ(s, wxString(k.sOut));
        std::wstring w(k.sIn);
        tMakeValidXMLNameW(w);
        EXPECT_EQ(w, k.sOut);
    }
}

TEST(XMLNames, ReservedNamesAreToldAndRefused)
{
    int nAsked = 0;
    long nStyle = 0;
    tPromptSetAnswerer([&](const std::wstring&, const std::wstring&, long n, int nDefault) {
        ++nAsked;
        nStyle = n;
        return nDefault;
    });
    EXPECT_TRUE(tCheckReservedXMLName(L"DTD"));
    EXPECT_TRUE(tCheckReservedXMLName(L"RefSense"));
    EXPECT_EQ(nAsked, 2);
    EXPECT_TRUE(nStyle & wxICON_INFORMATION);
    EXPECT_FALSE(tCheckReservedXMLName(L"dtds"));
    EXPECT_EQ(nAsked, 2);
    tPromptSetAnswerer(nullptr);
}

TEST(XMLUnescape, ReferencesAreDecodedOrWrittenBack)
{
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sXML;
        const wchar_t* sHTML;
    } kCases[] = {
        {L"a &lt; b &amp;&amp; c", L"a < b && c", L"a < b && c"},
        {L"&#x41;&#66;", L"AB", L"AB"},
        {L"&#x0;", L"", L""},
        {L"&foo;", L"&foo;", L"&foo;"},
        {L"AT&T", L"AT&T", L"AT&T"},
        {L"x&", L"x", L"x"},
        {L"&LT;", L"&LT;", L"&LT;"},
        {L"&copy;&nbsp;&Scaron;", L"&copy;&nbsp;&Scaron;", L"\u00A9\u00A0\u0160"},
        {L"&eacute;", L"&eacute;", L"&eacute;"},
        {L"&#65abc;", L"A", L"A"},
        {L"&#;&#x;", L"", L""},
        // Surrogates and values past U+10FFFF name no character.
        {L"a&#xD800;b&#x110000;c&#99999999999;d", L"abcd", L"abcd"},
        {L"&#x1F600;", L"\U0001F600", L"\U0001F600"},
        {L"&a b;", L"&a b;", L"&a b;"},
    };
    for (const auto& k : kCases)
    {
        EXPECT_EQ(tUnescapeXMLCharacters(nullptr, k.sIn), wxString(k.sXML)) << k.sIn;
        EXPECT_EQ(tUnescapeHTMLCharacters(nullptr, k.sIn), wxString(k.sHTML)) << k.sIn;
    }
    EXPECT_TRUE(tUnescapeXMLCharacters(nullptr, nullptr).empty());
}

TEST_F(XMLEscape, AmpersandsStayOnlyWhereTheyStartAReference)
{
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sWithDoc;
        const wchar_t* sWithoutDoc;
    } kCases[] = {
        // "&amp;" is a reference only where the schema declares "amp".
        {L"a&ndash;b &amp; c & d", L"a&ndash;b &amp; c &amp; d", L"a&amp;ndash;b &amp;amp; c &amp; d"},
        {L"&#x41;&#65;", L"&#x41;&#65;", L"&#x41;&#65;"},
        {L"<\"'>", L"&lt;&quot;&apos;&gt;", L"&lt;&quot;&apos;&gt;"},
        {L"AT&T", L"AT&amp;T", L"AT&amp;T"},
        {L"&ndash", L"&amp;ndash", L"&amp;ndash"},
        // Numeric references must be well-formed and name an XML character.
        {L"&#;&#x;&#12&#x0;&#xD800;&#1114112;", L"&amp;#;&amp;#x;&amp;#12&amp;#x0;&amp;#xD800;&amp;#1114112;",
         L"&amp;#;&amp;#x;&amp;#12&amp;#x0;&amp;#xD800;&amp;#1114112;"},
        // A predefined name the schema does not declare is text like any other.
        {L"x&lt;y&quot;", L"x&amp;lt;y&amp;quot;", L"x&amp;lt;y&amp;quot;"},
        // Beside the separator reference other ampersands are still escaped.
        {L"a&kelvonilex__list__seperator;b & c", L"a&kelvonilex__list__seperator;b &amp; c",
         L"a&kelvonilex__list__seperator;b &amp; c"},
        // Characters XML forbids are dropped; tab, line feed, CR and the rest stay.
        {L"a\x01\x08\tb\n\r\x1F\uFFFE\uFFFFc\U0001F600", L"a\tb\n\rc\U0001F600", L"a\tb\n\rc\U0001F600"},
        {L"", L"", L""},
    };
    for (const auto& k : kCases)
    {
        EXPECT_EQ(tEscapeXMLCharacters(tFakeDoc(), k.sIn), k.sWithDoc) << k.sIn;
        EXPECT_EQ(tEscapeXMLCharactersWith(&tAmpNdash(), k.sIn), k.sWithDoc) << k.sIn;
        EXPECT_EQ(tEscapeXMLCharacters(nullptr, k.sIn), k.sWithoutDoc) << k.sIn;
    }
    EXPECT_TRUE(tEscapeXMLCharacters(tFakeDoc(), nullptr).empty());
}

TEST_F(XMLEscape, EntityEndCharacterOfTheSchemaIsItsTerminator)
{
    tsXMLEntities e{{L"ndash"}, L'|'};
    EXPECT_EQ(tEscapeXMLCharactersWith(&e, L"&ndash|&ndash;"), L"&ndash|&amp;ndash;");
    tsXMLEntities eZero{{L"ndash"}, 0};
    EXPECT_EQ(tEscapeXMLCharactersWith(&eZero, L"&ndash;&ndashx"), L"&ndash;&amp;ndashx");
}

TEST_F(XMLEscape, CharacterDataEscapesOnlyAmpersands)
{
    const tsXMLEntities none;
    EXPECT_EQ(tEscapeXMLCharactersWith_PCDATA(&none, L"a < b & c"), L"a < b &amp; c");
    EXPECT_EQ(tEscapeXMLCharacters_PCDATA(tFakeDoc(), L"<b>a&ndash;\"b\" & 'c'</b>"),
              L"<b>a&ndash;\"b\" &amp; 'c'</b>");
    EXPECT_EQ(tEscapeXMLCharacters_PCDATA(nullptr, L"<i>AT&T</i>&amp;\x02"), L"<i>AT&amp;T</i>&amp;amp;");
    EXPECT_TRUE(tEscapeXMLCharacters_PCDATA(tFakeDoc(), nullptr).empty());
}

TEST_F(XMLEscape, HTMLEscapingUsesTheReferenceTable)
{
    EXPECT_EQ(tEscapeHTMLCharacters(tFakeDoc(), L"\u00A0\u00AD\u00D7"), wxString(L"&nbsp;&shy;&times;"));
    EXPECT_EQ(tEscapeHTMLCharacters(tFakeDoc(), L"\u0160\u00E9"), wxString(L"\u0160\u00E9"));
    EXPECT_EQ(tEscapeHTMLCharacters(tFakeDoc(), L"<a href=\"x\">\u00A9\u00BF\u00F7'"),
              wxString(L"&lt;a href=&quot;x&quot;&gt;&copy;&iquest;&divide;&apos;"));
    EXPECT_EQ(tEscapeHTMLCharacters(tFakeDoc(), L"a&ndash;b & c"), wxString(L"a&ndash;b &amp; c"));
    EXPECT_EQ(tEscapeHTMLCharacters(nullptr, L"R&D &amp;"), wxString(L"R&amp;D &amp;amp;"));
    EXPECT_TRUE(tEscapeHTMLCharacters(nullptr, nullptr).empty());
}

TEST(URLFromFilename, MediaNamesCannotBreakOutOfAnAttribute)
{
    const struct
    {
        const wchar_t* sIn;
        const char* sOut;
    } kCases[] = {
        {L"/Users/a b/\u00E9.png", "/Users/a%20b/%C3%A9.png"},
        {L"{x}", "%7Bx%7D"},
        {L"", ""},
        {L"C:/a\"b#c%d?e<f>g", "C:/a%22b%23c%25d%3Fe%3Cf%3Eg"},
        {L"a\tb\nc\x7F", "a%09b%0Ac%7F"},
        {L"\U0001F600", "%F0%9F%98%80"},
        {L"\xD83D\xDE00", "%F0%9F%98%80"}, // a surrogate pair is one character
        {L"x'&=y", "x'&=y"},
    };
    for (const auto& k : kCases)
        EXPECT_EQ(tGetURLFromFilename(k.sIn), k.sOut) << k.sIn;
    EXPECT_EQ(tGetURLFromFilename(nullptr), "");
}

// The entry XML parser's reading of escaped text: the inverse of the
// escapers for every text they write.
TEST_F(XMLEscape, DecodingUndoesTheEscapersAndKeepsWhatTheyKeep)
{
    const struct
    {
        const wchar_t* sIn;
        const wchar_t* sWithDoc;
        const wchar_t* sWithoutDoc;
    } kCases[] = {
        {L"R&amp;D &lt;b&gt; &quot;q&quot; &apos;a&apos;", L"R&D <b> \"q\" 'a'", L"R&D <b> \"q\" 'a'"},
        {L"&#233;&#x41;", L"&#233;&#x41;", L"&#233;&#x41;"},
        {L"&amp;#233;", L"&amp;#233;", L"&amp;#233;"},
        // Where "amp" is the document's own, "&amp;amp;" is two of them.
        {L"&amp;amp;", L"&amp;amp;", L"&amp;"},
        // "ndash" is one of the fake document's entities.
        {L"&ndash; &amp;ndash;", L"&ndash; &amp;ndash;", L"&ndash; &ndash;"},
        {L"AT&T &amp", L"AT&T &amp", L"AT&T &amp"},
        {L"", L"", L""},
    };
    for (const auto& k : kCases)
    {
        const std::wstring s(k.sIn);
        EXPECT_EQ(tDecodeXMLText(tFakeDoc(), s.c_str(), s.size()), k.sWithDoc) << k.sIn;
        EXPECT_EQ(tDecodeXMLText(nullptr, s.c_str(), s.size()), k.sWithoutDoc) << k.sIn;
    }
    // Escaping then decoding gives back every text typed.
    for (const wchar_t* sTyped : {L"R&D", L"&amp;", L"&#233;", L"a &ndash; b", L"&amp;ndash;", L"<\"'>"})
    {
        const std::wstring sEscaped = tEscapeXMLCharacters(tFakeDoc(), sTyped);
        const std::wstring sBack = tDecodeXMLText(tFakeDoc(), sEscaped.c_str(), sEscaped.size());
        // The fake document declares "amp": a typed "&amp;" is that entity.
        EXPECT_EQ(std::wstring(sTyped) == L"&amp;" ? std::wstring(L"&") : std::wstring(sTyped), sBack) << sTyped;
    }
}

// What an XML parser hands over holds every "&" as a character; as a value
// of the document each one that would start a kept reference is written as
// a reference to the character itself.
TEST_F(XMLEscape, ParsedAmpersandsStayCharacters)
{
    const struct
    {
        const wchar_t* sParsed;
        const wchar_t* sWithDoc;
        const wchar_t* sWithoutDoc;
    } kCases[] = {
        {L"R&D a&b &", L"R&D a&b &", L"R&D a&b &"},
        // The fake document declares "amp": that is the reference used.
        {L"&ndash; &amp; &#233;", L"&amp;ndash; &amp;amp; &amp;#233;", L"&ndash; &amp; &#x26;#233;"},
        {L"&ndash &#; &#xZZ;", L"&ndash &#; &#xZZ;", L"&ndash &#; &#xZZ;"},
        {L"", L"", L""},
    };
    for (const auto& k : kCases)
    {
        std::wstring s = k.sParsed;
        tKeepParsedAmpersands(tFakeDoc(), s);
        EXPECT_EQ(s, k.sWithDoc) << k.sParsed;
        // Escaped for a file again, the value reads back as the same text.
        const std::wstring sEscaped = tEscapeXMLCharacters(tFakeDoc(), s.c_str());
        EXPECT_EQ(std::wstring(tUnescapeHTMLCharacters(nullptr, sEscaped.c_str()).wc_str()), std::wstring(k.sParsed))
            << k.sParsed;
        s = k.sParsed;
        tKeepParsedAmpersands(nullptr, s);
        EXPECT_EQ(s, k.sWithoutDoc) << k.sParsed;
    }
}
