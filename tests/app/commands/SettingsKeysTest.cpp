// The settings keys: what a fresh settings file holds after the
// start-up batch, and the consistency of the rows themselves.
#include "../../support/vkSettingsFixture.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkPaths.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "commands/vkStartupSettings.h"
#include "database/vkDatabaseKeys.h"
#include "services/vkAIKeys.h"
#include "settings/vkProgramKeys.h"
#include "settings/vkToolsKeys.h"

#include <set>
#include <sstream>
#include <utility>

class SettingsKeys : public tcSettingsFileTest
{
};

// Runs the whole batch over an empty file, then reads results by three routes: Entry for the
// stored text, the options getters for the value in memory, and FileBytes for the raw file.
TEST_F(SettingsKeys, FreshFileHoldsTheStartupBatchWithItsDefaults)
{
    // The settings file has to be open before the batch is declared, because the declarations are
    // what write the defaults into it.
    OpenSettings();
    tcOptions options;
    tDeclareStartupSettings(options);
    EXPECT_EQ(options.GetNumProperties(), g_nSettingsStartupBatch);

    EXPECT_EQ(Entry(L"/UserInterface/Section", L"PreviewWidth"), "0.55");
    EXPECT_DOUBLE_EQ(options.GetDouble(L"/UserInterface/Section", L"PreviewWidth", 0), 0.55);
    // The \r is one carriage-return character, so the value is three long: '!', the return and
    // '?'. If it came back as a backslash and an r, the length below would be four.
    EXPECT_EQ(Entry(L"/Exporters/OnlinePublishing/IndexGen", L"Suffixes"), "!\r?");
    EXPECT_EQ(options.GetString(L"/Exporters/OnlinePublishing/IndexGen", L"Suffixes", L"").length(), 3u);
    EXPECT_EQ(Entry(L"/TermDisplay", L"ReferenceArrowString"), " \u2192 ");
    EXPECT_EQ(Entry(L"/TreeView", L"MaxDepth"), "3");
    // Built at run time because the documents folder differs between machines. tStrPathAppendW
    // changes sOut in place.
    std::wstring sOut = GetDefaultAppDocumentsFolder();
    tStrPathAppendW(sOut, L"_wqOnlinePublishExport_");
    EXPECT_EQ(options.GetString(L"/Exporters/OnlinePublishing", L"OutputFolder", L"").ToStdWstring(), sOut);

    // Booleans are stored as 1 or 0, whichever word the default uses.
    int nBooleans = 0;
    for (const tsSettingKey* p : g_apSettingsStartupBatch)
        if (p->m_eType == tTYPE_BOOL)
        {
            SCOPED_TRACE(wxString(p->m_sPath) + L" " + p->m_sKey);
            EXPECT_EQ(Entry(p->m_sPath, p->m_sKey), tStrIsTrueHelper(p->m_sDefault) ? "1" : "0");
            ++nBooleans;
        }
    // Keeps the loop honest: with no Boolean rows in the batch, it would pass without checking
    // anything.
    EXPECT_GT(nBooleans, 100);

    std::string sBytes = FileBytes();
    // Looks for the key name, so even an APIKey entry with an empty value fails. The next check
    // finds its section, which shows that the group was written and only this key was held back.
    EXPECT_EQ(sBytes.find("APIKey"), std::string::npos) << "the secret stays out of the file";
    EXPECT_NE(sBytes.find("[OpenAI]"), std::string::npos);
    // Tool settings appear only once a tool declares them.
    EXPECT_EQ(sBytes.find("[CopyField]"), std::string::npos);
    EXPECT_EQ(sBytes.find("[ODBC]"), std::string::npos);

    // [ODBC] was absent just above. Declaring a single row on the same options must add it to the
    // file that is already open.
    tDeclareSetting(options, SK_ODBC_LastPrefix);
    EXPECT_EQ(Entry(L"/ODBC", L"LastPrefix"), "wq_");
    tDeclareSetting(options, SK_CopyField_Element);
    EXPECT_EQ(Entry(L"/CopyField", L"Element"), "Lemma");
}

TEST_F(SettingsKeys, StoredValuesWinOverTheTableDefaults)
{
    // 0.4 differs from the default 0.55 and from the fallback 0 passed below, so neither an
    // overwritten value nor a missing property can pass.
    OpenSettings("[UserInterface/Section]\nPreviewWidth=0.4\n[Preview]\nShowWhitespace=1\n");
    tcOptions options;
    tDeclareStartupSettings(options);
    EXPECT_DOUBLE_EQ(options.GetDouble(L"/UserInterface/Section", L"PreviewWidth", 0), 0.4);
    EXPECT_TRUE(options.GetBool(L"/Preview", L"ShowWhitespace", false));
    EXPECT_EQ(Entry(L"/Preview", L"ShowWhitespace"), "1");
}

TEST(SettingsKeyTable, StartupRowsAreWellFormed)
{
    // A setting is identified by its path and key together, so only a repeated pair counts as a
    // duplicate.
    std::set<std::pair<std::wstring, std::wstring>> seen;
    // The words are matched with their case: "ON" and "true" pass, "On" or "TRUE" would not.
    static const std::set<std::wstring> aBoolWords = {L"ON", L"OFF", L"true", L"false", L"1", L"0"};
    tcProperties probe;
    for (const tsSettingKey* p : g_apSettingsStartupBatch)
    {
        SCOPED_TRACE(wxString(p->m_sPath) + L" " + p->m_sKey);
        EXPECT_EQ(p->m_sPath[0], L'/');
        EXPECT_TRUE(seen.insert({p->m_sPath, p->m_sKey}).second) << "declared twice in the batch";
        if (p->m_eType == tTYPE_BOOL)
        {
            // Stops the test at an unknown word, since comparing the two truth tests on it would
            // say nothing.
            ASSERT_TRUE(aBoolWords.count(p->m_sDefault)) << "Boolean default";
            // Both truth tests read the default the same way.
            probe.AddProperty(tTYPE_BOOL, p->m_sPath, p->m_sKey, p->m_sDefault);
            EXPECT_EQ(probe.GetBool(p->m_sPath, p->m_sKey, false), tStrIsTrueHelper(p->m_sDefault));
        }
        if (p->m_eType == tTYPE_INTEGER)
        {
            EXPECT_NE(std::wstring(p->m_sDefault), L"") << "integer default";
        }
    }
    EXPECT_EQ(SK_OpenAI_APIKey.m_eMetatype, tMETATYPE_PASSWORD);
    EXPECT_EQ(SK_Custom_XSLT_ScriptFolder.m_eMetatype, tMETATYPE_FOLDER);
    EXPECT_STREQ(SK_Settings_proxypass.m_sKey, L"proxypass");
    EXPECT_STREQ(SK_PerDatasource_User_ODBCPassword.m_sPath, L"/User");
}

TEST(SettingsKeyTable, OnlyLoopbackModelServersAreActive)
{
    std::wistringstream in(g_sDefaultAIServers);
    std::wstring sLine;
    int nActive = 0, nCommentedServers = 0;
    while (std::getline(in, sLine))
    {
        if (sLine.empty() || tStrStartsWithW(sLine, L"API="))
            continue;
        if (sLine[0] == L'#')
        {
            // A switched-off server is told from prose by a colon and no space: "#host:1234"
            // counts, "# Note: text" does not.
            if (sLine.find(L':') != std::wstring::npos && sLine.find(L' ') == std::wstring::npos)
                ++nCommentedServers;
            continue;
        }
        ++nActive;
        EXPECT_TRUE(tStrStartsWithW(sLine, L"127.0.0.1:")) << sLine;
    }
    EXPECT_EQ(nActive, 2);
    EXPECT_EQ(nCommentedServers, 4);
    // The loop skips API lines without looking at their server, so these two searches check that
    // each one directly follows its own.
    EXPECT_NE(std::wstring(g_sDefaultAIServers).find(L"127.0.0.1:1234\nAPI=LMStudio"), std::wstring::npos);
    EXPECT_NE(std::wstring(g_sDefaultAIServers).find(L"127.0.0.1:11434\nAPI=ollama"), std::wstring::npos);
}

TEST(SettingsKeyTable, CustomPromptsAreEighteenTabSeparatedPrompts)
{
    std::wistringstream in(g_sDefaultCustomPrompts);
    std::wstring sLine;
    std::getline(in, sLine);
    EXPECT_TRUE(sLine.empty()) << "the text starts with a line feed";
    std::getline(in, sLine);
    EXPECT_EQ(sLine, L"#Name\tPrompt\tReturn format\t");
    int nPrompts = 0, nWithTerm = 0;
    while (std::getline(in, sLine))
    {
        ++nPrompts;
        // The search for the placeholder starts at the first tab, so a $term$ in the name column
        // is not counted.
        size_t nTab = sLine.find(L'\t');
        ASSERT_NE(nTab, std::wstring::npos) << sLine;
        if (sLine.find(L"$term$", nTab) != std::wstring::npos)
            ++nWithTerm;
        // Catches a placeholder that has lost its closing dollar sign before a quote, as in
        // '$term'.
        EXPECT_EQ(sLine.find(L"$term'"), std::wstring::npos) << sLine;
    }
    EXPECT_EQ(nPrompts, 18);
    // Row 2's prompt repeats its name, which names no term.
    EXPECT_EQ(nWithTerm, 17);
    const std::wstring sAll(g_sDefaultCustomPrompts);
    // Cuts the text just before the row that begins "Create a detailed", so the ending tested is
    // the last field of the row above it.
    EXPECT_TRUE(tStrEndsWith(sAll.substr(0, sAll.find(L"\nCreate a detailed")), L"\tStructured XML"));
}
