#include "foundation/vkStream.h"

#include <gtest/gtest.h>

#include <wx/datetime.h>
#include <wx/mstream.h>
#include <wx/string.h>

#include <string>
#include <vector>

namespace
{
std::string Bytes(wxMemoryOutputStream& out)
{
    std::string s(static_cast<size_t>(out.GetLength()), '\0');
    if (!s.empty())
        out.CopyTo(&s[0], s.size());
    return s;
}

std::string Hex(const std::string& s)
{
    static const char* d = "0123456789ABCDEF";
    std::string r;
    for (unsigned char c : s)
    {
        if (!r.empty())
            r += ' ';
        r += d[c >> 4];
        r += d[c & 15];
    }
    return r;
}
}

TEST(Stream, PrimitivesWriteLittleEndianImages)
{
    struct tsCase
    {
        const char* sName;
        void (*fWrite)(wxOutputStream*);
        const char* sHex;
    };
    const tsCase aCases[] = {
        {"int32 1", [](wxOutputStream* o) { Str_WriteInt32(o, 1); }, "01 00 00 00"},
        {"int32 -2", [](wxOutputStream* o) { Str_WriteInt32(o, -2); }, "FE FF FF FF"},
        {"float 1.0", [](wxOutputStream* o) { Str_WriteFloat(o, 1.0f); }, "00 00 80 3F"},
        {"bool true", [](wxOutputStream* o) { Str_WriteBool(o, true); }, "01"},
        {"bool false", [](wxOutputStream* o) { Str_WriteBool(o, false); }, "00"},
        {"byte", [](wxOutputStream* o) { Str_WriteByte(o, 0xAB); }, "AB"},
        {"char", [](wxOutputStream* o) { Str_WriteCharU(o, 0x1234); }, "34 12"},
        {"abc", [](wxOutputStream* o) { Str_WriteString(o, L"abc"); }, "03 00 00 00 61 00 62 00 63 00"},
        {"empty", [](wxOutputStream* o) { Str_WriteString(o, L""); }, "00 00 00 00"},
        {"null", [](wxOutputStream* o) { Str_WriteString(o, static_cast<const wchar_t*>(nullptr)); }, "00 00 00 00"},
        {"wxString", [](wxOutputStream* o) { Str_WriteString(o, wxString(L"\u00e9")); }, "01 00 00 00 E9 00"},
        {"above U+FFFF", [](wxOutputStream* o) { Str_WriteString(o, L"\U0001F600"); }, "02 00 00 00 3D D8 00 DE"},
        {"stops at NUL", [](wxOutputStream* o) { Str_WriteString(o, std::wstring(L"a\0b", 3).c_str()); }, "01 00 00 00 61 00"},
        {"8-bit", [](wxOutputStream* o) { Str_WriteString8(o, "hi"); }, "02 00 00 00 68 69"},
        {"8-bit null", [](wxOutputStream* o) { Str_WriteString8(o, nullptr); }, "00 00 00 00"},
    };
    for (const tsCase& c : aCases)
    {
        wxMemoryOutputStream out;
        c.fWrite(&out);
        EXPECT_EQ(Hex(Bytes(out)), c.sHex) << c.sName;
    }
}

TEST(Stream, ValuesReadBackAndEmptyStringLeavesStreamAfterCount)
{
    wxMemoryOutputStream out;
    Str_WriteInt32(&out, -123456);
    Str_WriteFloat(&out, 2.5f);
    Str_WriteBool(&out, true);
    Str_WriteByte(&out, 7);
    Str_WriteString(&out, L"");
    Str_WriteString(&out, L"x\U0001F600y");
    Str_WriteString8(&out, "raw");
    Str_WriteInt32(&out, 42);
    std::string s = Bytes(out);
    wxMemoryInputStream in(s.data(), s.size());
    EXPECT_EQ(Str_ReadInt32(&in), -123456);
    EXPECT_EQ(Str_ReadFloat(&in), 2.5f);
    EXPECT_TRUE(Str_ReadBool(&in));
    EXPECT_EQ(Str_ReadByte(&in), 7);
    int nBytes = -1;
    EXPECT_TRUE(Str_ReadStringCountBytes(&in, nBytes).empty());
    EXPECT_EQ(nBytes, 4);
    EXPECT_EQ(Str_ReadStringCountBytes(&in, nBytes).ToStdWstring(), L"x\U0001F600y");
    EXPECT_EQ(nBytes, 4 + 4 * 2);
    EXPECT_EQ(Str_ReadString8(&in), "raw");
    EXPECT_EQ(Str_ReadInt32(&in), 42);
}

TEST(Stream, ReadsAtEndOfStreamGiveDefaults)
{
    wxMemoryInputStream in("", 0);
    EXPECT_EQ(Str_ReadInt32(&in), -1);
    EXPECT_EQ(Str_ReadFloat(&in), 0.0f);
    EXPECT_FALSE(Str_ReadBool(&in));
    EXPECT_EQ(Str_ReadByte(&in), 0);
    EXPECT_EQ(Str_ReadCharU(&in), 0);
    EXPECT_TRUE(Str_ReadString(&in).empty());
    EXPECT_TRUE(Str_ReadString8(&in).empty());
    int nBytes = -1;
    Str_ReadStringCountBytes(&in, nBytes);
    EXPECT_EQ(nBytes, 0);
}

TEST(Stream, DamagedStringCountsReadEmptyWithoutHugeAllocation)
{
    struct tsCase
    {
        const char* sName;
        std::string sBytes;
    };
    const tsCase aCases[] = {
        {"negative", std::string("\xFF\xFF\xFF\xFF" "a\0", 6)},
        {"count beyond data", std::string("\x05\x00\x00\x00" "a\0b\0", 8)},
        {"huge count", std::string("\xFF\xFF\xFF\x7F" "a\0", 6)},
        {"count cut short", std::string("\x03\x00", 2)},
    };
    for (const tsCase& c : aCases)
    {
        wxMemoryInputStream in(c.sBytes.data(), c.sBytes.size());
        int nBytes = -1;
        EXPECT_TRUE(Str_ReadStringCountBytes(&in, nBytes).empty()) << c.sName;
        EXPECT_EQ(nBytes, 0) << c.sName;
        wxMemoryInputStream in8(c.sBytes.data(), c.sBytes.size());
        EXPECT_TRUE(Str_ReadString8(&in8).empty()) << c.sName;
    }
}

TEST(Stream, UnpairedSurrogateReadsAsItsOwnCharacter)
{
    std::string s("\x02\x00\x00\x00\x00\xD8\x41\x00", 8);
    wxMemoryInputStream in(s.data(), s.size());
    std::wstring w = Str_ReadString(&in).ToStdWstring();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(static_cast<unsigned>(w[0]), 0xD800u);
    EXPECT_EQ(w[1], L'A');
}

TEST(Stream, DateTimeIsThirteenBytesAndReadsBack)
{
    wxDateTime dt(17, wxDateTime::Mar, 2021, 13, 45, 59, 321);
    wxMemoryOutputStream out;
    Str_WriteDateTime(&out, dt);
    std::string s = Bytes(out);
    ASSERT_EQ(s.size(), 13u);
    EXPECT_EQ(Hex(s), "E5 07 00 00 02 11 0D 2D 3B 41 01 00 00");
    wxMemoryInputStream in(s.data(), s.size());
    wxDateTime back;
    EXPECT_TRUE(Str_ReadDateTime(&in, back));
    EXPECT_TRUE(back.IsValid());
    EXPECT_EQ(back, dt);
    wxMemoryInputStream shortIn(s.data(), 5);
    EXPECT_TRUE(Str_ReadDateTime(&shortIn, back));
    EXPECT_FALSE(back.IsValid());
}
