#include "foundation/vkPaths.h"
#include "foundation/vkUtils.h"
#include "languages/vkLanguageDatabase.h"
#include "languages/vkLanguageList.h"
#include "vkCaptureStdout.h"
#include "vkTestSupport.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

using qtest::tCaptureStdout;

namespace
{
// A small registry in the published record-jar form.
const char* const g_sRegistry =
    "File-Date: 2024-01-01\n"
    "%%\n"
    "Type: language\nSubtag: en\nDescription: English\nAdded: 2005-10-16\nSuppress-Script: Latn\n"
    "%%\n"
    "Type: language\nSubtag: es\nDescription: Spanish\nDescription: Castilian\nAdded: 2005-10-16\n"
    "Suppress-Script: Latn\n"
    "%%\n"
    "Type: language\nSubtag: sr\nDescription: Serbian\nAdded: 2005-10-16\nComments: first part\n"
    "   and the rest\nMacrolanguage: sh\n"
    "%%\n"
    "Type: language\nSubtag: de\nDescription: German\nAdded: 2005-10-16\nSuppress-Script: Latn\n"
    "%%\n"
    "Type: language\nSubtag: gem\nDescription: Germanic languages\nAdded: 2005-10-16\nScope: collection\n"
    "%%\n"
    "Type: language\nSubtag: nds\nDescription: Low German\n\nDescription: Low Saxon\nAdded: 2005-10-16\n"
    "%%\n"
    "Type: language\nSubtag: gmh\nDescription: Middle High German (ca. 1050-1500)\nAdded: 2005-10-16\n"
    "%%\n"
    "Type: language\nSubtag: ngx\nDescription: Nigerish\nAdded: 2009-07-29\n"
    "%%\n"
    "Type: language\nSubtag: nb\nDescription: Norwegian Bokm&#xE5;l\nAdded: 2005-10-16\n"
    "%%\n"
    "Type: language\nSubtag: mo\nDescription: Moldavian\nDescription: Moldovan\nAdded: 2005-10-16\n"
    "Deprecated: 2008-11-22\nPreferred-Value: ro\n"
    "%%\n"
    "Type: language\nSubtag: ro\nDescription: Romanian\nDescription: Moldavian\nDescription: Moldovan\n"
    "Added: 2005-10-16\n"
    "%%\n"
    "Type: language\nSubtag: nv\nDescription: Navajo\nAdded: 2005-10-16\n"
    "%%\n"
    "Type: language\nSubtag: kx\nDescription: Click//Talk\nAdded: 2005-10-16\n"
    "%%\n"
    "Type: language\nSubtag: qaa..qtz\nDescription: Private use\nAdded: 2005-10-16\nScope: private-use\n"
    "%%\n"
    "Type: extlang\nSubtag: yue\nDescription: Yue Chinese\nAdded: 2009-07-29\nPrefix: zh\n"
    "%%\n"
    "Type: script\nSubtag: Latn\nDescription: Latin\nAdded: 2005-10-16\n"
    "%%\n"
    "Type: script\nSubtag: Zxxx\nDescription: Code for//unwritten\nAdded: 2005-10-16\n"
    "%%\n"
    "Type: region\nSubtag: RS\nDescription: Serbia\nAdded: 2006-10-05\n"
    "%%\n"
    "Type: variant\nSubtag: 1901\nDescription: Traditional German orthography\nAdded: 2005-10-16\nPrefix: de\n"
    "%%\n"
    "Type: variant\nSubtag: biske\nDescription: The San Giorgio dialect of Resian\nAdded: 2007-07-05\n"
    "Prefix: sl-rozaj\n"
    "%%\n"
    "Type: grandfathered\nTag: i-klingon\nDescription: Klingon\nAdded: 1999-05-26\nDeprecated: 2004-02-24\n"
    "Preferred-Value: tlh\n"
    "%%\n"
    "Type: grandfathered\nTag: i-navajo\nDescription: Navajo\nAdded: 2000-02-18\nDeprecated: 2005-10-10\n"
    "Preferred-Value: nv\n"
    "%%\n"
    "Type: grandfathered\nTag: i-default\nDescription: Default Language\nAdded: 1998-03-10\n"
    "%%\n"
    "Type: redundant\nTag: sr-Latn\nDescription: Serbian, Latin alphabet\nAdded: 2005-07-15\n";

const char* const g_sAliases = "# aliases\n"
                               "German,Deutsch\n"
                               "German, Allemand\n"
                               "spanish,Espanol\n"
                               "German,Tedesco,extra\n"
                               "German,\n"
                               "Unknown,Nowhere\n"
                               "Serbian,Srpski";  // no line end: not read

const char* const g_sRightToLeft = "# right to left\n"
                                   "ar\n"
                                   "he Hebrew, a comment\n"
                                   "fa-IR\n"
                                   "\n"
                                   "1x not a code\n"
                                   "ur";  // no line end: not read

std::string RegistryFolder()
{
    std::string sDir = qtest::MakeTempDir("langreg");
    qtest::WriteFile(sDir + "/language-subtag-registry.txt", g_sRegistry);
    qtest::WriteFile(sDir + "/LanguageAliases.txt", g_sAliases);
    qtest::WriteFile(sDir + "/RightToLeft.txt", g_sRightToLeft);
    return sDir;
}

class LanguageDatabase : public testing::Test
{
protected:
    void SetUp() override
    {
        m_sLog = tCaptureStdout([] { tInitLanguageDatabase(tFromUTF8(RegistryFolder())); });
    }
    void TearDown() override { tDoneLanguageDatabase(); }

    std::wstring Code(std::wstring sLanguage, const wchar_t* sScript = L"", const wchar_t* sRegion = L"",
                      const wchar_t* sVariant = L"")
    {
        return tGetLanguageDatabase()->GetLanguageCode(sLanguage, sScript, sRegion, sVariant);
    }
    std::vector<std::wstring> Search(const std::wstring& sText)
    {
        std::vector<std::wstring> a;
        tcLanguageDatabase::SearchLanguageList(sText, a);
        return a;
    }
    std::string m_sLog;
};

size_t Count(const tsLanguageMap& m, const std::wstring& sName)
{
    size_t n = 0;
    for (const auto& e : m)
        n += e.first == sName;
    return n;
}
}

TEST_F(LanguageDatabase, LoadLogsThePathAndTheTime)
{
    EXPECT_NE(m_sLog.find("LOAD:"), std::string::npos);
    EXPECT_NE(m_sLog.find("language-subtag-registry.txt:TOOK:"), std::string::npos);
    EXPECT_NE(m_sLog.find("RTL: ar he fa"), std::string::npos) << m_sLog;
}

TEST_F(LanguageDatabase, TagsAreBuiltFromNames)
{
    struct
    {
        const wchar_t* sLanguage;
        const wchar_t* sScript;
        const wchar_t* sRegion;
        const wchar_t* sVariant;
        const wchar_t* sTag;
    } aCases[] = {
        {L"Spanish", L"", L"", L"", L"es"},
        {L"Castilian", L"", L"", L"", L"es"},
        {L"Serbian", L"Latin", L"Serbia", L"", L"sr-Latn-RS"},
        {L"English", L"Latin", L"", L"", L"en"},  // Latn is suppressed for en
        {L"English", L"", L"Serbia", L"", L"en-RS"},
        {L"english", L"", L"", L"", L"en"},
        {L"Serbian", L"latin", L"serbia", L"", L"sr"},  // scripts and regions match exactly
        {L"Unknown", L"Latin", L"Serbia", L"Traditional German orthography", L""},
        {L"", L"Latin", L"", L"", L""},
        {L"Default Language", L"", L"", L"", L"i-default"},
        {L"Navajo", L"", L"", L"", L"nv"},  // deprecated grandfathered, language of that name
        {L"Klingon", L"", L"", L"", L"i-klingon"},
        {L"German", L"", L"", L"Traditional German orthography", L"de-1901"},
        {L"German", L"", L"", L"The San Giorgio dialect of Resian", L"de"},
        {L"Moldavian", L"", L"", L"", L"ro"},  // the deprecated mo comes first and is passed over
        {L"Deutsch", L"", L"", L"", L"de"},
        {L"Norwegian Bokm\u00e5l", L"", L"", L"", L"nb"},
        {L"Yue Chinese", L"", L"", L"", L"yue"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(Code(c.sLanguage, c.sScript, c.sRegion, c.sVariant), c.sTag)
            << tToUTF8(c.sLanguage) << " " << tToUTF8(c.sScript) << " " << tToUTF8(c.sRegion);
}

TEST_F(LanguageDatabase, DefaultNamesComeFromTheCodeAndItsShorterForms)
{
    tcLanguageDatabase* p = tGetLanguageDatabase();
    EXPECT_EQ(p->GetDefaultLanguageNameFromCode(L"es"), L"Castilian");
    EXPECT_EQ(p->GetDefaultLanguageNameFromCode(L"EN-gb"), L"English");
    EXPECT_EQ(p->GetDefaultLanguageNameFromCode(L"de-CH-1901"), L" Allemand") << "an alias sorts among the names";
    EXPECT_EQ(p->GetDefaultLanguageNameFromCode(L"ro"), L"Moldavian");
    EXPECT_EQ(p->GetDefaultLanguageNameFromCode(L"xx-YY"), L"");
}

TEST_F(LanguageDatabase, RecordsAreStoredAsTheirFieldsSay)
{
    const tsLanguageMap& langs = *tcLanguageDatabase::m_paLanguageList;
    EXPECT_EQ(Count(langs, L"Private use"), 0u);
    EXPECT_EQ(Count(langs, L"Moldavian"), 2u);
    EXPECT_EQ(Count(langs, L"Click\u01C1Talk"), 1u);
    EXPECT_EQ(tcLanguageDatabase::m_paScriptList->count(L"Code for//unwritten"), 1u);
    auto sr = langs.find(L"Serbian");
    ASSERT_NE(sr, langs.end());
    EXPECT_EQ(sr->second.m_sComments, L"first part   and the rest");
    EXPECT_EQ(sr->second.m_sMacrolanguage, L"sh");
    auto de = langs.find(L"German");
    ASSERT_NE(de, langs.end());
    EXPECT_EQ(de->second.m_Variants.size(), 1u);
    EXPECT_EQ(de->second.m_sSuppressScript, L"Latn");
    for (const auto& e : langs)
        EXPECT_EQ(e.second.m_Variants.count(L"The San Giorgio dialect of Resian"), 0u) << tToUTF8(e.first);
    EXPECT_EQ(Count(langs, L"Low Saxon"), 1u) << "an empty line inside a record is skipped";
    ASSERT_EQ(tcLanguageDatabase::m_paRedundantList->count(L"Serbian, Latin alphabet"), 1u)
        << "the last record, without a closing line, is stored";
    EXPECT_EQ(tcLanguageDatabase::m_paRedundantList->find(L"Serbian, Latin alphabet")->second.m_sSubtag, L"sr-Latn");
}

TEST_F(LanguageDatabase, AliasLinesAddNamesOfKnownLanguages)
{
    const tsLanguageMap& langs = *tcLanguageDatabase::m_paLanguageList;
    EXPECT_EQ(Count(langs, L"Deutsch"), 1u);
    EXPECT_EQ(Count(langs, L" Allemand"), 1u) << "no trimming after the comma";
    EXPECT_EQ(Count(langs, L"Espanol"), 1u) << "existing names are found ignoring case";
    EXPECT_EQ(langs.find(L"Espanol")->second.m_sSubtag, L"es");
    EXPECT_EQ(Count(langs, L"Tedesco"), 0u);
    EXPECT_EQ(Count(langs, L"Nowhere"), 0u);
    EXPECT_EQ(Count(langs, L"Srpski"), 0u);
}

TEST_F(LanguageDatabase, SearchRanksExactThenPrefixThenContained)
{
    EXPECT_EQ(Search(L"ger"), (std::vector<std::wstring>{L"German", L"Germanic languages", L"Nigerish", L"Low German",
                                                          L"Middle High German (ca. 1050-1500)"}));
    EXPECT_EQ(Search(L"German"), (std::vector<std::wstring>{L"German", L"Germanic languages", L"Low German",
                                                             L"Middle High German (ca. 1050-1500)"}));
    EXPECT_EQ(Search(L"GERMAN").front(), L"German");
    EXPECT_EQ(Search(L"Default"), (std::vector<std::wstring>{L"Default Language"}));
    EXPECT_TRUE(Search(L"Klingon").empty()) << "deprecated entries are left out";
    EXPECT_TRUE(Search(L"").empty());
    std::vector<std::wstring> a = {L"kept"};
    tcLanguageDatabase::SearchLanguageList(L"Moldov", a);
    EXPECT_EQ(a, (std::vector<std::wstring>{L"kept", L"Moldovan"}));
}

TEST_F(LanguageDatabase, RightToLeftCodesAreTheLeadingLettersOfEachLine)
{
    EXPECT_TRUE(tIsRightToLeftLanguage(L"ar"));
    EXPECT_TRUE(tIsRightToLeftLanguage(L"ar-EG"));
    EXPECT_TRUE(tIsRightToLeftLanguage(L"he"));
    EXPECT_TRUE(tIsRightToLeftLanguage(L"fa"));
    EXPECT_FALSE(tIsRightToLeftLanguage(L"AR"));
    EXPECT_FALSE(tIsRightToLeftLanguage(L""));
    EXPECT_FALSE(tIsRightToLeftLanguage(L"ur")) << "a last line without its line end is not read";
    EXPECT_EQ(g_RightToLeftLanguages.size(), 3u);
}

TEST(LanguageDatabaseLifecycle, DoneEmptiesEverythingAndAMissingRegistryLoadsEmpty)
{
    tCaptureStdout([] { tInitLanguageDatabase(tFromUTF8(RegistryFolder())); });
    tDoneLanguageDatabase();
    EXPECT_EQ(g_pLanguageDatabase, nullptr);
    EXPECT_EQ(tcLanguageDatabase::m_paLanguageList, nullptr);
    EXPECT_FALSE(tIsRightToLeftLanguage(L"ar"));

    std::string sEmpty = qtest::MakeTempDir("langreg-empty");
    std::string sLog = tCaptureStdout([&] { EXPECT_TRUE(tInitLanguageDatabase(tFromUTF8(sEmpty))); });
    EXPECT_NE(sLog.find(":TOOK:"), std::string::npos);
    std::wstring sName = L"English";
    EXPECT_EQ(tGetLanguageDatabase()->GetLanguageCode(sName, L"", L"", L""), L"");
    std::vector<std::wstring> a;
    tcLanguageDatabase::SearchLanguageList(L"Eng", a);
    EXPECT_TRUE(a.empty());
    tDoneLanguageDatabase();
}

TEST(LanguageDatabaseDeathTest, UseBeforeInitialisationEndsTheProcess)
{
    EXPECT_EXIT(tGetLanguageDatabase(), ::testing::ExitedWithCode(255), "");
}

TEST(LanguageDatabaseGenerated, GeneratedRegistryBuildsKnownTags)
{
    tCaptureStdout([] { tInitLanguageDatabase(tFromUTF8(std::string(QUARN_BIN_DIR) + "/LanguageRegistry")); });
    std::wstring sGerman = L"German";
    EXPECT_EQ(tGetLanguageDatabase()->GetLanguageCode(sGerman, L"", L"Switzerland", L""), L"de-CH");
    EXPECT_EQ(tGetLanguageDatabase()->GetDefaultLanguageNameFromCode(L"de-CH"), L"Deutsch");
    std::wstring sSerbian = L"Serbian";
    EXPECT_EQ(tGetLanguageDatabase()->GetLanguageCode(sSerbian, L"Cyrillic", L"Serbia", L""), L"sr-Cyrl-RS");
    std::wstring sNb = L"Norwegian Bokm\u00e5l";
    EXPECT_EQ(tGetLanguageDatabase()->GetLanguageCode(sNb, L"", L"", L""), L"nb");
    EXPECT_TRUE(tIsRightToLeftLanguage(L"ar-EG"));
    EXPECT_FALSE(tIsRightToLeftLanguage(L"de-CH"));
    tDoneLanguageDatabase();
}

// The language name list reads the registry file of the data folder.
class LanguageList : public testing::Test
{
protected:
    void SetUp() override
    {
        m_sOld = g_sDataPath;
        std::string sDir = qtest::MakeTempDir("langlist");
        qtest::WriteFile(sDir + "/language-subtag-registry.txt",
                         std::string(g_sRegistry) +
                             "%%\nType: language\nSubtag: es2\nDescription: Castilian\nDescription: Private use\n"
                             "%%\nType: language\nSubtag: open\nDescription: Dropped at the end\n");
        g_sDataPath = wxString::FromUTF8(sDir.c_str());
    }
    void TearDown() override { g_sDataPath = m_sOld; }
    wxString m_sOld;
};

TEST_F(LanguageList, NamesMapToCodesAndCodesToTheirFirstName)
{
    tcLanguageList list;
    struct
    {
        const wchar_t* sName;
        const wchar_t* sCode;
    } aNames[] = {
        {L"Spanish", L"es"},  {L"Castilian", L"es2"},  // the later record wins
        {L"English", L"en"},  {L"english", L"english"}, {L"Latin", L"Latin"},  // scripts add nothing
        {L"Serbia", L"Serbia"}, {L"Klingon", L"Klingon"}, {L"Private use", L"es2"},
        {L"Norwegian Bokm\u00e5l", L"nb"}, {L"Dropped at the end", L"Dropped at the end"},
        {L"Yue Chinese", L"Yue Chinese"},  // no extended-language records here
    };
    for (const auto& c : aNames)
        EXPECT_EQ(list.GetLanguageCode(c.sName), c.sCode) << tToUTF8(c.sName);
    EXPECT_EQ(list.GetLanguageFromCode(L"es"), L"Spanish");
    EXPECT_EQ(list.GetLanguageFromCode(L"es2"), L"Castilian");
    EXPECT_EQ(list.GetLanguageFromCode(L"de-CH"), L"German");
    EXPECT_EQ(list.GetLanguageFromCode(L"DE"), L"");
    EXPECT_EQ(list.GetLanguageFromCode(L"Latn"), L"");
}

TEST_F(LanguageList, MissingFileReturnsNamesUnchanged)
{
    g_sDataPath = wxString::FromUTF8(qtest::MakeTempDir("langlist-none").c_str());
    tcLanguageList list;
    EXPECT_EQ(list.GetLanguageCode(L"English"), L"English");
    EXPECT_EQ(list.GetLanguageFromCode(L"en"), L"");
}
