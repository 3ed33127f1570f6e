// The section window: construction, destruction, the base-window overrides,
// the event table, the accelerators and the module state of the section
// code. The panes' contents are built by the operations of the other
// section files.
#include "section/Section.h"
#include "panels/Section_Search.h"
#include "section/vkEntryRows.h"
#include "section/vkOpeningWork.h"
#include "services/vkSnapshotStore.h"

#include "commands/vkController.h"
#include "corpus/Corpus.h"
#include "corpus/CorpusManager.h"
#include "corpus/DlgCorpSearch.h"
#include "foundation/vkAssert.h"
#include "foundation/vkDebug.h"
#include "foundation/vkFileDialogs.h"
#include "foundation/vkLog.h"
#include "foundation/vkPaths.h"
#include "foundation/vkPlatformLinux.h"
#include "gui/vkUIControlMap.h"
#include "foundation/vkLocalisation.h"
#include "foundation/vkAppContext.h"
#include "model/vkDictionary.h"
#include "model/vkDocument.h"
#include "model/vkElement.h"
#include "model/vkEvent.h"
#include "model/vkLanguage.h"
#include "model/vkNodeHelpers.h"
#include "model/vkNodeSet.h"
#include "services/vkEntryHelpers.h"
#include "options/vkFieldEditControl.h"
#include "preview/vkPreviewKeys.h"
#include "services/vkSectionKeys.h"
#include "settings/vkProgramKeys.h"
#include "panels/Section_FilterPanel.h"
#include "panels/Section_Format.h"
#include "panels/WQXMLEditor.h"
#include "preview/vkHtmlProvider.h"
#include "preview/vkPreviewAreaController.h"
#include "services/vkLoadGuards.h"
#include "services/vkNativeWidget.h"
#include "services/vkMenuItems.h"
#include "services/vkFrameFace.h"
#include "services/vkIconCache.h"
#include "statistics/vkStatsView.h"
#include "export/vkFormattedExporterRegistry.h"
#include "export/vkSortedEntry.h"
#include "model/vkFilter.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sashwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

// Module state -------------------------------------------------------------------

tcEventReemit Evt_CLang_SelectedNodeChanged(L"Evt_CLang_SelectedNodeChanged");
bool g_bXMLEditControl = true;
bool g_bSmartPreview = false;
int g_nSectionsAwaitingFirstIdle = 0;
bool g_bEditPreview = false;
bool g_bTermSynonymsAsXRefs = true;

void tToggleXMLEditControl()
{
    vkLog(L"tToggleXMLEditControl");
    g_bXMLEditControl = !g_bXMLEditControl;
    // Switching off leaves existing pages; only missing ones are made.
    for (uint32_t i = 0, n = tGetNumWQWindowsOfType(0); i < n; ++i)
        if (auto* pSection = dynamic_cast<CSection*>(tGetWQWindowOfType(i, 0)))
            pSection->SetupXMLEditControl();
}

namespace
{
// Live section windows by address, with their serials: events queued from
// other threads look their window up here before they touch it.
std::mutex g_LiveLock;
std::unordered_map<const void*, uint64_t> g_mapLive;
std::atomic<uint64_t> g_nNextSerial{1};
CSection* g_pLastAnnouncer = nullptr;

inline constexpr tsSettingKey SK_UserInterface_Section_FirstPresetTitle{
    L"/UserInterface/Section", L"FirstPresetTitle", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Document title that turns on smart preview and edit-in-preview; empty for none"};
inline constexpr tsSettingKey SK_UserInterface_Section_SecondPresetTitle{
    L"/UserInterface/Section", L"SecondPresetTitle", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Document title whose section windows show no delete-entry button; empty for none"};
inline constexpr tsSettingKey SK_UserInterface_Section_EntryListPresetTitle{
    L"/UserInterface/Section", L"EntryListPresetTitle", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Document title whose entry lists show the preset suffix after each entry; empty for none"};
inline constexpr tsSettingKey SK_UserInterface_Section_EntryListPresetForm{
    L"/UserInterface/Section", L"EntryListPresetForm", tTYPE_INTEGER, L"0", tMETATYPE_UNSPECIFIED,
    L"Entry list preset suffix: 0 the first non-empty query result after headwords ending in ':', 1 both "
    L"results in brackets after every entry"};
inline constexpr tsSettingKey SK_UserInterface_Section_EntryListPresetQuery1{
    L"/UserInterface/Section", L"EntryListPresetQuery1", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"First node query of the entry list preset suffix (for example Sense/text())"};
inline constexpr tsSettingKey SK_UserInterface_Section_EntryListPresetQuery2{
    L"/UserInterface/Section", L"EntryListPresetQuery2", tTYPE_STRING, L"", tMETATYPE_UNSPECIFIED,
    L"Second node query of the entry list preset suffix"};

} // namespace

// The section settings are declared before the window reads or writes
// them, so that a write reaches every window's change handler.
void tDeclareSectionSettings()
{
    tcOptions* pOptions = tGetOptions();
    for (const tsSettingKey* pKey :
         {&SK_UserInterface_Section_SidePanelWidth, &SK_UserInterface_Section_PreviewWidth,
          &SK_UserInterface_Section_EditPanelsHeight, &SK_UserInterface_Section_ShowDeleteEntryButton,
          &SK_UserInterface_Section_EntryListWidthCol0, &SK_UserInterface_Section_EntryListWidthCol1,
          &SK_UserInterface_WideToolsWindow, &SK_Preview_SmartPreview, &SK_Preview_EditPreview,
          &SK_TermDisplay_SynonymsAsXRefs, &SK_UserInterface_Section_FirstPresetTitle,
          &SK_UserInterface_Section_SecondPresetTitle, &SK_UserInterface_Section_EntryListPresetTitle,
          &SK_UserInterface_Section_EntryListPresetForm, &SK_UserInterface_Section_EntryListPresetQuery1,
          &SK_UserInterface_Section_EntryListPresetQuery2})
        tDeclareSetting(*pOptions, *pKey);
}

void tReadEntryListPreset(tcDocument* pDoc, tsEntryRowState& state)
{
    tcOptions* pOptions = tGetOptions();
    auto text = [pOptions](const tsSettingKey& key) { return pOptions->GetStringS(key.m_sPath, key.m_sKey, L""); };
    if (!tDocumentHasPresetTitle(pDoc, text(SK_UserInterface_Section_EntryListPresetTitle)))
        return;
    const tsSettingKey& form = SK_UserInterface_Section_EntryListPresetForm;
    state.nPresetForm = pOptions->GetInt(form.m_sPath, form.m_sKey, 0) == 1 ? 1 : 0;
    state.asPresetQueries[0] = text(SK_UserInterface_Section_EntryListPresetQuery1);
    state.asPresetQueries[1] = text(SK_UserInterface_Section_EntryListPresetQuery2);
}

namespace
{
// Number of language sections of the document.
int NumSections(tcDocument* pDoc)
{
    tcDictionary* pRoot = pDoc ? pDoc->GetDictionary() : nullptr;
    return pRoot ? pRoot->GetNumSections() : 0;
}
} // namespace

void tAnnounceSelectedNode(CSection* pWindow, tcNode* pNode)
{
    g_pLastAnnouncer = pWindow;
    Evt_CLang_SelectedNodeChanged.Trigger(pWindow, pNode);
}

CSection* tLastSelectedNodeAnnouncer() { return g_pLastAnnouncer; }

bool tSectionWindowAlive(const void* pWindow, uint64_t nSerial)
{
    std::lock_guard<std::mutex> lock(g_LiveLock);
    auto it = g_mapLive.find(pWindow);
    return it != g_mapLive.end() && it->second == nSerial;
}

tiSectionFace* tSectionFace(CSection* pWindow) { return pWindow; }

CSection* tSectionWindowOf(tiSectionFace* pFace) { return static_cast<CSection*>(pFace); }

// The registry knows a window by its CSection address. Only live windows
// are cast to their face: a cast down from a gone window's face would read
// it (the sanitizers' type check does).
bool tSectionFaceAlive(const tiSectionFace* pWindow, uint64_t nSerial)
{
    if (!pWindow)
        return false;
    std::lock_guard<std::mutex> lock(g_LiveLock);
    for (const auto& live : g_mapLive)
    {
        const tiSectionFace* pLive = static_cast<const CSection*>(live.first);
        if (live.second == nSerial && pLive == pWindow)
            return true;
    }
    return false;
}

uint64_t tSectionWindowSerial(const void* pWindow)
{
    std::lock_guard<std::mutex> lock(g_LiveLock);
    auto it = g_mapLive.find(pWindow);
    return it == g_mapLive.end() ? 0 : it->second;
}

std::wstring tGetFirstPresetTitle()
{
    return tGetOptions()->GetStringS(SK_UserInterface_Section_FirstPresetTitle.m_sPath,
                                     SK_UserInterface_Section_FirstPresetTitle.m_sKey, L"");
}

std::wstring tGetSecondPresetTitle()
{
    return tGetOptions()->GetStringS(SK_UserInterface_Section_SecondPresetTitle.m_sPath,
                                     SK_UserInterface_Section_SecondPresetTitle.m_sKey, L"");
}

// Event table -----------------------------------------------------------------------

// The set-focus entry of the table is the base window's own: its table
// routes the event to OnSetFocus, which calls OnWQSetFocus.
wxBEGIN_EVENT_TABLE(CSection, CWQWindow)
    EVT_SIZE(CSection::OnSize)
    EVT_SHOW(CSection::OnShown)
    EVT_LIST_ITEM_SELECTED(ID_SECTION_ENTRYLIST, CSection::OnListEntry)
    EVT_LIST_ITEM_ACTIVATED(ID_SECTION_ENTRYLIST, CSection::EntryListActivate)
    EVT_LIST_COL_END_DRAG(ID_SECTION_ENTRYLIST, CSection::OnEntryListColumnUserResized)
    EVT_IDLE(CSection::SectOnIdle)
    EVT_TEXT(ID_SECTION_QUICKSEARCH, CSection::OnQuickSearchChange)
    EVT_BUTTON(ID_SECTION_ENTRY_NEW, CSection::OnNewEntry)
    EVT_BUTTON(ID_SECTION_ENTRY_DELETE, CSection::OnDeleteEntry)
    EVT_MENU(ID_SECTION_PAGE_F1 + 0, CSection::OnNotebookPage0)
    EVT_MENU(ID_SECTION_PAGE_F1 + 1, CSection::OnNotebookPage1)
    EVT_MENU(ID_SECTION_PAGE_F1 + 2, CSection::OnNotebookPage2)
    EVT_MENU(ID_SECTION_PAGE_F1 + 3, CSection::OnNotebookPage3)
    EVT_MENU(ID_SECTION_PAGE_F1 + 4, CSection::OnNotebookPage4)
    EVT_MENU(ID_SECTION_PAGE_F1 + 5, CSection::OnNotebookPage5)
    EVT_MENU(ID_SECTION_PAGE_F1 + 6, CSection::OnNotebookPage6)
    EVT_MENU(ID_SECTION_GOTO_QUICKSEARCH, CSection::OnGotoQuickSearch)
    EVT_MENU(ID_SECTION_GOTO_ENTRYLIST, CSection::OnGotoLemmaList)
    EVT_MENU(ID_SECTION_ENTRYLIST_WIDTH_DEC, CSection::OnEntryListWidthDec)
    EVT_MENU(ID_SECTION_ENTRYLIST_WIDTH_INC, CSection::OnEntryListWidthInc)
    EVT_MENU(ID_SECTION_ENTRY_FIRST, CSection::OnEntryFirst)
    EVT_MENU(ID_SECTION_ENTRY_PREVIOUS, CSection::OnEntryPrevious)
    EVT_MENU(ID_SECTION_ENTRY_NEXT, CSection::OnEntryNext)
    EVT_MENU(ID_SECTION_ENTRY_LAST, CSection::OnEntryLast)
    EVT_MENU(ID_SECTION_ENTRY_LUA, CSection::OnEntryLua)
    EVT_LIST_ITEM_SELECTED(ID_SECTION_BILINGUALREFS, CSection::OnBilingualRefs)
    EVT_LIST_ITEM_SELECTED(ID_SECTION_MRULIST, CSection::OnMRU)
    EVT_LIST_ITEM_ACTIVATED(ID_SECTION_MRULIST, CSection::OnMRU)
    EVT_SASH_DRAGGED(ID_SECTION_SASH_PREVIEW, CSection::OnSashEvent)
    EVT_SASH_DRAGGED(ID_SECTION_SASH_ENTRYLIST, CSection::OnSashEvent)
    EVT_SASH_DRAGGED(ID_SECTION_SASH_NOTEBOOK, CSection::OnSashEvent)
    EVT_TIMER(ID_SECTION_SEARCHTIMER, CSection::OnSelectBySearchStringTimer)
    EVT_MENU(ID_SECTION_COMMAND_12298, CSection::OnCommand)
    EVT_MENU(12300, CSection::OnCommand)
    EVT_MENU(12301, CSection::OnCommand)
    EVT_MENU(12302, CSection::OnCommand)
    EVT_MENU(12303, CSection::OnCommand)
    EVT_MENU(12304, CSection::OnCommand)
    EVT_MENU(12305, CSection::OnCommand)
    EVT_MENU(12306, CSection::OnCommand)
    EVT_MENU(12307, CSection::OnCommand)
    EVT_MENU(12308, CSection::OnCommand)
    EVT_MENU(12309, CSection::OnCommand)
    EVT_MENU(12310, CSection::OnCommand)
    EVT_MENU(12311, CSection::OnCommand)
    EVT_MENU_RANGE(ID_SECTION_COMMAND_FIRST, ID_SECTION_COMMAND_LAST, CSection::OnCommand)
wxEND_EVENT_TABLE()

// Construction ------------------------------------------------------------------------

CSection::CSection(CFrameWindow* pFrame, wxWindowID nID, tcDocument* pDoc, tcNode* pSection)
    : CWQWindow(pFrame ? tFaceOf(pFrame)->GetFrame() : nullptr, nID, wxDefaultPosition, wxDefaultSize, 0, wxString(wxPanelNameStr)),
      m_SearchTimer()
{
    tcLogIndentHelper trace("CSection");
    m_pFrame = pFrame;
    m_nSerial = g_nNextSerial.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(g_LiveLock);
        g_mapLive[this] = m_nSerial;
    }
    CreateInterfaces();
    m_pSnapshots = new tsSnapshotStore();
    tcStopWatch swLoad;
    swLoad.Reset();
    swLoad.Resume();

    if (!pDoc)
        tAssert(__FILE__, __LINE__, "pDoc");
    m_pDoc = pDoc;
    m_bTermDocument = tIsTermDocument(pDoc);
    g_idCurrentFormattedExporter = m_bTermDocument ? 2 : 0;

    tDeclareSectionSettings();
    tcOptions* pOptions = tGetOptions();
    g_bTermSynonymsAsXRefs = pOptions->GetBool(L"/TermDisplay", L"SynonymsAsXRefs", g_bTermSynonymsAsXRefs);
    m_dPreviewWidth = tClampStoredShare(pOptions->GetDouble(g_sSectionSettingsPath, L"PreviewWidth", 0.55), 0.55);
    m_dEditPanelsHeight =
        tClampStoredShare(pOptions->GetDouble(g_sSectionSettingsPath, L"EditPanelsHeight", 0.6), 0.5);

    m_pSectionNode = pSection;
    m_bIsLanguage = pSection && pSection->IsKindOfClass(NODE_SECTION);
    m_pLanguage = m_bIsLanguage ? static_cast<tcLanguage*>(pSection) : nullptr;
    m_pSelectedEntry = nullptr;
    SectionRecord().pSelectedEntry = nullptr;
    if (m_bIsLanguage)
        SectionRecord().pLanguage = m_pLanguage;

    m_bRefreshPreview = false;
    m_bRefreshListRows = false;
    m_bShowingStatistics = false;
    m_sPreviewHTML.clear();
    m_SearchContext.m_bCaseSensitive = false;
    m_SearchContext.m_bWholeWord = false;
    m_SearchContext.m_bUseRegEx = false;
    m_FormatSettings.Reset();
    m_bShowHeadwordPreview = false;
    m_nMaxPreviewEntries = 100;
    LoadPerDatasourceSettings();

    FillToolTips();

    if (tDocumentHasPresetTitle(pDoc, tGetFirstPresetTitle()))
    {
        g_bSmartPreview = true;
        g_bEditPreview = true;
    }
    else
    {
        g_bSmartPreview = pOptions->GetBool(L"/Preview", L"SmartPreview", false);
        g_bEditPreview = pOptions->GetBool(L"/Preview", L"EditPreview", false);
    }

    m_nSidePanelWidth = tClampStoredSidePanelWidth(ReadIntSetting(L"SidePanelWidth", kDefaultSidePanelWidth));

    // The layout settings reach a window not yet built too: it is laid out
    // with their latest values.
    m_hOptionsListener = pOptions->SubscribeChangeHandler(
        [this](const tcProperty& property, const wchar_t* sValue)
        { OnOptionChanged(property.GetVar().GetPath(), property.GetVar().GetName(), sValue); });

    // A window made hidden (a tab not selected) is built when it is first
    // shown or first reached: until then nobody can see or use its panes.
    // So is a shown one in a run that ends before anything is drawn.
    const bool bDeferred = IsShown() && tWQWindowBuildsDeferred();
    if (IsShown() && !bDeferred)
    {
        BuildContents();
        vkLog(L"Section window opened: %s, %d entries, %d list rows", SectionName().c_str(), CountEntries(),
              static_cast<int>(m_apSorted.size()));
    }
    else
    {
        RegisterBuildTriggers();
        if (bDeferred)
            Bind(wxEVT_PAINT, &CSection::OnPaintBeforeBuilt, this);
        vkLog(L"Section window opened: %s, %d entries, built when first %s", SectionName().c_str(), CountEntries(),
              bDeferred ? L"drawn" : L"shown");
    }
    vkLog(L"[Load time] General: %d ms", static_cast<int>(swLoad.GetTime()));
}

void CSection::EnsureBuilt()
{
    if (!m_bBuilt && !m_bClosing && wxIsMainThread())
        BuildContents();
}

void CSection::BuildContents()
{
    tcLogIndentHelper trace("CSection::BuildContents");
    // Set first: what the build calls may reach the window through the
    // window list again.
    m_bBuilt = true;
    UnregisterBuildTriggers();
    Unbind(wxEVT_PAINT, &CSection::OnPaintBeforeBuilt, this);
    // A window built while hidden (reached by a script or a command) leaves
    // the keyboard focus where it was: selecting its saved entry focuses its
    // list.
    wxWindow* pFocusBefore = IsShown() ? nullptr : wxWindow::FindFocus();
    tcStopWatch swBuild;
    swBuild.Reset();
    swBuild.Resume();
    StartOpeningWork();

    m_pSashPreview = new wxSashWindow(this, ID_SECTION_SASH_PREVIEW, wxDefaultPosition, wxDefaultSize,
                                      wxSW_3DSASH | wxSW_3DBORDER | wxCLIP_CHILDREN, "sashWindow");
    m_pSashPreview->SetExtraBorderSize(m_pSashPreview->GetExtraBorderSize() + 2);
    m_pSashPreview->SetSashVisible(wxSASH_LEFT, true);

    CreateEntryListPane();

    m_pSelectedNode = nullptr;
    SectionRecord().pSelectedNode = nullptr;
    // The editor goes with the notebook, later: it must not keep the node.
    if (m_pXMLEditor)
        m_pXMLEditor->SetEditNode(nullptr, -1);
    TreeCreate();

    // A corpus without stored texts has nothing to do until it is reached.
    if (tHasCorpusBlock(m_pDoc, m_pSectionNode))
        CreateCorpus();
    CreateNotebook();

    vkLog(L"<CreatePreviewWindow>");
    CreatePreviewPane();

    vkLog(L"<CreateStatisticsView>");
    m_pStatsView = new tcStatsView(m_pDoc, m_pHtml);

    vkLog(L"<SetupAccelerators>");
    InstallAccelerators();
    vkLog(L"<AdjustWindowStyles>");
    SetWindowStyleFlag(GetWindowStyleFlag() | wxWANTS_CHARS);

    vkLog(L"<OnFontsChanged>");
    OnFontsChanged();

    if (g_pIndexByAttribute && m_pLanguage)
    {
        vkLog(L"<SortByRequestLoadAll>");
        m_pIndexByAttribute = g_pIndexByAttribute;
        tRequestLoadAll(m_pLanguage);
    }

    vkLog(L"Section::Section:<RefreshEverything>");
    RefreshEverything();
    m_pOpeningWork.reset();
    vkLog(L"Section::Section:</RefreshEverything>");
    OnPrivilegesChanged();
    m_bRebuildAttributesPending = false;

    RegisterEventHandlers();
    if (m_pNotebook)
        m_pNotebook->Bind(wxEVT_RIGHT_UP, &CSection::OnNotebookRightClick, this);

    vkLog(L"<LoadSelection>");
    LoadSelection();
    vkLog(L"</LoadSelection>");
    m_SearchTimer.SetOwner(this, ID_SECTION_SEARCHTIMER);
    RefreshSearchResultsHTML();

    if (pFocusBefore && wxWindow::FindFocus() != pFocusBefore)
        pFocusBefore->SetFocus();
    // Shown while it had nothing to place: the panes go where they belong.
    if (IsShown() && m_bLayoutWhenShown)
        UpdateLayout();
    vkLog(L"Section window built: %s, %d list rows, %d ms", SectionName().c_str(),
          static_cast<int>(m_apSorted.size()), static_cast<int>(swBuild.GetTime()));
}

tcSection& CSection::SectionRecord()
{
    const int nIndex = GetSectionIndex();
    // The frame owns the records; a window outliving its record (closing
    // after the frame set up the next document) writes into scratch.
    if (g_App.aSections.size() <= static_cast<size_t>(nIndex))
    {
        static tcSection scratch;
        scratch = tcSection{};
        return scratch;
    }
    return g_App.aSections[static_cast<size_t>(nIndex)];
}

int CSection::GetSectionIndex() const
{
    // A window over the whole document (TMX, XLIFF) is the one section 0.
    if (!m_pSectionNode || !m_pSectionNode->GetParent() || !m_bIsLanguage)
        return 0;
    const int n = m_pSectionNode->FindOurIndex();
    return n < 0 ? 0 : n;
}

std::wstring CSection::SectionName() const
{
    if (m_pLanguage)
        return m_pLanguage->GetName().ToStdWstring();
    tcDictionary* pRoot = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
    const wchar_t* sTitle = pRoot ? pRoot->GetAttributeSByID(1) : nullptr;
    return sTitle ? std::wstring(sTitle) : std::wstring();
}

int CSection::CountEntries() const
{
    if (m_pLanguage)
        return m_pLanguage->GetNumEntries();
    tcDictionary* pRoot = m_pDoc ? m_pDoc->GetDictionary() : nullptr;
    int n = 0;
    for (int i = 0; pRoot && i < pRoot->GetNumLanguages(); ++i)
        if (tcLanguage* pLang = pRoot->GetLanguage(i))
            n += pLang->GetNumEntries();
    return n;
}

int CSection::ReadIntSetting(const wchar_t* sName, int nDefault) const
{
    // The text, so that negative and out-of-range values are seen as such.
    const wxString s = tGetOptions()->GetValue(g_sSectionSettingsPath, sName, wxString());
    long n = 0;
    if (s.empty() || !s.ToLong(&n))
        return nDefault;
    if (n > 1000000000L)
        return 1000000000;
    if (n < -1000000000L)
        return -1000000000;
    return static_cast<int>(n);
}

void CSection::FillToolTips()
{
    auto stripped = [](const char* sKey) { return tStripMenuCodes(tLocText(sKey)); };
    m_mapToolTips[L"layout/toggle_columns_mode"] =
        L"Toggle terminology column layout mode, where each language is displayed in a new column (or in a "
        L"multi-column table when exporting)";
    m_mapToolTips[L"preview_area/config_menu"] = L"Display the Preview Area local-user-configuration menu";
    m_mapToolTips[L"preview_area/ShowDocumentInfo"] = L"Document information and statistics";
    m_mapToolTips[L"preview_area/toggle_multiple_style_sets_columns_view"] =
        L"Toggle Preview Area mode in which all style-sets are displayed at once in columns";
    m_mapToolTips[L"preview_area/toggle_spellchecking"] =
        L"Toggle spellchecking in Preview Area [requires appropriate spellcheckers to be installed in your user "
        L"Plugins/Extensions folder]";
    m_mapToolTips[L"preview_area/ToggleDuplicateFinder"] = L"Toggle wqTerm Duplicate Finder [beta]";
    m_mapToolTips[L"preview_area/print"] = L"Print Preview Area contents";
    m_mapToolTips[L"preview_area/ToggleNotes"] = stripped("EXPORT_SHOW_NOTES");
    m_mapToolTips[L"preview_area/ToggleSelectedEntryOnly"] = stripped("MENU_FORMAT_PREVIEWSELECTEDONLY");
    m_mapToolTips[L"preview_area/toggle_show_usernames"] = stripped("FORMAT_SHOW_USERNAMES");
    m_mapToolTips[L"preview_area/toggle_show_timestamps"] = stripped("EXPORT_SHOW_TIMESTAMPS");
}

void CSection::CreateEntryListPane()
{
    m_pSashEntryList = new wxSashWindow(this, ID_SECTION_SASH_ENTRYLIST, wxDefaultPosition, wxDefaultSize,
                                        wxSW_3DSASH | wxSW_3DBORDER | wxCLIP_CHILDREN, "sashWindow");
    m_pSashEntryList->SetExtraBorderSize(m_pSashEntryList->GetExtraBorderSize() + 2);
    m_pEntryListPanel = new wxPanel(m_pSashEntryList, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxTAB_TRAVERSAL | wxNO_BORDER);
    m_pSashEntryList->SetSashVisible(wxSASH_RIGHT, true);
    wxPanel* pPanel = m_pEntryListPanel;

    m_pButtonNew = new wxButton(pPanel, ID_SECTION_ENTRY_NEW, ProcessButtonString(tLocText("SECTION_ENTRY_NEW")));
    m_ControlMap.AddControl(m_pButtonNew, L"entry/new");

    const bool bShowDelete = tGetOptions()->GetBool(g_sSectionSettingsPath, L"ShowDeleteEntryButton", true) &&
                             !tDocumentHasPresetTitle(m_pDoc, tGetSecondPresetTitle());
    if (bShowDelete)
    {
        m_pButtonDelete =
            new wxButton(pPanel, ID_SECTION_ENTRY_DELETE, ProcessButtonString(tLocText("SECTION_ENTRY_DELETE")));
        m_ControlMap.AddControl(m_pButtonDelete, L"entry/delete");
    }
    tApplyButtonImages(tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/Menu/"),
                       std::map<std::wstring, std::wstring>{{L"entry/new", L"NewEntry.png"},
                                                            {L"entry/delete", L"Dustbin.png"}},
                       m_ControlMap);

    m_pQuickSearch = new CTextCtrl(pPanel, ID_SECTION_QUICKSEARCH, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0);
    m_nFilterMatches = 0;
    m_bListBuildToggle = false;
    m_nListEntries = 0;
    m_nIgnoreListSelect = 0;

    m_pEntryList = CreateEntryListCtrl(pPanel);
    if (m_pEntryList)
    {
        m_pEntryList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CSection::OnEntryListRightClick, this);
        m_pEntryList->InsertColumn(0, m_bTermDocument ? L"Terms" : L"Entries");
        if (m_bTermDocument)
        {
            m_pEntryList->InsertColumn(1, L"-");
            m_pEntryList->SetColumnWidth(0, tEntryListColumn0Width(ReadIntSetting(L"EntryListWidthCol0", 0),
                                                                   m_nSidePanelWidth));
            m_pEntryList->SetColumnWidth(1, tEntryListColumn1Width(ReadIntSetting(L"EntryListWidthCol1", 320)));
        }
        else
            m_pEntryList->SetColumnWidth(0, 320);
    }

    if (NumSections(m_pDoc) == 2)
    {
        m_pBilingualRefs = new wxListCtrl(pPanel, ID_SECTION_BILINGUALREFS, wxDefaultPosition, wxSize(-1, 90),
                                          wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "List");
        m_pBilingualRefs->InsertColumn(0, tLocText("SECTION_BILINGUAL_REFERENCES"));
        m_pBilingualRefs->SetColumnWidth(0, 320);
    }

    m_pMRUList = new wxListCtrl(pPanel, ID_SECTION_MRULIST, wxDefaultPosition, wxSize(-1, 120),
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER, wxDefaultValidator, "List");
    m_pMRUList->InsertColumn(0, L"MRU:");
    m_pMRUList->SetColumnWidth(0, 320);
    m_bInMRUSelect = false;

    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    const int nRow = wxEXPAND | wxLEFT | wxRIGHT;
    pSizer->Add(m_pButtonNew, 0, nRow, 1);
    if (m_pButtonDelete)
        pSizer->Add(m_pButtonDelete, 0, nRow, 1);
    if (m_pBilingualRefs)
        pSizer->Add(m_pBilingualRefs, 0, nRow, 1);
    pSizer->Add(new wxStaticText(pPanel, wxID_ANY, L"Quick-search (Esc):"), 0, nRow, 1);
    pSizer->Add(m_pQuickSearch, 0, nRow, 1);
    pSizer->Add(new wxStaticText(pPanel, wxID_ANY, L"Entry List: (Esc, Tab)"), 0, wxLEFT | wxRIGHT, 1);
    if (m_pEntryList)
        pSizer->Add(m_pEntryList, 8, wxEXPAND | wxALL, 1);
    m_pRecentEntriesSizer = new wxBoxSizer(wxVERTICAL);
    m_pRecentEntriesSizer->Add(new wxStaticText(pPanel, wxID_ANY, L"Recent Entries:"), 0, nRow, 1);
    m_pRecentEntriesSizer->Add(m_pMRUList, 0, wxEXPAND | wxALL, 1);
    pSizer->Add(m_pRecentEntriesSizer, 0, wxEXPAND);
    pPanel->SetSizer(pSizer);
    pPanel->Bind(wxEVT_SIZE, [this](wxSizeEvent&) { LayOutEntryListPane(); });
    // Until the window's first layout places it, the list is kept at its
    // controls' size: smaller, the toolkit complains at every allocation.
    m_pSashEntryList->SetSize(pPanel->GetBestSize() + wxSize(20, 20));
}

void CSection::LayOutEntryListPane()
{
    wxSizer* pSizer = m_pEntryListPanel ? m_pEntryListPanel->GetSizer() : nullptr;
    if (!pSizer)
        return;
    // A list squeezed below its heading and scroll bars makes the toolkit
    // complain on the terminal at every layout.
    const wxSize room = m_pEntryListPanel->GetClientSize();
    pSizer->Show(m_pRecentEntriesSizer, true, true);
    if (pSizer->GetMinSize().GetHeight() > room.GetHeight())
        pSizer->Show(m_pRecentEntriesSizer, false, true);
    // Still too low (a pane of two-section documents), the pane's lower
    // edge is clipped; narrower than the lists' scroll bars, its right edge.
    const int nHeight = std::max(room.GetHeight(), pSizer->GetMinSize().GetHeight());
    int nWidth = room.GetWidth();
    for (wxWindow* pList : {static_cast<wxWindow*>(m_pEntryList), static_cast<wxWindow*>(m_pMRUList)})
    {
        int nLeastW = 0, nLeastH = 0;
        if (pList && pList->IsShown())
            tNativeContentLeastSize(pList, nLeastW, nLeastH);
        // The sizer's border of one pixel on each side.
        nWidth = std::max(nWidth, nLeastW + 2);
    }
    pSizer->SetDimension(wxPoint(0, 0), wxSize(nWidth, nHeight));
}

void CSection::CreateNotebook()
{
    m_pSashNotebook = new wxSashWindow(this, ID_SECTION_SASH_NOTEBOOK, wxDefaultPosition, wxDefaultSize,
                                       wxSW_3DSASH | wxSW_3DBORDER | wxCLIP_CHILDREN | wxTAB_TRAVERSAL,
                                       "sashWindow");
    m_pSashNotebook->SetExtraBorderSize(m_pSashNotebook->GetExtraBorderSize() + 2);
    m_pNotebookPanel = new wxPanel(m_pSashNotebook, wxID_ANY);
    m_pSashNotebook->SetSashVisible(wxSASH_TOP, true);
    m_pNotebook = new wxNotebook(m_pNotebookPanel, ID_SECTION_NOTEBOOK);
    // Tiled beside other section windows the notebook gets less than its
    // seven tabs' width; its tabs then scroll instead of overflowing it.
    tScrollNativeNotebookTabs(m_pNotebook);
    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(m_pNotebook, 1, wxEXPAND | wxALL, 0);
    m_pNotebookPanel->SetSizer(pSizer);

    wxImageList* pImages = new wxImageList(16, 16);
    for (int i = 1; i <= 7; ++i)
    {
        const std::wstring sPath =
            tPathCombineW(g_sDataPath.ToStdWstring(), L"Images/F" + std::to_wstring(i) + L".png");
        // Every window shows the same seven images: read once per file.
        wxBitmap bmp = tCachedIcon(sPath);
        if (!bmp.IsOk() || bmp.GetWidth() != 16 || bmp.GetHeight() != 16)
        {
            // A missing image leaves the tab blank, not a black square.
            wxImage blank(16, 16);
            blank.InitAlpha();
            std::fill_n(blank.GetAlpha(), 16 * 16, static_cast<unsigned char>(0));
            bmp = wxBitmap(blank);
        }
        pImages->Add(bmp);
    }
    m_pNotebook->AssignImageList(pImages);

    CreateAttributePages();

    // F3 search, F4 format, F5 filter, F6 corpus.
    static const char* const asKeys[] = {"F3_SEARCH", "F4_FORMAT", "F5_FILTER", "F6_CORPUS"};
    for (size_t i = 2; i < 6; ++i)
    {
        m_apPlaceholders[i] = new wxPanel(m_pNotebook, wxID_ANY);
        m_pNotebook->AddPage(m_apPlaceholders[i], tLocText(asKeys[i - 2]), false, static_cast<int>(i));
    }
    m_pNotebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CSection::OnNotebookPageChanged, this);
    tDeclareSectionSearchSettings();
    static const wchar_t* const asShort[] = {L"F1", L"F2", L"F3", L"F4", L"F5", L"F6"};
    for (size_t i = 0; i < 6 && i < m_pNotebook->GetPageCount(); ++i)
        m_pNotebook->SetPageText(i, asShort[i]);

    SetupXMLEditControl();
    if (m_pNotebook->GetPageCount() > 1)
        m_pNotebook->SetSelection(1);
    // Until the window's first layout places it, the notebook is kept at
    // its tabs' size: smaller, the toolkit complains at every allocation.
    m_pSashNotebook->SetSize(m_pNotebookPanel->GetBestSize() + wxSize(20, 20));
    RebuildAllFilters();
}

bool CSection::HasNotebookPage(size_t nPage) const
{
    return nPage < m_apPanels.size() && (m_apPanels[nPage] || m_apPlaceholders[nPage]);
}

wxWindow* CSection::BuildNotebookPage(size_t nPage)
{
    if (nPage >= m_apPanels.size() || m_apPanels[nPage] || !m_apPlaceholders[nPage] || !m_pNotebook)
        return nPage < m_apPanels.size() ? m_apPanels[nPage] : nullptr;
    const int nIndex = m_pNotebook->FindPage(m_apPlaceholders[nPage]);
    if (nIndex == wxNOT_FOUND)
        return nullptr;
    tcDebugInfo di("BuildNotebookPage");
    wxWindow* pPage = nullptr;
    switch (nPage)
    {
    case 2:
        pPage = m_pSearchPanel = new CSearch(this, m_pNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                             wxTAB_TRAVERSAL);
        break;
    case 3:
        pPage = NewFormatPanel();
        break;
    case 4:
        pPage = NewFilterPanel();
        break;
    case 5:
        pPage = m_pCorpusSearch = new CDlgCorpSearch(Corpus(), m_pNotebook, m_pDoc, this);
        break;
    case 6:
        // No size of its own: a control's size becomes its least size, and
        // the notebook's least height (with every page's) then exceeds a
        // small window's pane, which the toolkit cannot draw.
        pPage = m_pXMLEditor = new WQXMLEditor(m_pNotebook, wxID_ANY, m_pDoc, false, 1, true, nullptr,
                                               wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
        m_pXMLEditor->SetOverlayCallback(&XMLF7_OnAttemptEditCallback, this);
        break;
    default:
        return nullptr;
    }
    // The real page takes the placeholder's place, title and image; when the
    // placeholder is the page shown, the real one is shown instead without a
    // second page-changed event.
    const bool bShown = m_pNotebook->GetSelection() == nIndex;
    m_pNotebook->InsertPage(static_cast<size_t>(nIndex), pPage, m_pNotebook->GetPageText(nIndex), false,
                            m_pNotebook->GetPageImage(nIndex));
    if (bShown)
        m_pNotebook->ChangeSelection(static_cast<size_t>(nIndex));
    m_pNotebook->DeletePage(static_cast<size_t>(nIndex) + 1);
    // The panes are placed in size events, while the toolkit lays out the
    // window: it may not lay the notebook out again by itself, and the new
    // page and its tab would be drawn before they have a size.
    tReallocateNativeWidget(m_pNotebook);
    m_apPlaceholders[nPage] = nullptr;
    m_apPanels[nPage] = pPage;
    // Init may reach the page through its accessor: it is in place first.
    switch (nPage)
    {
    case 2:
        m_pSearchPanel->Init();
        RefreshSearchResultsHTML();
        break;
    case 3:
        m_pFormat->Init();
        break;
    case 4:
        InitFilterPanel();
        break;
    case 5:
        m_pCorpusSearch->Init();
        // The next idle call hands it the current entry's query.
        m_nCorpusRow = -1;
        break;
    case 6:
        if (m_pSelectedNode)
            m_pXMLEditor->SetEditNode(m_pSelectedNode, -1);
        break;
    }
    return pPage;
}

CSearch* CSection::SearchPage()
{
    BuildNotebookPage(2);
    return m_pSearchPanel;
}

wxWindow* CSection::GetSearchPanelWindow() const
{
    return GetSearchPanel();
}

CHtmlProvider* CSection::GetSearchResultsView() const
{
    CSearch* pPanel = GetSearchPanel();
    return pPanel ? pPanel->GetResultsView() : nullptr;
}

CFormat* CSection::FormatPage()
{
    BuildNotebookPage(3);
    return m_pFormat;
}

CFilter* CSection::FilterPage()
{
    BuildNotebookPage(4);
    return m_pFilterPanel;
}

CDlgCorpSearch* CSection::CorpusSearchPage()
{
    BuildNotebookPage(5);
    return m_pCorpusSearch;
}

WQXMLEditor* CSection::XMLEditorPage()
{
    BuildNotebookPage(6);
    return m_pXMLEditor;
}

void CSection::OnNotebookPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    const int nSelection = event.GetSelection();
    if (!m_pNotebook || nSelection < 0 || static_cast<size_t>(nSelection) >= m_pNotebook->GetPageCount())
        return;
    wxWindow* pShown = m_pNotebook->GetPage(static_cast<size_t>(nSelection));
    for (size_t i = 0; i < m_apPlaceholders.size(); ++i)
        if (m_apPlaceholders[i] && m_apPlaceholders[i] == pShown)
        {
            BuildNotebookPage(i);
            return;
        }
    // The page shown may scroll tabs into the strip that were never given
    // a size (see BuildNotebookPage).
    tReallocateNativeWidget(m_pNotebook);
}

CCorpus* CSection::Corpus()
{
    // A closing window gets none; the manager's thread is the GUI's to start.
    if (!m_pCorpus && !m_bClosing && wxIsMainThread())
        CreateCorpus();
    return m_pCorpus;
}

void CSection::CreateCorpus()
{
    if (m_pCorpus)
        return;
    tcDebugInfo debug("CreateCorpus");
    std::wstring sSectionName;
    if (m_pSectionNode)
        if (const wchar_t* sName = m_pSectionNode->GetAttributeSByID(1))
            sSectionName = sName;
    m_pCorpus = new CCorpus(m_pDoc, m_pSectionNode, sSectionName);
    m_pCorpusManager = new tcCorpusManager();
    m_pCorpusManager->Init(m_pCorpus, true, tPlatformUserDataFolder(g_sAppName.ToStdWstring()));
    tLoadCorpusBlock(m_pCorpus);
}

void CSection::CreatePreviewPane()
{
    m_pPreviewPanel = new wxPanel(m_pSashPreview, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    m_pHtml = CreateHTMLWindow(m_pPreviewPanel, this, &CSection::SectionLinkClick, nullptr,
                               static_cast<int>(g_nHTMLProvider));
    wxBoxSizer* pSizer = new wxBoxSizer(wxVERTICAL);
    // Set first: Toolbar2 adds itself to its parent's sizer.
    m_pPreviewPanel->SetSizer(pSizer);
    CreatePreviewToolbar(pSizer);
    vkLog(L"Toolbar2:Create");
    CreateToolbar2(m_pPreviewPanel);
    if (m_pHtml && m_pHtml->GetWindow())
        pSizer->Add(m_pHtml->GetWindow(), 1, wxEXPAND | wxALL, 0);
    InitPreviewToolbar();

    // Until the window's first layout places it, the preview is kept at its
    // contents' size: smaller, the toolkit complains at every allocation.
    wxSize least = m_pPreviewPanel->GetBestSize();
    if (m_pHtml && m_pHtml->GetWindow())
    {
        int nLeastW = 0, nLeastH = 0;
        tNativeContentLeastSize(m_pHtml->GetWindow(), nLeastW, nLeastH);
        least.IncTo(wxSize(nLeastW, least.GetHeight() + nLeastH));
    }
    m_pSashPreview->SetSize(least + wxSize(20, 20));

    m_pPreviewAreaController = new CPreviewAreaController();
    m_pPreviewAreaController->m_pSection = tSectionFace(this);
    m_pPreviewAreaController->Init(m_pDoc, m_pLanguage, m_pHtml, m_pPreviewToolbar);
    ConnectPreviewEditListeners();
}

void CSection::InstallAccelerators()
{
    const int nAltCmdShift = wxACCEL_ALT | wxACCEL_CTRL | wxACCEL_SHIFT;
    wxAcceleratorEntry aEntries[12] = {
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F1, ID_SECTION_PAGE_F1 + 0),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F2, ID_SECTION_PAGE_F1 + 1),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F3, ID_SECTION_PAGE_F1 + 2),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F4, ID_SECTION_PAGE_F1 + 3),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F5, ID_SECTION_PAGE_F1 + 4),
        wxAcceleratorEntry(nAltCmdShift, WXK_LEFT, ID_SECTION_ENTRYLIST_WIDTH_DEC),
        wxAcceleratorEntry(nAltCmdShift, WXK_RIGHT, ID_SECTION_ENTRYLIST_WIDTH_INC),
        wxAcceleratorEntry(wxACCEL_ALT, WXK_HOME, ID_SECTION_ENTRY_FIRST),
        wxAcceleratorEntry(wxACCEL_ALT, WXK_END, ID_SECTION_ENTRY_LAST),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F6, ID_SECTION_PAGE_F1 + 5),
        wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F7, ID_SECTION_PAGE_F1 + 6),
        wxAcceleratorEntry(wxACCEL_ALT | wxACCEL_CTRL, WXK_F8, ID_SECTION_ENTRY_LUA),
    };
    SetAcceleratorTable(wxAcceleratorTable(12, aEntries));
}

// Destruction -------------------------------------------------------------------------

CSection::~CSection()
{
    tcLogIndentHelper trace("~CSection");
    m_pOpeningWork.reset();
    {
        std::lock_guard<std::mutex> lock(g_LiveLock);
        g_mapLive.erase(this);
    }
    // The rule-match caches of the selected entry belong to the selection
    // code; nothing is cached until it exists.
    tSoftAssert(m_nDebugInOnIdle == 0, "Section.cpp", __LINE__, "m_nDebugInOnIdle==0");

    m_hPreviewSelectListener = nullptr;
    m_hPreviewEntryListener = nullptr;
    if (m_hOptionsListener)
    {
        tGetOptions()->UnsubscribeChangeHandler(m_hOptionsListener);
        m_hOptionsListener.reset();
    }
    if (m_bBuilt)
        UnregisterEventHandlers();
    UnregisterBuildTriggers();

    if (m_pDoc && m_pDoc->GetCurrentFilter(GetSectionIndex()))
        m_pDoc->SetFilter(GetSectionIndex(), nullptr);
    for (tcFilter* pFilter : m_apFiltersToDelete)
        delete pFilter;
    m_apFiltersToDelete.clear();

    m_pSelectedEntry = nullptr;
    SectionRecord().pSelectedEntry = nullptr;
    // Listeners must not keep a node of a window that is going away.
    if (g_pLastAnnouncer == this && Evt_CLang_SelectedNodeChanged.HasFired() && m_pSelectedNode &&
        Evt_CLang_SelectedNodeChanged.GetData() == m_pSelectedNode)
        tAnnounceSelectedNode(this, nullptr);
    if (g_pLastAnnouncer == this)
        g_pLastAnnouncer = nullptr;
    m_pSelectedNode = nullptr;
    SectionRecord().pSelectedNode = nullptr;

    for (tcSortedEntry* pRow : m_apSorted)
        delete pRow;
    m_apSorted.clear();
    // A soft highlight still waiting for the idle time goes with the window.
    delete m_pSoftHighlightNodes;
    m_pSoftHighlightNodes = nullptr;
    m_pSoftHighlightNode = nullptr;

    // Deletes the tagged-entries filter too.
    FiltersNew_Delete();
    ClearAttributePanels();

    vkLog(L"~Section:Delete preview area");
    delete m_pPreviewAreaController;
    m_pPreviewAreaController = nullptr;
    vkLog(L"~Section:Delete HTML toolbar");
    m_pPreviewToolbar = nullptr;
    DelToolbar2();
    delete m_pStatsView;
    m_pStatsView = nullptr;
    vkLog(L"~Section:Delete HTML window");
    DeleteHTMLWindow(m_pHtml);
    vkLog(L"~Section:Delete previewsash");
    if (m_pSashPreview)
        m_pSashPreview->Destroy();
    m_pSashPreview = nullptr;
    vkLog(L"~Section:Destroy Tree View");
    TreeDestroy();
    vkLog(L"~Section:Delete corpus notebook page/tab");
    vkLog(L"~Section:Delete corpus manager");
    if (m_pCorpusManager)
    {
        if (m_pCorpusManager->m_pCorpus)
            m_pCorpusManager->Done();
        delete m_pCorpusManager;
        m_pCorpusManager = nullptr;
    }
    vkLog(L"~Section:Delete corpus");
    delete m_pCorpus;
    m_pCorpus = nullptr;
    vkLog(L"~Section:Delete snapshots manager");
    delete m_pSnapshots;
    m_pSnapshots = nullptr;
    vkLog(L"~Section:Cleanup interfaces");
    CleanupInterfaces();
    vkLog(L"~Section:Done");
}

// Base-window overrides -----------------------------------------------------------

int CSection::GetWindowType() { return WQWINDOW_SECTION; }

void CSection::RefreshWindow()
{
    // An unbuilt window shows the document as it is once built.
    if (!m_bBuilt)
        return;
    RecreateLemmaTree();
    RecreateBilingualRefs();
    m_bRefreshPreview = true;
    m_bRefreshListRows = true;
}

void CSection::OnWindowClosing()
{
    CWQWindow::OnWindowClosing();
    // A window going away is not built for it.
    m_bClosing = true;
    SaveSelection();
}

void CSection::OnWQSetFocus()
{
    tcLogIndentHelper trace("OnWQSetFocus");
    CWQWindow::OnWQSetFocus();
    g_App.SetSelectedSection(GetSectionIndex());
    vkLog(L"Lang::OnWQSetFocus: %d", g_App.nSelectedSection);
}
