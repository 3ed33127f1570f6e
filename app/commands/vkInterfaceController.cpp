#include "commands/vkInterfaceController.h"

#include "commands/vkController.h"
#include "foundation/vkHelpers.h"
#include "io/vkIO.h"
#include "model/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkSchemaEdit.h"
#include "users/vkPrivileges.h"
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

// The attribute definition of the document's DTD at that address, or null;
// the address is compared, never dereferenced.
tcAttribute* tFindAttributeDef(tcDocument* pDoc, const void* pAddress)
{
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD || !pAddress)
        return nullptr;
    for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
        if (tcElement* pElement = pDTD->GetElement(static_cast<int>(e)))
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
                if (pElement->GetAttribute(static_cast<int>(a)) == pAddress)
                    return pElement->GetAttribute(static_cast<int>(a));
    return nullptr;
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

tcVariant tcInterfaceController::ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs)
{
    const bool bSet = sMethod == "AttributeSetFlags";
    if (!bSet && sMethod != "AttributeToggleFlag")
        return tcVariant(false);
    if (aArgs.empty() || aArgs[0].GetKind() != tcVariant::KIND_POINTER || !aArgs[0].GetPointer())
        return tcVariant(true);
    // The document must be one that is open; an address that is not counts
    // as no document.
    tcDocument* pGiven = nullptr;
    if (aArgs.size() > 2 && aArgs[2].GetKind() == tcVariant::KIND_POINTER)
    {
        auto* p = static_cast<tcDocument*>(aArgs[2].GetPointer());
        if (p && ((m_pController && m_pController->GetDocController(p)) || p == tApp()->GetDoc()))
            pGiven = p;
        else
        {
            vkLog(L"controller: %S refused: the document is not open", sMethod.c_str());
            return tcVariant(true);
        }
    }
    tcDocument* pDoc = pGiven ? pGiven : tApp()->GetDoc();
    tcAttribute* pAttr = tFindAttributeDef(pDoc, aArgs[0].GetPointer());
    if (!pAttr)
    {
        vkLog(L"controller: %S refused: no such attribute definition", sMethod.c_str());
        return tcVariant(true);
    }
    if (!tMayEditDTD(pDoc))
    {
        vkLog(L"controller: %S refused: the user may not edit the DTD", sMethod.c_str());
        return tcVariant(true);
    }
    tcIO* pIO = tApp()->GetCurrentIO();
    if (pIO && !pIO->CanModifyDTDWithoutLocking())
    {
        vkLog(L"controller: %S refused: the data source locks the DTD", sMethod.c_str());
        return tcVariant(true);
    }
    const unsigned uValue =
        aArgs.size() > 1 && aArgs[1].GetKind() == tcVariant::KIND_INT ? static_cast<unsigned>(aArgs[1].GetInt()) : 0u;
    if (bSet)
        pAttr->SetFlags(uValue);
    else if (pAttr->GetFlags() & uValue)
        pAttr->SetFlags(pAttr->GetFlags() & ~uValue);
    else
        pAttr->SetFlags(pAttr->GetFlags() | uValue);
    if (pGiven)
        tDTDStructureHasChanged(pGiven, true, pGiven->GetDTD());
    return tcVariant(true);
}
