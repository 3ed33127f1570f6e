/*
 * Checks the native byte format from both sides: the output of tcKelvoniWriter is compared with
 * bytes spelled out by hand, and tcKelvoniReader is run over good, edited and cut bytes. Spelling
 * the bytes out matters, since a round trip alone would miss a mistake made alike in writing and
 * reading. The reader does not stop on bad input: it gives a default, moves its position on and
 * sets a past-end or damaged flag, which callers look at afterwards.
 */
#include "io/vkKelvoniStream.h"

#include <wx/datetime.h>
#include <wx/mstream.h>
#include <wx/string.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
typedef std::vector<unsigned char> tBytes;

tBytes tWritten(wxMemoryOutputStream& out)
{
    tBytes a(out.GetLength());
    out.CopyTo(a.data(), a.size());
    return a;
}

// Runs f on a writer over a memory stream and returns the bytes. They are copied while the writer
// still exists, so anything it holds back has to reach the stream by then; the size check would
// show a shortfall.
template <typename F> tBytes tWrite(F f)
{
    wxMemoryOutputStream out;
    tcKelvoniWriter w(&out);
    f(w);
    EXPECT_TRUE(w.IsOK());
    tBytes a = tWritten(out);
    EXPECT_EQ(a.size(), w.GetBytesWritten());
    return a;
}

TEST(KelvoniStreamTest, HeaderIsWrittenByteForByte)
{
    tBytes a = tWrite([](tcKelvoniWriter& w) { tWriteKelvoniHeader(w); });
    // The fields start at bytes 0 (magic), 20 (text flag), 24, 28 (sort version), 32 (file
    // version) and 36 (separator), 40 bytes in all. The tests that edit a header rely on these
    // offsets.
    tBytes e;
    for (char c : std::string("KelvoniLex_Dict."))
        e.push_back((unsigned char)c);
    e.insert(e.end(), {0, 0, 0, 0});          // magic terminator, 3 reserved
    e.insert(e.end(), {1, 0, 0, 0});          // text flag
    e.insert(e.end(), {0, 0, 0, 0});          // reserved
    e.insert(e.end(), {5, 0, 0, 0});          // sort version
    e.insert(e.end(), {51, 0, 0, 0});         // file version
    e.insert(e.end(), {1, 0, 0xFF, 0xFF});    // reference separator, reserved
    EXPECT_EQ(e, a);
}

TEST(KelvoniStreamTest, HeaderReadAcceptsBothMagicsAndRefusesOthers)
{
    tBytes good = tWrite([](tcKelvoniWriter& w) { tWriteKelvoniHeader(w); });
    struct tsCase
    {
        const char* sWhat;
        std::function<void(tBytes&)> fEdit;
        teKelvoniHeaderResult eWant;
    } aCases[] = {
        {"current", [](tBytes&) {}, KELVONI_HEADER_OK},
        {"old magic", [](tBytes& b) { std::memcpy(b.data(), "KelvoniLexVKDICT", 16); }, KELVONI_HEADER_OK},
        {"oldest version", [](tBytes& b) { b[32] = 17; }, KELVONI_HEADER_OK},
        {"version 52", [](tBytes& b) { b[32] = 52; }, KELVONI_HEADER_BADVERSION},
        {"version 16", [](tBytes& b) { b[32] = 16; }, KELVONI_HEADER_BADVERSION},
        {"byte 16 not 0", [](tBytes& b) { b[16] = 'x'; }, KELVONI_HEADER_BADMAGIC},
        {"other magic", [](tBytes& b) { b[0] = 'k'; }, KELVONI_HEADER_BADMAGIC},
        {"short", [](tBytes& b) { b.resize(39); }, KELVONI_HEADER_TRUNCATED},
    };
    for (const tsCase& c : aCases)
    {
        // A fresh copy keeps one case's edit out of the next. Setting byte 32 alone changes the
        // whole file version, because it is the low byte and the three above it are 0.
        tBytes b = good;
        c.fEdit(b);
        tcKelvoniReader r(b.data(), b.size());
        tsKelvoniHeader h;
        EXPECT_EQ(c.eWant, tReadKelvoniHeader(r, h)) << c.sWhat;
    }

    tBytes b = good;
    b[20] = 0xFE; // bit 0 clear: windows-1252 strings
    b[28] = 4;
    // Not zero, yet expected to read as no separator, so a plain test for non-zero would give the
    // wrong answer.
    b[36] = 2;
    tcKelvoniReader r(b.data(), b.size());
    tsKelvoniHeader h;
    ASSERT_EQ(KELVONI_HEADER_OK, tReadKelvoniHeader(r, h));
    EXPECT_FALSE(h.m_bTextUTF16);
    // Reading the header also switches the reader itself, so that later strings are decoded as the
    // file's flag says.
    EXPECT_FALSE(r.GetTextFlag());
    EXPECT_EQ(4, h.m_nSortVersion);
    EXPECT_EQ(51, h.m_nFileVersion);
    EXPECT_FALSE(h.m_bRefSeparator);
    EXPECT_EQ(40u, r.GetPos());
}

TEST(KelvoniStreamTest, NumbersAndStringsRoundTripInLittleEndian)
{
    _tGUID g;
    for (int i = 0; i < 16; ++i)
        g.m_aBytes[i] = (unsigned char)(0xA0 + i);
    std::wstring sWide = L"a\x00E9\x10348"; // one unit, one unit, a surrogate pair
    tBytes a = tWrite([&](tcKelvoniWriter& w) {
        w.WriteByte(0xFE);
        w.WriteInt16(-2);
        w.WriteInt32(0x01020304);
        w.WriteFloat(1.5f);
        w.WriteGUID(g);
        w.WriteString(sWide);
        w.WriteString((const wchar_t*)nullptr);
        w.WriteString(wxString(L"x"));
    });
    tBytes e = {0xFE, 0xFE, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F};
    e.insert(e.end(), g.m_aBytes, g.m_aBytes + 16);
    // The count is in UTF-16 units, not characters: 1 + 1 + 2 = 4. For U+10348, 0x348 remains
    // after taking off 0x10000, which gives the pair D800 DF48.
    e.insert(e.end(), {4, 0, 0, 0, 'a', 0, 0xE9, 0, 0x00, 0xD8, 0x48, 0xDF});
    e.insert(e.end(), {0, 0, 0, 0});
    e.insert(e.end(), {1, 0, 0, 0, 'x', 0});
    EXPECT_EQ(e, a);

    tcKelvoniReader r(a.data(), a.size());
    EXPECT_EQ(0xFE, r.ReadByte());
    EXPECT_EQ(-2, r.ReadInt16());
    EXPECT_EQ(0x01020304, r.ReadInt32());
    EXPECT_EQ(1.5f, r.ReadFloat());
    EXPECT_TRUE(tGUIDsEqual(g, r.ReadGUID()));
    EXPECT_EQ(sWide, r.ReadString());
    EXPECT_EQ(L"", r.ReadString());
    EXPECT_EQ(L"x", r.ReadString());
    EXPECT_FALSE(r.IsPastEnd());
    EXPECT_FALSE(r.IsDamaged());
    EXPECT_EQ(0u, r.BytesLeft());
}

TEST(KelvoniStreamTest, TimestampStoresAZeroBasedMonthAndRoundTrips)
{
    wxDateTime dt(7, wxDateTime::Jan, 2024, 13, 45, 30, 250);
    tBytes a = tWrite([&](tcKelvoniWriter& w) { w.WriteTimestamp(dt); });
    // 2024 is 0x07E8, low byte first; January is 0; the milliseconds take two bytes, 250 and 0.
    // That makes 9 bytes.
    tBytes e = {0xE8, 0x07, 0, 7, 13, 45, 30, 250, 0};
    EXPECT_EQ(e, a);
    tcKelvoniReader r(a.data(), a.size());
    wxDateTime back;
    EXPECT_TRUE(r.ReadTimestamp(back));
    EXPECT_TRUE(back.IsEqualTo(dt));
}

TEST(KelvoniStreamTest, ImpossibleOrCutTimestampReadsAsNow)
{
    tBytes aBad = {0xE8, 0x07, 12, 7, 13, 45, 30, 0, 0}; // month 12
    tBytes aFeb = {0xE8, 0x07, 1, 30, 0, 0, 0, 0, 0};    // 30 February
    tBytes aCut = {0xE8, 0x07, 0, 7};
    for (const tBytes* p : {&aBad, &aFeb, &aCut})
    {
        tcKelvoniReader r(p->data(), p->size());
        wxDateTime before = wxDateTime::Now();
        wxDateTime dt;
        EXPECT_FALSE(r.ReadTimestamp(dt));
        ASSERT_TRUE(dt.IsValid());
        EXPECT_TRUE(dt.IsBetween(before - wxTimeSpan::Seconds(1), wxDateTime::Now() + wxTimeSpan::Seconds(1)));
        // The position moves over all 9 bytes even when just 4 are there, so a bad time does not
        // shift the fields that follow.
        EXPECT_EQ(9u, r.GetPos());
    }
}

TEST(KelvoniStreamTest, ReadsPastTheEndGiveDefaultsAndStillAdvance)
{
    tBytes a = {1, 2, 3};
    tcKelvoniReader r(a.data(), a.size());
    EXPECT_EQ(-1, r.ReadInt32());
    EXPECT_TRUE(r.IsPastEnd());
    EXPECT_EQ(4u, r.GetPos());
    EXPECT_EQ(-1, r.ReadInt16());
    EXPECT_EQ(0, r.ReadByte());
    EXPECT_EQ(-1.0f, r.ReadFloat());
    _tGUID z = r.ReadGUID();
    for (unsigned char c : z.m_aBytes)
        EXPECT_EQ(0, c);
    EXPECT_EQ(L"", r.ReadString());
    // The first read takes 4 bytes, the next four 2 + 1 + 4 + 16, making 27, and the string's
    // count 4 more. No text follows that missing count, hence 31; the 10 bytes asked of ReadData
    // make 41.
    EXPECT_EQ(31u, r.GetPos());
    std::vector<unsigned char> d;
    EXPECT_FALSE(r.ReadData(d, 10));
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(41u, r.GetPos());
}

TEST(KelvoniStreamTest, StringCountsAreBoundedByTheBytesTheirFormNeeds)
{
    // count 3 with 4 bytes after it: too short for UTF-16, enough for 1252.
    tBytes a = {3, 0, 0, 0, 'a', 'b', 'c', 'd'};
    struct tsCase
    {
        bool bUTF16;
        std::wstring sWant;
        bool bDamaged;
    } aCases[] = {{true, L"", true}, {false, L"abc", false}};
    for (const tsCase& c : aCases)
    {
        tcKelvoniReader r(a.data(), a.size(), c.bUTF16);
        EXPECT_EQ(c.sWant, r.ReadString());
        EXPECT_EQ(c.bDamaged, r.IsDamaged());
    }
    // windows-1252 bytes above 0x7F are converted, 0x80 is the euro sign.
    tBytes b = {2, 0, 0, 0, 0x80, 0xE9};
    tcKelvoniReader r(b.data(), b.size(), false);
    EXPECT_EQ(L"\x20AC\x00E9", r.ReadString());

    // Doubled in 32 bits, 0x7FFFFFFF would wrap to -2 and could slip past a size check; the other
    // count is -2 itself. In both cases just the 4 count bytes are consumed.
    tBytes aNeg = {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}; // huge count
    tBytes aMinus = {0xFE, 0xFF, 0xFF, 0xFF, 'a', 0};
    for (const tBytes* p : {&aNeg, &aMinus})
    {
        tcKelvoniReader r2(p->data(), p->size());
        EXPECT_EQ(L"", r2.ReadString());
        EXPECT_TRUE(r2.IsDamaged());
        EXPECT_EQ(4u, r2.GetPos());
    }
}

TEST(KelvoniStreamTest, TerminatedStringsAreWindows1252UpToTheZero)
{
    tBytes a = {'h', 0xE9, 0, 'n', 'o'};
    // The reader is in its UTF-16 form here, yet terminated strings are still read one byte per
    // character. The second one has no zero: its text is returned, but both flags are set.
    tcKelvoniReader r(a.data(), a.size());
    EXPECT_EQ(L"h\x00E9", r.ReadTerminatedString());
    EXPECT_FALSE(r.IsDamaged());
    EXPECT_EQ(L"no", r.ReadTerminatedString());
    EXPECT_TRUE(r.IsDamaged());
    EXPECT_TRUE(r.IsPastEnd());
}

TEST(KelvoniStreamTest, StreamReaderMatchesTheMemoryReader)
{
    tBytes a = tWrite([](tcKelvoniWriter& w) {
        w.WriteInt32(7);
        w.WriteString(L"abc");
    });
    wxMemoryInputStream in(a.data(), a.size());
    tcKelvoniReader r(&in);
    EXPECT_EQ(7, r.ReadInt32());
    EXPECT_EQ(L"abc", r.ReadString());
    EXPECT_FALSE(r.IsPastEnd());
    EXPECT_EQ(-1, r.ReadInt32());
    EXPECT_TRUE(r.IsPastEnd());
    EXPECT_EQ(0u, r.BytesLeft());
}

TEST(KelvoniStreamTest, CountsAreCheckedAgainstTheBytesLeft)
{
    tBytes a(12, 0);
    tcKelvoniReader r(a.data(), a.size());
    EXPECT_TRUE(r.CanHold(3, 4));
    EXPECT_FALSE(r.CanHold(4, 4));
    EXPECT_FALSE(r.CanHold(-1, 4));
    // In 32 bits this product would wrap to -8 and seem to fit in 12 bytes. A count of 0 is
    // accepted, since an empty list needs no bytes.
    EXPECT_FALSE(r.CanHold(0x7FFFFFFF, 8));
    EXPECT_TRUE(r.CanHold(0, 4));
}

TEST(KelvoniStreamTest, WriterWithoutStreamReportsFailure)
{
    // A writer can be built on a null stream: the write does not crash, and the failure shows in
    // IsOK, so callers have to ask.
    tcKelvoniWriter w(nullptr);
    w.WriteInt32(1);
    EXPECT_FALSE(w.IsOK());
}
} // namespace
