/*
 * Checks how GUIDs are turned into text and back, compared and created. Most tests rest on one
 * fixed sample whose bytes all differ, so a swapped or skipped byte shows in the text. Lenient
 * reading, checked reading and the fatal error for a wrong length are tested separately.
 */
#include "foundation/vkGUID.h"
#include "foundation/vkPrompt.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
_tGUID tSample()
{
    _tGUID g;
    // Byte k is 15 * (k + 1): 0F for k = 0, 1E for k = 1, up to F0 for k = 15.
    for (int k = 0; k < 16; ++k)
        g.m_aBytes[k] = static_cast<unsigned char>(0x10 * k + 0x0F - k);
    return g;
}
}

TEST(GUID, ZeroGUIDIsThirtyTwoZerosBothWays)
{
    _tGUID zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(tGUIDToString(zero), std::wstring(32, L'0'));
    EXPECT_TRUE(tGUIDsEqual(tStringToGUID(std::wstring(32, L'0')), zero));
}

TEST(GUID, TextFormsInStorageOrder)
{
    const _tGUID g = tSample();
    EXPECT_EQ(tGUIDToString(g), L"0F1E2D3C4B5A69788796A5B4C3D2E1F0");
    EXPECT_EQ(tGUIDToString2(g), L"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
}

TEST(GUID, BothTextFormsReadBackToTheSameGUID)
{
    _tGUID g;
    ASSERT_TRUE(tCreateGUID(g));
    EXPECT_TRUE(tGUIDsEqual(tStringToGUID(tGUIDToString(g)), g));
    EXPECT_TRUE(tGUIDsEqual(tStringToGUID(tGUIDToString2(g)), g));
    _tGUID h;
    // Braces and dashes are skipped wherever they stand, even a dash just before the closing
    // brace.
    tStringToGUID(h, L"{0F1E2D3C4B5A-6978-8796A5B4C3D2E1F0-}");
    EXPECT_TRUE(tGUIDsEqual(h, tSample()));
    // Lower-case digits read as upper-case ones.
    EXPECT_TRUE(tGUIDsEqual(tStringToGUID(L"0f1e2d3c4b5a69788796a5b4c3d2e1f0"), tSample()));
}

TEST(GUID, ComparisonLooksAtEveryByte)
{
    _tGUID a = tSample(), b = tSample();
    EXPECT_TRUE(tCmpGUID(a, b));
    // Flips a single bit in the last byte, which a comparison that stops early would miss.
    b.m_aBytes[15] ^= 1;
    EXPECT_FALSE(tCmpGUID(a, b));
    EXPECT_FALSE(tGUIDsEqual(a, b));
}

TEST(GUID, CreatedGUIDsDifferAndAreVersionFour)
{
    _tGUID a, b;
    ASSERT_TRUE(tCreateGUID(a));
    ASSERT_TRUE(tCreateGUID(b));
    EXPECT_FALSE(tCmpGUID(a, b));
    // The high half of byte 6 holds the version, 4 for random GUIDs, and the top two bits of byte
    // 8 hold the variant, binary 10.
    EXPECT_EQ(a.m_aBytes[6] >> 4, 4);
    EXPECT_EQ(a.m_aBytes[8] >> 6, 2);
}

TEST(GUID, CheckedReadingRefusesBadTextFromOutside)
{
    // Starts non-zero, so the comparison below shows that a refused text sets the GUID to zero.
    _tGUID g = tSample();
    EXPECT_FALSE(tTryStringToGUID(g, L"1234"));
    _tGUID zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_TRUE(tCmpGUID(g, zero));
    EXPECT_FALSE(tTryStringToGUID(g, L"0F1E2D3C4B5A69788796A5B4C3D2E1FX"));
    EXPECT_TRUE(tTryStringToGUID(g, tGUIDToString2(tSample())));
    EXPECT_TRUE(tCmpGUID(g, tSample()));
}

TEST(GUIDDeathTest, WrongLengthIsAProgrammingErrorThatEndsTheProcess)
{
    // The statement runs in a child process, so neither the exit nor the changed prompt setting
    // reaches the other tests.
    EXPECT_EXIT(
        {
            tPromptSetNoUserInteraction(true);
            tStringToGUID(std::wstring(L"ABC"));
        },
        ::testing::ExitedWithCode(255), "");
}
