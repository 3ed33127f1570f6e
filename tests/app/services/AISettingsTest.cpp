// The AI preferences and key: where the key is kept, which key the AI
// client gets, and the two line lists of the text-command menu.
#include "../../support/vkSettingsFixture.h"
#include "vkCaptureStdout.h"

#include "foundation/vkCredentialStore.h"
#include "settings/vkOptions.h"
#include "commands/vkStartupSettings.h"
#include "services/vkAIKeys.h"
#include "net/vkOpenAI.h"
#include "services/vkAISettings.h"

#include <string>
#include <vector>

namespace
{
// The client's key is a global, so it is cleared on both sides of each test and a key from one
// test can't satisfy the next.
class AISettings : public tcSettingsFileTest
{
protected:
    void SetUp() override
    {
        tcSettingsFileTest::SetUp();
        g_sAPIKey_OpenAI.clear();
    }
    void TearDown() override
    {
        g_sAPIKey_OpenAI.clear();
        tcSettingsFileTest::TearDown();
    }
    // As a member it acts before SetUp and until after TearDown, so a real key in the environment
    // of the machine does not reach a test. Tests that need the variable set it with a guard of
    // their own.
    qtest::tcEnvGuard m_NoEnvKey{"OPENAI_API_KEY", nullptr};
};
}  // namespace

TEST_F(AISettings, ClearKeyOfAnOldFileMovesIntoTheStoreAndReachesTheClient)
{
    OpenSettings("[OpenAI]\nAPIKey=sk-legacy-4711\nBatchMultiLineQueries=0\n");
    tcOptions options;
    // The output is captured because the move must not print the key, which is checked further
    // down.
    const std::string sLog = qtest::tCaptureStdout([&] { tDefineOpenAIPreferences(&options); });
    EXPECT_EQ(g_sAPIKey_OpenAI, "sk-legacy-4711");
    std::wstring s;
    ASSERT_TRUE(tCredentialStoreGet(L"/OpenAI", L"APIKey", s));
    EXPECT_EQ(s, L"sk-legacy-4711");
    const std::string sFile = FileBytes();
    // Both the value and the name of the entry have to be gone from the file, not just the value.
    EXPECT_EQ(sFile.find("sk-legacy-4711"), std::string::npos) << sFile;
    EXPECT_EQ(sFile.find("APIKey"), std::string::npos) << sFile;
    EXPECT_EQ(sLog.find("sk-legacy-4711"), std::string::npos) << sLog;

    // The six preferences in their order, the key masked, stored values kept.
    const std::vector<std::wstring> asNames = {L"APIKey",         L"BatchMultiLineQueries",
                                               L"SleepMillisecondsBetweenBatchQueries", L"NoMessageBoxes",
                                               L"CopyToClipboard", L"ShowProgressDialog"};
    ASSERT_EQ(options.GetNumProperties(), asNames.size());
    std::vector<std::wstring> asDeclared;
    for (unsigned i = 0; i < options.GetNumProperties(); ++i)
        asDeclared.push_back(options.GetPropertyVar(i).GetName());
    // Both lists of names are sorted before they are compared, so this checks which preferences
    // are declared and not their sequence.
    std::sort(asDeclared.begin(), asDeclared.end());
    std::vector<std::wstring> asSorted = asNames;
    std::sort(asSorted.begin(), asSorted.end());
    EXPECT_EQ(asDeclared, asSorted);
    const int nKey = options.FindPropertyIndex(L"/OpenAI", L"APIKey");
    ASSERT_GE(nKey, 0);
    EXPECT_EQ(options.GetPropertyVar(nKey).GetMetatype(), tMETATYPE_PASSWORD);
    EXPECT_EQ(options.GetPropertyVar(nKey).GetDescription().rfind(L"Your secret API key", 0), 0u);
    // Each fallback passed here differs from the expected value, so a preference that was not
    // declared would fail the check. The false comes from the 0 in the file; the true and the 5000
    // are not in the file and are defaults.
    EXPECT_FALSE(options.GetBool(L"/OpenAI", L"BatchMultiLineQueries", true));
    EXPECT_TRUE(options.GetBool(L"/OpenAI", L"ShowProgressDialog", false));
    EXPECT_EQ(options.GetInt(L"/OpenAI", L"SleepMillisecondsBetweenBatchQueries", 0), 5000u);
}

TEST_F(AISettings, TheStartupBatchLoadsTheKeyAndKeepsItOutOfTheFile)
{
    ASSERT_TRUE(tCredentialStoreSet(L"/OpenAI", L"APIKey", L"sk-from-store"));
    OpenSettings();
    tcOptions options;
    tDeclareStartupSettings(options);
    EXPECT_EQ(g_sAPIKey_OpenAI, "sk-from-store");
    // Ties the constant to the real number of declared settings, so both have to change together
    // when a startup setting is added.
    EXPECT_EQ(options.GetNumProperties(), g_nSettingsStartupBatch);
    EXPECT_EQ(FileBytes().find("sk-from-store"), std::string::npos);
}

TEST_F(AISettings, WhichKeyTheClientGetsAsATable)
{
    struct tsRow
    {
        const char* sCase;
        const wchar_t* sStored;  // null: nothing stored
        const char* sEnv;        // null: unset
        const char* sExpected;
    };
    const tsRow aRows[] = {
        {"stored key wins over the environment", L"sk-stored", "sk-env", "sk-stored"},
        {"no stored key: the environment", nullptr, "sk-env", "sk-env"},
        {"neither: no key", nullptr, nullptr, ""},
        {"a key of blanks is used as it is", L"   ", "sk-env", "   "},
    };
    for (const tsRow& row : aRows)
    {
        SCOPED_TRACE(row.sCase);
        // Each row starts with an empty slot in the store, an empty settings file and no key in
        // memory, so that no row inherits the key of the one before.
        tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
        tCredentialStoreRemove(L"/OpenAI", L"APIKey");
        if (row.sStored)
        {
            ASSERT_TRUE(tCredentialStoreSet(L"/OpenAI", L"APIKey", row.sStored));
        }
        OpenSettings();
        g_sAPIKey_OpenAI.clear();
        // Replaces the fixture's setting of the variable for this row only, and ends with the loop
        // body.
        qtest::tcEnvGuard env("OPENAI_API_KEY", row.sEnv);
        tcOptions options;
        tDefineOpenAIPreferences(&options);
        EXPECT_EQ(g_sAPIKey_OpenAI, row.sExpected);
        tDeleteSettingsFile();
    }
    // Both calls get no options at all; the check is simply that they return.
    tDefineOpenAIPreferences(nullptr);
    tLoadOpenAIAPIKey(nullptr);
}

TEST_F(AISettings, AClearedKeyStaysInUseUntilTheNextStart)
{
    OpenSettings();
    qtest::tcEnvGuard env("OPENAI_API_KEY", "sk-env");
    tcOptions options;
    tDefineOpenAIPreferences(&options);
    // A typed key takes precedence over the "sk-env" of the environment as soon as it is loaded.
    options.SetStringW(L"/OpenAI", L"APIKey", L"sk-typed");
    tLoadOpenAIAPIKey(&options);
    EXPECT_EQ(g_sAPIKey_OpenAI, "sk-typed");

    // The options dialog clears it: the store forgets it, memory keeps it.
    options.SetStringW(L"/OpenAI", L"APIKey", L"");
    tLoadOpenAIAPIKey(&options);
    EXPECT_EQ(g_sAPIKey_OpenAI, "sk-typed");
    std::wstring s;
    EXPECT_FALSE(tCredentialStoreGet(L"/OpenAI", L"APIKey", s));

    // The next start has no stored key and takes the environment's.
    g_sAPIKey_OpenAI.clear();
    // New options and an emptied global stand for a new process; the store and the settings file
    // carry over.
    tcOptions restarted;
    tDefineOpenAIPreferences(&restarted);
    EXPECT_EQ(g_sAPIKey_OpenAI, "sk-env");
    EXPECT_EQ(FileBytes().find("sk-typed"), std::string::npos);
}

TEST_F(AISettings, LineListsSplitAtEveryLineBreakAndKeepEmptyPieces)
{
    OpenSettings();
    // The two getters below take no options argument, so the values must go into the options of
    // the process and not into a local object.
    tcOptions* pOptions = tGetOptions();
    tDeclareSetting(*pOptions, SK_OpenAI_CustomPrompts);
    tDeclareSetting(*pOptions, SK_AI_Servers);

    pOptions->SetStringW(L"/OpenAI", L"CustomPrompts", L"Joke\tTell a joke about $term$\r\nDefine\tDefine $term$\tXML");
    // The old element shows that the getter replaces the content of the vector instead of adding
    // to it.
    std::vector<std::wstring> asPrompts{L"stale"};
    tGetOpenAI_CustomPrompts(asPrompts);
    // CR and LF each count as a line break, so "\r\n" leaves an empty piece between the two
    // prompts and two lines give three pieces.
    EXPECT_EQ(asPrompts, (std::vector<std::wstring>{L"Joke\tTell a joke about $term$", L"",
                                                     L"Define\tDefine $term$\tXML"}));

    pOptions->SetStringW(L"/AI", L"Servers", L"# local\n127.0.0.1:1234\nAPI=LMStudio\nserv\u00e9ur:8000\n");
    std::vector<std::string> asServers{"stale"};
    tGetAI_Servers(asServers);
    // The break at the end yields a last empty piece, so four lines give five. The wide text comes
    // back as UTF-8, where the accented e is the two bytes C3 A9.
    EXPECT_EQ(asServers, (std::vector<std::string>{"# local", "127.0.0.1:1234", "API=LMStudio",
                                                    "serv\xc3\xa9ur:8000", ""}));

    pOptions->SetStringW(L"/AI", L"Servers", L"");
    // An empty text gives an empty list and not a list with one empty piece.
    tGetAI_Servers(asServers);
    EXPECT_TRUE(asServers.empty());
    // Put back what the rest of the process expects.
    pOptions->SetStringW(L"/OpenAI", L"CustomPrompts", g_sDefaultCustomPrompts);
    pOptions->SetStringW(L"/AI", L"Servers", g_sDefaultAIServers);
}
