// The compare dialog's actions on the current document: delete, add, merge
// and replace single items, and the batch over many.
#include "compare/vkBatchMerge.h"
#include "compare/vkCompareHost.h"
#include "compare/vkCompareList.h"
#include "compare/vkCompareText.h"
#include "compare/vkDlgCompare.h"
#include "compare/vkRestrict.h"

#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkClone.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "server/vkServedDocument.h"
#include "services/vkPrivileges.h"

#include <wx/defs.h>
#include <wx/string.h>

#include <algorithm>

namespace
{
// Text colour for a row whose entry exists in the current document alone; DoAdd gives it to the
// row it inserts.
const wxColour kOnlyLeft(0, 0, 128);

// The three flags are positional, so read each call with care: overwrite attributes, skip
// duplicates, collect references for the end. bMergeDTDs is fixed to false, so none of the clones
// made here asks for a schema merge.
tcCloneContext MakeClone(tcDocument* pTarget, tcDocument* pSource, bool bOverwrite, bool bSkipDuplicates,
                         bool bRefsAtEnd)
{
    tcCloneContext ctx;
    ctx.pTargetDoc = pTarget;
    ctx.pSourceDoc = pSource;
    ctx.bOverwriteAttributes = bOverwrite;
    ctx.bMergeDTDs = false;
    ctx.bSkipDuplicates = bSkipDuplicates;
    ctx.bRefsAtEnd = bRefsAtEnd;
    return ctx;
}

// Nodes of these classes have no element type to look up, so DoMerge compares them by class type
// and allocates them with their own calls.
bool HasNoElementType(const tcNode* p)
{
    const int n = p->GetClassType();
    return n == NODE_TEXTNODE || n == NODE_CDATA || n == NODE_ERROR;
}

// The current schema's element type of the same name as the node's.
tcElement* TargetType(tcDocument* pDoc, tcNode* pNode)
{
    tcElement* pSource = pNode->GetElement();
    // Each document has its own schema objects, so types are matched by name and not by pointer.
    // Null means the current schema has no counterpart, and DoMerge then skips the child.
    if (!pSource || !pSource->GetName() || !pDoc->GetDTD())
        return nullptr;
    return pDoc->GetDTD()->FindElementByName(pSource->GetName());
}

// Compares type pointers, so pType has to come from the schema of pParent's own document, as
// TargetType delivers it.
tcNode* FirstChildOfType(tcNode* pParent, tcElement* pType)
{
    for (unsigned i = 0; i < pParent->GetNumChildren(); ++i)
        if (pParent->GetChild(static_cast<int>(i))->GetElement() == pType)
            return pParent->GetChild(static_cast<int>(i));
    return nullptr;
}
}

void CDlgCompare::RebuildRefCache(tcLanguage* pSection)
{
    if (!pSection)
        return;
    // A batch rebuilds each changed section once at its end instead of
    // after every entry.
    if (m_bBatchRunning)
        m_aBatchSections.insert(pSection);
    else
        pSection->RebuildRefCache(false);
}

// The deletion goes through the section window, and without one nothing is deleted. Neither the
// counters nor the list rows are adjusted here.
void CDlgCompare::DoDeleteLeft(tsCompareItem* pItem)
{
    if (!pItem || !pItem->pLeft)
        return;
    tcCompareSection* pSection = GetSectionWindowFor(pItem->pLeft);
    if (!pSection)
        return;
    vkLog(L"DoDeleteLeft: Deleting entry");
    pSection->EntryDelete(static_cast<tcEntry*>(pItem->pLeft));
}

// Has two outcomes. An item with an entry only in the other document becomes a pair in its own
// row; an item that already has a current entry keeps it, and the copy gets a new item and, if the
// filters show it, a new row.
void CDlgCompare::DoAdd(tsCompareItem* pItem, int nRow)
{
    vkLog(L"CMP:%s,%d", L"DoAdd", nRow);
    tServerLockForGuiEdit(m_pDocLeft);
    if (tSoftAssert(pItem != nullptr, __FILE__, __LINE__, "pItem"))
        return;
    tcLanguage* pSection = LeftSection();
    if (!pItem->pRight || !pSection || !tMayCreateEntries(m_pDocLeft))
        return;
    auto* pRight = static_cast<tcEntry*>(pItem->pRight);
    // The result is cast to tcEntry without a check, so the type with ID 4 must be one that is
    // allocated as an entry.
    auto* pNew = static_cast<tcEntry*>(m_pDocLeft->AllocateElementByID(4, true, false));
    if (!pNew)
        return;
    // The headword is set ahead of InsertEntry so that the entry already carries it when it joins
    // the section; the rest of the tree follows with CloneTree.
    pNew->SetLemmaSign(pRight->GetLemmaSignL().c_str());
    const int nIndex = pSection->InsertEntry(pNew);
    ++m_Engine.m_nAdded;
    tcCloneContext ctx = MakeClone(m_pDocLeft, m_pDocRight, true, false, false);
    m_bOwnChange = true;
    pNew->CloneTree(pRight, ctx);
    pNew->SetChanged(true, false);
    pNew->SetNew(true, false);
    RebuildRefCache(pSection);
    if (tcCompareSection* pWindow = GetSectionWindowFor(pSection))
        pWindow->OnInsertNewLemma(pNew);
    m_bOwnChange = false;

    tcCompareEngine& e = m_Engine;
    if (!pItem->pLeft)
    {
        // Recompare sets nResult for the new pair, so the counters can be moved only after it: one
        // fewer in the other document alone, one more different or same.
        e.Recompare(pItem, nRow, pNew, pRight);
        --e.m_nOnlyInOther;
        if (pItem->nResult != 0)
            ++e.m_nDifferent;
        else
            ++e.m_nSame;
        return;
    }
    // The pair stays as it is, and the copy becomes an item with a left side only. The result -1
    // keeps it from being taken for an equal pair, which has 0.
    auto* pNewItem = new tsCompareItem;
    pNewItem->nResult = -1;
    pNewItem->pLeft = pNew;
    // The position is clamped to the item list: index 4 gives position 5, index -1 gives 0, and an
    // index past the end appends.
    const size_t nAt = std::min(static_cast<size_t>(std::max(nIndex + 1, 0)), m_apCompareItems.size());
    m_apCompareItems.insert(m_apCompareItems.begin() + static_cast<long>(nAt), pNewItem);
    ++e.m_nOnlyInCurrent;
    if (!IsItemShown(pNewItem) || !m_pList)
        return;
    // Without a valid clicked row there is no place to insert beside, so the whole list is
    // rebuilt.
    if (nRow < 0 || static_cast<size_t>(nRow) >= m_pList->m_aRows.size())
    {
        UpdateList();
        return;
    }
    tsCompareRow& rClicked = m_pList->m_aRows[static_cast<size_t>(nRow)];
    // Labels may not have been filled for this row yet. All of them are filled first because the
    // next step writes column 0 alone.
    if (!rClicked.bLabels)
        FillLabels(rClicked);
    rClicked.asText[0] = GetLemmaSignF(m_pDocLeft, pItem->pLeft, 0, 0, false);
    // Below the clicked row and every following row of the same headword.
    const std::wstring sLemma = pNew->GetLemmaSign() ? pNew->GetLemmaSign() : L"";
    // With the clicked row at 4, rows 5 and 6 of the same headword and row 7 of another, the new
    // row goes in at 7. A row without a current entry also ends the run.
    size_t nInsert = static_cast<size_t>(nRow) + 1;
    while (nInsert < m_pList->m_aRows.size())
    {
        tsCompareItem* p = m_pList->m_aRows[nInsert].pItem;
        const wchar_t* s = p && p->pLeft ? static_cast<tcEntry*>(p->pLeft)->GetLemmaSign() : nullptr;
        if (!s || sLemma != s)
            break;
        ++nInsert;
    }
    tsCompareRow r;
    r.pItem = pNewItem;
    r.asText[0] = GetLemmaSignF(m_pDocLeft, pNew, 0, 0, false);
    r.bLabels = true;
    r.bColoured = true;
    r.colour = kOnlyLeft;
    // Indices from nInsert on shift by one: an insertion at 7 turns the selected rows 4 and 9 into
    // 4 and 10.
    m_pList->m_aRows.insert(m_pList->m_aRows.begin() + static_cast<long>(nInsert), r);
    // The selected rows below the new one move down with their items.
    for (int& n : m_anSelectedRows)
        if (n >= static_cast<int>(nInsert))
            ++n;
    // The flag marks the clearing and reselecting as the dialog's own work. The loop below walks
    // m_anSelectedRows, so that vector must not change while rows are being selected.
    m_bFilling = true;
    m_pList->ClearSelection();
    m_pList->RowsChanged();
    for (int n : m_anSelectedRows)
        m_pList->SelectRow(n, true);
    m_bFilling = false;
    e.m_bPreviewDirty = true;
}

// Brings the other entry's content into the current one. Clone handles the entry node itself, then
// the children are taken one at a time: by content when m_bSameID is off, by type and node ID when
// it is on. Both entries must exist, and the counters are corrected from the result of a new
// comparison.
void CDlgCompare::DoMerge(tsCompareItem* pItem, int nRow)
{
    if (!pItem || !pItem->pLeft || !pItem->pRight || !tMayEditEntries(m_pDocLeft))
        return;
    tServerLockForGuiEdit(m_pDocLeft);
    auto* L = static_cast<tcEntry*>(pItem->pLeft);
    tcNode* R = pItem->pRight;
    const std::vector<tcElement*> apExcluded =
        m_pRestrict ? m_pRestrict->ExcludedElements() : std::vector<tcElement*>();
    auto excluded = [&](tcElement* p) {
        return std::find(apExcluded.begin(), apExcluded.end(), p) != apExcluded.end();
    };
    // Attributes are not overwritten with this context, so it suits adding to the current entry;
    // the same-ID branch needs a second context for sub-trees it replaces.
    tcCloneContext ctx = MakeClone(m_pDocLeft, m_pDocRight, false, m_bSkipDuplicateSubtreesDuringMerge, false);
    // Excluded types stay out at every depth of the copy too.
    for (tcElement* p : apExcluded)
        ctx.aIgnoreFields.push_back({p, nullptr});

    m_bOwnChange = true;
    L->Clone(R, ctx);
    bool bFailed = false;
    if (!m_bSameID)
    {
        // A yes or no is enough for the duplicate test, so the compare stops at the first
        // difference and collects nothing. Type IDs are ignored because two schemas can number the
        // same type differently.
        tsCompareContext cmp = m_Engine.m_CompareState.Context;
        cmp.bAttrTypesStrict = m_Engine.m_bAttrTypesStrict;
        cmp.bCompareElementTypeIDs = false;
        cmp.bCompareElementTypesByName = m_Engine.m_bCompareElementTypesByName;
        cmp.bCompareNodeIDs = m_Engine.m_bCompareNodeIDs;
        cmp.bCompareAutoNumbers = false;
        cmp.bHighlights = false;
        cmp.bContinueAfterDiff = false;
        cmp.bCollectDiffs = false;
        for (unsigned i = 0; i < R->GetNumChildren() && !bFailed; ++i)
        {
            tcNode* c = R->GetChild(static_cast<int>(i));
            const bool bPlain = HasNoElementType(c);
            tcElement* E = bPlain ? nullptr : TargetType(m_pDocLeft, c);
            // Text-like nodes have no type and so cannot be excluded by one. Other children are
            // dropped when the current schema lacks their type or the user has unticked it.
            if (!bPlain && (!E || excluded(E)))
                continue;
            if (m_bSkipDuplicateSubtreesDuringMerge)
            {
                bool bDuplicate = false;
                // The child count is read anew on each pass, so children added earlier in this
                // merge are compared too: two equal sub-trees in the other entry are added once.
                for (unsigned k = 0; k < L->GetNumChildren() && !bDuplicate; ++k)
                {
                    tcNode* d = L->GetChild(static_cast<int>(k));
                    const bool bSameKind = bPlain ? d->GetClassType() == c->GetClassType() : d->GetElement() == E;
                    if (!bSameKind)
                        continue;
                    // Each comparison gets its own copy, so nothing it may write into the context
                    // carries over to the next.
                    tsCompareContext one = cmp;
                    bDuplicate = d->CompareTree(c, one);
                }
                if (bDuplicate)
                    continue;
            }
            if (!bPlain)
            {
                tcChildRelation rel;
                // If the schema gives no relation between the entry and this type, the child is
                // treated as repeatable and simply added.
                if (!L->GetElement() || !L->GetElement()->GetChildByID(E->GetID(), rel))
                    rel.eConstraint = CHILD_ZEROORMORE;
                // A type allowed at most once must not get a second child. If the entry already
                // has one, the other sub-tree is cloned into it; if not, a new child is added as
                // usual.
                if (rel.eConstraint == CHILD_ONE || rel.eConstraint == CHILD_ZEROORONE)
                    if (tcNode* pFirst = FirstChildOfType(L, E))
                    {
                        pFirst->CloneTree(c, ctx);
                        continue;
                    }
            }
            tcNode* pNewChild = nullptr;
            switch (c->GetClassType())
            {
            case NODE_TEXTNODE:
                pNewChild = m_pDocLeft->AllocateTextNode();
                break;
            case NODE_CDATA:
                pNewChild = m_pDocLeft->AllocateCDataNode();
                break;
            case NODE_ERROR:
                pNewChild = m_pDocLeft->AllocateErrorNode();
                break;
            default:
                pNewChild = m_pDocLeft->AllocateElement(E, true, false);
                break;
            }
            if (tSoftAssert(pNewChild != nullptr, __FILE__, __LINE__, "pNewChild!=NULL"))
            {
                // What was added so far is kept and stamped below.
                bFailed = true;
                break;
            }
            L->AddChildOrdered(pNewChild);
            pNewChild->CloneTree(c, ctx);
        }
    }
    else
    {
        // Used for children found on both sides: the other document's attribute values win here,
        // and no duplicates are skipped.
        tcCloneContext ctxSame = MakeClone(m_pDocLeft, m_pDocRight, true, false, false);
        for (tcElement* p : apExcluded)
            ctxSame.aIgnoreFields.push_back({p, nullptr});
        for (unsigned i = 0; i < R->GetNumChildren(); ++i)
        {
            tcNode* c = R->GetChild(static_cast<int>(i));
            if (HasNoElementType(c))
                continue;
            tcElement* E = TargetType(m_pDocLeft, c);
            if (!E)
                continue;
            tcNode* pMatch = nullptr;
            for (unsigned k = 0; k < L->GetNumChildren() && !pMatch; ++k)
            {
                tcNode* d = L->GetChild(static_cast<int>(k));
                // Both type and ID have to agree. A child with ID 17 updates the current child of
                // that type with ID 17, while an ID 17 of another type is no match.
                if (d->GetElement() == E && d->GetID() == c->GetID())
                    pMatch = d;
            }
            // Exclusion is tested on the current schema's type, the value conditions on the other
            // document's node, because CRestrict takes the two from different documents.
            if (excluded(E) || (m_pRestrict && !m_pRestrict->MeetsConditions(c)))
                continue;
            if (!pMatch)
            {
                tcNode* pNewChild = m_pDocLeft->AllocateElement(E, true, false);
                if (tSoftAssert(pNewChild != nullptr, __FILE__, __LINE__, "pNewChild!=NULL"))
                {
                    bFailed = true;
                    break;
                }
                L->AddChildOrdered(pNewChild);
                pNewChild->CloneTree(c, ctx);
                continue;
            }
            // The matched child is emptied and refilled, so sub-elements found only in the current
            // version go. The references saved during the removal are recreated once the new
            // content is in place.
            std::vector<tsSenseRef> aRefs;
            RemoveChildrenSaveSenseRefs(m_pDocLeft, L, pMatch, aRefs);
            pMatch->CloneTree(c, ctxSame);
            TryRecreateSenseRefs(L, aRefs);
        }
    }
    (void)bFailed;
    // Recompare overwrites nResult, so the earlier state has to be remembered here for the
    // counters.
    const bool bWasDifferent = pItem->nResult != 0;
    L->SetChanged(true, true);
    tNodeModified(m_pDocLeft, L, true, true);
    if (tcLanguage* pSection = tGetNodeLanguage(L))
        RebuildRefCache(pSection);
    m_Engine.Recompare(pItem, nRow, L, R);
    // Only a change from different to same moves the counters. A merge that leaves differences, or
    // a pair that was equal before, leaves them alone.
    if (bWasDifferent && pItem->nResult == 0)
    {
        --m_Engine.m_nDifferent;
        ++m_Engine.m_nSame;
    }
    if (tcCompareSection* pWindow = GetSectionWindowFor(L))
        pWindow->MarkEntryChanged(L);
    m_bOwnChange = false;
}

// Makes the current entry a copy of the other one while keeping the node itself, its attribute 6
// and, where possible, its sense references. The order matters: save, empty, clone, recreate,
// write back.
void CDlgCompare::DoReplace(tsCompareItem* pItem, int nRow)
{
    vkLog(L"DoReplace");
    tServerLockForGuiEdit(m_pDocLeft);
    if (tSoftAssert(pItem != nullptr, __FILE__, __LINE__, "pItem"))
        return;
    if (!pItem->pLeft || !pItem->pRight || !tMayEditEntries(m_pDocLeft))
        return;
    auto* L = static_cast<tcEntry*>(pItem->pLeft);
    tcNode* R = pItem->pRight;
    m_bOwnChange = true;
    // Read before the attributes are reset below and written back after the clone, so the entry
    // keeps its own value and not the other entry's.
    const int nHomNum = L->GetAttributeIByID(6);
    std::vector<tsSenseRef> aRefs;
    RemoveChildrenSaveSenseRefs(m_pDocLeft, L, L, aRefs);
    // CloneTree brings in the other entry's values; resetting first keeps old values from
    // surviving where the other entry has none.
    if (tcElement* pType = L->GetElement())
        for (unsigned i = 0; i < pType->GetNumAttributes(); ++i)
            L->ResetAttributeValue(static_cast<int>(i));
    tcCloneContext ctx = MakeClone(m_pDocLeft, m_pDocRight, true, false, true);
    L->CloneTree(R, ctx);
    TryRecreateSenseRefs(L, aRefs);
    // The clone gathers its references as parallel left and right lists because bRefsAtEnd is set.
    // They are cloned in a second pass, when the whole tree exists, without overwriting
    // attributes.
    for (size_t i = 0; i < ctx.apRefL.size() && i < ctx.apRefR.size(); ++i)
    {
        tcCloneContext fresh = MakeClone(m_pDocLeft, m_pDocRight, false, true, false);
        ctx.apRefL[i]->Clone(ctx.apRefR[i], fresh);
    }
    if (L->GetElement() && L->GetElement()->FindAttributeByID(6))
        L->SetAttributeIByID(6, nHomNum);
    const bool bWasDifferent = pItem->nResult != 0;
    L->SetChanged(true, false);
    if (tcLanguage* pSection = tGetNodeLanguage(L))
        RebuildRefCache(pSection);
    m_Engine.Recompare(pItem, nRow, L, R);
    if (bWasDifferent && pItem->nResult == 0)
    {
        ++m_Engine.m_nSame;
        --m_Engine.m_nDifferent;
    }
    if (tcCompareSection* pWindow = GetSectionWindowFor(L))
        pWindow->MarkEntryChanged(L);
    m_bOwnChange = false;
}

// Runs the single-item actions over the selection or over all items, then rebuilds the touched
// sections and reports the counts. Cancelling stops between two items: what was done stays, and
// the summary still appears.
void CDlgCompare::DoBatchMerge(const tsBatchMergeOptions& options)
{
    tcDebugInfo debug("DoBatchMerge");
    vkLog(L"DoBatchMerge");
    tServerLockForGuiEdit(m_pDocLeft);
    // A copy of the pointers, so a change to the selection or the item list during the run cannot
    // disturb the loop. The items themselves are shared.
    const std::vector<tsCompareItem*> apWork = options.bSelection ? m_apSelectedItems : m_apCompareItems;
    tcProgressDialog progress;
    const std::wstring sMerging = tLocText("MERGE_BATCH_MERGING");
    progress.Init(sMerging, sMerging + L"           ", 100, 7);
    int nAdded = 0, nReplaced = 0, nMerged = 0;
    bool bCancelled = false;
    m_bBatchRunning = true;
    int nLastRow = -1;
    for (size_t i = 0; i < apWork.size(); ++i)
    {
        const bool bShown = progress.ShouldUpdate();
        // The percentage comes from the position before the item is handled: with 3 items it runs
        // 0, 33, 66. An empty work list never gets here, so there is no division by zero.
        if (bShown &&
            !progress.Update(static_cast<unsigned>(static_cast<double>(i) / apWork.size() * 100.0), sMerging))
        {
            bCancelled = true;
            break;
        }
        tsCompareItem* pItem = apWork[i];
        // Searching from just after the last row found keeps a long batch from scanning the list
        // from the top each time. Items without a row leave the start point unchanged.
        const int nRow = FindRow(pItem, nLastRow + 1);
        if (nRow >= 0)
            nLastRow = nRow;
        // The list is drawn only when the progress is: the rows scrolled to
        // in between would never be seen.
        if (nRow >= 0 && m_pList && (bShown || i + 1 == apWork.size()))
            m_pList->EnsureVisible(nRow);
        const bool bPair = pItem->pLeft && pItem->pRight && pItem->nResult != 0;
        if (bPair)
        {
            // The options rank in this order, and the first one set decides. With bReplaceAll a
            // pair whose other entry is not newer stays untouched, even if bMergeAll is set too.
            if (options.bReplaceAllAlways)
            {
                DoReplace(pItem, nRow);
                ++nReplaced;
            }
            else if (options.bReplaceAll)
            {
                if (tCompareOtherIsNewer(pItem->pLeft, pItem->pRight))
                {
                    DoReplace(pItem, nRow);
                    ++nReplaced;
                }
            }
            else if (options.bMergeAll)
            {
                DoMerge(pItem, nRow);
                ++nMerged;
            }
        }
        // Only items without a current entry qualify, so the batch does not create second copies
        // beside existing pairs.
        if (options.bAddAll && pItem->pRight && !pItem->pLeft)
        {
            DoAdd(pItem, nRow);
            ++nAdded;
        }
    }
    // Sections were only noted during the run. The set holds each once, so a thousand changed
    // entries in one section cost a single rebuild.
    m_bBatchRunning = false;
    for (tcLanguage* pSection : m_aBatchSections)
        pSection->RebuildRefCache(false);
    m_aBatchSections.clear();
    progress.Done();
    if (bCancelled && !g_App.GetNoUserInteraction())
        tPromptMessageBox(L"Cancelled", tLocText("MESSAGETITLE_INFO"), wxOK | wxICON_INFORMATION, wxOK);
    UpdateTitle();
    const std::wstring sSummary = tLocText("MERGE_BATCH_SUMMARY");
    wxString s = wxString::Format(L"%s:", sSummary) + wxString(L' ', 23) + L"\n";
    s += wxString::Format(L"%s: %d\n", tLocText("MERGE_BATCH_ADDED"), nAdded);
    s += wxString::Format(L"%s: %d\n", tLocText("MERGE_BATCH_REPLACED"), nReplaced);
    s += wxString::Format(L"%s: %d", tLocText("MERGE_BATCH_MERGED"), nMerged);
    vkLog(L"CMP:Batch merge: added %d, replaced %d, merged %d", nAdded, nReplaced, nMerged);
    tPromptMessageBox(s.ToStdWstring(), sSummary, wxOK | wxICON_INFORMATION, wxOK);
}
