/*
 * Declares the start-up settings in a property set and copies a few of them into process-wide
 * flags. InitUserPreferenceProperties drives the sequence: it declares the groups one after
 * another, with the AI, publishing and compare preferences placed around them, and fills g_Options
 * last, once those declarations are in place. tDeclareStartupGroup does the work for one group and
 * refreshes the mirrored flags; tDeclareStartupSettings walks the batch without touching the
 * flags.
 */
#include "commands/vkController.h"

#include "preview/vkPreviewSwitches.h"
#include "commands/vkStartupSettings.h"
#include "compare/vkCompareEngine.h"
#include "exporters/OnlinePublishingOptions.h"
#include "filters/vkSearchIndex.h"
#include "foundation/vkLog.h"
#include "foundation/vkProperties.h"
#include "model/vkReference.h"
#include "settings/vkOptions.h"
#include "services/vkAISettings.h"

namespace
{
bool tMirror(const tcProperties& options, const tsSettingKey& key, bool bDefault)
{
    return options.GetBool(key.m_sPath, key.m_sKey, bDefault);
}

// The settings mirrored into process-wide flags, each read right after its
// declaration.
struct tsMirror
{
    const tsSettingKey* pKey;
    bool* pbFlag;
    bool bDefault;
};
const tsMirror g_aMirrors[] = {
    {&SK_Snapshots_DiffStripPunctation, &g_bSnapshotDiffStripPunctuation, false},
    {&SK_Output_ShowSenseNumbersIfAllSensesReferenced, &g_bShowSenseNumbersIfAllSensesReferenced, true},
    {&SK_App_UseBetaSearchIndex, &g_bUseSearchIndex, false},
    {&SK_App_UseNewerEditController, &g_bUseNewEditController, true},
};
}  // namespace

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
            // The whole path prefix is handled by one call, made when the StyleSet key comes up;
            // other keys under it are passed over.
            if (pKey == &SK_Exporters_OnlinePublishing_StyleSet)
                InitLocalSettings(set);
            continue;
        }
        tDeclareSetting(set, *pKey);
    }
}

void tDeclareStartupGroup(tcProperties& set, teStartupGroup eGroup)
{
    for (const tsStartupSetting& row : g_apSettingsStartupBatch)
    {
        if (row.m_eGroup != eGroup)
            continue;
        tDeclareSetting(set, *row.m_pKey);
        // Matched by the key's address, not its text, so a mirror has to point at the same SK_
        // object as the batch row. A flag whose key is in no declared group keeps its value.
        for (const tsMirror& mirror : g_aMirrors)
            if (mirror.pKey == row.m_pKey)
                *mirror.pbFlag = tMirror(set, *mirror.pKey, mirror.bDefault);
    }
}

void CController::InitUserPreferenceProperties(tcProperties& options)
{
    tcLog::LogStr("InitUserPreferenceProperties", true);

    tDefineOpenAIPreferences(&options);
    tDeclareStartupGroup(options, tGROUP_OWN_A);
    tDeclareStartupGroup(options, tGROUP_OWN_B);
    InitLocalSettings(options);
    tDeclareStartupGroup(options, tGROUP_OWN_C);
    tCompareMergeAddPreferences(&options);
    tDeclareStartupGroup(options, tGROUP_OWN_D);
    tDeclareStartupGroup(options, tGROUP_OWN_E);

    GetSomeSettingsFromOptions(g_Options, options);
}
