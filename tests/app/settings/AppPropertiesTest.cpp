// "AppConfig.txt" and "Fonts.txt" lines as tables, and the documents folders.
#include "../../support/vkSettingsFixture.h"

#include "foundation/vkPaths.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkProperties.h"
#include "settings/vkAppProperties.h"

#include <wx/string.h>

// Writes small text files into the fixture's temporary folder and checks what the loaders make of
// each line. One test reads name=value lines into a property set, one appends font rules to the
// global g_aUseFonts, and one checks how the two documents folders nest. The font test points
// g_sAppPath at the temporary folder, so it puts the old path back and empties the list at its
// end.
class AppProperties : public tcSettingsFileTest
{
protected:
    std::wstring Write(const char* sName, const std::string& sBytes)
    {
        qtest::WriteFile(m_sDir + "/" + sName, sBytes);
        return wxString::FromUTF8(m_sDir + "/" + sName).ToStdWstring();
    }
};

TEST_F(AppProperties, AppConfigLinesAsTable)
{
    tcProperties props;
    // Only the first equals sign splits a line, so "z=a=b" gives z the value "a=b". Blanks belong
    // to the name and the value, which is why " k " is found and "k" is not.
    ASSERT_TRUE(tLoadAppProperties(props, Write("AppConfig.txt",
                                                "# comment=1\n"
                                                "=no name\n"
                                                "no equals sign\n"
                                                "BlockInstaller=wqTermLock\n"
                                                "z=a=b\n"
                                                " k = v \n"
                                                "dup=first\r\n"
                                                "\n"
                                                "dup=second\n"
                                                "BrowserCheckForUpdatesName=last line")));
    struct
    {
        const wchar_t* sName;
        const wchar_t* sValue;  // null: not set
    } aCases[] = {
        {L"# comment", nullptr},       {L"", nullptr},
        {L"no equals sign", nullptr},  {L"BlockInstaller", L"wqTermLock"},
        {L"z", L"a=b"},                {L" k ", L" v "},
        {L"k", nullptr},               {L"dup", L"second"},
        {L"BrowserCheckForUpdatesName", L"last line"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(wxString(c.sName));
        EXPECT_EQ(props.PropertyExists(L"", c.sName), c.sValue != nullptr);
        if (c.sValue)
        {
            EXPECT_EQ(props.GetString(L"", c.sName, L"?").ToStdWstring(), c.sValue);
        }
    }
    // Ten lines leave five properties: four set nothing (comment, no name, no equals sign, empty),
    // and the two dup lines share one property, where the later value wins.
    EXPECT_EQ(props.GetNumProperties(), 5u);
    EXPECT_EQ(props.GetPropertyVar(0).m_eType, tTYPE_STRING);
    EXPECT_FALSE(tLoadAppProperties(props, wxString::FromUTF8(m_sDir + "/missing.txt").ToStdWstring()));
    EXPECT_NE(tGetAppProperties(), nullptr);
}

TEST_F(AppProperties, FontsTxtLinesAsTable)
{
    wxString sOldApp = g_sAppPath;
    g_sAppPath = wxString::FromUTF8(m_sDir);
    g_aUseFonts.clear();
    LoadUseFonts();
    EXPECT_TRUE(g_aUseFonts.empty()) << "no Fonts.txt";

    Write("Fonts.txt",
          "\"Zulu, South\",Lemma|LemmaSign,DejaVu Sans\n"
          "two,fields\n"
          "one,two,three,four\n"
          "English,Sense|Definition,DejaVu Serif");
    g_aUseFonts.push_back({L"kept", L"a|b", L"c"});
    LoadUseFonts();
    // One entry was there before and two lines have exactly three fields, so 1 + 2 = 3. The lines
    // with two and four fields add nothing.
    ASSERT_EQ(g_aUseFonts.size(), 3u) << "the list is not emptied first";
    // The quotes keep the comma inside the first field and are dropped from it.
    EXPECT_EQ(g_aUseFonts[1].m_sSection, L"Zulu, South");
    EXPECT_EQ(g_aUseFonts[1].m_sField, L"Lemma|LemmaSign");
    EXPECT_EQ(g_aUseFonts[1].m_sFont, L"DejaVu Sans");
    EXPECT_EQ(g_aUseFonts[2].m_sSection, L"English");
    EXPECT_EQ(g_aUseFonts[2].m_sFont, L"DejaVu Serif");
    g_aUseFonts.clear();
    g_sAppPath = sOldApp;
}

TEST_F(AppProperties, DocumentsFolders)
{
    std::wstring sDocs = tGetUserDocumentsFolder();
    EXPECT_FALSE(sDocs.empty());
    std::wstring sApp = GetDefaultAppDocumentsFolder();
    EXPECT_TRUE(tStrStartsWithW(sApp, sDocs));
    EXPECT_TRUE(tStrEndsWith(sApp, L"/wqTerm")) << sApp;
}
