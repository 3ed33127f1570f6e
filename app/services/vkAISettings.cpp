/*
 * Declares the OpenAI preferences, hands the API key to the AI client and reads the two line lists
 * out of the option set. The key comes from the given property set or, if that has no such
 * property, from the secret store, with an environment variable as the last resort. It ends up in
 * the global g_sAPIKey_OpenAI as UTF-8. Both lists go through one reader, which yields no lines
 * when there is no option set.
 */
#include "services/vkAISettings.h"

#include "foundation/vkDebug.h"
#include "foundation/vkProperties.h"
#include "foundation/vkStrSplit.h"
#include "foundation/vkUtils.h"
#include "settings/vkOptions.h"
#include "settings/vkSecretSettings.h"
#include "services/vkAIKeys.h"
#include "net/vkOpenAI.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// In the order the options dialog lists them.
const tsSettingKey* const g_apOpenAIPreferences[] = {
    &SK_OpenAI_APIKey,         &SK_OpenAI_BatchMultiLineQueries, &SK_OpenAI_SleepMillisecondsBetweenBatchQueries,
    &SK_OpenAI_NoMessageBoxes, &SK_OpenAI_CopyToClipboard,       &SK_OpenAI_ShowProgressDialog};

std::vector<std::wstring> tReadAILines(const tsSettingKey& key)
{
    std::vector<std::wstring> asLines;
    tcOptions* pOptions = tGetOptions();
    if (!pOptions)
        return asLines;
    std::wstring sText = pOptions->GetString(key.m_sPath, key.m_sKey, wxString()).ToStdWstring();
    // Returns before the split, so the result for an empty setting does not depend on what the
    // splitter makes of empty text.
    if (sText.empty())
        return asLines;
    std::replace(sText.begin(), sText.end(), L'\r', L'\n');
    tcStrTok::StrTokFast(sText.c_str(), asLines, L'\n');
    return asLines;
}
}  // namespace

void tDefineOpenAIPreferences(tcProperties* pOptions)
{
    if (!pOptions)
        return;
    tcDebugInfo debug("tDefineOpenAIPreferences");
    for (const tsSettingKey* pKey : g_apOpenAIPreferences)
        tDeclareSetting(*pOptions, *pKey);
    // Comes after the declarations because the loader first asks whether the set has the APIKey
    // property.
    tLoadOpenAIAPIKey(pOptions);
}

void tLoadOpenAIAPIKey(tcProperties* pOptions)
{
    if (!pOptions)
        return;
    std::wstring sKey;
    if (pOptions->PropertyExists(SK_OpenAI_APIKey.m_sPath, SK_OpenAI_APIKey.m_sKey))
        sKey = pOptions->GetString(SK_OpenAI_APIKey.m_sPath, SK_OpenAI_APIKey.m_sKey, wxString()).ToStdWstring();
    else
        tReadSecretSetting(SK_OpenAI_APIKey.m_sPath, SK_OpenAI_APIKey.m_sKey, sKey);
    // Taken as stored: a key of blanks is still a key.
    if (!sKey.empty())
        g_sAPIKey_OpenAI = tToUTF8(sKey);
    if (g_sAPIKey_OpenAI.empty())
    {
        // getenv gives null for an unset variable, and a std::string must not be assigned null.
        const char* sEnv = std::getenv("OPENAI_API_KEY");
        g_sAPIKey_OpenAI = sEnv ? sEnv : "";
    }
}

void tGetOpenAI_CustomPrompts(std::vector<std::wstring>& asOut) { asOut = tReadAILines(SK_OpenAI_CustomPrompts); }

void tGetAI_Servers(std::vector<std::string>& asOut)
{
    asOut.clear();
    for (const std::wstring& s : tReadAILines(SK_AI_Servers))
        asOut.push_back(tToUTF8(s));
}
