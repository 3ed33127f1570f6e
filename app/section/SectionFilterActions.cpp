// The section window's filter actions: the nodes the ticked conditions
// highlight, handed to one action of the Advanced menu's table.
#include "section/Section.h"

#include "model/vkFilter.h"
#include "model/vkHighlight.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "panels/vkNodeListActions.h"
#include "services/vkLoadGuards.h"
#include "services/vkPrivileges.h"

#include <wx/string.h>
#include <wx/utils.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace
{
// No is the default button and the fallback answer, so only an explicit Yes goes ahead.
bool Confirm(const std::wstring& sText)
{
    return tPromptMessageBox(sText, tLocText("MESSAGETITLE_CONFIRM"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                             wxNO) == wxYES;
}
} // namespace

// An action runs in one of two ways. With bCollect the matches of all entries are gathered,
// confirmed and applied in one call; without it fApply runs after each passing entry, with no
// confirmation and no refresh from here.
void CSection::Do_Filter_Action(unsigned nIndex)
{
    tcDebugInfo dbg("Do_Filter_Action");
    vkLog(L"Do_Filter_Action");
    const std::vector<tsFilterAction>& aActions = tGetFilterActions();
    // The index refers to the action table; one past its end is ignored.
    if (nIndex >= aActions.size())
        return;
    const tsFilterAction& action = aActions[nIndex];
    vkLog(L"FILTER:");
    vkLog(L"Filter action: %s", action.sName);
    const bool bNoUser = g_App.GetNoUserInteraction();
    if (action.nPrivilege != 0 && !tUserHasPrivilege(action.nPrivilege, m_pDoc))
    {
        const wchar_t* sMessage = L"Sorry, you do not have the required privileges to perform this action";
        if (bNoUser)
            vkLogVisibleWarning(L"%s", sMessage);
        else
            tPromptMessageBox(sMessage, tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_WARNING, wxOK);
        return;
    }
    vkLog(L"FILTER:");
    vkLog(L"Init action: %s", action.sName);
    // An action may prepare itself here, and a false result cancels it before any entry is loaded.
    if (action.fInit && !action.fInit(m_pDoc, this))
        return;
    tcNode* pSection = m_pLanguage ? static_cast<tcNode*>(m_pLanguage) : m_pSectionNode;
    if (!pSection || tRequestLoadAll(m_pLanguage) <= 0)
        return;
    // Receives the filter objects made for this run; they are deleted after the loop, when pFilter
    // is no longer used.
    std::vector<tcFilter*> apLocal;
    tcFilter* pFilter = BuildPanelFilter(apLocal);
    std::vector<tcNode*> apNodes;
    {
        wxBusyCursor busy;
        std::vector<tsHighlight> aHighlights;
        std::unordered_set<tcNode*> setEntryNodes;
        // The loop walks a copy of the child list, because fApply may run between two entries and
        // the live list could change under it.
        const std::vector<tcNode*> apEntries = pSection->GetChildren().ToVector();
        for (tcNode* pEntry : apEntries)
        {
            if (!pEntry)
                continue;
            tRequestLoadSafe(pEntry);
            // The highlights must be emptied for each entry, otherwise nodes of an earlier entry
            // would be handed on again.
            aHighlights.clear();
            if (!pFilter->Pass(pEntry, &aHighlights))
                continue;
            setEntryNodes.clear();
            // Several conditions can highlight the same node; the set lets it through once and
            // keeps the order. Highlights A, B, A give the nodes A, B.
            for (const tsHighlight& h : aHighlights)
                if (h.pNode && setEntryNodes.insert(h.pNode).second)
                    apNodes.push_back(h.pNode);
            if (!action.bCollect)
            {
                // The list can be empty here, when an entry passes without highlighting a node.
                action.fApply(m_pDoc, apNodes);
                apNodes.clear();
            }
        }
    }
    for (tcFilter* p : apLocal)
        delete p;
    if (!action.bCollect)
    {
        vkLog(L"FILTER:");
        vkLog(L"Cleanup action: %s", action.sName);
        if (action.fCleanup)
            action.fCleanup();
        return;
    }
    if (apNodes.empty())
    {
        if (!bNoUser)
            tPromptMessageBox(L"No matching elements", tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_WARNING, wxOK);
        return;
    }
    // Without a user the question is skipped and the action goes ahead.
    if (!bNoUser &&
        !Confirm(wxString::Format(L"CAUTION! Are you sure you want to apply the following action to ALL matching "
                                  L"elements in the document:\r\n\r\n* %s\r\n\r\nNumber of matching elements: %d",
                                  action.sName, static_cast<int>(apNodes.size()))
                     .ToStdWstring()))
        return;
    vkLog(L"FILTER:");
    vkLog(L"Apply action: %s", action.sName);
    action.fApply(m_pDoc, apNodes);
    vkLog(L"FILTER:");
    vkLog(L"Cleanup action: %s", action.sName);
    if (action.fCleanup)
        action.fCleanup();
    RefreshEverything();
}
