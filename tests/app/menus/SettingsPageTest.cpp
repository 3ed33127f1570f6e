// The start page's Settings page: the AI configuration status, read from
// the option set, the credential store and the environment, with every
// secret shown only by its length.
#include "../../support/vkFrameFixture.h"
#include "vkScreenshot.h"
#include "vkTestSupport.h"

#include "foundation/vkCredentialStore.h"
#include "foundation/vkLinkToken.h"
#include "menus/StartPage.h"
#include "settings/vkOptions.h"
#include "settings/vkSecretSettings.h"
#include "services/vkAIKeys.h"

#include <memory>

namespace
{
// Every variable the page reads, unset for the test's scope.
const char* const g_asVariables[] = {
    "OPENAI_API_KEY", "OPENAI_BASE_URL", "OPENAI_ORG_ID", "OPENAI_PROJECT", "ANTHROPIC_API_KEY",
    "ANTHROPIC_BASE_URL", "GEMINI_API_KEY", "GOOGLE_API_KEY", "GOOGLE_CLOUD_PROJECT", "GOOGLE_CLOUD_LOCATION",
    "GOOGLE_GENAI_USE_VERTEXAI", "XAI_API_KEY", "XAI_BASE_URL", "AZURE_OPENAI_API_KEY", "AZURE_OPENAI_ENDPOINT",
    "AZURE_OPENAI_API_VERSION", "AZURE_OPENAI_DEPLOYMENT_NAME", "RUNAI_API_KEY", "RUNAI_BASE_URL", "RUNAI_MODEL",
    "RUNAI_PROJECT", "MISTRAL_API_KEY", "COHERE_API_KEY", "OPENROUTER_API_KEY", "OPENROUTER_BASE_URL",
    "OLLAMA_HOST", "OLLAMA_MODELS", "OLLAMA_ORIGINS", "OLLAMA_KEEP_ALIVE", "OLLAMA_NUM_PARALLEL", "VLLM_HOST_IP",
    "VLLM_PORT", "VLLM_API_KEY", "LITELLM_PROXY_API_KEY"};

// The row of the name, from its "<tr>" to its "</tr>".
std::string Row(const std::string& sPage, const std::string& sName)
{
    const size_t nName = sPage.find("<b>" + sName + "</b>");
    if (nName == std::string::npos)
        return std::string();
    const size_t nStart = sPage.rfind("<tr>", nName);
    return sPage.substr(nStart, sPage.find("</tr>", nName) + 5 - nStart);
}

std::string Cell(const std::string& s) { return "0.5em\">" + s + "</td>"; }

class SettingsPage : public tcFrameTest
{
protected:
    void SetUp() override
    {
        tcFrameTest::SetUp();
        if (IsSkipped())
            return;
        tCredentialStoreUse(teCredentialBackend::CREDENTIALS_MEMORY);
        for (const char* s : g_asVariables)
            m_aEnv.push_back(std::make_unique<qtest::tcEnvGuard>(s, nullptr));
        OpenFrame();
        m_pPage = dynamic_cast<CStartPage*>(m_pFrame->m_pStartPage);
        ASSERT_NE(m_pPage, nullptr);
        SetKey(L"");
        SetString(SK_AI_Servers, L"");
        SetString(SK_OpenAI_CustomPrompts, L"");
    }
    void TearDown() override
    {
        if (!IsSkipped())
            SetKey(L"");
        m_aEnv.clear();
        tcFrameTest::TearDown();
    }
    static void SetKey(const std::wstring& sKey)
    {
        if (tGetOptions()->PropertyExists(SK_OpenAI_APIKey.m_sPath, SK_OpenAI_APIKey.m_sKey))
            tGetOptions()->SetStringW(SK_OpenAI_APIKey.m_sPath, SK_OpenAI_APIKey.m_sKey, sKey);
        tWriteSecretSetting(SK_OpenAI_APIKey.m_sPath, SK_OpenAI_APIKey.m_sKey, sKey);
    }
    static void SetString(const tsSettingKey& key, const std::wstring& sValue)
    {
        tGetOptions()->SetProperty(tTYPE_STRING, key.m_sPath, key.m_sKey, sValue);
    }
    std::string Page()
    {
        m_pPage->m_nPage = STARTPAGE_SETTINGS;
        return m_pPage->BuildHTML();
    }
    void Env(const char* sName, const std::string& sValue)
    {
        m_aEnv.push_back(std::make_unique<qtest::tcEnvGuard>(sName, sValue.c_str()));
    }

    CStartPage* m_pPage = nullptr;
    std::vector<std::unique_ptr<qtest::tcEnvGuard>> m_aEnv;
};
}  // namespace

TEST(SettingsPageText, LengthsAndURLSecretsAreMasked)
{
    EXPECT_EQ(tMaskedLengthText(L""), L"Not set");
    EXPECT_EQ(tMaskedLengthText(L"abc"), L"Set (3 chars)");
    struct
    {
        const wchar_t* sValue;
        const wchar_t* sShown;
    } aCases[] = {
        {L"https://host.example/v1", L"https://host.example/v1"},
        {L"https://user:sk-secret@host/v1?api-key=abc", L"https://Set (14 chars)@host/v1?Set (11 chars)"},
        {L"http://key@10.0.0.1:8000", L"http://Set (3 chars)@10.0.0.1:8000"},
        {L"https://host/path@x", L"https://host/path@x"},
        {L"https://host?k=1@2", L"https://host?Set (5 chars)"},
        {L"127.0.0.1:11434", L"127.0.0.1:11434"},
        {L"plain?text", L"plain?text"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(tMaskURLSecrets(c.sValue), c.sShown) << wxString(c.sValue);
    EXPECT_EQ(tCountAIServerEntries(L"# c\n  h:1234 \nAPI=LMStudio\n\n h2:11434\n  #x\n  API=ollama\nh:1234"), 3);
    EXPECT_EQ(tCountAIServerEntries(L""), 0);
}

TEST_F(SettingsPage, AStoredKeyIsReportedByItsLengthOnlyAndNeverLogged)
{
    const std::wstring sKey = L"sk-" + std::wstring(48, L'Q');
    ASSERT_EQ(sKey.size(), 51u);
    SetKey(sKey);
    const std::string s = Page();
    const std::string sRow = Row(s, "/OpenAI/APIKey");
    EXPECT_NE(sRow.find("color:#207520\"><b>Set</b>"), std::string::npos) << sRow;
    EXPECT_NE(sRow.find(Cell("Set (51 chars)")), std::string::npos) << sRow;
    EXPECT_NE(sRow.find("color:#666666\">Vantor setting</td>"), std::string::npos) << sRow;
    EXPECT_EQ(s.find("QQQQQQ"), std::string::npos);
    // The page of the user's own view, shown through its link, logs no key.
    ASSERT_TRUE(m_pPage->DispatchLink(L"vantor://SP_SETTINGS/"));
    qtest::PumpEvents(1500);
    if (const char* sDir = std::getenv("QUARN_SCREENSHOT_DIR"))
        qtest::SaveScreenshot((std::string(sDir) + "/settings-page.png").c_str());
    const std::string sLog = qtest::ReadFile(m_sLog);
    EXPECT_NE(sLog.find("<StartPage:SETTINGS>"), std::string::npos);
    EXPECT_EQ(sLog.find("QQQQQQ"), std::string::npos);
}

TEST_F(SettingsPage, AKeyInTheEnvironmentOnlyShowsThereAndAbsentSettingsShowDefaults)
{
    Env("OPENAI_API_KEY", std::string(20, 'k'));
    const std::string s = Page();
    EXPECT_NE(Row(s, "/OpenAI/APIKey").find("#808080\"><b>Not set</b>"), std::string::npos);
    EXPECT_NE(Row(s, "/OpenAI/APIKey").find(Cell("Not set")), std::string::npos);
    const std::string sEnv = Row(s, "OPENAI_API_KEY");
    EXPECT_NE(sEnv.find("<b>Set</b>"), std::string::npos) << sEnv;
    EXPECT_NE(sEnv.find(Cell("Set (20 chars)")), std::string::npos) << sEnv;
    EXPECT_NE(sEnv.find(">Environment</td>"), std::string::npos);
    EXPECT_EQ(s.find("kkkkk"), std::string::npos);
    EXPECT_NE(Row(s, "ANTHROPIC_API_KEY").find(Cell("Not set")), std::string::npos);
    EXPECT_NE(Row(s, "OLLAMA_HOST").find(Cell("")), std::string::npos);
    EXPECT_NE(Row(s, "/AI/Servers").find("<b>Not set</b>"), std::string::npos);
    EXPECT_NE(Row(s, "/AI/Servers").find(Cell("")), std::string::npos);
    // Every group in order, every variable once.
    size_t nAt = 0;
    for (const char* sTitle : {"OpenAI and OpenAI-compatible", "Anthropic / Claude", "Google / Gemini", "xAI / Grok",
                               "Azure OpenAI", "RunAI and similar project-scoped configs", "Other hosted providers",
                               "Self-hosted and local runtimes"})
    {
        nAt = s.find(std::string(">") + sTitle + "</h3>", nAt);
        ASSERT_NE(nAt, std::string::npos) << sTitle;
    }
    for (const char* sName : g_asVariables)
        EXPECT_FALSE(Row(s, sName).empty()) << sName;
    EXPECT_NE(s.find("<a class=\"mru\" href=\"vantor://SP_SETTINGS/\">Refresh</a>"), std::string::npos);
    EXPECT_NE(s.find("href=\"vantor://UI_CMD_wqcmdsep_5022/?wqt="), std::string::npos);
}

TEST_F(SettingsPage, PlainValuesShowUpToNinetyCharactersAndURLsLoseTheirSecrets)
{
    Env("OPENAI_PROJECT", std::string(90, 'p'));
    Env("OPENAI_ORG_ID", std::string(91, 'o'));
    Env("OPENAI_BASE_URL", "https://user:sk-hidden@proxy.example/v1?api-key=sk-also");
    Env("AZURE_OPENAI_ENDPOINT", "https://res.example/?api-key=abc&x=1");
    Env("OLLAMA_ORIGINS", "<script>");
    const std::string s = Page();
    EXPECT_NE(Row(s, "OPENAI_PROJECT").find(Cell(std::string(90, 'p'))), std::string::npos);
    EXPECT_NE(Row(s, "OPENAI_ORG_ID").find(Cell(std::string(90, 'o') + "...")), std::string::npos);
    EXPECT_NE(Row(s, "OPENAI_BASE_URL").find(Cell("https://Set (14 chars)@proxy.example/v1?Set (15 chars)")),
              std::string::npos)
        << Row(s, "OPENAI_BASE_URL");
    EXPECT_NE(Row(s, "AZURE_OPENAI_ENDPOINT").find(Cell("https://res.example/?Set (15 chars)")), std::string::npos);
    EXPECT_EQ(s.find("sk-hidden"), std::string::npos);
    EXPECT_EQ(s.find("sk-also"), std::string::npos);
    EXPECT_NE(Row(s, "OLLAMA_ORIGINS").find(Cell("&lt;script&gt;")), std::string::npos);
}

TEST_F(SettingsPage, StoredSwitchesNumbersPromptsAndServersAreReported)
{
    SetString(SK_AI_Servers, L"#examples\n192.168.1.50:1234\nAPI=LMStudio\n\n  10.0.0.2:11434  \nh:4000\nAPI=LiteLLM");
    SetString(SK_OpenAI_CustomPrompts, L"A\tB");
    tGetOptions()->SetProperty(tTYPE_BOOL, SK_OpenAI_AutoSaveChanges.m_sPath, SK_OpenAI_AutoSaveChanges.m_sKey,
                               L"ON");
    tGetOptions()->SetBool(SK_OpenAI_AutoSaveChanges.m_sPath, SK_OpenAI_AutoSaveChanges.m_sKey, true);
    tGetOptions()->SetProperty(tTYPE_INTEGER, SK_OpenAI_SleepMillisecondsBetweenBatchQueries.m_sPath,
                               SK_OpenAI_SleepMillisecondsBetweenBatchQueries.m_sKey, L"250");
    tGetOptions()->SetInt(SK_OpenAI_SleepMillisecondsBetweenBatchQueries.m_sPath,
                          SK_OpenAI_SleepMillisecondsBetweenBatchQueries.m_sKey, 250);
    const std::string s = Page();
    EXPECT_NE(Row(s, "/AI/Servers").find(Cell("Configured (3 server entries)")), std::string::npos)
        << Row(s, "/AI/Servers");
    EXPECT_NE(Row(s, "/OpenAI/CustomPrompts").find(Cell("Configured (3 chars)")), std::string::npos);
    EXPECT_NE(Row(s, "/OpenAI/AutoSaveChanges").find(Cell("ON")), std::string::npos);
    EXPECT_NE(Row(s, "/OpenAI/AutoSaveChanges").find("<b>Set</b>"), std::string::npos);
    EXPECT_NE(Row(s, "/OpenAI/SleepMillisecondsBetweenBatchQueries").find(Cell("250")), std::string::npos);
    // In the specified order.
    size_t nAt = 0;
    for (const char* sName :
         {"/OpenAI/APIKey", "/OpenAI/AutoCreateEntries", "/OpenAI/AutoSaveChanges", "/OpenAI/MarkNewEntriesIncomplete",
          "/OpenAI/BatchMultiLineQueries", "/OpenAI/ShowProgressDialog", "/OpenAI/CopyToClipboard",
          "/OpenAI/SleepMillisecondsBetweenBatchQueries", "/OpenAI/CustomPrompts", "/AI/Servers"})
    {
        nAt = s.find(std::string("<b>") + sName + "</b>", nAt);
        ASSERT_NE(nAt, std::string::npos) << sName;
    }
}
