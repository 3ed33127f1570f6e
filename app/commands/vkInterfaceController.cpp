/*
 * Receives commands by name and turns them into changes of global switches, stored settings, font
 * sizes or attribute flags, refreshing windows where the change needs it. String calls go through
 * ICallMethod, an if-chain that answers at the first matching name; typed calls go through
 * ICallMethodNew, which checks a pointer argument against live objects before using it. The
 * file-local helpers store the switches and check arguments. Where a command changes a flag,
 * stores it and refreshes, it does so in that order, since a window rebuilt earlier would still
 * read the old value.
 */
#include "commands/vkInterfaceController.h"

#include "preview/vkPreviewKeys.h"
#include "preview/vkPreviewSwitches.h"
#include "commands/vkController.h"
#include "commands/vkSectionWindows.h"
#include "commands/vkParserFilterCommands.h"
#include "commands/vkSimilarSubtrees.h"
#include "foundation/vkGUID.h"
#include "io/vkExportOptions.h"
#include "foundation/vkHelpers.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkEvent.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkSchemaEdit.h"
#include "services/vkPrivileges.h"
#include "users/DlgKelvoniTerm.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProperties.h"
#include "settings/vkAppProperties.h"
#include "settings/vkConfig.h"
#include "settings/vkOptions.h"
#include "settings/vkShortcuts.h"
#include "services/vkAppEvents.h"
#include "services/vkFrameFace.h"
#include "services/vkMessageBox.h"
#include "services/vkDatabaseIOTypes.h"

#include <wx/fileconf.h>

#include <set>

namespace
{

// The attribute definition of the document's DTD at that address, or null;
// the address is compared, never dereferenced.
tcAttribute* tFindAttributeDef(tcDocument* pDoc, const void* pAddress)
{
    // A missing document or a document without a DTD gives null here, so callers need no test of
    // their own before asking.
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    if (!pDTD || !pAddress)
        return nullptr;
    // A linear walk over every attribute of every element. The caller's address may belong to a
    // deleted or foreign object, so what is returned is the DTD's own pointer after a match, and
    // an attribute no longer in the DTD is simply not found.
    for (unsigned e = 0; e < pDTD->GetNumElements(); ++e)
        if (tcElement* pElement = pDTD->GetElement(static_cast<int>(e)))
            for (unsigned a = 0; a < pElement->GetNumAttributes(); ++a)
                if (pElement->GetAttribute(static_cast<int>(a)) == pAddress)
                    return pElement->GetAttribute(static_cast<int>(a));
    return nullptr;
}

// Writes a preview or application switch to the settings file at once.
void tWriteSwitch(const char* sKey, bool bValue)
{
    // Without a settings file the switch still holds in memory for this run, but nothing is
    // stored.
    if (!g_pConfig)
        return;
    g_pConfig->Write(sKey, bValue);
    g_pConfig->Flush();
}

// Writes a preview switch into the option set, which every section window
// reads when it is built, and flushes it to the settings file so that it
// lasts too.
void tWritePreviewSwitch(const tsSettingKey& key, bool bValue)
{
    tcOptions* pOptions = tGetOptions();
    tDeclareSetting(*pOptions, key);
    pOptions->SetBool(key.m_sPath, key.m_sKey, bValue);
    // The set writes a changed value back itself; an unchanged one is
    // written too, so that the file holds what the toggle chose.
    if (!g_pConfig)
        return;
    // The file key is path, slash and key name: path "/Preview" with key "SmartPreview" is written
    // as "/Preview/SmartPreview".
    g_pConfig->Write(wxString(key.m_sPath) + L"/" + key.m_sKey, bValue);
    g_pConfig->Flush();
}

// The preview toggles end alike: previews rebuilt, and the reminder that
// the layout engine matters.
void tAfterPreviewToggle()
{
    // The caller must have set the global flags and written the switches by now, because the
    // previews are re-created at once.
    tReinitializeAllPreviewAreas();
    tMessageBox(L"You may have to restart the application for the changes to take effect. Please note you should "
                L"also use the CEF3 or or WebKit or Edge HTML layout engine, if the option is available under your "
                L"View menu");
}

// True means the caller must stop before it indexes the arguments. With 1 argument given and 2
// needed it logs and answers true; with 2 or more it answers false and logs nothing, and surplus
// arguments are accepted.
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
    // The user settings live in the program's option set, which the
    // windows read and which stores every change.
    tcProperties* pOptions = tGetOptions();
    if (sMethod == "PostUICommand")
    {
        // True tells the caller that the name is known, not that something was done; false would
        // report the method as unknown.
        if (tMissing("PostUICommand", aArgs.size(), 1))
            return true;
        const int nID = tStringToInt(aArgs[0].c_str());
        vkLog(L"PostUICommand:%d", nID);
        tPostUICommand(nID);
        return true;
    }
    if (sMethod == "ShowHelp")
    {
        // The argument test comes before the frame lookup, so aArgs[0] is read only when it
        // exists. Without a frame the command quietly does nothing.
        if (!tMissing("ShowHelp", aArgs.size(), 1))
            if (tiFrameFace* pFrame = tFrameFaceFor("ShowHelp"))
                pFrame->ShowHelp(aArgs[0]);
        return true;
    }
    if (sMethod == "ShowTextCommandsMenu")
    {
        if (!tMissing("ShowTextCommandsMenu", aArgs.size(), 1))
            if (tiFrameFace* pFrame = tFrameFaceFor("ShowTextCommandsMenu"))
                pFrame->ShowTextCommandsMenu(aArgs[0]);
        return true;
    }
    if (sMethod == "ToggleEditPreviewBothAtOnce")
    {
        // Both switches leave this command equal. Only when both are on do they go off; a mixed
        // state such as smart on and edit off becomes both on, so a second call is needed to
        // switch both off.
        const bool bOn = !(g_bSmartPreview && g_bEditPreview);
        g_bSmartPreview = g_bEditPreview = bOn;
        tWritePreviewSwitch(SK_Preview_SmartPreview, g_bSmartPreview);
        tWritePreviewSwitch(SK_Preview_EditPreview, g_bEditPreview);
        tAfterPreviewToggle();
        return true;
    }
    if (sMethod == "ToggleSmartPreview")
    {
        g_bSmartPreview = !g_bSmartPreview;
        tWritePreviewSwitch(SK_Preview_SmartPreview, g_bSmartPreview);
        tAfterPreviewToggle();
        return true;
    }
    if (sMethod == "ToggleEditPreview")
    {
        g_bEditPreview = !g_bEditPreview;
        tWritePreviewSwitch(SK_Preview_EditPreview, g_bEditPreview);
        // Editing happens in the smart preview only.
        if (g_bEditPreview && !g_bSmartPreview)
        {
            // Switching edit on pulls smart on with it and stores that too; switching edit off
            // leaves smart as it is. This must precede the rebuild below, so that the previews see
            // the final pair.
            g_bSmartPreview = true;
            tWritePreviewSwitch(SK_Preview_SmartPreview, true);
        }
        tAfterPreviewToggle();
        return true;
    }
    if (sMethod == "ToggleRepairDupIDsOnSave")
    {
        // Flipped in memory only: unlike the edit controller switch below, this command does not
        // write it to the settings file.
        g_bRepairDupIDsOnSave = !g_bRepairDupIDsOnSave;
        return true;
    }
    if (sMethod == "ToggleNewEditController")
    {
        g_bUseNewEditController = !g_bUseNewEditController;
        tWriteSwitch("/App/UseNewerEditController", g_bUseNewEditController);
        tRefreshAllSectionWindows();
        return true;
    }
    if (sMethod == "termbase:add_languages")
    {
        // The rule of the add-languages button, checked again here: the
        // method is reachable by name from links and menus too.
        tcDocument* pDoc = tApp()->GetDoc();
        // The order of the tests matters: the null test comes first because each later one is
        // handed pDoc, and the chain logs just the first reason that applies.
        if (!pDoc)
            vkLog(L"controller: termbase:add_languages refused: no document is open");
        else if (!tUserHasPrivilege(100, pDoc) || !tMayEditEntries(pDoc))
            vkLog(L"controller: termbase:add_languages refused: the user may not edit the DTD and entries");
        else if (tIsCurrentIODatabase(pDoc))
            vkLog(L"controller: termbase:add_languages refused: the termbase lives in a database");
        else
            TermbaseAddAdditionalLanguages(pDoc);
        return true;
    }
    if (sMethod == "SuspendEditEvents")
    {
        // The suspension is a counter, not a flag. At 0 the command pushes one suspension; at 1 or
        // more it pops a single one, so nested suspensions are taken back one call at a time.
        if (tsSuperuserSettings::m_nEditEventsSuspended < 1)
            tsSuperuserSettings::PushSuspendEditEvents();
        else
            tsSuperuserSettings::PopSuspendEditEvents();
        return true;
    }
    if (sMethod == "ToggleNoUpdateTimestamps")
    {
        g_bAdminNoUpdateTimestamps = !g_bAdminNoUpdateTimestamps;
        tRefreshAllSectionWindows();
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
        tRefreshAllSectionWindows();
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
        // A setting that does not exist yet is created as "false" first, so the first toggle of an
        // unknown name yields true and the second false.
        if (pOptions->FindPropertyIndex(aArgs[0], aArgs[1]) < 0)
            pOptions->AddProperty(tTYPE_BOOL, aArgs[0], aArgs[1], L"false");
        pOptions->SetBool(aArgs[0], aArgs[1], !pOptions->GetBool(aArgs[0], aArgs[1], false));
        // The value must be stored before this, as the call names only the settings group and not
        // the new value. Settings of other groups are stored without being applied here.
        if (aArgs[0] == L"/AttrWindow" || aArgs[0] == L"/TreeView")
            tApplySettingsChange(aArgs[0]);
        return true;
    }
    if (sMethod == "ChangeUserSettingInt")
    {
        if (tMissing("ChangeUserSettingInt", aArgs.size(), 3) || !pOptions)
            return true;
        // The number arrives as text and is stored as unsigned. The property is not created
        // beforehand as in ToggleUserSetting.
        pOptions->SetInt(aArgs[0], aArgs[1], static_cast<unsigned>(tStringToInt(aArgs[2].c_str())));
        if (aArgs[0] == L"/AttrWindow")
            tApplySettingsChange(aArgs[0]);
        return true;
    }
    if (sMethod == "FilterSimilar" || sMethod == "FilterSimilarChild2" || sMethod == "SimilarSubtreeStats" ||
        sMethod == "SimilarSubtreeStatsFiltered")
    {
        // The text argument is resolved against the current document to a live node. Without an
        // argument pNode is null and is handed on like that, so both functions below must go on
        // accepting null.
        tcNode* pNode = aArgs.empty() ? nullptr : tLiveNodeArg(tApp()->GetDoc(), aArgs[0]);
        if (sMethod == "FilterSimilar" || sMethod == "FilterSimilarChild2")
            tFilterSimilar(pNode, sMethod == "FilterSimilarChild2");
        else
            tSimilarSubtreeStats(pNode, sMethod == "SimilarSubtreeStatsFiltered");
        return true;
    }
    if (sMethod == "FilterParserMatches")
    {
        tFilterParserMatches(aArgs);
        return true;
    }
    if (sMethod == "ReloadParserAnalyzerRules")
    {
        tReloadParserAnalyzerRules(aArgs);
        return true;
    }
    if (sMethod == "TreeViewSettingsDialog")
    {
        // The controller pointer is whatever the constructor was given and may be null, so it is
        // tested before each use as an object.
        if (m_pController)
            m_pController->TreeViewSettingsDialog();
        return true;
    }
    return false;
}

// The option commands come first and return on their own. What remains is the pair of attribute
// flag commands, which pass through a row of checks: address, document, definition, user right,
// data source lock. A refusal there still answers true, while false stands for an unknown method
// or unusable font arguments.
tcVariant tcInterfaceController::ICallMethodNew(const std::string& sMethod, const std::vector<tcVariant>& aArgs)
{
    if (sMethod == "SetOptionShowAllFieldsDuringFind")
    {
        // An argument that is missing or not a boolean leaves the switch as it was; the previews
        // are refreshed and the answer is true all the same.
        if (!aArgs.empty() && aArgs[0].GetKind() == tcVariant::KIND_BOOL)
            g_bShowAllFieldsDuringFind = aArgs[0].GetBool();
        RefreshAllPreviewWindows();
        return tcVariant(true);
    }
    if (sMethod == "TogglePreviewMaskedEntries")
    {
        g_bPreviewMaskedEntries = !g_bPreviewMaskedEntries;
        // The export options keep their own copy of this switch. It has to be set before the
        // refresh, so that both copies agree when the previews are drawn again.
        SExportOptions::bShowMaskedEntries = g_bPreviewMaskedEntries;
        RefreshAllPreviewWindows();
        return tcVariant(true);
    }
    if (sMethod == "OptionsSetFontSize")
    {
        // (size as float or double, font GUID as text); -1 means the item
        // inherits the default font's size.
        if (aArgs.size() < 2 || aArgs[1].GetKind() != tcVariant::KIND_TEXT)
            return tcVariant(false);
        // Only the two floating kinds are taken. An integer variant holding 12 is refused with
        // false, so callers must pass 12.0.
        float fSize = 0;
        if (aArgs[0].GetKind() == tcVariant::KIND_FLOAT)
            fSize = aArgs[0].GetFloat();
        else if (aArgs[0].GetKind() == tcVariant::KIND_DOUBLE)
            fSize = static_cast<float>(aArgs[0].GetDouble());
        else
            return tcVariant(false);
        // The identifier may come from a page: a malformed one finds no font.
        _tGUID guid{};
        if (!tTryStringToGUID(guid, aArgs[1].GetText()))
            return tcVariant(false);
        // The item is taken by reference, so the size changes in the option list itself; a copy
        // would be lost. The search ends at the first item with this GUID.
        for (tsUIConfig& item : g_Options.m_aUIConfig)
            if (tGUIDsEqual(item.m_GUID, guid))
            {
                item.m_fSize = fSize;
                // Listeners are told after the new size is in place and before the options are
                // saved.
                Evt_OptionsFontsChanged.Trigger(m_pController, nullptr);
                SaveOptions();
                return tcVariant(true);
            }
        return tcVariant(false);
    }
    // From here on only the two flag commands are left; bSet tells them apart at the very end,
    // after the checks they share.
    const bool bSet = sMethod == "AttributeSetFlags";
    if (!bSet && sMethod != "AttributeToggleFlag")
        return tcVariant(false);
    if (aArgs.empty() || aArgs[0].GetKind() != tcVariant::KIND_POINTER || !aArgs[0].GetPointer())
        return tcVariant(true);
    // The document must be one that is open; an address that is not counts
    // as no document.
    tcDocument* pGiven = nullptr;
    // A third argument of another kind is ignored and the current document is used. A pointer that
    // is null or not open is refused instead of falling back, so that the change cannot land in a
    // document the caller did not mean.
    if (aArgs.size() > 2 && aArgs[2].GetKind() == tcVariant::KIND_POINTER)
    {
        // The cast proves nothing about the address, so until it is known to be open it serves
        // only for lookup and comparison.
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
    // The definition must belong to this very document: an attribute of another open document's
    // DTD is not found and the call is refused.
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
    // No data source means nothing can lock the DTD, so a null pIO passes.
    tcIO* pIO = tApp()->GetCurrentIO();
    if (pIO && !pIO->CanModifyDTDWithoutLocking())
    {
        vkLog(L"controller: %S refused: the data source locks the DTD", sMethod.c_str());
        return tcVariant(true);
    }
    // A missing value or one that is not an integer counts as 0. Setting then clears all flags,
    // while toggling changes none.
    const unsigned uValue =
        aArgs.size() > 1 && aArgs[1].GetKind() == tcVariant::KIND_INT ? static_cast<unsigned>(aArgs[1].GetInt()) : 0u;
    // Toggling treats the value as one group: if any of its bits is set, all of them are cleared,
    // otherwise all are set. With flags 5 and value 6 the shared bit 4 makes the result 1; a
    // second call finds no shared bit and gives 7, so two toggles restore the start only if the
    // group was wholly on or wholly off.
    if (bSet)
        pAttr->SetFlags(uValue);
    else if (pAttr->GetFlags() & uValue)
        pAttr->SetFlags(pAttr->GetFlags() & ~uValue);
    else
        pAttr->SetFlags(pAttr->GetFlags() | uValue);
    // The change is announced only if the caller named the document, and after the flags have been
    // set.
    if (pGiven)
        tDTDStructureHasChanged(pGiven, true, pGiven->GetDTD());
    return tcVariant(true);
}
