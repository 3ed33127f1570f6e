/*
 * Writes small names files and block lists into temporary folders, loads them into a
 * tcUnicodeDatabase and checks lookups by code point, by index, by name and by block. NamesFile
 * builds the stored bytes and UnicodeFolder puts them on disk; damaged cases start from good bytes
 * and change them. Most loads run inside tCaptureStdout, which lets a test check the log line for
 * a refused or absent file. Names and blocks are loaded separately, yet a damaged names file
 * empties both, so the tests care about the order of the two loads. The last test uses the
 * generated data instead.
 */
#include "foundation/vkUtils.h"
#include "languages/vkUnicode.h"
#include "UnihanFixture.h"
#include "vkCaptureStdout.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using qtest::Put32;
using qtest::tCaptureStdout;

namespace
{
// The bytes of a names file for the characters given, in the stored layout.
std::string NamesFile(const std::vector<std::pair<uint32_t, std::string>>& aChars)
{
    // The three parts grow side by side and are joined as count, codes, offsets, size of the names
    // and names. An offset is the size of the names so far, ending zeros included: the first
    // sample name has 22 letters, so the second starts at 23.
    std::string sCodes, sOffsets, sNames;
    for (const auto& c : aChars)
    {
        Put32(sCodes, c.first);
        Put32(sOffsets, static_cast<uint32_t>(sNames.size()));
        sNames += c.second;
        sNames += '\0';
    }
    std::string s;
    Put32(s, static_cast<uint32_t>(aChars.size()));
    s += sCodes + sOffsets;
    Put32(s, static_cast<uint32_t>(sNames.size()));
    return s + sNames;
}

// Codes are in ascending order, and tests use the positions as indices: 2 is the Greek alpha. The
// name at index 3 is in mixed case so that a search for "LATIN" must pass it by.
const std::vector<std::pair<uint32_t, std::string>> g_aSampleNames = {
    {0x41, "LATIN CAPITAL LETTER A"},
    {0xE9, "LATIN SMALL LETTER E WITH ACUTE"},
    {0x3B1, "GREEK SMALL LETTER ALPHA"},
    {0x1F600, "Latin written otherwise"},
    {0x10FFFD, "PLANE 16 LAST"},
};

std::wstring UnicodeFolder(const std::string& sTag, const std::string& sNames, const std::string& sBlocks = "")
{
    std::string sDir = qtest::MakeTempDir(sTag);
    // An empty text means that the file is not written at all, which is how the tests get a folder
    // without it.
    if (!sNames.empty())
        qtest::WriteFile(sDir + "/UnicodeDatabase.dat", sNames);
    if (!sBlocks.empty())
        qtest::WriteFile(sDir + "/Blocks.txt", sBlocks);
    return tFromUTF8(sDir);
}
}

TEST(UnicodeDatabase, NamesAreFoundByCodePointAndGapsGiveEmptyTexts)
{
    tcUnicodeDatabase db;
    tCaptureStdout([&] { db.LoadUnicodeDB(UnicodeFolder("uni-names", NamesFile(g_aSampleNames))); });
    ASSERT_EQ(db.GetNumChars(), 5u);
    EXPECT_EQ(db.GetCharName(0x41), L"LATIN CAPITAL LETTER A");
    EXPECT_EQ(db.GetCharName(0x10FFFD), L"PLANE 16 LAST");
    EXPECT_EQ(db.GetCharName(0xE9), L"LATIN SMALL LETTER E WITH ACUTE");
    // The codes lie before the first character, right beside known ones and after the last, so a
    // lookup that settles for the nearest character would be caught.
    for (uint32_t u : {0x0u, 0x40u, 0x42u, 0x3B0u, 0x10FFFEu, 0xFFFFFFFFu})
        EXPECT_EQ(db.GetCharName(u), L"") << std::hex << u;
    EXPECT_EQ(db.GetCharByIndex(2), 0x3B1u);
    EXPECT_EQ(db.GetCharNameByIndex(2), L"GREEK SMALL LETTER ALPHA");
    EXPECT_EQ(db.GetCharName8ByIndex(1), "LATIN SMALL LETTER E WITH ACUTE");
    // Index 5 is one past the last character and gives 0 or an empty text, not a failure.
    EXPECT_EQ(db.GetCharByIndex(5), 0u);
    EXPECT_EQ(db.GetCharNameByIndex(5), L"");
    EXPECT_EQ(db.GetCharName8ByIndex(5), "");
}

TEST(UnicodeDatabase, AnEmptyDatabaseAnswersNothing)
{
    tcUnicodeDatabase db;
    // The list starts with old values to show that a search clears it even when there is nothing
    // to search.
    std::vector<uint32_t> a = {7, 8};
    db.CharNameSearch(L"LATIN", a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(db.GetCharName(0x41), L"");
    EXPECT_EQ(db.GetCharByIndex(0), 0u);
    tsUniBlock block;
    EXPECT_FALSE(db.GetBlockInfo(0x41, block));
    EXPECT_EQ(tUnicodeCharDatabase(), &g_UnicodeDB);
}

TEST(UnicodeDatabase, NameSearchIsCaseSensitiveAndGivesAscendingIndices)
{
    tcUnicodeDatabase db;
    tCaptureStdout([&] { db.LoadUnicodeDB(UnicodeFolder("uni-search", NamesFile(g_aSampleNames))); });
    std::vector<uint32_t> a = {99};
    db.CharNameSearch(L"LATIN", a);
    EXPECT_EQ(a, (std::vector<uint32_t>{0, 1}));
    // The empty text occurs in every name, so all five indices come back. The null search after it
    // leaves the list alone, which is why the size is still 5.
    db.CharNameSearch(L"", a);
    EXPECT_EQ(a.size(), 5u);
    db.CharNameSearch(nullptr, a);
    EXPECT_EQ(a.size(), 5u) << "a null text changes nothing";
    db.CharNameSearch(L"\u00e9", a);
    EXPECT_TRUE(a.empty());
}

TEST(UnicodeDatabase, CountLimitIsOneMillion)
{
    // One million characters sharing one name.
    auto tFile = [](uint32_t n) {
        std::string s;
        Put32(s, n);
        for (uint32_t i = 0; i < n; ++i)
            Put32(s, i);
        // All offsets are 0, so a million characters share the one name "X", and the names block
        // is just two bytes, the letter and its zero.
        s.append(4 * static_cast<size_t>(n), '\0');
        Put32(s, 2);
        return s + std::string("X\0", 2);
    };
    tcUnicodeDatabase db;
    tCaptureStdout([&] { db.LoadUnicodeDB(UnicodeFolder("uni-max", tFile(1000000))); });
    EXPECT_EQ(db.GetNumChars(), 1000000u);
    EXPECT_EQ(db.GetCharName(999999), L"X");

    tcUnicodeDatabase db2;
    std::string sOver;
    // The file holds the count and nothing more. The log names the count and not a failed read, so
    // the limit is checked before the rest is looked for.
    Put32(sOver, 1000001);
    std::string sLog = tCaptureStdout([&] { db2.LoadUnicodeDB(UnicodeFolder("uni-over", sOver)); });
    EXPECT_NE(sLog.find("uNumChars is out of range: 1000001"), std::string::npos) << sLog;
    EXPECT_EQ(db2.GetNumChars(), 0u);
}

TEST(UnicodeDatabase, DamagedFilesAreRefusedWithALogLineAndUnloadTheBlocks)
{
    const std::string sGood = NamesFile(g_aSampleNames);
    // The count takes 4 bytes, and each character 4 for its code and 4 for its offset. With five
    // samples the size of the names block is at 4 + 8 * 5 = 44.
    const size_t nNamesSizeAt = 4 + 8 * g_aSampleNames.size();
    struct tsCase
    {
        const char* sWhat;
        std::function<std::string()> fMake;
        const char* sLog;
    } aCases[] = {
        {"names block size 0",
         [&] {
             std::string s = sGood.substr(0, nNamesSizeAt);
             Put32(s, 0);
             return s;
         },
         "error reading character names block"},
        {"names block cut short", [&] { return sGood.substr(0, sGood.size() - 3); },
         "error reading character names block"},
        {"file cut inside the offsets", [&] { return sGood.substr(0, 4 + 4 * g_aSampleNames.size() + 6); },
         "error reading character names block"},
        {"file of two bytes", [&] { return sGood.substr(0, 2); }, "error reading character names block"},
        {"offset past the names block",
         [&] {
             std::string s = sGood;
             // The offsets start at 24 and the one for index 3 at 36, so this changes byte 38,
             // inside that offset, and makes it far larger than the names block.
             s[4 + 4 * g_aSampleNames.size() + 4 * 3 + 2] = 0x7F;
             return s;
         },
         "name offset out of range at index 3"},
        {"last name without its zero byte",
         [&] {
             std::string s = sGood;
             // The last byte is the zero that ends the last name; without it that name would run
             // on past the block.
             s.back() = 'X';
             return s;
         },
         "names block not terminated"},
    };
    for (const tsCase& c : aCases)
    {
        tcUnicodeDatabase db;
        std::wstring sDir = UnicodeFolder("uni-bad", c.fMake(), "0000..007F; Basic Latin\n");
        std::string sLog = tCaptureStdout([&] {
            // The blocks are loaded first, so that the failed lookup below shows the names file
            // taking them away and not that they were never there.
            db.LoadUnicodeBlocks(sDir);
            db.LoadUnicodeDB(sDir);
        });
        EXPECT_NE(sLog.find(c.sLog), std::string::npos) << c.sWhat << "\n" << sLog;
        EXPECT_EQ(db.GetNumChars(), 0u) << c.sWhat;
        EXPECT_EQ(db.GetCharName(0x41), L"") << c.sWhat;
        tsUniBlock block;
        EXPECT_FALSE(db.GetBlockInfo(0x41, block)) << c.sWhat;
    }
}

TEST(UnicodeDatabase, MissingNamesFileIsLoggedAndLeavesTheBlocks)
{
    tcUnicodeDatabase db;
    std::wstring sDir = UnicodeFolder("uni-missing", "", "0000..007F; Basic Latin\n");
    std::string sLog = tCaptureStdout([&] {
        db.LoadUnicodeBlocks(sDir);
        db.LoadUnicodeDB(sDir);
    });
    EXPECT_NE(sLog.find("UnicodeDatabase.dat not found"), std::string::npos);
    tsUniBlock block;
    // Unlike a damaged names file, an absent one leaves blocks that are already loaded in place.
    EXPECT_TRUE(db.GetBlockInfo(0x41, block));
}

TEST(UnicodeBlocks, BlockLinesAreParsedAndTheFirstContainingBlockWins)
{
    // Comments, blank lines and lines without a semicolon are skipped, numbers are hexadecimal in
    // either case, and spaces around the name are dropped. 0xBF also lies in "Overlapping", but
    // the earlier Latin-1 line wins. 0x100 is found nowhere, as one line for it is commented out
    // and the other has no line end.
    const std::string sBlocks = "# Blocks-15.0.0.txt\n"
                                "\n"
                                "0000..007F; Basic Latin\n"
                                "no semicolon here\n"
                                "  0080..00ff ;  Latin-1 Supplement  \n"
                                "0040..00BF; Overlapping\n"
                                "#0100..017F; Commented\n"
                                "0100..017F; Latin Extended-A";  // no line end: not read
    tcUnicodeDatabase db;
    bool bRead = false;
    tCaptureStdout([&] { bRead = db.LoadUnicodeBlocks(UnicodeFolder("blocks", "", sBlocks)); });
    EXPECT_TRUE(bRead);
    struct
    {
        int32_t nCode;
        bool bFound;
        int32_t nFirst, nLast;
        const wchar_t* sName;
    } aCases[] = {
        {0, true, 0, 127, L"Basic Latin"},           {65, true, 0, 127, L"Basic Latin"},
        {127, true, 0, 127, L"Basic Latin"},         {128, true, 128, 255, L"Latin-1 Supplement"},
        {0xBF, true, 128, 255, L"Latin-1 Supplement"}, {0x100, false, 0, 0, L""},
        {-1, false, 0, 0, L""},
    };
    for (const auto& c : aCases)
    {
        tsUniBlock block;
        // The name is set beforehand to show that a failed lookup leaves the caller's block as it
        // was.
        block.m_sName = L"untouched";
        EXPECT_EQ(db.GetBlockInfo(c.nCode, block), c.bFound) << c.nCode;
        if (c.bFound)
        {
            EXPECT_EQ(block.m_nFirst, c.nFirst);
            EXPECT_EQ(block.m_nLast, c.nLast);
            EXPECT_EQ(block.m_sName, c.sName);
        }
        else
            EXPECT_EQ(block.m_sName, L"untouched");
    }
}

TEST(UnicodeBlocks, MissingFileEmptiesTheListAndReturnsFalse)
{
    tcUnicodeDatabase db;
    std::string sLog = tCaptureStdout([&] {
        // The first load gives the database a block, so the second one, from a folder without the
        // file, has something to empty.
        db.LoadUnicodeBlocks(UnicodeFolder("blocks-a", "", "0000..007F; Basic Latin\n"));
        EXPECT_FALSE(db.LoadUnicodeBlocks(UnicodeFolder("blocks-b", "")));
    });
    EXPECT_NE(sLog.find("Blocks.txt not found"), std::string::npos);
    tsUniBlock block;
    EXPECT_FALSE(db.GetBlockInfo(0x41, block));
}

TEST(UnicodeDatabase, GeneratedDataAnswersKnownCharacters)
{
    tcUnicodeDatabase db;
    std::wstring sDir = tFromUTF8(std::string(QUARN_BIN_DIR) + "/CharacterDatabase");
    tCaptureStdout([&] {
        // A failing ASSERT here leaves just the lambda, before the names are loaded; the count
        // check after it then fails as well.
        ASSERT_TRUE(db.LoadUnicodeBlocks(sDir));
        db.LoadUnicodeDB(sDir);
    });
    EXPECT_GT(db.GetNumChars(), 100000u);
    EXPECT_EQ(db.GetCharName(0xE9), L"LATIN SMALL LETTER E WITH ACUTE");
    EXPECT_EQ(db.GetCharName(0x4E2D), L"CJK UNIFIED IDEOGRAPH-4E2D");
    EXPECT_EQ(db.GetCharName(0xAC01), L"HANGUL SYLLABLE GAG");
    // The Unicode standard gives control characters no formal name, so the data answer with the
    // older one.
    EXPECT_EQ(db.GetCharName(0x0A), L"LINE FEED (LF)");
    EXPECT_EQ(db.GetCharName(0xE000), L"") << "private use has no name";
    tsUniBlock block;
    ASSERT_TRUE(db.GetBlockInfo(0xE9, block));
    EXPECT_EQ(block.m_sName, L"Latin-1 Supplement");
    EXPECT_EQ(block.m_nFirst, 0x80);
    std::vector<uint32_t> a;
    db.CharNameSearch(L"LATIN SMALL LETTER E WITH ACUTE", a);
    ASSERT_FALSE(a.empty());
    // Indices come in ascending order, so a[0] is the first match; the check before it keeps an
    // empty list from being read.
    EXPECT_EQ(db.GetCharByIndex(a[0]), 0xE9u);
}
