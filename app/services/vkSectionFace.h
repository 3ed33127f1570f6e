// The calls that other parts of the program make of a section window, so
// that they need not see the window's whole class (section/Section.h).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class CDlgCorpSearch;
class CEdit;
class CHtmlProvider;
class CLemmaTree;
class CSearch;
class CSection;
class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;
class tcEvtHandlerTest;
class tcFilter;
class tcLanguage;
class tcNode;
class tcSortedEntry;
class tcStatsView;
class tcStyles;
struct tsCommandDesc;
struct tsFilterCondition;
struct tsFormatSettings;
struct tsSearchContext;
struct tsSnapshotStore;
class wxKeyEvent;
class wxMenu;
class wxWindow;

// tiSectionFace is what a section window offers the rest of the program;
// CSection implements it. Each call means what the same CSection method
// means.
class tiSectionFace
{
public:
    // What the window shows.
    virtual tcDocument* GetDocument() const = 0;
    virtual tcNode* GetSectionNode() const = 0;
    // The language section; null for a document shown as one tree.
    virtual tcLanguage* GetLanguage() const = 0;
    // Distinguishes this window from a later one at the same address.
    virtual uint64_t GetSerial() const = 0;
    // False for a document shown as one tree.
    virtual bool IsLanguageSection() const = 0;
    // The window as a toolkit window (events, parent of dialogs).
    virtual wxWindow* GetWindow() = 0;
    // The whole window again, as after a change of the document.
    virtual void RefreshWindow() = 0;

    // Selection and navigation.
    virtual tcEntry* GetSelectedEntry() const = 0;
    virtual tcNode* GetSelectedNode() = 0;
    virtual void SetSelectedNode(tcNode* pNode, bool bNotify = true) = 0;
    virtual void SetSelectedTab(wxWindow* pPanel, bool bFocus) = 0;
    // The node of row nIndex of the entry list, and the number of rows.
    virtual tcNode* GetSortedEntryAt(unsigned nIndex) = 0;
    virtual unsigned GetSortedEntryCount() const = 0;
    virtual tcSortedEntry* GetSortedEntry(unsigned nRow) = 0;
    // The attribute the entry list is indexed by; null for the lemma.
    virtual tcAttribute* GetIndexByAttribute() const = 0;
    virtual void SetSelectedEntry(unsigned nEntryID, bool bForce = false) = 0;
    // Makes the entry a row of the list when a filter hid it.
    virtual void EnsureEntryInLemmaList(tcEntry* pEntry) = 0;
    // The rows that show the entry.
    virtual void GetLBCurrentIndexes(tcEntry* pEntry, std::vector<int>& anOut) = 0;
    virtual void SwapLemmasInList(int nRow1, int nRow2) = 0;
    // The entries of the list as filtered, all of them, or the selected one.
    virtual void GetFilteredEntries(std::vector<tcEntry*>& apOut) = 0;
    virtual void GetAllEntries(std::vector<tcEntry*>& apOut) = 0;
    virtual void GetSelectedEntryAsList(std::vector<tcEntry*>& apOut) = 0;
    // Marks the node in the tree and the preview; bDeferred waits for idle.
    virtual void SoftHighlightNode(tcNode* pNode, bool bDeferred) = 0;
    virtual void SetFocusToAttributesWindow(tcNode* pNode, bool bScrollOnly = false) = 0;
    // The Escape key's handling in the window; false when it did nothing.
    virtual bool OnEscapeKey(wxKeyEvent& event) = 0;
    // Word count of the current entry; -1 unknown.
    virtual int GetWordCount() const = 0;

    // Tags.
    virtual bool IsTagged(tcNode* pNode) const = 0;
    virtual void Tag(tcNode* pNode) = 0;
    virtual void TagNodes(const std::vector<tcNode*>& apNodes) = 0;
    virtual void Untag(tcNode* pNode) = 0;
    virtual void ClearAllTags() = 0;
    virtual void InvertTagged() = 0;
    virtual void TagRangeToSelectedEntry() = 0;
    virtual void FilterTagged() = 0;
    virtual void GetTaggedEntries(std::vector<tcEntry*>& apOut) = 0;
    virtual void GetTaggedEntriesInDocumentOrder(std::vector<tcEntry*>& apOut) = 0;
    virtual void AddTaggedIDsToSet(std::set<int>& setOut) = 0;
    virtual unsigned GetNumTagged() const = 0;

    // Filters and search.
    virtual void ApplySpecialFilter(tcFilter* pFilter) = 0;
    virtual void AddTemporaryUserFilter(tcFilter* pFilter) = 0;
    virtual void DoSearch(const std::wstring& sText, bool bShowFieldsBreakdown) = 0;
    // The search filter alone: bReveal shows the matches, else hides them.
    virtual void ApplySearchFilter(const std::wstring& sText, const tsSearchContext& context, bool bReveal) = 0;
    // The options of the window's search panel.
    virtual tsSearchContext& GetSearchContext() = 0;
    // The filter panel's filter in force; null when none is applied.
    virtual tcFilter* GetSectionFilter() const = 0;
    virtual void ApplyFilter() = 0;
    virtual void UnapplyFilter() = 0;
    virtual void RecreateFilter() = 0;
    // Whether the filter is checked as the entry changes.
    virtual bool GetRealtimeFilterCheck() const = 0;
    virtual void SetRealtimeFilterCheck(bool bOn, bool bKeepPanel) = 0;
    // The filter panel's condition list.
    virtual const std::vector<tsFilterCondition>& GetFilterConditions() const = 0;
    virtual void Filter_Goto() = 0;
    virtual void Filter_Tag() = 0;
    virtual void Filter_Untag() = 0;
    virtual void DoQuickFilter(unsigned nKind) = 0;
    virtual void DoQuickFilter_SearchQuickset(unsigned nIndex) = 0;
    virtual void Do_Filter_Action(unsigned nIndex) = 0;
    virtual void CallSpecialFilterPlugin(unsigned nIndex) = 0;
    virtual void SelectNextFilterMatch(tcFilter* pFilter, bool bFocus) = 0;

    // Entries.
    virtual void EntryNew(const std::wstring& sText) = 0;
    virtual void EntryDelete(tcEntry* pEntry, bool bConfirmed) = 0;
    // The web search (the image search) for the selected entry's text.
    virtual void EntryWebSearch() = 0;
    virtual void EntryWebImageSearch() = 0;
    virtual std::wstring GetEntryHTML(tcNode* pEntry, bool bBare = false) = 0;
    virtual void CreateSnapshotOfEntry(tcEntry* pEntry) = 0;
    virtual tsSnapshotStore* GetSnapshots() const = 0;
    virtual void CopySelectedArticleToClipboard() = 0;
    virtual std::wstring GetEntryAsText(tcEntry* pEntry) = 0;
    // Adds the sentence as an example of the selected entry; null when none
    // was added.
    virtual tcNode* AddExample(const std::wstring& sExample, const std::wstring& sSource) = 0;
    // Adds one example per sentence of the corpus program's interchange
    // text.
    virtual void AddExampleFromXML(const std::wstring& sText) = 0;

    // Changes made elsewhere that the window follows.
    virtual void OnInsertNewLemma(tcEntry* pEntry) = 0;
    virtual void OnNodeAdded(tcNode* pNode) = 0;
    // Selects the node, added elsewhere, in the entry tree, then as
    // OnNodeAdded.
    virtual void ShowAddedNode(tcNode* pNewNode) = 0;
    // Moves the entry's rows after its headword changed elsewhere.
    virtual void OnLemmaSignHasChangedFrom(tcEntry* pEntry, std::vector<tcEntry*>& apAffected, bool bFromElsewhere) = 0;
    virtual void MarkEntryChanged(tcEntry* pEntry) = 0;
    // Updates the entry's rows after its content changed.
    virtual void UpdateLemmaListOnEntryChange(tcEntry* pEntry) = 0;
    virtual void UpdateSectionUIIfEntryChanged(int nModifyStatus) = 0;
    // bStamp stamps the entry as modified.
    virtual void SelectedEntryHasChanged(bool bStamp) = 0;
    virtual void SelectedNodeHasBeenDeleted() = 0;
    virtual void OnAttributeEdited(tcNode* pNode, tcAttribute* pAttr) = 0;
    virtual void RecreateLemmaTree() = 0;
    virtual void TreeRefreshNodeLabel(tcNode* pNode) = 0;
    virtual void RebuildAttributes(bool bKeepScroll) = 0;
    virtual void RecreateBilingualRefs() = 0;

    // Refresh.
    virtual void RefreshPreview() = 0;
    virtual void RefreshEverything() = 0;
    // Refreshes the parts asked for: tree view, bilingual references,
    // attribute panels, preview.
    virtual void RefreshControls(bool bTree, bool bBilingualRefs, bool bAttributes, bool bPreview) = 0;
    // Re-creates the preview area (after a change of the preview engine).
    virtual void ReinitializePreviewArea() = 0;
    // The entry list redraws its rows at the next idle time.
    virtual void SetRefreshListRows() = 0;
    // The preview is rebuilt at the next idle time.
    virtual void SetRefreshPreview() = 0;
    virtual void DisplayHTML() = 0;
    virtual void ApplySettingsChange_TreeView() = 0;
    virtual void ApplySettingsChange_Preview() = 0;
    virtual void ApplySettingsChange_AttributesWindow() = 0;

    // Links, commands and menus.
    // Runs the command of a "vantor://" link; false when the view should
    // follow the link itself.
    virtual bool OnLinkClicked(const wchar_t* sLink) = 0;
    // Runs one of the window's numbered section commands.
    virtual void DoCommand2(int nID) = 0;
    // Runs the link as a click on it in the window's preview does.
    virtual bool SectionLinkClick(const wchar_t* sAddress) = 0;
    // The tree-view records of the window (its tree interface and itself).
    virtual void PopulateMenuMiniConfigTreeView(tsCommandDesc& parent) = 0;
    // The attributes-and-tools menu of the window.
    virtual void PopulateAttributesMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler) = 0;
    // The entry-tree item runs the command with the window's entry tree.
    virtual void RunEditItemCommand(CEdit* pItem, int nCommand, tcDocument* pDoc) = 0;

    // Settings and tools of the window.
    // How the window formats its preview.
    virtual tsFormatSettings& GetFormatSettings() = 0;
    // Applies a change of the format settings; nUnused is ignored.
    virtual void OnFormatSettingsChanged(int nUnused) = 0;
    // Indexes the entry list by the attribute of that name ("" the lemma).
    virtual void OnSortBy(const std::wstring& sText) = 0;
    virtual void Rebuild_FormatLabelSets() = 0;
    virtual void Rebuild_FormatLabelSetR(int nIndex) = 0;
    // Stores the per-data-source settings (search options and formats).
    virtual void SavePerDatasourceSettings() = 0;
    virtual void ShowStatistics(bool bFull) = 0;
    virtual void DoErrorCheck() = 0;

    // The window's parts; each null while it does not exist.
    virtual CLemmaTree* GetTree() const = 0;
    virtual CHtmlProvider* GetHtml() const = 0;
    virtual tcStatsView* GetStatsView() const = 0;
    virtual CDlgCorpSearch* GetCorpusSearch() const = 0;
    virtual CSearch* GetSearchPanel() const = 0;

    // The search panel as the window's tab, and the view that shows its
    // results; each null while there is none.
    virtual wxWindow* GetSearchPanelWindow() const = 0;
    virtual CHtmlProvider* GetSearchResultsView() const = 0;

    // The window's entry tree after a node under pParent was replaced:
    // rebuilt there, with pSelect selected and recorded as the window's
    // node. Nothing without a tree.
    virtual void RefreshTreeAfterNodeChange(tcNode* pParent, tcNode* pSelect) = 0;
    // The statistics view shows the element's details over those nodes;
    // false without a view.
    virtual bool ShowElemDetails(tcElement* pElement, const std::vector<tcNode*>& apNodes) = 0;

    // What the window's preview page asks of the window while it is built
    // and later.
    // The filter panel's filter for the real-time check, when its scripts
    // may run; every object allocated for it goes into apAllocated for the
    // caller to delete. Null: no filter.
    virtual tcFilter* BuildPanelFilterForPreview(std::vector<tcFilter*>& apAllocated) = 0;
    // The statistics page from the window's statistics view (bFull: with the
    // element statistics; bRestrict: of pSection alone), its command bar,
    // and the link CSS of the statistics page.
    virtual void AppendStatisticsPage(std::string& sOut, bool bFull, tcNode* pSection, bool bRestrict) = 0;
    virtual void AppendStatisticsCommandBar(std::string& sOut) = 0;
    virtual std::string GetStatisticsLinkCSS() = 0;
    // The stress-test status line's figures of the window's corpus;
    // nothing while the window has made none.
    virtual void AppendCorpusStatusHTML(std::string& sOut) = 0;
    // Re-renders the entry with the style set into the shown page's element.
    virtual void SmartPreview_DoRefreshEntry(tcNode* pEntry, tcStyles* pStyles, const std::string& sElementID) = 0;
    // The entry's status icons as its row shows them.
    virtual std::string PreviewEntryStatusHTML(tcNode* pEntry) = 0;
    // Pops the node's element menu (the tree editor's items) up over the
    // page's window; its commands run as the tree's do.
    virtual void PopupPreviewElementMenu(tcNode* pNode, wxWindow* pWindow) = 0;
    // The cross-reference editor on the references node; true when it
    // changed them. Without a user it shows nothing and answers false.
    virtual bool EditReferencesInDialog(tcLanguage* pSection, tcNode* pReferences) = 0;
    // Runs the script in the window's preview; its result, empty without a
    // view.
    virtual std::wstring RunScriptInPreview(const std::wstring& sScript) = 0;

protected:
    ~tiSectionFace() = default;
};

// The face of a section window; null for null.
tiSectionFace* tSectionFace(CSection* pWindow);
// The section window behind the face; null for null. The face is not at the
// window's address: whatever names a window by its address (an event's
// sender, a filter's owner, the frame's calls, scripts) is given this.
CSection* tSectionWindowOf(tiSectionFace* pFace);
// Whether the section window behind the face still exists (see
// tSectionWindowAlive); safe on any thread and on a face of a window that
// is gone.
bool tSectionFaceAlive(const tiSectionFace* pWindow, uint64_t nSerial);
