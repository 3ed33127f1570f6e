// Interim bodies of section-window operations whose real code lives in
// other files: one block per file. When a file's real code arrives, its
// block here is deleted as a whole. Each body does the least that keeps the
// window usable and tells the seam hook, so that tests can see a command
// arrive.
#include "section/Section.h"

#include "foundation/vkLog.h"
#include "languages/vkLocalisation.h"
#include "model/vkDocument.h"
#include "model/vkLanguage.h"
#include "model/vkNode.h"
#include "options/vkEntryHelpers.h"

#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include <cstring>

void (*g_pfSectionSeamHook)(CSection* pWindow, const char* sOperation, int nArg) = nullptr;

void tSectionSeam(CSection* pWindow, const char* sOperation, int nArg)
{
    if (std::strcmp(sOperation, "OnIdle") != 0)
        vkLog(L"Section: %S (%d) not available yet", sOperation, nArg);
    if (g_pfSectionSeamHook)
        g_pfSectionSeamHook(pWindow, sOperation, nArg);
}

// ==== SectionList.cpp: entry list, selection, refresh and idle, upkeep,
// ==== quick search, recent entries ==========================================

namespace
{
// A plain virtual list showing the section's headwords in document order.
class CInterimEntryList : public wxListCtrl
{
public:
    CInterimEntryList(wxWindow* pParent, CSection* pSection)
        : wxListCtrl(pParent, ID_SECTION_ENTRYLIST, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL),
          m_pSection(pSection)
    {
    }

    wxString OnGetItemText(long nItem, long nColumn) const override
    {
        tcLanguage* pLanguage = m_pSection->m_pLanguage;
        if (nColumn != 0 || !pLanguage || nItem < 0 || nItem >= pLanguage->GetNumEntries())
            return wxString();
        tcEntry* pEntry = pLanguage->GetEntry(static_cast<int>(nItem));
        return pEntry ? wxString(pEntry->GetLemmaSignL()) : wxString();
    }

private:
    CSection* m_pSection;
};
} // namespace

wxListCtrl* CSection::CreateEntryListCtrl(wxWindow* pParent) { return new CInterimEntryList(pParent, this); }

void CSection::RebuildLemmaList()
{
    if (m_pEntryList)
        m_pEntryList->SetItemCount(m_pLanguage ? m_pLanguage->GetNumEntries() : 0);
    m_nListEntries = m_pLanguage ? static_cast<unsigned>(m_pLanguage->GetNumEntries()) : 0;
}

int CSection::AddEntryToLemmaList(tcEntry*)
{
    tSectionSeam(this, "AddEntryToLemmaList");
    RebuildLemmaList();
    return -1;
}

void CSection::RefreshLemmaListFrom(int nRow) { tSectionSeam(this, "RefreshLemmaListFrom", nRow); }
void CSection::RefreshLemmaListItem(int nRow) { tSectionSeam(this, "RefreshLemmaListItem", nRow); }
void CSection::EnsureEntryInLemmaList(tcEntry*) { tSectionSeam(this, "EnsureEntryInLemmaList"); }
void CSection::GetLBCurrentIndexes(tcEntry*, std::vector<int>&) { tSectionSeam(this, "GetLBCurrentIndexes"); }

int CSection::GetCurrentEntryListIndex()
{
    tSectionSeam(this, "GetCurrentEntryListIndex");
    return -1;
}

tcNode* CSection::GetSortedEntryAt(unsigned nIndex)
{
    if (!m_pLanguage || nIndex >= static_cast<unsigned>(m_pLanguage->GetNumEntries()))
        return nullptr;
    return m_pLanguage->GetEntry(static_cast<int>(nIndex));
}

tcEntry* CSection::GetLemmaListEntry(int nRow)
{
    if (!m_pLanguage || nRow < 0 || nRow >= m_pLanguage->GetNumEntries())
        return nullptr;
    return m_pLanguage->GetEntry(nRow);
}

bool CSection::IsEntryVisible(tcEntry* pEntry) { return pEntry && m_pLanguage && pEntry->GetParent() == m_pLanguage; }

void CSection::GetEntryListLabel(std::wstring& sText, tcEntry* pEntry, bool bMarkChanges)
{
    if (!pEntry)
    {
        sText += L"(null)";
        return;
    }
    if (g_pIndexByAttribute)
    {
        // The rows that stand for attribute values come with the entry list;
        // until then the caller's text stays.
        if (sText.empty())
            sText = L"-";
    }
    else
        sText = pEntry->GetLemmaSignL();
    if (bMarkChanges && pEntry->HasChanged())
        sText += L" (*)";
}

void CSection::GetFilteredEntries(std::vector<tcEntry*>& apOut) { GetAllEntries(apOut); }

void CSection::GetAllEntries(std::vector<tcEntry*>& apOut)
{
    if (!m_bIsLanguage || !m_pLanguage)
        return;
    apOut.reserve(apOut.size() + static_cast<size_t>(m_pLanguage->GetNumEntries()));
    for (int i = 0; i < m_pLanguage->GetNumEntries(); ++i)
        apOut.push_back(m_pLanguage->GetEntry(i));
}

void CSection::GetSelectedEntryAsList(std::vector<tcEntry*>& apOut)
{
    if (m_bIsLanguage && m_pSelectedEntry)
        apOut.push_back(m_pSelectedEntry);
}

void CSection::OnListEntry(wxListEvent& event) { tSectionSeam(this, "OnListEntry", static_cast<int>(event.GetIndex())); }
void CSection::EntryListActivate(wxListEvent& event)
{
    tSectionSeam(this, "EntryListActivate", static_cast<int>(event.GetIndex()));
}
void CSection::UpdateLemmaListOnEntryChange(tcEntry*) { tSectionSeam(this, "UpdateLemmaListOnEntryChange"); }
void CSection::LC_EntryPreDelete(tcEntry*) { tSectionSeam(this, "LC_EntryPreDelete"); }
void CSection::OnLemmaSignHasChanged(tcEntry*) { tSectionSeam(this, "OnLemmaSignHasChanged"); }
void CSection::SwapLemmasInList(int nRow1, int) { tSectionSeam(this, "SwapLemmasInList", nRow1); }
void CSection::CheckIfEntryListSortByAttrChanged(tcNode*, tcAttribute*)
{
    tSectionSeam(this, "CheckIfEntryListSortByAttrChanged");
}
void CSection::OnAttributeEdited_CheckIfLemmaSignEdited(tcNode*, tcAttribute*)
{
    tSectionSeam(this, "OnAttributeEdited_CheckIfLemmaSignEdited");
}

void CSection::SetSelectedEntry(unsigned nEntryID, bool)
{
    tSectionSeam(this, "SetSelectedEntry", static_cast<int>(nEntryID));
    m_pSelectedEntry = m_pLanguage ? m_pLanguage->FindEntryByID(nEntryID) : nullptr;
}
void CSection::UpdateSelectedEntry(int nRow, bool) { tSectionSeam(this, "UpdateSelectedEntry", nRow); }
void CSection::SetSelectedNode(tcNode* pNode, bool bNotify)
{
    tSectionSeam(this, "SetSelectedNode");
    m_pSelectedNode = pNode;
    if (bNotify)
        tAnnounceSelectedNode(this, pNode);
}
void CSection::SelectedNodeChanged() { tSectionSeam(this, "SelectedNodeChanged"); }
void CSection::SelectedEntryHasChanged(bool) { tSectionSeam(this, "SelectedEntryHasChanged"); }
void CSection::SelectedNodeHasBeenDeleted() { tSectionSeam(this, "SelectedNodeHasBeenDeleted"); }
tcNode* CSection::GetCurrentEntryOrNode()
{
    return tIsXMLTypeDocument(m_pDoc) ? m_pSelectedNode : static_cast<tcNode*>(m_pSelectedEntry);
}
bool CSection::SetNodeSelection(tcEntry*, tcNode*, unsigned, bool, bool)
{
    tSectionSeam(this, "SetNodeSelection");
    return false;
}
bool CSection::ShouldHighlightSelectedNode() { return false; }
void CSection::SoftHighlightNode(tcNode*, bool) { tSectionSeam(this, "SoftHighlightNode"); }
void CSection::EntryFirst() { tSectionSeam(this, "EntryFirst"); }
void CSection::EntryPrevious() { tSectionSeam(this, "EntryPrevious"); }
void CSection::EntryNext() { tSectionSeam(this, "EntryNext"); }
void CSection::EntryLast() { tSectionSeam(this, "EntryLast"); }
void CSection::OnEntryFirst(wxCommandEvent&) { tSectionSeam(this, "OnEntryFirst"); }
void CSection::OnEntryPrevious(wxCommandEvent&) { tSectionSeam(this, "OnEntryPrevious"); }
void CSection::OnEntryNext(wxCommandEvent&) { tSectionSeam(this, "OnEntryNext"); }
void CSection::OnEntryLast(wxCommandEvent&) { tSectionSeam(this, "OnEntryLast"); }
void CSection::OnGotoQuickSearch(wxCommandEvent&) { SetFocusToQuickSearch(); }
void CSection::OnGotoLemmaList(wxCommandEvent&)
{
    if (m_pEntryList)
        m_pEntryList->SetFocus();
}
bool CSection::OnEscapeKey(wxKeyEvent&)
{
    tSectionSeam(this, "OnEscapeKey");
    return false;
}
void CSection::SetFocusToQuickSearch()
{
    if (m_pQuickSearch)
        m_pQuickSearch->SetFocus();
}
void CSection::SetFocusToAttributesWindow(tcNode*, bool) { tSectionSeam(this, "SetFocusToAttributesWindow"); }
void CSection::SetFocusToAttribute(tcNode*, tcAttribute*) { tSectionSeam(this, "SetFocusToAttribute"); }

void CSection::RefreshControls(bool bTree, bool bBilingualRefs, bool bAttributes, bool bPreview)
{
    tSectionSeam(this, "RefreshControls", (bTree ? 8 : 0) | (bBilingualRefs ? 4 : 0) | (bAttributes ? 2 : 0) |
                                              (bPreview ? 1 : 0));
    m_bRefreshListRows = true;
    if (bPreview)
        m_bRefreshPreview = true;
}
void CSection::RefreshEverything()
{
    RebuildLemmaList();
    RefreshControls(true, true, true, true);
}
void CSection::RefreshPreview() { m_bRefreshPreview = true; }
void CSection::MarkEntryChanged(tcEntry*) { tSectionSeam(this, "MarkEntryChanged"); }
void CSection::UpdateSectionUIIfEntryChanged(int nStatus) { tSectionSeam(this, "UpdateSectionUIIfEntryChanged", nStatus); }
void CSection::OnEntryChanged(tcEntry*) { tSectionSeam(this, "OnEntryChanged"); }
void CSection::OnPropertiesEdited() { tSectionSeam(this, "OnPropertiesEdited"); }
void CSection::ApplySettingsChange_TreeView() { tSectionSeam(this, "ApplySettingsChange_TreeView"); }
void CSection::ApplySettingsChange_AttributesWindow() { tSectionSeam(this, "ApplySettingsChange_AttributesWindow"); }
void CSection::ApplySettingsChange_Preview() { m_bRefreshPreview = true; }
void CSection::PreviewRefreshEntry(tcEntry*) { tSectionSeam(this, "PreviewRefreshEntry"); }
void CSection::PreviewRefreshEntryTmp(tcNode*, bool) { tSectionSeam(this, "PreviewRefreshEntryTmp"); }
void CSection::OnDocumentSaved()
{
    tcMutexLocker lock(&m_Mutex);
    m_bDocumentSaved = true;
}
void CSection::DoUIHandlingForDocumentWasSaved() { tSectionSeam(this, "DoUIHandlingForDocumentWasSaved"); }
void CSection::OnIdle(wxIdleEvent& event)
{
    tSectionSeam(this, "OnIdle");
    event.Skip();
}
void CSection::ShowDefaultPreviewPage() { tSectionSeam(this, "ShowDefaultPreviewPage"); }
void CSection::OnDTDChanged() { tSectionSeam(this, "OnDTDChanged"); }
void CSection::OnAttributeEdited(tcNode*, tcAttribute*) { tSectionSeam(this, "OnAttributeEdited"); }
void CSection::OnAttributeEdited_CheckIfTEEdited(tcNode*, tcAttribute*)
{
    tSectionSeam(this, "OnAttributeEdited_CheckIfTEEdited");
}

void CSection::OnQuickSearchChange(wxCommandEvent&) { tSectionSeam(this, "OnQuickSearchChange"); }
void CSection::SelectBySearchString(const std::wstring&) { tSectionSeam(this, "SelectBySearchString"); }
void CSection::OnSelectBySearchStringTimer(wxTimerEvent&) { tSectionSeam(this, "OnSelectBySearchStringTimer"); }
void CSection::ClearQuickSearch()
{
    if (m_pQuickSearch)
        m_pQuickSearch->ChangeValue(wxString());
}
void CSection::AddEntryToMRU(tcEntry*) { tSectionSeam(this, "AddEntryToMRU"); }
void CSection::OnMRU(wxListEvent& event) { tSectionSeam(this, "OnMRU", static_cast<int>(event.GetIndex())); }
void CSection::RefreshMRUStrings() { tSectionSeam(this, "RefreshMRUStrings"); }

// ==== end of SectionList.cpp block ==========================================

// ==== SectionAttributes.cpp: attribute panels F1 and F2 =====================

void CSection::CreateAttributePages()
{
    // Empty pages until the attribute panels exist.
    static const char* const asKeys[] = {"F1_ATTRIBUTES", "F2_ATTRIBUTES"};
    for (int i = 0; i < 2; ++i)
    {
        wxPanel* pPage = new wxPanel(m_pNotebook, wxID_ANY);
        const wchar_t* sTitle = g_LocEngine.FindTranslation(asKeys[i]);
        m_pNotebook->AddPage(pPage, sTitle ? sTitle : L"", true, i);
        m_apPanels[static_cast<size_t>(i)] = pPage;
    }
    InitF1Controller();
}
void CSection::InitF1Controller() { tSectionSeam(this, "InitF1Controller"); }
void CSection::RebuildAttributes(bool) { tSectionSeam(this, "RebuildAttributes"); }
void CSection::ClearAttributePanels() { tSectionSeam(this, "ClearAttributePanels"); }
void CSection::AttributesClearControls() { tSectionSeam(this, "AttributesClearControls"); }
void CSection::AttributesLoadF1Settings() { tSectionSeam(this, "AttributesLoadF1Settings"); }
bool CSection::AttributesHaveControlsForNode(void*) { return false; }
void CSection::F1CheckForRemovedNodeControls(tcEntry*) { tSectionSeam(this, "F1CheckForRemovedNodeControls"); }

// ==== end of SectionAttributes.cpp block ====================================

// ==== Later work: preview content, toolbars, side panels F3 to F7, entry
// ==== commands, bilingual references, interfaces, statistics =================

bool CSection::SectionLinkClick(void* pOwner, const wchar_t* sAddress)
{
    // Every link is taken (and logged) until the link commands exist, so
    // that the view never follows one on its own.
    vkLog(L"SectionLinkClick: %s", sAddress ? sAddress : L"");
    tSectionSeam(static_cast<CSection*>(pOwner), "SectionLinkClick");
    return true;
}

void CSection::CreateToolbar2() { tSectionSeam(this, "CreateToolbar2"); }
void CSection::DelToolbar2() { m_pToolbar2 = nullptr; }
void CSection::UpdateToolbar2Status() { tSectionSeam(this, "UpdateToolbar2Status"); }
void CSection::RecreateBilingualRefs() { tSectionSeam(this, "RecreateBilingualRefs"); }
void CSection::OnBilingualRefs(wxListEvent& event)
{
    tSectionSeam(this, "OnBilingualRefs", static_cast<int>(event.GetIndex()));
}
void CSection::SetupXMLEditControl() { tSectionSeam(this, "SetupXMLEditControl"); }
void CSection::FormatPanelRefresh() { tSectionSeam(this, "FormatPanelRefresh"); }
void CSection::CorpusResortAllSearches() { tSectionSeam(this, "CorpusResortAllSearches"); }
void CSection::CheckSelectedLabelSetValidity() { tSectionSeam(this, "CheckSelectedLabelSetValidity"); }
void CSection::Rebuild_FormatLabelSets() { tSectionSeam(this, "Rebuild_FormatLabelSets"); }
void CSection::Rebuild_FormatLabelSetR(int nIndex) { tSectionSeam(this, "Rebuild_FormatLabelSetR", nIndex); }
void CSection::RecreateFilter() { tSectionSeam(this, "RecreateFilter"); }
void CSection::ApplySpecialFilter(tcFilter*) { tSectionSeam(this, "ApplySpecialFilter"); }
void CSection::AddTemporaryUserFilter(tcFilter*) { tSectionSeam(this, "AddTemporaryUserFilter"); }
void CSection::RebuildAllFilters() { tSectionSeam(this, "RebuildAllFilters"); }
void CSection::FiltersNew_Delete() { tSectionSeam(this, "FiltersNew_Delete"); }
void CSection::TagRangeToSelectedEntry() { tSectionSeam(this, "TagRangeToSelectedEntry"); }
void CSection::FilterTagged() { tSectionSeam(this, "FilterTagged"); }
bool CSection::SelectNextTagged()
{
    tSectionSeam(this, "SelectNextTagged");
    return false;
}
void CSection::ViewTagged() { tSectionSeam(this, "ViewTagged"); }
void CSection::OnNotebookRightClick(wxMouseEvent& event)
{
    tSectionSeam(this, "OnNotebookRightClick");
    event.Skip();
}
void CSection::OnEntryListRightClick(wxListEvent& event)
{
    tSectionSeam(this, "OnEntryListRightClick", static_cast<int>(event.GetIndex()));
}
void CSection::OnNewEntry(wxCommandEvent&) { tSectionSeam(this, "OnNewEntry"); }
void CSection::OnDeleteEntry(wxCommandEvent&) { tSectionSeam(this, "OnDeleteEntry"); }
void CSection::EntryNew(const std::wstring&) { tSectionSeam(this, "EntryNew"); }
void CSection::EntryDuplicate() { tSectionSeam(this, "EntryDuplicate"); }
void CSection::EntryDelete(tcEntry*, bool) { tSectionSeam(this, "EntryDelete"); }
void CSection::EntryDeleteSelected() { tSectionSeam(this, "EntryDeleteSelected"); }
void CSection::LemmaRestore() { tSectionSeam(this, "LemmaRestore"); }
void CSection::LemmaToggleIncomplete() { tSectionSeam(this, "LemmaToggleIncomplete"); }
void CSection::OnCommand(wxCommandEvent& event) { tSectionSeam(this, "OnCommand", event.GetId()); }
void CSection::DoCommand1(int nCommand) { tSectionSeam(this, "DoCommand1", nCommand); }
void CSection::DoCommand2(int nID) { tSectionSeam(this, "DoCommand2", nID); }
void CSection::OnEntryLua(wxCommandEvent&) { tSectionSeam(this, "OnEntryLua"); }
void CSection::OnPrivilegesChanged() { tSectionSeam(this, "OnPrivilegesChanged"); }
void CSection::CreateSnapshotOfEntry(tcEntry*) { tSectionSeam(this, "CreateSnapshotOfEntry"); }
void CSection::ShowStatistics(bool bFull) { tSectionSeam(this, "ShowStatistics", bFull ? 1 : 0); }
void CSection::CreateInterfaces() { tSectionSeam(this, "CreateInterfaces"); }
void CSection::CleanupInterfaces() { tSectionSeam(this, "CleanupInterfaces"); }

// ==== end of later-work block ===============================================
