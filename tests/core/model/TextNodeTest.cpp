// Text, CDATA and parse-error nodes.
#include "../../support/NodeTestSupport.h"

#include "foundation/vkHelpers.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>

#include <wx/string.h>

#include <cstddef>
#include <cwchar>

using namespace qnode;

TEST(TextNode, ConstructionCopiesOnlyARealText)
{
    // The temporary node lives until the end of the whole statement, so the pointer from GetText
    // is valid during the comparison. A length of 0, a leading zero character and a null pointer
    // all give an empty text, whatever length comes with them.
    EXPECT_STREQ(tcText(L"abc", 0).GetText(), L"");
    EXPECT_STREQ(tcText(L"\0bc", 3).GetText(), L"");
    EXPECT_STREQ(tcText(nullptr, 3).GetText(), L"");
    EXPECT_STREQ(tcText(L"abcdef", 3).GetText(), L"abc");
    EXPECT_EQ(tcText().GetTextStr(), L"");
    // This constructor takes a buffer without a length, and the test does not free it afterwards.
    tcText owned(vkStrDupU(L"mine"));
    EXPECT_STREQ(owned.GetText(), L"mine");
    EXPECT_EQ(owned.GetID(), 0u);
    EXPECT_EQ(owned.GetElement(), nullptr);
    EXPECT_EQ(owned.GetNumAttributes(), 0u);
}

TEST(TextNode, SetTextFiresAndTheBufferFormsDoNot)
{
    tcText t(L"a", 1);
    tcNodeEventLog log;
    t.SetText(nullptr);
    EXPECT_STREQ(t.GetText(), L"");
    t.SetText(L"");
    t.SetText(L"b");
    // Three calls give three events, although the second sets an empty text where the text was
    // already empty: SetText does not compare the old text with the new one.
    EXPECT_EQ(log.Count(L"NodeModified"), 3);
    EXPECT_EQ(log.m_aCalls[0].p1, &t);
    log.Clear();
    wchar_t* p = t.SetTextWithLen(L"xyz", 2);
    EXPECT_STREQ(p, L"xy");
    // Null with a length gives a writable buffer of that size, which the caller fills and ends
    // itself.
    p = t.SetTextWithLen(nullptr, 3);
    p[0] = L'q';
    p[1] = 0;
    EXPECT_STREQ(t.GetText(), L"q");
    // Four characters are room for "abc" and its closing zero.
    p = t.AllocTextSpace(4);
    std::wcscpy(p, L"abc");
    EXPECT_STREQ(t.GetText(), L"abc");
    EXPECT_TRUE(log.m_aCalls.empty());

    tcCDATA c;
    c.SetText(nullptr);
    EXPECT_STREQ(c.GetText(), L"");
    c.SetText(L"cd");
    // The earlier calls on t added nothing after Clear, so both events come from the CDATA node,
    // one of them for the null text.
    EXPECT_EQ(log.Count(L"NodeModified"), 2);
}

TEST(TextNode, XmlFormsEscapeTheTextOnce)
{
    // Outside a document no name is an entity: the text is what was typed.
    tcText t(L"a &lt; b", 8);
    // The ampersand is escaped like any other, so the typed "&lt;" comes out as "&amp;lt;" and
    // reads back as what was typed.
    EXPECT_EQ(t.GenerateXML(true, true, true), L"a &amp;lt; b");
    tcText n;
    n.SetText(L"Concept note with <angle> & \"quotes\" &nbsp;");
    EXPECT_EQ(n.GenerateXML(false, false, false), L"Concept note with &lt;angle&gt; &amp; \"quotes\" &amp;nbsp;");
    EXPECT_EQ(tcText().GenerateXML(false, false, false), L"");
    tcCDATA c;
    EXPECT_EQ(c.GenerateXML(true, true, true), L"<![CDATA[]]>");
    c.SetText(L"x<y");
    EXPECT_EQ(c.GenerateXML(true, true, true), L"<![CDATA[x<y]]>");
    // With the third argument false a CDATA node is written as ordinary escaped text, without the
    // section marks.
    EXPECT_EQ(c.GenerateXML(true, true, false), L"x&lt;y");
    // A "]]>" of the content cannot end the section: it is split over two.
    c.SetText(L"a]]>b]]]>");
    // The first section holds "a]]", the second ">b]]]" and the third ">", which joined give
    // "a]]>b]]]>" again.
    EXPECT_EQ(c.GenerateXML(true, true, true), L"<![CDATA[a]]]]><![CDATA[>b]]]]]><![CDATA[>]]>");
    c.SetText(L"&lt;&");
    EXPECT_EQ(c.GenerateXML(true, true, false), L"&amp;lt;&amp;");
    tcErrorNode e;
    e.SetErrorType(PARSEERROR_UNESCAPEDLT);
    EXPECT_EQ(e.GenerateXML(true, true, true), L"");
    tcNodeEventLog log;
    // A CDATA node takes the whole string as its text without interpreting tags, returns false,
    // and announces the change once.
    EXPECT_FALSE(c.ParseXML(wxString(L"<b>raw</b>"), nullptr, 0, nullptr));
    EXPECT_STREQ(c.GetText(), L"<b>raw</b>");
    EXPECT_EQ(log.Count(L"NodeModified"), 1);
}

TEST(TextNode, CloneCopiesTextOrCode)
{
    // The leaf copies never read the context; its class lives with cloning.
    alignas(std::max_align_t) static unsigned char aStorage[256] = {};
    // The reference merely satisfies the signature of Clone; the static storage gives it a valid,
    // aligned address.
    tcCloneContext* pNoContext = reinterpret_cast<tcCloneContext*>(aStorage);
    tcText a(L"src", 3);
    tcText b;
    tcNodeEventLog log;
    b.Clone(&a, *pNoContext);
    EXPECT_STREQ(b.GetText(), L"src");
    // Cloning a node onto itself has to keep the text, so the old buffer must not be lost before
    // it is copied. It still fires, which makes two events.
    b.Clone(&b, *pNoContext); // onto itself
    EXPECT_STREQ(b.GetText(), L"src");
    EXPECT_EQ(log.Count(L"NodeModified"), 2);
    tcCDATA c1, c2;
    c1.SetText(L"cd");
    c2.Clone(&c1, *pNoContext);
    EXPECT_STREQ(c2.GetText(), L"cd");
    tcErrorNode e1, e2;
    e1.SetErrorType(9);
    log.Clear();
    e2.Clone(&e1, *pNoContext);
    EXPECT_EQ(e2.GetErrorType(), 9u);
    // An error node copies its code without an event, unlike the text classes.
    EXPECT_TRUE(log.m_aCalls.empty());
    b.Clone(&e1, *pNoContext); // another class: nothing
    EXPECT_STREQ(b.GetText(), L"src");
}

TEST(TextNode, NamesOfTheLeafClasses)
{
    EXPECT_EQ(tcText().GetName8(), "(text)");
    EXPECT_EQ(tcCDATA().GetName8(), "(NO_TYPE)");
    EXPECT_EQ(tcErrorNode().GetName8(), "(NO_TYPE)");
    EXPECT_STREQ(tcErrorNode().GetElementName(), L"(NO_TYPE)");
}

// Runs through codes 0 to 22 and checks the free function and the node's own methods against the
// same row, so the two cannot drift apart. Codes outside the table give one common message and the
// hint "?".
TEST(ErrorNode, MessagesAndHintsOfEveryCode)
{
    struct
    {
        int nCode;
        const wchar_t* sText;
        const wchar_t* sHint;
    } rows[] = {
        {0, L"General error", L"?"},
        {1, L"Invalid or undefined element name", L"<?>"},
        {2, L"Missing attribute name and '='", L"?="},
        {3, L"Missing attribute name", L"?"},
        {4, L"Missing '=' after attribute name", L"="},
        {5, L"Missing attribute value", L"\"?\""},
        {6, L"Missing \" before attribute value", L"\""},
        {7, L"Missing \" after attribute value", L"\""},
        {8, L"'\"' within attribute value is invalid", L"&amp;quot;?"},
        {9, L"Attribute repeated", L"?"},
        {10, L"Invalid ID", L"?"},
        {11, L"Invalid reference", L"invalid reference"},
        {12, L"Unknown attribute", L"?"},
        {13, L"Invalid attribute value", L"?"},
        {14, L"Invalid end tag", L"?>"},
        {15, L"Unescaped '<'", L"?>"},
        {16, L"Unescaped '>'", L"<?"},
        {17, L"Unescaped '/>'", L"<?"},
        {18, L"Missing tag name", L"?"},
        {19, L"Unmatched end tag", L"<?>"},
        {20, L"Unmatched tag", L"</?>"},
        {21, L"Fixed attribute value differs from DTD", L"?"},
        {22, L"Unescaped '</'", L"?>"},
    };
    for (auto& r : rows)
    {
        tcErrorNode e;
        // The table holds int because tGetErrorText also accepts negative codes, while the node
        // stores an unsigned value.
        e.SetErrorType(static_cast<unsigned int>(r.nCode));
        EXPECT_EQ(tGetErrorText(r.nCode), r.sText) << r.nCode;
        EXPECT_EQ(e.GetErrorText(), r.sText) << r.nCode;
        EXPECT_EQ(e.GetErrorSuggestion(), r.sHint) << r.nCode;
    }
    const std::wstring sUnknown =
        L"Unknown parse error, possibly from newer version of software, please check for updates";
    EXPECT_EQ(tGetErrorText(23), sUnknown);
    EXPECT_EQ(tGetErrorText(-1), sUnknown);
    tcErrorNode e;
    // Too large for a 32-bit int, so it checks that a code beyond the signed range still ends in
    // the unknown message.
    e.SetErrorType(4000000000u);
    EXPECT_EQ(e.GetErrorText(), sUnknown);
    EXPECT_EQ(e.GetErrorSuggestion(), L"?");
    // Pins the constant, under the spelling used in the code, to the row "Unescaped '>'" above.
    EXPECT_EQ(PARSEERROR_UNSECAPEDGT, 16);
}
