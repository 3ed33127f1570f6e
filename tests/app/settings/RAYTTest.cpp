// Replace-as-you-type files: the line rules as a table, encodings, and the
// order of the four folders.
#include "../../support/vkSettingsFixture.h"

#include "foundation/vkPaths.h"
#include "languages/vkUnicode.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "settings/vkRAYT.h"

#include <wx/string.h>

#include <filesystem>

namespace
{
// Checks that replace-as-you-type rule files end up as the right entries, in the right order, in
// COptions::m_aRAYT. The tests write small files byte by byte into the fixture's folder, load them
// into a fresh COptions and compare the resulting rules with literal values. One test covers the
// parsing of single lines, one the byte order marks and absent files, and one the order in which
// whole folders are read. The last one redirects the global data and program paths, so it has to
// put them back.
std::string U8(const std::wstring& s) { return wxString(s).ToStdString(wxConvUTF8); }
}  // namespace

class RAYT : public tcSettingsFileTest
{
protected:
    void SetUp() override
    {
        tcSettingsFileTest::SetUp();
        // The third line of the rules file has no comment, yet a description is expected for it:
        // the name of the character it produces. That needs the character database. The database
        // is global, so it is loaded just once per process.
        if (g_UnicodeDB.GetNumChars() == 0)
            g_UnicodeDB.LoadUnicodeDB(wxString::FromUTF8(QUARN_BIN_DIR "/CharacterDatabase").ToStdWstring());
    }
    std::wstring Write(const char* sName, const std::string& sBytes)
    {
        qtest::WriteFile(m_sDir + "/" + sName, sBytes);
        return wxString::FromUTF8(m_sDir + "/" + sName).ToStdWstring();
    }
};

TEST_F(RAYT, LinesAsTable)
{
    struct tsExpected
    {
        const wchar_t* sFrom;
        const wchar_t* sTo;
        const wchar_t* sDescription;
        bool bWord;
        const wchar_t* sGroup;
    };
    // The last comma separates the two sides: "a,b,cd" gives "a,b" and "cd", and ",,ç" gives ","
    // and "ç". A lone "[" leaves the group at Vowels, the line without a comma gives no rule, and
    // an empty left side is kept. The final line counts although no line break follows it.
    const tsExpected aExpected[] = {
        {L"a^", L"\u00E2", L"a circumflex", false, L""},
        {L",", L"\u00E7", L"latin small letter c with cedilla", false, L""},
        {L"e'", L"\u00E9", L"latin small letter e with acute", true, L""},
        {L"x", L"y", L"one,two", true, L"Vowels"},
        {L"ab;c d", L"X", L"latin capital letter x", true, L"Vowels"},
        {L"a,b", L"cd", L"", false, L"Vowels"},
        {L"", L"empty from", L"", true, L"Vowels"},
        {L"q", L"last", L"", true, L"Vowels"},
    };
    // With the UTF-8 mark: without one the program's 8-bit encoding applies.
    std::wstring sFile = Write("rules.rayt",
                               "\xEF\xBB\xBF"
                               "a^,\xC3\xA2    //a circumflex\n"
                               ",,\xC3\xA7\n"
                               "e',\xC3\xA9\r\n"
                               "\n"
                               "[Vowels]\n"
                               "[\n"
                               "x,y    //one,two\n"
                               "no comma here\n"
                               "ab;c d,X\n"
                               "a,b,cd\n"
                               ",empty from\n"
                               "q,last");
    COptions o;
    LoadRAYTFile(o, sFile);
    ASSERT_EQ(o.m_aRAYT.size(), std::size(aExpected));
    for (size_t i = 0; i < std::size(aExpected); ++i)
    {
        SCOPED_TRACE(i);
        const tsRAYTRule& r = o.m_aRAYT[i];
        EXPECT_EQ(r.m_sFrom, aExpected[i].sFrom);
        EXPECT_EQ(r.m_sTo, aExpected[i].sTo);
        EXPECT_EQ(r.m_sDescription, aExpected[i].sDescription);
        EXPECT_EQ(r.m_bWordRule, aExpected[i].bWord);
        EXPECT_EQ(r.m_sGroup, aExpected[i].sGroup);
    }
}

TEST_F(RAYT, ByteOrderMarksAndMissingFiles)
{
    // UTF-16 little-endian with its mark: "o^,ô".
    std::string s16("\xFF\xFE", 2);
    // Low byte first: ô is U+00F4 and becomes F4 00.
    for (char16_t c : std::u16string(u"o^,\u00F4\n"))
    {
        s16 += static_cast<char>(c & 0xFF);
        s16 += static_cast<char>(c >> 8);
    }
    COptions o;
    LoadRAYTFile(o, Write("utf16.rayt", s16));
    LoadRAYTFile(o, Write("utf8bom.rayt", "\xEF\xBB\xBFu^,\xC3\xBB\n"));
    LoadRAYTFile(o, wxString::FromUTF8(m_sDir + "/missing.rayt").ToStdWstring());
    LoadRAYTFile(o, L"");
    // Loading appends to the list, while the absent file and the empty name add nothing, so two
    // rules remain.
    ASSERT_EQ(o.m_aRAYT.size(), 2u);
    EXPECT_EQ(o.m_aRAYT[0].m_sTo, L"\u00F4");
    EXPECT_EQ(o.m_aRAYT[1].m_sFrom, L"u^");
    EXPECT_EQ(o.m_aRAYT[1].m_sTo, L"\u00FB");
}

TEST_F(RAYT, FourFoldersInOrder)
{
    namespace fs = std::filesystem;
    // Both paths are shared by the whole process and are restored at the end.
    wxString sOldData = g_sDataPath, sOldApp = g_sAppPath;
    std::string sData = m_sDir + "/data", sApp = m_sDir + "/app";
    std::string sCustom = U8(GetDefaultAppDocumentsFolder()) + "/custom-replace";
    fs::create_directories(sData + "/chardata/replace");
    fs::create_directories(sApp);
    fs::create_directories(sCustom);
    // The left sides name the expected position. In the custom folder v.rayt (u1) comes before
    // u.txt (u2), so the extension counts before the name there. A .txt file directly in the data
    // folder is not read.
    qtest::WriteFile(sData + "/z.rayt", "d,1\n");
    qtest::WriteFile(sData + "/not-loaded.txt", "nope,1\n");
    qtest::WriteFile(sData + "/chardata/replace/b.txt", "c2,1\n");
    qtest::WriteFile(sData + "/chardata/replace/a.rayt", "c1,1\n");
    qtest::WriteFile(sCustom + "/u.txt", "u2,1\n");
    qtest::WriteFile(sCustom + "/v.rayt", "u1,1\n");
    qtest::WriteFile(sApp + "/p.rayt", "p1,1\n");
    qtest::WriteFile(sApp + "/a.rayt", "p0,1\n");
    g_sDataPath = wxString::FromUTF8(sData);
    g_sAppPath = wxString::FromUTF8(sApp);

    COptions o;
    // This blank rule must be gone after loading; if it stayed, sOrder would begin with a blank.
    o.m_aRAYT.push_back(tsRAYTRule());
    LoadAllRAYTFiles(o);
    std::wstring sOrder;
    for (const tsRAYTRule& r : o.m_aRAYT)
        sOrder += r.m_sFrom + L" ";
    EXPECT_EQ(sOrder, L"d c1 c2 u1 u2 p0 p1 ");
    g_sDataPath = sOldData;
    g_sAppPath = sOldApp;
    // This folder lies under the default documents folder, where its rules would be found by a
    // later load.
    fs::remove_all(sCustom);
}
