/*
 * Runs one Lua script over and over on the entries of the open document. tLuaTests reads the
 * script path from the options once and calls tLuaEntry up to 10000 times; each call walks the
 * sections that have a window and runs the script for each visible entry that tRequestLoadSafe
 * accepts. The script's entry is published in the globals gCurrentEntry and gCurrentNode, which
 * are set before a run and go back to null after the walk.
 */
#include "selftest/vkSelfTestTools.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "settings/vkAppProperties.h"
#include "settings/vkOptions.h"
#include "model/vkLuaCurrent.h"
#include "scripting/vkLuaExecute.h"
#include "section/Section.h"
#include "services/vkLoadGuards.h"
#include "services/vkFrameFace.h"

#include <wx/msgdlg.h>

namespace
{
const wchar_t* const kLuaPath = L"/InternalTests/Lua";
const unsigned kLuaRuns = 10000;
}  // namespace

std::wstring tLuaTestsScriptPath()
{
    std::wstring sDefault = tPathCombineW(tPathCombineW(tGetUserDocumentsFolder(), L"wqTest"), L"Test.lua");
    tcOptions* pOptions = tGetOptions();
    // The property is added before it is read, and both calls get the same default, so a setting
    // that was never stored yields Test.lua in the wqTest folder under the user's documents.
    pOptions->AddProperty(tTYPE_STRING, kLuaPath, L"TestScript", sDefault,
                          L"The Lua script that the Lua test runs once per listed entry, 10000 times.",
                          tMETATYPE_FILENAME);
    return pOptions->GetString(kLuaPath, L"TestScript", sDefault).ToStdWstring();
}

void tLuaTests()
{
    tcDebugInfo debug("tLuaTests");
    vkLog(L"tLuaTests");
    const std::wstring sScript = tLuaTestsScriptPath();
    tcProgressDialog progress;
    progress.Init(tLocText("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), kLuaRuns, 237);
    for (unsigned i = 0; i < kLuaRuns; ++i)
    {
        // Update is reached only when ShouldUpdate agrees, and a false result from it ends the
        // loop; Done runs either way. The text counts from 1, so i = 0 shows 1/10000.
        if (progress.ShouldUpdate() &&
            !progress.Update(i, wxString::Format(L"%d/%d", static_cast<int>(i + 1), static_cast<int>(kLuaRuns))
                                    .ToStdWstring()))
            break;
        tLuaEntry(sScript);
    }
    progress.Done();
}

void tLuaEntry(const std::wstring& sPath)
{
    tcDebugInfo debug("tLuaEntry");
    tcDocument* pDoc = g_App.GetCurrentDoc();
    tiFrameFace* pFrame = tFrameFace();
    if (sPath.empty() || !pDoc || !pFrame)
        return;
    tcDictionary* pRoot = pDoc->GetDictionary();
    int nFailed = 0;
    wxString sResult;
    for (int s = 0; pRoot && s < pRoot->GetNumLanguages(); ++s)
    {
        tcLanguage* pSection = pRoot->GetLanguage(s);
        CSection* pWindow = pSection ? pFrame->GetSectionWindow(pSection) : nullptr;
        if (!pWindow)
            continue;
        // A copy: the script may add or remove entries.
        const std::vector<tcNode*> apChildren = pSection->GetChildren().ToVector();
        for (size_t k = 0; k < apChildren.size(); ++k)
        {
            auto* pEntry = dynamic_cast<tcEntry*>(apChildren[k]);
            if (!pEntry || !pWindow->IsEntryVisible(pEntry))
                continue;
            gCurrentEntry = pEntry;
            gCurrentNode = pEntry;
            if (!tRequestLoadSafe(pEntry))
                continue;
            vkLogN(L"LuaEntryExec[%d]%s{", static_cast<int>(k), sPath.c_str());
            sResult.clear();
            const int nResult = tLuaExecuteScriptFromFile(sPath, sResult, "main", 0);
            tcLog::LogStr("}", true);
            if (nResult != 0)
                ++nFailed;
        }
    }
    gCurrentEntry = nullptr;
    gCurrentNode = nullptr;
    // sResult is emptied before each run, so the box shows the text of the last run only, and a
    // single failure anywhere in the walk keeps it from appearing.
    if (nFailed == 0 && !sResult.empty())
        tPromptMessageBox(sResult.ToStdWstring(), tLocText("MESSAGETITLE_INFO"), wxOK | wxCENTRE, wxOK);
}
