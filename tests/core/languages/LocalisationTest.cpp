#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::wstring Write(const std::string& sName, const std::string& sBody)
{
    std::string sPath = qtest::MakeTempDir("lang") + "/" + sName;
    qtest::WriteFile(sPath, sBody);
    return tFromUTF8(sPath);
}

std::wstring Text(tcLocalisationEngine& e, const char* sKey) { return e.FindTranslation(sKey); }
}

TEST(Localisation, TranslationsWithSpecialCharactersSurviveSaveAndLoad)
{
    const std::wstring aTexts[] = {
        L"He said \"hi\", then left",
        L"C:\\path\\to\\file",
        L"tab\there\nand a new line",
        L"\"",
        L",",
        L"\\",
        L"trailing backslash \\",
        L"\u00e9\u4e2d\U0001F600",
    };
    tcLocalisationEngine src;
    int n = 0;
    for (const std::wstring& s : aTexts)
        src.AddLocString(("KEY_" + std::to_string(n++)).c_str(), L"English", s.c_str());
    src.AddLocString("UNTRANSLATED", L"Only English", L"");
    std::string sDir = qtest::MakeTempDir("lang");
    std::wstring sPath = tFromUTF8(sDir + "/Test.lang");
    ASSERT_TRUE(src.SaveLocStrings(sPath.c_str(), false));
    EXPECT_EQ(qtest::ReadFile(sDir + "/Test.lang").find("UNTRANSLATED"), std::string::npos);

    tcLocalisationEngine back;
    back.LoadLocStrings(sPath.c_str(), false, false);
    n = 0;
    for (const std::wstring& s : aTexts)
        EXPECT_EQ(Text(back, ("KEY_" + std::to_string(n++)).c_str()), s);
}

TEST(Localisation, FileFormatRules)
{
    std::wstring sPath = Write("Rules.lang",
                               "single field\n"
                               "A,B,C,D\n"
                               "# First comment\n"
                               "ONE,One\n"
                               "BACKSLASH,ends with \\\n"
                               "OTHER,keeps \\x\n"
                               "#Second, comment\n"
                               "THREE,Three,Drei\n");
    tcLocalisationEngine e;
    e.LoadLocStrings(sPath.c_str(), true, false);
    ASSERT_EQ(e.GetNumRecords(), 5u);
    EXPECT_EQ(e.GetRecord(0)->m_sKey, "ONE");
    EXPECT_EQ(e.GetRecord(0)->m_sComment, L"First comment");
    EXPECT_EQ(Text(e, "BACKSLASH"), L"ends with \\");
    EXPECT_EQ(Text(e, "OTHER"), L"keeps \\x");
    EXPECT_EQ(e.GetRecord(3)->m_sKey, "#Second") << "a comment line with one comma is also an entry";
    EXPECT_EQ(e.GetRecord(4)->m_sComment, L"Second, comment");
    EXPECT_EQ(Text(e, "THREE"), L"Drei");
    EXPECT_EQ(e.GetRecord(4)->m_sEnglish, L"Three");
}

TEST(Localisation, LookupsPreferTranslationsAndFallBack)
{
    std::wstring sBase = Write("English.lang", "\xEF\xBB\xBFHELLO,Hello\nBYE,Bye\n");
    std::wstring sLang = Write("German.lang", "HELLO,Hallo\nONLYHERE,Nur hier\n");
    tcLocalisationEngine e;
    e.LoadLocStrings(sBase.c_str(), true, true);
    e.LoadLocStrings(sLang.c_str(), false, false);
    EXPECT_EQ(Text(e, "HELLO"), L"Hallo");
    EXPECT_EQ(Text(e, "BYE"), L"Bye") << "missing translation gives the English text";
    EXPECT_EQ(Text(e, "ONLYHERE"), L"Nur hier");
    EXPECT_EQ(Text(e, ""), L"");
    EXPECT_EQ(e.FindTranslation(nullptr), std::wstring());
    e.m_bShowKeys = true;
    EXPECT_EQ(Text(e, "HELLO"), L"HELLO");
    e.m_bShowKeys = false;
    e.ResetLocStrings();
    EXPECT_EQ(Text(e, "HELLO"), L"Hello");
    EXPECT_EQ(e.GetRecord(0)->m_nCount, 3u);
}

TEST(Localisation, UnknownKeysAnswerTheKeyWithOneStableText)
{
    tcLocalisationEngine e;
    const wchar_t* p1 = e.FindTranslation("NO_SUCH_KEY");
    e.AddLocString("OTHER", L"x", L"");
    const wchar_t* p2 = e.FindTranslation("NO_SUCH_KEY");
    EXPECT_STREQ(p1, L"NO_SUCH_KEY");
    EXPECT_EQ(p1, p2);
}

TEST(Localisation, DuplicateKeysInTheBaseCatalogueAreReportedAndTheLaterWins)
{
    std::wstring sPath = Write("Dup.lang", "K,first\nK,second\n");
    tcLocalisationEngine e;
    e.LoadLocStrings(sPath.c_str(), true, true);
    EXPECT_EQ(e.GetNumRecords(), 1u);
    EXPECT_EQ(Text(e, "K"), L"second");
    EXPECT_NE(e.GetDuplicateReport().find(L"\n\nK\n"), std::wstring::npos);
}

TEST(Localisation, FourColumnExportWritesEveryRecordCommentFirst)
{
    std::wstring sPath = Write("In.lang", "# c\nA,Alpha\n");
    tcLocalisationEngine e;
    e.LoadLocStrings(sPath.c_str(), true, false);
    std::string sDir = qtest::MakeTempDir("lang");
    std::wstring sOut = tFromUTF8(sDir + "/Out.lang");
    ASSERT_TRUE(e.SaveLocStrings(sOut.c_str(), true));
    EXPECT_EQ(qtest::ReadFile(sDir + "/Out.lang"), "\xEF\xBB\xBF" "c,A,Alpha,\n");
    EXPECT_FALSE(e.SaveLocStrings(L"", false));
    EXPECT_FALSE(e.SaveLocStrings(L"/nonexistent/dir/x.lang", false));
}

TEST(Localisation, ShippedEnglishCatalogueHoldsTheKeysInUse)
{
    tcLocalisationEngine e;
    std::wstring sPath = tFromUTF8(std::string(QUARN_BIN_DIR) + "/English.lang");
    e.LoadLocStrings(sPath.c_str(), true, true);
    EXPECT_TRUE(e.GetDuplicateReport().empty());
    for (const char* sKey : {"MESSAGETITLE_ERROR", "FILE_COULD_NOT_OPEN", "FILE_COULD_NOT_SAVE",
                             "SORTMETHOD_UNKNOWN_PLUGIN", "PRIVILEGE_EDIT_DTD", "PRIVILEGE_MANAGE_USERS",
                             "PRIVILEGE_CREATE_ENTRIES", "PRIVILEGE_EDIT_ENTRIES", "PRIVILEGE_DELETE_ENTRIES",
                             "PRIVILEGE_EXPORT", "SORTTABLE_TITLE", "DIALOG_OK", "DIALOG_CANCEL",
                             "MESSAGETITLE_WARNING", "APPLICATION_CRASH_MESSAGE2", "TEXTNODE",
                             "ErrorNode", "FILTER_HOMOGRAPHS", "FILTER_MARKUP", "WQDICT_LOADING",
                             "WQDICT_COULD_NOT_OPEN", "WQDICT_NEWER_VERSION"})
        EXPECT_NE(Text(e, sKey), tFromUTF8(sKey)) << sKey;
    EXPECT_NE(Text(e, "SORTMETHOD_UNKNOWN_PLUGIN").find(L"installed, so"), std::wstring::npos) << "quoted comma";
    EXPECT_EQ(Text(e, "APPLICATION_CRASH_MESSAGE2").substr(0, 2), L"\n\n");
}

TEST(Localisation, FilesWithoutMarkAreReadAsUTF8WhenValidElseAs8BitText)
{
    const struct
    {
        const char* sWhat;
        std::string sBody;
        std::wstring sText;
    } aCases[] = {
        {"UTF-8 without mark", "K,caf\xC3\xA9 \xE4\xB8\xAD\n", L"caf\u00e9 \u4e2d"},
        {"8-bit without mark", "K,caf\xE9\n", L"caf\u00e9"},
        {"UTF-8 with mark", "\xEF\xBB\xBFK,caf\xC3\xA9", L"caf\u00e9"},
        {"UTF-16 little-endian", std::string("\xFF\xFEK\0,\0\xE9\0\r\0\n\0", 12), L"\u00e9"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0K\0,\0\xE9", 8), L"\u00e9"},
        {"CR LF line ends", "X,x\r\nK,last\r\n", L"last"},
    };
    for (const auto& c : aCases)
    {
        std::wstring sPath = Write("Enc.lang", c.sBody);
        tcLocalisationEngine e;
        e.LoadLocStrings(sPath.c_str(), true, false);
        EXPECT_EQ(Text(e, "K"), c.sText) << c.sWhat;
    }
}
