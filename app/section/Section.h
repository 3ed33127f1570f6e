// The section window: the editing window of one language section of the
// open document (entry list, recent entries, tree view, side-panel notebook
// and preview), and the module state shared by all section windows.
// Everything here runs on the GUI thread unless a comment says otherwise.
#pragma once

#include "foundation/vkProgressDialog.h"
#include "foundation/vkRegEx.h"
#include "foundation/vkThreads.h"
#include "gui/vkUIControlMap.h"
#include "options/vkFieldList.h"
#include "settings/vkOptions.h"
#include "preview/vkFormatSettings.h"
#include "panels/vkSpecialFilters.h"
#include "services/vkCommandDescMenus.h"
#include "services/vkEntryHelpers.h"
#include "services/vkSectionFace.h"
#include "services/vkWindowList.h"

#include <wx/timer.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class tcOpeningWork;
struct tsEntryRowState;
class CAttributes1;
class CAttributes2;
class CCorpus;
class CDlgCorpSearch;
class CF1Controller;
class CFormat;
class CSearch;
class CTextCtrl;
class CFrameWindow;
class tcWidget;
class CHtmlProvider;
class CLemmaTree;
class CPreviewAreaController;
class CWQHTMLToolbar;
class WQXMLEditor;
class tcAttribute;
class tcCorpusManager;
class tcDocument;
class tcEntry;
class tcEvent;
class tcEventReemit;
class tcFilter;
class tcFilterTagged;
class tcInterface;
class tcLanguage;
class tcNode;
class tcNodeSet;
class tcSortedEntry;
class tcStatsView;
struct tcSection;
struct tsSnapshotStore;
class wxBitmap;
class wxBookCtrlEvent;
class wxButton;
class wxMenu;
class wxCommandEvent;
class wxIdleEvent;
class wxKeyEvent;
class wxListCtrl;
class wxListEvent;
class wxMouseEvent;
class wxNotebook;
class wxPanel;
class wxSashEvent;
class wxSashWindow;
class wxSizeEvent;
class wxStaticText;
class wxTextCtrl;
class wxTimerEvent;

// Window and command ids of the section window.
enum : int
{
    ID_SECTION_BILINGUALREFS = 6999,
    ID_SECTION_ENTRYLIST = 7000,
    ID_SECTION_MRULIST = 7002,
    ID_SECTION_QUICKSEARCH = 7004,
    ID_SECTION_NOTEBOOK = 7005,
    ID_SECTION_ENTRY_NEW = 11806,
    ID_SECTION_ENTRY_DELETE = 11807,
    // F1 to F7: 11809 + page index.
    ID_SECTION_PAGE_F1 = 11809,
    ID_SECTION_PAGE_F7 = 11815,
    ID_SECTION_GOTO_QUICKSEARCH = 11816,
    ID_SECTION_GOTO_ENTRYLIST = 11817,
    ID_SECTION_COMMAND_FIRST = 12160,
    ID_SECTION_COMMAND_LAST = 12180,
    ID_SECTION_ENTRYLIST_WIDTH_DEC = 12291,
    ID_SECTION_ENTRYLIST_WIDTH_INC = 12292,
    ID_SECTION_ENTRY_FIRST = 12293,
    ID_SECTION_ENTRY_PREVIOUS = 12294,
    ID_SECTION_ENTRY_NEXT = 12295,
    ID_SECTION_ENTRY_LAST = 12296,
    ID_SECTION_ENTRY_LUA = 12297,
    ID_SECTION_COMMAND_12298 = 12298,
    ID_SECTION_COMMAND2_FIRST = 12300,
    ID_SECTION_COMMAND2_LAST = 12311,
    ID_SECTION_SASH_PREVIEW = 20999,
    ID_SECTION_SASH_ENTRYLIST = 21001,
    ID_SECTION_SASH_NOTEBOOK = 21002,
    ID_SECTION_SEARCHTIMER = 26988
};

// The settings of the section layout, shared by every section window.
inline constexpr wchar_t g_sSectionSettingsPath[] = L"/UserInterface/Section";

// A rectangle in client coordinates; width or height 0 with bShown false
// means the pane is not placed.
struct tsPaneRect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool bShown = false;
    bool operator==(const tsPaneRect& o) const
    {
        return x == o.x && y == o.y && w == o.w && h == o.h && bShown == o.bShown;
    }
};

// What the layout of a section window depends on.
struct tsSectionLayoutInput
{
    // Client size; 0 or less counts as 20.
    int nClientWidth = 0;
    int nClientHeight = 0;
    // The main frame's width, for the first entry-list width.
    int nFrameWidth = 0;
    unsigned nNumWindows = 1;
    bool bTabbedView = false;
    bool bHaveTree = false;
    // The tree's tool panel and title exist; nTitleHeight is the title's
    // best height.
    bool bHaveTreeToolPanel = false;
    int nTitleHeight = 0;
    bool bWideToolsWindow = false;
    int nSidePanelWidth = 0;
    double dPreviewWidth = 0.55;
    double dEditPanelsHeight = 0.6;
    // The least width the toolkit draws the notebook's pane in (0: none).
    int nLeastNotebookWidth = 0;
};

// The pane rectangles and the corrected values the layout stores back.
struct tsSectionLayout
{
    bool bCompactLayout = false;
    int nSidePanelWidth = 0;
    double dPreviewWidth = 0.55;
    double dEditPanelsHeight = 0.6;
    tsPaneRect rcEntryList;
    tsPaneRect rcToolPanel;
    tsPaneRect rcTree;
    tsPaneRect rcNotebook;
    tsPaneRect rcPreview;
};

// The pane layout of a section window from its inputs; no window is
// touched.
tsSectionLayout tComputeSectionLayout(const tsSectionLayoutInput& in);

// The entry-list width of the settings with its replacements: 0 or less and
// above 10000 become 140, 1 to 19 become 20.
int tClampStoredSidePanelWidth(int nStored);
// The entry list's width until the user chooses one.
inline constexpr int kDefaultSidePanelWidth = 140;
// The least width the layout leaves right of the entry list (notebook and
// preview together) in a window wide enough for it.
inline constexpr int kLeastWidthRightOfEntryList = 400;
// The least width the layout gives a notebook beside the preview, while the
// preview keeps 30.
inline constexpr int kLeastNotebookWidth = 210;
// The width that shows a widest row text of that many pixels, between the
// default width and a quarter of the window (never below the default).
int tFittedSidePanelWidth(int nWidestText, bool bTermbase, int nWindowWidth);
// The width in pixels of the widest of the texts in the window's font: the
// largest of the window's text extents of each text.
int tWidestTextWidth(const wxWindow* pWindow, const std::vector<wxString>& asTexts);
// A stored share below 0.05 or above 0.95 becomes the fallback.
double tClampStoredShare(double dStored, double dFallback);
// Width of column 0 of a termbase's entry list: the stored width when it is
// 20 to 2000, else the side-panel width minus 50 (0 for 50 or less) raised
// to 70 and cut to 500.
int tEntryListColumn0Width(int nStored, int nSidePanelWidth);
// Column 1: the stored width when it is 20 to 2000, else 320.
int tEntryListColumn1Width(int nStored);
// "Name (Key)" becomes "Key Name"; anything else is returned unchanged.
std::wstring GetMacNotebookTitle(const std::wstring& sText);

// The two preset document titles, settings under /UserInterface/Section
// (FirstPresetTitle, SecondPresetTitle), empty by default; an empty preset
// matches no title.
std::wstring tGetFirstPresetTitle();
std::wstring tGetSecondPresetTitle();
// Fills the entry list's preset suffix (settings EntryListPresetTitle,
// EntryListPresetForm, EntryListPresetQuery1 and 2 under
// /UserInterface/Section) when the document's title is the preset title.
void tReadEntryListPreset(tcDocument* pDoc, tsEntryRowState& state);
// Declares the settings the section windows read and write (the layout
// keys, the preset titles, the preview switches); a second call changes
// nothing.
void tDeclareSectionSettings();

// Module state of the section code -------------------------------------------

// Fired with the section window and its new selected node; re-emitting, so a
// handler added later receives the last announcement at once.
extern tcEventReemit Evt_CLang_SelectedNodeChanged;
// The XML-editor switch of the F7 page; initially true.
extern bool g_bXMLEditControl;
// Logs, flips g_bXMLEditControl and makes the XML page of every section
// window that lacks one.
void tToggleXMLEditControl();
// Preview switches every section constructor writes.
extern bool g_bSmartPreview;
extern bool g_bEditPreview;
// Term synonyms shown as cross-references. The constructor also sets the
// formatted exporter the preview uses (g_idCurrentFormattedExporter: 2 for
// a termbase, 0 otherwise).
extern bool g_bTermSynonymsAsXRefs;
// Set by the frame to the document's number of sections once it has made the
// section windows; each section's idle counts it down while it is positive.
extern int g_nSectionsAwaitingFirstIdle;

// Announces the window's new selected node (Evt_CLang_SelectedNodeChanged)
// and remembers which window announced it.
class CSection;
void tAnnounceSelectedNode(CSection* pWindow, tcNode* pNode);
// The window of the last announcement, or null.
CSection* tLastSelectedNodeAnnouncer();

// Settings menus ----------------------------------------------------------------
// Appends the attributes-and-tools records (settings dialogs, attribute and
// tree switches, rebuild times, the wide tools window); the section may be
// null, which leaves out its own item.
void tGenerateAttributesMenuCommands(tsCommandDesc& parent, CSection* pSection);
// Those records as items of the menu, linked on the handler.
void PopulateAttributesMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler, CSection* pSection);
// The tree view's font-size steps for a stored size: the label prefix
// "[%.1f] ", and the sizes to decrease to, increase to and inherit (-1).
struct tsTreeFontSizeSteps
{
    std::wstring sPrefix;
    float fDecrease = 0;
    float fIncrease = 0;
    float fDefault = -1;
};
tsTreeFontSizeSteps tTreeFontSizeSteps(float fSize);
// What a right click on the notebook shows, from its hit test: the page
// index for a valid tab (or a valid page hit nowhere), -1 for nowhere
// without a page, -2 for nothing at all.
int tNotebookHitOutcome(int nPage, long nFlags, size_t nPages);
// The icon size folder of the preview toolbars: "16" or "32" for those
// settings, otherwise from the main toolbar's default (0 "16", 1 "32",
// 2 "48").
std::wstring tPreviewToolbarIconSizeFolder(long nSetting, int nMainToolbarDefault);
// The XML editor's edit gate with the section window as owner.
bool XMLF7_OnAttemptEditCallback(wxWindow* pControl, void* pOwner);

// Told of some section operations with the window, the operation's name and
// its argument (a command id, a row); null for none.
extern void (*g_pfSectionSeamHook)(CSection* pWindow, const char* sOperation, int nArg);
// A section operation that has nothing to act with logs it and tells the
// hook.
void tSectionSeam(CSection* pWindow, const char* sOperation, int nArg = 0);
// Runs the script in the view when it runs scripts; the tag names the caller.
void tRunScriptInHTMLView(class CHtmlProvider* pView, const std::wstring& sScript, const std::wstring& sTag);
// Decodes "&lt;", "&gt;", "&apos;", "&quot;" and, last, "&amp;", each once.
std::wstring tUnescapeBasicEntities(const std::wstring& sText);

// Whether the section window still exists; safe on any thread. The serial
// tells a window apart from a later one at the same address.
bool tSectionWindowAlive(const void* pWindow, uint64_t nSerial);
// The live window's serial, or 0 when no section window lives there.
uint64_t tSectionWindowSerial(const void* pWindow);

// CSection is the editing window of one language section.
class CSection : public CWQWindow, public tiSectionFace
{
public:
    // pSection is the language section node, or the document root for a
    // document shown as one tree. A null document is fatal.
    CSection(CFrameWindow* pFrame, wxWindowID nID, tcDocument* pDoc, tcNode* pSection);
    ~CSection() override;

    // CWQWindow --------------------------------------------------------------
    int GetWindowType() override;
    void RefreshWindow() override;
    void OnWindowClosing() override;
    void OnWQSetFocus() override;
    // A window made hidden (a tab not selected) builds its panes, rows and
    // selection when it is first shown or first reached through the window
    // list or the frame; then it is what an eagerly built one would be. A
    // window being closed is not built.
    void EnsureBuilt() override;
    // Whether the panes and contents exist.
    bool IsBuilt() const { return m_bBuilt; }

    // What the constructor was given.
    tcDocument* GetDocument() const override { return m_pDoc; }
    tcNode* GetSectionNode() const override { return m_pSectionNode; }
    // The section's position among its parent's children; 0 without parent.
    int GetSectionIndex() const;
    // Distinguishes this window from a later one at the same address.
    uint64_t GetSerial() const override { return m_nSerial; }

    // tiSectionFace: the calls of other parts that have no method of their own
    // above or below.
    tcLanguage* GetLanguage() const override { return m_pLanguage; }
    unsigned GetSortedEntryCount() const override { return static_cast<unsigned>(m_apSorted.size()); }
    void SetRefreshListRows() override { m_bRefreshListRows = true; }
    void SetRefreshPreview() override { m_bRefreshPreview = true; }
    bool IsLanguageSection() const override { return m_bIsLanguage; }
    wxWindow* GetWindow() override { return this; }
    tcSortedEntry* GetSortedEntry(unsigned nRow) override
    {
        return nRow < m_apSorted.size() ? m_apSorted[nRow] : nullptr;
    }
    tcAttribute* GetIndexByAttribute() const override { return m_pIndexByAttribute; }
    unsigned GetNumTagged() const override { return static_cast<unsigned>(m_anTagged.size()); }
    tsSearchContext& GetSearchContext() override { return m_SearchContext; }
    bool GetRealtimeFilterCheck() const override { return m_bRealtimeFilterCheck; }
    const std::vector<tsFilterCondition>& GetFilterConditions() const override { return m_aFilterConditions; }
    tsFormatSettings& GetFormatSettings() override { return m_FormatSettings; }
    bool SectionLinkClick(const wchar_t* sAddress) override { return SectionLinkClick(this, sAddress); }
    void PopulateMenuMiniConfigTreeView(tsCommandDesc& parent) override;
    void PopulateAttributesMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler) override
    {
        ::PopulateAttributesMenu(pMenu, pHandler, this);
    }
    void RunEditItemCommand(CEdit* pItem, int nCommand, tcDocument* pDoc) override;
    CLemmaTree* GetTree() const override { return m_pTree; }
    CHtmlProvider* GetHtml() const override { return m_pHtml; }
    tcStatsView* GetStatsView() const override { return m_pStatsView; }
    void RefreshTreeAfterNodeChange(tcNode* pParent, tcNode* pSelect) override;
    bool ShowElemDetails(tcElement* pElement, const std::vector<tcNode*>& apNodes) override;
    // Building a page on first use changes nothing a caller can see.
    CDlgCorpSearch* GetCorpusSearch() const override { return const_cast<CSection*>(this)->CorpusSearchPage(); }
    CSearch* GetSearchPanel() const override { return const_cast<CSection*>(this)->SearchPage(); }
    wxWindow* GetSearchPanelWindow() const override;
    CHtmlProvider* GetSearchResultsView() const override;

    // Tags (sorted list of node IDs) ---------------------------------------------
    bool IsTagged(tcNode* pNode) const override;
    void Tag(tcNode* pNode) override;
    // Tag for every node (null skipped), as one merge.
    void TagNodes(const std::vector<tcNode*>& apNodes) override;
    void Untag(tcNode* pNode) override;
    void ClearAllTags() override;
    void InvertTagged() override;
    void TagRangeToSelectedEntry() override;
    void FilterTagged() override;
    bool SelectNextTagged();
    void ViewTagged();
    void GetTaggedEntries(std::vector<tcEntry*>& apOut) override;
    void GetTaggedEntriesInDocumentOrder(std::vector<tcEntry*>& apOut) override;
    void AddTaggedIDsToSet(std::set<int>& setOut) override;

    // Layout and notebook -------------------------------------------------------
    void UpdateLayout();
    void OnSize(wxSizeEvent& event);
    // A window hidden when it was to be laid out (a tab not selected) is
    // laid out as it is shown.
    void OnShown(wxShowEvent& event);
    // A window left unbuilt while shown is built once it is first drawn.
    void OnPaintBeforeBuilt(wxPaintEvent& event);
    void OnSashEvent(wxSashEvent& event);
    void SetSidePanelWidth(unsigned nWidth);
    // Once the first rows are built: while the user has not chosen the
    // entry list's width (the setting holds its default), the list is made
    // as wide as its widest row, within a quarter of the window.
    void FitSidePanelToRows();
    void OnOptionChanged(const std::wstring& sPath, const std::wstring& sName, const wchar_t* sValue);
    void OnEntryListWidthDec(wxCommandEvent& event);
    void OnEntryListWidthInc(wxCommandEvent& event);
    void OnEntryListColumnUserResized(wxListEvent& event);
    void OnFontsChanged();
    void OnInterfaceLanguageChanged();
    void MacSmartAdaptNotebookTitlesOnSize();
    void OnNotebookPage0(wxCommandEvent& event);
    void OnNotebookPage1(wxCommandEvent& event);
    void OnNotebookPage2(wxCommandEvent& event);
    void OnNotebookPage3(wxCommandEvent& event);
    void OnNotebookPage4(wxCommandEvent& event);
    void OnNotebookPage5(wxCommandEvent& event);
    void OnNotebookPage6(wxCommandEvent& event);
    void SetSelectedTab(wxWindow* pPanel, bool bFocus) override;
    void OnNotebookRightClick(wxMouseEvent& event);
    // The notebook menu for the outcome of tNotebookHitOutcome (a page or -1).
    void BuildNotebookMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler, int nPage);

    // Per-data-source settings and saved selection -------------------------------
    void LoadPerDatasourceSettings();
    void SavePerDatasourceSettings() override;
    void LoadSelection();
    void SaveSelection();
    void OnIODelete();

    // Filters ---------------------------------------------------------------------
    // Clears the section's filter, rebuilds everything and selects the
    // selected entry again.
    void UnapplyFilter() override;
    void RecreateFilter() override;
    void ApplySpecialFilter(tcFilter* pFilter) override;
    void AddTemporaryUserFilter(tcFilter* pFilter) override;
    void RebuildAllFilters();
    void FiltersNew_Delete();
    // Filter panel and filter commands (SectionFilters.cpp) ----------------------
    tcFilter* BuildPanelFilterForPreview(std::vector<tcFilter*>& apAllocated) override;
    // A new filter panel for the F5 page, and its controls once it is in the
    // notebook, filled from the section's conditions and selections.
    class CFilter* NewFilterPanel();
    void InitFilterPanel();
    void FiltersNew_Recreate();
    // Appends a condition; the list owns it from then on.
    void AddFilter(tcFilter* pFilter, int nDepth);
    void ApplyFilter() override;
    void DoResetFilter();
    void Filter_Goto() override;
    void Filter_Tag() override;
    void Filter_Untag() override;
    void SetRealtimeFilterCheck(bool bOn, bool bKeepPanel) override;
    // The combined filter of the panel's ticks (see BuildFilterTree).
    tcFilter* BuildPanelFilter(std::vector<tcFilter*>& apToDelete);
    // The panel's UpdateFilterControls, when the panel exists.
    void RefreshFilterPanel();
    // The filter panel; null until the page is built (use FilterPage()).
    class CFilter* m_pFilterPanel = nullptr;

    // Notebook pages F3 to F7 (search, format, filter, corpus, XML editor)
    // start as empty placeholders and are built when first selected or asked
    // for: most windows never show them, and building them dominated opening
    // a window. These never return null in a window that has a notebook
    // (the XML editor's: once SetupXMLEditControl has made its tab).
    CSearch* SearchPage();
    CFormat* FormatPage();
    class CFilter* FilterPage();
    CDlgCorpSearch* CorpusSearchPage();
    WQXMLEditor* XMLEditorPage();
    // Whether the notebook has page nPage, built or still a placeholder.
    bool HasNotebookPage(size_t nPage) const;
    // Replaces the placeholder of page nPage by the real page; the built
    // page (or null when there is no such page).
    wxWindow* BuildNotebookPage(size_t nPage);
    void OnNotebookPageChanged(wxBookCtrlEvent& event);
    std::array<wxWindow*, 7> m_apPlaceholders{};
    // Conditions appended past the limit of the condition list: owned, not
    // shown in the panel, deleted with the next rebuild.
    std::vector<tcFilter*> m_apOverflowFilters;

    // Entry list (building, sorting, lookup) -------------------------------------
    // The entry-list control; the interim one is a plain virtual list.
    wxListCtrl* CreateEntryListCtrl(wxWindow* pParent);
    void RebuildLemmaList();
    // Starts the document work of the first refresh on worker threads, or
    // takes the work the frame started for this section.
    void StartOpeningWork();
    // Starts that work for a window of the section node the frame is about
    // to make (a language section of an ordinary document; else nothing).
    static void StartOpeningWorkFor(tcDocument* pDoc, tcNode* pSectionNode);
    int AddEntryToLemmaList(tcEntry* pEntry);
    void RefreshLemmaListFrom(int nRow);
    void RefreshLemmaListItem(int nRow);
    void EnsureEntryInLemmaList(tcEntry* pEntry) override;
    void GetLBCurrentIndexes(tcEntry* pEntry, std::vector<int>& anOut) override;
    int GetCurrentEntryListIndex();
    tcNode* GetSortedEntryAt(unsigned nIndex) override;
    tcEntry* GetLemmaListEntry(int nRow);
    bool IsEntryVisible(tcEntry* pEntry);
    // The entry's label in the section's other lists.
    void GetEntryListLabel(std::wstring& sText, tcEntry* pEntry, bool bMarkChanges);
    void GetFilteredEntries(std::vector<tcEntry*>& apOut) override;
    void GetAllEntries(std::vector<tcEntry*>& apOut) override;
    void GetSelectedEntryAsList(std::vector<tcEntry*>& apOut) override;
    void OnListEntry(wxListEvent& event);
    void EntryListActivate(wxListEvent& event);
    void OnEntryListRightClick(wxListEvent& event);
    // The right-click menu's items, linked on the handler (which must be
    // pushed on this window while the menu is shown).
    void BuildEntryListContextMenu(wxMenu* pMenu, tcEvtHandlerTest* pHandler);
    // Entry list upkeep on change.
    void UpdateLemmaListOnEntryChange(tcEntry* pEntry) override;
    // Takes the entry's rows out before it is deleted, appending their old
    // numbers to pRemoved when given; the list's selection stays on the row
    // that followed.
    void LC_EntryPreDelete(tcEntry* pEntry, std::vector<int>* pRemoved = nullptr);
    void OnLemmaSignHasChanged(tcEntry* pEntry);
    void SwapLemmasInList(int nRow1, int nRow2) override;
    void CheckIfEntryListSortByAttrChanged(tcNode* pNode, tcAttribute* pAttr);
    void OnAttributeEdited_CheckIfLemmaSignEdited(tcNode* pNode, tcAttribute* pAttr);

    // Selection, navigation, focus -------------------------------------------------
    void SetSelectedEntry(unsigned nEntryID, bool bForce = false) override;
    void UpdateSelectedEntry(int nRow, bool bForce);
    void SetSelectedNode(tcNode* pNode, bool bNotify = true) override;
    // Adds a usage example below the selected node; the new node, or null
    // after telling the user why nothing was added.
    tcNode* AddExample(const std::wstring& sExample, const std::wstring& sSource) override;
    // Adds one usage example per sentence of the corpus program's
    // interchange text (it must start with "<wqCorpus>").
    void AddExampleFromXML(const std::wstring& sText) override;
    void SelectedNodeChanged();
    void SelectedEntryHasChanged(bool bStamp) override;
    void SelectedNodeHasBeenDeleted() override;
    tcNode* GetSelectedNode() override { return m_pSelectedNode; }
    tcEntry* GetSelectedEntry() const override { return m_pSelectedEntry; }
    tcNode* GetCurrentEntryOrNode();
    bool SetNodeSelection(tcEntry* pEntry, tcNode* pNode = nullptr, unsigned nAttrID = 0,
                          bool bSetFocusToAttribute = true, bool bScrollOnly = true);
    bool ShouldHighlightSelectedNode();
    void SoftHighlightNode(tcNode* pNode, bool bDeferred) override;
    void EntryFirst();
    void EntryPrevious();
    void EntryNext();
    void EntryLast();
    void OnEntryFirst(wxCommandEvent& event);
    void OnEntryPrevious(wxCommandEvent& event);
    void OnEntryNext(wxCommandEvent& event);
    void OnEntryLast(wxCommandEvent& event);
    void OnGotoQuickSearch(wxCommandEvent& event);
    void OnGotoLemmaList(wxCommandEvent& event);
    bool OnEscapeKey(wxKeyEvent& event) override;
    int GetWordCount() const override { return m_nWordCount; }
    void SetFocusToQuickSearch();
    void SetFocusToAttributesWindow(tcNode* pNode, bool bScrollOnly = false) override;
    void SetFocusToAttribute(tcNode* pNode, tcAttribute* pAttr);
    // Selects the attribute notebook's page (0 fields, 1 lists) when it is
    // not current and gives the notebook the focus.
    void BringAttributesPageToFront(int nPage);

    // Change propagation, refresh flags, idle -------------------------------------
    void RefreshControls(bool bTree, bool bBilingualRefs, bool bAttributes, bool bPreview) override;
    void RefreshEverything() override;
    void RefreshPreview() override;
    void MarkEntryChanged(tcEntry* pEntry) override;
    // The document error check of this section and its report (tools/vkErrCheck.h).
    void DoErrorCheck() override;
    void UpdateSectionUIIfEntryChanged(int nModifyStatus) override;
    void OnEntryChanged(tcEntry* pEntry);
    void OnPropertiesEdited();
    void ApplySettingsChange_TreeView() override;
    void ApplySettingsChange_AttributesWindow() override;
    void ApplySettingsChange_Preview() override;
    void PreviewRefreshEntry(tcEntry* pEntry);
    void PreviewRefreshEntryTmp(tcNode* pNode, bool bForce);
    void OnDocumentSaved();
    void DoUIHandlingForDocumentWasSaved();
    // Marks the status widgets of the entry (null: of every entry) for the
    // idle redraw: with bEntryStatus its entry-status widgets, with
    // bEditStatus its edit-status widgets; false when the preview cannot
    // update them in place.
    bool MarkStatusWidgetsForRedraw(const tcEntry* pOnly, bool bEntryStatus, bool bEditStatus);
    void SectOnIdle(wxIdleEvent& event);
    // The root of the preview's widget tree; null without a widget manager.
    tcWidget* PreviewRootWidget() const;
    void ShowDefaultPreviewPage();
    void OnDTDChanged();
    void OnAttributeEdited(tcNode* pNode, tcAttribute* pAttr) override;
    void OnAttributeEdited_CheckIfTEEdited(tcNode* pNode, tcAttribute* pAttr);
    // Moves the edited node to its configured place among its run of
    // same-type siblings, and its tree item with it (SectionAutoSort.cpp).
    void CheckIfShouldAutoSortElement(tcNode* pNode);
    void AutoSortMirrorInTree(tcNode* pNode, int nFrom, int nTo);
    // The item's position among the parent item's children; -1 when not
    // among them or without a tree.
    int TreeChildPosition(const class wxTreeItemId& idParent, const class wxTreeItemId& idItem);

    // Quick search and recent entries --------------------------------------------
    void OnQuickSearchChange(wxCommandEvent& event);
    void SelectBySearchString(const std::wstring& sText);
    void OnSelectBySearchStringTimer(wxTimerEvent& event);
    void ClearQuickSearch();
    void AddEntryToMRU(tcEntry* pEntry);
    void OnMRU(wxListEvent& event);
    void RefreshMRUStrings();
    // The recent-entries row that stands for the entry, or -1.
    int FindMRURow(tcEntry* pEntry) const;
    // Removes the entry's recent-entries row, when it has one.
    void RemoveMRURow(tcEntry* pEntry);
    // The entry of a recent-entries row, resolved through the language;
    // null when the row or its entry is gone.
    tcEntry* GetMRUEntry(long nRow) const;
    // Appends a recent-entries row for the entry at the end.
    void AppendMRURow(tcEntry* pEntry);
    // Removes the entry's bilingual-references row, when it has one.
    void RemoveBilingualRefsRow(tcEntry* pEntry);

    // Tree view and XML editor -------------------------------------------------------
    void TreeCreate();
    void TreeDestroy();
    void RecreateLemmaTree() override;
    void ToggleTreeView();
    // The tree view's mini-configuration menu over the window.
    void MiniConfig_TreeView();
    // Appends the tree-view records; the tree interface and the section may
    // be null, which leaves out their items.
    static void PopulateMenuMiniConfigTreeView(tsCommandDesc& parent, tcInterface* pTree, CSection* pSection);
    // Adds the XML editor's tab when the notebook has none; the editor is
    // built when the tab is first shown (XMLEditorPage).
    void SetupXMLEditControl();
    // The XML editor's question before it applies a typed change: the
    // modification gate for the selected entry; a refusal updates the
    // window for what the gate found.
    bool OnAttemptEditCallback();
    // A PNG file as a bitmap; an invalid bitmap when the file is missing.
    static wxBitmap LoadImageHelper(const std::wstring& sPath);
    // The tree view as a window, for the layout; null while hidden.
    wxWindow* TreeWindow();
    // Tree calls of the document-event handlers; each does nothing while
    // the tree view is hidden.
    void TreeReinit();
    void TreeRefreshNodeLabel(tcNode* pNode) override;
    // Rebuilds the child items of the parent's item.
    void TreeRebuildChildItems(tcNode* pParent);
    // Adds the child's item below its parent's item, at its index.
    void TreeAddNodeItem(tcNode* pChild);
    void TreeDeleteNodeItem(tcNode* pNode);
    bool TreeHasItemForNode(tcNode* pNode);
    // Selects the node's item with the tree's selection events held back.
    void TreeSelectNodeHeld(tcNode* pNode);

    // Attribute panels (F1, F2) -------------------------------------------------------
    // Adds the F1 and F2 pages to the notebook and binds the controller.
    void CreateAttributePages();
    void InitF1Controller();
    void RebuildAttributes(bool bKeepScroll) override;
    // Destruction step: the panels drop their controls.
    void ClearAttributePanels();
    // Calls of the document-event handlers on the attribute panels.
    void AttributesClearControls();
    void AttributesLoadF1Settings();
    // The sender is one of the F1 panel's control groups or sub-groups.
    bool AttributesHaveControlsForNode(void* pSender);
    void F1CheckForRemovedNodeControls(tcEntry* pEntry);
    // Format panel refresh.
    void FormatPanelRefresh();
    void CheckSelectedLabelSetValidity();
    void Rebuild_FormatLabelSets() override;
    void Rebuild_FormatLabelSetR(int nIndex) override;

    // Preview -----------------------------------------------------------------------
    void CreatePreviewHtml();
    static bool SectionLinkClick(void* pOwner, const wchar_t* sAddress);
    // Link commands (Section_Links.cpp): runs the command of a "vantor://"
    // link; false when the view should follow the link itself.
    bool OnLinkClicked(const wchar_t* sLink) override;
    bool RunLinkRow(const struct tsSectionLink& link);
    void LinkSelectElement(unsigned nID);
    void LinkSelectInEntry(int nRow, const std::wstring& sCommand);
    void LinkSelectEntry(unsigned nID);
    void LinkFilter(int nRow, const std::wstring& sCommand);
    void LinkFix(int nRow, const std::wstring& sCommand);
    bool LinkMayEditDTD(const char* sCommand);
    void LinkStatsSave();
    // Toolbar2 in the parent, appended to its sizer; once only.
    void CreateToolbar2(wxWindow* pParent);
    void DelToolbar2();
    void UpdateToolbar2Status();
    // Preview configuration menu and toggles (app/preview).
    void Preview_ConfigMenu();
    void Preview_FillConfigMenu(class wxMenu* pMenu, class tcEvtHandlerTest* pHandler);
    void Preview_TerminologySynonymsAsXRefs();
    void Preview_TerminologyToggleColumnsMode();
    void Preview_Print();
    void ReinitializePreviewArea() override;
    void ToggleNotes();
    void ToggleSelectedEntryOnly();
    void CreatePreviewToolbar(class wxSizer* pSizer);
    void InitPreviewToolbar();
    void ConnectPreviewEditListeners();

    // Bilingual references (SectionBilingual.cpp) ---------------------------------
    // Rebuilds the list from the selected entry and, with a linked-view mode
    // on, shows the page in the other section's window.
    void RecreateBilingualRefs() override;
    // A row selected: its entry becomes the other window's selected entry.
    void OnBilingualRefs(wxListEvent& event);
    // The first section window of the other section of a two-section
    // document; null without one.
    CSection* GetOtherSectionWindow();

    // Entries: create, delete, restore, commands ----------------------------------
    void OnNewEntry(wxCommandEvent& event);
    void OnDeleteEntry(wxCommandEvent& event);
    void EntryNew(const std::wstring& sText) override;
    void EntryDuplicate();
    void EntryDelete(tcEntry* pEntry, bool bConfirmed) override;
    void EntryDeleteSelected();
    void LemmaRestore();
    void LemmaToggleIncomplete();
    void OnCommand(wxCommandEvent& event);
    void DoCommand1(int nCommand);
    void DoCommand2(int nID) override;
    void OnEntryLua(wxCommandEvent& event);
    // Section commands and entry text (SectionCommands.cpp).
    void SelectNextFilterMatch(tcFilter* pFilter, bool bFocus) override;
    std::wstring GetEntryAsText(tcEntry* pEntry) override;
    void CopySelectedArticleToClipboard() override;
    // The selected row's display text, entities expanded and markup
    // removed; empty without a selected entry and row.
    std::wstring SelectedRowSearchText();
    void EntryWebSearch() override;
    void EntryWebImageSearch() override;
    void DoCorpusSearch(const std::wstring& sQuery);
    void OnPrivilegesChanged();
    // Snapshots (SectionSnapshots.cpp) -------------------------------------------
    // Stores the entry's article HTML under its ID (unless paused) and
    // updates the view.
    void CreateSnapshotOfEntry(tcEntry* pEntry) override;
    // Select the first row (or the next below the selected one) whose node
    // has a snapshot; false when none, without wrapping.
    bool SelectFirstWithSnapshot();
    bool SelectNextWithSnapshot();
    // The store, or null.
    tsSnapshotStore* GetSnapshots() const override { return m_pSnapshots; }
    void ShowStatistics(bool bFull) override;

    // Command interfaces -------------------------------------------------------------
    void CreateInterfaces();
    void CleanupInterfaces();
    // The preview's command table by exact name; false for an unknown name.
    bool ICallMethod_Preview(const std::string& sMethod, const std::vector<std::wstring>& aArgs);
    // "toggle_columns_mode" switches the terminology columns view; false
    // for any other name.
    bool GenericCommandExperimentDo_Layout(const std::wstring& sMethod);
    // The attribute panel shows attributes marked hidden.
    bool m_bShowHiddenAttributes = false;

    // Document-model events (app/section/vkSectionHandlers.cpp) ------------------------
    void RegisterEventHandlers();
    void UnregisterEventHandlers();
    // Native handlers, called as fn(event, window, p1, p2).
    static void OnEvent(tcEvent* pEvent, void* pContext, void* p1, void* p2);
    static void OnEvent_NodeInserted(tcEvent* pEvent, void* pContext, void* p1, void* p2);
    static void OnEvent_AttributeModified(tcEvent* pEvent, void* pContext, void* p1, void* p2);
    static void OnEntryBeforeChange(tcEvent* pEvent, void* pContext, void* p1, void* p2);
    static void OnEntryCheckedOut(tcEvent* pEvent, void* pContext, void* p1, void* p2);
    // Until the window is built only the events that select one of its
    // entries reach it (they build it, and its handlers then take them), and
    // the closing of its data source (the stored selection stays).
    void RegisterBuildTriggers();
    void UnregisterBuildTriggers();
    static void OnEventBeforeBuilt(tcEvent* pEvent, void* pContext, void* p1, void* p2);
    struct tsBuildTrigger
    {
        CSection* pWindow;
        bool bRegistered = false;
    } m_BuildTrigger{this};
    // The dispatch of one event on the GUI thread.
    void DispatchEvent(tcEvent* pEvent, void* p1, void* p2);
    void HandleNodeInserted(tcNode* pParent, tcNode* pChild);
    void HandleAttributeModified(tcNode* pNode);
    void HandleEntryBeforeChange(tcEntry* pEntry);
    void HandleEntryCheckedOut(tcEntry* pEntry);
    // The node lies inside the selected entry (walking up from the node).
    bool SelectedEntryContains(const tcNode* pNode) const;
    // The node lies in this section (walking up from the node).
    bool SectionContains(const tcNode* pNode) const;

    // Members, in declaration order ----------------------------------------------------
    tcInterface* m_pInterfaceSection = nullptr;
    tcInterface* m_pInterfacePreview = nullptr;
    tcNodeSet* m_pSoftHighlightNodes = nullptr;
    bool m_bDocumentSaved = false;
    tcMutex m_Mutex;
    bool m_bIsLanguage = true;
    wxStaticText* m_pTreeTitle = nullptr;
    wxPanel* m_pTreeToolPanel = nullptr;
    wxEvtHandler* m_pTreeToolHandler = nullptr;
    std::vector<unsigned> m_anTagged;
    std::array<wxWindow*, 7> m_apPanels{};
    wxSashWindow* m_pSashPreview = nullptr;
    CPreviewAreaController* m_pPreviewAreaController = nullptr;
    tsSnapshotStore* m_pSnapshots = nullptr;
    std::set<unsigned> m_setCheckedOutToSelf;
    wxListCtrl* m_pEntryList = nullptr;
    CTextCtrl* m_pQuickSearch = nullptr;
    CLemmaTree* m_pTree = nullptr;
    CHtmlProvider* m_pHtml = nullptr;
    CWQHTMLToolbar* m_pPreviewToolbar = nullptr;
    std::map<std::wstring, std::wstring> m_mapToolbarIcons;
    wxWindow* m_pToolbar2 = nullptr;
    tcUIControlMap m_ControlMap;
    tcEvtHandlerTest m_EvtHandler;
    wxListCtrl* m_pBilingualRefs = nullptr;
    wxListCtrl* m_pMRUList = nullptr;
    bool m_bInMRUSelect = false;
    wxSashWindow* m_pSashNotebook = nullptr;
    wxSashWindow* m_pSashEntryList = nullptr;
    int m_nSidePanelWidth = 0;
    bool m_bSidePanelFitted = false;
    double m_dPreviewWidth = 0.55;
    double m_dEditPanelsHeight = 0.5;
    tcOptions::tpChangeHandler m_hOptionsListener;
    void* m_hPreviewSelectListener = nullptr;
    void* m_hPreviewEntryListener = nullptr;
    tcNode* m_pSelectedNode = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    CAttributes1* m_pAttributes1 = nullptr;
    CAttributes2* m_pAttributes2 = nullptr;
    // Owned; made and deleted by the attribute-panel code.
    CF1Controller* m_pF1Controller = nullptr;
    int m_nIgnoreListSelect = 0;
    tcStopWatch m_swRebuildAttributes;
    unsigned m_nRebuildAttributesLimitMs = 2000;
    tsSearchContext m_SearchContext;
    tsSectionSearchResults m_SearchResults;
    unsigned m_nSearchResultsPage = 0;
    std::vector<tcSortedEntry*> m_apSorted;
    // Work for the first refresh that runs while the window is being made.
    std::unique_ptr<tcOpeningWork> m_pOpeningWork;
    tcAttribute* m_pIndexByAttribute = nullptr;
    tsFormatSettings m_FormatSettings;
    bool m_bShowHeadwordPreview = false;
    int m_nMaxPreviewEntries = 100;
    std::vector<tsFilterCondition> m_aFilterConditions;
    tcFilterTagged* m_pFilterTagged = nullptr;
    std::vector<tcFilter*> m_apFiltersToDelete;
    tsSpecialFilters m_SpecialFilters;
    unsigned m_nFilterMatches = 0;
    bool m_bListBuildToggle = false;
    unsigned m_nListEntries = 0;
    int m_nExtraRows = 0;
    bool m_bRealtimeFilterCheck = false;
    CDlgCorpSearch* m_pCorpusSearch = nullptr;
    // The section's corpus, with its conversion manager and the texts the
    // document stores; made when the window is built if the document stores
    // texts for it (they convert in the background from the start), else
    // when first reached. Null until then: use Corpus().
    CCorpus* Corpus();
    CCorpus* m_pCorpus = nullptr;
    tcCorpusManager* m_pCorpusManager = nullptr;
    int m_nCorpusRow = -1;
    // Null until the F7 page is built (use XMLEditorPage()).
    WQXMLEditor* m_pXMLEditor = nullptr;
    std::string m_sPreviewHTML;
    bool m_bRefreshPreview = false;
    bool m_bRefreshListRows = false;
    bool m_bRelayoutCorpusPanel = false;
    bool m_bRecountWords = true;
    int m_nWordCount = -1;
    tcStatsView* m_pStatsView = nullptr;
    tcDocument* m_pDoc = nullptr;
    tcLanguage* m_pLanguage = nullptr;
    tcEntry* m_pSelectedEntry = nullptr;
    bool m_bShowingStatistics = false;
    bool m_bCompactLayout = false;
    bool m_bLayoutWhenShown = false;
    wxWindow* m_pFocusAfterRebuild = nullptr;
    unsigned m_nFocusAfterRebuildNodeID = 0;
    unsigned m_nFocusAfterRebuildAttrID = 0;
    bool m_bRebuildAttributesPending = false;
    tcEntry* m_pReselectEntry = nullptr;
    bool m_bTermDocument = false;
    std::map<std::wstring, std::wstring> m_mapToolTips;
    wxTimer m_SearchTimer;
    int m_nDebugInOnIdle = 0;

    // Kept beside the members above: the node the constructor was given
    // (also for a document root), the frame, the button controls and the
    // window's serial.
    tcNode* m_pSectionNode = nullptr;
    CFrameWindow* m_pFrame = nullptr;
    wxButton* m_pButtonNew = nullptr;
    wxButton* m_pButtonDelete = nullptr;
    wxPanel* m_pEntryListPanel = nullptr;
    // The recent entries and their label, given up in a pane too low for
    // them and the entry list.
    wxSizer* m_pRecentEntriesSizer = nullptr;
    wxPanel* m_pNotebookPanel = nullptr;
    wxPanel* m_pPreviewPanel = nullptr;
    uint64_t m_nSerial = 0;
    // The last layout applied, for tests and the tool panel.
    tsSectionLayout m_LastLayout;

    // Preview page state ---------------------------------------------------------
    // Builds the page into m_sPreviewHTML: the statistics page with
    // bStatistics or without a selected entry, else the selected entry and
    // those after it. Always true.
    bool CreatePreviewHtml(bool bStatistics, bool bElementStatistics);
    // Hands m_sPreviewHTML to the view.
    void DisplayHTML() override;
    // What a page build reads of this window.
    struct tsSectionPreview MakePreviewRecord();
    void Preview_GenerateEntry(class wxOutputStream& stream, tcNode* pEntry);
    // Re-renders the entry with the style set into the shown page's element.
    void SmartPreview_DoRefreshEntry(tcNode* pEntry, class tcStyles* pStyles, const std::string& sElementID) override;
    std::string PreviewEntryStatusHTML(tcNode* pEntry) override;
    // Edit-in-preview's element menu and cross-reference editor
    // (SectionPreviewEditMenus.cpp).
    void PopupPreviewElementMenu(tcNode* pNode, wxWindow* pWindow) override;
    bool EditReferencesInDialog(tcLanguage* pSection, tcNode* pReferences) override;
    std::wstring RunScriptInPreview(const std::wstring& sScript) override;
    void AppendStatisticsPage(std::string& sOut, bool bFull, tcNode* pSection, bool bRestrict) override;
    void AppendStatisticsCommandBar(std::string& sOut) override;
    std::string GetStatisticsLinkCSS() override;
    void AppendCorpusStatusHTML(std::string& sOut) override;
    std::wstring GetEntryHTML(tcNode* pEntry, bool bBare = false) override;
    void Preview_GenerateStats(std::string& sOut, bool bStatistics, bool bFilter);
    void AppendPreviewDashboardHTML(std::string& sOut);
    void AppendSnapshotsToolbarHTML(std::string& sOut, const std::wstring& sLabel);
    void ShowDocumentInfo();
    // The last build's count of following entries and the entries written.
    int m_nPreviewFollowingCount = 0;
    std::vector<tcEntry*> m_apPreviewWritten;

private:
    // The panes, the first refresh and the saved selection.
    void BuildContents();
    bool m_bBuilt = false;
    bool m_bClosing = false;
    // Applies a computed layout to the panes.
    void ApplyLayout(const tsSectionLayout& layout);
    // The layout input of the current window state.
    tsSectionLayoutInput GetLayoutInput();
    // Builds the entry-list pane (buttons, lists, labels and sizer).
    void CreateEntryListPane();
    // Lays the entry-list pane out in its height: the recent entries are
    // shown only where the entry list keeps its least height beside them.
    void LayOutEntryListPane();
    void CreateNotebook();
    // Makes the section's corpus and its conversion manager, with the stored
    // texts, unless they exist.
    void CreateCorpus();
    void CreatePreviewPane();
    void InstallAccelerators();
    void FillToolTips();
    // Common tail of the seven page commands.
    void SelectNotebookPage(int nPage, bool bFocus);
    // The application context's record of this section, grown as needed.
    tcSection& SectionRecord();
    // The section's name for the log; the document title for a root.
    std::wstring SectionName() const;
    // Entries of the section (of every section for a root).
    int CountEntries() const;
    // A /UserInterface/Section integer read from its text, so that negative
    // values are seen as such; the default when absent or not a number.
    int ReadIntSetting(const wchar_t* sName, int nDefault) const;

    wxDECLARE_EVENT_TABLE();

public:
    // Entry list state (SectionList.cpp) ------------------------------------------------
    // The section's current filter, or null.
    tcFilter* GetSectionFilter() const override;
    void RefreshAllListRows();
    // Selects and focuses the row and scrolls to it; bQuiet keeps the
    // list's selection event from selecting the entry again.
    void SelectListRow(int nRow, bool bQuiet);
    // A move of the list selection that selects the row's entry.
    void MoveListSelection(int nRow);
    // With no entry selected, selects the highlighted row's entry, so that
    // the list and the views agree.
    void SelectHighlightedRow();
    // Re-sorts an entry whose headword the user changed here.
    void LemmaSignHasChanged(tcEntry* pEntry);
    // The entries whose homonym numbers a re-sort of the entry may change.
    void PredictRenumbering(tcEntry* pEntry, std::vector<tcEntry*>& apOut);
    // Moves rows after a headword change, local or from elsewhere.
    void OnLemmaSignHasChangedFrom(tcEntry* pEntry, std::vector<tcEntry*>& apAffected, bool bFromElsewhere) override;
    // Follow-up after a node was added to an entry by the tree or a command.
    void OnNodeAdded(tcNode* pNode) override;
    void ShowAddedNode(tcNode* pNewNode) override;
    // The node the deferred soft highlight keeps in m_pSoftHighlightNodes.
    tcNode* m_pSoftHighlightNode = nullptr;

    // Attribute window state
    // What the attribute pages read of the section (owned; made and deleted
    // with the pages).
    struct tsF1SectionState* m_pF1State = nullptr;

    // Attribute editing (SectionEdit.cpp) ---------------------------------------------
    // Each asks the modification gate first; false when nothing changed.
    bool DoEdit_SetAttributeI(tcEntry* pEntry, tcNode* pNode, tcAttribute* pAttribute, int nValue);
    bool DoEdit_SetSingleListItem(tcEntry* pEntry, tcNode* pNode, tcAttribute* pAttribute, unsigned nItemID);
    bool DoEdit_SetMultiListItem(tcEntry* pEntry, tcNode* pNode, tcAttribute* pAttribute, unsigned nItemID,
                                 bool bSet);
    // The selected entry's headword as the user reads it; "" without one.
    std::wstring GetSelectedEntryTerm();
    // Insert the markup codes into the focused field.
    void DoBold();
    void DoItalics();
    void DoUnderline();
    // Connects the attribute pages' edits to the operations above.
    void InstallAttributeEditHooks();
    // Entry creation and deletion (SectionEntries.cpp) -------------------------
    // Files a freshly inserted entry into the list, renumbers its homonyms
    // and selects it.
    void OnInsertNewLemma(tcEntry* pEntry) override;
    // EntryDelete with its answer: true when the entry was deleted.
    bool EntryDeleteChecked(tcEntry* pEntry, bool bQuiet);
    // Deletes one entry; bQuiet skips both questions (as does no user).
    bool EntryDeleteInternal(tcEntry* pEntry, bool bQuiet);
    // Numbers the entry's exact homonyms (pSkip left out) from nFirstNumber,
    // changing only entries whose quiet check-out was granted; false when
    // one was refused. bSecondPass is set when an entry was reloaded.
    bool RenumberHomonymsGated(tcEntry* pEntry, tcEntry* pSkip, int nFirstNumber, bool& bSecondPass,
                               std::vector<tcEntry*>* pRenumbered = nullptr);
    // Above 0 while EntryNew files a batch: only its last entry is selected.
    int m_nEntryBatch = 0;

    // Search panel and section search (SectionSearch.cpp) ---------------------------
    // The F3 page; null until the notebook is made.
    CSearch* m_pSearchPanel = nullptr;
    // Searches the section's entries for the text and shows the results page;
    // bShowFieldsBreakdown also counts the hits per field.
    void DoSearch(const std::wstring& sText, bool bShowFieldsBreakdown) override;
    // Tags (or untags) every entry matching the search box's text.
    void DoSearchTag(bool bTag);
    // A search filter from the text and the context's options and field
    // restriction, applied alone; bReveal shows the matches, else hides them.
    void ApplySearchFilter(const std::wstring& sText, const tsSearchContext& context, bool bReveal) override;
    // Where the results page's filter links take the fields they search.
    enum teSearchFilterFields : int
    {
        // The ticks of the panel's field list.
        SEARCHFIELDS_PANEL,
        // One field: nElementID's attribute nAttributeID, its text for
        // attribute 0, all text for element 0; every field when the element
        // has no such attribute.
        SEARCHFIELDS_ONE,
        // Every field.
        SEARCHFIELDS_ALL
    };
    // The filter the results page's filter links make: the search box's
    // text and the section's options, searching the fields eFields names.
    void ApplySearchResultsFilter(bool bReveal, teSearchFilterFields eFields = SEARCHFIELDS_PANEL,
                                  unsigned nElementID = 0, unsigned nAttributeID = 0);
    // Rebuilds the results page in the panel's view; nothing without panel.
    void RefreshSearchResultsHTML();
    // Appends the page navigation for the record start nStart of nCount
    // matching entries at nPerPage per page.
    static void RefreshSearchResultsHTML_ShowMultiPageNav(std::string& sOut, unsigned nStart, unsigned nPerPage,
                                                          unsigned nCount);
    // The results page's page link: the start when below the count, else 0.
    void SetSearchResultsPage(unsigned nStart);
    // The results page's tag link: toggles the entry's tag.
    void ToggleSearchResultTag(unsigned nEntryID);
    // The last page built for the results view (UTF-8).
    std::string m_sSearchResultsHTML;

    // Quick filters, filter actions and the filter graph (app/panels) -------------
    void DoQuickFilter(unsigned nKind) override;
    void DoQuickFilter_SearchQuickset(unsigned nIndex) override;
    void Do_Filter_Action(unsigned nIndex) override;
    void CallSpecialFilterPlugin(unsigned nIndex) override;
    void QuickFilterCheckedOutToSelf();
    void QuickFilterNew();
    void QuickFilterModified();
    void QuickFilterNewOrModified();
    void QuickFilterSnapshots();
    void QuickFilterTextDiffs();
    // Shows the combined filter of the panel's ticks as a tree page.
    void DoFilterGraph();

    // Format panel (SectionFormat.cpp) -------------------------------------------
    // The F4 page; null until the notebook is made.
    CFormat* m_pFormat = nullptr;
    CFormat* NewFormatPanel();
    // Applies a sort-by choice: "Element::Attribute", anything else clears.
    void OnSortBy(const std::wstring& sText) override;
    // Saves and shows a changed format setting; the argument is unused.
    void OnFormatSettingsChanged(int nUnused) override;
};
