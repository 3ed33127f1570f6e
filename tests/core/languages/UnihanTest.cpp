/*
 * Writes small hand-made Unihan.dat files into temporary folders, loads them with LoadUnihanDB and
 * checks lookup by code point and by index, the Pinyin text and the refusal of short or damaged
 * files. The loaded table belongs to the process and not to a test, so the fixture unloads it
 * after each test, and the test that expects nothing loaded relies on that. Load also keeps the
 * loader's output in m_sLog for the checks on messages. The last test reads the generated database
 * under QUARN_BIN_DIR instead.
 */
#include "foundation/vkUtils.h"
#include "languages/vkUnihan.h"
#include "UnihanFixture.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using qtest::Put32;
using qtest::UnihanRecord;

// Gives back the folder, not the file, because LoadUnihanDB takes a folder and looks for
// Unihan.dat inside it.
std::wstring UnihanFolder(const std::string& sBytes)
{
    std::string sDir = qtest::MakeTempDir("unihan");
    qtest::WriteFile(sDir + "/Unihan.dat", sBytes);
    return tFromUTF8(sDir);
}

// The count is written as given and not taken from aRecords.size(), so that a test can let the
// header and the records disagree.
std::string File(int32_t nCount, const std::vector<std::string>& aRecords)
{
    std::string s;
    Put32(s, static_cast<uint32_t>(nCount));
    for (const std::string& r : aRecords)
        s += r;
    return s;
}

class Unihan : public testing::Test
{
protected:
    // gtest also runs this after a failed ASSERT, so a broken test does not hand its table to the
    // next one.
    void TearDown() override { UnloadUnihanDB(); }

    bool Load(const std::string& sBytes)
    {
        // gtest allows one stdout capture at a time, so it is closed again before the result goes
        // back to the test.
        testing::internal::CaptureStdout();
        bool b = LoadUnihanDB(UnihanFolder(sBytes));
        m_sLog = testing::internal::GetCapturedStdout();
        return b;
    }
    std::string m_sLog;
};

// In ascending order of code points, with gaps between them. The last one needs more than 16 bits
// and has an empty Pinyin field.
const std::vector<std::string> g_aSampleRecords = {
    UnihanRecord(0x4E00, 1, 1, u"y\u012B"),
    UnihanRecord(0x4E2D, 2, 4, u"zh\u014Dng"),
    UnihanRecord(0x56FD, 31, 8, u"gu\u00F3"),
    UnihanRecord(0x2A6D6, 212, 27, u""),
};
}

TEST_F(Unihan, NothingLoadedFindsNothing)
{
    EXPECT_FALSE(tIsUnihanDBLoaded());
    EXPECT_EQ(tGetNumUnihanChars(), 0);
    EXPECT_EQ(tFindUnihanChar(0x4E2D), nullptr);
    EXPECT_EQ(tGetUnihanCharByIndex(0), nullptr);
}

TEST_F(Unihan, RecordsAreFoundByCodePointAndGapsGiveNull)
{
    ASSERT_TRUE(Load(File(4, g_aSampleRecords)));
    EXPECT_NE(m_sLog.find("LoadUnihanDB: 4 characters [sizeof(tsUnihanChar)=28]"), std::string::npos) << m_sLog;
    EXPECT_TRUE(tIsUnihanDBLoaded());
    EXPECT_EQ(tGetNumUnihanChars(), 4);
    const tsUnihanChar* p = tFindUnihanChar(0x4E2D);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nRadical, 2);
    EXPECT_EQ(p->m_nStrokes, 4);
    EXPECT_EQ(p->GetPinyin(), L"zh\u014Dng");
    ASSERT_NE(tFindUnihanChar(0x4E00), nullptr);
    ASSERT_NE(tFindUnihanChar(0x2A6D6), nullptr);
    EXPECT_EQ(tFindUnihanChar(0x2A6D6)->GetPinyin(), L"");
    // Below the first record, just after the first, just before the third, just after the last,
    // and negative.
    for (int32_t c : {0x41, 0x4E01, 0x56FC, 0x2A6D7, -1})
        EXPECT_EQ(tFindUnihanChar(c), nullptr) << std::hex << c;
    EXPECT_EQ(tGetUnihanCharByIndex(3)->m_nCode, 0x2A6D6);
}

TEST_F(Unihan, PinyinTextsAreAlwaysTerminated)
{
    // Seven units leave one zero unit as terminator; eight fill the field, so the h is dropped.
    // The third field holds a surrogate pair that has to come back as U+1F600.
    ASSERT_TRUE(Load(File(3, {UnihanRecord(1, 0, 0, u"abcdefg"), UnihanRecord(2, 0, 0, u"abcdefgh"),
                              UnihanRecord(3, 0, 0, u"\xD83D\xDE00")})));
    EXPECT_EQ(tFindUnihanChar(1)->GetPinyin(), L"abcdefg");
    EXPECT_EQ(tFindUnihanChar(2)->GetPinyin(), L"abcdefg") << "a field without its zero unit stops at seven";
    EXPECT_EQ(tFindUnihanChar(3)->GetPinyin(), L"\U0001F600");
}

TEST_F(Unihan, ShortOrDamagedFilesAreRefusedAndLeaveNothingLoaded)
{
    // Each count promises more than the file holds: 4 records need 112 bytes where 84 follow, and
    // 2 need 56 where 48 follow. 0x7FFFFFFF records of 28 bytes would not fit a 32-bit size.
    struct
    {
        const char* sWhat;
        std::string sBytes;
    } aCases[] = {
        {"one record missing", File(4, {g_aSampleRecords[0], g_aSampleRecords[1], g_aSampleRecords[2]})},
        {"last record cut", File(2, {g_aSampleRecords[0], g_aSampleRecords[1].substr(0, 20)})},
        {"negative count", File(-1, g_aSampleRecords)},
        {"count far beyond the file", File(0x7FFFFFFF, g_aSampleRecords)},
    };
    for (const auto& c : aCases)
    {
        EXPECT_FALSE(Load(c.sBytes)) << c.sWhat;
        EXPECT_NE(m_sLog.find("ERROR: LoadUnihanDB - could not read from file"), std::string::npos) << c.sWhat;
        EXPECT_FALSE(tIsUnihanDBLoaded()) << c.sWhat;
        EXPECT_EQ(tGetNumUnihanChars(), 0) << c.sWhat;
    }
}

TEST_F(Unihan, EmptyOrCountlessFilesLoadAnEmptyTable)
{
    // A count of zero, two bytes where the count needs four, and no bytes at all. None is an
    // error: the table counts as loaded and is empty.
    for (const std::string& s : {File(0, {}), std::string("\x01\x02", 2), std::string()})
    {
        ASSERT_TRUE(Load(s));
        EXPECT_TRUE(tIsUnihanDBLoaded());
        EXPECT_EQ(tGetNumUnihanChars(), 0);
        EXPECT_EQ(tFindUnihanChar(0x4E2D), nullptr);
    }
}

TEST_F(Unihan, MissingFileIsLogged)
{
    // Captured here and not through Load, which would write a Unihan.dat into the folder.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadUnihanDB(tFromUTF8(qtest::MakeTempDir("unihan-none"))));
    std::string sLog = testing::internal::GetCapturedStdout();
    EXPECT_NE(sLog.find("file not found"), std::string::npos);
    EXPECT_FALSE(tIsUnihanDBLoaded());
}

TEST_F(Unihan, GeneratedDataAnswersKnownCharacters)
{
    testing::internal::CaptureStdout();
    bool b = LoadUnihanDB(tFromUTF8(std::string(QUARN_BIN_DIR) + "/CharacterDatabase"));
    // The text is dropped, but the capture has to end before ASSERT_TRUE can leave the test.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(b);
    // A lower bound, so that data generated with more characters still passes.
    EXPECT_GT(tGetNumUnihanChars(), 80000);
    const tsUnihanChar* p = tFindUnihanChar(0x4E2D);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_nRadical, 2);
    EXPECT_EQ(p->m_nStrokes, 4);
    EXPECT_EQ(p->GetPinyin(), L"zh\u014Dng");
    ASSERT_NE(tFindUnihanChar(0x56FD), nullptr);
    EXPECT_EQ(tFindUnihanChar(0x56FD)->m_nRadical, 31);
    EXPECT_EQ(tFindUnihanChar(0x41), nullptr);
}
