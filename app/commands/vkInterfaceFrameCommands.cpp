/*
 * Maps command names to actions on the main frame and its selected section window, or queues them
 * for the linked corpus program. ICallMethod looks up the frame anew on each call, then compares
 * exact names and two name prefixes; the searches and the tagged loading are free functions that
 * find the selected section themselves, so they also work when called directly. Windows may be
 * absent at any time, hence the null tests before each use.
 */
#include "commands/vkInterfaceFrameCommands.h"

#include "commands/vkController.h"
#include "corpus/DlgCorpSearch.h"
#include "services/vkFrameFace.h"
#include "services/vkSectionFace.h"
#include "server/vkDocumentServer.h"
#include "services/vkLoadGuards.h"
#include "services/vkServiceHooks.h"
#include "services/vkToolPlugins.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkEncoding.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkNode.h"

#include <wx/utils.h>

#include <string>
#include <vector>

namespace
{
// Null when there is no frame or the frame has no selected section, so one test by the caller
// covers both.
tiSectionFace* tTmpSelectedSection()
{
    tiFrameFace* pFrame = tFrameFace();
    return pFrame ? pFrame->GetSelectedSectionFace() : nullptr;
}

// A method that reads its first argument without one is refused here.
bool tMissingArgument(const std::wstring& sMethod, const std::vector<std::wstring>& asArgs)
{
    if (!asArgs.empty())
        return false;
    vkLog(L"TmpWasFrm: %s needs an argument; nothing done", sMethod.c_str());
    return true;
}
}

bool tcInterfaceControllerTmpWasFrm::ICallMethod(const std::string& sMethod, const std::vector<std::wstring>& asArgs)
{
    tiFrameFace* pFrame = tFrameFace();
    if (sMethod == "mdm/open")
    {
        if (pFrame)
            pFrame->OpenMultiDocumentManager(false);
        return true;
    }
    if (sMethod == "mdm/search")
    {
        if (pFrame)
        {
            // The manager is opened before the search command is sent, so that the command finds
            // its window. The arguments go along whole and may be empty.
            pFrame->OpenMultiDocumentManager(false);
            tCallHook("MultiDocCommand", tServiceHooks().MultiDoc.fCommand, std::string("search"), asArgs);
        }
        return true;
    }
    if (sMethod == "documenttools.edit_sections")
    {
        tCallHook("tSectionEditor", tServiceHooks().Commands.fSectionEditor);
        return true;
    }
    // The rest of the chain compares wide text, because the remainder of the name is passed on as
    // wide text as well.
    const std::wstring sName = tFromUTF8(sMethod.c_str());
    if (sName.compare(0, 8, L"section/") == 0)
    {
        // 8 is the length of "section/" and must follow it if the prefix changes:
        // "section/new_entry" leaves "new_entry". An unknown command behind the prefix does
        // nothing but still answers true.
        const std::wstring sCommand = sName.substr(8);
        if (sCommand == L"new_entry")
        {
            if (tMissingArgument(sName, asArgs))
                return true;
            if (tiSectionFace* pSection = tTmpSelectedSection())
                pSection->EntryNew(asArgs[0]);
        }
        else if (sCommand == L"LoadTagged")
            tLoadTaggedEntries();
        return true;
    }
    if (sName == L"search_f6" || sName == L"search_f3" || sName == L"character_info")
    {
        // One test serves all three names, since each branch reads asArgs[0].
        if (tMissingArgument(sName, asArgs))
            return true;
        if (sName == L"search_f6")
            DoF6Search(asArgs[0]);
        else if (sName == L"search_f3")
            DoF3Search(asArgs[0]);
        else if (CController* pController = tController())
            pController->OpenCharacterTool(asArgs[0]);
        return true;
    }
    if (sName.compare(0, 18, L"linkedmode_corpus/") == 0)
    {
        if (tMissingArgument(sName, asArgs))
            return true;
        // 18 is the length of "linkedmode_corpus/", so the text behind the slash becomes the
        // command and the first argument its parameter; further arguments are dropped.
        tQueueClientCommand(tsClientCommand{sName.substr(18), asArgs[0]});
        return true;
    }
    return false;
}

void tLoadTaggedEntries()
{
    vkLog(L"LoadTagged");
    if (tiSectionFace* pSection = tTmpSelectedSection())
    {
        // The busy cursor lasts until the end of this block, also when the loop is left early.
        wxBusyCursor busy;
        std::vector<tcEntry*> apTagged;
        pSection->GetTaggedEntries(apTagged);
        if (!apTagged.empty())
        {
            const int n = static_cast<int>(apTagged.size());
            vkLog(L"LoadTagged:Loading %d entries", n);
            tcProgressDialog progress;
            progress.Init(tLocText("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), static_cast<unsigned>(n),
                          PROGRESS_CAN_ABORT | PROGRESS_APP_MODAL | PROGRESS_ELAPSED_TIME |
                              PROGRESS_ESTIMATED_TIME | PROGRESS_REMAINING_TIME | PROGRESS_AUTO_HIDE);
            // i counts from 1 for the text, while the bar gets the number already finished: with 5
            // entries the first round shows "Loading 1/5" at position 0. An abort is noticed only
            // in a round where ShouldUpdate agrees; entries requested before it stay requested.
            for (int i = 1; i <= n; ++i)
            {
                if (progress.ShouldUpdate() &&
                    !progress.Update(static_cast<unsigned>(i - 1),
                                     L"Loading " + std::to_wstring(i) + L"/" + std::to_wstring(n)))
                    break;
                tRequestLoadSafe(apTagged[static_cast<size_t>(i - 1)]);
            }
        }
    }
    vkLog(L"LoadTagged:Done");
}

void DoF6Search(const std::wstring& sTerm)
{
    vkLog(L"DoF6Search");
    tiSectionFace* pSection = tTmpSelectedSection();
    if (!pSection)
        return;
    vkLog(L"Controller::DoF6Search(%s)", sTerm.c_str());
    // Without a corpus search there is nothing to show or start. Otherwise its tab is brought to
    // the front before the search begins.
    if (!pSection->GetCorpusSearch())
        return;
    pSection->SetSelectedTab(pSection->GetCorpusSearch(), true);
    pSection->GetCorpusSearch()->StartSearch(wxString(sTerm));
}

void DoF3Search(const std::wstring& sTerm)
{
    vkLog(L"DoF3Search");
    tiSectionFace* pSection = tTmpSelectedSection();
    if (!pSection)
        return;
    vkLog(L"Controller::DoF3Search(%s)", sTerm.c_str());
    // Unlike in DoF6Search, a missing panel only skips the tab change; the search itself still
    // runs.
    if (wxWindow* pPanel = pSection->GetSearchPanelWindow())
        pSection->SetSelectedTab(pPanel, true);
    pSection->DoSearch(sTerm, false);
}

void CController::OpenCharacterTool(const std::wstring& sText)
{
    // The assertion answers true when its condition fails, so this branch is the one without a
    // frame and must return before m_pFrame is used.
    if (tSoftAssert(m_pFrame != nullptr, "Controller", 3652, "m_pFrame!=NULL"))
    {
        vkLog(L"OpenCharacterTool");
        return;
    }
    tFaceOf(m_pFrame)->OpenCharacterTool(sText);
}

bool tLaunch_wqCorpusLinked()
{
    tcDebugInfo debug("tLaunch_wqCorpusLinked");
    vkLog(L"tLaunch_wqCorpusLinked");
    tLaunch_wqCorpus();
    return true;
}
