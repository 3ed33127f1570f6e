// The controller's user preferences on a temporary settings file: what a
// fresh file holds, what a stored value does, the mirrored flags and the
// order of the declaring calls.
#include "../../support/vkSettingsFixture.h"

#include "services/vkSectionKeys.h"
#include "preview/vkPreviewSwitches.h"
#include "commands/vkController.h"
#include "commands/vkStartupSettings.h"
#include "filters/vkSearchIndex.h"
#include "foundation/vkStrSplit.h"
#include "model/vkReference.h"
#include "settings/vkOptions.h"
#include "services/vkAIKeys.h"
#include "search/vkAIQueryCommands.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Records every declaration and Boolean read, in order.
class tcRecordingOptions : public tcOptions
{
public:
    // Notes the call before passing it on, so the list keeps the order in which calls were made.
    // The text has the form "add /OpenAI APIKey", which the tests search for word for word.
    bool AddProperty(teVarType eType, const std::wstring& sPath, const std::wstring& sName,
                     const wxString& sDefault, const wxString& sDescription, teMetatype eMetatype) override
    {
        m_asCalls.push_back(L"add " + sPath + L" " + sName);
        return tcOptions::AddProperty(eType, sPath, sName, sDefault, sDescription, eMetatype);
    }
    // Recorded under "bool", so a read and a declaration of the same key stay apart. Reads of
    // other types are not recorded.
    bool GetBool(const std::wstring& sPath, const std::wstring& sName, bool bDefault) const override
    {
        m_asCalls.push_back(L"bool " + sPath + L" " + sName);
        return tcOptions::GetBool(sPath, sName, bDefault);
    }
    // Position of the first call with this text. A call that was never made gives the size of the
    // list, which counts as later than every recorded call.
    size_t IndexOf(const std::wstring& sCall) const
    {
        return std::find(m_asCalls.begin(), m_asCalls.end(), sCall) - m_asCalls.begin();
    }
    // Mutable because GetBool is const and still has to add to it.
    mutable std::vector<std::wstring> m_asCalls;
};

// Lines of a multi-line value as the readers split them.
std::vector<std::wstring> tLines(const std::wstring& s)
{
    std::vector<std::wstring> a;
    size_t nStart = 0;
    for (;;)
    {
        const size_t n = s.find(L'\n', nStart);
        // The last piece runs to the end of the text. For "a\nb\n" the pieces are "a", "b" and an
        // empty one, since a start equal to the length is still valid for substr. The result thus
        // has at least one element, which makes front() usable even for an empty text.
        a.push_back(s.substr(nStart, n == std::wstring::npos ? std::wstring::npos : n - nStart));
        if (n == std::wstring::npos)
            return a;
        nStart = n + 1;
    }
}

// Fields of a prompt row split at every tab, empty fields kept.
std::vector<std::wstring> tFields(const std::wstring& s)
{
    std::vector<std::wstring> a;
    size_t nStart = 0;
    for (;;)
    {
        const size_t n = s.find(L'\t', nStart);
        // The same walk with tabs: "Two\tfields\t\t" gives "Two", "fields" and two empty fields.
        // Empty fields must survive, because the tests count them.
        a.push_back(s.substr(nStart, n == std::wstring::npos ? std::wstring::npos : n - nStart));
        if (n == std::wstring::npos)
            return a;
        nStart = n + 1;
    }
}

// One expected setting: where it lives, its type and metatype, and its text in the file. The
// stored text is narrow like what Entry is compared with, while path and key are wide like the
// options' arguments.
struct tsPreferenceRow
{
    const wchar_t* sPath;
    const wchar_t* sKey;
    teVarType eType;
    const char* sStored;
    teMetatype eMetatype;
};
}  // namespace

class UserPreferences : public tcSettingsFileTest
{
protected:
    // The controller is gone when this returns, so what the tests read afterwards must live in the
    // options, the file or the global flags. Taking the base class by reference lets the recording
    // options stand in.
    void Run(tcProperties& options)
    {
        CController controller;
        controller.InitUserPreferenceProperties(options);
    }
};

TEST_F(UserPreferences, FreshFileTakesEveryDefault)
{
    OpenSettings();
    tcOptions options;
    Run(options);
    // 115 of its own, the AI, online-publishing and compare groups between.
    EXPECT_GE(options.GetNumProperties(), 115u + 6u + 30u + 7u);

    // A sample across types, paths and default words. Booleans are listed as 1 or 0, the stored
    // form, whatever word declares them.
    const tsPreferenceRow aRows[] = {
        {L"/UserInterface", L"AdvancedSearch", tTYPE_INTEGER, "1", tMETATYPE_UNSPECIFIED},
        {L"/UserInterface", L"Snapshots", tTYPE_INTEGER, "0", tMETATYPE_UNSPECIFIED},
        {L"/UserInterface", L"TabbedMode", tTYPE_BOOL, "1", tMETATYPE_UNSPECIFIED},
        {L"/UserInterface/Section", L"SidePanelWidth", tTYPE_INTEGER, "140", tMETATYPE_UNSPECIFIED},
        {L"/UserInterface/Section", L"PreviewWidth", tTYPE_DOUBLE, "0.55", tMETATYPE_UNSPECIFIED},
        {L"/UserInterface/Section", L"EditPanelsHeight", tTYPE_DOUBLE, "0.6", tMETATYPE_UNSPECIFIED},
        {L"/Custom/XSLT", L"ScriptFolder", tTYPE_STRING, "", tMETATYPE_FOLDER},
        {L"/CorpusConfigure", L"LastFolderAddMulti", tTYPE_STRING, "", tMETATYPE_FOLDER},
        {L"/Exporters/HTML", L"GenerateIndex", tTYPE_BOOL, "1", tMETATYPE_UNSPECIFIED},
        {L"/OpenAI", L"AutoCreateEntries", tTYPE_BOOL, "1", tMETATYPE_UNSPECIFIED},
        {L"/TermDisplay", L"SynonymsAsXRefs", tTYPE_BOOL, "1", tMETATYPE_UNSPECIFIED},
        {L"/OpenAI", L"AutoSaveChanges", tTYPE_BOOL, "0", tMETATYPE_UNSPECIFIED},
        {L"/Find", L"UseMasks", tTYPE_BOOL, "0", tMETATYPE_UNSPECIFIED},
        {L"/TreeView", L"MaxDepth", tTYPE_INTEGER, "3", tMETATYPE_UNSPECIFIED},
        {L"/TreeView", L"AttributeSeparator", tTYPE_STRING, ", ", tMETATYPE_UNSPECIFIED},
        {L"/Importers/XML", L"StyleBetween", tTYPE_STRING, ",", tMETATYPE_UNSPECIFIED},
        {L"/TermDisplay", L"ReferenceArrowString", tTYPE_STRING, " \u2192 ", tMETATYPE_UNSPECIFIED},
        {L"/AttrWindow", L"MaxRebuildTime", tTYPE_INTEGER, "6000", tMETATYPE_UNSPECIFIED},
        {L"/App", L"UseNewerEditController", tTYPE_BOOL, "1", tMETATYPE_UNSPECIFIED},
    };
    for (const tsPreferenceRow& row : aRows)
    {
        SCOPED_TRACE(wxString(row.sPath) + L" " + row.sKey);
        const int nIndex = options.FindPropertyIndex(row.sPath, row.sKey);
        // A key that is not found gives a negative index, which the cast below would turn into a
        // huge unsigned one, so the test stops here.
        ASSERT_GE(nIndex, 0);
        const tcVar var = options.GetPropertyVar(static_cast<unsigned>(nIndex));
        // Type and metatype come from the property in memory, the text from the file, so both
        // sides of one declaration are checked.
        EXPECT_EQ(var.GetType(), row.eType);
        EXPECT_EQ(var.GetMetatype(), row.eMetatype);
        EXPECT_EQ(Entry(row.sPath, row.sKey), row.sStored);
    }

    // Booleans as the declared words read them.
    EXPECT_TRUE(options.GetBool(L"/Exporters/HTML", L"GenerateHTMLHeader", false));  // "1"
    EXPECT_TRUE(options.GetBool(L"/OpenAI", L"AutoCreateEntries", false));           // "ON"
    EXPECT_TRUE(options.GetBool(L"/Find", L"UpdateTimestamps", false));              // "true"
    EXPECT_FALSE(options.GetBool(L"/Preview", L"MultipleStyleSetsColumnView", true));  // "OFF"
    EXPECT_FALSE(options.GetBool(L"/Find", L"CaseSensitive", true));                   // "false"
    EXPECT_DOUBLE_EQ(options.GetDouble(L"/UserInterface/Section", L"PreviewWidth", 0), 0.55);
    EXPECT_DOUBLE_EQ(options.GetDouble(L"/UserInterface/Section", L"EditPanelsHeight", 0), 0.6);
    EXPECT_EQ(options.GetString(L"/TermDisplay", L"ReferenceArrowString", L"").ToStdWstring(), L" \u2192 ");

    // Help texts of the table, word for word.
    const int nMax = options.FindPropertyIndex(L"/TreeView", L"MaxDepth");
    // Only the range sentence is looked for, so the rest of this help text may change; the next
    // one is compared whole.
    EXPECT_NE(options.GetPropertyVar(nMax).GetDescription().find(L"Range: [1 - 100]. Default: 3."), std::wstring::npos);
    const int nCheckout = options.FindPropertyIndex(L"/UserInterface", L"AutoCheckout");
    EXPECT_EQ(options.GetPropertyVar(nCheckout).GetDescription(),
              L"[Advanced users] Automatically check out without warning when you start editing an entry with network "
              L"data sources such as ODBC");
    // A setting may have no help text; the description is then empty.
    EXPECT_TRUE(options.GetPropertyVar(options.FindPropertyIndex(L"/UserInterface", L"AdvancedSearch"))
                    .GetDescription()
                    .empty());
}

TEST_F(UserPreferences, ExportPreferencesCarryTheirDescriptionsAsWritten)
{
    OpenSettings();
    tcOptions options;
    Run(options);
    // Default and description are compared as declared. The defaults keep their own spelling here,
    // "false" beside "OFF", although the file stores both as 0.
    const struct
    {
        const wchar_t* sPath;
        const wchar_t* sKey;
        const wchar_t* sDefault;
        const wchar_t* sDescription;
    } aRows[] = {
        {L"/Exporters/DataOptions", L"UseFilters", L"false",
         L"Exclude entries during export that are currently hidden by any applied filters, if any"},
        {L"/Exporters/DataOptions", L"IncludeIncomplete", L"false",
         L"Include entries during export are marked as incomplete"},
        {L"/Exporters/Options", L"OutputEntryID", L"OFF",
         L"Output entry ID (this allows e.g. potential CSV export and re-import back onto the same original "
         L"entries, if used correctly and carefully) [Default: OFF]"},
        {L"/Exporters/RTF", L"RunningHeader", L"true", L"Generate running header on each page"},
        {L"/Exporters/RTF", L"Colors", L"false", L"Include colours in output"},
        {L"/Exporters/RTF", L"OpenFile", L"true", L"Open file(s) automatically when finished creating"},
        {L"/Exporters/RTF", L"SplitAlphabet", L"false", L"Split file into alphabet sections"},
    };
    for (const auto& row : aRows)
    {
        SCOPED_TRACE(wxString(row.sPath) + L" " + row.sKey);
        const int nIndex = options.FindPropertyIndex(row.sPath, row.sKey);
        ASSERT_GE(nIndex, 0);
        const tcVar var = options.GetPropertyVar(static_cast<unsigned>(nIndex));
        // GetDefault gives the declared word, not the stored or current value, so a changed
        // setting would not affect this check.
        EXPECT_EQ(var.GetDefault(), row.sDefault);
        EXPECT_EQ(var.GetDescription(), row.sDescription);
    }
}

TEST_F(UserPreferences, XMLImporterPreferencesCarryTheirHelpTexts)
{
    OpenSettings();
    tcOptions options;
    Run(options);
    // Whole texts where they are given word for word; the three
    // preprocessing switches share their opening word.
    const struct
    {
        const wchar_t* sKey;
        const wchar_t* sText;
        bool bWhole;
    } aRows[] = {
        {L"AutoSort",
         L"[Default: ON] If OFF, disables auto-sort for new sections created during import so that entries for "
         L"those sections will remain in the same order as the original XML",
         true},
        {L"StyleBetween", L"Default 'between' value for styles", true},
        {L"RemoveLeadingWhitespace", L"Preprocess:", false},
        {L"CombineEntryLines", L"Preprocess:", false},
        {L"StripEntryTags", L"Preprocess:", false},
    };
    for (const auto& row : aRows)
    {
        SCOPED_TRACE(row.sKey);
        const int nIndex = options.FindPropertyIndex(L"/Importers/XML", row.sKey);
        ASSERT_GE(nIndex, 0);
        const std::wstring sDescription = options.GetPropertyVar(static_cast<unsigned>(nIndex)).GetDescription();
        // rfind with position 0 can match only at the very start, which makes it a "starts with"
        // test. The trace line shows the whole description when it fails.
        if (row.bWhole)
            EXPECT_EQ(sDescription, row.sText);
        else
            EXPECT_EQ(sDescription.rfind(row.sText, 0), 0u) << wxString(sDescription);
    }
}

TEST_F(UserPreferences, MultiLineDefaultsReadBackFromTheFile)
{
    OpenSettings();
    {
        // The inner block ends the first options before the second ones exist, so the texts read
        // later cannot come from its memory.
        tcOptions options;
        Run(options);
        FileBytes();
    }
    // A second set over the same file takes the stored texts.
    tDeleteSettingsFile();
    OpenSettings();
    tcOptions options;
    Run(options);
    const std::wstring sServers = options.GetString(L"/AI", L"Servers", L"").ToStdWstring();
    const std::wstring sPrompts = options.GetString(L"/OpenAI", L"CustomPrompts", L"").ToStdWstring();
    // Both texts contain line feeds, which one line of a settings file cannot hold as they are.
    // Full equality shows that they survive being stored and read.
    EXPECT_EQ(sServers, g_sDefaultAIServers);
    EXPECT_EQ(sPrompts, g_sDefaultCustomPrompts);

    // Servers: an empty first line, and only the two on this computer.
    const std::vector<std::wstring> asServerLines = tLines(sServers);
    EXPECT_TRUE(asServerLines.front().empty());
    // The parser takes narrow UTF-8 lines, while the options give wide text, so each line is
    // converted first.
    std::vector<std::string> asServers8;
    for (const std::wstring& s : asServerLines)
        asServers8.push_back(wxString(s).utf8_string());
    const tsAIServers servers = tParseAIServers(asServers8);
    // OpenAI comes first although the default list has no active line for it; the two listed
    // servers follow in their order.
    EXPECT_EQ(servers.asNames, (std::vector<std::wstring>{L"OpenAI", L"127.0.0.1:1234", L"127.0.0.1:11434"}));
    // at() throws for an unknown name, so a missing server fails the test instead of adding an
    // empty one.
    EXPECT_EQ(servers.mapServers.at("127.0.0.1:1234").sAPI, "LMStudio");
    EXPECT_EQ(servers.mapServers.at("127.0.0.1:11434").sAPI, "ollama");

    // Prompts: empty line, header with its final tab, then 18 rows.
    const std::vector<std::wstring> asRows = tLines(sPrompts);
    // One empty line, the header and 18 rows make 20. A line feed at the end would add an empty
    // piece, hence "at least" here and the skipping of empty lines below.
    ASSERT_GE(asRows.size(), 20u);
    EXPECT_TRUE(asRows[0].empty());
    EXPECT_EQ(asRows[1], L"#Name\tPrompt\tReturn format\t");
    std::vector<std::vector<std::wstring>> aRows;
    for (size_t i = 2; i < asRows.size(); ++i)
        if (!asRows[i].empty())
            aRows.push_back(tFields(asRows[i]));
    ASSERT_EQ(aRows.size(), 18u);
    EXPECT_EQ(aRows[0][2], L"Structured XML");
    // A row without a second tab has two fields, name and prompt, and no return format. In this
    // one the two are the same text.
    EXPECT_EQ(aRows[1].size(), 2u);
    EXPECT_EQ(aRows[1][0], aRows[1][1]);
    // Trailing tabs give empty fields.
    EXPECT_EQ(aRows[2].size(), 3u);
    EXPECT_TRUE(aRows[2][2].empty());
    // The placeholder is stored as it stands; reading the setting does not put a term in its
    // place.
    EXPECT_EQ(aRows[3][1], L"List all the different senses (meanings) of the word '$term$'");
    EXPECT_EQ(aRows[10][0], L"noTell Joke About");
    EXPECT_EQ(aRows[11].size(), 2u);
}

TEST_F(UserPreferences, StoredValuesWinAndTheMirrorsReadThem)
{
    // The doubled backslashes put a backslash and a letter into the file, the escaped form of a
    // line feed or tab, so that a whole list fits on one line.
    OpenSettings("[UserInterface]\nAdvancedSearch=0\nShowWordCount=0\nAutoCheckout=1\n"
                 "[Snapshots]\nDiffStripPunctation=1\n[Output]\nShowSenseNumbersIfAllSensesReferenced=0\n"
                 "[App]\nUseBetaSearchIndex=1\nUseNewerEditController=0\n"
                 "[AI]\nServers=10.1.1.1:1234\\nAPI=LMStudio\\n10.1.1.2:11434\\nh:8000\\nAPI=LiteLLM\n"
                 "[OpenAI]\nCustomPrompts=Alone\\nTwo\\tfields\\t\\t\n");
    // Each flag is first set to the opposite of what the file stores. A flag that the controller
    // does not refresh therefore keeps the wrong value and fails below.
    g_bSnapshotDiffStripPunctuation = false;
    g_bShowSenseNumbersIfAllSensesReferenced = true;
    g_bUseSearchIndex = false;
    g_bUseNewEditController = true;
    g_Options.m_bShowWordCount = true;
    g_Options.m_bAutoCheckout = false;
    tcOptions options;
    Run(options);
    // The fallback 7 differs from the stored 0 and from the default 1, so the result shows which
    // source was used.
    EXPECT_EQ(options.GetInt(L"/UserInterface", L"AdvancedSearch", 7), 0u);
    EXPECT_TRUE(g_bSnapshotDiffStripPunctuation);
    EXPECT_FALSE(g_bShowSenseNumbersIfAllSensesReferenced);
    EXPECT_TRUE(g_bUseSearchIndex);
    EXPECT_FALSE(g_bUseNewEditController);
    EXPECT_FALSE(g_Options.m_bShowWordCount);
    EXPECT_TRUE(g_Options.m_bAutoCheckout);

    // Three servers of the user's own list.
    std::vector<std::string> asLines;
    for (const std::wstring& s : tLines(options.GetString(L"/AI", L"Servers", L"").ToStdWstring()))
        asLines.push_back(wxString(s).utf8_string());
    const tsAIServers servers = tParseAIServers(asLines);
    // The list names three servers and the OpenAI entry makes four. The middle server has no API
    // line of its own and still counts.
    EXPECT_EQ(servers.asNames.size(), 4u);
    // An API line belongs to the server directly above it, here the last one.
    EXPECT_EQ(servers.mapServers.at("h:8000").sAPI, "LiteLLM");

    // A one-field row is no prompt; the other keeps its empty fields.
    tsCommandDesc root;
    // "Alone" has no tab and so no prompt to send; "Two\tfields\t\t" has a name and a prompt. One
    // command is therefore expected from two lines.
    tAddAIQueryGroups(root, L"cat", {}, tLines(options.GetString(L"/OpenAI", L"CustomPrompts", L"").ToStdWstring()));
    // The group is found by part of its title, so other groups may come before it and the title
    // may carry more text.
    const auto itCustom = std::find_if(root.m_aChildren.begin(), root.m_aChildren.end(), [](const tsCommandDesc& d) {
        return d.m_sTitle.find(L"Custom User Prompts") != std::wstring::npos;
    });
    // Stops here if the group is missing, since the iterator would otherwise be dereferenced at
    // the end of the list.
    ASSERT_NE(itCustom, root.m_aChildren.end());
    ASSERT_EQ(itCustom->m_aChildren.size(), 1u);
    EXPECT_EQ(tFields(tLines(options.GetString(L"/OpenAI", L"CustomPrompts", L"").ToStdWstring())[1]).size(), 4u);

    // Put back what the rest of the process expects.
    g_bSnapshotDiffStripPunctuation = false;
    g_bShowSenseNumbersIfAllSensesReferenced = true;
    g_bUseSearchIndex = false;
    g_bUseNewEditController = true;
    g_Options.m_bShowWordCount = true;
    g_Options.m_bAutoCheckout = false;
}

TEST_F(UserPreferences, StepsRunInOrderAndTheCopyComesLast)
{
    OpenSettings();
    tcRecordingOptions options;
    Run(options);
    // Looks positions up by call text, so the checks below compare when things happened and do not
    // depend on exact indexes.
    const auto at = [&](const wchar_t* s) { return options.IndexOf(s); };
    const size_t nEnd = options.m_asCalls.size();
    // Step 2, the AI group, before the first own key.
    EXPECT_LT(at(L"add /OpenAI APIKey"), at(L"add /AI Servers"));
    // Mirrors right after their declarations.
    EXPECT_EQ(at(L"bool /Snapshots DiffStripPunctation"), at(L"add /Snapshots DiffStripPunctation") + 1);
    // A distance of exactly one means that no other declaration or Boolean read came between the
    // two, so the mirrored flag is set from the value just declared.
    EXPECT_EQ(at(L"bool /App UseBetaSearchIndex"), at(L"add /App UseBetaSearchIndex") + 1);
    EXPECT_EQ(at(L"bool /App UseNewerEditController"), at(L"add /App UseNewerEditController") + 1);
    EXPECT_EQ(at(L"bool /Output ShowSenseNumbersIfAllSensesReferenced"),
              at(L"add /Output ShowSenseNumbersIfAllSensesReferenced") + 1);
    // Step 5 between the corpus keys and the tree view.
    const size_t nOnline = at(L"add /Exporters/OnlinePublishing TablePrefix");
    EXPECT_LT(at(L"add /CorpusConfigure LastFolderAddMulti"), nOnline);
    EXPECT_LT(nOnline, at(L"add /TreeView LetterShortcuts"));
    // Step 7 between the RTF exporter and the XML importer.
    const size_t nCompare = at(L"add /Compare AttrTypesStrict");
    EXPECT_LT(at(L"add /Exporters/RTF GroupConsecutiveParagraphBorders"), nCompare);
    EXPECT_LT(nCompare, at(L"add /Importers/XML AutoSort"));
    // Step 9, then the copy of the two global flags last.
    EXPECT_LT(at(L"add /App UseNewerEditController"), at(L"add /UserInterface/Section EntryListWidthCol0"));
    ASSERT_GE(nEnd, 2u);
    // Fixes the last three calls exactly. Anything declared after the copy would move these
    // positions and fail, which keeps the two reads behind every declaration.
    EXPECT_EQ(options.m_asCalls[nEnd - 3], L"add /UserInterface Snapshots");
    EXPECT_EQ(options.m_asCalls[nEnd - 2], L"bool /UserInterface ShowWordCount");
    EXPECT_EQ(options.m_asCalls[nEnd - 1], L"bool /UserInterface AutoCheckout");
    // Each own key is declared once.
    EXPECT_EQ(std::count(options.m_asCalls.begin(), options.m_asCalls.end(), L"add /AI Servers"), 1);
}

TEST_F(UserPreferences, DeclaresEveryRowOfTheStartupBatchThatItsGroupsOwn)
{
    OpenSettings();
    tcRecordingOptions options;
    Run(options);
    // The preferences and start-up read one list: each row of the batch is
    // declared here, the controller's own 115 once each, and a row that only
    // start-up declares is left to it.
    size_t nOwn = 0;
    for (const tsStartupSetting& row : g_apSettingsStartupBatch)
    {
        // Must have the same form as the text AddProperty records, or no row would be found.
        const std::wstring sCall = std::wstring(L"add ") + row.m_pKey->m_sPath + L" " + row.m_pKey->m_sKey;
        const auto nCalls = std::count(options.m_asCalls.begin(), options.m_asCalls.end(), sCall);
        SCOPED_TRACE(sCall);
        // The group decides how often a row may be declared. A group not named here falls to the
        // default branch, so it must be declared once and is added to the controller's own count.
        switch (row.m_eGroup)
        {
        case tGROUP_STARTUP_ONLY:
            EXPECT_EQ(nCalls, 0);
            break;
        case tGROUP_AI:
        case tGROUP_ONLINE:
        case tGROUP_COMPARE:
            // At least once, since only the presence of a shared group's rows is required here.
            EXPECT_GE(nCalls, 1);
            break;
        default:
            EXPECT_EQ(nCalls, 1);
            ++nOwn;
        }
    }
    // Rows that move to or from another group change this number even if each is still declared
    // correctly.
    EXPECT_EQ(nOwn, 115u);
}
