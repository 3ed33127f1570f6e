#include "options/vkSettingsKeys.h"

#include "foundation/vkPaths.h"
#include "options/vkAppProperties.h"
#include "services/vkAISettings.h"

bool tDeclareSetting(tcProperties& set, const tsSettingKey& key, const wchar_t* sDefault)
{
    return set.AddProperty(key.m_eType, key.m_sPath, key.m_sKey, wxString(sDefault ? sDefault : key.m_sDefault),
                           wxString(key.m_sHelp), key.m_eMetatype);
}

void tDeclareStartupSettings(tcProperties& set)
{
    std::wstring sOutputFolder = GetDefaultAppDocumentsFolder();
    tStrPathAppendW(sOutputFolder, L"_wqOnlinePublishExport_");
    for (const tsSettingKey* pKey : g_apSettingsStartupBatch)
    {
        // The AI preferences are declared, and the key loaded, in one place.
        if (pKey == &SK_OpenAI_APIKey)
            tDefineOpenAIPreferences(&set);
        tDeclareSetting(set, *pKey, pKey == &SK_Exporters_OnlinePublishing_OutputFolder ? sOutputFolder.c_str() : nullptr);
    }
}
