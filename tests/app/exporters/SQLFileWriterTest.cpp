/*
 * Drives tcSQLFileWriter in temporary folders and reads back what reached the disk, and checks the
 * escaping functions that prepare values for its statements. The writer goes through Open, writes
 * and Close, and moves on to a new numbered file once the current one has passed its limit;
 * m_asFiles records the paths. The escaping functions are held to one shared table, and a round
 * trip through MariaDB shows that escaped values load back unchanged.
 */
#include "exporters/tcSQLFileWriter.h"

#include "vkOnlineTestSupport.h"

#include "foundation/vkUtils.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qtest;

namespace
{
// Gives -1 when stat fails, so a size of zero or more also proves that the file exists.
long long tSize(const std::wstring& sPath)
{
    struct stat st;
    return stat(tToUTF8(sPath).c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// UTF-8 of every character, a NUL included.
std::string Utf8(const std::wstring& s)
{
    std::string r;
    for (wchar_t c : s)
    {
        // Takes each wchar_t as a whole code point, which needs a 32-bit wchar_t. U+00E9 becomes
        // 0xC0 | 3 = C3 and 0x80 | 0x29 = A9; U+1F600 takes the last branch and becomes F0 9F 98
        // 80.
        const unsigned u = static_cast<unsigned>(c);
        if (u < 0x80)
            r += static_cast<char>(u);
        else if (u < 0x800)
            r += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
        else if (u < 0x10000)
            r += {static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
                  static_cast<char>(0x80 | (u & 0x3F))};
        else
            r += {static_cast<char>(0xF0 | (u >> 18)), static_cast<char>(0x80 | ((u >> 12) & 0x3F)),
                  static_cast<char>(0x80 | ((u >> 6) & 0x3F)), static_cast<char>(0x80 | (u & 0x3F))};
    }
    return r;
}

std::wstring Wide(const std::string& s)
{
    return tFromUTF8(s);
}
}

TEST(SQLFileWriter, FirstFileIsNamedAlikeWithAndWithoutTrailingSeparator)
{
    const std::string sDir = MakeTempDir("sqlw_names");
    for (const std::string& sFolder : {sDir + "/pub", sDir + "/pub/"})
    {
        tcSQLFileWriter writer;
        ASSERT_TRUE(writer.Open(Wide(sFolder)));
        ASSERT_EQ(writer.m_asFiles.size(), 1u);
        EXPECT_EQ(tToUTF8(writer.m_asFiles[0]), sDir + "/pub/db0001_utf8.sql");
    }
}

TEST(SQLFileWriter, FileTenThousandGetsFiveDigits)
{
    const std::string sDir = MakeTempDir("sqlw_10000");
    tcSQLFileWriter writer;
    ASSERT_TRUE(writer.Open(Wide(sDir)));
    // Open has already made file 1, so 9999 calls end at file 10000; m_asFiles counts from zero,
    // which puts file 9999 at index 9998.
    for (int i = 1; i < 10000; ++i)
        writer.NextFile();
    ASSERT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.GetFileNumber(), 10000);
    EXPECT_EQ(tToUTF8(writer.m_asFiles.back()), sDir + "/db10000_utf8.sql");
    EXPECT_EQ(tToUTF8(writer.m_asFiles[9998]), sDir + "/db9999_utf8.sql");
    writer.Close();
    EXPECT_GE(tSize(Wide(sDir + "/db10000_utf8.sql")), 0);
}

TEST(SQLFileWriter, StatementAtExactlyTheLimitStaysAndOnePastMovesOn)
{
    struct tsCase
    {
        unsigned nFill;
        int nExpectedFile;
    };
    // The limit is tested against the bytes already in the file, before the new statement is
    // added. With 524288 bytes the nine of the SELECT still go to file 1 and bring it to 524297;
    // with 524289 the statement opens file 2, whose count starts again at 9.
    for (const tsCase& c : {tsCase{524288, 1}, tsCase{524289, 2}})
    {
        const std::string sDir = MakeTempDir("sqlw_limit");
        tcSQLFileWriter writer;
        ASSERT_TRUE(writer.Open(Wide(sDir)));
        writer.WriteRaw(std::string(c.nFill, 'x'));
        ASSERT_EQ(writer.GetBytesInFile(), c.nFill);
        ASSERT_TRUE(writer.WriteLine("%s", "SELECT 1;"));
        EXPECT_EQ(writer.GetFileNumber(), c.nExpectedFile) << c.nFill;
        EXPECT_EQ(writer.GetBytesInFile(), c.nExpectedFile == 1 ? c.nFill + 9 : 9u) << c.nFill;
        writer.Close();
        const std::string sLast = ReadFile(sDir + (c.nExpectedFile == 1 ? "/db0001_utf8.sql" : "/db0002_utf8.sql"));
        EXPECT_EQ(sLast.substr(sLast.size() - 10), "SELECT 1;\n");
    }
}

TEST(SQLFileWriter, LongStatementReachesTheFileWhole)
{
    const std::string sDir = MakeTempDir("sqlw_long");
    tcSQLFileWriter writer;
    ASSERT_TRUE(writer.Open(Wide(sDir)));
    const std::string sHTML(20000, 'h');
    ASSERT_TRUE(writer.WriteLine("INSERT INTO `te` VALUES (%d,'%s','%s');", 7, sHTML.c_str(), "cat"));
    writer.Close();
    EXPECT_EQ(ReadFile(sDir + "/db0001_utf8.sql"), "INSERT INTO `te` VALUES (7,'" + sHTML + "','cat');\n");
}

TEST(SQLFileWriter, AddedLineFeedsAreNotCounted)
{
    const std::string sDir = MakeTempDir("sqlw_count");
    tcSQLFileWriter writer;
    ASSERT_TRUE(writer.Open(Wide(sDir)));
    const std::string s100(100, 's');
    for (int i = 0; i < 1000; ++i)
        writer.WriteLine("%s", s100.c_str());
    // Each line adds 100 counted bytes and one uncounted line feed, so 1000 lines count as 100000
    // but take 101000 bytes on disk.
    EXPECT_EQ(writer.GetBytesInFile(), 100000u);
    writer.Close();
    EXPECT_EQ(tSize(Wide(sDir + "/db0001_utf8.sql")), 101000);
}

TEST(SQLFileWriter, SecondOpenRenumbersEmptiesFileOneAndLeavesHigherFiles)
{
    const std::string sDir = MakeTempDir("sqlw_reopen");
    tcSQLFileWriter writer;
    ASSERT_TRUE(writer.Open(Wide(sDir)));
    writer.WriteLine("first run 1");
    // Two calls in a row leave file 2 empty, yet it is still created and appears in the folder
    // listing below.
    writer.NextFile();
    writer.NextFile();
    writer.WriteLine("first run 3");
    ASSERT_EQ(writer.m_asFiles.size(), 3u);
    // Opened again without a Close between. The list and the numbering start over and file 1 is
    // emptied, but files 2 and 3 stay on disk, where m_asFiles no longer names them.
    ASSERT_TRUE(writer.Open(Wide(sDir)));
    ASSERT_EQ(writer.m_asFiles.size(), 1u);
    EXPECT_EQ(writer.GetFileNumber(), 1);
    writer.WriteLine("second run");
    writer.Close();
    EXPECT_EQ(writer.m_asFiles.size(), 1u) << "Close keeps the list";
    EXPECT_EQ(ReadFile(sDir + "/db0001_utf8.sql"), "second run\n");
    EXPECT_EQ(ReadFile(sDir + "/db0003_utf8.sql"), "first run 3\n");
    EXPECT_EQ(ListFiles(sDir), (std::vector<std::string>{"db0001_utf8.sql", "db0002_utf8.sql", "db0003_utf8.sql"}));
}

TEST(SQLFileWriter, ClosedWriterWritesNothingAndListsNothing)
{
    tcSQLFileWriter writer;
    writer.NextFile();
    EXPECT_TRUE(writer.m_asFiles.empty());
    EXPECT_FALSE(writer.WriteLine("SELECT 1;"));
    writer.WriteRaw(std::string("SELECT 1;\n"));
    EXPECT_EQ(writer.GetBytesInFile(), 0u);
}

TEST(SQLFileWriter, FolderThatCannotBeMadeFailsOpenButListsThePath)
{
    const std::string sDir = MakeTempDir("sqlw_fail");
    WriteFile(sDir + "/plainfile", "x");
    tcSQLFileWriter writer;
    EXPECT_FALSE(writer.Open(Wide(sDir + "/plainfile/sub")));
    // A path in the list is no proof that the file exists: it is there even when Open fails.
    ASSERT_EQ(writer.m_asFiles.size(), 1u);
    EXPECT_EQ(tToUTF8(writer.m_asFiles[0]), sDir + "/plainfile/sub/db0001_utf8.sql");
    EXPECT_FALSE(writer.WriteLine("SELECT 1;"));
}

TEST(SQLFileWriter, EscapingTable)
{
    // The NUL case passes its length, 8, because a wstring built from the bare literal would end
    // at the NUL. Double quotes pass unchanged, as the values go between single quotes.
    const struct
    {
        std::wstring sIn;
        std::wstring sOut;
    } kCases[] = {
        {L"it's", L"it''s"},
        {L"ends in \\", L"ends in \\\\"},
        {L"say \"hi\"", L"say \"hi\""},
        {L"line\nbreak\r", L"line\\nbreak\\r"},
        {std::wstring(L"nul\0here", 8), L"nul\\0here"},
        {L"\U0001F600 \u00E9", L"\U0001F600 \u00E9"},
        {L"", L""},
    };
    for (const auto& c : kCases)
    {
        EXPECT_EQ(tEscapeSQLString(c.sIn), c.sOut);
        std::string s8;
        tAppendEscapedSQLUTF8(c.sIn, s8);
        EXPECT_EQ(s8, tToUTF8(c.sOut));
        // The byte version must agree with the wide ones. With false as its last argument it turns
        // line breaks into escapes; with true, further down, it drops CR and LF altogether.
        const std::string sIn8 = Utf8(c.sIn);
        std::string sBytes;
        tAppendEscapedSQLBytes(sIn8.data(), sIn8.size(), sBytes, false);
        EXPECT_EQ(sBytes, s8);
    }
    EXPECT_EQ(tEscapeSQLString(static_cast<const wchar_t*>(nullptr)), L"");
    EXPECT_EQ(tEscapeSQLString(wxString(L"o'k")), L"o''k");
    std::string sDropped;
    const std::string sHTML = "<p>it's\r\n\xC3\xA9</p>\n";
    tAppendEscapedSQLBytes(sHTML.data(), sHTML.size(), sDropped, true);
    EXPECT_EQ(sDropped, "<p>it''s\xC3\xA9</p>");
}

TEST(SQLFileWriter, EscapedValuesComeBackUnchangedFromTheDatabase)
{
    QUARN_NEED_MARIADB(pServer);
    const std::wstring kValues[] = {L"it's",          L"back\\slash\\",    L"two\nlines\r\nhere",
                                    std::wstring(L"a\0b", 3), L"\U0001F600\U00010348 non-BMP", L"'; DROP TABLE x; --",
                                    L"ctrl\x1az"};
    const std::string sDir = MakeTempDir("sqlw_db");
    tcSQLFileWriter writer;
    ASSERT_TRUE(writer.Open(tFromUTF8(sDir)));
    // utf8mb4 is needed for the value with characters outside the BMP, which take four bytes each
    // in UTF-8.
    writer.WriteLine("DROP TABLE IF EXISTS esc; CREATE TABLE esc (n INT, s TEXT) DEFAULT CHARSET=utf8mb4;");
    int n = 0;
    for (const std::wstring& s : kValues)
        writer.WriteLine("INSERT INTO esc VALUES(%d,'%s');", n++, tToUTF8(tEscapeSQLString(s)).c_str());
    writer.Close();
    std::string sOut;
    ASSERT_EQ(pServer->RunFile(sDir + "/db0001_utf8.sql", &sOut), 0) << sOut;
    // Starts again from 0 so that n picks the row under which each value was inserted.
    n = 0;
    for (const std::wstring& s : kValues)
    {
        std::string sHex;
        // Hex keeps NULs, line breaks and control characters comparable as plain text. The
        // unsigned char matters: a signed C3 would widen and print as FFFFFFC3, too long for the
        // buffer.
        for (unsigned char c : Utf8(s))
        {
            char b[3];
            std::snprintf(b, sizeof b, "%02X", c);
            sHex += b;
        }
        EXPECT_EQ(pServer->QueryValue("SELECT HEX(s) FROM esc WHERE n=" + std::to_string(n)), sHex) << n;
        ++n;
    }
}

TEST(SQLFileWriter, FinishedStatementsRollOverAsFormattedOnesDo)
{
    // The same statements, made by the writer's formatting and handed over
    // finished, give the same files, across roll-overs.
    std::vector<std::string> asStatements;
    // Filler lengths vary from 100 to 999 without randomness: i = 1 gives 100 + 7919 % 900 = 819.
    // Together they pass 1.5 million bytes, enough for several files at the 524288 limit.
    for (int i = 0; i < 3000; ++i)
        asStatements.push_back("INSERT INTO `te` VALUES (" + std::to_string(i) + ",'" +
                               std::string(static_cast<size_t>(100 + (i * 7919) % 900), 'h') + "','w');");
    asStatements.push_back(std::string(20000, 'L'));
    std::vector<std::string> asTexts[2];
    for (int nWay = 0; nWay < 2; ++nWay)
    {
        const std::string sDir = MakeTempDir("sqlw_text");
        tcSQLFileWriter writer;
        ASSERT_TRUE(writer.Open(Wide(sDir)));
        for (const std::string& s : asStatements)
            ASSERT_TRUE(nWay == 0 ? writer.WriteLine("%s", s.c_str()) : writer.WriteLineText(s));
        writer.Close();
        for (const std::wstring& sFile : writer.m_asFiles)
            asTexts[nWay].push_back(ReadFile(tToUTF8(sFile)));
    }
    // Without this check two single files could compare equal and no roll-over would have been
    // tested.
    ASSERT_GT(asTexts[0].size(), 2u);
    EXPECT_EQ(asTexts[0], asTexts[1]);
    tcSQLFileWriter closed;
    EXPECT_FALSE(closed.WriteLineText("SELECT 1;"));
}
