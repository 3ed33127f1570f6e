#include "tools/vkTools.h"
#include "tools/vkToolsUtilities.h"

#include "commands/vkInterfaceFrameCommands.h"
#include "export/vkXRefCache.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkGUID.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "io/vkBulkRename.h"
#include "importers/ImportRules.h"
#include "foundation/vkLocalisation.h"
#include "io/vkIO.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkNode.h"
#include "settings/vkOptions.h"
#include "scripting/vkLuaExecute.h"
#include "selftest/vkSelfTestTools.h"
#include "selftest/vkStressTestSystem.h"
#include "server/vkDocumentServer.h"
#include "server/vkServedDocument.h"
#include "services/vkDisplayHelpers.h"
#include "services/vkFrameFace.h"
#include "tools/vkExtensionsTools.h"
#include "services/vkLogsFolder.h"
#include "services/vkMessageBox.h"
#include "services/vkModifyGate.h"
#include "services/vkEntryHelpers.h"
#include "services/vkToolPlugins.h"
#include "services/vkUsageLog.h"
#include "services/vkAssertReports.h"
#include "services/vkPrivileges.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>

std::map<tfTool, std::wstring> g_ToolIcons;
const wchar_t* const kToolsLockRefusal = L"You must first lock the database before you can use this functionality.";

bool tToolHasDocLock()
{
    if (tcIO* pIO = g_App.GetCurrentIO())
        if (!pIO->CheckDocLock())
        {
            tToolInfo(kToolsLockRefusal);
            return false;
        }
    // A tool that may go on edits the open document as one GUI edit.
    tServerLockForGuiEdit(g_App.GetCurrentDoc());
    return true;
}

bool tToolMayEditEntries(tcDocument* pDoc)
{
    if (!tToolHasDocLock())
        return false;
    if (!tMayEditEntries(pDoc))
    {
        tToolInfo(tToolEditRefusal(pDoc));
        return false;
    }
    return true;
}

std::wstring tToolEditRefusal(tcDocument* pDoc, bool bCreate)
{
    if (tIsXMLTypeDocument(pDoc))
        return tReadOnlyDocumentText(pDoc);
    return bCreate ? L"You do not have the privilege to create entries." : L"You do not have the privilege to edit entries.";
}

namespace
{
void tToolGetExtensions() { Tools_GetExtensions(tGetExtensionsPage()); }

// Elsewhere than on the Mac the item starts this program's own executable,
// so its label names no platform.
#ifdef __WXOSX__
const wchar_t* const kNewInstanceTitle = L"[Mac] Launch new instance of wqTerm";
#else
const wchar_t* const kNewInstanceTitle = L"Launch new instance of wqTerm";
#endif
}  // namespace


const std::vector<tsToolRow>& tToolRows()
{
    typedef tsToolRow R;
    static const std::vector<tsToolRow> a = {
        {kNewInstanceTitle, nullptr, L"-", R::ICON_NONE, nullptr, &tLaunchNewAppInstance, R::ALWAYS},
        {L"wqCorpus", nullptr, L"", R::ICON_MENU, L"wqCorpus.png", &tToolLaunch_wqCorpus, R::ALWAYS},
        {L"Launch wqCorpus (linked)", nullptr, L"", R::ICON_MENU, L"wqCorpus.png", &tToolLaunch_wqCorpusLinked,
         R::ALWAYS},
        {L"Install extensions/spellcheckers", nullptr, L"", R::ICON_COMBINE, L"Images/Menu/Add.png",
         &Tools_InstallExtensions, R::ALWAYS},
        {L"Get extensions/spellcheckers", nullptr, L"", R::ICON_NONE, nullptr, &tToolGetExtensions, R::ALWAYS},
        {L"Show installed extensions/spellcheckers", nullptr, L"", R::ICON_NONE, nullptr, &Tools_ShowExtensions,
         R::ALWAYS},
        {L"", "MENU_LUA", L"-", R::ICON_MENU, L"Code.png", &Tools_Lua, R::ALWAYS},
        {L"", "MENU_LUAENTRY", L"-", R::ICON_MENU, L"Code.png", &Tools_LuaEntry, R::ALWAYS},
        {L"Copy entry as JSON (structured)", nullptr, L"-", R::ICON_IMAGES, L"JSON.png", &Tool_CopyEntryAsJSON,
         R::ALWAYS},
        {L"Import JSON [beta]", nullptr, L"", R::ICON_NONE, nullptr, &tImportJSON, R::ALWAYS},
        {L"Import JSON BATCH each file into new section [beta]", nullptr, L"", R::ICON_NONE, nullptr,
         &tImportJSON_Batch, R::ALWAYS},
        {L"Generate a report of before/after/between styling with Lua smart-styling accounted for. [beta]", nullptr,
         L"-", R::ICON_NONE, nullptr, &Tool_GenerateSmartStyleReport, R::ALWAYS},
        {L"Auto-sort elements", nullptr, L"-", R::ICON_MENU, L"SortAscending.png", &Tools_NodeSort, R::ALWAYS},
        {L"[Advanced] Convert attribute to PCDATA [beta]", nullptr, L"-", R::ICON_NONE, nullptr,
         &tConvertAttributeToPCDATA, R::ALWAYS},
        {L"Copy field", nullptr, L"-", R::ICON_NONE, nullptr, &Tools_CopyField, R::ALWAYS},
        {L"Start Million-monkey Stress-tests\tCtrl+Alt+Shift+F1", nullptr, L"-", R::ICON_NONE, nullptr,
         &Tools_StartStressTests, R::STRESSTEST},
        {L"Stop Million-monkey Stress-tests\tCtrl+Alt+Shift+F2", nullptr, L"-", R::ICON_NONE, nullptr,
         &Tools_StopStressTests, R::STRESSTEST},
        {L"Edit Monkey.txt configuration file (restart required)", nullptr, L"-", R::ICON_NONE, nullptr,
         &Tools_EditStressTestConfig, R::STRESSTEST},
        {L"Million-monkey settings dialog\tCtrl+Alt+Shift+F3", nullptr, L"Million-monkey settings dialog",
         R::ICON_NONE, nullptr, &tStressTestOptions, R::STRESSTEST},
        {L"[TEST] BULK EXPORT", nullptr, L"", R::ICON_NONE, nullptr, &tBulkExportTest, R::STRESSTEST},
        {L"[TEST] LUA", nullptr, L"", R::ICON_NONE, nullptr, &tLuaTests, R::STRESSTEST},
        {L"[TEST] Waste RAM", nullptr, L"", R::ICON_NONE, nullptr, &tWasteRAM, R::STRESSTEST},
        {L"[TEST] Purposely soft-assert", nullptr, L"", R::ICON_NONE, nullptr, &tTestSoftAssert, R::STRESSTEST},
        {L"[TEST] Unit tests", nullptr, L"", R::ICON_NONE, nullptr, &tUnitTests, R::STRESSTEST},
        {L"[TEST] Randomly add elements to the current entry", nullptr, L"", R::ICON_NONE, nullptr,
         &tRandomlyAddElementsToCurrentEntry, R::STRESSTEST},
        {L"[BENCHMARK] Document benchmarks (force re-parse, export text etc.)", nullptr, L"", R::ICON_NONE, nullptr,
         &tBenchmark_DocumentBenchmarks, R::STRESSTEST},
        {L"[BENCHMARK] New/delete", nullptr, L"", R::ICON_NONE, nullptr, &tBenchmark_System, R::STRESSTEST},
        {L"[Experimental] Cross-reference resolver", nullptr, L"-", R::ICON_NONE, nullptr,
         &Tools_CrossReferenceResolver, R::ALWAYS},
        {L"[Experimental] Xpressive importer", nullptr, L"-", R::ICON_NONE, nullptr, &Init_Xpressive,
         R::EXPERIMENTAL},
        {L"[Advanced] Force re-parse of all 'text' nodes", nullptr, L"", R::ICON_NONE, nullptr,
         &Tool_ReparseTextNodes, R::EXPERIMENTAL},
        {L"[Experimental][UNSTABLE] Enable clickable xrefs for old Folio-based DTDs", nullptr, L"", R::ICON_NONE,
         nullptr, &Tool_EnableExperimentalXRefs, R::EXPERIMENTAL},
        {L"[Advanced] Delete selected section", nullptr, L"-", R::ICON_NONE, nullptr, &tDeleteSelectedSection,
         R::ALWAYS},
        {L"[Advanced] Edit section", nullptr, L"-", R::ICON_NONE, nullptr, &tEditSection, R::ALWAYS},
        {L"[Advanced] Add a new section", nullptr, L"-", R::ICON_NONE, nullptr, &tAddSection, R::ALWAYS},
        {L"[Advanced] Section editor", nullptr, L"-", R::ICON_NONE, nullptr, &tSectionEditor, R::ALWAYS},
        {L"[Experimental] XML bulk regex replace (all)", nullptr, L"-", R::ICON_NONE, nullptr,
         &Tools_XMLRegexReplaceAll, R::ALWAYS},
        {L"[Experimental] XML bulk regex replace (entry)", nullptr, L"-", R::ICON_NONE, nullptr,
         &Tools_XMLRegexReplaceEntry, R::ALWAYS},
        {L"Load styles", nullptr, L"-", R::ICON_NONE, nullptr, &Tool_LoadStyles, R::ALWAYS},
        {L"Save styles", nullptr, L"-", R::ICON_NONE, nullptr, &Tool_SaveStyles, R::ALWAYS},
        {L"Save current styleset", nullptr, L"-", R::ICON_NONE, nullptr, &Tool_SaveStyleSet, R::ALWAYS},
        {L"Reset cache(s) (i.e. clear ODBC local-cache entry copies)", nullptr, L"-", R::ICON_NONE, nullptr,
         &Tools_ResetCaches, R::ALWAYS},
        {L"[Developer] Generate GUID", nullptr, L"-", R::ICON_NONE, nullptr, &Tools_GenerateGUID, R::DEVELOPER},
        {L"[Advanced] Bulk element/attribute rename", nullptr, L"", R::ICON_NONE, nullptr, &tToolBulkRename,
         R::ALWAYS},
        {L"[Advanced] Create dynamic-ref-tree smartref elements", nullptr, L"-", R::ICON_NONE, nullptr,
         &tCreateSmartRefElements, R::ALWAYS},
        {L"Open document folder", nullptr, L"", R::ICON_MENU, L"Folder.png", &Tools_OpenDocumentFolder, R::ALWAYS},
        {L"Open application log folder", nullptr, L"", R::ICON_MENU, L"Folder.png", &Tools_OpenLogFolder,
         R::ALWAYS},
        // Registered through tRegisterBeforeAfterTestsTool.
        {L"[Advanced] BEFORE/AFTER TESTS", nullptr, L"-", R::ICON_NONE, nullptr, &tBeforeAfterTests,
         R::STRESSTEST_OR_OUTSIDE_BUNDLE},
        {L"Take screenshot", nullptr, L"Take screenshot", R::ICON_NONE, nullptr, &tTakeScreenshot, R::ALWAYS},
        {L"Start daDoravi", nullptr, L"", R::ICON_NONE, nullptr, &tServerStart, R::ALWAYS},
        {L"Stop daDoravi", nullptr, L"", R::ICON_NONE, nullptr, &tServerStop, R::ALWAYS},
        {L"Start wqCorpus Linked-Mode server", nullptr, L"", R::ICON_NONE, nullptr,
         &tTool_ServerStart_wqCorpusInterface, R::ALWAYS},
        {L"Stop wqCorpus Linked-Mode server", nullptr, L"", R::ICON_NONE, nullptr,
         &tTool_ServerStop_wqCorpusInterface, R::ALWAYS},
        {L"Automatically substitute hex entities with their Unicode characters", nullptr, L"", R::ICON_NONE,
         nullptr, &tHexEntityCollapse, R::ALWAYS},
        {L"Toolbox import [Tlingit]", nullptr, L"", R::ICON_NONE, nullptr, &tToolboxImport, R::ALWAYS},
    };
    return a;
}

tsToolConditions tCurrentToolConditions()
{
    tsToolConditions c;
    c.bStressTest = g_bStressTestsEnabled;
    c.bOutsideBundle = tIsRunningOutsideAppBundle();
    if (tcProperties* pOptions = tGetOptions())
    {
        c.bExperimental = pOptions->GetBool(L"/App", L"Experimental", false);
        c.bDeveloper = pOptions->GetBool(L"/App", L"DeveloperTools", false);
    }
    c.bDeveloper = c.bDeveloper || c.bOutsideBundle;
    return c;
}

bool tToolRowApplies(const tsToolRow& row, const tsToolConditions& cond)
{
    switch (row.nCondition)
    {
    case tsToolRow::ALWAYS:
        return true;
    case tsToolRow::STRESSTEST:
        return cond.bStressTest;
    case tsToolRow::EXPERIMENTAL:
        return cond.bExperimental;
    case tsToolRow::DEVELOPER:
        return cond.bDeveloper;
    case tsToolRow::STRESSTEST_OR_OUTSIDE_BUNDLE:
        return cond.bStressTest || cond.bOutsideBundle;
    }
    return false;
}

std::wstring tToolRowTitle(const tsToolRow& row)
{
    if (row.sLocKey)
        return tLocText(row.sLocKey);
    return row.sTitle ? row.sTitle : L"";
}

std::wstring tToolRowIconPath(const tsToolRow& row)
{
    const std::wstring sData = g_sDataPath.ToStdWstring();
    switch (row.nIcon)
    {
    case tsToolRow::ICON_NONE:
        return std::wstring();
    case tsToolRow::ICON_MENU:
        return sData + L"/Images/Menu/" + row.sIcon;
    case tsToolRow::ICON_IMAGES:
        return sData + L"/Images/" + row.sIcon;
    case tsToolRow::ICON_COMBINE:
        return tPathCombineW(sData, row.sIcon);
    }
    return std::wstring();
}

namespace
{
void tRegisterToolRow(const tsToolRow& row)
{
    tRegisterToolPlugin(row.fn, tToolRowTitle(row), row.sDescription ? row.sDescription : L"");
    if (row.nIcon != tsToolRow::ICON_NONE)
        g_ToolIcons[row.fn] = tToolRowIconPath(row);
}
}  // namespace

void tRegisterToolPlugins()
{
    tcDebugInfo debug("tRegisterToolPlugins");
    vkLog(L"tRegisterToolPlugins");
    const tsToolConditions cond = tCurrentToolConditions();
    for (const tsToolRow& row : tToolRows())
    {
        if (!tToolRowApplies(row, cond))
            continue;
        if (row.fn == &tBeforeAfterTests)
            tRegisterBeforeAfterTestsTool();
        else
            tRegisterToolRow(row);
    }
}

void tRegisterBeforeAfterTestsTool()
{
    for (const tsToolRow& row : tToolRows())
        if (row.fn == &tBeforeAfterTests)
            tRegisterToolRow(row);
}

void tUnregisterToolPlugins()
{
    tcDebugInfo debug("tUnregisterToolPlugins");
    vkLog(L"tUnregisterToolPlugins");
    tUnregisterToolPluginsGeneric();
}

std::vector<std::wstring> tNewAppInstanceArgs()
{
    std::wstring sExe = g_sAppPathFull.ToStdWstring();
    if (sExe.empty())
        sExe = wxStandardPaths::Get().GetExecutablePath().ToStdWstring();
    return {sExe};
}

void tLaunchNewAppInstance()
{
    tcDebugInfo debug("tLaunchNewAppInstance");
    vkLog(L"tLaunchNewAppInstance");
    const std::vector<std::wstring> asArgs = tNewAppInstanceArgs();
    if (asArgs.empty() || asArgs[0].empty())
        return;
    std::vector<const wchar_t*> apArgv;
    for (const std::wstring& s : asArgs)
        apArgv.push_back(s.c_str());
    apArgv.push_back(nullptr);
    wxLogNull noLog;
    wxExecute(apArgv.data(), wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER);
}

void tToolLaunch_wqCorpus()
{
    vkLog(L"tToolLaunch_wqCorpus");
    tLaunch_wqCorpus();
}

void tToolLaunch_wqCorpusLinked()
{
    vkLog(L"tToolLaunch_wqCorpusLinked");
    tLaunch_wqCorpusLinked();
}

void Tool_EnableExperimentalXRefs()
{
    vkLog(L"Tool_EnableExperimentalXRefs");
    g_bEnableExperimentalXRefs = true;
    tMessageBox(L"Warning: Experimental XRefs enabled");
}

void tDelFromDoc(tcDocument* pDoc, tcNode* pNode)
{
    if (!pNode)
        return;
    if (pDoc)
    {
        pDoc->DeleteTreeFromDoc(pNode);
        // The deleted list frees its trees in ClearDeleted.
        const std::vector<tcNode*>& apDeleted = pDoc->GetDeleted();
        if (std::find(apDeleted.begin(), apDeleted.end(), pNode) != apDeleted.end())
            return;
    }
    delete pNode;
}

tcDocument* tToolDocument()
{
    tcDocument* pDoc = g_App.GetCurrentDoc();
    if (!pDoc)
        tToolInfo(L"Please first open or select the desired document (File/Open or File/New).");
    return pDoc;
}

void tToolWindowNotReady()
{
    tToolInfo(L"The document's window is not ready yet. Please try again once the document shows.");
}

bool tToolHasSectionWindow()
{
    tiFrameFace* pFrame = tFrameFace();
    if (pFrame && pFrame->GetSelectedSectionFace())
        return true;
    tToolWindowNotReady();
    return false;
}

void tToolBulkRename()
{
    if (tToolDocument())
        tBulkElemAndAttrRename();
}

void tToolInfo(const std::wstring& sText, bool bWarnWithoutUser)
{
    if (tPromptNoUserInteraction())
    {
        if (bWarnWithoutUser)
            vkLogVisibleWarningStr(sText);
        else
            vkLog(L"MSG:INFO:%s", sText.c_str());
        return;
    }
    tPromptMessageBox(sText, tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, wxOK);
}

bool tToolConfirmDangerous(const std::wstring& sExplanation)
{
    if (tPromptNoUserInteraction())
        return true;
    const std::wstring sText = tLocText("GENERIC_CONFIRM_DANGEROUS") + L"\n\n" + sExplanation;
    return tPromptMessageBox(sText, tLocText("MESSAGETITLE_WARNING"), wxYES_NO | wxICON_WARNING, wxNO) == wxYES;
}

// ---- GUID ----

std::wstring tGUIDToolText(const std::wstring& s)
{
    if (s.size() < 38)
        return s;
    std::wstring sInit = L"{ 0x" + s.substr(1, 8) + L", 0x" + s.substr(10, 4) + L", 0x" + s.substr(15, 4) + L", { ";
    const size_t anPos[] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (size_t i = 0; i < 8; ++i)
    {
        if (i)
            sInit += L", ";
        sInit += L"0x" + s.substr(anPos[i], 2);
    }
    sInit += L" } }";
    return sInit + L" | " + s;
}

void Tools_GenerateGUID()
{
    tcDebugInfo debug("Tools_GenerateGUID");
    _tGUID id{};
    tCreateGUID(id);
    const std::wstring sText = tGUIDToolText(tGUIDToString2(id));
    vkLog(L"%s", sText.c_str());
    if (wxTheClipboard && wxTheClipboard->Open())
    {
        wxTheClipboard->SetData(new wxTextDataObject(sText));
        wxTheClipboard->Close();
    }
    tPromptMessageBox(L"Copied to clipboard:\n\n" + sText, L"Message", wxOK | wxCENTRE, wxOK);
}

// ---- Lua ----

namespace
{
std::wstring tAskLuaScript()
{
    return tDlgFileOpen(L"Lua Scripts (*.lua)|*.lua|Text files (*.txt)|*.txt|All files (*.*)|*.*", L"", L"", L"",
                        true);
}

void tUsageLine(const char* sName)
{
    if (tcImprovementProgram* pLog = tGetUsageLog())
        pLog->Log((std::string("func,") + sName).c_str());
}
}  // namespace

void Tools_Lua()
{
    tcDebugInfo debug("Tools_Lua");
    tUsageLine("Tools_Lua");
    const std::wstring sPath = tAskLuaScript();
    if (sPath.empty())
        return;
    vkLogN(L"LuaExec:%s{", sPath.c_str());
    wxString sResult;
    int nResult = 0;
    {
        // The script's edits of a served document are one edit.
        tcServedEditLock edit(g_App.GetCurrentDoc(), true);
        // A menu command of the frame: no window lies below the script.
        tcLuaTopLevelRun topLevel;
        nResult = tLuaExecuteScriptFromFile(sPath, sResult, "main", 0);
    }
    vkLog(L"}");
    if (nResult == 0 && !sResult.empty())
        tPromptMessageBox(sResult.ToStdWstring(), tLocText("MESSAGETITLE_INFO"), wxOK | wxCENTRE, wxOK);
}

void Tools_LuaEntry()
{
    tcDebugContext context(L"Tools_LuaEntry");
    tUsageLine("Tools_LuaEntry");
    const std::wstring sPath = tAskLuaScript();
    if (sPath.empty())
        return;
    tcServedEditLock edit(g_App.GetCurrentDoc(), true);
    tLuaEntry(sPath);
}
