/*
 * Runs the ten tag commands on section windows and deletes a document's tagged entries.
 * DoTagCommand turns a command number into a list of windows and one of five actions, and
 * DoSectionCommand carries that action out on each window. DeleteTaggedEntries works apart from
 * them: it gathers the document's windows, asks for confirmation, then deletes window by window. A
 * deletion can close windows or remove further nodes, so it rechecks both as it goes. Tags are
 * read and changed through tiSectionFace.
 */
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
#include "services/vkSectionFace.h"
#include "services/vkUsageLog.h"
#include "services/vkFrameFace.h"
#include "services/vkWindowList.h"
#include "services/vkPrivileges.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <set>

bool tcSettings::bAllSections = false;

namespace
{
// Indexed by command number: 0 to 4 act on all section windows, 5 to 9 on the selected one, with
// the same five actions in the same order in both halves. Command 7, for instance, is the current
// section's clear, since 7 % 5 = 2 is the clear case in DoSectionCommand. The names feed the logs;
// the dispatch goes by number alone.
const char* const s_asTagCommandNames[10] = {
    "TAG_ALLSECTIONS_TAGALL",         "TAG_ALLSECTIONS_TAGRANGE",        "TAG_ALLSECTIONS_CLEARALLTAGS",
    "TAG_ALLSECTIONS_INVERTTAGS",     "TAG_ALLSECTIONS_FILTERTAGGED",    "TAG_CURRENTSECTION_TAGALL",
    "TAG_CURRENTSECTION_TAGRANGE",    "TAG_CURRENTSECTION_CLEARALLTAGS", "TAG_CURRENTSECTION_INVERTTAGS",
    "TAG_CURRENTSECTION_FILTERTAGGED"};

// The tagged entries among the window's rows, each once, in row order.
std::vector<tcNode*> TaggedListedNodes(tiSectionFace* pSection)
{
    std::vector<tcNode*> apOut;
    std::set<tcNode*> setSeen;
    for (unsigned i = 0; i < pSection->GetSortedEntryCount(); ++i)
    {
        tcNode* pNode = pSection->GetSortedEntryAt(i);
        // insert().second is false for a node already seen, so a node listed on two rows is
        // returned, and later deleted, once.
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

std::vector<tiSectionFace*> CController::GetAllSectionWindows()
{
    std::vector<tiSectionFace*> ap;
    const uint32_t n = tGetNumWQWindowsOfType(WQWINDOW_SECTION);
    // The cast yields null for a window that lacks the interface, so the result holds no null and
    // can be shorter than n.
    for (uint32_t i = 0; i < n; ++i)
        if (auto* p = dynamic_cast<tiSectionFace*>(tGetWQWindowOfType(i, WQWINDOW_SECTION)))
            ap.push_back(p);
    return ap;
}

std::vector<tiSectionFace*> tGetTargetSectionWindows(tiSectionFace* pWindow)
{
    // The switch is tested first, so with it on even a null pWindow yields all windows.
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
    std::vector<tiSectionFace*> apTargets;
    // With no section selected, commands 5 to 9 leave the list empty and the loop below does
    // nothing.
    if (nCommand < 5)
        apTargets = GetAllSectionWindows();
    else if (tiSectionFace* pSelected = tFrameFace()->GetSelectedSectionFace())
        apTargets.push_back(pSelected);
    tcDebugInfo scope("DoSectionCommand");
    for (tiSectionFace* pSection : apTargets)
        DoSectionCommand(pSection, nCommand % 5);
}

void CController::DoSectionCommand(tiSectionFace* pSection, unsigned nCommand)
{
    if (!pSection)
        return;
    tcDebugInfo scope("DoSectionCommand");
    switch (nCommand)
    {
    case 0:
    {
        std::vector<tcNode*> apRows;
        apRows.reserve(pSection->GetSortedEntryCount());
        for (unsigned i = 0; i < pSection->GetSortedEntryCount(); ++i)
            apRows.push_back(pSection->GetSortedEntryAt(i));
        pSection->TagNodes(apRows);
        pSection->RefreshPreview();
        pSection->SetRefreshListRows();
        break;
    }
    case 1:
        if (!pSection->GetSelectedEntry())
            break;
        pSection->TagRangeToSelectedEntry();
        pSection->RefreshPreview();
        pSection->SetRefreshListRows();
        break;
    case 2:
        pSection->ClearAllTags();
        pSection->RefreshPreview();
        pSection->SetRefreshListRows();
        break;
    case 3:
        pSection->InvertTagged();
        pSection->SetRefreshListRows();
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
    std::vector<tiSectionFace*> apWindows;
    for (tiSectionFace* p : GetAllSectionWindows())
        if (p->GetDocument() == pDoc)
            apWindows.push_back(p);

    size_t nCount = 0;
    for (tiSectionFace* p : apWindows)
        for (unsigned i = 0; i < p->GetSortedEntryCount(); ++i)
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
    // Kept parallel to apWindows by index. The serial goes with the pointer into each alive check
    // because a new window could be given a freed one's address.
    for (tiSectionFace* p : apWindows)
        anSerials.push_back(p->GetSerial());
    bool bCancelled = false;
    for (size_t w = 0; w < apWindows.size() && !bCancelled; ++w)
    {
        tiSectionFace* pSection = apWindows[w];
        if (!tSectionFaceAlive(pSection, anSerials[w]))
            continue;
        // Taken when this window's turn comes, so it reflects what deletions in earlier windows
        // did to the rows, and copied because the loop below changes the rows it would otherwise
        // be walking.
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
            // Membership is looked up by pointer before pNode is dereferenced, since an earlier
            // deletion may already have freed the node.
            if (!set.NodeInSet(pNode))
                vkLogVisibleWarning(L"Skipping entry that appears to have been remotely deleted (the most likely "
                                    L"reason for this is if another user deleted the entry)");
            else if (pNode->IsKindOfClass(NODE_ENTRY))
                pSection->EntryDelete(static_cast<tcEntry*>(pNode), true);
            else
            {
                // A node that is no entry is taken out of the document first and then freed here;
                // entries go through the window's EntryDelete instead.
                pDoc->DeleteTreeFromDoc(pNode);
                delete pNode;
            }
            // The deletion may have closed this window; leaving the loop keeps pSection from being
            // used again, and the next window still gets its turn.
            if (!tSectionFaceAlive(pSection, anSerials[w]))
                break;
        }
        progress.Done();
        if (tSectionFaceAlive(pSection, anSerials[w]))
            pSection->RefreshPreview();
    }
}
