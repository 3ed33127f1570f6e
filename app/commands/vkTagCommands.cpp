#include "commands/vkTagCommands.h"

#include "commands/vkController.h"

#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "model/vkNodeSet.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkNode.h"
#include "section/Section.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameFace.h"
#include "services/vkWindowList.h"
#include "users/vkPrivileges.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <set>

bool tcSettings::bAllSections = false;

namespace
{
const char* const s_asTagCommandNames[10] = {
    "TAG_ALLSECTIONS_TAGALL",         "TAG_ALLSECTIONS_TAGRANGE",        "TAG_ALLSECTIONS_CLEARALLTAGS",
    "TAG_ALLSECTIONS_INVERTTAGS",     "TAG_ALLSECTIONS_FILTERTAGGED",    "TAG_CURRENTSECTION_TAGALL",
    "TAG_CURRENTSECTION_TAGRANGE",    "TAG_CURRENTSECTION_CLEARALLTAGS", "TAG_CURRENTSECTION_INVERTTAGS",
    "TAG_CURRENTSECTION_FILTERTAGGED"};

// The tagged entries among the window's rows, each once, in row order.
std::vector<tcNode*> TaggedListedNodes(CSection* pSection)
{
    std::vector<tcNode*> apOut;
    std::set<tcNode*> setSeen;
    for (unsigned i = 0; i < pSection->m_apSorted.size(); ++i)
    {
        tcNode* pNode = pSection->GetSortedEntryAt(i);
        if (pNode && pSection->IsTagged(pNode) && setSeen.insert(pNode).second)
            apOut.push_back(pNode);
    }
    return apOut;
}

std::wstring DeleteProgressMessage(unsigned n, unsigned nTotal)
{
    return wxString::Format(L"[%u/%u]", n, nTotal).ToStdWstring() + std::wstring(42, L' ');
}
} // namespace

std::vector<CSection*> CController::GetAllSectionWindows()
{
    std::vector<CSection*> ap;
    const uint32_t n = tGetNumWQWindowsOfType(WQWINDOW_SECTION);
    for (uint32_t i = 0; i < n; ++i)
        if (auto* p = static_cast<CSection*>(tGetWQWindowOfType(i, WQWINDOW_SECTION)))
            ap.push_back(p);
    return ap;
}

std::vector<CSection*> tGetTargetSectionWindows(CSection* pWindow)
{
    if (tcSettings::bAllSections)
        return CController::GetAllSectionWindows();
    if (!pWindow)
        return {};
    return {pWindow};
}

void CController::DoTagCommand(unsigned nCommand)
{
    tcDebugContext context(wxString::Format(L"DoTagCommand_%u", nCommand).wc_str());
    if (!tFrameFace() || !g_App.GetCurrentDoc() || nCommand >= 10)
        return;
    vkLog(L"cmd,%S", s_asTagCommandNames[nCommand]);
    tLogUsage("cmd", s_asTagCommandNames[nCommand]);
    std::vector<CSection*> apTargets;
    if (nCommand < 5)
        apTargets = GetAllSectionWindows();
    else if (CSection* pSelected = tFrameFace()->GetSelectedSectionWindow())
        apTargets.push_back(pSelected);
    tcDebugInfo scope("DoSectionCommand");
    for (CSection* pSection : apTargets)
        DoSectionCommand(pSection, nCommand % 5);
}

void CController::DoSectionCommand(CSection* pSection, unsigned nCommand)
{
    if (!pSection)
        return;
    tcDebugInfo scope("DoSectionCommand");
    switch (nCommand)
    {
    case 0:
    {
        std::vector<tcNode*> apRows;
        apRows.reserve(pSection->m_apSorted.size());
        for (unsigned i = 0; i < pSection->m_apSorted.size(); ++i)
            apRows.push_back(pSection->GetSortedEntryAt(i));
        pSection->TagNodes(apRows);
        pSection->RefreshPreview();
        pSection->m_bRefreshListRows = true;
        break;
    }
    case 1:
        if (!pSection->GetSelectedEntry())
            break;
        pSection->TagRangeToSelectedEntry();
        pSection->RefreshPreview();
        pSection->m_bRefreshListRows = true;
        break;
    case 2:
        pSection->ClearAllTags();
        pSection->RefreshPreview();
        pSection->m_bRefreshListRows = true;
        break;
    case 3:
        pSection->InvertTagged();
        pSection->m_bRefreshListRows = true;
        break;
    case 4: pSection->FilterTagged(); break;
    default: break;
    }
}

void CController::DeleteTaggedEntries(tcDocument* pDoc)
{
    tcDebugInfo scope("DeleteTaggedEntries");
    if (!pDoc || !tMayDeleteEntries(pDoc))
        return;
    std::vector<CSection*> apWindows;
    for (CSection* p : GetAllSectionWindows())
        if (p->GetDocument() == pDoc)
            apWindows.push_back(p);

    size_t nCount = 0;
    for (CSection* p : apWindows)
        for (unsigned i = 0; i < p->m_apSorted.size(); ++i)
            if (p->IsTagged(p->GetSortedEntryAt(i)))
                ++nCount;
    const bool bUser = !tAppNoUserInteraction();
    if (nCount == 0)
    {
        if (bUser)
            tPromptMessageBox(tLocText("MESSAGE_NOTHING_TO_DO"), tLocText("MESSAGE_NOTHING_TO_DO"),
                              wxOK | wxICON_INFORMATION, wxOK);
        return;
    }
    if (bUser && tPromptMessageBox(tLocText("GENERIC_CONFIRM_DANGEROUS"), tLocText("MESSAGETITLE_WARNING"),
                                   wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, wxNO) != wxYES)
        return;

    // A window closed by a deletion's events is not visited any more.
    std::vector<uint64_t> anSerials;
    for (CSection* p : apWindows)
        anSerials.push_back(p->GetSerial());
    bool bCancelled = false;
    for (size_t w = 0; w < apWindows.size() && !bCancelled; ++w)
    {
        CSection* pSection = apWindows[w];
        if (!tSectionWindowAlive(pSection, anSerials[w]))
            continue;
        const std::vector<tcNode*> apTagged = TaggedListedNodes(pSection);
        if (apTagged.empty())
            continue;
        // Forgets every entry that anyone removes from the document meanwhile.
        tcNodeSet set;
        for (tcNode* p : apTagged)
            set.AddNode(p);
        const unsigned nTotal = static_cast<unsigned>(apTagged.size());
        tcProgressDialog progress;
        progress.Init(tLocText("GENERIC_PLEASEWAIT"), DeleteProgressMessage(0, nTotal), nTotal, 237);
        for (unsigned i = 0; i < nTotal; ++i)
        {
            if (progress.ShouldUpdate() && !progress.Update(i, DeleteProgressMessage(i, nTotal)))
            {
                // A cancel stops the whole command, not only this window.
                bCancelled = true;
                break;
            }
            tcNode* pNode = apTagged[i];
            if (!set.NodeInSet(pNode))
                vkLogVisibleWarning(L"Skipping entry that appears to have been remotely deleted (the most likely "
                                    L"reason for this is if another user deleted the entry)");
            else if (pNode->IsKindOfClass(NODE_ENTRY))
                pSection->EntryDelete(static_cast<tcEntry*>(pNode), true);
            else
            {
                pDoc->DeleteTreeFromDoc(pNode);
                delete pNode;
            }
            if (!tSectionWindowAlive(pSection, anSerials[w]))
                break;
        }
        progress.Done();
        if (tSectionWindowAlive(pSection, anSerials[w]))
            pSection->RefreshPreview();
    }
}
