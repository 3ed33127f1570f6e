// The section window's filter operations: the filter panel page, the
// condition catalogue, applying and removing the panel's filter, stepping,
// tagging and untagging by it, temporary and special filters, and the depth
// filter plug-ins.
#include "section/Section.h"

#include "model/vkFilter.h"
#include "filters/vkFilterNode.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkProgressDialog.h"
#include "foundation/vkLocalisation.h"
#include "model/vkAttribute.h"
#include "model/vkDTD.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "panels/Section_Filter.h"
#include "panels/Section_FilterPanel.h"
#include "panels/vkSpecialFilters.h"
#include "services/vkFilterTagged.h"
#include "preview/vkSectionPreview.h"
#include "services/vkLoadGuards.h"

#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include <memory>

namespace
{
// The filter panel when its page is built; a panel built later is filled
// from the section then, so these updates skip it until then.
CFilter* Panel(CSection* p) { return p->m_pFilterPanel; }

// Clears the list after deleting, so a second call does nothing.
void DeleteAll(std::vector<tcFilter*>& a)
{
    for (tcFilter* p : a)
        delete p;
    a.clear();
}
// The section's installed filter was built here: one of the combiners of
// the last Apply, or a condition of this window.
bool InstalledFilterIsOurs(CSection* p)
{
    // Compares addresses only; the installed filter is not called.
    tcFilter* pInstalled = p->GetSectionFilter();
    if (!pInstalled)
        return false;
    for (tcFilter* f : p->m_apFiltersToDelete)
        if (f == pInstalled)
            return true;
    for (const tsFilterCondition& c : p->m_aFilterConditions)
        if (c.pFilter == pInstalled)
            return true;
    for (tcFilter* f : p->m_apOverflowFilters)
        if (f == pInstalled)
            return true;
    // pInstalled is not null here, so a missing tagged filter can't match by accident.
    return pInstalled == p->m_pFilterTagged;
}
} // namespace

// Returns null when the Lua check refuses the filter. Objects made for it are in apAllocated
// either way, and the caller has to delete them.
tcFilter* CSection::BuildPanelFilterForPreview(std::vector<tcFilter*>& apAllocated)
{
    tcFilter* pFilter = BuildPanelFilter(apAllocated);
    if (!tLuaFiltersTrusted(GetDocument(), pFilter))
        return nullptr;
    return pFilter;
}

// The panel gets the address of m_SpecialFilters, so panel and section work on the same
// selections. m_pFilterPanel stays null until this call, which is what the tests through Panel()
// rely on.
CFilter* CSection::NewFilterPanel()
{
    m_pFilterPanel = new CFilter(this, &m_SpecialFilters, m_pNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL);
    return m_pFilterPanel;
}

// NewFilterPanel must have run before, as the pointer is used untested. The list is rebuilt before
// the controls are updated.
void CSection::InitFilterPanel()
{
    // Conditions, selections and the auto-check may have changed while the
    // page did not exist yet.
    CFilter* pPanel = m_pFilterPanel;
    pPanel->Init();
    pPanel->RebuildFilterConditionsListUI();
    pPanel->UpdateFilterControls(false);
    auto it = pPanel->m_mapControls.find(ID_FILTER_AUTOCHECK);
    if (it != pPanel->m_mapControls.end())
        if (wxCheckBox* pBox = dynamic_cast<wxCheckBox*>(it->second))
            pBox->SetValue(m_bRealtimeFilterCheck);
}

// The returned filter may be a new combiner or one of the section's own conditions. Delete only
// what was put in apToDelete, never the result itself.
tcFilter* CSection::BuildPanelFilter(std::vector<tcFilter*>& apToDelete)
{
    return BuildFilterTree(m_SpecialFilters, apToDelete);
}

void CSection::RefreshFilterPanel()
{
    // The list rebuild has just reported in the status bar; keep that.
    if (Panel(this))
        Panel(this)->UpdateFilterControls(false);
}

// ---- the catalogue ----

void CSection::AddFilter(tcFilter* pFilter, int nDepth)
{
    // The section owns the filter from here on; FiltersNew_Delete deletes it.
    if (tSoftAssert(pFilter != nullptr, __FILE__, __LINE__, "pFilter!=NULL"))
        return;
    m_aFilterConditions.push_back({pFilter, nDepth});
}

// Frees the conditions, the overflow filters and the tagged filter. Selections and an installed
// filter may still point at these, so they have to be cleared first, as RebuildAllFilters does.
void CSection::FiltersNew_Delete()
{
    m_SpecialFilters.DeleteCategories();
    delete m_pFilterTagged;
    m_pFilterTagged = nullptr;
    for (tsFilterCondition& c : m_aFilterConditions)
        delete c.pFilter;
    m_aFilterConditions.clear();
    DeleteAll(m_apOverflowFilters);
}

void CSection::FiltersNew_Recreate()
{
    tcDebugInfo dbg("FiltersNew_Recreate");
    tBuildFilterCatalogue(m_pDoc, tCurrentFilterCatalogueFolders(), m_SpecialFilters, m_aFilterConditions);
    // The tagged filter is made only when there is none, so calling this again does not leak the
    // first one. It needs the section pointer set here.
    if (!m_pFilterTagged)
    {
        m_pFilterTagged = new tcFilterTagged();
        m_pFilterTagged->m_pSection = this;
    }
}

void CSection::RebuildAllFilters()
{
    tcDebugInfo dbg("RebuildAllFilters");
    // Nothing may point at a condition once it is deleted: neither the
    // selections nor a filter built from them that is still installed. A
    // filter another window of the section installed is not ours to take
    // off (and a window being made must not refresh itself here).
    if (InstalledFilterIsOurs(this))
        UnapplyFilter();
    // The selections hold bare pointers to conditions, so they are dropped before the delete.
    m_SpecialFilters.Clear();
    FiltersNew_Delete();
    FiltersNew_Recreate();
    if (Panel(this))
        Panel(this)->RebuildFilterConditionsListUI();
}

// Goes further than RebuildAllFilters: it takes off whatever filter is installed, including one
// from another window of the section, and then updates the panel controls.
void CSection::RecreateFilter()
{
    vkLog(L"RecreateFilter");
    if (GetSectionFilter())
        UnapplyFilter();
    m_SpecialFilters.Clear();
    RebuildAllFilters();
    if (Panel(this))
        Panel(this)->UpdateFilterControls();
}

// ---- temporary and special filters ----

void CSection::AddTemporaryUserFilter(tcFilter* pFilter)
{
    vkLogN(L"AddTemporaryUserFilter");
    if (!pFilter)
        return;
    // Past the limit the section still takes the filter, since every
    // caller applies it next; it gets no row and goes with the next rebuild.
    if (m_aFilterConditions.size() > 10000)
    {
        // The same filter may be handed over twice; a second entry would have it deleted twice.
        if (std::find(m_apOverflowFilters.begin(), m_apOverflowFilters.end(), pFilter) == m_apOverflowFilters.end())
            m_apOverflowFilters.push_back(pFilter);
        return;
    }
    AddFilter(pFilter, 0);
    if (Panel(this))
        Panel(this)->AppendConditionLabel(L"*  " + pFilter->GetFilterString());
}

// Replaces the current selections with this one filter and applies it. The selection does not own
// the filter, so it has to be in the catalogue or the overflow list already, usually through
// AddTemporaryUserFilter.
void CSection::ApplySpecialFilter(tcFilter* pFilter)
{
    if (!pFilter)
        return;
    // The old filter comes off before the selections it was built from are cleared.
    if (GetSectionFilter())
        UnapplyFilter();
    m_SpecialFilters.Clear();
    m_SpecialFilters.nIncludeMode = 1;
    m_SpecialFilters.nSubtractMode = 0;
    m_SpecialFilters.apInclude.push_back(pFilter);
    if (Panel(this))
        Panel(this)->UpdateFilterControls();
    ApplyFilter();
}

// ---- applying ----

void CSection::ApplyFilter()
{
    tcDebugInfo dbg("ApplyFilter");
    m_nFilterMatches = 0;
    tcStopWatch sw;
    sw.Reset();
    sw.Resume();
    wxBusyCursor busy;
    std::vector<tcFilter*> apFresh;
    tcFilter* pFilter = BuildPanelFilter(apFresh);
    // Loading all entries is requested only if the filter needs it; a filter that does not can be
    // applied at once.
    const bool bLoaded = !pFilter->RequiresLoadedEntries() || tRequestLoadAll(m_pLanguage) > 0;
    if (!bLoaded || !tLuaFiltersTrusted(m_pDoc, pFilter))
    {
        // On refusal only the new objects go. The filter installed before stays in force with its
        // own combiners intact.
        DeleteAll(apFresh);
        return;
    }
    tcEntry* pCurrent = m_pSelectedEntry;
    // The ID is noted before the refresh, which may change the selection.
    const unsigned nCurrentID = pCurrent ? pCurrent->GetID() : 0;
    if (m_pDoc)
        m_pDoc->SetFilter(GetSectionIndex(), pFilter);
    // The old objects go only now that nothing installed refers to them.
    DeleteAll(m_apFiltersToDelete);
    // The new combiners have to live as long as the filter is installed, so the section keeps them
    // until the next successful ApplyFilter.
    m_apFiltersToDelete = std::move(apFresh);
    RefreshEverything();
    if (g_bShowDebugInfo)
        vkLogVisibleWarning(L"ApplyFilter time %d ms", static_cast<int>(sw.GetTime()));
    tcFilter* pInstalled = GetSectionFilter();
    // The former entry is selected again only if it passes the new filter; otherwise the selection
    // is left as the refresh made it.
    if (pCurrent && pInstalled && pInstalled->Pass(pCurrent, nullptr))
        SetSelectedEntry(nCurrentID, false);
}

// Removes the section's filter whoever installed it, but leaves the panel's selections alone, so
// the same filter can be applied again.
void CSection::UnapplyFilter()
{
    tcEntry* pSelected = m_pSelectedEntry;
    const unsigned nSelectedID = pSelected ? pSelected->GetID() : 0;
    if (GetSectionFilter())
        m_pDoc->SetFilter(GetSectionIndex(), nullptr);
    RefreshEverything();
    // With the filter gone, the entry selected before is selected again by its ID.
    if (pSelected)
        SetSelectedEntry(nSelectedID, false);
    SetFocus();
}

// Clears the selections and the auto-check only. An installed filter remains until UnapplyFilter
// is called.
void CSection::DoResetFilter()
{
    tcDebugInfo dbg("DoResetFilter");
    m_SpecialFilters.Clear();
    if (Panel(this))
        Panel(this)->UpdateFilterControls();
    SetRealtimeFilterCheck(false, false);
}

// Does nothing when the state is unchanged, so the preview is refreshed only on a real change.
// bKeepPanel leaves the check box untouched.
void CSection::SetRealtimeFilterCheck(bool bOn, bool bKeepPanel)
{
    tcDebugInfo dbg("SetRealtimeFilterCheck");
    vkLog(L"SetRealtimeFilterCheck");
    if (bOn == m_bRealtimeFilterCheck)
        return;
    m_bRealtimeFilterCheck = bOn;
    if (!bKeepPanel && Panel(this))
    {
        auto it = Panel(this)->m_mapControls.find(ID_FILTER_AUTOCHECK);
        // SetValue sends no check box event, so this does not call back into the handler.
        if (it != Panel(this)->m_mapControls.end())
            if (wxCheckBox* pBox = dynamic_cast<wxCheckBox*>(it->second))
                pBox->SetValue(bOn);
    }
    RefreshPreview();
}

// ---- stepping and tagging ----

void CSection::Filter_Goto()
{
    vkLog(L"Filter_Goto");
    if (tRequestLoadAll(m_pLanguage) <= 0)
        return;
    std::vector<tcFilter*> apLocal;
    tcFilter* pFilter = BuildPanelFilter(apLocal);
    if (tLuaFiltersTrusted(m_pDoc, pFilter))
    {
        wxBusyCursor busy;
        if (pFilter)
            SelectNextFilterMatch(pFilter, true);
    }
    DeleteAll(apLocal);
}

namespace
{
// Shared by Filter_Tag and Filter_Untag. Runs the panel's filter over every child of the section,
// whether or not a filter is installed.
void TagByFilter(CSection* p, bool bTag)
{
    vkLog(bTag ? L"Filter_Tag" : L"Filter_Untag");
    tcLanguage* pLanguage = p->m_pLanguage;
    if (tRequestLoadAll(pLanguage) <= 0)
        return;
    tcNode* pSection = pLanguage ? static_cast<tcNode*>(pLanguage) : p->GetSectionNode();
    std::vector<tcFilter*> apLocal;
    tcFilter* pFilter = p->BuildPanelFilter(apLocal);
    if (!pSection || !tLuaFiltersTrusted(p->GetDocument(), pFilter))
    {
        // BuildPanelFilter has already run at this point, so its objects must be freed on this way
        // out too.
        DeleteAll(apLocal);
        return;
    }
    const int N = static_cast<int>(pSection->GetNumChildren());
    std::unique_ptr<tcProgressDialog> pProgress(new tcProgressDialog());
    pProgress->Init(tLocText("GENERIC_PLEASEWAIT"),
                    wxString::Format(L"[%d/%d]", 0, N).ToStdWstring() + std::wstring(42, L' '),
                    static_cast<unsigned>(N), 237);
    int T = 0;
    // The child count is read again on each turn, while N keeps the starting count for the
    // progress text.
    for (int i = 0; i < static_cast<int>(pSection->GetNumChildren()); ++i)
    {
        if (pProgress->ShouldUpdate() &&
            !pProgress->Update(static_cast<unsigned>(i),
                               wxString::Format(L"[%d/%d] %d/%d", i, N, T, N).ToStdWstring() +
                                   std::wstring(37, L' ')))
            break;
        tcNode* pEntry = pSection->GetChildren()[static_cast<size_t>(i)];
        if (!pEntry)
            continue;
        if (bTag)
            tRequestLoadSafe(pEntry);
        if (pFilter->Pass(pEntry, nullptr))
        {
            if (bTag)
                p->Tag(pEntry);
            else
                p->Untag(pEntry);
            // T counts matching entries, including those that were already in the wanted state.
            ++T;
        }
    }
    pProgress->Done();
    pProgress.reset();
    // Without a match nothing has changed, so the preview and the list rows are left alone.
    if (T > 0)
    {
        p->RefreshPreview();
        p->m_bRefreshListRows = true;
    }
    DeleteAll(apLocal);
}
} // namespace

void CSection::Filter_Tag() { TagByFilter(this, true); }
void CSection::Filter_Untag() { TagByFilter(this, false); }

// ---- helpers of the quick filters and the "More filters" plug-ins ----

tcAttribute* FindIncompleteAttributeHelper(tcDocument* pDoc)
{
    // The attribute is found by IDs, element 4 and attribute 8, so its name does not matter. Null
    // if the document, DTD, element or attribute is missing.
    tcDTD* pDTD = pDoc ? pDoc->GetDTD() : nullptr;
    tcElement* pEntry = pDTD ? pDTD->GetElementByID(4) : nullptr;
    return pEntry ? pEntry->FindAttributeByID(8) : nullptr;
}

namespace
{
int SpecialFilterDepthCommon(tcDocument* pDoc, CSection* pSection, bool bNested)
{
    if (!pSection)
        return 0;
    const long n = tGetNumberFromUser(L"", L"Enter the depth for the new filter.", L"Select depth for filter.", 1, 0,
                                      100);
    // A negative number makes no filter, while 0 is accepted as a depth.
    if (n < 0)
        return 0;
    tcFilter* pFilter = bNested ? static_cast<tcFilter*>(new tcFilterNodeNestedDepth(pDoc, static_cast<unsigned>(n)))
                                : static_cast<tcFilter*>(new tcFilterNodeDepth(pDoc, static_cast<unsigned>(n)));
    // The filter must be added before it is applied: this call gives it an owner, and
    // ApplySpecialFilter only stores a pointer.
    pSection->AddTemporaryUserFilter(pFilter);
    pSection->ApplySpecialFilter(pFilter);
    return 0;
}
} // namespace

int SpecialFilter_Depth(tcDocument* pDoc, CSection* pSection) { return SpecialFilterDepthCommon(pDoc, pSection, false); }
int SpecialFilter_NestedDepth(tcDocument* pDoc, CSection* pSection)
{
    return SpecialFilterDepthCommon(pDoc, pSection, true);
}

const std::vector<tsSpecialFilterPlugin>& tGetSpecialFilterPlugins()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<tsSpecialFilterPlugin> s_a = {
        {L"[Depth Filter] Generate a filter that matches nodes at depth N. (You will be prompted for the value of N)",
         &SpecialFilter_Depth},
        {L"[Nested Depth Filter] Generate a filter that matches nodes at nested depth N e.g. "
         L"Sense->Sense->Sense->Sense is nested 3 levels deep. (You will be prompted for the value of N)",
         &SpecialFilter_NestedDepth},
    };
    return s_a;
}
