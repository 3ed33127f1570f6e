#include "foundation/vkUtils.h"
#include "languages/vkSortChinese.h"
#include "model/vkSortMethod.h"
#include "languages/vkSortRegistry.h"
#include "languages/vkUnihan.h"
#include "UnihanFixture.h"
#include "vkCaptureStdout.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
using qtest::Put32;
using qtest::tCaptureStdout;
using qtest::UnihanRecord;

// A small Unihan table: U+4E00 yi, U+4E2D zhong, U+4E30 feng (same radical
// and strokes as U+4E2D), U+4EBA ren, U+56FD guo, U+5FE0 zhong (same
// reading as U+4E2D, another radical).
void LoadSampleTable()
{
    std::string s;
    Put32(s, 6);
    s += UnihanRecord(0x4E00, 1, 1, u"y\u012B");
    s += UnihanRecord(0x4E2D, 2, 4, u"zh\u014Dng");
    s += UnihanRecord(0x4E30, 2, 4, u"f\u0113ng");
    s += UnihanRecord(0x4EBA, 9, 2, u"r\u00E9n");
    s += UnihanRecord(0x56FD, 31, 8, u"gu\u00F3");
    s += UnihanRecord(0x5FE0, 61, 8, u"zh\u014Dng");
    std::string sDir = qtest::MakeTempDir("chinese");
    qtest::WriteFile(sDir + "/Unihan.dat", s);
    testing::internal::CaptureStdout();
    LoadUnihanDB(tFromUTF8(sDir));
    testing::internal::GetCapturedStdout();
}

class ChineseSort : public testing::Test
{
protected:
    void SetUp() override { LoadSampleTable(); }
    void TearDown() override { UnloadUnihanDB(); }
    tcSortChineseRadStr m_RadStr;
    tcSortChinesePinyin m_Pinyin;
};
}

TEST_F(ChineseSort, ComparisonsFollowHanKeysThenSkippedTextsThenWholeTexts)
{
    struct
    {
        const wchar_t* a;
        const wchar_t* b;
        int nRadStr;
        int nPinyin;
    } aCases[] = {
        {L"abc", L"abd", -1, -1},                       // no Han characters: whole texts
        {L"a\u4E2D", L"b\u4E2D", -1, -1},               // Han tie, the skipped letters decide
        {L"b\u4E2D", L"a\u56FD", -1, 1},                // Han characters decide, prefixes do not
        {L"\u4E2D", L"\u4E2D\u56FD", -1, -1},           // first text ends, whole texts decide
        {L"\u4E2D\u0078", L"\u4E2D", 1, 1},             // skipped x after a tie
        {L"\u4E2D", L"\u4E2D", 0, 0},
        {L"\u4E2D", L"\u4E30", -1, 1},                  // radical and strokes tie: code; Pinyin: reading
        {L"\u4E2D", L"\u5FE0", -1, -1},                 // same reading: radical decides
        {L"\u5FE0", L"\u4E2D", 1, 1},
        {L"\u4EBA", L"\u4E00", 1, -1},                  // radical 9 after 1; ren before yi
        {L"\u0100", L"\u00FF", -1, -1},                 // byte-wise: low byte first
        {L"", L"", 0, 0},
        {L"", L"a", -1, -1},
        {L"x\u4E2D y", L"\u4E2D y", 1, 1},
    };
    for (const auto& c : aCases)
    {
        EXPECT_EQ(m_RadStr.Cmp(c.a, c.b), c.nRadStr) << tToUTF8(c.a) << " / " << tToUTF8(c.b);
        EXPECT_EQ(m_Pinyin.Cmp(c.a, c.b), c.nPinyin) << tToUTF8(c.a) << " / " << tToUTF8(c.b);
    }
}

TEST_F(ChineseSort, InitializeSortAsksForAResortOnlyForMissingOrOldBlocks)
{
    const unsigned char aOld[3] = {1, 0, 0};
    const unsigned char aV1[4] = {1, 0, 0, 0};
    const unsigned char aV2[6] = {2, 0, 0, 0, 9, 9};
    int r = 0;
    std::string sLog = tCaptureStdout([&] { r = m_RadStr.InitializeSort(nullptr, 0); });
    EXPECT_EQ(r, 1);
    EXPECT_NE(sLog.find("tcSortChinese::InitializeSort: Old plugin instance, will resort"), std::string::npos);
    tCaptureStdout([&] { r = m_Pinyin.InitializeSort(aOld, 3); });
    EXPECT_EQ(r, 1);
    sLog = tCaptureStdout([&] { r = m_Pinyin.InitializeSort(aV1, 4); });
    EXPECT_EQ(r, 0);
    EXPECT_NE(sLog.find("Loading stored configuration data block (size=4)"), std::string::npos);
    tCaptureStdout([&] { r = m_RadStr.InitializeSort(aV2, 6); });
    EXPECT_EQ(r, 0) << "a block of 4 or more bytes keeps the order whatever its version";
}

TEST_F(ChineseSort, ConfigurationBlockIsTheVersionAlone)
{
    wxMemoryOutputStream out;
    m_RadStr.SaveCfgBlock(&out);
    ASSERT_EQ(out.GetSize(), 4u);
    unsigned char aBytes[4];
    out.CopyTo(aBytes, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(aBytes), 4), std::string("\x01\x00\x00\x00", 4));
    wxMemoryInputStream in1(aBytes, 4);
    EXPECT_TRUE(m_Pinyin.ReadCfgBlock(&in1));
    const unsigned char aV2[4] = {2, 0, 0, 0};
    wxMemoryInputStream in2(aV2, 4);
    EXPECT_FALSE(m_Pinyin.ReadCfgBlock(&in2));
    EXPECT_FALSE(m_RadStr.CanConfigure());
    EXPECT_FALSE(m_RadStr.ConfigureSortMethod());
}

TEST_F(ChineseSort, SortMethodWithAnEmptyBlockIsResortedOnceAndKeepsTheVersionBlock)
{
    tcSortMethod method;
    bool bResort = false;
    tCaptureStdout([&] {
        method.Init(tSortGUIDFromHex(g_sSortGUIDChineseRadStr));
        bResort = method.InitUsingCfgData(nullptr, 0);
    });
    EXPECT_TRUE(bResort);
    ASSERT_EQ(method.GetCfgSize(), 4u);
    ASSERT_NE(dynamic_cast<tcSortChineseRadStr*>(method.GetSort()), nullptr);
    std::vector<std::wstring> a = {L"\u56FD", L"b", L"\u4E2D", L"a\u4E00"};
    std::sort(a.begin(), a.end(),
              [&](const std::wstring& x, const std::wstring& y) { return method.GetSort()->Cmp(x.c_str(), y.c_str()) == -1; });
    EXPECT_EQ(a, (std::vector<std::wstring>{L"a\u4E00", L"\u4E2D", L"\u56FD", L"b"}));
}

TEST(ChineseSortUnloaded, WithoutTheTableEverythingComparesByteWise)
{
    ASSERT_FALSE(tIsUnihanDBLoaded());
    tcSortChinesePinyin sort;
    EXPECT_EQ(sort.Cmp(L"\u4E2D", L"a"), -1) << "low byte 0x2D before 0x61";
    EXPECT_EQ(sort.Cmp(L"\u56FD", L"\u4E2D"), 1);
    int r = -1;
    std::string sLog = tCaptureStdout([&] { r = sort.InitializeSort(nullptr, 0); });
    EXPECT_EQ(r, 0);
    EXPECT_NE(sLog.find("tIsUnihanDBLoaded()"), std::string::npos) << sLog;
}

TEST(ChineseSortGenerated, GeneratedTableSortsByRadicalAndByPinyin)
{
    testing::internal::CaptureStdout();
    bool bLoaded = LoadUnihanDB(tFromUTF8(std::string(QUARN_BIN_DIR) + "/CharacterDatabase"));
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bLoaded);
    // one (radical 1), middle (2), person (9), country (31), big (37)
    std::vector<std::wstring> a = {L"\u5927", L"\u56FD", L"\u4EBA", L"\u4E2D", L"\u4E00"};
    tcSortChineseRadStr radstr;
    std::sort(a.begin(), a.end(), [&](const std::wstring& x, const std::wstring& y) { return radstr.Cmp(x.c_str(), y.c_str()) == -1; });
    EXPECT_EQ(a, (std::vector<std::wstring>{L"\u4E00", L"\u4E2D", L"\u4EBA", L"\u56FD", L"\u5927"}));
    // da, guo, ren, yi, zhong
    tcSortChinesePinyin pinyin;
    std::sort(a.begin(), a.end(), [&](const std::wstring& x, const std::wstring& y) { return pinyin.Cmp(x.c_str(), y.c_str()) == -1; });
    EXPECT_EQ(a, (std::vector<std::wstring>{L"\u5927", L"\u56FD", L"\u4EBA", L"\u4E00", L"\u4E2D"}));
    UnloadUnihanDB();
}
