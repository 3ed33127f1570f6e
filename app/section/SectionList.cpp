// The section window's entry list and everything that moves through it:
// building and looking up the rows, selection and navigation, the refresh
// flags and the idle handler, the upkeep of the rows after edits, quick
// search and the recent entries. The rows themselves are made and kept by
// the window-free functions of vkEntryRows.h.
#include "panels/Section_Attributes.h"
#include "panels/WQXMLEditEvents.h"
#include "panels/WQXMLEditor.h"
#include "section/Section.h"
#include "services/vkSnapshotStore.h"
#include "corpus/CorpusManager.h"
#include "corpus/DlgCorpSearch.h"
#include "section/vkOpeningWork.h"
#include "section/vkEntryListCtrl.h"
#include "section/vkEntryRows.h"
#include "section/vkQuickSearch.h"

#include "export/vkExportFormatted.h"
#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"
#include "filters/vkWordParser.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkHelpers.h"
#include "foundation/vkLog.h"
#include "model/vkNodeActions.h"
#include "model/vkNodeSet.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPrompt.h"
#include "foundation/vkWidget.h"
#include "io/vkIO.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "model/vkNodeHelpers.h"
#include "model/vkNodeValue.h"
#include "section/vkSectionHandlers.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldEditControl.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkPreviewAreaController.h"
#include "preview/vkPreviewEditController.h"
#include "preview/vkPreviewWidgets.h"
#include "services/vkModifyGate.h"
#include "services/vkParserAnalyzerTables.h"
#include "settings/vkOptions.h"
#include "scripting/vkScriptTrust.h"
#include "services/vkDisplayHelpers.h"
#include "services/vkUsageLog.h"
#include "foundation/vkUtils.h"
#include "services/vkLoadGuards.h"
#include "services/vkPrivileges.h"
#include "tree/LemmaTree.h"
#include "tree/RefEdit.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/eventfilter.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{
// The IO checks entries out: quick search defers the selection.
constexpr int IOFLAG_CHECKS_OUT = 0x100;
// The recent-entries list shows at most this many rows.
constexpr long MRU_MAX_ROWS = static_cast<long>(tcRecentEntries::s_nMaxRows);

void tUsage(const wchar_t* sHandler) { tLogUsage("ui", tToUTF8(sHandler).c_str()); }

// Searching on from -1 makes the control begin at row 0. The result is -1 both for a null list and
// for a list with nothing selected, so callers treat the two alike.
long tFirstSelected(wxListCtrl* pList) { return pList ? pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1; }

// The row's label of the recent-entries list, with its change mark.
std::wstring tLabel(CSection* pWindow, tcEntry* pEntry)
{
    std::wstring s;
    pWindow->GetEntryListLabel(s, pEntry, true);
    return s;
}

// The list build's progress in field 0 of the main frame's status bar. The
// status bar repaints itself at once on every text change, which costs more
// than building a thousand rows; the texts in between are only written at a
// pace a reader can follow, and the last one always, so the bar ends with the
// same text.
class tcListBuildStatus
{
public:
    // Tells whether a text is due for this step. A text is due in the last thousand rows or once
    // 80 ms have passed since the last one: of 5000 entries, row 4000 still waits for the clock
    // (5000 > 5000 fails) and row 4001 is always written. With fewer than 1000 entries every step
    // qualifies.
    bool Wanted(int nDone, int nEntries)
    {
        if (!m_bLooked)
        {
            // The frame is looked up once, at the first call. If the top window is no frame or has
            // no status bar, m_pFrame stays null and each later call returns false without looking
            // again.
            m_bLooked = true;
            if (wxFrame* pFrame = dynamic_cast<wxFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr))
                m_pFrame = pFrame->GetStatusBar() ? pFrame : nullptr;
            m_Shown.Start();
        }
        if (!m_pFrame)
            return false;
        return nDone + 1000 > nEntries || m_Shown.Time() >= 80;
    }
    // May be called only after Wanted returned true, because m_pFrame is used here without a test.
    // Restarting the clock makes the next 80 ms count from this text.
    void Set(const wxString& sText)
    {
        m_pFrame->SetStatusText(sText, 0);
        m_Shown.Start();
    }

private:
    wxFrame* m_pFrame = nullptr;
    wxStopWatch m_Shown;
    bool m_bLooked = false;
};
} // namespace

// Entry list: building, sorting and lookup ---------------------------------------

wxListCtrl* CSection::CreateEntryListCtrl(wxWindow* pParent)
{
    // The control gets the address of m_apSorted, not a copy, so the rows are changed inside that
    // one vector, and after each change of its length the control must be told the new item count.
    // The callback reads the window's state at the moment it is called, so a changed language, IO
    // or index-by attribute needs no new control.
    return new CWQListCtrl(pParent, ID_SECTION_ENTRYLIST, m_pDoc, &m_apSorted, [this](tsEntryRowState& state) {
        state.bRightToLeft = m_pLanguage && (m_pLanguage->GetOptions() & LANG_RTL) != 0;
        state.pIndexBy = g_pIndexByAttribute;
        state.pIO = g_App.GetCurrentIO();
        state.pTagged = &m_anTagged;
        state.pCheckedOut = &m_setCheckedOutToSelf;
        // The function is set only when there is a snapshot store. It tests m_pSnapshots again
        // because it can run later than this callback, when the store may be gone.
        if (m_pSnapshots)
            state.fnHasSnapshot = [this](unsigned nID) { return m_pSnapshots && m_pSnapshots->Has(nID); };
        tReadEntryListPreset(m_pDoc, state);
    });
}

tcFilter* CSection::GetSectionFilter() const
{
    // Filters are kept in the document per section index. Null means that no filter is set, which
    // callers in this window read as "show every entry"; a window without a document gives null
    // too.
    return m_pDoc ? m_pDoc->GetCurrentFilter(GetSectionIndex()) : nullptr;
}

namespace
{
// The work of a new window over the section node: the list is taken from
// the thread only when it is built as the first refresh will build it:
// unfiltered, in the section's own order (a sort-by attribute first loads
// every entry), ordinary form.
std::unique_ptr<tcOpeningWork> tStartOpeningWork(tcDocument* pDoc, tcNode* pSectionNode, tcAttribute* pSortBy)
{
    // The class test comes before the cast to tcLanguage. A TMX, XLIFF or XML root fails it and
    // goes on with a null language, and then no rows are prepared.
    const bool bLanguage = pSectionNode && pSectionNode->IsKindOfClass(NODE_SECTION);
    tcLanguage* pLanguage = bLanguage ? static_cast<tcLanguage*>(pSectionNode) : nullptr;
    // FindOurIndex can be negative and a node without a parent has no index to find; both cases
    // use index 0 for the filter lookup.
    const int nIndex = bLanguage && pSectionNode->GetParent() ? std::max(pSectionNode->FindOurIndex(), 0) : 0;
    tsEntryRowsInput in;
    in.pDoc = pDoc;
    in.pSection = pSectionNode;
    in.pFilter = pDoc ? pDoc->GetCurrentFilter(nIndex) : nullptr;
    in.sIndexByLanguage = g_sIndexByLanguage;
    // A global index-by attribute overrides the one passed in, but only for a section node. Either
    // of them being set is enough to keep the rows from being prepared.
    if (g_pIndexByAttribute && pLanguage)
        pSortBy = g_pIndexByAttribute;
    // Without this flag the work is created with a null input, and RebuildLemmaList falls back to
    // building the rows itself.
    const bool bRows = pLanguage && pDoc && !in.pFilter && !pSortBy && !tIsXMLTypeDocument(pDoc);
    return std::make_unique<tcOpeningWork>(pLanguage, bRows ? &in : nullptr);
}
} // namespace

void CSection::StartOpeningWork()
{
    // Work kept earlier for this very node by StartOpeningWorkFor is taken first, so that the same
    // section is not prepared twice. Kept work was started without a sort-by attribute;
    // RebuildLemmaList therefore offers the window's real input to TakeRows and uses the prepared
    // rows only if that accepts it.
    m_pOpeningWork = tTakeOpeningWork(m_pSectionNode);
    if (!m_pOpeningWork)
        m_pOpeningWork = tStartOpeningWork(m_pDoc, m_pSectionNode, m_pIndexByAttribute);
}

// Prepares the work before there is a window over the section. It uses nothing but its arguments
// and leaves the result under the section node, where StartOpeningWork looks for it. Null and
// nodes that are no section are ignored.
void CSection::StartOpeningWorkFor(tcDocument* pDoc, tcNode* pSectionNode)
{
    if (pSectionNode && pSectionNode->IsKindOfClass(NODE_SECTION))
        tKeepOpeningWork(pSectionNode, tStartOpeningWork(pDoc, pSectionNode, nullptr));
}

// Replaces all rows: it collects the input, takes prepared rows or builds new ones, moves them
// into m_apSorted, drops the selected entry and then brings the control and the panels in line.
// Row numbers and tcSortedEntry pointers obtained before the call must not be used after it.
void CSection::RebuildLemmaList()
{
    tcDebugInfo trace("RebuildLemmaList");
    tcStopWatch sw;
    sw.Reset();
    tcListBuildStatus progress;
    tsEntryRowsInput in;
    in.pDoc = m_pDoc;
    in.pSection = m_pSectionNode;
    in.pFilter = GetSectionFilter();
    in.pSortBy = m_pIndexByAttribute;
    in.sIndexByLanguage = g_sIndexByLanguage;
    const bool bOrdinary = !tIsXMLTypeDocument(m_pDoc);
    if (bOrdinary)
    {
        // Both counts belong to the list being replaced. m_nExtraRows counts entries that
        // AddEntryToLemmaList put into a filtered list although the filter had left them out, and
        // a rebuild starts without any.
        m_nFilterMatches = 0;
        m_nExtraRows = 0;
        // Matches are counted on every filtered rebuild.
        m_bListBuildToggle = in.pFilter != nullptr;
        in.bCountMatches = m_bListBuildToggle;
        const int nTotal = m_pLanguage ? m_pLanguage->GetNumEntries() : 0;
        // The callback holds references to sw and progress, which live in this function just as
        // the input does, so it must not be kept beyond the call. nEntries only decides whether a
        // text is due, while the text itself shows the section's own total.
        in.fnProgress = [&sw, &progress, nTotal](int nDone, int nEntries) {
            if (progress.Wanted(nDone, nEntries))
                progress.Set(
                    wxString::Format(L"Entry list: %d/%d (%dms)", nDone, nTotal, static_cast<int>(sw.GetTime())));
        };
    }
    tcEntryRows rows;
    // TakeRows sees the same input a fresh build would get, and a false result leads to a build
    // right here. The calling code after this point does not need to know which way the rows came.
    if (m_pOpeningWork && m_pOpeningWork->TakeRows(in, rows))
    {
        // Built while the window was made; the status shows the final
        // count below.
    }
    else
        rows = tBuildEntryRows(in);
    // A count once shown ends at the whole list, not at its last thousand.
    const int nListTotal = m_pLanguage ? m_pLanguage->GetNumEntries() : 0;
    // With both numbers equal the pace test passes at once: 2500 + 1000 > 2500 whatever the clock
    // says. Lists under 1000 entries skip this last text, and XML-type documents have no callback,
    // which is why it is tested first.
    if (in.fnProgress && nListTotal >= 1000)
        in.fnProgress(nListTotal, nListTotal);
    if (rows.m_bNoFileNode)
        vkLog(L"RebuildLemmaList: source rows only");
    // TMX and XLIFF lists count nothing.
    if (bOrdinary || m_pDoc->DocumentTypeIs(L"XML"))
        m_nListEntries = static_cast<unsigned>(rows.m_nListEntries);
    if (bOrdinary)
        m_nFilterMatches = static_cast<unsigned>(rows.m_nFilterMatches);
    // The rows must be in m_apSorted before the item count is set below, because the control draws
    // from that vector and would otherwise ask for rows that are not there.
    rows.MoveInto(m_apSorted);
    vkLog(L"TIMETAKEN:SORT_BUILDLIST_UNSORTED:Took %dms", rows.m_nBuildMs);
    vkLog(L"TIMETAKEN:SORT_BUILDLIST_stdSORT:Took %dms", rows.m_nSortMs);
    vkLog(L"TIMETAKEN:SORT_BUILDLIST:Took %dms", static_cast<int>(sw.GetTime()));
    if (g_bShowBenchmarkInfo)
        vkLogVisibleWarning(L"TIMETAKEN:SORT_BUILDLIST:Took %dms", static_cast<int>(sw.GetTime()));

    // The selected entry is held twice, in the window and in the section record, and both are
    // cleared together. The new rows carry no selection; a caller that wants one has to select
    // again afterwards.
    m_pSelectedEntry = nullptr;
    SectionRecord().pSelectedEntry = nullptr;
    if (m_pEntryList)
    {
        // The count is set for an empty list as well, so that old rows disappear. RefreshItems
        // takes an inclusive last index and is skipped when that would be -1.
        m_pEntryList->SetItemCount(static_cast<long>(m_apSorted.size()));
        if (!m_apSorted.empty())
            m_pEntryList->RefreshItems(0, static_cast<long>(m_apSorted.size()) - 1);
    }
    {
        tcDebugInfo refresh("RefreshControls");
        // The tree and the bilingual references are rebuilt immediately, while preview and list
        // rows only get their flags. SectOnIdle does that work once, however many callers set the
        // flags before it runs.
        RecreateLemmaTree();
        RecreateBilingualRefs();
        m_bRefreshPreview = true;
        m_bRefreshListRows = true;
    }
    FitSidePanelToRows();
    vkLog(L"SECTION: RebuildEntryList(): %d ms [Load time]", static_cast<int>(sw.GetTime()));
}

// Gives the entry its rows whether or not the filter passes it, and returns the row to select, or
// -1 for a null entry. With a sort-by attribute one call can add several rows.
int CSection::AddEntryToLemmaList(tcEntry* pEntry)
{
    if (!pEntry)
        return -1;
    int nFirstChanged = -1;
    const int nRow = tAddEntryRows(m_pLanguage, m_apSorted, pEntry, m_pIndexByAttribute, nFirstChanged);
    // Rows behind the first changed one have shifted, so the repaint runs from there to the end.
    // If no first row was reported, the whole list is repainted.
    RefreshLemmaListFrom(nFirstChanged < 0 ? 0 : nFirstChanged);
    // Counted per call, not per row, and only under a filter: without one, an added entry belongs
    // to the list anyway.
    if (GetSectionFilter())
        ++m_nExtraRows;
    return nRow;
}

// Brings the control's count in line with m_apSorted and repaints from nRow to the end. The start
// is clamped to the list: with 10 rows, row 12 repaints row 9 only, and a negative row repaints
// everything. An empty list only gets its count.
void CSection::RefreshLemmaListFrom(int nRow)
{
    tcStopWatch sw;
    sw.Reset();
    if (m_pEntryList)
    {
        const long nCount = static_cast<long>(m_apSorted.size());
        m_pEntryList->SetItemCount(nCount);
        if (nCount > 0)
            m_pEntryList->RefreshItems(std::min<long>(std::max(nRow, 0), nCount - 1), nCount - 1);
    }
    vkLog(L"REFRESHITEMS: %d ms", static_cast<int>(sw.GetTime()));
}

void CSection::RefreshLemmaListItem(int nRow)
{
    // The row is checked against the control's own count rather than the vector's size, since the
    // two differ between a change of m_apSorted and the next SetItemCount.
    if (m_pEntryList && nRow >= 0 && nRow < m_pEntryList->GetItemCount())
        m_pEntryList->RefreshItem(nRow);
}

void CSection::RefreshAllListRows()
{
    if (!m_pEntryList)
        return;
    if (m_pEntryList->GetItemCount() > 0)
        m_pEntryList->RefreshItems(0, m_pEntryList->GetItemCount() - 1);
}

// Does nothing without a filter, where entries have their rows already. The visibility test keeps
// a second call for the same entry from adding its rows again.
void CSection::EnsureEntryInLemmaList(tcEntry* pEntry)
{
    if (pEntry && GetSectionFilter() && !IsEntryVisible(pEntry))
        AddEntryToLemmaList(pEntry);
}

void CSection::GetLBCurrentIndexes(tcEntry* pEntry, std::vector<int>& anOut) { tEntryRowIndexes(m_apSorted, pEntry, anOut); }

int CSection::GetCurrentEntryListIndex()
{
    tcDebugInfo trace("GetCurrentEntryListIndex");
    const long nSelected = tFirstSelected(m_pEntryList);
    // Rows of XML-type documents stand for nodes and not for entries, so m_pSelectedEntry cannot
    // lead to a row and the control's selection is the answer. Elsewhere the selected entry
    // decides, and the control's row is passed along because an entry may have several rows.
    if (tIsXMLTypeDocument(m_pDoc))
        return static_cast<int>(nSelected);
    return tEntryRowFor(m_apSorted, m_pSelectedEntry, nSelected);
}

tcNode* CSection::GetSortedEntryAt(unsigned nIndex) { return tEntryRowNode(m_apSorted, static_cast<long>(nIndex)); }

tcEntry* CSection::GetLemmaListEntry(int nRow) { return tEntryRowEntry(m_apSorted, nRow); }

// Visible means that the entry has a row in the list, not that the row is scrolled into view.
// Entries left out by the filter are not visible in this sense.
bool CSection::IsEntryVisible(tcEntry* pEntry) { return pEntry && tEntryRowFor(m_apSorted, pEntry, -1) >= 0; }

// Pass an empty string: with an index-by attribute, text already in sText stays when no value is
// found, because "-" is written only over an empty text. tLabel hands in a fresh string for this
// reason. A changed entry without a value then reads "- (*)".
void CSection::GetEntryListLabel(std::wstring& sText, tcEntry* pEntry, bool bMarkChanges)
{
    if (!pEntry)
    {
        sText += L"(null)";
        return;
    }
    if (g_pIndexByAttribute)
    {
        std::vector<tcNode*> apNodes;
        // If the attribute has no owner element, the node list stays empty and the label becomes
        // "-". Only the first node found gives its value, so an entry with several values shows
        // one of them here.
        if (tcElement* pOwner = g_pIndexByAttribute->GetOwnerElement())
            pEntry->FindDescendantsOfElementType(pOwner->GetID(), apNodes);
        // The index-by attribute is the current document's: a section of
        // another document may hold a different type under that number.
        if (IsEntryVisible(pEntry) && !apNodes.empty() &&
            apNodes.front()->GetElement() == g_pIndexByAttribute->GetOwnerElement())
            sText = apNodes.front()->GetAttributeDeprecatedAsString(g_pIndexByAttribute, nullptr);
        if (sText.empty())
            sText = L"-";
    }
    else
        sText = pEntry->GetLemmaSignL();
    if (bMarkChanges && pEntry->HasChanged())
        sText += L" (*)";
}

// Walks the section itself and not the rows, so the result is in section order and leaves out
// entries that were added to the list past the filter. Entries are appended to apOut; outside a
// language section it stays as it was.
void CSection::GetFilteredEntries(std::vector<tcEntry*>& apOut)
{
    if (!m_bIsLanguage || !m_pLanguage)
        return;
    tcFilter* pFilter = GetSectionFilter();
    for (int i = 0; i < m_pLanguage->GetNumEntries(); ++i)
    {
        tcEntry* pEntry = m_pLanguage->GetEntry(i);
        // The load is requested before the filter sees the entry, since a filter may look at
        // content that is not in memory yet. This makes the call expensive on a large section even
        // without a filter.
        tRequestLoadSafe(pEntry);
        if (!pFilter || pFilter->Pass(pEntry, nullptr))
            apOut.push_back(pEntry);
    }
}

void CSection::GetAllEntries(std::vector<tcEntry*>& apOut)
{
    if (!m_bIsLanguage || !m_pLanguage)
        return;
    // The reserve counts what the caller already has in the vector, because the entries are
    // appended. Unlike GetFilteredEntries this neither loads nor filters.
    apOut.reserve(apOut.size() + static_cast<size_t>(m_pLanguage->GetNumEntries()));
    for (int i = 0; i < m_pLanguage->GetNumEntries(); ++i)
        apOut.push_back(m_pLanguage->GetEntry(i));
}

void CSection::GetSelectedEntryAsList(std::vector<tcEntry*>& apOut)
{
    if (m_bIsLanguage && m_pSelectedEntry)
        apOut.push_back(m_pSelectedEntry);
}

// Runs for selections reported by the control. While SelectListRow works quietly the counter is
// above zero and the report is dropped, because that caller does its own update.
void CSection::OnListEntry(wxListEvent& event)
{
    tcDebugInfo trace("OnListEntry");
    if (m_nIgnoreListSelect > 0)
        return;
    tUsage(L"EntryList");
    UpdateSelectedEntry(static_cast<int>(event.GetIndex()), false);
}

// Activation passes bForce, so the entry is taken up again even when it is the selected one
// already; a plain selection of the same row would stop at the change test.
void CSection::EntryListActivate(wxListEvent& event)
{
    tUsage(L"EntryListActivate");
    UpdateSelectedEntry(static_cast<int>(event.GetIndex()), true);
}

// Moves only the control's selection and focus; m_pSelectedEntry is left alone. With bQuiet the
// caller must call UpdateSelectedEntry itself if the entry is to change. Rows outside the list are
// ignored, so a -1 from a search can be passed straight in.
void CSection::SelectListRow(int nRow, bool bQuiet)
{
    if (!m_pEntryList || nRow < 0 || nRow >= m_pEntryList->GetItemCount())
        return;
    // The control can send its selection event from inside SetItemState, so the counter is raised
    // before it and lowered after the scrolling. A counter lets quiet calls nest, where a flag
    // would be reset by the inner one.
    if (bQuiet)
        ++m_nIgnoreListSelect;
    m_pEntryList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    tListCtrlEnsureVisibleWithContext(m_pEntryList, nRow);
    if (bQuiet)
        --m_nIgnoreListSelect;
}

// Entry list upkeep on change --------------------------------------------------

void CSection::UpdateLemmaListOnEntryChange(tcEntry* pEntry)
{
    if (!pEntry)
        return;
    tcDebugInfo trace("UpdateLemmaListOnEntryChange");
    // Only the edit-status widgets are marked here, not the entry-status ones. This is done before
    // looking for rows, so an entry without a row has its widgets updated too.
    MarkStatusWidgetsForRedraw(pEntry, false, true);
    std::vector<int> anRows;
    GetLBCurrentIndexes(pEntry, anRows);
    // Rows of a sort-by list move with their values; an entry the filter
    // left out gets no row from an edit.
    if (m_pIndexByAttribute && !anRows.empty())
    {
        // Which entry holds the selection is worked out before any row is removed, because the row
        // numbers mean something else afterwards.
        const long nSelected = tFirstSelected(m_pEntryList);
        const bool bWasSelected = nSelected >= 0 && GetLemmaListEntry(static_cast<int>(nSelected)) == pEntry;
        std::vector<int> anRemoved;
        // An edit can change both the number of values and their order, so all rows of the entry
        // are removed and added anew. The returned row is the selection to keep when another entry
        // was selected.
        const int nSelection = tRemoveEntryRows(m_apSorted, pEntry, nSelected, anRemoved);
        int nFirstChanged = -1;
        const int nRow = tAddEntryRows(m_pLanguage, m_apSorted, pEntry, m_pIndexByAttribute, nFirstChanged);
        // The removal and the insertion can lie far apart, and rows between them shift too, so the
        // repaint starts at row 0.
        RefreshLemmaListFrom(0);
        // The selection follows the edited entry to its new row, or stays with the other entry
        // that had it. It is set quietly, otherwise the list event would start a selection update
        // in the middle of the edit.
        SelectListRow(bWasSelected ? nRow : nSelection, true);
    }
    else
        for (int nRow : anRows)
            RefreshLemmaListItem(nRow);
    // The recent-entries list holds copied label texts, so the change mark has to be written into
    // it separately. An entry that is not among the recent ones gives a negative row.
    const int nMRU = FindMRURow(pEntry);
    if (nMRU >= 0)
        m_pMRUList->SetItemText(nMRU, tLabel(this, pEntry));
}

namespace
{
// Where the entry's row probably is: rows without a sort-by attribute follow
// the section's order.
long tRowHint(tcLanguage* pSection, tcEntry* pEntry)
{
    // An entry that the section does not hold gets the hint 0, so the result is a usable row
    // number in every case. LC_EntryPreDelete passes -1 instead when the rows do not follow the
    // section's order.
    const int n = pSection && pEntry ? pSection->FindLemmaIndex(pEntry) : -1;
    return n < 0 ? 0 : n;
}

// The list's selected row. The generic control walks every item to find
// it, so with at most one row selected the row of the selected entry is
// checked first; only when that fails is the control asked.
long tSelectedRow(wxListCtrl* pList, const std::vector<tcSortedEntry*>& apRows, tcEntry* pSelected,
                  tcLanguage* pSection, bool bOneRowPerEntry)
{
    if (!pList)
        return -1;
    // The shortcuts below stop at the first selected row they meet, which is right only when at
    // most one can be selected. Other lists go straight to the search at the end.
    if (pList->HasFlag(wxLC_SINGLE_SEL))
    {
        if (pList->GetSelectedItemCount() == 0)
            return -1;
        // The selection is usually in view.
        const long nCount = pList->GetItemCount();
        // The range is the visible page plus one row for a partly shown last line, cut at the item
        // count: top row 20 with 30 per page and 45 items checks rows 20 to 44.
        const long nTop = std::max(0L, pList->GetTopItem());
        const long nEnd = std::min(nCount, nTop + pList->GetCountPerPage() + 1);
        for (long n = nTop; n < nEnd; ++n)
            if (pList->GetItemState(n, wxLIST_STATE_SELECTED))
                return n;
        if (pSelected && bOneRowPerEntry)
        {
            // The entry's row is accepted only if the control confirms that it is selected. The
            // window's entry and the control's row can differ for a while, and the row in the
            // control is what is asked for.
            const int nRow = tEntryRowNear(apRows, pSelected, tRowHint(pSection, pSelected));
            if (nRow >= 0 && nRow < pList->GetItemCount() && pList->GetItemState(nRow, wxLIST_STATE_SELECTED))
                return nRow;
        }
    }
    return tFirstSelected(pList);
}
}

// Takes the entry's rows out while the entry still exists and still stands in the section, as the
// row hint looks up its index there. The selection moves to a remaining row in the control only;
// m_pSelectedEntry is not touched. Numbers of removed rows are appended to pRemoved if given.
void CSection::LC_EntryPreDelete(tcEntry* pEntry, std::vector<int>* pRemoved)
{
    tcDebugInfo trace("LC_EntryPreDelete");
    std::vector<int> anOwn;
    std::vector<int>& anRemoved = pRemoved ? *pRemoved : anOwn;
    // Ordinary rows: one per entry, in the section's order.
    const bool bOneRow = !m_pIndexByAttribute && m_bIsLanguage && m_pLanguage && !tIsXMLTypeDocument(m_pDoc);
    const long nSelected = tSelectedRow(m_pEntryList, m_apSorted, m_pSelectedEntry, m_pLanguage, bOneRow);
    // The caller's vector may hold rows of earlier deletions. With 3 numbers in it before and 4
    // after, only the fourth belongs to this call, and the tests below look past the first
    // nBefore.
    const size_t nBefore = anRemoved.size();
    const int nSelection =
        tRemoveEntryRows(m_apSorted, pEntry, nSelected, anRemoved, bOneRow ? tRowHint(m_pLanguage, pEntry) : -1);
    if (!m_pEntryList)
        return;
    const long nCount = static_cast<long>(m_apSorted.size());
    // The new count must be set before the state of row nSelection is read or set, so that the
    // control and m_apSorted agree on which rows exist.
    m_pEntryList->SetItemCount(nCount);
    // With one row selected at most, the row's own state tells whether the
    // selection is there already.
    const bool bThere = m_pEntryList->HasFlag(wxLC_SINGLE_SEL)
                            ? nSelection >= 0 && m_pEntryList->GetItemState(nSelection, wxLIST_STATE_SELECTED) != 0
                            : nSelection == tFirstSelected(m_pEntryList);
    // An entry without rows, for example one the filter left out, changes nothing in the list and
    // must not move the selection or scroll it.
    if (anRemoved.size() > nBefore && nSelection >= 0 && !bThere)
        SelectListRow(nSelection, true);
    if (nCount == 0)
    {
        // Leaves before the refresh below, which would get -1 as its last row for an empty list.
        m_pEntryList->DeleteAllItems();
        return;
    }
    // Rows in view change only when a removed row was at or above the last
    // of them.
    const long nLastShown = std::max(0L, m_pEntryList->GetTopItem()) + m_pEntryList->GetCountPerPage();
    if (anRemoved.size() > nBefore)
    {
        // With several removed rows the topmost decides, since everything from there on has moved
        // up. The search covers only the numbers added by this call and is reached only when there
        // is at least one.
        const long nFirst = *std::min_element(anRemoved.begin() + static_cast<long>(nBefore), anRemoved.end());
        // With rows 0 to 30 in view, removing row 500 needs no repaint, while removing row 10
        // repaints from 10 to the end. If the last row itself was removed, the start is pulled
        // back to the new last row.
        if (nFirst <= nLastShown)
            m_pEntryList->RefreshItems(std::min(nFirst, nCount - 1), nCount - 1);
    }
}

// Exchanges two rows of the list only; the order of the entries in the section is not changed
// here. An entry with several rows is refused because swapping one of them would break up its
// sorted places.
void CSection::SwapLemmasInList(int nRow1, int nRow2)
{
    tcDebugInfo trace("SwapLemmasInList");
    tcEntry* pFirst = GetLemmaListEntry(nRow1);
    tcEntry* pSecond = GetLemmaListEntry(nRow2);
    // Only rows of two entries that each have one row are exchanged.
    std::vector<int> an1, an2;
    GetLBCurrentIndexes(pFirst, an1);
    GetLBCurrentIndexes(pSecond, an2);
    if (!pFirst || !pSecond || an1.size() != 1 || an2.size() != 1)
    {
        vkLog(L"SwapLemmasInList: rows %d and %d are not single rows of two entries", nRow1, nRow2);
        return;
    }
    // The checks above have shown that both row numbers lead to entries, so they are valid indexes
    // here. Only the pointers change places and no other row moves, hence just two rows are
    // repainted.
    std::swap(m_apSorted[static_cast<size_t>(nRow1)], m_apSorted[static_cast<size_t>(nRow2)]);
    RefreshLemmaListItem(nRow1);
    RefreshLemmaListItem(nRow2);
    for (tcEntry* pEntry : {pFirst, pSecond})
    {
        const int nMRU = FindMRURow(pEntry);
        if (nMRU >= 0)
            m_pMRUList->SetItemText(nMRU, tLabel(this, pEntry));
    }
}

void CSection::OnAttributeEdited_CheckIfLemmaSignEdited(tcNode* pNode, tcAttribute* pAttr)
{
    tcDebugInfo trace("OnAttributeEdited_CheckIfLemmaSignEdited");
    // The cast to tcEntry relies on the class test in the same condition. Other attributes and
    // nodes below the entry are passed over.
    if (pNode && pAttr && pNode->IsKindOfClass(NODE_ENTRY) && pAttr->GetID() == tcEntry::ATTRID_LEMMASIGN)
        LemmaSignHasChanged(static_cast<tcEntry*>(pNode));
}

// Handles a lemma sign edited in this window: find out whose homonym numbers would change, ask for
// those entries, let the section move and renumber, then move the rows. The sign must already hold
// its new value when this is called.
void CSection::LemmaSignHasChanged(tcEntry* pEntry)
{
    tcDebugInfo trace("LemmaSignHasChanged");
    if (!pEntry || !m_pLanguage)
        return;
    // The homonyms whose numbers the move would change are asked for first,
    // quietly; the renumbering happens only when every one may be changed.
    std::vector<tcEntry*> apWouldChange;
    PredictRenumbering(pEntry, apWouldChange);
    bool bRefused = false;
    for (tcEntry* p : apWouldChange)
    {
        // pEntry itself is not asked for, since it is the entry whose edit led here. The remaining
        // entries are asked for even after one refusal.
        teChangedStatus eStatus = teChangedStatus();
        if (p != pEntry && !tRequestModify(p, &eStatus, true, nullptr))
            bRefused = true;
    }
    std::vector<tcEntry*> apAffected;
    // A refusal reaches the section as false in the last argument. apAffected comes back with the
    // entries touched, and their rows are updated below.
    m_pLanguage->OnLemmaSignChanged(pEntry, apAffected, !bRefused);
    if (bRefused)
    {
        // Without user interaction no message box may stop the run; the log line is written in
        // both cases.
        if (!g_App.GetNoUserInteraction())
            tPromptMessageBox(L"Could not check out or modify all required entries.",
                              g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"), wxOK | wxICON_ERROR, wxOK);
        vkLog(L"OnLSChanged: Some failed");
    }
    // Called after a refusal as well: the sign has changed whatever became of the numbers, so the
    // entry's row must still move to its new place.
    OnLemmaSignHasChangedFrom(pEntry, apAffected, false);
}

// Works out, without changing anything, which entries a renumbering after the new sign would
// touch. It must run before the section moves the entry, because it uses the old position to find
// the group being left. Entries are appended to apOut, each one once.
void CSection::PredictRenumbering(tcEntry* pEntry, std::vector<tcEntry*>& apOut)
{
    // Without a comparer the section neither moves nor renumbers entries.
    if (!m_pLanguage || !pEntry->HasHomNumAttribute() || !m_pLanguage->HasComparer())
        return;
    auto fAdd = [&](tcEntry* p) {
        if (p && std::find(apOut.begin(), apOut.end(), p) == apOut.end())
            apOut.push_back(p);
    };
    // The group the entry joins is renumbered. The entry still stands at
    // its old place; the others are in order, so the group is found by a
    // binary search that steps over it.
    const int n = m_pLanguage->FindLemmaIndex(pEntry);
    // The others are numbered without a gap. With 10 entries and the edited one at index 4 there
    // are 9 others: fOther(3) is entry 3 and fOther(4) is entry 5. If the entry is not in the
    // section, n is negative and nothing is skipped.
    const int nOthers = m_pLanguage->GetNumEntries() - (n >= 0 ? 1 : 0);
    auto fOther = [&](int k) { return m_pLanguage->GetEntry(n >= 0 && k >= n ? k + 1 : k); };
    int nLow = 0, nHigh = nOthers;
    // Ends with nLow at the first other entry whose sign is not less than the new one. That is the
    // start of the group with the same sign if there is one, and otherwise the place where the
    // entry would go.
    while (nLow < nHigh)
    {
        const int nMid = nLow + (nHigh - nLow) / 2;
        tcEntry* p = fOther(nMid);
        if (p && m_pLanguage->CmpLemmaSigns(p, pEntry) < 0)
            nLow = nMid + 1;
        else
            nHigh = nMid;
    }
    // Equal signs stand together, so the walk ends at the first different one. If the new sign is
    // unique, it ends at once and adds nobody.
    for (int k = nLow; k < nOthers; ++k)
    {
        tcEntry* p = fOther(k);
        if (!p || m_pLanguage->CmpLemmaSigns(p, pEntry) != 0)
            break;
        fAdd(p);
    }
    // In the group it leaves, the numbers above its own close up.
    const int nOld = pEntry->GetHomNum();
    // Number 0 means that the entry was in no numbered group, so none closes up behind it.
    if (nOld != 0 && n >= 0)
        for (int nStep : {-1, 1})
        {
            // The neighbour stands in for the old group's sign, because pEntry itself already
            // carries the new sign. With numbers 1, 2, 3, 4 and the entry leaving as 2, the
            // forward walk adds 3 and 4, and the backward walk passes 1 without adding it. A null
            // neighbour at either end skips that side.
            tcEntry* pNeighbour = m_pLanguage->GetEntry(n + nStep);
            for (int k = n + nStep; pNeighbour; k += nStep)
            {
                tcEntry* p = m_pLanguage->GetEntry(k);
                if (!p || p->GetHomNum() == 0 || m_pLanguage->CmpLemmaSigns(p, pNeighbour) != 0)
                    break;
                if (p->GetHomNum() > nOld)
                    fAdd(p);
            }
        }
}

// For a sign that changed outside this window's own edit. No permission is asked for and no
// homonym renumbered; only the rows are brought into order, with the entry itself as the one
// affected.
void CSection::OnLemmaSignHasChanged(tcEntry* pEntry)
{
    std::vector<tcEntry*> apAffected{pEntry};
    OnLemmaSignHasChangedFrom(pEntry, apAffected, true);
}

// Moves the rows after a sign change: first the selected entry's row, then the rows of the other
// changed entries, and last the texts. Without a comparer in the section no row moves and only the
// texts are refreshed. bFromElsewhere makes a difference to the log alone.
void CSection::OnLemmaSignHasChangedFrom(tcEntry* pEntry, std::vector<tcEntry*>& apAffected, bool bFromElsewhere)
{
    tcDebugInfo trace("OnLemmaSignHasChanged");
    // Both modes move the rows; a change from elsewhere asked nobody.
    vkLog(L"OnLemmaSignHasChanged: %s", bFromElsewhere ? L"from elsewhere" : L"local");
    if (!pEntry)
        return;
    const bool bSorted = m_pLanguage && m_pLanguage->HasComparer();
    // Ordinary rows: one per entry, in the section's order.
    const bool bOneRow = !m_pIndexByAttribute && m_bIsLanguage && m_pLanguage && !tIsXMLTypeDocument(m_pDoc);
    bool bSelectedMoved = false;
    if (pEntry == m_pSelectedEntry && bSorted)
    {
        vkLog(L"OnLemmaSignHasChanged: Re-insert selected");
        const long nSelected = tSelectedRow(m_pEntryList, m_apSorted, m_pSelectedEntry, m_pLanguage, bOneRow);
        // The row is looked up by entry, with the control's selection to tell several rows of one
        // entry apart. XML-type documents have no entry to look up and use the selected row
        // directly.
        const int nRow = tIsXMLTypeDocument(m_pDoc) ? static_cast<int>(nSelected)
                                                    : tEntryRowFor(m_apSorted, m_pSelectedEntry, nSelected);
        // tSoftAssert returns true when its condition fails, so the block runs only with a valid
        // row. A selected entry without a row, as a filter can cause, is passed over.
        if (!tSoftAssert(nRow >= 0 && nRow < static_cast<int>(m_apSorted.size()), __FILE__, __LINE__,
                         "nEntryListIndex>=0 && nEntryListIndex<m_apSorted.size()"))
        {
            // The row keeps the attribute it was sorted by; it is read from the row as an
            // argument, before the row is taken out of its place.
            const int nNew =
                tReinsertEntryRow(m_pLanguage, m_apSorted, nRow, m_apSorted[static_cast<size_t>(nRow)]->GetValAttr());
            RefreshAllListRows();
            SelectListRow(nNew, true);
            // An entry with one row is in place now; with more rows the
            // others still have to move.
            bSelectedMoved = bOneRow;
        }
    }
    // Every changed row moves to its place in both modes, so that the rows
    // stay in order for the binary searches; the row moved above is not
    // moved again.
    std::vector<tcEntry*> apMoved = apAffected;
    // This works on a copy, because apAffected is needed unchanged for the label updates below.
    // pEntry is added when the section did not report it, so that its row moves in any case.
    if (std::find(apMoved.begin(), apMoved.end(), pEntry) == apMoved.end())
        apMoved.push_back(pEntry);
    if (bSelectedMoved)
        apMoved.erase(std::remove(apMoved.begin(), apMoved.end(), pEntry), apMoved.end());
    if (bSorted && !apMoved.empty())
    {
        // Looked up anew, since the step above may have moved the selection. The entry is
        // remembered instead of the row number, which is out of date once other rows have moved.
        const long nSelected = tSelectedRow(m_pEntryList, m_apSorted, m_pSelectedEntry, m_pLanguage, bOneRow);
        tcEntry* pSelectedRowEntry = GetLemmaListEntry(static_cast<int>(nSelected));
        if (tReinsertEntriesRows(m_pLanguage, m_apSorted, apMoved) >= 0 && pSelectedRowEntry)
        {
            RefreshAllListRows();
            SelectListRow(tEntryRowFor(m_apSorted, pSelectedRowEntry, -1), true);
        }
    }
    // Comes after the moves: in a sort-by list this removes and inserts rows again, and the place
    // for them is found among rows that are already in order.
    for (tcEntry* p : apAffected)
        UpdateLemmaListOnEntryChange(p);
    RefreshAllListRows();
    if (!m_bTermDocument && m_pEntryList)
        m_pEntryList->SetColumnWidth(0, wxLIST_AUTOSIZE);
}

void CSection::CheckIfEntryListSortByAttrChanged(tcNode* pNode, tcAttribute* pAttr)
{
    // Compares attribute pointers, so only an edit of the very attribute the list is sorted by
    // goes on.
    if (!m_pIndexByAttribute || pAttr != m_pIndexByAttribute)
        return;
    tcEntry* pEntry = static_cast<tcEntry*>(tGetNodeEntry(pNode));
    if (tSoftAssert(pEntry != nullptr, __FILE__, __LINE__, "pEntry!=NULL"))
        return;
    tcDebugInfo trace("CheckIfEntryListSortByAttrChanged");
    vkLog(L"CheckIfEntryListSortByAttrChanged: Re-insert");
    const long nSelected = tFirstSelected(m_pEntryList);
    auto fIs = [&](long n) {
        // An entry can have one row per value, so the entry alone does not identify the row; the
        // node that holds the edited value has to match too.
        return n >= 0 && static_cast<size_t>(n) < m_apSorted.size() && m_apSorted[static_cast<size_t>(n)]->pEntry == pEntry &&
               m_apSorted[static_cast<size_t>(n)]->idValNode == static_cast<int>(pNode->GetID());
    };
    // The row being edited is usually the selected one, so it is tried first. The walk over all
    // rows runs only if that fails, and it stops at the first match.
    int nRow = fIs(nSelected) ? static_cast<int>(nSelected) : -1;
    for (size_t i = 0; nRow < 0 && i < m_apSorted.size(); ++i)
        if (fIs(static_cast<long>(i)))
            nRow = static_cast<int>(i);
    if (nRow < 0)
    {
        vkLogVisibleWarning(L"Sort-by attribute edited, but it's not in the Entry List");
        tSoftAssert(false, __FILE__, __LINE__, "nListSel>=0");
        return;
    }
    // Only this row moves. The selection goes with it quietly, whichever row was selected before.
    const int nNew = tReinsertEntryRow(m_pLanguage, m_apSorted, nRow, m_pIndexByAttribute);
    RefreshAllListRows();
    SelectListRow(nNew, true);
}

// Selection, navigation and focus ---------------------------------------------------

void CSection::SelectHighlightedRow()
{
    // Whatever was selected meanwhile stands.
    if (m_pSelectedEntry || m_pSelectedNode || !m_pEntryList)
        return;
    // The control can show a selected row that the window has not taken up as its selection; this
    // makes it the window's selection. It is forced, so the update also runs its refresh steps
    // when nothing seems to have changed.
    const long nRow = tFirstSelected(m_pEntryList);
    if (nRow >= 0 && nRow < static_cast<long>(m_apSorted.size()))
        UpdateSelectedEntry(static_cast<int>(nRow), true);
}

// Selects by ID; 0 deselects. An entry that the filter left out gets a row first. An ID that the
// section does not know, or an unlisted entry without a filter, leaves the selection as it is.
void CSection::SetSelectedEntry(unsigned nEntryID, bool bForce)
{
    vkLog(L"CSection::SetSelectedEntry(%d)", static_cast<int>(nEntryID));
    if (nEntryID == 0)
    {
        UpdateSelectedEntry(-1, bForce);
        return;
    }
    if (!m_bIsLanguage || !m_pLanguage)
        return;
    int nRow = tEntryRowByID(m_apSorted, nEntryID);
    if (nRow < 0)
    {
        tcEntry* pEntry = m_pLanguage->FindEntryByID(nEntryID);
        if (!pEntry || !GetSectionFilter())
            return;
        nRow = AddEntryToLemmaList(pEntry);
        bForce = true;
    }
    if (nRow < 0 || nRow >= static_cast<int>(m_apSorted.size()))
        return;
    // The quiet selection keeps OnListEntry from running, so the update is called explicitly. This
    // also makes the result the same on platforms that do not report such selections.
    SelectListRow(nRow, true);
    UpdateSelectedEntry(nRow, bForce);
}

// All changes of the selected entry come through here. A negative row or an empty list deselects;
// a row past the end means the last one, so row 12 of 10 becomes row 9. The control's own
// selection is not changed, which is the caller's part.
void CSection::UpdateSelectedEntry(int nRow, bool bForce)
{
    tcDebugInfo trace("UpdateSelectedEntry");
    tcEntry* pCandidate = nullptr;
    const int nCount = static_cast<int>(m_apSorted.size());
    if (nRow >= 0 && nCount > 0)
    {
        nRow = std::min(nRow, nCount - 1);
        tcSortedEntry* pRow = m_apSorted[static_cast<size_t>(nRow)];
        if (pRow->pRowNode)
        {
            // A row with its own node belongs to no entry: the node becomes the selection and the
            // selected entry is cleared. This path ends here, without the change test, the loading
            // and the recent entries below.
            m_pSelectedNode = pRow->pRowNode;
            SectionRecord().pSelectedNode = m_pSelectedNode;
            m_pSelectedEntry = nullptr;
            SectionRecord().pSelectedEntry = nullptr;
            RecreateLemmaTree();
            RebuildAttributes(false);
            m_bRefreshPreview = true;
            if (m_pXMLEditor)
                m_pXMLEditor->SetEditNode(m_pSelectedNode, -1);
            return;
        }
        pCandidate = pRow->pEntry;
        if (!pCandidate)
        {
            // The row has neither a node nor an entry. After the message the call goes on as a
            // forced deselection, so the panels do not keep showing the previous entry.
            tPromptMessageBox(L"Could not find entry. The entry may have been deleted, or the database may need to "
                              L"be checked with the database adminstration tool.",
                              L"Error", wxOK | wxICON_ERROR, wxOK);
            nRow = -1;
            bForce = true;
        }
        else if (m_pLanguage && m_pLanguage->FindLemmaIndex(pCandidate) < 0)
        {
            vkLogVisibleWarning(L"Something went wrong - entry to select no longer present");
            tSoftAssert(false, "Section", __LINE__, "m_pLanguage->FindLemmaIndex(pEntryToSelect)>=0");
            pCandidate = nullptr;
            nRow = -1;
        }
    }
    const bool bChange = pCandidate != m_pSelectedEntry;
    // Nothing is done when the same entry is selected as a whole. If one of its inner nodes is
    // selected, m_pSelectedNode differs from the entry and the call goes on, so a click on the row
    // leads back from the node to the entry. Shown statistics also have to give way.
    if (!bChange && !bForce && m_pSelectedNode == pCandidate && !m_bShowingStatistics)
        return;
    // Keys typed into the entry being left are stored in it before its
    // fields go to the next entry.
    if (bChange && tEditEventsPending())
        tApplyAllEditEvents();
    // A failed load ends in the same branch as no row at all: the selection is cleared, and no
    // partly loaded entry gets into the panels.
    if (pCandidate && tRequestLoad(pCandidate))
    {
        m_bShowingStatistics = false;
        // Set before SetSelectedNode is called, because that refuses a node whose entry is not the
        // selected one.
        m_pSelectedEntry = pCandidate;
        // Held for the rebuild: a new analyzer may replace the global one.
        const std::shared_ptr<tcFilterParser> pAnalyzer = g_pParserAnalyzer;
        tRebuildParserAnalyzerTables(pAnalyzer.get(), pCandidate);
        SectionRecord().pSelectedEntry = pCandidate;
        // SetSelectedNode returns at once when it gets the node it already has. Clearing the node
        // first makes sure that a change of entry goes through to the panels.
        if (bChange && m_pSelectedNode == pCandidate)
            m_pSelectedNode = nullptr;
        SetSelectedNode(pCandidate, true);
        AddEntryToMRU(pCandidate);
    }
    else
    {
        tcDebugInfo deselect("Deselect");
        m_pSelectedEntry = nullptr;
        SectionRecord().pSelectedEntry = nullptr;
        SetSelectedNode(nullptr, true);
    }
    tcDebugInfo refresh("RefreshControls");
    RecreateLemmaTree();
    RecreateBilingualRefs();
    m_bRefreshPreview = true;
    m_bRefreshListRows = true;
}

// Changes the selected node inside the selected entry and lets the panels follow. A node of any
// other entry clears the selection instead, except in TMX documents. To select a node elsewhere,
// select its entry first, as SetNodeSelection does.
void CSection::SetSelectedNode(tcNode* pNode, bool bNotify)
{
    if (pNode == m_pSelectedNode)
        return;
    if (pNode && !tIsTMXDocument(m_pDoc) && tGetNodeEntry(pNode) != m_pSelectedEntry)
    {
        m_pSelectedNode = nullptr;
        return;
    }
    m_pSelectedNode = pNode;
    SectionRecord().pSelectedNode = pNode;
    // The announcement goes out after the window and the section record both hold the new node, so
    // a listener that asks back gets the new one.
    if (bNotify)
        tAnnounceSelectedNode(this, pNode);
    SelectedNodeChanged();
}

// Brings the controls in line with the selected entry and node. It reads only the current members,
// so it can also be called when nothing has changed, as RefreshEverything does after its rebuild.
void CSection::SelectedNodeChanged()
{
    tcDebugInfo trace("SelectedNodeChanged");
    if (m_pAttributes1 && m_pAttributes1->m_pIncompleteCheckBox)
        m_pAttributes1->m_pIncompleteCheckBox->Enable(m_pSelectedEntry && tMayEditEntries(m_pDoc));
    if (m_pButtonDelete)
        m_pButtonDelete->Enable(m_pSelectedEntry && tMayDeleteEntries(m_pDoc));
    // A deletion that removed the selected node re-selects while the panels
    // still hold its rows: they are rebuilt once the deletion is through.
    if (g_bSuppressAttributeRebuild)
        vkLog(L"Suppressing RebuildAttributes (WQXMLEDITOR_DELETED_FROM_TIMER_WORKAROUND activating)");
    else
        RebuildAttributes(false);
    // A preview that shows the selected subtree or highlights the node depends on the selection
    // and is refreshed. An editable preview is kept as it is and only told the new focus node.
    if (g_Options.m_bPreviewSelectedSubtree || (ShouldHighlightSelectedNode() && !g_bEditPreview))
        PreviewRefreshEntry(m_pSelectedEntry);
    else if (g_bEditPreview && m_pPreviewAreaController)
        m_pPreviewAreaController->SetFocusNode1(m_pSelectedNode);
    if (m_pXMLEditor)
        m_pXMLEditor->SetEditNode(m_pSelectedNode, -1);
}

// Tolerates an empty selection: the list and preview updates accept a null entry, and the document
// becomes dirty all the same. bStamp is handed on to SetChanged.
void CSection::SelectedEntryHasChanged(bool bStamp)
{
    if (m_pSelectedEntry)
        m_pSelectedEntry->SetChanged(true, bStamp);
    UpdateLemmaListOnEntryChange(m_pSelectedEntry);
    PreviewRefreshEntryTmp(m_pSelectedEntry, true);
    if (m_pDoc)
        m_pDoc->SetDirty();
}

void CSection::SelectedNodeHasBeenDeleted()
{
    // The pointer to the deleted node is dropped first, so that the updates after it do not work
    // with a node that is gone.
    SetSelectedNode(nullptr, true);
    SelectedEntryHasChanged(true);
}

tcNode* CSection::GetCurrentEntryOrNode()
{
    return tIsXMLTypeDocument(m_pDoc) ? m_pSelectedNode : static_cast<tcNode*>(m_pSelectedEntry);
}

// Selects an entry and a node in it, then moves the focus or only scrolls. Returns false if the
// entry or the node vanished while the entry was being selected. In that case the caller must not
// use its pointers any more.
bool CSection::SetNodeSelection(tcEntry* pEntry, tcNode* pNode, unsigned nAttrID, bool bSetFocusToAttribute,
                                bool bScrollOnly)
{
    tcDebugInfo trace("SetNodeSelection");
    if (pEntry && pEntry != m_pSelectedEntry)
    {
        // Selecting an entry loads it and applies pending edits, which can replace or remove
        // nodes. The set is asked whether the nodes are still there, as the pointers themselves
        // must not be followed until that is known.
        tcNodeSet watch;
        watch.AddNode(pEntry);
        if (pNode)
            watch.AddNode(pNode);
        SetSelectedEntry(pEntry->GetID(), false);
        if (!watch.NodeInSet(pEntry))
        {
            vkLog(L"Warning: SetNodeSelection:Entry dangling after SetSelectedEntry() - probably remotely deleted?");
            vkLog(L"CSection::SetSelectedEntry(%d)", 0);
            UpdateSelectedEntry(-1, true);
            return false;
        }
        if (pNode && pNode != pEntry && !watch.NodeInSet(pNode))
        {
            vkLog(L"Warning: SetNodeSelection:Node dangling after SetSelectedEntry() - probably remotely deleted?");
            return false;
        }
    }
    if (!pNode)
        return true;
    tcAttribute* pAttr = nullptr;
    if (nAttrID != 0 && pNode->GetElement())
        pAttr = pNode->GetElement()->FindAttributeByID(nAttrID);
    // A text that is its parent's only child may have no tree item of its own; then the parent is
    // selected in its place. For example, selecting the sole text of an element marks the element
    // in the tree, while the focus below still goes by the text node.
    tcNode* pShown = pNode;
    if (TreeWindow() && !TreeHasItemForNode(pNode) && pNode->IsKindOfClass(NODE_TEXTNODE) && pNode->GetParent() &&
        pNode->GetParent()->GetNumChildren() == 1)
        pShown = pNode->GetParent();
    // The tree is moved first and the node set explicitly afterwards, so the selection does not
    // depend on the tree reporting it.
    if (TreeWindow())
        TreeSelectNodeHeld(pShown);
    SetSelectedNode(pShown, true);
    if (g_bShowDebugInfo)
    {
        tcElement* pElement = pNode->GetElement();
        tcNode* pParent = pNode->GetParent();
        vkLogVisibleWarning(L"SetNodeSelection:SetFocusToNode(setfocustoattribute=%ls,nodeptr=%ls,nodeid=%d,elem=%ls,"
                            L"attr=%ls)",
                            bSetFocusToAttribute ? L"true" : L"false", tPointerToStringHex(pNode).c_str(),
                            static_cast<int>(pNode->GetID()), pElement ? pElement->GetName() : L"",
                            pAttr ? pAttr->GetName() : L"");
        vkLogVisibleWarning(L"SetNodeSelection:IsTextNode:%ls",
                            pNode->IsKindOfClass(NODE_TEXTNODE) ? L"textnode" : L"-");
        vkLogVisibleWarning(L"SetNodeSelection:Parent:%ls",
                            pParent && pParent->GetElement() ? pParent->GetElement()->GetName() : L"-");
    }
    // Without an attribute the panel looks for a control that fits the node. With one, only a real
    // focus request has an effect and a scroll-only request does nothing.
    if (bSetFocusToAttribute || bScrollOnly)
    {
        if (!pAttr && g_bShowDebugInfo)
            vkLogVisibleWarning(L"Calling SetFocusToAttributesWindow");
        if (!pAttr)
            SetFocusToAttributesWindow(pNode, bScrollOnly);
        else if (bSetFocusToAttribute)
            SetFocusToAttribute(pNode, pAttr);
    }
    return true;
}

bool CSection::ShouldHighlightSelectedNode()
{
    return g_Options.m_bHighlightSelected && m_pSelectedNode &&
           !tGetOptions()->GetBool(L"/Preview", L"NoPreviewHighlights", false);
}

// Marks a node softly in the preview; null, or highlights turned off in the options, removes the
// mark. With bDeferred the node is only noted, and SectOnIdle sets the mark later if the node
// still exists then.
void CSection::SoftHighlightNode(tcNode* pNode, bool bDeferred)
{
    if (!m_pPreviewAreaController)
        return;
    if (!pNode || tGetOptions()->GetBool(L"/Preview", L"NoPreviewHighlights", false))
    {
        m_pPreviewAreaController->SetSoftFocusNode(nullptr);
        return;
    }
    if (bDeferred)
    {
        // There is one pending request at most: a new one empties the set, and the idle handler
        // sees just the last node. The set belongs to the window, and the idle handler deletes it
        // after use.
        if (m_pSoftHighlightNodes)
            m_pSoftHighlightNodes->ClearNodes();
        else
            m_pSoftHighlightNodes = new tcNodeSet;
        m_pSoftHighlightNodes->AddNode(pNode);
        m_pSoftHighlightNode = pNode;
        return;
    }
    m_pPreviewAreaController->SetSoftFocusNode(pNode);
}

void CSection::MoveListSelection(int nRow)
{
    SelectListRow(nRow, false);
    // The list reports selections the window made itself on some
    // platforms only; the change test keeps a second update away.
    UpdateSelectedEntry(nRow, false);
}

void CSection::EntryFirst()
{
    if (!m_apSorted.empty())
        MoveListSelection(0);
}

void CSection::EntryPrevious()
{
    // With fewer than two rows there is no previous one. If nothing is selected, the index is -1
    // and the call does nothing, whereas EntryNext then starts at the first row.
    if (m_apSorted.size() < 2)
        return;
    const int nRow = GetCurrentEntryListIndex();
    if (nRow > 0)
        MoveListSelection(nRow - 1);
}

void CSection::EntryNext()
{
    if (m_apSorted.empty())
        return;
    // Goes by the control's selected row, not by the selected entry, so an entry with several rows
    // is stepped through row by row. On the last row nothing happens.
    const long nRow = tFirstSelected(m_pEntryList);
    if (nRow < 0)
        MoveListSelection(0);
    else if (nRow + 1 < static_cast<long>(m_apSorted.size()))
        MoveListSelection(static_cast<int>(nRow + 1));
}

void CSection::EntryLast()
{
    if (!m_apSorted.empty())
        MoveListSelection(static_cast<int>(m_apSorted.size()) - 1);
}

void CSection::OnEntryFirst(wxCommandEvent&)
{
    tUsage(L"OnEntryFirst");
    EntryFirst();
}
void CSection::OnEntryPrevious(wxCommandEvent&) { EntryPrevious(); }
void CSection::OnEntryNext(wxCommandEvent&) { EntryNext(); }
void CSection::OnEntryLast(wxCommandEvent&)
{
    tUsage(L"OnEntryLast");
    EntryLast();
}

void CSection::OnGotoQuickSearch(wxCommandEvent&)
{
    tUsage(L"OnGotoQuickSearch");
    SetFocusToQuickSearch();
    if (m_pQuickSearch)
        m_pQuickSearch->SetSelection(0, m_pQuickSearch->GetLastPosition());
}

void CSection::OnGotoLemmaList(wxCommandEvent&)
{
    tUsage(L"OnGotoLemmaList");
    if (m_pEntryList)
        m_pEntryList->SetFocus();
}

// Returns true when the key was Escape and has been dealt with; false leaves other keys to the
// caller. A running drag in the tree is cancelled first, then the focus goes to quick search, or
// with Shift to the entry list.
bool CSection::OnEscapeKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE)
        return false;
    if (m_pTree)
        m_pTree->CancelDrag();
    wxCommandEvent command;
    if (event.ShiftDown())
        OnGotoLemmaList(command);
    else
        OnGotoQuickSearch(command);
    return true;
}

void CSection::SetFocusToQuickSearch()
{
    if (m_pQuickSearch)
        m_pQuickSearch->SetFocus();
}

namespace
{
// Fixed, numbered and stamped attributes are never typed into.
bool tIsFocusableAttribute(const tcAttribute* pAttr)
{
    // Null counts as not focusable. SetFocusToAttributesWindow relies on this for rows without an
    // attribute, which then go on to the check for an XML editor.
    if (!pAttr)
        return false;
    switch (pAttr->GetDefaultType())
    {
    case ATTRDEF_FIXED:
    case ATTRDEF_AUTONUMBER:
    case ATTRDEF_USERCREATED:
    case ATTRDEF_USERCHANGED:
    case ATTRDEF_DATECREATED:
    case ATTRDEF_DATECHANGED:
        return false;
    default:
        return true;
    }
}

// One control row of the F1 panel with the panel row that scrolls to it (a
// field of a row with several fields scrolls to its row).
struct tsFocusRow
{
    const tsF1Control* pControl;
    int nRow;
};

// Lists main and sub controls in panel order. If control 2 has two sub controls, the list holds
// three elements that all carry row 2. The pointers lead into the panel's own vectors, so the list
// is good only until the controls are next rebuilt.
std::vector<tsFocusRow> tFocusRows(const CAttributes1* p1)
{
    std::vector<tsFocusRow> aRows;
    const int nUsed = std::min<int>(p1->m_nNumUsedControls, static_cast<int>(p1->m_aControls.size()));
    for (int i = 0; i < nUsed; ++i)
    {
        const tsF1Control& c = p1->m_aControls[static_cast<size_t>(i)];
        aRows.push_back({&c, i});
        if (c.paSubControls)
            for (const tsF1Control& sub : *c.paSubControls)
                aRows.push_back({&sub, i});
    }
    return aRows;
}

void tFocusText(CTextCtrl* p)
{
    p->SetFocus();
    p->SetInsertionPointEnd();
}

void tFocusCombo(wxComboBox* p)
{
    p->SetFocus();
    p->SetInsertionPointEnd();
}

void tFocusXML(WQXMLEditor* p)
{
    p->SetFocus();
    p->DocumentEnd();
}

// The first control of the row in the order text field, XML editor, other
// control, combo box.
void tFocusFirstControl(const tsF1Control& c)
{
    if (c.pText)
        tFocusText(c.pText);
    else if (c.pXMLEditor)
        tFocusXML(c.pXMLEditor);
    else if (c.pChoice)
        c.pChoice->SetFocus();
    else if (c.pCombo)
        tFocusCombo(c.pCombo);
}
} // namespace

void CSection::BringAttributesPageToFront(int nPage)
{
    // Must be called before a field gets the focus: when the page changes, the notebook takes the
    // focus itself and would take it away from the field. If the page is in front already, the
    // focus is not touched.
    if (m_pNotebook && m_pNotebook->GetSelection() != nPage &&
        nPage < static_cast<int>(m_pNotebook->GetPageCount()))
    {
        m_pNotebook->SetSelection(static_cast<size_t>(nPage));
        m_pNotebook->SetFocus();
    }
}

// Finds the panel control for a node in two passes: first one that edits the node itself, then a
// usable one for its own text or one of its descendants. The row found is scrolled into view, and
// the focus moves only without bScrollOnly. If neither pass finds one, nothing changes.
void CSection::SetFocusToAttributesWindow(tcNode* pNode, bool bScrollOnly)
{
    tcDebugInfo trace("SetFocusToAttributesWindow");
    if (!m_pAttributes1 || !pNode)
        return;
    tcNode* pTextNode = nullptr;
    tcNode* pSearch = pNode;
    // Text has no element of its own, so the search goes by the parent, while pTextNode is kept to
    // prefer a control bound directly to that text. Text without a parent ends the search.
    if (pNode->IsClass(NODE_TEXTNODE) || pNode->IsClass(NODE_CDATA))
    {
        pTextNode = pNode;
        pSearch = pNode->GetParent();
        if (!pSearch)
            return;
        if (g_bShowDebugInfo)
            vkLog(L"FOCUS:Check parent:%ls", pSearch->GetElement() && pSearch->GetElement()->GetName()
                                                  ? pSearch->GetElement()->GetName()
                                                  : L"");
    }
    const unsigned idElem = pSearch->GetElement() ? pSearch->GetElement()->GetID() : 0;
    tcDTD* pDTD = m_pDoc ? m_pDoc->GetDTD() : nullptr;
    const std::vector<tsFocusRow> aRows = tFocusRows(m_pAttributes1);
    for (size_t i = 0; i < aRows.size(); ++i)
    {
        const tsF1Control& c = *aRows[i].pControl;
        // For a text node, either the control bound to that text fits or the parent's XML editor
        // does. For other nodes, the control must have the same node and the same element ID.
        const bool bMatch = (pTextNode && c.pNode == pTextNode) ||
                            (c.pNode == pSearch && c.idElem == idElem && (!pTextNode || c.pXMLEditor));
        if (!bMatch)
            continue;
        if (g_bShowDebugInfo)
            vkLog(L"FOCUS:Control %d match", static_cast<int>(i));
        tcElement* pElement = pDTD ? pDTD->GetElementByID(c.idElem) : nullptr;
        tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(c.idAttr) : nullptr;
        if (tIsFocusableAttribute(pAttr))
        {
            // An attribute that can be typed into needs a text field or combo box here. Other
            // kinds of control are left to the second pass, which accepts them too.
            if (!c.pText && !c.pCombo)
                continue;
            if (!bScrollOnly)
            {
                BringAttributesPageToFront(0);
                if (c.pText)
                    tFocusText(c.pText);
                else
                    tFocusCombo(c.pCombo);
            }
            m_pAttributes1->EnsureRowVisible(aRows[i].nRow);
            return;
        }
        if (!c.pXMLEditor)
            continue;
        if (g_bShowDebugInfo)
            vkLog(L"FOCUS:Control.pXML");
        if (!bScrollOnly)
        {
            BringAttributesPageToFront(0);
            tFocusXML(c.pXMLEditor);
        }
        m_pAttributes1->EnsureRowVisible(aRows[i].nRow);
        return;
    }
    if (g_bShowDebugInfo)
        vkLog(L"NotFound, look for alternatives eg descendants");
    for (const tsFocusRow& r : aRows)
    {
        const tsF1Control& c = *r.pControl;
        if (!c.pNode)
            continue;
        // A row that edits the search node's own text.
        bool bQualifies = c.pNode == pSearch && c.pXMLEditor;
        // ID 0 marks a node that cannot be looked up, so it is left out. The search goes down from
        // the search node, so controls of its parents and siblings never qualify.
        if (!bQualifies && c.pNode->GetElement() && c.pNode->GetID() != 0 &&
            pSearch->FindDescendantByID(c.pNode->GetID()))
        {
            vkLog(L"Found descendant control at %d", r.nRow);
            tcElement* pElement = pDTD ? pDTD->GetElementByID(c.idElem) : nullptr;
            tcAttribute* pAttr = pElement ? pElement->FindAttributeByID(c.idAttr) : nullptr;
            // Without an attribute the row needs an XML editor; with one that may be typed into,
            // any of the four kinds will do. For a text node a plain text field alone does not
            // count, since it edits an attribute and not the text.
            if (!pAttr)
                bQualifies = c.pXMLEditor != nullptr;
            else if (tIsFocusableAttribute(pAttr))
                bQualifies = c.pChoice || c.pXMLEditor || c.pCombo || (!pTextNode && c.pText);
        }
        if (!bQualifies)
            continue;
        if (!bScrollOnly)
        {
            BringAttributesPageToFront(0);
            tFocusFirstControl(c);
        }
        m_pAttributes1->EnsureRowVisible(r.nRow);
        return;
    }
}

// Puts the focus on the control of one attribute of exactly this node. ID-list attributes are
// looked for among the check lists of the second page, all others on the first page. Attributes
// that are filled in automatically are ignored.
void CSection::SetFocusToAttribute(tcNode* pNode, tcAttribute* pAttr)
{
    tcDebugInfo trace("SetFocusToAttribute");
    if (!m_pAttributes1 || !pNode || !tIsFocusableAttribute(pAttr))
        return;
    if (tIsIDListValueType(pAttr->GetType()) && pAttr->GetList())
    {
        if (!m_pAttributes2)
            return;
        for (size_t i = 0; i < m_pAttributes2->m_aCheckLists.size(); ++i)
        {
            const tsF1CheckList& column = m_pAttributes2->m_aCheckLists[i];
            if (column.pNode != pNode || column.idAttr != pAttr->GetID() || !column.pList)
                continue;
            BringAttributesPageToFront(1);
            column.pList->SetFocus();
            m_pAttributes2->EnsureRowVisible(static_cast<int>(i));
            return;
        }
        // An ID-list attribute without a column ends here; the first page is not searched for it.
        return;
    }
    for (const tsFocusRow& r : tFocusRows(m_pAttributes1))
    {
        const tsF1Control& c = *r.pControl;
        if (c.pNode != pNode || c.idAttr != pAttr->GetID() || !(c.pText || c.pCombo || c.pChoice))
            continue;
        BringAttributesPageToFront(0);
        tFocusFirstControl(c);
        m_pAttributes1->EnsureRowVisible(r.nRow);
        return;
    }
}

// Change propagation, refresh flags and idle -----------------------------------------

void CSection::RefreshControls(bool bTree, bool bBilingualRefs, bool bAttributes, bool bPreview)
{
    // The first three parts are rebuilt before the call returns, so their selected nodes must be
    // valid. The preview and the list rows are only flagged, and the rows are flagged on every
    // call, even with four false arguments.
    if (bTree)
        RecreateLemmaTree();
    if (bBilingualRefs)
        RecreateBilingualRefs();
    if (bAttributes)
        RebuildAttributes(false);
    if (bPreview)
        m_bRefreshPreview = true;
    m_bRefreshListRows = true;
}

// Rebuilds the window's content from the document in a fixed order: deselect, rebuild the rows,
// bring the reference cache up to date, then update the panels.
void CSection::RefreshEverything()
{
    vkLog(L"RefreshEverything");
    vkLog(L"RefreshEverything:SetSelectedEntry");
    vkLog(L"CSection::SetSelectedEntry(%d)", 0);
    // Must come before the rebuild, which would clear the selected entry without further steps.
    // This way, keys still waiting in the fields are stored in the entry being left.
    UpdateSelectedEntry(-1, false);
    vkLog(L"RefreshEverything:SetSelectedEntry:Done");
    {
        // The list does not paint while its rows are exchanged; the block ends the freeze before
        // the long work on the cache begins.
        tcWindowPaintFreezer freeze(m_pEntryList);
        vkLog(L"RefreshEverything:RebuildLemmaList");
        RebuildLemmaList();
        vkLog(L"RefreshEverything:RebuildLemmaList:Done");
    }
    vkLog(L"RefreshEverything:RebuildRefCache");
    tcStopWatch sw;
    sw.Reset();
    if (m_bIsLanguage && m_pLanguage)
    {
        // The forced rebuild started with the window: wait for it, then
        // catch up with anything that made the cache dirty since.
        if (m_pOpeningWork && m_pOpeningWork->FinishRefCache())
            m_pLanguage->RebuildRefCache(false);
        else
            m_pLanguage->RebuildRefCache(true);
    }
    vkLog(L"Section:RebuildRefCache: %d ms [Load time]", static_cast<int>(sw.GetTime()));
    SelectedNodeChanged();
    RefreshFilterPanel();
}

void CSection::RefreshPreview() { m_bRefreshPreview = true; }

void CSection::MarkEntryChanged(tcEntry* pEntry)
{
    // tSoftAssert returns true for a failed condition, so a null entry is reported and then
    // ignored.
    if (tSoftAssert(pEntry != nullptr, __FILE__, __LINE__, "pEntry!=NULL"))
        return;
    pEntry->SetChanged(true, true);
    UpdateLemmaListOnEntryChange(pEntry);
    RefreshControls(true, true, true, true);
    if (m_pDoc)
        m_pDoc->SetDirty();
}

void CSection::UpdateSectionUIIfEntryChanged(int nModifyStatus)
{
    // Status 2: the selected entry was reloaded while it was checked out.
    if (nModifyStatus != 2 || !m_pSelectedEntry)
        return;
    tcEntry* pEntry = m_pSelectedEntry;
    // The reload may have replaced the nodes, so the old node pointer is dropped without being
    // used. This also gets past the early return in SetSelectedNode when the entry itself was the
    // selected node.
    m_pSelectedNode = nullptr;
    SetSelectedNode(pEntry, true);
    RefreshControls(true, true, true, true);
    UpdateLemmaListOnEntryChange(pEntry);
}

void CSection::OnEntryChanged(tcEntry* pEntry)
{
    UpdateLemmaListOnEntryChange(pEntry);
    // For the selected entry the tree and the attributes are rebuilt too. A change in any other
    // entry can show only in the list rows and the preview, and both wait for the idle handler.
    if (pEntry && pEntry == m_pSelectedEntry)
        RefreshControls(true, false, true, true);
    else
        RefreshControls(false, false, false, true);
}

void CSection::OnPropertiesEdited()
{
    if (m_pPreviewAreaController)
        m_pPreviewAreaController->ParseAlphabetQuicklinks();
    RefreshControls(true, true, false, true);
    ShowDefaultPreviewPage();
}

void CSection::ApplySettingsChange_TreeView()
{
    TreeReinit();
    RefreshControls(true, true, true, true);
}

void CSection::ApplySettingsChange_AttributesWindow()
{
    // The old controls are cleared and the settings read before the refresh, which then builds the
    // rows from the new settings. With the smart preview on, no page rebuild is asked for here.
    AttributesClearControls();
    AttributesLoadF1Settings();
    RefreshControls(true, true, true, !g_bSmartPreview);
}

void CSection::ApplySettingsChange_Preview() { m_bRefreshPreview = true; }

void CSection::PreviewRefreshEntry(tcEntry* pEntry) { PreviewRefreshEntryTmp(pEntry, false); }

void CSection::PreviewRefreshEntryTmp(tcNode* pNode, bool bForce)
{
    if (!m_pHtml || !m_pPreviewAreaController)
        return;
    // The count is due as soon as a preview exists, even if the widgets are not redrawn below: the
    // text may have changed while updates are blocked.
    m_bRecountWords = true;
    // Widgets are redrawn in place only by the web view's smart preview,
    // which keeps widget lists; every other case rebuilds the page.
    if (!g_bSmartPreview || !m_pHtml->SupportsScripts() || !pNode)
    {
        m_bRefreshPreview = true;
        return;
    }
    // Here bForce only asks for a repaint of the list rows; it neither forces a page rebuild nor
    // gets past blocked updates.
    if (bForce)
        m_bRefreshListRows = true;
    if (m_pPreviewAreaController->BlockUpdates())
        return;
    // The idle handler redraws what is marked here; without the marks an
    // edit would not show until the next page rebuild.
    const auto it = m_pPreviewAreaController->m_mapEntryWidgets.find(pNode->GetID());
    if (it != m_pPreviewAreaController->m_mapEntryWidgets.end())
        for (tcWidget* pWidget : it->second)
            if (pWidget)
                pWidget->SetRedrawPending(true);
}

// Marks status widgets for redrawing, either those of pOnly or, with null, those of all entries on
// the page. False means that the preview cannot be updated in place and that the caller has to
// rebuild the page if the change is to show.
bool CSection::MarkStatusWidgetsForRedraw(const tcEntry* pOnly, bool bEntryStatus, bool bEditStatus)
{
    // Only the web view's smart preview updates parts of its page in place.
    if (!g_bSmartPreview || !m_pHtml || !m_pHtml->SupportsScripts() || !m_pPreviewAreaController)
        return false;
    auto& mapWidgets = m_pPreviewAreaController->m_mapEntryWidgets;
    // One entry's widgets are looked up: bulk edits call this per entry.
    auto it = pOnly ? mapWidgets.find(pOnly->GetID()) : mapWidgets.begin();
    for (; it != mapWidgets.end(); ++it)
    {
        for (tcWidget* pWidget : it->second)
        {
            auto* pHTML = dynamic_cast<tcWidgetHTML*>(pWidget);
            if (pHTML && ((bEntryStatus && pHTML->GetWidgetName() == L"tcWidgetEntryStatus") ||
                          (bEditStatus && pHTML->GetWidgetName() == L"tcWidgetEntryEditStatus")))
                pWidget->SetRedrawPending(true);
        }
        // With pOnly the iterator stands on that entry's list; going on would run into the entries
        // that follow it in the map. An entry without widgets starts at end() and skips the loop.
        if (pOnly)
            break;
    }
    return true;
}

// May run on a thread other than the main one, so the fields are touched only after a thread test,
// and the window just gets a flag under the mutex. SectOnIdle picks the flag up on the main
// thread.
void CSection::OnDocumentSaved()
{
    vkLog(L"EntriesSaved");
    // An undo in a field stops at the save: going back past it would undo
    // what is stored and leave the entry changed again.
    if (wxIsMainThread())
    {
        CTextCtrl::StopUndoAtSave();
        for (WQXMLEditor* p : g_setXMLEditors)
            p->EmptyUndoBuffer();
    }
    {
        tcMutexLocker lock(&m_Mutex);
        m_bDocumentSaved = true;
    }
    // The idle handler does the visible work; wake it.
    wxWakeUpIdle();
}

void CSection::DoUIHandlingForDocumentWasSaved()
{
    vkLog(L"DoUIHandlingForDocumentWasSaved");
    vkLog(L"{");
    vkLogIndentInc();
    if (!wxIsMainThread())
        tAssert("Section.cpp", __LINE__, "tcThreads::IsMainThread()");
    {
        // The flag is lowered before the work starts. A save that ends while the rows are being
        // refreshed raises it again and gets its own pass on the next idle, instead of being lost.
        tcMutexLocker lock(&m_Mutex);
        m_bDocumentSaved = false;
    }
    // The set feeds the row state of the list, so it is emptied before the rows are repainted. The
    // labels of the recent entries follow because the change mark may have gone.
    m_setCheckedOutToSelf.clear();
    RefreshAllListRows();
    RefreshMRUStrings();
    if (!MarkStatusWidgetsForRedraw(nullptr, true, true))
        m_bRefreshPreview = true;
    vkLogIndentDec();
    vkLog(L"}");
}

tcWidget* CSection::PreviewRootWidget() const
{
    if (!m_pPreviewAreaController || !m_pPreviewAreaController->m_pWidgetManager)
        return nullptr;
    tcWidgetManager* pManager = m_pPreviewAreaController->m_pWidgetManager->GetWidgetManager();
    return pManager ? pManager->GetRootWidget() : nullptr;
}

// Does the work that the other methods only flag, in this order: pending selection, saved
// document, attributes, reference cache, list rows, corpus panel, preview, soft highlight, corpus
// query and word count. Later steps use what earlier ones have settled, such as the selected
// entry.
void CSection::SectOnIdle(wxIdleEvent& event)
{
    // Nothing is pending in a window not yet built, and nothing is done in
    // one being closed: the event loop turns while its views go (fields
    // built then would outlive the window their handlers call).
    if (!m_bBuilt || m_bClosing)
        return;
    tcDebugInfo trace("SectOnIdle");
    // Counts how deep idle calls are nested. The decrement at the end must be reached on every
    // path: an early return in between would leave the count above 1 on the next idle, and the
    // preview would never be redrawn again.
    ++m_nDebugInOnIdle;
    if (m_pReselectEntry)
    {
        // The member is cleared first, so a nested idle does not repeat the selection. The pointer
        // is only compared until it proves to be the selected entry; an entry deleted or left
        // meanwhile is therefore never used.
        tcEntry* pEntry = m_pReselectEntry;
        m_pReselectEntry = nullptr;
        if (pEntry == m_pSelectedEntry)
            SetSelectedEntry(pEntry->GetID(), true);
    }
    bool bSaved = false;
    {
        // The flag is copied under the lock and handled after it is released, since
        // DoUIHandlingForDocumentWasSaved locks the same mutex.
        tcMutexLocker lock(&m_Mutex);
        bSaved = m_bDocumentSaved;
    }
    if (bSaved)
        DoUIHandlingForDocumentWasSaved();
    if (m_bRebuildAttributesPending)
    {
        vkLog(L"DoAsyncRebuildAttributes");
        RebuildAttributes(false);
        m_bRebuildAttributesPending = false;
        vkLog(L"DoAsyncRebuildAttributes:Done");
    }
    if (m_bIsLanguage && m_pLanguage)
        m_pLanguage->RebuildRefCache(false);
    // A TMX, XLIFF or XML document has one window over its root: its rows
    // and its preview page are kept current as a section's are.
    if (m_pLanguage || tIsXMLTypeDocument(m_pDoc))
    {
        // The first idles after the frame made its windows: the first one
        // takes the focus the frame gave (never a hidden tab), each one
        // paints its rows.
        if (g_nSectionsAwaitingFirstIdle > 0)
        {
            // The counter is shared by the section windows and starts at the number of sections,
            // as this test expects. With 3 sections, the first idle finds 3 and takes the focus if
            // its window is shown, the next ones find 2 and 1, and afterwards this block is
            // skipped.
            if (g_nSectionsAwaitingFirstIdle == m_pDoc->GetNumSections() && IsShown())
                SetFocus();
            RefreshAllListRows();
            --g_nSectionsAwaitingFirstIdle;
        }
        if (m_bRefreshListRows)
        {
            RefreshAllListRows();
            m_bRefreshListRows = false;
        }
        if (m_bRelayoutCorpusPanel)
        {
            // Lowered before OnSize, so that a request made during the layout stays for the next
            // idle.
            m_bRelayoutCorpusPanel = false;
            if (m_pCorpusSearch)
                m_pCorpusSearch->OnSize();
        }
        if (m_pCorpus)
        {
            m_pCorpus->ClearCancelled();
            if (m_pCorpusManager)
                m_pCorpusManager->ProcessConversionResults();
        }
        // The web view runs the event loop while it runs a script, which
        // brings idle events here again: only the outer one redraws.
        if (g_bSmartPreview && !m_bRefreshPreview && m_nDebugInOnIdle == 1 && m_pHtml && PreviewRootWidget() &&
            PreviewRootWidget()->TreeRequiresRedraw())
        {
            // A redraw replaces elements of the page, which the page's
            // edit observer would take for elements the user deleted. Each
            // script turns the event loop, so every pointer is asked again.
            const auto fEditController = [this]() -> CPreviewEditController* {
                return g_bEditPreview && m_pPreviewAreaController ? m_pPreviewAreaController->m_pEditController
                                                                  : nullptr;
            };
            // The observer is stopped before the redraw and started after it; the controller is
            // fetched anew each time because it may have gone in between.
            if (CPreviewEditController* pEdit = fEditController())
                pEdit->Stop();
            if (tcWidget* pRoot = PreviewRootWidget())
                pRoot->TreeRedraw();
            if (CPreviewEditController* pEdit = fEditController())
                pEdit->Start();
        }
        // Likewise only the outer idle call rebuilds the page: preview
        // scripts turn the event loop too.
        const bool bRefreshedPreview = m_bRefreshPreview;
        if (m_bRefreshPreview && m_nDebugInOnIdle == 1)
        {
            // Without an HTML view there is no page to build, but the flag still falls, so it does
            // not stay raised for good.
            if (m_pHtml)
            {
                CreatePreviewHtml();
                m_pHtml->SetPage8(m_sPreviewHTML);
            }
            m_bRefreshPreview = false;
        }
        if (m_pSoftHighlightNodes)
        {
            tcDebugInfo soft("IdleRefrSoftHighl");
            // Set and node are moved out of the members before the preview is called. A nested
            // idle then finds nothing pending, and the set is deleted exactly once, by this call.
            tcNodeSet* pSet = m_pSoftHighlightNodes;
            m_pSoftHighlightNodes = nullptr;
            tcNode* pNode = m_pSoftHighlightNode;
            m_pSoftHighlightNode = nullptr;
            // The set tells whether the node still exists, so the pointer is tested before it is
            // used. The second call is not deferred and sets the mark straight away.
            if (pSet->GetNumNodes() > 0 && pSet->NodeInSet(pNode) && m_pPreviewAreaController)
            {
                tcDebugInfo inner("SoftHighlightNode");
                m_pPreviewAreaController->SetSoftFocusNode(nullptr);
                SoftHighlightNode(pNode, false);
            }
            delete pSet;
        }
        const int nRow = GetCurrentEntryListIndex();
        // The corpus query follows the selected row only when the row number changes. That way a
        // query the user typed is not overwritten on each idle.
        if (nRow >= 0 && nRow < static_cast<int>(m_apSorted.size()) && nRow != m_nCorpusRow)
        {
            m_nCorpusRow = nRow;
            if (m_pCorpusSearch && m_apSorted[static_cast<size_t>(nRow)])
            {
                wxString sValue;
                m_apSorted[static_cast<size_t>(nRow)]->GetVal(sValue);
                m_pCorpusSearch->SetSearchQuery(sValue, m_pSelectedEntry);
            }
        }
        if (g_Options.m_bShowWordCount && m_pSelectedEntry)
        {
            // Counting needs the whole entry as text, so it runs only after a change or a rebuilt
            // page. The copied preview flag is used because the original has been lowered above by
            // now.
            if (m_bRecountWords || bRefreshedPreview)
            {
                tcDebugInfo count("SecWordCount");
                // While the text is being made the count reads -1, the same value as when no count
                // is shown, so no outdated number remains if something looks at it meanwhile.
                m_nWordCount = -1;
                m_nWordCount = tCountWords(GetEntryAsText(m_pSelectedEntry));
                m_bRecountWords = false;
            }
        }
        else
            m_nWordCount = -1;
    }
    --m_nDebugInOnIdle;
    (void)event;
}

void CSection::ShowAddedNode(tcNode* pNewNode)
{
    if (!pNewNode)
        return;
    if (m_pTree)
        m_pTree->SelectNode(pNewNode);
    OnNodeAdded(pNewNode);
}

// Follows up a newly added node: mark its entry changed, rebuild the attributes, move the focus
// and, in a list sorted by this element's attribute, give the node a row. Null is ignored.
void CSection::OnNodeAdded(tcNode* pNode)
{
    if (!pNode)
        return;
    if (tcNode* pEntry = tGetNodeEntry(pNode))
        if (pEntry->IsKindOfClass(NODE_ENTRY))
            static_cast<tcEntry*>(pEntry)->SetChanged(true, true);
    SelectedEntryHasChanged(true);
    // Must come before the focus calls, which search the panel's controls and would not find one
    // for the new node yet.
    RebuildAttributes(false);
    if (pNode->IsKindOfClass(NODE_TEXTNODE) || pNode->IsKindOfClass(NODE_ERROR) || pNode->IsKindOfClass(NODE_CDATA))
    {
        // Text-like nodes leave here, since the row handling below is for elements that own the
        // sort-by attribute.
        SetFocusToAttributesWindow(pNode, false);
        return;
    }
    // A new references node is edited at once (with a user); other element
    // nodes get the focus.
    if (!pNode->IsKindOfClass(NODE_REFERENCES))
        SetFocusToAttributesWindow(pNode, false);
    else
        tRefEditAfterNodeAdded(this, pNode);
    tcElement* pElement = pNode->GetElement();
    if (!m_pIndexByAttribute || !pElement || m_pIndexByAttribute->GetOwnerElement() != pElement)
        return;
    // The entry's upkeep may have given the node its row already.
    int nRow = -1;
    for (size_t i = 0; i < m_apSorted.size() && nRow < 0; ++i)
        if (m_apSorted[i]->idValNode == static_cast<int>(pNode->GetID()))
            nRow = static_cast<int>(i);
    if (nRow < 0)
    {
        auto* pRow = new tcSortedEntry(static_cast<tcEntry*>(tGetNodeEntry(pNode)));
        // The value is set before the position is looked for, because the new row is compared with
        // the others by it.
        pRow->SetValAttr(pNode, m_pIndexByAttribute);
        nRow = FindEntryInsertPosition(m_pLanguage, m_apSorted, pRow, m_pIndexByAttribute);
        RefreshLemmaListFrom(nRow);
    }
    // Not quiet, unlike in the upkeep methods: the list's event may go through to OnListEntry, so
    // that the new row is selected like one the user clicked.
    SelectListRow(nRow, false);
}

void CSection::ShowDefaultPreviewPage()
{
    if (!m_pHtml)
        return;
    CreatePreviewHtml(false, false);
    DisplayHTML();
}

void CSection::OnDTDChanged()
{
    vkLog(L"CSection::OnDTDChanged");
    RecreateFilter();
}

// Everything that follows an edited attribute: change marks, list, preview, lemma sign, bilingual
// references, notice to the document, tree label, sort order. The steps that may ask for other
// entries come in the middle, and the nodes are checked after them.
void CSection::OnAttributeEdited(tcNode* pNode, tcAttribute* pAttr)
{
    tcEntry* pEntry = static_cast<tcEntry*>(tGetNodeEntry(pNode));
    if (!pEntry || !pNode)
        return;
    // Changing the incomplete mark on this element passes false for the stamp; every other edit
    // passes true. The same value goes on to tNodeModified, so both places agree.
    const bool bStamp = !(pNode->GetElement() && pNode->GetElement()->GetID() == 4 && pAttr &&
                          pAttr->GetID() == tcEntry::ATTRID_INCOMPLETE);
    pEntry->SetChanged(true, bStamp);
    UpdateLemmaListOnEntryChange(pEntry);
    PreviewRefreshEntry(pEntry);
    if (m_pDoc)
        m_pDoc->SetDirty();
    // A changed lemma sign can lead to other entries being requested and to a prompt, during which
    // nodes may be replaced or removed. The set is filled before that and asked before the
    // pointers are used again.
    tcNodeSet watch;
    watch.AddNode(pEntry);
    watch.AddNode(pNode);
    if (pAttr)
    {
        OnAttributeEdited_CheckIfLemmaSignEdited(pNode, pAttr);
        if (pEntry == m_pSelectedEntry)
            OnAttributeEdited_CheckIfTEEdited(pNode, pAttr);
    }
    if (!m_pSelectedEntry || !watch.NodeInSet(pEntry) || !watch.NodeInSet(pNode))
    {
        vkLogVisibleWarning(L"Current entry and/or node appears to have been remotedly deleted while processing a TE "
                            L"change, sorry");
        return;
    }
    tNodeModified(m_pDoc, pNode, bStamp, true);
    if (pEntry == m_pSelectedEntry)
        TreeRefreshNodeLabel(pNode);
    // Comes after UpdateLemmaListOnEntryChange, which has already given the entry new rows in a
    // sort-by list. This step finds the row of the edited node among them and moves the selection
    // there.
    if (pAttr)
        CheckIfEntryListSortByAttrChanged(pNode, pAttr);
    CheckIfShouldAutoSortElement(pNode);
}

void CSection::OnAttributeEdited_CheckIfTEEdited(tcNode* pNode, tcAttribute* pAttr)
{
    if (!pNode || !pAttr || !m_bIsLanguage || !m_pLanguage || !pNode->GetElement())
        return;
    // The list describes which element and attribute pairs matter for the bilingual references.
    // One match is enough, so the references are rebuilt at most once per edit.
    for (const tcAttributeDesc& desc : m_pLanguage->m_aTEDesc)
        if (desc.idElement == pNode->GetElement()->GetID() && desc.idAttribute == pAttr->GetID())
        {
            RecreateBilingualRefs();
            return;
        }
}

// Quick search and recent entries --------------------------------------------------

void CSection::OnQuickSearchChange(wxCommandEvent& event)
{
    if (!m_bIsLanguage || !m_pLanguage)
        return;
    wxString sScript = m_pLanguage->GetSearchScript();
    if (!sScript.empty())
    {
        // The stored script has its line breaks written as %n; they are turned into real ones
        // before it runs.
        sScript.Replace(L"%n", L"\n");
        // The result text is not read. Any status other than SCRIPT_NOT_TRUSTED ends the handler,
        // so a script that was allowed to run replaces the built-in search.
        wxString sResult;
        // A document's script runs only once the user trusted it; otherwise
        // the text is searched as without one.
        if (tRunDocumentScript(m_pDoc, L"Section/QuickSearch", sScript, sResult, "main", 0) != SCRIPT_NOT_TRUSTED)
            return;
    }
    SelectBySearchString(event.GetString().ToStdWstring());
}

namespace
{
// Holds back every event of the window while positioning moves the list.
class tcBlockAllEvents : public wxEventFilter
{
public:
    // An event filter sees the events of the whole application, so it is registered for the
    // lifetime of this object only. Keep the object in a narrow block; while it lives, the
    // window's own controls get no events.
    explicit tcBlockAllEvents(wxWindow* pWindow) : m_pWindow(pWindow) { wxEvtHandler::AddFilter(this); }
    ~tcBlockAllEvents() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        // Climbs from the event's source through its parents, so events of child controls are held
        // back like those of the window itself. Sources that are no windows, such as timers, and
        // windows outside this one pass through.
        for (wxObject* p = event.GetEventObject(); p; )
        {
            wxWindow* pWindow = dynamic_cast<wxWindow*>(p);
            if (!pWindow)
                break;
            if (pWindow == m_pWindow)
                return Event_Ignore;
            p = pWindow->GetParent();
        }
        return Event_Skip;
    }

private:
    wxWindow* m_pWindow;
};
} // namespace

// Moves the list to the row that fits the typed text. If no row fits, the selection stays where it
// is, so typing on past the last match does not lose the entry.
void CSection::SelectBySearchString(const std::wstring& sText)
{
    if (tDocumentHasPresetTitle(m_pDoc, tGetFirstPresetTitle()))
    {
        if (!m_pEntryList)
            return;
        // These documents are searched in the control by the start of the visible label. The row
        // is selected without the quiet counter, so the list's own event carries the selection on.
        const long nRow = m_pEntryList->FindItem(-1, sText, true);
        if (nRow >= 0)
            m_pEntryList->SetItemState(nRow, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        return;
    }
    if (!m_bIsLanguage)
        return;
    const int nRow = tQuickSearchRow(m_pLanguage, m_apSorted, sText.c_str());
    if (nRow < 0)
        return;
    {
        // The block ends the filter before the entry is updated below. Kept any longer, it would
        // also swallow the events that the update needs.
        tcBlockAllEvents block(this);
        SelectListRow(nRow, true);
    }
    tcIO* pIO = g_App.GetCurrentIO();
    if (pIO && (GetIOFlags(pIO) & IOFLAG_CHECKS_OUT))
    {
        // Each further key starts the wait again, so typing "abc" quickly checks out one entry at
        // the end and not three on the way. The row is already highlighted in the list meanwhile.
        m_SearchTimer.Stop();
        m_SearchTimer.StartOnce(500);
        return;
    }
    UpdateSelectedEntry(nRow, false);
}

void CSection::OnSelectBySearchStringTimer(wxTimerEvent&)
{
    // Reads the selected row when the time is up, so a selection made during the wait counts. With
    // nothing selected the row is -1 and the entry is deselected.
    UpdateSelectedEntry(static_cast<int>(tFirstSelected(m_pEntryList)), false);
}

void CSection::ClearQuickSearch()
{
    if (m_pQuickSearch)
        m_pQuickSearch->SetValue(wxString());
}

// Puts the entry on top of the recent entries. While the user selects from that very list nothing
// moves, otherwise the rows would shift under the pointer.
void CSection::AddEntryToMRU(tcEntry* pEntry)
{
    if (m_bInMRUSelect || !pEntry || !m_pMRUList)
        return;
    const wxString sLabel = tLabel(this, pEntry);
    // Already first with the same text: moving it to the top changes nothing.
    if (m_pMRUList->GetItemCount() > 0 && m_pMRUList->GetItemData(0) == static_cast<wxUIntPtr>(pEntry->GetID()) &&
        m_pMRUList->GetItemText(0) == sLabel)
        return;
    // The old row goes before the new one is inserted, so an entry appears once. With entries A,
    // B, C and C selected again, the list becomes C, A, B.
    RemoveMRURow(pEntry);
    const long nRow = m_pMRUList->InsertItem(0, sLabel);
    // The ID is stored and not the pointer, so a row can outlive its entry; GetMRUEntry looks the
    // entry up again when it is needed.
    if (nRow >= 0)
        m_pMRUList->SetItemData(nRow, static_cast<wxUIntPtr>(pEntry->GetID()));
    // Rows are dropped from the end, where the entries selected longest ago stand.
    while (m_pMRUList->GetItemCount() > MRU_MAX_ROWS)
        m_pMRUList->DeleteItem(m_pMRUList->GetItemCount() - 1);
}

void CSection::OnMRU(wxListEvent& event)
{
    tUsage(L"OnMRU");
    // The row keeps the entry's ID: an entry deleted meanwhile is ignored.
    tcEntry* pEntry = GetMRUEntry(event.GetIndex());
    if (pEntry && pEntry->IsKindOfClass(NODE_ENTRY))
    {
        // Set only around the selection, so that AddEntryToMRU leaves the order alone. The
        // selection is forced, so clicking the entry that is already selected refreshes it as
        // well.
        m_bInMRUSelect = true;
        SetSelectedEntry(pEntry->GetID(), true);
    }
    m_bInMRUSelect = false;
}

void CSection::RefreshMRUStrings()
{
    vkLog(L"RefreshMRUStrings");
    if (!m_pMRUList)
        return;
    for (long i = 0; i < m_pMRUList->GetItemCount(); ++i)
        if (tcEntry* pEntry = GetMRUEntry(i))
        {
            const wxString sLabel = tLabel(this, pEntry);
            // Texts are written only where they differ, which spares repainting rows that have not
            // changed. Rows whose entry is gone keep their old text.
            if (m_pMRUList->GetItemText(i) != sLabel)
                m_pMRUList->SetItemText(i, sLabel);
        }
}
