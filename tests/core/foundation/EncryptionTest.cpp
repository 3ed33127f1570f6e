/*
 * Runs the XTEA stream pair, the file, string and text-key functions built around it, and the hex,
 * Base64 and raw binary helpers against fixed results and round trips. Most stream tests go
 * through two helpers: tEncipher collects cipher bytes in memory, and tDecipher feeds such bytes
 * back through the reader until a read delivers nothing. The cipher works in blocks of 8 bytes, so
 * lengths just below, at and above a multiple of 8 recur. A trailer block, when asked for, lets
 * the reader recover the exact length and check the key in its constructor. The text key is state
 * shared by the whole process, so its test clears it at the end.
 */
#include "foundation/vkEncryption.h"

#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>
#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
const unsigned char g_aKey[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Passes the length explicitly, so zero bytes inside the cipher text are shown as 00 and do not
// end the string.
std::string tHex(const std::string& s)
{
    return tBinToHex(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size()), 0).ToStdString();
}

// Enciphers sPlain through a tcXTEAOutputStream, written nChunk bytes at a time.
std::string tEncipher(const std::string& sPlain, bool bTrailer, size_t nChunk, const unsigned char* pKey = g_aKey)
{
    // The stream must outlive the cipher, which holds a pointer to it. The inner block destroys
    // the cipher before the length is taken, because the filler and trailer depend on the total
    // length and can come out only once writing has ended.
    wxMemoryOutputStream out;
    {
        tcXTEAOutputStream cipher(&out, pKey, bTrailer);
        for (size_t i = 0; i < sPlain.size(); i += nChunk)
        {
            size_t n = std::min(nChunk, sPlain.size() - i);
            cipher.Write(sPlain.data() + i, n);
            EXPECT_EQ(cipher.LastWrite(), n);
        }
    }
    // For an empty result &s[0] points at the string's terminator and CopyTo is asked for zero
    // bytes.
    std::string s(out.GetLength(), '\0');
    out.CopyTo(&s[0], s.size());
    return s;
}

// Reads the whole plaintext back, nChunk bytes at a time.
std::string tDecipher(const std::string& sCipher, bool bTrailer, size_t nChunk, bool* pEofAtEnd = nullptr)
{
    wxMemoryInputStream in(sCipher.data(), sCipher.size());
    tcXTEAInputStream plain(&in, g_aKey, bTrailer);
    std::string s;
    std::vector<char> buf(nChunk);
    // The bound turns a reader that never ends into a failed comparison instead of a hanging test.
    // The longest text here, 10001 bytes read singly, needs 10002 passes.
    for (int nGuard = 0; nGuard < 1000000; ++nGuard)
    {
        plain.Read(buf.data(), nChunk);
        size_t n = plain.LastRead();
        if (n == 0)
            break;
        EXPECT_LE(n, nChunk);
        s.append(buf.data(), n);
    }
    if (pEofAtEnd)
        *pEofAtEnd = plain.Eof();
    return s;
}

// Builds a repeatable pattern 7, 38, 69, ... in which 31 is odd, so each byte value, zero
// included, occurs once in every 256 bytes. Neighbouring blocks differ (byte 0 is 7, byte 8 is
// 255), so swapped or repeated blocks show up in a comparison.
std::string tPlaintext(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return s;
}
}

TEST(Encryption, TenBytePlaintextGivesTheKnownTwentyFourByteFile)
{
    // Two data blocks (the second filled with the enciphered first one) and
    // the trailer with padding count 6, under the key 00 01 ... 0F.
    const char* sExpected = "6A3A66A41D8B4174A8B68ACE7A477CD8C7C72D54DA7A2E11";
    // Ten bytes plus 6 of filler make 16, and the trailer brings that to 24 bytes or 48 digits.
    // The three chunk sizes must agree because block limits depend on the position in the text,
    // not on how the writes were cut.
    EXPECT_EQ(tHex(tEncipher("0123456789", true, 10)), sExpected);
    EXPECT_EQ(tHex(tEncipher("0123456789", true, 1)), sExpected);
    EXPECT_EQ(tHex(tEncipher("0123456789", true, 3)), sExpected);
    EXPECT_EQ(tDecipher(tEncipher("0123456789", true, 10), true, 4096), "0123456789");
}

TEST(Encryption, FileSizeFollowsPlaintextLengthAndTrailer)
{
    struct
    {
        size_t nPlain;
        size_t nWithTrailer;
        size_t nWithout;
    } aCases[] = {{0, 8, 0}, {1, 16, 8}, {8, 16, 8}, {10, 24, 16}, {16, 24, 16}, {17, 32, 24}};
    // Data is rounded up to whole blocks and the trailer adds 8: 17 bytes become 24, then 32. A
    // length that is already a multiple of 8 gets no extra filler block, and an empty text leaves
    // the trailer alone or nothing.
    for (const auto& c : aCases)
    {
        EXPECT_EQ(tEncipher(tPlaintext(c.nPlain), true, 5).size(), c.nWithTrailer) << c.nPlain;
        EXPECT_EQ(tEncipher(tPlaintext(c.nPlain), false, 5).size(), c.nWithout) << c.nPlain;
    }
}

TEST(Encryption, EmptyPlaintextReadsAsEofAtOnce)
{
    std::string sCipher = tEncipher("", true, 1);
    wxMemoryInputStream in(sCipher.data(), sCipher.size());
    tcXTEAInputStream plain(&in, g_aKey, true);
    // Eof has to hold before the first read, so the constructor must already have worked out from
    // the trailer that no plaintext follows.
    EXPECT_TRUE(plain.Eof());
    char c;
    plain.Read(&c, 1);
    EXPECT_EQ(plain.LastRead(), 0u);
}

TEST(Encryption, RoundTripAtManySizesAndChunkSizesDeliversExactlyThePlaintext)
{
    // The sizes sit around one, two and three blocks and around 4096, which is also the largest
    // chunk, so reads end before, on and after a block limit.
    const size_t aSizes[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 100, 4095, 4096, 4097, 10001};
    const size_t aChunks[] = {1, 2, 7, 8, 9, 4096};
    for (size_t nSize : aSizes)
    {
        std::string sPlain = tPlaintext(nSize);
        for (size_t nWrite : aChunks)
        {
            std::string sCipher = tEncipher(sPlain, true, nWrite);
            // Rounds up and adds the trailer: for 9 bytes, (9 + 7) / 8 * 8 + 8 is 24.
            ASSERT_EQ(sCipher.size(), (nSize + 7) / 8 * 8 + 8);
            for (size_t nRead : aChunks)
            {
                bool bEof = false;
                // A read asking for more than remains gets the rest, never
                // filler or trailer bytes.
                EXPECT_EQ(tDecipher(sCipher, true, nRead, &bEof), sPlain)
                    << "size " << nSize << " write " << nWrite << " read " << nRead;
                EXPECT_TRUE(bEof);
            }
        }
    }
}

TEST(Encryption, WithoutTrailerTheReaderGetsWholeBlocksIncludingFiller)
{
    for (size_t nSize : {0u, 5u, 8u, 13u, 4096u})
    {
        std::string sPlain = tPlaintext(nSize);
        std::string sCipher = tEncipher(sPlain, false, 7);
        for (size_t nRead : {1u, 7u, 8u, 4096u})
        {
            bool bEof = false;
            std::string sBack = tDecipher(sCipher, false, nRead, &bEof);
            // Without a trailer nothing records the true length, so 5 bytes come back as 8 and the
            // caller has to cut them. The filler's values are not checked. The size is asserted
            // first because the comparison below takes the first nSize bytes.
            ASSERT_EQ(sBack.size(), (nSize + 7) / 8 * 8);
            EXPECT_EQ(sBack.substr(0, nSize), sPlain);
            EXPECT_TRUE(bEof);
        }
    }
}

TEST(Encryption, WrongKeyOrForeignDataIsRejectedAtOpening)
{
    std::string sCipher = tEncipher(tPlaintext(100), true, 100);
    unsigned char aWrong[16];
    for (int i = 0; i < 16; ++i)
        aWrong[i] = static_cast<unsigned char>(0xA0 + i);
    wxMemoryInputStream in(sCipher.data(), sCipher.size());
    // The key check happens in the constructor, so a wrong key shows up before a single byte is
    // read.
    EXPECT_THROW(tcXTEAInputStream(&in, aWrong, true), teInvalidKeyError);

    // Lengths 0, 5 and 13 cannot come from the writer, whose files with a trailer are whole blocks
    // and at least 8 bytes long.
    for (const std::string& sForeign : {std::string(), std::string("short"), std::string(13, 'x')})
    {
        wxMemoryInputStream in2(sForeign.data(), sForeign.size());
        EXPECT_THROW(tcXTEAInputStream(&in2, g_aKey, true), teInvalidKeyError) << sForeign.size();
    }
}

TEST(Encryption, TruncatedSourceWithoutTrailerDeliversWholeBlocksOnly)
{
    std::string sCipher = tEncipher(tPlaintext(16), false, 16);
    // Leaves one whole block and 5 bytes of the second. Those 5 cannot be deciphered, so a read of
    // 32 delivers 8 and leaves the stream not ok.
    sCipher.resize(13);
    wxMemoryInputStream in(sCipher.data(), sCipher.size());
    tcXTEAInputStream plain(&in, g_aKey, false);
    char buf[32];
    plain.Read(buf, sizeof(buf));
    EXPECT_EQ(plain.LastRead(), 8u);
    EXPECT_EQ(std::string(buf, 8), tPlaintext(16).substr(0, 8));
    EXPECT_FALSE(plain.IsOk());
}

TEST(Encryption, SeekInsideABlockThenReadGivesThoseBytes)
{
    std::string sPlain = tPlaintext(40);
    std::string sCipher = tEncipher(sPlain, true, 40);
    wxMemoryInputStream in(sCipher.data(), sCipher.size());
    tcXTEAInputStream plain(&in, g_aKey, true);
    // Offset 11 is byte 3 of the second block, so the reader must decipher that block and skip
    // into it. At 39 one byte remains and the read must stop before the trailer. Going back to 3
    // afterwards shows that having reached the end does not block a later seek.
    for (wxFileOffset nAt : {11, 0, 16, 39, 3})
    {
        EXPECT_EQ(plain.SeekI(nAt), nAt);
        char buf[2] = {0, 0};
        plain.Read(buf, 2);
        size_t nExpected = std::min<size_t>(2, 40 - static_cast<size_t>(nAt));
        ASSERT_EQ(plain.LastRead(), nExpected) << nAt;
        EXPECT_EQ(std::string(buf, nExpected), sPlain.substr(static_cast<size_t>(nAt), nExpected)) << nAt;
    }
}

TEST(Encryption, Utf16TextReadTwoBytesAtATime)
{
    // The last character takes two code units, giving 17 units or 34 bytes. The text therefore
    // ends 2 bytes into a block, and the reader must drop the filler.
    std::u16string u = u"Wörterbuch \u00e9t\u00e9 \U0001F600";
    std::string sPlain(reinterpret_cast<const char*>(u.data()), u.size() * 2);
    EXPECT_EQ(tDecipher(tEncipher(sPlain, true, 4096), true, 2), sPlain);
}

TEST(Encryption, ModifiedKeyMustMatchOnBothSides)
{
    std::string sPlain = tPlaintext(16);
    wxMemoryOutputStream out;
    {
        // No trailer here: with one, the reader would check the key in its constructor, before
        // modkey could be called. On both sides modkey comes ahead of the first data.
        tcXTEAOutputStream cipher(&out, g_aKey, false);
        cipher.modkey(7);
        cipher.Write(sPlain.data(), sPlain.size());
    }
    std::string sCipher(out.GetLength(), '\0');
    out.CopyTo(&sCipher[0], sCipher.size());
    for (bool bModify : {true, false})
    {
        wxMemoryInputStream in(sCipher.data(), sCipher.size());
        tcXTEAInputStream plain(&in, g_aKey, false);
        if (bModify)
            plain.modkey(7);
        char buf[16];
        plain.Read(buf, 16);
        ASSERT_EQ(plain.LastRead(), 16u);
        // Without the same modkey call the reader still delivers 16 bytes and reports no error;
        // they just differ from the plaintext.
        EXPECT_EQ(std::string(buf, 16) == sPlain, bModify);
    }
}

TEST(Encryption, PasswordKeyIsStableAndEmptyPasswordChangesNothing)
{
    unsigned aStart[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    unsigned a[4], b[4], c[4];
    std::copy(aStart, aStart + 4, a);
    GenerateKeyFromPassword(wxString(), a);
    EXPECT_TRUE(std::equal(a, a + 4, aStart));
    // The function changes the array in place, so the start words are copied back before each
    // derivation. The third password differs from the others only in the case of its last letter.
    std::copy(aStart, aStart + 4, a);
    std::copy(aStart, aStart + 4, b);
    std::copy(aStart, aStart + 4, c);
    GenerateKeyFromPassword(wxString(L"s3cr\u00e9t"), a);
    GenerateKeyFromPassword(wxString(L"s3cr\u00e9t"), b);
    GenerateKeyFromPassword(wxString(L"s3cr\u00e9T"), c);
    EXPECT_TRUE(std::equal(a, a + 4, b));
    EXPECT_FALSE(std::equal(a, a + 4, c));
    EXPECT_FALSE(std::equal(a, a + 4, aStart));
}

TEST(Encryption, EncryptFileReadsBackWithPasswordKeyAndReportsMissingSource)
{
    std::string sDir = qtest::MakeTempDir("crypt");
    std::string sPlain = tPlaintext(70000);
    qtest::WriteFile(sDir + "/plain.txt", sPlain);
    unsigned aKey[4] = {1, 2, 3, 4};
    GenerateKeyFromPassword(wxString(L"password"), aKey);
    ASSERT_TRUE(tEncryptFile(wxString(sDir + "/plain.txt"), wxString(sDir + "/text.wqcrypt"), aKey, true));
    std::string sCipher = qtest::ReadFile(sDir + "/text.wqcrypt");
    // 70000 is 8750 whole blocks, so the file grows by the trailer alone.
    ASSERT_EQ(sCipher.size(), 70000u + 8u);

    unsigned char aBytes[16];
    // The stream takes the key as bytes and tEncryptFile as words. Each word is laid out low byte
    // first: aKey[1] fills bytes 4 to 7, and its value 0x03020100 would give 00 01 02 03.
    for (int i = 0; i < 16; ++i)
        aBytes[i] = static_cast<unsigned char>(aKey[i / 4] >> (8 * (i % 4)));
    wxMemoryInputStream in(sCipher.data(), sCipher.size());
    tcXTEAInputStream plain(&in, aBytes, true);
    std::string sBack(70000, '\0');
    plain.Read(&sBack[0], sBack.size());
    EXPECT_EQ(plain.LastRead(), 70000u);
    EXPECT_EQ(sBack, sPlain);

    qtest::WriteFile(sDir + "/old.wqcrypt", "old");
    // A missing source must be noticed before the target is opened for writing, or the old target
    // would be lost.
    EXPECT_FALSE(tEncryptFile(wxString(sDir + "/missing.txt"), wxString(sDir + "/old.wqcrypt"), aKey, true));
    EXPECT_EQ(qtest::ReadFile(sDir + "/old.wqcrypt"), "old");
}

TEST(Encryption, ShortTextLengthsAndRoundTrips)
{
    const unsigned aKey[4] = {1, 2, 3, 4};
    struct
    {
        const wchar_t* sText;
        size_t nDigits;
    } aCases[] = {{L"", 16}, {L"abc", 16}, {L"abcd", 32}, {L"p\u00e4ssw\u00f6rd \U0001F511", 48}};
    // Text is enciphered as two-byte units with a terminator, filled up to whole blocks. "abc"
    // takes 4 units, 8 bytes and 16 digits; "abcd" takes 10 bytes, so 16 bytes and 32 digits.
    for (const auto& c : aCases)
    {
        std::wstring sHex = tEncryptStringW(c.sText, aKey, 32);
        EXPECT_EQ(sHex.size(), c.nDigits) << c.sText;
        EXPECT_EQ(sHex.find_first_not_of(L"0123456789ABCDEF"), std::wstring::npos);
        EXPECT_EQ(tDecryptStringW(sHex.c_str(), aKey, 32), c.sText);
        EXPECT_EQ(tDecryptString(sHex.c_str(), aKey, 32), wxString(c.sText));
    }
    // The published cipher over "abc" and its terminator.
    EXPECT_EQ(tEncryptStringW(L"abc", aKey, 32), L"C8E7A2845EC00D22");
    // With 0 as the last argument the text stays unenciphered and the layout is visible: 'a' is
    // 6100, low byte first, and the terminator is 0000.
    EXPECT_EQ(tEncryptString(L"abc", aKey, 0), wxString(L"6100620063000000"));
    EXPECT_EQ(tEncryptStringW(nullptr, aKey, 32).size(), 16u);
}

TEST(Encryption, DecryptingOddInputNeverReadsPastIt)
{
    const unsigned aKey[4] = {1, 2, 3, 4};
    struct
    {
        const wchar_t* sHex;
        const wchar_t* sText;
    } aCases[] = {{nullptr, L""}, {L"", L""}, {L"6", L""}, {L"4100420", L"A"}, {L"41004200", L"AB"},
                  {L"41004200430", L"AB"}, {L"4100420043", L"AB"}, {L"410042004300", L"ABC"},
                  {L"41zz42", L"A"}};
    // The last argument 0 makes the digits plain text, four to a character. "4100420" holds one
    // whole character and an incomplete one, which is dropped. The end of the digits ends the
    // text, no terminator needed.
    for (const auto& c : aCases)
        EXPECT_EQ(tDecryptStringW(c.sHex, aKey, 0), c.sText) << (c.sHex ? c.sHex : L"(null)");
    // Text made with another key spells whatever it spells, without a crash.
    const unsigned aOther[4] = {9, 9, 9, 9};
    tDecryptStringW(tEncryptStringW(L"secret", aKey, 32).c_str(), aOther, 32);
}

TEST(Encryption, HexBothWays)
{
    const unsigned char aBytes[] = {0x00, 0xAB, 0xFF, 0x10};
    EXPECT_EQ(tBinToHex(aBytes, 3, 0), wxString(L"00ABFF"));
    // The third argument is the index of the first byte, so two bytes from index 2 are FF and 10.
    EXPECT_EQ(tBinToHex(aBytes, 2, 2), wxString(L"FF10"));
    EXPECT_EQ(tBinToHex(aBytes, 0, 0), wxString());
    EXPECT_EQ(tBinToHex(aBytes, -1, 0), wxString());
    // The caller owns the array returned and must release it with delete[].
    std::unique_ptr<unsigned char[]> p(tHexToBin(wxString(L"00ABFF"), 3));
    EXPECT_EQ(std::vector<unsigned char>(p.get(), p.get() + 3), std::vector<unsigned char>(aBytes, aBytes + 3));
    // Fewer digits than bytes asked for: the rest stays zero.
    std::unique_ptr<unsigned char[]> q(tHexToBin(wxString(L"7F"), 4));
    EXPECT_EQ(std::vector<unsigned char>(q.get(), q.get() + 4), (std::vector<unsigned char>{0x7F, 0, 0, 0}));
}

TEST(Encryption, Base64Table)
{
    struct
    {
        std::string sPlain;
        std::string sCoded;
    } aCases[] = {{"", ""},         {"M", "TQ=="},         {"Ma", "TWE="},
                  {"Man", "TWFu"},  {"hello world", "aGVsbG8gd29ybGQ="},
                  {"\xff\xfe?>", "//4/Pg=="}};
    for (const auto& c : aCases)
    {
        // The encoder gets no length and stops at the first zero, so only text without zero bytes
        // can make the round trip.
        EXPECT_EQ(tBase64Encode(c.sPlain.c_str()), c.sCoded);
        EXPECT_EQ(tBase64Decode(c.sCoded.c_str(), static_cast<int>(c.sCoded.size())), c.sPlain);
    }
    EXPECT_EQ(tBase64Encode(nullptr), "");
}

TEST(Base64, DecodingIsStrictAndStopsAtZero)
{
    struct
    {
        std::string sCoded;
        int nLength;
        std::string sPlain;
    } aCases[] = {
        {"TWFu\nTWFu", 9, ""}, // line break
        {"TW Fu", 5, ""},      // blank
        {"TWF*", 4, ""},       // foreign character
        {"YQBi", 4, "a"},      // "a", zero, "b"
        {"AGE=", 4, ""},       // zero first
        {"TWFu", 0, ""},
        {"TWFu", -3, ""},
        {"TWFu", 400, "Man"}, // a length beyond the text stops at its end
        {"TWFuTWFu", 4, "Man"},
    };
    // One foreign character voids the whole result: "TWFu" before the line break would give "Man",
    // yet the answer is empty. A decoded zero merely ends the text, so "YQBi" keeps its "a".
    for (const auto& c : aCases)
        EXPECT_EQ(tBase64Decode(c.sCoded.c_str(), c.nLength), c.sPlain) << c.sCoded << " " << c.nLength;
    EXPECT_EQ(tBase64Decode(nullptr, 4), "");
}

TEST(Encryption, TextKeyIsASettingThatStartsEmpty)
{
    // The sevens show that the array is left alone when no key is set. The first checks also need
    // the setting to be empty on entry.
    unsigned aKey[4] = {7, 7, 7, 7};
    EXPECT_EQ(tGetTextEncryptionKey(), L"");
    EXPECT_FALSE(tGetTextEncryptionKeyWords(aKey));
    EXPECT_EQ(aKey[0], 7u);

    EXPECT_TRUE(tSetTextEncryptionKey(L"000102030405060708090a0b0c0d0e0F"));
    ASSERT_TRUE(tGetTextEncryptionKeyWords(aKey));
    // Digits 00 01 02 03 form the first word with the first byte lowest. Both cases of hex digits
    // are accepted.
    EXPECT_EQ(aKey[0], 0x03020100u);
    EXPECT_EQ(aKey[3], 0x0F0E0D0Cu);

    // A rejected text also discards the key set before, whereas an empty text counts as a valid
    // way to clear it.
    EXPECT_FALSE(tSetTextEncryptionKey(L"not a key"));
    EXPECT_EQ(tGetTextEncryptionKey(), L"");
    EXPECT_FALSE(tGetTextEncryptionKeyWords(aKey));
    EXPECT_TRUE(tSetTextEncryptionKey(L""));
}

TEST(Encryption, RawBinaryHelpers)
{
    std::string sPath = qtest::MakeTempDir("raw") + "/raw.bin";
    FILE* f = std::fopen(sPath.c_str(), "wb");
    ASSERT_TRUE(f);
    wqWriteByte(f, 0x1FF);
    wqWriteInt32(f, -2);
    std::fclose(f);
    // The byte keeps the low 8 bits of 0x1FF, and -2 is stored low byte first as FE FF FF FF.
    EXPECT_EQ(tHex(qtest::ReadFile(sPath)), "FFFEFFFFFF");
    f = std::fopen(sPath.c_str(), "rb");
    unsigned char b = 0;
    EXPECT_TRUE(wqReadBytes(f, &b, 1));
    EXPECT_EQ(b, 0xFF);
    EXPECT_EQ(wqReadInt32(f), -2);
    // At the end of the file the integer reader returns 0, the same as for a stored 0; wqReadBytes
    // tells the two apart by its result.
    EXPECT_EQ(wqReadInt32(f), 0);
    EXPECT_FALSE(wqReadBytes(f, &b, 1));
    std::fclose(f);
}
