#include "commands/vkInterfaceController.h"

#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProperties.h"
#include "options/vkAppProperties.h"
#include "shell/KelvoniLexFrm.h"

#include <set>

namespace
{
// Methods whose receivers (help window, parser filter, similarity filters,
// text-command menu, settings dialogs) are not wired yet: known, so true.
const std::set<std::string>& tPendingMethods()
{
    static const std::set<std::string> s = {
        "FilterSimilar",         "FilterSimilarChild2", "SimilarSubtreeStats",   "SimilarSubtreeStatsFiltered",
        "ReloadParserAnalyzerRules", "ShowTextCommandsMenu", "FilterParserMatches", "TreeViewSettingsDialog",
        "termbase:add_languages"};
    return s;
}

bool tMissing(const char* sMethod, size_t nHave, size_t nNeed)
{
    if (nHave >= nNeed)
        return false;
    vkLog(L"controller: %S needs %d arguments, got %d; nothing done", sMethod, static_cast<int>(nNeed),
          static_cast<int>(nHave));
    return true;
}
}

bool tcInterfaceController::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& aArgs)
{
    tcProperties* pOptions = tGetAppProperties();
    if (sMethod == "PostUICommand")
    {
        if (tMissing("PostUICommand", aArgs.size(), 1))
            return true;
        const int nID = tStringToInt(aArgs[0].c_str());
        vkLog(L"PostUICommand:%d", nID);
        tPostUICommand(nID);
        return true;
    }
    if (sMethod == "ShowHelp")
    {
        tMissing("ShowHelp", aArgs.size(), 1);
        return true;
    }
    if (sMethod == "SuspendEditEvents")
    {
        if (tsSuperuserSettings::m_nEditEventsSuspended < 1)
            tsSuperuserSettings::PushSuspendEditEvents();
        else
            tsSuperuserSettings::PopSuspendEditEvents();
        return true;
    }
    if (sMethod == "ToggleNoUpdateTimestamps")
    {
        g_bAdminNoUpdateTimestamps = !g_bAdminNoUpdateTimestamps;
        return true;
    }
    if (sMethod == "ToggleBenchmarkInfo")
    {
        g_bShowBenchmarkInfo = !g_bShowBenchmarkInfo;
        return true;
    }
    if (sMethod == "ToggleDebugInfo")
    {
        g_bShowDebugInfo = !g_bShowDebugInfo;
        return true;
    }
    if (sMethod == "ToggleAllowAddChildWithNoChildRelation")
    {
        tsSuperuserSettings::bAllowAddChildWithNoChildRelation = !tsSuperuserSettings::bAllowAddChildWithNoChildRelation;
        return true;
    }
    if (sMethod == "ToggleUserSetting")
    {
        if (tMissing("ToggleUserSetting", aArgs.size(), 2) || !pOptions)
            return true;
        if (pOptions->FindPropertyIndex(aArgs[0], aArgs[1]) < 0)
            pOptions->AddProperty(tTYPE_BOOL, aArgs[0], aArgs[1], L"false");
        pOptions->SetBool(aArgs[0], aArgs[1], !pOptions->GetBool(aArgs[0], aArgs[1], false));
        return true;
    }
    if (sMethod == "ChangeUserSettingInt")
    {
        if (tMissing("ChangeUserSettingInt", aArgs.size(), 3) || !pOptions)
            return true;
        pOptions->SetInt(aArgs[0], aArgs[1], static_cast<unsigned>(tStringToInt(aArgs[2].c_str())));
        return true;
    }
    return tPendingMethods().count(sMethod) != 0;
}
