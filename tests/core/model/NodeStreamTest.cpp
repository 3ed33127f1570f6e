// The node readers of the stream primitives: wide strings decoded straight
// into an attribute's text value or a text node's text.
#include "../../support/NodeTestSupport.h"

#include "foundation/vkStream.h"
#include "model/vkNodeStream.h"
#include "model/vkTextNode.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>
#include <wx/stream.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace qnode;

namespace
{
typedef std::vector<unsigned char> tvBytes;

// A stream that cannot tell its length or position, as a socket or a
// decompressor cannot.
class tcPlainStream : public wxInputStream
{
public:
    explicit tcPlainStream(const tvBytes& bytes) : m_Bytes(bytes) {}

protected:
    // Hands out at most what is left. m_nPos never passes the size, so the subtraction cannot
    // wrap. At the end the error state has to be set, as that is how wxInputStream learns that no
    // more bytes will come.
    size_t OnSysRead(void* pBuffer, size_t nSize) override
    {
        const size_t n = std::min(nSize, m_Bytes.size() - m_nPos);
        // An empty vector's data may be null, which memcpy must not see.
        if (n == 0)
        {
            m_lasterror = wxSTREAM_EOF;
            return 0;
        }
        std::memcpy(pBuffer, m_Bytes.data() + m_nPos, n);
        m_nPos += n;
        return n;
    }

private:
    tvBytes m_Bytes;
    size_t m_nPos = 0;
};

// An element type E with a text attribute (default "dflt"), a script
// attribute and a number attribute.
struct tsNodes
{
    // Declared before the types and attributes that are built from it, and so destroyed after
    // them.
    tcDTD dtd;
    tcElement* E = AddType(dtd, L"E", 10);
    tcAttribute* text = AddAttr(E, 1, ATTR_CDATA, ATTRDEF_VALUE, L"dflt");
    tcAttribute* script = AddAttr(E, 2, ATTR_LUASCRIPT, ATTRDEF_IMPLIED);
    tcAttribute* number = AddAttr(E, 3, ATTR_NDATA, ATTRDEF_IMPLIED);
    // Declared last, so the node is made when E has its three attributes, and is destroyed before
    // the types and the DTD.
    std::unique_ptr<tcNode> node{Make(E)};
};
}

TEST(NodeStreamRead, DecodesTheStoredUnitsIntoTheValue)
{
    // The stored form is a little-endian 32-bit count followed by that many 16-bit units. The
    // count is in units, not characters: D83D DE00 is stored with count 2 but decodes to the
    // single U+1F600.
    struct tsRow
    {
        const char* sCase;
        tvBytes bytes;
        std::wstring sExpected;
    } rows[] = {
        {"three letters", {0x03, 0, 0, 0, 0x61, 0, 0x62, 0, 0x63, 0}, L"abc"},
        {"surrogate pair is one character", {0x02, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE}, L"\U0001F600"},
        {"unpaired surrogate stays a unit", {0x02, 0, 0, 0, 0x00, 0xD8, 0x41, 0x00}, std::wstring{wchar_t(0xD800), L'A'}},
        {"a NUL unit ends the text", {0x03, 0, 0, 0, 0x61, 0, 0, 0, 0x62, 0}, L"a"},
        {"count 0 without skipping empties", {0, 0, 0, 0}, L""},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(r.sCase);
        tsNodes s;
        // Starts with other text, so that the row with count 0 shows the old text being replaced
        // and not just left empty.
        tcText t(L"before", 6);
        // Created after the node and the text, so that it sees the reads alone.
        tcNodeEventLog log;
        {
            wxMemoryInputStream in(r.bytes.data(), r.bytes.size());
            EXPECT_TRUE(Str_ReadAttrS(&in, s.node.get(), s.text, false));
            // The stream must stand behind the whole stored text even if the value is shorter. In
            // the NUL row the value is one letter, but all 10 bytes, 4 + 3 * 2, are consumed.
            EXPECT_EQ(in.TellI(), static_cast<wxFileOffset>(r.bytes.size()));
            EXPECT_EQ(s.node->GetAttributeS(s.text), r.sExpected);
        }
        {
            wxMemoryInputStream in(r.bytes.data(), r.bytes.size());
            EXPECT_TRUE(Str_ReadTextNode(&in, &t, false));
            EXPECT_EQ(in.TellI(), static_cast<wxFileOffset>(r.bytes.size()));
            EXPECT_EQ(t.GetTextStr(), r.sExpected);
        }
        EXPECT_TRUE(log.m_aCalls.empty()); // loaders fire no events
    }
}

TEST(NodeStreamRead, SkipEmptyKeepsTheCurrentValueOfACountOfZero)
{
    tsNodes s;
    tcText t(L"previous", 8);
    // A count of 0, then a text of one unit, 0x7A, which is "z".
    const tvBytes zeroThenText = {0, 0, 0, 0, 0x01, 0, 0, 0, 0x7A, 0};
    wxMemoryInputStream in(zeroThenText.data(), zeroThenText.size());
    EXPECT_TRUE(Str_ReadAttrS(&in, s.node.get(), s.text, true));
    EXPECT_STREQ(s.node->GetAttributeS(s.text), L"dflt"); // the default stays
    // Only the four bytes of the count were consumed, so the next read starts at the second text.
    EXPECT_EQ(in.TellI(), 4);
    EXPECT_TRUE(Str_ReadAttrS(&in, s.node.get(), s.text, true)); // skipping touches only empty ones
    EXPECT_STREQ(s.node->GetAttributeS(s.text), L"z");

    wxMemoryInputStream in2(zeroThenText.data(), zeroThenText.size());
    EXPECT_TRUE(Str_ReadTextNode(&in2, &t, true));
    EXPECT_STREQ(t.GetText(), L"previous");
    EXPECT_TRUE(Str_ReadTextNode(&in2, &t, false));
    EXPECT_STREQ(t.GetText(), L"z");
}

TEST(NodeStreamRead, BadCountsAndShortStreamsAnswerFalseAndLeaveTheNode)
{
    // Each row fails before a whole text is available. FF FF FF FF is -1 as a signed count; "text
    // cut short" promises 5 units and brings 2; the huge count is 0x7FFFFFFF with a single unit
    // behind it.
    struct tsRow
    {
        const char* sCase;
        tvBytes bytes;
    } rows[] = {
        {"end of stream", {}},
        {"count cut short", {0x01, 0x00}},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0x61, 0x00}},
        {"text cut short", {0x05, 0, 0, 0, 0x61, 0, 0x62, 0}},
        {"odd byte of a unit missing", {0x01, 0, 0, 0, 0x61}},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 0x61, 0x00}},
    };
    for (const tsRow& r : rows)
    {
        SCOPED_TRACE(r.sCase);
        // No row holds a readable count of 0, so the skip flag must make no difference.
        for (bool bSkip : {false, true})
        {
            tsNodes s;
            tcText t(L"kept", 4);
            // data() of an empty vector may be null, so the empty row passes the address of a
            // literal together with length 0.
            const void* pData = r.bytes.empty() ? "" : static_cast<const void*>(r.bytes.data());
            wxMemoryInputStream in(pData, r.bytes.size());
            EXPECT_FALSE(Str_ReadAttrS(&in, s.node.get(), s.text, bSkip));
            EXPECT_STREQ(s.node->GetAttributeS(s.text), L"dflt");
            wxMemoryInputStream in2(pData, r.bytes.size());
            EXPECT_FALSE(Str_ReadTextNode(&in2, &t, bSkip));
            EXPECT_STREQ(t.GetText(), L"kept");
            // Without a known length the text is read as it arrives.
            tcPlainStream plain(r.bytes);
            EXPECT_FALSE(Str_ReadTextNode(&plain, &t, bSkip));
            EXPECT_STREQ(t.GetText(), L"kept");
        }
    }
}

TEST(NodeStreamRead, StreamOfUnknownLengthReadsWholeTexts)
{
    tcText t;
    // Count 2 and the units of "hi". The reader cannot compare the count with a stream length here
    // and has to rely on the bytes that arrive.
    tcPlainStream plain({0x02, 0, 0, 0, 0x68, 0, 0x69, 0});
    EXPECT_TRUE(Str_ReadTextNode(&plain, &t, false));
    EXPECT_STREQ(t.GetText(), L"hi");
}

TEST(NodeStreamRead, ValuesTheNodeCannotHoldAreReadPast)
{
    tsNodes s;
    s.node->SetAttributeI(s.number, 7);
    const tvBytes twoTexts = {0x01, 0, 0, 0, 0x61, 0, 0x01, 0, 0, 0, 0x62, 0};
    wxMemoryInputStream in(twoTexts.data(), twoTexts.size());
    // The number attribute cannot take text, yet the read succeeds: the 4 + 2 bytes are consumed
    // and dropped and the 7 stays. Otherwise the following values would be read from the wrong
    // place.
    EXPECT_TRUE(Str_ReadAttrS(&in, s.node.get(), s.number, false));
    EXPECT_EQ(s.node->GetAttributeI(s.number), 7);
    EXPECT_EQ(in.TellI(), 6);
    // A null node is treated the same way, taking the position from 6 to 12.
    EXPECT_TRUE(Str_ReadAttrS(&in, nullptr, s.text, false));
    EXPECT_EQ(in.TellI(), 12);

    // A script attribute holds text.
    wxMemoryInputStream in2(twoTexts.data(), twoTexts.size());
    EXPECT_TRUE(Str_ReadAttrS(&in2, s.node.get(), s.script, false));
    EXPECT_STREQ(s.node->GetAttributeS(s.script), L"a");
    EXPECT_TRUE(Str_ReadTextNode(&in2, nullptr, false));
    EXPECT_EQ(in2.TellI(), 12);
    // Without a stream there is nothing to read past, so this is a failure, unlike a missing node.
    EXPECT_FALSE(Str_ReadTextNode(nullptr, nullptr, false));
}

TEST(NodeStreamRead, ReadsBackWhatTheStringWriterWrote)
{
    // Covers an empty text, a character beyond 16 bits between two letters, and letters outside
    // ASCII.
    const std::wstring aTexts[] = {L"", L"plain", L"x\U0001F600y", L"\u00E9t\u00E9"};
    wxMemoryOutputStream out;
    for (const std::wstring& s : aTexts)
        Str_WriteString(&out, s.c_str());
    tvBytes bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());

    tsNodes s;
    wxMemoryInputStream in(bytes.data(), bytes.size());
    // The texts lie back to back without separators, so each read must consume exactly one of them
    // or the next comparison fails.
    for (const std::wstring& sText : aTexts)
    {
        tcText t(L"old", 3);
        ASSERT_TRUE(Str_ReadTextNode(&in, &t, false));
        EXPECT_EQ(t.GetTextStr(), sText);
    }
    // All texts are used up, so there is no count left to read.
    EXPECT_FALSE(Str_ReadAttrS(&in, s.node.get(), s.text, false)); // at the end
}
