/*
 * Compares one section of the current document with one of another by a merge walk over two sorted
 * entry lists, making one item per step. Both lists are ordered by the same rule the walk tests
 * with, so entries with equal keys meet; matched pairs then get a content comparison that settles
 * same or different. The items and four counters are shared state: CompareDatabases only adds to
 * them, so CleanExistingCompare has to reset them before a new run. Later edits go through
 * Recompare and OnEntryPreDelete, and whatever the user sees is reached through View().
 */
#include "compare/vkCompareEngine.h"
#include "compare/vkCompareText.h"

#include "export/vkExportFormatted.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkHTMLGenerator.h"
#include "model/vkHighlight.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "foundation/vkParallel.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkUtils.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkSpecialType.h"
#include "model/vkStyle.h"
#include "services/vkEntryHelpers.h"
#include "settings/vkOptions.h"
#include "scripting/vkLua.h"
#include "services/vkLoadGuards.h"

#include <algorithm>

tsCompareState::tsCompareState()
{
    // This is only a template. MakeContext overwrites the attribute type, element type, node ID
    // and continue flags in its copy, so changing those here has no effect on a pair comparison,
    // while the timestamp and auto number flags do carry through.
    Context.bAttrTypesStrict = true;
    Context.bCompareAttributesByName = false;
    Context.bCompareTimestamps = false;
    Context.bCompareElementTypeIDs = true;
    Context.bCompareElementTypesByName = false;
    Context.bCompareNodeIDs = false;
    Context.bCompareAutoNumbers = true;
    Context.bHighlights = false;
    Context.bContinueAfterDiff = false;
    Context.bCollectDiffs = false;
}

// The defaults are strings, and two of them have a second copy as the fallback in
// ReadCompareStateSettings. Change both together, or a missing option and a registered one would
// give different results.
void tCompareMergeAddPreferences(tcProperties* pOptions)
{
    if (!pOptions)
        return;
    pOptions->AddProperty(tTYPE_BOOL, L"/Compare", L"AttrTypesStrict", L"true",
                          L"Strict attribute data type comparison (if attribute data types differ, regard as different)",
                          tMETATYPE_UNSPECIFIED);
    pOptions->AddProperty(
        tTYPE_BOOL, L"/CompareMerge", L"CompareAttributesByName", L"OFF",
        L"[beta] Ignore attribute order; compare attributes by name instead of the stricter default that uses "
        L"attribute order. This can be useful if compared elements don't have the same number of attributes, or if "
        L"they're in a different order.",
        tMETATYPE_UNSPECIFIED);
    pOptions->AddProperty(
        tTYPE_BOOL, L"/CompareMerge", L"CompareElementTypeIDs", L"true",
        L"If element descriptor IDs are different, regard as different. By default, usually the element IDs are "
        L"compared instead of the name - it is a good idea to have at least one of CompareElementTypeIDs or "
        L"CompareElementTypesByName set to true. (default: true)",
        tMETATYPE_UNSPECIFIED);
    pOptions->AddProperty(
        tTYPE_BOOL, L"/CompareMerge", L"CompareElementTypesByName", L"false",
        L"If element names are different, regard as different. By default, usually the element IDs are compared "
        L"instead of the name - it is a good idea to have at least one of CompareElementTypeIDs or "
        L"CompareElementTypesByName set to true. (default: false)",
        tMETATYPE_UNSPECIFIED);
    pOptions->AddProperty(tTYPE_BOOL, L"/CompareMerge", L"CompareNodeIDs", L"false",
                          L"If element node instance IDs are different, regard as different (default: false)",
                          tMETATYPE_UNSPECIFIED);
    pOptions->AddProperty(
        tTYPE_BOOL, L"/CompareMerge", L"EntryListCompareEntriesByNodeID", L"0",
        L"[Advanced] Compare entries in the entry list by the unique node ID of each entry instead of by headword; "
        L"this can help to create a 'stable' compare/merge entry list if doing data remodelling work that affects "
        L"the entry headword. For wqTerm documents this is effectively always ON. Note this doesn't actually sort "
        L"the list by entry node ID - it embarks from the original order, and merely compares by node ID. "
        L"(default: OFF)",
        tMETATYPE_UNSPECIFIED);
    pOptions->AddProperty(
        tTYPE_BOOL, L"/CompareMerge", L"SkipDuplicateSubtreesDuringMerge", L"true",
        L"Attempt to smartly skip duplicate sub-trees during merge. If this is true you may occasionally lose "
        L"'legitimate' subtree duplicates; if false, you may end up with extra duplicate subtrees during merge (in "
        L"which case you won't lose data, but it may be an extra inconvenience to remove these) (default: true)",
        tMETATYPE_UNSPECIFIED);
}

// Only two settings land in the state. The other comparison flags are members of the engine and
// enter through MakeContext. Without options the state keeps what it had.
void ReadCompareStateSettings(tsCompareState& state, tcOptions* pOptions)
{
    if (!pOptions)
        return;
    state.bCompareByNodeID = pOptions->GetBool(L"/CompareMerge", L"EntryListCompareEntriesByNodeID", false);
    state.Context.bCompareAttributesByName = pOptions->GetBool(L"/CompareMerge", L"CompareAttributesByName", false);
}

void InitCompare(tsCompareState& state)
{
    tcDebugInfo trace("InitCompare");
    vkLog(L"InitCompare");
    // Cleared first, because the blocks below fill these only for term documents; otherwise a
    // reused state would keep pointers into the documents of an earlier compare.
    state.pTermAttrLeft = state.pTermAttrRight = nullptr;
    state.pTermTypeLeft = state.pTermTypeRight = nullptr;
    if (state.pDocLeft && tIsTermDocument(state.pDocLeft))
    {
        state.pTermTypeLeft = state.pDocLeft->FindSpecial(SPECIAL_TERM_TERM, false);
        if (g_pIndexByAttribute)
            state.pTermAttrLeft = g_pIndexByAttribute;
    }
    if (state.pDocRight && tIsTermDocument(state.pDocRight))
    {
        state.pTermTypeRight = state.pDocRight->FindSpecial(SPECIAL_TERM_TERM, false);
        // An attribute belongs to the DTD of its own document, so the left one can't be used on
        // the right. Its counterpart is looked up by element and attribute name, with empty
        // strings standing in for null names. If the left side has no attribute, the right one
        // stays null and the term type serves instead.
        if (state.pTermAttrLeft)
        {
            tcElement* pOwner = state.pTermAttrLeft->GetOwnerElement();
            const wchar_t* sElement = pOwner && pOwner->GetName() ? pOwner->GetName() : L"";
            const wchar_t* sAttr = state.pTermAttrLeft->GetName() ? state.pTermAttrLeft->GetName() : L"";
            state.pTermAttrRight = tFindAttributeByName(state.pDocRight->GetDTD(), sElement, sAttr);
        }
    }
}

bool tcReportSink::Write(const std::string& s)
{
    if (m_bFailed)
        return false;
    // An empty string succeeds without reaching WriteBytes, unless an earlier write has already
    // failed.
    if (!s.empty() && !WriteBytes(s.data(), s.size()))
        m_bFailed = true;
    return !m_bFailed;
}

tcCompareEngine::tcCompareEngine() = default;

tcCompareEngine::~tcCompareEngine() { ClearItems(); }

// The engine owns the items, and the selection list points at the same objects, so both are
// emptied together to leave no dangling pointers. The counters are not touched here; a caller that
// goes on using the engine must zero them too.
void tcCompareEngine::ClearItems()
{
    for (tsCompareItem* p : m_apCompareItems)
        delete p;
    m_apCompareItems.clear();
    m_apSelectedItems.clear();
    m_anSelectedRows.clear();
}

bool tcCompareEngine::CountersConsistent() const
{
    // The cast widens the whole sum, so four large 32-bit counters can't overflow it. The sign
    // tests catch errors that cancel out: with 2 items, 3 same and -1 different add up correctly
    // but are still refused.
    return int64_t(m_nSame) + m_nDifferent + m_nOnlyInCurrent + m_nOnlyInOther == int64_t(m_apCompareItems.size()) &&
           m_nSame >= 0 && m_nDifferent >= 0 && m_nOnlyInCurrent >= 0 && m_nOnlyInOther >= 0;
}

void tiCompareView::UpdateRow(tsCompareItem*, int) {}
// With -1 Recompare stops after updating the item, and OnEntryPreDelete skips DeleteRow, so an
// engine without a view still keeps its items and counters right.
int tiCompareView::FindRow(const tsCompareItem*) const { return -1; }
void tiCompareView::DeleteRow(int) {}
void tiCompareView::EnableReports(bool) {}
void tiCompareView::EnableApply(bool) {}
bool tiCompareView::IsItemShown(const tsCompareItem*) const { return true; }
void tiCompareView::ShowPreview(const std::string&) {}

// The kind check comes before the cast, since a label may be asked for a node that is no entry.
// Null, another kind of node or a missing headword all give an empty string, as a std::wstring
// must not be built from a null pointer.
std::wstring tiCompareView::EntryLabel(tcNode* pEntry) const
{
    const wchar_t* s = pEntry && pEntry->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(pEntry)->GetLemmaSign()
                                                                    : nullptr;
    return s ? s : L"";
}

// The pointer is read anew on each call, so a view may be attached or detached between calls. The
// fallback object holds no data, which lets all engines share it.
tiCompareView& tcCompareEngine::View() const
{
    static tiCompareView s_None;
    return m_pView ? *m_pView : s_None;
}

std::wstring tcCompareEngine::Label(tcNode* pEntry) const { return View().EntryLabel(pEntry); }

void tcCompareEngine::CleanExistingCompare()
{
    vkLog(L"CleanExistingCompare");
    // The view drops its rows while the items behind them still exist; the title is updated
    // further down, once the counters are zero.
    View().ClearList();
    ClearItems();
    m_nSame = m_nDifferent = m_nOnlyInCurrent = m_nOnlyInOther = 0;
    m_CompareState.pTermAttrLeft = m_CompareState.pTermAttrRight = nullptr;
    m_CompareState.pTermTypeLeft = m_CompareState.pTermTypeRight = nullptr;
    View().UpdateTitle();
    View().EnableReports(false);
}

// Each comparison gets its own copy, so the difference counts of one pair never run into the next
// and the template stays unchanged.
tsCompareContext tcCompareEngine::MakeContext(bool bRecord) const
{
    tsCompareContext ctx = m_CompareState.Context;
    ctx.bAttrTypesStrict = m_bAttrTypesStrict;
    ctx.bCompareElementTypeIDs = m_bCompareElementTypeIDs;
    ctx.bCompareElementTypesByName = m_bCompareElementTypesByName;
    ctx.bCompareNodeIDs = m_bCompareNodeIDs;
    // The template stops at the first difference. Going on is what makes the three counts taken by
    // ComparePair cover the whole entry.
    ctx.bContinueAfterDiff = true;
    if (bRecord)
        ctx.bHighlights = true;
    return ctx;
}

// Both sides of the item must be set. The two entries are exported as text once for each style set
// of the left document, and the joined texts are compared, so a difference visible under just one
// style set is enough to make the pair different.
void tcCompareEngine::CompareOutputText(tsCompareItem* pItem)
{
    tcDocument* pL = m_pDocLeft;
    tcDocument* pR = m_pDocRight;
    std::wstring sLeft, sRight;
    const int nSaved = pL ? pL->GetCurrentStyleSet() : -1;
    const int nSets = pL ? pL->GetNumStyleSets() : 0;
    for (int s = 0; s < nSets; ++s)
    {
        pL->SetCurrentStyleSet(s);
        // Style sets are matched by name, not by index, because the two documents may keep them in
        // a different order. Sets without a name match nothing.
        if (pR)
            if (tcStyles* pSet = pL->GetStyleSet(s))
                for (int k = 0; k < pR->GetNumStyleSets(); ++k)
                    if (tcStyles* pOther = pR->GetStyleSet(k);
                        pOther && pOther->GetName() && pSet->GetName() && wcscmp(pOther->GetName(), pSet->GetName()) == 0)
                    {
                        pR->SetCurrentStyleSet(k);
                        break;
                    }
        sLeft += tExportNodeAsText(tGetNodeLanguage(pItem->pLeft), pItem->pLeft);
        // The separator keeps the output of one style set apart from the next. Without it, "ab"
        // then "c" would equal "a" then "bc".
        sLeft += L"\n\n";
        sRight += tExportNodeAsText(tGetNodeLanguage(pItem->pRight), pItem->pRight);
        sRight += L"\n\n";
    }
    // The current style set is a property of the document itself, so the loop's changes have to be
    // undone on the left one.
    if (pL)
        pL->SetCurrentStyleSet(nSaved);
    // The sign of the result means nothing for a pair; only zero or not zero counts. Text
    // comparison yields no finer counts, so a difference is recorded as a single change.
    pItem->nResult = teStrcmp(sLeft.c_str(), sRight.c_str());
    pItem->nChanges = pItem->nResult != 0 ? 1 : 0;
    pItem->nOnlyLeft = pItem->nOnlyRight = 0;
}

// Called only when the keys already match and both sides are set. It overwrites the key result in
// nResult with the content result, so counters must be adjusted after this call.
void tcCompareEngine::ComparePair(tsCompareItem* pItem)
{
    if (m_bCompareOutputText)
    {
        CompareOutputText(pItem);
        return;
    }
    tsCompareContext ctx = MakeContext(false);
    const bool bSame = pItem->pLeft->CompareTree(pItem->pRight, ctx);
    pItem->nResult = bSame ? 0 : 1;
    pItem->nChanges = ctx.nDiffsChanged;
    pItem->nOnlyLeft = ctx.nDiffsOnlyLeft;
    pItem->nOnlyRight = ctx.nDiffsOnlyRight;
}

namespace qcmpengine
{
// The walk's own order, so that the sorted lists and the walk never
// disagree: equal keys then always meet.
struct tsKeyed
{
    tcNode* pEntry;
    // Filled only for term documents that are not compared by node ID; in the other modes it stays
    // empty and must not be compared.
    std::wstring sKey;
};

// The term key of every entry. Keys of plain texts only are built on
// several threads, since they only read the tree; any other key, whose
// values may need the user list or a script, is built on this thread after.
void BuildTermKeys(std::vector<tsKeyed>& a, tcAttribute* pAttr, tcSpecialType* pType)
{
    constexpr size_t kParallelKeys = 4096;
    static const unsigned nWorkers = tParallelThreads(8);
    // One char per entry rather than vector<bool>, whose packed bits would make threads write to
    // the same byte when they set neighbouring flags.
    std::vector<char> abBuilt(a.size(), 0);
    if (a.size() >= kParallelKeys && nWorkers > 1)
    {
        // More runs than workers, so that one finishing early takes another.
        const size_t nRuns = size_t(nWorkers) * 8;
        // Rounded up so that the runs cover the whole list. With 10000 entries and 8 workers there
        // are 64 runs of 157 entries, and the last one is cut to the remaining 109. No index falls
        // into two runs, so the threads need no lock.
        const size_t nPer = (a.size() + nRuns - 1) / nRuns;
        tForEachChunk(nRuns, nWorkers, [&](size_t r) {
            for (size_t i = r * nPer; i < std::min(a.size(), (r + 1) * nPer); ++i)
                abBuilt[i] = tGetPlainTermCompareString(a[i].pEntry, pAttr, pType, a[i].sKey) ? 1 : 0;
        });
    }
    // Catches the keys the workers turned down, and the whole list when it was too short for
    // threads, since all flags are then still 0.
    for (size_t i = 0; i < a.size(); ++i)
        if (!abBuilt[i])
            a[i].sKey = GetTermCompareString(a[i].pEntry, pAttr, pType);
}

// The mode chosen here must agree with the test CompareDatabases uses in its walk. Sorting is
// stable, so duplicates pair off in section order: two equal entries on the left and one on the
// right give one pair, and the second left entry counts as only in the current document.
void SortForWalk(tsCompareState& state, tcLanguage* pSection, std::vector<tsKeyed>& a, bool bLeft)
{
    if (state.bCompareByNodeID)
    {
        std::stable_sort(a.begin(), a.end(), [](const tsKeyed& x, const tsKeyed& y) {
            // IDs are ordered as signed numbers, so an ID of 0x80000000 or above comes before 1.
            return int32_t(x.pEntry->GetID()) < int32_t(y.pEntry->GetID());
        });
        return;
    }
    if (!pSection)
        return;
    if (tIsTermDocument(state.pDocLeft))
    {
        tcAttribute* pAttr = bLeft ? state.pTermAttrLeft : state.pTermAttrRight;
        tcSpecialType* pType = bLeft ? state.pTermTypeLeft : state.pTermTypeRight;
        // The attribute takes precedence; the term type is passed only when there is none.
        BuildTermKeys(a, pAttr, pAttr ? nullptr : pType);
        auto less = [pSection](const tsKeyed& x, const tsKeyed& y) {
            return pSection->CmpLemmaSignsSS(x.sKey.c_str(), y.sKey.c_str()) < 0;
        };
        // The check is a single pass, which spares the full sort when the section is already in
        // this order.
        if (!std::is_sorted(a.begin(), a.end(), less))
            std::stable_sort(a.begin(), a.end(), less);
        return;
    }
    auto less = [pSection](const tsKeyed& x, const tsKeyed& y) {
        return pSection->CmpLemmaSigns(static_cast<tcEntry*>(x.pEntry), static_cast<tcEntry*>(y.pEntry)) < 0;
    };
    if (!std::is_sorted(a.begin(), a.end(), less))
        std::stable_sort(a.begin(), a.end(), less);
}
}

using namespace qcmpengine;

// Adds to the existing items and counters. A side without a section gives an empty list, so all
// entries of the other side become one-sided items. If both are empty, the loop doesn't run and
// the progress division by a zero total is never reached.
void tcCompareEngine::CompareDatabases()
{
    vkLog(L"CompareDatabases");
    const std::wstring sTitle = tLocText("MERGE_COMPARE_PROGRESS");
    tcProgressDialog progress;
    progress.Init(sTitle, sTitle + std::wstring(29, L' '), 100, PROGRESS_APP_MODAL | PROGRESS_AUTO_HIDE | PROGRESS_SMOOTH);

    tcDictionary* pDictL = m_pDocLeft ? m_pDocLeft->GetDictionary() : nullptr;
    tcDictionary* pDictR = m_pDocRight ? m_pDocRight->GetDictionary() : nullptr;
    tcLanguage* pSectionL = pDictL ? pDictL->GetLanguage(m_nSectionLeft) : nullptr;
    tcLanguage* pSectionR = pDictR ? pDictR->GetLanguage(m_nSectionRight) : nullptr;
    std::vector<tsKeyed> aLeft, aRight;
    for (auto [pSection, pList] : {std::make_pair(pSectionL, &aLeft), std::make_pair(pSectionR, &aRight)})
    {
        if (!pSection)
            continue;
        // The entries lie apart in memory: each is fetched a few steps early.
        const tcNodeChildren apChildren = pSection->GetChildren();
        pList->reserve(apChildren.size());
        for (int i = 0; i < pSection->GetNumEntries(); ++i)
        {
            // The bound keeps the look-ahead inside the child list, as the last 16 entries have
            // nothing that far ahead.
            if (size_t(i) + 16 < apChildren.size())
                __builtin_prefetch(apChildren[size_t(i) + 16]);
            if (tcEntry* e = pSection->GetEntry(i))
                pList->push_back({e, std::wstring()});
        }
    }

    // The order matters: InitCompare reads these two documents, and SortForWalk reads the term
    // fields that InitCompare fills.
    m_CompareState.pDocLeft = m_pDocLeft;
    m_CompareState.pDocRight = m_pDocRight;
    InitCompare(m_CompareState);
    // Both lists follow the walk's comparison (made with the left section),
    // whatever order their own sections keep.
    {
        tcDebugInfo trace("Compare_Sort_Entry_List_wqTerm_Case1_Doc1");
        if (tIsTermDocument(m_pDocLeft))
            for (tsKeyed& k : aLeft)
                tRequestLoadSafe(k.pEntry);
        SortForWalk(m_CompareState, pSectionL, aLeft, true);
    }
    {
        tcDebugInfo trace("Compare_Sort_Entry_List_wqTerm_Case1_Doc2");
        SortForWalk(m_CompareState, pSectionL, aRight, false);
    }
    const bool bTermKeys = !m_CompareState.bCompareByNodeID && tIsTermDocument(m_pDocLeft);

    const size_t nL = aLeft.size(), nR = aRight.size();
    const double fTotal = double(nL + nR);
    size_t i = 0, j = 0;
    // The larger list is the least number of items possible. Lists of 3 and 5 entries give from 5
    // items, if all 3 find a partner, up to 8 if none does.
    m_apCompareItems.reserve(m_apCompareItems.size() + std::max(nL, nR));
    // Each step moves i, j or both, and adds exactly one item and one count. Left a, c, d against
    // right b, c gives a only left, b only right, c as a pair and d only left: 4 items and counts
    // that sum to 4.
    while (i < nL || j < nR)
    {
        tcNode* l = i < nL ? aLeft[i].pEntry : nullptr;
        tcNode* r = j < nR ? aRight[j].pEntry : nullptr;
        if (progress.ShouldUpdate())
            progress.Update(unsigned(double(i + j) / fTotal * 100.0), sTitle);
        if (m_apCompareItems.size() % 50 == 0)
            tcLua::CollectGarbage();
        auto* pItem = new tsCompareItem;
        if (l && !r)
        {
            pItem->nResult = -1, pItem->pLeft = l, ++m_nOnlyInCurrent, ++i;
        }
        else if (r && !l)
        {
            pItem->nResult = 1, pItem->pRight = r, ++m_nOnlyInOther, ++j;
        }
        else
        {
            int n;
            if (bTermKeys && pSectionL)
                // Identical keys are equal under every sort.
                n = aLeft[i].sKey == aRight[j].sKey
                        ? 0
                        : pSectionL->CmpLemmaSignsSS(aLeft[i].sKey.c_str(), aRight[j].sKey.c_str());
            else
                n = CompareEntryKeys(m_CompareState, pSectionL, l, r);
            pItem->nResult = n;
            if (n < 0)
                pItem->pLeft = l, ++m_nOnlyInCurrent, ++i;
            else if (n > 0)
                pItem->pRight = r, ++m_nOnlyInOther, ++j;
            else
            {
                pItem->pLeft = l, pItem->pRight = r, ++i, ++j;
                ComparePair(pItem);
                // ComparePair has just replaced nResult, so this tests the content and no longer
                // the key.
                if (pItem->nResult == 0)
                    ++m_nSame;
                else
                    ++m_nDifferent;
            }
        }
        m_apCompareItems.push_back(pItem);
    }

    View().EnableReports(true);
    // Compares the sections just used with the ones currently chosen; apply stays disabled while
    // they agree.
    View().EnableApply(m_nSectionLeft != m_nNewSectionLeft || m_nSectionRight != m_nNewSectionRight);
    View().UpdateTitle();
    View().UpdateList();
    progress.Update(100, std::wstring(18, L' '));
    progress.Done();
}

// The counters are left alone, so the caller has to move the item from its old class to the new
// one, as OnEntryPreDelete does. The item is updated even when no row shows it.
void tcCompareEngine::Recompare(tsCompareItem* pItem, int nRow, tcNode* pLeft, tcNode* pRight)
{
    if (!pItem)
        return;
    pItem->pLeft = pLeft;
    pItem->pRight = pRight;
    if (pRight && !pLeft)
        pItem->nResult = 1;
    else if (pLeft && !pRight)
        pItem->nResult = -1;
    else if (pLeft && pRight)
    {
        // The keys are tested again because an edit may have changed them. If they no longer
        // match, the nonzero result stands and the contents are not compared.
        pItem->nResult = CompareEntryKeys(m_CompareState, tGetNodeLanguage(pLeft), pLeft, pRight);
        if (pItem->nResult == 0)
            ComparePair(pItem);
    }
    else
    {
        tSoftAssert(false, __FILE__, __LINE__, "0");
        return;
    }
    if (nRow == -1)
        return;
    if (std::find(m_anSelectedRows.begin(), m_anSelectedRows.end(), nRow) != m_anSelectedRows.end())
        m_bPreviewDirty = true;
    View().UpdateRow(pItem, nRow);
    View().UpdateButtonStates();
}

// Has to run while the entry still exists, since its ID and label are read. Only left sides are
// searched, so an entry that was not part of the compare changes nothing.
void tcCompareEngine::OnEntryPreDelete(tcNode* pEntry)
{
    if (!pEntry)
        return;
    vkLog(L"CMP:OnEntryPreDelete(%d : %s)", int(pEntry->GetID()), Label(pEntry).c_str());
    auto it = std::find_if(m_apCompareItems.begin(), m_apCompareItems.end(),
                           [pEntry](const tsCompareItem* p) { return p->pLeft == pEntry; });
    if (it == m_apCompareItems.end())
        return;
    tsCompareItem* pItem = *it;
    const int nRow = View().FindRow(pItem);
    if (pItem->pRight)
    {
        // The class follows what the pair was counted as.
        const bool bWasPair = pItem->pLeft && pItem->pRight;
        // The old class is read from nResult before Recompare sets it to 1. Deleting the left side
        // of an equal pair takes 1 from same and adds 1 to only in other, so the sum still equals
        // the unchanged number of items.
        ++m_nOnlyInOther;
        if (bWasPair)
        {
            if (pItem->nResult != 0)
                --m_nDifferent;
            else
                --m_nSame;
        }
        Recompare(pItem, nRow, nullptr, pItem->pRight);
    }
    else
    {
        // Nothing is left to show, so the item itself goes. One count and one item disappear
        // together, which keeps CountersConsistent true.
        --m_nOnlyInCurrent;
        m_apCompareItems.erase(it);
        auto sel = std::find(m_apSelectedItems.begin(), m_apSelectedItems.end(), pItem);
        if (sel != m_apSelectedItems.end())
        {
            // Selected items and selected rows correspond by index, so the same position is
            // removed from both; the row list may be shorter, hence the bound check.
            const size_t k = size_t(sel - m_apSelectedItems.begin());
            m_apSelectedItems.erase(sel);
            if (k < m_anSelectedRows.size())
                m_anSelectedRows.erase(m_anSelectedRows.begin() + long(k));
            m_bPreviewDirty = true;
        }
        delete pItem;
        if (nRow != -1)
            View().DeleteRow(nRow);
    }
    View().UpdateButtonStates();
    View().UpdateTitle();
}
