#include "options/vkSettingsKeys.h"

#include "exporters/OnlinePublishingOptions.h"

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
    for (const tsSettingKey* pKey : g_apSettingsStartupBatch)
    {
        // The AI preferences are declared, and the key loaded, in one place.
        if (pKey == &SK_OpenAI_APIKey)
            tDefineOpenAIPreferences(&set);
        // The online publishing preferences come from the exporter's own
        // routine, which knows their run-time defaults.
        if (std::wstring(pKey->m_sPath).rfind(L"/Exporters/OnlinePublishing", 0) == 0)
        {
            if (pKey == &SK_Exporters_OnlinePublishing_StyleSet)
                InitLocalSettings(set);
            continue;
        }
        tDeclareSetting(set, *pKey);
    }
}
