// A section-window face that does nothing: every call answers null, 0,
// false, -1 for the word count, or an empty text. A test derives from it and overrides the calls it
// records.
#pragma once

#include "foundation/vkRegEx.h"
#include "panels/vkSpecialFilters.h"
#include "preview/vkFormatSettings.h"
#include "services/vkSectionFace.h"

#include <set>
#include <string>
#include <vector>

namespace qtest
{
class tcSectionFaceDouble : public tiSectionFace
{
public:
    tcDocument* GetDocument() const override { return nullptr; }
    tcNode* GetSectionNode() const override { return nullptr; }
    tcLanguage* GetLanguage() const override { return nullptr; }
    uint64_t GetSerial() const override { return 0; }
    bool IsLanguageSection() const override { return false; }
    wxWindow* GetWindow() override { return nullptr; }
    void RefreshWindow() override {}
    tcEntry* GetSelectedEntry() const override { return nullptr; }
    tcNode* GetSelectedNode() override { return nullptr; }
    void SetSelectedNode(tcNode*, bool) override {}
    void SetSelectedTab(wxWindow*, bool) override {}
    tcNode* GetSortedEntryAt(unsigned) override { return nullptr; }
    unsigned GetSortedEntryCount() const override { return 0; }
    tcSortedEntry* GetSortedEntry(unsigned) override { return nullptr; }
    tcAttribute* GetIndexByAttribute() const override { return nullptr; }
    void SetSelectedEntry(unsigned, bool) override {}
    void EnsureEntryInLemmaList(tcEntry*) override {}
    void GetLBCurrentIndexes(tcEntry*, std::vector<int>&) override {}
    void SwapLemmasInList(int, int) override {}
    void GetFilteredEntries(std::vector<tcEntry*>&) override {}
    void GetAllEntries(std::vector<tcEntry*>&) override {}
    void GetSelectedEntryAsList(std::vector<tcEntry*>&) override {}
    void SoftHighlightNode(tcNode*, bool) override {}
    void SetFocusToAttributesWindow(tcNode*, bool) override {}
    bool OnEscapeKey(wxKeyEvent&) override { return false; }
    int GetWordCount() const override { return -1; }
    bool IsTagged(tcNode*) const override { return false; }
    void Tag(tcNode*) override {}
    void TagNodes(const std::vector<tcNode*>&) override {}
    void Untag(tcNode*) override {}
    void ClearAllTags() override {}
    void InvertTagged() override {}
    void TagRangeToSelectedEntry() override {}
    void FilterTagged() override {}
    void GetTaggedEntries(std::vector<tcEntry*>&) override {}
    void GetTaggedEntriesInDocumentOrder(std::vector<tcEntry*>&) override {}
    void AddTaggedIDsToSet(std::set<int>&) override {}
    unsigned GetNumTagged() const override { return 0; }
    void ApplySpecialFilter(tcFilter*) override {}
    void AddTemporaryUserFilter(tcFilter*) override {}
    void DoSearch(const std::wstring&, bool) override {}
    void ApplySearchFilter(const std::wstring&, const tsSearchContext&, bool) override {}
    tsSearchContext& GetSearchContext() override { return m_SearchContext; }
    tcFilter* GetSectionFilter() const override { return nullptr; }
    void ApplyFilter() override {}
    void UnapplyFilter() override {}
    void RecreateFilter() override {}
    bool GetRealtimeFilterCheck() const override { return false; }
    void SetRealtimeFilterCheck(bool, bool) override {}
    const std::vector<tsFilterCondition>& GetFilterConditions() const override { return m_aFilterConditions; }
    void Filter_Goto() override {}
    void Filter_Tag() override {}
    void Filter_Untag() override {}
    void DoQuickFilter(unsigned) override {}
    void DoQuickFilter_SearchQuickset(unsigned) override {}
    void Do_Filter_Action(unsigned) override {}
    void CallSpecialFilterPlugin(unsigned) override {}
    void SelectNextFilterMatch(tcFilter*, bool) override {}
    void EntryNew(const std::wstring&) override {}
    void EntryDelete(tcEntry*, bool) override {}
    void EntryWebSearch() override {}
    void EntryWebImageSearch() override {}
    std::wstring GetEntryHTML(tcNode*, bool) override { return std::wstring(); }
    void CreateSnapshotOfEntry(tcEntry*) override {}
    tsSnapshotStore* GetSnapshots() const override { return nullptr; }
    void CopySelectedArticleToClipboard() override {}
    std::wstring GetEntryAsText(tcEntry*) override { return std::wstring(); }
    tcNode* AddExample(const std::wstring&, const std::wstring&) override { return nullptr; }
    void AddExampleFromXML(const std::wstring&) override {}
    void OnInsertNewLemma(tcEntry*) override {}
    void OnNodeAdded(tcNode*) override {}
    void ShowAddedNode(tcNode*) override {}
    void OnLemmaSignHasChangedFrom(tcEntry*, std::vector<tcEntry*>&, bool) override {}
    void MarkEntryChanged(tcEntry*) override {}
    void UpdateLemmaListOnEntryChange(tcEntry*) override {}
    void UpdateSectionUIIfEntryChanged(int) override {}
    void SelectedEntryHasChanged(bool) override {}
    void SelectedNodeHasBeenDeleted() override {}
    void OnAttributeEdited(tcNode*, tcAttribute*) override {}
    void RecreateLemmaTree() override {}
    void TreeRefreshNodeLabel(tcNode*) override {}
    void RebuildAttributes(bool) override {}
    void RecreateBilingualRefs() override {}
    void RefreshPreview() override {}
    void RefreshEverything() override {}
    void RefreshControls(bool, bool, bool, bool) override {}
    void ReinitializePreviewArea() override {}
    void SetRefreshListRows() override {}
    void SetRefreshPreview() override {}
    void DisplayHTML() override {}
    void ApplySettingsChange_TreeView() override {}
    void ApplySettingsChange_Preview() override {}
    void ApplySettingsChange_AttributesWindow() override {}
    bool OnLinkClicked(const wchar_t*) override { return false; }
    void DoCommand2(int) override {}
    bool SectionLinkClick(const wchar_t*) override { return false; }
    void PopulateMenuMiniConfigTreeView(tsCommandDesc&) override {}
    void PopulateAttributesMenu(wxMenu*, tcEvtHandlerTest*) override {}
    void RunEditItemCommand(CEdit*, int, tcDocument*) override {}
    tsFormatSettings& GetFormatSettings() override { return m_FormatSettings; }
    void OnFormatSettingsChanged(int) override {}
    void OnSortBy(const std::wstring&) override {}
    void Rebuild_FormatLabelSets() override {}
    void Rebuild_FormatLabelSetR(int) override {}
    void SavePerDatasourceSettings() override {}
    void ShowStatistics(bool) override {}
    void DoErrorCheck() override {}
    CLemmaTree* GetTree() const override { return nullptr; }
    CHtmlProvider* GetHtml() const override { return nullptr; }
    tcStatsView* GetStatsView() const override { return nullptr; }
    CDlgCorpSearch* GetCorpusSearch() const override { return nullptr; }
    CSearch* GetSearchPanel() const override { return nullptr; }
    wxWindow* GetSearchPanelWindow() const override { return nullptr; }
    CHtmlProvider* GetSearchResultsView() const override { return nullptr; }
    void RefreshTreeAfterNodeChange(tcNode*, tcNode*) override {}
    bool ShowElemDetails(tcElement*, const std::vector<tcNode*>&) override { return false; }
    tcFilter* BuildPanelFilterForPreview(std::vector<tcFilter*>&) override { return nullptr; }
    void AppendStatisticsPage(std::string&, bool, tcNode*, bool) override {}
    void AppendStatisticsCommandBar(std::string&) override {}
    std::string GetStatisticsLinkCSS() override { return std::string(); }
    void AppendCorpusStatusHTML(std::string&) override {}
    void SmartPreview_DoRefreshEntry(tcNode*, tcStyles*, const std::string&) override {}
    std::string PreviewEntryStatusHTML(tcNode*) override { return std::string(); }
    void PopupPreviewElementMenu(tcNode*, wxWindow*) override {}
    bool EditReferencesInDialog(tcLanguage*, tcNode*) override { return false; }
    std::wstring RunScriptInPreview(const std::wstring&) override { return std::wstring(); }

    tsSearchContext m_SearchContext;
    std::vector<tsFilterCondition> m_aFilterConditions;
    tsFormatSettings m_FormatSettings;
};
} // namespace qtest
